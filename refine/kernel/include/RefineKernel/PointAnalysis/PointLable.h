#pragma once

// A point symbol: its centre, size, priority, the farthest it may be moved
// and whether it is shown. The conflict solver moves and hides these; the id,
// layer and tag travel unchanged. Plain data: copies are member-wise.

#include <Geometries/Envelope.h>

#include <cstdint>

namespace Vel {
namespace RefineKernel {

struct PointLable {
    // Centre of the symbol, ground units.
    double x;
    double y;
    // Smaller first; the default -1 comes before every non-negative value.
    double prior;
    std::int32_t id;
    std::uint16_t layer;
    double width;
    double height;
    bool visible;
    // How far, in ground units, the symbol may end up from where it started.
    double removeRadius;
    // The caller's own value; no kernel reads it.
    std::uint64_t tag;

    PointLable(double x = 0.0, double y = 0.0, double prior = -1.0, std::int32_t id = 0, std::uint16_t layer = 0,
               double width = 0.0, double height = 0.0, bool visible = false, double removeRadius = 0.0,
               std::uint64_t tag = 0);

    static PointLable* create(double x = 0.0, double y = 0.0, double prior = -1.0, std::int32_t id = 0,
                              std::uint16_t layer = 0, double width = 0.0, double height = 0.0,
                              bool visible = false, double removeRadius = 0.0, std::uint64_t tag = 0);
    PointLable* clone() const;
    // Deletes the record when the pointer is not null and nulls the pointer.
    static void destroy(PointLable*& lable);
};

// The label's box: the axis-parallel rectangle of its width and height
// centred on its current centre.
Geometries::Envelope getLableEnvelope(const PointLable& lable);

} // namespace RefineKernel
} // namespace Vel
