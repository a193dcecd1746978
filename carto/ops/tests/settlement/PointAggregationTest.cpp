#include "SettlementTestSupport.h"

#include <CartoOps/settlement/PointAggregation.h>

#include <algorithm>
#include <cmath>

namespace SettlementTests {
namespace {

using Vel::CartoKernel::PointAggregation;

class PointAggregationTest : public SettlementTest {
protected:
    std::vector<SettlementWritten> aggregate(DataStore* source, const char* suffix, double buffer, int method,
                                             const char* field = "MERGED")
    {
        DataStore* result = pointResult((std::string("aggregated") + suffix).c_str());
        PointAggregation op;
        op.setSourceDataStore(source);
        op.setDstDataStore(result);
        op.setBufferDistance(buffer);
        op.setSelectMethod(method);
        op.setMergeInfoField(field);
        LastError::clear();
        EXPECT_TRUE(op.exportResultPoint()) << LastError::text();
        return writtenOf(op.getDstDataStore(), field);
    }

    static std::vector<std::string> textsOf(const std::vector<SettlementWritten>& written)
    {
        std::vector<std::string> texts;
        for (const SettlementWritten& entry : written)
            texts.push_back(entry.extra);
        return texts;
    }
};

// Squares of half-side the buffer that meet, directly or through others,
// make one cluster; without area every point is its own cluster at its own
// position. Squares meeting only at a corner still write their point.
TEST_F(PointAggregationTest, ClustersAreChainsOfMeetingSquares)
{
    struct Case {
        std::vector<SettlementRow> rows;
        double buffer;
        std::vector<std::string> texts;
    };
    const std::vector<SettlementRow> line = {{0, 0}, {1, 0}, {2, 0}};
    const Case cases[] = {
        {line, 0.6, {"1,2,3"}},
        {line, 0.4, {"1", "2", "3"}},
        {line, 0.0, {"1", "2", "3"}},
        {line, -1.0, {"1", "2", "3"}},
        {{{0, 0}, {5, 0}, {0, 0}}, 0.0, {"1", "2", "3"}},
        {{{0, 0}, {1, 1}}, 0.5, {"1,2"}},
        {{{0, 0}, {10, 0}, {1, 0}, {11, 0}}, 0.6, {"1,3", "2,4"}},
    };
    int index = 0;
    for (const Case& c : cases) {
        const std::string suffix = std::to_string(index++);
        DataStore* source = pointRows(("line" + suffix).c_str(), c.rows);
        const auto written = aggregate(source, suffix.c_str(), c.buffer, 0);
        EXPECT_EQ(textsOf(written), c.texts) << suffix;
        if (c.buffer <= 0 && written.size() == c.rows.size()) {
            for (std::size_t i = 0; i < written.size(); ++i) {
                EXPECT_EQ(written[i].x, c.rows[i].x) << suffix;
                EXPECT_EQ(written[i].y, c.rows[i].y) << suffix;
            }
        }
    }
}

// The carrier and the merge text: the first member at the inner point of
// the merged squares (method 0), or the member nearest that point, which
// also gives the location and is named after ";".
TEST_F(PointAggregationTest, CarrierAndMergeTextFollowTheSelectMethod)
{
    // Twelve features; 3, 7 and 12 form one cluster whose merged squares
    // have their inner point near 7's end.
    std::vector<SettlementRow> rows;
    for (int fid = 1; fid <= 12; ++fid)
        rows.push_back({100.0 * fid, 500.0, fid, "f" + std::to_string(fid)});
    rows[2].x = 0;
    rows[2].y = 0;
    rows[6].x = 2;
    rows[6].y = 0;
    rows[11].x = 1;
    rows[11].y = 0;
    DataStore* source = pointRows("twelve", rows);
    ASSERT_EQ(featureIdsOf(source), std::vector<int>({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    struct Case {
        int method;
        const char* text;
        int carrier;
    };
    const Case cases[] = {{0, "3,7,12", 3}, {1, "3,7,12;7", 7}, {2, "3,7,12;7", 7}};
    for (const Case& c : cases) {
        source->ResetReading();
        const auto written = aggregate(source, std::to_string(c.method).c_str(), 0.6, c.method);
        ASSERT_EQ(written.size(), 10u) << c.method;
        const auto cluster = std::find_if(written.begin(), written.end(),
                                          [](const SettlementWritten& w) { return w.extra.find(',') != std::string::npos; });
        ASSERT_NE(cluster, written.end());
        EXPECT_EQ(cluster->extra, c.text) << c.method;
        EXPECT_EQ(cluster->code, c.carrier) << c.method;
        if (c.method == 0) {
            EXPECT_GT(cluster->x, 1.5);
            EXPECT_LT(cluster->x, 2.6);
            EXPECT_LT(std::fabs(cluster->y), 0.6);
        } else {
            EXPECT_EQ(cluster->x, 2.0);
            EXPECT_EQ(cluster->y, 0.0);
        }
        // A lone point carries itself: "5", or "5;5".
        const auto lone = std::find_if(written.begin(), written.end(), [](const SettlementWritten& w) { return w.code == 5; });
        ASSERT_NE(lone, written.end());
        EXPECT_EQ(lone->extra, c.method == 0 ? "5" : "5;5");
        EXPECT_EQ(lone->name, "f5");
        EXPECT_NEAR(lone->x, 500.0, 1e-9);
        EXPECT_NEAR(lone->y, 500.0, 1e-9);
    }
}

// Each member of a multipoint is a point of its own, owned by the
// multipoint's FID.
TEST_F(PointAggregationTest, MultipointMembersCountOneByOne)
{
    std::vector<SettlementRow> rows(2);
    rows[0].wkt = "MULTIPOINT((0 0),(100 0))";
    rows[1].x = 0.5;
    DataStore* source = rowsLayer("multi", Geometries::GeometryType_MultiPoint, rows);
    const auto written = aggregate(source, "multi", 0.6, 0);
    EXPECT_EQ(textsOf(written), std::vector<std::string>({"1,2", "1"}));
}

// A merge-info field the destination has already gets no text; an empty
// source writes nothing and succeeds; preconditions and refused points
// fail with a reason.
TEST_F(PointAggregationTest, ExistingFieldEmptySourceAndFailures)
{
    DataStore* source = pointRows("src", {{0, 0, 1, "keep"}, {1, 0, 2, "other"}});
    const auto named = aggregate(source, "named", 0.6, 0, "NAME");
    ASSERT_EQ(named.size(), 1u);
    EXPECT_EQ(named[0].name, "keep");
    EXPECT_TRUE(aggregate(pointRows("empty", {}), "empty", 1.0, 0).empty());

    PointAggregation missing;
    missing.setSourceDataStore(source);
    LastError::clear();
    EXPECT_FALSE(missing.exportResultPoint());
    EXPECT_TRUE(LastError::has());
    if (!m_haveShapefiles)
        return;
    RefusingResult refusing = refusingResult("refusing");
    ASSERT_NE(refusing.store, nullptr);
    {
        source->ResetReading();
        PointAggregation op;
        op.setSourceDataStore(source);
        op.setDstDataStore(refusing.store);
        op.setBufferDistance(0.6);
        LastError::clear();
        EXPECT_FALSE(op.exportResultPoint());
        EXPECT_NE(LastError::text().find("refused"), std::string::npos) << LastError::text();
    }
    expectAbandonedUntouched(refusing);
}

} // namespace
} // namespace SettlementTests
