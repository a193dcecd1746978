#pragma once

// A node of the bend tree: a borrowed bend, its parent and its children in
// ascending order of their bends' start index.

#include <cstdint>
#include <vector>

namespace Vel {
namespace CartoKernel {

class Bend;

class LineStringStructureNode {
public:
    // A null parent marks the root or a holder node.
    LineStringStructureNode(Bend* data, LineStringStructureNode* parent);
    // Releases only the child list; the tree deletes the children.
    ~LineStringStructureNode() = default;

    LineStringStructureNode(const LineStringStructureNode&) = delete;
    LineStringStructureNode& operator=(const LineStringStructureNode&) = delete;

    // Inserts before the first child whose bend starts after the new one's
    // (after children with the same start); does not set the child's parent.
    void addChildren(LineStringStructureNode* child);
    std::uint64_t getChildrenSize() const { return m_children.size(); }
    // The index must be below getChildrenSize().
    LineStringStructureNode* getChild(std::uint64_t index) { return m_children[index]; }
    const LineStringStructureNode* getChild(std::uint64_t index) const { return m_children[index]; }
    Bend* getData() { return m_data; }
    const Bend* getData() const { return m_data; }
    LineStringStructureNode* getParent() { return m_parent; }
    void setParent(LineStringStructureNode* parent) { m_parent = parent; }
    // Hands the children over (the list is left empty).
    std::vector<LineStringStructureNode*> takeChildren();

private:
    Bend* m_data;
    LineStringStructureNode* m_parent;
    std::vector<LineStringStructureNode*> m_children;
};

} // namespace CartoKernel
} // namespace Vel
