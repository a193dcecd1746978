// Writes the starting corpus of the SQLite store's fuzz targets:
//   SqliteSeeds <corpus root>
// <root>/SqliteStoreFuzz/ gets small databases: a layer of each geometry
// type with attributes of several kinds, an empty layer, and a plain table.
// <root>/GeoPackageBlobFuzz/ gets the geometry blobs of those layers (a
// byte choosing ring reading first), Z geometries and a collection.

#include "FuzzInput.h"
#include "GeoPackageBlob.h"

#include <DbStore/SQLiteDBConnection.h>
#include <DbStore/SQLiteDataStore.h>

#include <Geometries/GeometryCollection.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineStringZ.h>
#include <Geometries/PointZ.h>
#include <Geometries/PolygonZ.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiPoint.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/Field.h>
#include <StoreCore/Variant.h>

#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace Vel;
using namespace Vel::Geometries;
using StoreCore::DataType;
using StoreCore::Feature;
using StoreCore::FeatureSchema;
using StoreCore::Field;
using StoreCore::Variant;

namespace {

// Gives five points, counter-clockwise, with the first repeated at the end, so the same list makes
// a closed line string or a valid linear ring. square(12, 2, 2) runs (12,2), (14,2), (14,4),
// (12,4), (12,2).
GeoVectorT<Point> square(double x, double y, double side)
{
    GeoVectorT<Point> points;
    points.push_back(Point(x, y));
    points.push_back(Point(x + side, y));
    points.push_back(Point(x + side, y + side));
    points.push_back(Point(x, y + side));
    points.push_back(Point(x, y));
    return points;
}

// FEA_UID, NAME (text), VALUE (double), COUNT (int32), GEOMETRY.
FeatureSchema* layerSchema(GeometryType type)
{
    // The field positions are a contract with writeLayer, which fills attributes 1 to 3 by index
    // and sets the geometry separately. Moving a field here means changing the indexes there.
    FeatureSchema* schema = FeatureSchema::CreateFeatureSchema("layer");
    Field* fid = Field::CreateField("FEA_UID", "", StoreCore::DataType_Int32, 10, 0, "");
    fid->SetPrimaryKey(true);
    schema->AddField(0, fid, true);
    schema->SetFIDColumn("FEA_UID");
    schema->AddField(1, Field::CreateField("NAME", "", StoreCore::DataType_String, 20, 0, ""), true);
    schema->AddField(2, Field::CreateField("VALUE", "", StoreCore::DataType_Double, 10, 3, ""), true);
    schema->AddField(3, Field::CreateField("COUNT", "", StoreCore::DataType_Int32, 10, 0, ""), true);
    schema->AddField(4, Field::CreateField("GEOMETRY", "", StoreCore::DataType_Geometry, 10, 0, ""), true);
    schema->SetGeometryColumn("GEOMETRY");
    schema->SetGeomType(type);
    return schema;
}

// Builds a new geometry that varies with i; the caller must destroy it or hand it over. Any type
// without a case of its own yields a multipoint.
Geometry* shape(GeometryType type, int i)
{
    switch (type) {
    case GeometryType_Point:
        return GeometryFactory::createPoint(i, 2 * i);
    case GeometryType_LineString:
        return GeometryFactory::createLineString(square(i, i, 1));
    case GeometryType_Polygon: {
        // For i = 3 the shell spans (30,0) to (38,8) and the hole (32,2) to (34,4). The step of 10
        // against a side of 8 keeps the polygons of successive features apart.
        Polygon* polygon = GeometryFactory::createPolygon(GeometryFactory::createLinearRing(square(10 * i, 0, 8)), true);
        polygon->addInteriorRing(GeometryFactory::createLinearRing(square(10 * i + 2, 2, 2)), true);
        return polygon;
    }
    default: {
        MultiPoint* points = GeometryFactory::createMultiPoint();
        points->addPoint(i, i);
        points->addPoint(i + 1, i - 1);
        return points;
    }
    }
}

// Adds one layer to the database file and fills it with features 1 to the given count; a count of
// 0 leaves the layer empty. The layer is created by path first, then the rows go in through a
// connection that is closed before returning, so compact can open the file afterwards.
bool writeLayer(const std::string& database, const char* name, GeometryType type, int features)
{
    // Declared first so that it is destroyed last: the features below are built on this schema by
    // raw pointer.
    std::unique_ptr<FeatureSchema, void (*)(FeatureSchema*)> schema(layerSchema(type),
                                                                    &FeatureSchema::DestroyFeatureSchema);
    if (!DbStore::SQLiteDataStore::CreateLayer(database.c_str(), name, schema.get(), "EPSG:32632",
                                               StoreCore::SpatialReferenceType_Wkt, nullptr))
        return false;
    DbStore::SQLiteDBConnection connection;
    connection.SetConnectionString(database.c_str());
    connection.SetAccessUpdate(true);
    connection.SetEncoding(StoreCore::Encoding_UTF8);
    if (connection.Open() != StoreCore::ConnectionState_Open)
        return false;
    DbStore::SQLiteDataStore store;
    bool ok = store.SetConnectionLyrRef(&connection, name);
    // The first failed insert ends the loop but still reaches the reset and close below. In a new
    // layer the ids must come back as 1, 2, 3, equal to i.
    for (int i = 1; ok && i <= features; ++i) {
        Feature feature(i, "", schema.get());
        // Feature 1 gets "Vaduz", 0.5 and 1; feature 2 gets "Schaan", 1.0 and 2.
        feature.AddAttribute(1, Variant(i % 2 ? "Vaduz" : "Schaan"));
        feature.AddAttribute(2, Variant(0.5 * i));
        feature.AddAttribute(3, Variant(i));
        feature.SetGeometry(shape(type, i), true);
        ok = store.InsertFeature(&feature) == i;
    }
    // Starting a new pass commits the implicit write transaction that holds the inserted rows.
    store.ResetReading();
    connection.Close();
    return ok;
}

// Rewrites the database with the smallest page size, so that a seed is a
// few kilobytes rather than tens.
bool compact(const std::string& database)
{
    sqlite3* db = nullptr;
    bool ok = sqlite3_open(database.c_str(), &db) == SQLITE_OK &&
              sqlite3_exec(db, "PRAGMA journal_mode=DELETE; PRAGMA page_size=512; VACUUM", nullptr, nullptr,
                           nullptr) == SQLITE_OK;
    // Also needed when the open failed, since sqlite3_open usually hands out a handle even then;
    // closing null does nothing.
    sqlite3_close(db);
    return ok;
}

// One seed of the blob target per geometry: a leading byte (1 reads line
// strings as rings), then the blob.
bool writeBlobSeeds(const std::string& folder)
{
    std::error_code error;
    fs::create_directories(folder, error);
    std::vector<Geometry*> shapes;
    // The line string must stay at index 1, because the loop below picks the ring-reading byte by
    // index.
    for (GeometryType type : {GeometryType_Point, GeometryType_LineString, GeometryType_Polygon, GeometryType_MultiPoint})
        shapes.push_back(shape(type, 3));
    shapes.push_back(GeometryFactory::createPointZ(1, 2, 3));
    GeoVectorT<PointZ> line;
    line.push_back(PointZ(0, 0, 1));
    line.push_back(PointZ(1, 1, 2));
    shapes.push_back(GeometryFactory::createLineStringZ(line));
    // Repeating the first point turns the two-point line into a closed ring of three points, which
    // encloses no area.
    line.push_back(PointZ(0, 0, 1));
    shapes.push_back(GeometryFactory::createPolygonZ(GeometryFactory::createLinearRingZ(line), true));
    GeometryCollection* all = GeometryFactory::createGeometryCollection();
    all->addGeometry(shape(GeometryType_Polygon, 1), true);
    // An empty line string beside a polygon with a hole gives the collection an empty member.
    all->addGeometry(GeometryFactory::createLineString(), true);
    shapes.push_back(all);
    bool ok = true;
    for (size_t i = 0; i < shapes.size(); ++i) {
        std::vector<unsigned char> blob;
        std::string reason;
        // The call stands before "&& ok" so that it runs even after an earlier failure; the same
        // holds for the file write below.
        ok = DbStore::GeoPackageBlob::write(*shapes[i], 32632, blob, reason) && ok;
        // The fuzz target tests the lowest bit of this byte. Shape 1 is the closed square, so its
        // points can form a ring.
        std::string seed(1, static_cast<char>(i == 1 ? 1 : 0));
        seed.append(blob.begin(), blob.end());
        ok = Fuzz::writeFile(folder + "/blob" + std::to_string(i), seed) && ok;
        GeometryFactory::destoryGeometry(shapes[i]);
    }
    return ok;
}

} // namespace

// Returns 2 without a corpus root, 1 when a step counted in ok failed and 0 otherwise. A failure
// does not stop the remaining seeds.
int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <corpus root>\n", argv[0]);
        return 2;
    }
    const std::string corpus = std::string(argv[1]) + "/SqliteStoreFuzz";
    std::error_code error;
    fs::create_directories(corpus, error);
    const Fuzz::ScratchFolder scratch;
    const std::string database = scratch.file("seed.sqlite");
    bool ok = true;
    const std::pair<GeometryType, const char*> layers[] = {{GeometryType_Point, "points"},
                                                            {GeometryType_LineString, "lines"},
                                                            {GeometryType_Polygon, "polygons"},
                                                            {GeometryType_MultiPoint, "multipoints"}};
    for (const auto& layer : layers) {
        // A layer that could not be written is not compacted.
        ok = writeLayer(database, layer.second, layer.first, 3) && compact(database) && ok;
        ok = Fuzz::writeFile(corpus + "/" + layer.second + ".sqlite", Fuzz::readFile(database)) && ok;
        // Clearing after the copy gives the next layer a new database, so each of these seeds
        // holds one layer, and the combined database below also starts empty.
        scratch.clear();
    }
    // All layers in one database, one of them empty, and a plain table.
    for (const auto& layer : layers)
        ok = writeLayer(database, layer.second, layer.first, layer.first == GeometryType_Point ? 0 : 2) && ok;
    DbStore::SQLiteDBConnection connection;
    connection.SetConnectionString(database.c_str());
    connection.SetAccessUpdate(true);
    if (connection.Open() == StoreCore::ConnectionState_Open) {
        // Made by plain SQL rather than CreateLayer, so it has no geometry column; the store's
        // fuzz target reads a table as plain when it cannot be opened as a layer.
        connection.Execute("CREATE TABLE codes (FEA_UID INTEGER PRIMARY KEY, CODE TEXT)");
        connection.Execute("INSERT INTO codes VALUES (1, 'a'), (2, 'b')");
        connection.Close();
    }
    // Runs only after the connection above is closed, as VACUUM fails while another connection
    // holds a lock on the file.
    ok = compact(database) && ok;
    ok = Fuzz::writeFile(corpus + "/all.sqlite", Fuzz::readFile(database)) && ok;
    ok = writeBlobSeeds(std::string(argv[1]) + "/GeoPackageBlobFuzz") && ok;
    if (!ok)
        std::fprintf(stderr, "a seed could not be written\n");
    return ok ? 0 : 1;
}
