#pragma once

// Fixtures of the river operator tests: line and polygon layers whose
// features carry a code and a name of their own (SQLite, or shapefiles
// written and released), the structured fields of a layer read back, and
// the checks every structured river system must pass.

#include "../OperatorTestSupport.h"
#include "../../src/common/TextHelpers.h"

#include <CartoKernel/river/RiverSystemSimplifier.h>
#include <OverlayOps/DataStoreSetup.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace CartoOperatorTests {

struct RiverOpsFeature {
    std::string wkt;
    int code;
    std::string name;
};

// One feature of a structured layer as read back.
struct RiverOpsRecord {
    int riverNumber;
    int parentNumber;
    int branchKind;
    std::string ids;
};

class RiverOpsTest : public TopoOpsTest {
protected:
    static void riverOpsWrite(DataStore* store, const std::vector<RiverOpsFeature>& features)
    {
        store->SetUpdateSpatialIndex(false);
        const int code = store->GetFeatureSchema()->GetFieldIndex("CODE");
        const int name = store->GetFeatureSchema()->GetFieldIndex("NAME");
        for (const RiverOpsFeature& entry : features) {
            Feature feature(-1, "", store->GetFeatureSchema());
            feature.FillDefault();
            feature.ChangeAttribute(code, Variant(entry.code));
            feature.ChangeAttribute(name, Variant(entry.name.c_str()));
            feature.SetGeometry(GeosBridge::GeometryAlgo::geometryFromWKT(entry.wkt.c_str()), true);
            EXPECT_GE(store->InsertFeature(&feature), 0) << entry.wkt;
        }
        store->SetUpdateSpatialIndex(true);
        store->ResetReading();
    }

    // A SQLite layer of CODE and NAME holding the features in order.
    DataStore* namedLayer(const char* name, Geometries::GeometryType type,
                          const std::vector<RiverOpsFeature>& features)
    {
        std::unique_ptr<FeatureSchema> schema(codeNameSchema(type));
        DataStore* store = sqliteLayer(name, schema.get(), "", SpatialReferenceType_Uknown, false);
        EXPECT_NE(store, nullptr) << name;
        if (store != nullptr)
            riverOpsWrite(store, features);
        return store;
    }

    // The shapefile <folder>/<name>.shp of CODE and NAME, written and
    // released; its path.
    std::string namedShapefile(const std::string& name, Geometries::GeometryType type,
                               const std::vector<RiverOpsFeature>& features)
    {
        const std::string path = m_folder + "/" + name + ".shp";
        std::unique_ptr<FeatureSchema> schema(codeNameSchema(type));
        DataStore* store = OverlayOps::DataStoreSetup::createConnectionAndDataStore(
            DatastoreType_SHP, path.c_str(), name.c_str(), schema.get(), "", SpatialReferenceType_Uknown, true, false);
        EXPECT_NE(store, nullptr) << path;
        if (store == nullptr)
            return path;
        riverOpsWrite(store, features);
        EXPECT_TRUE(OverlayOps::DataStoreImport::releaseDataStoreAndConnection(store, true));
        return path;
    }

    // The shapefile at the path, opened and released at the end of the test.
    DataStore* openShapefile(const std::string& path)
    {
        DataStore* store = static_cast<DataStore*>(OverlayOps::DataStoreImport::loadDataStoreFromXML(
            nullptr, path.c_str(), false, false, DatastoreType_SHP, Encoding_UTF8));
        if (store != nullptr)
            m_stores.push_back(store);
        return store;
    }

    // The structured fields of every feature, in FID order.
    static std::vector<RiverOpsRecord> structuredRecords(DataStore* store)
    {
        std::vector<RiverOpsRecord> records;
        const FeatureSchema* schema = store->GetFeatureSchema();
        const int rname = schema->GetFieldIndex("vl_rname");
        const int bname = schema->GetFieldIndex("vl_bname");
        const int sflag = schema->GetFieldIndex("vl_sFlag");
        const int rid = schema->GetFieldIndex("vl_rid");
        EXPECT_TRUE(rname >= 0 && bname >= 0 && sflag >= 0 && rid >= 0);
        for (int fid : featureIdsOf(store)) {
            Feature* feature = store->GetFeature(fid);
            if (feature == nullptr)
                continue;
            const AttributeMap& values = feature->Attributemap();
            auto integer = [&](int key) { return values.find(key) ? values.at(key).toInt32() : -99; };
            records.push_back({integer(rname), integer(bname), integer(sflag),
                               values.find(rid) && values.at(rid).toString() != nullptr ? values.at(rid).toString()
                                                                                        : ""});
            Feature::DestroyFeature(feature);
        }
        return records;
    }

    // River numbers run from 1 without gaps, every parent number names a
    // river (or is -1 with branch kind -1), and every source id appears
    // exactly once among the id lists.
    static void expectSoundSystem(const std::vector<RiverOpsRecord>& records, const std::vector<int>& sourceIds,
                                  const char* what)
    {
        std::set<int> numbers;
        for (const RiverOpsRecord& record : records)
            numbers.insert(record.riverNumber);
        ASSERT_FALSE(numbers.empty()) << what;
        EXPECT_EQ(*numbers.begin(), 1) << what;
        EXPECT_EQ(*numbers.rbegin(), static_cast<int>(numbers.size())) << what << ": numbers with gaps";
        std::map<int, int> seen;
        for (const RiverOpsRecord& record : records) {
            if (record.parentNumber == -1)
                EXPECT_EQ(record.branchKind, -1) << what;
            else {
                EXPECT_EQ(numbers.count(record.parentNumber), 1u) << what << ": parent " << record.parentNumber;
                EXPECT_TRUE(record.branchKind >= 0 && record.branchKind <= 2) << what;
            }
            for (const std::string& piece : Vel::CartoKernel::splitString(record.ids, ","))
                ++seen[std::stoi(piece)];
        }
        for (int id : sourceIds)
            EXPECT_EQ(seen[id], 1) << what << ": source " << id;
        EXPECT_EQ(seen.size(), sourceIds.size()) << what;
    }
};

} // namespace CartoOperatorTests
