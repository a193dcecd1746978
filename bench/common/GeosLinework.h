#pragma once

// GEOS's faces of a set of lines: the unary union of the lines (which nodes
// the linework) and GEOSPolygonize of the result. Needs GEOS only.

#include <geos_c.h>

#include <vector>

namespace BenchGeosLinework {

// The faces of the lines (a collection, null when polygonizing failed); the
// lines are taken over and the list emptied. The caller destroys the faces.
inline GEOSGeometry* polygonize(GEOSContextHandle_t h, std::vector<GEOSGeometry*>& lines)
{
    GEOSGeometry* linework =
        GEOSGeom_createCollection_r(h, GEOS_MULTILINESTRING, lines.data(), static_cast<unsigned>(lines.size()));
    lines.clear();
    GEOSGeometry* noded = GEOSUnaryUnion_r(h, linework);
    const GEOSGeometry* parts[1] = {noded};
    GEOSGeometry* faces = noded != nullptr ? GEOSPolygonize_r(h, parts, 1) : nullptr;
    GEOSGeom_destroy_r(h, noded);
    GEOSGeom_destroy_r(h, linework);
    return faces;
}

} // namespace BenchGeosLinework
