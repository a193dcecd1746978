#pragma once

// Which of a set of polygons hold a point, by ray crossing over horizontal
// strips of their edges; and points strictly inside polygons to ask with.
// Used to tell which inputs of a union or an offset lie in which result.

#include <cstdint>
#include <vector>

namespace Vel {
namespace Geometries {
class Geometry;
class Point;
class Polygon;
}  // namespace Geometries

namespace Algorithm {

class PolygonLocator
{
public:
    // Every polygon of the geometry (a polygon, a multi-polygon, or the
    // polygons of a collection) under the id.
    void addGeometry(const Geometries::Geometry* geometry, int id);
    void build();

    // The distinct ids, ascending, of the polygons whose interior holds
    // (x, y) (inside the exterior, outside every hole). Points on a ring
    // count by the half-open crossing rule; callers ask with interior
    // points well away from the rings.
    void locate(double x, double y, std::vector<int>& ids) const;

    // A point strictly inside the polygon: the middle of the widest
    // cross-section along the horizontal line halfway through the widest
    // band free of vertices. False for a polygon without area.
    static bool interiorPoint(const Geometries::Polygon& polygon, double& x, double& y);

private:
    struct Edge
    {
        double x1;
        double y1;
        double x2;
        double y2;
        int ring;
    };
    struct Ring
    {
        int polygon;
        bool hole;
    };

    void addPolygon(const Geometries::Polygon& polygon, int id);
    void addRing(const Geometries::Geometry* ring, int polygon, bool hole);
    int stripOf(double y) const;

    std::vector<Edge> m_edges;
    std::vector<Ring> m_rings;
    std::vector<int> m_polygonIds;
    double m_minY = 0.0;
    double m_maxY = 0.0;
    double m_stripHeight = 1.0;
    int m_stripCount = 0;
    std::vector<std::size_t> m_stripStart;
    std::vector<int> m_stripEdges;
    mutable std::vector<uint8_t> m_parity;
    mutable std::vector<int> m_touched;
    mutable std::vector<int> m_excluded;
};

}  // namespace Algorithm
}  // namespace Vel
