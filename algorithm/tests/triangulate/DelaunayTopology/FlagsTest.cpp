#include "triangulate/TriangulationTestSupport.h"

#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Algorithm/triangulate/TriTopoArc.h>
#include <Algorithm/triangulate/TriTopoNode.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>
#include <Geometries/Envelope.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Polygon.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <vector>

namespace Vel {
namespace Algorithm {
namespace {

using namespace TriTest;

int countFlagged(const DelaunayTopology& topology, bool flag)
{
    return static_cast<int>(topology.getFlagedTriTopoPolygons(flag).size());
}

// Points of a run without constraints; the topology owns nothing of the caller's.
void buildFromPoints(DelaunayTopology& topology, const Coords& coords, bool flag)
{
    Delaunay delaunay(points(coords));
    delaunay.buildDelaunayTriangulation(Delaunay::DelaunayType_Points);
    topology.buildDelaunayTopology(delaunay, flag);
}

// count points spread uniformly over a square of the side at the origin.
Coords scattered(std::mt19937& random, int count, double side)
{
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    Coords coords;
    for (int i = 0; i < count; ++i) {
        const double x = side * unit(random);
        coords.push_back({x, side * unit(random)});
    }
    return coords;
}

// The triangles as listed, in a list of their own that later flag calls
// leave as it is.
std::vector<TriTopoPolygon*> listed(const DelaunayTopology& topology)
{
    return std::vector<TriTopoPolygon*>(topology.getTriTopoPolygons().begin(), topology.getTriTopoPolygons().end());
}

TriTopoArc* diagonal(DelaunayTopology& topology)
{
    for (TriTopoArc* arc : topology.getTriTopoArcs()) {
        if (arc->getRightPolygon())
            return arc;
    }
    return nullptr;
}

TEST(DelaunayTopologyFlagsTest, FloodFillStopsAtConstrainedArcs)
{
    for (bool constrainedDiagonal : {false, true}) {
        DelaunayTopology topology;
        topology.addGeometry(ring(square(0, 0, 10)).get(), -1.0, true, false);
        topology.buildDelaunayTopology(Delaunay::DelaunayType_ConstrainedHull, false);
        if (constrainedDiagonal)
            diagonal(topology)->setType(1);
        topology.setTriangleFlagInGeometry(topology.getTriTopoPolygon(0), true);
        EXPECT_TRUE(topology.getTriTopoPolygon(0)->getFlag());
        EXPECT_EQ(topology.getTriTopoPolygon(1)->getFlag(), !constrainedDiagonal);
    }
}

TEST(DelaunayTopologyFlagsTest, FloodFillCoversARegionBoundedByConstraints)
{
    // Type 1 over a square with an inner square ring: a fill from outside the
    // inner ring reaches every triangle between the two rings and none inside.
    Owned<Geometries::Polygon> frame = polygon(square(0, 0, 30), {square(10, 10, 10)});
    DelaunayTopology topology;
    topology.addGeometry(frame.get(), -1.0, true, false);
    topology.buildDelaunayTopology(Delaunay::DelaunayType_ConstrainedHull, false);
    TriTopoPolygon* seed = topology.getTriTopoPolygons(Geometries::Envelope(1, 1, 1, 1))[0];
    topology.setTriangleFlagInGeometry(seed, true);
    for (TriTopoPolygon* t : topology.getTriTopoPolygons()) {
        const Point c = t->getCenter();
        const bool inner = c.getX() > 10 && c.getX() < 20 && c.getY() > 10 && c.getY() < 20;
        EXPECT_EQ(t->getFlag(), !inner);
    }
}

TEST(DelaunayTopologyFlagsTest, FlagsInGeometryAndInHoles)
{
    Owned<Geometries::Polygon> frame = polygon(square(0, 0, 30), {square(10, 10, 10)});
    auto insideHole = [](const TriTopoPolygon* t) {
        const Point c = t->getCenter();
        return c.getX() > 10 && c.getX() < 20 && c.getY() > 10 && c.getY() < 20;
    };
    for (int form = 0; form < 4; ++form) {
        DelaunayTopology topology;
        topology.addGeometry(frame.get(), -1.0, true, false);
        topology.buildDelaunayTopology(Delaunay::DelaunayType_ConstrainedHull, false);
        const int all = static_cast<int>(topology.getTriTopoPolygonSize());
        switch (form) {
        case 0:  // holes excluded
            topology.setTriangleFlagInGeometry(frame.get(), true, false);
            break;
        case 1:  // exterior only: the hole's triangles too
            topology.setTriangleFlagInGeometry(static_cast<const Geometries::Geometry*>(frame.get()), true, true);
            break;
        case 2:  // the ring form
            topology.setTriangleFlagInGeometry(frame->getExteriorRing(), true);
            break;
        case 3: {  // a multi-polygon reaches its members; the holes only
            Geometries::MultiPolygon* multi = GeometryFactory::createMultiPolygon();
            multi->addPolygon(frame->clone(), true);
            topology.setTriangleFlagInHole(multi, true);
            GeometryFactory::destoryGeometry(multi);
            break;
        }
        }
        int holeTriangles = 0;
        for (TriTopoPolygon* t : topology.getTriTopoPolygons()) {
            holeTriangles += insideHole(t);
            const bool expected = form == 0 ? !insideHole(t) : form == 3 ? insideHole(t) : true;
            EXPECT_EQ(t->getFlag(), expected) << form;
        }
        EXPECT_GT(holeTriangles, 0);
        EXPECT_LT(holeTriangles, all);
    }
    DelaunayTopology empty;
    empty.setTriangleFlagInGeometry(static_cast<const Geometries::Geometry*>(nullptr), true, true);
    empty.setTriangleFlagInHole(static_cast<const Geometries::Geometry*>(nullptr), true);
}

// A closed jagged ring of n vertices around (cx, cy): the radius alternates
// between r and r * dent, with a small wobble, so that the ring has many
// long edges crossing each other's y ranges.
Coords jaggedRing(double cx, double cy, double r, double dent, int n)
{
    Coords out;
    for (int i = 0; i < n; ++i) {
        const double a = 2.0 * M_PI * i / n;
        const double radius = (i % 2 == 0 ? r : r * dent) * (1.0 + 0.05 * std::sin(7.0 * a));
        out.push_back(XY(cx + radius * std::cos(a), cy + radius * std::sin(a)));
    }
    out.push_back(out.front());
    return out;
}

// Around (cx, cy) in angle order: the centres of every stride-th triangle
// whose centre lies at a distance in [near, far). Each few, the centre is
// replaced by a horizontal or a vertical pair of vertices a unit either side
// of it, so that the centre lies on an edge; the others are vertices.
Coords ringThroughCentres(const DelaunayTopology& topology, double cx, double cy, double near, double far,
                          int stride)
{
    std::vector<std::pair<double, XY> > picked;
    int seen = 0;
    for (const TriTopoPolygon* t : topology.getTriTopoPolygons()) {
        const Point c = t->getCenter();
        const double d = std::hypot(c.getX() - cx, c.getY() - cy);
        if (d >= near && d < far && seen++ % stride == 0)
            picked.push_back(std::make_pair(std::atan2(c.getY() - cy, c.getX() - cx), XY(c.getX(), c.getY())));
    }
    std::sort(picked.begin(), picked.end());
    Coords out;
    for (std::size_t i = 0; i < picked.size(); ++i) {
        const XY c = picked[i].second;
        if (i % 3 == 1) {
            out.push_back(XY(c.first - 1.0, c.second));
            out.push_back(XY(c.first + 1.0, c.second));
        } else if (i % 3 == 2) {
            out.push_back(XY(c.first, c.second - 1.0));
            out.push_back(XY(c.first, c.second + 1.0));
        } else {
            out.push_back(c);
        }
    }
    out.push_back(out.front());
    return out;
}

TEST(DelaunayTopologyFlagsTest, FlagsInGeometryMatchThePlainPointInPolygonTest)
{
    // The triangles of a jagged polygon with two jagged holes, its convex
    // hull meshed. They are flagged against the polygon itself and against a
    // second polygon whose rings run through triangle centres (on vertices
    // and on horizontal and vertical edges), both long enough to be indexed,
    // and must get exactly the flags of Polygon::containPoint and
    // LinearRing::containPoint on each centre.
    Owned<Geometries::Polygon> shape =
        polygon(jaggedRing(0, 0, 1000, 0.6, 400), {jaggedRing(-300, 0, 150, 0.5, 120), jaggedRing(300, 50, 150, 0.7, 90)});
    DelaunayTopology topology;
    topology.addGeometry(shape.get(), -1.0, true, true);
    topology.buildDelaunayTopology(Delaunay::DelaunayType_ConstrainedHull, false);

    Owned<Geometries::Polygon> through = polygon(ringThroughCentres(topology, 0, 0, 300, 2000, 2),
                                                 {ringThroughCentres(topology, 0, 0, 0, 250, 1)});
    ASSERT_GE(through->getExteriorRing()->getPointsCount(), 100u);
    ASSERT_GE(through->getInteriorRing(0)->getPointsCount(), 100u);
    Geometries::MultiPolygon* both = GeometryFactory::createMultiPolygon();
    both->addPolygon(shape->clone(), true);
    both->addPolygon(through->clone(), true);
    Owned<Geometries::Geometry> owned(both);

    const Geometries::Polygon* forms[] = {shape.get(), through.get()};
    for (int form = 0; form < 5; ++form) {
        for (TriTopoPolygon* t : topology.getTriTopoPolygons())
            t->setFlag(false);
        switch (form) {
        case 0:
            topology.setTriangleFlagInGeometry(owned.get(), true, false);
            break;
        case 1:
            topology.setTriangleFlagInGeometry(owned.get(), true, true);
            break;
        case 2:
            topology.setTriangleFlagInHole(owned.get(), true);
            break;
        case 3:
            topology.setTriangleFlagInGeometry(through->getExteriorRing(), true);
            break;
        case 4:
            topology.setTriangleFlagInGeometry(through.get(), true, false);
            break;
        }
        int flagged = 0;
        int onBoundary = 0;
        for (const TriTopoPolygon* t : topology.getTriTopoPolygons()) {
            const Point c = t->getCenter();
            bool expected = false;
            for (const Geometries::Polygon* p : forms) {
                if (form == 3 || form == 4) {
                    if (p != through.get())
                        continue;
                    expected = expected || (form == 3 ? p->getExteriorRing()->containPoint(c) : p->containPoint(c));
                    continue;
                }
                if (form == 0)
                    expected = expected || p->containPoint(c);
                else if (form == 1)
                    expected = expected || p->getExteriorRing()->containPoint(c);
                else
                    for (std::uint64_t h = 0; h < p->getInteriorRingsCount(); ++h)
                        expected = expected || p->getInteriorRing(h)->containPoint(c);
            }
            for (std::uint64_t i = 0; i < through->getExteriorRing()->getPointsCount(); ++i) {
                const Point& v = through->getExteriorRing()->getPoint(i);
                const double dx = std::fabs(v.getX() - c.getX());
                const double dy = std::fabs(v.getY() - c.getY());
                onBoundary += (dx == 0.0 && dy == 0.0) || (dx == 1.0 && dy == 0.0) || (dx == 0.0 && dy == 1.0);
            }
            EXPECT_EQ(t->getFlag(), expected) << "form " << form << " at " << c.getX() << " " << c.getY();
            flagged += t->getFlag();
        }
        EXPECT_GT(flagged, 0) << form;
        EXPECT_LT(flagged, static_cast<int>(topology.getTriTopoPolygonSize())) << form;
        EXPECT_GT(onBoundary, 100) << form;
    }
}

TEST(DelaunayTopologyFlagsTest, SmallWindowsOverCrowdedAndSparseTrianglesMatchThePlainTest)
{
    // Points crowded into a few small patches and spread thinly elsewhere,
    // so that the centre grid holds many centres in some cells and none in
    // most; squares from far below a cell to many cells wide, some centred
    // on a triangle centre, must flag exactly the triangles whose centres
    // Polygon::containPoint puts inside, each square on its own.
    std::mt19937 random(11);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    Coords coords = scattered(random, 600, 1000.0);
    const XY patches[] = {{120.0, 830.0}, {500.0, 500.0}, {910.0, 60.0}};
    for (const XY& patch : patches) {
        for (int i = 0; i < 900; ++i)
            coords.push_back({patch.first + 20.0 * unit(random), patch.second + 20.0 * unit(random)});
    }
    DelaunayTopology topology;
    buildFromPoints(topology, coords, false);
    const std::vector<TriTopoPolygon*> triangles = listed(topology);
    ASSERT_GT(triangles.size(), 6000u);

    for (int k = 0; k < 240; ++k) {
        const double side = std::pow(10.0, -1.5 + 3.5 * unit(random));
        XY corner{1000.0 * unit(random), 1000.0 * unit(random)};
        if (k % 3 == 0) {
            corner = patches[k % 2 == 0 ? 0 : 1];
            corner.first += 20.0 * unit(random);
            corner.second += 20.0 * unit(random);
        } else if (k % 3 == 1) {
            const Point c = triangles[static_cast<std::size_t>(unit(random) * triangles.size())]->getCenter();
            corner = {c.getX() - side / 2, c.getY() - side / 2};
        }
        Owned<Geometries::Polygon> window = polygon(square(corner.first, corner.second, side));
        for (TriTopoPolygon* t : triangles)
            t->setFlag(false);
        topology.setTriangleFlagInGeometry(window.get(), true, false);
        int mismatches = 0;
        for (const TriTopoPolygon* t : triangles)
            mismatches += t->getFlag() != window->containPoint(t->getCenter());
        EXPECT_EQ(mismatches, 0) << "square " << k << " at " << corner.first << " " << corner.second << " side " << side;
    }
}

TEST(DelaunayTopologyFlagsTest, WindowsOverManyBlocksOfCentresMatchThePlainTest)
{
    // More triangles than one block of the centre grid holds: a window's row
    // of cells runs on from one block into the next. Full-width strips
    // cover every row, squares straddle rows wherever they fall; each must
    // flag exactly the triangles whose centres Polygon::containPoint puts
    // inside.
    std::mt19937 random(5);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    DelaunayTopology topology;
    buildFromPoints(topology, scattered(random, 80000, 1000.0), false);
    const std::vector<TriTopoPolygon*> triangles = listed(topology);
    ASSERT_GT(triangles.size(), 150000u);
    std::vector<Coords> windows;
    for (int k = 0; k < 10; ++k) {
        const double y0 = 100.0 * k + 0.37;
        const double y1 = y0 + 100.0;
        windows.push_back({{-1.0, y0}, {1001.0, y0}, {1001.0, y1}, {-1.0, y1}, {-1.0, y0}});
    }
    for (int k = 0; k < 6; ++k) {
        const double side = 5.0 + 120.0 * unit(random);
        windows.push_back(square(1000.0 * unit(random), 1000.0 * unit(random), side));
    }
    for (const Coords& ring : windows) {
        Owned<Geometries::Polygon> window = polygon(ring);
        for (TriTopoPolygon* t : triangles)
            t->setFlag(false);
        topology.setTriangleFlagInGeometry(window.get(), true, false);
        int mismatches = 0;
        int inside = 0;
        for (const TriTopoPolygon* t : triangles) {
            const bool expected = window->containPoint(t->getCenter());
            mismatches += t->getFlag() != expected;
            inside += expected;
        }
        EXPECT_GT(inside, 0);
        EXPECT_EQ(mismatches, 0) << "window at " << ring[0].first << " " << ring[0].second;
    }
}

TEST(DelaunayTopologyFlagsTest, ShortRingsThroughCentresMatchThePlainTest)
{
    // Rings of fewer than sixteen vertices are tested from a copy of their
    // coordinates: rings through triangle centres (a centre on a vertex, on
    // a horizontal or on a vertical edge), unclosed ones, and degenerate
    // ones of one, two and three points, alone and as the exterior and the
    // hole of a polygon, must flag exactly the triangles whose centres
    // LinearRing::containPoint and Polygon::containPoint put inside.
    std::mt19937 random(5);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    DelaunayTopology topology;
    buildFromPoints(topology, scattered(random, 1500, 100.0), false);
    const std::vector<TriTopoPolygon*> triangles = listed(topology);
    ASSERT_GT(triangles.size(), 2000u);
    const auto centre = [&]() {
        const Point c = triangles[static_cast<std::size_t>(unit(random) * triangles.size())]->getCenter();
        return XY(c.getX(), c.getY());
    };

    std::vector<Coords> rings;
    for (int k = 0; k < 120; ++k) {
        // Three to seven centres in angle order round their mean, each
        // third and second one replaced by a pair a tenth either side.
        const int count = 3 + k % 5;
        std::vector<XY> picked;
        for (int i = 0; i < count; ++i)
            picked.push_back(centre());
        XY mean{0.0, 0.0};
        for (const XY& c : picked) {
            mean.first += c.first / count;
            mean.second += c.second / count;
        }
        std::sort(picked.begin(), picked.end(), [&](const XY& a, const XY& b) {
            return std::atan2(a.second - mean.second, a.first - mean.first) <
                   std::atan2(b.second - mean.second, b.first - mean.first);
        });
        Coords ring;
        for (int i = 0; i < count; ++i) {
            const XY c = picked[static_cast<std::size_t>(i)];
            if (i % 3 == 1) {
                ring.push_back({c.first - 0.1, c.second});
                ring.push_back({c.first + 0.1, c.second});
            } else if (i % 3 == 2) {
                ring.push_back({c.first, c.second - 0.1});
                ring.push_back({c.first, c.second + 0.1});
            } else {
                ring.push_back(c);
            }
        }
        if (k % 4 != 0)
            ring.push_back(ring.front());
        rings.push_back(ring);
    }
    const XY a = centre();
    const XY b = centre();
    rings.push_back({a});
    rings.push_back({a, b});
    rings.push_back({a, b, a});
    rings.push_back({a, b, centre(), a});

    int onVertex = 0;
    int flagged = 0;
    for (std::size_t r = 0; r < rings.size(); ++r) {
        ASSERT_LT(rings[r].size(), 16u);
        Owned<Geometries::LinearRing> alone = ring(rings[r]);
        Owned<Geometries::Polygon> outer = polygon(rings[r]);
        Owned<Geometries::Polygon> holed = polygon(square(-1.0, -1.0, 102.0), {rings[r]});
        for (int form = 0; form < 3; ++form) {
            for (TriTopoPolygon* t : triangles)
                t->setFlag(false);
            if (form == 0)
                topology.setTriangleFlagInGeometry(alone.get(), true);
            else
                topology.setTriangleFlagInGeometry(form == 1 ? outer.get() : holed.get(), true, false);
            int mismatches = 0;
            for (const TriTopoPolygon* t : triangles) {
                const Point c = t->getCenter();
                const bool expected =
                    form == 0 ? alone->containPoint(c) : (form == 1 ? outer : holed)->containPoint(c);
                mismatches += t->getFlag() != expected;
                flagged += t->getFlag();
            }
            EXPECT_EQ(mismatches, 0) << "ring " << r << " form " << form;
        }
        for (const XY& v : rings[r]) {
            for (const TriTopoPolygon* t : triangles)
                onVertex += t->getCenter().getX() == v.first && t->getCenter().getY() == v.second;
        }
    }
    EXPECT_GT(onVertex, 60);
    EXPECT_GT(flagged, 0);
}

// The centroid flags search the triangles of the topology as it is at the
// call: a triangle added after an earlier flagging is found, and after a
// clear only the new build's triangles are.
TEST(DelaunayTopologyFlagsTest, FlagsInGeometryFollowAdditionsAndClears)
{
    DelaunayTopology topology;
    topology.addGeometry(ring(square(0, 0, 10)).get(), -1.0, true, false);
    topology.buildDelaunayTopology(Delaunay::DelaunayType_ConstrainedHull, false);
    topology.setTriangleFlagInGeometry(polygon(square(0, 0, 10)).get(), true, false);
    EXPECT_EQ(countFlagged(topology, true), 2);

    TriTopoPolygon* added = addTriangleDirectly(topology, Point(20, 20), Point(22, 20), Point(20, 22));
    added->setFlag(false);
    topology.setTriangleFlagInGeometry(polygon(square(19, 19, 5)).get(), true, false);
    EXPECT_TRUE(added->getFlag());
    EXPECT_EQ(countFlagged(topology, true), 3);
    // The searches that return an order see it as well.
    EXPECT_EQ(topology.getTriTopoPolygons(Geometries::Envelope(20.5, 20.5, 21, 21)).size(), 1u);
    // The bottom side and the long side, not the left side, meet x = 21.
    EXPECT_EQ(topology.searchTriTopoArcs(Geometries::Envelope(21, 19, 21, 21)).size(), 2u);

    topology.clear(true);
    topology.addGeometry(ring(square(100, 100, 10)).get(), -1.0, true, false);
    topology.buildDelaunayTopology(Delaunay::DelaunayType_ConstrainedHull, false);
    topology.setTriangleFlagInGeometry(polygon(square(0, 0, 30)).get(), true, false);
    EXPECT_EQ(countFlagged(topology, true), 0);
    topology.setTriangleFlagInGeometry(ring(square(100, 100, 10)).get(), true);
    EXPECT_EQ(countFlagged(topology, true), 2);
}

// The corners of a flat triangle on the line y = 0.1 sum to a centre that
// rounds to the next double above the line, outside the triangle's box: the
// centroid flags find such a triangle only by a window its box meets, as a
// search of the boxes would, however its centre lies to the window. A
// second triangle far off keeps the windows from covering every triangle.
TEST(DelaunayTopologyFlagsTest, CentresRoundedOutsideTheirBoxesFollowTheBoxes)
{
    DelaunayTopology topology;
    TriTopoPolygon* flat = addTriangleDirectly(topology, Point(0, 0.1), Point(1, 0.1), Point(2, 0.1));
    TriTopoPolygon* far = addTriangleDirectly(topology, Point(50, 50), Point(52, 50), Point(50, 52));
    const Point centre = flat->getCenter();
    ASSERT_GT(centre.getY(), 0.1);
    const double cx = centre.getX();
    const double cy = centre.getY();
    struct Case {
        const char* what;
        Coords window;
        bool flagged;
    };
    const Case cases[] = {
        {"window round the box and the centre", square(-1, -1, 5), true},
        {"window from the line up to the centre", {{-1, -1}, {5, -1}, {5, cy}, {-1, cy}, {-1, -1}}, true},
        {"corner on the centre, the box below the window", {{cx, cy}, {5, cy}, {5, 4}, {cx, 4}, {cx, cy}}, false},
        {"window beside the triangle", square(3, -1, 2), false},
    };
    for (const Case& c : cases) {
        flat->setFlag(false);
        far->setFlag(false);
        topology.setTriangleFlagInGeometry(polygon(c.window).get(), true, false);
        EXPECT_EQ(flat->getFlag(), c.flagged) << c.what;
        EXPECT_FALSE(far->getFlag()) << c.what;
    }
}

TEST(DelaunayTopologyFlagsTest, MoreByLengthAndArea)
{
    // A 10 x 10 square of two triangles and a 40 x 40 square beside it.
    DelaunayTopology topology;
    topology.addGeometry(ring(square(0, 0, 10)).get(), -1.0, true, false);
    topology.addGeometry(ring(square(100, 0, 40)).get(), -1.0, true, false);
    topology.buildDelaunayTopology(Delaunay::DelaunayType_Constrained, true);
    ASSERT_EQ(topology.getTriTopoPolygonSize(), 4u);
    topology.setTriangleFlagMore(0.0, true, false, 0.0, true);
    EXPECT_EQ(countFlagged(topology, true), 4);
    // Mean edge lengths are about 11.4 and 45.5.
    topology.setTriangleFlagMore(20.0, true, false, 0.0, true);
    EXPECT_EQ(countFlagged(topology, true), 2);
    for (TriTopoPolygon* t : topology.getFlagedTriTopoPolygons(true))
        EXPECT_LT(t->getAverageLength(), 20.0);
    // Areas 50 and 800: below 100 among the selected ones.
    topology.setTriangleFlagMore(0.0, true, false, 100.0, false);
    EXPECT_EQ(countFlagged(topology, true), 0);
}

TEST(DelaunayTopologyFlagsTest, BridgeOnAFreshBuild)
{
    // Four triangles in a ring around (4, 6); A is one, B and D its
    // neighbours, C the one opposite. Every arc id is -1 after a build, so
    // each triangle has one distinct id.
    struct Case {
        bool strict;
        int presetFalse;  // 0: none, 1: B, 2: B and D
        int expectedTrue;
    };
    const Case cases[] = {{true, 0, 0}, {false, 0, 4}, {false, 1, 3}, {false, 2, 0}, {true, 1, 0}};
    for (const Case& c : cases) {
        DelaunayTopology topology;
        buildFromPoints(topology, {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {4, 6}}, true);
        ASSERT_EQ(topology.getTriTopoPolygonSize(), 4u);
        TriTopoPolygon* a = topology.getTriTopoPolygon(0);
        ASSERT_EQ(a->getNeighborPolygonSize(), 2u);
        if (c.presetFalse >= 1)
            a->getNeighborPolygon(0)->setFlag(false);
        if (c.presetFalse >= 2)
            a->getNeighborPolygon(1)->setFlag(false);
        // Non-strict: only triangles with no neighbour flagged true change.
        topology.setTriangleFlagBridge(c.strict, true, false);
        EXPECT_EQ(countFlagged(topology, true), c.expectedTrue) << c.strict << " " << c.presetFalse;
    }
    // Arcs of two ids leave the triangle alone.
    DelaunayTopology topology;
    buildFromPoints(topology, {{0, 0}, {10, 0}, {0, 10}}, true);
    topology.getTriTopoArc(0)->setID(3);
    topology.setTriangleFlagBridge(true, true, false);
    EXPECT_EQ(countFlagged(topology, true), 1);
}

TEST(DelaunayTopologyFlagsTest, TinyTriangles)
{
    // A hull triangle of area 1e-7 among triangles of mean area about 0.25.
    DelaunayTopology topology;
    buildFromPoints(topology, {{0, 0}, {1, 0}, {0.5, 2e-7}, {0, 1}, {1, 1}}, true);
    ASSERT_EQ(topology.getTriTopoPolygonSize(), 4u);
    EXPECT_TRUE(topology.setTinyTriangleFlag(true, true, 6, 0.0));
    ASSERT_EQ(countFlagged(topology, false), 1);
    const TriTopoPolygon* tiny = topology.getFlagedTriTopoPolygons(false)[0];
    EXPECT_NEAR(tiny->getArea(), 1e-7, 1e-12);
    EXPECT_EQ(tiny->getType(), 6);
    EXPECT_FALSE(topology.setTinyTriangleFlag(true, true, 6, 0.0));

    // Equal areas: nothing is tiny.
    DelaunayTopology even;
    buildFromPoints(even, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, true);
    EXPECT_FALSE(even.setTinyTriangleFlag(true, false, 0, 0.0));
    EXPECT_EQ(countFlagged(even, true), 2);
    // No selected triangle: false.
    EXPECT_FALSE(even.setTinyTriangleFlag(false, false, 0, 0.0));
}

TEST(DelaunayTopologyFlagsTest, TinyFlatSliver)
{
    // Sides 1.0, 1.001 and 2.0: the largest angle is about 3.078.
    const double x = (1.0 - 1.001 * 1.001 + 4.0) / 4.0;
    const Coords sliver = {{0, 0}, {2, 0}, {x, std::sqrt(1.0 - x * x)}};
    {
        DelaunayTopology topology;
        buildFromPoints(topology, sliver, true);
        ASSERT_EQ(topology.getTriTopoPolygonSize(), 1u);
        EXPECT_NEAR(topology.getTriTopoPolygon(0)->getMaxAngle(), 3.078, 1e-3);
        EXPECT_FALSE(topology.setTinyFlatTriangleFlag(true, false, 0, 0.05, 1.01));
        EXPECT_TRUE(topology.setTinyFlatTriangleFlag(true, true, 2, 0.1, 1.01));
        EXPECT_FALSE(topology.getTriTopoPolygon(0)->getFlag());
        EXPECT_EQ(topology.getTriTopoPolygon(0)->getType(), 2);
    }
    {   // Without a flat ratio a sliver must hang on one selected neighbour.
        Coords withNeighbour = sliver;
        withNeighbour.push_back(XY(1, -50));
        DelaunayTopology topology;
        buildFromPoints(topology, withNeighbour, true);
        ASSERT_EQ(topology.getTriTopoPolygonSize(), 2u);
        EXPECT_TRUE(topology.setTinyFlatTriangleFlag(true, false, 0, 0.1, 0.0));
        ASSERT_EQ(countFlagged(topology, false), 1);
        EXPECT_GT(topology.getFlagedTriTopoPolygons(false)[0]->getMaxAngle(), 3.0);
    }
}

TEST(DelaunayTopologyFlagsTest, FlatSliversAtATightToleranceNearAndFarFromTheOrigin)
{
    // A base of 2 with the apex a along it and h above: the largest angle
    // falls short of pi by about h / a + h / (2 - a). Slivers just within
    // and just beyond the tolerance 1e-4, and bent ones either side of
    // where the edge lengths alone tell them from flat (h about 0.0141 at
    // the middle), at the origin and at projected coordinates.
    struct Case {
        double a;
        double h;
        bool flat;
    } cases[] = {
        {1.0, 2e-5, true}, {1.0, 1e-4, false}, {1.0, 0.014, false}, {1.0, 0.0142, false},
        {0.3, 1e-5, true}, {0.3, 5e-5, false}, {0.3, 0.05, false},
    };
    for (const XY& origin : {XY(0, 0), XY(512345.25, 5212345.5)}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "origin x " << origin.first << ", a " << c.a << ", h " << c.h);
            DelaunayTopology topology;
            buildFromPoints(topology,
                            {origin, XY(origin.first + 2, origin.second), XY(origin.first + c.a, origin.second + c.h)}, true);
            ASSERT_EQ(topology.getTriTopoPolygonSize(), 1u);
            const TriTopoPolygon* triangle = topology.getTriTopoPolygon(0);
            ASSERT_EQ(1e-4 > std::fabs(3.14159265358979323846 - triangle->getMaxAngle()), c.flat);
            EXPECT_EQ(topology.setTinyFlatTriangleFlag(true, false, 0, 1e-4, 1.1), c.flat);
            EXPECT_EQ(triangle->getFlag(), !c.flat);
        }
    }
}

// Sliver flagging right after a build reads the edge lengths of that
// build's triangles off the points it noted: it flags what the arcs' lengths
// flag, on a row of slivers, also when a node of an earlier build of the
// same topology has moved onto the row since (its arcs' lengths updated),
// where the points noted then would tell a bent triangle.
TEST(DelaunayTopologyFlagsTest, SliversAsBuiltFlagWhatTheArcLengthsFlag)
{
    const auto rows = [](double x0) {
        Coords coords;
        for (int i = 0; i <= 20; ++i)
            coords.push_back({x0 + i, (i % 3) * 1e-6});
        for (int i = 0; i < 20; ++i)
            coords.push_back({x0 + i + 0.5, 4.0});
        // Off the row, above the gap between its points 10 and 11.
        coords.push_back({x0 + 10.5, 0.5});
        return coords;
    };
    for (bool moved : {false, true}) {
        SCOPED_TRACE(moved ? "a node of the first build moved" : "as built");
        DelaunayTopology byArcs;
        DelaunayTopology asBuilt;
        for (DelaunayTopology* topology : {&byArcs, &asBuilt}) {
            buildFromPoints(*topology, rows(0), true);
            if (moved) {
                TriTopoNode* node = topology->getTriTopoNode(41);
                ASSERT_EQ(node->getPoint().getY(), 0.5);
                node->setPoint(Point(10.5, 2e-6));
                for (unsigned long long i = 0; i < node->getArcSpokeSize(); ++i)
                    node->getSpoke(i)->setEndNode(node->getSpoke(i)->getEndNode());
            }
            buildFromPoints(*topology, rows(100), true);
        }
        ASSERT_EQ(byArcs.getTriTopoPolygonSize(), asBuilt.getTriTopoPolygonSize());
        EXPECT_TRUE(byArcs.setTinyFlatTriangleFlag(true, false, 0, 1e-4, 1.1, false));
        EXPECT_TRUE(asBuilt.setTinyFlatTriangleFlag(true, false, 0, 1e-4, 1.1, true));
        int flaggedFirst = 0;
        int flaggedSecond = 0;
        for (unsigned long long t = 0; t < byArcs.getTriTopoPolygonSize(); ++t) {
            EXPECT_EQ(asBuilt.getTriTopoPolygon(t)->getFlag(), byArcs.getTriTopoPolygon(t)->getFlag()) << t;
            const bool first = byArcs.getTriTopoPolygon(t)->getNode(0)->getPoint().getX() < 50;
            (first ? flaggedFirst : flaggedSecond) += !byArcs.getTriTopoPolygon(t)->getFlag();
        }
        EXPECT_GT(flaggedFirst, 0);
        EXPECT_GT(flaggedSecond, 0);
        if (moved)
            EXPECT_GT(flaggedFirst, flaggedSecond);
        else
            EXPECT_EQ(flaggedFirst, flaggedSecond);
    }
}

TEST(DelaunayTopologyFlagsTest, ObtuseTriangles)
{
    DelaunayTopology topology;
    buildFromPoints(topology, {{0, 0}, {4, 0}, {0, 3}}, true);
    topology.setTriangleFlagInObtuse(1.6, true);
    EXPECT_TRUE(topology.getTriTopoPolygon(0)->getFlag());
    topology.setTriangleFlagInObtuse(1.5, true);
    EXPECT_FALSE(topology.getTriTopoPolygon(0)->getFlag());
}

TEST(DelaunayTopologyFlagsTest, FlagMemory)
{
    DelaunayTopology topology;
    buildFromPoints(topology, {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {4, 6}}, true);
    topology.getTriTopoPolygon(1)->setFlag(false);
    topology.memoryTriangleFlag();
    AlgorithmVectorT<char> saved;
    topology.memoryTriangleFlag(saved);
    ASSERT_EQ(saved.size(), 4u);
    EXPECT_EQ(saved[1], 0);
    for (TriTopoPolygon* t : topology.getTriTopoPolygons())
        t->setFlag(false);
    topology.restoreTriangleFlag();
    EXPECT_EQ(countFlagged(topology, true), 3);
    for (TriTopoPolygon* t : topology.getTriTopoPolygons())
        t->setFlag(true);
    topology.restoreTriangleFlag(saved);
    EXPECT_FALSE(topology.getTriTopoPolygon(1)->getFlag());
    EXPECT_EQ(countFlagged(topology, true), 3);

    // After the list changed length neither memory is restored.
    saved.pop_back();
    topology.memoryTriangleFlag();
    buildFromPoints(topology, {{20, 0}, {30, 0}, {20, 10}}, false);
    topology.restoreTriangleFlag();
    topology.restoreTriangleFlag(saved);
    EXPECT_FALSE(topology.getTriTopoPolygon(4)->getFlag());
    EXPECT_EQ(countFlagged(topology, true), 3);
}

TEST(DelaunayTopologyFlagsTest, NeighborSpecialFirstTriangle)
{
    // Without a gap nothing is found or changed.
    DelaunayTopology topology;
    buildFromPoints(topology, {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {4, 6}}, true);
    EXPECT_FALSE(topology.setNeighborSpecialFirstTriangle(true, true, 1, 2));
    EXPECT_EQ(countFlagged(topology, true), 4);
    for (TriTopoPolygon* t : topology.getTriTopoPolygons())
        EXPECT_EQ(t->getType(), 0);

    // A fan of five triangles around a centre, the middle one unselected:
    // it is a gap along two arcs, and the selected triangles beyond them
    // hang on one selected neighbour each.
    DelaunayTopology fan;
    Coords pts = {{0, 0}};
    for (int i = 0; i <= 5; ++i)
        pts.push_back(XY(10 * std::cos(i * M_PI / 5), 10 * std::sin(i * M_PI / 5)));
    buildFromPoints(fan, pts, true);
    ASSERT_EQ(fan.getTriTopoPolygonSize(), 5u);
    TriTopoPolygon* middle = nullptr;
    for (TriTopoPolygon* t : fan.getTriTopoPolygons())
        if (t->isInteriorPoint(Point(0, 5)))
            middle = t;
    ASSERT_NE(middle, nullptr);
    middle->setFlag(false);
    EXPECT_TRUE(fan.setNeighborSpecialFirstTriangle(true, true, 1, 2));
    EXPECT_EQ(middle->getType(), 2);
    // Both triangles beside the gap left the selection with the end bit.
    int ends = 0;
    for (unsigned long long i = 0; i < middle->getNeighborPolygonSize(); ++i) {
        const TriTopoPolygon* n = middle->getNeighborPolygon(i);
        EXPECT_FALSE(n->getFlag());
        EXPECT_EQ(n->getType(), 1);
        ++ends;
    }
    EXPECT_EQ(ends, 2);
}

} // namespace
} // namespace Algorithm
} // namespace Vel

namespace Vel {
namespace Algorithm {
namespace {

using namespace TriTest;

// A closed ring of the corners with every side cut into steps of at most
// the length, counter-clockwise when the corners are.
Coords denseRing(const Coords& corners, double step)
{
    Coords out;
    for (std::size_t i = 0; i + 1 < corners.size(); ++i) {
        const XY& a = corners[i];
        const XY& b = corners[i + 1];
        const double length = std::hypot(b.first - a.first, b.second - a.second);
        const int parts = std::max(1, static_cast<int>(std::ceil(length / step)));
        for (int k = 0; k < parts; ++k) {
            const double f = static_cast<double>(k) / parts;
            out.push_back({a.first + f * (b.first - a.first), a.second + f * (b.second - a.second)});
        }
    }
    out.push_back(out.front());
    return out;
}

Coords clockwise(Coords ring)
{
    std::reverse(ring.begin(), ring.end());
    return ring;
}

// Areas as a merge feeds them: a square with a hole and an island in the
// hole, two squares sharing a side, a thin sliver between them, and a
// densified square on the hull, so that triangles left out meet made ones,
// each other, holes and the hull.
std::vector<Owned<Geometries::Polygon>> mergeAreas()
{
    std::vector<Owned<Geometries::Polygon>> areas;
    areas.push_back(polygon(denseRing(square(0, 0, 30), 3), {clockwise(denseRing(square(10, 10, 10), 2))}));
    areas.push_back(polygon(denseRing(square(13, 13, 4), 1)));
    areas.push_back(polygon(denseRing(square(34, 0, 8), 2)));
    areas.push_back(polygon(denseRing(square(42, 0, 8), 2)));
    areas.push_back(polygon(denseRing({{34, 9}, {50, 9}, {50, 9.4}, {34, 9.4}, {34, 9}}, 1.5)));
    areas.push_back(polygon(denseRing(square(0, 34, 12), 0.75)));
    return areas;
}

// The merge areas and, beside them, a square whose top is dented by a
// ten-thousandth under the straight bottom of the square on it, which
// leaves a sliver between the two.
std::vector<Owned<Geometries::Polygon>> sliverAreas()
{
    std::vector<Owned<Geometries::Polygon>> areas = mergeAreas();
    areas.push_back(polygon({{100, 0}, {110, 0}, {110, 10}, {105, 9.9999}, {100, 10}, {100, 0}}));
    areas.push_back(polygon({{100, 10}, {110, 10}, {110, 20}, {100, 20}, {100, 10}}));
    return areas;
}

// Every ring's points of a polygon or multipolygon, in order, each ring
// after its point count.
Coords outlinePoints(const Geometries::Geometry* geometry)
{
    Coords out;
    const auto addRing = [&out](const Geometries::LinearRing* ring) {
        out.push_back({-1.0, static_cast<double>(ring ? ring->getPointsCount() : 0)});
        for (std::uint64_t i = 0; ring && i < ring->getPointsCount(); ++i)
            out.push_back({ring->getPoint(i).getX(), ring->getPoint(i).getY()});
    };
    const auto addPolygon = [&](const Geometries::Polygon* polygon) {
        addRing(polygon->getExteriorRing());
        for (std::uint64_t i = 0; i < polygon->getInteriorRingsCount(); ++i)
            addRing(polygon->getInteriorRing(i));
    };
    if (geometry->getGeometryType() == Geometries::GeometryType_Polygon) {
        addPolygon(static_cast<const Geometries::Polygon*>(geometry));
    } else if (geometry->getGeometryType() == Geometries::GeometryType_MultiPolygon) {
        const auto* multi = static_cast<const Geometries::MultiPolygon*>(geometry);
        for (std::uint64_t i = 0; i < multi->getCount(); ++i)
            addPolygon(multi->getPolygon(i));
    }
    return out;
}

// The side as the full build names it, seen from the build that leaves out
// what it flags false: a made triangle's counterpart, the stand-in for one
// left out.
const TriTopoPolygon* asOutside(const TriTopoPolygon* side, const std::map<const TriTopoPolygon*, const TriTopoPolygon*>& made,
                                const TriTopoPolygon* standIn)
{
    if (!side)
        return nullptr;
    const auto found = made.find(side);
    return found != made.end() ? found->second : standIn;
}

// Small areas of few corners, not densified, scattered in rows: most
// triangles left out have two or three edges on a ring, with made
// triangles across them that come after them in the record, which then
// find each of those arcs among the ones the triangle left out made.
std::vector<Owned<Geometries::Polygon>> cornerAreas()
{
    std::vector<Owned<Geometries::Polygon>> areas;
    for (int i = 0; i < 8; ++i) {
        for (int j = 0; j < 6; ++j) {
            const double x = 7.0 * i + 0.3 * j;
            const double y = 6.0 * j + 0.2 * i;
            if ((i + j) % 3 == 0)
                areas.push_back(polygon({{x, y}, {x + 3, y + 0.5}, {x + 1, y + 2.5}, {x, y}}));
            else if ((i + j) % 3 == 1)
                areas.push_back(polygon(square(x, y, 2.0 + 0.1 * j)));
            else
                areas.push_back(polygon({{x, y}, {x + 4, y}, {x + 4.5, y + 1.5}, {x + 2, y + 3}, {x - 0.5, y + 1.5}, {x, y}}));
        }
    }
    return areas;
}

// The build that leaves out the triangles in the areas makes what the full
// build keeps flagged, and names what it leaves out by a stand-in.
void checkBuildOutside(const std::vector<Owned<Geometries::Polygon>>& areas)
{
    std::vector<const Geometries::Polygon*> tested;
    DelaunayTopology full;
    DelaunayTopology outside;
    for (std::size_t i = 0; i < areas.size(); ++i) {
        full.addGeometry(areas[i].get(), static_cast<double>(i), true, false);
        outside.addGeometry(areas[i].get(), static_cast<double>(i), true, false);
        tested.push_back(areas[i].get());
    }
    full.buildDelaunayTopology(Delaunay::DelaunayType_ConstrainedHull, true);
    for (const Geometries::Polygon* area : tested)
        full.setTriangleFlagInGeometry(area, false, false);
    outside.buildDelaunayTopologyOutside(Delaunay::DelaunayType_ConstrainedHull, true, tested);

    // The made triangles are the flagged ones of the full build, in order.
    const DelaunayTopology::TriTopoPolygonList kept = full.getFlagedTriTopoPolygons(true);
    const DelaunayTopology::TriTopoPolygonList& made = outside.getTriTopoPolygons();
    ASSERT_EQ(made.size(), kept.size());
    ASSERT_LT(made.size(), full.getTriTopoPolygonSize()) << "nothing was left out";
    // The list took room for the made triangles alone, not a place for
    // every triangle of the run.
    EXPECT_EQ(made.capacity(), made.size());
    ASSERT_GT(made.size(), 0u);
    ASSERT_EQ(outside.getTriTopoNodeSize(), full.getTriTopoNodeSize());
    std::map<const TriTopoPolygon*, const TriTopoPolygon*> counterpart;
    for (std::size_t t = 0; t < kept.size(); ++t)
        counterpart[kept[t]] = made[t];

    // The stand-in: flagged false, empty, never listed.
    const TriTopoPolygon* standIn = nullptr;
    for (const TriTopoArc* arc : outside.getTriTopoArcs()) {
        for (const TriTopoPolygon* side : {arc->getLeftPolygon(), arc->getRightPolygon()}) {
            if (side && std::find(made.begin(), made.end(), side) == made.end()) {
                if (!standIn)
                    standIn = side;
                EXPECT_EQ(side, standIn);
            }
        }
    }
    ASSERT_NE(standIn, nullptr);
    EXPECT_FALSE(standIn->getFlag());
    EXPECT_EQ(standIn->getArcsSize(), 0u);
    EXPECT_EQ(standIn->getNodesSize(), 0u);
    EXPECT_EQ(standIn->getNeighborPolygonSize(), 0u);

    // Every made triangle as its full counterpart: nodes, area, arcs with
    // their ends, type, length and sides, neighbours.
    std::map<const TriTopoArc*, const TriTopoArc*> arcCounterpart;
    for (std::size_t t = 0; t < kept.size(); ++t) {
        SCOPED_TRACE(t);
        const TriTopoPolygon* a = kept[t];
        const TriTopoPolygon* b = made[t];
        EXPECT_TRUE(b->getFlag());
        EXPECT_EQ(b->getArea(), a->getArea());
        ASSERT_EQ(b->getNodesSize(), a->getNodesSize());
        for (unsigned long long k = 0; k < a->getNodesSize(); ++k)
            EXPECT_EQ(b->getNode(k)->getPoint(), a->getNode(k)->getPoint());
        ASSERT_EQ(b->getArcsSize(), a->getArcsSize());
        for (unsigned long long k = 0; k < a->getArcsSize(); ++k) {
            const TriTopoArc* x = a->getArc(k);
            const TriTopoArc* y = b->getArc(k);
            arcCounterpart[x] = y;
            EXPECT_EQ(y->getStartNode()->getPoint(), x->getStartNode()->getPoint());
            EXPECT_EQ(y->getEndNode()->getPoint(), x->getEndNode()->getPoint());
            EXPECT_EQ(y->getType(), x->getType());
            EXPECT_EQ(y->getArcLength(), x->getArcLength());
            EXPECT_EQ(y->getLeftPolygon(), asOutside(x->getLeftPolygon(), counterpart, standIn));
            EXPECT_EQ(y->getRightPolygon(), asOutside(x->getRightPolygon(), counterpart, standIn));
        }
        ASSERT_EQ(b->getNeighborPolygonSize(), a->getNeighborPolygonSize());
        for (unsigned long long k = 0; k < a->getNeighborPolygonSize(); ++k)
            EXPECT_EQ(b->getNeighborPolygon(k), asOutside(a->getNeighborPolygon(k), counterpart, standIn));
    }

    // The arcs are those of the made triangles, in the full build's order,
    // and every node lists them as its spokes in that order too.
    std::vector<const TriTopoArc*> expectedArcs;
    for (const TriTopoArc* arc : full.getTriTopoArcs()) {
        if (arcCounterpart.count(arc))
            expectedArcs.push_back(arcCounterpart[arc]);
    }
    EXPECT_EQ(std::vector<const TriTopoArc*>(outside.getTriTopoArcs().begin(), outside.getTriTopoArcs().end()),
              expectedArcs);
    for (unsigned long long n = 0; n < full.getTriTopoNodeSize(); ++n) {
        const TriTopoNode* a = full.getTriTopoNode(n);
        const TriTopoNode* b = outside.getTriTopoNode(n);
        EXPECT_EQ(b->getPoint(), a->getPoint());
        EXPECT_EQ(b->getAttribute(), a->getAttribute());
        std::vector<const TriTopoArc*> spokes;
        for (unsigned long long i = 0; i < a->getArcSpokeSize(); ++i) {
            if (arcCounterpart.count(a->getSpoke(i)))
                spokes.push_back(arcCounterpart[a->getSpoke(i)]);
        }
        std::vector<const TriTopoArc*> listed;
        for (unsigned long long i = 0; i < b->getArcSpokeSize(); ++i)
            listed.push_back(b->getSpoke(i));
        EXPECT_EQ(listed, spokes) << "node " << n;
    }

    // The slivers the merge unflags next are the same ones, typed alike.
    full.setTinyFlatTriangleFlag(true, true, 2, 1e-4, 1.1, true);
    outside.setTinyFlatTriangleFlag(true, true, 2, 1e-4, 1.1, true);
    for (std::size_t t = 0; t < kept.size(); ++t) {
        EXPECT_EQ(made[t]->getFlag(), kept[t]->getFlag()) << t;
        EXPECT_EQ(made[t]->getType(), kept[t]->getType()) << t;
    }
    // The outline of the made triangles is the full build's outline of them.
    std::unique_ptr<DelaunayTopology> a(full.clone(true));
    std::unique_ptr<DelaunayTopology> b(outside.clone(true));
    Owned<Geometries::Geometry> outlineA(a->getTrianglesContour(false));
    Owned<Geometries::Geometry> outlineB(b->getTrianglesContour(false));
    ASSERT_NE(outlineA, nullptr);
    ASSERT_NE(outlineB, nullptr);
    EXPECT_EQ(outlinePoints(outlineB.get()), outlinePoints(outlineA.get()));
}

TEST(DelaunayTopologyFlagsTest, BuildOutsideMakesWhatTheFullBuildFlagsAndNamesTheRestByAStandIn)
{
    {
        SCOPED_TRACE("merge areas");
        checkBuildOutside(mergeAreas());
    }
    {
        SCOPED_TRACE("corner areas");
        checkBuildOutside(cornerAreas());
    }
}

// Without an area the build makes every triangle; with areas that hold no
// centre as well, and nothing is flagged.
TEST(DelaunayTopologyFlagsTest, BuildOutsideWithNothingInsideMakesEverything)
{
    const std::vector<Owned<Geometries::Polygon>> areas = mergeAreas();
    const Owned<Geometries::Polygon> far = polygon(square(500, 500, 1));
    for (const std::vector<const Geometries::Polygon*>& tested :
         {std::vector<const Geometries::Polygon*>{}, std::vector<const Geometries::Polygon*>{far.get()}}) {
        DelaunayTopology full;
        DelaunayTopology outside;
        for (std::size_t i = 0; i < areas.size(); ++i) {
            full.addGeometry(areas[i].get(), static_cast<double>(i), true, false);
            outside.addGeometry(areas[i].get(), static_cast<double>(i), true, false);
        }
        full.buildDelaunayTopology(Delaunay::DelaunayType_ConstrainedHull, true);
        outside.buildDelaunayTopologyOutside(Delaunay::DelaunayType_ConstrainedHull, true, tested);
        EXPECT_EQ(outside.getTriTopoPolygonSize(), full.getTriTopoPolygonSize());
        EXPECT_EQ(outside.getTriTopoArcSize(), full.getTriTopoArcSize());
        EXPECT_EQ(countFlagged(outside, false), 0);
    }
}

// A build given the sliver test ends as the same build followed by the
// sliver pass: with triangles left out (each tested as it is made), with
// none left out (the pass after the flagging) and with a test selecting
// the other flag (nothing to deselect). Beside the merge areas a square
// whose top is dented by a ten-thousandth under the straight bottom of the
// square on it leaves a sliver between the two.
TEST(DelaunayTopologyFlagsTest, BuildOutsideWithTheSliverTestEndsAsThePassAfterIt)
{
    const std::vector<Owned<Geometries::Polygon>> areas = sliverAreas();
    std::vector<const Geometries::Polygon*> all;
    for (const Owned<Geometries::Polygon>& area : areas)
        all.push_back(area.get());
    struct Case {
        const char* name;
        std::vector<const Geometries::Polygon*> tested;
        bool select;
        bool deselects;
    };
    const Case cases[] = {{"left out", all, true, true},
                          {"none left out", {}, true, true},
                          {"other flag", all, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DelaunayTopology pass;
        DelaunayTopology fused;
        for (std::size_t i = 0; i < areas.size(); ++i) {
            pass.addGeometry(areas[i].get(), static_cast<double>(i), true, false);
            fused.addGeometry(areas[i].get(), static_cast<double>(i), true, false);
        }
        pass.buildDelaunayTopologyOutside(Delaunay::DelaunayType_ConstrainedHull, true, c.tested);
        const int before = countFlagged(pass, true);
        pass.setTinyFlatTriangleFlag(c.select, true, 2, 1e-4, 1.1, true);
        const DelaunayTopology::SliverTest slivers{c.select, true, 2, 1e-4, 1.1};
        fused.buildDelaunayTopologyOutside(Delaunay::DelaunayType_ConstrainedHull, true, c.tested, true, &slivers);
        EXPECT_EQ(countFlagged(pass, true) < before, c.deselects);
        ASSERT_EQ(fused.getTriTopoPolygonSize(), pass.getTriTopoPolygonSize());
        for (unsigned long long t = 0; t < pass.getTriTopoPolygonSize(); ++t) {
            EXPECT_EQ(fused.getTriTopoPolygon(t)->getFlag(), pass.getTriTopoPolygon(t)->getFlag()) << t;
            EXPECT_EQ(fused.getTriTopoPolygon(t)->getType(), pass.getTriTopoPolygon(t)->getType()) << t;
        }
    }
}

// What a build made, entity by entity in list order: every arc's ends,
// type, length and the flags of its sides, every triangle's flag, area and
// corners.
std::vector<double> madeEntities(const DelaunayTopology& topology)
{
    std::vector<double> out;
    const auto sideFlag = [](const TriTopoPolygon* side) { return side ? (side->getFlag() ? 1.0 : 0.0) : -1.0; };
    for (const TriTopoArc* arc : topology.getTriTopoArcs()) {
        out.insert(out.end(), {arc->getStartNode()->getPoint().getX(), arc->getStartNode()->getPoint().getY(),
                               arc->getEndNode()->getPoint().getX(), arc->getEndNode()->getPoint().getY(),
                               static_cast<double>(arc->getType()), arc->getArcLength(),
                               sideFlag(arc->getLeftPolygon()), sideFlag(arc->getRightPolygon())});
    }
    for (const TriTopoPolygon* triangle : topology.getTriTopoPolygons()) {
        out.insert(out.end(), {triangle->getFlag() ? 1.0 : 0.0, triangle->getArea()});
        for (unsigned long long k = 0; k < triangle->getNodesSize(); ++k)
            out.insert(out.end(), {triangle->getNode(k)->getPoint().getX(), triangle->getNode(k)->getPoint().getY()});
    }
    return out;
}

std::size_t segmentArcs(const DelaunayTopology& topology)
{
    std::size_t count = 0;
    for (const TriTopoArc* arc : topology.getTriTopoArcs())
        count += arc->getType() == 1;
    return count;
}

// A build that lets its points and segments go as soon as it is done with
// them makes what one keeping them makes: with the segment types read from
// the edge marks, and with a count of constraint lines, where the segments
// themselves decide the types; with triangles left out and with none. The
// topology builds again from a new feed after a clear.
TEST(DelaunayTopologyFlagsTest, BuildOutsideLettingItsInputGoMakesTheSameEntities)
{
    const std::vector<Owned<Geometries::Polygon>> areas = mergeAreas();
    std::vector<const Geometries::Polygon*> all;
    for (const Owned<Geometries::Polygon>& area : areas)
        all.push_back(area.get());
    struct Case {
        const char* name;
        unsigned long long constrainLineCount;
        std::vector<const Geometries::Polygon*> tested;
    };
    const Case cases[] = {
        {"marks, left out", 0, all},
        {"marks, all made", 0, {}},
        {"line count, left out", 40, all},
        {"line count, all made", 40, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto feed = [&](DelaunayTopology& topology, unsigned long long lineCount) {
            topology.setConstrainLineCount(lineCount);
            for (std::size_t i = 0; i < areas.size(); ++i)
                topology.addGeometry(areas[i].get(), static_cast<double>(i), true, false);
        };
        DelaunayTopology kept;
        feed(kept, c.constrainLineCount);
        kept.buildDelaunayTopologyOutside(Delaunay::DelaunayType_ConstrainedHull, true, c.tested);
        const std::vector<double> expected = madeEntities(kept);
        const std::size_t segments = segmentArcs(kept);
        ASSERT_GT(segments, 0u);
        if (c.constrainLineCount != 0) {
            // Only the first segments count: fewer arcs are segments.
            DelaunayTopology every;
            feed(every, 0);
            every.buildDelaunayTopologyOutside(Delaunay::DelaunayType_ConstrainedHull, true, c.tested);
            ASSERT_LT(segments, segmentArcs(every));
        }

        DelaunayTopology let;
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round);
            let.clear(true);
            feed(let, c.constrainLineCount);
            let.buildDelaunayTopologyOutside(Delaunay::DelaunayType_ConstrainedHull, true, c.tested, false);
            EXPECT_EQ(segmentArcs(let), segments);
            EXPECT_EQ(madeEntities(let), expected);
        }
    }
}

// The positions in the list of what a search found, in the order found.
template <class List, class Found>
std::vector<std::ptrdiff_t> positionsIn(const List& list, const Found& found)
{
    std::vector<std::ptrdiff_t> out;
    for (const auto* item : found)
        out.push_back(std::find(list.begin(), list.end(), item) - list.begin());
    return out;
}

// Every node's spokes as positions in the arc list, node by node.
std::vector<std::ptrdiff_t> spokePositions(const DelaunayTopology& topology)
{
    std::vector<std::ptrdiff_t> out;
    const DelaunayTopology::TriTopoArcList& arcs = topology.getTriTopoArcs();
    for (const TriTopoNode* node : topology.getTriTopoNodes()) {
        out.push_back(-1);
        for (unsigned long long i = 0; i < node->getArcSpokeSize(); ++i)
            out.push_back(std::find(arcs.begin(), arcs.end(), node->getSpoke(i)) - arcs.begin());
    }
    return out;
}

std::vector<bool> flagsOf(const DelaunayTopology& topology)
{
    std::vector<bool> out;
    for (const TriTopoPolygon* triangle : topology.getTriTopoPolygons())
        out.push_back(triangle->getFlag());
    return out;
}

// A build whose index entries wait for the first step that reads them
// makes the same entities, spokes in the same order, and answers every
// search as a build that made them: box searches of triangles and arcs,
// the node at a point, centroid flagging, the as-built sliver pass, and
// searches after a copy into the topology (its entries after the build's).
// With the full build, with triangles left out (the sliver test fused,
// the input let go, as a merge builds) and with none left out.
TEST(DelaunayTopologyFlagsTest, BuildWithWaitingEntriesAnswersEverySearchAsOneThatMadeThem)
{
    const std::vector<Owned<Geometries::Polygon>> areas = sliverAreas();
    std::vector<const Geometries::Polygon*> all;
    for (const Owned<Geometries::Polygon>& area : areas)
        all.push_back(area.get());
    const DelaunayTopology::SliverTest slivers{true, true, 2, 1e-4, 1.1};
    enum class Build { Full, LeftOut, NoneLeftOut };
    struct Case {
        const char* name;
        Build build;
    };
    const Case cases[] = {
        {"full", Build::Full}, {"left out", Build::LeftOut}, {"none left out", Build::NoneLeftOut}};
    const Geometries::Envelope windows[] = {{-1, -1, 120, 60}, {9, 9, 21, 21}, {33, 8, 51, 10}, {104, 9, 106, 11},
                                            {200, 200, 201, 201}};
    const Geometries::Point nodePoints[] = {{0, 0}, {34, 9}, {110, 20}, {5, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DelaunayTopology made;
        DelaunayTopology waiting;
        waiting.setDeferredIndexEntries(true);
        const std::vector<const Geometries::Polygon*> tested =
            c.build == Build::LeftOut ? all : std::vector<const Geometries::Polygon*>();
        for (DelaunayTopology* topology : {&made, &waiting}) {
            for (std::size_t i = 0; i < areas.size(); ++i)
                topology->addGeometry(areas[i].get(), static_cast<double>(i), true, false);
            if (c.build == Build::Full)
                topology->buildDelaunayTopology(Delaunay::DelaunayType_ConstrainedHull, true);
            else
                topology->buildDelaunayTopologyOutside(Delaunay::DelaunayType_ConstrainedHull, true, tested,
                                                       c.build != Build::LeftOut, &slivers);
        }
        ASSERT_EQ(madeEntities(waiting), madeEntities(made));
        EXPECT_EQ(spokePositions(waiting), spokePositions(made));
        EXPECT_EQ(flagsOf(waiting), flagsOf(made));

        if (c.build != Build::LeftOut) {
            for (DelaunayTopology* topology : {&made, &waiting})
                topology->setTinyFlatTriangleFlag(true, true, 2, 1e-4, 1.1, true);
            EXPECT_EQ(flagsOf(waiting), flagsOf(made));
        }
        for (const Geometries::Envelope& window : windows) {
            EXPECT_EQ(positionsIn(waiting.getTriTopoPolygons(), waiting.getTriTopoPolygons(window)),
                      positionsIn(made.getTriTopoPolygons(), made.getTriTopoPolygons(window)));
            EXPECT_EQ(positionsIn(waiting.getTriTopoArcs(), waiting.searchTriTopoArcs(window)),
                      positionsIn(made.getTriTopoArcs(), made.searchTriTopoArcs(window)));
        }
        for (const Geometries::Point& point : nodePoints) {
            const std::vector<TriTopoNode*> inWaiting{waiting.getTriTopoNode(point)};
            const std::vector<TriTopoNode*> inMade{made.getTriTopoNode(point)};
            EXPECT_EQ(positionsIn(waiting.getTriTopoNodes(), inWaiting), positionsIn(made.getTriTopoNodes(), inMade));
        }
        for (DelaunayTopology* topology : {&made, &waiting})
            topology->setTriangleFlagInGeometry(areas[0].get(), false, false);
        EXPECT_EQ(flagsOf(waiting), flagsOf(made));
        ASSERT_LT(countFlagged(made, true), static_cast<int>(made.getTriTopoPolygonSize()));
    }

    // A copy into the topology before the first search comes after the
    // build's triangles and arcs in the indexes, as with entries made by
    // the build.
    DelaunayTopology made;
    DelaunayTopology waiting;
    waiting.setDeferredIndexEntries(true);
    for (DelaunayTopology* topology : {&made, &waiting}) {
        for (std::size_t i = 0; i < areas.size(); ++i)
            topology->addGeometry(areas[i].get(), static_cast<double>(i), true, false);
        topology->buildDelaunayTopologyOutside(Delaunay::DelaunayType_ConstrainedHull, true, all, false, &slivers);
        DelaunayTopology::TriTopoPolygonList copied;
        copied.push_back(topology->getTriTopoPolygon(0));
        DelaunayTopology::copyDelaunay(*topology, copied);
    }
    ASSERT_EQ(waiting.getTriTopoPolygonSize(), made.getTriTopoPolygonSize());
    for (const Geometries::Envelope& window : windows) {
        EXPECT_EQ(positionsIn(waiting.getTriTopoPolygons(), waiting.getTriTopoPolygons(window)),
                  positionsIn(made.getTriTopoPolygons(), made.getTriTopoPolygons(window)));
        EXPECT_EQ(positionsIn(waiting.getTriTopoArcs(), waiting.searchTriTopoArcs(window)),
                  positionsIn(made.getTriTopoArcs(), made.searchTriTopoArcs(window)));
    }
}

} // namespace
} // namespace Algorithm
} // namespace Vel
