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
    void* block = ::operator new(kRecycledBlockBytes, kRecycledBlockAlignment);
    // A large mesh takes dozens of blocks in a row from the heap's top and
    // fills each one as it comes: the whole huge page inside each is then
    // faulted in at once. A small run fills only the start of its block,
    // which mostly lies before that page: a block mapped on its own from a
    // huge page boundary would fault in a whole huge page for it, and cost
    // the calls that map and unmap it, for every small triangulation.
    LargeTableBlocks::adviseHugePages(block, kRecycledBlockBytes);
    return block;
}

void freeRecycledBlock(void* block) noexcept
{
    ::operator delete(block, kRecycledBlockAlignment);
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
