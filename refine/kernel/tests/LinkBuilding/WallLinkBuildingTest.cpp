// Wall linking: registration, dispatch, used end points and the direct pass.

#include <RefineKernel/LinkBuilding/WallLinkBuilding.h>

#include <CartoKernel/index/GeometryRTree.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiLineString.h>
#include <Geometries/Polygon.h>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <type_traits>
#include <utility>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace {

using Geometries::Point;
typedef std::vector<std::pair<double, double>> WallLinkCorners;

const int kWallLinkWall = 1;
const int kWallLinkBuilding = 2;
const int kWallLinkAttachment = 3;
const int kWallLinkLowWall = 0; // a second wall layer with a smaller ID

// Like its counterpart for pipes it keeps the order and closes nothing; the order matters here
// because it decides which end of a wall is its start.
Geometries::GeoVectorT<Point> wallLinkPoints(const WallLinkCorners& corners)
{
    Geometries::GeoVectorT<Point> points;
    for (const auto& c : corners)
        points.push_back(Point(c.first, c.second));
    return points;
}

// Corners run counterclockwise from the lower left if x0 < x1 and y0 < y1. The result is handed
// out as the base type, so that it fits the group's list next to the lines.
Geometries::Geometry* wallLinkRect(double x0, double y0, double x1, double y1)
{
    return Geometries::GeometryFactory::createPolygon(
        Geometries::GeometryFactory::createLinearRing(wallLinkPoints({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}})),
        true);
}

Geometries::Geometry* wallLinkLine(const WallLinkCorners& corners)
{
    return Geometries::GeometryFactory::createLineString(wallLinkPoints(corners));
}

// One group of walls, buildings and attachments: the geometries in
// registration order, their neighbour lists and an index over those marked
// indexed.
struct WallLinkGroup {
    // One registered geometry with the ID pair it is reported under. The group frees the geometry,
    // so the same pointer must not be added twice.
    struct Item {
        Geometries::Geometry* geometry;
        int featureId;
        int layerId;
        // False keeps the geometry out of the spatial index while it is still registered and may
        // still be in neighbour lists. This separates what the linker learns from the index from
        // what it learns from the lists.
        bool indexed;
    };
    std::vector<Item> items;
    // Keyed by address, so the order in which the lists are handed over is not fixed from run to
    // run. The order inside one list is the order of the near calls.
    std::map<Geometries::Geometry*, LinkInputModel::GeometryList> neighbours;
    CartoKernel::GeometryRTree* index = CartoKernel::GeometryRTree::create();

    // Has to be spelled out: declaring the deleted copy constructor below keeps the compiler from
    // supplying a default one.
    WallLinkGroup() = default;
    ~WallLinkGroup()
    {
        // Goes first, so that the index never outlives the geometries inserted in it.
        CartoKernel::GeometryRTree::destroy(index);
        for (Item& item : items)
            Geometries::GeometryFactory::destoryGeometry(item.geometry);
    }
    // Copies would hold the same raw pointers and free them again.
    WallLinkGroup(const WallLinkGroup&) = delete;
    WallLinkGroup& operator=(const WallLinkGroup&) = delete;

    // Takes ownership and returns the same pointer, which lets a call be nested directly in the
    // list passed to near.
    Geometries::Geometry* add(Geometries::Geometry* geometry, int featureId, int layerId, bool indexed = true)
    {
        items.push_back(Item{geometry, featureId, layerId, indexed});
        return geometry;
    }
    // Each geometry of the list next to the other: both lists get the entry.
    void near(Geometries::Geometry* a, const std::vector<Geometries::Geometry*>& others)
    {
        // Nothing checks for an existing entry, so naming the same pair twice would list each side
        // twice.
        for (Geometries::Geometry* b : others) {
            neighbours[a].push_back(b);
            neighbours[b].push_back(a);
        }
    }
    // Layers come first, then geometries, then neighbour lists and finally the index. A test that
    // resets the linker calls this again, because reset empties the input; a test that wants no
    // index has to remove it after this call.
    void registerIn(WallLinkBuilding& linker)
    {
        linker.addWallLayerID(kWallLinkWall);
        linker.addWallLayerID(kWallLinkLowWall);
        linker.addBuildingLayerID(kWallLinkBuilding);
        linker.addAttachmentLayerID(kWallLinkAttachment);
        // Walks the items in the order they were added, which the tests rely on where equal walls
        // are decided by who was registered first.
        for (Item& item : items) {
            linker.addGeometry(item.geometry, item.featureId, item.layerId);
            if (item.indexed)
                index->insert(item.geometry, item.featureId, item.layerId);
        }
        for (auto& entry : neighbours)
            linker.addGeometrySpatialInfo(entry.first, entry.second);
        linker.setGeometryRTree(index);
    }
};

// Holds the end points by value, so a result can be examined independently of the linker's own
// line.
struct WallLinkLine {
    Point from;
    Point to;
    int featureId;
    int layerId;
};

std::vector<WallLinkLine> wallLinkResults(const WallLinkBuilding& linker)
{
    std::vector<WallLinkLine> lines;
    for (std::size_t i = 0; i < linker.getResLinkLineCount(); ++i) {
        Geometries::LineString* line = nullptr;
        int featureId = -1;
        int layerId = -1;
        // The ASSERT macros return without a value and cannot be used in a function that returns a
        // vector, so the checks here are EXPECT.
        EXPECT_TRUE(linker.getResLinkLine(i, line, featureId, layerId));
        EXPECT_EQ(line->getPointsCount(), 2u);
        lines.push_back(WallLinkLine{line->getPoint(0), line->getPoint(1), featureId, layerId});
    }
    return lines;
}

// Compares start with start and end with end, so a link drawn the wrong way round fails. The layer
// ID is left to the callers that care about it.
void wallLinkExpectLine(const WallLinkLine& line, Point from, Point to, int featureId)
{
    EXPECT_TRUE(Point::Equal(line.from, from, 1e-9)) << line.from.getX() << "," << line.from.getY();
    EXPECT_TRUE(Point::Equal(line.to, to, 1e-9)) << line.to.getX() << "," << line.to.getY();
    EXPECT_EQ(line.featureId, featureId);
}

TEST(WallLinkBuilding, DispatchAndRegistration)
{
    // Nothing registered: no link, true; the topology pass answers false.
    const struct {
        // Judged by the answers, bits 0x2 and 0x4 select the topology pass and the modes without
        // them go to the link passes, which succeed even when there is nothing to do.
        unsigned char mode;
        bool answer;
    } modes[] = {{1, true}, {0, true}, {2, false}, {4, false}, {6, false}};
    for (const auto& m : modes) {
        SCOPED_TRACE(static_cast<int>(m.mode));
        WallLinkBuilding linker;
        linker.setProcessMode(m.mode);
        EXPECT_EQ(linker.process(), m.answer);
        EXPECT_EQ(linker.getResLinkLineCount(), 0u);
    }

    // Two walls straight across the square 0..10 give one link; mode 2 and
    // mode 6 leave it; reset drops it, the parameters stay.
    WallLinkGroup group;
    Geometries::Geometry* square = group.add(wallLinkRect(0, 0, 10, 10), 100, kWallLinkAttachment);
    Geometries::Geometry* west = group.add(wallLinkLine({{-20, 5}, {0, 5}}), 1, kWallLinkWall);
    Geometries::Geometry* east = group.add(wallLinkLine({{10, 5}, {30, 5}}), 2, kWallLinkWall);
    // The walls meet the square at (0, 5) and (10, 5), so the link between them is 10 long. That
    // length is what the epsilon of 5 is set against further down.
    group.near(square, {west, east});
    WallLinkBuilding* linker = WallLinkBuilding::create();
    group.registerIn(*linker);
    EXPECT_TRUE(linker->process());
    ASSERT_EQ(linker->getResLinkLineCount(), 1u);
    // The earlier link is still counted after a failing run: process does not begin by throwing
    // old results away.
    for (unsigned char mode : {2, 6}) {
        linker->setProcessMode(mode);
        EXPECT_FALSE(linker->process());
        EXPECT_EQ(linker->getResLinkLineCount(), 1u);
    }
    linker->setProcessMode(1);
    EXPECT_TRUE(linker->process()); // the ends are used now
    // Running again adds no duplicate, because both ends were marked as used by the first run.
    EXPECT_EQ(linker->getResLinkLineCount(), 1u);

    Geometries::LineString* line = nullptr;
    // Values that no registered geometry has, so an out of range request that wrote to its outputs
    // would be noticed.
    int featureId = -7;
    int layerId = -7;
    EXPECT_FALSE(linker->getResLinkLine(1, line, featureId, layerId));
    EXPECT_EQ(line, nullptr);
    EXPECT_EQ(featureId, -7);

    // Set before reset on purpose, to show that reset drops input, results and used ends but keeps
    // this parameter.
    linker->setLinkLengthEpsilon(5);
    linker->reset();
    EXPECT_EQ(linker->getResLinkLineCount(), 0u);
    EXPECT_TRUE(linker->getUsedEndPoints().empty());
    EXPECT_TRUE(linker->getInput().empty());
    group.registerIn(*linker);
    EXPECT_TRUE(linker->process());
    EXPECT_EQ(linker->getResLinkLineCount(), 0u) << "the length epsilon still refuses the 10 long link";
    // Zero lifts the limit. The next run links without a new registration, so the refused attempt
    // neither consumed the input nor marked the ends as used.
    linker->setLinkLengthEpsilon(0);
    EXPECT_TRUE(linker->process());
    EXPECT_EQ(linker->getResLinkLineCount(), 1u);

    // Registered twice: one entry, the second pair; a layer twice: once.
    linker->reset();
    // The second call for the same pointer replaces the feature and layer of the first instead of
    // adding an entry, and the null geometry is ignored. That leaves one entry with feature 9.
    linker->addGeometry(west, 1, kWallLinkWall);
    linker->addGeometry(west, 9, kWallLinkLowWall);
    linker->addGeometry(nullptr, 3, kWallLinkWall);
    linker->addWallLayerID(4);
    linker->addWallLayerID(4);
    ASSERT_EQ(linker->getInput().getGeometries().size(), 1u);
    EXPECT_EQ(linker->getInput().getGeometries()[0].featureId, 9);
    EXPECT_EQ(linker->getInput().getGeometries()[0].layerId, kWallLinkLowWall);
    // One ID also means that reset dropped the two wall layers registered before it; only layer 4
    // is left, entered once although it was added twice.
    EXPECT_EQ(linker->getInput().getWallLayerIDs().size(), 1u);
    WallLinkBuilding::destroy(linker);
    EXPECT_EQ(linker, nullptr);

    // Member-wise copies would share the link lines and the used point
    // index, which both would free.
    static_assert(!std::is_copy_constructible<WallLinkBuilding>::value, "copies share owned lines");
    // Checked at compile time together with the copy constructor, since either kind of copy would
    // share the ownership.
    static_assert(!std::is_copy_assignable<WallLinkBuilding>::value, "copies share owned lines");
}

TEST(WallLinkBuilding, WithoutIndexNoEndIsLinked)
{
    // No end can be shown unconnected without the index: every pass skips
    // it, and no end is marked used.
    WallLinkGroup group;
    Geometries::Geometry* square = group.add(wallLinkRect(0, 0, 10, 10), 100, kWallLinkAttachment);
    group.near(square, {group.add(wallLinkLine({{-20, 5}, {0, 5}}), 1, kWallLinkWall),
                        group.add(wallLinkLine({{10, 5}, {30, 5}}), 2, kWallLinkWall),
                        group.add(wallLinkRect(-5, 15, 15, 25), 50, kWallLinkBuilding)});
    WallLinkBuilding linker;
    // Turns on the four passes at once: 0x1 joins wall ends across an attachment, 0x2 links to a
    // building beside it, 0x4 handles dangling ends and 0x8 looks at a neighbouring attachment.
    linker.setProcessType(0xF);
    // Large enough that distance cannot be the reason for the missing links: the house is about 10
    // from both wall ends at the square.
    linker.setDangleSearchDis(50);
    group.registerIn(linker);
    linker.setGeometryRTree(nullptr);
    // The run still counts as successful. The pipe linker differs here and answers false when it
    // has no index.
    EXPECT_TRUE(linker.process());
    EXPECT_EQ(linker.getResLinkLineCount(), 0u);
    EXPECT_TRUE(linker.getUsedEndPoints().empty());
}

// Used ends are looked up by exact coordinates. The fuzzy tolerance of 1e-3 is set so that a point
// only 1e-4 away would match if the tolerance played a part.
TEST(WallLinkBuilding, UsedEndPointsAreExact)
{
    WallLinkBuilding linker;
    linker.setFuzzyTolerance(1e-3);
    EXPECT_FALSE(linker.isUsedEndPoint(Point(1, 1)));
    linker.registerUsedEndPoint(Point(1, 1));
    linker.registerUsedEndPoint(Point(5, 5));
    EXPECT_TRUE(linker.isUsedEndPoint(Point(1, 1)));
    EXPECT_TRUE(linker.isUsedEndPoint(Point(5, 5)));
    EXPECT_FALSE(linker.isUsedEndPoint(Point(1.0001, 1)));
    EXPECT_FALSE(linker.isUsedEndPoint(Point(1, 0.9999)));
    linker.reset();
    EXPECT_FALSE(linker.isUsedEndPoint(Point(1, 1)));
    // Registering must work again after reset has dropped the stored points, and the old point (5,
    // 5) must not come back with the new one.
    linker.registerUsedEndPoint(Point(2, 2));
    EXPECT_TRUE(linker.isUsedEndPoint(Point(2, 2)));
    EXPECT_FALSE(linker.isUsedEndPoint(Point(5, 5)));
}

// Exactly two ends at the square are joined to each other; with three, each goes to the house
// instead. The wall that lends its IDs is chosen by the smaller layer ID first, then by the
// greater length, then by registration order. So a wall 2 long on layer 0 wins over one 20 long on
// layer 1.
TEST(WallLinkBuilding, AttachmentLinksTable)
{
    // The square 0..10; walls come in from the west and the east at y 5, a
    // third from the south; a house lies north of the square.
    const struct {
        const char* name;
        WallLinkCorners westWall;
        int westLayer;
        WallLinkCorners eastWall;
        int eastLayer;
        bool southWall;
        // 1 allows only the link across the square; 3 also allows links to the house for ends that
        // the first pass left over.
        unsigned char processType;
        // With 5 the pair is refused, being 10 apart, yet the last case still expects two building
        // links that are 10 long as well. In this setup the limit acts on the attachment link and
        // not on the building links.
        double lengthEpsilon;
        std::size_t links;
        // Feature ID of the first result. It is not looked at when no link is expected.
        int firstFeature;
    } cases[] = {
        {"equal walls: the first pair", {{-20, 5}, {0, 5}}, kWallLinkWall, {{10, 5}, {30, 5}}, kWallLinkWall, false, 1,
         0, 1, 1},
        {"the longer wall's pair", {{-20, 5}, {0, 5}}, kWallLinkWall, {{10, 5}, {40, 5}}, kWallLinkWall, false, 1, 0, 1,
         2},
        {"the smaller layer's pair", {{-20, 5}, {0, 5}}, kWallLinkWall, {{10, 5}, {12, 5}}, kWallLinkLowWall, false, 1,
         0, 1, 2},
        {"three ends: building links", {{-20, 5}, {0, 5}}, kWallLinkWall, {{10, 5}, {30, 5}}, kWallLinkWall, true, 3, 0,
         3, 1},
        {"farther apart than the epsilon", {{-20, 5}, {0, 5}}, kWallLinkWall, {{10, 5}, {30, 5}}, kWallLinkWall, false,
         1, 5, 0, 0},
        {"then building links", {{-20, 5}, {0, 5}}, kWallLinkWall, {{10, 5}, {30, 5}}, kWallLinkWall, false, 3, 5, 2,
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WallLinkGroup group;
        Geometries::Geometry* square = group.add(wallLinkRect(0, 0, 10, 10), 100, kWallLinkAttachment);
        Geometries::Geometry* west = group.add(wallLinkLine(c.westWall), 1, c.westLayer);
        Geometries::Geometry* east = group.add(wallLinkLine(c.eastWall), 2, c.eastLayer);
        // Spans x from -5 to 15, so it lies due north of the ends at x = 0, 5 and 10, and the
        // nearest point of each is straight above it at y = 15.
        Geometries::Geometry* house = group.add(wallLinkRect(-5, 15, 15, 25), 50, kWallLinkBuilding);
        group.near(square, {west, east, house});
        if (c.southWall)
            group.near(square, {group.add(wallLinkLine({{5, -20}, {5, 0}}), 3, kWallLinkWall)});
        WallLinkBuilding linker;
        linker.setProcessType(c.processType);
        linker.setLinkLengthEpsilon(c.lengthEpsilon);
        group.registerIn(linker);
        EXPECT_TRUE(linker.process());
        const std::vector<WallLinkLine> lines = wallLinkResults(linker);
        ASSERT_EQ(lines.size(), c.links);
        if (c.links == 1) {
            wallLinkExpectLine(lines[0], Point(0, 5), Point(10, 5), c.firstFeature);
            // The layer must come from the same wall as the feature ID, not from the other one of
            // the pair.
            EXPECT_EQ(lines[0].layerId, c.firstFeature == 1 ? c.westLayer : c.eastLayer);
        } else if (c.links > 1) {
            // Each end goes straight north to the house, in its wall's
            // direction: the west and south walls end at the square (the
            // link starts there), the east wall starts there.
            for (const WallLinkLine& line : lines) {
                // Feature 2 is the east wall, the only one drawn away from the square. Its link is
                // drawn towards the wall, so from and to change places.
                const bool endsAtSquare = line.featureId != 2;
                EXPECT_DOUBLE_EQ((endsAtSquare ? line.to : line.from).getY(), 15);
                EXPECT_DOUBLE_EQ((endsAtSquare ? line.from : line.to).getY(), line.featureId == 3 ? 0 : 5);
                EXPECT_DOUBLE_EQ(line.to.getX(), line.from.getX());
            }
            // Building links come in the order of registration, so the west wall is first.
            EXPECT_EQ(lines[0].featureId, c.firstFeature);
        }
    }
}

// An end is linked only if nothing else holds it. A wall or house found in the index at the end
// blocks it, and so does a target house that only the neighbour list knows. A blocked end is not
// marked as used, which leaves it open to other passes.
TEST(WallLinkBuilding, BuildingLinksTable)
{
    // One wall ending at the square 0..10 from the west (or starting there),
    // a house north of the square.
    const struct {
        const char* name;
        WallLinkCorners wall;
        bool crossingWall;    // another wall runs through the end
        bool houseOnEnd;      // a house (indexed) holds the end
        bool targetOnEnd;     // a target house (not indexed) holds the end
        unsigned char mode;
        std::size_t links;
        // The far end at (-20, 5) is never counted: only the end at the square is handled in this
        // pass.
        std::size_t used;
        // The link continues the wall's drawing direction. A wall ending at (0, 5) gets a link
        // from there to (0, 15), and a wall starting there gets one from (0, 15) into it.
        Point from;
        Point to;
    } cases[] = {
        {"end dangles: link starts there", {{-20, 5}, {0, 5}}, false, false, false, 1, 1, 1, Point(0, 5), Point(0, 15)},
        {"start dangles: link ends there", {{0, 5}, {-20, 5}}, false, false, false, 1, 1, 1, Point(0, 15), Point(0, 5)},
        {"end on another wall", {{-20, 5}, {0, 5}}, true, false, false, 1, 0, 0, Point(), Point()},
        {"end on a house", {{-20, 5}, {0, 5}}, false, true, false, 1, 0, 0, Point(), Point()},
        {"end on a target house: not used", {{-20, 5}, {0, 5}}, false, false, true, 1, 0, 0, Point(), Point()},
        {"without mode 0x1: used, no line", {{-20, 5}, {0, 5}}, false, false, false, 0, 0, 1, Point(), Point()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WallLinkGroup group;
        Geometries::Geometry* square = group.add(wallLinkRect(0, 0, 10, 10), 100, kWallLinkAttachment);
        Geometries::Geometry* wall = group.add(wallLinkLine(c.wall), 1, kWallLinkWall);
        group.near(square, {wall, group.add(wallLinkRect(-5, 15, 5, 25), 50, kWallLinkBuilding)});
        // Runs along x = 0 and so passes through (0, 5). It is not made a neighbour of the square,
        // so it can be noticed only through the index.
        if (c.crossingWall)
            group.add(wallLinkLine({{0, -20}, {0, 30}}), 2, kWallLinkWall);
        // Its right edge lies on x = 0 from y = 4 to 6 and holds the end. It is in the index but
        // not in the square's list, the reverse of the house added below.
        if (c.houseOnEnd)
            group.add(wallLinkRect(-3, 4, 0, 6), 51, kWallLinkBuilding);
        if (c.targetOnEnd)
            group.near(square, {group.add(wallLinkRect(-3, 4, 0, 6), 52, kWallLinkBuilding, false)});
        WallLinkBuilding linker;
        linker.setProcessMode(c.mode);
        linker.setProcessType(2);
        group.registerIn(linker);
        EXPECT_TRUE(linker.process());
        const std::vector<WallLinkLine> lines = wallLinkResults(linker);
        ASSERT_EQ(lines.size(), c.links);
        EXPECT_EQ(linker.getUsedEndPoints().size(), c.used);
        if (c.links == 1) {
            wallLinkExpectLine(lines[0], c.from, c.to, 1);
            EXPECT_EQ(lines[0].layerId, kWallLinkWall);
        }
    }
}

// The end is marked as used even when its building link is refused, so a later pass of the same
// run does not link it after all.
TEST(WallLinkBuilding, RefusedEndIsLeftByTheDanglePass)
{
    // The wall stops short of the square (an end on the square counts as
    // connected in the dangle pass); the house lies north of the end: a
    // right-angle turn. The far end is beyond the dangle search distance.
    const struct {
        const char* name;
        // 4 runs the dangle pass alone; 6 runs the building pass before it.
        unsigned char processType;
        std::size_t links;
    } cases[] = {
        {"dangle pass alone links", 4, 1},
        {"refused building link first", 6, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WallLinkGroup group;
        Geometries::Geometry* square = group.add(wallLinkRect(0, 0, 10, 10), 100, kWallLinkAttachment);
        // From the end (-2, 5) the house is 10 away, straight up at (-2, 15). From the far end
        // (-20, 5) it is about 18 away. The search distance of 12 lies between the two, so just
        // one end can be linked.
        Geometries::Geometry* wall = group.add(wallLinkLine({{-20, 5}, {-2, 5}}), 1, kWallLinkWall);
        group.near(square, {wall, group.add(wallLinkRect(-5, 15, 5, 25), 50, kWallLinkBuilding)});
        WallLinkBuilding linker;
        linker.setProcessType(c.processType);
        // About 17 degrees, far below the 90 degree turn from the wall to the house.
        linker.setLinkAngleEpsilon(0.3);
        linker.setFilterLinkAngleMode(2); // building links only
        linker.setDangleSearchDis(12);
        group.registerIn(linker);
        EXPECT_TRUE(linker.process());
        EXPECT_EQ(linker.getResLinkLineCount(), c.links);
        EXPECT_TRUE(linker.isUsedEndPoint(Point(-2, 5)));
        // One used point in both cases, by the link in the first and by the refusal in the second.
        EXPECT_EQ(linker.getUsedEndPoints().size(), 1u);
    }
}

// An end at an attachment without a house may reach the house of the attachment next to it. The
// way leads through the lists: the wall and B are neighbours of A, and the house is a neighbour of
// B.
TEST(WallLinkBuilding, NeighbourBuildingAndModeWithoutLines)
{
    // Square A (0..10) has the wall and no house; square B east of it has
    // one.
    const struct {
        const char* name;
        // A wall that already has the house in its own neighbour list is skipped, and its end is
        // not marked as used.
        bool wallNextToHouse;
        unsigned char mode;
        std::size_t links;
        std::size_t used;
    } cases[] = {
        {"reaches the neighbour's house", false, 1, 1, 1},
        {"wall already next to it", true, 1, 0, 0},
        {"without mode 0x1: used only", false, 0, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WallLinkGroup group;
        Geometries::Geometry* a = group.add(wallLinkRect(0, 0, 10, 10), 100, kWallLinkAttachment);
        Geometries::Geometry* b = group.add(wallLinkRect(10, 0, 20, 10), 101, kWallLinkAttachment);
        Geometries::Geometry* wall = group.add(wallLinkLine({{5, -20}, {5, 0}}), 1, kWallLinkWall);
        Geometries::Geometry* house = group.add(wallLinkRect(22, 0, 30, 10), 50, kWallLinkBuilding);
        group.near(a, {wall, b});
        group.near(b, {house});
        if (c.wallNextToHouse)
            group.near(wall, {house});
        WallLinkBuilding linker;
        linker.setProcessMode(c.mode);
        // Only the neighbour pass, so the result cannot come from the building or dangle pass.
        linker.setProcessType(8);
        group.registerIn(linker);
        EXPECT_TRUE(linker.process());
        const std::vector<WallLinkLine> lines = wallLinkResults(linker);
        ASSERT_EQ(lines.size(), c.links);
        // Without mode bit 0x1 the end is used up although no line is made, as with the building
        // links above.
        EXPECT_EQ(linker.getUsedEndPoints().size(), c.used);
        if (c.links == 1)
            wallLinkExpectLine(lines[0], Point(5, 0), Point(22, 0), 1);
    }

    // Without mode 0x1 the attachment link is still made.
    WallLinkGroup group;
    // Two ends across the square again, this time under the mode that suppressed the lines in the
    // table.
    Geometries::Geometry* square = group.add(wallLinkRect(0, 0, 10, 10), 100, kWallLinkAttachment);
    group.near(square, {group.add(wallLinkLine({{-20, 5}, {0, 5}}), 1, kWallLinkWall),
                        group.add(wallLinkLine({{10, 5}, {30, 5}}), 2, kWallLinkWall)});
    WallLinkBuilding linker;
    linker.setProcessMode(0);
    group.registerIn(linker);
    EXPECT_TRUE(linker.process());
    EXPECT_EQ(linker.getResLinkLineCount(), 1u);
}

TEST(WallLinkBuilding, MultiLineWalls)
{
    // Parts (0,0)-(10,0) and (100,0)-(110,0); houses off the first part's
    // start and off the second part's end, the square around the latter.
    auto makeWall = []() {
        Geometries::GeoVectorT<Geometries::LineString*> parts;
        parts.push_back(Geometries::GeometryFactory::createLineString(wallLinkPoints({{0, 0}, {10, 0}})));
        parts.push_back(Geometries::GeometryFactory::createLineString(wallLinkPoints({{100, 0}, {110, 0}})));
        return Geometries::GeometryFactory::createMultiLineString(parts, true);
    };
    {
        Geometries::Geometry* wall = makeWall();
        Geometries::Geometry* square = wallLinkRect(108, -5, 112, 5);
        Point end;
        Point adjacent;
        // The search covers the ends of both parts, and the adjacent point is taken from the same
        // part as the end: (100, 0) for (110, 0), not a vertex of the first part.
        EXPECT_TRUE(WallLinkBuilding::findNearestWallEnd(wall, square, end, adjacent));
        EXPECT_TRUE(Point::Equal(end, Point(110, 0), 1e-12));
        EXPECT_TRUE(Point::Equal(adjacent, Point(100, 0), 1e-12));
        // A missing attachment gives false instead of an end.
        EXPECT_FALSE(WallLinkBuilding::findNearestWallEnd(wall, nullptr, end, adjacent));
        Geometries::GeometryFactory::destoryGeometry(square);
        Geometries::GeometryFactory::destoryGeometry(wall);
    }
    // The dangle pass links at the first part only: the house off the
    // second part's end is within the search distance too. The attachment
    // pass joins the second part's end to a wall ending in the square.
    const struct {
        const char* name;
        unsigned char processType;
        Point from;
        Point to;
        int featureId;
    } cases[] = {
        {"dangle pass: the first part's start", 4, Point(-3, 0), Point(0, 0), 1},
        {"attachment pass: the second part's end", 1, Point(110, 0), Point(111, 0), 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WallLinkGroup group;
        Geometries::Geometry* wall = group.add(makeWall(), 1, kWallLinkWall);
        Geometries::Geometry* square = group.add(wallLinkRect(108, -5, 112, 5), 100, kWallLinkAttachment);
        // Ends inside the square at (111, 0), 1 away from the second part's end. It is 30 long
        // against 20 for the two parts together, which is why the attachment link carries feature
        // 2.
        Geometries::Geometry* other = group.add(wallLinkLine({{111, 30}, {111, 0}}), 2, kWallLinkWall);
        group.add(wallLinkRect(-8, -2, -3, 2), 50, kWallLinkBuilding);
        // Lies 3 from the second part's end, the same distance as the other house from the first
        // part's start, so the distance of 8 would admit both.
        group.add(wallLinkRect(113, -2, 118, 2), 51, kWallLinkBuilding);
        group.near(square, {wall, other});
        WallLinkBuilding linker;
        linker.setProcessType(c.processType);
        linker.setDangleSearchDis(8);
        group.registerIn(linker);
        EXPECT_TRUE(linker.process());
        const std::vector<WallLinkLine> lines = wallLinkResults(linker);
        // One line in both cases. In the dangle case it ends at (0, 0), because the wall starts
        // there and the link has to lead into it.
        ASSERT_EQ(lines.size(), 1u);
        wallLinkExpectLine(lines[0], c.from, c.to, c.featureId);
    }
}

} // namespace
} // namespace RefineKernel
} // namespace Vel
