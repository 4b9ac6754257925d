# The outside libraries of the browser build, under the names the desktop build's find_package calls give.
# Debian's emscripten has no ports offline, so only header-only libraries from the host's Debian packages are
# used (fmt in its header-only form, nlohmann-json, stb, tinygltf, msgpack without Boost), stb's compiled part
# is built from the same headers in platform/web, and the decoders' C libraries come from wasm builds of
# Debian's sources (scripts/build-web-libs.sh). Host include folders are never added whole: /usr/include
# holds glibc's headers, which must not shadow emscripten's libc, so each library's headers are linked into
# one staging folder of the build.
set(SKY_WEB_INCLUDE "${CMAKE_BINARY_DIR}/web-include")
file(MAKE_DIRECTORY "${SKY_WEB_INCLUDE}")
foreach(entry fmt nlohmann msgpack msgpack.hpp tiny_gltf.h)
  if(NOT EXISTS "/usr/include/${entry}")
    message(FATAL_ERROR "The browser build needs /usr/include/${entry} (scripts/deps-debian.txt)")
  endif()
  file(CREATE_LINK "/usr/include/${entry}" "${SKY_WEB_INCLUDE}/${entry}" SYMBOLIC)
endforeach()
if(NOT EXISTS "/usr/include/stb/stb_image.h")
  message(FATAL_ERROR "The browser build needs the stb headers (libstb-dev)")
endif()

function(sky_web_interface name)
  cmake_parse_arguments(W "" "" "DEFINES;INCLUDES" ${ARGN})
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  target_include_directories(${name} SYSTEM INTERFACE "${SKY_WEB_INCLUDE}" ${W_INCLUDES})
  if(W_DEFINES)
    target_compile_definitions(${name} INTERFACE ${W_DEFINES})
  endif()
endfunction()

sky_web_interface(fmt::fmt DEFINES FMT_HEADER_ONLY)
sky_web_interface(nlohmann_json::nlohmann_json)
sky_web_interface(msgpackc-cxx DEFINES MSGPACK_NO_BOOST)
sky_web_interface(PkgConfig::STB INCLUDES /usr/include/stb)
add_library(sky_web_thirdparty STATIC "${CMAKE_SOURCE_DIR}/platform/web/StbImplementations.cpp")
target_include_directories(sky_web_thirdparty SYSTEM PRIVATE "${SKY_WEB_INCLUDE}" /usr/include/stb)
# The libraries' own code is theirs: their warnings are not ours to fix.
target_compile_options(sky_web_thirdparty PRIVATE -w -fexceptions)
target_link_libraries(PkgConfig::STB INTERFACE sky_web_thirdparty)

# The decoders' C libraries, built for wasm from Debian's sources by scripts/build-web-libs.sh.
set(SKYVANE_WEB_LIBS "" CACHE PATH "Prefix of the wasm builds of the decoders' libraries (scripts/build-web-libs.sh)")
if(NOT EXISTS "${SKYVANE_WEB_LIBS}/lib/libpng16.a")
  message(FATAL_ERROR "The browser build needs SKYVANE_WEB_LIBS set to the prefix that scripts/build-web-libs.sh "
                      "fills (scripts/build-web.sh does both)")
endif()
function(sky_web_library name file)
  cmake_parse_arguments(W "" "" "INCLUDES;LINKS" ${ARGN})
  add_library(${name} STATIC IMPORTED GLOBAL)
  set_target_properties(${name} PROPERTIES IMPORTED_LOCATION "${SKYVANE_WEB_LIBS}/lib/${file}")
  target_include_directories(${name} SYSTEM INTERFACE "${SKYVANE_WEB_LIBS}/include" ${W_INCLUDES})
  if(W_LINKS)
    target_link_libraries(${name} INTERFACE ${W_LINKS})
  endif()
endfunction()
sky_web_library(sky_web_zlib libz.a)
sky_web_library(PkgConfig::PNG libpng16.a LINKS sky_web_zlib)
sky_web_library(JPEG::JPEG libjpeg.a)
sky_web_library(GIF::GIF libgif.a)
sky_web_library(PkgConfig::FREETYPE libfreetype.a INCLUDES "${SKYVANE_WEB_LIBS}/include/freetype2" LINKS sky_web_zlib)
sky_web_library(sky_web_ogg libogg.a)
sky_web_library(sky_web_vorbis libvorbis.a LINKS sky_web_ogg)
sky_web_library(PkgConfig::VORBISFILE libvorbisfile.a LINKS sky_web_vorbis)

# No threads in the page: everything already runs on the main thread, and a threaded wasm would need
# cross-origin isolation headers from every server that hosts it.
add_library(Threads::Threads INTERFACE IMPORTED GLOBAL)

# The engine catches what a component's callback throws and goes on; emscripten turns exceptions off unless
# asked, and a throw would then abort the page.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)
