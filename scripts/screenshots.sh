#!/usr/bin/env bash
# PNG screenshots of the game, taken by the window app with no display (SDL's offscreen driver, software GL), each
# at 1280x720 and again in a phone-like portrait window (540x960, "-portrait"): the loading screen, the consent
# screen of a first start, the main menu (also with a signed-in player, and with its notice when the save folder
# cannot be written), the settings panel, the tutorial's first card (worded for the keyboard), a tutorial barrier
# missed, the start of a run in each environment, the avatar close to a wall (with blob shadows, and again with
# the light's shadow map), a hit with its sparks, the pause menu, the game-over screen with a new best score, both
# leaderboard tabs and the achievements screen (filled from a local platform server the script starts), an
# achievement's pop-up in a run, and a run under way with the bot at the stick; then, with the room server, the
# room browser (empty and with rooms), a room being created and waiting for a player, a race's countdown, a race
# under way and both end screens (landscape only: two windows racing each other).
#   bash scripts/screenshots.sh [OUT_DIR]          (default: <build>/screenshots)
# SKYVANE_BUILD_DIR picks the build folder (default: build); the app and the content are built if needed.
# SKYVANE_SHOT_SIZES lists the window sizes (default "1280x720 540x960"; the first is the plain name, 540x960 adds
# "-portrait", any other "-WxH"), e.g. "1280x720 720x1280 540x960 2560x1080" to check the layouts across shapes;
# SKYVANE_SHOT_ONLY (an extended regular expression) takes only the shots whose names match it.
#
# Every shot is a fresh start of the game with saved data of its own, played at a fixed step of 1/60 s with
# timed key presses (--keys), so a shot shows the same moment on every machine. Some shots need the game in a
# state that takes a player to reach. They start the gameplay scene from a copy in a content folder of the
# script's own (searched first), changed in one setting and nothing else:
# - the other environments: the track's environment list turned round, so the run opens in that environment
#   rather than reaching it after 20 s of flying;
# - the hit: a barrier that does little damage just off the middle a little way ahead of the start, so the
#   avatar flies into its edge;
# - the game-over screen: a barrier that ends the run in the middle a short flight ahead, so the run scores and
#   beats the best score of a fresh device.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
build="${SKYVANE_BUILD_DIR:-build}"
out="${1:-$build/screenshots}"

if [ ! -f "$build/build.ninja" ] && [ ! -f "$build/Makefile" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$build" -j "$(nproc)" --target skyvane skyvane-headless sky_game_content skyvane-platform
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
read -r -a sizes <<<"${SKYVANE_SHOT_SIZES:-1280x720 540x960}"
only="${SKYVANE_SHOT_ONLY:-}"
# suffix SIZE: what a shot's name gets for that window size.
suffix() {
  if [ "$1" = "${sizes[0]}" ]; then
    echo ""
  elif [ "$1" = 540x960 ]; then
    echo "-portrait"
  else
    echo "-$1"
  fi
}
# wanted NAME: whether SKYVANE_SHOT_ONLY lets this shot be taken.
wanted() { [ -z "$only" ] || [[ "$1" =~ $only ]]; }
# one NAME SIZE FRAMES [--unwritable-data | --saved-from DIR] [--tutorial-seen] [app options...]: a fresh start,
# saved data of its own (a copy of DIR's when given; none that can be kept with --unwritable-data, whose folder's
# place is taken by a file), N frames.
one() {
  local name="$1" size="$2" frames="$3"
  shift 3
  wanted "$name" || return 0
  local data="$work/data-$name"
  rm -rf "$data"
  if [ "${1:-}" = "--unwritable-data" ]; then
    shift
    : >"$data"
    data="$data/data"
  else
    mkdir -p "$data"
  fi
  if [ "${1:-}" = "--saved-from" ]; then
    cp -r "$2/." "$data"
    shift 2
  fi
  if [ "${1:-}" = "--tutorial-seen" ]; then
    shift
    "$headless" --scene Loading --frames 1 --skip-tutorial --data-dir "$data" --log-level error >/dev/null
  fi
  if SKYVANE_DATA_DIR="$data" "$app" --width "${size%x*}" --height "${size#*x}" --frame-time 0.0166667 "$@" \
    --frames "$frames" --screenshot "$out/$name.png" >"$work/$name.log" 2>&1; then
    echo "  $out/$name.png"
  else
    echo "  $name: failed (log below)" >&2
    tail -n 20 "$work/$name.log" >&2
    failed=1
  fi
}
# shot NAME FRAMES [...]: the same moment at each window size.
shot() {
  local name="$1" size
  shift
  for size in "${sizes[@]}"; do
    one "$name$(suffix "$size")" "$size" "$@"
  done
}
# listening LOG TEXT: the address a service just started prints after TEXT in its log, waited for up to 10 s.
listening() {
  local address=""
  for _ in $(seq 100); do
    address="$(sed -n "s|^$2 ||p" "$1" | head -n 1)"
    [ -n "$address" ] && echo "$address" && return 0
    sleep 0.1
  done
  return 1
}
# scene_with NAME JQ: a content folder whose gameplay scene is the built one changed by the jq program.
scene_with() {
  local dir="$work/content-$1"
  mkdir -p "$dir/scenes"
  jq "$2" "$content/scenes/Gameplay.json" >"$dir/scenes/Gameplay.json"
  echo "$dir"
}
# A barrier at (x, 0, z), dealing `damage`.
barrier() {
  echo '.objects += [{"name": "Test Barrier", "prefab": "Obstacles/HoverWall", "position": ['"$1"', 0, '"$2"'],
                      "components": [{"type": "HoverWall", "RandomizeOnStart": false, "damageValue": '"$3"'}]}]'
}

echo "Screenshots into $out:"
shot loading 20
# The loading screen leads on to the menu once the start-up download is done; a first start shows the consent
# screen over it, and Enter agrees.
shot consent 240
shot menu 300 --keys "return@3"
# A save folder the game cannot write: the menu says once that this session's progress will not be kept.
shot storage-notice 300 --unwritable-data --keys "return@3"
# The settings panel as its button opens it, consent given.
over="$work/settings"
mkdir -p "$over/scenes"
jq '(.. | objects | select(.id? == "settingsPanel") | .active) |= true
    | (.. | objects | select(.id? == "consentScreen") | .active) |= false' \
  "$content/scenes/Main Menu.json" >"$over/scenes/Main Menu.json"
SKYVANE_CONTENT="$over" shot settings 240
# The pilots panel with the second avatar chosen: Enter agrees to the consent, then the pilots button left of
# play, then the row below the first.
one pilots 1280x720 620 --keys "return@3,left@6,return@6.5,up@7.5,down@8,return@8.5"
# The menu's login overlay as the user button opens it for a guest: the main menu with its continue panel shown.
over="$work/login-overlay"
mkdir -p "$over/scenes"
jq '(.. | objects | select(.name? == "ContinueWithKestrix") | .active) |= true
    | (.. | objects | select(.id? == "consentScreen") | .active) |= false' \
  "$content/scenes/Main Menu.json" >"$over/scenes/Main Menu.json"
SKYVANE_CONTENT="$over" shot login-overlay 240
# A first run on a device opens with the tutorial; the first card waits for the first push.
shot tutorial-card 300 --scene Gameplay
# The first card's barrier flown into, not over: the avatar slides back and a notice repeats the hint.
shot tutorial-missed 470 --scene Gameplay --keys "w@4.8+0.05"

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
  rotated="$(printf '%s\n' "${environments[@]:$i}" "${environments[@]:0:$i}" | jq -R . | jq -s -c .)"
  over="$(scene_with "env-$i" "(.. | objects | select(.type? == \"PatchManager\") | .Environments) |= $rotated")"
  SKYVANE_CONTENT="$over" shot "$name" 300 --tutorial-seen --scene Gameplay
done

# Taken off, then held right against the wall.
shot near-wall 400 --tutorial-seen --scene Gameplay --keys "w@3.5+0.2,d@4.2+2.4"
# The same moment with the light's shadow map instead of the blob shadows under the avatar and the obstacles.
SKYVANE_SHADOWS=map shot near-wall-shadow-map 400 --tutorial-seen --scene Gameplay --keys "w@3.5+0.2,d@4.2+2.4"
# A barrier that costs a little health, flown into by its edge: the hit, beside it.
over="$(scene_with hit "$(barrier 0.42 24 5)")"
SKYVANE_CONTENT="$over" shot hit 361 --tutorial-seen --scene Gameplay --keys "w@3.5+0.2"
# Paused with Escape in the middle of flying.
shot pause-menu 330 --tutorial-seen --scene Gameplay --keys "w@3.5+0.2,escape@5"
# A short run that ends against a barrier; a key (pressed every half second from before the end) shows the
# count-up at once, and with it the new best score.
over="$(scene_with game-over "$(barrier 0 60 1000)")"
SKYVANE_CONTENT="$over" shot game-over 700 --tutorial-seen --scene Gameplay \
  --keys "w@3.5+0.2,x@7,x@7.5,x@8,x@8.5,x@9,x@9.5,x@10,x@10.5"

# The leaderboards, the achievements screen and an achievement's pop-up, against a platform server of the
# script's own on a free loopback port (its gaming platform and a connected score server), filled with a few
# players' runs and races through its HTTP API first.
platform_bin="$build/services/platform/skyvane-platform"
platform_dir="$work/platform"
mkdir -p "$platform_dir"
idp_pid=""
signed_pid=""
"$platform_bin" --port 0 --data "$platform_dir" --dev-keys "$platform_dir/keys" >"$work/platform.log" 2>&1 &
platform_pid=$!
trap 'kill "$platform_pid" ${idp_pid:+"$idp_pid"} ${signed_pid:+"$signed_pid"} 2>/dev/null || true; rm -rf "$work"' EXIT
if ! platform_url="$(listening "$work/platform.log" "platform server listening on")"; then
  echo "  the platform server did not start (log below)" >&2
  cat "$work/platform.log" >&2
  exit 1
fi
game_key="$(jq -r '.games[0].key // empty' services/platform/platform.json)"
game_key="${game_key:-skyvane-local-dev-key}"
token() { "$platform_bin" token --dev-keys "$platform_dir/keys" --sub "$1" --name "$2"; }
# seed_run SUBJECT NAME COINS: one run's coins event, which the rankings rank by each player's best.
seed_run() {
  curl -fsS -o /dev/null -X POST "$platform_url/api/game/event" -H "Authorization: Bearer $(token "$1" "$2")" \
    -H "key: $game_key" -H "Content-Type: application/json" -d "{\"event_type\": \"skyvane_coins\", \"score\": $3}"
}
# seed_races SUBJECT NAME WINS MATCHES: the player's race results on the score server.
seed_races() {
  local t
  t="$(token "$1" "$2")"
  curl -fsS -o /dev/null "$platform_url/score/signin/authtoken" -H "Token: $t"
  for ((m = 0; m < $4; m++)); do
    local won=false
    [ "$m" -lt "$3" ] && won=true
    curl -fsS -o /dev/null -X POST "$platform_url/score/playerdata/updatemultiplayerdata" -H "Token: $t" \
      -H "Content-Type: application/json" -d "{\"username\": \"$2\", \"result\": $won}"
  done
}
seed_run p1 Aurora 412; seed_run p2 Bastion 388; seed_run p3 Cirrus 251; seed_run p4 Dynamo 197
seed_run p5 Ember 164; seed_run p6 Falcon 120; seed_run p7 Glider 96; seed_run p8 Halo 58
seed_races p2 Bastion 7 9; seed_races p1 Aurora 5 8; seed_races p5 Ember 4 4; seed_races p3 Cirrus 2 6
seed_races p8 Halo 0 3
export SKYVANE_PLATFORM_URL="$platform_url" SKYVANE_GAME_SERVER_URL="$platform_url/score/" SKYVANE_SCORE_SERVER_CONNECTED=1

# A panel of the menu shown as its button opens it: the menu scene with that panel active, consent given (the
# consent screen of a first start would cover the panel).
menu_with() {
  local dir="$work/menu-$1"
  mkdir -p "$dir/scenes"
  jq "(.. | objects | select(.name? == \"$2\") | .active) |= true
      | (.. | objects | select(.id? == \"consentScreen\") | .active) |= false ${3:-}" "$content/scenes/Main Menu.json" \
    >"$dir/scenes/Main Menu.json"
  echo "$dir"
}
SKYVANE_CONTENT="$(menu_with leaderboards "Leaderboards Panel")" shot leaderboards-endless 300
# The race tab: the two pages swap places, so the page that opening the panel shows is the race one.
SKYVANE_CONTENT="$(menu_with leaderboards-race "Leaderboards Panel" '| (.. | objects
  | select(.type? == "LeaderBoardUIController")) |= (.endlessObj.ref = "lbRace" | .MPObj.ref = "lbEndless")')" \
  shot leaderboards-race 300

# The achievements screen after two minutes of the bot's flying (a few achievements completed, the rest open).
progress="$work/achievement-progress"
mkdir -p "$progress"
if wanted achievements; then
  "$headless" --autoplay --minutes 2 --seed 3 --skip-tutorial --data-dir "$progress" --log-level error >/dev/null
fi
SKYVANE_CONTENT="$(menu_with achievements "Achievements Panel")" shot achievements 300 --saved-from "$progress"

# A run whose first achievement comes as soon as the bot starts flying (its target lowered to the first point
# of score), taken while the pop-up is fully on screen (it slides in within 0.35 s and starts to fade two
# seconds later).
over="$work/achievement-popup"
mkdir -p "$over/resources/Achievements"
jq '.scoreToAchieve = 1' "$content/resources/Achievements/achv_run_1000.json" \
  >"$over/resources/Achievements/achv_run_1000.json"
SKYVANE_CONTENT="$over" shot achievement-popup 250 --tutorial-seen --autoplay

# The menu of a signed-in player: name, profile picture and coins. The local identity provider and a platform
# server that trusts its tokens (the score server's record holds the coins) are the script's own; the system
# browser is played by headless Chromium filling in the provider's sign-in form, as in the login tests. A first
# start agrees to the consent (Enter) and signs in from the login overlay (shown at once, its "Continue" the
# button the next Enter presses); the shot is the next start, signed in silently from the kept login, taken
# a little after the picture has come up.
signed_in_shots() {
  local idp_log="$work/identity.log" keys="$work/identity-keys.json" idp signed_url pilot_sub
  if [ ! -d services/identity/node_modules ] || ! command -v chromium >/dev/null; then
    echo "  menu-signed-in: skipped, the identity provider or chromium is not installed (npm ci in services/identity)" >&2
    return 0
  fi
  node services/identity/server.mjs --port 0 --keys "$keys" >"$idp_log" 2>&1 &
  idp_pid=$!
  if ! idp="$(listening "$idp_log" "identity provider listening on")"; then
    echo "  menu-signed-in: the identity provider did not start (log below)" >&2
    cat "$idp_log" >&2
    failed=1
    return 0
  fi
  mkdir -p "$work/platform-signed"
  "$platform_bin" --port 0 --data "$work/platform-signed" --jwks-url "$idp/jwks" --issuer "$idp" \
    --audience urn:skyvane:platform >"$work/platform-signed.log" 2>&1 &
  signed_pid=$!
  if ! signed_url="$(listening "$work/platform-signed.log" "platform server listening on")"; then
    echo "  menu-signed-in: its platform server did not start (log below)" >&2
    cat "$work/platform-signed.log" >&2
    failed=1
    return 0
  fi
  # The pilot's coins and best score on the score server, written with a token the provider's own key signs for that account.
  pilot_sub="$(jq -r '.accounts[] | select(.username == "pilot") | .sub' services/identity/accounts.json)"
  local now t username
  now="$(date +%s)"
  t="$(node services/identity/tools/sign-token.mjs "$keys" "{\"sub\": \"$pilot_sub\", \"preferred_username\": \"pilot\",
    \"iss\": \"$idp\", \"aud\": \"urn:skyvane:platform\", \"iat\": $now, \"exp\": $((now + 600))}")"
  username="$(curl -fsS "$signed_url/score/signin/authtoken" -H "Token: $t" | jq -r '.value.player.username')"
  curl -fsS -o /dev/null -X POST "$signed_url/score/playerdata/updatecoins" -H "Token: $t" \
    -H "Content-Type: application/json" -d "{\"username\": \"$username\", \"score\": 1250}"
  curl -fsS -o /dev/null -X POST "$signed_url/score/playerdata/updateuserscore" -H "Token: $t" \
    -H "Content-Type: application/json" -d "{\"username\": \"$username\", \"score\": 3480}"

  # The "system browser": the game hands links to xdg-open.
  mkdir -p "$work/browser-bin"
  printf '#!/bin/sh\nexec node "%s/services/identity/tools/browser.mjs" "$@"\n' "$root" >"$work/browser-bin/xdg-open"
  chmod +x "$work/browser-bin/xdg-open"
  local overlay="$work/content-sign-in"
  mkdir -p "$overlay/scenes"
  jq '(.. | objects | select(.id? == "ssoContinue") | .active) |= true
      | (.. | objects | select(.id? == "ssoContinueButton") | .components) += [{"type": "DefaultSelectable"}]' \
    "$content/scenes/Main Menu.json" >"$overlay/scenes/Main Menu.json"
  local signed="$work/signed-in-data" size suffix
  for size in "${sizes[@]}"; do
    suffix="$(suffix "$size")"
    wanted "menu-signed-in$suffix" || continue
    rm -rf "$signed"
    mkdir -p "$signed"
    if ! env PATH="$work/browser-bin:$PATH" SKYVANE_CONTENT="$overlay" SKYVANE_DATA_DIR="$signed" \
      SKYVANE_LOGIN_DISCOVERY_URI="$idp/.well-known/openid-configuration" SKYVANE_BROWSER_ACTION=login \
      SKYVANE_BROWSER_USER=pilot SKYVANE_BROWSER_PASSWORD=skyvane-pilot SKYVANE_BROWSER_REPORT="$work/browser.jsonl" \
      SKYVANE_PLATFORM_URL="$signed_url" SKYVANE_GAME_SERVER_URL="$signed_url/score/" SKYVANE_SCORE_SERVER_CONNECTED=1 \
      "$app" --width "${size%x*}" --height "${size#*x}" --frame-time 0.0166667 --keys "return@3,return@4" \
      --max-frames 6000 --shoot-when "Picture@1" --screenshot "$work/sign-in$suffix.png" \
      >"$work/sign-in$suffix.log" 2>&1; then
      echo "  menu-signed-in$suffix: the sign-in did not finish (log below)" >&2
      tail -n 20 "$work/sign-in$suffix.log" >&2
      failed=1
      continue
    fi
    SKYVANE_LOGIN_DISCOVERY_URI="$idp/.well-known/openid-configuration" SKYVANE_PLATFORM_URL="$signed_url" \
      SKYVANE_GAME_SERVER_URL="$signed_url/score/" SKYVANE_SCORE_SERVER_CONNECTED=1 one "menu-signed-in$suffix" "$size" 1 --saved-from "$signed" \
      --max-frames 3000 --shoot-when "Picture@3"
  done
}
signed_in_shots

# A run under way needs a player at the stick.
if "$app" --autoplay --max-frames 1 >"$work/probe.log" 2>&1; then
  shot hud-mid-run 1800 --tutorial-seen --autoplay
else
  echo "  hud-mid-run: skipped, the window app cannot play by itself (no --autoplay)" >&2
fi
# ---- the race ----
# The room browser and the race need the room server; each shot starts from a fresh window as above. The race
# shots use a copy of the race scene with a short countdown and a short track (the same change as above: a few
# settings, nothing else), so a race is over in seconds; the end screens come from two windows racing each
# other, each taking its shot once its end screen is up.
node="services/rooms/node_modules/.bin/node"
if [ ! -x "$node" ]; then
  echo "  race shots: skipped, the room server is not installed (npm ci in services/rooms)" >&2
  exit "$failed"
fi
source scripts/lib/rooms.sh
rooms_pid=""
silent_pid=""
bots=()
stop_race_helpers() {
  kill ${rooms_pid:+"$rooms_pid"} ${silent_pid:+"$silent_pid"} "${bots[@]}" 2>/dev/null || true
  wait 2>/dev/null || true
}
trap 'stop_race_helpers; kill "$platform_pid" ${idp_pid:+"$idp_pid"} ${signed_pid:+"$signed_pid"} 2>/dev/null || true; rm -rf "$work"' EXIT
# A room server of its own for each race session: a stopped player's seat is held for a while, and its room
# would still be listed for the next session to walk into.
fresh_rooms() {
  if [ -n "$rooms_pid" ]; then
    kill "$rooms_pid" 2>/dev/null || true
    wait "$rooms_pid" 2>/dev/null || true
  fi
  sky_start_rooms "$work/rooms.log" || exit 1
  export SKYVANE_ROOM_SERVER_URL="$rooms_url"
}
fresh_rooms

browser="$work/content-browser"
mkdir -p "$browser/scenes"
jq '(.. | objects | select(.id? == "roomBrowser") | .active) |= true' "$content/scenes/Main Menu.json" \
  >"$browser/scenes/Main Menu.json"
short="$work/content-short-race"
mkdir -p "$short/scenes"
jq '(.. | objects | select(.type? == "GameplayControllerMultiplayer") | .timer) |= 6
    | (.. | objects | select(.type? == "PatchManagerMultiplayer") | .raceLength) |= 160
    | (.. | objects | select(.type? == "RaceOverController") | .setPiecePosition) |= [0, 0, 172.8]' \
  "$content/scenes/GameplayMultiplayer.json" >"$short/scenes/GameplayMultiplayer.json"

# host_bot NAME: a headless bot that keeps a room open, waiting for a rival.
host_bot() {
  SKYVANE_DATA_DIR="$work/bot-$1" "$headless" --race "$SKYVANE_ROOM_SERVER_URL" --race-role host --race-name "$1" \
    --races 0 --minutes 10 --content "$short" >"$work/bot-$1.log" 2>&1 &
  bots+=($!)
}

SKYVANE_CONTENT="$browser" shot room-browser-empty 120 --scene "Main Menu"
stop_bots() {
  kill "${bots[@]}" 2>/dev/null || true
  wait "${bots[@]}" 2>/dev/null || true
  bots=()
}
if wanted room-browser-rooms; then
  host_bot Ada
  host_bot GuestUser4f1c
  sleep 8
  SKYVANE_CONTENT="$browser" shot room-browser-rooms 120 --scene "Main Menu"
  stop_bots
fi

# Creating a room: the race scene asks a server that takes the connection and never answers.
"$node" -e "require('net').createServer(() => {}).listen(0, '127.0.0.1', function () { console.log(this.address().port) })" \
  >"$work/silent.port" &
silent_pid=$!
for _ in $(seq 1 50); do [ -s "$work/silent.port" ] && break; sleep 0.1; done
SKYVANE_ROOM_SERVER_URL="http://127.0.0.1:$(cat "$work/silent.port")" shot race-creating-room 90 --scene GameplayMultiplayer
SKYVANE_CONTENT="$short" shot race-waiting-for-player 150 --scene GameplayMultiplayer

# A race: the window joins a bot's room; the countdown, then the race under way with the bar and both racers.
# Each size races a bot of its own: the room of a window that has taken its shot and gone is over.
race_shot() {
  local name="$1" when="$2" size suffix
  for size in "${sizes[@]}"; do
    suffix="$(suffix "$size")"
    wanted "$name$suffix" || continue
    fresh_rooms
    host_bot Rival
    sleep 4
    SKYVANE_CONTENT="$short" one "$name$suffix" "$size" 1 --autoplay --race-role join --race-name Pilot \
      --max-frames 4000 --shoot-when "$when"
    stop_bots
  done
}
race_shot race-countdown "Countdown@2"
# The bar shows as the countdown begins: a few seconds past the countdown's six.
race_shot race-under-way "Race Track@8.5"

# Both end screens at once: two windows race each other.
wanted race-end || exit "$failed"
fresh_rooms
mkdir -p "$work/data-end-a" "$work/data-end-b"
SKYVANE_CONTENT="$short" SKYVANE_DATA_DIR="$work/data-end-a" "$app" --autoplay --race-role host --race-name Ada \
  --max-frames 6000 --screenshot "$out/race-end-host.png" --shoot-when "Race End Screen@1" --log-level info >"$work/end-a.log" 2>&1 &
end_a=$!
bots+=("$end_a")
sleep 4
if SKYVANE_CONTENT="$short" SKYVANE_DATA_DIR="$work/data-end-b" "$app" --autoplay --race-role join --race-name Bo \
  --max-frames 6000 --screenshot "$out/race-end-joiner.png" --shoot-when "Race End Screen@1" --log-level info >"$work/end-b.log" 2>&1 &&
  wait "$end_a"; then
  echo "  $out/race-end-host.png ($(grep -ho 'Race won\|Race lost' "$work/end-a.log" | head -n 1))"
  echo "  $out/race-end-joiner.png ($(grep -ho 'Race won\|Race lost' "$work/end-b.log" | head -n 1))"
else
  echo "  race end screens: failed (logs below)" >&2
  tail -n 20 "$work/end-a.log" "$work/end-b.log" >&2
  failed=1
fi
exit "$failed"
