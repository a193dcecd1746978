#pragma once

// What the buffer clips share about their pieces: which are lines, a piece
// restricted to the kind of its result layer, and the union of polygons.

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/geom/GeometryUtil.h>
#include <Geometries/Geometry.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/MultiLineString.h>
#include <Geometries/MultiPoint.h>
#include <Geometries/MultiPolygon.h>
#include <GeosBridge/GeometryAlgo.h>
#include <StoreTools/DataGeometryRule.h>

#include <memory>
#include <vector>

namespace Vel {
namespace OverlayOps {
namespace ClipPieces {

inline bool isLine(const Geometries::Geometry* geometry)
{
    const Geometries::GeometryType type = geometry->getGeometryType();
    return type == Geometries::GeometryType_LineString || type == Geometries::GeometryType_MultiLineString;
}

// The piece restricted to the parts of the schema type's kind (taken over;
// polygons of no area dropped): null when it has none, the single part, or
// a multi geometry of them. A schema of no basic kind (unknown,
// collections) keeps the piece as it is.
inline Geometries::Geometry* restrictToKind(Geometries::Geometry* piece, Geometries::GeometryType schemaType)
{
    struct Release {
        void operator()(Geometries::Geometry* g) const { Geometries::GeometryFactory::destoryGeometry(g); }
    };
    std::unique_ptr<Geometries::Geometry, Release> owned(piece);
    if (!owned)
        return nullptr;
    const auto kind = static_cast<Geometries::GeometryType>(StoreTools::DataGeometryRule::kindOf(schemaType));
    if (kind == Geometries::GeometryType_Unknow)
        return owned.release();
    Geometries::GeoVectorT<Geometries::Geometry*> parts;
    Algorithm::GeometryUtil::getPureGeometry(owned.get(), kind, parts);
    std::vector<Geometries::Geometry*> kept;
    for (Geometries::Geometry* part : parts)
        if (part != nullptr
            && (kind != Geometries::GeometryType_Polygon || Algorithm::GeometryAlgorithm::cacGeometryArea(part) > 0.0))
            kept.push_back(part);
    if (kept.empty())
        return nullptr;
    if (kept.size() == 1)
        return kept[0] == owned.get() ? owned.release() : kept[0]->clone();
    Geometries::GeometryCollection* multi = nullptr;
    if (kind == Geometries::GeometryType_Polygon)
        multi = Geometries::GeometryFactory::createMultiPolygon();
    else if (kind == Geometries::GeometryType_LineString)
        multi = Geometries::GeometryFactory::createMultiLineString();
    else
        multi = Geometries::GeometryFactory::createMultiPoint();
    for (Geometries::Geometry* part : kept)
        multi->addGeometry(part->clone(), true);
    return multi;
}

// The union of the polygon parts of the geometries, or the clone of a lone
// geometry; null for none.
template <class Geometries_>
Geometries::Geometry* unitePolygons(const Geometries_& geometries)
{
    if (geometries.empty())
        return nullptr;
    if (geometries.size() == 1)
        return geometries[0]->clone();
    Geometries::GeoVectorT<Geometries::Geometry*> parts;
    for (Geometries::Geometry* geometry : geometries)
        Algorithm::GeometryUtil::getPureGeometry(geometry, Geometries::GeometryType_Polygon, parts);
    Geometries::MultiPolygon* collection = Geometries::GeometryFactory::createMultiPolygon();
    for (Geometries::Geometry* part : parts)
        collection->addGeometry(part, true);
    Geometries::Geometry* united = GeosBridge::GeometryAlgo::unaryUnion(collection);
    collection->clear(false);
    Geometries::Geometry* all = collection;
    Geometries::GeometryFactory::destoryGeometry(all);
    return united;
}

} // namespace ClipPieces
} // namespace OverlayOps
} // namespace Vel
