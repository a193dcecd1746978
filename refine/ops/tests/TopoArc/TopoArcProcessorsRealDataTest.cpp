/*
 * Each test drives one operator through its whole life: open the sources, set the tolerances,
 * build and repair, check the topology in memory, export to shapefiles, then check what was
 * written. The fixture prepares the same two layers as shapefiles and as GeoPackage layers, and
 * both tests loop over the two formats. Shapefile input is run twice and the output bytes of the
 * runs are compared, so a result that depends on anything but the input shows up. The source,
 * result and error lists are parallel: index i means the same layer in each of them.
 */
#include "../RefineOpsTestSupport.h"

#include <RefineOps/TopoArc/TopoArcProcessors.h>

#include <RefineKernel/TopologyVerify/TopologyCheck.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/LineString.h>
#include <StoreCore/LastError.h>

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

// The roads and waterways of Liechtenstein through mission 70's
// pre-processor (1 m, small angles of 10 degrees) and the waterways through
// mission 112's extend processor, read from shapefiles and from a
// GeoPackage.

namespace {

using namespace RefineOpsTestSupport;
using Vel::RefineOps::TopologyArcExtendProcessor;
using Vel::RefineOps::TopologyPreProcessor;

#if defined(__SANITIZE_ADDRESS__)
// A sanitizer build reads a window around Vaduz.
const char* const kRealDataUtmWindow = "538000 5216000 543000 5222000";
#else
const char* const kRealDataUtmWindow = "";
#endif

// Collects the distinct osm_id values of a store. A feature without a value adds nothing, and a
// store without the field gives an empty set. Several features with one id, such as the pieces of
// a split line, count once.
std::set<std::string> realDataOsmIds(DataStore* store)
{
    std::set<std::string> ids;
    const int field = store->GetFeatureSchema()->GetFieldIndex("osm_id");
    // The store is rewound before and after the scan, so the result does not depend on an earlier
    // reader and the next one starts at the first feature.
    store->ResetReading();
    while (Feature* feature = store->GetNextFeature()) {
        if (field >= 0 && feature->Attributemap().find(field))
            ids.insert(std::string(feature->Attributemap().at(field).toString()));
        // The id was copied into a std::string above, so it outlives the feature destroyed here.
        Feature::DestroyFeature(feature);
    }
    store->ResetReading();
    return ids;
}

// Coordinates are kept as exact doubles, without a tolerance: a lookup succeeds only if both x and
// y compare equal to those of an arc vertex.
std::set<std::pair<double, double>> realDataVertices(Algorithm::Topology* topology)
{
    std::set<std::pair<double, double>> vertices;
    for (std::size_t i = 0; i < topology->getTopoArcsSize(); ++i)
        if (Algorithm::TopoArc* arc = topology->getTopoArc(i))
            for (const Geometries::Point& p : arc->getLineString()->getPoints())
                vertices.insert({p.getX(), p.getY()});
    return vertices;
}

// Fills why with the diagnostics whether the check passes or not, so the caller can print it with
// a failed expectation.
bool realDataTopologyHolds(Algorithm::Topology* topology, std::string& why)
{
    Vel::RefineKernel::TopologyCheck check;
    check.setTopology(topology);
    check.setOutPutInfoFlag(true);
    const bool ok = check.getTopoCheckResult();
    why = check.getDiagnostics();
    return ok;
}

class TopoArcProcessorsRealDataTest : public RefineOpsFolderTest {
public:
    TopoArcProcessorsRealDataTest() : RefineOpsFolderTest("refineops-realdata") {}

    void SetUp() override
    {
        RefineOpsFolderTest::SetUp();
        // A skip or a failed assertion in SetUp keeps the test body from running, so the tests may
        // rely on both layers being there in both formats.
        for (const char* name : {"roads", "waterways"})
            if (!copySharedLayer("liechtenstein", name, kRealDataUtmWindow))
                GTEST_SKIP() << "the Liechtenstein layers are missing";
        m_gpkg = m_data + "/liechtenstein.gpkg";
        for (const char* name : {"roads", "waterways"})
            ASSERT_TRUE(copyIntoGeoPackage(m_data + "/" + name + ".shp", m_gpkg, name));
    }

    // The sources as shapefiles or from the GeoPackage.
    std::vector<DataStore*> realDataSources(bool geoPackage, const std::vector<std::string>& names)
    {
        // Stores come back in the order of names, and one that did not open stays in its place as
        // null. Callers therefore check the entries before use.
        std::vector<DataStore*> stores;
        for (const std::string& name : names)
            stores.push_back(geoPackage ? openDatabaseLayer(m_gpkg, name) : openShapefile(m_data + "/" + name + ".shp"));
        return stores;
    }

    // Checks the written layers of one run: they open with ogrinfo, GEOS
    // finds every geometry valid, every source feature is in the result or
    // the error layer. Answers the bytes of the outputs.
    std::map<std::string, std::string> realDataCheckOutputs(const std::vector<DataStore*>& sources,
                                                            const std::vector<std::string>& results,
                                                            const std::vector<std::string>& errors)
    {
        // Keyed by file name without the folder. Runs write to different folders, so full paths as
        // keys would make two equal runs compare as different.
        std::map<std::string, std::string> bytes;
        for (std::size_t i = 0; i < results.size(); ++i) {
            SCOPED_TRACE(results[i]);
            for (const std::string& path : {results[i], errors[i]}) {
                const std::string layer = std::filesystem::path(path).stem().string();
                // Zero is accepted because a layer may be empty, as the error layer is when
                // nothing failed; only a negative count fails.
                EXPECT_GE(ogrFeatureCount(path, layer), 0) << path;
                for (const char* extension : {".shp", ".dbf"}) {
                    const std::filesystem::path file = std::filesystem::path(path).replace_extension(extension);
                    bytes[file.filename().string()] = folderBytes(file.parent_path().string())[file.filename().string()];
                }
            }
            DataStore* result = openShapefile(results[i]);
            DataStore* error = openShapefile(errors[i]);
            EXPECT_NE(result, nullptr);
            EXPECT_NE(error, nullptr);
            // The function returns a value, so the fatal ASSERT macros cannot be used here; the
            // explicit return keeps a null store from being dereferenced below.
            if (result == nullptr || error == nullptr)
                return bytes;
            EXPECT_EQ(firstInvalidGeometry(result), "");
            EXPECT_GT(result->GetFeatureCount(true), 0);
            std::set<std::string> written = realDataOsmIds(result);
            const std::set<std::string> failed = realDataOsmIds(error);
            written.insert(failed.begin(), failed.end());
            // Counts source ids, not features. With source ids {1, 2, 3}, results {1, 2} and an
            // error layer {3}, nothing is lost; with an empty error layer, lost is 1.
            std::size_t lost = 0;
            for (const std::string& id : realDataOsmIds(sources[i]))
                lost += written.count(id) == 0 ? 1 : 0;
            EXPECT_EQ(lost, 0u) << "source features in neither the result nor the error layer";
        }
        return bytes;
    }

    std::string m_gpkg;
};

TEST_F(TopoArcProcessorsRealDataTest, PreProcessorRepairsTheRoadsAndWaterways)
{
    std::map<std::string, std::string> firstRun;
    for (const bool geoPackage : {false, true}) {
        // Gives three runs in all: two on shapefiles and one on the GeoPackage.
        for (int run = 0; run < (geoPackage ? 1 : 2); ++run) {
            SCOPED_TRACE(std::string(geoPackage ? "GeoPackage" : "shapefiles") + " run " + std::to_string(run));
            const std::vector<DataStore*> sources = realDataSources(geoPackage, {"roads", "waterways"});
            ASSERT_NE(sources[0], nullptr);
            ASSERT_NE(sources[1], nullptr);
            TopologyPreProcessor* op = TopologyPreProcessor::create();
            for (DataStore* source : sources)
                op->addSourceLayer(source);
            op->setDistanceEpsilon(1.0);
            // The angle is passed in radians: 10 degrees is about 0.1745.
            op->setSmallAngleEpsilon(10 * 3.14159265358979323846 / 180);
            op->buildTopology();
            ASSERT_NE(op->getTopology(), nullptr);
            op->processDoubtablePos();
            // Taken before dealProcessUnits, which changes the arcs. The doubtful points refer to
            // the topology as it stands here, so comparing them with the repaired arcs could
            // report strays that are none.
            const auto built = realDataVertices(op->getTopology());
            Geometries::GeoVectorT<Geometries::Point> doubtful;
            op->getKernel()->getIntersectInformation(doubtful);
            EXPECT_GT(doubtful.size(), 0u);
            std::size_t strays = 0;
            for (const Geometries::Point& p : doubtful)
                strays += built.count({p.getX(), p.getY()}) == 0 ? 1 : 0;
            EXPECT_EQ(strays, 0u) << "doubtful points that are no vertex of the topology as built";
            EXPECT_TRUE(op->dealProcessUnits());
            std::string why;
            EXPECT_TRUE(realDataTopologyHolds(op->getTopology(), why)) << why;

            // The bool prints as 0 or 1, so the folders are pre00, pre01 and pre10 and no run
            // overwrites another.
            const std::string out = m_folder + "/pre" + std::to_string(geoPackage) + std::to_string(run);
            std::filesystem::create_directory(out);
            const std::vector<std::string> results = {out + "/roads_fixed.shp", out + "/waterways_fixed.shp"};
            const std::vector<std::string> errors = {out + "/roads_error.shp", out + "/waterways_error.shp"};
            // These lists hold borrowed pointers into the strings of results and errors, which
            // must stay alive and unchanged until the export has returned.
            StoreCoreVectorT<const char*> resultPaths, errorPaths;
            for (std::size_t i = 0; i < results.size(); ++i) {
                resultPaths.push_back(results[i].c_str());
                errorPaths.push_back(errors[i].c_str());
            }
            ASSERT_TRUE(op->exportResultData(resultPaths, errorPaths)) << LastError::text();
            const std::string doubtfulPath = out + "/doubtful.shp";
            ASSERT_TRUE(op->exportDoubtablePos(doubtfulPath.c_str())) << LastError::text();
            // What is left after the repair is what the export writes.
            Geometries::GeoVectorT<Geometries::Point> left;
            op->getKernel()->getIntersectInformation(left);
            EXPECT_EQ(ogrFeatureCount(doubtfulPath, "doubtful"), static_cast<long>(left.size()));
            const auto bytes = realDataCheckOutputs(sources, results, errors);
            // Only the second shapefile run is compared, with the first as reference. The
            // GeoPackage run gets the other checks but no byte comparison.
            if (!geoPackage && run == 0) {
                firstRun = bytes;
            } else if (!geoPackage) {
                EXPECT_EQ(bytes, firstRun) << "two runs wrote different layers";
            }
            TopologyPreProcessor::destroy(op);
        }
        // Called once per format, after the operators that were given these sources have been
        // destroyed.
        releaseAll();
    }
}

TEST_F(TopoArcProcessorsRealDataTest, ExtendProcessorClosesTheWaterwayGaps)
{
    std::map<std::string, std::string> firstRun;
    for (const bool geoPackage : {false, true}) {
        for (int run = 0; run < (geoPackage ? 1 : 2); ++run) {
            SCOPED_TRACE(std::string(geoPackage ? "GeoPackage" : "shapefiles") + " run " + std::to_string(run));
            const std::vector<DataStore*> sources = realDataSources(geoPackage, {"waterways"});
            ASSERT_NE(sources[0], nullptr);
            TopologyArcExtendProcessor* op = TopologyArcExtendProcessor::create();
            op->addSourceLayer(sources[0]);
            op->setMinDistanceEpsilon(5.0);
            op->setMaxDistanceEpsilon(20.0);
            // No separate build call is needed before this: processRiver leaves the topology that
            // the next lines check and export.
            op->processRiver();
            ASSERT_NE(op->getTopology(), nullptr);
            std::string why;
            EXPECT_TRUE(realDataTopologyHolds(op->getTopology(), why)) << why;
            // The folders are river00, river01 and river10, by format and run.
            const std::string out = m_folder + "/river" + std::to_string(geoPackage) + std::to_string(run);
            std::filesystem::create_directory(out);
            const std::vector<std::string> results = {out + "/waterways_fixed.shp"};
            const std::vector<std::string> errors = {out + "/waterways_error.shp"};
            StoreCoreVectorT<const char*> resultPaths, errorPaths;
            resultPaths.push_back(results[0].c_str());
            errorPaths.push_back(errors[0].c_str());
            ASSERT_TRUE(op->exportResultData(resultPaths, errorPaths)) << LastError::text();
            const auto bytes = realDataCheckOutputs(sources, results, errors);
            if (!geoPackage && run == 0) {
                firstRun = bytes;
            } else if (!geoPackage) {
                // The reference is this test's own firstRun, filled by run 0 of the shapefile
                // pass, so the shapefile format has to come first in the outer loop.
                EXPECT_EQ(bytes, firstRun) << "two runs wrote different layers";
            }
            TopologyArcExtendProcessor::destroy(op);
        }
        releaseAll();
    }
}

} // namespace
