#pragma once

// The system's buffer: a GEOS buffer with the configured quadrant segments,
// end cap, join and mitre limit, whose result goes through the polygon
// self-intersection repair. A new object starts with the tolerances of
// geographic coordinates (setGeographic(true)).
//
// Every geometry returned or appended belongs to the caller
// (GeometryFactory::destoryGeometry).

#include <Geometries/GeoVectorT.h>

#include <memory>

namespace Vel {
namespace Geometries {
class Geometry;
} // namespace Geometries

namespace CartoKernel {

class PolygonSelftwineProcessor;

class GeometryUtilBufferNormalize {
public:
    typedef Geometries::GeoVectorT<Geometries::Geometry*> GeometryList;

    GeometryUtilBufferNormalize();
    ~GeometryUtilBufferNormalize();
    // Owns its repair processor: not copied.
    GeometryUtilBufferNormalize(const GeometryUtilBufferNormalize&) = delete;
    GeometryUtilBufferNormalize& operator=(const GeometryUtilBufferNormalize&) = delete;

    static GeometryUtilBufferNormalize* create();
    static void destroy(GeometryUtilBufferNormalize*& buffer);

    // 0 quadrant segments takes the plain buffer (30 a quadrant).
    void setQuadrantSegments(int value) { m_quadrantSegments = value; }
    // GEOS styles: end caps 1 round, 2 flat, 3 square; joins 1 round,
    // 2 mitre, 3 bevel.
    void setEndCapStyle(int value) { m_endCapStyle = value; }
    void setJoinStyle(int value) { m_joinStyle = value; }
    void setMitreLimit(double value) { m_mitreLimit = value; }
    void setProcessPolygonSelftwine(bool value) { m_processSelftwine = value; }
    bool getProcessPolygonSelftwine() const { return m_processSelftwine; }

    // Forwarded to the repair.
    void setFuzzyTolerance(double value);
    double getFuzzyTolerance() const;
    void setIntersectionEpsilon(double value);
    double getIntersectionEpsilon() const;
    void setRedundancyVertexTolerance(double value);
    double getRedundancyVertexTolerance() const;
    void setHoleRate(double value);
    // true: 1e-8, 1e-11, 1e-8 (degrees); false: 1e-6, 1e-9, 1e-6.
    void setGeographic(bool geographic);

    // The repaired buffer, or null: for a null geometry, a failed buffer, a
    // distance that is not a finite number, or a buffer the repair leaves
    // nothing of. A distance of exactly 0 gives a clone.
    Geometries::Geometry* getBuffer(const Geometries::Geometry* geometry, double distance);
    // Appends the buffer of every non-null input, in order; a failure
    // appends null.
    void getBuffer(const GeometryList& geometries, GeometryList& out, double distance);

private:
    Geometries::Geometry* bufferAndRepair(const Geometries::Geometry* geometry, double distance);
    // The processor's test of a polygon or multipolygon, in place.
    bool isSelftwine(const Geometries::Geometry* geometry);

    int m_quadrantSegments;
    int m_endCapStyle;
    int m_joinStyle;
    double m_mitreLimit;
    std::unique_ptr<PolygonSelftwineProcessor> m_processor;
    bool m_processSelftwine;
};

} // namespace CartoKernel
} // namespace Vel
