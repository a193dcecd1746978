#include <GraphicsKit/Styles/PropertyPool.h>

#include "StyleHash.h"

#include <GraphicsKit/Styles/FillProperties.h>
#include <GraphicsKit/Styles/GraphicsProperties.h>
#include <GraphicsKit/Styles/LineProperties.h>
#include <GraphicsKit/Styles/PatternProperties.h>

#include <memory>

namespace Vel {
namespace GraphicsKit {

template <typename T>
PropertyPool<T>::~PropertyPool()
{
    for (T* member : m_members)
        delete member;
}

template <typename T>
T* PropertyPool<T>::add(T* style)
{
    if (!style)
        return nullptr;
    const std::size_t key = styleHash(*style);
    // The newest equal member, as the walk from the newest down finds it;
    // the style itself when it is a member.
    int found = -1;
    if (!m_slots.empty()) {
        const std::size_t mask = m_slots.size() - 1;
        for (std::size_t i = key & mask; m_slots[i].position >= 0; i = (i + 1) & mask) {
            const Slot& slot = m_slots[i];
            if (slot.hash != key || slot.position <= found)
                continue;
            T* member = m_members[slot.position];
            if (member == style)
                return style;
            if (member->equal(style))
                found = slot.position;
        }
    }
    if (found >= 0) {
        delete style;
        return m_members[found];
    }
    // A member changed in place since it was added sits under its old hash.
    if (m_positions.count(style) != 0)
        return style;
    const int position = static_cast<int>(m_members.size());
    m_members.push_back(style);
    try {
        m_positions.emplace(style, position);
        indexMember(key, position);
    } catch (...) {
        m_positions.erase(style);
        m_members.pop_back();
        throw;
    }
    return style;
}

template <typename T>
void PropertyPool<T>::indexMember(std::size_t hash, int position)
{
    if (2 * (m_members.size()) > m_slots.size()) {
        std::vector<Slot> grown(m_slots.empty() ? 16 : 2 * m_slots.size(), Slot{0, -1});
        const std::size_t mask = grown.size() - 1;
        for (const Slot& slot : m_slots) {
            if (slot.position < 0)
                continue;
            std::size_t i = slot.hash & mask;
            while (grown[i].position >= 0)
                i = (i + 1) & mask;
            grown[i] = slot;
        }
        m_slots.swap(grown);
    }
    const std::size_t mask = m_slots.size() - 1;
    std::size_t i = hash & mask;
    while (m_slots[i].position >= 0)
        i = (i + 1) & mask;
    m_slots[i] = Slot{hash, position};
}

template <typename T>
T* PropertyPool<T>::get(int index) const
{
    return index >= 0 && index < getCount() ? m_members[index] : nullptr;
}

template <typename T>
int PropertyPool<T>::indexOf(const T* style) const
{
    const auto it = m_positions.find(style);
    return it == m_positions.end() ? -1 : it->second;
}

template class PropertyPool<LineProperties>;
template class PropertyPool<FillProperties>;
template class PropertyPool<PatternProperties>;
template class PropertyPool<ShadowProperties>;
template class PropertyPool<GraphicsProperties>;

PropertyPoolManage::PropertyPoolManage()
{
    std::unique_ptr<PropertyPool<LineProperties>> line(new PropertyPool<LineProperties>());
    std::unique_ptr<PropertyPool<FillProperties>> fill(new PropertyPool<FillProperties>());
    std::unique_ptr<PropertyPool<PatternProperties>> pattern(new PropertyPool<PatternProperties>());
    std::unique_ptr<PropertyPool<ShadowProperties>> shadow(new PropertyPool<ShadowProperties>());
    m_graphicsPool = new PropertyPool<GraphicsProperties>();
    m_linePool = line.release();
    m_fillPool = fill.release();
    m_patternPool = pattern.release();
    m_shadowPool = shadow.release();
}

// The switch stays on while members exist, so no member's destructor
// reaches into another pool.
PropertyPoolManage::~PropertyPoolManage()
{
    delete m_linePool;
    m_linePool = nullptr;
    delete m_fillPool;
    m_fillPool = nullptr;
    delete m_patternPool;
    m_patternPool = nullptr;
    delete m_shadowPool;
    m_shadowPool = nullptr;
    delete m_graphicsPool;
    m_graphicsPool = nullptr;
}

bool PropertyPoolManage::isEmpty() const
{
    return m_linePool->getCount() == 0 && m_fillPool->getCount() == 0 && m_patternPool->getCount() == 0
        && m_shadowPool->getCount() == 0 && m_graphicsPool->getCount() == 0;
}

bool PropertyPoolManage::setUsePool(bool usePool)
{
    if (!usePool && m_usePool && !isEmpty())
        return false;
    m_usePool = usePool;
    return true;
}

namespace {

template <typename T>
void propertyPoolSetIds(const PropertyPool<T>& pool, int id)
{
    for (T* member : pool.members())
        member->setID(id);
}

} // namespace

void PropertyPoolManage::setAllID(int id)
{
    propertyPoolSetIds(*m_linePool, id);
    propertyPoolSetIds(*m_fillPool, id);
    propertyPoolSetIds(*m_patternPool, id);
    propertyPoolSetIds(*m_shadowPool, id);
    propertyPoolSetIds(*m_graphicsPool, id);
}

} // namespace GraphicsKit
} // namespace Vel
