#pragma once

// Geometries seen as cells of a square grid: points, lines, rings and
// polygon rings are burnt into chains of cells (every cell a line passes
// through, consecutive cells sharing an edge), every burnt cell can be shown
// as a square, and each chain is traced back through its cell centres into
// a geometry of its kind, simplified or not. No raster image is kept.
//
// Cell (c, r) spans x from minX + c*g to minX + (c+1)*g and y likewise from
// minY, g the grid size; the maximum corner bounds nothing.

#include <PixelTrace/RasterGrid.h>

#include <Geometries/GeoVectorT.h>
#include <Geometries/GeometryDestroyer.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace Vel {
namespace Geometries {
class Geometry;
class LinearRing;
class Point;
class Polygon;
} // namespace Geometries

namespace PixelTrace {

class RasterVectorConvert {
public:
    RasterVectorConvert();
    // Copies every setting and grid; the copy holds its own clone of the
    // raster geometry.
    RasterVectorConvert(const RasterVectorConvert& other);
    RasterVectorConvert& operator=(const RasterVectorConvert& other);
    ~RasterVectorConvert();

    // Releases the geometry held; with takeOver the object owns the given
    // one, otherwise it holds a clone (none for null).
    void setRasterGeometry(Geometries::Geometry* geometry, bool takeOver);
    void setGridSize(double size);
    // Only the low 32 bits are kept.
    void setFeatureID(std::uint64_t id);
    void setEnvelope(double minX, double minY, double maxX, double maxY);
    // In data units, not cells.
    void setSimplifyEpsilon(double epsilon);
    // Kept and copied; nothing reads it yet.
    void setMinDangleLength(double length);
    void setDoSimplifying(bool simplify);

    // Clears the grids, releases the raster geometry and sets the feature id
    // to 0; grid size, envelope and the tracing settings stay.
    void reset();
    // Burns the raster geometry and appends its grids; nothing without a
    // geometry, with a grid size of 0 or less, or for the Z types.
    void createRaster();
    // The grids stay in burning order.
    void sortGrids();
    // One geometry per grid (a polygon's holes joined to it), appended; the
    // caller releases them with GeometryFactory::destoryGeometry.
    void RstrToVector(Geometries::GeoVectorT<Geometries::Geometry*>& out) const;
    // One square polygon per burnt cell, appended; owned by the caller.
    void showRasterAsVector(Geometries::GeoVectorT<Geometries::Geometry*>& out) const;

    const std::vector<RasterGrid>& getGrids() const { return m_grids; }
    const Geometries::Geometry* getRasterGeometry() const { return m_rasterGeometry.get(); }
    double getGridSize() const { return m_gridSize; }
    double getMinX() const { return m_minX; }
    double getMinY() const { return m_minY; }
    double getMaxX() const { return m_maxX; }
    double getMaxY() const { return m_maxY; }
    std::int32_t getFeatureID() const { return m_featureID; }
    double getSimplifyEpsilon() const { return m_simplifyEpsilon; }
    double getMinDangleLength() const { return m_minDangleLength; }
    bool getDoSimplifying() const { return m_doSimplifying; }

private:
    void burnGeometry(const Geometries::Geometry* geometry);
    void createPtRstr(const Geometries::Point* point);
    void createLine_BresenhamFullPath(const Geometries::Geometry* line, char kind);
    void createLinearRing(const Geometries::LinearRing* ring, char kind);
    void createPolygonRstr(const Geometries::Polygon* polygon);
    // Appends the cells from the start cell of P to the end cell of Q.
    void burnSegment(const Geometries::Point& p, const Geometries::Point& q, std::vector<RasterCell>& chain) const;
    bool cellOf(const Geometries::Point& p, RasterCell& cell) const;
    Geometries::Geometry* traced(Geometries::Geometry* geometry) const;

    std::unique_ptr<Geometries::Geometry, Geometries::GeometryDestroyer> m_rasterGeometry;
    std::vector<RasterGrid> m_grids;
    double m_gridSize = 1.0;
    double m_minX = 0;
    double m_minY = 0;
    double m_maxX = 0;
    double m_maxY = 0;
    std::int32_t m_featureID = 0;
    // Just above the diagonal of a cell of side 1, so that a traced staircase
    // of such cells loses its steps; in data units, so another grid size
    // wants an epsilon of its own.
    double m_simplifyEpsilon = 1.415;
    double m_minDangleLength = 0;
    bool m_doSimplifying = true;
};

} // namespace PixelTrace
} // namespace Vel
