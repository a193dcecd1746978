#pragma once

#include <cstddef>

namespace Vel {
namespace Algorithm {

// Memory for the arcs and nodes a topology makes while it builds: slots cut
// from large blocks, one free list per slot size, the blocks released with
// the pool. A build makes and drops millions of small entities; slots save
// the general allocator's search and split for each of them and let a slot
// freed by one step serve the next entity of its size at once. A large
// pool's later blocks are mapped on their own on huge pages (see the
// source).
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
    void* allocate(std::size_t size);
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

    static const std::size_t kLargestSlot = 1024;

private:
    struct Block;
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

    SizeClass* classFor(std::size_t slotSize, unsigned& index);
    void* carve(SizeClass& sizeClass, unsigned index);
    static void freeBlock(Block* block) noexcept;

    SizeClass m_classes[kClasses];
    // The free slots set aside by beginFreshBlocks, per size class.
    void* m_setAside[kClasses] = {};
    // Set between beginFreshBlocks and endFreshBlocks: no slot is reused.
    bool m_freshOnly = false;
    unsigned m_classCount = 0;
    Block* m_blocks = nullptr;
    // Blocks taken from the heap so far.
    std::size_t m_heapBlocks = 0;
};

} // namespace Algorithm
} // namespace Vel
