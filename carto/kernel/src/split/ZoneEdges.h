#pragma once

// The edges of a polygonal zone as boxes, for the zone tests of lines whose
// answer needs no geometry engine.
//
// A line whose envelope meets no edge's box (closed boxes, touching counts
// as meeting) keeps away from the zone's boundary: the envelope lies wholly
// in the zone's interior or wholly outside it, and so does the line. Which
// one is the parity of the zone's edges crossed by a ray from the line's
// first vertex towards +x, and the boxes alone tell which edges the ray
// crosses: an edge that spans the vertex's y (its lower end at or below it,
// its upper end above, as the usual half-open rule) lies wholly to the
// right of the vertex or wholly to the left, since its box does not hold
// the vertex. No arithmetic is done, so the answer is exact; it is the one
// GEOS gives for such a line (contains: every vertex inside and no segment
// meeting the boundary), whose point location is the same parity over all
// the rings.
//
// The edges are listed by bands of y, each edge in every band its y-range
// reaches: a line's test reads the bands its envelope reaches, and the ray
// the band of its first vertex (every edge spanning that y is listed there).

#include <cstddef>
#include <vector>

namespace Vel {
namespace Geometries {
class Geometry;
class LineString;
} // namespace Geometries

namespace CartoKernel {

class ZoneEdges {
public:
    enum class Side { Inside, Outside, Unknown };

    // The edges of every ring of a Polygon or of a MultiPolygon of
    // Polygons. None (every answer Unknown) for any other geometry, for a
    // ring that the GEOS conversion would not take as it is (fewer than
    // four vertices, or not closed) and for a coordinate that is not
    // finite.
    explicit ZoneEdges(const Geometries::Geometry* zone);

    bool usable() const { return m_usable; }

    // Inside or Outside for a line of finite vertices whose envelope is not
    // a point and meets no edge's box; Unknown otherwise.
    Side sideOf(const Geometries::LineString& line) const;

private:
    struct Box {
        double minX;
        double minY;
        double maxX;
        double maxY;
    };

    bool addRings(const Geometries::Geometry* polygon);

    // The band of a y: a nondecreasing function of y, so that two y-ranges
    // that meet share a band.
    std::size_t bandOf(double y) const;
    void listByBands();

    std::vector<Box> m_edges;
    // The edges of band b are m_listed[m_bandStart[b] .. m_bandStart[b + 1]).
    std::vector<std::size_t> m_bandStart;
    std::vector<Box> m_listed;
    double m_bottom = 0.0;
    double m_bandsPerUnit = 0.0;
    bool m_usable = false;
};

} // namespace CartoKernel
} // namespace Vel
