#pragma once

// One outline round a group of geometries that lie close together: the
// geometries are triangulated, the gap triangles none of whose edges is
// longer than the buffer distance are kept, and those triangles are united
// with the polygons they touch. Unlike a buffer it adds no area on the
// outer side of the group; point and line parts only anchor gap triangles.

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace Vel {
namespace Geometries {
class Geometry;
} // namespace Geometries

namespace CartoKernel {

class TriangleGenerate;

class AggregateGeoOutline {
public:
    typedef std::pair<std::uint64_t, std::uint64_t> PartIdentifier;

    AggregateGeoOutline();
    ~AggregateGeoOutline();
    AggregateGeoOutline(const AggregateGeoOutline&) = delete;
    AggregateGeoOutline& operator=(const AggregateGeoOutline&) = delete;

    static AggregateGeoOutline* create();
    static void destroy(AggregateGeoOutline*& outline);

    // The longest triangle edge that may close a gap. Above 0 it also makes
    // the triangulation densify every part at half the distance.
    void setBufferDistance(double distance);
    double getBufferDistance() const { return m_bufferDistance; }
    // Adds a copy of every single part (point, line string, polygon) of the
    // geometry, each with the pair of identifiers; null is ignored.
    void addGeometry(const Geometries::Geometry* geometry, std::uint64_t id1, std::uint64_t id2);
    const std::vector<PartIdentifier>& getPartIdentifiers() const { return m_partIdentifiers; }
    // Triangulates the parts and flags the triangles inside polygon parts.
    bool buildTriangleTopology();
    // False without triangles, without a qualifying gap triangle, or when
    // the union gives nothing; the result is then left as it was.
    bool cacOutline();
    // Owned by the object.
    Geometries::Geometry* getResultGeometry() const { return m_result; }
    // Drops the parts, the triangles and the result; the distance stays.
    void reset();

private:
    struct GenerateDeleter {
        void operator()(TriangleGenerate* generate) const;
    };

    std::unique_ptr<TriangleGenerate, GenerateDeleter> m_triangulation;
    double m_bufferDistance = 0;
    std::vector<PartIdentifier> m_partIdentifiers;
    Geometries::Geometry* m_result = nullptr;
};

} // namespace CartoKernel
} // namespace Vel
