#!/usr/bin/env bash
# PNG screenshots of the game, taken by the window app with no display (SDL's offscreen driver, software GL):
# the loading screen, the main menu, the first tutorial card, and the start of a run in each environment with
# its heads-up display. Each shot is a fresh start of the game with saved data of its own.
#   bash scripts/screenshots.sh [OUT_DIR]          (default: <build>/screenshots)
# SKYVANE_BUILD_DIR picks the build folder (default: build); the app and the content are built if needed.
#
# Some shots need the game in a state that takes a player to reach. They start the gameplay scene from a copy
# in a content folder of the script's own (searched first), changed in one setting and nothing else:
# - the other environments: the track's environment list turned round, so the run opens in that environment
#   rather than reaching it after 20 s of flying;
# - the game-over screen: one of the game's walls where the avatar starts, so the run ends at its first metre
#   and the real game-over flow brings up the screen (with a score of 0).
# The heads-up display in the middle of a run needs someone at the stick: it is taken when the window app can
# play by itself (--autoplay), and skipped with a note otherwise.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
build="${SKYVANE_BUILD_DIR:-build}"
out="${1:-$build/screenshots}"

if [ ! -f "$build/build.ninja" ] && [ ! -f "$build/Makefile" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$build" -j "$(nproc)" --target skyvane skyvane-headless sky_game_content
app="$build/apps/skyvane/skyvane"
headless="$build/apps/skyvane-headless/skyvane-headless"
content="$build/content"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"

export SDL_VIDEODRIVER=offscreen
export SDL_AUDIODRIVER=dummy
# Software GL: pinned threads keep pixels the same from run to run.
export LP_NUM_THREADS="${LP_NUM_THREADS:-2}"
# Downloaded content is unpacked here rather than in the user's cache.
export XDG_CACHE_HOME="$work/cache"

failed=0
# shot NAME FRAMES [--tutorial-seen] [app options...]: a fresh start, saved data of its own, N frames.
shot() {
  local name="$1" frames="$2"
  shift 2
  local data="$work/data-$name"
  mkdir -p "$data"
  if [ "${1:-}" = "--tutorial-seen" ]; then
    shift
    "$headless" --scene Loading --frames 1 --skip-tutorial --data-dir "$data" --log-level error >/dev/null
  fi
  if SKYVANE_DATA_DIR="$data" "$app" "$@" --frames "$frames" --screenshot "$out/$name.png" >"$work/$name.log" 2>&1; then
    echo "  $out/$name.png"
  else
    echo "  $name: failed (log below)" >&2
    tail -n 20 "$work/$name.log" >&2
    failed=1
  fi
}

echo "Screenshots into $out:"
shot loading 20
# The loading screen leads on to the menu once the start-up download is done.
shot menu 240
# The menu's login overlay as the user button opens it for a guest: the main menu with its continue panel shown.
over="$work/login-overlay"
mkdir -p "$over/scenes"
jq '(.. | objects | select(.name? == "ContinueWithKestrix") | .active) |= true' \
  "$content/scenes/Main Menu.json" >"$over/scenes/Main Menu.json"
SKYVANE_CONTENT="$over" shot login-overlay 240
# A first run on a device opens with the tutorial; the first card waits for the first push.
shot tutorial-card 300 --scene Gameplay

# The start of a run in each environment of the gameplay scene's list, tutorial already seen.
gameplay="$content/scenes/Gameplay.json"
mapfile -t environments < <(jq -r '[.. | objects | select(.type? == "PatchManager") | .Environments[]] | .[]' "$gameplay")
if [ "${#environments[@]}" -eq 0 ]; then
  echo "  no environments in $gameplay" >&2
  failed=1
fi
for ((i = 0; i < ${#environments[@]}; i++)); do
  key="${environments[$i]}"
  name="environment-$(basename "$key" | tr '[:upper:]' '[:lower:]')"
  if [ "$i" -eq 0 ]; then
    shot "$name" 300 --tutorial-seen --scene Gameplay
    continue
  fi
  over="$work/content-$i"
  mkdir -p "$over/scenes"
  rotated="$(printf '%s\n' "${environments[@]:$i}" "${environments[@]:0:$i}" | jq -R . | jq -s -c .)"
  jq --argjson envs "$rotated" '(.. | objects | select(.type? == "PatchManager") | .Environments) |= $envs' \
    "$gameplay" >"$over/scenes/Gameplay.json"
  SKYVANE_CONTENT="$over" shot "$name" 300 --tutorial-seen --scene Gameplay
done

# The game-over screen after a run that ends against a wall at the start; the screen takes a few seconds to
# count its figures up.
over="$work/content-game-over"
mkdir -p "$over/scenes"
jq '(.objects[] | select(.name == "Player") | .position[2]) as $z
    | .objects += [{"name": "HoverWall", "prefab": "Obstacles/HoverWall", "position": [0, 0, $z],
                    "components": [{"type": "HoverWall", "RandomizeOnStart": false, "damageValue": 1000}]}]' \
  "$gameplay" >"$over/scenes/Gameplay.json"
SKYVANE_CONTENT="$over" shot game-over 700 --tutorial-seen --scene Gameplay

# A run under way needs a player at the stick.
if "$app" --autoplay --max-frames 1 >"$work/probe.log" 2>&1; then
  shot hud-mid-run 1800 --tutorial-seen --autoplay
else
  echo "  hud-mid-run: skipped, the window app cannot play by itself (no --autoplay)" >&2
fi
exit "$failed"
