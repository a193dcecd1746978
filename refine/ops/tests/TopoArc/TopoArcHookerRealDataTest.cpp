/*
 * Checks the hooker on real map data by comparing counts taken before and after hooking, since
 * exact result coordinates can't be listed by hand. The fixture copies three layers and packs them
 * into a GeoPackage as well. The test then builds the topology with no pass as a baseline, builds
 * it again with the passes on, and compares dangles and interior crossings. The hooked result is
 * also exported, read back and matched against the sources by feature keys. Roads, land use and
 * waterways keep that order throughout, because sources, layer ids and result paths are matched by
 * position.
 */
#include "../RefineOpsTestSupport.h"

#include <RefineOps/TopoArc/TopoArcHooker.h>

#include <RefineKernel/TopologyVerify/TopologyCheck.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/Envelope.h>
#include <Geometries/LineString.h>
#include <StoreCore/LastError.h>

#include <geos_c.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

// The roads of Liechtenstein hooked onto the land use, each other and the
// waterways (mission 205's default mode 15 at 2 m and 10 m), read from
// shapefiles and from a GeoPackage.

namespace {

using namespace RefineOpsTestSupport;
using Vel::RefineOps::TopoArcHooker;

// These ids equal the positions in which hookerOn adds the layers; the waterways take 2. The
// dangle count picks out arcs by them.
const int kHookerDataRoads = 0;
const int kHookerDataLanduse = 1;
// Equal to the large distance epsilon set in hookerOn, so the count looks at gaps up to the
// longest distance given to the hooker. Change both together.
const double kHookerDataNear = 10.0;

// Distance from p to the segment a-b, not to the endless line through it. For a (0,0), b (10,0)
// and p (13,4), t is 130 / 100 = 1.3, clamped to 1, so the nearest point is b and the result is 5.
double hookerSegmentDistance(const Geometries::Point& p, const Geometries::Point& a, const Geometries::Point& b)
{
    const double dx = b.getX() - a.getX();
    const double dy = b.getY() - a.getY();
    // This is the squared length; it is zero when both points coincide, and t then stays 0 so that
    // nothing is divided by zero.
    const double length = dx * dx + dy * dy;
    double t = length > 0 ? ((p.getX() - a.getX()) * dx + (p.getY() - a.getY()) * dy) / length : 0.0;
    t = std::max(0.0, std::min(1.0, t));
    return std::hypot(p.getX() - (a.getX() + t * dx), p.getY() - (a.getY() + t * dy));
}

double hookerArcDistance(const Geometries::Point& p, Algorithm::TopoArc* arc)
{
    const Geometries::LineString* line = arc->getLineString();
    // A line with fewer than two points has no segment and keeps this value, so it never counts as
    // near.
    double best = HUGE_VAL;
    for (std::size_t i = 1; i < line->getPointsCount(); ++i)
        best = std::min(best, hookerSegmentDistance(p, line->getPoint(i - 1), line->getPoint(i)));
    return best;
}

// The road ends that dangle within the distance of a land-use boundary or
// of another road arc.
std::size_t hookerNearDangles(Algorithm::Topology* topology)
{
    std::size_t count = 0;
    for (Algorithm::TopoNode* node : topology->getTopoNodes()) {
        // One spoke means a single arc end meets here, which is what makes the node a dangle.
        if (node == nullptr || node->getArcSpokeSize() != 1)
            continue;
        const Geometries::Point p = node->getPoint();
        // The box only preselects arcs. Its corners lie about 14.1 m from the node, so an arc at
        // offset (9, 9) can be found although it is 12.7 m away; hookerArcDistance decides below.
        Geometries::Envelope box(p.getX() - kHookerDataNear, p.getY() - kHookerDataNear, p.getX() + kHookerDataNear,
                                 p.getY() + kHookerDataNear);
        bool near = false;
        std::vector<Algorithm::TopoArc*> candidates;
        topology->searchTopoArcs(box, candidates);
        // The node's own arc has to be known before the distances are measured: it touches the
        // node at distance 0 and would make every dangle look near.
        Algorithm::TopoArc* dangling = nullptr;
        for (Algorithm::TopoArc* arc : candidates)
            if (arc != nullptr && (arc->getStartNode() == node || arc->getEndNode() == node))
                dangling = arc;
        if (dangling == nullptr || dangling->getLayerID() != kHookerDataRoads)
            continue;
        for (Algorithm::TopoArc* arc : candidates) {
            if (arc == nullptr || arc == dangling)
                continue;
            // Waterways are left out, so a road end close to nothing but a waterway is not
            // counted.
            if ((arc->getLayerID() == kHookerDataLanduse || arc->getLayerID() == kHookerDataRoads)
                && hookerArcDistance(p, arc) <= kHookerDataNear)
                near = true;
        }
        count += near ? 1 : 0;
    }
    return count;
}

// Pairs of arcs whose interiors meet (GEOS).
std::size_t hookerInteriorCrossings(Algorithm::Topology* topology)
{
    GEOSContextHandle_t context = GEOS_init_r();
    GEOSWKTReader* reader = GEOSWKTReader_create_r(context);
    std::map<Algorithm::TopoArc*, GEOSGeometry*> lines;
    std::map<Algorithm::TopoArc*, std::size_t> order;
    for (Algorithm::TopoArc* arc : topology->getTopoArcs()) {
        if (arc == nullptr)
            continue;
        // The right side is evaluated first (C++17), so the arcs get 0, 1, 2 and so on in topology
        // order.
        order[arc] = order.size();
        lines[arc] = GEOSWKTReader_read_r(context, reader, wktOf(arc->getLineString()).c_str());
    }
    std::size_t crossings = 0;
    for (const auto& entry : lines) {
        std::vector<Algorithm::TopoArc*> near;
        topology->searchTopoArcs(entry.first->getEnvelope(), near);
        for (Algorithm::TopoArc* other : near) {
            // Each pair is found from both sides, and an arc also finds itself. Only the side with
            // the lower number counts: arcs 0 and 3 are tested from 0 and skipped from 3.
            if (other == nullptr || order.at(other) <= order.at(entry.first))
                continue;
            // The pattern asks only that the two interiors share a point, so arcs that merely
            // touch at end nodes don't count, while overlapping ones do. GEOS answers 2 on an
            // error, hence the comparison with 1.
            if (GEOSRelatePattern_r(context, entry.second, lines.at(other), "T********") == 1)
                ++crossings;
        }
    }
    // Geometries and reader are released through the context, so it has to be finished last.
    for (const auto& entry : lines)
        GEOSGeom_destroy_r(context, entry.second);
    GEOSWKTReader_destroy_r(context, reader);
    GEOS_finish_r(context);
    return crossings;
}

class TopoArcHookerRealDataTest : public RefineOpsFolderTest {
public:
    TopoArcHookerRealDataTest() : RefineOpsFolderTest("refineops-hookerdata") {}

    void SetUp() override
    {
        // The base set-up comes first because the paths below rely on its folders. A skip or a
        // failed assertion in here keeps the test body from running.
        RefineOpsFolderTest::SetUp();
        for (const char* name : {"roads", "landuse", "waterways"})
            if (!copySharedLayer("liechtenstein", name, liechtensteinTestWindow()))
                GTEST_SKIP() << "the Liechtenstein layers are missing";
        m_gpkg = m_data + "/liechtenstein.gpkg";
        for (const char* name : {"roads", "landuse", "waterways"})
            ASSERT_TRUE(copyIntoGeoPackage(m_data + "/" + name + ".shp", m_gpkg, name));
    }

    // Opens the three layers in the order hookerOn expects. An entry may be null, which the caller
    // checks before using the list.
    std::vector<DataStore*> hookerSources(bool geoPackage)
    {
        std::vector<DataStore*> stores;
        for (const char* name : {"roads", "landuse", "waterways"})
            stores.push_back(geoPackage ? openDatabaseLayer(m_gpkg, name) : openShapefile(m_data + "/" + name + ".shp"));
        return stores;
    }

    // Returns a configured hooker that has not been processed yet; the caller runs it and hands it
    // to TopoArcHooker::destroy. Mode 0 gives the plain build, used as the baseline.
    TopoArcHooker* hookerOn(const std::vector<DataStore*>& sources, std::uint64_t mode)
    {
        TopoArcHooker* op = TopoArcHooker::create();
        op->addLineLayer(sources[0]);
        op->addLineLayerID(kHookerDataRoads);
        op->addPolygonLayer(sources[1]);
        op->addPolygonLayerID(kHookerDataLanduse);
        op->addRefLayer(sources[2]);
        op->addRefLayerID(2);
        op->setTopoProcessType(63);
        // The kernel's own link-arc style, given to the reader as well: with
        // the reader's default (3) the arc builder leaves out features whose
        // arcs the build joined with another feature's at pseudo nodes.
        op->setLinkArcStyle(7);
        op->setDistanceEpsilon(2.0);
        op->setLargeDistanceEpsilon(10.0);
        op->setModeStyle(mode);
        return op;
    }

    std::string m_gpkg;
};

TEST_F(TopoArcHookerRealDataTest, RoadsAreHookedOntoTheLandUseAndEachOther)
{
    const std::vector<std::string> keys = {"osm_id", "osm_way_id"};
    std::map<std::string, std::string> firstRun;
    for (const bool geoPackage : {false, true}) {
        // Shapefiles run twice so that the second output can be compared with the first; the
        // GeoPackage runs once.
        for (int run = 0; run < (geoPackage ? 1 : 2); ++run) {
            SCOPED_TRACE(std::string(geoPackage ? "GeoPackage" : "shapefiles") + " run " + std::to_string(run));
            const std::vector<DataStore*> sources = hookerSources(geoPackage);
            for (DataStore* source : sources)
                ASSERT_NE(source, nullptr);
            // The topology as built: no pass runs.
            TopoArcHooker* built = hookerOn(sources, 0);
            ASSERT_TRUE(built->process()) << LastError::text();
            // Both baseline counts are taken before the hooker that provides the topology is
            // destroyed.
            const std::size_t danglesBefore = hookerNearDangles(built->getTopology());
            const std::size_t crossingsBefore = hookerInteriorCrossings(built->getTopology());
            TopoArcHooker::destroy(built);

            TopoArcHooker* op = hookerOn(sources, 15);
            ASSERT_TRUE(op->process()) << LastError::text();
            const std::size_t danglesAfter = hookerNearDangles(op->getTopology());
            EXPECT_GT(danglesBefore, 0u);
            EXPECT_LT(danglesAfter, danglesBefore);
            // Hooking moves or extends arcs, so this guards against closing gaps at the price of
            // new crossings.
            EXPECT_LE(hookerInteriorCrossings(op->getTopology()), crossingsBefore);
            Vel::RefineKernel::TopologyCheck check;
            check.setTopology(op->getTopology());
            check.setOutPutInfoFlag(true);
            EXPECT_TRUE(check.getTopoCheckResult()) << check.getDiagnostics();

            // The flag is written as 0 or 1, giving hook00, hook01 and hook10, so no run writes
            // into another's folder.
            const std::string out = m_folder + "/hook" + std::to_string(geoPackage) + std::to_string(run);
            std::filesystem::create_directory(out);
            const std::vector<std::string> names = {"roads", "landuse", "waterways"};
            std::vector<std::string> paths;
            for (const std::string& name : names)
                paths.push_back(out + "/" + name + "_hooked.shp");
            StoreCoreVectorT<const char*> resultPaths = pathListOf(paths);
            ASSERT_TRUE(op->exportResultData(resultPaths)) << LastError::text();
            std::map<std::string, std::string> bytes;
            for (std::size_t i = 0; i < names.size(); ++i) {
                SCOPED_TRACE(names[i]);
                // An empty layer passes here; lost features show up in the key comparison below.
                EXPECT_GE(ogrFeatureCount(paths[i], names[i] + "_hooked"), 0);
                DataStore* result = openShapefile(paths[i]);
                ASSERT_NE(result, nullptr);
                EXPECT_EQ(firstInvalidGeometry(result), "");
                EXPECT_EQ(featureKeysOf(result, keys), featureKeysOf(sources[i], keys))
                    << "every source feature is written once";
                // The keys leave out the folder and the "_hooked" suffix, for example "roads.shp",
                // so the maps of two runs can be compared directly.
                for (const char* extension : {".shp", ".dbf"})
                    bytes[names[i] + extension] =
                        folderBytes(out)[std::filesystem::path(paths[i]).stem().string() + extension];
            }
            std::printf("hooker %s: road dangles within %.0f m %zu -> %zu, interior crossings %zu\n",
                        geoPackage ? "GeoPackage" : "shapefiles", kHookerDataNear, danglesBefore, danglesAfter,
                        crossingsBefore);
            if (!geoPackage && run == 0) {
                firstRun = bytes;
            } else if (!geoPackage) {
                EXPECT_EQ(bytes, firstRun) << "two runs wrote different layers";
            }
            TopoArcHooker::destroy(op);
        }
        releaseAll();
    }
}

} // namespace
