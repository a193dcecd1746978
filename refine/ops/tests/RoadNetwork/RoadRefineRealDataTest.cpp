/*
 * Runs three road operators on real map data and checks their results with GEOS, independently of
 * the operators' own code. The fixture copies the source layers into a work folder and repeats
 * them in one GeoPackage, so a test can open the same layer from either format through source().
 * Each test writes a shapefile, reads it back with refineRealFeatures(), measures it against the
 * input, and repeats the run to compare the bytes. The stores stay open for the geometric checks;
 * releaseAll() comes before the file is counted with ogrFeatureCount() or read as bytes.
 */
#include "../RefineOpsTestSupport.h"

#include <RefineOps/RoadNetwork/OverpassCoverIdentifier.h>
#include <RefineOps/RoadNetwork/RoadAttributeLinker.h>
#include <RefineOps/RoadNetwork/RoadNetworkNormalizer.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <OverlayOps/DataSpatialCheck.h>
#include <StoreCore/LastError.h>

#include <map>
#include <set>
#include <string>
#include <vector>

// The roads of Liechtenstein normalised against its waterways, overpass
// covers over its roads and land use within its municipalities, and its
// roads linked by highway class and name; read from shapefiles and from a
// GeoPackage.

namespace {

using namespace RefineOpsTestSupport;
using Vel::RefineOps::OverpassCoverIdentifier;
using Vel::RefineOps::RoadAttributeLinker;
using Vel::RefineOps::RoadNetworkNormalizer;

// The sanitizer build reads a window of the data, once, and each test
// reads one store format there (both formats are read across the tests).
#if defined(__SANITIZE_ADDRESS__)
const char* const kRefineRealWindow = "539000 5217000 541500 5220000";
// Used by the test loops to drop combinations: the normalising test keeps shapefile with mode 1
// and GeoPackage with mode 2, the cover test keeps GeoPackage, and the linking test keeps
// shapefile.
const bool kRefineRealSanitized = true;
#else
const char* const kRefineRealWindow = "";
const bool kRefineRealSanitized = false;
#endif

// Serves twice: as the operators' fuzzy tolerance and as the slack the checks grant for it, so
// changing it moves both together.
const double kRefineRealFuzzy = 0.001;
// Given to the normaliser as its distance epsilon and used again for the bound that the moved
// roads are measured against.
const double kRefineRealDistance = 5.0;

// GEOS with the directed Hausdorff distance.
struct RefineRealGeos : GeosSession {
    // The greatest distance from a point of `from` (densified to a metre)
    // to `to`: the directed Hausdorff distance.
    double directedHausdorff(const std::string& from, const std::string& to)
    {
        // Both geometries belong to this function and are destroyed at its end, after the last
        // distance is taken.
        GEOSGeometry* a = read(from);
        GEOSGeometry* b = read(to);
        // A geometry that can't be read gives 1e300, which exceeds every bound used here, so the
        // road counts as too far instead of passing with distance 0.
        double worst = a == nullptr || b == nullptr ? 1e300 : 0;
        // The farthest point may lie inside a segment, so vertices alone are not enough. With
        // samples at most 1 m apart, no point of the line is more than 0.5 m from a sample, and
        // the result can fall short of the true maximum by no more than that.
        GEOSGeometry* dense = a != nullptr ? GEOSDensify_r(context, a, 1.0) : nullptr;
        if (dense != nullptr && b != nullptr) {
            // A single line reports one part, itself, so lines and multi-lines take the same path.
            // The parts and their coordinate sequences belong to `dense` and are not destroyed
            // separately.
            for (int part = 0; part < GEOSGetNumGeometries_r(context, dense); ++part) {
                const GEOSCoordSequence* seq =
                    GEOSGeom_getCoordSeq_r(context, GEOSGetGeometryN_r(context, dense, part));
                unsigned size = 0;
                GEOSCoordSeq_getSize_r(context, seq, &size);
                for (unsigned i = 0; i < size; ++i) {
                    double x = 0, y = 0, d = 0;
                    GEOSCoordSeq_getXY_r(context, seq, i, &x, &y);
                    // GEOS measures between geometries, so each sample becomes a temporary point,
                    // destroyed within the same pass of the loop.
                    GEOSGeometry* p = GEOSGeom_createPointFromXY_r(context, x, y);
                    GEOSDistance_r(context, p, b, &d);
                    worst = std::max(worst, d);
                    GEOSGeom_destroy_r(context, p);
                }
            }
        }
        GEOSGeom_destroy_r(context, dense);
        GEOSGeom_destroy_r(context, a);
        GEOSGeom_destroy_r(context, b);
        return worst;
    }
};

// The written features: geometry WKT and the texts of the fields asked for.
struct RefineRealFeature {
    std::string wkt;
    // Parallel to the requested names: texts[i] belongs to fields[i]. An empty string stands for a
    // field that is not in the schema, not set on the feature or without text.
    std::vector<std::string> texts;
};

// Reads the whole store into memory in its reading order. It rewinds before and after, so it can
// be called on a store that has been read already and leaves it ready for the next reader. The
// store must not be null.
std::vector<RefineRealFeature> refineRealFeatures(DataStore* store, const std::vector<std::string>& fields)
{
    std::vector<RefineRealFeature> features;
    store->ResetReading();
    while (Feature* feature = store->GetNextFeature()) {
        RefineRealFeature f;
        f.wkt = wktOf(feature->GetGeometry());
        for (const std::string& field : fields) {
            // A field missing from the schema gives a negative index. The index and find() are
            // both tested before at(), so at() is reached only for an attribute that the feature
            // holds.
            const int key = store->GetFeatureSchema()->GetFieldIndex(field.c_str());
            const char* text = key >= 0 && feature->Attributemap().find(key)
                                   ? feature->Attributemap().at(key).toString()
                                   : nullptr;
            // The text is copied into a string while the feature still exists; the feature is
            // destroyed at the end of this pass.
            f.texts.push_back(text != nullptr ? text : "");
        }
        features.push_back(f);
        Feature::DestroyFeature(feature);
    }
    store->ResetReading();
    return features;
}

// Fixture that prepares the data once for each test: shapefiles in m_data, and the same roads,
// waterways and land use as layers of one GeoPackage. The municipalities stay a shapefile only, so
// tests open them directly and not through source().
class RoadRefineRealDataTest : public RefineOpsFolderTest {
public:
    RoadRefineRealDataTest() : RefineOpsFolderTest("refineops-refinereal") {}

    void SetUp() override
    {
        RefineOpsFolderTest::SetUp();
        // GTEST_SKIP leaves SetUp at the first layer that can't be copied, and GoogleTest then
        // does not run the test body, so the tests can rely on all three layers.
        for (const char* layer : {"roads", "waterways", "landuse"})
            if (!copySharedLayer("liechtenstein", layer, kRefineRealWindow))
                GTEST_SKIP() << "the Liechtenstein " << layer << " are missing";
        // With -spat, ogr2ogr selects the features that touch the box but does not clip them, so a
        // municipality on the edge of the window keeps its full outline. The trailing space
        // separates the option from the -where that follows.
        const std::string window = *kRefineRealWindow != '\0' ? std::string("-spat ") + kRefineRealWindow + " " : "";
        commandOutput("ogr2ogr -q " + window + "-where \"admin_leve = '8'\" '" + m_data + "/municipalities.shp' '"
                      + VEL_SHARED_DATA_DIR + "/liechtenstein/admin.shp' 2>&1");
        // The text returned by the command is not examined; the existence of the output file
        // decides whether the extraction worked.
        ASSERT_TRUE(std::filesystem::exists(m_data + "/municipalities.shp"));
        m_gpkg = m_data + "/liechtenstein.gpkg";
        // Every layer goes into the same file under its own name, which is the name source() later
        // asks for.
        for (const char* layer : {"roads", "waterways", "landuse"})
            ASSERT_TRUE(copyIntoGeoPackage(m_data + "/" + layer + ".shp", m_gpkg, layer));
    }

    // Opens a layer by the same name in either format. A layer made later, such as the junction
    // covers, must first be copied into the GeoPackage to be found there.
    DataStore* source(bool geoPackage, const std::string& layer)
    {
        return geoPackage ? openDatabaseLayer(m_gpkg, layer) : openShapefile(m_data + "/" + layer + ".shp");
    }

    // Polygons over the roads where overpass covers can be found: the roads
    // buffered 4 m, with a 12 m square round every fourth four-spoke
    // junction cut out ("road_area", one feature), and those squares
    // ("junction_covers"). True when both layers are there.
    bool makeCoverLayers()
    {
        // Buffers, dissolves and cuts the roads with GEOS, while the junction positions come from
        // the topology that DataSpatialCheck builds over the same roads. Both results are written
        // as layers for the tests to reopen by name.
        DataStore* roads = openShapefile(m_data + "/roads.shp");
        if (roads == nullptr)
            return false;
        RefineRealGeos geos;
        std::vector<GEOSGeometry*> buffers;
        for (const RefineRealFeature& f : refineRealFeatures(roads, {})) {
            GEOSGeometry* line = geos.read(f.wkt);
            if (line != nullptr)
                buffers.push_back(GEOSBuffer_r(geos.context, line, 4.0, 4));
            GEOSGeom_destroy_r(geos.context, line);
        }
        // The collection takes ownership of the buffers, so destroying it frees them too; they
        // must not be destroyed one by one.
        GEOSGeometry* all = GEOSGeom_createCollection_r(geos.context, GEOS_GEOMETRYCOLLECTION, buffers.data(),
                                                        static_cast<unsigned>(buffers.size()));
        // Dissolves the overlapping buffers of neighbouring roads into one geometry, which is what
        // lets the road area be written as a single feature.
        GEOSGeometry* area = GEOSUnaryUnion_r(geos.context, all);
        GEOSGeom_destroy_r(geos.context, all);
        OverlayOps::DataSpatialCheck* check = OverlayOps::DataSpatialCheck::create();
        check->addOriginDataStore(roads);
        check->buildTopology(nullptr, false);
        std::vector<TextRow> covers;
        // Counts the four-spoke nodes only, not all nodes, since it picks every fourth of them.
        std::size_t junctions = 0;
        Algorithm::Topology* topology = check->getTopology();
        for (std::size_t i = 0; topology != nullptr && i < topology->getTopoNodesSize(); ++i) {
            const Algorithm::TopoNode* node = topology->getTopoNode(i);
            // The order of the tests matters: the counter advances only once a node is known to
            // have four spokes. With ten such junctions, those counted 0, 4 and 8 get a cover,
            // which makes three covers.
            if (node == nullptr || node->getArcSpokeSize() != 4 || junctions++ % 4 != 0)
                continue;
            const double x = node->getPoint().getX(), y = node->getPoint().getY();
            // A closed ring reaching 6 m to each side of the node: a node at (100, 200) gives x
            // from 94 to 106 and y from 194 to 206. The first corner is repeated at the end
            // because a WKT polygon ring has to close.
            covers.push_back({"POLYGON ((" + std::to_string(x - 6) + " " + std::to_string(y - 6) + ", "
                                  + std::to_string(x + 6) + " " + std::to_string(y - 6) + ", " + std::to_string(x + 6)
                                  + " " + std::to_string(y + 6) + ", " + std::to_string(x - 6) + " "
                                  + std::to_string(y + 6) + ", " + std::to_string(x - 6) + " "
                                  + std::to_string(y - 6) + "))",
                              {"cover"}});
        }
        // The nodes are read from the topology obtained from `check`, so it is destroyed only
        // after the loop. The covers hold plain text and coordinates and outlive it.
        OverlayOps::DataSpatialCheck::destroy(check);
        std::vector<GEOSGeometry*> squares;
        for (const TextRow& cover : covers)
            squares.push_back(geos.read(cover.wkt));
        // As with the buffers, the multipolygon now owns the squares.
        GEOSGeometry* squareSet = GEOSGeom_createCollection_r(geos.context, GEOS_MULTIPOLYGON, squares.data(),
                                                              static_cast<unsigned>(squares.size()));
        // Cutting the squares out leaves holes where the covers lie, so the road area and the
        // covers meet along edges without sharing any area.
        GEOSGeometry* cut = GEOSDifference_r(geos.context, area, squareSet);
        GEOSWKTWriter* writer = GEOSWKTWriter_create_r(geos.context);
        char* text = GEOSWKTWriter_write_r(geos.context, writer, cut);
        // The writer's text is GEOS memory, so it is copied into a string before GEOSFree_r
        // releases it.
        const std::string areaText = text != nullptr ? text : "";
        GEOSFree_r(geos.context, text);
        GEOSWKTWriter_destroy_r(geos.context, writer);
        GEOSGeom_destroy_r(geos.context, cut);
        GEOSGeom_destroy_r(geos.context, squareSet);
        GEOSGeom_destroy_r(geos.context, area);
        const bool made = textLayer("junction_covers", Geometries::GeometryType_Polygon, {"NAME"}, covers) != nullptr
                          && textLayer("road_area", Geometries::GeometryType_Polygon, {"NAME"},
                                       {{areaText, {"road area"}}})
                                 != nullptr;
        // The layer pointers are not kept: the tests open the layers again by name. The release
        // also takes in the roads opened at the top.
        releaseAll();
        // Without a single cover the operator would have nothing to find, so an empty list counts
        // as failure even when both layers were written.
        return made && !covers.empty();
    }

    // The bytes of a written shapefile.
    std::string shapefileBytes(const std::string& name)
    {
        // Joins geometry (.shp) and attributes (.dbf) into one string, so a single comparison
        // covers both. The tests call it after releaseAll().
        auto bytes = folderBytes(m_folder);
        return bytes[name + ".shp"] + bytes[name + ".dbf"];
    }

    // Path of the GeoPackage, set in SetUp() and read by source().
    std::string m_gpkg;
};

// Both modes: every road is written once, valid, and near the road it came
// from: within the distance tolerance (plus the build's fuzzy tolerance)
// when attached to the restrict lines; within twice that after the
// junction repair, where an end the kernel moved within the distance can
// be moved again by a second case at its new place (up to 9.4 m here).
TEST_F(RoadRefineRealDataTest, RoadsNormalisedAgainstTheWaterways)
{
    for (bool geoPackage : {false, true}) {
        for (unsigned char mode : {1, 2}) {
            // Leaves two of the four combinations in a sanitizer build, shapefile with mode 1 and
            // GeoPackage with mode 2, so both formats and both modes are still run.
            if (kRefineRealSanitized && geoPackage != (mode == 2))
                continue;
            SCOPED_TRACE(std::string(geoPackage ? "GeoPackage" : "shapefile") + " mode " + std::to_string(mode));
            // Mode 1 is the junction repair and gets twice the distance: 2 * (5 + 0.001) = 10.002
            // m. Mode 2, the attaching to the restrict lines, gets 5.001 m. The 1e-9 absorbs
            // rounding in the measured distance.
            const double bound = (mode == 1 ? 2 : 1) * (kRefineRealDistance + kRefineRealFuzzy) + 1e-9;
            std::vector<std::string> runs;
            // The same work is done twice from freshly opened stores, so that any dependence on
            // memory layout or leftover state shows as a difference in the bytes.
            for (int run = 0; run < 2; ++run) {
                DataStore* roads = source(geoPackage, "roads");
                DataStore* waterways = source(geoPackage, "waterways");
                ASSERT_NE(roads, nullptr);
                ASSERT_NE(waterways, nullptr);
                const std::string name = std::string(geoPackage ? "gpkg" : "shp") + "_norm" + std::to_string(mode)
                                         + "_" + std::to_string(run);
                // The result takes its fields from the roads, so each written road carries the
                // osm_id by which it is matched to its source below.
                DataStore* result = emptyLike(roads, m_folder + "/" + name + ".shp");
                RoadNetworkNormalizer* op = RoadNetworkNormalizer::create();
                op->addLineSourceLayer(roads);
                op->addRistrictLineLayer(waterways);
                op->addOutputLayer(result);
                op->setFuzzyTolerance(kRefineRealFuzzy);
                op->setDistanceEpsilon(kRefineRealDistance);
                op->setAngleEpsilon(0.3);
                op->setProcessMode(mode);
                // The steps build on each other: topology first, then the processing, then the
                // export that fills `result`. An ASSERT stops at the first that fails, as the
                // later ones would have nothing to work on.
                ASSERT_TRUE(op->buildTopology()) << LastError::text();
                ASSERT_TRUE(op->process()) << LastError::text();
                ASSERT_TRUE(op->exportResultData()) << LastError::text();
                // Only the operator ends here. The roads and the result are still read below, so
                // releaseAll() must wait until those checks are done.
                RoadNetworkNormalizer::destroy(op);

                // Source geometry by osm_id, against which every written road is looked up and
                // measured.
                std::map<std::string, std::string> input;
                for (const RefineRealFeature& f : refineRealFeatures(roads, {"osm_id"}))
                    input[f.texts[0]] = f.wkt;
                const auto written = refineRealFeatures(result, {"osm_id"});
                // Some roads may be dropped, but not a tenth or more: for 1000 source ids at least
                // 901 roads must be written.
                EXPECT_GT(written.size(), input.size() * 9 / 10);
                std::set<std::string> seen;
                // Totals are kept instead of an expectation per road, so a failing run gives one
                // message per kind of fault and not thousands.
                std::size_t twice = 0, strangers = 0, far = 0;
                double worst = 0;
                RefineRealGeos geos;
                for (const RefineRealFeature& f : written) {
                    // insert() reports false in `second` when the id was already there, so each
                    // repeat adds one.
                    twice += seen.insert(f.texts[0]).second ? 0 : 1;
                    const auto from = input.find(f.texts[0]);
                    // A road without a source has no geometry to compare with, so it is counted
                    // and left out of the distance check.
                    if (from == input.end()) {
                        ++strangers;
                        continue;
                    }
                    // Sampling every metre is slow, and a second run with identical bytes has
                    // identical distances, so only the first run is measured.
                    if (run == 0) {
                        const double d = geos.directedHausdorff(f.wkt, from->second);
                        worst = std::max(worst, d);
                        far += d > bound ? 1 : 0;
                    }
                }
                // Stored with the test result under a name that differs per format, mode and run.
                // The second run takes no distances and records 0.
                RecordProperty("WorstDistance" + name, std::to_string(worst));
                EXPECT_EQ(twice, 0u) << "roads written twice";
                EXPECT_EQ(strangers, 0u) << "written roads of no source road";
                EXPECT_EQ(far, 0u) << "roads moved beyond the distance; the worst by " << worst;
                EXPECT_EQ(firstInvalidGeometry(result), "");
                releaseAll();
                // Counts the features through a separate reader, which shows that the closed file
                // is complete and readable outside this library.
                EXPECT_EQ(ogrFeatureCount(m_folder + "/" + name + ".shp", name), static_cast<long>(written.size()));
                runs.push_back(shapefileBytes(name));
#if defined(__SANITIZE_ADDRESS__)
                break;
#endif
            }
            // A sanitizer build leaves the loop after one run, so there is nothing to compare
            // then.
            if (runs.size() == 2) {
                EXPECT_EQ(runs[0], runs[1]) << "two runs differ";
            }
        }
    }
}

// The covers found within the municipalities are valid polygons inside
// their municipality (up to the fuzzy tolerance) with its name.
TEST_F(RoadRefineRealDataTest, OverpassCoversWithinTheMunicipalities)
{
    // Must come before the copying below and before source() is asked for either of these layers.
    ASSERT_TRUE(makeCoverLayers());
    for (const char* layer : {"junction_covers", "road_area"})
        ASSERT_TRUE(copyIntoGeoPackage(m_data + "/" + layer + ".shp", m_gpkg, layer));
    for (bool geoPackage : {false, true}) {
        if (kRefineRealSanitized && !geoPackage)
            continue;
        SCOPED_TRACE(geoPackage ? "GeoPackage" : "shapefile");
        std::vector<std::string> runs;
        for (int run = 0; run < 2; ++run) {
            DataStore* roads = source(geoPackage, "roads");
            DataStore* landuse = source(geoPackage, "landuse");
            DataStore* covers = source(geoPackage, "junction_covers");
            DataStore* roadArea = source(geoPackage, "road_area");
            ASSERT_NE(covers, nullptr);
            ASSERT_NE(roadArea, nullptr);
            DataStore* municipalities = openShapefile(m_data + "/municipalities.shp");
            ASSERT_NE(roads, nullptr);
            ASSERT_NE(landuse, nullptr);
            ASSERT_NE(municipalities, nullptr);
            const std::string name = std::string(geoPackage ? "gpkg" : "shp") + "_covers" + std::to_string(run);
            // Made like the municipalities, so that the covers found have a `name` field to take
            // their municipality's name.
            DataStore* output = emptyLike(municipalities, m_folder + "/" + name + ".shp");
            OverpassCoverIdentifier* op = OverpassCoverIdentifier::create();
            op->addLineSourceLayer(roads);
            op->addPolygonSourceLayer(landuse);
            // The squares made over the junctions go in as ordinary polygon sources next to the
            // land use and the road area; nothing marks them as covers for the operator.
            op->addPolygonSourceLayer(covers);
            op->addPolygonSourceLayer(roadArea);
            op->addAndPolygonSourceLayer(municipalities);
            op->setOutputLayer(output);
            op->setFuzzyTolerance(kRefineRealFuzzy);
            op->setDistanceEpsilon_Source(8.0);
            op->setLenghtEpsilon_Source(1.3);
            op->setAngleEpsilon_Source(0.2);
            ASSERT_TRUE(op->buildTopology()) << LastError::text();
            ASSERT_TRUE(op->process()) << LastError::text();
            OverpassCoverIdentifier::destroy(op);

            RefineRealGeos geos;
            // Municipality outlines by name. The map holds raw GEOS geometries, which are
            // destroyed by hand after the covers are checked.
            std::map<std::string, GEOSGeometry*> areas;
            for (const RefineRealFeature& f : refineRealFeatures(municipalities, {"name"})) {
                GEOSGeometry* area = geos.read(f.wkt);
                ASSERT_NE(area, nullptr);
                // Grown by the fuzzy tolerance, so a cover whose edge runs along the municipal
                // boundary is not rejected for a shift of up to a millimetre.
                areas[f.texts[0]] = GEOSBuffer_r(geos.context, area, kRefineRealFuzzy, 8);
                GEOSGeom_destroy_r(geos.context, area);
            }
            const auto found = refineRealFeatures(output, {"name"});
            std::size_t outside = 0;
            for (const RefineRealFeature& f : found) {
                GEOSGeometry* cover = geos.read(f.wkt);
                const auto area = areas.find(f.texts[0]);
                // Three cases count as outside: an unreadable cover, a name that no municipality
                // has, and a cover not contained in the area of that name. GEOSCovers_r returns 1
                // for true, 0 for false and 2 for an error, so comparing with 1 counts an error as
                // outside too.
                outside += cover == nullptr || area == areas.end()
                                   || GEOSCovers_r(geos.context, area->second, cover) != 1
                               ? 1
                               : 0;
                GEOSGeom_destroy_r(geos.context, cover);
            }
            for (auto& area : areas)
                GEOSGeom_destroy_r(geos.context, area.second);
            RecordProperty("Covers" + name, static_cast<int>(found.size()));
            // Without this, an operator that found nothing would pass every check that follows.
            EXPECT_GT(found.size(), 0u);
            EXPECT_EQ(outside, 0u) << "covers outside their municipality or without its name";
            EXPECT_EQ(firstInvalidGeometry(output), "");
            releaseAll();
            EXPECT_EQ(ogrFeatureCount(m_folder + "/" + name + ".shp", name), static_cast<long>(found.size()));
            runs.push_back(shapefileBytes(name));
#if defined(__SANITIZE_ADDRESS__)
            break;
#endif
        }
        if (runs.size() == 2) {
            EXPECT_EQ(runs[0], runs[1]) << "two runs differ";
        }
    }
}

// The linked roads keep the network's length, and every arc of the
// topology lies in exactly one written road (or in each of the roads that
// share it).
TEST_F(RoadRefineRealDataTest, RoadsLinkedByClassAndName)
{
    for (bool geoPackage : {false, true}) {
        if (kRefineRealSanitized && geoPackage)
            continue;
        SCOPED_TRACE(geoPackage ? "GeoPackage" : "shapefile");
        std::vector<std::string> runs;
        for (int run = 0; run < 2; ++run) {
            DataStore* roads = source(geoPackage, "roads");
            ASSERT_NE(roads, nullptr);
            const std::string name = std::string(geoPackage ? "gpkg" : "shp") + "_linked" + std::to_string(run);
            DataStore* result = emptyLike(roads, m_folder + "/" + name + ".shp");
            RoadAttributeLinker* op = RoadAttributeLinker::create();
            op->addLineLayer(roads);
            // The roads are linked by two attributes, the class in `highway` and the `name`; the
            // four codes added below are the class values handed to the operator.
            op->addNameFields("name");
            op->setSemanticGBField("highway");
            op->setSemanticNameField("name");
            for (const char* code : {"primary", "secondary", "tertiary", "residential"})
                op->addSemanticsGBContent(code);
            op->setAngleEpsilon(0.34);
            op->setLengthEpsilon(30);
            op->setMemeoryLinkFIDs(true);
            ASSERT_TRUE(op->process()) << LastError::text();
            // The export takes a list of stores; here it has one entry, for the one line layer
            // added.
            StoreCoreVectorT<DataStore*> results;
            results.push_back(result);
            ASSERT_TRUE(op->exportResultData(results)) << LastError::text();

            RefineRealGeos geos;
            const auto written = refineRealFeatures(result, {"osm_id"});
            // Owns the geometries. The tree only stores pointers to them, so they must live until
            // the tree has been destroyed.
            std::vector<GEOSGeometry*> lines;
            GEOSSTRtree* tree = GEOSSTRtree_create_r(geos.context, 10);
            double writtenLength = 0;
            for (const RefineRealFeature& f : written) {
                writtenLength += geos.length(f.wkt);
                lines.push_back(geos.read(f.wkt));
                // An unreadable line is kept in `lines` but not put in the tree, which needs a
                // geometry to take the envelope from. The line is passed twice: as the source of
                // the envelope and as the item handed back by a query.
                if (lines.back() != nullptr)
                    GEOSSTRtree_insert_r(geos.context, tree, lines.back(), lines.back());
            }
            double sourceLength = 0;
            for (const RefineRealFeature& f : refineRealFeatures(roads, {}))
                sourceLength += geos.length(f.wkt);
            // Linking joins roads but must neither lose nor repeat any. The tolerance is relative:
            // a network of 1,000,000 m may differ by 1 mm.
            EXPECT_NEAR(writtenLength, sourceLength, 1e-9 * sourceLength);

            // The topology is obtained from the operator, so here the operator is destroyed only
            // after all arcs have been checked.
            Algorithm::Topology* topology = op->getTopology();
            ASSERT_NE(topology, nullptr);
            std::size_t arcs = 0, notOnce = 0;
            for (std::size_t i = 0; i < topology->getTopoArcsSize(); ++i) {
                Algorithm::TopoArc* arc = topology->getTopoArc(i);
                if (arc == nullptr)
                    continue;
                ++arcs;
                GEOSGeometry* g = geos.read(wktOf(arc->getLineString()));
                // GEOS calls back through a plain function pointer with one void pointer for data,
                // so the lambda can't capture anything and gets the context, the arc and the
                // counter through this struct.
                struct Hits {
                    GEOSContextHandle_t context;
                    const GEOSGeometry* arc;
                    int count;
                } hits{geos.context, g, 0};
                // The tree returns candidates by envelope only; the callback then counts those
                // that really cover the arc. Roads whose boxes merely overlap the arc's box add
                // nothing.
                GEOSSTRtree_query_r(
                    geos.context, tree, g,
                    [](void* item, void* data) {
                        auto* h = static_cast<Hits*>(data);
                        h->count += GEOSCovers_r(h->context, static_cast<GEOSGeometry*>(item), h->arc) == 1 ? 1 : 0;
                    },
                    &hits);
                // An arc that two roads share (overlapping ways) is written
                // into each of them.
                const int owners = 1 + static_cast<int>(arc->getCommonFIDs().size() / 2);
                // One road owns the arc, plus one more for every two entries in getCommonFIDs():
                // no entries means one hit is expected, two entries mean two, four mean three.
                // Both too few and too many hits count against the arc.
                notOnce += hits.count == owners ? 0 : 1;
                GEOSGeom_destroy_r(geos.context, g);
            }
            GEOSSTRtree_destroy_r(geos.context, tree);
            for (GEOSGeometry* line : lines)
                GEOSGeom_destroy_r(geos.context, line);
            RecordProperty("Roads" + name, static_cast<int>(written.size()));
            // With no arcs the count of mismatches would be 0 as well, so the topology must be
            // shown not to be empty.
            EXPECT_GT(arcs, 0u);
            EXPECT_EQ(notOnce, 0u) << "arcs not in exactly their own roads, of " << arcs;
            EXPECT_EQ(firstInvalidGeometry(result), "");
            RoadAttributeLinker::destroy(op);
            releaseAll();
            EXPECT_EQ(ogrFeatureCount(m_folder + "/" + name + ".shp", name), static_cast<long>(written.size()));
            runs.push_back(shapefileBytes(name));
#if defined(__SANITIZE_ADDRESS__)
            break;
#endif
        }
        if (runs.size() == 2) {
            EXPECT_EQ(runs[0], runs[1]) << "two runs differ";
        }
    }
}

} // namespace
