// Constructions: ellipse control points, segment buffer rectangles and random
// selection.

#include <Algorithm/geom/GeometryAlgorithm.h>

#include <cmath>
#include <ctime>
#include <mutex>
#include <random>
#include <set>

#include <Geometries/Envelope.h>

namespace Vel {
namespace Algorithm {

using namespace Geometries;

namespace {

// Half the cubic Bezier circle constant 0.5522847498: control points sit this
// fraction of the envelope's side away from the axis ends.
const double kEllipseControl = 0.2761423749154;

// The draws of randSelect: values 0 to 32767 as the selection formula
// expects, from one private generator seeded once. The C library generator
// is not used: its range here is not 32767, and reseeding it by the second
// repeats selections.
class SelectionDraws {
public:
    static int next()
    {
        static SelectionDraws draws;
        std::lock_guard<std::mutex> lock(draws.m_mutex);
        return draws.m_range(draws.m_engine);
    }

private:
    SelectionDraws() : m_engine(seed()), m_range(0, 32767) {}

    static std::mt19937::result_type seed()
    {
        std::random_device device;
        return device() ^ static_cast<std::mt19937::result_type>(std::time(nullptr));
    }

    std::mutex m_mutex;
    std::mt19937 m_engine;
    std::uniform_int_distribution<int> m_range;
};

} // namespace

void GeometryAlgorithm::convertEllipseToBezier(Envelope& e, Point* pts)
{
    const double minX = e.getMinX();
    const double minY = e.getMinY();
    const double maxX = e.getMaxX();
    const double maxY = e.getMaxY();
    const double ox = e.getWidth() * kEllipseControl;
    const double oy = e.getHeight() * kEllipseControl;
    const double cx = (minX + maxX) * 0.5;
    const double cy = (minY + maxY) * 0.5;
    pts[0] = Point(minX, cy);
    pts[1] = Point(minX, cy + oy);
    pts[2] = Point(cx - ox, maxY);
    pts[3] = Point(cx, maxY);
    pts[4] = Point(cx + ox, maxY);
    pts[5] = Point(maxX, cy + oy);
    pts[6] = Point(maxX, cy);
    pts[7] = Point(maxX, cy - oy);
    pts[8] = Point(cx + ox, minY);
    pts[9] = Point(cx, minY);
    pts[10] = Point(cx - ox, minY);
    pts[11] = Point(minX, cy - oy);
    pts[12] = Point(minX, cy);
}

void GeometryAlgorithm::getLineSegmentBufferPoints(const Point& p1, const Point& p2, double d, GeoVector<Point>& out,
    double tol)
{
    const double length = std::sqrt(Point::Distance(p1, p2, false));
    // A segment without length has no direction: no rectangle (its corners
    // would be NaN).
    if (d <= 0.0 || length == 0.0)
        return;
    const double rate = (length + d) / length;
    const Point beyondEnd = cacPointOnLine(p1, p2, rate);
    const Point beforeStart = cacPointOnLine(p2, p1, rate);
    Point corner(0.0, 0.0);
    cacPPLDN(beyondEnd, beyondEnd, beforeStart, corner, d, tol);
    out.push_back(corner);
    cacPPLDN(beyondEnd, beyondEnd, beforeStart, corner, -d, tol);
    out.push_back(corner);
    cacPPLDN(beforeStart, beyondEnd, beforeStart, corner, -d, tol);
    out.push_back(corner);
    cacPPLDN(beforeStart, beyondEnd, beforeStart, corner, d, tol);
    out.push_back(corner);
}

void GeometryAlgorithm::randSelect(int a, int b, int count, AlgorithmVectorT<int>& out)
{
    const double span = static_cast<double>(b) - static_cast<double>(a);
    for (int i = 0; i < count; ++i) {
        const double r = static_cast<double>(SelectionDraws::next());
        // r / 2^15 < 1, so the value stays in [a, b) for a < b.
        out.push_back(static_cast<int>(std::trunc(r * (1.0 / 32768.0) * span + static_cast<double>(a))));
    }
}

void GeometryAlgorithm::randSelect(const AlgorithmVectorT<int>& items, std::size_t count, AlgorithmVectorT<int>& out)
{
    const std::size_t n = items.size();
    if (count >= n) {
        for (int item : items)
            out.push_back(item);
        return;
    }

    // Twice as many draws as wanted; the first `count` distinct ones win.
    AlgorithmVectorT<int> draws;
    const std::size_t wanted = 2 * count;
    randSelect(0, static_cast<int>(n), static_cast<int>(wanted), draws);
    std::set<int> chosen;
    for (int index : draws) {
        if (chosen.size() >= count)
            break;
        chosen.insert(index);
    }

    out.clear();
    for (int index : chosen)
        out.push_back(items[static_cast<std::size_t>(index)]);
}

} // namespace Algorithm
} // namespace Vel
