/*
 * Keeps an ordered list of object pointers; the caller chooses on each call whether adding clones
 * the object and whether removing deletes it.
 */
#include <GraphicsKit/Objects/DrawObjectContainer.h>

#include <GraphicsKit/Objects/DrawObject.h>

#include <algorithm>
#include <utility>

namespace Vel {
namespace GraphicsKit {

void DrawObjectContainer::add(DrawObject* object, bool clone)
{
    if (!object)
        return;
    m_objects.push_back(clone ? object->clone() : object);
}

// The index must name an existing slot, so appending at the end, or into an empty container, is
// left to add.
void DrawObjectContainer::insert(std::uint64_t index, DrawObject* object, bool clone)
{
    if (!object || index >= m_objects.size())
        return;
    m_objects.push_back(clone ? object->clone() : object);
    // Rotating brings the new last element to its place: x inserted at 1 turns a, b, c, x into a,
    // x, b, c.
    std::rotate(m_objects.begin() + static_cast<std::ptrdiff_t>(index), m_objects.end() - 1, m_objects.end());
}

bool DrawObjectContainer::remove(std::uint64_t index, bool destroy)
{
    if (index >= m_objects.size())
        return false;
    if (destroy)
        delete m_objects[index];
    m_objects.erase(m_objects.begin() + static_cast<std::ptrdiff_t>(index));
    return true;
}

bool DrawObjectContainer::remove(DrawObject* object, bool destroy)
{
    if (!object)
        return false;
    // Drops every occurrence of the pointer, so the single delete below leaves no dangling entry
    // behind.
    const auto kept = std::remove(m_objects.begin(), m_objects.end(), object);
    const bool found = kept != m_objects.end();
    m_objects.erase(kept, m_objects.end());
    if (found && destroy)
        delete object;
    return found;
}

void DrawObjectContainer::clear(bool destroy)
{
    if (destroy) {
        // An object held twice is deleted once.
        std::vector<DrawObject*> distinct = m_objects;
        // std::unique only joins neighbours, so the copy is sorted first; m_objects itself keeps
        // its order.
        std::sort(distinct.begin(), distinct.end());
        distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
        for (DrawObject* object : distinct)
            delete object;
    }
    m_objects.clear();
}

DrawObjectContainer* DrawObjectContainer::clone(bool deep) const
{
    (void)deep;
    DrawObjectContainer* copy = create();
    // Null slots are copied as null so that indexes match. An object held twice becomes two
    // separate clones.
    for (DrawObject* object : m_objects)
        copy->m_objects.push_back(object ? object->clone() : nullptr);
    return copy;
}

void DrawObjectContainer::swap(std::uint64_t i, std::uint64_t j)
{
    if (i < m_objects.size() && j < m_objects.size())
        std::swap(m_objects[i], m_objects[j]);
}

} // namespace GraphicsKit
} // namespace Vel
