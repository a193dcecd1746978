/*
 * Runs three arc operators on copied map layers and judges them by the shapefiles they leave on
 * disk. The fixture copies the layers in, creates output layers from an input's schema, and closes
 * and reopens them after the operator is destroyed, so the checks see what was really written. The
 * free functions then match input and output features by osm_id and measure ends, lengths and
 * changes through the GEOS session of the running test. Each test also repeats a run into a new
 * folder and demands equal bytes, so an operator whose output depends on anything but its input
 * fails here.
 */
#include "../RefineOpsTestSupport.h"

#include <RefineOps/TopoArc/TopoArcClassifier.h>
#include <RefineOps/TopoArc/TopoArcEndAdjuster.h>
#include <RefineOps/TopoArc/TopoArcVerticalResiver.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <RefineKernel/ArcRepair/TopoArcClassify.h>
#include <RefineKernel/TopologyVerify/TopologyCheck.h>
#include <StoreCore/LastError.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

// The roads of Liechtenstein adjusted against the land use (mission 264),
// classified for short dangles (mission 131) and revised against the
// waterways (mission 196).

namespace {

using namespace RefineOpsTestSupport;
using Vel::RefineKernel::TopoArcClassify;
using Vel::RefineOps::TopoArcClassifier;
using Vel::RefineOps::TopoArcEndAdjuster;
using Vel::RefineOps::TopoArcVerticalResiver;

// All three are lengths in the units of the layers. The distance is used by the end adjuster and
// by the reviser, and the bounds on how far an end may move are computed from it and from the
// extend value, so changing a constant moves the expectation along with the setting.
const double kEndDataDistance = 5.0;
const double kEndDataExtend = 5.0;
const double kEndDataDangle = 20.0;

using EndDataPoint = std::pair<double, double>;

// The end points of a geometry given as WKT, its lines merged where they
// meet (the written features are lines gathered arc by arc).
std::vector<EndDataPoint> endDataEnds(GeosSession& geos, const std::string& text)
{
    // Text that can't be read gives no ends rather than a failure: a null geometry skips the
    // merge, the part count stays 0 and the empty list is returned. Merging first matters because
    // a line stored as (0 0, 5 0) and (5 0, 9 0) would otherwise report the inner point 5 0 as two
    // ends; merged, it has only 0 0 and 9 0.
    std::vector<EndDataPoint> ends;
    GEOSGeometry* g = geos.read(text);
    GEOSGeometry* merged = g != nullptr ? GEOSLineMerge_r(geos.context, g) : nullptr;
    const int parts = merged != nullptr ? GEOSGetNumGeometries_r(geos.context, merged) : 0;
    for (int i = 0; i < parts; ++i) {
        // The part belongs to the merged geometry and must not be destroyed on its own.
        const GEOSGeometry* part = GEOSGetGeometryN_r(geos.context, merged, i);
        // A closed line has no ends: where it starts is the writer's choice.
        if (GEOSisClosed_r(geos.context, part) == 1)
            continue;
        // Unlike the part, the start and end points are new geometries owned by the caller, so
        // each one is destroyed in the loop, whether or not its coordinates could be read.
        for (GEOSGeometry* point : {GEOSGeomGetStartPoint_r(geos.context, part), GEOSGeomGetEndPoint_r(geos.context, part)}) {
            double x = 0, y = 0;
            if (point != nullptr && GEOSGeomGetX_r(geos.context, point, &x) == 1 && GEOSGeomGetY_r(geos.context, point, &y) == 1)
                ends.emplace_back(x, y);
            GEOSGeom_destroy_r(geos.context, point);
        }
    }
    GEOSGeom_destroy_r(geos.context, merged);
    GEOSGeom_destroy_r(geos.context, g);
    return ends;
}

// The written ends of changed features that are no input end of a feature
// with the same osm_id: the largest distance of one to the nearest such
// input end. Features written as they were are passed over: their ends may
// differ where a line touching itself is cut into other parts.
double endDataLargestMove(GeosSession& geos, DataStore* input, DataStore* output)
{
    // A multimap, because one osm_id may stand on several input features, and a written end may
    // come from any of them.
    std::multimap<std::string, std::string> shapes;
    for (const OsmFeature& feature : osmFeatures(input, nullptr))
        shapes.emplace(feature.osmId, feature.wkt);
    // For example, with input ends (0 0) and (100 0) and written ends (0 0) and (103 4), the
    // nearest distances are 0 and 5, and the answer is 5. If no written feature changed, the
    // answer stays 0.
    double largest = 0;
    for (const OsmFeature& feature : osmFeatures(output, nullptr)) {
        const auto range = shapes.equal_range(feature.osmId);
        bool same = false;
        std::vector<EndDataPoint> before;
        GEOSGeometry* g = geos.read(feature.wkt);
        // The loop goes on after a match only to finish the list of ends; the list is then unused,
        // as a feature that matches any input shape is skipped below.
        for (auto b = range.first; b != range.second; ++b) {
            GEOSGeometry* other = geos.read(b->second);
            double distance = 1e300;
            // The Hausdorff distance is taken from the vertices of each line to the other line, so
            // a vertex merely added on a straight stretch does not count as a change. The limit of
            // 1e-3 is 1 mm in metres.
            same = same || (g != nullptr && other != nullptr
                            && GEOSHausdorffDistance_r(geos.context, g, other, &distance) == 1 && distance < 1e-3);
            GEOSGeom_destroy_r(geos.context, other);
            for (const EndDataPoint& end : endDataEnds(geos, b->second))
                before.push_back(end);
        }
        GEOSGeom_destroy_r(geos.context, g);
        if (same)
            continue;
        for (const EndDataPoint& end : endDataEnds(geos, feature.wkt)) {
            // This value survives when the osm_id has no input end at all, for instance when it is
            // unknown to the input or its input lines are all closed. The answer is then 1e300,
            // which breaks the bound the callers test.
            double nearest = 1e300;
            for (const EndDataPoint& b : before)
                nearest = std::min(nearest, std::hypot(b.first - end.first, b.second - end.second));
            largest = std::max(largest, nearest);
        }
    }
    return largest;
}

// Sums over whole features, so how a road is cut into parts does not alter the total. That makes
// the kept and the removed layer comparable with the input.
double endDataLength(GeosSession& geos, DataStore* store)
{
    double length = 0;
    for (const OsmFeature& feature : osmFeatures(store, nullptr))
        length += geos.length(feature.wkt);
    return length;
}

// The ends of the store's lines within the distance of a land-use boundary.
std::size_t endDataEndsNearBoundary(GeosSession& geos, DataStore* landuse, DataStore* lines, double distance)
{
    // The boundaries are used instead of the polygons because a point deep inside a polygon has
    // distance 0 to the polygon itself and would count as near.
    std::vector<GEOSGeometry*> boundaries;
    for (const OsmFeature& feature : osmFeatures(landuse, nullptr)) {
        GEOSGeometry* polygon = geos.read(feature.wkt);
        if (polygon == nullptr)
            continue;
        // The boundary is a new geometry that does not depend on the polygon, so the polygon can
        // go right away.
        boundaries.push_back(GEOSBoundary_r(geos.context, polygon));
        GEOSGeom_destroy_r(geos.context, polygon);
    }
    // The collection takes over the boundaries in the array, so they are not destroyed one by one;
    // destroying the collection releases them all. The vector still owns only the array of
    // pointers.
    GEOSGeometry* all = GEOSGeom_createCollection_r(geos.context, GEOS_GEOMETRYCOLLECTION, boundaries.data(),
                                                    static_cast<unsigned int>(boundaries.size()));
    // Every road end is tested against the same collection, and preparing it lets GEOS reuse its
    // index instead of walking all boundaries each time.
    const GEOSPreparedGeometry* prepared = GEOSPrepare_r(geos.context, all);
    std::size_t near = 0;
    for (const OsmFeature& feature : osmFeatures(lines, nullptr)) {
        for (const EndDataPoint& end : endDataEnds(geos, feature.wkt)) {
            GEOSGeometry* point = GEOSGeom_createPointFromXY_r(geos.context, end.first, end.second);
            // GEOS answers 1 for true, 0 for false and 2 for an error, so comparing with 1 keeps
            // an error from being counted as a near end.
            near += GEOSPreparedDistanceWithin_r(geos.context, prepared, point, distance) == 1 ? 1 : 0;
            GEOSGeom_destroy_r(geos.context, point);
        }
    }
    // The prepared geometry refers to the collection, so it has to be destroyed first.
    GEOSPreparedGeom_destroy_r(geos.context, prepared);
    GEOSGeom_destroy_r(geos.context, all);
    return near;
}

// The written features whose geometry differs (by more than 1 mm) from
// every input feature of the same osm_id.
std::size_t endDataChanged(GeosSession& geos, DataStore* input, DataStore* output)
{
    // Holds the parsed input shapes, so that each is read once however many written features share
    // its osm_id. The map owns nothing by itself: the geometries are destroyed by the loop at the
    // end.
    std::multimap<std::string, GEOSGeometry*> before;
    for (const OsmFeature& feature : osmFeatures(input, nullptr))
        before.emplace(feature.osmId, geos.read(feature.wkt));
    std::size_t changed = 0;
    for (const OsmFeature& feature : osmFeatures(output, nullptr)) {
        GEOSGeometry* g = geos.read(feature.wkt);
        bool same = false;
        const auto range = before.equal_range(feature.osmId);
        // Stops at the first input shape that matches. A written geometry that can't be read skips
        // the loop and counts as changed, and so does a feature whose osm_id is not in the input.
        for (auto b = range.first; b != range.second && !same && g != nullptr; ++b) {
            double distance = 1e300;
            same = b->second != nullptr && GEOSHausdorffDistance_r(geos.context, g, b->second, &distance) == 1
                && distance < 1e-3;
        }
        changed += same ? 0 : 1;
        GEOSGeom_destroy_r(geos.context, g);
    }
    for (auto& entry : before)
        GEOSGeom_destroy_r(geos.context, entry.second);
    return changed;
}

// Each test gets its own copies of the layers and writes into subfolders of the run's folder, one
// per run, so outputs of different runs can be compared byte by byte.
class TopoArcEndRealDataTest : public RefineOpsFolderTest {
public:
    TopoArcEndRealDataTest() : RefineOpsFolderTest("refineops-enddata") {}

    void SetUp() override
    {
        RefineOpsFolderTest::SetUp();
        // Skipping in SetUp also keeps the test body from running, so the tests may rely on all
        // three layers being there.
        for (const char* name : {"roads", "landuse", "waterways"})
            if (!copySharedLayer("liechtenstein", name, liechtensteinTestWindow()))
                GTEST_SKIP() << "the Liechtenstein layers are missing";
        m_gpkg = m_data + "/liechtenstein.gpkg";
        // The waterways are not copied, so endDataSource can be asked for them only as a
        // shapefile.
        for (const char* name : {"roads", "landuse"})
            ASSERT_TRUE(copyIntoGeoPackage(m_data + "/" + name + ".shp", m_gpkg, name));
    }

    DataStore* endDataSource(const std::string& name, bool geoPackage)
    {
        return geoPackage ? openDatabaseLayer(m_gpkg, name) : openShapefile(m_data + "/" + name + ".shp");
    }

    // A new shapefile after the template in the run's folder; released by
    // endDataClose, which answers the layer opened again read-only.
    DataStore* endDataOutput(DataStore* templateStore, const std::string& out, const std::string& name)
    {
        // Called once per output layer of a run: for the second layer the folder is already there,
        // which create_directory reports by its return value and not as an error.
        std::filesystem::create_directory(out);
        DataStore* store = OverlayOps::DataStoreSetup::createConnectionAndDataStore(
            DatastoreType_SHP, (out + "/" + name + ".shp").c_str(), name.c_str(), templateStore->GetFeatureSchema(),
            templateStore->GetSpatialRef(), templateStore->GetRefFrameType(), true, false);
        EXPECT_NE(store, nullptr);
        return store;
    }
    DataStore* endDataClose(DataStore*& store, const std::string& out, const std::string& name)
    {
        // The store has to be released before anything reads the files, because the count, the
        // reopened layer and later the byte comparison all look at what is on disk.
        OverlayOps::DataStoreImport::releaseDataStoreAndConnection(store, true);
        // Counts with OGR, independently of the store that wrote the layer. An empty layer passes;
        // only a negative count fails.
        EXPECT_GE(ogrFeatureCount(out + "/" + name + ".shp", name), 0) << name;
        DataStore* reopened = openShapefile(out + "/" + name + ".shp");
        EXPECT_NE(reopened, nullptr);
        if (reopened != nullptr) {
            EXPECT_EQ(firstInvalidGeometry(reopened), "") << name;
        }
        return reopened;
    }
    // The .shp and .dbf bytes of a run's folder.
    static std::map<std::string, std::string> endDataBytes(const std::string& out)
    {
        std::map<std::string, std::string> bytes;
        for (const auto& entry : folderBytes(out)) {
            const std::string& file = entry.first;
            // The length is tested first because size() - 4 would wrap around for a shorter name
            // and compare would throw.
            if (file.size() > 4
                && (file.compare(file.size() - 4, 4, ".shp") == 0 || file.compare(file.size() - 4, 4, ".dbf") == 0))
                bytes[file] = entry.second;
        }
        return bytes;
    }

    std::string m_gpkg;
};

// Runs each mode twice on the shapefiles and the per-polygon mode once more on the GeoPackage. No
// exact result is known for real data, so the test checks what must hold for any input: every road
// present, no end moved too far, no fewer ends near a boundary than before, and the same bytes
// from equal runs.
TEST_F(TopoArcEndRealDataTest, RoadEndsAreAdjustedAgainstTheLandUse)
{
    GeosSession geos;
    const struct {
        const char* name;
        unsigned char mode;
        bool geoPackage;
    } runs[] = {{"polygon", 6, false}, {"polygon again", 6, false}, {"polygon gpkg", 6, true},
                {"whole", 0xD, false}, {"whole again", 0xD, false}};
    // Keyed by the mode as decimal text, so the runs fall under "6" and "13".
    std::map<std::string, std::map<std::string, std::string>> bytesByMode;
    int n = 0;
    for (const auto& run : runs) {
        SCOPED_TRACE(run.name);
        DataStore* roads = endDataSource("roads", run.geoPackage);
        DataStore* landuse = endDataSource("landuse", run.geoPackage);
        ASSERT_NE(roads, nullptr);
        ASSERT_NE(landuse, nullptr);
        const std::string out = m_folder + "/adjust" + std::to_string(n++);
        DataStore* roadResult = endDataOutput(roads, out, "roads_adjusted");
        DataStore* landuseResult = endDataOutput(landuse, out, "landuse_adjusted");
        TopoArcEndAdjuster* op = TopoArcEndAdjuster::create();
        op->addLineLayer(roads);
        op->addPolygonLayer(landuse);
        // Result layers are added in the order of the sources, the line layer first and then the
        // polygon layer.
        op->addResultLayer(roadResult);
        op->addResultLayer(landuseResult);
        op->setProcessMode(run.mode);
        op->setDistanceEpsilon(kEndDataDistance);
        op->setExtendEpsilon(kEndDataExtend);
        op->setTopoProcessType(63);
        op->setLinkArcStyle(7);
        ASSERT_TRUE(op->process()) << LastError::text();
        // The topology is reached through the operator, so it must be checked before the operator
        // is destroyed.
        if ((run.mode & TopoArcEndAdjuster::kWholeMode) != 0) {
            Vel::RefineKernel::TopologyCheck check;
            check.setTopology(op->getTopology());
            check.setOutPutInfoFlag(true);
            EXPECT_TRUE(check.getTopoCheckResult()) << check.getDiagnostics();
        }
        // The operator was handed both result stores, so it goes before endDataClose releases
        // them.
        TopoArcEndAdjuster::destroy(op);
        DataStore* adjusted = endDataClose(roadResult, out, "roads_adjusted");
        endDataClose(landuseResult, out, "landuse_adjusted");
        ASSERT_NE(adjusted, nullptr);
        EXPECT_EQ(featureKeysOf(adjusted, {"osm_id"}), featureKeysOf(roads, {"osm_id"}))
            << "every road is written once";
        // An end is cut back at most the distance and prolonged at most the
        // ray's accepted reach (√2 times the extend epsilon) from there.
        const double largest = endDataLargestMove(geos, roads, adjusted);
        // With 5 for both constants the bound is 5 + 1.4142 * 5, about 12.07 m; the 1e-9 only
        // absorbs rounding.
        EXPECT_LE(largest, kEndDataDistance + std::sqrt(2.0) * kEndDataExtend + 1e-9);
        // Both counts are taken against the input land use, not the written one, so the only thing
        // that differs between them is the road ends.
        const std::size_t nearBefore = endDataEndsNearBoundary(geos, landuse, roads, 1.0);
        const std::size_t nearAfter = endDataEndsNearBoundary(geos, landuse, adjusted, 1.0);
        EXPECT_GE(nearAfter, nearBefore);
        const std::size_t changed = endDataChanged(geos, roads, adjusted);
        // Few road ends end in a hook this short next to a land-use
        // boundary; per polygon some of the whole country's do (none in the
        // sanitizer build's window).
        if ((run.mode & TopoArcEndAdjuster::kWholeMode) == 0 && *liechtensteinTestWindow() == '\0') {
            EXPECT_GT(changed, 0u);
        }
        std::printf("end adjuster %s: %zu roads changed, road ends within 1 m of a land-use boundary %zu -> %zu, "
                    "largest move %.3f m\n",
                    run.name, changed, nearBefore, nearAfter, largest);
        // The first shapefile run of a mode stores its bytes and the second is compared with them.
        // The GeoPackage run is left out, as its source is another format; it is held only to the
        // geometric checks above.
        if (!run.geoPackage) {
            const std::string mode = std::to_string(run.mode);
            if (bytesByMode.count(mode) == 0)
                bytesByMode[mode] = endDataBytes(out);
            else
                EXPECT_EQ(endDataBytes(out), bytesByMode[mode]) << "two runs wrote different layers";
        }
        releaseAll();
    }
}

// Checks the classifier by bookkeeping: the dangles are noted on the fresh topology, the removed
// arcs must all be among them, and the kept and removed lengths must add up to the input.
TEST_F(TopoArcEndRealDataTest, ShortRoadDanglesAreClassifiedOut)
{
    GeosSession geos;
    std::map<std::string, std::string> firstRun;
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        DataStore* roads = endDataSource("roads", false);
        DataStore* landuse = endDataSource("landuse", false);
        ASSERT_NE(roads, nullptr);
        ASSERT_NE(landuse, nullptr);
        const std::string out = m_folder + "/classify" + std::to_string(run);
        DataStore* result = endDataOutput(roads, out, "roads_kept");
        DataStore* removedLayer = endDataOutput(roads, out, "roads_removed");
        TopoArcClassifier* op = TopoArcClassifier::create();
        op->addSourceLayer(roads);
        op->addSourceLayer(landuse);
        // Id 0 is the roads, the first source layer added. The land use takes part in the
        // topology, but its arcs are not classified.
        op->addProcessLayerID(0);
        op->setTopoProcessType(63);
        op->setLinkArcStyle(7);
        op->setProcessType(TopoArcClassify::Dangle);
        op->setLengthEpsilon(kEndDataDangle);
        op->setSelectMethod(TopoArcClassify::kSelectLessEqual);
        StoreCoreVectorT<DataStore*> removedLayers;
        removedLayers.push_back(removedLayer);
        op->setRemoveArcDataStores(removedLayers);
        ASSERT_TRUE(op->buildTopology()) << LastError::text();
        // Gathered between building and classifying, because taking out an arc can turn a
        // neighbour into a dangle. An arc that became one only that way would be missing from this
        // set and fail the check below. Arcs are compared by their full WKT, so any altered
        // coordinate also counts as a miss.
        std::set<std::string> dangles;
        for (Algorithm::TopoArc* arc : op->getTopology()->getTopoArcs())
            if (arc != nullptr && arc->getLayerID() == 0
                && TopoArcClassify::getTopoArcType(arc) == TopoArcClassify::Dangle)
                dangles.insert(wktOf(arc->getLineString()));
        ASSERT_TRUE(op->processClassify());
        // The removed arcs have to be read here, before the export: exporting empties the kernel's
        // list, as is checked after it. The list is filled at all only because a removed-arc layer
        // was set.
        double removedArcLength = 0;
        std::size_t removedArcs = 0;
        for (Algorithm::TopoArc* arc : op->getKernel()->getRemoveArcs()) {
            ASSERT_NE(arc, nullptr);
            const double length = arc->getLineString()->getLength();
            EXPECT_LE(length, kEndDataDangle + 1e-9);
            EXPECT_EQ(dangles.count(wktOf(arc->getLineString())), 1u) << "not a dangle of the built topology";
            removedArcLength += length;
            ++removedArcs;
        }
        // Without this the checks in the loop would pass even if nothing had been removed.
        EXPECT_GT(removedArcs, 0u);
        StoreCoreVectorT<DataStore*> results;
        results.push_back(result);
        ASSERT_TRUE(op->exportResultData(results)) << LastError::text();
        EXPECT_TRUE(op->getKernel()->getRemoveArcs().empty());
        // Fetched while the operator still exists, since the list of removed-arc layers is reached
        // through it.
        removedLayer = op->getRemoveArcDataStores()[0];
        TopoArcClassifier::destroy(op);
        DataStore* kept = endDataClose(result, out, "roads_kept");
        DataStore* removed = endDataClose(removedLayer, out, "roads_removed");
        ASSERT_NE(kept, nullptr);
        ASSERT_NE(removed, nullptr);
        const double input = endDataLength(geos, roads);
        const double keptLength = endDataLength(geos, kept);
        const double removedLength = endDataLength(geos, removed);
        // The tolerance grows with the input: for 1,000,000 m of roads it is 1 mm. Both sides are
        // independent, one summed from the arcs in memory and the other from the reopened
        // shapefile.
        EXPECT_NEAR(removedLength, removedArcLength, 1e-9 * input) << "the removed-arc layer holds the removed arcs";
        // A road arc lost by the export makes the sum too short, and one written to both layers
        // makes it too long.
        EXPECT_NEAR(keptLength + removedLength, input, 1e-9 * input);
        std::printf("classifier: %zu dangles of at most %.0f m removed, %.1f of %.1f m\n", removedArcs,
                    kEndDataDangle, removedLength, input);
        if (run == 0)
            firstRun = endDataBytes(out);
        else
            EXPECT_EQ(endDataBytes(out), firstRun) << "two runs wrote different layers";
        releaseAll();
    }
}

// The roads may change within the distance and the waterways must not change at all, which shows
// that only one side is revised.
TEST_F(TopoArcEndRealDataTest, RoadBranchesAreRevisedAgainstTheWaterways)
{
    GeosSession geos;
    std::map<std::string, std::string> firstRun;
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        DataStore* roads = endDataSource("roads", false);
        DataStore* waterways = endDataSource("waterways", false);
        ASSERT_NE(roads, nullptr);
        ASSERT_NE(waterways, nullptr);
        const std::string out = m_folder + "/revise" + std::to_string(run);
        DataStore* roadResult = endDataOutput(roads, out, "roads_revised");
        DataStore* waterResult = endDataOutput(waterways, out, "waterways_revised");
        TopoArcVerticalResiver* op = TopoArcVerticalResiver::create();
        op->addSourceLayer(roads);
        op->addSourceLayer(waterways);
        // Id 1 is the waterways, the second source layer added; this is the layer expected to come
        // out unchanged.
        op->addResLayerID(1);
        op->setDistanceEpsilon(kEndDataDistance);
        op->setTopoProcessType(63);
        op->setLinkArcStyle(7);
        ASSERT_TRUE(op->process()) << LastError::text();
        StoreCoreVectorT<DataStore*> results;
        // The results follow the order of the source layers, so that each layer's features land in
        // a store with its own schema.
        results.push_back(roadResult);
        results.push_back(waterResult);
        ASSERT_TRUE(op->exportResultData(results)) << LastError::text();
        TopoArcVerticalResiver::destroy(op);
        DataStore* revised = endDataClose(roadResult, out, "roads_revised");
        DataStore* water = endDataClose(waterResult, out, "waterways_revised");
        ASSERT_NE(revised, nullptr);
        ASSERT_NE(water, nullptr);
        EXPECT_EQ(featureKeysOf(revised, {"osm_id"}), featureKeysOf(roads, {"osm_id"}));
        const double largest = endDataLargestMove(geos, roads, revised);
        // No extend value is set in this test, so the bound is the distance alone, 5 m, and not
        // the 12.07 m of the end adjuster.
        EXPECT_LE(largest, kEndDataDistance + 1e-9);
        EXPECT_EQ(endDataChanged(geos, waterways, water), 0u) << "the waterways changed";
        const std::size_t revisedRoads = endDataChanged(geos, roads, revised);
        // Makes sure the bound above was tested on real moves: with no changed road the largest
        // move would be 0 and pass.
        EXPECT_GT(revisedRoads, 0u);
        std::printf("end reviser: %zu roads revised, largest end move %.3f m\n", revisedRoads, largest);
        if (run == 0)
            firstRun = endDataBytes(out);
        else
            EXPECT_EQ(endDataBytes(out), firstRun) << "two runs wrote different layers";
        releaseAll();
    }
}

} // namespace
