/*
 * Owns one GEOS context handle and copies points through it into GEOS geometries. Lines and rings
 * alike go through the vector overload of sequence, and the resulting sequences pass into the
 * geometry constructors. Destroying a geometry needs the handle, so do it while the GeosContext
 * still exists.
 */
#pragma once

// GEOS for judging the results of the doubtful-position tests on real data:
// a quiet context and our lines and polygons as GEOS geometries. Built only
// with GEOS (VEL_TEST_HAVE_GEOS).

#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>

#include <geos_c.h>

#include <cstddef>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace ArcSnapTest {

// Drops the message, so a GEOS failure shows only in return values, such as a null geometry.
inline void arcSnapGeosQuiet(const char*, ...) {}

class GeosContext {
public:
    GeosContext() : m_h(GEOS_init_r())
    {
        GEOSContext_setNoticeHandler_r(m_h, arcSnapGeosQuiet);
        GEOSContext_setErrorHandler_r(m_h, arcSnapGeosQuiet);
    }
    ~GeosContext() { GEOS_finish_r(m_h); }
    // A copy would hold the same handle, and both destructors would finish it.
    GeosContext(const GeosContext&) = delete;
    GeosContext& operator=(const GeosContext&) = delete;
    GEOSContextHandle_t handle() const { return m_h; }

    // Writes x and y only, hence dimension 2. The sequence belongs to the caller until a geometry
    // constructor takes it over.
    GEOSCoordSequence* sequence(const std::vector<Geometries::Point>& points) const
    {
        GEOSCoordSequence* out = GEOSCoordSeq_create_r(m_h, static_cast<unsigned>(points.size()), 2);
        for (unsigned i = 0; i < points.size(); ++i)
            GEOSCoordSeq_setXY_r(m_h, out, i, points[i].getX(), points[i].getY());
        return out;
    }
    GEOSCoordSequence* sequence(const Geometries::LineString* line) const
    {
        return sequence(std::vector<Geometries::Point>(line->getPoints().begin(), line->getPoints().end()));
    }
    // The caller destroys what these make.
    GEOSGeometry* line(const Geometries::LineString* line) const
    {
        // The new geometry takes ownership of the sequence, so it is not destroyed here.
        return GEOSGeom_createLineString_r(m_h, sequence(line));
    }
    GEOSGeometry* line(const std::vector<Geometries::Point>& points) const
    {
        return GEOSGeom_createLineString_r(m_h, sequence(points));
    }
    GEOSGeometry* polygon(const Geometries::Polygon* polygon) const
    {
        // GEOS accepts only closed rings, so each ring must end on its first point.
        GEOSGeometry* shell = GEOSGeom_createLinearRing_r(m_h, sequence(polygon->getExteriorRing()));
        std::vector<GEOSGeometry*> holes;
        for (std::uint64_t i = 0; i < polygon->getInteriorRingsCount(); ++i)
            holes.push_back(GEOSGeom_createLinearRing_r(m_h, sequence(polygon->getInteriorRing(i))));
        // The polygon takes over the shell and the hole geometries, but not the pointer array,
        // which the vector frees. Destroying the polygon therefore releases its rings too.
        return GEOSGeom_createPolygon_r(m_h, shell, holes.data(), static_cast<unsigned>(holes.size()));
    }

private:
    GEOSContextHandle_t m_h;
};

} // namespace ArcSnapTest
} // namespace RefineKernel
} // namespace Vel
