#ifndef VEL_GRAPHICSKIT_STYLES_PROPERTYFACTORY_H
#define VEL_GRAPHICSKIT_STYLES_PROPERTYFACTORY_H

#include <GraphicsKit/Enums/DrawEnums.h>
#include <GraphicsKit/Styles/FillProperties.h>
#include <GraphicsKit/Styles/GraphicsProperties.h>
#include <GraphicsKit/Styles/LineProperties.h>
#include <GraphicsKit/Styles/PatternProperties.h>

namespace Vel {
namespace GraphicsKit {

// The only maker and releaser of style objects. A made object belongs to
// the caller until a holder takes it; copies take their sub-properties
// from the pools while the switch is on.
class PropertyFactory {
public:
    static GraphicsProperties* createGraphicsProperties();
    static GraphicsProperties* createGraphicsProperties(DrawProperty drawProperty);
    static GraphicsProperties* createGraphicsProperties(const GraphicsProperties& source);
    static ShadowProperties* createShadowProperties();
    static ShadowProperties* createShadowProperties(const ShadowProperties& source);
    static GraphicsShadowProperties* createGraphicsShadowProperties();
    static GraphicsShadowProperties* createGraphicsShadowProperties(const GraphicsShadowProperties& source);
    static LabelProperties* createLabelProperties();
    static LabelProperties* createLabelProperties(DrawProperty drawProperty);
    static LabelProperties* createLabelProperties(const LabelProperties& source);
    static LabelAdvanceProperties* createLabelAdvanceProperties();
    static LabelAdvanceProperties* createLabelAdvanceProperties(const LabelAdvanceProperties& source);

    static LineProperties* createLineProperties();
    static LineProperties* createLineProperties(LineStyle lineStyle);
    static LineCapProperties* createLineCapProperties();
    static LineCapProperties* createLineCapProperties(LineStyle lineStyle);
    static DashLineProperties* createDashLineProperties();
    static DashLineProperties* createDashLineProperties(const DashLineProperties& source);
    static DashLineCapProperties* createDashLineCapProperties();

    static FillProperties* createFillProperties(FillStyle fillStyle);
    static SolidFillProperties* createSolidFillProperties();
    static SolidFillProperties* createSolidFillProperties(FillStyle fillStyle);
    static GradientFillProperties* createGradientFillProperties();
    static GradientFillProperties* createGradientFillProperties(FillStyle fillStyle);
    static RadialFillProperties* createRadialFillProperties();
    static TextureFillProperties* createTextureFillProperties();

    static PatternProperties* createPatternProperties();
    // The line set as setLineProperties does with the pool flag.
    static PatternProperties* createPatternProperties(LineProperties* line, bool adopt);
    static PatternProperties* createPatternProperties(const PatternProperties& source);

    // Null is ignored. subPropertiesPooled false: the line, the fill, the pattern
    // with its line and a shadow-with-graphics' shadow go too, each once.
    // True: only the object (its destructor releases its sub-properties
    // while the switch is off).
    static void destroyProperties(GraphicsProperties* properties, bool subPropertiesPooled);
    // A dash line with caps is passed as its cap part.
    static void destroyProperties(LineProperties* properties);
    static void destroyProperties(FillProperties* properties);
    static void destroyProperties(PatternProperties* properties, bool subPropertiesPooled);

    PropertyFactory() = delete;
};

} // namespace GraphicsKit
} // namespace Vel

#endif
