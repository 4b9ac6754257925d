#!/usr/bin/env bash
# CI's fuzz step, deterministic so that the same commit always gives the same verdict: every target replays its
# committed corpus (seeds plus every input that ever crashed it), then tries a fixed number of mutations from a
# fixed seed. Nothing here depends on the clock. Open-ended fuzzing is scripts/fuzz.sh, run by hand.
#   SKYVANE_FUZZ_BUILD_DIR  the clang sanitizer build that holds the targets (default build-asan)
#   SKYVANE_FUZZ_SEED       libFuzzer's seed (default 1)
#   SKYVANE_FUZZ_RUNS_SCALE multiplies every target's mutation count (default 1)
#   SKYVANE_JOBS            targets run side by side (default: every core)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
build="${SKYVANE_FUZZ_BUILD_DIR:-build-asan}"
seed="${SKYVANE_FUZZ_SEED:-1}"
scale="${SKYVANE_FUZZ_RUNS_SCALE:-1}"
jobs="${SKYVANE_JOBS:-$(nproc)}"
source scripts/lib/build-config.sh
source scripts/lib/fuzz-targets.sh
sky_fuzz_build "$root" "$build" "$jobs"
sky_sanitizer_env "$root"

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
# Fixed addresses too (no address-space randomisation where the kernel allows it): pointers that reach hashes
# or comparisons then steer the mutations the same way on every run.
norandom=()
if setarch "$(uname -m)" -R true 2>/dev/null; then norandom=(setarch "$(uname -m)" -R); fi

# One target: replay, then mutate. Writes its verdict line to $out/<name>.verdict.
check_target() {
  local name="$1" exe="$2" corpus="$3" max_len="$4" dict="$5" runs="$6"
  local work="$out/$name" start=$SECONDS
  mkdir -p "$work/corpus" "$work/artifacts"
  local seeds=0
  if [ -d "$corpus" ]; then
    cp -r "$corpus/." "$work/corpus/"
    seeds=$(find "$work/corpus" -type f | wc -l)
  fi
  mapfile -t opts < <(sky_fuzz_options "$max_len" "$dict")
  # Replay every committed input as it stands (no truncation to the length limit, each run once).
  if [ "$seeds" -gt 0 ]; then
    if ! find "$work/corpus" -type f -print0 |
        (cd "$work" && xargs -0 "${norandom[@]}" "$exe" -timeout=60 -rss_limit_mb=2560 -artifact_prefix="$work/artifacts/") \
        > "$work/replay.log" 2>&1; then
      { echo "fuzz-smoke: $name FAILED on a committed input"; sky_fuzz_report "$work/replay.log" "$work/artifacts"; } \
        > "$out/$name.failure" 2>&1
      echo "fail" > "$out/$name.verdict"
      return
    fi
  fi
  # The mutation count includes libFuzzer's first pass over the corpus, so the seeds are added on top.
  local mutations=$(( runs * scale ))
  if ! (cd "$work" && "${norandom[@]}" "$exe" "${opts[@]}" -seed="$seed" -runs=$(( mutations + seeds )) \
        -artifact_prefix="$work/artifacts/" "$work/corpus") > "$work/fuzz.log" 2>&1; then
    { echo "fuzz-smoke: $name FAILED after mutations (seed $seed)"; sky_fuzz_report "$work/fuzz.log" "$work/artifacts"; } \
      > "$out/$name.failure" 2>&1
    echo "fail" > "$out/$name.verdict"
    return
  fi
  local cov ft execs
  cov=$(grep -o 'cov: [0-9]*' "$work/fuzz.log" | tail -n 1 | cut -d' ' -f2 || true)
  ft=$(grep -o 'ft: [0-9]*' "$work/fuzz.log" | tail -n 1 | cut -d' ' -f2 || true)
  execs=$(sed -n 's/^stat::number_of_executed_units: *\([0-9]*\).*/\1/p' "$work/fuzz.log" | tail -n 1 || true)
  echo "ok: $seeds corpus inputs replayed, ${execs:-?} runs from seed $seed, cov ${cov:-?} ft ${ft:-?}," \
       "$(( SECONDS - start )) s" > "$out/$name.verdict"
}

names=()
while IFS=$'\t' read -r name exe corpus max_len dict runs; do
  names+=("$name")
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  check_target "$name" "$exe" "$corpus" "$max_len" "$dict" "$runs" &
done < <(sky_fuzz_targets "$build")
wait

failed=0
for name in "${names[@]}"; do
  verdict=$(cat "$out/$name.verdict" 2>/dev/null || echo "fail (no verdict)")
  echo "fuzz-smoke: $name $verdict"
  if [ "${verdict%%:*}" != "ok" ]; then
    failed=1
    [ -f "$out/$name.failure" ] && cat "$out/$name.failure"
  fi
done
[ "${#names[@]}" -gt 0 ] || { echo "fuzz-smoke: no fuzz targets"; exit 1; }
exit $failed
