// The merge run of PolygonMerge: bridges across narrow gaps, clusters of
// sources, result order and clean-up.

#include <CartoKernel/aggregate/PolygonMerge.h>
#include <CartoKernel/triangle/TriangleFilter.h>

#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Polygon.h>

#include "../../repair/RepairTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace Vel;
using CartoKernel::PolygonMerge;
using Geometries::Geometry;
using RepairTest::GeometryPtr;
using RepairTest::wkt;

// Objects from PolygonMerge::create go back through destroy, also when an ASSERT leaves a test
// early.
struct MergeDeleter {
    void operator()(PolygonMerge* merge) const { PolygonMerge::destroy(merge); }
};
typedef std::unique_ptr<PolygonMerge, MergeDeleter> MergePtr;
// Plain nested vectors, so that gtest can compare and print them. The order of the clusters counts
// in the comparison, as does the order within each.
typedef std::vector<std::vector<unsigned long long>> Indices;

// Takes the lower left corner and the side: square(12, 0, 10) covers x 12 to 22 and y 0 to 10.
// std::to_string writes six decimals, so the whole numbers used here pass unchanged, but much
// finer coordinates would be rounded.
std::string square(double x, double y, double side)
{
    const std::string x0 = std::to_string(x), y0 = std::to_string(y);
    const std::string x1 = std::to_string(x + side), y1 = std::to_string(y + side);
    return "POLYGON ((" + x0 + " " + y0 + ", " + x1 + " " + y0 + ", " + x1 + " " + y1 + ", " + x0 + " " + y1 + ", " +
           x0 + " " + y0 + "))";
}

// A merge object together with the geometries handed to it, which it receives as raw pointers.
// Sources are numbered from 0 in the order they are added, and the expected index lists refer to
// those numbers.
struct MergeRun {
    MergePtr merge{PolygonMerge::create()};
    // Holds sources and obstacles alike, in the order added. Tests that read keep[0] or keep[1] as
    // a source must add their obstacles afterwards. A reset of the merge does not empty it, so
    // from then on its positions no longer match the source numbers.
    std::vector<GeometryPtr> keep;

    void densify(double length)
    {
        merge->setDensityScale(-1);
        merge->setDensityLength(length);
    }
    void source(const std::string& text)
    {
        keep.push_back(wkt(text));
        merge->addSourceGeometry(keep.back().get());
    }
    void obstacle(const std::string& text)
    {
        keep.push_back(wkt(text));
        merge->addObstacleGeometry(keep.back().get());
    }
    // Copies the lists into a form with comparison. The getter hands over a list that the caller
    // must free, hence the unique_ptr.
    Indices indices() const
    {
        std::unique_ptr<PolygonMerge::IndexLists> lists(merge->getMergedPolygonIndices());
        Indices out;
        for (const auto& list : *lists)
            out.emplace_back(list.begin(), list.end());
        return out;
    }
};

TEST(PolygonMergeRunTest, NoSourceAndOneSource)
{
    {
        MergeRun run;
        run.merge->mergePolygons();
        EXPECT_TRUE(run.merge->getMergedPolygon().empty());
        EXPECT_TRUE(run.indices().empty());
    }
    {
        MergeRun run;
        run.source("POLYGON ((0 0, 30 0, 30 30, 0 30, 0 0), (10 10, 20 10, 20 20, 10 20, 10 10))");
        run.merge->mergePolygons();
        ASSERT_EQ(run.merge->getMergedPolygon().size(), 1u);
        // A lone source still gets a cluster of its own, holding just its number.
        EXPECT_EQ(run.indices(), (Indices{{0}}));
        const Geometry* result = run.merge->getMergedPolygon()[0];
        ASSERT_NE(result, nullptr);
        // The 10 x 10 hole is gone from the result: it equals the full 30 x 30 square, with an
        // area of 900 where the source has 800.
        EXPECT_TRUE(RepairTest::sameShape(result, wkt(square(0, 0, 30)).get())) << RepairTest::toWkt(result);
    }
}

TEST(PolygonMergeRunTest, TwoSquaresAcrossAGap)
{
    struct Case {
        const char* name;
        bool densify;
        // The gap is 2 wide. A value of 1 stops the bridge and 3 lets it through, while 0 lets it
        // through as well, so zero sets no limit.
        double distance;
        bool obstacle;
        Indices expected;
    };
    // Without densification the facing sides have only their end points, and the 2 x 10 gap
    // between them is split into just two triangles. With points 1 apart there are enough
    // triangles for a bridge that is kept. The obstacle at x 11 runs from y -5 to 15, past both
    // ends of the gap.
    const Case cases[] = {
        {"coarse: isolated two-triangle bridge dropped", false, 0, false, {{0}, {1}}},
        {"densified", true, 0, false, {{0, 1}}},
        {"densified, distance above the gap", true, 3, false, {{0, 1}}},
        {"densified, distance below the gap", true, 1, false, {{0}, {1}}},
        {"densified, obstacle across the gap", true, 0, true, {{0}, {1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MergeRun run;
        if (c.densify)
            run.densify(1.0);
        run.merge->setDistanceFilterEpsilon(c.distance);
        run.source(square(0, 0, 10));
        run.source(square(12, 0, 10));
        if (c.obstacle)
            run.obstacle("LINESTRING (11 -5, 11 15)");
        run.merge->mergePolygons();
        EXPECT_EQ(run.indices(), c.expected);
        // The result list has one entry per cluster, so its size must match that of the index
        // lists.
        ASSERT_EQ(run.merge->getMergedPolygon().size(), c.expected.size());
        for (const Geometry* result : run.merge->getMergedPolygon())
            EXPECT_TRUE(RepairTest::isValid(result));
        // The squares cover 200 and the gap 2 x 10 = 20, which makes 220 when completely filled.
        // The bound of 215 below asks for at least three quarters of the gap.
        if (c.expected.size() == 1) {
            const Geometry* merged = run.merge->getMergedPolygon()[0];
            EXPECT_EQ(merged->getGeometryType(), Geometries::GeometryType_Polygon);
            // The gap is filled: more than the two squares.
            EXPECT_GT(RepairTest::area(merged), 215.0);
            EXPECT_TRUE(GeosBridge::GeometryAlgo::covers(merged, run.keep[0].get()));
            EXPECT_TRUE(GeosBridge::GeometryAlgo::covers(merged, run.keep[1].get()));
            // Each group of bridge triangles yields one bridge geometry.
            EXPECT_EQ(run.merge->getBridgeGeometry().size(), run.merge->getTriangleGroups().size());
        }
    }
}

// A cluster's result holds every polygon of its sources, those of a
// multipolygon source too, with the bridge between them: the far part
// stays apart, the near ones are joined.
TEST(PolygonMergeRunTest, ClusterKeepsEveryPartOfItsSources)
{
    const struct Case {
        const char* name;
        const char* left;
        std::size_t parts;
    } cases[] = {
        {"polygon", "POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0))", 1},
        {"multipolygon", "MULTIPOLYGON (((0 0, 10 0, 10 10, 0 10, 0 0)), ((0 30, 10 30, 10 40, 0 40, 0 30)))", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MergeRun run;
        run.densify(1.0);
        // Above the gap of 2 to the right square and far below the 20 between the two parts of the
        // multipolygon, so the far part must not be joined.
        run.merge->setDistanceFilterEpsilon(3);
        run.source(c.left);
        run.source(square(12, 0, 10));
        run.merge->mergePolygons();
        // The numbers count sources, not polygons: the multipolygon with its two parts is still
        // only source 0.
        ASSERT_EQ(run.indices(), (Indices{{0, 1}}));
        const Geometry* merged = run.merge->getMergedPolygon()[0];
        ASSERT_NE(merged, nullptr);
        EXPECT_TRUE(RepairTest::isValid(merged));
        EXPECT_TRUE(GeosBridge::GeometryAlgo::covers(merged, run.keep[0].get())) << RepairTest::toWkt(merged);
        EXPECT_TRUE(GeosBridge::GeometryAlgo::covers(merged, run.keep[1].get()));
        // A merged result may be a single polygon or a multipolygon, so the type is checked before
        // the cast and a single polygon counts as one part.
        const std::size_t parts =
            merged->getGeometryType() == Geometries::GeometryType_MultiPolygon
                ? static_cast<std::size_t>(static_cast<const Geometries::MultiPolygon*>(merged)->getCount())
                : 1;
        EXPECT_EQ(parts, c.parts) << RepairTest::toWkt(merged);
    }
}

TEST(PolygonMergeRunTest, FilterLeavesResultsFlaggedAndErasedUnflagged)
{
    // The steps after the filter (corner pieces, contours) read the flags:
    // every bridge triangle kept is flagged, every one the filter erased is
    // not, whether bridges survive or an obstacle blocks them all.
    for (const bool blocked : {false, true}) {
        SCOPED_TRACE(blocked ? "blocked" : "open");
        MergeRun run;
        run.densify(1.0);
        run.source(square(0, 0, 10));
        run.source(square(12, 0, 10));
        run.source(square(0, 12, 10));
        if (blocked) {
            // Each source in a quadrant of its own.
            run.obstacle("LINESTRING (11 -5, 11 30)");
            // Together the two lines cross at (11, 11), in the middle of the gaps at x 10 to 12
            // and y 10 to 12, and so separate every pair of the three squares.
            run.obstacle("LINESTRING (-5 11, 30 11)");
        }
        // Called directly instead of through mergePolygons, so that the filter is read right after
        // its own step. The return value tells whether a bridge was left.
        EXPECT_EQ(run.merge->dealDelaunayTopology(true), !blocked);
        CartoKernel::TriangleFilter& filter = run.merge->getTriangleFilter();
        EXPECT_EQ(filter.getResultTriangles().empty(), blocked);
        // Must hold in the open run as well, where some triangles are erased beside the bridges;
        // otherwise the loop over the erased set would check nothing.
        EXPECT_FALSE(filter.getErasedSet().empty());
        for (const Algorithm::TriTopoPolygon* triangle : filter.getResultTriangles())
            EXPECT_TRUE(triangle->getFlag());
        for (const Algorithm::TriTopoPolygon* triangle : filter.getErasedSet())
            EXPECT_FALSE(triangle->getFlag());
    }
}

TEST(PolygonMergeRunTest, ClustersAndLoneSources)
{
    // Source 0 lies far off; 1, 2 and 3 form an L across narrow gaps. The
    // cluster comes first, the lone source after it.
    MergeRun run;
    run.densify(1.0);
    run.merge->setDistanceFilterEpsilon(3);
    run.source(square(100, 100, 10));
    run.source(square(0, 0, 10));
    run.source(square(12, 0, 10));
    run.source(square(0, 12, 10));
    run.merge->mergePolygons();
    // The cluster leads although source 0 was added first, so a position in the result says
    // nothing about the source number. Callers have to go through the index lists.
    EXPECT_EQ(run.indices(), (Indices{{1, 2, 3}, {0}}));
    ASSERT_EQ(run.merge->getMergedPolygon().size(), 2u);
    // Entry 1 of the results belongs to entry 1 of the indices, the lone source 0, which comes out
    // with its shape unchanged.
    EXPECT_TRUE(RepairTest::sameShape(run.merge->getMergedPolygon()[1], run.keep[0].get()));
}

TEST(PolygonMergeRunTest, IndicesBeforeAndAfterAssembly)
{
    MergeRun run;
    run.densify(1.0);
    run.merge->setDistanceFilterEpsilon(3);
    run.source(square(0, 0, 10));
    run.source(square(100, 0, 10));
    run.source(square(12, 0, 10));
    // The steps are run by hand here to stop before the results are assembled.
    ASSERT_TRUE(run.merge->initializeDelaunayTopology());
    ASSERT_TRUE(run.merge->dealDelaunayTopology(true));
    // Before assembly the lists hold only the bridged clusters. The lone source 1 is absent, and
    // appears only after the full run below.
    EXPECT_EQ(run.indices(), (Indices{{0, 2}}));
    // The numbering starts again at 0 after a reset, so the same three sources added again give
    // the same numbers.
    run.merge->reset();
    run.source(square(0, 0, 10));
    run.source(square(100, 0, 10));
    run.source(square(12, 0, 10));
    run.merge->mergePolygons();
    EXPECT_EQ(run.indices(), (Indices{{0, 2}, {1}}));
}

TEST(PolygonMergeRunTest, RectlizeKeepsOneEntryPerGroup)
{
    MergeRun run;
    run.densify(1.0);
    run.merge->setRectlizeTriangleFlag(true);
    run.source(square(0, 0, 10));
    // Shifted up by 5, so the facing sides overlap only from y 5 to 10 and the bridge has slanted
    // ends for the squaring to work on.
    run.source(square(12, 5, 10));
    run.merge->mergePolygons();
    EXPECT_EQ(run.indices(), (Indices{{0, 1}}));
    // The two lists run in parallel: a group has its entry at the same position, and skipping one
    // would shift all that follow.
    EXPECT_EQ(run.merge->getRectlizeErasedGeometry().size(), run.merge->getTriangleGroups().size());
    ASSERT_EQ(run.merge->getMergedPolygon().size(), 1u);
    EXPECT_TRUE(RepairTest::isValid(run.merge->getMergedPolygon()[0]));
}

TEST(PolygonMergeRunTest, ResetKeepsSettings)
{
    MergeRun run;
    run.densify(1.0);
    run.source(square(0, 0, 10));
    run.source(square(12, 0, 10));
    run.merge->mergePolygons();
    run.merge->reset();
    EXPECT_TRUE(run.merge->getMergedPolygon().empty());
    EXPECT_TRUE(run.merge->getBridgeGeometry().empty());
    // The same squares without densification stay apart, as the coarse case of
    // TwoSquaresAcrossAGap shows. One joint cluster after this second run therefore proves that
    // the setting was kept.
    run.source(square(0, 0, 10));
    run.source(square(12, 0, 10));
    run.merge->mergePolygons();
    // The densification set before the reset still bridges the gap.
    EXPECT_EQ(run.indices(), (Indices{{0, 1}}));
}

TEST(PolygonMergeRunTest, DegenerateResultIsANullEntry)
{
    // A triangle with an angle far below 1e-5 rad.
    MergeRun run;
    // The apex is 1e-7 above a base of 100, so each base angle is about 1e-7 / 50 = 2e-9 rad.
    run.source("POLYGON ((0 0, 100 0, 50 0.0000001, 0 0))");
    run.source(square(200, 0, 10));
    run.merge->mergePolygons();
    EXPECT_EQ(run.indices(), (Indices{{0}, {1}}));
    ASSERT_EQ(run.merge->getMergedPolygon().size(), 2u);
    // The failed result keeps its place as null, so that results and index lists stay aligned.
    // Code that walks the merged polygons has to expect null entries.
    EXPECT_EQ(run.merge->getMergedPolygon()[0], nullptr);
    EXPECT_NE(run.merge->getMergedPolygon()[1], nullptr);
}

// Groups that share a source, directly or through other groups, end up in one cluster.
TEST(PolygonMergeRunTest, ClusteringOfGroups)
{
    typedef std::vector<std::set<std::uint64_t>> Sets;
    struct Case {
        const char* name;
        Sets groups;
        Sets clusters;
        // For each group, in input order, the position of its cluster in the final list.
        std::vector<int> groupClusters;
    };
    // In the fourth case the first three groups open clusters 0, 1 and 2; then {5, 2} meets 1 and
    // 2, which become {2, 3, 4, 5} at position 1, and the third group's number changes from 2 to
    // 1. In the last case {1, 4} joins cluster 2 into 0, so {6, 7} moves from position 3 to 2 and
    // its group's number must follow.
    const Case cases[] = {
        {"none", {}, {}, {}},
        {"apart", {{0, 1}, {2, 3}}, {{0, 1}, {2, 3}}, {0, 1}},
        {"a group of three sources", {{0, 1, 2}}, {{0, 1, 2}}, {0}},
        {"a later group joins two clusters into the first",
         {{0, 1}, {4, 5}, {2, 3}, {5, 2}},
         {{0, 1}, {2, 3, 4, 5}},
         {0, 1, 1, 1}},
        {"clusters behind a removed one move up",
         {{0, 1}, {2, 3}, {4, 5}, {6, 7}, {1, 4}},
         {{0, 1, 4, 5}, {2, 3}, {6, 7}},
         {0, 1, 0, 2, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Filled beforehand to show that the call replaces the old content instead of adding to
        // it.
        Sets clusters{{99}};
        std::vector<int> groupClusters;
        PolygonMerge::clusterSourceSets(c.groups, clusters, groupClusters);
        EXPECT_EQ(clusters, c.clusters);
        EXPECT_EQ(groupClusters, c.groupClusters);
    }
}

TEST(PolygonMergeRunTest, ErasedCornerPieces)
{
    struct Case {
        const char* name;
        std::vector<const char*> pieces;
        Geometries::GeometryType type; // GeometryType_Unknow for null
        double area;
    };
    // Two pieces that overlap give no entry, though their union would be a polygon. With three
    // pieces the overlap is allowed and counted once: the triangles at the origin share 0.25, so
    // they cover 0.5 + 0.5 - 0.25 = 0.75, and the distant one brings the area to 1.25.
    const Case cases[] = {
        {"none", {}, Geometries::GeometryType_Unknow, 0},
        {"one", {"POLYGON ((0 0, 1 0, 0 1, 0 0))"}, Geometries::GeometryType_Polygon, 0.5},
        {"two meeting", {"POLYGON ((0 0, 1 0, 0 1, 0 0))", "POLYGON ((0 0, 1 1, 0 1, 0 0))"},
         Geometries::GeometryType_Unknow, 0},
        {"two apart", {"POLYGON ((0 0, 1 0, 0 1, 0 0))", "POLYGON ((5 5, 6 5, 5 6, 5 5))"},
         Geometries::GeometryType_MultiPolygon, 1.0},
        {"three", {"POLYGON ((0 0, 1 0, 0 1, 0 0))", "POLYGON ((5 5, 6 5, 5 6, 5 5))", "POLYGON ((0 0, 1 1, 0 1, 0 0))"},
         Geometries::GeometryType_MultiPolygon, 1.25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PolygonMerge::GeometryList pieces;
        for (const char* text : c.pieces)
            pieces.push_back(wkt(text).release());
        // The pieces were released into the list, and the call takes them over: it leaves the list
        // empty, and the test frees only the combined entry.
        GeometryPtr entry(PolygonMerge::combineErasedPieces(pieces));
        EXPECT_TRUE(pieces.empty());
        if (c.type == Geometries::GeometryType_Unknow) {
            EXPECT_FALSE(entry);
            continue;
        }
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->getGeometryType(), c.type);
        EXPECT_NEAR(RepairTest::area(entry.get()), c.area, 1e-12);
    }
}

} // namespace

namespace {

// Every output of a merge run as text, in order.
struct MergeOutputs {
    Indices indices;
    std::vector<std::string> merged;
    std::vector<std::string> bridges;
    std::vector<std::string> erased;
    std::vector<std::string> selfBridges;
    std::vector<std::string> selfErased;
    unsigned long long triangles = 0;
};

// Text is a stricter test than sameShape: the same outline written from another start vertex, or
// the same entries in another order, would count as a difference.
std::vector<std::string> texts(const PolygonMerge::GeometryList& list)
{
    std::vector<std::string> out;
    for (const Geometry* g : list)
        out.push_back(RepairTest::toWkt(g));
    return out;
}

} // namespace

// The merge leaves the triangles inside its sources out of the
// triangulation; every output is what the full triangulation gives, on
// sources with holes, an island in a hole, sources sharing a side, a
// multipolygon, a slot for the self bridges and an obstacle across a gap.
TEST(PolygonMergeRunTest, TrianglesInsideTheSourcesLeftOutGiveTheSameResults)
{
    // Neighbours lie 2 apart, within the distance of 3 set below: the island from its hole's edge,
    // the third source from the first, the multipolygon from the fourth source and its two parts
    // from each other, the last source from the first. The third and fourth share the side at x
    // 32. The slot in the last source is 3 wide, from x 9 to 12, and open at the top.
    const char* const sources[] = {
        "POLYGON ((0 0, 20 0, 20 20, 0 20, 0 0), (6 6, 6 14, 14 14, 14 6, 6 6))",
        "POLYGON ((8 8, 12 8, 12 12, 8 12, 8 8))",
        "POLYGON ((22 0, 32 0, 32 10, 22 10, 22 0))",
        "POLYGON ((32 0, 42 0, 42 10, 32 10, 32 0))",
        "MULTIPOLYGON (((44 0, 50 0, 50 6, 44 6, 44 0)), ((44 8, 50 8, 50 14, 44 14, 44 8)))",
        "POLYGON ((0 22, 20 22, 20 40, 12 40, 12 30, 9 30, 9 40, 0 40, 0 22))",
    };
    const struct Case {
        const char* name;
        bool self;
        bool rectlize;
        bool obstacle;
    } cases[] = {
        {"plain", false, false, false},
        {"obstacle across a gap", false, false, true},
        {"squared bridges", false, true, false},
        {"self bridges", true, false, false},
        {"self bridges, squared, obstacle", true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MergeOutputs outputs[2];
        // The first pass uses the full triangulation, the second leaves out the inside triangles;
        // everything else is set alike, so a difference can come only from that option.
        for (int lean = 0; lean < 2; ++lean) {
            MergeRun run;
            run.merge->setOmitInsideTriangles(lean == 1);
            run.densify(1.0);
            run.merge->setDistanceFilterEpsilon(3);
            run.merge->setMergeSelfFlag(c.self);
            run.merge->setRectlizeTriangleFlag(c.rectlize);
            if (c.self) {
                run.merge->setAverageLengthThreshold(50);
                run.merge->setSingleHeightThreshold(15);
            }
            for (const char* source : sources)
                run.source(source);
            // At x 21, between the first source, which ends at x 20, and the third, which starts
            // at x 22.
            if (c.obstacle)
                run.obstacle("LINESTRING (21 -5, 21 15)");
            run.merge->mergePolygons();
            MergeOutputs& out = outputs[lean];
            out.indices = run.indices();
            out.merged = texts(run.merge->getMergedPolygon());
            out.bridges = texts(run.merge->getBridgeGeometry());
            out.erased = texts(run.merge->getRectlizeErasedGeometry());
            out.selfBridges = texts(run.merge->getOneAttriBridgeGeometry());
            out.selfErased = texts(run.merge->getOneAttriRectlizeErasedGeometry());
            out.triangles = run.merge->getDelaunayTopology()->getTriTopoPolygonSize();
        }
        const MergeOutputs& full = outputs[0];
        const MergeOutputs& lean = outputs[1];
        // Shows that the option took effect. With equal triangle counts the comparisons below
        // would set two identical runs against each other.
        EXPECT_LT(lean.triangles, full.triangles);
        // Something was bridged, or the comparison shows little.
        EXPECT_LT(full.indices.size(), 7u);
        EXPECT_FALSE(full.bridges.empty());
        EXPECT_EQ(lean.indices, full.indices);
        EXPECT_EQ(lean.merged, full.merged);
        EXPECT_EQ(lean.bridges, full.bridges);
        EXPECT_EQ(lean.erased, full.erased);
        EXPECT_EQ(lean.selfBridges, full.selfBridges);
        EXPECT_EQ(lean.selfErased, full.selfErased);
        // Without self bridges in the full run, the equality of the two self lists would hold
        // trivially for empty lists.
        if (c.self) {
            EXPECT_FALSE(full.selfBridges.empty());
        }
    }
}
