#ifndef VEL_GEOMETRIES_ENVELOPECORNERS_H
#define VEL_GEOMETRIES_ENVELOPECORNERS_H

// The corners of an envelope growing point by point, held as plain numbers
// so that they stay in registers instead of being stored per point: the
// comparisons of Envelope::expandToInclude, so the corners are those an
// Envelope grown over the same points gives, bit for bit, and a coordinate
// that does not compare is left out alike. Starts empty (minimum at
// +DBL_MAX, maximum at -DBL_MAX), as Envelope does.

#include <cfloat>

#include <Geometries/Envelope.h>

namespace Vel {
namespace Geometries {

struct EnvelopeCorners {
    double minX = DBL_MAX;
    double minY = DBL_MAX;
    double maxX = -DBL_MAX;
    double maxY = -DBL_MAX;

    void include(double x, double y)
    {
        if (minX > x)
            minX = x;
        if (minY > y)
            minY = y;
        if (x > maxX)
            maxX = x;
        if (y > maxY)
            maxY = y;
    }
    bool contain(double x, double y) const { return minX <= x && x <= maxX && minY <= y && y <= maxY; }
    bool isEmpty() const { return minX == DBL_MAX && minY == DBL_MAX && maxX == -DBL_MAX && maxY == -DBL_MAX; }
    // Envelope::expandToInclude(const Envelope&): an empty one adds
    // nothing, any other has both of its corners included.
    void include(const EnvelopeCorners& other)
    {
        if (other.isEmpty())
            return;
        include(other.minX, other.minY);
        include(other.maxX, other.maxY);
    }
    Envelope envelope() const { return Envelope(minX, minY, maxX, maxY); }
};

} // namespace Geometries
} // namespace Vel

#endif
