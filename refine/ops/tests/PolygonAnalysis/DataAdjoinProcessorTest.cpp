#include <RefineOps/PolygonAnalysis/DataAdjoinProcessor.h>

#include "PolygonAnalysisTestSupport.h"

#include <StoreCore/LastError.h>

using namespace PolygonAnalysisTestSupport;
using Vel::RefineOps::DataAdjoinProcessor;

namespace {

class DataAdjoinProcessorTest : public PolygonAnalysisFolderTest {
public:
    DataAdjoinProcessorTest() : PolygonAnalysisFolderTest("vel-adjoin") {}
};

// An outline 20 x 10 holding two blocks with a gap of 2 between them.
const std::string kAdjoinOutline = analysisBox(0, 0, 20, 10);
const std::string kAdjoinWest = analysisBox(1, 1, 9, 9);
const std::string kAdjoinEast = analysisBox(11, 1, 19, 9);

// One in-feature: the outline part itself with the outline's values, or
// nothing when only skeleton lines are wanted; a multipolygon outline part
// by part.
TEST_F(DataAdjoinProcessorTest, AnOutlinePartWithOneInFeatureIsWrittenAsItself)
{
    struct Row {
        const char* name;
        std::string outline;
        bool onlySkeleton;
        std::vector<double> areas;
    };
    const Row rows[] = {
        {"one part", kAdjoinOutline, false, {200}},
        {"only skeleton lines", kAdjoinOutline, true, {}},
        {"two parts", "MULTIPOLYGON (((0 0, 20 0, 20 10, 0 10, 0 0)), ((30 0, 40 0, 40 10, 30 10, 30 0)))", false,
         {200, 100}},
    };
    int run = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string tag = std::to_string(run++);
        DataStore* outlines = named("o" + tag, Geometries::GeometryType_MultiPolygon, {{row.outline, "outline"}});
        DataStore* in = polygons("i" + tag, {{kAdjoinWest, "west"}, {analysisBox(31, 1, 39, 9), "far"}});
        DataStore* result = output("r" + tag, Geometries::GeometryType_Polygon);
        ASSERT_TRUE(outlines && in && result);
        DataAdjoinProcessor op;
        op.setOutSrsLayer(outlines);
        op.setInSrsLayer(in);
        op.setResultLayer(result);
        op.setIsOnlyOutputSkeletonLine(row.onlySkeleton);
        op.exportResult();
        EXPECT_FALSE(LastError::has()) << LastError::text();
        const std::vector<AnalysisFeature> written = analysisFeaturesOf(result);
        ASSERT_EQ(written.size(), row.areas.size());
        for (std::size_t k = 0; k < written.size(); ++k) {
            EXPECT_EQ(written[k].name, "outline");
            EXPECT_NEAR(written[k].area, row.areas[k], 1e-9);
        }
    }
}

// Two in-features: the adjoined polygons, each once with the values of
// the in-feature it grew from, inside the outline and apart from each
// other; or the gap's skeleton lines with the outline's values.
TEST_F(DataAdjoinProcessorTest, AdjoinedPolygonsCarryTheirInFeaturesValuesOnce)
{
    DataStore* outlines = polygons("o", {{kAdjoinOutline, "outline"}});
    DataStore* in = polygons("i", {{kAdjoinWest, "west"}, {kAdjoinEast, "east"}});
    DataStore* result = output("r", Geometries::GeometryType_Polygon);
    DataStore* lines = output("l", Geometries::GeometryType_LineString);
    ASSERT_TRUE(outlines && in && result && lines);
    DataAdjoinProcessor op;
    op.setOutSrsLayer(outlines);
    op.setInSrsLayer(in);
    op.setResultLayer(result);
    op.exportResult();
    EXPECT_FALSE(LastError::has()) << LastError::text();
    const std::vector<AnalysisFeature> written = analysisFeaturesOf(result);
    std::multiset<std::string> names;
    GeosSession geos;
    for (const AnalysisFeature& f : written) {
        names.insert(f.name);
        EXPECT_NEAR(analysisOverlap(geos, f.wkt, kAdjoinOutline), f.area, 1e-6) << f.name;
        // Grown across the gap from the block of 64.
        EXPECT_GT(f.area, 70) << f.name;
    }
    EXPECT_EQ(names, (std::multiset<std::string>{"east", "west"}));
    for (std::size_t a = 0; a < written.size(); ++a)
        for (std::size_t b = a + 1; b < written.size(); ++b)
            EXPECT_LT(analysisOverlap(geos, written[a].wkt, written[b].wkt), 1e-6);

    DataAdjoinProcessor skeletons;
    skeletons.setOutSrsLayer(outlines);
    skeletons.setInSrsLayer(in);
    skeletons.setResultLayer(lines);
    skeletons.setIsOnlyOutputSkeletonLine(true);
    skeletons.exportResult();
    EXPECT_FALSE(analysisFeaturesOf(lines).empty());
    for (const AnalysisFeature& line : analysisFeaturesOf(lines)) {
        EXPECT_EQ(line.name, "outline");
        EXPECT_EQ(line.wkt.rfind("LINESTRING", 0), 0u) << line.wkt;
    }
}

// Overlapping in-features adjoin into one polygon that holds both their
// interior points: it is written once, with the values of the in-feature
// sharing the most area with it, the lower id on ties.
TEST_F(DataAdjoinProcessorTest, APolygonHoldingSeveralInFeaturesIsWrittenOnce)
{
    struct Row {
        const char* name;
        std::string second;
        std::vector<std::string> written;
    };
    const Row rows[] = {
        {"tie", analysisBox(5, 1, 13, 9), {"a"}},
        {"second larger", analysisBox(5, 1, 15, 9), {"b"}},
    };
    int run = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string tag = std::to_string(run++);
        DataStore* outlines = polygons("o" + tag, {{kAdjoinOutline, "outline"}});
        DataStore* in = polygons("i" + tag, {{kAdjoinWest, "a"}, {row.second, "b"}});
        DataStore* result = output("r" + tag, Geometries::GeometryType_Polygon);
        ASSERT_TRUE(outlines && in && result);
        DataAdjoinProcessor op;
        op.setOutSrsLayer(outlines);
        op.setInSrsLayer(in);
        op.setResultLayer(result);
        op.exportResult();
        EXPECT_EQ(analysisNamesOf(result), row.written);
    }
}

TEST_F(DataAdjoinProcessorTest, ARefusedWriteLeavesItsReason)
{
    DataStore* outlines = polygons("o", {{kAdjoinOutline, "outline"}});
    DataStore* in = polygons("i", {{kAdjoinWest, "west"}});
    DataStore* result = refusing("r", Geometries::GeometryType_Polygon);
    ASSERT_TRUE(outlines && in && result);
    DataAdjoinProcessor op;
    op.setOutSrsLayer(outlines);
    op.setInSrsLayer(in);
    op.setResultLayer(result);
    op.exportResult();
    EXPECT_NE(LastError::text().find("adjoining"), std::string::npos) << LastError::text();
}

} // namespace
