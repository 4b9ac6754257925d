#!/usr/bin/env bash
# A two-player race on this machine: starts the room server on a free loopback port, then the players.
#   bash scripts/race.sh                 the game window for you, and a bot that hosts a room ("Bot's Room")
#                                         for you to join from the room browser (Race, then Join)
#   bash scripts/race.sh --two-windows   two game windows, for two people (one creates a room, the other joins)
#   bash scripts/race.sh --bots          two bots race each other headless and print how it went
# Everything it starts is stopped when the window (or the first window) closes. SKYVANE_BUILD_DIR picks the build
# folder (default: build); what is missing is installed and built first.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
mode="${1:-}"
case "$mode" in
  "" | --two-windows | --bots) ;;
  *) echo "usage: bash scripts/race.sh [--two-windows | --bots]" >&2; exit 2 ;;
esac

build="${SKYVANE_BUILD_DIR:-build}"
if [ ! -x "services/rooms/node_modules/.bin/node" ] || [ ! -f "$build/build.ninja" ]; then
  bash scripts/install-deps.sh
fi
[ -f "$build/build.ninja" ] || cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j "$(nproc)" --target skyvane skyvane-headless sky_game_content
app="$build/apps/skyvane/skyvane"
headless="$build/apps/skyvane-headless/skyvane-headless"

work="$(mktemp -d)"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT INT TERM

source scripts/lib/rooms.sh
sky_start_rooms "$work/rooms.log"
pids+=("$rooms_pid")
url="$rooms_url"
echo "race: room server at $url"

# Each player keeps saved data of its own, as two devices would.
mkdir -p "$work/a" "$work/b"
case "$mode" in
  "")
    SKYVANE_DATA_DIR="$work/b" "$headless" --race "$url" --race-role host --race-name Bot --races 0 --minutes 60 \
      --log-level warning >"$work/bot.log" 2>&1 &
    pids+=($!)
    echo "race: a bot waits in \"Bot's Room\": choose Race in the menu, then Join"
    SKYVANE_DATA_DIR="$work/a" "$app" --race "$url"
    ;;
  --two-windows)
    SKYVANE_DATA_DIR="$work/b" "$app" --race "$url" >"$work/second.log" 2>&1 &
    pids+=($!)
    echo "race: two windows: in one create a room, in the other join it"
    SKYVANE_DATA_DIR="$work/a" "$app" --race "$url"
    ;;
  --bots)
    SKYVANE_DATA_DIR="$work/b" "$headless" --race "$url" --race-role host --race-name Hosty >"$work/host.log" 2>&1 &
    pids+=($!)
    # Each runner says how its race went, then gives its JSON summary as its last line.
    SKYVANE_DATA_DIR="$work/a" "$headless" --race "$url" --race-role join --race-name Joiny
    wait "${pids[1]}" 2>/dev/null || true
    grep -v '^\[' "$work/host.log"
    ;;
esac
