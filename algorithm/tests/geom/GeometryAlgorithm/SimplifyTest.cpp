// Douglas-Peucker simplification in its five forms.

#include <Algorithm/geom/GeometryAlgorithm.h>

#include <new>

#include <gtest/gtest.h>

#include "geom/GeometryAlgorithmTestSupport.h"

using namespace toolbox_test;
using Vel::Algorithm::AlgorithmVectorT;
using Vel::Algorithm::GeometryAlgorithm;

namespace {

const double kZero = GeometryAlgorithm::GeoALG_ZERO;
using Kept = std::vector<std::size_t>;

Kept simplifyLine(const Coords& c, double tol, bool sorted)
{
    AlgorithmVectorT<std::size_t> out;
    out.push_back(99); // the output is cleared first
    GeometryAlgorithm::simplifyLines(tol, line(c).get(), out, kZero, sorted);
    return toStd(out);
}

Kept simplifyRaw(const Coords& c, double tol)
{
    std::vector<double> xs, ys;
    for (const XY& p : c) {
        xs.push_back(p.first);
        ys.push_back(p.second);
    }
    int count = -1;
    int* indices = reinterpret_cast<int*>(&count); // overwritten with null or a new array
    GeometryAlgorithm::simplifyLines(tol, static_cast<int>(c.size()), xs.data(), ys.data(), count, indices, kZero);
    Kept kept(indices, indices + count);
    if (count == 0) {
        EXPECT_EQ(indices, nullptr);
    }
    ::operator delete(indices);
    return kept;
}

TEST(GeometryAlgorithmSimplify, KeptIndicesAndTheirOrder)
{
    struct Case {
        Coords line;
        double tol;
        Kept preOrder;  // the line-string form, unsorted
        Kept raw;       // the raw-array form (sorted, no closed-ring rule)
    };
    const Case cases[] = {
        { { { 0, 0 }, { 1, 0.1 }, { 2, 0 } }, 0.05, { 0, 1, 2 }, { 0, 1, 2 } },
        { { { 0, 0 }, { 1, 0.1 }, { 2, 0 } }, 0.2, { 0, 2 }, { 0, 2 } },
        { { { 0, 0 }, { 5, 5 } }, 1, { 0, 1 }, { 0, 1 } },
        { square(0, 0, 10), 1, { 0, 1, 2, 3, 4 }, { 0, 1, 2, 3, 4 } },
        // A closed thin triangle collapses to two vertices under the ring rule.
        { { { 0, 0 }, { 10, 0 }, { 5, 0.5 }, { 0, 0 } }, 1, { 0, 2 }, { 0, 2, 3 } },
        { { { 3, 3 }, { 3, 3 }, { 3, 3 } }, 1, {}, {} },
        // The farthest vertex first, then its left part, then its right part.
        { { { 0, 0 }, { 1, 1 }, { 2, 5 }, { 3, 1 }, { 4, 0 } }, 0.5, { 0, 2, 1, 3, 4 }, { 0, 1, 2, 3, 4 } },
        // A closed ring keeps its pre-order, then its last two ends.
        { { { 0, 0 }, { 4, 1 }, { 10, 0 }, { 10, 10 }, { 0, 10 }, { 0, 0 } }, 0.5, { 0, 2, 1, 3, 4, 5 },
            { 0, 1, 2, 3, 4, 5 } },
        // Trailing copies of the first vertex are set aside and come back.
        { { { 0, 0 }, { 5, 0 }, { 0, 0 }, { 0, 0 } }, 1, { 0, 1 }, { 0, 1, 3 } },
        { { { 0, 0 } }, 1, {}, {} },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(simplifyLine(c.line, c.tol, false), c.preOrder) << c.line.size() << " vertices, tol " << c.tol;
        Kept sorted = c.preOrder;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(simplifyLine(c.line, c.tol, true), sorted);
        EXPECT_EQ(simplifyRaw(c.line, c.tol), c.raw) << c.line.size() << " vertices, tol " << c.tol;
    }
}

TEST(GeometryAlgorithmSimplify, CandidateSubset)
{
    GeoVectorT<Point> pts = points({ { 0, 0 }, { 1, 9 }, { 2, 1 }, { 3, 9 }, { 4, 0 } });
    AlgorithmVectorT<std::size_t> candidates;
    for (std::size_t c : { 4, 0, 2, 2, 77 })
        candidates.push_back(c);
    AlgorithmVectorT<std::size_t> out;
    GeometryAlgorithm::simplifyLines(0.5, pts, candidates, out, kZero, true);
    EXPECT_EQ(toStd(out), (Kept{ 0, 2, 4 }));

    // The last candidate steps back over copies of the first.
    GeoVectorT<Point> loop = points({ { 0, 0 }, { 5, 0 }, { 5, 5 }, { 0, 0 } });
    AlgorithmVectorT<std::size_t> all;
    for (std::size_t c : { 0, 3 })
        all.push_back(c);
    GeometryAlgorithm::simplifyLines(0.5, loop, all, out, kZero, true);
    EXPECT_EQ(toStd(out), (Kept{ 0, 2 }));

    AlgorithmVectorT<std::size_t> none;
    GeometryAlgorithm::simplifyLines(0.5, pts, none, out, kZero, true);
    EXPECT_TRUE(out.empty());
}

TEST(GeometryAlgorithmSimplify, WholeGeometryInPlace)
{
    auto g = collection(line({ { 0, 0 }, { 1, 0.01 }, { 2, 0 }, { 3, 3 } }),
        polygon(square(0, 0, 10), { { { 2, 2 }, { 6, 2 }, { 4, 2.2 }, { 2, 2 } } }), line({ { 1, 1 }, { 1, 1 } }));
    GeometryAlgorithm::simplifyLines(0.5, g.get(), true, kZero);
    EXPECT_EQ(coordsOf(*static_cast<const LineString*>(g->getGeometry(0))), (Coords{ { 0, 0 }, { 2, 0 }, { 3, 3 } }));
    const Polygon* p = static_cast<const Polygon*>(g->getGeometry(1));
    EXPECT_EQ(coordsOf(*p->getExteriorRing()), square(0, 0, 10));
    EXPECT_EQ(coordsOf(*p->getInteriorRing(0)), (Coords{ { 2, 2 }, { 4, 2.2 } }));
    EXPECT_TRUE(static_cast<const LineString*>(g->getGeometry(2))->isEmpty());

    // Without the ring rule the flat hole keeps its closing vertex.
    auto hole = polygon(square(0, 0, 10), { { { 2, 2 }, { 6, 2 }, { 4, 2.2 }, { 2, 2 } } });
    GeometryAlgorithm::simplifyLines(0.5, hole.get(), false, kZero);
    EXPECT_EQ(hole->getInteriorRing(0)->getPointsCount(), 3u);
}

} // namespace
