#ifndef VEL_GEOMETRIES_ENVELOPE_H
#define VEL_GEOMETRIES_ENVELOPE_H

// Axis-aligned bounding rectangle: a minimum and a maximum corner.
// The empty envelope has its minimum at +DBL_MAX and its maximum at -DBL_MAX,
// so that the first point included sets both corners. Nothing keeps an
// envelope normalised; isValid tells.

#include <cfloat>

#include <Geometries/Point.h>

namespace Vel {
namespace Geometries {

class PointZ;
class Polygon;

class Envelope {
public:
    Envelope() : m_min(DBL_MAX, DBL_MAX), m_max(-DBL_MAX, -DBL_MAX) {}
    Envelope(const Point& min, const Point& max) : m_min(min), m_max(max) {}
    Envelope(double minX, double minY, double maxX, double maxY) : m_min(minX, minY), m_max(maxX, maxY) {}
    Envelope(const Envelope& other) = default;
    Envelope& operator=(const Envelope& other) = default;
    ~Envelope() = default;

    // A new empty envelope on the heap; free it with destroy.
    static Envelope* create();
    // Deletes the envelope and nulls the pointer; a null pointer is left alone.
    static void destroy(Envelope*& envelope);

    const Point& getMin() const { return m_min; }
    const Point& getMax() const { return m_max; }
    void setMin(const Point& p) { m_min = p; }
    void setMax(const Point& p) { m_max = p; }
    void setMin(double x, double y) { m_min = Point(x, y); }
    void setMax(double x, double y) { m_max = Point(x, y); }

    double getMinX() const { return m_min.getX(); }
    double getMinY() const { return m_min.getY(); }
    double getMaxX() const { return m_max.getX(); }
    double getMaxY() const { return m_max.getY(); }
    void setMinX(double v) { m_min.setX(v); }
    void setMinY(double v) { m_min.setY(v); }
    void setMaxX(double v) { m_max.setX(v); }
    void setMaxY(double v) { m_max.setY(v); }

    double getWidth() const { return getMaxX() - getMinX(); }
    double getHeight() const { return getMaxY() - getMinY(); }
    double getAera() const { return (getMaxY() - getMinY()) * (getMaxX() - getMinX()); }

    void expandToInclude(const Point& p)
    {
        if (m_min.getX() > p.getX()) m_min.setX(p.getX());
        if (m_min.getY() > p.getY()) m_min.setY(p.getY());
        if (p.getX() > m_max.getX()) m_max.setX(p.getX());
        if (p.getY() > m_max.getY()) m_max.setY(p.getY());
    }
    void expandToInclude(const PointZ& p);
    // Includes the other's corners; an empty other envelope adds nothing.
    void expandToInclude(const Envelope& other);
    void expandBy(double dx, double dy);
    void expandBy(double d) { expandBy(d, d); }

    // Closed tests: equal sides count.
    bool contain(const Envelope& other) const
    {
        return other.getMinX() >= getMinX() && other.getMinY() >= getMinY() && getMaxX() >= other.getMaxX()
            && getMaxY() >= other.getMaxY();
    }
    bool contain(const Point& p) const { return contain(p.getX(), p.getY()); }
    bool contain(double x, double y) const
    {
        return getMinX() <= x && x <= getMaxX() && getMinY() <= y && y <= getMaxY();
    }
    // Touching counts as intersecting.
    bool intersect(const Envelope& other) const
    {
        return !(other.getMinX() > getMaxX() || getMinY() > other.getMaxY() || getMinX() > other.getMaxX()
            || other.getMinY() > getMaxY());
    }
    static bool Intersection(const Envelope& a, const Envelope& b) { return a.intersect(b); }
    // Overlap rectangle; invalid (min above max) when the envelopes are disjoint.
    Envelope intersection(const Envelope& other) const;
    void normalize();
    // New polygon owned by the caller (release with GeometryFactory::destoryGeometry).
    Polygon* toPolygon() const;
    // Region code for clipping: 1 left, 4 right, 8 below, 2 above.
    int outcode(const Point& p) const;
    void reset();
    bool isValid() const { return !(getMinX() > getMaxX()) && !(getMinY() > getMaxY()); }

    static bool Equal(const Envelope& a, const Envelope& b);
    // Each coordinate difference strictly below the tolerance.
    static bool Equal2(const Envelope& a, const Envelope& b, double tolerance);

private:
    Point m_min;
    Point m_max;
};

} // namespace Geometries
} // namespace Vel

#endif
