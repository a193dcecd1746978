#pragma once

// Private to the Algorithm library: the door to the triangulation engine.
// The engine (CGAL) is seen by TriangulationAdapter.cpp only; everything else
// speaks these plain records, which keep the layout the Delaunay record is
// built from: input points first in input order, added points after them,
// counter-clockwise corners, neighbour i opposite corner i.

#include <Algorithm/geom/AlgorithmVectorT.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Vel {
namespace Algorithm {

// What a run builds, read from a switch string of the mesh generator the
// system was written for ("pcnzQ" and the like).
struct TriangulationSwitches {
    bool segments = false;      // p: the input segments constrain the mesh
    bool convexHull = false;    // c: the convex hull stays meshed
    bool conforming = false;    // D: points are added on segments until the mesh is Delaunay
    bool splitSegments = false; // s: segments are split until each piece is a Delaunay edge

    // Reads a switch string. False when it asks for something the adapter
    // does not do (quality meshing, area limits, one-based numbering, no
    // neighbour list, ...); the caller then runs nothing.
    static bool parse(const char* text, TriangulationSwitches& switches);
};

struct TriangulationInput {
    std::vector<double> xy;            // x, y of every point
    std::vector<double> attributes;    // one per point, or empty
    std::vector<std::size_t> segments; // start, end index pairs
    std::vector<double> holes;         // x, y of every hole point
};

// Exactly coincident input points are merged into the first of them (in
// split and conforming runs also points a hair apart, within the rounding
// of their coordinates); every index of the output names the merged list,
// which keeps the survivors in input order, with the added points after
// them.
struct TriangulationOutput {
    typedef AlgorithmVectorT<AlgorithmVectorT<unsigned long long> > IndexLists;
    static constexpr unsigned long long NONE = ~0ULL;

    std::size_t pointCount = 0;          // distinct input points
    std::vector<std::size_t> positions;  // input index -> merged index; empty when none coincide
    std::vector<double> addedXY;         // points the run added, in a fixed order
    std::vector<double> addedAttributes; // their attributes, when the input had some
    IndexLists triangles;                // three corners a triangle, counter-clockwise
    IndexLists neighbours;               // three a triangle, i opposite corner i; NONE for none
    std::vector<std::size_t> segments;   // start, end index pairs of the mesh segments

    // Set by the caller before a run: the run lists only cornerXY (x, y of
    // the three corners of every triangle, in triangle and corner order)
    // instead of triangles, neighbours and segments; the point numbering and
    // the added points are listed as usual.
    bool cornersOnly = false;
    std::vector<double> cornerXY;

    // Set by the caller before a run: the run lists the triangles and
    // neighbours in flatTriangles and flatNeighbours, three entries a
    // triangle in the order and with the meaning of the nested lists, which
    // stay empty, in 32 bits (FLAT_NONE for none). One allocation a list
    // instead of two a triangle.
    bool flatLists = false;
    static constexpr std::uint32_t FLAT_NONE = UINT32_MAX;
    std::vector<std::uint32_t> flatTriangles;
    std::vector<std::uint32_t> flatNeighbours;
    // Beside them, one mark an entry of flatNeighbours (see
    // Delaunay::DelaunayTriangulation::flatEdgeMarks).
    std::vector<unsigned char> flatEdgeMarks;

    // Empties the lists; cornersOnly and flatLists stay.
    void clear();
};

class TriangulationAdapter {
public:
    TriangulationAdapter();
    ~TriangulationAdapter();
    TriangulationAdapter(const TriangulationAdapter&) = delete;
    TriangulationAdapter& operator=(const TriangulationAdapter&) = delete;

    // Triangulates the input as the switches say and fills the output
    // (emptied first). Segments naming a point that does not exist are
    // skipped; segment end points that coincide give no segment. Split and
    // conforming runs take the input points that lie on a segment, or a
    // hair off it, as points of that segment, and insert a stretch that
    // segments share once. False, with the output empty, when the input
    // holds a coordinate that is not finite, or when a split run would add
    // more vertices than its limit (a few dozen for every input point and
    // segment); getLastMessage then says why.
    bool triangulate(const TriangulationInput& input, const TriangulationSwitches& switches,
                     TriangulationOutput& output);

    // The limit of the vertices a split run may add, for the tests; 0 (the
    // default) for the one the input's size gives.
    void setSplitLimit(std::size_t count) { m_splitLimit = count; }

    // Why the last run failed; empty after one that did not.
    const std::string& getLastMessage() const { return m_lastMessage; }

    // Constrained runs without splitting keep their own light record of how
    // the segments were cut. On, they use the engine's heavier record
    // instead: slower, with the same output; the tests compare the two.
    void setEngineRecord(bool on) { m_engineRecord = on; }

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    bool m_engineRecord = false;
    std::size_t m_splitLimit = 0;
    std::string m_lastMessage;
};

} // namespace Algorithm
} // namespace Vel
