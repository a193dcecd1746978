/*
 * Carries out the pointer tool's mouse gestures: dragging nodes, scaling, rotating or shearing by
 * handles, moving or copying objects, and selecting with a box. The press picks one gesture,
 * stores it in m_state (1 box, 2 move, 3 handle, 4 node) and backs up the objects concerned; moves
 * then act on that state, and the release records the change for undo. A double click is separate
 * and removes or inserts a vertex. Positions are kept in pixels between events and converted with
 * toMap when needed.
 */
#include <GraphicsKit/Tools/ToolPointer/ToolPointer.h>

#include <GraphicsKit/Area/CaptureTool.h>
#include <GraphicsKit/Area/DrawArea.h>
#include <GraphicsKit/Document/DrawLayer/DrawLayer.h>
#include <GraphicsKit/Document/GraphicsKitVector.h>
#include <GraphicsKit/Document/GraphicsList.h>
#include <GraphicsKit/Geometry/GenerateID.h>
#include <GraphicsKit/Geometry/Geometry_Algorithm.h>
#include <GraphicsKit/Objects/DrawObject.h>
#include <GraphicsKit/Objects/DrawObjectContainer.h>
#include <GraphicsKit/Paint/DoDrawObject.h>
#include <GraphicsKit/Undo/Commond.h>
#include <GraphicsKit/Undo/CommondFactory.h>

#include <cmath>

namespace Vel {
namespace GraphicsKit {

namespace {

// The tolerance t is the full width of the box: c = (100,50) with t = 4 covers 98 to 102 and 48 to
// 52.
Extent pointerPickBox(const Location& c, double t)
{
    return Extent(c.x - t / 2, c.y - t / 2, c.x + t / 2, c.y + t / 2);
}

bool pointerArcKind(const DrawObject* object)
{
    const int type = object->getType();
    return type == DrawObjectType_Arc || type == DrawObjectType_Pie || type == DrawObjectType_Arch;
}

} // namespace

void ToolPointer::onMouseDown(DrawArea* area, const MouseEventArgs& e)
{
    recordMouse(e);
    // Reset before the early return, so that a press without a list cannot continue the previous
    // gesture.
    m_changed = false;
    m_moved = false;
    m_state = 0;
    GraphicsList* list = area ? area->getGraphicsList() : nullptr;
    if (!list)
        return;
    const Location c = toMap(e.x, e.y);
    // Converts the tolerance from pixels to map units: at 0.5 units per pixel, 10 pixels become 5
    // units.
    const double t = transformScale() * m_pickTolerance;
    GraphicsKitVector<DrawObject*> candidates;
    list->select(pointerPickBox(c, t), candidates);

    // The gestures are tried in a fixed order: node, handle, move, box. Each later test requires
    // m_state to be 0, so the first match wins where several would fit.
    if (m_pointerModes & PointerMode_NodeMove) {
        for (DrawObject* candidate : candidates) {
            // Nodes can be dragged only on objects that are already selected.
            if (!candidate->getSelected())
                continue;
            DrawObject* part = candidate;
            int ring = -1, partIndex = -1;
            const int vertex = candidate->hitTest(part, ring, partIndex, c, t, !m_hitNodeUpst, false);
            if (vertex >= 0) {
                m_hitObject = candidate;
                // The hit may be on a part inside the candidate. The part is the one whose point
                // moves, while the candidate as a whole is backed up and recorded.
                m_hitPartObject = part ? part : candidate;
                m_ringIndex = ring;
                m_partIndex = partIndex;
                m_nodeIndex = vertex;
                m_state = 4;
                m_changed = true;
                break;
            }
        }
    }
    if (m_state == 0 && (m_pointerModes & 3) && m_handleMode != 0) {
        const int handle = hitTracker(c);
        if (handle >= 0) {
            m_state = 3;
            // Kind 0 means no transform. A handle whose transform is not enabled still claims the
            // press, but dragging it leaves the shapes unchanged.
            m_transformKind = 0;
            m_changed = true;
            if (m_handleMode == 2) {
                // In this handle mode the corners (0 to 3) rotate and the edges (4 to 7) shear.
                if (handle < 4 && (m_transformModes & TransformMode_Rotate))
                    m_transformKind = 2;
                else if (handle >= 4 && (m_transformModes & 3))
                    m_transformKind = 3;
            } else if (m_handleMode == 1 && (m_transformModes & TransformMode_Scale)) {
                m_transformKind = 1;
            }
        }
    }
    if (m_state == 0 && (m_pointerModes & PointerMode_Move)) {
        GraphicsKitVector<DrawObject*> selection;
        list->getSelection(selection);
        // An existing selection takes precedence: a press on an unselected object then starts no
        // move. The objects under the pointer are considered only when nothing is selected.
        const GraphicsKitVector<DrawObject*>& pool = selection.empty() ? candidates : selection;
        for (DrawObject* candidate : pool) {
            candidate->setContext(area->getContextBack());
            DrawObject* part = candidate;
            int index = -1;
            const Extent box = candidate->getExtent();
            const double cx = (box.getMinX() + box.getMaxX()) / 2, cy = (box.getMinY() + box.getMaxY()) / 2;
            // An object can also be grabbed near the centre of its extent. The distance is
            // squared, hence t * t: with t = 4, a centre 3 away gives 9 <= 16 and counts as a hit.
            if (candidate->pointInObject(part, index, c, t)
                || Geometry_Algorithm::cacPtDist(c.x, c.y, cx, cy, false) <= t * t) {
                // Needed when the object came from the candidates, because the backups below and
                // moveSelection both work on the list's selection.
                candidate->setSelected(true);
                m_state = 2;
                m_changed = true;
                break;
            }
        }
    }
    if (m_state == 0 && (m_pointerModes & PointerMode_NetSelect)) {
        // The old selection is cleared at the press, so a click on empty space without a drag
        // deselects everything.
        for (std::uint64_t i = 0; i < list->getLayerCount(); ++i)
            list->getLayer(i)->unselectAll();
        m_state = 1;
    }
    m_backups->clear(true);
    // Backups are taken before any move alters the objects. A node drag stores one object, which
    // recordChange reads at index 0; otherwise they follow the order of the selection, and
    // recordChange pairs the two by index.
    if (m_state == 4) {
        m_backups->add(m_hitObject, true);
    } else if (m_state != 1) {
        GraphicsKitVector<DrawObject*> selection;
        list->getSelection(selection);
        for (DrawObject* object : selection)
            m_backups->add(object, true);
    }
    // The previous position advances during the drag, while the press point stays fixed until the
    // next press.
    m_prevX = e.x;
    m_prevY = e.y;
    m_pressPoint = Location(e.x, e.y);
}

void ToolPointer::onMouseMove(DrawArea* area, const MouseEventArgs& e)
{
    recordMouse(e);
    const Location cur = toMap(e.x, e.y);
    const Location prev = toMap(m_prevX, m_prevY);
    const Location press = toMap(m_pressPoint.x, m_pressPoint.y);
    // Set for any movement, so that the release can tell a plain click from a drag.
    m_moved = true;
    if (!area || !area->getGraphicsList())
        return;
    if (e.button != MouseButtons_Left || m_state == 0)
        return;
    if (m_state == 4) {
        moveNode(area, e, cur);
        m_prevX = e.x;
        m_prevY = e.y;
        return;
    }
    if (m_state == 1) {
        m_prevX = e.x;
        m_prevY = e.y;
        // The box is drawn from pixel positions; only the release converts it to map coordinates.
        drawRect(area->getContextBack(), area->getContextFront(), m_pressPoint, Location(e.x, e.y));
        return;
    }
    moveSelection(area, cur, prev, press);
}

// Applies one mouse step to the selection. Handle drags and plain moves change the objects
// themselves step by step; copying and snapping leave them in place and show shifted clones
// instead, which the release turns into the final result.
void ToolPointer::moveSelection(DrawArea* area, const Location& cur, const Location& prev, const Location& press)
{
    GraphicsList* list = area->getGraphicsList();
    double sx = 1.0, sy = 1.0, angle = 0.0, shx = 0.0, shy = 0.0;
    Location anchor;
    if (m_state == 3) {
        const int handle = hitTracker(press);
        const double zero = Geometry_Algorithm::SGA_ZERO;
        if (m_transformKind == 1) {
            // The anchor is the tracker corner that stays in place, on the side opposite the
            // handle: handle 0 sits at the minimum x and maximum y, so its anchor has the maximum
            // x and minimum y.
            switch (handle) {
            case 0: anchor = Location(m_trackerMaxX, m_trackerMinY); break;
            case 1: anchor = Location(m_trackerMinX, m_trackerMaxY); break;
            case 2:
            case 4:
            case 7: anchor = Location(m_trackerMaxX, m_trackerMaxY); break;
            default: anchor = Location(m_trackerMinX, m_trackerMinY); break;
            }
            double dx = prev.x - anchor.x, dy = prev.y - anchor.y;
            // Avoids a division by zero when the previous position is level with the anchor.
            if (std::fabs(dx) <= zero)
                dx = zero;
            if (std::fabs(dy) <= zero)
                dy = zero;
            // Each factor covers only the step since the last event, and the steps multiply: with
            // the anchor at 0, going from 10 to 12 to 15 gives 1.2 and 1.25, together 1.5.
            sx = (cur.x - anchor.x) / dx;
            sy = (cur.y - anchor.y) / dy;
            // A factor near zero would collapse the selection for good.
            if (std::fabs(sx) < Geometry_Algorithm::SGA_MAXZERO || std::fabs(sy) < Geometry_Algorithm::SGA_MAXZERO)
                return;
            // Edge handles scale along one axis: 5 and 7 change only the width, 4 and 6 only the
            // height.
            if (handle == 5 || handle == 7)
                sy = 1.0;
            if (handle == 4 || handle == 6)
                sx = 1.0;
        } else if (m_transformKind == 2) {
            anchor = Location((m_trackerMinX + m_trackerMaxX) / 2, (m_trackerMinY + m_trackerMaxY) / 2);
            // The angle is the previous direction minus the current one, so a pointer going from 0
            // to a quarter turn passes minus a quarter turn to rotate.
            angle = Geometry_Algorithm::cacOrientationAngle(anchor.x, anchor.y, prev.x, prev.y)
                    - Geometry_Algorithm::cacOrientationAngle(anchor.x, anchor.y, cur.x, cur.y);
        } else if (m_transformKind == 3) {
            const double w = m_trackerMaxX - m_trackerMinX, h = m_trackerMaxY - m_trackerMinY;
            // A selection without width or height gets a factor of 0, so it is not sheared along
            // that side instead of dividing by zero.
            const double kw = w > zero ? 1.0 / w : 0.0, kh = h > zero ? 1.0 / h : 0.0;
            switch (handle) {
            // The shear is the pointer's movement along the edge divided by the tracker's size
            // across it: on edge 5, moving up 2 with a width of 10 gives 0.2. Opposite edges use
            // opposite signs, because their offsets from the anchor point the other way.
            case 7: shx = (prev.y - cur.y) * kw; anchor = Location(m_trackerMaxX, m_trackerMinY); break;
            case 5: shx = (cur.y - prev.y) * kw; anchor = Location(m_trackerMinX, m_trackerMaxY); break;
            case 4: shy = (prev.x - cur.x) * kh; anchor = Location(m_trackerMinX, m_trackerMaxY); break;
            case 6: shy = (cur.x - prev.x) * kh; anchor = Location(m_trackerMaxX, m_trackerMinY); break;
            default: break;
            }
        }
    }
    const MouseEventArgs& e = getMouseEventArgs();
    // Updated only after the scale check above. A rejected step returns earlier, so the next one
    // is measured from the last position that was really applied.
    m_prevX = e.x;
    m_prevY = e.y;

    CaptureTool* capture = area->getCaptureTool();
    // Snapping also works on clones, because the snapped position can jump from event to event and
    // the originals should move only once, at the release.
    const bool copying = m_state == 2 && (getKeyEventArgs().control || (capture && capture->getCaptureSwitch()));
    GraphicsKitVector<DrawObject*> selection;
    list->getSelection(selection);
    double stepX = cur.x - prev.x, stepY = cur.y - prev.y;
    if (copying) {
        m_copies->clear(true);
        // The clones are made afresh from originals that have not moved, so they need the whole
        // offset from the press. With a press at 10 and moves to 12 and 15, plain steps are 2 and
        // 3, but clone offsets are 2 and 5.
        stepX = cur.x - press.x;
        stepY = cur.y - press.y;
        if (capture && capture->getCaptureSwitch() && !selection.empty()) {
            capture->setCaptureAttri(area, Location(e.x, e.y), selection[0], -1, 0, 0);
            if (capture->getIsCaptured()) {
                const Location snapped = capture->getCapturePoint(nullptr, false);
                stepX = snapped.x - press.x;
                stepY = snapped.y - press.y;
            }
        }
    }
    Context_Vel* front = area->getContextFront();
    if (area->getContextBack() && front)
        DoDrawObject::swapContextBuffer(area->getContextBack(), front);
    for (DrawObject* object : selection) {
        DrawObject* shown = object;
        if (m_state == 3) {
            // Arcs, pies and arches take no part in handle drags; they are neither changed nor
            // drawn in this pass.
            if (pointerArcKind(object))
                continue;
            // The transforms work about the origin, so the anchor is moved there first and back
            // afterwards: with the anchor at 10 and a factor of 2, x = 14 becomes 4, then 8, then
            // 18.
            object->move(-anchor.x, -anchor.y, false);
            if (m_transformKind == 1)
                object->scale(sx, sy, false);
            else if (m_transformKind == 2)
                object->rotate(angle, false);
            else if (m_transformKind == 3)
                object->shear(shx, shy, false);
            object->move(anchor.x, anchor.y, false);
        } else if (copying) {
            shown = object->clone();
            if (!shown)
                continue;
            // The clone gets an ID of its own and is deselected, so that it is not taken for the
            // original or treated as part of the selection.
            shown->setID(GenerateID::getIDFromRand());
            shown->setSelected(false);
            shown->move(stepX, stepY, false);
            m_copies->add(shown, false);
        } else {
            object->move(stepX, stepY, false);
        }
        if (front)
            shown->draw(front);
        if (!copying && area->getCaptured() && capture)
            capture->drawCapture(area, false);
    }
}

// Moves the grabbed vertex on the object itself, not on a clone; the state before the drag
// survives only in m_backups.
void ToolPointer::moveNode(DrawArea* area, const MouseEventArgs& e, const Location& cur)
{
    if (m_nodeIndex < 0 || !m_hitObject || !m_hitPartObject)
        return;
    auto place = [this](const Location& at) {
        // For a link line, movePoint returns the index to go on with, since moving a point can
        // renumber its nodes. For other types the index stays and the result is ignored.
        const int moved = m_hitPartObject->movePoint(at.x, at.y, m_nodeIndex, m_ringIndex, m_partIndex);
        if (m_hitPartObject->getType() == DrawObjectType_LinkLine)
            m_nodeIndex = moved;
    };
    place(cur);
    Context_Vel* front = area->getContextFront();
    if (area->getContextBack() && front) {
        DoDrawObject::swapContextBuffer(area->getContextBack(), front);
        m_hitPartObject->draw(front);
    }
    CaptureTool* capture = area->getCaptureTool();
    // The index is tested again because the call to place above may have changed it. When a snap
    // point is found, the vertex is moved a second time, onto that point.
    if (capture && capture->getCaptureSwitch() && m_nodeIndex >= 0) {
        capture->setCaptureAttri(area, Location(e.x, e.y), m_hitObject, m_nodeIndex, m_ringIndex, m_partIndex);
        if (capture->getIsCaptured()) {
            capture->drawCapture(area, false);
            place(capture->getCapturePoint(nullptr, false));
        }
    }
}

void ToolPointer::onMouseUp(DrawArea* area, const MouseEventArgs& e)
{
    recordMouse(e);
    GraphicsList* list = area ? area->getGraphicsList() : nullptr;
    if (!list)
        return;
    const Location rel = toMap(e.x, e.y);
    const Location press = toMap(m_pressPoint.x, m_pressPoint.y);
    bool repaint = false;
    if (m_state == 1) {
        if (e.x != m_pressPoint.x || e.y != m_pressPoint.y) {
            // The drag may run in any direction, so the corners are sorted: a press at (5,8) and a
            // release at (2,3) give the box from (2,3) to (5,8).
            const Extent box(std::min(press.x, rel.x), std::min(press.y, rel.y), std::max(press.x, rel.x),
                             std::max(press.y, rel.y));
            for (std::uint64_t i = 0; i < list->getLayerCount(); ++i)
                list->getLayer(i)->selectInRectangle(box);
        }
        // The handles follow the new selection: none if it is empty, otherwise scaling where
        // enabled, and rotation only if scaling is not.
        if (!list->hasSelection() || !(m_pointerModes & 3))
            m_handleMode = 0;
        else if (m_transformModes & TransformMode_Scale)
            m_handleMode = 1;
        else if (m_transformModes & TransformMode_Rotate)
            m_handleMode = 2;
        repaint = true;
    } else if ((m_state == 2 || m_state == 3 || m_state == 4) && m_changed) {
        // A press and release without movement changed nothing, so no undo entry is made. On a
        // movable object it calls changeState instead.
        if (!m_moved) {
            if (m_state == 2 && (m_pointerModes & 3))
                changeState();
            m_changed = false;
            repaint = true;
        } else if (m_state == 2 && getKeyEventArgs().control) {
            // With the control key held, the clones from the last move become new objects in their
            // layers and are recorded as an addition; the originals have not moved.
            CommondAdd* command = CommondFactory::createCommondAdd();
            for (std::uint64_t i = 0; i < m_copies->getCount(); ++i) {
                DrawObject* copy = m_copies->getObject(i);
                command->addedObject()->add(copy, true);
                if (DrawLayer* layer = copy->getDrawLayer())
                    layer->addFirst(copy, false, true);
            }
            list->addCommandToHistory(command);
            m_copies->clear(true);
            m_changed = false;
            repaint = true;
        } else {
            // Without a visible first backup there is no earlier state to record, so the gesture
            // ends here with no undo entry.
            if (!m_backups->getCount() || !m_backups->getObject(0)->getVisible()) {
                m_state = 0;
                return;
            }
            // Must run before the clones are cleared, because recordChange checks m_copies to
            // learn whether the originals still have to be moved.
            recordChange(area, rel, press);
            m_copies->clear(true);
            m_changed = false;
            repaint = true;
        }
    }
    if (repaint) {
        if (area->isEraseBkgnd() && area->getContextBack())
            DoDrawObject::drawBackground(area->getContextBack(), list->getBackgroundColor());
        area->setRedraw(true);
    }
    m_state = 0;
}

void ToolPointer::recordChange(DrawArea* area, const Location& rel, const Location& press)
{
    GraphicsList* list = area->getGraphicsList();
    GraphicsKitVector<DrawObject*> selection;
    list->getSelection(selection);
    // Clones at this point mean that the drag showed only a preview, so the originals now move by
    // the full offset, ending at the snap point if there is one. Without clones they have already
    // moved step by step, and moving them again would double the offset.
    if (m_state == 2 && m_copies->getCount() > 0) {
        Location to = rel;
        CaptureTool* capture = area->getCaptureTool();
        if (capture && capture->getCaptureSwitch() && capture->getIsCaptured())
            to = capture->getCapturePoint(nullptr, false);
        for (DrawObject* object : selection)
            object->move(to.x - press.x, to.y - press.y, false);
    }
    CommondChangeState* command = CommondFactory::createCommondChangeState();
    m_changeCommond = command;
    if (m_state == 4) {
        DrawObject* backup = m_backups->getObject(0);
        command->replaceBefore()->add(backup, true);
        command->replaceAfter()->add(m_hitObject, true);
        // The spatial index still holds the object under its extent from before the drag, so the
        // backup is passed along to find the old entry.
        if (DrawLayer* layer = m_hitObject->getDrawLayer())
            layer->replaceToRTree(backup, m_hitObject, true);
    } else {
        // Backups and selection are paired by position, which relies on the selection keeping its
        // order and members since the press. The loop stops at the shorter of the two.
        for (std::uint64_t i = 0; i < selection.size() && i < m_backups->getCount(); ++i) {
            DrawObject* backup = m_backups->getObject(i);
            command->replaceBefore()->add(backup, true);
            command->replaceAfter()->add(selection[i], true);
            if (DrawLayer* layer = selection[i]->getDrawLayer())
                layer->replaceToRTree(backup, selection[i], true);
        }
    }
    list->addCommandToHistory(command);
    // Forgets the node, so moveNode does nothing until a press hits another one.
    if (m_state == 4)
        m_nodeIndex = m_partIndex = m_ringIndex = -1;
}

// Removes the vertex under the pointer or, if none was removed, inserts one where the pointer
// meets the outline. Both edits are recorded as a pair of clones taken before and after.
void ToolPointer::onMouseDownDbl(DrawArea* area, const MouseEventArgs& e)
{
    recordMouse(e);
    GraphicsList* list = area ? area->getGraphicsList() : nullptr;
    if (!list)
        return;
    const Location c = toMap(e.x, e.y);
    const double t = transformScale() * m_pickTolerance;
    GraphicsKitVector<DrawObject*> found;
    list->select(pointerPickBox(c, t), found);
    if (found.empty())
        return;
    GraphicsKitVector<DrawObject*> candidates;
    for (DrawObject* object : found)
        if (object->getSelected())
            candidates.push_back(object);
    // Selected objects are preferred; the others are used only when no selected one is under the
    // pointer.
    if (candidates.empty())
        candidates = found;
    DrawObject* before = nullptr;
    DrawObject* after = nullptr;
    DrawObject* edited = nullptr;
    bool removal = false;
    bool tryInsert = true;
    for (DrawObject* candidate : candidates) {
        DrawObject* part = nullptr;
        int ring = 0, partIndex = 0;
        const int vertex = candidate->hitTest(part, ring, partIndex, c, t, false, false);
        if (vertex < 0)
            continue;
        if (part) {
            // The clone has to be taken before the edit. It is deleted again if removePoint
            // refuses, which it signals with a result other than 0.
            before = candidate->clone();
            if (part->removePoint(vertex, ring, partIndex) == 0) {
                after = candidate->clone();
                edited = candidate;
                removal = true;
            } else {
                delete before;
                before = nullptr;
            }
        }
        // The search ends at the first object with a vertex under the pointer. If that vertex
        // could not be removed, insertion is still tried.
        tryInsert = removal ? false : true;
        break;
    }
    if (!edited && tryInsert) {
        // Only the first candidate is offered for insertion. The new vertex goes to the point
        // found on the outline, not to the pointer's own position.
        DrawObject* candidate = candidates[0];
        DrawObject* part = nullptr;
        Location out;
        int segment = -1, ring = 0, partIndex = 0;
        if (candidate->hitOutline(part, c, out, segment, ring, partIndex, t, false, false) == 0 && segment >= 0 && part) {
            before = candidate->clone();
            if (part->insertPoint(out.x, out.y, segment, ring, partIndex, true) == 0) {
                after = candidate->clone();
                edited = candidate;
            } else {
                delete before;
                before = nullptr;
            }
        }
    }
    if (!edited || !before || !after) {
        // Reached when nothing was edited or a clone is missing; deleting a null pointer has no
        // effect, so neither needs a check.
        delete before;
        delete after;
        return;
    }
    CommondChangeState* command = CommondFactory::createCommondChangeState();
    m_changeCommond = command;
    // The clones were made for this command and are handed over to it, so this method must not
    // delete them afterwards.
    command->replaceBefore()->add(before, false);
    command->replaceAfter()->add(after, false);
    // Removing a vertex can change the extent, so the index entry is looked up by the extent from
    // before the edit.
    if (removal)
        if (DrawLayer* layer = before->getDrawLayer())
            layer->replaceToRTree(before->getExtent(), edited);
    list->addCommandToHistory(command);
}

} // namespace GraphicsKit
} // namespace Vel
