// Joining split nodes to the skeleton: straight connections against the
// polygon boundary, the shortest-interior-edge fallback, junction tests and
// the division lines at junctions.

#include "split/PolygonSplitTestSupport.h"
#include "split/PolygonSplit/SkeletonJoining.h"
#include "split/PolygonSplitProbe.h"

#include <CartoKernel/triangle/TriangleGenerate.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/triangulate/Delaunay.h>
#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Algorithm/triangulate/TriTopoNode.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>
#include <Geometries/Envelope.h>
#include <Geometries/GeometryCollection.h>
#include <Geometries/LineString.h>
#include <Geometries/MultiLineString.h>
#include <Geometries/Polygon.h>
#include <GeosBridge/GeometryAlgo.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <tuple>
#include <utility>
#include <string>
#include <vector>

namespace {

using namespace SplitTest;
namespace Join = Vel::CartoKernel::SplitJoin;
using Vel::Algorithm::DelaunayTopology;
using Vel::Algorithm::GeometryAlgorithm;
using Vel::Algorithm::TopoNode;
using Vel::Algorithm::TriTopoPolygon;
using Vel::Geometries::GeometryFactory;
using Vel::Geometries::LineSegment;
using Vel::Geometries::LineString;
using Vel::Geometries::Point;

const double kPi = 3.14159265358979323846;
const double kTolerance = 1e-6;
const double kEpsilon = 1e-9;
const double kT = kTolerance * kTolerance;

std::vector<Point> pointsOf(const LineString* line)
{
    if (line == nullptr)
        return {};
    return std::vector<Point>(line->getPoints().begin(), line->getPoints().end());
}

struct GeometryRelease {
    void operator()(Vel::Geometries::Geometry* geometry) const { GeometryFactory::destoryGeometry(geometry); }
};
typedef std::unique_ptr<Vel::Geometries::Geometry, GeometryRelease> GeometryPtr;

// The coordinates of a point or of the points of a multi-point.
std::vector<std::pair<double, double> > pointsOfGeometry(const Vel::Geometries::Geometry* geometry)
{
    std::vector<std::pair<double, double> > out;
    if (const Point* point = dynamic_cast<const Point*>(geometry))
        out.push_back(std::make_pair(point->getX(), point->getY()));
    else if (const auto* many = dynamic_cast<const Vel::Geometries::GeometryCollection*>(geometry))
        for (std::uint64_t i = 0; i < many->getCount(); ++i)
            for (const auto& xy : pointsOfGeometry(many->getGeometry(i)))
                out.push_back(xy);
    return out;
}

// The flagged triangulation of a polygon, as the skeleton step makes it.
struct Triangulated {
    explicit Triangulated(const Vel::Geometries::Polygon* shape)
    {
        triangulation.addGeometry(shape, -1, true, false);
        triangulation.buildDelaunayTopology(Vel::Algorithm::Delaunay::DelaunayType_ConstrainedHull, false);
        Vel::CartoKernel::TriangleGenerate::setTriangleFlagInGeometry(&triangulation, shape, true);
    }
    DelaunayTopology triangulation;
};

TopologyPtr ring(const std::vector<XY>& points, int id = 1, int layer = 0) { return build({{points, id, layer}}); }

const Vel::Geometries::Polygon* shapeOf(Vel::Algorithm::Topology& topology, XY inside)
{
    NetPolygon* face = faceAt(topology, inside);
    return face != nullptr ? face->getPolygonWithIsland() : nullptr;
}

const TopoNode* nodeAt(Vel::Algorithm::Topology& topology, XY p)
{
    for (const TopoNode* node : topology.getTopoNodes())
        if (node != nullptr && node->getPoint() == Point(p.x, p.y))
            return node;
    return nullptr;
}

// The end points of every arc of the skeleton topology, each pair sorted.
std::vector<std::pair<Point, Point> > arcEnds(const PolygonSplit& split)
{
    std::vector<std::pair<Point, Point> > ends;
    for (const Vel::Algorithm::TopoArc* arc : split.getTopology()->getTopoArcs()) {
        Point a = arc->getStartPoint();
        Point b = arc->getEndPoint();
        if (b.getX() < a.getX() || (b.getX() == a.getX() && b.getY() < a.getY()))
            std::swap(a, b);
        ends.push_back(std::make_pair(a, b));
    }
    std::sort(ends.begin(), ends.end(), [](const std::pair<Point, Point>& l, const std::pair<Point, Point>& r) {
        return std::make_tuple(l.first.getX(), l.first.getY(), l.second.getX(), l.second.getY()) <
            std::make_tuple(r.first.getX(), r.first.getY(), r.second.getX(), r.second.getY());
    });
    return ends;
}

// A triangle triangulates into one flagged triangle: the joining makes the
// three lines from its corners to its centroid, whichever node is
// unreached, and the pruning drops the extracted stub.
TEST(PolygonSplitJoiningTest, SingleTriangleGetsCornerToCentroidLines)
{
    TopologyPtr topology = build({{{{0, 0}, {6, 0}, {0, 6}, {0, 0}}, 1, 0},
                                  {{{0, 0}, {-1, -1}}, 2, 0},
                                  {{{6, 0}, {7, -1}}, 3, 0},
                                  {{{0, 6}, {-1, 7}}, 4, 0}});
    const std::vector<const TopoNode*> corners = {nodeAt(*topology, {0, 0}), nodeAt(*topology, {6, 0}),
                                                  nodeAt(*topology, {0, 6})};
    for (const TopoNode* unreached : corners) {
        ASSERT_NE(unreached, nullptr);
        SCOPED_TRACE(unreached->getPoint().getX() + unreached->getPoint().getY() * 10);
        PolygonSplit split;
        split.setSourcePolygon(faceAt(*topology, {1, 1}));
        Vel::CartoKernel::PolygonSplitProbe::setSkeleton(split, {{{1, 1}, {2, 1}}});
        Vel::CartoKernel::PolygonSplitProbe::prepareJoin(split, corners);
        Vel::CartoKernel::PolygonSplitProbe::join(split, {unreached});
        const Point c(2, 2);
        EXPECT_EQ(arcEnds(split), (std::vector<std::pair<Point, Point> >{
                                      {Point(0, 0), c}, {Point(0, 6), c}, {c, Point(6, 0)}}));
    }
}

// Split nodes looked up by point: one node at a point is that node; a
// point two nodes share (nodes of two topologies here), a NaN (which the
// tree matches to any value) and a point beside every node get what the
// tree filled with the split nodes lists first; 0.0 and -0.0 are one point.
TEST(PolygonSplitJoiningTest, SplitNodeLookupAnswersAsTheTree)
{
    TopologyPtr first = build({{{{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}}, 1, 0}, {{{0, 0}, {-1, -1}}, 2, 0},
                               {{{4, 4}, {5, 5}}, 3, 0}});
    TopologyPtr second = build({{{{0, 0}, {3, 0}, {0, 3}, {0, 0}}, 1, 0}, {{{0, 0}, {-1, 1}}, 2, 0}});
    const TopoNode* lone = nodeAt(*first, {4, 4});
    ASSERT_NE(lone, nullptr);
    ASSERT_NE(nodeAt(*first, {0, 0}), nullptr);
    ASSERT_NE(nodeAt(*second, {0, 0}), nullptr);
    const double nan = std::nan("");
    struct Case {
        Point p;
        const TopoNode* expected; // null: what the tree lists first
    };
    const Case cases[] = {
        {Point(4, 4), lone},  {Point(4, 4.5), nullptr}, {Point(0, 0), nullptr},
        {Point(-0.0, 0), nullptr}, {Point(nan, 4), nullptr}, {Point(nan, nan), nullptr},
    };
    PolygonSplit split;
    split.setSourcePolygon(faceAt(*first, {1, 2}));
    Vel::CartoKernel::PolygonSplitProbe::prepareJoin(
        split, {nodeAt(*first, {0, 0}), lone, nodeAt(*second, {0, 0})});
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.p.getX()) + " " + std::to_string(k.p.getY()));
        const TopoNode* found = Vel::CartoKernel::PolygonSplitProbe::findSplitNode(split, k.p);
        EXPECT_EQ(found, Vel::CartoKernel::PolygonSplitProbe::firstInTree(split, k.p));
        if (k.expected != nullptr) {
            EXPECT_EQ(found, k.expected);
        }
    }
    EXPECT_NE(Vel::CartoKernel::PolygonSplitProbe::findSplitNode(split, Point(-0.0, 0)), nullptr);
    EXPECT_EQ(Vel::CartoKernel::PolygonSplitProbe::findSplitNode(split, Point(4, 4.5)), nullptr);
}

// A square with its diagonal as skeleton: a split node on the skeleton
// gets no line; one off it is joined straight to its nearest point.
TEST(PolygonSplitJoiningTest, SplitNodeOnTheSkeletonGetsNoLine)
{
    TopologyPtr topology = build({{{{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}}, 1, 0},
                                  {{{0, 0}, {-1, -1}}, 2, 0},
                                  {{{4, 0}, {5, -1}}, 3, 0},
                                  {{{4, 4}, {5, 5}}, 4, 0},
                                  {{{0, 4}, {-1, 5}}, 5, 0}});
    const std::vector<const TopoNode*> corners = {nodeAt(*topology, {0, 0}), nodeAt(*topology, {4, 0}),
                                                  nodeAt(*topology, {4, 4}), nodeAt(*topology, {0, 4})};
    struct Case {
        XY unreached;
        std::vector<std::pair<Point, Point> > arcs;
    };
    const Point c(2, 2);
    const Case cases[] = {
        {{0, 0}, {{Point(0, 0), Point(4, 4)}}},
        {{4, 0}, {{Point(0, 0), c}, {c, Point(4, 0)}, {c, Point(4, 4)}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.unreached.x);
        PolygonSplit split;
        split.setSourcePolygon(faceAt(*topology, {1, 2}));
        Vel::CartoKernel::PolygonSplitProbe::setSkeleton(split, {{{0, 0}, {4, 4}}});
        Vel::CartoKernel::PolygonSplitProbe::prepareJoin(split, corners);
        Vel::CartoKernel::PolygonSplitProbe::join(split, {nodeAt(*topology, k.unreached)});
        EXPECT_EQ(arcEnds(split), k.arcs);
    }
}

TEST(PolygonSplitJoiningTest, SegmentsTooCloseTable)
{
    struct Case {
        const char* name;
        int location;
        LineSegment s;
        LineSegment g;
        bool close;
    };
    const LineSegment s(Point(0, 0), Point(10, 0));
    const Case cases[] = {
        {"crossing, end of g grazes s", 1, s, LineSegment(Point(5, 5e-7), Point(5, 5)), true},
        {"crossing, ends far apart", 1, s, LineSegment(Point(5, 1), Point(5, 5)), false},
        {"shared end, short one runs along", 0, s, LineSegment(Point(0, 0), Point(3, 1e-7)), true},
        {"shared end, short one leaves", 0, s, LineSegment(Point(0, 0), Point(3, 1)), false},
        {"shared end, longer g is tested", 0, LineSegment(Point(10, 0), Point(7, 1e-7)), s, true},
        {"end contact without shared end", 0, s, LineSegment(Point(5, 1e-7), Point(5, 5)), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Join::segmentsTooClose(c.location, c.s, c.g, kTolerance, kT), c.close) << c.name;
}

// The nearest skeleton point to a grid of points (and points far off) is
// what GEOS gives for the whole skeleton, over layouts full of ties: teeth
// at equal distance, a segment listed twice, a line and its reverse, a ring
// with a repeated vertex. GEOS keeps the first segment at the least
// distance, so a candidate search that drops a tied segment, or misses a
// nearer one, moves the answer.
// The boundary candidates of a straight connection: every segment whose
// envelope meets the connection's grown envelope and that could stop the
// connection (a crossing, an overlap or a graze as connectNodeToSkeleton
// tests them) is handed out, and nothing outside that envelope. Probes:
// fans from the vertices of a finely divided side, lines along it at
// distances around the tolerance, lines along a side 2,000 long (where the
// epsilon along the segment outweighs the tolerance), collinear pieces
// with gaps around the tolerance and random segments.
TEST(PolygonSplitJoiningTest, BoundaryCandidatesKeepEverySegmentThatCanBlock)
{
    std::vector<XY> outline;
    for (int i = 0; i <= 40; ++i)
        outline.push_back({double(i), (i % 3 == 1) ? 2e-7 : 0.0});
    outline.push_back({40, 2000});
    outline.push_back({0, 2000});
    outline.push_back({0, 0});
    TopologyPtr topology = ring(outline);
    const Vel::Geometries::Polygon* shape = shapeOf(*topology, {20, 1000});
    ASSERT_NE(shape, nullptr);
    const Join::BoundarySegments boundary(shape);
    const std::vector<Point> ringPoints = pointsOf(shape->getExteriorRing());

    const double distances[] = {0, 1e-7, 5e-7, 1e-6, 1.5e-6, 3e-6, 8e-6, 2e-5, 1e-3, 0.15};
    std::vector<LineSegment> probes;
    for (int i = 0; i <= 40; ++i)
        for (double d : distances) {
            probes.push_back(LineSegment(i, 0, 0, d));
            probes.push_back(LineSegment(i, 0, 40, d));
            probes.push_back(LineSegment(i + 0.5, d, (i * 7) % 41, -d));
        }
    for (double d : distances)
        for (double sign : {1.0, -1.0}) {
            probes.push_back(LineSegment(-1, sign * d, 41, sign * d));
            probes.push_back(LineSegment(3.25, sign * d, 17.5, sign * d));
            probes.push_back(LineSegment(40 - sign * d, 0.5, 40 - sign * d, 1999));
            probes.push_back(LineSegment(40 - sign * d, 3, 40 - sign * d * 0.25, 1500));
            probes.push_back(LineSegment(40, 2000 + sign * d, 40, 2100));
            probes.push_back(LineSegment(12 + sign * d, 0, 30, 0));
            probes.push_back(LineSegment(41 + d, 0, 45, 0));
        }
    std::mt19937 random(44);
    std::uniform_real_distribution<double> x(-2, 42);
    std::uniform_real_distribution<double> y(-2, 2002);
    std::uniform_real_distribution<double> low(-0.01, 0.01);
    for (int i = 0; i < 2000; ++i) {
        probes.push_back(LineSegment(x(random), y(random), x(random), y(random)));
        probes.push_back(LineSegment(x(random), low(random), x(random), low(random)));
    }

    auto blocks = [](const LineSegment& s, const LineSegment& g) {
        const LineSegment::IntersectionInfo info =
            LineSegment::IntersectionWithInformation(s, g, kTolerance, kEpsilon, 4);
        const int l1 = info.first.first;
        const int l2 = info.first.second;
        return l1 == LineSegment::InsideSegment || l1 == LineSegment::CollinearOverlap ||
            l1 == LineSegment::CollinearNear || l2 == LineSegment::InsideSegment ||
            Join::segmentsTooClose(l1, s, g, kTolerance, kT);
    };
    auto same = [](const LineSegment& a, const LineSegment& b) {
        return a.getStart() == b.getStart() && a.getEnd() == b.getEnd();
    };
    std::size_t pruned = 0;
    std::size_t blocking = 0;
    for (const LineSegment& s : probes) {
        Vel::Geometries::Envelope window = s.getEnvelope();
        window.expandBy(kTolerance);
        const std::vector<LineSegment> handed = boundary.near(s, kTolerance, kEpsilon);
        for (const LineSegment& g : handed)
            ASSERT_TRUE(Vel::Geometries::Envelope::Intersection(window, g.getEnvelope()));
        for (std::size_t k = 0; k + 1 < ringPoints.size(); ++k) {
            const LineSegment g(ringPoints[k], ringPoints[k + 1]);
            if (!Vel::Geometries::Envelope::Intersection(window, g.getEnvelope()))
                continue;
            const bool kept =
                std::any_of(handed.begin(), handed.end(), [&](const LineSegment& h) { return same(g, h); });
            const bool stops = blocks(s, g);
            blocking += stops ? 1 : 0;
            pruned += kept ? 0 : 1;
            EXPECT_TRUE(kept || !stops) << "(" << s.getStart().getX() << " " << s.getStart().getY() << ") ("
                                        << s.getEnd().getX() << " " << s.getEnd().getY() << ") drops segment " << k;
        }
    }
    // The probes both come close enough to be stopped and leave candidates
    // that the envelopes alone would have handed out.
    EXPECT_GT(blocking, 1000u);
    EXPECT_GT(pruned, 10000u);
}

TEST(PolygonSplitJoiningTest, NearestSkeletonPointMatchesGeosOverTheWholeSkeleton)
{
    typedef std::vector<std::vector<XY> > Lines;
    auto divided = [](XY a, XY b, int parts) {
        std::vector<XY> points;
        for (int i = 0; i <= parts; ++i)
            points.push_back({a.x + (b.x - a.x) * i / parts, a.y + (b.y - a.y) * i / parts});
        return points;
    };
    Lines comb = {divided({0, 0}, {40, 0}, 40)};
    for (int x = 0; x <= 40; x += 2)
        comb.push_back(divided({double(x), 0}, {double(x), 4}, 4));
    comb.push_back({{10, 0}, {11, 0}});
    const std::vector<XY> diagonal = divided({0, 0}, {30, 7}, 90);
    const std::vector<XY> reversed(diagonal.rbegin(), diagonal.rend());
    std::vector<XY> square = divided({0, 0}, {10, 0}, 10);
    for (const std::vector<XY>& side :
         {divided({10, 0}, {10, 10}, 10), divided({10, 10}, {0, 10}, 10), divided({0, 10}, {0, 0}, 10)})
        square.insert(square.end(), side.begin() + 1, side.end());
    square.insert(square.begin() + 5, square[5]);
    // The comb far from the origin, as projected data lies: distances are
    // rounded at the size of the coordinates there.
    Lines farComb = comb;
    for (std::vector<XY>& line : farComb)
        for (XY& xy : line)
            xy = {xy.x + 651234.5, xy.y + 5432109.25};
    const struct {
        const char* name;
        Lines lines;
    } layouts[] = {
        {"comb with a doubled segment", comb},
        {"a line and its reverse", {reversed, diagonal, divided({0, 3}, {30, 3}, 60)}},
        {"ring with a repeated vertex", {square, divided({5, 0}, {5, 10}, 20)}},
        {"comb far from the origin", farComb},
        // Candidates of two lines, one starting where the one before ends,
        // follow one another as those of one line do.
        {"lines end to start",
         {divided({0, 0}, {10, 0}, 10), divided({10, 0}, {14, 6}, 6), divided({14, 6}, {4, 6}, 5)}},
    };
    for (const auto& layout : layouts) {
        SCOPED_TRACE(layout.name);
        Vel::Geometries::MultiLineString* skeleton = GeometryFactory::createMultiLineString();
        Vel::Geometries::Envelope extent;
        for (const std::vector<XY>& line : layout.lines) {
            Vel::Geometries::GeoVectorT<Point> points;
            for (XY xy : line) {
                points.push_back(Point(xy.x, xy.y));
                extent.expandToInclude(points.back());
            }
            skeleton->addLineString(GeometryFactory::createLineString(points), true);
        }
        std::vector<Point> probes = {Point(1e4, -3e4), Point(-5e5, 2), Point(extent.getMaxX() + 1e3, 1e3)};
        for (double x = extent.getMinX() - 3; x <= extent.getMaxX() + 3; x += 0.5)
            for (double y = extent.getMinY() - 3; y <= extent.getMaxY() + 3; y += 0.5)
                probes.push_back(Point(x, y));
        // One object answers every probe, and each answer starts from the
        // nearest segment of the one before: the probes run there and back,
        // so each is reached from a neighbour on either side and from afar.
        const std::vector<Point> back(probes.rbegin(), probes.rend());
        probes.insert(probes.end(), back.begin(), back.end());
        const Join::SkeletonNearest nearest(skeleton);
        for (const Point& p : probes) {
            GeometryPtr mine(nearest.nearestPoints(p));
            Point origin(p.getX(), p.getY());
            GeometryPtr whole(Vel::GeosBridge::GeometryAlgo::nearestPoints(&origin, skeleton));
            ASSERT_NE(mine, nullptr);
            ASSERT_NE(whole, nullptr);
            EXPECT_EQ(pointsOfGeometry(mine.get()), pointsOfGeometry(whole.get())) << p.getX() << " " << p.getY();
        }
        GeometryFactory::destoryGeometry(skeleton);
    }
}

// A U: a bar along the bottom with two arms; the notch between the arms is
// outside.
TEST(PolygonSplitJoiningTest, StraightConnectionOrShortestInteriorEdge)
{
    TopologyPtr u = ring({{0, 0}, {6, 0}, {6, 6}, {4, 6}, {4, 2}, {2, 2}, {2, 6}, {0, 6}, {0, 0}});
    const Vel::Geometries::Polygon* shape = shapeOf(*u, {1, 1});
    ASSERT_NE(shape, nullptr);
    Triangulated tri(shape);
    const Join::BoundarySegments boundary(shape);
    ASSERT_EQ(boundary.size(), 8u);

    struct Case {
        const char* name;
        Point a;
        Point b;
        bool straight;
    };
    const Case cases[] = {
        {"inside the bar", Point(0, 0), Point(3, 1), true},
        {"across the notch", Point(0, 0), Point(5, 4), false},
        {"within the tolerance of the bottom", Point(0, 0), Point(5, 4e-7), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LineString* line =
            Join::connectNodeToSkeleton(LineSegment(c.a, c.b), boundary, Join::TriangleFinder(&tri.triangulation),
                                        kTolerance, kEpsilon, kT, Join::kNoWindow, Join::kNoWindow);
        ASSERT_NE(line, nullptr);
        if (c.straight) {
            EXPECT_EQ(pointsOf(line), (std::vector<Point>{c.a, c.b}));
        } else {
            // The fallback: from the node to the midpoint of the shortest
            // edge there with inside triangles on both sides.
            LineString* fallback =
                Join::lineToShortestEdgeMidpoint(Join::TriangleFinder(&tri.triangulation), c.a, Join::kNoWindow,
                                                 Join::kNoWindow);
            ASSERT_NE(fallback, nullptr);
            EXPECT_EQ(pointsOf(line), pointsOf(fallback));
            EXPECT_NE(pointsOf(line).back(), c.b);
            EXPECT_TRUE(shape->containPoint(fallback->getPoint(1)));
            GeometryFactory::destoryGeometry(fallback);
        }
        GeometryFactory::destoryGeometry(line);
    }
}

// The straight line is accepted when its midpoint lies in a triangle that
// the same-arc trimming removed, not in one that is merely outside.
TEST(PolygonSplitJoiningTest, MidpointInATrimmedTriangleIsAccepted)
{
    TopologyPtr u = ring({{0, 0}, {6, 0}, {6, 6}, {4, 6}, {4, 2}, {2, 2}, {2, 6}, {0, 6}, {0, 0}});
    const Vel::Geometries::Polygon* shape = shapeOf(*u, {1, 1});
    ASSERT_NE(shape, nullptr);
    Triangulated tri(shape);
    const Join::BoundarySegments boundary(shape);
    const LineSegment segment(Point(0, 0), Point(3, 1));
    TriTopoPolygon* holder = nullptr;
    for (TriTopoPolygon* triangle : tri.triangulation.getTriTopoPolygons())
        if (triangle != nullptr && triangle->isInteriorPoint(Point(1.5, 0.5)))
            holder = triangle;
    ASSERT_NE(holder, nullptr);
    holder->setFlag(false);
    for (bool trimmed : {true, false}) {
        SCOPED_TRACE(trimmed ? "trimmed" : "outside");
        if (trimmed)
            TriTopoPolygon::setBitFlag(holder, 2);
        else
            TriTopoPolygon::clearBitFlag(holder, 2);
        LineString* line = Join::connectNodeToSkeleton(segment, boundary, Join::TriangleFinder(&tri.triangulation),
                                                       kTolerance, kEpsilon, kT, Join::kNoWindow, Join::kNoWindow);
        const bool straight = line != nullptr && pointsOf(line) == std::vector<Point>{Point(0, 0), Point(3, 1)};
        EXPECT_EQ(straight, trimmed);
        GeometryFactory::destoryGeometry(line);
    }
}

// The finder's answers are those of the triangulation's own index, on
// corners and edges shared by several triangles (inside and outside ones
// along the boundary) as well as inside single triangles and off the
// triangulation: the triangle test decides alike, and the node found at a
// point is the same.
TEST(PolygonSplitJoiningTest, TriangleFinderAnswersAsTheTriangulation)
{
    TopologyPtr u = ring({{0, 0}, {6, 0}, {6, 6}, {4, 6}, {4, 2}, {2, 2}, {2, 6}, {0, 6}, {0, 0}});
    TopologyPtr comb = ring({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {5, 1}, {4.5, 0.5}, {4, 1}, {3.5, 0.5},
                             {3, 1}, {2.5, 0.5}, {2, 1}, {1.5, 0.5}, {1, 1}, {0.5, 0.5}, {0, 1}, {0, 0}});
    const struct {
        const char* name;
        const Vel::Geometries::Polygon* shape;
    } layouts[] = {{"U", shapeOf(*u, {1, 1})}, {"comb", shapeOf(*comb, {0.5, 0.2})}};
    bool (*const tests[])(const TriTopoPolygon*) = {
        [](const TriTopoPolygon* t) { return t->getFlag(); },
        // Tells neighbours apart, so that a point on a shared edge or
        // corner needs the triangulation's order.
        [](const TriTopoPolygon* t) { return t->getCenter().getX() < t->getCenter().getY(); },
    };
    for (const auto& layout : layouts) {
        SCOPED_TRACE(layout.name);
        ASSERT_NE(layout.shape, nullptr);
        Triangulated tri(layout.shape);
        const DelaunayTopology& triangulation = tri.triangulation;
        std::vector<Point> probes;
        for (const TriTopoPolygon* triangle : triangulation.getTriTopoPolygons()) {
            if (triangle == nullptr || triangle->getNodesSize() != 3)
                continue;
            probes.push_back(triangle->getCenter());
            for (int k = 0; k < 3; ++k) {
                const Point& a = triangle->getNode(k)->getPoint();
                const Point& b = triangle->getNode((k + 1) % 3)->getPoint();
                probes.push_back(a);
                probes.push_back(Point((a.getX() + b.getX()) / 2, (a.getY() + b.getY()) / 2));
            }
        }
        for (double x = -1; x <= 7; x += 0.25)
            for (double y = -1; y <= 7; y += 0.25)
                probes.push_back(Point(x, y));
        const Join::TriangleFinder finder(&triangulation);
        std::size_t shared = 0;
        for (const Point& p : probes) {
            SCOPED_TRACE(testing::Message() << p.getX() << " " << p.getY());
            std::vector<const TriTopoPolygon*> holding;
            for (const TriTopoPolygon* triangle :
                 triangulation.getTriTopoPolygons(Vel::Geometries::Envelope(p.getX(), p.getY(), p.getX(), p.getY())))
                if (triangle != nullptr && triangle->isInteriorPoint(p))
                    holding.push_back(triangle);
            shared += holding.size() > 1 ? 1 : 0;
            for (auto test : tests)
                EXPECT_EQ(finder.firstHolding(p, test), !holding.empty() && test(holding.front()));
            EXPECT_EQ(finder.nodeAt(p), triangulation.getTriTopoNode(p));
        }
        // The probes did reach points that several triangles hold.
        EXPECT_GT(shared, 0u);
    }
    const Join::TriangleFinder none(nullptr);
    EXPECT_FALSE(none.firstHolding(Point(0, 0), tests[0]));
    EXPECT_EQ(none.nodeAt(Point(0, 0)), nullptr);
}

// The junction test over small stars and figure eights at the origin.
TEST(PolygonSplitJoiningTest, EntityJunctionNodeTable)
{
    const XY o{0, 0};
    const std::vector<XY> upLoop = {o, {4, 8}, {-4, 8}, o};
    const std::vector<XY> downLoop = {o, {-4, -8}, {4, -8}, o};
    const std::vector<XY> leftLoop = {o, {-8, 4}, {-8, -4}, o};
    struct Case {
        const char* name;
        std::vector<LineSpec> lines;
        int layer;
        int feature;
        bool junction;
    };
    const Case cases[] = {
        {"no entity, four spokes sharing the first's feature",
         {{{o, {5, 0}}, 3, 0}, {{o, {0, 5}}, 3, 0}, {{o, {-5, 0}}, 3, 0}, {{o, {0, -5}}, 3, 0}}, -1, -1, true},
        {"no entity, four spokes, one sharing nothing",
         {{{o, {5, 0}}, 3, 0}, {{o, {0, 5}}, 3, 0}, {{o, {-5, 0}}, 3, 0}, {{o, {0, -5}}, 4, 0}}, -1, -1, false},
        {"no entity, three spokes sharing the feature",
         {{{o, {5, 0}}, 3, 0}, {{o, {0, 5}}, 3, 0}, {{o, {-5, 0}}, 3, 0}}, -1, -1, false},
        {"entity, two closed arcs of it meet", {{upLoop, 7, 0}, {downLoop, 7, 0}}, 0, 7, true},
        {"entity, one arc of it ends here",
         {{{o, {5, 0}}, 7, 0}, {{o, {0, 5}}, 8, 0}, {{o, {-5, 0}}, 9, 0}}, 0, 7, false},
        {"entity, two open arcs of it", {{{o, {5, 0}}, 7, 0}, {{o, {0, 5}}, 7, 0}, {{o, {-5, 0}}, 9, 0}}, 0, 7, false},
        {"entity, three arcs, one closed", {{upLoop, 7, 0}, {{o, {5, -5}}, 7, 0}, {{o, {-5, -5}}, 7, 0}}, 0, 7, true},
        {"entity, three open arcs",
         {{{o, {5, 0}}, 7, 0}, {{o, {0, 5}}, 7, 0}, {{o, {-5, 0}}, 7, 0}}, 0, 7, false},
        {"entity, three closed arcs", {{upLoop, 7, 0}, {downLoop, 7, 0}, {leftLoop, 7, 0}}, 0, 7, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TopologyPtr topology = build(c.lines);
        const TopoNode* node = nullptr;
        for (const TopoNode* n : topology->getTopoNodes())
            if (n != nullptr && n->getPoint() == Point(0, 0))
                node = n;
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(Join::isEntityJunctionNode(node, c.layer, c.feature), c.junction);
    }
}

// Division lines at a junction at the origin: the skeleton is a square
// ring of half-side 5 around it inside a large square polygon, so every
// ray finds it and every straight division is accepted.
TEST(PolygonSplitJoiningTest, JunctionsGetOneDivisionLinePerMissingSector)
{
    TopologyPtr frame = ring({{-20, -20}, {20, -20}, {20, 20}, {-20, 20}, {-20, -20}});
    const Vel::Geometries::Polygon* shape = shapeOf(*frame, {0, 0});
    ASSERT_NE(shape, nullptr);
    Triangulated tri(shape);
    const Join::BoundarySegments boundary(shape);

    auto direction = [](double degrees) {
        const double a = degrees * kPi / 180;
        return XY{10 * std::cos(a), 10 * std::sin(a)};
    };
    auto star = [&](std::initializer_list<double> degrees) {
        std::vector<LineSpec> lines;
        for (double d : degrees)
            lines.push_back({{{0, 0}, direction(d)}, 7, 0});
        return lines;
    };
    struct Case {
        const char* name;
        std::vector<LineSpec> arcs;
        std::vector<double> lines; // directions of the lines already there, the first the reference
        std::size_t made;
        double low; // sector of the new line's end, degrees
        double high;
    };
    const XY o{0, 0};
    const Case cases[] = {
        // Four arcs, one line: w = 1; the reference at 45 degrees is nearest
        // the north arc and left of it, so the sector after the next one
        // (west to south) gets the line.
        {"four arcs, one line", star({0, 90, 180, 270}), {45}, 1, 180, 270},
        {"four arcs, two lines", star({0, 90, 180, 270}), {45, 200}, 0, 0, 0},
        // Two closed arcs count twice each: w = 2 - 1.
        {"two closed arcs, one line",
         {{{o, {4, 8}, {-4, 8}, o}, 7, 0}, {{o, {-4, -8}, {4, -8}, o}, 7, 0}},
         {0},
         1,
         -360,
         360},
        // Eight arcs, two lines: w = 2. The first sector visited (north to
        // north-west) already holds the second line: no line there, and the
        // next sector (west to south-west) gets the only new one.
        {"eight arcs, a sector holding a line", star({0, 45, 90, 135, 180, 225, 270, 315}), {20, 110}, 1, 180, 225},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TopologyPtr topology = build(c.arcs);
        const TopoNode* node = nullptr;
        for (const TopoNode* n : topology->getTopoNodes())
            if (n != nullptr && n->getPoint() == Point(0, 0))
                node = n;
        ASSERT_NE(node, nullptr);
        std::vector<LineString*> existing;
        for (double d : c.lines)
            existing.push_back(ArcEditTest::makeLine({{0, 0}, {direction(d).x / 2, direction(d).y / 2}}));
        PolygonSplit::JunctionList entries{PolygonSplit::JunctionEntry(node, existing)};
        Vel::Geometries::MultiLineString* skeleton = GeometryFactory::createMultiLineString();
        LineString* square = ArcEditTest::makeLine({{-5, -5}, {5, -5}, {5, 5}, {-5, 5}, {-5, -5}});
        skeleton->addLineString(square, true);
        std::vector<LineString*> made;
        Join::splitJunctionNodes(entries, skeleton, made, boundary, Join::TriangleFinder(&tri.triangulation),
                                 kTolerance, kEpsilon, kT, 0, 7, 4000);
        skeleton->clear(false);
        GeometryFactory::destoryGeometry(skeleton);
        GeometryFactory::destoryGeometry(square);
        ASSERT_EQ(made.size(), c.made);
        for (LineString* line : made) {
            ASSERT_EQ(line->getPointsCount(), 2u);
            EXPECT_EQ(line->getPoint(0), Point(0, 0));
            const Point& end = line->getPoint(1);
            EXPECT_NEAR(std::max(std::fabs(end.getX()), std::fabs(end.getY())), 5, 1e-9);
            const double degrees = GeometryAlgorithm::cacOrientationAngle(Point(0, 0), end, 0) * 180 / kPi;
            EXPECT_GT(degrees, c.low);
            EXPECT_LT(degrees, c.high);
            GeometryFactory::destoryGeometry(line);
        }
        for (LineString* line : existing)
            GeometryFactory::destoryGeometry(line);
    }
}

} // namespace
