#ifndef VEL_STORECORE_ATTRIBUTEMAP_H
#define VEL_STORECORE_ATTRIBUTEMAP_H

#include <StoreCore/Variant.h>

#include <cstdint>
#include <map>

namespace Vel {
namespace StoreCore {

// The values of a feature by field key, ascending by key. Holds copies of
// the values it is given.
class AttributeMap {
public:
    using const_iterator = std::map<int, Variant>::const_iterator;

    AttributeMap() = default;
    // Copies the values under the keys 0 through the largest key only.
    AttributeMap(const AttributeMap& other);
    // Copies every entry, negative keys included.
    AttributeMap& operator=(const AttributeMap& other);

    // Stores a copy unless the key already holds a value.
    void insert(int key, const Variant& value);
    // Stores a copy, replacing or creating the entry.
    void change(int key, const Variant& value);
    // Takes the value over, replacing or creating the entry.
    void change(int key, Variant&& value);
    void erase(int key);
    // The key must be present: a missing key throws std::out_of_range.
    Variant& at(int key);
    const Variant& at(int key) const;
    bool find(int key) const;

    uint64_t size() const { return m_values.size(); }
    bool empty() const { return m_values.empty(); }
    void clear() { m_values.clear(); }
    // The largest key sign-extended to 64 bits; 0 for an empty map.
    uint64_t maxKey() const;

    const_iterator begin() const { return m_values.begin(); }
    const_iterator end() const { return m_values.end(); }

private:
    std::map<int, Variant> m_values;
};

} // namespace StoreCore
} // namespace Vel

#endif
