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
    // The nested type is reached through the probe, so the pass wrappers below can take group
    // lists without naming a member that is kept to the extract itself.
    typedef PolygonNarrowExtract::TriangleGroupList Groups;
    explicit PolygonNarrowExtractProbe(PolygonNarrowExtract& extract) : m_extract(extract) {}
    // Hands the triangles of a finished topology to the extract's ordering. Mesh calls it at the
    // end of its constructor, after triangulation and before the first group is made.
    void order(Algorithm::DelaunayTopology& topology) { m_extract.m_order->assign(topology.getTriTopoPolygons()); }
    // Fills `small` with the triangles that count as small under the current width and returns
    // their share of `all`: for a mesh of one triangle that is 1 or 0.
    double smallTriangles(const TriangleList& all, TriangleList& small)
    {
        return m_extract.cacSmallTriangles(all, small);
    }
    // In the passes from here to `smallEnd` the first list receives and the second gives. Both are
    // changed in place, so a test that tries several limits works on copies. Which of the two is
    // the thin one depends on the call, not on the position.
    void oneTriangle(Groups& a, Groups& b) { m_extract.adjustOneTriangleGroup(a, b); }
    bool littleCount(Groups& a, Groups& b, std::uint64_t count) { return m_extract.adjustLittleCountGroup(a, b, count); }
    bool corner(Groups& a, Groups& b, bool wideGiving, double ratio)
    {
        return m_extract.adjustConnerTriangles(a, b, wideGiving, ratio);
    }
    bool smallNeck(Groups& a, Groups& b, double ratio) { return m_extract.adjustPartSmallNeckTriangles(a, b, ratio); }
    bool shortNeck(Groups& a, Groups& b) { return m_extract.adjustPartShortNeckTriangles(a, b); }
    bool smallEnd(Groups& a, Groups& b) { return m_extract.adjustSmallEndThinGroup(a, b); }
    // Unlike the passes above, this one and `thinShape` fix the roles by position: thin first,
    // wide second. Swapping the arguments compiles without a warning, since both lists have the
    // same type.
    void shortWide(Groups& thin, Groups& wide) { m_extract.adjustShortWidePolygons(thin, wide); }
    void thinShape(const TriangleList& all, Groups& thin, Groups& wide) { m_extract.adjustThinShape(all, thin, wide); }
    // Walks inside `group` from `triangle`, entered through `entry`, towards `target`. The result
    // arrives in `cut`, and the tests read an empty `cut` as "no path".
    static void pathToArc(const PolygonNarrowExtract::TriangleGroup& group, Algorithm::TriTopoPolygon* triangle,
                          Algorithm::TriTopoArc* entry, const Algorithm::TriTopoArc* target,
                          PolygonNarrowExtract::TriangleGroup& cut)
    {
        PolygonNarrowExtract::collectPathToArc(group, triangle, entry, target, cut);
    }
    // The polygons appended here belong to the caller, who has to destroy each of them.
    void narrowPolygons(const Groups& thin, std::vector<Geometries::Polygon*>& polygons)
    {
        m_extract.cacNarrowPolygons(thin, polygons);
    }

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
// Owns a geometry and releases it through the library's own destroyer, so a test that leaves early
// on a failed ASSERT still frees it.
typedef std::unique_ptr<Geometry, Geometries::GeometryDestroyer> GeometryPtr;

// Builds a polygon from open rings: each corner is listed once, without repeating the first. The
// result is a raw pointer, which the caller either hands to an extract or wraps in a GeometryPtr.
// An empty ring is not allowed, as its first point is read.
Polygon* polygon(const std::vector<Point>& ring, const std::vector<std::vector<Point> >& holes = {})
{
    auto makeRing = [](const std::vector<Point>& points) {
        Geometries::GeoVectorT<Point> closed;
        for (const Point& p : points)
            closed.push_back(p);
        // A linear ring has to end where it starts, so the first point is added again: four
        // corners become five points.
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
    // A missing geometry counts as area 0. A null intersection or part then shows up as a wrong
    // sum in the comparison instead of being dereferenced.
    return geometry == nullptr ? 0 : Algorithm::GeometryAlgorithm::cacGeometryArea(geometry);
}

// An L of two arms of the given width and length.
std::vector<Point> ell(double width, double length)
{
    // The area is 2 * width * length - width * width, since the arms share the corner square.
    // ell(1, 1.9) has 2.8 and ell(1, 10) has 19; the cases below rely on these values.
    return {Point(0, 0), Point(length, 0), Point(length, width), Point(width, width), Point(width, length),
            Point(0, length)};
}

// One complete run: the constructor sets the width, hands over the source and splits. The source
// belongs to the extract afterwards, so tests pass a fresh polygon and don't destroy it. The parts
// are read through `extract` while this object lives.
struct Extraction {
    Extraction(Polygon* source, double width)
    {
        extract.reset(PolygonNarrowExtract::create());
        extract->setWidthEpsilon(width);
        extract->setSourcePolygon(source, true);
        ok = extract->split();
    }
    // An instance obtained from create() has to go back through destroy(), so the default deleter
    // of unique_ptr is replaced.
    struct Release {
        void operator()(PolygonNarrowExtract* e) const { PolygonNarrowExtract::destroy(e); }
    };
    std::unique_ptr<PolygonNarrowExtract, Release> extract;
    bool ok = false;
};

enum class Whole { Thin, Wide, Neither };

// Each case ends with the source in one piece on one side. Whether a topology exists tells where
// the decision fell: none means it was taken before triangulation, from the area or the box alone.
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
    // Numbers behind the cases: the small L has area 2.8, below 2 * 2 = 4, so it is thin at once,
    // while with w 0 the limit is 0 and the run goes on. The 10 by 1 rectangle is wide for w 0.9
    // and thin for w 1, so equality counts as thin. The long L has area 19, far above 1.5 * 1.5 =
    // 2.25, and is decided by its triangles.
    const Case cases[] = {
        {"area below w squared", ell(1, 1.9), 2, Whole::Thin, false},
        {"w 0 never takes the area test", ell(1, 1.9), 0, Whole::Wide, true},
        {"long rectangle, short side above w", rectangle, 0.9, Whole::Wide, false},
        {"long rectangle, short side equal to w", rectangle, 1, Whole::Thin, false},
        {"square is not long: triangulated", square, 0, Whole::Wide, true},
        {"mostly small triangles", ell(1, 10), 1.5, Whole::Thin, true},
    };
    for (const Case& c : cases) {
        // The polygon is built anew for each case because the run takes it over and releases it at
        // the end of the iteration.
        Extraction run(polygon(c.ring), c.width);
        ASSERT_TRUE(run.ok) << c.name;
        EXPECT_EQ(run.extract->getThinPart() != nullptr, c.expected == Whole::Thin) << c.name;
        EXPECT_EQ(run.extract->getWidePart() != nullptr, c.expected == Whole::Wide) << c.name;
        EXPECT_EQ(run.extract->getDelaunayTopology() != nullptr, c.triangulated) << c.name;
    }
}

TEST(PolygonNarrowExtractTest, RatioIsStoredWhenTheSourceIsThinWhole)
{
    // Arms 1 wide against a width of 1.5: the triangles decide, not the area. The share of small
    // triangles only has to be high enough for the source to be taken whole, so the test bounds
    // the ratio instead of fixing it.
    Extraction run(polygon(ell(1, 10)), 1.5);
    ASSERT_TRUE(run.ok);
    EXPECT_GT(run.extract->getThinAreaRatio(), 0.9);
    EXPECT_LE(run.extract->getThinAreaRatio(), 1.0);
    ASSERT_NE(run.extract->getThinPart(), nullptr);
    // The part is a plain polygon, not a collection with one member, although the decision came
    // after triangulation.
    EXPECT_EQ(run.extract->getThinPart()->getGeometryType(), Geometries::GeometryType_Polygon);
}

TEST(PolygonNarrowExtractTest, DegenerateSourceGoesOnToTriangulation)
{
    // All points on one line: no box decides it, the triangulation has no
    // inside triangle.
    Extraction run(polygon({Point(0, 0), Point(5, 0), Point(10, 0)}), 0);
    // The run fails with both parts null, yet the topology remains. That separates this outcome
    // from a run without a source, which leaves no topology either.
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

// A caller that lends its polygon and takes the results detaches them all:
// nothing is released twice.
TEST(PolygonNarrowExtractTest, DetachedGeometriesStayWithTheCaller)
{
    // Declared before the extract and therefore destroyed after it: the lent polygon outlives the
    // object that refers to it.
    GeometryPtr source(polygon(ell(1, 10)));
    PolygonNarrowExtract extract;
    extract.setWidthEpsilon(1.5);
    extract.setSourcePolygon(static_cast<Polygon*>(source.get()), true);
    ASSERT_TRUE(extract.split());
    // The thin part has to be an object of its own even though it covers the whole source.
    // `source` and `thin` each destroy what they hold, so a shared pointer would be released
    // twice.
    GeometryPtr thin(extract.getThinPart());
    // Has to run before the scope ends. It makes the extract let go of source and result alike,
    // and both are still read for their areas below.
    extract.reset(true);
    EXPECT_EQ(extract.getThinPart(), nullptr);
    EXPECT_NEAR(area(thin.get()), area(source.get()), 1e-12);
}

// Two squares of side 10 w joined by a corridor 0.5 w wide and 5 w long.
TEST(PolygonNarrowExtractTest, DumbbellSplitsIntoCorridorAndSquares)
{
    // With w = 2 the corridor runs from x = 20 to 30 and from y = 9.5 to 10.5, centred on the half
    // height of the two 20 by 20 squares. The total area is 400 + 10 + 400 = 810.
    const double w = 2;
    const double lo = 5 * w - 0.25 * w;
    const double hi = 5 * w + 0.25 * w;
    Polygon* source = polygon({Point(0, 0), Point(10 * w, 0), Point(10 * w, lo), Point(15 * w, lo),
                               Point(15 * w, 0), Point(25 * w, 0), Point(25 * w, 10 * w), Point(15 * w, 10 * w),
                               Point(15 * w, hi), Point(10 * w, hi), Point(10 * w, 10 * w), Point(0, 10 * w)});
    // Read before the run, because the source belongs to the extract from then on.
    const double sourceArea = source->getAera();
    Extraction run(source, w);
    ASSERT_TRUE(run.ok);
    const Geometry* thin = run.extract->getThinPart();
    const Geometry* wide = run.extract->getWidePart();
    ASSERT_NE(thin, nullptr);
    ASSERT_NE(wide, nullptr);
    // The thin part may not reach into either square: its box has to stay within the corridor, up
    // to rounding.
    const Geometries::Envelope box = thin->getEnvelope();
    EXPECT_GE(box.getMin().getX(), 10 * w - 1e-9);
    EXPECT_LE(box.getMax().getX(), 15 * w + 1e-9);
    EXPECT_GE(box.getMin().getY(), lo - 1e-9);
    EXPECT_LE(box.getMax().getY(), hi + 1e-9);
    // Only more than half of the corridor's area of 10 has to be thin, since triangles at its
    // mouths may end up on the wide side.
    EXPECT_GT(area(thin), 0.5 * (5 * w * 0.5 * w));
    GeometryPtr left(polygon({Point(0, 0), Point(10 * w, 0), Point(10 * w, 10 * w), Point(0, 10 * w)}));
    GeometryPtr right(polygon({Point(15 * w, 0), Point(25 * w, 0), Point(25 * w, 10 * w), Point(15 * w, 10 * w)}));
    for (const Geometry* square : {left.get(), right.get()}) {
        // The intersection is a new geometry, owned here. If it has the square's full area of 400,
        // the wide part has lost nothing of that square.
        GeometryPtr covered(GeosBridge::GeometryAlgo::intersection(wide, square));
        EXPECT_NEAR(area(covered.get()), 100 * w * w, 1e-9 * sourceArea);
    }
    // The two parts have to add up to the source: a gap would lower the sum and an overlap would
    // raise it.
    EXPECT_NEAR(area(thin) + area(wide), sourceArea, 1e-9 * sourceArea);
}

// ---- Hand-built triangulations ----------------------------------------------------

typedef std::vector<std::vector<std::size_t> > Layout;

// A triangulation of the given points, its triangles numbered along the
// strip (by centroid x) or around the wheel (by centroid angle); every
// triangle inside, hull edges marked as constraints.
struct Mesh {
    // Chooses how the triangles are numbered. Plain sorts by centroid x like Strip, so triangles
    // with the same x have no dependable number, and the tests pick those by position instead.
    enum Kind { Strip, Wheel, Plain };

    Mesh(const std::vector<Point>& points, Kind kind) : probe(extract)
    {
        Geometries::GeoVectorT<Point> p;
        Algorithm::AlgorithmVectorT<int> a;
        for (const Point& point : points) {
            p.push_back(point);
            // One entry per point, so that both lists passed to the topology keep the same length.
            a.push_back(0);
        }
        topology.addPoints(p, a);
        // Only points go in, so the triangles fill the convex hull of the points. The strip and
        // the wheel are laid out to be convex, which keeps stray triangles from appearing at their
        // edges.
        topology.buildDelaunayTopology(Algorithm::Delaunay::DelaunayType_Points, true, nullptr);
        for (TriTopoPolygon* t : topology.getTriTopoPolygons())
            triangles.push_back(t);
        // atan2 returns angles from -pi to pi, so centroids below the x axis get a full turn
        // added. Wheel triangle 5 lies at -0.42, which becomes 5.86 and sorts last; without the
        // shift triangles 3 to 5 would come before triangle 0.
        auto key = [kind](const TriTopoPolygon* t) {
            const Point c = t->getCenter();
            return kind == Wheel ? std::atan2(c.getY(), c.getX()) + (c.getY() < 0 ? 2 * M_PI : 0) : c.getX();
        };
        std::stable_sort(triangles.begin(), triangles.end(),
                         [&](const TriTopoPolygon* x, const TriTopoPolygon* y) { return key(x) < key(y); });
        // An arc with no triangle on one side lies on the hull. Marking it makes the outline of
        // the mesh act as the boundary of a polygon.
        for (Algorithm::TriTopoArc* arc : topology.getTriTopoArcs())
            if (arc->getLeftPolygon() == nullptr || arc->getRightPolygon() == nullptr)
                arc->setType(1);
        probe.order(topology);
    }

    // A zigzag of triangles between y = 0 and y = 1.
    static std::vector<Point> strip(std::size_t triangleCount)
    {
        // A strip of n triangles needs n + 2 points. Ten triangles take 6 below and 6 above, seven
        // take 4 and 5. Each triangle shares an arc only with the ones numbered just before and
        // after it, so a range of numbers is a connected piece with at most two ends.
        std::vector<Point> points;
        const std::size_t bottom = triangleCount / 2 + 1;
        const std::size_t top = triangleCount + 2 - bottom;
        for (std::size_t i = 0; i < bottom; ++i)
            points.push_back(Point(2.0 * i, 0));
        for (std::size_t i = 0; i < top; ++i)
            points.push_back(Point(2.0 * i + 1, 1));
        return points;
    }

    static std::vector<Point> wheel()
    {
        // The hub comes first, then six rim points at distance 1. Triangle i shares a spoke with
        // its two neighbours, and 5 with 0, so a ring closes. Opposite triangles such as 0 and 3
        // touch only at the hub.
        std::vector<Point> points = {Point(0, 0)};
        for (int i = 0; i < 6; ++i)
            points.push_back(Point(std::cos(i * M_PI / 3 + 0.1), std::sin(i * M_PI / 3 + 0.1)));
        return points;
    }

    // Bounds are checked: a number beyond the mesh throws instead of yielding a stray pointer.
    TriTopoPolygon* t(std::size_t i) const { return triangles.at(i); }

    // Makes one group per inner list, in the same order. It sets no thin marks: a pass that
    // depends on them needs flagSmallWideTriangles called on the finished lists first.
    Groups groups(const Layout& layout) const
    {
        Groups made;
        for (const auto& members : layout) {
            made.push_back(extract.makeGroup());
            for (std::size_t i : members)
                made.back().insert(t(i));
        }
        return made;
    }

    // The inverse of `groups`, used to compare results. Numbers are sorted within a group, because
    // a group need not iterate in the mesh's numbering, but the order of the groups is kept.
    // Expected layouts therefore have to list groups in the order a pass leaves them.
    Layout layout(const Groups& groups) const
    {
        Layout out;
        for (const auto& group : groups) {
            std::vector<std::size_t> members;
            for (const TriTopoPolygon* triangle : group)
                members.push_back(static_cast<std::size_t>(
                    std::find(triangles.begin(), triangles.end(), triangle) - triangles.begin()));
            std::sort(members.begin(), members.end());
            out.push_back(members);
        }
        return out;
    }

    // Returns the triangles whose inside flag is set; one that a test has flagged false would be
    // left out.
    TriangleList all() const
    {
        return topology.getFlagedTriTopoPolygons(true);
    }

    Algorithm::TriTopoArc* shared(std::size_t a, std::size_t b) const
    {
        return PolygonNarrowExtract::findSharedArc(t(a), t(b));
    }

    // The declaration order matters. `probe` keeps a reference to `extract`, which has to exist
    // first, and destruction runs backwards, so the extract is gone before the topology that owns
    // the triangles.
    DelaunayTopology topology;
    std::vector<TriTopoPolygon*> triangles;
    PolygonNarrowExtract extract;
    PolygonNarrowExtractProbe probe;
};

// Both ends are included: range(4, 6) gives 4, 5, 6.
std::vector<std::size_t> range(std::size_t first, std::size_t last)
{
    std::vector<std::size_t> out;
    for (std::size_t i = first; i <= last; ++i)
        out.push_back(i);
    return out;
}

TEST(PolygonNarrowExtractPassTest, OneTriangleGroupsJoinTheClassAroundThem)
{
    struct Case {
        const char* name;
        bool wheel;
        std::size_t count;
        std::vector<std::size_t> outside;
        Layout receiving;
        Layout giving;
        Layout receivingAfter;
        Layout givingAfter;
    };
    // In the first case both neighbours of triangle 2 are outside, so nothing adjoins it and it
    // stays. In the second, triangle 1 links {0} and {2} into {0, 1, 2}, while {3, 4} has two
    // triangles and is not touched. In the third, both neighbours of wheel triangle 0 are in the
    // same group, which must not be merged with itself.
    const Case cases[] = {
        {"no crossing neighbour stays", false, 7, {1, 3}, {range(4, 6)}, {{2}}, {range(4, 6)}, {{2}}},
        {"between two groups: joins and merges them", false, 7, {}, {{0}, {2}, {5, 6}}, {{1}, {3, 4}},
         {{0, 1, 2}, {5, 6}}, {{3, 4}}},
        {"two crossing neighbours in one group", true, 6, {}, {range(1, 5)}, {{0}}, {range(0, 5)}, {}},
    };
    for (const Case& c : cases) {
        Mesh mesh(c.wheel ? Mesh::wheel() : Mesh::strip(c.count), c.wheel ? Mesh::Wheel : Mesh::Strip);
        ASSERT_EQ(mesh.triangles.size(), c.count) << c.name;
        for (std::size_t i : c.outside)
            mesh.t(i)->setFlag(false);
        Groups a = mesh.groups(c.receiving);
        Groups b = mesh.groups(c.giving);
        // The first list is marked as thin, the second as wide, so here the receiving side plays
        // the thin part. This has to follow the setting of the outside flags and the forming of
        // the groups.
        PolygonNarrowExtract::flagSmallWideTriangles(a, b);
        mesh.probe.oneTriangle(a, b);
        EXPECT_EQ(mesh.layout(a), c.receivingAfter) << c.name;
        EXPECT_EQ(mesh.layout(b), c.givingAfter) << c.name;
    }
}

TEST(PolygonNarrowExtractPassTest, LittleGroupsHangingOnOneTriangle)
{
    struct Case {
        const char* name;
        bool wheel;
        std::size_t count;
        Layout receiving;
        Layout giving;
        bool moved;
    };
    // The limit is five triangles, inclusive, and the group may touch the other class through one
    // arc only. {3, 4, 5} fails because 3 and 5 both touch it. Wheel triangle 0 fails because it
    // borders 1 and 5, although the one-triangle pass above would take the same group.
    const Case cases[] = {
        {"exactly five", false, 9, {range(0, 3)}, {range(4, 8)}, true},
        {"six", false, 10, {range(0, 3)}, {range(4, 9)}, false},
        {"two boundary triangles", false, 9, {range(0, 2), range(6, 8)}, {range(3, 5)}, false},
        {"boundary triangle with two crossing neighbours", true, 6, {range(1, 5)}, {{0}}, false},
    };
    for (const Case& c : cases) {
        Mesh mesh(c.wheel ? Mesh::wheel() : Mesh::strip(c.count), c.wheel ? Mesh::Wheel : Mesh::Strip);
        Groups a = mesh.groups(c.receiving);
        Groups b = mesh.groups(c.giving);
        PolygonNarrowExtract::flagSmallWideTriangles(a, b);
        EXPECT_EQ(mesh.probe.littleCount(a, b, 5), c.moved) << c.name;
        EXPECT_EQ(b.empty(), c.moved) << c.name;
        if (c.moved) {
            // A moved group is merged into its receiver, so a single group with every triangle of
            // the strip remains.
            EXPECT_EQ(mesh.layout(a), Layout{range(0, c.count - 1)}) << c.name;
        }
    }
}

TEST(PolygonNarrowExtractPassTest, CornerGroupsJoinOnWidthRatio)
{
    // Wide giving: the giving (wide) group joins unless its width over the
    // receiving group's width exceeds the ratio.
    {
        Mesh mesh(Mesh::strip(10), Mesh::Strip);
        Groups a = mesh.groups({range(0, 5)});
        Groups b = mesh.groups({range(6, 9)});
        // The quotient is computed with the same function the pass is measured by, so the loop can
        // test the limit to the last bit: at the quotient itself the group joins, and with the
        // next smaller double it is exceeded and the group stays.
        const double ratio
            = PolygonNarrowExtract::cacGroupMeanWidth(b[0]) / PolygonNarrowExtract::cacGroupMeanWidth(a[0]);
        for (double x : {ratio, std::nextafter(ratio, 0.0)}) {
            Groups thin = a;
            Groups wide = b;
            PolygonNarrowExtract::flagSmallWideTriangles(thin, wide);
            EXPECT_EQ(mesh.probe.corner(thin, wide, true, x), x == ratio) << x;
        }
    }
    // A receiving group smaller than the giving one never receives.
    {
        // Four triangles would receive six. The huge ratio of 1e300 takes the width test out of
        // play, so the refusal can only come from the sizes.
        Mesh mesh(Mesh::strip(10), Mesh::Strip);
        Groups thin = mesh.groups({range(0, 3)});
        Groups wide = mesh.groups({range(4, 9)});
        PolygonNarrowExtract::flagSmallWideTriangles(thin, wide);
        EXPECT_FALSE(mesh.probe.corner(thin, wide, true, 1e300));
        EXPECT_EQ(wide.size(), 1u);
    }
    // Thin giving with the ratio exceeded: a mean width of exactly 0.85 w
    // does not move the group, one just above does.
    {
        Mesh mesh(Mesh::strip(10), Mesh::Strip);
        const Groups a = mesh.groups({range(0, 5)});
        const Groups b = mesh.groups({range(6, 9)});
        const double width = PolygonNarrowExtract::cacGroupMeanWidth(b[0]);
        // Dividing and multiplying back may miss by a rounding step. The two loops nudge w until
        // 0.85 * w is exactly `width`, and the ASSERT stops the test if no double does that.
        double w = width / 0.85;
        while (0.85 * w > width)
            w = std::nextafter(w, 0.0);
        while (0.85 * w < width)
            w = std::nextafter(w, 1e300);
        ASSERT_EQ(0.85 * w, width);
        // The nearest smaller w for which 0.85 * w is really less than `width`. Neighbouring
        // doubles can round to the same product, so one step might not be enough.
        double below = w;
        while (!(width > 0.85 * below))
            below = std::nextafter(below, 0.0);
        for (double epsilon : {w, below}) {
            mesh.extract.setWidthEpsilon(epsilon);
            Groups wide = a;
            Groups thin = b;
            PolygonNarrowExtract::flagSmallWideTriangles(thin, wide);
            // The skeleton is at least as long as the width, so a short length cannot be what
            // moves the group, and the result depends on the 0.85 limit alone. The length is
            // measured after marking.
            ASSERT_GE(mesh.extract.cacSkeletonLineLength(thin[0]), epsilon);
            EXPECT_EQ(mesh.probe.corner(wide, thin, false, 0.0), epsilon == below) << epsilon;
        }
    }
}

TEST(PolygonNarrowExtractPassTest, SmallNecksMoveBelowTheRatio)
{
    // One boundary triangle: never moves, however wide.
    {
        Mesh mesh(Mesh::strip(10), Mesh::Strip);
        // A width of 0.01 puts 0.85 w at 0.0085, far below the group's own width. The width would
        // let it move; what holds it back is that only triangle 6 touches the wide group.
        mesh.extract.setWidthEpsilon(0.01);
        Groups wide = mesh.groups({range(0, 5)});
        Groups thin = mesh.groups({range(6, 9)});
        PolygonNarrowExtract::flagSmallWideTriangles(thin, wide);
        EXPECT_FALSE(mesh.probe.smallNeck(wide, thin, 1.5));
    }
    // A neck between two wide groups, narrower than 0.85 w and longer than
    // w: moves only when the neighbour's width over its own is below x.
    Mesh mesh(Mesh::strip(12), Mesh::Strip);
    mesh.extract.setWidthEpsilon(2);
    // Triangles 4 and 7 both touch a wide group, one at each end, which makes this a neck and not
    // a stub.
    const Groups a = mesh.groups({range(0, 3), range(8, 11)});
    const Groups b = mesh.groups({range(4, 7)});
    const double u = PolygonNarrowExtract::cacGroupMeanWidth(b[0]);
    // Together with the length check below, this rules out the other reasons to move: with w = 2
    // the neck is at most 1.7 wide and at least 2 long.
    ASSERT_LE(u, 0.85 * 2);
    {
        Groups wide = a;
        Groups thin = b;
        PolygonNarrowExtract::flagSmallWideTriangles(thin, wide);
        ASSERT_GE(mesh.extract.cacSkeletonLineLength(thin[0]), 2.0);
    }
    // One neighbour below the ratio is enough, so the smaller quotient of the two is the limit.
    // The comparison is strict: at the quotient the neck stays, one double above it moves.
    const double quotient = std::min(PolygonNarrowExtract::cacGroupMeanWidth(a[0]) / u,
                                     PolygonNarrowExtract::cacGroupMeanWidth(a[1]) / u);
    for (double x : {quotient, std::nextafter(quotient, 1e300)}) {
        Groups wide = a;
        Groups thin = b;
        PolygonNarrowExtract::flagSmallWideTriangles(thin, wide);
        const bool moved = mesh.probe.smallNeck(wide, thin, x);
        EXPECT_EQ(moved, x != quotient) << x;
        // A moved neck becomes a third wide group; this pass does not merge it with the two groups
        // it joins.
        EXPECT_EQ(wide.size(), moved ? 3u : 2u);
    }
}

TEST(PolygonNarrowExtractPassTest, ShortNecksMoveBelowTheLength)
{
    Mesh mesh(Mesh::strip(12), Mesh::Strip);
    const Groups a = mesh.groups({range(0, 3), range(8, 11)});
    const Groups b = mesh.groups({range(4, 7)});
    {
        Groups wide = a;
        Groups thin = b;
        PolygonNarrowExtract::flagSmallWideTriangles(thin, wide);
        // Without a limit set, the pass does nothing, because no length is below 0.
        EXPECT_FALSE(mesh.probe.shortNeck(wide, thin)) << "default length 0";
    }
    // Copies made only to measure the skeleton: the length is taken once the marks are set, just
    // as the pass will find them.
    Groups marked = b;
    Groups around = a;
    PolygonNarrowExtract::flagSmallWideTriangles(marked, around);
    const double length = mesh.extract.cacSkeletonLineLength(marked[0]);
    ASSERT_GT(length, 0);
    // The comparison is strict here too: a neck exactly as long as the limit stays thin, and the
    // next larger double moves it.
    for (double limit : {length, std::nextafter(length, 1e300)}) {
        mesh.extract.setThinToWidthLength(limit);
        Groups wide = a;
        Groups thin = b;
        PolygonNarrowExtract::flagSmallWideTriangles(thin, wide);
        const bool moved = mesh.probe.shortNeck(wide, thin);
        EXPECT_EQ(moved, limit != length);
        EXPECT_EQ(thin.empty(), moved);
    }
}

TEST(PolygonNarrowExtractPassTest, SmallEndStubs)
{
    // A stub whose crossing arc s is 1.2 long, its end node d = 1 or 0.9
    // from the arc's middle.
    for (double apex : {1.0, 0.9}) {
        // Both triangles share the arc from (0, 0) to (1.2, 0). With the apex at 1.0, s / d is 1.2
        // and the stub stays; at 0.9 it is 1.33 and the stub moves. A stub that is short compared
        // with its base thus goes to the wide side.
        Mesh mesh({Point(0, 0), Point(1.2, 0), Point(0.6, apex), Point(0.6, -1)}, Mesh::Plain);
        ASSERT_EQ(mesh.triangles.size(), 2u);
        // Both centroids have x = 0.6, so sorting by x does not settle which triangle comes first;
        // the sign of y does.
        TriTopoPolygon* upper = mesh.t(0)->getCenter().getY() > 0 ? mesh.t(0) : mesh.t(1);
        TriTopoPolygon* lower = upper == mesh.t(0) ? mesh.t(1) : mesh.t(0);
        Groups wide(1, mesh.extract.makeGroup());
        Groups thin(1, mesh.extract.makeGroup());
        wide[0].insert(lower);
        thin[0].insert(upper);
        PolygonNarrowExtract::flagSmallWideTriangles(thin, wide);
        EXPECT_EQ(mesh.probe.smallEnd(wide, thin), apex != 1.0) << "s / d at apex " << apex;
    }
    // A stub without end nodes moves for any crossing arc.
    Mesh mesh(Mesh::strip(10), Mesh::Strip);
    Groups wide = mesh.groups({range(0, 2)});
    // Triangles 3 to 5 lie between the wide group and another thin group, so neither end of the
    // strip belongs to them and the length ratio has nothing to measure.
    Groups thin = mesh.groups({range(3, 5), range(6, 9)});
    PolygonNarrowExtract::flagSmallWideTriangles(thin, wide);
    EXPECT_TRUE(mesh.probe.smallEnd(wide, thin));
    EXPECT_EQ(mesh.layout(thin), Layout{range(6, 9)});
    // The stub is appended as a group of its own and not merged with its neighbour 0 to 2.
    EXPECT_EQ(mesh.layout(wide), (Layout{range(0, 2), range(3, 5)}));
}

TEST(PolygonNarrowExtractPassTest, ShortWidePolygonsNeedAFilter)
{
    // The pairs are length filter and area filter. Zero and negative values both leave the pass
    // switched off, so even the two-triangle wide group between two thin ones stays as it is.
    for (auto filters : {std::make_pair(0.0, 0.0), std::make_pair(-1.0, 0.0), std::make_pair(0.0, -1.0)}) {
        Mesh mesh(Mesh::strip(10), Mesh::Strip);
        mesh.extract.setFilterWidthLength(filters.first);
        mesh.extract.setFilterWidthArea(filters.second);
        Groups thin = mesh.groups({range(0, 1), range(4, 5)});
        Groups wide = mesh.groups({range(2, 3), range(6, 9)});
        mesh.probe.shortWide(thin, wide);
        EXPECT_EQ(mesh.layout(thin), (Layout{range(0, 1), range(4, 5)}));
        EXPECT_EQ(mesh.layout(wide), (Layout{range(2, 3), range(6, 9)}));
    }
}

TEST(PolygonNarrowExtractTest, EveryWideGroupThinLeavesNoWidePart)
{
    // A 20 by 10 block with an arm 10 long and 1 wide, 210 in area. That is far above w * w = 4,
    // so the area test cannot make it thin at once.
    const double w = 2;
    Polygon* source = polygon({Point(0, 0), Point(20, 0), Point(20, 9), Point(30, 9), Point(30, 10), Point(0, 10)});
    const double sourceArea = source->getAera();
    // This first run, with width 0, only sets up the extract; the checked result comes from the
    // second split on the same object.
    Extraction run(source, 0);
    run.extract->setWidthEpsilon(w);
    // Larger than any part of the source can be, so each wide group falls under the filter and
    // turns thin. It has to be set before the split below.
    run.extract->setFilterWidthArea(1e9);
    // A second, equal polygon is needed, because the first one was handed over to the extract and
    // can't be passed in again by this test.
    run.extract->setSourcePolygon(polygon({Point(0, 0), Point(20, 0), Point(20, 9), Point(30, 9), Point(30, 10),
                                           Point(0, 10)}),
                                  true);
    ASSERT_TRUE(run.extract->split());
    EXPECT_EQ(run.extract->getWidePart(), nullptr);
    ASSERT_NE(run.extract->getThinPart(), nullptr);
    EXPECT_NEAR(area(run.extract->getThinPart()), sourceArea, 1e-9 * sourceArea);
}

// ---- Thin-shape correction at corners -----------------------------------------------

TEST(PolygonNarrowExtractCornerTest, ThinArmsAtCorners)
{
    struct Case {
        const char* name;
        Layout thin;
        Layout wide;
        Layout thinAfter;
    };
    // An empty `thinAfter` means that the group is gone from the list, not that an empty group is
    // left behind. The last case has the same size as the one before it but touches wide triangles
    // at both ends, and it stays.
    const Case cases[] = {
        // Straight boundary on both sides of the crossing arc: nothing cut.
        {"straight arm into a wide part", {range(0, 5)}, {range(6, 11)}, {range(0, 5)}},
        // Two triangles at the strip's end: the walk leaves at most two.
        {"two-triangle stub: every triangle ends wide", {range(0, 1)}, {range(2, 11)}, {}},
        // The walk to the corner leaves one triangle: it goes with the cut.
        {"three-triangle stub at a corner", {range(0, 2)}, {range(3, 11)}, {}},
        {"three triangles between two wide parts", {range(4, 6)}, {range(0, 3), range(7, 11)}, {range(4, 6)}},
    };
    for (const Case& c : cases) {
        Mesh mesh(Mesh::strip(12), Mesh::Strip);
        Groups thin = mesh.groups(c.thin);
        Groups wide = mesh.groups(c.wide);
        PolygonNarrowExtract::flagSmallWideTriangles(thin, wide);
        // The pass gets all inside triangles in addition to the groups, and moves what it cuts
        // from `thin` to `wide`.
        mesh.probe.thinShape(mesh.all(), thin, wide);
        EXPECT_EQ(mesh.layout(thin), c.thinAfter) << c.name;
        // Only the thin side is compared exactly. For the wide side the count is enough: the sum
        // of 12 shows that no triangle was dropped or put into two groups, however the wide ones
        // are grouped.
        std::size_t wideCount = 0;
        for (const auto& group : wide)
            wideCount += group.size();
        std::size_t thinCount = 0;
        for (const auto& group : thin)
            thinCount += group.size();
        EXPECT_EQ(wideCount + thinCount, 12u) << c.name;
    }
}

TEST(PolygonNarrowExtractCornerTest, PathToTheCutArcIsBounded)
{
    // `expected` is the size of the cut, including the start triangle and the one at the target:
    // from 10 back to 0 makes 11 triangles. One more exceeds the bound, and then the cut is empty,
    // not shortened.
    struct Case {
        const char* name;
        std::size_t start;
        std::size_t groupEnd;
        std::size_t expected;
    };
    // From triangle `start` back to the bottom arc of triangle 0.
    const Case cases[] = {
        {"ten triangles before the target", 10, 15, 11},
        {"eleven triangles before the target", 11, 15, 0},
        {"dead end: target outside the group", 5, 15, 0},
    };
    for (const Case& c : cases) {
        Mesh mesh(Mesh::strip(16), Mesh::Strip);
        // Only the dead-end case leaves triangle 0 out of the group. The walk then runs out at
        // triangle 1 without meeting the target, and the triangles passed on the way must not be
        // returned.
        std::vector<std::size_t> members = range(c.expected == 0 && c.start == 5 ? 1 : 0, c.groupEnd);
        const Groups group = mesh.groups({members});
        // The target is the base of triangle 0, from (0, 0) to (2, 0). Having no triangle beyond
        // it isn't enough to identify it, since the slanted arc at the strip's end is on the hull
        // as well, hence the test that both ends lie at y = 0.
        Algorithm::TriTopoArc* target = nullptr;
        for (unsigned long long i = 0; i < 3; ++i)
            if (mesh.t(0)->getArc(i)->getRightPolygon() == nullptr
                && mesh.t(0)->getArc(i)->getStartNode()->getPoint().getY() == 0
                && mesh.t(0)->getArc(i)->getEndNode()->getPoint().getY() == 0)
                target = mesh.t(0)->getArc(i);
        ASSERT_NE(target, nullptr);
        PolygonNarrowExtract::TriangleGroup cut = mesh.extract.makeGroup();
        // The arc shared with the next higher triangle serves as the entry, so the walk can only
        // continue towards the lower numbers.
        PolygonNarrowExtractProbe::pathToArc(group[0], mesh.t(c.start), mesh.shared(c.start, c.start + 1), target,
                                             cut);
        EXPECT_EQ(cut.size(), c.expected) << c.name;
    }
    // A fork: both other arcs of the wheel triangle lead into the group.
    Mesh wheel(Mesh::wheel(), Mesh::Wheel);
    const Groups group = wheel.groups({range(0, 5)});
    // The rim arc of triangle 0, the only one of its arcs on the hull. Entering there leaves both
    // spokes open, so the path is ambiguous from the first step.
    Algorithm::TriTopoArc* outer = nullptr;
    for (unsigned long long i = 0; i < 3; ++i)
        if (wheel.t(0)->getArc(i)->getRightPolygon() == nullptr || wheel.t(0)->getArc(i)->getLeftPolygon() == nullptr)
            outer = wheel.t(0)->getArc(i);
    ASSERT_NE(outer, nullptr);
    // The rim arc of the opposite triangle. It could be reached either way round the hub, yet the
    // walk gives up at a fork instead of choosing, so the cut stays empty.
    Algorithm::TriTopoArc* target = nullptr;
    for (unsigned long long i = 0; i < 3; ++i)
        if (wheel.t(3)->getArc(i)->getRightPolygon() == nullptr || wheel.t(3)->getArc(i)->getLeftPolygon() == nullptr)
            target = wheel.t(3)->getArc(i);
    PolygonNarrowExtract::TriangleGroup cut = wheel.extract.makeGroup();
    PolygonNarrowExtractProbe::pathToArc(group[0], wheel.t(0), outer, target, cut);
    EXPECT_TRUE(cut.empty());
}

TEST(PolygonNarrowExtractTest, LongestArcOfExactlyTheSmallLimitIsSmall)
{
    // A right triangle whose longest arc is exactly 5 long.
    Mesh mesh({Point(0, 0), Point(4, 0), Point(0, 3)}, Mesh::Plain);
    ASSERT_EQ(mesh.triangles.size(), 1u);
    // As in the corner test, w is nudged until the product is exactly 5, the length of the longest
    // side of the 3-4-5 triangle. Equality then counts as small, and a width one double lower does
    // not.
    double w = 5 / PolygonNarrowExtract::kSmallEdgeFactor;
    while (PolygonNarrowExtract::kSmallEdgeFactor * w > 5)
        w = std::nextafter(w, 0.0);
    while (PolygonNarrowExtract::kSmallEdgeFactor * w < 5)
        w = std::nextafter(w, 1e300);
    ASSERT_EQ(PolygonNarrowExtract::kSmallEdgeFactor * w, 5.0);
    for (double width : {w, std::nextafter(w, 0.0)}) {
        mesh.extract.setWidthEpsilon(width);
        TriangleList small;
        const double ratio = mesh.probe.smallTriangles(mesh.all(), small);
        EXPECT_EQ(small.size(), width == w ? 1u : 0u) << width;
        EXPECT_EQ(ratio, width == w ? 1.0 : 0.0) << width;
    }
}

// A band of equilateral triangles two rows high; the thin group is the
// triangle at x = 4 with three inside neighbours and the one above it, each
// with two crossing arcs: neither starts a cut, the group stays.
TEST(PolygonNarrowExtractCornerTest, TrianglesWithTwoCrossingArcsStartNothing)
{
    // The row height for triangles with side 2. The middle row is shifted by 1, so each of its
    // points sits above the gap between two bottom points.
    const double h = std::sqrt(3.0);
    std::vector<Point> points;
    for (int i = 0; i < 5; ++i) {
        points.push_back(Point(2.0 * i, 0));
        points.push_back(Point(2.0 * i + 1, h));
        points.push_back(Point(2.0 * i, 2 * h));
    }
    Mesh mesh(points, Mesh::Plain);
    // Many centroids share the same x here, so triangles are found by the centroid nearest to a
    // given position instead of by number.
    auto nearest = [&mesh](double x, double y) {
        TriTopoPolygon* best = nullptr;
        double distance = 1e300;
        for (TriTopoPolygon* t : mesh.triangles) {
            const double d = std::hypot(t->getCenter().getX() - x, t->getCenter().getY() - y);
            if (d < distance) {
                distance = d;
                best = t;
            }
        }
        return best;
    };
    // Corners (4, 0), (3, h) and (5, h); `above` has the same upper two and (4, 2h). The pair
    // share one arc and reach from the bottom edge to the top edge of the band.
    TriTopoPolygon* centre = nearest(4, 2 * h / 3);
    TriTopoPolygon* above = nearest(4, 4 * h / 3);
    ASSERT_EQ(centre->getFlagedNeighborPolygonSize(true), 3u);
    Groups thin(1, mesh.extract.makeGroup());
    thin[0].insert(centre);
    thin[0].insert(above);
    // Everything but the pair becomes wide. The pair cuts the band into a left and a right piece,
    // so the extract's own grouping is used instead of a hand-written layout.
    TriangleList rest;
    for (TriTopoPolygon* t : mesh.all())
        if (t != centre && t != above)
            rest.push_back(t);
    Groups wide;
    mesh.extract.groupSmallTriangles(rest, wide);
    PolygonNarrowExtract::flagSmallWideTriangles(thin, wide);
    for (TriTopoPolygon* t : {centre, above}) {
        Algorithm::AlgorithmVectorT<Algorithm::TriTopoArc*> arcs;
        // Checks the premise of the test: of three arcs, one leads to the partner and two cross
        // into wide triangles. It reads the marks, so it has to come after flagSmallWideTriangles.
        PolygonNarrowExtract::collectCrossArcs(t, arcs);
        ASSERT_EQ(arcs.size(), 2u);
    }
    const Layout before = mesh.layout(thin);
    mesh.probe.thinShape(mesh.all(), thin, wide);
    EXPECT_EQ(mesh.layout(thin), before);
}

// Triangles of one thin group that meet only at a corner unite into two
// polygons: both stay in the thin part, so no area goes missing.
TEST(PolygonNarrowExtractTest, ThinGroupOfSeveralPolygonsKeepsThemAll)
{
    Mesh mesh(Mesh::wheel(), Mesh::Wheel);
    // One group with two opposite wheel triangles. They share the hub but no arc, so their union
    // cannot be a single polygon.
    const Groups thin = mesh.groups({{0, 3}});
    std::vector<Polygon*> polygons;
    mesh.probe.narrowPolygons(thin, polygons);
    ASSERT_EQ(polygons.size(), 2u);
    double total = 0;
    for (Polygon* p : polygons) {
        // Each area is added before its polygon is destroyed. The sum has to match the two
        // triangles, about 0.433 each; keeping only one polygon would lose half of it.
        total += p->getAera();
        GeometryFactory::destoryGeometry(p);
    }
    EXPECT_NEAR(total, mesh.t(0)->getArea() + mesh.t(3)->getArea(), 1e-12);
}

} // namespace
} // namespace CartoKernel
} // namespace Vel
