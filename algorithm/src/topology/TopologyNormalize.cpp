// The even-odd rule over the outer rings of the faces in each shell.

#include <Algorithm/topology/TopologyNormalize.h>

#include <Algorithm/topology/IslandPolygon.h>
#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/index/RTree.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyStandardize.h>
#include <Geometries/Envelope.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>

#include <algorithm>
#include <vector>

namespace Vel {
namespace Algorithm {

using Geometries::Envelope;
using Geometries::LinearRing;

namespace {

// Distance within which a vertex counts as on a ring rather than inside it.
const double kInsideTolerance = 1e-7;

const LinearRing* outerRing(const TopoPolygon* polygon)
{
    const Geometries::Polygon* p = polygon == nullptr ? nullptr : polygon->getPolygon();
    return p == nullptr ? nullptr : p->getExteriorRing();
}

double areaOf(const TopoPolygon* polygon)
{
    const Geometries::Polygon* p = polygon == nullptr ? nullptr : polygon->getPolygon();
    return p == nullptr ? 0.0 : p->getAera();
}

// A vertex other than the closing one lies strictly inside the ring.
bool someVertexInside(const LinearRing* ring, const LinearRing* outer)
{
    const std::uint64_t n = ring->getPointsCount();
    // Written as i + 1 < n because n is unsigned: n - 1 would wrap for an empty ring. A ring of
    // one point has no vertex to test and gives false.
    for (std::uint64_t i = 0; i + 1 < n; ++i)
        if (outer->containPointOnlyIn(ring->getPoint(i), kInsideTolerance))
            return true;
    return false;
}

struct NestRecord {
    const LinearRing* ring;
    Envelope envelope;
    double area;
    NetPolygon* candidate;
};

typedef std::vector<NestRecord> RecordList;

// Largest ring first; each head takes the remaining records it contains.
std::vector<RecordList> group(const RecordList& records)
{
    std::vector<RecordList> groups;
    if (records.size() == 1) {
        groups.push_back(records);
        return groups;
    }
    RecordList ordered(records);
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const NestRecord& a, const NestRecord& b) { return a.area > b.area; });
    // Only records whose envelopes lie in a head's envelope can join it.
    RTree<unsigned long long, double, 2, double, 8, 4> index;
    // The position in ordered serves as the index id, so ordered must not change after the sort; a
    // lower id means a ring at least as large.
    for (std::size_t i = 0; i < ordered.size(); ++i) {
        const double min[2] = {ordered[i].envelope.getMinX(), ordered[i].envelope.getMinY()};
        const double max[2] = {ordered[i].envelope.getMaxX(), ordered[i].envelope.getMaxY()};
        index.insertRect(min, max, i);
    }
    std::vector<bool> grouped(ordered.size(), false);
    // Marks a record as used and removes it from the index with the same rectangle it was inserted
    // with, so later heads no longer get it as a hit.
    auto take = [&](std::size_t i) {
        grouped[i] = true;
        const double min[2] = {ordered[i].envelope.getMinX(), ordered[i].envelope.getMinY()};
        const double max[2] = {ordered[i].envelope.getMaxX(), ordered[i].envelope.getMaxY()};
        index.removeRect(min, max, i);
    };
    // For nested rings of areas 100, 60 and 10 there is one group led by 100 that holds all three,
    // since nesting depth is ignored here; a ring of area 50 beside them starts a second group.
    for (std::size_t head = 0; head < ordered.size(); ++head) {
        if (grouped[head])
            continue;
        take(head);
        RecordList members(1, ordered[head]);
        const Envelope& box = ordered[head].envelope;
        const double min[2] = {box.getMinX(), box.getMinY()};
        const double max[2] = {box.getMaxX(), box.getMaxY()};
        std::vector<unsigned long long> hits = index.searchRect(min, max);
        std::sort(hits.begin(), hits.end());
        for (unsigned long long i : hits) {
            const NestRecord& r = ordered[i];
            // The index only narrows the choice. A ring of at most one point cannot pass the
            // vertex test, so it ends up heading a group of its own.
            if (grouped[i] || r.ring->getPointsCount() <= 1 || !box.contain(r.envelope))
                continue;
            if (someVertexInside(r.ring, ordered[head].ring)) {
                members.push_back(r);
                take(i);
            }
        }
        groups.push_back(members);
    }
    return groups;
}

} // namespace

TopologyNormalize::TopologyNormalize() : m_topology(nullptr), m_isCalcRelation(false), m_includeCommonArc(false) {}

TopologyNormalize::~TopologyNormalize()
{
    reset();
}

TopologyNormalize* TopologyNormalize::create()
{
    return new TopologyNormalize();
}

void TopologyNormalize::destroy(TopologyNormalize*& normalize)
{
    delete normalize;
    normalize = nullptr;
}

// Empties the lists without deleting what they point to: islands and faces are not owned here. A
// cleared island list is also what lets findBoundaryIslands search again.
void TopologyNormalize::reset()
{
    m_topology = nullptr;
    m_isCalcRelation = false;
    m_boundaryIslands.clear();
    m_boundaryIslandMap.clear();
    m_islandMap.clear();
    m_netPolygonLayers.clear();
}

void TopologyNormalize::findBoundaryIslands()
{
    if (m_topology == nullptr || !m_boundaryIslands.empty())
        return;
    for (IslandPolygon* island : m_topology->getIslandPolygons())
        if (island != nullptr && areaOf(island) != 0.0 && island->getOuterPolygon() == nullptr)
            m_boundaryIslands.push_back(island);
}

NetPolygon* TopologyNormalize::findIslandPolygonEqualNetPolygon(const IslandPolygon* island) const
{
    return TopologyStandardize::findIslandPolygonEqualNetPolygon(m_topology, island);
}

void TopologyNormalize::mapIslandPolygonAndNetPolygon()
{
    if (m_topology == nullptr)
        return;
    // The count test comes first because the argument of emplace is computed even for a known key,
    // and that is a search for each island. An island with no equal face is stored with null.
    for (IslandPolygon* island : m_topology->getIslandPolygons())
        if (island != nullptr && areaOf(island) != 0.0 && m_islandMap.count(island) == 0)
            m_islandMap.emplace(island, findIslandPolygonEqualNetPolygon(island));
    if (m_islandMap.empty())
        return;
    findBoundaryIslands();
    for (IslandPolygon* island : m_boundaryIslands) {
        auto found = m_islandMap.find(island);
        if (found != m_islandMap.end())
            m_boundaryIslandMap.emplace(island, found->second);
    }
}

// Returns a copy; an index past the last layer gives an empty list. Layers exist only if
// m_isCalcRelation was set before classify ran.
AlgorithmVectorT<NetPolygon*> TopologyNormalize::getValidNetPolygons(std::uint64_t index) const
{
    return index < m_netPolygonLayers.size() ? m_netPolygonLayers[index] : AlgorithmVectorT<NetPolygon*>();
}

void TopologyNormalize::calcValidNetPolygons()
{
    if (m_boundaryIslands.empty())
        findBoundaryIslands();
    if (m_boundaryIslands.empty())
        return;
    if (m_islandMap.empty())
        mapIslandPolygonAndNetPolygon();
    for (IslandPolygon* shell : m_boundaryIslands) {
        const LinearRing* outer = outerRing(shell);
        if (outer == nullptr)
            continue;
        AlgorithmVectorT<NetPolygon*> candidates = m_topology->searchNetPolygons(outer->getEnvelope());
        // Runs from the back so that an erase shifts only entries already tested, and counts from
        // size down to 1 because an unsigned index cannot go below zero.
        for (std::size_t i = candidates.size(); i > 0; --i) {
            const LinearRing* ring = outerRing(candidates[i - 1]);
            bool keep = false;
            if (ring != nullptr) {
                const std::uint64_t n = ring->getPointsCount();
                // With the flag set, each point of the face must lie strictly inside the shell, so
                // one point on the shell's ring drops it. Without it a single inner vertex is
                // enough, and a one-point ring is kept untested.
                if (m_includeCommonArc) {
                    keep = true;
                    for (std::uint64_t v = 0; v < n && keep; ++v)
                        keep = outer->containPointOnlyIn(ring->getPoint(v), kInsideTolerance);
                } else {
                    keep = n == 1 || someVertexInside(ring, outer);
                }
            }
            if (!keep)
                candidates.erase(candidates.begin() + static_cast<std::ptrdiff_t>(i - 1));
        }
        // A face with the shell's own arcs has its points on the ring, not inside it, so the
        // filter above drops it; it is added back here.
        if (NetPolygon* equal = findIslandPolygonEqualNetPolygon(shell))
            candidates.push_back(equal);
        classify(candidates);
    }
}

void TopologyNormalize::classify(const AlgorithmVectorT<NetPolygon*>& candidates)
{
    if (candidates.empty())
        return;
    if (candidates.size() == 1) {
        m_validNetPolygons.push_back(candidates[0]);
        return;
    }
    RecordList records;
    for (NetPolygon* candidate : candidates) {
        const LinearRing* ring = outerRing(candidate);
        if (ring != nullptr)
            records.push_back({ring, ring->getEnvelope(), ring->getAera(), candidate});
    }
    // Depth-first over the nesting with an explicit stack: a task either
    // takes a head as valid or selects a list of records, which records its
    // heads as a layer and queues, group by group, the head and then the
    // lists nested in the group's holes.
    struct Task {
        bool select;
        RecordList records;
    };
    std::vector<Task> tasks;
    tasks.push_back({true, records});
    // Rings of areas 100, 60 and 10, each inside the one before, form one group. Its head 100 is
    // valid; grouping the rest gives 60 with 10 inside, so 60 is a hole and 10 is selected again
    // and becomes valid.
    while (!tasks.empty()) {
        Task task = std::move(tasks.back());
        tasks.pop_back();
        if (!task.select) {
            m_validNetPolygons.push_back(task.records.front().candidate);
            continue;
        }
        const std::vector<RecordList> groups = group(task.records);
        if (m_isCalcRelation) {
            AlgorithmVectorT<NetPolygon*> layer;
            for (const RecordList& g : groups)
                layer.push_back(g.front().candidate);
            // One layer per selected list, in visiting order: two separate lists at the same depth
            // give two layers, and later shells append behind earlier ones.
            m_netPolygonLayers.push_back(layer);
        }
        std::vector<Task> queued;
        for (const RecordList& g : groups) {
            queued.push_back({false, RecordList(1, g.front())});
            // With fewer than three members there is at most one ring in the head, a hole with
            // nothing inside it to select.
            if (g.size() < 3)
                continue;
            // The heads of the subgroups lie in holes of the group's head;
            // what lies inside them is selected again.
            for (const RecordList& sub : group(RecordList(g.begin() + 1, g.end())))
                if (sub.size() > 1)
                    queued.push_back({true, RecordList(sub.begin() + 1, sub.end())});
        }
        // Pushed in reverse because the stack pops from the back: the tasks then run in the order
        // they were queued, each head before the lists nested in it.
        for (auto it = queued.rbegin(); it != queued.rend(); ++it)
            tasks.push_back(std::move(*it));
    }
}

} // namespace Algorithm
} // namespace Vel
