#pragma once

// A hash table from points, matched by exact equality of both coordinates,
// to non-null pointers. Open addressing in one flat array of 8-byte slots,
// each a 32-bit check of the point's hash and the number of its entry; the
// entries (point and pointer) lie in insertion order in blocks beside it. A
// lookup touches the slot's cache line and, on a matching check, one entry:
// a split point looks for its node in millions, mostly among the nodes just
// made. Growing rebuilds the slots alone, after freeing the old ones, and
// never moves an entry. Coordinates that are not finite are never stored.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Vel {
namespace Algorithm {

class ExactPointTable {
public:
    void clear();
    void reserve(std::size_t count);
    std::size_t size() const { return m_count; }

    // The value stored for the point, or null.
    void* find(double x, double y) const;
    // Stores the value (not null) unless the point is there already or not
    // finite; true when it was stored.
    bool insert(double x, double y, void* value);

private:
    struct Entry {
        double x;
        double y;
        void* value;
    };
    static constexpr unsigned kBlockBits = 14;
    static constexpr std::size_t kBlockMask = (std::size_t(1) << kBlockBits) - 1;

    static std::uint64_t hash(double x, double y);
    const Entry& entry(std::size_t index) const { return m_blocks[index >> kBlockBits][index & kBlockMask]; }
    // Places entry `index` in the first free slot of its probe sequence.
    void place(std::size_t index, std::uint64_t h);
    void grow();

    // 0: free; otherwise the hash's upper 32 bits above the entry number + 1.
    std::vector<std::uint64_t> m_slots;
    std::vector<std::vector<Entry> > m_blocks;
    std::size_t m_count = 0;
};

} // namespace Algorithm
} // namespace Vel
