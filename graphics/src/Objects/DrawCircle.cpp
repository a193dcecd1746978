/*
 * Provides copying and path building for circles and ellipses, and works out a circle's extent
 * from its two stored points, the centre and a point at radius distance. Both makePath methods
 * stop before DoDrawObject if the context or geometry is not ready.
 */
#include <GraphicsKit/Objects/DrawCircle.h>
#include <GraphicsKit/Objects/DrawEllipse.h>

#include <GraphicsKit/Geometry/Geometry_Algorithm.h>
#include <GraphicsKit/Paint/DoDrawObject.h>

#include <Geometries/LineString.h>

namespace Vel {
namespace GraphicsKit {

using Geometries::LineString;

DrawObject* DrawCircle::clone() const
{
    auto* copy = new DrawCircle();
    fillDrawObjectFields(copy);
    return copy;
}

Extent DrawCircle::getExtent() const
{
    Extent extent;
    const Geometry* own = getGeometry();
    if (!own)
        return extent;
    Geometries::GeoVectorT<const LineString*> lines;
    Geometry_Algorithm::geometry2LineStringAryConst(own, lines);
    const bool turned = !Matrix::Equals(getMatrix(), Matrix::Identity());
    Extent grown;
    for (const LineString* line : lines) {
        // One incomplete circle discards what was gathered so far and gives a default extent for
        // the whole object.
        if (!line || line->getPointsCount() < 2)
            return Extent();
        const Point& c = line->getPoint(0);
        const double r = Geometry_Algorithm::cacPtDist(c, line->getPoint(1), true);
        Point corners[4] = {Point(c.getX() - r, c.getY() - r), Point(c.getX() + r, c.getY() - r),
                            Point(c.getX() + r, c.getY() + r), Point(c.getX() - r, c.getY() + r)};
        for (Point& p : corners) {
            // The corners of the enclosing square are transformed, not the circle, so a turned
            // circle can get a loose extent: radius 1 turned by 45 degrees reaches about 1.41 each
            // way.
            if (turned)
                Geometry_Algorithm::transformGeometry(getMatrix(), &p);
            grown.expandToInclude(Location(p.getX(), p.getY()));
        }
    }
    return grown;
}

bool DrawCircle::makePath(Context_Vel* context, Geometry* geometry) const
{
    return pathContextReady(context, geometry) && DoDrawObject::makeCirclePath(context, geometry);
}

DrawObject* DrawEllipse::clone() const
{
    auto* copy = new DrawEllipse();
    fillDrawObjectFields(copy);
    return copy;
}

bool DrawEllipse::makePath(Context_Vel* context, Geometry* geometry) const
{
    // Unlike the circle, the ellipse also hands its matrix to the path builder.
    return pathContextReady(context, geometry) && DoDrawObject::makeEllipsePath(context, geometry, getMatrix());
}

} // namespace GraphicsKit
} // namespace Vel
