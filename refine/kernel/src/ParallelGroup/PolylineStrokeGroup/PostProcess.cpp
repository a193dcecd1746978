// Post-processing of the parallel stroke groups: the remaining arcs are
// flagged, the removed ones go, the linked arcs take their new lines, and
// the short dangles and the linked ends running alongside a neighbour that
// the change leaves are cleaned up.

#include <RefineKernel/ParallelGroup/PolylineStrokeGroup.h>

#include "StrokeWalk.h"

#include <CartoKernel/line/LineStringDistance.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/TopoUpdateInfo.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/Envelope.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Mathematics/MathT.h>

namespace Vel {
namespace RefineKernel {

using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Geometries::LineString;
using Geometries::Point;

namespace {

// Bits OR-ed into the arcs' attributes.
const std::uint64_t kRemainFlag = 0x20;
// Each flag is a bit of its own, so one arc can carry both: 0x01 becomes 0x21 when it remains and
// 0x61 once it is linked too. removeShortDangles reads the first flag, straightenLinkedEnds the
// second.
const std::uint64_t kLinkedFlag = 0x40;
// The rebuild ratio of the geometry updates.
const double kPostRebuildRatio = 0.2;

// A closed arc adds the same point twice, which does no harm because the nodes found from the
// points go into a set.
void postAddEnds(const TopoArc* arc, std::vector<Point>& points)
{
    if (arc == nullptr || arc->getLineString() == nullptr || arc->getPointsCount() == 0)
        return;
    points.push_back(arc->getStartPoint());
    points.push_back(arc->getEndPoint());
}

void postAddEnds(const Algorithm::AlgorithmVectorT<TopoArc*>* arcs, std::vector<Point>& points)
{
    if (arcs == nullptr)
        return;
    for (const TopoArc* arc : *arcs)
        postAddEnds(arc, points);
}

// A bare point has no extent, so the box is grown to catch a node that lies slightly off the
// stored position.
Geometries::Envelope postPointBox(const Point& p, double grow)
{
    Geometries::Envelope box(p.getX(), p.getY(), p.getX(), p.getY());
    box.expandBy(grow);
    return box;
}

} // namespace

// Returns whether arcs were removed or relinked. False with an empty message means there was
// nothing to do.
bool PolylineStrokeGroup::postProcess()
{
    if (m_topology == nullptr) {
        m_errorMessage = "parallel stroke groups: postProcess: no topology is set";
        return false;
    }
    // Lists that are already filled are used as they stand; they are worked out here only when no
    // arc is marked for removal.
    if (m_removeArcs.empty())
        cacRemoveRemainArcs(m_removeArcs, m_remainArcs);
    const double fuzzy = m_topology->getFuzzyTolerance();

    // The places this run changes: the dangles are looked for there only,
    // not over the whole topology (a block run would otherwise clean up far
    // outside its block).
    std::vector<Point> touched;
    for (TopoArc* arc : m_remainArcs) {
        // The flag must be set before the topology changes, because the dangle search at the end
        // decides by it.
        arc->setAttribute(arc->getAttribute() | kRemainFlag);
        postAddEnds(arc, touched);
    }

    if (!m_removeArcs.empty()) {
        ArcList list;
        for (TopoArc* arc : m_removeArcs) {
            // A removed arc needs no new line. Its line is freed and its entry erased here, or the
            // update below would try to modify an arc that is gone.
            const auto held = m_linkArcLines.find(arc);
            if (held != m_linkArcLines.end()) {
                Geometries::GeometryFactory::destoryGeometry(held->second);
                m_linkArcLines.erase(held);
            }
            // The ends are read while the arc still exists; after updateRemoveArc it must not be
            // used.
            postAddEnds(arc, touched);
            list.push_back(arc);
        }
        Algorithm::TopoUpdateInfo info = m_topology->updateRemoveArc(list, false);
        postAddEnds(info.changedArcs, touched);
        m_topology->updateArcPostProcess(info);
    }

    std::vector<Point> changed;
    // Reads the link map, so it has to run after the removed arcs' entries are dropped and before
    // the map is cleared.
    collectChangedEndPoints(m_linkArcLines, changed, fuzzy);
    // Settled now because both containers are emptied further down. No removals and two link lines
    // give true.
    const bool result = !m_removeArcs.empty() || !m_linkArcLines.empty();

    if (!m_linkArcLines.empty()) {
        ArcList arcs;
        Geometries::GeoVectorT<LineString*> lines;
        for (auto& entry : m_linkArcLines) {
            // An entry without a line leaves its arc unflagged and unchanged.
            if (entry.second == nullptr)
                continue;
            entry.first->setAttribute(entry.first->getAttribute() | kLinkedFlag);
            // Old and new ends both count as touched: a moved end can leave a dangle where it was
            // as well as where it arrives.
            postAddEnds(entry.first, touched);
            touched.push_back(entry.second->getStart());
            touched.push_back(entry.second->getEnd());
            // arcs and lines are matched by index, so the two pushes belong together.
            arcs.push_back(entry.first);
            lines.push_back(entry.second);
        }
        // The lines pass to the new arcs: no entry may keep one, or reset
        // would free it a second time.
        m_linkArcLines.clear();
        if (!arcs.empty()) {
            Algorithm::TopoUpdateInfo info = m_topology->updateModifyArc(arcs, lines, true, true, kPostRebuildRatio);
            postAddEnds(info.addedArcs, touched);
            postAddEnds(info.changedArcs, touched);
            m_topology->updateArcPostProcess(info);
        }
    }

    // Dangles go first. The straightening then looks its nodes up again from points, so it never
    // holds a node from before the removal.
    removeShortDangles(touched);
    straightenLinkedEnds(changed);
    m_removeArcs.clear();
    m_remainArcs.clear();
    return result;
}

void PolylineStrokeGroup::removeShortDangles(const std::vector<Point>& touched)
{
    const double fuzzy = m_topology->getFuzzyTolerance();
    // A set, so a node found from several points is examined once.
    ParallelNodeSet nodes;
    for (const Point& p : touched)
        for (TopoNode* node : m_topology->searchTopoNodes(postPointBox(p, fuzzy)))
            if (node != nullptr)
                nodes.insert(node);

    ArcSet dangles;
    const auto consider = [&](TopoNode* free) {
        // One spoke makes this a free end; an arc that closes on its own node is turned away just
        // below.
        if (free == nullptr || free->getArcSpokeSize() != 1)
            return;
        TopoArc* d = free->getSpoke(0);
        if (d == nullptr || d->getStartNode() == d->getEndNode() || d->getLineString() == nullptr)
            return;
        // A length equal to m_interValDis still counts as short.
        if (d->getLineString()->getLength() > m_interValDis)
            return;
        const TopoNode* far = StrokeWalk::otherNode(d, free);
        if (far == nullptr)
            return;
        const bool remains = (d->getAttribute() & kRemainFlag) != 0;
        // A remaining arc is kept only where it continues a line, that is, where its far node has
        // exactly two spokes. At a junction of three it is a stub and goes.
        if (remains && far->getArcSpokeSize() != 2) {
            dangles.insert(d);
            return;
        }
        std::size_t m = 0;
        for (const TopoArc* spoke : far->getArcSpokes())
            if (spoke != nullptr && spoke != d && (spoke->getAttribute() & kRemainFlag) != 0)
                ++m;
        // An unflagged dangle goes when its far node carries a remaining arc (m of 1 or more).
        // With m = 0 it stays, so stubs away from the remaining arcs are left alone.
        if (!((remains && m == 1) || m == 0))
            dangles.insert(d);
    };
    // A dangle's free node, or the node it hangs on, is one this run touched.
    for (TopoNode* node : nodes) {
        consider(node);
        for (TopoArc* spoke : node->getArcSpokes())
            if (spoke != nullptr)
                consider(StrokeWalk::otherNode(spoke, node));
    }
    if (dangles.empty())
        return;
    // Removal waits until the search is over, since it would change the spokes being walked.
    // Dangles that this removal itself exposes are not searched for again.
    ArcList list;
    for (TopoArc* arc : dangles)
        list.push_back(arc);
    Algorithm::TopoUpdateInfo info = m_topology->updateRemoveArc(list, false);
    m_topology->updateArcPostProcess(info);
}

// Where a linked arc meets a neighbour at a narrow angle, its end is moved to the point of the
// neighbouring lines nearest to its next vertex, so the two no longer run side by side.
void PolylineStrokeGroup::straightenLinkedEnds(const std::vector<Point>& changed)
{
    const double fuzzy = m_topology->getFuzzyTolerance();
    // 30 degrees.
    const double nearAngle = Mathematics::MathT<double>::PI / 6;
    ArcLineMap straightened;
    for (const Point& p : changed) {
        const Algorithm::AlgorithmVectorT<TopoNode*> found = m_topology->searchTopoNodes(postPointBox(p, fuzzy));
        if (found.empty() || found[0] == nullptr)
            continue;
        TopoNode* n = found[0];
        TopoArc* a = nullptr;
        for (TopoArc* spoke : n->getArcSpokes())
            if (spoke != nullptr && (spoke->getAttribute() & kLinkedFlag) != 0) {
                // The first linked spoke is the one adjusted; any other linked spoke at this node
                // is treated as a neighbour.
                a = spoke;
                break;
            }
        if (a == nullptr || a->getLineString() == nullptr)
            continue;
        bool alongside = false;
        Geometries::GeoVectorT<LineString*> others;
        for (TopoArc* b : n->getArcSpokes()) {
            if (b == nullptr || b == a)
                continue;
            // One narrow angle is enough, but the lines of all neighbours stay candidates: with
            // neighbours at 20 and 120 degrees, the nearest point may lie on either.
            if (StrokeWalk::cacNodeAngleByVertex(a, b, n) < nearAngle)
                alongside = true;
            if (b->getLineString() != nullptr)
                others.push_back(b->getLineString());
        }
        if (!alongside)
            continue;
        const auto held = straightened.find(a);
        // An arc may come up once for each end. The second time its held clone is edited further,
        // so the first move is kept. The topology's own lines stay unedited until the final
        // update.
        LineString* line = held != straightened.end() ? held->second : a->getLineString()->clone();
        const bool fresh = held == straightened.end();
        // Must be read before an end moves, because moving one end opens the ring.
        const bool closed = line->isClosed();
        const std::size_t count = line->getPointsCount();
        Point q;
        LineString* on = nullptr;
        // Measures from the vertex next to the end at n: index 1 at the start, or 3 of 5 points at
        // the end. The count test comes first, as count - 2 would wrap around below two points.
        if (count < 2 || !CartoKernel::LineStringDistance::cacNearestPoint(
                             line->getPoint(a->getStartNode() == n ? 1 : count - 2), others, q, on, false)) {
            // Only a clone made in this pass is freed; a held one still belongs to the map with
            // its earlier move.
            if (fresh)
                Geometries::GeometryFactory::destoryGeometry(line);
            continue;
        }
        if (fresh)
            straightened.emplace(a, line);
        if (a->getStartNode() == n) {
            // Writes into the clone through the returned reference. For a ring both ends take q,
            // so it stays closed.
            line->getStart() = q;
            if (closed)
                line->getEnd() = q;
        } else {
            line->getEnd() = q;
            if (closed)
                line->getStart() = q;
        }
    }
    if (straightened.empty())
        return;
    ArcList arcs;
    Geometries::GeoVectorT<LineString*> lines;
    for (auto& entry : straightened) {
        arcs.push_back(entry.first);
        lines.push_back(entry.second);
    }
    // All moved ends go in as one update, and the clones are handed over with it, so they are not
    // freed here.
    Algorithm::TopoUpdateInfo info = m_topology->updateModifyArc(arcs, lines, true, true, kPostRebuildRatio);
    m_topology->updateArcPostProcess(info);
}

} // namespace RefineKernel
} // namespace Vel
