#pragma once

// Filters an areal geometry ring by ring: a ring stays when the triangulated
// area inside it is no wider than the width epsilon and no more elongated
// (length over width) than the ratio epsilon; epsilons of 0 or less are off.
// A polygon whose exterior fails disappears, failing holes are filled, and
// multipolygons and collections keep the members that survive. A ring that
// has no inside triangle cannot be measured and fails every active test.

#include <memory>

namespace Vel {
namespace Geometries {
class Geometry;
class LinearRing;
} // namespace Geometries

namespace CartoKernel {

class NarrowGeometryProcess {
public:
    NarrowGeometryProcess();
    ~NarrowGeometryProcess();
    NarrowGeometryProcess(const NarrowGeometryProcess&) = delete;
    NarrowGeometryProcess& operator=(const NarrowGeometryProcess&) = delete;

    // Keeps a clone; null is ignored.
    void setSourceGeometry(const Geometries::Geometry* geometry);
    void setWidthEpsilon(double epsilon) { m_widthEpsilon = epsilon; }
    void setLengthWidthRatioEpsilon(double epsilon) { m_lengthWidthRatioEpsilon = epsilon; }

    // The filtered source replaces the previous result; null when nothing
    // survives or there is no source.
    void processData();
    // Owned by the instance.
    Geometries::Geometry* getResultGeometry() const { return m_resultGeometry.get(); }
    // Releases the source and the result; the epsilons keep their values.
    void reset();

    // True when the ring passes the width and ratio tests.
    bool processLinearing(const Geometries::LinearRing* ring) const;

private:
    struct GeometryDeleter {
        void operator()(Geometries::Geometry* geometry) const;
    };
    typedef std::unique_ptr<Geometries::Geometry, GeometryDeleter> GeometryHolder;

    GeometryHolder process(const Geometries::Geometry* geometry) const;

    GeometryHolder m_sourceGeometry;
    GeometryHolder m_resultGeometry;
    double m_widthEpsilon = -1;
    double m_lengthWidthRatioEpsilon = -1;
};

} // namespace CartoKernel
} // namespace Vel
