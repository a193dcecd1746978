#include <CartoKernel/building/BuildingHierarchicalCluster.h>

#include <CartoKernel/building/ConvexPartSeparation.h>

#include "../aggregate/GapTriangles.h"
#include "../narrow/PolygonNarrowExtract/UnionFind.h"
#include "CornerSources.h"
#include "SourceGroups.h"

#include <Algorithm/interiorpoint/GeometryInteriorPointExtractor.h>
#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Algorithm/triangulate/TriTopoArc.h>
#include <Algorithm/triangulate/TriTopoNode.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Polygon.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <queue>
#include <unordered_map>
#include <utility>

namespace Vel {
namespace CartoKernel {

using Algorithm::DelaunayTopology;
using Algorithm::TriTopoArc;
using Algorithm::TriTopoNode;
using Algorithm::TriTopoPolygon;
using Geometries::Geometry;
using Geometries::GeometryFactory;
using Geometries::Polygon;

namespace {

const double kInteriorBalance = 0.65;
const double kInteriorConvexity = 0.85;
const double kMissingWidthOffset = 10.0;
const unsigned char kTreeEdge = 1;
const unsigned char kOtherEdge = 0;

// The distinct source indices at the corners of a triangle, ascending.
std::vector<std::uint64_t> cornerSources(const TriTopoPolygon* triangle, std::size_t sourceCount)
{
    std::vector<std::uint64_t> out;
    appendCornerSources(triangle, sourceCount, out);
    keepDistinct(out);
    return out;
}

// An interior point of a polygon, or of the largest polygon of a
// multipolygon; null for anything else or when none can be found.
Geometries::Point* buildingPoint(const Geometry* geometry)
{
    const Polygon* polygon = nullptr;
    if (geometry->getGeometryType() == Geometries::GeometryType_Polygon) {
        polygon = static_cast<const Polygon*>(geometry);
    } else if (geometry->getGeometryType() == Geometries::GeometryType_MultiPolygon) {
        const auto* multi = static_cast<const Geometries::MultiPolygon*>(geometry);
        double best = -1.0;
        for (std::uint64_t k = 0; k < multi->getCount(); ++k) {
            const Polygon* member = multi->getPolygon(k);
            const double area = member == nullptr ? -1.0 : std::fabs(member->getAera());
            if (area > best) {
                best = area;
                polygon = member;
            }
        }
    }
    if (polygon == nullptr)
        return nullptr;
    double noAngle = -1.0;
    return Algorithm::GeometryInteriorPointExtractor::extractGeometryInteriorPoint(polygon, noAngle,
                                                                                   kInteriorBalance,
                                                                                   kInteriorConvexity);
}

std::pair<int, int> orderedPair(int a, int b) { return a < b ? std::make_pair(a, b) : std::make_pair(b, a); }

// The positions 0..n-1 of the weights in the order of a stable sort by
// weight. The weights are turned into unsigned keys of the same order and
// sorted by a least-significant-digit radix sort, which is stable by
// construction; digits every key shares are skipped. A weight that is not
// a number has no place in such keys: then a comparison sort decides.
void stableOrderByWeight(const std::vector<double>& weights, std::vector<std::uint32_t>& order)
{
    const std::size_t n = weights.size();
    order.resize(n);
    if (n == 0)
        return;
    for (const double w : weights) {
        if (std::isnan(w)) {
            for (std::size_t k = 0; k < n; ++k)
                order[k] = static_cast<std::uint32_t>(k);
            std::stable_sort(order.begin(), order.end(),
                             [&weights](std::uint32_t a, std::uint32_t b) { return weights[a] < weights[b]; });
            return;
        }
    }
    // Key and position side by side, so that each pass writes one stream
    // per bucket; the counts of every digit come from one read of the keys.
    struct Item {
        std::uint64_t key;
        std::uint32_t position;
    };
    constexpr int kDigitBits = 11;
    constexpr int kPasses = (64 + kDigitBits - 1) / kDigitBits;
    constexpr std::size_t kBuckets = std::size_t{1} << kDigitBits;
    std::vector<Item> items(n);
    std::vector<std::uint32_t> counts(kPasses * kBuckets, 0);
    for (std::size_t k = 0; k < n; ++k) {
        const double w = weights[k] == 0.0 ? 0.0 : weights[k]; // -0 sorts with +0
        std::uint64_t bits;
        std::memcpy(&bits, &w, sizeof bits);
        const std::uint64_t key = (bits >> 63) != 0 ? ~bits : bits | (std::uint64_t{1} << 63);
        items[k] = {key, static_cast<std::uint32_t>(k)};
        for (int pass = 0; pass < kPasses; ++pass)
            ++counts[pass * kBuckets + ((key >> (pass * kDigitBits)) & (kBuckets - 1))];
    }
    std::vector<Item> sorted(n);
    for (int pass = 0; pass < kPasses; ++pass) {
        const int shift = pass * kDigitBits;
        std::uint32_t* count = counts.data() + pass * kBuckets;
        if (count[(items[0].key >> shift) & (kBuckets - 1)] == n)
            continue;
        std::uint32_t sum = 0;
        for (std::size_t d = 0; d < kBuckets; ++d) {
            const std::uint32_t here = count[d];
            count[d] = sum;
            sum += here;
        }
        for (const Item& item : items)
            sorted[count[(item.key >> shift) & (kBuckets - 1)]++] = item;
        items.swap(sorted);
    }
    for (std::size_t k = 0; k < n; ++k)
        order[k] = items[k].position;
}

} // namespace

void BuildingHierarchicalCluster::TopologyRelease::operator()(DelaunayTopology* topology) const
{
    DelaunayTopology::destroy(topology);
}

BuildingHierarchicalCluster::BuildingHierarchicalCluster() = default;

BuildingHierarchicalCluster::~BuildingHierarchicalCluster()
{
    reset();
}

DelaunayTopology& BuildingHierarchicalCluster::topology()
{
    if (!m_delaunayTopology)
        m_delaunayTopology.reset(DelaunayTopology::create());
    return *m_delaunayTopology;
}

void BuildingHierarchicalCluster::reset()
{
    if (m_delaunayTopology)
        m_delaunayTopology->clear(true);
    for (std::size_t k = 0; k < m_sourceGeometries.size(); ++k)
        GeometryFactory::destoryGeometry(m_sourceGeometries[k]);
    m_sourceGeometries.clear();
}

void BuildingHierarchicalCluster::addGeometry(const Geometry* geometry)
{
    if (geometry == nullptr)
        return;
    // A footprint the densification cannot take (a point, an empty ring) is
    // kept as it is, so that later footprints keep their positions.
    Geometry* copy = densifiedCopy(geometry, m_regionThreshold);
    if (copy != nullptr)
        m_sourceGeometries.push_back(copy);
}

void BuildingHierarchicalCluster::getClusterResult(
    Algorithm::AlgorithmVectorT<Algorithm::AlgorithmVectorT<std::uint64_t>>& clusters) const
{
    clusters.clear();
    for (const std::vector<std::uint64_t>& cluster : m_clusters) {
        Algorithm::AlgorithmVectorT<std::uint64_t> list;
        for (std::uint64_t index : cluster)
            list.push_back(index);
        clusters.push_back(list);
    }
}

void BuildingHierarchicalCluster::aggregatePolygons(double distanceScale)
{
    double distance = m_regionThreshold * distanceScale;
    if (distance == 0.0)
        distance = m_regionThreshold;
    DelaunayTopology& tin = topology();
    const std::size_t count = m_sourceGeometries.size();
    for (std::size_t i = 0; i < count; ++i)
        tin.addGeometry(m_sourceGeometries[i], static_cast<double>(i), true, false);
    tin.buildDelaunayTopology(Algorithm::Delaunay::DelaunayType_ConstrainedHull, true, nullptr);
    for (std::size_t i = 0; i < count; ++i)
        tin.setTriangleFlagInGeometry(m_sourceGeometries[i], false, false);

    SourceGroups groups(count);
    const DelaunayTopology::TriTopoPolygonList& triangles = tin.getTriTopoPolygons();
    for (std::size_t t = 0; t < triangles.size(); ++t) {
        TriTopoPolygon* triangle = triangles[t];
        if (!triangle->getFlag())
            continue;
        if (distance > 0.0 && triangle->getAverageLength() > distance) {
            triangle->setFlag(false);
            continue;
        }
        const std::vector<std::uint64_t> sources = cornerSources(triangle, count);
        if (sources.size() >= 2)
            groups.join(sources, SourceGroups::Receiver::kEarliestGroup, t);
    }

    m_clusters.clear();
    for (SourceGroups::Group& group : groups.groups())
        m_clusters.push_back(std::move(group.sources));
    for (std::uint64_t i = 0; i < count; ++i)
        if (!groups.hasGroup(i))
            m_clusters.push_back({i});
}

void BuildingHierarchicalCluster::clusterPolygons(int weightMode, int clusterCount)
{
    DelaunayTopology& tin = topology();
    const std::size_t nodeBase = static_cast<std::size_t>(tin.getTriTopoNodeSize());
    // A source without an interior point adds no node: nodes are mapped
    // back to their sources so that node IDs stay source indices.
    std::vector<int> nodeSource;
    for (std::size_t i = 0; i < m_sourceGeometries.size(); ++i) {
        Geometries::Point* point = m_sourceGeometries[i] == nullptr ? nullptr : buildingPoint(m_sourceGeometries[i]);
        if (point == nullptr)
            continue;
        tin.addGeometry(point, static_cast<double>(i), true, false);
        GeometryFactory::destoryGeometry(point);
        nodeSource.push_back(static_cast<int>(i));
    }
    tin.buildDelaunayTopology(Algorithm::Delaunay::DelaunayType_ConstrainedHull, true, nullptr);
    for (std::size_t k = 0; k < nodeSource.size() && nodeBase + k < tin.getTriTopoNodeSize(); ++k)
        tin.getTriTopoNode(nodeBase + k)->setID(nodeSource[k]);

    if (weightMode == kWeightLength) {
        for (std::size_t e = 0; e < tin.getTriTopoArcSize(); ++e)
            tin.getTriTopoArc(e)->setAttribute(tin.getTriTopoArc(e)->getArcLength());
    } else if (weightMode == kWeightConvexSeparation) {
        cacConvexPartWeights(tin, m_sourceGeometries);
    } else if (weightMode == kWeightBridgeWidth) {
        weighByBridgeWidth();
    }
    getTinMST(clusterCount);
}

void BuildingHierarchicalCluster::weighByBridgeWidth()
{
    const std::size_t count = m_sourceGeometries.size();
    DelaunayTopology outlines;
    for (std::size_t i = 0; i < count; ++i)
        outlines.addGeometry(m_sourceGeometries[i], static_cast<double>(i), true, false);
    outlines.buildDelaunayTopology(Algorithm::Delaunay::DelaunayType_ConstrainedHull, true, nullptr);
    for (std::size_t i = 0; i < count; ++i)
        outlines.setTriangleFlagInGeometry(m_sourceGeometries[i], false, false);

    // The width of the gap between a pair is the mean length of the edges
    // of the gap triangles spanning it (each edge counted once).
    std::map<std::pair<int, int>, std::vector<const TriTopoPolygon*>> pairTriangles;
    for (const TriTopoPolygon* triangle : outlines.getTriTopoPolygons()) {
        if (!triangle->getFlag())
            continue;
        const std::vector<std::uint64_t> sources = cornerSources(triangle, count);
        if (sources.size() == 2)
            pairTriangles[orderedPair(static_cast<int>(sources[0]), static_cast<int>(sources[1]))].push_back(
                triangle);
    }
    std::map<std::pair<int, int>, double> widths;
    double largest = 0.0;
    for (const auto& entry : pairTriangles) {
        std::vector<const TriTopoArc*> arcs;
        for (const TriTopoPolygon* triangle : entry.second)
            for (unsigned long long k = 0; k < triangle->getArcsSize(); ++k)
                if (triangle->getArc(k) != nullptr)
                    arcs.push_back(triangle->getArc(k));
        std::sort(arcs.begin(), arcs.end(), std::less<const TriTopoArc*>());
        arcs.erase(std::unique(arcs.begin(), arcs.end()), arcs.end());
        double sum = 0.0;
        for (const TriTopoArc* arc : arcs)
            sum += arc->getArcLength();
        const double width = arcs.empty() ? 0.0 : sum / static_cast<double>(arcs.size());
        widths[entry.first] = width;
        largest = std::max(largest, width);
    }

    DelaunayTopology& tin = *m_delaunayTopology;
    for (std::size_t e = 0; e < tin.getTriTopoArcSize(); ++e) {
        TriTopoArc* arc = tin.getTriTopoArc(e);
        double weight = largest + kMissingWidthOffset;
        if (arc->getStartNode() != nullptr && arc->getEndNode() != nullptr) {
            const auto found = widths.find(orderedPair(arc->getStartNode()->getID(), arc->getEndNode()->getID()));
            if (found != widths.end())
                weight = found->second;
        }
        arc->setAttribute(weight);
    }
}

void BuildingHierarchicalCluster::getTinMST(int clusterCount)
{
    DelaunayTopology& tin = *m_delaunayTopology;
    const std::size_t arcCount = static_cast<std::size_t>(tin.getTriTopoArcSize());
    const std::size_t nodeCount = static_cast<std::size_t>(tin.getTriTopoNodeSize());
    const std::size_t sourceCount = m_sourceGeometries.size();

    // The edges read once into flat arrays: weight and the slots of the two
    // nodes, a node's slot being its ID (its source index) or, for a node
    // without one, a slot after the sources. 32-bit slots and edge numbers
    // keep the arrays (and the pages they touch) small. The arcs and their
    // nodes lie scattered on the heap: the arcs a few steps ahead are
    // fetched early so that reading them does not wait on memory.
    std::vector<double> weight(arcCount);
    std::vector<std::uint32_t> ends(2 * arcCount);
    std::unordered_map<const TriTopoNode*, std::uint32_t> otherSlots;
    auto slotOf = [&](const TriTopoNode* node) {
        const int id = node == nullptr ? -1 : node->getID();
        if (id >= 0 && static_cast<std::size_t>(id) < sourceCount)
            return static_cast<std::uint32_t>(id);
        return otherSlots.emplace(node, static_cast<std::uint32_t>(sourceCount + otherSlots.size())).first->second;
    };
    const DelaunayTopology::TriTopoArcList& arcs = tin.getTriTopoArcs();
    constexpr std::size_t kArcAhead = 16;
    constexpr std::size_t kNodeAhead = 8;
    for (std::size_t e = 0; e < arcCount; ++e) {
        if (e + kArcAhead < arcCount)
            __builtin_prefetch(arcs[e + kArcAhead], 1);
        if (e + kNodeAhead < arcCount) {
            const TriTopoArc* ahead = arcs[e + kNodeAhead];
            __builtin_prefetch(ahead->getStartNode());
            __builtin_prefetch(ahead->getEndNode());
        }
        TriTopoArc* arc = arcs[e];
        arc->setType(kOtherEdge);
        weight[e] = arc->getAttribute();
        ends[2 * e] = slotOf(arc->getStartNode());
        ends[2 * e + 1] = slotOf(arc->getEndNode());
    }

    // The tree grows from the lightest edge, each time by the lightest edge
    // with exactly one node in the tree, ties going to the earlier edge in
    // the edge list (the order of a stable sort by weight). With that strict
    // order the lightest edge across the tree's border is always an edge of
    // the minimum spanning forest, so the forest is found first (one pass
    // of a union-find over the sorted edges) and the growth, keyed by the
    // position in that order, then runs over the forest's edges alone.
    std::vector<std::size_t> treeArcs;
    if (arcCount > 0) {
        const std::size_t slots = sourceCount + otherSlots.size();
        // Edge numbers in the stable order by weight.
        std::vector<std::uint32_t> order;
        stableOrderByWeight(weight, order);

        UnionFind joined(slots);
        // The forest's edges in the order, each with its two slots.
        std::vector<std::uint32_t> forestArcs;
        std::vector<std::uint32_t> forestEnds;
        forestArcs.reserve(slots);
        forestEnds.reserve(2 * slots);
        for (std::size_t r = 0; r < arcCount; ++r) {
            const std::uint32_t e = order[r];
            const std::size_t a = joined.find(ends[2 * e]);
            const std::size_t b = joined.find(ends[2 * e + 1]);
            if (a == b)
                continue;
            joined.unite(a, b);
            forestArcs.push_back(e);
            forestEnds.push_back(ends[2 * e]);
            forestEnds.push_back(ends[2 * e + 1]);
        }

        // Each slot's forest edges as (forest position, slot at the other
        // end) packed into one word: the forest position orders the edges
        // as the full order does, and the growth needs nothing else.
        const std::size_t forestSize = forestArcs.size();
        std::vector<std::uint32_t> offsets(slots + 1, 0);
        for (std::uint32_t slot : forestEnds)
            ++offsets[slot + 1];
        for (std::size_t s = 0; s < slots; ++s)
            offsets[s + 1] += offsets[s];
        std::vector<std::uint64_t> spokes(2 * forestSize);
        {
            std::vector<std::uint32_t> fill(offsets.begin(), offsets.end() - 1);
            for (std::size_t f = 0; f < forestSize; ++f) {
                const std::uint32_t a = forestEnds[2 * f];
                const std::uint32_t b = forestEnds[2 * f + 1];
                spokes[fill[a]++] = (std::uint64_t{f} << 32) | b;
                spokes[fill[b]++] = (std::uint64_t{f} << 32) | a;
            }
        }

        // A spoke goes onto the heap while its far node is outside the
        // tree, and is passed over if that node has joined the tree by the
        // time the spoke comes up.
        std::priority_queue<std::uint64_t, std::vector<std::uint64_t>, std::greater<std::uint64_t>> around;
        std::vector<char> inTree(slots, 0);
        std::size_t treeNodes = 0;
        auto addNode = [&](std::size_t slot) {
            if (inTree[slot] != 0)
                return;
            inTree[slot] = 1;
            ++treeNodes;
            for (std::size_t k = offsets[slot]; k < offsets[slot + 1]; ++k)
                if (inTree[static_cast<std::uint32_t>(spokes[k])] == 0)
                    around.push(spokes[k]);
        };
        treeArcs.reserve(forestSize);
        const std::size_t first = order[0];
        treeArcs.push_back(first);
        addNode(ends[2 * first]);
        addNode(ends[2 * first + 1]);
        while (treeNodes < nodeCount && !around.empty()) {
            const std::uint64_t spoke = around.top();
            around.pop();
            const std::uint32_t far = static_cast<std::uint32_t>(spoke);
            if (inTree[far] != 0)
                continue;
            treeArcs.push_back(forestArcs[spoke >> 32]);
            addNode(far);
        }
    }

    if (clusterCount > 1) {
        // The tree edges by weight, ties in the order they joined the tree.
        std::vector<double> treeWeight(treeArcs.size());
        for (std::size_t k = 0; k < treeArcs.size(); ++k)
            treeWeight[k] = weight[treeArcs[k]];
        std::vector<std::uint32_t> byWeight;
        stableOrderByWeight(treeWeight, byWeight);
        const std::size_t kept =
            treeArcs.size() - std::min(treeArcs.size(), static_cast<std::size_t>(clusterCount - 1));
        std::vector<std::size_t> lightest(kept);
        for (std::size_t k = 0; k < kept; ++k)
            lightest[k] = treeArcs[byWeight[k]];
        treeArcs.swap(lightest);
    }
    for (std::size_t e : treeArcs)
        arcs[e]->setType(kTreeEdge);

    // The clusters are the sources the kept edges join (an edge's node that
    // is no source joins nothing), in the order of each cluster's first
    // kept edge, then every source no kept edge reaches on its own.
    const std::size_t count = sourceCount;
    constexpr std::uint32_t kNoEdge = ~std::uint32_t{0};
    UnionFind group(count);
    std::vector<std::uint32_t> firstEdge(count, kNoEdge); // of a root
    for (std::size_t k = 0; k < treeArcs.size(); ++k) {
        const std::uint32_t a = ends[2 * treeArcs[k]];
        const std::uint32_t b = ends[2 * treeArcs[k] + 1];
        const bool aSource = a < count;
        const bool bSource = b < count;
        if (!aSource && !bSource)
            continue;
        std::size_t ra = group.find(aSource ? a : b);
        const std::size_t rb = group.find(bSource ? b : a);
        if (ra != rb) {
            // Both have been reached before when they carry an edge number:
            // the joined group keeps the earlier one.
            const std::uint32_t first = std::min(firstEdge[ra], firstEdge[rb]);
            group.unite(ra, rb);
            ra = group.find(ra);
            firstEdge[ra] = first;
        }
        if (firstEdge[ra] == kNoEdge)
            firstEdge[ra] = static_cast<std::uint32_t>(k);
    }
    std::vector<std::pair<std::uint32_t, std::uint32_t>> roots; // first edge, root
    for (std::size_t s = 0; s < count; ++s)
        if (group.find(s) == s && firstEdge[s] != kNoEdge)
            roots.emplace_back(firstEdge[s], static_cast<std::uint32_t>(s));
    std::sort(roots.begin(), roots.end());
    std::vector<std::uint32_t> position(count, kNoEdge); // of a root
    for (std::size_t k = 0; k < roots.size(); ++k)
        position[roots[k].second] = static_cast<std::uint32_t>(k);
    m_clusters.assign(roots.size(), {});
    std::vector<std::uint64_t> alone;
    for (std::size_t s = 0; s < count; ++s) {
        const std::uint32_t at = position[group.find(s)];
        if (at == kNoEdge)
            alone.push_back(s);
        else
            m_clusters[at].push_back(s);
    }
    for (std::uint64_t s : alone)
        m_clusters.push_back({s});
}

} // namespace CartoKernel
} // namespace Vel
