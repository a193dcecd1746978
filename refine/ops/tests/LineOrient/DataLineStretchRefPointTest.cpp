/*
 * Checks how a line end is lengthened to the point where the direction of a nearby reference point
 * meets it. run() builds a one-line layer and a reference layer, processes them and returns the
 * vertices of the written line, which the tests compare with coordinates worked out by hand. The
 * angle conversion is tested on its own first, since the expected end points depend on it, and the
 * last test covers layer lists that do not pair up.
 */
#include "LineOrientTestSupport.h"

#include <RefineOps/LineOrient/DataLineStretchRefPoint.h>

#include <StoreCore/LastError.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace LineOrientTestSupport;
using Vel::RefineOps::DataLineStretchRefPoint;
using Vel::StoreCore::LastError;

constexpr double kStretchTestPi = 3.14159265358979323846;

class DataLineStretchRefPointTest : public RefineOpsFolderTest {
public:
    DataLineStretchRefPointTest() : RefineOpsFolderTest("refineops-stretch") {}

    // A WKT point and its angle as text, which is how the angle is stored in the ANGLE field.
    struct Reference {
        std::string point;
        std::string angle;
    };
    DataStore* references(const std::string& name, const std::vector<Reference>& points)
    {
        std::vector<TextRow> rows;
        for (const Reference& point : points)
            rows.push_back({point.point, {point.angle}});
        return textLayer(name, Vel::Geometries::GeometryType_Point, {"ANGLE"}, rows);
    }

    // Brace initialisers in the case tables fill these in order, so {"ANGLE", false} changes the
    // turning sense and keeps the bias of 0.15. Reordering the members would silently change the
    // cases.
    struct Settings {
        const char* field = "ANGLE";
        bool clockwise = true;
        double bias = 0.15;
    };
    // The one written line of a run of the line against the points.
    Vertices run(const std::string& line, const std::vector<Reference>& points, const Settings& settings,
                 const std::string& name)
    {
        DataStore* lines = lineLayer(name + "-l", {line});
        DataStore* points_ = references(name + "-p", points);
        DataStore* result = emptyLike(lines, m_data + "/" + name + "-r.shp");
        DataLineStretchRefPoint* op = DataLineStretchRefPoint::create();
        op->addSourceDataStore(lines);
        op->addRestrictPointDataStore(points_);
        op->addOutputDataStore(result);
        op->setAngleField(settings.field);
        op->setClockwiseAngle(settings.clockwise);
        op->setBiasDistance(settings.bias);
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
        // function that returns one.
        EXPECT_TRUE(op->process()) << LastError::text();
        DataLineStretchRefPoint::destroy(op);
        // The three fields are the feature id, ANGLE and the geometry. A higher count would mean
        // the operation wrote into its input.
        EXPECT_EQ(points_->GetFeatureSchema()->GetFieldCount(), 3u) << "the reference layer gained a field";
        const std::map<int, Vertices> written = linesByCode(result);
        EXPECT_EQ(written.size(), 1u);
        // With nothing written an empty list goes back, and the size check in the caller stops
        // before any vertex is indexed.
        return written.empty() ? Vertices() : written.begin()->second;
    }
};

TEST_F(DataLineStretchRefPointTest, TheFieldAngleIsNormalisedOnceThenTurnedAndOffset)
{
    struct Case {
        double value;
        bool degrees;
        bool clockwise;
        double added;
        double expected;
    };
    // Normalising takes off a single turn: 370 becomes 10 but 730 becomes 370, and -90 gains one
    // turn to become 270. A clockwise angle is then taken from a full turn, so 90 becomes 270
    // degrees. The added angle is subtracted last: 90 less 45 degrees gives a quarter of pi.
    const std::vector<Case> cases = {
        {90, true, true, 0, 3 * kStretchTestPi / 2},
        {90, true, false, 0, kStretchTestPi / 2},
        {370, true, false, 0, 10 * kStretchTestPi / 180},
        {730, true, false, 0, 370 * kStretchTestPi / 180},
        {-90, true, false, 0, 3 * kStretchTestPi / 2},
        {7, false, false, 0, 7 - 2 * kStretchTestPi},
        {90, true, false, kStretchTestPi / 4, kStretchTestPi / 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_NEAR(DataLineStretchRefPoint::directionAngle(c.value, c.degrees, c.clockwise, c.added), c.expected,
                    1e-12);
    }
}

TEST_F(DataLineStretchRefPointTest, AnEndIsStretchedOnlyToTheMeetingPointOfItsOneReference)
{
    struct Case {
        const char* name;
        std::vector<Reference> points;
        Settings settings;
        Vertices expected;
    };
    const std::string line = "LINESTRING (0 0, 10 0)";
    const Vertices unchanged = verticesOf(line);
    const Vertices stretchedEnd = {{0, 0}, {10, 0}, {10.05, 0}};
    // The reference stands 0.05 past the end and 0.05 above the line. 90 clockwise points to -y,
    // so its ray meets y 0 at (10.05 0), which is 0.05 from the end and within the bias of 0.15.
    // With a bias of 0.03 the same point is too far. The other cases lack a single usable
    // direction, and process() still succeeds and writes the line as it was.
    const std::vector<Case> cases = {
        {"90 clockwise runs to -y and meets the line", {{"POINT (10.05 0.05)", "90"}}, {}, stretchedEnd},
        {"90 counter-clockwise runs away from the line", {{"POINT (10.05 0.05)", "90"}}, {"ANGLE", false}, unchanged},
        {"450 reads as 90", {{"POINT (10.05 0.05)", "450"}}, {}, stretchedEnd},
        {"two references near the end", {{"POINT (10.05 0.05)", "90"}, {"POINT (10.02 -0.03)", "90"}}, {}, unchanged},
        {"the meeting point lies beyond the bias distance", {{"POINT (10.05 0.05)", "90"}}, {"ANGLE", true, 0.03},
         unchanged},
        {"a direction parallel to the end segment", {{"POINT (10.05 0.05)", "0"}}, {}, unchanged},
        {"no reference within the parallel distance", {{"POINT (10.3 0.05)", "90"}}, {}, unchanged},
        {"an angle field the references lack", {{"POINT (10.05 0.05)", "90"}}, {"HEADING"}, unchanged},
        {"no angle field named", {{"POINT (10.05 0.05)", "90"}}, {""}, unchanged},
    };
    for (std::size_t k = 0; k < cases.size(); ++k) {
        SCOPED_TRACE(cases[k].name);
        const Vertices written = run(line, cases[k].points, cases[k].settings, "c" + std::to_string(k));
        // The sizes must agree before the loop indexes both lists; a stretched end shows up as one
        // extra vertex and not as a moved one.
        ASSERT_EQ(written.size(), cases[k].expected.size());
        for (std::size_t i = 0; i < written.size(); ++i) {
            EXPECT_NEAR(written[i].first, cases[k].expected[i].first, 1e-9);
            EXPECT_NEAR(written[i].second, cases[k].expected[i].second, 1e-9);
        }
    }
}

TEST_F(DataLineStretchRefPointTest, BothEndsStretchedGainOneVertexEach)
{
    const Vertices written = run("LINESTRING (0 0, 5 0, 10 0)",
                                 {{"POINT (-0.05 0.05)", "90"}, {"POINT (10.05 0.05)", "90"}}, {}, "both");
    // The new points go before the first and after the last vertex, and the original three stay in
    // place, including the old ends.
    const Vertices expected = {{-0.05, 0}, {0, 0}, {5, 0}, {10, 0}, {10.05, 0}};
    ASSERT_EQ(written.size(), expected.size());
    for (std::size_t i = 0; i < written.size(); ++i) {
        EXPECT_NEAR(written[i].first, expected[i].first, 1e-9);
        EXPECT_NEAR(written[i].second, expected[i].second, 1e-9);
    }
}

TEST_F(DataLineStretchRefPointTest, UnpairedListsAreRefused)
{
    DataStore* lines = lineLayer("lines", {"LINESTRING (0 0, 10 0)"});
    DataStore* result = emptyLike(lines, m_data + "/refused.shp");
    DataLineStretchRefPoint* op = DataLineStretchRefPoint::create();
    op->addSourceDataStore(lines);
    op->addOutputDataStore(result);
    // One source and no reference layer at all is refused already.
    EXPECT_FALSE(op->process());
    op->addRestrictPointDataStore(references("p1", {{"POINT (10.05 0.05)", "90"}}));
    op->addRestrictPointDataStore(references("p2", {{"POINT (10.05 0.05)", "90"}}));
    // Two reference layers for one source are refused as well; the lists have to be equally long,
    // and the error text names the reference layers.
    EXPECT_FALSE(op->process());
    EXPECT_NE(LastError::text().find("reference layers"), std::string::npos) << LastError::text();
    DataLineStretchRefPoint::destroy(op);
    EXPECT_TRUE(contentOf(result).geometries.empty());
}

} // namespace
