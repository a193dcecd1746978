#ifndef VEL_DBSTORE_GEOPACKAGEBLOB_H
#define VEL_DBSTORE_GEOPACKAGEBLOB_H

#include <Geometries/Envelope.h>
#include <Geometries/Geometry.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Vel {
namespace DbStore {

// The geometry blob of a GeoPackage: "GP", version 0, a flags byte (byte
// order, envelope kind, empty flag), the srs_id, an optional envelope, then
// the geometry as ISO WKB (Z types have 1000 added to the type code).
//
// Every geometry of the model has a form: points (PointZ as POINT Z), line
// strings and rings (LINESTRING), polygons, the multi types and collections,
// each Z type with its z values. Reading gives back the same classes and the
// same coordinates bit for bit; a LINESTRING reads as a ring when the layer
// holds rings. Written blobs are little-endian and carry the envelope (none
// for points and empty geometries, as the standard allows); read blobs may be
// of either byte order, with or without an envelope, and M values are read
// past and dropped.
class GeoPackageBlob {
public:
    // Replaces out with the blob of the geometry; false (with the reason) for
    // a geometry that has none.
    static bool write(const Geometries::Geometry& geometry, int32_t srsId, std::vector<unsigned char>& out,
        std::string& error);

    // A new geometry, or null (with the reason when error is given) for bytes
    // that are no valid blob: too short, a wrong magic or version, header
    // flags that contradict the content (an envelope that does not hold the
    // geometry, an empty flag on a geometry with coordinates), a type the
    // model does not have, counts past the end. ringLines makes line
    // strings rings.
    static Geometries::Geometry* read(const unsigned char* bytes, size_t length, bool ringLines = false,
        std::string* error = nullptr);

    // The envelope of a blob without building its geometry when the header
    // holds one; false for an empty geometry or bytes that are no blob.
    static bool envelope(const unsigned char* bytes, size_t length, Geometries::Envelope& envelope);

    // Whether the bytes begin as a GeoPackage blob (rather than as the
    // StoreCore geometry blob of databases of the earlier layout).
    static bool looksLikeBlob(const unsigned char* bytes, size_t length)
    {
        return length >= 2 && bytes[0] == 'G' && bytes[1] == 'P';
    }

    // The geometry type name of a gpkg_geometry_columns row for a layer of
    // the type ("GEOMETRY" for unknown), and whether the layer has z.
    static const char* typeName(Geometries::GeometryType type);
    static bool typeHasZ(Geometries::GeometryType type);
    // The model's layer type for a gpkg_geometry_columns row; Unknow for
    // "GEOMETRY" and for names the model has no type for.
    static Geometries::GeometryType typeOfName(const std::string& name, bool z);

    GeoPackageBlob() = delete;
};

} // namespace DbStore
} // namespace Vel

#endif
