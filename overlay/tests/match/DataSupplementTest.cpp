// Supplementing missing features: the copy of supplement layers alone, the
// geometric rule for polygons, lines and multipart features, the uncovered
// pieces of partly missing lines, the identity rule, values matched by
// field name, and failures.

#include "MatchTestSupport.h"

#include "../operator/OperatorRunSupport.h"

#include <OverlayOps/match/DataSupplement.h>
#include <OverlayOps/operator/OperatorFrame.h>

#include <Algorithm/geom/GeometryAlgorithm.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace OverlayOpsTests {
namespace {

using OverlayOps::DataSupplement;

// (TAG, length or area) of each feature of the layer, sorted by TAG.
std::vector<std::pair<std::string, double> > supplementWritten(DataStore* store)
{
    const int key = store->GetFeatureSchema()->GetFieldIndex("TAG");
    std::vector<std::pair<std::string, double> > rows;
    EXPECT_TRUE(OverlayOps::readBlocks(store, nullptr, [&](int, Feature& feature) {
        const char* text = feature.Attributemap().find(key) ? feature.Attributemap().at(key).toString() : nullptr;
        const Geometries::Geometry* g = feature.GetGeometry();
        const double measure = g->getGeometryType() == Geometries::GeometryType_Polygon
            ? Algorithm::GeometryAlgorithm::cacGeometryArea(g)
            : Algorithm::GeometryAlgorithm::cacGeometryLength(g);
        rows.emplace_back(text != nullptr ? text : "", std::round(measure * 1000) / 1000);
        return true;
    }));
    std::sort(rows.begin(), rows.end());
    return rows;
}

typedef std::vector<std::pair<std::string, double> > SupplementRows;

class DataSupplementTest : public MatchLayerTest {
protected:
    DataStore* lines(const char* name, const std::vector<std::pair<const char*, const char*> >& rows)
    {
        std::vector<MatchLayerRow> table;
        for (const auto& row : rows)
            table.push_back({{row.first}, row.second});
        return matchTextLayer(name, Geometries::GeometryType_LineString, {"TAG"}, table);
    }
    DataStore* polygons(const char* name, const std::vector<std::pair<const char*, const char*> >& rows)
    {
        std::vector<MatchLayerRow> table;
        for (const auto& row : rows)
            table.push_back({{row.first}, row.second});
        return matchTextLayer(name, Geometries::GeometryType_Polygon, {"TAG"}, table);
    }
};

TEST_F(DataSupplementTest, GeometricRule)
{
    struct Case {
        const char* name;
        bool polygon;
        std::vector<std::pair<const char*, const char*> > source;
        std::vector<std::pair<const char*, const char*> > supplement;
        SupplementRows written;
    };
    const std::vector<Case> cases = {
        {"a polygon whose interior point lies in a source polygon is not missing", true,
         {{"p", "POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0))"}},
         {{"q", "POLYGON ((2 2, 8 2, 8 9, 2 9, 2 2))"}, {"r", "POLYGON ((50 0, 52 0, 52 2, 50 2, 50 0))"}},
         {{"r", 4}}},
        {"a line of about the source's length writes nothing", false, {{"a", "LINESTRING (30 0, 40 0)"}},
         {{"s1", "LINESTRING (30 0, 40.5 0)"}}, {}},
        {"a longer line writes its uncovered piece", false, {{"a", "LINESTRING (0 0, 10 0)"}},
         {{"s2", "LINESTRING (0 0, 20 0)"}}, {{"s2", 10}}},
        {"a line covered half by one source line and half by another writes nothing", false,
         {{"a", "LINESTRING (0 0, 10 0)"}, {"b", "LINESTRING (10 0, 20 0)"}}, {{"s", "LINESTRING (0 0, 20 0)"}}, {}},
        {"a multipart feature is judged part by part", false, {{"a", "LINESTRING (0 0, 10 0)"}},
         {{"m", "MULTILINESTRING ((0 0, 10 0), (50 0, 53 0), (60 0, 64 0))"}}, {{"m", 3}, {"m", 4}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DataStore* source = c.polygon ? polygons("source", c.source) : lines("source", c.source);
        DataStore* supplement = c.polygon ? polygons("supplement", c.supplement) : lines("supplement", c.supplement);
        DataStore* result = c.polygon ? polygons("result", {}) : lines("result", {});
        DataSupplement op;
        op.addSourceLayer(source);
        op.addSupplementLayer(nullptr);
        op.addSupplementLayer(supplement);
        op.setResultLayer(result);
        op.setBufferWidth(1.0);
        op.setProcessMode(2); // no identity field: the geometric rule
        ASSERT_TRUE(op.process()) << LastError::text();
        EXPECT_EQ(supplementWritten(result), c.written);
    }
}

TEST_F(DataSupplementTest, SupplementLayersAloneAreCopiedWithTheirValuesByName)
{
    DataStore* supplement = lines("supplement", {{"a", "LINESTRING (0 0, 1 0)"}, {"b", "LINESTRING (0 1, 2 1)"},
                                                 {"c", "LINESTRING (0 2, 3 2)"}});
    // The result has another field before TAG.
    DataStore* result = matchTextLayer("result", Geometries::GeometryType_LineString, {"OTHER", "TAG"}, {});
    DataSupplement op;
    op.addSupplementLayer(supplement);
    op.addSupplementFilterSelections(supplement, idList({1, 3}));
    op.setResultLayer(result);
    ASSERT_TRUE(op.process()) << LastError::text();
    EXPECT_EQ(supplementWritten(result), (SupplementRows{{"a", 1}, {"c", 3}}));

    // Through the geometric rule too.
    DataStore* source = lines("source", {{"x", "LINESTRING (100 0, 101 0)"}});
    DataStore* result2 = matchTextLayer("result2", Geometries::GeometryType_LineString, {"OTHER", "TAG"}, {});
    DataSupplement geometric;
    geometric.addSourceLayer(source);
    geometric.addSupplementLayer(supplement);
    geometric.setResultLayer(result2);
    ASSERT_TRUE(geometric.process());
    EXPECT_EQ(supplementWritten(result2), (SupplementRows{{"a", 1}, {"b", 2}, {"c", 3}}));
}

TEST_F(DataSupplementTest, IdentityRule)
{
    DataStore* source = matchTextLayer("source", Geometries::GeometryType_LineString, {"CODE", "TAG"},
        {{{"k1", "x"}, "LINESTRING (0 0, 1 0)"}, {{"k2", "y"}, "LINESTRING (0 1, 1 1)"}});
    DataStore* noField = matchTextLayer("nofield", Geometries::GeometryType_LineString, {"TAG"},
        {{{"n"}, "LINESTRING (50 0, 51 0)"}});
    DataStore* supplement = matchTextLayer("supplement", Geometries::GeometryType_LineString, {"CODE", "TAG"},
        {{{"k1", "far"}, "LINESTRING (90 0, 91 0)"}, {{"k3", "new"}, "LINESTRING (0 0, 1 0)"}});
    for (unsigned char mode : {3, 2}) {
        SCOPED_TRACE(int(mode));
        DataStore* result = matchTextLayer(mode == 3 ? "result3" : "result2", Geometries::GeometryType_LineString,
                                           {"CODE", "TAG"}, {});
        DataSupplement op;
        op.addSourceLayer(source);
        op.addSupplementLayer(noField);
        op.addSupplementLayer(supplement);
        op.setResultLayer(result);
        op.setProcessMode(mode);
        op.setIdentityField(mode == 3 ? "CODE" : "");
        ASSERT_TRUE(op.process()) << LastError::text();
        // By identity: k1 is known however far away, k3 is new though it lies
        // on a source line, and the layer without the field copies nothing.
        // By geometry: what lies off the source.
        EXPECT_EQ(supplementWritten(result),
                  mode == 3 ? (SupplementRows{{"new", 1}}) : (SupplementRows{{"far", 1}, {"n", 1}}));
    }
}

TEST_F(DataSupplementTest, Failures)
{
    DataStore* source = lines("source", {{"a", "LINESTRING (0 0, 1 0)"}});
    DataStore* supplement = lines("supplement", {{"b", "LINESTRING (50 0, 51 0)"}, {"c", "LINESTRING (60 0, 61 0)"}});
    DataStore* result = lines("result", {});
    {
        DataSupplement op;
        op.setResultLayer(result);
        EXPECT_FALSE(op.process());
        EXPECT_NE(LastError::text().find("no source or supplement"), std::string::npos) << LastError::text();
        op.addSupplementLayer(supplement);
        op.setResultLayer(nullptr);
        EXPECT_FALSE(op.process());
        EXPECT_NE(LastError::text().find("no result layer"), std::string::npos) << LastError::text();
    }
    for (unsigned char mode : {1, 3}) {
        SCOPED_TRACE(int(mode));
        OperatorRunSupport::RefusingStore refusing(result, 0);
        DataSupplement op;
        op.addSourceLayer(source);
        op.addSupplementLayer(supplement);
        op.setResultLayer(&refusing);
        op.setProcessMode(mode);
        op.setIdentityField("TAG");
        EXPECT_FALSE(op.process());
        EXPECT_NE(LastError::text().find("no room"), std::string::npos) << LastError::text();
    }
}

} // namespace
} // namespace OverlayOpsTests
