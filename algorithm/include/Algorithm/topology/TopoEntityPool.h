#pragma once

#include <atomic>
#include <cstddef>

namespace Vel {
namespace Algorithm {

// Memory for the arcs and nodes a topology makes while it builds: slots cut
// from large blocks, one free list per slot size, the blocks released with
// the pool. A build makes and drops millions of small entities; slots save
// the general allocator's search and split for each of them and let a slot
// freed by one step serve the next entity of its size at once. A large
// pool's later blocks are mapped on their own on huge pages, and the free
// blocks of a pool that is gone serve the next pools (see the source).
//
// Every slot carries one word in front of the object naming its block, so an
// entity is freed one by one through release() whoever deletes it: a slot
// goes back on its pool's free list. An entity that outlives its pool (an
// arc handed to a caller) keeps its block alive; the block is freed with the
// last of its entities. Objects made by allocateUnpooled carry the same word
// (null) and are freed by release() too, so the entity classes need one
// operator delete for both kinds.
//
// A pool and the entities in its slots are used by one thread at a time;
// only the freeing of entities that outlived their pool may happen on
// several threads at once.
class TopoEntityPool {
public:
    TopoEntityPool() = default;
    // Frees every block whose entities are all gone; the others are freed
    // by their last entity.
    ~TopoEntityPool();

    TopoEntityPool(const TopoEntityPool&) = delete;
    TopoEntityPool& operator=(const TopoEntityPool&) = delete;

    // Room for an object of size bytes aligned to at most 8 bytes. Sizes
    // beyond kLargestSlot, or more distinct sizes than the pool keeps lists
    // for, get unpooled room.
    inline void* allocate(std::size_t size);
    // Heap room with the same leading word, freed by release.
    static void* allocateUnpooled(std::size_t size);
    // Frees room from either allocate or allocateUnpooled; null does nothing.
    static void release(void* object) noexcept;

    // Whether the object lies in a slot of this pool.
    bool owns(const void* object) const;

    // Moving a topology's entities into new slots, to hand back the blocks
    // that many dropped entities left mostly empty: after beginFreshBlocks,
    // allocate cuts its slots from new blocks only (no freed slot is reused
    // meanwhile); the caller then makes the new objects and
    // deletes the old ones, and endFreshBlocks frees every block left with
    // no entity and lists the free slots of the other blocks again.
    void beginFreshBlocks();
    void endFreshBlocks();

    // Blocks the pool still holds (with live entities or free slots), and
    // how many of them are mapped on their own (a large pool's, see the
    // source).
    std::size_t blockCount() const;
    std::size_t mappedBlockCount() const;
    // Mapped blocks and heap blocks of pools that are gone, kept for the
    // pools made later (see the source); the same for every pool of the
    // program.
    static std::size_t spareMappedBlockCount();
    static std::size_t spareHeapBlockCount();

    static const std::size_t kLargestSlot = 1024;

private:
    // A block of slots of one size. owner is null once the pool is gone; live
    // counts the slots holding an object.
    struct Block {
        TopoEntityPool* owner;
        std::atomic<std::size_t> live;
        Block* next;
        unsigned sizeClass;
        // Mapped on its own (kMappedBlockBytes), not taken from the heap.
        bool mapped;
        // A heap block kept for the pools made later when it is freed once
        // its pool is gone: set as a pool that stayed on heap blocks goes.
        bool spare;
    };
    struct SizeClass {
        std::size_t slotSize = 0;
        // Freed objects, linked through their first word.
        void* freeObjects = nullptr;
        // The newest block of this size and its untouched rest.
        Block* block = nullptr;
        char* next = nullptr;
        char* end = nullptr;
    };
    static const int kClasses = 4;
    // The word in front of every object: its block, or null for unpooled room.
    static const std::size_t kLeadingWord = sizeof(void*);

    static std::size_t slotSizeFor(std::size_t size) { return kLeadingWord + (size == 0 ? 8 : (size + 7) / 8 * 8); }
    // The whole allocate, for whatever the inline part leaves: a size seen
    // first, a block used up, the fresh-blocks mode, unpooled room.
    void* allocateSlow(std::size_t size);
    SizeClass* classFor(std::size_t slotSize, unsigned& index);
    void* carve(SizeClass& sizeClass, unsigned index);
    // The slots cut from a block so far; for a block left by
    // beginFreshBlocks before its end other than the last one left, all it
    // holds.
    std::size_t slotsCut(const Block* block) const;
    // Frees the block; poolGone: its pool is gone (or going), and a mapped
    // block, or a spare heap one, may be kept for a pool made later (see
    // the source).
    static void freeBlock(Block* block, bool poolGone) noexcept;

    SizeClass m_classes[kClasses];
    // The size class of each slot size (in words), plus one; 0 for a size
    // with no class yet. Finds the class without a search.
    unsigned char m_classOfWords[kLargestSlot / 8 + 1] = {};
    // The free slots set aside by beginFreshBlocks, per size class.
    void* m_setAside[kClasses] = {};
    // Set between beginFreshBlocks and endFreshBlocks: no slot is reused.
    bool m_freshOnly = false;
    unsigned m_classCount = 0;
    Block* m_blocks = nullptr;
    // Blocks taken from the heap so far.
    std::size_t m_heapBlocks = 0;
    // Per size class, the newest block when beginFreshBlocks left it and
    // where its cutting stopped (until endFreshBlocks).
    Block* m_left[kClasses] = {};
    char* m_leftAt[kClasses] = {};
};

// The common case inline: a slot of a size already seen, off its free list
// or cut from its newest block. The live count is kept without a locked
// instruction: while the pool lives, only its thread touches its blocks.
// The sanitizer build takes the whole path, which marks slots in and out of
// use.
inline void* TopoEntityPool::allocate(std::size_t size)
{
#if !defined(__SANITIZE_ADDRESS__)
    const std::size_t slotSize = slotSizeFor(size);
    if (slotSize <= kLargestSlot) {
        const unsigned entry = m_classOfWords[slotSize / 8];
        if (entry != 0) {
            SizeClass& sizeClass = m_classes[entry - 1];
            void* object = sizeClass.freeObjects;
            if (object != nullptr && !m_freshOnly) {
                sizeClass.freeObjects = *static_cast<void**>(object);
            } else if (static_cast<std::size_t>(sizeClass.end - sizeClass.next) >= slotSize) {
                char* slot = sizeClass.next;
                sizeClass.next = slot + slotSize;
                *reinterpret_cast<Block**>(slot) = sizeClass.block;
                object = slot + kLeadingWord;
            } else {
                return allocateSlow(size);
            }
            Block* block = *reinterpret_cast<Block**>(static_cast<char*>(object) - kLeadingWord);
            block->live.store(block->live.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
            return object;
        }
    }
#endif
    return allocateSlow(size);
}

// The allocation operators of the entity classes (arcs, nodes): objects a
// topology makes live in its pool (new (pool) T(...)), the others on the
// heap, and delete frees either kind, objects of derived classes too.
// Inline: a topology's steps make and drop entities by the hundred
// thousand, and the pool's common path is inline too. An empty base: it
// adds nothing to an entity's size or layout.
struct TopoPooledEntity {
    static void* operator new(std::size_t size) { return TopoEntityPool::allocateUnpooled(size); }
    static void* operator new(std::size_t size, TopoEntityPool& pool) { return pool.allocate(size); }
    static void operator delete(void* object) noexcept { TopoEntityPool::release(object); }
    static void operator delete(void* object, TopoEntityPool&) noexcept { TopoEntityPool::release(object); }
};

} // namespace Algorithm
} // namespace Vel
