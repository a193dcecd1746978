#pragma once

// Timing of benchmark rounds: milliseconds on the steady clock, the median
// of the rounds' figures, and the main of a bench whose rounds are set by
// "--rounds=N".

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace BenchRoundTiming {

typedef std::chrono::steady_clock Clock;

inline double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The median of the figures; 0 for none.
inline double median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Runs a and b once a round, alternating which goes first, so that a
// machine's drift weighs on both alike.
template <class A, class B>
void alternate(int rounds, A a, B b)
{
    for (int round = 0; round < rounds; ++round) {
        if (round % 2 == 0) {
            a();
            b();
        } else {
            b();
            a();
        }
    }
}

// Takes "--rounds=N" (at least one round) out of the arguments into
// rounds, hands the rest to Google Benchmark and runs what they select.
inline int runBenchmarks(int argc, char** argv, int& rounds)
{
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--rounds=", 9) == 0)
            rounds = std::max(1, std::atoi(argv[i] + 9));
        else
            rest.push_back(argv[i]);
    }
    int count = static_cast<int>(rest.size());
    benchmark::Initialize(&count, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace BenchRoundTiming
