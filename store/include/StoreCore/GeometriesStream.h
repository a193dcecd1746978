#ifndef VEL_STORECORE_GEOMETRIESSTREAM_H
#define VEL_STORECORE_GEOMETRIESSTREAM_H

#include <cstdint>

namespace Vel {
namespace Geometries {
class Geometry;
class Envelope;
} // namespace Geometries

namespace StoreCore {

// The geometry blob that database feature stores keep in a column: a
// SpatiaLite-like layout (start byte, byte order, SRID, bounding box, 0x7C,
// class type, body, 0xFE, 0x69 before each member of a multi geometry) whose
// class type is the system's GeometryType, 1 to 8. The writer always writes
// little-endian; the reader takes both byte orders.
//
// The byte-order helpers read or write one number at an address. They take
// the byte order of the data and of the machine (1 little-endian, 0
// big-endian; the machine flag is always velEndianArch()): equal flags lay
// the number out little-endian, different flags big-endian.
class GeometriesStream {
public:
    // A new blob of the geometry (C run-time allocation, release with
    // FreeBlob). A null geometry, or one whose type is not 1 to 8 (the Z
    // types among them), gives a null blob of size 0; so does a geometry too
    // large for the blob's 32-bit counts.
    static void GeometryToWkb(const Geometries::Geometry* geometry, unsigned char*& blob,
                              uint64_t& size);
    // A new geometry read from a blob (release with
    // GeometryFactory::destoryGeometry), or null when the blob is not
    // accepted: bad markers, a collection, or a count that runs past the end
    // marker. The stored SRID is not applied: the result has SRID 0.
    static Geometries::Geometry* GeometryFromWkb(const unsigned char* blob, uint64_t length);
    // The stored bounding box, without building the geometry; false for a
    // blob not accepted by its header, or an empty box.
    static bool GeometryEnvelopeFromWkb(const unsigned char* blob, uint64_t length,
                                        Geometries::Envelope& envelope);

    // A new four-byte buffer holding value little-endian.
    static void Int32ToWkb(int value, unsigned char*& blob, uint64_t& size);
    // The first four bytes in the machine's byte order; 0 when shorter.
    static int Int32FromWkb(const unsigned char* blob, uint64_t length);
    // Releases a blob of GeometryToWkb or Int32ToWkb; null is ignored.
    static void FreeBlob(unsigned char* blob);

    // The machine's byte order flag: 1, little-endian.
    static int velEndianArch();

    static int velImport32(const unsigned char* p, int littleEndian, int littleEndianArch);
    static int velImportI32(const unsigned char* p, int littleEndian, int littleEndianArch);
    static unsigned int velImportU32(const unsigned char* p, int littleEndian, int littleEndianArch);
    static short velImport16(const unsigned char* p, int littleEndian, int littleEndianArch);
    static short velImportI16(const unsigned char* p, int littleEndian, int littleEndianArch);
    static unsigned short velImportU16(const unsigned char* p, int littleEndian, int littleEndianArch);
    static long long velImportII64(const unsigned char* p, int littleEndian, int littleEndianArch);
    static unsigned long long velImportU64(const unsigned char* p, int littleEndian, int littleEndianArch);
    // A 32-bit integer kept in an eight-byte field: its low-order four bytes.
    static int velImportI64(const unsigned char* p, int littleEndian, int littleEndianArch);
    static float velImportF32(const unsigned char* p, int littleEndian, int littleEndianArch);
    static double velImport64(const unsigned char* p, int littleEndian, int littleEndianArch);

    static void velExport32(unsigned char* p, int value, int littleEndian, int littleEndianArch);
    static void velExportI32(unsigned char* p, int value, int littleEndian, int littleEndianArch);
    static void velExportU32(unsigned char* p, unsigned int value, int littleEndian, int littleEndianArch);
    static void velExport16(unsigned char* p, short value, int littleEndian, int littleEndianArch);
    static void velExportI16(unsigned char* p, short value, int littleEndian, int littleEndianArch);
    static void velExportU16(unsigned char* p, unsigned short value, int littleEndian, int littleEndianArch);
    static void velExportII64(unsigned char* p, long long value, int littleEndian, int littleEndianArch);
    static void velExportU64(unsigned char* p, unsigned long long value, int littleEndian, int littleEndianArch);
    // Writes value as the low-order four bytes of an eight-byte field and
    // zero as the high-order four (no sign extension).
    static void velExportI64(unsigned char* p, int value, int littleEndian, int littleEndianArch);
    static void velExportF32(unsigned char* p, float value, int littleEndian, int littleEndianArch);
    static void velExport64(unsigned char* p, double value, int littleEndian, int littleEndianArch);

    GeometriesStream() = delete;
};

} // namespace StoreCore
} // namespace Vel

#endif
