#pragma once

// Length and width of a connected group of triangles (the flagged triangles
// inside a polygon or a narrow part). The length is that of the group's
// skeleton, corrected at its leaf ends so that it runs to the middle of the
// end edge rather than to the end triangle's apex; the width is the mean
// height of the channel triangles (two tree neighbours) over their free
// edge. The group's triangles belong to the caller's triangulation; the
// measuring works on a copy.

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Algorithm/index/RTree.h>
#include <Geometries/GeoVectorT.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Vel {
namespace Geometries {
class Geometry;
class LineString;
class Point;
} // namespace Geometries
namespace Algorithm {
class TriTopoPolygon;
} // namespace Algorithm

namespace CartoKernel {

class TriangleSurvey {
public:
    typedef Algorithm::AlgorithmVectorT<Algorithm::TriTopoPolygon*> TriTopoPolygonList;
    typedef Geometries::GeoVectorT<Geometries::Geometry*> GeometryList;

    // Groups below this size are measured over every channel triangle even
    // without the precise flag.
    static constexpr std::size_t kSampleMinTriangles = 10;

    TriangleSurvey();
    ~TriangleSurvey();
    TriangleSurvey(const TriangleSurvey&) = delete;
    TriangleSurvey& operator=(const TriangleSurvey&) = delete;

    // Empties the group, destroys the skeletons and drops the envelope index.
    void reset();
    // A copy of the list; reset before measuring a new group.
    void setTriangleGroup(const TriTopoPolygonList& group);
    // Either output may be null. The width output is part of the mean: pass
    // it as 0. Without the precise flag a group of kSampleMinTriangles or
    // more gets the mean of three sampled channel heights. An empty group,
    // or one without a channel triangle, leaves the width output as it was.
    void calcLengthAndWidth(double* length, double* width, bool precise);
    // One skeleton (or null) per call that asked for the length; owned here.
    GeometryList& getMultiLines() { return m_multiLines; }

private:
    typedef Algorithm::RTree<Algorithm::TriTopoPolygon*, double, 2, double, 8, 4> TriangleTree;

    // The leaf triangle at a skeleton end (point) entered through next, for
    // the correction of line's length.
    Algorithm::TriTopoPolygon* getLeavePolygon(const Geometries::Point* point, const Geometries::Point* next,
                                               const Geometries::LineString* line);
    void buildTriangleTree();
    void buildEnvelopes();
    // The group triangles whose envelopes hold (x, y), into m_hits.
    void collectHits(double x, double y);
    // The leaf at (x, y) as the R-tree's hit order decides it.
    Algorithm::TriTopoPolygon* leafFromTree(double x, double y, const Geometries::Point* point,
                                            const Geometries::Point* next);
    bool isLeafOf(const Algorithm::TriTopoPolygon* triangle, const Geometries::Point& point,
                  const Geometries::Point& next) const;
    void modifyLength(const Geometries::Point* point, const Geometries::LineString* line, double& length);
    double correctedLength(const Geometries::Geometry* skeleton, double length);

    TriTopoPolygonList m_triangleGroup;
    GeometryList m_multiLines;
    bool m_triangleTreeBuilt = false;
    TriangleTree m_triangleTree;
    // The group's triangles with their envelopes (min x, min y, max x,
    // max y) in group order, taken at the first search like the R-tree and
    // searched before the R-tree is needed.
    struct Boxed {
        std::array<double, 4> box;
        Algorithm::TriTopoPolygon* triangle;
    };
    bool m_envelopesBuilt = false;
    std::vector<Boxed> m_envelopes;
    // The same envelopes in a grid of cells over their extent, searched
    // for the hits of a large group; built at its first search. Cell c
    // lists the envelopes meeting it at m_cellItems[m_cellStarts[c]] up to
    // m_cellStarts[c + 1] (positions in m_envelopes).
    void buildGrid();
    bool m_gridBuilt = false;
    double m_gridOrigin[2] = {0, 0};
    double m_cellSize[2] = {0, 0};
    std::size_t m_columns = 0;
    std::size_t m_rows = 0;
    std::vector<std::uint32_t> m_cellStarts;
    std::vector<std::uint32_t> m_cellItems;
    std::vector<Algorithm::TriTopoPolygon*> m_hits;
};

} // namespace CartoKernel
} // namespace Vel
