/*
 * Thins a set of height points with CGAL, working by index from start to end. The points go into a
 * Delaunay triangulation framed by their bounding rectangle, and every vertex carries the index of
 * its point, or -1 for a rectangle corner without a height. A second pass visits the points in
 * input order, measures how far each lies from the mean plane of its surrounding triangles and
 * takes the near ones out at once. Each removal changes the triangles that later points are judged
 * by, so the result depends on the input order.
 */
#include "VipCgalPeer.h"

#include <CGAL/Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Triangulation_vertex_base_with_info_2.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace BenchVip {

namespace {

using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using VertexBase = CGAL::Triangulation_vertex_base_with_info_2<long long, Kernel>;
using Structure = CGAL::Triangulation_data_structure_2<VertexBase, CGAL::Triangulation_face_base_2<Kernel>>;
using Delaunay = CGAL::Delaunay_triangulation_2<Kernel, Structure>;

} // namespace

// Expects distinct positions, as vipVertices supplies them, because a vertex can carry only one
// index. The result is in ascending order.
std::vector<std::size_t> cgalDecimate(const std::vector<HeightPoint>& points, double delta)
{
    std::vector<std::size_t> kept;
    if (points.empty())
        return kept;
    double minX = std::numeric_limits<double>::max();
    double minY = minX;
    double maxX = -minX;
    double maxY = -minX;
    for (const HeightPoint& p : points) {
        minX = std::min(minX, p.x);
        minY = std::min(minY, p.y);
        maxX = std::max(maxX, p.x);
        maxY = std::max(maxY, p.y);
    }
    Delaunay dt;
    // The value -1 marks a vertex without a height; triangles that touch one are left out of the
    // plane.
    for (const auto& corner : {Kernel::Point_2(minX, minY), Kernel::Point_2(maxX, minY), Kernel::Point_2(maxX, maxY),
             Kernel::Point_2(minX, maxY)})
        dt.insert(corner)->info() = -1;
    std::vector<Delaunay::Vertex_handle> handles(points.size());
    // Each search starts from the face found for the previous point, which is a short walk when
    // successive points are neighbours, as along a contour.
    Delaunay::Face_handle hint;
    for (std::size_t i = 0; i < points.size(); ++i) {
        Delaunay::Locate_type type;
        int index = 0;
        const Kernel::Point_2 at(points[i].x, points[i].y);
        hint = dt.locate(at, type, index, hint);
        if (type == Delaunay::VERTEX) {
            // A corner of the rectangle takes the height of the point on it.
            if (hint->vertex(index)->info() < 0)
                hint->vertex(index)->info() = static_cast<long long>(i);
            handles[i] = hint->vertex(index);
            continue;
        }
        handles[i] = dt.insert(at, hint);
        handles[i]->info() = static_cast<long long>(i);
    }
    std::vector<bool> removed(points.size(), false);
    for (std::size_t i = 0; i < points.size(); ++i) {
        Delaunay::Vertex_handle v = handles[i];
        if (v == nullptr || v->info() != static_cast<long long>(i))
            continue;
        // Running sums, weighted by triangle area: the unit normals, the centroids and the areas
        // themselves.
        double n[3] = {0, 0, 0};
        double c[3] = {0, 0, 0};
        double areas = 0.0;
        Delaunay::Face_circulator start = dt.incident_faces(v);
        Delaunay::Face_circulator face = start;
        if (face != nullptr) {
            do {
                // In this loop "continue" jumps to the condition, which still advances the
                // circulator, so skipped faces do not stall it.
                if (dt.is_infinite(face))
                    continue;
                const HeightPoint* corner[3];
                bool known = true;
                for (int k = 0; k < 3; ++k) {
                    const long long id = face->vertex(k)->info();
                    known = known && id >= 0;
                    corner[k] = known ? &points[static_cast<std::size_t>(id)] : nullptr;
                }
                if (!known)
                    continue;
                // Two edges from the first corner; their cross product is normal to the triangle
                // and twice its area long. CGAL lists corners counterclockwise, so all normals
                // point upwards and do not cancel. Corners (0,0,0), (1,0,0) and (0,1,0) give
                // (0,0,1) and area 0.5.
                const double u[3] = {corner[1]->x - corner[0]->x, corner[1]->y - corner[0]->y, corner[1]->h - corner[0]->h};
                const double w[3] = {corner[2]->x - corner[0]->x, corner[2]->y - corner[0]->y, corner[2]->h - corner[0]->h};
                const double m[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
                const double length = std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]);
                if (!(length > 0))
                    continue;
                const double area = length / 2;
                for (int k = 0; k < 3; ++k)
                    n[k] += area * m[k] / length;
                c[0] += area * (corner[0]->x + corner[1]->x + corner[2]->x) / 3;
                c[1] += area * (corner[0]->y + corner[1]->y + corner[2]->y) / 3;
                c[2] += area * (corner[0]->h + corner[1]->h + corner[2]->h) / 3;
                areas += area;
            } while (++face != start);
        }
        // Stays false when no usable triangle surrounds the point, so such a point is removed.
        bool important = false;
        if (areas > 0) {
            for (int k = 0; k < 3; ++k) {
                n[k] /= areas;
                c[k] /= areas;
            }
            const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
            if (length > 0) {
                // Distance at right angles to the mean plane, which the point's own height pulls
                // along. For a point 3 high amid an even ring at height 0, the centroids lie at 1
                // and the distance is 2: kept at delta 1. At height 1.5 they lie at 0.5 and the
                // distance is exactly 1, which is not greater, so it goes.
                const double d = (n[0] * (c[0] - points[i].x) + n[1] * (c[1] - points[i].y) + n[2] * (c[2] - points[i].h))
                    / length;
                important = std::fabs(d) > delta;
            }
        }
        if (!important) {
            removed[i] = true;
            dt.remove(v);
        }
    }
    for (std::size_t i = 0; i < points.size(); ++i)
        if (!removed[i])
            kept.push_back(i);
    return kept;
}

} // namespace BenchVip
