#!/usr/bin/env bash
# Plays Skyvane in a browser: installs what is missing, builds the desktop build's servers and the browser
# build, then starts the identity provider and the platform server, which hosts the page, the wasm, the
# content and the gaming platform's API from one address. Open the address it prints; Ctrl-C stops both.
#   SKYVANE_WEB_PORT       the page's (and the platform's) port (default 8720)
#   SKYVANE_IDENTITY_PORT  the identity provider's port (default 8710)
#   SKYVANE_BUILD_DIR, SKYVANE_WEB_BUILD_DIR, SKYVANE_JOBS: as for scripts/build-web.sh
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
bash scripts/install-deps.sh
desktop="${SKYVANE_BUILD_DIR:-build}"
web="${SKYVANE_WEB_BUILD_DIR:-build-web}"
port="${SKYVANE_WEB_PORT:-8720}"
identity_port="${SKYVANE_IDENTITY_PORT:-8710}"
source scripts/lib/build-config.sh
[ -f "$desktop/build.ninja" ] || sky_configure "$desktop" plain
cmake --build "$desktop" -j "${SKYVANE_JOBS:-$(nproc)}" --target skyvane-platform sky_game_content
bash scripts/build-web.sh

origin="http://127.0.0.1:$port"
authority="http://127.0.0.1:$identity_port"
data="${XDG_DATA_HOME:-$HOME/.local/share}/skyvane-web"
config="$(mktemp -d)"
pids=()
stop() {
  for pid in "${pids[@]}"; do kill "$pid" 2> /dev/null || true; done
  rm -rf "$config"
}
trap stop EXIT INT TERM
mkdir -p "$data"
echo "{\"identity\": {\"authority\": \"$authority\"}}" > "$config/page.json"
node services/identity/server.mjs --port "$identity_port" --keys "$data/identity-keys.json" --web-origin "$origin" &
pids+=($!)
"$desktop/services/platform/skyvane-platform" --port "$port" --data "$data/platform" \
  --content "/play/config/=$config" --content "/play/=$root/$web/web" \
  --jwks-url "$authority/jwks" --issuer "$authority" --audience urn:skyvane:platform &
pids+=($!)
echo "play-web: open $origin/play/index.html (sign in as pilot / skyvane-pilot); Ctrl-C stops the servers"
wait -n "${pids[@]}"
