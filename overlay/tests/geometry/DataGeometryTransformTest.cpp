// Copies of layers with every geometry moved, scaled and turned by fixed
// amounts or by field values, coordinate scaling, and re-projection.

#include "GeometryOutputTestSupport.h"

#include <OverlayOps/geometry/DataGeometryProcess.h>
#include <OverlayOps/geometry/DataGeometryTransform.h>

#include <Geometries/Point.h>

#include <cmath>
#include <functional>

namespace GeometryOutputTests {

using OverlayOps::DataGeometryProcess;
using OverlayOps::DataGeometryTransform;

namespace {

// The x and y of each vertex in order, the form in which the expected and the written geometries
// are compared.
typedef std::vector<std::pair<double, double>> Vertices;

// Parses the text and flattens the geometry into its points, whatever its type, so that points and
// lines go through the same comparison. Numbers can then be held against a tolerance, which a
// comparison of WKT texts would not allow.
Vertices verticesOf(const std::string& text)
{
    GeometryPtr geometry = wkt(text);
    Geometries::GeoVectorT<Geometries::Point> points;
    DataGeometryProcess::getGeometryPoints(geometry.get(), points);
    Vertices out;
    for (const Geometries::Point& p : points)
        out.emplace_back(p.getX(), p.getY());
    return out;
}

// Compares the written features with the expected texts by position, so the order of the features
// matters as well as their vertices. A failed ASSERT leaves only this helper; the calling test
// goes on, and the label says which case failed.
void expectVertices(const std::vector<Written>& written, const std::vector<std::string>& expected,
                    const std::string& label, double tolerance = 1e-9)
{
    // Must stop here on a difference, because the loop below uses one index for both lists.
    ASSERT_EQ(written.size(), expected.size()) << label;
    for (size_t i = 0; i < written.size(); ++i) {
        const Vertices actual = verticesOf(written[i].wkt);
        const Vertices wanted = verticesOf(expected[i]);
        // The same guard for the vertices: a line of two points held against one of three ends
        // here instead of reading past the shorter list.
        ASSERT_EQ(actual.size(), wanted.size()) << label << " feature " << i;
        for (size_t v = 0; v < actual.size(); ++v) {
            EXPECT_NEAR(actual[v].first, wanted[v].first, tolerance) << label << " feature " << i << " vertex " << v;
            EXPECT_NEAR(actual[v].second, wanted[v].second, tolerance) << label << " feature " << i << " vertex " << v;
        }
    }
}

} // namespace

// Builds origin and result layers as separate SQLite files, runs the transform between them and
// reads the result back through readBack() of the base class.
class DataGeometryTransformTest : public GeometryLayerTest {
protected:
    // A layer in a database of its own: a layer being written holds its
    // database's writer lock.
    DataStore* layerIn(const std::string& name, FeatureSchema* schema, const char* reference,
                       SpatialReferenceType referenceType)
    {
        // The file is named after the layer, so a name may be used only once within a test;
        // "origin0" and "result0" become two databases in the same folder.
        DataStore* store = OverlayOps::DataStoreSetup::createConnectionAndDataStore(
            DatastoreType_Sqlite, (m_folder + "/" + name + ".sqlite").c_str(), name.c_str(), schema, reference,
            referenceType, true, false);
        // Only a store that was really made goes into the list. On failure the caller gets null
        // and has to check for it before using the layer.
        if (store != nullptr)
            m_stores.push_back(store);
        return store;
    }

    // A layer with the feature id at key 0 (FEA_UID), CODE, a text field
    // AMOUNT and the geometry; features with the given amounts (null: no
    // value) and geometries, ids from 1.
    DataStore* amountLayer(const char* name, const std::vector<std::pair<const char*, std::string>>& features)
    {
        // This schema is destroyed when the method returns, so the code below and the tests ask
        // the store for its schema and never keep this pointer.
        std::unique_ptr<FeatureSchema> schema(FeatureSchema::CreateFeatureSchema(""));
        schema->AddField(0, Field::CreateField("FEA_UID", "", DataType_Int32, 10, 0, ""), true);
        schema->SetFIDColumn("FEA_UID");
        schema->AddField(1, Field::CreateField("CODE", "", DataType_Int32, 10, 0, ""), true);
        schema->AddField(2, Field::CreateField("AMOUNT", "", DataType_String, 20, 0, ""), true);
        schema->AddField(3, Field::CreateField("GEOMETRY", "", DataType_Geometry, 10, 0, ""), true);
        schema->SetGeometryColumn("GEOMETRY");
        // Declared as a line layer for every case, although many cases insert points into it.
        schema->SetGeomType(Geometries::GeometryType_LineString);
        DataStore* store = layerIn(name, schema.get(), "", SpatialReferenceType_Uknown);
        if (store == nullptr)
            return nullptr;
        // Holds the ground for the case that takes its y offset from FEA_UID: it must meet a field
        // whose key is really 0, a value easily mistaken for "no field set". The ids 1 and 2 then
        // give the offsets 1 and 2.
        EXPECT_EQ(store->GetFeatureSchema()->GetFieldIndex("FEA_UID"), 0);
        // The keys are looked up in the store's own schema instead of being taken from the numbers
        // passed to AddField above.
        const int codeKey = store->GetFeatureSchema()->GetFieldIndex("CODE");
        const int amountKey = store->GetFeatureSchema()->GetFieldIndex("AMOUNT");
        int code = 0;
        for (const auto& f : features) {
            // With -1 the feature brings no id of its own; the store numbers the features in order
            // of insertion.
            Feature feature(-1, "", store->GetFeatureSchema());
            // A null amount leaves the attribute out altogether, which is a different input from
            // the text "0" or a text that is no number.
            if (f.first != nullptr)
                feature.AddAttribute(amountKey, Variant(f.first));
            feature.AddAttribute(codeKey, Variant(++code));
            // The unique_ptr gives the geometry up here, so nothing in this method deletes it
            // afterwards.
            feature.SetGeometry(wkt(f.second).release(), true);
            EXPECT_GE(store->InsertFeature(&feature), 0);
        }
        // Puts the reading position back to the start, so that whoever reads the layer next begins
        // with the first feature.
        store->ResetReading();
        return store;
    }
};

// Each setting over one layer; the result read back vertex by vertex.
TEST_F(DataGeometryTransformTest, MovesScalesTurnsAndCutsAsSet)
{
    // A quarter turn in radians: acos(-1) is pi, so this is about 1.5708.
    const double half = std::acos(-1.0) / 2.0;
    // One run of the transform: the settings to apply, the features of the origin layer as
    // (AMOUNT, WKT) and the geometries expected in the result, in the same order.
    struct Case {
        const char* label;
        std::function<void(DataGeometryTransform&)> set;
        std::vector<std::pair<const char*, std::string>> features;
        std::vector<std::string> expected;
    };
    // A scale or turn works on the distance from the reference point, and the outcome is then
    // shifted by the feature's own delegate point. The quarter turn takes (1 0) clockwise to (0
    // -1), and adding (1 0) gives (1 -1). Scale 2 makes (0 0, 4 0) into (0 0, 8 0), and adding the
    // delegate point (2 0) gives (2 0, 10 0). The line with scale 1 is neither scaled nor shifted.
    const std::vector<Case> cases = {
        {"defaults copy unchanged", [](DataGeometryTransform&) {},
         {{"2", "LINESTRING (0 0, 4 0)"}, {nullptr, "POINT (3 4)"}},
         {"LINESTRING (0 0, 4 0)", "POINT (3 4)"}},
        {"an offset alone moves; the reference point plays no part",
         [](DataGeometryTransform& t) {
             // Without a scale or turn only the offset counts: x 0 becomes 10 and 3 becomes 13,
             // with no trace of the reference point (100 -7).
             t.setOffsetX(10);
             t.setLocateX(100);
             t.setLocateY(-7);
         },
         {{"2", "LINESTRING (0 0, 4 0)"}, {nullptr, "POINT (3 4)"}},
         {"LINESTRING (10 0, 14 0)", "POINT (13 4)"}},
        {"a quarter turn is clockwise, then moved onto the delegate point",
         [=](DataGeometryTransform& t) { t.setRotateAngle(half); }, {{nullptr, "POINT (1 0)"}}, {"POINT (1 -1)"}},
        {"a field at key 0 (the feature id) is read like any other",
         [](DataGeometryTransform& t) { t.setOffsetYField("FEA_UID"); },
         {{nullptr, "POINT (0 0)"}, {nullptr, "POINT (5 0)"}}, {"POINT (0 1)", "POINT (5 2)"}},
        {"a scale field scales only where it says 2",
         [](DataGeometryTransform& t) { t.setScaleField("AMOUNT"); },
         {{"2", "LINESTRING (0 0, 4 0)"}, {"1", "LINESTRING (0 5, 4 5)"}},
         {"LINESTRING (2 0, 10 0)", "LINESTRING (0 5, 4 5)"}},
        {"an offset field; a value without a number keeps the set offset",
         [](DataGeometryTransform& t) {
             // The fixed offset is the fallback for features whose field gives no number. "5"
             // replaces it, "abc" and the missing value leave 3, and "0" is a number like any
             // other, so that point stays at x 0.
             t.setOffsetX(3);
             t.setOffsetXField("AMOUNT");
         },
         {{"5", "POINT (0 0)"}, {"abc", "POINT (0 1)"}, {nullptr, "POINT (0 2)"}, {"0", "POINT (0 3)"}},
         {"POINT (5 0)", "POINT (3 1)", "POINT (3 2)", "POINT (0 3)"}},
        {"the reference point from the extent centre",
         [](DataGeometryTransform& t) {
             // The extent of both points runs from (0 0) to (4 2), so its centre is (2 1). Point
             // (4 2) lies (2 1) away from it; doubled that is (4 2), and with the delegate point
             // (4 2) added it ends at (8 4). Point (0 0) ends at (-4 -2) in the same way.
             t.setScale(2);
             t.setProcessMode(DataGeometryTransform::kModeExtentCentre);
         },
         {{nullptr, "POINT (0 0)"}, {nullptr, "POINT (4 2)"}}, {"POINT (-4 -2)", "POINT (8 4)"}},
        {"coordinate scale 3 in mode 2 multiplies by 1000 and does nothing else",
         [](DataGeometryTransform& t) {
             // The scale is a power of ten: 3 means a factor of 1000, so 1.5 becomes 1500 and
             // 0.001 becomes 1. The offset is set to show that it is left out; otherwise x would
             // not be exactly 1500.
             t.setOffsetX(10);
             t.setCoordinateScale(3);
             t.setProcessMode(DataGeometryTransform::kModeCoordinateScale);
         },
         {{nullptr, "LINESTRING (1.5 -2, 0.001 3)"}}, {"LINESTRING (1500 -2000, 1 3000)"}},
        {"coordinate scale 0 in mode 2 lets the transform run",
         [](DataGeometryTransform& t) {
             // The coordinate scale is left at its default of 0, so mode 2 has nothing to multiply
             // and the offset applies: x 1 becomes 11.
             t.setOffsetX(10);
             t.setProcessMode(DataGeometryTransform::kModeCoordinateScale);
         },
         {{nullptr, "POINT (1 2)"}}, {"POINT (11 2)"}},
        {"coordinate scale 2 without mode 2 cuts toward zero",
         [](DataGeometryTransform& t) { t.setCoordinateScale(2); },
         {{nullptr, "LINESTRING (12.3456 -12.3456, 0.019 -0.019)"}}, {"LINESTRING (12.34 -12.34, 0.01 -0.01)"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        // All cases share one folder, so each needs layer names of its own.
        const std::string suffix = std::to_string(n++);
        DataStore* origin = amountLayer(("origin" + suffix).c_str(), c.features);
        DataStore* result = amountLayer(("result" + suffix).c_str(), {});
        ASSERT_NE(origin, nullptr);
        ASSERT_NE(result, nullptr);
        // A new transform for each case, so that no setting carries over from the one before.
        DataGeometryTransform transform;
        transform.addOriginDataStore(origin);
        transform.addResultDataStore(result);
        c.set(transform);
        EXPECT_TRUE(transform.process()) << c.label;
        const std::vector<Written> written = readBack(result);
        // The tolerance is fine enough to tell cutting from rounding in the last case: -12.3456
        // has to come out as -12.34, where rounding down would give -12.35, and 0.019 as 0.01,
        // where rounding to the nearest would give 0.02.
        expectVertices(written, c.expected, c.label);
        // The result carries the ids 1, 2, 3 and so on, the same as the origin features in their
        // order.
        for (size_t i = 0; i < written.size(); ++i)
            EXPECT_EQ(written[i].fid, static_cast<int>(i) + 1) << c.label;
    }
}

// Two origins are written into one result by a copy of the configured transform, then the original
// is emptied in two ways to see that it refuses to run.
TEST_F(DataGeometryTransformTest, StoresSelectionsAndCopies)
{
    DataStore* first = amountLayer("first", {{"1", "POINT (0 0)"}, {"2", "POINT (1 1)"}, {"3", "POINT (2 2)"}});
    DataStore* second = amountLayer("second", {{"4", "POINT (5 5)"}});
    DataStore* result = amountLayer("result", {});
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(result, nullptr);
    // The second layer's feature gets id 7 so that both fit in one result.
    second->DeleteFeature(1);
    // The id is given explicitly this time. Left at 1 it would equal the id of the first layer's
    // first feature, and the ids are expected to survive into the shared result.
    Feature moved(7, "", second->GetFeatureSchema());
    moved.AddAttribute(second->GetFeatureSchema()->GetFieldIndex("CODE"), Variant(4));
    moved.SetGeometry(wkt("POINT (5 5)").release(), true);
    ASSERT_EQ(second->InsertFeature(&moved), 7);

    DataGeometryTransform* transform = DataGeometryTransform::create();
    transform->addOriginDataStore(first);
    // A null layer is ignored and takes no place in the list: the count below is 2 and the second
    // layer is at index 1.
    transform->addOriginDataStore(nullptr);
    transform->addOriginDataStore(second);
    transform->addResultDataStore(result);
    transform->addFilterSelections(first, "CODE = 1");
    StoreCoreVectorT<int> third;
    third.push_back(3);
    // Adds to the where text instead of replacing it: together they select the features 1 and 3 of
    // the first layer. The second layer has no selection and is taken whole.
    transform->addFilterSelections(first, third);
    transform->setOffsetY(1);
    EXPECT_EQ(transform->getOriginDataStoreCount(), 2u);
    EXPECT_EQ(transform->getOriginDataStore(1), second);
    // An index past the end gives null.
    EXPECT_EQ(transform->getOriginDataStore(2), nullptr);

    // A copy runs the same work on the same layers.
    DataGeometryTransform copy(*transform);
    // The copy has to bring along layers, selections and offset, since nothing is set on it after
    // construction.
    EXPECT_TRUE(copy.process());
    const std::vector<Written> written = readBack(result);
    ASSERT_EQ(written.size(), 3u);
    EXPECT_EQ(written[0].fid, 1);
    EXPECT_EQ(written[1].fid, 3);
    EXPECT_EQ(written[2].fid, 7);
    expectVertices(written, {"POINT (0 1)", "POINT (2 3)", "POINT (5 6)"}, "two origins into one result");

    // Clearing the layers of the original comes after the copy has run, and without layers
    // process() returns false.
    transform->clearDataStores();
    EXPECT_FALSE(transform->process());
    transform->addOriginDataStore(first);
    // reset() drops the layers too, so the origin has to be added again to reach the failure for
    // the missing result.
    transform->reset();
    EXPECT_EQ(transform->getOriginDataStoreCount(), 0u);
    transform->addOriginDataStore(first);
    EXPECT_FALSE(transform->process()); // no result layer any more
    DataGeometryTransform::destroy(transform);
    // destroy() sets the caller's pointer to null.
    EXPECT_EQ(transform, nullptr);
}

// The return value and the written features are checked separately, because a run can return false
// and still have copied the features.
TEST_F(DataGeometryTransformTest, ReprojectionNeedsAValidTargetReference)
{
    std::unique_ptr<FeatureSchema> schema(codeNameSchema(Geometries::GeometryType_Point));
    // EPSG 32632 is UTM zone 32N, in metres, which fits the coordinates of the point inserted
    // below.
    DataStore* origin = layerIn("origin", schema.get(), "32632", SpatialReferenceType_EPSG);
    DataStore* sameReference = layerIn("same", schema.get(), "32632", SpatialReferenceType_EPSG);
    DataStore* noReference = layerIn("none", schema.get(), "", SpatialReferenceType_Uknown);
    ASSERT_NE(origin, nullptr);
    ASSERT_NE(sameReference, nullptr);
    ASSERT_NE(noReference, nullptr);
    Feature feature(-1, "", origin->GetFeatureSchema());
    feature.AddAttribute(origin->GetFeatureSchema()->GetFieldIndex("CODE"), Variant(9));
    feature.SetGeometry(wkt("POINT (540000 5220000)").release(), true);
    ASSERT_GE(origin->InsertFeature(&feature), 0);

    // "ok" is the expected return value of process(), "written" the number of features expected in
    // the result layer.
    struct Case {
        const char* label;
        DataStore* projection;
        bool withResult;
        bool ok;
        size_t written;
    };
    const std::vector<Case> cases = {
        {"the origin's own reference: copied unchanged", sameReference, true, true, 1},
        {"no valid target reference: copied unchanged, false", noReference, true, false, 1},
        {"no projection layer", nullptr, true, false, 0},
        {"no result layer", sameReference, false, false, 0},
    };
    int n = 0;
    for (const Case& c : cases) {
        // The result layer has no reference of its own; the target is taken from the layer given
        // to setPrjDataStore().
        DataStore* result = layerIn("result" + std::to_string(n++), schema.get(), "", SpatialReferenceType_Uknown);
        ASSERT_NE(result, nullptr);
        DataGeometryTransform transform;
        transform.addOriginDataStore(origin);
        if (c.withResult)
            transform.addResultDataStore(result);
        transform.setPrjDataStore(c.projection);
        transform.setProcessMode(DataGeometryTransform::kModeProject);
        transform.setOffsetX(10); // no part of a re-projection
        EXPECT_EQ(transform.process(), c.ok) << c.label;
        // The layer is read even when it was not given to the transform; it must then still be
        // empty.
        const std::vector<Written> written = readBack(result);
        ASSERT_EQ(written.size(), c.written) << c.label;
        if (!written.empty()) {
            // The expected text goes through the same WKT writer as the result, so the two can be
            // compared exactly. An offset wrongly applied would show as x 540010.
            EXPECT_EQ(written[0].wkt, canonical("POINT (540000 5220000)")) << c.label;
            EXPECT_EQ(written[0].code, 9) << c.label;
        }
    }
    // A valid projection layer alone is not enough: without origin and result layers the run
    // fails.
    DataGeometryTransform none;
    none.setProcessMode(DataGeometryTransform::kModeProject);
    none.setPrjDataStore(sameReference);
    EXPECT_FALSE(none.process());
}

} // namespace GeometryOutputTests
