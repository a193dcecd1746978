#ifndef VEL_GRAPHICSKIT_PAINT_RENDER_RENDERSIMPLE_H
#define VEL_GRAPHICSKIT_PAINT_RENDER_RENDERSIMPLE_H

#include <Geometries/Envelope.h>
#include <Geometries/Geometry.h>
#include <Geometries/Point.h>

namespace Vel {
namespace GraphicsKit {

struct Context_Vel;
class MapTransform;
// The layer symbolizer of the map libraries; only its pointer passes here.
class Symbolizer;

// A fast renderer that the map uses instead of the symbolizers for layers
// marked for simple drawing; the host control implements it and owns it.
// The map calls setMapTransform, setContext, setSymbolizer and beginRender,
// then one draw operation per feature by geometry type (points one by one
// through drawPoint), then endRender. Draw operations answer whether
// something was drawn.
class RenderSimple {
public:
    RenderSimple();
    RenderSimple(const RenderSimple& other);
    RenderSimple& operator=(const RenderSimple& other);
    virtual ~RenderSimple();

    virtual const char* getRendererName() = 0;
    virtual MapTransform* getMapTransform() = 0;
    virtual void setMapTransform(MapTransform* transform) = 0;
    virtual void setContext(Context_Vel* context) = 0;
    virtual void setSymbolizer(Symbolizer* symbolizer) = 0;
    virtual void beginRender() = 0;
    virtual bool drawLineGeometry(Geometries::Geometry* geometry) = 0;
    virtual bool drawPolygonGeometry(Geometries::Geometry* geometry) = 0;
    virtual bool drawPointGeometry(Geometries::Geometry* geometry) = 0;
    virtual bool drawPoint(Geometries::Point* point) = 0;
    virtual bool drawEnvelope(Geometries::Envelope* envelope) = 0;
    virtual void endRender() = 0;
};

} // namespace GraphicsKit
} // namespace Vel

#endif
