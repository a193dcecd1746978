#pragma once

// A fingerprint of a polygonal geometry for comparing runs of a benchmark:
// its type and every vertex of every ring in order (exterior ring first,
// then the holes, polygon by polygon), so that two runs can be compared
// exactly.

#include "TopologyHash.h"

#include <Geometries/Geometry.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Polygon.h>

#include <cstdint>

namespace BenchRoads {

inline void hashPolygonal(std::uint64_t& hash, const Vel::Geometries::Geometry* g)
{
    using Vel::Geometries::Polygon;
    hashMix(hash, static_cast<std::uint64_t>(g->getGeometryType()) + 1);
    auto ring = [&hash](const Vel::Geometries::LinearRing* r) {
        if (r == nullptr)
            return;
        hashMix(hash, static_cast<std::uint64_t>(r->getPointsCount()));
        for (const Vel::Geometries::Point& p : r->getPoints()) {
            hashMix(hash, p.getX());
            hashMix(hash, p.getY());
        }
    };
    auto polygon = [&ring](const Polygon* p) {
        ring(p->getExteriorRing());
        for (std::uint64_t k = 0; k < p->getInteriorRingsCount(); ++k)
            ring(p->getInteriorRing(k));
    };
    if (g->getGeometryType() == Vel::Geometries::GeometryType_Polygon) {
        polygon(static_cast<const Polygon*>(g));
    } else if (g->getGeometryType() == Vel::Geometries::GeometryType_MultiPolygon) {
        const Vel::Geometries::MultiPolygon* m = static_cast<const Vel::Geometries::MultiPolygon*>(g);
        for (std::uint64_t k = 0; k < m->getCount(); ++k)
            polygon(m->getPolygon(k));
    }
}

} // namespace BenchRoads
