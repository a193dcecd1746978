// Hit tests on outlines and vertices.

#include <Algorithm/geom/GeometryAlgorithm.h>

#include <gtest/gtest.h>

#include "geom/GeometryAlgorithmTestSupport.h"

using namespace toolbox_test;
using Vel::Algorithm::GeometryAlgorithm;

namespace {

// Runs hitOutline and hitNode against small hand-made shapes and then against lines of 201
// vertices, checking the hit flag, the point found, the part, ring and segment or vertex numbers,
// and the distance. Most line cases go through the outline helper, which gathers all outputs of
// one call in an OutlineHit; cases that need null outputs call hitOutline directly. The later
// tests hit one line, edit it or build another, and hit again, so the order of their steps is what
// they test.
const double kZero = GeometryAlgorithm::GeoALG_ZERO;

// The -7 defaults match no answer expected in these tests, so an output that the call left alone
// can be told from one it wrote. hit has no default, because outline assigns it on each call.
struct OutlineHit {
    bool hit;
    Point point{ -7, -7 };
    int segment = -7;
    double dist = -7;
};

// Passes an address for the point, the segment and the distance each time, so it never reaches the
// mode tested in QuickModeReportsTheTolerance. The line is only borrowed for the call.
OutlineHit outline(const LineString* l, const Point& p, double tol, bool reverse = false, bool first = false,
    bool rootDist = false)
{
    OutlineHit r;
    r.hit = GeometryAlgorithm::hitOutline(l, p, tol, &r.point, &r.segment, &r.dist, reverse, first, rootDist, kZero);
    return r;
}

TEST(GeometryAlgorithmHitOutline, LineForm)
{
    auto l = line({ { 0, 0 }, { 10, 0 } });
    OutlineHit r = outline(l.get(), Point(5, 0.5), 1);
    ASSERT_TRUE(r.hit);
    EXPECT_EQ(r.segment, 0);
    EXPECT_EQ(r.point, Point(5, 0));
    // The distance comes back squared unless rootDist is set: the probe is 0.5 above the line,
    // which gives 0.25 here and 0.5 from the call below.
    EXPECT_DOUBLE_EQ(r.dist, 0.25);
    EXPECT_DOUBLE_EQ(outline(l.get(), Point(5, 0.5), 1, false, false, true).dist, 0.5);

    // Beyond the end, within tol of it: the foot on the extension, the
    // distance to the end point.
    r = outline(l.get(), Point(10.5, 0), 1);
    ASSERT_TRUE(r.hit);
    // The end is at x = 10, so the distance is 0.5 squared. Measured to the reported foot (10.5,
    // 0) it would be 0, so point and dist answer different questions beyond an end.
    EXPECT_DOUBLE_EQ(r.dist, 0.25);
    EXPECT_EQ(r.point, Point(10.5, 0));

    // A miss leaves every output untouched.
    r = outline(l.get(), Point(5, 2), 1);
    EXPECT_FALSE(r.hit);
    EXPECT_EQ(r.segment, -7);
    EXPECT_EQ(r.point, Point(-7, -7));
    EXPECT_EQ(r.dist, -7);

    // The first probe lies 2 past the end, outside the tolerance of 1. A line of one vertex has no
    // segment, so it misses even with the probe exactly on it, and a null line is a miss as well.
    EXPECT_FALSE(outline(l.get(), Point(12, 0), 1).hit);
    EXPECT_FALSE(outline(line({ { 0, 0 } }).get(), Point(0, 0), 1).hit);
    EXPECT_FALSE(GeometryAlgorithm::hitOutline(static_cast<const LineString*>(nullptr), Point(0, 0), 1, nullptr,
        nullptr, nullptr, false, false, false, kZero));
}

TEST(GeometryAlgorithmHitOutline, NearestSegmentWinsWhateverTheOrder)
{
    auto l = line({ { 0, 0 }, { 10, 0 }, { 10, 10 } });
    for (bool reverse : { false, true }) {
        // The probe is 0.3 from segment 0 and 0.2 from segment 1, both within 1, so only the
        // comparison of distances decides: 0.04 beats 0.09 in either direction of search.
        OutlineHit r = outline(l.get(), Point(9.8, 0.3), 1, reverse);
        ASSERT_TRUE(r.hit);
        EXPECT_EQ(r.segment, 1);
        EXPECT_NEAR(r.point.getX(), 10, 1e-12);
        EXPECT_NEAR(r.point.getY(), 0.3, 1e-12);
        EXPECT_NEAR(r.dist, 0.04, 1e-12);
    }
    // With first set, the first acceptable candidate stops the search.
    OutlineHit firstHit = outline(l.get(), Point(9.8, 0.3), 1, false, true);
    ASSERT_TRUE(firstHit.hit);
    // Both segments are within tolerance, so either is a valid first find; the test does not fix
    // which one is met first.
    EXPECT_TRUE(firstHit.segment == 0 || firstHit.segment == 1);
}

TEST(GeometryAlgorithmHitOutline, QuickModeReportsTheTolerance)
{
    auto l = line({ { 0, 0 }, { 10, 0 } });
    int segment = -1;
    double dist = -1;
    // Without an address for the point the call does not report the nearest distance: dist is the
    // squared tolerance, 2 * 2 = 4, although the probe is 0.5 away. The segment is still filled
    // in.
    EXPECT_TRUE(GeometryAlgorithm::hitOutline(l.get(), Point(5, 0.5), 2, nullptr, &segment, &dist, false, false,
        false, kZero));
    EXPECT_EQ(segment, 0);
    EXPECT_EQ(dist, 4);
    // With rootDist set, the same mode reports the tolerance itself, 2 instead of 4.
    EXPECT_TRUE(GeometryAlgorithm::hitOutline(l.get(), Point(5, 0.5), 2, nullptr, nullptr, &dist, false, false,
        true, kZero));
    EXPECT_EQ(dist, 2);
    // The call of the simple-node step: no outputs at all.
    EXPECT_TRUE(GeometryAlgorithm::hitOutline(l.get(), Point(3, 0.2), 0.5, nullptr, nullptr, nullptr, false, true,
        false, 0.5));
    EXPECT_FALSE(GeometryAlgorithm::hitOutline(l.get(), Point(3, 0.6), 0.5, nullptr, nullptr, nullptr, false, true,
        false, 0.5));
}

TEST(GeometryAlgorithmHitOutline, GeometryForms)
{
    auto poly = polygon(square(0, 0, 10), { square(4, 4, 2) });
    Point hit;
    int part = -1, ring = -1, segment = -1;
    // Ring 0 is the exterior and its segment 0 is the bottom edge, 0.2 below the probe.
    ASSERT_TRUE(GeometryAlgorithm::hitOutline(poly.get(), Point(5, 0.2), 1, &hit, &part, &ring, &segment, false,
        false, kZero));
    EXPECT_EQ(part, 0);
    EXPECT_EQ(ring, 0);
    EXPECT_EQ(segment, 0);
    // The hole spans 4 to 6, so its right edge, segment 1, is 0.1 away, while the nearest exterior
    // edge is 3.9 away. Holes are numbered from 1.
    ASSERT_TRUE(GeometryAlgorithm::hitOutline(poly.get(), Point(6.1, 5), 0.5, &hit, &part, &ring, &segment, false,
        false, kZero));
    EXPECT_EQ(ring, 1);
    EXPECT_EQ(segment, 1);
    EXPECT_EQ(hit, Point(6, 5));

    auto mp = multiPolygon(polygon(square(0, 0, 1)), polygon(square(10, 0, 1)));
    for (bool reverse : { false, true }) {
        // Only the second square, x from 10 to 11, is near the probe. Parts keep their number
        // counted from the front even when the search runs in reverse.
        ASSERT_TRUE(GeometryAlgorithm::hitOutline(mp.get(), Point(10.5, -0.1), 0.5, &hit, &part, &ring, &segment,
            reverse, false, kZero));
        EXPECT_EQ(part, 1);
        EXPECT_EQ(ring, 0);
    }

    // Lines report no ring; the nearest line wins.
    auto ml = multiLine(line({ { 0, 0 }, { 10, 0 } }), line({ { 0, 1 }, { 10, 1 } }));
    // A marker value that shows whether the call writes to ring at all.
    ring = -5;
    ASSERT_TRUE(GeometryAlgorithm::hitOutline(ml.get(), Point(5, 0.8), 1, &hit, &part, &ring, &segment, false, false,
        kZero));
    EXPECT_EQ(part, 1);
    EXPECT_EQ(ring, -5);

    auto pts = multiPoint({ { 0, 0 }, { 5, 5 }, { 5.2, 5 } });
    // The probe is 0.15 from the second point and 0.05 from the third. Both are within tolerance,
    // and part carries the index of the nearer one.
    ASSERT_TRUE(GeometryAlgorithm::hitOutline(pts.get(), Point(5.15, 5), 0.5, &hit, &part, &ring, &segment, false,
        false, kZero));
    EXPECT_EQ(part, 2);
    EXPECT_EQ(hit, Point(5.2, 5));

    auto c = collection(line({ { 0, 0 }, { 10, 0 } }), point(50, 50));
    // A point member has no segments, yet it can be hit through the outline call and gives its own
    // position as the hit.
    EXPECT_TRUE(GeometryAlgorithm::hitOutline(c.get(), Point(50, 50.1), 0.5, &hit, &part, &ring, &segment, false,
        false, kZero));
    EXPECT_EQ(hit, Point(50, 50));
    EXPECT_FALSE(GeometryAlgorithm::hitOutline(c.get(), Point(30, 30), 0.5, &hit, &part, &ring, &segment, false,
        false, kZero));
    EXPECT_TRUE(GeometryAlgorithm::hitOutline(c.get(), Point(3, 0.1), 0.5, nullptr, nullptr, nullptr, nullptr, false,
        false, kZero));
}

TEST(GeometryAlgorithmHitNode, Vertices)
{
    auto l = line({ { 0, 0 }, { 10, 0 }, { 10, 0.5 } });
    Point hit;
    int vertex = -1;
    double dist = -1;
    EXPECT_TRUE(GeometryAlgorithm::hitNode(line({ { 0, 0 } }).get(), Point(0.9, 0.9), 1, &hit, &vertex, &dist, false,
        false, false));
    EXPECT_FALSE(GeometryAlgorithm::hitNode(line({ { 0, 0 } }).get(), Point(1, 1), 1, &hit, &vertex, &dist, false,
        false, false));
    EXPECT_FALSE(GeometryAlgorithm::hitNode(line({ { 0, 0 } }).get(), Point(1, 1), 1, nullptr, nullptr, nullptr, false,
        false, false));

    // Vertex 1 is 0.3 away and vertex 2 is 0.2 away. The last flag asks for the plain distance, so
    // 0.2 is expected and not 0.04.
    ASSERT_TRUE(GeometryAlgorithm::hitNode(l.get(), Point(10, 0.3), 1, &hit, &vertex, &dist, false, false, true));
    EXPECT_EQ(vertex, 2);
    EXPECT_EQ(hit, Point(10, 0.5));
    EXPECT_NEAR(dist, 0.2, 1e-12);

    auto poly = polygon(square(0, 0, 10), { square(4, 4, 2) });
    int part = -1, ring = -1;
    // Vertices are counted from 0 within their ring: the hole starts at (4, 4), so its corner (6,
    // 6) is vertex 2 of ring 1.
    ASSERT_TRUE(GeometryAlgorithm::hitNode(poly.get(), Point(6.1, 6.1), 0.5, &hit, &part, &ring, &vertex, false,
        false));
    EXPECT_EQ(ring, 1);
    EXPECT_EQ(vertex, 2);
    EXPECT_EQ(hit, Point(6, 6));
}

} // namespace

// Long lines reuse their index between calls; an edited line, a second line
// and the reverse flag must still get answers of their own.
TEST(GeometryAlgorithmHitTest, ReusedIndexFollowsTheLine)
{
    Coords coords;
    // Vertex i sits at x = i, so segment i covers x from i to i + 1 and the expected number can be
    // read off the probe: 150.5 gives 150.
    for (int i = 0; i <= 200; ++i)
        coords.push_back({double(i), 0.0});
    auto longLine = line(coords);
    int segment = -1;
    Point hit(0, 0);
    ASSERT_TRUE(GeometryAlgorithm::hitOutline(longLine.get(), Point(150.5, 0.2), 0.5, &hit, &segment, nullptr,
        false, false, false, GeometryAlgorithm::GeoALG_ZERO));
    EXPECT_EQ(segment, 150);

    // Move the stretch around x = 150 away: the old index would still offer it.
    longLine->getPoint(150) = Point(150, 50);
    longLine->getPoint(151) = Point(151, 50);
    // With both vertices at y = 50, the two steep legs that lead up to them pass about 1.5 from
    // the probe, so nothing is left within 0.5.
    EXPECT_FALSE(GeometryAlgorithm::hitOutline(longLine.get(), Point(150.5, 0.2), 0.5, &hit, &segment, nullptr,
        false, false, false, GeometryAlgorithm::GeoALG_ZERO));
    EXPECT_TRUE(GeometryAlgorithm::hitOutline(longLine.get(), Point(150.5, 49.9), 0.5, &hit, &segment, nullptr,
        false, false, false, GeometryAlgorithm::GeoALG_ZERO));
    EXPECT_EQ(segment, 150);

    // A second line of the same length, then the vertex form with two tolerances.
    Coords shifted;
    for (int i = 0; i <= 200; ++i)
        shifted.push_back({double(i), 10.0});
    auto other = line(shifted);
    // The reverse flag is set here, and the segment is still counted from the start of the line.
    EXPECT_TRUE(GeometryAlgorithm::hitOutline(other.get(), Point(20.5, 10.1), 0.5, &hit, &segment, nullptr, true,
        false, false, GeometryAlgorithm::GeoALG_ZERO));
    EXPECT_EQ(segment, 20);
    int vertex = -1;
    // Vertex 20 is 0.8 away in y, too far for 0.5. With 1.0 it is found, and it must win over
    // vertex 21, which is farther from the probe.
    EXPECT_FALSE(GeometryAlgorithm::hitNode(other.get(), Point(20.3, 10.8), 0.5, &hit, &vertex, nullptr, false,
        false, false));
    EXPECT_TRUE(GeometryAlgorithm::hitNode(other.get(), Point(20.3, 10.8), 1.0, &hit, &vertex, nullptr, false,
        false, false));
    EXPECT_EQ(vertex, 20);
}

// The reused index is keyed on the line and its change stamp: every way of
// editing a long line after a hit test must give the next test the answer a
// fresh copy of the edited line gives, never the old index's.
TEST(GeometryAlgorithmHitTest, EveryEditOfALongLineIsSeen)
{
    // One way of changing a line, with a probe on the stretch that the change affects. The lambdas
    // capture nothing, so they convert to the plain function pointer.
    struct Edit {
        const char* name;
        Point probe;
        void (*apply)(LineString&);
    };
    // Some edits show only in the segment number: erasing vertex 10 turns segment 150 into 149,
    // and reversing turns it into 49. The append probe lies about 0.51 from the old end, a miss,
    // and becomes a hit once segment 200 exists.
    const Edit edits[] = {
        {"vertex reference", Point(150.5, 0.2),
            [](LineString& l) { l.getPoint(150) = Point(150, 50); }},
        {"vertex list", Point(150.5, 0.2), [](LineString& l) { l.getPoints()[151] = Point(151, 50); }},
        {"checked vertex", Point(150.5, 0.2), [](LineString& l) { l[150] = Point(150, 50); }},
        {"iterator", Point(150.5, 0.2), [](LineString& l) { *(l.begin() + 150) = Point(150, 50); }},
        {"insert", Point(150.5, 0.2), [](LineString& l) { l.insert(150, Point(150.5, 5)); }},
        {"erase", Point(150.5, 0.2), [](LineString& l) { l.erase(l.begin() + 10); }},
        {"reverse", Point(150.5, 0.2), [](LineString& l) { l.reverse(); }},
        {"append", Point(200.5, 0.1), [](LineString& l) { l.appendPoint(201, 0); }},
        {"end vertex", Point(199.5, 0.2), [](LineString& l) { l.getEnd() = Point(200, 30); }},
        {"clear and refill", Point(150.5, 0.2),
            [](LineString& l) {
                l.clear(true);
                // The refilled line has 201 vertices again, so a matching vertex count cannot
                // reveal this edit; only the new height, y = 3, makes the probe miss.
                for (int i = 0; i <= 200; ++i)
                    l.appendPoint(i, 3.0);
            }},
    };
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.name);
        Coords coords;
        for (int i = 0; i <= 200; ++i)
            coords.push_back({double(i), 0.0});
        auto longLine = line(coords);
        // Index the line as it stands, around the probe too.
        outline(longLine.get(), edit.probe, 0.5);
        outline(longLine.get(), Point(20.5, 0.1), 0.5);

        edit.apply(*longLine);
        const OutlineHit edited = outline(longLine.get(), edit.probe, 0.5);
        // The clone is taken after the edit and is a separate object, so its answer serves as the
        // expected one. Owned frees it at the end of each round.
        Owned<LineString> copy(longLine->clone());
        const OutlineHit fresh = outline(copy.get(), edit.probe, 0.5);
        // The comparisons also hold for a miss, where both results keep their -7 defaults.
        EXPECT_EQ(edited.hit, fresh.hit);
        EXPECT_EQ(edited.segment, fresh.segment);
        EXPECT_EQ(edited.dist, fresh.dist);
        EXPECT_TRUE(edited.point == fresh.point);
    }
}

// A line made after another was freed may take its address: it still gets
// its own index.
TEST(GeometryAlgorithmHitTest, NewLineAtAFreedAddressGetsItsOwnIndex)
{
    // The line is freed at the end of each round, before the next one is built. Each round raises
    // y by 1, so the previous round's line would lie 1.25 from the probe and miss at a tolerance
    // of 0.5.
    for (int round = 0; round < 4; ++round) {
        Coords coords;
        for (int i = 0; i <= 200; ++i)
            coords.push_back({double(i), double(round)});
        auto longLine = line(coords);
        const OutlineHit hit = outline(longLine.get(), Point(80.5, round + 0.25), 0.5);
        EXPECT_TRUE(hit.hit);
        EXPECT_EQ(hit.segment, 80);
        EXPECT_DOUBLE_EQ(hit.dist, 0.0625);
    }
}
