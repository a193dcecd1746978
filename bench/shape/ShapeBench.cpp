// The shapefile provider beside raw shapelib and beside GDAL (ogr2ogr and
// ogrinfo run as programs) on the same data: one million points with three
// attributes (an integer, a text, a real) and 100,000 five-vertex polygons
// with the same attributes.
//
// - Write: the provider inserts features in lists of 10,240 as the
//   operators do (index updates saved once at the end); raw shapelib writes
//   the same records; ogr2ogr copies the raw-written layer to a new one, so
//   its figure also holds reading.
// - Read: a full pass through the provider (opening the layer, which does
//   not need its ".rsi", then a Feature with its geometry per record); raw
//   shapelib reads every shape and the three values; ogr2ogr reads the
//   layer into GDAL's in-memory driver.
// - Window: the records in a window of 1% of the area. The provider asks
//   its R-tree and reads the features it finds, once with opening the layer
//   (whose first search loads the ".rsi") and once on an open layer; raw
//   shapelib has no index of its own on disk and tests every record's box;
//   ogr2ogr and ogrinfo use -spat (without a ".qix" they scan too).
// - Write one by one: 50,000 polygons inserted a feature at a time with
//   index updates on (the index file saved when the layer is flushed), beside
//   GDAL writing the same polygons through its C API into a shapefile with
//   its spatial index (SPATIAL_INDEX=YES, a ".qix" written at closing).
// The figures of the GDAL programs include starting them (about 0.1 s).

#include <ShapeStore/ShpConnection.h>
#include <ShapeStore/ShpDataStore.h>

#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/Field.h>

#include <Geometries/GeometryFactory.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>

#include <benchmark/benchmark.h>
#include <shapefil.h>

#ifdef VEL_GDAL
#include <cpl_string.h>
#include <gdal.h>
#include <ogr_api.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace Vel::StoreCore;
using namespace Vel::Geometries;

// Turns one repeatable set of generated items into shapefiles along several routes and times each
// route with Google Benchmark. The writers take their records from items() by index and polygon
// corners from squareRing, so record i holds the same values whichever library wrote it. The write
// benchmarks make layers in a temporary folder and delete them with removeSet while the clock is
// stopped. The read and window benchmarks share two layers that source() makes on first use. Both
// items() and source() do their work on the first call, so a benchmark calls them before its
// timing loop to keep that cost out of the figure.
constexpr int kPoints = 1000000;
constexpr int kPolygons = 100000;
constexpr double kWorld = 100000.0;
constexpr double kSide = 50.0;  // side of a polygon
// In the order xmin, ymin, xmax, ymax, which rawWindow, queryWindow and spat all index by
// position. Its 10,000 by 10,000 square is 1% of the 100,000 by 100,000 world.
constexpr double kWindow[4] = {40000.0, 40000.0, 50000.0, 50000.0};
// One million points make 97 full lists and a last one of 6,720; 100,000 polygons make 9 full
// lists and a last one of 7,840. The writing loops therefore have to insert a partial list too.
constexpr int kBatch = 10240;
// Has to stay within kPoints, since the one-by-one writers index items() up to this count without
// checking it.
constexpr int kPolygonsOneByOne = 50000;

// The values matter: they are the benchmark arguments, cast back with static_cast<Kind>, and the
// indexes into the two paths kept by source().
enum Kind { Points = 0, Polygons = 1 };

struct Item {
    double x;
    double y;
    char name[16];
    double value;
};

// Builds the items once, on the first call, and returns the same vector afterwards. Polygons use
// the leading items of the same vector that the points use, so polygon 7 has its lower left corner
// at point 7.
const std::vector<Item>& items()
{
    static const std::vector<Item> all = [] {
        // The fixed seed gives the same sequence in each run. The draws per item are x, y, then
        // value; adding or reordering a draw changes the items that follow and so the data being
        // timed.
        std::mt19937_64 random(20240611);
        // Stopping kSide short of the edge keeps whole squares inside the world: the largest
        // corner lies below 99,950, and adding 50 stays below 100,000.
        std::uniform_real_distribution<double> position(0.0, kWorld - kSide);
        std::uniform_real_distribution<double> real(0.0, 1000.0);
        std::vector<Item> result(kPoints);
        for (int i = 0; i < kPoints; ++i) {
            result[i].x = position(random);
            result[i].y = position(random);
            // The longest name is "item999999", 10 characters and a terminator, which fits the 16
            // bytes here and the 16-character NAME field.
            std::snprintf(result[i].name, sizeof(result[i].name), "item%d", i);
            // Cuts the value to three decimals, the precision of the VALUE field: a draw of
            // 123.45678 becomes 123456 and then 123.456. The product stays below 1,000,000, so the
            // int cannot overflow.
            result[i].value = static_cast<int>(real(random) * 1000.0) / 1000.0;
        }
        return result;
    }();
    return all;
}

int countOf(Kind kind)
{
    return kind == Points ? kPoints : kPolygons;
}

// A closed square, clockwise as the format wants an exterior ring.
void squareRing(const Item& item, double x[5], double y[5])
{
    // With the corner at (10, 20) the ring runs (10, 20), (10, 70), (60, 70), (60, 20) and back to
    // (10, 20): up first, then right, which makes it clockwise. The fifth vertex repeats the first
    // to close it.
    const double xs[5] = {item.x, item.x, item.x + kSide, item.x + kSide, item.x};
    const double ys[5] = {item.y, item.y + kSide, item.y + kSide, item.y, item.y};
    for (int i = 0; i < 5; ++i) {
        x[i] = xs[i];
        y[i] = ys[i];
    }
}

// A private folder for the run's layers, removed at the end of the run.
class BenchFolder {
public:
    BenchFolder()
    {
        // mkdtemp replaces the six X characters in place and creates the directory, so it needs a
        // writable string of its own, and m_path is set only after the call.
        std::string pattern = (std::filesystem::temp_directory_path() / "shapebench-XXXXXX").string();
        if (!mkdtemp(&pattern[0]))
            std::abort();
        m_path = pattern;
    }
    ~BenchFolder() { std::filesystem::remove_all(m_path); }
    BenchFolder(const BenchFolder&) = delete;
    BenchFolder& operator=(const BenchFolder&) = delete;

    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

// The folder is created on first use and lives in a function-local static, so its destructor runs
// at normal program exit, after the benchmarks have finished.
const std::string& folder()
{
    static const BenchFolder made;
    return made.path();
}

// Only forms a path and creates no layer. Several functions have a local variable of the same name
// that hides this function; Write_ProviderCopy calls its stores from and to and can still use it.
std::string layer(const std::string& name)
{
    return folder() + "/" + name + ".shp";
}

// Expects a path ending in a four-character extension. It tries the side files of each writer,
// ".rsi" from the provider and ".qix" from GDAL among them; std::remove just fails on one that
// does not exist, and the result is ignored. Without this the next iteration would meet the files
// of the last one.
void removeSet(const std::string& shpPath)
{
    const std::string stem = shpPath.substr(0, shpPath.size() - 4);
    for (const char* extension : {".shp", ".shx", ".dbf", ".prj", ".cpg", ".rsi", ".qix"})
        std::remove((stem + extension).c_str());
}

// ---------------------------------------------------------------------------
// Raw shapelib

void rawWrite(const std::string& shpPath, Kind kind)
{
    SHPHandle shp = SHPCreate(shpPath.c_str(), kind == Points ? SHPT_POINT : SHPT_POLYGON);
    DBFHandle dbf = DBFCreate((shpPath.substr(0, shpPath.size() - 4) + ".dbf").c_str());
    // The order of these calls fixes the column numbers 0, 1 and 2 used by the writes below and by
    // rawRead and rawWindow. Width 9 holds the largest ID, 999999.
    DBFAddField(dbf, "ID", FTInteger, 9, 0);
    DBFAddField(dbf, "NAME", FTString, 16, 0);
    DBFAddField(dbf, "VALUE", FTDouble, 12, 3);
    const std::vector<Item>& all = items();
    for (int i = 0; i < countOf(kind); ++i) {
        SHPObject* object = nullptr;
        if (kind == Points) {
            object = SHPCreateSimpleObject(SHPT_POINT, 1, &all[i].x, &all[i].y, nullptr);
        } else {
            double x[5];
            double y[5];
            squareRing(all[i], x, y);
            object = SHPCreateSimpleObject(SHPT_POLYGON, 5, x, y, nullptr);
        }
        // An index of -1 appends. The shape and its attribute row have to be written in the same
        // pass, since a shapefile links them only by position: shape i belongs to row i.
        SHPWriteObject(shp, -1, object);
        SHPDestroyObject(object);
        DBFWriteIntegerAttribute(dbf, i, 0, i);
        DBFWriteStringAttribute(dbf, i, 1, all[i].name);
        DBFWriteDoubleAttribute(dbf, i, 2, all[i].value);
    }
    DBFClose(dbf);
    SHPClose(shp);
}

// Adds up something from each value it reads and returns the sum, which the benchmark hands to
// DoNotOptimize so that the reading cannot be dropped as unused.
double rawRead(const std::string& shpPath)
{
    SHPHandle shp = SHPOpen(shpPath.c_str(), "rb");
    DBFHandle dbf = DBFOpen((shpPath.substr(0, shpPath.size() - 4) + ".dbf").c_str(), "rb");
    double sum = 0.0;
    for (int i = 0; i < shp->nRecords; ++i) {
        SHPObject* object = SHPReadObject(shp, i);
        sum += object->padfX[0];
        SHPDestroyObject(object);
        sum += DBFReadIntegerAttribute(dbf, i, 0);
        // The returned text sits in a buffer owned by the DBF handle that later reads reuse, so
        // its first character is taken at once. For "item5" that adds 105, the code of 'i'.
        sum += static_cast<double>(DBFReadStringAttribute(dbf, i, 1)[0]);
        sum += DBFReadDoubleAttribute(dbf, i, 2);
    }
    DBFClose(dbf);
    SHPClose(shp);
    return sum;
}

double rawWindow(const std::string& shpPath)
{
    SHPHandle shp = SHPOpen(shpPath.c_str(), "rb");
    DBFHandle dbf = DBFOpen((shpPath.substr(0, shpPath.size() - 4) + ".dbf").c_str(), "rb");
    double sum = 0.0;
    for (int i = 0; i < shp->nRecords; ++i) {
        SHPObject* object = SHPReadObject(shp, i);
        // Outside means wholly to one side, and touching an edge counts as inside. A square at x =
        // 39,960 reaches 40,010 and passes the x test; one at 39,940 ends at 39,990 and fails. As
        // the shapes are points or upright squares, their boxes are their exact extent, so this
        // agrees with a true intersection test.
        const bool inside = !(object->dfXMin > kWindow[2] || object->dfXMax < kWindow[0] ||
                              object->dfYMin > kWindow[3] || object->dfYMax < kWindow[1]);
        if (inside) {
            sum += object->padfX[0];
            sum += DBFReadIntegerAttribute(dbf, i, 0);
            sum += static_cast<double>(DBFReadStringAttribute(dbf, i, 1)[0]);
            sum += DBFReadDoubleAttribute(dbf, i, 2);
        }
        SHPDestroyObject(object);
    }
    DBFClose(dbf);
    SHPClose(shp);
    return sum;
}

// ---------------------------------------------------------------------------
// The provider

struct Opened {
    ShpConnection* connection = nullptr;
    ShpDataStore* store = nullptr;

    Opened(const std::string& shpPath, bool update)
    {
        connection = new ShpConnection();
        // The path and the update flag are set before Open, and the store is created from the
        // opened connection. Pass update as true for a layer that will receive inserts.
        connection->SetConnectionString(shpPath.c_str());
        connection->SetAccessUpdate(update);
        connection->Open();
        store = static_cast<ShpDataStore*>(connection->CreateDataStore());
        if (!store->SetConnectionLyrRef(connection, "bench"))
            std::abort();
    }
    ~Opened()
    {
        // The store was made from the connection and is attached to it, so it goes first.
        store->Dispose();
        connection->Dispose();
    }
};

// Creates an empty layer and keeps nothing open. The schema built here is destroyed at the end, so
// a writer opens the layer afterwards and takes the schema from its store for new features.
void createProviderLayer(const std::string& shpPath, Kind kind)
{
    FeatureSchema* schema = FeatureSchema::CreateFeatureSchema("bench");
    schema->SetGeomType(kind == Points ? GeometryType_Point : GeometryType_Polygon);
    // The positions given here are the keys that makeFeature, providerRead and queryWindow use: 1
    // for ID, 2 for NAME, 3 for VALUE. They are one higher than the DBF column numbers in
    // rawWrite, because FEA_UID takes position 0.
    schema->AddField(0, Field::CreateField("FEA_UID", "", DataType_Int32, 10, 0, ""), true);
    schema->SetFIDColumn("FEA_UID");
    schema->AddField(1, Field::CreateField("ID", "", DataType_Int32, 9, 0, ""), true);
    schema->AddField(2, Field::CreateField("NAME", "", DataType_String, 16, 0, ""), true);
    schema->AddField(3, Field::CreateField("VALUE", "", DataType_Double, 12, 3, ""), true);
    schema->AddField(4, Field::CreateField("GEOMETRY", "", DataType_Geometry, 10, 0, ""), true);
    schema->SetGeometryColumn("GEOMETRY");
    if (!ShpDataStore::CreateLayer(shpPath.c_str(), schema, "", SpatialReferenceType_Wkt))
        std::abort();
    FeatureSchema::DestroyFeatureSchema(schema);
}

// Builds the provider's form of item i. The caller owns the result and has to pass it to
// Feature::DestroyFeature once it is inserted. Key 0, FEA_UID, is left unset. The index must be
// below kPoints.
Feature* makeFeature(FeatureSchema* schema, Kind kind, int i)
{
    const Item& item = items()[i];
    Feature* feature = Feature::CreateFeature();
    feature->SetFeatureSchema(schema);
    feature->AddAttribute(1, Variant(i));
    feature->AddAttribute(2, Variant(item.name));
    feature->AddAttribute(3, Variant(item.value));
    if (kind == Points) {
        feature->SetGeometry(GeometryFactory::createPoint(item.x, item.y), true);
    } else {
        double x[5];
        double y[5];
        squareRing(item, x, y);
        GeoVectorT<Point> points;
        points.reserve(5);
        for (int v = 0; v < 5; ++v)
            points.push_back(Point(x[v], y[v]));
        feature->SetGeometry(GeometryFactory::createPolygon(GeometryFactory::createLinearRing(std::move(points)), true),
                             true);
    }
    return feature;
}

void providerWrite(const std::string& shpPath, Kind kind)
{
    createProviderLayer(shpPath, kind);
    Opened layer(shpPath, true);
    FeatureSchema* own = layer.store->GetFeatureSchema();
    // Must come before the first insert, so that the index is not kept up to date for each list;
    // it is switched on again after the last one, ahead of the closing ResetReading.
    layer.store->SetUpdateSpatialIndex(false);
    StoreCoreVectorT<Feature*> batch;
    batch.reserve(kBatch);
    for (int i = 0; i < countOf(kind); ++i) {
        Feature* feature = makeFeature(own, kind, i);
        batch.push_back(feature);
        // The second condition sends the remainder: for points the last list starts at i = 993,280
        // and is inserted at i = 999,999 with 6,720 features.
        if (static_cast<int>(batch.size()) == kBatch || i + 1 == countOf(kind)) {
            layer.store->InsertFeature(batch);
            for (size_t f = 0; f < batch.size(); ++f)
                Feature::DestroyFeature(batch[f]);
            batch.clear();
        }
    }
    layer.store->SetUpdateSpatialIndex(true);
    layer.store->ResetReading();
}

// A feature at a time with index updates on, as an editing session or an
// operator that writes each result as it comes; the flush at the end writes
// the index file.
void providerWriteOneByOne(const std::string& shpPath, int count)
{
    createProviderLayer(shpPath, Polygons);
    Opened layer(shpPath, true);
    FeatureSchema* own = layer.store->GetFeatureSchema();
    // Relies on index updates being on for a newly opened store, and stops the run if they are
    // not, since the figure would then leave out the index work it is meant to show.
    if (!layer.store->GetUpdateSpatialIndex())
        std::abort();
    for (int i = 0; i < count; ++i) {
        Feature* feature = makeFeature(own, Polygons, i);
        // A new layer numbers its features from 0 in insertion order, so the returned id has to
        // equal i; anything else is a failed or misplaced insert.
        if (layer.store->InsertFeature(feature) != i)
            std::abort();
        Feature::DestroyFeature(feature);
    }
    layer.store->ResetReading();
}

#ifdef VEL_GDAL
// The same polygons and attributes written through GDAL's C API into a
// shapefile with its spatial index.
void ogrWriteIndexed(const std::string& shpPath, int count)
{
    // Initialising the static runs the registration once per process, however many iterations
    // follow.
    static const bool registered = [] {
        GDALAllRegister();
        return true;
    }();
    (void)registered;
    GDALDriverH driver = GDALGetDriverByName("ESRI Shapefile");
    GDALDatasetH dataset = driver ? GDALCreate(driver, shpPath.c_str(), 0, 0, 0, GDT_Unknown, nullptr) : nullptr;
    if (!dataset)
        std::abort();
    char** options = CSLSetNameValue(nullptr, "SPATIAL_INDEX", "YES");
    OGRLayerH layer = GDALDatasetCreateLayer(dataset, "ogr_indexed", nullptr, wkbPolygon, options);
    CSLDestroy(options);
    if (!layer)
        std::abort();
    const struct {
        const char* name;
        OGRFieldType type;
        int width;
        int precision;
    } fields[] = {{"ID", OFTInteger, 9, 0}, {"NAME", OFTString, 16, 0}, {"VALUE", OFTReal, 12, 3}};
    for (const auto& field : fields) {
        OGRFieldDefnH definition = OGR_Fld_Create(field.name, field.type);
        OGR_Fld_SetWidth(definition, field.width);
        OGR_Fld_SetPrecision(definition, field.precision);
        if (OGR_L_CreateField(layer, definition, TRUE) != OGRERR_NONE)
            std::abort();
        // The layer keeps its own copy of the field definition, so this one is released here.
        OGR_Fld_Destroy(definition);
    }
    // Fetched after the fields are added and owned by the layer, so it is not released here.
    OGRFeatureDefnH definition = OGR_L_GetLayerDefn(layer);
    const std::vector<Item>& all = items();
    for (int i = 0; i < count; ++i) {
        OGRFeatureH feature = OGR_F_Create(definition);
        OGR_F_SetFieldInteger(feature, 0, i);
        OGR_F_SetFieldString(feature, 1, all[i].name);
        OGR_F_SetFieldDouble(feature, 2, all[i].value);
        double x[5];
        double y[5];
        squareRing(all[i], x, y);
        OGRGeometryH ring = OGR_G_CreateGeometry(wkbLinearRing);
        for (int v = 0; v < 5; ++v)
            OGR_G_AddPoint_2D(ring, x[v], y[v]);
        OGRGeometryH polygon = OGR_G_CreateGeometry(wkbPolygon);
        // The "Directly" calls hand over ownership: the ring to the polygon, then the polygon to
        // the feature. OGR_F_Destroy then frees all three, and freeing the ring or polygon
        // separately would free it twice.
        OGR_G_AddGeometryDirectly(polygon, ring);
        OGR_F_SetGeometryDirectly(feature, polygon);
        if (OGR_L_CreateFeature(layer, feature) != OGRERR_NONE)
            std::abort();
        OGR_F_Destroy(feature);
    }
    // Closing writes the ".qix".
    GDALClose(dataset);
}
#endif

double providerRead(const std::string& shpPath)
{
    Opened layer(shpPath, false);
    double sum = 0.0;
    layer.store->ResetReading();
    // GetNextFeature returns null at the end of the layer, which ends the loop. Each feature
    // belongs to the caller and is destroyed before the next is fetched, so memory use does not
    // grow with the layer.
    while (Feature* feature = layer.store->GetNextFeature()) {
        sum += feature->Attributemap().at(1).toInt32();
        sum += feature->Attributemap().at(3).toDouble();
        Feature::DestroyFeature(feature);
    }
    return sum;
}

// Gets the ids of the matching features first, then fetches each by id and adds its VALUE. About
// 1% of the records match: roughly 10,000 points or 1,000 polygons. The window polygon is this
// function's to destroy, and is not needed once the ids are back.
double queryWindow(ShpDataStore& store)
{
    Polygon* window = Envelope(kWindow[0], kWindow[1], kWindow[2], kWindow[3]).toPolygon();
    StoreCoreVectorT<int> ids = store.CriteriaQuery(nullptr, window, SpatialOperations_Intersects);
    GeometryFactory::destoryGeometry(window);
    double sum = 0.0;
    for (size_t i = 0; i < ids.size(); ++i) {
        Feature* feature = store.GetFeature(ids[i]);
        sum += feature->Attributemap().at(3).toDouble();
        Feature::DestroyFeature(feature);
    }
    return sum;
}

double providerWindow(const std::string& shpPath)
{
    Opened layer(shpPath, false);
    return queryWindow(*layer.store);
}

// ---------------------------------------------------------------------------
// Shared inputs: the same records, written once by raw shapelib, with the
// provider's ".rsi" made by one search beforehand.

const std::string& source(Kind kind)
{
    static std::string paths[2];
    if (paths[kind].empty()) {
        paths[kind] = layer(kind == Points ? "source_points" : "source_polygons");
        rawWrite(paths[kind], kind);
        Opened warm(paths[kind], false);
        queryWindow(*warm.store);
    }
    return paths[kind];
}

// Hides the program's output and stops the whole run on a non-zero exit status, so a command that
// failed quickly cannot pass for a fast one.
void run(const std::string& command)
{
    if (std::system((command + " >/dev/null 2>&1").c_str()) != 0)
        std::abort();
}

// ---------------------------------------------------------------------------

void setItems(benchmark::State& state, Kind kind)
{
    state.SetItemsProcessed(state.iterations() * countOf(kind));
}

void Write_RawShapelib(benchmark::State& state)
{
    const Kind kind = static_cast<Kind>(state.range(0));
    items();
    for (auto _ : state) {
        rawWrite(layer("raw"), kind);
        state.PauseTiming();
        removeSet(layer("raw"));
        state.ResumeTiming();
    }
    setItems(state, kind);
}

void Write_Provider(benchmark::State& state)
{
    const Kind kind = static_cast<Kind>(state.range(0));
    items();
    for (auto _ : state) {
        providerWrite(layer("provider"), kind);
        state.PauseTiming();
        removeSet(layer("provider"));
        state.ResumeTiming();
    }
    setItems(state, kind);
}

void WriteOneByOne_ProviderIndexed(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    items();
    for (auto _ : state) {
        providerWriteOneByOne(layer("one_by_one"), count);
        state.PauseTiming();
        removeSet(layer("one_by_one"));
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * count);
}

#ifdef VEL_GDAL
void WriteOneByOne_OgrIndexed(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    items();
    for (auto _ : state) {
        ogrWriteIndexed(layer("ogr_indexed"), count);
        state.PauseTiming();
        // Confirms that the index was really written before the figure counts. The name has to
        // match the path given to ogrWriteIndexed.
        if (!std::filesystem::exists(folder() + "/ogr_indexed.qix"))
            std::abort();
        removeSet(layer("ogr_indexed"));
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * count);
}
#endif

void Read_RawShapelib(benchmark::State& state)
{
    const Kind kind = static_cast<Kind>(state.range(0));
    const std::string& path = source(kind);
    for (auto _ : state)
        benchmark::DoNotOptimize(rawRead(path));
    setItems(state, kind);
}

void Read_Provider(benchmark::State& state)
{
    const Kind kind = static_cast<Kind>(state.range(0));
    const std::string& path = source(kind);
    for (auto _ : state)
        benchmark::DoNotOptimize(providerRead(path));
    setItems(state, kind);
}

void Open_ProviderBuildingItsIndex(benchmark::State& state)
{
    const Kind kind = static_cast<Kind>(state.range(0));
    const std::string& path = source(kind);
    const std::string rsi = path.substr(0, path.size() - 4) + ".rsi";
    for (auto _ : state) {
        state.PauseTiming();
        // Removed from the shared layer before each iteration so that the index is built anew. The
        // window benchmarks registered later use the same files, and source() does not repeat its
        // first search once the path is set.
        std::remove(rsi.c_str());
        state.ResumeTiming();
        Opened layer(path, false);
        benchmark::DoNotOptimize(layer.store->CreateSpatialIndex(true));
    }
}

void Window_RawShapelibScan(benchmark::State& state)
{
    const Kind kind = static_cast<Kind>(state.range(0));
    const std::string& path = source(kind);
    for (auto _ : state)
        benchmark::DoNotOptimize(rawWindow(path));
}

void Window_Provider(benchmark::State& state)
{
    const Kind kind = static_cast<Kind>(state.range(0));
    const std::string& path = source(kind);
    for (auto _ : state)
        benchmark::DoNotOptimize(providerWindow(path));
}

// The query alone, on a layer opened beforehand (as an operator that asks
// many windows of one layer).
void Window_ProviderOpenLayer(benchmark::State& state)
{
    const Kind kind = static_cast<Kind>(state.range(0));
    Opened layer(source(kind), false);
    for (auto _ : state)
        benchmark::DoNotOptimize(queryWindow(*layer.store));
}

#ifdef VEL_OGR2OGR
std::string spat()
{
    // Starts with a space so that it can be appended to a command. std::to_string writes six
    // decimals, such as "40000.000000", and the order xmin ymin xmax ymax is the one -spat takes.
    return " -spat " + std::to_string(kWindow[0]) + " " + std::to_string(kWindow[1]) + " " +
           std::to_string(kWindow[2]) + " " + std::to_string(kWindow[3]);
}

void Write_Ogr2ogrCopy(benchmark::State& state)
{
    const Kind kind = static_cast<Kind>(state.range(0));
    const std::string& path = source(kind);
    for (auto _ : state) {
        run(std::string(VEL_OGR2OGR) + " -f \"ESRI Shapefile\" '" + layer("ogr") + "' '" + path + "'");
        state.PauseTiming();
        removeSet(layer("ogr"));
        state.ResumeTiming();
    }
    setItems(state, kind);
}

void Write_ProviderCopy(benchmark::State& state)
{
    // The same work as the ogr2ogr copy: read every feature, write it to a
    // new layer made from the source's schema.
    const Kind kind = static_cast<Kind>(state.range(0));
    const std::string& path = source(kind);
    for (auto _ : state) {
        Opened from(path, false);
        if (!ShpDataStore::CreateLayer(layer("copy").c_str(), from.store->GetFeatureSchema(), "",
                                       SpatialReferenceType_Wkt))
            std::abort();
        Opened to(layer("copy"), true);
        to.store->SetUpdateSpatialIndex(false);
        StoreCoreVectorT<Feature*> batch;
        from.store->ResetReading();
        for (;;) {
            Feature* feature = from.store->GetNextFeature();
            if (feature)
                batch.push_back(feature);
            // The null that marks the end also sends what is left in the list. If the record count
            // were an exact multiple of kBatch, this last insert would get an empty list.
            if (!feature || static_cast<int>(batch.size()) == kBatch) {
                to.store->InsertFeature(batch);
                for (size_t f = 0; f < batch.size(); ++f)
                    Feature::DestroyFeature(batch[f]);
                batch.clear();
            }
            if (!feature)
                break;
        }
        to.store->SetUpdateSpatialIndex(true);
        to.store->ResetReading();
        state.PauseTiming();
        removeSet(layer("copy"));
        state.ResumeTiming();
    }
    setItems(state, kind);
}

void Read_Ogr2ogrToMemory(benchmark::State& state)
{
    const Kind kind = static_cast<Kind>(state.range(0));
    const std::string& path = source(kind);
    for (auto _ : state)
        run(std::string(VEL_OGR2OGR) + " -f Memory memory '" + path + "'");
    setItems(state, kind);
}

void Window_Ogr2ogrToMemory(benchmark::State& state)
{
    const std::string& path = source(static_cast<Kind>(state.range(0)));
    for (auto _ : state)
        run(std::string(VEL_OGR2OGR) + " -f Memory" + spat() + " memory '" + path + "'");
}

void Window_Ogrinfo(benchmark::State& state)
{
    const std::string& path = source(static_cast<Kind>(state.range(0)));
    // ogrinfo prints each matching feature as text, so its figure also holds the formatting, even
    // though run() discards the output.
    for (auto _ : state)
        run(std::string(VEL_OGRINFO) + " -ro -q -al" + spat() + " '" + path + "'");
}
#endif

// The argument shows in the name as polygons:0 for points and polygons:1 for polygons. Real time
// is needed for a fair comparison, because the work of ogr2ogr and ogrinfo happens in child
// processes and would be missing from this process's CPU time. The macro ends in a pointer to the
// benchmark, so ->Iterations can follow it.
#define SHAPE_BENCH(function) \
    BENCHMARK(function)->ArgName("polygons")->Arg(Points)->Arg(Polygons)->Unit(benchmark::kMillisecond)->UseRealTime()

SHAPE_BENCH(Write_RawShapelib)->Iterations(3);
SHAPE_BENCH(Write_Provider)->Iterations(3);
// Registered without the macro because its argument is a number of polygons, not a Kind.
BENCHMARK(WriteOneByOne_ProviderIndexed)
    ->ArgName("polygons")
    ->Arg(kPolygonsOneByOne)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
#ifdef VEL_GDAL
BENCHMARK(WriteOneByOne_OgrIndexed)
    ->ArgName("polygons")
    ->Arg(kPolygonsOneByOne)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
#endif
SHAPE_BENCH(Read_RawShapelib)->Iterations(5);
SHAPE_BENCH(Read_Provider)->Iterations(5);
SHAPE_BENCH(Open_ProviderBuildingItsIndex)->Iterations(3);
SHAPE_BENCH(Window_RawShapelibScan)->Iterations(10);
SHAPE_BENCH(Window_Provider)->Iterations(10);
SHAPE_BENCH(Window_ProviderOpenLayer)->Iterations(20);
#ifdef VEL_OGR2OGR
SHAPE_BENCH(Write_ProviderCopy)->Iterations(3);
SHAPE_BENCH(Write_Ogr2ogrCopy)->Iterations(3);
SHAPE_BENCH(Read_Ogr2ogrToMemory)->Iterations(3);
SHAPE_BENCH(Window_Ogr2ogrToMemory)->Iterations(5);
SHAPE_BENCH(Window_Ogrinfo)->Iterations(5);
#endif

}  // namespace

// Defines main, so it has to stand outside the unnamed namespace.
BENCHMARK_MAIN();
