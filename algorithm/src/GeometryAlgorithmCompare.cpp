// Comparison of lines: whether one line runs along another.

#include <Algorithm/GeometryAlgorithm.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include <Algorithm/RTree.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>

namespace Vel {
namespace Algorithm {

using namespace Geometries;

namespace {

using IdTree = RTree<std::uint64_t>;

// Lines of more vertices than this are simplified before they are tested.
const std::uint64_t kSimplifyAbove = 20;

void indexSegmentEnvelopes(const LineString* line, IdTree& tree)
{
    const std::uint64_t n = line->getPointsCount();
    for (std::uint64_t k = 0; k + 1 < n; ++k) {
        const Point& a = line->getPoint(k);
        const Point& b = line->getPoint(k + 1);
        const double lo[2] = { std::fmin(a.getX(), b.getX()), std::fmin(a.getY(), b.getY()) };
        const double hi[2] = { std::fmax(a.getX(), b.getX()), std::fmax(a.getY(), b.getY()) };
        tree.insertRect(lo, hi, k);
    }
}

// A vertex passes when the infinite line of some nearby reference segment
// lies within tol of it.
bool vertexNearReference(const LineString* reference, IdTree& tree, const Point& v, double tol, double zeroTol)
{
    const double lo[2] = { v.getX() - tol, v.getY() - tol };
    const double hi[2] = { v.getX() + tol, v.getY() + tol };
    const double limit = tol * tol;
    for (std::uint64_t k : tree.searchRect(lo, hi)) {
        if (limit >= GeometryAlgorithm::cacPtDistToLine(reference->getPoint(k), reference->getPoint(k + 1), v, true,
                         false, zeroTol))
            return true;
    }
    return false;
}

// The middle and the last vertex first, so that lines that differ fail early.
std::vector<std::uint64_t> testOrder(std::uint64_t n)
{
    std::vector<std::uint64_t> order;
    order.reserve(n);
    if (n >= 3) {
        order.push_back(n / 2);
        order.push_back(n - 1);
        for (std::uint64_t i = 0; i < n; ++i) {
            if (i != n / 2 && i != n - 1)
                order.push_back(i);
        }
    } else {
        for (std::uint64_t i = 0; i < n; ++i)
            order.push_back(i);
    }
    return order;
}

} // namespace

bool GeometryAlgorithm::polylineCollinear(const LineString* reference, const LineString* tested, double tol,
    double zeroTol)
{
    if (!reference || !tested)
        return false;

    LineString* simplified = nullptr;
    const LineString* line = tested;
    if (tol > 0.0 && tested->getPointsCount() > kSimplifyAbove) {
        simplified = tested->clone();
        simplifyLines(0.8 * tol, static_cast<Geometry*>(simplified), false, zeroTol);
        line = simplified;
    }

    IdTree tree;
    indexSegmentEnvelopes(reference, tree);
    bool collinear = true;
    for (std::uint64_t i : testOrder(line->getPointsCount())) {
        if (!vertexNearReference(reference, tree, line->getPoint(i), tol, zeroTol)) {
            collinear = false;
            break;
        }
    }
    GeometryFactory::destoryGeometry(simplified);
    return collinear;
}

} // namespace Algorithm
} // namespace Vel
