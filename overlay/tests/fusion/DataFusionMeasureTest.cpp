#include "../edit/EditTestSupport.h"

#include <OverlayOps/fusion/DataFusion.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace EditTestSupport;
using OverlayOps::DataFusion;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

class DataFusionMeasureTest : public EditTest {
protected:
    DataFusionMeasureTest() : EditTest("overlayfusionmeasure") {}

    // A layer of the seven measure fields (all Double, -1) over the
    // geometries.
    DataStore* measured(const char* name, Geometries::GeometryType type, const std::vector<std::string>& geometries)
    {
        std::vector<Row> rows;
        for (const std::string& geometry : geometries)
            rows.push_back({geometry, {"-1", "-1", "-1", "-1", "-1", "-1", "-1"}});
        return layer(name, type,
                     {{"LEN", DataType_Double},
                      {"AREA", DataType_Double},
                      {"W", DataType_Double},
                      {"RX", DataType_Double},
                      {"RY", DataType_Double},
                      {"MW", DataType_Double},
                      {"N", DataType_Int32}},
                     rows);
    }

    static double number(DataStore* store, const char* field, size_t index)
    {
        return OverlayOps::numberFromText(column(store, field).at(index).c_str());
    }
};

// A point has width 0 and one vertex; a planar rectangle 30 by 10 its
// sides, area, perimeter and exterior ring points.
TEST_F(DataFusionMeasureTest, MeasuresOfPointsAndRectangles)
{
    DataStore* points = measured("points", Geometries::GeometryType_Point, {"POINT (500000 5000000)"});
    ASSERT_NE(points, nullptr);
    DataStore*& heldPoints = m_stores.back();
    ASSERT_TRUE(DataFusion::dataMeasure(heldPoints, nullptr, nullptr, "W", nullptr, nullptr, "MW", "N", true));
    EXPECT_EQ(column(heldPoints, "W"), (Texts{"0"}));
    EXPECT_EQ(column(heldPoints, "MW"), (Texts{"0"}));
    EXPECT_EQ(column(heldPoints, "N"), (Texts{"1"}));
    EXPECT_EQ(column(heldPoints, "AREA"), (Texts{"-1"}));

    // Far from [-180, 180] x [-90, 90]: planar even when told to tell.
    DataStore* rectangles =
        measured("rectangles", Geometries::GeometryType_Polygon,
                 {"POLYGON ((500000 5000000, 500030 5000000, 500030 5000010, 500000 5000010, 500000 5000000))", ""});
    ASSERT_NE(rectangles, nullptr);
    DataStore*& held = m_stores.back();
    ASSERT_TRUE(DataFusion::dataMeasure(held, "LEN", "AREA", nullptr, "RX", "RY", nullptr, "N", true));
    EXPECT_NEAR(number(held, "RX", 0), 30.0, 1e-6);
    EXPECT_NEAR(number(held, "RY", 0), 10.0, 1e-6);
    EXPECT_NEAR(number(held, "AREA", 0), 300.0, 1e-6);
    EXPECT_NEAR(number(held, "LEN", 0), 80.0, 1e-6);
    EXPECT_EQ(column(held, "N"), (Texts{"5", "-1"}));
    EXPECT_EQ(column(held, "W"), (Texts{"-1", "-1"}));
}

// A geographic store told to tell gets lengths and areas on the sphere of
// radius 6378137: a one-degree cell at the equator.
TEST_F(DataFusionMeasureTest, GeographicStoresMeasureOnTheSphere)
{
    DataStore* cells = measured("cells", Geometries::GeometryType_Polygon, {"POLYGON ((0 0, 1 0, 1 1, 0 1, 0 0))"});
    ASSERT_NE(cells, nullptr);
    DataStore*& held = m_stores.back();
    ASSERT_TRUE(DataFusion::dataMeasure(held, "LEN", "AREA", nullptr, nullptr, nullptr, nullptr, nullptr, true));
    const double radius = 6378137.0;
    const double degree = M_PI / 180.0;
    const double area = radius * radius * degree * std::sin(degree);
    EXPECT_NEAR(number(held, "AREA", 0) / area, 1.0, 1e-3);
    // Two meridian sides, the equator side and the side along latitude 1.
    const double side = radius * degree;
    const double top = radius * 2.0 * std::asin(std::cos(degree) * std::sin(degree / 2.0));
    EXPECT_NEAR(number(held, "LEN", 0) / (3.0 * side + top), 1.0, 1e-3);

    // Told not to tell: plain coordinate units.
    ASSERT_TRUE(DataFusion::dataMeasure(held, "LEN", "AREA", nullptr, nullptr, nullptr, nullptr, nullptr, false));
    EXPECT_NEAR(number(held, "AREA", 0), 1.0, 1e-12);
    EXPECT_NEAR(number(held, "LEN", 0), 4.0, 1e-12);
}

// Only the fields that exist are written; with none of them, or without a
// store, the message is kept, nothing is printed and nothing written.
TEST_F(DataFusionMeasureTest, OnlyExistingFieldsAreWritten)
{
    DataStore* store = layer("partial", Geometries::GeometryType_Polygon,
                             {{"N", DataType_Int32}, {"X", DataType_Double}},
                             {{"POLYGON ((0 0, 4 0, 4 4, 0 0))", {"-1", "-1"}}});
    ASSERT_NE(store, nullptr);
    DataStore*& held = m_stores.back();
    CaptureStdout();
    ASSERT_TRUE(DataFusion::dataMeasure(held, "LENGTH", "X2", "", nullptr, nullptr, nullptr, "N", false));
    EXPECT_EQ(column(held, "N"), (Texts{"4"}));
    EXPECT_EQ(column(held, "X"), (Texts{"-1"}));

    EXPECT_FALSE(DataFusion::dataMeasure(held, "LENGTH", "AREA2", "W", "RX", "RY", "MW", "PTS", false));
    EXPECT_EQ(DataFusion::getMessages(), "rangeIndex:LENGTH and areaIndex:AREA2 doesn't exist!");
    DataStore* none = nullptr;
    EXPECT_FALSE(DataFusion::dataMeasure(none, "N", "X", nullptr, nullptr, nullptr, nullptr, nullptr, false));
    EXPECT_EQ(DataFusion::getMessages(), "datastore input is null!");
    EXPECT_EQ(GetCapturedStdout(), "");
    EXPECT_EQ(column(held, "N"), (Texts{"4"}));
    EXPECT_EQ(column(held, "X"), (Texts{"-1"}));
}

} // namespace
