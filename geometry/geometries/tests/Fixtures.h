/*
 * Turns brace lists of x, y pairs into vertex lists and factory-made rings, which a test can hand
 * to Owned for release when the scope ends, early returns from a failed ASSERT included.
 */
#ifndef VEL_GEOMETRIES_TESTS_FIXTURES_H
#define VEL_GEOMETRIES_TESTS_FIXTURES_H

// Small builders shared by the geometry tests.

#include <initializer_list>
#include <utility>

#include <Geometries/GeometryFactory.h>
#include <Geometries/LinearRing.h>
#include <Geometries/LinearRingZ.h>
#include <Geometries/Polygon.h>

namespace Vel {
namespace Geometries {
namespace test {

using XY = std::pair<double, double>;

// Keeps the order given and adds no closing vertex; a test that wants a closed list repeats the
// first pair itself.
inline GeoVectorT<Point> points(std::initializer_list<XY> xy)
{
    GeoVectorT<Point> out;
    for (const XY& p : xy)
        out.push_back(Point(p.first, p.second));
    return out;
}

inline LinearRing* ring(std::initializer_list<XY> xy)
{
    return GeometryFactory::createLinearRing(points(xy));
}

// Every vertex gets the same z.
inline LinearRingZ* ringZ(std::initializer_list<XY> xy, double z = 7.0)
{
    GeoVectorT<PointZ> out;
    for (const XY& p : xy)
        out.push_back(PointZ(p.first, p.second, z));
    return GeometryFactory::createLinearRingZ(out);
}

// Releases a factory-made geometry at the end of the scope.
template <class T>
struct Owned {
    explicit Owned(T* g) : ptr(g) {}
    ~Owned() { GeometryFactory::destoryGeometry(ptr); }
    // A copy would hold the same pointer, and both destructors would release it.
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    T* operator->() const { return ptr; }
    T& operator*() const { return *ptr; }
    T* ptr;
};

} // namespace test
} // namespace Geometries
} // namespace Vel

#endif
