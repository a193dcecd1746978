/*
 * Builds binary trees of flagged triangles by walking from neighbour to neighbour, and splits
 * triangle lists into connected groups. For a tree, a start is picked first: preferably an end
 * with one flagged neighbour, otherwise one that ExtraStartSearch exposes by unflagging small
 * triangles for a while. growTree then follows flagged neighbours from that root, forks where two
 * lead on and ends cycles in closure leaves. The flags sit on the shared triangles and steer each
 * step, so they must not change while a tree or group grows.
 */
#include <Algorithm/skeleton/DelaunayBinaryTree.h>

#include <Algorithm/topology/TopologyPointerSet.h>
#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numeric>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace Vel {
namespace Algorithm {

typedef DelaunayBinaryTree::TriBinaryTree TriBinaryTree;
typedef DelaunayBinaryTree::TriBinaryNode TriBinaryNode;
typedef DelaunayBinaryTree::TriTopoPolygonList TriTopoPolygonList;

namespace {

typedef std::unordered_set<const TriTopoPolygon*> TriangleSet;

unsigned long long flaggedNeighbours(const TriTopoPolygon* triangle)
{
    return triangle->getFlagedNeighborPolygonSize(true);
}

// A count of 1 asks for an end of a strip, 0 for an isolated triangle. A null or unflagged
// triangle qualifies for neither.
bool qualifiesAsStart(const TriTopoPolygon* triangle, unsigned long long count)
{
    return triangle && triangle->getFlag() && flaggedNeighbours(triangle) == count;
}

// Sort key of a triangle: the maximum corner of its envelope.
struct EnvelopeKey {
    double x;
    double y;
};

EnvelopeKey envelopeKey(const TriTopoPolygon* triangle)
{
    // A missing triangle sorts last.
    if (!triangle)
        return EnvelopeKey{-HUGE_VAL, -HUGE_VAL};
    const Geometries::Envelope envelope = triangle->getEnvelope();
    return EnvelopeKey{envelope.getMaxX(), envelope.getMaxY()};
}

// True when a comes strictly before b under the start mode; false for a
// mode without bit 1 or 2 (the order is kept).
bool startsBefore(const EnvelopeKey& a, const EnvelopeKey& b, unsigned char mode)
{
    // Topmost wins when both bits are set. Under it (1, 5) comes before (9, 4), and at equal y the
    // larger x comes first.
    if (mode & DelaunayBinaryTree::StartMode_Topmost) {
        if (a.y != b.y)
            return a.y > b.y;
        return a.x > b.x;
    }
    if (mode & DelaunayBinaryTree::StartMode_Rightmost) {
        if (a.x != b.x)
            return a.x > b.x;
        return a.y > b.y;
    }
    return false;
}

// The candidates of a node: the flagged neighbours of its triangle, in
// neighbour order, that have a flagged neighbour themselves, except the
// parent's triangle.
int childCandidates(const TriBinaryNode* node, TriTopoPolygon* out[3])
{
    const TriTopoPolygon* triangle = node->value;
    const TriTopoPolygon* parentTriangle = node->parent ? node->parent->value : nullptr;
    int count = 0;
    for (unsigned long long i = 0; i < triangle->getNeighborPolygonSize(); ++i) {
        TriTopoPolygon* neighbour = triangle->getNeighborPolygon(i);
        if (!neighbour || !neighbour->getFlag() || neighbour == parentTriangle)
            continue;
        // A flagged triangle counts as a flagged neighbour of its own neighbours, so with mutual
        // adjacency this test can fail only below an unflagged triangle, such as a start handed in
        // by a caller.
        if (flaggedNeighbours(neighbour) < 1)
            continue;
        out[count++] = neighbour;
    }
    return count;
}

// Grows the tree below root. Every triangle the tree reaches goes into
// reached, when given, and out of pending, when given. The walk stops only
// at junction triangles (met again: a closure leaf), never at triangles
// reached before, so cycles end in closure leaves.
void growTree(TriBinaryNode* root, TriangleSet* reached, std::unordered_set<const TriTopoPolygon*>* pending)
{
    // The junction triangles of the growth: asked once a node and added to
    // at every fork, in one block rather than a hash node each.
    TopologyPointerSet<TriTopoPolygon> junctions;
    // With an explicit stack the depth of the tree does not use up the call stack. The right child
    // is pushed last, so the right branch is grown to its end before the left one.
    std::vector<TriBinaryNode*> stack;
    stack.push_back(root);
    while (!stack.empty()) {
        TriBinaryNode* node = stack.back();
        stack.pop_back();
        if (!node || !node->value)
            continue;
        if (reached)
            reached->insert(node->value);
        // A pending start that this tree reaches needs no tree of its own;
        // buildDelaunayBinaryTrees then skips it.
        if (pending)
            pending->erase(node->value);
        // Tested before children are added, which ends the walk. For a fork F in a ring F-A-B with
        // candidates A and B, the right branch runs B, A, F and the left one A, B, F. Both end in
        // a closure leaf at F, and A and B get two nodes each.
        if (junctions.contains(node->value)) {
            node->flags = node->value == root->value ? TriBinaryNode::NodeFlag_RootClosure
                                                     : TriBinaryNode::NodeFlag_Closure;
            continue;
        }
        // The root is entered even if it does not fork, but only after the test above, or it would
        // be closed at once.
        if (junctions.empty())
            junctions.insert(root->value);
        TriTopoPolygon* candidates[3] = {nullptr, nullptr, nullptr};
        const int count = childCandidates(node, candidates);
        // Three candidates, possible at a root because it has no parent to leave out, add no
        // child, and the node stays a leaf.
        if (count == 1) {
            node->left = new TriBinaryNode(candidates[0], node);
        } else if (count == 2) {
            node->left = new TriBinaryNode(candidates[0], node);
            node->right = new TriBinaryNode(candidates[1], node);
            // A walk gets into a ring through a fork or starts on it at the root, so remembering
            // these triangles is enough to end it.
            junctions.insert(node->value);
        }
        if (node->left)
            stack.push_back(node->left);
        if (node->right)
            stack.push_back(node->right);
    }
}

TriBinaryTree* growNewTree(TriTopoPolygon* start, TriangleSet* reached,
                           std::unordered_set<const TriTopoPolygon*>* pending = nullptr)
{
    TriBinaryTree* tree = new TriBinaryTree(new TriBinaryNode(start));
    growTree(tree->root, reached, pending);
    return tree;
}

// The start rules that pick among the qualifying triangles of a list: the
// first in list order, or the first after sorting by the start mode.
TriTopoPolygon* pickStart(const TriTopoPolygonList& triangles, unsigned long long count, unsigned char mode,
                          bool sorted)
{
    if (sorted)
        return DelaunayBinaryTree::getSortStartTriTopoPolygon(triangles, count, mode);
    return DelaunayBinaryTree::getStartTriTopoPolygon(triangles, count);
}

TriTopoPolygon* pickExtraStart(const TriTopoPolygonList& triangles, unsigned char mode, bool sorted)
{
    if (sorted)
        return DelaunayBinaryTree::getSortStartTriTopoPolygonExtra(triangles, mode);
    return DelaunayBinaryTree::getStartTriTopoPolygonExtra(triangles);
}

// The end triangles of a list while the smallest triangles are unflagged
// one by one. Kept up to date incrementally: unflagging a triangle changes
// the flagged-neighbour counts of its neighbours only.
class ExtraStartSearch {
public:
    // The list is held by reference and must outlive the search. SortedLess points back to this
    // object, so a copy would order its ends through the keys of the original.
    ExtraStartSearch(const TriTopoPolygonList& triangles, unsigned char mode, bool sorted)
        : m_triangles(triangles), m_mode(mode), m_sorted(sorted), m_sortedEnds(SortedLess{this})
    {
        if (m_sorted) {
            m_keys.reserve(triangles.size());
            for (TriTopoPolygon* triangle : triangles)
                m_keys.push_back(envelopeKey(triangle));
        }
        m_positions.reserve(triangles.size());
        for (std::size_t i = 0; i < triangles.size(); ++i)
            m_positions.emplace(triangles[i], i);
        for (std::size_t i = 0; i < triangles.size(); ++i)
            update(i);
    }

    // Unflags triangles by growing area until an end shows up, then puts the flags back. In a ring
    // A, B, C with areas 1, 2 and 3, each has two flagged neighbours; unflagging A leaves B and C
    // with one each, and in list order B is returned. Ends are asked for only after the first
    // unflagging.
    TriTopoPolygon* run()
    {
        std::vector<std::size_t> bySize(m_triangles.size());
        std::iota(bySize.begin(), bySize.end(), std::size_t(0));
        auto area = [this](std::size_t i) { return m_triangles[i] ? m_triangles[i]->getArea() : 0.0; };
        std::stable_sort(bySize.begin(), bySize.end(),
                         [&area](std::size_t a, std::size_t b) { return area(a) < area(b); });
        // Undone in reverse at the end: a triangle listed twice is recorded with its own flag
        // first and with false second, and the reverse order leaves it with the first record.
        std::vector<std::pair<TriTopoPolygon*, bool> > unflagged;
        TriTopoPolygon* start = nullptr;
        for (std::size_t k = 0; k < bySize.size() && !start; ++k) {
            TriTopoPolygon* smallest = m_triangles[bySize[k]];
            if (!smallest)
                continue;
            unflagged.push_back(std::make_pair(smallest, smallest->getFlag()));
            smallest->setFlag(false);
            update(bySize[k]);
            // Neighbours outside the list influence the counts but have no position, so they are
            // neither unflagged nor returned.
            for (unsigned long long n = 0; n < smallest->getNeighborPolygonSize(); ++n) {
                const auto found = m_positions.find(smallest->getNeighborPolygon(n));
                if (found != m_positions.end())
                    update(found->second);
            }
            start = first();
        }
        // Every flag as it was before the search, whatever it was.
        for (auto it = unflagged.rbegin(); it != unflagged.rend(); ++it)
            it->first->setFlag(it->second);
        return start;
    }

private:
    struct SortedLess {
        const ExtraStartSearch* search;
        bool operator()(std::size_t a, std::size_t b) const
        {
            const EnvelopeKey ka = search->m_keys[a];
            const EnvelopeKey kb = search->m_keys[b];
            if (startsBefore(ka, kb, search->m_mode))
                return true;
            if (startsBefore(kb, ka, search->m_mode))
                return false;
            // The index decides between equal keys. Without it the set would take two triangles
            // with the same corner for one and drop the second; it also gives list order under a
            // mode with neither bit.
            return a < b;
        }
    };

    // Brings the sets in line with the present flags; repeating it changes nothing. It must run
    // for a triangle whose flag changed and for its neighbours, otherwise first answers from old
    // counts.
    void update(std::size_t i)
    {
        const bool isEnd = qualifiesAsStart(m_triangles[i], 1);
        if (isEnd == (m_ends.count(i) != 0))
            return;
        if (isEnd) {
            m_ends.insert(i);
            if (m_sorted)
                m_sortedEnds.insert(i);
        } else {
            m_ends.erase(i);
            if (m_sorted)
                m_sortedEnds.erase(i);
        }
    }

    TriTopoPolygon* first() const
    {
        // A list of one triangle yields it untested under the sorted rule.
        if (m_sorted && m_triangles.size() == 1)
            return m_triangles[0];
        if (m_ends.empty())
            return nullptr;
        return m_triangles[m_sorted ? *m_sortedEnds.begin() : *m_ends.begin()];
    }

    const TriTopoPolygonList& m_triangles;
    unsigned char m_mode;
    bool m_sorted;
    std::unordered_map<const TriTopoPolygon*, std::size_t> m_positions;
    std::set<std::size_t> m_ends;
    // Filled only under the sorted rule, parallel to m_triangles and complete before the first
    // update. The keys must not change afterwards, because m_sortedEnds is ordered by them.
    std::vector<EnvelopeKey> m_keys;
    std::set<std::size_t, SortedLess> m_sortedEnds;
};

} // namespace

// ---- Object ------------------------------------------------------------------

DelaunayBinaryTree::DelaunayBinaryTree() : DelaunayBinaryTree(nullptr) {}

DelaunayBinaryTree::DelaunayBinaryTree(DelaunayTopology* topology)
    : m_triBinaryTree(nullptr),
      m_delaunayTopology(topology),
      m_cachedTotalArea(-1.0),
      m_cachedTotalLength(-1.0),
      m_startTriTopoPolygonMode(0)
{
}

// The topology is not deleted here: the object only points to it.
DelaunayBinaryTree::~DelaunayBinaryTree()
{
    clear();
}

DelaunayBinaryTree* DelaunayBinaryTree::create()
{
    return new DelaunayBinaryTree();
}

void DelaunayBinaryTree::destroy(DelaunayBinaryTree*& tree)
{
    delete tree;
    tree = nullptr;
}

// m_triBinaryTree, when set, also stands in the list, so deleting it separately would free it
// twice.
void DelaunayBinaryTree::clear()
{
    for (TriBinaryTree* tree : m_triBinaryTrees)
        delete tree;
    m_triBinaryTrees.clear();
    m_triBinaryTree = nullptr;
    forgetTotals();
}

// Meant for trees the caller owns, such as those returned by buildTriBinaryTree. A tree held by
// m_triBinaryTrees would be deleted a second time by clear.
void DelaunayBinaryTree::destroyTriBinaryTree(TriBinaryTree*& tree)
{
    delete tree;
    tree = nullptr;
}

// -1 is the value the constructor gives both totals, so clear leaves the object as newly built,
// apart from its topology and start mode.
void DelaunayBinaryTree::forgetTotals()
{
    m_cachedTotalArea = -1.0;
    m_cachedTotalLength = -1.0;
}

void DelaunayBinaryTree::setSingleTree(TriBinaryTree* tree)
{
    m_triBinaryTree = tree;
    m_triBinaryTrees.push_back(tree);
}

// ---- Start triangles ---------------------------------------------------------

TriTopoPolygon* DelaunayBinaryTree::getStartTriTopoPolygon(const TriTopoPolygonList& triangles,
                                                           unsigned long long count)
{
    for (TriTopoPolygon* triangle : triangles) {
        if (qualifiesAsStart(triangle, count))
            return triangle;
    }
    return nullptr;
}

TriTopoPolygon* DelaunayBinaryTree::getStartTriTopoPolygon(const DelaunayTopology* topology,
                                                           unsigned long long count)
{
    return topology ? getStartTriTopoPolygon(topology->getTriTopoPolygons(), count) : nullptr;
}

// Appends to out without clearing it, which lets buildDelaunayBinaryTrees gather ends and isolated
// triangles in one list. The result is therefore also true when this call adds nothing to a list
// that had entries.
bool DelaunayBinaryTree::getStartTriTopoPolygon(const TriTopoPolygonList& triangles, TriTopoPolygonList& out,
                                                unsigned long long count)
{
    for (TriTopoPolygon* triangle : triangles) {
        if (qualifiesAsStart(triangle, count))
            out.push_back(triangle);
    }
    return !out.empty();
}

TriTopoPolygon* DelaunayBinaryTree::getSortStartTriTopoPolygon(const TriTopoPolygonList& triangles,
                                                               unsigned long long count, unsigned char mode)
{
    // A single triangle is returned untested, even when it is null, unflagged or has another
    // count.
    if (triangles.size() == 1)
        return triangles[0];
    TriTopoPolygonList qualifying;
    if (!getStartTriTopoPolygon(triangles, qualifying, count))
        return nullptr;
    sortTriTopoPolygonByEnvelope(qualifying, mode);
    return qualifying[0];
}

TriTopoPolygon* DelaunayBinaryTree::getSortStartTriTopoPolygon(const DelaunayTopology* topology,
                                                               unsigned long long count, unsigned char mode)
{
    return topology ? getSortStartTriTopoPolygon(topology->getTriTopoPolygons(), count, mode) : nullptr;
}

// Takes no count and looks at no flag, so any member can be picked. Equal keys fall back on the
// set's iteration order.
TriTopoPolygon* DelaunayBinaryTree::getSortStartTriTopoPolygon(const TriTopoPolygonSet& triangles,
                                                               unsigned char mode)
{
    if (triangles.empty())
        return nullptr;
    if (triangles.size() == 1)
        return *triangles.begin();
    TriTopoPolygonList list;
    list.reserve(triangles.size());
    for (TriTopoPolygon* triangle : triangles)
        list.push_back(triangle);
    sortTriTopoPolygonByEnvelope(list, mode);
    return list[0];
}

TriTopoPolygon* DelaunayBinaryTree::getStartTriTopoPolygonExtra(const TriTopoPolygonList& triangles)
{
    // The search lives for this one expression, no longer than the list it refers to.
    return ExtraStartSearch(triangles, 0, false).run();
}

TriTopoPolygon* DelaunayBinaryTree::getStartTriTopoPolygonExtra(const DelaunayTopology* topology)
{
    if (!topology)
        return nullptr;
    return getStartTriTopoPolygonExtra(topology->getFlagedTriTopoPolygons(true));
}

TriTopoPolygon* DelaunayBinaryTree::getSortStartTriTopoPolygonExtra(const TriTopoPolygonList& triangles,
                                                                    unsigned char mode)
{
    return ExtraStartSearch(triangles, mode, true).run();
}

TriTopoPolygon* DelaunayBinaryTree::getSortStartTriTopoPolygonExtra(const DelaunayTopology* topology,
                                                                    unsigned char mode)
{
    if (!topology)
        return nullptr;
    return getSortStartTriTopoPolygonExtra(topology->getFlagedTriTopoPolygons(true), mode);
}

void DelaunayBinaryTree::sortTriTopoPolygonByEnvelope(TriTopoPolygonList& triangles, unsigned char mode)
{
    if (triangles.size() < 2 || !(mode & (StartMode_Topmost | StartMode_Rightmost)))
        return;
    // Each envelope is asked for once instead of at every comparison. The stable sort below keeps
    // equal corners in the order of the input list.
    std::vector<std::pair<EnvelopeKey, TriTopoPolygon*> > keyed;
    keyed.reserve(triangles.size());
    for (TriTopoPolygon* triangle : triangles)
        keyed.push_back(std::make_pair(envelopeKey(triangle), triangle));
    std::stable_sort(keyed.begin(), keyed.end(),
                     [mode](const std::pair<EnvelopeKey, TriTopoPolygon*>& a,
                            const std::pair<EnvelopeKey, TriTopoPolygon*>& b) {
                         return startsBefore(a.first, b.first, mode);
                     });
    for (std::size_t i = 0; i < keyed.size(); ++i)
        triangles[i] = keyed[i].second;
}

// ---- Building ----------------------------------------------------------------

void DelaunayBinaryTree::buildDelaunayBinaryTree(TriTopoPolygon* start)
{
    // The old trees go first, so they are gone even when no new tree can be built.
    clear();
    if (!m_delaunayTopology)
        return;
    if (TriBinaryTree* tree = buildTriBinaryTree(m_delaunayTopology->getTriTopoPolygons(), start,
                                                 m_startTriTopoPolygonMode))
        setSingleTree(tree);
}

// Returns a tree that the caller owns, or null. An isolated triangle beside unflagged ones shows
// how the modes differ: with mode 0 the search finds no end and there is no tree, while a nonzero
// mode takes the only entry of the flagged list and gives a tree of one node.
TriBinaryTree* DelaunayBinaryTree::buildTriBinaryTree(const TriTopoPolygonList& triangles, TriTopoPolygon* start,
                                                      unsigned char mode)
{
    if (triangles.size() == 1)
        return triangles[0]->getFlag() ? new TriBinaryTree(new TriBinaryNode(triangles[0])) : nullptr;
    const bool sorted = mode != 0;
    if (start) {
        // A node holds two children, so a root with three flagged neighbours could not branch to
        // all of them and is refused.
        if (start->getFlag() && flaggedNeighbours(start) == 3)
            return nullptr;
    } else {
        start = pickStart(triangles, 1, mode, sorted);
    }
    if (!start) {
        TriTopoPolygonList flagged;
        for (TriTopoPolygon* triangle : triangles) {
            if (triangle && triangle->getFlag())
                flagged.push_back(triangle);
        }
        start = pickExtraStart(flagged, mode, sorted);
    }
    if (!start)
        return nullptr;
    // One tree: what it reaches is not asked for.
    return growNewTree(start, nullptr);
}

void DelaunayBinaryTree::buildDelaunayBinaryTrees()
{
    clear();
    if (!m_delaunayTopology)
        return;
    const TriTopoPolygonList& triangles = m_delaunayTopology->getTriTopoPolygons();
    const unsigned char mode = m_startTriTopoPolygonMode;
    const bool sorted = mode != 0;

    // Pending starts in a fixed order: list order, or sorted by the start
    // mode (equal keys in list order). Taking the first pending one in that
    // order is the sorted pick among the pending set.
    TriTopoPolygonList starts;
    getStartTriTopoPolygon(triangles, starts, 1);
    getStartTriTopoPolygon(triangles, starts, 0);
    // Neither kind of start exists when, for example, the flagged triangles form only closed
    // rings.
    if (starts.empty()) {
        TriTopoPolygon* extra = pickExtraStart(m_delaunayTopology->getFlagedTriTopoPolygons(true), mode, sorted);
        if (!extra)
            return;
        starts.push_back(extra);
    }
    // The ends were gathered before the isolated triangles; sorting by position merges both into
    // list order.
    if (!sorted) {
        std::unordered_map<const TriTopoPolygon*, std::size_t> positions;
        positions.reserve(triangles.size());
        for (std::size_t i = 0; i < triangles.size(); ++i)
            positions.emplace(triangles[i], i);
        std::stable_sort(starts.begin(), starts.end(), [&positions](TriTopoPolygon* a, TriTopoPolygon* b) {
            return positions[a] < positions[b];
        });
    } else {
        sortTriTopoPolygonByEnvelope(starts, mode);
    }

    // A strip has two ends, and the tree grown from the first reaches the second and erases it
    // here, so the strip gets one tree instead of two.
    std::unordered_set<const TriTopoPolygon*> pending(starts.begin(), starts.end());
    TriangleSet reached;
    const std::size_t flaggedCount = m_delaunayTopology->getFlagedTriTopoPolygons(true).size();
    while (true) {
        for (TriTopoPolygon* start : starts) {
            if (!pending.count(start))
                continue;
            m_triBinaryTrees.push_back(growNewTree(start, &reached, &pending));
        }
        // reached holds a triangle once, however many nodes it has, so its size can be compared
        // with the flagged count.
        if (reached.size() >= flaggedCount)
            break;
        // What is left can be a ring apart from the other triangles, with no end to start from.
        // One extra start is added per round, and as it is itself unreached, the round makes
        // progress.
        TriTopoPolygonList unreached;
        for (TriTopoPolygon* triangle : triangles) {
            if (triangle->getFlag() && !reached.count(triangle))
                unreached.push_back(triangle);
        }
        TriTopoPolygon* extra = pickExtraStart(unreached, mode, sorted);
        if (!extra)
            break;
        starts.clear();
        starts.push_back(extra);
        // Without this entry the loop above would skip the extra start and the rounds would not
        // end.
        pending.insert(extra);
    }
}

// Differs from buildTriBinaryTree in its fallbacks: the search runs over the whole list, flagged
// or not, and an isolated triangle is the last resort. Two flagged triangles that do not touch
// give no tree there, but here the first of them under the mode becomes a tree of one node. The
// caller owns the result.
TriBinaryTree* DelaunayBinaryTree::cacTriBinaryTree(const TriTopoPolygonList& triangles, TriTopoPolygon* start,
                                                    unsigned char mode)
{
    if (triangles.empty())
        return nullptr;
    if (triangles.size() == 1)
        return triangles[0]->getFlag() ? new TriBinaryTree(new TriBinaryNode(triangles[0])) : nullptr;
    const bool sorted = mode != 0;
    if (start) {
        if (start->getFlag() && flaggedNeighbours(start) == 3)
            return nullptr;
    } else {
        start = pickStart(triangles, 1, mode, sorted);
        if (!start)
            start = pickExtraStart(triangles, mode, sorted);
        if (!start)
            start = pickStart(triangles, 0, mode, sorted);
    }
    if (!start)
        return nullptr;
    return growNewTree(start, nullptr);
}

// ---- Grouping ----------------------------------------------------------------

namespace {

// The connected group of start through flagged neighbours that have a
// flagged neighbour themselves; each triangle once.
void collectTriangleGroup(TriTopoPolygon* start, TriTopoPolygonList& group, TriangleSet& grouped)
{
    std::vector<TriTopoPolygon*> stack;
    stack.push_back(start);
    while (!stack.empty()) {
        TriTopoPolygon* triangle = stack.back();
        stack.pop_back();
        // A triangle can be pushed by several neighbours before it is grouped, so it is tested
        // again when popped.
        if (!triangle || grouped.count(triangle))
            continue;
        group.push_back(triangle);
        grouped.insert(triangle);
        for (unsigned long long i = 0; i < triangle->getNeighborPolygonSize(); ++i) {
            TriTopoPolygon* neighbour = triangle->getNeighborPolygon(i);
            if (neighbour && neighbour->getFlag() && !grouped.count(neighbour) && flaggedNeighbours(neighbour) >= 1)
                stack.push_back(neighbour);
        }
    }
}

} // namespace

// Ends are used up before isolated triangles: a strip of four and one isolated triangle give two
// groups, the strip first wherever the other stands in the list. A ring without an end offers no
// start and forms no group. groups is not cleared, so entries it already had also make the result
// true.
bool DelaunayBinaryTree::groupTriTopoPolygons(const TriTopoPolygonList& triangles,
                                              AlgorithmVectorT<TriTopoPolygonList>& groups)
{
    if (triangles.empty())
        return false;
    const std::unordered_set<const TriTopoPolygon*> members(triangles.begin(), triangles.end());
    TriangleSet grouped;
    // Later starts are taken in list order among the members not yet
    // grouped; flags do not change while grouping, so each kind of start
    // is found by a cursor that only moves forward.
    std::size_t endCursor = 0;
    std::size_t isolatedCursor = 0;
    // A triangle passed over is either grouped for good or does not qualify for this count, so it
    // need not be seen again. The cursor stays on the triangle it returns, which is grouped by the
    // next call.
    auto nextStart = [&](std::size_t& cursor, unsigned long long count) -> TriTopoPolygon* {
        for (; cursor < triangles.size(); ++cursor) {
            TriTopoPolygon* triangle = triangles[cursor];
            if (!grouped.count(triangle) && qualifiesAsStart(triangle, count))
                return triangle;
        }
        return nullptr;
    };
    while (true) {
        TriTopoPolygon* start = nextStart(endCursor, 1);
        if (!start)
            start = nextStart(isolatedCursor, 0);
        if (!start)
            break;
        TriTopoPolygonList group;
        if (flaggedNeighbours(start) == 1) {
            collectTriangleGroup(start, group, grouped);
        } else {
            group.push_back(start);
            grouped.insert(start);
        }
        groups.push_back(group);
        // Stops early once as many triangles are grouped as the list has distinct members;
        // otherwise the loop ends when no start is left.
        if (grouped.size() == members.size())
            break;
    }
    return !groups.empty();
}

} // namespace Algorithm
} // namespace Vel
