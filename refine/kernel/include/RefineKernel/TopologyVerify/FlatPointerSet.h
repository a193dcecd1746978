#ifndef VEL_REFINEKERNEL_FLATPOINTERSET_H
#define VEL_REFINEKERNEL_FLATPOINTERSET_H

// A set of non-null pointers in one open-addressed array: membership tests
// of the topology verifiers over hundreds of thousands of entities without
// one allocation per entity.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Vel {
namespace RefineKernel {

template <class T>
class FlatPointerSet {
public:
    void clear() { m_slots.clear(); m_size = 0; }

    // Room for `count` pointers without growing.
    void reserve(std::size_t count)
    {
        std::size_t capacity = 16;
        while (capacity < count * 2)
            capacity *= 2;
        if (capacity > m_slots.size())
            rehash(capacity);
    }

    // False when already present or null.
    bool insert(const T* pointer)
    {
        if (pointer == nullptr)
            return false;
        if ((m_size + 1) * 2 > m_slots.size())
            rehash(m_slots.empty() ? 16 : m_slots.size() * 2);
        std::size_t i = slotOf(pointer);
        while (m_slots[i] != nullptr) {
            if (m_slots[i] == pointer)
                return false;
            i = (i + 1) & (m_slots.size() - 1);
        }
        m_slots[i] = pointer;
        ++m_size;
        return true;
    }

    bool contains(const T* pointer) const
    {
        if (pointer == nullptr || m_slots.empty())
            return false;
        for (std::size_t i = slotOf(pointer); m_slots[i] != nullptr; i = (i + 1) & (m_slots.size() - 1))
            if (m_slots[i] == pointer)
                return true;
        return false;
    }

    std::size_t size() const { return m_size; }

private:
    std::size_t slotOf(const T* pointer) const
    {
        std::uint64_t h = reinterpret_cast<std::uintptr_t>(pointer);
        h ^= h >> 33;
        h *= 0xff51afd7ed558ccdULL;
        h ^= h >> 33;
        return static_cast<std::size_t>(h) & (m_slots.size() - 1);
    }

    void rehash(std::size_t capacity)
    {
        std::vector<const T*> old;
        old.swap(m_slots);
        m_slots.assign(capacity, nullptr);
        m_size = 0;
        for (const T* pointer : old)
            if (pointer != nullptr)
                insert(pointer);
    }

    std::vector<const T*> m_slots;
    std::size_t m_size = 0;
};

} // namespace RefineKernel
} // namespace Vel

#endif
