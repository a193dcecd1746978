#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <vector>

namespace Vel {
namespace SeMesh {

// A mesh vertex: its coordinates are kept as given, so a corner read back
// equals its input exactly.
struct VmVertex {
    double x = 0.0;
    double y = 0.0;
};

// Reads and writes the coordinates of the mesh's vertices.
class VmDtManager {
public:
    virtual ~VmDtManager() = default;
    virtual void readCoordinates(const VmVertex& vertex, double& x, double& y) const
    {
        x = vertex.x;
        y = vertex.y;
    }
    virtual void writeCoordinates(VmVertex& vertex, double x, double y) const
    {
        vertex.x = x;
        vertex.y = y;
    }
};

// Where a point lies in the triangulation.
struct Location {
    enum Kind { NotFound, InFace, OnEdge, OnVertex };
    Kind kind = NotFound;
    // The vertex found (OnVertex); the face or edge is kept inside the
    // triangulator until the next change.
    std::size_t vertex = 0;
};

// A triangulation of points; a point within the tolerance (in x and in y)
// of a vertex lies on it. Not shared between threads.
class Triangulator {
public:
    Triangulator(const VmDtManager& manager, double tolerance);
    ~Triangulator();
    Triangulator(const Triangulator&) = delete;
    Triangulator& operator=(const Triangulator&) = delete;

    // Starts over as the rectangle of the four corners; their vertices are
    // numbered 0 to 3 (min x min y, max x min y, max x max y, min x max y).
    bool startRectangle(double minX, double minY, double maxX, double maxY);
    Location locate(double x, double y) const;
    // Inserts the point at the face or edge located for it; the new
    // vertex's number, or -1 when the location is no face or edge.
    long long insert(double x, double y, const Location& at);
    bool removeVertex(std::size_t vertex);
    // The corners of every triangle around the vertex.
    std::vector<std::array<VmVertex, 3>> facesAround(std::size_t vertex) const;
    std::size_t vertexCount() const;

private:
    struct Mesh;
    const VmDtManager& m_manager;
    double m_tolerance;
    std::unique_ptr<Mesh> m_mesh;
};

} // namespace SeMesh
} // namespace Vel
