#pragma once

#include <Geometries/Envelope.h>

#include <memory>
#include <vector>

namespace Vel {
namespace GraphicsKit {

// An in-memory index of rectangles with untyped payloads that the index
// never dereferences or frees. One payload may be entered several times;
// each entry is met on its own.
class MemoryRTree {
public:
    MemoryRTree();
    // Copies would share or duplicate a tree that one of them destroys.
    MemoryRTree(const MemoryRTree&) = delete;
    MemoryRTree& operator=(const MemoryRTree&) = delete;
    virtual ~MemoryRTree();

    static MemoryRTree* create();
    static void destroy(MemoryRTree* index);

    void insert(const Geometries::Envelope& envelope, void* payload);
    // In a tree of one node the payload is found whatever the rectangle;
    // deeper, only below nodes whose rectangles meet it.
    void remove(const Geometries::Envelope& envelope, void* payload);
    void clear();
    // Empties found, then appends the payload of every entry meeting the
    // envelope (borders count); true when it appended any.
    bool search(const Geometries::Envelope& envelope, std::vector<void*>& found) const;

private:
    struct Tree;
    std::unique_ptr<Tree> m_tree;
};

} // namespace GraphicsKit
} // namespace Vel
