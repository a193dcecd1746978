#pragma once

// Test support of the drawing document: layers and lists owned by the test,
// filled squares with ids, the id order of a layer and whole-image equality.

#include "../Objects/ObjectTestSupport.h"

#include <GraphicsKit/Document/DrawLayerFactory.h>
#include <GraphicsKit/Document/GraphicsList.h>
#include <GraphicsKit/Objects/DrawObjectFactory.h>

#include <cairo.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace DocumentCheck {

using namespace Vel::GraphicsKit;
using Vel::Geometries::Point;

struct LayerRelease {
    void operator()(DrawLayer* layer) const { DrawLayerFactory::destroyDrawLayer(layer); }
};
using LayerPtr = std::unique_ptr<DrawLayer, LayerRelease>;
using GroupPtr = std::unique_ptr<GroupDrawLayer, LayerRelease>;

struct ListRelease {
    void operator()(GraphicsList* list) const { GraphicsList::destroy(list); }
};
using ListPtr = std::unique_ptr<GraphicsList, ListRelease>;

inline LayerPtr newLayer() { return LayerPtr(DrawLayerFactory::createDrawLayer()); }
inline ListPtr newList() { return ListPtr(GraphicsList::create()); }

// A filled square of the side with its lower left corner at (x, y).
inline DrawObject* square(double x, double y, double side, const Color& fill, std::int32_t id)
{
    DrawRectangle* r = DrawObjectFactory::createDrawRectangle(Point(x, y), Point(x + side, y + side));
    r->setGraphicsProperties(ObjectCheck::pixelStyle(fill, 1.0, &fill), true);
    r->setID(id);
    return r;
}

// The ids of the layer's objects from the top down.
inline std::vector<int> ids(const DrawLayer& layer)
{
    std::vector<int> out;
    for (std::uint64_t i = 0; i < layer.getCount(); ++i)
        out.push_back(layer.getObject(i)->getID());
    return out;
}

// Ids of a query result, sorted (queries answer in index order).
inline std::vector<int> sortedIds(const std::vector<DrawObject*>& objects)
{
    std::vector<int> out;
    for (DrawObject* o : objects)
        out.push_back(o->getID());
    std::sort(out.begin(), out.end());
    return out;
}

inline bool sameImage(Context_Vel* a, Context_Vel* b)
{
    cairo_surface_flush(a->surface);
    cairo_surface_flush(b->surface);
    const int h = cairo_image_surface_get_height(a->surface);
    const int stride = cairo_image_surface_get_stride(a->surface);
    return h == cairo_image_surface_get_height(b->surface) && stride == cairo_image_surface_get_stride(b->surface)
           && std::memcmp(cairo_image_surface_get_data(a->surface), cairo_image_surface_get_data(b->surface),
                          static_cast<std::size_t>(h * stride))
                  == 0;
}

class DocumentFixture : public ObjectCheck::ObjectFixture {
protected:
    void SetUp() override
    {
        ObjectFixture::SetUp();
        poolOff();
    }
};

} // namespace DocumentCheck
