#pragma once

// Fixtures of the triangle filter tests: the gap triangulation between
// source polygons as the bridge callers build it, triangulations of a few
// attributed points, and meshes laid out triangle by triangle.

#include <CartoKernel/triangle/TriangleFilter.h>
#include <CartoKernel/triangle/TriangleGenerate.h>

#include <Algorithm/triangulate/Delaunay.h>
#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Algorithm/triangulate/TriTopoNode.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>
#include <Geometries/Point.h>

#include "../../repair/RepairTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace Vel {
namespace TriangleFilterTest {

using Algorithm::DelaunayTopology;
using Algorithm::TriTopoPolygon;
using CartoKernel::TriangleFilter;
using CartoKernel::TriangleGenerate;
using CartoKernel::TriangleList;
using Geometries::Point;
using RepairTest::GeometryPtr;
using RepairTest::wkt;

inline int attributeSize(const TriTopoPolygon* t)
{
    std::set<double> values;
    for (int i = 0; i < 3; ++i)
        values.insert(t->getNode(i)->getAttribute());
    return static_cast<int>(values.size());
}

inline std::vector<bool> flagsOf(const DelaunayTopology* topology)
{
    std::vector<bool> out;
    for (const TriTopoPolygon* t : topology->getTriTopoPolygons())
        out.push_back(t->getFlag());
    return out;
}

inline std::vector<TriTopoPolygon*> listed(const TriangleList& list)
{
    return std::vector<TriTopoPolygon*>(list.begin(), list.end());
}

// Every triangle of the list is in the results or erased, never both and
// never twice.
inline ::testing::AssertionResult accountedFor(TriangleFilter& filter, const std::vector<TriTopoPolygon*>& triangles)
{
    std::map<const TriTopoPolygon*, int> seen;
    for (const TriTopoPolygon* t : filter.getResultTriangles())
        seen[t] += 1;
    for (const TriTopoPolygon* t : filter.getErasedSet())
        seen[t] += 2;
    for (const TriTopoPolygon* t : triangles) {
        if (seen[t] != 1 && seen[t] != 2)
            return ::testing::AssertionFailure() << "a triangle has state " << seen[t];
    }
    return ::testing::AssertionSuccess();
}

// The gap triangulation of the sources, flagged as the bridge callers
// build it: true between the sources, false inside, flat ones unflagged.
struct Gap {
    Gap(const std::vector<const char*>& sources, double densityScale = 0, double densityLength = 0)
        : generate(TriangleGenerate::create())
    {
        generate->setDensityScale(densityScale);
        generate->setDensityThreshold(densityLength);
        for (const char* text : sources) {
            GeometryPtr geometry = wkt(text);
            generate->addSourceGeometry(geometry.get(), TriangleGenerate::kNoAttribute);
        }
        generate->buildDelaunayTopo(true, false, true, 2, true, false);
        filter.setDelaunayTopology(generate->getDelaunayTopology());
        filter.setSourceGeometries(generate->getSourceGeometries());
        filter.initialFilterTriangle();
        initial.assign(filter.getResultTriangles().begin(), filter.getResultTriangles().end());
    }
    ~Gap()
    {
        filter.reset();
        TriangleGenerate::destroy(generate);
    }
    Gap(const Gap&) = delete;
    Gap& operator=(const Gap&) = delete;
    DelaunayTopology* topology() { return generate->getDelaunayTopology(); }
    std::vector<bool> flags() { return flagsOf(topology()); }
    ::testing::AssertionResult accounted() { return accountedFor(filter, initial); }
    TriangleGenerate* generate;
    TriangleFilter filter;
    std::vector<TriTopoPolygon*> initial;
};

// The Delaunay triangulation of points carrying the given attributes, every
// triangle flagged true and listed in the filter's results.
struct Single {
    Single(const std::vector<Point>& points, const std::vector<int>& attributes)
    {
        Geometries::GeoVectorT<Point> p;
        Algorithm::AlgorithmVectorT<int> a;
        for (std::size_t i = 0; i < points.size(); ++i) {
            p.push_back(points[i]);
            a.push_back(attributes[i]);
        }
        topology.addPoints(p, a);
        topology.buildDelaunayTopology(Algorithm::Delaunay::DelaunayType_Points, true, nullptr);
        filter.setDelaunayTopology(&topology);
        filter.initialFilterTriangle();
    }
    TriTopoPolygon* triangle(std::size_t i = 0) { return topology.getTriTopoPolygon(i); }
    DelaunayTopology topology;
    TriangleFilter filter;
};

// A triangulation laid out triangle by triangle: every edge of the given
// triangles is a constraint and the space outside their outline is left
// out, so the triangulation holds exactly them (and, in a hole, triangles
// that fill it, flagged false). The given triangles are flagged true. The
// filter is set up but not yet filled.
struct Mesh {
    typedef std::array<std::size_t, 3> Corners;

    Mesh(const std::vector<Point>& points, const std::vector<int>& attributes, const std::vector<Corners>& corners)
        : points(points), corners(corners)
    {
        Geometries::GeoVectorT<Point> p;
        Algorithm::AlgorithmVectorT<int> a;
        for (std::size_t i = 0; i < points.size(); ++i) {
            p.push_back(points[i]);
            a.push_back(attributes[i]);
        }
        std::set<std::pair<std::size_t, std::size_t>> edges;
        for (const Corners& c : corners) {
            for (int k = 0; k < 3; ++k) {
                const std::size_t u = c[k];
                const std::size_t v = c[(k + 1) % 3];
                edges.insert(std::make_pair(std::min(u, v), std::max(u, v)));
            }
        }
        Algorithm::Delaunay::IndexLists lines;
        for (const auto& edge : edges) {
            Algorithm::Delaunay::IndexList line;
            line.push_back(edge.first);
            line.push_back(edge.second);
            lines.push_back(line);
        }
        topology.reset(new DelaunayTopology(p, a, lines));
        topology->buildDelaunayTopology(Algorithm::Delaunay::DelaunayType_Constrained, false, nullptr);
        for (const Corners& c : corners) {
            TriTopoPolygon* found = nullptr;
            for (TriTopoPolygon* t : topology->getTriTopoPolygons()) {
                if (t->containPoint(points[c[0]]) && t->containPoint(points[c[1]]) && t->containPoint(points[c[2]]))
                    found = t;
            }
            triangles.push_back(found);
            if (found != nullptr)
                found->setFlag(true);
        }
        filter.setDelaunayTopology(topology.get());
    }
    Mesh(const Mesh&) = delete;
    Mesh& operator=(const Mesh&) = delete;

    // Whether every given triangle is in the triangulation.
    bool complete() const
    {
        for (const TriTopoPolygon* t : triangles) {
            if (t == nullptr)
                return false;
        }
        return true;
    }
    TriTopoPolygon* operator[](std::size_t i) const { return triangles[i]; }
    TriangleList list(const std::vector<std::size_t>& indices) const
    {
        TriangleList out;
        for (std::size_t i : indices)
            out.push_back(triangles[i]);
        return out;
    }
    // The filter's results become the given triangles, in that order.
    void setResults(const std::vector<std::size_t>& indices) { filter.getResultTriangles() = list(indices); }
    std::vector<bool> flags() const { return flagsOf(topology.get()); }

    std::vector<Point> points;
    std::vector<Corners> corners;
    std::unique_ptr<DelaunayTopology> topology;
    std::vector<TriTopoPolygon*> triangles;
    TriangleFilter filter;
};

// A strip of triangles between two polylines: the bottom one from (0 0),
// the top one from (0.5 1), each segment a step of 1 in x rising by the
// given angle (in degrees). Triangle 2i has the bottom segment i as its
// outline edge, triangle 2i + 1 the top segment i; they follow each other
// along the strip in that order.
inline std::unique_ptr<Mesh> zigzag(const std::vector<double>& bottomDegrees, const std::vector<double>& topDegrees)
{
    const std::size_t n = bottomDegrees.size();
    std::vector<Point> points;
    const auto polyline = [&](Point p, const std::vector<double>& degrees) {
        for (std::size_t i = 0; i <= n; ++i) {
            points.push_back(p);
            if (i < n)
                p = Point(p.getX() + 1, p.getY() + std::tan(degrees[i] * M_PI / 180));
        }
    };
    polyline(Point(0, 0), bottomDegrees);
    polyline(Point(0.5, 1), topDegrees);
    std::vector<Mesh::Corners> corners;
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t b = i;
        const std::size_t t = n + 1 + i;
        corners.push_back({b, b + 1, t});
        corners.push_back({b + 1, t + 1, t});
    }
    return std::unique_ptr<Mesh>(new Mesh(points, std::vector<int>(points.size(), 0), corners));
}

// Unit squares over columns 0..columns-1 and rows 0..rows-1, each split by
// its rising diagonal: square (i, j) gives the lower triangle
// 2 (j columns + i) and the upper one after it. The mesh is convex, so its
// outline edges lack a side.
inline std::size_t lower(std::size_t columns, std::size_t i, std::size_t j) { return 2 * (j * columns + i); }
inline std::size_t upper(std::size_t columns, std::size_t i, std::size_t j) { return lower(columns, i, j) + 1; }

inline std::unique_ptr<Mesh> grid(std::size_t columns, std::size_t rows,
                                  const std::map<std::pair<int, int>, int>& attributes = {})
{
    std::vector<Point> points;
    std::vector<int> values;
    for (std::size_t y = 0; y <= rows; ++y) {
        for (std::size_t x = 0; x <= columns; ++x) {
            points.push_back(Point(static_cast<double>(x), static_cast<double>(y)));
            auto found = attributes.find(std::make_pair(static_cast<int>(x), static_cast<int>(y)));
            values.push_back(found == attributes.end() ? 0 : found->second);
        }
    }
    const auto at = [columns](std::size_t x, std::size_t y) { return y * (columns + 1) + x; };
    std::vector<Mesh::Corners> corners;
    for (std::size_t j = 0; j < rows; ++j) {
        for (std::size_t i = 0; i < columns; ++i) {
            corners.push_back({at(i, j), at(i + 1, j), at(i + 1, j + 1)});
            corners.push_back({at(i, j), at(i + 1, j + 1), at(i, j + 1)});
        }
    }
    return std::unique_ptr<Mesh>(new Mesh(points, values, corners));
}

// A closed strip of 12 triangles between a hexagon of radius 1 and one of
// radius 2.5 turned by 30 degrees; each triangle has one edge on either
// hexagon.
inline std::unique_ptr<Mesh> hexagonRing()
{
    std::vector<Point> points;
    for (int k = 0; k < 6; ++k)
        points.push_back(Point(std::cos(k * M_PI / 3), std::sin(k * M_PI / 3)));
    for (int k = 0; k < 6; ++k)
        points.push_back(Point(2.5 * std::cos(k * M_PI / 3 + M_PI / 6), 2.5 * std::sin(k * M_PI / 3 + M_PI / 6)));
    std::vector<Mesh::Corners> corners;
    for (std::size_t k = 0; k < 6; ++k) {
        const std::size_t next = (k + 1) % 6;
        corners.push_back({k, next, 6 + k});
        corners.push_back({next, 6 + next, 6 + k});
    }
    return std::unique_ptr<Mesh>(new Mesh(points, std::vector<int>(points.size(), 0), corners));
}

} // namespace TriangleFilterTest
} // namespace Vel
