#pragma once

// Fixtures of the building operator tests: small building and road layers
// built from rows of rectangles in a private folder, read back with OGR.

#include "../simplify/SimplifyTestSupport.h"

#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/MultiPolygon.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace CartoOpsTests {

// An axis-parallel rectangle from (x0, y0) to (x1, y1).
inline Geometries::Polygon* rectangle(double x0, double y0, double x1, double y1)
{
    return Geometries::GeometryFactory::createPolygon(ring({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}}), true);
}

// A rectangle with a rectangular hole.
inline Geometries::Polygon* rectangleWithHole(double x0, double y0, double x1, double y1, double hx0, double hy0,
    double hx1, double hy1)
{
    Geometries::Polygon* polygon = rectangle(x0, y0, x1, y1);
    polygon->addInteriorRing(ring({{hx0, hy0}, {hx0, hy1}, {hx1, hy1}, {hx1, hy0}, {hx0, hy0}}), true);
    return polygon;
}

inline Geometries::MultiPolygon* multiPolygon(const std::vector<Geometries::Polygon*>& parts)
{
    Geometries::MultiPolygon* multi = Geometries::GeometryFactory::createMultiPolygon();
    for (Geometries::Polygon* part : parts)
        multi->addGeometry(part, true);
    return multi;
}

// The point at the distance from the point along the direction (degrees).
inline std::pair<double, double> pointAlong(std::pair<double, double> from, double degrees, double distance)
{
    const double radians = degrees * M_PI / 180.0;
    return {from.first + distance * std::cos(radians), from.second + distance * std::sin(radians)};
}

// The direction of a read line from its first to its last vertex, in
// degrees [0, 180).
inline double lineDirectionDegrees(const ReadLine& line)
{
    const auto& a = line.points.front();
    const auto& b = line.points.back();
    double degrees = std::atan2(b.second - a.second, b.first - a.first) * 180.0 / M_PI;
    while (degrees < 0.0)
        degrees += 180.0;
    while (degrees >= 180.0)
        degrees -= 180.0;
    return degrees;
}

// One building of a fixture layer: its "code", "area" and "floors" values
// and its outline (taken over; null for a feature without geometry).
struct BuildingRow {
    double code;
    double area;
    double floors;
    Geometries::Geometry* shape;
};

class BuildingLayerTest : public SimplifyFolderTest {
protected:
    // A polygon layer with the fields "code", "area" and "floors"; FIDs are
    // the row positions.
    StorePtr buildings(const std::string& name, const std::vector<BuildingRow>& rows)
    {
        SchemaPtr schema = doubleSchema({"code", "area", "floors"}, Geometries::GeometryType_Polygon);
        StorePtr store = createLayer(name, schema.get());
        for (const BuildingRow& row : rows)
            addFeature(store.get(), {row.code, row.area, row.floors}, row.shape);
        store->ResetReading();
        return store;
    }
    // A line layer of roads with one "code" field.
    StorePtr roads(const std::string& name, const std::vector<std::vector<std::pair<double, double>>>& lines)
    {
        StorePtr store = layer(name, Geometries::GeometryType_LineString);
        for (const auto& points : lines)
            addFeature(store.get(), {0}, line(points));
        store->ResetReading();
        return store;
    }
    // An empty layer after the template, opened again read-only: it refuses
    // every insert.
    StorePtr readOnlyLike(StoreCore::DataStore* templateStore, const std::string& name)
    {
        resultLike(templateStore, name).reset();
        return StorePtr(OverlayOps::DataStoreImport::importDataStore(path(name + ".shp").c_str(), nullptr,
            StoreCore::DatastoreType_SHP, StoreCore::Encoding_ASCII, false));
    }
    // The codes of the features read back, in file order.
    static std::vector<double> codes(const std::vector<ReadFeature>& features)
    {
        std::vector<double> values;
        for (const ReadFeature& feature : features)
            values.push_back(feature.value);
        return values;
    }
};

} // namespace CartoOpsTests
