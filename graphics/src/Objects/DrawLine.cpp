/*
 * Draws a line string and supplies the geometry shown while a tool is still adding to it.
 * getDrawGeometry starts from a clone of the stored line and, depending on the active tool,
 * extends it to the mouse or first adds the mouse point to the stored line for good. A new line
 * may hold two coincident points as a placeholder, and the second gives way to the first real
 * vertex.
 */
#include <GraphicsKit/Objects/DrawLine.h>

#include <GraphicsKit/Geometry/Geometry_Algorithm.h>
#include <GraphicsKit/Paint/DoDrawObject.h>
#include <GraphicsKit/Styles/GraphicsProperties.h>
#include <GraphicsKit/Styles/LineProperties.h>
#include <GraphicsKit/Tools/ToolLine.h>
#include <GraphicsKit/Tools/ToolLineFluent.h>

#include <Geometries/GeometryFactory.h>

namespace Vel {
namespace GraphicsKit {

using Geometries::GeometryFactory;
using Geometries::LineString;

namespace {

LineString* drawLineSegment(const Geometries::Point& from, const Geometries::Point& to)
{
    LineString* line = GeometryFactory::createLineString();
    line->appendPoint(from);
    line->appendPoint(to);
    return line;
}

// A line string of the geometry with at least one vertex, or null.
LineString* drawLineSingle(Geometries::Geometry* geometry)
{
    if (!geometry)
        return nullptr;
    const auto t = geometry->getGeometryType();
    if (t != Geometries::GeometryType_LineString && t != Geometries::GeometryType_LinearRing)
        return nullptr;
    auto* line = static_cast<LineString*>(geometry);
    return line->getPointsCount() ? line : nullptr;
}

} // namespace

DrawLine::DrawLine(double x1, double y1, double x2, double y2)
{
    setGeometry(drawLineSegment(Point(x1, y1), Point(x2, y2)), true);
}

DrawLine::DrawLine(const Point& from, const Point& to) { setGeometry(drawLineSegment(from, to), true); }

void DrawLine::init(const Point& from, const Point& to) { setGeometry(drawLineSegment(from, to), true); }

DrawObject* DrawLine::clone() const
{
    auto* copy = new DrawLine();
    fillDrawObjectFields(copy);
    return copy;
}

Extent DrawLine::getExtent() const
{
    Extent extent = DrawObject::getExtent();
    const GraphicsProperties* style = getGraphicsProperties();
    const LineProperties* line = style ? style->getLineProperties() : nullptr;
    // Written as a negated comparison so that a NaN width is turned away along with zero and
    // negative ones.
    if (!line || !(line->getWidth() > 0.0))
        return extent;
    const double half = line->getWidth() * 0.5;
    // Only a flat extent is widened. A line from (0, 5) to (10, 5) with width 4 yields y from 3 to
    // 7 and keeps x from 0 to 10. If both sizes are zero, only the height grows.
    if (extent.getHeight() == 0.0) {
        extent.setMinY(extent.getMinY() - half);
        extent.setMaxY(extent.getMaxY() + half);
    } else if (extent.getWidth() == 0.0) {
        extent.setMinX(extent.getMinX() - half);
        extent.setMaxX(extent.getMaxX() + half);
    }
    return extent;
}

bool DrawLine::isValid(const Geometry* geometry) const
{
    // Longer lines are not checked for coincident vertices.
    return everyLineString(geometry, [](const LineString* line) {
        // Two vertices must differ, and an empty or one-point line fails.
        return line->getPointsCount() > 2
               || (line->getPointsCount() == 2 && !(line->getStart() == line->getEnd()));
    });
}

bool DrawLine::makePath(Context_Vel* context, Geometry* geometry) const
{
    return pathContextReady(context, geometry) && DoDrawObject::makePolylinePath(context, geometry);
}

Geometries::Geometry* DrawLine::getDrawGeometry() const
{
    Geometry* own = getGeometry();
    if (!own)
        return nullptr;
    // Each return below hands the caller a geometry of its own, never the stored one.
    Geometry* copy = own->clone();
    Tool* tool = getTool();
    if (!tool)
        return copy;
    Point mouse = toolMapLocation();
    const DrawToolType type = tool->getType();
    LineString* band = drawLineSingle(copy);
    if (type == DrawToolType_LineFluent) {
        auto* fluent = dynamic_cast<ToolLineFluent*>(tool);
        LineString* grown = drawLineSingle(own);
        if (fluent && band && grown) {
            const double step = fluent->getStep();
            // The threshold is the step squared: with a step of 5, a mouse 3 across and 4 up from
            // the last vertex gives 25 and is just far enough. A nearer mouse falls through and
            // only stretches the preview.
            if (Geometry_Algorithm::cacPtDist(band->getEnd(), mouse, false) >= step * step) {
                // The tool starts a line with two coincident points; the
                // first vertex streamed in takes the second one's place.
                if (grown->getPointsCount() > 1 && grown->getPoint(0) == grown->getPoint(1))
                    grown->erase(grown->getPoints().end() - 1);
                // This grows the stored line, although the method is const, so asking for the draw
                // geometry is what records the stroke.
                grown->appendPoint(mouse);
                // The first clone predates the new vertex, so it is dropped and a fresh one
                // returned. band pointed into it and must not be used after this.
                GeometryFactory::destoryGeometry(copy);
                return grown->clone();
            }
        }
    } else if (type == DrawToolType_Polyline) {
        if (auto* line = dynamic_cast<ToolLine*>(tool))
            line->getTruePoint(mouse);
    } else {
        return copy;
    }
    if (!band)
        return copy;
    // The same placeholder rule applied to the preview: [A, A] becomes [A, mouse], while [A, B]
    // becomes [A, B, mouse]. The stored line is not changed.
    if (band->getPointsCount() > 1 && band->getPoint(0) == band->getPoint(1))
        band->erase(band->getPoints().end() - 1);
    band->appendPoint(mouse);
    return copy;
}

} // namespace GraphicsKit
} // namespace Vel
