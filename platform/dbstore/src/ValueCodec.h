#ifndef VEL_DBSTORE_VALUECODEC_H
#define VEL_DBSTORE_VALUECODEC_H

#include <StoreCore/DateTime.h>
#include <StoreCore/Enumerations.h>

#include <Geometries/Envelope.h>

#include <sqlite3.h>

#include <string>
#include <vector>

namespace Vel {
namespace Geometries {
class Geometry;
}
namespace StoreCore {
class Variant;
}

namespace DbStore {

class TextCodec;

// Values between features and SQLite cells. Integers of every width go in as
// 64-bit integers (unsigned 64-bit ones by their bit pattern), reals as
// doubles, texts as UTF-8, date-times as ISO texts ("2020-05-01",
// "10:30:00.5", "2020-05-01 10:30:00"), geometries as GeoPackage geometry
// blobs (read also in the StoreCore blob of the earlier layout). A text
// that has no UTF-8 form is kept byte for byte as a blob and handed back
// unchanged.
class ValueCodec {
public:
    // False, with the reason, for a value that cannot be written. With
    // borrow, a UTF-8 text or a blob is bound without a copy of SQLite's
    // own: the caller keeps the value unchanged until the statement has
    // been stepped and reset.
    static bool bind(sqlite3_stmt* stmt, int index, const StoreCore::Variant& value, const TextCodec& codec,
        std::string& error, bool borrow = false);
    // A null geometry binds NULL; false for one without blob form. srsId
    // goes into the blob's header. With a buffer the blob is written into it
    // and bound without a copy: the caller keeps the buffer unchanged until
    // the statement has been stepped and reset.
    static bool bindGeometry(sqlite3_stmt* stmt, int index, const Geometries::Geometry* geometry, std::string& error,
        int srsId = 0, std::vector<unsigned char>* buffer = nullptr);

    // The cell read as a value of the field's type; false for NULL.
    static bool read(sqlite3_stmt* stmt, int column, StoreCore::DataType type, const TextCodec& codec,
        StoreCore::Variant& value);
    // A new geometry, or null for NULL or a blob that is no geometry (the
    // reason in error when given). ringLines reads line strings as rings.
    static Geometries::Geometry* readGeometry(sqlite3_stmt* stmt, int column, bool ringLines = false,
        std::string* error = nullptr);
    // The envelope of the geometry blob in a cell; invalid for NULL, an empty
    // geometry or bytes that are no geometry.
    static Geometries::Envelope geometryEnvelope(sqlite3_stmt* stmt, int column);

    // "" for a date-time with every part unset.
    static std::string dateTimeText(const StoreCore::DateTime& value);
    static StoreCore::DateTime parseDateTime(const char* text);

    ValueCodec() = delete;
};

} // namespace DbStore
} // namespace Vel

#endif
