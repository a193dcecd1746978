#pragma once

// The containment tree of a line's bends. The tree owns every node
// reachable from its root and the root's bend.

#include <memory>

namespace Vel {
namespace CartoKernel {

class Bend;
class LineStringStructureNode;

class LineStringStructureTree {
public:
    // Takes the root node and its bend over.
    explicit LineStringStructureTree(LineStringStructureNode* root);
    // Deletes the nodes depth-first and the root's bend.
    ~LineStringStructureTree();

    LineStringStructureTree(const LineStringStructureTree&) = delete;
    LineStringStructureTree& operator=(const LineStringStructureTree&) = delete;

    LineStringStructureNode* getRoot() { return m_root; }
    const LineStringStructureNode* getRoot() const { return m_root; }

    // From start, moves down to the first child whose span contains the
    // node's span until none does, and adds the node there.
    void insertNode(LineStringStructureNode* start, LineStringStructureNode* node);
    // Places the first child of a holder node under the root child that
    // contains its span (deeper when a grandchild does); the holder's other
    // children and an unplaced child are deleted. The holder itself stays
    // with the caller.
    void addMaxNegativeBifurcateNode(LineStringStructureNode* holder);

    // Deletes a node's descendants, then the node.
    static void destroySubtree(LineStringStructureNode* node);

private:
    LineStringStructureNode* m_root;
    std::unique_ptr<Bend> m_rootBend;
};

} // namespace CartoKernel
} // namespace Vel
