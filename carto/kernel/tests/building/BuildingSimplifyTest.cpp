/*
 * Checks BuildingSimplify on small hand-made footprints whose results can be worked out on paper.
 * Helpers turn open vertex lists into owned geometries and read rings back without their closing
 * vertex, so expected and actual vertices compare directly. The public path runs in a fixed order:
 * set the resolution, initialize the limits, load a geometry, preprocess it by turning and
 * squaring its rings, then generalize and turn the result back. Tests of a single step go through
 * a subclass that opens protected members and fills the working ring by hand, skipping the load
 * and the rotation. Coordinates and tolerances are chosen against limits that scale with the
 * resolution, so changing either can move a ring into another case.
 */
#include <CartoKernel/building/BuildingSimplify.h>

#include <GeosBridge/GeometryAlgo.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Polygon.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

using namespace Vel;
using CartoKernel::BuildingSimplify;
using Geometries::Geometry;
using Geometries::GeometryFactory;
using Geometries::Point;

const double kPi = 3.14159265358979323846;

// Geometries come from GeometryFactory and have to go back through it, so unique_ptr gets this
// deleter in place of a plain delete.
struct Release {
    void operator()(Geometry* g) const { GeometryFactory::destoryGeometry(g); }
};
typedef std::unique_ptr<Geometry, Release> Owned;

// Takes an open ring and closes it by repeating the first vertex, so the list must not be empty
// and must not already be closed. The raw pointer belongs to the caller, who either wraps it in
// Owned or hands it to a multipolygon.
Geometries::Polygon* makePolygon(const std::vector<Point>& ring)
{
    Geometries::GeoVectorT<Point> points;
    for (const Point& p : ring)
        points.push_back(p);
    points.push_back(ring[0]);
    return GeometryFactory::createPolygon(GeometryFactory::createLinearRing(std::move(points)), true);
}

Owned polygon(const std::vector<Point>& ring) { return Owned(makePolygon(ring)); }

// Only the collection is wrapped in Owned. The members are handed over with true and must not be
// released separately.
Owned multiPolygon(const std::vector<std::vector<Point> >& rings)
{
    Geometries::MultiPolygon* out = GeometryFactory::createMultiPolygon();
    for (const auto& ring : rings)
        out->addPolygon(makePolygon(ring), true);
    return Owned(out);
}

// The rectangle w x h with its long side from (x, y) at the given angle,
// listed from the far corner so that the long side does not start the list.
std::vector<Point> turnedRectangle(double x, double y, double w, double h, double angle)
{
    // Local (u, v) is turned by the angle and then shifted, so local (0, 0) lands exactly on (x,
    // y). With (100, 200), w = 20 and an angle of 30 degrees, the long side runs from (100, 200)
    // to about (117.32, 210).
    const double c = std::cos(angle), s = std::sin(angle);
    auto at = [&](double u, double v) { return Point(x + u * c - v * s, y + u * s + v * c); };
    return {at(0, h), at(0, 0), at(w, 0), at(w, h)};
}

// The returned reference points at one static vector that the next call clears and refills. Use or
// copy a ring before asking for another; two calls cannot be held side by side. The member index
// matters only for a multipolygon.
const std::vector<Point>& exterior(const Geometry* g, std::size_t member = 0)
{
    static std::vector<Point> out;
    out.clear();
    const Geometries::Polygon* p = g->getGeometryType() == Geometries::GeometryType_MultiPolygon
                                       ? static_cast<const Geometries::MultiPolygon*>(g)->getPolygon(member)
                                       : static_cast<const Geometries::Polygon*>(g);
    const auto& points = p->getExteriorRing()->getPoints();
    // Stops before the closing vertex. Writing i + 1 < size rather than i < size - 1 keeps an
    // empty ring from wrapping the unsigned size around.
    for (std::size_t i = 0; i + 1 < points.size(); ++i)
        out.push_back(points[i]);
    return out;
}

// Every point of a lies within tol of a point of b, and the counts agree.
bool sameVertices(const std::vector<Point>& a, const std::vector<Point>& b, double tol)
{
    // Position in the list is not compared, so a ring that starts at another vertex still matches.
    // The tolerance applies to x and y separately, and a tolerance of 0 demands bit-for-bit equal
    // coordinates.
    if (a.size() != b.size())
        return false;
    for (const Point& p : a) {
        bool found = false;
        for (const Point& q : b)
            found = found || (std::fabs(p.getX() - q.getX()) <= tol && std::fabs(p.getY() - q.getY()) <= tol);
        if (!found)
            return false;
    }
    return true;
}

// Shoelace sum over an open ring: the modulo supplies the closing edge, and fabs makes the result
// independent of the ring's direction. Unlike sameVertices, this depends on the vertices being in
// ring order.
double ringArea(const std::vector<Point>& ring)
{
    double sum = 0;
    for (std::size_t i = 0; i < ring.size(); ++i) {
        const Point& a = ring[i];
        const Point& b = ring[(i + 1) % ring.size()];
        sum += a.getX() * b.getY() - b.getX() * a.getY();
    }
    return std::fabs(sum) / 2;
}

// Opens the protected steps.
class Probe : public BuildingSimplify {
public:
    using BuildingSimplify::adjustPerpendicularLines;
    using BuildingSimplify::deleteCollinearNode;
    using BuildingSimplify::findEqualLengthRuns;
    using BuildingSimplify::findFlagRuns;
    using BuildingSimplify::getFirstIndexToProcess;
    using BuildingSimplify::getLastMinLine;
    using BuildingSimplify::intersectSegments;
    using BuildingSimplify::isChangedRingSelfIntersecting;
    using BuildingSimplify::isRingSelfIntersecting;
    using BuildingSimplify::m_axisFlags;
    using BuildingSimplify::m_workPoints;
    using BuildingSimplify::recompute;
    using BuildingSimplify::generalizeCaseContinous;
    using BuildingSimplify::runCaseLoop;
    using BuildingSimplify::updatePointSet;
    using BuildingSimplify::Run;

    // The minus sign matters: a negative value is taken as the resolution itself, while a positive
    // one is divided by 1000. initialize must follow, because it derives the limits from the
    // resolution.
    explicit Probe(double resolution = 1.0)
    {
        setResolution(false, -resolution);
        initialize();
    }
    // Puts the ring straight into the working points, with no rotation, so test coordinates stay
    // readable. recompute has to run before adjustPerpendicularLines, and both before a test reads
    // the axis flags or asks for the next case.
    void load(const std::vector<Point>& ring)
    {
        m_workPoints = ring;
        recompute();
        adjustPerpendicularLines();
    }
};

// ---- Limits and loading -------------------------------------------------------

TEST(BuildingSimplifyTest, ResolutionAndLimits)
{
    struct Case {
        bool geographic;
        double value;
        double resolution;
    };
    // A planar 5 gives 5 / 1000 = 0.005, while -2 gives 2 unchanged. In the geographic row the
    // inner quotient is about 111319.48, so 1 becomes roughly 8.98e-9. For 0 the tolerance below
    // is also 0, so the match must be exact.
    const Case cases[] = {{true, 1, 1.0 / (4382659.0 / 39.3701) / 1000.0},
                          {false, -2, 2},
                          {false, 5, 0.005},
                          {false, 0, 0}};
    for (const Case& c : cases) {
        BuildingSimplify s;
        s.setResolution(c.geographic, c.value);
        EXPECT_NEAR(c.resolution, s.getResolution(), c.resolution * 1e-12) << c.value;
        // Only the geographic row is really tested here; for planar rows the constant is compared
        // with itself and passes trivially.
        EXPECT_NEAR(1.0 / 111319.48 / 1000.0, c.geographic ? s.getResolution() : 1.0 / 111319.48 / 1000.0, 1e-15);
    }

    BuildingSimplify s;
    // With a resolution of 2, lengths scale by 2 and areas by 4: the length limit is 3.5 * 2 = 7,
    // the area limit 1 * 4 = 4 and the area change limit 3 * 4 = 12. The angle limit is given in
    // degrees but kept in radians, and does not scale.
    s.setResolution(false, -2);
    s.initialize();
    EXPECT_NEAR(5 * kPi / 180, s.getAngleLimit(), 1e-15);
    EXPECT_DOUBLE_EQ(4.0, s.getAreaLimit());
    EXPECT_DOUBLE_EQ(7.0, s.getLenthLimit());
    EXPECT_DOUBLE_EQ(12.0, s.getAreaDifferentialLimit());
    EXPECT_DOUBLE_EQ(0.03, s.getZeroLength());
    EXPECT_DOUBLE_EQ(0.02, s.getZeroLocation());

    // Without setResolution the resolution stays 0, so each length and area limit collapses to 0
    // whatever the base values are. The angle limit alone survives, as it does not depend on the
    // resolution.
    BuildingSimplify unset;
    unset.setDefaultProperties(10, 4, 2, 5);
    unset.initialize();
    EXPECT_NEAR(10 * kPi / 180, unset.getAngleLimit(), 1e-15);
    for (double limit : {unset.getAreaLimit(), unset.getLenthLimit(), unset.getAreaDifferentialLimit(),
                         unset.getZeroLength(), unset.getZeroLocation()})
        EXPECT_EQ(0.0, limit);
}

TEST(BuildingSimplifyTest, LoadsOnlyPolygons)
{
    BuildingSimplify s;
    EXPECT_FALSE(s.setGeometry(nullptr));
    Owned point(GeometryFactory::createPoint(1, 2));
    EXPECT_FALSE(s.setGeometry(point.get()));
    Geometries::GeoVectorT<Point> line;
    line.push_back(Point(0, 0));
    line.push_back(Point(1, 1));
    Owned lineString(GeometryFactory::createLineString(line));
    EXPECT_FALSE(s.setGeometry(lineString.get()));
    // After refused loads there is nothing to generalize, and the caller gets null rather than an
    // empty geometry.
    EXPECT_EQ(nullptr, s.generalizeAreaMaintained());

    Owned square = polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    EXPECT_TRUE(s.setGeometry(square.get()));
    ASSERT_EQ(1u, s.getRingCount());
    EXPECT_EQ(4u, s.getRing(0).size()) << "the closing vertex is dropped";
    // Each member polygon gives one ring, and loading replaces the square from before: the count
    // is 2, not 3.
    Owned two = multiPolygon({{{0, 0}, {1, 0}, {1, 1}}, {{5, 5}, {6, 5}, {6, 6}, {5, 6}}});
    EXPECT_TRUE(s.setGeometry(two.get()));
    EXPECT_EQ(2u, s.getRingCount());
    // A refused load also drops what was loaded earlier, so the ring count falls back to 0.
    EXPECT_FALSE(s.setGeometry(nullptr));
    EXPECT_EQ(0u, s.getRingCount());
}

// ---- Regularisation -------------------------------------------------------------

TEST(BuildingSimplifyTest, SmallFootprintPassesUnturned)
{
    BuildingSimplify s;
    s.setResolution(false, -1);
    s.initialize();
    // The area is 1.0 * 0.8 = 0.8, just under the area limit of 1 at this resolution. That puts
    // the ring on the path that leaves it alone.
    const std::vector<Point> small = turnedRectangle(100, 200, 1.0, 0.8, 0.5);
    Owned g = polygon(small);
    ASSERT_TRUE(s.setGeometry(g.get()));
    s.preprocessAreaMaintained(false);
    // For a skipped ring the flag, angle and area all stay 0. The area entry is therefore not the
    // true footprint area of 0.8, and must be read together with the flag.
    EXPECT_EQ(0, s.getProcessedFlags()[0]);
    EXPECT_EQ(0.0, s.getRotationAngles()[0]);
    EXPECT_EQ(0.0, s.getRingAreas()[0]);
    Owned out(s.generalizeAreaMaintained());
    ASSERT_NE(nullptr, out);
    EXPECT_TRUE(sameVertices(small, exterior(out.get()), 0)) << "left exactly as loaded";
}

TEST(BuildingSimplifyTest, RectangleTurnsToItsLongSide)
{
    BuildingSimplify s;
    s.setResolution(false, -1);
    s.initialize();
    const double angle = kPi / 6;
    // The long side starts at (100, 200), which is the second vertex in the list. This shows that
    // the start of the ring and the rotation centre are found from the geometry, not taken from
    // the first vertex.
    Owned g = polygon(turnedRectangle(100, 200, 20, 8, angle));
    ASSERT_TRUE(s.setGeometry(g.get()));
    s.preprocessAreaMaintained(false);
    ASSERT_EQ(1, s.getProcessedFlags()[0]);
    // The stored angle is the turn that was applied, so it has the opposite sign to the side's own
    // direction. Turning back needs the same centre, which is the left end of the long side.
    EXPECT_NEAR(-angle, s.getRotationAngles()[0], 1e-12);
    EXPECT_NEAR(100, s.getRotationCentres()[0].getX(), 1e-12);
    EXPECT_NEAR(200, s.getRotationCentres()[0].getY(), 1e-12);
    const std::vector<Point>& ring = s.getRing(0);
    ASSERT_EQ(4u, ring.size());
    EXPECT_NEAR(100, ring[0].getX(), 1e-9) << "the ring starts at the left end of the long side";
    EXPECT_NEAR(200, ring[0].getY(), 1e-9);
    EXPECT_NEAR(120, ring[1].getX(), 1e-9);
    // Compared exactly, unlike the coordinates around it: snapping gives both ends the same y,
    // where rotation alone could leave a rounding difference.
    EXPECT_EQ(ring[0].getY(), ring[1].getY()) << "the long side is snapped horizontal";
    EXPECT_NEAR(160, s.getRingAreas()[0], 1e-9);
}

TEST(BuildingSimplifyTest, NearAxisEdgeIsSnappedAndFlagged)
{
    Probe p(1.0); // zeroLocation 0.01
    // The right edge leans by 0.006, which is under 0.01, so its two ends are given one x and the
    // edge is flagged as axis-parallel.
    p.load({{0, 0}, {20, 0}, {20.006, 10}, {0, 10}});
    EXPECT_EQ(p.m_workPoints[1].getX(), p.m_workPoints[2].getX());
    EXPECT_EQ(1, p.m_axisFlags[1]);
    // Beyond zeroLocation the near-right corner is squared instead: the
    // corner moves to the foot of the next vertex on the horizontal edge.
    Probe q(1.0);
    // Here the lean is 0.02, above 0.01. The corner (20, 0) moves to (20.02, 0), so the edge ends
    // up vertical and flagged all the same, but by moving the corner to the upper vertex.
    q.load({{0, 0}, {20, 0}, {20.02, 10}, {0, 10}});
    EXPECT_EQ(20.02, q.m_workPoints[1].getX());
    EXPECT_EQ(0.0, q.m_workPoints[1].getY());
    EXPECT_EQ(1, q.m_axisFlags[1]);
}

TEST(BuildingSimplifyTest, NearStraightVerticesGoDownToFour)
{
    struct Case {
        std::vector<Point> ring;
        std::size_t left;
    };
    // The default angle tolerance is 5 degrees. In the second ring each middle vertex bends by
    // only about 0.6 degrees, so six vertices become four. The last ring shows the floor: four
    // vertices are not reduced further, however straight one of them is.
    const Case cases[] = {
        // 179 degrees at (10, 0.0873) goes.
        {{{0, 0}, {10, 0.0873}, {20, 0}, {20, 10}, {0, 10}}, 4},
        // two near-straight vertices on a four-vertex target: both go.
        {{{0, 0}, {10, 0.05}, {20, 0}, {20, 10}, {10, 10.05}, {0, 10}}, 4},
        // a spike (corner near 0) goes too.
        {{{0, 0}, {20, 0}, {20, 10}, {10, 10}, {10.5, 30}, {10.1, 10}, {0, 10}}, 5},
        // a four-vertex ring keeps its near-straight vertex.
        {{{0, 0}, {10, 0.05}, {20, 0}, {10, 10}}, 4},
    };
    for (const Case& c : cases) {
        Probe p;
        // Filled by hand instead of through load, because load would also square the edges and
        // could move the vertices whose removal is being counted. recompute must still come first.
        p.m_workPoints = c.ring;
        p.recompute();
        p.deleteCollinearNode();
        EXPECT_EQ(c.left, p.m_workPoints.size()) << c.ring.size();
    }
}

TEST(BuildingSimplifyTest, ShortSlantedEdgeBecomesAxisParallel)
{
    BuildingSimplify s;
    s.setResolution(false, -1);
    s.initialize();
    // The cut corner (2, 10)-(0, 8) is 2.83 long, below 3.5 * sqrt 2.
    Owned g = polygon({{0, 0}, {30, 0}, {30, 10}, {2, 10}, {0, 8}});
    // The cut corner's two vertices are replaced by the single corner (0, 10), which takes the
    // ring from five vertices to four.
    ASSERT_TRUE(s.setGeometry(g.get()));
    s.preprocessAreaMaintained(false);
    EXPECT_TRUE(sameVertices({{0, 0}, {30, 0}, {30, 10}, {0, 10}}, s.getRing(0), 1e-9));

    // 5.7 long it stays.
    Owned longer = polygon({{0, 0}, {30, 0}, {30, 10}, {4, 10}, {0, 6}});
    // The same object is loaded again without another initialize: limits belong to the resolution
    // and stay valid across geometries. The slanted edge is now about 5.66 long against a bound of
    // about 4.95.
    ASSERT_TRUE(s.setGeometry(longer.get()));
    s.preprocessAreaMaintained(false);
    EXPECT_EQ(5u, s.getRing(0).size());
}

TEST(BuildingSimplifyTest, SlantedRunsAreCaseThreeOnlyWhenAsked)
{
    Probe p;
    // One horizontal edge and four long slanted ones.
    p.load({{0, 0}, {40, 0}, {50, 20}, {30, 40}, {10, 35}});
    ASSERT_EQ((std::vector<int>{1, 0, 0, 0, 0}), p.m_axisFlags);
    // Reads as case 3, starting at edge 1, over 4 edges. Passing true keeps slanted runs, so with
    // no short edge left to treat the answer is empty, which means there is nothing to do.
    EXPECT_EQ((std::vector<int>{3, 1, 4}), p.getFirstIndexToProcess(false));
    EXPECT_TRUE(p.getFirstIndexToProcess(true).empty());
}

TEST(BuildingSimplifyTest, FlagRunsWrapPastTheEnd)
{
    struct Case {
        std::vector<int> flags;
        int value, minCount;
        std::vector<std::pair<int, int> > runs;
    };
    // A run is given by its start and length, and may pass the end of the list. In the third row
    // the run 0..2 is joined by index 4 and is reported as start 4, length 4, covering 4, 0, 1, 2.
    const Case cases[] = {
        {{0, 0, 1, 0, 0, 0, 1}, 0, 3, {{3, 3}}},
        {{0, 1, 1, 0, 0}, 0, 3, {}},                // no run inside: no wrap is looked for
        {{0, 0, 0, 1, 0}, 0, 3, {{4, 4}}},          // lead run joined by the trail
        {{0, 1, 0, 0, 0}, 0, 3, {{2, 4}}},          // trail run grows by the lead
        {{1, 1, 1, 1, 1}, 1, 5, {{0, 5}}},          // the whole list
        {{0, 0, 0, 1, 0, 0, 0}, 0, 3, {{0, 3}, {4, 3}}}, // two runs: no wrap
        {{0, 0}, 0, 3, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::pair<int, int> > got;
        for (const Probe::Run& r : Probe::findFlagRuns(c.flags, c.value, c.minCount))
            got.push_back(std::make_pair(r.start, r.length));
        EXPECT_EQ(c.runs, got) << ::testing::PrintToString(c.flags);
    }
    // Seven equal lengths at indices 3 to 9 are followed, past the end, by two more at 0 and 1.
    // The result is one run of 7 + 2 = 9 from index 3, stopped on both sides by the 5.
    std::vector<std::pair<int, int> > equal;
    for (const Probe::Run& r : Probe::findEqualLengthRuns({1, 1, 5, 1, 1, 1, 1, 1, 1, 1}, 1))
        equal.push_back(std::make_pair(r.start, r.length));
    EXPECT_EQ((std::vector<std::pair<int, int> >{{3, 9}}), equal);
}

// ---- Mended faults: rotation bookkeeping and the endless loops -----------------

TEST(BuildingSimplifyTest, RingsTurnedInSeveralPassesComeBackInPlace)
{
    // With a 95 degree angle tolerance every right corner counts as nearly
    // straight, so no ring is ever right-angled enough and the rotation pass
    // repeats: each ring must still get one angle and one centre.
    // At the default resolution 0 no edge is flagged axis-parallel.
    BuildingSimplify s;
    // The base values go in before initialize, which turns them into limits. No resolution is set,
    // so the length and area limits are 0 and the footprints should come back in their original
    // shape.
    s.setDefaultProperties(95, 3.5, 1, 3);
    s.initialize();
    const std::vector<Point> first = turnedRectangle(0, 0, 30, 10, 0.4);
    const std::vector<Point> second = turnedRectangle(100, 50, 25, 12, -1.1);
    Owned g = multiPolygon({first, second});
    ASSERT_TRUE(s.setGeometry(g.get()));
    s.preprocessAreaMaintained(false);
    // One entry per ring, however often the pass repeats. Extra entries would shift the lookup,
    // and the second ring would be turned back with the wrong angle or centre.
    ASSERT_EQ(2u, s.getRotationAngles().size());
    ASSERT_EQ(2u, s.getRotationCentres().size());
    EXPECT_NEAR(-0.4, s.getRotationAngles()[0], 1e-12);
    EXPECT_NEAR(1.1, s.getRotationAngles()[1], 1e-12);
    Owned out(s.generalizeAreaMaintained());
    ASSERT_NE(nullptr, out);
    EXPECT_TRUE(sameVertices(first, exterior(out.get(), 0), 1e-9));
    EXPECT_TRUE(sameVertices(second, exterior(out.get(), 1), 1e-9));
}

TEST(BuildingSimplifyTest, CaseLoopEndsOnAStepThatChangesNothing)
{
    // The edge (0, 0)-(0, 0.005) is shorter than zeroLocation both ways, so
    // the short slanted edge after it matches the single-slanted case but
    // the case step finds no axis to snap it to.
    const std::vector<Point> ring = {{0, 0}, {0, 0.005}, {-2, 2.005}, {-2, -10}};
    Probe p;
    p.load(ring);
    // Case 1 at edge 1, the slanted edge from (0, 0.005) to (-2, 2.005), about 2.83 long and so
    // under the 4.95 bound.
    ASSERT_EQ((std::vector<int>{1, 1, 0}), p.getFirstIndexToProcess(false));
    // A step that changes nothing leaves the same case to be found again, so the loop has to stop
    // by noticing the lack of progress. The ring is then compared with tolerance 0, since nothing
    // may have moved.
    EXPECT_EQ(1, p.runCaseLoop(false));
    EXPECT_TRUE(sameVertices(ring, p.m_workPoints, 0));

    // The same ring through the public calls, where it is also rotated first: preprocessing must
    // end there too and keep all four vertices.
    BuildingSimplify s;
    s.setResolution(false, -1);
    s.initialize();
    Owned g = polygon(ring);
    ASSERT_TRUE(s.setGeometry(g.get()));
    s.preprocessAreaMaintained(false);
    EXPECT_EQ(4u, s.getRing(0).size());
}

// ---- Generalization ---------------------------------------------------------------

TEST(BuildingSimplifyTest, LongEdgedRingComesBackUnchanged)
{
    BuildingSimplify s;
    s.setResolution(false, -1);
    s.initialize();
    // Both side lengths exceed the limit of 3.5, so only the turn and the turn back act on the
    // ring. Near 5.2e6 neighbouring doubles are about 9e-10 apart, which is why the comparison
    // below allows 1e-8.
    const std::vector<Point> ring = turnedRectangle(3.5e5, 5.2e6, 20, 8, 0.7);
    Owned g = polygon(ring);
    ASSERT_TRUE(s.setGeometry(g.get()));
    s.preprocessAreaMaintained(false);
    Owned out(s.generalizeAreaMaintained());
    ASSERT_NE(nullptr, out);
    EXPECT_EQ(Geometries::GeometryType_Polygon, out->getGeometryType());
    EXPECT_TRUE(sameVertices(ring, exterior(out.get()), 1e-8));
}

TEST(BuildingSimplifyTest, StepsBecomeCornersOrBalancedLines)
{
    struct Case {
        const char* name;
        std::vector<Point> ring;
        std::vector<Point> expected;
    };
    // The corner row grows from an area of 218 to 220, within the limit of 3. The balanced row
    // keeps its 210 exactly, as 20 * 10.5.
    const Case cases[] = {
        // The 1 x 2 step costs 2 < 3 as a corner on the long edge.
        {"corner", {{0, 0}, {20, 0}, {20, 10}, {18, 10}, {18, 11}, {0, 11}}, {{0, 0}, {20, 0}, {20, 11}, {0, 11}}},
        // As a corner it would cost 10; the line through the middle keeps the area.
        {"balanced", {{0, 0}, {20, 0}, {20, 10}, {10, 10}, {10, 11}, {0, 11}},
         {{0, 0}, {20, 0}, {20, 10.5}, {0, 10.5}}},
    };
    for (const Case& c : cases) {
        BuildingSimplify s;
        s.setResolution(false, -1);
        s.initialize();
        Owned g = polygon(c.ring);
        ASSERT_TRUE(s.setGeometry(g.get()));
        s.preprocessAreaMaintained(false);
        Owned out(s.generalizeAreaMaintained());
        ASSERT_NE(nullptr, out);
        EXPECT_TRUE(sameVertices(c.expected, exterior(out.get()), 1e-9)) << c.name;
    }
}

TEST(BuildingSimplifyTest, CrossingChangeIsRejected)
{
    // The step (0, 0)-(-2, 0)-(-2, 1) would be squared by raising (0, 0) to
    // (0, 1), which cuts through the wing whose underside runs at y = 0.5.
    const std::vector<Point> ring = {{-20, -10}, {15, -10}, {15, 5}, {-1, 5}, {-1, 0.5}, {10, 0.5},
                                     {10, -5},   {0, -5},   {0, 0},  {-2, 0}, {-2, 1},   {-20, 1}};
    BuildingSimplify s;
    s.setResolution(false, -1);
    s.initialize();
    Owned g = polygon(ring);
    ASSERT_TRUE(s.setGeometry(g.get()));
    // Confirms that the input itself is uncrossed; otherwise a valid result would say nothing
    // about the rejected change.
    ASSERT_FALSE(Probe::isRingSelfIntersecting(s.getRing(0)));
    s.preprocessAreaMaintained(false);
    Owned out(s.generalizeAreaMaintained());
    ASSERT_NE(nullptr, out);
    EXPECT_EQ(1, GeosBridge::GeometryAlgo::isValid(out.get()));
    // The result may differ from the recorded ring area only by less than the area change limit, 3
    // at this resolution. Validity alone would also accept a footprint that had lost a large part.
    EXPECT_LT(std::fabs(ringArea(exterior(out.get())) - s.getRingAreas()[0]), 3.0);

    // The crossing tests themselves, whole and from the changed edges.
    std::vector<Point> crossed = ring;
    // Builds the rejected change by hand: vertex 8 is raised to (0, 1) and the two step vertices
    // after it are removed. The edge from (0, -5) to (0, 1) then cuts the wing's underside at (0,
    // 0.5).
    crossed[8] = Point(0, 1);
    crossed.erase(crossed.begin() + 9, crossed.begin() + 11);
    EXPECT_TRUE(Probe::isRingSelfIntersecting(crossed));
    EXPECT_TRUE(Probe::isChangedRingSelfIntersecting(ring, crossed));
    std::vector<Point> fine = ring;
    // A small shift of one step vertex changes two edges, yet touches no others, so a change as
    // such must not count as a crossing.
    fine[9] = Point(-2, 0.2);
    EXPECT_FALSE(Probe::isChangedRingSelfIntersecting(ring, fine));
    // An empty ring is reported as crossing, so a change that leaves no vertices counts as
    // unusable.
    EXPECT_TRUE(Probe::isRingSelfIntersecting({}));
}

TEST(BuildingSimplifyTest, SegmentMeetings)
{
    struct Case {
        Point a, b, c, d;
        int expected;
    };
    // The result is 0 for no meeting, 1 for a single common point and 2 for a shared stretch.
    // Collinear segments can give any of the three. A zero-length segment gives 0 even when it
    // lies on the other one. The last row repeats a plain crossing at large coordinates, where
    // products of coordinates lose digits.
    const Case cases[] = {
        {{0, 0}, {2, 2}, {0, 2}, {2, 0}, 1},  // crossing
        {{0, 0}, {2, 0}, {1, 0}, {1, 5}, 1},  // touching
        {{0, 0}, {2, 0}, {1, 0}, {3, 0}, 2},  // collinear overlap
        {{0, 0}, {2, 0}, {2, 0}, {3, 0}, 1},  // collinear, one shared end
        {{0, 0}, {2, 0}, {3, 0}, {4, 0}, 0},  // collinear apart
        {{0, 0}, {0, 2}, {1, 0}, {1, 2}, 0},  // parallel verticals
        {{0, 0}, {0, 0}, {0, 0}, {1, 1}, 0},  // degenerate
        {{5e5, 5e6}, {5e5 + 1, 5e6 + 1}, {5e5, 5e6 + 1}, {5e5 + 1, 5e6}, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, Probe::intersectSegments(c.a, c.b, c.c, c.d))
            << c.a.getX() << "," << c.a.getY() << " " << c.c.getX() << "," << c.c.getY();
}

TEST(BuildingSimplifyTest, NextCandidateSkipsRejectedEdges)
{
    // Edge 1 is the shortest but is already marked as unavailable, so the search has to pass over
    // it.
    std::vector<bool> candidates = {true, false, true, true};
    double length = 0;
    int edge = 0;
    Probe::getLastMinLine({3, 1, 2, 2}, length, edge, candidates);
    EXPECT_EQ(2, edge) << "edge 1 was rejected; the first of equal lengths wins";
    EXPECT_EQ(2.0, length);
    // Picking an edge clears its candidate mark, so repeated calls walk through the rest by
    // length: 2, then 3, then 0.
    EXPECT_FALSE(candidates[2]);
    Probe::getLastMinLine({3, 1, 2, 2}, length, edge, candidates);
    EXPECT_EQ(3, edge);
    Probe::getLastMinLine({3, 1, 2, 2}, length, edge, candidates);
    EXPECT_EQ(0, edge);
    Probe::getLastMinLine({3, 1, 2, 2}, length, edge, candidates);
    // Once no candidate is left, both outputs become -1. Callers must test for this before using
    // the edge as an index.
    EXPECT_EQ(-1, edge);
    EXPECT_EQ(-1.0, length);
}

TEST(BuildingSimplifyTest, ReplacementsWrapPastTheEnd)
{
    // Vertex k of the ten-vertex ring is (k, 0); new points are (-1, j).
    struct Case {
        int type, e, start, count, made;
        std::vector<int> kept;
    };
    // Type 1 removes four vertices, types 2 and 3 the two ends of edge e. For type 4, a run of 6
    // from 7 removes the seven vertices 7, 8, 9, 0, 1, 2, 3. A run of 8 from 2 removes only 2 to 9
    // and keeps its end vertex 0. When the removed range passes the end, the new points are
    // appended and the ring starts at the first kept vertex.
    const Case cases[] = {
        {1, 4, -1, -1, 2, {0, 1, 2, -1, -1, 7, 8, 9}},     // e-1 .. e+2 by two points in place
        {1, 0, -1, -1, 2, {3, 4, 5, 6, 7, 8, -1, -1}},     // from the last vertex on: appended
        {2, 3, -1, -1, 1, {0, 1, 2, -1, 5, 6, 7, 8, 9}},
        {3, 9, -1, -1, 1, {1, 2, 3, 4, 5, 6, 7, 8, -1}},
        {4, 0, 7, 6, 3, {4, 5, 6, -1, -1, -1}},            // a run of six over the end
        {4, 0, 2, 8, 4, {0, 1, -1, -1, -1, -1}},           // eight edges keep their end vertex
    };
    for (const Case& c : cases) {
        Probe p;
        for (int k = 0; k < 10; ++k)
            p.m_workPoints.push_back(Point(k, 0));
        std::vector<Point> list;
        for (int j = 0; j < c.made; ++j)
            list.push_back(Point(-1, j));
        p.updatePointSet(list, c.type, c.e, c.start, c.count);
        std::vector<int> got;
        for (const Point& q : p.m_workPoints)
            got.push_back(static_cast<int>(q.getX()));
        EXPECT_EQ(c.kept, got) << "type " << c.type << " e " << c.e << " start " << c.start;
        int next = 0;
        // Old vertices have x >= 0, so x = -1 picks out the new ones, and their y is the index
        // they were given. A reversed insertion would pass the check on x and fail here.
        for (const Point& q : p.m_workPoints) {
            if (q.getX() == -1) {
                EXPECT_EQ(next, q.getY()) << "new points keep their order";
                ++next;
            }
        }
    }
}

TEST(BuildingSimplifyTest, StaircasesHalveTheirSteps)
{
    // Unit steps down to the left from (10, 10), starting vertical or
    // horizontal; the new staircase ends on the line of the edge after it.
    struct Case {
        bool vertical;
        int count;
        std::vector<Point> made;
    };
    // The first line moves in by half a step, from x = 10 to 9.5, and the following steps are two
    // units long. Six edges end at (7, 7) and the last edge after them is vertical in pattern, so
    // the last point lies on x = 7.
    const Case cases[] = {
        {true, 6, {{9.5, 10}, {9.5, 8}, {7, 8}}},
        {true, 9, {{9.5, 10}, {9.5, 8}, {7.5, 8}, {7.5, 5}}},
        {false, 6, {{10, 9.5}, {8, 9.5}, {8, 7}}},
        {true, 10, {{9.5, 10}, {9.5, 8}, {7.5, 8}, {7.5, 6}, {5, 6}}},
    };
    for (const Case& c : cases) {
        Probe p;
        Point q(10, 10);
        // A run of count edges needs count + 1 vertices, hence the <=. Edges alternate between
        // down and left, beginning with the direction the row asks for.
        for (int j = 0; j <= c.count; ++j) {
            p.m_workPoints.push_back(q);
            q = (j % 2 == 0) == c.vertical ? Point(q.getX(), q.getY() - 1) : Point(q.getX() - 1, q.getY());
        }
        // One more vertex after the run, so that the run's last vertex is not also the end of the
        // list.
        p.m_workPoints.push_back(Point(0, 0));
        std::vector<Point> made;
        p.generalizeCaseContinous(0, c.count, made);
        ASSERT_EQ(c.made.size(), made.size()) << c.count;
        for (std::size_t i = 0; i < made.size(); ++i) {
            EXPECT_EQ(c.made[i].getX(), made[i].getX()) << c.count << " point " << i;
            EXPECT_EQ(c.made[i].getY(), made[i].getY()) << c.count << " point " << i;
        }
    }
}

TEST(BuildingSimplifyTest, SixEqualStepsBecomeThreePoints)
{
    BuildingSimplify s;
    // The unit steps are below the length limit of 1.75. Replacing them takes the area from 194 to
    // 195, a change of 1 that fits under the limit of 2.
    s.setDefaultProperties(5, 3.5, 1, 8); // at 0.5: length 1.75, area change 2
    s.setResolution(false, -0.5);
    s.initialize();
    Owned g = polygon({{0, 0}, {20, 0}, {20, 10}, {3, 10}, {3, 9}, {2, 9}, {2, 8}, {1, 8}, {1, 7}, {0, 7}});
    ASSERT_TRUE(s.setGeometry(g.get()));
    s.preprocessAreaMaintained(false);
    Owned out(s.generalizeAreaMaintained());
    ASSERT_NE(nullptr, out);
    EXPECT_TRUE(sameVertices({{0, 0}, {20, 0}, {20, 10}, {2.5, 10}, {2.5, 8}, {0, 8}}, exterior(out.get()), 1e-12));
}

TEST(BuildingSimplifyTest, MultipolygonKeepsItsMembersWithoutHoles)
{
    BuildingSimplify s;
    s.setResolution(false, -1);
    s.initialize();
    const std::vector<Point> stepped = {{0, 0}, {20, 0}, {20, 10}, {18, 10}, {18, 11}, {0, 11}};
    const std::vector<Point> tiny = {{50, 50}, {50.5, 50}, {50.5, 50.5}, {50, 50.5}};
    const std::vector<Point> plain = turnedRectangle(100, 0, 20, 8, 0.3);
    Geometries::MultiPolygon* multi = GeometryFactory::createMultiPolygon();
    for (const auto& ring : {stepped, tiny, plain})
        multi->addPolygon(makePolygon(ring), true);
    // This ring does not pass through makePolygon, so its closing vertex is listed explicitly.
    Geometries::GeoVectorT<Point> hole;
    for (const Point& p : std::vector<Point>{{5, 2}, {5, 4}, {7, 4}, {7, 2}, {5, 2}})
        hole.push_back(p);
    multi->getPolygon(0)->addInteriorRing(GeometryFactory::createLinearRing(std::move(hole)), true);
    Owned g(multi);
    ASSERT_TRUE(s.setGeometry(g.get()));
    s.preprocessAreaMaintained(false);
    // The tiny square has an area of 0.25, under the limit of 1, and is skipped. It still keeps
    // its place, so flags, angles and result members share one index.
    EXPECT_EQ((std::vector<int>{1, 0, 1}), s.getProcessedFlags());
    Owned out(s.generalizeAreaMaintained());
    ASSERT_NE(nullptr, out);
    ASSERT_EQ(Geometries::GeometryType_MultiPolygon, out->getGeometryType());
    const Geometries::MultiPolygon* result = static_cast<const Geometries::MultiPolygon*>(out.get());
    ASSERT_EQ(3u, result->getCount());
    // The hole added above is gone from the result: only exterior rings are carried through.
    EXPECT_EQ(0u, result->getPolygon(0)->getInteriorRingsCount());
    EXPECT_TRUE(sameVertices({{0, 0}, {20, 0}, {20, 11}, {0, 11}}, exterior(out.get(), 0), 1e-9));
    EXPECT_TRUE(sameVertices(tiny, exterior(out.get(), 1), 0));
    EXPECT_TRUE(sameVertices(plain, exterior(out.get(), 2), 1e-9));

    // A copy owns its own source and gives the same result.
    BuildingSimplify copy(s);
    BuildingSimplify assigned;
    assigned = copy;
    // Generalizes straight away, without another load or preprocess, so the copies must carry the
    // prepared rings, flags, angles and centres along with the source geometry.
    Owned again(assigned.generalizeAreaMaintained());
    ASSERT_NE(nullptr, again);
    EXPECT_EQ(3u, static_cast<const Geometries::MultiPolygon*>(again.get())->getCount());
}

} // namespace
