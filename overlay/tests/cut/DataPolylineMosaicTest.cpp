// The polyline mosaic: polygons cut by mosaic lines, the pieces' identities
// from reference polygons or their sources, the result store pairing, and
// what is written unchanged.

#include "../match/MatchTestSupport.h"
#include "../operator/OperatorRunSupport.h"

#include <OverlayOps/cut/DataPolylineMosaic.h>
#include <OverlayOps/fusion/FusionValues.h>

#include <Algorithm/geom/GeometryAlgorithm.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace OverlayOpsTests {
namespace {

using OverlayOps::DataPolylineMosaic;

// (NAME, area) of every feature, sorted.
std::vector<std::pair<std::string, double>> polylineMosaicRows(DataStore* store)
{
    std::vector<std::pair<std::string, double>> rows;
    const int name = store->GetFeatureSchema()->GetFieldIndex("NAME");
    // The store keeps one reading position, so it is rewound before the loop to see all features
    // and again after it for the next reader.
    store->ResetReading();
    while (Feature* feature = store->GetNextFeature()) {
        const std::string text = name >= 0 && feature->Attributemap().find(name)
            ? OverlayOps::variantToString(feature->Attributemap().at(name))
            : "";
        // -1 marks a missing geometry, which must not look like the real area 0 that the flat
        // polygon is expected to give.
        rows.emplace_back(text, feature->GetGeometry() != nullptr
                                    ? Algorithm::GeometryAlgorithm::cacGeometryArea(feature->GetGeometry())
                                    : -1.0);
        // The loop has to release what GetNextFeature hands out; name and area are copied before
        // that.
        Feature::DestroyFeature(feature);
    }
    store->ResetReading();
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Builds layers with the one text field NAME; an empty row list gives a result layer. Lines are
// all named road, a name no expected row holds, so a piece that took its identity from a line
// would show up.
class DataPolylineMosaicTest : public MatchLayerTest {
protected:
    DataStore* polygons(const std::string& name, const std::vector<std::pair<const char*, const char*>>& rows)
    {
        std::vector<MatchLayerRow> made;
        for (const auto& [value, shape] : rows)
            made.push_back({{value}, shape});
        return matchTextLayer(name.c_str(), Geometries::GeometryType_Polygon, {"NAME"}, made);
    }
    DataStore* lines(const std::string& name, const std::vector<const char*>& shapes)
    {
        std::vector<MatchLayerRow> made;
        for (const char* shape : shapes)
            made.push_back({{"road"}, shape});
        return matchTextLayer(name.c_str(), Geometries::GeometryType_LineString, {"NAME"}, made);
    }
};

constexpr const char* kPolylineMosaicSquare = "POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0))";

TEST_F(DataPolylineMosaicTest, PiecesTakeTheirSourceOrReferenceIdentity)
{
    typedef std::vector<std::pair<std::string, double>> Rows;
    struct Case {
        const char* name;
        const char* polygon;
        std::vector<const char*> roads;
        bool reference;
        Rows expected;
    };
    // The road at x 5 halves the square into 5 x 10 = 50 on each side. With references, left spans
    // x -1 to 5 and names the left half; the right half lies in no reference polygon and keeps a.
    // The road at x 10 runs along the side and splits nothing, so 100 stays whole. The last
    // polygon folds back along y 0, yields no pieces and is written with area 0 rather than lost.
    const Case cases[] = {
        {"crossed by one road", kPolylineMosaicSquare, {"LINESTRING (5 -1, 5 11)"}, false, {{"a", 50}, {"a", 50}}},
        {"touched along its side", kPolylineMosaicSquare, {"LINESTRING (10 -1, 10 11)"}, false, {{"a", 100}}},
        {"no road near", kPolylineMosaicSquare, {"LINESTRING (50 -1, 50 11)"}, false, {{"a", 100}}},
        {"pieces by reference", kPolylineMosaicSquare, {"LINESTRING (5 -1, 5 11)"}, true, {{"a", 50}, {"left", 50}}},
        {"a cut without pieces", "POLYGON ((0 0, 10 0, 5 0, 0 0))", {"LINESTRING (5 -1, 5 11)"}, false, {{"a", 0}}},
    };
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++run;
        const std::string n = std::to_string(run);
        DataPolylineMosaic mosaic;
        mosaic.addOriginDataStore(polygons("mosaicsrc" + n, {{"a", c.polygon}}));
        mosaic.addMosaicDataStore(lines("mosaicroads" + n, c.roads));
        if (c.reference)
            mosaic.addRefEntityDataStore(polygons("mosaicref" + n, {{"left", "POLYGON ((-1 -1, 5 -1, 5 11, -1 11, -1 -1))"},
                                                                    {"far", "POLYGON ((40 0, 41 0, 41 1, 40 1, 40 0))"}}));
        DataStore* result = polygons("mosaicres" + n, {});
        mosaic.addResultDataStore(result);
        ASSERT_TRUE(mosaic.process()) << LastError::text();
        // Rows come back ordered by name, then area, so the expected rows have to be written in
        // that order, a before left.
        const Rows rows = polylineMosaicRows(result);
        // ASSERT rather than EXPECT, because with more rows than expected the loop would index
        // past the end of c.expected.
        ASSERT_EQ(rows.size(), c.expected.size());
        for (size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i].first, c.expected[i].first);
            EXPECT_NEAR(rows[i].second, c.expected[i].second, 1e-9);
        }
    }
}

TEST_F(DataPolylineMosaicTest, ResultStoresPairWithOriginStores)
{
    struct Case {
        int results;
        std::vector<size_t> counts; // features per result store
    };
    // Three origins with one square each, cut in two, give 6 pieces. One result takes all 6; of
    // two results the first takes the 2 pieces of one origin and the last the 4 of the other two.
    // Fewer results than origins is thus a valid setup here.
    const Case cases[] = {{1, {6}}, {2, {2, 4}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.results);
        const std::string n = std::to_string(c.results);
        DataPolylineMosaic mosaic;
        for (int i = 0; i < 3; ++i)
            mosaic.addOriginDataStore(polygons("pairsrc" + n + std::to_string(i), {{"a", kPolylineMosaicSquare}}));
        mosaic.addMosaicDataStore(lines("pairroads" + n, {"LINESTRING (5 -1, 5 11)"}));
        std::vector<DataStore*> results;
        for (int i = 0; i < c.results; ++i) {
            results.push_back(polygons("pairres" + n + std::to_string(i), {}));
            mosaic.addResultDataStore(results.back());
        }
        ASSERT_TRUE(mosaic.process()) << LastError::text();
        for (size_t i = 0; i < results.size(); ++i)
            EXPECT_EQ(polylineMosaicRows(results[i]).size(), c.counts[i]) << i;
    }
}

TEST_F(DataPolylineMosaicTest, FailuresAreReported)
{
    DataPolylineMosaic mosaic;
    EXPECT_FALSE(mosaic.process());
    DataStore* source = polygons("failsrc", {{"a", kPolylineMosaicSquare}, {"b", "POLYGON ((20 0, 30 0, 30 10, 20 10, 20 0))"}});
    mosaic.addOriginDataStore(source);
    EXPECT_FALSE(mosaic.process()) << "no mosaic store";
    mosaic.addMosaicDataStore(lines("failroads", {"LINESTRING (5 -1, 5 11)"}));
    DataStore* result = polygons("failres", {});
    // Takes one write and refuses the next. The cut square a alone yields two pieces, so the limit
    // is passed whatever the order of a and b.
    OperatorRunSupport::RefusingStore refusing(result, 1);
    mosaic.addResultDataStore(&refusing);
    EXPECT_FALSE(mosaic.process());
    // The failed calls above may have left a text of their own, so a non-empty text would prove
    // nothing; the word looked for ties the error to the refused write.
    EXPECT_NE(LastError::text().find("refusing"), std::string::npos) << LastError::text();
}

} // namespace
} // namespace OverlayOpsTests
