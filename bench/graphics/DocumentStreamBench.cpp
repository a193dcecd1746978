// The real-data document of five layers (the Liechtenstein roads,
// waterways, buildings and landuse and the Czech parcels) saved and loaded
// as XML and as SQLite through GraphicsKitStream, beside ogr2ogr writing the
// same five shapefile layers as GeoPackage and as GML in the same run.
// Target: each at most 1x its GDAL peer.

#include "support/ShapeLayerReader.h"

#include <GraphicsKit/Context/Context_Vel_Underground.h>
#include <GraphicsKit/Document/DrawLayer/DrawLayer.h>
#include <GraphicsKit/Document/DrawLayerFactory.h>
#include <GraphicsKit/Document/GraphicsList.h>
#include <GraphicsKit/Objects/DrawObjectFactory.h>
#include <GraphicsKit/Stream/GraphicsKitStream/GraphicsKitStream.h>
#include <GraphicsKit/Styles/LineProperties.h>
#include <GraphicsKit/Styles/PropertyFactory.h>
#include <GraphicsKit/Styles/PropertyPool.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace Vel;
using namespace Vel::GraphicsKit;

// Saves and loads one shared document through GraphicsKitStream, and times ogr2ogr on copies of
// the same shapefiles. docBenchScene builds the document and a scratch folder on first use and
// hands the same scene to later callers. docBenchPath goes through it, so asking for a path is
// enough to set everything up. The load benchmarks write their input file before the timed loop
// and so do not depend on a save benchmark having run.
struct DocBenchLayer {
    const char* folder;
    const char* file;
    bool lines;
};
const DocBenchLayer kDocBenchLayers[] = {{"liechtenstein", "roads", true},
                                         {"liechtenstein", "waterways", true},
                                         {"liechtenstein", "buildings", false},
                                         {"liechtenstein", "landuse", false},
                                         {"cadastre-cz", "parcely", false}};

struct DocBenchScene {
    GraphicsList* list = nullptr;
    std::filesystem::path scratch;
};

DocBenchScene& docBenchScene()
{
    static DocBenchScene* scene = nullptr;
    if (scene)
        return *scene;
    scene = new DocBenchScene();
    Context_Vel_Underground::getPropertyPoolManager()->setUsePool(true);
    // mkdtemp replaces the six X characters in place, hence the writable string. If it fails,
    // scratch stays empty and docBenchPath yields a bare file name, relative to the working
    // directory.
    std::string pattern = (std::filesystem::temp_directory_path() / "document-stream-bench-XXXXXX").string();
    if (mkdtemp(&pattern[0]))
        scene->scratch = pattern;
    scene->list = GraphicsList::create();
    scene->list->clearLayers();
    // Identifiers run on across the layers instead of restarting, so no two objects of the
    // document share one.
    int id = 1;
    for (const DocBenchLayer& source : kDocBenchLayers) {
        KernelTest::ShapeLayerReader reader(KernelTest::sharedDataFolder(source.folder), source.file);
        // ogr2ogr reads its own copy of the same files.
        for (const char* ext : {".shp", ".shx", ".dbf", ".prj", ".cpg"}) {
            // The error code overload keeps an absent side file, such as a .cpg, from throwing.
            std::error_code ignored;
            std::filesystem::copy_file(KernelTest::sharedDataFolder(source.folder) + "/" + source.file + ext,
                                       scene->scratch / (std::string(source.file) + ext), ignored);
        }
        GraphicsProperties* style = PropertyFactory::createGraphicsProperties();
        style->setLineProperties(PropertyFactory::createLineProperties(), true, true);
        DrawLayer* layer = DrawLayerFactory::createDrawLayer();
        layer->setName(source.file);
        for (int r = 0; r < reader.count(); ++r) {
            if (source.lines) {
                // A line record can hold several parts, and each becomes an object with its own
                // identifier. release() takes the geometry out of its smart pointer, so it is not
                // freed when the parts go out of scope.
                for (auto& part : reader.linesOf(r)) {
                    DrawObject* object = DrawObjectFactory::createDrawLine();
                    object->setGeometry(part.release(), true);
                    object->setID(id++);
                    object->setGraphicsProperties(style, false);
                    layer->add(object, true, true);
                }
            } else if (auto polygon = reader.polygon(r)) {
                // A record that yields no polygon is passed over without using up an identifier.
                DrawObject* object = DrawObjectFactory::createDrawPolygon();
                object->setGeometry(polygon.release(), true);
                object->setID(id++);
                object->setGraphicsProperties(style, false);
                layer->add(object, true, true);
            }
        }
        // One style serves the whole layer and is destroyed only after the last object has been
        // given it.
        PropertyFactory::destroyProperties(style, true);
        scene->list->addLayer(layer, true);
    }
    scene->list->setActiveLayer(scene->list->getLayer(0));
    return *scene;
}

std::string docBenchPath(const char* name) { return (docBenchScene().scratch / name).string(); }

void BM_DocumentXmlSave(benchmark::State& state)
{
    GraphicsList* list = docBenchScene().list;
    // Passes write to the same path, so from the second one on the file already exists.
    const std::string path = docBenchPath("doc.xml");
    for (auto _ : state)
        benchmark::DoNotOptimize(GraphicsKitStream::saveToXML(path.c_str(), list));
}

void BM_DocumentXmlLoad(benchmark::State& state)
{
    const std::string path = docBenchPath("doc.xml");
    GraphicsKitStream::saveToXML(path.c_str(), docBenchScene().list);
    for (auto _ : state) {
        // Starts null on each pass and receives the loaded document. That is destroyed with the
        // clock stopped, so teardown does not count as loading.
        GraphicsList* read = nullptr;
        GraphicsKitStream::loadFromXML(path.c_str(), read);
        state.PauseTiming();
        GraphicsList::destroy(read);
        state.ResumeTiming();
    }
}

void BM_DocumentSqliteSave(benchmark::State& state)
{
    GraphicsList* list = docBenchScene().list;
    const std::string path = docBenchPath("doc.sqlite");
    for (auto _ : state)
        benchmark::DoNotOptimize(GraphicsKitStream::saveGraphicsListToSqlite(path.c_str(), list));
}

void BM_DocumentSqliteLoad(benchmark::State& state)
{
    const std::string path = docBenchPath("doc.sqlite");
    GraphicsKitStream::saveGraphicsListToSqlite(path.c_str(), docBenchScene().list);
    for (auto _ : state) {
        GraphicsList* read = nullptr;
        GraphicsKitStream::loadGraphicsListFromSqlite(path.c_str(), read);
        state.PauseTiming();
        // Without this, each pass would leave a whole document in memory.
        GraphicsList::destroy(read);
        state.ResumeTiming();
    }
}

// The five layers written by ogr2ogr into one file of the format.
void docBenchOgr(benchmark::State& state, const char* format, const char* name)
{
    // Called for its side effect: the scene and the shapefile copies are made before timing
    // starts.
    docBenchScene();
    const std::string out = docBenchPath(name);
    for (auto _ : state) {
        // Starting with no output file keeps a pass from appending to what the previous one wrote.
        // A missing file is no error for remove, so the first pass needs no special case.
        std::filesystem::remove(out);
        for (const DocBenchLayer& source : kDocBenchLayers) {
            // std::system waits for the command to end, so one pass includes five program starts
            // besides the reading and writing. The single quotes keep a path with spaces in one
            // piece.
            const std::string command = std::string("ogr2ogr -f ") + format + " -append '" + out + "' '"
                + docBenchPath((std::string(source.file) + ".shp").c_str()) + "' >/dev/null 2>&1";
            benchmark::DoNotOptimize(std::system(command.c_str()));
        }
    }
}

void BM_OgrGpkgWrite(benchmark::State& state) { docBenchOgr(state, "GPKG", "ogr.gpkg"); }
void BM_OgrGmlWrite(benchmark::State& state) { docBenchOgr(state, "GML", "ogr.gml"); }

// Benchmarks run in the order registered, which puts each ogr2ogr run right after the save and
// load of its counterpart format.
BENCHMARK(BM_DocumentXmlSave)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DocumentXmlLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OgrGmlWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DocumentSqliteSave)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DocumentSqliteLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OgrGpkgWrite)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
