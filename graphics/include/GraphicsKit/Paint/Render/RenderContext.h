#ifndef VEL_GRAPHICSKIT_PAINT_RENDER_RENDERCONTEXT_H
#define VEL_GRAPHICSKIT_PAINT_RENDER_RENDERCONTEXT_H

namespace Vel {
namespace GraphicsKit {

// A larger rendering interface that nothing in the system implements or
// calls; no operation of it is known, so it declares none.
class RenderContext {
public:
    RenderContext();
    RenderContext(const RenderContext& other);
    RenderContext& operator=(const RenderContext& other);
    virtual ~RenderContext();
};

} // namespace GraphicsKit
} // namespace Vel

#endif
