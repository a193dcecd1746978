#pragma once

// Fixtures of the reference-point line tests: polygon, point and line
// layers with one "code" field in a private folder, the written lines read
// back with OGR.

#include "../../building/BuildingLayerSupport.h"

#include <CartoOps/settlement/SkeletonLineRefPointInRecPolygon.h>

#include <Geometries/MultiPoint.h>

#include <cmath>
#include <initializer_list>

namespace CartoOpsTests {

// The ring's corners in the order given, closed.
inline Geometries::Polygon* refPointPolygon(const std::vector<std::pair<double, double>>& corners)
{
    std::vector<std::pair<double, double>> closed = corners;
    closed.push_back(corners.front());
    return Geometries::GeometryFactory::createPolygon(ring(closed), true);
}

inline double refPointLength(const ReadLine& line)
{
    double total = 0.0;
    for (std::size_t i = 1; i < line.points.size(); ++i)
        total += std::hypot(line.points[i].first - line.points[i - 1].first,
            line.points[i].second - line.points[i - 1].second);
    return total;
}

inline Vel::CartoKernel::SkeletonLineRefPointInRecPolygon::LayerList refPointLayers(
    std::initializer_list<StoreCore::DataStore*> stores)
{
    Vel::CartoKernel::SkeletonLineRefPointInRecPolygon::LayerList list;
    for (StoreCore::DataStore* store : stores)
        list.push_back(store);
    return list;
}

class RefPointLayerTest : public BuildingLayerTest {
protected:
    // A polygon layer of the shapes with codes 1, 2, ...
    StorePtr refPointShapes(const std::string& name, const std::vector<Geometries::Geometry*>& shapes)
    {
        StorePtr store = layer(name, Geometries::GeometryType_Polygon);
        double code = 0;
        for (Geometries::Geometry* shape : shapes)
            addFeature(store.get(), {++code}, shape);
        store->ResetReading();
        return store;
    }
};

} // namespace CartoOpsTests
