#pragma once

// How many arcs join each pair of end points once a full intersection run
// has split its arcs: every arc of the topology before the split and every
// piece the split will make, each under its two end points in either
// order. The duplicate step merges the arcs that join the same two nodes,
// so a pair held by exactly two arcs is a duplicate pair that no third arc
// takes part in.
//
// The pairs are kept as keys of 38 bits (the upper bits of a 64-bit hash of
// the two points) in a hash table. Two pairs that share a key only count
// together, which can make a pair look held by more arcs than it is, never
// by fewer: a merge is then skipped, never made wrongly.

#include <Algorithm/topology/Topology.h>
#include <Geometries/Point.h>

#include "index/LargeTableAllocator.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace Vel {
namespace Algorithm {

// A table of words of kBytes bytes each, end to end: a word is read and
// written as the eight bytes from its first (the bytes after it stay as
// they are), so the storage ends with eight spare bytes. Little-endian.
template <unsigned kBytes>
class SplitPackedWords {
    static_assert(kBytes >= 1 && kBytes < 8, "a word shorter than eight bytes");
    static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "words read from their lowest byte");
    static constexpr std::uint64_t kMask = (std::uint64_t(1) << (8 * kBytes)) - 1;

public:
    // The bits a word holds.
    static constexpr unsigned kBits = 8 * kBytes;

    SplitPackedWords() = default;
    SplitPackedWords(const SplitPackedWords&) = delete;
    SplitPackedWords& operator=(const SplitPackedWords&) = delete;
    SplitPackedWords(SplitPackedWords&& other) noexcept { swap(other); }
    SplitPackedWords& operator=(SplitPackedWords&& other) noexcept
    {
        if (this != &other) {
            release();
            swap(other);
        }
        return *this;
    }
    ~SplitPackedWords() { release(); }

    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    // Makes it n words of 0; the room stays when it is enough.
    void assign(std::size_t n)
    {
        const std::size_t bytes = n == 0 ? 0 : n * kBytes + 8;
        bool zeroed = false;
        if (bytes > m_room) {
            moveTo(bytes, 0);
            // A new block mapped on its own reads as zero already: left
            // untouched, its pages count in memory only as they are
            // written.
            zeroed = mappedOnItsOwn() && LargeTableBlocks::mapsZeroed();
        }
        if (bytes != 0 && !zeroed)
            std::memset(m_bytes, 0, bytes);
        m_used = bytes;
        m_size = n;
    }
    // Room for n words, appended later; room not yet appended to is never
    // touched.
    void reserve(std::size_t n)
    {
        const std::size_t bytes = n * kBytes + 8;
        if (bytes > m_room)
            moveTo(bytes, m_used);
    }
    // Appends a word; the room doubles when it runs out.
    void push_back(std::uint64_t value)
    {
        const std::size_t bytes = (m_size + 1) * kBytes + 8;
        if (bytes > m_room)
            moveTo(std::max(bytes, 2 * m_room), m_used);
        std::memset(m_bytes + m_used, 0, bytes - m_used);
        m_used = bytes;
        set(m_size++, value);
    }
    // Holds no word and gives its memory back.
    void release()
    {
        if (m_bytes != nullptr)
            LargeTableAllocator<unsigned char>().deallocate(m_bytes, m_room);
        m_bytes = nullptr;
        m_room = 0;
        m_used = 0;
        m_size = 0;
    }
    void swap(SplitPackedWords& other) noexcept
    {
        std::swap(m_bytes, other.m_bytes);
        std::swap(m_room, other.m_room);
        std::swap(m_used, other.m_used);
        std::swap(m_size, other.m_size);
    }
    std::uint64_t get(std::size_t i) const
    {
        std::uint64_t word = 0;
        std::memcpy(&word, m_bytes + i * kBytes, sizeof word);
        return word & kMask;
    }
    void set(std::size_t i, std::uint64_t value)
    {
        unsigned char* at = m_bytes + i * kBytes;
        std::uint64_t word = 0;
        std::memcpy(&word, at, sizeof word);
        word = (word & ~kMask) | (value & kMask);
        std::memcpy(at, &word, sizeof word);
    }
    const void* address(std::size_t i) const { return m_bytes + i * kBytes; }
    // Hands the whole pages from byte `from` (0, or what the last call
    // gave) up to word i back to the system, when the words lie in a block
    // mapped on their own; a block of the heap is left as it is. The words
    // before i read as zero afterwards: they must not be needed again. The
    // next call's `from`.
    std::size_t dropPagesBefore(std::size_t from, std::size_t i)
    {
        if (!mappedOnItsOwn())
            return from;
        // The block starts on a huge page: offsets of whole pages are whole
        // pages of memory.
        const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(m_bytes);
        return LargeTableBlocks::dropWholePages(start + from, start + std::min(i * kBytes, m_used)) - start;
    }

private:
    bool mappedOnItsOwn() const { return m_room >= LargeTableBlocks::kMappedBytes; }
    // Moves the first `keep` bytes into new room of the given size. The
    // storage is filled by memset and memcpy, not element by element as a
    // vector with its own allocator would fill it. A large table lies in
    // huge pages: the tables are probed at random.
    void moveTo(std::size_t room, std::size_t keep)
    {
        unsigned char* bytes = LargeTableAllocator<unsigned char>().allocate(room);
        if (keep != 0)
            std::memcpy(bytes, m_bytes, keep);
        if (m_bytes != nullptr)
            LargeTableAllocator<unsigned char>().deallocate(m_bytes, m_room);
        m_bytes = bytes;
        m_room = room;
    }

    unsigned char* m_bytes = nullptr;
    // The bytes of room, and those in use (the words and the spare eight).
    std::size_t m_room = 0;
    std::size_t m_used = 0;
    std::size_t m_size = 0;
};

class Topology::SplitPairCounts {
public:
    // The slot of an arc that is not a piece of the run.
    static const std::uint32_t kNoSlot = 0xFFFFFFFFu;

    // Room for this many entries: a bound on the pieces keeps the list from
    // growing by copies (the pages past the entries added are never
    // touched).
    void reserve(std::size_t entries);
    // An arc or piece from a to b; mergeable for a two-point piece of the
    // run's slot, the kind that is merged early. The pieces come slot
    // after slot, each slot's together; the arcs may come before, between
    // and after the slots.
    void add(const Geometries::Point& a, const Geometries::Point& b, std::uint32_t slot, bool mergeable);
    // Counts the pairs and drops the entries; no add after. Returns the
    // number of entries added.
    std::size_t finish();
    // The pairs held by exactly two mergeable pieces of different slots:
    // the merges the split will make. Known after finish.
    std::size_t mergeablePairs() const { return m_mergeablePairs; }
    // The pieces added (the entries of a run's slot), and whether finish
    // has run: the split makes no more pieces than were counted here.
    std::size_t pieces() const { return m_pieces; }
    bool finished() const { return m_finished; }
    // The arcs and pieces from a to b or from b to a, counted up to 3.
    unsigned count(const Geometries::Point& a, const Geometries::Point& b) const { return countOf(keyOf(a, b)); }
    // count(a, b) in two steps, for a caller that asks ahead for the slot:
    // the key of the pair (the upper kPairKeyBits bits of a hash of its
    // ends, the rest clear), and the count of a key.
    static std::uint64_t keyOf(const Geometries::Point& a, const Geometries::Point& b);
    unsigned countOf(std::uint64_t key) const;
    // Asks ahead for where count(a, b) (countOf(key)) starts to look: a
    // slot's pieces are counted one after the other.
    // A table of up to kPrefetchSlots slots stays in the cache while the
    // pieces are counted: there the key would only be computed twice.
    void prefetchKey(std::uint64_t key) const
    {
        if (pairsPrefetched())
            __builtin_prefetch(m_table.address(slotOf(key)), 0, 3);
    }
    // (The key is not worked out for a table that stays in the cache.)
    void prefetch(const Geometries::Point& a, const Geometries::Point& b) const
    {
        if (pairsPrefetched())
            prefetchKey(keyOf(a, b));
    }
    // Whether prefetch and prefetchKey ask for anything.
    bool pairsPrefetched() const { return m_table.size() > kPrefetchSlots; }

    // The piece ends to come at each point: one more expected at p while
    // the pieces are counted; one arrived at p as the split makes a piece,
    // true when it was the last one expected there; whether none is left
    // to come at a point where some were expected. Points that share a key
    // count together, which only makes a point settle later, never sooner.
    void expectEnd(const Geometries::Point& p);
    // Room for the ends at this many points before they are expected: the
    // table takes at once the size it is left with for them, rather than
    // growing to it by half from a small one (twenty times at 200,000
    // faces), each time entering every end again.
    void reserveEnds(std::size_t points);
    bool arriveEnd(const Geometries::Point& p);
    bool settled(const Geometries::Point& p) const { return settledAt(endKeyOf(p)); }
    // settled(p) in two steps, as count: the key of the point (its upper
    // kEndKeyBits bits, the rest clear), and whether it is settled.
    static std::uint64_t endKeyOf(const Geometries::Point& p);
    bool settledAt(std::uint64_t key) const;
    // Asks ahead for where settledAt(key) (kForWrite 0) or arriveEnd
    // (kForWrite 1: it counts the end there) starts to look.
    template <int kForWrite = 0>
    void prefetchEndKey(std::uint64_t key) const
    {
        if (endsPrefetched())
            __builtin_prefetch(m_ends.address(endHomeOf(key)), kForWrite, 3);
    }
    void prefetchEnd(const Geometries::Point& p) const
    {
        if (endsPrefetched())
            prefetchEndKey<1>(endKeyOf(p));
    }
    // Whether prefetchEnd and prefetchEndKey ask for anything.
    bool endsPrefetched() const { return m_ends.size() > kPrefetchSlots; }

private:
    // Counts one more end expected at the key's point.
    void expectEndKey(std::uint64_t key);
    // Counts the ends still waiting, in the order they came.
    void expectWaitingEnds();
    std::size_t endSlotOf(std::uint64_t key) const;
    // Where a point's probe starts: its key's share of the table, which
    // can have any size.
    std::size_t endHomeOf(std::uint64_t key) const
    {
        return static_cast<std::size_t>((static_cast<unsigned __int128>(key) * m_ends.size()) >> 64);
    }
    // Enters every entry of the table into a new one of the given size.
    void resizeEnds(std::size_t size);
    // The size of the ends table for this many points: seven eighths full,
    // or at most half when that is small.
    static std::size_t endsSizeFor(std::size_t points)
    {
        return points < kRoomySlots / 2 ? std::max<std::size_t>(16, 2 * points) : points + points / 7 + 1;
    }
    // The key last looked up in the ends table and its slot (0 for none):
    // a piece starts where the one before it ended, so nearly every point
    // is expected, and arrives, twice in a row. A slot holds its key until
    // the table is resized, which forgets it.
    std::uint64_t m_lastEndKey = 0;
    std::size_t m_lastEndAt = 0;
    // The key's slot, through the one kept, which it then becomes.
    std::size_t keptEndSlotOf(std::uint64_t key)
    {
        if (key != m_lastEndKey) {
            m_lastEndAt = endSlotOf(key);
            m_lastEndKey = key;
        }
        return m_lastEndAt;
    }
    static constexpr unsigned kEndCountBits = 6;
    static constexpr std::uint64_t kEndCountMask = (std::uint64_t(1) << kEndCountBits) - 1;
    // Six bytes an entry: the key's 42 bits, then the count's 6.
    static constexpr unsigned kEndKeyBits = 42;
    static constexpr unsigned kEndKeyShift = 64 - kEndKeyBits - kEndCountBits;
    // Open addressing: a key shifted down by kEndKeyShift, its count in the
    // lowest bits, 0 for a free slot; a count at the mask stays
    // there (too many to count). It grows by half while the ends are
    // expected, and finish leaves it seven eighths full for the split.
    SplitPackedWords<6> m_ends;
    std::size_t m_endPoints = 0;
    // The ends expected at a table larger than kWaitingEndsSlots (out of
    // the second-level cache) are counted kWaitingEnds ends after they
    // come, their slots asked for as they come: the probes of one arc's
    // pieces, asked for at once and read right after, waited for their
    // lines nearly all the same. The ends are counted in the order they
    // came, so the table goes through the same states.
    static constexpr std::size_t kWaitingEndsSlots = std::size_t(1) << 18;
    static constexpr std::size_t kWaitingEnds = 16;
    static_assert((kWaitingEnds & (kWaitingEnds - 1)) == 0, "a ring of a power of two");
    std::uint64_t m_waitingEnds[kWaitingEnds] = {};
    std::size_t m_waitingCount = 0;
    std::size_t m_waitingAt = 0;

    // Five bytes a slot: the key's 38 bits, then the count's 2.
    static constexpr unsigned kPairKeyBits = 38;
    static constexpr unsigned kPairKeyShift = 64 - kPairKeyBits - 2;

    // Where a key's probe starts: the key's share of the table, so that the
    // keys, entered in sorted order, fill the table from its start to its
    // end; and the slot a probe goes on to.
    std::size_t slotOf(std::uint64_t key) const
    {
        return static_cast<std::size_t>((static_cast<unsigned __int128>(key) * m_table.size()) >> 64);
    }
    std::size_t nextSlot(std::size_t at) const { return at + 1 == m_table.size() ? 0 : at + 1; }

    // 160 KiB of pair slots, 192 KiB of end slots.
    static constexpr std::size_t kPrefetchSlots = std::size_t(1) << 15;
    // Tables of fewer slots than this are kept no more than half full.
    static constexpr std::size_t kRoomySlots = kPrefetchSlots;

    // Clears the mark of the current slot's mergeable entries that share
    // their key with another of its mergeable entries.
    void closeSlot();

    // The pairs' keys shifted down by kPairKeyShift (40 bits, the lowest
    // two clear), each or'ed with 1 when mergeable.
    SplitPackedWords<5> m_entries;
    // The slot being added and where its entries start.
    std::uint32_t m_slot = kNoSlot;
    std::size_t m_slotBegin = 0;
    // Working lists of closeSlot for a slot of many pieces.
    std::vector<std::uint64_t> m_slotKeys;
    std::vector<std::uint64_t> m_slotClashes;
    // Open addressing, read once per new piece: each slot holds a key
    // shifted down by kPairKeyShift, its count (up to 3) in the lowest two
    // bits, 0 when free.
    SplitPackedWords<5> m_table;
    std::size_t m_mergeablePairs = 0;
    std::size_t m_pieces = 0;
    bool m_finished = false;
};

} // namespace Algorithm
} // namespace Vel
