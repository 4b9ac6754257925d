#!/usr/bin/env bash
# Starts the room server with the Node.js it was installed with (see package.json); arguments go to server.mjs.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
node="$here/node_modules/.bin/node"
[ -x "$node" ] || { echo "rooms: run 'npm ci' in $here first (scripts/install-deps.sh does)" >&2; exit 1; }
exec "$node" "$here/server.mjs" "$@"
