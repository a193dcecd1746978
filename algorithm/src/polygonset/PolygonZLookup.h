#pragma once

// Z of the vertices of a clipping result, found from the input vertices:
// Clipper (built without per-vertex Z) returns coordinates only.
//
// - A result vertex at the exact integer coordinates of an input vertex
//   takes that vertex's Z; where several input vertices share a place, the
//   first one given to the lookup wins.
// - Any other result vertex was made where two edges cross: Z -1.
// - With the horizontal rule on (strictly simple runs, the only ones in which
//   Clipper inserts a vertex where a horizontal edge passes another edge's
//   maximum): a result vertex between two result neighbours of its own y
//   that lies strictly inside a horizontal input edge takes the Z of that
//   edge's start vertex, even where another input vertex shares its place.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "polygonset/PolygonPathStore.h"

namespace Vel {
namespace Algorithm {

class PolygonZLookup
{
public:
    explicit PolygonZLookup(bool horizontalRule = false) : m_horizontalRule(horizontalRule) {}

    void reserve(std::size_t vertexCount);
    void addPath(const ClipperLib::Path& path, const std::vector<int64_t>& zs, bool closed);
    void addGroups(const PolygonPathGroups& groups);

    // -1 when no input vertex lies at p.
    int64_t find(const ClipperLib::IntPoint& p) const;

    // The Z of every vertex of a result contour (closed: the last vertex
    // neighbours the first).
    void resolve(const ClipperLib::Path& contour, bool closed, std::vector<int64_t>& zs) const;

private:
    struct Slot
    {
        ClipperLib::cInt x;
        ClipperLib::cInt y;
        int64_t z;
    };
    struct HorizontalEdge
    {
        ClipperLib::cInt y;
        ClipperLib::cInt minX;
        ClipperLib::cInt maxX;
        int64_t z;
        std::size_t order;
    };

    static std::size_t hash(ClipperLib::cInt x, ClipperLib::cInt y);
    void insert(const ClipperLib::IntPoint& p, int64_t z);
    void grow();
    void sortHorizontals() const;
    bool horizontalZ(const ClipperLib::IntPoint& p, int64_t& z) const;

    std::vector<Slot> m_slots;
    std::vector<uint8_t> m_used;
    std::size_t m_count = 0;
    bool m_horizontalRule;
    mutable std::vector<HorizontalEdge> m_horizontals;
    mutable bool m_horizontalsSorted = true;
};

}  // namespace Algorithm
}  // namespace Vel
