#ifndef VEL_REFINEKERNEL_TESTS_JITTEREDSTREETGRID_H
#define VEL_REFINEKERNEL_TESTS_JITTEREDSTREETGRID_H

// Jittered street grids for tests that hold a topology pass to the output
// an earlier form of the code made, and a digest of the nodes to go with
// TopologyDigest.h: the grids hold near-miss crossings, streets stopped
// short of a crossing and streets with a gap in the middle.

#include "TopologyDigest.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyParameters.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace TestSupport {
namespace JitteredStreets {

using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Algorithm::Topology;
using Geometries::Point;

typedef std::vector<Point> Path;

struct TopologyRelease {
    void operator()(Topology* t) const { Topology::destroyTopology(t); }
};
typedef std::unique_ptr<Topology, TopologyRelease> TopologyPtr;

constexpr double kStep = 50.0;

// A street grid of side x side crossings 50 m apart, each crossing moved by
// up to 2 m and each street end by up to 1 m more; one street in ten stops
// 1 to 4 m short of its far crossing, one in ten has a gap of 2 to 6 m in
// its middle, the others bend at a jittered middle vertex. One random value
// a statement: the order is every compiler's.
inline std::vector<Path> jitteredGrid(int side, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::uniform_real_distribution<double> jitter(-2.0, 2.0);
    std::vector<Point> crossings;
    for (int j = 0; j < side; ++j)
        for (int i = 0; i < side; ++i) {
            const double dx = jitter(random);
            const double dy = jitter(random);
            crossings.emplace_back(i * kStep + dx, j * kStep + dy);
        }
    auto at = [&](int i, int j) { return crossings[static_cast<std::size_t>(j) * side + i]; };
    auto moved = [&](const Point& p) {
        const double r = std::sqrt(unit(random));
        const double phi = 2 * 3.14159265358979323846 * unit(random);
        return Point(p.getX() + r * std::cos(phi), p.getY() + r * std::sin(phi));
    };
    std::vector<Path> streets;
    auto street = [&](Point a, Point b) {
        a = moved(a);
        b = moved(b);
        const double dx = b.getX() - a.getX();
        const double dy = b.getY() - a.getY();
        const double length = std::sqrt(dx * dx + dy * dy);
        const double kind = unit(random);
        if (kind < 0.1) {
            const double back = 1.0 + 3.0 * unit(random);
            b = Point(b.getX() - dx / length * back, b.getY() - dy / length * back);
        } else if (kind < 0.2) {
            const double half = (1.0 + 2.0 * unit(random)) / length;
            streets.push_back({a, Point(a.getX() + (0.5 - half) * dx, a.getY() + (0.5 - half) * dy)});
            streets.push_back({Point(a.getX() + (0.5 + half) * dx, a.getY() + (0.5 + half) * dy), b});
            return;
        }
        const double mx = 0.5 * jitter(random);
        const double my = 0.5 * jitter(random);
        streets.push_back({a, Point((a.getX() + b.getX()) / 2 + mx, (a.getY() + b.getY()) / 2 + my), b});
    };
    for (int j = 0; j < side; ++j)
        for (int i = 0; i + 1 < side; ++i) {
            street(at(i, j), at(i + 1, j));
            street(at(j, i), at(j, i + 1));
        }
    return streets;
}

inline TopologyPtr gridTopology(int side, unsigned seed)
{
    TopologyPtr topology(Topology::createTopology());
    int id = 0;
    for (const Path& path : jitteredGrid(side, seed)) {
        Geometries::GeoVectorT<Point> points;
        for (const Point& p : path)
            points.push_back(p);
        topology->addLineString(Geometries::GeometryFactory::createLineString(points), true, id++, 0, 0, -1);
    }
    topology->dealNodeArcTopology(Algorithm::kStepsArcCleanup | Algorithm::kStepFaces);
    return topology;
}

// The nodes in list order: point bit for bit and spokes by their places
// among the arcs.
inline std::string nodesDigest(Topology& topology)
{
    std::unordered_map<const TopoArc*, long long> arcs;
    for (const TopoArc* arc : topology.getTopoArcs())
        if (arc != nullptr)
            arcs.emplace(arc, static_cast<long long>(arcs.size()));
    TestSupport::Digest digest;
    for (const TopoNode* node : topology.getTopoNodes()) {
        if (node == nullptr)
            continue;
        digest.addDouble(node->getPoint().getX());
        digest.addDouble(node->getPoint().getY());
        digest.add(node->getArcSpokes().size());
        for (const TopoArc* spoke : node->getArcSpokes()) {
            const auto found = arcs.find(spoke);
            digest.addSigned(found == arcs.end() ? -1 : found->second);
        }
    }
    return digest.text();
}

} // namespace JitteredStreets
} // namespace TestSupport
} // namespace RefineKernel
} // namespace Vel

#endif
