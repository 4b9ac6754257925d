# Sourced by the build and test scripts: the one place that says how each kind of build is configured.
#   sky_configure <build dir> plain|sanitize
# A sanitizer build is made with clang and also carries libFuzzer's coverage counters, so the same build serves
# the sanitizer test pass and every fuzz target (see SKYVANE_FUZZ in cmake/Skyvane.cmake).
sky_configure() {
  local build="$1" kind="$2"
  local args=(-S . -B "$build" -G Ninja)
  case "$kind" in
    plain) args+=(-DCMAKE_BUILD_TYPE="${SKYVANE_BUILD_TYPE:-RelWithDebInfo}") ;;
    sanitize)
      # A light -O1: full optimisation only slows clang down on two cores, and -O0 makes the tests crawl.
      export CC=clang CXX=clang++
      args+=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1"
             -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1" -DSKYVANE_FUZZ=ON -DSKYVANE_SANITIZE=ON -DSKYVANE_BENCH=OFF) ;;
    *) echo "sky_configure: unknown build kind '$kind'" >&2; return 2 ;;
  esac
  mkdir -p "$build"
  cmake "${args[@]}" > "$build/configure.log" 2>&1 || { cat "$build/configure.log"; return 1; }
}

# Sanitizer settings for anything run from a sanitizer build: leaks are reported, and the outside libraries'
# own start-up allocations (GL driver, fontconfig, SDL) are the only ones let through.
sky_sanitizer_env() {
  local root="$1"
  export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=0"
  export LSAN_OPTIONS="suppressions=$root/scripts/lib/lsan.supp:print_suppressions=0"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
}
