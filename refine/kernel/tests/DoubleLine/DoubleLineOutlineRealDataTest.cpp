// The Rhine's bank outline cut into its banks and resampled, and the narrow
// Czech parcels cut, judged with GEOS.

#if defined(VEL_TEST_HAVE_SHAPELIB) && defined(VEL_TEST_HAVE_GEOS)

#include <RefineKernel/DoubleLine/DoubleLineReSample.h>
#include <RefineKernel/DoubleLine/EntityDoublePolyline.h>

#include "support/ShapeLayerReader.h"

#include "../ArcSnap/ArcSnapGeos.h"

#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiLineString.h>
#include <Geometries/Polygon.h>

#include <geos_c.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace {

using Geometries::Point;
using OutlineDataPolygonPtr = std::unique_ptr<Geometries::Polygon, void (*)(const Geometries::Geometry*)>;

// The two parts of each result.
std::vector<std::vector<const Geometries::LineString*>> outlineDataParts(const EntityDoublePolyline& e)
{
    // Nothing is copied or freed here: the parts are pointers into the entity's result geometries.
    // Callers read them while the entity exists and before its next reset.
    EntityDoublePolyline::GeometryList results;
    e.getResultDoublePolyline(results);
    std::vector<std::vector<const Geometries::LineString*>> out;
    for (const Geometries::Geometry* result : results) {
        // Neither cast is checked, so each result must be a MultiLineString whose members are
        // LineStrings.
        const auto* multi = static_cast<const Geometries::MultiLineString*>(result);
        std::vector<const Geometries::LineString*> parts;
        for (std::uint64_t k = 0; k < multi->getCount(); ++k)
            parts.push_back(static_cast<const Geometries::LineString*>(multi->getGeometry(k)));
        out.push_back(parts);
    }
    return out;
}

// Largest distance of a line's vertices from a GEOS geometry.
double outlineDataFarthest(const ArcSnapTest::GeosContext& geos, const Geometries::LineString* line,
                           const GEOSGeometry* target)
{
    // Only vertices are measured, not the stretches between them, and a line without points gives
    // 0.
    double farthest = 0.0;
    for (const Point& p : line->getPoints()) {
        GEOSGeometry* point = GEOSGeom_createPointFromXY_r(geos.handle(), p.getX(), p.getY());
        double d = 0.0;
        GEOSDistance_r(geos.handle(), point, target, &d);
        GEOSGeom_destroy_r(geos.handle(), point);
        farthest = std::max(farthest, d);
    }
    return farthest;
}

// Parts run the same way when their starts lie nearer each other than each
// start lies to the other's end.
bool outlineDataSameWay(const Geometries::LineString* a, const Geometries::LineString* b)
{
    // Two parts (0,0)-(100,0) and (0,10)-(100,10) give same = 20 and crossed about 201, so true;
    // with the second one reversed the sums swap and the result is false.
    const double same = Point::Distance(a->getStart(), b->getStart(), true) + Point::Distance(a->getEnd(), b->getEnd(), true);
    const double crossed =
        Point::Distance(a->getStart(), b->getEnd(), true) + Point::Distance(a->getEnd(), b->getStart(), true);
    // A tie counts as the same way: a closed part has one point for start and end, which makes
    // both sums equal.
    return same <= crossed;
}

// Builds a polygon from the one waterway record whose line is the outline. A missing layer, no
// matching record or a record of several lines gives a null pointer, which the test turns into a
// skip. The null still carries the deleter, since a unique_ptr with a function pointer as deleter
// can't be built without one.
OutlineDataPolygonPtr rhineOutline()
{
    KernelTest::ShapeLayerReader layer(KernelTest::sharedDataFolder("liechtenstein"), "waterways");
    if (!layer.isOpen())
        return OutlineDataPolygonPtr(nullptr, Geometries::GeometryFactory::destoryGeometry);
    for (int i = 0; i < layer.count(); ++i) {
        if (layer.text(i, "osm_id") != "2533")
            continue;
        const std::vector<KernelTest::OwnedGeometry> lines = layer.linesOf(i);
        // Leaves the search for the null return below: the first record with the id decides.
        if (lines.size() != 1)
            break;
        const auto* ring = static_cast<const Geometries::LineString*>(lines[0].get());
        return OutlineDataPolygonPtr(Geometries::GeometryFactory::createPolygon(
                                         Geometries::GeometryFactory::createLinearRing(ring->getPoints()), true),
                                     Geometries::GeometryFactory::destoryGeometry);
    }
    return OutlineDataPolygonPtr(nullptr, Geometries::GeometryFactory::destoryGeometry);
}

// The four sharpest vertices of the ring: the caps' corners.
std::vector<std::size_t> rhineCapCorners(const Geometries::LineString* ring, double& widestAngle)
{
    // The ring repeats its first point at the end, so n counts the distinct vertices. The
    // neighbours wrap round modulo n; for n = 4 and i = 0 they are 3 and 1, and adding n first
    // keeps the unsigned index from going below zero.
    const std::size_t n = ring->getPointsCount() - 1;
    std::vector<std::pair<double, std::size_t>> angles;
    for (std::size_t i = 0; i < n; ++i) {
        const Point& a = ring->getPoint((i + n - 1) % n);
        const Point& b = ring->getPoint(i);
        const Point& c = ring->getPoint((i + 1) % n);
        const double ux = a.getX() - b.getX(), uy = a.getY() - b.getY();
        const double vx = c.getX() - b.getX(), vy = c.getY() - b.getY();
        // The angle at b between its two edges, in radians: pi on a straight run, pi/2 at a square
        // corner, smaller when sharper. Neighbouring vertices must differ, as a zero edge length
        // would divide by zero.
        angles.emplace_back(std::acos((ux * vx + uy * vy) / std::hypot(ux, uy) / std::hypot(vx, vy)), i);
    }
    // Ascending, so the sharpest corners come first; the ring needs at least four vertices for the
    // loop below.
    std::sort(angles.begin(), angles.end());
    std::vector<std::size_t> out;
    for (std::size_t k = 0; k < 4; ++k)
        out.push_back(angles[k].second);
    // The bluntest of the four corners, from which the caller sets its angle range.
    widestAngle = angles[3].first;
    // Back from order of sharpness to order along the ring, because the caller walks from each
    // corner to the next.
    std::sort(out.begin(), out.end());
    return out;
}

// Cuts the outline first with plain settings, then with corner settings in two modes. The plain
// halves are also the input of the resampling at the end, so the plain entity has to live through
// the whole test.
TEST(DoubleLineOutlineRealDataTest, RhineOutlineCutAndResampled)
{
    OutlineDataPolygonPtr outline = rhineOutline();
    if (!outline)
        GTEST_SKIP() << "no Liechtenstein waterways";
    const Geometries::LinearRing* ring = outline->getExteriorRing();
    const double outlineLength = ring->getLength();
    ArcSnapTest::GeosContext geos;
    // The ring goes in as a line, not as a polygon: any point inside a polygon would be at
    // distance 0 from it.
    GEOSGeometry* boundary = geos.line(ring);

    EntityDoublePolyline plain;
    plain.reset();
    plain.setPolygon(outline.get());
    ASSERT_TRUE(plain.process());
    const auto results = outlineDataParts(plain);
    ASSERT_EQ(results.size(), 1u);
    ASSERT_EQ(results[0].size(), 2u);
    const Geometries::LineString* first = results[0][0];
    const Geometries::LineString* second = results[0][1];
    EXPECT_LE(outlineDataFarthest(geos, first, boundary), 1e-6);
    EXPECT_LE(outlineDataFarthest(geos, second, boundary), 1e-6);
    EXPECT_TRUE(outlineDataSameWay(first, second));
    // Together the halves make up the whole outline, with nothing lost or covered twice. The
    // tolerance grows with the length: 0.05 for an outline of 50000.
    EXPECT_NEAR(first->getLength() + second->getLength(), outlineLength, 1e-6 * outlineLength);
    for (const Geometries::LineString* part : {first, second}) {
        // The sum alone would also hold for a cut that takes off a short end, so each half must
        // have close to half the length.
        EXPECT_GE(part->getLength(), 0.45 * outlineLength);
        EXPECT_LE(part->getLength(), 0.55 * outlineLength);
    }

    // With the caps' corners caught and caps under 150 m. The skeleton's
    // ends meet the banks 176 m and 193 m (segment lengths) short of the
    // nearest cap corners, farther than maxWidth: the start cut goes to its
    // cap's corner, the end cut stays, so one side still holds the end's
    // cap; the four-corner cut (mode bit 1) gives the banks alone.
    double widest = 0.0;
    const std::vector<std::size_t> caps = rhineCapCorners(ring, widest);
    std::vector<std::pair<Point, Point>> capEnds;
    const std::size_t n = ring->getPointsCount() - 1;
    for (std::size_t k = 0; k < 4; ++k) {
        // The four corners split the ring into four stretches. The last runs from caps[3] past the
        // ring's end back to caps[0], hence both modulos.
        const std::size_t from = caps[k];
        const std::size_t to = caps[(k + 1) % 4];
        double length = 0.0;
        for (std::size_t i = from; i != to; i = (i + 1) % n)
            length += Point::Distance(ring->getPoint(i), ring->getPoint((i + 1) % n), true);
        // Keeps the short stretches across the ends and drops the long banks.
        if (length < 150)
            capEnds.emplace_back(ring->getPoint(from), ring->getPoint(to));
    }
    ASSERT_EQ(capEnds.size(), 2u);
    for (unsigned char mode : {1, 3}) {
        EntityDoublePolyline capped;
        capped.reset();
        // From half a radian below the bluntest corner to a hair above it, so that this corner
        // itself falls inside the range despite rounding.
        capped.addPairAngleEpsilon(widest - 0.5, widest + 1e-9);
        capped.setMaxWidth(150);
        capped.setModeStyle(mode);
        capped.setPolygon(outline.get());
        ASSERT_TRUE(capped.process()) << int(mode);
        const auto cut = outlineDataParts(capped);
        ASSERT_EQ(cut.size(), 1u);
        ASSERT_EQ(cut[0].size(), 2u);
        std::size_t wholeCaps = 0;
        for (const Geometries::LineString* part : cut[0]) {
            EXPECT_LE(outlineDataFarthest(geos, part, boundary), 1e-6);
            for (const auto& cap : capEnds) {
                const auto& points = part->getPoints();
                const bool holdsFrom = std::find(points.begin(), points.end(), cap.first) != points.end();
                const bool holdsTo = std::find(points.begin(), points.end(), cap.second) != points.end();
                // A cap counts once for each part that holds both its corners. The points are
                // compared exactly, so a corner must come through the cut with its coordinates
                // unchanged.
                wholeCaps += holdsFrom && holdsTo ? 1 : 0;
            }
        }
        EXPECT_EQ(wholeCaps, mode == 3 ? 0u : 1u) << int(mode);
        EXPECT_TRUE(outlineDataSameWay(cut[0][0], cut[0][1]));
    }

    // The two banks resampled every 100 m: equal counts, each point on its
    // bank where GEOS puts that fraction of it.
    DoubleLineReSample resample;
    resample.setUnitLength(100);
    resample.setDownLine(first);
    resample.setUpLine(second);
    resample.process();
    const auto& down = resample.getDownSampleResult();
    const auto& up = resample.getUpSampleResult();
    // At 100 m a step, 201 points span 20 km. The bound also keeps the divisor below well above
    // zero.
    ASSERT_GT(down.size(), 200u);
    ASSERT_EQ(down.size(), up.size());
    // Intervals, one fewer than points, so k / count runs from 0 to 1: with 201 points, point 50
    // lies at 0.25. Both banks share the count, so the longer one gets the wider spacing.
    const double count = static_cast<double>(down.size() - 1);
    for (const auto& bank : {std::make_pair(first, &down), std::make_pair(second, &up)}) {
        GEOSGeometry* line = geos.line(bank.first);
        for (std::size_t k = 0; k < bank.second->size(); ++k) {
            const Point& p = (*bank.second)[k];
            // GEOS returns a new point for each call, which is destroyed once its coordinates are
            // read.
            GEOSGeometry* at = GEOSInterpolateNormalized_r(geos.handle(), line, static_cast<double>(k) / count);
            double x = 0.0, y = 0.0;
            GEOSGeomGetX_r(geos.handle(), at, &x);
            GEOSGeomGetY_r(geos.handle(), at, &y);
            GEOSGeom_destroy_r(geos.handle(), at);
            EXPECT_LE(std::hypot(p.getX() - x, p.getY() - y), 1e-6) << "point " << k;
        }
        std::unique_ptr<Geometries::LineString, void (*)(const Geometries::Geometry*)> points(
            Geometries::GeometryFactory::createLineString(*bank.second), Geometries::GeometryFactory::destoryGeometry);
        EXPECT_LE(outlineDataFarthest(geos, points.get(), line), 1e-6);
        GEOSGeom_destroy_r(geos.handle(), line);
    }
    EXPECT_EQ(resample.getSampleLongLines().size(), down.size());
    GEOSGeom_destroy_r(geos.handle(), boundary);
}

// Cuts each long thin parcel of two land types with one reused entity and checks the parts against
// the parcel's boundary. A parcel that can't be cut is no failure in itself; the counts at the end
// limit how many there may be.
TEST(DoubleLineOutlineRealDataTest, NarrowParcelsCut)
{
    KernelTest::ShapeLayerReader layer(KernelTest::sharedDataFolder("cadastre-cz"), "parcely");
    if (!layer.isOpen())
        GTEST_SKIP() << "no Czech parcels";
    ArcSnapTest::GeosContext geos;
    std::size_t narrow = 0;
    std::size_t made = 0;
    EntityDoublePolyline e;
    for (auto& entry : layer.polygons()) {
        const int type = static_cast<int>(layer.number(entry.first, "DruhPozemk"));
        const Geometries::Polygon* polygon = entry.second.get();
        // Parcels with holes are left out, as the parts are compared with the exterior ring alone.
        if ((type != 11 && type != 14) || polygon->getInteriorRingsCount() > 0)
            continue;
        const Geometries::LinearRing* ring = polygon->getExteriorRing();
        GEOSGeometry* shape = geos.polygon(polygon);
        double area = 0.0;
        GEOSArea_r(geos.handle(), shape, &area);
        GEOSGeom_destroy_r(geos.handle(), shape);
        // Perimeter over the root of the area doesn't depend on size: a square gives 4, a 1 by 16
        // strip 8.5 and a 1 by 25 strip 10.4, so only strips longer than about 23 times their
        // width pass.
        if (!(ring->getLength() > 10.0 * std::sqrt(area)))
            continue;
        // Counted before the cut, so parcels where process fails still weigh in the final ratio.
        ++narrow;
        e.reset();
        e.setPolygon(polygon);
        if (!e.process())
            continue;
        GEOSGeometry* boundary = geos.line(ring);
        for (const auto& parts : outlineDataParts(e)) {
            // Counts results, not parcels: one parcel may add several.
            ++made;
            ASSERT_EQ(parts.size(), 2u) << "record " << entry.first;
            for (const Geometries::LineString* part : parts)
                EXPECT_LE(outlineDataFarthest(geos, part, boundary), 1e-6) << "record " << entry.first;
            EXPECT_TRUE(outlineDataSameWay(parts[0], parts[1])) << "record " << entry.first;
        }
        GEOSGeom_destroy_r(geos.handle(), boundary);
    }
    // Without a minimum the test would pass on data where no parcel gets through the filters.
    EXPECT_GT(narrow, 5u);
    // Integer division: with 7 narrow parcels at least 4 results are needed.
    EXPECT_GT(made, narrow / 2);
}

} // namespace
} // namespace RefineKernel
} // namespace Vel

#endif
