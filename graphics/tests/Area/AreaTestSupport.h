#pragma once

// Test support of the interactive drawing: a drawing area over 400 x 300
// image contexts with a y-up view (map (x, y) is pixel (x, 300 - y)), the
// events a host sends, the vertices of drawn objects and the review PNG of
// the front context.

#include "../Document/DocumentTestSupport.h"

#include <GraphicsKit/Area/CaptureTool.h>
#include <GraphicsKit/Area/DrawArea.h>
#include <GraphicsKit/Geometry/Geometry_Algorithm.h>
#include <GraphicsKit/Tools/Tool.h>
#include <GraphicsKit/Undo/UndoManager.h>

#include <Geometries/LineString.h>
#include <Geometries/Polygon.h>

#include <utility>
#include <vector>

namespace AreaCheck {

using namespace Vel::GraphicsKit;
using Vel::Geometries::Point;
using RenderCheck::ContextPtr;

constexpr int areaWidth = 400;
constexpr int areaHeight = 300;

// The vertices of an object's line, or of its exterior ring.
inline std::vector<std::pair<double, double>> vertices(const DrawObject* object)
{
    std::vector<std::pair<double, double>> out;
    const Vel::Geometries::Geometry* g = object ? object->getGeometry() : nullptr;
    const Vel::Geometries::LineString* line = nullptr;
    if (g && g->getFlattenGeometryType() == Vel::Geometries::GeometryType_Polygon)
        line = static_cast<const Vel::Geometries::Polygon*>(g)->getExteriorRing();
    else
        line = dynamic_cast<const Vel::Geometries::LineString*>(g);
    if (line)
        for (std::uint64_t i = 0; i < line->getPointsCount(); ++i)
            out.emplace_back(line->getPoint(i).getX(), line->getPoint(i).getY());
    return out;
}

using Vertices = std::vector<std::pair<double, double>>;

class AreaFixture : public DocumentCheck::DocumentFixture {
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        back = RenderCheck::imageContext(areaWidth, areaHeight);
        front = RenderCheck::imageContext(areaWidth, areaHeight);
        area = DrawArea::create(&view);
        area->setContextBack(back.get());
        area->setContextFront(front.get());
    }
    void TearDown() override
    {
        DrawArea::destroy(area);
        area = nullptr;
        DocumentFixture::TearDown();
    }

    // Events in client pixels; the left button is 2.
    void press(double x, double y, int button = MouseButtons_Left)
    {
        area->drawArea_MouseDown(MouseEventArgs(button, x, y));
    }
    void move(double x, double y, int button = MouseButtons_Left)
    {
        area->drawArea_MouseMove(MouseEventArgs(button, x, y));
    }
    void release(double x, double y, int button = MouseButtons_Left)
    {
        area->drawArea_MouseUp(MouseEventArgs(button, x, y));
    }
    void doubleClick(double x, double y, int button = MouseButtons_Left)
    {
        area->drawArea_MouseDownDbl(MouseEventArgs(button, x, y));
    }
    // The same events at map points of the view.
    void pressAt(double x, double y, int button = MouseButtons_Left) { press(x, areaHeight - y, button); }
    void moveAt(double x, double y) { move(x, areaHeight - y); }
    void releaseAt(double x, double y, int button = MouseButtons_Left) { release(x, areaHeight - y, button); }
    void doubleAt(double x, double y) { doubleClick(x, areaHeight - y); }

    // An object put straight into the active layer, indexed, in the view.
    DrawObject* addObject(DrawObject* object)
    {
        layer()->add(object, true, true);
        object->setTransformClientImpl(&view);
        return object;
    }
    // Objects of every layer of the area's list.
    std::uint64_t objectCount() const
    {
        std::uint64_t count = 0;
        for (std::uint64_t i = 0; i < list()->getLayerCount(); ++i)
            count += list()->getLayer(i)->getCount();
        return count;
    }

    GraphicsList* list() const { return area->getGraphicsList(); }
    DrawLayer* layer() const { return list()->getActiveLayer(); }
    DrawObject* top() const { return layer()->getCount() ? layer()->getObject(0) : nullptr; }
    std::size_t history() const { return list()->getUndoManager()->getHistoryCount(); }
    // The objects of the active layer whose index rectangles meet the box.
    std::vector<DrawObject*> query(double minX, double minY, double maxX, double maxY) const
    {
        GraphicsKitVector<DrawObject*> found;
        layer()->select(Extent(minX, minY, maxX, maxY), found);
        return std::vector<DrawObject*>(found.begin(), found.end());
    }

    // Paints the drawing as the host does and keeps the front context.
    void review(const std::string& suffix = std::string())
    {
        area->setRedraw(true);
        area->eraseBkgnd();
        area->drawArea_Paint();
        RenderCheck::keepRender(front.get(), suffix);
    }

    ObjectCheck::FlipView view{static_cast<double>(areaHeight)};
    ContextPtr back;
    ContextPtr front;
    DrawArea* area = nullptr;
};

} // namespace AreaCheck
