#pragma once

// Private to the Algorithm library: large blocks of memory that a
// triangulation engine's mesh leaves behind, kept for the triangle topology
// built from that mesh. The topology's entities take about three times the
// mesh's memory, and the mesh is destroyed just before they are made: its
// blocks, whose pages are in memory already, hold the first of them instead
// of fresh pages, each of which the system would have to map and clear on
// its first touch.
//
// The blocks kept belong to the calling thread. Every block is
// kRecycledBlockBytes long and aligned to kRecycledBlockAlignment; whoever
// takes one frees it with freeRecycledBlock.

#include <cstddef>
#include <new>

namespace Vel {
namespace Algorithm {

constexpr std::size_t kRecycledBlockBytes = std::size_t(1) << 22;
constexpr std::align_val_t kRecycledBlockAlignment{64};

// A new block, for a mesh to keep its records in.
void* newRecycledBlock();
// Frees a block newRecycledBlock made.
void freeRecycledBlock(void* block) noexcept;
// Keeps a block the caller is done with for the next take; a block beyond
// the bound of what is kept is freed.
void keepRecycledBlock(void* block) noexcept;
// A kept block, the last kept first (its pages were touched last); null
// when none is kept.
void* takeRecycledBlock() noexcept;
// Frees every kept block.
void releaseRecycledBlocks() noexcept;

// While one lives on the calling thread, the triangulation adapter's
// constrained runs keep their meshes in blocks they leave behind for what
// the caller makes next; when it ends, the blocks nobody took are freed.
class RecycledBlocksWanted {
public:
    RecycledBlocksWanted() noexcept;
    ~RecycledBlocksWanted();
    RecycledBlocksWanted(const RecycledBlocksWanted&) = delete;
    RecycledBlocksWanted& operator=(const RecycledBlocksWanted&) = delete;

    // Whether one lives on the calling thread.
    static bool now() noexcept;

private:
    bool m_outer;
};

} // namespace Algorithm
} // namespace Vel
