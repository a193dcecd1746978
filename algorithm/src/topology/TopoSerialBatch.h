#ifndef VEL_ALGORITHM_SRC_TOPOSERIALBATCH_H
#define VEL_ALGORITHM_SRC_TOPOSERIALBATCH_H

// The entities a cleaning step takes out of a topology, gathered while the
// step runs and handed on in creation order: what a TopoSerialSet gives,
// without one tree node per member. A step over a whole mosaic gathers
// millions of nodes and arcs; each batch takes a number of its own, and an
// entity is a member when it carries that number, so a member test reads
// the entity only (a number left on an entity by an earlier batch never
// matches a later one). The creation order is sorted once, when it is
// first read after the last insertion. Null is never a member.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace Vel {
namespace Algorithm {

template <class T>
class TopoSerialBatch {
public:
    typedef typename std::vector<T*>::const_iterator const_iterator;

    TopoSerialBatch() : m_number(nextNumber()) {}
    TopoSerialBatch(const TopoSerialBatch&) = delete;
    TopoSerialBatch& operator=(const TopoSerialBatch&) = delete;

    // False when null or already a member.
    bool insert(T* item)
    {
        if (item == nullptr || item->m_batch == m_number)
            return false;
        item->m_batch = m_number;
        const std::uint64_t serial = item->getSerial();
        m_sorted = m_sorted && (m_serials.empty() || m_serials.back() < serial);
        m_descending = m_descending && (m_serials.empty() || m_serials.back() > serial);
        m_items.push_back(item);
        m_serials.push_back(serial);
        return true;
    }
    // Room for count items at once: a batch that may take most of a large
    // topology then never copies itself while it grows, and the pages of
    // room it never fills are never touched.
    void reserve(std::size_t count)
    {
        m_items.reserve(count);
        m_serials.reserve(count);
    }
    // The entity must be alive.
    bool contains(const T* item) const { return item != nullptr && item->m_batch == m_number; }
    std::size_t count(const T* item) const { return contains(item) ? 1 : 0; }
    // The members in the order inserted, as long as ordered() was not read.
    const std::vector<T*>& inserted() const { return m_items; }
    std::size_t size() const { return m_items.size(); }
    bool empty() const { return m_items.empty(); }
    // The members by creation serial number, as a TopoSerialSet holds them.
    const std::vector<T*>& ordered() const
    {
        if (m_sorted)
            return m_items;
        if (m_descending) {
            // Gathered against creation order (a pass from the back of a
            // list): reversed, not sorted.
            std::reverse(m_items.begin(), m_items.end());
            std::reverse(m_serials.begin(), m_serials.end());
        } else {
            // Sorted on the serials taken at insertion, without reading
            // the entities again.
            std::vector<std::pair<std::uint64_t, T*> > keyed;
            keyed.reserve(m_items.size());
            for (std::size_t i = 0; i < m_items.size(); ++i)
                keyed.emplace_back(m_serials[i], m_items[i]);
            std::sort(keyed.begin(), keyed.end(),
                      [](const std::pair<std::uint64_t, T*>& a, const std::pair<std::uint64_t, T*>& b) {
                          return a.first < b.first;
                      });
            for (std::size_t i = 0; i < keyed.size(); ++i) {
                m_serials[i] = keyed[i].first;
                m_items[i] = keyed[i].second;
            }
        }
        m_sorted = true;
        m_descending = false;
        return m_items;
    }
    const_iterator begin() const { return ordered().begin(); }
    const_iterator end() const { return ordered().end(); }
    // The members in the order they came, without reading them: safe when
    // some have been deleted meanwhile.
    const std::vector<T*>& items() const { return m_items; }

    // A number for a set of entities marked on the entities themselves:
    // never 0, the number of no set; wraps after four billion sets.
    static std::uint32_t nextNumber()
    {
        static std::atomic<std::uint32_t> counter(0);
        std::uint32_t number = 0;
        while (number == 0)
            number = counter.fetch_add(1, std::memory_order_relaxed) + 1;
        return number;
    }

private:
    std::uint32_t m_number;
    mutable std::vector<T*> m_items;
    mutable std::vector<std::uint64_t> m_serials;
    mutable bool m_sorted = true;
    // Whether the members came in strictly falling serial order.
    mutable bool m_descending = true;
};

} // namespace Algorithm
} // namespace Vel

#endif
