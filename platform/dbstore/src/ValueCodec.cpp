/*
 * Moves values between Variants and the parameters and cells of SQLite statements. Binding goes by
 * the type the variant carries, while reading goes by the type the caller asks for, whatever the
 * cell holds. Narrow texts pass through the caller's TextCodec, and geometries are written by
 * GeoPackageBlob. A text that could not be converted is stored as a blob, so the storage class of
 * a cell tells the narrow text readers whether to decode it. The readers expect a statement that
 * stands on a row.
 */
#include "ValueCodec.h"

#include <StoreCore/ValueText.h>

#include "GeoPackageBlob.h"
#include "TextCodec.h"

#include <StoreCore/GeometriesStream.h>
#include <StoreCore/Variant.h>

#include <Geometries/Geometry.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace Vel {
namespace DbStore {

using StoreCore::DataType;
using StoreCore::Variant;

namespace {

// The text must not be null, which bind checks before it calls. cellText is the counterpart that
// undoes both ways of storing.
bool bindText(sqlite3_stmt* stmt, int index, const char* text, const TextCodec& codec, bool borrow)
{
    // A UTF-8 text goes in as it is, SQLite taking its one copy unless the
    // caller lends it.
    if (codec.isUtf8())
        return sqlite3_bind_text(stmt, index, text, -1, borrow ? SQLITE_STATIC : SQLITE_TRANSIENT) == SQLITE_OK;
    // This string ends with the function, so SQLite has to copy it even when the caller offered to
    // lend the text.
    std::string utf8;
    if (codec.toUtf8(text, utf8))
        return sqlite3_bind_text(stmt, index, utf8.c_str(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT)
            == SQLITE_OK;
    // No UTF-8 form: the bytes are kept as they are.
    return sqlite3_bind_blob(stmt, index, text, static_cast<int>(std::strlen(text)), SQLITE_TRANSIENT) == SQLITE_OK;
}

// Used by read when the cell is a blob or the callers' encoding is not UTF-8.
std::string cellText(sqlite3_stmt* stmt, int column, const TextCodec& codec)
{
    const char* bytes = reinterpret_cast<const char*>(
        sqlite3_column_type(stmt, column) == SQLITE_BLOB ? sqlite3_column_blob(stmt, column)
                                                          : sqlite3_column_text(stmt, column));
    // The length is asked for after the pointer: sqlite3_column_text may first convert the cell,
    // and the count is then that of the converted text.
    const int length = sqlite3_column_bytes(stmt, column);
    std::string raw = bytes != nullptr ? std::string(bytes, static_cast<size_t>(length)) : std::string();
    if (sqlite3_column_type(stmt, column) == SQLITE_BLOB)
        return raw;
    std::string text;
    // The result needs no check, as fromUtf8 leaves the UTF-8 text in place when the code page
    // cannot express it. Passing c_str() ends the text at its first NUL.
    codec.fromUtf8(raw.c_str(), text);
    return text;
}

} // namespace

// SQLite's own result codes are gathered in rc and turned into one general message at the end; a
// geometry returns early, so that the reason given by the blob writer is kept.
bool ValueCodec::bind(sqlite3_stmt* stmt, int index, const Variant& value, const TextCodec& codec, std::string& error,
    bool borrow)
{
    int rc = SQLITE_OK;
    switch (value.type()) {
    case StoreCore::DataType_Character:
        // The cast makes the stored number the same whether plain char is signed or not: the byte
        // 0xE9 is stored as -23, and the cast to char in read restores the byte.
        rc = sqlite3_bind_int64(stmt, index, static_cast<signed char>(value.toCharacter()));
        break;
    case StoreCore::DataType_WCharacter:
        rc = sqlite3_bind_int64(stmt, index, value.toUInt16());
        break;
    case StoreCore::DataType_Boolean:
        rc = sqlite3_bind_int64(stmt, index, value.toBoolean() ? 1 : 0);
        break;
    case StoreCore::DataType_Byte:
        rc = sqlite3_bind_int64(stmt, index, value.toByte());
        break;
    case StoreCore::DataType_DateTime: {
        // A date-time with no part set has an empty text and is stored as NULL, so reading it back
        // returns false. The text is local, hence the copy by SQLite.
        std::string text = dateTimeText(value.toDateTime());
        rc = text.empty() ? sqlite3_bind_null(stmt, index)
                          : sqlite3_bind_text(stmt, index, text.c_str(), -1, SQLITE_TRANSIENT);
        break;
    }
    case StoreCore::DataType_Double:
        rc = sqlite3_bind_double(stmt, index, value.toDouble());
        break;
    case StoreCore::DataType_Single:
        // A double holds each finite float exactly, so narrowing it again in read gives the same
        // float.
        rc = sqlite3_bind_double(stmt, index, static_cast<double>(value.toFloat()));
        break;
    case StoreCore::DataType_Int16:
        rc = sqlite3_bind_int64(stmt, index, value.toInt16());
        break;
    case StoreCore::DataType_Int32:
        rc = sqlite3_bind_int64(stmt, index, value.toInt32());
        break;
    case StoreCore::DataType_Int64:
        rc = sqlite3_bind_int64(stmt, index, value.toInt64());
        break;
    case StoreCore::DataType_UInt16:
        rc = sqlite3_bind_int64(stmt, index, value.toUInt16());
        break;
    case StoreCore::DataType_UInt32:
        rc = sqlite3_bind_int64(stmt, index, value.toUInt32());
        break;
    case StoreCore::DataType_UInt64:
        // SQLite integers are signed, so values from 2^63 upwards are stored as negative numbers:
        // 18446744073709551615 becomes -1, and the cast in read reverses it. Comparisons and
        // sorting in SQL see the negative number.
        rc = sqlite3_bind_int64(stmt, index, static_cast<sqlite3_int64>(value.toUInt64()));
        break;
    case StoreCore::DataType_String:
        // Only a null pointer becomes NULL; an empty string is still bound as a value.
        if (value.toString() == nullptr)
            rc = sqlite3_bind_null(stmt, index);
        else if (!bindText(stmt, index, value.toString(), codec, borrow))
            rc = SQLITE_ERROR;
        break;
    case StoreCore::DataType_WString:
        if (value.toWString() == nullptr) {
            rc = sqlite3_bind_null(stmt, index);
        } else {
            // The converted text lives only in this block, so borrow has no effect on wide
            // strings.
            std::string utf8 = TextCodec::wideToUtf8(value.toWString());
            rc = sqlite3_bind_text(stmt, index, utf8.c_str(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
        }
        break;
    case StoreCore::DataType_BLOB: {
        uint64_t length = 0;
        const unsigned char* bytes = value.toByteBuffer(length);
        // The pointer decides, not the length: a buffer that is not null but has length 0 is
        // stored as an empty blob, not as NULL.
        rc = bytes == nullptr ? sqlite3_bind_null(stmt, index)
                              : sqlite3_bind_blob64(stmt, index, bytes, length, borrow ? SQLITE_STATIC : SQLITE_TRANSIENT);
        break;
    }
    case StoreCore::DataType_Geometry:
        // No srsId or buffer is passed on, so the blob's header gets 0 and SQLite takes a copy,
        // whatever borrow says.
        return bindGeometry(stmt, index, value.toGeometry(), error);
    default:
        // A type without a case above is stored as NULL, and the call still succeeds.
        rc = sqlite3_bind_null(stmt, index);
        break;
    }
    if (rc != SQLITE_OK) {
        error = "a value could not be bound";
        return false;
    }
    return true;
}

bool ValueCodec::bindGeometry(sqlite3_stmt* stmt, int index, const Geometries::Geometry* geometry, std::string& error,
    int srsId, std::vector<unsigned char>* buffer)
{
    if (geometry == nullptr)
        return sqlite3_bind_null(stmt, index) == SQLITE_OK;
    // Without the caller's buffer, one buffer per thread reused from row to
    // row, SQLite taking a copy.
    thread_local std::vector<unsigned char> own;
    // The reference lets the writer fill either buffer in the same way; which one it was decides
    // below whether SQLite must copy.
    std::vector<unsigned char>& blob = buffer != nullptr ? *buffer : own;
    if (!GeoPackageBlob::write(*geometry, srsId, blob, error))
        return false;
    // The thread's own buffer is overwritten by the next geometry, possibly before this statement
    // is stepped, so its bytes must be copied. A caller's buffer is bound in place.
    return sqlite3_bind_blob64(stmt, index, blob.data(), blob.size(), buffer != nullptr ? SQLITE_STATIC : SQLITE_TRANSIENT)
        == SQLITE_OK;
}

// When the result is false, value is left as it was, so a caller reusing one Variant from row to
// row must check the result.
bool ValueCodec::read(sqlite3_stmt* stmt, int column, DataType type, const TextCodec& codec, Variant& value)
{
    if (sqlite3_column_type(stmt, column) == SQLITE_NULL)
        return false;
    // Integer types only: a text cell asked for its integer is parsed as a
    // number first, a cost paid for every list read.
    const bool integral = type == StoreCore::DataType_Character || type == StoreCore::DataType_WCharacter
        || type == StoreCore::DataType_Boolean || type == StoreCore::DataType_Byte || type == StoreCore::DataType_Int16
        || type == StoreCore::DataType_Int32 || type == StoreCore::DataType_Int64 || type == StoreCore::DataType_UInt16
        || type == StoreCore::DataType_UInt32 || type == StoreCore::DataType_UInt64;
    // SQLite converts where the cell is no integer: the text "12" gives 12 and the real 3.7 gives
    // 3. The casts below keep the low bits, so 300 read as a byte gives 44.
    const sqlite3_int64 integer = integral ? sqlite3_column_int64(stmt, column) : 0;
    switch (type) {
    case StoreCore::DataType_Character:
        value = Variant(static_cast<char>(integer));
        return true;
    case StoreCore::DataType_WCharacter:
        // Going through uint16_t keeps the result within 0 to 0xFFFF: a cell holding -1 gives
        // 0xFFFF and not a negative wchar_t.
        value = Variant(static_cast<wchar_t>(static_cast<uint16_t>(integer)));
        return true;
    case StoreCore::DataType_Boolean:
        // Any number other than 0 counts as true, though bind itself writes only 0 and 1.
        value = Variant(integer != 0);
        return true;
    case StoreCore::DataType_Byte:
        value = Variant(static_cast<unsigned char>(integer));
        return true;
    case StoreCore::DataType_DateTime:
        // The cell is fetched as text whatever its storage class, so a number is parsed from its
        // digits.
        value = Variant(parseDateTime(reinterpret_cast<const char*>(sqlite3_column_text(stmt, column))));
        return true;
    case StoreCore::DataType_Decimal:
    case StoreCore::DataType_Double:
        // A decimal is handed over as a double, with a double's precision.
        value = Variant(sqlite3_column_double(stmt, column));
        return true;
    case StoreCore::DataType_Single:
        value = Variant(static_cast<float>(sqlite3_column_double(stmt, column)));
        return true;
    case StoreCore::DataType_Int16:
        value = Variant(static_cast<short>(integer));
        return true;
    case StoreCore::DataType_Int32:
        value = Variant(static_cast<int>(integer));
        return true;
    case StoreCore::DataType_Int64:
        value = Variant(static_cast<long long>(integer));
        return true;
    case StoreCore::DataType_UInt16:
        value = Variant(static_cast<unsigned short>(integer));
        return true;
    case StoreCore::DataType_UInt32:
        value = Variant(static_cast<unsigned int>(integer));
        return true;
    case StoreCore::DataType_UInt64:
        value = Variant(static_cast<unsigned long long>(integer));
        return true;
    case StoreCore::DataType_String:
    case StoreCore::DataType_CLOB:
    case StoreCore::DataType_Style:
    case StoreCore::DataType_UserType:
        // A UTF-8 store's text is taken as SQLite holds it (it ends at its
        // first NUL either way), without two copies on the way.
        if (codec.isUtf8() && sqlite3_column_type(stmt, column) != SQLITE_BLOB) {
            const char* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
            // NULL cells have already returned above. Should SQLite still give no pointer, the
            // value becomes an empty text.
            value = Variant(text != nullptr ? text : "");
            return true;
        }
        // Blob cells arrive here even in a UTF-8 store, and cellText returns their bytes without
        // decoding them.
        value = Variant(cellText(stmt, column, codec).c_str());
        return true;
    case StoreCore::DataType_WString: {
        const char* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
        // The byte count belongs to the UTF-8 text fetched just before, so the two calls must stay
        // in this order. The codec is not consulted, as wide texts are stored as UTF-8 for every
        // encoding.
        std::wstring wide = TextCodec::utf8ToWide(text, static_cast<size_t>(sqlite3_column_bytes(stmt, column)));
        value = Variant(wide.c_str());
        return true;
    }
    case StoreCore::DataType_BLOB: {
        // For a blob of zero length SQLite returns a null pointer, so the Variant is then built
        // from null and 0.
        const unsigned char* bytes = static_cast<const unsigned char*>(sqlite3_column_blob(stmt, column));
        value = Variant(bytes, static_cast<uint64_t>(sqlite3_column_bytes(stmt, column)));
        return true;
    }
    case StoreCore::DataType_Geometry: {
        // A blob that cannot be read gives false just as NULL does. No error string is passed, so
        // a caller who needs the reason calls readGeometry directly.
        Geometries::Geometry* geometry = readGeometry(stmt, column);
        if (geometry == nullptr)
            return false;
        value = Variant(geometry, true);
        return true;
    }
    default:
        return false;
    }
}

Geometries::Geometry* ValueCodec::readGeometry(sqlite3_stmt* stmt, int column, bool ringLines, std::string* error)
{
    const int type = sqlite3_column_type(stmt, column);
    if (type != SQLITE_BLOB) {
        // NULL is an ordinary missing geometry and leaves error untouched; a number or a text in
        // the column is reported. Both return null, so a caller tells them apart by clearing error
        // beforehand.
        if (type != SQLITE_NULL && error != nullptr)
            *error = "the geometry column holds no blob";
        return nullptr;
    }
    const unsigned char* bytes = static_cast<const unsigned char*>(sqlite3_column_blob(stmt, column));
    const int length = sqlite3_column_bytes(stmt, column);
    // An empty blob is treated like NULL, without a reason in error.
    if (bytes == nullptr || length <= 0)
        return nullptr;
    // The layout is judged from the bytes of each cell, so one table may hold both kinds.
    // ringLines takes effect only for GeoPackage blobs.
    if (GeoPackageBlob::looksLikeBlob(bytes, static_cast<size_t>(length)))
        return GeoPackageBlob::read(bytes, static_cast<size_t>(length), ringLines, error);
    // A database of the earlier layout.
    Geometries::Geometry* geometry = StoreCore::GeometriesStream::GeometryFromWkb(bytes, static_cast<uint64_t>(length));
    if (geometry == nullptr && error != nullptr)
        *error = "the blob is no geometry";
    return geometry;
}

// Follows the same steps as readGeometry to choose the layout, but asks for the envelope alone and
// reports no reason for a failure.
Geometries::Envelope ValueCodec::geometryEnvelope(sqlite3_stmt* stmt, int column)
{
    Geometries::Envelope envelope;
    // An envelope that was never filled is the answer for cells without a geometry.
    if (sqlite3_column_type(stmt, column) != SQLITE_BLOB)
        return envelope;
    const unsigned char* bytes = static_cast<const unsigned char*>(sqlite3_column_blob(stmt, column));
    const int length = sqlite3_column_bytes(stmt, column);
    if (bytes == nullptr || length <= 0)
        return envelope;
    const bool read = GeoPackageBlob::looksLikeBlob(bytes, static_cast<size_t>(length))
        ? GeoPackageBlob::envelope(bytes, static_cast<size_t>(length), envelope)
        : StoreCore::GeometriesStream::GeometryEnvelopeFromWkb(bytes, static_cast<uint64_t>(length), envelope);
    // A failed read may have changed envelope already, so a fresh one is returned in its place.
    return read ? envelope : Geometries::Envelope();
}

// bind relies on the empty result to store NULL.
std::string ValueCodec::dateTimeText(const StoreCore::DateTime& value)
{
    return StoreCore::ValueText::dateTime(value);
}

// The pointer is passed on unchanged, a null one included.
StoreCore::DateTime ValueCodec::parseDateTime(const char* text)
{
    return StoreCore::ValueText::parseDateTime(text);
}

} // namespace DbStore
} // namespace Vel
