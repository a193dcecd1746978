// Strokes of one road name linked straight across gap arcs (process).

#include <RefineKernel/RoadNetwork/RoadAttributeLink.h>

#include "LinkArcLength.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/TopoUpdateInfo.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyUtil.h>
#include <Geometries/Envelope.h>
#include <Geometries/Point.h>
#include <Mathematics/MathT.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Vel {
namespace RefineKernel {

using Algorithm::GeometryAlgorithm;
using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Geometries::Point;

namespace {

typedef RoadAttributeLink::ArcSet ArcSet;
typedef RoadAttributeLink::NodeSet NodeSet;
typedef RoadAttributeLink::TopoArcVector TopoArcVector;

// The arc's vertex next to the node: vertex 1 where the arc starts there
// (a closed arc too), the last but one where it ends there.
const Point& gapVertexNextTo(const TopoArc* arc, const TopoNode* node)
{
    // Testing the start first sends a closed arc, whose two nodes are the same, to vertex 1.
    if (arc->getStartNode() == node)
        return arc->getPoint(1);
    // Needs two vertices: cacLinkStroke() drops candidate spokes with fewer before it asks for
    // this point.
    return arc->getPoint(arc->getPointsCount() - 2);
}

// For a closed arc this gives back the node itself.
TopoNode* gapOtherEnd(const TopoArc* arc, const TopoNode* node)
{
    return arc->getStartNode() == node ? arc->getEndNode() : arc->getStartNode();
}

// One link of a run: the stroke arc its walk started from and the arcs it
// walked over.
struct GapLinkRecord {
    // Supplies the name id that orders the links, the properties the gap arcs take on and the line
    // that is cloned for the results.
    TopoArc* source;
    // In walk order, from the source's loose end outwards.
    TopoArcVector gaps;
};

// The arcs in a stable order by layer id, then by line length, longest
// first; ties keep their order.
template <class Item, class ArcOf>
void gapSortByLayerThenLength(std::vector<Item>& items, ArcOf arcOf)
{
    // The length is measured once per item and kept here, so the comparisons of the sort don't go
    // back to the lines.
    struct Keyed {
        int layer;
        double length;
        Item item;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(items.size());
    for (const Item& item : items) {
        const TopoArc* arc = arcOf(item);
        keyed.push_back(Keyed{arc->getLayerID(), linkArcLength(arc), item});
    }
    // Arcs given as layer 2 length 50, layer 1 length 10 and layer 1 length 30 come out as 1/30,
    // 1/10, 2/50. The layer decides first, so a long arc never overtakes one of a lower layer id.
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        return a.layer != b.layer ? a.layer < b.layer : a.length > b.length;
    });
    for (std::size_t i = 0; i < items.size(); ++i)
        items[i] = keyed[i].item;
}

// Tests the segment in both directions, so an arc that now runs the other way round still matches.
// The points must be equal, not just close, and an arc with fewer than two vertices holds no
// segment.
bool gapHoldsSegment(const TopoArc* arc, const Point& a, const Point& b)
{
    const std::size_t n = arc->getPointsCount();
    for (std::size_t i = 0; i + 1 < n; ++i) {
        const Point& p = arc->getPoint(i);
        const Point& q = arc->getPoint(i + 1);
        if ((p == a && q == b) || (p == b && q == a))
            return true;
    }
    return false;
}

} // namespace

// Records two ways to find an arc again after the topology changed: its serial, and the
// coordinates of its first segment for when the serial is gone. followGapArcs() tries them in that
// order.
RoadAttributeLink::GapProbe RoadAttributeLink::probeOf(const TopoArc* arc)
{
    const Point& a = arc->getPoint(0);
    // An arc with a single vertex gives that vertex twice instead of reading past its end.
    const Point& b = arc->getPoint(arc->getPointsCount() > 1 ? 1 : 0);
    return GapProbe{arc->getSerial(), a.getX(), a.getY(), b.getX(), b.getY()};
}

// Finds loose ends of same-named strokes, walks from each straight on over other arcs to another
// loose end, and gives the arcs walked over the properties of the stroke. Only those gap arcs stay
// in the topology. The results are added to the member lists; nothing here empties what an earlier
// run left there.
void RoadAttributeLink::process()
{
    if (m_topology == nullptr)
        return;

    // 1. The topology's own arc list, by layer, longest first.
    TopoArcVector& topologyArcs = m_topology->getTopoArcs();
    {
        // The sort runs on a std::vector copy, then the order is written back over the same slots,
        // so the topology's list changes its order but not its content.
        std::vector<TopoArc*> sorted(topologyArcs.begin(), topologyArcs.end());
        gapSortByLayerThenLength(sorted, [](TopoArc* arc) { return arc; });
        std::copy(sorted.begin(), sorted.end(), topologyArcs.begin());
    }

    // 2. The arcs of each name.
    std::map<int, ArcSet> nameGroups;
    for (TopoArc* arc : topologyArcs) {
        // A name id of -1 means no name; without this test all unnamed arcs would form one group
        // and be linked with each other.
        if (arc == nullptr || isRestricted(arc) || arc->getNameID() == -1)
            continue;
        nameGroups[arc->getNameID()].insert(arc);
    }

    // 3. Links between the loose ends of the strokes of each name.
    std::vector<GapLinkRecord> links;
    // Shared by all names, unlike the used arcs, which are cleared for each: a node where a walk
    // began or ended for one name starts no walk for a later name. The map hands out names by
    // rising id, so the lower id goes first.
    NodeSet coveredNodes;
    ArcSet used;
    for (const auto& entry : nameGroups) {
        const int name = entry.first;
        const ArcSet& group = entry.second;
        if (group.size() < 2)
            continue;
        used.clear();
        std::vector<TopoArcVector> strokes;
        for (TopoArc* arc : group) {
            if (used.count(arc) != 0)
                continue;
            // cacMainRiver() marks what it collects, so the next unmarked arc of the group begins
            // a separate stroke. Arcs A-B and B-C give one stroke; with D-E of the same name there
            // are two.
            strokes.emplace_back();
            cacMainRiver(arc, strokes.back(), used, group);
        }
        // One connected stroke has no gap to bridge.
        if (strokes.size() < 2)
            continue;

        NodeSet strokeNodes;
        std::size_t kept = 0;
        for (const TopoArcVector& stroke : strokes) {
            NodeSet nodes;
            // A single node on a restricted arc rules out the whole stroke, not just that node.
            // The set insertion makes sure that a node shared by several arcs is tested once.
            bool restricted = false;
            for (const TopoArc* arc : stroke) {
                for (TopoNode* node : {arc->getStartNode(), arc->getEndNode()}) {
                    if (node != nullptr && nodes.insert(node).second)
                        restricted = restricted || touchesRestricted(node);
                }
            }
            if (restricted)
                continue;
            ++kept;
            strokeNodes.insert(nodes.begin(), nodes.end());
        }
        if (kept < 2)
            continue;

        // The spokes of the name decide: one makes a loose end, more make an inner node. On a
        // stroke A-B-C, nodes A and C have one and B has two, so links may join A or C but not B.
        NodeSet strokeEndNodes;
        NodeSet strokeInnerNodes;
        for (TopoNode* node : strokeNodes) {
            std::size_t named = 0;
            for (const TopoArc* spoke : node->getArcSpokes())
                if (spoke != nullptr && spoke->getNameID() == name)
                    ++named;
            (named == 1 ? strokeEndNodes : strokeInnerNodes).insert(node);
        }
        if (strokeEndNodes.size() < 2)
            continue;

        // From here on the set holds the arcs that link walks have left. The marks of
        // cacMainRiver() must go first, since a walk stops at once when its start arc is marked.
        used.clear();
        // The loose ends that a walk may still arrive at; it shrinks as walks start and succeed.
        NodeSet pending(strokeEndNodes);
        std::vector<std::pair<TopoArc*, TopoNode*> > starts;
        for (TopoNode* node : strokeEndNodes) {
            for (TopoArc* spoke : node->getArcSpokes()) {
                // A loose end has exactly one spoke of the name, which fixes the arc whose
                // direction the walk carries on.
                if (spoke != nullptr && spoke->getNameID() == name) {
                    starts.emplace_back(spoke, node);
                    break;
                }
            }
        }
        // Walks change what later ones find, through the used arcs and the pending nodes, so
        // within a layer the longest arcs choose first.
        gapSortByLayerThenLength(starts, [](const std::pair<TopoArc*, TopoNode*>& start) { return start.first; });

        for (const auto& start : starts) {
            TopoNode* node = start.second;
            if (coveredNodes.count(node) != 0)
                continue;
            // Taken out before the walk so that it can't end where it began. It is not put back
            // when the walk fails, so later walks for this name can't arrive here either.
            pending.erase(node);
            TopoArcVector gaps;
            std::vector<TopoNode*> reached;
            cacLinkStroke(start.first, node, gaps, used, pending, strokeInnerNodes, m_angleEpsilon, reached);
            reached.push_back(node);
            coveredNodes.insert(reached.begin(), reached.end());
            // The walk adds one node on success and none on failure, and the start node was just
            // appended. Two nodes therefore mean a finished link; with one, the arcs collected in
            // gaps are dropped.
            if (reached.size() == 2) {
                links.push_back(GapLinkRecord{start.first, gaps});
                pending.erase(reached[0]);
                pending.erase(reached[1]);
            }
        }
    }

    // 4. The links in name order, the longest name first where names tie.
    struct Entry {
        // Points into links, which must not grow or move while the entries are in use.
        const GapLinkRecord* link;
        int name;
        double total;
    };
    std::vector<Entry> entries;
    std::map<int, double> nameTotals;
    for (const GapLinkRecord& link : links) {
        const int name = link.source->getNameID();
        const auto group = nameGroups.find(name);
        if (group == nameGroups.end())
            continue;
        // The total of a name is summed at its first link and looked up for the others.
        auto total = nameTotals.find(name);
        if (total == nameTotals.end()) {
            double sum = 0;
            for (const TopoArc* arc : group->second)
                sum += linkArcLength(arc);
            total = nameTotals.emplace(name, sum).first;
        }
        entries.push_back(Entry{&link, name, total->second});
    }
    // Links of one name share one total, so the stable sort leaves them in the order in which they
    // were found.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return a.name != b.name ? a.name < b.name : a.total > b.total;
    });

    // 5. The gap arcs take the properties of their link's source; a gap arc
    // of several links ends with the last.
    ArcSet linked;
    for (const Entry& entry : entries) {
        // A gap arc walked over for name 3 and for name 7 is set twice and keeps what the source
        // of name 7 gave it.
        for (TopoArc* gap : entry.link->gaps) {
            gap->setProperty(entry.link->source, true, false);
            linked.insert(gap);
        }
    }

    // The results: a detached copy of each source (the removal below may
    // free the arc itself) and where its gap arcs are.
    for (const GapLinkRecord& link : links) {
        // The copy belongs to this object and is destroyed in clearLinkResults(). The stroke
        // stored beside it points at arcs of the topology, which are not owned here.
        TopoArc* copy = link.source->clone();
        Algorithm::TopologyUtil::setTopoNull(copy);
        m_linkResultArcs.push_back(copy);
        m_linkResultStrokes.push_back(link.gaps);
        // Result arcs, result strokes and probes share one index per link. The probes must be
        // taken before the removal, while the gap arcs still exist as they were walked.
        m_strokeProbes.emplace_back();
        for (const TopoArc* gap : link.gaps)
            m_strokeProbes.back().push_back(probeOf(gap));
    }

    // 6. Every arc that is not a linked gap arc leaves the topology.
    TopoArcVector removed;
    // Gathered first and removed in one call, so the list isn't changed while it is being read.
    // The stroke arcs go too unless they are gap arcs themselves; when no link was found, every
    // arc is on this list.
    for (TopoArc* arc : m_topology->getTopoArcs())
        if (arc != nullptr && linked.count(arc) == 0)
            removed.push_back(arc);
    if (!removed.empty()) {
        Algorithm::TopoUpdateInfo info = m_topology->updateRemoveArc(removed, true);
        m_topology->updateArcPostProcess(info);
    }
    // Has to follow the update, which can replace or merge the gap arcs that the result strokes
    // point at.
    followGapArcs();
}

// Rebuilds each result stroke from the arcs that carry its gaps now. A gap that no arc carries any
// more is left out, so a stroke can become shorter or empty, but it keeps its index.
void RoadAttributeLink::followGapArcs()
{
    std::unordered_map<std::uint64_t, TopoArc*> present;
    for (TopoArc* arc : m_topology->getTopoArcs())
        if (arc != nullptr)
            present.emplace(arc->getSerial(), arc);
    for (std::size_t i = 0; i < m_strokeProbes.size(); ++i) {
        // Guards against repeats within one link: when two gap arcs were merged into one arc, both
        // probes lead to it and the stroke lists it once.
        ArcSet carriers;
        TopoArcVector stroke;
        std::vector<GapProbe> probes;
        for (const GapProbe& probe : m_strokeProbes[i]) {
            TopoArc* carrier = nullptr;
            const auto found = present.find(probe.serial);
            if (found != present.end()) {
                carrier = found->second;
            } else {
                // The serial is gone, so the search takes the box round the recorded segment and
                // looks for an arc that still has these two points as neighbours.
                const Point a(probe.x0, probe.y0);
                const Point b(probe.x1, probe.y1);
                Geometries::Envelope window;
                window.expandToInclude(a);
                window.expandToInclude(b);
                // Going through a set drops arcs that the search reports more than once, and the
                // first match follows the order of the set rather than that of the search.
                ArcSet near;
                for (TopoArc* arc : m_topology->searchTopoArcs(window))
                    if (arc != nullptr)
                        near.insert(arc);
                for (TopoArc* arc : near) {
                    if (gapHoldsSegment(arc, a, b)) {
                        carrier = arc;
                        break;
                    }
                }
            }
            if (carrier == nullptr || !carriers.insert(carrier).second)
                continue;
            stroke.push_back(carrier);
            // Renewed from the carrier, so that a later call starts from its present serial and
            // first segment.
            probes.push_back(probeOf(carrier));
        }
        m_linkResultStrokes[i] = stroke;
        m_strokeProbes[i] = std::move(probes);
    }
}

// Collects the connected arcs of one name with an explicit stack. Each entry is an arc with the
// end to continue from, so an arc comes off once per end and stands in the output at least twice.
// process() only gathers nodes from it into a set, where repeats do no harm.
void RoadAttributeLink::cacMainRiver(TopoArc* start, TopoArcVector& out, ArcSet& used, const ArcSet& group)
{
    if (start == nullptr)
        return;
    std::vector<std::pair<TopoArc*, TopoNode*> > stack;
    stack.emplace_back(start, start->getStartNode());
    stack.emplace_back(start, start->getEndNode());
    while (!stack.empty()) {
        const std::pair<TopoArc*, TopoNode*> top = stack.back();
        stack.pop_back();
        TopoArc* arc = top.first;
        // An arc of the same name but outside the group, such as a restricted one, is reached
        // through the spokes; the walk does not go past it.
        if (group.count(arc) == 0)
            continue;
        out.push_back(arc);
        used.insert(arc);
        if (top.second == nullptr)
            continue;
        for (TopoArc* spoke : top.second->getArcSpokes()) {
            if (spoke == nullptr || spoke == arc || spoke->getNameID() == -1 ||
                spoke->getNameID() != arc->getNameID() || used.count(spoke) != 0)
                continue;
            stack.emplace_back(spoke, spoke->getStartNode());
            stack.emplace_back(spoke, spoke->getEndNode());
        }
    }
}

// Goes from a loose end to the straightest next arc, again and again, until it meets a pending
// node. The arcs walked stay in the output when it fails, so the caller must judge success by the
// reached list. The pending set is only read here.
void RoadAttributeLink::cacLinkStroke(TopoArc* start, TopoNode* node, TopoArcVector& out, ArcSet& used,
                                      NodeSet& pending, const NodeSet& inner, double angle,
                                      std::vector<TopoNode*>& reached)
{
    if (start == nullptr || node == nullptr)
        return;
    const double pi = Mathematics::MathT<double>::PI;
    TopoArc* arc = start;
    TopoNode* at = node;
    // Every step marks the arc it leaves as used and stops at a used one,
    // so the walk ends within the arc count.
    while (used.count(arc) == 0) {
        TopoArc* best = nullptr;
        double bestAngle = 0;
        for (TopoArc* spoke : at->getArcSpokes()) {
            if (spoke == nullptr || spoke == arc || spoke->getPointsCount() < 2)
                continue;
            // An arc that leads to an inner node would join a stroke in its middle, so it is no
            // way on.
            if (inner.count(gapOtherEnd(spoke, at)) != 0)
                continue;
            // The angle at the node between the arc just walked and the candidate; pi means
            // straight on.
            const double theta = GeometryAlgorithm::cacAngle(at->getPoint(), gapVertexNextTo(arc, at),
                                                             gapVertexNextTo(spoke, at), GeometryAlgorithm::GeoALG_ZERO);
            // With the default tolerance of pi/4 a spoke at 120 degrees is refused; of two at 150
            // and 170 degrees the second is taken.
            if (std::fabs(theta - pi) <= angle && (best == nullptr || theta > bestAngle)) {
                best = spoke;
                bestAngle = theta;
            }
        }
        if (best == nullptr)
            return;
        out.push_back(best);
        used.insert(arc);
        TopoNode* next = gapOtherEnd(best, at);
        // Tests the node being left. The walk ends without a reached node, so the caller makes no
        // link of it.
        if (touchesRestricted(at))
            return;
        // The other loose end is found and the link is complete.
        if (next != nullptr && pending.count(next) != 0) {
            reached.push_back(next);
            return;
        }
        if (next == nullptr)
            return;
        // The chosen arc isn't checked against the used ones above; the loop condition does that
        // now and ends the walk without a result if an earlier step has already left this arc.
        arc = best;
        at = next;
    }
}

} // namespace RefineKernel
} // namespace Vel
