// The slot hash of the tables that find points by their exact coordinates
// (end points of lines to be joined, shared vertices): the bits of both
// coordinates mixed so that points on a regular grid, whose coordinates
// share long runs of bits, still spread over the whole table. Callers that
// treat -0 and 0 as one coordinate normalise them first (x + 0.0).

#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace Vel {
namespace Algorithm {

inline std::size_t exactPointHash(double x, double y)
{
    std::uint64_t a = 0;
    std::uint64_t b = 0;
    std::memcpy(&a, &x, sizeof a);
    std::memcpy(&b, &y, sizeof b);
    std::uint64_t h = a * 0x9E3779B97F4A7C15ULL ^ (b + 0x632BE59BD9B4E019ULL + (a << 6) + (a >> 2));
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ULL;
    h ^= h >> 32;
    return static_cast<std::size_t>(h);
}

} // namespace Algorithm
} // namespace Vel
