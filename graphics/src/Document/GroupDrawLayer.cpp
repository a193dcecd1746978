// A layer of sub-layers and the factory of both kinds.

#include <GraphicsKit/Document/DrawLayerFactory.h>
#include <GraphicsKit/Document/GroupDrawLayer.h>

#include <algorithm>

namespace Vel {
namespace GraphicsKit {

GroupDrawLayer::GroupDrawLayer() : DrawLayer(DrawLayerType_Group) {}

GroupDrawLayer::~GroupDrawLayer() { clearLayers(); }

void GroupDrawLayer::setSelected(bool selected)
{
    for (DrawLayer* layer : m_layers)
        layer->setSelected(selected);
}

Extent GroupDrawLayer::getExtent() const
{
    Extent extent;
    for (DrawLayer* layer : m_layers)
        expandByExtent(extent, layer->getExtent());
    return extent;
}

DrawLayer* GroupDrawLayer::clone() const
{
    // Passing false for adopt makes addLayer clone each sub-layer, so the copy shares none with
    // this group and each group deletes its own. The order is kept, and the caller owns the copy.
    auto* copy = new GroupDrawLayer();
    for (DrawLayer* layer : m_layers)
        copy->addLayer(layer, false);
    return copy;
}

void GroupDrawLayer::draw(Context_Vel* back, Context_Vel* front) const
{
    if (!getVisible() || m_layers.empty())
        return;
    paintBackOnto(back, front);
    draw(front);
}

void GroupDrawLayer::draw(Context_Vel* context) const
{
    if (!getVisible() || !context)
        return;
    // Runs from the last index down to 0, so the sub-layer at index 0 is painted last and ends on
    // top. Three layers give 2, 1, 0; an empty list never enters the body.
    for (std::size_t i = m_layers.size(); i-- > 0;)
        m_layers[i]->draw(context);
}

void GroupDrawLayer::transform(const Matrix& matrix, bool toGeometry)
{
    for (DrawLayer* layer : m_layers)
        layer->transform(matrix, toGeometry);
}

// The vector is made with new and not kept here, so the caller must delete it.
GraphicsKitVector<DrawObject*>* GroupDrawLayer::select(const Extent& extent) const
{
    auto* found = new GraphicsKitVector<DrawObject*>();
    select(extent, *found);
    return found;
}

void GroupDrawLayer::select(const Extent& extent, GraphicsKitVector<DrawObject*>& found) const
{
    found.clear();
    GraphicsKitVector<DrawObject*> part;
    for (DrawLayer* layer : m_layers) {
        // part is not emptied in this loop, so each sub-layer's select has to replace its
        // contents, as this method does with found; one that only appended would bring earlier
        // hits in again.
        layer->select(extent, part);
        found.insert(found.end(), part.begin(), part.end());
    }
}

GraphicsKitVector<DrawObject*>* GroupDrawLayer::getSelection() const
{
    auto* selection = new GraphicsKitVector<DrawObject*>();
    getSelection(*selection);
    return selection;
}

void GroupDrawLayer::getSelection(GraphicsKitVector<DrawObject*>& selection) const
{
    selection.clear();
    GraphicsKitVector<DrawObject*> part;
    for (DrawLayer* layer : m_layers) {
        layer->getSelection(part);
        selection.insert(selection.end(), part.begin(), part.end());
    }
}

void GroupDrawLayer::selectInRectangle(const Extent& extent)
{
    for (DrawLayer* layer : m_layers)
        layer->selectInRectangle(extent);
}

void GroupDrawLayer::unselectAll()
{
    for (DrawLayer* layer : m_layers)
        layer->unselectAll();
}

void GroupDrawLayer::selectAll()
{
    for (DrawLayer* layer : m_layers)
        layer->selectAll();
}

// The selection lives in the sub-layers, so each moves its own part.
bool GroupDrawLayer::moveSelectionToFront()
{
    bool moved = false;
    // The call stands left of ||, so it runs for each sub-layer; with moved first,
    // short-circuiting would skip the rest after the first success.
    for (DrawLayer* layer : m_layers)
        moved = layer->moveSelectionToFront() || moved;
    return moved;
}

bool GroupDrawLayer::moveSelectionToBack()
{
    bool moved = false;
    for (DrawLayer* layer : m_layers)
        moved = layer->moveSelectionToBack() || moved;
    return moved;
}

bool GroupDrawLayer::moveSelectionToFirst()
{
    bool moved = false;
    for (DrawLayer* layer : m_layers)
        moved = layer->moveSelectionToFirst() || moved;
    return moved;
}

bool GroupDrawLayer::moveSelectionToEnd()
{
    bool moved = false;
    for (DrawLayer* layer : m_layers)
        moved = layer->moveSelectionToEnd() || moved;
    return moved;
}

bool GroupDrawLayer::getOrderShow() const { return !m_layers.empty() && m_layers.front()->getOrderShow(); }

void GroupDrawLayer::setOrderShow(bool orderShow)
{
    for (DrawLayer* layer : m_layers)
        layer->setOrderShow(orderShow);
}

void GroupDrawLayer::addLayer(DrawLayer* layer, bool adopt)
{
    if (!layer)
        return;
    // With adopt set the group takes over the caller's pointer and will delete it; otherwise it
    // keeps a clone and the caller still owns the layer passed in.
    DrawLayer* kept = adopt ? layer : layer->clone();
    if (kept)
        m_layers.push_back(kept);
}

void GroupDrawLayer::insertLayer(std::uint64_t index, DrawLayer* layer, bool adopt)
{
    // The index must name an existing entry: with three layers 0 to 2 are accepted and 3 is
    // refused, so appending is left to addLayer. A refused layer is not taken over, even with
    // adopt set.
    if (!layer || index >= m_layers.size())
        return;
    DrawLayer* kept = adopt ? layer : layer->clone();
    if (kept)
        m_layers.insert(m_layers.begin() + static_cast<std::ptrdiff_t>(index), kept);
}

void GroupDrawLayer::swapLayer(std::uint64_t i, std::uint64_t j)
{
    if (i < m_layers.size() && j < m_layers.size())
        std::swap(m_layers[i], m_layers[j]);
}

bool GroupDrawLayer::removeLayer(std::uint64_t index)
{
    if (index >= m_layers.size())
        return false;
    DrawLayer* layer = m_layers[index];
    m_layers.erase(m_layers.begin() + static_cast<std::ptrdiff_t>(index));
    // A layer entered twice goes with its last entry.
    if (std::find(m_layers.begin(), m_layers.end(), layer) == m_layers.end())
        delete layer;
    return true;
}

bool GroupDrawLayer::removeLayer(DrawLayer* layer)
{
    if (!layer)
        return false;
    const auto before = m_layers.size();
    // Erases each entry of this pointer before the single delete, so none is left dangling. A
    // pointer the group does not hold leaves the size unchanged and is not deleted.
    m_layers.erase(std::remove(m_layers.begin(), m_layers.end(), layer), m_layers.end());
    if (m_layers.size() == before)
        return false;
    delete layer;
    return true;
}

void GroupDrawLayer::clearLayers()
{
    // A layer entered twice is destroyed once.
    std::vector<DrawLayer*> layers;
    // Swapping first empties m_layers before any destructor runs. The sort brings equal pointers
    // together, which std::unique needs since it drops only adjacent repeats: b, a, b becomes a,
    // b, b and then a, b.
    layers.swap(m_layers);
    std::sort(layers.begin(), layers.end());
    layers.erase(std::unique(layers.begin(), layers.end()), layers.end());
    for (DrawLayer* layer : layers)
        delete layer;
}

void GroupDrawLayer::reverse() { std::reverse(m_layers.begin(), m_layers.end()); }

DrawLayer* DrawLayerFactory::createDrawLayer() { return new DrawLayer(); }

GroupDrawLayer* DrawLayerFactory::createGroupDrawLayer() { return new GroupDrawLayer(); }

// A layer still entered in a group must not be passed, because the group would delete it again.
void DrawLayerFactory::destroyDrawLayer(DrawLayer* layer) { delete layer; }

} // namespace GraphicsKit
} // namespace Vel
