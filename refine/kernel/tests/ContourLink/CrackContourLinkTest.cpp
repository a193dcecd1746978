// Cracked contours joined along their neighbours, closed along rings and
// joined across partition polygons; the gap fill's steep-crossing rule.

#include <RefineKernel/ContourLink/CrackContourLink.h>

#include "ContourLink/CrackContourLink/ContourGapFill.h"

#include <CartoKernel/index/GeometryRTree.h>

#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace {

using CartoKernel::GeometryRTree;
using Geometries::Geometry;
using Geometries::GeometryFactory;
using Geometries::LineString;
using Geometries::Point;

typedef std::vector<Point> CrackLinkPoints;

Geometries::GeoVectorT<Point> crackLinkVertices(const CrackLinkPoints& points)
{
    Geometries::GeoVectorT<Point> out;
    for (const Point& p : points)
        out.push_back(p);
    return out;
}

// Lines that count how many of them are alive.
class CrackLinkCountedLine : public LineString {
public:
    explicit CrackLinkCountedLine(const PointVector& points) : LineString(points) { ++s_live; }
    ~CrackLinkCountedLine() override { --s_live; }
    static int s_live;
};
int CrackLinkCountedLine::s_live = 0;

CrackLinkPoints crackLinkRow(double x0, double x1, double step, double y)
{
    CrackLinkPoints points;
    for (double x = x0; x <= x1 + 1e-9; x += step)
        points.emplace_back(x, y);
    return points;
}

// Counter-clockwise points of a circle from one angle to another (degrees).
CrackLinkPoints crackLinkArc(double radius, double from, double to, double step)
{
    CrackLinkPoints points;
    const double sign = to >= from ? 1 : -1;
    for (double a = from; sign * (to - a) >= -1e-9; a += sign * step) {
        const double r = a * M_PI / 180;
        points.emplace_back(radius * std::cos(r), radius * std::sin(r));
    }
    // A full turn ends exactly where it starts.
    if (std::fabs(std::fabs(to - from) - 360) < 1e-9)
        points.back() = points.front();
    return points;
}

CrackLinkPoints crackLinkShift(CrackLinkPoints points, double dx, double dy)
{
    for (Point& p : points)
        p = Point(p.getX() + dx, p.getY() + dy);
    return points;
}

// An index, a kernel and the lines put into both. The kernel frees what it
// took out of the index; the scene frees what the index still holds.
struct CrackLinkScene {
    GeometryRTree* index = GeometryRTree::create();
    CrackContourLink link;
    std::vector<Geometry*> unindexed;

    CrackLinkScene()
    {
        link.setGeometryRTree(index);
        link.setContourInterval(10);
        link.setBufferDistance(10);
    }
    ~CrackLinkScene()
    {
        link.reset();
        GeometryRTree::GeometryList held;
        index->search(held);
        for (Geometry* g : held)
            GeometryFactory::destoryGeometry(g);
        for (Geometry* g : unindexed)
            GeometryFactory::destoryGeometry(g);
        GeometryRTree::destroy(index);
    }

    LineString* add(const CrackLinkPoints& points, double elevation, int featureId, bool counted = false)
    {
        const Geometries::GeoVectorT<Point> vertices = crackLinkVertices(points);
        LineString* line = counted ? new CrackLinkCountedLine(vertices) : GeometryFactory::createLineString(vertices);
        index->insert(line, featureId, 7);
        link.addGeometryElevation(line, elevation);
        return line;
    }
    LineString* addWithoutElevation(const CrackLinkPoints& points, int featureId)
    {
        LineString* line = GeometryFactory::createLineString(crackLinkVertices(points));
        index->insert(line, featureId, 7);
        return line;
    }
    Geometry* polygon(double x0, double y0, double x1, double y1)
    {
        const Geometries::GeoVectorT<Point> ring = crackLinkVertices(
            {Point(x0, y0), Point(x1, y0), Point(x1, y1), Point(x0, y1), Point(x0, y0)});
        Geometries::LinearRing* exterior = GeometryFactory::createLinearRing(ring);
        Geometry* p = GeometryFactory::createPolygon(exterior, true);
        unindexed.push_back(p);
        link.addPartitionPolygon(p);
        return p;
    }

    std::vector<Geometry*> held()
    {
        GeometryRTree::GeometryList out;
        index->search(out);
        return std::vector<Geometry*>(out.begin(), out.end());
    }
    bool holds(const Geometry* g)
    {
        const std::vector<Geometry*> all = held();
        return std::find(all.begin(), all.end(), g) != all.end();
    }
    // The indexed lines that were not given to the scene.
    std::vector<LineString*> made(const std::vector<const Geometry*>& given)
    {
        std::vector<LineString*> out;
        for (Geometry* g : held())
            if (std::find(given.begin(), given.end(), g) == given.end())
                out.push_back(static_cast<LineString*>(g));
        return out;
    }
    int featureOf(const Geometry* g)
    {
        int feature = -1, layer = -1;
        index->search(g, feature, layer);
        return feature;
    }
};

bool crackLinkHasVertex(const LineString* line, const Point& p, double tolerance = 1e-6)
{
    for (const Point& v : line->getPoints())
        if (Point::Equal(v, p, tolerance))
            return true;
    return false;
}

// Every vertex of the piece appears in the line, in one run, forwards or
// backwards.
bool crackLinkRunsThrough(const LineString* line, const LineString* piece)
{
    const auto& all = line->getPoints();
    const auto& part = piece->getPoints();
    for (int pass = 0; pass < 2; ++pass) {
        for (std::size_t i = 0; i + part.size() <= all.size(); ++i) {
            bool same = true;
            for (std::size_t j = 0; j < part.size() && same; ++j) {
                const Point& q = pass == 0 ? part[j] : part[part.size() - 1 - j];
                same = all[i + j] == q;
            }
            if (same)
                return true;
        }
    }
    return false;
}

// ---- The run and the linking ------------------------------------------------

TEST(CrackContourLinkTest, ProcessRefusesMissingSettingsAndChangesNothing)
{
    struct Case {
        const char* name;
        double buffer;
        double interval;
        bool elevations;
    };
    const Case cases[] = {
        {"no buffer distance", 0, 10, true},
        {"no interval", 10, 0, true},
        {"no elevations", 10, 10, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CrackLinkScene scene;
        scene.link.setBufferDistance(c.buffer);
        scene.link.setContourInterval(c.interval);
        if (c.elevations) {
            scene.add(crackLinkRow(0, 100, 10, 0), 110, 1);
            scene.add(crackLinkRow(0, 40, 10, 5), 100, 2);
            scene.add(crackLinkRow(60, 100, 10, 5), 100, 3);
        } else {
            scene.addWithoutElevation(crackLinkRow(0, 100, 10, 0), 1);
            scene.addWithoutElevation(crackLinkRow(0, 40, 10, 5), 2);
            scene.addWithoutElevation(crackLinkRow(60, 100, 10, 5), 3);
        }
        EXPECT_FALSE(scene.link.process());
        EXPECT_EQ(scene.held().size(), 3u);
        for (Geometry* g : scene.held())
            EXPECT_LE(static_cast<LineString*>(g)->getPointsCount(), 11u);
    }
}

TEST(CrackContourLinkTest, PiecesAlongANeighbourBecomeOneLineWithTheFirstPiecesRecord)
{
    CrackLinkScene scene;
    LineString* neighbour = scene.add(crackLinkRow(0, 100, 10, 0), 110, 1);
    // Ends between the neighbour's vertices, so that snapping shows.
    LineString* first = scene.add(crackLinkRow(3, 43, 10, 5), 100, 2);
    LineString* second = scene.add(crackLinkRow(57, 97, 10, 5), 100, 3);
    const CrackLinkPoints firstPoints(first->getPoints().begin(), first->getPoints().end());
    EXPECT_TRUE(scene.link.process());

    ASSERT_EQ(scene.held().size(), 2u);
    EXPECT_TRUE(scene.holds(neighbour));
    const std::vector<LineString*> made = scene.made({neighbour});
    ASSERT_EQ(made.size(), 1u);
    LineString* joined = made[0];
    EXPECT_EQ(scene.featureOf(joined), 2);
    double elevation = 0;
    ASSERT_TRUE(scene.link.getElevation(joined, elevation));
    EXPECT_EQ(elevation, 100);
    EXPECT_TRUE(crackLinkRunsThrough(joined, first));
    EXPECT_TRUE(crackLinkRunsThrough(joined, second));
    EXPECT_EQ(joined->getStart(), Point(3, 5));
    EXPECT_EQ(joined->getEnd(), Point(97, 5));
    // The gap 43..57 follows the neighbour at 5: a point beside the
    // neighbour's vertex at 50.
    EXPECT_TRUE(crackLinkHasVertex(joined, Point(50, 5), 1e-9));
    for (const Point& p : joined->getPoints())
        EXPECT_NEAR(p.getY(), 5, 1e-9);
    // The neighbour gained vertices at the projections of the pieces' ends.
    for (double x : {3.0, 43.0, 57.0, 97.0})
        EXPECT_TRUE(crackLinkHasVertex(neighbour, Point(x, 0))) << x;
    // The pieces the kernel took out are its own now, and left as they were.
    EXPECT_EQ(CrackLinkPoints(first->getPoints().begin(), first->getPoints().end()), firstPoints);
}

TEST(CrackContourLinkTest, ReversedPieceIsReadBackwardsAndLeftAsItIs)
{
    CrackLinkScene scene;
    LineString* neighbour = scene.add(crackLinkRow(0, 100, 10, 0), 110, 1);
    CrackLinkPoints backwards = crackLinkRow(0, 40, 10, 5);
    std::reverse(backwards.begin(), backwards.end());
    LineString* first = scene.add(backwards, 100, 2);
    scene.add(crackLinkRow(60, 100, 10, 5), 100, 3);
    EXPECT_TRUE(scene.link.process());
    const std::vector<LineString*> made = scene.made({neighbour});
    ASSERT_EQ(made.size(), 1u);
    const LineString* joined = made[0];
    EXPECT_EQ(joined->getStart(), Point(0, 5));
    EXPECT_EQ(joined->getEnd(), Point(100, 5));
    for (std::size_t i = 1; i < joined->getPointsCount(); ++i)
        EXPECT_GT(joined->getPoint(i).getX(), joined->getPoint(i - 1).getX());
    EXPECT_EQ(CrackLinkPoints(first->getPoints().begin(), first->getPoints().end()), backwards);
    EXPECT_EQ(scene.featureOf(joined), 2);
}

TEST(CrackContourLinkTest, NeighbourElevationsAndOverlapsDecideWhichPiecesJoin)
{
    struct Case {
        const char* name;
        double neighbourElevation;
        double pieceElevation;
        double interval;
        // The second piece's x range at y 5.
        double secondFrom, secondTo;
        // Another line at the neighbouring elevation, lying beside the pieces.
        bool loneNeighbourLevelLine;
        bool joined;
    };
    const double summed = 0.1 + 0.2; // 0.30000000000000004
    const Case cases[] = {
        {"one interval up", 110, 100, 10, 60, 100, false, true},
        {"one interval down", 90, 100, 10, 60, 100, false, true},
        {"two intervals with the level between missing", 120, 100, 10, 60, 100, false, true},
        {"two intervals, one line of the level between", 120, 100, 10, 60, 100, true, false},
        {"three intervals", 130, 100, 10, 60, 100, false, false},
        {"interval summed from decimals misses", summed, 0.2, 0.1, 60, 100, false, false},
        {"overlap ratios 0.04 and 0.04 drop the piece", 110, 100, 10, 96, 196, false, false},
        {"overlap ratio 0.05 keeps the piece", 110, 100, 10, 95, 295, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CrackLinkScene scene;
        scene.link.setContourInterval(c.interval);
        LineString* neighbour = scene.add(crackLinkRow(0, 100, 10, 0), c.neighbourElevation, 1);
        scene.add(crackLinkRow(10, 50, 10, 5), c.pieceElevation, 2);
        scene.add(crackLinkRow(c.secondFrom, c.secondTo, 5, 5), c.pieceElevation, 3);
        std::vector<const Geometry*> given{neighbour};
        if (c.loneNeighbourLevelLine)
            given.push_back(scene.add(crackLinkRow(0, 100, 10, -8), 110, 4));
        EXPECT_TRUE(scene.link.process());
        const std::size_t lines = c.loneNeighbourLevelLine ? 4 : 3;
        EXPECT_EQ(scene.held().size(), c.joined ? lines - 1 : lines);
        if (c.joined) {
            const std::vector<LineString*> made = scene.made(given);
            ASSERT_EQ(made.size(), 1u);
            EXPECT_EQ(scene.featureOf(made[0]), 2);
        }
    }
}

TEST(CrackContourLinkTest, ASinglePieceIsNotJoined)
{
    CrackLinkScene scene;
    scene.add(crackLinkRow(0, 100, 10, 0), 110, 1);
    LineString* piece = scene.add(crackLinkRow(10, 60, 10, 5), 100, 2);
    EXPECT_TRUE(scene.link.process());
    EXPECT_EQ(scene.held().size(), 2u);
    EXPECT_TRUE(scene.holds(piece));
}

TEST(CrackContourLinkTest, RefusedJoinsLeaveTheIndexAsItWas)
{
    struct Case {
        const char* name;
        CrackLinkPoints firstPiece;
        CrackLinkPoints secondPiece;
        // A line of no elevation across the gap.
        bool barrier;
    };
    const Case cases[] = {
        // Both pieces start over the neighbour's vertex at 10: no order.
        {"same lower snapped vertex", crackLinkRow(10, 40, 10, 5), crackLinkRow(10, 30, 10, 6), false},
        {"fill meets another line", crackLinkRow(0, 40, 10, 5), crackLinkRow(60, 100, 10, 5), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CrackLinkScene scene;
        LineString* neighbour = scene.add(crackLinkRow(0, 100, 10, 0), 110, 1);
        LineString* first = scene.add(c.firstPiece, 100, 2);
        LineString* second = scene.add(c.secondPiece, 100, 3);
        std::size_t lines = 3;
        if (c.barrier) {
            scene.addWithoutElevation({Point(50, 2), Point(50, 8)}, 9);
            ++lines;
        }
        // A second neighbour on the far side finds the same pieces again:
        // they failed for the run and are passed over.
        LineString* far = scene.add(crackLinkRow(-20, 120, 10, 10), 110, 4);
        ++lines;
        EXPECT_TRUE(scene.link.process());
        EXPECT_EQ(scene.held().size(), lines);
        EXPECT_TRUE(scene.holds(first));
        EXPECT_TRUE(scene.holds(second));
        EXPECT_TRUE(scene.holds(neighbour));
        EXPECT_TRUE(scene.holds(far));
    }
}

TEST(CrackContourLinkTest, AGapAlongTwoVerticesIsBridgedStraight)
{
    struct Case {
        const char* name;
        double neighbourStep;
        std::size_t fillPoints;
    };
    // Pieces 0..40 and 60..100 (five vertices each); the neighbour gains
    // vertices at 40 and 60, so that a step of 100 leaves no vertex between.
    const Case cases[] = {
        {"two vertices", 100, 0},
        {"vertices every 10", 10, 1},
        {"vertices every 5", 5, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CrackLinkScene scene;
        LineString* neighbour = scene.add(crackLinkRow(0, 100, c.neighbourStep, 0), 110, 1);
        scene.add(crackLinkRow(0, 40, 10, 5), 100, 2);
        scene.add(crackLinkRow(60, 100, 10, 5), 100, 3);
        EXPECT_TRUE(scene.link.process());
        const std::vector<LineString*> made = scene.made({neighbour});
        ASSERT_EQ(made.size(), 1u);
        EXPECT_EQ(made[0]->getPointsCount(), 10 + c.fillPoints);
    }
}

TEST(CrackContourLinkTest, AJoinedLineShorterThanEveryEntryIsNotListedAgain)
{
    // Two long pieces at 90 lie along the line the pieces at 100 become;
    // only that line could order them, and it is not listed.
    CrackLinkScene scene;
    scene.add(crackLinkRow(0, 100, 10, 0), 110, 1);
    scene.add(crackLinkRow(10, 40, 10, 5), 100, 2);
    scene.add(crackLinkRow(60, 90, 10, 5), 100, 3);
    LineString* left = scene.add(crackLinkRow(-100, 45, 5, 10), 90, 4);
    LineString* right = scene.add(crackLinkRow(55, 200, 5, 10), 90, 5);
    EXPECT_TRUE(scene.link.process());
    EXPECT_EQ(scene.held().size(), 4u);
    EXPECT_TRUE(scene.holds(left));
    EXPECT_TRUE(scene.holds(right));
}

// ---- The steep-crossing rule of the gap fill ---------------------------------

TEST(CrackContourLinkTest, SteepCrossingsPullTheEndAnchorBack)
{
    struct Case {
        const char* name;
        CrackLinkPoints reference;
        Point a, b;
        std::size_t fillPoints;
    };
    // A line at 1 degree; the chord from one unit above its start to one
    // unit below its vertex 10 runs at about 359.85 degrees: nearly
    // parallel, so every inner vertex gets a point.
    CrackLinkPoints tilted;
    const double rise = std::tan(M_PI / 180);
    for (int i = 0; i <= 10; ++i)
        tilted.emplace_back(10.0 * i, 10.0 * i * rise);
    const Point normal(-std::sin(M_PI / 180), std::cos(M_PI / 180));
    const Point tiltedA(tilted[0].getX() + normal.getX(), tilted[0].getY() + normal.getY());
    const Point tiltedB(tilted[10].getX() - normal.getX(), tilted[10].getY() - normal.getY());
    // A hook: along y = 0 to 40 in steps of 2, then back at y = -10. The
    // chord from below the start crosses the shortcut to vertex 22 steeply;
    // the distance to b stops falling at vertex 15, above b.
    CrackLinkPoints hook = crackLinkRow(0, 40, 2, 0);
    for (double x : {40.0, 30.0, 20.0, 10.0})
        hook.emplace_back(x, -10);
    CrackLinkPoints hookBackwards(hook.rbegin(), hook.rend());
    const Case cases[] = {
        {"359 against 1 degree is not steep", tilted, tiltedA, tiltedB, 9},
        {"steep, walking up", hook, Point(-5, -14), Point(30, -6), 14},
        {"steep, walking down", hookBackwards, Point(-5, -14), Point(30, -6), 14},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LineString* reference =
            GeometryFactory::createLineString(crackLinkVertices(c.reference));
        ContourGapFill::PointList points;
        ContourGapFill::fillGapAlongContour(reference, c.a, c.b, 0.001, nullptr, points);
        EXPECT_EQ(points.size(), c.fillPoints);
        // Within the pulled back stretch, never beyond the vertex above b.
        for (const Point& p : points)
            EXPECT_LT(p.getX(), c.b.getX() + 1e-9);
        GeometryFactory::destoryGeometry(reference);
    }
}

// Pieces along a ring neighbour, one of them over the ring's seam: they are
// ordered by where each starts on the ring from its seam, and each runs the
// shorter way round, whichever way the ring is walked.
TEST(CrackContourLinkTest, PiecesAlongARingAreOrderedFromItsSeam)
{
    // A ring of 16 vertices on a circle of radius 100, seam at angle 0.
    const auto onCircle = [](double degrees, double radius) {
        return Point(radius * std::cos(degrees * M_PI / 180), radius * std::sin(degrees * M_PI / 180));
    };
    for (const bool walkedBack : {false, true}) {
        SCOPED_TRACE(walkedBack);
        Geometries::GeoVectorT<Point> ringPoints;
        for (int k = 0; k <= 16; ++k)
            ringPoints.push_back(onCircle((walkedBack ? -1 : 1) * 22.5 * (k % 16), 100));
        LineString* ring = GeometryFactory::createLineString(ringPoints);
        // Pieces just inside the ring: 30-150, 170-300 and 320-10 over the seam.
        const auto piece = [&](double from, double to) {
            Geometries::GeoVectorT<Point> points;
            for (double a = from; a <= to + 1e-9; a += 10)
                points.push_back(onCircle(walkedBack ? -a : a, 99.9));
            return GeometryFactory::createLineString(points);
        };
        LineString* overSeam = piece(320, 370);
        LineString* first = piece(30, 150);
        LineString* second = piece(170, 300);
        // A ring cut in two: its longer piece covers more than half of the
        // ring and still runs its own way.
        LineString* longer = piece(170, 370);
        std::vector<LineString*> ordered;
        std::vector<bool> reversed;
        ASSERT_TRUE(ContourGapFill::orderPiecesAlongContour(ring, {overSeam, second, first}, 1.0, ordered,
                                                            reversed));
        EXPECT_EQ(ordered, (std::vector<LineString*>{first, second, overSeam}));
        EXPECT_EQ(reversed, (std::vector<bool>{false, false, false}));
        ordered.clear();
        reversed.clear();
        ASSERT_TRUE(ContourGapFill::orderPiecesAlongContour(ring, {longer, first}, 1.0, ordered, reversed));
        EXPECT_EQ(ordered, (std::vector<LineString*>{first, longer}));
        EXPECT_EQ(reversed, (std::vector<bool>{false, false}));
        for (LineString* line : {ring, overSeam, first, second, longer})
            GeometryFactory::destoryGeometry(line);
    }
}

// ---- Rings --------------------------------------------------------------------

TEST(CrackContourLinkTest, AnOpenContourBesideARingIsClosedAlongIt)
{
    struct Case {
        const char* name;
        double from, to;
        // The angle in the middle of the gap.
        double gapMiddle;
        double step;
        // The gap lies between two ring vertices and is bridged straight:
        // no vertex is made in its middle.
        bool straight;
    };
    const Case cases[] = {
        // The midpoint (180) projects between the ends' projections: the
        // fill takes the other part of the ring, across its seam.
        {"gap across the ring's seam", 20, 340, 0, 10, false},
        // The open line runs across the seam; the gap is between the ends.
        {"gap between the ends' projections", 200, 520, 180, 10, false},
        // The gap from 3 to 7 degrees has no vertex of the ring (one every
        // 10 degrees) beside it.
        {"a crack shorter than the ring's vertex spacing", 7, 363, 5, 4, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CrackLinkScene scene;
        scene.link.setProcessMode(CrackContourLink::kCloseRings);
        const CrackLinkPoints ringPoints = crackLinkArc(50, 0, 360, 10);
        LineString* ring = scene.add(ringPoints, 110, 1);
        LineString* open = scene.add(crackLinkArc(55, c.from, c.to, c.step), 100, 2);
        EXPECT_TRUE(scene.link.process());
        EXPECT_FALSE(scene.holds(open));
        ASSERT_EQ(scene.held().size(), 2u);
        const std::vector<LineString*> made = scene.made({ring});
        ASSERT_EQ(made.size(), 1u);
        const LineString* closed = made[0];
        EXPECT_TRUE(closed->isClosed());
        EXPECT_EQ(scene.featureOf(closed), 2);
        double elevation = 0;
        ASSERT_TRUE(scene.link.getElevation(closed, elevation));
        EXPECT_EQ(elevation, 100);
        const double m = c.gapMiddle * M_PI / 180;
        bool besideGapMiddle = false;
        for (const Point& p : closed->getPoints())
            besideGapMiddle = besideGapMiddle || Point::Equal(p, Point(55 * std::cos(m), 55 * std::sin(m)), 0.5);
        EXPECT_EQ(besideGapMiddle, !c.straight);
        for (const Point& p : closed->getPoints())
            EXPECT_NEAR(std::hypot(p.getX(), p.getY()), 55, 0.5);
        // The ring kept every vertex, in order; anything new lies on it.
        EXPECT_TRUE(crackLinkRunsThrough(ring, ring));
        std::size_t k = 0;
        for (const Point& p : ring->getPoints()) {
            if (k < ringPoints.size() && Point::Equal(p, ringPoints[k], 1e-9))
                ++k;
            else
                EXPECT_GT(std::hypot(p.getX(), p.getY()), 49.5);
        }
        EXPECT_EQ(k, ringPoints.size());
    }
}

TEST(CrackContourLinkTest, RingsAreNotClosedWithoutExactlyOneOpenNeighbour)
{
    struct Case {
        const char* name;
        std::vector<CrackLinkPoints> open;
    };
    CrackLinkPoints nearlyClosed = crackLinkArc(55, 0, 350, 10);
    nearlyClosed.push_back(Point(55.0004, 0));
    const Case cases[] = {
        {"ends within the fuzzy tolerance", {nearlyClosed}},
        {"two open contours", {crackLinkArc(55, 20, 170, 10), crackLinkArc(55, 190, 340, 10)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CrackLinkScene scene;
        scene.link.setProcessMode(CrackContourLink::kCloseRings);
        scene.add(crackLinkArc(50, 0, 360, 10), 110, 1);
        std::vector<LineString*> lines;
        int id = 2;
        for (const CrackLinkPoints& points : c.open)
            lines.push_back(scene.add(points, 100, id++));
        scene.link.process();
        EXPECT_EQ(scene.held().size(), 1 + c.open.size());
        for (LineString* line : lines) {
            EXPECT_TRUE(scene.holds(line));
            EXPECT_FALSE(line->isClosed());
        }
    }
}

// ---- Partition joins ------------------------------------------------------------

TEST(CrackContourLinkTest, ContoursEndingInsideAPartitionAreJoinedAcrossIt)
{
    struct Case {
        const char* name;
        std::vector<CrackLinkPoints> contours;
        bool barrier;
        bool joined;
        CrackLinkPoints expected;
    };
    const CrackLinkPoints left{Point(-50, 0), Point(-5, 0)};
    const CrackLinkPoints right{Point(5, 0), Point(50, 0)};
    // Both ends inside; the end at (2, 3) is the one nearer the other's.
    const CrackLinkPoints hooked{Point(2, -8), Point(3, -30), Point(20, -30), Point(20, 3), Point(2, 3)};
    const CrackLinkPoints upper{Point(50, 40), Point(0, 8)};
    const CrackLinkPoints closed{Point(0, 5), Point(2, 5), Point(2, 7), Point(0, 5)};
    const Case cases[] = {
        {"two contours", {left, right}, false, true, {Point(-50, 0), Point(-5, 0), Point(5, 0), Point(50, 0)}},
        {"three contours", {left, right, upper}, false, false, {}},
        {"a line across the link", {left, right}, true, false, {}},
        {"both ends inside", {left, hooked}, false, true,
         {Point(-50, 0), Point(-5, 0), Point(2, 3), Point(20, 3), Point(20, -30), Point(3, -30), Point(2, -8)}},
        {"a closed contour is no candidate", {left, right, closed}, false, true,
         {Point(-50, 0), Point(-5, 0), Point(5, 0), Point(50, 0)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CrackLinkScene scene;
        scene.link.setProcessMode(CrackContourLink::kPartitionJoins);
        scene.link.setPartitionBuffer(1);
        scene.polygon(-10, -10, 10, 10);
        std::vector<const Geometry*> given;
        int id = 1;
        for (const CrackLinkPoints& points : c.contours)
            given.push_back(scene.add(points, 100, id++));
        if (c.barrier)
            given.push_back(scene.addWithoutElevation({Point(0, -5), Point(0, 5)}, 9));
        scene.link.process();
        const std::vector<LineString*> made = scene.made(given);
        if (!c.joined) {
            EXPECT_TRUE(made.empty());
            EXPECT_EQ(scene.held().size(), given.size());
            continue;
        }
        ASSERT_EQ(made.size(), 1u);
        EXPECT_EQ(CrackLinkPoints(made[0]->getPoints().begin(), made[0]->getPoints().end()), c.expected);
        EXPECT_EQ(scene.featureOf(made[0]), 1);
        EXPECT_EQ(scene.held().size(), given.size() - 1);
    }
}

TEST(CrackContourLinkTest, NearestPointIndices)
{
    const ContourGapFill::PointList none;
    const ContourGapFill::PointList one = crackLinkVertices({Point(3, 4)});
    const ContourGapFill::PointList three = crackLinkVertices({Point(10, 0), Point(1, 1), Point(-5, 0)});
    double distance = -1;
    EXPECT_EQ(ContourGapFill::nearestPointIndexAndDistance(Point(0, 0), none, distance), 0u);
    EXPECT_EQ(distance, -1);
    EXPECT_EQ(ContourGapFill::nearestPointIndexAndDistance(Point(0, 0), one, distance), 0u);
    EXPECT_EQ(distance, 25);
    EXPECT_EQ(ContourGapFill::nearestPointIndexAndDistance(Point(0, 0), three, distance), 1u);
    EXPECT_EQ(distance, 2);
    EXPECT_EQ(ContourGapFill::nearestPointIndex(Point(-4, 0), three), 2u);
}

// ---- Ownership ------------------------------------------------------------------

TEST(CrackContourLinkTest, GeometriesTakenOutOfTheIndexAreFreedOnceByReset)
{
    CrackLinkCountedLine::s_live = 0;
    {
        CrackLinkScene scene;
        scene.link.setProcessMode(CrackContourLink::kLinkPieces | CrackContourLink::kCloseRings);
        // Two pieces joined along a neighbour, and far from them an open
        // line closed along a ring.
        LineString* neighbour = scene.add(crackLinkRow(0, 100, 10, 0), 110, 1, true);
        scene.add(crackLinkRow(0, 40, 10, 5), 100, 2, true);
        scene.add(crackLinkRow(60, 100, 10, 5), 100, 3, true);
        LineString* ring = scene.add(crackLinkShift(crackLinkArc(50, 0, 360, 10), 500, 500), 110, 5, true);
        const CrackLinkPoints ringPoints(ring->getPoints().begin(), ring->getPoints().end());
        scene.add(crackLinkShift(crackLinkArc(55, 20, 340, 10), 500, 500), 100, 6, true);
        ASSERT_EQ(CrackLinkCountedLine::s_live, 5);
        scene.link.process();
        const int indexedCounted = [&]() {
            int n = 0;
            for (Geometry* g : scene.held())
                n += dynamic_cast<CrackLinkCountedLine*>(g) != nullptr ? 1 : 0;
            return n;
        }();
        // The two pieces and the open line were taken out.
        ASSERT_EQ(indexedCounted, 2);
        EXPECT_EQ(CrackLinkCountedLine::s_live, 5);
        scene.link.reset();
        EXPECT_EQ(CrackLinkCountedLine::s_live, indexedCounted);
        // The index's geometries are untouched.
        EXPECT_TRUE(scene.holds(neighbour));
        EXPECT_TRUE(scene.holds(ring));
        EXPECT_GE(ring->getPointsCount(), ringPoints.size());
        // A second reset frees nothing again.
        scene.link.reset();
        EXPECT_EQ(CrackLinkCountedLine::s_live, indexedCounted);
    }
    EXPECT_EQ(CrackLinkCountedLine::s_live, 0);
}

TEST(CrackContourLinkTest, CopiesShareTheSettingsAndKeepNothing)
{
    CrackLinkScene scene;
    scene.add(crackLinkRow(0, 100, 10, 0), 110, 1);
    scene.add(crackLinkRow(0, 40, 10, 5), 100, 2);
    scene.add(crackLinkRow(60, 100, 10, 5), 100, 3);
    CrackContourLink copy(scene.link);
    EXPECT_EQ(copy.getGeometryRTree(), scene.index);
    EXPECT_EQ(copy.getBufferDistance(), 10);
    EXPECT_TRUE(scene.link.process());
    // The copy still names the original's lines; destroying it frees none.
    copy.reset();
    CrackContourLink* made = CrackContourLink::create();
    *made = copy;
    CrackContourLink::destroy(made);
    EXPECT_EQ(made, nullptr);
    EXPECT_EQ(scene.held().size(), 2u);
}

} // namespace
} // namespace RefineKernel
} // namespace Vel
