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
    if (m_positions.count(style) != 0)
        return style;
    const std::size_t key = styleHash(*style);
    // The newest equal member, as the walk from the newest down finds it.
    int found = -1;
    const auto range = m_byHash.equal_range(key);
    for (auto it = range.first; it != range.second; ++it)
        if (it->second > found && m_members[it->second]->equal(style))
            found = it->second;
    if (found >= 0) {
        delete style;
        return m_members[found];
    }
    const int position = static_cast<int>(m_members.size());
    m_members.push_back(style);
    try {
        m_positions.emplace(style, position);
        m_byHash.emplace(key, position);
    } catch (...) {
        m_positions.erase(style);
        m_members.pop_back();
        throw;
    }
    return style;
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
