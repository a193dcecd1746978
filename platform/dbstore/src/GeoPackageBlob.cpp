/*
 * Turns geometries into GeoPackage blobs and back, and answers for a blob's bounds and for
 * geometry type names. Writing leaves room for the header, appends the body as little-endian WKB
 * while gathering its bounds, then fills the header in from them. Reading checks the header, walks
 * the body recursively with a cursor that checks the bytes left before each step, and compares the
 * coordinates found with the header's empty flag and envelope. Both directions follow nested
 * collections to the same depth limit. What is read stays in an owning pointer until the public
 * method releases it to the caller.
 */
#include "GeoPackageBlob.h"
#include <Geometries/GeometryDestroyer.h>

#include <Geometries/GeometryCollection.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LineStringZ.h>
#include <Geometries/LinearRing.h>
#include <Geometries/LinearRingZ.h>
#include <Geometries/MultiLineString.h>
#include <Geometries/MultiLineStringZ.h>
#include <Geometries/MultiPoint.h>
#include <Geometries/MultiPointZ.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/MultiPolygonZ.h>
#include <Geometries/Point.h>
#include <Geometries/PointZ.h>
#include <Geometries/Polygon.h>
#include <Geometries/PolygonZ.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

namespace Vel {
namespace DbStore {

using namespace Geometries;

namespace {

// ISO WKB type codes; Z types add kZ, M types 2000, ZM types 3000.
const uint32_t kWkbPoint = 1;
const uint32_t kWkbLineString = 2;
const uint32_t kWkbPolygon = 3;
const uint32_t kWkbMultiPoint = 4;
const uint32_t kWkbMultiLineString = 5;
const uint32_t kWkbMultiPolygon = 6;
const uint32_t kWkbCollection = 7;
const uint32_t kZ = 1000;
// The Z and M flags of the extended WKB some writers use.
const uint32_t kEwkbZ = 0x80000000u;
const uint32_t kEwkbM = 0x40000000u;
const uint32_t kEwkbSrid = 0x20000000u;

// The masks cover bits 0, 4 and 5 of the flags byte; bits 1 to 3 between them hold the envelope
// indicator, which is why it is shifted by one when written and read.
const unsigned char kFlagLittleEndian = 0x01;
const unsigned char kFlagEmpty = 0x10;
const unsigned char kFlagExtended = 0x20;
// These are the indicators the writer uses. The reader also accepts 3 and 4, whose doubles after
// the first four count only towards the header's length.
const int kEnvelopeNone = 0;
const int kEnvelopeXY = 1;
const int kEnvelopeXYZ = 2;
// Two magic bytes, one version byte, one flags byte and the four bytes of the SRS id; the
// envelope, if there is one, starts right after them.
const size_t kHeaderBytes = 8;
// Doubles of the envelope by indicator 0 to 4.
const size_t kEnvelopeDoubles[] = {0, 4, 6, 6, 8};

// Little-endian numbers copy straight into place on such a host.
const bool kLittleEndianHost = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;

// Collections inside collections deeper than this are refused rather than
// followed (a crafted blob could nest them until the stack runs out).
const int kMaxDepth = 32;

using Deleter = Geometries::GeometryDestroyer;
using Owned = std::unique_ptr<Geometry, Deleter>;

// ---------------------------------------------------------------- writing

bool hasZ(const Geometry& g)
{
    // Decides both the envelope kind in the header and the type code of a collection, so the two
    // agree about Z.
    switch (g.getGeometryType()) {
    case GeometryType_Point:
        // Flat and Z points share one type value, so only the coordinate dimension tells them
        // apart.
        return static_cast<const Point&>(g).getCoordinateDimension() == 3;
    case GeometryType_LineStringZ:
    case GeometryType_LinearRingZ:
    case GeometryType_PolygonZ:
    case GeometryType_MultiPointZ:
    case GeometryType_MultiLineStringZ:
    case GeometryType_MultiPolygonZ:
        return true;
    case GeometryType_GeometryCollection: {
        const GeometryCollection& c = static_cast<const GeometryCollection&>(g);
        // One member with Z, at whatever depth, makes the whole collection Z. Null members are
        // passed over, as they are when writing.
        for (uint64_t i = 0; i < c.getCount(); ++i) {
            if (c.getGeometry(i) != nullptr && hasZ(*c.getGeometry(i)))
                return true;
        }
        return false;
    }
    default:
        return false;
    }
}

// Empty means that no position would be written, however many empty parts the geometry has. The
// result sets the header's empty flag and leaves out the envelope, and parse refuses a blob whose
// flag contradicts its coordinates.
bool isEmpty(const Geometry& g)
{
    switch (g.getGeometryType()) {
    case GeometryType_Point: {
        const Point& p = static_cast<const Point&>(g);
        // Both coordinates must be NaN; a point with only one NaN does not count as empty.
        return std::isnan(p.getX()) && std::isnan(p.getY());
    }
    case GeometryType_LineString:
    case GeometryType_LinearRing:
        return static_cast<const LineString&>(g).isEmpty();
    case GeometryType_LineStringZ:
    case GeometryType_LinearRingZ:
        return static_cast<const LineStringZ&>(g).isEmpty();
    case GeometryType_Polygon: {
        const Polygon& p = static_cast<const Polygon&>(g);
        if (p.getExteriorRing() != nullptr && !p.getExteriorRing()->isEmpty())
            return false;
        // A filled hole makes the polygon non-empty even when its exterior ring is empty, because
        // the hole's coordinates are still written.
        for (uint64_t i = 0; i < p.getInteriorRingsCount(); ++i) {
            if (p.getInteriorRing(i) != nullptr && !p.getInteriorRing(i)->isEmpty())
                return false;
        }
        return true;
    }
    case GeometryType_PolygonZ: {
        const PolygonZ& p = static_cast<const PolygonZ&>(g);
        if (p.getExteriorRing() != nullptr && !p.getExteriorRing()->isEmpty())
            return false;
        for (uint64_t i = 0; i < p.getInteriorRingsCount(); ++i) {
            if (p.getInteriorRing(i) != nullptr && !p.getInteriorRing(i)->isEmpty())
                return false;
        }
        return true;
    }
    default: {
        // The multi types and collections are handled here through their common base. Another type
        // counts as empty at this stage, and Writer::geometry then refuses it with an error.
        const GeometryCollection* c = dynamic_cast<const GeometryCollection*>(&g);
        if (c == nullptr)
            return true;
        for (uint64_t i = 0; i < c->getCount(); ++i) {
            if (c->getGeometry(i) != nullptr && !isEmpty(*c->getGeometry(i)))
                return false;
        }
        return true;
    }
    }
}

// The bounds of the coordinates written, for the header's envelope.
struct Bounds {
    // Starting at the opposite infinities lets the first value set both ends: after x = 5 alone,
    // minX and maxX are both 5. Until any is true the bounds are still infinite and must not be
    // used as a box.
    double minX = std::numeric_limits<double>::infinity();
    double maxX = -std::numeric_limits<double>::infinity();
    double minY = std::numeric_limits<double>::infinity();
    double maxY = -std::numeric_limits<double>::infinity();
    double minZ = std::numeric_limits<double>::infinity();
    double maxZ = -std::numeric_limits<double>::infinity();
    bool any = false;
    // Kept apart from any because a geometry can have positions without a usable Z; the writer
    // then puts zeros in the Z range.
    bool anyZ = false;

    void add(double x, double y)
    {
        // NaN in both is the empty point, which has no place and must not turn any on.
        if (std::isnan(x) && std::isnan(y))
            return;
        any = true;
        lower(minX, x);
        raise(maxX, x);
        lower(minY, y);
        raise(maxY, y);
    }
    void addZ(double z)
    {
        if (std::isnan(z))
            return;
        anyZ = true;
        lower(minZ, z);
        raise(maxZ, z);
    }

private:
    // std::fmin and std::fmax of the bound (never a NaN) and a value, as the
    // C library answers them: a NaN leaves the bound, and of two that compare
    // equal (0 and -0) the bound is kept. Written out so that they inline:
    // as library calls they were four calls for every point written.
    static void lower(double& bound, double value)
    {
        if (value < bound)
            bound = value;
    }
    static void raise(double& bound, double value)
    {
        if (value > bound)
            bound = value;
    }
};

// Appends WKB to a buffer it does not own and widens the caller's bounds as it goes. Both
// references must outlive the writer. It adds only at the end, so header room already in the
// buffer stays in front.
class Writer {
public:
    Writer(std::vector<unsigned char>& out, Bounds& bounds)
        : m_out(out)
        , m_bounds(bounds)
    {
    }

    void byte(unsigned char b) { m_out.push_back(b); }
    void u32(uint32_t v)
    {
        // Shifting takes the bytes from the value, not from memory, so the order is the same on
        // every host: 1003 becomes EB 03 00 00.
        unsigned char b[4];
        for (int i = 0; i < 4; ++i)
            b[i] = static_cast<unsigned char>((v >> (8 * i)) & 0xFF);
        m_out.insert(m_out.end(), b, b + 4);
    }
    // Needs eight writable bytes at out. Copying through memcpy rather than through a cast pointer
    // keeps to the aliasing rules and puts no demand on alignment.
    static void put64(unsigned char* out, double d)
    {
        if (kLittleEndianHost) {
            std::memcpy(out, &d, 8);
            return;
        }
        uint64_t bits;
        std::memcpy(&bits, &d, 8);
        for (int i = 0; i < 8; ++i)
            out[i] = static_cast<unsigned char>((bits >> (8 * i)) & 0xFF);
    }
    void f64(double d)
    {
        unsigned char b[8];
        put64(b, d);
        m_out.insert(m_out.end(), b, b + 8);
    }
    void head(uint32_t type, bool z)
    {
        // The mark 1 announces little-endian, which u32 and f64 then keep to. A polygon with Z
        // gets type 3 + 1000 = 1003. Each member of a collection gets such a head of its own.
        byte(1);
        u32(type + (z ? kZ : 0));
    }
    void xy(const Point& p)
    {
        f64(p.getX());
        f64(p.getY());
        m_bounds.add(p.getX(), p.getY());
    }
    void xyz(const PointZ& p)
    {
        xy(p);
        f64(p.getZ());
        m_bounds.addZ(p.getZ());
    }
    // The coordinates go straight into room made for all of them at once
    // (a ring has thousands at times), each double little-endian as f64
    // writes it.
    void points(const GeoVectorT<Point>& points)
    {
        u32(static_cast<uint32_t>(points.size()));
        // The old size is kept as an offset, and the pointer is taken only after the resize,
        // because growing the vector can move its storage. Three points need 3 * 16 = 48 bytes
        // after their count.
        const std::size_t at = m_out.size();
        m_out.resize(at + 16 * points.size());
        unsigned char* out = m_out.data() + at;
        // The bounds stay in registers through the loop: the bytes written
        // could otherwise alias them, and be stored and read back per point.
        Bounds bounds = m_bounds;
        for (const Point& p : points) {
            put64(out, p.getX());
            put64(out + 8, p.getY());
            out += 16;
            bounds.add(p.getX(), p.getY());
        }
        // Without this copy back the header's envelope would miss all the points of this run.
        m_bounds = bounds;
    }
    void points(const GeoVectorT<PointZ>& points)
    {
        u32(static_cast<uint32_t>(points.size()));
        for (const PointZ& p : points)
            xyz(p);
    }

    template <class PolygonT>
    void rings(const PolygonT& polygon)
    {
        // The ring types are deduced, so the same code serves flat and Z polygons; the overloads
        // of points pick the layout.
        const auto* exterior = polygon.getExteriorRing();
        const uint64_t holes = polygon.getInteriorRingsCount();
        // A polygon of nothing but an empty exterior ring is the empty
        // polygon: no rings at all.
        if (holes == 0 && (exterior == nullptr || exterior->isEmpty())) {
            u32(0);
            return;
        }
        // The exterior ring is counted even when it is null.
        u32(static_cast<uint32_t>(holes + 1));
        // WKB knows the exterior ring only by its being first. A null one is therefore written as
        // a ring of zero points, since leaving it out would turn the first hole into the exterior.
        if (exterior != nullptr)
            points(exterior->getPoints());
        else
            u32(0);
        for (uint64_t i = 0; i < holes; ++i) {
            if (polygon.getInteriorRing(i) != nullptr)
                points(polygon.getInteriorRing(i)->getPoints());
            else
                u32(0);
        }
    }

    // Writes one geometry with its own head and recurses through members for collections. On false
    // the buffer may already hold part of the body; GeoPackageBlob::write clears it.
    bool geometry(const Geometry& g, int depth, std::string& error)
    {
        // The outermost geometry has depth 0, so depths 0 to 32 pass and 33 is refused. The reader
        // uses the same limit, so nesting accepted here is accepted there too.
        if (depth > kMaxDepth) {
            error = "collections are nested too deeply";
            return false;
        }
        switch (g.getGeometryType()) {
        case GeometryType_Point: {
            const Point& p = static_cast<const Point&>(g);
            // The type code and the number of doubles both follow from this pointer, so the head
            // cannot promise a Z that is not written.
            const PointZ* z = p.getCoordinateDimension() == 3 ? dynamic_cast<const PointZ*>(&p) : nullptr;
            head(kWkbPoint, z != nullptr);
            if (z != nullptr)
                xyz(*z);
            else
                xy(p);
            return true;
        }
        case GeometryType_LineString:
        case GeometryType_LinearRing:
            head(kWkbLineString, false);
            points(static_cast<const LineString&>(g).getPoints());
            return true;
        case GeometryType_LineStringZ:
        case GeometryType_LinearRingZ:
            head(kWkbLineString, true);
            points(static_cast<const LineStringZ&>(g).getPoints());
            return true;
        case GeometryType_Polygon:
            head(kWkbPolygon, false);
            rings(static_cast<const Polygon&>(g));
            return true;
        case GeometryType_PolygonZ:
            head(kWkbPolygon, true);
            rings(static_cast<const PolygonZ&>(g));
            return true;
        case GeometryType_MultiPoint:
            return members(g, kWkbMultiPoint, false, GeometryType_Point, depth, error);
        case GeometryType_MultiPointZ:
            return members(g, kWkbMultiPoint, true, GeometryType_Point, depth, error);
        case GeometryType_MultiLineString:
            return members(g, kWkbMultiLineString, false, GeometryType_LineString, depth, error);
        case GeometryType_MultiLineStringZ:
            return members(g, kWkbMultiLineString, true, GeometryType_LineStringZ, depth, error);
        case GeometryType_MultiPolygon:
            return members(g, kWkbMultiPolygon, false, GeometryType_Polygon, depth, error);
        case GeometryType_MultiPolygonZ:
            return members(g, kWkbMultiPolygon, true, GeometryType_PolygonZ, depth, error);
        case GeometryType_GeometryCollection:
            // Unlike the multi types, whose Z follows from their type, a collection has to look
            // through its members for one. The members keep their own type codes.
            return members(g, kWkbCollection, hasZ(g), GeometryType_Unknow, depth, error);
        default:
            error = "geometry type " + std::to_string(static_cast<int>(g.getGeometryType())) + " has no blob form";
            return false;
        }
    }

private:
    // The members of a multi geometry or collection; null entries are left
    // out. memberType Unknow allows any member.
    bool members(const Geometry& g, uint32_t type, bool z, GeometryType memberType, int depth, std::string& error)
    {
        const GeometryCollection& c = static_cast<const GeometryCollection&>(g);
        // The count comes before the members in WKB, so the non-null ones are counted in a pass of
        // their own; the second pass must skip exactly the same entries.
        uint32_t count = 0;
        for (uint64_t i = 0; i < c.getCount(); ++i)
            count += c.getGeometry(i) != nullptr ? 1 : 0;
        head(type, z);
        u32(count);
        for (uint64_t i = 0; i < c.getCount(); ++i) {
            const Geometry* member = c.getGeometry(i);
            if (member == nullptr)
                continue;
            GeometryType actual = member->getGeometryType();
            // A ring is a line string of the multi line string.
            if (actual == GeometryType_LinearRing)
                actual = GeometryType_LineString;
            if (actual == GeometryType_LinearRingZ)
                actual = GeometryType_LineStringZ;
            // Line and polygon types carry their dimension, so this check also refuses a Z line
            // string inside a flat multi line string.
            if (memberType != GeometryType_Unknow && actual != memberType) {
                error = "a member of type " + std::to_string(static_cast<int>(member->getGeometryType()))
                    + " in a collection of type " + std::to_string(static_cast<int>(g.getGeometryType()));
                return false;
            }
            if (!geometry(*member, depth + 1, error))
                return false;
        }
        return true;
    }

    std::vector<unsigned char>& m_out;
    Bounds& m_bounds;
};

// ---------------------------------------------------------------- reading

class Reader {
public:
    // start must not be greater than length: the bytes left are computed as an unsigned
    // difference, which would wrap round to a huge number.
    Reader(const unsigned char* bytes, size_t length, size_t start, bool ringLines)
        : m_bytes(bytes)
        , m_length(length)
        , m_pos(start)
        , m_ringLines(ringLines)
    {
    }

    std::string error;
    Bounds bounds;
    // Whether the coordinates read next are those of a point geometry,
    // where NaN in both stands for the empty point.
    bool emptyPointAllowed = false;

    size_t position() const { return m_pos; }

    // Keeps the first message, so the reason found deepest in the geometry is not overwritten on
    // the way out. It returns false so that callers can report and leave in one statement.
    bool fail(const std::string& message)
    {
        if (error.empty())
            error = message;
        return false;
    }

    bool byte(unsigned char& b)
    {
        // The difference cannot wrap, because m_pos moves forward only after a check like this one
        // has passed.
        if (m_length - m_pos < 1)
            return fail("the geometry ends early");
        b = m_bytes[m_pos++];
        return true;
    }
    // Puts the value together byte by byte in the order the blob names: 00 00 03 EB read as
    // big-endian and EB 03 00 00 read as little-endian both give 1003.
    bool u32(uint32_t& v, bool big)
    {
        if (m_length - m_pos < 4)
            return fail("the geometry ends early");
        v = 0;
        for (int i = 0; i < 4; ++i) {
            const uint32_t b = m_bytes[m_pos + static_cast<size_t>(i)];
            v |= big ? b << (24 - 8 * i) : b << (8 * i);
        }
        m_pos += 4;
        return true;
    }
    bool f64(double& d, bool big)
    {
        if (m_length - m_pos < 8)
            return fail("the geometry ends early");
        uint64_t bits = 0;
        // The direct copy is right only when blob and host are both little-endian; all other cases
        // go through the shifts. memcpy also copes with doubles at unaligned offsets, which are
        // usual after the five bytes of a WKB head.
        if (!big && kLittleEndianHost) {
            std::memcpy(&bits, m_bytes + m_pos, 8);
        } else {
            for (int i = 0; i < 8; ++i) {
                const uint64_t b = m_bytes[m_pos + static_cast<size_t>(i)];
                bits |= big ? b << (56 - 8 * i) : b << (8 * i);
            }
        }
        std::memcpy(&d, &bits, 8);
        m_pos += 8;
        return true;
    }

    // One geometry with its own byte order and type. wantBase limits the
    // type (0 any); wantZ is -1 for any dimension, else 0 or 1.
    Owned geometry(int depth, uint32_t wantBase, int wantZ)
    {
        // Checked before anything is read, so the recursion through collection and members is
        // bounded whatever the bytes say.
        if (depth > kMaxDepth) {
            fail("collections are nested too deeply");
            return nullptr;
        }
        unsigned char order = 0;
        uint32_t type = 0;
        if (!byte(order))
            return nullptr;
        // Only 0 (big-endian) and 1 (little-endian) exist. The mark is read anew for each
        // geometry, so a member may differ in byte order from the collection around it.
        if (order > 1) {
            fail("a byte order mark of " + std::to_string(order));
            return nullptr;
        }
        const bool big = order == 0;
        if (!u32(type, big))
            return nullptr;
        Shape shape;
        if (!decodeType(type, shape))
            return nullptr;
        // The members of a multi geometry are cast to their concrete class later without a check;
        // this test and the next one make those casts valid.
        if (wantBase != 0 && shape.base != wantBase) {
            fail("a member of type " + std::to_string(shape.base) + " where type " + std::to_string(wantBase)
                + " is required");
            return nullptr;
        }
        if (wantZ >= 0 && shape.z != (wantZ == 1)) {
            fail("a member whose dimensions differ from its collection's");
            return nullptr;
        }
        switch (shape.base) {
        case kWkbPoint:
            return point(shape, big);
        case kWkbLineString:
            // Whether a line becomes a ring is the caller's choice, passed in at construction,
            // since WKB has no type code for a ring.
            return line(shape, big, m_ringLines);
        case kWkbPolygon:
            return polygon(shape, big);
        default:
            return collection(shape, big, depth);
        }
    }

private:
    struct Shape {
        uint32_t base = 0;
        bool z = false;
        bool m = false;
        // Gives the size of a position: x, y, Z and M make 4 doubles or 32 bytes, while x, y and M
        // make 24.
        size_t doubles() const { return 2 + (z ? 1 : 0) + (m ? 1 : 0); }
    };

    // Accepts two ways of marking dimensions. In the ISO form 1003 splits into 1 and 3, a polygon
    // with Z, and 3001 into 3 and 1, a point with Z and M. In the extended form 0x80000003 is the
    // polygon with Z.
    bool decodeType(uint32_t type, Shape& shape)
    {
        if ((type & (kEwkbZ | kEwkbM | kEwkbSrid)) != 0) {
            // With this flag an SRID stands between the type and the coordinates; reading on as if
            // it were not there would take its bytes for a count or a coordinate.
            if ((type & kEwkbSrid) != 0)
                return fail("extended WKB with an embedded SRID");
            shape.z = (type & kEwkbZ) != 0;
            shape.m = (type & kEwkbM) != 0;
            // Thousands are not taken off in this branch, so a type that mixes both forms, such as
            // 0x80000000 + 1003, keeps 1003 as its base and is refused below.
            shape.base = type & 0x0FFFFFFFu;
        } else {
            const uint32_t dims = type / 1000;
            if (dims > 3)
                return fail("WKB geometry type " + std::to_string(type) + " is none the system has");
            shape.base = type % 1000;
            shape.z = dims == 1 || dims == 3;
            shape.m = dims == 2 || dims == 3;
        }
        // From here on the base is 1 to 7, which the switches in geometry and collection rely on
        // in their default branches.
        if (shape.base < kWkbPoint || shape.base > kWkbCollection)
            return fail("WKB geometry type " + std::to_string(type) + " is none the system has");
        return true;
    }

    // x, y and z of one position; M is read past.
    bool position(const Shape& shape, bool big, double& x, double& y, double& z)
    {
        // M has to be read although it is dropped, or the next position would start in the wrong
        // place. Z is set to 0 so that it has a value for flat shapes too.
        double m = 0.0;
        z = 0.0;
        // The operands run in the order in which the doubles lie in the blob, and the chain stops
        // at the first one that is missing.
        if (!f64(x, big) || !f64(y, big) || (shape.z && !f64(z, big)) || (shape.m && !f64(m, big)))
            return false;
        // NaN in both is the empty point; anything else not finite would
        // reach every step after the read as a place.
        if (!(std::isfinite(x) && std::isfinite(y)) && !(std::isnan(x) && std::isnan(y) && emptyPointAllowed))
            return fail("a coordinate is not a finite number");
        bounds.add(x, y);
        if (shape.z)
            bounds.addZ(z);
        return true;
    }

    // A count of items of at least minBytes each that fit in what is left.
    bool count(uint32_t& n, bool big, size_t minBytes)
    {
        if (!u32(n, big))
            return false;
        // The product is taken in 64 bits, where a 32-bit count times at most 32 bytes cannot
        // overflow. With 100 bytes left, a count of 5 positions of 24 bytes needs 120 and is
        // refused, so a small blob cannot demand a huge allocation before its data is seen.
        if (static_cast<uint64_t>(n) * minBytes > m_length - m_pos)
            return fail("a count of " + std::to_string(n) + " reaches past the end of the geometry");
        return true;
    }

    Owned point(const Shape& shape, bool big)
    {
        double x, y, z;
        // Raised for this one position and lowered again before the result is looked at, so the
        // vertices of lines and rings never get the exception for NaN.
        emptyPointAllowed = true;
        const bool read = position(shape, big, x, y, z);
        emptyPointAllowed = false;
        if (!read)
            return nullptr;
        // A point with M but no Z becomes a flat point.
        if (shape.z)
            return Owned(GeometryFactory::createPointZ(x, y, z));
        return Owned(GeometryFactory::createPoint(x, y));
    }

    bool points(const Shape& shape, bool big, GeoVectorT<Point>& out)
    {
        uint32_t n = 0;
        // The size includes the M values that position reads past, so the check covers everything
        // the loop will consume.
        if (!count(n, big, 8 * shape.doubles()))
            return false;
        // Made at once and filled in place: a push a vertex costs a call
        // into the exported container each.
        out.resize(n);
        Point* vertices = out.data();
        double x, y, z;
        for (uint32_t i = 0; i < n; ++i) {
            if (!position(shape, big, x, y, z))
                return false;
            vertices[i].setX(x);
            vertices[i].setY(y);
        }
        return true;
    }

    // As above, with Z stored for each vertex; the caller picks this overload by the type of its
    // container.
    bool points(const Shape& shape, bool big, GeoVectorT<PointZ>& out)
    {
        uint32_t n = 0;
        if (!count(n, big, 8 * shape.doubles()))
            return false;
        out.resize(n);
        PointZ* vertices = out.data();
        double x, y, z;
        for (uint32_t i = 0; i < n; ++i) {
            if (!position(shape, big, x, y, z))
                return false;
            vertices[i].setX(x);
            vertices[i].setY(y);
            vertices[i].setZ(z);
        }
        return true;
    }

    // An M value does not affect which class is made: only Z and the ring flag choose among the
    // four.
    Owned line(const Shape& shape, bool big, bool ring)
    {
        if (shape.z) {
            GeoVectorT<PointZ> vertices;
            if (!points(shape, big, vertices))
                return nullptr;
            return ring ? Owned(GeometryFactory::createLinearRingZ(std::move(vertices)))
                        : Owned(GeometryFactory::createLineStringZ(std::move(vertices)));
        }
        GeoVectorT<Point> vertices;
        if (!points(shape, big, vertices))
            return nullptr;
        return ring ? Owned(GeometryFactory::createLinearRing(std::move(vertices)))
                    : Owned(GeometryFactory::createLineString(std::move(vertices)));
    }

    Owned polygon(const Shape& shape, bool big)
    {
        uint32_t n = 0;
        // Four bytes is the least a ring can take, namely its own point count, so an empty ring
        // still passes.
        if (!count(n, big, 4))
            return nullptr;
        if (shape.z)
            return rings<PolygonZ, LinearRingZ, PointZ>(shape, big, n);
        return rings<Polygon, LinearRing, Point>(shape, big, n);
    }

    // The rings of a polygon, made with its exterior ring rather than with
    // an empty one replaced.
    template <class PolygonT, class RingT, class PointT>
    Owned rings(const Shape& shape, bool big, uint32_t n)
    {
        // The null pointer is never followed; its type only selects the overload that makes a flat
        // or a Z polygon.
        if (n == 0)
            return Owned(emptyPolygon(static_cast<RingT*>(nullptr)));
        // The rings stay owned here until all are read, so when the third one fails, the first two
        // are destroyed on return.
        std::vector<std::unique_ptr<RingT, Deleter>> read;
        read.reserve(n);
        for (uint32_t i = 0; i < n; ++i) {
            GeoVectorT<PointT> vertices;
            if (!points(shape, big, vertices))
                return nullptr;
            read.emplace_back(makeRing(std::move(vertices)));
        }
        if (n == 1)
            return Owned(makePolygon(read[0].release()));
        GeoVectorT<RingT*> holes;
        holes.reserve(n - 1);
        // Ring 0 is the exterior and the rest are holes: of 3 rings, 1 and 2 go into holes.
        // Released rings are no longer destroyed by read, so they must go straight on to the
        // polygon.
        for (uint32_t i = 1; i < n; ++i)
            holes.push_back(read[i].release());
        return Owned(makePolygon(read[0].release(), holes));
    }

    // These overloads let the template above name one function for both dimensions; the vertex or
    // ring type picks the factory call.
    static LinearRing* makeRing(GeoVectorT<Point>&& points) { return GeometryFactory::createLinearRing(std::move(points)); }
    static LinearRingZ* makeRing(GeoVectorT<PointZ>&& points)
    {
        return GeometryFactory::createLinearRingZ(std::move(points));
    }
    static Polygon* emptyPolygon(LinearRing*) { return GeometryFactory::createPolygon(); }
    static PolygonZ* emptyPolygon(LinearRingZ*) { return GeometryFactory::createPolygonZ(); }
    static Polygon* makePolygon(LinearRing* exterior) { return GeometryFactory::createPolygon(exterior, true); }
    static PolygonZ* makePolygon(LinearRingZ* exterior) { return GeometryFactory::createPolygonZ(exterior, true); }
    static Polygon* makePolygon(LinearRing* exterior, const GeoVectorT<LinearRing*>& holes)
    {
        return GeometryFactory::createPolygon(exterior, holes, true);
    }
    static PolygonZ* makePolygon(LinearRingZ* exterior, const GeoVectorT<LinearRingZ*>& holes)
    {
        return GeometryFactory::createPolygonZ(exterior, holes, true);
    }

    // Reads n members of the given type and dimension into multi; null
    // (multi released) when one cannot be read.
    template <class Multi, class Add>
    Owned members(Multi* multi, uint32_t n, int depth, uint32_t memberBase, int memberZ, Add add)
    {
        // Taking ownership first means that a member that cannot be read also destroys the multi
        // geometry and the members already added to it.
        Owned result(multi);
        for (uint32_t i = 0; i < n; ++i) {
            // Calls back into geometry one level deeper, which closes the recursion that the depth
            // limit bounds.
            Owned member = geometry(depth + 1, memberBase, memberZ);
            if (!member)
                return nullptr;
            add(multi, member);
        }
        return result;
    }

    Owned collection(const Shape& shape, bool big, int depth)
    {
        uint32_t n = 0;
        // A member is at least its byte order mark, type and one count.
        if (!count(n, big, 9))
            return nullptr;
        // Members of the multi types must match the dimension in the parent's type code; the plain
        // collection passes -1 instead and takes either.
        const int z = shape.z ? 1 : 0;
        // Members of a multi line string are lines even in a ring layer.
        const bool ringLines = m_ringLines;
        // Set only after the count has passed, so the early return above leaves the flag as it
        // was.
        m_ringLines = false;
        Owned result;
        // Bases 1 to 3 have been dealt with by geometry, so 4 to 7 arrive here and the default
        // branch is type 7, the plain collection.
        switch (shape.base) {
        case kWkbMultiPoint:
            // The point lambdas pass the point by dereference and do not release it, so it is
            // destroyed at the end of its turn in the loop. The line and polygon lambdas release
            // theirs to the multi geometry.
            if (shape.z)
                result = members(GeometryFactory::createMultiPointZ(), n, depth, kWkbPoint, z,
                    [](MultiPointZ* multi, Owned& point) { multi->addPoint(*static_cast<PointZ*>(point.get())); });
            else
                result = members(GeometryFactory::createMultiPoint(), n, depth, kWkbPoint, z,
                    [](MultiPoint* multi, Owned& point) { multi->addPoint(*static_cast<Point*>(point.get())); });
            break;
        case kWkbMultiLineString:
            if (shape.z)
                result = members(GeometryFactory::createMultiLineStringZ(), n, depth, kWkbLineString, z,
                    [](MultiLineStringZ* multi, Owned& line) {
                        multi->addLineString(static_cast<LineStringZ*>(line.release()), true);
                    });
            else
                result = members(GeometryFactory::createMultiLineString(), n, depth, kWkbLineString, z,
                    [](MultiLineString* multi, Owned& line) {
                        multi->addLineString(static_cast<LineString*>(line.release()), true);
                    });
            break;
        case kWkbMultiPolygon:
            if (shape.z)
                result = members(GeometryFactory::createMultiPolygonZ(), n, depth, kWkbPolygon, z,
                    [](MultiPolygonZ* multi, Owned& polygon) {
                        multi->addPolygon(static_cast<PolygonZ*>(polygon.release()), true);
                    });
            else
                result = members(GeometryFactory::createMultiPolygon(), n, depth, kWkbPolygon, z,
                    [](MultiPolygon* multi, Owned& polygon) {
                        multi->addPolygon(static_cast<Polygon*>(polygon.release()), true);
                    });
            break;
        default:
            // Members of any type and dimension.
            result = members(GeometryFactory::createGeometryCollection(), n, depth, 0, -1,
                [](GeometryCollection* all, Owned& member) { all->addGeometry(member.release(), true); });
            break;
        }
        // Reached after success and failure alike. A nested collection saves and restores the
        // false set by its parent, so only a line that is itself the whole geometry becomes a
        // ring.
        m_ringLines = ringLines;
        return result;
    }

    const unsigned char* m_bytes;
    size_t m_length;
    size_t m_pos;
    bool m_ringLines;
};

// What the header says before any WKB is looked at. big applies to the header's own numbers only,
// and length is the offset at which the WKB starts.
struct Header {
    bool big = false;
    bool empty = false;
    int envelopeKind = 0;
    double box[4] = {0, 0, 0, 0}; // minX, maxX, minY, maxY
    size_t length = 0;
};

bool readHeader(const unsigned char* bytes, size_t length, Header& header, std::string& error)
{
    // This comes first because the lines below index the first four bytes without looking at the
    // length again.
    if (bytes == nullptr || length < kHeaderBytes) {
        error = "shorter than a GeoPackage geometry header";
        return false;
    }
    if (bytes[0] != 'G' || bytes[1] != 'P') {
        error = "no GeoPackage geometry (the blob does not begin with GP)";
        return false;
    }
    if (bytes[2] != 0) {
        error = "GeoPackage geometry version " + std::to_string(bytes[2]) + " is not known";
        return false;
    }
    const unsigned char flags = bytes[3];
    if ((flags & kFlagExtended) != 0) {
        error = "extended GeoPackage geometries are not read";
        return false;
    }
    header.big = (flags & kFlagLittleEndian) == 0;
    header.empty = (flags & kFlagEmpty) != 0;
    // Flags of 3 mean little-endian with envelope kind 1. Three bits can hold up to 7, so the test
    // below must stand before the value is used as an index into kEnvelopeDoubles.
    header.envelopeKind = (flags >> 1) & 0x07;
    if (header.envelopeKind > 4) {
        error = "envelope kind " + std::to_string(header.envelopeKind) + " is not known";
        return false;
    }
    if (header.empty && header.envelopeKind != kEnvelopeNone) {
        error = "the header marks the geometry empty and gives it an envelope";
        return false;
    }
    // Kind 1 gives 8 + 4 * 8 = 40 bytes and kind 4 gives 8 + 8 * 8 = 72.
    header.length = kHeaderBytes + 8 * kEnvelopeDoubles[header.envelopeKind];
    if (length < header.length) {
        error = "the blob ends inside its envelope";
        return false;
    }
    // Borrowed for its byte order handling. The length check above guarantees the bytes of the
    // four doubles, so the results of f64 need no test.
    Reader reader(bytes, length, kHeaderBytes, false);
    for (int i = 0; i < 4 && header.envelopeKind != kEnvelopeNone; ++i)
        reader.f64(header.box[i], header.big);
    return true;
}

// Looks at x and y only, without tolerance, and lets edges touch: a box from 0 to 10 holds an x of
// 10 but not one of 10.5.
bool contains(const Header& header, const Bounds& bounds)
{
    // Written in the negative so that a NaN in the header holds nothing.
    return !(header.box[0] > bounds.minX) && !(header.box[1] < bounds.maxX) && !(header.box[2] > bounds.minY)
        && !(header.box[3] < bounds.maxY) && !std::isnan(header.box[0]) && !std::isnan(header.box[1])
        && !std::isnan(header.box[2]) && !std::isnan(header.box[3]);
}

// Shared by read and envelope. The header and the body must agree before a geometry is returned;
// bounds is filled in only on success.
Owned parse(const unsigned char* bytes, size_t length, bool ringLines, std::string& error, Bounds* bounds)
{
    Header header;
    if (!readHeader(bytes, length, header, error))
        return nullptr;
    Reader reader(bytes, length, header.length, ringLines);
    // Depth 0, any type and any dimension: the outermost geometry is free of the limits that
    // members have.
    Owned geometry = reader.geometry(0, 0, -1);
    if (!geometry) {
        error = reader.error;
        return nullptr;
    }
    // An empty point or a line of zero vertices leaves any false and so agrees with the flag.
    if (header.empty && reader.bounds.any) {
        error = "the header marks the geometry empty but it has coordinates";
        return nullptr;
    }
    // Skipped when no position was read, since there is nothing to compare the box with.
    if (header.envelopeKind != kEnvelopeNone && reader.bounds.any && !contains(header, reader.bounds)) {
        error = "the header's envelope does not hold the geometry";
        return nullptr;
    }
    if (bounds != nullptr)
        *bounds = reader.bounds;
    return geometry;
}

} // namespace

bool GeoPackageBlob::write(const Geometry& geometry, int32_t srsId, std::vector<unsigned char>& out, std::string& error)
{
    out.clear();
    // Both answers are needed before the body is written, because they fix the header's length and
    // with it the place where the body starts.
    const bool empty = isEmpty(geometry);
    const bool z = hasZ(geometry);
    // Points carry no envelope: it would only repeat the coordinates.
    const int envelopeKind = empty || geometry.getGeometryType() == GeometryType_Point
        ? kEnvelopeNone
        : (z ? kEnvelopeXYZ : kEnvelopeXY);
    // A flat polygon gets 8 + 32 = 40 bytes and one with Z 8 + 48 = 56; an empty geometry or a
    // point keeps the bare 8.
    const size_t headerLength = kHeaderBytes + 8 * kEnvelopeDoubles[envelopeKind];
    out.resize(headerLength, 0);
    Bounds bounds;
    Writer writer(out, bounds);
    // On failure the caller gets an empty buffer and the reason, never half a blob.
    if (!writer.geometry(geometry, 0, error)) {
        out.clear();
        return false;
    }
    // The header goes in front of the body it describes, in place.
    unsigned char* head = out.data();
    // head is captured by reference so that each call moves it on through the header. The pointer
    // was taken after the body was written, because appending can move the buffer.
    auto put32 = [&head](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            *head++ = static_cast<unsigned char>((v >> (8 * i)) & 0xFF);
    };
    auto put64 = [&head](double d) {
        uint64_t bits;
        std::memcpy(&bits, &d, 8);
        for (int i = 0; i < 8; ++i)
            *head++ = static_cast<unsigned char>((bits >> (8 * i)) & 0xFF);
    };
    *head++ = 'G';
    *head++ = 'P';
    *head++ = 0;
    *head++ = static_cast<unsigned char>(kFlagLittleEndian | (envelopeKind << 1) | (empty ? kFlagEmpty : 0));
    // The conversion to unsigned keeps the bits of a negative id, so -1 is stored as FF FF FF FF.
    put32(static_cast<uint32_t>(srsId));
    // The order is both ends of x, then both of y, then both of z, the same order readHeader puts
    // into box. It must fill exactly the length reserved above, or the WKB would be misplaced or
    // overwritten.
    if (envelopeKind != kEnvelopeNone) {
        put64(bounds.minX);
        put64(bounds.maxX);
        put64(bounds.minY);
        put64(bounds.maxY);
        if (envelopeKind == kEnvelopeXYZ) {
            // When no Z value was usable the bounds are still infinite, so zeros are written
            // instead.
            put64(bounds.anyZ ? bounds.minZ : 0.0);
            put64(bounds.anyZ ? bounds.maxZ : 0.0);
        }
    }
    return true;
}

Geometry* GeoPackageBlob::read(const unsigned char* bytes, size_t length, bool ringLines, std::string* error)
{
    std::string reason;
    Owned geometry = parse(bytes, length, ringLines, reason, nullptr);
    // error is left untouched on success, so a caller that reuses the string should go by the null
    // result and not by the text.
    if (!geometry && error != nullptr)
        *error = reason;
    // Ownership passes to the caller; after a failure this releases null.
    return geometry.release();
}

// Returns false, with the output argument untouched, for a blob that cannot be used or has no
// extent.
bool GeoPackageBlob::envelope(const unsigned char* bytes, size_t length, Envelope& envelope)
{
    Header header;
    std::string error;
    if (!readHeader(bytes, length, header, error) || header.empty)
        return false;
    // Answers from the header alone, without walking the WKB, so the cost does not grow with the
    // number of vertices.
    if (header.envelopeKind != kEnvelopeNone) {
        // Written as negated comparisons so that a NaN is refused along with a reversed range.
        // Equal ends pass, as a vertical or horizontal line needs.
        if (!(header.box[0] <= header.box[1]) || !(header.box[2] <= header.box[3]))
            return false;
        // The header groups its values by axis but this constructor takes the minimum corner
        // first, hence the indices 0, 2, 1, 3.
        envelope = Envelope(header.box[0], header.box[2], header.box[1], header.box[3]);
        return true;
    }
    // No envelope in the header (points): the coordinates give it.
    Bounds bounds;
    // An empty point whose header lacks the empty flag parses well but leaves any false, so it has
    // no envelope either.
    if (!parse(bytes, length, false, error, &bounds) || !bounds.any)
        return false;
    envelope = Envelope(bounds.minX, bounds.minY, bounds.maxX, bounds.maxY);
    return true;
}

const char* GeoPackageBlob::typeName(GeometryType type)
{
    // Rings and Z types share the name of their plain form, so the name alone does not bring the
    // type back: a Z ring gives LINESTRING, which typeOfName turns into a line string. The results
    // are literals and must not be freed.
    switch (type) {
    case GeometryType_Point:
        return "POINT";
    case GeometryType_LineString:
    case GeometryType_LinearRing:
    case GeometryType_LineStringZ:
    case GeometryType_LinearRingZ:
        return "LINESTRING";
    case GeometryType_Polygon:
    case GeometryType_PolygonZ:
        return "POLYGON";
    case GeometryType_MultiPoint:
    case GeometryType_MultiPointZ:
        return "MULTIPOINT";
    case GeometryType_MultiLineString:
    case GeometryType_MultiLineStringZ:
        return "MULTILINESTRING";
    case GeometryType_MultiPolygon:
    case GeometryType_MultiPolygonZ:
        return "MULTIPOLYGON";
    case GeometryType_GeometryCollection:
        return "GEOMETRYCOLLECTION";
    default:
        return "GEOMETRY";
    }
}

bool GeoPackageBlob::typeHasZ(GeometryType type)
{
    // A range test on the enum's values, so it depends on the order in which they are declared; a
    // type inserted between these two ends would count as having Z.
    return type >= GeometryType_LineStringZ && type <= GeometryType_MultiPolygonZ;
}

GeometryType GeoPackageBlob::typeOfName(const std::string& name, bool z)
{
    std::string upper = name;
    // Maps only the ASCII letters a to z, so the result does not depend on the locale.
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    struct Entry {
        const char* name;
        GeometryType plain;
        GeometryType withZ;
    };
    // Points and collections give the same type in both columns, so z makes no difference for
    // them: whether they have Z must be told from the geometry itself.
    static const Entry kTypes[] = {
        {"POINT", GeometryType_Point, GeometryType_Point},
        {"LINESTRING", GeometryType_LineString, GeometryType_LineStringZ},
        {"POLYGON", GeometryType_Polygon, GeometryType_PolygonZ},
        {"MULTIPOINT", GeometryType_MultiPoint, GeometryType_MultiPointZ},
        {"MULTILINESTRING", GeometryType_MultiLineString, GeometryType_MultiLineStringZ},
        {"MULTIPOLYGON", GeometryType_MultiPolygon, GeometryType_MultiPolygonZ},
        {"GEOMETRYCOLLECTION", GeometryType_GeometryCollection, GeometryType_GeometryCollection},
    };
    for (const Entry& entry : kTypes) {
        if (upper == entry.name)
            return z ? entry.withZ : entry.plain;
    }
    // Reached for a name outside the table, including the general GEOMETRY that typeName falls
    // back on.
    return GeometryType_Unknow;
}

} // namespace DbStore
} // namespace Vel
