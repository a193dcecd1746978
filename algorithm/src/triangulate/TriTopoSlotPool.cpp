#include "TriTopoSlotPool.h"

#include "RecycledBlocks.h"

#include <algorithm>
#include <cstdint>
#include <new>

#ifdef TRI_TOPO_POOL_ASAN
#include <sanitizer/asan_interface.h>
// A slot that is not handed out is poisoned, so a pooled entity read after
// it was deleted (or after its topology let go of it) is reported as it
// would be for a heap object.
#define TRI_TOPO_POISON(address, bytes) ASAN_POISON_MEMORY_REGION(address, bytes)
#define TRI_TOPO_UNPOISON(address, bytes) ASAN_UNPOISON_MEMORY_REGION(address, bytes)
#else
#define TRI_TOPO_POISON(address, bytes) ((void)(address), (void)(bytes))
#define TRI_TOPO_UNPOISON(address, bytes) ((void)(address), (void)(bytes))
#endif

namespace Vel {
namespace Algorithm {

namespace {

constexpr std::size_t kWord = sizeof(void*);
// Blocks start on a cache line: an entity whose slot (header and object)
// takes a whole line, as an arc's does, then sits in one line, not two.
constexpr std::align_val_t kBlockAlignment{64};
// The first block of a pool that was not reserved for.
constexpr std::size_t kMinimumBlockSlots = 64;
// The most bytes a block of a reservation takes: small enough for the
// heap's free space, large enough that a build of a million entities makes
// a few dozen blocks (a triangle's key is found by a search of its pool's
// blocks).
constexpr std::size_t kReservedBlockBytes = std::size_t(1) << 22;

} // namespace

TriTopoSlotPool::TriTopoSlotPool(std::size_t objectSize) : m_slotWords(1 + (objectSize + kWord - 1) / kWord) {}

TriTopoSlotPool::~TriTopoSlotPool()
{
    releaseAll();
}

namespace {

// Whether a block of that many bytes is one of the recycled kind: one a
// triangulation left, if there is one, else a new one of that kind (whose
// whole huge page inside is marked as such). It fills most of the kind's
// room.
bool recycledKind(std::size_t bytes)
{
    return 2 * bytes > kRecycledBlockBytes && bytes <= kRecycledBlockBytes;
}

} // namespace

void TriTopoSlotPool::addBlock(std::size_t slots)
{
    const std::size_t words = slots * m_slotWords;
    static_assert(kRecycledBlockAlignment == kBlockAlignment && kRecycledBlockBytes == kReservedBlockBytes,
                  "a recycled block holds the slots of a block of a reservation");
    void* recycled = nullptr;
    if (recycledKind(words * kWord)) {
        recycled = takeRecycledBlock();
        if (!recycled)
            recycled = newRecycledBlock();
    }
    void** block = static_cast<void**>(recycled ? recycled : ::operator new(words * kWord, kBlockAlignment));
    m_blocks.push_back(Block{block, words});
    m_next = block;
    m_end = block + words;
    m_capacity += slots;
    TRI_TOPO_POISON(block, words * kWord);
}

void* TriTopoSlotPool::allocateSlow()
{
    void** header;
    if (m_free) {
        header = m_free;
        TRI_TOPO_UNPOISON(header, m_slotWords * kWord);
        m_free = static_cast<void**>(*header);
        --m_freeCount;
    } else {
        if (m_next == m_end) {
            if (m_reserved > 0) {
                addReservedBlock();
            } else {
                // Blocks grow with the pool, so a long run of single
                // allocations takes few of them.
                addBlock(std::max(kMinimumBlockSlots, m_capacity));
            }
        }
        header = m_next;
        m_next += m_slotWords;
        TRI_TOPO_UNPOISON(header, m_slotWords * kWord);
    }
    *header = this;
    ++m_live;
    return header + 1;
}

void TriTopoSlotPool::reserve(std::size_t count)
{
    const std::size_t inBlock = static_cast<std::size_t>(m_end - m_next) / m_slotWords;
    if (m_freeCount + inBlock + m_reserved >= count)
        return;
    m_reserved = std::max(kMinimumBlockSlots, count - m_freeCount - inBlock);
    // A block begun is used up first.
    if (m_next == m_end)
        addReservedBlock();
}

void TriTopoSlotPool::addReservedBlock()
{
    const std::size_t perBlock = std::max<std::size_t>(1, kReservedBlockBytes / (m_slotWords * kWord));
    const std::size_t slots = std::min(perBlock, m_reserved);
    m_reserved -= slots;
    addBlock(slots);
}

void TriTopoSlotPool::recycle(void** header) noexcept
{
    *header = m_free;
    m_free = header;
    ++m_freeCount;
    --m_live;
    TRI_TOPO_POISON(header, m_slotWords * kWord);
    if (m_detached && m_live == 0)
        delete this;
}

void TriTopoSlotPool::releaseAll()
{
    for (const Block& block : m_blocks) {
        TRI_TOPO_UNPOISON(block.start, block.words * kWord);
        if (recycledKind(block.words * kWord))
            freeRecycledBlock(block.start);
        else
            ::operator delete(block.start, kBlockAlignment);
    }
    m_blocks.clear();
    m_next = nullptr;
    m_end = nullptr;
    m_free = nullptr;
    m_freeCount = 0;
    m_capacity = 0;
    m_reserved = 0;
}

void TriTopoSlotPool::discardAll()
{
    m_live = 0;
    releaseAll();
}

void TriTopoSlotPool::detach(TriTopoSlotPool*& pool)
{
    if (!pool)
        return;
    if (pool->m_live == 0)
        delete pool;
    else
        pool->m_detached = true;
    pool = nullptr;
}

bool TriTopoSlotPool::holdsSearched(const void* object, std::size_t& hint) const
{
    // Objects listed in the order they were made move on to the next block.
    if (hint + 1 < m_blocks.size() && m_blocks[hint + 1].holds(object)) {
        ++hint;
        return true;
    }
    for (std::size_t i = 0; i < m_blocks.size(); ++i) {
        if (m_blocks[i].holds(object)) {
            hint = i;
            return true;
        }
    }
    return false;
}

void* TriTopoSlotPool::allocateHeap(std::size_t size)
{
    void** header = static_cast<void**>(::operator new(size + kWord));
    *header = nullptr;
    return header + 1;
}

void TriTopoSlotPool::release(void* object) noexcept
{
    if (!object)
        return;
    void** header = static_cast<void**>(object) - 1;
    TriTopoSlotPool* pool = static_cast<TriTopoSlotPool*>(*header);
    if (pool)
        pool->recycle(header);
    else
        ::operator delete(header);
}

} // namespace Algorithm
} // namespace Vel
