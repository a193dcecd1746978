// The drawing document in memory.

#include <GraphicsKit/Document/GraphicsList.h>

#include <GraphicsKit/Context/DrawContext.h>
#include <GraphicsKit/Document/DrawLayerFactory.h>
#include <GraphicsKit/Objects/DrawObject.h>
#include <GraphicsKit/Styles/FillProperties.h>
#include <GraphicsKit/Styles/GraphicsProperties.h>
#include <GraphicsKit/Styles/LineProperties.h>
#include <GraphicsKit/Styles/PropertyFactory.h>
#include <GraphicsKit/Undo/UndoManager.h>

#include "StackingMoves.h"

#include <cairo.h>

#include <algorithm>
#include <unordered_set>

namespace Vel {
namespace GraphicsKit {

namespace {

// "宋体" in the local 8-bit code page (GBK).
const char kGraphicsListDefaultFont[] = "\xCB\xCE\xCC\xE5";

// Both fill colours are the same, so the radial fill shows one even colour until somebody changes
// them. The caller owns the result and has to release it together with its line and fill, which is
// what m_ownStyleParts records.
GraphicsProperties* graphicsListDefaultStyle()
{
    GraphicsProperties* style = PropertyFactory::createGraphicsProperties(DrawProperty_Self);
    style->setID(-1);
    LineProperties* line = PropertyFactory::createLineProperties(LineStyle_Solid);
    line->setWidth(1.0);
    line->setColor(Color(255, 0, 0, 0));
    line->setLineJoin(LineJoin_Round);
    line->setUnitType(UintType_Millimeter);
    line->setID(-1);
    style->setLineProperties(line, true, false);
    RadialFillProperties* fill = PropertyFactory::createRadialFillProperties();
    fill->setStartColor(Color(100, 255, 0, 0));
    fill->setEndColor(Color(100, 255, 0, 0));
    style->setFillProperties(fill, true, false);
    return style;
}

// A label style is itself a GraphicsProperties, so the list can hold and release it just like the
// shape style. Its fill belongs to it in the same way.
GraphicsProperties* graphicsListDefaultLabel()
{
    LabelAdvanceProperties* label = PropertyFactory::createLabelAdvanceProperties();
    label->setContent("label");
    label->setFontName(kGraphicsListDefaultFont);
    label->setFontSize(30.0f);
    label->setAngle(0.0f);
    label->setCharacterAngle(270.0f);
    label->setHeightScale(1.0f);
    label->setWidthScale(1.0f);
    label->setShearX(0.0f);
    label->setShearY(0.0f);
    label->setSpaceWidth(0.0f);
    label->setLabelAlignment(LabelAlignment_UpRight);
    label->setStringEnCoding(StringCode_ASCII);
    label->setBackRect(true);
    SolidFillProperties* fill = PropertyFactory::createSolidFillProperties(FillStyle_Soild);
    fill->setFill(true);
    fill->setUnitType(UintType_Millimeter);
    fill->setID(-1);
    fill->setColor(Color(100, 255, 0, 0));
    label->setFillProperties(fill, true, false);
    return label;
}

} // namespace

GraphicsList* GraphicsList::create() { return new GraphicsList(); }

void GraphicsList::destroy(GraphicsList* list) { delete list; }

// A new list is ready to draw into: it has one empty layer, already active, and a separate cache
// layer for content kept apart from the document. The cache layer does not pass through
// insertLayer, so this list is not set on it.
GraphicsList::GraphicsList()
    : m_cacheLayer(DrawLayerFactory::createDrawLayer()), m_backgroundColor(255, 255, 255, 255),
      m_undoManager(UndoManager::create())
{
    m_graphicsProperties = graphicsListDefaultStyle();
    m_labelProperties = graphicsListDefaultLabel();
    // These flags tell releaseStyle that line and fill must go with the style; the setters turn
    // them off when a style from outside moves in.
    m_ownStyleParts = true;
    m_ownLabelParts = true;
    DrawLayer* layer = DrawLayerFactory::createDrawLayer();
    addLayer(layer, true);
    m_activeLayer = layer;
    // Layers query their index with this rectangle when they draw, so until a view is set only
    // objects meeting it are shown.
    m_viewExtent = Extent(0.0, 0.0, 2048.0, 2048.0);
}

GraphicsList::~GraphicsList()
{
    // clear drops commands and wipes the history, so the undo manager must still exist here and is
    // destroyed after it.
    clear();
    UndoManager::destroy(m_undoManager);
    releaseStyle(m_graphicsProperties, m_ownStyleParts);
    releaseStyle(m_labelProperties, m_ownLabelParts);
    DrawLayerFactory::destroyDrawLayer(m_cacheLayer);
}

// Takes the pointer by reference so that the member itself becomes null and cannot be released
// again.
void GraphicsList::releaseStyle(GraphicsProperties*& style, bool ownParts)
{
    // The built defaults own their parts whatever the pool switch says.
    if (ownParts)
        PropertyFactory::destroyProperties(style, false);
    else
        delete style;
    style = nullptr;
}

// Appends, which puts the layer at the bottom of the stack, as drawing starts from the end.
void GraphicsList::addLayer(DrawLayer* layer, bool adopt)
{
    insertLayer(m_layers.size(), layer, adopt);
}

// With adopt false a clone goes in and the caller keeps its own layer. An index past the end
// appends, and the active layer does not change.
void GraphicsList::insertLayer(std::uint64_t index, DrawLayer* layer, bool adopt)
{
    // Adopting a layer the list already owns would destroy it twice.
    if (!layer || (adopt && std::find(m_layers.begin(), m_layers.end(), layer) != m_layers.end()))
        return;
    DrawLayer* kept = adopt ? layer : layer->clone();
    if (!kept)
        return;
    // Gives the layer its way to the view rectangle, the unit and the undo history; without it the
    // layer draws unfiltered and its deletions are not recorded.
    kept->setGraphicsList(this);
    index = std::min<std::uint64_t>(index, m_layers.size());
    m_layers.insert(m_layers.begin() + static_cast<std::ptrdiff_t>(index), kept);
}

// Must run after the layer has left m_layers and before it is destroyed. If it were still listed,
// front() could make the same layer active again, and commands that refer to it have to go while
// it exists.
void GraphicsList::forgetLayer(DrawLayer* layer)
{
    m_undoManager->dropCommandsOf(layer);
    if (m_activeLayer == layer)
        m_activeLayer = m_layers.empty() ? nullptr : m_layers.front();
}

bool GraphicsList::removeLayer(std::uint64_t index)
{
    if (index >= m_layers.size())
        return false;
    DrawLayer* layer = m_layers[index];
    m_layers.erase(m_layers.begin() + static_cast<std::ptrdiff_t>(index));
    forgetLayer(layer);
    DrawLayerFactory::destroyDrawLayer(layer);
    return true;
}

bool GraphicsList::removeLayer(DrawLayer* layer)
{
    std::uint64_t index = 0;
    if (!layer || !findByPointer(layer, index))
        return false;
    return removeLayer(index);
}

// Emptying m_layers first means forgetLayer finds no successor and sets the active layer to null,
// instead of picking one that is about to be destroyed.
void GraphicsList::clearLayers()
{
    std::vector<DrawLayer*> layers;
    layers.swap(m_layers);
    for (DrawLayer* layer : layers) {
        forgetLayer(layer);
        DrawLayerFactory::destroyDrawLayer(layer);
    }
    m_activeLayer = nullptr;
}

void GraphicsList::swapLayer(std::uint64_t i, std::uint64_t j)
{
    if (i < m_layers.size() && j < m_layers.size())
        std::swap(m_layers[i], m_layers[j]);
}

// Only the order of the pointers changes; the active layer and the undo history stay as they are.
bool GraphicsList::moveLayer(std::uint64_t from, std::uint64_t to)
{
    return StackingMoves::moveOne(m_layers, from, to);
}

bool GraphicsList::moveLayer(DrawLayer* layer, std::uint64_t to)
{
    std::uint64_t from = 0;
    if (!layer || !findByPointer(layer, from))
        return false;
    return moveLayer(from, to);
}

bool GraphicsList::moveLayer(const GraphicsKitVector<DrawLayer*>& layers, std::uint64_t to)
{
    return StackingMoves::moveBlock(m_layers, layers, to);
}

bool GraphicsList::findByPointer(const DrawLayer* layer, std::uint64_t& index) const
{
    auto it = std::find(m_layers.begin(), m_layers.end(), layer);
    if (it == m_layers.end())
        return false;
    index = static_cast<std::uint64_t>(it - m_layers.begin());
    return true;
}

void GraphicsList::reverse() { std::reverse(m_layers.begin(), m_layers.end()); }

// A null layer leaves the list without a cache layer, which is why its other users test the
// pointer first.
void GraphicsList::setCacheLayer(DrawLayer* layer, bool adopt)
{
    // Without this check, setting the present layer again would destroy it and then keep the dead
    // pointer.
    if (layer == m_cacheLayer)
        return;
    // The clone is made before the old layer is destroyed, so the source is still intact while it
    // is copied.
    DrawLayer* kept = layer ? (adopt ? layer : layer->clone()) : nullptr;
    DrawLayerFactory::destroyDrawLayer(m_cacheLayer);
    m_cacheLayer = kept;
}

void GraphicsList::clearCacheLayer()
{
    if (m_cacheLayer)
        m_cacheLayer->clear(false);
}

// Null leaves the list without a style. Passing the style already in place changes nothing, as
// releasing it would destroy the very object to be kept.
void GraphicsList::setGraphicsProperties(GraphicsProperties* properties, bool adopt)
{
    if (properties && properties == m_graphicsProperties)
        return;
    GraphicsProperties* kept = properties ? (adopt ? properties : properties->clone(true)) : nullptr;
    releaseStyle(m_graphicsProperties, m_ownStyleParts);
    m_graphicsProperties = kept;
    // The new style did not come from the built defaults, so from now on releaseStyle uses a plain
    // delete and leaves its parts to the style's own destructor.
    m_ownStyleParts = false;
}

// Follows the same steps as setGraphicsProperties, with its own flag, so either style can be
// replaced while the other is still the default.
void GraphicsList::setLabelProperties(GraphicsProperties* properties, bool adopt)
{
    if (properties && properties == m_labelProperties)
        return;
    GraphicsProperties* kept = properties ? (adopt ? properties : properties->clone(true)) : nullptr;
    releaseStyle(m_labelProperties, m_ownLabelParts);
    m_labelProperties = kept;
    m_ownLabelParts = false;
}

void GraphicsList::drawCanvasWithColor(Context_Vel* context, const Color& color)
{
    if (context && context->cairo) {
        cairo_save(context->cairo);
        // cairo expects channels from 0 to 1, so 255 becomes 1.0 and 100 about 0.39. A colour that
        // is not opaque blends with what the canvas already shows.
        cairo_set_source_rgba(context->cairo, color.red() / 255.0, color.green() / 255.0, color.blue() / 255.0,
                              color.alpha() / 255.0);
        cairo_paint(context->cairo);
        cairo_restore(context->cairo);
    }
    // The colour is remembered even when there is no context to paint on.
    m_backgroundColor = color;
}

// A set envelope goes before the stored extent. The layers call this on each draw, so a change of
// view shows with the next one.
Extent GraphicsList::getViewExtent() const
{
    if (m_viewEnvelope)
        return Extent(m_viewEnvelope->getMinX(), m_viewEnvelope->getMinY(), m_viewEnvelope->getMaxX(),
                      m_viewEnvelope->getMaxY());
    return m_viewExtent;
}

// Reaches only the objects present now; those added later do not get the client from here.
void GraphicsList::setTransformClientImpl(TransformClientImpl* client)
{
    for (DrawLayer* layer : m_layers)
        for (std::uint64_t i = 0; i < layer->getCount(); ++i)
            layer->getObject(i)->setTransformClientImpl(client);
    if (m_cacheLayer)
        for (std::uint64_t i = 0; i < m_cacheLayer->getCount(); ++i)
            m_cacheLayer->getObject(i)->setTransformClientImpl(client);
}

// The last layer is painted first, so layer 0 lies on top of the document and the cache layer
// above everything.
void GraphicsList::draw(Context_Vel* context) const
{
    for (std::size_t i = m_layers.size(); i-- > 0;)
        m_layers[i]->draw(context);
    if (m_cacheLayer)
        m_cacheLayer->draw(context);
}

void GraphicsList::draw(Context_Vel* back, Context_Vel* front) const
{
    for (std::size_t i = m_layers.size(); i-- > 0;)
        m_layers[i]->draw(back, front);
    if (m_cacheLayer)
        m_cacheLayer->draw(back, front);
}

// Results are grouped by layer, from the top one down. A layer's own visibility plays no part
// here; only the objects' flags are tested.
void GraphicsList::select(const Extent& extent, GraphicsKitVector<DrawObject*>& found) const
{
    found.clear();
    GraphicsKitVector<DrawObject*> part;
    for (DrawLayer* layer : m_layers) {
        // The layer empties part before filling it, so one vector serves the whole loop without
        // carrying hits over.
        layer->select(extent, part);
        found.insert(found.end(), part.begin(), part.end());
    }
}

GraphicsKitVector<DrawObject*>* GraphicsList::select(const Extent& extent) const
{
    auto* found = new GraphicsKitVector<DrawObject*>();
    select(extent, *found);
    return found;
}

void GraphicsList::getSelection(GraphicsKitVector<DrawObject*>& selection) const
{
    selection.clear();
    GraphicsKitVector<DrawObject*> part;
    for (DrawLayer* layer : m_layers) {
        layer->getSelection(part);
        selection.insert(selection.end(), part.begin(), part.end());
    }
}

// The caller has to delete the returned vector; the objects stay with their layers.
GraphicsKitVector<DrawObject*>* GraphicsList::getSelection() const
{
    auto* selection = new GraphicsKitVector<DrawObject*>();
    getSelection(*selection);
    return selection;
}

void GraphicsList::selectInRectangle(const Extent& extent)
{
    for (DrawLayer* layer : m_layers)
        layer->selectInRectangle(extent);
}

void GraphicsList::unselectAll()
{
    for (DrawLayer* layer : m_layers)
        layer->unselectAll();
}

// Selected but hidden objects do not count, since getSelection leaves them out. The search ends at
// the first layer with a result.
bool GraphicsList::hasSelection() const
{
    GraphicsKitVector<DrawObject*> part;
    for (DrawLayer* layer : m_layers) {
        layer->getSelection(part);
        if (!part.empty())
            return true;
    }
    return false;
}

// Each layer hands over a command of its own, so a selection spread over three layers produces
// three commands, not one. The result is true even if nothing was selected; ask hasSelection
// beforehand to tell the cases apart.
bool GraphicsList::deleteSelection()
{
    for (DrawLayer* layer : m_layers)
        layer->deleteSelection();
    return true;
}

// The command passes to the undo manager; the layers do not touch or destroy it after this call.
void GraphicsList::addCommandToHistory(Commond* command) { m_undoManager->addCommandToHistory(command); }

void GraphicsList::clearHistory() { m_undoManager->clearHistory(); }

bool GraphicsList::getCanUndo() const { return m_undoManager->canUndo(); }

bool GraphicsList::getCanRedo() const { return m_undoManager->canRedo(); }

void GraphicsList::undo() { m_undoManager->undo(); }

void GraphicsList::redo() { m_undoManager->redo(); }

// Leaves no layer at all, not even the one a new list starts with, so a layer has to be added
// before the list can hold objects again. Styles and background colour are kept, and the cache
// layer is emptied but stays.
void GraphicsList::clear()
{
    clearLayers();
    m_viewEnvelope = nullptr;
    // The 2048 by 2048 default is not restored; a view must be set again before drawing.
    m_viewExtent = Extent();
    m_undoManager->clearHistory();
    clearCacheLayer();
    m_activeLayer = nullptr;
    m_unitType = UintType_Uknown;
    m_scale = 1.0;
}

// Layers and styles are cloned, so the two lists share none of them. View, unit type, scale and
// undo history are not carried over, and a style that is null here leaves the copy with its
// default.
GraphicsList* GraphicsList::clone() const
{
    GraphicsList* copy = new GraphicsList();
    for (DrawLayer* layer : m_layers)
        copy->addLayer(layer, false);
    if (m_graphicsProperties)
        copy->setGraphicsProperties(m_graphicsProperties, false);
    if (m_labelProperties)
        copy->setLabelProperties(m_labelProperties, false);
    copy->m_backgroundColor = m_backgroundColor;
    return copy;
}

} // namespace GraphicsKit
} // namespace Vel
