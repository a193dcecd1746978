#include "../../src/buffer/BufferOverlayServices.h"
#include "../../src/buffer/DataBufferOverlay/BufferGroupMerge.h"

#include "../OverlayTestSupport.h"

#include <CartoKernel/aggregate/AggregateGeos.h>
#include <Geometries/Envelope.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>
#include <GeosBridge/GeometryAlgo.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

using namespace OverlayTestSupport;
using Vel::CartoKernel::AggregateGeos;
using Vel::OverlayOps::BufferGroupMerge;
using GroupMergeList = BufferGroupMerge::GeometryList;

struct GroupMergeAggregateDeleter {
    void operator()(AggregateGeos* aggregate) const { AggregateGeos::destroy(aggregate); }
};
using GroupMergeAggregatePtr = std::unique_ptr<AggregateGeos, GroupMergeAggregateDeleter>;

// The aggregate as the operator configures it for a group of distance D.
GroupMergeAggregatePtr groupMergeAggregate(double distance)
{
    GroupMergeAggregatePtr aggregate(AggregateGeos::create());
    aggregate->setAggregateMode(1);
    aggregate->setDeltaDistance(distance);
    aggregate->setEndType(0);
    aggregate->setJoinType(1);
    aggregate->setPolyFillType(1);
    aggregate->setNormalize(true);
    return aggregate;
}

void groupMergeRelease(GroupMergeList& list)
{
    for (Geometries::Geometry* g : list)
        Geometries::GeometryFactory::destoryGeometry(g);
    list.clear();
}

double groupMergeArea(const GroupMergeList& list)
{
    double area = 0.0;
    for (const Geometries::Geometry* g : list)
        area += GeosBridge::GeometryAlgo::getArea(g);
    return area;
}

// Symbol areas of each part, then the group merge.
GroupMergeList groupMergeRun(const std::vector<std::string>& parts, const BufferGroupMerge::SymbolSizes& sizes,
                             double distance, unsigned char mode)
{
    GroupMergeList areas;
    for (const std::string& text : parts) {
        GeometryPtr part = wkt(text);
        BufferGroupMerge::appendPartAreas(part.get(), sizes, false, 0.0, true, areas);
    }
    GroupMergeList out;
    GroupMergeAggregatePtr aggregate = groupMergeAggregate(distance);
    BufferGroupMerge::mergeBufferGeos(*aggregate, areas, out, 0.0, distance, mode, 0.0);
    EXPECT_TRUE(areas.empty());
    return out;
}

TEST(BufferGroupMergeTest, SymbolAreasAndMergeModes)
{
    struct Case {
        const char* name;
        std::vector<std::string> parts;
        BufferGroupMerge::SymbolSizes sizes;
        double distance;
        unsigned char mode;
        std::size_t count;
        double area;
    };
    const Case cases[] = {
        // A 2 by 1 symbol (halved sizes 1, 0.5) at distance 0 keeps its rectangle.
        {"point 2 by 1, D 0, mode 7", {"POINT(10 20)"}, {1.0, 0.5, 0.0, 0.0}, 0.0, 7, 1, 2.0},
        // Bands 1 wide, 1.5 apart: grown by 1 they overlap, unite and shrink back
        // to one area from y -0.5 to 3 (mitre joins keep the corners).
        {"lines 2.5 apart, mode 7", {"LINESTRING(0 0,10 0)", "LINESTRING(0 2.5,10 2.5)"}, {0, 0, 0.5, 0},
         1.0, 7, 1, 10.0 * 3.5},
        // Without the union flag the areas are grown and shrunk by the whole
        // distance, one by one: bands 1 wide grown by 1 and shrunk by 1 vanish.
        {"lines 2.5 apart, mode 6", {"LINESTRING(0 0,10 0)", "LINESTRING(0 2.5,10 2.5)"}, {0, 0, 0.5, 0},
         1.0, 6, 0, 0.0},
        // Uniting alone leaves the bands apart.
        {"lines 2.5 apart, mode 2", {"LINESTRING(0 0,10 0)", "LINESTRING(0 2.5,10 2.5)"}, {0, 0, 0.5, 0},
         1.0, 2, 2, 20.0},
        // A polygon with outline width 0 goes through as it is.
        {"polygon width 0", {"POLYGON((0 0,4 0,4 3,0 3,0 0))"}, {0, 0, 0, 0}, 0.0, 7, 1, 12.0},
        // With distance 0 and no union flag nothing is left to run: handed on.
        {"D 0, mode 5", {"POINT(0 0)", "POINT(0.5 0)"}, {1.0, 0.5, 0, 0}, 0.0, 5, 2, 4.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GroupMergeList out = groupMergeRun(c.parts, c.sizes, c.distance, c.mode);
        EXPECT_EQ(out.size(), c.count);
        EXPECT_NEAR(groupMergeArea(out), c.area, 1e-6);
        groupMergeRelease(out);
    }
}

TEST(BufferGroupMergeTest, PointRectangleSitsOnThePointAndTurnsByTheRotation)
{
    const BufferGroupMerge::SymbolSizes sizes{1.0, 0.5, 0.0, 0.0};
    GeometryPtr point = wkt("POINT(10 20)");
    GroupMergeList areas;
    BufferGroupMerge::appendPartAreas(point.get(), sizes, false, 0.0, true, areas);
    ASSERT_EQ(areas.size(), 1u);
    Geometries::Envelope e = areas[0]->getEnvelope();
    EXPECT_DOUBLE_EQ(e.getMinX(), 9.0);
    EXPECT_DOUBLE_EQ(e.getMaxX(), 11.0);
    EXPECT_DOUBLE_EQ(e.getMinY(), 19.5);
    EXPECT_DOUBLE_EQ(e.getMaxY(), 20.5);
    groupMergeRelease(areas);

    // Turned by 90 degrees the long side stands upright either way.
    bool read = false;
    const double right = BufferGroupMerge::rotationRadians("90", read);
    EXPECT_TRUE(read);
    BufferGroupMerge::appendPartAreas(point.get(), sizes, true, right, true, areas);
    e = areas[0]->getEnvelope();
    EXPECT_NEAR(e.getWidth(), 1.0, 1e-12);
    EXPECT_NEAR(e.getMaxY() - e.getMinY(), 2.0, 1e-12);
    groupMergeRelease(areas);

    // The direction: turned by 30 degrees anticlockwise the long axis points
    // up to the right, clockwise down to the right.
    const double thirty = BufferGroupMerge::rotationRadians("30", read);
    const Geometries::Point upRight(10.0 + 0.9 * std::cos(M_PI / 6), 20.0 + 0.9 * std::sin(M_PI / 6));
    const Geometries::Point downRight(10.0 + 0.9 * std::cos(M_PI / 6), 20.0 - 0.9 * std::sin(M_PI / 6));
    for (bool antiClockwise : {true, false}) {
        SCOPED_TRACE(antiClockwise ? "anticlockwise" : "clockwise");
        BufferGroupMerge::appendPartAreas(point.get(), sizes, true, thirty, antiClockwise, areas);
        ASSERT_EQ(areas.size(), 1u);
        const auto* polygon = static_cast<const Geometries::Polygon*>(areas[0]);
        EXPECT_EQ(polygon->containPoint(upRight), antiClockwise);
        EXPECT_EQ(polygon->containPoint(downRight), !antiClockwise);
        EXPECT_NEAR(polygon->getAera(), 2.0, 1e-9);
        groupMergeRelease(areas);
    }
}

TEST(BufferGroupMergeTest, PerFeatureExpansionIsNotRepeatedAndSmallHolesGo)
{
    // Each symbol expanded alone by 1, then united and shrunk without a
    // second expansion (mode 7 without flag 1, factor 1): the 2 by 1
    // rectangles 3 apart join into [-1,4] x [-0.5,0.5]. Expanding again in
    // the union would give 21.
    const BufferGroupMerge::SymbolSizes sizes{1.0, 0.5, 0.0, 0.0};
    GroupMergeList parts;
    for (const char* text : {"POINT(0 0)", "POINT(3 0)"}) {
        GeometryPtr point = wkt(text);
        GroupMergeList partAreas;
        BufferGroupMerge::appendPartAreas(point.get(), sizes, false, 0.0, true, partAreas);
        BufferGroupMerge::expandTogether(partAreas, 1.0, parts);
        EXPECT_TRUE(partAreas.empty());
    }
    ASSERT_EQ(parts.size(), 2u);
    GroupMergeAggregatePtr aggregate = groupMergeAggregate(1.0);
    GroupMergeList out;
    BufferGroupMerge::mergeBufferGeos(*aggregate, parts, out, 1.0, 1.0, 6, 0.0);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_NEAR(groupMergeArea(out), 5.0, 1e-9);
    groupMergeRelease(out);

    // A merged frame (D 0.5 leaves its 2 by 2 hole open) with a hole of area
    // 4: kept below a limit of 4 and at
    // it, removed at 5.
    for (double limit : {4.0, 5.0}) {
        SCOPED_TRACE(limit);
        GroupMergeList merged = groupMergeRun({"POLYGON((0 0,10 0,10 10,0 10,0 0),(4 4,4 6,6 6,6 4,4 4))"},
                                              {0, 0, 0, 0}, 0.5, 7);
        ASSERT_EQ(merged.size(), 1u);
        Vel::OverlayOps::BufferOverlayServices::removeSmallRings(merged, limit);
        EXPECT_NEAR(groupMergeArea(merged), limit == 4.0 ? 96.0 : 100.0, 1e-6);
        groupMergeRelease(merged);
    }
}

TEST(BufferGroupMergeTest, StoreSizesFollowTheLayerEntriesAndTheScale)
{
    using Type = Geometries::GeometryType;
    using Settings = BufferGroupMerge::SizeSettings;
    using Layer = BufferGroupMerge::LayerEntries;
    struct Case {
        const char* name;
        Type type;
        Settings settings;
        Layer layer;
        double distance;
        bool perFeature;
        double scale;
        BufferGroupMerge::SymbolSizes sizes;
        double expansion;
    };
    const Layer none;
    const Layer pointSize{true, 6.0, 2.0, false, 0.0, false, 0.0};
    const Layer lineWidth{false, 0.0, 0.0, true, 5.0, false, 0.0};
    const Layer ownDistance{false, 0.0, 0.0, false, 0.0, true, 7.0};
    const Case cases[] = {
        {"zero settings take D", Geometries::GeometryType_Point, {}, none, 2.0, false, 1.0, {1, 1, 1, 0}, 0.0},
        {"one zero side: both D", Geometries::GeometryType_Point, {4, 0, 0, 0}, none, 3.0, false, 1.0,
         {1.5, 1.5, 1.5, 0}, 0.0},
        {"point layer entry", Geometries::GeometryType_MultiPoint, {4, 2, 0, 0}, pointSize, 3.0, false, 1.0,
         {3, 1, 1.5, 0}, 0.0},
        {"point entry ignored on lines", Geometries::GeometryType_LineString, {4, 2, 0, 0}, pointSize, 3.0, false,
         1.0, {2, 1, 1.5, 0}, 0.0},
        {"line layer entry", Geometries::GeometryType_MultiLineString, {0, 0, 1, 0}, lineWidth, 3.0, false, 1.0,
         {1.5, 1.5, 2.5, 0}, 0.0},
        {"line entry ignored on polygons", Geometries::GeometryType_Polygon, {0, 0, 1, 2}, lineWidth, 3.0, false,
         1.0, {1.5, 1.5, 0.5, 1}, 0.0},
        {"per feature: D, not halved", Geometries::GeometryType_Polygon, {}, none, 2.0, true, 1.0, {1, 1, 1, 0}, 2.0},
        {"own distance wins", Geometries::GeometryType_Polygon, {}, ownDistance, 2.0, false, 1.0, {1, 1, 1, 0}, 7.0},
        {"scale multiplies all", Geometries::GeometryType_Point, {2, 1, 1, 1}, none, 4.0, true, 2.0, {2, 1, 1, 1},
         8.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double expansion = -1.0;
        const BufferGroupMerge::SymbolSizes got = BufferGroupMerge::storeSizes(
            static_cast<Type>(c.type), c.settings, c.layer, c.distance, c.perFeature, c.scale, expansion);
        EXPECT_DOUBLE_EQ(got.halfWidth, c.sizes.halfWidth);
        EXPECT_DOUBLE_EQ(got.halfHeight, c.sizes.halfHeight);
        EXPECT_DOUBLE_EQ(got.lineHalfWidth, c.sizes.lineHalfWidth);
        EXPECT_DOUBLE_EQ(got.polygonHalfWidth, c.sizes.polygonHalfWidth);
        EXPECT_DOUBLE_EQ(expansion, c.expansion);
    }
}

TEST(BufferGroupMergeTest, ScaleAndRotationTextNeverGiveNonNumbers)
{
    // bufferDis 0 with a group distance: scale 1, not infinity.
    EXPECT_EQ(BufferGroupMerge::symbolScale(10.0, 0.0), 1.0);
    EXPECT_EQ(BufferGroupMerge::symbolScale(5.0, 5.0), 1.0);
    EXPECT_EQ(BufferGroupMerge::symbolScale(20.0, 10.0), 2.0);
    bool read = true;
    EXPECT_EQ(BufferGroupMerge::rotationRadians("north", read), 0.0);
    EXPECT_FALSE(read);
    EXPECT_EQ(BufferGroupMerge::rotationRadians("", read), 0.0);
    EXPECT_FALSE(read);
    EXPECT_EQ(BufferGroupMerge::rotationRadians(nullptr, read), 0.0);
    EXPECT_FALSE(read);

    // Distance 0 with the shrink flag and a union: the union alone runs (no
    // offset by 0 / 0), and the symbol area comes back whole.
    GroupMergeList out = groupMergeRun({"POINT(0 0)"}, {1.0, 0.5, 0, 0}, 0.0, 6);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_NEAR(groupMergeArea(out), 2.0, 1e-9);
    for (const Geometries::Geometry* g : out)
        EXPECT_TRUE(std::isfinite(g->getEnvelope().getMinX()));
    groupMergeRelease(out);
}

} // namespace
