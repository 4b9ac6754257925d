#!/usr/bin/env bash
# Runs the window benchmarks under each video driver and rasteriser thread count the figures are quoted for:
# SDL's offscreen driver and a real X server (Xvfb), with LP_NUM_THREADS=2 (CI's) and 4. Extra arguments go to
# the benchmark (e.g. --benchmark_filter=WindowRun). Run on a quiet machine: the figures are the clock's.
#   bench/window/run-matrix.sh [build dir] [benchmark arguments...]
set -euo pipefail
build="${1:-build}"
shift || true
bench="$build/bench/window/bench_window"
[ -x "$bench" ] || { echo "run-matrix: no $bench (cmake --build $build --target bench_window)" >&2; exit 1; }
export SDL_AUDIODRIVER=dummy
for threads in 2 4; do
  echo "== offscreen, LP_NUM_THREADS=$threads"
  SDL_VIDEODRIVER=offscreen LP_NUM_THREADS=$threads "$bench" --benchmark_counters_tabular=false "$@"
  echo "== Xvfb, LP_NUM_THREADS=$threads"
  SDL_VIDEODRIVER=x11 LP_NUM_THREADS=$threads xvfb-run -a -s "-screen 0 1280x720x24" \
    "$bench" --benchmark_counters_tabular=false "$@"
done
