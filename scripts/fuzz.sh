#!/usr/bin/env bash
# Open-ended fuzzing, run by hand before a change lands (CI runs the deterministic scripts/fuzz-smoke.sh):
# every target fuzzes for SECONDS, all side by side. Inputs that reach new code are merged into the committed
# corpora; every crash, leak, time-out or out-of-memory input is copied into its corpus as a regression file
# (crash-*, leak-*, ...) and the target starts again for the rest of its time. Ends with a table of executions
# and coverage (at the start and at the end) per target; exits 1 when anything was found.
#   scripts/fuzz.sh [SECONDS] [TARGET...]    default 600 seconds, every target
#   SKYVANE_FUZZ_BUILD_DIR  the clang sanitizer build (default build-asan)
#   SKYVANE_JOBS            targets run side by side (default: all of them); also the build's jobs
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
seconds="${1:-600}"
shift || true
only=("$@")
build="${SKYVANE_FUZZ_BUILD_DIR:-build-asan}"
source scripts/lib/build-config.sh
source scripts/lib/fuzz-targets.sh
sky_fuzz_build "$root" "$build" "${SKYVANE_JOBS:-$(nproc)}"
sky_sanitizer_env "$root"

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

fuzz_target() {
  local name="$1" exe="$2" corpus="$3" max_len="$4" dict="$5"
  local work="$out/$name" deadline=$(( SECONDS + seconds )) execs=0 finds=0 round=0
  mkdir -p "$work/corpus" "$work/artifacts" "$corpus"
  cp -r "$corpus/." "$work/corpus/"
  mapfile -t opts < <(sky_fuzz_options "$max_len" "$dict")
  local first_cov="" first_ft="" cov="" ft=""
  while [ "$SECONDS" -lt "$deadline" ] && [ "$round" -lt 50 ]; do
    round=$(( round + 1 ))
    local log="$work/round$round.log" status=0
    (cd "$work" && "$exe" "${opts[@]}" -max_total_time=$(( deadline - SECONDS )) \
       -artifact_prefix="$work/artifacts/" "$work/corpus") > "$log" 2>&1 || status=$?
    local n
    n=$(sed -n 's/^stat::number_of_executed_units: *\([0-9]*\).*/\1/p' "$log" | tail -n 1 || true)
    execs=$(( execs + ${n:-0} ))
    if [ -z "$first_cov" ]; then
      first_cov=$(grep -m1 'INITED' "$log" | grep -o 'cov: [0-9]*' | cut -d' ' -f2 || true)
      first_ft=$(grep -m1 'INITED' "$log" | grep -o 'ft: [0-9]*' | cut -d' ' -f2 || true)
    fi
    local c f
    c=$(grep -o 'cov: [0-9]*' "$log" | tail -n 1 | cut -d' ' -f2 || true)
    f=$(grep -o 'ft: [0-9]*' "$log" | tail -n 1 | cut -d' ' -f2 || true)
    cov="${c:-$cov}" ft="${f:-$ft}"
    [ "$status" -eq 0 ] && break
    # A find: keep the input as a regression file of the corpus and go on with the rest of the time.
    local a kept=0
    for a in "$work/artifacts"/*; do
      [ -f "$a" ] || continue
      kept=1
      finds=$(( finds + 1 ))
      cp "$a" "$corpus/$(basename "$a")"
      { echo "== $name: $(basename "$a")"; sky_fuzz_report "$log" "$work/artifacts"; } >> "$out/finds.txt"
      rm -f "$a"
    done
    if [ "$kept" -eq 0 ]; then
      { echo "== $name: stopped with status $status and no input"; tail -n 30 "$log"; } >> "$out/finds.txt"
      finds=$(( finds + 1 ))
      break
    fi
  done
  # Keep only what adds coverage to the committed corpus.
  local before after
  before=$(find "$corpus" -type f | wc -l)
  (cd "$work" && "$exe" -merge=1 -max_len="$max_len" -timeout=60 -rss_limit_mb=2560 "$corpus" "$work/corpus") \
    > "$work/merge.log" 2>&1 || echo "== $name: merge failed (see below)" >> "$out/finds.txt"
  after=$(find "$corpus" -type f | wc -l)
  printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$name" "$execs" "${first_cov:-?}" "${cov:-?}" "${first_ft:-?}" \
    "${ft:-?}" "$(( after - before ))" "$finds" > "$out/$name.row"
}

mapfile -t lines < <(sky_fuzz_targets "$build")
jobs="${SKYVANE_JOBS:-${#lines[@]}}"
names=()
for line in "${lines[@]}"; do
  IFS=$'\t' read -r name exe corpus max_len dict _runs <<< "$line"
  if [ "${#only[@]}" -gt 0 ] && [[ ! " ${only[*]} " == *" $name "* ]]; then continue; fi
  names+=("$name")
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  echo "fuzz: $name for $seconds s"
  fuzz_target "$name" "$exe" "$corpus" "$max_len" "$dict" &
done
wait

printf '%-24s %12s %15s %17s %11s %6s\n' target execs "cov start→end" "ft start→end" "new corpus" finds
total_finds=0
for name in "${names[@]}"; do
  IFS=$'\t' read -r n execs c0 c1 f0 f1 added finds < "$out/$name.row"
  printf '%-24s %12s %15s %17s %11s %6s\n' "$n" "$execs" "$c0→$c1" "$f0→$f1" "$added" "$finds"
  total_finds=$(( total_finds + finds ))
done
if [ -f "$out/finds.txt" ]; then
  cp "$out/finds.txt" "$build/fuzz/finds.txt"
  cat "$out/finds.txt"
  echo "fuzz: the finds above are kept in $build/fuzz/finds.txt"
fi
[ "$total_finds" -eq 0 ]
