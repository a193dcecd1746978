#pragma once

// A tree of NeighborNode objects that owns every node its root reaches; the
// contour records the nodes point to are left alone.

#include <IsolineKernel/contour/NeighborNode.h>

namespace Vel {
namespace IsolineKernel {

class NeighborTree {
public:
    NeighborTree() = default;
    // Takes over root and its subtree.
    explicit NeighborTree(NeighborNode* root) : m_root(root) {}
    NeighborTree(const NeighborTree&) = delete;
    NeighborTree& operator=(const NeighborTree&) = delete;
    ~NeighborTree();

    const NeighborNode* getRoot() const { return m_root; }
    NeighborNode* getRoot() { return m_root; }

private:
    // Frees the subtree below node, children first in child order, then the
    // node; null is ignored.
    static void destory(NeighborNode* node);

    NeighborNode* m_root = nullptr;
};

} // namespace IsolineKernel
} // namespace Vel
