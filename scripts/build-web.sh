#!/usr/bin/env bash
# Builds the browser game with Debian's emscripten into <web build>/web: the page, skyvane-web.{js,wasm,data},
# the login library and the environment bundles with their catalogue. The content comes from a desktop build
# (its content folder), which is built first when it is missing.
#   SKYVANE_BUILD_DIR      the desktop build (default: build)
#   SKYVANE_WEB_BUILD_DIR  the browser build (default: build-web)
#   SKYVANE_JOBS           parallel build jobs (default: every core)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
desktop="${SKYVANE_BUILD_DIR:-build}"
web="${SKYVANE_WEB_BUILD_DIR:-build-web}"
jobs="${SKYVANE_JOBS:-$(nproc)}"
if [ ! -d "$desktop/content/scenes" ]; then
  source scripts/lib/build-config.sh
  [ -f "$desktop/build.ninja" ] || sky_configure "$desktop" plain
  cmake --build "$desktop" -j "$jobs" --target sky_game_content
fi
# Emscripten's compiled system libraries come prebuilt in Debian's read-only cache, which every build shares.
# The JavaScript optimiser of Debian's emscripten needs Debian's node modules (acorn) on the path.
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"
mkdir -p "$web"
SKYVANE_JOBS="$jobs" bash scripts/build-web-libs.sh "$web/thirdparty"
if [ ! -f "$web/build.ninja" ]; then
  emcmake cmake -S . -B "$web" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF -DSKYVANE_TESTS=OFF \
    -DSKYVANE_BENCH=OFF -DSKYVANE_WEB_CONTENT="$root/$desktop/content" \
    -DSKYVANE_WEB_LIBS="$root/$web/thirdparty/prefix" > "$web/configure.log" 2>&1 \
    || { cat "$web/configure.log"; exit 1; }
fi
cmake --build "$web" -j "$jobs" --target skyvane-web
echo "build-web: the page is in $web/web (index.html)"
