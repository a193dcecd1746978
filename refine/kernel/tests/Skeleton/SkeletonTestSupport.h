#pragma once

// Fixtures of the skeleton tests: triangulations built by hand (nodes,
// shared edges and neighbour links of given triangles, with their flags and
// type bits), polygons from their corners, and a polygon triangulated as the
// skeleton operators do it.

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Algorithm/triangulate/TriTopoArc.h>
#include <Algorithm/triangulate/TriTopoNode.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>
#include <CartoKernel/triangle/TriangleGenerate.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiLineString.h>
#include <Geometries/Polygon.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace SkeletonTest {

struct GeometryRelease {
    void operator()(Geometries::Geometry* geometry) const { Geometries::GeometryFactory::destoryGeometry(geometry); }
};
typedef std::unique_ptr<Geometries::Geometry, GeometryRelease> OwnedGeometry;

struct GenerateRelease {
    void operator()(CartoKernel::TriangleGenerate* generate) const { CartoKernel::TriangleGenerate::destroy(generate); }
};
typedef std::unique_ptr<CartoKernel::TriangleGenerate, GenerateRelease> OwnedGenerate;

typedef std::vector<std::pair<double, double>> Corners;

inline void digestAdd(std::uint64_t& hash, std::uint64_t word)
{
    for (int b = 0; b < 8; ++b) {
        hash ^= (word >> (8 * b)) & 0xffu;
        hash *= 1099511628211ull;
    }
}

inline std::string digestText(std::uint64_t hash)
{
    char text[24];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

// FNV-1a over the bytes of a text, such as the digests of many runs.
inline std::string textDigest(const std::string& text)
{
    std::uint64_t hash = 1469598103934665603ull;
    for (unsigned char c : text)
        digestAdd(hash, c);
    return digestText(hash);
}

// FNV-1a over the triangles' flags and types in list order and, when
// given, the topology's arcs in list order (vertices): the fingerprint the
// equality tests record of a pass's output.
inline std::string flagsAndArcsDigest(const Algorithm::DelaunayTopology* triangulation,
                                      Algorithm::Topology* topology)
{
    std::uint64_t hash = 1469598103934665603ull;
    auto add = [&hash](std::uint64_t word) { digestAdd(hash, word); };
    auto addDouble = [&add](double value) {
        std::uint64_t word = 0;
        std::memcpy(&word, &value, sizeof word);
        add(word);
    };
    if (triangulation) {
        for (const Algorithm::TriTopoPolygon* t : triangulation->getTriTopoPolygons())
            add(t ? (t->getFlag() ? 2u : 1u) + 4u * t->getType() : 0u);
    }
    if (topology) {
        std::uint64_t arcs = 0;
        for (const Algorithm::TopoArc* arc : topology->getTopoArcs()) {
            if (!arc)
                continue;
            ++arcs;
            const Geometries::LineString* line = arc->getLineString();
            add(line->getPointsCount());
            for (std::uint64_t k = 0; k < line->getPointsCount(); ++k) {
                addDouble(line->getPoint(k).getX());
                addDouble(line->getPoint(k).getY());
            }
        }
        add(arcs);
    }
    return digestText(hash);
}

inline Geometries::LinearRing* makeRing(const Corners& corners)
{
    Geometries::GeoVectorT<Geometries::Point> points;
    for (const auto& corner : corners)
        points.push_back(Geometries::Point(corner.first, corner.second));
    points.push_back(points.front());
    return Geometries::GeometryFactory::createLinearRing(points);
}

inline OwnedGeometry makePolygon(const Corners& shell, const std::vector<Corners>& holes = {})
{
    Geometries::GeoVectorT<Geometries::LinearRing*> rings;
    for (const Corners& hole : holes)
        rings.push_back(makeRing(hole));
    return OwnedGeometry(Geometries::GeometryFactory::createPolygon(makeRing(shell), rings, true));
}

inline Geometries::LineString* makeLine(const Corners& corners)
{
    Geometries::GeoVectorT<Geometries::Point> points;
    for (const auto& corner : corners)
        points.push_back(Geometries::Point(corner.first, corner.second));
    return Geometries::GeometryFactory::createLineString(points);
}

// The corners with vertices added every step along each segment (the
// repair triangulation has no densification of its own).
inline Corners densify(const Corners& corners, double step = 2.0)
{
    Corners out;
    for (std::size_t i = 0; i + 1 < corners.size(); ++i) {
        const double dx = corners[i + 1].first - corners[i].first;
        const double dy = corners[i + 1].second - corners[i].second;
        const int pieces = std::max(1, static_cast<int>(std::ceil(std::sqrt(dx * dx + dy * dy) / step)));
        for (int k = 0; k < pieces; ++k)
            out.emplace_back(corners[i].first + dx * k / pieces, corners[i].second + dy * k / pieces);
    }
    if (!corners.empty())
        out.push_back(corners.back());
    return out;
}

// The polygon with vertices every step along its outline.
inline OwnedGeometry makeDensePolygon(Corners corners, double step = 2.0)
{
    corners.push_back(corners.front());
    Corners ring = densify(corners, step);
    ring.pop_back();
    return makePolygon(ring);
}

// A T of two bars 10 wide: a junction where the skeleton branches.
inline OwnedGeometry tShape()
{
    return makePolygon({{0, 0}, {100, 0}, {100, 10}, {55, 10}, {55, 60}, {45, 60}, {45, 10}, {0, 10}});
}

// The polygon triangulated as the skeleton operators do: the seed method,
// the polygon as the only source, the triangles inside it flagged.
inline OwnedGenerate triangulate(const Geometries::Geometry* polygon)
{
    OwnedGenerate generate(CartoKernel::TriangleGenerate::create());
    generate->setFlagInGeosSeedMethod(true);
    generate->addSourceGeometry(polygon, -1);
    generate->buildDelaunayTopo(false, true, false, 2, false, true);
    return generate;
}

// The line strings of a result: one line string, or the members of a
// multi-line.
inline std::vector<const Geometries::LineString*> linesOf(const Geometries::Geometry* geometry)
{
    std::vector<const Geometries::LineString*> lines;
    if (!geometry)
        return lines;
    if (geometry->getGeometryType() == Geometries::GeometryType_LineString) {
        lines.push_back(static_cast<const Geometries::LineString*>(geometry));
    } else if (geometry->getGeometryType() == Geometries::GeometryType_MultiLineString) {
        auto* multi = static_cast<const Geometries::MultiLineString*>(geometry);
        for (std::uint64_t i = 0; i < multi->getCount(); ++i)
            lines.push_back(multi->getLineString(i));
    }
    return lines;
}

typedef std::vector<std::vector<std::pair<double, double>>> LineCoordinates;

// The vertices of a result's lines, line by line.
inline LineCoordinates coordinatesOf(const Geometries::Geometry* geometry)
{
    LineCoordinates out;
    for (const Geometries::LineString* line : linesOf(geometry)) {
        out.emplace_back();
        for (std::uint64_t i = 0; i < line->getPointsCount(); ++i)
            out.back().emplace_back(line->getPoint(i).getX(), line->getPoint(i).getY());
    }
    return out;
}

// A triangulation made by hand. Triangles are added in list order (their
// identity order); an edge is made once per pair of nodes and links the
// triangles on its two sides as neighbours.
class HandTriangulation {
public:
    HandTriangulation() : m_topology(Algorithm::DelaunayTopology::create()) {}
    ~HandTriangulation() { Algorithm::DelaunayTopology::destroy(m_topology); }
    HandTriangulation(const HandTriangulation&) = delete;
    HandTriangulation& operator=(const HandTriangulation&) = delete;

    Algorithm::DelaunayTopology* topology() const { return m_topology; }

    int node(double x, double y)
    {
        Algorithm::TriTopoNode* n = Algorithm::TriTopoNode::create();
        n->setPoint(Geometries::Point(x, y));
        m_topology->addTriTopoNodeDirectly(n);
        m_nodes.push_back(n);
        return static_cast<int>(m_nodes.size()) - 1;
    }

    Algorithm::TriTopoPolygon* triangle(int a, int b, int c, bool flag, unsigned char type)
    {
        Algorithm::TriTopoPolygon* t = Algorithm::TriTopoPolygon::create();
        const int corners[3][2] = {{a, b}, {b, c}, {c, a}};
        for (const auto& corner : corners) {
            Algorithm::TriTopoArc* arc = edge(corner[0], corner[1]);
            t->addArc(arc);
            if (Algorithm::TriTopoPolygon* other = arc->getLeftPolygon()) {
                arc->setRightPolygon(t);
                other->addNeighborPolygon(t);
                t->addNeighborPolygon(other);
            } else {
                arc->setLeftPolygon(t);
            }
        }
        t->setFlag(flag);
        t->setType(type);
        m_topology->addTriTopoPolygonDirectly(t);
        return t;
    }

    Algorithm::TriTopoArc* edge(int a, int b)
    {
        const std::pair<int, int> key(std::min(a, b), std::max(a, b));
        auto found = m_edges.find(key);
        if (found != m_edges.end())
            return found->second;
        Algorithm::TriTopoArc* arc = Algorithm::TriTopoArc::create();
        arc->setStartNode(m_nodes[a]);
        arc->setEndNode(m_nodes[b]);
        m_topology->addTriTopoArcDirectly(arc);
        m_edges[key] = arc;
        return arc;
    }

private:
    Algorithm::DelaunayTopology* m_topology;
    std::vector<Algorithm::TriTopoNode*> m_nodes;
    std::map<std::pair<int, int>, Algorithm::TriTopoArc*> m_edges;
};

} // namespace SkeletonTest
} // namespace RefineKernel
} // namespace Vel
