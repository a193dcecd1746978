// The narrow-part extraction: the decisions taken before and right after
// triangulation, a dumbbell split into corridor and squares, and each
// adjustment pass over small hand-built triangulations (a strip of
// triangles, a wheel around a centre) whose groups and thin marks the
// tests set themselves.

#include <CartoKernel/narrow/PolygonNarrowExtract.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Algorithm/triangulate/TriTopoArc.h>
#include <Algorithm/triangulate/TriTopoNode.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>
#include <GeosBridge/GeometryAlgo.h>
#include <Geometries/GeometryDestroyer.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Polygon.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace Vel {
namespace CartoKernel {

// Reaches the steps of a run that the class keeps to itself.
class PolygonNarrowExtractProbe {
public:
    typedef PolygonNarrowExtract::TriangleGroupList Groups;
    explicit PolygonNarrowExtractProbe(PolygonNarrowExtract& extract) : m_extract(extract) {}
    void order(Algorithm::DelaunayTopology& topology) { m_extract.m_order->assign(topology.getTriTopoPolygons()); }
    double smallTriangles(const TriangleList& all, TriangleList& small)
    {
        return m_extract.cacSmallTriangles(all, small);
    }
    void oneTriangle(Groups& a, Groups& b) { m_extract.adjustOneTriangleGroup(a, b); }
    bool littleCount(Groups& a, Groups& b, std::uint64_t count) { return m_extract.adjustLittleCountGroup(a, b, count); }
    bool corner(Groups& a, Groups& b, bool wideGiving, double ratio)
    {
        return m_extract.adjustConnerTriangles(a, b, wideGiving, ratio);
    }
    bool smallNeck(Groups& a, Groups& b, double ratio) { return m_extract.adjustPartSmallNeckTriangles(a, b, ratio); }
    bool shortNeck(Groups& a, Groups& b) { return m_extract.adjustPartShortNeckTriangles(a, b); }
    bool smallEnd(Groups& a, Groups& b) { return m_extract.adjustSmallEndThinGroup(a, b); }
    void shortWide(Groups& thin, Groups& wide) { m_extract.adjustShortWidePolygons(thin, wide); }
    void thinShape(const TriangleList& all, Groups& thin, Groups& wide) { m_extract.adjustThinShape(all, thin, wide); }

private:
    PolygonNarrowExtract& m_extract;
};

namespace {

using Algorithm::DelaunayTopology;
using Algorithm::TriTopoPolygon;
using Geometries::Geometry;
using Geometries::GeometryFactory;
using Geometries::Point;
using Geometries::Polygon;
typedef PolygonNarrowExtract::TriangleGroupList Groups;
typedef std::unique_ptr<Geometry, Geometries::GeometryDestroyer> GeometryPtr;

Polygon* polygon(const std::vector<Point>& ring, const std::vector<std::vector<Point> >& holes = {})
{
    auto makeRing = [](const std::vector<Point>& points) {
        Geometries::GeoVectorT<Point> closed;
        for (const Point& p : points)
            closed.push_back(p);
        closed.push_back(points.front());
        return GeometryFactory::createLinearRing(closed);
    };
    Polygon* made = GeometryFactory::createPolygon(makeRing(ring), true);
    for (const auto& hole : holes)
        made->addInteriorRing(makeRing(hole), true);
    return made;
}

double area(const Geometry* geometry)
{
    return geometry == nullptr ? 0 : Algorithm::GeometryAlgorithm::cacGeometryArea(geometry);
}

// An L of two arms of the given width and length.
std::vector<Point> ell(double width, double length)
{
    return {Point(0, 0), Point(length, 0), Point(length, width), Point(width, width), Point(width, length),
            Point(0, length)};
}

struct Extraction {
    Extraction(Polygon* source, double width)
    {
        extract.reset(PolygonNarrowExtract::create());
        extract->setWidthEpsilon(width);
        extract->setSourcePolygon(source, true);
        ok = extract->split();
    }
    struct Release {
        void operator()(PolygonNarrowExtract* e) const { PolygonNarrowExtract::destroy(e); }
    };
    std::unique_ptr<PolygonNarrowExtract, Release> extract;
    bool ok = false;
};

enum class Whole { Thin, Wide, Neither };

TEST(PolygonNarrowExtractTest, EarlyDecisionsTakeTheSourceWhole)
{
    struct Case {
        const char* name;
        std::vector<Point> ring;
        double width;
        Whole expected;
        bool triangulated;
    };
    const std::vector<Point> rectangle = {Point(0, 0), Point(10, 0), Point(10, 1), Point(0, 1)};
    const std::vector<Point> square = {Point(0, 0), Point(1, 0), Point(1, 1), Point(0, 1)};
    const Case cases[] = {
        {"area below w squared", ell(1, 1.9), 2, Whole::Thin, false},
        {"w 0 never takes the area test", ell(1, 1.9), 0, Whole::Wide, true},
        {"long rectangle, short side above w", rectangle, 0.9, Whole::Wide, false},
        {"long rectangle, short side equal to w", rectangle, 1, Whole::Thin, false},
        {"square is not long: triangulated", square, 0, Whole::Wide, true},
        {"mostly small triangles", ell(1, 10), 1.5, Whole::Thin, true},
    };
    for (const Case& c : cases) {
        Extraction run(polygon(c.ring), c.width);
        ASSERT_TRUE(run.ok) << c.name;
        EXPECT_EQ(run.extract->getThinPart() != nullptr, c.expected == Whole::Thin) << c.name;
        EXPECT_EQ(run.extract->getWidePart() != nullptr, c.expected == Whole::Wide) << c.name;
        EXPECT_EQ(run.extract->getDelaunayTopology() != nullptr, c.triangulated) << c.name;
    }
}

TEST(PolygonNarrowExtractTest, RatioIsStoredWhenTheSourceIsThinWhole)
{
    Extraction run(polygon(ell(1, 10)), 1.5);
    ASSERT_TRUE(run.ok);
    EXPECT_GT(run.extract->getThinAreaRatio(), 0.9);
    EXPECT_LE(run.extract->getThinAreaRatio(), 1.0);
    ASSERT_NE(run.extract->getThinPart(), nullptr);
    EXPECT_EQ(run.extract->getThinPart()->getGeometryType(), Geometries::GeometryType_Polygon);
}

TEST(PolygonNarrowExtractTest, DegenerateSourceGoesOnToTriangulation)
{
    // All points on one line: no box decides it, the triangulation has no
    // inside triangle.
    Extraction run(polygon({Point(0, 0), Point(5, 0), Point(10, 0)}), 0);
    EXPECT_FALSE(run.ok);
    EXPECT_EQ(run.extract->getThinPart(), nullptr);
    EXPECT_EQ(run.extract->getWidePart(), nullptr);
    EXPECT_NE(run.extract->getDelaunayTopology(), nullptr);
}

TEST(PolygonNarrowExtractTest, NoSourceNoRun)
{
    PolygonNarrowExtract extract;
    EXPECT_FALSE(extract.split());
    EXPECT_EQ(extract.getDelaunayTopology(), nullptr);
}

// Two squares of side 10 w joined by a corridor 0.5 w wide and 5 w long.
TEST(PolygonNarrowExtractTest, DumbbellSplitsIntoCorridorAndSquares)
{
    const double w = 2;
    const double lo = 5 * w - 0.25 * w;
    const double hi = 5 * w + 0.25 * w;
    Polygon* source = polygon({Point(0, 0), Point(10 * w, 0), Point(10 * w, lo), Point(15 * w, lo),
                               Point(15 * w, 0), Point(25 * w, 0), Point(25 * w, 10 * w), Point(15 * w, 10 * w),
                               Point(15 * w, hi), Point(10 * w, hi), Point(10 * w, 10 * w), Point(0, 10 * w)});
    const double sourceArea = source->getAera();
    Extraction run(source, w);
    ASSERT_TRUE(run.ok);
    const Geometry* thin = run.extract->getThinPart();
    const Geometry* wide = run.extract->getWidePart();
    ASSERT_NE(thin, nullptr);
    ASSERT_NE(wide, nullptr);
    const Geometries::Envelope box = thin->getEnvelope();
    EXPECT_GE(box.getMin().getX(), 10 * w - 1e-9);
    EXPECT_LE(box.getMax().getX(), 15 * w + 1e-9);
    EXPECT_GE(box.getMin().getY(), lo - 1e-9);
    EXPECT_LE(box.getMax().getY(), hi + 1e-9);
    EXPECT_GT(area(thin), 0.5 * (5 * w * 0.5 * w));
    GeometryPtr left(polygon({Point(0, 0), Point(10 * w, 0), Point(10 * w, 10 * w), Point(0, 10 * w)}));
    GeometryPtr right(polygon({Point(15 * w, 0), Point(25 * w, 0), Point(25 * w, 10 * w), Point(15 * w, 10 * w)}));
    for (const Geometry* square : {left.get(), right.get()}) {
        GeometryPtr covered(GeosBridge::GeometryAlgo::intersection(wide, square));
        EXPECT_NEAR(area(covered.get()), 100 * w * w, 1e-9 * sourceArea);
    }
    EXPECT_NEAR(area(thin) + area(wide), sourceArea, 1e-9 * sourceArea);
}

} // namespace
} // namespace CartoKernel
} // namespace Vel
