#pragma once

// What the HydroOps tests share beside the refinement operators' support (a
// private folder with its provider registry, layers made from WKT, shared
// layers copied in, ogrinfo and GEOS judges): the values of written
// features as texts, and the river fixture the frame and isolated-river
// tests read.

#include <RefineOpsTestSupport.h>

#include <StoreTools/DataStoreStream.h>

#include <set>
#include <string>
#include <vector>

namespace HydroOpsTestSupport {

using namespace RefineOpsTestSupport;
using namespace Vel;
using namespace Vel::StoreCore;

// The text of a value as the system writes numbers; "" for none.
inline std::string valueText(const Feature& feature, int field)
{
    if (field < 0 || !feature.Attributemap().find(field))
        return std::string();
    char* text = StoreTools::DataStoreStream::getVariantString(feature.Attributemap().at(field));
    std::string out = text != nullptr ? text : "";
    StoreTools::DataStoreStream::freeString(text);
    return out;
}

// One row per feature: the texts of the named fields joined by "|"
// (a missing field reads "-").
inline std::multiset<std::string> rowsOf(DataStore* store, const std::vector<std::string>& fields)
{
    std::multiset<std::string> rows;
    std::vector<int> indexes;
    for (const std::string& field : fields)
        indexes.push_back(store->GetFeatureSchema()->GetFieldIndex(field.c_str()));
    store->ResetReading();
    while (Feature* feature = store->GetNextFeature()) {
        std::string row;
        for (std::size_t i = 0; i < indexes.size(); ++i)
            row += (i == 0 ? "" : "|") + (indexes[i] < 0 ? std::string("-") : valueText(*feature, indexes[i]));
        rows.insert(row);
        Feature::DestroyFeature(feature);
    }
    store->ResetReading();
    return rows;
}

inline long featureCount(DataStore* store)
{
    long count = 0;
    store->ResetReading();
    while (Feature* feature = store->GetNextFeature()) {
        ++count;
        Feature::DestroyFeature(feature);
    }
    store->ResetReading();
    return count;
}

// The summed length of a store's line geometries.
inline double totalLength(DataStore* store)
{
    double length = 0;
    store->ResetReading();
    while (Feature* feature = store->GetNextFeature()) {
        for (const Geometries::LineString* line : linePartsOf(feature->GetGeometry()))
            length += line->getLength();
        Feature::DestroyFeature(feature);
    }
    store->ResetReading();
    return length;
}

// The osm_id texts of the store's features (of those FIDs only, when
// given).
inline std::set<std::string> osmIdsOf(DataStore* store, const std::set<int>* fids = nullptr)
{
    std::set<std::string> ids;
    const int osm = store->GetFeatureSchema()->GetFieldIndex("osm_id");
    store->ResetReading();
    while (Feature* feature = store->GetNextFeature()) {
        if (fids == nullptr || fids->count(feature->FID()) != 0)
            ids.insert(valueText(*feature, osm));
        Feature::DestroyFeature(feature);
    }
    store->ResetReading();
    return ids;
}

// A private folder for one test, with layers of any geometry type.
class HydroOpsFolderTest : public RefineOpsFolderTest {
public:
    HydroOpsFolderTest() : RefineOpsFolderTest("hydroops") {}

    // A new shapefile layer of the type at <data>/<name>.shp (FEA_UID,
    // CODE), one feature per WKT, CODE = code base + index.
    DataStore* codedLayer(const std::string& name, Geometries::GeometryType type, const std::vector<std::string>& wkts,
                          int codeBase = 0)
    {
        std::unique_ptr<FeatureSchema, void (*)(FeatureSchema*)> schema(codeSchema(type),
                                                                         FeatureSchema::DestroyFeatureSchema);
        DataStore* store = OverlayOps::DataStoreSetup::createConnectionAndDataStore(
            DatastoreType_SHP, (m_data + "/" + name + ".shp").c_str(), name.c_str(), schema.get(), "",
            SpatialReferenceType_Uknown, true, false);
        if (store == nullptr)
            return nullptr;
        const int code = store->GetFeatureSchema()->GetFieldIndex("CODE");
        for (std::size_t i = 0; i < wkts.size(); ++i) {
            Feature feature(-1, "", store->GetFeatureSchema());
            feature.AddAttribute(code, Variant(codeBase + static_cast<int>(i)));
            feature.SetGeometry(wkt(wkts[i]).release(), true);
            EXPECT_GE(store->InsertFeature(&feature), 0);
        }
        store->ResetReading();
        return keep(store);
    }
    DataStore* lines(const std::string& name, const std::vector<std::string>& wkts, int codeBase = 0)
    {
        return codedLayer(name, Geometries::GeometryType_LineString, wkts, codeBase);
    }
    // An empty line layer after the code schema, with further fields.
    DataStore* emptyLines(const std::string& name, const std::vector<Field*>& extra = {})
    {
        std::unique_ptr<FeatureSchema, void (*)(FeatureSchema*)> schema(codeSchema(Geometries::GeometryType_LineString),
                                                                         FeatureSchema::DestroyFeatureSchema);
        int key = 3;
        for (Field* field : extra)
            schema->AddField(key++, field, true);
        return keep(OverlayOps::DataStoreSetup::createConnectionAndDataStore(
            DatastoreType_SHP, (m_data + "/" + name + ".shp").c_str(), name.c_str(), schema.get(), "",
            SpatialReferenceType_Uknown, true, false));
    }
};

// The river fixture: a main river and five river arcs.
//   main (CODE 100): the main river along y = 0.
//   rivers: CODE 0 a tributary of the main river (one arc); CODE 1 two
//   parts, one reaching the main river and one far from it that CODE 2
//   meets at its middle vertex (three arcs); CODE 2 the isolated branch
//   (one arc), whose end touches the lake.
//   lake (CODE 200): a polygon above the isolated branch.
struct RiverFixtureLines {
    static std::vector<std::string> main() { return {"LINESTRING (0 0, 100 0)"}; }
    static std::vector<std::string> rivers()
    {
        return {"LINESTRING (50 0, 50 40)", "MULTILINESTRING ((20 0, 20 30), (0 100, 30 100, 60 100))",
                "LINESTRING (30 100, 30 130)"};
    }
    static std::vector<std::string> lake() { return {"POLYGON ((20 130, 40 130, 40 150, 20 150, 20 130))"}; }
};

} // namespace HydroOpsTestSupport
