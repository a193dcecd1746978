/*
 * Places two kinds of label. The first takes two clicks, one to create it from two equal points
 * and later ones to move the second point, without submitting here. The second is created on the
 * press and finished on the release, which does its own validation, indexing and undo entry and
 * then returns to the pointer tool.
 */
#include <GraphicsKit/Tools/ToolLabel.h>

#include <GraphicsKit/Area/DrawArea.h>
#include <GraphicsKit/Document/DrawLayer/DrawLayer.h>
#include <GraphicsKit/Document/GraphicsList.h>
#include <GraphicsKit/Objects/DrawLabel.h>
#include <GraphicsKit/Objects/DrawObjectContainer.h>
#include <GraphicsKit/Objects/DrawObjectFactory.h>
#include <GraphicsKit/Undo/Commond.h>
#include <GraphicsKit/Undo/CommondFactory.h>

#include <Geometries/LineString.h>

namespace Vel {
namespace GraphicsKit {

void ToolLabel::onMouseDown(DrawArea* area, const MouseEventArgs& e)
{
    recordMouse(e);
    const Point p = getTransMousePoint(area, e);
    if (e.button == MouseButtons_Left) {
        if (isNewObject()) {
            initDrawObject(area, DrawObjectFactory::createDrawLabel(p, p));
        } else {
            if (atLastPoint(p))
                return;
            if (auto* label = dynamic_cast<DrawLabel*>(getDrawObject())) {
                auto* box = dynamic_cast<Geometries::LineString*>(label->getGeometry());
                // The first point is copied out before init is called with it; without a usable
                // box the click itself serves as the first point.
                const Point first = box && box->getPointsCount() > 0 ? box->getPoint(0) : p;
                label->init(first, p);
            }
        }
    }
    setLastPoint(p);
}

void ToolLabelPoint::onMouseDown(DrawArea* area, const MouseEventArgs& e)
{
    recordMouse(e);
    if (e.button == MouseButtons_Left && isNewObject()) {
        DrawLabelPoint* label = DrawObjectFactory::createDrawLabelPoint(getTransMousePoint(area, e));
        label->setName("label");
        initDrawObject(area, label);
    }
    if (!isNewObject())
        drawRubberBand(area);
}

void ToolLabelPoint::onMouseUp(DrawArea* area, const MouseEventArgs& e)
{
    recordMouse(e);
    // Read before the flag is reset on the next line, since it tells whether this release ends a
    // construction.
    const bool building = !isNewObject();
    setisNewObject(true);
    if (e.button != MouseButtons_Left || !building || !area)
        return;
    GraphicsList* list = area->getGraphicsList();
    DrawLayer* layer = list ? list->getActiveLayer() : nullptr;
    if (DrawObject* object = layer ? layer->getActiveObject() : nullptr) {
        if (object->isValid()) {
            // Normalizing comes before the index insertion, so that the index receives the object
            // in its final form. The object is detached from this tool before it enters the undo
            // history.
            object->normalize();
            layer->insertToRTree(object);
            object->setTool(nullptr);
            CommondAdd* command = CommondFactory::createCommondAdd();
            command->addedObject()->add(object, true);
            list->addCommandToHistory(command);
        } else {
            // An invalid object gets no undo entry. The tool drops its own pointer first, so it
            // does not keep referring to an object that has left the layer.
            if (object == getDrawObject())
                setDrawObject(nullptr);
            layer->remove(object, false, true);
        }
    }
    area->setDrawToolType(DrawToolType_Pointer);
    area->setRedraw(true);
}

} // namespace GraphicsKit
} // namespace Vel
