# Rewrites the file URLs of a content record from the desktop build's content folder (DESKTOP) to the page's
# packed /content: cmake -DFROM=record -DTO=out -DDESKTOP=folder -P PageContentUrls.cmake
file(READ "${FROM}" text)
string(REPLACE "file://${DESKTOP}/" "file:///content/" text "${text}")
# Anything still pointing elsewhere (a folder name the content builder had to escape) would not load in the page.
string(REGEX MATCH "file://[^\"]*" left "${text}")
if(left AND NOT left MATCHES "^file:///content/")
  message(FATAL_ERROR "${FROM} still names ${left}: build the desktop content in a folder with a plain name")
endif()
file(WRITE "${TO}" "${text}")
