#pragma once

// Simplifies the outline of one building footprint at a time. A window of
// consecutive vertices walks the outline; small steps (Z shapes) and small
// notches or protrusions (U shapes) below the length threshold L are removed
// or widened to L, so the outline keeps its main edges and right angles.
// Four-vertex outlines are squared, outlines not wider than L become their
// minimum-area rectangle and rings below the area threshold are dropped.
//
// Lengths and areas are in the units of the coordinates, angles in radians.
// The source is the object's own (angle pre-simplified) copy of the input;
// the result stays owned by the object until reset, the next
// setSourceGeometry or destruction. Copies are deep: a copy owns its own
// source, result and result list.

#include <Geometries/GeoVectorT.h>
#include <Geometries/Point.h>

namespace Vel {
namespace Geometries {
class Geometry;
class LineString;
class LinearRing;
} // namespace Geometries

namespace CartoKernel {

class BuildingSimplifier {
public:
    // Shape codes of four consecutive vertices q0..q3.
    static constexpr char kShapeZ = 1;     // q0 and q3 strictly on opposite sides of q1q2 (a step)
    static constexpr char kShapeU1 = 2;    // same side, first side clearly longer
    static constexpr char kShapeU2 = 3;    // same side, last side clearly longer
    static constexpr char kShapeU3 = 4;    // same side, sides of about equal length
    static constexpr char kShapeNone = 5;  // fewer than four vertices

    BuildingSimplifier();
    BuildingSimplifier(const BuildingSimplifier& other);
    BuildingSimplifier& operator=(const BuildingSimplifier& other);
    ~BuildingSimplifier();

    // Resets a loaded object first; null leaves it empty. With a
    // non-negative angle threshold the source is the three-point angle
    // simplification of the geometry (may be null), otherwise a clone.
    void setSourceGeometry(const Geometries::Geometry* geometry);
    // False when L is 0, there is no source or every ring was dropped.
    // A self-crossing result is still returned; isResultGeoSelfIntersect
    // then answers true.
    bool simplify();
    Geometries::Geometry* getResultGeometry() const { return m_resultGeometry; }
    bool isResultGeoSelfIntersect() const { return m_resultSelfIntersect; }
    // Replaces the list with borrowed pointers of the result list.
    void getResGeos(Geometries::GeoVectorT<Geometries::Geometry*>& geometries) const;
    // Releases source and results; settings stay.
    void reset();

    void setLengthThreshold(double value) { m_lengthThreshold = value; }
    void setAreaThreshold(double value) { m_areaThreshold = value; }
    void setAngleThreshold(double value) { m_angleThreshold = value; }
    void setParallelAngleEpsilon(double value) { m_parallelAngleEpsilon = value; }
    void setSharpenAngleEpsilon(double value) { m_sharpenAngleEpsilon = value; }
    void setCollinearAngleEpsilon(double value) { m_collinearAngleEpsilon = value; }
    // The map tolerance sov as a ground length: scale × sov.
    void setScaleAndSOV(double scale, double sov) { m_lengthThreshold = scale * sov; }
    void setHoleSimplify(bool value) { m_holeSimplify = value; }
    void setOutputHole(bool value) { m_outputHole = value; }
    void setRegression(bool value) { m_regression = value; }
    double getLengthThreshold() const { return m_lengthThreshold; }

    // False exactly when a and b lie strictly on opposite sides of the line
    // through c and d; a point on the line counts as the same side.
    static bool isOnSameSide(const Geometries::Point& a, const Geometries::Point& b, const Geometries::Point& c,
                             const Geometries::Point& d);
    // Length of the longest segment and the index of its first vertex (the
    // first of equally long ones). Null: -1; fewer than two vertices: 0; the
    // index is then left alone.
    static double getMaxLengthIndex(const Geometries::LineString* line, int& index);

    // Shape codes (kShape*) of q0..q3 under the current length threshold.
    char getShapeType(const Geometries::GeoVectorT<Geometries::Point>& points) const;
    char getShapeType(const Geometries::Point& q0, const Geometries::Point& q1, const Geometries::Point& q2,
                      const Geometries::Point& q3) const;
    // kShapeZ when q0 and q2 lie strictly on opposite sides of the line
    // through q3 and q1, otherwise the U code from the side lengths d1, d2.
    char getShapeType(const Geometries::Point& q0, const Geometries::Point& q1, const Geometries::Point& q2,
                      const Geometries::Point& q3, double d1, double d2) const;
    // 'u' when q0 and q3 are on the same side of q1q2, 'z' otherwise, '0'
    // for fewer than four points.
    static char getShapeUZType(const Geometries::GeoVectorT<Geometries::Point>& points);
    static char getShapeUZType(const Geometries::Point& q0, const Geometries::Point& q1,
                               const Geometries::Point& q2, const Geometries::Point& q3);

    // The vertex loop over an open vertex list taken as cyclic (the last
    // vertex is followed by the first). Exposed for inspection; returns the
    // edited list.
    Geometries::GeoVectorT<Geometries::Point> runVertexLoop(const Geometries::GeoVectorT<Geometries::Point>& points);
    // How many window steps the last vertex loop took.
    unsigned long long getLastLoopSteps() const { return m_lastLoopSteps; }

private:
    typedef Geometries::GeoVectorT<Geometries::Point> PointList;

    Geometries::Geometry* simplifyGeometryAll(const Geometries::Geometry* geometry);
    Geometries::Geometry* simplifyGeometry(const Geometries::Geometry* geometry);
    Geometries::Geometry* simplifyGeometryNoRing(const Geometries::Geometry* geometry);
    Geometries::LinearRing* simplifyRing(const Geometries::LineString* ring);
    Geometries::LineString* simplifyLineString(const Geometries::LineString* line);
    Geometries::LinearRing* preSimplifyRing(const Geometries::LineString* ring, bool& handled) const;
    Geometries::LinearRing* postSimplifyRing(const Geometries::LineString* ring);
    Geometries::LineString* postSimplifyLineString(const Geometries::LineString* line);
    void resortSourcePoints(const Geometries::LineString* ring);
    void postSimplifyPoints(bool openLine);
    void processFourPoints();
    bool sharpenPoints(const PointList& window, char code, PointList& out) const;
    bool sharpenZshape(const PointList& q, PointList& out) const;
    bool sharpenUshape(const PointList& q, PointList& out) const;
    void simplifyShape(const PointList& quad, char code, PointList& out, bool notRight) const;
    void simplifyShape(const PointList& quad, char code, PointList& out, const Geometries::Point& p) const;
    void simplifyZshape(const PointList& a, PointList& out) const;
    void simplifyU1shape(const PointList& a, PointList& out, bool notRight) const;
    void simplifyU2shape(const PointList& a, PointList& out) const;
    void simplifyU3shape(const PointList& a, PointList& out) const;
    void copyFrom(const BuildingSimplifier& other);

    Geometries::Geometry* m_sourceGeometry;
    PointList m_workPoints;
    Geometries::Geometry* m_resultGeometry;
    double m_parallelAngleEpsilon;
    double m_collinearAngleEpsilon;
    double m_sharpenAngleEpsilon;
    double m_angleThreshold;
    double m_areaThreshold;
    double m_lengthThreshold;
    bool m_holeSimplify;
    bool m_outputHole;
    bool m_regression;
    bool m_resultSelfIntersect;
    Geometries::GeoVectorT<Geometries::Geometry*> m_resultGeometries;
    unsigned long long m_lastLoopSteps;
};

} // namespace CartoKernel
} // namespace Vel
