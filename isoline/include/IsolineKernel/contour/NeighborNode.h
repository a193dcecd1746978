#pragma once

// A node of a contour tree. The node never owns its contour record; it and
// its children are owned by the NeighborTree whose root reaches them. Copies
// share the child pointers but not the child vector.

#include <IsolineKernel/contour/ContourLine.h>

#include <cstddef>
#include <vector>

namespace Vel {
namespace IsolineKernel {

class NeighborNode {
public:
    NeighborNode() = default;
    NeighborNode(const NeighborNode&) = default;
    NeighborNode& operator=(const NeighborNode&) = default;
    ~NeighborNode() = default;

    void setData(ContourLine* data) { m_data = data; }
    const ContourLine* getData() const { return m_data; }
    ContourLine* getData() { return m_data; }
    void setParent(NeighborNode* parent) { m_parent = parent; }
    NeighborNode* getParent() const { return m_parent; }

    // Appends one child; the child's parent is left for the caller to set.
    void addChildren(NeighborNode* child) { m_children.push_back(child); }
    std::vector<NeighborNode*> getChildren() const { return m_children; }
    // Unchecked.
    const NeighborNode* getChild(std::size_t index) const { return m_children[index]; }
    NeighborNode* getChild(std::size_t index) { return m_children[index]; }
    std::size_t getChildrenSize() const { return m_children.size(); }

private:
    ContourLine* m_data = nullptr;
    NeighborNode* m_parent = nullptr;
    std::vector<NeighborNode*> m_children;
};

} // namespace IsolineKernel
} // namespace Vel
