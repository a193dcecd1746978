#pragma once

namespace Vel {
namespace Algorithm {

// The rectangle under which an entity was entered into its topology's
// R-tree. The topology removes the entity under this same rectangle, so an
// entity whose geometry moved while indexed still leaves the tree instead of
// staying there as a dangling pointer.
struct TopoIndexRect {
    double min[2] = {0.0, 0.0};
    double max[2] = {0.0, 0.0};
    bool indexed = false;
};

} // namespace Algorithm
} // namespace Vel
