# Writes OUT from IN with @CELLDUEL_SITE_STAMP@ replaced by a hash of the files
# in STAMP_OF and @CELLDUEL_SITE_PICTURES@ by the list PICTURES, joined by commas.
set(hashes "")
foreach(file ${STAMP_OF})
  file(SHA256 ${file} hash)
  string(APPEND hashes ${hash})
endforeach()
string(SHA256 hash "${hashes}")
string(SUBSTRING ${hash} 0 16 CELLDUEL_SITE_STAMP)
list(JOIN PICTURES "," CELLDUEL_SITE_PICTURES)
configure_file(${IN} ${OUT} @ONLY)
