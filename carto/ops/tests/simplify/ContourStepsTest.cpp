/*
 * Runs the contour generalization steps on shapefiles passed by path, once over a small hand-made
 * layer and once over an input that does not exist. The first test is a chain: the frame step
 * changes contours.shp in place and the steps after it read what the previous one wrote, so the
 * feature count goes from 2 to 6 to 7. The second test puts a table of steps through the same
 * three checks: the answer is false, an error is recorded and no output file appears.
 */
#include "SimplifyTestSupport.h"

#include <CartoOps/simplify/LineStringSimplify.h>

#include <StoreCore/LastError.h>

#include <functional>

namespace CartoOpsTests {
namespace {

using CartoKernel::LineStringSimplify;

class ContourStepsTest : public ContourFolderTest {
protected:
    // "contours.shp": a closed contour of 10 and a two-part contour of 20.
    void writeContours()
    {
        SchemaPtr schema = doubleSchema({"height"}, Geometries::GeometryType_LineString);
        StorePtr store = createLayer("contours", schema.get());
        // A failing ASSERT leaves only this helper, not the calling test, which would then go on
        // to its first step.
        ASSERT_NE(store, nullptr);
        // The first point is repeated at the end, which closes the contour.
        addFeature(store.get(), {10}, line({{10, 10}, {90, 10}, {90, 90}, {10, 90}, {10, 10}}));
        // One feature made of two separate pieces at y = 50: it counts as 1 in this layer and as 2
        // once the single-line step has split it.
        Geometries::MultiLineString* multi = Geometries::GeometryFactory::createMultiLineString();
        multi->addGeometry(line({{0, 50}, {5, 50}}), true);
        multi->addGeometry(line({{95, 50}, {100, 50}}), true);
        addFeature(store.get(), {20}, multi);
    }

    static size_t featureCount(const std::string& file) { return readFeatures(file).size(); }
};

TEST_F(ContourStepsTest, TheFrameReachesTheFileBeforeTheNextStep)
{
    writeContours();
    ASSERT_TRUE(LineStringSimplify::simplifyContours_StepInsertFrame(path("contours.shp").c_str(), 0, 0, 0, 0));
    // Two contours and four frame sides make 6, counted by reading the file again.
    EXPECT_EQ(featureCount(path("contours.shp")), 6u);
    // Expected afterwards: 1 closed contour + 2 parts + 4 frame sides = 7.
    ASSERT_TRUE(LineStringSimplify::simplifyContours_StepMulti2Single(path("contours.shp").c_str(),
        path("single.shp").c_str()));
    // The two parts of the contour of 20 become two lines.
    EXPECT_EQ(featureCount(path("single.shp")), 7u);
    EXPECT_TRUE(LineStringSimplify::simplifyContours_StepConnectContour(path("single.shp").c_str(),
        path("connected.shp").c_str()));
    EXPECT_TRUE(std::filesystem::exists(path("connected.shp")));
}

TEST_F(ContourStepsTest, AMissingInputAnswersFalseWithTheReason)
{
    const std::string missing = path("missing.shp");
    const std::string out = path("out.shp");
    // These pointers borrow from the two strings above, which must outlive the steps.
    const char* in = missing.c_str();
    const char* to = out.c_str();
    using Step = std::function<bool()>;
    const std::vector<std::pair<const char*, Step>> steps = {
        {"insert frame", [&] { return LineStringSimplify::simplifyContours_StepInsertFrame(in, 0, 0, 0, 0); }},
        {"insert frame, empty path", [&] { return LineStringSimplify::simplifyContours_StepInsertFrame("", 0, 0, 0, 0); }},
        {"single lines", [&] { return LineStringSimplify::simplifyContours_StepMulti2Single(in, to); }},
        {"connect contours", [&] { return LineStringSimplify::simplifyContours_StepConnectContour(in, to); }},
        {"orientation", [&] { return LineStringSimplify::simplifyContours_StepAdjustOrientation(in, to); }},
        {"valley points", [&] { return LineStringSimplify::simplifyContours_StepValleyOrRidgePoints(in, to, true); }},
        {"ridge points", [&] { return LineStringSimplify::simplifyContours_StepValleyOrRidgePoints(in, to, false); }},
        {"valley lines", [&] { return LineStringSimplify::simplifyContours_StepValleyOrRidgeLines(in, to, true); }},
        {"ridge lines", [&] { return LineStringSimplify::simplifyContours_StepValleyOrRidgeLines(in, to, false); }},
        {"connect terrain lines", [&] { return LineStringSimplify::simplifyContours_StepConnectTerrainLines(in, to); }},
        {"select terrain lines", [&] { return LineStringSimplify::simplifyContours_StepSelectTerrainLines(in, to, true); }},
        {"select terrain lines, other variant",
            [&] { return LineStringSimplify::simplifyContours_StepSelectTerrainLines(in, to, false); }},
        {"generalize", [&] { return LineStringSimplify::simplifyContours_StepGeneralizeContours(in, in, to, true); }},
        {"generalize, other variant",
            [&] { return LineStringSimplify::simplifyContours_StepGeneralizeContours(in, in, to, false); }},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.first);
        // Without clearing, the error of the previous step would satisfy the has() check for this
        // one.
        StoreCore::LastError::clear();
        EXPECT_FALSE(step.second());
        EXPECT_TRUE(StoreCore::LastError::has());
        // The steps share one output path, so a file left by one of them would also fail those
        // that follow.
        EXPECT_FALSE(std::filesystem::exists(out));
    }
}

} // namespace
} // namespace CartoOpsTests
