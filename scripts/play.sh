#!/usr/bin/env bash
# Sets up a fresh Debian machine and plays Skyvane on its embedded defaults (no server needed).
# With a display it opens the game window; without one, or with --headless, it runs the headless runner: with no
# further options the bot plays three minutes and tells how it went, otherwise the runner takes the options given.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
bash scripts/install-deps.sh
build="${SKYVANE_BUILD_DIR:-build}"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSKYVANE_TESTS=OFF -DSKYVANE_BENCH=OFF
cmake --build "$build" -j "$(nproc)"
if [ "${1:-}" = "--headless" ] || { [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; } || [ ! -x "$build/apps/skyvane/skyvane" ]; then
  [ "${1:-}" = "--headless" ] && shift
  # With nothing asked for, the bot plays a few minutes from the first scene and says how it went.
  [ "$#" -eq 0 ] && set -- --autoplay --minutes 3
  exec "$build/apps/skyvane-headless/skyvane-headless" "$@"
fi
exec "$build/apps/skyvane/skyvane" "$@"
