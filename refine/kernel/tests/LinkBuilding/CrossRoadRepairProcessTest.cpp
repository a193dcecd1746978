// The cross-road repair over small groups: an attachment square 100 wide
// with walls meeting at its centre and buildings beside its edges.

#include <RefineKernel/LinkBuilding/CrossRoadRepair.h>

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
typedef std::vector<std::pair<double, double>> CrossRoadProcCorners;

const int kCrossRoadProcWall = 1;
const int kCrossRoadProcBuilding = 2;
const int kCrossRoadProcAttachment = 3;

Geometries::GeoVectorT<Point> crossRoadProcPoints(const CrossRoadProcCorners& corners)
{
    Geometries::GeoVectorT<Point> points;
    for (const auto& c : corners)
        points.push_back(Point(c.first, c.second));
    return points;
}

// The first corner is repeated as the fifth to close the ring, which runs counter-clockwise when
// x0 < x1 and y0 < y1.
Geometries::Polygon* crossRoadProcRect(double x0, double y0, double x1, double y1)
{
    return Geometries::GeometryFactory::createPolygon(
        Geometries::GeometryFactory::createLinearRing(
            crossRoadProcPoints({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}})),
        true);
}

// Shoelace sum over the edges of the exterior ring, which must be closed since the last vertex is
// not joined to the first here. For the 100 wide square the edges add 0, 10000, 10000 and 0, so
// 20000 / 2 gives 10000. The absolute value makes the ring's direction irrelevant, and holes are
// not subtracted.
double crossRoadProcArea(const Geometries::Polygon* polygon)
{
    const Geometries::LinearRing* ring = polygon->getExteriorRing();
    double twice = 0;
    for (std::size_t i = 0; i + 1 < ring->getPointsCount(); ++i)
        twice += ring->getPoint(i).getX() * ring->getPoint(i + 1).getY()
            - ring->getPoint(i + 1).getX() * ring->getPoint(i).getY();
    return std::fabs(twice) / 2;
}

// The tolerance allows for rounding in computed cut points. Only presence is checked, not the
// vertex's place in the ring.
bool crossRoadProcHasVertex(const Geometries::Polygon* polygon, double x, double y)
{
    const Geometries::LinearRing* ring = polygon->getExteriorRing();
    for (std::size_t i = 0; i < ring->getPointsCount(); ++i)
        if (std::fabs(ring->getPoint(i).getX() - x) < 1e-6 && std::fabs(ring->getPoint(i).getY() - y) < 1e-6)
            return true;
    return false;
}

// One group: the attachment square, walls and buildings, all registered
// with the square's neighbour list naming every other geometry.
struct CrossRoadProcGroup {
    // The repair edits this polygon in place, so the tests measure it here after process().
    Geometries::Polygon* attachment = crossRoadProcRect(0, 0, 100, 100);
    // Walls come first and buildings after them; registerIn() tells them apart by index alone, so
    // this order must hold.
    std::vector<Geometries::Geometry*> others;

    CrossRoadProcGroup(const std::vector<CrossRoadProcCorners>& walls,
                       const std::vector<std::vector<double>>& buildings)
    {
        for (const auto& wall : walls)
            others.push_back(Geometries::GeometryFactory::createLineString(crossRoadProcPoints(wall)));
        for (const auto& b : buildings)
            others.push_back(crossRoadProcRect(b[0], b[1], b[2], b[3]));
        wallCount = walls.size();
    }
    // The group owns its geometries and a repair is handed bare pointers to them. A test therefore
    // declares the group before the repair, so that the repair is destroyed first.
    ~CrossRoadProcGroup()
    {
        Geometries::GeometryFactory::destoryGeometry(attachment);
        for (Geometries::Geometry* g : others)
            Geometries::GeometryFactory::destoryGeometry(g);
    }
    // A copied group would destroy the same geometries a second time.
    CrossRoadProcGroup(const CrossRoadProcGroup&) = delete;
    CrossRoadProcGroup& operator=(const CrossRoadProcGroup&) = delete;

    void registerIn(CrossRoadRepair& repair) const
    {
        repair.addWallLayerID(kCrossRoadProcWall);
        repair.addBuildingLayerID(kCrossRoadProcBuilding);
        repair.addAttachmentLayerID(kCrossRoadProcAttachment);
        repair.addGeometry(attachment, 100, kCrossRoadProcAttachment);
        LinkInputModel::GeometryList near;
        // The index doubles as the feature ID, so with three walls the buildings get 3 and 4.
        // These stay clear of the attachment's 100, which the tests look for in the result.
        for (std::size_t i = 0; i < others.size(); ++i) {
            repair.addGeometry(others[i], static_cast<int>(i),
                               i < wallCount ? kCrossRoadProcWall : kCrossRoadProcBuilding);
            near.push_back(others[i]);
        }
        repair.addGeometrySpatialInfo(attachment, near);
    }

    std::size_t wallCount = 0;
};

// Walls from the centre (50, 50): west, east, south, north.
const CrossRoadProcCorners kCrossRoadProcWest = {{50, 50}, {-20, 50}};
const CrossRoadProcCorners kCrossRoadProcEast = {{50, 50}, {120, 50}};
// Each of the four walls crosses the middle of one side and ends 20 beyond it, inside the house on
// that side if the case has one. The south wall leaves at (50, 0) and ends at (50, -20), within
// the south house.
const CrossRoadProcCorners kCrossRoadProcSouth = {{50, 50}, {50, -20}};
const CrossRoadProcCorners kCrossRoadProcNorth = {{50, 50}, {50, 120}};
// Buildings against the square's edges, crossed by those walls.
const std::vector<double> kCrossRoadProcWestHouse = {-30, 30, 0, 70};
const std::vector<double> kCrossRoadProcEastHouse = {100, 30, 130, 70};
// Each house shares part of an edge with the square, so its corners lie on the ring. The west and
// east houses touch it from y = 30 to y = 70, which puts the ends of the lower chord at (0, 30)
// and (100, 30).
const std::vector<double> kCrossRoadProcSouthHouse = {40, -30, 60, 0};
const std::vector<double> kCrossRoadProcNorthHouse = {30, 100, 70, 130};

TEST(CrossRoadRepairProcess, GroupsTable)
{
    const struct {
        const char* name;
        std::vector<CrossRoadProcCorners> walls;
        std::vector<std::vector<double>> buildings;
        // A margin in radians, M_PI / 6 being 30 degrees. The wall to (-20, 52) runs by (-70, 2)
        // from the centre, about 1.6 degrees off the straight continuation of the east wall. That
        // is inside the 30 degree margin but outside a margin of 0, hence the two cases with the
        // same group.
        double linkAngleEpsilon;
        // Being reported does not mean being cut: a group may give one result while its area stays
        // 10000.
        bool reported;
        // The cut at y = 30 leaves 100 * 70 = 7000. The corner triangle (30, 100), (100, 100),
        // (100, 70) has 70 * 30 / 2 = 1050.
        double area;
        std::vector<std::pair<double, double>> corners; // vertices the ring must hold
    } cases[] = {
        {"one building: not reported",
         {kCrossRoadProcWest, kCrossRoadProcEast, kCrossRoadProcSouth},
         {kCrossRoadProcEastHouse},
         M_PI / 6,
         false,
         10000,
         {}},
        {"two junctions: reported, unchanged",
         {{{-20, 50}, {120, 50}}, {{30, 50}, {30, -20}}, {{70, 50}, {70, -20}}},
         {kCrossRoadProcWestHouse, kCrossRoadProcEastHouse},
         M_PI / 6,
         true,
         10000,
         {}},
        {"every spoke reaches a building: reported, unchanged",
         {kCrossRoadProcWest, kCrossRoadProcEast, kCrossRoadProcSouth},
         {kCrossRoadProcWestHouse, kCrossRoadProcEastHouse, kCrossRoadProcSouthHouse},
         M_PI / 6,
         true,
         10000,
         {}},
        // The south wall leaves without a building: the square is cut back
        // along the chord between the two houses' lower corners, keeping
        // the north part.
        {"one unmatched spoke between two matched ones: cut",
         {kCrossRoadProcWest, kCrossRoadProcEast, kCrossRoadProcSouth},
         {kCrossRoadProcWestHouse, kCrossRoadProcEastHouse},
         M_PI / 6,
         true,
         7000,
         {{0, 30}, {100, 30}, {100, 100}, {0, 100}}},
        // The unmatched wall runs out west nearly straight on from the east
        // one: that side is not probed and nothing is cut.
        {"neighbour straight on: no cut",
         {{{50, 50}, {-20, 52}}, kCrossRoadProcEast, {{50, 50}, {40, 120}}},
         {kCrossRoadProcEastHouse, kCrossRoadProcNorthHouse},
         M_PI / 6,
         true,
         10000,
         {}},
        // The same group without the margin: the east side is probed too
        // (its face finds the east house's upper corner) and the square is
        // cut back to the corner between the two houses.
        {"neighbour straight on, no margin: cut",
         {{{50, 50}, {-20, 52}}, kCrossRoadProcEast, {{50, 50}, {40, 120}}},
         {kCrossRoadProcEastHouse, kCrossRoadProcNorthHouse},
         0,
         true,
         1050,
         {{30, 100}, {100, 100}, {100, 70}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CrossRoadProcGroup group(c.walls, c.buildings);
        CrossRoadRepair repair;
        repair.setLinkAngleEpsilon(c.linkAngleEpsilon);
        group.registerIn(repair);
        // The return value is true for the unreported group too; only the result count tells the
        // two apart.
        EXPECT_TRUE(repair.process());
        ASSERT_EQ(repair.getResGeometryCount(), c.reported ? 1u : 0u);
        if (c.reported) {
            Geometries::Geometry* geometry = nullptr;
            int featureId = 0;
            int layerId = 0;
            ASSERT_TRUE(repair.getResGeometry(0, geometry, featureId, layerId));
            // The result is the registered pointer itself and not a copy, which is why the area
            // and corners are read from the group.
            EXPECT_EQ(geometry, group.attachment);
            EXPECT_EQ(featureId, 100);
            EXPECT_EQ(layerId, kCrossRoadProcAttachment);
        }
        EXPECT_NEAR(crossRoadProcArea(group.attachment), c.area, 1e-6);
        for (const auto& corner : c.corners)
            EXPECT_TRUE(crossRoadProcHasVertex(group.attachment, corner.first, corner.second))
                << corner.first << " " << corner.second;
    }
}

TEST(CrossRoadRepairProcess, RegistrationResultsAndClear)
{
    CrossRoadRepair empty;
    // With nothing registered process() returns false, unlike a group that is processed and merely
    // not reported.
    EXPECT_FALSE(empty.process());
    EXPECT_EQ(empty.getResGeometryCount(), 0u);

    CrossRoadProcGroup group({kCrossRoadProcWest, kCrossRoadProcEast, kCrossRoadProcSouth},
                             {kCrossRoadProcWestHouse, kCrossRoadProcEastHouse});
    CrossRoadRepair repair;
    group.registerIn(repair);
    // Registered again with new IDs: the last pair counts.
    repair.addGeometry(group.attachment, 7, 9);
    // The attachment now stands in layer 9, so that layer needs the attachment role as well. The
    // results below give back the pair 7 and 9.
    repair.addAttachmentLayerID(9);
    repair.addGeometry(nullptr, 1, 1);
    // Three walls, two houses and the attachment make 6 entries: neither the second registration
    // nor the null geometry adds one.
    EXPECT_EQ(repair.getInput().getGeometries().size(), 1 + group.others.size());
    // Registering again changes the IDs but keeps the first place in the list.
    EXPECT_EQ(repair.getInput().getGeometries().front().geometry, group.attachment);

    // A copy holds the same input and builds its own topologies.
    CrossRoadRepair copy(repair);
    ASSERT_TRUE(copy.process());
    ASSERT_EQ(copy.getResGeometryCount(), 1u);
    // Processing the copy leaves the source without results or topologies of its own.
    EXPECT_EQ(repair.getResGeometryCount(), 0u);
    EXPECT_EQ(repair.getWallTopology(), nullptr);

    Geometries::Geometry* geometry = nullptr;
    int featureId = -1;
    int layerId = -1;
    ASSERT_TRUE(copy.getResGeometry(0, geometry, featureId, layerId));
    EXPECT_EQ(featureId, 7);
    EXPECT_EQ(layerId, 9);
    // At the count: false, outputs left as they were.
    Geometries::Geometry* untouched = group.others[0];
    int fid = -5;
    int lid = -6;
    EXPECT_FALSE(copy.getResGeometry(1, untouched, fid, lid));
    EXPECT_EQ(untouched, group.others[0]);
    EXPECT_EQ(fid, -5);
    EXPECT_EQ(lid, -6);

    copy.clear();
    EXPECT_EQ(copy.getResGeometryCount(), 0u);
    EXPECT_EQ(copy.getWallTopology(), nullptr);
    EXPECT_EQ(copy.getLinkTopology(), nullptr);
    // The registered input is gone too, so process() fails as it does for a new repair.
    EXPECT_FALSE(copy.process());

    CrossRoadRepair* made = CrossRoadRepair::create();
    group.registerIn(*made);
    EXPECT_TRUE(made->process());
    CrossRoadRepair::destroy(made);
    EXPECT_EQ(made, nullptr);
}

TEST(CrossRoadRepairProcess, FilterTargetGeosKeepsRegistrationOrder)
{
    Geometries::Polygon* a = crossRoadProcRect(0, 0, 1, 1);
    Geometries::Polygon* b = crossRoadProcRect(2, 0, 3, 1);
    Geometries::Polygon* c = crossRoadProcRect(4, 0, 5, 1);
    Geometries::Polygon* stranger = crossRoadProcRect(6, 0, 7, 1);
    LinkInputModel model;
    model.addBuildingLayerID(2);
    model.addWallLayerID(1);
    model.addGeometry(a, 1, 3);
    model.addGeometry(b, 2, 2);
    model.addGeometry(c, 3, 2);
    // The list names c twice and ahead of b, and includes a polygon the model does not know, so
    // order, duplicates and strangers are tested in one call.
    LinkInputModel::GeometryList near;
    near.push_back(c);
    near.push_back(stranger); // not registered
    near.push_back(b);
    near.push_back(c);
    model.addGeometrySpatialInfo(a, near);

    LinkGeometryList out;
    EXPECT_FALSE(model.filterTargetGeos(b, out, LinkInputModel::kBuildingRole)); // no neighbour list
    ASSERT_TRUE(model.filterTargetGeos(a, out, LinkInputModel::kBuildingRole));
    ASSERT_EQ(out.size(), 2u);
    // b comes first because it was registered before c, although the neighbour list has c in
    // front.
    EXPECT_EQ(out[0].geometry, b);
    EXPECT_EQ(out[1].geometry, c);
    EXPECT_EQ(out[1].featureId, 3);
    // Layer 1 has the wall role but no geometry. The call returns false and also empties the two
    // entries left from the call before.
    EXPECT_FALSE(model.filterTargetGeos(a, out, LinkInputModel::kWallRole));
    EXPECT_TRUE(out.empty());
    // 7 matches no role, which gives false as well.
    EXPECT_FALSE(model.filterTargetGeos(a, out, 7));

    model.clear();
    EXPECT_TRUE(model.empty());
    EXPECT_EQ(model.getNeighbours(a), nullptr);
    // Clearing takes away the layer roles along with the geometries and neighbour lists.
    EXPECT_FALSE(model.isBuildingLayer(2));
    // The model only pointed to the polygons, so the test destroys them, the unregistered one
    // included.
    for (Geometries::Geometry* g : {static_cast<Geometries::Geometry*>(a), static_cast<Geometries::Geometry*>(b),
                                    static_cast<Geometries::Geometry*>(c),
                                    static_cast<Geometries::Geometry*>(stranger)})
        Geometries::GeometryFactory::destoryGeometry(g);
}

} // namespace
} // namespace RefineKernel
} // namespace Vel
