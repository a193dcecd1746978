#pragma once

// The points at which the segments of the arcs in an intersection run must
// be split, kept per segment key in order of arrival, each point once (exact
// equality of both coordinates). All lists share one pool, so a run over
// millions of segments makes no allocation per segment.
//
// Once every point is found, settle() lays the lists out key after key
// (points only, in the same order), which takes two thirds of the memory and
// is read in order; a reader that consumes the keys from the last to the
// first hands back each block of points behind it with releaseFrom().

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
    // true when it was appended. Not after settle(). A pair test records
    // its points here: the short lists are walked inline, and only a list
    // about to grow long, or a table holding long ones, takes the call.
    bool add(std::uint64_t key, double x, double y)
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
    // ... x(entry), y(entry) ...; entry = next(entry); }
    std::uint64_t first(std::uint64_t key) const
    {
        if (!m_settled)
            return headOf(key);
        return m_head[key] != m_head[key + 1] ? m_head[key] : kNone;
    }
    std::uint64_t next(std::uint64_t entry) const
    {
        if (!m_settled)
            return nextOf(entry);
        return (m_lastOfKey[entry >> 6] >> (entry & 63)) & 1 ? kNone : entry + 1;
    }
    double x(std::uint64_t entry) const { return m_settled ? settledAt(entry).x : at(entry).x; }
    double y(std::uint64_t entry) const { return m_settled ? settledAt(entry).y : at(entry).y; }

private:
    // An entry's link is the number of the next entry of its key, in 32
    // bits and with the entry packed to 20 bytes: the pool is what the
    // table holds at the end of the pair tests, ten million entries for a
    // 200,000-face mosaic, and the wider link cost 40 MB there. The pool
    // holds fewer than 2^32 - 1 entries (append() throws past that).
    static constexpr std::uint32_t kNoNext = ~static_cast<std::uint32_t>(0);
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
    std::uint64_t headOf(std::uint64_t key) const { return m_head[key] == kNoNext ? kNone : m_head[key]; }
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
        if (last == kNone)
            m_head[key] = static_cast<std::uint32_t>(entry);
        else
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

    // add() for any list and table.
    bool addAny(std::uint64_t key, double x, double y);
    // A new entry at the end of the pool; its number.
    std::uint64_t append(double x, double y)
    {
        if (m_size >= kNoNext)
            throw std::length_error("SplitPointTable: more points than 32-bit links can name");
        if ((m_size & kBlockMask) == 0)
            openBlock();
        m_blocks.back().push_back(Entry{x, y, kNoNext});
        return m_size++;
    }
    // Starts the block the next entry goes into.
    void openBlock();
    const Entry& at(std::uint64_t entry) const { return m_blocks[entry >> kBlockBits][entry & kBlockMask]; }
    Entry& at(std::uint64_t entry) { return m_blocks[entry >> kBlockBits][entry & kBlockMask]; }
    const SettledEntry& settledAt(std::uint64_t entry) const
    {
        return m_settledBlocks[entry >> kBlockBits][entry & kBlockMask];
    }

    // Before settle(): each key's first entry (kNoNext for none). After:
    // each key's first entry in the laid-out order, and one more element
    // holding the count. In 32 bits, as the links are.
    std::vector<std::uint32_t> m_head;
    std::vector<std::vector<Entry> > m_blocks;
    std::vector<std::vector<SettledEntry> > m_settledBlocks;
    // One bit per laid-out entry: the last of its key.
    std::vector<std::uint64_t> m_lastOfKey;
    std::unordered_map<std::uint64_t, LongList> m_longLists;
    std::size_t m_size = 0;
    bool m_settled = false;
};

} // namespace Algorithm
} // namespace Vel
