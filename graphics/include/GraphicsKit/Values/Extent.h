#ifndef VEL_GRAPHICSKIT_VALUES_EXTENT_H
#define VEL_GRAPHICSKIT_VALUES_EXTENT_H

#include <GraphicsKit/Values/Location.h>

namespace Vel {
namespace GraphicsKit {

// An axis-parallel rectangle of the drawing layer: minimum corner, then
// maximum corner. Empty is (+DBL_MAX, +DBL_MAX)-(-DBL_MAX, -DBL_MAX); nothing
// keeps the corners in order, normalize restores it on request.
class Extent {
public:
    Extent();
    Extent(const Location& min, const Location& max);
    Extent(double minX, double minY, double maxX, double maxY);

    static Extent* createExtent();
    static Extent* createExtent(const Location& min, const Location& max);
    static Extent* createExtent(double minX, double minY, double maxX, double maxY);
    static void destroy(Extent* extent);

    const Location& getMin() const { return m_min; }
    const Location& getMax() const { return m_max; }
    double getMinX() const { return m_min.x; }
    double getMinY() const { return m_min.y; }
    double getMaxX() const { return m_max.x; }
    double getMaxY() const { return m_max.y; }
    void setMin(const Location& min) { m_min = min; }
    void setMin(double x, double y) { m_min = Location(x, y); }
    void setMax(const Location& max) { m_max = max; }
    void setMax(double x, double y) { m_max = Location(x, y); }
    void setMinX(double v) { m_min.x = v; }
    void setMinY(double v) { m_min.y = v; }
    void setMaxX(double v) { m_max.x = v; }
    void setMaxY(double v) { m_max.y = v; }

    // Unclamped: an empty extent is -inf wide and high and +inf in area.
    double getWidth() const { return m_max.x - m_min.x; }
    double getHeight() const { return m_max.y - m_min.y; }
    double getAera() const { return getHeight() * getWidth(); }

    void expandToInclude(const Location& p);
    // Includes the other's minimum corner, then its maximum corner.
    void expandToInclude(const Extent& e);
    void expandBy(double dx, double dy);
    void expandBy(double d) { expandBy(d, d); }

    // Inclusive on every side.
    bool contain(const Extent& e) const;
    bool contain(const Location& p) const { return contain(p.x, p.y); }
    bool contain(double x, double y) const;
    // True when the two overlap or only touch.
    bool intersect(const Extent& e) const;
    static bool intersection(const Extent& a, const Extent& b) { return a.intersect(b); }

    void normalize();
    void reset();
    // Exact: no tolerance, and a NaN makes the two unequal.
    static bool equal(const Extent& a, const Extent& b);

private:
    Location m_min;
    Location m_max;
};

} // namespace GraphicsKit
} // namespace Vel

#endif
