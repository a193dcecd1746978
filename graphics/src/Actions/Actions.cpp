// Align, order and edit actions on selected objects.

#include <GraphicsKit/Actions/AlignAction.h>
#include <GraphicsKit/Actions/EditAction.h>
#include <GraphicsKit/Actions/OrderAction.h>

#include <GraphicsKit/Document/DrawLayer/DrawLayer.h>
#include <GraphicsKit/Document/GraphicsList.h>
#include <GraphicsKit/Geometry/Geometry_Algorithm.h>
#include <GraphicsKit/Objects/DrawObject.h>
#include <GraphicsKit/Objects/DrawObjectContainer.h>
#include <GraphicsKit/Undo/CommondFactory.h>

#include <cmath>

namespace Vel {
namespace GraphicsKit {

namespace {

// The centres are those of the bounding extent, not of the shape itself, so objects of different
// forms are compared by their boxes alone.
double actionCentreX(const Extent& e) { return (e.getMinX() + e.getMaxX()) / 2.0; }
double actionCentreY(const Extent& e) { return (e.getMinY() + e.getMaxY()) / 2.0; }

} // namespace

// Moves one object and records the move for undo. The clone and the old extent are both taken
// before transform, because afterwards the former state can no longer be read from the object.
// Each call that reaches the history adds a command of its own, so aligning five objects hands
// over four commands; a zero shift is recorded like any other.
void AlignAction::moveObject(DrawObject*& object, double dx, double dy)
{
    if (!object)
        return;
    DrawObject* before = object->clone();
    const Extent oldExtent = object->getExtent();
    object->transform(DrawObject::Matrix::Translation(dx, dy), false);
    DrawLayer* layer = object->getDrawLayer();
    // The layer's spatial index still files the object under its former extent, so that extent has
    // to be passed along for the entry to be replaced.
    if (layer)
        layer->replaceToRTree(oldExtent, object);
    // Undo needs the clone, a layer and a list. An object without a layer or list is still moved,
    // but nothing is recorded.
    if (before && layer && layer->getGraphicsList()) {
        CommondChangeState* command = CommondFactory::createCommondChangeState();
        // The before clone is handed over as it is and belongs to the command from here on, so it
        // must not be deleted on this path. The live object is passed with true instead, since the
        // command may hold only a snapshot of it.
        command->replaceBefore()->add(before, false);
        command->replaceAfter()->add(object, true);
        layer->getGraphicsList()->addCommandToHistory(command);
        return;
    }
    // Reached when no command took the clone; deleting null is harmless here.
    delete before;
}

// Shifts the objects from index 1 on until an edge or centre matches the reference. The object at
// index 0 stays where it is in each style: it is the reference itself, or for the panel styles the
// one that leads to the list whose view extent is used. Null entries after the first are skipped.
void AlignAction::alignObject(GraphicsKitVector<DrawObject*>& objects, AlignStyle style)
{
    if (objects.size() < 2 || !objects.front())
        return;
    const Extent reference = objects.front()->getExtent();
    Extent panel;
    const bool panelStyle = style == AlignStyle_PanelMidlle || style == AlignStyle_PanelHorizonMidlle
                            || style == AlignStyle_PanelVerticalMidlle;
    // The view extent is reachable only through the first object's layer and its list; without
    // them the panel styles move nothing, while the other styles need neither.
    if (panelStyle) {
        DrawLayer* layer = objects.front()->getDrawLayer();
        if (!layer || !layer->getGraphicsList())
            return;
        panel = layer->getGraphicsList()->getViewExtent();
    }
    for (std::size_t i = 1; i < objects.size(); ++i) {
        if (!objects[i])
            continue;
        const Extent e = objects[i]->getExtent();
        double dx = 0.0;
        double dy = 0.0;
        switch (style) {
        // A shift is reference minus own value. With a reference minimum x of 10 and an object
        // starting at 25, dx is -15 and dy stays 0.
        case AlignStyle_Left: dx = reference.getMinX() - e.getMinX(); break;
        case AlignStyle_Right: dx = reference.getMaxX() - e.getMaxX(); break;
        // Up matches the minimum y edges and Down the maximum y edges, the same reading of y as
        // the distance styles below.
        case AlignStyle_Up: dy = reference.getMinY() - e.getMinY(); break;
        case AlignStyle_Down: dy = reference.getMaxY() - e.getMaxY(); break;
        // The horizontal middle style lines up centre y and so moves vertically; the vertical one
        // lines up centre x and moves horizontally.
        case AlignStyle_HorizonMidlle: dy = actionCentreY(reference) - actionCentreY(e); break;
        case AlignStyle_VerticalMidlle: dx = actionCentreX(reference) - actionCentreX(e); break;
        case AlignStyle_PanelMidlle:
            dx = actionCentreX(panel) - actionCentreX(e);
            dy = actionCentreY(panel) - actionCentreY(e);
            break;
        case AlignStyle_PanelHorizonMidlle: dy = actionCentreY(panel) - actionCentreY(e); break;
        case AlignStyle_PanelVerticalMidlle: dx = actionCentreX(panel) - actionCentreX(e); break;
        }
        moveObject(objects[i], dx, dy);
    }
}

void AlignAction::alignLeft(GraphicsKitVector<DrawObject*>& objects) { alignObject(objects, AlignStyle_Left); }
void AlignAction::alignRight(GraphicsKitVector<DrawObject*>& objects) { alignObject(objects, AlignStyle_Right); }
void AlignAction::alignUp(GraphicsKitVector<DrawObject*>& objects) { alignObject(objects, AlignStyle_Up); }
void AlignAction::alignDown(GraphicsKitVector<DrawObject*>& objects) { alignObject(objects, AlignStyle_Down); }
void AlignAction::alignHorizonMidlle(GraphicsKitVector<DrawObject*>& objects)
{
    alignObject(objects, AlignStyle_HorizonMidlle);
}
void AlignAction::alignVerticalMidlle(GraphicsKitVector<DrawObject*>& objects)
{
    alignObject(objects, AlignStyle_VerticalMidlle);
}
void AlignAction::alignPanelMidlle(GraphicsKitVector<DrawObject*>& objects)
{
    alignObject(objects, AlignStyle_PanelMidlle);
}
void AlignAction::alignPanelHorizonMidlle(GraphicsKitVector<DrawObject*>& objects)
{
    alignObject(objects, AlignStyle_PanelHorizonMidlle);
}
void AlignAction::alignPanelVerticalMidlle(GraphicsKitVector<DrawObject*>& objects)
{
    alignObject(objects, AlignStyle_PanelVerticalMidlle);
}

// Lines the centres up on a ray from the first object. The distance between the first two centres
// becomes the step for all: with centres (0,0) and (3,4) the step is 5, and at 90 degrees the
// second lands on (0,5) and the third on (0,10), within rounding. The second object must exist
// because it supplies the step.
void AlignAction::arrayObjectByAngle(GraphicsKitVector<DrawObject*>& objects, double degrees)
{
    if (objects.size() < 2 || !objects[0] || !objects[1])
        return;
    const Extent first = objects[0]->getExtent();
    const Extent second = objects[1]->getExtent();
    double cx = actionCentreX(first);
    double cy = actionCentreY(first);
    // Measured once before the loop, since the second object is itself moved in the first round.
    const double d = std::hypot(actionCentreX(second) - cx, actionCentreY(second) - cy);
    const double theta = degrees * Geometry_Algorithm::SGA_M_PI / 180.0;
    for (std::size_t i = 1; i < objects.size(); ++i) {
        // The skip comes before the centre advances, so a null entry leaves no gap in the row.
        if (!objects[i])
            continue;
        cx += d * std::cos(theta);
        cy += d * std::sin(theta);
        const Extent e = objects[i]->getExtent();
        moveObject(objects[i], cx - actionCentreX(e), cy - actionCentreY(e));
    }
}

// Turns the style into an angle from the x axis towards growing y. A style without a case of its
// own, the horizontal one included, keeps 0 degrees.
void AlignAction::arrayObject(GraphicsKitVector<DrawObject*>& objects, ArrayDiretionStyle style)
{
    double degrees = 0.0;
    switch (style) {
    case ArrayDiretionStyle_Vertical: degrees = 90.0; break;
    case ArrayDiretionStyle_NorthWest2SouthEast: degrees = 45.0; break;
    case ArrayDiretionStyle_NorthEest2SouthWast: degrees = 135.0; break;
    default: break;
    }
    arrayObjectByAngle(objects, degrees);
}

void AlignAction::arrayHorizon(GraphicsKitVector<DrawObject*>& objects)
{
    arrayObject(objects, ArrayDiretionStyle_Horizon);
}
void AlignAction::arrayVertical(GraphicsKitVector<DrawObject*>& objects)
{
    arrayObject(objects, ArrayDiretionStyle_Vertical);
}
void AlignAction::arrayNorthWest2SouthEast(GraphicsKitVector<DrawObject*>& objects)
{
    arrayObject(objects, ArrayDiretionStyle_NorthWest2SouthEast);
}
void AlignAction::arrayNorthEest2SouthWast(GraphicsKitVector<DrawObject*>& objects)
{
    arrayObject(objects, ArrayDiretionStyle_NorthEest2SouthWast);
}

// Spreads one coordinate evenly between the first and the last object, which both stay put. With 0
// and 30 at the ends of four objects, the middle two go to 10 and 20. With two objects the loop
// has nothing to do.
void AlignAction::arrayObjectByDistanceStyle(GraphicsKitVector<DrawObject*>& objects, ArrayDistanceStyle style)
{
    const std::size_t n = objects.size();
    if (n < 2 || !objects.front() || !objects.back())
        return;
    // Which coordinate of an extent is spread, and along which axis.
    auto pick = [style](const Extent& e, bool& alongX) {
        // Set on each call, so the flag depends on the style alone and not on the object last
        // asked.
        alongX = true;
        switch (style) {
        case ArrayDistanceStyle_Left: return e.getMinX();
        case ArrayDistanceStyle_HorizonMid: return actionCentreX(e);
        case ArrayDistanceStyle_Right:
        case ArrayDistanceStyle_HorizonDis: return e.getMaxX();
        case ArrayDistanceStyle_Up: alongX = false; return e.getMinY();
        case ArrayDistanceStyle_VerticalMid: alongX = false; return actionCentreY(e);
        case ArrayDistanceStyle_Down:
        case ArrayDistanceStyle_VerticalDis: alongX = false; return e.getMaxY();
        default: return 0.0;
        }
    };
    // Relies on the known styles lying between these two enumerators. Any other style gives a zero
    // shift, though the middle objects still pass through moveObject.
    const bool known = style >= ArrayDistanceStyle_Left && style <= ArrayDistanceStyle_VerticalDis;
    bool alongX = true;
    const double f = pick(objects.front()->getExtent(), alongX);
    const double l = pick(objects.back()->getExtent(), alongX);
    for (std::size_t i = 1; i + 1 < n; ++i) {
        if (!objects[i])
            continue;
        double shift = 0.0;
        if (known) {
            // The index counts null entries too, so here, unlike in arrayObjectByAngle, a null
            // entry keeps its place and leaves a gap.
            const double target = f + (l - f) * static_cast<double>(i) / static_cast<double>(n - 1);
            shift = target - pick(objects[i]->getExtent(), alongX);
        }
        moveObject(objects[i], alongX ? shift : 0.0, alongX ? 0.0 : shift);
    }
}

// The target is the index the object has after the move. In a layer of five, moving 1 to 3 calls
// the layer with 4, as the object's old place still counts; moving 3 to 1 passes 1 unchanged.
bool OrderAction::moveObject(DrawLayer*& layer, std::size_t index, std::size_t to)
{
    if (!layer || index >= layer->getCount())
        return false;
    // The check above guarantees at least one object, so the subtraction cannot wrap. Clamping
    // lets callers pass an index past the end to mean the last place.
    to = std::min<std::size_t>(to, static_cast<std::size_t>(layer->getCount()) - 1);
    // The layer's move inserts before the position of the unchanged list.
    return layer->moveObject(index, to > index ? to + 1 : to);
}

// Same rule as for objects: final index, clamped to the last layer, then turned into an insert
// position.
bool OrderAction::moveLayer(GraphicsList*& list, std::size_t index, std::size_t to)
{
    if (!list || index >= list->getLayerCount())
        return false;
    to = std::min<std::size_t>(to, static_cast<std::size_t>(list->getLayerCount()) - 1);
    return list->moveLayer(index, to > index ? to + 1 : to);
}

// Finds the layer and current index from the object itself, then uses the index version; false
// when the object has no layer or the layer does not find it.
bool OrderAction::moveObject(DrawObject*& object, std::size_t to)
{
    DrawLayer* layer = object ? object->getDrawLayer() : nullptr;
    std::uint64_t index = 0;
    if (!layer || !layer->findByPointer(object, index))
        return false;
    return moveObject(layer, static_cast<std::size_t>(index), to);
}

bool OrderAction::moveLayer(DrawLayer*& layer, std::size_t to)
{
    GraphicsList* list = layer ? layer->getGraphicsList() : nullptr;
    std::uint64_t index = 0;
    if (!list || !list->findByPointer(layer, index))
        return false;
    return moveLayer(list, static_cast<std::size_t>(index), to);
}

bool OrderAction::moveObjectUpst(DrawObject*& object) { return moveObject(object, 0); }

// Converted to std::size_t, -1 is the largest value, which the clamp in the index version brings
// down to the last place.
bool OrderAction::moveObjectDownst(DrawObject*& object) { return moveObject(object, static_cast<std::size_t>(-1)); }

bool OrderAction::moveLayerUpst(DrawLayer*& layer) { return moveLayer(layer, 0); }

bool OrderAction::moveLayerDownst(DrawLayer*& layer) { return moveLayer(layer, static_cast<std::size_t>(-1)); }

// Up means one index lower. At index 0 the target stays 0 and at the last index the clamp holds
// it, so a step at either end asks for the object's own place.
bool OrderAction::stepObject(DrawObject*& object, bool up)
{
    DrawLayer* layer = object ? object->getDrawLayer() : nullptr;
    std::uint64_t index = 0;
    if (!layer || !layer->findByPointer(object, index))
        return false;
    const std::size_t i = static_cast<std::size_t>(index);
    return moveObject(layer, i, up ? (i == 0 ? 0 : i - 1) : i + 1);
}

// The flag runs opposite to stepObject's: true here goes to the higher index, there to the lower
// one.
bool OrderAction::stepLayer(DrawLayer*& layer, bool down)
{
    GraphicsList* list = layer ? layer->getGraphicsList() : nullptr;
    std::uint64_t index = 0;
    if (!list || !list->findByPointer(layer, index))
        return false;
    const std::size_t i = static_cast<std::size_t>(index);
    return moveLayer(list, i, down ? i + 1 : (i == 0 ? 0 : i - 1));
}

// Swaps only within one layer, because the two indices are meaningful to that layer alone. Objects
// without a layer are refused before the comparison, so two null layers do not count as the same.
void OrderAction::swapObject(DrawObject*& a, DrawObject*& b)
{
    if (!a || !b || !a->getDrawLayer() || a->getDrawLayer() != b->getDrawLayer())
        return;
    DrawLayer* layer = a->getDrawLayer();
    std::uint64_t i = 0;
    std::uint64_t j = 0;
    if (layer->findByPointer(a, i) && layer->findByPointer(b, j))
        layer->swap(i, j);
}

void OrderAction::swapLayer(DrawLayer*& a, DrawLayer*& b)
{
    if (!a || !b || !a->getGraphicsList() || a->getGraphicsList() != b->getGraphicsList())
        return;
    GraphicsList* list = a->getGraphicsList();
    std::uint64_t i = 0;
    std::uint64_t j = 0;
    if (list->findByPointer(a, i) && list->findByPointer(b, j))
        list->swapLayer(i, j);
}

void OrderAction::swapLayer(GraphicsList*& list, std::size_t i, std::size_t j)
{
    if (list)
        list->swapLayer(i, j);
}

void OrderAction::swapObject(DrawLayer*& layer, std::size_t i, std::size_t j)
{
    if (layer)
        layer->swap(i, j);
}

// The position refers to the target as it is before the call and may equal its count, which
// appends. A position past that, or a layer index out of range, changes nothing.
void EditAction::copyObjectTo(DrawObject*& object, std::size_t layerIndex, std::size_t position, bool cut)
{
    DrawLayer* former = object ? object->getDrawLayer() : nullptr;
    GraphicsList* list = former ? former->getGraphicsList() : nullptr;
    if (!list || layerIndex >= list->getLayerCount())
        return;
    DrawLayer* target = list->getLayer(layerIndex);
    if (!target || position > target->getCount())
        return;
    if (!cut) {
        target->insert(position, object, false);
        return;
    }
    std::uint64_t formerIndex = 0;
    // The old index is looked up before the insert. Within one layer the pointer would otherwise
    // stand in the list twice and the search could find the new entry; a failed search also leaves
    // both layers untouched.
    if (!former->findByPointer(object, formerIndex))
        return;
    target->insert(position, object, true);
    // Within one layer the new entry may stand before the old one.
    if (target == former && position <= formerIndex)
        ++formerIndex;
    // An object at 3 cut to position 1 of its own layer has its old entry pushed to 4, so 4 is
    // removed. Cut to position 5, the old entry is still at 3.
    former->remove(formerIndex, false);
}

void EditAction::copyObjectToLayer(DrawObject*& object, std::size_t layerIndex, std::size_t position)
{
    copyObjectTo(object, layerIndex, position, false);
}

void EditAction::cutObjectToLayer(DrawObject*& object, std::size_t layerIndex, std::size_t position)
{
    copyObjectTo(object, layerIndex, position, true);
}

} // namespace GraphicsKit
} // namespace Vel
