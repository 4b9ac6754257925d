# Sourced by the fuzz scripts: builds the fuzz targets in the sanitizer build and reads their list.
#   sky_fuzz_build <root> <build dir> <jobs>   configures (if needed) and builds every fuzz target
#   sky_fuzz_targets <build dir>               prints "name exe corpus max_len dict runs" lines, tab-separated
sky_fuzz_build() {
  local root="$1" build="$2" jobs="$3"
  source "$root/scripts/lib/build-config.sh"
  if [ ! -f "$build/fuzz/targets.tsv" ]; then
    sky_configure "$build" sanitize
  fi
  local names
  names=$(cut -f1 "$build/fuzz/targets.tsv" | tr '\n' ' ')
  # shellcheck disable=SC2086
  cmake --build "$build" -j "$jobs" --target $names
}

sky_fuzz_targets() {
  grep -v '^[[:space:]]*$' "$1/fuzz/targets.tsv"
}

# libFuzzer options every run shares: inputs up to the target's limit, a generous per-input time-out (a slow
# input on a loaded machine must not look like a hang), and the target's dictionary when it has one.
sky_fuzz_options() {
  local max_len="$1" dict="$2"
  printf '%s\n' "-max_len=$max_len" "-timeout=60" "-rss_limit_mb=2560" "-print_final_stats=1"
  if [ "$dict" != "-" ]; then printf '%s\n' "-dict=$dict"; fi
}

# Prints the first lines of a crash and the input itself (base64 when it is small), so a CI log alone is enough
# to reproduce it.
sky_fuzz_report() {
  local log="$1" artifacts="$2"
  grep -m1 -B2 -A30 -E 'ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|runtime error|==ERROR' "$log" || tail -n 40 "$log"
  local f
  for f in "$artifacts"/*; do
    [ -f "$f" ] || continue
    echo "  input: $f ($(stat -c %s "$f") bytes)"
    if [ "$(stat -c %s "$f")" -le 4096 ]; then echo "  base64: $(base64 -w0 "$f")"; fi
  done
}
