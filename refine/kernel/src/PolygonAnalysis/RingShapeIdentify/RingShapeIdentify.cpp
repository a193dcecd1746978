/*
 * Sorts a ring into numbered shape classes, returning at the first test that decides. Perimeter
 * against area, a quadrangle test and the fill of the smallest box come first; if none answers,
 * identify triangulates the ring, derives a centre line from the triangles and reads how it bends.
 * The helpers for the last two steps are created on first use, reset for later rings and destroyed
 * with the object. The ring is only pointed to and not freed here, while the stored skeleton lines
 * are owned.
 */
#include <RefineKernel/PolygonAnalysis/RingShapeIdentify.h>

#include <RefineKernel/Skeleton/SkeletonLinesOptimize.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/geom/MinBox.h>
#include <Algorithm/triangulate/DelaunayTopology.h>
#include <CartoKernel/line/LineStringSimplifier.h>
#include <CartoKernel/similarity/QuadrangleIdentify.h>
#include <CartoKernel/triangle/TriangleGenerate.h>
#include <Geometries/Box.h>
#include <Geometries/Envelope.h>
#include <Geometries/GeometryDestroyer.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>
#include <Mathematics/MathT.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace Vel {
namespace RefineKernel {

using Algorithm::GeometryAlgorithm;
using Geometries::Geometry;
using Geometries::GeometryFactory;
using Geometries::LinearRing;
using Geometries::Point;

namespace {

constexpr double kEarthRadius = 6378137.0;
constexpr double kNoArea = 1e-6;
constexpr double kSquareEnvelopeRatio = 1.1;
constexpr double kRoundFillRatio = 0.75;
constexpr double kBendFillRatio = 0.6;
constexpr int kSimplifyMethod = 7;
constexpr double kSimplifyFuzzyTolerance = 1e-9;
constexpr double kSimplifyIntersectionEpsilon = 1e-10;

double planarArea(const LinearRing* ring)
{
    return std::fabs(GeometryAlgorithm::cacGeometryArea(ring));
}

// The outline the quadrangle test reads: the ring cleaned of redundant
// vertices and simplified as configured, or null when neither applies or
// nothing usable is left (the test then reads the ring).
LinearRing* workingOutline(const LinearRing* ring, double redundancyEpsilon, double collinearEpsilon)
{
    // A negative tolerance switches its step off. The caller owns the result and has to destroy
    // it.
    Geometry* outline = nullptr;
    if (redundancyEpsilon >= 0.0)
        outline = GeometryAlgorithm::removeRedundancyVertex(static_cast<const Geometries::LineString*>(ring),
                                                            redundancyEpsilon, true, true, false);
    // Simplification reads the cleaned outline when there is one, so that is freed only after the
    // simplified geometry exists.
    if (collinearEpsilon >= 0.0) {
        const Geometry* source = outline ? outline : ring;
        Geometry* simplified = CartoKernel::LineStringSimplifier::simplifyGeometryGeneral(
            source, collinearEpsilon, kSimplifyMethod, true, false, false, kSimplifyFuzzyTolerance,
            kSimplifyIntersectionEpsilon);
        GeometryFactory::destoryGeometry(outline);
        outline = simplified;
    }
    // The closing point counts too, so fewer than 4 points cannot enclose even a triangle. The
    // type is tested first because the cast relies on it.
    if (outline && (outline->getGeometryType() != Geometries::GeometryType_LinearRing ||
                    static_cast<LinearRing*>(outline)->getPointsCount() < 4)) {
        GeometryFactory::destoryGeometry(outline);
        outline = nullptr;
    }
    return static_cast<LinearRing*>(outline);
}

bool isQuadrangle(const LinearRing* outline)
{
    CartoKernel::QuadrangleIdentify quadrangle;
    quadrangle.setOriginalRing(outline);
    return quadrangle.process(CartoKernel::QuadrangleIdentify::kConvexOnly) > 0;
}

} // namespace

// In degrees the defaults are 120 for the tip angle, 30 for the shear angle and 45 for the notch
// angle limit.
RingShapeIdentify::RingShapeIdentify()
    : m_tipAngle(Mathematics::MathT<double>::PI * 12.0 / 18.0),
      m_shearAngleEpsilon(Mathematics::MathT<double>::PI * 3.0 / 18.0),
      m_lExtendAngleEpsilon(Mathematics::MathT<double>::PI * 0.25)
{
}

RingShapeIdentify::~RingShapeIdentify()
{
    // Has to come first, since reset still calls into both helpers.
    reset();
    CartoKernel::TriangleGenerate::destroy(m_triangleGenerate);
    SkeletonLinesOptimize::destroy(m_skeletonOptimize);
}

RingShapeIdentify* RingShapeIdentify::create()
{
    return new RingShapeIdentify();
}

void RingShapeIdentify::destroy(RingShapeIdentify*& identify)
{
    delete identify;
    identify = nullptr;
}

void RingShapeIdentify::reset()
{
    m_ring = nullptr;
    storeSkeletonLines(nullptr);
    // The helpers are emptied but kept, so the next ring reuses them with the settings they
    // already have.
    if (m_triangleGenerate)
        m_triangleGenerate->reset();
    if (m_skeletonOptimize)
        m_skeletonOptimize->reset();
    m_delaunayTopology = nullptr;
}

// Takes ownership of lines. Passing the geometry that is already stored would free it and leave a
// dangling pointer, so hand over a new geometry, a clone or null.
void RingShapeIdentify::storeSkeletonLines(Geometry* lines)
{
    GeometryFactory::destoryGeometry(m_skeletonLines);
    m_skeletonLines = lines;
}

double RingShapeIdentify::cacRingRadiusRatio(const LinearRing* ring, bool geographic, double& perimeter,
                                             double& area)
{
    if (!ring)
        return 0.0;
    // perimeter and area work both ways: a positive value from the caller is used as it is,
    // anything else is computed and handed back.
    if (!(area > 0.0))
        area = geographic ? std::fabs(GeometryAlgorithm::cacGeometryAreaLonLat(ring, kEarthRadius))
                          : planarArea(ring);
    if (!(perimeter > 0.0))
        perimeter = geographic ? GeometryAlgorithm::cacGeometryLengthLonLat(ring, kEarthRadius) : ring->getLength();
    // Keeps a vanishing area, or one that is not a number, out of the division; 0 stands for no
    // ratio.
    if (!(area > kNoArea))
        return 0.0;
    // Scaled so that a circle gives 1: 2 pi r / (r sqrt(pi)) / (2 sqrt(pi)). A square gives 4 /
    // 3.545 = 1.13, and a 1 by 4 rectangle 10 / 2 / 3.545 = 1.41.
    return perimeter / std::sqrt(area) / (2.0 * std::sqrt(Mathematics::MathT<double>::PI));
}

bool RingShapeIdentify::cacRingRectangleRatio(const LinearRing* ring, double area, double ratio)
{
    if (!ring)
        return false;
    const Geometries::Box box = Algorithm::MinBox(ring);
    std::unique_ptr<Geometries::Polygon, Geometries::GeometryDestroyer> polygon(box.toPolygon());
    const LinearRing* outline = polygon ? polygon->getExteriorRing() : nullptr;
    // A closed rectangle has 5 points, so 4 or fewer means the box gave no usable rectangle.
    if (!outline || outline->getPointsCount() <= 4)
        return false;
    // The box is measured in the plane, so area must be in the ring's units as well. It need not
    // be the area of this ring: classifyByCentreLine passes that of another figure.
    const double boxArea = planarArea(outline);
    return boxArea > 0.0 && area / boxArea > ratio;
}

void RingShapeIdentify::cacRingCenter(const LinearRing* ring, Point& center)
{
    // A ring without points leaves center as the caller set it.
    if (!ring || ring->getPointsCount() < 2) {
        if (ring && ring->getPointsCount() == 1)
            center = ring->getPoint(0);
        return;
    }
    // Averages the corners, not the surface, so densely placed vertices pull the centre their way.
    // The closing point is left out, or the first corner would count twice: (0,0), (4,0), (4,2),
    // (0,2) gives (2,1), not (1.6,0.8).
    const std::uint64_t count = ring->getPointsCount() - 1;
    double x = 0.0;
    double y = 0.0;
    for (std::uint64_t i = 0; i < count; ++i) {
        x += ring->getPoint(i).getX();
        y += ring->getPoint(i).getY();
    }
    center = Point(x / static_cast<double>(count), y / static_cast<double>(count));
}

char RingShapeIdentify::identify(unsigned char mode)
{
    if (!m_ring)
        return 0;
    const Geometries::Envelope envelope = m_ring->getEnvelope();
    const double longSide = std::max(envelope.getWidth(), envelope.getHeight());
    const double shortSide = std::min(envelope.getWidth(), envelope.getHeight());
    double perimeter = 0.0;
    double area = 0.0;
    const double radiusRatio = cacRingRadiusRatio(m_ring, m_geographic, perimeter, area);
    // The fill and box ratios compare the ring with boxes in its own units;
    // in geographic mode the spherical area serves the radius ratio only.
    const double unitArea = m_geographic ? planarArea(m_ring) : area;

    if (std::fabs(1.0 - radiusRatio) <= m_radiusRatioEpsilon) {
        // A circle fills pi / 4 = 0.785 of its envelope and gets 2; below 0.75 the result is 1.
        // The strict comparison also keeps a flat envelope, with a short side of 0, out of the
        // division. Longer envelopes go on to the quadrangle test.
        if (longSide < kSquareEnvelopeRatio * shortSide)
            return unitArea / (longSide * shortSide) < kRoundFillRatio ? 1 : 2;
    } else if (radiusRatio < 1.0) {
        return 2;
    }

    LinearRing* outline = workingOutline(m_ring, m_redundancyVertexEpsilon, m_collinearAngleEpsilon);
    const bool quadrangle = isQuadrangle(outline ? outline : m_ring);
    GeometryFactory::destoryGeometry(outline);
    if (quadrangle)
        return 3;
    if (cacRingRectangleRatio(m_ring, unitArea, m_rectangleRatio))
        return 4;
    if (mode & kNoSkeleton)
        return 0;

    buildTriangulation();
    // buildCentreLine hands this topology on without a check of its own, so an empty or absent one
    // has to stop here.
    if (!m_triangleGenerate->getDelaunayTopology() ||
        m_triangleGenerate->getDelaunayTopology()->getTriTopoPolygons().empty())
        return 0;
    buildCentreLine();
    return classifyByCentreLine();
}

void RingShapeIdentify::buildTriangulation()
{
    // The settings are passed on only at creation; changing the members later does not reach an
    // existing generator through this method.
    if (!m_triangleGenerate) {
        m_triangleGenerate = CartoKernel::TriangleGenerate::create();
        m_triangleGenerate->setDensityScale(m_densityScale);
        m_triangleGenerate->setDensityThreshold(m_densityThreshold);
        m_triangleGenerate->setCollinearAngleEpsilon(m_collinearAngleEpsilon);
        m_triangleGenerate->setRedundancyVertexEpsilon(m_redundancyVertexEpsilon);
    }
    // Built on a clone, so m_ring stays independent of the polygon. The polygon is destroyed on
    // return, so the topology is built here while its source is alive.
    std::unique_ptr<Geometries::Polygon, Geometries::GeometryDestroyer> polygon(
        GeometryFactory::createPolygon(static_cast<LinearRing*>(m_ring->clone()), true));
    m_triangleGenerate->reset();
    m_triangleGenerate->addSourceGeometry(polygon.get(), CartoKernel::TriangleGenerate::kNoAttribute);
    m_triangleGenerate->buildDelaunayTopo(false, true, false, 2, false, true);
}

void RingShapeIdentify::buildCentreLine()
{
    if (!m_skeletonOptimize) {
        m_skeletonOptimize = SkeletonLinesOptimize::create();
        m_skeletonOptimize->setLinkDoubleTShapeScale(m_linkDoubleTShapeScale);
        m_skeletonOptimize->setLinkTCrossShapeScale(m_linkTCrossShapeScale);
        m_skeletonOptimize->setCrossLength(m_crossLength);
        m_skeletonOptimize->setTShapeLength(m_tShapeLength);
        m_skeletonOptimize->setEndTShapeScale(m_endTShapeScale);
        m_skeletonOptimize->setTipAngle(m_tipAngle);
        m_skeletonOptimize->setSmallCrossLength(m_smallCrossLength);
        m_skeletonOptimize->setFuzzyTolerance(m_fuzzyTolerance);
        m_skeletonOptimize->setIntersectionEpsilon(m_intersectionEpsilon);
        m_skeletonOptimize->setRedundancyVertexTolerance(m_redundancyVertexTolerance);
    }
    m_skeletonOptimize->reset();
    m_skeletonOptimize->setDelaunayTopology(m_triangleGenerate->getDelaunayTopology());
    m_skeletonOptimize->setDelaunayTriangleInPolygon(true);
    m_skeletonOptimize->dealOptimizeSkeletonLines();
    // Stored as a clone because the optimizer keeps its own result and is reset before the next
    // run.
    if (const Geometry* lines = m_skeletonOptimize->getResultSkeletonLines())
        storeSkeletonLines(lines->clone());
}

char RingShapeIdentify::classifyByCentreLine()
{
    // Only one unbranched line can be read as a bend; a multi-line gives 0.
    if (!m_skeletonLines || m_skeletonLines->getGeometryType() != Geometries::GeometryType_LineString)
        return 0;
    const auto* line = static_cast<const Geometries::LineString*>(m_skeletonLines);
    const std::uint64_t count = line->getPointsCount();
    // A line without interior points, or one that closes on itself, has no bend to measure.
    if (count <= 2 || line->getPoint(0) == line->getPoint(count - 1))
        return 5;
    const Point& start = line->getPoint(0);
    const Point& end = line->getPoint(count - 1);
    std::uint64_t farthest = 1;
    // Starting below zero makes the first interior point win even when it lies on the chord. On
    // equal distances the earlier point stays.
    double farthestDistance = -1.0;
    for (std::uint64_t i = 1; i + 1 < count; ++i) {
        const double distance = GeometryAlgorithm::cacPtDistToLine(start, end, line->getPoint(i), true, false,
                                                                   GeometryAlgorithm::GeoALG_ZERO);
        if (distance > farthestDistance) {
            farthestDistance = distance;
            farthest = i;
        }
    }
    const Point& apex = line->getPoint(farthest);
    const double angle = GeometryAlgorithm::cacAngle(apex, start, end, GeometryAlgorithm::GeoALG_ZERO);
    const double rightAngle = Mathematics::MathT<double>::PI / 2.0;
    // A nearly straight line has an angle close to pi at the apex and gets 5. (0,0), (4,0), (4,4)
    // turns by a right angle and gets 6. Sharper bends go on to the area comparison.
    if (angle > rightAngle + m_angleEpsilon)
        return 5;
    if (angle > rightAngle - m_angleEpsilon)
        return 6;

    Geometries::GeoVectorT<Point> corners;
    corners.push_back(start);
    corners.push_back(apex);
    corners.push_back(end);
    corners.push_back(start);
    std::unique_ptr<LinearRing, Geometries::GeometryDestroyer> bend(GeometryFactory::createLinearRing(corners));
    // Closing the centre line with its chord shows how far it bulges beyond the triangle start,
    // apex, end. A plain V from (0,0) over (10,2) to (0,4) covers 20 of a box of 40, 0.5, and gets
    // 8. A U over (0,0), (10,0), (10,4), (0,4) covers 40 of 40 and gets 7.
    Geometries::GeoVectorT<Point> points(line->getPoints());
    points.push_back(start);
    std::unique_ptr<LinearRing, Geometries::GeometryDestroyer> filled(GeometryFactory::createLinearRing(std::move(points)));
    // Compared with the bend triangle's box, so in the ring's own units.
    const double filledArea = planarArea(filled.get());
    return cacRingRectangleRatio(bend.get(), filledArea, kBendFillRatio) ? 7 : 8;
}

} // namespace RefineKernel
} // namespace Vel
