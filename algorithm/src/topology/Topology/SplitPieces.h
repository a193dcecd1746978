#pragma once

// The pieces of an arc between its split points, read from the sequence of
// its vertices and split points: the split itself makes them, and the
// early duplicate merging of a full run counts them beforehand, so both
// must see the same pieces.

#include <Algorithm/topology/TopoNode.h>
#include <Geometries/Point.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace Vel {
namespace Algorithm {

// Whether the points have the same coordinates bit for bit.
inline bool sameBits(const Geometries::Point& p, const Geometries::Point& q)
{
    const auto bitsOf = [](double value) {
        std::uint64_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        return bits;
    };
    return bitsOf(p.getX()) == bitsOf(q.getX()) && bitsOf(p.getY()) == bitsOf(q.getY());
}

inline bool finite(const Geometries::Point& p)
{
    return std::isfinite(p.getX()) && std::isfinite(p.getY());
}

// Whether a two-point piece from a to b between the two nodes can leave its
// line to them (see Topology::keepLineAtNodes): two plain points (no SRID,
// no prepared envelope), finite, with the nodes' coordinates bit for bit
// (the node table takes -0.0 for 0.0), between two different nodes. Inline:
// the split asks it for every two-point piece.
inline bool pointsAtNodes(const Geometries::Point& a, const Geometries::Point& b, const TopoNode* start,
                          const TopoNode* end)
{
    if (start == nullptr || end == nullptr || start == end)
        return false;
    // A line holds its vertices by value, as plain points: their members
    // are called without a virtual call.
    typedef Geometries::Point Plain;
    return sameBits(a, start->getPoint()) && sameBits(b, end->getPoint()) && finite(a) && finite(b) &&
        a.Plain::getPreparedEnvelope() == nullptr && b.Plain::getPreparedEnvelope() == nullptr &&
        a.Plain::getSRID() == 0 && b.Plain::getSRID() == 0;
}

// visit(begin, count) for each piece, in order: the piece's points are
// sequence[begin, begin + count). A piece runs from a split point (or the
// first point) to the next split point (or the last point), both included;
// one whose points are all equal gives nothing, and one that runs out and
// straight back keeps its outward leg.
template <class Visit>
void forEachSplitPiece(const std::vector<std::pair<Geometries::Point, bool> >& sequence, Visit visit)
{
    auto close = [&](std::size_t begin, std::size_t end) {
        const std::size_t count = end - begin;
        if (count < 2)
            return;
        const Geometries::Point& head = sequence[begin].first;
        bool distinct = false;
        for (std::size_t i = begin + 1; i < end && !distinct; ++i)
            distinct = sequence[i].first != head;
        if (!distinct)
            return;
        visit(begin, count == 3 && sequence[begin + 2].first == head ? std::size_t(2) : count);
    };
    std::size_t begin = 0;
    for (std::size_t i = 0; i < sequence.size(); ++i) {
        if (sequence[i].second) {
            close(begin, i + 1);
            begin = i;
        }
    }
    if (begin < sequence.size())
        close(begin, sequence.size());
}

} // namespace Algorithm
} // namespace Vel
