#pragma once

// The integer paths a polygon set operator keeps between its add calls and
// its runs. Internal to the operator's sources: only they see Clipper.

#include <cstdint>
#include <vector>

#include <polyclipping/clipper.hpp>

namespace Vel {
namespace Algorithm {

// The installed Clipper is built without per-vertex Z; the operator carries
// Z beside the paths itself. A library built with use_xyz would have 24-byte
// points and a different ABI from the one these sources are compiled for.
static_assert(sizeof(ClipperLib::IntPoint) == 16, "Clipper must be built without use_xyz");

// One entry of the subject or the clip list: the paths of one add call (a
// polygon's exterior and holes, the members of a multi-line string, ...)
// and, path by path, the Z of every vertex (the source index, -1 for none).
struct PolygonPathGroup
{
    bool closed = true;
    ClipperLib::Paths paths;
    std::vector<std::vector<int64_t>> zs;

    void append(ClipperLib::Path&& path, std::vector<int64_t>&& z)
    {
        paths.push_back(std::move(path));
        zs.push_back(std::move(z));
    }
};

using PolygonPathGroups = std::vector<PolygonPathGroup>;

// The subject list and the clip list, each in the order of the add calls.
class PolygonPathStore
{
public:
    PolygonPathGroups m_subject;
    PolygonPathGroups m_clip;
};

}  // namespace Algorithm
}  // namespace Vel
