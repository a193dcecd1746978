#include "triangulate/RecycledBlocks.h"

#include "index/LargeTableAllocator.h"

#include <vector>

namespace Vel {
namespace Algorithm {

namespace {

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
    // Mapped on its own at a huge page boundary and marked for huge pages:
    // its two huge pages are all of it, each faulted in at once. A block
    // from the heap straddles three spans, of which only the whole one
    // inside it could be a huge page, the rest faulting in 4 KB at a time;
    // one aligned on the heap would leave the heap's free room to the
    // lists that could have taken it, and raise the peak.
    static_assert(kRecycledBlockBytes % LargeTableBlocks::detail::kHugePage == 0, "a block is whole huge pages");
    return LargeTableBlocks::map(kRecycledBlockBytes);
}

void freeRecycledBlock(void* block) noexcept
{
    LargeTableBlocks::unmap(block, kRecycledBlockBytes);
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
