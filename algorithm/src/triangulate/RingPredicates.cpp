// The exact signs behind the ring triangulation's quick tests. Besides the
// triangulation adapter, the one source that sees CGAL: it is built with the
// adapter's flags (-frounding-math for the interval filters).

#include "triangulate/RingPredicates.h"

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>

namespace Vel {
namespace Algorithm {
namespace RingPredicates {

namespace {

typedef CGAL::Exact_predicates_inexact_constructions_kernel Kernel;
typedef Kernel::Point_2 KernelPoint;

} // namespace

int exactOrientation(double ax, double ay, double bx, double by, double cx, double cy)
{
    return static_cast<int>(CGAL::orientation(KernelPoint(ax, ay), KernelPoint(bx, by), KernelPoint(cx, cy)));
}

int exactInCircle(double ax, double ay, double bx, double by, double cx, double cy, double dx, double dy)
{
    return static_cast<int>(CGAL::side_of_oriented_circle(KernelPoint(ax, ay), KernelPoint(bx, by),
                                                          KernelPoint(cx, cy), KernelPoint(dx, dy)));
}

} // namespace RingPredicates
} // namespace Algorithm
} // namespace Vel
