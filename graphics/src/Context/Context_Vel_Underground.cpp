/*
 * Keeps process-wide drawing state: two resolutions, an epsilon, the arrow cap shapes and the
 * property pool manager. Resolutions and caps are set up on first use through undergroundStarted,
 * whereas the pool manager is created separately when first asked for. The rest equips a context
 * with a background image context, font options and label properties, stored in the context
 * itself. The shared state has no locking.
 */
#include <GraphicsKit/Context/Context_Vel_Underground.h>

#include <GraphicsKit/Context/DrawContext.h>
#include <GraphicsKit/Styles/PropertyFactory.h>
#include <GraphicsKit/Styles/PropertyPool.h>

#include <DisplayHost/Screen.h>

#include <Geometries/GeometryFactory.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>

#include <cairo.h>

#include <new>

namespace Vel {
namespace GraphicsKit {

namespace {

// The pointers are owned by this state but it has no destructor, so they live until destroyAll
// frees them.
struct UndergroundState {
    bool started = false;
    double screenDpi = 1.0;
    double cartoDpi = 1.0;
    double epsilon = 1.0;
    Geometries::Polygon* arrowCap1 = nullptr;
    Geometries::Polygon* arrowCap2 = nullptr;
    PropertyPoolManage* pools = nullptr;
};

UndergroundState& undergroundState()
{
    static UndergroundState state;
    return state;
}

// What the library's load would have done, run on the first use of a
// resolution or a cap instead, so no other library's start-up order counts.
UndergroundState& undergroundStarted()
{
    UndergroundState& state = undergroundState();
    if (!state.started) {
        // Set before the set-up runs, so that a getter reached from within it would not start it a
        // second time.
        state.started = true;
        Context_Vel_Underground::initialAll();
    }
    return state;
}

Geometries::Polygon* undergroundCap(std::initializer_list<std::pair<double, double>> points)
{
    Geometries::LinearRing* ring = Geometries::GeometryFactory::createLinearRing();
    for (const auto& point : points)
        ring->appendPoint(point.first, point.second);
    return Geometries::GeometryFactory::createPolygon(ring, true);
}

// Takes the pointer by reference so the owner's field ends up null, which lets
// initialArrowCapGeometry build the cap again.
void undergroundDestroyCap(Geometries::Polygon*& cap)
{
    Geometries::Geometry* geometry = cap;
    Geometries::GeometryFactory::destoryGeometry(geometry);
    cap = nullptr;
}

} // namespace

void Context_Vel_Underground::initialAll()
{
    undergroundState().started = true;
    initialCartoDpi();
    initialArrowCapGeometry();
}

// The started flag stays set, so caps are not rebuilt on the next use: getArrowCapGeometry returns
// null until initialAll is called again. The pool manager does come back on demand.
void Context_Vel_Underground::destroyAll()
{
    UndergroundState& state = undergroundState();
    undergroundDestroyCap(state.arrowCap1);
    undergroundDestroyCap(state.arrowCap2);
    // Pointer kept while the pools go: their members' destructors read the
    // switch of this manager.
    destroy(state.pools);
    state.pools = nullptr;
}

void Context_Vel_Underground::destroy(PropertyPoolManage* manager) { delete manager; }

// Releases raw memory without running a destructor, so the block must come from the global
// operator new and hold nothing that needs one. A pointer typed as PropertyPoolManage picks the
// overload above instead.
void Context_Vel_Underground::destroy(void* block) { ::operator delete(block); }

// Despite the name, the value is in pixels per millimetre: a screen with 96 pixels to the inch
// gives 96 / 25.4, about 3.78.
double Context_Vel_Underground::initialScreenCartoDpi()
{
    UndergroundState& state = undergroundState();
    state.screenDpi = DisplayHost::Screen::pixelsPerMillimetre();
    return state.screenDpi;
}

// Resets both resolutions to the screen's, so a value set earlier with setCartoDpi is lost.
double Context_Vel_Underground::initialCartoDpi()
{
    UndergroundState& state = undergroundState();
    state.cartoDpi = initialScreenCartoDpi();
    return state.cartoDpi;
}

double Context_Vel_Underground::getScreenCartoDpi() { return undergroundStarted().screenDpi; }

double Context_Vel_Underground::getCartoDpi() { return undergroundStarted().cartoDpi; }

// Goes through undergroundStarted so that set-up is over before the value is stored; otherwise the
// first getter would run it and overwrite the value with the screen's.
void Context_Vel_Underground::setCartoDpi(double dpi) { undergroundStarted().cartoDpi = dpi; }

double Context_Vel_Underground::getEpsilon() { return undergroundStarted().epsilon; }

void Context_Vel_Underground::setEpsilon(double epsilon) { undergroundStarted().epsilon = epsilon; }

// Returns how many pixels one unit covers: its length in millimetres times the chosen resolution.
// At 4 pixels per millimetre a centimetre gives 10 * 4 = 40. Pixels return 1 at once, whatever the
// resolution.
double Context_Vel_Underground::getWorld2Display(UnitType unit, bool useCartoDpi)
{
    double millimetres = 25.4; // inches, the unknown kind and any unlisted value
    switch (unit) {
    case UintType_Pixel: return 1.0;
    case UintType_Point: millimetres = 0.3527777777777778; break;
    case UintType_Document: millimetres = 0.08466666666666667; break;
    case UintType_Millimeter: millimetres = 1.0; break;
    case UintType_Centimeter: millimetres = 10.0; break;
    case UnitType_Meter: millimetres = 1000.0; break;
    case UnitType_Kilometer: millimetres = 1000000.0; break;
    case UnitType_Degree: millimetres = 111319490.79; break;
    default: break;
    }
    const UndergroundState& state = undergroundStarted();
    return millimetres * (useCartoDpi ? state.cartoDpi : state.screenDpi);
}

// Caps that exist are left in place, so a repeated call leaks nothing and pointers already handed
// out stay valid.
void Context_Vel_Underground::initialArrowCapGeometry()
{
    UndergroundState& state = undergroundState();
    if (!state.arrowCap1)
        state.arrowCap1 = undergroundCap({{-4, -4}, {4, 0}, {-4, 4}});
    if (!state.arrowCap2)
        state.arrowCap2 = undergroundCap({{-4, -4}, {-4, 0}, {4, 0}, {4, 0}, {-4, 0}, {-4, 4}});
}

// The caps remain owned by the shared state; callers must not free them or use them after
// destroyAll. Kinds other than 1 and 2 have no shape.
Geometries::Geometry* Context_Vel_Underground::getArrowCapGeometry(unsigned char kind)
{
    UndergroundState& state = undergroundStarted();
    switch (kind) {
    case 1: return state.arrowCap1;
    case 2: return state.arrowCap2;
    default: return nullptr;
    }
}

namespace {

// Line and fill of a new default kind, the context's own (not pooled).
LabelAdvanceProperties* undergroundLabelAdvance()
{
    LabelAdvanceProperties* label = PropertyFactory::createLabelAdvanceProperties();
    label->setLineProperties(PropertyFactory::createLineProperties(), true, false);
    label->setFillProperties(PropertyFactory::createSolidFillProperties(), true, false);
    return label;
}

} // namespace

// Creates the background on the first call and returns the same one afterwards with its current
// path dropped, so leftovers of earlier drawing do not join the next shape. The size is fixed at
// creation, with fractions cut off: a width of 200.9 gives 200.
Context_Vel* Context_Vel_Underground::getImageContextFromBackgroud(Context_Vel* context)
{
    if (!context)
        return nullptr;
    if (Context_Vel* background = context->backgroundContext) {
        if (background->cairo)
            cairo_new_path(background->cairo);
        return background;
    }
    const int width = static_cast<int>(context->width);
    const int height = static_cast<int>(context->height);
    Context_Vel* background = DrawContext::createContext(SurfaceType_Image, width, height, 0, nullptr);
    // An image surface of the size cannot be made: no background, as no
    // failure is reported here.
    if (!background)
        return nullptr;
    context->backgroundContext = background;
    // Both contexts get equal font settings, so that text measured on one matches text drawn on
    // the other.
    for (Context_Vel* each : {context, background}) {
        if (each->cairo)
            cairo_set_font_options(each->cairo, static_cast<cairo_font_options_t*>(getFontOptions(each)));
    }
    for (Context_Vel* each : {context, background}) {
        // Properties a context already has are kept; each context gets its own set, not a shared
        // one.
        if (!each->labelAdvanceProperties)
            each->labelAdvanceProperties = undergroundLabelAdvance();
    }
    cairo_new_path(background->cairo);
    return background;
}

// Built once per context and cached there, so callers must not destroy the result. With hinting
// and metric rounding off, glyph shapes and advances are not snapped to whole pixels, and text
// keeps its proportions at different scales.
void* Context_Vel_Underground::getFontOptions(Context_Vel* context)
{
    if (!context)
        return nullptr;
    if (!context->fontOptions) {
        context->fontOptions = cairo_font_options_create();
        cairo_font_options_set_hint_style(context->fontOptions, CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_hint_metrics(context->fontOptions, CAIRO_HINT_METRICS_OFF);
    }
    return context->fontOptions;
}

// Gives null until getImageContextFromBackgroud has created the background, even if the context
// already carries label properties.
LabelAdvanceProperties* Context_Vel_Underground::getLabelAdvanceProperties(Context_Vel* context)
{
    if (!context || !context->backgroundContext)
        return nullptr;
    return context->labelAdvanceProperties;
}

// Uses the plain state, so asking for the pools does not trigger the screen query or the building
// of caps. While destroyAll deletes the manager, this still returns that same one; were the field
// cleared first, a call from a member's destructor would create a second.
PropertyPoolManage* Context_Vel_Underground::getPropertyPoolManager()
{
    UndergroundState& state = undergroundState();
    if (!state.pools)
        state.pools = new PropertyPoolManage();
    return state.pools;
}

} // namespace GraphicsKit
} // namespace Vel
