#pragma once

// Which lines of a set are neighbours: all lines are triangulated together
// (constrained Delaunay) and two lines are adjacent when one flagged
// triangle has corners on both, so that nothing lies between them. Points
// where several lines meet can be registered so that a triangle corner there
// counts for every line through it.
//
// A line's identity is its first position in the source list. The lines and
// the registered points stay the caller's.
//
// Calling order: addLineString for every line, optionally setPointVecAndLine,
// buildDelaunayTopo, cacAdjacentInfo, then getLineStringAdjacentInfo.

#include <Geometries/GeoVectorT.h>

#include <map>
#include <memory>
#include <set>
#include <vector>

namespace Vel {
namespace Geometries {
class LineString;
class Point;
} // namespace Geometries
namespace Algorithm {
class DelaunayTopology;
} // namespace Algorithm

namespace CartoKernel {

class LineStringNeighbour {
public:
    typedef std::map<int, std::set<int> > AdjacencyMap;

    LineStringNeighbour();
    // Derived classes are released through this class as well.
    virtual ~LineStringNeighbour();
    // Copies the lines, the point lists and the adjacency; the copy gets its
    // own empty triangulation.
    LineStringNeighbour(const LineStringNeighbour& other);
    LineStringNeighbour& operator=(const LineStringNeighbour& other);

    static LineStringNeighbour* create();
    static void destroy(LineStringNeighbour*& object);

    // Empties the triangulation (kept for reuse), the lines, the adjacency
    // and the point lists.
    void reset();
    // Null is ignored.
    void addLineString(const Geometries::LineString* line);
    // Point list i belongs to line i; replaces the stored lists only when
    // both are non-empty.
    void setPointVecAndLine(std::vector<Geometries::GeoVectorT<Geometries::Point*> >& pointLists,
                            Geometries::GeoVectorT<const Geometries::LineString*>& lines);

    // Triangulates the lines, each vertex carrying its line's position, and
    // registers the junctions of the point lists: at the first point of a
    // list that is a vertex of several lines, every vertex of the list's
    // line is registered with all those lines.
    void buildDelaunayTopo();
    // Fills the adjacency from the flagged triangles.
    virtual void cacAdjacentInfo();
    // Appends the lines adjacent to the line, by ascending position; nothing
    // for null or for a line that is not a source line.
    void getLineStringAdjacentInfo(const Geometries::LineString* line,
                                   Geometries::GeoVectorT<const Geometries::LineString*>& out) const;

    Geometries::GeoVectorT<const Geometries::LineString*>& getSourceGeometries() { return m_lines; }
    Algorithm::DelaunayTopology* getDelaunayTopology() const { return m_triangulation.get(); }
    const AdjacencyMap& getAdjacentInfo() const { return m_adjacency; }

protected:
    struct TriangulationDeleter {
        void operator()(Algorithm::DelaunayTopology* topology) const;
    };

    std::unique_ptr<Algorithm::DelaunayTopology, TriangulationDeleter> m_triangulation;
    Geometries::GeoVectorT<const Geometries::LineString*> m_lines;
    AdjacencyMap m_adjacency;
    std::vector<Geometries::GeoVectorT<Geometries::Point*> > m_pointLists;
    Geometries::GeoVectorT<const Geometries::LineString*> m_pointListLines;
    // Whether buildDelaunayTopo registered junction points.
    bool m_hasJunctions;
};

} // namespace CartoKernel
} // namespace Vel
