/*
 * Decides whether two topologies are the same by pairing each base entity with one of the update
 * and then checking that the relations between paired entities agree. Nodes are paired first, then
 * arcs by their node pairs, islands by their arc pairs, and net polygons by arc and island pairs.
 * Each stage stores its pairs in a member map that later stages read, so the order of the checks
 * is part of the logic. Spokes, left and right polygons and outer polygons are compared purely
 * through those maps. The maps outlive a run and are emptied by reset, which has to come before a
 * comparison of other topologies.
 */
#include <RefineKernel/TopologyVerify/TopologyIdentify.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/interiorpoint/GeometryInteriorPointExtractor.h>
#include <Algorithm/topology/IslandPolygon.h>
#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyUtil.h>
#include <Geometries/Envelope.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>

#include <unordered_set>

namespace Vel {
namespace RefineKernel {

using Algorithm::IslandPolygon;
using Algorithm::NetPolygon;
using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Geometries::Envelope;
using Geometries::Point;

namespace {

// The lines lie on one another within the tolerance, tested from the line
// with fewer vertices.
bool collinearLines(const TopoArc* a, const TopoArc* b, double tolerance)
{
    const Geometries::LineString* first = a->getLineString();
    const Geometries::LineString* second = b->getLineString();
    // An arc without a line cannot be confirmed, so it counts as not matching.
    if (first == nullptr || second == nullptr)
        return false;
    if (second->getPointsCount() < first->getPointsCount())
        std::swap(first, second);
    return Algorithm::GeometryAlgorithm::polylineCollinear(first, second, tolerance,
                                                           Algorithm::GeometryAlgorithm::GeoALG_ZERO);
}

const char* const kNotMatchMark = "\xEF\xBC\x81"; // full-width exclamation mark

} // namespace

// The caller owns the new object and gives it back through destroy.
TopologyIdentify* TopologyIdentify::create()
{
    return new TopologyIdentify();
}

// Takes the pointer by reference so that the caller's variable becomes null; a second call on the
// same variable then deletes null, which does nothing.
void TopologyIdentify::destroy(TopologyIdentify*& identify)
{
    delete identify;
    identify = nullptr;
}

// Lets go of both topologies without deleting them. The maps must be cleared with them: their keys
// are pointers into the old topologies, and emplace would not replace an entry left behind under
// the same key.
void TopologyIdentify::reset()
{
    m_base = nullptr;
    m_update = nullptr;
    m_nodeMatches.clear();
    m_arcMatches.clear();
    m_islandMatches.clear();
    m_netPolygonMatches.clear();
    m_arcClaims.clear();
}

// Returns true when all checks after the node pairing pass and the four counts agree. With a
// topology not set it returns false and leaves the text empty.
bool TopologyIdentify::getTopoIdentifyResult()
{
    m_text.clear();
    if (m_base == nullptr || m_update == nullptr)
        return false;
    const int baseCounts[4] = {static_cast<int>(m_base->getTopoNodesSize()), static_cast<int>(m_base->getTopoArcsSize()),
                               static_cast<int>(m_base->getNetPolygonsSize()),
                               static_cast<int>(m_base->getIslandPolygonsSize())};
    const int updateCounts[4] = {
        static_cast<int>(m_update->getTopoNodesSize()), static_cast<int>(m_update->getTopoArcsSize()),
        static_cast<int>(m_update->getNetPolygonsSize()), static_cast<int>(m_update->getIslandPolygonsSize())};
    // Different counts already settle the result as false, but the checks still run so that the
    // text can name the first entity that fails.
    bool countsEqual = true;
    for (int i = 0; i < 4; ++i)
        countsEqual = countsEqual && baseCounts[i] == updateCounts[i];
    if (!countsEqual && m_outputInfo) {
        m_text.print("结点、弧段、面、岛个数不同%s\n", kNotMatchMark);
        m_text.print("original topo:结点-%d\t弧段-%d\t面-%d\t岛-%d.\n", baseCounts[0], baseCounts[1], baseCounts[2],
                     baseCounts[3]);
        m_text.print("update   topo:结点-%d\t弧段-%d\t面-%d\t岛-%d.\n", updateCounts[0], updateCounts[1],
                     updateCounts[2], updateCounts[3]);
    }

    // A failed node pairing leaves nodes unpaired; the arc pairing then
    // fails at their arcs, so the node result itself does not decide.
    if (!isTopoNodeIdentify() && m_outputInfo)
        m_text.print("TopoNodeIdentify Error!\n");

    typedef bool (TopologyIdentify::*Check)();
    // Each entry relies on maps filled by earlier ones: the spoke, island and polygon checks read
    // the arc pairs, the left/right and outer checks read the net-polygon pairs. Moving an entry
    // up would make it look into a map that is still empty.
    static const struct {
        Check check;
        const char* message;
    } kChecks[] = {
        {&TopologyIdentify::isTopoArcIdentify, "isTopoArcIdentify Error!\n"},
        {&TopologyIdentify::isArcSpokesMatch, "isArcSpokesMatch Error!\n"},
        // Islands before net polygons: the net-polygon test uses the island pairs.
        {&TopologyIdentify::isTopoIslandPolygonIdentify, "isTopoIslandPolygonIdentify Error!\n"},
        {&TopologyIdentify::isTopoPolygonIdentify, "isTopoPolygonIdentify Error!\n"},
        {&TopologyIdentify::isLeftAndRightPolygonMatch, "isLeftAndRightPolygonMatch Error!\n"},
        {&TopologyIdentify::isOutPolygonMatch, "isOutPolygonMatch Error!\n"},
    };
    // Stops at the first failure, because later checks would work on incomplete maps. The summary
    // message follows the details the check itself has written.
    for (const auto& step : kChecks) {
        if (!(this->*step.check)()) {
            if (m_outputInfo)
                m_text.print("%s", step.message);
            return false;
        }
    }
    // Entities of the update that no base entity claims pass every check;
    // only the counts show them.
    return countsEqual;
}

// Pairs nodes by exact position and stops at the first base node without a partner; the nodes
// after it stay unpaired as well.
bool TopologyIdentify::isTopoNodeIdentify()
{
    const auto& nodes = m_base->getTopoNodes();
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        TopoNode* node = nodes[i];
        const Point& point = node->getPoint();
        // Searches with a box of zero size at the node's position. What the search returns is
        // treated as a candidate list, and the exact comparison below decides.
        const auto candidates = m_update->searchTopoNodes(Envelope(point, point));
        // In the message, 1 means the search returned nothing and 2 that it returned nodes but
        // none at exactly this position. The same two numbers are used for arcs, islands and net
        // polygons.
        const int message = candidates.empty() ? 1 : 2;
        if (!candidates.empty()) {
            TopoNode* partner = nullptr;
            for (TopoNode* candidate : candidates)
                if (candidate->getPoint() == point) {
                    partner = candidate;
                    break;
                }
            if (partner != nullptr) {
                m_nodeMatches.emplace(node, partner);
                continue;
            }
        }
        if (m_outputInfo) {
            m_text.print("TopoNode Not Match-%d%soriginal index is %d\n", message, kNotMatchMark, static_cast<int>(i));
            m_text.print("TopoNode Point:(%lf,%lf)", point.getX(), point.getY());
        }
        return false;
    }
    return true;
}

// Needs the node pairs. An arc finds its partner among update arcs with an equal envelope, the
// paired end nodes and a line that lies on its own within the base's tolerance; the first such
// candidate in search order wins.
bool TopologyIdentify::isTopoArcIdentify()
{
    const double tolerance = m_base->getFuzzyTolerance();
    const auto& arcs = m_base->getTopoArcs();
    for (std::size_t i = 0; i < arcs.size(); ++i) {
        TopoArc* arc = arcs[i];
        const Envelope envelope = arc->getEnvelope();
        const auto candidates = m_update->searchTopoArcs(envelope);
        int message = 2;
        if (candidates.empty()) {
            message = 1;
        } else {
            // An end node that is null or was left unpaired has no entry, and the arc then fails
            // without any candidate being examined.
            const auto startPartner = m_nodeMatches.find(arc->getStartNode());
            const auto endPartner = m_nodeMatches.find(arc->getEndNode());
            TopoArc* partner = nullptr;
            if (startPartner != m_nodeMatches.end() && endPartner != m_nodeMatches.end()) {
                for (TopoArc* candidate : candidates) {
                    // An update arc can be the partner of one base arc only. If base arcs A0 and
                    // A1 coincide and so do update arcs U0 and U1, A0 takes U0, and A1 passes over
                    // U0 and takes U1. A claim by the same arc does not block it, so a repeated
                    // run can find the pair again.
                    const auto claim = m_arcClaims.find(candidate);
                    if (claim != m_arcClaims.end() && claim->second != arc)
                        continue;
                    if (!Envelope::Equal(candidate->getEnvelope(), envelope))
                        continue;
                    const TopoNode* s = candidate->getStartNode();
                    const TopoNode* e = candidate->getEndNode();
                    // Direction does not matter. If the base arc runs from N1 to N2 and these are
                    // paired with M1 and M2, candidates from M1 to M2 and from M2 to M1 both
                    // agree.
                    const bool nodesAgree = (s == startPartner->second && e == endPartner->second)
                        || (s == endPartner->second && e == startPartner->second);
                    // The line comparison comes last because it is the costly one; claim, envelope
                    // and nodes have ruled out most unsuitable candidates by then.
                    if (!nodesAgree || !collinearLines(arc, candidate, tolerance))
                        continue;
                    partner = candidate;
                    break;
                }
            }
            if (partner != nullptr) {
                // The two maps mirror each other, from base to update and back, and have to be
                // filled together; the claim test above depends on the second.
                m_arcMatches.emplace(arc, partner);
                m_arcClaims.emplace(partner, arc);
                continue;
            }
        }
        if (m_outputInfo) {
            m_text.print("TopoArc not match-%d%soriginal index is %d\n", message, kNotMatchMark, static_cast<int>(i));
            m_text.print("topoArcID:(%d,%d),firstNode:(%lf,%lf),endNode(%lf,%lf)", arc->getLayerID(), arc->getID(),
                         arc->getStartPoint().getX(), arc->getStartPoint().getY(), arc->getEndPoint().getX(),
                         arc->getEndPoint().getY());
        }
        return false;
    }
    return true;
}

// Checks that the arcs around each pair of nodes correspond position by position, using the arc
// pairs found before.
bool TopologyIdentify::isArcSpokesMatch()
{
    for (const auto& pair : m_nodeMatches) {
        const TopoNode* a = pair.first;
        const TopoNode* b = pair.second;
        // Equal counts are required before the loop, which uses one index for both nodes.
        if (a->getArcSpokeSize() != b->getArcSpokeSize()) {
            m_text.print("arcSpoke size is not match! %.lf, %.lf.\n", a->getPoint().getX(), a->getPoint().getY());
            return false;
        }
        // Spoke i is compared with spoke i, so the starting spoke counts as well as the order. If
        // spokes x, y, z meet the partners of y, z, x, the check fails at index 0.
        for (std::size_t i = 0; i < a->getArcSpokeSize(); ++i) {
            const auto partner = m_arcMatches.find(a->getSpoke(i));
            if (partner != m_arcMatches.end() && partner->second == b->getSpoke(i))
                continue;
            // Case 1 means the base spoke has no paired arc at all, case 2 that it has one but the
            // other node holds a different arc at this index.
            m_text.print(partner == m_arcMatches.end() ? "case1:not in matchTopoArcs!\t" : "case2:arc not match!\t");
            m_text.print("arcSpoke order is not match! %.lf, %.lf.\n", a->getPoint().getX(), a->getPoint().getY());
            return false;
        }
    }
    return true;
}

// Writes a point inside the polygon, so that a reader of the text can locate it. If no point can
// be extracted, the coordinates are written as 0,0.
void TopologyIdentify::printInteriorPoint(const Algorithm::TopoPolygon* polygon)
{
    Point* point = Algorithm::GeometryInteriorPointExtractor::extractPolygonInteriorPoint(
        polygon->getPolygonWithIsland());
    const double x = point != nullptr ? point->getX() : 0.0;
    const double y = point != nullptr ? point->getY() : 0.0;
    m_text.print("InteriorPoint Point:(%lf,%lf)", x, y);
    // The extracted point belongs to this method, so it is released here, after its coordinates
    // have been copied.
    Geometries::GeometryFactory::destoryGeometry(point);
}

// The first list must come from the base, because the map is keyed by base arcs. The test goes one
// way only, and callers compare the sizes first: partners are distinct thanks to the claims, so
// for lists without repeated arcs equal size plus inclusion means the same set. The order of the
// arcs is ignored.
bool TopologyIdentify::isAllTopoArcMatch(const TopoArcVector& first, const TopoArcVector& second) const
{
    std::unordered_set<const TopoArc*> others(second.begin(), second.end());
    for (TopoArc* arc : first) {
        const auto partner = m_arcMatches.find(arc);
        if (partner == m_arcMatches.end() || others.count(partner->second) == 0)
            return false;
    }
    return true;
}

// Island counterpart of the arc test, with the base polygon first. It reads the pairs stored by
// the island check, and callers compare the island counts beforehand. A polygon without islands
// passes.
bool TopologyIdentify::isAllIslandPolygonMatch(const NetPolygon* first, const NetPolygon* second) const
{
    const auto& others = second->getIslandPolygons();
    for (std::size_t i = 0; i < first->getIslandPolygonSize(); ++i) {
        const auto partner = m_islandMatches.find(first->getIslandPolygon(i));
        if (partner == m_islandMatches.end())
            return false;
        bool found = false;
        for (const IslandPolygon* island : others)
            found = found || island == partner->second;
        if (!found)
            return false;
    }
    return true;
}

// An island's partner has an equal envelope, the same number of arcs and, for each of its arcs,
// the paired arc. Nothing is measured here, as the geometry was settled when the arcs were paired.
bool TopologyIdentify::isTopoIslandPolygonIdentify()
{
    const auto& islands = m_base->getIslandPolygons();
    for (std::size_t i = 0; i < islands.size(); ++i) {
        IslandPolygon* island = islands[i];
        const Envelope envelope = island->getEnvelope();
        const auto candidates = m_update->searchIslandPolygons(envelope);
        int message = candidates.empty() ? 1 : 2;
        IslandPolygon* partner = nullptr;
        for (IslandPolygon* candidate : candidates) {
            // The size test is more than a shortcut: without it, a candidate that holds all
            // partner arcs and some more would pass.
            if (Envelope::Equal(candidate->getEnvelope(), envelope)
                && candidate->getTopoArcs().size() == island->getTopoArcs().size()
                && isAllTopoArcMatch(island->getTopoArcs(), candidate->getTopoArcs())) {
                partner = candidate;
                break;
            }
        }
        if (partner != nullptr) {
            m_islandMatches.emplace(island, partner);
            continue;
        }
        if (m_outputInfo) {
            m_text.print("Island not match-%d%soriginal index is %d\n", message, kNotMatchMark, static_cast<int>(i));
            printInteriorPoint(island);
        }
        return false;
    }
    return true;
}

// Works like the island check, but a candidate must also hold the partners of the polygon's
// islands. The first suitable candidate in search order is stored for the left/right and outer
// checks.
bool TopologyIdentify::isTopoPolygonIdentify()
{
    for (std::size_t i = 0; i < m_base->getNetPolygonsSize(); ++i) {
        NetPolygon* polygon = m_base->getNetPolygon(i);
        const Envelope envelope = polygon->getEnvelope();
        const auto candidates = m_update->searchNetPolygons(envelope);
        int message = candidates.empty() ? 1 : 2;
        NetPolygon* partner = nullptr;
        for (NetPolygon* candidate : candidates) {
            // Cheap comparisons come first. A base polygon with four arcs and one island, set
            // against a candidate with four arcs and two islands, is turned down on the island
            // count before any map lookup.
            if (Envelope::Equal(candidate->getEnvelope(), envelope)
                && candidate->getTopoArcs().size() == polygon->getTopoArcs().size()
                && candidate->getIslandPolygonSize() == polygon->getIslandPolygonSize()
                && isAllTopoArcMatch(polygon->getTopoArcs(), candidate->getTopoArcs())
                && isAllIslandPolygonMatch(polygon, candidate)) {
                partner = candidate;
                break;
            }
        }
        if (partner != nullptr) {
            m_netPolygonMatches.emplace(polygon, partner);
            continue;
        }
        if (m_outputInfo) {
            m_text.print("TopoPolygon not match-%d%soriginal index is %d\n", message, kNotMatchMark,
                         static_cast<int>(i));
            printInteriorPoint(polygon);
        }
        return false;
    }
    return true;
}

bool TopologyIdentify::isLeftAndRightPolygonMatch()
{
    for (const auto& pair : m_arcMatches) {
        const TopoArc* a = pair.first;
        const TopoArc* b = pair.second;
        NetPolygon* l1 = a->getLeftPolygon();
        NetPolygon* r1 = a->getRightPolygon();
        const NetPolygon* l2 = b->getLeftPolygon();
        const NetPolygon* r2 = b->getRightPolygon();
        // Adding the comparisons counts the sides that have a polygon, from 0 to 2. An arc with a
        // left polygon and no right one gives 1.
        const int sides1 = (l1 != nullptr) + (r1 != nullptr);
        const int sides2 = (l2 != nullptr) + (r2 != nullptr);
        if (sides1 == 0 || (sides1 == 2 && sides2 != 2))
            continue;
        Point point;
        // The point serves the failure messages alone and has no influence on the result.
        Algorithm::TopologyUtil::getDelegatePoint(a, point, true);
        const auto fail = [&](int message) {
            if (m_outputInfo)
                m_text.print("LeftAndRightPolygon not match-%d%sdelegate point(%.lf, %.lf)\n", message, kNotMatchMark,
                             point.getX(), point.getY());
            return false;
        };
        // With a single polygon beside the base arc, message 1 means the update arc does not have
        // exactly one, 2 that the base polygon was never paired, and 3 that it was paired with a
        // different polygon.
        if (sides1 == 1) {
            if (sides2 != 1)
                return fail(1);
            // Which side the polygon lies on is left out of the comparison, because paired arcs
            // may run in opposite directions, and that exchanges left and right.
            NetPolygon* p1 = l1 != nullptr ? l1 : r1;
            const NetPolygon* p2 = l2 != nullptr ? l2 : r2;
            const auto partner = m_netPolygonMatches.find(p1);
            if (partner == m_netPolygonMatches.end())
                return fail(2);
            if (partner->second != p2)
                return fail(3);
            continue;
        }
        // Both base polygons are present from here on, since the cases of none and one have been
        // dealt with above.
        const auto left = m_netPolygonMatches.find(l1);
        const auto right = m_netPolygonMatches.find(r1);
        if (left == m_netPolygonMatches.end() || right == m_netPolygonMatches.end()) {
            if (m_outputInfo) {
                m_text.print("LeftAndRightPolygon not match-4%sdelegate point(%.lf, %.lf).", kNotMatchMark,
                             point.getX(), point.getY());
                m_text.print(left == m_netPolygonMatches.end() ? "leftNetPolygon1 not in matchMap.\n"
                                                               : "rightNetPolygon1 not in matchMap.\n");
            }
            return false;
        }
        // The partners may sit on the same sides or on exchanged ones, again because of the arc
        // direction. For base polygons P and Q with partners P2 and Q2, both P2|Q2 and Q2|P2 are
        // accepted.
        if (!((left->second == l2 && right->second == r2) || (left->second == r2 && right->second == l2)))
            return fail(5);
    }
    return true;
}

// Checks that paired islands lie in paired net polygons, so it needs both the island pairs and the
// net-polygon pairs.
bool TopologyIdentify::isOutPolygonMatch()
{
    for (const auto& pair : m_islandMatches) {
        const IslandPolygon* a = pair.first;
        const IslandPolygon* b = pair.second;
        NetPolygon* oa = a->getOuterPolygon();
        const NetPolygon* ob = b->getOuterPolygon();
        // Two islands that both lack an outer polygon agree, and there is nothing to look up.
        if (oa == nullptr && ob == nullptr)
            continue;
        // Returns false so that a caller can report and leave in one statement. The position comes
        // from the first arc of the polygon passed in; with no arcs, the point keeps its default
        // value.
        const auto fail = [&](int message, const Algorithm::TopoPolygon* from) {
            if (m_outputInfo) {
                Point point;
                if (!from->getTopoArcs().empty())
                    Algorithm::TopologyUtil::getDelegatePoint(from->getTopoArcs()[0], point, true);
                m_text.print("OutPolygon of island not match-%d%sdelegate point(%.lf, %.lf)\n", message, kNotMatchMark,
                             point.getX(), point.getY());
            }
            return false;
        };
        // Exactly one of the two is null here. The island itself supplies the position, as the
        // base's outer polygon may be the missing one.
        if (oa == nullptr || ob == nullptr)
            return fail(1, a);
        const auto partner = m_netPolygonMatches.find(oa);
        if (partner == m_netPolygonMatches.end())
            return fail(2, oa);
        // The outer polygon does have a partner, but the update's island lies in a different one.
        if (partner->second != ob)
            return fail(3, a);
    }
    return true;
}

} // namespace RefineKernel
} // namespace Vel
