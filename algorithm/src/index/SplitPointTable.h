#pragma once

// The points at which the segments of the arcs in an intersection run must
// be split, kept per segment key in order of arrival, each point once (exact
// equality of both coordinates). All lists share one pool, so a run over
// millions of segments makes no allocation per segment.
//
// Nearly every point is one of its segment's own two end vertices (a shared
// edge is split at both of its ends): while a key holds no other point, those
// are kept in its state alone (four bits), as which ends arrived and in what order,
// without coordinates (the reader takes them from the segment). A key's first
// point inside its segment starts a list in the pool, which then takes every
// point of the key, the ends it already had first, as they arrived.
//
// Once every point is found, settle() lays the lists out key after key
// (points only, in the same order), which takes two thirds of the memory and
// is read in order; a reader that consumes the keys from the last to the
// first hands back each block of points behind it with releaseFrom().

#include "index/LargeTableAllocator.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace Vel {
namespace Algorithm {

class SplitPointTable {
public:
    static constexpr std::uint64_t kNone = ~static_cast<std::uint64_t>(0);

    // keyCount empty lists; earlier contents are dropped.
    void reset(std::size_t keyCount);
    // Appends the point to the key's list unless an equal point is there;
    // true when it was appended. (sx, sy) and (ex, ey) are the key's start
    // and end vertices, the same on every call for the key: a point with
    // the very bits of one of them is kept as that vertex. Not after
    // settle(). A pair test records its points here: an end the key holds
    // already, and the short lists, are looked through inline; a new end,
    // a list about to start or grow long, or a table holding long ones
    // takes the call.
    bool add(std::uint64_t key, double x, double y, double sx, double sy, double ex, double ey)
    {
        const unsigned state = stateOf(key);
        if (state != kListState) {
            const unsigned ends = kEndsOfState[state];
            if (((ends & kStart) != 0 && x == sx && y == sy) || ((ends & kEnd) != 0 && x == ex && y == ey))
                return false;
            return addToEnds(key, x, y, sx, sy, ex, ey);
        }
        return addToList(key, x, y);
    }
    // add() of the key's own start (vertex 0) or end (vertex 1), read from
    // the segment itself: while the key holds no list, its state tells
    // whether the vertex is there already, and only a segment whose ends
    // are equal has a coordinate compared. A key with a list, or a vertex
    // that is not a number (equal to no end the key holds), takes the
    // rest of add().
    bool addVertex(std::uint64_t key, unsigned vertex, double sx, double sy, double ex, double ey)
    {
        const unsigned state = stateOf(key);
        const double x = vertex == 0 ? sx : ex;
        const double y = vertex == 0 ? sy : ey;
        if (state == kListState)
            return addToList(key, x, y);
        if (std::isnan(x) || std::isnan(y))
            return addToEnds(key, x, y, sx, sy, ex, ey);
        const unsigned ends = kEndsOfState[state];
        const unsigned own = vertex == 0 ? kStart : kEnd;
        if ((ends & own) != 0 || ((ends & ~own) != 0 && sx == ex && sy == ey))
            return false;
        // add() takes a point with the start's very bits as the start.
        holdEnd(key, ends, vertex == 0 || sameBits(ex, ey, sx, sy));
        return true;
    }
    // The number of points held, over all keys (released ones included).
    std::size_t size() const { return m_size; }
    // Whether any key in [first, last) has points.
    bool anyIn(std::uint64_t first, std::uint64_t last) const;

    // Lays the lists out key after key; the lists read as before.
    void settle();
    bool settled() const { return m_settled; }
    // After settle(): frees the blocks that hold only points of keys from
    // `key` on, and the list heads of the keys after it. Those keys must
    // not be read again; lower keys still can.
    void releaseFrom(std::uint64_t key);

    // Walking one key's list: entry = first(key); while (entry != kNone) {
    // ... isVertex(entry) ? the segment's vertex vertexOf(entry) (0 its
    // start, 1 its end) : x(entry), y(entry) ...; entry = next(entry); }
    std::uint64_t first(std::uint64_t key) const
    {
        const unsigned state = stateOf(key);
        if (state == kListState)
            return listHead(key);
        return kFirstVertexOfState[state];
    }
    std::uint64_t next(std::uint64_t entry) const
    {
        if (isVertex(entry))
            return entry == kVertexEntry + kStartBeforeEnd ? kVertexEntry + kLastEnd
                   : entry == kVertexEntry + kEndBeforeStart ? kVertexEntry + kLastStart
                                                              : kNone;
        if (!m_settled)
            return nextOf(entry);
        return (m_lastOfKey[entry >> 6] >> (entry & 63)) & 1 ? kNone : entry + 1;
    }
    static bool isVertex(std::uint64_t entry) { return (entry >> 62) == 1; }
    static unsigned vertexOf(std::uint64_t entry) { return static_cast<unsigned>(entry & 1); }
    double x(std::uint64_t entry) const { return m_settled ? settledAt(entry).x : at(entry).x; }
    double y(std::uint64_t entry) const { return m_settled ? settledAt(entry).y : at(entry).y; }

private:
    // The vertex entries a reader walks: kVertexEntry plus one of these,
    // whose lowest bit is the vertex (0 the start, 1 the end).
    static constexpr std::uint64_t kVertexEntry = std::uint64_t(1) << 62;
    static constexpr std::uint64_t kLastStart = 0;
    static constexpr std::uint64_t kLastEnd = 1;
    static constexpr std::uint64_t kStartBeforeEnd = 2;
    static constexpr std::uint64_t kEndBeforeStart = 3;
    // An entry's link is the number of the next entry of its key, in 32
    // bits and with the entry packed to 20 bytes: a run over lines that
    // cross one another everywhere holds millions of entries at the end of
    // its pair tests, and the wider link cost 40 MB for ten million. The
    // pool holds fewer than kNoNext entries (append() throws past that).
    static constexpr std::uint32_t kNoNext = ~static_cast<std::uint32_t>(0);
    // The state of a key, four bits of m_states: which of its ends it holds
    // and in what order while it has no list, or kListState.
    static constexpr unsigned kNoPoints = 0;
    static constexpr unsigned kStartOnly = 1;
    static constexpr unsigned kEndOnly = 2;
    static constexpr unsigned kStartThenEnd = 3;
    static constexpr unsigned kEndThenStart = 4;
    static constexpr unsigned kListState = 5;
    static constexpr unsigned kStart = 1;
    static constexpr unsigned kEnd = 2;
    static constexpr unsigned char kEndsOfState[5] = {0, kStart, kEnd, kStart | kEnd, kStart | kEnd};
    static constexpr std::uint64_t kFirstVertexOfState[5] = {kNone, kVertexEntry + kLastStart, kVertexEntry + kLastEnd,
                                                             kVertexEntry + kStartBeforeEnd,
                                                             kVertexEntry + kEndBeforeStart};
    // The point is the vertex itself: equal, and of the same sign where
    // both are zero (a -0.0 for a 0.0 vertex is kept with its own bits).
    static bool sameBits(double x, double y, double vx, double vy)
    {
        return x == vx && y == vy && std::signbit(x) == std::signbit(vx) && std::signbit(y) == std::signbit(vy);
    }
    struct __attribute__((packed)) Entry {
        double x;
        double y;
        std::uint32_t next;
    };
    std::uint64_t nextOf(std::uint64_t entry) const
    {
        const std::uint32_t next = at(entry).next;
        return next == kNoNext ? kNone : next;
    }
    void setNext(std::uint64_t entry, std::uint64_t next) { at(entry).next = static_cast<std::uint32_t>(next); }
    // Before settle(): the key's first entry.
    std::uint64_t headOf(std::uint64_t key) const { return stateOf(key) == kListState ? listHead(key) : kNone; }
    // Walks the key's list: false when an equal point is on it, else true
    // with its last entry by its number (kNone for an empty list: the first
    // block may move while it grows, so no pointer into it is held across
    // append()) and its length.
    bool absentFromList(std::uint64_t key, double x, double y, std::uint64_t& last, std::size_t& length) const
    {
        last = kNone;
        length = 0;
        for (std::uint64_t e = headOf(key); e != kNone; e = nextOf(e)) {
            const Entry& entry = at(e);
            if (entry.x == x && entry.y == y)
                return false;
            last = e;
            ++length;
        }
        return true;
    }
    // Links the entry in after the key's last one (kNone: as its first).
    void linkAfter(std::uint64_t key, std::uint64_t last, std::uint64_t entry)
    {
        if (last == kNone) {
            setState(key, kListState);
            setListHead(key, entry);
        } else
            setNext(last, entry);
    }
    struct SettledEntry {
        double x;
        double y;
    };
    // A key whose list has grown long (a segment crossed by many lines)
    // finds an equal point through a set of its points and appends at its
    // last entry, instead of walking the whole list for every point.
    struct PointKey {
        double x;
        double y;
        bool operator==(const PointKey& other) const { return x == other.x && y == other.y; }
    };
    struct PointKeyHash {
        // std::hash<double> gives 0.0 and -0.0, which compare equal, one value.
        std::size_t operator()(const PointKey& p) const
        {
            return std::hash<double>()(p.x) * 31 + std::hash<double>()(p.y);
        }
    };
    struct LongList {
        std::uint64_t last;
        std::unordered_set<PointKey, PointKeyHash> points;
    };
    static constexpr std::size_t kLongList = 32;
    // The pool grows block by block: entries of full blocks never move, and
    // a large run never copies more than the first block it has found.
    // Blocks of 65,536 entries (1.25 MiB) are mapped from the system and
    // handed back whole when freed; blocks small enough to stay on the heap
    // (4,096 entries) left holes that nothing made later filled, and raised
    // the peak of a 200,000-face mosaic by 4 %.
    static constexpr unsigned kBlockBits = 16;
    static constexpr std::uint64_t kBlockMask = (std::uint64_t(1) << kBlockBits) - 1;
    // The least starting room of the first block (a power of two).
    static constexpr std::size_t kFirstBlock = 16;
    // The starting room of the first block: a power of two from kFirstBlock
    // up to the block size, set by reset() from the number of keys.
    std::size_t m_firstBlock = kFirstBlock;

    // A key without a list that holds the given ends holds its start
    // (asStart) or its end as well, after them.
    void holdEnd(std::uint64_t key, unsigned ends, bool asStart)
    {
        if (asStart)
            setState(key, ends == 0 ? kStartOnly : kEndThenStart);
        else
            setState(key, ends == 0 ? kEndOnly : kStartThenEnd);
        ++m_size;
    }
    // add() for a key with a list.
    bool addToList(std::uint64_t key, double x, double y)
    {
        if (!m_longLists.empty())
            return addAny(key, x, y);
        std::uint64_t last = kNone;
        std::size_t length = 0;
        if (!absentFromList(key, x, y, last, length))
            return false;
        if (length + 1 >= kLongList)
            return addAny(key, x, y);
        linkAfter(key, last, append(x, y));
        ++m_size;
        return true;
    }
    // add() for any list and table.
    bool addAny(std::uint64_t key, double x, double y);
    // add() of a point that a key without a list does not hold: one of its
    // ends, or the start of its list.
    bool addToEnds(std::uint64_t key, double x, double y, double sx, double sy, double ex, double ey);
    // add() of a point inside the segment of a key without a list: the
    // list starts with the ends the key holds, in their order.
    bool startList(std::uint64_t key, double x, double y, double sx, double sy, double ex, double ey);
    // A new entry at the end of the pool; its number.
    std::uint64_t append(double x, double y)
    {
        if (m_entries >= kNoNext)
            throw std::length_error("SplitPointTable: more points than 32-bit links can name");
        if ((m_entries & kBlockMask) == 0)
            openBlock();
        m_blocks.back().push_back(Entry{x, y, kNoNext});
        return m_entries++;
    }
    // Starts the block the next entry goes into.
    void openBlock();
    const Entry& at(std::uint64_t entry) const { return m_blocks[entry >> kBlockBits][entry & kBlockMask]; }
    Entry& at(std::uint64_t entry) { return m_blocks[entry >> kBlockBits][entry & kBlockMask]; }
    const SettledEntry& settledAt(std::uint64_t entry) const
    {
        return m_settledBlocks[entry >> kBlockBits][entry & kBlockMask];
    }

    unsigned stateOf(std::uint64_t key) const { return (m_states[key >> 1] >> ((key & 1) * 4)) & 15u; }
    void setState(std::uint64_t key, unsigned state)
    {
        std::uint8_t& pair = m_states[key >> 1];
        const unsigned shift = (key & 1) * 4;
        pair = static_cast<std::uint8_t>((pair & ~(15u << shift)) | (state << shift));
    }
    // The first entry of a key with a list, before settle() in the pool,
    // after it in the laid-out order.
    std::uint64_t listHead(std::uint64_t key) const
    {
        if (m_dense)
            return m_denseHeads[key];
        return m_sparseHeads[findSparse(key)].head;
    }
    void setListHead(std::uint64_t key, std::uint64_t head);
    // The place of the key in m_sparseHeads, or of the empty slot where it
    // goes.
    std::size_t findSparse(std::uint64_t key) const
    {
        const std::size_t mask = m_sparseHeads.size() - 1;
        for (std::size_t i = (key * 0x9E3779B97F4A7C15ull) >> m_sparseShift;; i = (i + 1) & mask)
            if (m_sparseHeads[i].key == key || m_sparseHeads[i].key == kNoKey)
                return i;
    }
    void growSparse();
    // Every key's head in a plain table, instead of the sparse one.
    void makeDense();

    // The states of the keys, two a byte. Nearly every key holds its two
    // ends alone (a mosaic's run: all but one in 140), so the heads of the
    // few keys with lists are kept in a hash table of those keys alone
    // (open addressing, at most half full): with the states, about a sixth
    // of the four bytes a key of a plain table of heads. Once more than one
    // key in kDenseShare has a list, the plain table takes over; a run of
    // few keys starts with it.
    std::vector<std::uint8_t> m_states;
    std::size_t m_keys = 0;
    struct SparseHead {
        std::uint32_t key;
        std::uint32_t head;
    };
    static constexpr std::uint32_t kNoKey = ~static_cast<std::uint32_t>(0);
    static constexpr std::size_t kDenseShare = 8;
    static constexpr std::size_t kDenseKeys = 256;
    // The heads are read and written at random keys (the pair tests find
    // segments all over the run): a large table of them lies in huge
    // pages. (The states, a byte for two keys, stay on the heap: a vector
    // with an allocator of its own fills bytes one by one.)
    template <class T>
    using KeyTable = std::vector<T, LargeTableAllocator<T> >;
    KeyTable<SparseHead> m_sparseHeads;
    unsigned m_sparseShift = 64;
    std::size_t m_listKeys = 0;
    KeyTable<std::uint32_t> m_denseHeads;
    bool m_dense = true;
    std::vector<std::vector<Entry> > m_blocks;
    std::vector<std::vector<SettledEntry> > m_settledBlocks;
    // One bit per laid-out entry: the last of its key.
    KeyTable<std::uint64_t> m_lastOfKey;
    std::unordered_map<std::uint64_t, LongList> m_longLists;
    // The points held, those of the heads included; the entries of the pool.
    std::size_t m_size = 0;
    std::size_t m_entries = 0;
    bool m_settled = false;
};

} // namespace Algorithm
} // namespace Vel
