/*
 * Checks the points and angles written where power lines meet or bend sharply. Lines are loaded
 * from WKT, the operator gets a limit angle and the name of a field for the angles, and
 * exportResultData() writes one point per direction at a junction or vertex. The results are read
 * back, sorted and compared with tables in which each angle is text. Further checks deal with an
 * existing field, an unnamed one and the refusal without a result layer.
 */
#include "SymbolTestSupport.h"

#include <CartoOps/symbol/PowerLineAngleGenerate.h>

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace SymbolTests {
namespace {

using Vel::CartoKernel::PowerLineAngleGenerate;

static_assert(!std::is_copy_constructible<PowerLineAngleGenerate>::value, "the operator owns its topology builder");

class PowerLineAngleGenerateTest : public SymbolTest {};

// A written point together with its angle as text. Ordering uses exact values, while equality
// allows 1e-9 in the coordinates but needs identical text.
struct PoleWritten {
    double x;
    double y;
    std::string value;
    bool operator<(const PoleWritten& other) const
    {
        // Angles are ordered as text, so "180" comes before "360" and "360" before "90". The
        // expected tables have to list them in that order.
        return std::tie(x, y, value) < std::tie(other.x, other.y, other.value);
    }
    bool operator==(const PoleWritten& other) const
    {
        return std::fabs(x - other.x) < 1e-9 && std::fabs(y - other.y) < 1e-9 && value == other.value;
    }
};

// GoogleTest prints values through this operator when a comparison fails.
std::ostream& operator<<(std::ostream& out, const PoleWritten& pole)
{
    return out << "(" << pole.x << " " << pole.y << " " << pole.value << ")";
}

// Points written for line layouts, sorted; values are 360 minus the
// direction in degrees.
TEST_F(PowerLineAngleGenerateTest, JunctionsJointsAndSharpVertices)
{
    const double pi = 3.141592653589793;
    struct Case {
        const char* what;
        std::vector<std::string> wkts;
        double limit;
        std::vector<PoleWritten> poles;
    };
    // The three lines all end at the origin, so the directions are those of arrival: east, west
    // and south. South is 270 degrees and is written as 360 - 270 = 90.
    const std::vector<std::string> tee = {"LINESTRING(-10 0,0 0)", "LINESTRING(10 0,0 0)", "LINESTRING(0 10,0 0)"};
    std::vector<std::string> teeAndBends = tee;
    // This line bends back sharply at (110, 0), yet with limit 0 it must add no points.
    teeAndBends.push_back("LINESTRING(100 0,110 0,100 5)");
    // Limits are in radians. On the way out from (110, 0) to (100, 5) the direction is 180 -
    // 26.565 = 153.435 degrees, written as 206.565. The spike's angle, about 0.5 / 100 = 0.005, is
    // also far below its limit of 1 but gives no points. Two lines that continue each other meet
    // at pi and give none for a limit of 3 or of pi itself.
    const Case cases[] = {
        // Arriving east (0 degrees) writes 360, west 180, south 90.
        {"limit 0: only the junction of three", teeAndBends, 0,
         {{0, 0, "180"}, {0, 0, "360"}, {0, 0, "90"}}},
        {"a junction of four", {"LINESTRING(-10 0,0 0)", "LINESTRING(10 0,0 0)", "LINESTRING(0 10,0 0)",
                                "LINESTRING(0 -10,0 0)"}, 0,
         {{0, 0, "180"}, {0, 0, "270"}, {0, 0, "360"}, {0, 0, "90"}}},
        // The vertex turns back by about 0.46 rad: first the way in (east),
        // then the way out.
        {"a sharp inner vertex", {"LINESTRING(100 0,110 0,100 5)"}, 1,
         {{110, 0, "206.565"}, {110, 0, "360"}}},
        {"an inner vertex of 0.005 rad is a spike", {"LINESTRING(0 0,100 0,0 0.5)"}, 1, {}},
        {"a straight joint of two lines, limit pi", {"LINESTRING(0 0,10 0)", "LINESTRING(10 0,20 0)"}, pi, {}},
        {"a straight joint of two lines, limit 3", {"LINESTRING(0 0,10 0)", "LINESTRING(10 0,20 0)"}, 3, {}},
    };
    int index = 0;
    for (const Case& c : cases) {
        const std::string suffix = std::to_string(index++);
        std::vector<SettlementRow> rows;
        for (const std::string& text : c.wkts)
            rows.emplace_back(0, 0, 1, "n", text);
        DataStore* lines = rowsLayer(("poles" + suffix).c_str(), Geometries::GeometryType_LineString, rows);
        DataStore* result = pointResult(("poleAngles" + suffix).c_str());
        PowerLineAngleGenerate* op = PowerLineAngleGenerate::create();
        op->setSourceDataStore(lines);
        op->setDstDataStore(result);
        op->setAngle(c.limit);
        op->setDstField("ANGLE");
        // ResultFields leaves this call out and still expects points, so the export has to work
        // with and without it.
        op->buildTopology();
        ASSERT_TRUE(op->exportResultData()) << c.what << ": " << LastError::text();
        // The operator may hold another layer than the one passed in once the angle field is
        // added. It must be asked before destroy(), and the layer is still read after that.
        result = op->getDstDataStore();
        PowerLineAngleGenerate::destroy(op);
        EXPECT_EQ(op, nullptr);
        std::vector<PoleWritten> poles;
        for (const SymbolWritten& entry : geometriesOf(result, "ANGLE"))
            poles.push_back({entry.envelope.getMinX(), entry.envelope.getMinY(), entry.extra});
        // Sorting makes the comparison independent of the order in which the points were written.
        std::sort(poles.begin(), poles.end());
        EXPECT_EQ(poles, c.poles) << c.what;
    }
}

// A field the result layer has already takes the angles; without a field
// name the points carry none; no result layer is refused.
TEST_F(PowerLineAngleGenerateTest, ResultFields)
{
    std::vector<SettlementRow> rows;
    for (const char* text : {"LINESTRING(-10 0,0 0)", "LINESTRING(10 0,0 0)", "LINESTRING(0 10,0 0)"})
        rows.emplace_back(0, 0, 1, "n", text);
    DataStore* lines = rowsLayer("namedPoles", Geometries::GeometryType_LineString, rows);
    {
        DataStore* result = pointResult("named");
        PowerLineAngleGenerate op;
        op.setSourceDataStore(lines);
        op.setDstDataStore(result);
        // NAME is already part of the layer, so no field has to be added and the layer pointer
        // stays the same.
        op.setDstField("NAME");
        ASSERT_TRUE(op.exportResultData()) << LastError::text();
        EXPECT_EQ(op.getDstDataStore(), result) << "an existing field replaces no layer";
        std::vector<std::string> names;
        for (const SymbolWritten& entry : geometriesOf(result))
            names.push_back(entry.name);
        std::sort(names.begin(), names.end());
        // The order is that of text, which puts "90" last.
        EXPECT_EQ(names, std::vector<std::string>({"180", "360", "90"}));
    }
    {
        DataStore* result = pointResult("unnamed");
        PowerLineAngleGenerate op;
        op.setSourceDataStore(lines);
        op.setDstDataStore(result);
        op.setDstField("");
        ASSERT_TRUE(op.exportResultData()) << LastError::text();
        EXPECT_EQ(result->GetFeatureSchema()->GetFieldIndex(""), -1);
        EXPECT_EQ(geometriesOf(result).size(), 3u);
    }
    PowerLineAngleGenerate op;
    op.setSourceDataStore(lines);
    // Clearing first ties the error checked below to this export.
    LastError::clear();
    EXPECT_FALSE(op.exportResultData());
    EXPECT_TRUE(LastError::has());
}

} // namespace
} // namespace SymbolTests
