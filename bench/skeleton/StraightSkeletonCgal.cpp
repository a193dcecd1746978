/*
 * Builds a CGAL polygon with holes from plain coordinate rings and counts the edges of its
 * interior straight skeleton. Each ring first loses repeated neighbouring points and gets its
 * orientation, counterclockwise outside and clockwise for holes. An outer ring with fewer than
 * three points left gives 0, while such a hole is left out.
 */
#include "StraightSkeletonCgal.h"

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_2.h>
#include <CGAL/Polygon_with_holes_2.h>
#include <CGAL/create_straight_skeleton_from_polygon_with_holes_2.h>

namespace StraightSkeletonCgal {

namespace {

typedef CGAL::Exact_predicates_inexact_constructions_kernel K;
typedef CGAL::Polygon_2<K> Polygon;
typedef CGAL::Polygon_with_holes_2<K> PolygonWithHoles;

Polygon ring(const std::vector<double>& xy, bool counterClockwise)
{
    Polygon polygon;
    for (std::size_t i = 0; i + 1 < xy.size(); i += 2) {
        const K::Point_2 p(xy[i], xy[i + 1]);
        if (polygon.is_empty() || *(polygon.vertices_end() - 1) != p)
            polygon.push_back(p);
    }
    // Drops a closing vertex as well: A B C A becomes A B C.
    while (polygon.size() > 1 && *polygon.vertices_begin() == *(polygon.vertices_end() - 1))
        polygon.erase(polygon.vertices_end() - 1);
    if (polygon.size() >= 3 && polygon.is_counterclockwise_oriented() != counterClockwise)
        polygon.reverse_orientation();
    return polygon;
}

} // namespace

std::size_t interiorSkeletonEdges(const std::vector<std::vector<double> >& rings)
{
    if (rings.empty())
        return 0;
    Polygon outer = ring(rings[0], true);
    if (outer.size() < 3)
        return 0;
    PolygonWithHoles polygon(outer);
    for (std::size_t i = 1; i < rings.size(); ++i) {
        Polygon hole = ring(rings[i], false);
        if (hole.size() >= 3)
            polygon.add_hole(hole);
    }
    const auto skeleton = CGAL::create_interior_straight_skeleton_2(polygon, K());
    // Each edge is stored as two opposite halfedges, so 10 halfedges make 5 edges.
    return skeleton ? skeleton->size_of_halfedges() / 2 : 0;
}

} // namespace StraightSkeletonCgal
