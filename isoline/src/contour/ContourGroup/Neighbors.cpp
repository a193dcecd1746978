// The neighbour tree: the open contours nested by the frame stretches they
// cut off, the closed contours hung into it, and the neighbour queries.

#include <IsolineKernel/contour/ContourGroup.h>

#include "../BandedRing.h"

#include <algorithm>
#include <cmath>

namespace Vel {
namespace IsolineKernel {

namespace {

// A candidate's elevation matches a target computed from the interval when
// it lies within this share of the interval: 0.3 - 0.1 is not 0.2 in binary.
constexpr double kIntervalTolerance = 1e-6;

// Rings of at least this many vertices are tested over a segment index.
constexpr std::uint64_t kIndexedRingSize = 512;

struct CrossingRef {
    bool present = false;
    int lineID = -1;
    std::size_t position = 0;
};

OpenContourLine& openOf(NeighborNode* node) { return *static_cast<OpenContourLine*>(node->getData()); }

void sortByStartNode(std::vector<NeighborNode*>& nodes)
{
    std::stable_sort(nodes.begin(), nodes.end(), [](NeighborNode* a, NeighborNode* b) {
        return openOf(a).getStartNode() < openOf(b).getStartNode();
    });
}

void adopt(NeighborNode* parent, NeighborNode* child)
{
    child->setParent(parent);
    parent->addChildren(child);
}

} // namespace

void ContourGroup::resetIntersectNodesFlag()
{
    for (auto& crossing : m_intersectNodes)
        crossing->flag = false;
}

bool ContourGroup::breakOrNot() const
{
    return std::all_of(m_intersectNodes.begin(), m_intersectNodes.end(),
                       [](const std::unique_ptr<IntersectNode>& crossing) { return crossing->flag; });
}

std::size_t ContourGroup::flaggedCount() const
{
    return static_cast<std::size_t>(std::count_if(m_intersectNodes.begin(), m_intersectNodes.end(),
        [](const std::unique_ptr<IntersectNode>& crossing) { return crossing->flag; }));
}

ContourGroup::NodeList ContourGroup::getInnerContourLines()
{
    NodeList inner;
    const std::size_t n = m_intersectNodes.size();
    if (n < 2)
        return inner;
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t j = (i + 1) % n;
        IntersectNode& a = *m_intersectNodes[i];
        IntersectNode& b = *m_intersectNodes[j];
        if (a.lineID != b.lineID)
            continue;
        OpenContourLine* record = openRecord(a.lineID);
        if (record == nullptr)
            continue;
        record->setStartNode(i);
        record->setEndNode(j);
        // A lone open contour has two crossings that neighbour each other
        // both ways round: one node, not a node that is its own sibling.
        if (a.flag && b.flag)
            continue;
        inner.push_back(newNode(record));
        a.flag = true;
        b.flag = true;
    }
    return inner;
}

NeighborNode* ContourGroup::searcheOuterContourLine(NeighborNode* node)
{
    if (node == nullptr)
        return nullptr;
    const std::size_t n = m_intersectNodes.size();
    NeighborNode* current = node;
    // Each step flags two crossings, so the walk ends.
    for (;;) {
        const OpenContourLine& record = openOf(current);
        const std::size_t a = (record.getStartNode() + n - 1) % n;
        const std::size_t b = (record.getEndNode() + 1) % n;
        IntersectNode& before = *m_intersectNodes[a];
        IntersectNode& after = *m_intersectNodes[b];
        if (a == b || before.flag || after.flag || before.lineID != after.lineID)
            return current;
        OpenContourLine* outer = openRecord(after.lineID);
        if (outer == nullptr)
            return current;
        outer->setStartNode(a);
        outer->setEndNode(b);
        NeighborNode* parent = newNode(outer);
        adopt(parent, current);
        before.flag = true;
        after.flag = true;
        current = parent;
    }
}

ContourGroup::NodeList ContourGroup::expand(const NodeList& nodes)
{
    NodeList outer;
    for (NeighborNode* node : nodes) {
        if (NeighborNode* answer = searcheOuterContourLine(node))
            outer.push_back(answer);
    }
    sortByStartNode(outer);
    return outer;
}

ContourGroup::NodeList ContourGroup::unite(const NodeList& nodes)
{
    const std::size_t n = m_intersectNodes.size();
    const std::size_t m = nodes.size();
    NodeList result;
    if (m == 0 || n == 0)
        return result;
    std::vector<CrossingRef> before(m), after(m);
    std::vector<std::size_t> gaps;
    for (std::size_t i = 0; i < m; ++i) {
        const OpenContourLine& record = openOf(nodes[i]);
        const std::size_t a = (n - 1 + record.getStartNode()) % n;
        if (!m_intersectNodes[a]->flag) {
            before[i] = {true, m_intersectNodes[a]->lineID, a};
            gaps.push_back(i);
        }
        const std::size_t b = (record.getEndNode() + 1) % n;
        if (!m_intersectNodes[b]->flag)
            after[i] = {true, m_intersectNodes[b]->lineID, b};
    }
    const std::size_t g = gaps.size();

    // Makes contour lineID, spanning crossings s to e, the parent of the
    // nodes first, first + 1, ... (cyclically) up to and including last.
    auto enclose = [&](int lineID, std::size_t s, std::size_t e, std::size_t first, std::size_t last) {
        OpenContourLine* record = openRecord(lineID);
        record->setStartNode(s);
        record->setEndNode(e);
        m_intersectNodes[s]->flag = true;
        m_intersectNodes[e]->flag = true;
        NeighborNode* parent = newNode(record);
        for (std::size_t k = first;; k = (k + 1) % m) {
            adopt(parent, nodes[k]);
            if (k == last)
                break;
        }
        return parent;
    };
    auto encloses = [&](const CrossingRef& start, const CrossingRef& end) {
        return start.present && end.present && start.lineID == end.lineID && start.position != end.position
            && openRecord(start.lineID) != nullptr;
    };

    if (g == 2 && before[gaps[0]].lineID == before[gaps[1]].lineID) {
        const std::size_t g0 = gaps[0];
        const std::size_t p = (gaps[1] + m - 1) % m;
        // Without a crossing after the first run the contour does not
        // enclose it, and the general rule below decides.
        if (encloses(before[g0], after[p])) {
            result.push_back(enclose(before[g0].lineID, before[g0].position, after[p].position, g0, p));
            for (std::size_t k = p + 1; k < m; ++k)
                result.push_back(nodes[k]);
            for (std::size_t k = 0; k < g0; ++k)
                result.push_back(nodes[k]);
            sortByStartNode(result);
            return result;
        }
    }

    for (std::size_t t = 0; t < g; ++t) {
        const std::size_t i = gaps[t];
        const std::size_t i2 = gaps[(t + 1) % g];
        if (i2 == (i + 1) % m) {
            result.push_back(nodes[i]);
            continue;
        }
        const std::size_t p = (m - 1 + i2) % m;
        if (encloses(before[i], after[p])) {
            result.push_back(enclose(before[i].lineID, before[i].position, after[p].position, i, p));
            continue;
        }
        for (std::size_t k = i;; k = (k + 1) % m) {
            result.push_back(nodes[k]);
            if ((k + 1) % m == i2)
                break;
        }
    }
    sortByStartNode(result);
    return result;
}

std::unique_ptr<NeighborTree> ContourGroup::buildUnclosedNeighborTree()
{
    const std::size_t firstNode = m_builtNodes.size();
    resetIntersectNodesFlag();
    NodeList level = getInnerContourLines();
    NodeList top = level;
    if (!breakOrNot()) {
        for (;;) {
            const std::size_t flaggedBefore = flaggedCount();
            top = expand(level);
            if (breakOrNot())
                break;
            NodeList united = unite(top);
            if (breakOrNot()) {
                top = united;
                break;
            }
            // Crossing contours leave crossings that no pass can place: stop
            // once a pass places none.
            if (flaggedCount() == flaggedBefore)
                break;
            level = united;
        }
    }
    NeighborNode* root = newNode(nullptr);
    for (NeighborNode* node : top) {
        if (node->getParent() == nullptr)
            adopt(root, node);
    }
    // Nodes that a stopped build left without a parent hang under the root
    // too, so that the tree owns every node made.
    for (std::size_t k = firstNode; k < m_builtNodes.size(); ++k) {
        NeighborNode* node = m_builtNodes[k];
        if (node != root && node->getParent() == nullptr)
            adopt(root, node);
    }
    return std::make_unique<NeighborTree>(root);
}

bool ContourGroup::containsRing(const Geometries::Polygon& polygon, const Geometries::LineString& line)
{
    // Filing a ring's edges pays off only for long rings: a contour across
    // the map, asked once for each closed contour it passes. Those keep the
    // crossing arithmetic of a prepared polygon test, as they always had.
    // Either way the test reads a vertex of the line off the ring.
    const Geometries::LinearRing* ring = polygon.getExteriorRing();
    if (ring == nullptr || ring->getPointsCount() < kIndexedRingSize)
        return polygon.containPoint(
            sideProbe(line, [ring](const Geometries::Point& p) { return ring != nullptr && onLine(*ring, p); }));
    const BandedRing* bands = m_bandedRings->of(polygon);
    return m_bandedRings->containsLikePrepared(polygon, sideProbe(line, [bands, ring](const Geometries::Point& p) {
        return bands != nullptr ? bands->touches(p) : onLine(*ring, p);
    }));
}

NeighborNode* ContourGroup::searchLocation(const Geometries::LineString& ring, NeighborNode* start)
{
    if (start == nullptr || ring.isEmpty())
        return start;
    const Geometries::Envelope envelope = ring.getEnvelope();
    NeighborNode* node = start;
    // Each step goes one level down the tree, so the loop ends.
    for (;;) {
        NeighborNode* next = nullptr;
        for (std::size_t k = 0; k < node->getChildrenSize() && next == nullptr; ++k) {
            NeighborNode* child = node->getChild(k);
            const Geometries::Polygon* polygon = child->getData() != nullptr ? cachedPolygon(child->getData()) : nullptr;
            if (polygon == nullptr || !cachedEnvelope(child->getData()).contain(envelope))
                continue;
            if (containsRing(*polygon, ring))
                next = child;
        }
        if (next == nullptr)
            return node;
        node = next;
    }
}

void ContourGroup::buildNeighborTree()
{
    m_neighborTree.reset();
    m_contourNodes.clear();
    m_bandedRings = std::make_unique<BandedRings>();
    m_polygonCache.clear();
    m_envelopeCache.clear();
    m_builtNodes.clear();

    std::unique_ptr<NeighborTree> closedTree = buildClosedContainTree();
    std::unique_ptr<NeighborTree> openTree = buildUnclosedNeighborTree();

    NeighborNode* closedRoot = closedTree->getRoot();
    std::vector<NeighborNode*> topLevel = closedRoot->getChildren();
    std::vector<NeighborNode*> locations;
    locations.reserve(topLevel.size());
    for (NeighborNode* node : topLevel)
        locations.push_back(searchLocation(*node->getData()->getLineString(), openTree->getRoot()));
    for (std::size_t k = 0; k < topLevel.size(); ++k)
        adopt(locations[k], topLevel[k]);

    // The containment tree's root goes without its children, which the
    // neighbour tree now owns.
    *closedRoot = NeighborNode();
    closedTree.reset();
    m_neighborTree = std::move(openTree);
    m_builtNodes.clear();
}

NeighborTree* ContourGroup::getNeighborTree()
{
    if (!m_neighborTree)
        buildNeighborTree();
    return m_neighborTree.get();
}

Algorithm::AlgorithmVectorT<int> ContourGroup::getNeighborContour(int lineID, char type)
{
    Algorithm::AlgorithmVectorT<int> result;
    if (!m_neighborTree)
        buildNeighborTree();
    const ContourLine* record = getContour(lineID);
    NeighborNode* node = getContourNode(lineID);
    if (record == nullptr || node == nullptr)
        return result;

    const double own = record->getElevation();
    double target = own;
    if (type == kLowerNeighbors)
        target = own - m_contourInterval;
    else if (type == kHigherNeighbors)
        target = own + m_contourInterval;
    const double tolerance = kIntervalTolerance * std::fabs(m_contourInterval);

    auto consider = [&](const NeighborNode* candidate) {
        const ContourLine* data = candidate->getData();
        if (data == nullptr)
            return;
        const double elevation = data->getElevation();
        bool enters = false;
        switch (type) {
        case kLowerNeighbors:
        case kHigherNeighbors:
            enters = std::fabs(elevation - target) <= tolerance;
            break;
        case kEqualNeighbors:
            enters = elevation == own;
            break;
        case kOtherNeighbors:
            enters = !(elevation == own);
            break;
        case kAllNeighbors:
            enters = true;
            break;
        default:
            break;
        }
        if (enters)
            result.push_back(data->getLineID());
    };

    if (NeighborNode* parent = node->getParent()) {
        consider(parent);
        for (std::size_t k = 0; k < parent->getChildrenSize(); ++k) {
            if (parent->getChild(k) != node)
                consider(parent->getChild(k));
        }
    }
    for (std::size_t k = 0; k < node->getChildrenSize(); ++k)
        consider(node->getChild(k));
    return result;
}

} // namespace IsolineKernel
} // namespace Vel
