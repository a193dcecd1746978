#pragma once

// Makes a set of line strings consistent with each other within a tolerance,
// editing the caller's lines in place. Every segment of every added line is
// indexed in one R-tree.
// - process() nodes the lines: a vertex lying within the tolerance of another
//   segment's interior gets its foot point inserted into that segment.
// - process1() snaps vertices: every group of vertices within the tolerance of
//   each other (taken transitively) moves onto the group's centroid.
// The lines stay owned by the caller and must not be changed by others
// between addLineString and the last operation.

#include <Algorithm/index/RTree.h>

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace Vel {
namespace Geometries {
class LineString;
class Point;
}  // namespace Geometries

namespace Algorithm {

class FuzzyIntersection
{
public:
    static FuzzyIntersection* create();
    static void destroy(FuzzyIntersection*& instance);

    FuzzyIntersection();
    ~FuzzyIntersection();
    FuzzyIntersection(const FuzzyIntersection&) = delete;
    FuzzyIntersection& operator=(const FuzzyIntersection&) = delete;

    void setFuzzyEpsilon(double epsilon) { m_epsilon = epsilon; }
    double getFuzzyEpsilon() const { return m_epsilon; }

    // Null is ignored.
    void addLineString(Geometries::LineString* line);

    void process();
    void process1();

    // Forgets lines, segments and the index; the epsilon stays.
    void reset();

private:
    struct Segment
    {
        std::uint64_t index;  // of the segment's first vertex in its line
        Geometries::LineString* line;
    };
    // A vertex as (position of its line in the line list, vertex index).
    using VertexKey = std::pair<std::size_t, std::uint64_t>;

    void indexSegment(Geometries::LineString* line, std::uint64_t index);
    void searchWindow(const Geometries::Point& p, std::vector<std::uint64_t>& found);
    std::map<std::uint64_t, std::vector<Geometries::Point>> collectFootPoints();
    void insertFootPoints(Geometries::LineString* line,
        std::map<std::uint64_t, std::vector<Geometries::Point>>& footPoints);
    std::vector<std::vector<VertexKey>> groupNearVertices();

    double m_epsilon = 0.0;
    std::vector<Geometries::LineString*> m_lines;
    std::vector<Segment> m_segments;  // position = segment id
    RTree<std::uint64_t> m_tree;
    std::map<Geometries::LineString*, std::map<std::uint64_t, std::uint64_t>> m_lineSegments;
};

}  // namespace Algorithm
}  // namespace Vel
