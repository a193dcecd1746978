#include <IsolineKernel/contour/NeighborTree.h>

#include <utility>
#include <vector>

namespace Vel {
namespace IsolineKernel {

NeighborTree::~NeighborTree()
{
    if (m_root != nullptr) {
        destory(m_root);
        m_root = nullptr;
    }
}

void NeighborTree::destory(NeighborNode* node)
{
    if (node == nullptr)
        return;
    // Post-order with an explicit stack: contour trees can be as deep as a
    // mountain has contours. Each entry holds a node and the next child to
    // visit, so children go first, in child order, then the node.
    std::vector<std::pair<NeighborNode*, std::size_t>> stack;
    stack.emplace_back(node, 0);
    while (!stack.empty()) {
        auto& top = stack.back();
        if (top.second < top.first->getChildrenSize()) {
            NeighborNode* child = top.first->getChild(top.second++);
            if (child != nullptr)
                stack.emplace_back(child, 0);
            continue;
        }
        NeighborNode* done = top.first;
        stack.pop_back();
        delete done;
    }
}

} // namespace IsolineKernel
} // namespace Vel
