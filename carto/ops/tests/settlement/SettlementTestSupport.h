#pragma once

// Fixtures of the point operator tests: layers of the topology operator
// fixtures (CODE and NAME fields in a SQLite store) built from rows of
// coordinates with their class values, and the written features read back
// with their points and field texts.

#include "../topology/TopologyOperatorTestSupport.h"

#include <Geometries/MultiPoint.h>
#include <Geometries/Point.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace SettlementTests {

using namespace CartoTopologyTests;

// One source feature: a geometry (a point when wkt is empty) and its class
// values.
struct SettlementRow {
    SettlementRow(double atX = 0.0, double atY = 0.0, int value = 0, std::string text = "n", std::string shape = "")
        : x(atX), y(atY), code(value), name(std::move(text)), wkt(std::move(shape))
    {
    }
    double x;
    double y;
    int code;
    std::string name;
    std::string wkt;
};

// One written feature: its point (the first member of a multipoint), its
// CODE and NAME, and the text of one more field when asked for.
struct SettlementWritten {
    double x = 0.0;
    double y = 0.0;
    int code = 0;
    std::string name;
    std::string extra;
    double number = 0.0;
};

class SettlementTest : public TopoOpsTest {
protected:
    DataStore* rowsLayer(const char* name, Geometries::GeometryType type, const std::vector<SettlementRow>& rows)
    {
        std::unique_ptr<FeatureSchema> schema(codeNameSchema(type));
        DataStore* store = sqliteLayer(name, schema.get(), "", SpatialReferenceType_Uknown, false);
        EXPECT_NE(store, nullptr) << name;
        if (store == nullptr)
            return nullptr;
        store->SetUpdateSpatialIndex(false);
        for (const SettlementRow& row : rows) {
            Feature feature(-1, "", store->GetFeatureSchema());
            feature.AddAttribute(1, Variant(row.code));
            feature.AddAttribute(2, Variant(row.name.c_str()));
            const std::string text =
                row.wkt.empty() ? "POINT(" + std::to_string(row.x) + " " + std::to_string(row.y) + ")" : row.wkt;
            feature.SetGeometry(GeosBridge::GeometryAlgo::geometryFromWKT(text.c_str()), true);
            EXPECT_GE(store->InsertFeature(&feature), 0) << text;
        }
        store->SetUpdateSpatialIndex(true);
        store->ResetReading();
        return store;
    }

    DataStore* pointRows(const char* name, const std::vector<SettlementRow>& rows)
    {
        return rowsLayer(name, Geometries::GeometryType_Point, rows);
    }

    DataStore* pointResult(const char* name) { return pointRows(name, {}); }

    // The CODE values of the features in FID order, or sorted.
    static std::vector<int> codesOf(DataStore* store, bool sorted = false)
    {
        std::vector<int> codes;
        for (const SettlementWritten& entry : writtenOf(store))
            codes.push_back(entry.code);
        if (sorted)
            std::sort(codes.begin(), codes.end());
        return codes;
    }

    // The features in FID order; extraField names the field read as text.
    static std::vector<SettlementWritten> writtenOf(DataStore* store, const char* extraField = nullptr)
    {
        std::vector<SettlementWritten> written;
        const int extra = extraField != nullptr ? store->GetFeatureSchema()->GetFieldIndex(extraField) : -1;
        for (int fid : featureIdsOf(store)) {
            Feature* feature = store->GetFeature(fid);
            if (feature == nullptr)
                continue;
            SettlementWritten entry;
            const Geometries::Geometry* geometry = feature->GetGeometry();
            if (geometry != nullptr && geometry->getGeometryType() == Geometries::GeometryType_Point) {
                entry.x = static_cast<const Geometries::Point*>(geometry)->getX();
                entry.y = static_cast<const Geometries::Point*>(geometry)->getY();
            }
            const AttributeMap& values = feature->Attributemap();
            entry.code = values.find(1) ? values.at(1).toInt32() : -1;
            const char* name = values.find(2) ? values.at(2).toString() : nullptr;
            entry.name = name != nullptr ? name : "";
            const char* text = extra >= 0 && values.find(extra) ? values.at(extra).toString() : nullptr;
            entry.extra = text != nullptr ? text : "";
            entry.number = extra >= 0 && values.find(extra) ? values.at(extra).toDouble() : 0.0;
            written.push_back(entry);
            Feature::DestroyFeature(feature);
        }
        return written;
    }
};

} // namespace SettlementTests
