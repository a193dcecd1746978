#include "index/ExactPointTable.h"

#include <cmath>
#include <cstring>

namespace Vel {
namespace Algorithm {

void ExactPointTable::clear()
{
    Slots().swap(m_slots);
    m_count = 0;
}

// The table is kept at most three quarters full: probes stay short (a
// few slots of 24 bytes, mostly in one cache line) and always end at a
// free slot, while a table of a few million nodes takes half the room that
// a half-full one would at the same power of two.
bool ExactPointTable::fits(std::size_t count, std::size_t capacity)
{
    return 4 * count <= 3 * capacity;
}

void ExactPointTable::reserve(std::size_t count)
{
    std::size_t capacity = 16;
    while (!fits(count, capacity))
        capacity *= 2;
    if (capacity <= m_slots.size())
        return;
    Slots old;
    old.swap(m_slots);
    m_slots.assign(capacity, Slot{0.0, 0.0, nullptr});
    m_count = 0;
    for (const Slot& slot : old)
        if (slot.value != nullptr)
            insert(slot.x, slot.y, slot.value);
}

void ExactPointTable::grow()
{
    reserve(m_slots.empty() ? 12 : m_slots.size());
}

void* ExactPointTable::find(double x, double y) const
{
    if (m_slots.empty())
        return nullptr;
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t i = hash(x, y) & mask;; i = (i + 1) & mask) {
        const Slot& slot = m_slots[i];
        if (slot.value == nullptr)
            return nullptr;
        if (slot.x == x && slot.y == y)
            return slot.value;
    }
}

bool ExactPointTable::insert(double x, double y, void* value)
{
    if (value == nullptr || !std::isfinite(x) || !std::isfinite(y))
        return false;
    if (!fits(m_count + 1, m_slots.size()))
        grow();
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t i = hash(x, y) & mask;; i = (i + 1) & mask) {
        Slot& slot = m_slots[i];
        if (slot.value == nullptr) {
            slot = Slot{x, y, value};
            ++m_count;
            return true;
        }
        if (slot.x == x && slot.y == y)
            return false;
    }
}

} // namespace Algorithm
} // namespace Vel
