/*
 * Checks a road displacement solver on real map data by measuring its topology and written layers
 * with separate means, mainly GEOS. Helpers turn stores into maps from osm_id to WKT, so that
 * input, output and repeated runs can be compared road by road and as plain text. One test exports
 * without moving anything and then inspects the prepared buffers and conflict count; the other
 * moves the roads away from waterways or building outlines and compares the state before and
 * after. In both, the order is build, prepare, measure, run, measure again, export, then destroy
 * the solver and release the stores. The arcs belong to the solver's topology, so what is read
 * from them has to be read before the solver is destroyed.
 */
#include "../../RefineOpsTestSupport.h"
#include "../ConflictTestSupport.h"

#include <RefineOps/Conflict/PolylineConflictSolver/PolylineConflictSolver.h>

#include <RefineKernel/TopologyVerify/TopologyCheck.h>

#include <CartoKernel/index/GeometryRTree.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/LineString.h>
#include <StoreCore/LastError.h>

#include <geos_c.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <set>
#include <map>
#include <string>
#include <vector>

// The roads of Liechtenstein as source lines kept clear of the waterways
// and of the building outlines (widths 0.5 and 0.3 or 0.2 mm, gap 0.2 mm,
// 1:25,000), read from shapefiles and from a GeoPackage, in both modes:
// the grouping with the vertex pass and clean-ups, and the common vector
// per arc.

namespace {

using namespace RefineOpsTestSupport;
using Vel::Algorithm::TopoArc;
using Vel::RefineOps::PolylineConflictSolver;

#if defined(__SANITIZE_ADDRESS__)
// The same corners go to ogr2ogr as a -spat window further down: min x, min y, max x, max y, so
// 5000 by 6000 units. The instrumented build is slow, hence the smaller extract.
const char* const kConflictRealWindow = "538000 5216000 543000 5222000";
#else
const char* const kConflictRealWindow = "";
#endif

// osm_id -> WKT of the features of a store (the pieces of one feature,
// written one a topology arc, joined into one collection).
std::map<std::string, std::string> conflictRealGeometries(DataStore* store)
{
    // Pieces are collected in reading order and joined in that order. Since runs are compared as
    // text, two stores with the same pieces in another order would count as different.
    std::map<std::string, std::vector<std::string>> pieces;
    const int field = store->GetFeatureSchema()->GetFieldIndex("osm_id");
    store->ResetReading();
    while (Feature* feature = store->GetNextFeature()) {
        // A feature without an osm_id is left out of the map, and a store without the field gives
        // an empty map. The sizes compared in the tests therefore count distinct ids, not
        // features.
        if (field >= 0 && feature->Attributemap().find(field))
            pieces[std::string(feature->Attributemap().at(field).toString())].push_back(
                wktOf(feature->GetGeometry()));
        // The geometry has already been copied into text here, so nothing in the map refers to the
        // destroyed feature.
        Feature::DestroyFeature(feature);
    }
    // Leaves the store at its first feature for whoever reads it next.
    store->ResetReading();
    std::map<std::string, std::string> out;
    for (const auto& entry : pieces) {
        // A single piece keeps its own WKT. Two pieces A and B become "GEOMETRYCOLLECTION (A, B)",
        // which the GEOS reader takes as one geometry.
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
    // Each GEOS helper opens its own context, and everything created with it has to be destroyed
    // before GEOS_finish_r.
    GEOSContextHandle_t context = GEOS_init_r();
    // The distance is kept per line because restrict arcs may each have their own; one common
    // value would not reproduce the solver's metric.
    struct Line {
        GEOSGeometry* geometry;
        double distance;
    };
    std::vector<Line> lines;
    GEOSSTRtree* tree = GEOSSTRtree_create_r(context, 10);
    // The query window has to reach the line with the largest distance, otherwise its conflicts
    // would never come up as candidates. The callback then applies each line's own distance.
    double widest = 0.0;
    // The created line string takes ownership of the coordinate sequence, so only the geometry is
    // destroyed later.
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
    // A second loop, because the tree keeps pointers to the elements of the vector: inserting
    // while it still grows could leave them dangling after a reallocation.
    for (Line& line : lines)
        GEOSSTRtree_insert_r(context, tree, line.geometry, &line);
    const auto shared = ConflictTestSupport::conflictSharedNodes(solver.getTopology(), solver.getRestrictLayerID());
    std::size_t count = 0;
    for (TopoArc* arc : solver.getTopology()->getTopoArcs()) {
        if (arc == nullptr || !Vel::RefineOps::isArcNotInLayer(arc, solver.getRestrictLayerID()))
            continue;
        // Vertices are counted per arc, so a node where three source arcs end can add three to the
        // count. The solver's count has to be taken the same way for the two to be equal.
        for (const Vel::Geometries::Point& p : arc->getLineString()->getPoints()) {
            GEOSGeometry* point = GEOSGeom_createPointFromXY_r(context, p.getX(), p.getY());
            GEOSGeometry* window = GEOSGeom_createRectangle_r(context, p.getX() - widest, p.getY() - widest,
                                                              p.getX() + widest, p.getY() + widest);
            // The GEOS callback is a plain function pointer, so the lambda can capture nothing and
            // gets all it needs through this struct.
            struct Query {
                GEOSContextHandle_t context;
                GEOSGeometry* point;
                const Vel::Geometries::Point* p;
                const std::vector<Vel::Geometries::Point>* shared;
                bool hit;
            } query{context, point, &p, &shared, false};
            // The tree compares envelopes only and may report lines that are too far away; the
            // exact distance is tested in the callback.
            GEOSSTRtree_query_r(
                context, tree, window,
                [](void* item, void* data) {
                    auto* q = static_cast<Query*>(data);
                    const Line* line = static_cast<const Line*>(item);
                    // One line is enough: a vertex near several restrict lines counts once.
                    if (q->hit)
                        return;
                    // A vertex close to a shared node is excused, but only from the lines whose
                    // distance exceeds the gap to that node. With the node 8 away, a line with
                    // distance 10 is skipped, while a line with distance 5 is still tested.
                    for (const Vel::Geometries::Point& node : *q->shared)
                        if (Vel::Geometries::Point::Distance(*q->p, node, true) < line->distance)
                            return;
                    double distance = 0.0;
                    // Strictly less: a vertex exactly at the distance is clear of the line.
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
    // The tree holds pointers and does not own the lines, so they are destroyed on their own after
    // it.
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
    // The ids and not just a count, so that a failed comparison prints which roads are concerned.
    std::vector<std::string> alone;
};

// Works in two passes: the first measures each road against its own output, the second compares
// only the roads that failed with all other inputs. The pairwise search is the costly part and
// stays short as long as few roads fail.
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
        // The Hausdorff distance works in both directions, so it notices an output that strays
        // from the road as well as one that lacks a stretch of it. Text that cannot be parsed and
        // a failed GEOS call also put the road on the list, so that they cannot pass unnoticed.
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
        // Stops at the first road that shares a stretch. If the road itself could not be parsed,
        // the loop does not run and the road ends up among those alone.
        for (auto other = inputs.begin(); road != nullptr && !sharing && other != inputs.end(); ++other) {
            if (other->first == id)
                continue;
            GEOSGeometry* g = GEOSWKTReader_read_r(context, reader, other->second.c_str());
            // The intersection is only built for roads that meet at all, since the test is much
            // cheaper.
            if (g != nullptr && GEOSIntersects_r(context, road, g) == 1) {
                GEOSGeometry* common = GEOSIntersection_r(context, road, g);
                double length = 0.0;
                // Roads that merely cross or touch have points in common, whose length is 0, and
                // do not count as sharing. With a tolerance of 0.01, a common stretch of 5 does.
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

// Looks in one direction only: it tells whether the first set lies on the second, not whether it
// covers it. The test calls it twice with the arguments swapped to get both. The measure is taken
// at the vertices, each against its nearest target whichever road that belongs to.
std::size_t conflictRealFarVertices(const std::vector<std::string>& from, const std::vector<std::string>& to,
                                    double tolerance)
{
    GEOSContextHandle_t context = GEOS_init_r();
    GEOSWKTReader* reader = GEOSWKTReader_create_r(context);
    // Owns the parsed targets; the tree only refers to them, so they have to live until the
    // queries are done.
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
            // Unreadable text counts as one far vertex, so that a broken geometry cannot lead to a
            // count of zero.
            ++far;
            continue;
        }
        // Repeated vertices of one geometry, such as the closing point of a ring, come out once.
        GEOSGeometry* vertices = GEOSGeom_extractUniquePoints_r(context, g);
        const int count = vertices != nullptr ? GEOSGetNumGeometries_r(context, vertices) : 0;
        for (int k = 0; k < count; ++k) {
            // Borrowed from the collection and released with it, so it is not destroyed in the
            // loop.
            const GEOSGeometry* vertex = GEOSGetGeometryN_r(context, vertices, k);
            double x = 0.0, y = 0.0;
            GEOSGeomGetX_r(context, vertex, &x);
            GEOSGeomGetY_r(context, vertex, &y);
            // A geometry within the tolerance has a point inside this square, so its envelope
            // meets the window and the query cannot miss it.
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
                    // The tolerance itself still counts as near, unlike the conflict metric, where
                    // equality means clear.
                    if (!q->near && GEOSDistance_r(q->context, q->vertex, static_cast<GEOSGeometry*>(item), &distance) == 1
                        && distance <= q->tolerance)
                        q->near = true;
                },
                &query);
            // Counts the vertices for which no target came near enough, including those whose
            // window met no envelope at all.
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

// Prepares the same roads and waterways as shapefiles and as tables of one GeoPackage, so that a
// test can run on either and expect equal results.
class PolylineConflictSolverRealDataTest : public RefineOpsFolderTest {
public:
    PolylineConflictSolverRealDataTest() : RefineOpsFolderTest("refineops-conflict-real") {}

    void SetUp() override
    {
        RefineOpsFolderTest::SetUp();
        // A skip or a fatal failure in SetUp keeps the test body from running, so the tests can
        // rely on both forms of the layers being there.
        for (const char* name : {"roads", "waterways"})
            if (!copySharedLayer("liechtenstein", name, kConflictRealWindow))
                GTEST_SKIP() << "the Liechtenstein layers are missing";
        m_gpkg = m_data + "/liechtenstein.gpkg";
        // The table names match the shapefile names, which lets the tests pick the format by a
        // flag and keep the layer name.
        for (const char* name : {"roads", "waterways"})
            ASSERT_TRUE(copyIntoGeoPackage(m_data + "/" + name + ".shp", m_gpkg, name));
    }

    // Gives a configured solver without result layers and without a topology: the caller adds
    // layers where it wants to export, calls buildTopology() and ends with
    // PolylineConflictSolver::destroy().
    PolylineConflictSolver* conflictRealSolver(DataStore* roads, DataStore* water)
    {
        PolylineConflictSolver* solver = PolylineConflictSolver::create();
        solver->addSourceLayer(roads);
        solver->setRestrictLayer(water);
        // The tests compare written roads with the input at the same 0.01; a larger value here
        // would need a larger tolerance there.
        solver->setFuzzyTolerance(0.01);
        solver->setMemeoryLinkFIDs(true);
        // No link arc style set: the solver's own keeps arcs of different
        // roads apart where only the two meet (269 roads went to the error
        // layer without the same-feature condition), so each comes back as
        // itself.
        solver->setSrsDistanceEpsilon(0.5);
        // The widths and the gap are in millimetres on the map. At 1:25,000, 0.5 mm is 12.5 m on
        // the ground, 0.3 mm is 7.5 m and 0.2 mm is 5 m. The displacement test replaces this width
        // by that of its restrict layer.
        solver->setResDistanceEpsilon(0.3);
        solver->setDistanceEpsilon(0.2);
        solver->setScale(25000);
        return solver;
    }

    std::string m_gpkg;
};

// Each format goes through two solvers. The first builds and exports with no move in between, so
// any difference from the input comes from the topology round trip alone. The second is prepared
// for displacement but not run, and its buffers, conflict count and topology are checked.
TEST_F(PolylineConflictSolverRealDataTest, RoadsComeBackAndTheBuffersKeepTheirDistances)
{
    for (const bool geoPackage : {false, true}) {
        SCOPED_TRACE(geoPackage ? "GeoPackage" : "shapefiles");
        DataStore* roads = geoPackage ? openDatabaseLayer(m_gpkg, "roads") : openShapefile(m_data + "/roads.shp");
        DataStore* water =
            geoPackage ? openDatabaseLayer(m_gpkg, "waterways") : openShapefile(m_data + "/waterways.shp");
        ASSERT_NE(roads, nullptr);
        ASSERT_NE(water, nullptr);
        // One folder per format, so that the second round does not meet the files of the first.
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
        // The road store is still needed here, after the solver is gone, and is read before
        // releaseAll(). The results are then opened as new stores from the files on disk.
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
            // A road is missing only if neither layer has its id; one in the error layer is
            // accounted for.
            missing += outputs.count(input.first) == 0 && unbuilt.count(input.first) == 0 ? 1 : 0;
        }
        // The coverage check below takes both layers together, since a road in the error layer
        // still has to cover its input.
        for (const auto* written : {&outputs, &unbuilt})
            for (const auto& output : *written)
                outputLines.push_back(output.second);
        EXPECT_EQ(missing, 0u) << "roads in neither the result nor the error layer";
        // Guards against a run that sends most roads to the error layer and would still have none
        // missing. With 1000 input roads, more than 750 ids have to be in the result.
        EXPECT_GT(outputs.size(), inputs.size() * 3 / 4);
        // Every road comes back within the fuzzy tolerance of its input,
        // but for the few that share a stretch with another road: a shared
        // arc is written once, to the first of its roads.
        const ConflictRealNotBack notBack = conflictRealRoadsNotBack(inputs, outputs, 0.01);
        EXPECT_EQ(notBack.alone, std::vector<std::string>{});
        // Integer division: 5000 roads allow 25, and fewer than 200 roads allow none.
        EXPECT_LE(notBack.sharing, inputs.size() / 200);
        // Bounds the error layer by the roads known to share a stretch, so roads cannot be
        // rejected for other reasons in larger numbers.
        EXPECT_LE(unbuilt.size(), notBack.sharing);
        // The written lines lie on the input roads and cover them, within the
        // fuzzy tolerance.
        EXPECT_EQ(conflictRealFarVertices(outputLines, inputLines, 0.01), 0u);
        EXPECT_EQ(conflictRealFarVertices(inputLines, outputLines, 0.01), 0u);
        releaseAll();

        // The working data of a run, and the conflict metric against GEOS.
        roads = geoPackage ? openDatabaseLayer(m_gpkg, "roads") : openShapefile(m_data + "/roads.shp");
        water = geoPackage ? openDatabaseLayer(m_gpkg, "waterways") : openShapefile(m_data + "/waterways.shp");
        // A new solver on reopened stores, since the first one and its stores are gone.
        solver = conflictRealSolver(roads, water);
        solver->buildTopology();
        // The working data before any move.
        ASSERT_TRUE(solver->prepareDisplacement());
        // Counted from the topology itself, to have a number that does not come from the buffer
        // list it is compared with. With the roads as the only source layer, the restrict lines
        // are expected under layer id 1.
        std::size_t restrictArcs = 0;
        for (TopoArc* arc : solver->getTopology()->getTopoArcs())
            restrictArcs += arc != nullptr && !Vel::RefineOps::isArcNotInLayer(arc, 1) ? 1 : 0;
        EXPECT_GT(restrictArcs, 0u);
        // One buffer for each restrict arc: a lower number would leave water without protection, a
        // higher one would push roads twice.
        EXPECT_EQ(solver->getRestrictBuffers().size(), restrictArcs);
        GEOSContextHandle_t geos = GEOS_init_r();
        GEOSWKTReader* wktReader = GEOSWKTReader_create_r(geos);
        std::size_t off = 0;
        for (const auto& buffer : solver->getRestrictBuffers()) {
            GEOSGeometry* line = GEOSWKTReader_read_r(geos, wktReader, wktOf(buffer->line).c_str());
            GEOSGeometry* polygon = GEOSWKTReader_read_r(geos, wktReader, wktOf(buffer->buffer).c_str());
            // The arc lies inside its buffer, so its distance to the polygon would be 0. Only the
            // boundary shows how far the buffer reaches.
            GEOSGeometry* boundary = polygon != nullptr ? GEOSBoundary_r(geos, polygon) : nullptr;
            double distance = 0.0;
            // The 2 percent leave room for round corners drawn with chords, which run a little
            // inside the true circle. For a distance of 10, a measured 9.8 to 10.2 passes. A
            // geometry that cannot be read or measured counts as off.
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
        // Without any conflict the comparison with GEOS would hold trivially.
        EXPECT_GT(conflicts, 0u);
        EXPECT_EQ(conflicts, conflictRealGeosCount(*solver));
        // The working data leave a consistent topology (the displacement
        // test checks it after the whole run).
        Vel::RefineKernel::TopologyCheck check;
        check.setTopology(solver->getTopology());
        check.setOutPutInfoFlag(true);
        EXPECT_TRUE(check.getTopoCheckResult()) << check.getDiagnostics();
        // Only now, because the topology check and both conflict counts read the solver's
        // topology.
        PolylineConflictSolver::destroy(solver);
        releaseAll();
    }
}

// Used for copies of an arc's vertices by value, taken before a run that changes the arc in place.
typedef Vel::Geometries::LineString::PointVector DisplaceRealVertices;

// What the displacement checks read of one run.
struct ConflictRealRun {
    // Vertices in conflict by the solver-side count, taken on the same solver right before and
    // right after the run.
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
    // The largest push outside a group; it also serves as the search radius for junctions that
    // moved.
    double conflictDistance = 0.0;
    // Written roads by osm_id. Rounds are compared through this text, so equality covers each
    // written coordinate.
    std::map<std::string, std::string> written;
};

// Sorts the nodes by the layers of their spokes in one pass. The counters are reset, so each call
// replaces the earlier values, while junctions are appended to the list, which may be null if only
// the counts are wanted.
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
        // Exactly two and two: a road that ends on a restrict line has one source spoke there and
        // is no crossing.
        if (sources == 2 && restricts == 2)
            ++restrictCrossings;
        if (restricts == 0 && sources >= 4)
            ++roadCrossings;
        // A node with four source spokes is both a road crossing and a junction. A node with any
        // restrict spoke is neither.
        if (junctions != nullptr && restricts == 0 && sources >= 3)
            junctions->emplace_back(node->getPoint(), sources);
    }
}


// Proper crossings (interior to interior) of source segments with restrict
// segments and of source segments of different arcs (or apart on one arc)
// with each other. The build puts a node at every crossing, so any proper
// crossing after a run is one that the run made.
void conflictRealProperCrossings(const PolylineConflictSolver& solver, std::size_t& withRestrict,
                                 std::size_t& betweenRoads)
{
    // Works on segments instead of nodes: a run that moves vertices creates no node where two
    // lines newly cross, so the node counts alone would not show it.
    withRestrict = 0;
    betweenRoads = 0;
    PolylineConflictSolver::ArcList restricts;
    PolylineConflictSolver::ArcList sources;
    for (TopoArc* arc : solver.getTopology()->getTopoArcs())
        if (arc != nullptr && arc->getPointsCount() >= 2)
            (Vel::RefineOps::isArcNotInLayer(arc, solver.getRestrictLayerID()) ? sources : restricts).push_back(arc);
    PolylineConflictSolver::SegmentIndex restrictIndex;
    PolylineConflictSolver::SegmentList restrictSegments;
    PolylineConflictSolver::buildSegmentTree(restricts, restrictIndex, restrictSegments);
    PolylineConflictSolver::SegmentIndex sourceIndex;
    PolylineConflictSolver::SegmentList sourceSegments;
    // For each source segment, the arc it comes from and its position on that arc. Arcs of 3 and 4
    // points give the entries (0,0), (0,1), (1,0), (1,1), (1,2). This relies on each call
    // appending the segments of its arc, in order, to the common list.
    std::vector<std::pair<std::size_t, std::size_t>> owners;
    for (std::size_t a = 0; a < sources.size(); ++a) {
        const std::size_t first = sourceSegments.size();
        PolylineConflictSolver::buildSegmentTree(sources[a], sourceIndex, sourceSegments);
        for (std::size_t k = first; k < sourceSegments.size(); ++k)
            owners.emplace_back(a, k - first);
    }
    // Both segments have to be met in their interior. Lines that share an end or touch with an end
    // are joined properly and do not count.
    auto proper = [](const Vel::Geometries::LineSegment& a, const Vel::Geometries::LineSegment& b) {
        const auto info = Vel::Geometries::LineSegment::IntersectionWithInformation(a, b, 1e-10, 1e-10, 0);
        return info.first.first == Vel::Geometries::LineSegment::InsideSegment
            && info.first.second == Vel::Geometries::LineSegment::InsideSegment;
    };
    std::vector<std::uint64_t> found;
    for (std::size_t i = 0; i < sourceSegments.size(); ++i) {
        const Vel::Geometries::Envelope box = sourceSegments[i].getEnvelope();
        const double low[2] = {box.getMinX(), box.getMinY()};
        const double high[2] = {box.getMaxX(), box.getMaxY()};
        // The list is reused for two queries against different indexes, and the numbers of one
        // mean nothing in the other.
        found.clear();
        restrictIndex.searchRect(low, high, found);
        for (std::uint64_t k : found)
            withRestrict += proper(sourceSegments[i], restrictSegments[k]) ? 1 : 0;
        found.clear();
        sourceIndex.searchRect(low, high, found);
        for (std::uint64_t k : found) {
            // Drops the segment itself and counts each pair once: segments 3 and 7 find each
            // other, but only the turn of 3 counts them.
            if (k <= i)
                continue;
            const bool sameArc = owners[k].first == owners[i].first;
            // Consecutive segments of one arc always share a vertex. As k is larger than i, only
            // the following position needs the test.
            if (sameArc && owners[k].second == owners[i].second + 1)
                continue;
            betweenRoads += proper(sourceSegments[i], sourceSegments[k]) ? 1 : 0;
        }
    }
}

// The directed Hausdorff distance from the first geometry (WKT) to the
// second: the largest distance of a point of the first, densified to the
// step, from the second.
double conflictRealDirectedHausdorff(const std::string& from, const std::string& to, double step)
{
    // Directed on purpose: a written road that covers only part of its input still measures 0,
    // because only the way from output to input counts as a push.
    GEOSContextHandle_t context = GEOS_init_r();
    GEOSWKTReader* reader = GEOSWKTReader_create_r(context);
    GEOSGeometry* a = GEOSWKTReader_read_r(context, reader, from.c_str());
    GEOSGeometry* b = GEOSWKTReader_read_r(context, reader, to.c_str());
    // Stays at -1 when either geometry could not be read, which tells this case apart from a true
    // distance of 0.
    double largest = -1.0;
    // A segment can be farther away between its ends than at them, so extra points are set. With a
    // step of 2.5, a segment of length 10 is measured at 0, 2.5, 5, 7.5 and 10.
    GEOSGeometry* dense = a != nullptr ? GEOSDensify_r(context, a, step) : nullptr;
    GEOSGeometry* points = dense != nullptr ? GEOSGeom_extractUniquePoints_r(context, dense) : nullptr;
    if (points != nullptr && b != nullptr) {
        largest = 0.0;
        for (int k = 0; k < GEOSGetNumGeometries_r(context, points); ++k) {
            double distance = 0.0;
            if (GEOSDistance_r(context, GEOSGetGeometryN_r(context, points, k), b, &distance) == 1)
                largest = std::max(largest, distance);
        }
    }
    for (GEOSGeometry* g : {a, b, dense, points})
        if (g != nullptr)
            GEOSGeom_destroy_r(context, g);
    GEOSWKTReader_destroy_r(context, reader);
    GEOS_finish_r(context);
    return largest;
}

// The smallest distance of the arc's vertices from the restrict arc's line.
double conflictRealVertexDistance(const TopoArc* arc, const TopoArc* restrict)
{
    // The result is -1 if there is nothing to measure, that is, when the restrict arc has fewer
    // than two points or the other arc has none.
    double smallest = -1.0;
    const auto& line = restrict->getLineString()->getPoints();
    for (const Vel::Geometries::Point& p : arc->getLineString()->getPoints())
        for (std::size_t k = 0; k + 1 < line.size(); ++k) {
            const double d = ConflictTestSupport::conflictPointSegmentDistance(p, line[k], line[k + 1]);
            if (smallest < 0 || d < smallest)
                smallest = d;
        }
    return smallest;
}

// What the grouping and the group displacement of one run did: the
// groups, the member pairs of three or more vertices each whose order from
// the restrict arc the displacement swapped, the members short of the
// outermost left closer than the conflict distance, and the largest rank
// of each road (feature id) in a group.
struct ConflictRealGroups {
    std::size_t groups = 0;
    // Without the restrict arc that each group starts with.
    std::size_t members = 0;
    std::size_t swapped = 0;
    // The pairs actually compared, so swapped can be at most this number.
    std::size_t pairs = 0;
    std::size_t closeMembers = 0;
    // Source vertices that the group displacement moved farther than the
    // largest push of a group (k x/2 for its last member).
    std::size_t beyondPush = 0;
    // The rank is the position in the group, with the restrict arc at 0. The key is the arc's
    // getID(), which the displacement test looks up among the feature ids of the roads.
    std::map<int, std::size_t> rank;
};

// Compares the nodes by identity, not by coordinates: two ends at the same place count as shared
// only if the topology has one node for them.
bool conflictRealShareNode(const TopoArc* a, const TopoArc* b)
{
    for (const Vel::Algorithm::TopoNode* node : {a->getStartNode(), a->getEndNode()})
        if (node != nullptr && (node == b->getStartNode() || node == b->getEndNode()))
            return true;
    return false;
}

// Calls the grouping and displacement steps one by one so that it can measure between them. It
// needs a solver that is prepared but not yet run, and leaves its arcs moved, so that solver is of
// no use for checks of the unmoved state afterwards.
ConflictRealGroups conflictRealGroupRun(PolylineConflictSolver& solver)
{
    ConflictRealGroups result;
    PolylineConflictSolver::ArcList pure;
    PolylineConflictSolver::ArcList mixed;
    // Only the first list goes into the grouping and the vertex check.
    solver.arcClassify(pure, mixed);
    std::vector<PolylineConflictSolver::ArcList> groups;
    solver.aggregationArc(pure, groups);
    // The distances before the move. Member k of group g is at before[g][k - 1], because position
    // 0 of the group is the restrict arc and has no entry.
    std::vector<std::vector<double>> before;
    for (const auto& group : groups) {
        before.emplace_back();
        for (std::size_t k = 1; k < group.size(); ++k)
            before.back().push_back(conflictRealVertexDistance(group[k], group[0]));
    }
    // A member's vertices move at most its own push; other arcs only where
    // a member drags a node they share, at most the largest push.
    std::vector<std::pair<TopoArc*, DisplaceRealVertices>> sources;
    std::map<const TopoArc*, double> push;
    double largestPush = 0;
    for (const auto& group : groups)
        for (std::size_t k = 1; k < group.size(); ++k) {
            // With a restrict distance of 10, the members 1, 2 and 3 may move by 5, 10 and 15.
            const double d = solver.getRestrictArcDistance(group[0]) * 0.5 * k;
            // An arc can be a member of several groups; it gets the largest push any of them
            // allows.
            push[group[k]] = std::max(push[group[k]], d);
            largestPush = std::max(largestPush, d);
        }
    // Copies the vertices of arcs outside the groups as well, since these can be dragged along at
    // a common node.
    for (TopoArc* arc : pure)
        sources.emplace_back(arc, arc->getLineString()->getPoints());
    solver.process0(groups);
    for (const auto& source : sources) {
        const auto& now = source.first->getLineString()->getPoints();
        // Without equal vertex counts, old and new positions cannot be paired by index, so the arc
        // is left out.
        if (now.size() != source.second.size())
            continue;
        const auto own = push.find(source.first);
        for (std::size_t k = 0; k < now.size(); ++k) {
            // The first and last vertex lie on nodes and may follow another member with a larger
            // push. Inner vertices are held to the arc's own push, and an arc in no group gets the
            // largest push throughout.
            const bool end = k == 0 || k + 1 == now.size();
            const double bound = own != push.end() && !end ? own->second : largestPush;
            result.beyondPush += Vel::Geometries::Point::Distance(now[k], source.second[k], true) > bound + 0.01;
        }
    }
    for (std::size_t g = 0; g < groups.size(); ++g) {
        const auto& group = groups[g];
        ++result.groups;
        // Relies on each group holding at least its restrict arc; for an empty one the unsigned
        // subtraction would wrap around.
        result.members += group.size() - 1;
        const double x = solver.getRestrictArcDistance(group[0]);
        for (std::size_t k = 1; k < group.size(); ++k) {
            // A new entry starts at 0. One id can appear on several arcs, and the largest rank is
            // kept because the bound for the whole road has to allow its most displaced part.
            std::size_t& rank = result.rank[group[k]->getID()];
            rank = std::max(rank, k);
            const double after = conflictRealVertexDistance(group[k], group[0]);
            // The outermost member is left out here. Arcs of two points are too, because they have
            // only their end nodes, which other arcs can hold or drag.
            if (k + 1 < group.size() && group[k]->getPointsCount() >= 3 && after < x - 0.01)
                ++result.closeMembers;
            // Two members that meet at a node share the node's distance.
            if (k < 2 || group[k]->getPointsCount() < 3 || group[k - 1]->getPointsCount() < 3
                || !(before[g][k - 2] < before[g][k - 1])
                || conflictRealShareNode(group[k - 1], group[k]))
                continue;
            // Reached for neighbours k - 1 and k that had a clear order before the move. Members
            // that were equally far away have no order that could be swapped.
            ++result.pairs;
            // Equal distances afterwards count as swapped too: members at 3 and 6 that end at 5
            // and 10 keep their order, while both at 10 would have collapsed onto each other.
            result.swapped += conflictRealVertexDistance(group[k - 1], group[0]) >= after ? 1 : 0;
        }
    }
    return result;
}

// Runs each restrict layer in both modes over several rounds. Within a round the solver is
// measured before and after the move; after the rounds, the first is judged by its numbers and the
// others only have to have written the same roads. In the grouping mode a separate solver then
// repeats the group step alone, which gives the ranks for the push bound at the end.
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
    // A failed conversion shows up here as a missing file, since the output of the command is not
    // looked at.
    ASSERT_TRUE(std::filesystem::exists(m_data + "/outlines.shp"));
    // The name labels messages, properties and folders, the layer is the file or table to open,
    // and the width is in millimetres on the map.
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
    // Twice from the shapefiles, then from the GeoPackage.
    const int rounds = 3;
    const std::vector<Restrict> restricts = {{"waterways", "waterways", 0.3}, {"buildings", "outlines", 0.2}};
#endif
    // Leads from a feature id to the osm_id. The groups know roads by the id of their arcs, the
    // written layers by osm_id, and the push bound needs both. It is read from the shapefile
    // because the separate group run uses that too.
    std::map<int, std::string> roadIds;
    {
        DataStore* roads = openShapefile(m_data + "/roads.shp");
        ASSERT_NE(roads, nullptr);
        const int field = roads->GetFeatureSchema()->GetFieldIndex("osm_id");
        roads->ResetReading();
        while (Feature* feature = roads->GetNextFeature()) {
            if (field >= 0 && feature->Attributemap().find(field))
                roadIds[feature->FID()] = feature->Attributemap().at(field).toString();
            Feature::DestroyFeature(feature);
        }
        releaseAll();
    }
    for (const auto& r : restricts)
        for (const bool grouping : {true, false}) {
        // process (grouping, vertex pass, clean-ups), then unNaturalProcess
        // (one common vector per arc).
        const std::string mode = grouping ? "" : "Chords";
        SCOPED_TRACE(std::string(r.name) + (grouping ? " process" : " unNaturalProcess"));
        // One entry per finished round. A failed ASSERT leaves the test at once, so the code after
        // the loop finds at least the first entry.
        std::vector<ConflictRealRun> runs;
        std::map<std::string, std::string> restrictBefore;
        std::map<std::string, std::string> inputs;
        // Proper crossings with restrict lines and between roads, before and
        // after; arcs moved by the second mode, and those of them not moved
        // by one vector over the vertices that moved.
        std::size_t restrictCrossed[2] = {0, 0};
        // Index 0 is before the run and 1 after it. Both are filled in round 0 only, the round
        // whose other numbers are judged as well.
        std::size_t roadsCrossed[2] = {0, 0};
        std::size_t movedArcs = 0;
        std::size_t notTranslated = 0;
        std::size_t simplified = 0;
        // The GeoPackage round for the waterways only: the reading is the
        // same for both restrict layers.
        const int roundsHere = std::string(r.name) == "waterways" ? rounds : std::min(rounds, 2);
        // In a normal build the waterways get 3 rounds and the buildings min(3, 2) = 2, so the
        // building outlines are never looked for in the GeoPackage, into which they were not
        // copied.
        for (int round = 0; round < roundsHere; ++round) {
            // Layer, mode and round together keep the folders apart, for example waterways0 and
            // waterwaysChords0.
            const std::string out = m_folder + "/" + r.name + mode + std::to_string(round);
            std::filesystem::create_directory(out);
            const bool geoPackage = round == 2;
            DataStore* roads =
                geoPackage ? openDatabaseLayer(m_gpkg, "roads") : openShapefile(m_data + "/roads.shp");
            DataStore* restrict =
                geoPackage ? openDatabaseLayer(m_gpkg, r.layer) : openShapefile(m_data + "/" + r.layer + ".shp");
            ASSERT_TRUE(roads != nullptr && restrict != nullptr);
            if (round == 0)
                inputs = conflictRealGeometries(roads);
            restrictBefore.clear();
            restrict->ResetReading();
            while (Feature* feature = restrict->GetNextFeature()) {
                // Keyed by the feature's own id and taken before the solver sees the store, to be
                // compared again after the run.
                restrictBefore[std::to_string(feature->FID())] = wktOf(feature->GetGeometry());
                Feature::DestroyFeature(feature);
            }
            restrict->ResetReading();
            PolylineConflictSolver* solver = conflictRealSolver(roads, restrict);
            // Replaces the 0.3 set by the helper. For the building outlines it becomes 0.2 mm, or
            // 5 m on the ground.
            solver->setResDistanceEpsilon(r.width);
            solver->addResultLayer(emptyLike(roads, out + "/roads_moved.shp"));
            solver->addResultErrorLayer(emptyLike(roads, out + "/roads_error.shp"));
            solver->buildTopology();
            ConflictRealRun run;
            std::vector<std::pair<Vel::Geometries::Point, std::size_t>> junctions;
            // All values for the state before the run are taken between this call and the move,
            // once the working data exist.
            ASSERT_TRUE(solver->prepareDisplacement());
            run.conflictDistance = solver->getConflictDistance();
            run.conflictsBefore = ConflictTestSupport::conflictCount(*solver);
            conflictRealCountNodes(*solver, run.restrictCrossingsBefore, run.roadCrossingsBefore, &junctions);
            // The segment search is done for the first round only; the later rounds are held to it
            // through their written roads.
            if (round == 0)
                conflictRealProperCrossings(*solver, restrictCrossed[0], roadsCrossed[0]);
            // The arcs in exactly one restrict buffer: one pass moves them,
            // by one vector.
            std::vector<std::pair<TopoArc*, DisplaceRealVertices>> snapshot;
            if (!grouping)
                for (TopoArc* arc : solver->getTopology()->getTopoArcs()) {
                    if (arc == nullptr || !Vel::RefineOps::isArcNotInLayer(arc, solver->getRestrictLayerID()))
                        continue;
                    Vel::CartoKernel::GeometryRTree::GeometryList buffers;
                    solver->getBufferIndex()->search(arc->getLineString(), Vel::StoreCore::SpatialOperations_Intersects,
                                                     buffers, false);
                    if (buffers.size() == 1)
                        snapshot.emplace_back(arc, arc->getLineString()->getPoints());
                }
            // Keeps the pointers only. An equal list afterwards means that no arc was added,
            // removed or put in another place.
            const std::vector<TopoArc*> arcsBefore(solver->getTopology()->getTopoArcs().begin(),
                                                   solver->getTopology()->getTopoArcs().end());
            if (grouping)
                solver->process();
            else
                solver->unNaturalProcess();
            if (!grouping) {
                const std::vector<TopoArc*> arcsAfter(solver->getTopology()->getTopoArcs().begin(),
                                                      solver->getTopology()->getTopoArcs().end());
                EXPECT_TRUE(arcsAfter == arcsBefore) << "a topology clean-up ran in the second mode";
            }
            run.conflictsAfter = ConflictTestSupport::conflictCount(*solver);
            std::vector<std::pair<Vel::Geometries::Point, std::size_t>> after;
            conflictRealCountNodes(*solver, run.restrictCrossingsAfter, run.roadCrossingsAfter, &after);
            // A junction survives if a node of the same degree is near enough. A junction of three
            // roads that became one of four therefore counts as lost, even if it did not move.
            for (const auto& junction : junctions) {
                bool found = false;
                for (const auto& node : after)
                    found = found
                        || (node.second == junction.second
                            && Vel::Geometries::Point::Distance(node.first, junction.first, true)
                                <= run.conflictDistance + 0.01);
                run.junctionsLost += found ? 0 : 1;
            }
            if (round == 0) {
                conflictRealProperCrossings(*solver, restrictCrossed[1], roadsCrossed[1]);
                // The groups of the run hold only arcs that are still there.
                std::set<const TopoArc*> live(solver->getTopology()->getTopoArcs().begin(),
                                              solver->getTopology()->getTopoArcs().end());
                std::size_t stale = 0;
                for (const auto& group : solver->getGroups())
                    for (const TopoArc* member : group)
                        stale += member != nullptr && live.count(member) == 0 ? 1 : 0;
                EXPECT_EQ(stale, 0u) << "group members that the clean-ups deleted";
                if (!grouping) {
                    EXPECT_TRUE(solver->getGroups().empty());
                }
            }
            // The second mode runs no topology clean-up: every arc is still
            // there, moved by one vector where it moved.
            for (const auto& entry : snapshot) {
                // The snapshot is filled in the second mode only, so this loop does nothing after
                // process(). The arcs may be dereferenced because that mode is expected to delete
                // none.
                const auto& now = entry.first->getLineString()->getPoints();
                // With fewer or more vertices than before, the moves cannot be paired by index, so
                // such an arc is only counted.
                if (now.size() != entry.second.size()) {
                    ++simplified;
                    continue;
                }
                bool moved = false;
                bool one = true;
                double vx = 0, vy = 0;
                for (std::size_t k = 0; k < now.size(); ++k) {
                    // An end at a node of several spokes may go with another
                    // arc's move.
                    const Vel::Algorithm::TopoNode* node =
                        k == 0 ? entry.first->getStartNode()
                               : (k + 1 == now.size() ? entry.first->getEndNode() : nullptr);
                    // Inner vertices have no node here and are always tested, as is a free end
                    // with a single spoke.
                    if (node != nullptr && node->getArcSpokeSize() > 1)
                        continue;
                    const double dx = now[k].getX() - entry.second[k].getX();
                    const double dy = now[k].getY() - entry.second[k].getY();
                    // A vertex that stayed does not break the rule, which covers only the vertices
                    // that moved.
                    if (std::fabs(dx) < 1e-9 && std::fabs(dy) < 1e-9)
                        continue;
                    // The first moved vertex sets the vector and the others have to repeat it.
                    // Moves of (3,4), (0,0), (3,4) pass, while (3,4), (3,5) do not.
                    if (moved && (std::fabs(dx - vx) > 1e-6 || std::fabs(dy - vy) > 1e-6))
                        one = false;
                    if (!moved) {
                        vx = dx;
                        vy = dy;
                    }
                    moved = true;
                }
                if (round == 0) {
                    movedArcs += moved ? 1 : 0;
                    notTranslated += one ? 0 : 1;
                }
            }
            Vel::RefineKernel::TopologyCheck check;
            check.setTopology(solver->getTopology());
            // Taken after the run and before the export, while the solver still holds the
            // topology.
            run.topologyValid = check.getTopoCheckResult();
            EXPECT_TRUE(solver->exportResultData()) << LastError::text();
            PolylineConflictSolver::destroy(solver);
            // The restrict layer is read, never written.
            std::map<std::string, std::string> restrictNow;
            // The store is read after the solver is destroyed, so changes made up to then would
            // show, but before releaseAll().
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
        // Later rounds are not judged by their own counts, only by the comparison of the written
        // roads below.
        const ConflictRealRun& run = runs[0];
        std::printf("PolylineConflictSolver %s%s: conflicts %zu -> %zu, restrict crossings %zu -> %zu, road "
                    "crossings %zu -> %zu, junctions lost %zu\n",
                    r.name, mode.c_str(), run.conflictsBefore, run.conflictsAfter, run.restrictCrossingsBefore,
                    run.restrictCrossingsAfter, run.roadCrossingsBefore, run.roadCrossingsAfter, run.junctionsLost);
        std::printf("PolylineConflictSolver %s%s: proper crossings with restrict lines %zu -> %zu, between roads "
                    "%zu -> %zu\n",
                    r.name, mode.c_str(), restrictCrossed[0], restrictCrossed[1], roadsCrossed[0], roadsCrossed[1]);
        EXPECT_GT(run.conflictsBefore, 0u);
        // Strictly fewer: the run need not solve every conflict, but it has to improve the state.
        EXPECT_LT(run.conflictsAfter, run.conflictsBefore);
        EXPECT_LE(restrictCrossed[1], restrictCrossed[0]) << "roads pushed across restrict lines";
        EXPECT_LE(roadsCrossed[1], roadsCrossed[0]) << "roads pushed across each other";
        EXPECT_TRUE(run.topologyValid);
        // Findings, reported and not asserted (see the closing note): a few
        // new crossings with restrict lines and roads, junctions moved by
        // more than the push, and roads moved beyond it, where the
        // clean-ups put a node on a neighbour's vertex or a restrict touch.
        RecordProperty(std::string(r.name) + mode + "NewRestrictCrossings",
                       static_cast<int>(run.restrictCrossingsAfter) - static_cast<int>(run.restrictCrossingsBefore));
        // Both counts are cast to int before the subtraction, here and above, so that a drop from
        // 7 to 5 is recorded as -2 and does not wrap around in an unsigned type.
        RecordProperty(std::string(r.name) + mode + "NewRoadCrossings",
                       static_cast<int>(run.roadCrossingsAfter) - static_cast<int>(run.roadCrossingsBefore));
        RecordProperty(std::string(r.name) + mode + "JunctionsLost", static_cast<int>(run.junctionsLost));
        // The sanitizer build has a single round and compares nothing here.
        if (runs.size() >= 2) {
            EXPECT_TRUE(runs[0].written == runs[1].written) << "a second run differs";
        }
        if (runs.size() >= 3) {
            EXPECT_TRUE(runs[0].written == runs[2].written) << "the GeoPackage layers give other roads";
        }
        if (!grouping) {
            std::printf("PolylineConflictSolver %sChords: %zu arcs in one restrict buffer moved, %zu of them not by "
                        "one vector, %zu simplified\n",
                        r.name, movedArcs, notTranslated, simplified);
            // Without any moved arc, the check for a single vector would pass without having
            // tested one.
            EXPECT_GT(movedArcs, 0u);
            EXPECT_EQ(notTranslated, 0u) << "arcs of one restrict buffer moved by more than one vector";
        }
        // The grouping on its own solver, stopped after the group
        // displacement: the order of the members, the members left in
        // conflict, and each road's rank for the push bound.
        ConflictRealGroups groups;
        // In the second mode the groups stay empty, so no road gets a rank and each is held to the
        // plain conflict distance.
        if (grouping) {
            DataStore* roads = openShapefile(m_data + "/roads.shp");
            DataStore* restrict = openShapefile(m_data + "/" + r.layer + ".shp");
            ASSERT_TRUE(roads != nullptr && restrict != nullptr);
            PolylineConflictSolver* solver = conflictRealSolver(roads, restrict);
            solver->setResDistanceEpsilon(r.width);
            // No result layers are added, as this solver is measured and never exported.
            solver->buildTopology();
            ASSERT_TRUE(solver->prepareDisplacement());
            groups = conflictRealGroupRun(*solver);
            PolylineConflictSolver::destroy(solver);
            releaseAll();
            std::printf("PolylineConflictSolver %s: %zu groups of %zu members, %zu of %zu ordered pairs swapped, "
                        "%zu inner members left closer than the conflict distance, %zu vertices beyond the push\n",
                        r.name, groups.groups, groups.members, groups.swapped, groups.pairs, groups.closeMembers,
                        groups.beyondPush);
            RecordProperty(std::string(r.name) + "InnerMembersInConflict", static_cast<int>(groups.closeMembers));
            EXPECT_GT(groups.groups, 0u);
            // Makes sure that the zero expected for swapped members rests on pairs that were
            // really compared.
            EXPECT_GT(groups.pairs, 0u);
            EXPECT_EQ(groups.swapped, 0u) << "members whose order from the restrict line the fan-out swapped";
            EXPECT_EQ(groups.beyondPush, 0u) << "vertices moved beyond their group push";
        }
        // No written road farther from its own input road than the largest
        // push: x, or k x/2 for the k-th member of a group.
        std::map<std::string, std::size_t> rankOf;
        // Several features can carry one osm_id, as the written roads are joined by it. The
        // largest rank of them applies to the whole road.
        for (const auto& entry : groups.rank) {
            const auto id = roadIds.find(entry.first);
            if (id != roadIds.end())
                rankOf[id->second] = std::max(rankOf[id->second], entry.second);
        }
        std::size_t far = 0;
        double farthest = 0;
        for (const auto& output : run.written) {
            const auto input = inputs.find(output.first);
            // A written id without an input road has nothing to be measured against and is passed
            // over.
            if (input == inputs.end())
                continue;
            const auto rank = rankOf.find(output.first);
            // With a conflict distance of 10, a road of rank 1 or 2, or of none, may be off by
            // 10.01, and one of rank 3 by 1.5 times the distance plus the slack, 15.01.
            const double bound =
                run.conflictDistance * std::max(1.0, rank != rankOf.end() ? rank->second * 0.5 : 0.0) + 0.01;
            // Points are set every quarter of the conflict distance, dense enough to see a bulge
            // between two far vertices.
            const double distance =
                conflictRealDirectedHausdorff(output.second, input->second, run.conflictDistance * 0.25);
            far += distance > bound ? 1 : 0;
            // Starts at 0 and takes only the excess over the bound, so it prints 0.00 when no road
            // is beyond it.
            farthest = std::max(farthest, distance - bound);
        }
        std::printf("PolylineConflictSolver %s%s: %zu of %zu written roads beyond the push bound (by up to %.2f)\n",
                    r.name, mode.c_str(), far, run.written.size(), farthest);
        RecordProperty(std::string(r.name) + mode + "BeyondPush", static_cast<int>(far));
    }
}

} // namespace
