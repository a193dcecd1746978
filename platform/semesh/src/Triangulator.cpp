/*
 * Keeps a CGAL Delaunay triangulation behind the header's class and names its vertices by growing
 * numbers. startRectangle must succeed before points can be placed, since locate finds nothing
 * while the mesh has no faces. Then locate and insert work as a pair: locate remembers the face it
 * found in the mesh, and insert starts from that face, taking just the kind from the Location
 * passed in. removeVertex and facesAround go from number to vertex through a map.
 */
#include <SeMesh/Triangulator.h>

#include <CGAL/Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Triangulation_vertex_base_with_info_2.h>

#include <cmath>
#include <unordered_map>

namespace Vel {
namespace SeMesh {

namespace {

using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using VertexBase = CGAL::Triangulation_vertex_base_with_info_2<std::size_t, Kernel>;
using FaceBase = CGAL::Triangulation_face_base_2<Kernel>;
using Structure = CGAL::Triangulation_data_structure_2<VertexBase, FaceBase>;
using Delaunay = CGAL::Delaunay_triangulation_2<Kernel, Structure>;

} // namespace

struct Triangulator::Mesh {
    Delaunay triangulation;
    // Number to vertex; info() on the vertex holds the same number for the way back, so both must
    // be set together.
    std::unordered_map<std::size_t, Delaunay::Vertex_handle> vertices;
    std::size_t next = 0;
    // The face of the latest locate, for the insert that follows it.
    mutable Delaunay::Face_handle located;
    // Where the next locate starts walking: points come in along their
    // lines, so the last place touched is near the next one.
    mutable Delaunay::Face_handle hint;
};

// A negative or NaN tolerance fails the comparison and becomes 0. The manager is held by reference
// and must outlive this object.
Triangulator::Triangulator(const VmDtManager& manager, double tolerance)
    : m_manager(manager), m_tolerance(tolerance > 0 ? tolerance : 0.0), m_mesh(new Mesh())
{
}

// Defined here because unique_ptr can delete a Mesh only where that type is complete.
Triangulator::~Triangulator() = default;

bool Triangulator::startRectangle(double minX, double minY, double maxX, double maxY)
{
    m_mesh.reset(new Mesh());
    // Negated comparisons also turn away NaN. The old mesh is gone by now, so a refusal leaves an
    // empty triangulation.
    if (!(minX < maxX) || !(minY < maxY))
        return false;
    const double corners[4][2] = {{minX, minY}, {maxX, minY}, {maxX, maxY}, {minX, maxY}};
    for (const auto& corner : corners) {
        VmVertex vertex;
        // Written and read back through the manager, so the triangulation holds the coordinates as
        // the manager gives them.
        m_manager.writeCoordinates(vertex, corner[0], corner[1]);
        double x = 0.0;
        double y = 0.0;
        m_manager.readCoordinates(vertex, x, y);
        Delaunay::Vertex_handle handle = m_mesh->triangulation.insert(Kernel::Point_2(x, y));
        handle->info() = m_mesh->next;
        m_mesh->vertices[m_mesh->next++] = handle;
    }
    return true;
}

Location Triangulator::locate(double x, double y) const
{
    Location result;
    if (m_mesh->triangulation.dimension() < 2)
        return result;
    Delaunay::Locate_type type;
    int index = 0;
    const Kernel::Point_2 point(x, y);
    Delaunay::Face_handle face = m_mesh->triangulation.locate(point, type, index, m_mesh->hint);
    m_mesh->hint = face;
    if (type == Delaunay::OUTSIDE_CONVEX_HULL || type == Delaunay::OUTSIDE_AFFINE_HULL || face == nullptr)
        return result;
    // A point within the tolerance of a corner of its face is on it.
    for (int i = 0; i < 3; ++i) {
        Delaunay::Vertex_handle corner = face->vertex(i);
        if (m_mesh->triangulation.is_infinite(corner))
            continue;
        // The test is a box, not a circle: with tolerance 0.5 and a corner at (10, 10), the point
        // (10.5, 9.5) is on the vertex though about 0.71 away. With tolerance 0, an exact hit
        // still passes.
        if (std::fabs(corner->point().x() - x) <= m_tolerance && std::fabs(corner->point().y() - y) <= m_tolerance) {
            result.kind = Location::OnVertex;
            result.vertex = corner->info();
            return result;
        }
    }
    m_mesh->located = face;
    result.kind = type == Delaunay::EDGE ? Location::OnEdge : Location::InFace;
    return result;
}

long long Triangulator::insert(double x, double y, const Location& at)
{
    if (at.kind != Location::InFace && at.kind != Location::OnEdge)
        return -1;
    VmVertex vertex;
    m_manager.writeCoordinates(vertex, x, y);
    double px = 0.0;
    double py = 0.0;
    m_manager.readCoordinates(vertex, px, py);
    Delaunay::Vertex_handle handle = m_mesh->triangulation.insert(Kernel::Point_2(px, py), m_mesh->located);
    if (handle == nullptr)
        return -1;
    handle->info() = m_mesh->next;
    m_mesh->vertices[m_mesh->next] = handle;
    m_mesh->hint = handle->face();
    // Numbers are not reused: after the rectangle the first insert gives 4, and if 4 is removed
    // the next gives 5.
    return static_cast<long long>(m_mesh->next++);
}

bool Triangulator::removeVertex(std::size_t vertex)
{
    const auto found = m_mesh->vertices.find(vertex);
    if (found == m_mesh->vertices.end())
        return false;
    // A neighbour survives the removal and keeps the next walk short.
    Delaunay::Vertex_handle neighbour;
    Delaunay::Vertex_circulator around = m_mesh->triangulation.incident_vertices(found->second);
    Delaunay::Vertex_circulator first = around;
    if (around != nullptr) {
        do {
            if (!m_mesh->triangulation.is_infinite(around)) {
                neighbour = around;
                break;
            }
        } while (++around != first);
    }
    m_mesh->triangulation.remove(found->second);
    m_mesh->vertices.erase(found);
    // Removal deletes the faces around the vertex, so a remembered face could dangle; both handles
    // are replaced.
    m_mesh->located = Delaunay::Face_handle();
    // The neighbour's face is asked for after the removal, when it belongs to the refilled mesh.
    m_mesh->hint = neighbour != nullptr ? neighbour->face() : Delaunay::Face_handle();
    return true;
}

std::vector<std::array<VmVertex, 3>> Triangulator::facesAround(std::size_t vertex) const
{
    std::vector<std::array<VmVertex, 3>> faces;
    const auto found = m_mesh->vertices.find(vertex);
    if (found == m_mesh->vertices.end())
        return faces;
    Delaunay::Face_circulator start = m_mesh->triangulation.incident_faces(found->second);
    Delaunay::Face_circulator face = start;
    if (face == nullptr)
        return faces;
    do {
        // Around a border vertex the circle also passes through infinite faces, which have no
        // third real corner.
        if (!m_mesh->triangulation.is_infinite(face)) {
            std::array<VmVertex, 3> corners;
            for (int i = 0; i < 3; ++i)
                m_manager.writeCoordinates(corners[i], face->vertex(i)->point().x(), face->vertex(i)->point().y());
            faces.push_back(corners);
        }
    } while (++face != start);
    return faces;
}

std::size_t Triangulator::vertexCount() const
{
    return m_mesh->vertices.size();
}

} // namespace SeMesh
} // namespace Vel
