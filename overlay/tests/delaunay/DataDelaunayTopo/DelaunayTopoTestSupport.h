#pragma once

// Fixtures of the DataDelaunayTopo tests: SQLite layers of the CODE/NAME
// schema from WKT, the written features read back as geometries, and an
// output that refuses inserts after a number of features (a trigger on its
// table), to stage a write that fails mid-way.

#include "../../geometry/GeometryOutputTestSupport.h"

#include <OverlayOps/delaunay/DataDelaunayTopo.h>

#include <Geometries/Polygon.h>
#include <StoreCore/LastError.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace DelaunayTopoTests {

using namespace GeometryOutputTests;
using Vel::OverlayOps::DataDelaunayTopo;

class DelaunayTopoLayerTest : public GeometryLayerTest {
protected:
    DataStore* lineOutput(const char* name) { return layer(name, Geometries::GeometryType_LineString, {}); }

    // The features written, as geometries in reading order.
    static std::vector<GeometryPtr> geometriesOf(DataStore* store)
    {
        std::vector<GeometryPtr> out;
        for (const Written& w : readBack(store))
            out.push_back(wkt(w.wkt));
        return out;
    }

    // The WKT texts of the features written, as a set with repeats.
    static std::multiset<std::string> wktSet(DataStore* store)
    {
        std::multiset<std::string> out;
        for (const Written& w : readBack(store))
            out.insert(w.wkt);
        return out;
    }

    static double areaSum(DataStore* store)
    {
        double sum = 0;
        for (const GeometryPtr& g : geometriesOf(store))
            sum += GeosBridge::GeometryAlgo::getArea(g.get());
        return sum;
    }

    static double lengthSum(DataStore* store)
    {
        double sum = 0;
        for (const GeometryPtr& g : geometriesOf(store))
            sum += GeosBridge::GeometryAlgo::getLength(g.get());
        return sum;
    }

    // A new shapefile after the template's schema with another geometry type.
    DataStore* shapeOutput(DataStore* source, const std::string& name, Geometries::GeometryType type)
    {
        std::unique_ptr<FeatureSchema> schema(source->GetFeatureSchema()->Clone());
        schema->SetGeomType(type);
        DataStore* store = OverlayOps::DataStoreSetup::createConnectionAndDataStore(
            source, (m_folder + "/" + name + ".shp").c_str(), name.c_str(), DatastoreType_SHP, true, false,
            schema.get());
        if (store != nullptr)
            m_stores.push_back(store);
        return store;
    }

    // GDAL's feature count of a written shapefile; -1 when ogrinfo cannot
    // tell.
    int ogrCount(const std::string& name)
    {
        const std::string info =
            commandOutput("ogrinfo -ro -so '" + m_folder + "/" + name + ".shp' " + name + " 2>/dev/null");
        const size_t at = info.find("Feature Count: ");
        return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 15);
    }

    // Inserts into the layer fail once it holds `allowed` features.
    bool refuseInsertsAfter(const char* layerName, int allowed)
    {
        const std::string sql = std::string("CREATE TRIGGER refuse_") + layerName + " BEFORE INSERT ON \""
            + layerName + "\" WHEN (SELECT count(*) FROM \"" + layerName + "\") >= " + std::to_string(allowed)
            + " BEGIN SELECT RAISE(ABORT, 'no room'); END;";
        const std::string script = m_folder + "/refuse.sql";
        std::ofstream(script) << sql << "\n";
        const std::string command = "sqlite3 '" + m_folder + "/data.sqlite' < '" + script + "' && echo done";
        return commandOutput(command).find("done") != std::string::npos;
    }
};

inline StoreCoreVectorT<int> fidList(std::initializer_list<int> fids)
{
    StoreCoreVectorT<int> list;
    for (int fid : fids)
        list.push_back(fid);
    return list;
}

} // namespace DelaunayTopoTests
