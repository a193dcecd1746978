// The hull minus the cuts without the overlay: wherever it answers, the
// answer is GEOS's difference point for point, ring for ring and in the same
// order; it declines inputs it does not take.

#include "building/HullDifference.h"

#include "reshape/ReshapeTestSupport.h"

#include <Algorithm/geom/GeoConvexHull.h>
#include <GeosBridge/GeometryAlgo.h>
#include <Geometries/MultiPolygon.h>

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace Vel;
using namespace Vel::ReshapeTest;
using CartoKernel::HullDifference;

// The caller owns the geometry. The tests assert that it is not null before they dereference it,
// so a mistyped case fails by name.
Owned<> fromWkt(const std::string& wkt)
{
    return Owned<>(GeosBridge::GeometryAlgo::geometryFromWKT(wkt.c_str()));
}

// Every ring of every polygon, in order, with its points in order.
std::vector<std::vector<std::pair<double, double> > > ringsOf(const Geometry* g)
{
    // The result is flat: the shell of a polygon, then its holes, then the shell of the next
    // polygon. It does not record which ring is a shell or where a polygon ends. Null and
    // geometries that are not polygonal give an empty list.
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
    // Prints six decimals, whereas the comparison is exact, so two rings that fail to match can
    // look the same in the message.
    std::string text;
    for (const auto& ring : ringsOf(g)) {
        text += "(";
        for (const auto& p : ring)
            text += std::to_string(p.first) + " " + std::to_string(p.second) + ",";
        text += ") ";
    }
    return text;
}

// The answer, checked against GEOS when there is one.
bool matchesGeos(HullDifference& difference, const Polygon& hull, const Geometry& cuts, bool& answered)
{
    Owned<> ours(difference.subtract(*hull.getExteriorRing(), cuts));
    // A null result means that the input was declined. The function then returns true, since there
    // is nothing to compare, so callers must look at this flag to tell a match from a refusal.
    answered = ours != nullptr;
    if (!answered)
        return true;
    Owned<> theirs(GeosBridge::GeometryAlgo::difference(&hull, &cuts));
    // Needed beside the ring comparison, because a polygon and a multipolygon holding just that
    // polygon give equal ring lists. A difference here fails the test but does not change the
    // returned value.
    EXPECT_EQ(theirs->getGeometryType(), ours->getGeometryType());
    // Compares doubles without a tolerance, and in order: the same ring begun at another corner or
    // run the other way counts as different.
    const bool same = ringsOf(ours.get()) == ringsOf(theirs.get());
    EXPECT_TRUE(same) << "ours  " << describe(ours.get()) << "\ngeos  " << describe(theirs.get());
    return same;
}

TEST(HullDifferenceTest, GivesTheOverlaysRingsWhereItAnswers)
{
    // The hull counter-clockwise and convex, as the merge's hull is.
    const std::string square = "POLYGON((0 0,10 0,10 10,0 10,0 0))";
    // Expected shapes come from GEOS, so a case lists only its input. The first cut takes the
    // triangle of area 25 off the right side and leaves 75 of 100. The cuts with a hole remove an
    // 8 x 8 square except its 4 x 4 middle, which leaves a frame and a separate island. The two
    // cuts meeting at (2, 2) take 4 each from 16 and leave two triangles that share only that
    // point.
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
    };
    // One object serves all cases in turn, so anything a call left behind would show up in the
    // cases after it.
    HullDifference difference;
    for (const Case& c : cases) {
        Owned<> hull = fromWkt(c.hull);
        Owned<> cuts = fromWkt(c.cuts);
        ASSERT_NE(nullptr, hull.get()) << c.name;
        ASSERT_NE(nullptr, cuts.get()) << c.name;
        bool answered = false;
        EXPECT_TRUE(matchesGeos(difference, *static_cast<const Polygon*>(hull.get()), *cuts, answered)) << c.name;
        // Without this a declined case would pass, as matchesGeos returns true for it.
        EXPECT_TRUE(answered) << c.name;
    }
}

TEST(HullDifferenceTest, DeclinesWhatItDoesNotTake)
{
    // Each case breaks one condition. In the second hull the corner (5, 2) points inwards; in the
    // third, (5, 0) lies on the line from (0, 0) to (10, 0). The cut from -1 to 11 covers the
    // whole hull, so null also stands for an empty difference and not just for unsupported input.
    struct Case {
        const char* name;
        const char* hull;
        const char* cuts;
    } cases[] = {
        {"clockwise hull", "POLYGON((0 0,0 10,10 10,10 0,0 0))", "POLYGON((3 3,6 3,5 5,3 3))"},
        {"hull not convex", "POLYGON((0 0,10 0,5 2,10 10,0 10,0 0))", "POLYGON((3 3,6 3,5 5,3 3))"},
        {"hull with three corners in a line", "POLYGON((0 0,5 0,10 0,10 10,0 10,0 0))", "POLYGON((3 3,6 3,5 5,3 3))"},
        {"nothing left", "POLYGON((0 0,10 0,10 10,0 10,0 0))", "POLYGON((-1 -1,11 -1,11 11,-1 11,-1 -1))"},
        {"cuts not polygonal", "POLYGON((0 0,10 0,10 10,0 10,0 0))", "LINESTRING(1 1,5 5)"},
    };
    HullDifference difference;
    for (const Case& c : cases) {
        Owned<> hull = fromWkt(c.hull);
        Owned<> cuts = fromWkt(c.cuts);
        ASSERT_NE(nullptr, hull.get()) << c.name;
        ASSERT_NE(nullptr, cuts.get()) << c.name;
        Owned<> result(difference.subtract(*static_cast<const Polygon*>(hull.get())->getExteriorRing(), *cuts));
        EXPECT_EQ(nullptr, result.get()) << c.name;
    }
}

TEST(HullDifferenceTest, MatchesTheOverlayOnRandomHullsAndCuts)
{
    // Corners on a coarse grid meet on corners, edges and shared stretches
    // often; fine coordinates give crossings between corners. The cuts are
    // single triangles or GEOS's union of several, as the merge gives them.
    // Everything lies near (760000, 230000), where offsets between points
    // are exact as between projected building corners.
    std::mt19937 random(39);
    HullDifference difference;
    int answered = 0;
    const int trials = 1500;
    for (int trial = 0; trial < trials; ++trial) {
        // Even trials round each offset to a whole number, odd trials keep it as drawn.
        const bool coarse = trial % 2 == 0;
        auto coordinate = [&](double low, double high) {
            std::uniform_real_distribution<double> pick(low, high);
            const double v = pick(random);
            return coarse ? std::round(v) : v;
        };
        // Cut corners range from -2 to 14 while hull points range from 0 to 12, so cuts can reach
        // up to 2 beyond the hull's range and cross its edges.
        auto corner = [&]() {
            return Point(760000.0 + coordinate(-2, 14), 230000.0 + coordinate(-2, 14));
        };
        Geometries::GeoVectorT<Point> corners;
        for (int k = 0; k < 8; ++k)
            corners.push_back(Point(760000.0 + coordinate(0, 12), 230000.0 + coordinate(0, 12)));
        Owned<Polygon> hull(Algorithm::GeoConvexHull::PointsConvexHull(corners));
        // Rounded points may fail to span a hull; such a trial is skipped.
        if (hull == nullptr)
            continue;
        Geometries::GeoVectorT<Polygon*> triangles;
        // Tied to the parity above: coarse trials start from 1 or 3 triangles, fine ones from 2 or
        // 4. A change to either remainder changes this mix.
        const int count = 1 + trial % 4;
        for (int k = 0; k < count; ++k) {
            Geometries::GeoVectorT<Point> ring;
            for (int m = 0; m < 3; ++m)
                ring.push_back(corner());
            ring.push_back(ring.front());
            Owned<Polygon> t(GeometryFactory::createPolygon(GeometryFactory::createLinearRing(ring), true));
            // Slivers are dropped, and the owner frees them on continue. Fewer triangles than
            // drawn may therefore remain, even none.
            if (std::fabs(t->getAera()) < 0.5)
                continue;
            // From here the vector holds the only pointer, until the branches below hand it to the
            // single cut or to the multipolygon.
            triangles.push_back(t.release());
        }
        if (triangles.empty())
            continue;
        Owned<> cuts;
        if (triangles.size() == 1) {
            cuts.reset(triangles.front());
        } else {
            Owned<> together(GeometryFactory::createMultiPolygon(triangles, true));
            cuts.reset(GeosBridge::GeometryAlgo::unaryUnion(together.get()));
        }
        ASSERT_NE(nullptr, cuts.get());
        bool decided = false;
        // Stops at the first mismatch. The seed is fixed, so the trial number printed here leads
        // back to the same input, provided the order of the random draws is unchanged.
        ASSERT_TRUE(matchesGeos(difference, *hull, *cuts, decided)) << "trial " << trial;
        // Skipped trials add nothing here, yet the limit below is taken from all 1500. More than
        // 1125 must be answered, so skipped and declined trials together have to stay under 375.
        answered += decided ? 1 : 0;
    }
    // Most inputs are answered; the rest go to the overlay.
    EXPECT_GT(answered, trials * 3 / 4);
}

} // namespace
