#pragma once

namespace Vel {
namespace Algorithm {

// One node of a BinaryTreeT, allocated singly on the heap. A node with one
// child holds it in left; the value is not owned (for triangle trees it is a
// triangle of the topology).
//
// Bits of flags: 1 the node repeats a junction triangle the tree reached on
// another route (a closure leaf), 2 it repeats the root's triangle, 4 a
// branch was trimmed away at the node.
template <class T>
struct BinTreeNodeT {
    enum NodeFlag : unsigned char {
        NodeFlag_Closure = 1,
        NodeFlag_RootClosure = 2,
        NodeFlag_Cut = 4
    };

    BinTreeNodeT() : parent(nullptr), left(nullptr), right(nullptr), value(), flags(0) {}
    explicit BinTreeNodeT(const T& v, BinTreeNodeT* up = nullptr)
        : parent(up), left(nullptr), right(nullptr), value(v), flags(0)
    {
    }

    // A node is linked into a tree by its pointers: it is never copied.
    BinTreeNodeT(const BinTreeNodeT&) = delete;
    BinTreeNodeT& operator=(const BinTreeNodeT&) = delete;

    bool isLeaf() const { return !left && !right; }
    bool hasFlag(unsigned char bit) const { return (flags & bit) != 0; }
    void addFlag(unsigned char bit) { flags = static_cast<unsigned char>(flags | bit); }

    BinTreeNodeT* parent;
    BinTreeNodeT* left;
    BinTreeNodeT* right;
    T value;
    unsigned char flags;
};

} // namespace Algorithm
} // namespace Vel
