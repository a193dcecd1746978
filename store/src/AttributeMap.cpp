/*
 * Keeps attribute values in a map ordered by integer key, where insert leaves an existing entry as
 * it is and change overwrites it or adds a new one. Both forms of at throw std::out_of_range for
 * an absent key, which find can test beforehand.
 */
#include <StoreCore/AttributeMap.h>

#include <stdexcept>
#include <utility>

namespace Vel {
namespace StoreCore {

// The walk starts at the first key not below 0, so negative keys stay behind: -1, 0 and 4 give a
// copy with 0 and 4.
AttributeMap::AttributeMap(const AttributeMap& other) {
    for (auto it = other.m_values.lower_bound(0); it != other.m_values.end(); ++it)
        m_values.emplace_hint(m_values.end(), it->first, it->second);
}

AttributeMap& AttributeMap::operator=(const AttributeMap& other) = default;

void AttributeMap::insert(int key, const Variant& value) { m_values.try_emplace(key, value); }

void AttributeMap::change(int key, const Variant& value) {
    auto it = m_values.find(key);
    if (it == m_values.end())
        m_values.emplace(key, value);
    else if (&it->second != &value)
        it->second = value;
}

void AttributeMap::change(int key, Variant&& value) {
    auto it = m_values.find(key);
    if (it == m_values.end())
        m_values.emplace(key, std::move(value));
    else
        it->second = std::move(value);
}

void AttributeMap::erase(int key) { m_values.erase(key); }

Variant& AttributeMap::at(int key) { return m_values.at(key); }
const Variant& AttributeMap::at(int key) const { return m_values.at(key); }

bool AttributeMap::find(int key) const { return m_values.count(key) != 0; }

uint64_t AttributeMap::maxKey() const {
    if (m_values.empty())
        return 0;
    return static_cast<uint64_t>(static_cast<int64_t>(m_values.rbegin()->first));
}

} // namespace StoreCore
} // namespace Vel
