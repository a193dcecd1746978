/*
 * Defines the defaulted constructors, copy operations and destructors of RenderSimple and
 * RenderContext out of line, so code that uses these two types links to one set of definitions.
 */
#include <GraphicsKit/Paint/Render/RenderContext.h>
#include <GraphicsKit/Paint/Render/RenderSimple.h>

namespace Vel {
namespace GraphicsKit {

RenderSimple::RenderSimple() = default;
RenderSimple::RenderSimple(const RenderSimple&) = default;
RenderSimple& RenderSimple::operator=(const RenderSimple&) = default;
RenderSimple::~RenderSimple() = default;

RenderContext::RenderContext() = default;
RenderContext::RenderContext(const RenderContext&) = default;
RenderContext& RenderContext::operator=(const RenderContext&) = default;
RenderContext::~RenderContext() = default;

} // namespace GraphicsKit
} // namespace Vel
