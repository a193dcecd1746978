/*
 * Checks which lines and polygon parts the selection writes for given length and area limits, and
 * in what order. One mixed layer serves as source throughout, so each case differs in its limits
 * and an optional where text. Multi-part features are split, and each part is measured by itself
 * and carries its feature's attributes. The last test covers refused setups, and a run that
 * succeeds without writing anything.
 */
#include "RoadFeatureTestSupport.h"

#include <CartoOps/roadfeature/RoadBridgeSelection.h>

#include <type_traits>

namespace RoadFeatureTests {
namespace {

using Vel::CartoKernel::RoadBridgeSelection;

static_assert(!std::is_copy_constructible<RoadBridgeSelection>::value, "one owner of the store lists");

class RoadBridgeSelectionTest : public RoadFeatureTest {
protected:
    // Lines of lengths 10 and 30, polygons of areas 4 and 100 (the second
    // with a part of 4 beside it), a two-part line, a point.
    DataStore* bridges(const std::string& name)
    {
        // The expected lists rest on these measures: lines of 10, 30, 5 and 40, squares of area 4,
        // 100 and 4 with perimeters 8, 40 and 8. The point is never expected in a result.
        return namedLayer(name.c_str(), Geometries::GeometryType_Unknow,
                          {{"LINESTRING(0 0,10 0)", 1, "short"},
                           {"LINESTRING(0 10,30 10)", 2, "long"},
                           {"POLYGON((0 20,2 20,2 22,0 22,0 20))", 3, "small"},
                           {"MULTIPOLYGON(((0 30,10 30,10 40,0 40,0 30)),((20 30,22 30,22 32,20 32,20 30)))", 4,
                            "large"},
                           {"MULTILINESTRING((0 50,5 50),(0 60,40 60))", 5, "parts"},
                           {"POINT(0 70)", 6, "point"}});
    }
};

// Which parts are written, with their features' attributes.
TEST_F(RoadBridgeSelectionTest, PartsReachingBothLimitsAreWrittenWithTheirAttributes)
{
    struct Case {
        const char* what;
        double limitLength;
        double limitArea;
        const char* where; // null: no selection
        std::vector<std::string> written;
    };
    const std::vector<std::string> everyPart = {
        "LINESTRING(0 0,10 0)", "LINESTRING(0 10,30 10)", "POLYGON((0 20,2 20,2 22,0 22,0 20))",
        "POLYGON((0 30,10 30,10 40,0 40,0 30))", "POLYGON((20 30,22 30,22 32,20 32,20 30))",
        "LINESTRING(0 50,5 50)", "LINESTRING(0 60,40 60)"};
    // With both limits at 20 and 35, the line of 30 passes the first but fails the second, while
    // the line of 40 passes both because a line's length is held against the area limit too. The
    // large square passes with perimeter 40 and area 100. With a length limit of 10, the 2 by 2
    // squares drop out, and so does the line part of 5.
    const Case cases[] = {
        {"limits 0 write every line and polygon part", 0, 0, nullptr, everyPart},
        {"negative limits count as none", -1, -1, nullptr, everyPart},
        {"a length equal to the limit is selected", 10, 0, nullptr,
         {"LINESTRING(0 0,10 0)", "LINESTRING(0 10,30 10)", "POLYGON((0 30,10 30,10 40,0 40,0 30))",
          "LINESTRING(0 60,40 60)"}},
        {"the large part of a multipolygon", 0, 50, nullptr,
         {"POLYGON((0 30,10 30,10 40,0 40,0 30))"}},
        // The area limit applies to lines too, the length limit to polygons.
        {"both limits on every part", 20, 35, nullptr, {"POLYGON((0 30,10 30,10 40,0 40,0 30))", "LINESTRING(0 60,40 60)"}},
        {"an area equal to the limit", 0, 100, nullptr, {"POLYGON((0 30,10 30,10 40,0 40,0 30))"}},
        {"a where text matching nothing reads the layer whole", 0, 50, "\"CODE\" = 99",
         {"POLYGON((0 30,10 30,10 40,0 40,0 30))"}},
        {"a where text limits the features read", 0, 0, "\"CODE\" = 2", {"LINESTRING(0 10,30 10)"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string tag = std::to_string(n++);
        DataStore* source = bridges("rbsBridges" + tag);
        DataStore* result = resultLayer(("rbsResult" + tag).c_str(), Geometries::GeometryType_Unknow);
        RoadBridgeSelection op;
        op.addOriginDataStore(source);
        op.addResultDataStore(result);
        op.setLimitLength(c.limitLength);
        op.setLimtArea(c.limitArea);
        // The expected shapes are the source parts unchanged, so a buffer distance of 50 must not
        // alter what is written.
        op.setBufferDis(50);
        // A null where text registers no selection at all, which is a different setup from a text
        // that matches nothing.
        if (c.where != nullptr)
            op.addSelections(source, c.where);
        LastError::clear();
        ASSERT_TRUE(op.exportResultData()) << c.what << ": " << LastError::text();
        EXPECT_EQ(wktsOf(result), normalised(c.written)) << c.what;
    }

    // Attributes travel with the part, and runs write in one order.
    DataStore* source = bridges("rbsOrder");
    // Each run is kept as a map from FID to name and shape, so comparing two runs also compares
    // the FIDs the parts were given.
    std::vector<std::map<int, std::string>> runs;
    for (int run = 0; run < 2; ++run) {
        DataStore* result = resultLayer(("rbsOrderResult" + std::to_string(run)).c_str(),
                                        Geometries::GeometryType_Unknow);
        // No limits are set here, and the seven names expected below show that the defaults let
        // each line and polygon part through.
        RoadBridgeSelection op;
        op.addOriginDataStore(source);
        op.addResultDataStore(result);
        ASSERT_TRUE(op.exportResultData()) << LastError::text();
        std::map<int, std::string> names = fieldTextsByFid(result, "NAME");
        std::map<int, std::string> shapes = wktByFid(result);
        std::map<int, std::string> both;
        for (const auto& entry : names)
            both[entry.first] = entry.second + " " + shapes[entry.first];
        runs.push_back(both);
    }
    EXPECT_EQ(runs[0], runs[1]);
    std::vector<std::string> order;
    // The name ends at the first space, which works because none of the names contains one. The
    // map iterates by FID, so this lists the parts in FID order; "large" and "parts" appear twice
    // because their features have two parts.
    for (const auto& entry : runs[0])
        order.push_back(entry.second.substr(0, entry.second.find(' ')));
    EXPECT_EQ(order, (std::vector<std::string>{"short", "long", "small", "large", "large", "parts", "parts"}));
}

// Refusals before anything is written; an empty selection is no failure.
TEST_F(RoadBridgeSelectionTest, MissingOrShortResultListsAreRefusedBeforeWriting)
{
    DataStore* first = bridges("rbsBadFirst");
    DataStore* second = bridges("rbsBadSecond");
    DataStore* result = resultLayer("rbsBadResult", Geometries::GeometryType_Unknow);
    {
        RoadBridgeSelection op;
        op.addOriginDataStore(first);
        LastError::clear();
        EXPECT_FALSE(op.exportResultData()) << "no result";
        EXPECT_TRUE(LastError::has());
    }
    {
        RoadBridgeSelection op;
        op.addResultDataStore(result);
        EXPECT_FALSE(op.exportResultData()) << "no bridges";
    }
    {
        // One result per origin is required, so two origins with a single result are refused.
        RoadBridgeSelection op;
        op.addOriginDataStore(first);
        op.addOriginDataStore(second);
        op.addResultDataStore(result);
        LastError::clear();
        EXPECT_FALSE(op.exportResultData()) << "two origins, one result";
        EXPECT_TRUE(LastError::has());
    }
    // The result layer was passed to two of the refused runs above and must still be empty before
    // the accepted run below uses it.
    EXPECT_EQ(featureCountOf(result), 0u);
    RoadBridgeSelection op;
    op.addOriginDataStore(first);
    op.addResultDataStore(result);
    // A limit of 1000 lies above the longest line, 40, and the largest area, 100, so nothing
    // qualifies and the run still answers true.
    op.setLimitLength(1000);
    EXPECT_TRUE(op.exportResultData()) << "nothing large enough";
    EXPECT_EQ(featureCountOf(result), 0u);
}

} // namespace
} // namespace RoadFeatureTests
