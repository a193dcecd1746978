// Buffer bridges and gap polygons: gaps by the polygon clipper and by the
// topology, bridges touching two or more sources, the closing outline and
// the grid transformation.

#include <CartoKernel/aggregate/PolygonAdjacentMode.h>
#include <CartoKernel/aggregate/PolygonBufferBridge.h>

#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/Envelope.h>
#include <Geometries/LineString.h>

#include "../repair/RepairTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Vel;
using CartoKernel::PolygonAdjacentMode;
using CartoKernel::PolygonBufferBridge;
using RepairTest::wkt;

// Pairs with PolygonBufferBridge::create, so that a bridge made there is given back through
// destroy even when an ASSERT ends the test early.
struct BridgeDeleter {
    void operator()(PolygonBufferBridge* bridge) const { PolygonBufferBridge::destroy(bridge); }
};
typedef std::unique_ptr<PolygonBufferBridge, BridgeDeleter> BridgePtr;

// Two squares of 100 with a strip 2 wide and 10 high between them. The closing outline measures 22
// by 10, so 220 - 200 leaves the gap of 20 that many expectations below use.
const char* kLeft = "POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0))";
const char* kRight = "POLYGON ((12 0, 22 0, 22 10, 12 10, 12 0))";
const char* kClosing = "POLYGON ((0 0, 22 0, 22 10, 0 10, 0 0))";

// The flag has to agree with how the pointer is passed: release() with true hands the geometry
// over, get() with false keeps it with the temporary. That temporary dies at the end of its
// statement while the tests use the outline later, so they hold only if the bridge keeps a copy of
// its own. A null outline leaves the bridge without one.
BridgePtr makeBridge(const std::vector<const char*>& sources, const char* outline)
{
    BridgePtr bridge(PolygonBufferBridge::create());
    for (const char* source : sources)
        bridge->addSourcePolygon(wkt(source).release(), true);
    if (outline != nullptr)
        bridge->setOutLinePolygon(wkt(outline).get(), false);
    return bridge;
}

// Makes results comparable with literal lists: rounding to six decimals turns 19.9999999998 into
// 20, and sorting removes any dependence on the order in which the polygons were found.
std::vector<double> areas(const PolygonBufferBridge::GeometryList& list)
{
    std::vector<double> result;
    for (const Geometries::Geometry* geometry : list)
        result.push_back(std::round(RepairTest::area(geometry) * 1e6) / 1e6);
    std::sort(result.begin(), result.end());
    return result;
}

TEST(PolygonBufferBridgeTest, BridgesAreGapFacesTouchingTwoSources)
{
    struct Case {
        const char* name;
        std::vector<const char*> sources;
        const char* outline;
        std::vector<double> gaps;
        std::vector<double> bridges;
    };
    // The expected areas follow from the shapes. The bay is 2 wide and 5 deep, giving 10, but
    // touches a single source and so is no bridge. With the shared edge, 20 by 12 less 200 leaves
    // 40. The courtyard case has a corridor of 10 by 30 whose hole of 100 splits the rest into two
    // pieces of 100. The two-part outline gives strips of 2 by 10 and 3 by 10.
    const Case cases[] = {
        {"gap strip between two squares", {kLeft, kRight}, kClosing, {20}, {20}},
        {"a bay of one source", {"POLYGON ((0 0, 10 0, 10 10, 6 10, 6 5, 4 5, 4 10, 0 10, 0 0))"}, kLeft, {10}, {}},
        // Shared boundaries are single arcs carrying both sources, so the
        // source faces themselves touch two sources.
        {"sources sharing an edge",
         {kLeft, "POLYGON ((10 0, 20 0, 20 10, 10 10, 10 0))"},
         "POLYGON ((0 0, 20 0, 20 12, 0 12, 0 0))",
         {40},
         {40, 100, 100}},
        // The face inside the outline's hole touches both sources, but its
        // interior point lies outside the outline.
        {"a courtyard the outline leaves out",
         {"POLYGON ((0 0, 10 0, 10 30, 0 30, 0 0))", "POLYGON ((20 0, 30 0, 30 30, 20 30, 20 0))"},
         "POLYGON ((0 0, 30 0, 30 30, 0 30, 0 0), (10 10, 20 10, 20 20, 10 20, 10 10))",
         {100, 100},
         {100, 100}},
        // An outline of two parts is asked through its prepared form.
        {"an outline of two parts",
         {kLeft, kRight, "POLYGON ((100 0, 110 0, 110 10, 100 10, 100 0))",
          "POLYGON ((113 0, 123 0, 123 10, 113 10, 113 0))"},
         "MULTIPOLYGON (((0 0, 22 0, 22 10, 0 10, 0 0)), ((100 0, 123 0, 123 10, 100 10, 100 0)))",
         {20, 30},
         {20, 30}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BridgePtr bridge = makeBridge(c.sources, c.outline);
        ASSERT_TRUE(bridge->cacGapPolygon());
        EXPECT_EQ(areas(bridge->getResPolygons()), c.gaps);
        // The order matters: the topology is built after the gaps have been calculated, and the
        // bridge step needs that topology.
        ASSERT_TRUE(bridge->buildSourceGapTopo());
        ASSERT_TRUE(bridge->cacBridgePolygon());
        // The bridge step replaces the gaps in the result list instead of adding to them: the bay
        // case goes from {10} to an empty list.
        EXPECT_EQ(areas(bridge->getResPolygons()), c.bridges);
        // The faces handed their polygons over to the results; asked again,
        // they build them anew.
        PolygonBufferBridge::GeometryList faces;
        for (Algorithm::NetPolygon* face : bridge->getTopology()->getNetPolygons())
            if (face != nullptr && face->getPolygonWithIsland() != nullptr)
                faces.push_back(face->getPolygonWithIsland());
        std::vector<double> faceAreas = areas(faces);
        for (double bridgeArea : c.bridges) {
            // An exact search is enough because both sides went through the same rounding in
            // areas().
            const auto found = std::find(faceAreas.begin(), faceAreas.end(), bridgeArea);
            ASSERT_NE(found, faceAreas.end()) << bridgeArea;
            // Each match is used up, so two bridges of 100 need two separate faces of 100.
            faceAreas.erase(found);
        }
    }
}

TEST(PolygonBufferBridgeTest, GapStepsNeedTheirInputs)
{
    BridgePtr bridge = makeBridge({kLeft}, nullptr);
    EXPECT_FALSE(bridge->cacGapPolygon()) << "no outline";
    EXPECT_FALSE(bridge->cacGapPolygon2()) << "no outline";
    EXPECT_FALSE(bridge->buildSourceGapTopo()) << "no outline";
    // The refused build just above left no topology, so there are no faces to pick bridges from.
    EXPECT_FALSE(bridge->cacBridgePolygon()) << "no topology";
    // The reverse lack: an outline without sources is refused, not answered with the whole outline
    // as one gap.
    BridgePtr noSources = makeBridge({}, kClosing);
    EXPECT_FALSE(noSources->cacGapPolygon());
    EXPECT_FALSE(noSources->buildSourceGapTopo()) << "no sources, no gaps";
}

TEST(PolygonBufferBridgeTest, SmallOutlineHolesGoBeforeTheDifference)
{
    const char* holed = "POLYGON ((0 0, 22 0, 22 10, 0 10, 0 0), (10.5 4, 11.5 4, 11.5 5, 10.5 5, 10.5 4))";
    struct Case {
        double epsilon;
        double gap;
    };
    // The hole has area 1 and lies wholly within the strip. Thresholds 0 and 0.5 are below that,
    // so it stays and the gap is 20 - 1 = 19. A threshold of 2 fills it before the sources are
    // subtracted, which gives 20.
    for (const Case& c : {Case{0, 19}, Case{0.5, 19}, Case{2, 20}}) {
        SCOPED_TRACE(c.epsilon);
        BridgePtr bridge = makeBridge({kLeft, kRight}, holed);
        bridge->setRemoveIslandAreaEpsilon(c.epsilon);
        ASSERT_TRUE(bridge->cacGapPolygon());
        EXPECT_EQ(areas(bridge->getResPolygons()), std::vector<double>{c.gap});
    }
}

// The gaps are the outline minus the sources, whether the sources lie apart,
// overlap, share an edge or mix those (some united, some subtracted as they
// are), and with or without uniting the sources first.
TEST(PolygonBufferBridgeTest, GapsLeaveOutEverySourceHowEverTheyMeet)
{
    const char* outline = "POLYGON ((0 0, 30 0, 30 10, 0 10, 0 0))";
    const char* apartA = "POLYGON ((1 1, 3 1, 3 3, 1 3, 1 1))";
    const char* apartB = "POLYGON ((26 6, 29 6, 29 9, 26 9, 26 6))";
    // Two squares of 16 that share a 2 by 2 corner cover 16 + 16 - 4 = 28. Subtracting them one by
    // one must not count the shared 4 twice.
    const char* overlapA = "POLYGON ((5 1, 9 1, 9 5, 5 5, 5 1))";
    const char* overlapB = "POLYGON ((7 3, 11 3, 11 7, 7 7, 7 3))";
    const char* edgeA = "POLYGON ((14 1, 17 1, 17 4, 14 4, 14 1))";
    const char* edgeB = "POLYGON ((17 1, 20 1, 20 4, 17 4, 17 1))";
    // Envelopes that overlap, polygons that do not.
    const char* diagonalA = "POLYGON ((21 5, 25 5, 21 9, 21 5))";
    // The slanted sides run along x + y = 30 and x + y = 32, so the triangles, of areas 8 and 2,
    // never meet, although this one's envelope lies inside the other's.
    const char* diagonalB = "POLYGON ((25 7, 25 9, 23 9, 25 7))";
    struct Case {
        const char* name;
        std::vector<const char*> sources;
        double gapArea;
        std::size_t gaps;
    };
    // The outline covers 300, and each case takes off the area its sources cover together. An
    // inner square adds nothing to the 16 of the one around it. All sources stay clear of the
    // outline's border, so what remains is always one connected polygon with holes.
    const Case cases[] = {
        {"apart", {apartA, apartB}, 300 - 4 - 9, 1},
        {"overlapping", {overlapA, overlapB}, 300 - 28, 1},
        {"sharing an edge", {edgeA, edgeB}, 300 - 18, 1},
        {"envelopes overlapping", {diagonalA, diagonalB}, 300 - 8 - 2, 1},
        {"mixed", {apartA, overlapA, diagonalB, edgeA, apartB, overlapB, edgeB, diagonalA}, 300 - 4 - 9 - 28 - 18 - 10,
         1},
        {"one inside another", {overlapA, "POLYGON ((6 2, 8 2, 8 4, 6 4, 6 2))", apartB}, 300 - 16 - 9, 1},
    };
    for (const Case& c : cases) {
        for (bool merge : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (merge ? ", united" : ", as they are"));
            BridgePtr bridge = makeBridge(c.sources, outline);
            bridge->setMergeSourcePolygon(merge);
            ASSERT_TRUE(bridge->cacGapPolygon());
            // The areas are summed before comparing, and the number of pieces is checked apart, so
            // a stray sliver shows in the count even when its area is below the tolerance.
            double total = 0;
            for (const Geometries::Geometry* gap : bridge->getResPolygons())
                total += RepairTest::area(gap);
            EXPECT_NEAR(total, c.gapArea, 1e-6);
            EXPECT_EQ(bridge->getResPolygons().size(), c.gaps);
        }
    }
}

// One object run over group after group, reset in between, gives each group
// what a fresh object gives it: nothing of an earlier group's sources, gaps
// or arcs reaches the next topology.
TEST(PolygonBufferBridgeTest, OneObjectServesGroupAfterGroup)
{
    struct Group {
        std::vector<const char*> sources;
        const char* outline;
    };
    // The last group brings no outline and follows one that does. If reset left the old outline in
    // place, cacOutLinePolygon would keep it and the closing would not be computed.
    const Group groups[] = {
        {{kLeft, kRight}, kClosing},
        {{"POLYGON ((0 0, 10 0, 10 30, 0 30, 0 0))", "POLYGON ((20 0, 30 0, 30 30, 20 30, 20 0))"},
         "POLYGON ((0 0, 30 0, 30 30, 0 30, 0 0), (10 10, 20 10, 20 20, 10 20, 10 10))"},
        {{kLeft, "POLYGON ((10 0, 20 0, 20 10, 10 10, 10 0))"}, "POLYGON ((0 0, 20 0, 20 12, 0 12, 0 0))"},
        {{kLeft, kRight}, nullptr},
    };
    // The lambda returns a value, so it has to use EXPECT: gtest's ASSERT macros work only in
    // functions returning void. The face count goes out by reference, since leftover arcs could
    // add faces without changing the bridge areas.
    const auto run = [](PolygonBufferBridge& bridge, const Group& group, std::size_t& faces) {
        for (const char* source : group.sources)
            bridge.addSourcePolygon(wkt(source).release(), true);
        if (group.outline != nullptr)
            bridge.setOutLinePolygon(wkt(group.outline).get(), false);
        // The width takes effect only for the group without an outline, where 1.5 from each side
        // is enough to close the strip of 2.
        bridge.setBufferWidth(1.5);
        EXPECT_TRUE(bridge.cacOutLinePolygon());
        EXPECT_TRUE(bridge.cacGapPolygon());
        EXPECT_TRUE(bridge.buildSourceGapTopo());
        EXPECT_TRUE(bridge.cacBridgePolygon());
        faces = bridge.getTopology()->getNetPolygonsSize();
        return areas(bridge.getResPolygons());
    };
    PolygonBufferBridge reused;
    // The second pass lets the first group, too, run on an object that has already served others.
    for (int pass = 0; pass < 2; ++pass)
        for (const Group& group : groups) {
            SCOPED_TRACE(group.outline != nullptr ? group.outline : "closing");
            reused.reset();
            std::size_t reusedFaces = 0;
            std::size_t freshFaces = 0;
            PolygonBufferBridge fresh;
            EXPECT_EQ(run(reused, group, reusedFaces), run(fresh, group, freshFaces));
            EXPECT_EQ(reusedFaces, freshFaces);
        }
}

TEST(PolygonBufferBridgeTest, GapsAppendWhileTopologyGapsReplace)
{
    BridgePtr bridge = makeBridge({kLeft, kRight}, kClosing);
    ASSERT_TRUE(bridge->cacGapPolygon());
    ASSERT_TRUE(bridge->cacGapPolygon());
    // The second call added the same strip again, so a caller who wants the gaps once must reset
    // the bridge or call the step only once.
    EXPECT_EQ(areas(bridge->getResPolygons()), (std::vector<double>{20, 20}));

    // Faces of sources and outline whose interior point no source holds: the
    // strip, never a source.
    ASSERT_TRUE(bridge->cacGapPolygon2());
    // One strip, not three: the topology variant dropped the two entries already in the list.
    EXPECT_EQ(areas(bridge->getResPolygons()), std::vector<double>{20});

    // Here reset clears the outline, the sources and the results together, so the next group has
    // to supply its own input.
    bridge->reset();
    EXPECT_EQ(bridge->getOutLinePolygon(), nullptr);
    EXPECT_TRUE(bridge->getSourcePolygons().empty());
    EXPECT_TRUE(bridge->getResPolygons().empty());
}

TEST(PolygonBufferBridgeTest, ClosingBecomesTheOutline)
{
    BridgePtr bridge = makeBridge({kLeft, kRight}, nullptr);
    bridge->setBufferWidth(1.5);
    ASSERT_TRUE(bridge->cacOutLinePolygon());
    ASSERT_NE(bridge->getOutLinePolygon(), nullptr);
    // Growing both squares by 1.5 spans the gap, since 3 is more than 2, and shrinking back gives
    // the full 22 by 10. An area of exactly 220 also means that the corners stay square.
    EXPECT_NEAR(RepairTest::area(bridge->getOutLinePolygon()), 220, 1e-6);
    ASSERT_TRUE(bridge->cacGapPolygon());
    EXPECT_EQ(areas(bridge->getResPolygons()), std::vector<double>{20});
    // A given outline replaces (and releases) the computed one.
    bridge->setOutLinePolygon(wkt("POLYGON ((0 0, 22 0, 22 12, 0 12, 0 0))").release(), true);
    EXPECT_NEAR(RepairTest::area(bridge->getOutLinePolygon()), 264, 1e-6);
    // With an outline present the call succeeds without computing anything. The area stays at 264,
    // the given 22 by 12, and does not fall back to 220.
    EXPECT_TRUE(bridge->cacOutLinePolygon()) << "an outline is there";
    EXPECT_NEAR(RepairTest::area(bridge->getOutLinePolygon()), 264, 1e-6);

    // Too narrow a closing leaves the squares apart: two outline parts.
    BridgePtr narrow = makeBridge({kLeft, kRight}, nullptr);
    // Growing by 0.5 from each side covers only 1 of the 2 between the squares, so they come back
    // unchanged as two parts of 100 each.
    narrow->setBufferWidth(0.5);
    ASSERT_TRUE(narrow->cacOutLinePolygon());
    EXPECT_NEAR(RepairTest::area(narrow->getOutLinePolygon()), 200, 1e-6);
    EXPECT_EQ(narrow->getOutLinePolygon()->getGeometryType(), Geometries::GeometryType_MultiPolygon);
}

TEST(PolygonBufferBridgeTest, GridTransformReturnsResultsOutlineAndSources)
{
    // Far from the origin, so that grid and map coordinates differ widely.
    const char* left = "POLYGON ((1000 500, 1010 500, 1010 510, 1000 510, 1000 500))";
    const char* right = "POLYGON ((1012 500, 1022 500, 1022 510, 1012 510, 1012 500))";
    const char* closing = "POLYGON ((1000 500, 1022 500, 1022 510, 1000 510, 1000 500))";
    BridgePtr bridge = makeBridge({left, right}, closing);
    bridge->setUseCoorTransform(true);
    // Moves the input to grid coordinates. It has to run before the gap step so that sources and
    // outline are in the same system when they are subtracted.
    bridge->preCoorTransform();
    ASSERT_EQ(bridge->getSourcePolygons().size(), 2u);
    // The outline's largest x is 1022 on the map, so a value above 4000 proves that the conversion
    // took place.
    EXPECT_GT(bridge->getOutLinePolygon()->getEnvelope().getMaxX(), 4000) << "grid coordinates";
    ASSERT_TRUE(bridge->cacGapPolygon());
    bridge->postCoorTransform();

    // The outline is 22 wide, so this is its width divided into kDefaultResolution steps: the
    // rounding allowed per coordinate.
    const double tolerance = 22.0 / PolygonBufferBridge::kDefaultResolution;
    ASSERT_EQ(bridge->getResPolygons().size(), 1u);
    // The area needs a wider margin than the coordinates: moving one long side of the strip by d
    // changes the area by 10 times d.
    EXPECT_NEAR(RepairTest::area(bridge->getResPolygons()[0]), 20, 0.1);
    const Geometries::Envelope outline = bridge->getOutLinePolygon()->getEnvelope();
    EXPECT_NEAR(outline.getMinX(), 1000, tolerance);
    EXPECT_NEAR(outline.getMaxX(), 1022, tolerance);
    // The sources answer in map coordinates too.
    for (const Geometries::Geometry* source : bridge->getSourcePolygons()) {
        // Only the y range is compared, because both squares run from 500 to 510 there while their
        // x ranges differ.
        const Geometries::Envelope envelope = source->getEnvelope();
        EXPECT_NEAR(envelope.getMinY(), 500, tolerance);
        EXPECT_NEAR(envelope.getMaxY(), 510, tolerance);
    }
}

TEST(PolygonBufferBridgeTest, AdjacentModeAnswersForATopologyWithFaces)
{
    PolygonAdjacentMode mode;
    EXPECT_FALSE(mode.cacRelativeMode()) << "no topology";
    mode.addSourcePolygon(wkt(kLeft).get(), false);
    mode.addSourcePolygon(wkt(kRight).get(), false);
    mode.setOutLinePolygon(wkt(kClosing).get(), false);
    ASSERT_TRUE(mode.cacGapPolygon());
    ASSERT_TRUE(mode.buildSourceGapTopo());
    EXPECT_TRUE(mode.cacRelativeMode());

    // The parser's result is cast down to LineString, which is valid because the text is a
    // LINESTRING. The first line, of length 10, is handed over. The second replaces it and stays
    // with its temporary, so the length of 5 is read after that temporary has gone.
    mode.setBridgeLine(static_cast<Geometries::LineString*>(wkt("LINESTRING (11 0, 11 10)").release()), true);
    mode.setBridgeLine(static_cast<Geometries::LineString*>(wkt("LINESTRING (11 0, 11 5)").get()), false);
    EXPECT_NEAR(mode.getBridgeLine()->getLength(), 5, 1e-12);
    // Its reset drops the line only.
    mode.reset();
    EXPECT_EQ(mode.getBridgeLine(), nullptr);
    EXPECT_NE(mode.getOutLinePolygon(), nullptr);
    // The mode refused without a topology at the start of the test, so success here shows that the
    // topology outlived the reset.
    EXPECT_TRUE(mode.cacRelativeMode());
}

} // namespace
