#pragma once

// Keeps a share of the points that lie in one face of a planar topology or
// around one arc. Points within the distance epsilon of the face's ring (or
// of the arc) are border points and are thinned evenly along it, each side
// of an arc on its own; the others are inside points and are thinned at
// random (type 0), through PointGroupSimplifier (type 1) or cluster by
// cluster (type 2).
//
// An object serves one face: setTopoPolygon and setSourcePoints, then the
// thresholds and shares, then selectPoints and getSelectionResult. The
// classification and the selection append to their lists; reset empties
// only the source points and the result.

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Geometries/GeoVectorT.h>
#include <Geometries/Point.h>

#include <memory>
#include <vector>

namespace Vel {
namespace Geometries {
class Geometry;
class Polygon;
} // namespace Geometries

namespace Algorithm {
class TopoArc;
class TopoPolygon;
} // namespace Algorithm

namespace CartoKernel {

// Where a point meets a line: the index of the vertex that starts the
// nearest segment (or of the nearest vertex) and the nearest place on the
// line.
struct BorderPointRecord {
    int segmentIndex = 0;
    Geometries::Point foot;
};

class PointsSelection {
public:
    typedef Algorithm::AlgorithmVectorT<unsigned long long> IndexList;

    PointsSelection();
    ~PointsSelection();
    // Copies clone the polygon; the topology polygon is shared (not owned).
    PointsSelection(const PointsSelection& other);
    PointsSelection& operator=(const PointsSelection& other);

    // Empties the source points and the result; index lists, records,
    // polygon and settings stay.
    void reset();

    // Keeps a clone of the face's polygon; null leaves no polygon.
    void setTopoPolygon(const Algorithm::TopoPolygon* polygon);
    void setSourcePoints(const Geometries::GeoVectorT<Geometries::Point>& points);
    void setSelectionCountEpsilon(int epsilon) { m_selectionCountEpsilon = epsilon; }
    void setBorderSelectionCountEpsilon(int epsilon) { m_borderSelectionCountEpsilon = epsilon; }
    void setInsideSelectionCountEpsilon(int epsilon) { m_insideSelectionCountEpsilon = epsilon; }
    void setDistanceEpsilon(double epsilon) { m_distanceEpsilon = epsilon; }
    void setBorderSelectionPercentage(double share) { m_borderSelectionPercentage = share; }
    void setInsideSelectionPercentage(double share) { m_insideSelectionPercentage = share; }
    void setSelectKeyPointFlag(bool flag) { m_selectKeyPoint = flag; }
    // Replace the index list; the border records are left as they are.
    void setBorderPointIndices(const IndexList& indices) { m_borderIndices = indices; }
    void setInsidePointIndices(const IndexList& indices) { m_insideIndices = indices; }

    // Classifies the source points (when asked) and appends the selected
    // border points, then the selected inside points of the type. Fewer
    // source points than the selection count epsilon are all kept instead.
    // Always true.
    bool selectPoints(int type, bool classify);
    // Clears out, then copies the result into it.
    void getSelectionResult(Geometries::GeoVectorT<Geometries::Point>& out) const;

    const IndexList& getBorderPointIndices() const { return m_borderIndices; }
    const IndexList& getInsidePointIndices() const { return m_insideIndices; }

    // ---- Around one arc; every operation appends to result -----------------

    // Splits the points into those within distanceEpsilon of the arc's line
    // and the others, and thins both with the same share.
    static void selectPoints(const Algorithm::TopoArc* arc, const Geometries::GeoVectorT<Geometries::Point>& points,
                             double distanceEpsilon, double selectionPercentage,
                             Geometries::GeoVectorT<Geometries::Point>& result, int insideMode, bool keepEnds);
    // Thins the points near the arc's line evenly along it, the left side
    // first; points the line does not come near are not selected.
    static void selectBorderPoints(const Algorithm::TopoArc* arc,
                                   const Geometries::GeoVectorT<Geometries::Point>& points, double distanceEpsilon,
                                   double selectionPercentage, Geometries::GeoVectorT<Geometries::Point>& result,
                                   bool keepEnds);
    // insideMode 0 at random, 1 through the point-group simplifier, others
    // nothing. The arc is not used.
    static void selectInsidePoints(const Algorithm::TopoArc* arc,
                                   const Geometries::GeoVectorT<Geometries::Point>& points,
                                   double selectionPercentage, Geometries::GeoVectorT<Geometries::Point>& result,
                                   int insideMode);

private:
    struct GeometryDeleter {
        void operator()(Geometries::Polygon* polygon) const;
    };

    void copyFrom(const PointsSelection& other);
    void classifyPoints();
    void selectBorderPoints();
    void selectInsidePoints();
    void selectInsidePoints1();
    void selectInsidePoints2();
    void calcKeyPoints(std::vector<unsigned long long>& out) const;
    void appendSource(unsigned long long index);

    Geometries::GeoVectorT<Geometries::Point> m_sourcePoints;
    Geometries::GeoVectorT<Geometries::Point> m_selectionResult;
    std::vector<BorderPointRecord> m_borderRecords;
    std::unique_ptr<Geometries::Polygon, GeometryDeleter> m_polygon;
    int m_selectionCountEpsilon;
    int m_borderSelectionCountEpsilon;
    int m_insideSelectionCountEpsilon;
    double m_distanceEpsilon;
    IndexList m_borderIndices;
    IndexList m_insideIndices;
    double m_borderSelectionPercentage;
    double m_insideSelectionPercentage;
    bool m_selectKeyPoint;
    const Algorithm::TopoPolygon* m_topoPolygon;
};

} // namespace CartoKernel
} // namespace Vel
