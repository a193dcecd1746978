// The common-arc and common-node neighbours and the connecting arcs of a
// topology polygon.

#include <RefineKernel/PolygonAnalysis/PolygonNeighborStatistics.h>

#include <Algorithm/topology/IslandPolygon.h>
#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/TopoPolygon.h>

#include <set>
#include <vector>

namespace Vel {
namespace RefineKernel {

using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Algorithm::TopoPolygon;

namespace {

// Orders entities by their serial, so every set below iterates in serial order whatever the
// pointer values are, and the result lists inherit that order. Two entities with equal serials
// count as one. The comparison dereferences both pointers, which is why null must be filtered out
// before each insert.
template <class Entity>
struct NeighborSerialLess {
    bool operator()(const Entity* a, const Entity* b) const { return a->getSerial() < b->getSerial(); }
};

typedef std::set<const TopoArc*, NeighborSerialLess<TopoArc> > NeighborArcSet;
typedef std::set<const TopoNode*, NeighborSerialLess<TopoNode> > NeighborNodeSet;
typedef std::set<const TopoPolygon*, NeighborSerialLess<TopoPolygon> > NeighborPolygonSet;

// The islands of a net polygon; none for an island.
const Algorithm::AlgorithmVectorT<Algorithm::IslandPolygon*>* neighborIslandsOf(const TopoPolygon* polygon)
{
    if (polygon->getTopoPolygonType() != TopoPolygon::TopoPolygonType_NetPolygon)
        return nullptr;
    return &static_cast<const Algorithm::NetPolygon*>(polygon)->getIslandPolygons();
}

// Whether the arc bounds the polygon: one of its arcs, or one of its
// islands' arcs (the ring between it and a face inside it).
bool neighborListsArc(const TopoPolygon* polygon, const TopoArc* arc)
{
    if (polygon->containArc(arc))
        return true;
    if (const auto* islands = neighborIslandsOf(polygon)) {
        for (const Algorithm::IslandPolygon* island : *islands) {
            if (island != nullptr && island->containArc(arc))
                return true;
        }
    }
    return false;
}

// The arcs that bound the polygon (its own and its islands', nulls
// skipped) and their end nodes.
void neighborOwnArcsAndNodes(const TopoPolygon* polygon, NeighborArcSet& arcs, NeighborNodeSet& nodes)
{
    // The polygon's own ring comes first and its islands follow, so one loop can treat an outer
    // ring and the rings around enclosed faces alike.
    std::vector<const TopoPolygon*> rings(1, polygon);
    if (const auto* islands = neighborIslandsOf(polygon)) {
        for (const Algorithm::IslandPolygon* island : *islands) {
            if (island != nullptr)
                rings.push_back(island);
        }
    }
    for (const TopoPolygon* ring : rings) {
        for (const TopoArc* arc : ring->getTopoArcs()) {
            if (arc == nullptr)
                continue;
            arcs.insert(arc);
            if (arc->getStartNode() != nullptr)
                nodes.insert(arc->getStartNode());
            if (arc->getEndNode() != nullptr)
                nodes.insert(arc->getEndNode());
        }
    }
}

// Every spoke of the nodes that is not one of the own arcs, once.
NeighborArcSet neighborForeignSpokes(const NeighborArcSet& own, const NeighborNodeSet& nodes)
{
    // Membership in own is decided by serial, as in every set here. A spoke whose two ends are
    // both in nodes is met twice and kept once.
    NeighborArcSet spokes;
    for (const TopoNode* node : nodes) {
        for (std::size_t k = 0; k < node->getArcSpokeSize(); ++k) {
            const TopoArc* spoke = node->getSpoke(k);
            if (spoke != nullptr && own.count(spoke) == 0)
                spokes.insert(spoke);
        }
    }
    return spokes;
}

bool neighborCounts(const TopoPolygon* polygon)
{
    // The null test has to stand first, because isExcluded() reads the polygon's flag without
    // checking the pointer.
    return polygon != nullptr && !PolygonNeighborStatistics::isExcluded(polygon);
}

} // namespace

PolygonNeighborStatistics* PolygonNeighborStatistics::create() { return new PolygonNeighborStatistics(); }

void PolygonNeighborStatistics::destroy(PolygonNeighborStatistics*& statistics)
{
    delete statistics;
    statistics = nullptr;
}

void PolygonNeighborStatistics::reset()
{
    m_topoPolygon = nullptr;
    m_arcNeighbors.clear();
    m_nodeNeighbors.clear();
    m_connectArcs.clear();
}

bool PolygonNeighborStatistics::isExcluded(const TopoPolygon* polygon)
{
    return (polygon->getFlag() & kExcludedFlag) != 0;
}

const PolygonNeighborStatistics::PolygonList& PolygonNeighborStatistics::getNeighborPolygonsWithCommonArc()
{
    // A non-empty list from an earlier call is returned as it stands, so a later change to flags
    // or topology shows only after reset(). An empty result is not remembered and is worked out
    // again on the next call.
    if (!isActive() || !m_arcNeighbors.empty())
        return m_arcNeighbors;
    NeighborArcSet own;
    NeighborNodeSet nodes;
    neighborOwnArcsAndNodes(m_topoPolygon, own, nodes);
    NeighborPolygonSet neighbors;
    for (const TopoArc* arc : own) {
        const TopoPolygon* left = arc->getLeftPolygon();
        const TopoPolygon* right = arc->getRightPolygon();
        // Both sides must count, the analysed polygon included: if it carries the excluded flag
        // itself, none of its arcs yields a neighbour here.
        if (!neighborCounts(left) || !neighborCounts(right))
            continue;
        // When the polygon lies on both sides of the arc, other ends up as the polygon itself and
        // the next test drops it.
        const TopoPolygon* other = left != m_topoPolygon ? left : right;
        // Being named as a side of the arc is not enough: the other polygon must also list the
        // arc, in its own ring or in an island's.
        if (other != m_topoPolygon && neighborListsArc(other, arc))
            neighbors.insert(other);
    }
    for (const TopoPolygon* neighbor : neighbors)
        m_arcNeighbors.push_back(neighbor);
    return m_arcNeighbors;
}

const PolygonNeighborStatistics::PolygonList& PolygonNeighborStatistics::getNeighborPolygonsWithCommonNode()
{
    // Cached in the same way as the common-arc list, but in a separate member, so either getter
    // can be called first.
    if (!isActive() || !m_nodeNeighbors.empty())
        return m_nodeNeighbors;
    NeighborArcSet own;
    NeighborNodeSet nodes;
    neighborOwnArcsAndNodes(m_topoPolygon, own, nodes);
    // The polygon itself and every polygon across one of its arcs.
    NeighborPolygonSet alongArcs;
    for (const TopoArc* arc : own) {
        for (const TopoPolygon* side : {static_cast<const TopoPolygon*>(arc->getLeftPolygon()),
                                        static_cast<const TopoPolygon*>(arc->getRightPolygon())}) {
            if (neighborCounts(side))
                alongArcs.insert(side);
        }
    }
    NeighborPolygonSet neighbors;
    // Suppose A, B, C and D meet in that order around one node and A is analysed. The arcs A|B and
    // D|A put A, B and D into alongArcs. The foreign spokes B|C and C|D then offer B, C and D, and
    // only C remains, as it touches A at the node alone.
    for (const TopoArc* spoke : neighborForeignSpokes(own, nodes)) {
        for (const TopoPolygon* side : {static_cast<const TopoPolygon*>(spoke->getLeftPolygon()),
                                        static_cast<const TopoPolygon*>(spoke->getRightPolygon())}) {
            // Each side is judged by itself, so a spoke with one null or excluded side can still
            // contribute the other, unlike in the common-arc search.
            if (neighborCounts(side) && alongArcs.count(side) == 0)
                neighbors.insert(side);
        }
    }
    for (const TopoPolygon* neighbor : neighbors)
        m_nodeNeighbors.push_back(neighbor);
    return m_nodeNeighbors;
}

// The reference returned is to the member list, so the next call on an active object changes what
// an earlier caller sees through it.
const PolygonNeighborStatistics::ArcList& PolygonNeighborStatistics::getConnectTopoArcs(bool allArcs)
{
    if (!isActive())
        return m_connectArcs;
    // A second call would otherwise list the arcs again after the first
    // call's (or mix two selections): each call gives its own answer.
    m_connectArcs.clear();
    NeighborArcSet own;
    NeighborNodeSet nodes;
    neighborOwnArcsAndNodes(m_topoPolygon, own, nodes);
    for (const TopoArc* spoke : neighborForeignSpokes(own, nodes)) {
        // True for an arc with the same polygon on both sides. Two null sides are equal as well,
        // so the null test keeps such arcs out unless allArcs is set.
        const bool insideOneFace =
            spoke->getLeftPolygon() != nullptr && spoke->getLeftPolygon() == spoke->getRightPolygon();
        if (allArcs || insideOneFace)
            m_connectArcs.push_back(spoke);
    }
    return m_connectArcs;
}

} // namespace RefineKernel
} // namespace Vel
