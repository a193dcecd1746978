/*
 * Checks the blob format of GeometriesStream from both sides: geometries from GeometryFactory are
 * written and their bytes compared, and hand-built or damaged bytes are read and must be accepted
 * or refused. blobOf and read wrap the two directions, and shape turns a geometry into numbers
 * that can be compared. frame and the small byte builders make blobs without the writer, so the
 * reader is also tested on its own. The fixed offsets in the tests rest on a 43-byte header (start
 * byte, byte order, SRID, box, box end, class type), followed by the body and one end marker.
 */
#include <StoreCore/GeometriesStream.h>

#include <Geometries/Envelope.h>
#include <Geometries/GeometryCollection.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LineStringZ.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiLineString.h>
#include <Geometries/MultiPoint.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Point.h>
#include <Geometries/PointZ.h>
#include <Geometries/Polygon.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

using namespace Vel::Geometries;
using Vel::StoreCore::GeometriesStream;

namespace {

// Geometries made by the factory go back through the factory instead of a plain delete. unique_ptr
// does not call its deleter on null, so a refused read can be held in a GeometryPtr too.
struct DestroyGeometry {
    void operator()(const Geometry* g) const { GeometryFactory::destoryGeometry(g); }
};
using GeometryPtr = std::unique_ptr<Geometry, DestroyGeometry>;

using Bytes = std::vector<unsigned char>;

// The bytes are copied out and the blob is freed here, so callers never handle the raw buffer. A
// null blob with size 0 would come back as an empty vector.
Bytes blobOf(const Geometry* g) {
    // Both outputs start with values that no writer would give, so a call that left them unset
    // could not pass for an empty result.
    unsigned char* blob = reinterpret_cast<unsigned char*>(1);
    uint64_t size = 99;
    GeometriesStream::GeometryToWkb(g, blob, size);
    Bytes bytes(blob, blob + size);
    GeometriesStream::FreeBlob(blob);
    return bytes;
}

// Reads from a heap copy of exactly the blob's size, so that AddressSanitizer
// reports any read past its end.
GeometryPtr read(const Bytes& b) {
    std::unique_ptr<unsigned char[]> exact(new unsigned char[b.size()]);
    std::copy(b.begin(), b.end(), exact.get());
    return GeometryPtr(GeometriesStream::GeometryFromWkb(exact.get(), b.size()));
}

GeoVectorT<Point> points(std::initializer_list<std::pair<double, double>> xy) {
    GeoVectorT<Point> v;
    for (auto& p : xy)
        v.push_back(Point(p.first, p.second));
    return v;
}

// The first corner is repeated at the end to close the ring, so a square has 5 vertices and takes
// 4 + 5 * 16 = 84 bytes in a blob.
LinearRing* square(double x0, double y0, double side) {
    return GeometryFactory::createLinearRing(points(
        {{x0, y0}, {x0 + side, y0}, {x0 + side, y0 + side}, {x0, y0 + side}, {x0, y0}}));
}

// The hole spans (2,2) to (5,5), inside the 10 by 10 exterior. The caller gets a raw pointer and
// must give it an owner: a GeometryPtr, or a multipolygon that it is added to with true.
Polygon* squareWithHole() {
    Polygon* p = GeometryFactory::createPolygon(square(0, 0, 10), true);
    p->addInteriorRing(square(2, 2, 3), true);
    return p;
}

// Every vertex of a geometry in order, with its type; the comparison key of
// the round trips.
void flatten(const Geometry* g, std::vector<double>& out) {
    // The type goes first, so a line and a ring with equal vertices still compare as different.
    // The line (0,0), (2,1) gives 2, 2, 0, 0, 2, 1: type, count, coordinates.
    out.push_back(g->getGeometryType());
    switch (g->getGeometryType()) {
    case GeometryType_Point:
        out.push_back(static_cast<const Point*>(g)->getX());
        out.push_back(static_cast<const Point*>(g)->getY());
        break;
    case GeometryType_LineString:
    case GeometryType_LinearRing: {
        auto* line = static_cast<const LineString*>(g);
        out.push_back(static_cast<double>(line->getPointsCount()));
        for (uint64_t i = 0; i < line->getPointsCount(); ++i) {
            out.push_back(line->getPoint(i).getX());
            out.push_back(line->getPoint(i).getY());
        }
        break;
    }
    // No ring count is written, as each ring starts with its own type and count. squareWithHole
    // gives 1 + 12 + 12 = 25 numbers.
    case GeometryType_Polygon: {
        auto* poly = static_cast<const Polygon*>(g);
        flatten(poly->getExteriorRing(), out);
        for (uint64_t i = 0; i < poly->getInteriorRingsCount(); ++i)
            flatten(poly->getInteriorRing(i), out);
        break;
    }
    // Whatever is not named above is cast to a collection unchecked, so a geometry of another kind
    // must get its own case before it is passed in.
    default: {
        auto* c = static_cast<const GeometryCollection*>(g);
        out.push_back(static_cast<double>(c->getCount()));
        for (uint64_t i = 0; i < c->getCount(); ++i)
            flatten(c->getGeometry(i), out);
    }
    }
}

std::vector<double> shape(const Geometry* g) {
    std::vector<double> out;
    flatten(g, out);
    return out;
}

// Copies the bits of the double into an integer; memcpy does this without breaking the aliasing
// rules. The integer carries no byte order of its own: the shifts of the caller decide which byte
// goes out first.
uint64_t le64(double d) {
    uint64_t u;
    std::memcpy(&u, &d, 8);
    return u;
}

// Lowest byte first on any host, because shifts work on the value and not on memory. 1.0 has the
// bits 0x3FF0000000000000 and so gives six zero bytes, then F0 and 3F.
void appendDouble(Bytes& b, double d) {
    uint64_t u = le64(d);
    for (int i = 0; i < 8; ++i)
        b.push_back(static_cast<unsigned char>(u >> (8 * i)));
}

// A blob with the given class type and body, little-endian, box (0,0,1,1).
Bytes frame(int32_t classType, const Bytes& body) {
    // Start byte, 1 for little-endian, and an SRID of 0. The box is fixed and need not enclose the
    // body: the point (1,2) lies outside it and is still read.
    Bytes b = {0x00, 0x01, 0, 0, 0, 0};
    for (double d : {0.0, 0.0, 1.0, 1.0})
        appendDouble(b, d);
    b.push_back(0x7C);
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<unsigned char>(classType >> (8 * i)));
    b.insert(b.end(), body.begin(), body.end());
    b.push_back(0xFE);
    return b;
}

// Negative values keep their two's complement bits, so -1 gives four FF bytes, which the negative
// count case below uses.
Bytes int32le(int32_t v) {
    return {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
            static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
}

// The left operand is taken by value and extended, so chained sums build a body in reading order
// and leave the named parts unchanged.
Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Bytes xy(double x, double y) {
    Bytes b;
    appendDouble(b, x);
    appendDouble(b, y);
    return b;
}

} // namespace

// The size is 6 + 32 + 1 + 4 + 16 + 1 = 60. The SRID 4326 is 0x10E6, hence E6 10 00 00, and the
// box of a point repeats the point as minimum and maximum.
TEST(GeometriesStream, PointBlobHasTheExactBytes) {
    GeometryPtr point(GeometryFactory::createPoint(1, 2));
    point->setSRID(4326);
    Bytes expected = {0x00, 0x01, 0xE6, 0x10, 0x00, 0x00};
    for (double d : {1.0, 2.0, 1.0, 2.0})
        appendDouble(expected, d);
    expected.push_back(0x7C);
    expected = expected + int32le(1) + xy(1, 2);
    expected.push_back(0xFE);
    EXPECT_EQ(60u, expected.size());
    EXPECT_EQ(expected, blobOf(point.get()));

    // SRID is not applied on reading.
    GeometryPtr back = read(expected);
    ASSERT_TRUE(back);
    EXPECT_EQ(0, back->getSRID());
    EXPECT_EQ(shape(point.get()), shape(back.get()));
}

TEST(GeometriesStream, PolygonWithHoleAndMultiPointHaveTheirLayout) {
    GeometryPtr polygon(squareWithHole());
    Bytes pb = blobOf(polygon.get());
    // 48 is the 43-byte header, the 4-byte ring count and the end marker. The exterior ring runs
    // from 47 to 131 and the hole from 131 to 215, where the end marker stands.
    ASSERT_EQ(216u, pb.size()); // 48 + 84 + 84
    EXPECT_EQ(int32le(4), Bytes(pb.begin() + 39, pb.begin() + 43));
    EXPECT_EQ(int32le(2), Bytes(pb.begin() + 43, pb.begin() + 47));   // rings
    EXPECT_EQ(int32le(5), Bytes(pb.begin() + 47, pb.begin() + 51));   // exterior vertices
    EXPECT_EQ(int32le(5), Bytes(pb.begin() + 131, pb.begin() + 135)); // hole vertices
    EXPECT_EQ(xy(0, 0) + xy(10, 10), Bytes(pb.begin() + 6, pb.begin() + 38)); // box

    GeometryPtr multi(GeometryFactory::createMultiPoint(points({{1, 2}, {3, 4}})));
    Bytes mb = blobOf(multi.get());
    ASSERT_EQ(90u, mb.size());
    EXPECT_EQ(int32le(2), Bytes(mb.begin() + 43, mb.begin() + 47));
    // Each member carries a marker byte and a class type of its own before its 16 coordinate
    // bytes, 21 bytes in all. The members therefore start at 47 and 68, and the second one's
    // coordinates at 68 + 5 = 73.
    for (size_t member : {47u, 68u}) {
        EXPECT_EQ(0x69, mb[member]);
        EXPECT_EQ(int32le(1), Bytes(mb.begin() + member + 1, mb.begin() + member + 5));
    }
    EXPECT_EQ(xy(3, 4), Bytes(mb.begin() + 73, mb.begin() + 89));
}

TEST(GeometriesStream, TypesOneToSevenRoundTrip) {
    auto* lines = GeometryFactory::createMultiLineString();
    lines->addLineString(GeometryFactory::createLineString(points({{0, 0}, {1, 1}})), true);
    lines->addLineString(GeometryFactory::createLineString(points({{5, 5}, {6, 5}, {7, 8}})), true);
    auto* polygons = GeometryFactory::createMultiPolygon();
    polygons->addPolygon(squareWithHole(), true);
    polygons->addPolygon(GeometryFactory::createPolygon(square(20, 20, 1), true), true);

    // The vector takes over the raw pointers built above, so they are destroyed with it. The line
    // without points is among the cases, as it must give a blob that reads back.
    std::vector<GeometryPtr> cases;
    cases.emplace_back(GeometryFactory::createPoint(-1.5, 1e300));
    cases.emplace_back(GeometryFactory::createLineString(points({{0, 0}, {1, 2}, {3, 4.25}})));
    cases.emplace_back(GeometryFactory::createLineString());
    cases.emplace_back(square(1, 1, 2));
    cases.emplace_back(squareWithHole());
    cases.emplace_back(GeometryFactory::createMultiPoint(points({{1, 2}, {3, 4}, {5, 6}})));
    cases.emplace_back(lines);
    cases.emplace_back(polygons);

    for (const GeometryPtr& g : cases) {
        GeometryPtr back = read(blobOf(g.get()));
        ASSERT_TRUE(back) << "type " << g->getGeometryType();
        EXPECT_EQ(shape(g.get()), shape(back.get())) << "type " << g->getGeometryType();
    }
    // Three vertices: 43 + 4 + 3 * 16 + 1 = 96.
    EXPECT_EQ(96u, blobOf(cases[1].get()).size());
}

// The z value is dropped without an error, and the class type and the box are those of a plane
// point too. Reading such a blob cannot bring the 3 back.
TEST(GeometriesStream, PointZIsWrittenAsAPlanePoint) {
    GeometryPtr z(GeometryFactory::createPointZ(1, 2, 3));
    GeometryPtr plane(GeometryFactory::createPoint(1, 2));
    EXPECT_EQ(blobOf(plane.get()), blobOf(z.get()));
}

TEST(GeometriesStream, UnsupportedGeometriesGiveNoBlob) {
    GeometryPtr lineZ(GeometryFactory::createLineStringZ());
    // The values 1 and 7 must be overwritten: a geometry that cannot be written yields null and
    // size 0, which is how a caller can tell.
    unsigned char* blob = reinterpret_cast<unsigned char*>(1);
    uint64_t size = 7;
    GeometriesStream::GeometryToWkb(lineZ.get(), blob, size);
    EXPECT_EQ(nullptr, blob);
    EXPECT_EQ(0u, size);
    GeometriesStream::GeometryToWkb(nullptr, blob, size);
    EXPECT_EQ(nullptr, blob);
    GeometriesStream::FreeBlob(nullptr);
}

// A collection gets header and end marker only, 43 + 1 = 44 bytes, without even a member count.
// Writing it therefore succeeds while reading it gives null.
TEST(GeometriesStream, CollectionIsWrittenBareAndRefused) {
    GeometryPtr collection(GeometryFactory::createGeometryCollection());
    Bytes b = blobOf(collection.get());
    ASSERT_EQ(44u, b.size());
    EXPECT_EQ(int32le(8), Bytes(b.begin() + 39, b.begin() + 43));
    EXPECT_EQ(0xFE, b[43]);
    EXPECT_FALSE(read(b));
    // Even with a body the class type 8 is refused.
    EXPECT_FALSE(read(frame(8, int32le(0))));
}

// The order byte 0 applies to every number after it: SRID, box, class type, count and coordinates.
// The SRID 4326 is 00 00 10 E6 here, and the shifts run from the highest byte down.
TEST(GeometriesStream, BigEndianBlobReadsBack) {
    Bytes b = {0x00, 0x00, 0x00, 0x00, 0x10, 0xE6};
    auto be = [](double d) {
        Bytes out;
        uint64_t u = le64(d);
        for (int i = 7; i >= 0; --i)
            out.push_back(static_cast<unsigned char>(u >> (8 * i)));
        return out;
    };
    b = b + be(0) + be(0) + be(2) + be(1);
    b.push_back(0x7C);
    b = b + Bytes{0, 0, 0, 2} + Bytes{0, 0, 0, 2} + be(0) + be(0) + be(2) + be(1);
    b.push_back(0xFE);
    GeometryPtr line = read(b);
    ASSERT_TRUE(line);
    EXPECT_EQ((std::vector<double>{2, 2, 0, 0, 2, 1}), shape(line.get()));

    Envelope box;
    ASSERT_TRUE(GeometriesStream::GeometryEnvelopeFromWkb(b.data(), b.size(), box));
    EXPECT_EQ(2.0, box.getMaxX());
    EXPECT_EQ(1.0, box.getMaxY());
}

// One byte of a good 60-byte point is changed at a time, and both readers must refuse it. The
// envelope reader needs only the box, yet it also checks the end marker at offset 59.
TEST(GeometriesStream, DamagedFramesAreRefused) {
    GeometryPtr point(GeometryFactory::createPoint(1, 2));
    const Bytes good = blobOf(point.get());
    struct Case {
        const char* what;
        size_t offset;
        unsigned char value;
    } cases[] = {
        {"start byte", 0, 0x01},
        {"byte order 2", 1, 0x02},
        {"box end", 38, 0x00},
        {"end marker", 59, 0x00},
    };
    for (const Case& c : cases) {
        Bytes bad = good;
        bad[c.offset] = c.value;
        EXPECT_FALSE(read(bad)) << c.what;
        Envelope box;
        EXPECT_FALSE(GeometriesStream::GeometryEnvelopeFromWkb(bad.data(), bad.size(), box)) << c.what;
    }
    // The frame is intact and the class type says point, but no coordinates follow.
    Bytes header44(good.begin(), good.begin() + 43);
    header44.push_back(0xFE);
    EXPECT_FALSE(read(header44));
    EXPECT_FALSE(GeometriesStream::GeometryFromWkb(nullptr, 100));
}

TEST(GeometriesStream, CountsRunningPastTheEndAreRefused) {
    // A body of two vertices, 4 + 2 * 16 = 36 bytes, reused where the line or ring itself is well
    // formed and only what surrounds it is wrong.
    const Bytes line2 = int32le(2) + xy(0, 0) + xy(1, 1);
    // A body must fill the frame exactly: bytes left over are refused like bytes that are lacking.
    // The huge count stands for 0x7FFFFFFF * 16 = 34359738352 bytes, more than 32 bits hold, so a
    // size computed in 32 bits would wrap. Members of a multi geometry must have the matching
    // simple type; a ring inside a multiline is refused though its bytes are laid out like a
    // line's.
    struct Case {
        const char* what;
        Bytes blob;
    } cases[] = {
        {"well-formed point", frame(1, xy(1, 2))},
        {"point missing y", frame(1, Bytes(8, 0))},
        {"point with a trailing byte", frame(1, xy(1, 2) + Bytes{0})},
        {"line count past end", frame(2, int32le(3) + xy(0, 0) + xy(1, 1))},
        {"line count huge", frame(2, int32le(0x7FFFFFFF) + xy(0, 0))},
        {"bytes left after line", frame(2, line2 + Bytes{0})},
        {"polygon without rings", frame(4, int32le(0))},
        {"polygon ring count past end", frame(4, int32le(3) + line2)},
        {"polygon hole cut", frame(4, int32le(2) + line2 + int32le(4) + xy(0, 0))},
        {"multipoint count past end", frame(5, int32le(2) + Bytes{0x69} + int32le(1) + xy(0, 0))},
        {"multipoint bad marker", frame(5, int32le(1) + Bytes{0x68} + int32le(1) + xy(0, 0))},
        {"multipoint member type", frame(5, int32le(1) + Bytes{0x69} + int32le(2) + xy(0, 0))},
        {"multiline member type 3", frame(6, int32le(1) + Bytes{0x69} + int32le(3) + line2)},
        {"multiline count past end", frame(6, int32le(5) + Bytes{0x69} + int32le(2) + line2)},
        {"multipolygon member without rings", frame(7, int32le(1) + Bytes{0x69} + int32le(4) + int32le(0))},
        {"multipolygon member type 3", frame(7, int32le(1) + Bytes{0x69} + int32le(3) + int32le(1) + line2)},
        {"multipolygon count negative", frame(7, int32le(-1))},
        {"unknown class", frame(12, line2)},
    };
    // The control case: if frame itself built bad blobs, every refusal below would pass for the
    // wrong reason. The loop therefore starts at 1.
    EXPECT_TRUE(read(cases[0].blob)) << "the well-formed point";
    for (size_t i = 1; i < sizeof(cases) / sizeof(cases[0]); ++i)
        EXPECT_FALSE(read(cases[i].blob)) << cases[i].what;

    // Every truncation of a real blob that keeps its end marker is refused.
    GeometryPtr polygons(GeometryFactory::createMultiPolygon());
    static_cast<MultiPolygon*>(polygons.get())->addPolygon(squareWithHole(), true);
    const Bytes full = blobOf(polygons.get());
    // The full blob has 43 + 4 + 177 + 1 = 225 bytes. The cuts run from 45 bytes, with one byte of
    // the polygon count left, to 224, with one byte of the last coordinate gone.
    for (size_t keep = 45; keep < full.size(); ++keep) {
        Bytes cut(full.begin(), full.begin() + keep - 1);
        cut.push_back(0xFE);
        EXPECT_FALSE(read(cut)) << "cut to " << keep;
    }
}

// A count of 0 is valid for a line or ring and keeps the class type, unlike a polygon with 0
// rings, which is refused.
TEST(GeometriesStream, ZeroCountLinesAreEmpty) {
    GeometryPtr line = read(frame(2, int32le(0)));
    ASSERT_TRUE(line);
    EXPECT_TRUE(static_cast<LineString*>(line.get())->isEmpty());
    GeometryPtr ring = read(frame(3, int32le(0)));
    ASSERT_TRUE(ring);
    EXPECT_EQ(GeometryType_LinearRing, ring->getGeometryType());
}

TEST(GeometriesStream, EnvelopeIsReadFromTheHeader) {
    GeometryPtr polygon(squareWithHole());
    Bytes b = blobOf(polygon.get());
    Envelope box;
    ASSERT_TRUE(GeometriesStream::GeometryEnvelopeFromWkb(b.data(), b.size(), box));
    EXPECT_EQ(0.0, box.getMinX());
    EXPECT_EQ(10.0, box.getMaxY());

    // A geometry without points still gets a blob, but no envelope can be read from it, so false
    // does not always mean a damaged blob.
    GeometryPtr empty(GeometryFactory::createLineString());
    Bytes e = blobOf(empty.get());
    EXPECT_FALSE(GeometriesStream::GeometryEnvelopeFromWkb(e.data(), e.size(), box));
}

// The third argument is the byte order of the buffer, 0 for big-endian and 1 for little-endian;
// the fourth is that of the host. Equal values mean no swap, so the calls with a literal 1 at the
// end expect a little-endian host.
TEST(GeometriesStream, ByteOrderHelpers) {
    unsigned char b[8];
    GeometriesStream::velExport32(b, 0x01020304, 0, GeometriesStream::velEndianArch());
    EXPECT_EQ(Bytes({1, 2, 3, 4}), Bytes(b, b + 4));
    GeometriesStream::velExport32(b, 0x01020304, 1, 1);
    EXPECT_EQ(Bytes({4, 3, 2, 1}), Bytes(b, b + 4));
    EXPECT_EQ(0x01020304, GeometriesStream::velImport32(b, 1, 1));
    EXPECT_EQ(0x04030201, GeometriesStream::velImport32(b, 0, 1));
    GeometriesStream::velExport16(b, 0x0102, 0, 1);
    EXPECT_EQ(Bytes({1, 2}), Bytes(b, b + 2));
    EXPECT_EQ(0x0102, GeometriesStream::velImportU16(b, 0, 1));

    // For -2 only the low four bytes carry the value and the other four are zero, not
    // sign-extended. Read as a plain 64-bit integer the bytes would give 4294967294; velImportI64
    // gives back -2.
    GeometriesStream::velExportI64(b, -2, 1, 1);
    EXPECT_EQ(Bytes({0xFE, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}), Bytes(b, b + 8));
    EXPECT_EQ(-2, GeometriesStream::velImportI64(b, 1, 1));
    GeometriesStream::velExportI64(b, -2, 0, 1);
    EXPECT_EQ(Bytes({0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFE}), Bytes(b, b + 8));
    EXPECT_EQ(-2, GeometriesStream::velImportI64(b, 0, 1));

    // 1.5 and 0.25 are exact in binary, so comparing with equality is sound.
    GeometriesStream::velExport64(b, 1.5, 0, 1);
    EXPECT_EQ(1.5, GeometriesStream::velImport64(b, 0, 1));
    GeometriesStream::velExportII64(b, -5, 0, 1);
    EXPECT_EQ(-5, GeometriesStream::velImportII64(b, 0, 1));
    GeometriesStream::velExportF32(b, 0.25f, 0, 1);
    EXPECT_EQ(0.25f, GeometriesStream::velImportF32(b, 0, 1));

    // A bare integer has no frame, just 4 bytes, lowest first. A size of 3 gives 0, which a caller
    // cannot tell from a stored 0.
    unsigned char* blob = nullptr;
    uint64_t size = 0;
    GeometriesStream::Int32ToWkb(0x0A0B0C0D, blob, size);
    ASSERT_EQ(4u, size);
    EXPECT_EQ(Bytes({0x0D, 0x0C, 0x0B, 0x0A}), Bytes(blob, blob + 4));
    EXPECT_EQ(0x0A0B0C0D, GeometriesStream::Int32FromWkb(blob, size));
    EXPECT_EQ(0, GeometriesStream::Int32FromWkb(blob, 3));
    GeometriesStream::FreeBlob(blob);
}
