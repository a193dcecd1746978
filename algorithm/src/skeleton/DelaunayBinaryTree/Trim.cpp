#include <Algorithm/skeleton/DelaunayBinaryTree.h>

#include "skeleton/TriTreeWalks.h"

#include <Algorithm/triangulate/TriTopoPolygon.h>

#include <algorithm>
#include <cstddef>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace Vel {
namespace Algorithm {

typedef DelaunayBinaryTree::TriBinaryTree TriBinaryTree;
typedef DelaunayBinaryTree::TriBinaryNode TriBinaryNode;
typedef DelaunayBinaryTree::TriBinaryNodeList TriBinaryNodeList;

namespace {

// Directions of a branch node, in the order of getNodeBranchArea.
enum Direction { Direction_Up = 0, Direction_Left = 1, Direction_Right = 2 };

// Pre-order over a subtree, right first.
template <class Visit>
void walkNodes(TriBinaryNode* node, Visit visit)
{
    if (!node)
        return;
    std::vector<TriBinaryNode*> stack;
    stack.push_back(node);
    while (!stack.empty()) {
        TriBinaryNode* current = stack.back();
        stack.pop_back();
        visit(current);
        if (current->left)
            stack.push_back(current->left);
        if (current->right)
            stack.push_back(current->right);
    }
}

// Cuts one direction of a branch node and gives the node the cut mark.
// Cutting up makes the node the root and frees everything above it.
void cutDirection(TriBinaryTree* tree, TriBinaryNode* node, Direction direction)
{
    switch (direction) {
    case Direction_Up: {
        TriBinaryNode* oldRoot = tree->root;
        TriBinaryTree::detachFromParent(node);
        if (oldRoot != node)
            TriBinaryTree::destroySubtree(oldRoot);
        tree->root = node;
        break;
    }
    case Direction_Left:
        TriBinaryTree::removeChild(node, true);
        break;
    case Direction_Right:
        TriBinaryTree::removeChild(node, false);
        break;
    }
    node->addFlag(TriBinaryNode::NodeFlag_Cut);
}

// The closure leaves of a tree that is being reduced to a main chain,
// kept in step with the cuts: a leaf inside a removed part is no longer
// considered.
class ClosureTracker {
public:
    explicit ClosureTracker(const TriBinaryNode* root)
    {
        TriTree::collectClosureNodes(root, m_closures);
        for (const auto& entry : m_closures)
            m_live.insert(entry.second.begin(), entry.second.end());
    }

    // The live closure leaves repeating the triangle, and forgets the
    // triangle.
    std::vector<TriBinaryNode*> take(const TriTopoPolygon* triangle)
    {
        std::vector<TriBinaryNode*> out;
        const auto found = m_closures.find(triangle);
        if (found == m_closures.end())
            return out;
        for (TriBinaryNode* leaf : found->second)
            out.push_back(leaf);
        m_closures.erase(found);
        return out;
    }

    bool isLive(const TriBinaryNode* leaf) const { return m_live.count(leaf) != 0; }

    // Called before a subtree is freed.
    void forgetSubtree(TriBinaryNode* node)
    {
        walkNodes(node, [this](TriBinaryNode* n) { m_live.erase(n); });
    }

    // The part above a node: everything but its subtree.
    void forgetAbove(TriBinaryNode* root, TriBinaryNode* node)
    {
        std::vector<TriBinaryNode*> stack;
        stack.push_back(root);
        while (!stack.empty()) {
            TriBinaryNode* current = stack.back();
            stack.pop_back();
            if (!current || current == node)
                continue;
            m_live.erase(current);
            m_closures.erase(current->value);
            stack.push_back(current->left);
            stack.push_back(current->right);
        }
    }

private:
    TriTree::ClosureMap m_closures;
    std::unordered_set<const TriBinaryNode*> m_live;
};

// The branch nodes of a tree with the areas of their three directions and
// whether each touches the outer border, from one walk over the tree:
// pre-order (right subtree first) lists parents before children, so the
// subtree sums come from one backward sweep. This keeps a trimming pass
// linear in the size of the tree.
class BranchMeasures {
public:
    struct Branch {
        TriBinaryNode* node;
        double areas[3];
        bool outer[3];
    };

    explicit BranchMeasures(TriBinaryNode* root)
    {
        struct Entry {
            TriBinaryNode* node;
            std::size_t parent;
        };
        std::vector<Entry> stack;
        stack.push_back(Entry{root, kNone});
        while (!stack.empty()) {
            const Entry entry = stack.back();
            stack.pop_back();
            const std::size_t index = m_nodes.size();
            m_nodes.push_back(entry.node);
            m_parents.push_back(entry.parent);
            m_left.push_back(kNone);
            m_right.push_back(kNone);
            if (entry.parent != kNone) {
                if (m_nodes[entry.parent]->left == entry.node)
                    m_left[entry.parent] = index;
                else
                    m_right[entry.parent] = index;
            }
            if (entry.node->left)
                stack.push_back(Entry{entry.node->left, index});
            if (entry.node->right)
                stack.push_back(Entry{entry.node->right, index});
        }
        m_area.assign(m_nodes.size(), 0.0);
        m_outer.assign(m_nodes.size(), 0);
        for (std::size_t i = m_nodes.size(); i-- > 0;) {
            const TriTopoPolygon* triangle = m_nodes[i]->value;
            m_area[i] += triangle ? triangle->getArea() : 0.0;
            m_outer[i] += TriTree::touchesOuterArc(triangle) ? 1 : 0;
            if (m_parents[i] != kNone) {
                m_area[m_parents[i]] += m_area[i];
                m_outer[m_parents[i]] += m_outer[i];
            }
        }
    }

    // Nodes with a parent and a right child, in walk order, whose triangle
    // is flagged.
    std::vector<Branch> flaggedBranches() const
    {
        std::vector<Branch> out;
        for (std::size_t i = 0; i < m_nodes.size(); ++i) {
            const TriBinaryNode* node = m_nodes[i];
            if (m_parents[i] == kNone || m_right[i] == kNone || m_left[i] == kNone)
                continue;
            if (!node->value || !node->value->getFlag())
                continue;
            Branch branch;
            branch.node = m_nodes[i];
            branch.areas[Direction_Up] = m_area[0] - m_area[i];
            branch.areas[Direction_Left] = m_area[m_left[i]];
            branch.areas[Direction_Right] = m_area[m_right[i]];
            branch.outer[Direction_Up] = m_outer[0] > m_outer[i];
            branch.outer[Direction_Left] = m_outer[m_left[i]] > 0;
            branch.outer[Direction_Right] = m_outer[m_right[i]] > 0;
            out.push_back(branch);
        }
        return out;
    }

private:
    static constexpr std::size_t kNone = ~std::size_t(0);
    std::vector<TriBinaryNode*> m_nodes;
    std::vector<std::size_t> m_parents;
    std::vector<std::size_t> m_left;
    std::vector<std::size_t> m_right;
    std::vector<double> m_area;
    std::vector<std::size_t> m_outer;
};

// The direction of smallest area of a measured branch, the first of equals
// in the order up, left, right.
Direction smallestOf(const BranchMeasures::Branch& branch)
{
    Direction best = Direction_Up;
    for (int k = 1; k < 3; ++k) {
        if (branch.areas[k] < branch.areas[best])
            best = static_cast<Direction>(k);
    }
    return best;
}

// Subtree areas of a tree being reduced to its main chain. Computed once;
// a cut at the branch being handled only changes the total, since the
// branch's ancestors are never measured again; a cycle opened elsewhere
// updates every ancestor of the cut.
class SubtreeAreas {
public:
    explicit SubtreeAreas(TriBinaryNode* root)
    {
        std::vector<std::pair<TriBinaryNode*, bool> > stack;
        stack.push_back(std::make_pair(root, false));
        while (!stack.empty()) {
            const std::pair<TriBinaryNode*, bool> entry = stack.back();
            stack.pop_back();
            TriBinaryNode* node = entry.first;
            if (entry.second) {
                double sum = node->value ? node->value->getArea() : 0.0;
                sum += of(node->left) + of(node->right);
                m_areas[node] = sum;
                continue;
            }
            stack.push_back(std::make_pair(node, true));
            if (node->left)
                stack.push_back(std::make_pair(node->left, false));
            if (node->right)
                stack.push_back(std::make_pair(node->right, false));
        }
        m_total = of(root);
    }

    double of(const TriBinaryNode* node) const
    {
        if (!node)
            return 0.0;
        const auto found = m_areas.find(node);
        return found == m_areas.end() ? 0.0 : found->second;
    }
    double total() const { return m_total; }

    // A subtree about to be cut from parent.
    void cutBelow(const TriBinaryNode* parent, const TriBinaryNode* child, bool updateAncestors)
    {
        const double area = of(child);
        m_total -= area;
        for (const TriBinaryNode* up = parent; up; up = updateAncestors ? up->parent : nullptr)
            m_areas[up] -= area;
    }
    // Everything outside the subtree of node is about to be cut.
    void keepOnly(const TriBinaryNode* node) { m_total = of(node); }

private:
    std::unordered_map<const TriBinaryNode*, double> m_areas;
    double m_total;
};

// Opens a cycle at a closure leaf: from the leaf up to the nearest
// ancestor with two children or the cut mark, whose child on that walk is
// removed with its subtree. When a cycle has no other junction, both of the
// branch's children run round it and end in closure leaves of the branch's
// triangle: once one of them has been cut at the branch the cycle is open,
// and the other is kept (cutting it too would drop the whole cycle).
void openCycleAt(TriBinaryNode* leaf, const TriBinaryNode* branch, bool& openedAtBranch, ClosureTracker& closures,
                 SubtreeAreas& areas)
{
    TriBinaryNode* child = leaf;
    TriBinaryNode* up = leaf->parent;
    while (up && !(up->left && up->right) && !up->hasFlag(TriBinaryNode::NodeFlag_Cut)) {
        child = up;
        up = up->parent;
    }
    if (!up || (up == branch && openedAtBranch))
        return;
    if (up == branch)
        openedAtBranch = true;
    closures.forgetSubtree(child);
    areas.cutBelow(up, child, true);
    TriBinaryTree::removeChild(up, up->left == child);
    up->addFlag(TriBinaryNode::NodeFlag_Cut);
}

bool isChildOf(const TriBinaryNode* child, const TriBinaryNode* node)
{
    return child && (node->left == child || node->right == child);
}

} // namespace

// ---- Branch search -----------------------------------------------------------

TriBinaryNode* DelaunayBinaryTree::findFirstBranchNode(const TriBinaryTree* tree, TriBinaryNode* from,
                                                       bool& onRightSpine)
{
    while (tree && tree->root) {
        for (TriBinaryNode* node = from; node; node = node->left) {
            if (getNodeClass(node) == 3)
                return node;
        }
        if (onRightSpine)
            return nullptr;
        onRightSpine = true;
        from = tree->root->right;
    }
    return nullptr;
}

// ---- Main chain --------------------------------------------------------------

void DelaunayBinaryTree::trimAllBranchNodes(TriBinaryTree* tree)
{
    tree = currentTree(tree);
    if (!tree || !tree->root)
        return;
    forgetTotals();
    ClosureTracker closures(tree->root);
    SubtreeAreas areas(tree->root);
    // The branch search resumes where the last branch node was found: every
    // node above it on the spine has fewer than two children, and trimming
    // never adds children. A branch node that became the root restarts the
    // search from it.
    bool onRightSpine = false;
    TriBinaryNode* from = tree->root->left;
    for (TriBinaryNode* branch = findFirstBranchNode(tree, from, onRightSpine); branch;
         branch = findFirstBranchNode(tree, from, onRightSpine)) {
        const double left = areas.of(branch->left);
        const double right = areas.of(branch->right);
        const double up = areas.total() - areas.of(branch);
        TriBinaryNode* const leftChild = branch->left;
        TriBinaryNode* const rightChild = branch->right;

        bool openedAtBranch = false;
        for (TriBinaryNode* leaf : closures.take(branch->value)) {
            if (closures.isLive(leaf))
                openCycleAt(leaf, branch, openedAtBranch, closures, areas);
        }
        branch->addFlag(TriBinaryNode::NodeFlag_Cut);

        // Nothing is allocated while trimming, so a child that is still
        // linked to the branch is the one measured above.
        TriBinaryNode* cutChild = nullptr;
        if (left <= right && left <= up) {
            cutChild = leftChild;
        } else if (right <= left && right <= up) {
            cutChild = rightChild;
        } else if (branch->parent) {
            closures.forgetAbove(tree->root, branch);
            areas.keepOnly(branch);
            cutDirection(tree, branch, Direction_Up);
        }
        if (isChildOf(cutChild, branch)) {
            closures.forgetSubtree(cutChild);
            areas.cutBelow(branch, cutChild, false);
            TriBinaryTree::removeChild(branch, branch->left == cutChild);
        }
        if (branch == tree->root) {
            onRightSpine = false;
            from = tree->root->left;
        } else {
            from = branch;
        }
    }
}

void DelaunayBinaryTree::trimBinaryTrees()
{
    for (std::size_t i = 0; i < m_triBinaryTrees.size(); ++i) {
        if (m_triBinaryTrees[i])
            trimAllBranchNodes(m_triBinaryTrees[i]);
    }
}

// ---- Threshold trimming ------------------------------------------------------
//
// Every cut changes the areas seen from every other branch node, so each
// pass measures the tree afresh (one linear walk) and makes one cut.

void DelaunayBinaryTree::trimBranchNodes(TriBinaryTree*& tree, double threshold, bool keepOuter)
{
    if (!tree)
        return;
    forgetTotals();
    bool cut = true;
    while (cut && tree->root) {
        cut = false;
        for (const BranchMeasures::Branch& branch : BranchMeasures(tree->root).flaggedBranches()) {
            const Direction smallest = smallestOf(branch);
            if (!(branch.areas[smallest] < threshold) || (keepOuter && branch.outer[smallest]))
                continue;
            cutDirection(tree, branch.node, smallest);
            cut = true;
            break;
        }
    }
}

void DelaunayBinaryTree::trimBranchNodes2(TriBinaryTree*& tree, double threshold, bool keepOuter)
{
    forgetTotals();
    if (threshold > getTotalArea(tree)) {
        TriBinaryTree* doomed = tree;
        tree = nullptr;
        // A tree of the list is deleted here: no entry may point to it.
        for (std::size_t i = 0; doomed && i < m_triBinaryTrees.size(); ++i) {
            if (m_triBinaryTrees[i] == doomed)
                m_triBinaryTrees[i] = nullptr;
        }
        if (m_triBinaryTree == doomed)
            m_triBinaryTree = nullptr;
        delete doomed;
        return;
    }
    if (!tree)
        return;
    struct Candidate {
        TriBinaryNode* node;
        Direction direction;
        double area;
        bool outer;
    };
    bool cut = true;
    while (cut && tree->root) {
        cut = false;
        std::vector<Candidate> candidates;
        for (const BranchMeasures::Branch& branch : BranchMeasures(tree->root).flaggedBranches()) {
            const Direction smallest = smallestOf(branch);
            candidates.push_back(Candidate{branch.node, smallest, branch.areas[smallest], branch.outer[smallest]});
        }
        std::stable_sort(candidates.begin(), candidates.end(),
                         [](const Candidate& a, const Candidate& b) { return a.area > b.area; });
        for (const Candidate& candidate : candidates) {
            if (!(candidate.area <= threshold) || (keepOuter && candidate.outer))
                continue;
            cutDirection(tree, candidate.node, candidate.direction);
            cut = true;
            break;
        }
    }
}

void DelaunayBinaryTree::removeTree(unsigned long long index)
{
    TriBinaryTree* doomed = m_triBinaryTrees[index];
    if (doomed == m_triBinaryTree)
        m_triBinaryTree = nullptr;
    m_triBinaryTrees.erase(m_triBinaryTrees.begin() + index);
    delete doomed;
}

void DelaunayBinaryTree::trimBranchNodes(double threshold, bool keepOuter)
{
    forgetTotals();
    for (std::size_t i = m_triBinaryTrees.size(); i-- > 0;) {
        TriBinaryTree* tree = m_triBinaryTrees[i];
        if (!tree || threshold > getTotalArea(tree)) {
            removeTree(i);
            continue;
        }
        trimBranchNodes2(m_triBinaryTrees[i], threshold, keepOuter);
    }
    if (m_triBinaryTrees.empty())
        m_triBinaryTree = nullptr;
}

// ---- Path between two nodes --------------------------------------------------

void DelaunayBinaryTree::trimNodesWithDirection(TriBinaryNode* a, TriBinaryTree* tree, TriBinaryNode* b)
{
    tree = currentTree(tree);
    if (!a || !tree || !tree->root)
        return;
    if (!b)
        b = tree->root;
    TriBinaryNodeList pathB;
    TriBinaryNodeList pathA;
    TriTree::collectPathToRoot(b, pathB);
    TriTree::collectPathToRoot(a, pathA);
    // Nodes of another tree share no ancestor with this one: nothing to keep.
    if (TriTree::getRootNode(a) != tree->root || TriTree::getRootNode(b) != tree->root)
        return;
    const TriTree::CommonNode common = TriTree::findFirstCommonNode(pathB, pathA);
    if (!common.node)
        return;
    forgetTotals();
    TriBinaryNode* const top = common.node;
    std::vector<TriBinaryNode*> kept;
    for (std::size_t i = 0; i < common.first; ++i)
        kept.push_back(pathB[i]);
    for (std::size_t i = 0; i <= common.second; ++i)
        kept.push_back(pathA[i]);

    // Only the triangles of this tree change flag: save exactly those.
    std::vector<std::pair<TriTopoPolygon*, bool> > saved;
    walkNodes(tree->root, [&saved](TriBinaryNode* n) {
        if (n->value)
            saved.push_back(std::make_pair(n->value, n->value->getFlag()));
    });
    flagNodeAndChildren(tree->root, false, nullptr);
    for (TriBinaryNode* node : kept) {
        if (node->value)
            node->value->setFlag(true);
    }

    TriBinaryNode* const oldRoot = tree->root;
    TriBinaryTree::detachFromParent(top);
    if (oldRoot != top)
        TriBinaryTree::destroySubtree(oldRoot);
    for (TriBinaryNode* node : kept) {
        if (node->left && !(node->left->value && node->left->value->getFlag()))
            TriBinaryTree::destroySubtree(node->left);
        if (node->right && !(node->right->value && node->right->value->getFlag()))
            TriBinaryTree::destroySubtree(node->right);
        if (!node->left && node->right) {
            node->left = node->right;
            node->right = nullptr;
        }
    }
    tree->root = top;

    for (auto it = saved.rbegin(); it != saved.rend(); ++it)
        it->first->setFlag(it->second);
}

// ---- Flags -------------------------------------------------------------------

void DelaunayBinaryTree::flagNodeAndChildren(TriBinaryNode* node, bool flag, const TriBinaryNode* skip)
{
    if (!node || node == skip)
        return;
    std::vector<TriBinaryNode*> stack;
    stack.push_back(node);
    while (!stack.empty()) {
        TriBinaryNode* current = stack.back();
        stack.pop_back();
        if (current->value)
            current->value->setFlag(flag);
        if (current->left && current->left != skip)
            stack.push_back(current->left);
        if (current->right && current->right != skip)
            stack.push_back(current->right);
    }
}

} // namespace Algorithm
} // namespace Vel
