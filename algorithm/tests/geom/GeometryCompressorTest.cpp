#include <Algorithm/geom/GeometryCompressor.h>

#include "geom/DouglasPeucker.h"

#include <cmath>
#include <random>
#include <vector>

#include <Algorithm/geom/Distance.h>
#include <Geometries/Line.h>

#include <gtest/gtest.h>

#include "geom/GeometryAlgorithmTestSupport.h"

namespace {

using namespace toolbox_test;
using Vel::Algorithm::GeometryCompressor;

TEST(GeometryCompressorTest, LinesKeepVerticesAtTheTolerance)
{
    struct Case
    {
        Coords in;
        double tolerance;
        Coords out;
    };
    const std::vector<Case> cases {
        { { { 0, 0 }, { 1, 0.1 }, { 2, 0 } }, 0.1, { { 0, 0 }, { 1, 0.1 }, { 2, 0 } } },
        { { { 0, 0 }, { 1, 0.1 }, { 2, 0 } }, 0.2, { { 0, 0 }, { 2, 0 } } },
        { { { 0, 0 }, { 1, 0 }, { 2, 0 } }, 0.0, { { 0, 0 }, { 1, 0 }, { 2, 0 } } },
        { { { 0, 0 }, { 1, 5 }, { 2, 0 }, { 3, 0.01 }, { 4, 0 } }, 0.5, { { 0, 0 }, { 1, 5 }, { 2, 0 }, { 4, 0 } } },
        { { { 3, 3 }, { 3, 3 }, { 3, 3 } }, 1.0, { { 3, 3 } } },
        // A closed line loses its closing vertex.
        { { { 0, 0 }, { 4, 0 }, { 4, 4 }, { 0, 0 } }, 0.1, { { 0, 0 }, { 4, 0 }, { 4, 4 } } },
    };
    for (const Case& c : cases) {
        auto l = line(c.in);
        Owned<LineString> reduced(GeometryCompressor::compressLineString(l.get(), c.tolerance));
        ASSERT_TRUE(reduced);
        EXPECT_EQ(coordsOf(*reduced), c.out) << c.tolerance;
    }
    EXPECT_EQ(GeometryCompressor::compressLineString(nullptr, 1.0), nullptr);
}

// The plain recursive split measuring every vertex with the toolbox distance:
// the farthest vertex is the first of equal distances, and a stretch splits
// when its farthest distance is not below the tolerance.
void plainReduce(const Coords& c, std::size_t first, std::size_t last, double tolerance, std::vector<bool>& keep)
{
    if (last <= first + 1)
        return;
    const Vel::Geometries::Line chord(Point(c[first].first, c[first].second), Point(c[last].first, c[last].second));
    std::size_t farthest = first + 1;
    double greatest = -1.0;
    for (std::size_t i = first + 1; i < last; ++i) {
        const double d = Vel::Algorithm::Distance::Point2LineDistance(Point(c[i].first, c[i].second), chord);
        if (d > greatest) {
            greatest = d;
            farthest = i;
        }
    }
    if (tolerance > greatest)
        return;
    keep[farthest] = true;
    plainReduce(c, first, farthest, tolerance, keep);
    plainReduce(c, farthest, last, tolerance, keep);
}

// Lines on a coarse lattice (many equal distances, collinear runs, repeated
// vertices) and noisy real-valued walks, at tolerances that meet lattice
// distances exactly: the kept vertices are those of the plain split.
TEST(GeometryCompressorTest, KeepsTheVerticesOfThePlainSplit)
{
    std::mt19937 random(38);
    std::uniform_int_distribution<int> step(-2, 2);
    std::normal_distribution<double> noise(0.0, 1.0);
    for (int trial = 0; trial < 200; ++trial) {
        const bool lattice = trial % 2 == 0;
        const std::size_t n = 2 + static_cast<std::size_t>(trial) * 3;
        Coords c;
        double x = 0, y = 0;
        for (std::size_t i = 0; i < n; ++i) {
            c.emplace_back(x, y);
            x += lattice ? step(random) : 1.0 + noise(random);
            y += lattice ? step(random) : noise(random);
        }
        if (c.back() == c.front())
            continue;  // a closed line drops its closing vertex: covered above
        for (double tolerance : { 0.0, 1.0, std::sqrt(2.0), 2.5 }) {
            std::vector<bool> keep(n, false);
            keep[0] = keep[n - 1] = true;
            plainReduce(c, 0, n - 1, tolerance, keep);
            Coords expected;
            for (std::size_t i = 0; i < n; ++i) {
                if (keep[i])
                    expected.push_back(c[i]);
            }
            auto l = line(c);
            Owned<LineString> reduced(GeometryCompressor::compressLineString(l.get(), tolerance));
            ASSERT_TRUE(reduced);
            EXPECT_EQ(coordsOf(*reduced), expected) << "trial " << trial << " tolerance " << tolerance;
        }
    }
}

// The vertices the plain split keeps, in order.
Coords plainKept(const Coords& c, double tolerance)
{
    std::vector<bool> keep(c.size(), false);
    keep[0] = keep[c.size() - 1] = true;
    plainReduce(c, 0, c.size() - 1, tolerance, keep);
    Coords kept;
    for (std::size_t i = 0; i < c.size(); ++i) {
        if (keep[i])
            kept.push_back(c[i]);
    }
    return kept;
}

// The vertices the split keeps with every stretch's farthest vertex looked
// up in the box tree from the start.
Coords treeKept(const Coords& c, double tolerance)
{
    const Vel::Geometries::GeoVectorT<Point> p = points(c);
    std::vector<unsigned char> keep(c.size(), 0);
    keep[0] = keep[c.size() - 1] = 1;
    Vel::Algorithm::DouglasPeucker::markKept(p, 0, c.size() - 1, tolerance, keep, 0, 0);
    Coords kept;
    for (std::size_t i = 0; i < c.size(); ++i) {
        if (keep[i])
            kept.push_back(c[i]);
    }
    return kept;
}

// The tree search gives the vertex the scan gives, ties included: lattice
// walks (equal distances, collinear runs, repeated vertices), regular and
// growing zigzags and staircases (a farthest vertex at the end of every
// stretch, and rows of equally far ones), noisy walks far from the origin
// (rounding in every distance), at tolerances that meet lattice distances
// exactly, below zero and at zero.
TEST(GeometryCompressorTest, TreeSearchKeepsTheVerticesOfThePlainSplit)
{
    std::mt19937 random(157);
    std::uniform_int_distribution<int> step(-2, 2);
    std::normal_distribution<double> noise(0.0, 1.0);
    std::vector<Coords> lines;
    for (int trial = 0; trial < 60; ++trial) {
        const std::size_t n = 3 + static_cast<std::size_t>(trial) * 13;
        Coords lattice, walk, zigzag, growing, stairs;
        double x = 0, y = 0, wx = 4.0e5, wy = 5.2e6;
        for (std::size_t i = 0; i < n; ++i) {
            const double k = static_cast<double>(i);
            lattice.emplace_back(x, y);
            x += step(random);
            y += step(random);
            walk.emplace_back(wx, wy);
            wx += 1.0 + noise(random);
            wy += noise(random);
            zigzag.emplace_back(k, static_cast<double>(i % 2));
            growing.emplace_back(k, i % 2 == 0 ? k : -k);
            stairs.emplace_back(static_cast<double>((i + 1) / 2), static_cast<double>(i / 2));
        }
        for (const Coords* c : { &lattice, &walk, &zigzag, &growing, &stairs }) {
            if (c->back() != c->front())
                lines.push_back(*c);
        }
    }
    for (std::size_t k = 0; k < lines.size(); ++k) {
        for (double tolerance : { -1.0, 0.0, 0.5, 1.0, std::sqrt(2.0), 2.5 })
            ASSERT_EQ(treeKept(lines[k], tolerance), plainKept(lines[k], tolerance))
                << "line " << k << " tolerance " << tolerance;
    }
}

// A zigzag of growing teeth puts the farthest vertex of every stretch next
// to its end, so a scan per stretch is quadratic (about 40 s here); with
// the tree it takes a fraction of a second and still keeps every vertex at
// tolerance 0, and the two outer teeth at a tolerance above the rest.
TEST(GeometryCompressorTest, GrowingZigzagStaysFast)
{
    const std::size_t n = 200000;
    Coords c;
    for (std::size_t i = 0; i < n; ++i) {
        const double k = static_cast<double>(i);
        c.emplace_back(k, i % 2 == 0 ? k : -k);
    }
    auto l = line(c);
    Owned<LineString> all(GeometryCompressor::compressLineString(l.get(), 0.0));
    ASSERT_TRUE(all);
    EXPECT_EQ(all->getPointsCount(), n);
    Owned<LineString> ends(GeometryCompressor::compressLineString(l.get(), 3.0 * static_cast<double>(n)));
    ASSERT_TRUE(ends);
    EXPECT_EQ(coordsOf(*ends), (Coords { c.front(), c.back() }));
}

TEST(GeometryCompressorTest, RingsAndPolygons)
{
    auto r = ring(square(0, 0, 1));
    Owned<LinearRing> same(GeometryCompressor::compressLinearRing(r.get(), 0.5));
    ASSERT_TRUE(same);
    EXPECT_EQ(coordsOf(*same), square(0, 0, 1));
    auto thin = ring({ { 0, 0 }, { 5, 0.01 }, { 10, 0 }, { 5, -0.01 }, { 0, 0 } });
    EXPECT_EQ(GeometryCompressor::compressLinearRing(thin.get(), 0.5), nullptr);

    // The hole collapses, the exterior stays.
    auto holed = polygon(square(0, 0, 100), { { { 10, 10 }, { 20, 10.01 }, { 30, 10 }, { 20, 9.99 }, { 10, 10 } } });
    Owned<Polygon> reduced(GeometryCompressor::compressPolygon(holed.get(), 0.5));
    ASSERT_TRUE(reduced);
    EXPECT_EQ(reduced->getInteriorRingsCount(), 0u);
    auto flat = polygon({ { 0, 0 }, { 5, 0.01 }, { 10, 0 }, { 0, 0 } });
    EXPECT_EQ(GeometryCompressor::compressPolygon(flat.get(), 0.5), nullptr);
}

TEST(GeometryCompressorTest, MultiGeometriesAndDispatch)
{
    // A line of equal vertices still counts as a member.
    auto lines = multiLine(line({ { 1, 1 }, { 1, 1 } }), line({ { 0, 0 }, { 1, 0.01 }, { 2, 0 } }));
    Owned<MultiLineString> reduced(GeometryCompressor::compressMultiLineString(lines.get(), 0.1));
    ASSERT_TRUE(reduced);
    ASSERT_EQ(reduced->getCount(), 2u);
    EXPECT_EQ(coordsOf(*reduced->getLineString(0)), (Coords { { 1, 1 } }));
    EXPECT_EQ(coordsOf(*reduced->getLineString(1)), (Coords { { 0, 0 }, { 2, 0 } }));

    auto polygons = multiPolygon(polygon({ { 0, 0 }, { 5, 0.01 }, { 10, 0 }, { 0, 0 } }));
    EXPECT_EQ(GeometryCompressor::compressMultiPolygon(polygons.get(), 0.5), nullptr);

    auto p = point(1, 1);
    EXPECT_EQ(GeometryCompressor::compressGeometry(p.get(), 1.0), nullptr);
    auto empty = collection();
    Owned<Geometry> stillEmpty(GeometryCompressor::compressGeometry(empty.get(), 1.0));
    ASSERT_TRUE(stillEmpty);
    EXPECT_EQ(stillEmpty->getGeometryType(), GeometryType_GeometryCollection);
    EXPECT_EQ(static_cast<GeometryCollection*>(stillEmpty.get())->getCount(), 0u);
    auto mixed = collection(point(0, 0), line({ { 0, 0 }, { 1, 0.01 }, { 2, 0 } }));
    Owned<Geometry> reducedMixed(GeometryCompressor::compressGeometry(mixed.get(), 0.1));
    ASSERT_TRUE(reducedMixed);
    EXPECT_EQ(static_cast<GeometryCollection*>(reducedMixed.get())->getCount(), 1u);
}

}  // namespace
