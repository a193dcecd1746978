#pragma once

// Fixtures of the polygon repair tests: the polygon selection layers (WKT
// with CODE and NAME under a projected reference), and the shape of what a
// layer holds: per feature its CODE, parts, vertices (every ring's) and
// holes, in FID order.

#include "../polygonselect/PolygonSelectTestSupport.h"

#include <Geometries/LinearRing.h>
#include <Geometries/LineString.h>
#include <Geometries/MultiLineString.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Polygon.h>

#include <ostream>
#include <string>
#include <vector>

namespace PolygonRepairTests {

using namespace PolygonSelectTests;

struct RepairShape {
    int code = 0;
    int parts = 0;
    int points = 0;
    int holes = 0;
    bool operator==(const RepairShape& other) const
    {
        return code == other.code && parts == other.parts && points == other.points && holes == other.holes;
    }
};

inline std::ostream& operator<<(std::ostream& out, const RepairShape& shape)
{
    return out << "{code " << shape.code << ", parts " << shape.parts << ", points " << shape.points << ", holes "
               << shape.holes << "}";
}

inline void repairShapeAdd(const Geometries::Geometry* geometry, RepairShape& shape)
{
    if (const auto* polygon = dynamic_cast<const Geometries::Polygon*>(geometry)) {
        ++shape.parts;
        if (polygon->getExteriorRing() != nullptr)
            shape.points += static_cast<int>(polygon->getExteriorRing()->getPointsCount());
        for (std::uint64_t h = 0; h < polygon->getInteriorRingsCount(); ++h)
            shape.points += static_cast<int>(polygon->getInteriorRing(h)->getPointsCount());
        shape.holes += static_cast<int>(polygon->getInteriorRingsCount());
    } else if (const auto* line = dynamic_cast<const Geometries::LineString*>(geometry)) {
        ++shape.parts;
        shape.points += static_cast<int>(line->getPointsCount());
    } else if (const auto* collection = dynamic_cast<const Geometries::GeometryCollection*>(geometry)) {
        for (std::uint64_t i = 0; i < collection->getCount(); ++i)
            repairShapeAdd(collection->getGeometry(i), shape);
    }
}

inline std::vector<RepairShape> repairShapesOf(DataStore* store)
{
    std::vector<RepairShape> shapes;
    for (int fid : featureIdsOf(store)) {
        Feature* feature = store->GetFeature(fid);
        if (feature == nullptr)
            continue;
        RepairShape shape;
        const AttributeMap& values = feature->Attributemap();
        shape.code = values.find(1) ? values.at(1).toInt32() : 0;
        repairShapeAdd(feature->GetGeometry(), shape);
        shapes.push_back(shape);
        Feature::DestroyFeature(feature);
    }
    return shapes;
}

} // namespace PolygonRepairTests
