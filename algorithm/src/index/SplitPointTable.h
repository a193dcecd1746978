#pragma once

// The points at which the segments of the arcs in an intersection run must
// be split, kept per segment key in order of arrival, each point once (exact
// equality of both coordinates). All lists share one pool, so a run over
// millions of segments makes no allocation per segment.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Vel {
namespace Algorithm {

class SplitPointTable {
public:
    static constexpr std::uint64_t kNone = ~static_cast<std::uint64_t>(0);

    // keyCount empty lists; earlier contents are dropped, memory is kept.
    void reset(std::size_t keyCount);
    // Appends the point to the key's list unless an equal point is there;
    // true when it was appended.
    bool add(std::uint64_t key, double x, double y);
    bool empty(std::uint64_t key) const { return m_head[key] == kNone; }
    // The number of points held, over all keys.
    std::size_t size() const { return m_size; }
    // Whether any key in [first, last) has points.
    bool anyIn(std::uint64_t first, std::uint64_t last) const;

    // Walking one key's list: entry = first(key); while (entry != kNone) {
    // ... x(entry), y(entry) ...; entry = next(entry); }
    std::uint64_t first(std::uint64_t key) const { return m_head[key]; }
    std::uint64_t next(std::uint64_t entry) const { return at(entry).next; }
    double x(std::uint64_t entry) const { return at(entry).x; }
    double y(std::uint64_t entry) const { return at(entry).y; }

private:
    struct Entry {
        double x;
        double y;
        std::uint64_t next;
    };
    // The pool grows block by block: entries never move, and a large run
    // never copies what it has already found.
    static constexpr unsigned kBlockBits = 16;
    static constexpr std::uint64_t kBlockMask = (std::uint64_t(1) << kBlockBits) - 1;

    const Entry& at(std::uint64_t entry) const { return m_blocks[entry >> kBlockBits][entry & kBlockMask]; }
    Entry& at(std::uint64_t entry) { return m_blocks[entry >> kBlockBits][entry & kBlockMask]; }

    std::vector<std::uint64_t> m_head;
    std::vector<std::vector<Entry> > m_blocks;
    std::size_t m_size = 0;
};

} // namespace Algorithm
} // namespace Vel
