#pragma once

// The private planar topology in which the reshaping edits cut lines and
// rings: each source becomes arcs whose layer id names the source, the
// topology splits them at their crossings, and the pieces are read back by
// layer id. Pieces are always counted per layer id, so a source that made
// no arc counts 0 and never shifts the counts of the sources after it.

#include <Algorithm/topology/Topology.h>
#include <Geometries/GeoVectorT.h>

#include <map>
#include <vector>

namespace Vel {
namespace Geometries {
class Geometry;
class LineString;
class Point;
class Polygon;
} // namespace Geometries
namespace Algorithm {
class TopoArc;
} // namespace Algorithm

namespace CartoKernel {

class CuttingTopology {
public:
    typedef Geometries::GeoVectorT<Geometries::Geometry*> GeometryList;
    typedef std::vector<Algorithm::TopoArc*> Arcs;

    Algorithm::Topology& topology() { return m_topology; }

    // A copy of the line as an arc with the id and layer id; a line of fewer
    // than two vertices (or null) makes none.
    void addLine(const Geometries::LineString* line, int id, int layerId);
    // A line string or ring, or each line of a multi-line; other types add
    // nothing.
    void addLines(const Geometries::Geometry* geometry, int id, int layerId);
    // The exterior ring and then each hole, all with the id and layer id.
    void addRings(const Geometries::Polygon* polygon, int id, int layerId);

    // Splits the arcs at their own and each other's crossings.
    void cut();
    // Redundant vertices, node fitting, duplicate arcs, pseudo nodes and
    // dangles, with the topology's default tolerances.
    void clean();

    // The arcs that have a line, by layer id (ascending); within one layer
    // in the order of the arc list.
    std::map<int, Arcs> arcsByLayer();

    // Appends a copy of each arc's line; returns how many.
    static int appendCopies(const Arcs& arcs, GeometryList& output);

private:
    Algorithm::Topology m_topology;
};

// The faces of a built topology: each net polygon with its islands as
// holes, in the topology's order (pointers owned by the topology).
std::vector<const Geometries::Polygon*> topologyFaces(Algorithm::Topology& topology);

// A point inside the face (null when none can be found).
Geometries::Point* faceInteriorPoint(const Geometries::Polygon* face);

// Whether the polygon holds the point, the envelope tested first.
bool polygonHolds(const Geometries::Polygon* polygon, const Geometries::Point* point);

} // namespace CartoKernel
} // namespace Vel
