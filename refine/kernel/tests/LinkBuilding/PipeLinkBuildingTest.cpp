// The point helpers of pipe linking.

#include <RefineKernel/LinkBuilding/PipeLinkBuilding.h>

#include <CartoKernel/index/GeometryRTree.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace {

using Geometries::Point;
typedef std::vector<std::pair<double, double>> PipeLinkCorners;

// Takes the corners in the given order and adds no closing point, so a caller that wants a ring
// must repeat the first corner at the end, as {0, 0} is repeated for the squares below.
Geometries::GeoVectorT<Point> pipeLinkPoints(const PipeLinkCorners& corners)
{
    Geometries::GeoVectorT<Point> points;
    for (const auto& c : corners)
        points.push_back(Point(c.first, c.second));
    return points;
}

// The limit and the found distance are both squared. The near end (12, 5) lies 2 east of the
// square, so its squared distance is 4: a limit of 3.9 misses it and a limit of 4 takes it, which
// makes the bound inclusive.
TEST(PipeLinkBuilding, FindNearEndTable)
{
    // The attachment: the square 0..10.
    Geometries::Polygon* square = Geometries::GeometryFactory::createPolygon(
        Geometries::GeometryFactory::createLinearRing(pipeLinkPoints({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}})),
        true);
    const struct {
        const char* name;
        // Vertices in drawing order. The same shape appears in both directions, so that the
        // expected end moves between index 0 and index 1 while the expected points stay the same.
        PipeLinkCorners line;
        double squaredLimit;
        bool found;
        Point end;
        // The vertex next to the found end on the same line. Together with the end it gives the
        // direction in which the line arrives.
        Point neighbour;
        // 0 for the first vertex, 1 for the last, -1 when no end is found. Two equally near ends
        // also give -1: (12, 2) and (12, 8) are both 2 away, so neither is preferred. A line of
        // one vertex has no neighbour and is not accepted either.
        int whichEnd;
    } cases[] = {
        {"first end near", {{12, 5}, {20, 5}, {30, 5}}, 9, true, Point(12, 5), Point(20, 5), 0},
        {"last end near", {{30, 5}, {20, 5}, {12, 5}}, 9, true, Point(12, 5), Point(20, 5), 1},
        {"near end beyond the limit", {{30, 5}, {20, 5}, {12, 5}}, 3.9, false, Point(), Point(), -1},
        {"limit reached exactly", {{30, 5}, {20, 5}, {12, 5}}, 4, true, Point(12, 5), Point(20, 5), 1},
        {"both ends equally near", {{12, 2}, {20, 5}, {12, 8}}, 9, false, Point(), Point(), -1},
        {"end inside", {{5, 5}, {20, 5}}, 0, true, Point(5, 5), Point(20, 5), 0},
        {"one vertex", {{12, 5}}, 9, false, Point(), Point(), -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Geometries::LineString* line = Geometries::GeometryFactory::createLineString(pipeLinkPoints(c.line));
        // Starts outside the expected results, so a success that forgot to write its outputs would
        // fail the comparisons below.
        Point end(-1, -1);
        Point neighbour(-1, -1);
        int whichEnd = -1;
        EXPECT_EQ(PipeLinkBuilding::findNearEnd(line, square, c.squaredLimit, end, neighbour, whichEnd), c.found);
        // The two points are compared only on success; after a failure the test makes no promise
        // about their contents. The end index is checked in both cases.
        if (c.found) {
            EXPECT_TRUE(Point::Equal2(end, c.end, 1e-12));
            EXPECT_TRUE(Point::Equal2(neighbour, c.neighbour, 1e-12));
        }
        EXPECT_EQ(whichEnd, c.whichEnd);
        Geometries::GeometryFactory::destoryGeometry(line);
    }
    Point end;
    Point neighbour;
    int whichEnd = -1;
    // A null line is answered with false, so callers may pass one on without testing it first.
    EXPECT_FALSE(PipeLinkBuilding::findNearEnd(nullptr, square, 9, end, neighbour, whichEnd));
    Geometries::GeometryFactory::destoryGeometry(square);
}

TEST(PipeLinkBuilding, NearestAndEqualListPoints)
{
    // Seen from the origin these are 5, 3, 3 and about 1.41 away, so the nearest comes last and a
    // search that stopped at the first improvement would return (0, 3) instead.
    PipeLinkBuilding::PointList points = pipeLinkPoints({{5, 0}, {0, 3}, {0, -3}, {1, 1}});
    // A value that no list point has. It must still be there after the search of the empty list,
    // which returns false and leaves the output alone.
    Point nearest(-9, -9);
    EXPECT_FALSE(PipeLinkBuilding::cacNearestListPoint(Point(0, 0), PipeLinkBuilding::PointList(), nearest));
    EXPECT_EQ(nearest.getX(), -9);
    ASSERT_TRUE(PipeLinkBuilding::cacNearestListPoint(Point(0, 0), points, nearest));
    // x alone identifies the answer, because (1, 1) is the only list point with x = 1.
    EXPECT_EQ(nearest.getX(), 1);
    // A tie goes to the first of the nearest points.
    ASSERT_TRUE(PipeLinkBuilding::cacNearestListPoint(Point(0, 0.5), pipeLinkPoints({{0, 3}, {0, -2}}), nearest));
    // From (0, 0.5) both points are 2.5 away. A later point therefore has to be strictly nearer to
    // replace the one already held.
    EXPECT_EQ(nearest.getY(), 3);

    // The tolerance is compared with a squared distance. An offset of 0.0005 gives 2.5e-7, which
    // is below 1e-6, while the offset of 0.002 on the next line gives 4e-6 and fails. Read as a
    // plain distance, 1e-6 would reject both.
    EXPECT_TRUE(PipeLinkBuilding::hasEqualPoint(Point(1.0005, 1), points, 1e-6));
    EXPECT_FALSE(PipeLinkBuilding::hasEqualPoint(Point(1.002, 1), points, 1e-6));
    EXPECT_FALSE(PipeLinkBuilding::hasEqualPoint(Point(1, 1), PipeLinkBuilding::PointList(), 1e-6));
}

// Lines are crossed pair by pair, and a pair contributes only if it meets in a single point. Equal
// crossings from different pairs are kept, so the size of the result counts crossings, not
// distinct places.
TEST(PipeLinkBuilding, CrossPointsOfSinglePointCrossings)
{
    // The test keeps ownership in this vector. The line lists built from it hold the same pointers
    // and must not outlive the destroy loop at the end.
    std::vector<Geometries::LineString*> owned = {
        Geometries::GeometryFactory::createLineString(pipeLinkPoints({{0, 5}, {10, 5}})),
        Geometries::GeometryFactory::createLineString(pipeLinkPoints({{5, 0}, {5, 10}})),
        // Overlaps the first along a stretch: not a single point.
        Geometries::GeometryFactory::createLineString(pipeLinkPoints({{2, 5}, {8, 5}})),
        // Far away: no crossing.
        Geometries::GeometryFactory::createLineString(pipeLinkPoints({{20, 20}, {30, 30}})),
    };
    PipeLinkBuilding::LineList lines;
    for (Geometries::LineString* line : owned)
        lines.push_back(line);
    PipeLinkBuilding::PointList points;
    ASSERT_TRUE(PipeLinkBuilding::cacCrossPoints(lines, points));
    // (0, 1) at (5, 5) and (1, 2) at (5, 5); (0, 2) is a line.
    ASSERT_EQ(points.size(), 2u);
    for (std::size_t i = 0; i < points.size(); ++i)
        EXPECT_TRUE(Point::Equal2(points[i], Point(5, 5), 1e-12));

    // Two lines with no common point: the answer is false and the output stays empty, so the
    // return value tells whether there is a crossing to use.
    PipeLinkBuilding::LineList apart;
    apart.push_back(owned[0]);
    apart.push_back(owned[3]);
    PipeLinkBuilding::PointList none;
    EXPECT_FALSE(PipeLinkBuilding::cacCrossPoints(apart, none));
    EXPECT_TRUE(none.empty());
    for (Geometries::LineString* line : owned)
        Geometries::GeometryFactory::destoryGeometry(line);
}

// Expects x0 < x1 and y0 < y1, which makes the ring run counterclockwise from the lower left
// corner and close on it. The caller owns the result and destroys just the polygon, never the ring
// separately.
Geometries::Polygon* pipeLinkRect(double x0, double y0, double x1, double y1)
{
    return Geometries::GeometryFactory::createPolygon(
        Geometries::GeometryFactory::createLinearRing(pipeLinkPoints({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}})),
        true);
}

// The layer ID is what gives a registered geometry its role: registerIn announces one ID for each
// role before it adds the geometries that carry it.
const int kPipeLinkPipe = 1;
const int kPipeLinkBuilding = 2;
const int kPipeLinkAttachment = 3;

// One group: the attachment square 0..10, buildings and pipes, all in the
// geometry index; the square's neighbour list names the pipes and
// buildings, a stray line is registered but near nothing.
struct PipeLinkGroup {
    Geometries::Polygon* attachment = pipeLinkRect(0, 0, 10, 10);
    std::vector<Geometries::Geometry*> buildings;
    std::vector<Geometries::LineString*> pipes;
    Geometries::LineString* stray = Geometries::GeometryFactory::createLineString(pipeLinkPoints({{90, 90}, {95, 90}}));
    // Belongs to the group, not to the linker, which is only handed the pointer. The group
    // therefore has to outlive each process call that uses it.
    CartoKernel::GeometryRTree* index = CartoKernel::GeometryRTree::create();

    // A house is given as {x0, y0, x1, y1} and needs all four numbers, since they are read by
    // index. The attachment, the stray line and the index already exist here, because member
    // initialisers run before this body.
    PipeLinkGroup(const std::vector<std::vector<double>>& houses, const std::vector<PipeLinkCorners>& lines)
    {
        for (const auto& h : houses)
            buildings.push_back(pipeLinkRect(h[0], h[1], h[2], h[3]));
        for (const auto& line : lines)
            pipes.push_back(Geometries::GeometryFactory::createLineString(pipeLinkPoints(line)));
    }
    // The index is destroyed before the geometries that were inserted into it, so it is never left
    // standing over freed ones. The results of a linker may include the group's pipes, which is
    // why a linker must not free them.
    ~PipeLinkGroup()
    {
        CartoKernel::GeometryRTree::destroy(index);
        Geometries::GeometryFactory::destoryGeometry(attachment);
        Geometries::GeometryFactory::destoryGeometry(stray);
        for (Geometries::Geometry* g : buildings)
            Geometries::GeometryFactory::destoryGeometry(g);
        for (Geometries::Geometry* g : pipes)
            Geometries::GeometryFactory::destoryGeometry(g);
    }
    // The destructor frees raw pointers, so a copied group would free the same geometries a second
    // time.
    PipeLinkGroup(const PipeLinkGroup&) = delete;
    PipeLinkGroup& operator=(const PipeLinkGroup&) = delete;

    // Feature IDs are kept apart by kind: pipes count from 0, buildings from 50, the stray line
    // has 99 and the attachment 100. The tests rely on a pipe's feature ID being its position in
    // pipes.
    void registerIn(PipeLinkBuilding& linker)
    {
        linker.addWallLayerID(kPipeLinkPipe);
        linker.addBuildingLayerID(kPipeLinkBuilding);
        linker.addAttachmentLayerID(kPipeLinkAttachment);
        linker.addGeometry(attachment, 100, kPipeLinkAttachment);
        index->insert(attachment, 100, kPipeLinkAttachment);
        // Collects what lies around the attachment. Pipes go in before buildings, and the stray
        // line is left out on purpose: it is known to the linker and the index but not reachable
        // through the attachment.
        LinkInputModel::GeometryList near;
        for (std::size_t i = 0; i < pipes.size(); ++i) {
            linker.addGeometry(pipes[i], static_cast<int>(i), kPipeLinkPipe);
            index->insert(pipes[i], static_cast<int>(i), kPipeLinkPipe);
            near.push_back(pipes[i]);
        }
        for (std::size_t i = 0; i < buildings.size(); ++i) {
            linker.addGeometry(buildings[i], 50 + static_cast<int>(i), kPipeLinkBuilding);
            index->insert(buildings[i], 50 + static_cast<int>(i), kPipeLinkBuilding);
            near.push_back(buildings[i]);
        }
        linker.addGeometry(stray, 99, kPipeLinkPipe);
        index->insert(stray, 99, kPipeLinkPipe);
        linker.addGeometrySpatialInfo(attachment, near);
        linker.setGeometryRTree(index);
        // The reach for pipe ends around the square. Ends at x = 11 are 1 away and count as near;
        // the end at x = 13 is 3 away and does not.
        linker.setBufferDistance(2);
    }
};

// West of the square, across it from the pipes coming in from the east.
const std::vector<double> kPipeLinkWestHouse = {-10, 0, -2, 10};
// South-east, off every ray.
const std::vector<double> kPipeLinkSouthEastHouse = {12, -10, 20, -5};

// With link bit 0x2 unset, the near end of a pipe is moved in place onto a house. The ray along
// the pipe has priority over plain distance: from (11, 5) it reaches the west house at (-2, 5), 13
// away, although the south-east house has a point only about 10.05 away at (12, -5). That nearer
// point is used only when the ray meets no house.
TEST(PipeLinkBuilding, SnapModeTable)
{
    const struct {
        const char* name;
        std::vector<std::vector<double>> houses;
        PipeLinkCorners pipe;
        unsigned char mode;
        // The whole pipe after processing. Snapping replaces one end vertex and neither adds nor
        // removes any, so this has as many points as the input.
        PipeLinkCorners after;
        std::size_t reported; // the pipe, and with 0x1 the stray line too
    } cases[] = {
        {"end pointing at a house: onto the ray's nearest hit",
         {kPipeLinkSouthEastHouse, kPipeLinkWestHouse},
         {{30, 5}, {11, 5}},
         0,
         {{30, 5}, {-2, 5}},
         1},
        {"first end near: the first vertex moves",
         {kPipeLinkWestHouse},
         {{11, 5}, {20, 5}, {30, 5}},
         0,
         {{-2, 5}, {20, 5}, {30, 5}},
         1},
        {"no house on the ray: onto the nearest house point",
         {kPipeLinkWestHouse, kPipeLinkSouthEastHouse},
         {{11, 15}, {11, 5}},
         0,
         {{11, 15}, {12, -5}},
         1},
        {"end already on a house: not moved",
         {kPipeLinkWestHouse, {10.5, 5, 11.5, 6}}, // the ray runs along its lower edge
         {{30, 5}, {11, 5}},
         0,
         {{30, 5}, {11, 5}},
         1},
        {"both ends equally near: not moved",
         {kPipeLinkWestHouse},
         {{11, 2}, {20, 5}, {11, 8}},
         0,
         {{11, 2}, {20, 5}, {11, 8}},
         1},
        {"end beyond the buffer: not moved",
         {kPipeLinkWestHouse},
         {{30, 5}, {13, 5}},
         0,
         {{30, 5}, {13, 5}},
         1},
        {"bit 0x1: every wall line reported once",
         {kPipeLinkWestHouse},
         {{30, 5}, {11, 5}},
         1,
         {{30, 5}, {-2, 5}},
         2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh group for each case is needed because process changes the pipe's own points.
        PipeLinkGroup group(c.houses, {c.pipe});
        PipeLinkBuilding linker;
        linker.setLinkMode(c.mode);
        group.registerIn(linker);
        ASSERT_TRUE(linker.process());
        const Geometries::LineString* pipe = group.pipes[0];
        ASSERT_EQ(pipe->getPointsCount(), c.after.size());
        for (std::size_t i = 0; i < c.after.size(); ++i)
            EXPECT_TRUE(Point::Equal2(pipe->getPoint(i), Point(c.after[i].first, c.after[i].second), 1e-12))
                << i << ": " << pipe->getPoint(i).getX() << " " << pipe->getPoint(i).getY();
        // A pipe is reported whether or not its end moved: the cases marked as not moved expect
        // one result as well.
        ASSERT_EQ(linker.getResLinkLineCount(), c.reported);
        Geometries::LineString* line = nullptr;
        int featureId = -1;
        int layerId = -1;
        ASSERT_TRUE(linker.getResLinkLine(0, line, featureId, layerId));
        // The result is the caller's own pipe, not a copy, so the pointer must be identical.
        EXPECT_EQ(line, group.pipes[0]);
        EXPECT_EQ(featureId, 0);
        EXPECT_EQ(layerId, kPipeLinkPipe);
        if (c.reported == 2) {
            ASSERT_TRUE(linker.getResLinkLine(1, line, featureId, layerId));
            EXPECT_EQ(line, group.stray);
        }
        // Asking for the index equal to the count is out of range. The call returns false and
        // leaves the IDs of the last successful call in place, 99 after the stray line and 0 after
        // the pipe.
        EXPECT_FALSE(linker.getResLinkLine(c.reported, line, featureId, layerId));
        EXPECT_EQ(featureId, c.reported == 2 ? 99 : 0);
        // The caller's pipes survive clearing (ASan sees a wrong delete).
        linker.clear();
        EXPECT_EQ(linker.getResLinkLineCount(), 0u);
        EXPECT_EQ(group.pipes[0]->getPointsCount(), c.after.size());
    }
}

TEST(PipeLinkBuilding, ProcessWithoutIndex)
{
    PipeLinkGroup group({kPipeLinkWestHouse}, {{{30, 5}, {11, 5}}});
    PipeLinkBuilding* linker = PipeLinkBuilding::create();
    group.registerIn(*linker);
    // registerIn has just set the index, so it can be taken away only after that call.
    linker->setGeometryRTree(nullptr);
    EXPECT_FALSE(linker->process());
    EXPECT_EQ(linker->getResLinkLineCount(), 0u);
    // Without the index the run stops before it touches geometry: the end that would be snapped in
    // the table above is still at (11, 5).
    EXPECT_TRUE(Point::Equal2(group.pipes[0]->getPoint(1), Point(11, 5), 1e-12));
    PipeLinkBuilding::destroy(linker);
    // destroy takes the pointer by reference and sets it to null, so a stale pointer is not left
    // behind.
    EXPECT_EQ(linker, nullptr);
}

// Pipes coming in from the east and the west along y = 5, from the north
// at a right angle.
const PipeLinkCorners kPipeLinkEastPipe = {{30, 5}, {11, 5}};
// With the east pipe this gives two ends 1 outside the square, at (11, 5) and (-1, 5), facing each
// other along one line.
const PipeLinkCorners kPipeLinkWestPipe = {{-20, 5}, {-1, 5}};
const PipeLinkCorners kPipeLinkNorthPipe = {{5, 40}, {5, 11}};

// Bit 0x2 builds new two-point lines and leaves the pipes alone. Bit 0x4 also demands equal keys,
// and a missing key map counts as no match. Bit 0x8 lets pipes running through the square decide
// the target: a single one gives the middle of its stretch inside, x = 2 from y = 0 to 10 giving
// (2, 5), and two give the point where they cross, (5, 7).
TEST(PipeLinkBuilding, LinkLineModeTable)
{
    typedef std::vector<std::pair<Point, Point>> PipeLinkLinks;
    const struct {
        const char* name;
        std::vector<PipeLinkCorners> pipes;
        unsigned char mode;
        std::vector<unsigned long long> keys; // per pipe; empty: no key map
        PipeLinkLinks links;
        // The pipe that each link inherits its ID from. When two pipes end at one point this is
        // the longer: feature 2 is 39 long, feature 0 only 9.
        std::vector<int> featureIds;
    } cases[] = {
        {"straight at each other: one link",
         {kPipeLinkEastPipe, kPipeLinkWestPipe},
         0x2,
         {},
         {{Point(11, 5), Point(-1, 5)}},
         {0}},
        {"a third at a right angle stays unlinked",
         {kPipeLinkEastPipe, kPipeLinkWestPipe, kPipeLinkNorthPipe},
         0x2,
         {},
         {{Point(11, 5), Point(-1, 5)}},
         {0}},
        {"bit 0x4, equal keys: linked", {kPipeLinkEastPipe, kPipeLinkWestPipe}, 0x6, {7, 7},
         {{Point(11, 5), Point(-1, 5)}}, {0}},
        {"bit 0x4, different keys: not linked", {kPipeLinkEastPipe, kPipeLinkWestPipe}, 0x6, {7, 8}, {}, {}},
        {"bit 0x4, no key map: not linked", {kPipeLinkEastPipe, kPipeLinkWestPipe}, 0x6, {}, {}, {}},
        // The shorter east pipe ends where the longer one does: dropped.
        {"two pipes ending at one point: the longer linked",
         {{{20, 5}, {11, 5}}, kPipeLinkWestPipe, {{50, 5}, {11, 5}}},
         0x2,
         {},
         {{Point(11, 5), Point(-1, 5)}},
         {2}},
        // The crossing pipe only touches the square's corner.
        {"bit 0x8, one crossing pipe meeting it in a point: no link",
         {kPipeLinkEastPipe, {{5, 15}, {15, 5}}},
         0xA,
         {},
         {},
         {}},
        {"bit 0x8, one crossing pipe: to its halfway point inside",
         {kPipeLinkEastPipe, {{2, -20}, {2, 30}}},
         0xA,
         {},
         {{Point(11, 5), Point(2, 5)}},
         {0}},
        {"bit 0x8, two crossing pipes: each end to their crossing",
         {{{30, 3}, {11, 3}}, {{-20, 2}, {-1, 2}}, {{5, -20}, {5, 30}}, {{-20, 7}, {30, 7}}},
         0xA,
         {},
         {{Point(11, 3), Point(5, 7)}, {Point(-1, 2), Point(5, 7)}},
         {0, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PipeLinkGroup group({}, c.pipes);
        PipeLinkBuilding linker;
        linker.setLinkMode(c.mode);
        // Thirty degrees. The east and west pipes continue each other exactly, while the north
        // pipe stands at 90 degrees to both. The links to a crossing are not held to this limit:
        // from (11, 3) to (5, 7) the turn is about 34 degrees and the link is still expected.
        linker.setLinkAngleEpsilon(M_PI / 6);
        group.registerIn(linker);
        // An empty key list means that setArcInfoMap is not called at all, which is a different
        // case from calling it with keys that differ.
        if (!c.keys.empty()) {
            Algorithm::AlgorithmVectorT<int> layers;
            Algorithm::AlgorithmVectorT<int> features;
            Algorithm::AlgorithmVectorT<unsigned long long> keys;
            // Three parallel lists: entry i of each together says that this feature on this layer
            // has this key.
            for (std::size_t i = 0; i < c.keys.size(); ++i) {
                layers.push_back(kPipeLinkPipe);
                features.push_back(static_cast<int>(i));
                keys.push_back(c.keys[i]);
            }
            linker.setArcInfoMap(layers, features, keys);
        }
        ASSERT_TRUE(linker.process());
        // Only links are counted here, since bit 0x1 is not set in any of these modes and so the
        // pipes are not reported.
        ASSERT_EQ(linker.getResLinkLineCount(), c.links.size());
        for (std::size_t i = 0; i < c.links.size(); ++i) {
            Geometries::LineString* line = nullptr;
            int featureId = -1;
            int layerId = -1;
            ASSERT_TRUE(linker.getResLinkLine(i, line, featureId, layerId));
            ASSERT_EQ(line->getPointsCount(), 2u);
            // The order of the two points matters: the link starts at the end of the first pipe
            // and runs to the other end or to the crossing point.
            EXPECT_TRUE(Point::Equal2(line->getPoint(0), c.links[i].first, 1e-12))
                << line->getPoint(0).getX() << " " << line->getPoint(0).getY();
            EXPECT_TRUE(Point::Equal2(line->getPoint(1), c.links[i].second, 1e-12))
                << line->getPoint(1).getX() << " " << line->getPoint(1).getY();
            EXPECT_EQ(featureId, c.featureIds[i]);
            EXPECT_EQ(layerId, kPipeLinkPipe);
        }
        // The pipes themselves are never moved in this mode.
        for (std::size_t i = 0; i < c.pipes.size(); ++i)
            EXPECT_TRUE(Point::Equal2(group.pipes[i]->getPoint(0), Point(c.pipes[i][0].first, c.pipes[i][0].second),
                                      1e-12));
    }
}

TEST(PipeLinkBuilding, ClearDestroysOnlyItsOwnLinesAndKeepsKeys)
{
    PipeLinkGroup group({}, {kPipeLinkEastPipe, kPipeLinkWestPipe});
    PipeLinkBuilding linker;
    // Bit 0x1 puts the caller's lines among the results and bit 0x2 adds a line the linker made
    // itself, so clear has to tell the two kinds of ownership apart.
    linker.setLinkMode(0x1 | 0x2 | 0x4);
    linker.setLinkAngleEpsilon(M_PI / 6);
    Algorithm::AlgorithmVectorT<int> layers;
    layers.push_back(kPipeLinkPipe);
    layers.push_back(kPipeLinkPipe);
    Algorithm::AlgorithmVectorT<int> features;
    features.push_back(0);
    features.push_back(1);
    Algorithm::AlgorithmVectorT<unsigned long long> keys;
    // Equal keys, so that bit 0x4 lets the pair through.
    keys.push_back(3);
    keys.push_back(3);
    linker.setArcInfoMap(layers, features, keys);
    group.registerIn(linker);
    ASSERT_TRUE(linker.process());
    // The link, then the two pipes and the stray line reported by bit 0x1.
    ASSERT_EQ(linker.getResLinkLineCount(), 4u);
    // The caller's pipes mixed into the results survive clearing (ASan sees
    // a wrong delete, and the points below would be gone).
    linker.clear();
    EXPECT_EQ(group.pipes[0]->getPointsCount(), 2u);
    EXPECT_EQ(group.stray->getPointsCount(), 2u);

    // The keys survive clear: the pipes are paired again.
    group.registerIn(linker);
    ASSERT_TRUE(linker.process());
    EXPECT_EQ(linker.getResLinkLineCount(), 4u);
    // reset drops them: no pairing under bit 0x4.
    linker.reset();
    group.registerIn(linker);
    ASSERT_TRUE(linker.process());
    // One fewer than before: the two pipes and the stray line are still reported, and the link
    // between the pipes is missing.
    EXPECT_EQ(linker.getResLinkLineCount(), 3u);
}

// Arguments are the end, the vertex before it, the proposed link target, the flags and whether to
// record a refusal. Flag 0x1 tests the turn and 0x2 the length. A target of (3, 3) turns by 45
// degrees against a limit of 30, and (6, 0) is 6 long against a limit of 5. An epsilon of 0
// switches its test off even when the flag is set.
TEST(PipeLinkBuilding, FilterAngleLengthTable)
{
    // End (0, 0) reached from (-10, 0).
    const struct {
        const char* name;
        double angleEpsilon;
        double lengthEpsilon;
        Point link;
        unsigned char flags;
        bool pass;
    } cases[] = {
        {"straight on within both", M_PI / 6, 5, Point(4, 0), 0x3, true},
        {"too sharp a turn", M_PI / 6, 0, Point(3, 3), 0x1, false},
        {"turn not tested without flag 0x1", M_PI / 6, 0, Point(3, 3), 0x2, true},
        {"turn not tested without an epsilon", 0, 0, Point(3, 3), 0x3, true},
        {"too long", 0, 5, Point(6, 0), 0x2, false},
        {"length not tested without flag 0x2", 0, 5, Point(6, 0), 0x1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PipeLinkBuilding linker;
        linker.setLinkAngleEpsilon(c.angleEpsilon);
        linker.setLinkLengthEpsilon(c.lengthEpsilon);
        // With the last argument false the answer is the same but nothing is remembered, so a
        // caller can ask without side effects.
        EXPECT_EQ(linker.filterAngleLength(Point(0, 0), Point(-10, 0), c.link, c.flags, false), c.pass);
        EXPECT_TRUE(linker.getRefusedEndPoints().empty());
        EXPECT_EQ(linker.filterAngleLength(Point(0, 0), Point(-10, 0), c.link, c.flags, true), c.pass);
        // Recording happens only on refusal, and the same call made before without recording
        // leaves no trace in the count.
        EXPECT_EQ(linker.getRefusedEndPoints().size(), c.pass ? 0u : 1u);
    }
}

// A refusal recorded earlier steers a later process call: an end found in the refused list is left
// where it is.
TEST(PipeLinkBuilding, RefusedEndIsNotSnapped)
{
    PipeLinkGroup group({kPipeLinkWestHouse}, {kPipeLinkEastPipe});
    PipeLinkBuilding linker;
    linker.setLinkMode(0);
    linker.setLinkLengthEpsilon(1);
    group.registerIn(linker);
    // The link from (11, 5) to (-2, 5) is 13 long against a limit of 1, so it is refused and, with
    // the last argument true, (11, 5) is recorded. This has to happen before process.
    EXPECT_FALSE(linker.filterAngleLength(Point(11, 5), Point(30, 5), Point(-2, 5), 0x2, true));
    ASSERT_TRUE(linker.process());
    EXPECT_TRUE(Point::Equal2(group.pipes[0]->getPoint(1), Point(11, 5), 1e-12));
    // clear forgets the refused ends: the end is snapped the next time.
    linker.clear();
    EXPECT_TRUE(linker.getRefusedEndPoints().empty());
    group.registerIn(linker);
    ASSERT_TRUE(linker.process());
    EXPECT_TRUE(Point::Equal2(group.pipes[0]->getPoint(1), Point(-2, 5), 1e-12));
}

} // namespace
} // namespace RefineKernel
} // namespace Vel
