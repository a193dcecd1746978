// Offset lines, centre lines and both group symbols on the waterways and
// roads of Liechtenstein.

#if defined(VEL_TEST_HAVE_SHAPELIB) && defined(VEL_TEST_HAVE_GEOS)

#include <OrnamentKernel/FeatureLineSymbol/LineSymbolGeneration.h>
#include <OrnamentKernel/FeatureLineSymbol/ScarpSymbolGeneration.h>
#include <OrnamentKernel/geom/CentreLine.h>
#include <OrnamentKernel/geom/LineAlgorithm.h>

#include <support/ShapeLayerReader.h>

#include <Geometries/GeometryFactory.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>

#include <geos_c.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>

using namespace Vel;
using namespace Vel::OrnamentKernel;
using Vel::Geometries::LineString;
using Vel::Geometries::Point;
using OwnedLine = Algorithm::OwnedGeometry<LineString>;

namespace {

#if defined(__SANITIZE_ADDRESS__)
// In an AddressSanitizer build the per-line loops visit indices 0, 8, 16 and so on, which shortens
// the slow instrumented run. The search for the longest waterway ignores the stride.
constexpr std::size_t kLineStride = 8;
#else
constexpr std::size_t kLineStride = 1;
#endif

// Owns one GEOS context for the life of a test. The destructor finishes the context, so a copy
// would finish it twice, hence the deleted copy operations. Geometries built for a query are
// destroyed before the query returns.
class Geos {
public:
    Geos() : m_context(GEOS_init_r()) {}
    ~Geos() { GEOS_finish_r(m_context); }
    Geos(const Geos&) = delete;
    Geos& operator=(const Geos&) = delete;

    // Copies the x and y of each vertex into a new GEOS line that the caller must destroy with the
    // same context. The line string takes over the coordinate sequence, so seq is not freed here.
    GEOSGeometry* line(const LineString* line) const
    {
        GEOSCoordSequence* seq = GEOSCoordSeq_create_r(m_context, static_cast<unsigned>(line->getPointsCount()), 2);
        for (std::uint64_t i = 0; i < line->getPointsCount(); ++i)
            GEOSCoordSeq_setXY_r(m_context, seq, static_cast<unsigned>(i), line->getPoint(i).getX(),
                line->getPoint(i).getY());
        return GEOSGeom_createLineString_r(m_context, seq);
    }
    bool simple(const LineString* l) const
    {
        GEOSGeometry* g = line(l);
        // GEOSisSimple_r answers 1 for true, 0 for false and 2 for an exception. Comparing with 1
        // makes an exception count as not simple, so the test fails rather than passes.
        const bool out = GEOSisSimple_r(m_context, g) == 1;
        GEOSGeom_destroy_r(m_context, g);
        return out;
    }
    double distance(const LineString* a, const LineString* b) const
    {
        GEOSGeometry* ga = line(a);
        GEOSGeometry* gb = line(b);
        // If GEOS fails and leaves d unwritten, the -1 comes back and lies below the caller's
        // limit, so the failure is counted as too near.
        double d = -1;
        GEOSDistance_r(m_context, ga, gb, &d);
        GEOSGeom_destroy_r(m_context, ga);
        GEOSGeom_destroy_r(m_context, gb);
        return d;
    }

private:
    GEOSContextHandle_t m_context;
};

// False for NaN and for an infinity in either coordinate.
bool finite(const Point& p)
{
    return std::isfinite(p.getX()) && std::isfinite(p.getY());
}

// Even-odd test of p against the ring of the given vertices.
bool inside(const std::vector<Point>& ring, const Point& p)
{
    bool in = false;
    // j trails i and starts at the last vertex, so the closing edge is tested without repeating
    // the first vertex. With an empty ring the loop does not run and the answer is false.
    for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
        const Point& a = ring[i];
        const Point& b = ring[j];
        // An edge counts when exactly one of its ends lies above p, so a vertex at p's height is
        // not counted twice, and a horizontal edge is skipped before the division by its zero
        // height. In the square (0,0) to (10,10), p (5,5) has the edge x = 10 to its right and x =
        // 0 to its left: one toggle, inside.
        if ((a.getY() > p.getY()) != (b.getY() > p.getY()) &&
            p.getX() < (b.getX() - a.getX()) * (p.getY() - a.getY()) / (b.getY() - a.getY()) + a.getX())
            in = !in;
    }
    return in;
}

// True when some vertex returns exactly to the vertex before the previous one.
bool turnsBack(const LineString* line)
{
    // The comparison is exact: A, B, A is found, while a return that misses A by a rounding error
    // is not. Lines of fewer than three vertices give false.
    for (std::uint64_t i = 2; i < line->getPointsCount(); ++i)
        if (line->getPoint(i).getX() == line->getPoint(i - 2).getX() &&
            line->getPoint(i).getY() == line->getPoint(i - 2).getY())
            return true;
    return false;
}

// Counts the vertices with a NaN or infinite coordinate over a result list. A polygon is read by
// its exterior ring and anything else as a line string, so the list may hold just these two kinds.
std::size_t badPoints(Geometries::GeoVectorT<Geometries::Geometry*>& geometries)
{
    std::size_t bad = 0;
    for (Geometries::Geometry* g : geometries) {
        const auto& points = g->getGeometryType() == Geometries::GeometryType_Polygon
                                 ? static_cast<Geometries::Polygon*>(g)->getExteriorRing()->getPoints()
                                 : static_cast<LineString*>(g)->getPoints();
        for (const Point& p : points)
            if (!finite(p))
                ++bad;
    }
    return bad;
}

} // namespace

// Checks the centre line on one long river, then the parallels over the layer. Absent data skips
// the test, but a layer that exists and cannot be opened, or is empty, fails it.
TEST(GroupRealData, WaterwayParallelsAndCentreLine)
{
    const std::string folder = KernelTest::sharedDataFolder("liechtenstein");
    if (!std::filesystem::exists(folder + "/waterways.shp"))
        GTEST_SKIP() << "no shared data";
    KernelTest::ShapeLayerReader reader(folder, "waterways");
    ASSERT_TRUE(reader.isOpen());
    const auto lines = reader.lines();
    ASSERT_FALSE(lines.empty());
    Geos geos;

    // The longest open waterway between its parallels at +-20 m (the longer
    // closed ones are river banks, offset as rings).
    const LineString* longest = nullptr;
    for (const auto& g : lines) {
        const auto* line = static_cast<const LineString*>(g.get());
        if (line->getStart().getX() == line->getEnd().getX() && line->getStart().getY() == line->getEnd().getY())
            continue;
        // The strict comparison keeps the first of several equally long lines.
        if (longest == nullptr || line->getLength() > longest->getLength())
            longest = line;
    }
    OwnedLine up(LineAlgorithm::cacParallelPolyline(longest, 20));
    OwnedLine down(LineAlgorithm::cacParallelPolyline(longest, -20));
    ASSERT_NE(up.get(), nullptr);
    ASSERT_NE(down.get(), nullptr);
    OwnedLine centre(cacCentreLine(up.get(), down.get(), 5));
    ASSERT_NE(centre.get(), nullptr);
    // The strip between the parallels as one ring: up forward, then down backward. Both parallels
    // follow the waterway's direction, so appending down unreversed would make the ring cross
    // itself.
    std::vector<Point> ring(up->getPoints().begin(), up->getPoints().end());
    ring.insert(ring.end(), down->getPoints().rbegin(), down->getPoints().rend());
    std::size_t outside = 0;
    // The first and last vertices lie on the closing edges, between the
    // parallels' ends.
    for (std::uint64_t i = 1; i + 1 < centre->getPointsCount(); ++i)
        if (!inside(ring, centre->getPoint(i)))
            ++outside;
    EXPECT_EQ(outside, 0u) << "of " << centre->getPointsCount();

    // Parallels at 5 m on both sides: simple, and never nearer the line
    // than the distance.
    std::size_t notSimple = 0, tooNear = 0, missing = 0;
    for (std::size_t i = 0; i < lines.size(); i += kLineStride) {
        const auto* line = static_cast<const LineString*>(lines[i].get());
        // The sign picks the side. The nearness limit below is 0.99 * 5 = 4.95 m, which leaves one
        // percent for rounding.
        for (double d : {5.0, -5.0}) {
            OwnedLine parallel(LineAlgorithm::cacParallelPolyline(line, d));
            // A missing parallel is counted and left out of the GEOS checks, which read the line's
            // points.
            if (parallel == nullptr) {
                ++missing;
                continue;
            }
            if (!geos.simple(parallel.get()))
                ++notSimple;
            // Where a line turns back exactly on itself the mitre has no
            // side and its offset vertex stays on the line.
            if (!turnsBack(line) && geos.distance(parallel.get(), line) < 0.99 * 5.0)
                ++tooNear;
        }
    }
    EXPECT_EQ(missing, 0u);
    EXPECT_EQ(notSimple, 0u);
    EXPECT_EQ(tooNear, 0u);
}

// Two library groups are set up once and then cloned for each road, so neither results nor map
// scale carry over from one road to the next.
TEST(GroupRealData, GroupSymbolsAlongRoadsAndTheirParallels)
{
    const std::string folder = KernelTest::sharedDataFolder("liechtenstein");
    if (!std::filesystem::exists(folder + "/roads.shp"))
        GTEST_SKIP() << "no shared data";
    KernelTest::ShapeLayerReader reader(folder, "roads");
    ASSERT_TRUE(reader.isOpen());
    const auto lines = reader.lines();
    ASSERT_FALSE(lines.empty());

    ScarpSymbolGeneration scarpLibrary;
    for (int i = 0; i < 2; ++i)
        scarpLibrary.addChild(ScarpGeneration::create(), true);
    scarpLibrary.getChild(0)->setScarpSymbolType(2);
    scarpLibrary.getChild(1)->setScarpSymbolType(2);
    scarpLibrary.setLineOffset(2);
    scarpLibrary.setIsMapScale(true);
    // Declared before lineLibrary, and therefore destroyed after it, because the children are
    // given a raw pointer to this line.
    OwnedLine dash(Geometries::GeometryFactory::createLineString());
    dash->appendPoint(0, 0);
    dash->appendPoint(1, 0);
    LineSymbolGeneration lineLibrary;
    for (double interval : {3.0, 5.0}) {
        LineLocationSymbol* child = LineLocationSymbol::create();
        child->setSymbolGeometry(dash.get());
        child->setSymbolInterval(interval);
        child->setScaleTheta(1, 1);
        // With true the group takes over the child itself, so it is not destroyed here.
        lineLibrary.addChild(child, true);
    }
    lineLibrary.setIsMapScale(true);

    std::size_t bad = 0, drawn = 0, placed = 0;
    for (std::size_t i = 0; i < lines.size(); i += kLineStride) {
        const auto* road = static_cast<const LineString*>(lines[i].get());
        OwnedLine parallel(LineAlgorithm::cacParallelPolyline(road, 10));
        // Unlike in the waterway test, a road without a parallel is passed over and is no failure.
        if (parallel == nullptr)
            continue;
        // The scarp group takes a line it may write to, while the reader's road is const, so it
        // gets a copy. The line group below accepts the road itself.
        OwnedLine up(static_cast<LineString*>(road->clone()));
        std::unique_ptr<ScarpSymbolGeneration> scarp(scarpLibrary.clone());
        scarp->setMapScale(10000);
        scarp->setUpLineString(up.get());
        scarp->setDownLineString(parallel.get());
        scarp->symbolizeScarpLines();
        bad += badPoints(scarp->getScarpSymbolize());
        drawn += scarp->getScarpSymbolize().size();

        std::unique_ptr<LineSymbolGeneration> group(lineLibrary.clone());
        group->setUpLineString(road);
        group->setDownLineString(parallel.get());
        group->setMapScale(10000);
        // The order matters: the centre line comes from the two lines and the map scale, the
        // location points lie on that centre line, and the symbols are placed at those points.
        group->cacLineString();
        group->cacLocationPoint();
        group->symbolizeLines();
        bad += badPoints(group->getScarpSymbolize());
        placed += group->getScarpSymbolize().size();
    }
    EXPECT_EQ(bad, 0u);
    // Without these two checks the test would also pass when nothing was drawn, since an empty
    // result has no bad points.
    EXPECT_GT(drawn, 0u);
    EXPECT_GT(placed, 0u);
}

#endif
