/*
 * Checks that PolygonAttributeMerge gathers the REF values of the sources related to a polygon,
 * combines their codes and writes the value of the combined code into a result layer. Each case
 * builds a source, a polygon and an empty result layer, registers the same code table and compares
 * the REF texts of the two written polygons. The polygon layer is input; the result layer is what
 * gets read.
 */
#include "AttributeTestSupport.h"

#include <CartoOps/attribute/PolygonAttributeMerge.h>

namespace AttributeTests {
namespace {

using Vel::CartoKernel::PolygonAttributeMerge;

class PolygonAttributeMergeTest : public AttributeTest {};

TEST_F(PolygonAttributeMergeTest, CodesOfTheSourcesCombinedIntoTheValue)
{
    const std::string left = boxWkt(0, 0, 10, 10);
    const std::string right = boxWkt(20, 0, 30, 10);
    struct Case {
        const char* name;
        std::vector<AttributeRow> sources;  // REF
        int association;
        bool zeroRegistered;
        bool otherOrder;  // the polygon layer holds REF after another field
        std::vector<std::string> values;  // REF of the written left and right polygons
    };
    // A has code 1 and B code 2; together they give 3, which is registered as AB. Q has no code,
    // so A stays alone. For types 3 and 4 the box from x = 8 to 12 has 4 of its 8 area units
    // inside the left polygon, exactly the ratio 0.5, and is not counted: the share must exceed
    // the ratio.
    const std::vector<Case> cases{
        {"points A and B in a polygon give AB, no source leaves the value",
            {{"POINT(2 2)", {"A"}}, {"POINT(5 5)", {"B"}}, {"POINT(22 2)", {"B"}}}, 2, false, false, {"AB", "B"}},
        {"no source and code 0 unregistered keeps the value", {{"POINT(50 50)", {"A"}}}, 2, false, false,
            {"old", "old"}},
        {"code 0 registered is written where no source is", {{"POINT(2 2)", {"A"}}}, 2, true, false, {"A", "none"}},
        {"a value without a code adds nothing", {{"POINT(2 2)", {"A"}}, {"POINT(3 3)", {"Q"}}}, 2, false, false,
            {"A", "old"}},
        {"the polygon layer's own field order", {{"POINT(2 2)", {"A"}}, {"POINT(3 3)", {"B"}}}, 2, false, true,
            {"AB", "old"}},
        {"type 3: polygons mostly inside", {{boxWkt(1, 1, 3, 3), {"A"}}, {boxWkt(8, 1, 12, 3), {"B"}}}, 3, false,
            false, {"A", "old"}},
        {"type 4 as type 3", {{boxWkt(1, 1, 3, 3), {"A"}}, {boxWkt(8, 1, 12, 3), {"B"}}}, 4, false, false,
            {"A", "old"}},
    };
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string suffix = std::to_string(run++);
        // The third letter tells POINT from POLYGON. The first row decides for the whole layer, so
        // a case needs at least one source and must not mix the two kinds.
        DataStore* sources = fieldLayer(("sources" + suffix).c_str(),
            c.sources[0].wkt[0] == 'P' && c.sources[0].wkt[1] == 'O' && c.sources[0].wkt[2] == 'I'
                ? Geometries::GeometryType_Point
                : Geometries::GeometryType_Polygon,
            {{"REF", DataType_String}}, c.sources);
        std::vector<AttributeField> fields{{"REF", DataType_String}};
        std::vector<AttributeRow> rows{{left, {"old"}}, {right, {"old"}}};
        if (c.otherOrder) {
            // Moves REF to index 1 in the polygon and result layers while it stays at index 1 less
            // in the sources, so one layer's field index cannot serve for the other.
            fields = {{"OTHER", DataType_String}, {"REF", DataType_String}};
            rows = {{left, {"x", "old"}}, {right, {"x", "old"}}};
        }
        DataStore* polygons = fieldLayer(("polygons" + suffix).c_str(), Geometries::GeometryType_Polygon, fields, rows);
        DataStore* result = fieldLayer(("result" + suffix).c_str(), Geometries::GeometryType_Polygon, fields, {});
        PolygonAttributeMerge merge;
        merge.addSrcDataStore(sources);
        merge.addPolygonDataStore(polygons);
        merge.addResultDataStore(result);
        merge.setRefField("REF");
        merge.setAssociationType(c.association);
        merge.setAreaRatio(0.5);
        merge.addAttributeValueMap(1, "A");
        merge.addAttributeValueMap(2, "B");
        merge.addAttributeValueMap(3, "AB");
        // A second value for code 3; the cases still expect AB, so the first registration has to
        // hold.
        merge.addAttributeValueMap(3, "again");
        merge.addAttributeValueMap(4, "");
        if (c.zeroRegistered)
            merge.addAttributeValueMap(0, "none");
        ASSERT_TRUE(merge.process()) << LastError::text();
        EXPECT_EQ(textsOf(result, "REF"), c.values);
        if (c.otherOrder) {
            // Fields other than the merged one are carried over to the result unchanged.
            EXPECT_EQ(textsOf(result, "OTHER"), (std::vector<std::string>{"x", "x"}));
        }
    }
    PolygonAttributeMerge empty;
    EXPECT_FALSE(empty.process());
}

} // namespace
} // namespace AttributeTests
