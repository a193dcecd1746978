#include <GraphicsKit/Styles/PropertyFactory.h>

#include <memory>

namespace Vel {
namespace GraphicsKit {

GraphicsProperties* PropertyFactory::createGraphicsProperties() { return new GraphicsProperties(); }

GraphicsProperties* PropertyFactory::createGraphicsProperties(DrawProperty drawProperty)
{
    return new GraphicsProperties(drawProperty);
}

GraphicsProperties* PropertyFactory::createGraphicsProperties(const GraphicsProperties& source)
{
    return source.clone(true);
}

ShadowProperties* PropertyFactory::createShadowProperties() { return new ShadowProperties(); }

ShadowProperties* PropertyFactory::createShadowProperties(const ShadowProperties& source)
{
    return new ShadowProperties(source, true);
}

GraphicsShadowProperties* PropertyFactory::createGraphicsShadowProperties() { return new GraphicsShadowProperties(); }

GraphicsShadowProperties* PropertyFactory::createGraphicsShadowProperties(const GraphicsShadowProperties& source)
{
    return new GraphicsShadowProperties(source, true);
}

LabelProperties* PropertyFactory::createLabelProperties() { return new LabelProperties(); }

LabelProperties* PropertyFactory::createLabelProperties(DrawProperty drawProperty)
{
    return new LabelProperties(drawProperty);
}

LabelProperties* PropertyFactory::createLabelProperties(const LabelProperties& source)
{
    return new LabelProperties(source, true);
}

LabelAdvanceProperties* PropertyFactory::createLabelAdvanceProperties() { return new LabelAdvanceProperties(); }

LabelAdvanceProperties* PropertyFactory::createLabelAdvanceProperties(const LabelAdvanceProperties& source)
{
    return new LabelAdvanceProperties(source, true);
}

LineProperties* PropertyFactory::createLineProperties() { return new LineProperties(); }

LineProperties* PropertyFactory::createLineProperties(LineStyle lineStyle) { return new LineProperties(lineStyle); }

LineCapProperties* PropertyFactory::createLineCapProperties() { return new LineCapProperties(); }

LineCapProperties* PropertyFactory::createLineCapProperties(LineStyle lineStyle)
{
    return new LineCapProperties(lineStyle);
}

DashLineProperties* PropertyFactory::createDashLineProperties() { return new DashLineProperties(); }

DashLineProperties* PropertyFactory::createDashLineProperties(const DashLineProperties& source)
{
    return new DashLineProperties(source);
}

DashLineCapProperties* PropertyFactory::createDashLineCapProperties() { return new DashLineCapProperties(); }

FillProperties* PropertyFactory::createFillProperties(FillStyle fillStyle) { return new FillProperties(fillStyle); }

SolidFillProperties* PropertyFactory::createSolidFillProperties() { return new SolidFillProperties(); }

SolidFillProperties* PropertyFactory::createSolidFillProperties(FillStyle fillStyle)
{
    return new SolidFillProperties(fillStyle);
}

GradientFillProperties* PropertyFactory::createGradientFillProperties() { return new GradientFillProperties(); }

GradientFillProperties* PropertyFactory::createGradientFillProperties(FillStyle fillStyle)
{
    return new GradientFillProperties(fillStyle);
}

RadialFillProperties* PropertyFactory::createRadialFillProperties() { return new RadialFillProperties(); }

TextureFillProperties* PropertyFactory::createTextureFillProperties() { return new TextureFillProperties(); }

PatternProperties* PropertyFactory::createPatternProperties() { return new PatternProperties(); }

PatternProperties* PropertyFactory::createPatternProperties(LineProperties* line, bool adopt)
{
    return new PatternProperties(line, adopt, true);
}

PatternProperties* PropertyFactory::createPatternProperties(const PatternProperties& source)
{
    return new PatternProperties(source, true);
}

void PropertyFactory::destroyProperties(GraphicsProperties* properties, bool subPropertiesPooled)
{
    if (!properties)
        return;
    if (!subPropertiesPooled) {
        // Taken out first, so the object's own destructor finds nothing to
        // release a second time.
        LineProperties* line = properties->m_lineProperties;
        FillProperties* fill = properties->m_fillProperties;
        PatternProperties* pattern = properties->m_patternProperties;
        properties->m_lineProperties = nullptr;
        properties->m_fillProperties = nullptr;
        properties->m_patternProperties = nullptr;
        if (pattern && pattern->m_lineProperties == line)
            pattern->m_lineProperties = nullptr;
        ShadowProperties* shadow = nullptr;
        if (properties->getDrawProperty() == DrawProperty_ShadowSelf) {
            if (auto* shadowed = dynamic_cast<GraphicsShadowProperties*>(properties)) {
                shadow = shadowed->m_shadowProperties;
                shadowed->m_shadowProperties = nullptr;
            }
        }
        destroyProperties(line);
        destroyProperties(fill);
        destroyProperties(pattern, false);
        destroyProperties(shadow, false);
    }
    delete properties;
}

void PropertyFactory::destroyProperties(LineProperties* properties) { delete properties; }

void PropertyFactory::destroyProperties(FillProperties* properties) { delete properties; }

void PropertyFactory::destroyProperties(PatternProperties* properties, bool subPropertiesPooled)
{
    if (!properties)
        return;
    if (!subPropertiesPooled) {
        LineProperties* line = properties->m_lineProperties;
        properties->m_lineProperties = nullptr;
        delete line;
    }
    delete properties;
}

} // namespace GraphicsKit
} // namespace Vel
