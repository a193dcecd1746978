#include <GraphicsKit/Tools/Tool.h>

#include <GraphicsKit/Area/CaptureTool.h>
#include <GraphicsKit/Area/DrawArea.h>
#include <GraphicsKit/Document/DrawLayer/DrawLayer.h>
#include <GraphicsKit/Document/GraphicsList.h>
#include <GraphicsKit/Geometry/GenerateID.h>
#include <GraphicsKit/Geometry/Geometry_Algorithm.h>
#include <GraphicsKit/Objects/DrawObject.h>
#include <GraphicsKit/Objects/DrawObjectContainer.h>
#include <GraphicsKit/Styles/FillProperties.h>
#include <GraphicsKit/Styles/GraphicsProperties.h>
#include <GraphicsKit/Styles/LineProperties.h>
#include <GraphicsKit/Styles/PropertyFactory.h>
#include <GraphicsKit/Undo/Commond.h>
#include <GraphicsKit/Undo/CommondFactory.h>
#include <GraphicsKit/View/TransformClientImpl.h>

namespace Vel {
namespace GraphicsKit {

Tool::Tool() : Tool(DrawToolType_Pointer) {}

Tool::Tool(int type)
    : m_type(static_cast<DrawToolType>(type)), m_mouseEventArgs(new MouseEventArgs()),
      m_keyEventArgs(new KeyEventArgs())
{
}

Tool::~Tool()
{
    delete m_mouseEventArgs;
    delete m_keyEventArgs;
}

void Tool::onMouseDown(DrawArea*, const MouseEventArgs& e) { recordMouse(e); }
void Tool::onMouseMove(DrawArea*, const MouseEventArgs& e) { recordMouse(e); }
void Tool::onMouseUp(DrawArea*, const MouseEventArgs& e) { recordMouse(e); }
void Tool::onMouseDownDbl(DrawArea*, const MouseEventArgs& e) { recordMouse(e); }
void Tool::onKeyDown(DrawArea*, const KeyEventArgs& e) { recordKey(e); }
void Tool::onKeyUp(DrawArea*, const KeyEventArgs& e) { recordKey(e); }

ToolObject::ToolObject(int type)
    : Tool(type), m_lastPointX(Geometry_Algorithm::SGA_MINVALUE), m_lastPointY(Geometry_Algorithm::SGA_MINVALUE)
{
}

ToolObject::Point ToolObject::getTransMousePoint(DrawArea* area, const MouseEventArgs& e) const
{
    Location p(e.x, e.y);
    CaptureTool* capture = area ? area->getCaptureTool() : nullptr;
    if (capture && capture->getIsCaptured() && capture->getCaptureSwitch())
        p = capture->getCapturePoint(getTransformClientImpl(), true);
    Geometry_Algorithm::translateGeometry(&p, getTransformClientImpl(), false);
    return Point(p.x, p.y);
}

double ToolObject::onePixel() const
{
    const TransformClientImpl* client = getTransformClientImpl();
    if (!client)
        return 1.0;
    Location a(0.0, 0.0);
    Location b(0.0, 1.0);
    Geometry_Algorithm::translateGeometry(&a, client, false);
    Geometry_Algorithm::translateGeometry(&b, client, false);
    return Geometry_Algorithm::cacPtDist(a.x, a.y, b.x, b.y, true);
}

void ToolObject::drawRubberBand(DrawArea* area)
{
    if (area && m_drawObject)
        m_drawObject->draw(area->getContextBack(), area->getContextFront());
}

void ToolObject::snapWithObject(DrawArea* area, const MouseEventArgs& e)
{
    CaptureTool* capture = area ? area->getCaptureTool() : nullptr;
    if (!capture || !capture->getCaptureSwitch())
        return;
    capture->setCaptureAttri(area, Location(e.x, e.y), m_drawObject, -2, 0, 0);
    if (capture->getIsCaptured())
        capture->drawCapture(area, false);
}

void ToolObject::onMouseMove(DrawArea* area, const MouseEventArgs& e)
{
    recordMouse(e);
    if (m_isNewObject || !m_drawObject)
        return;
    drawRubberBand(area);
    snapWithObject(area, e);
}

void ToolObject::onMouseDownDbl(DrawArea* area, const MouseEventArgs& e)
{
    recordMouse(e);
    if (e.button == MouseButtons_Left)
        submitDrawObject(area);
}

void ToolObject::initDrawObject(DrawArea* area, DrawObject* object)
{
    if (!object || !area)
        return;
    m_drawObject = object;
    m_isNewObject = false;
    object->setTool(this);
    object->setTransformClientImpl(getTransformClientImpl());
    GraphicsList* list = area->getGraphicsList();
    if (!list)
        return;
    const int type = object->getType();
    const bool label = type == DrawObjectType_Label || type == DrawObjectType_LabelPoint;
    object->setGraphicsProperties(label ? list->getLabelProperties() : list->getGraphicsProperties(), false);
    object->setSelected(true);
    object->setID(GenerateID::getIDFromTime());
    DrawLayer* layer = list->getActiveLayer();
    if (!layer)
        return;
    object->setDrawLayer(layer);
    layer->addFirst(object, true, false);
    layer->setActiveObject(object);
}

namespace {

// A finished object no longer follows the tool's cursor, nor does its
// snapshot in the history carry a tool that may be gone by the time it is
// replayed.
void toolBaseRecordAdd(GraphicsList* list, DrawObject* object)
{
    object->setTool(nullptr);
    CommondAdd* command = CommondFactory::createCommondAdd();
    command->addedObject()->add(object, true);
    list->addCommandToHistory(command);
}

} // namespace

void ToolObject::submitDrawObject(DrawArea* area)
{
    m_isNewObject = true;
    GraphicsList* list = area ? area->getGraphicsList() : nullptr;
    DrawLayer* layer = list ? list->getActiveLayer() : nullptr;
    DrawObject* object = layer ? layer->getActiveObject() : nullptr;
    if (object) {
        if (object->isValid()) {
            object->normalize();
            layer->insertToRTree(object);
            toolBaseRecordAdd(list, object);
            if (!object->getSelected())
                object->setSelected(true);
        } else {
            if (object == m_drawObject)
                m_drawObject = nullptr;
            layer->remove(object, false, true);
        }
    }
    if (area) {
        area->setDrawToolType(DrawToolType_Pointer);
        area->setRedraw(true);
    }
}

void ToolObject::reset(bool)
{
    m_isNewObject = true;
    m_lastPointX = Geometry_Algorithm::SGA_MINVALUE;
    m_lastPointY = Geometry_Algorithm::SGA_MINVALUE;
}

void ToolObject::discardDrawObject()
{
    if (m_isNewObject || !m_drawObject)
        return;
    DrawObject* object = m_drawObject;
    m_drawObject = nullptr;
    m_isNewObject = true;
    if (DrawLayer* layer = object->getDrawLayer())
        layer->remove(object, true, true);
}

ToolCacheObject::ToolCacheObject(int type) : ToolObject(type), m_drawObjectContainer(DrawObjectContainer::create()) {}

namespace {

// The list's objects placed in the cache layer leave it before the list
// destroys them, so the layer never frees them a second time.
void toolCacheReleaseList(DrawObjectContainer* objects, bool destroy)
{
    for (std::uint64_t i = 0; i < objects->getCount(); ++i) {
        DrawObject* object = objects->getObject(i);
        if (destroy && object && object->getDrawLayer())
            object->getDrawLayer()->remove(object, true, false);
    }
    objects->clear(destroy);
}

} // namespace

ToolCacheObject::~ToolCacheObject()
{
    delete m_drawObjectAppend;
    toolCacheReleaseList(m_drawObjectContainer, true);
    DrawObjectContainer::destroy(m_drawObjectContainer);
}

void ToolCacheObject::postProcessSubmit(DrawArea* area)
{
    if (area)
        area->setRedraw(true);
}

void ToolCacheObject::placeInCache(DrawArea* area, DrawObject* object)
{
    GraphicsList* list = area->getGraphicsList();
    object->setTool(this);
    object->setTransformClientImpl(getTransformClientImpl());
    object->setID(GenerateID::getIDFromTime());
    object->identityMatrix();
    if (!object->getGraphicsProperties())
        object->setGraphicsProperties(list->getGraphicsProperties(), false);
    if (DrawLayer* cache = list->getCacheLayer()) {
        object->setDrawLayer(cache);
        cache->addFirst(object, true, false);
        cache->setActiveObject(object);
    }
}

void ToolCacheObject::initDrawObjectCache(DrawArea* area, DrawObject* object)
{
    if (!object || !area || !area->getGraphicsList())
        return;
    setDrawObject(object);
    setisNewObject(false);
    placeInCache(area, object);
}

void ToolCacheObject::submitDrawObjectCache(DrawArea* area, bool copy, bool remove)
{
    if (remove)
        setisNewObject(true);
    GraphicsList* list = area ? area->getGraphicsList() : nullptr;
    DrawLayer* cache = list ? list->getCacheLayer() : nullptr;
    DrawObject* object = cache && cache->getCount() > 0 ? cache->getActiveObject() : nullptr;
    if (!object) {
        postProcessSubmit(area);
        return;
    }
    CommondAdd* command = CommondFactory::createCommondAdd();
    auto forget = [this, cache](DrawObject* gone) {
        if (getDrawObject() == gone)
            setDrawObject(nullptr);
        cache->remove(gone, true, true);
    };
    if (!object->isValid()) {
        forget(object);
    } else {
        object->normalize();
        if (copy) {
            if (DrawLayer* active = list->getActiveLayer()) {
                DrawObject* twin = object->clone();
                if (twin) {
                    twin->setTool(nullptr);
                    twin->setID(GenerateID::getIDFromTime());
                    twin->setDrawLayer(active);
                    active->addFirst(twin, true, true);
                    twin->setSelected(false);
                    command->addedObject()->add(twin, true);
                }
            }
            if (remove) {
                forget(object);
            } else {
                cache->insertToRTree(object);
                object->setSelected(false);
            }
        } else if (remove) {
            forget(object);
        } else {
            if (m_canUndo)
                command->addedObject()->add(object, true);
            cache->insertToRTree(object);
            object->setSelected(false);
        }
    }
    if (command->addedObject()->getCount() == 0)
        CommondFactory::destroyCommond(command);
    else
        list->addCommandToHistory(command);
    postProcessSubmit(area);
}

void ToolCacheObject::initDrawObjectContainerCache(DrawArea* area)
{
    GraphicsList* list = area ? area->getGraphicsList() : nullptr;
    DrawLayer* cache = list ? list->getCacheLayer() : nullptr;
    if (!cache)
        return;
    setisNewObject(false);
    for (std::uint64_t i = 0; i < m_drawObjectContainer->getCount(); ++i) {
        DrawObject* object = m_drawObjectContainer->getObject(i);
        std::uint64_t at = 0;
        if (!object || cache->findByPointer(object, at))
            continue;
        placeInCache(area, object);
    }
}

void ToolCacheObject::submitDrawObjectContainerCache(DrawArea* area, bool copy, bool remove)
{
    if (remove)
        setisNewObject(true);
    GraphicsList* list = area ? area->getGraphicsList() : nullptr;
    DrawLayer* cache = list ? list->getCacheLayer() : nullptr;
    if (!cache) {
        postProcessSubmit(area);
        return;
    }
    GenerateID::setRandSeed();
    CommondAdd* command = CommondFactory::createCommondAdd();
    for (std::uint64_t i = 0; i < m_drawObjectContainer->getCount();) {
        DrawObject* object = m_drawObjectContainer->getObject(i);
        if (!object) {
            ++i;
            continue;
        }
        std::uint64_t at = 0;
        const bool cached = cache->findByPointer(object, at);
        if (!object->isValid()) {
            if (cached) {
                // Destroyed objects leave the index with their list entry.
                cache->remove(object, true, true);
                if (getDrawObject() == object)
                    setDrawObject(nullptr);
                m_drawObjectContainer->remove(i, false);
                continue;
            }
            ++i;
            continue;
        }
        object->normalize();
        if (copy) {
            if (DrawLayer* active = list->getActiveLayer()) {
                if (DrawObject* twin = object->clone()) {
                    twin->setTool(nullptr);
                    twin->setID(GenerateID::getIDFromRand());
                    twin->setDrawLayer(active);
                    active->addFirst(twin, true, true);
                    twin->setSelected(false);
                    command->addedObject()->add(twin, true);
                }
            }
        }
        if (remove) {
            if (cached)
                cache->remove(object, true, true);
            else
                delete object;
            if (getDrawObject() == object)
                setDrawObject(nullptr);
            m_drawObjectContainer->remove(i, false);
            continue;
        }
        if (!copy && m_canUndo)
            command->addedObject()->add(object, true);
        cache->insertToRTree(object);
        object->setSelected(false);
        ++i;
    }
    if (command->addedObject()->getCount() == 0)
        CommondFactory::destroyCommond(command);
    else
        list->addCommandToHistory(command);
    postProcessSubmit(area);
}

void ToolCacheObject::reset(bool keep)
{
    ToolObject::reset(keep);
    m_canUndo = false;
    toolCacheReleaseList(m_drawObjectContainer, !keep);
    delete m_drawObjectAppend;
    m_drawObjectAppend = nullptr;
}

void ToolCacheObject::setLineProperty(DrawObject* object, const Color& color, double width, bool dashed)
{
    if (!object)
        return;
    LineProperties* line = nullptr;
    if (dashed) {
        DashLineProperties* dash = PropertyFactory::createDashLineProperties();
        double pattern[2] = {3.0, 3.0};
        dash->setDashPatternLength(2);
        dash->setDashPattern(pattern, false);
        line = dash;
    } else {
        line = PropertyFactory::createLineProperties();
    }
    line->setColor(color);
    line->setWidth(width);
    line->setUnitType(UintType_Pixel);
    GraphicsProperties* style = object->getGraphicsProperties()
                                    ? PropertyFactory::createGraphicsProperties(*object->getGraphicsProperties())
                                    : PropertyFactory::createGraphicsProperties();
    style->setLineProperties(line, true, false);
    object->setGraphicsProperties(style, true);
}

void ToolCacheObject::setFillProperty(DrawObject* object, const Color& color)
{
    if (!object)
        return;
    SolidFillProperties* fill = PropertyFactory::createSolidFillProperties();
    fill->setColor(color);
    GraphicsProperties* style = object->getGraphicsProperties()
                                    ? PropertyFactory::createGraphicsProperties(*object->getGraphicsProperties())
                                    : PropertyFactory::createGraphicsProperties();
    style->setFillProperties(fill, true, false);
    object->setGraphicsProperties(style, true);
}

void ToolCacheObject::setDrawObjectAppend(DrawObject* object, bool take)
{
    delete m_drawObjectAppend;
    m_drawObjectAppend = nullptr;
    if (!object)
        return;
    m_drawObjectAppend = take ? object : object->clone();
    if (!m_drawObjectAppend)
        return;
    m_drawObjectAppend->setTool(this);
    m_drawObjectAppend->setTransformClientImpl(getTransformClientImpl());
    m_drawObjectAppend->setSelected(false);
    m_drawObjectAppend->setID(GenerateID::getIDFromTime());
}

namespace {
struct ToolFactoryPlain : Tool {
    explicit ToolFactoryPlain(int type) : Tool(type) {}
};
struct ToolFactoryPlainObject : ToolObject {
    explicit ToolFactoryPlainObject(int type) : ToolObject(type) {}
};
} // namespace

Tool* ToolFactory::createTool() { return new ToolFactoryPlain(DrawToolType_Pointer); }
Tool* ToolFactory::createTool(int type) { return new ToolFactoryPlain(type); }
ToolObject* ToolFactory::createToolObject(int type) { return new ToolFactoryPlainObject(type); }
void ToolFactory::destroyTool(Tool* tool) { delete tool; }

} // namespace GraphicsKit
} // namespace Vel
