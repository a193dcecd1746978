#include "../settlement/SettlementTestSupport.h"

#include <CartoOps/building/PointHouseAngleCalculate.h>

#include <Algorithm/geom/MinBox.h>
#include <Geometries/Box.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>

#include <cmath>

namespace SettlementTests {
namespace {

using Vel::CartoKernel::PointHouseAngleCalculate;

class PointHouseAngleCalculateTest : public SettlementTest {
protected:
    DataStore* buildings(const char* name, const std::vector<std::string>& wkts, int code = 7)
    {
        std::vector<SettlementRow> rows;
        for (const std::string& text : wkts) {
            SettlementRow row;
            row.code = code;
            row.wkt = text;
            rows.push_back(row);
        }
        return rowsLayer(name, Geometries::GeometryType_Polygon, rows);
    }

    std::vector<SettlementWritten> houses(const std::vector<std::string>& wkts, unsigned char mode, bool clockwise,
                                          const char* suffix)
    {
        DataStore* source = buildings((std::string("houses") + suffix).c_str(), wkts);
        DataStore* result = pointResult((std::string("points") + suffix).c_str());
        PointHouseAngleCalculate op;
        op.addOriginDataStore(source);
        op.addResultDataStore(result);
        op.setFieldName("ANGLE");
        op.setInnerPointMode(mode);
        op.setAngleDirection(clockwise);
        EXPECT_TRUE(op.process()) << LastError::text();
        return writtenOf(op.getResultDataStores()[0], "ANGLE");
    }
};

// The angle runs along the long sides of the minimum box, clockwise from
// east with the direction on, so a box along the x axis is written as 360
// or 180, never 0; off, it is 0 or 180.
TEST_F(PointHouseAngleCalculateTest, AngleFollowsTheLongSidesOfTheMinimumBox)
{
    struct Case {
        const char* wkt;
        bool clockwise;
        std::vector<double> allowed;
    };
    const Case cases[] = {
        {"POLYGON((0 0,10 0,10 4,0 4,0 0))", true, {360, 180}},
        {"POLYGON((0 0,10 0,10 4,0 4,0 0))", false, {0, 180}},
        {"POLYGON((0 0,4 0,4 10,0 10,0 0))", true, {270, 90}},
        {"POLYGON((0 0,4 0,4 10,0 10,0 0))", false, {90, 270}},
        // 30 degrees counter-clockwise.
        {"POLYGON((0 0,8.660254037844387 5,6.660254037844387 8.464101615137754,-2 3.464101615137755,0 0))", false,
         {30, 210}},
        {"POLYGON((0 0,8.660254037844387 5,6.660254037844387 8.464101615137754,-2 3.464101615137755,0 0))", true,
         {330, 150}},
    };
    int index = 0;
    for (const Case& c : cases) {
        const auto written = houses({c.wkt}, PointHouseAngleCalculate::kByShape, c.clockwise,
                                    std::to_string(index++).c_str());
        ASSERT_EQ(written.size(), 1u) << c.wkt;
        bool matched = false;
        for (double angle : c.allowed)
            matched = matched || std::fabs(written[0].number - angle) < 1e-6;
        EXPECT_TRUE(matched) << c.wkt << " " << c.clockwise << ": " << written[0].number;
        EXPECT_EQ(written[0].code, 7) << "a copy of the building";
    }
}

// A square's box has no long side: the axis runs from the middle of its
// first side to the middle of its third, as the box ring lists them.
TEST_F(PointHouseAngleCalculateTest, SquareTakesItsAxisFromTheFirstAndThirdSides)
{
    const char* square = "POLYGON((0 0,3 1,2 4,-1 3,0 0))";
    GeometryPtr polygon = wkt(square);
    const Geometries::Box box = Algorithm::MinBox(polygon.get());
    GeometryPtr ring(box.toPolygon());
    const Geometries::LinearRing* corners = static_cast<Geometries::Polygon*>(ring.get())->getExteriorRing();
    const Geometries::Point& p0 = corners->getPoint(0);
    const Geometries::Point& p1 = corners->getPoint(1);
    const Geometries::Point& p2 = corners->getPoint(2);
    const Geometries::Point& p3 = corners->getPoint(3);
    const double dx = (p2.getX() + p3.getX()) / 2 - (p0.getX() + p1.getX()) / 2;
    const double dy = (p2.getY() + p3.getY()) / 2 - (p0.getY() + p1.getY()) / 2;
    double expected = std::atan2(dy, dx) * 180.0 / M_PI;
    if (expected < 0)
        expected += 360.0;
    const auto written = houses({square}, PointHouseAngleCalculate::kByShape, false, "sq");
    ASSERT_EQ(written.size(), 1u);
    EXPECT_NEAR(written[0].number, expected, 1e-6);
}

// Where the point goes: the vertex mean of a simple rectangle, inside a
// holed polygon (never its vertex mean, which lies in the hole), and the
// box centre whenever the shape bit is off or the centre bit on.
TEST_F(PointHouseAngleCalculateTest, PointLiesByShapeOrAtTheBoxCentre)
{
    const char* holed = "POLYGON((0 0,10 0,10 10,0 10,0 0),(3 3,7 3,7 7,3 7,3 3))";
    const char* ell = "POLYGON((0 0,10 0,10 4,4 4,4 10,0 10,0 0))";
    {
        const auto written = houses({"POLYGON((0 0,10 0,10 4,0 4,0 0))"}, 1, true, "rect");
        ASSERT_EQ(written.size(), 1u);
        EXPECT_NEAR(written[0].x, 5, 1e-9);
        EXPECT_NEAR(written[0].y, 2, 1e-9);
    }
    {
        const auto written = houses({holed}, 1, true, "holed");
        ASSERT_EQ(written.size(), 1u);
        const bool inHole = written[0].x > 3 && written[0].x < 7 && written[0].y > 3 && written[0].y < 7;
        EXPECT_FALSE(inHole) << written[0].x << " " << written[0].y;
        EXPECT_TRUE(written[0].x >= 0 && written[0].x <= 10 && written[0].y >= 0 && written[0].y <= 10);
    }
    const auto byShape = houses({ell}, 1, true, "ell1");
    ASSERT_EQ(byShape.size(), 1u);
    EXPECT_FALSE(std::fabs(byShape[0].x - 5) < 1e-9 && std::fabs(byShape[0].y - 5) < 1e-9)
        << "the box centre lies outside the L";
    for (unsigned char mode : {0, 2, 3}) {
        const auto written = houses({ell}, mode, true, ("ell" + std::to_string(mode + 10)).c_str());
        ASSERT_EQ(written.size(), 1u) << int(mode);
        EXPECT_NEAR(written[0].x, 5, 1e-9) << int(mode);
        EXPECT_NEAR(written[0].y, 5, 1e-9) << int(mode);
    }
}

// A multipolygon writes one house per part, each inside its own part.
TEST_F(PointHouseAngleCalculateTest, EveryPartOfAMultipolygonIsAHouse)
{
    std::vector<SettlementRow> rows(1);
    rows[0].code = 4;
    rows[0].wkt = "MULTIPOLYGON(((0 0,10 0,10 4,0 4,0 0)),((20 0,24 0,24 10,20 10,20 0)),((40 0,50 0,50 4,40 4,40 0)))";
    DataStore* source = rowsLayer("multi", Geometries::GeometryType_MultiPolygon, rows);
    DataStore* result = pointResult("multipoints");
    PointHouseAngleCalculate op;
    op.addOriginDataStore(source);
    op.addResultDataStore(result);
    op.setFieldName("ANGLE");
    ASSERT_TRUE(op.process()) << LastError::text();
    const auto written = writtenOf(op.getResultDataStores()[0], "ANGLE");
    ASSERT_EQ(written.size(), 3u);
    const double xs[] = {5, 22, 45};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(written[i].x, xs[i], 1e-9) << i;
        EXPECT_EQ(written[i].code, 4) << i;
    }
    EXPECT_TRUE(std::fabs(written[1].number - 90) < 1e-6 || std::fabs(written[1].number - 270) < 1e-6);
}

// Origin stores past the last result store write into the last one; an
// existing integer field takes the angle in its own type.
TEST_F(PointHouseAngleCalculateTest, ResultStoresAndFieldTypes)
{
    DataStore* a = buildings("a", {"POLYGON((0 0,10 0,10 4,0 4,0 0))"});
    DataStore* b = buildings("b", {"POLYGON((0 0,4 0,4 10,0 10,0 0))"});
    DataStore* c = buildings("c", {"POLYGON((20 0,24 0,24 10,20 10,20 0))"});
    DataStore* first = pointResult("first");
    DataStore* second = pointResult("second");
    PointHouseAngleCalculate op;
    op.addOriginDataStore(a);
    op.addOriginDataStore(b);
    op.addOriginDataStore(c);
    op.addResultDataStore(first);
    op.addResultDataStore(second);
    // The integer CODE field receives the angle.
    op.setFieldName("CODE");
    ASSERT_TRUE(op.process()) << LastError::text();
    const auto one = writtenOf(op.getResultDataStores()[0]);
    const auto two = writtenOf(op.getResultDataStores()[1]);
    ASSERT_EQ(one.size(), 1u);
    ASSERT_EQ(two.size(), 2u);
    EXPECT_TRUE(one[0].code == 360 || one[0].code == 180) << one[0].code;
    EXPECT_TRUE(two[0].code == 270 || two[0].code == 90) << two[0].code;
    EXPECT_NEAR(two[1].x, 22, 1e-9) << "the third origin writes into the second result";
}

// Missing stores or field name fail at once; a result layer that refuses
// the houses fails the run with its reason.
TEST_F(PointHouseAngleCalculateTest, MissingSettingsAndRefusedHousesFail)
{
    DataStore* source = buildings("src", {"POLYGON((0 0,10 0,10 4,0 4,0 0))"});
    {
        PointHouseAngleCalculate op;
        op.addOriginDataStore(source);
        op.setFieldName("ANGLE");
        LastError::clear();
        EXPECT_FALSE(op.process());
        EXPECT_TRUE(LastError::has());
    }
    {
        PointHouseAngleCalculate op;
        op.addOriginDataStore(source);
        op.addResultDataStore(pointResult("unnamed"));
        op.setFieldName(nullptr);
        EXPECT_FALSE(op.process());
    }
    if (!m_haveShapefiles)
        return;
    RefusingResult refusing = refusingResult("refusing");
    ASSERT_NE(refusing.store, nullptr);
    {
        // The caller's text may go away after the call: the name is copied.
        std::string name = "CODE";
        PointHouseAngleCalculate op;
        op.addOriginDataStore(source);
        op.addResultDataStore(refusing.store);
        op.setFieldName(name.c_str());
        name.assign("XXXX");
        LastError::clear();
        EXPECT_FALSE(op.process());
        EXPECT_NE(LastError::text().find("refused"), std::string::npos) << LastError::text();
        refusing.store = op.getResultDataStores()[0];
    }
    expectAbandonedUntouched(refusing);
}

} // namespace
} // namespace SettlementTests
