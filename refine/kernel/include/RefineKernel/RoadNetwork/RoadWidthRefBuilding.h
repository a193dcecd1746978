#ifndef VEL_REFINEKERNEL_ROADWIDTHREFBUILDING_H
#define VEL_REFINEKERNEL_ROADWIDTHREFBUILDING_H

// The width of one road estimated from the buildings beside it.
//
// The road's centre line and the building polygons are triangulated
// together (constrained, every source densified to the density step). A
// triangle outside the buildings that has a segment of the road line as
// one edge and a building vertex opposite it spans the gap from the road to
// a building; its height over that edge is the distance from the centre
// line to the building. The width is twice the mean of those heights.
// Triangles whose largest angle is 100 degrees or more are left out: such
// a triangle is a sliver whose apex lies beyond the end of its road segment
// or whose road segment is long beside a near apex, and its height is not
// the gap between the road and the building.
//
// Buildings that touch or overlap (shared walls) are triangulated as one
// outline: the triangles inside buildings are never read, and the two
// copies of a shared wall would stall the triangulation. The heights are
// not bounded by the buffer width: the caller chooses the buildings near
// the road.
//
// The object owns the line and the polygons it holds (copies of the
// caller's, or the caller's own when handed over) and its triangle
// generator; it is not copied.

#include <Geometries/GeoVectorT.h>

#include <memory>

namespace Vel {
namespace Geometries {
class LineString;
class Polygon;
} // namespace Geometries
namespace CartoKernel {
class TriangleGenerate;
} // namespace CartoKernel

namespace RefineKernel {

class RoadWidthRefBuilding {
public:
    RoadWidthRefBuilding();
    ~RoadWidthRefBuilding();
    RoadWidthRefBuilding(const RoadWidthRefBuilding&) = delete;
    RoadWidthRefBuilding& operator=(const RoadWidthRefBuilding&) = delete;

    static RoadWidthRefBuilding* create();
    // Resets and deletes the object and clears the pointer; null is fine.
    static void destroy(RoadWidthRefBuilding*& object);

    // Replaces the road line: the held one is destroyed, then the given
    // line itself is kept (takeAsIs) or a clone of it; null leaves none.
    void setLineString(Geometries::LineString* line, bool takeAsIs);
    // Appends a building (itself with takeAsIs, else a clone); null is
    // ignored.
    void addBuildingPolygon(Geometries::Polygon* polygon, bool takeAsIs);
    // The vertex spacing of the triangulation; 0 or less: a quarter of the
    // largest buffer width.
    void setDensityThreshold(double value) { m_densityThreshold = value; }
    double getDensityThreshold() const { return m_densityThreshold; }
    // Must be above 0 for process to run.
    void setMaxBufferWidth(double value) { m_maxBufferWidth = value; }
    double getMaxBufferWidth() const { return m_maxBufferWidth; }

    double getRoadWidth() const { return m_roadWidth; }
    const Geometries::LineString* getLineString() const { return m_roadLine; }
    const Geometries::GeoVectorT<Geometries::Polygon*>& getBuildingPolygons() const { return m_buildingPolygons; }

    // Computes the width. False, the width left as it was, without a
    // positive largest buffer width, a road line or a building, or when the
    // triangulation gives no triangle outside the buildings. True once it
    // has measured, with width 0 when no triangle faced the road.
    bool process();

    // Destroys the line and the buildings, empties the triangulation and
    // sets the width to 0; the two parameters stay.
    void reset();

private:
    struct GeneratorRelease {
        void operator()(CartoKernel::TriangleGenerate* generator) const;
    };

    bool buildTriangleTopology();
    void destroyLine();

    Geometries::LineString* m_roadLine = nullptr;
    Geometries::GeoVectorT<Geometries::Polygon*> m_buildingPolygons;
    double m_densityThreshold = 0;
    double m_maxBufferWidth = 0;
    double m_roadWidth = 0;
    std::unique_ptr<CartoKernel::TriangleGenerate, GeneratorRelease> m_triangleGenerator;
};

} // namespace RefineKernel
} // namespace Vel

#endif
