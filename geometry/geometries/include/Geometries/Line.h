#ifndef VEL_GEOMETRIES_LINE_H
#define VEL_GEOMETRIES_LINE_H

// Infinite straight line a*x + b*y + c = 0.

#include <Geometries/Point.h>

namespace Vel {
namespace Geometries {

class Line {
public:
    Line() : m_a(0.0), m_b(0.0), m_c(0.0) {}
    Line(const Point& p1, const Point& p2) { initialize(p1, p2); }
    Line(const Point* p1, const Point* p2) { initialize(*p1, *p2); }

    double getA() const { return m_a; }
    double getB() const { return m_b; }
    double getC() const { return m_c; }
    // b == 0: the line is vertical.
    bool isPerpendicular() const { return m_b == 0.0; }
    // a == 0.
    bool isHorizontal() const { return m_a == 0.0; }

private:
    void initialize(const Point& p1, const Point& p2);

    double m_a;
    double m_b;
    double m_c;
};

} // namespace Geometries
} // namespace Vel

#endif
