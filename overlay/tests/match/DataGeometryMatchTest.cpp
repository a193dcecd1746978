// The geometry match index: building over several layers, searches by
// delegate points and by parts, name contents and ids, the delegate choice
// and clearing.

#include "MatchTestSupport.h"

#include <OverlayOps/match/DataGeometryMatch.h>

#include <cstring>
#include <string>

namespace OverlayOpsTests {
namespace {

using OverlayOps::DataGeometryMatch;
using GeoList = Geometries::GeoVectorT<Geometries::Geometry*>;

std::string geometryMatchRect(double x0, double y0, double x1, double y1)
{
    auto n = [](double v) { return std::to_string(v); };
    return "POLYGON ((" + n(x0) + " " + n(y0) + ", " + n(x1) + " " + n(y0) + ", " + n(x1) + " " + n(y1) + ", "
        + n(x0) + " " + n(y1) + ", " + n(x0) + " " + n(y0) + "))";
}

// The content of a copy, "<none>" without one.
std::string geometryMatchContentOf(const DataGeometryMatch& match, const Geometries::Geometry* copy)
{
    const char* content = nullptr;
    return match.searchNameContent(copy, content) ? std::string(content) : std::string("<none>");
}

class DataGeometryMatchTest : public MatchLayerTest {
protected:
    // One column NAME with polygons as given.
    DataStore* named(const char* layer, const std::vector<MatchLayerRow>& rows,
                     Geometries::GeometryType type = Geometries::GeometryType_Polygon)
    {
        return matchTextLayer(layer, type, {"NAME"}, rows);
    }
};

TEST_F(DataGeometryMatchTest, WithoutSourceLayersEverySearchIsEmpty)
{
    DataGeometryMatch match;
    match.addSourceLayer(nullptr);
    match.addNameField("NAME");
    EXPECT_TRUE(match.buildGeometryTree());
    EXPECT_EQ(match.getGeometrySize(), 0u);
    EXPECT_EQ(match.getNameIDInfoSize(), 0u);
    for (std::uint64_t i : {0u, 1u, 5u})
        EXPECT_EQ(match.getNameIDInfo(i), -1);
    GeoList found;
    auto query = wkt(geometryMatchRect(-100, -100, 100, 100));
    EXPECT_FALSE(match.searchGeometry(query.get(), found));
    EXPECT_TRUE(found.empty());
    int fid = 7, layer = 8, nameId = 9;
    EXPECT_FALSE(match.searchGeoInfo(query.get(), fid, layer));
    EXPECT_EQ(fid, 7);
    EXPECT_FALSE(match.searchGeoNameInfo(query.get(), nameId));
    EXPECT_EQ(nameId, -1);
    EXPECT_FALSE(match.searchGeoFromNameInfo(0, found));
    EXPECT_FALSE(match.searchNameIDFromContent("", nameId));
    EXPECT_EQ(match.getGeometryInfo(0), nullptr);
    EXPECT_EQ(match.searchDelegateGeometry(GeoList(), 0.5), nullptr);
}

// A three-part multipolygon: split into three copies of one origin, or kept
// whole with three delegate points, any of which a query may hold.
TEST_F(DataGeometryMatchTest, MultipolygonPartsAndDelegatePoints)
{
    const char* shape = "MULTIPOLYGON (((0 0, 2 0, 2 2, 0 2, 0 0)), ((10 0, 12 0, 12 2, 10 2, 10 0)),"
                        " ((20 0, 22 0, 22 2, 20 2, 20 0)))";
    struct Case {
        bool split;
        std::uint64_t copies;
        size_t keysPerCopy;
    };
    for (const Case& c : {Case{true, 3, 1}, Case{false, 1, 3}}) {
        SCOPED_TRACE(c.split ? "multi to single" : "kept whole");
        DataStore* store = matchTextLayer(c.split ? "split" : "whole", Geometries::GeometryType_MultiPolygon,
                                          {"NAME"}, {{{"x"}, shape}});
        ASSERT_NE(store, nullptr);
        DataGeometryMatch match;
        match.setMultiGeoToSingle(c.split);
        match.addSourceLayer(store);
        match.addNameField("NAME");
        ASSERT_TRUE(match.buildGeometryTree());
        ASSERT_EQ(match.getGeometrySize(), c.copies);
        for (std::uint64_t i = 0; i < c.copies; ++i) {
            Geometries::Geometry* copy = match.getGeometryInfo(i);
            int fid = -5, layer = -5;
            ASSERT_TRUE(match.searchGeoInfo(copy, fid, layer));
            EXPECT_EQ(fid, 1);
            EXPECT_EQ(layer, 0);
            EXPECT_EQ(geometryMatchContentOf(match, copy), "x");
            GeoList keys;
            ASSERT_TRUE(match.searchGeometryPoint(copy, keys));
            EXPECT_EQ(keys.size(), c.keysPerCopy);
            for (size_t k = 0; k < keys.size(); ++k)
                EXPECT_EQ(keys[k]->getGeometryType(), Geometries::GeometryType_Point);
        }
        // A query over the third polygon only.
        GeoList found;
        auto query = wkt(geometryMatchRect(19, -1, 23, 3));
        ASSERT_TRUE(match.searchGeometry(query.get(), found));
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0], match.getGeometryInfo(c.copies - 1));
        // Over all three: the whole copy comes once.
        auto all = wkt(geometryMatchRect(-1, -1, 23, 3));
        ASSERT_TRUE(match.searchGeometry(all.get(), found));
        EXPECT_EQ(found.size(), c.copies);
    }
}

// Delegate points on the query's boundary are not found; parts that only
// touch it are.
TEST_F(DataGeometryMatchTest, BoundaryPointsAreOutsideTouchingPartsInside)
{
    DataStore* points = named("points", {{{"p"}, "POINT (5 5)"}}, Geometries::GeometryType_Point);
    DataStore* squares = named("squares", {{{"s"}, "POLYGON ((10 0, 12 0, 12 2, 10 2, 10 0))"}});
    ASSERT_NE(points, nullptr);
    ASSERT_NE(squares, nullptr);
    struct Case {
        const char* what;
        DataStore* store;
        bool delegatePoints;
        std::string query;
        bool found;
    };
    const std::vector<Case> cases = {
        {"point on the edge", points, true, geometryMatchRect(5, 0, 8, 8), false},
        {"point on a corner", points, true, geometryMatchRect(5, 5, 8, 8), false},
        {"point inside", points, true, geometryMatchRect(4, 4, 8, 8), true},
        {"polygon's interior point outside", squares, true, geometryMatchRect(0, 0, 10, 2), false},
        {"touching part", squares, false, geometryMatchRect(0, 0, 10, 2), true},
        {"part apart", squares, false, geometryMatchRect(0, 0, 9, 2), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DataGeometryMatch match;
        match.setUseDelegatePoint(c.delegatePoints);
        match.addSourceLayer(c.store);
        ASSERT_TRUE(match.buildGeometryTree());
        GeoList found;
        auto query = wkt(c.query);
        EXPECT_EQ(match.searchGeometry(query.get(), found), c.found);
        EXPECT_EQ(found.size(), c.found ? 1u : 0u);
    }
}

// Name contents: shared across layers, joined by ",", empty pieces and empty
// contents, ids in first-met order and the content order of getNameIDInfo.
TEST_F(DataGeometryMatchTest, NameContentsAndIds)
{
    DataStore* first = matchTextLayer("first", Geometries::GeometryType_Polygon, {"A", "B"},
        {{{"b", "1"}, "POLYGON ((0 0, 1 0, 1 1, 0 1, 0 0))"},
         {{"x", ""}, "POLYGON ((2 0, 3 0, 3 1, 2 1, 2 0))"},
         {{"a", "1"}, "POLYGON ((4 0, 5 0, 5 1, 4 1, 4 0))"},
         {{"x", nullptr}, "POLYGON ((6 0, 7 0, 7 1, 6 1, 6 0))"}});
    DataStore* onlyB = matchTextLayer("onlyB", Geometries::GeometryType_Polygon, {"B"},
        {{{""}, "POLYGON ((8 0, 9 0, 9 1, 8 1, 8 0))"}});
    DataStore* second = matchTextLayer("second", Geometries::GeometryType_Polygon, {"A", "B"},
        {{{"b", "1"}, "POLYGON ((10 0, 11 0, 11 1, 10 1, 10 0))"}});
    DataStore* unnamed = matchTextLayer("unnamed", Geometries::GeometryType_Polygon, {"C"},
        {{{"c"}, "POLYGON ((12 0, 13 0, 13 1, 12 1, 12 0))"}});
    ASSERT_TRUE(first && onlyB && second && unnamed);

    DataGeometryMatch match;
    StoreCoreVectorT<DataStore*> layers;
    layers.push_back(first);
    layers.push_back(onlyB);
    match.setSourceLayers(layers);
    layers.clear();
    layers.push_back(second);
    layers.push_back(unnamed);
    match.setSourceLayers(layers); // appends
    match.addNameField("A");
    match.addNameField(nullptr);
    match.addNameField("");
    match.addNameField("B");
    ASSERT_TRUE(match.buildGeometryTree());
    ASSERT_EQ(match.getGeometrySize(), 7u);

    const std::vector<std::string> contents = {"b,1", "x,", "a,1", "x,", "", "b,1", "<none>"};
    const std::vector<int> nameIds = {0, 1, 2, 1, 3, 0, -1};
    const std::vector<int> layerOf = {0, 0, 0, 0, 1, 2, 3};
    for (std::uint64_t i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        Geometries::Geometry* copy = match.getGeometryInfo(i);
        EXPECT_EQ(geometryMatchContentOf(match, copy), contents[i]);
        int nameId = 42;
        EXPECT_EQ(match.searchGeoNameInfo(copy, nameId), nameIds[i] >= 0);
        EXPECT_EQ(nameId, nameIds[i]);
        int fid = -1, layer = -1;
        ASSERT_TRUE(match.searchGeoInfo(copy, fid, layer));
        EXPECT_EQ(layer, layerOf[i]);
    }
    // The schema's ignore flags are back as they were.
    for (DataStore* store : {first, onlyB, second, unnamed}) {
        for (std::uint64_t key = 0; key <= store->GetFeatureSchema()->GetMaxKey(); ++key) {
            if (const Field* field = store->GetFeatureSchema()->GetField(key)) {
                EXPECT_FALSE(field->IsIgnored()) << field->Name();
            }
        }
    }

    // Equal contents of two layers share their id; the copies come in layer order.
    GeoList shared;
    ASSERT_TRUE(match.searchGeoFromNameInfo(0, shared));
    ASSERT_EQ(shared.size(), 2u);
    EXPECT_EQ(shared[0], match.getGeometryInfo(0));
    EXPECT_EQ(shared[1], match.getGeometryInfo(5));
    EXPECT_FALSE(match.searchGeoFromNameInfo(4, shared));
    EXPECT_EQ(shared.size(), 2u);

    // Content order (bytes): "", "a,1", "b,1", "x,".
    ASSERT_EQ(match.getNameIDInfoSize(), 4u);
    EXPECT_EQ(match.getNameIDInfo(0), 3);
    EXPECT_EQ(match.getNameIDInfo(1), 2);
    EXPECT_EQ(match.getNameIDInfo(2), 0);
    EXPECT_EQ(match.getNameIDInfo(3), 1);
    EXPECT_EQ(match.getNameIDInfo(4), -1);
    int nameId = 9;
    EXPECT_TRUE(match.searchNameIDFromContent(nullptr, nameId));
    EXPECT_EQ(nameId, 3);
    EXPECT_TRUE(match.searchNameIDFromContent("x,", nameId));
    EXPECT_EQ(nameId, 1);
    nameId = 9;
    EXPECT_FALSE(match.searchNameIDFromContent("x", nameId));
    EXPECT_EQ(nameId, 9);
    const char* content = nullptr;
    const int id = 2;
    ASSERT_TRUE(match.searchNameContent(id, content));
    EXPECT_STREQ(content, "a,1");
    EXPECT_FALSE(match.searchNameContent(4, content));
}

TEST_F(DataGeometryMatchTest, FilterSelectionsRestrictTheLayer)
{
    DataStore* store = named("filtered", {{{"a"}, geometryMatchRect(0, 0, 1, 1).c_str()},
                                          {{"b"}, geometryMatchRect(2, 0, 3, 1).c_str()},
                                          {{"c"}, geometryMatchRect(4, 0, 5, 1).c_str()}});
    ASSERT_NE(store, nullptr);
    DataGeometryMatch match;
    match.addSourceLayer(store);
    match.addFilterSelections(store, idList({3, 1}));
    ASSERT_TRUE(match.buildGeometryTree());
    ASSERT_EQ(match.getGeometrySize(), 2u);
    int fid = -1, layer = -1;
    std::vector<int> fids;
    for (std::uint64_t i = 0; i < 2; ++i) {
        ASSERT_TRUE(match.searchGeoInfo(match.getGeometryInfo(i), fid, layer));
        fids.push_back(fid);
    }
    std::sort(fids.begin(), fids.end());
    EXPECT_EQ(fids, (std::vector<int>{1, 3}));
}

// The delegate rule over copies of known areas and names.
TEST_F(DataGeometryMatchTest, DelegateChoice)
{
    // Areas 20, 10 (name A), 30, 40 (name B), 50 (A), 50 (B), 5 (no name).
    DataStore* namedLayer = named("delegates", {{{"A"}, geometryMatchRect(0, 0, 20, 1).c_str()},
                                                {{"A"}, geometryMatchRect(0, 2, 10, 3).c_str()},
                                                {{"B"}, geometryMatchRect(0, 4, 30, 5).c_str()},
                                                {{"B"}, geometryMatchRect(0, 6, 40, 7).c_str()},
                                                {{"A"}, geometryMatchRect(0, 8, 50, 9).c_str()},
                                                {{"B"}, geometryMatchRect(0, 10, 50, 11).c_str()}});
    DataStore* plain = matchTextLayer("plain", Geometries::GeometryType_Polygon, {"C"},
                                      {{{"c"}, geometryMatchRect(0, 20, 5, 21).c_str()},
                                       {{"c"}, geometryMatchRect(0, 22, 9, 23).c_str()}});
    DataStore* lines = matchTextLayer("lines", Geometries::GeometryType_LineString, {"NAME"},
                                      {{{"l"}, "LINESTRING (0 0, 1 0)"}, {{"m"}, "LINESTRING (0 0, 9 0)"}});
    ASSERT_TRUE(namedLayer && plain && lines);

    DataGeometryMatch withNames;
    withNames.addSourceLayer(namedLayer);
    withNames.addSourceLayer(plain);
    withNames.addNameField("NAME");
    ASSERT_TRUE(withNames.buildGeometryTree());
    ASSERT_EQ(withNames.getGeometrySize(), 8u);
    DataGeometryMatch withoutNames;
    withoutNames.addSourceLayer(plain);
    withoutNames.addSourceLayer(lines);
    ASSERT_TRUE(withoutNames.buildGeometryTree());

    struct Case {
        const char* what;
        const DataGeometryMatch* match;
        std::vector<std::uint64_t> candidates;
        double ratio;
        std::uint64_t expected;
    };
    const std::vector<Case> cases = {
        {"all without name in a named index: the first", &withNames, {6, 7}, 1.0, 6},
        {"one name: its first whatever the areas", &withNames, {1, 0, 4}, 0.5, 1},
        {"totals 30 and 70: the largest single", &withNames, {0, 1, 2, 3}, 0.5, 3},
        {"two equal groups: the lower name id's first", &withNames, {5, 4}, 0.5, 4},
        {"no name fields: the largest", &withoutNames, {0, 1}, 0.5, 1},
        {"no name fields, lines: the first", &withoutNames, {3, 2}, 0.5, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GeoList list;
        for (std::uint64_t i : c.candidates)
            list.push_back(c.match->getGeometryInfo(i));
        EXPECT_EQ(c.match->searchDelegateGeometry(list, c.ratio), c.match->getGeometryInfo(c.expected));
    }
}

// clearGeometry leaves nothing pointing at released copies: a search after it
// finds nothing (AddressSanitizer watches the reads); reset keeps the flags.
TEST_F(DataGeometryMatchTest, ClearingAndReset)
{
    DataStore* store = named("cleared", {{{"a"}, geometryMatchRect(0, 0, 2, 2).c_str()},
                                         {{"b"}, geometryMatchRect(4, 0, 6, 2).c_str()}});
    ASSERT_NE(store, nullptr);
    for (bool delegatePoints : {true, false}) {
        SCOPED_TRACE(delegatePoints ? "delegate points" : "parts");
        DataGeometryMatch match;
        match.setUseDelegatePoint(delegatePoints);
        match.setMultiGeoToSingle(false);
        match.addSourceLayer(store);
        match.addNameField("NAME");
        ASSERT_TRUE(match.buildGeometryTree());
        auto query = wkt(geometryMatchRect(-1, -1, 7, 3));
        GeoList found;
        ASSERT_TRUE(match.searchGeometry(query.get(), found));
        ASSERT_EQ(found.size(), 2u);
        Geometries::Geometry* stale = found[0];

        match.clearGeometry();
        EXPECT_EQ(match.getGeometrySize(), 0u);
        EXPECT_FALSE(match.searchGeometry(query.get(), found));
        EXPECT_TRUE(found.empty());
        int nameId = 5;
        GeoList byName;
        EXPECT_FALSE(match.searchGeoNameInfo(stale, nameId));
        EXPECT_TRUE(match.searchGeoFromNameInfo(0, byName)); // the id is still in use
        EXPECT_TRUE(byName.empty());
        EXPECT_FALSE(match.searchGeometryPoint(stale, byName));
        // A build after clearing reads the layer again.
        ASSERT_TRUE(match.buildGeometryTree());
        EXPECT_EQ(match.getGeometrySize(), 2u);
        EXPECT_TRUE(match.searchGeometry(query.get(), found));
        EXPECT_EQ(found.size(), 2u);

        match.reset();
        EXPECT_EQ(match.getGeometrySize(), 0u);
        EXPECT_EQ(match.getNameIDInfoSize(), 0u);
        EXPECT_FALSE(match.searchGeometry(query.get(), found));
        EXPECT_EQ(match.getUseDelegatePoint(), delegatePoints);
        EXPECT_FALSE(match.getMultiGeoToSingle());
        ASSERT_TRUE(match.buildGeometryTree()); // no layers left
        EXPECT_EQ(match.getGeometrySize(), 0u);
    }
    DataGeometryMatch* made = DataGeometryMatch::create();
    ASSERT_NE(made, nullptr);
    DataGeometryMatch::destroy(made);
    EXPECT_EQ(made, nullptr);
}

} // namespace
} // namespace OverlayOpsTests
