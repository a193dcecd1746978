/*
 * Tests the writing of an angle in degrees, taken from reference lines, into a field of each
 * polygon they meet. Each test builds polygon and line layers from WKT, runs the operation with a
 * process mode and a field name, and reads the field back. Adding that field can replace the
 * result store, so the tests that name a new field take the store from the operation before
 * destroying it. The remaining tests cover an existing field, an empty field name and unsuitable
 * layers.
 */
#include "LineOrientTestSupport.h"

#include <RefineOps/LineOrient/DataPolygonDirRefPolyline.h>

#include <StoreCore/LastError.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace LineOrientTestSupport;
using Vel::RefineOps::DataPolygonDirRefPolyline;
using Vel::StoreCore::LastError;

const char* const kPolyDirSquare = "POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0))";
// Crosses the square from below to above, meeting the bottom edge at (5 0) and the top edge at (5
// 10).
const char* const kPolyDirVertical = "LINESTRING (5 -5, 5 15)";
// Passes through the corners (0 0) and (10 10), which gives a direction of 45 degrees.
const char* const kPolyDirDiagonal = "LINESTRING (-5 -5, 15 15)";
// Lies wholly within the square and does not touch its boundary, so there is no edge for it to
// meet.
const char* const kPolyDirInside = "LINESTRING (3 3, 7 4)";

class DataPolygonDirRefPolylineTest : public RefineOpsFolderTest {
public:
    DataPolygonDirRefPolylineTest() : RefineOpsFolderTest("refineops-polydir") {}

    // Every polygon carries the layer's name in NAME, so a result fed by several layers shows
    // where each feature came from.
    DataStore* polygons(const std::string& name, const std::vector<std::string>& shapes,
                        Vel::Geometries::GeometryType type = Vel::Geometries::GeometryType_Polygon)
    {
        std::vector<TextRow> rows;
        for (const std::string& shape : shapes)
            rows.push_back({shape, {name}});
        return textLayer(name, type, {"NAME"}, rows);
    }

    // The flag texts of the written polygons, in the order written.
    static std::vector<std::string> flags(DataStore* result, const char* field)
    {
        std::vector<std::string> out;
        for (const OsmFeature& feature : osmFeatures(result, field))
            out.push_back(feature.field);
        return out;
    }
};

TEST_F(DataPolygonDirRefPolylineTest, TheAngleComesFromTheLastReferenceLineByTheProcessMode)
{
    struct Case {
        const char* name;
        unsigned char mode;
        std::vector<std::string> lines;
        double expected;
    };
    // Shapefiles store outer rings clockwise: the bottom edge runs from
    // (10 0) to (0 0).
    const std::vector<Case> cases = {
        {"mode 0 writes 0", 0, {kPolyDirVertical}, 0},
        {"mode 2: from the start's polygon point to the end's", 2, {kPolyDirVertical}, 90},
        {"mode 1: the boundary segment the line meets", 1, {kPolyDirVertical}, 180},
        {"of two reference lines the last wins", 2, {kPolyDirVertical, kPolyDirDiagonal}, 45},
        {"bit 1 with no boundary hit keeps 0", 1, {kPolyDirInside}, 0},
        {"bit 1 with no boundary hit keeps the angle found so far", 1, {kPolyDirVertical, kPolyDirInside}, 180},
        {"bit 1 wins over bit 2", 3, {kPolyDirVertical}, 180},
    };
    for (std::size_t k = 0; k < cases.size(); ++k) {
        const Case& c = cases[k];
        SCOPED_TRACE(c.name);
        DataStore* square = polygons("p" + std::to_string(k), {kPolyDirSquare});
        DataStore* result = emptyLike(square, m_data + "/r" + std::to_string(k) + ".shp");
        DataPolygonDirRefPolyline* op = DataPolygonDirRefPolyline::create();
        op->addPolygonLayer(square);
        op->addLineLayer(lineLayer("l" + std::to_string(k), c.lines));
        op->addResultLayer(result);
        op->setProcessMode(c.mode);
        op->setFlagField("DIR");
        ASSERT_TRUE(op->process()) << LastError::text();
        // The operation may have put another store in place of result when it added DIR. The swap
        // has to be recorded in m_stores and the pointer renewed before destroy(), as the list is
        // read from the operation.
        result = adoptReplacedIn(m_stores, result, op->getResultDataStores()[0]);
        DataPolygonDirRefPolyline::destroy(op);
        const std::vector<std::string> written = flags(result, "DIR");
        ASSERT_EQ(written.size(), 1u);
        // The angle is stored as text, so it is parsed and compared with a tolerance; the raw text
        // is printed on failure.
        EXPECT_NEAR(std::strtod(written[0].c_str(), nullptr), c.expected, 1e-9) << written[0];
    }
}

TEST_F(DataPolygonDirRefPolylineTest, PartsAreJudgedAloneAndLayersShareOneResultField)
{
    // A multi polygon whose second part no line meets, and two single
    // polygon layers, into one result.
    DataStore* multi = polygons("multi",
                                {"MULTIPOLYGON (((0 0, 10 0, 10 10, 0 10, 0 0)), ((50 0, 60 0, 60 10, 50 10, 50 0)))"},
                                Vel::Geometries::GeometryType_MultiPolygon);
    DataStore* second = polygons("second", {kPolyDirSquare});
    // The second polygon here and the second part of the multi polygon lie away from the line at x
    // 5. Of the five polygon parts in the three layers, three are met by it.
    DataStore* third = polygons("third", {kPolyDirSquare, "POLYGON ((80 0, 90 0, 90 10, 80 10, 80 0))"});
    DataStore* result = emptyLike(second, m_data + "/result.shp");
    DataPolygonDirRefPolyline* op = DataPolygonDirRefPolyline::create();
    // Three polygon layers share one line layer and one result, so the lists need not be of equal
    // length.
    for (DataStore* layer : {multi, second, third})
        op->addPolygonLayer(layer);
    op->addLineLayer(lineLayer("lines", {kPolyDirVertical}));
    op->addResultLayer(result);
    op->setProcessMode(2);
    op->setFlagField("DIR");
    ASSERT_TRUE(op->process()) << LastError::text();
    result = adoptReplacedIn(m_stores, result, op->getResultDataStores()[0]);
    DataPolygonDirRefPolyline::destroy(op);
    const Vel::StoreCore::FeatureSchema* schema = result->GetFeatureSchema();
    // FEA_UID, NAME, DIR and the geometry: the field was made once.
    EXPECT_EQ(schema->GetFieldCount(), 4u);
    const int dir = schema->GetFieldIndex("DIR");
    ASSERT_GE(dir, 0);
    // A field the operation makes itself is a string of length 64, even though it holds a number.
    EXPECT_EQ(schema->GetField(static_cast<std::uint64_t>(dir))->Datatype(), Vel::StoreCore::DataType_String);
    EXPECT_EQ(schema->GetField(static_cast<std::uint64_t>(dir))->Length(), 64);
    // The parts that no line meets are left out and do not appear with an angle of 0.
    EXPECT_EQ(flags(result, "DIR"), (std::vector<std::string>{"90", "90", "90"}));
    // "|multi" appears once, so the multi polygon is split and just the part that was met is
    // written.
    EXPECT_EQ(featureKeysOf(result, {"NAME"}), (std::multiset<std::string>{"|multi", "|second", "|third"}));
}

TEST_F(DataPolygonDirRefPolylineTest, AnExistingFieldKeepsItsTypeAndAnEmptyNameWritesNone)
{
    // A schema whose CODE field holds integers, released by the schema's own destroy function when
    // the test ends.
    std::unique_ptr<FeatureSchema, void (*)(FeatureSchema*)> schema(codeSchema(Vel::Geometries::GeometryType_Polygon),
                                                                    FeatureSchema::DestroyFeatureSchema);
    DataStore* coded = keep(OverlayOps::DataStoreSetup::createConnectionAndDataStore(
        DatastoreType_SHP, (m_data + "/coded.shp").c_str(), "coded", schema.get(), "", SpatialReferenceType_Uknown,
        true, false));
    ASSERT_NE(coded, nullptr);
    {
        Feature feature(-1, "", coded->GetFeatureSchema());
        feature.AddAttribute(coded->GetFeatureSchema()->GetFieldIndex("CODE"), Variant(7));
        // release() gives the geometry up to the feature, which must then be the one to free it.
        feature.SetGeometry(wkt(kPolyDirSquare).release(), true);
        ASSERT_GE(coded->InsertFeature(&feature), 0);
    }
    // The field name also goes into the file and layer names, which keeps the two runs apart, the
    // empty name giving plain "r.shp" and "l".
    for (const char* field : {"CODE", ""}) {
        SCOPED_TRACE(field);
        DataStore* result = emptyLike(coded, m_data + "/r" + std::string(field) + ".shp");
        DataPolygonDirRefPolyline* op = DataPolygonDirRefPolyline::create();
        op->addPolygonLayer(coded);
        op->addLineLayer(lineLayer("l" + std::string(field), {kPolyDirVertical}));
        op->addResultLayer(result);
        op->setProcessMode(2);
        op->setFlagField(field);
        ASSERT_TRUE(op->process()) << LastError::text();
        DataPolygonDirRefPolyline::destroy(op);
        // No field is added in either run, so result is read directly and keeps the three fields
        // it was made with.
        EXPECT_EQ(result->GetFeatureSchema()->GetFieldCount(), 3u);
        const StoreContent content = contentOf(result);
        ASSERT_EQ(content.codes.size(), 1u);
        // Naming CODE overwrites the 7 with the angle 90, stored as an integer. With an empty name
        // the polygon is still written and its 7 survives.
        EXPECT_EQ(content.codes.begin()->second, *field != '\0' ? 90 : 7);
    }
}

TEST_F(DataPolygonDirRefPolylineTest, MissingLayersAreRefusedAndPolygonsWithoutLinesAreNotWritten)
{
    DataStore* square = polygons("square", {kPolyDirSquare});
    DataStore* result = emptyLike(square, m_data + "/result.shp");
    DataPolygonDirRefPolyline* op = DataPolygonDirRefPolyline::create();
    op->addPolygonLayer(square);
    op->addResultLayer(result);
    // A polygon layer and a result without any line layer are refused.
    EXPECT_FALSE(op->process());
    op->addLineLayer(lineLayer("far", {"LINESTRING (50 50, 60 60)"}));
    // The same operation is used again after the refusal. A line layer among the polygon layers
    // does not make it fail; its features are passed over.
    op->addPolygonLayer(lineLayer("notpolygons", {kPolyDirVertical}));
    EXPECT_TRUE(op->process()) << LastError::text();
    DataPolygonDirRefPolyline::destroy(op);
    // The reference line from (50 50) does not meet the square, and a polygon without a line is
    // left out of the result, so a successful run can write nothing.
    EXPECT_TRUE(contentOf(result).geometries.empty());
}

} // namespace
