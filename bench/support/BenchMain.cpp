// Google Benchmark entry point for every benchmark program: registers the modules it links, then runs.
#include <benchmark/benchmark.h>

#include "tests/support/LinkedModules.h"

int main(int argc, char** argv) {
  sky::test::RegisterLinkedModules();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
