#pragma once

// Builders shared by the tests of dangles, the build driver and the
// incremental update.

#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/Envelope.h>

#include "topology/TopologyTestSupport.h"

#include <algorithm>

namespace Vel {
namespace Algorithm {
namespace TestSupport {

// A columns x rows grid of squares of the given size with its corner at the
// origin, one arc per unit edge, already meeting at shared nodes.
inline void addGrid(Topology& topology, int columns, int rows, double size)
{
    for (int y = 0; y <= rows; ++y)
        for (int x = 0; x < columns; ++x)
            addLine(topology, {{x * size, y * size}, {(x + 1) * size, y * size}});
    for (int x = 0; x <= columns; ++x)
        for (int y = 0; y < rows; ++y)
            addLine(topology, {{x * size, y * size}, {x * size, (y + 1) * size}});
}

// The face whose envelope holds the point strictly inside; the tests use
// faces whose envelopes do not overlap there.
inline NetPolygon* faceAt(Topology& topology, double x, double y)
{
    for (NetPolygon* face : topology.searchNetPolygons(Geometries::Envelope(x, y, x, y))) {
        const Geometries::Envelope& e = face->getEnvelope();
        if (e.getMinX() < x && x < e.getMaxX() && e.getMinY() < y && y < e.getMaxY())
            return face;
    }
    return nullptr;
}

// The arc of the topology running between the two points, either way.
inline TopoArc* arcBetween(Topology& topology, XY a, XY b)
{
    for (TopoArc* arc : topology.getTopoArcs()) {
        const Geometries::Point& s = arc->getStartPoint();
        const Geometries::Point& e = arc->getEndPoint();
        if ((samePoint(s, a.first, a.second) && samePoint(e, b.first, b.second)) ||
            (samePoint(s, b.first, b.second) && samePoint(e, a.first, a.second)))
            return arc;
    }
    return nullptr;
}

template <class List, class T>
bool contains(const List& list, const T* item)
{
    return std::find(list.begin(), list.end(), item) != list.end();
}

} // namespace TestSupport
} // namespace Algorithm
} // namespace Vel
