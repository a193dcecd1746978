// Wall linking over Liechtenstein: buildings, land use as attachments,
// footways and paths as walls; each land-use polygon with what lies within
// 20 m of it as one group.

#include <RefineKernel/LinkBuilding/WallLinkBuilding.h>

#include <gtest/gtest.h>

#if defined(VEL_TEST_HAVE_SHAPELIB)
#include "support/ShapeLayerReader.h"

#include <CartoKernel/index/GeometryRTree.h>
#include <Algorithm/geom/GeometryUtil.h>
#include <GeosBridge/GeometryAlgo.h>
#include <Geometries/LineString.h>
#include <Geometries/Polygon.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace {

// Runs the wall linker on groups cut from real map data and checks rules every result must keep,
// as no expected coordinates are stored. The layers are read once into a cache, and raw pointers
// into that cache are then sorted into groups by bounding box. One test feeds each group to the
// search by link length, the other to the topology pass. Both compare repeated runs for exact
// equality and then test where each link starts and ends. The layer numbers below matter because
// feature ids restart at 0 in each layer, so only the id and layer together name a geometry.
const int kWallRealWall = 1;
const int kWallRealBuilding = 2;
const int kWallRealAttachment = 3;
const double kWallRealGroupDistance = 20.0;
const double kWallRealLinkLength = 15.0;

// Grows one box by the group distance and tests overlap on both axes, borders included. With a
// ending at x = 10, a box starting at x = 30 still passes (30 <= 10 + 20) and one at 30.5 does
// not. Boxes 20 apart on both axes also pass although their corners are about 28.3 apart, so a
// group can hold more than a true distance test would give.
bool wallRealNear(const Geometries::Envelope& a, const Geometries::Envelope& b)
{
    return a.getMinX() - kWallRealGroupDistance <= b.getMaxX() && b.getMinX() <= a.getMaxX() + kWallRealGroupDistance
        && a.getMinY() - kWallRealGroupDistance <= b.getMaxY() && b.getMinY() <= a.getMaxY() + kWallRealGroupDistance;
}

struct WallRealLink {
    double x0, y0, x1, y1;
    int featureId;
    int layerId;
    // Compares without a tolerance on purpose: it serves the check that a second run gives the
    // same links in the same order.
    bool operator==(const WallRealLink& o) const
    {
        return x0 == o.x0 && y0 == o.y0 && x1 == o.x1 && y1 == o.y1 && featureId == o.featureId
            && layerId == o.layerId;
    }
};

// Builds a new index and linker on each call, so two calls share nothing but the input geometries
// and can be compared for repeatability. The links are copied out as plain numbers, which keeps
// them usable after the linker is reset and the index destroyed.
std::vector<WallRealLink> wallRealRun(Geometries::Geometry* attachment, const std::vector<Geometries::Geometry*>& houses,
                                      const std::vector<Geometries::Geometry*>& walls)
{
    CartoKernel::GeometryRTree* index = CartoKernel::GeometryRTree::create();
    WallLinkBuilding linker;
    linker.setProcessType(0xF);
    linker.setFilterLinkLengthMode(0xF);
    linker.setLinkLengthEpsilon(kWallRealLinkLength);
    linker.setDangleSearchDis(kWallRealLinkLength);
    linker.addWallLayerID(kWallRealWall);
    linker.addBuildingLayerID(kWallRealBuilding);
    linker.addAttachmentLayerID(kWallRealAttachment);
    linker.addGeometry(attachment, 0, kWallRealAttachment);
    index->insert(attachment, 0, kWallRealAttachment);
    // Only the attachment gets a neighbour list in this run, holding every wall and house of the
    // group. The topology run below needs a list for each geometry instead.
    LinkInputModel::GeometryList near;
    for (std::size_t i = 0; i < walls.size(); ++i) {
        linker.addGeometry(walls[i], static_cast<int>(i), kWallRealWall);
        index->insert(walls[i], static_cast<int>(i), kWallRealWall);
        near.push_back(walls[i]);
    }
    for (std::size_t i = 0; i < houses.size(); ++i) {
        linker.addGeometry(houses[i], static_cast<int>(i), kWallRealBuilding);
        index->insert(houses[i], static_cast<int>(i), kWallRealBuilding);
        near.push_back(houses[i]);
    }
    linker.addGeometrySpatialInfo(attachment, near);
    linker.setGeometryRTree(index);
    // EXPECT rather than ASSERT, since gtest's ASSERT macros return without a value and cannot be
    // used in a function that returns one.
    EXPECT_TRUE(linker.process());
    std::vector<WallRealLink> links;
    for (std::size_t r = 0; r < linker.getResLinkLineCount(); ++r) {
        Geometries::LineString* line = nullptr;
        int featureId = 0;
        int layerId = 0;
        EXPECT_TRUE(linker.getResLinkLine(r, line, featureId, layerId));
        EXPECT_EQ(line->getPointsCount(), 2u);
        // The expectation above does not stop the function, so a line of another length is skipped
        // before point 1 is read.
        if (line->getPointsCount() != 2)
            continue;
        links.push_back(WallRealLink{line->getPoint(0).getX(), line->getPoint(0).getY(), line->getPoint(1).getX(),
                                     line->getPoint(1).getY(), featureId, layerId});
    }
    // The linker was handed the index, so it is reset while the index still exists.
    linker.reset();
    CartoKernel::GeometryRTree::destroy(index);
    return links;
}

// The land-use polygons, buildings and footway or path lines, read once.
struct WallRealInput {
    // Stays false unless all three layers open. The tests skip on it, which keeps missing data
    // apart from data that yields no polygons.
    bool open = false;
    std::vector<KernelTest::OwnedGeometry> landUse;
    std::vector<KernelTest::OwnedGeometry> buildings;
    // Runs parallel to buildings: entry i is the box of building i, so both must be filled
    // together.
    std::vector<Geometries::Envelope> buildingBoxes;
    std::vector<KernelTest::OwnedGeometry> walls;
};

// Keeps the data in function statics shared by both tests. The geometries therefore live until the
// program ends, which the raw pointers in the groups rely on.
const WallRealInput& wallRealInput()
{
    static WallRealInput input;
    static bool read = false;
    if (read)
        return input;
    // Set before the layers are opened, so a failed attempt is remembered too and the next call
    // returns the unopened input without trying again.
    read = true;
    const std::string folder = KernelTest::sharedDataFolder("liechtenstein");
    KernelTest::ShapeLayerReader landReader(folder, "landuse");
    KernelTest::ShapeLayerReader buildingReader(folder, "buildings");
    KernelTest::ShapeLayerReader roadReader(folder, "roads");
    if (!landReader.isOpen() || !buildingReader.isOpen() || !roadReader.isOpen())
        return input;
    input.open = true;
    for (int i = 0; i < landReader.count(); ++i) {
        KernelTest::OwnedGeometry g = landReader.polygon(i);
        // Drops empty results and any geometry type other than a plain polygon, so positions in
        // the vector need not match record numbers in the layer.
        if (g && g->getGeometryType() == Geometries::GeometryType_Polygon)
            input.landUse.push_back(std::move(g));
    }
    for (int i = 0; i < buildingReader.count(); ++i) {
        KernelTest::OwnedGeometry g = buildingReader.polygon(i);
        if (g && g->getGeometryType() == Geometries::GeometryType_Polygon) {
            // The box has to be taken before the move on the next line, which leaves g empty.
            input.buildingBoxes.push_back(g->getEnvelope());
            input.buildings.push_back(std::move(g));
        }
    }
    for (int i = 0; i < roadReader.count(); ++i) {
        const std::string kind = roadReader.text(i, "highway");
        if (kind != "footway" && kind != "path")
            continue;
        // One road record may give several lines. Each becomes a wall of its own and later gets
        // its own feature id.
        for (KernelTest::OwnedGeometry& g : roadReader.linesOf(i))
            input.walls.push_back(std::move(g));
    }
    return input;
}

// One group: a land-use polygon with the buildings and walls near it.
struct WallRealGroup {
    // All pointers in a group are borrowed from the input, which must outlive it. Copying a group
    // copies pointers, not geometries.
    Geometries::Geometry* attachment;
    std::vector<Geometries::Geometry*> houses;
    // The position here is the feature id given to the linker, and the topology test uses a
    // returned id to index back into this range.
    std::vector<Geometries::Geometry*> walls;
};

// Tests each land-use polygon against every building and wall. A wall near two polygons lands in
// both groups, possibly under different ids.
std::vector<WallRealGroup> wallRealGroups(const WallRealInput& input)
{
    std::vector<WallRealGroup> groups;
    for (const KernelTest::OwnedGeometry& land : input.landUse) {
        WallRealGroup group{land.get(), {}, {}};
        const Geometries::Envelope box = land->getEnvelope();
        for (std::size_t i = 0; i < input.buildings.size(); ++i)
            if (wallRealNear(box, input.buildingBoxes[i]))
                group.houses.push_back(input.buildings[i].get());
        for (const KernelTest::OwnedGeometry& g : input.walls)
            if (wallRealNear(box, g->getEnvelope()))
                group.walls.push_back(g.get());
        // A group without walls has nothing to link from and is dropped. One without houses is
        // kept, so callers must allow for an empty list.
        if (!group.walls.empty())
            groups.push_back(group);
    }
    return groups;
}

TEST(WallLinkRealData, FootwaysToBuildingsAcrossLandUse)
{
    const WallRealInput& input = wallRealInput();
    if (!input.open)
        GTEST_SKIP() << "Liechtenstein data not found";
    ASSERT_FALSE(input.landUse.empty());

    std::size_t total = 0;
    std::size_t toBuildings = 0;
    for (const WallRealGroup& group : wallRealGroups(input)) {
        Geometries::Geometry* attachment = group.attachment;
        const std::vector<Geometries::Geometry*>& houses = group.houses;
        const std::vector<Geometries::Geometry*>& groupWalls = group.walls;
        const std::vector<WallRealLink> links = wallRealRun(attachment, houses, groupWalls);
        EXPECT_TRUE(links == wallRealRun(attachment, houses, groupWalls)) << "a second run differs";
        // Counts links per wall end, and is new for each group because a wall in two groups may
        // rightly be linked once in each. Exact coordinates work as keys since isWallEnd also
        // matches with tolerance 0.
        std::map<std::pair<double, double>, int> linksAtEnd;
        for (const WallRealLink& link : links) {
            ++total;
            const Geometries::Point a(link.x0, link.y0);
            const Geometries::Point b(link.x1, link.y1);
            // The small slack absorbs rounding in the square root for a link of exactly the
            // permitted length.
            EXPECT_LE(std::sqrt((a.getX() - b.getX()) * (a.getX() - b.getX())
                                + (a.getY() - b.getY()) * (a.getY() - b.getY())),
                      kWallRealLinkLength + 1e-9);
            auto isWallEnd = [&](const Geometries::Point& p) {
                for (Geometries::Geometry* w : groupWalls) {
                    const auto* l = static_cast<const Geometries::LineString*>(w);
                    if (Geometries::Point::Equal2(p, l->getPoint(0), 0)
                        || Geometries::Point::Equal2(p, l->getPoint(l->getPointsCount() - 1), 0))
                        return true;
                }
                return false;
            };
            // Uses a small tolerance where isWallEnd uses none, because a point on a house side
            // can be a computed one rather than a stored vertex.
            auto onHouse = [&](const Geometries::Point& p) {
                for (Geometries::Geometry* h : houses)
                    if (GeosBridge::GeometryAlgo::distance(&p, h) < 1e-6)
                        return true;
                return false;
            };
            const bool aEnd = isWallEnd(a);
            const bool bEnd = isWallEnd(b);
            EXPECT_TRUE(aEnd || bEnd);
            // The end the link leaves from, the other on a house or a wall end.
            const bool fromA = aEnd && (bEnd || onHouse(b));
            // Need not repeat the case of two wall ends, which fromA already accepts.
            const bool fromB = bEnd && onHouse(a);
            EXPECT_TRUE(fromA || fromB) << link.x0 << "," << link.y0 << " " << link.x1 << "," << link.y1;
            // A link between two walls uses up both ends, so both are counted. For a link to a
            // house only the wall end counts, as several links may meet at one house point. A wall
            // end that also touches a house is treated as a wall end here.
            if (aEnd && bEnd) {
                ++linksAtEnd[std::make_pair(a.getX(), a.getY())];
                ++linksAtEnd[std::make_pair(b.getX(), b.getY())];
            } else {
                ++toBuildings;
                const Geometries::Point& end = aEnd ? a : b;
                ++linksAtEnd[std::make_pair(end.getX(), end.getY())];
            }
        }
        // At most one link may touch a wall end. An end joined to another wall and also to a house
        // would count 2 and fail.
        for (const auto& entry : linksAtEnd)
            EXPECT_EQ(entry.second, 1) << entry.first.first << "," << entry.first.second;
    }
    // The totals are only reported; this test sets no minimum for them.
    RecordProperty("links", static_cast<int>(total));
    RecordProperty("toBuildings", static_cast<int>(toBuildings));
    std::printf("WallLinkRealData: %zu link lines, %zu to buildings\n", total, toBuildings);
}

// Holds copies of one pass's results. Entry k of lines and entry k of pairs describe the same
// link, and the pair is feature id, then layer id.
struct WallRealTopoRun {
    std::vector<std::vector<std::pair<double, double>>> lines;
    std::vector<std::pair<int, int>> pairs;
    std::size_t routes = 0;
    bool answer = false;
};

// The topology pass over one group, every geometry with all the others of
// the group as its neighbours.
WallRealTopoRun wallRealTopoRun(const WallRealGroup& group, unsigned char mode, double fuzzy)
{
    WallLinkBuilding linker;
    linker.setProcessMode(mode);
    linker.setFuzzyTolerance(fuzzy);
    linker.addWallLayerID(kWallRealWall);
    linker.addBuildingLayerID(kWallRealBuilding);
    linker.addAttachmentLayerID(kWallRealAttachment);
    std::vector<Geometries::Geometry*> all;
    linker.addGeometry(group.attachment, 0, kWallRealAttachment);
    all.push_back(group.attachment);
    for (std::size_t i = 0; i < group.walls.size(); ++i) {
        linker.addGeometry(group.walls[i], static_cast<int>(i), kWallRealWall);
        all.push_back(group.walls[i]);
    }
    for (std::size_t i = 0; i < group.houses.size(); ++i) {
        linker.addGeometry(group.houses[i], static_cast<int>(i), kWallRealBuilding);
        all.push_back(group.houses[i]);
    }
    // Lists are built only after all geometries are collected. One attachment, three walls and two
    // houses give six lists of five neighbours each.
    for (Geometries::Geometry* g : all) {
        LinkInputModel::GeometryList near;
        for (Geometries::Geometry* other : all)
            if (other != g)
                near.push_back(other);
        linker.addGeometrySpatialInfo(g, near);
    }
    WallRealTopoRun run;
    // Stored rather than expected to be true, because the caller makes no demand on the answer for
    // a group without houses.
    run.answer = linker.process();
    run.routes = linker.getLargestRouteCount();
    for (std::size_t r = 0; r < linker.getResLinkLineCount(); ++r) {
        Geometries::LineString* line = nullptr;
        int featureId = 0;
        int layerId = 0;
        EXPECT_TRUE(linker.getResLinkLine(r, line, featureId, layerId));
        std::vector<std::pair<double, double>> points;
        for (const Geometries::Point& p : line->getPoints())
            points.emplace_back(p.getX(), p.getY());
        run.lines.push_back(points);
        run.pairs.emplace_back(featureId, layerId);
    }
    return run;
}

// Measures to the boundary lines, not to the area, so a point deep inside the polygon is not taken
// to be on its outline. A polygon that yields no rings gives the largest double, which fails any
// tolerance test.
double wallRealDistanceToRings(const Geometries::Point& point, const Geometries::Geometry* polygon)
{
    Geometries::GeoVectorT<const Geometries::LineString*> rings;
    Algorithm::GeometryUtil::getLineString(polygon, rings);
    double best = std::numeric_limits<double>::max();
    for (std::size_t i = 0; i < rings.size(); ++i)
        best = std::min(best, GeosBridge::GeometryAlgo::distance(&point, rings[i]));
    return best;
}

TEST(WallLinkRealData, TopologyPassAlongLandUseOutlines)
{
    const WallRealInput& input = wallRealInput();
    if (!input.open)
        GTEST_SKIP() << "Liechtenstein data not found";
    const std::vector<WallRealGroup> groups = wallRealGroups(input);
    ASSERT_FALSE(groups.empty());
    // Footway ends are seldom exactly on the land-use outline: half a metre
    // snaps the ones drawn up to it.
    const double fuzzy = 0.5;
    // The two modes differ only in bit 0x8, the one that permits straight links to buildings.
    for (unsigned char mode : {0x5, 0xD}) {
        SCOPED_TRACE(static_cast<int>(mode));
        std::size_t outlineLinks = 0;
        std::size_t buildingLinks = 0;
        std::size_t largestRoutes = 0;
        for (const WallRealGroup& group : groups) {
            const WallRealTopoRun run = wallRealTopoRun(group, mode, fuzzy);
#if !defined(__SANITIZE_ADDRESS__)
            // Seconds count under the sanitizers: the second run is Release only.
            const WallRealTopoRun again = wallRealTopoRun(group, mode, fuzzy);
            EXPECT_TRUE(run.lines == again.lines && run.pairs == again.pairs) << "a second run differs";
#endif
            // The route cap test in WallLinkTopologyTest.cpp shows a search that gives up leaving
            // this count above the cap, so the real data has to stay within it.
            EXPECT_LE(run.routes, WallLinkBuilding::kMaxShortestPathRoutes);
            largestRoutes = std::max(largestRoutes, run.routes);
            // Groups without houses have had the repeat and route checks by now; their answer and
            // links are not examined.
            if (group.houses.empty())
                continue;
            EXPECT_TRUE(run.answer);
            for (std::size_t k = 0; k < run.lines.size(); ++k) {
                const std::pair<int, int>& pair = run.pairs[k];
                EXPECT_EQ(pair.second, kWallRealWall);
                EXPECT_TRUE(pair.first >= 0 && static_cast<std::size_t>(pair.first) < group.walls.size());
                // Every vertex must lie within the tolerance of a ring; the segments between them
                // are not tested. A straight link to a house with both points that close to the
                // outline is therefore counted as an outline link.
                bool onOutline = true;
                for (const auto& xy : run.lines[k])
                    onOutline = onOutline
                        && wallRealDistanceToRings(Geometries::Point(xy.first, xy.second), group.attachment) < fuzzy;
                if (onOutline) {
                    ++outlineLinks;
                    continue;
                }
                // Otherwise a straight line to a building.
                ASSERT_EQ(run.lines[k].size(), 2u);
                // The second point is the building end, so this also fixes the direction of
                // straight links: from the wall to the house.
                const Geometries::Point to(run.lines[k][1].first, run.lines[k][1].second);
                bool onHouse = false;
                for (Geometries::Geometry* h : group.houses)
                    onHouse = onHouse || GeosBridge::GeometryAlgo::distance(&to, h) < fuzzy;
                EXPECT_TRUE(onHouse) << run.lines[k][0].first << "," << run.lines[k][0].second;
                // In mode 0x5 the masked value is 0, so any straight link fails here; in 0xD it is
                // 8.
                EXPECT_NE(mode & 0x8, 0);
                ++buildingLinks;
            }
        }
        std::printf("WallLinkRealData topology pass mode 0x%X: %zu outline links, %zu to buildings, "
                    "largest route count %zu\n",
                    mode, outlineLinks, buildingLinks, largestRoutes);
        // Checked per mode over all groups together, so single groups may give no links but a
        // whole mode may not.
        EXPECT_GT(outlineLinks + buildingLinks, 0u);
    }
}

} // namespace
} // namespace RefineKernel
} // namespace Vel

#endif
