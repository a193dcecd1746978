// Parallel strokes on the Liechtenstein roads (metres): the split keeps the
// network's length and planarity, the pairs and strokes keep their rules,
// and the two carriageways of Liechtensteiner Strasse pair up.

#include <RefineKernel/ParallelGroup/PolylineStrokeGroup.h>

#include <gtest/gtest.h>

#if defined(VEL_TEST_HAVE_SHAPELIB) && defined(VEL_TEST_HAVE_GEOS)
#include "../ArcSnap/ArcSnapGeos.h"
#include "../Skeleton/SkeletonTestSupport.h"
#include "ParallelGroup/PolylineStrokeGroup/StrokeGeometry.h"
#include "StrokeGroupTestSupport.h"
#include "support/ShapeLayerReader.h"

#include <Algorithm/index/RTree.h>
#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyParameters.h>
#include <Geometries/Envelope.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>

#include <geos_c.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace {

using Algorithm::TopoArc;
using Algorithm::TopoNode;

// Builds a road topology from shapefile lines, runs PolylineStrokeGroup over it and measures the
// result from outside with GEOS. Each test calls buildStrokeRoads first and skips when that
// returns false. The road's record number travels as the arc id, so the tests can still find a
// road's pieces after the group has split or relinked its arcs. Since the group changes the
// topology in place, lengths, serials and end points are noted before the step they are compared
// with, and a repeated run starts from a newly built topology. The phases go in the order
// recognize, select, link, postProcess, and process is checked against that sequence.
const int kStrokeRoadLayer = 1;

// A sanitizer build reads the roads within 2.5 km of the divided stretch
// of Liechtensteiner Strasse only.
#if defined(__SANITIZE_ADDRESS__)
const bool kStrokeWindowOnly = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// This check has its own nested #if because a preprocessor without __has_feature cannot parse the
// call, not even behind a defined() test in the same expression.
const bool kStrokeWindowOnly = true;
#else
const bool kStrokeWindowOnly = false;
#endif
#else
const bool kStrokeWindowOnly = false;
#endif
// Min x, min y, max x, max y in metres: 545720 - 540720 and 5232090 - 5227090 give a square of
// 5000 m a side.
const Geometries::Envelope kStrokeWindow(540720, 5227090, 545720, 5232090);
// For the whole run: the window taken on west to three of the roundabouts.
const Geometries::Envelope kStrokeProcessWindow(537900, 5227090, 545720, 5232090);

// Every line part of every road, the record number its feature id and the
// road's name its name id (equal names one id, no name -1). False without
// the data.
// With secondaryLayer the secondary roads go to that layer.
// With smallRings the records of the closed rings under 30 m across (the
// roundabouts) are listed.
bool buildStrokeRoads(Algorithm::Topology* topology, std::map<std::string, int>& osmRecords,
                      int secondaryLayer = kStrokeRoadLayer, std::set<int>* smallRings = nullptr,
                      const Geometries::Envelope& window = kStrokeWindow, bool windowOnly = kStrokeWindowOnly)
{
    // The record index i of this reader serves as the road's identity from here on, as feature id,
    // as value in osmRecords and as entry in smallRings.
    KernelTest::ShapeLayerReader layer(KernelTest::sharedDataFolder("liechtenstein"), "roads");
    if (!layer.isOpen())
        return false;
    topology->setFuzzyTolerance(0.5);
    std::map<std::string, int> nameIds;
    for (int i = 0; i < layer.count(); ++i) {
        const std::string name = layer.text(i, "name");
        // emplace leaves an existing entry alone and returns it, so a repeated name gets its first
        // id back. The names A, B, A give 0, 1, 0, and an empty name gives -1 without using up an
        // id.
        const int nameId = name.empty() ? -1 : nameIds.emplace(name, static_cast<int>(nameIds.size())).first->second;
        // Filled before the window test, so an id found in this map does not prove that the road
        // has arcs in the topology. If an id occurred twice, the later record would win.
        osmRecords[layer.text(i, "osm_id")] = i;
        const int roadLayer = layer.text(i, "highway") == "secondary" ? secondaryLayer : kStrokeRoadLayer;
        for (const KernelTest::OwnedGeometry& g : layer.linesOf(i)) {
            const auto* line = static_cast<const Geometries::LineString*>(g.get());
            // The test is on the bounding box and nothing is clipped: a line whose box meets the
            // window goes in whole, so arcs can reach beyond the window's edge.
            if (windowOnly && !window.intersect(line->getEnvelope()))
                continue;
            const Geometries::Envelope box = line->getEnvelope();
            // The larger side of the box counts, so a closed line of 20 by 35 m is not a small
            // ring. What is stored is the record number, and a record with two such rings appears
            // once.
            if (smallRings != nullptr && line->isClosed() &&
                std::max(box.getMaxX() - box.getMinX(), box.getMaxY() - box.getMinY()) < 30.0)
                smallRings->insert(i);
            topology->addLineString(Geometries::GeometryFactory::createLineString(line->getPoints()), true, i,
                                    roadLayer, 0, nameId);
        }
    }
    // Runs after the loop so that arcs and nodes are worked out from all added lines together. A
    // topology without arcs is reported like missing data, and the callers skip.
    topology->dealNodeArcTopology(Algorithm::kStepsPlanarArcs);
    return topology->getTopoArcsSize() > 0;
}

// Sums over the arcs as they are now. Cutting an arc in two leaves the sum unchanged apart from
// rounding, which makes it a measure for lost or doubled pieces.
double strokeRoadsLength(Algorithm::Topology* topology)
{
    double sum = 0.0;
    for (const TopoArc* arc : topology->getTopoArcs())
        sum += arc->getLineString()->getLength();
    return sum;
}

// Deleter for GEOS geometries held in a unique_ptr. The reentrant GEOS calls need the context
// handle for destroying too, so each deleter carries it, and the context must outlive every
// pointer made with it.
struct StrokeGeosRelease {
    GEOSContextHandle_t h;
    void operator()(GEOSGeometry* g) const { GEOSGeom_destroy_r(h, g); }
};

// The arcs made by the split that meet another arc anywhere but at a
// shared end node.
std::size_t crossingsAwayFromNodes(Algorithm::Topology* topology, std::uint64_t firstPieceSerial)
{
    // Declared ahead of the geometry holders so that it is destroyed after them, because their
    // deleters still use its handle.
    ArcSnapTest::GeosContext geos;
    const GEOSContextHandle_t h = geos.handle();
    std::vector<std::unique_ptr<GEOSGeometry, StrokeGeosRelease> > lines;
    std::vector<const TopoArc*> arcs;
    // The tree refers to the geometries without owning them. They stay in lines, which outlives
    // the tree.
    GEOSSTRtree* tree = GEOSSTRtree_create_r(h, 10);
    for (const TopoArc* arc : topology->getTopoArcs()) {
        lines.emplace_back(geos.line(arc->getLineString()), StrokeGeosRelease{h});
        arcs.push_back(arc);
    }
    // The item stored is the index itself, cast to a pointer and never dereferenced, so index 0 as
    // a null pointer does no harm. All inserts come before the first query, as an STR tree is
    // packed then and takes no further items.
    for (std::size_t i = 0; i < lines.size(); ++i)
        GEOSSTRtree_insert_r(h, tree, lines[i].get(), reinterpret_cast<void*>(i));
    std::size_t crossings = 0;
    for (std::size_t i = 0; i < arcs.size(); ++i) {
        // Filters just the outer arc, while its partner j may be any arc. A crossing between two
        // new arcs is therefore counted twice, once from each side, and one between a new and an
        // old arc once. Passing 0 as the limit tests the whole network.
        if (arcs[i]->getSerial() < firstPieceSerial)
            continue;
        std::vector<std::size_t> near;
        // The query compares bounding boxes, so near holds candidates, among them arc i itself.
        // The lambda captures nothing, as a C callback requires, and gets the vector through the
        // user data pointer.
        GEOSSTRtree_query_r(
            h, tree, lines[i].get(),
            [](void* item, void* out) {
                static_cast<std::vector<std::size_t>*>(out)->push_back(reinterpret_cast<std::size_t>(item));
            },
            &near);
        for (std::size_t j : near) {
            if (j == i)
                continue;
            std::unique_ptr<GEOSGeometry, StrokeGeosRelease> meet(GEOSIntersection_r(h, lines[i].get(), lines[j].get()),
                                                            StrokeGeosRelease{h});
            if (meet == nullptr || GEOSisEmpty_r(h, meet.get()) == 1)
                continue;
            // Whatever they share must lie on end nodes both arcs have.
            std::set<const TopoNode*> shared;
            // Nodes are compared by identity, not by position. The set takes a closed arc's single
            // node once although it is both start and end.
            for (const TopoNode* n : {arcs[i]->getStartNode(), arcs[i]->getEndNode()})
                if (n == arcs[j]->getStartNode() || n == arcs[j]->getEndNode())
                    shared.insert(n);
            std::vector<Geometries::Point> nodes;
            for (const TopoNode* n : shared)
                nodes.push_back(n->getPoint());
            // Arcs that touch without having a node in common are a crossing at once; the finer
            // test below is for arcs with one or two common nodes.
            bool away = nodes.empty();
            if (!away) {
                std::unique_ptr<GEOSGeometry, StrokeGeosRelease> points(nullptr, StrokeGeosRelease{h});
                // Plain pointers, because the collection made from them takes ownership of the
                // points. Holding them in unique_ptr as well would free them twice.
                std::vector<GEOSGeometry*> parts;
                for (const Geometries::Point& p : nodes)
                    parts.push_back(GEOSGeom_createPointFromXY_r(h, p.getX(), p.getY()));
                points.reset(GEOSGeom_createCollection_r(h, GEOS_MULTIPOINT, parts.data(),
                                                         static_cast<unsigned>(parts.size())));
                double distance = 0.0;
                std::unique_ptr<GEOSGeometry, StrokeGeosRelease> rest(GEOSDifference_r(h, meet.get(), points.get()),
                                                                StrokeGeosRelease{h});
                // A computed intersection point can miss its node by rounding. If the only point
                // left lies 1e-9 m from the node it is accepted, and if it lies 0.5 m away it
                // counts as a crossing.
                away = rest != nullptr && GEOSisEmpty_r(h, rest.get()) != 1 &&
                       GEOSDistance_r(h, rest.get(), points.get(), &distance) == 1 && distance > 1e-6;
            }
            if (away)
                ++crossings;
        }
    }
    GEOSSTRtree_destroy_r(h, tree);
    return crossings;
}

// Runs recognize alone and compares the network before and after it, then looks for the known pair
// of carriageways among the arc pairs.
TEST(PolylineStrokeGroupRealDataTest, LiechtensteinRoads)
{
    RoadShapeTest::TopologyPtr topology(Algorithm::Topology::createTopology());
    std::map<std::string, int> osmRecords;
    if (!buildStrokeRoads(topology.get(), osmRecords))
        GTEST_SKIP() << "the Liechtenstein roads are not in the shared data";
    const double before = strokeRoadsLength(topology.get());
    std::uint64_t lastSerial = 0;
    // The highest serial before the split separates old arcs from pieces: with 500 as the highest,
    // the crossing check starts at 501. This relies on new arcs getting higher serials than those
    // already there.
    for (const TopoArc* arc : topology->getTopoArcs())
        lastSerial = std::max(lastSerial, arc->getSerial());
    const std::size_t arcsBefore = topology->getTopoArcsSize();

    PolylineStrokeGroup group;
    group.setTopology(topology.get());
    group.setSrsTopoArcs(StrokeGroupTest::allArcs(topology.get()));
    group.setArcBreakEpsilon(5);
    group.setInterValDis(25);
    // The topology, the source arcs and both distances have to be set by now. A failure ends the
    // test, since the checks below would say nothing about an unfinished result.
    ASSERT_TRUE(group.recognize());

    // Without a split the length would match trivially and the crossing check would have no arc to
    // start from, so this keeps the next two checks meaningful.
    EXPECT_GT(topology->getTopoArcsSize(), arcsBefore) << "no arc was split";
    // The tolerance is relative: for 1,000,000 m of road the sums may differ by 1 mm.
    EXPECT_NEAR(strokeRoadsLength(topology.get()), before, before * 1e-9);
    EXPECT_EQ(crossingsAwayFromNodes(topology.get(), lastSerial + 1), 0u);
    StrokeGroupTest::expectStrokeInvariants(group);
    EXPECT_FALSE(group.getParallelStrokes().empty());

    // The divided stretch of Liechtensteiner Strasse: its two one-way
    // records run some 15 m apart.
    ASSERT_EQ(osmRecords.count("78"), 1u);
    ASSERT_EQ(osmRecords.count("391"), 1u);
    // Presence is asserted first because operator[] would insert 0 for a missing id, and 0 is a
    // valid record number.
    const int north = osmRecords["78"];
    const int south = osmRecords["391"];
    std::size_t across = 0;
    // Counts a pair just when its first arc is of the north record and its second of the south
    // one; the reverse order does not add to the count.
    for (const auto& pair : group.getParallelArcPairs())
        if (pair.first->getID() == north && pair.second->getID() == south)
            ++across;
    EXPECT_GE(across, 1u);

    RecordProperty("arcs", static_cast<int>(topology->getTopoArcsSize()));
    RecordProperty("pairs", static_cast<int>(group.getParallelArcPairs().size()));
    RecordProperty("strokes", static_cast<int>(group.getParallelStrokes().size()));
}

// The groups and decisions of one run over the roads, secondary roads
// protected.
struct StrokeRoadDecisions {
    // One list of stroke indices per group. Being indices and not arc pointers, they can be
    // compared between runs on different topologies.
    std::vector<std::vector<std::uint64_t> > groups;
    // One list per decision; the entry at the same position in removed belongs to the same
    // decision.
    std::vector<std::vector<std::uint64_t> > selected;
    std::vector<std::vector<std::uint64_t> > removed;
};

// Differs from kStrokeRoadLayer so that an arc's layer id tells a secondary road from the others
// after the arcs have been split.
const int kStrokeSecondaryLayer = 2;

// Does the same work twice from newly built topologies. The second run must give the groups and
// decisions of the first, so a result that depends on, say, pointer order would show up as a
// difference.
TEST(PolylineStrokeGroupRealDataTest, LiechtensteinRoadsSelection)
{
    StrokeRoadDecisions first;
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        RoadShapeTest::TopologyPtr topology(Algorithm::Topology::createTopology());
        std::map<std::string, int> osmRecords;
        if (!buildStrokeRoads(topology.get(), osmRecords, kStrokeSecondaryLayer))
            GTEST_SKIP() << "the Liechtenstein roads are not in the shared data";
        PolylineStrokeGroup group;
        group.setTopology(topology.get());
        group.setSrsTopoArcs(StrokeGroupTest::allArcs(topology.get()));
        group.setArcBreakEpsilon(5);
        group.setInterValDis(25);
        // Has to come before recognize and select. The check on the removed strokes further down
        // tests its effect: no arc of this layer may be among them.
        group.addNameBoudaryLayerID(kStrokeSecondaryLayer);
        ASSERT_TRUE(group.recognize());
        ASSERT_TRUE(group.select());

        const auto& strokes = group.getParallelStrokes();
        const auto& groups = group.getParallelStrokeGroups();
        EXPECT_FALSE(groups.empty());
        // Measures a stroke by its index, the form in which groups and decisions refer to strokes.
        auto strokeLength = [&strokes](std::uint64_t s) {
            double sum = 0.0;
            for (const TopoArc* arc : strokes[s])
                sum += arc->getLineString()->getLength();
            return sum;
        };
        std::size_t twoParallel = 0;
        for (std::size_t g = 0; g < groups.size(); ++g) {
            ASSERT_GE(groups[g].size(), 2u);
            // The set holds group indices, so count adds 1 for a two-parallel group and 0 for
            // another.
            twoParallel += group.getTwoParallelGroupSet().count(g);
            // Longest first; the two-parallel test may put a line of over
            // 0.9 of the longest in front instead.
            const double lead = strokeLength(groups[g][0]);
            // Lengths of 950, 1000 and 800 pass: 950 is at least 0.9 * 1000, and 1000 is not below
            // 800. Comparing neighbours starts at j = 2 because the pair at 0 and 1 may be out of
            // order through the swap in front. Crossing is tested against the lead stroke, not
            // between the other members.
            for (std::size_t j = 1; j < groups[g].size(); ++j) {
                EXPECT_GE(lead, strokeLength(groups[g][j]) * 0.9);
                if (j >= 2) {
                    EXPECT_GE(strokeLength(groups[g][j - 1]), strokeLength(groups[g][j]));
                }
                EXPECT_FALSE(StrokeGeometry::isStrokeCrossing(strokes[groups[g][0]], strokes[groups[g][j]]));
            }
        }

        const auto& selected = group.getSelectedStrokes();
        const auto& removed = group.getRemovedStrokes();
        // Both lists are read with the same index below, so a difference in size has to end the
        // test here.
        ASSERT_EQ(selected.size(), removed.size());
        EXPECT_FALSE(selected.empty());
        for (std::size_t j = 0; j < selected.size(); ++j) {
            const std::set<std::uint64_t> kept(selected[j].begin(), selected[j].end());
            for (std::uint64_t s : removed[j]) {
                EXPECT_EQ(kept.count(s), 0u) << "stroke " << s << " kept and removed in decision " << j;
                for (const TopoArc* arc : strokes[s])
                    EXPECT_NE(arc->getLayerID(), kStrokeSecondaryLayer) << "a secondary road arc removed";
            }
        }

        // The two carriageways of the divided stretch lie in one group, or
        // (as the joining of strokes through their fork builds them) in one
        // stroke whose arcs are each other's partners.
        const int north = osmRecords["78"];
        const int south = osmRecords["391"];
        // Collects over all strokes passed in: north may come from one stroke and south from
        // another. Called with a single index it asks whether one stroke contains both.
        auto holds = [&strokes, north, south](const std::vector<std::uint64_t>& members) {
            bool hasNorth = false;
            bool hasSouth = false;
            for (std::uint64_t s : members)
                for (const TopoArc* arc : strokes[s]) {
                    hasNorth = hasNorth || arc->getID() == north;
                    hasSouth = hasSouth || arc->getID() == south;
                }
            return hasNorth && hasSouth;
        };
        bool together = false;
        for (const auto& members : groups)
            together = together || holds(members);
        // The fallback for carriageways joined into one stroke: each stroke is tried as a list of
        // its own.
        for (std::uint64_t s = 0; s < strokes.size(); ++s)
            together = together || holds({s});
        EXPECT_TRUE(together);
        // Copies the lists, as the group and its topology are gone when this pass of the loop
        // ends.
        const StrokeRoadDecisions decisions{groups, selected, removed};
        if (run == 0) {
            first = decisions;
            RecordProperty("groups", static_cast<int>(groups.size()));
            RecordProperty("twoParallel", static_cast<int>(twoParallel));
            RecordProperty("decided", static_cast<int>(selected.size()));
        } else {
            EXPECT_EQ(decisions.groups, first.groups);
            EXPECT_EQ(decisions.selected, first.selected);
            EXPECT_EQ(decisions.removed, first.removed);
        }
    }
}

// ---- The whole run ----------------------------------------------------------------------

// One arc as text: its vertices and attribute.
std::string strokeRunArcText(const TopoArc* arc)
{
    // Two arcs give the same text if attribute, vertex order and coordinates to six decimals
    // agree; a reversed arc gives another text. The buffer has ample room: \"
    // 540720.123456,5227090.123456\" takes 29 characters.
    std::string out = std::to_string(arc->getAttribute());
    const Geometries::LineString* line = arc->getLineString();
    for (std::size_t i = 0; i < line->getPointsCount(); ++i) {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, " %.6f,%.6f", line->getPoint(i).getX(), line->getPoint(i).getY());
        out += buffer;
    }
    return out;
}

// The arcs in serial order, as text.
std::vector<std::string> strokeRunTopologyText(Algorithm::Topology* topology)
{
    std::vector<const TopoArc*> arcs(topology->getTopoArcs().begin(), topology->getTopoArcs().end());
    // Sorting by serial makes the order independent of how the topology stores its arcs. The
    // serials are not written out, so two runs need the same sequence, not the same numbers.
    std::sort(arcs.begin(), arcs.end(), Algorithm::TopoSerialLess());
    std::vector<std::string> out;
    for (const TopoArc* arc : arcs)
        out.push_back(strokeRunArcText(arc));
    return out;
}

// A line's vertices, one way or the other, as a key.
std::string strokeRunLineKey(const Geometries::LineString* line)
{
    // Builds the text in both directions and returns the smaller, so a line from P to Q and its
    // reverse from Q to P share a key. A ring that starts at another vertex gets a different key.
    std::string forward;
    std::string backward;
    const std::size_t n = line->getPointsCount();
    for (std::size_t i = 0; i < n; ++i) {
        char a[64];
        char b[64];
        std::snprintf(a, sizeof a, "%.6f,%.6f;", line->getPoint(i).getX(), line->getPoint(i).getY());
        std::snprintf(b, sizeof b, "%.6f,%.6f;", line->getPoint(n - 1 - i).getX(), line->getPoint(n - 1 - i).getY());
        forward += a;
        backward += b;
    }
    return std::min(forward, backward);
}

// Rounds to six decimals so that positions can be looked up in a set of strings. Points that print
// alike count as the same place.
std::string strokeRunPointKey(const Geometries::Point& p)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.6f,%.6f", p.getX(), p.getY());
    return buffer;
}

// Adds up all pieces with the record's id, so the result does not depend on how often the road was
// split. A record without arcs gives 0.
double strokeRunRecordLength(Algorithm::Topology* topology, int record)
{
    double sum = 0.0;
    for (const TopoArc* arc : topology->getTopoArcs())
        if (arc->getID() == record)
            sum += arc->getLineString()->getLength();
    return sum;
}

// Whether the arcs of the record join a node at a to a node at b.
bool strokeRunRecordJoins(Algorithm::Topology* topology, int record, const Geometries::Point& a,
                          const Geometries::Point& b)
{
    // Neighbours are entered both ways, so the search ignores the direction in which an arc was
    // drawn. Every node reached is also a key of this map.
    std::map<const TopoNode*, std::vector<const TopoNode*> > next;
    for (const TopoArc* arc : topology->getTopoArcs())
        if (arc->getID() == record) {
            next[arc->getStartNode()].push_back(arc->getEndNode());
            next[arc->getEndNode()].push_back(arc->getStartNode());
        }
    // Depth-first search from the nodes at a. If no arc of the record ends there, the list stays
    // empty and the answer is false.
    std::vector<const TopoNode*> todo;
    std::set<const TopoNode*> seen;
    for (const auto& entry : next)
        if (Geometries::Point::Equal(entry.first->getPoint(), a, 1e-6)) {
            todo.push_back(entry.first);
            seen.insert(entry.first);
        }
    while (!todo.empty()) {
        const TopoNode* n = todo.back();
        todo.pop_back();
        if (Geometries::Point::Equal(n->getPoint(), b, 1e-6))
            return true;
        // Marking a node as seen when it is pushed keeps it from entering the list twice, which
        // also ends the search on closed loops.
        for (const TopoNode* m : next[n])
            if (seen.insert(m).second)
                todo.push_back(m);
    }
    return false;
}

// The first pass runs the phases one by one, takes measurements between link and postProcess and
// checks the outcome. The second calls process on a fresh topology and must arrive at the same
// arcs.
TEST(PolylineStrokeGroupRealDataTest, LiechtensteinRoadsProcessed)
{
    std::vector<std::string> firstRun;
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        RoadShapeTest::TopologyPtr topology(Algorithm::Topology::createTopology());
        std::map<std::string, int> osmRecords;
        std::set<int> rings;
        if (!buildStrokeRoads(topology.get(), osmRecords, kStrokeRoadLayer, &rings, kStrokeProcessWindow))
            GTEST_SKIP() << "the Liechtenstein roads are not in the shared data";
        // The exact count holds for the full set of roads. A windowed build reads fewer, so there
        // it is just required that some ring is left for the later checks.
        if (!kStrokeWindowOnly) {
            EXPECT_EQ(rings.size(), 14u);
        }
        ASSERT_FALSE(rings.empty());
        PolylineStrokeGroup group;
        group.setTopology(topology.get());
        group.setSrsTopoArcs(StrokeGroupTest::allArcs(topology.get()));
        group.setArcBreakEpsilon(5);
        group.setInterValDis(25);
        // Leaves the loop after the comparison: equal text means equal arcs, so the checks of the
        // first pass need no repeat.
        if (run == 1) {
            // The whole run, to compare with the phases run one by one.
            group.process();
            EXPECT_EQ(strokeRunTopologyText(topology.get()), firstRun);
            break;
        }
        // Order matters: postProcess below works on what these three phases left in the group,
        // including the arcs marked for removal.
        ASSERT_TRUE(group.recognize());
        group.select();
        ASSERT_TRUE(group.link());

        // What must be covered afterwards: every arc that is neither removed
        // nor a short dangle.
        std::vector<Geometries::LineString*> kept;
        // Filled from all arcs, including those marked for removal, before postProcess runs. A
        // node found afterwards at a place not in this set counts as moved.
        std::set<std::string> inputNodes;
        for (const TopoArc* arc : topology->getTopoArcs()) {
            for (const Geometries::Point& p : {arc->getStartPoint(), arc->getEndPoint()})
                inputNodes.insert(strokeRunPointKey(p));
            // The set holds non-const pointers, so the cast is for the lookup alone. The length
            // test leaves out any arc of up to 25 m, the interval distance, whether it dangles or
            // not.
            if (group.getRemoveArcs().count(const_cast<TopoArc*>(arc)) != 0 ||
                arc->getLineString()->getLength() <= 25.0)
                continue;
            // A copy, because postProcess may change or delete the arc together with its line. The
            // test owns the copy and releases it after the coverage check.
            kept.push_back(arc->getLineString()->clone());
        }
        std::map<int, double> ringLengths;
        for (int r : rings)
            ringLengths[r] = strokeRunRecordLength(topology.get(), r);
        // The slip lane beside Kreisel Rheindamm lies outside the window.
        const int slip = osmRecords.at("3796");
        const double slipBefore = strokeRunRecordLength(topology.get(), slip);
        // Where the window leaves the lane out, its length is 0 before and after, and the later
        // comparison passes as 0 against 0.
        EXPECT_TRUE(kStrokeWindowOnly || slipBefore > 0.0);
        const int west = osmRecords.at("78");
        const int east = osmRecords.at("391");
        const double westBefore = strokeRunRecordLength(topology.get(), west);
        const double eastBefore = strokeRunRecordLength(topology.get(), east);
        std::vector<Geometries::Point> sectionEnds;
        {
            // A bit mask per node: bit 0 for an arc of west, bit 1 for one of east. A node with
            // both has 1 | 2 = 3 and is a place where the carriageways meet. Positions are stored
            // instead of nodes, as nodes may not survive postProcess.
            std::map<const TopoNode*, int> sides;
            for (const TopoArc* arc : topology->getTopoArcs())
                for (int side = 0; side < 2; ++side)
                    if (arc->getID() == (side == 0 ? west : east))
                        for (const TopoNode* n : {arc->getStartNode(), arc->getEndNode()})
                            sides[n] |= 1 << side;
            for (const auto& entry : sides)
                if (entry.second == 3)
                    sectionEnds.push_back(entry.first->getPoint());
        }
        // Both entries are used by index at the end of the test. Their order follows node
        // addresses and does not matter, since the search between them works in both directions.
        ASSERT_EQ(sectionEnds.size(), 2u);

        // Read now because postProcess must leave the set empty, as the next check demands.
        const std::size_t removedArcs = group.getRemoveArcs().size();
        group.postProcess();
        EXPECT_TRUE(group.getRemoveArcs().empty());
        EXPECT_TRUE(group.getRemainArcs().empty());
        EXPECT_TRUE(RoadShapeTest::consistent(topology.get()));
        // With 0 as the limit each arc is tested, not just the pieces of the split.
        EXPECT_EQ(crossingsAwayFromNodes(topology.get(), 0), 0u);
        firstRun = strokeRunTopologyText(topology.get());

        ArcSnapTest::GeosContext geos;
        const GEOSContextHandle_t h = geos.handle();
        // Every face is valid.
        topology->buildTopoPolygon();
        std::size_t invalid = 0;
        for (Algorithm::NetPolygon* face : topology->getNetPolygons()) {
            // The shape includes the face's islands as holes. GEOSisValid_r answers 1 for valid, 0
            // for invalid and 2 for an error, so everything but 1 counts as invalid.
            std::unique_ptr<GEOSGeometry, StrokeGeosRelease> shape(geos.polygon(face->getPolygonWithIsland()),
                                                                   StrokeGeosRelease{h});
            invalid += GEOSisValid_r(h, shape.get()) == 1 ? 0 : 1;
        }
        EXPECT_EQ(invalid, 0u);

        // The kept input is covered by the remaining arcs within the
        // interval: pieces are merged, relinked or straightened, not lost.
        std::set<std::string> outputLines;
        // A shortcut for the loop below: a kept line that is still there vertex for vertex, in
        // either direction, needs no distance check.
        for (const TopoArc* arc : topology->getTopoArcs())
            outputLines.insert(strokeRunLineKey(arc->getLineString()));
        Algorithm::RTree<std::size_t> outputTree;
        std::vector<const TopoArc*> outputArcs(topology->getTopoArcs().begin(), topology->getTopoArcs().end());
        std::vector<std::unique_ptr<GEOSGeometry, StrokeGeosRelease> > outputGeos;
        // Index i means the same arc in outputArcs, in outputGeos and in the tree, so all three
        // must be filled in step.
        for (std::size_t i = 0; i < outputArcs.size(); ++i) {
            const Geometries::Envelope box = outputArcs[i]->getLineString()->getEnvelope();
            outputTree.insertRect(box.getMin().getArray(), box.getMax().getArray(), i);
            outputGeos.emplace_back(geos.line(outputArcs[i]->getLineString()), StrokeGeosRelease{h});
        }
        std::size_t uncovered = 0;
        std::size_t changedLines = 0;
        for (Geometries::LineString* line : kept) {
            if (outputLines.count(strokeRunLineKey(line)) == 0) {
                ++changedLines;
                Geometries::Envelope box = line->getEnvelope();
                // An arc within 25 m of the line must have a box that meets the widened one: a box
                // from x 100 to 200 is searched from 75 to 225. Arcs farther off may be found too,
                // but the exact distance sorts them out.
                box.expandBy(25.0);
                std::vector<GEOSGeometry*> near;
                // Clones, because the collection takes over its parts while the same output arc
                // may be near several kept lines.
                for (std::size_t i : outputTree.searchRect(box.getMin().getArray(), box.getMax().getArray()))
                    near.push_back(GEOSGeom_clone_r(h, outputGeos[i].get()));
                std::unique_ptr<GEOSGeometry, StrokeGeosRelease> around(
                    GEOSGeom_createCollection_r(h, GEOS_MULTILINESTRING, near.data(), static_cast<unsigned>(near.size())),
                    StrokeGeosRelease{h});
                std::unique_ptr<GEOSGeometry, StrokeGeosRelease> input(geos.line(line), StrokeGeosRelease{h});
                // Every vertex and every 5 m of the line within 25 m.
                std::unique_ptr<GEOSGeometry, StrokeGeosRelease> dense(GEOSDensify_r(h, input.get(), 5.0),
                                                                       StrokeGeosRelease{h});
                // The sequence belongs to dense and is valid as long as that geometry; it is not
                // released here.
                const GEOSCoordSequence* coords = GEOSGeom_getCoordSeq_r(h, dense.get());
                unsigned count = 0;
                GEOSCoordSeq_getSize_r(h, coords, &count);
                for (unsigned k = 0; k < count; ++k) {
                    double x = 0;
                    double y = 0;
                    GEOSCoordSeq_getXY_r(h, coords, k, &x, &y);
                    std::unique_ptr<GEOSGeometry, StrokeGeosRelease> p(GEOSGeom_createPointFromXY_r(h, x, y),
                                                                       StrokeGeosRelease{h});
                    double d = 1e300;
                    // No candidates at all or a failed distance call count as uncovered. The 1e-6
                    // allows for rounding at exactly 25 m.
                    if (near.empty() || GEOSDistance_r(h, p.get(), around.get(), &d) != 1 || d > 25.0 + 1e-6) {
                        ++uncovered;
                        // One bad point is enough, so uncovered counts lines and not points.
                        break;
                    }
                }
            }
            // Releases the copy for unchanged lines as well, hence its place outside the if.
            Geometries::GeometryFactory::destoryGeometry(line);
        }
        EXPECT_EQ(uncovered, 0u);

        // The moved end of every relinked arc lies on another arc.
        std::size_t linked = 0;
        for (const TopoArc* arc : topology->getTopoArcs()) {
            if ((arc->getAttribute() & 0x40) == 0)
                continue;
            ++linked;
            for (const TopoNode* n : {arc->getStartNode(), arc->getEndNode()}) {
                bool other = false;
                // An arc that comes back to its own node is among the spokes itself, so just a
                // different arc counts as a connection.
                for (const TopoArc* spoke : n->getArcSpokes())
                    other = other || spoke != arc;
                // An end that kept its place may be a free end as it was before, so the connection
                // is demanded of new positions alone.
                const bool moved = inputNodes.count(strokeRunPointKey(n->getPoint())) == 0;
                if (moved) {
                    EXPECT_TRUE(other) << n->getPoint().getX() << " " << n->getPoint().getY();
                }
            }
        }
        // If no arc had the flag, the loop above would pass without testing anything.
        EXPECT_GT(linked, 0u);

        // The roundabouts keep all their arcs and their inner faces.
        for (int r : rings) {
            SCOPED_TRACE(r);
            EXPECT_NEAR(strokeRunRecordLength(topology.get(), r), ringLengths[r], 1e-6 * ringLengths[r]);
            bool inner = false;
            for (const Algorithm::NetPolygon* face : topology->getNetPolygons()) {
                // Looks for a face bounded by arcs of this record alone, which is the inside of
                // the ring. Starting from non-empty keeps a face without arcs from passing as one.
                bool own = !face->getTopoArcs().empty();
                for (const TopoArc* arc : face->getTopoArcs())
                    own = own && arc->getID() == r;
                inner = inner || own;
            }
            EXPECT_TRUE(inner);
        }
        // The slip lane beside Kreisel Rheindamm remains.
        EXPECT_NEAR(strokeRunRecordLength(topology.get(), slip), slipBefore, 1e-6 * slipBefore);
        // One carriageway of the split section remains whole and joins the
        // section's ends.
        const bool westWhole = std::fabs(strokeRunRecordLength(topology.get(), west) - westBefore) < 1e-6 * westBefore;
        // The comparison is strict, so a record that had no length to begin with does not count as
        // whole.
        const bool eastWhole = std::fabs(strokeRunRecordLength(topology.get(), east) - eastBefore) < 1e-6 * eastBefore;
        EXPECT_TRUE(westWhole || eastWhole);
        // Length alone would not show that the pieces still hang together, so the same carriageway
        // that kept its length must also lead from one end to the other.
        EXPECT_TRUE((westWhole && strokeRunRecordJoins(topology.get(), west, sectionEnds[0], sectionEnds[1])) ||
                    (eastWhole && strokeRunRecordJoins(topology.get(), east, sectionEnds[0], sectionEnds[1])));
        RecordProperty("linked", static_cast<int>(linked));
        RecordProperty("changedLines", static_cast<int>(changedLines));
        RecordProperty("removed", static_cast<int>(removedArcs));
    }
}

// The parallel pairs and strokes of the roads (the window and the whole) at
// four interval distances, each pair's arcs by feature id and end vertices and
// each stroke's arcs in order, as recorded with buffers of 30 segments a
// quadrant: a faster buffer must leave every one of them as it was. A
// sanitizer build runs the window at 25 m only.
struct StrokeDigestCase {
    // True reads all roads; false keeps those whose boxes meet kStrokeWindow.
    bool whole;
    // Run under the sanitizers too.
    bool everyBuild;
    // In metres, passed to setInterValDis.
    double interval;
    const char* digest;
};

// Feeds one arc into the running hash: id, number of vertices, then first and last vertex. The
// order of calls is part of the result, so the same arcs in another order give another digest.
void strokeDigestArc(std::uint64_t& hash, const TopoArc* arc)
{
    auto addDouble = [&hash](double value) {
        // Copies the bits of the double, so a change in the last bit already alters the digest. No
        // rounding is applied, unlike in the text keys above.
        std::uint64_t word = 0;
        std::memcpy(&word, &value, sizeof word);
        SkeletonTest::digestAdd(hash, word);
    };
    SkeletonTest::digestAdd(hash, static_cast<std::uint64_t>(arc->getID()));
    const Geometries::LineString* line = arc->getLineString();
    SkeletonTest::digestAdd(hash, line->getPointsCount());
    // The explicit type of the 0 is needed because both entries of the list must have the same
    // type. The line needs at least one vertex, as the count minus 1 would wrap around at zero.
    for (std::uint64_t k : {std::uint64_t{0}, line->getPointsCount() - 1}) {
        addDouble(line->getPoint(k).getX());
        addDouble(line->getPoint(k).getY());
    }
}

TEST(PolylineStrokeGroupRealDataTest, ParallelPairsAndStrokesAreTheRecordedOnes)
{
    const StrokeDigestCase cases[] = {
        {false, false, 1, "a31e272015f12c43"}, {false, false, 5, "f9ca6c684a56ed69"},
        {false, false, 20, "260dee3d9c032d3f"}, {false, true, 25, "9be88ac72ee251cc"},
        {true, false, 5, "53a9cd470e042b7e"},   {true, false, 20, "aa078516f8cdf5b2"},
        {true, false, 25, "1a389f51cc110ff0"},
    };
    for (const StrokeDigestCase& c : cases) {
        // Skips before any roads are read, so a sanitizer build does not spend time on loading a
        // case it will not run.
        if (kStrokeWindowOnly && !c.everyBuild)
            continue;
        SCOPED_TRACE(std::string(c.whole ? "whole roads, " : "window, ") + std::to_string(c.interval) + " m");
        RoadShapeTest::TopologyPtr topology(Algorithm::Topology::createTopology());
        std::map<std::string, int> osmRecords;
        // The window flag is passed explicitly and overrides the build's default, as each recorded
        // digest holds for one particular set of roads.
        if (!buildStrokeRoads(topology.get(), osmRecords, kStrokeRoadLayer, nullptr, kStrokeWindow, !c.whole))
            GTEST_SKIP() << "the Liechtenstein roads are not in the shared data";

        PolylineStrokeGroup group;
        group.setTopology(topology.get());
        group.setSrsTopoArcs(StrokeGroupTest::allArcs(topology.get()));
        group.setArcBreakEpsilon(5);
        group.setInterValDis(c.interval);
        group.recognize();

        // The start value enters every digest, so changing it would invalidate all the recorded
        // ones.
        std::uint64_t hash = 1469598103934665603ull;
        SkeletonTest::digestAdd(hash, group.getParallelArcPairs().size());
        for (const auto& pair : group.getParallelArcPairs()) {
            strokeDigestArc(hash, pair.first);
            strokeDigestArc(hash, pair.second);
        }
        SkeletonTest::digestAdd(hash, group.getParallelStrokes().size());
        for (const auto& stroke : group.getParallelStrokes()) {
            // Hashing the size first fixes where a stroke ends: strokes {A, B}, {C} and {A}, {B,
            // C} contain the same arcs in the same order but give different digests.
            SkeletonTest::digestAdd(hash, stroke.size());
            for (const TopoArc* arc : stroke)
                strokeDigestArc(hash, arc);
        }
        // A digest shows that something differs but not what, so the message adds the counts of
        // pairs and strokes as a first hint.
        EXPECT_EQ(c.digest, SkeletonTest::digestText(hash))
            << group.getParallelArcPairs().size() << " pairs, " << group.getParallelStrokes().size() << " strokes";
    }
}

} // namespace
} // namespace RefineKernel
} // namespace Vel

#endif
