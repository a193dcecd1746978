/*
 * Turns a geometry blob back into a geometry object, or reads just the bounding box from its
 * header. The read call checks the fixed markers, takes the class type from its fixed offset and
 * lets geometry() choose the parser for the body. The parsers share one cursor, m_pos, which moves
 * forward as values are taken, so they must run in the order in which the parts were stored. A
 * null or false from any of them is passed up and ends the whole read.
 */
#include "BlobReader.h"

#include "BlobLayout.h"
#include "ByteOrder.h"

#include <Geometries/Envelope.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiLineString.h>
#include <Geometries/MultiPoint.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>

#include <memory>

namespace Vel {
namespace StoreCore {

using namespace Geometries;

namespace {

// Geometries made by the factory go back to it. Holding them in Owned means that an early return
// in a parser also frees the half-built result with the members added so far.
struct Destroy {
    void operator()(const Geometry* g) const { GeometryFactory::destoryGeometry(g); }
};
template <typename G>
using Owned = std::unique_ptr<G, Destroy>;

} // namespace

// Call this only after frameIsValid: it reads blob[1] and computes length - 1 unchecked. An
// accepted length is at least 45, so m_end starts at 44 or more, above m_pos at 43, and the
// unsigned subtraction in has() cannot wrap.
BlobReader::BlobReader(const unsigned char* blob, uint64_t length)
    : m_blob(blob),
      m_pos(BlobLayout::kBodyOffset),
      m_end(length - 1),
      m_bigEndian(blob[1] == BlobLayout::kBigEndian) {}

// The length test has to come before the indexed bytes, since it is what makes offset 38 and
// length - 1 readable. It asks for more than the 44 bytes of the frame, so a blob without a body,
// such as a written collection, is already refused here.
bool BlobReader::frameIsValid(const unsigned char* blob, uint64_t length) {
    return blob && length > BlobLayout::kFrameSize && blob[0] == BlobLayout::kStart &&
           blob[length - 1] == BlobLayout::kEnd && blob[BlobLayout::kBoxEndOffset] == BlobLayout::kBoxEnd &&
           (blob[1] == BlobLayout::kBigEndian || blob[1] == BlobLayout::kLittleEndian);
}

Geometry* BlobReader::read(const unsigned char* blob, uint64_t length) {
    if (!frameIsValid(blob, length))
        return nullptr;
    BlobReader reader(blob, length);
    const int32_t classType = ByteOrder::read<int32_t>(blob + BlobLayout::kClassOffset, reader.m_bigEndian);
    Owned<Geometry> result(reader.geometry(classType));
    if (!result || reader.m_pos != reader.m_end)
        return nullptr; // trailing bytes before the end marker: damaged
    return result.release();
}

// Looks at the header alone, so a true result says nothing about the body. The box is left
// untouched on failure; equal minimum and maximum, as for a single point, are accepted.
bool BlobReader::readBox(const unsigned char* blob, uint64_t length, Envelope& box) {
    if (!frameIsValid(blob, length))
        return false;
    const bool bigEndian = blob[1] == BlobLayout::kBigEndian;
    const unsigned char* p = blob + BlobLayout::kBoxOffset;
    const double minX = ByteOrder::read<double>(p, bigEndian);
    const double minY = ByteOrder::read<double>(p + 8, bigEndian);
    const double maxX = ByteOrder::read<double>(p + 16, bigEndian);
    const double maxY = ByteOrder::read<double>(p + 24, bigEndian);
    if (minX > maxX || minY > maxY)
        return false;
    box.setMin(minX, minY);
    box.setMax(maxX, maxY);
    return true;
}

// On failure neither the value nor the cursor changes, so callers must not use the value after a
// false.
bool BlobReader::int32(int32_t& value) {
    if (!has(4))
        return false;
    value = ByteOrder::read<int32_t>(m_blob + m_pos, m_bigEndian);
    m_pos += 4;
    return true;
}

bool BlobReader::float64(double& value) {
    if (!has(8))
        return false;
    value = ByteOrder::read<double>(m_blob + m_pos, m_bigEndian);
    m_pos += 8;
    return true;
}

Geometry* BlobReader::geometry(int32_t classType) {
    switch (classType) {
    case GeometryType_Point:
        return point();
    case GeometryType_LineString:
        return lineString();
    case GeometryType_LinearRing:
        return linearRing();
    case GeometryType_Polygon:
        return polygon();
    case GeometryType_MultiPoint:
        return multiPoint();
    case GeometryType_MultiLineString:
        return multiLineString();
    case GeometryType_MultiPolygon:
        return multiPolygon();
    default: // collections (8) and anything else
        return nullptr;
    }
}

Geometry* BlobReader::point() {
    double x, y;
    if (!float64(x) || !float64(y))
        return nullptr;
    return GeometryFactory::createPoint(x, y);
}

// A zero or negative count succeeds and leaves the line without points; only a missing count or
// too few bytes fail.
bool BlobReader::vertices(LineString& line) {
    int32_t count;
    if (!int32(count))
        return false;
    if (count <= 0)
        return true; // an empty line
    // Checking all vertices at once lets the loop read without further tests and keeps reserve
    // within what the blob can really hold: a count of 3 needs 48 bytes.
    if (!has(BlobLayout::kPointSize * static_cast<uint64_t>(count)))
        return false;
    GeoVectorT<Point>& points = line.getPoints();
    points.reserve(static_cast<uint64_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        const unsigned char* p = m_blob + m_pos;
        points.push_back(Point(ByteOrder::read<double>(p, m_bigEndian),
                               ByteOrder::read<double>(p + 8, m_bigEndian)));
        m_pos += BlobLayout::kPointSize;
    }
    return true;
}

LineString* BlobReader::lineString() {
    Owned<LineString> line(GeometryFactory::createLineString());
    return vertices(*line) ? line.release() : nullptr;
}

LinearRing* BlobReader::linearRing() {
    Owned<LinearRing> ring(GeometryFactory::createLinearRing());
    return vertices(*ring) ? ring.release() : nullptr;
}

Polygon* BlobReader::polygon() {
    int32_t rings;
    // Every ring takes at least its count.
    if (!int32(rings) || rings <= 0 || !has(BlobLayout::kCountSize * static_cast<uint64_t>(rings)))
        return nullptr;
    // The first ring is the exterior and the remaining ones are holes, which is why the loop below
    // starts at 1. The ring is handed to the polygon with true at once, and from then on result
    // answers for it.
    LinearRing* exterior = linearRing();
    if (!exterior)
        return nullptr;
    Owned<Polygon> result(GeometryFactory::createPolygon(exterior, true));
    for (int32_t i = 1; i < rings; ++i) {
        LinearRing* hole = linearRing();
        if (!hole)
            return nullptr;
        result->addInteriorRing(hole, true);
    }
    return result.release();
}

// The test bounds the member loop before anything is created, so a huge count in a short blob
// fails at once. Members can be longer than the minimum, so their own reads still check.
bool BlobReader::memberCount(uint64_t minMemberSize, int32_t& count) {
    return int32(count) && count > 0 && has(minMemberSize * static_cast<uint64_t>(count));
}

// The check for five bytes covers both the marker and the type behind it. The cursor ends on the
// first byte of the member's body.
bool BlobReader::entity(int32_t classType) {
    int32_t memberType;
    if (!has(BlobLayout::kEntityHeader) || m_blob[m_pos] != BlobLayout::kEntity)
        return false;
    ++m_pos;
    return int32(memberType) && memberType == classType;
}

Geometry* BlobReader::multiPoint() {
    int32_t count;
    // A point member has a fixed size of 5 + 16 = 21 bytes, so a count of 3 needs at least 63.
    if (!memberCount(BlobLayout::kEntityHeader + BlobLayout::kPointSize, count))
        return nullptr;
    Owned<MultiPoint> result(GeometryFactory::createMultiPoint());
    for (int32_t i = 0; i < count; ++i) {
        double x, y;
        if (!entity(GeometryType_Point) || !float64(x) || !float64(y))
            return nullptr;
        result->addPoint(x, y);
    }
    return result.release();
}

Geometry* BlobReader::multiLineString() {
    int32_t count;
    if (!memberCount(BlobLayout::kEntityHeader + BlobLayout::kCountSize, count))
        return nullptr;
    Owned<MultiLineString> result(GeometryFactory::createMultiLineString());
    for (int32_t i = 0; i < count; ++i) {
        if (!entity(GeometryType_LineString))
            return nullptr;
        LineString* member = lineString();
        if (!member)
            return nullptr;
        result->addLineString(member, true);
    }
    return result.release();
}

// A member polygon without rings is refused like a polygon without rings.
Geometry* BlobReader::multiPolygon() {
    int32_t count;
    // The smallest member is 13 bytes: 5 for the entity header, 4 for the ring count and 4 for the
    // vertex count of an exterior ring without points.
    if (!memberCount(BlobLayout::kEntityHeader + 2 * BlobLayout::kCountSize, count))
        return nullptr;
    Owned<MultiPolygon> result(GeometryFactory::createMultiPolygon());
    for (int32_t i = 0; i < count; ++i) {
        if (!entity(GeometryType_Polygon))
            return nullptr;
        Polygon* member = polygon();
        if (!member)
            return nullptr;
        result->addPolygon(member, true);
    }
    return result.release();
}

} // namespace StoreCore
} // namespace Vel
