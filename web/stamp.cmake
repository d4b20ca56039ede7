# Writes OUT from IN with @CELLDUEL_SITE_STAMP@ replaced by a hash of STAMP_OF
# and @CELLDUEL_SITE_PICTURES@ by the list PICTURES, joined by commas.
file(SHA256 ${STAMP_OF} hash)
string(SUBSTRING ${hash} 0 16 CELLDUEL_SITE_STAMP)
list(JOIN PICTURES "," CELLDUEL_SITE_PICTURES)
configure_file(${IN} ${OUT} @ONLY)
