#pragma once

#include <cstdint>

namespace Vel {
namespace Geometries {
class Envelope;
class Geometry;
class LinearRing;
class LineString;
class Polygon;
} // namespace Geometries

namespace StoreCore {

// Reads one geometry blob. Every count is checked against the bytes left
// before the end marker, and the body must end exactly at the end marker: a
// damaged blob is refused, never read past its end.
class BlobReader {
public:
    // The geometry of the blob, or null when it is not accepted.
    static Geometries::Geometry* read(const unsigned char* blob, uint64_t length);
    // The stored box; false when the header is not accepted or the box empty.
    static bool readBox(const unsigned char* blob, uint64_t length, Geometries::Envelope& box);

private:
    BlobReader(const unsigned char* blob, uint64_t length);

    // The markers of the header and the end byte.
    static bool frameIsValid(const unsigned char* blob, uint64_t length);

    Geometries::Geometry* geometry(int32_t classType);
    Geometries::Geometry* point();
    // Fills line (a LineString or LinearRing) with count vertices.
    bool vertices(Geometries::LineString& line);
    Geometries::LineString* lineString();
    Geometries::LinearRing* linearRing();
    Geometries::Polygon* polygon();
    Geometries::Geometry* multiPoint();
    Geometries::Geometry* multiLineString();
    Geometries::Geometry* multiPolygon();

    // A member count of a multi geometry: positive, and no more members than
    // the bytes left could hold at minMemberSize each.
    bool memberCount(uint64_t minMemberSize, int32_t& count);
    // 0x69 and the expected class type.
    bool entity(int32_t classType);

    bool has(uint64_t bytes) const { return bytes <= m_end - m_pos; }
    bool int32(int32_t& value);
    bool float64(double& value);

    const unsigned char* m_blob;
    uint64_t m_pos;
    uint64_t m_end; // offset of the end marker
    bool m_bigEndian;
};

} // namespace StoreCore
} // namespace Vel
