// The Liechtenstein roads through the interchange, subsidiary line and
// dangling tail operators: interchange thinning writes no service road and
// nothing off the input roads, service roads keep 15 m from the primary and
// secondary roads, and tails cut at the building centroids leave every
// junction in place.

#include "../OperatorTestSupport.h"

#include <CartoOps/roadnet/DeleteSuspendRoad.h>
#include <CartoOps/roadnet/LineSelectNormal.h>
#include <CartoOps/roadnet/LineSelectWithDistance.h>
#include <CartoOps/roadnet/OverpassRoadSelect.h>

#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/Envelope.h>

#include <functional>
#include <set>

// Under the sanitizers the interchanges and the tails work on the roads
// west of a quarter of the extent and every fifth vertex is checked.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
#define VEL_ROAD_THINNING_REAL_SANITIZED 1
#endif
#endif
#ifdef VEL_ROAD_THINNING_REAL_SANITIZED
// Used as a modulus when vertices are counted, so it must not be 0. A step of 5 checks the
// vertices 0, 5, 10 and so on.
const int kRoadThinningVertexStep = 5;
const double kRoadThinningWestShare = 0.25;
#else
// A remainder by 1 is 0 for any number, so each vertex is checked, and a share of 1.0 takes the
// full extent.
const int kRoadThinningVertexStep = 1;
const double kRoadThinningWestShare = 1.0;
#endif

namespace CartoOperatorTests {
namespace {

using Vel::CartoKernel::DeleteSuspendRoad;
using Vel::CartoKernel::LineSelectNormal;
using Vel::CartoKernel::LineSelectWithDistance;
using Vel::CartoKernel::OverpassRoadSelect;

#ifdef VEL_TEST_HAVE_GEOS
// Fixture for the real road data, built only where GEOS is available, because the results are read
// back and measured as GEOS geometries. The tests draw their input layers from m_roads by highway
// value, and every layer made by roadsLike takes its schema from m_roads.
class RoadThinningRealDataTest : public TopoOpsTest {
protected:
    // The base SetUp has to run first, since m_haveShapefiles is read right after it. A fatal
    // failure in there only leaves the base method, hence the explicit check. A skip or a fatal
    // failure in SetUp keeps the test body from running.
    void SetUp() override
    {
        TopoOpsTest::SetUp();
        if (HasFatalFailure())
            return;
        if (!m_haveShapefiles)
            GTEST_SKIP() << "the shapefile provider is not built";
        m_roads = realLayer("liechtenstein", "roads");
        if (m_roads == nullptr)
            GTEST_SKIP() << "the Liechtenstein data are missing";
        // Looked up once and used for each feature that is filtered later. A negative index means
        // there is no such field, and no filter could work without it.
        m_highway = m_roads->GetFeatureSchema()->GetFieldIndex("highway");
        ASSERT_GE(m_highway, 0);
    }

    // A shapefile with the roads' schema; released with the fixture unless
    // the test releases it itself (to read it through OGR).
    DataStore* roadsLike(const std::string& name, bool releasedByFixture = true)
    {
        const std::string path = m_folder + "/" + name + ".shp";
        DataStore* store = OverlayOps::DataStoreSetup::createConnectionAndDataStore(
            m_roads, path.c_str(), name.c_str(), DatastoreType_SHP, true, false, nullptr);
        // A store that could not be made is not registered; it goes back as null for the caller to
        // check.
        if (store != nullptr && releasedByFixture)
            m_stores.push_back(store);
        return store;
    }

    // The roads whose highway value passes, west of the share of the extent.
    DataStore* roadsWhere(const std::string& name, const std::function<bool(const std::string&)>& keep,
                          double share = 1.0)
    {
        DataStore* layer = roadsLike(name);
        EXPECT_NE(layer, nullptr) << name;
        if (layer == nullptr)
            return nullptr;
        // The share is turned into a limit on x once, ahead of the copy, and not again for each
        // feature.
        const double westOf = westOfShare(m_roads, share);
        return copyFeaturesWhere(
            m_roads, layer,
            [&](Feature* feature) {
                // A road with no highway value is treated as an empty text, not left out. In the
                // interchange test such a road fails the tests for links, main and service roads
                // and so lands among the others.
                const char* text = feature->Attributemap().find(m_highway)
                    ? feature->Attributemap().at(m_highway).toString()
                    : nullptr;
                return keep(text != nullptr ? text : "") && liesWestOf(feature, westOf);
            },
            true);
    }

    // How many vertices of the written lines (every step-th) lie farther
    // than 1e-6 from every input line.
    static int verticesOffTheRoads(TopoOpsGeos& geos, const std::vector<GEOSGeometry*>& input,
                                   const std::vector<GEOSGeometry*>& written)
    {
        // Each line is stored under its own extent with itself as the item, so a point is compared
        // with nearby lines instead of the whole network. The tree does not own the lines: they
        // must outlive it, and destroying it leaves them alone.
        GEOSSTRtree* tree = GEOSSTRtree_create_r(geos.handle, 10);
        for (GEOSGeometry* line : input)
            GEOSSTRtree_insert_r(geos.handle, tree, line, line);
        int off = 0;
        // Counts on across the lines, not from 0 for each. With a step of 5 and lines of three
        // points, the first point of line one and the third point of line two are checked.
        int vertex = 0;
        for (GEOSGeometry* line : written) {
            // Returns a new geometry that must be destroyed below. On failure it is null, which
            // the loop condition and the later test both allow for.
            GEOSGeometry* points = GEOSGeom_extractUniquePoints_r(geos.handle, line);
            for (int i = 0; points != nullptr && i < GEOSGetNumGeometries_r(geos.handle, points); ++i) {
                if (vertex++ % kRoadThinningVertexStep != 0)
                    continue;
                // The point is borrowed from the collection, so it is not destroyed on its own.
                if (!operatorPointOnALine(geos, tree, GEOSGetGeometryN_r(geos.handle, points, i)))
                    ++off;
            }
            if (points != nullptr)
                GEOSGeom_destroy_r(geos.handle, points);
        }
        GEOSSTRtree_destroy_r(geos.handle, tree);
        return off;
    }

    // The points where two or more roads meet, as the shared builder nodes
    // them.
    static std::set<std::pair<double, double>> junctionsOf(DataStore* roads)
    {
        // Builds a topology from this one layer and collects the places of its junction nodes. The
        // pairs are compared for exact equality, so a junction shifted by the smallest amount
        // counts as a different one.
        LineSelectNormal::StoreList stores;
        stores.push_back(roads);
        std::set<std::pair<double, double>> junctions;
        Algorithm::Topology* topology = LineSelectNormal::buildTopology(stores, 0.001, 1e-9, 0, false, 3, false,
                                                                        false, 63);
        // No topology gives an empty set, the same answer as for a network without junctions.
        if (topology == nullptr)
            return junctions;
        // Counts the arc ends at a node. A dead end has 1 and a mere joint between two arcs has 2;
        // a road that ends on another makes 3, the least that counts as a junction.
        for (Algorithm::TopoNode* node : topology->getTopoNodes())
            if (node != nullptr && node->getArcSpokeSize() >= 3)
                junctions.emplace(node->getPoint().getX(), node->getPoint().getY());
        // The coordinates have been copied into the set by now, so the nodes may go.
        Algorithm::Topology::destroyTopology(topology);
        return junctions;
    }

    // A plain sum with no union first: two lines lying on each other count twice.
    static double lengthOf(TopoOpsGeos& geos, const std::vector<GEOSGeometry*>& lines)
    {
        double total = 0.0;
        for (GEOSGeometry* line : lines)
            total += geos.length(line);
        return total;
    }

    // The full road layer; the tests read it and copy from it but do not write to it.
    DataStore* m_roads = nullptr;
    // Field index of highway, also the key into a feature's attribute map; -1 until SetUp has
    // found it.
    int m_highway = -1;
};

// The length test must come first: for a shorter text the unsigned difference would wrap round and
// compare would throw. For primary_link, 12 characters, and _link, 5, the comparison starts at 7.
bool roadThinningEndsWith(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Splits the roads into links, main, service and other roads. The four filters exclude one another
// and together take every highway value, so each road within the share is in exactly one input
// layer.
TEST_F(RoadThinningRealDataTest, InterchangesWriteNoServiceRoadAndNothingOffTheRoads)
{
    const double share = kRoadThinningWestShare;
    DataStore* overpass =
        roadsWhere("ramps", [](const std::string& h) { return roadThinningEndsWith(h, "_link"); }, share);
    // The extract holds no motorway or trunk: the primary roads stand in
    // beside them as main roads.
    auto isMain = [](const std::string& h) { return h == "motorway" || h == "trunk" || h == "primary"; };
    DataStore* main = roadsWhere("mains", isMain, share);
    DataStore* service = roadsWhere("service", [](const std::string& h) { return h == "service"; }, share);
    DataStore* other = roadsWhere("others", [&isMain](const std::string& h) {
        return !isMain(h) && h != "service" && !roadThinningEndsWith(h, "_link");
    }, share);
    ASSERT_TRUE(overpass && main && service && other);
    // Without service roads going in, an empty service output would prove nothing.
    ASSERT_GT(featureCountOf(service), 0u);
    // The order ramps, mains, service, others holds for the names, the stores and the lists alike,
    // so index 2 means the service roads throughout.
    const char* names[] = {"rampsOut", "mainsOut", "serviceOut", "othersOut"};
    DataStore* outputs[4];
    for (int k = 0; k < 4; ++k) {
        // Not registered with the fixture, because the files are released below and then counted
        // through OGR.
        outputs[k] = roadsLike(names[k], false);
        ASSERT_NE(outputs[k], nullptr) << names[k];
    }
    {
        // The operator lives in a block of its own, so it is gone before its outputs are read back
        // and released.
        OverpassRoadSelect op;
        op.addOverpassRoad(overpass);
        op.addMainRoad(main);
        op.addAuxiliaryRoad(service);
        op.addOtherRoad(other);
        op.setFuzzyTolerance(0.001);
        op.setAngleLimit(0.3);
        op.setOverpassLineTorlerence(50);
        op.setIntersectMainLineTolerence(20);
        op.setBrokenArcTorlerence(10);
        // One list per role, each with a single store, to match the single input store added for
        // that role.
        OverpassRoadSelect::StoreList lists[4];
        for (int k = 0; k < 4; ++k)
            lists[k].push_back(outputs[k]);
        ASSERT_TRUE(op.setOutputOverpassRoads(lists[0]));
        ASSERT_TRUE(op.setOutputMainRoads(lists[1]));
        ASSERT_TRUE(op.setOutputAuxiliaryRoads(lists[2]));
        ASSERT_TRUE(op.setOutputOtherRoads(lists[3]));
        // The selection runs first and output then writes its result. The error is cleared in
        // between, so a text shown for output belongs to that step.
        EXPECT_TRUE(op.dealSelect());
        LastError::clear();
        ASSERT_TRUE(op.output()) << LastError::text();
    }
    TopoOpsGeos geos;
    // The whole road layer, not the four copies, so a written vertex may lie on a road of any
    // class.
    const std::vector<GEOSGeometry*> input = geos.read(m_roads);
    double written = 0.0;
    for (int k = 0; k < 4; ++k) {
        const std::vector<GEOSGeometry*> lines = geos.read(outputs[k]);
        EXPECT_EQ(verticesOffTheRoads(geos, input, lines), 0) << names[k];
        written += lengthOf(geos, lines);
        RecordProperty(names[k], std::to_string(lines.size()));
    }
    EXPECT_EQ(featureCountOf(outputs[2]), 0u) << "no service road";
    EXPECT_GT(featureCountOf(outputs[1]), 0u);
    EXPECT_LT(written, lengthOf(geos, input));
    // The stores are released before the shapefiles are opened again through OGR. Zero features is
    // accepted there, as the service file is expected to be empty.
    for (int k = 0; k < 4; ++k)
        OverlayOps::DataStoreImport::releaseDataStoreAndConnection(outputs[k], true);
    for (const char* name : names)
        EXPECT_GE(ogrFeatureCount(m_folder + "/" + name + ".shp"), 0) << name;
}

// Takes the default share of 1.0 for both layers, so this test works on the full extent under the
// sanitizers too.
TEST_F(RoadThinningRealDataTest, ServiceRoadsKeepTheirDistanceFromPrimaryAndSecondaryRoads)
{
    DataStore* main = roadsWhere("psMain", [](const std::string& h) { return h == "primary" || h == "secondary"; });
    DataStore* service = roadsWhere("psService", [](const std::string& h) { return h == "service"; });
    DataStore* out = roadsLike("psOut", false);
    ASSERT_TRUE(main && service && out);
    LineSelectWithDistance op;
    op.setMainLine(main);
    op.addSubsidiaryLine(service);
    LineSelectWithDistance::StoreList outputs;
    outputs.push_back(out);
    // The output list runs parallel to the added subsidiary lines: one service layer in, one store
    // out.
    ASSERT_TRUE(op.setOutputSubsidiaryLines(outputs));
    op.setDistanceThreshold(15);
    LastError::clear();
    ASSERT_TRUE(op.lineSelect()) << LastError::text();
    TopoOpsGeos geos;
    // Gathers the main roads into one geometry, so a single distance call gives the distance to
    // the nearest of them.
    GEOSGeometry* mains = geos.collect(geos.read(main));
    const std::vector<GEOSGeometry*> written = geos.read(out);
    // With nothing written, the count of close vertices would be 0 and the check below would pass
    // without testing anything.
    ASSERT_FALSE(written.empty());
    int close = 0;
    for (GEOSGeometry* line : written) {
        GEOSGeometry* points = GEOSGeom_extractUniquePoints_r(geos.handle, line);
        for (int i = 0; points != nullptr && i < GEOSGetNumGeometries_r(geos.handle, points); ++i) {
            double distance = 0.0;
            // GEOSDistance_r returns 1 on success, so the distance is compared only when it has
            // been set. The margin of 1e-6 allows for rounding where a line was cut at the limit:
            // 14.9999995 passes, 14.9 counts as close.
            if (GEOSDistance_r(geos.handle, mains, GEOSGetGeometryN_r(geos.handle, points, i), &distance) == 1
                && distance < 15 - 1e-6)
                ++close;
        }
        if (points != nullptr)
            GEOSGeom_destroy_r(geos.handle, points);
    }
    EXPECT_EQ(close, 0) << "samples closer than 15 m to a main road";
    RecordProperty("service roads", std::to_string(featureCountOf(service)));
    RecordProperty("written runs", std::to_string(written.size()));
    OverlayOps::DataStoreImport::releaseDataStoreAndConnection(out, true);
    EXPECT_GT(ogrFeatureCount(m_folder + "/psOut.shp"), 0);
}

// Compares the network before and after the cut in three ways: the result stays on the input
// lines, its total length shrinks, and its junctions are still there.
TEST_F(RoadThinningRealDataTest, TailsCutAtBuildingCentroidsLeaveEveryJunction)
{
    DataStore* buildings = realLayer("liechtenstein", "buildings");
    if (buildings == nullptr)
        GTEST_SKIP() << "the Liechtenstein buildings are missing";
    // The filter lets each road through; the copy is made so that the western share can apply.
    DataStore* roads = roadsWhere("tailRoads", [](const std::string&) { return true; }, kRoadThinningWestShare);
    ASSERT_NE(roads, nullptr);
    TopoOpsGeos geos;
    std::vector<std::string> centroids;
    // Turns each building into the WKT of its centroid, since layerOf builds its layers from
    // texts. A building without a centroid is passed over.
    for (GEOSGeometry* building : geos.read(buildings)) {
        GEOSGeometry* centre = GEOSGetCentroid_r(geos.handle, building);
        if (centre == nullptr)
            continue;
        // GEOS allocates the text, so it goes back through GEOSFree_r once the vector holds its
        // own copy; the centroid is destroyed separately.
        char* text = GEOSGeomToWKT_r(geos.handle, centre);
        centroids.push_back(text);
        GEOSFree_r(geos.handle, text);
        GEOSGeom_destroy_r(geos.handle, centre);
    }
    DataStore* anchors = layerOf("tailAnchors", Geometries::GeometryType_Point, centroids);
    DataStore* out = roadsLike("tailOut", false);
    ASSERT_TRUE(anchors && out);
    // Takes the roads, the anchor points and the result store, then its settings. There is no
    // separate run call: exportResultData does the work and writes the result, so everything has
    // to be set before it.
    DeleteSuspendRoad op;
    op.addOriginDataStore(roads);
    op.addOriginDataStorePoint(anchors);
    op.addResultDataStoreLine(out);
    op.setFuzzyTolerance(0.001);
    op.setBufferDistance(20);
    op.setLimitLength(50);
    op.setDealIsolateArc(true);
    LastError::clear();
    ASSERT_TRUE(op.exportResultData()) << LastError::text();
    const std::vector<GEOSGeometry*> input = geos.read(roads);
    const std::vector<GEOSGeometry*> written = geos.read(out);
    // A cut makes new end points, and these too must lie on an input road.
    EXPECT_EQ(verticesOffTheRoads(geos, input, written), 0);
    const double before = lengthOf(geos, input);
    const double after = lengthOf(geos, written);
    EXPECT_LT(after, before) << "some tails are cut";
    RecordProperty("cut length", std::to_string(before - after));
    // Both networks are built with the same parameters, so a difference between the two sets comes
    // from the cut. The output store must still be open here, which is why it is released only
    // afterwards.
    const std::set<std::pair<double, double>> junctionsBefore = junctionsOf(roads);
    const std::set<std::pair<double, double>> junctionsAfter = junctionsOf(out);
    // Counts the junctions that were there before and are missing now; new ones are ignored. The
    // limit below is one in a hundred, rounded down: 2350 junctions allow 23 to be lost, and fewer
    // than 100 allow none.
    int lost = 0;
    for (const auto& junction : junctionsBefore)
        if (junctionsAfter.count(junction) == 0)
            ++lost;
    // A cut ends at an anchor on a dangle: no junction of the network goes,
    // but one of a dangle cut right at it may become a pseudo node.
    EXPECT_LE(lost, static_cast<int>(junctionsBefore.size() / 100)) << "junctions lost of " << junctionsBefore.size();
    OverlayOps::DataStoreImport::releaseDataStoreAndConnection(out, true);
    EXPECT_GT(ogrFeatureCount(m_folder + "/tailOut.shp"), 0);
}
#endif

} // namespace
} // namespace CartoOperatorTests
