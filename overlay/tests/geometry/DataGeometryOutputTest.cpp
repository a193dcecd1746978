// The collector that writes new geometries of source features into result
// layers: routing by source layer, unique mode, info fields, skipped groups
// and reported write failures.

#include "GeometryOutputTestSupport.h"

#include <OverlayOps/geometry/DataGeometryOutput.h>

#include <OverlayOps/DataStoreImport.h>
#include <OverlayOps/DataStoreSetup.h>

#include <IO/StringConvert.h>
#include <StoreTools/DataStoreStream.h>
#include <StoreCore/LastError.h>

#include <map>

namespace GeometryOutputTests {

using OverlayOps::DataGeometryOutput;

namespace {

// Points (s, 1) and (s, 2) with CODE 100 s + 1 and 100 s + 2.
std::vector<SourceFeature> sourcePoints(int s)
{
    return {{100 * s + 1, "a" + std::to_string(s), "POINT (" + std::to_string(s) + " 1)"},
            {100 * s + 2, "b" + std::to_string(s), "POINT (" + std::to_string(s) + " 2)"}};
}

std::vector<std::pair<int, std::string>> codesAndWkt(const std::vector<Written>& written)
{
    std::vector<std::pair<int, std::string>> out;
    for (const Written& w : written)
        out.emplace_back(w.code, w.wkt);
    return out;
}

} // namespace

class DataGeometryOutputTest : public GeometryLayerTest {
protected:
    // Geometries the collector is given; they outlive each test's writes.
    const Geometries::Geometry* keep(const std::string& text)
    {
        m_geometries.push_back(wkt(text));
        return m_geometries.back().get();
    }

    std::vector<GeometryPtr> m_geometries;
};

// One result layer takes every source's geometries, grouped by source layer
// index whatever the order they were added in; one result layer per source
// keeps them apart.
TEST_F(DataGeometryOutputTest, RoutesGeometriesBySourceLayerIndex)
{
    struct Add {
        int layer, fid;
        std::string wkt;
    };
    struct Case {
        const char* label;
        int sources, results;
        std::vector<Add> adds;
        std::vector<std::vector<std::pair<int, std::string>>> expected;
    };
    const std::vector<Case> cases = {
        {"one result layer for three sources", 3, 1,
         {{2, 1, "POINT (21 1)"}, {0, 2, "POINT (2 2)"}, {1, 1, "POINT (11 1)"}, {0, 1, "POINT (1 1)"}},
         {{{1, "POINT (1 1)"}, {2, "POINT (2 2)"}, {101, "POINT (11 1)"}, {201, "POINT (21 1)"}}}},
        {"one result layer per source", 2, 2,
         {{1, 2, "POINT (12 2)"}, {0, 1, "POINT (1 1)"}},
         {{{1, "POINT (1 1)"}}, {{102, "POINT (12 2)"}}}},
    };
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ++run;
        DataGeometryOutput output;
        for (int s = 0; s < c.sources; ++s)
            output.addSourceLayer(layer(("src" + std::to_string(run) + "_" + std::to_string(s)).c_str(),
                                        Geometries::GeometryType_Point, sourcePoints(s)));
        std::vector<DataStore*> results;
        for (int r = 0; r < c.results; ++r) {
            results.push_back(layer(("res" + std::to_string(run) + "_" + std::to_string(r)).c_str(),
                                    Geometries::GeometryType_Point, {}));
            output.addResultLayer(results.back());
        }
        for (const Add& add : c.adds)
            output.addGeometry(keep(add.wkt), add.fid, add.layer);
        ASSERT_TRUE(output.outPutGeometry()) << LastError::text();
        for (size_t r = 0; r < results.size(); ++r) {
            std::vector<std::pair<int, std::string>> expected;
            for (const auto& e : c.expected[r])
                expected.emplace_back(e.first, canonical(e.second));
            EXPECT_EQ(codesAndWkt(readBack(results[r])), expected) << "result layer " << r;
        }
    }
}

// Several geometries under one key: all written without unique mode; in
// unique mode the longest line or largest area (the first on a tie), while
// points are all kept.
TEST_F(DataGeometryOutputTest, KeepsOneGeometryPerKeyInUniqueMode)
{
    const std::string area10 = "POLYGON ((0 0, 10 0, 10 1, 0 1, 0 0))";
    const std::string area12 = "POLYGON ((0 0, 12 0, 12 1, 0 1, 0 0))";
    const std::string area10b = "POLYGON ((20 0, 25 0, 25 2, 20 2, 20 0))";
    struct Case {
        const char* label;
        bool unique;
        Geometries::GeometryType type;
        std::vector<std::string> added, written;
    };
    const std::vector<Case> cases = {
        {"two points without unique mode", false, Geometries::GeometryType_Point,
         {"POINT (1 1)", "POINT (2 2)"}, {"POINT (1 1)", "POINT (2 2)"}},
        {"two polygons without unique mode", false, Geometries::GeometryType_Polygon,
         {area12, area10}, {area12, area10}},
        {"larger area added second", true, Geometries::GeometryType_Polygon, {area10, area12}, {area12}},
        {"larger area added first", true, Geometries::GeometryType_Polygon, {area12, area10}, {area12}},
        {"equal areas keep the first", true, Geometries::GeometryType_Polygon, {area10, area10b}, {area10}},
        {"longer line wins", true, Geometries::GeometryType_LineString,
         {"LINESTRING (0 0, 3 0)", "LINESTRING (0 0, 0 5)", "LINESTRING (0 0, 4 0)"}, {"LINESTRING (0 0, 0 5)"}},
        {"points are all kept", true, Geometries::GeometryType_Point,
         {"POINT (1 1)", "POINT (2 2)"}, {"POINT (1 1)", "POINT (2 2)"}},
    };
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ++run;
        const std::string point = c.type == Geometries::GeometryType_Point ? "POINT (0 0)"
            : c.type == Geometries::GeometryType_Polygon                   ? area10
                                                                           : "LINESTRING (0 0, 1 1)";
        DataStore* source = layer(("src" + std::to_string(run)).c_str(), c.type, {{7, "seven", point}});
        DataStore* result = layer(("res" + std::to_string(run)).c_str(), c.type, {});
        DataGeometryOutput output;
        output.setUniqueGeometryInfo(c.unique);
        output.addSourceLayer(source);
        output.addResultLayer(result);
        for (const std::string& text : c.added)
            output.addGeometry(keep(text), 1, 0);
        ASSERT_TRUE(output.outPutGeometry()) << LastError::text();
        std::vector<std::pair<int, std::string>> expected;
        for (const std::string& text : c.written)
            expected.emplace_back(7, canonical(text));
        const std::vector<Written> written = readBack(result);
        EXPECT_EQ(codesAndWkt(written), expected);
        for (const Written& w : written)
            EXPECT_EQ(w.name, "seven");
    }
}

// The tables survive a write (a second call writes everything again) and
// reset keeps the unique flag for the next run.
TEST_F(DataGeometryOutputTest, WritesAgainOnSecondCallAndResetKeepsUniqueMode)
{
    const Geometries::GeometryType polygon = Geometries::GeometryType_Polygon;
    const std::string area10 = "POLYGON ((0 0, 10 0, 10 1, 0 1, 0 0))";
    const std::string area12 = "POLYGON ((0 0, 12 0, 12 1, 0 1, 0 0))";
    DataStore* source = layer("src", polygon, {{7, "seven", area10}});
    DataStore* result = layer("res", polygon, {});
    DataGeometryOutput output;
    output.setUniqueGeometryInfo(true);
    output.addSourceLayer(source);
    output.addResultLayer(result);
    output.addGeometry(keep(area10), 1, 0);
    output.addGeometry(keep(area12), 1, 0);
    ASSERT_TRUE(output.outPutGeometry());
    ASSERT_TRUE(output.outPutGeometry());
    EXPECT_EQ(readBack(result).size(), 2u);

    output.reset();
    EXPECT_FALSE(output.outPutGeometry()) << "reset forgets layers and geometries";
    DataStore* second = layer("res2", polygon, {});
    output.addSourceLayer(source);
    output.addResultLayer(second);
    output.addGeometry(keep(area10), 1, 0);
    output.addGeometry(keep(area12), 1, 0);
    ASSERT_TRUE(output.outPutGeometry());
    const std::vector<Written> written = readBack(second);
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].wkt, canonical(area12));
}

// Info values go into existing fields in the field's type (ChangeAttribute
// replaces the copied source value) and into new String fields of length
// 1024; a short info list is padded with empty texts; a geometry without
// infos keeps the source values; the first info list of a pointer stays.
TEST_F(DataGeometryOutputTest, WritesInfoValuesIntoExistingAndNewFields)
{
    const Geometries::GeometryType point = Geometries::GeometryType_Point;
    DataStore* source = layer("src", point,
                              {{7, "seven", "POINT (0 0)"}, {8, "eight", "POINT (1 0)"}, {9, "nine", "POINT (2 0)"}});
    DataStore* result = layer("res", point, {});
    const uint64_t fieldsBefore = result->GetFeatureSchema()->GetFieldCount();
    DataGeometryOutput output;
    output.addSourceLayer(source);
    output.addResultLayer(result);
    output.addResultInfoField("NOTE");
    output.addResultInfoField(nullptr);
    output.addResultInfoField("");
    output.addResultInfoField("CODE");
    EXPECT_EQ(output.infoFieldNames(), (std::vector<std::string>{"NOTE", "CODE"}));

    const Geometries::Geometry* g1 = keep("POINT (10 0)");
    const Geometries::Geometry* g2 = keep("POINT (11 0)");
    const Geometries::Geometry* g3 = keep("POINT (12 0)");
    output.addGeometry(g1, 1, 0);
    output.addGeometry(g2, 2, 0);
    output.addGeometry(g3, 3, 0);
    output.addGeometryInfo(g1, std::vector<std::string>{"hello", "42"});
    // One value for two fields: CODE gets the value of an empty text, not
    // the copied source value.
    output.setGeometryInfo(g2, "first");
    output.setGeometryInfo(g2, "second");
    output.addGeometryInfo(g2, std::vector<const char*>{"third", "98"});
    ASSERT_TRUE(output.outPutGeometry()) << LastError::text();

    DataStore* written = output.getResultLayers()[0];
    const FeatureSchema* schema = written->GetFeatureSchema();
    EXPECT_EQ(schema->GetFieldCount(), fieldsBefore + 1);
    const int noteKey = schema->GetFieldIndex("NOTE");
    ASSERT_GE(noteKey, 0);
    EXPECT_EQ(schema->GetField(static_cast<uint64_t>(noteKey))->Datatype(), DataType_String);
    EXPECT_EQ(schema->GetField(static_cast<uint64_t>(noteKey))->Length(), 1024);

    const std::vector<Written> back = readBack(written, {"NOTE"});
    ASSERT_EQ(back.size(), 3u);
    EXPECT_EQ(back[0].code, 42);
    EXPECT_EQ(back[0].extra[0], "hello");
    EXPECT_EQ(back[1].code, StoreTools::DataStoreStream::getVariantValue(DataType_Int32, "").toInt32());
    EXPECT_NE(back[1].code, 8);
    EXPECT_EQ(back[1].extra[0], "first");
    EXPECT_EQ(back[2].code, 9);
    EXPECT_EQ(back[2].extra[0], "");
    for (size_t i = 0; i < back.size(); ++i)
        EXPECT_EQ(back[i].name, (std::vector<std::string>{"seven", "eight", "nine"})[i]);
}

// A result layer in the local code page finds an info field named in UTF-8
// and gets the value in its code page.
TEST_F(DataGeometryOutputTest, FindsInfoFieldOfLocalCodePageLayerByUtf8Name)
{
    const char* utf8Name = "名称";
    const char* utf8Value = "王府";
    auto local = [](const char* text) {
        char* converted = IO::StringConvert::convertUTF8_To_Ascii(text);
        std::string result = converted != nullptr ? converted : "";
        IO::StringConvert::freeString(converted);
        return result;
    };
    ASSERT_FALSE(local(utf8Name).empty());
    DataStore* source = layer("src", Geometries::GeometryType_Point, {{7, "seven", "POINT (0 0)"}});
    std::unique_ptr<FeatureSchema> schema(codeNameSchema(Geometries::GeometryType_Point));
    schema->SetStringEncoding(Encoding_ASCII);
    schema->AddField(4, Field::CreateField(local(utf8Name).c_str(), "", DataType_String, 40, 0, ""), true);
    DataStore* result = sqliteLayer("res", schema.get(), "", SpatialReferenceType_Uknown, false);
    ASSERT_NE(result, nullptr);
    ASSERT_EQ(result->GetFeatureSchema()->GetStringEncoding(), Encoding_ASCII);
    const uint64_t fieldsBefore = result->GetFeatureSchema()->GetFieldCount();

    DataGeometryOutput output;
    output.addSourceLayer(source);
    output.addResultLayer(result);
    output.addResultInfoField(utf8Name);
    const Geometries::Geometry* g = keep("POINT (5 5)");
    output.addGeometry(g, 1, 0);
    output.setGeometryInfo(g, utf8Value);
    ASSERT_TRUE(output.outPutGeometry()) << LastError::text();
    EXPECT_EQ(output.getResultLayers()[0]->GetFeatureSchema()->GetFieldCount(), fieldsBefore);
    const std::vector<Written> back = readBack(output.getResultLayers()[0], {local(utf8Name)});
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].extra[0], local(utf8Value));
}

// Nothing to write is refused with a reason; groups whose source or result
// layer is missing are skipped while the others are written.
TEST_F(DataGeometryOutputTest, RefusesEmptyInputAndSkipsGroupsWithoutLayers)
{
    const Geometries::GeometryType point = Geometries::GeometryType_Point;
    DataStore* source = layer("src", point, sourcePoints(0));
    DataStore* result = layer("res", point, {});
    const Geometries::Geometry* g = keep("POINT (9 9)");
    struct Case {
        const char* label;
        bool sources, results, geometries;
    };
    for (const Case& c : {Case{"no source layer", false, true, true}, Case{"no result layer", true, false, true},
                          Case{"no geometry", true, true, false}}) {
        SCOPED_TRACE(c.label);
        DataGeometryOutput output;
        if (c.sources)
            output.addSourceLayer(source);
        if (c.results)
            output.addResultLayer(result);
        if (c.geometries)
            output.addGeometry(g, 1, 0);
        LastError::clear();
        EXPECT_FALSE(output.outPutGeometry());
        EXPECT_TRUE(LastError::has());
    }
    EXPECT_TRUE(readBack(result).empty());

    // Sources [src, null, src2] with one result layer per source, the third
    // one null.
    DataStore* source2 = layer("src2", point, sourcePoints(2));
    DataStore* result1 = layer("res1", point, {});
    DataGeometryOutput output;
    output.setSourceLayers(storeList({source, nullptr, source2}));
    output.setResultLayers(storeList({result, result1, nullptr}));
    output.addGeometry(keep("POINT (1 1)"), 1, 0);
    output.addGeometry(keep("POINT (2 2)"), 99, 0); // no such feature
    output.addGeometry(keep("POINT (3 3)"), 1, 1);  // null source layer
    output.addGeometry(keep("POINT (4 4)"), 1, 2);  // null result layer
    output.addGeometry(keep("POINT (5 5)"), 1, 7);  // no such source layer
    output.addGeometry(nullptr, 2, 0);
    EXPECT_TRUE(output.outPutGeometry()) << LastError::text();
    EXPECT_EQ(codesAndWkt(readBack(result)), (std::vector<std::pair<int, std::string>>{{1, canonical("POINT (1 1)")}}));
    EXPECT_TRUE(readBack(result1).empty());
}

// A write the result layer refuses, or an info field it cannot take, makes
// the call fail with a reason naming the layer; what could be written is
// written.
TEST_F(DataGeometryOutputTest, ReportsRefusedWritesAndInfoFields)
{
    const Geometries::GeometryType point = Geometries::GeometryType_Point;
    DataStore* source = layer("src", point, sourcePoints(0));
    ASSERT_NE(layer("res", point, {}), nullptr);
    // The same layer opened again for reading only.
    DataStore* readOnly = static_cast<DataStore*>(OverlayOps::DataStoreImport::loadDataStoreFromXML(
        nullptr, (m_folder + "/data.sqlite;res").c_str(), false, false, DatastoreType_Sqlite, Encoding_UTF8));
    ASSERT_NE(readOnly, nullptr);
    m_stores.push_back(readOnly);
    {
        DataGeometryOutput output;
        output.addSourceLayer(source);
        output.addResultLayer(readOnly);
        output.addGeometry(keep("POINT (5 5)"), 1, 0);
        LastError::clear();
        EXPECT_FALSE(output.outPutGeometry());
        EXPECT_NE(LastError::text().find("result layer res"), std::string::npos) << LastError::text();
    }
    if (!m_haveShapefiles)
        GTEST_SKIP() << "the shapefile provider is not built";
    // A dBASE table cuts field names after ten characters: the field made
    // for the info cannot be found under its name, so its values are lost.
    std::unique_ptr<FeatureSchema> schema(codeNameSchema(point));
    DataStore* shapefile = OverlayOps::DataStoreSetup::createConnectionAndDataStore(
        DatastoreType_SHP, (m_folder + "/out.shp").c_str(), "out", schema.get(), "", SpatialReferenceType_Uknown,
        true, false);
    ASSERT_NE(shapefile, nullptr) << LastError::text();
    m_stores.push_back(shapefile);
    DataGeometryOutput output;
    output.addSourceLayer(source);
    output.addResultLayer(shapefile);
    output.addResultInfoField("NOTE");
    output.addResultInfoField("DISTANCE_TO_ROAD");
    const Geometries::Geometry* g = keep("POINT (5 5)");
    output.addGeometry(g, 2, 0);
    output.addGeometryInfo(g, std::vector<std::string>{"kept", "12.5"});
    LastError::clear();
    EXPECT_FALSE(output.outPutGeometry());
    EXPECT_NE(LastError::text().find("DISTANCE_TO_ROAD"), std::string::npos) << LastError::text();
    m_stores.back() = output.getResultLayers()[0];
    const std::vector<Written> back = readBack(output.getResultLayers()[0], {"NOTE"});
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].code, 2);
    EXPECT_EQ(back[0].extra[0], "kept");
}

} // namespace GeometryOutputTests
