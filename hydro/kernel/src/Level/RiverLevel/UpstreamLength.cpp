// Upstream lengths of the candidates at a confluence: the tributary tree
// behind each candidate and the longest path into it.

#include <HydroKernel/Level/RiverLevel.h>

#include "../../Common/RiverArcs.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <unordered_set>

namespace Vel {
namespace HydroKernel {

using Algorithm::TopoArc;
using Algorithm::TopoNode;

namespace {

double arcLength(const TopoArc* arc)
{
    return arc->getLineString()->getLength();
}

// A path of arcs with the running sums of its lengths, so that closing a
// path costs nothing and its length is the plain sum in path order.
class RiverPath {
public:
    void push(TopoArc* arc)
    {
        const double before = m_sums.empty() ? 0.0 : m_sums.back();
        m_arcs.push_back(arc);
        m_sums.push_back(before + arcLength(arc));
    }
    void pop()
    {
        m_arcs.pop_back();
        m_sums.pop_back();
    }
    bool empty() const { return m_arcs.empty(); }
    TopoArc* back() const { return m_arcs.back(); }
    double length() const { return m_sums.empty() ? 0.0 : m_sums.back(); }

private:
    std::vector<TopoArc*> m_arcs;
    std::vector<double> m_sums;
};

} // namespace

std::vector<double> RiverLevel::getAllLength(TopoArcVector& candidates, TopoNode* node)
{
    std::vector<double> lengths;
    lengths.reserve(candidates.size());
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        // A candidate on a net polygon's boundary leaves the choice to the
        // angles; its tree is not needed for that.
        if (m_polygonArcs.count(candidates[i]) != 0)
            return std::vector<double>();
        TopoArcVector tree;
        cacRiverTreeInDirection(node, candidates[i], tree);
        lengths.push_back(cacDistanceOptimize(node, candidates, tree, i));
    }
    return lengths;
}

void RiverLevel::cacRiverTreeInDirection(TopoNode* node, TopoArc* arc, TopoArcVector& tree)
{
    LocalArcSet visited;
    visited.insert(arc);
    tree.push_back(arc);
    std::vector<TopoNodeVector> stack;
    stack.emplace_back();
    stack.back().push_back(RiverArcs::farNode(arc, node));
    TopoArcVector walk;
    TopoNodeVector reached;
    while (!stack.empty()) {
        const TopoNodeVector nodes = std::move(stack.back());
        stack.pop_back();
        TopoNodeVector branches;
        for (TopoNode* at : nodes) {
            for (TopoArc* spoke : at->getArcSpokes()) {
                if (spoke == nullptr || visited.count(spoke) != 0 || isWalked(spoke))
                    continue;
                walk.clear();
                reached.clear();
                // A walk that meets an arc of the pass's main rivers ends
                // there: those arcs belong to no tributary tree.
                walkMainRiver(RiverArcs::farNode(spoke, at), spoke, walk, reached, branches, 0, visited,
                              &m_walkedArcs);
                tree.insert(tree.end(), walk.begin(), walk.end());
            }
        }
        if (!branches.empty())
            stack.push_back(std::move(branches));
    }
}

double RiverLevel::cacDistanceOptimize(TopoNode* node, TopoArcVector& candidates, TopoArcVector& tree,
                                       std::size_t index)
{
    TreeNodeSet treeNodes;
    for (const TopoArc* arc : tree) {
        treeNodes.insert(arc->getStartNode());
        treeNodes.insert(arc->getEndNode());
    }
    TargetMap targets;
    for (const TopoArc* arc : tree)
        for (TopoNode* end : {arc->getStartNode(), arc->getEndNode()})
            if (end != node && end->getArcSpokeSize() == 1)
                targets.emplace(end, cacTopoNodesDistance(node, end, 1));
    if (targets.empty())
        return exhaustiveSearch(node, treeNodes);
    return steeredSearch(node, candidates[index], treeNodes, targets);
}

double RiverLevel::steeredSearch(TopoNode* node, TopoArc* first, const TreeNodeSet& treeNodes, TargetMap& targets)
{
    if (m_optimizeLengthRatio < 1.0) {
        double farthest = 0.0;
        for (const auto& target : targets)
            farthest = std::max(farthest, target.second);
        // Targets at the confluence's own point (farthest 0) all stay.
        if (farthest > 0.0)
            for (auto it = targets.begin(); it != targets.end();)
                it = it->second / farthest < m_optimizeLengthRatio ? targets.erase(it) : std::next(it);
    }
    TopoNode* current = RiverArcs::farNode(first, node);
    RiverPath path;
    path.push(first);
    double bestLength = 0.0;
    LocalArcSet used;
    used.insert(first);
    TopoArc* last = first;
    // Each step moves on along an unused arc, steps back one arc, or ends:
    // the search ends within twice the tree's arc count.
    while (!targets.empty() && current != nullptr) {
        ++searchStepCount;
        TopoArc* bestArc = nullptr;
        double bestScore = -1.0;
        const auto target = targets.find(current);
        if (target != targets.end()) {
            targets.erase(target);
        } else {
            const Geometries::Point& steer = targets.begin()->first->getPoint();
            for (TopoArc* spoke : current->getArcSpokes()) {
                if (spoke == nullptr || spoke == last || used.count(spoke) != 0)
                    continue;
                TopoNode* far = RiverArcs::farNode(spoke, current);
                if (treeNodes.count(far) == 0 || isWalked(spoke))
                    continue;
                const double length = arcLength(spoke);
                const double score = length * length + Geometries::Point::Distance(far->getPoint(), steer, false);
                if (score > bestScore) {
                    bestScore = score;
                    bestArc = spoke;
                }
            }
        }
        if (bestArc != nullptr) {
            path.push(bestArc);
            used.insert(bestArc);
            last = bestArc;
            current = RiverArcs::farNode(bestArc, current);
            continue;
        }
        if (path.length() > bestLength)
            bestLength = path.length();
        if (path.empty())
            break;
        last = path.back();
        current = RiverArcs::farNode(last, current);
        path.pop();
    }
    return bestLength;
}

double RiverLevel::exhaustiveSearch(TopoNode* node, const TreeNodeSet& treeNodes) const
{
    // A depth-first search over every arc once. An arc once passed over at
    // a node stays unusable (the used set only grows), so resuming a node's
    // scan where it stopped finds what a scan from its first arc would.
    struct Level {
        TopoNode* node;
        std::size_t next;
    };
    std::vector<Level> stack{{node, 0}};
    RiverPath path;
    LocalArcSet used;
    double bestLength = 0.0;
    while (!stack.empty()) {
        Level& level = stack.back();
        TopoNode* current = level.node;
        if (level.next < current->getArcSpokeSize()) {
            TopoArc* spoke = current->getSpoke(level.next++);
            TopoNode* far = spoke == nullptr ? nullptr : RiverArcs::farNode(spoke, current);
            if (spoke != nullptr && used.count(spoke) == 0 && treeNodes.count(far) != 0 &&
                !isWalked(spoke)) {
                path.push(spoke);
                used.insert(spoke);
                stack.push_back(Level{far, 0});
            } else if (path.length() > bestLength) {
                bestLength = path.length();
            }
            continue;
        }
        // Every level above the confluence's came with one arc of the path.
        stack.pop_back();
        if (!stack.empty())
            path.pop();
    }
    return bestLength;
}

namespace {

// Bounds from sums in another order than a search's path sums differ from
// them in the last bits only; a margin far beyond that (and beyond the
// rounding of squared node distances) separates a decided choice.
constexpr double kStemBoundSlack = 1e-6;

} // namespace

void RiverLevel::mergeStemBounds(StemBounds& parent, const StemBounds& child, double length)
{
    parent.tree = parent.tree && child.tree;
    parent.arcs += 1 + child.arcs;
    parent.deepest = std::max(parent.deepest, length + child.deepest);
    if (child.farthestSource < 0.0)
        return;
    const bool first = parent.farthestSource < 0.0;
    parent.nearestSource = first ? length + child.nearestSource : std::min(parent.nearestSource, length + child.nearestSource);
    parent.farthestSource = std::max(parent.farthestSource, length + child.farthestSource);
    for (int k = 0; k < 4; ++k) {
        const int axis = k / 2;
        const bool larger = k % 2 == 1;
        const double mine = parent.extremes[k][axis];
        const double theirs = child.extremes[k][axis];
        if (first || (larger ? theirs > mine : theirs < mine)) {
            parent.extremes[k][0] = child.extremes[k][0];
            parent.extremes[k][1] = child.extremes[k][1];
            parent.extremes[k][2] = length + child.extremes[k][2];
        }
    }
}

const RiverLevel::StemBounds& RiverLevel::stemBoundsOf(TopoArc* arc, TopoNode* node)
{
    StemBounds& top = m_stemBounds[std::make_pair(arc, node)];
    if (top.done)
        return top;
    // An explicit stack: a stem of a national network is far deeper than
    // the call stack.
    struct Frame {
        TopoArc* arc;
        TopoNode* node;
        StemBounds* bounds;
        std::size_t next;
    };
    std::vector<Frame> stack;
    auto enter = [&](TopoArc* entering, TopoNode* at, StemBounds* bounds) {
        *bounds = StemBounds();
        bounds->open = true;
        if (at->getArcSpokeSize() == 1) {
            bounds->nearestSource = 0.0;
            bounds->farthestSource = 0.0;
            for (auto& point : bounds->extremes) {
                point[0] = at->getPoint().getX();
                point[1] = at->getPoint().getY();
                point[2] = 0.0;
            }
        }
        stack.push_back(Frame{entering, at, bounds, 0});
    };
    enter(arc, node, &top);
    while (!stack.empty()) {
        Frame& frame = stack.back();
        StemBounds& bounds = *frame.bounds;
        // A region found to hold a loop is no tree whatever else it holds.
        if (bounds.tree && frame.next < frame.node->getArcSpokeSize()) {
            TopoArc* spoke = frame.node->getSpoke(frame.next++);
            if (spoke == nullptr || spoke == frame.arc || isWalked(spoke))
                continue;
            TopoNode* far = RiverArcs::farNode(spoke, frame.node);
            if (far == nullptr || far == frame.node) {
                bounds.tree = false;
                continue;
            }
            StemBounds& child = m_stemBounds[std::make_pair(spoke, far)];
            if (child.done) {
                mergeStemBounds(bounds, child, arcLength(spoke));
                continue;
            }
            // Met again before it is complete: the region comes back to
            // itself.
            if (child.open) {
                bounds.tree = false;
                continue;
            }
            enter(spoke, far, &child);
            continue;
        }
        bounds.done = true;
        bounds.open = false;
        const StemBounds& finished = bounds;
        TopoArc* finishedArc = frame.arc;
        stack.pop_back();
        if (!stack.empty())
            mergeStemBounds(*stack.back().bounds, finished, arcLength(finishedArc));
    }
    return top;
}

void RiverLevel::stemArcWalked(TopoArc* arc)
{
    if (!m_stemWalked.insert(arc).second)
        return;
    // A region's bounds are only kept when those of every region inside it
    // are, so the walk from the arc towards the regions that hold it stops
    // at the first that is not kept.
    std::vector<std::pair<TopoArc*, TopoNode*> > drop;
    for (TopoNode* end : {arc->getStartNode(), arc->getEndNode()})
        if (end != nullptr)
            for (TopoArc* spoke : end->getArcSpokes())
                if (spoke != nullptr && spoke != arc)
                    drop.emplace_back(spoke, end);
    while (!drop.empty()) {
        const std::pair<TopoArc*, TopoNode*> key = drop.back();
        drop.pop_back();
        const StemBoundsMap::iterator found = m_stemBounds.find(key);
        if (found == m_stemBounds.end())
            continue;
        m_stemBounds.erase(found);
        TopoNode* entry = RiverArcs::farNode(key.first, key.second);
        if (entry == nullptr)
            continue;
        for (TopoArc* spoke : entry->getArcSpokes())
            if (spoke != nullptr && spoke != key.first)
                drop.emplace_back(spoke, entry);
    }
}

bool RiverLevel::boundedLongestArc(TopoArcVector& candidates, TopoNode* node, std::uint64_t& chosen)
{
    for (TopoArc* candidate : candidates)
        if (m_polygonArcs.count(candidate) != 0) {
            chosen = kNoIndex;
            return true;
        }
    if (candidates.size() == 1) {
        chosen = 0;
        return true;
    }
    // A loop at the confluence is open to the exhaustive search from it.
    for (TopoArc* spoke : node->getArcSpokes())
        if (spoke != nullptr && RiverArcs::farNode(spoke, node) == node)
            return false;

    // A bounded candidate's search walks a tree: every path it closes runs
    // from the confluence through the candidate, and it reaches every source
    // it keeps (the farthest from the confluence always, all of them when
    // the ratio keeps all). Bounds carry the slack; measured lengths none.
    const std::size_t count = candidates.size();
    std::vector<double> lower(count, 0.0);
    std::vector<double> upper(count, 0.0);
    std::vector<double> lengths(count, -1.0);
    std::vector<char> bounded(count, 0);
    std::size_t heavy = count;
    std::uint64_t heavyArcs = 0;
    const bool keepsAll = m_optimizeLengthRatio >= 1.0 || m_optimizeLengthRatio <= 0.0;
    for (std::size_t i = 0; i < count; ++i) {
        TopoArc* candidate = candidates[i];
        TopoNode* far = candidate == nullptr ? nullptr : RiverArcs::farNode(candidate, node);
        // A walked candidate's tree may come back to the confluence past
        // the walked arcs.
        if (far == nullptr || far == node || isWalked(candidate))
            continue;
        const StemBounds& bounds = stemBoundsOf(candidate, far);
        if (!bounds.tree)
            continue;
        bounded[i] = 1;
        if (heavy == count || bounds.arcs > heavyArcs) {
            heavy = i;
            heavyArcs = bounds.arcs;
        }
        const double first = arcLength(candidate);
        upper[i] = (first + bounds.deepest) * (1.0 + kStemBoundSlack);
        if (bounds.farthestSource < 0.0)
            continue;
        double low = first + (keepsAll ? bounds.farthestSource : bounds.nearestSource);
        if (!keepsAll) {
            // No source lies farther from the confluence than the farthest
            // corner of the sources' box: an extreme source at least the
            // ratio of that (squared) is kept, and the farthest kept one is
            // at least the ratio's root of it away along any path.
            const double x = node->getPoint().getX();
            const double y = node->getPoint().getY();
            const double dx = std::max(std::abs(bounds.extremes[0][0] - x), std::abs(bounds.extremes[1][0] - x));
            const double dy = std::max(std::abs(bounds.extremes[2][1] - y), std::abs(bounds.extremes[3][1] - y));
            const double corner = dx * dx + dy * dy;
            double farthest = 0.0;
            for (const auto& point : bounds.extremes) {
                const double squared = (point[0] - x) * (point[0] - x) + (point[1] - y) * (point[1] - y);
                farthest = std::max(farthest, squared);
                if (squared >= m_optimizeLengthRatio * corner * (1.0 + kStemBoundSlack))
                    low = std::max(low, first + point[2]);
            }
            if (m_stemEndsExact)
                low = std::max(low, std::sqrt(m_optimizeLengthRatio * farthest));
        }
        lower[i] = low * (1.0 - kStemBoundSlack);
    }
    if (heavy == count)
        return false;
    auto measure = [&](std::size_t i) {
        TopoArcVector tree;
        cacRiverTreeInDirection(node, candidates[i], tree);
        lengths[i] = cacDistanceOptimize(node, candidates, tree, i);
        lower[i] = upper[i] = lengths[i];
        bounded[i] = 0;
    };
    for (std::size_t i = 0; i < count; ++i)
        if (bounded[i] == 0)
            measure(i);
    // A candidate whose lower bound passes every other's upper bound is the
    // one longest; it wins whatever the order.
    auto clearWinner = [&]() {
        const std::size_t best =
            static_cast<std::size_t>(std::max_element(lower.begin(), lower.end()) - lower.begin());
        for (std::size_t j = 0; j < count; ++j)
            if (j != best && upper[j] >= lower[best])
                return count;
        return best;
    };
    std::size_t winner = clearWinner();
    if (winner == count) {
        // The others measured, the heavy candidate's bounds may still settle
        // it.
        for (std::size_t i = 0; i < count; ++i)
            if (i != heavy && bounded[i] != 0)
                measure(i);
        winner = clearWinner();
    }
    if (winner != count) {
        chosen = winner;
        return true;
    }
    double others = -1.0;
    for (std::size_t i = 0; i < count; ++i)
        if (i != heavy)
            others = std::max(others, lengths[i]);
    if (upper[heavy] >= others)
        measure(heavy);
    chosen = static_cast<std::uint64_t>(std::max_element(lengths.begin(), lengths.end()) - lengths.begin());
    return true;
}

double RiverLevel::cacTopoNodesDistance(TopoNode* a, TopoNode* b, int mode) const
{
    return Geometries::Point::Distance(a->getPoint(), b->getPoint(), mode != 1);
}

} // namespace HydroKernel
} // namespace Vel
