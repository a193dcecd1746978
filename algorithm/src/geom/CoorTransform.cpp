/*
 * Fits a map extent to the proportions of a client area and converts coordinates both ways between
 * the two. The fitting step widens the extent in place and derives the four scale factors, which
 * start at zero, so it has to run before a conversion and again whenever the extent or client size
 * changes. The conversions combine those factors with the extent's left and top edges, and whole
 * geometries go through them vertex by vertex.
 */
#include <Algorithm/geom/CoorTransform.h>

#include <climits>
#include <cmath>
#include <cstdint>

#include <Geometries/Envelope.h>
#include <Geometries/GeometryCollection.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>

#include "geom/GeometryVertexWalk.h"

namespace Vel {
namespace Algorithm {

using namespace Geometries;

namespace {

// Toward zero to a 32-bit integer; values beyond its range take its ends and
// NaN becomes 0 instead of an undefined conversion.
double truncateToInt32(double v)
{
    // Both range tests below are false for NaN, so without this test it would reach the integer
    // cast.
    if (std::isnan(v))
        return 0.0;
    if (v >= static_cast<double>(INT_MAX))
        return static_cast<double>(INT_MAX);
    if (v <= static_cast<double>(INT_MIN))
        return static_cast<double>(INT_MIN);
    return static_cast<double>(static_cast<std::int32_t>(v));
}

} // namespace

CoorTransform::CoorTransform()
    : m_mapExtent(nullptr), m_pixelWidth(0.0), m_pixelHeight(0.0), m_reversePixelWidth(0.0),
      m_reversePixelHeight(0.0), m_clientWidth(0.0), m_clientHeight(0.0), m_clientIntResult(false)
{
}

CoorTransform::~CoorTransform() {}

CoorTransform* CoorTransform::create()
{
    return new CoorTransform();
}

void CoorTransform::destroy(CoorTransform*& transform)
{
    delete transform;
    transform = nullptr;
}

bool CoorTransform::cacTransform()
{
    if (!m_mapExtent || m_clientWidth <= 0.0 || m_clientHeight <= 0.0)
        return false;
    // A reference, so the margins below change the extent itself. With extent 0..100 both ways and
    // a 200 by 100 client, scaleX is 0.5 and scaleY is 1; the margin is (1 * 200 - 100) / 2 = 50,
    // x becomes -50..150 and one pixel is one map unit on both axes.
    Envelope& e = *m_mapExtent;
    const double width = e.getWidth();
    const double height = e.getHeight();
    const double scaleX = width / m_clientWidth;
    const double scaleY = height / m_clientHeight;

    // The side that sets the scale stays; the other grows by equal margins.
    if (scaleX >= scaleY) {
        const double margin = (scaleX * m_clientHeight - height) / 2.0;
        e.setMinY(e.getMinY() - margin);
        e.setMaxY(e.getMaxY() + margin);
    } else {
        const double margin = (scaleY * m_clientWidth - width) / 2.0;
        e.setMinX(e.getMinX() - margin);
        e.setMaxX(e.getMaxX() + margin);
    }

    const double fittedWidth = e.getWidth();
    const double fittedHeight = e.getHeight();
    // An extent that is a single point has no side to grow from and stays zero wide and high; zero
    // factors then stand in for the divisions.
    m_pixelWidth = fittedWidth != 0.0 ? fittedWidth / m_clientWidth : 0.0;
    m_reversePixelWidth = fittedWidth != 0.0 ? m_clientWidth / fittedWidth : 0.0;
    m_pixelHeight = fittedHeight != 0.0 ? fittedHeight / m_clientHeight : 0.0;
    m_reversePixelHeight = fittedHeight != 0.0 ? m_clientHeight / fittedHeight : 0.0;
    return true;
}

void CoorTransform::transMapToClient(double x, double y, double& clientX, double& clientY)
{
    if (!m_mapExtent)
        return;
    // Client y runs downward from the top edge, hence the subtraction from the maximum y, while x
    // runs from the left edge. Without an extent the outputs keep whatever the caller put in them.
    clientX = (x - m_mapExtent->getMinX()) * m_reversePixelWidth;
    clientY = (m_mapExtent->getMaxY() - y) * m_reversePixelHeight;
    if (m_clientIntResult) {
        clientX = truncateToInt32(clientX);
        clientY = truncateToInt32(clientY);
    }
}

void CoorTransform::transClientToMap(double clientX, double clientY, double& x, double& y)
{
    if (!m_mapExtent)
        return;
    x = m_mapExtent->getMinX() + clientX * m_pixelWidth;
    y = m_mapExtent->getMaxY() - clientY * m_pixelHeight;
}

void CoorTransform::transform(Geometry* geometry, bool toClient)
{
    // Through the virtual conversions, so that a subclass's mapping applies.
    auto convert = [this, toClient](Point& p) {
        // Seeded with the vertex's own position, so that a conversion that returns early for lack
        // of an extent leaves the vertex where it was.
        double x = p.getX();
        double y = p.getY();
        if (toClient)
            transMapToClient(p.getX(), p.getY(), x, y);
        else
            transClientToMap(p.getX(), p.getY(), x, y);
        p.setX(x);
        p.setY(y);
    };
    detail::forEachVertex(geometry, convert);
}

} // namespace Algorithm
} // namespace Vel
