#include <GraphicsKit/Geometry/GenerateID.h>

#include <chrono>
#include <climits>
#include <cstdint>
#include <random>

namespace Vel {
namespace GraphicsKit {

namespace {

std::int64_t generateIdNowSeconds()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// One generator for the process, seeded once from the time on first use;
// reseeding on every submit would repeat the ids of that second.
struct GenerateIdState {
    std::mt19937 random{static_cast<std::mt19937::result_type>(generateIdNowSeconds())};
    std::int32_t lastTimeId = 0;
    bool anyTimeId = false;
};

GenerateIdState& generateIdState()
{
    static GenerateIdState state;
    return state;
}

std::int32_t generateIdDraw(std::mt19937& random)
{
    return static_cast<std::int32_t>(random() % 32768u);
}

} // namespace

void GenerateID::setRandSeed()
{
    // The generator is seeded from the time when it is made; later calls
    // keep its sequence.
    generateIdState();
}

std::int32_t GenerateID::getIDFromRand()
{
    GenerateIdState& state = generateIdState();
    const std::int32_t a = generateIdDraw(state.random);
    const std::int32_t b = generateIdDraw(state.random);
    // At most 32767 * 32767, below 2^31.
    return a * b;
}

std::int32_t GenerateID::getIDFromTime()
{
    GenerateIdState& state = generateIdState();
    auto id = static_cast<std::int32_t>(static_cast<std::uint32_t>(generateIdNowSeconds()));
    if (state.anyTimeId && id <= state.lastTimeId && state.lastTimeId < INT32_MAX)
        id = state.lastTimeId + 1;
    state.lastTimeId = id;
    state.anyTimeId = true;
    return id;
}

} // namespace GraphicsKit
} // namespace Vel
