// Extracted centre lines of a river polygon reconciled with the drawn
// river: the run's failures, the tree and short-arc removal, the extension
// of the cut ends onto the existing lines, and the reset.

#include <HydroKernel/RiverArea/SkeletonLinesToPolygon.h>

#include "../../../../../carto/kernel/tests/skeleton/SkeletonTestSupport.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/GeometryCollection.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/Polygon.h>
#include <RefineKernel/TopologyVerify/TopologyCheck.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <utility>
#include <string>
#include <vector>

namespace Vel {
namespace HydroKernel {
namespace {

using Algorithm::TopoArc;
using Geometries::GeometryFactory;
using Geometries::Point;

typedef std::vector<Point> SkeletonPath;

Geometries::LineString* skeletonLineOf(const SkeletonPath& points)
{
    // The line is returned as a raw pointer. The tests that pass it to the add calls of a run do
    // not release it afterwards, while the hand-built topology further down destroys its line
    // itself.
    Geometries::LineString* line = GeometryFactory::createLineString();
    for (const Point& p : points)
        line->appendPoint(p);
    return line;
}

// The river polygon [0,100] x [0,20] meshed in 10 x 10 cells, two
// triangles each (diagonal from lower left to upper right).
void skeletonMeshOf(Algorithm::DelaunayTopology& mesh, bool flag)
{
    // Points are numbered row by row from the lower left, 11 to a row, so column c of row r has
    // index r * 11 + c; the three rows give 33 points.
    std::vector<Point> points;
    for (int r = 0; r <= 2; ++r)
        for (int c = 0; c <= 10; ++c)
            points.push_back(Point(10.0 * c, 10.0 * r));
    std::vector<KernelTest::Corners> triangles;
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 10; ++c) {
            // a is the lower left corner of the cell, a + 1 the lower right, a + 12 the upper
            // right and a + 11 the upper left. For r = 1 and c = 2, a is 13 and the triangles are
            // 13, 14, 25 and 13, 25, 24, both counter-clockwise.
            const int a = r * 11 + c;
            triangles.push_back(KernelTest::Corners{a, a + 1, a + 12});
            triangles.push_back(KernelTest::Corners{a, a + 12, a + 11});
        }
    KernelTest::buildMesh(mesh, points, triangles);
    // The flags can be set only after the mesh exists. They decide which triangles may form the
    // river area: with none flagged, the run has no area to cut with and hands back the lines
    // uncut.
    for (Algorithm::TriTopoPolygon* triangle : mesh.getTriTopoPolygons())
        triangle->setFlag(flag);
}

// Lets unique_ptr release a geometry through the factory that made it instead of with delete.
struct SkeletonPolygonDeleter {
    void operator()(Geometries::Geometry* g) const { GeometryFactory::destoryGeometry(g); }
};

std::unique_ptr<Geometries::Geometry, SkeletonPolygonDeleter> skeletonRiverPolygon()
{
    Geometries::LinearRing* ring = GeometryFactory::createLinearRing();
    for (const Point& p : SkeletonPath{{0, 0}, {100, 0}, {100, 20}, {0, 20}, {0, 0}})
        ring->appendPoint(p);
    // Only the polygon is put under the deleter; the ring handed to it is not released separately.
    Geometries::Polygon* polygon = GeometryFactory::createPolygon(ring, true);
    return std::unique_ptr<Geometries::Geometry, SkeletonPolygonDeleter>(polygon);
}

// The total length of the result lines.
double skeletonResultLength(const Geometries::Geometry* result)
{
    // A null result counts as length 0, so cases that expect no result can keep the default
    // resultLength.
    if (result == nullptr)
        return 0;
    // The result may be one line or a collection of lines, and the two need different casts. The
    // members of a collection are taken to be line strings without a check.
    if (result->getGeometryType() == Geometries::GeometryType_LineString)
        return static_cast<const Geometries::LineString*>(result)->getLength();
    const Geometries::GeometryCollection* lines = static_cast<const Geometries::GeometryCollection*>(result);
    double length = 0;
    for (std::uint64_t k = 0; k < lines->getCount(); ++k)
        length += static_cast<const Geometries::LineString*>(lines->getGeometry(k))->getLength();
    return length;
}

int skeletonLayerArcs(Algorithm::Topology* topology, int layer)
{
    // Null slots are skipped, so this counts the arcs present. The tests ask for layer 0, the
    // polygon's outline.
    int count = 0;
    for (TopoArc* arc : topology->getTopoArcs())
        if (arc != nullptr && arc->getLayerID() == layer)
            ++count;
    return count;
}

// The defaults describe a successful run with polygon, flagged mesh and all thresholds at 0. A
// case sets only what differs, so its name and the few assignments after it tell the whole story.
struct SkeletonRunCase {
    std::string name;
    std::vector<SkeletonPath> existing;
    std::vector<SkeletonPath> extracted;
    bool polygon = true;
    bool mesh = true;
    bool flag = true;
    double treeLength = 0;
    double treeAverage = 0;
    double dangle = 0;
    double extend = 0;
    bool processed = true;
    bool nullResult = false;
    double resultLength = 0;
    // Counts the arcs of all layers, including the drawn river's.
    int topologyArcs = -1; // -1: not checked
};

// The drawn river crosses the polygon at x = 40: the river area is
// [30,50] x [0,20]. The extracted main line (10,10)-(100,10) with a branch
// at x = 20 leaves a tree of three arcs and length 30 left of the area and
// one arc of length 50 right of it.
const SkeletonPath kSkeletonExisting = {{40, 0}, {40, 20}};
const SkeletonPath kSkeletonMain = {{10, 10}, {100, 10}};
// The branch starts on the main line and ends on the polygon's upper edge. It splits the main line
// at x = 20, which is why the part left of the river area has three arcs of length 10.
const SkeletonPath kSkeletonBranch = {{20, 10}, {20, 20}};

} // namespace

TEST(SkeletonLinesToPolygonTest, RunCutsRemovesTreesAndShortArcsAndExtends)
{
    std::vector<SkeletonRunCase> cases;
    {
        // The first three cases each leave out one required input. The run must then report
        // failure, give no result and leave its topology empty.
        SkeletonRunCase c{"no extracted lines", {kSkeletonExisting}, {}};
        c.processed = false;
        c.nullResult = true;
        c.topologyArcs = 0;
        cases.push_back(c);
    }
    {
        SkeletonRunCase c{"no polygon", {kSkeletonExisting}, {kSkeletonMain}};
        c.polygon = false;
        c.processed = false;
        c.nullResult = true;
        c.topologyArcs = 0;
        cases.push_back(c);
    }
    {
        SkeletonRunCase c{"no triangulation", {kSkeletonExisting}, {kSkeletonMain}};
        c.mesh = false;
        c.processed = false;
        c.nullResult = true;
        c.topologyArcs = 0;
        cases.push_back(c);
    }
    {
        SkeletonRunCase c{"no flagged triangle: uncut copy", {kSkeletonExisting}, {kSkeletonMain, kSkeletonBranch}};
        c.flag = false;
        // The run reports failure here but still gives a result, the extracted lines as they came
        // in: 90 + 10 = 100. Callers therefore cannot take false to mean a null result.
        c.processed = false;
        c.resultLength = 100;
        c.topologyArcs = 0;
        cases.push_back(c);
    }
    {
        SkeletonRunCase c{"cut only, thresholds 0 keep every tree", {kSkeletonExisting}, {kSkeletonMain, kSkeletonBranch}};
        // The main line of 90 loses the 20 between x = 30 and x = 50, and the branch adds 10: 90 -
        // 20 + 10 = 80.
        c.resultLength = 80;
        cases.push_back(c);
    }
    {
        SkeletonRunCase c{"tree length 30: the extracted tree of 30 goes, the existing one of 20 stays",
                          {kSkeletonExisting},
                          {kSkeletonMain, kSkeletonBranch}};
        // The limit is inclusive: the left tree of 10 + 10 + 10 = 30 goes at 30. The arc of 50 on
        // the right stays.
        c.treeLength = 30;
        c.resultLength = 50;
        // The two arcs are the extracted one of 50 and the drawn river of 20. The latter is
        // shorter than the limit, but trees holding a drawn line are not removed.
        c.topologyArcs = 2;
        cases.push_back(c);
    }
    {
        // A second drawn river far off the mesh: the extracted arc of 20
        // touching it forms a tree of 30 with it, which stays.
        SkeletonRunCase c{"tree length 30: a tree of 30 holding an existing arc stays",
                          {kSkeletonExisting, {{200, 0}, {200, 10}}},
                          {kSkeletonMain, kSkeletonBranch, {{200, 10}, {220, 10}}}};
        c.treeLength = 30;
        // The left tree of 30 goes as before. What stays is 50 on the right and the extracted 20
        // that hangs on the second drawn river.
        c.resultLength = 70;
        cases.push_back(c);
    }
    {
        SkeletonRunCase c{"average 10: 30 / 3 arcs goes", {kSkeletonExisting}, {kSkeletonMain, kSkeletonBranch}};
        // The average is also an inclusive limit: 30 / 3 = 10 goes at 10 and stays at 9.9 in the
        // next case. The single arc on the right averages 50.
        c.treeAverage = 10;
        c.resultLength = 50;
        cases.push_back(c);
    }
    {
        SkeletonRunCase c{"average 9.9: 30 / 3 arcs stays", {kSkeletonExisting}, {kSkeletonMain, kSkeletonBranch}};
        c.treeAverage = 9.9;
        c.resultLength = 80;
        cases.push_back(c);
    }
    {
        SkeletonRunCase c{"short isolated arc goes", {kSkeletonExisting}, {kSkeletonMain, {{70, 15}, {75, 15}}}};
        c.dangle = 6;
        // The isolated arc of 5 falls under the limit of 6. Without the branch, the pieces left of
        // the main line are 20 + 50 = 70.
        c.resultLength = 70;
        cases.push_back(c);
    }
    {
        SkeletonRunCase c{"short arc touching another stays", {kSkeletonExisting}, {kSkeletonMain, {{70, 10}, {70, 15}}}};
        c.dangle = 6;
        // The same 5 now starts on the main line at (70,10), so it is not isolated and adds to the
        // 70.
        c.resultLength = 75;
        cases.push_back(c);
    }
    {
        SkeletonRunCase c{"extension: both cut ends reach the drawn river", {kSkeletonExisting},
                          {kSkeletonMain, kSkeletonBranch}};
        c.extend = 15;
        // The cut ends at x = 30 and x = 50 are each 10 away from the drawn river, within the
        // limit of 15, so the 80 grow by 2 x 10.
        c.resultLength = 100;
        cases.push_back(c);
    }
    {
        SkeletonRunCase c{"every extracted arc removed: null result", {kSkeletonExisting}, {kSkeletonMain, kSkeletonBranch}};
        // The trees of 30 and 50 both fall under 60. The run still counts as processed although
        // nothing is left to return; only the drawn river's arc remains in the topology.
        c.treeLength = 60;
        c.nullResult = true;
        c.topologyArcs = 1;
        cases.push_back(c);
    }

    for (const SkeletonRunCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Polygon and mesh are handed to the run as plain pointers, so they are declared before it
        // and outlive it: the run is destroyed at the end of each pass, before they go out of
        // scope.
        auto polygon = skeletonRiverPolygon();
        Algorithm::DelaunayTopology mesh;
        skeletonMeshOf(mesh, c.flag);
        SkeletonLinesToPolygon* run = SkeletonLinesToPolygon::create();
        for (const SkeletonPath& path : c.existing)
            run->addOrigialLine(skeletonLineOf(path));
        for (const SkeletonPath& path : c.extracted)
            run->addExtractLine(skeletonLineOf(path));
        // For a missing input the setter is not called at all, so the run is tested in the state
        // it has after create.
        if (c.polygon)
            run->setSrsPolygon(static_cast<Geometries::Polygon*>(polygon.get()));
        if (c.mesh)
            run->setDelaunayTopology(&mesh);
        // Inputs and thresholds have to be in place before process, which does the cutting, the
        // removal and the extension in one call.
        run->setRiverTreeLengthEpsilon(c.treeLength);
        run->setRiverTreeAverageLengthEpsilon(c.treeAverage);
        run->setDangleArcLength(c.dangle);
        run->setExtendDistanceEpsilon(c.extend);
        EXPECT_EQ(run->process(), c.processed);
        EXPECT_EQ(run->getResultExtractLines() == nullptr, c.nullResult);
        EXPECT_NEAR(skeletonResultLength(run->getResultExtractLines()), c.resultLength, 1e-9);
        if (c.topologyArcs >= 0) {
            EXPECT_EQ(int(run->getTopology()->getTopoArcsSize()), c.topologyArcs);
        }
        // No outline arc stays: it shares no feature in these fixtures.
        EXPECT_EQ(skeletonLayerArcs(run->getTopology(), 0), 0);
        SkeletonLinesToPolygon::destroy(run);
        EXPECT_EQ(run, nullptr);
    }
}

namespace {

struct SkeletonExtendCase {
    std::string name;
    std::vector<SkeletonPath> existing;
    // 1 probes straight on from the cut end and moves the end, 2 adds the nearest point of the
    // existing line and keeps the end as a vertex, and 3 combines them: where the probe finds
    // nothing, the nearest point is used.
    unsigned char style;
    double resultLength;
    // Vertices every result line must hold (the moved or added ends).
    std::vector<Point> held;
    // Vertices no result line may hold.
    std::vector<Point> absent;
};

// True as soon as one line of the result has a vertex at p, within 1e-9. A point in the middle of
// a segment does not count, so a hit shows that the run really placed a vertex there.
bool skeletonHolds(const Geometries::Geometry* result, const Point& p)
{
    if (result == nullptr)
        return false;
    std::vector<const Geometries::LineString*> lines;
    if (result->getGeometryType() == Geometries::GeometryType_LineString) {
        lines.push_back(static_cast<const Geometries::LineString*>(result));
    } else {
        const Geometries::GeometryCollection* all = static_cast<const Geometries::GeometryCollection*>(result);
        for (std::uint64_t k = 0; k < all->getCount(); ++k)
            lines.push_back(static_cast<const Geometries::LineString*>(all->getGeometry(k)));
    }
    for (const Geometries::LineString* line : lines)
        for (std::uint64_t v = 0; v < line->getPointsCount(); ++v)
            if (Point::Distance(line->getPoint(v), p, true) < 1e-9)
                return true;
    return false;
}

} // namespace

TEST(SkeletonLinesToPolygonTest, ExtensionMovesCutEndsOntoTheExistingLines)
{
    // In the first two cases the length is the same, 80 + 2 x 10 = 100, so only the vertices tell
    // the styles apart: the nearest-point style must still hold (30,10) and (50,10). In the
    // fourth, the cut leaves 90 - 10 + 10 = 90, and the two added pieces run from (30,10) to
    // (40,12), the root of 10 x 10 + 2 x 2 = 104, and from (40,10) to (40,12), which is 2.
    const std::vector<SkeletonExtendCase> cases = {
        {"probe: both cut ends move onto the drawn river", {kSkeletonExisting}, 1, 100, {{40, 10}}, {}},
        {"nearest point only: the ends stay, the nearest point is added", {kSkeletonExisting}, 2, 100,
         {{40, 10}, {30, 10}, {50, 10}}, {}},
        // The drawn river ends at (40,12): the area is [30,40] x [10,20] and the
        // triangle (40,10) (50,20) (40,20); the cut ends are (30,10) and (40,10).
        // From (30,10) only the drawn river's extension crosses the probe, at
        // (40,10): the end stays (moved, the left pieces would be 10 longer).
        {"probe across the existing line's extension beyond its end: no connection", {{{40, 12}, {40, 20}}}, 1, 90,
         {{30, 10}}, {}},
        // The nearest point (40,12) is added at both cut ends.
        {"the nearest point then joins the end of the existing line", {{{40, 12}, {40, 20}}}, 3,
         90 + std::sqrt(104.0) + 2, {{40, 12}, {30, 10}, {40, 10}}, {}},
        // Drawn rivers at x = 20 and x = 80: the middle piece [30,70] is cut at
        // both ends, and both move in the one call (60); the piece right of 90
        // moves to 80 (20).
        {"both ends of one arc move", {{{20, 0}, {20, 20}}, {{80, 0}, {80, 20}}}, 1, 80, {{20, 10}, {80, 10}}, {}},
    };
    for (const SkeletonExtendCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto polygon = skeletonRiverPolygon();
        Algorithm::DelaunayTopology mesh;
        skeletonMeshOf(mesh, true);
        SkeletonLinesToPolygon* run = SkeletonLinesToPolygon::create();
        for (const SkeletonPath& path : c.existing)
            run->addOrigialLine(skeletonLineOf(path));
        run->addExtractLine(skeletonLineOf(kSkeletonMain));
        // The branch is left out when there are two drawn rivers, because it would lie on the one
        // at x = 20.
        if (c.existing.size() == 1)
            run->addExtractLine(skeletonLineOf(kSkeletonBranch));
        run->setSrsPolygon(static_cast<Geometries::Polygon*>(polygon.get()));
        run->setDelaunayTopology(&mesh);
        // The limit of 15 covers the gap of 10 between a cut end and the drawn river, and also the
        // slanted piece of about 10.2 in the style 3 case.
        run->setExtendDistanceEpsilon(15);
        run->setExtendStyle(c.style);
        EXPECT_TRUE(run->process());
        EXPECT_NEAR(skeletonResultLength(run->getResultExtractLines()), c.resultLength, 1e-9);
        for (const Point& p : c.held)
            EXPECT_TRUE(skeletonHolds(run->getResultExtractLines(), p)) << p.getX() << " " << p.getY();
        for (const Point& p : c.absent)
            EXPECT_FALSE(skeletonHolds(run->getResultExtractLines(), p)) << p.getX() << " " << p.getY();
        EXPECT_EQ(skeletonLayerArcs(run->getTopology(), 0), 0);
        // Moving an end changes arcs and nodes together, so the topology is checked for
        // consistency as well as the result lines.
        RefineKernel::TopologyCheck check;
        check.setTopology(run->getTopology());
        EXPECT_TRUE(check.getTopoCheckResult()) << check.getDiagnostics();
        SkeletonLinesToPolygon::destroy(run);
    }
}

// The extension steps on a topology built by hand.
struct SkeletonLinesToPolygonTestAccess {
    // Each entry is a path with its pair (layer, ID). The three sets name the layers that play the
    // part of the drawn lines, the extracted lines and the outline of the river area.
    static void build(SkeletonLinesToPolygon& run, const std::vector<std::pair<SkeletonPath, std::pair<int, int> > >& arcs,
                      const std::set<int>& existing, const std::set<int>& extract, const std::set<int>& buffer)
    {
        Algorithm::Topology* topology = run.getTopology();
        // The run's own topology is emptied and refilled, so the steps under test work on exactly
        // these arcs.
        topology->clear(false);
        for (const auto& arc : arcs) {
            Geometries::LineString* line = skeletonLineOf(arc.first);
            // addGeometry takes the ID before the layer, the reverse of the order in the pair,
            // hence second.second first.
            topology->addGeometry(line, arc.second.second, arc.second.first, 0, -1);
            GeometryFactory::destoryGeometry(line);
        }
        // This must come after the last arc is added: it splits arcs where they meet and makes the
        // nodes that the extension steps start from.
        topology->dealNodeArcTopology(std::uint16_t(0x3F));
        run.m_existingLayerIDs = existing;
        run.m_extractLayerIDs = extract;
        run.m_bufferLayerIDs = buffer;
        // The filter depends on the three layer sets, so it is rebuilt after they change;
        // otherwise the steps would still go by the previous layers.
        run.rebuildArcFilter();
    }
    static void targets(SkeletonLinesToPolygon& run, SkeletonLinesToPolygon::TopoNodeVector& nodes, bool all)
    {
        run.getTargetDangleNode(nodes, all);
    }
    static bool extend(SkeletonLinesToPolygon& run, const SkeletonLinesToPolygon::TopoNodeVector& nodes,
                       unsigned char style, bool keepSameFeature)
    {
        // The distance is fixed at 15, enough for the gap of 10 between the node (30,10) and the
        // candidate at x = 40.
        return run.extendArc(nodes, 15, style, keepSameFeature);
    }
};

namespace {

typedef std::vector<std::pair<SkeletonPath, std::pair<int, int> > > SkeletonLayeredArcs;

Algorithm::TopoNode* skeletonNodeAt(Algorithm::Topology* topology, const Point& p)
{
    // Returns the first node within 1e-9 of p, or null when there is none, so callers must check
    // the pointer before they use it.
    for (Algorithm::TopoNode* node : topology->getTopoNodes())
        if (node != nullptr && Point::Distance(node->getPoint(), p, true) < 1e-9)
            return node;
    return nullptr;
}

double skeletonLayerLength(Algorithm::Topology* topology, int layer)
{
    // Sums per layer instead of per arc, so the figure does not depend on how many arcs the noding
    // or an extension leaves.
    double length = 0;
    for (TopoArc* arc : topology->getTopoArcs())
        if (arc != nullptr && arc->getLayerID() == layer)
            length += arc->getLineString()->getLength();
    return length;
}

bool skeletonLayerHolds(Algorithm::Topology* topology, int layer, const Point& p)
{
    // Looks at vertices only; a line that merely passes through p does not hold it.
    for (TopoArc* arc : topology->getTopoArcs())
        if (arc != nullptr && arc->getLayerID() == layer)
            for (std::uint64_t v = 0; v < arc->getLineString()->getPointsCount(); ++v)
                if (Point::Distance(arc->getLineString()->getPoint(v), p, true) < 1e-9)
                    return true;
    return false;
}

} // namespace

TEST(SkeletonLinesToPolygonTest, TargetNodesAreCutEndsOfOneExtractedArc)
{
    // (30,10): one extracted arc and two outline arcs, a cut end. (70,15):
    // two extracted arcs and one outline arc, no target.
    SkeletonLinesToPolygon run;
    // The outline at x = 30 is one path here and becomes two arcs when it is split at (30,10). The
    // free ends (10,10), (50,15) and (90,15) touch no outline arc and are no targets either, so
    // exactly one node is expected.
    SkeletonLinesToPolygonTestAccess::build(run,
                                            {{{{10, 10}, {30, 10}}, {2, 0}},
                                             {{{30, 0}, {30, 20}}, {0, 0}},
                                             {{{50, 15}, {70, 15}}, {2, 0}},
                                             {{{70, 15}, {90, 15}}, {2, 0}},
                                             {{{70, 15}, {70, 20}}, {0, 0}}},
                                            {1}, {2}, {0});
    SkeletonLinesToPolygon::TopoNodeVector nodes;
    SkeletonLinesToPolygonTestAccess::targets(run, nodes, false);
    ASSERT_EQ(nodes.size(), 1u);
    // Compares the node pointer itself: the target must be the topology's own node, since the
    // extension step works on it directly.
    EXPECT_EQ(nodes[0], skeletonNodeAt(run.getTopology(), Point(30, 10)));
}

namespace {

struct SkeletonArcExtendCase {
    std::string name;
    SkeletonLayeredArcs arcs;
    std::set<int> existing;
    unsigned char style;
    bool keepSameFeature;
    // Total length of layer 2 after the step: 20 when the arc was left alone, 30 when it reached x
    // = 40.
    double extractLength;
    bool reaches; // the extracted arc holds (40,10)
};

} // namespace

TEST(SkeletonLinesToPolygonTest, ExtendArcCandidatesAndCrossings)
{
    // The extracted arc (10,10)-(30,10) is lengthened from (30,10); the
    // nearby line at x = 40 is the candidate.
    const SkeletonPath own = {{10, 10}, {30, 10}};
    const SkeletonPath candidate = {{40, 0}, {40, 20}};
    // Stands at x = 35, between the node and the candidate, so a new piece from (30,10) to (40,10)
    // has to cross it.
    const SkeletonPath blocker = {{35, 5}, {35, 15}};
    // Starts at the node to be extended and gives it an existing arc with ID 7. The same-feature
    // rule compares the candidate's ID with this one.
    const SkeletonPath stub = {{30, 10}, {30, 20}};
    // The pair after each path is (layer, ID). In the last case the blocker is in layer 3, which
    // is not an existing layer: it can be no target, yet it still stops the new piece.
    const std::vector<SkeletonArcExtendCase> cases = {
        {"existing layers empty: an arc of another layer is the target", {{own, {2, 0}}, {candidate, {5, 0}}}, {},
         1, false, 30, true},
        {"existing layer 1 only: the other layer is no candidate", {{own, {2, 0}}, {candidate, {5, 0}}}, {1}, 1,
         false, 20, false},
        {"candidate of the same feature as the node's existing arc: skipped",
         {{own, {2, 0}}, {stub, {1, 7}}, {candidate, {1, 7}}}, {1}, 1, false, 20, false},
        {"candidate of another feature: taken", {{own, {2, 0}}, {stub, {1, 7}}, {candidate, {1, 8}}}, {1}, 1,
         false, 30, true},
        {"same feature kept when asked", {{own, {2, 0}}, {stub, {1, 7}}, {candidate, {1, 7}}}, {1}, 1, true, 30,
         true},
        {"style 2: the nearest point is added", {{own, {2, 0}}, {candidate, {1, 0}}}, {1}, 2, false, 30, true},
        {"style 2: refused when the new piece crosses another arc",
         {{own, {2, 0}}, {candidate, {1, 0}}, {blocker, {3, 0}}}, {1}, 2, false, 20, false},
    };
    for (const SkeletonArcExtendCase& c : cases) {
        SCOPED_TRACE(c.name);
        SkeletonLinesToPolygon run;
        SkeletonLinesToPolygonTestAccess::build(run, c.arcs, c.existing, {2}, {0});
        SkeletonLinesToPolygon::TopoNodeVector nodes;
        Algorithm::TopoNode* node = skeletonNodeAt(run.getTopology(), Point(30, 10));
        ASSERT_NE(node, nullptr);
        // The node is passed in by hand. No fixture has an arc of the outline layer 0, so the
        // search for cut ends is bypassed and the extension is tested alone.
        nodes.push_back(node);
        // True is expected even where the arc stays at 20, so the return value does not tell
        // whether anything was lengthened; the length and the vertex check do.
        EXPECT_TRUE(SkeletonLinesToPolygonTestAccess::extend(run, nodes, c.style, c.keepSameFeature));
        EXPECT_NEAR(skeletonLayerLength(run.getTopology(), 2), c.extractLength, 1e-9);
        EXPECT_EQ(skeletonLayerHolds(run.getTopology(), 2, Point(40, 10)), c.reaches);
        RefineKernel::TopologyCheck check;
        check.setTopology(run.getTopology());
        EXPECT_TRUE(check.getTopoCheckResult()) << check.getDiagnostics();
    }
}

// The total length of the arcs, each expected to carry the entity
// (layer, id).
static double skeletonEntityLength(const SkeletonLinesToPolygon::TopoArcVector& arcs, int layer, int id)
{
    double length = 0;
    for (const TopoArc* arc : arcs) {
        // Reports a null entry as a failure and then skips it, so that the remaining arcs are
        // still checked.
        EXPECT_NE(arc, nullptr);
        if (arc == nullptr)
            continue;
        EXPECT_EQ(arc->getLayerID(), layer);
        EXPECT_EQ(arc->getID(), id);
        length += arc->getLineString()->getLength();
    }
    return length;
}

TEST(SkeletonLinesToPolygonTest, SemanticShiftResultArcsAndReset)
{
    auto polygon = skeletonRiverPolygon();
    Algorithm::DelaunayTopology mesh;
    skeletonMeshOf(mesh, true);
    // One run serves both passes, and the two settings below are made only once. The second pass
    // can reach the drawn river only if reset leaves them alone.
    SkeletonLinesToPolygon run;
    run.setExtendDistanceEpsilon(15);
    // Too small to remove anything here, as the pieces left after the cut are 20 and 50 long.
    run.setDangleArcLength(1);
    // Remembered to show that reset empties the topology without replacing it, so a pointer to it
    // stays valid.
    Algorithm::Topology* topology = run.getTopology();
    // Both cut ends reach the drawn river; with the shift the joined
    // extracted arcs take the drawn river's entity and leave layer 2. The
    // extension still runs after the reset: the settings stay.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        run.setSemanticShift(pass == 1);
        run.addOrigialLine(skeletonLineOf(kSkeletonExisting));
        run.addExtractLine(skeletonLineOf(kSkeletonMain));
        // Polygon and mesh have to be set again in each pass, because reset drops them along with
        // the lines.
        run.setSrsPolygon(static_cast<Geometries::Polygon*>(polygon.get()));
        run.setDelaunayTopology(&mesh);
        EXPECT_TRUE(run.process());
        SkeletonLinesToPolygon::TopoArcVector arcs;
        // The null planted here must be gone after the call, which shows that the vector is
        // cleared before it is filled.
        arcs.push_back(nullptr);
        run.getResultExtractArcs(arcs);
        const double length = skeletonEntityLength(arcs, 2, 0);
        EXPECT_NEAR(length, skeletonResultLength(run.getResultExtractLines()), 1e-9);
        // There is no branch here: 20 + 50 after the cut, plus 10 for each of the two ends, makes
        // 90 in two arcs. With the shift both arcs have left layer 2, so nothing is found there.
        EXPECT_NEAR(length, pass == 0 ? 90 : 0, 1e-9);
        EXPECT_EQ(arcs.size(), pass == 0 ? 2u : 0u);
        // The moved arcs are handed over with the drawn river's entity.
        SkeletonLinesToPolygon::TopoArcVector shifted;
        shifted.push_back(nullptr);
        run.getShiftedExtractArcs(shifted);
        // Layer 1 with ID 0 is the drawn river's entity. The two lists complement each other: the
        // 90 shows up in the result arcs without the shift and in the shifted arcs with it.
        const double shiftedLength = skeletonEntityLength(shifted, 1, 0);
        EXPECT_NEAR(shiftedLength, pass == 0 ? 0 : 90, 1e-9);
        EXPECT_EQ(shifted.size(), pass == 0 ? 0u : 2u);
        run.reset();
        // In the second pass the vector still holds two arcs from before the reset, so an empty
        // vector shows that the call clears what it is given even when there is nothing to hand
        // over.
        run.getShiftedExtractArcs(shifted);
        EXPECT_TRUE(shifted.empty());
        EXPECT_EQ(run.getResultExtractLines(), nullptr);
        EXPECT_EQ(run.getBufferGeos(), nullptr);
        EXPECT_EQ(run.getDelaunayTopology(), nullptr);
        EXPECT_EQ(run.getTopology(), topology);
        run.getResultExtractArcs(arcs);
        EXPECT_TRUE(arcs.empty());
    }
}

} // namespace HydroKernel
} // namespace Vel
