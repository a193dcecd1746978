#ifndef VEL_REFINEKERNEL_TESTS_RANDOMARCEDITS_H
#define VEL_REFINEKERNEL_TESTS_RANDOMARCEDITS_H

// Random single-arc edits on real data, for the edit tests and the topology
// bench: a generator that draws the same numbers on every platform, the
// inputs of the edits (a point on an arc, a line across it, its line moved
// a little) and the Liechtenstein roads as a topology. Needs the kernel
// tests' shapefile reader on the include path.

#include "support/ShapeLayerReader.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyParameters.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace Vel {
namespace RefineKernel {
namespace TestSupport {

// A small linear congruential generator.
class Random {
public:
    explicit Random(std::uint64_t seed) : m_state(seed) {}
    std::uint64_t next()
    {
        m_state = m_state * 6364136223846793005ULL + 1442695040888963407ULL;
        return m_state >> 33;
    }
    std::size_t below(std::size_t n) { return n == 0 ? 0 : static_cast<std::size_t>(next() % n); }
    double unit() { return static_cast<double>(next() % 1000000) / 1000000.0; }

private:
    std::uint64_t m_state;
};

// A point on (or offset beside) the interior of a random segment of the arc.
inline Geometries::Point pointOnArc(const Algorithm::TopoArc* arc, Random& random, double offset)
{
    const std::size_t segment = random.below(arc->getPointsCount() - 1);
    const Geometries::Point& a = arc->getPoint(segment);
    const Geometries::Point& b = arc->getPoint(segment + 1);
    const double t = 0.2 + 0.6 * random.unit();
    return Geometries::Point(a.getX() + (b.getX() - a.getX()) * t, a.getY() + (b.getY() - a.getY()) * t + offset);
}

// The arc's line with its interior vertices moved by up to half a unit each
// way; a two-point line gets a middle vertex.
inline Geometries::LineString* movedLine(const Algorithm::TopoArc* arc, Random& random)
{
    Geometries::GeoVectorT<Geometries::Point> points;
    for (std::size_t i = 0; i < arc->getPointsCount(); ++i) {
        Geometries::Point p = arc->getPoint(i);
        if (i != 0 && i + 1 != arc->getPointsCount())
            p = Geometries::Point(p.getX() + random.unit() - 0.5, p.getY() + random.unit() - 0.5);
        points.push_back(p);
    }
    if (points.size() == 2) {
        const Geometries::Point a = points[0];
        const Geometries::Point b = points[1];
        points.insert(points.begin() + 1, Geometries::Point((a.getX() + b.getX()) / 2 + random.unit() - 0.5,
                                                            (a.getY() + b.getY()) / 2 + random.unit() - 0.5));
    }
    return Geometries::GeometryFactory::createLineString(points);
}

// A line of the given length through a point on the arc, at a random angle.
inline Geometries::LineString* lineAcross(const Algorithm::TopoArc* arc, Random& random, double length)
{
    const Geometries::Point middle = pointOnArc(arc, random, 0.0);
    const double angle = 6.283185307179586 * random.unit();
    const double dx = 0.5 * length * std::cos(angle);
    const double dy = 0.5 * length * std::sin(angle);
    Geometries::GeoVectorT<Geometries::Point> points;
    points.push_back(Geometries::Point(middle.getX() - dx, middle.getY() - dy));
    points.push_back(Geometries::Point(middle.getX() + dx, middle.getY() + dy));
    return Geometries::GeometryFactory::createLineString(points);
}

// The roads of the whole country, each line its own feature of layer 1,
// built with their faces; null without the shared data.
inline std::unique_ptr<Algorithm::Topology> roadsTopology()
{
    KernelTest::ShapeLayerReader layer(KernelTest::sharedDataFolder("liechtenstein"), "roads");
    if (!layer.isOpen())
        return nullptr;
    std::unique_ptr<Algorithm::Topology> topology(new Algorithm::Topology());
    for (int i = 0; i < layer.count(); ++i)
        for (const KernelTest::OwnedGeometry& g : layer.linesOf(i))
            if (g)
                topology->addGeometry(g.get(), i, 1, 0, -1);
    topology->dealNodeArcTopology(Algorithm::kStepsAll);
    return topology;
}

} // namespace TestSupport
} // namespace RefineKernel
} // namespace Vel

#endif
