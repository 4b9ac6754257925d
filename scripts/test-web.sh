#!/usr/bin/env bash
# The browser build and its page test: builds the page with emscripten (scripts/build-web.sh, beside the
# desktop build, whose content it packs and whose platform server hosts it) and runs the page test in
# headless Chromium through CTest. Run after scripts/test.sh has built the desktop build.
#   SKYVANE_BUILD_DIR      the desktop build (default: build)
#   SKYVANE_JOBS           parallel build jobs (default: every core)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
desktop="${SKYVANE_BUILD_DIR:-build}"
start=$(date +%s)
bash scripts/build-web.sh
echo "test-web: browser build done in $(( $(date +%s) - start )) s"
cmake --build "$desktop" -j "${SKYVANE_JOBS:-$(nproc)}" --target skyvane-platform skyvane-headless
# Here the page must be there: a missing one fails rather than skips.
SKYVANE_WEB_REQUIRED=1 ctest --test-dir "$desktop" -R '^web_page$' --output-on-failure --timeout 900
