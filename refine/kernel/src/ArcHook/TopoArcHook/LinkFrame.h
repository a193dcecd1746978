#ifndef VEL_REFINEKERNEL_ARCHOOKLINKFRAME_H
#define VEL_REFINEKERNEL_ARCHOOKLINKFRAME_H

// What the link passes of the arc hook share: dangles and their far nodes,
// the anchor-partner pairs merged into groups, the link arcs, the tests a
// link must pass before it is made (far nodes, crossings), the break nodes
// and the guard of stalled sweeps.

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/TopoSerial.h>
#include <Geometries/Point.h>

#include <cstddef>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace Vel {
namespace Geometries {
class LineString;
} // namespace Geometries
namespace Algorithm {
class Topology;
} // namespace Algorithm

namespace RefineKernel {
namespace ArcHookLinks {

typedef Algorithm::TopoSerialSet<Algorithm::TopoNode> LinkNodeSet;
// Anchor -> {anchor, its chosen partner}, in creation order of the anchors.
typedef std::map<Algorithm::TopoNode*, LinkNodeSet, Algorithm::TopoSerialLess> LinkPairMap;
typedef std::vector<Algorithm::TopoNode*> LinkGroup;

// The arc's node other than the given one.
inline Algorithm::TopoNode* farNodeOf(const Algorithm::TopoArc* arc, const Algorithm::TopoNode* node)
{
    return arc->getStartNode() == node ? arc->getEndNode() : arc->getStartNode();
}

// The arc of a dangle (a node of one spoke whose arc is not closed), else
// null.
inline Algorithm::TopoArc* dangleArcOf(const Algorithm::TopoNode* node)
{
    if (node == nullptr || node->getArcSpokeSize() != 1)
        return nullptr;
    Algorithm::TopoArc* arc = node->getSpoke(0);
    if (arc == nullptr || arc->getStartNode() == arc->getEndNode() || arc->getPointsCount() < 2)
        return nullptr;
    return arc;
}

inline double squaredDistance(const Algorithm::TopoNode* a, const Algorithm::TopoNode* b)
{
    return Geometries::Point::Distance(a->getPoint(), b->getPoint(), false);
}

// Distance of the line's end points over its length: 1 for a straight
// line, 0 for a missing or empty one.
double chordRatio(const Geometries::LineString* line);

// The sets of the pair map merged wherever they share a node: each node in
// exactly one group, its members and the groups in creation order.
std::vector<LinkGroup> buildLinkGroups(const LinkPairMap& pairs);

// A new arc from a's point to b's point with every property of the
// template (ids, layer, attribute, flag byte, feature and name lists),
// linked to no node or face yet: the caller hands it to the topology.
Algorithm::TopoArc* makeLinkArc(const Algorithm::TopoArc* templateArc, const Algorithm::TopoNode* a,
                                const Algorithm::TopoNode* b);

// Of two arms at the node, the one at the smaller angle to the direction
// of the reference point is the right-angle arm when within the first
// limit of a right angle, and the other must stand straight against that
// direction within the second (both limits strict). False for a missing
// arm or one of fewer than two vertices.
bool splitRightAngleStraight(const Algorithm::TopoNode* node, const Geometries::Point& reference,
                             Algorithm::TopoArc* first, Algorithm::TopoArc* second, double rightLimit,
                             double straightLimit, Algorithm::TopoArc*& right, Algorithm::TopoArc*& straight);

// Two dangles hanging from one far node that lies nearer than the limit
// to p fail: the link would close a small loop through that node.
bool passesFarNodeTestTwoDangles(const Algorithm::TopoNode* p, const Algorithm::TopoNode* q,
                                 double squaredLimit);
// The dangle (the one of one spoke, q when both have one; p's first arc
// when neither has one) fails when its far node is also the far node of
// one of the other node's arcs and lies nearer than the limit to the
// dangle.
bool passesFarNodeTestDangleNode(const Algorithm::TopoNode* p, const Algorithm::TopoNode* q,
                                 double squaredLimit);

// The crossing test of a link from p to q: it fails when the segment meets
// an arc other than those at p and q, or, shortened by 1% at both ends,
// meets one of those. One scratch line serves every test of a pass.
class LinkCrossingTest {
public:
    explicit LinkCrossingTest(Algorithm::Topology* topology);
    ~LinkCrossingTest();
    LinkCrossingTest(const LinkCrossingTest&) = delete;
    LinkCrossingTest& operator=(const LinkCrossingTest&) = delete;

    bool passes(const Algorithm::TopoNode* p, const Algorithm::TopoNode* q);

private:
    Algorithm::Topology* m_topology;
    Geometries::LineString* m_scratch;
    std::vector<Algorithm::TopoArc*> m_found;
};

// The points of the break nodes (or of the nodes a pass linked or left):
// a node hits the index when its point is one of them, which is what a
// search with the point's degenerate box finds.
class BreakNodeIndex {
public:
    BreakNodeIndex() = default;
    explicit BreakNodeIndex(const Algorithm::AlgorithmVectorT<Algorithm::TopoNode*>& breakNodes);
    void insert(const Geometries::Point& p) { m_points.emplace(p.getX(), p.getY()); }
    bool hits(const Geometries::Point& p) const;
    bool empty() const { return m_points.empty(); }

private:
    std::set<std::pair<double, double> > m_points;
};

// The guard of sweeps that keep making as many links as the sweep before:
// the tenth such sweep of a pass (counted over the whole pass) ends it,
// its links unmade.
class LinkStallGuard {
public:
    // False when the sweep with this many new links is to end the pass.
    bool admit(std::size_t links)
    {
        if (links == m_previous && ++m_stalls >= kStallLimit)
            return false;
        m_previous = links;
        return true;
    }

private:
    static constexpr std::size_t kStallLimit = 10;
    std::size_t m_previous = 0;
    std::size_t m_stalls = 0;
};

// The new link arcs of a sweep: released unless handed over, so that
// links a sweep does not insert never leak.
class LinkArcs {
public:
    LinkArcs() = default;
    ~LinkArcs() { release(); }
    LinkArcs(const LinkArcs&) = delete;
    LinkArcs& operator=(const LinkArcs&) = delete;

    void add(Algorithm::TopoArc* arc) { m_arcs.push_back(arc); }
    bool empty() const { return m_arcs.empty(); }
    std::size_t size() const { return m_arcs.size(); }
    // The arcs for the topology's insertion, which takes them.
    Algorithm::AlgorithmVectorT<Algorithm::TopoArc*>& arcs() { return m_arcs; }
    void handedOver() { m_arcs.clear(); }
    void release()
    {
        for (Algorithm::TopoArc*& arc : m_arcs)
            Algorithm::TopoArc::destroyArc(arc);
        m_arcs.clear();
    }

private:
    Algorithm::AlgorithmVectorT<Algorithm::TopoArc*> m_arcs;
};

} // namespace ArcHookLinks
} // namespace RefineKernel
} // namespace Vel

#endif
