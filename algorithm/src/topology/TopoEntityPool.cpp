#include <Algorithm/topology/TopoEntityPool.h>

#include "index/LargeTableAllocator.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define VEL_POOL_POISON(address, size) ASAN_POISON_MEMORY_REGION(address, size)
#define VEL_POOL_UNPOISON(address, size) ASAN_UNPOISON_MEMORY_REGION(address, size)
#define VEL_POOL_IS_POISONED(address) (__asan_address_is_poisoned(address) != 0)
#else
#define VEL_POOL_POISON(address, size) ((void)(address), (void)(size))
#define VEL_POOL_UNPOISON(address, size) ((void)(address), (void)(size))
#define VEL_POOL_IS_POISONED(address) ((void)(address), false)
#endif

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kKeepFreedSlotsPoisoned = true;
#else
constexpr bool kKeepFreedSlotsPoisoned = false;
#endif

namespace Vel {
namespace Algorithm {

namespace {

// Below glibc's threshold for mapping an allocation on its own: the blocks
// come from the ordinary heap.
const std::size_t kBlockBytes = 64 * 1024 - 64;
// Room for the block's own fields; the slots follow.
const std::size_t kBlockHeader = 32;
// A pool that has filled this many heap blocks is a large topology's: its
// further blocks are mapped on their own, each one huge page aligned to its
// size and marked for huge pages. The topology steps reach arcs and nodes in
// no order of memory (faces by area, walks across the network), and with
// small pages nearly every such step missed the address translation cache;
// one translation now covers 2 MB of entities. Smaller pools keep heap
// blocks, so a small topology costs no more than before.
const std::size_t kHeapBlocksBeforeMapped = 32;
const std::size_t kMappedBlockBytes = 2 * 1024 * 1024;

// Mapped blocks whose pool is gone, kept mapped for the pools made after
// it, up to kSpareMappedBlocks of them (128 MB). A block the system maps
// anew is a huge page it must find and clear when first written, which
// costs far more than the entities written into it (up to milliseconds per
// block on a virtual machine whose host hands memory out lazily); a
// program that builds one topology after another (the steps of a mission,
// a topology made again after each round of edits) would pay that for
// every block of every topology. The blocks freed while their pool lives
// (the ones its entities' relocation empties) are unmapped as before, so a
// build's own peak is the same; only blocks of pools already gone wait
// here, and a new pool takes them before it maps any.
const std::size_t kSpareMappedBlocks = 64;
// The heap blocks of small pools that are gone (those that never went on
// to mapped blocks), kept the same way: as many as one pool takes before
// it maps its blocks (2 MB). Freed when the pool went, they were the
// heap's topmost room at that moment: the heap was cut back to the system
// block by block (after its allocator had merged every small free chunk,
// to see what room lay free), and the next topology asked for it again,
// its pages cleared and mapped anew. A large pool's heap blocks go back to
// the heap as before: the steps after a large build take that room.
const std::size_t kSpareHeapBlocks = kHeapBlocksBeforeMapped;

// A store of blocks of one size whose pool is gone.
template <std::size_t kBytes, std::size_t kCapacity>
class SpareBlocks {
public:
    // A kept block, or null when none is kept.
    void* take()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (m_count == 0)
            return nullptr;
        void* block = m_blocks[--m_count];
        VEL_POOL_UNPOISON(block, kBytes);
        return block;
    }
    // Keeps the block unless the store is full: false then, and the caller
    // frees it.
    bool keep(void* block)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (m_count == kCapacity)
            return false;
        // Off limits until a pool takes it again.
        VEL_POOL_POISON(block, kBytes);
        m_blocks[m_count++] = block;
        return true;
    }

    std::size_t count()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_count;
    }

private:
    std::mutex m_mutex;
    void* m_blocks[kCapacity] = {};
    std::size_t m_count = 0;
};

using SpareMappedBlocks = SpareBlocks<kMappedBlockBytes, kSpareMappedBlocks>;
using SpareHeapBlocks = SpareBlocks<kBlockBytes, kSpareHeapBlocks>;

// Made once and never destroyed: entities that outlive their pool may be
// freed at any time, also while the program ends.
SpareMappedBlocks& spareMappedBlocks()
{
    static SpareMappedBlocks* const spares = new SpareMappedBlocks();
    return *spares;
}

SpareHeapBlocks& spareHeapBlocks()
{
    static SpareHeapBlocks* const spares = new SpareHeapBlocks();
    return *spares;
}

// Room of kMappedBlockBytes (one huge page) aligned to its size, marked for
// huge pages: a kept block of a pool that is gone, else a new one; null
// when the system gives none.
void* mapAlignedRoom()
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (void* kept = spareMappedBlocks().take())
        return kept;
    return LargeTableBlocks::mapAligned(kMappedBlockBytes);
#else
    return nullptr;
#endif
}

} // namespace

static_assert(sizeof(void*) == 8, "slots keep objects aligned to 8 bytes");

TopoEntityPool::~TopoEntityPool()
{
    const bool small = m_heapBlocks < kHeapBlocksBeforeMapped;
    Block* block = m_blocks;
    while (block != nullptr) {
        Block* next = block->next;
        block->spare = small && !block->mapped;
        if (block->live.load(std::memory_order_acquire) == 0)
            freeBlock(block, true);
        else
            block->owner = nullptr;
        block = next;
    }
}

TopoEntityPool::SizeClass* TopoEntityPool::classFor(std::size_t slotSize, unsigned& index)
{
    for (index = 0; index < m_classCount; ++index)
        if (m_classes[index].slotSize == slotSize)
            return &m_classes[index];
    if (m_classCount == kClasses)
        return nullptr;
    index = m_classCount++;
    m_classes[index].slotSize = slotSize;
    m_classOfWords[slotSize / 8] = static_cast<unsigned char>(index + 1);
    return &m_classes[index];
}

void* TopoEntityPool::carve(SizeClass& sizeClass, unsigned index)
{
    // next and end are both null before the first block.
    if (static_cast<std::size_t>(sizeClass.end - sizeClass.next) < sizeClass.slotSize) {
        static_assert(sizeof(Block) <= kBlockHeader, "the block header fits before the first slot");
        void* room = m_heapBlocks >= kHeapBlocksBeforeMapped ? mapAlignedRoom() : nullptr;
        const bool mapped = room != nullptr;
        if (!mapped) {
            room = spareHeapBlocks().take();
            if (room == nullptr)
                room = ::operator new(kBlockBytes);
            ++m_heapBlocks;
        }
        Block* block = new (room) Block{this, {0}, m_blocks, index, mapped, false};
        m_blocks = block;
        sizeClass.block = block;
        sizeClass.next = static_cast<char*>(room) + kBlockHeader;
        sizeClass.end = static_cast<char*>(room) + (mapped ? kMappedBlockBytes : kBlockBytes);
        // Slots not yet cut are off limits.
        VEL_POOL_POISON(sizeClass.next, static_cast<std::size_t>(sizeClass.end - sizeClass.next));
    }
    char* slot = sizeClass.next;
    sizeClass.next += sizeClass.slotSize;
    VEL_POOL_UNPOISON(slot, sizeClass.slotSize);
    *reinterpret_cast<Block**>(slot) = sizeClass.block;
    return slot + kLeadingWord;
}

std::size_t TopoEntityPool::slotsCut(const Block* block) const
{
    const unsigned k = block->sizeClass;
    const char* first = reinterpret_cast<const char*>(block) + kBlockHeader;
    // A block that is not its class's newest was cut to the end, unless
    // beginFreshBlocks left it.
    const char* cut = reinterpret_cast<const char*>(block) + (block->mapped ? kMappedBlockBytes : kBlockBytes);
    if (block == m_classes[k].block)
        cut = m_classes[k].next;
    else if (block == m_left[k])
        cut = m_leftAt[k];
    return static_cast<std::size_t>(cut - first) / m_classes[k].slotSize;
}

void* TopoEntityPool::allocateSlow(std::size_t size)
{
    const std::size_t slotSize = slotSizeFor(size);
    unsigned index = 0;
    SizeClass* sizeClass = slotSize <= kLargestSlot ? classFor(slotSize, index) : nullptr;
    if (sizeClass == nullptr)
        return allocateUnpooled(size);
    // The sanitizer build never hands a freed slot out again while its pool
    // lives: a stale pointer to a deleted arc or node then reads poisoned
    // memory and is reported, where a reused slot would hold a live entity
    // of the same kind and hide the fault.
    void* object = m_freshOnly || kKeepFreedSlotsPoisoned ? nullptr : sizeClass->freeObjects;
    if (object != nullptr) {
        VEL_POOL_UNPOISON(object, slotSize - kLeadingWord);
        sizeClass->freeObjects = *static_cast<void**>(object);
    } else {
        object = carve(*sizeClass, index);
    }
    Block* block = *reinterpret_cast<Block**>(static_cast<char*>(object) - kLeadingWord);
    block->live.store(block->live.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    return object;
}

void* TopoEntityPool::allocateUnpooled(std::size_t size)
{
    char* room = static_cast<char*>(::operator new(kLeadingWord + size));
    *reinterpret_cast<Block**>(room) = nullptr;
    return room + kLeadingWord;
}

void TopoEntityPool::release(void* object) noexcept
{
    if (object == nullptr)
        return;
    char* slot = static_cast<char*>(object) - kLeadingWord;
    Block* block = *reinterpret_cast<Block**>(slot);
    if (block == nullptr) {
        ::operator delete(slot);
        return;
    }
    // A slot freed twice would sit twice on the free list.
    if (VEL_POOL_IS_POISONED(object))
        std::abort();
    TopoEntityPool* owner = block->owner;
    if (owner != nullptr) {
        SizeClass& sizeClass = owner->m_classes[block->sizeClass];
        *static_cast<void**>(object) = sizeClass.freeObjects;
        sizeClass.freeObjects = object;
        VEL_POOL_POISON(object, sizeClass.slotSize - kLeadingWord);
        // Only the pool's thread touches a living pool's blocks.
        block->live.store(block->live.load(std::memory_order_relaxed) - 1, std::memory_order_relaxed);
        return;
    }
    if (block->live.fetch_sub(1, std::memory_order_acq_rel) == 1)
        freeBlock(block, true);
}

void TopoEntityPool::freeBlock(Block* block, bool poolGone) noexcept
{
    const bool mapped = block->mapped;
    const bool spare = block->spare;
    VEL_POOL_UNPOISON(block, mapped ? kMappedBlockBytes : kBlockBytes);
    block->~Block();
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (mapped) {
        if (!poolGone || !spareMappedBlocks().keep(block))
            munmap(block, kMappedBlockBytes);
        return;
    }
#endif
    if (!poolGone || !spare || !spareHeapBlocks().keep(block))
        ::operator delete(block);
}

bool TopoEntityPool::owns(const void* object) const
{
    if (object == nullptr)
        return false;
    const Block* block = *reinterpret_cast<Block* const*>(static_cast<const char*>(object) - kLeadingWord);
    return block != nullptr && block->owner == this;
}

void TopoEntityPool::beginFreshBlocks()
{
    m_freshOnly = true;
    for (unsigned k = 0; k < m_classCount; ++k) {
        SizeClass& sizeClass = m_classes[k];
        m_setAside[k] = sizeClass.freeObjects;
        sizeClass.freeObjects = nullptr;
        // The untouched rest of the newest block is left unused: its pages
        // were never written, so they take no memory.
        m_left[k] = sizeClass.block;
        m_leftAt[k] = sizeClass.next;
        sizeClass.block = nullptr;
        sizeClass.next = nullptr;
        sizeClass.end = nullptr;
    }
}

void TopoEntityPool::endFreshBlocks()
{
    m_freshOnly = false;
    // The old objects deleted since went onto the free lists, before the
    // slots set aside: both lists keep the slots of the blocks that still
    // hold an entity, in their order.
    //
    // Every free slot of a class is on one of its lists, and a block's cut
    // slots are its live ones and its free ones. When no block of a class
    // that holds a free slot keeps it (a block with an entity keeps its
    // slots, and so does the newest), the class keeps none of its listed
    // slots and its lists are dropped unwalked: in the last round of a
    // large build's move, whose old arcs have all moved, most of the slots.
    // A block whose cut slots are not known counts as holding free slots.
    bool keepsNone[kClasses];
    for (unsigned k = 0; k < m_classCount; ++k)
        keepsNone[k] = true;
    for (const Block* block = m_blocks; block != nullptr; block = block->next) {
        const std::size_t live = block->live.load(std::memory_order_relaxed);
        const bool newest = block == m_classes[block->sizeClass].block;
        if (live != slotsCut(block) && (live != 0 || newest))
            keepsNone[block->sizeClass] = false;
    }
    // Each other list is a chain through slots in no order of memory, whose
    // every step waits for the slot before it (a large pool's lists run to
    // hundreds of thousands of slots): the lists of all size classes are
    // walked side by side, one step of each in turn, so that their loads
    // overlap; each is joined to its class's other list at the end, as one
    // walk would have left them.
    struct Chain {
        void* object;
        void* head;
        void** tail;
    };
    Chain chains[2 * kClasses];
    // The chains still being walked.
    unsigned walked[2 * kClasses];
    unsigned walking = 0;
    for (unsigned k = 0; k < m_classCount; ++k) {
        for (unsigned list = 0; list < 2; ++list) {
            Chain& chain = chains[2 * k + list];
            chain.object = keepsNone[k] ? nullptr : list == 0 ? m_classes[k].freeObjects : m_setAside[k];
            chain.head = nullptr;
            chain.tail = &chain.head;
            if (chain.object != nullptr)
                walked[walking++] = 2 * k + list;
        }
        m_setAside[k] = nullptr;
    }
    while (walking != 0) {
        for (unsigned w = 0; w < walking;) {
            Chain& chain = chains[walked[w]];
            void* object = chain.object;
            const SizeClass& sizeClass = m_classes[walked[w] / 2];
            VEL_POOL_UNPOISON(object, sizeClass.slotSize - kLeadingWord);
            void* next = *static_cast<void**>(object);
            const Block* block = *reinterpret_cast<Block**>(static_cast<char*>(object) - kLeadingWord);
            if (block->live.load(std::memory_order_relaxed) != 0 || block == sizeClass.block) {
                *chain.tail = object;
                chain.tail = static_cast<void**>(object);
            } else {
                VEL_POOL_POISON(object, sizeClass.slotSize - kLeadingWord);
            }
            chain.object = next;
            if (next == nullptr)
                walked[w] = walked[--walking];
            else
                ++w;
        }
    }
    for (unsigned k = 0; k < m_classCount; ++k) {
        SizeClass& sizeClass = m_classes[k];
        Chain& deleted = chains[2 * k];
        Chain& setAside = chains[2 * k + 1];
        *deleted.tail = setAside.head;
        *(setAside.head != nullptr ? setAside.tail : deleted.tail) = nullptr;
        sizeClass.freeObjects = deleted.head;
        m_left[k] = nullptr;
        m_leftAt[k] = nullptr;
#if defined(__SANITIZE_ADDRESS__)
        // Poisoned again once linked: the last link is written above.
        for (void* object = sizeClass.freeObjects; object != nullptr;) {
            void* next = *static_cast<void**>(object);
            VEL_POOL_POISON(object, sizeClass.slotSize - kLeadingWord);
            object = next;
        }
#endif
    }
    // Every block left with no entity (none of the size classes cuts from
    // it: their newest blocks were made since) goes back.
    Block** link = &m_blocks;
    while (*link != nullptr) {
        Block* block = *link;
        bool current = false;
        for (unsigned k = 0; k < m_classCount; ++k)
            current = current || m_classes[k].block == block;
        if (block->live.load(std::memory_order_relaxed) == 0 && !current) {
            *link = block->next;
            freeBlock(block, false);
        } else {
            link = &block->next;
        }
    }
}

std::size_t TopoEntityPool::mappedBlockCount() const
{
    std::size_t count = 0;
    for (const Block* block = m_blocks; block != nullptr; block = block->next)
        count += block->mapped;
    return count;
}

std::size_t TopoEntityPool::spareMappedBlockCount()
{
    return spareMappedBlocks().count();
}

std::size_t TopoEntityPool::spareHeapBlockCount()
{
    return spareHeapBlocks().count();
}

std::size_t TopoEntityPool::blockCount() const
{
    std::size_t count = 0;
    for (const Block* block = m_blocks; block != nullptr; block = block->next)
        ++count;
    return count;
}

} // namespace Algorithm
} // namespace Vel
