// Mission 232's line rotation over shapefiles beside a GEOS baseline, on
// the same lines in the same run: the long box side of every Liechtenstein
// building as a two-point line, against the roads, both tiled side x side
// (shifted by 1.1 times the roads' extent), buffer 30 m, threshold 0.35,
// turns about the start. The baseline puts every road segment into a GEOS
// STRtree, takes for each line the segment nearest its start among those
// within the buffer of its envelope, applies the same turn rule and writes
// the lines through OGR. Counters give the lines written and turned, which
// must agree.

#include <CartoOps/building/LineRotate.h>

#include <Algorithm/geom/MinBox.h>
#include <Geometries/Box.h>
#include <Geometries/GeometryDestroyer.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>
#include <OverlayOps/DataStoreImport.h>
#include <OverlayOps/DataStoreSetup.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/Field.h>
#include <StoreCore/Variant.h>

#include "support/ShapeLayerReader.h"

#include "../common/ScratchFolder.h"

#include <benchmark/benchmark.h>
#include <geos_c.h>
#include <ogr_api.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Vel;

// Metres, as the coordinates are. Both benchmarks read this and the threshold below, so the two
// runs apply the same rule; a change here reaches both.
constexpr double kRotateBenchBuffer = 30.0;
// Radians, about 20 degrees. A line whose angle to the road is at most this is turned parallel to
// it, and any larger angle turns it square to it.
constexpr double kRotateBenchThreshold = 0.35;

std::string rotateBenchFolder()
{
    return BenchScratch::scratchFolder("linerotate-bench");
}

// Makes an empty line shapefile with the fields FID, code and GEOMETRY at positions 0, 1 and 2.
// rotateBenchWrite sets the code by its position, so the order of the AddField calls matters.
StoreCore::DataStore* rotateBenchCreate(const std::string& name)
{
    StoreCore::FeatureSchema* schema = StoreCore::FeatureSchema::CreateFeatureSchema(name.c_str());
    schema->AddField(0, StoreCore::Field::CreateField("FID", "", StoreCore::DataType_Int32, 10, 0, ""), true);
    schema->SetFIDColumn("FID");
    schema->AddField(1, StoreCore::Field::CreateField("code", "", StoreCore::DataType_Double, 16, 3, ""), true);
    schema->AddField(2, StoreCore::Field::CreateField("GEOMETRY", "", StoreCore::DataType_Geometry, 10, 0, ""), true);
    schema->SetGeometryColumn("GEOMETRY");
    schema->SetGeomType(Geometries::GeometryType_LineString);
    // Files left by an earlier run or iteration are removed first, since the same name is created
    // again: "turned" is made anew in each iteration of BM_LineRotate.
    for (const char* ext : {".shp", ".shx", ".dbf", ".rsi", ".cpg"})
        std::filesystem::remove(rotateBenchFolder() + "/" + name + ext);
    const std::string path = rotateBenchFolder() + "/" + name + ".shp";
    StoreCore::DataStore* store = OverlayOps::DataStoreSetup::createConnectionAndDataStore(
        StoreCore::DatastoreType_SHP, path.c_str(), name.c_str(), schema, "", StoreCore::SpatialReferenceType_Uknown,
        true, false);
    // The schema is needed only until the store exists; rotateBenchWrite asks the store for its
    // schema afterwards.
    StoreCore::FeatureSchema::DestroyFeatureSchema(schema);
    return store;
}

StoreCore::DataStore* rotateBenchOpen(const std::string& name)
{
    const std::string path = rotateBenchFolder() + "/" + name + ".shp";
    return OverlayOps::DataStoreImport::importDataStore(path.c_str(), nullptr, StoreCore::DatastoreType_SHP,
        StoreCore::Encoding_UTF8, false);
}

// One entry per line, holding its vertices as x, y pairs in drawing order. A building line has
// exactly two, the first being the point it is turned about.
typedef std::vector<std::vector<std::pair<double, double>>> RotateBenchLines;

// The tiled lines and roads, in memory and as shapefiles.
struct RotateBenchCity {
    // Store names without folder or extension, as rotateBenchOpen expects them. An empty name
    // marks a city that has not been built yet.
    std::string lines;
    std::string roads;
    RotateBenchLines lineShapes;
    RotateBenchLines roadShapes;
};

// Writes the shapes to a new shapefile and closes it, so that the benchmark can reopen it by name.
// A store that can't be created ends the program, as there would be nothing to measure.
void rotateBenchWrite(const std::string& name, const RotateBenchLines& shapes)
{
    StoreCore::DataStore* store = rotateBenchCreate(name);
    if (store == nullptr)
        std::abort();
    // Index updating is off while the features go in and is switched on again before the store is
    // released.
    store->SetUpdateSpatialIndex(false);
    for (std::size_t i = 0; i < shapes.size(); ++i) {
        StoreCore::Feature feature(-1, "", store->GetFeatureSchema());
        // The code is the shape's position in the list, the same number the GEOS baseline writes,
        // so the output lines of both can be matched one to one.
        feature.AddAttribute(1, StoreCore::Variant(double(i)));
        Geometries::LineString* line = Geometries::GeometryFactory::createLineString();
        for (const auto& point : shapes[i])
            line->appendPoint(point.first, point.second);
        feature.SetGeometry(line, true);
        store->InsertFeature(&feature);
    }
    store->SetUpdateSpatialIndex(true);
    OverlayOps::DataStoreImport::releaseDataStoreAndConnection(store, true);
}

const RotateBenchCity& rotateBenchCity(int side)
{
    // Cities are kept per side for the life of the program, so the second benchmark with the same
    // side reuses both the shapes and the files. References into a std::map stay valid when other
    // sides are added, which lets callers hold on to the result.
    static std::map<int, RotateBenchCity> made;
    RotateBenchCity& city = made[side];
    if (!city.lines.empty())
        return city;
    KernelTest::ShapeLayerReader roads(KernelTest::sharedDataFolder("liechtenstein"), "roads");
    KernelTest::ShapeLayerReader buildings(KernelTest::sharedDataFolder("liechtenstein"), "buildings");
    std::vector<KernelTest::OwnedGeometry> roadLines = roads.lines();
    auto polygons = buildings.polygons();
    // The extent of the roads alone sets the tile step; the buildings do not widen it.
    Geometries::Envelope extent;
    for (const auto& line : roadLines)
        extent.expandToInclude(line->getEnvelope());
    RotateBenchLines sides;
    for (const auto& polygon : polygons) {
        const Geometries::Box box = Algorithm::MinBox(polygon.second.get());
        // A building without a valid box gives no line, so a line's number is its place among the
        // kept lines and not the building's place in the layer.
        if (!box.isValid())
            continue;
        std::unique_ptr<Geometries::Polygon, Geometries::GeometryDestroyer> rectangle(box.toPolygon());
        const Geometries::LinearRing* ring = rectangle->getExteriorRing();
        const Geometries::Point& c0 = ring->getPoint(0);
        const Geometries::Point& c1 = ring->getPoint(1);
        const Geometries::Point& c2 = ring->getPoint(2);
        // Two neighbouring sides are enough, because opposite sides of a rectangle are equal. With
        // sides of 12 and 8 the 12 is taken; for a square the >= picks the first side.
        const bool first = Geometries::Point::Distance(c0, c1, false) >= Geometries::Point::Distance(c1, c2, false);
        const Geometries::Point& a = first ? c0 : c1;
        const Geometries::Point& b = first ? c1 : c2;
        // The coordinates are copied here, since a and b refer to points of the rectangle, which
        // is freed at the end of this pass.
        sides.push_back({{a.getX(), a.getY()}, {b.getX(), b.getY()}});
    }
    for (int j = 0; j < side; ++j) {
        for (int i = 0; i < side; ++i) {
            // The factor 1.1 leaves a gap of a tenth of the extent between the road copies: with
            // roads 10,000 m wide the second copy starts at 11,000 m, far beyond the 30 m buffer.
            const double dx = i * extent.getWidth() * 1.1;
            const double dy = j * extent.getHeight() * 1.1;
            for (const auto& line : sides)
                city.lineShapes.push_back({{line[0].first + dx, line[0].second + dy},
                    {line[1].first + dx, line[1].second + dy}});
            for (const auto& road : roadLines) {
                const auto* line = static_cast<const Geometries::LineString*>(road.get());
                std::vector<std::pair<double, double>> points;
                for (const Geometries::Point& point : line->getPoints())
                    points.emplace_back(point.getX() + dx, point.getY() + dy);
                city.roadShapes.push_back(points);
            }
        }
    }
    // The names are set only after the shapes are complete, because a non-empty name is what the
    // check at the top takes as finished.
    city.lines = "lines" + std::to_string(side);
    city.roads = "roads" + std::to_string(side);
    rotateBenchWrite(city.lines, city.lineShapes);
    rotateBenchWrite(city.roads, city.roadShapes);
    return city;
}

void BM_LineRotate(benchmark::State& state)
{
    const RotateBenchCity& city = rotateBenchCity(static_cast<int>(state.range(0)));
    long written = 0;
    // Opening the inputs, creating the output and releasing all three are kept off the clock. The
    // timed part is the set-up of the operation, process, its destruction and the count of the
    // output.
    for (auto _ : state) {
        state.PauseTiming();
        StoreCore::DataStore* roads = rotateBenchOpen(city.roads);
        StoreCore::DataStore* lines = rotateBenchOpen(city.lines);
        StoreCore::DataStore* output = rotateBenchCreate("turned");
        state.ResumeTiming();
        CartoKernel::LineRotate* op = CartoKernel::LineRotate::create();
        op->setRoadLayer(roads);
        op->setBuildingLineLayer(lines);
        op->setResultLayer(output);
        op->setBufferDis(kRotateBenchBuffer);
        op->setAngleThreshhold(kRotateBenchThreshold);
        if (!op->process())
            state.SkipWithError("line rotation failed");
        CartoKernel::LineRotate::destroy(op);
        written = output->GetFeatureCount(true);
        state.PauseTiming();
        OverlayOps::DataStoreImport::releaseDataStoreAndConnection(output, true);
        OverlayOps::DataStoreImport::releaseDataStoreAndConnection(lines, true);
        OverlayOps::DataStoreImport::releaseDataStoreAndConnection(roads, true);
        state.ResumeTiming();
    }
    state.counters["written"] = static_cast<double>(written);
}

struct RotateBenchSegment {
    double x0, y0, x1, y1;
};

// Called by the tree query once per hit. The void pointers carry no type, so the item must be what
// was inserted, a RotateBenchSegment, and data must be the hits vector given to the query.
void rotateBenchCollect(void* item, void* data)
{
    static_cast<std::vector<const RotateBenchSegment*>*>(data)->push_back(static_cast<const RotateBenchSegment*>(item));
}

// The direction of p -> q in [0, 2 pi).
double rotateBenchDirection(double px, double py, double qx, double qy)
{
    // atan2 gives -pi to pi, so negative angles are moved up a full turn: -pi/2 becomes 3 pi/2.
    // Two equal points give 0, which the turn rule below treats as lying on an axis.
    double angle = std::atan2(qy - py, qx - px);
    return angle < 0.0 ? angle + 2.0 * M_PI : angle;
}

void BM_LineRotateGeos(benchmark::State& state)
{
    const RotateBenchCity& city = rotateBenchCity(static_cast<int>(state.range(0)));
    GEOSContextHandle_t h = GEOS_init_r();
    OGRRegisterAll();
    long written = 0;
    long turned = 0;
    // The whole body is timed: cutting the roads into segments, building the tree, the search, the
    // turn and the writing through OGR. The roads and lines come from memory here, not from the
    // shapefiles.
    for (auto _ : state) {
        // The tree stores addresses of these elements, so the vector must be complete before the
        // first insert and must not grow while the tree is in use.
        std::vector<RotateBenchSegment> segments;
        for (const auto& road : city.roadShapes)
            for (std::size_t k = 0; k + 1 < road.size(); ++k)
                segments.push_back({road[k].first, road[k].second, road[k + 1].first, road[k + 1].second});
        GEOSSTRtree* tree = GEOSSTRtree_create_r(h, 10);
        std::vector<GEOSGeometry*> boxes;
        for (const RotateBenchSegment& s : segments) {
            GEOSGeometry* box = GEOSGeom_createRectangle_r(h, std::min(s.x0, s.x1), std::min(s.y0, s.y1),
                std::max(s.x0, s.x1), std::max(s.y0, s.y1));
            // The rectangles remain ours after the insert; they are collected so that they can be
            // freed once the tree is gone.
            boxes.push_back(box);
            GEOSSTRtree_insert_r(h, tree, box, const_cast<RotateBenchSegment*>(&s));
        }
        const std::string path = rotateBenchFolder() + "/turnedOgr.shp";
        std::filesystem::remove(path);
        OGRSFDriverH driver = OGRGetDriverByName("ESRI Shapefile");
        OGRDataSourceH source = OGR_Dr_CreateDataSource(driver, path.c_str(), nullptr);
        OGRLayerH layer = OGR_DS_CreateLayer(source, "turnedOgr", nullptr, wkbLineString, nullptr);
        OGRFieldDefnH field = OGR_Fld_Create("code", OFTReal);
        OGR_L_CreateField(layer, field, TRUE);
        OGR_Fld_Destroy(field);
        // Both counts restart in each iteration, so the counters describe one pass over the lines
        // and not a sum.
        written = 0;
        turned = 0;
        std::vector<const RotateBenchSegment*> hits;
        for (std::size_t i = 0; i < city.lineShapes.size(); ++i) {
            const auto& line = city.lineShapes[i];
            double x0 = line[0].first, y0 = line[0].second, x1 = line[1].first, y1 = line[1].second;
            // The query compares envelopes only. A long diagonal segment can therefore be a hit
            // through its box although the road itself runs farther away; the loop below then
            // ranks the hits by true distance to the line's start.
            GEOSGeometry* window = GEOSGeom_createRectangle_r(h, std::min(x0, x1) - kRotateBenchBuffer,
                std::min(y0, y1) - kRotateBenchBuffer, std::max(x0, x1) + kRotateBenchBuffer,
                std::max(y0, y1) + kRotateBenchBuffer);
            hits.clear();
            GEOSSTRtree_query_r(h, tree, window, rotateBenchCollect, &hits);
            GEOSGeom_destroy_r(h, window);
            const RotateBenchSegment* nearest = nullptr;
            double best = 0.0;
            for (const RotateBenchSegment* s : hits) {
                const double sx = s->x1 - s->x0, sy = s->y1 - s->y0;
                const double length = sx * sx + sy * sy;
                // Here t is the place of the start's foot along the segment, and length is the
                // squared length. For the segment (0,0)-(10,0) and the start (4,3), t is 40/100 =
                // 0.4 and d is 9. For the start (13,4), t is 1.3, cut to 1, and d is 9 + 16 = 25.
                // A segment of no length uses its first point.
                double t = length > 0.0 ? ((x0 - s->x0) * sx + (y0 - s->y0) * sy) / length : 0.0;
                t = std::max(0.0, std::min(1.0, t));
                const double fx = s->x0 + t * sx - x0, fy = s->y0 + t * sy - y0;
                const double d = fx * fx + fy * fy;
                // Squared distances give the same order as distances and save the root. On a tie
                // the hit reported first stays.
                if (nearest == nullptr || d < best) {
                    nearest = s;
                    best = d;
                }
            }
            double theta = 0.0;
            if (nearest != nullptr) {
                const double a = rotateBenchDirection(x0, y0, x1, y1);
                const double b = rotateBenchDirection(nearest->x0, nearest->y0, nearest->x1, nearest->y1);
                // c is the angle between the two as undirected lines, 0 to pi/2, so the direction
                // in which a road was drawn does not matter. delta keeps the side: below pi/2 the
                // road lies counter-clockwise of the line.
                double c = std::fabs(std::remainder(b - a, M_PI));
                double delta = std::fmod(b - a, M_PI);
                if (delta < 0.0)
                    delta += M_PI;
                const auto onAxis = [](double angle) {
                    return angle == 0.0 || angle == M_PI / 2.0 || angle == M_PI || angle == 3.0 * M_PI / 2.0;
                };
                // If the line or the road runs exactly along an axis, theta stays 0 and the line
                // is written unturned.
                if (!onAxis(a) && !onAxis(b)) {
                    // Clockwise turns are written as 2 pi minus the angle. With a = 0.2 and b =
                    // 0.5, c is 0.3 and theta 0.3, so the line ends parallel at 0.5. With b = 1.2,
                    // c is 1.0, above the threshold, and theta is 2 pi - 0.571: the line ends at
                    // -0.371, which is pi/2 from the road.
                    if (c <= kRotateBenchThreshold)
                        theta = delta < M_PI / 2.0 ? c : 2.0 * M_PI - c;
                    else
                        theta = delta < M_PI / 2.0 ? 2.0 * M_PI - (M_PI / 2.0 - c) : M_PI / 2.0 - c;
                }
            }
            if (theta != 0.0) {
                ++turned;
                const double cosine = std::cos(theta), sine = std::sin(theta);
                // The offset is taken before x1 and y1 are overwritten, as both formulas need the
                // old values. The start stays fixed and the length is kept.
                const double rx = x1 - x0, ry = y1 - y0;
                x1 = x0 + cosine * rx - sine * ry;
                y1 = y0 + sine * rx + cosine * ry;
            }
            OGRFeatureH feature = OGR_F_Create(OGR_L_GetLayerDefn(layer));
            OGR_F_SetFieldDouble(feature, 0, double(i));
            OGRGeometryH geometry = OGR_G_CreateGeometry(wkbLineString);
            OGR_G_AddPoint_2D(geometry, x0, y0);
            OGR_G_AddPoint_2D(geometry, x1, y1);
            // The feature takes over the geometry, so destroying the feature frees both and the
            // geometry must not be freed separately.
            OGR_F_SetGeometryDirectly(feature, geometry);
            if (OGR_L_CreateFeature(layer, feature) == OGRERR_NONE)
                ++written;
            OGR_F_Destroy(feature);
        }
        // Closing the source finishes the shapefile, and it falls inside the timed loop.
        OGR_DS_Destroy(source);
        GEOSSTRtree_destroy_r(h, tree);
        for (GEOSGeometry* box : boxes)
            GEOSGeom_destroy_r(h, box);
    }
    GEOS_finish_r(h);
    state.counters["written"] = static_cast<double>(written);
    state.counters["turned"] = static_cast<double>(turned);
}

} // namespace

// The argument is the side of the tiling, so 4 means 16 copies. The city is built before the timed
// loop, by whichever benchmark first asks for that side.
BENCHMARK(BM_LineRotate)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_LineRotateGeos)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_MAIN();
