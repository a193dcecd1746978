// Ties point features to the topology: each simple node to the arc it lies
// on, or else to the net polygon it lies in.

#include <Algorithm/topology/Topology.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/geom/OwnedGeometry.h>
#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/SimpleTopoNode.h>
#include <Algorithm/topology/TopoArc.h>
#include <Geometries/Polygon.h>

#include <Geometries/GeometryFactory.h>

#include "topology/Topology/RingCache.h"
#include "topology/TopologyListSlots.h"

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <unordered_set>

namespace Vel {
namespace Algorithm {

using Geometries::Envelope;
using Geometries::Point;
using Geometries::Polygon;

// A point hits a line exactly when it hits one of its segments, and only a
// segment whose box meets the point's box grown by the tolerance can be hit.
// For long arcs the segments are indexed once per run and each candidate is
// put to the hit test on its own, so that many points near one long arc do
// not rescan (or re-index) the whole line for every point.
class Topology::ArcSegmentCache {
public:
    // Gives the scratch line its two points up front, because hit overwrites points 0 and 1 in
    // place and never appends.
    ArcSegmentCache() : m_segment(Geometries::GeometryFactory::createLineString())
    {
        m_segment->appendPoint(0.0, 0.0);
        m_segment->appendPoint(0.0, 0.0);
    }
    ArcSegmentCache(const ArcSegmentCache&) = delete;
    ArcSegmentCache& operator=(const ArcSegmentCache&) = delete;

    // Answers as hitLine on the whole line would, but for a long line puts only the segments near
    // p to the test, one at a time, through the scratch segment.
    bool hit(const Geometries::LineString* line, const Point& p, double tolerance, double fuzzy)
    {
        // A line of 64 vertices is tested whole; one of 65 gets a tree of its 64 segments.
        if (line->getPointsCount() <= kDirectVertices)
            return hitLine(line, p, tolerance, fuzzy);
        SegmentTree& tree = treeOf(line);
        // With a tolerance of 0, as buildSimpleNodeTopo passes, this box shrinks to the point
        // itself.
        const double min[2] = {p.getX() - tolerance, p.getY() - tolerance};
        const double max[2] = {p.getX() + tolerance, p.getY() + tolerance};
        std::vector<unsigned long long> candidates = tree.searchRect(min, max);
        // Candidates are tried in their order along the line, so the sequence of tests doesn't
        // depend on how the tree lists them.
        std::sort(candidates.begin(), candidates.end());
        for (unsigned long long k : candidates) {
            // Vertex k + 1 exists for every candidate, since treeOf stores k only while k + 1 is
            // below the point count.
            m_segment->getPoint(0) = Point(line->getPoint(k).getX(), line->getPoint(k).getY());
            m_segment->getPoint(1) = Point(line->getPoint(k + 1).getX(), line->getPoint(k + 1).getY());
            if (hitLine(m_segment.get(), p, tolerance, fuzzy))
                return true;
        }
        return false;
    }

    // Static so that a search without a cache runs the very same test with the same flags.
    static bool hitLine(const Geometries::LineString* line, const Point& p, double tolerance, double fuzzy)
    {
        return GeometryAlgorithm::hitOutline(line, p, tolerance, nullptr, nullptr, nullptr, false, true, false,
                                             fuzzy);
    }

private:
    // Each entry holds the index of its segment's first vertex.
    typedef RTree<unsigned long long, double, 2, double, 8, 4> SegmentTree;
    static const std::uint64_t kDirectVertices = 64;

    // Builds the tree on the first request for a line and reuses it afterwards. The key is the
    // line's address and nothing refreshes an entry, so a line must stay alive and unedited as
    // long as the cache is used.
    SegmentTree& treeOf(const Geometries::LineString* line)
    {
        std::unique_ptr<SegmentTree>& tree = m_trees[line];
        if (!tree) {
            tree = std::make_unique<SegmentTree>();
            // Written as k + 1 < count because the count less one would wrap around for an empty
            // line if unsigned.
            for (std::uint64_t k = 0; k + 1 < line->getPointsCount(); ++k) {
                const Point& a = line->getPoint(k);
                const Point& b = line->getPoint(k + 1);
                // A segment may run either way: from (5, 1) to (2, 4) its box is (2, 1) to (5, 4).
                const double min[2] = {std::min(a.getX(), b.getX()), std::min(a.getY(), b.getY())};
                const double max[2] = {std::max(a.getX(), b.getX()), std::max(a.getY(), b.getY())};
                tree->insertRect(min, max, k);
            }
        }
        return *tree;
    }

    // Overwritten for every candidate, so one cache can't serve two calls of hit at once.
    OwnedGeometry<Geometries::LineString> m_segment;
    std::unordered_map<const Geometries::LineString*, std::unique_ptr<SegmentTree> > m_trees;
};

// Ties every node anew. Mode 0 never reads the update info, so an empty one will do.
void Topology::buildSimpleNodeTopo()
{
    const ListEditPause pause(*this);
    const TopoUpdateInfo none;
    buildSimpleNodeTopo(none, 0);
}

// Mode 0 or below takes every node; mode 1 takes the nodes whose arc or polygon is listed as
// removed; mode 2 and above adds the nodes tied to neither. Above mode 0 both removed lists are
// dereferenced and must not be null.
void Topology::buildSimpleNodeTopo(const TopoUpdateInfo& info, signed char mode)
{
    if (m_simpleNodes.empty())
        return;

    TopoSerialSet<SimpleTopoNode> selected;
    if (mode <= 0) {
        for (SimpleTopoNode* node : m_simpleNodes)
            if (node != nullptr)
                selected.insert(node);
    } else {
        if (!info.removedArcs->empty() || !info.removedNetPolygons->empty()) {
            // Pointers are only compared here: the removed entities may
            // already be gone.
            std::unordered_set<const void*> arcs(info.removedArcs->begin(), info.removedArcs->end());
            std::unordered_set<const void*> polygons(info.removedNetPolygons->begin(),
                                                     info.removedNetPolygons->end());
            for (SimpleTopoNode* node : m_simpleNodes) {
                if (node == nullptr)
                    continue;
                if (node->getRelateArc() != nullptr && arcs.count(node->getRelateArc()) != 0)
                    selected.insert(node);
                else if (node->getRelatePolygon() != nullptr && polygons.count(node->getRelatePolygon()) != 0)
                    selected.insert(node);
            }
        }
        // A node without any relation can't match a removed entity, so the pass above misses it,
        // yet a changed topology may now have an arc or face for it.
        if (mode >= 2) {
            for (SimpleTopoNode* node : m_simpleNodes)
                if (node != nullptr && node->getRelateArc() == nullptr && node->getRelatePolygon() == nullptr)
                    selected.insert(node);
        }
    }

    // Lives for this run only; the loop below sets relations of nodes and edits no arc's line, so
    // the cached trees stay valid.
    ArcSegmentCache cache;
    const RingCacheScope ringCache(*this);
    for (SimpleTopoNode* node : selected) {
        // An arc takes precedence: the polygon search runs only when no arc is hit, and setting
        // one relation clears the other.
        TopoArc* arc = findTopoArcContainPoint(node, 0.0, &cache);
        if (arc != nullptr) {
            node->setRelateArc(arc);
            node->setRelatePolygon(nullptr);
        } else if (m_topoBuilded) {
            // A miss counts only once m_topoBuilded is set; before that the node keeps both
            // relations as they were. The polygon may come back null, which leaves the node tied
            // to nothing and open to a later mode 2 run.
            node->setRelateArc(nullptr);
            node->setRelatePolygon(findNetPolygonContainPoint(node));
        }
    }
}

TopoArc* Topology::findTopoArcContainPoint(const SimpleTopoNode* node, double tolerance)
{
    return findTopoArcContainPoint(node, tolerance, nullptr);
}

// Returns the first arc hit in the order the tree lists them, not the nearest; where several arcs
// meet at the point, any of them may be the answer. Null if none is hit.
TopoArc* Topology::findTopoArcContainPoint(const SimpleTopoNode* node, double tolerance, ArcSegmentCache* cache)
{
    if (node == nullptr)
        return nullptr;
    const Point& p = node->getPoint();
    const double min[2] = {p.getX() - tolerance, p.getY() - tolerance};
    const double max[2] = {p.getX() + tolerance, p.getY() + tolerance};
    // Must come before the search, which reads m_arcTree directly.
    ensureArcIndex();
    for (TopoArc* arc : m_arcTree.searchRect(min, max)) {
        if (arc == nullptr || arc->getLineString() == nullptr)
            continue;
        const bool hit = cache != nullptr ? cache->hit(arc->getLineString(), p, tolerance, m_parameters.fuzzyTolerance)
                                          : ArcSegmentCache::hitLine(arc->getLineString(), p, tolerance,
                                                                     m_parameters.fuzzyTolerance);
        if (hit)
            return arc;
    }
    return nullptr;
}

// Collects the faces whose index entries meet the point, sorts them innermost first and returns
// the first that really contains it, or null.
NetPolygon* Topology::findNetPolygonContainPoint(const SimpleTopoNode* node)
{
    if (node == nullptr)
        return nullptr;
    const Point& p = node->getPoint();
    const double corner[2] = {p.getX(), p.getY()};
    std::vector<NetPolygon*> faces = searchFaceEntries(corner, corner);
    // A face nested in another comes first; of faces with the same top and
    // bottom the older one, whatever order the tree lists them in.
    std::sort(faces.begin(), faces.end(), [](const NetPolygon* a, const NetPolygon* b) {
        // A nested face can't reach higher than the one around it: with spans in y of 2 to 6
        // inside 0 to 10, the top at 6 sorts first.
        if (a->getEnvelope().getMaxY() != b->getEnvelope().getMaxY())
            return a->getEnvelope().getMaxY() < b->getEnvelope().getMaxY();
        // With equal tops the higher bottom wins: 4 to 10 comes before 0 to 10.
        if (a->getEnvelope().getMinY() != b->getEnvelope().getMinY())
            return a->getEnvelope().getMinY() > b->getEnvelope().getMinY();
        return a->getSerial() < b->getSerial();
    });
    // Meeting the index box only makes a face a candidate, so each is tested exactly, and the
    // sorted order decides between several that contain the point.
    for (NetPolygon* face : faces)
        if (faceContainsPoint(face, p))
            return face;
    return nullptr;
}

} // namespace Algorithm
} // namespace Vel
