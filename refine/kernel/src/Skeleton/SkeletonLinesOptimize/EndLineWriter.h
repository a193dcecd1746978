#pragma once

// Where the end repairs write: the arc's own line and its nodes, or a copy
// of the line that the caller owns and installs later (no node moves).
// Vertices are always read from the arc.

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Geometries/LineString.h>

#include <algorithm>
#include <cstddef>
#include <vector>

namespace Vel {
namespace RefineKernel {

struct EndLineWriter {
    Algorithm::TopoArc* arc = nullptr;
    // Null for in-place writes; else the caller's copy, made at the first write.
    Geometries::LineString** copy = nullptr;

    Geometries::LineString* target()
    {
        if (!copy)
            return arc->getLineString();
        if (!*copy)
            *copy = arc->getLineString()->clone();
        return *copy;
    }
    void setVertex(std::size_t index, const Geometries::Point& point)
    {
        Geometries::Point& at = target()->getPoint(index);
        at.setX(point.getX());
        at.setY(point.getY());
    }
    void setNodePoint(Algorithm::TopoNode* node, const Geometries::Point& point)
    {
        if (!copy && node)
            node->setPoint(point);
    }
    // Removes the vertices at the indices (of the line as it stands).
    void removeVertices(std::vector<std::size_t> indices)
    {
        std::sort(indices.begin(), indices.end());
        Geometries::LineString* line = target();
        for (auto it = indices.rbegin(); it != indices.rend(); ++it) {
            if (*it < line->getPointsCount())
                line->getPoints().erase(line->getPoints().begin() + static_cast<std::ptrdiff_t>(*it));
        }
    }
};

} // namespace RefineKernel
} // namespace Vel
