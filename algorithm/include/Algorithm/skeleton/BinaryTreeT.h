#pragma once

// A rooted binary tree that owns its nodes (BinTreeNodeT). Destruction and
// every subtree removal free nodes with an explicit stack, so a tree as deep
// as a long strip of triangles never exhausts the call stack.

#include <Algorithm/skeleton/BinTreeNodeT.h>

#include <vector>

namespace Vel {
namespace Algorithm {

template <class T>
class BinaryTreeT {
public:
    typedef BinTreeNodeT<T> Node;

    BinaryTreeT() : root(nullptr) {}
    explicit BinaryTreeT(Node* top) : root(top) {}
    virtual ~BinaryTreeT()
    {
        destroySubtree(root);
        root = nullptr;
    }

    // The tree owns its nodes: it is never copied.
    BinaryTreeT(const BinaryTreeT&) = delete;
    BinaryTreeT& operator=(const BinaryTreeT&) = delete;

    virtual bool isEmpty() const { return root == nullptr; }
    virtual Node* getLeftChild(const Node* node) const { return root && node ? node->left : nullptr; }
    virtual Node* getRightChild(const Node* node) const { return root && node ? node->right : nullptr; }

    // Frees the node and everything below it and unlinks it from its parent
    // (whichever child slot points to it). The values are not touched. A subtree that was the parent's left
    // child leaves the right child in place; callers that keep the
    // one-child-in-left rule move it (see removeChild).
    static void destroySubtree(Node* node)
    {
        if (!node)
            return;
        std::vector<Node*> stack;
        stack.push_back(node);
        while (!stack.empty()) {
            Node* current = stack.back();
            stack.pop_back();
            if (current->left) {
                current->left->parent = nullptr;
                stack.push_back(current->left);
            }
            if (current->right) {
                current->right->parent = nullptr;
                stack.push_back(current->right);
            }
            if (Node* up = current->parent) {
                if (up->left == current)
                    up->left = nullptr;
                if (up->right == current)
                    up->right = nullptr;
            }
            delete current;
        }
    }

    // Frees the child subtree of parent in the slot given (left when
    // fromLeft) and keeps the one-child-in-left rule: a right child left
    // alone moves into left.
    static void removeChild(Node* parent, bool fromLeft)
    {
        if (!parent)
            return;
        destroySubtree(fromLeft ? parent->left : parent->right);
        if (!parent->left && parent->right) {
            parent->left = parent->right;
            parent->right = nullptr;
        }
    }

    // Unlinks node from its parent without freeing anything; a right
    // sibling left alone moves into left.
    static void detachFromParent(Node* node)
    {
        if (!node || !node->parent)
            return;
        Node* up = node->parent;
        if (up->left == node)
            up->left = nullptr;
        if (up->right == node)
            up->right = nullptr;
        if (!up->left && up->right) {
            up->left = up->right;
            up->right = nullptr;
        }
        node->parent = nullptr;
    }

    Node* root;
};

} // namespace Algorithm
} // namespace Vel
