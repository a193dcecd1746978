// Differences and unions without the overlay: wherever they answer, the
// answer is GEOS's point for point, ring for ring and in the same order
// (the difference against GEOSDifference, the union of several parts
// against GEOSUnaryUnion); inputs they do not take are declined.

#include "building/TracedOverlay.h"

#include "reshape/ReshapeTestSupport.h"

#include <Algorithm/geom/GeoConvexHull.h>
#include <GeosBridge/GeometryAlgo.h>
#include <Geometries/MultiPolygon.h>

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace Vel;
using namespace Vel::ReshapeTest;
using CartoKernel::TracedOverlay;

Owned<> fromWkt(const std::string& wkt)
{
    return Owned<>(GeosBridge::GeometryAlgo::geometryFromWKT(wkt.c_str()));
}

// The two sets of a table row.
std::pair<Owned<>, Owned<> > setsOf(const std::string& first, const std::string& second)
{
    Owned<> a = fromWkt(first);
    Owned<> b = fromWkt(second);
    // EXPECT is used because a fatal ASSERT needs a function returning void. A null set is still
    // returned, so the tests repeat the check with ASSERT_TRUE before they dereference either set.
    EXPECT_NE(nullptr, a.get()) << first;
    EXPECT_NE(nullptr, b.get()) << second;
    return std::make_pair(std::move(a), std::move(b));
}

// Every ring of every polygon, in order, with its points in order.
std::vector<std::vector<std::pair<double, double> > > ringsOf(const Geometry* g)
{
    // Null, or a type other than the two handled here, gives an empty list. Rings of several
    // polygons are run together with no mark where one polygon ends: a polygon with one hole and
    // two separate polygons both give two rings. This is why callers compare the geometry types as
    // well.
    std::vector<std::vector<std::pair<double, double> > > out;
    std::vector<const Polygon*> polygons;
    if (g != nullptr && g->getGeometryType() == Geometries::GeometryType_Polygon)
        polygons.push_back(static_cast<const Polygon*>(g));
    if (g != nullptr && g->getGeometryType() == Geometries::GeometryType_MultiPolygon) {
        const Geometries::MultiPolygon* m = static_cast<const Geometries::MultiPolygon*>(g);
        for (std::uint64_t k = 0; k < m->getCount(); ++k)
            polygons.push_back(m->getPolygon(k));
    }
    for (const Polygon* p : polygons) {
        std::vector<const LinearRing*> rings(1, p->getExteriorRing());
        for (std::uint64_t k = 0; k < p->getInteriorRingsCount(); ++k)
            rings.push_back(p->getInteriorRing(k));
        for (const LinearRing* r : rings) {
            out.emplace_back();
            for (const Point& q : r->getPoints())
                out.back().emplace_back(q.getX(), q.getY());
        }
    }
    return out;
}

std::string describe(const Geometry* g)
{
    // std::to_string writes six decimals, so rings that differ by less can print alike in a
    // failure message although the callers' comparison of the doubles told them apart.
    std::string text;
    for (const auto& ring : ringsOf(g)) {
        text += "(";
        for (const auto& p : ring)
            text += std::to_string(p.first) + " " + std::to_string(p.second) + ",";
        text += ") ";
    }
    return text;
}

// The difference, checked against GEOS when there is one.
bool matchesGeos(TracedOverlay& overlay, const Polygon& hull, const Geometry& cuts, bool& answered)
{
    TracedOverlay::Shape a, b, out;
    // The chain stops at the first refusal, so out holds a difference just when answered is true.
    // Refused input returns true because there is nothing to compare; the caller judges through
    // answered whether a refusal is acceptable.
    answered = a.assign(hull) && b.assign(cuts) && overlay.overlay(a, b, TracedOverlay::Difference, out);
    if (!answered)
        return true;
    Owned<> ours(out.toGeometry());
    Owned<> theirs(GeosBridge::GeometryAlgo::difference(&hull, &cuts));
    // A type mismatch is recorded as a test failure here but does not enter the returned value,
    // which speaks for the rings alone.
    EXPECT_EQ(theirs->getGeometryType(), ours->getGeometryType());
    // The doubles are compared without tolerance. A ring that starts at another corner, runs the
    // other way round or stands elsewhere in the list counts as different.
    const bool same = ringsOf(ours.get()) == ringsOf(theirs.get());
    EXPECT_TRUE(same) << "ours  " << describe(ours.get()) << "\ngeos  " << describe(theirs.get());
    return same;
}

TEST(TracedOverlayTest, DifferenceGivesTheOverlaysRings)
{
    // The hull counter-clockwise and convex, as the merge's hull is.
    const std::string square = "POLYGON((0 0,10 0,10 10,0 10,0 0))";
    // The first set of a row has to be a POLYGON, since the loop casts it without testing its
    // type. In the island row a frame from 1 to 9 with a hole from 3 to 7 is cut out of the
    // square: a shell with a hole and the inner square remain, three rings in a multipolygon.
    struct Case {
        const char* name;
        std::string hull;
        std::string cuts;
    } cases[] = {
        {"cut along a hull edge", square, "POLYGON((10 0,10 10,5 5,10 0))"},
        {"cut edge along part of a hull edge", square, "POLYGON((3 0,7 0,5 2,3 0))"},
        {"hull starting away from every meeting", "POLYGON((10 10,0 10,0 0,10 0,10 10))",
         "POLYGON((3 0,7 0,5 2,3 0))"},
        {"cut crossing a hull edge", square, "POLYGON((4 -1,6 -1,5 1,4 -1))"},
        // Placed where offsets between points are exact, as between the
        // projected coordinates of nearby buildings.
        {"slanted crossings", "POLYGON((600 600,607 603,600 609,600 600))",
         "POLYGON((601 599,603.3 602.9,600.7 601.3,601 599))"},
        {"cut inside: a hole", square, "POLYGON((3 3,6 3,5 5,3 3))"},
        {"cut touching the hull at a corner: a hole touching the shell", square, "POLYGON((0 0,2 1,1 2,0 0))"},
        {"two cuts leaving parts that touch at a point", "POLYGON((0 0,4 0,4 4,0 4,0 0))",
         "MULTIPOLYGON(((0 0,2 2,0 4,0 0)),((4 0,4 4,2 2,4 0)))"},
        {"two holes touching at a point", square, "MULTIPOLYGON(((2 2,4 2,3 4,2 2)),((4 2,6 2,5 4,4 2)))"},
        {"cuts with a hole leave an island", square, "POLYGON((1 1,9 1,9 9,1 9,1 1),(3 3,3 7,7 7,7 3,3 3))"},
        {"cut reaching out of the hull", square, "POLYGON((8 -2,12 2,8 6,8 -2))"},
        {"corner of the cut on a hull corner, edges crossing", square, "POLYGON((10 10,4 12,6 7,10 10))"},
        {"clockwise first set", "POLYGON((0 0,0 10,10 10,10 0,0 0))", "POLYGON((3 0,7 0,5 2,3 0))"},
        {"first set not convex, a cut on its inner corner", "POLYGON((0 0,10 0,5 2,10 10,0 10,0 0))",
         "POLYGON((5 2,3 1,3 3,5 2))"},
        {"three corners in a line", "POLYGON((0 0,5 0,10 0,10 10,0 10,0 0))", "POLYGON((3 0,7 0,5 2,3 0))"},
    };
    // One object serves all rows, so a row also fails if an earlier one leaves state behind that
    // changes its result.
    TracedOverlay overlay;
    for (const Case& c : cases) {
        const auto sets = setsOf(c.hull, c.cuts);
        ASSERT_TRUE(sets.first && sets.second) << c.name;
        bool answered = false;
        EXPECT_TRUE(matchesGeos(overlay, *static_cast<const Polygon*>(sets.first.get()), *sets.second, answered))
            << c.name;
        // matchesGeos returns true for refused input too; without this check a row the overlay no
        // longer takes would pass unnoticed.
        EXPECT_TRUE(answered) << c.name;
    }
}

TEST(TracedOverlayTest, DeclinesWhatItDoesNotTake)
{
    // In the first row the cut spans -1 to 11 and covers the whole hull from 0 to 10, so the
    // difference is empty.
    struct Case {
        const char* name;
        const char* hull;
        const char* cuts;
    } cases[] = {
        {"nothing left", "POLYGON((0 0,10 0,10 10,0 10,0 0))", "POLYGON((-1 -1,11 -1,11 11,-1 11,-1 -1))"},
        {"cuts not polygonal", "POLYGON((0 0,10 0,10 10,0 10,0 0))", "LINESTRING(1 1,5 5)"},
    };
    TracedOverlay overlay;
    for (const Case& c : cases) {
        const auto sets = setsOf(c.hull, c.cuts);
        ASSERT_TRUE(sets.first && sets.second) << c.name;
        TracedOverlay::Shape a, b, out;
        // The first set must be accepted, or the refusal expected next could not be put down to
        // the cuts or to the difference itself.
        ASSERT_TRUE(a.assign(*sets.first)) << c.name;
        // Either step may refuse. When assign does, overlay is not called, so it does not see a
        // shape that was not filled.
        EXPECT_FALSE(b.assign(*sets.second) && overlay.overlay(a, b, TracedOverlay::Difference, out)) << c.name;
    }
}

// The union of the parts, checked against GEOS's unary union of them.
bool unionMatchesGeos(TracedOverlay& overlay, const Geometries::GeoVectorT<Polygon*>& parts, bool& answered,
                      TracedOverlay::Shape& out)
{
    std::vector<TracedOverlay::Shape> shapes(parts.size());
    answered = true;
    // Shapes keep the order of the parts. After the first refusal the remaining shapes stay
    // unassigned, and unite is skipped.
    for (std::size_t k = 0; k < parts.size(); ++k)
        answered = answered && shapes[k].assign(*parts[k]);
    answered = answered && overlay.unite(shapes, out);
    if (!answered)
        return true;
    // The multipolygon must not take over the parts, because callers still need them: the table
    // test holds them in its own list, and the random test passes the same triangles to a second
    // multipolygon afterwards.
    Owned<Geometries::MultiPolygon> together(GeometryFactory::createMultiPolygon(parts, false));
    Owned<> theirs(GeosBridge::GeometryAlgo::unaryUnion(together.get()));
    Owned<> ours(out.toGeometry());
    EXPECT_EQ(theirs->getGeometryType(), ours->getGeometryType());
    const bool same = ringsOf(ours.get()) == ringsOf(theirs.get());
    EXPECT_TRUE(same) << "ours  " << describe(ours.get()) << "\ngeos  " << describe(theirs.get());
    return same;
}

// The first two cases swap the same parts, with box centres (2,2) and (3,3), so y decides. In the
// third the centres are (2,2) and (1,2), and x puts the second part first. The fourth and fifth
// share the centre (2,2), which leaves the given order to decide. In the last two-part case the
// boxes overlap, but the triangles lie apart, on either side of the strip between x + y = 4 and x
// + y = 5.
TEST(TracedOverlayTest, UnionIsGeosUnaryUnion)
{
    // GEOS unites the parts in the order of their boxes' centres (y, then
    // x, then as given), two halves at a time; disjoint parts are traced
    // like the others.
    const std::vector<std::vector<std::string> > cases = {
        {"POLYGON((0 0,4 0,0 4,0 0))", "POLYGON((1 1,5 1,1 5,1 1))"},
        {"POLYGON((1 1,5 1,1 5,1 1))", "POLYGON((0 0,4 0,0 4,0 0))"},
        {"POLYGON((0 0,4 0,0 4,0 0))", "POLYGON((-1 0,3 0,-1 4,-1 0))"},
        {"POLYGON((0 0,4 0,0 4,0 0))", "POLYGON((4 0,4 4,0 4,4 0))"},
        {"POLYGON((4 0,4 4,0 4,4 0))", "POLYGON((0 0,4 0,0 4,0 0))"},
        {"POLYGON((0 0,4 0,0 4,0 0))", "POLYGON((10 10,14 10,10 14,10 10))"},
        {"POLYGON((0 0,4 0,0 4,0 0))", "POLYGON((4 4,4 1,1 4,4 4))"},
        // Crossings, where offsets between points are exact.
        {"POLYGON((600 600,606 600,600 606,600 600))", "POLYGON((601 599,603 605,605 599,601 599))",
         "POLYGON((599 601,605 603,599 605,599 601))"},
        {"POLYGON((0 0,4 0,2 3,0 0))", "POLYGON((2 0,6 0,4 3,2 0))", "POLYGON((4 0,8 0,6 3,4 0))",
         "POLYGON((1 2,5 2,3 5,1 2))", "POLYGON((3 2,7 2,5 5,3 2))"},
    };
    TracedOverlay overlay;
    for (std::size_t c = 0; c < cases.size(); ++c) {
        Geometries::GeoVectorT<Polygon*> parts;
        std::vector<Owned<> > owned;
        for (const std::string& wkt : cases[c]) {
            owned.push_back(fromWkt(wkt));
            // parts borrows the pointers and owned keeps the polygons alive. Growth of owned moves
            // the owners, not the polygons, so pointers taken earlier stay valid.
            parts.push_back(static_cast<Polygon*>(owned.back().get()));
        }
        bool answered = false;
        TracedOverlay::Shape out;
        EXPECT_TRUE(unionMatchesGeos(overlay, parts, answered, out)) << "case " << c;
        EXPECT_TRUE(answered) << "case " << c;
    }
}

TEST(TracedOverlayTest, MatchesTheOverlayOnRandomHullsAndCuts)
{
    // Corners on a coarse grid meet on corners, edges and shared stretches
    // often; fine coordinates give crossings between corners. The cuts are
    // single triangles or GEOS's union of several, as the merge gives them.
    // Everything lies near (760000, 230000), where offsets between points
    // are exact as between projected building corners.
    std::mt19937 random(39);
    TracedOverlay overlay;
    int answered = 0;
    int unions = 0;
    int unitedAnswered = 0;
    const int trials = 1500;
    for (int trial = 0; trial < trials; ++trial) {
        const bool coarse = trial % 2 == 0;
        // Rounding is applied to the offset before the base is added, so coarse corners are whole
        // numbers. Cut corners range over -2 to 14 and hull corners over 0 to 12, which lets cuts
        // reach out of the hull.
        auto coordinate = [&](double low, double high) {
            std::uniform_real_distribution<double> pick(low, high);
            const double v = pick(random);
            return coarse ? std::round(v) : v;
        };
        auto corner = [&]() {
            return Point(760000.0 + coordinate(-2, 14), 230000.0 + coordinate(-2, 14));
        };
        Geometries::GeoVectorT<Point> corners;
        for (int k = 0; k < 8; ++k)
            corners.push_back(Point(760000.0 + coordinate(0, 12), 230000.0 + coordinate(0, 12)));
        Owned<Polygon> hull(Algorithm::GeoConvexHull::PointsConvexHull(corners));
        // A skipped trial still counts in trials, so it weighs against the share of answers
        // required at the end.
        if (hull == nullptr)
            continue;
        Geometries::GeoVectorT<Polygon*> triangles;
        // The trial number sets both the grid and the count: trial 0 has coarse corners and one
        // triangle, trial 1 fine corners and two, trial 2 coarse and three, trial 3 fine and four,
        // then the cycle repeats. Dropped triangles can lower the count.
        const int count = 1 + trial % 4;
        for (int k = 0; k < count; ++k) {
            Geometries::GeoVectorT<Point> ring;
            for (int m = 0; m < 3; ++m)
                ring.push_back(corner());
            ring.push_back(ring.front());
            Owned<Polygon> t(GeometryFactory::createPolygon(GeometryFactory::createLinearRing(ring), true));
            // The absolute value makes the limit hold whichever way round the corners were drawn.
            // A triangle with whole-number corners has an area that is a multiple of 0.5, so
            // coarse trials lose just the flat ones, while fine trials also lose thin slivers.
            if (std::fabs(t->getAera()) < 0.5)
                continue;
            // From here no smart pointer holds the triangle until cuts takes a single one or the
            // multipolygon below takes several.
            triangles.push_back(t.release());
        }
        if (triangles.empty())
            continue;
        Owned<> cuts;
        bool decided = false;
        if (triangles.size() == 1) {
            cuts.reset(triangles.front());
        } else {
            TracedOverlay::Shape united;
            // This has to run before the triangles are handed to the multipolygon below, which
            // frees them at the end of this branch.
            ASSERT_TRUE(unionMatchesGeos(overlay, triangles, decided, united)) << "trial " << trial;
            // Counted at once, because decided is overwritten by the difference check further
            // down.
            unitedAnswered += decided ? 1 : 0;
            ++unions;
            Owned<> together(GeometryFactory::createMultiPolygon(triangles, true));
            cuts.reset(GeosBridge::GeometryAlgo::unaryUnion(together.get()));
        }
        ASSERT_NE(nullptr, cuts.get());
        // The cuts come from GEOS's union and not from united, so a fault in our union cannot
        // alter the input of the difference check.
        ASSERT_TRUE(matchesGeos(overlay, *hull, *cuts, decided)) << "trial " << trial;
        answered += decided ? 1 : 0;
    }
    // Most inputs are answered; the rest go to the overlay.
    EXPECT_GT(answered, trials * 3 / 4);
    // Shares are tested because the union count depends on how many triangles were dropped. For
    // the differences the limit is 1500 * 3 / 4, so at least 1126 trials must be answered.
    EXPECT_GT(unitedAnswered, unions * 3 / 4);
}

} // namespace
