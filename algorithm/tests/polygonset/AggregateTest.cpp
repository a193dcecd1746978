/*
 * Runs Aggregate on small squares, points and lines whose merged, grown or shrunk outcome can be
 * worked out by hand. A typical test sets the distance and options, adds sources with an integer
 * index, runs one step such as expandShrink() or merge(), and then reads the results back. The
 * helpers reduce those results to polygon pointers, a summed area and sorted index lists, so that
 * checks depend neither on result order nor on whether polygons arrive singly or inside one
 * multi-polygon. The last test needs no Aggregate object: it checks the static function that
 * builds a rectangle around a point.
 */
#include <Algorithm/polygonset/Aggregate.h>

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include <Algorithm/polygonset/PolygonSetOperator.h>
#include <Geometries/Envelope.h>

#include "geom/GeometryAlgorithmTestSupport.h"

namespace {

using namespace toolbox_test;
using Vel::Algorithm::Aggregate;
using Vel::Algorithm::PolygonSetOperator;

// Sorts the lists against each other because the order of results is not part of what is tested.
// The indexes inside a list are not reordered here.
std::vector<std::vector<int>> resultSets(Aggregate& aggregate)
{
    Aggregate::IndexLists lists;
    aggregate.getResultKeepAttribute(lists);
    std::vector<std::vector<int>> out;
    for (const GeoVectorT<int>& list : lists)
        out.push_back(toStd(list));
    std::sort(out.begin(), out.end());
    return out;
}

// Offsets of all geometries together come back as one geometry, a
// multi-polygon when they stay apart.
std::vector<const Polygon*> resultPolygons(Aggregate& aggregate)
{
    // The pointers are borrowed from the aggregate's results, so nothing here frees them and
    // callers use them straight away. Geometries of other types are skipped: a leftover line or
    // point adds neither to the count nor to the area.
    std::vector<const Polygon*> out;
    for (const Geometry* g : aggregate.getResult()) {
        if (g->getGeometryType() == GeometryType_Polygon)
            out.push_back(static_cast<const Polygon*>(g));
        else if (g->getGeometryType() == GeometryType_MultiPolygon) {
            const MultiPolygon* m = static_cast<const MultiPolygon*>(g);
            for (std::uint64_t i = 0; i < m->getCount(); ++i)
                out.push_back(static_cast<const Polygon*>(m->getGeometry(i)));
        }
    }
    return out;
}

double totalArea(Aggregate& aggregate)
{
    // Areas are added polygon by polygon, so overlapping results count twice. Two squares of side
    // 2 sharing a unit square give 7 when united but 8 when left apart, which is how the merge
    // test tells them apart.
    double area = 0.0;
    for (const Polygon* p : resultPolygons(aggregate))
        area += p->getAera();
    return area;
}

TEST(AggregateTest, ClosingJoinsGapsNarrowerThanTwiceTheDistance)
{
    struct Case
    {
        double delta;
        std::size_t results;
    };
    // The squares end at x = 1 and start at x = 1.5, a gap of 0.5. Growing both by 0.3 closes 0.6
    // and joins them; growing by 0.2 closes only 0.4, so shrinking back leaves two.
    for (const Case c : { Case { 0.3, 1u }, Case { 0.2, 2u } }) {
        for (bool srsUnion : { false, true }) {
            Aggregate aggregate;
            aggregate.setDeltaDistance(c.delta);
            aggregate.setSrsUnion(srsUnion);
            aggregate.addGeometry(polygon(square(0, 0, 1)).release(), true, 0);
            // With false the caller keeps ownership, and the temporary polygon dies at the end of
            // this statement. The test therefore relies on the aggregate not holding on to this
            // pointer, unlike the released one above, which it is given with true.
            aggregate.addGeometry(polygon(square(1.5, 0, 1)).get(), false, 1);
            aggregate.expandShrink();
            // This counts polygons after opening multi-polygons, while the next check counts
            // geometries. At 0.2 with srsUnion on there are two polygons in one geometry.
            EXPECT_EQ(resultPolygons(aggregate).size(), c.results) << c.delta;
            EXPECT_EQ(aggregate.getResult().size(), srsUnion ? 1u : c.results);
            // Miter joins: the bridge is exactly the gap, 0.5 x 1.
            EXPECT_NEAR(totalArea(aggregate), c.results == 1 ? 2.5 : 2.0, 1e-6);
        }
    }
}

TEST(AggregateTest, KeepAttributeListsEverySourceWithArea)
{
    for (bool srsUnion : { false, true }) {
        Aggregate aggregate;
        aggregate.setDeltaDistance(0.3);
        aggregate.setKeepAttribute(true);
        aggregate.setSrsUnion(srsUnion);
        aggregate.addGeometry(polygon(square(0, 0, 1)).release(), true, 7);
        aggregate.addGeometry(polygon(square(1.5, 0, 1)).release(), true, 9);
        aggregate.expandShrink();
        ASSERT_EQ(aggregate.getResult().size(), 1u);
        EXPECT_EQ(resultSets(aggregate), (std::vector<std::vector<int>> { { 7, 9 } }));
    }
    // A source inside another and one whose buffer is swallowed by its
    // neighbours' keep no vertex in the outline, yet give it area.
    for (bool srsUnion : { false, true }) {
        Aggregate aggregate;
        // Twice the distance is 1.0. Source 3 starts 0.6 to the right of source 1 and source 4
        // starts 0.05 from it, so both join it; source 5 at (30, 30) is out of reach and stays a
        // result of its own.
        aggregate.setDeltaDistance(0.5);
        aggregate.setKeepAttribute(true);
        aggregate.setSrsUnion(srsUnion);
        aggregate.addGeometry(polygon(square(0, 0, 10)).release(), true, 1);
        aggregate.addGeometry(polygon(square(4, 4, 2)).release(), true, 2);
        aggregate.addGeometry(polygon(square(10.6, 0, 3)).release(), true, 3);
        aggregate.addGeometry(polygon(square(10.05, 5, 0.5)).release(), true, 4);
        aggregate.addGeometry(polygon(square(30, 30, 1)).release(), true, 5);
        aggregate.expandShrink();
        ASSERT_EQ(aggregate.getResult().size(), 2u) << srsUnion;
        EXPECT_EQ(resultSets(aggregate), (std::vector<std::vector<int>> { { 1, 2, 3, 4 }, { 5 } })) << srsUnion;
    }
}

TEST(AggregateTest, ShrinkBeyondHalfTheWidthRemovesSourcesToo)
{
    for (bool keep : { false, true }) {
        Aggregate aggregate;
        // A unit square is gone once it shrinks by more than 0.5 from each side, so 2.0 leaves
        // nothing with or without index keeping.
        aggregate.setDeltaDistance(2.0);
        aggregate.setKeepAttribute(keep);
        aggregate.addGeometry(polygon(square(0, 0, 1)).release(), true, 0);
        aggregate.shrinkBuffer();
        EXPECT_TRUE(aggregate.getResult().empty());
        // With the sources gone, later steps find nothing to work on.
        aggregate.merge();
        EXPECT_TRUE(aggregate.getResult().empty());
    }
}

TEST(AggregateTest, PointsBecomePolygonsWhenTheDistanceIsPositive)
{
    struct Case
    {
        std::size_t bufferNum;
        double area;
    };
    const double pi = std::acos(-1.0);
    // Numbers 3 and 4 both give the square of side 2 x 2.0, area 16. Number 8 gives a regular
    // octagon of radius 2: eight triangles of 0.5 x 2 x 2 x sin(45 degrees), about 11.31.
    for (const Case c : { Case { 4, 16.0 }, Case { 3, 16.0 }, Case { 8, 8 * 0.5 * 4.0 * std::sin(pi / 4) } }) {
        Aggregate aggregate;
        aggregate.setDeltaDistance(2.0);
        aggregate.setPointCircleBufferNum(c.bufferNum);
        aggregate.addGeometry(point(5, 5).release(), true, 0);
        aggregate.merge();
        ASSERT_EQ(aggregate.getResult().size(), 1u);
        EXPECT_NEAR(totalArea(aggregate), c.area, 1e-6) << c.bufferNum;
        const Envelope e = aggregate.getResult()[0]->getEnvelope();
        // The octagon has corners straight left and right of the centre, so its extent in x is 5 -
        // 2 to 5 + 2, the same as the square's.
        EXPECT_NEAR(e.getMinX(), 3.0, 1e-9);
        EXPECT_NEAR(e.getMaxX(), 7.0, 1e-9);
    }
    // A multi-point becomes one multi-polygon source.
    Aggregate aggregate;
    aggregate.setDeltaDistance(1.0);
    aggregate.addGeometry(multiPoint({ { 0, 0 }, { 10, 10 } }).get(), false, 0);
    aggregate.merge();
    EXPECT_EQ(aggregate.getResult().size(), 2u);
    // Each point becomes a square of side 2 with area 4, and the two are too far apart to merge.
    EXPECT_NEAR(totalArea(aggregate), 8.0, 1e-9);

    // With distance 0 the point stays a point and grows into nothing.
    Aggregate flat;
    flat.addGeometry(point(5, 5).release(), true, 0);
    flat.expandShrink();
    EXPECT_TRUE(flat.getResult().empty());
}

TEST(AggregateTest, MergeKeepsAreasAndDropsLines)
{
    for (bool keep : { false, true }) {
        Aggregate lines;
        lines.setKeepAttribute(keep);
        lines.addGeometry(line({ { 0, 0 }, { 5, 5 } }).release(), true, 0);
        lines.merge();
        EXPECT_TRUE(lines.getResult().empty());

        // Lines beside polygons: the polygons are not lost with them.
        Aggregate mixed;
        mixed.setKeepAttribute(keep);
        mixed.addGeometry(line({ { 20, 0 }, { 25, 5 } }).release(), true, 1);
        mixed.addGeometry(polygon(square(0, 0, 2)).release(), true, 2);
        mixed.addGeometry(polygon(square(1, 1, 2)).release(), true, 3);
        mixed.merge();
        ASSERT_EQ(mixed.getResult().size(), 1u) << keep;
        EXPECT_EQ(mixed.getResult()[0]->getGeometryType(), GeometryType_Polygon);
        EXPECT_NEAR(totalArea(mixed), 7.0, 1e-9);
        if (keep) {
            // Index 1 belongs to the line, which gives the result no area, so it must not be
            // listed.
            EXPECT_EQ(resultSets(mixed), (std::vector<std::vector<int>> { { 2, 3 } }));
        }
    }
}

TEST(AggregateTest, PerGeometryDistances)
{
    Aggregate aggregate;
    aggregate.setKeepAttribute(true);
    aggregate.addGeometry(polygon(square(0, 0, 1)).release(), true, 4);
    aggregate.addGeometry(polygon(square(10, 0, 1)).release(), true, 6);
    aggregate.addDeltaDistance(1.0);
    aggregate.addDeltaDistance(0.5);
    aggregate.expandBuffer();
    ASSERT_EQ(aggregate.getResult().size(), 2u);
    // One distance goes with each geometry: a unit square grown by 1.0 has side 3, and one grown
    // by 0.5 has side 2. They are 9 apart, so they stay separate and each keeps its own index.
    EXPECT_NEAR(totalArea(aggregate), 9.0 + 4.0, 1e-6);
    EXPECT_EQ(resultSets(aggregate), (std::vector<std::vector<int>> { { 4 }, { 6 } }));
    aggregate.reset();
    EXPECT_TRUE(aggregate.getResult().empty());
    EXPECT_TRUE(resultSets(aggregate).empty());
}

TEST(AggregateTest, PointEnvelopePolygonTurnsClockwise)
{
    // The numbers after the centre are half the width and half the height, so 2 and 1 give a 4 x 2
    // box. The ring starts at the lower left corner, (10 - 2, 20 - 1). The caller owns the
    // returned polygon.
    const Point centre(10, 20);
    Owned<Polygon> flat(Aggregate::cacPointEnvelopePolygon(centre, 2, 1, 0));
    Envelope e = flat->getEnvelope();
    EXPECT_DOUBLE_EQ(e.getWidth(), 4.0);
    EXPECT_DOUBLE_EQ(e.getHeight(), 2.0);
    EXPECT_EQ(coordsOf(*flat->getExteriorRing()).front(), (XY { 8, 19 }));

    // The angle is in radians. The cosine of a rounded quarter turn is not exactly 0, so these
    // checks allow a tolerance where the unturned box is compared exactly.
    Owned<Polygon> turned(Aggregate::cacPointEnvelopePolygon(centre, 2, 1, std::acos(-1.0) / 2));
    e = turned->getEnvelope();
    EXPECT_NEAR(e.getWidth(), 2.0, 1e-12);
    EXPECT_NEAR(e.getHeight(), 4.0, 1e-12);
    // The corner (-2, -1) from the centre goes to (-1, 2): clockwise.
    const XY first = coordsOf(*turned->getExteriorRing()).front();
    EXPECT_NEAR(first.first, 9.0, 1e-12);
    EXPECT_NEAR(first.second, 22.0, 1e-12);
}

}  // namespace
