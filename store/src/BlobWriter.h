#pragma once

#include <cstdint>

namespace Vel {
namespace Geometries {
class Geometry;
class LineString;
class Polygon;
} // namespace Geometries

namespace StoreCore {

// Writes the blob of one geometry: measures it, allocates the buffer with the
// C run-time allocator and fills it little-endian.
class BlobWriter {
public:
    // False (and nothing allocated) for a type the blob has no class for, or
    // a geometry whose counts or size do not fit the blob's 32-bit fields.
    static bool write(const Geometries::Geometry& geometry, unsigned char*& blob, uint64_t& size);

private:
    explicit BlobWriter(unsigned char* out) : m_out(out) {}

    // Body sizes; false when a count exceeds the 32-bit range.
    static bool bodySize(const Geometries::Geometry& geometry, int classType, uint64_t& size);
    static bool lineBodySize(const Geometries::LineString* line, uint64_t& size);
    static bool polygonBodySize(const Geometries::Polygon& polygon, uint64_t& size);

    void header(const Geometries::Geometry& geometry, int classType);
    void body(const Geometries::Geometry& geometry, int classType);
    void lineBody(const Geometries::LineString* line);
    void polygonBody(const Geometries::Polygon& polygon);

    void byte(unsigned char value) { *m_out++ = value; }
    void int32(int32_t value);
    void float64(double value);

    unsigned char* m_out;
};

} // namespace StoreCore
} // namespace Vel
