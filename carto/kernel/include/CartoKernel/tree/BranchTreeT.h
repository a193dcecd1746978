#pragma once

// A branching tree of owned nodes: each node holds its children in order,
// a data item, a 64-bit value and an info item, and knows its parent.
// Header-only; the level tree of land-use classes is its user (data is a
// class name, info a level code).
//
// Nodes are deleted only through BranchTreeT::deleteSubtree, which walks the
// subtree on an explicit stack: a deep tree cannot exhaust the call stack,
// and a node's own destructor never touches its children.

#include <algorithm>
#include <cstddef>
#include <vector>

namespace Vel {
namespace CartoKernel {

template <class T>
class BranchTreeT;

template <class T>
class BranTreeNodeT {
public:
    BranTreeNodeT() = default;
    BranTreeNodeT(const BranTreeNodeT&) = delete;
    BranTreeNodeT& operator=(const BranTreeNodeT&) = delete;

    // Null for the root and for a node detached from its parent.
    BranTreeNodeT* parent = nullptr;
    // In document order; the node owns them.
    std::vector<BranTreeNodeT*> children;
    T data{};
    long long value = 0;
    T info{};

private:
    friend class BranchTreeT<T>;
    ~BranTreeNodeT() = default;
};

template <class T>
class BranchTreeT {
public:
    typedef BranTreeNodeT<T> Node;

    BranchTreeT() = default;
    // Takes the root over.
    explicit BranchTreeT(Node* root) : m_root(root) {}
    BranchTreeT(const BranchTreeT&) = delete;
    BranchTreeT& operator=(const BranchTreeT&) = delete;

    // Deletes the root and every descendant.
    virtual ~BranchTreeT() { deleteSubtree(m_root); }

    // True when there is no root.
    virtual bool isEmpty() const { return m_root == nullptr; }

    // The index-th child of the node; null when the tree has no root, the
    // node is null or the index is not below its number of children.
    virtual Node* getChild(const Node* node, std::size_t index) const
    {
        if (m_root == nullptr || node == nullptr || index >= node->children.size())
            return nullptr;
        return node->children[index];
    }

    Node* getRoot() const { return m_root; }

    // Takes the root over; the root held before is deleted.
    void setRoot(Node* root)
    {
        if (root == m_root)
            return;
        deleteSubtree(m_root);
        m_root = root;
    }

    // Deletes the node and its descendants; a node that still has a parent
    // is first removed from the parent's children. Null is ignored.
    static void deleteSubtree(Node* node)
    {
        if (node == nullptr)
            return;
        std::vector<Node*> stack{node};
        while (!stack.empty()) {
            Node* current = stack.back();
            stack.pop_back();
            for (auto child = current->children.rbegin(); child != current->children.rend(); ++child) {
                (*child)->parent = nullptr;
                stack.push_back(*child);
            }
            current->children.clear();
            if (current->parent != nullptr) {
                std::vector<Node*>& siblings = current->parent->children;
                siblings.erase(std::remove(siblings.begin(), siblings.end(), current), siblings.end());
                current->parent = nullptr;
            }
            delete current;
        }
    }

private:
    Node* m_root = nullptr;
};

} // namespace CartoKernel
} // namespace Vel
