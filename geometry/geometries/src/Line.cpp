#include <Geometries/Line.h>

namespace Vel {
namespace Geometries {

void Line::initialize(const Point& p1, const Point& p2)
{
    // Exact tests: two equal points take the vertical form.
    if (p2.getX() == p1.getX()) {
        m_a = 1.0;
        m_b = 0.0;
        m_c = -p1.getX();
    } else if (p2.getY() == p1.getY()) {
        m_a = 0.0;
        m_b = 1.0;
        m_c = -p1.getY();
    } else {
        const double k = (p2.getY() - p1.getY()) / (p2.getX() - p1.getX());
        m_a = -k;
        m_b = 1.0;
        m_c = -(p1.getY() - k * p1.getX());
    }
}

} // namespace Geometries
} // namespace Vel
