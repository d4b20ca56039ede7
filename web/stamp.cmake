# Writes OUT from IN with @CELLDUEL_SITE_STAMP@ replaced by a hash of STAMP_OF.
file(SHA256 ${STAMP_OF} hash)
string(SUBSTRING ${hash} 0 16 CELLDUEL_SITE_STAMP)
configure_file(${IN} ${OUT} @ONLY)
