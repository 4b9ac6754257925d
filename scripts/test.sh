#!/usr/bin/env bash
# Sets up a fresh Debian machine and runs the whole test suite: installs the packages, builds everything,
# starts the services the integration tests need, and runs CTest.
#   SKYVANE_BUILD_DIR   build folder (default: build)
#   SKYVANE_SANITIZE=1  build and test under AddressSanitizer + UBSan (benchmarks are skipped)
#   SKYVANE_BUILD_TYPE  CMake build type (default RelWithDebInfo; sanitizer builds use a light -O1 -g1)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
bash scripts/install-deps.sh

build="${SKYVANE_BUILD_DIR:-build}"
jobs="$(nproc)"
cmake_args=(-S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${SKYVANE_BUILD_TYPE:-RelWithDebInfo}")
if [ "${SKYVANE_SANITIZE:-0}" = "1" ]; then
  cmake_args+=(-DSKYVANE_SANITIZE=ON -DSKYVANE_BENCH=OFF -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1")
  export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
fi
cmake "${cmake_args[@]}"
cmake --build "$build" -j "$jobs"

# Software rendering is pinned so screenshots compare the same on every machine.
export LP_NUM_THREADS="${LP_NUM_THREADS:-2}"
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
# Nothing a test saves may reach the user's own saved data.
export SKYVANE_DATA_DIR="$(mktemp -d)"
trap 'rm -rf "$SKYVANE_DATA_DIR"' EXIT
ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 600
