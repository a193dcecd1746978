/*
 * Checks how DataStoreSetup reads, writes and compares spatial references, and how it moves
 * geometries through a transformation built from two of them. Text goes in through make and comes
 * out through exported, and a round trip is judged by isSameSpatialReference rather than by
 * comparing strings. The transformation tests pair WGS84 with UTM zone 50 and compare moved
 * vertices with single points sent through the same transformation. Smart pointers with the
 * library's own destroy calls hold the results, so an assertion that ends a test early still
 * releases them.
 */
#include <OverlayOps/DataStoreSetup.h>

#include <Geometries/Envelope.h>
#include <Geometries/GeometryCollection.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/LinearRingZ.h>
#include <Geometries/Point.h>
#include <Geometries/PointZ.h>
#include <Geometries/Polygon.h>
#include <Geometries/PolygonZ.h>
#include <RefFrame/VelCoordinateTransformation.h>
#include <RefFrame/VelSpatialReference.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace Vel;
using namespace Vel::OverlayOps;
using Geometries::GeometryFactory;
using Geometries::Point;
using StoreCore::SpatialReferenceType;

namespace {

struct ReferenceDeleter {
    void operator()(VelSpatialReference* r) const { VelSpatialReference::DestroySpatialReference(r); }
};
struct TransformationDeleter {
    void operator()(VelCoordinateTransformation* t) const { VelCoordinateTransformation::DestroyCT(t); }
};
// One deleter serves the points, lines, polygons and collections alike, because it takes the base
// Geometry pointer.
struct GeometryDeleter {
    void operator()(Geometries::Geometry* g) const { GeometryFactory::destoryGeometry(g); }
};
using Reference = std::unique_ptr<VelSpatialReference, ReferenceDeleter>;
using Transformation = std::unique_ptr<VelCoordinateTransformation, TransformationDeleter>;
// Keeps the concrete type, so a test can call getPoint or addGeometry without a cast, while the
// release still goes through the base class.
template <class T> using Owned = std::unique_ptr<T, GeometryDeleter>;

Reference make(const char* text, SpatialReferenceType type)
{
    return Reference(DataStoreSetup::createSpatialReference(text, type));
}

// Copies the text before handing it back to freeString, so callers never hold library memory. A
// null export becomes "<null>", which lets a refused form be compared like any other string and
// keeps it apart from an empty text.
std::string exported(const VelSpatialReference* r, SpatialReferenceType type)
{
    char* text = DataStoreSetup::exportSpatialReference(r, type);
    std::string result = text != nullptr ? text : "<null>";
    DataStoreSetup::freeString(text);
    return result;
}

const char* const kUtm50Proj = "+proj=utm +zone=50 +datum=WGS84 +units=m +no_defs";
// Carries no authority entry, so the code 4326 expected for it below has to come from matching the
// definition, not from reading a number in the text.
const char* const kEsriWgs84 =
    "GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\",SPHEROID[\"WGS_1984\",6378137.0,298.257223563]],"
    "PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]]";

// The points must already be closed, with the first repeated as the last, since nothing is added
// here. The ring comes back as a raw pointer that the caller has to hand to an owner.
Geometries::LinearRing* ring(std::initializer_list<Point> points)
{
    Geometries::GeoVectorT<Point> vertices;
    for (const Point& p : points)
        vertices.push_back(p);
    return GeometryFactory::createLinearRing(vertices);
}

} // namespace

TEST(SpatialReferenceServicesTest, ReadsEveryTextForm)
{
    struct Case {
        const char* text;
        SpatialReferenceType type;
        int epsg;
    };
    // An epsg of 0 stands for a reference that is valid but has no known code. The EPSG rows also
    // show that the prefix is optional, that its case does not matter and that blanks around the
    // number are ignored.
    const Case cases[] = {
        {"EPSG:32650", StoreCore::SpatialReferenceType_EPSG, 32650},
        {" 4326 ", StoreCore::SpatialReferenceType_EPSG, 4326},
        {"epsg:4490", StoreCore::SpatialReferenceType_EPSG, 4490},
        {kEsriWgs84, StoreCore::SpatialReferenceType_ESRI, 4326},
        {kEsriWgs84, StoreCore::SpatialReferenceType_Wkt, 4326},
        // A PROJ string names no code, and PROJ does not claim one for sure.
        {kUtm50Proj, StoreCore::SpatialReferenceType_Proj4, 0},
        // Without a form, the text tells it.
        {kUtm50Proj, StoreCore::SpatialReferenceType_Uknown, 0},
        {"3857", StoreCore::SpatialReferenceType_Uknown, 3857},
        {kEsriWgs84, StoreCore::SpatialReferenceType_Uknown, 4326},
    };
    Reference utm = make("32650", StoreCore::SpatialReferenceType_EPSG);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Reference r = make(c.text, c.type);
        // Has to stop the test on failure, because the lines after it dereference r and export
        // from it.
        ASSERT_TRUE(DataStoreSetup::isValidSpatialReference(r.get()));
        EXPECT_EQ(r->GetEPSGCode(), c.epsg);
        // Every form written reads back as the same system. (A PROJ string
        // keeps no datum name, so it is checked on UTM below.)
        for (SpatialReferenceType form :
             {StoreCore::SpatialReferenceType_Wkt, StoreCore::SpatialReferenceType_PrettyWkt,
              StoreCore::SpatialReferenceType_EPSG, StoreCore::SpatialReferenceType_ESRI,
              StoreCore::SpatialReferenceType_Uknown}) {
            std::string text = exported(r.get(), form);
            // A system without a code cannot be written as EPSG, so there is no text to read back.
            // This happens for the two rows that use kUtm50Proj.
            if (form == StoreCore::SpatialReferenceType_EPSG && c.epsg == 0) {
                EXPECT_EQ(text, "<null>");
                continue;
            }
            // The text is read under the same form it was written in. For the Uknown form this
            // means that whatever the export chose must be recognised from the text alone.
            Reference again = make(text.c_str(), form);
            EXPECT_TRUE(DataStoreSetup::isSameSpatialReference(r.get(), again.get())) << form << ": " << text;
        }
    }
    EXPECT_EQ(exported(utm.get(), StoreCore::SpatialReferenceType_EPSG), "EPSG:32650");
    std::string proj = exported(utm.get(), StoreCore::SpatialReferenceType_Proj4);
    // The export ends in +type=crs, which kUtm50Proj lacks. PROJ uses that mark to tell a
    // reference system from a coordinate operation, and the text with it must still read back as
    // the same system.
    EXPECT_EQ(proj, "+proj=utm +zone=50 +datum=WGS84 +units=m +no_defs +type=crs");
    Reference fromProj = make(proj.c_str(), StoreCore::SpatialReferenceType_Proj4);
    EXPECT_TRUE(DataStoreSetup::isSameSpatialReference(utm.get(), fromProj.get()));
    EXPECT_EQ(exported(utm.get(), StoreCore::SpatialReferenceType_XML), "<null>");
}

TEST(SpatialReferenceServicesTest, UnreadableTextsGiveEmptyReferences)
{
    // The rows fail in different ways: nothing to read, a prefix without digits, a letter after
    // the number, a number too large for 32 bits, WKT that breaks off, and a stated form that does
    // not fit. kEsriWgs84 is readable as WKT or ESRI text, yet fails as Proj4, so a stated form is
    // binding and no other is tried.
    const struct {
        const char* text;
        SpatialReferenceType type;
    } cases[] = {
        {nullptr, StoreCore::SpatialReferenceType_Wkt},
        {"", StoreCore::SpatialReferenceType_Uknown},
        {"   ", StoreCore::SpatialReferenceType_EPSG},
        {"EPSG:", StoreCore::SpatialReferenceType_EPSG},
        {"EPSG:4326x", StoreCore::SpatialReferenceType_EPSG},
        {"99999999999", StoreCore::SpatialReferenceType_EPSG},
        {"GEOGCS[", StoreCore::SpatialReferenceType_Wkt},
        {kEsriWgs84, StoreCore::SpatialReferenceType_Proj4},
        {"<gml:GeographicCRS/>", StoreCore::SpatialReferenceType_XML},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text != nullptr ? c.text : "(null)");
        Reference r = make(c.text, c.type);
        // A failed read still yields an object. A null check on the result therefore says nothing
        // about success; isValidSpatialReference has to be asked.
        ASSERT_NE(r, nullptr);
        EXPECT_FALSE(DataStoreSetup::isValidSpatialReference(r.get()));
        EXPECT_EQ(exported(r.get(), StoreCore::SpatialReferenceType_Wkt), "<null>");
    }
    EXPECT_FALSE(DataStoreSetup::isValidSpatialReference(nullptr));
    EXPECT_EQ(exported(nullptr, StoreCore::SpatialReferenceType_Wkt), "<null>");

    // Importing replaces what a reference held, also with nothing.
    Reference utm = make("32650", StoreCore::SpatialReferenceType_EPSG);
    Reference r = make("4326", StoreCore::SpatialReferenceType_EPSG);
    // r goes from geographic WGS84 to UTM zone 50 within the same object, so the comparison with
    // utm fails if anything of the old system remains.
    DataStoreSetup::importSpatialReference(r.get(), kUtm50Proj, StoreCore::SpatialReferenceType_Proj4);
    EXPECT_TRUE(DataStoreSetup::isSameSpatialReference(r.get(), utm.get()));
    // The failed import empties r instead of leaving UTM in it. r stays empty from here on, and
    // the transformation check at the end of this test relies on that.
    DataStoreSetup::importSpatialReference(r.get(), "nonsense", StoreCore::SpatialReferenceType_Wkt);
    EXPECT_FALSE(DataStoreSetup::isValidSpatialReference(r.get()));
    // Neither this call nor the next has a result to check; the test passes if both return.
    DataStoreSetup::importSpatialReference(nullptr, "4326", StoreCore::SpatialReferenceType_EPSG);
    DataStoreSetup::freeString(nullptr);

    Reference wgs84 = make("4326", StoreCore::SpatialReferenceType_EPSG);
    EXPECT_FALSE(DataStoreSetup::isSameSpatialReference(wgs84.get(), nullptr));
    // Two nulls do not count as the same system, so a true answer cannot come from two missing
    // references.
    EXPECT_FALSE(DataStoreSetup::isSameSpatialReference(nullptr, nullptr));
    EXPECT_EQ(DataStoreSetup::createCoordinateTransformation(wgs84.get(), r.get(), false), nullptr);
}

TEST(SpatialReferenceServicesTest, TransformsEveryVertexOfEveryKind)
{
    Reference wgs84 = make("4326", StoreCore::SpatialReferenceType_EPSG);
    Reference utm = make(kUtm50Proj, StoreCore::SpatialReferenceType_Proj4);
    Transformation toUtm(DataStoreSetup::createCoordinateTransformation(wgs84.get(), utm.get(), false));
    // The arguments keep their order and only the flag changes: true gives the way back from UTM
    // to WGS84.
    Transformation toWgs84(DataStoreSetup::createCoordinateTransformation(wgs84.get(), utm.get(), true));
    ASSERT_NE(toUtm, nullptr);
    ASSERT_NE(toWgs84, nullptr);

    // Expected answers, one vertex at a time.
    auto projected = [&](double lon, double lat) {
        // x takes the longitude and y the latitude, the order the geometries use too. Transform
        // overwrites both in place. The expected points pass through the same transformation as
        // the geometry, which is why the checks below can ask for exact equality.
        double x = lon, y = lat;
        EXPECT_TRUE(toUtm->Transform(1, &x, &y));
        return Point(x, y);
    };

    // A polygon with a hole inside a collection, beside a point and a line.
    Geometries::Polygon* polygon = GeometryFactory::createPolygon(
        ring({Point(116, 39), Point(118, 39), Point(118, 41), Point(116, 41), Point(116, 39)}), true);
    polygon->addInteriorRing(
        ring({Point(116.5, 39.5), Point(117, 39.5), Point(117, 40), Point(116.5, 39.5)}), true);
    Geometries::GeoVectorT<Point> lineVertices;
    lineVertices.push_back(Point(115, 38));
    lineVertices.push_back(Point(115.5, 38.5));
    Owned<Geometries::GeometryCollection> collection(GeometryFactory::createGeometryCollection());
    // The polygon now belongs to the collection, but the raw pointer stays good for as long as the
    // collection lives, and the checks below reach the moved rings through it.
    collection->addGeometry(polygon, true);
    collection->addGeometry(GeometryFactory::createPoint(117.25, 40.5), true);
    collection->addGeometry(GeometryFactory::createLineString(lineVertices), true);
    // The cached envelope must follow the moved vertices.
    ASSERT_NE(polygon->getPreparedEnvelope(), nullptr);

    DataStoreSetup::geometryCoordinateTransformation(collection.get(), toUtm.get());

    // This pointer is read again after the transformation back, which works because the vertices
    // change inside the existing ring and the ring is not replaced.
    Geometries::LinearRing* exterior = polygon->getExteriorRing();
    EXPECT_EQ(exterior->getPoint(2), projected(118, 41));
    EXPECT_EQ(polygon->getInteriorRing(0)->getPoint(1), projected(117, 39.5));
    EXPECT_EQ(*static_cast<Point*>(collection->getGeometry(1)), projected(117.25, 40.5));
    EXPECT_EQ(static_cast<Geometries::LineString*>(collection->getGeometry(2))->getPoint(1),
              projected(115.5, 38.5));
    EXPECT_DOUBLE_EQ(polygon->getPreparedEnvelope()->getMaxY(), polygon->getEnvelope().getMaxY());
    // Comparing the two envelopes alone would not show that anything had moved. The top edge was
    // at 41 degrees and must now be a northing of more than four million metres.
    EXPECT_GT(polygon->getPreparedEnvelope()->getMaxY(), 4.0e6);

    // And back with the inverse, to within a micro-degree.
    DataStoreSetup::geometryCoordinateTransformation(collection.get(), toWgs84.get());
    // Going there and back rounds twice, so these compare with a tolerance where the forward
    // checks were exact.
    EXPECT_NEAR(exterior->getPoint(2).getX(), 118.0, 1e-9);
    EXPECT_NEAR(exterior->getPoint(2).getY(), 41.0, 1e-9);

    // Z kinds move in x and y and keep their z.
    Geometries::GeoVectorT<Geometries::PointZ> zVertices;
    for (Geometries::PointZ p : {Geometries::PointZ(116, 39, 5), Geometries::PointZ(117, 39, 6),
                                 Geometries::PointZ(117, 40, 7), Geometries::PointZ(116, 39, 5)})
        zVertices.push_back(p);
    Owned<Geometries::PolygonZ> polygonZ(
        GeometryFactory::createPolygonZ(GeometryFactory::createLinearRingZ(zVertices), true));
    DataStoreSetup::geometryCoordinateTransformation(polygonZ.get(), toUtm.get());
    const Geometries::PointZ& corner = polygonZ->getExteriorRing()->getPoint(2);
    // The cast to Point leaves z out of the comparison, so z gets a check of its own. Vertex 2
    // went in as (117, 40, 7) and must still carry 7.
    EXPECT_EQ(static_cast<const Point&>(corner), projected(117, 40));
    EXPECT_EQ(corner.getZ(), 7.0);
}

TEST(SpatialReferenceServicesTest, FailedVertexLeavesTheGeometryUnchanged)
{
    Reference wgs84 = make("4326", StoreCore::SpatialReferenceType_EPSG);
    Reference utm = make("32650", StoreCore::SpatialReferenceType_EPSG);
    Transformation toUtm(DataStoreSetup::createCoordinateTransformation(wgs84.get(), utm.get(), false));
    Geometries::GeoVectorT<Point> vertices;
    vertices.push_back(Point(116, 39));
    // The bad vertex sits in the middle on purpose of the check: vertex 0 can be converted before
    // the failure is met, and it must still read (116, 39) afterwards. Moving each vertex as it is
    // computed would leave a line half in degrees and half in metres.
    vertices.push_back(Point(116, 95)); // beyond the pole
    vertices.push_back(Point(117, 40));
    Owned<Geometries::LineString> line(GeometryFactory::createLineString(vertices));
    DataStoreSetup::geometryCoordinateTransformation(line.get(), toUtm.get());
    EXPECT_EQ(line->getPoint(0), Point(116, 39));
    EXPECT_EQ(line->getPoint(2), Point(117, 40));

    // Null arguments do nothing.
    DataStoreSetup::geometryCoordinateTransformation(nullptr, toUtm.get());
    DataStoreSetup::geometryCoordinateTransformation(line.get(), nullptr);
    EXPECT_EQ(line->getPoint(0), Point(116, 39));
}
