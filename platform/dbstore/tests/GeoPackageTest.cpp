// The store's databases are GeoPackages: every geometry type of the model
// reads back bit for bit through the store and as the same geometry through
// GDAL, GDAL's validator accepts them, copies made by ogr2ogr read back
// equal, bad bytes give a reason rather than a crash, and a database of the
// earlier layout is read but not written.

#include "DbTestSupport.h"
#include "GdalCheck.h"

#include "GeoPackageBlob.h"

#include <DbStore/SQLiteDataStore.h>

#include <Geometries/GeometryCollection.h>
#include <Geometries/LineStringZ.h>
#include <Geometries/LinearRing.h>
#include <Geometries/LinearRingZ.h>
#include <Geometries/MultiLineStringZ.h>
#include <Geometries/MultiPointZ.h>
#include <Geometries/MultiPolygonZ.h>
#include <Geometries/Point.h>
#include <Geometries/PointZ.h>
#include <Geometries/Polygon.h>
#include <Geometries/PolygonZ.h>
#include <StoreCore/LastError.h>
#include <StoreCore/Notes.h>
#include <StoreCore/Variant.h>

#include <sqlite3.h>

#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>

namespace VelDbStoreTests {
namespace {

using namespace Geometries;

// Every class and every coordinate, the doubles as exact hexadecimal: equal
// texts are equal geometries bit for bit. ringsAsLines tells rings and line
// strings alike (for copies made by programs that have no ring type).
void dumpInto(const Geometry* g, std::ostream& out, bool ringsAsLines)
{
    // The word "null" stands for a missing geometry, so a feature without a shape can be compared
    // as text like the others. A null pointer never reaches the type call below.
    if (g == nullptr) {
        out << "null";
        return;
    }
    // This copy is only the label that gets printed. The switch below asks the geometry again for
    // its real type, so relabelling a ring as a line string does not change how its points are
    // read.
    GeometryType type = g->getGeometryType();
    if (ringsAsLines && type == GeometryType_LinearRing)
        type = GeometryType_LineString;
    if (ringsAsLines && type == GeometryType_LinearRingZ)
        type = GeometryType_LineStringZ;
    // The type number goes before the coordinates and the brackets nest. A line string and a
    // multipoint over the same positions therefore give different texts, and so do a collection
    // and its bare members.
    out << type << "(";
    auto xy = [&](const Point& p) { out << p.getX() << ' ' << p.getY() << ','; };
    auto xyz = [&](const PointZ& p) { out << p.getX() << ' ' << p.getY() << ' ' << p.getZ() << ','; };
    switch (g->getGeometryType()) {
    case GeometryType_Point: {
        const Point* p = static_cast<const Point*>(g);
        // A point with a height reports GeometryType_Point too, so the type alone cannot tell the
        // two apart. The coordinate dimension decides, and the cast to PointZ is valid only after
        // this check. Without it a lost Z would go unnoticed.
        if (p->getCoordinateDimension() == 3)
            xyz(*static_cast<const PointZ*>(p));
        else
            xy(*p);
        break;
    }
    case GeometryType_LineString:
    case GeometryType_LinearRing:
        // Rings take this branch as well, through their line string base. The closing point is
        // printed like the others, so a ring that lost it would give a different text.
        for (const Point& p : static_cast<const LineString*>(g)->getPoints())
            xy(p);
        break;
    case GeometryType_LineStringZ:
    case GeometryType_LinearRingZ:
        for (const PointZ& p : static_cast<const LineStringZ*>(g)->getPoints())
            xyz(p);
        break;
    case GeometryType_Polygon: {
        const Polygon* p = static_cast<const Polygon*>(g);
        // The exterior ring comes first and the holes follow in stored order. Two polygons that
        // differ only in the order of their holes therefore count as different.
        dumpInto(p->getExteriorRing(), out, ringsAsLines);
        for (uint64_t i = 0; i < p->getInteriorRingsCount(); ++i)
            dumpInto(p->getInteriorRing(i), out, ringsAsLines);
        break;
    }
    case GeometryType_PolygonZ: {
        const PolygonZ* p = static_cast<const PolygonZ*>(g);
        dumpInto(p->getExteriorRing(), out, ringsAsLines);
        for (uint64_t i = 0; i < p->getInteriorRingsCount(); ++i)
            dumpInto(p->getInteriorRing(i), out, ringsAsLines);
        break;
    }
    // What is left is taken to be a collection: the multi types, flat or with Z, and the mixed
    // one. The cast is unchecked, so a type that does not derive from GeometryCollection needs its
    // own case above.
    default: {
        const GeometryCollection* c = static_cast<const GeometryCollection*>(g);
        for (uint64_t i = 0; i < c->getCount(); ++i)
            dumpInto(c->getGeometry(i), out, ringsAsLines);
        break;
    }
    }
    out << ")";
}

std::string dump(const Geometry* g, bool ringsAsLines = false)
{
    std::ostringstream out;
    // The format stays set on the stream, and dumpInto passes that same stream down its recursion,
    // so nested parts print in hexadecimal too. 0.1 comes out as 0x1.999999999999ap-4, and -0
    // keeps its sign, where the default six digits would hide small differences.
    out << std::hexfloat;
    dumpInto(g, out, ringsAsLines);
    return out.str();
}

// Each triple is X, Y, Z. The parameter is an initializer list, so callers have to write their
// points out in braces and cannot pass a vector.
GeoVectorT<PointZ> pointsZ(std::initializer_list<std::array<double, 3>> coordinates)
{
    GeoVectorT<PointZ> points;
    for (const auto& c : coordinates)
        points.push_back(PointZ(c[0], c[1], c[2]));
    return points;
}

PolygonZ* polygonZ(double offset)
{
    // The shell is the triangle (0,0), (10,0), (10,10) shifted by offset along X, and its vertices
    // carry the heights 1, 2 and 3, so swapped heights show. The first point is repeated with the
    // same Z to close the ring.
    PolygonZ* polygon = GeometryFactory::createPolygonZ(GeometryFactory::createLinearRingZ(pointsZ(
                                                            {{offset, 0, 1}, {offset + 10, 0, 2}, {offset + 10, 10, 3},
                                                                {offset, 0, 1}})),
        true);
    // The hole's corners (6,1), (8,1), (8,3) lie below the diagonal Y = X, hence inside the shell,
    // and the same offset moves both. The rings are handed over with true and nothing here deletes
    // them.
    polygon->addInteriorRing(
        GeometryFactory::createLinearRingZ(pointsZ({{offset + 6, 1, 5}, {offset + 8, 1, 5}, {offset + 8, 3, 5},
            {offset + 6, 1, 5}})),
        true);
    return polygon;
}

// One row drives the whole round trip: the layer to create, the geometry to store, and what GDAL
// should report for it. A new geometry type needs one more row, and the tests that loop over the
// rows pick it up.
struct TypeCase {
    const char* layer;
    GeometryType layerType;
    bool z;
    // Each call builds a new geometry and returns it as a raw pointer. The caller has to take it
    // over, either with SetGeometry(..., true) or in a GeometryPtr.
    std::function<Geometry*()> make;
    // What GDAL reads: its ISO WKT, and the layer's type.
    const char* wkt;
    // This is the flat type code even where z is set; the GDAL check adds the Z itself. Rings have
    // 2, the code of line strings, since that is what GDAL sees.
    int ogrType;
};

std::vector<TypeCase> typeCases()
{
    // The returned function keeps the pointer, not a copy of the text, so the text must outlive
    // the table. String literals do. release() gives up the smart pointer's hold, as make has to
    // return a raw pointer.
    auto fromWkt = [](const char* text) { return [text]() { return wkt(text).release(); }; };
    return {
        {"points", GeometryType_Point, false, fromWkt("POINT (1.5 2.25)"), "POINT (1.5 2.25)", 1},
        {"points_z", GeometryType_Point, true, [] { return GeometryFactory::createPointZ(1.5, 2.25, 3.125); },
            "POINT Z (1.5 2.25 3.125)", 1},
        {"lines", GeometryType_LineString, false, fromWkt("LINESTRING (0 0, 1 1, 2 0.1)"),
            "LINESTRING (0 0,1 1,2 0.1)", 2},
        {"rings", GeometryType_LinearRing, false, fromWkt("LINEARRING (0 0, 4 0, 4 4, 0 0)"),
            "LINESTRING (0 0,4 0,4 4,0 0)", 2},
        {"polygons", GeometryType_Polygon, false,
            fromWkt("POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0), (2 2, 2 3, 3 3, 3 2, 2 2))"),
            "POLYGON ((0 0,10 0,10 10,0 10,0 0),(2 2,2 3,3 3,3 2,2 2))", 3},
        {"multipoints", GeometryType_MultiPoint, false, fromWkt("MULTIPOINT ((1 1), (2 2.5))"),
            "MULTIPOINT ((1 1),(2 2.5))", 4},
        {"multilines", GeometryType_MultiLineString, false, fromWkt("MULTILINESTRING ((0 0, 1 1), (2 2, 3 3, 4 2))"),
            "MULTILINESTRING ((0 0,1 1),(2 2,3 3,4 2))", 5},
        {"multipolygons", GeometryType_MultiPolygon, false,
            fromWkt("MULTIPOLYGON (((0 0, 9 0, 9 9, 0 0), (5 1, 7 1, 7 3, 5 1)), ((20 20, 21 20, 21 21, 20 20)))"),
            "MULTIPOLYGON (((0 0,9 0,9 9,0 0),(5 1,7 1,7 3,5 1)),((20 20,21 20,21 21,20 20)))", 6},
        {"lines_z", GeometryType_LineStringZ, true,
            [] { return GeometryFactory::createLineStringZ(pointsZ({{0, 0, 1}, {1, 1, 2.5}, {2, 0.1, -3}})); },
            "LINESTRING Z (0 0 1,1 1 2.5,2 0.1 -3)", 2},
        {"rings_z", GeometryType_LinearRingZ, true,
            [] { return GeometryFactory::createLinearRingZ(pointsZ({{0, 0, 1}, {4, 0, 2}, {4, 4, 3}, {0, 0, 1}})); },
            "LINESTRING Z (0 0 1,4 0 2,4 4 3,0 0 1)", 2},
        {"polygons_z", GeometryType_PolygonZ, true, [] { return polygonZ(0); },
            "POLYGON Z ((0 0 1,10 0 2,10 10 3,0 0 1),(6 1 5,8 1 5,8 3 5,6 1 5))", 3},
        {"multipoints_z", GeometryType_MultiPointZ, true,
            [] { return GeometryFactory::createMultiPointZ(pointsZ({{1, 1, 7}, {2, 2.5, 8}})); },
            "MULTIPOINT Z ((1 1 7),(2 2.5 8))", 4},
        {"multilines_z", GeometryType_MultiLineStringZ, true,
            [] {
                // The multi types with Z are put together from their parts. The parts are handed
                // over with true, so only the outer object is left for the caller to own.
                MultiLineStringZ* lines = GeometryFactory::createMultiLineStringZ();
                lines->addLineString(GeometryFactory::createLineStringZ(pointsZ({{0, 0, 1}, {1, 1, 2}})), true);
                lines->addLineString(GeometryFactory::createLineStringZ(pointsZ({{2, 2, 3}, {3, 3, 4}})), true);
                return lines;
            },
            "MULTILINESTRING Z ((0 0 1,1 1 2),(2 2 3,3 3 4))", 5},
        {"multipolygons_z", GeometryType_MultiPolygonZ, true,
            [] {
                // The offsets 0 and 100 keep the two polygons apart: the first ends at X = 10 and
                // the second begins at X = 100.
                MultiPolygonZ* polygons = GeometryFactory::createMultiPolygonZ();
                polygons->addPolygon(polygonZ(0), true);
                polygons->addPolygon(polygonZ(100), true);
                return polygons;
            },
            "MULTIPOLYGON Z (((0 0 1,10 0 2,10 10 3,0 0 1),(6 1 5,8 1 5,8 3 5,6 1 5)),((100 0 1,110 0 2,110 10 "
            "3,100 0 1),(106 1 5,108 1 5,108 3 5,106 1 5)))",
            6},
        {"collections", GeometryType_GeometryCollection, false,
            [] {
                // The members are of different types, a point and a line, so reading this back
                // shows that each member keeps its own type and its place in the order.
                GeometryCollection* all = GeometryFactory::createGeometryCollection();
                all->addGeometry(GeometryFactory::createPoint(1, 2), true);
                all->addGeometry(wkt("LINESTRING (0 0, 1 1)").release(), true);
                return all;
            },
            "GEOMETRYCOLLECTION (POINT (1 2),LINESTRING (0 0,1 1))", 7},
    };
}

// The name mixes characters of one, two and three bytes in UTF-8, so a conversion to a narrower
// character set or a length counted in characters would show in the comparison.
const char kName[] = "长江大桥 Brücke";
const long long kBig = 9007199254740993LL; // 2^53 + 1: no double holds it

// FEA_UID, NAME, BIG (64-bit), VALUE, GEOMETRY.
FeatureSchema* typedSchema(GeometryType type, bool z)
{
    // The order here fixes the attribute keys used below. With FEA_UID at 0, NAME is 1, BIG is 2
    // and VALUE is 3, so a column inserted in between shifts the keys in writeTypeLayers and in
    // the first test.
    FeatureSchema* schema = layerSchema(
        {{"NAME", StoreCore::DataType_String}, {"BIG", StoreCore::DataType_Int64},
            {"VALUE", StoreCore::DataType_Double}},
        type);
    // The type alone does not say it for points, where the flat and the Z layer are both
    // GeometryType_Point, so the height has to be declared separately.
    schema->SetHasElevation(z);
    return schema;
}

// Each case's layer: feature 1 holds the geometry, 2 none, 3 the same
// geometry again (features of one layer share the blob's srs_id).
void writeTypeLayers(const std::string& path, const std::vector<TypeCase>& cases)
{
    // The ASSERT macros in this helper leave only the helper, not the calling test. After a
    // failure here the caller goes on and reports further errors, so the first message is the one
    // to read.
    for (const TypeCase& c : cases) {
        std::unique_ptr<FeatureSchema> schema(typedSchema(c.layerType, c.z));
        ASSERT_TRUE(DbStore::SQLiteDataStore::CreateLayer(
            path.c_str(), c.layer, schema.get(), "EPSG:32632", StoreCore::SpatialReferenceType_EPSG, nullptr))
            << c.layer << ": " << StoreCore::LastError::text();
        // The layer is created from the path first and then opened for writing. The store is
        // declared after the connection and is therefore destroyed before it, and both are gone
        // before the next layer is created.
        auto connection = openConnection(path, true);
        DbStore::SQLiteDataStore store;
        ASSERT_TRUE(store.SetConnectionLyrRef(connection.get(), c.layer));
        for (int fid = 1; fid <= 3; ++fid) {
            Feature feature(fid, "", schema.get());
            feature.AddAttribute(1, StoreCore::Variant(kName));
            // The stored value is kBig + fid. For features 1 and 3 that is 2^53 + 2 and 2^53 + 4,
            // which a double can hold; feature 2 has 2^53 + 3, which it cannot. So feature 2 is
            // the one that shows a detour through double.
            feature.AddAttribute(2, StoreCore::Variant(kBig + fid));
            feature.AddAttribute(3, StoreCore::Variant(0.1 * fid));
            // The feature in the middle has no shape, so a null geometry is read between two real
            // ones and a value left over from the feature before would show.
            if (fid != 2)
                feature.SetGeometry(c.make(), true);
            EXPECT_EQ(store.InsertFeature(&feature), fid) << c.layer << ": " << store.GetLastError();
        }
        store.ResetReading();
    }
}

} // namespace

// The file is written once and then judged independently by the store, by the validator and, where
// GDAL is built in, by GDAL's own reader. An error that the store's writer and reader share would
// pass the first check but not the others.
TEST(GeoPackageTest, EveryGeometryTypeReadsBackExactlyAndThroughGdal)
{
    TempFolder folder;
    const std::string path = folder.file("types.sqlite");
    const std::vector<TypeCase> cases = typeCases();
    writeTypeLayers(path, cases);

    // Reading goes through a new connection and new store objects, so the results come from the
    // file and not from anything the writing objects still held.
    auto connection = openConnection(path, false);
    for (const TypeCase& c : cases) {
        SCOPED_TRACE(c.layer);
        DbStore::SQLiteDataStore store;
        ASSERT_TRUE(store.SetConnectionLyrRef(connection.get(), c.layer));
        EXPECT_EQ(store.GetFeatureSchema()->GetGeomType(), c.layerType);
        EXPECT_EQ(store.GetFeatureSchema()->GetHasElevation(), c.z);
        EXPECT_STREQ(store.GetSpatialRef(), "EPSG:32632");
        // make is called again for the expected value, so the comparison does not depend on the
        // object that was handed to the writer.
        GeometryPtr expected(c.make());
        for (int fid = 1; fid <= 3; ++fid) {
            Feature* feature = store.GetFeature(fid);
            ASSERT_NE(feature, nullptr);
            EXPECT_EQ(dump(feature->GetGeometry()), fid == 2 ? "null" : dump(expected.get()));
            EXPECT_STREQ(feature->Attributemap().at(1).toString(), kName);
            EXPECT_EQ(feature->Attributemap().at(2).toInt64(), kBig + fid);
            // Exact equality is intended. Writer and test compute the same expression, for example
            // 0.1 * 3 = 0.30000000000000004, and the column has to give that very double back.
            EXPECT_EQ(feature->Attributemap().at(3).toDouble(), 0.1 * fid);
            Feature::DestroyFeature(feature);
        }
    }
    EXPECT_VALID_GEOPACKAGE(path);

#ifdef VEL_TEST_GDAL
    GdalDataset dataset(path);
    ASSERT_NE(dataset.get(), nullptr);
    // The file also holds bookkeeping tables such as FEATURE_LAYER_META. An equal count shows that
    // GDAL does not list any of them as a layer.
    EXPECT_EQ(GDALDatasetGetLayerCount(dataset.get()), static_cast<int>(cases.size()));
    for (const TypeCase& c : cases) {
        SCOPED_TRACE(c.layer);
        OGRLayerH layer = dataset.layer(c.layer);
        ASSERT_NE(layer, nullptr);
        // OGR_GT_SetZ turns a flat code into GDAL's code for the same type with Z, so "lines" and
        // "lines_z" can both carry 2 in the table and still be told apart here.
        EXPECT_EQ(OGR_L_GetGeomType(layer),
            c.z ? OGR_GT_SetZ(static_cast<OGRwkbGeometryType>(c.ogrType)) : static_cast<OGRwkbGeometryType>(c.ogrType));
        EXPECT_EQ(OGR_L_GetFeatureCount(layer, 1), 3);
        OGRSpatialReferenceH reference = OGR_L_GetSpatialRef(layer);
        ASSERT_NE(reference, nullptr);
        EXPECT_STREQ(OSRGetAuthorityCode(reference, nullptr), "32632");
        OGRFeatureDefnH definition = OGR_L_GetLayerDefn(layer);
        const int big = OGR_FD_GetFieldIndex(definition, "BIG");
        EXPECT_EQ(OGR_Fld_GetType(OGR_FD_GetFieldDefn(definition, big)), OFTInteger64);
        OGR_L_ResetReading(layer);
        // Each feature fetched this way belongs to the caller and is destroyed at the end of the
        // round. The geometry from OGR_F_GetGeometryRef is only borrowed from it and must not be
        // destroyed or used afterwards.
        while (OGRFeatureH feature = OGR_L_GetNextFeature(layer)) {
            const GIntBig fid = OGR_F_GetFID(feature);
            OGRGeometryH geometry = OGR_F_GetGeometryRef(feature);
            if (fid == 2) {
                EXPECT_EQ(geometry, nullptr);
            } else {
                // Both in GDAL's own WKT formatting.
                char* text = nullptr;
                char* expectedText = nullptr;
                OGRGeometryH expected = nullptr;
                // OGR_G_CreateFromWkt moves the pointer it is given past the text it has read. A
                // local copy takes that change, so c.wkt still points at the start.
                char* input = const_cast<char*>(c.wkt);
                ASSERT_EQ(OGR_G_CreateFromWkt(&input, nullptr, &expected), OGRERR_NONE) << c.wkt;
                ASSERT_NE(geometry, nullptr);
                // The expected text is parsed and exported again so that spacing and number format
                // cannot make a difference. Both strings are allocated by GDAL and need CPLFree,
                // while the parsed geometry needs its own destroy call.
                OGR_G_ExportToIsoWkt(geometry, &text);
                OGR_G_ExportToIsoWkt(expected, &expectedText);
                EXPECT_STREQ(text, expectedText);
                CPLFree(text);
                CPLFree(expectedText);
                OGR_G_DestroyGeometry(expected);
            }
            EXPECT_STREQ(OGR_F_GetFieldAsString(feature, OGR_FD_GetFieldIndex(definition, "NAME")), kName);
            EXPECT_EQ(OGR_F_GetFieldAsInteger64(feature, big), kBig + fid);
            OGR_F_Destroy(feature);
        }
    }
#endif
}

TEST(GeoPackageTest, CopiesMadeByOgr2ogrReadBackEqual)
{
    std::string output;
    // Asking for the version is a cheap way to see whether the program can be run. A non-zero
    // status skips the test instead of failing it on machines without the tool.
    if (runCommand("ogr2ogr --version", output) != 0)
        GTEST_SKIP() << "ogr2ogr is not installed (gdal-bin)";
    TempFolder folder;

    // A store the system wrote, copied by GDAL into a GeoPackage of its own.
    const std::string path = folder.file("types.sqlite");
    const std::vector<TypeCase> cases = typeCases();
    writeTypeLayers(path, cases);
    const std::string copy = folder.file("copy.gpkg");
    // The option keeps the feature ids, which the loop below relies on: it expects 1, 2, 3 and
    // knows by the id 2 which feature has no geometry.
    ASSERT_EQ(runCommand("ogr2ogr -f GPKG -preserve_fid '" + copy + "' '" + path + "'", output), 0) << output;
    EXPECT_VALID_GEOPACKAGE(copy);
    auto connection = openConnection(copy, false);
    for (const TypeCase& c : cases) {
        SCOPED_TRACE(c.layer);
        DbStore::SQLiteDataStore store;
        ASSERT_TRUE(store.SetConnectionLyrRef(connection.get(), c.layer)) << StoreCore::LastError::text();
        GeometryPtr expected(c.make());
        store.ResetReading();
        // The counter checks the order as well as the ids, and its final value is compared with 3
        // after the loop. Without that last check, a layer that yields no features would pass.
        int fid = 0;
        while (Feature* feature = store.GetNextFeature()) {
            ++fid;
            EXPECT_EQ(feature->FID(), fid);
            // GeoPackages know no rings: a copy holds line strings.
            EXPECT_EQ(dump(feature->GetGeometry(), true), fid == 2 ? "null" : dump(expected.get(), true));
            // Keys are looked up by name here, unlike the fixed 1 to 3 of the first test, because
            // another program made this table and its column order is not ours to assume.
            const StoreCore::FeatureSchema* schema = store.GetFeatureSchema();
            EXPECT_STREQ(feature->Attributemap().at(schema->GetFieldIndex("NAME")).toString(), kName);
            EXPECT_EQ(feature->Attributemap().at(schema->GetFieldIndex("BIG")).toInt64(), kBig + fid);
            EXPECT_EQ(feature->Attributemap().at(schema->GetFieldIndex("VALUE")).toDouble(), 0.1 * fid);
            Feature::DestroyFeature(feature);
        }
        EXPECT_EQ(fid, 3);
    }

#ifdef VEL_TEST_GDAL
    // A GeoPackage GDAL made from a shapefile reads as the shapefile does.
    const std::string shapefile = std::string(VEL_SHARED_DATA_DIR) + "/liechtenstein/landuse.shp";
    // The skip leaves the test at this point. The checks on the copied store above have already
    // run, and their failures still count.
    if (!std::filesystem::exists(shapefile))
        GTEST_SKIP() << "no shared data at " << VEL_SHARED_DATA_DIR;
    // A shapefile is a set of files with one base name, so the parts travel together. copy_file
    // without an error code throws if a part is missing.
    for (const char* part : {".shp", ".shx", ".dbf", ".prj", ".cpg"})
        std::filesystem::copy_file(std::string(VEL_SHARED_DATA_DIR) + "/liechtenstein/landuse" + part,
            folder.file(std::string("landuse") + part));
    const std::string landuse = folder.file("landuse.gpkg");
    ASSERT_EQ(runCommand("ogr2ogr -f GPKG '" + landuse + "' '" + folder.file("landuse.shp") + "'", output), 0)
        << output;
    GdalDataset source(folder.file("landuse.shp"));
    OGRLayerH layer = source.layer("landuse");
    ASSERT_NE(layer, nullptr);
    OGRFeatureDefnH definition = OGR_L_GetLayerDefn(layer);
    auto gpkgConnection = openConnection(landuse, false);
    DbStore::SQLiteDataStore store;
    ASSERT_TRUE(store.SetConnectionLyrRef(gpkgConnection.get(), "landuse")) << StoreCore::LastError::text();
    EXPECT_EQ(store.GetFeatureCount(true), OGR_L_GetFeatureCount(layer, 1));
    const StoreCore::FeatureSchema* schema = store.GetFeatureSchema();
    store.ResetReading();
    OGR_L_ResetReading(layer);
    int compared = 0;
    // Both readers advance one feature per round, and features are matched by position, not by id.
    // This holds as long as the copy keeps the order of the shapefile.
    while (OGRFeatureH expected = OGR_L_GetNextFeature(layer)) {
        Feature* feature = store.GetNextFeature();
        ASSERT_NE(feature, nullptr);
        // The geometry as ISO WKB beside GDAL's WKB of the shapefile's.
        std::vector<unsigned char> blob;
        std::string error;
        ASSERT_TRUE(DbStore::GeoPackageBlob::write(*feature->GetGeometry(), 0, blob, error)) << error;
        // Bits 1 to 3 of the flags byte (mask 0x0E) give the kind of envelope. Kind 0 means the
        // WKB starts at byte 8; otherwise four doubles come first and it starts at byte 40. That
        // length fits flat geometries only, as an envelope with Z is longer.
        const size_t header = (blob[3] & 0x0E) == 0 ? 8 : 8 + 32;
        OGRGeometryH geometry = OGR_F_GetGeometryRef(expected);
        // GDAL writes into the buffer without checking its length, so it must have the full WKB
        // size beforehand. wkbNDR asks for little-endian, the byte order of the store's blobs; the
        // other order would make equal geometries differ.
        std::vector<unsigned char> wkb(static_cast<size_t>(OGR_G_WkbSize(geometry)));
        OGR_G_ExportToIsoWkb(geometry, wkbNDR, wkb.data());
        EXPECT_EQ(std::vector<unsigned char>(blob.begin() + static_cast<std::ptrdiff_t>(header), blob.end()), wkb)
            << "feature " << OGR_F_GetFID(expected);
        for (int i = 0; i < OGR_FD_GetFieldCount(definition); ++i) {
            const char* name = OGR_Fld_GetNameRef(OGR_FD_GetFieldDefn(definition, i));
            const int key = schema->GetFieldIndex(name);
            ASSERT_GE(key, 0) << name;
            // A null field has no entry in the attribute map. Presence is therefore compared
            // first, and the value is fetched only when there is one.
            const bool set = feature->Attributemap().find(key);
            EXPECT_EQ(set, OGR_F_IsFieldSetAndNotNull(expected, i) != 0) << name;
            if (!set)
                continue;
            const StoreCore::Variant& value = feature->Attributemap().at(key);
            if (OGR_Fld_GetType(OGR_FD_GetFieldDefn(definition, i)) == OFTString)
                EXPECT_STREQ(value.toString(), OGR_F_GetFieldAsString(expected, i)) << name;
            else
                EXPECT_EQ(value.toDouble(), OGR_F_GetFieldAsDouble(expected, i)) << name;
        }
        Feature::DestroyFeature(feature);
        OGR_F_Destroy(expected);
        ++compared;
    }
    // The fixed number guards against a comparison loop that passes because it had little or
    // nothing to compare.
    EXPECT_EQ(compared, 180);

    // Written by the system, GDAL's GeoPackage keeps its index current
    // (GDAL's own triggers, over the ST_ functions of the store).
    {
        // The block closes the writing connection before the file is validated below.
        auto update = openConnection(landuse, true);
        DbStore::SQLiteDataStore writable;
        ASSERT_TRUE(writable.SetConnectionLyrRef(update.get(), "landuse"));
        // The id -1 leaves the choice to the database. With 180 features present, the new id has
        // to come out above 180.
        Feature added(-1, "", writable.GetFeatureSchema());
        added.SetGeometry(wkt("POLYGON ((1000 1000, 1001 1000, 1001 1001, 1000 1000))").release(), true);
        const int fid = writable.InsertFeature(&added);
        ASSERT_GT(fid, 180) << writable.GetLastError();
        writable.ResetReading();
        // The window from 999 to 1002 encloses the new triangle, which spans 1000 to 1001. GDAL
        // has to find exactly this one feature, which it would miss if the insert had not reached
        // the spatial index.
        EXPECT_EQ(gdalWindowFids(landuse, "landuse", 999, 999, 1002, 1002), (std::vector<int64_t>{fid}));
    }
    EXPECT_VALID_GEOPACKAGE(landuse);
#endif
}

// The header's envelope is what std::fmin and std::fmax make of the
// coordinates: a NaN coordinate leaves its bound alone (a point of two NaNs
// leaves both), and of 0 and -0 the earlier one is kept, bit for bit.
TEST(GeoPackageTest, EnvelopeBoundsSkipNaNsAndKeepTheEarlierOfEqualValues)
{
    const double nan = std::nan("");
    // In the first row X sees NaN, 3, -1, 4 and gets the bounds -1 and 4; Y sees 5, NaN, 2, -2 and
    // gets -2 and 5. The other rows change the order of 0 and -0 and place NaNs at different
    // positions.
    const std::vector<std::vector<std::array<double, 3>>> cases = {
        {{nan, 5, 1}, {3, nan, nan}, {-1, 2, -0.0}, {4, -2, 0.0}},
        {{0.0, -0.0, 0.0}, {-0.0, 0.0, -0.0}, {nan, nan, nan}},
        {{-0.0, 0.0, nan}, {0.0, -0.0, 2}, {1, 1, 0.0}, {-0.0, -0.0, -0.0}},
    };
    for (const auto& coordinates : cases) {
        // The slots are min X, max X, min Y, max Y, min Z, max Z, as in the blob. Minima start at
        // plus infinity and maxima at minus infinity, so the first real number replaces both.
        double expected[6] = {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                              std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                              std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
        for (const auto& c : coordinates) {
            if (!(std::isnan(c[0]) && std::isnan(c[1]))) {
                // The running bound is the first argument and the new coordinate the second.
                // Swapping them could change which of 0 and -0 is kept, and the byte comparison
                // below would notice.
                expected[0] = std::fmin(expected[0], c[0]);
                expected[1] = std::fmax(expected[1], c[0]);
                expected[2] = std::fmin(expected[2], c[1]);
                expected[3] = std::fmax(expected[3], c[1]);
            }
            expected[4] = std::fmin(expected[4], c[2]);
            expected[5] = std::fmax(expected[5], c[2]);
        }
        GeoVectorT<Point> points;
        for (const auto& c : coordinates)
            points.push_back(Point(c[0], c[1]));
        GeometryPtr flat(GeometryFactory::createLineString(points));
        // The point list has to be spelled out because pointsZ takes an initializer list. Rows
        // need at least three points for this line, and a fourth is covered by the reset below; a
        // fifth would be left out of the line but not out of the expected bounds.
        GeometryPtr withZ(GeometryFactory::createLineStringZ(pointsZ({coordinates[0], coordinates[1], coordinates[2]})));
        if (coordinates.size() > 3)
            withZ.reset(GeometryFactory::createLineStringZ(
                pointsZ({coordinates[0], coordinates[1], coordinates[2], coordinates[3]})));
        for (const Geometry* line : {flat.get(), withZ.get()}) {
            std::vector<unsigned char> blob;
            std::string error;
            ASSERT_TRUE(DbStore::GeoPackageBlob::write(*line, 0, blob, error)) << error;
            // A flat line carries four bounds and one with Z six, so the envelope ends at byte 40
            // or at byte 56. The size check below comes before the copies, which would otherwise
            // read past a short blob.
            const int bounds = line == flat.get() ? 4 : 6;
            ASSERT_GE(blob.size(), 8u + 8u * bounds);
            for (int i = 0; i < bounds; ++i) {
                double written;
                // The bytes are copied as they stand, which presumes a machine with the blob's
                // little-endian order. A copy also avoids reading a double through a pointer into
                // a byte buffer.
                std::memcpy(&written, blob.data() + 8 + 8 * i, 8);
                // The bytes are compared because == takes 0 and -0 as equal, and the sign of the
                // zero is part of what is tested.
                EXPECT_EQ(std::memcmp(&written, &expected[i], 8), 0)
                    << "bound " << i << ": " << written << " against " << expected[i];
            }
        }
    }
}

// Each case damages one thing in a blob that is otherwise valid and expects a null result whose
// reason contains a given piece of text. Matching only a piece leaves the rest of the message free
// to change.
TEST(GeoPackageTest, BadBlobsAreRefusedWithAReason)
{
    std::vector<unsigned char> good;
    std::string error;
    GeometryPtr polygon = wkt("POLYGON ((0 0, 10 0, 10 10, 0 0))");
    ASSERT_TRUE(DbStore::GeoPackageBlob::write(*polygon, 4326, good, error));
    // Eight fixed bytes and four doubles come to 40. From there the WKB has its byte order at 40,
    // its type at 41 to 44 and its ring count at 45 to 48. The cases below count from this offset.
    const size_t header = 8 + 32;
    // The value is 0x01 for little-endian plus envelope kind 1 shifted left by one. The cases
    // write their own flags and offsets on this assumption, so the test stops if the writer
    // chooses another header.
    ASSERT_EQ(good[3], 0x03); // little-endian, an XY envelope

    struct Case {
        const char* what;
        std::function<void(std::vector<unsigned char>&)> spoil;
        const char* reason;
    };
    // The good blob has 117 bytes: 40 of header, 13 for byte order, type, ring count and point
    // count, and 64 for four points. "body cut" leaves 108, so the last Y and one byte of the last
    // X are gone. The fixed sizes 6 and 20 end inside the fixed header and inside the envelope.
    const Case cases[] = {
        {"no magic", [](std::vector<unsigned char>& b) { b[0] = 'X'; }, "GP"},
        {"unknown version", [](std::vector<unsigned char>& b) { b[2] = 1; }, "version"},
        {"header cut", [](std::vector<unsigned char>& b) { b.resize(6); }, "header"},
        {"envelope cut", [](std::vector<unsigned char>& b) { b.resize(20); }, "envelope"},
        {"body cut", [&](std::vector<unsigned char>& b) { b.resize(b.size() - 9); }, "end"},
        {"no body", [&](std::vector<unsigned char>& b) { b.resize(header); }, "end"},
        {"extended", [](std::vector<unsigned char>& b) { b[3] |= 0x20; }, "extended"},
        {"envelope kind 5", [](std::vector<unsigned char>& b) { b[3] = static_cast<unsigned char>(0x01 | (5 << 1)); },
            "envelope kind"},
        {"envelope kind that reads the geometry as envelope",
            [](std::vector<unsigned char>& b) { b[3] = static_cast<unsigned char>(0x01 | (4 << 1)); }, ""},
        {"empty flag on coordinates",
            [](std::vector<unsigned char>& b) {
                // An empty flag beside an envelope; then one without.
                b[3] = 0x01 | 0x02 | 0x10;
            },
            "empty"},
        {"empty flag on coordinates without an envelope",
            [&](std::vector<unsigned char>& b) {
                // The 32 envelope bytes are taken out so that the WKB begins at byte 8, and the
                // flags then name no envelope. The contradiction between the empty flag and the
                // coordinates has to be found from the body alone.
                b.erase(b.begin() + 8, b.begin() + static_cast<std::ptrdiff_t>(header));
                b[3] = 0x01 | 0x10;
            },
            "empty but it has coordinates"},
        {"envelope that does not hold the geometry",
            [](std::vector<unsigned char>& b) {
                // Byte 16 holds max X, right after min X at byte 8. The polygon reaches X = 10, so
                // an envelope ending at 5 no longer covers it.
                const double maxX = 5.0;
                std::memcpy(&b[16], &maxX, 8);
            },
            "envelope does not hold"},
        {"ring count past the end",
            [&](std::vector<unsigned char>& b) {
                // The count is little-endian, so two bytes of 0xFF turn one ring into 65535. Only
                // 68 bytes follow it, and the reader has to notice this from the count and the
                // bytes left.
                b[header + 5] = 0xFF;
                b[header + 6] = 0xFF;
            },
            "reaches past the end"},
        {"curve type", [&](std::vector<unsigned char>& b) { b[header + 1] = 8; }, "none the system has"},
        {"byte order 7", [&](std::vector<unsigned char>& b) { b[header] = 7; }, "byte order"},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh copy, so the damage does not add up from one case to the
        // next.
        std::vector<unsigned char> bytes = good;
        c.spoil(bytes);
        std::string reason;
        GeometryPtr read(DbStore::GeoPackageBlob::read(bytes.data(), bytes.size(), false, &reason));
        EXPECT_EQ(read, nullptr) << c.what;
        EXPECT_NE(reason.find(c.reason), std::string::npos) << c.what << ": " << reason;
    }

    // Collections nested past the reader's bound are refused, not followed.
    std::vector<unsigned char> deep = {'G', 'P', 0, 0x01, 0, 0, 0, 0};
    // Each round adds nine bytes: byte order, type 7 for a collection, and a count of 1 whose
    // single member is the next round. That makes 100000 levels, enough to exhaust the stack of a
    // reader that recurses without a limit. The bytes end without an innermost member, so the
    // reason "nested" also shows that the limit was reached first.
    for (int i = 0; i < 100000; ++i)
        deep.insert(deep.end(), {0x01, 0x07, 0, 0, 0, 0x01, 0, 0, 0});
    std::string reason;
    EXPECT_EQ(DbStore::GeoPackageBlob::read(deep.data(), deep.size(), false, &reason), nullptr);
    EXPECT_NE(reason.find("nested"), std::string::npos) << reason;
}

TEST(GeoPackageTest, BadDatabasesGiveAClearErrorThroughTheStore)
{
    TempFolder folder;
    // Not a database at all.
    const std::string text = folder.file("text.sqlite");
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before SQLite opens it.
    std::ofstream(text) << "this is no SQLite database, only some text that is long enough to be read\n";
    {
        DbStore::SQLiteDBConnection connection;
        connection.SetConnectionString(text.c_str());
        DbStore::SQLiteDataStore store;
        // SQLite reads the file header only when it first needs it, so opening a file of plain
        // text can succeed. The failure may come from Open or from the first access to the layer;
        // either is accepted, as long as the message names the cause.
        const bool opened = connection.Open() == StoreCore::ConnectionState_Open;
        EXPECT_FALSE(opened && store.SetConnectionLyrRef(&connection, "layer"));
        EXPECT_NE(StoreCore::LastError::text().find("not a database"), std::string::npos)
            << StoreCore::LastError::text();
    }

    // A layer whose blobs were cut, one whose header flags lie and one whose
    // geometry type is none the model has.
    const std::string path = folder.file("bad.gpkg");
    std::unique_ptr<FeatureSchema> schema(layerSchema({}, GeometryType_Polygon));
    ASSERT_TRUE(DbStore::SQLiteDataStore::CreateLayer(
        path.c_str(), "cut", schema.get(), "", StoreCore::SpatialReferenceType_Uknown, nullptr));
    ASSERT_TRUE(DbStore::SQLiteDataStore::CreateLayer(
        path.c_str(), "curves", schema.get(), "", StoreCore::SpatialReferenceType_Uknown, nullptr));
    {
        // The block ends the writing connection before the damaged file is opened again for
        // reading.
        auto connection = openConnection(path, true);
        DbStore::SQLiteDataStore store;
        ASSERT_TRUE(store.SetConnectionLyrRef(connection.get(), "cut"));
        // Three equal features go in; 1 and 2 are damaged below and 3 stays whole for comparison.
        for (int fid = 1; fid <= 3; ++fid) {
            Feature feature(fid, "", schema.get());
            feature.SetGeometry(wkt("POLYGON ((0 0, 10 0, 10 10, 0 0))").release(), true);
            ASSERT_EQ(store.InsertFeature(&feature), fid);
        }
        store.ResetReading();
        // substr counts from 1, so position 9 is the first byte after the fixed header that the
        // literal replaces. The || operator yields text in SQLite, hence the cast back to a blob.
        // Deleting the metadata row of "curves" leaves gpkg_geometry_columns as the place that
        // tells its geometry type.
        ASSERT_GE(connection->Execute(
                      "UPDATE cut SET GEOMETRY = substr(GEOMETRY, 1, length(GEOMETRY) - 10) WHERE FEA_UID = 1;"
                      "UPDATE cut SET GEOMETRY = CAST(X'4750001900000000' || substr(GEOMETRY, 9) AS BLOB) WHERE FEA_UID = 2;"
                      "UPDATE gpkg_geometry_columns SET geometry_type_name = 'CIRCULARSTRING' WHERE table_name = "
                      "'curves';"
                      "DELETE FROM FEATURE_LAYER_META WHERE F_TABLE_NAME = 'curves';"),
            0)
            << connection->GetLastError();
    }
    auto connection = openConnection(path, false);
    DbStore::SQLiteDataStore store;
    ASSERT_TRUE(store.SetConnectionLyrRef(connection.get(), "cut"));
    // A feature whose geometry does not decode is not handed out as one
    // without a shape: it is passed over, and the log names it once.
    StoreCore::Notes::clear();
    // Two rounds over two features give four failed reads, and each must set the error text again.
    // The log is held to one line per feature, so two lines are expected after the loop.
    for (int round = 0; round < 2; ++round) {
        for (int fid : {1, 2}) {
            // The error text is cleared before each read, so a message left by the previous
            // feature cannot satisfy the check.
            StoreCore::LastError::clear();
            EXPECT_EQ(store.GetFeature(fid), nullptr);
            EXPECT_NE(StoreCore::LastError::text().find(
                          "feature FID " + std::to_string(fid) + " is not read, its geometry does not decode: "),
                std::string::npos)
                << fid << ": " << StoreCore::LastError::text();
        }
    }
    // This is an assertion that stops the test, because the next check reads the first line.
    ASSERT_EQ(StoreCore::Notes::lines().size(), 2u);
    EXPECT_NE(StoreCore::Notes::lines()[0].find("SQLite layer " + path + ";cut"), std::string::npos)
        << StoreCore::Notes::lines()[0];
    // Damaged neighbours must not keep an intact feature of the same layer from being read.
    Feature* whole = store.GetFeature(3);
    ASSERT_NE(whole, nullptr);
    EXPECT_NE(whole->GetGeometry(), nullptr);
    Feature::DestroyFeature(whole);

    // Here the refusal comes when the layer is opened, before any feature is read, and the message
    // has to name the type that was found.
    DbStore::SQLiteDataStore curves;
    StoreCore::LastError::clear();
    EXPECT_FALSE(curves.SetConnectionLyrRef(connection.get(), "curves"));
    EXPECT_NE(StoreCore::LastError::text().find("CIRCULARSTRING"), std::string::npos) << StoreCore::LastError::text();
}

TEST(GeoPackageTest, DatabasesOfTheEarlierLayoutAreReadButNotWritten)
{
    TempFolder folder;
    const std::string path = folder.file("earlier.sqlite");
    // The earlier layout: the layer metadata row, the StoreCore blob and the
    // IX_ index table, without the GeoPackage tables.
    sqlite3* db = nullptr;
    // The file is built with plain SQLite calls because CreateLayer would add the GeoPackage
    // tables, and their absence is what makes this the earlier layout.
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    // No triggers fill the index, so its rows are written by hand and must match the points
    // inserted below: feature 7 at (1, 2) and feature 8 at (5, 6). The extent '1 2 5 6' spans the
    // same two points.
    ASSERT_EQ(sqlite3_exec(db,
                  "CREATE TABLE FEATURE_LAYER_META (F_TABLE_NAME TEXT PRIMARY KEY COLLATE NOCASE, F_ID_COLUMN TEXT, "
                  "F_GEOMETRY_COLUMN TEXT, TYPE INTEGER, COORD_DIMENSION INTEGER, SRID INTEGER, "
                  "SPATIAL_INDEX_ENABLED INTEGER, LAYER_EXTENT TEXT);"
                  "CREATE TABLE SPATIAL_REF_SYS_DMP (SRID INTEGER PRIMARY KEY, AUTH_NAME TEXT, AUTH_SRID INTEGER, "
                  "REFERENCE TEXT);"
                  "INSERT INTO SPATIAL_REF_SYS_DMP VALUES (1, 'SpatialReferenceType_EPSG', 32632, 'EPSG:32632');"
                  "INSERT INTO FEATURE_LAYER_META VALUES ('old', 'FEA_UID', 'GEOMETRY', 1, 2, 1, 1, '1 2 5 6');"
                  "CREATE TABLE old (FEA_UID INTEGER PRIMARY KEY, NAME VARCHAR(20), GEOMETRY GEOMETRY);"
                  "CREATE VIRTUAL TABLE IX_old USING rtree(FEA_UID, MINX, MAXX, MINY, MAXY);"
                  "INSERT INTO IX_old VALUES (7, 1, 1, 2, 2), (8, 5, 5, 6, 6);",
                  nullptr, nullptr, nullptr),
        SQLITE_OK)
        << sqlite3_errmsg(db);
    sqlite3_stmt* insert = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "INSERT INTO old VALUES (?1, ?2, ?3)", -1, &insert, nullptr), SQLITE_OK);
    // The ids 7 and 8 differ from the row positions 1 and 2, so a mix-up of id and position would
    // show.
    const std::pair<int, GeometryPtr> rows[] = {{7, wkt("POINT (1 2)")}, {8, wkt("POINT (5 6)")}};
    for (const auto& row : rows) {
        const std::string blob = blobOf(row.second.get());
        sqlite3_bind_int(insert, 1, row.first);
        sqlite3_bind_text(insert, 2, "earlier", -1, SQLITE_STATIC);
        // SQLITE_TRANSIENT makes SQLite copy the bytes, as the blob string lives for one round
        // only. The name is a literal that outlives the statement, so SQLITE_STATIC does for it.
        sqlite3_bind_blob(insert, 3, blob.data(), static_cast<int>(blob.size()), SQLITE_TRANSIENT);
        ASSERT_EQ(sqlite3_step(insert), SQLITE_DONE);
        // A statement that has been stepped must be reset before new values can be bound for the
        // next row.
        sqlite3_reset(insert);
    }
    // The statement has to go before the database: sqlite3_close refuses to close while a
    // statement is still open, and the file would stay in use.
    sqlite3_finalize(insert);
    sqlite3_close(db);

    // The connection is opened for writing, so the refusals below come from the layout of the
    // database and not from a read-only connection.
    auto connection = openConnection(path, true);
    DbStore::SQLiteDataStore store;
    ASSERT_TRUE(store.SetConnectionLyrRef(connection.get(), "old"));
    EXPECT_STREQ(store.GetSpatialRef(), "EPSG:32632");
    // The window from 4 to 7 in both directions contains (5, 6) but not (1, 2), so a correct query
    // returns 8 alone.
    GeometryPtr window = wkt("POLYGON ((4 4, 7 4, 7 7, 4 7, 4 4))");
    EXPECT_EQ(ids(store.CriteriaQuery(nullptr, window.get(), StoreCore::SpatialOperations_Intersects)),
        (std::vector<int>{8}));
    Feature* feature = store.GetFeature(7);
    ASSERT_NE(feature, nullptr);
    EXPECT_EQ(dump(feature->GetGeometry()), dump(rows[0].second.get()));

    // Writing is refused with the reason, and nothing changes.
    EXPECT_FALSE(store.UpdateFeature(feature));
    Feature::DestroyFeature(feature);
    EXPECT_NE(std::string(store.GetLastError()).find("earlier version"), std::string::npos) << store.GetLastError();
    EXPECT_FALSE(store.DeleteFeature(8));
    std::unique_ptr<FeatureSchema> schema(layerSchema({}, GeometryType_Point));
    StoreCore::LastError::clear();
    // The layer goes through the open connection, with no path given. As this call belongs to no
    // store object, its reason is read from LastError, which is cleared just before; the refused
    // update above reports through the store's own GetLastError.
    EXPECT_FALSE(DbStore::SQLiteDataStore::CreateLayer(
        nullptr, "fresh", schema.get(), "", StoreCore::SpatialReferenceType_Uknown, connection.get()));
    EXPECT_NE(StoreCore::LastError::text().find("earlier version"), std::string::npos) << StoreCore::LastError::text();
    // Both rows are still there, so the refused deletion of feature 8 did not remove anything
    // before it failed.
    EXPECT_EQ(store.GetFeatureCount(true), 2);
}

} // namespace VelDbStoreTests
