# Sourced by the scripts that race: starts the room server on a free loopback port.
#   sky_start_rooms <log file>   starts it in the background; sets rooms_pid and rooms_url, or fails
sky_start_rooms() {
  local log="$1" address=""
  bash services/rooms/run.sh --port 0 >"$log" 2>&1 &
  rooms_pid=$!
  for _ in $(seq 1 100); do
    address="$(sed -n 's/^rooms: listening on \([^ ]*\).*/\1/p' "$log")"
    [ -n "$address" ] && break
    sleep 0.1
  done
  if [ -z "$address" ]; then
    echo "the room server did not start:" >&2
    cat "$log" >&2
    return 1
  fi
  rooms_url="http://$address"
}
