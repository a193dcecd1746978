/*
 * Draws open and closed smooth curves through the stored points, with the same spline tension for
 * both. While a tool is active, the open curve's getDrawGeometry adds the mouse position to a
 * copy, so the preview changes and the stored points do not.
 */
#include <GraphicsKit/Objects/DrawCurve.h>

#include <GraphicsKit/Paint/DoDrawObject.h>

#include <Geometries/LineString.h>

namespace Vel {
namespace GraphicsKit {

namespace {

// The spline tension of both smooth kinds.
constexpr float kDrawCurveTension = 0.25f;

} // namespace

DrawObject* DrawCurve::clone() const
{
    auto* copy = new DrawCurve();
    fillDrawObjectFields(copy);
    return copy;
}

bool DrawCurve::makePath(Context_Vel* context, Geometry* geometry) const
{
    return pathContextReady(context, geometry) && DoDrawObject::makeCurvePath(context, geometry, kDrawCurveTension);
}

Geometries::Geometry* DrawCurve::getDrawGeometry() const
{
    if (!getGeometry())
        return nullptr;
    Geometry* copy = getGeometry()->clone();
    if (!getTool())
        return copy;
    // A geometry that is not a line string is returned as a plain copy, without the mouse point.
    auto* line = dynamic_cast<Geometries::LineString*>(copy);
    if (!line || line->getPointsCount() == 0)
        return copy;
    // A curve tool starts with two coincident points; the mouse replaces the second.
    if (line->getPointsCount() > 1 && line->getPoint(0) == line->getPoint(1))
        line->erase(line->getPoints().end() - 1);
    // Two equal starting points A, A thus become A, mouse, while A, B becomes A, B, mouse.
    line->appendPoint(toolMapLocation());
    return copy;
}

DrawObject* DrawCurveClosed::clone() const
{
    auto* copy = new DrawCurveClosed();
    fillDrawObjectFields(copy);
    return copy;
}

bool DrawCurveClosed::makePath(Context_Vel* context, Geometry* geometry) const
{
    return pathContextReady(context, geometry)
           && DoDrawObject::makeCurveClosedPath(context, geometry, kDrawCurveTension);
}

} // namespace GraphicsKit
} // namespace Vel
