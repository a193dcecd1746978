/*
 * Feeds each polyline as a chain of constraints into one CGAL triangulation, which splits segments
 * where they cross, and returns the number of finite faces.
 */
#include "CgalLines.h"

#include <CGAL/Constrained_Delaunay_triangulation_2.h>
#include <CGAL/Constrained_triangulation_plus_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>

namespace CgalLines {

namespace {

typedef CGAL::Exact_predicates_inexact_constructions_kernel K;
typedef CGAL::Constrained_Delaunay_triangulation_2<K, CGAL::Default, CGAL::Exact_predicates_tag> Cdt;
typedef CGAL::Constrained_triangulation_plus_2<Cdt> Mesh;

} // namespace

std::size_t triangulate(const std::vector<std::vector<double> >& lines)
{
    Mesh mesh;
    std::vector<K::Point_2> points;
    for (const std::vector<double>& xy : lines) {
        points.clear();
        // An unpaired last value is ignored: five numbers give two points.
        for (std::size_t i = 0; i + 1 < xy.size(); i += 2)
            points.emplace_back(xy[i], xy[i + 1]);
        // A constraint needs two points, so shorter polylines add nothing.
        if (points.size() >= 2)
            mesh.insert_constraint(points.begin(), points.end());
    }
    return mesh.number_of_faces();
}

} // namespace CgalLines
