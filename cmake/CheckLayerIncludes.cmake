# Checks the includes of one game layer (run by the build as `cmake -DCONFIG=<layer>.cmake -P` this file): a
# layer may include its own files, the files of the layers below it that it names, and the shared files. The
# config sets LAYER, ROOT, STAMP, FILES (the layer's sources and headers), ALLOWED_DIRS (folders under game/
# it may include from), ALLOWED_FILES (single files it may include, the shared ones) and OWN_FILES_EXCLUDED
# (files of its own folders that belong to another layer: they pass through ALLOWED_FILES or not at all).
include("${CONFIG}")

set(errors "")
foreach(file ${FILES})
  file(STRINGS "${ROOT}/${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"game/")
  foreach(line ${lines})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*$" "\\1" header "${line}")
    list(FIND ALLOWED_FILES "${header}" isShared)
    if(NOT isShared EQUAL -1)
      continue()
    endif()
    list(FIND OWN_FILES_EXCLUDED "${header}" isOther)
    get_filename_component(dir "${header}" DIRECTORY)
    list(FIND ALLOWED_DIRS "${dir}" isAllowed)
    if(isAllowed EQUAL -1 OR NOT isOther EQUAL -1)
      string(APPEND errors "\n  ${file}: includes ${header}, which lies above the ${LAYER} layer")
    endif()
  endforeach()
endforeach()

if(errors)
  list(JOIN ALLOWED_DIRS ", " dirs)
  message(FATAL_ERROR "Upward include in game/ (the layers are listed in game/CMakeLists.txt):${errors}\n"
                      "  The ${LAYER} layer may include ${dirs} and the shared types. Reach a layer above "
                      "through an interface it implements or an event it listens to.")
endif()
file(WRITE "${STAMP}" "")
