#pragma once

// The typical width of one polygon. In measuring mode (reference width 0)
// the result is a width in the units of the coordinates: rectangle-like
// polygons are measured from their minimum bounding box, triangles by a
// closed formula, every other polygon from the triangles along the main
// chain of a tree over its constrained Delaunay triangulation. In verdict
// mode (any other reference width) the result is 1.0 when the polygon is
// narrow with respect to the reference width and 0.0 when it is not.
//
// Calling order: setters, setSourcePolygon, calcPolygonWidth (or straight
// getPolygonWidth), and reset before the next polygon. A result of exactly
// 0 counts as not yet computed, so the getters compute again.

#include <memory>

namespace Vel {
namespace Geometries {
class Geometry;
class Polygon;
} // namespace Geometries

namespace CartoKernel {

class GeometryWidth {
public:
    // Style bits of measuring mode, tested in the order 8, then 1, 2, 4.
    static constexpr unsigned char kStyleTrimmedMean = 1;
    static constexpr unsigned char kStyleMedian = 2;
    static constexpr unsigned char kStyleMedianWindow = 4;
    static constexpr unsigned char kStyleAreaWeighted = 8;

    GeometryWidth();
    ~GeometryWidth();
    GeometryWidth(const GeometryWidth&) = delete;
    GeometryWidth& operator=(const GeometryWidth&) = delete;

    static GeometryWidth* create();
    static void destroy(GeometryWidth*& width);

    // Releases the working polygon and clears both results; the parameters
    // keep their values.
    void reset();

    void setCollinearAngleEpsilon(double epsilon) { m_collinearAngleEpsilon = epsilon; }
    void setRedundancyVertexEpsilon(double epsilon) { m_redundancyVertexEpsilon = epsilon; }
    // Only 1 (all samples) gives a meaningful trimmed mean: any other value
    // is taken as 1.
    void setValidScale(int scale);
    void setRefWidth(double width) { m_refWidth = width; }
    void setRefWidthScale(double scale) { m_refWidthScale = scale; }
    void setValidEpsilon(double epsilon) { m_validEpsilon = epsilon; }
    void setDensityScale(double scale) { m_densityScale = scale; }
    void setAllTriangleStatistics(bool all) { m_allTriangleStatistics = all; }
    void setEraseSizeEpsilon(int size) { m_eraseSizeEpsilon = size; }
    void setStyle(unsigned char style) { m_style = style; }
    // Kept for callers; no computation reads it.
    void setGeographic(bool geographic) { m_geographic = geographic; }

    double getValidScale() const { return m_validScale; }
    bool getGeographic() const { return m_geographic; }

    // Prepares a working copy (collinear and redundant vertices removed,
    // densified); null is ignored. The caller keeps its polygon. Results
    // are not cleared.
    void setSourcePolygon(const Geometries::Polygon* polygon);
    const Geometries::Geometry* getWorkingPolygon() const { return m_workingPolygon.get(); }

    void calcPolygonWidth();
    void cacMaxWidth();
    double getPolygonWidth();
    double getMaxWidth();

private:
    struct GeometryDeleter {
        void operator()(Geometries::Geometry* geometry) const;
    };

    // Steps that need no triangulation; true when they settle the result.
    bool estimateWithoutTriangulation(double& result) const;

    std::unique_ptr<Geometries::Geometry, GeometryDeleter> m_workingPolygon;
    double m_polygonWidth = 0;
    double m_maxWidth = 0;
    double m_collinearAngleEpsilon = 0.01;
    double m_redundancyVertexEpsilon = -1;
    double m_validScale = 1.0;
    double m_refWidth = 0;
    double m_refWidthScale = 1.1;
    double m_validEpsilon = 0.33;
    double m_densityScale = 1.0;
    bool m_allTriangleStatistics = false;
    int m_eraseSizeEpsilon = 10;
    unsigned char m_style = kStyleTrimmedMean;
    bool m_geographic = false;
};

} // namespace CartoKernel
} // namespace Vel
