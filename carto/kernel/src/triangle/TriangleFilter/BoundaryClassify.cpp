// Grouping of a triangle set with the boundary triangles of each group.

#include <CartoKernel/triangle/TriangleFilter.h>

#include <Algorithm/triangulate/TriTopoArc.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>

#include <utility>
#include <vector>

namespace Vel {
namespace CartoKernel {

using Algorithm::TriTopoArc;
using Algorithm::TriTopoPolygon;

namespace {

bool lacksSide(const TriTopoArc* arc)
{
    return arc->getLeftPolygon() == nullptr || arc->getRightPolygon() == nullptr;
}

// Depth-first from the triangle through the arc: flagged triangles still in
// the set join the group; a triangle at an open arc or facing a flagged
// triangle no longer in the set is a boundary triangle.
void floodWithBoundary(TriTopoPolygon* start, TriTopoArc* startArc, TriangleSet& candidates, TriangleList& group,
                       TriangleSet& boundary)
{
    std::vector<std::pair<TriTopoPolygon*, TriTopoArc*>> stack;
    stack.emplace_back(start, startArc);
    while (!stack.empty()) {
        TriTopoPolygon* triangle = stack.back().first;
        TriTopoArc* arc = stack.back().second;
        stack.pop_back();
        if (triangle == nullptr || arc == nullptr)
            continue;
        TriTopoPolygon* next = TriangleFilter::getNeighborTriangle(triangle, arc);
        if (next != nullptr && !next->getFlag())
            next = nullptr;
        if (lacksSide(arc))
            boundary.insert(triangle);
        if (next == nullptr)
            continue;
        auto found = candidates.find(next);
        if (found == candidates.end()) {
            boundary.insert(triangle);
            continue;
        }
        candidates.erase(found);
        group.push_back(next);
        TriTopoArc* first = nullptr;
        TriTopoArc* second = nullptr;
        TriangleFilter::getOtherTwoArcs(next, arc, first, second);
        if (first != nullptr)
            stack.emplace_back(next, first);
        if (second != nullptr)
            stack.emplace_back(next, second);
    }
}

} // namespace

void TriangleFilter::classifyTriangles(TriangleSet& triangles, TriangleGroups& groups,
                                       std::vector<TriangleSet>& boundarySets)
{
    groups.clear();
    while (!triangles.empty()) {
        TriTopoPolygon* triangle = *triangles.begin();
        triangles.erase(triangles.begin());
        TriangleList group;
        group.push_back(triangle);
        TriangleSet boundary(triangles.key_comp());
        if (triangle != nullptr)
            for (unsigned long long k = 0; k < 3; ++k)
                floodWithBoundary(triangle, triangle->getArc(k), triangles, group, boundary);
        boundarySets.push_back(std::move(boundary));
        groups.push_back(group);
    }
}

} // namespace CartoKernel
} // namespace Vel
