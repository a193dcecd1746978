// Densifying, redundant-vertex removal and vertex checks.

#include <Algorithm/geom/DensifySchedule.h>
#include <Algorithm/geom/GeometryAlgorithm.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "geom/GeometryAlgorithmTestSupport.h"

using namespace toolbox_test;
using Vel::Algorithm::AlgorithmVectorT;
using Vel::Algorithm::GeometryAlgorithm;
using Vel::Algorithm::removeCloseVertices;

namespace {

// The limit is a squared distance: 0.0625 stands for vertices 0.25 apart. The end vertices survive
// in each case, so a vertex too close to the last one gives way to it, as when (5, 0) is dropped
// in favour of (5.1, 0).
TEST(GeometryAlgorithmRedundancy, CloseVertexPass)
{
    struct Case {
        Coords in;
        double limit;
        Coords out;
    };
    // A limit of 0 still removes exact repeats, and a line of one vertex passes through unchanged.
    const Case cases[] = {
        { { { 0, 0 }, { 0.1, 0 }, { 0.2, 0 }, { 5, 0 } }, 0.0625, { { 0, 0 }, { 5, 0 } } },
        { { { 0, 0 }, { 5, 0 }, { 5.1, 0 } }, 0.0625, { { 0, 0 }, { 5.1, 0 } } },
        // A chain that reaches the end keeps its first and the last vertex.
        { { { 0, 0 }, { 5, 0 }, { 5.05, 0 }, { 5.1, 0 } }, 0.0625, { { 0, 0 }, { 5, 0 }, { 5.1, 0 } } },
        { { { 0, 0 }, { 1, 0 }, { 1, 0 }, { 2, 0 }, { 2, 0 }, { 3, 0 } }, 0, { { 0, 0 }, { 1, 0 }, { 2, 0 }, { 3, 0 } } },
        { { { 0, 0 }, { 1, 0 }, { 2, 0 } }, 0.0625, { { 0, 0 }, { 1, 0 }, { 2, 0 } } },
        { { { 0, 0 } }, 1, { { 0, 0 } } },
    };
    for (const Case& c : cases) {
        auto l = line(c.in);
        EXPECT_FALSE(removeCloseVertices(l.get(), c.limit));
        EXPECT_EQ(coordsOf(*l), c.out) << c.in.size() << " vertices, limit " << c.limit;
    }

    auto simple = line({ { 0, 0 }, { 0.1, 0 }, { 5, 0 } });
    // With true the limit is already squared: 0.1 * 0.1 = 0.01 is below 0.0625, so the middle
    // vertex goes.
    GeometryAlgorithm::removeRedundancyVertex(simple.get(), true, 0.0625);
    EXPECT_EQ(simple->getPointsCount(), 2u);
    auto plain = line({ { 0, 0 }, { 0.3, 0 }, { 5, 0 } });
    // With false the limit is a plain distance: 0.3 is more than 0.25, so all three vertices stay.
    // Read as a square, 0.25 would have removed the middle one, since 0.3 * 0.3 = 0.09.
    GeometryAlgorithm::removeRedundancyVertex(plain.get(), false, 0.25);
    EXPECT_EQ(plain->getPointsCount(), 3u);
}

TEST(GeometryAlgorithmRedundancy, DegeneracyCodes)
{
    // Here code is the expected return value, destroyed tells whether the caller's pointer must
    // end up null, and left is the vertex count of a line that survives.
    struct Case {
        Coords in;
        double tol;
        bool handle;
        char code;
        bool destroyed;
        std::size_t left;
    };
    const Case cases[] = {
        { { { 0, 0 }, { 0.1, 0 } }, 1, false, 2, false, 2 },
        { { { 0, 0 }, { 0.1, 0 } }, 1, true, 2, true, 0 },
        // Two vertices farther apart than the tolerance make a usable line.
        { { { 0, 0 }, { 5, 0 } }, 1, true, 0, false, 2 },
        { { { 0, 0 }, { 0.5, 0 }, { 0, 0 } }, 1, true, 3, true, 0 },
        { { { 0, 0 }, { 5, 0 }, { 0, 0 } }, 1, true, 0, false, 3 },
        { { { 0, 0 } }, 1, true, 1, true, 0 },
        // Degenerate only after the pass.
        { { { 0, 0 }, { 0.1, 0 }, { 0.2, 0 } }, 1, true, 2, true, 0 },
        { { { 0, 0 }, { 0.1, 0 }, { 0.2, 0 } }, 1, false, 2, false, 2 },
        { { { 0, 0 }, { 0.1, 0 }, { 5, 0 }, { 9, 0 } }, 1, true, 0, false, 3 },
    };
    for (const Case& c : cases) {
        // The call may destroy the line and set the pointer to null, so ownership leaves the smart
        // pointer first. Otherwise the line would be freed twice.
        LineString* l = line(c.in).release();
        EXPECT_EQ(GeometryAlgorithm::removeRedundancyVertex(l, c.tol, c.handle, true, false), c.code)
            << c.in.size() << " vertices";
        EXPECT_EQ(l == nullptr, c.destroyed);
        if (l) {
            EXPECT_EQ(l->getPointsCount(), c.left);
            // A surviving line still belongs to the test and has to be freed here.
            GeometryFactory::destoryGeometry(l);
        }
    }

    // Handled but kept; a squared tolerance; a negative tolerance and null.
    LineString* kept = line({ { 0, 0 }, { 0.1, 0 } }).release();
    // The fourth argument decides on destruction: with false the degenerate line is reported as 2,
    // yet the pointer stays valid.
    EXPECT_EQ(GeometryAlgorithm::removeRedundancyVertex(kept, 1.0, true, false, false), 2);
    ASSERT_NE(kept, nullptr);
    GeometryFactory::destoryGeometry(kept);
    LineString* squared = line({ { 0, 0 }, { 0.3, 0 } }).release();
    // Squared, 0.0625 means a distance of 0.25, and the vertices are 0.3 apart, so the line is
    // usable and lives on for the next call. There a plain 0.5 exceeds 0.3, which gives code 2 and
    // destroys it.
    EXPECT_EQ(GeometryAlgorithm::removeRedundancyVertex(squared, 0.0625, true, true, true), 0);
    EXPECT_EQ(GeometryAlgorithm::removeRedundancyVertex(squared, 0.5, true, true, false), 2);
    EXPECT_EQ(squared, nullptr);
    LineString* untouched = line({ { 0, 0 }, { 0.1, 0 } }).release();
    // A negative tolerance turns the pass off: code 0 and both vertices kept, although they are
    // just 0.1 apart.
    EXPECT_EQ(GeometryAlgorithm::removeRedundancyVertex(untouched, -1.0, true, true, false), 0);
    EXPECT_EQ(untouched->getPointsCount(), 2u);
    GeometryFactory::destoryGeometry(untouched);
    // The function takes the pointer by reference, so null has to be passed through a variable.
    LineString* none = nullptr;
    EXPECT_EQ(GeometryAlgorithm::removeRedundancyVertex(none, 1.0, true, true, false), 0);
}

TEST(GeometryAlgorithmRedundancy, CopyForms)
{
    auto source = line({ { 0, 0 }, { 0.1, 0 }, { 5, 0 } });
    // The cast to const picks the overload that returns a new line and leaves the source alone,
    // hence 2 vertices in the copy and still 3 in the source. The caller owns the result.
    Owned<LineString> cleaned(GeometryAlgorithm::removeRedundancyVertex(
        static_cast<const LineString*>(source.get()), 1.0, true, true, false));
    ASSERT_TRUE(cleaned);
    EXPECT_EQ(cleaned->getPointsCount(), 2u);
    EXPECT_EQ(source->getPointsCount(), 3u);
    // When the cleaned copy is degenerate the result is null, so there is nothing to free.
    EXPECT_EQ(GeometryAlgorithm::removeRedundancyVertex(static_cast<const LineString*>(line({ { 0, 0 }, { 0.1, 0 } }).get()),
                  1.0, true, true, false),
        nullptr);

    // A polygon is rebuilt from closed, cleaned rings; a collapsed hole is dropped.
    auto poly = polygon({ { 0, 0 }, { 10, 0 }, { 10, 0.1 }, { 10, 10 }, { 0, 10 } },
        { { { 2, 2 }, { 2.1, 2 }, { 2, 2 } }, square(5, 5, 2) });
    // At a tolerance of 0.5 the vertex (10, 0.1) falls to its neighbour (10, 0), and the start is
    // repeated at the end to close the ring. The hole around (2, 2) spans 0.1 and collapses, which
    // leaves one hole out of two.
    Owned<Geometry> rebuilt(GeometryAlgorithm::removeRedundancyVertex(static_cast<const Geometry*>(poly.get()), 0.5,
        true, true, false));
    ASSERT_TRUE(rebuilt);
    ASSERT_EQ(rebuilt->getGeometryType(), GeometryType_Polygon);
    const Polygon* p = static_cast<const Polygon*>(rebuilt.get());
    EXPECT_EQ(coordsOf(*p->getExteriorRing()), (Coords{ { 0, 0 }, { 10, 0 }, { 10, 10 }, { 0, 10 }, { 0, 0 } }));
    EXPECT_EQ(p->getInteriorRingsCount(), 1u);

    // Multi geometries keep the members that survive and vanish when none does.
    auto ml = multiLine(line({ { 0, 0 }, { 0.1, 0 } }), line({ { 0, 0 }, { 3, 0 } }));
    // The first member is 0.1 long and disappears at tolerance 1, while the second, 3 long, stays.
    Owned<Geometry> fewer(GeometryAlgorithm::removeRedundancyVertex(static_cast<const Geometry*>(ml.get()), 1.0, true,
        true, false));
    ASSERT_TRUE(fewer);
    EXPECT_EQ(static_cast<GeometryCollection*>(fewer.get())->getCount(), 1u);
    auto gone = multiLine(line({ { 0, 0 }, { 0.1, 0 } }));
    EXPECT_EQ(GeometryAlgorithm::removeRedundancyVertex(static_cast<const Geometry*>(gone.get()), 1.0, true, true, false),
        nullptr);

    // A negative tolerance skips the cleaning, so even the line that vanished above comes back, as
    // a separate object.
    Owned<Geometry> plainClone(GeometryAlgorithm::removeRedundancyVertex(static_cast<const Geometry*>(gone.get()),
        -1.0, true, true, false));
    ASSERT_TRUE(plainClone);
    EXPECT_NE(plainClone.get(), gone.get());
    // A point has no vertices to thin, and this form answers null for it rather than a copy.
    EXPECT_EQ(GeometryAlgorithm::removeRedundancyVertex(static_cast<const Geometry*>(point(1, 1).get()), 1.0, true,
                  true, false),
        nullptr);
}

// For lines, 0 means nothing found, 1 vertices too close together, 2 too few vertices, 3 a
// two-vertex line shorter than the tolerance, and 4 a three-vertex line that returns to its start.
TEST(GeometryAlgorithmCheckVertex, StatusCodesAndIndices)
{
    AlgorithmVectorT<std::size_t> out;
    auto open = line({ { 0, 0 }, { 1, 0 }, { 2, 0 } });
    EXPECT_EQ(GeometryAlgorithm::checkVertex(static_cast<const LineString*>(open.get()), 0.1, out), 0);
    auto close = line({ { 0, 0 }, { 0.05, 0 }, { 2, 0 } });
    EXPECT_EQ(GeometryAlgorithm::checkVertex(static_cast<const LineString*>(close.get()), 0.1, out), 1);
    ASSERT_EQ(out.size(), 1u);
    // The index names the later vertex of the close pair: vertex 1 is 0.05 from vertex 0.
    EXPECT_EQ(out[0], 1u);
    AlgorithmVectorT<std::size_t> ignored;
    EXPECT_EQ(GeometryAlgorithm::checkVertex(static_cast<const LineString*>(line({ { 0, 0 } }).get()), 0.1, ignored), 2);
    EXPECT_EQ(GeometryAlgorithm::checkVertex(static_cast<const LineString*>(line({ { 0, 0 }, { 0.01, 0 } }).get()), 0.1,
                  ignored),
        3);
    EXPECT_EQ(GeometryAlgorithm::checkVertex(static_cast<const LineString*>(line({ { 0, 0 }, { 5, 0 }, { 0, 0 } }).get()),
                  0.1, ignored),
        4);
    EXPECT_EQ(GeometryAlgorithm::checkVertex(static_cast<const LineString*>(nullptr), 0.1, ignored), 0);

    // Rings are judged by other rules. Three vertices with different ends give 2, and the
    // out-and-back shape that counts as 4 for a line gives 3 here.
    EXPECT_EQ(GeometryAlgorithm::checkVertex(ring({ { 0, 0 }, { 1, 0 }, { 0, 1 } }).get(), 0.1, ignored), 2);
    EXPECT_EQ(GeometryAlgorithm::checkVertex(ring({ { 0, 0 }, { 1, 0 }, { 0, 0 } }).get(), 0.1, ignored), 3);
    EXPECT_EQ(GeometryAlgorithm::checkVertex(ring({ { 0, 0 }, { 1, 0 }, { 0, 1 }, { 0, 0 } }).get(), 0.1, ignored), 0);
    // Indices are written for code 1 alone among the codes tested, so the list shared by the calls
    // above is still empty.
    EXPECT_TRUE(ignored.empty());

    // Geometry form: line parts first (line rules), then polygon rings (ring rules).
    auto g = collection(polygon(square(0, 0, 10), { { { 2, 2 }, { 3, 2 }, { 2, 2 } } }),
        line({ { 0, 0 }, { 0.01, 0 }, { 5, 0 } }));
    AlgorithmVectorT<std::size_t> codes;
    GeoVectorT<const LineString*> lines;
    AlgorithmVectorT<AlgorithmVectorT<std::size_t>> indices;
    // The three output lists run in parallel, one entry per line or ring, including those with
    // code 0.
    GeometryAlgorithm::checkVertex(static_cast<const Geometry*>(g.get()), 0.1, codes, lines, indices);
    ASSERT_EQ(lines.size(), 3u);
    // The polygon was added first, yet the line leads with 1 for its close vertices. The outer
    // ring follows with 0 and the out-and-back hole with 3.
    EXPECT_EQ(toStd(codes), (std::vector<std::size_t>{ 1, 0, 3 }));
    ASSERT_EQ(indices.size(), 3u);
    EXPECT_EQ(toStd(indices[0]), (std::vector<std::size_t>{ 1 }));
}

TEST(GeometryAlgorithmDensify, SegmentRules)
{
    // Multiplied by step, the two factors give the limits lo and hi that decide whether a stretch
    // is halved.
    struct Case {
        double step, minFactor, maxFactor;
        Coords out;
    };
    // In the first row lo is 1.5 and hi 4.5. Points fall at 3 and 6, and the remaining 4 lies
    // between the limits, so it is halved at 8. The step mark at 9 is left out, as it is in the
    // fourth row, where the last 4 stay whole. In the last row the step becomes 10, which puts hi
    // at 15 and gives the midpoint.
    const Case cases[] = {
        { 3, 0.5, 1.5, { { 0, 0 }, { 3, 0 }, { 6, 0 }, { 8, 0 }, { 10, 0 } } },
        { 3, 0.5, 4, { { 0, 0 }, { 5, 0 }, { 10, 0 } } },       // shorter than hi: the midpoint
        { 20, 0.5, 1.5, { { 0, 0 }, { 10, 0 } } },              // shorter than lo
        { 3, 1, 1, { { 0, 0 }, { 3, 0 }, { 6, 0 }, { 10, 0 } } }, // hi <= lo: whole steps only
        { 0, 0.5, 1.5, { { 0, 0 }, { 5, 0 }, { 10, 0 } } },     // the mean segment length as the step
    };
    auto l = line({ { 0, 0 }, { 10, 0 } });
    for (const Case& c : cases) {
        Owned<LineString> dense(GeometryAlgorithm::densityLineString(l.get(), c.step, c.minFactor, c.maxFactor));
        ASSERT_TRUE(dense);
        const Coords got = coordsOf(*dense);
        // The sizes must agree before the loop below indexes both lists.
        ASSERT_EQ(got.size(), c.out.size()) << c.step;
        // The room reserved is what the line holds.
        EXPECT_EQ(dense->getPoints().capacity(), got.size()) << c.step;
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_NEAR(got[i].first, c.out[i].first, 1e-9);
            EXPECT_NEAR(got[i].second, c.out[i].second, 1e-9);
        }
    }
    auto shortLine = line({ { 0, 0 }, { 1, 0 } });
    // At length 1 the segment is below lo = 1.5, so the result is a plain copy, not null.
    Owned<LineString> same(GeometryAlgorithm::densityLineString(shortLine.get(), 3, 0.5, 1.5));
    EXPECT_EQ(same->getPointsCount(), 2u);
    // A single vertex has no segment to densify, and the result is null.
    EXPECT_EQ(GeometryAlgorithm::densityLineString(line({ { 0, 0 } }).get(), 1, 0.5, 1.5), nullptr);
    auto r = ring(square(0, 0, 4));
    // A ring stays a ring. Every side contributes its start and four new points, and the closing
    // vertex comes on top: 4 * 5 + 1 = 21.
    Owned<LineString> denseRing(GeometryAlgorithm::densityLineString(r.get(), 1, 0.5, 1.5));
    EXPECT_EQ(denseRing->getGeometryType(), GeometryType_LinearRing);
    // Each side of 4: whole steps at 1, 2, 3, then the middle of the last step.
    EXPECT_EQ(denseRing->getPointsCount(), 21u);
    EXPECT_EQ(denseRing->getPoint(4).getX(), 3.5);

    // Into a caller's list: cleared first, the same vertices.
    GeoVectorT<Point> buffer;
    buffer.push_back(Point(99, 99));
    ASSERT_TRUE(GeometryAlgorithm::densityLineString(r.get(), 1, 0.5, 1.5, buffer));
    ASSERT_EQ(buffer.size(), denseRing->getPointsCount());
    for (std::size_t i = 0; i < buffer.size(); ++i)
        EXPECT_TRUE(buffer[i] == denseRing->getPoint(i)) << i;
    // The list is also cleared when the call fails, so no vertices of the ring are left in it.
    EXPECT_FALSE(GeometryAlgorithm::densityLineString(line({ { 0, 0 } }).get(), 1, 0.5, 1.5, buffer));
    EXPECT_TRUE(buffer.empty());
}

// The count of a segment's points is the number densifyRates emits, at
// lengths on and either side of the limits (lo, hi, whole steps and the
// remainder's bounds) and between them.
TEST(GeometryAlgorithmDensify, CountMatchesSchedule)
{
    struct Case {
        double step, minFactor, maxFactor;
    };
    const Case cases[] = {
        { 0.5, 1.2, 2.0 }, { 3, 0.5, 1.5 }, { 3, 0.5, 4 }, { 3, 1, 1 }, { 1, 2, 1 }, { 0.1, 0.3, 0.9 },
    };
    for (const Case& c : cases) {
        std::vector<double> lengths;
        // Whole and half multiples of the step are tried, starting with a zero-length segment.
        for (double k = 0; k <= 12; k += 0.5) {
            const double at = k * c.step;
            // The neighbouring doubles on both sides of a limit show whether the two functions
            // round and compare alike there.
            for (double near : { at, std::nextafter(at, 0.0), std::nextafter(at, 1e9) })
                lengths.push_back(near);
        }
        for (double factor : { c.minFactor, c.maxFactor }) {
            const double at = factor * c.step;
            // A limit also matters after whole steps have been taken off, so up to three steps are
            // added to it.
            for (double k = 0; k <= 3; ++k)
                for (double near : { at + k * c.step, std::nextafter(at + k * c.step, 0.0),
                         std::nextafter(at + k * c.step, 1e9) })
                    lengths.push_back(near);
        }
        // An even sweep up to 399 * 0.037, about 14.8 steps, fills the gaps between the limits.
        for (int i = 1; i < 400; ++i)
            lengths.push_back(c.step * 0.037 * i);
        for (double length : lengths) {
            // Both functions receive the same squared length, so they start from the same
            // rounding.
            const double squared = length * length;
            double emitted = 0;
            // The callback ignores the rate it is given and just counts the calls.
            Vel::Algorithm::densifyRates(squared, c.step, c.minFactor, c.maxFactor, [&](double) { ++emitted; });
            EXPECT_EQ(Vel::Algorithm::densifyCount(squared, c.step, c.minFactor, c.maxFactor), emitted)
                << "length " << length << " step " << c.step << " factors " << c.minFactor << ", " << c.maxFactor;
        }
    }
}

TEST(GeometryAlgorithmDensify, Geometries)
{
    auto poly = polygon(square(0, 0, 4), { square(1, 1, 2) });
    // Holes are densified too. A side of 2 at step 1 gains points at 1 and 1.5, so the inner ring
    // has 4 * 3 + 1 = 13 vertices.
    Owned<Geometry> dense(GeometryAlgorithm::densityGeometry(poly.get(), 1, 0.5, 1.5, 0));
    ASSERT_TRUE(dense);
    const Polygon* p = static_cast<const Polygon*>(dense.get());
    EXPECT_EQ(p->getExteriorRing()->getPointsCount(), 21u);
    ASSERT_EQ(p->getInteriorRingsCount(), 1u);
    EXPECT_EQ(p->getInteriorRing(0)->getPointsCount(), 13u);

    // One step for the whole geometry (the mean of the lines' means: 3), or
    // with mode 127 each line its own mean segment length.
    auto ml = multiLine(line({ { 0, 0 }, { 2, 0 } }), line({ { 0, 5 }, { 4, 5 } }));
    // With the shared step of 3, lo is 0.3 and hi is 3. The line of length 2 lies between them and
    // gets a midpoint, while the line of length 4 gets no new point.
    Owned<Geometry> shared(GeometryAlgorithm::densityGeometry(ml.get(), 0, 0.1, 1, 0));
    const MultiLineString* s = static_cast<const MultiLineString*>(shared.get());
    EXPECT_EQ(s->getLineString(0)->getPointsCount(), 3u);
    EXPECT_EQ(s->getLineString(1)->getPointsCount(), 2u);
    // With its own step of 2, hi is 2 as well. The first line is exactly that long and is not
    // halved.
    Owned<Geometry> own(GeometryAlgorithm::densityGeometry(ml.get(), 0, 0.1, 1, 127));
    EXPECT_EQ(static_cast<const MultiLineString*>(own.get())->getLineString(0)->getPointsCount(), 2u);

    auto mp = multiPolygon(polygon(square(0, 0, 4)), polygon(square(10, 10, 4)));
    // At step 2 a side of 4 gains points at 2 and 3, which makes 13 vertices again. Looking at the
    // second polygon shows that the work goes beyond the first member.
    Owned<Geometry> densePolygons(GeometryAlgorithm::densityGeometry(mp.get(), 2, 0.5, 1.5, 0));
    EXPECT_EQ(static_cast<const MultiPolygon*>(densePolygons.get())->getPolygon(1)->getExteriorRing()->getPointsCount(),
        13u);

    // A general collection is not densified, even when it holds just a line; the result is null,
    // as for null input.
    EXPECT_EQ(GeometryAlgorithm::densityGeometry(collection(line({ { 0, 0 }, { 9, 0 } })).get(), 1, 0.5, 1.5, 0),
        nullptr);
    EXPECT_EQ(GeometryAlgorithm::densityGeometry(nullptr, 1, 0.5, 1.5, 0), nullptr);
}

} // namespace
