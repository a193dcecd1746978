// Rectangle queries, selection, stacking moves, drawing, transforms and the
// layer's clone.

#include <GraphicsKit/Document/DrawLayer/DrawLayer.h>

#include <GraphicsKit/Context/Context_Vel_Underground.h>
#include <GraphicsKit/Context/DrawContext.h>
#include <GraphicsKit/Document/GraphicsList.h>
#include <GraphicsKit/Index/MemoryRTree.h>
#include <GraphicsKit/Objects/DrawObject.h>
#include <GraphicsKit/Objects/DrawObjectContainer.h>
#include <GraphicsKit/Undo/CommondFactory.h>

#include "../StackingMoves.h"

#include <cairo.h>

#include <algorithm>
#include <unordered_set>

namespace Vel {
namespace GraphicsKit {

namespace {

// Passes the bounds on as they are, without the replacement keyOf makes for an empty extent.
Geometries::Envelope drawQueryWindow(const Extent& extent)
{
    return Geometries::Envelope(extent.getMinX(), extent.getMinY(), extent.getMaxX(), extent.getMaxY());
}

} // namespace

// Works on bounding rectangles, not on exact shapes, and reports only indexed objects. Hits come
// in the order of the index; sortDrawObjects puts them into stacking order.
void DrawLayer::select(const Extent& extent, GraphicsKitVector<DrawObject*>& found) const
{
    found.clear();
    if (m_objects.empty())
        return;
    std::vector<void*> hits;
    m_rtree->search(drawQueryWindow(extent), hits);
    found.reserve(hits.size());
    for (void* hit : hits) {
        auto* object = static_cast<DrawObject*>(hit);
        if (object->getVisible() && !object->getLocked())
            found.push_back(object);
    }
}

// The caller owns the returned vector, though not the objects in it.
GraphicsKitVector<DrawObject*>* DrawLayer::select(const Extent& extent) const
{
    auto* found = new GraphicsKitVector<DrawObject*>();
    select(extent, *found);
    return found;
}

// Result follows the list order. A locked object is reported if selected, a hidden one is not.
void DrawLayer::getSelection(GraphicsKitVector<DrawObject*>& selection) const
{
    selection.clear();
    for (DrawObject* object : m_objects)
        if (object->getSelected() && object->getVisible())
            selection.push_back(object);
}

GraphicsKitVector<DrawObject*>* DrawLayer::getSelection() const
{
    auto* selection = new GraphicsKitVector<DrawObject*>();
    getSelection(*selection);
    return selection;
}

// Adds to the present selection; what was selected before stays so.
void DrawLayer::selectInRectangle(const Extent& extent)
{
    GraphicsKitVector<DrawObject*> found;
    select(extent, found);
    for (DrawObject* object : found)
        object->setSelected(true);
}

// Reaches hidden and locked objects too, unlike the rectangle selection.
void DrawLayer::setSelected(bool selected)
{
    for (DrawObject* object : m_objects)
        object->setSelected(selected);
}

void DrawLayer::unselectAll() { setSelected(false); }

void DrawLayer::selectAll() { setSelected(true); }

// Goes by the selected flag alone, so a selected object is deleted even when it is hidden and
// getSelection would pass over it.
bool DrawLayer::deleteSelection()
{
    if (m_objects.empty())
        return false;
    CommondDelete* command = CommondFactory::createCommondDelete();
    bool deleted = false;
    // Walking backwards keeps the indices still to visit valid: erasing position 3 leaves 0 to 2
    // where they were.
    for (std::size_t i = m_objects.size(); i-- > 0;) {
        if (!m_objects[i]->getSelected())
            continue;
        command->deletedObject()->add(m_objects[i], true);
        remove(i, true);
        deleted = true;
    }
    // A command without objects would be an empty undo step, so it is dropped. Without a list the
    // objects are deleted but cannot be brought back through undo.
    if (deleted && m_graphicsList)
        m_graphicsList->addCommandToHistory(command);
    else
        CommondFactory::destroyCommond(command);
    return deleted;
}

// Takes the selected objects out and puts them back as one block, so a scattered selection ends up
// together. With A B C D E and B, D selected, A C E remain: mode 2 inserts at 0 and gives B D A C
// E, mode 3 inserts at 2 and gives A C B D E. True is returned even if the order comes out the
// same.
bool DrawLayer::moveSelection(int mode)
{
    GraphicsKitVector<DrawObject*> selection;
    getSelection(selection);
    if (selection.empty())
        return false;
    const std::vector<std::size_t> positions = StackingMoves::positionsOf(m_objects, selection);
    if (positions.empty())
        return false;
    const std::vector<DrawObject*> block = StackingMoves::takeBlock(m_objects, positions);
    std::size_t at = 0;
    switch (mode) {
    case 0: at = 0; break;
    case 1: at = m_objects.size(); break;
    case 2: at = positions.front() == 0 ? 0 : positions.front() - 1; break;
    // The block has already left the list, so size() is the reduced count. If E alone is selected
    // in A B C D E, min(4 + 1, 4) puts it back at the end.
    default: at = std::min(positions.front() + 1, m_objects.size()); break;
    }
    m_objects.insert(m_objects.begin() + static_cast<std::ptrdiff_t>(at), block.begin(), block.end());
    return true;
}

// The start of the list is drawn last, so first means topmost and end means bottommost; front and
// back go one step up or down.
bool DrawLayer::moveSelectionToFirst() { return moveSelection(0); }
bool DrawLayer::moveSelectionToEnd() { return moveSelection(1); }
bool DrawLayer::moveSelectionToFront() { return moveSelection(2); }
bool DrawLayer::moveSelectionToBack() { return moveSelection(3); }

bool DrawLayer::moveObject(std::uint64_t from, std::uint64_t to)
{
    return StackingMoves::moveOne(m_objects, from, to);
}

bool DrawLayer::moveObject(DrawObject* object, std::uint64_t to)
{
    std::uint64_t from = 0;
    if (!object || !findByPointer(object, from))
        return false;
    return moveObject(from, to);
}

bool DrawLayer::moveObject(const GraphicsKitVector<DrawObject*>& objects, std::uint64_t to)
{
    return StackingMoves::moveBlock(m_objects, objects, to);
}

// Filters the layer's own list instead of comparing positions: for the list A B C, the input C, A
// becomes A, C. Objects from outside this layer drop out and repeated ones are kept once.
void DrawLayer::sortDrawObjects(GraphicsKitVector<DrawObject*>& objects) const
{
    std::unordered_set<const DrawObject*> wanted(objects.begin(), objects.end());
    GraphicsKitVector<DrawObject*> sorted;
    sorted.reserve(objects.size());
    for (DrawObject* object : m_objects) {
        // Stops early once as many objects are found as were asked for.
        if (sorted.size() >= objects.size())
            break;
        if (wanted.count(object))
            sorted.push_back(object);
    }
    objects.swap(sorted);
}

void DrawLayer::drawObjects(Context_Vel* context) const
{
    // A layer outside a list has no view rectangle to query with, so its objects are all drawn,
    // indexed or not.
    if (!m_graphicsList) {
        for (std::size_t i = m_objects.size(); i-- > 0;)
            m_objects[i]->draw(context);
        return;
    }
    // Locking stops editing, not display: the view query keeps locked
    // objects, unlike the editing queries.
    std::vector<void*> hits;
    if (!m_objects.empty())
        m_rtree->search(drawQueryWindow(m_graphicsList->getViewExtent()), hits);
    GraphicsKitVector<DrawObject*> shown;
    shown.reserve(hits.size());
    for (void* hit : hits)
        if (static_cast<DrawObject*>(hit)->getVisible())
            shown.push_back(static_cast<DrawObject*>(hit));
    // Without this step the order of the index decides which object covers which.
    if (getOrderShow())
        sortDrawObjects(shown);
    // Backwards, so that the object nearest the start of the list is painted last and lies on top.
    for (std::size_t i = shown.size(); i-- > 0;)
        shown[i]->draw(context);
}

void DrawLayer::draw(Context_Vel* context) const
{
    if (!m_visible || !context)
        return;
    drawObjects(context);
}

// An empty layer returns before the background is painted and leaves front untouched.
void DrawLayer::draw(Context_Vel* back, Context_Vel* front) const
{
    if (!m_visible || m_objects.empty())
        return;
    paintBackOnto(back, front);
    draw(front);
}

void DrawLayer::paintBackOnto(Context_Vel* back, Context_Vel* front)
{
    if (!back || !front)
        return;
    // Save and restore keep the new source from staying behind in front's state.
    cairo_save(front->cairo);
    cairo_set_source_surface(front->cairo, back->surface, 0.0, 0.0);
    cairo_paint(front->cairo);
    cairo_restore(front->cairo);
}

void DrawLayer::expandByExtent(Extent& total, const Extent& part)
{
    // An empty part (no geometry) would stretch the union over the plane.
    if (part.getMinX() <= part.getMaxX())
        total.expandToInclude(part);
}

// Entering and removing both go through this conversion, so an unchanged object yields the key it
// was entered with.
Geometries::Envelope DrawLayer::keyOf(const Extent& extent)
{
    // An object without geometry is keyed as the zero rectangle at the
    // origin, so a query over the origin still meets it.
    if (extent.getMinX() > extent.getMaxX())
        return Geometries::Envelope(0.0, 0.0, 0.0, 0.0);
    return Geometries::Envelope(extent.getMinX(), extent.getMinY(), extent.getMaxX(), extent.getMaxY());
}

// Hidden objects count as well.
Extent DrawLayer::getExtent() const
{
    Extent extent;
    for (DrawObject* object : m_objects)
        expandByExtent(extent, object->getExtent());
    return extent;
}

// The copy starts as a default layer and receives a clone of each object, in the same order and
// indexed even where the original was not.
DrawLayer* DrawLayer::clone() const
{
    auto* copy = new DrawLayer();
    for (DrawObject* object : m_objects)
        copy->add(object, false, true);
    return copy;
}

void DrawLayer::transformObject(DrawObject* object, const Matrix& matrix, bool toGeometry)
{
    // Only an object the index holds is re-keyed; one added unindexed stays so.
    const Geometries::Envelope oldKey = keyOf(object->getExtent());
    std::vector<void*> hits;
    // An indexed object is certain to be among the hits for its own key, so looking for its
    // pointer there answers whether the index holds it.
    m_rtree->search(oldKey, hits);
    const bool indexed = std::find(hits.begin(), hits.end(), object) != hits.end();
    // The old key has to be taken before this call, because the transform changes the extent it is
    // built from.
    object->transform(matrix, toGeometry);
    if (indexed) {
        m_rtree->remove(oldKey, object);
        insertToRTree(object);
    }
}

void DrawLayer::transform(const Matrix& matrix, bool toGeometry)
{
    for (DrawObject* object : m_objects)
        transformObject(object, matrix, toGeometry);
}

void DrawLayer::transformToBaseUnitType()
{
    // Outside a list there is no unit to bring the objects to.
    if (!m_graphicsList || m_graphicsList->getUnitType() == UintType_Uknown)
        return;
    const double base = Context_Vel_Underground::getWorld2Display(m_graphicsList->getUnitType(), true);
    // Guards the division below.
    if (base == 0.0)
        return;
    for (DrawObject* object : m_objects) {
        if (object->getUnitType() == UintType_Uknown)
            continue;
        // The ratio carries the object's unit over to the list's: if the object's unit gives 2.0
        // and the list's 4.0, the object is scaled by 0.5 in x and y. The z axis stays as it is.
        const double factor = Context_Vel_Underground::getWorld2Display(object->getUnitType(), true) / base;
        transformObject(object, Matrix::Scaling(factor, factor, 1.0), false);
    }
}

} // namespace GraphicsKit
} // namespace Vel
