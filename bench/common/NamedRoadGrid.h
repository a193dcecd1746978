#pragma once

// A named road grid for the road-shape benchmarks: n x n blocks of 100 m
// whose crossings are jittered by up to 10 m. Row street j carries name j,
// column street i name 100000 + i; one block edge in twenty is unnamed
// (-1); every fifth row and column lies on layer 0 (the restricting
// layer), everything else on layer 1. From a fixed seed, one block in ten
// gets a side chain of its own name on its bottom street (two feet 30 m
// apart, 12 m high), one in twenty a named connector across it from the
// bottom street to the top one, one in thirty an end loop (a 20 m stem
// from the left street and a closed triangle of three arcs), one in thirty
// a corner triangle (a named link between the bottom and left streets near
// their crossing) and about one in eleven an unnamed 8 m spur. Lines meet
// only at their end points; every line is one arc. About 3.07 n^2 arcs.
//
// Each block edge is a source feature of its own, unless the grid is built
// cut into features of k blocks (build(k)): then each street is cut into
// runs of k block edges, one feature each; every fifth street carries a
// name of its own on each run, and every other run of it leaves the
// restricting layer (a free road that runs straight on from one
// restricting road to the next); and each side chain belongs to the
// feature of the street it stands on, as a second name that leaves the
// feature and rejoins it.

#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyParameters.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>

#include <cmath>
#include <cstddef>
#include <map>
#include <memory>
#include <random>
#include <utility>
#include <vector>

namespace BenchNamedGrid {

struct TopologyRelease {
    void operator()(Vel::Algorithm::Topology* t) const { Vel::Algorithm::Topology::destroyTopology(t); }
};
typedef std::unique_ptr<Vel::Algorithm::Topology, TopologyRelease> TopologyPtr;

constexpr int kRestrictLayer = 0;
constexpr int kOtherLayer = 1;

// The side of a grid of about `arcs` arcs.
inline int sideFor(int arcs)
{
    return std::max(2, static_cast<int>(std::lround(std::sqrt(arcs / 3.07))));
}

class NamedRoadGrid {
public:
    typedef Vel::Geometries::Point Point;

    explicit NamedRoadGrid(int n) : m_n(n), m_random(171)
    {
        std::uniform_real_distribution<double> jitter(-10.0, 10.0);
        for (int j = 0; j <= n; ++j)
            for (int i = 0; i <= n; ++i)
                m_crossings.emplace_back(100.0 * i + jitter(m_random), 100.0 * j + jitter(m_random));
        m_horizontal.resize(static_cast<std::size_t>(n) * (n + 1));
        m_vertical.resize(static_cast<std::size_t>(n + 1) * n);
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i)
                planBlock(i, j);
    }

    // The grid's lines in a new topology with its faces built; with
    // blocksPerFeature above 0 the streets are cut into features of that
    // many blocks (see above).
    TopologyPtr build(int blocksPerFeature = 0)
    {
        TopologyPtr topology(Vel::Algorithm::Topology::createTopology());
        std::mt19937 names(7);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        const int k = blocksPerFeature;
        // Feature IDs of the street runs lie above those of the edges.
        const int runIds = 4 * (m_n + 1) * (m_n + 1) + static_cast<int>(m_features.size()) * 4;
        const int runsPerStreet = k > 0 ? (m_n + k - 1) / k : 0;
        int id = 0;
        const auto street = [&](int s, int along, bool row, int baseName, Cuts& cuts, const Point& a,
                                const Point& b) {
            int name = unit(names) < 0.05 ? -1 : baseName + s;
            int layer = s % 5 == 0 ? kRestrictLayer : kOtherLayer;
            int fid = id++;
            if (k > 0) {
                const int run = along / k;
                fid = runIds + ((row ? 0 : m_n + 1) + s) * runsPerStreet + run;
                if (s % 5 == 0) {
                    name = (row ? 400000 : 600000) + s * runsPerStreet + run;
                    if (run % 2 == 1)
                        layer = kOtherLayer;
                }
            }
            addStreet(*topology, a, b, cuts, fid, layer, name);
            return std::make_pair(fid, layer);
        };
        std::vector<std::pair<int, int> > bottomFeature(static_cast<std::size_t>(m_n) * (m_n + 1));
        for (int j = 0; j <= m_n; ++j)
            for (int i = 0; i < m_n; ++i)
                bottomFeature[static_cast<std::size_t>(j) * m_n + i] =
                    street(j, i, true, 0, horizontal(i, j), crossing(i, j), crossing(i + 1, j));
        for (int i = 0; i <= m_n; ++i)
            for (int j = 0; j < m_n; ++j)
                street(i, j, false, 100000, vertical(i, j), crossing(i, j), crossing(i, j + 1));
        for (const Feature& f : m_features) {
            for (std::size_t s = 0; s + 1 < f.points.size(); ++s) {
                int fid = id++;
                int layer = kOtherLayer;
                if (k > 0 && f.sideChainOf >= 0) {
                    fid = bottomFeature[static_cast<std::size_t>(f.sideChainOf)].first;
                    layer = bottomFeature[static_cast<std::size_t>(f.sideChainOf)].second;
                }
                addLine(*topology, {f.points[s], f.points[s + 1]}, fid, layer, f.name);
            }
        }
        topology->dealNodeArcTopology(Vel::Algorithm::kStepRedundantVertices | Vel::Algorithm::kStepFaces);
        return topology;
    }

private:
    // Points cut into a block edge, by their parameter along it.
    typedef std::map<double, Point> Cuts;
    struct Feature {
        std::vector<Point> points;
        int name;
        // A side chain: the position of the bottom street's edge it stands
        // on (row j, block i: j * n + i); -1 for the others.
        int sideChainOf = -1;
    };

    const Point& crossing(int i, int j) const { return m_crossings[static_cast<std::size_t>(j) * (m_n + 1) + i]; }
    Cuts& horizontal(int i, int j) { return m_horizontal[static_cast<std::size_t>(j) * m_n + i]; }
    Cuts& vertical(int i, int j) { return m_vertical[static_cast<std::size_t>(i) * m_n + j]; }

    // The point at t along the edge, cut into it once.
    static Point cut(Cuts& cuts, const Point& a, const Point& b, double t)
    {
        const auto found = cuts.find(t);
        if (found != cuts.end())
            return found->second;
        const Point p(a.getX() + t * (b.getX() - a.getX()), a.getY() + t * (b.getY() - a.getY()));
        cuts.emplace(t, p);
        return p;
    }

    void planBlock(int i, int j)
    {
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        const double draw = unit(m_random);
        const Point& a = crossing(i, j);
        const Point& b = crossing(i + 1, j);
        const Point& c = crossing(i, j + 1);
        const Point& d = crossing(i + 1, j + 1);
        const int name = 200000 + static_cast<int>(m_features.size());
        if (draw < 0.10) {
            const Point p = cut(horizontal(i, j), a, b, 0.35);
            const Point q = cut(horizontal(i, j), a, b, 0.65);
            m_features.push_back(
                {{p, Point(p.getX(), p.getY() + 12), Point(q.getX(), q.getY() + 12), q}, name, j * m_n + i});
        } else if (draw < 0.15) {
            const Point p = cut(horizontal(i, j), a, b, 0.5);
            const Point q = cut(horizontal(i, j + 1), c, d, 0.5);
            m_features.push_back({{p, q}, name});
        } else if (draw < 0.183) {
            const Point p = cut(vertical(i, j), a, c, 0.5);
            const Point s(p.getX() + 20, p.getY());
            m_features.push_back({{p, s}, name});
            m_features.push_back({{s, Point(s.getX() + 15, s.getY() - 8), Point(s.getX() + 15, s.getY() + 8), s}, name});
        } else if (draw < 0.216) {
            const Point p = cut(horizontal(i, j), a, b, 0.12);
            const Point q = cut(vertical(i, j), a, c, 0.12);
            m_features.push_back({{p, q}, name});
        } else if (draw < 0.306) {
            const Point p = cut(horizontal(i, j), a, b, 0.5);
            m_features.push_back({{p, Point(p.getX(), p.getY() + 8)}, -1});
        }
    }

    static void addLine(Vel::Algorithm::Topology& topology, const std::vector<Point>& points, int id, int layer,
                        int name)
    {
        Vel::Geometries::GeoVectorT<Point> pts;
        for (const Point& p : points)
            pts.push_back(p);
        topology.addLineString(Vel::Geometries::GeometryFactory::createLineString(pts), true, id, layer, 0, name);
    }

    // One arc per piece of the block edge between its cuts.
    static void addStreet(Vel::Algorithm::Topology& topology, const Point& a, const Point& b, const Cuts& cuts,
                          int id, int layer, int name)
    {
        Point from = a;
        for (const auto& c : cuts) {
            addLine(topology, {from, c.second}, id, layer, name);
            from = c.second;
        }
        addLine(topology, {from, b}, id, layer, name);
    }

    int m_n;
    std::mt19937 m_random;
    std::vector<Point> m_crossings;
    std::vector<Cuts> m_horizontal;
    std::vector<Cuts> m_vertical;
    std::vector<Feature> m_features;
};

} // namespace BenchNamedGrid
