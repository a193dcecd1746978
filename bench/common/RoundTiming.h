#pragma once

// Timing of benchmark rounds: milliseconds on the steady clock and the
// median of the rounds' figures.

#include <algorithm>
#include <chrono>
#include <cstddef>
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

} // namespace BenchRoundTiming
