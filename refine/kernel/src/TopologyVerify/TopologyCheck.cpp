/*
 * Checks that the nodes, arcs, islands and net polygons of a topology refer to each other
 * consistently. For the full check, fillSets first copies the entity pointers into one ordered
 * vector and one membership set per kind; the four check methods then walk the vectors, look up
 * references in the sets and stop at the first failure. They must therefore not run before
 * fillSets. Messages go to m_text and are written just while m_outputInfo is on.
 * getInfoCheckResult works without these sets and looks for references to entities listed as
 * removed.
 */
#include <RefineKernel/TopologyVerify/TopologyCheck.h>

#include <Algorithm/topology/IslandPolygon.h>
#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/TopoSerial.h>
#include <Algorithm/topology/TopoUpdateInfo.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyUtil.h>
#include <Geometries/Envelope.h>
#include <Geometries/Point.h>

#include <algorithm>

namespace Vel {
namespace RefineKernel {

using Algorithm::IslandPolygon;
using Algorithm::NetPolygon;
using Algorithm::TopoArc;
using Algorithm::TopoNode;

namespace {

// Builds the walking order and the lookup set together. An entity enters ordered when its insert
// succeeds, so repeats are dropped and the first position counts: a list A, B, A gives ordered A,
// B. Both containers are cleared first, which lets the check be run again after the topology has
// changed.
template <class T, class List>
void fillSet(std::vector<T*>& ordered, FlatPointerSet<T>& members, const List& list)
{
    ordered.clear();
    members.clear();
    members.reserve(list.size());
    ordered.reserve(list.size());
    for (T* entity : list)
        if (members.insert(entity))
            ordered.push_back(entity);
}

template <class T>
void sortByCreation(std::vector<T*>& ordered)
{
    // The linear test spares the sort when the list is already in serial order.
    if (!std::is_sorted(ordered.begin(), ordered.end(), Algorithm::TopoSerialLess()))
        std::sort(ordered.begin(), ordered.end(), Algorithm::TopoSerialLess());
}

} // namespace

TopologyCheck* TopologyCheck::create()
{
    return new TopologyCheck();
}

void TopologyCheck::destroy(TopologyCheck*& check)
{
    delete check;
    check = nullptr;
}

// Needs a non-null m_topology, which getTopoCheckResult tests beforehand. The sets hold plain
// pointers taken at this moment, so the topology must not change until the checks are done.
void TopologyCheck::fillSets()
{
    fillSet(m_nodes.ordered, m_nodes.members, m_topology->getTopoNodes());
    fillSet(m_arcs.ordered, m_arcs.members, m_topology->getTopoArcs());
    fillSet(m_islands.ordered, m_islands.members, m_topology->getIslandPolygons());
    // Net polygons are read one by one through an index, so they are gathered into a local list to
    // suit fillSet.
    std::vector<NetPolygon*> polygons;
    for (std::size_t i = 0; i < m_topology->getNetPolygonsSize(); ++i)
        polygons.push_back(m_topology->getNetPolygon(i));
    fillSet(m_netPolygons.ordered, m_netPolygons.members, polygons);
}

// Returns true when all four checks pass. A missing topology gives false with an empty text, so
// callers cannot count on a message after each failure.
bool TopologyCheck::getTopoCheckResult()
{
    m_text.clear();
    if (m_topology == nullptr)
        return false;
    fillSets();
    // A first pass in list order, silent, settles the common case of a
    // consistent topology without sorting; when it fails, the entities are
    // put in creation order and checked again to report the earliest failure.
    const bool outputInfo = m_outputInfo;
    m_outputInfo = false;
    // The order of the checks matters: later ones can rely on what earlier ones proved, and a
    // failure ends the chain. A node failure is thus reported ahead of an arc failure, whatever
    // their serials.
    const bool passes = isTopoNodeCheck() && isTopoArcCheck() && isIslandPolygonCheck() && isNetPolygonCheck();
    // Restored before either return, so the caller's setting survives and the second pass can
    // write its message.
    m_outputInfo = outputInfo;
    if (passes)
        return true;
    sortByCreation(m_nodes.ordered);
    sortByCreation(m_arcs.ordered);
    sortByCreation(m_islands.ordered);
    sortByCreation(m_netPolygons.ordered);
    // Sorting cannot change the verdict, just which failure is met first. If arcs with serials 9
    // and 4 are both bad and listed in that order, the silent pass stops at 9 while this one
    // reports 4.
    return isTopoNodeCheck() && isTopoArcCheck() && isIslandPolygonCheck() && isNetPolygonCheck();
}

// Returns false as soon as the topology still refers to an arc or net polygon listed in info. It
// writes no message, so m_text stays empty in either case. Both list pointers in info must be
// non-null, as they are dereferenced at once. The listed entities themselves serve just as
// addresses to compare and are not read here.
bool TopologyCheck::getInfoCheckResult(Algorithm::TopoUpdateInfo& info)
{
    m_text.clear();
    if (m_topology == nullptr)
        return false;
    FlatPointerSet<TopoArc> removedArcs;
    for (const TopoArc* arc : *info.removedArcs)
        removedArcs.insert(arc);
    FlatPointerSet<NetPolygon> removedPolygons;
    for (const NetPolygon* polygon : *info.removedNetPolygons)
        removedPolygons.insert(polygon);
    for (const TopoArc* arc : m_topology->getTopoArcs()) {
        if (arc == nullptr)
            continue;
        // Tested before the arc's polygons are read, so an arc listed as removed is not
        // dereferenced.
        if (removedArcs.contains(arc))
            return false;
        // Both sides: a face removed on either side leaves the arc pointing
        // at a polygon that no longer exists.
        if (removedPolygons.contains(arc->getLeftPolygon()) || removedPolygons.contains(arc->getRightPolygon()))
            return false;
    }
    // A node can keep a spoke to an arc that has already left the arc list, which the loop above
    // would not notice.
    for (const TopoNode* node : m_topology->getTopoNodes())
        for (std::size_t i = 0; node != nullptr && i < node->getArcSpokeSize(); ++i)
            if (removedArcs.contains(node->getSpoke(i)))
                return false;
    return true;
}

void TopologyCheck::printLocation(const TopoArc* arc)
{
    if (arc == nullptr) {
        m_text.print("arc is NULL.\n");
        return;
    }
    Geometries::Point point;
    Algorithm::TopologyUtil::getDelegatePoint(arc, point, true);
    // A precision written as a bare point means zero decimals, so a coordinate of 12.7 appears as
    // 13.
    m_text.print("LOCATION: delegatePoint is (%.lf, %.lf).\n", point.getX(), point.getY());
}

// Covers the direction from node to arc: each spoke must be a known arc. isTopoArcCheck covers the
// opposite direction, and the two together show that the links agree. The spoke number in the
// message counts from 0.
bool TopologyCheck::isTopoNodeCheck()
{
    for (const TopoNode* node : m_nodes.ordered) {
        for (std::size_t i = 0; i < node->getArcSpokeSize(); ++i) {
            const TopoArc* arc = node->getSpoke(i);
            if (m_arcs.contains(arc))
                continue;
            if (m_outputInfo) {
                m_text.print("topoNode(%.lf, %.lf)'s %dst spoke arc not in _TopoArcs:\n", node->getPoint().getX(),
                             node->getPoint().getY(), static_cast<int>(i));
                if (arc != nullptr && arc->getStartNode() != nullptr)
                    m_text.print("\tthis arc startNode is (%.lf, %.lf), ", arc->getStartPoint().getX(),
                                 arc->getStartPoint().getY());
                else
                    m_text.print("\tthis arc startNode is NULL, ");
                if (arc != nullptr && arc->getEndNode() != nullptr)
                    m_text.print("endNode is (%.lf, %.lf).", arc->getEndPoint().getX(), arc->getEndPoint().getY());
                else
                    m_text.print("endNode is NULL.");
            }
            return false;
        }
    }
    return true;
}

// Looks for a face that geometrically surrounds the arc although it does not list it. Candidates
// must enclose the arc's whole envelope and contain its delegate point; that one point stands for
// the arc, so the rest of its line is not tested. Returns nullptr when no face qualifies or when
// no delegate point can be obtained.
NetPolygon* TopologyCheck::findNetPolygonHoldingArc(const TopoArc* arc) const
{
    const Geometries::Envelope envelope = arc->getEnvelope();
    Geometries::Point point;
    const bool hasPoint = Algorithm::TopologyUtil::getDelegatePoint(arc, point, true);
    std::vector<NetPolygon*> holding;
    for (NetPolygon* polygon : m_topology->searchNetPolygons(envelope)) {
        // The envelope and membership tests come first, so the point-in-polygon test runs just for
        // faces that are still possible.
        if (polygon == nullptr || !polygon->getEnvelope().contain(envelope) || polygon->containArc(arc))
            continue;
        if (hasPoint && polygon->containPoint(point))
            holding.push_back(polygon);
    }
    if (holding.empty())
        return nullptr;
    // The innermost face: lowest top, then highest bottom.
    std::stable_sort(holding.begin(), holding.end(), [](const NetPolygon* a, const NetPolygon* b) {
        // Among faces with tops at 10, 8 and 8 and bottoms at 0, 2 and 3, the last one wins: top 8
        // beats 10, then bottom 3 beats 2. Full ties keep the order of the search, thanks to the
        // stable sort.
        if (a->getEnvelope().getMaxY() != b->getEnvelope().getMaxY())
            return a->getEnvelope().getMaxY() < b->getEnvelope().getMaxY();
        return a->getEnvelope().getMinY() > b->getEnvelope().getMinY();
    });
    return holding.front();
}

// Tests each arc in four steps: both end nodes exist, both are known, the polygons on its sides
// are plausible, and both nodes list it as a spoke. The first two steps must stay ahead of the
// last, which dereferences the nodes.
bool TopologyCheck::isTopoArcCheck()
{
    for (const TopoArc* arc : m_arcs.ordered) {
        const TopoNode* start = arc->getStartNode();
        const TopoNode* end = arc->getEndNode();
        if (start == nullptr || end == nullptr) {
            if (m_outputInfo) {
                if (start != nullptr)
                    m_text.print("\tarc startNode is (%.lf, %.lf), ", arc->getStartPoint().getX(),
                                 arc->getStartPoint().getY());
                else
                    m_text.print("\tarc startNode is NULL, ");
                if (end != nullptr)
                    m_text.print("endNode is (%.lf, %.lf).\n", arc->getEndPoint().getX(), arc->getEndPoint().getY());
                else
                    m_text.print("endNode is NULL.\n");
                printLocation(arc);
            }
            return false;
        }
        const bool startKnown = m_nodes.contains(start);
        const bool endKnown = m_nodes.contains(end);
        if (!startKnown || !endKnown) {
            if (m_outputInfo) {
                if (!startKnown)
                    m_text.print("arc startNode not in _TopoNodes.\n ");
                if (!endKnown)
                    m_text.print("arc endNode not in _TopoNodes.\n ");
                printLocation(arc);
            }
            return false;
        }

        const NetPolygon* left = arc->getLeftPolygon();
        const NetPolygon* right = arc->getRightPolygon();
        // Stays null while the sides are acceptable. An arc with a polygon on one side passes if
        // that polygon is known. An arc with none passes too, unless a face is found around it, so
        // the costly spatial search is limited to arcs without any side.
        const char* sideFailure = nullptr;
        if (left != nullptr && right != nullptr) {
            if (!m_netPolygons.contains(left) || !m_netPolygons.contains(right))
                sideFailure = "topoArc rightpolygon or leftNetPolygon not in _NetPolygons.\n";
        } else if (left != nullptr) {
            if (!m_netPolygons.contains(left))
                sideFailure = "topoArc rightpolygon-NULL, leftNetPolygon not in _NetPolygons.\n";
        } else if (right != nullptr) {
            if (!m_netPolygons.contains(right))
                sideFailure = "topoArc leftPolygon-NULL, rightpolygon not in _NetPolygons.\n";
        } else if (findNetPolygonHoldingArc(arc) != nullptr) {
            sideFailure = "topoArc without leftPolygon and right polygon is found in a netPolygon:\n";
        }
        if (sideFailure != nullptr) {
            if (m_outputInfo) {
                m_text.print("%s", sideFailure);
                printLocation(arc);
            }
            return false;
        }

        // Compares addresses along the node's spoke list. For a closed arc whose start and end are
        // the same node, one matching spoke satisfies both tests.
        const auto isSpoke = [arc](const TopoNode* node) {
            for (std::size_t i = 0; i < node->getArcSpokeSize(); ++i)
                if (node->getSpoke(i) == arc)
                    return true;
            return false;
        };
        const bool atStart = isSpoke(start);
        const bool atEnd = isSpoke(end);
        if (!atStart || !atEnd) {
            if (m_outputInfo) {
                if (!atStart)
                    m_text.print("arc not in startNode spokes.\n ");
                if (!atEnd)
                    m_text.print("arc not in endNode spokes.\n ");
                printLocation(arc);
            }
            return false;
        }
    }
    return true;
}

// Requires each island to have arcs, each arc to be known and to have a polygon on at least one
// side. Whether those side polygons are known has already been settled by isTopoArcCheck.
bool TopologyCheck::isIslandPolygonCheck()
{
    for (const IslandPolygon* island : m_islands.ordered) {
        // Always returns false, so a failing test can report and leave the method in one
        // statement.
        const auto fail = [this](const char* message) {
            if (m_outputInfo)
                m_text.print("%s", message);
            return false;
        };
        if (island->getTopoArcs().empty())
            return fail("islandPolygon has no topoArcs.\n ");
        for (const TopoArc* arc : island->getTopoArcs()) {
            // Membership is settled before the arc's sides are read, so an unknown pointer is not
            // dereferenced.
            if (!m_arcs.contains(arc))
                return fail("topoArc of island not in _TopoArcs.\n ");
            if (arc->getLeftPolygon() == nullptr && arc->getRightPolygon() == nullptr)
                return fail("topoArc of island has NULL left and right polygon.\n ");
        }
        // An island without an outer polygon is accepted; just a non-null one has to be known.
        if (island->getOuterPolygon() != nullptr && !m_netPolygons.contains(island->getOuterPolygon()))
            return fail("outerNetPolygon of island not in _NetPolygons.\n ");
    }
    return true;
}

// Requires each net polygon to have arcs, to appear on at least one side of each of them, and to
// list known islands.
bool TopologyCheck::isNetPolygonCheck()
{
    for (const NetPolygon* polygon : m_netPolygons.ordered) {
        if (polygon->getTopoArcs().empty()) {
            if (m_outputInfo)
                m_text.print("netPolygon has no topoArcs.\n ");
            return false;
        }
        int index = 0;
        for (const TopoArc* arc : polygon->getTopoArcs()) {
            // Each message is later used as the format string with index as its argument, so a new
            // one must hold exactly one %d.
            const char* failure = nullptr;
            if (!m_arcs.contains(arc)) {
                failure = "topoArc of netPolygon not in _TopoArcs. i is %d.\n ";
            } else {
                const NetPolygon* left = arc->getLeftPolygon();
                const NetPolygon* right = arc->getRightPolygon();
                // For a polygon P, the sides null/P, P/null and Q/P pass, while null/Q, Q/null and
                // Q/R fail. The branches differ just in the message they choose; the result is
                // false for each of them.
                if (left == nullptr && right == nullptr)
                    failure = "topoArc of netPolygon has NULL leftPolygon and rightPolygon. i is %d.\n ";
                else if (left == nullptr && right != polygon)
                    failure = "arc of netPolygon leftNetPolygon-NULL, rightNetPolygon not NULL, right is not "
                              "current.i is %d.\n ";
                else if (right == nullptr && left != polygon)
                    failure = "arc of netPolygon rightPolygon-NULL, leftPolygon not NULL, leftPolygon is not "
                              "current.i is %d.\n ";
                else if (left != nullptr && right != nullptr && left != polygon && right != polygon)
                    failure = "arc of netPolygon leftPolygon\xE3\x80\x81rightPolygon not NULL, "
                              "leftPolygon\xE3\x80\x81rightPolygon is not current.i is %d.\n ";
            }
            if (failure != nullptr) {
                if (m_outputInfo)
                    m_text.print(failure, index);
                return false;
            }
            // Counts from 0 and serves the message alone.
            ++index;
        }
        for (std::size_t i = 0; i < polygon->getIslandPolygonSize(); ++i) {
            // Islands known here have already passed isIslandPolygonCheck, so a lookup is enough
            // and their arcs are not examined again.
            if (!m_islands.contains(polygon->getIslandPolygon(i))) {
                if (m_outputInfo)
                    m_text.print("islandPolygon of netPolygon not in _IslandPolygons.i is %d.\n ", static_cast<int>(i));
                return false;
            }
        }
    }
    return true;
}

} // namespace RefineKernel
} // namespace Vel
