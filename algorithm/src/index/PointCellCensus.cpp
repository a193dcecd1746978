#include <Algorithm/index/PointCellCensus.h>

#include "index/LargeTableAllocator.h"

#include <cmath>
#include <memory>

namespace Vel {
namespace Algorithm {

namespace {

// Cell numbers stay well inside the integers a double holds exactly.
constexpr double kMaxCellNumber = 4503599627370496.0; // 2^52
constexpr std::size_t kFirstSlots = 1024;

// The number of the cell of a coordinate: q rounded down, taken from its
// truncation (exact, as q is below 2^52 in size); false when q is not.
inline bool cellNumber(double q, std::int64_t& cell)
{
    if (!(std::fabs(q) < kMaxCellNumber))
        return false;
    const std::int64_t truncated = static_cast<std::int64_t>(q);
    cell = truncated - (q < static_cast<double>(truncated) ? 1 : 0);
    return true;
}

// A cell's key, which also places it in the table: 32 bits of a mix of its
// numbers, never 0.
inline std::uint32_t cellKey(std::int64_t cx, std::int64_t cy)
{
    std::uint64_t h = static_cast<std::uint64_t>(cx) * 0x9E3779B97F4A7C15ULL;
    h ^= static_cast<std::uint64_t>(cy) + 0x632BE59BD9B4E019ULL + (h << 6) + (h >> 2);
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ULL;
    h ^= h >> 32;
    const std::uint32_t key = static_cast<std::uint32_t>(h);
    return key != 0 ? key : 1;
}

// The slot of the key, or the free slot where it would go, in a table of
// room slots (a power of two).
template <class Slot>
inline std::size_t slotOf(const Slot* slots, std::size_t room, std::uint32_t key)
{
    const std::size_t mask = room - 1;
    std::size_t i = static_cast<std::size_t>(key) & mask;
    while (slots[i].key != 0 && slots[i].key != key)
        i = (i + 1) & mask;
    return i;
}

} // namespace

PointCellCensus::~PointCellCensus()
{
    stop();
}

void PointCellCensus::start(double cellSide)
{
    stop();
    if (!(cellSide > 0.0) || !std::isfinite(cellSide) || !std::isfinite(1.0 / cellSide))
        return;
    m_inverseSide = 1.0 / cellSide;
    m_slots = freeSlots(kFirstSlots);
    m_room = kFirstSlots;
    m_used = 0;
    m_active = true;
}

void PointCellCensus::stop()
{
    m_active = false;
    m_used = 0;
    if (m_slots != nullptr)
        LargeTableAllocator<Slot>().deallocate(m_slots, m_room);
    m_slots = nullptr;
    m_room = 0;
}

PointCellCensus::Slot* PointCellCensus::freeSlots(std::size_t room)
{
    Slot* slots = LargeTableAllocator<Slot>().allocate(room);
    std::uninitialized_fill_n(slots, room, Slot{});
    return slots;
}

void PointCellCensus::grow()
{
    const std::size_t room = m_room * 2;
    Slot* const slots = freeSlots(room);
    for (std::size_t i = 0; i < m_room; ++i) {
        if (m_slots[i].key != 0)
            slots[slotOf(slots, room, m_slots[i].key)] = m_slots[i];
    }
    LargeTableAllocator<Slot>().deallocate(m_slots, m_room);
    m_slots = slots;
    m_room = room;
}

bool PointCellCensus::keyOf(double x, double y, std::uint32_t& key)
{
    if (!m_active)
        return false;
    std::int64_t cx = 0, cy = 0;
    if (!cellNumber(x * m_inverseSide, cx) || !cellNumber(y * m_inverseSide, cy)) {
        stop();
        return false;
    }
    key = cellKey(cx, cy);
    return true;
}

void PointCellCensus::add(double x, double y, std::uintptr_t id)
{
    std::uint32_t key = 0;
    if (!keyOf(x, y, key))
        return;
    std::size_t i = slotOf(m_slots, m_room, key);
    if (m_slots[i].key == 0) {
        // At most 7/10 full, so that a search ends soon.
        if (10 * (m_used + 1) > 7 * m_room) {
            grow();
            i = slotOf(m_slots, m_room, key);
        }
        m_slots[i].key = key;
        ++m_used;
    }
    m_slots[i].idSum += static_cast<std::uint64_t>(id);
    ++m_slots[i].points;
}

void PointCellCensus::remove(double x, double y, std::uintptr_t id)
{
    std::uint32_t key = 0;
    if (!keyOf(x, y, key))
        return;
    Slot& slot = m_slots[slotOf(m_slots, m_room, key)];
    if (slot.key == 0 || slot.points == 0) {
        stop();
        return;
    }
    slot.idSum -= static_cast<std::uint64_t>(id);
    --slot.points;
}

int PointCellCensus::count(const double min[2], const double max[2], std::uintptr_t& sole) const
{
    if (!m_active)
        return -1;
    std::int64_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    if (!cellNumber(min[0] * m_inverseSide, x0) || !cellNumber(min[1] * m_inverseSide, y0)
        || !cellNumber(max[0] * m_inverseSide, x1) || !cellNumber(max[1] * m_inverseSide, y1))
        return -1;
    if (x1 - x0 >= kMaxCells || y1 - y0 >= kMaxCells || (x1 - x0 + 1) * (y1 - y0 + 1) > kMaxCells)
        return -1;
    std::uint64_t points = 0;
    std::uint64_t idSum = 0;
    for (std::int64_t cx = x0; cx <= x1; ++cx) {
        for (std::int64_t cy = y0; cy <= y1; ++cy) {
            const Slot& slot = m_slots[slotOf(m_slots, m_room, cellKey(cx, cy))];
            if (slot.key == 0 || slot.points == 0)
                continue;
            points += slot.points;
            if (points >= 2)
                return 2;
            idSum += slot.idSum;
        }
    }
    if (points == 1)
        sole = static_cast<std::uintptr_t>(idSum);
    return static_cast<int>(points);
}

void PointCellCensus::prefetch(const double min[2], const double max[2]) const
{
    // A table on the ordinary heap (below the large-table blocks) is small
    // enough to stay in the caches: fetching ahead would only cost.
    if (!m_active || m_room * sizeof(Slot) < LargeTableBlocks::kMappedBytes)
        return;
    std::int64_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    if (!cellNumber(min[0] * m_inverseSide, x0) || !cellNumber(min[1] * m_inverseSide, y0)
        || !cellNumber(max[0] * m_inverseSide, x1) || !cellNumber(max[1] * m_inverseSide, y1))
        return;
    if (x1 - x0 > 1 || y1 - y0 > 1)
        return;
    const std::size_t mask = m_room - 1;
    for (std::int64_t cx = x0; cx <= x1; ++cx)
        for (std::int64_t cy = y0; cy <= y1; ++cy)
            __builtin_prefetch(m_slots + (static_cast<std::size_t>(cellKey(cx, cy)) & mask));
}

} // namespace Algorithm
} // namespace Vel
