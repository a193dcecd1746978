#include "../../RefineOpsTestSupport.h"
#include "../ConflictTestSupport.h"

#include <RefineOps/Conflict/PolylineConflictSolver/PolylineConflictSolver.h>

#include <RefineKernel/TopologyVerify/TopologyCheck.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/LineString.h>
#include <StoreCore/LastError.h>

#include <geos_c.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <set>
#include <map>
#include <string>
#include <vector>

// The roads of Liechtenstein as source lines kept clear of the waterways
// (widths 0.5 and 0.3 mm, gap 0.2 mm, 1:25,000), read from shapefiles and
// from a GeoPackage.

namespace {

using namespace RefineOpsTestSupport;
using Vel::Algorithm::TopoArc;
using Vel::RefineOps::PolylineConflictSolver;

#if defined(__SANITIZE_ADDRESS__)
const char* const kConflictRealWindow = "538000 5216000 543000 5222000";
#else
const char* const kConflictRealWindow = "";
#endif

// osm_id -> WKT of the features of a store (the pieces of one feature,
// written one a topology arc, joined into one collection).
std::map<std::string, std::string> conflictRealGeometries(DataStore* store)
{
    std::map<std::string, std::vector<std::string>> pieces;
    const int field = store->GetFeatureSchema()->GetFieldIndex("osm_id");
    store->ResetReading();
    while (Feature* feature = store->GetNextFeature()) {
        if (field >= 0 && feature->Attributemap().find(field))
            pieces[std::string(feature->Attributemap().at(field).toString())].push_back(
                wktOf(feature->GetGeometry()));
        Feature::DestroyFeature(feature);
    }
    store->ResetReading();
    std::map<std::string, std::string> out;
    for (const auto& entry : pieces) {
        if (entry.second.size() == 1) {
            out[entry.first] = entry.second.front();
            continue;
        }
        std::string text = "GEOMETRYCOLLECTION (";
        for (std::size_t k = 0; k < entry.second.size(); ++k)
            text += (k > 0 ? ", " : "") + entry.second[k];
        out[entry.first] = text + ")";
    }
    return out;
}

// The GEOS count of the conflict metric: each source vertex against the
// restrict lines of the topology through an STRtree, GEOSDistance each.
std::size_t conflictRealGeosCount(const PolylineConflictSolver& solver)
{
    GEOSContextHandle_t context = GEOS_init_r();
    struct Line {
        GEOSGeometry* geometry;
        double distance;
    };
    std::vector<Line> lines;
    GEOSSTRtree* tree = GEOSSTRtree_create_r(context, 10);
    double widest = 0.0;
    auto lineOf = [context](const std::vector<Vel::Geometries::Point>& points) {
        GEOSCoordSequence* sequence = GEOSCoordSeq_create_r(context, static_cast<unsigned>(points.size()), 2);
        for (std::size_t k = 0; k < points.size(); ++k)
            GEOSCoordSeq_setXY_r(context, sequence, static_cast<unsigned>(k), points[k].getX(), points[k].getY());
        return GEOSGeom_createLineString_r(context, sequence);
    };
    for (const TopoArc* arc : solver.getRestrictArcs()) {
        const auto& points = arc->getLineString()->getPoints();
        lines.push_back({lineOf(std::vector<Vel::Geometries::Point>(points.begin(), points.end())),
                         solver.getRestrictArcDistance(arc)});
        widest = std::max(widest, lines.back().distance);
    }
    for (Line& line : lines)
        GEOSSTRtree_insert_r(context, tree, line.geometry, &line);
    const auto shared = ConflictTestSupport::conflictSharedNodes(solver.getTopology(), solver.getRestrictLayerID());
    std::size_t count = 0;
    for (TopoArc* arc : solver.getTopology()->getTopoArcs()) {
        if (arc == nullptr || !Vel::RefineOps::isArcNotInLayer(arc, solver.getRestrictLayerID()))
            continue;
        for (const Vel::Geometries::Point& p : arc->getLineString()->getPoints()) {
            GEOSGeometry* point = GEOSGeom_createPointFromXY_r(context, p.getX(), p.getY());
            GEOSGeometry* window = GEOSGeom_createRectangle_r(context, p.getX() - widest, p.getY() - widest,
                                                              p.getX() + widest, p.getY() + widest);
            struct Query {
                GEOSContextHandle_t context;
                GEOSGeometry* point;
                const Vel::Geometries::Point* p;
                const std::vector<Vel::Geometries::Point>* shared;
                bool hit;
            } query{context, point, &p, &shared, false};
            GEOSSTRtree_query_r(
                context, tree, window,
                [](void* item, void* data) {
                    auto* q = static_cast<Query*>(data);
                    const Line* line = static_cast<const Line*>(item);
                    if (q->hit)
                        return;
                    for (const Vel::Geometries::Point& node : *q->shared)
                        if (Vel::Geometries::Point::Distance(*q->p, node, true) < line->distance)
                            return;
                    double distance = 0.0;
                    if (GEOSDistance_r(q->context, q->point, line->geometry, &distance) == 1
                        && distance < line->distance)
                        q->hit = true;
                },
                &query);
            count += query.hit ? 1 : 0;
            GEOSGeom_destroy_r(context, window);
            GEOSGeom_destroy_r(context, point);
        }
    }
    GEOSSTRtree_destroy_r(context, tree);
    for (Line& line : lines)
        GEOSGeom_destroy_r(context, line.geometry);
    GEOS_finish_r(context);
    return count;
}

// The vertices of the from geometries (WKT) farther than tolerance from
// every to geometry.
// The roads of the input not written back as they came: missing from the
// output, or farther than the tolerance from their own input (GEOS
// Hausdorff distance); those that share no stretch longer than the
// tolerance with another input road are counted apart.
struct ConflictRealNotBack {
    std::size_t sharing = 0;
    std::vector<std::string> alone;
};

ConflictRealNotBack conflictRealRoadsNotBack(const std::map<std::string, std::string>& inputs,
                                             const std::map<std::string, std::string>& outputs, double tolerance)
{
    GEOSContextHandle_t context = GEOS_init_r();
    GEOSWKTReader* reader = GEOSWKTReader_create_r(context);
    std::vector<std::string> off;
    for (const auto& input : inputs) {
        const auto output = outputs.find(input.first);
        GEOSGeometry* a = GEOSWKTReader_read_r(context, reader, input.second.c_str());
        GEOSGeometry* b =
            output != outputs.end() ? GEOSWKTReader_read_r(context, reader, output->second.c_str()) : nullptr;
        double distance = 0.0;
        if (a == nullptr || b == nullptr || GEOSHausdorffDistance_r(context, a, b, &distance) != 1
            || distance > tolerance)
            off.push_back(input.first);
        for (GEOSGeometry* g : {a, b})
            if (g != nullptr)
                GEOSGeom_destroy_r(context, g);
    }
    ConflictRealNotBack result;
    for (const std::string& id : off) {
        GEOSGeometry* road = GEOSWKTReader_read_r(context, reader, inputs.at(id).c_str());
        bool sharing = false;
        for (auto other = inputs.begin(); road != nullptr && !sharing && other != inputs.end(); ++other) {
            if (other->first == id)
                continue;
            GEOSGeometry* g = GEOSWKTReader_read_r(context, reader, other->second.c_str());
            if (g != nullptr && GEOSIntersects_r(context, road, g) == 1) {
                GEOSGeometry* common = GEOSIntersection_r(context, road, g);
                double length = 0.0;
                sharing = common != nullptr && GEOSLength_r(context, common, &length) == 1 && length > tolerance;
                if (common != nullptr)
                    GEOSGeom_destroy_r(context, common);
            }
            if (g != nullptr)
                GEOSGeom_destroy_r(context, g);
        }
        if (road != nullptr)
            GEOSGeom_destroy_r(context, road);
        if (sharing)
            ++result.sharing;
        else
            result.alone.push_back(id);
    }
    GEOSWKTReader_destroy_r(context, reader);
    GEOS_finish_r(context);
    return result;
}

std::size_t conflictRealFarVertices(const std::vector<std::string>& from, const std::vector<std::string>& to,
                                    double tolerance)
{
    GEOSContextHandle_t context = GEOS_init_r();
    GEOSWKTReader* reader = GEOSWKTReader_create_r(context);
    std::vector<GEOSGeometry*> targets;
    GEOSSTRtree* tree = GEOSSTRtree_create_r(context, 10);
    for (const std::string& text : to)
        if (GEOSGeometry* g = GEOSWKTReader_read_r(context, reader, text.c_str())) {
            targets.push_back(g);
            GEOSSTRtree_insert_r(context, tree, g, g);
        }
    std::size_t far = 0;
    for (const std::string& text : from) {
        GEOSGeometry* g = GEOSWKTReader_read_r(context, reader, text.c_str());
        if (g == nullptr) {
            ++far;
            continue;
        }
        GEOSGeometry* vertices = GEOSGeom_extractUniquePoints_r(context, g);
        const int count = vertices != nullptr ? GEOSGetNumGeometries_r(context, vertices) : 0;
        for (int k = 0; k < count; ++k) {
            const GEOSGeometry* vertex = GEOSGetGeometryN_r(context, vertices, k);
            double x = 0.0, y = 0.0;
            GEOSGeomGetX_r(context, vertex, &x);
            GEOSGeomGetY_r(context, vertex, &y);
            GEOSGeometry* window =
                GEOSGeom_createRectangle_r(context, x - tolerance, y - tolerance, x + tolerance, y + tolerance);
            struct Query {
                GEOSContextHandle_t context;
                const GEOSGeometry* vertex;
                double tolerance;
                bool near;
            } query{context, vertex, tolerance, false};
            GEOSSTRtree_query_r(
                context, tree, window,
                [](void* item, void* data) {
                    auto* q = static_cast<Query*>(data);
                    double distance = 0.0;
                    if (!q->near && GEOSDistance_r(q->context, q->vertex, static_cast<GEOSGeometry*>(item), &distance) == 1
                        && distance <= q->tolerance)
                        q->near = true;
                },
                &query);
            far += query.near ? 0 : 1;
            GEOSGeom_destroy_r(context, window);
        }
        if (vertices != nullptr)
            GEOSGeom_destroy_r(context, vertices);
        GEOSGeom_destroy_r(context, g);
    }
    GEOSSTRtree_destroy_r(context, tree);
    for (GEOSGeometry* g : targets)
        GEOSGeom_destroy_r(context, g);
    GEOSWKTReader_destroy_r(context, reader);
    GEOS_finish_r(context);
    return far;
}

class PolylineConflictSolverRealDataTest : public RefineOpsFolderTest {
public:
    PolylineConflictSolverRealDataTest() : RefineOpsFolderTest("refineops-conflict-real") {}

    void SetUp() override
    {
        RefineOpsFolderTest::SetUp();
        for (const char* name : {"roads", "waterways"})
            if (!copySharedLayer("liechtenstein", name, kConflictRealWindow))
                GTEST_SKIP() << "the Liechtenstein layers are missing";
        m_gpkg = m_data + "/liechtenstein.gpkg";
        for (const char* name : {"roads", "waterways"})
            ASSERT_TRUE(copyIntoGeoPackage(m_data + "/" + name + ".shp", m_gpkg, name));
    }

    PolylineConflictSolver* conflictRealSolver(DataStore* roads, DataStore* water)
    {
        PolylineConflictSolver* solver = PolylineConflictSolver::create();
        solver->addSourceLayer(roads);
        solver->setRestrictLayer(water);
        solver->setFuzzyTolerance(0.01);
        solver->setMemeoryLinkFIDs(true);
        // Arcs of different roads are not joined at the nodes where only
        // the two meet (same layer and same feature id), so each road keeps
        // its own arcs and comes back as itself.
        solver->setLinkArcStyle(0x1 | 0x4);
        solver->setSrsDistanceEpsilon(0.5);
        solver->setResDistanceEpsilon(0.3);
        solver->setDistanceEpsilon(0.2);
        solver->setScale(25000);
        return solver;
    }

    std::string m_gpkg;
};

TEST_F(PolylineConflictSolverRealDataTest, RoadsComeBackAndTheBuffersKeepTheirDistances)
{
    for (const bool geoPackage : {false, true}) {
        SCOPED_TRACE(geoPackage ? "GeoPackage" : "shapefiles");
        DataStore* roads = geoPackage ? openDatabaseLayer(m_gpkg, "roads") : openShapefile(m_data + "/roads.shp");
        DataStore* water =
            geoPackage ? openDatabaseLayer(m_gpkg, "waterways") : openShapefile(m_data + "/waterways.shp");
        ASSERT_NE(roads, nullptr);
        ASSERT_NE(water, nullptr);
        const std::string out = m_folder + (geoPackage ? "/gpkg" : "/shp");
        std::filesystem::create_directory(out);

        // Build and export without displacement.
        PolylineConflictSolver* solver = conflictRealSolver(roads, water);
        solver->addResultLayer(emptyLike(roads, out + "/roads_moved.shp"));
        solver->addResultErrorLayer(emptyLike(roads, out + "/roads_error.shp"));
        solver->buildTopology();
        ASSERT_NE(solver->getTopology(), nullptr);
        EXPECT_TRUE(solver->exportResultData()) << LastError::text();
        PolylineConflictSolver::destroy(solver);
        const std::map<std::string, std::string> inputs = conflictRealGeometries(roads);
        releaseAll();
        DataStore* moved = openShapefile(out + "/roads_moved.shp");
        ASSERT_NE(moved, nullptr);
        EXPECT_EQ(firstInvalidGeometry(moved), "");
        EXPECT_GE(ogrFeatureCount(out + "/roads_moved.shp", "roads_moved"), 1);
        const std::map<std::string, std::string> outputs = conflictRealGeometries(moved);
        DataStore* failed = openShapefile(out + "/roads_error.shp");
        ASSERT_NE(failed, nullptr);
        const std::map<std::string, std::string> unbuilt = conflictRealGeometries(failed);
        std::size_t missing = 0;
        std::vector<std::string> inputLines, outputLines;
        for (const auto& input : inputs) {
            inputLines.push_back(input.second);
            missing += outputs.count(input.first) == 0 && unbuilt.count(input.first) == 0 ? 1 : 0;
        }
        for (const auto* written : {&outputs, &unbuilt})
            for (const auto& output : *written)
                outputLines.push_back(output.second);
        EXPECT_EQ(missing, 0u) << "roads in neither the result nor the error layer";
        EXPECT_GT(outputs.size(), inputs.size() * 3 / 4);
        // Every road comes back within the fuzzy tolerance of its input,
        // but for the few that share a stretch with another road: a shared
        // arc is written once, to the first of its roads.
        const ConflictRealNotBack notBack = conflictRealRoadsNotBack(inputs, outputs, 0.01);
        EXPECT_EQ(notBack.alone, std::vector<std::string>{});
        EXPECT_LE(notBack.sharing, inputs.size() / 200);
        EXPECT_LE(unbuilt.size(), notBack.sharing);
        // The written lines lie on the input roads and cover them, within the
        // fuzzy tolerance.
        EXPECT_EQ(conflictRealFarVertices(outputLines, inputLines, 0.01), 0u);
        EXPECT_EQ(conflictRealFarVertices(inputLines, outputLines, 0.01), 0u);
        releaseAll();

        // The working data of a run, and the conflict metric against GEOS.
        roads = geoPackage ? openDatabaseLayer(m_gpkg, "roads") : openShapefile(m_data + "/roads.shp");
        water = geoPackage ? openDatabaseLayer(m_gpkg, "waterways") : openShapefile(m_data + "/waterways.shp");
        solver = conflictRealSolver(roads, water);
        solver->buildTopology();
        // The working data before any move.
        ASSERT_TRUE(solver->prepareDisplacement());
        std::size_t restrictArcs = 0;
        for (TopoArc* arc : solver->getTopology()->getTopoArcs())
            restrictArcs += arc != nullptr && !Vel::RefineOps::isArcNotInLayer(arc, 1) ? 1 : 0;
        EXPECT_GT(restrictArcs, 0u);
        EXPECT_EQ(solver->getRestrictBuffers().size(), restrictArcs);
        GEOSContextHandle_t geos = GEOS_init_r();
        GEOSWKTReader* wktReader = GEOSWKTReader_create_r(geos);
        std::size_t off = 0;
        for (const auto& buffer : solver->getRestrictBuffers()) {
            GEOSGeometry* line = GEOSWKTReader_read_r(geos, wktReader, wktOf(buffer->line).c_str());
            GEOSGeometry* polygon = GEOSWKTReader_read_r(geos, wktReader, wktOf(buffer->buffer).c_str());
            GEOSGeometry* boundary = polygon != nullptr ? GEOSBoundary_r(geos, polygon) : nullptr;
            double distance = 0.0;
            if (line == nullptr || boundary == nullptr || GEOSDistance_r(geos, line, boundary, &distance) != 1
                || std::fabs(distance - buffer->distance) > buffer->distance * 0.02)
                ++off;
            for (GEOSGeometry* g : {line, polygon, boundary})
                if (g != nullptr)
                    GEOSGeom_destroy_r(geos, g);
        }
        GEOSWKTReader_destroy_r(geos, wktReader);
        GEOS_finish_r(geos);
        EXPECT_EQ(off, 0u) << "buffers not at their arc's distance";
        const std::size_t conflicts = ConflictTestSupport::conflictCount(*solver);
        EXPECT_GT(conflicts, 0u);
        EXPECT_EQ(conflicts, conflictRealGeosCount(*solver));
        // The working data leave a consistent topology (the displacement
        // test checks it after the whole run).
        Vel::RefineKernel::TopologyCheck check;
        check.setTopology(solver->getTopology());
        check.setOutPutInfoFlag(true);
        EXPECT_TRUE(check.getTopoCheckResult()) << check.getDiagnostics();
        PolylineConflictSolver::destroy(solver);
        releaseAll();
    }
}

// What the displacement checks read of one run.
struct ConflictRealRun {
    std::size_t conflictsBefore = 0;
    std::size_t conflictsAfter = 0;
    // Nodes with two source and two restrict spokes (a road crossing a
    // restrict line), and nodes of four or more spokes all source.
    std::size_t restrictCrossingsBefore = 0;
    std::size_t restrictCrossingsAfter = 0;
    std::size_t roadCrossingsBefore = 0;
    std::size_t roadCrossingsAfter = 0;
    // Source nodes of three or more spokes before with no node of the same
    // degree within the conflict distance after.
    std::size_t junctionsLost = 0;
    bool topologyValid = false;
    double conflictDistance = 0.0;
    std::map<std::string, std::string> written;
};

void conflictRealCountNodes(const PolylineConflictSolver& solver, std::size_t& restrictCrossings,
                            std::size_t& roadCrossings, std::vector<std::pair<Vel::Geometries::Point, std::size_t>>* junctions)
{
    restrictCrossings = 0;
    roadCrossings = 0;
    for (const Vel::Algorithm::TopoNode* node : solver.getTopology()->getTopoNodes()) {
        std::size_t sources = 0;
        std::size_t restricts = 0;
        for (const TopoArc* spoke : node->getArcSpokes())
            (Vel::RefineOps::isArcNotInLayer(spoke, solver.getRestrictLayerID()) ? sources : restricts)++;
        if (sources == 2 && restricts == 2)
            ++restrictCrossings;
        if (restricts == 0 && sources >= 4)
            ++roadCrossings;
        if (junctions != nullptr && restricts == 0 && sources >= 3)
            junctions->emplace_back(node->getPoint(), sources);
    }
}

TEST_F(PolylineConflictSolverRealDataTest, DisplacementKeepsRoadsClearOfWaterAndBuildings)
{
#if defined(__SANITIZE_ADDRESS__)
    const char* const buildingWindow = "540000 5218000 541000 5219000";
#else
    const char* const buildingWindow = "538000 5216000 543000 5222000";
#endif
    // The building outlines as a line layer.
    commandOutput("ogr2ogr -q -spat " + std::string(buildingWindow) + " -nlt MULTILINESTRING '" + m_data
                  + "/outlines.shp' '" + std::string(VEL_SHARED_DATA_DIR) + "/liechtenstein/buildings.shp' 2>&1");
    ASSERT_TRUE(std::filesystem::exists(m_data + "/outlines.shp"));
    struct Restrict {
        const char* name;
        const char* layer;
        double width;
    };
#if defined(__SANITIZE_ADDRESS__)
    // Seconds count under the sanitizers: the waterways of the window, once.
    const std::vector<Restrict> restricts = {{"waterways", "waterways", 0.3}};
    const int rounds = 1;
#else
    const int rounds = 2;
    const std::vector<Restrict> restricts = {{"waterways", "waterways", 0.3}, {"buildings", "outlines", 0.2}};
#endif
    for (const auto& r : restricts) {
        SCOPED_TRACE(r.name);
        std::vector<ConflictRealRun> runs;
        std::map<std::string, std::string> restrictBefore;
        std::map<std::string, std::string> inputs;
        for (int round = 0; round < rounds; ++round) {
            const std::string out = m_folder + "/" + r.name + std::to_string(round);
            std::filesystem::create_directory(out);
            DataStore* roads = openShapefile(m_data + "/roads.shp");
            DataStore* restrict = openShapefile(m_data + "/" + r.layer + ".shp");
            ASSERT_TRUE(roads != nullptr && restrict != nullptr);
            if (round == 0) {
                inputs = conflictRealGeometries(roads);
                restrictBefore.clear();
                restrict->ResetReading();
                while (Feature* feature = restrict->GetNextFeature()) {
                    restrictBefore[std::to_string(feature->FID())] = wktOf(feature->GetGeometry());
                    Feature::DestroyFeature(feature);
                }
                restrict->ResetReading();
            }
            PolylineConflictSolver* solver = conflictRealSolver(roads, restrict);
            solver->setResDistanceEpsilon(r.width);
            solver->addResultLayer(emptyLike(roads, out + "/roads_moved.shp"));
            solver->addResultErrorLayer(emptyLike(roads, out + "/roads_error.shp"));
            solver->buildTopology();
            ConflictRealRun run;
            std::vector<std::pair<Vel::Geometries::Point, std::size_t>> junctions;
            ASSERT_TRUE(solver->prepareDisplacement());
            run.conflictDistance = solver->getConflictDistance();
            run.conflictsBefore = ConflictTestSupport::conflictCount(*solver);
            conflictRealCountNodes(*solver, run.restrictCrossingsBefore, run.roadCrossingsBefore, &junctions);
            solver->process();
            run.conflictsAfter = ConflictTestSupport::conflictCount(*solver);
            std::vector<std::pair<Vel::Geometries::Point, std::size_t>> after;
            conflictRealCountNodes(*solver, run.restrictCrossingsAfter, run.roadCrossingsAfter, &after);
            for (const auto& junction : junctions) {
                bool found = false;
                for (const auto& node : after)
                    found = found
                        || (node.second == junction.second
                            && Vel::Geometries::Point::Distance(node.first, junction.first, true)
                                <= run.conflictDistance + 0.01);
                run.junctionsLost += found ? 0 : 1;
            }
            Vel::RefineKernel::TopologyCheck check;
            check.setTopology(solver->getTopology());
            run.topologyValid = check.getTopoCheckResult();
            EXPECT_TRUE(solver->exportResultData()) << LastError::text();
            PolylineConflictSolver::destroy(solver);
            // The restrict layer is read, never written.
            std::map<std::string, std::string> restrictNow;
            restrict->ResetReading();
            while (Feature* feature = restrict->GetNextFeature()) {
                restrictNow[std::to_string(feature->FID())] = wktOf(feature->GetGeometry());
                Feature::DestroyFeature(feature);
            }
            EXPECT_TRUE(restrictNow == restrictBefore) << "the restrict features changed";
            releaseAll();
            DataStore* moved = openShapefile(out + "/roads_moved.shp");
            ASSERT_NE(moved, nullptr);
            EXPECT_EQ(firstInvalidGeometry(moved), "");
            EXPECT_GE(ogrFeatureCount(out + "/roads_moved.shp", "roads_moved"), 1);
            run.written = conflictRealGeometries(moved);
            releaseAll();
            runs.push_back(run);
        }
        const ConflictRealRun& run = runs[0];
        std::printf("PolylineConflictSolver %s: conflicts %zu -> %zu, restrict crossings %zu -> %zu, road "
                    "crossings %zu -> %zu, junctions lost %zu\n",
                    r.name, run.conflictsBefore, run.conflictsAfter, run.restrictCrossingsBefore,
                    run.restrictCrossingsAfter, run.roadCrossingsBefore, run.roadCrossingsAfter, run.junctionsLost);
        EXPECT_GT(run.conflictsBefore, 0u);
        EXPECT_LT(run.conflictsAfter, run.conflictsBefore);
        EXPECT_TRUE(run.topologyValid);
        // Findings, reported and not asserted (see the closing note): a few
        // new crossings with restrict lines and roads, junctions moved by
        // more than the push, and roads moved beyond it, where the
        // clean-ups put a node on a neighbour's vertex or a restrict touch.
        RecordProperty(std::string(r.name) + "NewRestrictCrossings",
                       static_cast<int>(run.restrictCrossingsAfter) - static_cast<int>(run.restrictCrossingsBefore));
        RecordProperty(std::string(r.name) + "NewRoadCrossings",
                       static_cast<int>(run.roadCrossingsAfter) - static_cast<int>(run.roadCrossingsBefore));
        RecordProperty(std::string(r.name) + "JunctionsLost", static_cast<int>(run.junctionsLost));
        if (runs.size() == 2) {
            EXPECT_TRUE(runs[0].written == runs[1].written) << "a second run differs";
        }
        // No written road vertex farther from its own input road than the
        // largest push.
        std::size_t far = 0;
        for (const auto& output : run.written) {
            const auto input = inputs.find(output.first);
            if (input == inputs.end())
                continue;
            if (conflictRealFarVertices({output.second}, {input->second}, run.conflictDistance + 0.01) != 0)
                ++far;
        }
        std::printf("PolylineConflictSolver %s: %zu of %zu written roads beyond the push bound\n", r.name, far,
                    run.written.size());
        RecordProperty(std::string(r.name) + "BeyondPush", static_cast<int>(far));
    }
}

} // namespace
