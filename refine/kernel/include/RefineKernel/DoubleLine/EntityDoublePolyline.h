#pragma once

// Turns a polygon without holes drawn round a double-line feature into a
// double polyline: a two-part multi-line string whose parts are the two long
// sides of the outline, both running the same way.
//
// The outline is cut at its corners when it is a quadrangle or has exactly
// four corners (vertex angles inside one of the added ranges), otherwise
// where its main skeleton line meets it; near the cut vertices short caps
// (up to maxWidth) are left out of both sides and a sharp end corner becomes
// the common end of both (cacDoubleLine2).
//
// A stretch a->b is the ring walked forward from vertex a to vertex b,
// wrapping past the closing vertex. The polygon is borrowed; the results are
// owned by this object until reset.

#include <Geometries/GeoVectorT.h>

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace Vel {
namespace Geometries {
class Geometry;
class LinearRing;
class LineString;
class Polygon;
} // namespace Geometries
namespace CartoKernel {
class QuadrangleIdentify;
class TriangleGenerate;
} // namespace CartoKernel

namespace RefineKernel {

class EntityDoublePolyline {
public:
    using GeometryList = Geometries::GeoVectorT<Geometries::Geometry*>;

    EntityDoublePolyline();
    ~EntityDoublePolyline();
    EntityDoublePolyline(const EntityDoublePolyline&) = delete;
    EntityDoublePolyline& operator=(const EntityDoublePolyline&) = delete;

    static EntityDoublePolyline* create();
    // Deletes the object and clears the pointer; null is fine.
    static void destroy(EntityDoublePolyline*& object);

    // Releases the results, resets the quadrangle test and the triangulator
    // and sets isSkeletonByFirstPoint; the other parameters stay.
    void reset();

    void setPolygon(const Geometries::Polygon* polygon) { m_polygon = polygon; }
    // Forwarded to the triangulator.
    void setDensityScale(double value);
    void setDensityThreshold(double value);
    void setCollinearAngleEpsilon(double value);
    void setRedundancyVertexEpsilon(double value);
    void setTinyAreaScale(double value);
    void setConsiderDirectNeighbor(bool value);
    // A vertex whose angle (radians, 0 to pi) lies in [low, high] of any
    // pair is a corner; a pair with high < low is ignored.
    void addPairAngleEpsilon(double low, double high);
    const std::vector<std::pair<double, double>>& getPairAngleEpsilons() const { return m_pairAngleEpsilons; }
    void setTrustDistanceEpsilon(double value) { m_trustDistanceEpsilon = value; }
    void setMaxWidth(double value) { m_maxWidth = value; }
    void setSkeletonLineLengthRate(double value) { m_skeletonLineLengthRate = value; }
    // Stored only.
    void setClockwiseType(std::size_t value) { m_clockwiseType = value; }
    void setIsSkeletonByFirstPoint(bool value) { m_isSkeletonByFirstPoint = value; }
    bool getIsSkeletonByFirstPoint() const { return m_isSkeletonByFirstPoint; }
    void setIsResultByFirstPoint(bool value) { m_isResultByFirstPoint = value; }
    // Bit 0: quadrangle sides by length, short-edge runs, sharp ends; bit 1:
    // quadrangle by ratio, corner thinning, four-corner cut.
    void setModeStyle(unsigned char value) { m_modeStyle = value; }

    // False, with no result, without a polygon, with holes, on a ring of
    // under 4 points, or when no skeleton line meets the outline.
    bool process();
    // Appends the results (still owned here).
    void getResultDoublePolyline(GeometryList& out) const;

    // The stretch a->b as a new line; null when a = b.
    Geometries::LineString* getLineStringFormIndexs(const Geometries::LinearRing* ring, int a, int b) const;
    // Appends the two ring halves between a and b, running the same way.
    void cacDoubleLine1(const Geometries::LinearRing* ring, std::size_t a, std::size_t b);
    // Appends the double polyline cut near a and b, with the corners.
    void cacDoubleLine2(const std::vector<std::size_t>& corners, const Geometries::LinearRing* ring, std::size_t a,
                        std::size_t b);

private:
    CartoKernel::QuadrangleIdentify* m_quadrangleIdentify = nullptr;
    CartoKernel::TriangleGenerate* m_triangleGenerate = nullptr;
    const Geometries::Polygon* m_polygon = nullptr;
    GeometryList m_resultDoublePolylines;
    std::vector<std::pair<double, double>> m_pairAngleEpsilons;
    double m_trustDistanceEpsilon = 0.0;
    std::size_t m_clockwiseType = 0;
    bool m_isSkeletonByFirstPoint = false;
    bool m_isResultByFirstPoint = true;
    unsigned char m_modeStyle = 1;
    double m_maxWidth = 10.0;
    double m_skeletonLineLengthRate = 0.965;
};

} // namespace RefineKernel
} // namespace Vel
