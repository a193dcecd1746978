/*
 * Runs RoadConflictSolver on real roads split into four ranks and checks that lower ranks are
 * moved clear of higher ones while nodes and rank 0 stay put. Each run builds a topology, copies
 * its arcs and nodes, displaces, compares the same topology with the copies, then exports and
 * reads the written layers back. GEOS afterwards compares written roads with their inputs by a key
 * of rank and osm_id. A run without displacement comes first and supplies the baseline for road
 * ends, so that effects of the build are not charged to the displacement.
 */
#include "../../RefineOpsTestSupport.h"
#include "../ConflictTestSupport.h"

#include <RefineOps/Conflict/RoadConflictSolver/RoadConflictSolver.h>

#include <Algorithm/index/RTree.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/LineString.h>
#include <RefineKernel/TopologyVerify/TopologyCheck.h>
#include <StoreCore/LastError.h>

#include <algorithm>
#include <cmath>

namespace {

using namespace RefineOpsTestSupport;
using Vel::Algorithm::TopoArc;
using Vel::Algorithm::TopoNode;
using Vel::Geometries::Point;
using Vel::RefineOps::RoadConflictSolver;

// The ranks of the Liechtenstein roads, highest first, and their symbol
// widths in map millimetres; gap 0.2 mm at 1:25,000.
const char* const kRoadRankWhere[] = {
    "highway IN ('primary','trunk','secondary')", "highway IN ('tertiary','unclassified')",
    "highway IN ('residential','living_street','service')",
    "highway NOT IN ('primary','trunk','secondary','tertiary','unclassified','residential','living_street','service')"};
// kRoadRankWhere is not sized by this constant, so a new rank needs a filter there, a width below
// and this count raised together.
constexpr int kRoadRanks = 4;
// Widest first: the run passes element 0 to the solver as the widest symbol, so the order matters.
const double kRoadRankWidths[kRoadRanks] = {0.6, 0.5, 0.4, 0.3};
constexpr double kRoadGap = 0.2;
constexpr double kRoadScale = 25000;

// Centre-line distance in ground metres at which two symbols stand exactly the gap apart: half of
// each width plus the gap, from millimetres to metres, times the scale. Ranks 0 and 1 give (0.3 +
// 0.25 + 0.2) * 0.001 * 25000 = 18.75 m; ranks 2 and 3 give 13.75 m.
double roadPairDistance(int higher, int lower)
{
    return (kRoadRankWidths[higher] * 0.5 + kRoadRankWidths[lower] * 0.5 + kRoadGap) * 0.001 * kRoadScale;
}

// Compares count and order as well as positions, so a reversed line or one with an added vertex
// counts as different even if it covers the same ground.
bool roadSameVertices(const Vel::Geometries::LineString::PointVector& a,
                      const Vel::Geometries::LineString::PointVector& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t k = 0; k < a.size(); ++k)
        if (!(a[k] == b[k]))
            return false;
    return true;
}

// (layer, osm_id) -> WKT of every written road, the pieces of one road in
// one collection.
using RoadGeometries = std::map<std::string, std::string>;

// Keys look like "0:123", rank before osm_id, so one osm_id found in two ranks stays two roads.
// The pieces keep the order in which the features are read, which matters because the last check
// of the test compares the resulting texts exactly.
void roadCollect(DataStore* store, int layer, RoadGeometries& out)
{
    std::map<std::string, std::vector<std::string>> pieces;
    for (const OsmFeature& f : osmFeatures(store, nullptr))
        pieces[std::to_string(layer) + ":" + f.osmId].push_back(f.wkt);
    for (const auto& entry : pieces) {
        // A road in one piece keeps its own WKT; two pieces A and B become "GEOMETRYCOLLECTION (A,
        // B)".
        if (entry.second.size() == 1) {
            out[entry.first] = entry.second.front();
            continue;
        }
        std::string text = "GEOMETRYCOLLECTION (";
        for (std::size_t k = 0; k < entry.second.size(); ++k)
            text += (k > 0 ? ", " : "") + entry.second[k];
        out[entry.first] = text + ")";
    }
}

// What the checks read of one run.
struct RoadRealRun {
    std::size_t conflictsBefore = 0;
    std::size_t conflictsAfter = 0;
    // Counts arcs, not vertices: one for each rank 0 arc whose vertex list differs after the run.
    std::size_t firstLayerVerticesChanged = 0;
    // Also counted per arc, once even if both ends moved. An arc that cannot be compared with an
    // earlier state counts here too.
    std::size_t endVerticesMoved = 0;
    std::size_t nodesMoved = 0;
    std::size_t movedArcs = 0;
    bool topologyValid = false;
    std::string topologyDiagnostics;
    RoadGeometries inputs;
    RoadGeometries outputs;
    // At most one entry per written layer, holding the layer name and its first invalid geometry.
    std::vector<std::string> invalid;
    // Result layer then error layer, rank by rank, which makes eight entries for a complete run.
    std::vector<long> featureCounts;
};

// GEOS checks of the outputs against the inputs: the largest directed
// Hausdorff distance from an output road to its input, the end points of
// input roads not on their output road, and the pairs of output roads that
// meet where their inputs did not.
struct RoadRealGeosFindings {
    double farthest = 0.0;
    std::size_t endsLost = 0;
    std::size_t newMeetings = 0;
    // Input roads without any output geometry; these are left out of the other per-road checks.
    std::size_t missing = 0;
    // Roads of the first rank farther than the fuzzy tolerance from their
    // input (Hausdorff distance).
    std::size_t firstRankChanged = 0;
};

// The geometries in both maps belong to this function and need the context, so they are destroyed
// before the session ends. WKT that yields no geometry stays out of its map; for an output that
// makes the road count as missing.
RoadRealGeosFindings roadRealGeosChecks(const RoadGeometries& inputs, const RoadGeometries& outputs)
{
    RoadRealGeosFindings findings;
    GeosSession geos;
    GEOSContextHandle_t c = geos.context;
    std::map<std::string, GEOSGeometry*> in;
    std::map<std::string, GEOSGeometry*> out;
    for (const auto& entry : inputs)
        if (GEOSGeometry* g = geos.read(entry.second))
            in[entry.first] = g;
    for (const auto& entry : outputs)
        if (GEOSGeometry* g = geos.read(entry.second))
            out[entry.first] = g;
    for (const auto& entry : in) {
        const auto found = out.find(entry.first);
        if (found == out.end()) {
            ++findings.missing;
            continue;
        }
        double hausdorff = 0.0;
        // The colon in the prefix limits the match to rank 0. A failed distance call counts as a
        // change, so an error cannot pass as an unchanged road.
        if (entry.first.compare(0, 2, "0:") == 0
            && (GEOSHausdorffDistance_r(c, entry.second, found->second, &hausdorff) != 1 || hausdorff > 0.01))
            ++findings.firstRankChanged;
        // Measuring runs from each output vertex to the nearest point of the input line, not to
        // its nearest vertex. A vertex that merely slid along the old line therefore adds nothing.
        GEOSGeometry* vertices = GEOSGeom_extractUniquePoints_r(c, found->second);
        for (int k = 0; vertices != nullptr && k < GEOSGetNumGeometries_r(c, vertices); ++k) {
            double distance = 0.0;
            if (GEOSDistance_r(c, GEOSGetGeometryN_r(c, vertices, k), entry.second, &distance) == 1)
                findings.farthest = std::max(findings.farthest, distance);
        }
        if (vertices != nullptr)
            GEOSGeom_destroy_r(c, vertices);
        // A plain line reports one part, itself, so single roads and collections share this loop.
        // The part is borrowed from its parent and must not be destroyed.
        for (int part = 0; part < GEOSGetNumGeometries_r(c, entry.second); ++part) {
            const GEOSGeometry* line = GEOSGetGeometryN_r(c, entry.second, part);
            // Start and end points are new geometries owned by the caller, hence the destroy
            // below. A null end counts as lost, as does one more than 0.01 from the output road.
            for (GEOSGeometry* end : {GEOSGeomGetStartPoint_r(c, line), GEOSGeomGetEndPoint_r(c, line)}) {
                double distance = 0.0;
                if (end == nullptr || GEOSDistance_r(c, end, found->second, &distance) != 1 || distance > 0.01)
                    ++findings.endsLost;
                if (end != nullptr)
                    GEOSGeom_destroy_r(c, end);
            }
        }
    }
    // Comparing all pairs of roads would be slow, so the tree narrows them to roads whose bounding
    // boxes meet.
    GEOSSTRtree* tree = GEOSSTRtree_create_r(c, 10);
    std::vector<std::pair<const std::string*, GEOSGeometry*>> items;
    items.reserve(out.size());
    for (auto& entry : out)
        items.emplace_back(&entry.first, entry.second);
    // The tree stores the address of each item, so the vector must not grow or be reordered from
    // here until the tree is destroyed.
    for (auto& item : items)
        GEOSSTRtree_insert_r(c, tree, item.second, &item);
    // GEOS takes a plain C callback, so the lambda cannot capture; whatever it needs travels
    // through the user data pointer as this struct.
    struct Query {
        GEOSContextHandle_t c;
        const std::pair<const std::string*, GEOSGeometry*>* self;
        std::map<std::string, GEOSGeometry*>* in;
        std::size_t* count;
    };
    for (auto& item : items) {
        Query q{c, &item, &in, &findings.newMeetings};
        GEOSSTRtree_query_r(
            c, tree, item.second,
            [](void* found, void* data) {
                auto* q = static_cast<Query*>(data);
                auto* other = static_cast<std::pair<const std::string*, GEOSGeometry*>*>(found);
                // Each pair once.
                if (*other->first <= *q->self->first)
                    return;
                // A tree hit only means that the bounding boxes overlap, so the real geometries
                // are tested here.
                if (GEOSIntersects_r(q->c, q->self->second, other->second) != 1)
                    return;
                const auto a = q->in->find(*q->self->first);
                const auto b = q->in->find(*other->first);
                // A meeting is new if the inputs did not intersect, and also if either input is
                // absent or the test on them fails.
                if (a == q->in->end() || b == q->in->end() || GEOSIntersects_r(q->c, a->second, b->second) != 1)
                    ++*q->count;
            },
            &q);
    }
    GEOSSTRtree_destroy_r(c, tree);
    for (auto* map : {&in, &out})
        for (auto& entry : *map)
            GEOSGeom_destroy_r(c, entry.second);
    return findings;
}

// Prepares the same four rank layers twice, as shapefiles and as tables of one GeoPackage, so that
// a run can read either store with equal data.
class RoadConflictSolverRealDataTest : public RefineOpsFolderTest {
public:
    RoadConflictSolverRealDataTest() : RefineOpsFolderTest("refineops-road-conflict-real") {}

    void SetUp() override
    {
        RefineOpsFolderTest::SetUp();
        if (!copySharedLayer("liechtenstein", "roads", liechtensteinTestWindow()))
            GTEST_SKIP() << "the Liechtenstein roads are missing";
        m_gpkg = m_data + "/ranks.gpkg";
        for (int k = 0; k < kRoadRanks; ++k) {
            const std::string name = "rank" + std::to_string(k);
            commandOutput("ogr2ogr -q -lco ENCODING=UTF-8 -where \"" + std::string(kRoadRankWhere[k]) + "\" '"
                          + m_data + "/" + name + ".shp' '" + m_data + "/roads.shp' 2>&1");
            // The output of ogr2ogr is not looked at; a failed or empty split shows up here as a
            // count that is not positive.
            ASSERT_GT(ogrFeatureCount(m_data + "/" + name + ".shp", name), 0) << name;
            ASSERT_TRUE(copyIntoGeoPackage(m_data + "/" + name + ".shp", m_gpkg, name));
        }
    }

    // Without displace the topology is built and written back unchanged.
    void roadRealRun(bool geoPackage, const std::string& out, RoadRealRun& run, bool displace = true)
    {
        std::filesystem::create_directory(out);
        // Created and destroyed through the solver's own functions. The topology is obtained from
        // it, so every check on arcs and nodes comes before destroy.
        RoadConflictSolver* solver = RoadConflictSolver::create();
        std::vector<DataStore*> layers;
        for (int k = 0; k < kRoadRanks; ++k) {
            const std::string name = "rank" + std::to_string(k);
            DataStore* layer =
                geoPackage ? openDatabaseLayer(m_gpkg, name) : openShapefile(m_data + "/" + name + ".shp");
            ASSERT_NE(layer, nullptr) << name;
            layers.push_back(layer);
            roadCollect(layer, k, run.inputs);
            solver->addSourceLayer(layer);
            // The rank serves as layer ID, so source layers, widths, result layers and the
            // expected stage IDs all follow the same order from 0 to 3.
            solver->addLayerIDAndDistanceEpsilon(k, kRoadRankWidths[k]);
        }
        for (int k = 0; k < kRoadRanks; ++k) {
            solver->addResultLayer(emptyLike(layers[k], out + "/rank" + std::to_string(k) + ".shp"));
            solver->addResultErrorLayer(emptyLike(layers[k], out + "/rank" + std::to_string(k) + "_error.shp"));
        }
        // The buffers reach as far as the widest pair of ranks.
        solver->setSrsDistanceEpsilon(kRoadRankWidths[0]);
        solver->setResDistanceEpsilon(kRoadRankWidths[0]);
        solver->setDistanceEpsilon(kRoadGap);
        solver->setScale(kRoadScale);
        solver->setFuzzyTolerance(0.01);
        solver->setMemeoryLinkFIDs(true);
        // The mission's default style 0: the solver still keeps arcs of
        // different roads apart where only the two meet.
        solver->setLinkArcStyle(0);
        solver->buildTopology();
        Vel::Algorithm::Topology* topology = solver->getTopology();
        ASSERT_NE(topology, nullptr);
        run.conflictsBefore = ConflictTestSupport::rankedConflictCount(topology, kRoadRanks, roadPairDistance);
        using Vertices = Vel::Geometries::LineString::PointVector;
        // Copies, not references: the same topology is read again after process(), so without them
        // the comparison would see only the new state.
        std::map<std::uint64_t, Vertices> firstLayer;
        std::map<std::uint64_t, Vertices> before;
        for (const TopoArc* arc : topology->getTopoArcs()) {
            before[arc->getSerial()] = arc->getLineString()->getPoints();
            if (ConflictTestSupport::conflictArcRank(arc) == 0)
                firstLayer[arc->getSerial()] = arc->getLineString()->getPoints();
        }
        // Nodes are remembered by address, unlike arcs, which are matched by serial. This relies
        // on process() keeping the node objects alive.
        std::vector<std::pair<const TopoNode*, Point>> nodes;
        for (const TopoNode* node : topology->getTopoNodes())
            nodes.emplace_back(node, node->getPoint());
        if (displace) {
            solver->process();
            // Four ranks give three stages; rank 3, the lowest, has none of its own.
            EXPECT_EQ(solver->getStageLayerIDs(), (std::vector<int>{0, 1, 2}));
        }
        run.conflictsAfter = ConflictTestSupport::rankedConflictCount(topology, kRoadRanks, roadPairDistance);
        for (const TopoArc* arc : topology->getTopoArcs()) {
            const Vertices& points = arc->getLineString()->getPoints();
            const auto first = firstLayer.find(arc->getSerial());
            if (first != firstLayer.end() && !roadSameVertices(first->second, points))
                ++run.firstLayerVerticesChanged;
            const auto old = before.find(arc->getSerial());
            // An arc with an unknown serial, or with fewer than two points before or after, has no
            // ends to compare. It is reported as moved instead of being passed over, and does not
            // enter movedArcs.
            if (old == before.end() || old->second.size() < 2 || points.size() < 2) {
                ++run.endVerticesMoved;
                continue;
            }
            run.movedArcs += roadSameVertices(old->second, points) ? 0 : 1;
            if (!(points.front() == old->second.front()) || !(points.back() == old->second.back()))
                ++run.endVerticesMoved;
        }
        for (const auto& node : nodes)
            run.nodesMoved += node.first->getPoint() == node.second ? 0 : 1;
        Vel::RefineKernel::TopologyCheck check;
        check.setTopology(topology);
        check.setOutPutInfoFlag(true);
        run.topologyValid = check.getTopoCheckResult();
        run.topologyDiagnostics = check.getDiagnostics();
        EXPECT_TRUE(solver->exportResultData()) << LastError::text();
        RoadConflictSolver::destroy(solver);
        // Stores are released before reading back, so the counts and geometries below come from
        // the layers reopened from disk.
        releaseAll();
        for (int k = 0; k < kRoadRanks; ++k) {
            // Error layers are collected as well, so a road that ended up in one still counts as
            // written.
            for (const std::string suffix : {"", "_error"}) {
                const std::string name = "rank" + std::to_string(k) + suffix;
                run.featureCounts.push_back(ogrFeatureCount(out + "/" + name + ".shp", name));
                DataStore* written = openShapefile(out + "/" + name + ".shp");
                ASSERT_NE(written, nullptr) << name;
                const std::string invalid = firstInvalidGeometry(written);
                if (!invalid.empty())
                    run.invalid.push_back(name + ": " + invalid);
                roadCollect(written, k, run.outputs);
            }
        }
        releaseAll();
    }

    std::string m_gpkg;
};

TEST_F(RoadConflictSolverRealDataTest, RanksArePushedOffEachOtherWithoutMovingANode)
{
    // What the build alone does to the roads: a road end that the build
    // snaps or that lies on a stretch written for another road.
    RoadRealRun unmoved;
    roadRealRun(false, m_folder + "/unmoved", unmoved, false);
    // An ASSERT inside roadRealRun only returns from that function, so the caller has to stop by
    // itself before using a half-filled run.
    ASSERT_FALSE(HasFatalFailure());
    const RoadRealGeosFindings built = roadRealGeosChecks(unmoved.inputs, unmoved.outputs);
    EXPECT_EQ(built.newMeetings, 0u);
    std::map<std::string, RoadGeometries> outputs;
    for (const bool geoPackage : {false, true}) {
        SCOPED_TRACE(geoPackage ? "GeoPackage" : "shapefiles");
        RoadRealRun run;
        roadRealRun(geoPackage, m_folder + (geoPackage ? "/gpkg" : "/shp"), run);
        ASSERT_FALSE(HasFatalFailure());
        std::cout << "[ road conflicts ] " << (geoPackage ? "GeoPackage" : "shapefiles") << ": "
                  << run.inputs.size() << " roads, conflicts " << run.conflictsBefore << " -> "
                  << run.conflictsAfter << ", " << run.movedArcs << " arcs moved" << std::endl;
        EXPECT_GT(run.conflictsBefore, 0u);
        EXPECT_LT(run.conflictsAfter, run.conflictsBefore);
        EXPECT_GT(run.movedArcs, 0u);
        EXPECT_EQ(run.firstLayerVerticesChanged, 0u);
        EXPECT_EQ(run.endVerticesMoved, 0u);
        EXPECT_EQ(run.nodesMoved, 0u);
        EXPECT_TRUE(run.topologyValid) << run.topologyDiagnostics;
        EXPECT_EQ(run.invalid, std::vector<std::string>{});
        // Zero is accepted because a layer, such as an error layer, may be empty; only a negative
        // count fails.
        for (long count : run.featureCounts)
            EXPECT_GE(count, 0);
        const RoadRealGeosFindings findings = roadRealGeosChecks(run.inputs, run.outputs);
        std::cout << "[ road conflicts ] farthest vertex move " << findings.farthest << " m, " << findings.missing
                  << " roads not written, " << findings.endsLost << " ends lost, " << findings.newMeetings
                  << " new meetings" << std::endl;
        // A road sharing a stretch with another is written once, to the
        // first of them.
        EXPECT_LE(findings.missing, run.inputs.size() / 100);
        // The largest distance between two different ranks, 18.75 m, bounds every move; the small
        // addition absorbs rounding.
        EXPECT_LE(findings.farthest, roadPairDistance(0, 1) + 1e-6);
        // Compared with the undisplaced run rather than with zero, since the build alone may
        // already take an end off its road.
        EXPECT_EQ(findings.endsLost, built.endsLost);
        EXPECT_EQ(findings.newMeetings, 0u);
        // The first rank comes out as it went in (in pieces, one an arc).
        EXPECT_EQ(findings.firstRankChanged, 0u);
        outputs[geoPackage ? "gpkg" : "shp"] = run.outputs;
    }
    // A second run on the shapefiles writes the same layers.
    RoadRealRun again;
    roadRealRun(false, m_folder + "/again", again);
    // Compares keys and WKT text exactly, so even another order of pieces or a differently printed
    // coordinate fails.
    EXPECT_TRUE(again.outputs == outputs["shp"]);
}

} // namespace
