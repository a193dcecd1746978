/*
 * Checks how GeometrySptialInfo counts source features related to the polygons of a statistic
 * layer, and how it compares such counts with a reference layer. The first test drives process
 * through a table of association types, buffers, field types and selections, then reads the count
 * field back from the result layer. The second drives process2, which needs a debug folder with a
 * reference shapefile in it before it succeeds and writes a text report.
 */
#include "AttributeTestSupport.h"

#include <CartoOps/attribute/GeometrySptialInfo.h>

#include <filesystem>

namespace AttributeTests {
namespace {

using Vel::CartoKernel::GeometrySptialInfo;

class GeometrySptialInfoTest : public AttributeTest {};

// No field type given: the count goes into a new Double field.
constexpr int kTypeUnset = -1;

// The statistic layer has two polygons, and no source box touches the second one, so its expected
// text is 0, or the old 5 where a selection leaves it out.
TEST_F(GeometrySptialInfoTest, RelatedFeaturesCounted)
{
    struct Case {
        const char* name;
        std::vector<std::string> sources;
        bool sourceTwice;
        int association;
        // Least share of a source's area that must lie inside the polygon for types 3 and 4. With
        // 0.5, the box "inside" counts in full, "mostlyIn" has 8 of 10 (0.8) and counts, and
        // "across" has 4 of 12 (about 0.33) and does not, which gives 2.
        double areaRatio;
        double bufferWidth;
        int fieldType;
        bool existingDouble;  // the statistic layer has NUM as a Double holding 5
        const char* where;    // a selection of the statistic layer, or null
        std::vector<std::string> counts;  // of the polygons (0 0 10 10) and (20 0 30 10)
        DataType type;
    };
    const std::string inside = boxWkt(2, 2, 4, 4);
    const std::string across = boxWkt(8, 2, 14, 4);  // 2 of its 12 inside the first polygon
    const std::string mostlyIn = boxWkt(6, 2, 11, 4);  // 8 of 10 inside
    const std::string near = boxWkt(10.5, 2, 12, 4);   // 0.5 off the first polygon
    // Given twice, the two intersecting sources count 2 x 2 = 4. The near box starts at x = 10.5,
    // so a buffer of 1 bridges the gap of 0.5 to the polygon's edge at 10. A selection that
    // matches no feature is not the same as no selection: both old values of 5 stay.
    const std::vector<Case> cases{
        {"a polygon related to nothing gets 0, Int32 for type 0", {inside}, false, 1, 0, 0, 0, false, nullptr,
            {"1", "0"}, DataType_Int32},
        {"a source layer given twice counts twice", {inside, across}, true, 1, 0, 0, 0, false, nullptr, {"4", "0"},
            DataType_Int32},
        {"type 3: inside or mostly inside by the area ratio", {inside, across, mostlyIn}, false, 3, 0.5, 0, 0,
            false, nullptr, {"2", "0"}, DataType_Int32},
        {"type 4 as type 3", {inside, across, mostlyIn}, false, 4, 0.5, 0, 0, false, nullptr, {"2", "0"},
            DataType_Int32},
        {"without a buffer the near feature is not counted", {near}, false, 1, 0, 0, 0, false, nullptr, {"0", "0"},
            DataType_Int32},
        {"a buffer of 1 counts it under Intersects", {near}, false, 1, 0, 1, 0, false, nullptr, {"1", "0"},
            DataType_Int32},
        {"an existing Double field receives a double", {inside}, false, 1, 0, 0, 0, true, nullptr, {"1", "0"},
            DataType_Double},
        {"the type unset makes a Double field", {inside}, false, 1, 0, 0, kTypeUnset, false, nullptr, {"1", "0"},
            DataType_Double},
        {"an empty selection leaves every feature as it was", {inside}, false, 1, 0, 0, 0, true, "CODE = 99",
            {"5", "5"}, DataType_Double},
        {"a selection counts its features only", {inside}, false, 1, 0, 0, 0, true, "CODE = 1", {"1", "5"},
            DataType_Double},
    };
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string suffix = std::to_string(run++);
        std::vector<AttributeRow> sourceRows;
        for (const std::string& wkt : c.sources)
            sourceRows.push_back({wkt, {"0"}});
        DataStore* sources = fieldLayer(("sources" + suffix).c_str(), Geometries::GeometryType_Polygon,
            {{"CODE", DataType_Int32}}, sourceRows);
        std::vector<AttributeField> fields{{"CODE", DataType_Int32}};
        if (c.existingDouble)
            fields.push_back({"NUM", DataType_Double});
        // The second value, 5, reaches the layer just when NUM was added above, because fieldLayer
        // ignores values beyond the field list.
        DataStore* statistic = fieldLayer(("statistic" + suffix).c_str(), Geometries::GeometryType_Polygon, fields,
            {{boxWkt(0, 0, 10, 10), {"1", "5"}}, {boxWkt(20, 0, 30, 10), {"2", "5"}}});
        GeometrySptialInfo info;
        info.addSrcDataStore(sources);
        if (c.sourceTwice)
            info.addSrcDataStore(sources);
        info.addPolygonDataStore(statistic);
        // The selection applies to the statistic layer, not to the sources, and is set after that
        // layer was added.
        if (c.where != nullptr)
            info.addSrsDataStoreSelection(statistic, c.where);
        info.setNumberField("NUM");
        info.setAssociationType(c.association);
        info.setAreaRatio(c.areaRatio);
        info.setBufferWidth(c.bufferWidth);
        // Left uncalled for kTypeUnset, so that the class's own default decides the type of the
        // new field.
        if (c.fieldType != kTypeUnset)
            info.setFieldType(c.fieldType);
        ASSERT_TRUE(info.process()) << LastError::text();
        // The counts are read from the layer that process reports as its result.
        DataStore* counted = info.getResultDataStores()[0];
        EXPECT_EQ(textsOf(counted, "NUM"), c.counts);
        // A count of 1 reads "1" from an Int32 and from a Double field alike, so the type needs
        // its own check. An existing Double stays Double even though type 0 was asked for.
        EXPECT_EQ(typeOf(counted, "NUM"), c.type);
    }
    // With no source and no polygon layer, process reports failure.
    GeometrySptialInfo empty;
    EXPECT_FALSE(empty.process());
}

TEST_F(GeometrySptialInfoTest, ComparisonReportOnlyInTheDebugFolder)
{
    // The reference layer below is created as a shapefile, so the test cannot run without that
    // provider.
    if (!m_haveShapefiles)
        GTEST_SKIP() << "the shapefile provider is not built";
    // Source features carry their count in NUM; the reference layer holds
    // the counts to compare with.
    const std::vector<AttributeField> fields{{"NUM", DataType_Int32}};
    DataStore* sources = fieldLayer("sources", Geometries::GeometryType_Polygon, fields,
        {{boxWkt(2, 2, 4, 4), {"3"}}, {boxWkt(5, 5, 6, 6), {"7"}}});
    DataStore* statistic = fieldLayer("statistic", Geometries::GeometryType_Polygon, fields, {{boxWkt(0, 0, 10, 10), {"0"}}});
    GeometrySptialInfo info;
    info.addSrcDataStore(sources);
    info.addPolygonDataStore(statistic);
    info.setNumberField("NUM");
    // Without a debug folder process2 fails and must leave no report behind in the test's folder.
    EXPECT_FALSE(info.process2());
    EXPECT_TRUE(filesStartingWith(m_folder, "spatialinfo").empty());

    const std::string debug = m_folder + "/debug";
    std::filesystem::create_directory(debug);
    info.setDebugFolder(debug.c_str());
    EXPECT_FALSE(info.process2()) << "no reference layer yet";
    // process2 is told the folder and nothing else about the reference, so the file name
    // reference.shp is part of what is tested.
    DataStore* reference = OverlayOps::DataStoreSetup::createConnectionAndDataStore(
        sources, (debug + "/reference.shp").c_str(), "reference", DatastoreType_SHP, true, false, nullptr);
    ASSERT_NE(reference, nullptr);
    Feature feature(-1, "", reference->GetFeatureSchema());
    feature.AddAttribute(reference->GetFeatureSchema()->GetFieldIndex("NUM"), Variant(1));
    // The same box as the first source, so that one matches; the source at (5 5, 6 6) has no
    // counterpart and its 7 stays out of the report.
    feature.SetGeometry(GeosBridge::GeometryAlgo::geometryFromWKT(boxWkt(2, 2, 4, 4).c_str()), true);
    ASSERT_GE(reference->InsertFeature(&feature), 0);
    // The reference is released before process2 runs, which has to open it from the folder.
    ASSERT_TRUE(OverlayOps::DataStoreImport::releaseDataStoreAndConnection(reference, true));

    ASSERT_TRUE(info.process2()) << LastError::text();
    std::ifstream in(debug + "/spatialinfo.txt");
    const std::string report((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The store assigned the id on insert, so it is read back for the expected text. With one
    // match the summed and the largest difference are both 3 - 1 = 2.
    const int fid = featureIdsOf(statistic)[0];
    // One of the two sources matches a reference feature: 3 against 1.
    EXPECT_EQ(report,
        "feature id:" + std::to_string(fid)
            + "\nmatch number:1\ndouble delta value:2.000000\nmax delta value:2.000000\n"
              "index delta value:0,3.000000,1.000000,2.000000\n\n");
}

} // namespace
} // namespace AttributeTests
