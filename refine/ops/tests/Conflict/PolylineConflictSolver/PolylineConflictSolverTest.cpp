/*
 * Checks the line conflict solver from its small geometric helpers up to whole runs on shapefiles.
 * The toolbox tests link a few arcs and nodes by hand and ask the helpers about them. The fixture
 * tests write source and restrict layers, hand them to a solver, build the topology, run the
 * processing and then look at the working data or at the exported layers. Layers and settings go
 * in before buildTopology, and the solver is destroyed before the stores it was given. Source
 * layers are numbered from 0 in the order they are added, the restrict layer takes the next
 * number, and common feature lists hold flat pairs of layer and id.
 */
#include "../../RefineOpsTestSupport.h"

#include <RefineOps/Conflict/PolylineConflictSolver/PolylineConflictSolver.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/LineString.h>
#include <OverlayOps/DataSpatialCheck.h>
#include <StoreCore/LastError.h>
#include <StoreTools/StagedOutput.h>

#include <cmath>
#include <set>

namespace {

using namespace RefineOpsTestSupport;
using Vel::Algorithm::TopoArc;
using Vel::Algorithm::TopoNode;
using Vel::Geometries::Point;
using Vel::RefineOps::PolylineConflictSolver;

constexpr double kConflictPi = 3.14159265358979323846;

// Entities made by hand for the role tests; released at the end.
struct ConflictEntities {
    // Each arc and node made through the helpers below is recorded here once. The tests keep plain
    // pointers to them, which are good only while this struct lives.
    std::vector<TopoArc*> arcs;
    std::vector<TopoNode*> nodes;
    ~ConflictEntities()
    {
        // Arcs go first because they point to their start and end nodes. The loops take the
        // pointers by reference, as the destroy functions are given the stored pointer itself and
        // not a copy.
        for (TopoArc*& arc : arcs)
            TopoArc::destroyArc(arc);
        for (TopoNode*& node : nodes)
            TopoNode::destroyTopoNode(node);
    }
    TopoNode* node(double x, double y)
    {
        // The node is recorded as soon as it is made, so even a node created inside an argument
        // list, whose pointer the test never stores, is released at the end.
        nodes.push_back(TopoNode::createTopoNode(Point(x, y), 0));
        return nodes.back();
    }
    // An arc from start to end, listed as a spoke of both.
    TopoArc* arc(int layer, int id, TopoNode* start, TopoNode* end, std::vector<int> common = {})
    {
        // Does by hand the linking a topology build would otherwise do: geometry, ids, end nodes
        // and spokes. The arc has just two points, so vertex 0 is the start node and vertex 1 the
        // end node.
        TopoArc* a = TopoArc::createArc();
        a->addPoint(start->getPoint());
        a->addPoint(end->getPoint());
        a->setLayerID(layer);
        a->setID(id);
        a->setStartNode(start);
        a->setEndNode(end);
        // The role tests look at a node's spokes, so the arc has to be entered at the nodes as
        // well as pointing to them. A loop is entered once, otherwise it would count as two spokes
        // of the same node.
        start->addArcSpoke(a);
        if (end != start)
            end->addArcSpoke(a);
        // The values are stored flat and in the order given, two per feature: {0, 7, 1, 3} means
        // feature 7 of layer 0 and feature 3 of layer 1.
        for (int v : common)
            a->getCommonFIDs().push_back(v);
        arcs.push_back(a);
        return a;
    }
};

// Copies the list into a plain vector, which gives EXPECT_EQ something to compare and also keeps a
// snapshot that later changes to the arc do not touch.
std::vector<int> conflictIdsOf(const TopoArc* arc)
{
    return std::vector<int>(arc->getCommonFIDs().begin(), arc->getCommonFIDs().end());
}

// Fixture for the tests that need real layers on disk. The folder handling and the general layer
// helpers come from the base class; only the restrict layer with width fields and the solver setup
// are added here.
class PolylineConflictSolverTest : public RefineOpsFolderTest {
public:
    PolylineConflictSolverTest() : RefineOpsFolderTest("refineops-conflict") {}

    // A restrict line layer with the width fields FROMW and TOW (Real),
    // FIDs from 0 in order.
    DataStore* conflictRestrictLayer(const std::string& name, const std::vector<std::string>& lines,
                                     const std::vector<std::pair<double, double>>& widths)
    {
        // The schema is only a template for creating the store. It is destroyed right after that,
        // and from then on the store's own schema is used.
        FeatureSchema* schema = FeatureSchema::CreateFeatureSchema("");
        schema->AddField(0, Field::CreateField("FEA_UID", "", DataType_Int32, 10, 0, ""), true);
        schema->SetFIDColumn("FEA_UID");
        schema->AddField(1, Field::CreateField("FROMW", "", DataType_Double, 12, 3, ""), true);
        schema->AddField(2, Field::CreateField("TOW", "", DataType_Double, 12, 3, ""), true);
        schema->AddField(3, Field::CreateField("GEOMETRY", "", DataType_Geometry, 10, 0, ""), true);
        schema->SetGeometryColumn("GEOMETRY");
        schema->SetGeomType(Geometries::GeometryType_LineString);
        DataStore* store = OverlayOps::DataStoreSetup::createConnectionAndDataStore(
            DatastoreType_SHP, (m_data + "/" + name + ".shp").c_str(), name.c_str(), schema, "",
            SpatialReferenceType_Uknown, true, false);
        FeatureSchema::DestroyFeatureSchema(schema);
        // A failed creation gives null back to the test, and the schema has already been released
        // by then.
        if (store == nullptr)
            return nullptr;
        // The field positions are looked up again in the store's schema, since the positions used
        // in the template need not be those of the created file.
        const int from = store->GetFeatureSchema()->GetFieldIndex("FROMW");
        const int to = store->GetFeatureSchema()->GetFieldIndex("TOW");
        // widths is read with the index of lines, so it must have at least as many entries. The
        // first number of a pair goes to FROMW, the second to TOW.
        for (size_t i = 0; i < lines.size(); ++i) {
            // The feature is made with id -1, leaving the number to the store. Tests that use a
            // restrict id as an index rely on the insertion order giving 0, 1, 2.
            Feature feature(-1, "", store->GetFeatureSchema());
            feature.AddAttribute(from, Variant(widths[i].first));
            feature.AddAttribute(to, Variant(widths[i].second));
            // The geometry is released from its smart pointer, so the feature has to take it over;
            // keeping it in both places would free it twice.
            feature.SetGeometry(wkt(lines[i]).release(), true);
            EXPECT_GE(store->InsertFeature(&feature), 0);
        }
        // Reading starts from the first feature again, so the solver sees the whole layer after
        // the inserts.
        store->ResetReading();
        return keep(store);
    }

    // A solver with the widths 0.5 / 0.3 mm, gap 0.2 mm at 1:25,000
    // (conflict distance 15 m), source layers and restrict layer added.
    PolylineConflictSolver* conflictSolver(const std::vector<DataStore*>& sources, DataStore* restrict)
    {
        // The caller has to end the solver with PolylineConflictSolver::destroy. The order of the
        // sources matters, because it decides the layer ids that the tests compare with.
        PolylineConflictSolver* solver = PolylineConflictSolver::create();
        for (DataStore* source : sources)
            solver->addSourceLayer(source);
        solver->setRestrictLayer(restrict);
        // The widths count by half and the gap in full: 0.5 / 2 + 0.3 / 2 + 0.2 = 0.6 mm on the
        // map, and 0.6 * 0.001 * 25000 = 15 m on the ground.
        solver->setSrsDistanceEpsilon(0.5);
        solver->setResDistanceEpsilon(0.3);
        solver->setDistanceEpsilon(0.2);
        solver->setScale(25000);
        return solver;
    }
};

// ---- Toolbox ------------------------------------------------------------------

TEST(PolylineConflictSolverToolboxTest, ArcRolesFollowTheCommonFeatureList)
{
    // Declared before the solver further down, so the solver is gone before the arcs and nodes are
    // released.
    ConflictEntities e;
    TopoNode* a = e.node(0, 0);
    TopoNode* b = e.node(10, 0);
    TopoNode* c = e.node(10, 10);
    TopoArc* source = e.arc(0, 1, a, b);
    // Its own layer is 0, yet its list names feature 3 of layer 1. That makes it a source line
    // which has to be treated as a restrict line when layer 1 is asked for.
    TopoArc* merged = e.arc(0, 2, b, c, {0, 7, 1, 3});
    TopoArc* restrict = e.arc(1, 0, c, a);
    struct Row {
        const char* name;
        const TopoArc* arc;
        int layer;
        bool notIn;
    };
    // The function answers the negative question: true means that neither the arc's own layer nor
    // a layer in its common list is the one asked for. The merged arc therefore gives false for 1
    // but true for 2.
    for (const Row& row : {Row{"own layer 0", source, 1, true}, Row{"own layer 0, asked 0", source, 0, false},
                           Row{"common list names 1", merged, 1, false}, Row{"restrict arc", restrict, 1, false},
                           Row{"common list, asked 2", merged, 2, true}}) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Vel::RefineOps::isArcNotInLayer(row.arc, row.layer), row.notIn);
    }
    PolylineConflictSolver solver;
    // Node a: source and restrict spokes; node b: source and merged (counts
    // as restrict); a lone node without spokes moves.
    EXPECT_FALSE(solver.isMoveNode(a, 1));
    EXPECT_FALSE(solver.isMoveNode(b, 1));
    EXPECT_TRUE(solver.isMoveNode(e.node(5, 5), 1));
    // The same node b that is held for layer 1 may move for layer 2, since neither its spokes nor
    // their lists name layer 2. The answer depends on the layer passed in, not on a fixed role of
    // the node.
    EXPECT_TRUE(solver.isMoveNode(b, 2));
}

TEST(PolylineConflictSolverToolboxTest, NodeEqualityAndLayerIdUnion)
{
    ConflictEntities e;
    TopoNode* a = e.node(0, 0);
    TopoNode* b = e.node(10, 0);
    TopoNode* c = e.node(10, 10);
    TopoArc* ab = e.arc(0, 1, a, b);
    // Runs between the same nodes as ab but the other way round, and in another layer. It must
    // still count as equal, so neither direction nor layer may enter the comparison.
    TopoArc* ba = e.arc(1, 4, b, a, {0, 9});
    TopoArc* bc = e.arc(0, 2, b, c);
    TopoArc* loop = e.arc(0, 3, c, c);
    EXPECT_TRUE(PolylineConflictSolver::isArcNodeEqual(ab, ba));
    EXPECT_TRUE(PolylineConflictSolver::isArcNodeEqual(ab, ab));
    EXPECT_FALSE(PolylineConflictSolver::isArcNodeEqual(ab, bc));
    // A loop has one node at both ends and is not even equal to itself here. Code that pairs arcs
    // by their nodes can therefore never pair loops.
    EXPECT_FALSE(PolylineConflictSolver::isArcNodeEqual(loop, loop));

    // Its list starts unsorted on purpose, to show that the union also puts the pairs in order.
    TopoArc* target = e.arc(1, 5, a, b, {1, 8, 0, 20});
    PolylineConflictSolver::addArcLayerID(ba, target);
    const std::vector<int> once = conflictIdsOf(target);
    // The pairs come out sorted by layer and then by id: (0,9) from the list of ba, (0,20), (1,4)
    // for ba itself, and (1,8). The target's own id (1,5) is not put into its own list.
    EXPECT_EQ(once, (std::vector<int>{0, 9, 0, 20, 1, 4, 1, 8}));
    // Adding the same arc again must change nothing, so pairs already listed are not entered
    // twice.
    PolylineConflictSolver::addArcLayerID(ba, target);
    EXPECT_EQ(conflictIdsOf(target), once);
}

TEST(PolylineConflictSolverToolboxTest, RestrictNodeMovesByTheSpokesThere)
{
    struct Row {
        const char* name;
        int sources;
        int restricts;
        bool moves;
    };
    // The counts alone decide. One source with exactly two restrict spokes, a road ending on a
    // water line that passes through, stays put, and so does a node without a source; one source
    // with one or three restrict spokes moves.
    for (const Row& row : {Row{"one source, two restrict", 1, 2, false}, Row{"no source", 0, 2, false},
                           Row{"one source, one restrict", 1, 1, true}, Row{"two source, two restrict", 2, 2, true},
                           Row{"one source, three restrict", 1, 3, true}}) {
        SCOPED_TRACE(row.name);
        // Made anew for each row, so the spokes of one row never add to the centre node of the
        // next.
        ConflictEntities e;
        TopoNode* centre = e.node(0, 0);
        // Sources fan out to x = 10 and restrict arcs to x = -10, each to a node of its own, so
        // the centre is the only node where they meet.
        for (int k = 0; k < row.sources; ++k)
            e.arc(0, k, centre, e.node(10, k));
        for (int k = 0; k < row.restricts; ++k)
            e.arc(1, k, centre, e.node(-10, k));
        PolylineConflictSolver solver;
        EXPECT_EQ(solver.isMoveResNode(centre, 1), row.moves);
    }
}

TEST(PolylineConflictSolverToolboxTest, PointsAlongAndBesideADirection)
{
    // The direction from (1,1) to (5,1) has angle 0. Turned by pi/2 it points up, and 2 units from
    // the first point give (1,3). A positive angle thus means the left side.
    const Point left = Vel::RefineOps::cacOffsetPoint(Point(1, 1), Point(5, 1), kConflictPi / 2, 2.0);
    EXPECT_NEAR(left.getX(), 1.0, 1e-12);
    EXPECT_NEAR(left.getY(), 3.0, 1e-12);
    // Past 2 pi the angle wraps: direction south-east (7/4 pi) turned by pi/2.
    const Point wrapped = Vel::RefineOps::cacOffsetPoint(Point(0, 0), Point(1, -1), kConflictPi / 2, std::sqrt(2.0));
    // 7/4 pi + 1/2 pi = 9/4 pi, which is the same direction as 1/4 pi; a length of the square root
    // of 2 along it ends at (1,1).
    EXPECT_NEAR(wrapped.getX(), 1.0, 1e-12);
    EXPECT_NEAR(wrapped.getY(), 1.0, 1e-12);
    // The distance may be longer than the segment: the second point only gives the direction, so 5
    // units from (0,0) towards (0,2) end at (0,5).
    const Point beyond = Vel::RefineOps::cacPointAtDistance(Point(0, 0), Point(0, 2), 5.0);
    EXPECT_NEAR(beyond.getY(), 5.0, 1e-12);
    // The first two points give the direction only and the third is where the step starts. (3,4)
    // has length 5, so a step of 5 from (10,10) adds exactly (3,4).
    const Point along = Vel::RefineOps::offsetPointAlong(Point(0, 0), Point(3, 4), Point(10, 10), 5.0);
    EXPECT_NEAR(along.getX(), 13.0, 1e-12);
    EXPECT_NEAR(along.getY(), 14.0, 1e-12);
}

TEST(PolylineConflictSolverToolboxTest, CrossingTestsTellACrossingFromATouch)
{
    ConflictEntities e;
    TopoArc* wall = e.arc(1, 0, e.node(-5, 0), e.node(5, 0));
    // The tests move vertex 0 of this arc, so the segment examined runs from the row's target to
    // the remaining vertex at (0,20).
    TopoArc* moved = e.arc(0, 0, e.node(0, 10), e.node(0, 20));
    PolylineConflictSolver::SegmentIndex index;
    PolylineConflictSolver::SegmentList segments;
    PolylineConflictSolver::ArcList walls;
    walls.push_back(wall);
    // The index and the segment list are filled together and have to be passed on together. The
    // wall has two points and so gives a single segment.
    PolylineConflictSolver::buildSegmentTree(walls, index, segments);
    ASSERT_EQ(segments.size(), 1u);
    struct Row {
        const char* name;
        Point target;
        bool crosses;
        bool touches;
    };
    // With the target on the wall at (0,0), the moved segment meets the wall only with its end: a
    // touch but no crossing. At (0,-5) the wall lies inside the segment, which is both. At (0,2)
    // the segment stays above the wall.
    for (const Row& row : {Row{"ends inside the wall", Point(0, 0), false, true},
                           Row{"goes through the wall", Point(0, -5), true, true},
                           Row{"stays clear", Point(0, 2), false, false}}) {
        SCOPED_TRACE(row.name);
        // The form without an output point reports real crossings only. The form with one also
        // reports a touch and gives the meeting point, so the two cannot be swapped for one
        // another.
        EXPECT_EQ(PolylineConflictSolver::isCrossRestrictArc(moved, 0, row.target, index, segments), row.crosses);
        Point out(99, 99);
        EXPECT_EQ(PolylineConflictSolver::isCrossRestrictArc(moved, 0, row.target, index, segments, out),
                  row.touches);
        // The output point is compared only after a hit; what it holds after a miss is not part of
        // the test.
        if (row.touches) {
            EXPECT_NEAR(out.getX(), 0.0, 1e-9);
            EXPECT_NEAR(out.getY(), 0.0, 1e-9);
        }
        // The form that takes two free points instead of an arc and a vertex counts a touch as a
        // hit too, like the one with the output point.
        EXPECT_EQ(PolylineConflictSolver::isCrossRestrictArc(row.target, Point(0, 20), index, segments),
                  row.touches);
    }
    // Nothing indexed: never a crossing.
    PolylineConflictSolver::SegmentIndex none;
    EXPECT_FALSE(PolylineConflictSolver::isCrossRestrictArc(moved, 0, Point(0, -5), none, {}));
    Point hit;
    // The short segment crosses the wall at the origin, away from the ends of both, so the result
    // does not depend on how the tolerance treats end points.
    EXPECT_TRUE(PolylineConflictSolver::lineSegmentIntersection(Geometries::LineSegment(0, -1, 0, 1), wall, 1e-10,
                                                                hit));
    EXPECT_NEAR(hit.getX(), 0.0, 1e-12);
}

// ---- Build, working data, drivers -------------------------------------------

TEST_F(PolylineConflictSolverTest, LayerIdsAndMovesAtASharedNode)
{
    DataStore* first = lineLayer("first", {"LINESTRING (0 0, 100 0)"});
    DataStore* second = lineLayer("second", {"LINESTRING (100 0, 100 100)"});
    DataStore* restrict = conflictRestrictLayer("water", {"LINESTRING (100 0, 200 0)"}, {{0, 0}});
    // Each pass builds its own solver and topology, because moving a point changes the arcs and
    // the second pass must start from the original lines.
    for (const bool all : {false, true}) {
        SCOPED_TRACE(all ? "movePoint2" : "movePoint");
        PolylineConflictSolver* solver = conflictSolver({first, nullptr, second}, restrict);
        solver->buildTopology();
        solver->unNaturalProcess();
        // The null entry between the two sources takes no number: first is 0, second is 1 and the
        // restrict layer is 2. If null were counted, the restrict layer would be 3.
        EXPECT_EQ(solver->getRestrictLayerID(), 2);
        EXPECT_NEAR(solver->getConflictDistance(), 15.0, 1e-9);
        TopoArc* arcs[3] = {nullptr, nullptr, nullptr};
        // Each layer has one line, so the layer id is enough to find its arc. The arc list may
        // contain null entries, and the range check keeps other layer ids out of the array.
        for (TopoArc* arc : solver->getTopology()->getTopoArcs())
            if (arc != nullptr && arc->getLayerID() >= 0 && arc->getLayerID() < 3)
                arcs[arc->getLayerID()] = arc;
        ASSERT_TRUE(arcs[0] && arcs[1] && arcs[2]);
        // The last point of arc 0 is the node (100,0) that all three lines share, so moving it
        // shows which neighbours are taken along.
        const Point p(100, 5);
        if (all)
            solver->movePoint2(arcs[0], arcs[0]->getPointsCount() - 1, p);
        else
            solver->movePoint(arcs[0], arcs[0]->getPointsCount() - 1, p);
        // Looks for the exact coordinates at any vertex, not just at the ends, so it does not
        // matter in which direction an arc was stored. No tolerance is needed because the point is
        // passed on, not calculated again.
        auto at = [](const TopoArc* arc, const Point& q) {
            return std::any_of(arc->getLineString()->getPoints().begin(), arc->getLineString()->getPoints().end(),
                               [&q](const Point& v) { return v.getX() == q.getX() && v.getY() == q.getY(); });
        };
        EXPECT_TRUE(at(arcs[0], p));
        EXPECT_TRUE(at(arcs[1], p));
        // movePoint takes the other source arc along but leaves the restrict line where it was,
        // while movePoint2 moves that one as well.
        EXPECT_EQ(at(arcs[2], p), all);
        EXPECT_EQ(at(arcs[2], Point(100, 0)), !all);
        PolylineConflictSolver::destroy(solver);
    }
}

TEST_F(PolylineConflictSolverTest, RestrictDistancesComeFromTheWidthFields)
{
    DataStore* roads = lineLayer("roads", {"LINESTRING (0 0, 1000 0)"});
    // The lines lie 200 m apart, so even the widest buffer of 48.75 m does not reach the next
    // line. The first two have their widths swapped to show that the larger of the two counts.
    DataStore* restrict = conflictRestrictLayer(
        "water", {"LINESTRING (0 100, 1000 100)", "LINESTRING (0 300, 1000 300)", "LINESTRING (0 500, 1000 500)"},
        {{2, 3}, {3, 2}, {0.3, 0}});
    struct Row {
        const char* name;
        const char* from;
        const char* to;
        bool mapped;
    };
    // One missing field is enough to switch the widths off for the whole layer; the field that
    // does exist is then not used alone.
    for (const Row& row : {Row{"both fields", "FROMW", "TOW", true}, Row{"no to field", "FROMW", "NOPE", false},
                           Row{"no fields", nullptr, nullptr, false}}) {
        SCOPED_TRACE(row.name);
        PolylineConflictSolver* solver = conflictSolver({roads}, restrict);
        solver->setResFromField(row.from);
        solver->setResToField(row.to);
        solver->buildTopology();
        solver->process();
        // The widest value, 3 mm, replaces the general restrict width: (0.25 + 1.5 + 0.2) * 25 =
        // 48.75 m. The third line has 0.3 mm, half of which is 0.15, and so comes to the same 15 m
        // as without fields.
        const double wide = (0.5 * 0.5 + 1.5 + 0.2) * 0.001 * 25000;
        const std::vector<double> expected = row.mapped ? std::vector<double>{wide, wide, 15.0}
                                                        : std::vector<double>{15.0, 15.0, 15.0};
        // Without both fields the map stays empty and the buffers fall back to the general
        // distance, so an empty map is a normal state and not a failure.
        EXPECT_EQ(solver->getRestrictDistanceMap().size(), row.mapped ? 3u : 0u);
        ASSERT_EQ(solver->getRestrictBuffers().size(), 3u);
        for (const auto& buffer : solver->getRestrictBuffers()) {
            // The id is the feature's number and serves as an index below, so a bad one has to end
            // the test before the vector is read.
            ASSERT_GE(buffer->id, 0);
            ASSERT_LT(buffer->id, 3);
            EXPECT_NEAR(buffer->distance, expected[buffer->id], 1e-9) << buffer->id;
            EXPECT_EQ(buffer->layerId, 1);
            // The buffer reaches its distance from the line copy.
            GeometryPtr far = wkt("POINT (500 " + std::to_string(100 + 200 * buffer->id) + ")");
            // Half a metre inside the edge. For buffer 0 with the wide distance that is y = 100 +
            // 48.75 - 0.5 = 148.25, while the next line at y = 300 is far out of reach.
            Point near(500, 100 + 200 * buffer->id + expected[buffer->id] - 0.5);
            Point out;
            const PolylineConflictSolver::RestrictBuffer* found = nullptr;
            EXPECT_TRUE(solver->cacNearestPoint(near, out, found));
            EXPECT_EQ(found, buffer.get());
        }
        // The schema reads geometries again.
        restrict->ResetReading();
        // GetFeature hands over a feature that the caller must free, hence the unique_ptr.
        std::unique_ptr<Feature> feature(restrict->GetFeature(0));
        ASSERT_NE(feature, nullptr);
        EXPECT_NE(feature->GetGeometry(), nullptr);
        PolylineConflictSolver::destroy(solver);
    }
}

TEST_F(PolylineConflictSolverTest, NearestRestrictPointTakesTheFirstBufferAtEqualDistance)
{
    DataStore* roads = lineLayer("roads", {"LINESTRING (0 50, 100 50)"});
    DataStore* restrict =
        conflictRestrictLayer("water", {"LINESTRING (0 10, 100 10)", "LINESTRING (0 -10, 100 -10)"}, {{0, 0}, {0, 0}});
    PolylineConflictSolver* solver = conflictSolver({roads}, restrict);
    solver->buildTopology();
    solver->process();
    ASSERT_EQ(solver->getRestrictBuffers().size(), 2u);
    Point out;
    const PolylineConflictSolver::RestrictBuffer* found = nullptr;
    // The point is 10 m from each of the two lines and inside both 15 m buffers, so the distance
    // cannot decide and the order of the buffers does.
    ASSERT_TRUE(solver->cacNearestPoint(Point(50, 0), out, found));
    EXPECT_EQ(found, solver->getRestrictBuffers().front().get());
    EXPECT_NEAR(std::fabs(out.getY()), 10.0, 1e-9);
    // The point given back has to lie on the line of the buffer that is reported with it, not on
    // the other line at the same distance.
    EXPECT_NEAR(out.getY(), found->line->getPoint(0).getY(), 1e-9);
    // Outside every buffer: no point.
    EXPECT_FALSE(solver->cacNearestPoint(Point(50, 45), out, found));
    // found still held the buffer of the call before, so a miss has to set it to null and not just
    // leave it alone.
    EXPECT_EQ(found, nullptr);
    PolylineConflictSolver::destroy(solver);
}

TEST_F(PolylineConflictSolverTest, CoincidingAndMergedSourceLinesCountAsRestrict)
{
    // A road lying on the water line, and a road that bends away from it by
    // 2 m and joins its two nodes.
    DataStore* roads = lineLayer("roads", {"LINESTRING (0 0, 100 0)", "LINESTRING (0 200, 50 202, 100 200)"});
    DataStore* restrict =
        conflictRestrictLayer("water", {"LINESTRING (0 0, 100 0)", "LINESTRING (0 200, 100 200)"}, {{0, 0}, {0, 0}});
    for (const bool merge : {false, true}) {
        SCOPED_TRACE(merge ? "merge mode" : "no merge");
        PolylineConflictSolver* solver = conflictSolver({roads}, restrict);
        solver->setMode(merge);
        solver->buildTopology();
        solver->process();
        std::size_t sources = 0;
        bool mergedListed = false;
        for (TopoArc* arc : solver->getTopology()->getTopoArcs()) {
            if (arc == nullptr)
                continue;
            // Counts what is left as a pure source. An arc from the roads layer drops out once its
            // list names the restrict layer.
            if (Vel::RefineOps::isArcNotInLayer(arc, 1))
                ++sources;
            const std::vector<int> ids = conflictIdsOf(arc);
            // Steps through the list pair by pair, looking for feature 1 of layer 0, the bent
            // road. Writing k + 1 < size keeps an empty list from wrapping below zero.
            for (std::size_t k = 0; k + 1 < ids.size(); k += 2)
                if (ids[k] == 0 && ids[k + 1] == 1)
                    mergedListed = true;
        }
        // The road lying on the water line counts as restrict in both modes, so without merging
        // only the bent road is left as a source. With merging that one is taken up too.
        EXPECT_EQ(sources, merge ? 0u : 1u);
        EXPECT_EQ(mergedListed, merge);
        // The count stays at two in both modes: a merged road is listed on the water line's arc
        // and does not add one of its own.
        EXPECT_EQ(solver->getRestrictArcs().size(), 2u);
        EXPECT_EQ(solver->getSourceArcCount(), sources);
        PolylineConflictSolver::destroy(solver);
    }
}

// The redundant-vertex tolerance of the source arcs is 0.3 m: in degrees on
// a geographic layer, where 0.3 ground units would flatten whole bends.
TEST_F(PolylineConflictSolverTest, RedundantVertexToleranceFollowsTheGroundUnits)
{
    struct Row {
        const char* name;
        const char* road;
        const char* water;
        std::size_t vertices;
    };
    // Both rows have their middle vertex 0.2 units from the start, below 0.3 in plain numbers. In
    // metres it is redundant and goes, leaving 2 vertices; 0.2 degrees is many kilometres, so all
    // 3 have to stay.
    for (const Row& row : {Row{"projected, vertex 0.2 m on", "LINESTRING (1000 1000, 1000.2 1000, 1300 1000)",
                               "LINESTRING (1000 2000, 1300 2000)", 2u},
                           Row{"geographic, vertex 0.2 degrees on", "LINESTRING (10 10, 10.2 10, 13 10)",
                               "LINESTRING (10 20, 13 20)", 3u}}) {
        SCOPED_TRACE(row.name);
        // The expected vertex count differs between the rows and so also serves to keep their file
        // names apart.
        DataStore* roads = lineLayer(std::string("roads") + std::to_string(row.vertices), {row.road});
        DataStore* water =
            conflictRestrictLayer(std::string("water") + std::to_string(row.vertices), {row.water}, {{0, 0}});
        PolylineConflictSolver* solver = conflictSolver({roads}, water);
        solver->setScale(1); // distances far below the degrees between the lines
        solver->buildTopology();
        solver->unNaturalProcess();
        // The box is far larger than any coordinate used here, so the search returns every source
        // arc.
        const auto sources = solver->searchSourceArcs(-1e9, -1e9, 1e9, 1e9);
        ASSERT_EQ(sources.size(), 1u);
        EXPECT_EQ(sources[0]->getPointsCount(), row.vertices);
        PolylineConflictSolver::destroy(solver);
    }
}

TEST_F(PolylineConflictSolverTest, NodeFittingSnapsNearNodesAndKeepsTheFuzzyTolerance)
{
    // Three roads meet at (100 0); a fourth ends 0.3 m beside them.
    DataStore* roads = lineLayer("roads", {"LINESTRING (0 0, 100 0)", "LINESTRING (100.3 0, 200 50)",
                                           "LINESTRING (100 0, 100 -100)", "LINESTRING (100 0, 50 -100)"});
    DataStore* restrict = conflictRestrictLayer("water", {"LINESTRING (0 500, 100 500)"}, {{0, 0}});
    for (const bool fitting : {false, true}) {
        SCOPED_TRACE(fitting ? "fitting" : "no fitting");
        PolylineConflictSolver* solver = conflictSolver({roads}, restrict);
        // The fuzzy tolerance of 0.001 is far below the 0.3 m gap, so the build itself cannot
        // close it. Only the fitting distance, 0.02 * 0.001 * 25000 = 0.5 m, is large enough.
        solver->setFuzzyTolerance(0.001);
        solver->setNodeFiting(fitting);
        solver->setNodeFitingVal(0.02); // 0.5 m at 1:25,000
        solver->buildTopology();
        // Read after the build and compared after the processing, without any margin: whatever
        // tolerance the fitting works with, the topology must have its own one back afterwards.
        const double fuzzy = solver->getTopology()->getFuzzyTolerance();
        solver->process();
        EXPECT_EQ(solver->getTopology()->getFuzzyTolerance(), fuzzy);
        // The arc ends near x = 100: all four at one node after fitting.
        std::multiset<std::pair<double, double>> ends;
        // Takes both ends of each source arc and keeps those within 1 m of (100,0). That window
        // holds the gap of 0.3 m and leaves out the far ends of the roads.
        for (TopoArc* arc : solver->getTopology()->getTopoArcs())
            if (arc != nullptr && Vel::RefineOps::isArcNotInLayer(arc, 1))
                for (const Point& end : {arc->getStartPoint(), arc->getEndPoint()})
                    if (std::fabs(end.getX() - 100.0) < 1.0 && std::fabs(end.getY()) < 1.0)
                        ends.emplace(end.getX(), end.getY());
        ASSERT_EQ(ends.size(), 4u);
        // The set is sorted by x, so its first entry is (100,0) when nothing is fitted, with three
        // ends there and the fourth at 100.3. After fitting, all four have to share exactly the
        // same coordinates.
        EXPECT_EQ(ends.count(*ends.begin()), fitting ? 4u : 3u);
        PolylineConflictSolver::destroy(solver);
    }
}

// Every node and arc the working sets hold is one of the topology's, the
// buffers' arcs included (or null).
void conflictLiveWorkingData(PolylineConflictSolver& solver)
{
    // The sets hold addresses only. A pointer left over from an emptied topology is thus found by
    // comparing it, without reading what it points to.
    std::set<const TopoNode*> nodes(solver.getTopology()->getTopoNodes().begin(),
                                    solver.getTopology()->getTopoNodes().end());
    std::set<const TopoArc*> arcs(solver.getTopology()->getTopoArcs().begin(),
                                  solver.getTopology()->getTopoArcs().end());
    // Without any node the loop below would pass without having checked anything.
    EXPECT_FALSE(solver.getRestrictNodes().empty());
    for (const TopoNode* node : solver.getRestrictNodes())
        EXPECT_EQ(nodes.count(node), 1u);
    for (const TopoArc* arc : solver.getRestrictArcs())
        EXPECT_EQ(arcs.count(arc), 1u);
    // A buffer may have no arc, so null is passed over; one that is set has to belong to the
    // current topology.
    for (const auto& buffer : solver.getRestrictBuffers())
        if (buffer->arc != nullptr) {
            EXPECT_EQ(arcs.count(buffer->arc), 1u);
        }
    for (const TopoArc* arc : solver.searchSourceArcs(-1e9, -1e9, 1e9, 1e9)) {
        EXPECT_EQ(arcs.count(arc), 1u);
        // The local segment index reads the live spokes and neighbours.
        PolylineConflictSolver::SegmentIndex index;
        PolylineConflictSolver::SegmentList segments;
        // Nothing is compared here: the call itself has to walk from the arc to its spokes and
        // neighbours, which works only if these still exist.
        solver.getSpokeAndSearchArcs(arc, index, segments);
    }
}

TEST_F(PolylineConflictSolverTest, ResetLeavesNoWorkingDataOfTheEmptiedTopology)
{
    DataStore* roads = lineLayer("roads", {"LINESTRING (0 0, 100 0)", "LINESTRING (100 0, 100 100)"});
    DataStore* water = conflictRestrictLayer("water", {"LINESTRING (0 10, 100 10)"}, {{0, 0}});
    DataStore* river = conflictRestrictLayer("river", {"LINESTRING (50 -50, 50 50)", "LINESTRING (0 80, 90 80)"},
                                             {{0, 0}, {0, 0}});
    PolylineConflictSolver* solver = conflictSolver({roads}, water);
    solver->buildTopology();
    solver->process();
    conflictLiveWorkingData(*solver);
    // These three containers are filled by hand so that the empty checks after reset mean
    // something whatever the processing left in them.
    solver->getMovedNodes().insert(*solver->getRestrictNodes().begin());
    solver->getGroupedArcs().insert(solver->getRestrictArcs().front());
    solver->getGroups().push_back(solver->getRestrictArcs());
    solver->reset();
    EXPECT_TRUE(solver->getRestrictBuffers().empty());
    EXPECT_TRUE(solver->getRestrictArcs().empty());
    EXPECT_TRUE(solver->getRestrictNodes().empty());
    EXPECT_TRUE(solver->getMovedNodes().empty());
    EXPECT_TRUE(solver->getGroupedArcs().empty());
    EXPECT_TRUE(solver->getGroups().empty());
    EXPECT_TRUE(solver->getRestrictSegments().empty());
    // The search has its own index besides the lists, and that must be emptied too, or it would
    // give back arcs that no longer exist.
    EXPECT_TRUE(solver->searchSourceArcs(-1e9, -1e9, 1e9, 1e9).empty());
    EXPECT_EQ(solver->getDataSpatialCheck()->getOriginDataStoreCount(), 0u);
    // A second run on new layers sees only the new topology.
    solver->setRestrictLayer(river);
    solver->buildTopology();
    solver->process();
    conflictLiveWorkingData(*solver);
    // A lower bound only: the first river line passes over the road at (50,0), and an arc split
    // there gives more arcs than the layer has lines.
    EXPECT_GE(solver->getRestrictArcs().size(), 2u);
    EXPECT_FALSE(solver->getRestrictSegments().empty());
    PolylineConflictSolver::destroy(solver);
}

// ---- Export ---------------------------------------------------------------------

// Two roads meeting end to end at a node of only their two arcs. The
// build's pseudo-node step joins two arcs when the link arc style's
// conditions hold: with the reader's default style (same layer, same name
// id) and no name field every road shares one name id, and with the
// mission's default 0 any two arcs join; the joined arc would name the
// second road only in its link list, the export writes every arc once, and
// the second road went to the error layer. The solver adds the same-feature
// condition to every style, so the roads keep their own arcs and each comes
// back as itself.
TEST_F(PolylineConflictSolverTest, RoadsMeetingEndToEndComeBackAsThemselves)
{
    const std::vector<std::string> lines = {"LINESTRING (0 0, 100 0)", "LINESTRING (100 0, 200 30)"};
    struct ConflictEndToEndCase {
        int style; // -1: the default
        std::vector<std::string> written; // by road code 10, 11
        std::set<int> failed;
    };
    // The cases run through no style set at all, the value 0 and two combinations of conditions.
    // The expected result is the same in each: both roads written, nothing in the error layer.
    const ConflictEndToEndCase cases[] = {
        {-1, {lines[0], lines[1]}, {}},
        {0, {lines[0], lines[1]}, {}},
        {0x1 | 0x2, {lines[0], lines[1]}, {}},
        {0x1 | 0x4, {lines[0], lines[1]}, {}},
    };
    int run = 0;
    for (const ConflictEndToEndCase& row : cases) {
        SCOPED_TRACE(row.style);
        // The number goes into every file name, so no case meets the files of an earlier one in
        // the same folder.
        const std::string tag = std::to_string(run++);
        DataStore* roads = lineLayer("ends" + tag, lines, 10);
        DataStore* water = conflictRestrictLayer("endswater" + tag, {"LINESTRING (0 500, 200 500)"}, {{0, 0}});
        PolylineConflictSolver* solver = conflictSolver({roads}, water);
        solver->setMemeoryLinkFIDs(true);
        if (row.style >= 0)
            solver->setLinkArcStyle(static_cast<unsigned char>(row.style));
        solver->addResultLayer(emptyLike(roads, m_data + "/ends_moved" + tag + ".shp"));
        solver->addResultErrorLayer(emptyLike(roads, m_data + "/ends_error" + tag + ".shp"));
        solver->buildTopology();
        // The export comes straight after the build, without process, so a road that is joined or
        // lost here can only come from those two steps.
        EXPECT_TRUE(solver->exportResultData()) << LastError::text();
        PolylineConflictSolver::destroy(solver);
        // The layers are closed before they are opened again, so the checks read what is really in
        // the files.
        releaseAll();
        DataStore* moved = openShapefile(m_data + "/ends_moved" + tag + ".shp");
        DataStore* errors = openShapefile(m_data + "/ends_error" + tag + ".shp");
        ASSERT_NE(moved, nullptr);
        ASSERT_NE(errors, nullptr);
        const StoreContent content = contentOf(moved);
        std::vector<std::string> written(2);
        // The text is appended, not assigned: a road written twice would give two geometries in a
        // row and fail the comparison, just as a missing road leaves an empty text.
        for (const auto& entry : content.codes)
            if (entry.second == 10 || entry.second == 11)
                written[entry.second - 10] += content.geometries.at(entry.first);
        // The expected line goes through the same reading and writing as the result, so only the
        // geometry is compared and not the way the text is spelled.
        for (std::size_t k = 0; k < written.size(); ++k)
            EXPECT_EQ(written[k], row.written[k].empty() ? "" : wktOf(wkt(row.written[k]).get())) << k;
        std::set<int> failed;
        for (const auto& entry : contentOf(errors).codes)
            failed.insert(entry.second);
        EXPECT_EQ(failed, row.failed);
        releaseAll();
    }
}

TEST_F(PolylineConflictSolverTest, ExportGivesEveryRoadBackAndFailsOnAnUnwritableErrorLayer)
{
    // The codes count up from 10 in this order. The last line has two equal points and thus no
    // length, but its code 13 still has to come back.
    const std::vector<std::string> lines = {"LINESTRING (0 0, 100 0)", "LINESTRING (100 0, 100 100)",
                                            "LINESTRING (0 50, 200 50)", "LINESTRING (5 20, 5 20)"};
    DataStore* roads = lineLayer("roads", lines, 10);
    DataStore* water = conflictRestrictLayer("water", {"LINESTRING (0 10, 100 10)"}, {{0, 0}});
    {
        PolylineConflictSolver* solver = conflictSolver({roads}, water);
        solver->addResultLayer(emptyLike(roads, m_data + "/moved.shp"));
        // A null result layer is handed over on purpose, as are null field names below; the export
        // still has to succeed.
        solver->addResultLayer(nullptr);
        solver->addResultErrorLayer(emptyLike(roads, m_data + "/moved_error.shp"));
        solver->setEntityField(nullptr, nullptr);
        solver->buildTopology();
        solver->process();
        EXPECT_TRUE(solver->exportResultData()) << LastError::text();
        PolylineConflictSolver::destroy(solver);
    }
    releaseAll();
    DataStore* moved = openShapefile(m_data + "/moved.shp");
    DataStore* errors = openShapefile(m_data + "/moved_error.shp");
    ASSERT_NE(moved, nullptr);
    const StoreContent content = contentOf(moved);
    const StoreContent errorContent = contentOf(errors);
    // The codes of both layers go into one set: each road must turn up somewhere, while the test
    // leaves open in which of the two.
    std::set<int> codes;
    for (const auto& entry : content.codes)
        codes.insert(entry.second);
    for (const auto& entry : errorContent.codes)
        codes.insert(entry.second);
    EXPECT_EQ(codes, (std::set<int>{10, 11, 12, 13}));
    EXPECT_EQ(firstInvalidGeometry(moved), "");
    // Has another program open the file, so the result is not judged only by the library that
    // wrote it. The tool must be installed where the tests run; its error output is caught as
    // well, and without the feature count the check fails.
    EXPECT_NE(commandOutput("ogrinfo -ro -so '" + m_data + "/moved.shp' moved 2>&1").find("Feature Count"),
              std::string::npos);

    // A read-only error layer: the export fails with the reason, and the
    // staged result is abandoned as it was.
    roads = openShapefile(m_data + "/roads.shp");
    water = openShapefile(m_data + "/water.shp");
    // The error layer is a copy outside the output folder, so it does not show up in the folder
    // comparison at the end.
    for (const char* extension : {".shp", ".shx", ".dbf"})
        std::filesystem::copy_file(m_data + std::string("/roads") + extension, m_folder + "/errors" + extension);
    const std::string out = m_folder + "/out";
    std::filesystem::create_directory(out);
    // Taken before anything is staged, so the comparison at the end also finds staged files that
    // were left behind.
    const auto before = folderBytes(out);
    Vel::StoreTools::StagedOutput staging;
    const std::string path = staging.stageShapefile(out + "/fixed.shp");
    ASSERT_FALSE(path.empty()) << staging.lastError();
    // The layer is created at the staged path, not at fixed.shp, and its name is taken from that
    // path so that it matches the file really written.
    DataStore* result = OverlayOps::DataStoreSetup::createConnectionAndDataStore(
        roads, path.c_str(), std::filesystem::path(path).stem().string().c_str(), DatastoreType_SHP, true, false,
        nullptr);
    ASSERT_NE(result, nullptr) << LastError::text();
    DataStore* error = static_cast<DataStore*>(OverlayOps::DataStoreImport::loadDataStoreFromXML(
        nullptr, (m_folder + "/errors.shp").c_str(), false, false, DatastoreType_SHP, Encoding_UTF8));
    ASSERT_NE(error, nullptr);
    PolylineConflictSolver* solver = conflictSolver({roads}, water);
    solver->addResultLayer(result);
    solver->addResultErrorLayer(error);
    solver->buildTopology();
    solver->process();
    EXPECT_FALSE(solver->exportResultData());
    EXPECT_TRUE(LastError::has());
    PolylineConflictSolver::destroy(solver);
    // Both stores are released by the test itself, after the solver that used them and before
    // abandon, so that no open file stands in the way when the staged files are removed.
    OverlayOps::DataStoreImport::releaseDataStoreAndConnection(result, true);
    OverlayOps::DataStoreImport::releaseDataStoreAndConnection(error, true);
    EXPECT_TRUE(staging.abandon()) << staging.lastError();
    EXPECT_EQ(folderBytes(out), before);
}

} // namespace
