#pragma once

// The GEOS pieces the arcsnap benchmarks' peers share: lines to and from
// GEOS, and the STRtree query callback.

#include "../common/TiledRoads.h"

#include <Geometries/Point.h>

#include <geos_c.h>

#include <cstddef>
#include <vector>

namespace ArcSnapBenchGeos {

using BenchRoads::Path;

inline void quiet(const char*, ...) {}

// The caller destroys the line.
inline GEOSGeometry* line(GEOSContextHandle_t h, const Path& path)
{
    GEOSCoordSequence* sequence = GEOSCoordSeq_create_r(h, static_cast<unsigned>(path.size()), 2);
    for (unsigned i = 0; i < path.size(); ++i)
        GEOSCoordSeq_setXY_r(h, sequence, i, path[i].getX(), path[i].getY());
    return GEOSGeom_createLineString_r(h, sequence);
}

// The lines of a collection (a GEOSNode result); none for null.
inline std::vector<Path> lines(GEOSContextHandle_t h, const GEOSGeometry* collection)
{
    std::vector<Path> out;
    const int count = collection != nullptr ? GEOSGetNumGeometries_r(h, collection) : 0;
    for (int k = 0; k < count; ++k) {
        const GEOSCoordSequence* sequence = GEOSGeom_getCoordSeq_r(h, GEOSGetGeometryN_r(h, collection, k));
        unsigned size = 0;
        GEOSCoordSeq_getSize_r(h, sequence, &size);
        Path path;
        for (unsigned v = 0; v < size; ++v) {
            double x = 0, y = 0;
            GEOSCoordSeq_getXY_r(h, sequence, v, &x, &y);
            path.push_back(Vel::Geometries::Point(x, y));
        }
        out.push_back(path);
    }
    return out;
}

// What an STRtree query found: the items, inserted as indexes.
struct Hits {
    std::vector<std::size_t> found;
};

inline void collect(void* item, void* userdata)
{
    static_cast<Hits*>(userdata)->found.push_back(reinterpret_cast<std::size_t>(item));
}

} // namespace ArcSnapBenchGeos
