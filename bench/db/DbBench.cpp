// Attribute and window queries over one million records, beside ogrinfo
// (GDAL, run as a program) on the same files in the same run:
// - the first attribute query on a shapefile of 1,000,000 points with CODE
//   (N 10) and NAME (C 12): a fresh store, so the query makes and fills the
//   in-memory attribute copy first; beside "ogrinfo -so -where" on the file;
// - a window query on a SQLite layer of 1,000,000 points (1000 x 1000 grid,
//   the window holding 1% of them): a fresh connection and store each time;
//   beside "ogrinfo -so -spat" on the same database file, which GDAL reads
//   as the GeoPackage it is.
// - writing a SQLite layer of 200,000 squares with its spatial index through
//   the store: one feature per call, blocks of 10,000 features per call, and
//   blocks with index updating off until the end; then reading them all back
//   through a fresh store. Beside them GDAL's GeoPackage driver (through the
//   OGR C API, in this process) writes the same squares with a spatial index
//   in one transaction and reads them back.
//
// The data are written once into a folder of their own (VEL_BENCH_DATA, else
// a temporary folder) and kept for later runs.

#include <DbStore/SQLiteDBConnection.h>
#include <DbStore/SQLiteDataStore.h>
#include <ShapeStore/ShpConnection.h>
#include <ShapeStore/ShpDataStore.h>

#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/Field.h>
#include <StoreCore/Variant.h>

#include <Geometries/GeometryFactory.h>
#include <Geometries/Polygon.h>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#ifdef VEL_BENCH_OGR
#include <gdal.h>
#include <ogr_api.h>
#endif

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

using namespace Vel;
using namespace Vel::StoreCore;

namespace {

const int kRecords = 1000000;
const char* kCondition = "CODE > 990000 AND NAME <> 'none'";
// 100 x 100 cells of the 1000 x 1000 grid.
const double kWindow[4] = {100.0, 200.0, 199.5, 299.5};

std::string dataFolder()
{
    const char* configured = std::getenv("VEL_BENCH_DATA");
    std::string folder = configured != nullptr ? configured
                                               : (std::filesystem::temp_directory_path() / "vel-db-bench").string();
    std::filesystem::create_directories(folder);
    return folder;
}

void put32(std::string& out, uint32_t v, bool big)
{
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>(big ? (v >> (24 - 8 * i)) & 0xFF : (v >> (8 * i)) & 0xFF);
}

void putDouble(std::string& out, double v)
{
    char bytes[8];
    std::memcpy(bytes, &v, 8);
    out.append(bytes, 8);
}

// The point shapefile, written byte by byte (shapelib's record-at-a-time
// writing would take longer than the queries measured).
std::string shapefile()
{
    const std::string stem = dataFolder() + "/points";
    if (std::filesystem::exists(stem + ".dbf"))
        return stem + ".shp";
    auto header = [](uint32_t bytes) {
        std::string h;
        put32(h, 9994, true);
        h.append(20, '\0');
        put32(h, bytes / 2, true);
        put32(h, 1000, false);
        put32(h, 1, false);
        for (double v : {0.0, 0.0, 999.0, 999.0})
            putDouble(h, v);
        h.append(32, '\0');
        return h;
    };
    std::string shp = header(100 + 28u * kRecords);
    std::string shx = header(100 + 8u * kRecords);
    std::string dbf;
    dbf += '\x03';
    dbf += "\x7c\x01\x01";
    put32(dbf, kRecords, false);
    const int headerLength = 32 + 2 * 32 + 1;
    dbf += static_cast<char>(headerLength & 0xFF);
    dbf += static_cast<char>(headerLength >> 8);
    dbf += static_cast<char>(23);
    dbf += '\0';
    dbf.append(20, '\0');
    for (const auto& field : {std::make_pair("CODE", 'N'), std::make_pair("NAME", 'C')}) {
        std::string descriptor = field.first;
        descriptor.append(11 - descriptor.size(), '\0');
        descriptor += field.second;
        descriptor.append(4, '\0');
        descriptor += static_cast<char>(field.second == 'N' ? 10 : 12);
        descriptor.append(15, '\0');
        dbf += descriptor;
    }
    dbf += '\r';
    for (int i = 0; i < kRecords; ++i) {
        put32(shx, 50 + 14u * static_cast<uint32_t>(i), true);
        put32(shx, 10, true);
        put32(shp, static_cast<uint32_t>(i + 1), true);
        put32(shp, 10, true);
        put32(shp, 1, false);
        putDouble(shp, i % 1000);
        putDouble(shp, i / 1000);
        char record[32];
        std::snprintf(record, sizeof(record), " %10d%-12s", i, ("n" + std::to_string(i % 97)).c_str());
        dbf += record;
    }
    dbf += '\x1a';
    std::ofstream(stem + ".shp", std::ios::binary) << shp;
    std::ofstream(stem + ".shx", std::ios::binary) << shx;
    std::ofstream(stem + ".dbf", std::ios::binary) << dbf;
    // The first binding writes the layer's index file.
    ShpConnection connection;
    connection.SetConnectionString((stem + ".shp").c_str());
    connection.Open();
    ShpDataStore store;
    store.SetConnectionLyrRef(&connection, "points");
    return stem + ".shp";
}

std::string database()
{
    // Named apart from the files of the earlier layout kept by older runs.
    const std::string path = dataFolder() + "/points.gpkg";
    if (std::filesystem::exists(path))
        return path;
    FeatureSchema* schema = FeatureSchema::CreateFeatureSchema("points");
    schema->AddField(0, Field::CreateField("FEA_UID", "", DataType_Int32, 10, 0, ""), true);
    schema->SetFIDColumn("FEA_UID");
    schema->AddField(1, Field::CreateField("CODE", "", DataType_Int32, 10, 0, ""), true);
    schema->AddField(2, Field::CreateField("GEOMETRY", "", DataType_Geometry, 10, 0, ""), true);
    schema->SetGeometryColumn("GEOMETRY");
    schema->SetGeomType(Geometries::GeometryType_Point);
    DbStore::SQLiteDataStore::CreateLayer(path.c_str(), "points", schema, "", SpatialReferenceType_Uknown, nullptr);
    {
        DbStore::SQLiteDBConnection connection;
        connection.SetConnectionString(path.c_str());
        connection.SetAccessUpdate(true);
        connection.Open();
        DbStore::SQLiteDataStore store;
        store.SetConnectionLyrRef(&connection, "points");
        for (int start = 0; start < kRecords; start += 10000) {
            StoreCoreVectorT<Feature*> batch;
            for (int i = start; i < start + 10000; ++i) {
                Feature* feature = new Feature(i, "", schema);
                feature->AddAttribute(1, Variant(i));
                feature->SetGeometry(Geometries::GeometryFactory::createPoint(i % 1000, i / 1000), true);
                batch.push_back(feature);
            }
            store.InsertFeature(batch);
            for (Feature* feature : batch)
                delete feature;
        }
        store.ResetReading();
    }
    FeatureSchema::DestroyFeatureSchema(schema);
    return path;
}

// The entries of the layer's spatial index.
long indexEntries(const std::string& path)
{
    sqlite3* db = nullptr;
    long rows = -1;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK
        && (sqlite3_prepare_v2(db, "SELECT count(*) FROM rtree_squares_GEOMETRY", -1, &stmt, nullptr) == SQLITE_OK
            || sqlite3_prepare_v2(db, "SELECT count(*) FROM IX_squares", -1, &stmt, nullptr) == SQLITE_OK)
        && sqlite3_step(stmt) == SQLITE_ROW)
        rows = static_cast<long>(sqlite3_column_int64(stmt, 0));
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return rows;
}

void runProgram(benchmark::State& state, const std::string& command)
{
    for (auto _ : state) {
        if (std::system((command + " >/dev/null 2>&1").c_str()) != 0) {
            state.SkipWithError(("failed: " + command).c_str());
            break;
        }
    }
}

void BM_ShapefileFirstAttributeQuery(benchmark::State& state)
{
    const std::string path = shapefile();
    size_t found = 0;
    for (auto _ : state) {
        ShpConnection connection;
        connection.SetConnectionString(path.c_str());
        connection.Open();
        ShpDataStore store;
        store.SetConnectionLyrRef(&connection, "points");
        found = store.CriteriaQuery(kCondition, nullptr, SpatialOperations_Intersects).size();
    }
    state.counters["found"] = static_cast<double>(found);
}

void BM_ShapefileLaterAttributeQuery(benchmark::State& state)
{
    const std::string path = shapefile();
    ShpConnection connection;
    connection.SetConnectionString(path.c_str());
    connection.Open();
    ShpDataStore store;
    store.SetConnectionLyrRef(&connection, "points");
    store.CriteriaQuery(kCondition, nullptr, SpatialOperations_Intersects);
    size_t found = 0;
    for (auto _ : state)
        found = store.CriteriaQuery(kCondition, nullptr, SpatialOperations_Intersects).size();
    state.counters["found"] = static_cast<double>(found);
}

void BM_SqliteWindowQuery(benchmark::State& state)
{
    const std::string path = database();
    Geometries::Envelope window(kWindow[0], kWindow[1], kWindow[2], kWindow[3]);
    Geometries::Polygon* polygon = window.toPolygon();
    size_t found = 0;
    for (auto _ : state) {
        DbStore::SQLiteDBConnection connection;
        connection.SetConnectionString(path.c_str());
        connection.Open();
        DbStore::SQLiteDataStore store;
        store.SetConnectionLyrRef(&connection, "points");
        found = store.CriteriaQuery(nullptr, polygon, SpatialOperations_Intersects).size();
    }
    Geometries::GeometryFactory::destoryGeometry(polygon);
    state.counters["found"] = static_cast<double>(found);
}

const int kSquares = 200000;

// The squares of the write and read benchmarks: (x, y, x + 50, y + 50) for
// random corners in 100 km x 100 km, the same every run.
std::vector<Geometries::Envelope> squares()
{
    std::mt19937 random(7);
    std::uniform_real_distribution<double> position(0.0, 1.0e5);
    std::vector<Geometries::Envelope> boxes;
    boxes.reserve(kSquares);
    for (int i = 0; i < kSquares; ++i) {
        const double x = position(random), y = position(random);
        boxes.emplace_back(x, y, x + 50.0, y + 50.0);
    }
    return boxes;
}

FeatureSchema* squaresSchema()
{
    FeatureSchema* schema = FeatureSchema::CreateFeatureSchema("squares");
    schema->AddField(0, Field::CreateField("FEA_UID", "", DataType_Int32, 10, 0, ""), true);
    schema->SetFIDColumn("FEA_UID");
    schema->AddField(1, Field::CreateField("CODE", "", DataType_Int32, 10, 0, ""), true);
    schema->AddField(2, Field::CreateField("GEOMETRY", "", DataType_Geometry, 10, 0, ""), true);
    schema->SetGeometryColumn("GEOMETRY");
    schema->SetGeomType(Geometries::GeometryType_Polygon);
    return schema;
}

// Writes the squares into a new layer at path; mode 0 one feature per call,
// 1 blocks of 10,000, 2 blocks with the index brought up to date at the end.
void writeSquares(const std::string& path, int mode, FeatureSchema* schema, std::vector<Feature*>& features)
{
    DbStore::SQLiteDBConnection connection;
    connection.SetConnectionString(path.c_str());
    connection.SetAccessUpdate(true);
    connection.Open();
    DbStore::SQLiteDataStore store;
    store.SetConnectionLyrRef(&connection, "squares");
    if (mode == 2)
        store.SetUpdateSpatialIndex(false);
    for (int start = 0; start < kSquares; start += 10000) {
        StoreCoreVectorT<Feature*> block;
        for (int i = start; i < start + 10000; ++i) {
            features[static_cast<size_t>(i)]->SetFID(i + 1);
            if (mode == 0)
                store.InsertFeature(features[static_cast<size_t>(i)]);
            else
                block.push_back(features[static_cast<size_t>(i)]);
        }
        if (mode != 0)
            store.InsertFeature(block);
        store.ResetReading();
    }
    if (mode == 2)
        store.SetUpdateSpatialIndex(true);
    store.ResetReading();
    (void)schema;
    connection.Close();
}

std::vector<Feature*> squareFeatures(FeatureSchema* schema)
{
    std::vector<Feature*> features;
    for (const Geometries::Envelope& box : squares()) {
        const int i = static_cast<int>(features.size());
        Feature* feature = new Feature(i + 1, "", schema);
        feature->AddAttribute(1, Variant(i));
        feature->SetGeometry(box.toPolygon(), true);
        features.push_back(feature);
    }
    return features;
}

// Arguments: 0 one feature per call, 1 blocks of 10,000, 2 blocks with the
// index brought up to date once at the end.
void BM_SqliteWrite(benchmark::State& state)
{
    const int mode = static_cast<int>(state.range(0));
    const std::string path = dataFolder() + "/write.sqlite";
    FeatureSchema* schema = squaresSchema();
    std::vector<Feature*> features = squareFeatures(schema);
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove(path);
        DbStore::SQLiteDataStore::CreateLayer(path.c_str(), "squares", schema, "", SpatialReferenceType_Uknown, nullptr);
        state.ResumeTiming();
        writeSquares(path, mode, schema, features);
    }
    state.counters["features"] = static_cast<double>(indexEntries(path));
    for (Feature* feature : features)
        delete feature;
    std::filesystem::remove(path);
    FeatureSchema::DestroyFeatureSchema(schema);
}

// Every square read back through a fresh connection and store.
void BM_SqliteRead(benchmark::State& state)
{
    const std::string path = dataFolder() + "/read.sqlite";
    FeatureSchema* schema = squaresSchema();
    {
        std::vector<Feature*> features = squareFeatures(schema);
        std::filesystem::remove(path);
        DbStore::SQLiteDataStore::CreateLayer(path.c_str(), "squares", schema, "", SpatialReferenceType_Uknown, nullptr);
        writeSquares(path, 2, schema, features);
        for (Feature* feature : features)
            delete feature;
    }
    size_t read = 0;
    double area = 0.0;
    for (auto _ : state) {
        DbStore::SQLiteDBConnection connection;
        connection.SetConnectionString(path.c_str());
        connection.Open();
        DbStore::SQLiteDataStore store;
        store.SetConnectionLyrRef(&connection, "squares");
        store.ResetReading();
        read = 0;
        while (Feature* feature = store.GetNextFeature()) {
            area += feature->GetGeometry()->getEnvelope().getAera();
            ++read;
            Feature::DestroyFeature(feature);
        }
    }
    benchmark::DoNotOptimize(area);
    state.counters["features"] = static_cast<double>(read);
    std::filesystem::remove(path);
    FeatureSchema::DestroyFeatureSchema(schema);
}

#ifdef VEL_BENCH_OGR
// The same squares through GDAL's GeoPackage driver: one transaction, the
// driver's spatial index (built as it writes, as GDAL does by default).
void writeOgr(const std::string& path, const std::vector<Geometries::Envelope>& boxes)
{
    GDALDriverH driver = GDALGetDriverByName("GPKG");
    GDALDatasetH dataset = GDALCreate(driver, path.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
    OGRLayerH layer = GDALDatasetCreateLayer(dataset, "squares", nullptr, wkbPolygon, nullptr);
    OGRFieldDefnH code = OGR_Fld_Create("CODE", OFTInteger);
    OGR_L_CreateField(layer, code, 1);
    OGR_Fld_Destroy(code);
    GDALDatasetStartTransaction(dataset, 0);
    OGRFeatureDefnH definition = OGR_L_GetLayerDefn(layer);
    for (size_t i = 0; i < boxes.size(); ++i) {
        const Geometries::Envelope& b = boxes[i];
        OGRFeatureH feature = OGR_F_Create(definition);
        OGR_F_SetFID(feature, static_cast<GIntBig>(i + 1));
        OGR_F_SetFieldInteger(feature, 0, static_cast<int>(i));
        OGRGeometryH ring = OGR_G_CreateGeometry(wkbLinearRing);
        OGR_G_AddPoint_2D(ring, b.getMinX(), b.getMinY());
        OGR_G_AddPoint_2D(ring, b.getMaxX(), b.getMinY());
        OGR_G_AddPoint_2D(ring, b.getMaxX(), b.getMaxY());
        OGR_G_AddPoint_2D(ring, b.getMinX(), b.getMaxY());
        OGR_G_AddPoint_2D(ring, b.getMinX(), b.getMinY());
        OGRGeometryH polygon = OGR_G_CreateGeometry(wkbPolygon);
        OGR_G_AddGeometryDirectly(polygon, ring);
        OGR_F_SetGeometryDirectly(feature, polygon);
        const OGRErr written = OGR_L_CreateFeature(layer, feature);
        OGR_F_Destroy(feature);
        if (written != OGRERR_NONE)
            break;
    }
    GDALDatasetCommitTransaction(dataset);
    GDALClose(dataset);
}

void BM_OgrGpkgWrite(benchmark::State& state)
{
    GDALAllRegister();
    const std::string path = dataFolder() + "/ogr-write.gpkg";
    const std::vector<Geometries::Envelope> boxes = squares();
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove(path);
        state.ResumeTiming();
        writeOgr(path, boxes);
    }
    std::filesystem::remove(path);
}

void BM_OgrGpkgRead(benchmark::State& state)
{
    GDALAllRegister();
    const std::string path = dataFolder() + "/ogr-read.gpkg";
    std::filesystem::remove(path);
    writeOgr(path, squares());
    size_t read = 0;
    double area = 0.0;
    for (auto _ : state) {
        GDALDatasetH dataset = GDALOpenEx(path.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
        OGRLayerH layer = GDALDatasetGetLayer(dataset, 0);
        OGR_L_ResetReading(layer);
        read = 0;
        OGRFeatureH feature;
        while ((feature = OGR_L_GetNextFeature(layer)) != nullptr) {
            OGREnvelope envelope;
            OGR_G_GetEnvelope(OGR_F_GetGeometryRef(feature), &envelope);
            area += (envelope.MaxX - envelope.MinX) * (envelope.MaxY - envelope.MinY);
            ++read;
            OGR_F_Destroy(feature);
        }
        GDALClose(dataset);
    }
    benchmark::DoNotOptimize(area);
    state.counters["features"] = static_cast<double>(read);
    std::filesystem::remove(path);
}
#endif

#ifdef VEL_OGRINFO
void BM_OgrinfoWhere(benchmark::State& state)
{
    runProgram(state, std::string(VEL_OGRINFO) + " -ro -so -where \"" + kCondition + "\" " + shapefile() + " points");
}

void BM_OgrinfoSpat(benchmark::State& state)
{
    char window[128];
    std::snprintf(window, sizeof(window), " -spat %g %g %g %g ", kWindow[0], kWindow[1], kWindow[2], kWindow[3]);
    runProgram(state, std::string(VEL_OGRINFO) + " -ro -so" + window + database() + " points");
}
#endif

} // namespace

BENCHMARK(BM_ShapefileFirstAttributeQuery)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_ShapefileLaterAttributeQuery)->Unit(benchmark::kMillisecond)->UseRealTime();
#ifdef VEL_OGRINFO
BENCHMARK(BM_OgrinfoWhere)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
#endif
BENCHMARK(BM_SqliteWindowQuery)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SqliteWrite)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_SqliteRead)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
#ifdef VEL_BENCH_OGR
BENCHMARK(BM_OgrGpkgWrite)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_OgrGpkgRead)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
#endif
#ifdef VEL_OGRINFO
BENCHMARK(BM_OgrinfoSpat)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
#endif

BENCHMARK_MAIN();
