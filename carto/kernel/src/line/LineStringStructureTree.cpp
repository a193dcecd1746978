/*
 * Holds the bend tree from its root and places loose nodes by index span: a node goes down through
 * children whose spans contain its own and is attached where no child does. Teardown takes each
 * node's child list before deleting the node, so the pending stack alone tracks what is left.
 */
#include <CartoKernel/line/LineStringStructureTree.h>

#include <CartoKernel/line/LineStringBend.h>
#include <CartoKernel/line/LineStringStructureNode.h>

#include <vector>

namespace Vel {
namespace CartoKernel {

namespace {

bool contains(const Bend* outer, const Bend* inner)
{
    // Both ends are inclusive, so equal spans contain each other: 3..9 holds 3..9 as well as 4..9.
    // A missing bend on either side counts as not contained.
    return outer != nullptr && inner != nullptr && outer->startIndex <= inner->startIndex &&
           inner->endIndex <= outer->endIndex;
}

// The first child whose span contains the bend's span, else null.
LineStringStructureNode* containingChild(LineStringStructureNode* node, const Bend* bend)
{
    for (std::uint64_t i = 0; i < node->getChildrenSize(); ++i) {
        if (contains(node->getChild(i)->getData(), bend))
            return node->getChild(i);
    }
    return nullptr;
}

} // namespace

LineStringStructureTree::LineStringStructureTree(LineStringStructureNode* root)
    : m_root(root), m_rootBend(root != nullptr ? root->getData() : nullptr)
{
}

LineStringStructureTree::~LineStringStructureTree()
{
    destroySubtree(m_root);
    m_root = nullptr;
}

void LineStringStructureTree::destroySubtree(LineStringStructureNode* node)
{
    // An explicit stack: deep trees must not exhaust the call stack.
    std::vector<LineStringStructureNode*> pending;
    if (node != nullptr)
        pending.push_back(node);
    while (!pending.empty()) {
        LineStringStructureNode* current = pending.back();
        pending.pop_back();
        for (LineStringStructureNode* child : current->takeChildren())
            pending.push_back(child);
        delete current;
    }
}

void LineStringStructureTree::insertNode(LineStringStructureNode* start, LineStringStructureNode* node)
{
    if (start == nullptr || node == nullptr)
        return;
    LineStringStructureNode* current = start;
    // Each step goes one level down, so the loop ends at a node with no containing child.
    for (LineStringStructureNode* next = containingChild(current, node->getData()); next != nullptr;
         next = containingChild(current, node->getData()))
        current = next;
    current->addChildren(node);
    node->setParent(current);
}

void LineStringStructureTree::addMaxNegativeBifurcateNode(LineStringStructureNode* holder)
{
    if (holder == nullptr || holder->getChildrenSize() == 0)
        return;
    // The first child has the lowest start index and is the one kept; the other subtrees are
    // destroyed because nothing else holds them once they are taken from the holder.
    std::vector<LineStringStructureNode*> children = holder->takeChildren();
    LineStringStructureNode* node = children[0];
    for (std::size_t i = 1; i < children.size(); ++i)
        destroySubtree(children[i]);
    LineStringStructureNode* host = m_root != nullptr ? containingChild(m_root, node->getData()) : nullptr;
    // A span that fits no child of the root is dropped, never hung on the root itself.
    if (host == nullptr) {
        destroySubtree(node);
        return;
    }
    LineStringStructureNode* deeper = containingChild(host, node->getData());
    if (deeper != nullptr) {
        insertNode(deeper, node);
        return;
    }
    host->addChildren(node);
    node->setParent(host);
}

} // namespace CartoKernel
} // namespace Vel
