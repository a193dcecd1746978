/*
 * Runs the road deletion on a real network, for each pairing of source format and repair setting,
 * and judges it by a separate GEOS computation. The fixture copies the roads and derives a
 * GeoPackage from the copy. Each run builds the topology, compares its small-angle nodes with the
 * baseline, then processes, exports and reads both written layers back. The candidates have to be
 * collected between building and processing, because processing changes the topology. A run
 * returns the bytes it wrote, which lets the test compare repeated shapefile runs.
 */
#include "../RefineOpsTestSupport.h"

#include <RefineOps/RoadNetwork/RoadCrossIdenifyDeleter.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <RefineKernel/TopologyVerify/TopologyCheck.h>
#include <StoreCore/LastError.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

// The roads of Liechtenstein through mission 173 (names from "name", 10
// degrees, 100 m), read from shapefiles and from a GeoPackage, with and
// without the repair, judged against a plain GEOS noding of the roads.

namespace {

using namespace RefineOpsTestSupport;
using Vel::RefineOps::RoadCrossIdenifyDeleter;

#if defined(__SANITIZE_ADDRESS__)
const char* const kRoadCrossRealWindow = "538000 5216000 543000 5222000";
#else
const char* const kRoadCrossRealWindow = "";
#endif
// In radians, like the atan2 bearings of the baseline. The operator and the baseline share this
// constant, so both apply the same limit.
const double kRoadCrossRealAngle = 10.0 * M_PI / 180.0;
const double kRoadCrossRealDistance = 100.0;

// A node position, to the millimetre: the two nodings may differ in the
// last bits of a crossing.
using RoadCrossKey = std::pair<long long, long long>;
// 12.3456 and 12.34560001 both become 12346. A northing such as 5216000 becomes 5216000000, which
// no longer fits 32 bits, hence long long.
RoadCrossKey roadCrossKey(double x, double y)
{
    return {std::llround(x * 1000.0), std::llround(y * 1000.0)};
}

// One feature as read: osm_id, name, the line, its length and envelope.
struct RoadCrossRealFeature {
    std::string osmId;
    std::string name;
    std::string wkt;
    // Length and envelope stay 0 when GEOS cannot parse the line.
    double length = 0;
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
};

// The context is declared before the reader because the reader's initializer uses it, and it is
// released last for the same reason. A copy would release both handles twice, so the struct is
// passed by reference.
struct RoadCrossRealGeos {
    GEOSContextHandle_t context = GEOS_init_r();
    GEOSWKTReader* reader = GEOSWKTReader_create_r(context);
    ~RoadCrossRealGeos()
    {
        GEOSWKTReader_destroy_r(context, reader);
        GEOS_finish_r(context);
    }
};

// Reads the whole store from its first feature and rewinds it again afterwards. Measuring goes
// through WKT, so the lengths and envelopes come from GEOS and not from the operator under test.
std::vector<RoadCrossRealFeature> roadCrossRealFeatures(DataStore* store, RoadCrossRealGeos& geos)
{
    std::vector<RoadCrossRealFeature> features;
    const int osm = store->GetFeatureSchema()->GetFieldIndex("osm_id");
    const int name = store->GetFeatureSchema()->GetFieldIndex("name");
    store->ResetReading();
    while (Feature* feature = store->GetNextFeature()) {
        RoadCrossRealFeature f;
        // Pairs each field index with the member it fills. A negative index means the layer lacks
        // the field, and the member then stays empty.
        for (const auto& pair : {std::make_pair(osm, &f.osmId), std::make_pair(name, &f.name)})
            if (pair.first >= 0 && feature->Attributemap().find(pair.first)) {
                // A null text must not be assigned to a std::string, so it is stored as the empty
                // string.
                const char* text = feature->Attributemap().at(pair.first).toString();
                *pair.second = text != nullptr ? text : "";
            }
        f.wkt = wktOf(feature->GetGeometry());
        if (GEOSGeometry* g = GEOSWKTReader_read_r(geos.context, geos.reader, f.wkt.c_str())) {
            GEOSLength_r(geos.context, g, &f.length);
            GEOSGeom_getXMin_r(geos.context, g, &f.minX);
            GEOSGeom_getYMin_r(geos.context, g, &f.minY);
            GEOSGeom_getXMax_r(geos.context, g, &f.maxX);
            GEOSGeom_getYMax_r(geos.context, g, &f.maxY);
            GEOSGeom_destroy_r(geos.context, g);
        }
        // Added even when parsing failed, so that the later comparison of osm_id values still
        // covers every feature read.
        features.push_back(f);
        Feature::DestroyFeature(feature);
    }
    store->ResetReading();
    return features;
}

// The baseline: the roads noded by GEOS; at every node the directions of
// the first segments of the noded lines ending there; a node of three or
// more line ends of which two leave less than the angle apart.
std::set<RoadCrossKey> roadCrossBaselineNodes(const std::vector<RoadCrossRealFeature>& roads,
                                              RoadCrossRealGeos& geos)
{
    std::vector<GEOSGeometry*> lines;
    for (const RoadCrossRealFeature& road : roads)
        if (GEOSGeometry* g = GEOSWKTReader_read_r(geos.context, geos.reader, road.wkt.c_str()))
            lines.push_back(g);
    // The collection takes ownership of the member geometries, though not of the vector's array;
    // destroying it below frees the lines too.
    GEOSGeometry* all = GEOSGeom_createCollection_r(geos.context, GEOS_MULTILINESTRING, lines.data(),
                                                    static_cast<unsigned>(lines.size()));
    GEOSGeometry* noded = GEOSNode_r(geos.context, all);
    GEOSGeom_destroy_r(geos.context, all);
    std::map<RoadCrossKey, std::vector<double>> bearings;
    for (int i = 0; noded != nullptr && i < GEOSGetNumGeometries_r(geos.context, noded); ++i) {
        // The part and its coordinate sequence still belong to the noded geometry, so neither is
        // destroyed here.
        const GEOSCoordSequence* seq = GEOSGeom_getCoordSeq_r(geos.context, GEOSGetGeometryN_r(geos.context, noded, i));
        unsigned size = 0;
        GEOSCoordSeq_getSize_r(geos.context, seq, &size);
        if (size < 2)
            continue;
        // Slots 0 and 1 hold the first point and its neighbour, slots 2 and 3 the last point and
        // its neighbour. Both bearings therefore point away from their node. A closed line adds
        // two bearings to the same node.
        double x[4], y[4];
        GEOSCoordSeq_getXY_r(geos.context, seq, 0, &x[0], &y[0]);
        GEOSCoordSeq_getXY_r(geos.context, seq, 1, &x[1], &y[1]);
        GEOSCoordSeq_getXY_r(geos.context, seq, size - 1, &x[2], &y[2]);
        GEOSCoordSeq_getXY_r(geos.context, seq, size - 2, &x[3], &y[3]);
        bearings[roadCrossKey(x[0], y[0])].push_back(std::atan2(y[1] - y[0], x[1] - x[0]));
        bearings[roadCrossKey(x[2], y[2])].push_back(std::atan2(y[3] - y[2], x[3] - x[2]));
    }
    GEOSGeom_destroy_r(geos.context, noded);
    std::set<RoadCrossKey> small;
    for (const auto& node : bearings) {
        const std::vector<double>& b = node.second;
        if (b.size() < 3)
            continue;
        for (std::size_t i = 0; i < b.size(); ++i)
            for (std::size_t j = i + 1; j < b.size(); ++j) {
                // Bearings lie between -180 and 180 degrees, so a raw difference can pass the
                // short way round: 178 and -179 differ by 357, which folds to 3 and counts as
                // small at a limit of 10.
                double angle = std::fabs(b[i] - b[j]);
                if (angle > M_PI)
                    angle = 2 * M_PI - angle;
                // Strictly less: two ends exactly at the limit make no candidate.
                if (angle < kRoadCrossRealAngle)
                    small.insert(node.first);
            }
    }
    return small;
}

// The positions of the nodes with the given number of arc ends (0: every
// small-angle node).
std::set<RoadCrossKey> roadCrossTopologyNodes(Vel::Algorithm::Topology* topology, std::size_t ends)
{
    // An ends value of 0 selects the operator's own small-angle test and never means nodes without
    // arcs; 1 yields the dead ends.
    std::set<RoadCrossKey> nodes;
    for (const Vel::Algorithm::TopoNode* node : topology->getTopoNodes()) {
        const bool take = ends == 0 ? RoadCrossIdenifyDeleter::isSmallAngleNode(node, kRoadCrossRealAngle)
                                    : RoadCrossIdenifyDeleter::countArcEnds(node) == ends;
        if (take)
            nodes.insert(roadCrossKey(node->getPoint().getX(), node->getPoint().getY()));
    }
    return nodes;
}

class RoadCrossIdenifyDeleterRealDataTest : public RefineOpsFolderTest {
public:
    RoadCrossIdenifyDeleterRealDataTest() : RefineOpsFolderTest("refineops-roadcrossreal") {}

    void SetUp() override
    {
        RefineOpsFolderTest::SetUp();
        // The skip returns from SetUp at once, so neither the GeoPackage step nor the test body
        // runs without the data.
        if (!copySharedLayer("liechtenstein", "roads", kRoadCrossRealWindow))
            GTEST_SKIP() << "the Liechtenstein roads are missing";
        m_gpkg = m_data + "/liechtenstein.gpkg";
        ASSERT_TRUE(copyIntoGeoPackage(m_data + "/roads.shp", m_gpkg, "roads"));
    }

    // One run of the mission into result and error shapefiles under name;
    // the bytes of the written layers.
    std::string roadCrossRealRun(bool geoPackage, bool repair, const std::string& name)
    {
        // Fatal ASSERT macros need a void function, so a missing source is reported with EXPECT
        // and an empty return value, which the caller also rejects.
        DataStore* source =
            geoPackage ? openDatabaseLayer(m_gpkg, "roads") : openShapefile(m_data + "/roads.shp");
        EXPECT_NE(source, nullptr);
        if (source == nullptr)
            return "";
        const std::string resultPath = m_folder + "/" + name + ".shp";
        const std::string errorPath = m_folder + "/" + name + "_err.shp";
        DataStore* result = emptyLike(source, resultPath);
        DataStore* error = emptyLike(source, errorPath);
        RoadCrossIdenifyDeleter* op = RoadCrossIdenifyDeleter::create();
        op->addLineSourceLayer(source);
        op->addOutputLayer(result);
        op->addErrorDataStore(error);
        op->setTopoFields("name");
        op->setAngleEpsilon(kRoadCrossRealAngle);
        op->setDistanceEpsilon(kRoadCrossRealDistance);
        op->setIsRepair(repair);
        op->setTopoProcessType(63);
        op->setMemeoryLinkFIDs(true);
        // Called apart from process so that the untouched topology can be read first.
        EXPECT_TRUE(op->buildTopology()) << LastError::text();
        Vel::Algorithm::Topology* topology = op->getLineTopology();

        RoadCrossRealGeos geos;
        const std::vector<RoadCrossRealFeature> input = roadCrossRealFeatures(source, geos);
        // Kept as positions, not node pointers, because they are still needed after the operator
        // and its topology are gone.
        const std::set<RoadCrossKey> candidates = roadCrossTopologyNodes(topology, 0);
        EXPECT_EQ(candidates, roadCrossBaselineNodes(input, geos));
        EXPECT_GT(candidates.size(), 0u);
        const std::set<RoadCrossKey> deadBefore = roadCrossTopologyNodes(topology, 1);

        EXPECT_TRUE(op->process()) << LastError::text();
        Vel::RefineKernel::TopologyCheck check;
        check.setTopology(topology);
        check.setOutPutInfoFlag(true);
        EXPECT_TRUE(check.getTopoCheckResult()) << check.getDiagnostics();
        // Only the repair has to avoid new dead ends; the plain deletion may leave some. Those
        // present before processing are not counted: with dead ends at P and R before, and at P
        // and T after, only T counts.
        if (repair) {
            std::size_t newDeadEnds = 0;
            for (const RoadCrossKey& node : roadCrossTopologyNodes(topology, 1))
                newDeadEnds += deadBefore.count(node) == 0 ? 1 : 0;
            EXPECT_EQ(newDeadEnds, 0u) << "dead ends the repair left";
        }
        EXPECT_TRUE(op->exportResultData()) << LastError::text();
        RoadCrossIdenifyDeleter::destroy(op);

        const std::vector<RoadCrossRealFeature> kept = roadCrossRealFeatures(result, geos);
        const std::vector<RoadCrossRealFeature> deleted = roadCrossRealFeatures(error, geos);
        // Every input feature once, in one of the two layers.
        std::multiset<std::string> in, out;
        for (const RoadCrossRealFeature& f : input)
            in.insert(f.osmId);
        // Multisets keep repeats, so a feature that is lost, or written to both layers, makes the
        // two sides differ.
        for (const auto* list : {&kept, &deleted})
            for (const RoadCrossRealFeature& f : *list)
                out.insert(f.osmId);
        EXPECT_EQ(out, in);
        // Every deleted road (its features of one name) is short and has a
        // feature whose envelope holds a candidate node.
        std::map<std::string, double> lengthByName;
        std::map<std::string, bool> touchedByName;
        for (const RoadCrossRealFeature& f : deleted) {
            // The limit applies to the sum per name: deleted features of 60 m and 50 m sharing a
            // name total 110 m and fail, though each is below 100 m.
            lengthByName[f.name] += f.length;
            bool touched = false;
            // Keys and envelope bounds are rounded separately, so the box is widened by 1 mm on
            // each side.
            for (const RoadCrossKey& node : candidates)
                touched = touched || (node.first >= std::llround(f.minX * 1000) - 1
                                      && node.first <= std::llround(f.maxX * 1000) + 1
                                      && node.second >= std::llround(f.minY * 1000) - 1
                                      && node.second <= std::llround(f.maxY * 1000) + 1);
            // One touching feature is enough for the whole road; the others may lie away from the
            // candidates.
            touchedByName[f.name] = touchedByName[f.name] || touched;
        }
        for (const auto& road : lengthByName) {
            EXPECT_LE(road.second, kRoadCrossRealDistance + 1e-6) << road.first;
            EXPECT_TRUE(touchedByName[road.first]) << road.first;
        }
        // Features with a null or empty name all gather under the empty key, so a single deleted
        // one is enough to fail here.
        EXPECT_EQ(lengthByName.count(""), 0u) << "unnamed roads deleted";
        RecordProperty(std::string(geoPackage ? "gpkg" : "shp") + (repair ? "_repair" : "_plain") + "_deleted",
                       static_cast<int>(deleted.size()));
        // This key does not carry the repair setting, so a later run on the same format overwrites
        // the value; the count is taken before the repair setting acts.
        RecordProperty(std::string(geoPackage ? "gpkg" : "shp") + "_candidates", static_cast<int>(candidates.size()));
        EXPECT_EQ(firstInvalidGeometry(result), "");
        EXPECT_EQ(firstInvalidGeometry(error), "");
        // The stores are released first, so the counts and bytes below are taken from the files
        // and not through the open layers.
        releaseAll();
        EXPECT_EQ(ogrFeatureCount(resultPath, name), static_cast<long>(kept.size()));
        EXPECT_EQ(ogrFeatureCount(errorPath, name + "_err"), static_cast<long>(deleted.size()));
        const auto bytes = folderBytes(m_folder);
        return bytes.at(name + ".shp") + bytes.at(name + ".dbf") + bytes.at(name + "_err.shp")
            + bytes.at(name + "_err.dbf");
    }

    std::string m_gpkg;
};

TEST_F(RoadCrossIdenifyDeleterRealDataTest, ShortRoadsAtSmallAngleCrossingsOfLiechtenstein)
{
    for (const bool geoPackage : {false, true}) {
        for (const bool repair : {true, false}) {
            SCOPED_TRACE(std::string(geoPackage ? "GeoPackage" : "shapefile") + (repair ? ", repair" : ", plain"));
            const std::string base = std::string(geoPackage ? "gpkg" : "shp") + (repair ? "_repair" : "_plain");
            const std::string first = roadCrossRealRun(geoPackage, repair, base + "1");
            EXPECT_FALSE(first.empty());
#if !defined(__SANITIZE_ADDRESS__)
            if (!geoPackage) {
                // The repeat writes under another base name, leaving the first run's files alone;
                // only file contents are compared, so the names do not matter.
                EXPECT_EQ(roadCrossRealRun(geoPackage, repair, base + "2"), first) << "two runs differ";
            }
#endif
        }
    }
}

} // namespace
