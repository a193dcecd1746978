#pragma once

#include <cstdint>

namespace Vel {
namespace GraphicsKit {

// Identifiers of drawing objects and symbols.
class GenerateID {
public:
    // Seeds the process's generator with the current time in seconds, once:
    // later calls keep its sequence.
    static void setRandSeed();
    // The product of two draws of 0 to 32767 (never negative).
    static std::int32_t getIDFromRand();
    // The current time in seconds since 1970; within one second (or when
    // the clock goes back) the last id plus one, so no id repeats in the
    // process.
    static std::int32_t getIDFromTime();
};

} // namespace GraphicsKit
} // namespace Vel
