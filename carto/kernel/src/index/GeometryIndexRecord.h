#pragma once

// The R-tree and the per-pointer records behind GeometryRTree.

#include <Algorithm/index/RTree.h>
#include <Geometries/Envelope.h>
#include <Geometries/Geometry.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <type_traits>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace Vel {
namespace CartoKernel {

// The records of the indexed pointers in one open-addressing table (linear
// probing, removal by backward shift): a look-up touches one or two
// neighbouring slots instead of a bucket and a separately allocated node,
// and a million records take a third less memory than in a node-based map.
class PointerRecordTable {
public:
    PointerRecordTable() = default;
    ~PointerRecordTable() { release(); }
    PointerRecordTable(const PointerRecordTable&) = delete;
    PointerRecordTable& operator=(const PointerRecordTable&) = delete;

    struct Item {
        std::uint64_t serial = 0;   // order of first insertion
        std::uint32_t entries = 0;  // R-tree entries holding the pointer
        int featureId = -1;
        int layerId = -1;
        bool hasIds = false;
    };

    bool empty() const { return m_size == 0; }
    std::size_t size() const { return m_size; }

    // Room for count records without a rehash.
    void reserve(std::size_t count)
    {
        if (capacityFor(count) > m_capacity)
            rehash(capacityFor(count));
    }

    // Forgets every record and gives the slots back.
    void clear()
    {
        release();
        m_size = 0;
    }

    Item* find(const Geometries::Geometry* key)
    {
        const std::size_t at = slotOf(key);
        return at == kNone ? nullptr : &m_slots[at].item;
    }
    const Item* find(const Geometries::Geometry* key) const
    {
        const std::size_t at = slotOf(key);
        return at == kNone ? nullptr : &m_slots[at].item;
    }

    // Starts loading the slot where a look-up of key begins, so that the
    // look-ups of a list of keys overlap their waits for memory.
    void prefetch(const Geometries::Geometry* key) const
    {
        if (m_capacity != 0)
            __builtin_prefetch(&m_slots[home(key)]);
    }

    // The record of key, made (default) when there was none; inserted tells
    // which.
    Item& emplace(const Geometries::Geometry* key, bool& inserted)
    {
        if (capacityFor(m_size + 1) > m_capacity)
            rehash(capacityFor(2 * (m_size + 1)));
        std::size_t at = home(key);
        while (m_slots[at].key != nullptr) {
            if (m_slots[at].key == key) {
                inserted = false;
                return m_slots[at].item;
            }
            at = next(at);
        }
        m_slots[at].key = key;
        m_slots[at].item = Item();
        ++m_size;
        inserted = true;
        return m_slots[at].item;
    }

    void erase(const Geometries::Geometry* key)
    {
        std::size_t hole = slotOf(key);
        if (hole == kNone)
            return;
        // Backward shift: every later record of the run whose home does not
        // lie cyclically in (hole, position] moves into the hole, so that no
        // look-up stops early at the emptied slot.
        for (std::size_t at = next(hole);; at = next(at)) {
            if (m_slots[at].key == nullptr)
                break;
            const std::size_t want = home(m_slots[at].key);
            const bool stays = hole <= at ? (hole < want && want <= at) : (hole < want || want <= at);
            if (stays)
                continue;
            m_slots[hole] = m_slots[at];
            hole = at;
        }
        m_slots[hole].key = nullptr;
        --m_size;
    }

private:
    struct Slot {
        const Geometries::Geometry* key = nullptr;
        Item item;
    };
    static_assert(std::is_trivially_destructible<Slot>::value, "slots are freed without destructors");
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

    // At most seven records in ten slots.
    static std::size_t capacityFor(std::size_t count) { return count == 0 ? 0 : count + count * 3 / 7 + 1; }

    std::size_t home(const Geometries::Geometry* key) const
    {
        // Fibonacci hashing of the address, mapped onto the table by a
        // multiply-shift (the table size need not be a power of two).
        const std::uint64_t hash = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(key)) *
                                   UINT64_C(0x9E3779B97F4A7C15);
        return static_cast<std::size_t>((static_cast<unsigned __int128>(hash) * m_capacity) >> 64);
    }
    std::size_t next(std::size_t at) const { return at + 1 == m_capacity ? 0 : at + 1; }

    std::size_t slotOf(const Geometries::Geometry* key) const
    {
        if (m_size == 0 || key == nullptr)
            return kNone;
        for (std::size_t at = home(key);; at = next(at)) {
            if (m_slots[at].key == key)
                return at;
            if (m_slots[at].key == nullptr)
                return kNone;
        }
    }

    void rehash(std::size_t capacity)
    {
        Slot* old = m_slots;
        const std::size_t oldCapacity = m_capacity;
        const bool oldMapped = m_mapped;
        m_slots = allocateSlots(capacity, m_mapped);
        m_capacity = capacity;
        for (std::size_t i = 0; i < oldCapacity; ++i) {
            const Slot& slot = old[i];
            if (slot.key == nullptr)
                continue;
            std::size_t at = home(slot.key);
            while (m_slots[at].key != nullptr)
                at = next(at);
            m_slots[at] = slot;
        }
        freeSlots(old, oldCapacity, oldMapped);
    }

    // Tables from this size on get a mapping of their own, marked for
    // transparent huge pages: the first touch of a table of many megabytes
    // then costs a few faults instead of one per small page, which is most
    // of the time a bulk load of a million records takes.
    static constexpr std::size_t kMapFrom = std::size_t(4) << 20;

    static Slot* allocateSlots(std::size_t capacity, bool& mapped)
    {
        const std::size_t bytes = capacity * sizeof(Slot);
        void* memory = nullptr;
        mapped = false;
#if defined(__linux__) && defined(MADV_HUGEPAGE)
        if (bytes >= kMapFrom) {
            memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (memory == MAP_FAILED) {
                memory = nullptr;
            } else {
                madvise(memory, bytes, MADV_HUGEPAGE);
                mapped = true;
            }
        }
#endif
        if (memory == nullptr)
            memory = std::malloc(bytes);
        if (memory == nullptr)
            throw std::bad_alloc();
        Slot* slots = static_cast<Slot*>(memory);
        for (std::size_t i = 0; i < capacity; ++i)
            new (&slots[i]) Slot();
        return slots;
    }

    static void freeSlots(Slot* slots, std::size_t capacity, bool mapped)
    {
        if (slots == nullptr)
            return;
#if defined(__linux__) && defined(MADV_HUGEPAGE)
        if (mapped) {
            munmap(slots, capacity * sizeof(Slot));
            return;
        }
#endif
        (void)capacity;
        (void)mapped;
        std::free(slots);
    }

    void release()
    {
        freeSlots(m_slots, m_capacity, m_mapped);
        m_slots = nullptr;
        m_capacity = 0;
        m_mapped = false;
    }

    Slot* m_slots = nullptr;
    std::size_t m_capacity = 0;
    bool m_mapped = false;
    std::size_t m_size = 0;
};

class GeometryIndexRecord {
public:
    typedef PointerRecordTable::Item Item;

    // Hits of the envelope in R-tree order.
    void hits(const Geometries::Envelope& envelope, std::vector<Geometries::Geometry*>& out)
    {
        const double lo[2] = {envelope.getMinX(), envelope.getMinY()};
        const double hi[2] = {envelope.getMaxX(), envelope.getMaxY()};
        out.clear();
        tree.searchRect(lo, hi, out);
    }

    void allItems(std::vector<Geometries::Geometry*>& out)
    {
        if (items.empty()) {
            out.clear();
            return;
        }
        hits(extent, out);
    }

    int layerOf(const Geometries::Geometry* geometry) const
    {
        const Item* at = items.find(geometry);
        return at == nullptr || !at->hasIds ? -1 : at->layerId;
    }

    // Items never inserted sort last.
    std::uint64_t serialOf(const Geometries::Geometry* geometry) const
    {
        const Item* at = items.find(geometry);
        return at == nullptr ? UINT64_MAX : at->serial;
    }

    Algorithm::RTree<Geometries::Geometry*> tree;
    PointerRecordTable items;
    Geometries::Envelope extent;
    std::uint64_t nextSerial = 0;
    // Scratch list of the plain envelope search.
    std::vector<Geometries::Geometry*> windowHits;
};

} // namespace CartoKernel
} // namespace Vel
