/*
 * Checks which source polygons DataPolygonSpiltIdentify writes out, judged by the share of their
 * boundary that they have in common with reference polygons. Each case builds the source,
 * reference and output layers, runs process and compares the CODE values found in the output.
 * Refused runs are compared as well and must leave the output empty.
 */
#include "../attribute/AttributeTestSupport.h"

#include <CartoOps/polygoncut/DataPolygonSpiltIdentify.h>

namespace AttributeTests {
namespace {

using Vel::CartoKernel::DataPolygonSpiltIdentify;

class DataPolygonSpiltIdentifyTest : public AttributeTest {};

TEST_F(DataPolygonSpiltIdentifyTest, PolygonsSelectedByTheirCommonBoundary)
{
    // The square (0 0 10 10) has a boundary of 40; these references share
    // 10 + 10 + 4 = 24 of it (60 %).
    const std::vector<std::string> sixtyPercent{
        boxWkt(10, 0, 20, 10), boxWkt(0, -10, 10, 0), boxWkt(-5, 0, 0, 4)};
    const std::string square = boxWkt(0, 0, 10, 10);
    const std::string farSquare = boxWkt(100, 0, 110, 10);
    struct Case {
        const char* name;
        std::vector<std::string> sources;  // CODE 1, 2, ... in order
        std::vector<std::string> references;
        double rate;
        bool succeeds;
        std::vector<int> selected;
    };
    // The share must exceed the rate, not just reach it: a wholly shared boundary has a share of
    // 1, which passes 0.9 but not 1.0. A rate of 3.0 is cut to 1 and so selects nothing either.
    const std::vector<Case> cases{
        {"a rate of 0 is refused", {square}, sixtyPercent, 0.0, false, {}},
        {"a negative rate is refused", {square}, sixtyPercent, -0.5, false, {}},
        {"60 % common is selected at 0.5", {square, farSquare}, sixtyPercent, 0.5, true, {1}},
        {"60 % common is not selected at 0.7", {square}, sixtyPercent, 0.7, true, {}},
        {"a reference 0.5 away shares nothing", {square}, {boxWkt(10.5, 0, 20, 10)}, 0.01, true, {}},
        {"a reference farther than 1 is no candidate", {square}, {boxWkt(12, 0, 20, 10)}, 0.01, true, {}},
        {"a wholly shared boundary is selected below 1", {square}, {square}, 0.9, true, {1}},
        {"rate 1 selects none, not even the wholly shared", {square}, {square}, 1.0, true, {}},
        {"a rate above 1 is held at 1", {square}, {square}, 3.0, true, {}},
        {"a multipolygon is never written", {"MULTIPOLYGON(((0 0,10 0,10 10,0 10,0 0)),((30 0,40 0,40 10,30 10,30 0)))"},
            {square, boxWkt(30, 0, 40, 10)}, 0.5, true, {}},
    };
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string suffix = std::to_string(run++);
        std::vector<TopoOpsFeature> sourceRows;
        for (std::size_t i = 0; i < c.sources.size(); ++i)
            sourceRows.push_back({c.sources[i], static_cast<int>(i) + 1});
        std::vector<TopoOpsFeature> referenceRows;
        // References carry CODE 0 while sources start at 1, so a reference in the output would be
        // noticed.
        for (const std::string& wkt : c.references)
            referenceRows.push_back({wkt, 0});
        DataStore* sources = referencedLayer(("sources" + suffix).c_str(),
            c.sources[0][0] == 'M' ? Geometries::GeometryType_MultiPolygon : Geometries::GeometryType_Polygon,
            sourceRows);
        DataStore* references =
            referencedLayer(("references" + suffix).c_str(), Geometries::GeometryType_Polygon, referenceRows);
        DataStore* output = emptyLayer(("output" + suffix).c_str(), Geometries::GeometryType_Polygon);
        DataPolygonSpiltIdentify identify;
        identify.setSourceDataStore(sources);
        identify.setReferenceDataStore(references);
        identify.setOutputDataStore(output);
        identify.setLengthRate(c.rate);
        EXPECT_EQ(identify.process(), c.succeeds) << LastError::text();
        EXPECT_EQ(codesOf(output), c.selected);
    }
    DataPolygonSpiltIdentify unset;
    // With no layers and no rate set, process must report failure.
    EXPECT_FALSE(unset.process());
}

} // namespace
} // namespace AttributeTests
