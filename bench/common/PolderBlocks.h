#pragma once

// A polder block for the parallel canal benchmarks: panels of parallel
// named canals, turned by a field angle, with cross ditches between them.
//
// A panel holds 50 canals 30 m apart, each 600 m long and made of four
// arcs of 150 m; panels stand 700 m apart along the canals and in rows.
// Every canal is turned by up to 2 degrees about its middle and its inner
// vertices are moved by up to 0.5 m across it. One canal in seven lacks
// its second arc (a break: one name, two pieces), one in eleven ends in a
// 20 m arc turned 45 degrees off it (a bend the preprocessing cuts off,
// too short to reach the next canal). Cross
// ditches run across the canals at their inner vertices, four canal gaps
// long, one name and four arcs each, meeting the canals at their nodes.
// Three strokes in four are canals, one in four a ditch. Lines meet only
// at their end points; the canals are on layer 0 (artificial), the
// ditches on layer 1. From a fixed seed.

#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyParameters.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>
#include <random>
#include <set>
#include <utility>
#include <vector>

namespace BenchPolder {

struct TopologyRelease {
    void operator()(Vel::Algorithm::Topology* t) const { Vel::Algorithm::Topology::destroyTopology(t); }
};
typedef std::unique_ptr<Vel::Algorithm::Topology, TopologyRelease> TopologyPtr;

struct GeometryRelease {
    void operator()(Vel::Geometries::Geometry* g) const { Vel::Geometries::GeometryFactory::destoryGeometry(g); }
};
typedef std::unique_ptr<Vel::Geometries::Polygon, GeometryRelease> PolygonPtr;

constexpr int kCanalLayer = 0;
constexpr int kDitchLayer = 1;

class PolderBlock {
public:
    typedef Vel::Geometries::Point Point;

    // About `strokes` strokes, the field turned by `degrees`.
    PolderBlock(int strokes, double degrees) : m_random(174)
    {
        const double turn = degrees * M_PI / 180.0;
        m_cos = std::cos(turn);
        m_sin = std::sin(turn);
        const int canals = strokes * 3 / 4;
        const int ditches = strokes - canals;
        const int panels = std::max(1, (canals + kRows - 1) / kRows);
        const int columns = std::max(1, static_cast<int>(std::lround(std::sqrt(static_cast<double>(panels)))));
        std::uniform_real_distribution<double> tilt(-2.0, 2.0);
        std::uniform_real_distribution<double> shake(-0.5, 0.5);
        m_vertices.resize(static_cast<std::size_t>(canals));
        for (int c = 0; c < canals; ++c) {
            const int panel = c / kRows;
            const double x0 = 700.0 * (panel % columns);
            const double y0 = 30.0 * kRows * (panel / columns) + 30.0 * (c % kRows);
            const double t = std::tan(tilt(m_random) * M_PI / 180.0);
            std::vector<Point>& v = m_vertices[static_cast<std::size_t>(c)];
            for (int k = 0; k <= 4; ++k) {
                const double along = 150.0 * k;
                const double across = (along - 300.0) * t + (k == 0 || k == 4 ? 0.0 : shake(m_random));
                v.push_back(Point(x0 + along, y0 + across));
            }
            if (c % 11 == 5) {
                const Point& p = v[3];
                v[4] = Point(p.getX() + 20.0 * std::cos(M_PI / 4), p.getY() + 20.0 * std::sin(M_PI / 4));
            }
        }
        // Ditch slots: (panel, first row, inner vertex), four gaps each.
        std::vector<std::pair<int, std::pair<int, int> > > slots;
        for (int panel = 0; panel < panels; ++panel)
            for (int row = 0; row + 4 < kRows; row += 4)
                for (int k = 1; k <= 3; ++k)
                    if ((panel * kRows + row + 4) < canals)
                        slots.push_back({panel, {row, k}});
        std::shuffle(slots.begin(), slots.end(), m_random);
        if (static_cast<int>(slots.size()) > ditches)
            slots.resize(static_cast<std::size_t>(ditches));
        for (const auto& s : slots)
            m_ditches.push_back({s.first * kRows + s.second.first, s.second.second});
        m_strokes = canals + static_cast<int>(m_ditches.size());
        m_extent = Point(700.0 * columns, 30.0 * kRows * ((panels + columns - 1) / columns));
    }

    int strokes() const { return m_strokes; }

    // The block's lines in a new topology, nodes joined.
    TopologyPtr build() const
    {
        TopologyPtr topology(Vel::Algorithm::Topology::createTopology());
        int id = 0;
        int name = 0;
        for (std::size_t c = 0; c < m_vertices.size(); ++c, ++name) {
            const std::vector<Point>& v = m_vertices[c];
            for (int k = 0; k < 4; ++k) {
                if (c % 7 == 3 && k == 1)
                    continue;
                addLine(*topology, v[k], v[k + 1], id++, kCanalLayer, name);
            }
        }
        for (const Ditch& d : m_ditches) {
            for (int g = 0; g < 4; ++g) {
                const std::vector<Point>& a = m_vertices[static_cast<std::size_t>(d.firstCanal + g)];
                const std::vector<Point>& b = m_vertices[static_cast<std::size_t>(d.firstCanal + g + 1)];
                addLine(*topology, a[d.vertex], b[d.vertex], id++, kDitchLayer, name);
            }
            ++name;
        }
        topology->dealNodeArcTopology(Vel::Algorithm::kStepRedundantVertices);
        return topology;
    }

    // The block round the whole field, 100 m beyond it on every side.
    PolygonPtr polygon() const
    {
        Vel::Geometries::GeoVectorT<Point> ring;
        const double x0 = -100, y0 = -100, x1 = m_extent.getX() + 100, y1 = m_extent.getY() + 100;
        for (const Point& p : {Point(x0, y0), Point(x1, y0), Point(x1, y1), Point(x0, y1), Point(x0, y0)})
            ring.push_back(turned(p));
        return PolygonPtr(Vel::Geometries::GeometryFactory::createPolygon(
            Vel::Geometries::GeometryFactory::createLinearRing(ring), true));
    }

private:
    static constexpr int kRows = 50;
    struct Ditch {
        int firstCanal;
        int vertex;
    };

    Point turned(const Point& p) const
    {
        return Point(p.getX() * m_cos - p.getY() * m_sin, p.getX() * m_sin + p.getY() * m_cos);
    }

    void addLine(Vel::Algorithm::Topology& topology, const Point& a, const Point& b, int id, int layer,
                 int name) const
    {
        Vel::Geometries::GeoVectorT<Point> pts;
        pts.push_back(turned(a));
        pts.push_back(turned(b));
        topology.addLineString(Vel::Geometries::GeometryFactory::createLineString(pts), true, id, layer, 0, name);
    }

    std::mt19937 m_random;
    double m_cos = 1.0;
    double m_sin = 0.0;
    std::vector<std::vector<Point> > m_vertices;
    std::vector<Ditch> m_ditches;
    int m_strokes = 0;
    Point m_extent;
};

} // namespace BenchPolder
