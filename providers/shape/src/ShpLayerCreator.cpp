/*
 * Turns a schema into an empty shapefile set by planning first and touching the disk second.
 * create refuses a geometry type that has no shapefile form, derives the dBASE columns, has
 * writeFiles make the whole set under a temporary stem, and lets commit rename it onto the target.
 * Every failure after the planning leaves through one exit, which removes any temporary files and
 * reports the gathered error text. The functions are static and keep no state between calls;
 * paths, columns and the error string are handed from one to the next.
 */
#include "ShpLayerCreator.h"

#include "ProviderText.h"
#include "ShapeFileHooks.h"
#include "ShapeFileSet.h"
#include "ShapeTextCodec.h"

#include <StoreCore/FeatureSchema.h>
#include <StoreCore/LastError.h>
#include <StoreCore/WriteFailures.h>
#include <StoreCore/Field.h>

#include <IO/StringConvert.h>

#include <shapefil.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace Vel {
namespace StoreCore {

namespace {

// The files a new set is made of, the ".shp" last when they are moved into
// place so that a half-moved set never looks like a layer.
const char* const NEW_SET_EXTENSIONS[] = {".shx", ".dbf", ".prj", ".cpg", ".shp"};

// The longest head of a column name that fits the dBASE name width without
// cutting a character in two.
std::string cutColumnName(const std::string& name, bool utf8)
{
    const size_t width = XBASE_FLDNAME_LEN_WRITE;
    if (name.size() <= width)
        return name;
    size_t end = 0;
    if (utf8) {
        // A name of nine ASCII letters and a two-byte character has 11 bytes. With a width of 10,
        // name[10] is a continuation byte, so end steps back to 9, where the lead byte stops it,
        // and the nine letters remain. Reading name[width] is in range because shorter names have
        // already returned.
        end = width;
        while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80)
            --end;
    } else {
        // Double-byte code pages (GBK) lead with a byte of 0x81 or more.
        while (end < width) {
            const size_t step = static_cast<unsigned char>(name[end]) >= 0x81 ? 2 : 1;
            // A pair that would straddle the limit is left out whole: after nine single bytes and
            // a width of 10, a lead byte asks for 9 + 2 = 11, so the cut stays at 9.
            if (end + step > width)
                break;
            end += step;
        }
    }
    return name.substr(0, end);
}

}  // namespace

bool ShpLayerCreator::create(const char* path, const FeatureSchema* schema, const char* spatialRef)
{
    if (!path || !*path || !schema)
        return false;
    const std::string target = platformPath(path);
    const int shapeType = shapeTypeOf(schema->GetGeomType());
    if (shapeType == SHPT_NULL) {
        return LastError::fail("shapefile " + target + ": cannot be created",
                               "geometry type " + std::to_string(static_cast<int>(schema->GetGeomType()))
                                   + " has no shapefile form");
    }
    std::vector<Column> columns;
    if (!planColumns(*schema, columns))
        return false;

    const std::string shpPath = shapeFilePath(target);
    // Four characters are dropped as the extension, so the path must end in one of that length,
    // such as ".shp". The other files of the set are named from this stem.
    const std::string stem = shpPath.substr(0, shpPath.size() - 4);
    const std::string temporaryStem = ShapeFileSet::temporaryStem(stem);
    std::string error;
    if (temporaryStem.empty()) {
        error = "no free temporary name beside it";
    } else if (writeFiles(temporaryStem, shapeType, columns, spatialRef,
                          ShapeTextCodec::codePageOfEncoding(schema->GetStringEncoding()), error)) {
        if (commit(temporaryStem, stem))
            return true;
        error = "the new files could not take the place of the old ones";
    }
    if (!temporaryStem.empty())
        removeFiles(temporaryStem);
    return LastError::fail("shapefile " + target + ": cannot be created", error);
}

// Only the listed codes have a shapefile form. Any other, 3 included, gives SHPT_NULL, which
// create treats as a refusal before a file is made.
int ShpLayerCreator::shapeTypeOf(int geometryType)
{
    switch (geometryType) {
    case 1:
        return SHPT_POINT;
    case 2:
    case 6:
        return SHPT_ARC;
    case 4:
    case 7:
        return SHPT_POLYGON;
    case 5:
        return SHPT_MULTIPOINT;
    default:
        return SHPT_NULL;
    }
}

// Appends one column per storable field in ascending key order, which becomes the column order of
// the ".dbf". The FID column and geometry fields are left out.
bool ShpLayerCreator::planColumns(const FeatureSchema& schema, std::vector<Column>& columns)
{
    const int fidKey = schema.GetFieldIndex(schema.GetFIDColumn());
    // Names are stored in the code page the layer's ".cpg" names, which is
    // that of the schema's encoding: UTF-8 names stay UTF-8.
    const bool utf8 = schema.GetStringEncoding() == Encoding_UTF8 || IO::StringConvert::isDataCodePageUTF8();
    // The highest key is itself a valid key, hence the inclusive bound. A key without a field
    // yields null and is skipped, so gaps in the numbering do no harm.
    for (uint64_t key = 0; key <= schema.GetMaxKey(); ++key) {
        const Field* field = schema.GetField(key);
        if (!field || static_cast<int>(key) == fidKey || field->Datatype() == DataType_Geometry)
            continue;
        // Starts as a text column of the field's own length with no decimals; the cases below
        // change only what differs. A length of 0 means that none was given, and each type then
        // supplies its default.
        Column column{cutColumnName(field->Name(), utf8), 'C', field->Length(), 0};
        switch (field->Datatype()) {
        case DataType_DateTime:
            column.letter = 'D';
            column.width = 8;
            break;
        case DataType_Int16:
        case DataType_Int32:
        case DataType_UInt16:
        case DataType_UInt32:
            column.letter = 'N';
            if (column.width == 0)
                column.width = 10;
            break;
        case DataType_String:
        case DataType_WString:
            if (column.width == 0)
                column.width = 80;
            else if (column.width > XBASE_FLD_MAX_WIDTH)
                column.width = XBASE_FLD_MAX_WIDTH;
            break;
        case DataType_Decimal:
        case DataType_Double:
        case DataType_Int64:
        case DataType_UInt64:
        case DataType_Single:
            column.letter = 'N';
            column.decimals = field->Precision();
            // A width without decimals is not kept: length 12 with precision 3 stays 12 and 3, but
            // length 12 with precision 0 becomes 24 and 15, so that fractions are not cut off.
            if (column.width == 0 || column.decimals == 0) {
                column.width = 24;
                column.decimals = 15;
            }
            break;
        case DataType_Boolean:
            // Written as the number 1 or 0.
            column.letter = 'N';
            if (column.width == 0)
                column.width = 1;
            break;
        case DataType_Byte:
            column.letter = 'N';
            if (column.width == 0)
                column.width = 3;
            break;
        default:
            // Types the writer gives no value: a text column of their length.
            if (column.width == 0)
                column.width = 80;
            break;
        }
        // Caps the types that took their length straight from the schema, such as integers and the
        // default case, as the string case has already done for itself.
        if (column.width > XBASE_FLD_MAX_WIDTH)
            column.width = XBASE_FLD_MAX_WIDTH;
        columns.push_back(column);
    }
    return true;
}

// Makes the files one after another and stops at the first failure, with the cause in error. Files
// already written stay under the temporary stem; create removes them.
bool ShpLayerCreator::writeFiles(const std::string& stem, int shapeType, const std::vector<Column>& columns,
                                 const char* spatialRef, const std::string& codePage, std::string& error)
{
    // shapelib closes without a result: the hooks record a write of the
    // file that failed in WriteFailures, with its cause in LastError.
    unsigned long long failures = WriteFailures::total();
    SHPHandle shp = SHPCreateLL((stem + ".shp").c_str(), shapeType, ShapeFileHooks::hooks());
    if (!shp) {
        error = "the .shp cannot be written";
        if (WriteFailures::total() != failures)
            error += ": " + ShapeFileHooks::latestWriteFailure();
        return false;
    }
    // Closing comes before the check because buffered data and headers may reach the disk only
    // here, and SHPClose returns nothing. A changed failure total is the only sign that the close
    // went wrong.
    SHPClose(shp);
    if (WriteFailures::total() != failures) {
        error = "the .shp cannot be written: " + ShapeFileHooks::latestWriteFailure();
        return false;
    }
    // "LDID/87" leaves the code page to the ".cpg" written below.
    failures = WriteFailures::total();
    DBFHandle dbf = DBFCreateLL((stem + ".dbf").c_str(), "LDID/87", ShapeFileHooks::hooks());
    if (!dbf) {
        error = "the .dbf cannot be written";
        if (WriteFailures::total() != failures)
            error += ": " + ShapeFileHooks::latestWriteFailure();
        return false;
    }
    for (const Column& column : columns) {
        if (DBFAddNativeFieldType(dbf, column.name.c_str(), column.letter, column.width, column.decimals) < 0) {
            // A missing column would shift every value after it.
            error = "the .dbf cannot hold column " + column.name;
            // The handle is closed on this path too, before create deletes the file it belongs to.
            DBFClose(dbf);
            return false;
        }
    }
    DBFClose(dbf);
    if (WriteFailures::total() != failures) {
        error = "the .dbf cannot be written: " + ShapeFileHooks::latestWriteFailure();
        return false;
    }
    // A missing spatial reference still produces a ".prj", with no bytes in it. The ".cpg" is
    // different: without a code page name it is not written at all.
    if (!writeText(stem + ".prj", spatialRef ? spatialRef : "", error))
        return false;
    if (!codePage.empty() && !writeText(stem + ".cpg", codePage, error))
        return false;
    return true;
}

bool ShpLayerCreator::writeText(const std::string& path, const std::string& text, std::string& error)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        error = "file " + path + ": cannot be created: " + std::strerror(errno);
        return false;
    }
    // Empty text counts as written, since zero bytes are asked for and zero are reported.
    bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    int cause = written ? 0 : errno;
    // fclose flushes the buffer, so a full disk may show only now. An earlier fwrite error keeps
    // its own cause, because errno could have changed since. The file is closed in either case.
    if (std::fclose(file) != 0 && written) {
        written = false;
        cause = errno;
    }
    if (!written)
        error = "file " + path + ": write failed: " + std::strerror(cause);
    return written;
}

// Must run only after writeFiles succeeded, since it begins by deleting files of the older set.
bool ShpLayerCreator::commit(const std::string& temporaryStem, const std::string& stem)
{
    for (const std::string& extension : ShapeFileSet::staleExtensions())
        std::remove((stem + extension).c_str());
    for (const char* extension : NEW_SET_EXTENSIONS) {
        const std::string from = temporaryStem + extension;
        // A file that was not made is passed over, as happens to ".cpg" when there is no code
        // page. On POSIX systems rename replaces an existing target, so the old main files need no
        // removal of their own.
        if (ShapeFileSet::fileExists(from) && std::rename(from.c_str(), (stem + extension).c_str()) != 0)
            return false;
    }
    return true;
}

void ShpLayerCreator::removeFiles(const std::string& stem)
{
    // Results are ignored because some of the files may never have been made.
    for (const char* extension : NEW_SET_EXTENSIONS)
        std::remove((stem + extension).c_str());
}

}  // namespace StoreCore
}  // namespace Vel
