#include "triangulate/RecycledBlocks.h"

#include "index/LargeTableAllocator.h"

#include <vector>

namespace Vel {
namespace Algorithm {

namespace {

// What the blocks are aligned to: a huge page, so that the two whole huge
// pages of a block are all of it. A block placed anywhere else straddles
// three spans, of which only the whole one inside it could be a huge page,
// and the rest of it faults in 4 KB at a time.
constexpr std::align_val_t kHugePageAlignment{std::size_t(2) << 20};
static_assert(static_cast<std::size_t>(kHugePageAlignment) >= static_cast<std::size_t>(kRecycledBlockAlignment),
              "a block is aligned at least as the blocks' users ask");

// The most blocks kept: a mesh of a few million faces.
constexpr std::size_t kMaxKeptBlocks = 128;

struct KeptBlocks {
    std::vector<void*> blocks;
    ~KeptBlocks()
    {
        for (void* block : blocks)
            freeRecycledBlock(block);
    }
};

KeptBlocks& kept()
{
    thread_local KeptBlocks blocks;
    return blocks;
}

thread_local bool t_wanted = false;

} // namespace

void* newRecycledBlock()
{
    void* block = ::operator new(kRecycledBlockBytes, kHugePageAlignment);
    // A large mesh takes dozens of blocks in a row and fills each one as it
    // comes: each of the huge pages of a block is then faulted in at once.
    LargeTableBlocks::adviseHugePages(block, kRecycledBlockBytes);
    return block;
}

void freeRecycledBlock(void* block) noexcept
{
    ::operator delete(block, kHugePageAlignment);
}

void keepRecycledBlock(void* block) noexcept
{
    if (!block)
        return;
    std::vector<void*>& blocks = kept().blocks;
    if (blocks.size() < kMaxKeptBlocks) {
        try {
            blocks.push_back(block);
            return;
        } catch (...) {
        }
    }
    freeRecycledBlock(block);
}

void* takeRecycledBlock() noexcept
{
    std::vector<void*>& blocks = kept().blocks;
    if (blocks.empty())
        return nullptr;
    void* block = blocks.back();
    blocks.pop_back();
    return block;
}

void releaseRecycledBlocks() noexcept
{
    std::vector<void*>& blocks = kept().blocks;
    for (void* block : blocks)
        freeRecycledBlock(block);
    blocks.clear();
}

RecycledBlocksWanted::RecycledBlocksWanted() noexcept : m_outer(!t_wanted)
{
    t_wanted = true;
}

RecycledBlocksWanted::~RecycledBlocksWanted()
{
    // The outermost frees what nobody took.
    if (!m_outer)
        return;
    t_wanted = false;
    releaseRecycledBlocks();
}

bool RecycledBlocksWanted::now() noexcept
{
    return t_wanted;
}

} // namespace Algorithm
} // namespace Vel
