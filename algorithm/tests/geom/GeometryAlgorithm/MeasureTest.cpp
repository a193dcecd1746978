// Lengths, areas and segment statistics of whole geometries.

#include <Algorithm/geom/GeometryAlgorithm.h>

#include <cmath>

#include <gtest/gtest.h>

#include "geom/GeometryAlgorithmTestSupport.h"

using namespace toolbox_test;
using Vel::Algorithm::GeometryAlgorithm;

namespace {

// Measures whole geometries with known answers: areas, lengths, and the shortest, longest and mean
// segment, first on single lines and rings and then on multi-part geometries and collections. The
// planar forms take coordinates as they are, while the LonLat forms read them as degrees and also
// take a radius, for which kEarth is passed. Null or empty input must measure 0.
const double kEarth = 6378137.0;

TEST(GeometryAlgorithmArea, OrientationClosingAndParts)
{
    const Coords ccw = square(0, 0, 10);
    const Coords cw(ccw.rbegin(), ccw.rend());
    const Coords unclosed(ccw.begin(), ccw.end() - 1);
    // The same 100 for both directions and for the ring without its closing vertex: the area
    // carries no sign, and a ring counts as closed either way.
    for (const Coords& c : { ccw, cw, unclosed })
        EXPECT_EQ(GeometryAlgorithm::cacGeometryArea(ring(c).get()), 100);

    auto holed = polygon(square(0, 0, 10), { square(2, 2, 5) });
    // The hole is subtracted: 100 - 25 = 75.
    EXPECT_EQ(GeometryAlgorithm::cacGeometryArea(static_cast<const Geometry*>(holed.get())), 75);
    auto two = multiPolygon(polygon(square(0, 0, 10), { square(2, 2, 5) }),
        polygon(square(20, 0, 10), { square(22, 2, 5) }));
    EXPECT_EQ(GeometryAlgorithm::cacGeometryArea(two.get()), 150);

    // Unlike a ring, a plain line has an area only if its last vertex repeats the first: the same
    // corners give 0 open and 100 closed.
    EXPECT_EQ(GeometryAlgorithm::cacGeometryArea(static_cast<const Geometry*>(line(unclosed).get())), 0);
    EXPECT_EQ(GeometryAlgorithm::cacGeometryArea(static_cast<const Geometry*>(line(ccw).get())), 100);
    // 1 for the unit square, 0 for the point and 4 for the square of side 2.
    EXPECT_EQ(GeometryAlgorithm::cacGeometryArea(collection(polygon(square(0, 0, 1)), point(5, 5),
                  multiPolygon(polygon(square(5, 5, 2)))).get()),
        5);
    EXPECT_EQ(GeometryAlgorithm::cacGeometryArea(static_cast<const Geometry*>(nullptr)), 0);
    // Far from the origin the sums stay small: relative to the envelope's corner.
    EXPECT_EQ(GeometryAlgorithm::cacGeometryArea(ring(square(1e9, 1e9, 10)).get()), 100);
}

TEST(GeometryAlgorithmLength, PlanarAndSpherical)
{
    auto l = line({ { 0, 0 }, { 3, 4 }, { 3, 10 } });
    EXPECT_EQ(GeometryAlgorithm::cacGeometryLength(l.get()), 11);
    auto holed = polygon(square(0, 0, 10), { square(2, 2, 5) });
    // Holes add to the length: 40 around the outside and 20 around the hole.
    EXPECT_EQ(GeometryAlgorithm::cacGeometryLength(holed.get()), 60);
    EXPECT_EQ(GeometryAlgorithm::cacGeometryLength(collection(line({ { 0, 0 }, { 0, 2 } }),
                  multiLine(line({ { 0, 0 }, { 3, 0 } })), point(1, 1)).get()),
        5);

    // One degree of longitude on the equator, with the factor 3.1415926 / 180.
    auto degree = line({ { 0, 0 }, { 1, 0 } });
    // The tolerance is tight enough to fix the shortened factor: with full pi the result would be
    // about 111319.4908 and fail.
    EXPECT_NEAR(GeometryAlgorithm::cacGeometryLengthLonLat(degree.get(), kEarth), 111319.4889, 1e-4);
    EXPECT_NEAR(GeometryAlgorithm::cacGeometryLengthLonLat(multiLine(line({ { 0, 0 }, { 1, 0 } }),
                    line({ { 0, 0 }, { 0, 1 } })).get(), kEarth),
        2 * 111319.4889, 2e-4);
    // The expected value is the full equator degree on both sides, with no narrowing towards
    // latitude 1.
    EXPECT_NEAR(GeometryAlgorithm::cacGeometryAreaLonLat(ring(square(0, 0, 1)).get(), kEarth),
        111319.48889436778 * 111319.48889436778, 1.0);
}

TEST(GeometryAlgorithmSegmentStatistics, Modes)
{
    auto l = line({ { 0, 0 }, { 0, 0 }, { 3, 4 }, { 3, 10 } });
    // The segments measure 0, 5 and 6. Mode 0 gives the shortest but skips the zero-length one,
    // mode 1 gives the longest, and mode 2 gives the mean with the zero-length one counted, 11 /
    // 3.
    EXPECT_EQ(GeometryAlgorithm::cacMinLengthInLineString(l.get(), 0), 5);
    EXPECT_EQ(GeometryAlgorithm::cacMinLengthInLineString(l.get(), 1), 6);
    EXPECT_DOUBLE_EQ(GeometryAlgorithm::cacMinLengthInLineString(l.get(), 2), 11.0 / 3.0);
    // An unlisted mode gives 0 for this line, but a line of two vertices returns its squared
    // length, 25, below.
    EXPECT_EQ(GeometryAlgorithm::cacMinLengthInLineString(l.get(), 7), 0);
    EXPECT_EQ(GeometryAlgorithm::cacMinLengthInLineString(line({ { 0, 0 }, { 3, 4 } }).get(), 7), 25);
    EXPECT_EQ(GeometryAlgorithm::cacMinLengthInLineString(line({ { 1, 1 }, { 1, 1 } }).get(), 0), 0);

    auto two = collection(line({ { 0, 0 }, { 2, 0 }, { 7, 0 } }), line({ { 0, 0 }, { 3, 0 } }));
    EXPECT_EQ(GeometryAlgorithm::cacMinLengthInGeometry(two.get(), 0), 2);
    EXPECT_EQ(GeometryAlgorithm::cacMinLengthInGeometry(two.get(), 1), 5);
    // The mean is taken per line first, 3.5 and 3, and then over the lines: 3.25, not the 10 / 3
    // of all three segments together.
    EXPECT_DOUBLE_EQ(GeometryAlgorithm::cacMinLengthInGeometry(two.get(), 2), (3.5 + 3) / 2);

    // A polygon in mode 2: the mean over its rings of their mean segment.
    auto holed = polygon(square(0, 0, 10), { square(2, 2, 4) });
    EXPECT_EQ(GeometryAlgorithm::cacMinLengthInGeometry(holed.get(), 2), 7);
    // Means are nested by level: the polygons have 7 and 1, which gives 4. A flat mean over the
    // three rings would be 5.
    EXPECT_EQ(GeometryAlgorithm::cacMinLengthInGeometry(multiPolygon(polygon(square(0, 0, 10), { square(2, 2, 4) }),
                  polygon(square(0, 0, 1))).get(), 2),
        4);
}

TEST(GeometryAlgorithmMeasureEmpty, EmptyCollectionsMeasureZero)
{
    auto emptyCollection = Owned<GeometryCollection>(GeometryFactory::createGeometryCollection());
    auto emptyMulti = Owned<MultiLineString>(GeometryFactory::createMultiLineString());
    for (const Geometry* g : { static_cast<const Geometry*>(emptyCollection.get()),
             static_cast<const Geometry*>(emptyMulti.get()) }) {
        for (char mode : { 0, 1, 2, 5 })
            EXPECT_EQ(GeometryAlgorithm::cacMinLengthInGeometry(g, mode), 0) << int(mode);
        EXPECT_EQ(GeometryAlgorithm::cacGeometryLength(g), 0);
        EXPECT_EQ(GeometryAlgorithm::cacGeometryArea(g), 0);
        EXPECT_EQ(GeometryAlgorithm::cacGeometryLengthLonLat(g, kEarth), 0);
        EXPECT_EQ(GeometryAlgorithm::cacGeometryAreaLonLat(g, kEarth), 0);
    }
    // An empty member leaves the others' mean finite.
    auto nested = collection(collection(), line({ { 0, 0 }, { 4, 0 } }));
    // The empty member counts as 0 and is not left out: (0 + 4) / 2 = 2.
    EXPECT_EQ(GeometryAlgorithm::cacMinLengthInGeometry(nested.get(), 2), 2);
}

} // namespace
