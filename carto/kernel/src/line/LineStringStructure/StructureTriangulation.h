#pragma once

// The triangulation of a line as the bend structure reads it: corners and
// neighbours per triangle, in structure vertex indexes, with a visit stamp
// per triangle that bounds the walks.

#include <CartoKernel/line/LineStringStructure.h>

#include <array>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace Vel {
namespace CartoKernel {

struct EdgeKey {
    std::uint64_t start;
    std::uint64_t end;
    bool operator==(const EdgeKey& other) const { return start == other.start && end == other.end; }
};

struct EdgeKeyHash {
    std::size_t operator()(const EdgeKey& key) const
    {
        return std::hash<std::uint64_t>()(key.start * 0x9E3779B97F4A7C15ULL ^ key.end);
    }
};

struct LineStringStructure::Triangulation {
    typedef std::array<std::uint64_t, 3> Corners;

    // Triangulates the line; fills points with the line's vertices and the
    // added points. False when the triangulation added points (the line
    // crosses itself) or its point list cannot be matched to the line.
    bool build(const Geometries::LineString* line, Geometries::GeoVectorT<Geometries::Point>& points);

    static bool consecutive(std::uint64_t a, std::uint64_t b);
    bool isBifurcateTriangle(std::uint64_t t) const;
    // The first corner of t that is neither end of the edge; kNoIndex if none.
    std::uint64_t thirdVertex(const Edge& edge, std::uint64_t t) const;
    // The first neighbour of the edge's triangle sharing both its ends, else
    // the edge's own triangle.
    std::uint64_t adjacentTriangle(const Edge& edge) const;
    // The side of t from its third vertex to an end of the edge that is not
    // a line segment; all kNoIndex when there is none.
    Edge nextEdge(const Edge& edge, std::uint64_t t) const;

    // A walk crosses each triangle at most once: startWalk begins a walk,
    // enter marks a triangle and is false when it was marked already.
    void startWalk() const;
    bool enter(std::uint64_t t) const;

    std::vector<Corners> corners;
    std::vector<Corners> neighbours;
    mutable std::vector<std::uint32_t> visited;
    mutable std::uint32_t generation = 0;
};

// Exact lookups over the lists, built once the lists are final.
struct LineStringStructure::Lookups {
    std::unordered_map<EdgeKey, BasicBend*, EdgeKeyHash> basicByBase;
    std::unordered_map<EdgeKey, ComplexBend*, EdgeKeyHash> complexByBase;
    std::unordered_set<EdgeKey, EdgeKeyHash> sides;
    std::unordered_set<EdgeKey, EdgeKeyHash> borders;
    std::vector<bool> apex;
};

} // namespace CartoKernel
} // namespace Vel
