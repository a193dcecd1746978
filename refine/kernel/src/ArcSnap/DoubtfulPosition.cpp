/*
 * Provides the parts for finding and recording places where arcs run close to each other: typed
 * node lists without duplicates, the classing of a segment against a circle, a repeatable order of
 * arc vertices, the thinning of mirrored positions, and a spatial index of line segments. The
 * index has a fixed order of use: addLine for each line, build once, then search; clear comes
 * before it is filled again.
 */
#include <RefineKernel/ArcSnap/DoubtfulPosition.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <unordered_set>

namespace Vel {
namespace RefineKernel {
namespace ArcSnap {

using Algorithm::TopoArc;

std::vector<IntersectionNode>& ProcessUnit::nodesOfType(std::uint64_t type)
{
    if (type == kEndNode)
        return endNodes;
    if (type == kSegmentNode)
        return segmentNodes;
    // Any type other than the end and segment ones lands here.
    return innerNodes;
}

const std::vector<IntersectionNode>& ProcessUnit::nodesOfType(std::uint64_t type) const
{
    // The other overload only selects a list and changes nothing, so casting const away here leads
    // to no write.
    return const_cast<ProcessUnit*>(this)->nodesOfType(type);
}

bool ProcessUnit::addNode(const IntersectionNode& node, std::size_t& position)
{
    std::vector<IntersectionNode>& list = nodesOfType(node.nodeType);
    // Duplicates are sought only in the list of the node's own type, so one arc vertex may stand
    // in two lists under different types. On a duplicate, position keeps its old value.
    for (const IntersectionNode& held : list)
        if (held.arc == node.arc && held.vertexIndex == node.vertexIndex)
            return false;
    position = list.size();
    list.push_back(node);
    return true;
}

// The distances are compared with epsilon2 as they come, so all three must be in the same measure;
// equality counts as within. With epsilon2 = 4, distances 1 and 9 give FirstVertex, while 9 and 16
// give Inside. Inside says only that neither end is within: whether the segment reaches the circle
// at all is not tested here.
CircleHit classifyCrossingSegment(double d0, double d1, double epsilon2)
{
    const bool in0 = d0 <= epsilon2;
    const bool in1 = d1 <= epsilon2;
    if (in0 && in1)
        return CircleHit::None;
    if (in0)
        return CircleHit::FirstVertex;
    if (in1)
        return CircleHit::SecondVertex;
    return CircleHit::Inside;
}

// For w = 3 the pair is 3, 3 at the first vertex, 3, 4 at the second and 4, 3 inside. For None the
// outputs stay as they were.
bool nearIndexesOf(CircleHit hit, std::uint64_t w, std::uint64_t& nearIndex1, std::uint64_t& nearIndex2)
{
    switch (hit) {
    case CircleHit::FirstVertex:
        nearIndex1 = w;
        nearIndex2 = w;
        return true;
    case CircleHit::SecondVertex:
        nearIndex1 = w;
        nearIndex2 = w + 1;
        return true;
    case CircleHit::Inside:
        nearIndex1 = w + 1;
        nearIndex2 = w;
        return true;
    case CircleHit::None:
        break;
    }
    return false;
}

const IntersectionNode* lowestLayerNode(const std::vector<IntersectionNode>& first,
                                        const std::vector<IntersectionNode>& second)
{
    const IntersectionNode* chosen = nullptr;
    std::uint64_t least = 0;
    for (const std::vector<IntersectionNode>* list : {&first, &second}) {
        for (const IntersectionNode& node : *list) {
            // The cast to unsigned puts negative layer IDs last: -1 becomes the largest value, so
            // it loses to 0 or 7. The strict comparison lets the earlier node win a tie, those in
            // first before those in second. The result points into the caller's vectors and dies
            // when they reallocate.
            const std::uint64_t layer = static_cast<std::uint64_t>(static_cast<std::int64_t>(node.arc->getLayerID()));
            if (chosen == nullptr || layer < least) {
                chosen = &node;
                least = layer;
            }
        }
    }
    return chosen;
}

bool closedByNodes(const TopoArc* arc)
{
    return arc->getStartNode() != nullptr && arc->getStartNode() == arc->getEndNode();
}

bool ArcVertexLess::lessArcVertex(const TopoArc* a, std::uint64_t va, const TopoArc* b, std::uint64_t vb)
{
    // Ordering by serial instead of address keeps results repeatable. A null arc counts as serial
    // 0, and equal serials are decided by the vertex.
    if (a != b) {
        const std::uint64_t sa = a != nullptr ? a->getSerial() : 0;
        const std::uint64_t sb = b != nullptr ? b->getSerial() : 0;
        if (sa != sb)
            return sa < sb;
    }
    return va < vb;
}

namespace {

struct KeptVertex {
    const TopoArc* arc;
    std::uint64_t vertex;
    bool operator==(const KeptVertex& o) const { return arc == o.arc && vertex == o.vertex; }
};

struct KeptVertexHash {
    std::size_t operator()(const KeptVertex& key) const
    {
        return std::hash<const void*>()(key.arc) ^ (std::hash<std::uint64_t>()(key.vertex) * 0x9e3779b97f4a7c15ULL);
    }
};

} // namespace

void removeDuplicateDoubtablePos(std::vector<IntersectionInformation>& positions)
{
    // Both vertices are passed as 0, so only the arcs are compared, and the stable sort keeps the
    // incoming order within an arc. That order decides which position of a mirrored pair stays.
    std::stable_sort(positions.begin(), positions.end(),
                     [](const IntersectionInformation& a, const IntersectionInformation& b) {
                         return ArcVertexLess::lessArcVertex(a.arc, 0, b.arc, 0);
                     });
    // The positions that stayed, looked up by (arc, vertex): the rule
    // compares each position with every earlier one that stayed, which a
    // scan would make quadratic in the positions.
    std::unordered_set<KeptVertex, KeptVertexHash> kept;
    kept.reserve(positions.size());
    std::size_t out = 0;
    for (std::size_t i = 0; i < positions.size(); ++i) {
        const IntersectionInformation& p = positions[i];
        if (!p.isSegmentPosition()) {
            // A position is dropped when the vertex it is near to was itself kept. If vertex 2 of
            // arc A, near vertex 5 of arc B, was kept, then vertex 5 of B, near vertex 2 of A, is
            // skipped. Segment positions all stay and are not recorded, so they drop nothing.
            if (kept.count(KeptVertex{p.nearArc, p.nearIndex2}) != 0)
                continue;
            kept.insert(KeptVertex{p.arc, p.vertexIndex});
        }
        // Since out is never ahead of i, compacting in place overwrites no position still to be
        // read.
        positions[out++] = p;
    }
    positions.resize(out);
    std::stable_sort(positions.begin(), positions.end(), ArcVertexLess());
}

void SegmentIndex::addLine(TopoArc* arc, const Geometries::LineString* line)
{
    if (line == nullptr)
        return;
    const std::uint64_t n = line->getPointsCount();
    // Writing s + 1 < n instead of s < n - 1 matters for an empty line, where the unsigned n - 1
    // would wrap around. Four points give segments 0 to 2.
    for (std::uint64_t s = 0; s + 1 < n; ++s) {
        const Geometries::Point& a = line->getPoint(s);
        const Geometries::Point& b = line->getPoint(s + 1);
        Algorithm::RTreeRect box;
        box.m_min[0] = std::fmin(a.getX(), b.getX());
        box.m_min[1] = std::fmin(a.getY(), b.getY());
        box.m_max[0] = std::fmax(a.getX(), b.getX());
        box.m_max[1] = std::fmax(a.getY(), b.getY());
        // Boxes and segments grow in step, so the same position in both names one segment.
        m_boxes.push_back(box);
        m_segments.emplace_back(s, arc);
    }
}

void SegmentIndex::build()
{
    std::vector<std::uint64_t> ids(m_boxes.size());
    // Each tree entry gets its position in m_segments as its id, which is how a search hit leads
    // back to an arc and segment.
    for (std::size_t i = 0; i < ids.size(); ++i)
        ids[i] = i;
    m_tree.bulkLoad(m_boxes, ids);
    // The swap frees the memory, which a plain clear would keep; the tree does the searching from
    // here on.
    std::vector<Algorithm::RTreeRect>().swap(m_boxes);
}

void SegmentIndex::clear()
{
    m_segments.clear();
    m_boxes.clear();
    m_tree.removeAll();
}

void SegmentIndex::search(const Geometries::Point& point, double grow, std::vector<std::uint64_t>& hits) const
{
    // The search window is a square, so its corners lie farther from the point than grow, and hits
    // are matched by bounding box. They are candidates whose real distance still has to be
    // measured.
    const double low[2] = {point.getX() - grow, point.getY() - grow};
    const double high[2] = {point.getX() + grow, point.getY() + grow};
    m_tree.searchRect(low, high, hits);
}

} // namespace ArcSnap
} // namespace RefineKernel
} // namespace Vel
