#!/usr/bin/env bash
# Builds the C libraries that the game's decoders use (zlib, libpng, libjpeg-turbo, giflib, FreeType, libogg,
# libvorbis) for WebAssembly, from Debian's own source packages with Debian's patches applied, into <dir>/prefix. Debian
# ships these libraries only for the host, and emscripten's ports download from outside, so the browser build
# makes its own from the same sources the desktop's packages were built from. Each library is built once; a
# stamp per library keeps later runs to a check.
#   usage: build-web-libs.sh DIR        (build-web.sh passes <web build>/thirdparty)
#   SKYVANE_JOBS   parallel compile jobs (default 2)
set -euo pipefail
dir="$(mkdir -p "$1" && cd "$1" && pwd)"
jobs="${SKYVANE_JOBS:-2}"
prefix="$dir/prefix"
src="$dir/src"
mkdir -p "$prefix" "$src" "$dir/build"

# The source packages that match this machine's Debian, found through apt with lists of its own, so the
# machine's own apt settings are not touched: the same archives as its binary packages, as deb-src entries.
apt_dir="$dir/apt"
apt_opts=(-o "Dir::Etc::SourceList=$apt_dir/sources.list" -o "Dir::Etc::SourceParts=$apt_dir/parts"
          -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache" -o "APT::Sandbox::User=root")
fetch_sources() {
  mkdir -p "$apt_dir/parts" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
  : > "$apt_dir/sources.list"
  if [ -f /etc/apt/sources.list ]; then
    sed -n 's/^deb \(.*\)/deb-src \1/p' /etc/apt/sources.list >> "$apt_dir/sources.list"
  fi
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -e "$f" ] || continue
    sed 's/^Types:.*/Types: deb-src/' "$f" > "$apt_dir/parts/$(basename "$f")"
  done
  for f in /etc/apt/sources.list.d/*.list; do
    [ -e "$f" ] || continue
    sed -n 's/^deb \(.*\)/deb-src \1/p' "$f" >> "$apt_dir/sources.list"
  done
  apt-get "${apt_opts[@]}" -qq update
}

# Unpacks the source package of a desktop -dev package (dpkg-source applies Debian's patches) and prints its
# folder: the version the desktop build links when the archive still has it, else the archive's newest.
unpack() {
  local dev="$1" folder="$2"
  local found package version line
  found="$(find "$src" -maxdepth 1 -mindepth 1 -type d -name "$folder*" | head -n 1)"
  if [ -z "$found" ]; then
    ls "$apt_dir/lists" 2> /dev/null | grep -q Sources || fetch_sources
    package="$folder"; package="${package%-}"; version=""
    if line="$(dpkg-query -W -f '${source:Package} ${source:Version}' "$dev" 2> /dev/null)"; then
      package="${line% *}"; version="${line#* }"
    fi
    # A mirror may lack a superseded security release; then the next version it lists, newest first.
    local candidates
    candidates="$version $(apt-cache "${apt_opts[@]}" showsrc "$package" 2> /dev/null | sed -n 's/^Version: //p' \
                           | sort -u -r -V)"
    for v in $candidates; do
      (cd "$src" && apt-get "${apt_opts[@]}" -qq source "$package=$v" > /dev/null 2>&1) && break
    done
    found="$(find "$src" -maxdepth 1 -mindepth 1 -type d -name "$folder*" | head -n 1)"
  fi
  [ -n "$found" ] || { echo "build-web-libs: no source folder for $dev" >&2; exit 1; }
  echo "$found"
}

# emcmake configure, build and install of one CMake project.
cmake_lib() {
  local name="$1" source="$2"
  shift 2
  emcmake cmake -S "$source" -B "$dir/build/$name" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" \
    -DBUILD_SHARED_LIBS=OFF -DCMAKE_POSITION_INDEPENDENT_CODE=OFF "$@" > "$dir/build/$name.log" 2>&1 \
    || { tail -n 40 "$dir/build/$name.log"; exit 1; }
  cmake --build "$dir/build/$name" -j "$jobs" >> "$dir/build/$name.log" 2>&1 || { tail -n 40 "$dir/build/$name.log"; exit 1; }
  cmake --install "$dir/build/$name" >> "$dir/build/$name.log" 2>&1 || { tail -n 40 "$dir/build/$name.log"; exit 1; }
}

# Compiles the named C files of a folder into lib<name>.a in the prefix.
c_lib() {
  local name="$1" folder="$2" flags="$3"
  shift 3
  rm -rf "$dir/build/$name" && mkdir -p "$dir/build/$name" "$prefix/lib"
  for c in "$@"; do
    # shellcheck disable=SC2086
    emcc -O2 -w $flags -c "$folder/$c.c" -o "$dir/build/$name/$c.o" || exit 1
  done
  emar rcs "$prefix/lib/lib$name.a" "$dir/build/$name"/*.o
}

built() { [ -f "$prefix/.built-$1" ]; }
mark() { touch "$prefix/.built-$1"; echo "build-web-libs: $1 built"; }

if ! built zlib; then
  # zlib's CMake project always adds a shared library too; its handful of files compile directly.
  s="$(unpack zlib1g-dev zlib-)"
  c_lib z "$s" -DHAVE_UNISTD_H adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast inflate \
    inftrees trees uncompr zutil
  mkdir -p "$prefix/include" && cp "$s/zlib.h" "$s/zconf.h" "$prefix/include/"
  mark zlib
fi
if ! built png; then
  s="$(unpack libpng-dev libpng1.6-)"
  cmake_lib png "$s" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
    -DPNG_EXECUTABLES=OFF -DZLIB_INCLUDE_DIR="$prefix/include" -DZLIB_LIBRARY="$prefix/lib/libz.a"
  mark png
fi
if ! built jpeg; then
  s="$(unpack libjpeg62-turbo-dev libjpeg-turbo-)"
  cmake_lib jpeg "$s" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF \
    -DWITH_TURBOJPEG=OFF -DWITH_JAVA=OFF \
    -DHAVE_SIZE_T=TRUE -DSIZE_T=4 -DHAVE_UNSIGNED_LONG=TRUE -DUNSIGNED_LONG=4
  mark jpeg
fi
if ! built gif; then
  # giflib has only a Makefile, which also builds its command-line tools; the library is these files.
  s="$(unpack libgif-dev giflib-)"
  c_lib gif "$s" "" dgif_lib egif_lib gifalloc gif_err gif_font gif_hash openbsd-reallocarray quantize
  mkdir -p "$prefix/include" && cp "$s/gif_lib.h" "$prefix/include/"
  mark gif
fi
if ! built freetype; then
  s="$(unpack libfreetype-dev freetype-)"
  # FreeType's gzip module takes the zlib built above (its own copy would clash with it at the link).
  cmake_lib freetype "$s" -DFT_REQUIRE_ZLIB=ON -DZLIB_INCLUDE_DIR="$prefix/include" -DZLIB_LIBRARY="$prefix/lib/libz.a" \
    -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
  mark freetype
fi
# libogg's and libvorbis's CMake projects measure type sizes by running test programs, which gives nonsense
# under emscripten; their few files compile directly, with the types wasm has.
if ! built ogg; then
  s="$(unpack libogg-dev libogg-)"
  mkdir -p "$prefix/include/ogg"
  cp "$s/include/ogg/ogg.h" "$s/include/ogg/os_types.h" "$prefix/include/ogg/"
  sed -e 's/@INCLUDE_INTTYPES_H@/0/; s/@INCLUDE_STDINT_H@/1/; s/@INCLUDE_SYS_TYPES_H@/0/' \
      -e 's/@SIZE16@/int16_t/; s/@USIZE16@/uint16_t/; s/@SIZE32@/int32_t/; s/@USIZE32@/uint32_t/' \
      -e 's/@SIZE64@/int64_t/; s/@USIZE64@/uint64_t/' "$s/include/ogg/config_types.h.in" > "$prefix/include/ogg/config_types.h"
  c_lib ogg "$s/src" "-I$prefix/include" bitwise framing
  mark ogg
fi
if ! built vorbis; then
  s="$(unpack libvorbis-dev libvorbis-)"
  mkdir -p "$prefix/include/vorbis"
  cp "$s"/include/vorbis/*.h "$prefix/include/vorbis/"
  c_lib vorbis "$s/lib" "-I$prefix/include -I$s/lib" analysis bitrate block codebook envelope floor0 floor1 info \
    lookup lpc lsp mapping0 mdct psy registry res0 sharedbook smallft synthesis window
  c_lib vorbisfile "$s/lib" "-I$prefix/include -I$s/lib" vorbisfile
  mark vorbis
fi
echo "build-web-libs: the libraries are in $prefix"
