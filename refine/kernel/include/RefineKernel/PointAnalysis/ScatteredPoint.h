#pragma once

// A point with a priority, an identifier and a source layer: the record the
// grid, scattered and hull point selections work on. A smaller prior is
// handled first; the default -1 comes before every non-negative priority.
// Plain data: copies are member-wise.

#include <cstdint>

namespace Vel {
namespace RefineKernel {

struct ScatteredPoint {
    double x;
    double y;
    double prior;
    // The caller's identifier; no kernel reads it.
    std::int32_t id;
    // Index of the source layer, the second sort key of the selections.
    std::uint16_t layer;

    ScatteredPoint(double x = 0.0, double y = 0.0, double prior = -1.0, std::int32_t id = 0,
                   std::uint16_t layer = 0);

    static ScatteredPoint* create(double x = 0.0, double y = 0.0, double prior = -1.0, std::int32_t id = 0,
                                  std::uint16_t layer = 0);
    ScatteredPoint* clone() const;
    // Deletes the record when the pointer is not null and nulls the pointer.
    static void destroy(ScatteredPoint*& point);
};

} // namespace RefineKernel
} // namespace Vel
