#pragma once

// Fixtures of the symbol preparation tests: the point operator fixtures
// (CODE and NAME fields in a SQLite store, rows from WKT) and the written
// geometries read back with their CODE and NAME.

#include "../OperatorTestSupport.h"
#include "../settlement/SettlementTestSupport.h"

#include <Geometries/Envelope.h>
#include <Geometries/Geometry.h>
#include <Geometries/GeometryFactory.h>

#include <memory>
#include <string>
#include <vector>

namespace SymbolTests {

using namespace SettlementTests;
using CartoOperatorTests::ogrFeatureCount;

// One written feature: a copy of its geometry, its envelope and its values.
struct SymbolWritten {
    std::shared_ptr<Geometries::Geometry> geometry;
    Geometries::Envelope envelope;
    int code = 0;
    std::string name;
    std::string extra;
};

class SymbolTest : public SettlementTest {
protected:
    // The features in FID order; extraField names one more field read as
    // text ("" when the feature has no value there).
    static std::vector<SymbolWritten> geometriesOf(DataStore* store, const char* extraField = nullptr)
    {
        std::vector<SymbolWritten> written;
        if (store == nullptr)
            return written;
        const int extra = extraField != nullptr ? store->GetFeatureSchema()->GetFieldIndex(extraField) : -1;
        for (int fid : featureIdsOf(store)) {
            Feature* feature = store->GetFeature(fid);
            if (feature == nullptr)
                continue;
            SymbolWritten entry;
            if (const Geometries::Geometry* geometry = feature->GetGeometry()) {
                entry.geometry.reset(geometry->clone(), [](Geometries::Geometry* g) {
                    Geometries::GeometryFactory::destoryGeometry(g);
                });
                entry.envelope = geometry->getEnvelope();
            }
            const AttributeMap& values = feature->Attributemap();
            entry.code = values.find(1) ? values.at(1).toInt32() : -1;
            const char* name = values.find(2) ? values.at(2).toString() : nullptr;
            entry.name = name != nullptr ? name : "";
            const char* text = extra >= 0 && values.find(extra) ? values.at(extra).toString() : nullptr;
            entry.extra = text != nullptr ? text : "";
            written.push_back(entry);
            Feature::DestroyFeature(feature);
        }
        return written;
    }

    static std::string lineWkt(double x0, double y0, double x1, double y1)
    {
        return "LINESTRING(" + std::to_string(x0) + " " + std::to_string(y0) + "," + std::to_string(x1) + " "
            + std::to_string(y1) + ")";
    }
};

} // namespace SymbolTests
