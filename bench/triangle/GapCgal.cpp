/*
 * Triangulates a set of rings with CGAL and counts the triangles by nesting depth. triangulateGaps
 * inserts the rings as constraints, markDepths then numbers the faces from the outside inwards,
 * and a last pass counts those of even depth. The flooding needs the complete triangulation,
 * because it reads the constrained edges and expects unmarked faces.
 */
#include "GapCgal.h"

#include <CGAL/Constrained_Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Triangulation_face_base_with_info_2.h>

#include <vector>

namespace GapCgal {

namespace {

typedef CGAL::Exact_predicates_inexact_constructions_kernel K;
typedef K::Point_2 P;

// A depth of -1 means not reached yet; markDepths relies on every face starting that way.
struct FaceInfo {
    int depth = -1;
};

typedef CGAL::Triangulation_vertex_base_2<K> Vb;
// The constrained base stores which edges of a face are constrained, and the info layer adds the
// depth.
typedef CGAL::Triangulation_face_base_with_info_2<FaceInfo, K, CGAL::Constrained_triangulation_face_base_2<K> > Fb;
typedef CGAL::Constrained_Delaunay_triangulation_2<K, CGAL::Triangulation_data_structure_2<Vb, Fb>,
                                                   CGAL::Exact_predicates_tag>
    Cdt;

// Floods faces of equal depth from the seeds; a constrained edge leads to
// the next depth.
void markDepths(Cdt& cdt)
{
    // The infinite face lies outside all rings and gets depth 0. For a ring with a hole, the area
    // between the two gets 1 and the hole 2.
    std::vector<Cdt::Face_handle> border(1, cdt.infinite_face());
    int depth = 0;
    while (!border.empty()) {
        std::vector<Cdt::Face_handle> next;
        for (Cdt::Face_handle start : border) {
            // A face can be queued over several constrained edges, so it may already be marked.
            if (start->info().depth != -1)
                continue;
            std::vector<Cdt::Face_handle> stack(1, start);
            start->info().depth = depth;
            while (!stack.empty()) {
                const Cdt::Face_handle face = stack.back();
                stack.pop_back();
                for (int i = 0; i < 3; ++i) {
                    const Cdt::Face_handle neighbour = face->neighbor(i);
                    if (neighbour->info().depth != -1)
                        continue;
                    if (cdt.is_constrained(Cdt::Edge(face, i))) {
                        next.push_back(neighbour);
                    } else {
                        neighbour->info().depth = depth;
                        stack.push_back(neighbour);
                    }
                }
            }
        }
        border.swap(next);
        ++depth;
    }
}

} // namespace

void triangulateGaps(const std::vector<std::vector<double> >& rings, Result& result)
{
    Cdt cdt;
    Cdt::Face_handle hint;
    for (const std::vector<double>& ring : rings) {
        const std::size_t count = ring.size() / 2;
        if (count < 2)
            continue;
        std::vector<Cdt::Vertex_handle> handles(count);
        for (std::size_t i = 0; i < count; ++i) {
            handles[i] = cdt.insert(P(ring[2 * i], ring[2 * i + 1]), hint);
            // Neighbouring ring vertices are usually close, so the next point search starts from
            // here.
            hint = handles[i]->face();
        }
        for (std::size_t i = 0; i < count; ++i)
            cdt.insert_constraint(handles[i], handles[(i + 1) % count]);
        // Constraints may remove faces: the next hint comes from a vertex.
        hint = handles.back()->face();
    }
    markDepths(cdt);
    result = Result();
    // Finite faces fill the convex hull, so the space between separate rings is counted too.
    for (auto face = cdt.finite_faces_begin(); face != cdt.finite_faces_end(); ++face) {
        ++result.triangles;
        if (face->info().depth % 2 == 0)
            ++result.between;
    }
}

} // namespace GapCgal
