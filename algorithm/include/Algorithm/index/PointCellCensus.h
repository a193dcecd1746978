#pragma once

// A count of the points an index holds, by square cells: for a small
// window it tells, without searching the index, that no point lies in the
// cells the window meets, or that exactly one does and which. A point in a
// window lies in a cell the window meets (cells are taken by rounding the
// coordinate times the inverse cell size down, which keeps the order of
// coordinates), so a count of 0 proves the window empty, and a count of 1
// leaves one entry to test. Cells are keyed by a 32-bit mix of their
// numbers: two cells that share a key share a count, which only makes the
// count larger, never smaller. Each cell keeps the wrapping sum of its
// points' ids, which is the id itself while it holds one point.

#include <cstddef>
#include <cstdint>

namespace Vel {
namespace Algorithm {

class PointCellCensus {
public:
    PointCellCensus() = default;
    ~PointCellCensus();
    PointCellCensus(const PointCellCensus&) = delete;
    PointCellCensus& operator=(const PointCellCensus&) = delete;

    // Whether the census is kept: it answers only while it is.
    bool active() const { return m_active; }

    // An empty census of cells of the given side (positive and finite);
    // stopped when the side is not.
    void start(double cellSide);
    // No census any more (its memory given back).
    void stop();

    // The point (x, y) of id enters or leaves. A point whose cell cannot be
    // numbered (a coordinate not finite, or too far out for the cell side)
    // stops the census; so does a point leaving a cell that holds none.
    void add(double x, double y, std::uintptr_t id);
    void remove(double x, double y, std::uintptr_t id);

    // How many points the cells met by the window [min, max] hold: 0, 1
    // (sole is then the id of that point) or 2 for two or more; -1 when the
    // census is not kept, or the window meets more than kMaxCells cells or
    // cells that cannot be numbered.
    int count(const double min[2], const double max[2], std::uintptr_t& sole) const;
    // Starts fetching the slots count would read first for the window (a
    // large table is read at random, one cache miss per cell): only a hint,
    // for windows of up to four cells, and none for a small table.
    void prefetch(const double min[2], const double max[2]) const;

    static constexpr std::int64_t kMaxCells = 16;

private:
    struct Slot {
        std::uint32_t key = 0;
        std::uint32_t points = 0;
        std::uint64_t idSum = 0;
    };
    // room free slots.
    static Slot* freeSlots(std::size_t room);
    void grow();
    // The key of the cell of (x, y) while the census is kept; false when it
    // is not, or when that cell cannot be numbered, which stops it.
    bool keyOf(double x, double y, std::uint32_t& key);

    bool m_active = false;
    double m_inverseSide = 0.0;
    std::size_t m_used = 0;
    // Open addressing over m_room slots (a power of two); a key of 0 marks a
    // free slot (no cell is keyed 0). A large build probes the table at
    // random, so its slots come from the large-table blocks (huge pages).
    Slot* m_slots = nullptr;
    std::size_t m_room = 0;
};

} // namespace Algorithm
} // namespace Vel
