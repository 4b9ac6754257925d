#!/usr/bin/env bash
# Builds every libFuzzer target with clang and runs each one briefly from its seed corpus, so the fuzzers keep
# building and the parsers meet a few hundred thousand hostile inputs on every CI run.
#   SKYVANE_FUZZ_SECONDS  seconds per target (default 10)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
build="${SKYVANE_FUZZ_BUILD_DIR:-build-fuzz}"
seconds="${SKYVANE_FUZZ_SECONDS:-10}"
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSKYVANE_FUZZ=ON \
  -DSKYVANE_TESTS=OFF -DSKYVANE_BENCH=OFF -DSKYVANE_PCH=OFF > /dev/null
targets=$(ninja -C "$build" -t targets all | sed -n 's/^\(fuzz_[A-Za-z0-9_]*\): .*/\1/p' | sort -u)
[ -n "$targets" ] || { echo "fuzz-smoke: no fuzz targets"; exit 0; }
cmake --build "$build" -j "$(nproc)" --target $targets
failed=0
for t in $targets; do
  exe=$(find "$build/fuzz" -type f -name "$t" -perm -u+x | head -n 1)
  [ -n "$exe" ] || { echo "fuzz-smoke: $t was not built"; failed=1; continue; }
  work=$(mktemp -d)
  # Seeds: any corpus folder next to the target's sources (never written to: the run works on a copy).
  src_dir=$(dirname "$(grep -rl "add_executable($t\|($t " fuzz --include=CMakeLists.txt | head -n 1)")
  [ -d "$src_dir/corpus" ] && cp -r "$src_dir/corpus/." "$work/" 2>/dev/null || true
  echo "fuzz-smoke: $t for ${seconds}s"
  if ! (cd "$work" && ASAN_OPTIONS=detect_leaks=0 "$root/$exe" -max_total_time="$seconds" -max_len=8192 \
        -print_final_stats=0 -close_fd_mask=3 "$work" > "$work.log" 2>&1); then
    echo "fuzz-smoke: $t FAILED"; tail -n 40 "$work.log"; failed=1
  fi
  rm -rf "$work" "$work.log"
done
exit $failed
