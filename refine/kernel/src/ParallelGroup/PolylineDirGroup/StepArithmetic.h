#ifndef VEL_REFINEKERNEL_DIRGROUP_STEPARITHMETIC_H
#define VEL_REFINEKERNEL_DIRGROUP_STEPARITHMETIC_H

// Positions in a direction group and the steps between kept strokes are
// signed 32-bit numbers; these bring the unsigned 64-bit counts into range.

#include <cstdint>
#include <limits>

namespace Vel {
namespace RefineKernel {
namespace DirStep {

// Groups and steps beyond this cannot be stepped through: 2 * step and
// position + step + 1 still fit.
const std::int32_t kMaxStep = (std::numeric_limits<std::int32_t>::max() - 2) / 2;

// A step larger than any group can hold acts as kMaxStep: it reaches no
// position either way.
inline std::int32_t clampStep(std::uint64_t step)
{
    return step > static_cast<std::uint64_t>(kMaxStep) ? kMaxStep : static_cast<std::int32_t>(step);
}

// Whether the positions of a group of this size can be stepped through.
inline bool fitsPositions(std::uint64_t size)
{
    return size <= static_cast<std::uint64_t>(kMaxStep);
}

// A position of a group that fitsPositions.
inline std::int32_t toPosition(std::uint64_t position)
{
    return static_cast<std::int32_t>(position);
}

} // namespace DirStep
} // namespace RefineKernel
} // namespace Vel

#endif
