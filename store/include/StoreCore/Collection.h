#ifndef VEL_STORECORE_COLLECTION_H
#define VEL_STORECORE_COLLECTION_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Vel {
namespace StoreCore {

// An ordered list of item pointers. The collection never owns its items:
// clearing, removing and destroying leave them alive. Positions outside the
// list are ignored (GetItem gives null there).
template <class T>
class Collection {
public:
    virtual ~Collection() {}
    virtual void Dispose() { delete this; }
    virtual int GetCount() const { return static_cast<int>(m_items.size()); }
    virtual T* GetItem(int index) const { return isPosition(index) ? m_items[index] : nullptr; }
    virtual void SetItem(int index, T* item) {
        if (isPosition(index))
            m_items[index] = item;
    }
    // Appends; returns the new position.
    virtual int Add(T* item) {
        m_items.push_back(item);
        return static_cast<int>(m_items.size()) - 1;
    }
    // Inserts before the position (the count appends).
    virtual void Insert(int index, T* item) {
        if (index >= 0 && index <= GetCount())
            m_items.insert(m_items.begin() + index, item);
    }
    virtual void Clear() { m_items.clear(); }
    // Removes every occurrence of the pointer.
    virtual void Remove(T* item) {
        for (auto it = m_items.begin(); it != m_items.end();)
            it = (*it == item) ? m_items.erase(it) : it + 1;
    }
    virtual void RemoveAt(int index) {
        if (isPosition(index))
            m_items.erase(m_items.begin() + index);
    }
    // By pointer identity.
    virtual bool Contains(T* item) { return IndexOf(item) >= 0; }
    virtual int IndexOf(T* item) {
        for (std::size_t i = 0; i < m_items.size(); ++i)
            if (m_items[i] == item)
                return static_cast<int>(i);
        return -1;
    }

protected:
    Collection() {}
    Collection(const Collection&) = default;
    Collection& operator=(const Collection&) = default;
    bool isPosition(int index) const {
        return index >= 0 && static_cast<std::size_t>(index) < m_items.size();
    }

    std::vector<T*> m_items;
};

} // namespace StoreCore
} // namespace Vel

#endif
