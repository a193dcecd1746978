// The Liechtenstein roads in one topology: chains of named roads through
// pseudo nodes, each projected onto its merged and simplified line, roads
// shifted aside and remade onto the network, and a doubled road found as
// a pair of neighbours.

#include <RefineKernel/LineShape/AdjacentTopoArcFilter.h>
#include <RefineKernel/LineShape/LineStringProject.h>
#include <RefineKernel/LineShape/LineStringRemake.h>
#include <RefineKernel/LineShape/NearestPointOnLine.h>
#include <RefineKernel/LineShape/PsudoNodeArcGroup.h>

#include "LineNetworkTestSupport.h"

#include <gtest/gtest.h>

#if defined(VEL_TEST_HAVE_SHAPELIB) && defined(VEL_TEST_HAVE_GEOS)
#include "../ArcSnap/ArcSnapGeos.h"
#include "support/ShapeLayerReader.h"

#include <Algorithm/topology/TopologyParameters.h>

#include <geos_c.h>

#include <map>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace {

using Algorithm::TopoArc;
using Geometries::LineString;
using Geometries::Point;

// The roads as a cleaned topology, with the means to get from an arc back to its record: an arc's
// ID is the index into osmIds. A null topology means the layer could not be opened, and each test
// then skips.
struct NetworkRoads {
    std::unique_ptr<Algorithm::Topology, LineNetworkTest::NetTopologyRelease> topology;
    std::vector<std::string> osmIds; // per record
};

// Reads the records into arcs first and runs the clean-up once over the whole set, so that roads
// are cut and joined with all their neighbours present.
NetworkRoads networkRoadsOfLiechtenstein()
{
    NetworkRoads roads;
    KernelTest::ShapeLayerReader layer(KernelTest::sharedDataFolder("liechtenstein"), "roads");
    if (!layer.isOpen())
        return roads;
    roads.topology.reset(Algorithm::Topology::createTopology());
    roads.topology->setFuzzyTolerance(0.5);
    // Pseudo nodes are joined within one feature only, as the chain
    // grouping's operator builds it: chains of one name across features stay.
    roads.topology->setLinkArcStyle(7);
    std::map<std::string, int> names;
    for (int i = 0; i < layer.count(); ++i) {
        roads.osmIds.push_back(layer.text(i, "osm_id"));
        const std::string name = layer.text(i, "name");
        // The map's size is taken before the insertion, so new names are numbered 0, 1, 2 and so
        // on, and a repeated name gets its first number back. Unnamed roads all get -1 and
        // therefore count as one name in namedAs.
        const int nameId = name.empty() ? -1 : names.emplace(name, static_cast<int>(names.size())).first->second;
        for (const KernelTest::OwnedGeometry& g : layer.linesOf(i)) {
            // The geometry stays with g, which goes away with the loop, so the arc gets a clone. A
            // record of several parts gives several arcs with the same ID.
            TopoArc* arc = TopoArc::createArc(static_cast<LineString*>(g.get())->clone(), true);
            arc->setLayerID(1);
            arc->setID(i);
            arc->setNameID(nameId);
            roads.topology->addTopoArc(arc, true, -1, -1);
        }
    }
    roads.topology->dealNodeArcTopology(Algorithm::kStepsArcCleanup);
    return roads;
}

// Copies the vertices out, so the caller may destroy g afterwards. g has to be a single line
// string, since a multi-part geometry has no coordinate sequence of its own; the sequence belongs
// to g and is not freed here.
LineShapeTest::LinePtr lineFromGeos(const ArcSnapTest::GeosContext& geos, const GEOSGeometry* g)
{
    const GEOSCoordSequence* seq = GEOSGeom_getCoordSeq_r(geos.handle(), g);
    unsigned size = 0;
    GEOSCoordSeq_getSize_r(geos.handle(), seq, &size);
    LineShapeTest::XYList xy;
    for (unsigned i = 0; i < size; ++i) {
        double x = 0, y = 0;
        GEOSCoordSeq_getXY_r(geos.handle(), seq, i, &x, &y);
        xy.emplace_back(x, y);
    }
    return LineShapeTest::lineOf(xy);
}

// Tries the start node of a first, so for two arcs sharing both ends that node is the one
// reported. Without a common node the output is left as it was.
bool sharesNode(const TopoArc* a, const TopoArc* b, const Algorithm::TopoNode*& node)
{
    for (const Algorithm::TopoNode* n : {a->getStartNode(), a->getEndNode()})
        if (n == b->getStartNode() || n == b->getEndNode()) {
            node = n;
            return true;
        }
    return false;
}

// An arc belongs to its own name and to the names it shares its course with.
bool namedAs(const TopoArc* arc, int nameId)
{
    if (arc->getNameID() == nameId)
        return true;
    for (const int shared : arc->getSharedNameIDs())
        if (shared == nameId)
            return true;
    return false;
}

TEST(LineNetworkRealData, PseudoNodeChainsMergeAndProjectExactly)
{
    NetworkRoads roads = networkRoadsOfLiechtenstein();
    if (!roads.topology)
        GTEST_SKIP() << "the Liechtenstein roads are not available";
    PsudoNodeArcGroup grouping;
    grouping.setTopology(roads.topology.get());
    grouping.process();
    // A floor on the count keeps the loop below from passing on an almost empty grouping.
    ASSERT_GT(grouping.getArcGroupCount(), 50u);

    ArcSnapTest::GeosContext geos;
    // Kept across all groups, so an arc repeated within one group fails as well as one placed in
    // two.
    std::unordered_set<const TopoArc*> seen;
    std::size_t multiArc = 0;
    for (std::size_t g = 0; g < grouping.getArcGroupCount(); ++g) {
        const PsudoNodeArcGroup::ArcChain& group = grouping.getArcGroup(g);
        ASSERT_FALSE(group.empty());
        for (std::size_t i = 0; i < group.size(); ++i) {
            ASSERT_TRUE(seen.insert(group[i]).second) << "arc in two groups";
            // Tested both ways because the shared name may be recorded on either of the two arcs.
            ASSERT_TRUE(namedAs(group[i], group[0]->getNameID()) || namedAs(group[0], group[i]->getNameID()))
                << "group " << g;
            ASSERT_EQ(group[i]->getLayerID(), group[0]->getLayerID());
            if (i > 0) {
                const Algorithm::TopoNode* node = nullptr;
                ASSERT_TRUE(sharesNode(group[i - 1], group[i], node)) << "group " << g;
                // Exactly two arc ends meet at a pseudo node, so a chain that ran through a
                // junction would fail here.
                ASSERT_EQ(node->getArcSpokeSize(), 2u) << "group " << g;
            }
        }
        std::vector<GEOSGeometry*> parts;
        for (const TopoArc* arc : group)
            parts.push_back(geos.line(arc->getLineString()));
        // The collection takes over the parts, so only multi is destroyed later; the vector merely
        // held the pointers.
        GEOSGeometry* multi = GEOSGeom_createCollection_r(geos.handle(), GEOS_MULTILINESTRING, parts.data(),
                                                          static_cast<unsigned>(parts.size()));
        GEOSGeometry* merged = GEOSLineMerge_r(geos.handle(), multi);
        ASSERT_NE(merged, nullptr);
        // The merge yields one line string only if the arcs join end to end; a gap or a branch
        // would leave a multi-line.
        ASSERT_EQ(GEOSGeomTypeId_r(geos.handle(), merged), GEOS_LINESTRING) << "group " << g << " does not merge";
        // Simplified by up to 2 units, the standard line differs from the arcs, so the projection
        // has real moves to make.
        GEOSGeometry* simple = GEOSSimplify_r(geos.handle(), merged, 2.0);
        const LineShapeTest::LinePtr standard = lineFromGeos(geos, simple);
        GEOSGeom_destroy_r(geos.handle(), simple);
        GEOSGeom_destroy_r(geos.handle(), merged);
        GEOSGeom_destroy_r(geos.handle(), multi);
        if (group.size() > 1)
            ++multiArc;

        LineStringProject project;
        project.setSrsArcs(group);
        project.setStandardLine(standard.get());
        project.process();
        ASSERT_FALSE(project.getResArcs().empty()) << "group " << g;
        // Pieces that follow each other without a gap and add up to the length of the standard
        // line cover it once from end to end. Either check alone would let a gap or an overlap
        // through.
        double total = 0;
        const Point* previousEnd = nullptr;
        for (const TopoArc* piece : project.getResArcs()) {
            total += LineNetworkTest::lengthOfLine(piece->getLineString());
            // Each piece starts where the last ended: all run with the line.
            if (previousEnd != nullptr) {
                ASSERT_EQ(piece->getLineString()->getPoint(0), *previousEnd) << "group " << g;
            }
            previousEnd = &piece->getLineString()->getPoints().back();
        }
        ASSERT_NEAR(total, LineNetworkTest::lengthOfLine(standard.get()), 1e-9) << "group " << g;
        // Each source arc must also be found by lookup, so none was dropped from the chain.
        for (const TopoArc* arc : group)
            ASSERT_NE(project.getResArc(arc), nullptr) << "group " << g;
    }
    // Groups of one arc never reach the node checks, so a fair number of longer chains is
    // required.
    EXPECT_GT(multiArc, 10u);
}

TEST(LineNetworkRealData, ShiftedRoadsAreRemadeOntoOneArc)
{
    NetworkRoads roads = networkRoadsOfLiechtenstein();
    if (!roads.topology)
        GTEST_SKIP() << "the Liechtenstein roads are not available";
    ArcSnapTest::GeosContext geos;
    Algorithm::Topology* topology = roads.topology.get();
    // Sanitizer builds take every eighth arc to keep the run short.
    const std::size_t every = LineShapeTest::kSanitized ? 8 : 1;
    std::size_t remade = 0, tried = 0;
    for (std::size_t a = 0; a < topology->getTopoArcsSize(); a += every) {
        const TopoArc* arc = topology->getTopoArc(a);
        if (arc == nullptr || arc->getPointsCount() < 2)
            continue;
        LineShapeTest::XYList shifted;
        for (const Point& p : arc->getLineString()->getPoints())
            shifted.emplace_back(p.getX() + 1.0, p.getY());
        LineStringRemake remake;
        remake.setTopology(topology);
        remake.setBufferDis(3);
        // The temporary line is released at the end of this statement, before process() runs, so
        // the test counts on addOutLine taking what it needs during the call.
        remake.addOutLine(LineShapeTest::lineOf(shifted).get());
        remake.process();
        ++tried;
        // A road may stay without a result; such roads are only counted, and the last check bounds
        // their share.
        if (remake.getResLines().empty())
            continue;
        ++remade;
        const LineString* result = remake.getResLines()[0];
        // Some arc holds the whole result, and the result runs along it.
        Geometries::Envelope box = result->getEnvelope();
        // Widened by the same 1e-6 allowed below, so that rounding does not keep the right arc out
        // of the search.
        box.expandBy(1e-6);
        bool onOne = false;
        for (const TopoArc* target : topology->searchTopoArcs(box)) {
            GEOSGeometry* r = geos.line(result);
            GEOSGeometry* t = geos.line(target->getLineString());
            bool within = true;
            for (const Point& p : result->getPoints()) {
                GEOSGeometry* point = GEOSGeom_createPointFromXY_r(geos.handle(), p.getX(), p.getY());
                double d = 0;
                GEOSDistance_r(geos.handle(), point, t, &d);
                GEOSGeom_destroy_r(geos.handle(), point);
                // Distances are taken at the vertices of the result only, and one vertex too far
                // off rules the target out.
                within = within && d <= 1e-6;
            }
            GEOSGeom_destroy_r(geos.handle(), r);
            GEOSGeom_destroy_r(geos.handle(), t);
            if (!within)
                continue;
            // A position along the target is a pair: the segment index, then the distance from
            // that segment's start. lastAlong is -1 until the first vertex has been placed, which
            // therefore has nothing to be compared with.
            std::uint64_t lastSegment = 0;
            double lastAlong = -1;
            bool along = true;
            for (const Point& p : result->getPoints()) {
                std::uint64_t s = 0;
                double sq = 0;
                Point foot;
                bool interior = false;
                cacNearestPointOnLine(p, target->getLineString(), s, sq, foot, interior, -1.0);
                const Point& start = target->getLineString()->getPoint(static_cast<std::size_t>(s));
                const double at = std::hypot(foot.getX() - start.getX(), foot.getY() - start.getY());
                const double position = at;
                // Segments compare first, distances only within one segment. After segment 3 at
                // 4.0, segment 4 at 0.0 goes forward, while segment 3 at 2.5 turns back. The 1e-9
                // lets a repeated position through despite rounding.
                if (lastAlong >= 0 && (s < lastSegment || (s == lastSegment && position < lastAlong - 1e-9)))
                    along = false;
                lastSegment = s;
                lastAlong = position;
            }
            if (along) {
                onOne = true;
                break;
            }
        }
        ASSERT_TRUE(onOne) << "arc " << a;
    }
    // The division is in whole numbers: with 9 roads tried, at least 5 must be remade.
    EXPECT_GT(remade, tried / 2);
}

TEST(LineNetworkRealData, DoubledUnnamedRoadIsAPairOfNeighbours)
{
    NetworkRoads roads = networkRoadsOfLiechtenstein();
    if (!roads.topology)
        GTEST_SKIP() << "the Liechtenstein roads are not available";
    // Record numbers rather than osm ids, because arcs carry the record number. They are sets
    // since several records may have the same osm_id.
    std::set<int> first, second;
    for (std::size_t i = 0; i < roads.osmIds.size(); ++i) {
        if (roads.osmIds[i] == "1570")
            first.insert(static_cast<int>(i));
        if (roads.osmIds[i] == "2024")
            second.insert(static_cast<int>(i));
    }
    if (first.empty() || second.empty())
        GTEST_SKIP() << "osm_id 1570 or 2024 not in the roads";
    AdjacentTopoArcFilter filter;
    filter.setTopology(roads.topology.get());
    // A road ending on 1570 cuts it, so its first arc and 2024's share one
    // end node only: the pair is found among the arcs at the end nodes.
    filter.setSearchMode(AdjacentTopoArcFilter::kSameNodeArcs | AdjacentTopoArcFilter::kOneNodeArcs);
    filter.setBufferDistance(5);
    filter.process();
    bool forward = false, backward = false;
    AdjacentTopoArcFilter::ArcList keys;
    filter.getInitialTopoArcs(keys);
    for (const TopoArc* key : keys) {
        AdjacentTopoArcFilter::ArcList neighbours;
        filter.getInitialTopoArcNeighbors(key, neighbours);
        for (const TopoArc* n : neighbours) {
            // The flags gather over all keys and stay set once true. Both directions are required
            // because each key has its own neighbour list, and a pair entered under one of its
            // arcs only would otherwise pass.
            forward = forward || (first.count(key->getID()) != 0 && second.count(n->getID()) != 0);
            backward = backward || (second.count(key->getID()) != 0 && first.count(n->getID()) != 0);
        }
    }
    EXPECT_TRUE(forward);
    EXPECT_TRUE(backward);
}

} // namespace
} // namespace RefineKernel
} // namespace Vel
#endif
