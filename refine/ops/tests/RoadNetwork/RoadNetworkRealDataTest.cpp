/*
 * Runs two road operations on the same roads from two storage formats and checks the output
 * against the topology each operation built, so no expected counts or lengths are stored here. The
 * fixture prepares both sources, and each test pushes them through an operation, reads the written
 * layers back as WKT and measures them with GEOS. Arc counts and total lengths must agree between
 * topology and output, and the strokes must hang together or lie on the network. Results are
 * inspected while the operation still exists; it is then destroyed, the stores are released, and
 * the files are counted and read as bytes. Outside AddressSanitizer builds each case runs twice
 * and the bytes must match.
 */
#include "../RefineOpsTestSupport.h"

#include <RefineOps/RoadNetwork/DataRoadStrokeBuilding.h>
#include <RefineOps/RoadNetwork/RoadNetworkProcessory.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <StoreCore/LastError.h>

#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

// The roads of Liechtenstein through mission 258's stroke building and
// mission 116's network processing (their defaults), read from shapefiles
// and from a GeoPackage.

namespace {

using namespace RefineOpsTestSupport;
using Vel::RefineOps::DataRoadStrokeBuilding;
using Vel::RefineOps::RoadNetworkProcessory;

#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer builds work on a window of 5000 by 6000 map units and run each case once.
const char* const kRoadRealWindow = "538000 5216000 543000 5222000";
#else
const char* const kRoadRealWindow = "";
#endif

// GEOS on one thread for one test.
struct RoadRealGeos {
    // Members initialise in declaration order, so the context has to stay above the reader that is
    // created from it. The destructor goes the other way round, reader first.
    GEOSContextHandle_t context = GEOS_init_r();
    GEOSWKTReader* reader = GEOSWKTReader_create_r(context);
    ~RoadRealGeos()
    {
        GEOSWKTReader_destroy_r(context, reader);
        GEOS_finish_r(context);
    }
    // The caller owns the returned geometry and must destroy it or hand it to a collection. Text
    // that cannot be parsed gives null.
    GEOSGeometry* read(const std::string& text) { return GEOSWKTReader_read_r(context, reader, text.c_str()); }
    double length(const std::string& text)
    {
        GEOSGeometry* g = read(text);
        // Unreadable text counts as length 0, so it shows up as a shortfall in the length
        // comparisons instead of a crash.
        double value = 0;
        if (g != nullptr)
            GEOSLength_r(context, g, &value);
        GEOSGeom_destroy_r(context, g);
        return value;
    }
};

// The written features: geometry WKT and the field's text, with osm_id.
struct RoadRealFeature {
    std::string wkt;
    std::string field;
    std::string osmId;
};

// Copies everything out of the store, so the list stays usable after the store is released. With a
// null field, or one the schema lacks, the index is negative and the field text stays empty; an
// unset or null value also ends as empty text.
std::vector<RoadRealFeature> roadRealFeatures(DataStore* store, const char* field)
{
    std::vector<RoadRealFeature> features;
    const int key = field != nullptr ? store->GetFeatureSchema()->GetFieldIndex(field) : -1;
    const int osm = store->GetFeatureSchema()->GetFieldIndex("osm_id");
    // Rewound before and after the loop, so the result does not depend on earlier reads and the
    // next reader starts at the first feature.
    store->ResetReading();
    while (Feature* feature = store->GetNextFeature()) {
        RoadRealFeature f;
        f.wkt = wktOf(feature->GetGeometry());
        // The pairs hold pointers into f, so both texts are filled in before f is copied into the
        // list.
        for (const auto& pair : {std::make_pair(key, &f.field), std::make_pair(osm, &f.osmId)})
            if (pair.first >= 0 && feature->Attributemap().find(pair.first)) {
                const char* text = feature->Attributemap().at(pair.first).toString();
                *pair.second = text != nullptr ? text : "";
            }
        features.push_back(f);
        // Each feature handed out by the store is destroyed here, after its geometry and texts
        // have been copied.
        Feature::DestroyFeature(feature);
    }
    store->ResetReading();
    return features;
}

// Null slots in the topology are skipped, so arcs can end up smaller than getTopoArcsSize(). It is
// this count of live arcs that the written features are compared with.
double roadRealTopologyLength(Algorithm::Topology* topology, RoadRealGeos& geos, std::size_t& arcs)
{
    double total = 0;
    arcs = 0;
    for (std::size_t i = 0; i < topology->getTopoArcsSize(); ++i)
        if (Algorithm::TopoArc* arc = topology->getTopoArc(i)) {
            total += geos.length(wktOf(arc->getLineString()));
            ++arcs;
        }
    return total;
}

class RoadNetworkRealDataTest : public RefineOpsFolderTest {
public:
    RoadNetworkRealDataTest() : RefineOpsFolderTest("refineops-roadreal") {}

    void SetUp() override
    {
        RefineOpsFolderTest::SetUp();
        // GTEST_SKIP returns from SetUp and the test body is not run, so a machine without the
        // data reports a skip, not a failure.
        if (!copySharedLayer("liechtenstein", "roads", kRoadRealWindow))
            GTEST_SKIP() << "the Liechtenstein roads are missing";
        m_gpkg = m_data + "/liechtenstein.gpkg";
        // The GeoPackage is filled from the shapefile copy, so both sources start from the same
        // roads and the same window.
        ASSERT_TRUE(copyIntoGeoPackage(m_data + "/roads.shp", m_gpkg, "roads"));
    }

    DataStore* roadRealSource(bool geoPackage)
    {
        return geoPackage ? openDatabaseLayer(m_gpkg, "roads") : openShapefile(m_data + "/roads.shp");
    }

    // Mission 258 with its defaults into a new shapefile; the bytes of the
    // written layer.
    std::string roadRealStrokes(bool geoPackage, const std::string& name)
    {
        DataStore* source = roadRealSource(geoPackage);
        EXPECT_NE(source, nullptr);
        // The empty string makes the caller's check for a non-empty result fail as well.
        if (source == nullptr)
            return "";
        const std::string path = m_folder + "/" + name + ".shp";
        DataStore* result = emptyLike(source, path);
        DataRoadStrokeBuilding* op = DataRoadStrokeBuilding::create();
        op->addLineSourceLayer(source);
        op->addOutputLayer(result);
        op->setStrokeNameField("STROKE");
        op->setMemeoryLinkFIDs(true);
        op->setLinkArcStyle(7);
        op->setTopoProcessType(63);
        op->setLinkMode(0);
        op->setGeoLinkMode(3);
        op->setGeoNodeLinkMode(0);
        op->setStrategyMode(1);
        // The angle is passed in radians: 60 degrees is about 1.047.
        op->setAngleEpsilon(60.0 * M_PI / 180.0);
        EXPECT_TRUE(op->process()) << StoreCore::LastError::text();
        // The layer is taken from the operation again, so the checks read the store it reports as
        // its result and not the one passed in.
        result = op->getResultDataStores()[0];

        RoadRealGeos geos;
        std::size_t arcs = 0;
        const double topologyLength = roadRealTopologyLength(op->getLineTopology(), geos, arcs);
        const std::vector<RoadRealFeature> written = roadRealFeatures(result, "STROKE");
        // One feature is expected for each live arc of the topology, no more and no fewer.
        EXPECT_EQ(written.size(), arcs);
        double writtenLength = 0;
        std::set<std::string> sourceIds;
        for (const RoadRealFeature& f : roadRealFeatures(source, nullptr))
            sourceIds.insert(f.osmId);
        std::map<std::string, std::vector<std::string>> byStroke;
        std::size_t strangers = 0;
        for (const RoadRealFeature& f : written) {
            writtenLength += geos.length(f.wkt);
            byStroke[f.field].push_back(f.wkt);
            // An osm_id unknown to the source means the arc lost its attributes or took wrong
            // ones.
            strangers += sourceIds.count(f.osmId) == 0 ? 1 : 0;
        }
        EXPECT_EQ(strangers, 0u) << "written arcs without their source feature's attributes";
        // The tolerance is relative: a network of 1,000,000 units may differ by 0.001.
        EXPECT_NEAR(writtenLength, topologyLength, 1e-9 * topologyLength);
        EXPECT_EQ(byStroke.count(""), 0u) << "arcs without a stroke number";
        // The arcs of one stroke are connected through their ends, and merge
        // into one line (or one ring) unless the stroke meets itself at one
        // of its nodes (a lasso: the merge stops at such a node).
        std::size_t broken = 0;
        std::size_t selfMeeting = 0;
        std::string example;
        for (const auto& stroke : byStroke) {
            std::vector<GEOSGeometry*> lines;
            // Number of arc ends at each node. Nodes are matched by exact coordinates, so arcs
            // that meet must carry identical doubles. An arc closed on itself adds 2 to its node.
            std::map<std::pair<double, double>, int> degree;
            // Union-find over the nodes: each one points towards a representative, which points to
            // itself.
            std::map<std::pair<double, double>, std::pair<double, double>> parent;
            std::function<std::pair<double, double>(std::pair<double, double>)> root =
                [&](std::pair<double, double> p) {
                    while (parent.at(p) != p)
                        p = parent.at(p);
                    return p;
                };
            for (const std::string& text : stroke.second) {
                GEOSGeometry* g = geos.read(text);
                if (g == nullptr)
                    continue;
                lines.push_back(g);
                const GEOSCoordSequence* seq = GEOSGeom_getCoordSeq_r(geos.context, g);
                unsigned size = 0;
                GEOSCoordSeq_getSize_r(geos.context, seq, &size);
                std::pair<double, double> ends[2];
                for (int e = 0; e < 2; ++e) {
                    GEOSCoordSeq_getXY_r(geos.context, seq, e == 0 ? 0 : size - 1, &ends[e].first, &ends[e].second);
                    // emplace leaves an existing entry alone, so a node that an earlier arc
                    // already joined keeps its link.
                    parent.emplace(ends[e], ends[e]);
                    ++degree[ends[e]];
                }
                // Joins the groups of the two ends. Arcs A-B and B-C give A to B, then B to C,
                // hence the single root C; arcs A-B and C-D leave two roots, a broken stroke.
                parent[root(ends[0])] = root(ends[1]);
            }
            std::set<std::pair<double, double>> roots;
            bool meetsItself = false;
            for (const auto& node : degree) {
                roots.insert(root(node.first));
                // More than two ends at a node stop the line merge. A tail A-B with a loop B-B
                // gives B three ends and merges into two lines, which is accepted; a ring of A-B
                // and B-A has two ends at each node and merges into one.
                meetsItself = meetsItself || node.second > 2;
            }
            // The collection takes over the geometries in lines, so they are freed with it and
            // must not be destroyed one by one.
            GEOSGeometry* collection = GEOSGeom_createCollection_r(geos.context, GEOS_MULTILINESTRING, lines.data(),
                                                                   static_cast<unsigned>(lines.size()));
            GEOSGeometry* merged = GEOSLineMerge_r(geos.context, collection);
            const bool oneLine = merged != nullptr && GEOSGetNumGeometries_r(geos.context, merged) == 1;
            // More than one root is always an error. Several merged lines are an error only if no
            // node explains them.
            if (roots.size() != 1 || (!oneLine && !meetsItself)) {
                ++broken;
                if (example.empty())
                    example = stroke.first;
            }
            selfMeeting += !oneLine && meetsItself ? 1 : 0;
            GEOSGeom_destroy_r(geos.context, merged);
            GEOSGeom_destroy_r(geos.context, collection);
        }
        // Recorded in the test report for information; no limit is set on it.
        RecordProperty("StrokesMeetingThemselves", static_cast<int>(selfMeeting));
        EXPECT_EQ(broken, 0u) << "strokes whose arcs do not connect, e.g. " << example << " of "
                              << byStroke.size();
        EXPECT_GT(byStroke.size(), 1u);
        EXPECT_EQ(firstInvalidGeometry(result), "");
        DataRoadStrokeBuilding::destroy(op);
        releaseAll();
        // Counted from the file after the stores are released, so this covers what reached the
        // disk and not just the open store.
        EXPECT_EQ(ogrFeatureCount(path, name), static_cast<long>(arcs));
        return folderBytes(m_folder)[name + ".shp"] + folderBytes(m_folder)[name + ".dbf"];
    }

    std::string m_gpkg;
};

TEST_F(RoadNetworkRealDataTest, StrokeNumbersOnTheRoadsOfLiechtenstein)
{
    for (bool geoPackage : {false, true}) {
        SCOPED_TRACE(geoPackage ? "GeoPackage" : "shapefile");
        const std::string base = geoPackage ? "gpkg" : "shp";
        // Each run has its own file name, so the second does not overwrite the first and both
        // start from a new layer.
        const std::string first = roadRealStrokes(geoPackage, base + "_strokes1");
        EXPECT_FALSE(first.empty());
#if !defined(__SANITIZE_ADDRESS__)
        EXPECT_EQ(roadRealStrokes(geoPackage, base + "_strokes2"), first) << "two runs differ";
#endif
    }
}

// Mission 116 with its defaults: the processed arcs with their attributes,
// the stroke lines on the network, the topology store read back with the
// same counts.
TEST_F(RoadNetworkRealDataTest, ProcessedNetworkOfLiechtenstein)
{
    for (bool geoPackage : {false, true}) {
        SCOPED_TRACE(geoPackage ? "GeoPackage" : "shapefile");
        const std::string base = geoPackage ? "gpkg" : "shp";
        std::vector<std::string> runs;
        for (int run = 0; run < 2; ++run) {
            DataStore* source = roadRealSource(geoPackage);
            ASSERT_NE(source, nullptr);
            const std::string name = base + "_net" + std::to_string(run);
            DataStore* result = emptyLike(source, m_folder + "/" + name + ".shp");
            DataStore* strokes = emptyLike(source, m_folder + "/" + name + "_strokes.shp");
            RoadNetworkProcessory* op = RoadNetworkProcessory::create();
            op->addLineSourceLayer(source);
            op->addOutputLayer(result);
            op->setOutputStrokeLayer(strokes);
            op->setDstFieldName("NAMEID");
            op->setNodeNearByBuffer(10);
            op->setCacAngleByRoadOrRiver(true);
            op->setMemeoryLinkFIDs(true);
            op->setLinkArcStyle(7);
            op->setTopoProcessType(63);
            op->setLinkMode(0);
            op->setIsLinkByAngleOrEntity(true);
            op->setIsLinkByLengthOrSpokeSize(false);
            const std::string topo = m_folder + "/" + name + "_topo.shp";
            op->setOutTopoLayer(topo.c_str());
            op->setOutTopoLayerName((name + "_topo").c_str());
            // The steps run in this order, and each ASSERT leaves the test at the first failure,
            // so no export runs on a network that was not built or processed.
            ASSERT_TRUE(op->buildTopology());
            ASSERT_TRUE(op->process()) << StoreCore::LastError::text();
            ASSERT_TRUE(op->exportResultTopoData()) << StoreCore::LastError::text();
            ASSERT_TRUE(op->exportResultData()) << StoreCore::LastError::text();
            ASSERT_TRUE(op->exportResultStroke()) << StoreCore::LastError::text();
            result = op->getResultDataStores()[0];
            strokes = op->getOutputStrokeLayer();

            RoadRealGeos geos;
            std::size_t arcs = 0;
            Algorithm::Topology* topology = op->getKernel()->getTopology();
            const double topologyLength = roadRealTopologyLength(topology, geos, arcs);
            const auto written = roadRealFeatures(result, "NAMEID");
            EXPECT_EQ(written.size(), arcs);
            double writtenLength = 0;
            std::vector<GEOSGeometry*> lines;
            for (const auto& f : written) {
                writtenLength += geos.length(f.wkt);
                if (GEOSGeometry* g = geos.read(f.wkt))
                    lines.push_back(g);
            }
            EXPECT_NEAR(writtenLength, topologyLength, 1e-9 * topologyLength);
            // Ownership of the lines passes to the collection here too.
            GEOSGeometry* network = GEOSGeom_createCollection_r(geos.context, GEOS_MULTILINESTRING, lines.data(),
                                                                static_cast<unsigned>(lines.size()));
            // Within a millimetre of the network (prepared: thousands of
            // lines are tested against it); the second run only for its
            // bytes.
            GEOSGeometry* near = run == 0 ? GEOSBuffer_r(geos.context, network, 1e-3, 2) : nullptr;
            // The prepared geometry refers to near, so near must outlive it; below, it is
            // destroyed first. In the second run both are null and off stays 0.
            const GEOSPreparedGeometry* prepared = near != nullptr ? GEOSPrepare_r(geos.context, near) : nullptr;
            const auto strokeLines = roadRealFeatures(strokes, "NAMEID");
            EXPECT_GT(strokeLines.size(), 0u);
            std::size_t off = 0;
            std::set<std::string> classes;
            for (const auto& f : strokeLines) {
                classes.insert(f.field);
                GEOSGeometry* g = geos.read(f.wkt);
                if (prepared != nullptr)
                    off += g == nullptr || GEOSPreparedCovers_r(geos.context, prepared, g) != 1 ? 1 : 0;
                GEOSGeom_destroy_r(geos.context, g);
            }
            if (prepared != nullptr)
                GEOSPreparedGeom_destroy_r(geos.context, prepared);
            GEOSGeom_destroy_r(geos.context, near);
            GEOSGeom_destroy_r(geos.context, network);
            EXPECT_EQ(off, 0u) << "stroke lines off the road network";
            // Each stroke line must carry one of three texts in NAMEID; an empty one fails too.
            for (const std::string& cls : classes)
                EXPECT_TRUE(cls == "1" || cls == "2" || cls == "3") << cls;
            EXPECT_EQ(firstInvalidGeometry(result), "");
            EXPECT_EQ(firstInvalidGeometry(strokes), "");
            RoadNetworkProcessory::destroy(op);
            releaseAll();
            EXPECT_EQ(ogrFeatureCount(m_folder + "/" + name + ".shp", name), static_cast<long>(arcs));
            EXPECT_EQ(ogrFeatureCount(m_folder + "/" + name + "_strokes.shp", name + "_strokes"),
                      static_cast<long>(strokeLines.size()));
            // The topology store reads back with the same arcs.
            DataRoadStrokeBuilding* reader = DataRoadStrokeBuilding::create();
            // This reader gets no source layer, only the exported store, so its arcs can come from
            // nowhere else.
            reader->setImportTopoConnectionString(topo.c_str());
            // The call returns false on this import path although the topology is filled, so
            // success is judged by the topology and its arcs, not by the return value.
            EXPECT_FALSE(reader->buildTopology());
            ASSERT_NE(reader->getLineTopology(), nullptr);
            std::size_t imported = 0;
            // The tolerance is wider than for the written layer, 1e-6 of the length instead of
            // 1e-9, while the arc count must still match exactly.
            EXPECT_NEAR(roadRealTopologyLength(reader->getLineTopology(), geos, imported), topologyLength,
                        1e-6 * topologyLength);
            EXPECT_EQ(imported, arcs);
            DataRoadStrokeBuilding::destroy(reader);
            auto bytes = folderBytes(m_folder);
            runs.push_back(bytes[name + ".shp"] + bytes[name + ".dbf"] + bytes[name + "_strokes.shp"] +
                           bytes[name + "_strokes.dbf"]);
#if defined(__SANITIZE_ADDRESS__)
            break;
#endif
        }
        // With the single run of an AddressSanitizer build there is nothing to compare.
        if (runs.size() == 2) {
            EXPECT_EQ(runs[0], runs[1]) << "two runs differ";
        }
    }
}

} // namespace
