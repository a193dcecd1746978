/*
 * Triangulates flat x, y lists with CGAL and copies the outcome into index lists. Vertices carry
 * their input index and faces a number and an outside mark, so that readBack can turn handles into
 * positions once the triangulation is complete. The plain Delaunay path inserts the points in one
 * call and marks nothing outside. Both constrained paths share constrainedInsideWith, which
 * inserts points, then segments, then floods inwards from the infinite vertex to mark the outside
 * before reading back.
 */
#include "DirectCgal.h"

#include <CGAL/Constrained_Delaunay_triangulation_2.h>
#include <CGAL/Constrained_triangulation_plus_2.h>
#include <CGAL/Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Triangulation_face_base_with_info_2.h>
#include <CGAL/Triangulation_vertex_base_with_info_2.h>

#include <cstdint>
#include <utility>

namespace DirectCgal {

namespace {

typedef CGAL::Exact_predicates_inexact_constructions_kernel K;
typedef K::Point_2 P;

struct FaceInfo {
    std::size_t index = SIZE_MAX;
    bool outside = false;
};

template <class Tr>
void readBack(const Tr& tr, Result& result)
{
    std::size_t count = 0;
    // Numbering needs a pass of its own: a face's neighbour may come later in the iteration, and
    // its index must be known when the second pass writes it.
    for (auto f = tr.finite_faces_begin(); f != tr.finite_faces_end(); ++f) {
        if (!f->info().outside)
            f->info().index = count++;
    }
    result.triangles.clear();
    result.neighbours.clear();
    result.triangles.reserve(3 * count);
    result.neighbours.reserve(3 * count);
    for (auto f = tr.finite_faces_begin(); f != tr.finite_faces_end(); ++f) {
        if (f->info().outside)
            continue;
        for (int i = 0; i < 3; ++i) {
            result.triangles.push_back(f->vertex(i)->info());
            // CGAL's neighbour i lies opposite vertex i, so entry 3t + i of both lists belongs
            // together: a corner and the triangle across from it.
            const auto n = f->neighbor(i);
            result.neighbours.push_back(tr.is_infinite(n) || n->info().outside ? SIZE_MAX : n->info().index);
        }
    }
}

template <class Tr>
void insertWithInfo(const std::vector<double>& xy, Tr& tr)
{
    std::vector<std::pair<P, std::size_t> > points;
    points.reserve(xy.size() / 2);
    for (std::size_t i = 0; i < xy.size() / 2; ++i)
        points.push_back(std::make_pair(P(xy[2 * i], xy[2 * i + 1]), i));
    tr.insert(points.begin(), points.end());
}

template <class Tr>
void constrainedInsideWith(const std::vector<double>& xy, const std::vector<std::size_t>& segments, Result& result)
{
    Tr cdt;
    std::vector<typename Tr::Vertex_handle> handles(xy.size() / 2);
    typename Tr::Face_handle hint;
    for (std::size_t i = 0; i < handles.size(); ++i) {
        // The search for the next point starts at a face beside the last one, which is short when
        // successive points lie close together. A repeated point returns the existing vertex,
        // whose info then takes the later index.
        handles[i] = cdt.insert(P(xy[2 * i], xy[2 * i + 1]), hint);
        handles[i]->info() = i;
        hint = handles[i]->face();
    }
    for (std::size_t s = 0; s + 1 < segments.size(); s += 2)
        cdt.insert_constraint(handles[segments[s]], handles[segments[s + 1]]);

    std::vector<typename Tr::Face_handle> stack;
    auto f = cdt.incident_faces(cdt.infinite_vertex());
    const auto done = f;
    do {
        f->info().outside = true;
        stack.push_back(f);
    } while (++f != done);
    while (!stack.empty()) {
        const typename Tr::Face_handle face = stack.back();
        stack.pop_back();
        for (int i = 0; i < 3; ++i) {
            // The flood stops at constrained edges, so a face counts as outside only if it can be
            // reached without crossing a segment. The area of a ring nested in another is
            // therefore kept. Marking before pushing puts each face on the stack once.
            if (face->is_constrained(i) || face->neighbor(i)->info().outside)
                continue;
            face->neighbor(i)->info().outside = true;
            stack.push_back(face->neighbor(i));
        }
    }
    readBack(cdt, result);
}

typedef CGAL::Triangulation_vertex_base_with_info_2<std::size_t, K> ConstrainedVb;
typedef CGAL::Triangulation_face_base_with_info_2<FaceInfo, K, CGAL::Constrained_triangulation_face_base_2<K> >
    ConstrainedFb;
typedef CGAL::Constrained_Delaunay_triangulation_2<K, CGAL::Triangulation_data_structure_2<ConstrainedVb, ConstrainedFb>,
                                                   CGAL::Exact_predicates_tag>
    Cdt;

} // namespace

void delaunay(const std::vector<double>& xy, Result& result)
{
    typedef CGAL::Triangulation_vertex_base_with_info_2<std::size_t, K> Vb;
    typedef CGAL::Triangulation_face_base_with_info_2<FaceInfo, K> Fb;
    typedef CGAL::Delaunay_triangulation_2<K, CGAL::Triangulation_data_structure_2<Vb, Fb> > Dt;
    Dt dt;
    insertWithInfo(xy, dt);
    readBack(dt, result);
}

void constrainedInside(const std::vector<double>& xy, const std::vector<std::size_t>& segments, Result& result)
{
    constrainedInsideWith<Cdt>(xy, segments, result);
}

void constrainedPlusInside(const std::vector<double>& xy, const std::vector<std::size_t>& segments, Result& result)
{
    constrainedInsideWith<CGAL::Constrained_triangulation_plus_2<Cdt> >(xy, segments, result);
}

} // namespace DirectCgal
