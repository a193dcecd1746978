/*
 * Writes a geometry as one blob in two passes over the same structure. The first adds up the exact
 * size and refuses what the format cannot hold; the second fills a buffer of that size in the
 * order header, body, end marker. The second pass has no bounds checks or error returns, so it
 * relies wholly on the first. A change to the layout of a class must therefore be made in both
 * bodySize and body, and in their line and polygon helpers.
 */
#include "BlobWriter.h"

#include "BlobLayout.h"
#include "ByteOrder.h"

#include <Geometries/Envelope.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiLineString.h>
#include <Geometries/MultiPoint.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>

#include <cstdlib>
#include <limits>

namespace Vel {
namespace StoreCore {

using namespace Geometries;

namespace {

// Counts are stored as int32, so this is the largest one that can be written.
const uint64_t kMaxCount = static_cast<uint64_t>(std::numeric_limits<int32_t>::max());

// Adds b to a unless the blob would outgrow what a count can address.
bool add(uint64_t& a, uint64_t b) {
    // The first comparison keeps the subtraction in the second from wrapping below zero, and
    // together they rule out overflow in a + b. On failure a keeps its value.
    if (b > kMaxCount * 64 || a > kMaxCount * 64 - b)
        return false;
    a += b;
    return true;
}

} // namespace

// A null line counts as an empty one and takes just its 4-byte count; three points take 4 + 48 =
// 52 bytes. The count is tested first so that the multiplication cannot overflow.
bool BlobWriter::lineBodySize(const LineString* line, uint64_t& size) {
    uint64_t n = line ? line->getPointsCount() : 0;
    return n <= kMaxCount && add(size, BlobLayout::kCountSize + BlobLayout::kPointSize * n);
}

bool BlobWriter::polygonBodySize(const Polygon& polygon, uint64_t& size) {
    uint64_t holes = polygon.getInteriorRingsCount();
    // The stored ring count is holes + 1, so the number of holes must stay below the limit, not
    // merely reach it.
    if (holes >= kMaxCount || !add(size, BlobLayout::kCountSize) ||
        !lineBodySize(polygon.getExteriorRing(), size))
        return false;
    for (uint64_t i = 0; i < holes; ++i)
        if (!lineBodySize(polygon.getInteriorRing(i), size))
            return false;
    return true;
}

bool BlobWriter::bodySize(const Geometry& geometry, int classType, uint64_t& size) {
    switch (classType) {
    case GeometryType_Point:
        return add(size, BlobLayout::kPointSize);
    case GeometryType_LineString:
    case GeometryType_LinearRing:
        return lineBodySize(static_cast<const LineString*>(&geometry), size);
    case GeometryType_Polygon:
        return polygonBodySize(static_cast<const Polygon&>(geometry), size);
    case GeometryType_MultiPoint: {
        uint64_t n = static_cast<const MultiPoint&>(geometry).getCount();
        // Each point repeats the entity header, giving 4 + 21 * n bytes: 67 for three points.
        return n <= kMaxCount &&
               add(size, BlobLayout::kCountSize + (BlobLayout::kEntityHeader + BlobLayout::kPointSize) * n);
    }
    case GeometryType_MultiLineString: {
        const MultiLineString& lines = static_cast<const MultiLineString&>(geometry);
        if (lines.getCount() > kMaxCount || !add(size, BlobLayout::kCountSize))
            return false;
        for (uint64_t i = 0; i < lines.getCount(); ++i)
            if (!add(size, BlobLayout::kEntityHeader) || !lineBodySize(lines.getLineString(i), size))
                return false;
        return true;
    }
    case GeometryType_MultiPolygon: {
        const MultiPolygon& polygons = static_cast<const MultiPolygon&>(geometry);
        if (polygons.getCount() > kMaxCount || !add(size, BlobLayout::kCountSize))
            return false;
        for (uint64_t i = 0; i < polygons.getCount(); ++i) {
            const Polygon* member = polygons.getPolygon(i);
            // A null member polygon fails the whole geometry here, which lets body() dereference
            // each member without a test. Null member lines, in contrast, pass and are written as
            // empty.
            if (!member || !add(size, BlobLayout::kEntityHeader) || !polygonBodySize(*member, size))
                return false;
        }
        return true;
    }
    case GeometryType_GeometryCollection:
        return true; // written without members
    default:
        return false;
    }
}

// The outputs are set only on success. The buffer comes from malloc, so its new owner has to
// release it with free.
bool BlobWriter::write(const Geometry& geometry, unsigned char*& blob, uint64_t& size) {
    const int classType = geometry.getGeometryType();
    // The total starts with the 44 bytes of header and end marker, to which bodySize adds the
    // body: a point gives 44 + 16 = 60.
    uint64_t total = BlobLayout::kFrameSize;
    if (!bodySize(geometry, classType, total))
        return false;
    unsigned char* out = static_cast<unsigned char*>(std::malloc(total));
    if (!out)
        return false;
    BlobWriter writer(out);
    writer.header(geometry, classType);
    writer.body(geometry, classType);
    writer.byte(BlobLayout::kEnd);
    blob = out;
    size = total;
    return true;
}

// The false here and in float64 selects little-endian, which must agree with the byte order flag
// that header() writes.
void BlobWriter::int32(int32_t value) {
    ByteOrder::write(m_out, value, false);
    m_out += 4;
}

void BlobWriter::float64(double value) {
    ByteOrder::write(m_out, value, false);
    m_out += 8;
}

// The order of the calls is the layout. The fields take 1 + 1 + 4 + 32 + 1 + 4 = 43 bytes, so the
// body begins at kBodyOffset, where the reader expects it.
void BlobWriter::header(const Geometry& geometry, int classType) {
    const Envelope box = geometry.getEnvelope();
    byte(BlobLayout::kStart);
    byte(BlobLayout::kLittleEndian);
    int32(geometry.getSRID());
    float64(box.getMinX());
    float64(box.getMinY());
    float64(box.getMaxX());
    float64(box.getMaxY());
    byte(BlobLayout::kBoxEnd);
    int32(classType);
}

void BlobWriter::lineBody(const LineString* line) {
    const uint64_t n = line ? line->getPointsCount() : 0;
    int32(static_cast<int32_t>(n));
    for (uint64_t i = 0; i < n; ++i) {
        const Point& p = line->getPoint(i);
        float64(p.getX());
        float64(p.getY());
    }
}

void BlobWriter::polygonBody(const Polygon& polygon) {
    const uint64_t holes = polygon.getInteriorRingsCount();
    // The exterior ring is counted too: two holes give 3. A missing exterior is still written, as
    // a ring with zero points, so the count stays right.
    int32(static_cast<int32_t>(holes + 1));
    lineBody(polygon.getExteriorRing());
    for (uint64_t i = 0; i < holes; ++i)
        lineBody(polygon.getInteriorRing(i));
}

void BlobWriter::body(const Geometry& geometry, int classType) {
    switch (classType) {
    case GeometryType_Point: {
        // PointZ and PointID report type 1 and are written as plane points.
        const Point& p = static_cast<const Point&>(geometry);
        float64(p.getX());
        float64(p.getY());
        break;
    }
    case GeometryType_LineString:
    case GeometryType_LinearRing:
        lineBody(static_cast<const LineString*>(&geometry));
        break;
    case GeometryType_Polygon:
        polygonBody(static_cast<const Polygon&>(geometry));
        break;
    case GeometryType_MultiPoint: {
        const MultiPoint& points = static_cast<const MultiPoint&>(geometry);
        int32(static_cast<int32_t>(points.getCount()));
        for (uint64_t i = 0; i < points.getCount(); ++i) {
            // Each member of a multi geometry carries its own marker and class type, although the
            // type is the same for all; BlobReader::entity checks both.
            byte(BlobLayout::kEntity);
            int32(GeometryType_Point);
            float64(points.getPoint(i).getX());
            float64(points.getPoint(i).getY());
        }
        break;
    }
    case GeometryType_MultiLineString: {
        const MultiLineString& lines = static_cast<const MultiLineString&>(geometry);
        int32(static_cast<int32_t>(lines.getCount()));
        for (uint64_t i = 0; i < lines.getCount(); ++i) {
            byte(BlobLayout::kEntity);
            int32(GeometryType_LineString);
            lineBody(lines.getLineString(i));
        }
        break;
    }
    case GeometryType_MultiPolygon: {
        const MultiPolygon& polygons = static_cast<const MultiPolygon&>(geometry);
        int32(static_cast<int32_t>(polygons.getCount()));
        for (uint64_t i = 0; i < polygons.getCount(); ++i) {
            byte(BlobLayout::kEntity);
            int32(GeometryType_Polygon);
            // This dereference depends on bodySize having refused null members.
            polygonBody(*polygons.getPolygon(i));
        }
        break;
    }
    default: // a collection has no body
        break;
    }
}

} // namespace StoreCore
} // namespace Vel
