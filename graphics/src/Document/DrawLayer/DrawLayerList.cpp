// The layer's owning list and its rectangle index.

#include <GraphicsKit/Document/DrawLayer/DrawLayer.h>

#include <GraphicsKit/Document/GraphicsList.h>
#include <GraphicsKit/Index/MemoryRTree.h>
#include <GraphicsKit/Objects/DrawObject.h>
#include <GraphicsKit/Objects/DrawObjectContainer.h>
#include <GraphicsKit/Undo/CommondFactory.h>

#include <algorithm>

namespace Vel {
namespace GraphicsKit {

DrawLayer::DrawLayer() : m_rtree(MemoryRTree::create()) {}

DrawLayer::DrawLayer(DrawLayerType type) : m_type(type), m_rtree(MemoryRTree::create()) {}

// clear still uses the index, so the tree is destroyed only after it. Nothing is recorded for undo
// here.
DrawLayer::~DrawLayer()
{
    clear(false);
    MemoryRTree::destroy(m_rtree);
}

DrawObject* DrawLayer::getObject(std::uint64_t index) const
{
    return index < m_objects.size() ? m_objects[index] : nullptr;
}

// The first match wins if IDs repeat, and index is left alone on a miss. A negative ID is widened
// with its sign, so -1 is found as 18446744073709551615.
bool DrawLayer::findByID(std::uint64_t id, std::uint64_t& index) const
{
    for (std::size_t i = 0; i < m_objects.size(); ++i) {
        if (static_cast<std::uint64_t>(static_cast<std::int64_t>(m_objects[i]->getID())) == id) {
            index = i;
            return true;
        }
    }
    return false;
}

bool DrawLayer::findByPointer(const DrawObject* object, std::uint64_t& index) const
{
    auto it = std::find(m_objects.begin(), m_objects.end(), object);
    if (it == m_objects.end())
        return false;
    index = static_cast<std::uint64_t>(it - m_objects.begin());
    return true;
}

// With adopt the layer takes over the object itself and will delete it; otherwise it keeps a clone
// and the caller's object stays the caller's.
DrawObject* DrawLayer::keep(DrawObject* object, bool adopt)
{
    DrawObject* kept = adopt ? object : object->clone();
    if (kept)
        kept->setDrawLayer(this);
    return kept;
}

// An object added with index false is in the list but unknown to the rectangle queries until
// rebuildRTree or insertToRTree enters it.
void DrawLayer::add(DrawObject* object, bool adopt, bool index)
{
    if (!object)
        return;
    DrawObject* kept = keep(object, adopt);
    if (!kept)
        return;
    m_objects.push_back(kept);
    if (index)
        insertToRTree(kept);
}

// Drawing runs from the end of the list to its start, so the object placed first is drawn last, on
// top of the others.
void DrawLayer::addFirst(DrawObject* object, bool adopt, bool index)
{
    if (!object)
        return;
    DrawObject* kept = keep(object, adopt);
    if (!kept)
        return;
    m_objects.insert(m_objects.begin(), kept);
    if (index)
        insertToRTree(kept);
}

void DrawLayer::insert(std::uint64_t position, DrawObject* object, bool adopt)
{
    if (!object)
        return;
    DrawObject* kept = keep(object, adopt);
    if (!kept)
        return;
    // A position past the end means append: with 3 objects, 10 becomes 3.
    position = std::min<std::uint64_t>(position, m_objects.size());
    m_objects.insert(m_objects.begin() + static_cast<std::ptrdiff_t>(position), kept);
    insertToRTree(kept);
}

// Past the end nothing is removed and the new object is simply appended.
void DrawLayer::replace(std::uint64_t position, DrawObject* object, bool adopt)
{
    if (position < m_objects.size())
        remove(position, true);
    insert(position, object, adopt);
}

bool DrawLayer::remove(std::uint64_t position, bool destroy)
{
    if (position >= m_objects.size())
        return false;
    DrawObject* object = m_objects[position];
    // Unindexing reads the object's extent, so it has to come before the delete. With destroy
    // false the caller becomes the owner.
    removeFromRTree(object);
    m_objects.erase(m_objects.begin() + static_cast<std::ptrdiff_t>(position));
    if (m_activeObject == object)
        m_activeObject = nullptr;
    if (destroy)
        delete object;
    return true;
}

// With unindex and destroy both false the index goes on returning the object after it has left the
// list, so the object must outlive that entry.
bool DrawLayer::remove(DrawObject* object, bool unindex, bool destroy)
{
    std::uint64_t index = 0;
    if (!object || !findByPointer(object, index))
        return false;
    // A destroyed object never stays in the index.
    if (unindex || destroy)
        removeFromRTree(object);
    m_objects.erase(m_objects.begin() + static_cast<std::ptrdiff_t>(index));
    if (m_activeObject == object)
        m_activeObject = nullptr;
    if (destroy)
        delete object;
    return true;
}

bool DrawLayer::removeByID(std::uint64_t id)
{
    std::uint64_t index = 0;
    if (!findByID(id, index))
        return false;
    return remove(index, true);
}

// Stacking order lives only in the list; the index is keyed by rectangle and needs no change.
void DrawLayer::swap(std::uint64_t i, std::uint64_t j)
{
    if (i < m_objects.size() && j < m_objects.size())
        std::swap(m_objects[i], m_objects[j]);
}

void DrawLayer::reverse() { std::reverse(m_objects.begin(), m_objects.end()); }

void DrawLayer::clear(bool record)
{
    if (record) {
        // The command receives the objects before they are deleted below. Without a list there is
        // no history to take it, so it is destroyed at once.
        CommondDelete* command = CommondFactory::createCommondDelete();
        for (DrawObject* object : m_objects)
            command->deletedObject()->add(object, true);
        if (m_graphicsList)
            m_graphicsList->addCommandToHistory(command);
        else
            CommondFactory::destroyCommond(command);
    }
    for (DrawObject* object : m_objects)
        delete object;
    m_objects.clear();
    m_rtree->clear();
    m_activeObject = nullptr;
}

void DrawLayer::insertToRTree(DrawObject* object)
{
    if (object)
        m_rtree->insert(keyOf(object->getExtent()), object);
}

// The key is worked out from the present extent, so this must run before the object's geometry
// changes; afterwards the key would no longer match the entry.
void DrawLayer::removeFromRTree(DrawObject* object)
{
    if (object)
        m_rtree->remove(keyOf(object->getExtent()), object);
}

// With sameObject the entry carries the pointer after, and before only supplies the old rectangle,
// as an earlier copy of the same object can.
void DrawLayer::replaceToRTree(DrawObject* before, DrawObject* after, bool sameObject)
{
    if (!before || !after)
        return;
    m_rtree->remove(keyOf(before->getExtent()), sameObject ? after : before);
    insertToRTree(after);
}

// For an object that has already changed: the caller hands in the extent it was indexed under.
void DrawLayer::replaceToRTree(const Extent& oldExtent, DrawObject* object)
{
    if (!object)
        return;
    m_rtree->remove(keyOf(oldExtent), object);
    insertToRTree(object);
}

// Also brings in objects that were added unindexed.
void DrawLayer::rebuildRTree()
{
    m_rtree->clear();
    for (DrawObject* object : m_objects)
        insertToRTree(object);
}

} // namespace GraphicsKit
} // namespace Vel
