/*
 * Runs DataPointSplitArc on small in-memory cases and compares the pieces it writes with expected
 * WKT. Most tests go through one helper, which builds line, point and restricting layers from
 * text, sets up the op from an options struct, runs it and reads the result layer back. The tests
 * vary the point positions, the buffer, the mode bits, the break distance and the point filters,
 * one group at a time. Two tests bypass the helper: one calls the static cutting functions
 * directly, the other gives the op a result store that refuses writes.
 */
#include "TopoOpsTestSupport.h"

#include <OverlayOps/topoops/DataPointSplitArc.h>

#include <Algorithm/topology/TopoArc.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>

namespace TopoOpsTests {
namespace {

using OverlayOps::DataPointSplitArc;

// One row of the table-driven test. The order of the expected pieces does not matter, since they
// are normalised before the comparison; the lines carry their own code values so that the pieces
// can be traced to their source.
struct PointSplitCase {
    const char* name;
    std::vector<TopoOpsFeature> lines;
    std::vector<std::string> points;
    double fuzzy;
    double buffer;
    unsigned char mode;
    std::vector<std::string> expected;
};

// The defaults describe a plain run: mode 0x1, a tolerance of 0.1, no search buffer, no end rule,
// no restricting layer and no filter. A test sets just the fields it is about.
struct PointSplitOptions {
    double fuzzy = 0.1;
    double buffer = 0;
    double breakDistance = 0;
    unsigned char mode = 0x1;
    std::vector<std::string> restricting;
    // When set, the text filter "CODE <= 2" is applied. As pointSplitRun numbers the points from 1
    // in list order, it keeps the first two points.
    bool pointFilterWhere = false;
    std::vector<int> pointFilterFids;
};

// GoogleTest makes a new fixture object for each test, so the run counter starts at 0 in each of
// them.
class DataPointSplitArcTest : public TopoOpsTest {
protected:
    // The written pieces (sorted WKT) and their CODE values (sorted).
    std::pair<std::vector<std::string>, std::vector<int> > pointSplitRun(const std::vector<TopoOpsFeature>& lines,
                                                                         const std::vector<std::string>& points,
                                                                         const PointSplitOptions& options,
                                                                         bool* answered = nullptr)
    {
        // The number keeps the layer names apart when one test calls the helper several times: the
        // first run uses l0, p0, x0 and r0, the second l1, p1, x1 and r1.
        const std::string tag = std::to_string(m_pointSplitRuns++);
        DataStore* lineStore = layerOf(("l" + tag).c_str(), Geometries::GeometryType_LineString, lines);
        std::vector<TopoOpsFeature> pointFeatures;
        int code = 1;
        for (const std::string& text : points)
            pointFeatures.push_back({text, code++});
        // Without points no layer is created and the op is handed a null store below, which it has
        // to treat as having no point layer. The first row of the table relies on this.
        DataStore* pointStore = points.empty()
                                    ? nullptr
                                    : layerOf(("p" + tag).c_str(), Geometries::GeometryType_Point, pointFeatures);
        DataStore* restrictStore = options.restricting.empty()
                                       ? nullptr
                                       : layerOf(("x" + tag).c_str(), Geometries::GeometryType_LineString,
                                                 options.restricting);
        DataStore* result = resultLayer(("r" + tag).c_str(), Geometries::GeometryType_LineString);
        DataPointSplitArc op;
        op.addOriginDataStore(lineStore);
        op.addPointDataStore(pointStore);
        if (pointStore != nullptr && options.pointFilterWhere)
            op.addPointFilter(pointStore, "CODE <= 2");
        // An empty FID list means that no filter is set, not that no point is selected.
        if (pointStore != nullptr && !options.pointFilterFids.empty()) {
            DataPointSplitArc::FidList fids;
            for (int fid : options.pointFilterFids)
                fids.push_back(fid);
            op.addPointFilter(pointStore, fids);
        }
        op.addRestrictDataStore(restrictStore);
        op.addResultDataStore(result);
        op.setFuzzyTolerance(options.fuzzy);
        op.setIntersectionEpsilon(1e-9);
        op.setRedundancyVertexTolerance(1e-6);
        op.setMemeoryLinkFIDs(true);
        op.setLinkArcStyle(7);
        op.setProcessMode(options.mode);
        op.setBufferDistance(options.buffer);
        op.setBreakDistance(options.breakDistance);
        const bool ok = op.process();
        if (answered != nullptr)
            *answered = ok;
        // ASSERT_TRUE needs a function returning void, so a failed run is recorded here and the
        // helper still reads whatever was written.
        EXPECT_TRUE(ok) << LastError::text();
        // The first store the op lists is read; the layer passed in serves when that list is
        // empty.
        DataStore* written = op.getResultDataStores().empty() ? result : op.getResultDataStores()[0];
        std::vector<int> codes;
        written->ResetReading();
        while (Feature* feature = written->GetNextFeature()) {
            // A piece without attribute 1 adds no code, so the code list comes out shorter than
            // the list of pieces and a test comparing the codes fails.
            if (feature->Attributemap().find(1))
                codes.push_back(feature->Attributemap().at(1).toInt32());
            Feature::DestroyFeature(feature);
        }
        std::sort(codes.begin(), codes.end());
        // The two lists are sorted independently, so the code at an index need not belong to the
        // piece at the same index.
        return {wktsOf(written), codes};
    }

    int m_pointSplitRuns = 0;
};

TEST_F(DataPointSplitArcTest, CutsAtThePointsOnOrNearTheArcs)
{
    // The tolerance decides whether a found point cuts, the buffer how far points are searched
    // for. A point 3 away is found with buffer 5 but exceeds the tolerance of 0.1, so it cuts only
    // when bit 0x4 moves it to its foot at (4 0). In the vertex row all three points lie within
    // 0.1 of an existing vertex or end, so no new cut arises. The point between the parallel arcs
    // is 0.075 from each, below 0.1, and cuts both.
    const std::vector<PointSplitCase> cases = {
        {"no point layer copies the lines",
         {{"LINESTRING (0 0, 10 0)", 7}},
         {},
         0.1, 0, 0x1,
         {"LINESTRING (0 0, 10 0)"}},
        {"one point mid-segment within the tolerance",
         {{"LINESTRING (0 0, 10 0)", 7}},
         {"POINT (4 0.05)"},
         0.1, 0.1, 0x1,
         {"LINESTRING (0 0, 4 0)", "LINESTRING (4 0, 10 0)"}},
        {"two points found in reverse order give three pieces",
         {{"LINESTRING (0 0, 10 0)", 7}},
         {"POINT (7 0)", "POINT (3 0)"},
         0.1, 0, 0x1,
         {"LINESTRING (0 0, 3 0)", "LINESTRING (3 0, 7 0)", "LINESTRING (7 0, 10 0)"}},
        {"a point at a vertex or an end cuts nothing",
         {{"LINESTRING (0 0, 5 0, 10 0)", 7}},
         {"POINT (5 0.05)", "POINT (0.05 0)", "POINT (10 0)"},
         0.1, 0.1, 0x1,
         {"LINESTRING (0 0, 5 0, 10 0)"}},
        {"a point between two close parallel arcs cuts both",
         {{"LINESTRING (0 0, 10 0)", 7}, {"LINESTRING (0 0.15, 10 0.15)", 8}},
         {"POINT (5 0.075)"},
         0.1, 0.1, 0x1,
         {"LINESTRING (0 0, 5 0)", "LINESTRING (0 0.15, 5 0.15)", "LINESTRING (5 0, 10 0)",
          "LINESTRING (5 0.15, 10 0.15)"}},
        {"buffer 5, a point 3 away, no projection: no cut",
         {{"LINESTRING (0 0, 10 0)", 7}},
         {"POINT (4 3)"},
         0.1, 5, 0x1,
         {"LINESTRING (0 0, 10 0)"}},
        {"buffer 5, a point 3 away, projected: a cut at its foot",
         {{"LINESTRING (0 0, 10 0)", 7}},
         {"POINT (4 3)"},
         0.1, 5, 0x1 | 0x4,
         {"LINESTRING (0 0, 4 0)", "LINESTRING (4 0, 10 0)"}},
        {"buffer 0, projected: only points inside the line count",
         {{"LINESTRING (0 0, 10 0)", 7}},
         {"POINT (4 0.05)", "POINT (6 0)"},
         0.1, 0, 0x1 | 0x4,
         {"LINESTRING (0 0, 6 0)", "LINESTRING (6 0, 10 0)"}},
    };
    // Without a buffer a point must lie inside the line to be a candidate;
    // the cases of points within the tolerance search with a buffer of the
    // tolerance.
    for (const PointSplitCase& entry : cases) {
        SCOPED_TRACE(entry.name);
        PointSplitOptions options;
        options.fuzzy = entry.fuzzy;
        options.buffer = entry.buffer;
        options.mode = entry.mode;
        const auto written = pointSplitRun(entry.lines, entry.points, options);
        EXPECT_EQ(written.first, normalised(entry.expected));
        // Every piece carries its source feature's attribute.
        std::vector<int> expectedCodes;
        // The source line is recognised by its ordinate: pieces of the second line contain 0.15 in
        // their text and expect code 8, all others 7. The row with the parallel arcs thus expects
        // 7, 7, 8, 8. A new row must keep to these codes and avoid 0.15 elsewhere.
        for (const std::string& piece : entry.expected)
            expectedCodes.push_back(piece.find("0.15") != std::string::npos ? 8 : 7);
        std::sort(expectedCodes.begin(), expectedCodes.end());
        EXPECT_EQ(written.second, expectedCodes);
    }
}

TEST_F(DataPointSplitArcTest, TwoClosePointsCutOnceAtTheFirstGathered)
{
    PointSplitOptions options;
    // The points are 0.07 apart, less than the default tolerance of 0.1, so they count as one cut.
    // It lies at 5.05, the first in the list, not at the smaller position 4.98 or at a mean.
    const auto written = pointSplitRun({{"LINESTRING (0 0, 10 0)", 7}}, {"POINT (5.05 0)", "POINT (4.98 0)"}, options);
    EXPECT_EQ(written.first, normalised({"LINESTRING (0 0, 5.05 0)", "LINESTRING (5.05 0, 10 0)"}));
}

TEST_F(DataPointSplitArcTest, RestrictingFeaturesVetoAndTheEndRuleKeepsCutsFromDanglingEnds)
{
    const std::vector<std::string> uncut = normalised({"LINESTRING (0 0, 100 0)"});
    const std::vector<std::string> cutAt8 = normalised({"LINESTRING (0 0, 8 0)", "LINESTRING (8 0, 100 0)"});
    {
        SCOPED_TRACE("a restricting line crossing the way to the foot vetoes");
        PointSplitOptions options;
        options.buffer = 5;
        options.mode = 0x1 | 0x4;
        // The way from (8 3) to its foot (8 0) meets this line at (8 1), between the two.
        options.restricting = {"LINESTRING (0 1, 100 1)"};
        EXPECT_EQ(pointSplitRun({{"LINESTRING (0 0, 100 0)", 1}}, {"POINT (8 3)"}, options).first, uncut);
    }
    {
        SCOPED_TRACE("a restricting line touching only the point does not");
        PointSplitOptions options;
        options.buffer = 5;
        options.mode = 0x1 | 0x4;
        // This line runs through the point itself and does not meet the rest of the way to the
        // foot.
        options.restricting = {"LINESTRING (0 3, 100 3)"};
        EXPECT_EQ(pointSplitRun({{"LINESTRING (0 0, 100 0)", 1}}, {"POINT (8 3)"}, options).first, cutAt8);
    }
    {
        SCOPED_TRACE("bit 0x8 with break distance 0 is off");
        PointSplitOptions options;
        options.buffer = 10;
        options.mode = 0x1 | 0x8;
        EXPECT_EQ(pointSplitRun({{"LINESTRING (0 0, 100 0)", 1}}, {"POINT (8 0)"}, options).first, cutAt8);
    }
    {
        SCOPED_TRACE("a cut 8 from a dangling start is dropped");
        PointSplitOptions options;
        options.buffer = 10;
        // Any effect of bit 0x8 needs a break distance above 0, as the block before shows. The cut
        // at 8 is farther from the start than this distance of 1 but within the buffer of 10, and
        // it is still dropped.
        options.breakDistance = 1;
        options.mode = 0x1 | 0x8;
        EXPECT_EQ(pointSplitRun({{"LINESTRING (0 0, 100 0)", 1}}, {"POINT (8 0)"}, options).first, uncut);
    }
    {
        SCOPED_TRACE("the same cut near an end joined to other arcs stays");
        PointSplitOptions options;
        options.buffer = 10;
        options.breakDistance = 1;
        options.mode = 0x1 | 0x8;
        // Three arcs meet at (0 0), so the start does not dangle. The other end at (100 0) does,
        // but it is 92 away from the cut.
        const auto written = pointSplitRun(
            {{"LINESTRING (0 0, 100 0)", 1}, {"LINESTRING (0 0, 0 50)", 2}, {"LINESTRING (0 0, -50 0)", 3}},
            {"POINT (8 0)"}, options);
        EXPECT_EQ(written.first, normalised({"LINESTRING (0 0, 8 0)", "LINESTRING (8 0, 100 0)",
                                             "LINESTRING (0 0, 0 50)", "LINESTRING (0 0, -50 0)"}));
    }
    {
        SCOPED_TRACE("no cut is dropped on a closed arc");
        PointSplitOptions options;
        options.buffer = 10;
        options.breakDistance = 1;
        options.mode = 0x1 | 0x8;
        const auto written =
            pointSplitRun({{"LINESTRING (0 0, 100 0, 100 100, 0 100, 0 0)", 1}}, {"POINT (8 0)"}, options);
        // The cut at (8 0) leaves one piece from (0 0) to (8 0) and one for the rest of the ring;
        // they are not joined across the ring's start.
        EXPECT_EQ(written.first.size(), 2u);
    }
}

TEST_F(DataPointSplitArcTest, AWhereTextFilterLimitsThePointsAsItsFidsDo)
{
    const std::vector<TopoOpsFeature> lines = {{"LINESTRING (0 0, 10 0)", 1}};
    const std::vector<std::string> points = {"POINT (2 0)", "POINT (5 0)", "POINT (8 0)"};
    PointSplitOptions byWhere;
    byWhere.pointFilterWhere = true;
    PointSplitOptions byFids;
    // The unfiltered run is the baseline: three points give four pieces. This shows that the three
    // pieces expected below come from the filter dropping the point at (8 0).
    const auto all = pointSplitRun(lines, points, PointSplitOptions());
    ASSERT_EQ(all.first.size(), 4u);
    const auto where = pointSplitRun(lines, points, byWhere);
    EXPECT_EQ(where.first.size(), 3u);
    // The points' FIDs: those the where text selects, read from the store.
    DataStore* probe = layerOf("probe", Geometries::GeometryType_Point,
                               std::vector<TopoOpsFeature>{{points[0], 1}, {points[1], 2}, {points[2], 3}});
    // The helper does not return its point layer, so the FIDs come from a separate layer filled
    // with the same points and codes in the same order. If the query found nothing, no filter
    // would be set and the run would give four pieces instead of three.
    const auto fids = probe->CriteriaQuery("CODE <= 2", nullptr, StoreCore::SpatialOperations_Intersects);
    byFids.pointFilterFids.assign(fids.begin(), fids.end());
    EXPECT_EQ(pointSplitRun(lines, points, byFids).first, where.first);
}

TEST_F(DataPointSplitArcTest, ModeTwoBuildsWithoutCleanUpSteps)
{
    // Crossing lines: with the clean-up steps they are cut at their
    // crossing; without them only the point cuts.
    const std::vector<TopoOpsFeature> lines = {{"LINESTRING (0 0, 10 0)", 1}, {"LINESTRING (5 -5, 5 5)", 2}};
    PointSplitOptions cleaned;
    PointSplitOptions raw;
    raw.mode = 0x1 | 0x2;
    // The lines cross at (5 0). With clean-up the horizontal line is cut at 5 and 8 into three
    // pieces and the vertical one into two, five in all. In the raw run the horizontal line gives
    // two pieces and the vertical one stays whole, three in all.
    EXPECT_EQ(pointSplitRun(lines, {"POINT (8 0)"}, cleaned).first.size(), 5u);
    EXPECT_EQ(pointSplitRun(lines, {"POINT (8 0)"}, raw).first.size(), 3u);
}

TEST_F(DataPointSplitArcTest, CutAtVerticesKeepsOnlyInnerIndices)
{
    GeometryPtr geometry = wkt("LINESTRING (0 0, 1 0, 2 0, 3 0)");
    const auto* line = dynamic_cast<const Geometries::LineString*>(geometry.get());
    ASSERT_NE(line, nullptr);
    // Indices 0 and 3 are the ends of the four-point line, so no cut remains; the answer is then
    // an empty list, not a copy of the line.
    EXPECT_TRUE(DataPointSplitArc::cutAtVertices(line, {0, 3}).empty());
    // Unsorted indices are accepted. With the ends ignored, the cuts at 1 and 2 give pieces in
    // line order starting at x = 0, 1 and 2.
    std::vector<Geometries::LineString*> pieces = DataPointSplitArc::cutAtVertices(line, {2, 0, 1, 3});
    ASSERT_EQ(pieces.size(), 3u);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        EXPECT_EQ(pieces[i]->getPointsCount(), 2u);
        EXPECT_DOUBLE_EQ(pieces[i]->getStart().getX(), static_cast<double>(i));
        // The caller owns the returned pieces and has to destroy each one.
        Geometries::GeometryFactory::destoryGeometry(pieces[i]);
    }
    // The arguments are the cut's position, the arc's length, whether the start and the end
    // dangle, and the limit. Position 8 is within 10 of the start, which counts only if the start
    // dangles; position 92 is 100 - 92 = 8 from the end.
    EXPECT_TRUE(DataPointSplitArc::nearDanglingEnd(8, 100, true, false, 10));
    EXPECT_FALSE(DataPointSplitArc::nearDanglingEnd(8, 100, false, true, 10));
    EXPECT_TRUE(DataPointSplitArc::nearDanglingEnd(92, 100, false, true, 10));
}

TEST_F(DataPointSplitArcTest, AnUnwritableResultFailsAndTheStagedOutputIsAbandoned)
{
    if (!m_haveShapefiles)
        GTEST_SKIP() << "the shapefile provider is not built";
    // Without point layers the copy fails; with them the writer does.
    for (const bool withPoints : {false, true}) {
        SCOPED_TRACE(withPoints ? "with points" : "without points");
        const std::string tag = withPoints ? "Points" : "Copy";
        DataStore* lines = layerOf(("failLines" + tag).c_str(), Geometries::GeometryType_LineString,
                                   std::vector<TopoOpsFeature>{{"LINESTRING (0 0, 10 0)", 1}});
        DataStore* points = layerOf(("failPoints" + tag).c_str(), Geometries::GeometryType_Point,
                                    std::vector<TopoOpsFeature>{{"POINT (5 0)", 1}});
        RefusingResult result = refusingResult("cut" + tag);
        ASSERT_NE(result.store, nullptr);
        DataPointSplitArc op;
        op.addOriginDataStore(lines);
        if (withPoints)
            op.addPointDataStore(points);
        op.addResultDataStore(result.store);
        op.setFuzzyTolerance(0.1);
        op.setProcessMode(0x1);
        // Clearing the error first ensures that the text checked below was set by this run.
        LastError::clear();
        const bool written = op.process();
        EXPECT_FALSE(written);
        EXPECT_FALSE(LastError::text().empty());
        expectAbandonedUntouched(result);
    }
}

} // namespace
} // namespace TopoOpsTests
