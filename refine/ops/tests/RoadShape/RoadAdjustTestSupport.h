#pragma once

// What the road-shape tests share beside the RefineOps support: GEOS on
// one thread for one test.

#include <geos_c.h>

#include <string>

namespace RoadShapeTestSupport {

// WKT read into GEOS geometries (the caller destroys them) and the length
// of a WKT text (0 when unreadable).
struct ShapeGeos {
    GEOSContextHandle_t context = GEOS_init_r();
    GEOSWKTReader* reader = GEOSWKTReader_create_r(context);
    ShapeGeos() = default;
    ShapeGeos(const ShapeGeos&) = delete;
    ShapeGeos& operator=(const ShapeGeos&) = delete;
    ~ShapeGeos()
    {
        GEOSWKTReader_destroy_r(context, reader);
        GEOS_finish_r(context);
    }
    GEOSGeometry* read(const std::string& text) { return GEOSWKTReader_read_r(context, reader, text.c_str()); }
    double length(const std::string& text)
    {
        GEOSGeometry* g = read(text);
        double value = 0;
        if (g != nullptr)
            GEOSLength_r(context, g, &value);
        GEOSGeom_destroy_r(context, g);
        return value;
    }
};

} // namespace RoadShapeTestSupport
