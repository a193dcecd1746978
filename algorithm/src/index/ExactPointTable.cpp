#include "index/ExactPointTable.h"

#include <cmath>
#include <cstring>

namespace Vel {
namespace Algorithm {

namespace {

std::uint64_t bitsOf(double value)
{
    // 0.0 and -0.0 are equal points: hash them alike.
    if (value == 0.0)
        value = 0.0;
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// The finaliser of splitmix64: coordinates on a grid have long runs of zero
// bits, and every bit must reach the slot index.
std::uint64_t mix(std::uint64_t z)
{
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

} // namespace

std::uint64_t ExactPointTable::hash(double x, double y)
{
    return mix(bitsOf(x) ^ mix(bitsOf(y) + 0x9E3779B97F4A7C15ull));
}

void ExactPointTable::clear()
{
    std::vector<std::uint64_t>().swap(m_slots);
    std::vector<std::vector<Entry> >().swap(m_blocks);
    m_count = 0;
}

void ExactPointTable::reserve(std::size_t count)
{
    std::size_t capacity = 16;
    while (capacity < 2 * count)
        capacity *= 2;
    if (capacity <= m_slots.size())
        return;
    // The old slots go first: the entries alone say where each one lies.
    std::vector<std::uint64_t>().swap(m_slots);
    m_slots.assign(capacity, 0);
    for (std::size_t i = 0; i < m_count; ++i)
        place(i, hash(entry(i).x, entry(i).y));
}

void ExactPointTable::grow()
{
    reserve(m_slots.empty() ? 8 : m_slots.size());
}

void ExactPointTable::place(std::size_t index, std::uint64_t h)
{
    const std::size_t mask = m_slots.size() - 1;
    std::size_t i = h & mask;
    while (m_slots[i] != 0)
        i = (i + 1) & mask;
    m_slots[i] = (h >> 32 << 32) | (index + 1);
}

void* ExactPointTable::find(double x, double y) const
{
    if (m_slots.empty())
        return nullptr;
    const std::uint64_t h = hash(x, y);
    const std::uint64_t check = h >> 32;
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t i = h & mask;; i = (i + 1) & mask) {
        const std::uint64_t slot = m_slots[i];
        if (slot == 0)
            return nullptr;
        if (slot >> 32 == check) {
            const Entry& e = entry((slot & 0xFFFFFFFFu) - 1);
            if (e.x == x && e.y == y)
                return e.value;
        }
    }
}

bool ExactPointTable::insert(double x, double y, void* value)
{
    if (value == nullptr || !std::isfinite(x) || !std::isfinite(y))
        return false;
    // At most half full, so probes stay short and always end.
    if (2 * (m_count + 1) > m_slots.size())
        grow();
    const std::uint64_t h = hash(x, y);
    const std::uint64_t check = h >> 32;
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t i = h & mask;; i = (i + 1) & mask) {
        const std::uint64_t slot = m_slots[i];
        if (slot == 0) {
            // Entry numbers fit the slot's lower 32 bits.
            if (m_count >= 0xFFFFFFFFu)
                return false;
            if ((m_count & kBlockMask) == 0) {
                // The first block grows as a small table needs it; later
                // ones take their full size at once.
                m_blocks.emplace_back();
                if (m_blocks.size() > 1)
                    m_blocks.back().reserve(kBlockMask + 1);
            }
            m_blocks.back().push_back(Entry{x, y, value});
            m_slots[i] = (check << 32) | (m_count + 1);
            ++m_count;
            return true;
        }
        if (slot >> 32 == check) {
            const Entry& e = entry((slot & 0xFFFFFFFFu) - 1);
            if (e.x == x && e.y == y)
                return false;
        }
    }
}

} // namespace Algorithm
} // namespace Vel
