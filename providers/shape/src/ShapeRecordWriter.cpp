#include "ShapeRecordWriter.h"

#include "ProviderText.h"
#include "ShapeTextCodec.h"

#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/Field.h>

#include <Geometries/GeometryCollection.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiLineString.h>
#include <Geometries/MultiPoint.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>

#include <IO/StringConvert.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace Vel {
namespace StoreCore {

using namespace Geometries;

namespace {

// The vertices and part starts of one shape record being built. One set
// per thread is kept and emptied for each record, so that its buffers are
// not allocated again for every feature.
struct ShapeParts {
    std::vector<double> x;
    std::vector<double> y;
    std::vector<int> starts;
    // Zeros for the Z and M values of a two-dimensional record, and the part
    // types (all rings), as shapelib's own objects hold them.
    std::vector<double> zeros;
    std::vector<int> ringTypes;

    void clear()
    {
        x.clear();
        y.clear();
        starts.clear();
    }

    void startPart() { starts.push_back(static_cast<int>(x.size())); }
    void add(const Point& p)
    {
        x.push_back(p.getX());
        y.push_back(p.getY());
    }
    void addLine(const LineString& line, bool reversed)
    {
        startPart();
        const uint64_t n = line.getPointsCount();
        for (uint64_t i = 0; i < n; ++i)
            add(line.getPoint(reversed ? n - 1 - i : i));
    }
};

bool isPlainType(int shapeType)
{
    return shapeType == SHPT_POINT || shapeType == SHPT_ARC || shapeType == SHPT_POLYGON ||
           shapeType == SHPT_MULTIPOINT;
}

bool hasParts(int shapeType)
{
    return shapeType == SHPT_ARC || shapeType == SHPT_POLYGON;
}

// A two-dimensional record with vertices (and, for lines and polygons,
// parts from the first vertex on) is handed to shapelib over the buffers
// themselves: the object SHPCreateObject would make holds the same values
// (zero Z and M, ring part types), only copied. False for any other record.
bool plainObject(int shapeType, ShapeParts& parts, SHPObject& object)
{
    const int partCount = static_cast<int>(parts.starts.size());
    const int vertexCount = static_cast<int>(parts.x.size());
    if (!isPlainType(shapeType) || vertexCount == 0 ||
        !(hasParts(shapeType) ? partCount > 0 && parts.starts[0] == 0 : partCount == 0))
        return false;
    if (parts.zeros.size() < parts.x.size())
        parts.zeros.resize(parts.x.size(), 0.0);
    if (parts.ringTypes.size() < parts.starts.size())
        parts.ringTypes.resize(parts.starts.size(), SHPP_RING);
    std::memset(&object, 0, sizeof(object));
    object.nSHPType = shapeType;
    object.nShapeId = -1;
    if (hasParts(shapeType)) {
        object.nParts = partCount;
        object.panPartStart = parts.starts.data();
        object.panPartType = parts.ringTypes.data();
    }
    object.nVertices = vertexCount;
    object.padfX = parts.x.data();
    object.padfY = parts.y.data();
    object.padfZ = parts.zeros.data();
    object.padfM = parts.zeros.data();
    object.bMeasureIsUsed = 0;
    SHPComputeExtents(&object);
    return true;
}

int writeObject(SHPHandle shp, int fid, int shapeType, ShapeParts& parts)
{
    SHPObject plain;
    if (plainObject(shapeType, parts, plain))
        return SHPWriteObject(shp, fid, &plain);
    const int partCount = static_cast<int>(parts.starts.size());
    SHPObject* object = SHPCreateObject(shapeType, -1, partCount, partCount ? parts.starts.data() : nullptr, nullptr,
                                        static_cast<int>(parts.x.size()), parts.x.data(), parts.y.data(), nullptr,
                                        nullptr);
    if (!object)
        return -1;
    const int written = SHPWriteObject(shp, fid, object);
    SHPDestroyObject(object);
    return written;
}

int writeNullShape(SHPHandle shp, int fid)
{
    SHPObject* object = SHPCreateObject(SHPT_NULL, -1, 0, nullptr, nullptr, 0, nullptr, nullptr, nullptr, nullptr);
    if (!object)
        return -1;
    SHPComputeExtents(object);
    const int written = SHPWriteObject(shp, fid, object);
    SHPDestroyObject(object);
    return written;
}

// The format wants exterior rings clockwise and holes counter-clockwise;
// readers that go by orientation would otherwise turn holes into shells.
void addPolygonRings(const Polygon& polygon, ShapeParts& parts)
{
    const LinearRing* exterior = polygon.getExteriorRing();
    if (!exterior || exterior->isEmpty())
        return;
    parts.addLine(*exterior, exterior->isCounterclockwise());
    for (uint64_t i = 0; i < polygon.getInteriorRingsCount(); ++i) {
        const LinearRing* hole = polygon.getInteriorRing(i);
        if (hole && !hole->isEmpty())
            parts.addLine(*hole, hole->isClockwise());
    }
}

enum ShapeClass { PointClass, MultiPointClass, ArcClass, PolygonClass, OtherClass };

ShapeClass shapeClass(int shapeType)
{
    switch (shapeType) {
    case SHPT_POINT:
    case SHPT_POINTZ:
    case SHPT_POINTM:
        return PointClass;
    case SHPT_MULTIPOINT:
    case SHPT_MULTIPOINTZ:
    case SHPT_MULTIPOINTM:
        return MultiPointClass;
    case SHPT_ARC:
    case SHPT_ARCZ:
    case SHPT_ARCM:
        return ArcClass;
    case SHPT_POLYGON:
    case SHPT_POLYGONZ:
    case SHPT_POLYGONM:
        return PolygonClass;
    default:
        return OtherClass;
    }
}

bool isWritableType(DataType type)
{
    switch (type) {
    case DataType_Boolean:
    case DataType_DateTime:
    case DataType_Decimal:
    case DataType_Double:
    case DataType_Int16:
    case DataType_Int32:
    case DataType_Int64:
    case DataType_UInt16:
    case DataType_UInt32:
    case DataType_UInt64:
    case DataType_Single:
    case DataType_String:
    case DataType_WString:
        return true;
    default:
        return false;
    }
}

std::string twoDigits(int value)
{
    const std::string text = toText(value);
    return text.size() == 1 ? "0" + text : text;
}

// Takes a converted text of the IO layer; false for a failed conversion.
bool takeText(char* converted, std::string& out)
{
    if (!converted)
        return false;
    out = converted;
    IO::StringConvert::freeString(converted);
    return true;
}

// The longest head of text that fits width bytes without cutting a
// character of the layer's code page in two.
std::string fitText(const std::string& text, size_t width, bool utf8, bool doubleByte)
{
    if (text.size() <= width)
        return text;
    size_t end = 0;
    if (utf8) {
        end = width;
        while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
            --end;
    } else if (doubleByte) {
        size_t i = 0;
        while (i < width) {
            const size_t step = static_cast<unsigned char>(text[i]) >= 0x81 ? 2 : 1;
            if (i + step > width)
                break;
            i += step;
        }
        end = i;
    } else {
        end = width;
    }
    return text.substr(0, end);
}

// What snprintf(out, size, "%*lld", width, value) writes and returns: the
// decimal digits right-aligned in width characters with spaces, cut to the
// buffer, and the untruncated length. Done by hand for the usual widths:
// it runs for every integer cell of every record.
int rightAlignedDigits(long long value, int width, char* out, size_t size)
{
    if (width < 0 || static_cast<size_t>(width) >= size)
        return std::snprintf(out, size, "%*lld", width, value);
    char reversed[24];
    int count = 0;
    unsigned long long magnitude = value < 0 ? 0ULL - static_cast<unsigned long long>(value)
                                             : static_cast<unsigned long long>(value);
    do {
        reversed[count++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0)
        reversed[count++] = '-';
    const int length = count > width ? count : width;
    if (static_cast<size_t>(length) >= size)
        return std::snprintf(out, size, "%*lld", width, value);
    int at = 0;
    for (; at < length - count; ++at)
        out[at] = ' ';
    while (count > 0)
        out[at++] = reversed[--count];
    out[at] = '\0';
    return length;
}

// What shapelib writes for a number in an "N" or "F" column of the width
// and decimals, "%<width>.<decimals>f", when it fits: the digits as printf
// gives them (std::to_chars with a precision rounds as printf does, in a
// fraction of its time), right-aligned with spaces. False for a number that
// needs more than width characters, is not finite or goes to a column wider
// than any numeric column in use (shapelib caps the width of its own text),
// which shapelib's own formatting handles.
bool fixedDigits(double value, int width, int decimals, char* out, size_t size)
{
    constexpr int kWidestColumn = 64;
    if (!std::isfinite(value) || width <= 0 || width > kWidestColumn || decimals < 0 ||
        static_cast<size_t>(width) >= size)
        return false;
    char digits[512];
    const std::to_chars_result made =
        std::to_chars(digits, digits + sizeof(digits), value, std::chars_format::fixed, decimals);
    if (made.ec != std::errc())
        return false;
    const int length = static_cast<int>(made.ptr - digits);
    if (length > width)
        return false;
    std::memset(out, ' ', static_cast<size_t>(width - length));
    std::memcpy(out + (width - length), digits, static_cast<size_t>(length));
    out[width] = '\0';
    return true;
}

bool parseWholeNumber(const std::string& text, double& value)
{
    const char* begin = text.c_str();
    char* end = nullptr;
    value = std::strtod(begin, &end);
    if (end == begin)
        return false;
    while (*end == ' ')
        ++end;
    return *end == '\0';
}

// Which feature field feeds each column of the layer when the feature has
// a schema of its own: the field of the same name (ignoring case; names
// are compared in the feature schema's encoding), else the one field whose
// name the dBASE name width cut to the column's name.
class ColumnMapping {
public:
    const std::vector<int>& of(const FeatureSchema& layer, const FeatureSchema& features)
    {
        if (&layer != m_layer || &features != m_features || !sameNames(layer, m_layerNames) ||
            !sameNames(features, m_featureNames))
            rebuild(layer, features);
        return m_keys;
    }

private:
    static std::vector<std::string> namesOf(const FeatureSchema& schema)
    {
        std::vector<std::string> names(schema.GetMaxKey() + 1);
        for (uint64_t key = 0; key < names.size(); ++key) {
            const Field* field = schema.GetField(key);
            names[key] = field ? std::string(field->Name()) + '\x01' : std::string();
        }
        return names;
    }

    static bool sameNames(const FeatureSchema& schema, const std::vector<std::string>& names)
    {
        if (schema.GetMaxKey() + 1 != names.size())
            return false;
        for (uint64_t key = 0; key < names.size(); ++key) {
            const Field* field = schema.GetField(key);
            const std::string& known = names[key];
            if (!field ? !known.empty()
                       : known.size() != std::strlen(field->Name()) + 1 ||
                             known.compare(0, known.size() - 1, field->Name()) != 0)
                return false;
        }
        return true;
    }

    static std::string inEncoding(const char* name, int from, int to)
    {
        std::string converted;
        if (from != to && from == Encoding_ASCII && takeText(IO::StringConvert::convertAscii_To_UTF8(name), converted))
            return converted;
        if (from != to && to == Encoding_ASCII && takeText(IO::StringConvert::convertUTF8_To_Ascii(name), converted))
            return converted;
        return name;
    }

    static int findByCutName(const FeatureSchema& features, const std::string& name)
    {
        int found = -1;
        for (uint64_t key = 0; key <= features.GetMaxKey(); ++key) {
            const Field* field = features.GetField(key);
            if (!field || std::strlen(field->Name()) <= name.size() ||
                !Field::StringEqualN(field->Name(), name.c_str(), name.size()))
                continue;
            if (found >= 0)
                return -1;  // ambiguous: better no value than a wrong one
            found = static_cast<int>(key);
        }
        return found;
    }

    void rebuild(const FeatureSchema& layer, const FeatureSchema& features)
    {
        m_layer = &layer;
        m_features = &features;
        m_layerNames = namesOf(layer);
        m_featureNames = namesOf(features);
        m_keys.assign(layer.GetMaxKey() + 1, -1);
        for (uint64_t key = 0; key <= layer.GetMaxKey(); ++key) {
            const Field* field = layer.GetField(key);
            if (!field)
                continue;
            const std::string name =
                inEncoding(field->Name(), layer.GetStringEncoding(), features.GetStringEncoding());
            int found = features.GetFieldIndex(name.c_str());
            if (found < 0 && name.size() >= XBASE_FLDNAME_LEN_WRITE)
                found = findByCutName(features, name);
            m_keys[key] = found;
        }
    }

    const FeatureSchema* m_layer = nullptr;
    const FeatureSchema* m_features = nullptr;
    std::vector<std::string> m_layerNames;
    std::vector<std::string> m_featureNames;
    std::vector<int> m_keys;
};

bool isRoleColumn(const FeatureSchema& schema, const Field& field)
{
    return std::strcmp(field.Name(), schema.GetFIDColumn()) == 0 ||
           std::strcmp(field.Name(), schema.GetGeometryColumn()) == 0;
}

}  // namespace

namespace {

enum class Build { Parts, NullShape, Refused };

// The parts of the record a geometry becomes in a file of the shape type;
// a polygon without rings becomes a null shape.
Build buildParts(int shapeType, const Geometry& geometry, ShapeParts& parts)
{
    const GeometryType type = geometry.getGeometryType();
    parts.clear();
    switch (shapeClass(shapeType)) {
    case PointClass:
        if (type != GeometryType_Point)
            return Build::Refused;
        parts.add(static_cast<const Point&>(geometry));
        return Build::Parts;
    case MultiPointClass: {
        if (type != GeometryType_MultiPoint)
            return Build::Refused;
        const GeometryCollection& members = static_cast<const GeometryCollection&>(geometry);
        for (uint64_t i = 0; i < members.getCount(); ++i) {
            if (members.getGeometry(i))
                parts.add(*static_cast<const Point*>(members.getGeometry(i)));
        }
        return Build::Parts;
    }
    case ArcClass:
        if (type == GeometryType_LineString || type == GeometryType_LinearRing) {
            parts.addLine(static_cast<const LineString&>(geometry), false);
        } else if (type == GeometryType_MultiLineString) {
            const GeometryCollection& members = static_cast<const GeometryCollection&>(geometry);
            for (uint64_t i = 0; i < members.getCount(); ++i) {
                const LineString* line = static_cast<const LineString*>(members.getGeometry(i));
                if (line && !line->isEmpty())
                    parts.addLine(*line, false);
            }
            if (parts.starts.empty())
                return Build::Refused;
        } else {
            return Build::Refused;
        }
        return Build::Parts;
    case PolygonClass:
        if (type == GeometryType_Polygon) {
            addPolygonRings(static_cast<const Polygon&>(geometry), parts);
        } else if (type == GeometryType_MultiPolygon || type == GeometryType_GeometryCollection) {
            const GeometryCollection& members = static_cast<const GeometryCollection&>(geometry);
            for (uint64_t i = 0; i < members.getCount(); ++i) {
                const Geometry* member = members.getGeometry(i);
                if (member && member->getGeometryType() == GeometryType_Polygon)
                    addPolygonRings(*static_cast<const Polygon*>(member), parts);
            }
        } else {
            return Build::Refused;
        }
        return parts.starts.empty() ? Build::NullShape : Build::Parts;
    default:
        return Build::Refused;
    }
}

unsigned char* putInt32(unsigned char* at, uint32_t value, bool bigEndian)
{
    for (int i = 0; i < 4; ++i)
        *at++ = static_cast<unsigned char>(value >> (bigEndian ? 24 - 8 * i : 8 * i));
    return at;
}

unsigned char* putDouble(unsigned char* at, double value)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    for (int i = 0; i < 8; ++i)
        *at++ = static_cast<unsigned char>(bits >> (8 * i));
    return at;
}

// The bytes after the record header of a two-dimensional record.
uint32_t plainContentBytes(const SHPObject& object)
{
    const uint32_t vertices = static_cast<uint32_t>(object.nVertices);
    switch (object.nSHPType) {
    case SHPT_POINT:
        return 20;
    case SHPT_MULTIPOINT:
        return 40 + 16 * vertices;
    default:
        return 44 + 4 * static_cast<uint32_t>(object.nParts) + 16 * vertices;
    }
}

// The bytes of a two-dimensional record (content bytes after its header)
// as the format lays it out: the header (record number and content length
// in 16-bit words, big-endian), the shape type, for all but points the box,
// then the part starts and the vertices (little-endian).
void putPlainRecord(int fid, const SHPObject& object, uint32_t content, unsigned char* at)
{
    const int type = object.nSHPType;
    at = putInt32(at, static_cast<uint32_t>(fid) + 1, true);
    at = putInt32(at, content / 2, true);
    at = putInt32(at, static_cast<uint32_t>(type), false);
    if (type != SHPT_POINT) {
        for (double value : {object.dfXMin, object.dfYMin, object.dfXMax, object.dfYMax})
            at = putDouble(at, value);
        if (hasParts(type))
            at = putInt32(at, static_cast<uint32_t>(object.nParts), false);
        at = putInt32(at, static_cast<uint32_t>(object.nVertices), false);
        for (int i = 0; hasParts(type) && i < object.nParts; ++i)
            at = putInt32(at, static_cast<uint32_t>(object.panPartStart[i]), false);
    }
    for (int i = 0; i < object.nVertices; ++i) {
        at = putDouble(at, object.padfX[i]);
        at = putDouble(at, object.padfY[i]);
    }
}

}  // namespace

int ShapeRecordWriter::writeShape(SHPHandle shp, int fid, const Geometry* geometry)
{
    if (!shp || fid < -1 || fid >= shp->nRecords)
        return -1;
    if (!geometry)
        return writeNullShape(shp, fid);
    thread_local ShapeParts parts;
    switch (buildParts(shp->nShapeType, *geometry, parts)) {
    case Build::Parts:
        return writeObject(shp, fid, shp->nShapeType, parts);
    case Build::NullShape:
        return writeNullShape(shp, fid);
    default:
        return -1;
    }
}

bool ShapeRecordWriter::sameShape(SHPHandle shp, int fid, const Geometry* geometry)
{
    // Only two-dimensional records are compared: a record with Z or M would
    // be written back without them, which is a change.
    if (!shp || !geometry || fid < 0 || fid >= shp->nRecords)
        return false;
    thread_local ShapeParts parts;
    SHPObject object;
    if (buildParts(shp->nShapeType, *geometry, parts) != Build::Parts || !plainObject(shp->nShapeType, parts, object))
        return false;
    // A record of another length (one rewritten in place by a shorter one)
    // would get the length of the new record.
    const uint32_t content = plainContentBytes(object);
    if (shp->panRecSize[fid] != content)
        return false;
    const size_t size = static_cast<size_t>(content) + 8;
    thread_local std::vector<unsigned char> buffer;
    std::vector<unsigned char>& bytes = buffer;
    if (bytes.size() < 2 * size)
        bytes.resize(2 * size);
    unsigned char* expected = bytes.data();
    unsigned char* stored = expected + size;
    putPlainRecord(fid, object, content, expected);
    if (shp->sHooks.FSeek(shp->fpSHP, shp->panRecOffset[fid], SEEK_SET) != 0 ||
        shp->sHooks.FRead(stored, size, 1, shp->fpSHP) != 1)
        return false;
    return std::memcmp(stored, expected, size) == 0;
}

int ShapeRecordWriter::writeFeature(SHPHandle shp, DBFHandle dbf, const FeatureSchema* layerSchema,
                                    Feature* feature, const ShapeTextCodec* codec, std::string& error)
{
    if (!feature || !layerSchema || (!shp && !dbf))
        return -1;
    const bool append = feature->FID() == -1;
    if (shp && dbf && append && shp->nRecords != DBFGetRecordCount(dbf)) {
        error = "the .shp and the .dbf hold different numbers of records";
        return -1;
    }
    if (dbf && !append && feature->FID() >= DBFGetRecordCount(dbf))
        return -1;
    // One list per thread, emptied for each feature: its room is kept.
    thread_local std::vector<Cell> cells;
    cells.clear();
    if (dbf && !planCells(layerSchema, *feature, codec, cells, error))
        return -1;

    int fid = feature->FID();
    if (shp) {
        const int written = writeShape(shp, fid, feature->GetGeometry());
        if (written < 0)
            return -1;
        fid = written;
    }
    if (!dbf) {
        feature->SetFID(fid);
        return fid;
    }
    if (append) {
        fid = DBFGetRecordCount(dbf);
        feature->SetFID(fid);
    }
    if (DBFGetRecordCount(dbf) == 0 && DBFGetFieldCount(dbf) == 0) {
        DBFAddNativeFieldType(dbf, "FID", 'N', 11, 0);
        if (DBFGetFieldCount(dbf) == 1 && layerSchema->GetFieldCount() == 0)
            DBFWriteIntegerAttribute(dbf, fid, 0, fid);
    }
    startRecord(dbf, fid, cells);
    for (const Cell& cell : cells)
        putCell(dbf, fid, cell);
    // A record must exist for every shape, with or without values.
    if (DBFGetRecordCount(dbf) <= fid && DBFGetFieldCount(dbf) > 0)
        DBFWriteNULLAttribute(dbf, fid, 0);
    return fid;
}

bool ShapeRecordWriter::planCells(const FeatureSchema* layerSchema, const Feature& feature,
                                  const ShapeTextCodec* codec, std::vector<Cell>& cells, std::string& error)
{
    const FeatureSchema* own = feature.GetFeatureSchema();
    const FeatureSchema& walked = own ? *own : *layerSchema;
    const int featureEncoding = own ? own->GetStringEncoding() : Encoding_ASCII;
    const int layerEncoding = layerSchema->GetStringEncoding();
    const AttributeMap& values = feature.Attributemap();
    const bool defaults = values.empty() && walked.GetMaxKey() >= 2;

    if (!own || own == layerSchema) {
        // The layer's own schema: columns in key order, by position. The
        // values are in key order too: one walk finds each key's value.
        int column = 0;
        AttributeMap::const_iterator value = values.begin();
        for (uint64_t key = 0; key <= walked.GetMaxKey(); ++key) {
            const Field* field = walked.GetField(key);
            if (!field || isRoleColumn(walked, *field))
                continue;
            const int c = column++;
            const int k = static_cast<int>(key);
            if (defaults) {
                addDefaultCell(*field, c, cells);
                continue;
            }
            while (value != values.end() && value->first < k)
                ++value;
            if (value != values.end() && value->first == k && !field->IsIgnored() &&
                !makeCell(value->second, *field, c, featureEncoding, layerEncoding, codec, cells, error))
                return false;
        }
        return true;
    }

    thread_local ColumnMapping mapping;
    const std::vector<int>& sources = mapping.of(*layerSchema, *own);
    for (uint64_t key = 0; key <= layerSchema->GetMaxKey(); ++key) {
        const Field* column = layerSchema->GetField(key);
        if (!column || isRoleColumn(*layerSchema, *column))
            continue;
        const int c = static_cast<int>(key) - 1;
        if (defaults) {
            addDefaultCell(*column, c, cells);
            continue;
        }
        const int source = sources[key];
        const Field* field = source >= 0 ? own->GetField(static_cast<uint64_t>(source)) : nullptr;
        if (!field || field->IsIgnored() || isRoleColumn(*own, *field) || !values.find(source))
            continue;
        if (!makeCell(values.at(source), *field, c, featureEncoding, layerEncoding, codec, cells, error))
            return false;
    }
    return true;
}

bool ShapeRecordWriter::makeCell(const Variant& value, const Field& field, int column, int featureEncoding,
                                 int layerEncoding, const ShapeTextCodec* codec, std::vector<Cell>& cells,
                                 std::string& error)
{
    if (!isWritableType(field.Datatype()))
        return true;
    Cell cell{column, Cell::Integer, 0.0, 0, std::string(), false, false};
    // Numbers are taken by the value's own type, so that a value of another
    // width than the field's is not read from the wrong bytes.
    switch (value.type()) {
    case DataType_Boolean:
        cell.integer = value.toBoolean() ? 1 : 0;
        break;
    case DataType_Byte:
        cell.integer = value.toByte();
        break;
    case DataType_Int16:
        cell.integer = value.toInt16();
        break;
    case DataType_Int32:
        cell.integer = value.toInt32();
        break;
    case DataType_Int64:
        cell.integer = value.toInt64();
        break;
    case DataType_UInt16:
        cell.integer = value.toUInt16();
        break;
    case DataType_UInt32:
        cell.integer = value.toUInt32();
        break;
    case DataType_UInt64:
        if (value.toUInt64() <= static_cast<unsigned long long>(LLONG_MAX)) {
            cell.integer = static_cast<long long>(value.toUInt64());
        } else {
            cell.kind = Cell::Number;
            cell.number = static_cast<double>(value.toUInt64());
        }
        break;
    case DataType_Double:
        cell.kind = Cell::Number;
        cell.number = value.toDouble();
        break;
    case DataType_Single:
        cell.kind = Cell::Number;
        cell.number = value.toFloat();
        break;
    case DataType_DateTime:
        cell.kind = Cell::Text;
        cell.text = dateTimeText(value);
        break;
    case DataType_Character:
        cell.kind = Cell::Text;
        cell.text = std::string(1, value.toCharacter());
        break;
    case DataType_String: {
        cell.kind = Cell::Text;
        const char* text = value.toString() ? value.toString() : "";
        bool converted = true;
        if (featureEncoding == layerEncoding && !(codec && codec->isForeign()))
            cell.borrowed = text;
        else if (featureEncoding == layerEncoding)
            cell.text = text;
        else if (featureEncoding == Encoding_ASCII)
            converted = takeText(IO::StringConvert::convertAscii_To_UTF8(text), cell.text);
        else
            converted = takeText(IO::StringConvert::convertUTF8_To_Ascii(text), cell.text);
        if (converted && codec && codec->isForeign()) {
            std::string encoded;
            converted = codec->encode(cell.text.c_str(), encoded);
            cell.text = encoded;
        }
        if (!converted) {
            error = std::string("the text of field ") + field.Name() + " cannot be written in the layer's code page";
            return false;
        }
        break;
    }
    case DataType_WString: {
        cell.kind = Cell::Text;
        const wchar_t* text = value.toWString() ? value.toWString() : L"";
        bool converted = layerEncoding == Encoding_ASCII
                             ? takeText(IO::StringConvert::convertWide_To_Ascii(text), cell.text)
                             : takeText(IO::StringConvert::convertWide_To_UTF8(text), cell.text);
        if (converted && codec && codec->isForeign()) {
            std::string encoded;
            converted = codec->encode(cell.text.c_str(), encoded);
            cell.text = encoded;
        }
        if (!converted) {
            error = std::string("the text of field ") + field.Name() + " cannot be written in the layer's code page";
            return false;
        }
        break;
    }
    default:
        return true;
    }
    if (cell.kind == Cell::Text) {
        cell.utf8 = layerEncoding == Encoding_UTF8 ? !(codec && codec->isForeign())
                                                   : IO::StringConvert::isDataCodePageUTF8();
        cell.doubleByte = layerEncoding == Encoding_ASCII && !cell.utf8;
    }
    cells.push_back(std::move(cell));
    return true;
}

void ShapeRecordWriter::addDefaultCell(const Field& field, int column, std::vector<Cell>& cells)
{
    switch (field.Datatype()) {
    case DataType_Boolean:
    case DataType_Int16:
    case DataType_Int32:
    case DataType_Int64:
    case DataType_UInt16:
    case DataType_UInt32:
    case DataType_UInt64:
        cells.push_back(Cell{column, Cell::Integer, 0.0, 0, std::string(), false, false});
        break;
    case DataType_Decimal:
    case DataType_Double:
    case DataType_Single:
        cells.push_back(Cell{column, Cell::Number, 0.0, 0, std::string(), false, false});
        break;
    case DataType_String:
    case DataType_WString:
        cells.push_back(Cell{column, Cell::Text, 0.0, 0, std::string(), false, false});
        break;
    default:
        break;
    }
}

void ShapeRecordWriter::startRecord(DBFHandle dbf, int fid, const std::vector<Cell>& cells)
{
    // shapelib starts a record appended by its first value by blanking the
    // record buffer one byte at a time, which for wide records (topology
    // lists with overflow columns: thousands of bytes) costs more than all
    // the values written into it. The same start is made here: the record
    // kept so far is written as shapelib writes it (with the end-of-file
    // mark after the last record), then the buffer becomes the new record,
    // blank. Any other case (no header written yet, a record that is not
    // the next one, no value bound for a column) is left to shapelib.
    const int fields = DBFGetFieldCount(dbf);
    if (dbf->bNoHeader || fid != dbf->nRecords || dbf->nRecordLength <= 0 ||
        std::none_of(cells.begin(), cells.end(),
                     [fields](const Cell& cell) { return cell.column >= 0 && cell.column < fields; }))
        return;
    if (dbf->bCurrentRecordModified && dbf->nCurrentRecord > -1) {
        const SAOffset offset =
            static_cast<SAOffset>(dbf->nRecordLength) * static_cast<SAOffset>(dbf->nCurrentRecord) +
            static_cast<SAOffset>(dbf->nHeaderLength);
        // A failed write is left to shapelib, which tries it again and
        // reports it when the first value goes in.
        if (dbf->sHooks.FSeek(dbf->fp, offset, SEEK_SET) != 0 ||
            dbf->sHooks.FWrite(dbf->pszCurrentRecord, static_cast<SAOffset>(dbf->nRecordLength), 1, dbf->fp) != 1)
            return;
        dbf->bCurrentRecordModified = 0;
        if (dbf->nCurrentRecord == dbf->nRecords - 1 && dbf->bWriteEndOfFileChar) {
            char endOfFile = 0x1A;
            dbf->sHooks.FWrite(&endOfFile, 1, 1, dbf->fp);
        }
    }
    ++dbf->nRecords;
    std::memset(dbf->pszCurrentRecord, ' ', static_cast<size_t>(dbf->nRecordLength));
    dbf->nCurrentRecord = fid;
}

void ShapeRecordWriter::putCell(DBFHandle dbf, int fid, const Cell& cell)
{
    if (cell.column < 0 || cell.column >= DBFGetFieldCount(dbf))
        return;
    const int column = cell.column;
    const char type = DBFGetNativeFieldType(dbf, column);
    const int width = dbf->panFieldSize[column];
    const int decimals = dbf->panFieldDecimals[column];
    const bool numeric = type == 'N' || type == 'F';

    // shapelib formats by the column's type and reads the value it is given
    // as that type, so every value is first turned into what the column
    // holds.
    if (cell.kind == Cell::Text && cell.borrowed) {
        // The usual case, a text that fits its text column, goes straight
        // from the feature; any other takes the copying path below.
        if (!numeric && type != 'D' && std::strlen(cell.borrowed) <= static_cast<size_t>(width)) {
            DBFWriteStringAttribute(dbf, fid, column, cell.borrowed);
            return;
        }
        Cell owned = cell;
        owned.text = cell.borrowed;
        owned.borrowed = nullptr;
        putCell(dbf, fid, owned);
        return;
    }
    if (cell.kind == Cell::Text) {
        if (numeric) {
            double number = 0.0;
            if (parseWholeNumber(cell.text, number))
                DBFWriteDoubleAttribute(dbf, fid, column, number);
            else
                DBFWriteNULLAttribute(dbf, fid, column);
        } else if (type == 'D') {
            DBFWriteAttributeDirectly(dbf, fid, column, const_cast<char*>(cell.text.c_str()));
        } else if (cell.text.size() <= static_cast<size_t>(width)) {
            DBFWriteStringAttribute(dbf, fid, column, cell.text.c_str());
        } else {
            const std::string text = fitText(cell.text, static_cast<size_t>(width), cell.utf8, cell.doubleByte);
            DBFWriteStringAttribute(dbf, fid, column, text.c_str());
        }
        return;
    }
    const bool isInteger = cell.kind == Cell::Integer;
    if (numeric) {
        if (isInteger && decimals == 0) {
            // Exact digits, also beyond the 53 bits a double holds; room for
            // the widest column a table can hold, so wide columns keep them.
            char digits[256];
            const int length = rightAlignedDigits(cell.integer, width, digits, sizeof(digits));
            if (length > 0 && length <= width) {
                DBFWriteAttributeDirectly(dbf, fid, column, digits);
                return;
            }
        }
        const double number = isInteger ? static_cast<double>(cell.integer) : cell.number;
        char digits[256];
        if (fixedDigits(number, width, decimals, digits, sizeof(digits)))
            DBFWriteAttributeDirectly(dbf, fid, column, digits);
        else
            DBFWriteDoubleAttribute(dbf, fid, column, number);
        return;
    }
    const bool nonZero = isInteger ? cell.integer != 0 : cell.number != 0.0;
    if (type == 'L') {
        DBFWriteLogicalAttribute(dbf, fid, column, nonZero ? 'T' : 'F');
        return;
    }
    const std::string text = isInteger ? toText(cell.integer) : toText(cell.number);
    if (type == 'D')
        DBFWriteAttributeDirectly(dbf, fid, column, const_cast<char*>(text.c_str()));
    else
        DBFWriteStringAttribute(dbf, fid, column, text.c_str());
}

std::string ShapeRecordWriter::dateTimeText(const Variant& value)
{
    const DateTime dateTime = value.toDateTime();
    // A second with a fraction keeps it (5.5, not 05.5).
    std::string second = toText(dateTime.second);
    if (second.size() == 1)
        second = "0" + second;
    if (dateTime.IsDate())
        return toText(static_cast<int>(dateTime.year)) + twoDigits(dateTime.month) + twoDigits(dateTime.day);
    if (dateTime.IsTime())
        return twoDigits(dateTime.hour) + twoDigits(dateTime.minute) + second;
    if (dateTime.year == -1 || dateTime.hour == -1)
        return std::string();
    return toText(static_cast<int>(dateTime.year)) + twoDigits(dateTime.month) + twoDigits(dateTime.day) +
           twoDigits(dateTime.hour) + twoDigits(dateTime.minute) + second;
}

}  // namespace StoreCore
}  // namespace Vel
