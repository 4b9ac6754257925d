#!/usr/bin/env bash
# Sets up a fresh Debian machine and runs the whole test suite: installs the packages, builds everything,
# starts the services the integration tests need, and runs CTest.
#   SKYVANE_BUILD_DIR   build folder (default: build)
#   SKYVANE_SANITIZE=1  build with clang and test under AddressSanitizer + UBSan with leak detection (benchmarks
#                       are skipped; the same build holds the fuzz targets, see scripts/fuzz-smoke.sh)
#   SKYVANE_BUILD_TYPE  CMake build type of the plain build (default RelWithDebInfo)
#   SKYVANE_JOBS        parallel build and test jobs (default: every core)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
bash scripts/install-deps.sh

build="${SKYVANE_BUILD_DIR:-build}"
jobs="${SKYVANE_JOBS:-$(nproc)}"
source scripts/lib/build-config.sh
if [ "${SKYVANE_SANITIZE:-0}" = "1" ]; then
  sky_configure "$build" sanitize
  sky_sanitizer_env "$root"
else
  sky_configure "$build" plain
fi
cmake --build "$build" -j "$jobs"

# Software rendering is pinned so screenshots compare the same on every machine.
export LP_NUM_THREADS="${LP_NUM_THREADS:-2}"
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
# Nothing a test saves may reach the user's own saved data.
export SKYVANE_DATA_DIR="$(mktemp -d)"
trap 'rm -rf "$SKYVANE_DATA_DIR"' EXIT
ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 600
