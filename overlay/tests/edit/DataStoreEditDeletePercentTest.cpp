/*
 * Checks how cacDeletePercent counts source points in target areas and turns the densities into
 * percentages between two bounds. Each case builds a point layer and an area layer, runs the call,
 * and reads the two result fields back as text. The target is passed as a reference to the
 * fixture's own store slot, and results are read through that same reference. A second test covers
 * targets without any area, and null layers.
 */
#include "EditTestSupport.h"

#include <OverlayOps/edit/DataStoreEdit.h>

#include <StoreCore/LastError.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace EditTestSupport;
using OverlayOps::DataStoreEdit;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

// A target area: a rectangle (or no geometry when w is 0) and how many
// source points lie inside it.
struct Area {
    // The left edge, width and height; the bottom edge lies at y = 0 for all areas.
    double x, w, h;
    int points;
};

std::string rectangle(double x, double w, double h)
{
    const std::string x0 = std::to_string(x), x1 = std::to_string(x + w);
    const std::string y1 = std::to_string(h);
    return "POLYGON ((" + x0 + " 0, " + x1 + " 0, " + x1 + " " + y1 + ", " + x0 + " " + y1 + ", " + x0 + " 0))";
}

class DataStoreEditDeletePercentTest : public EditTest {
protected:
    DataStoreEditDeletePercentTest() : EditTest("overlayeditpercent") {}
};

// Densities (count / area) map linearly onto the bounds, densest to the
// upper one; the count and percent fields are added when missing.
TEST_F(DataStoreEditDeletePercentTest, DensitiesMapOntoTheBounds)
{
    // In the first case the densities are 0.1, 0.05 and 0.2, so the first area gets 20 + 60 * (0.1
    // - 0.05) / 0.15 = 40. Swapped bounds run the same scale downwards: 80 - 60 / 3 = 60. With a
    // single density there is no range to map, and the middle of the bounds is used.
    const struct {
        const char* what;
        std::vector<Area> areas;
        double low, high;
        std::vector<double> percents; // -1: no value
    } cases[] = {
        {"areas 100, 200, 50 with 10 points each",
         {{0, 10, 10, 10}, {20, 10, 20, 10}, {40, 5, 10, 10}, {0, 0, 0, 0}}, 20, 80, {40, 20, 80, -1}},
        {"swapped bounds", {{0, 10, 10, 10}, {20, 10, 20, 10}, {40, 5, 10, 10}}, 80, 20, {60, 80, 20}},
        {"one measurable area", {{0, 10, 10, 3}, {0, 0, 0, 0}}, 20, 80, {50, -1}},
        {"an area without points", {{0, 10, 10, 10}, {20, 10, 10, 0}}, 20, 80, {80, 20}},
        {"one density only", {{0, 10, 10, 10}, {20, 10, 10, 10}}, 20, 80, {50, 50}},
    };
    int round = 0;
    for (const auto& c : cases) {
        const std::string suffix = std::to_string(round++);
        std::vector<Row> targets;
        std::vector<Row> points;
        for (const Area& area : c.areas) {
            targets.push_back({area.w > 0 ? rectangle(area.x, area.w, area.h) : std::string(), {"t"}});
            // Points run along y = 1 in steps of 0.25 and reach at most 2.5 from the left edge,
            // inside even the area 5 wide. The offset at the start keeps them off the edge that
            // two areas share at x = 40.
            for (int i = 0; i < area.points; ++i)
                points.push_back({"POINT (" + std::to_string(area.x + 0.25 + 0.25 * i) + " 1)", {"p"}});
        }
        DataStore* source = layer(("points" + suffix).c_str(), Geometries::GeometryType_Point,
                                  {{"LABEL", DataType_String}}, points);
        DataStore* created = layer(("areas" + suffix).c_str(), Geometries::GeometryType_Polygon,
                                   {{"LABEL", DataType_String}}, targets);
        ASSERT_NE(source, nullptr);
        ASSERT_NE(created, nullptr);
        // Refers to the slot of the layer created last, so the fixture's list stays right should
        // the call replace the pointer. No layer may be added while this reference is in use.
        DataStore*& target = m_stores.back();
        CaptureStdout();
        ASSERT_TRUE(DataStoreEdit::cacDeletePercent(source, target, "PCT", c.low, c.high, "CNT")) << c.what;
        EXPECT_EQ(GetCapturedStdout(), "") << c.what;
        const Texts percents = column(target, "PCT");
        const Texts counts = column(target, "CNT");
        ASSERT_EQ(percents.size(), c.percents.size()) << c.what;
        for (size_t i = 0; i < percents.size(); ++i) {
            // A feature without a geometry must get neither a percentage nor a count of 0; column
            // shows a missing value as "-".
            if (c.percents[i] < 0) {
                EXPECT_EQ(percents[i], "-") << c.what << " feature " << i;
                EXPECT_EQ(counts[i], "-") << c.what << " feature " << i;
            } else {
                EXPECT_NEAR(OverlayOps::numberFromText(percents[i].c_str()), c.percents[i], 1e-9)
                    << c.what << " feature " << i << ": " << percents[i];
                EXPECT_EQ(counts[i], std::to_string(c.areas[i].points)) << c.what << " feature " << i;
            }
        }
    }
}

// Without a single feature that has an area the call gives false; the
// counts stay written.
TEST_F(DataStoreEditDeletePercentTest, NoAreaGivesFalseWithTheCountsWritten)
{
    DataStore* source = layer("points", Geometries::GeometryType_Point, {{"LABEL", DataType_String}},
                              {{"POINT (1 1)", {"p"}}, {"POINT (5 5)", {"p"}}});
    // The point meets one source point and the line passes through both, so the counts become 1
    // and 2. The feature without a geometry keeps its -1, which shows that it was skipped. The
    // percent field is not even added.
    DataStore* target = layer("flat", Geometries::GeometryType_Unknow, {{"CNT", DataType_Int32}},
                              {{"POINT (1 1)", {"-1"}}, {"LINESTRING (0 0, 9 9)", {"-1"}}, {"", {"-1"}}});
    ASSERT_NE(source, nullptr);
    ASSERT_NE(target, nullptr);
    DataStore*& held = m_stores.back();
    StoreCore::LastError::clear();
    EXPECT_FALSE(DataStoreEdit::cacDeletePercent(source, held, "PCT", 20, 80, "CNT"));
    EXPECT_FALSE(StoreCore::LastError::text().empty());
    EXPECT_EQ(column(held, "CNT"), (Texts{"1", "2", "-1"}));
    EXPECT_EQ(held->GetFeatureSchema()->GetFieldIndex("PCT"), -1);

    // A null target and a null source are both refused.
    DataStore* none = nullptr;
    EXPECT_FALSE(DataStoreEdit::cacDeletePercent(source, none, "PCT", 20, 80, "CNT"));
    EXPECT_FALSE(DataStoreEdit::cacDeletePercent(nullptr, held, "PCT", 20, 80, "CNT"));
}

} // namespace
