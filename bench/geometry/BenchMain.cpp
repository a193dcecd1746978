/*
 * Supplies the main function that runs the registered benchmarks.
 */
#include <benchmark/benchmark.h>

BENCHMARK_MAIN();
