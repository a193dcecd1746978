#pragma once

// Storage of triangle-topology entities (nodes, arcs, triangles). Every
// entity sits one header word behind the start of its allocation; the
// header names the pool that holds its slot, or is null for an entity from
// the heap. The entities' class operator delete reads it, so `delete` and
// the classes' destroy() work alike on both kinds, and a pooled entity
// deleted on its own goes back to the free list of its pool.
//
// A topology allocates its entities from pools in blocks and lets go of
// the blocks all at once. A pool whose entities the topology hands over
// (clear without deleting) is detached: it lives on until the last of its
// entities is deleted.

#include <cstddef>
#include <cstdint>
#include <vector>

// Whether the address sanitizer runs: the pool then poisons the slots it
// does not hand out.
#if defined(__SANITIZE_ADDRESS__)
#define TRI_TOPO_POOL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TRI_TOPO_POOL_ASAN 1
#endif
#endif

namespace Vel {
namespace Algorithm {

class TriTopoSlotPool {
public:
    // Slots for objects of at most objectSize bytes.
    explicit TriTopoSlotPool(std::size_t objectSize);
    TriTopoSlotPool(const TriTopoSlotPool&) = delete;
    TriTopoSlotPool& operator=(const TriTopoSlotPool&) = delete;

    // Raw storage for one object, its header naming this pool. Inline for
    // the run of fresh slots a reserved build takes them from.
    void* allocate()
    {
        if (m_free || m_next == m_end || kPoisons)
            return allocateSlow();
        void** header = m_next;
        m_next += m_slotWords;
        *header = this;
        ++m_live;
        return header + 1;
    }
    // Room for the next count allocations, in blocks of at most 4 MB
    // made as they are reached: blocks of that size come from the heap's
    // free space, which a large build finds left by the triangulation it
    // reads, where one block for all would take fresh pages.
    void reserve(std::size_t count);
    // The number of slots handed out and not yet given back.
    std::size_t live() const { return m_live; }
    // Lets go of every block; only when no slot is live.
    void releaseAll();
    // Lets go of every block while slots are live: for an owner that has
    // destroyed in place every object the live slots held.
    void discardAll();

    // The owner gives the pool up: deleted now when nothing is live, else
    // when the last live slot comes back.
    static void detach(TriTopoSlotPool*& pool);

    // Storage for one object from the heap, its header null.
    static void* allocateHeap(std::size_t size);
    // Gives the storage of a destroyed object back to where it came from.
    static void release(void* object) noexcept;
    // Whether the object's storage lies in one of this pool's blocks, told
    // from its address alone (the object is not read): for a live object
    // the same as poolOf(object) == this. hint is the block to try first
    // and is left at the block found; objects listed in the order they
    // were made find theirs at once.
    bool holds(const void* object, std::size_t& hint) const
    {
        // Inline for the hinted block, which teardown finds for nearly every
        // entity.
        if (hint < m_blocks.size() && m_blocks[hint].holds(object))
            return true;
        return holdsSearched(object, hint);
    }
    // How many of the objects are not null (nonNull) and how many of those
    // lie in this pool's blocks (the result), told from their addresses
    // alone as holds does: one pass over a list whose objects mostly come
    // from one block, which is checked first.
    template <class T>
    std::size_t countHeld(T* const* objects, std::size_t count, std::size_t& nonNull) const
    {
        std::size_t held = 0;
        std::size_t present = 0;
        std::size_t hint = 0;
        // The bounds of the block last found, as Block::holds tests them.
        std::uintptr_t first = 0;
        std::uintptr_t bytes = 0;
        if (!m_blocks.empty()) {
            first = reinterpret_cast<std::uintptr_t>(m_blocks[0].start);
            bytes = m_blocks[0].words * sizeof(void*);
        }
        for (std::size_t i = 0; i < count; ++i) {
            const T* object = objects[i];
            if (!object)
                continue;
            ++present;
            const std::uintptr_t header = reinterpret_cast<std::uintptr_t>(reinterpret_cast<void* const*>(object) - 1);
            if (header >= first && header - first < bytes) {
                ++held;
            } else if (holdsSearched(object, hint)) {
                ++held;
                first = reinterpret_cast<std::uintptr_t>(m_blocks[hint].start);
                bytes = m_blocks[hint].words * sizeof(void*);
            }
        }
        nonNull += present;
        return held;
    }
    // The pool holding the object's slot; null for an object from the heap.
    static const TriTopoSlotPool* poolOf(const void* object) noexcept
    {
        return static_cast<const TriTopoSlotPool*>(*(static_cast<void* const*>(object) - 1));
    }

private:
    ~TriTopoSlotPool();
    // Under the address sanitizer every slot is unpoisoned as it is handed
    // out, which only the out-of-line path does.
#ifdef TRI_TOPO_POOL_ASAN
    static constexpr bool kPoisons = true;
#else
    static constexpr bool kPoisons = false;
#endif
    void* allocateSlow();
    void recycle(void** header) noexcept;
    void addBlock(std::size_t slots);
    void addReservedBlock();

    struct Block {
        void** start;
        std::size_t words;
        bool holds(const void* object) const
        {
            const std::uintptr_t header = reinterpret_cast<std::uintptr_t>(static_cast<void* const*>(object) - 1);
            const std::uintptr_t first = reinterpret_cast<std::uintptr_t>(start);
            return header >= first && header - first < words * sizeof(void*);
        }
    };
    bool holdsSearched(const void* object, std::size_t& hint) const;

    std::size_t m_slotWords;
    std::vector<Block> m_blocks;
    // The bump range of the newest block, in words.
    void** m_next = nullptr;
    void** m_end = nullptr;
    // Freed slots, linked through their header words.
    void** m_free = nullptr;
    std::size_t m_freeCount = 0;
    std::size_t m_live = 0;
    std::size_t m_capacity = 0;
    // Slots reserved for beyond the blocks made.
    std::size_t m_reserved = 0;
    bool m_detached = false;
};

} // namespace Algorithm
} // namespace Vel
