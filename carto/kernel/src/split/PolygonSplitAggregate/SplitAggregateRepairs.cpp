// Repairs after a layer has been split: split lines at the data boundary and
// across short old borders, the entity information of split polygons' arcs,
// and the choice of the split arcs that truly split a polygon.

#include <CartoKernel/split/PolygonSplitAggregate.h>

#include <CartoKernel/line/LineStringDistance.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/interiorpoint/GeometryInteriorPointExtractor.h>
#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/TopoUpdateInfo.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyEntityBuild.h>
#include <Geometries/Envelope.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineSegment.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>
#include <GeosBridge/GeometryPreparedAlgo.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace Vel {
namespace CartoKernel {

using Algorithm::AlgorithmVectorT;
using Algorithm::GeometryAlgorithm;
using Algorithm::NetPolygon;
using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Algorithm::TopologyEntityBuild;
using Algorithm::TopoUpdateInfo;
using Geometries::Envelope;
using Geometries::LineSegment;
using Geometries::LineString;
using Geometries::Point;
using GeosBridge::GeometryPreparedAlgo;
using GeosBridge::PreparedGeometry;

namespace {

typedef PolygonSplitAggregate::ArcSet ArcSet;
typedef PolygonSplit::EntityPair EntityPair;
typedef PolygonSplit::EntitySet EntitySet;
typedef Algorithm::TopoSerialSet<TopoNode> TopoNodeSet;

// Reads a flat list as layer and feature pairs, ignoring a single value left at the end. The set
// drops duplicates and fixes the order that assignPairs relies on.
void appendPairs(const AlgorithmVectorT<int>& flat, EntitySet& out)
{
    for (std::size_t k = 0; k + 1 < flat.size(); k += 2)
        out.insert(EntityPair(flat[k], flat[k + 1]));
}

// The arc's own pair, its common features and its linked features.
void entityPairs(const TopoArc* arc, EntitySet& out)
{
    out.insert(EntityPair(arc->getLayerID(), arc->getID()));
    appendPairs(arc->getCommonFIDs(), out);
    appendPairs(arc->getLinkFIDs(), out);
}

// The smallest pair becomes the arc's own, the others join its common
// features. An empty set leaves the arc as it is: there is no pair to name
// it by.
void assignPairs(TopoArc* arc, const EntitySet& pairs)
{
    if (pairs.empty())
        return;
    // {(2,5), (2,9), (4,1)} makes (2,5) the arc's own pair and appends 2, 9, 4, 1 to the common
    // features. The earlier own pair is overwritten, while common features already present stay.
    auto it = pairs.begin();
    arc->setLayerID(it->first);
    arc->setID(it->second);
    for (++it; it != pairs.end(); ++it) {
        arc->getCommonFIDs().push_back(it->first);
        arc->getCommonFIDs().push_back(it->second);
    }
}

// True when exactly one side has a face; an arc with no face at all is not one-sided.
bool isOneSided(const TopoArc* arc)
{
    return (arc->getLeftPolygon() == nullptr) != (arc->getRightPolygon() == nullptr);
}

// Unlike the other repairs' list scans, this test dereferences at once, so the arc must not be
// null.
bool isSharedArc(const TopoArc* arc)
{
    return arc->getLeftPolygon() != nullptr && arc->getRightPolygon() != nullptr && !arc->getCommonFIDs().empty();
}

// Maximal runs of the arcs joined through nodes with exactly two arcs,
// walked with an explicit stack.
std::vector<ArcSet> formChains(const ArcSet& candidates)
{
    std::vector<ArcSet> chains;
    ArcSet placed;
    for (TopoArc* a : candidates) {
        if (placed.count(a) != 0)
            continue;
        ArcSet chain;
        chain.insert(a);
        // An arc that starts and ends at the same node forms a chain by itself.
        const bool closed = a->getStartNode() == a->getEndNode();
        TopoNode* ends[2] = {a->getStartNode(), a->getEndNode()};
        for (TopoNode* n : ends) {
            if (n == nullptr || n->getArcSpokes().size() != 2)
                continue;
            ArcSet visitedArcs;
            TopoNodeSet visitedNodes;
            // The start arc and node count as visited, so a walk round a closed ring ends instead
            // of circling.
            visitedArcs.insert(a);
            visitedNodes.insert(n);
            std::vector<std::pair<TopoArc*, TopoNode*> > stack;
            stack.push_back(std::make_pair(a, n));
            while (!stack.empty()) {
                const std::pair<TopoArc*, TopoNode*> top = stack.back();
                stack.pop_back();
                chain.insert(top.first);
                TopoNode* m = top.second;
                if (m->getArcSpokes().size() != 2)
                    continue;
                // With two spokes, the one that is not the current arc is the continuation, and
                // its far end is the next node.
                TopoArc* y = m->getArcSpokes()[0] == top.first ? m->getArcSpokes()[1] : m->getArcSpokes()[0];
                if (y == nullptr)
                    continue;
                TopoNode* next = y->getEndNode() == m ? y->getStartNode() : y->getEndNode();
                if (candidates.count(y) != 0 && !closed && visitedArcs.count(y) == 0 &&
                    visitedNodes.count(next) == 0) {
                    stack.push_back(std::make_pair(y, next));
                    visitedArcs.insert(y);
                    visitedNodes.insert(next);
                }
            }
        }
        placed.insert(chain.begin(), chain.end());
        chains.push_back(chain);
    }
    return chains;
}

bool ownArc(const NetPolygon* polygon, const TopoArc* arc)
{
    return polygon->containArc(arc);
}

// Prepared geometries must be released through the library's own destroy call, so unique_ptr needs
// this deleter. It is not called for a null pointer.
struct PreparedRelease {
    void operator()(PreparedGeometry* prepared) const
    {
        GeometryPreparedAlgo::destroy(prepared);
    }
};
typedef std::unique_ptr<PreparedGeometry, PreparedRelease> PreparedPtr;

// Lines from the geometry factory go back to the factory, on every return path.
struct LineRelease {
    void operator()(LineString* line) const
    {
        Geometries::GeometryFactory::destoryGeometry(line);
    }
};
typedef std::unique_ptr<LineString, LineRelease> LinePtr;

// The segment between the two points, shortened by 1 % at each end, lies
// inside the prepared polygon.
bool insideTest(const PreparedGeometry* prepared, const Point& a, const Point& b)
{
    if (prepared == nullptr)
        return false;
    Geometries::GeoVectorT<Point> points;
    // Both ends usually lie on the polygon's border, where rounding could push them just outside.
    // For (0,0)-(100,0) the tested part runs from (1,0) to (99,0).
    points.push_back(GeometryAlgorithm::cacPointOnLine(a, b, 0.01));
    points.push_back(GeometryAlgorithm::cacPointOnLine(b, a, 0.01));
    LinePtr line(Geometries::GeometryFactory::createLineString(points));
    return GeometryPreparedAlgo::preparedcontains(prepared, line.get());
}

// Gives a point or an axis-parallel segment some area for the tree search: the point (5,5) grown
// by 0.1 covers 4.9 to 5.1 in both directions.
Envelope grown(const Envelope& envelope, double by)
{
    return Envelope(envelope.getMinX() - by, envelope.getMinY() - by, envelope.getMaxX() + by,
                    envelope.getMaxY() + by);
}

} // namespace

// The mark set by cacSplitTopoArcs or by the repairs is all that identifies a split arc. Attribute
// 0 means that marking is off, and both line repairs return early in that case.
bool PolygonSplitAggregate::isSplitArc(const TopoArc* arc) const
{
    return arc != nullptr && arc->getAttribute() == m_insertArcAttribute;
}

// Steps by two because layer IDs sit at even positions and feature IDs at odd ones. In {5, 3}
// layer 5 is found, but layer 3 is not, as 3 is a feature there.
bool PolygonSplitAggregate::isLayerArc(const TopoArc* arc, int layerId) const
{
    if (arc->getLayerID() == layerId)
        return true;
    const AlgorithmVectorT<int>* lists[2] = {&arc->getCommonFIDs(), &arc->getLinkFIDs()};
    for (const AlgorithmVectorT<int>* list : lists)
        for (std::size_t k = 0; k + 1 < list->size(); k += 2)
            if ((*list)[k] == layerId)
                return true;
    return false;
}

// Same search as isLayerArc, against the set of split layers. The arc must not be null.
bool PolygonSplitAggregate::isSplitLayerArc(const TopoArc* arc) const
{
    const std::set<int>& layers = getSplitLayerIDs();
    if (layers.count(arc->getLayerID()) != 0)
        return true;
    const AlgorithmVectorT<int>* lists[2] = {&arc->getCommonFIDs(), &arc->getLinkFIDs()};
    for (const AlgorithmVectorT<int>* list : lists)
        for (std::size_t k = 0; k + 1 < list->size(); k += 2)
            if (layers.count((*list)[k]) != 0)
                return true;
    return false;
}

// Queues the changes for postSplitAggregate, so the topology's arcs and faces stay as they are
// while a repair is still scanning them.
void PolygonSplitAggregate::appendRepairResult(const ArcSet& inserted, const ArcSet& removed)
{
    for (TopoArc* arc : removed)
        m_removeArcs.push_back(arc);
    for (TopoArc* arc : inserted)
        m_insertArcs.push_back(arc);
}

// Gathers the one-sided arcs of the split layers into chains and reconnects the split lines of the
// polygon behind each chain. Returns true once candidates exist, even if no chain led to a change.
bool PolygonSplitAggregate::repairBoundarySplitLine()
{
    if (m_insertArcAttribute == 0 || m_topology == nullptr || getSplitLayerIDs().empty() ||
        m_topology->getTopoArcs().empty())
        return false;
    ArcSet candidates;
    for (TopoArc* arc : m_topology->getTopoArcs()) {
        if (arc == nullptr || !isOneSided(arc) || !isSplitLayerArc(arc))
            continue;
        // -1 accepts the outer arcs of every split layer; another value narrows them to that
        // layer.
        if (m_boundaryLayerID != -1 && !isLayerArc(arc, m_boundaryLayerID))
            continue;
        candidates.insert(arc);
    }
    if (candidates.empty())
        return false;
    ArcSet inserted;
    ArcSet removed;
    for (const ArcSet& chain : formChains(candidates)) {
        // Neighbouring arcs of a chain meet at nodes without a third arc, so they have the same
        // faces beside them and the first arc can stand for the chain.
        TopoArc* a = *chain.begin();
        NetPolygon* p = a->getLeftPolygon() != nullptr ? a->getLeftPolygon() : a->getRightPolygon();
        if (p == nullptr)
            continue;
        std::size_t splitCount = 0;
        for (TopoArc* arc : p->getTopoArcs())
            if (isSplitArc(arc))
                ++splitCount;
        // The polygon qualifies when its border is made up of the chain and split arcs. Two chain
        // arcs and three split arcs need a size of 5; a size of 6 means that some other border
        // takes part, and the polygon is left alone. The final 0 sets no limit on open nodes.
        if (chain.size() + splitCount == p->getArcsSize())
            repairNodeArcNotInNetPolygon(p, chain, inserted, removed, 0);
    }
    appendRepairResult(inserted, removed);
    return true;
}

// Works like repairBoundarySplitLine, but on old borders inside the coverage that are shorter than
// lengthLimit, so that split lines can run across them. Split arcs themselves are no candidates.
bool PolygonSplitAggregate::repairShortEdgeSplitLine(double lengthLimit)
{
    if (lengthLimit <= 0 || m_insertArcAttribute == 0 || m_topology == nullptr || getSplitLayerIDs().empty() ||
        m_topology->getTopoArcs().empty())
        return false;
    ArcSet candidates;
    for (TopoArc* arc : m_topology->getTopoArcs()) {
        if (arc == nullptr || arc->getLeftPolygon() == nullptr || arc->getRightPolygon() == nullptr)
            continue;
        if (isSplitArc(arc) || !isSplitLayerArc(arc))
            continue;
        // Written as a negated comparison, so a length that is not a number is rejected as well.
        if (arc->getLineString() == nullptr || !(arc->getLineString()->getLength() < lengthLimit))
            continue;
        candidates.insert(arc);
    }
    if (candidates.empty())
        return false;
    ArcSet inserted;
    ArcSet removed;
    for (const ArcSet& chain : formChains(candidates)) {
        TopoArc* a = *chain.begin();
        NetPolygon* p = a->getRightPolygon();
        // The left face is preferred if it has a split arc; otherwise the right face is used.
        if (NetPolygon* left = a->getLeftPolygon()) {
            for (TopoArc* arc : left->getTopoArcs())
                if (isSplitArc(arc)) {
                    p = left;
                    break;
                }
        }
        if (p == nullptr)
            continue;
        // At most one open node is allowed here, so a polygon with more keeps its lines.
        repairNodeArcNotInNetPolygon(p, chain, inserted, removed, 1);
    }
    appendRepairResult(inserted, removed);
    return true;
}

// Replaces the polygon's split arcs by direct connections from its nodes off the chain to the
// chain itself. The topology's structure is not changed: new and obsolete arcs go into inserted
// and removed, while the chain's arcs get their entity pairs at once.
void PolygonSplitAggregate::repairNodeArcNotInNetPolygon(NetPolygon* polygon, const ArcSet& chain, ArcSet& inserted,
                                                         ArcSet& removed, std::uint64_t maxOpenNodes)
{
    TopoNodeSet chainNodes;
    for (TopoArc* arc : chain) {
        chainNodes.insert(arc->getStartNode());
        chainNodes.insert(arc->getEndNode());
    }
    // Open nodes are the polygon's nodes that the chain does not touch; these may need a new
    // connection.
    TopoNodeSet openNodes;
    for (TopoNode* node : polygon->getTopoNodes())
        if (node != nullptr && chainNodes.count(node) == 0)
            openNodes.insert(node);

    // With no open node there is nothing to connect, so the chain just takes over the entity pairs
    // of the polygon's split arcs.
    if (openNodes.empty()) {
        EntitySet pairs;
        for (TopoArc* arc : polygon->getTopoArcs())
            if (isSplitArc(arc) && chain.count(arc) == 0)
                entityPairs(arc, pairs);
        for (TopoArc* arc : chain)
            assignPairs(arc, pairs);
        return;
    }
    if (maxOpenNodes != 0 && maxOpenNodes < openNodes.size())
        return;

    // Segments of the chain, each recorded by its first vertex and line.
    typedef Algorithm::RTree<std::size_t, double, 2, double, 8, 4> IndexTree;
    IndexTree segmentTree;
    std::vector<std::pair<std::size_t, const LineString*> > segments;
    Geometries::GeoVectorT<LineString*> chainLines;
    for (TopoArc* arc : chain) {
        LineString* line = arc->getLineString();
        if (line == nullptr)
            continue;
        chainLines.push_back(line);
        const auto& points = line->getPoints();
        for (std::size_t j = 0; j + 1 < points.size(); ++j) {
            const Envelope envelope = LineSegment(points[j], points[j + 1]).getEnvelope();
            const double lo[2] = {envelope.getMinX(), envelope.getMinY()};
            const double hi[2] = {envelope.getMaxX(), envelope.getMaxY()};
            // The tree stores the position the segment is about to take in segments, so the
            // insertion has to come before the push_back.
            segmentTree.insertRect(lo, hi, segments.size());
            segments.push_back(std::make_pair(j, line));
        }
    }
    // Provisional: arcs at nodes that get no new connection are taken out of this set again near
    // the end.
    for (TopoArc* arc : polygon->getTopoArcs())
        if (isSplitArc(arc) && chain.count(arc) == 0)
            removed.insert(arc);

    Algorithm::RTree<const TopoNode*, double, 2, double, 8, 4> junctionTree;
    // Chain nodes where more than two arcs meet are kept in a tree of their own, because a nearest
    // point that falls on one is handled differently below.
    for (const TopoNode* node : chainNodes) {
        if (node == nullptr || node->getArcSpokes().size() <= 2)
            continue;
        const double xy[2] = {node->getPoint().getX(), node->getPoint().getY()};
        junctionTree.insertRect(xy, xy, node);
    }

    PreparedPtr prepared(GeometryPreparedAlgo::create(polygon->getPolygonWithIsland()));
    const double fuzzy = m_topology->getFuzzyTolerance();
    const double epsilon = m_topology->getIntersectionEpsilon();
    ArcSet kept;
    EntitySet gathered;
    for (TopoNode* u : openNodes) {
        // Arcs at the node that are not the polygon's own lead away from it. Without any, nothing
        // has to be carried on to the chain and the node is skipped.
        std::vector<TopoArc*> outside;
        for (TopoArc* arc : u->getArcSpokes())
            if (arc != nullptr && !ownArc(polygon, arc))
                outside.push_back(arc);
        if (outside.empty())
            continue;
        // The new arc stands for whatever meets at this node, so it takes the pairs of all spokes;
        // the chain gets the union over the nodes.
        EntitySet pairs;
        for (TopoArc* arc : u->getArcSpokes())
            if (arc != nullptr)
                entityPairs(arc, pairs);
        gathered.insert(pairs.begin(), pairs.end());

        const Point& at = u->getPoint();
        Point nearest;
        LineString* nearestLine = nullptr;
        const bool found = LineStringDistance::cacNearestPoint(at, chainLines, nearest, nearestLine, false);

        bool made = false;
        Point target;
        if (outside.size() == 1 && found && outside.front()->getLineString() != nullptr &&
            outside.front()->getLineString()->getPoints().size() >= 2) {
            // Continue the only outside arc beyond the node, four times as
            // far as the chain's nearest point.
            const auto& points = outside.front()->getLineString()->getPoints();
            // The arc may be stored in either direction. v0 becomes the vertex at the node and v1
            // the one before it, so v0 - v1 points onwards into the polygon.
            const bool fromStart = at == points.front();
            const Point& v0 = fromStart ? points[0] : points[points.size() - 1];
            const Point& v1 = fromStart ? points[1] : points[points.size() - 2];
            const double dx = v0.getX() - v1.getX();
            const double dy = v0.getY() - v1.getY();
            const double norm = std::sqrt(dx * dx + dy * dy);
            const double reach = 4.0 * std::hypot(nearest.getX() - at.getX(), nearest.getY() - at.getY());
            // A zero norm would divide by zero, and a zero reach gives no ray. Example: v0 (10,0),
            // v1 (7,4) and a nearest point 2 away give norm 5 and reach 8, so the ray ends at
            // (14.8,-6.4).
            if (norm > 0 && reach > 0) {
                const LineSegment ray(v0, Point(v0.getX() + dx / norm * reach, v0.getY() + dy / norm * reach));
                const Envelope box = grown(ray.getEnvelope(), fuzzy);
                const double lo[2] = {box.getMinX(), box.getMinY()};
                const double hi[2] = {box.getMaxX(), box.getMaxY()};
                bool hit = false;
                Point best;
                double bestDistance = 0;
                // The search compares boxes, so each hit still needs the real intersection. The
                // closest one wins, since a bent chain can be crossed several times and a farther
                // crossing would lie beyond the first.
                for (std::size_t index : segmentTree.searchRect(lo, hi)) {
                    const auto& record = segments[index];
                    const auto& linePoints = record.second->getPoints();
                    const LineSegment segment(linePoints[record.first], linePoints[record.first + 1]);
                    const LineSegment::IntersectionResult result = LineSegment::Intersection(ray, segment, epsilon);
                    if (!result.first)
                        continue;
                    const double distance =
                        std::hypot(result.second.getX() - at.getX(), result.second.getY() - at.getY());
                    if (!hit || distance < bestDistance) {
                        hit = true;
                        best = result.second;
                        bestDistance = distance;
                    }
                }
                if (hit && insideTest(prepared.get(), at, best)) {
                    target = best;
                    made = true;
                }
            }
        }
        // Fallback when the straight continuation failed or did not apply: connect to the nearest
        // point of the chain.
        if (!made && found) {
            const Envelope box = grown(Envelope(nearest, nearest), fuzzy);
            const double lo[2] = {box.getMinX(), box.getMinY()};
            const double hi[2] = {box.getMaxX(), box.getMaxY()};
            const std::vector<const TopoNode*> junctions = junctionTree.searchRect(lo, hi);
            if (junctions.empty()) {
                if (insideTest(prepared.get(), at, nearest)) {
                    target = nearest;
                    made = true;
                }
            } else {
                // The nearest point lies on a junction, so the line aims at the next vertex along
                // a chain arc instead of adding one more arc to that node.
                const TopoNode* junction = junctions.front();
                for (TopoArc* c : junction->getArcSpokes()) {
                    if (c == nullptr || isSplitArc(c) || chain.count(c) == 0 || c->getLineString() == nullptr)
                        continue;
                    const auto& points = c->getLineString()->getPoints();
                    if (points.size() < 2)
                        break;
                    const Point& next = c->getStartNode() == junction ? points[1] : points[points.size() - 2];
                    // The connection must stay inside the polygon like every
                    // other one, or the faces would be corrupted on insertion.
                    if (insideTest(prepared.get(), at, next)) {
                        target = next;
                        made = true;
                    }
                    // Just the first usable chain arc is tried, whether or not its vertex passed
                    // the inside test.
                    break;
                }
            }
        }
        if (made) {
            Geometries::GeoVectorT<Point> points;
            points.push_back(at);
            points.push_back(target);
            // The arc gets the split attribute as well, so that isSplitArc recognises it like the
            // lines from the skeleton.
            TopoArc* arc = TopoArc::createArc(Geometries::GeometryFactory::createLineString(points), true);
            assignPairs(arc, pairs);
            arc->setAttribute(m_insertArcAttribute);
            inserted.insert(arc);
        } else {
            // No connection could be made, so the polygon's arcs at this node are kept; removing
            // them would cut the outside arcs off from the chain.
            for (TopoArc* arc : u->getArcSpokes())
                if (arc != nullptr && ownArc(polygon, arc))
                    kept.insert(arc);
        }
    }
    prepared.reset();
    // Kept arcs may include some that were never marked for removal; erasing those has no effect.
    if (!kept.empty() && !removed.empty())
        for (TopoArc* arc : kept)
            removed.erase(arc);
    // If no node gathered any pairs, assignPairs leaves the chain unchanged.
    for (TopoArc* arc : chain)
        assignPairs(arc, gathered);
}

// Has two modes. With removeShared it removes shared arcs of the split layers, except those
// touching the given arcs. Otherwise it keeps the arcs and cleans up the entity pairs on the
// borders of split polygons, and arcs is not used.
bool PolygonSplitAggregate::removeSplitPolyArcsEntityInfo(const ArcList& arcs, bool removeShared)
{
    // If source arcs are removed during the split, there is no pair clean-up to do on them.
    if (m_removeSourceArc && !removeShared)
        return false;
    if (m_topology == nullptr || getSplitLayerIDs().empty() || m_topology->getTopoArcs().empty())
        return false;
    ArcList candidates;
    for (TopoArc* arc : m_topology->getTopoArcs())
        if (arc != nullptr && !isSplitArc(arc) && isSplitLayerArc(arc))
            candidates.push_back(arc);

    if (removeShared) {
        // Non-split arcs that meet the given arcs at an end node are spared, so the given arcs
        // stay connected to them.
        ArcSet neighbours;
        for (TopoArc* a : arcs) {
            if (a == nullptr)
                continue;
            TopoNode* ends[2] = {a->getStartNode(), a->getEndNode()};
            for (TopoNode* node : ends) {
                if (node == nullptr)
                    continue;
                for (TopoArc* spoke : node->getArcSpokes())
                    if (spoke != nullptr && spoke != a && !isSplitArc(spoke))
                        neighbours.insert(spoke);
            }
        }
        ArcList toRemove;
        for (TopoArc* arc : candidates)
            if (isSharedArc(arc) && neighbours.count(arc) == 0)
                toRemove.push_back(arc);
        if (!toRemove.empty()) {
            TopoUpdateInfo info = m_topology->updateRemoveArc(toRemove, false);
            m_topology->updateArcPostProcess(info);
        }
        return true;
    }

    const std::set<int>& splitLayers = getSplitLayerIDs();
    ArcSet processedArcs;
    Algorithm::TopoSerialSet<NetPolygon> processedPolygons;
    // A polygon is worked on once, and just when a split arc is part of it.
    auto qualifies = [&](NetPolygon* polygon) {
        if (polygon == nullptr || processedPolygons.count(polygon) != 0)
            return false;
        for (TopoArc* arc : polygon->getTopoArcs())
            if (isSplitArc(arc))
                return true;
        return false;
    };
    // Keeps only the pairs outside the split layers on the arc.
    auto strip = [&](TopoArc* x) {
        if (x->getCommonFIDs().empty())
            return;
        EntitySet all;
        entityPairs(x, all);
        EntitySet keep;
        for (const EntityPair& pair : all)
            if (splitLayers.count(pair.first) == 0)
                keep.insert(pair);
        // Nothing changes if the arc has a single pair, if every pair belongs to a split layer
        // (the arc would lose its name), or if none does.
        if (all.size() == 1 || keep.empty() || keep.size() == all.size())
            return;
        // With split layer 3, the pairs (3,17), (3,21) and (5,2) leave (5,2) as the arc's own.
        // Linked pairs that are kept move to the common features, as both lists are emptied first.
        x->getCommonFIDs().clear();
        x->getLinkFIDs().clear();
        auto it = keep.begin();
        x->setLayerID(it->first);
        x->setID(it->second);
        for (++it; it != keep.end(); ++it) {
            x->getCommonFIDs().push_back(it->first);
            x->getCommonFIDs().push_back(it->second);
        }
    };
    for (TopoArc* c : candidates) {
        if (processedArcs.count(c) != 0)
            continue;
        if (c->getCommonFIDs().empty()) {
            processedArcs.insert(c);
            continue;
        }
        NetPolygon* p = nullptr;
        NetPolygon* left = c->getLeftPolygon();
        NetPolygon* right = c->getRightPolygon();
        if (qualifies(left)) {
            // If the left polygon has islands and does not count the arc as its own, the right
            // polygon is taken when the arc is its own.
            if (left->getIslandPolygons().empty() || ownArc(left, c))
                p = left;
            else if (right != nullptr && ownArc(right, c))
                p = right;
        } else if (qualifies(right)) {
            p = right;
        }
        if (p == nullptr) {
            processedArcs.insert(c);
            continue;
        }
        int featureId = -1;
        int layerId = -1;
        if (TopologyEntityBuild::searchNetPolygonEntityInfo(p, featureId, layerId)) {
            int otherFeature = -1;
            int otherLayer = -1;
            // Split layer pairs are stripped if the second search also succeeds or if the entity
            // found lies outside the split layers. Otherwise the arcs are just marked as done.
            const bool stripping =
                TopologyEntityBuild::searchNetPolygonEntityInfo1(p, featureId, layerId, otherFeature, otherLayer) ||
                splitLayers.count(layerId) == 0;
            for (TopoArc* x : p->getTopoArcs()) {
                if (isSplitArc(x))
                    continue;
                if (stripping)
                    strip(x);
                processedArcs.insert(x);
            }
            processedPolygons.insert(p);
            continue;
        }
        AlgorithmVectorT<int> featureIds;
        AlgorithmVectorT<int> layerIds;
        if (!TopologyEntityBuild::searchArcsEntityInfos(p->getTopoArcs(), featureIds, layerIds))
            continue;
        // There is no break, so the last entity outside the split layers wins: layers {3, 5, 6}
        // with split layer 3 choose index 2. Without such an entity the polygon stays unchanged.
        int chosen = -1;
        for (std::size_t k = 0; k < layerIds.size() && k < featureIds.size(); ++k)
            if (splitLayers.count(layerIds[k]) == 0)
                chosen = static_cast<int>(k);
        if (chosen < 0)
            continue;
        for (TopoArc* x : p->getTopoArcs()) {
            if (isSplitArc(x))
                continue;
            // The chosen pair is appended in the order layer, feature, which the readers of these
            // lists expect.
            x->getCommonFIDs().push_back(layerIds[chosen]);
            x->getCommonFIDs().push_back(featureIds[chosen]);
            processedArcs.insert(x);
        }
        processedPolygons.insert(p);
    }
    return true;
}

// Chooses split arcs in two passes: by the split nodes at their ends, then by the cloned polygons
// they run through. Both depend on insertToSplitNodesRTree having recorded the layer's polygons.
// Results are appended to out, which is not cleared.
bool PolygonSplitAggregate::cacTrueSplitArcs(ArcList& out)
{
    if (m_topology == nullptr || m_topology->getTopoArcs().empty())
        return false;
    auto splitNodeAt = [&](const TopoNode* node) {
        const double xy[2] = {node->getPoint().getX(), node->getPoint().getY()};
        // A search rectangle of no size finds nodes recorded at these exact coordinates.
        return !m_splitNodesRTree.searchRect(xy, xy).empty();
    };
    for (TopoArc* arc : m_topology->getTopoArcs()) {
        if (!isSplitArc(arc) || arc->getStartNode() == nullptr || arc->getEndNode() == nullptr)
            continue;
        const bool atStart = splitNodeAt(arc->getStartNode());
        const bool atEnd = splitNodeAt(arc->getEndNode());
        // An arc between two recorded split nodes is not chosen in this pass; the polygon pass
        // below may still pick it.
        if (atStart && atEnd)
            continue;
        if (!atStart && !atEnd) {
            out.push_back(arc);
            continue;
        }
        // With one end on a split node, the arc counts if exactly two arcs meet at its other end.
        const TopoNode* free = atStart ? arc->getEndNode() : arc->getStartNode();
        if (free->getArcSpokes().size() == 2)
            out.push_back(arc);
    }
    for (const Geometries::Geometry* copy : m_untrueSplitPolygons) {
        if (copy == nullptr)
            continue;
        PreparedPtr prepared(GeometryPreparedAlgo::create(copy));
        if (!prepared)
            continue;
        std::vector<TopoArc*> inside;
        // The envelope search is a rough filter; the prepared polygon decides below.
        for (TopoArc* arc : m_topology->searchTopoArcs(copy->getEnvelope())) {
            if (!isSplitArc(arc) || arc->getLineString() == nullptr)
                continue;
            Geometries::GeoVectorT<Point> points;
            Algorithm::GeometryInteriorPointExtractor::extractGeometryDelegatePoint(arc->getLineString(), points);
            if (points.empty())
                continue;
            // A representative point of the arc is tested instead of the whole line, so an arc
            // that merely touches the border elsewhere still counts as inside. The point is
            // destroyed right after the test.
            Geometries::Point* point = Geometries::GeometryFactory::createPoint(points[0]);
            const bool contained = GeometryPreparedAlgo::preparedcontains(prepared.get(), point);
            Geometries::GeometryFactory::destoryGeometry(point);
            if (contained)
                inside.push_back(arc);
        }
        if (inside.size() == 1) {
            out.push_back(inside.front());
        } else if (inside.size() > 1) {
            // Of several arcs inside one polygon the two longest are taken: lengths 4, 9 and 7
            // give 9 and 7. The stable sort keeps the search order among equal lengths.
            std::stable_sort(inside.begin(), inside.end(), [](const TopoArc* a, const TopoArc* b) {
                return a->getLineString()->getLength() > b->getLineString()->getLength();
            });
            out.push_back(inside[0]);
            out.push_back(inside[1]);
        }
    }
    return !out.empty();
}

} // namespace CartoKernel
} // namespace Vel
