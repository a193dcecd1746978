// The narrow split: the decisions taken before or right after the
// triangulation, the hand-over to the narrow extraction, the short-dangle
// removal, the placing of junction groups, the union of groups into parts,
// the stroke split on a wide bar with a thin stem, and result ownership.

#include <CartoKernel/split/PolygonNarrowSplit.h>

#include <CartoKernel/narrow/PolygonNarrowExtract.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyParameters.h>
#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Algorithm/triangulate/TriTopoArc.h>
#include <Algorithm/triangulate/TriTopoNode.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>
#include <Geometries/GeometryDestroyer.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiLineString.h>
#include <Geometries/Polygon.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace Vel {
namespace CartoKernel {

using Algorithm::TriTopoPolygon;

// Reaches the steps of a run that the class keeps to itself.
class PolygonNarrowSplitProbe {
public:
    typedef PolygonNarrowSplit::TriangleGroup Group;
    typedef PolygonNarrowSplit::TriangleGroupList Groups;
    explicit PolygonNarrowSplitProbe(PolygonNarrowSplit& split) : m_split(split) {}
    bool triangulate() { return m_split.buildTriangleTopology(); }
    bool prepareSkeleton() { return m_split.buildSkeletonLineTopology(); }
    Group makeGroup() const { return m_split.makeGroup(); }
    // Static, so the threshold rule can be checked with bare numbers, without a polygon or a run.
    static bool isThin(double ratio, double meanWidth, double width)
    {
        return PolygonNarrowSplit::isThinByRatio(ratio, meanWidth, width);
    }
    // The result is a raw pointer that the caller must release; the corner test wraps it in
    // GeometryPtr for that. An empty group list gives null.
    Geometries::Geometry* groupPolygons(const Groups& groups) const { return m_split.cacGroupPolygons(groups); }
    // Fills the list with the triangles the arc crosses and returns one triangle, which the dangle
    // test treats as the one at the line's free end.
    TriTopoPolygon* crossed(const Algorithm::TopoArc* arc, TriangleList& triangles) const
    {
        return m_split.cacArcCrossTriangles(arc, triangles, true);
    }
    bool thinDangles(const Groups& groups, PolygonNarrowSplit::PositionList& positions) const
    {
        return m_split.removeThinDanglePolygon(groups, positions);
    }
    void merge(const Groups& junctions, TriangleList& thin, TriangleList& wide,
               const PolygonNarrowSplit::NeighbourLists& neighbours, const PolygonNarrowSplit::WideFlags& flags)
    {
        m_split.cacMergeNodeInThreeTriTopoPolygons(junctions, thin, wide, neighbours, flags);
    }

private:
    PolygonNarrowSplit& m_split;
};

namespace {

using Algorithm::GeometryAlgorithm;
using Algorithm::Topology;
using Geometries::Geometry;
using Geometries::GeometryFactory;
using Geometries::LineString;
using Geometries::Point;
using Geometries::Polygon;
// Geometries and the split object are released through their own deleters here, not through plain
// delete.
typedef std::unique_ptr<Geometry, Geometries::GeometryDestroyer> GeometryPtr;
typedef PolygonNarrowSplitProbe::Groups Groups;

struct SplitRelease {
    void operator()(PolygonNarrowSplit* split) const { PolygonNarrowSplit::destroy(split); }
};
typedef std::unique_ptr<PolygonNarrowSplit, SplitRelease> SplitPtr;

// Takes the corners without the closing point and repeats the first one at the end to close the
// ring. The list must not be empty, because front() of an empty vector is undefined.
Polygon* polygon(const std::vector<Point>& ring)
{
    Geometries::GeoVectorT<Point> closed;
    for (const Point& p : ring)
        closed.push_back(p);
    closed.push_back(ring.front());
    return GeometryFactory::createPolygon(GeometryFactory::createLinearRing(closed), true);
}

// Corners run counter-clockwise from (x0, y0), given x0 < x1 and y0 < y1.
Polygon* box(double x0, double y0, double x1, double y1)
{
    return polygon({Point(x0, y0), Point(x1, y0), Point(x1, y1), Point(x0, y1)});
}

LineString* line(const std::vector<Point>& points)
{
    Geometries::GeoVectorT<Point> vertices;
    for (const Point& p : points)
        vertices.push_back(p);
    return GeometryFactory::createLineString(vertices);
}

// The lines carry no names here, unlike those built by skeleton(), so a run fed with this form has
// no stroke name to report.
Geometry* multiLine(const std::vector<std::vector<Point> >& lines)
{
    Geometries::MultiLineString* multi = GeometryFactory::createMultiLineString();
    for (const std::vector<Point>& points : lines)
        multi->addLineString(line(points), true);
    return multi;
}

struct NamedLine {
    std::vector<Point> points;
    int name;
};

// Ids count up from 0 in list order, while names may repeat: lines with the same name belong to
// one stroke. The node and arc step comes after the last line, so lines that meet at a shared
// vertex are cut there: a bar line with a middle vertex where a stub starts gives two arcs, three
// with the stub.
Topology* skeleton(const std::vector<NamedLine>& lines)
{
    Topology* topology = Topology::createTopology();
    int id = 0;
    for (const NamedLine& named : lines)
        topology->addLineString(line(named.points), true, id++, 0, 0, named.name);
    topology->dealNodeArcTopology(Algorithm::kStepsArcs);
    return topology;
}

// A missing part counts as 0, so thin and wide areas can be added or compared without a null
// check. It also means that an area alone can't show whether a part exists.
double area(const Geometry* geometry)
{
    return geometry != nullptr ? GeometryAlgorithm::cacGeometryArea(geometry) : 0;
}

// A wide bar 200 x 60 with a stem 8 wide and 140 long on top of its middle.
Polygon* barWithStem()
{
    // The area is 200 * 60 + 8 * 140 = 12000 + 1120 = 13120, so a swap of bar and stem shows up
    // clearly in the part areas.
    return polygon({Point(0, 0), Point(200, 0), Point(200, 60), Point(104, 60), Point(104, 200), Point(96, 200),
                    Point(96, 60), Point(0, 60)});
}

std::vector<NamedLine> barWithStemSkeleton()
{
    return {{{Point(10, 30), Point(100, 30), Point(190, 30)}, 1}, {{Point(100, 30), Point(100, 195)}, 2}};
}

// ---- Decisions before and right after the triangulation -----------------------

enum class Skeleton { Multi, Single };
// ByRatio leaves the side open: the test reads it from the ratio the run itself computed.
enum class Whole { Thin, Wide, ByRatio };

// Each box has to end up whole in one of the two parts. The rows differ in how early that is
// settled: the first four need no triangulation, the squares with a single-line skeleton do.
TEST(PolygonNarrowSplitTest, WholeDecisions)
{
    struct Case {
        const char* name;
        double x1, y1; // the polygon is the box from (0, 0)
        double w;
        Skeleton skeleton;
        Whole expected;
        // Checked through getDelaunayTopology(): a null topology after split() shows that the
        // decision fell before the triangles were built.
        bool triangulated;
    };
    // The rows in numbers: 100 x 10 is 10 wide, which is below w = 20 but above w = 5. For the 10
    // x 10 box the area 100 lies under 10.5 * 10.5 = 110.25. The 50 x 50 square has area 2500
    // against 20 * 20 = 400, so the area rule doesn't settle it.
    const Case cases[] = {
        {"long rectangle below w is thin", 100, 10, 20, Skeleton::Multi, Whole::Thin, false},
        {"long rectangle above w is wide", 100, 10, 5, Skeleton::Multi, Whole::Wide, false},
        {"w = 0 is never thin", 100, 10, 0, Skeleton::Multi, Whole::Wide, false},
        {"area below w squared is thin", 10, 10, 10.5, Skeleton::Multi, Whole::Thin, false},
        {"square falls through to a single-line skeleton", 50, 50, 20, Skeleton::Single, Whole::ByRatio, true},
        {"square with small w and a single line is wide", 50, 50, 2, Skeleton::Single, Whole::Wide, true},
    };
    for (const Case& c : cases) {
        SplitPtr split(PolygonNarrowSplit::create());
        split->setWidthEpsilon(c.w);
        split->setSourcePolygon(box(0, 0, c.x1, c.y1), true);
        // Both forms follow the same middle line from x = 1 to x1 - 1; the multi-line is cut in
        // two at the centre, so the two rows of input differ in form and not in course.
        if (c.skeleton == Skeleton::Multi)
            split->setSkeletonLine(multiLine({{Point(1, c.y1 / 2), Point(c.x1 / 2, c.y1 / 2)},
                                              {Point(c.x1 / 2, c.y1 / 2), Point(c.x1 - 1, c.y1 / 2)}}),
                                   true);
        else
            split->setSkeletonLine(line({Point(1, c.y1 / 2), Point(c.x1 - 1, c.y1 / 2)}), true);
        ASSERT_TRUE(split->split()) << c.name;
        EXPECT_EQ(split->getDelaunayTopology() != nullptr, c.triangulated) << c.name;
        bool thin = c.expected == Whole::Thin;
        // The triangulation fixes the ratio, so no side is written into the table. Above 0.5 the
        // box is expected as thin, otherwise as wide.
        if (c.expected == Whole::ByRatio)
            thin = split->getThinAreaRatio() > 0.5;
        const Geometry* part = thin ? split->getThinPart() : split->getWidePart();
        const Geometry* other = thin ? split->getWidePart() : split->getThinPart();
        ASSERT_NE(part, nullptr) << c.name;
        EXPECT_EQ(other, nullptr) << c.name;
        // The whole area in one part, together with the null check on the other, shows that
        // nothing was cut off.
        EXPECT_DOUBLE_EQ(area(part), c.x1 * c.y1) << c.name;
    }
}

// With mode 0 or without a skeleton, split() has to give the same result as PolygonNarrowExtract.
// The extraction runs first on an equal polygon with the same width and mode and serves as the
// reference, so no areas are written down here.
TEST(PolygonNarrowSplitTest, WithoutSkeletonOrModeTheExtractionDecides)
{
    struct Case {
        const char* name;
        bool skeleton;
        unsigned char mode;
    };
    const Case cases[] = {{"mode 0 with a skeleton", true, 0}, {"no skeleton", false, 3}};
    for (const Case& c : cases) {
        // Each object gets its own copy of the polygon, since both are given it with the flag true
        // and neither copy is released by the test.
        PolygonNarrowExtract extract;
        extract.setWidthEpsilon(20);
        extract.setProcessMode(c.mode);
        extract.setSourcePolygon(barWithStem(), true);
        const bool expected = extract.split();

        SplitPtr split(PolygonNarrowSplit::create());
        split->setWidthEpsilon(20);
        split->setProcessMode(c.mode);
        split->setSourcePolygon(barWithStem(), true);
        // The second row uses mode 3, so there the absent skeleton alone has to lead to the
        // extraction.
        if (c.skeleton)
            split->setSkeletonLineTopology(skeleton(barWithStemSkeleton()));
        EXPECT_EQ(split->split(), expected) << c.name;
        // Presence is compared apart from area, because area() returns 0 for null and would let a
        // missing part pass as an empty one.
        EXPECT_EQ(split->getThinPart() != nullptr, extract.getThinPart() != nullptr) << c.name;
        EXPECT_EQ(split->getWidePart() != nullptr, extract.getWidePart() != nullptr) << c.name;
        EXPECT_DOUBLE_EQ(area(split->getThinPart()), area(extract.getThinPart())) << c.name;
        EXPECT_DOUBLE_EQ(area(split->getWidePart()), area(extract.getWidePart())) << c.name;
    }
}

// Three bands of the ratio are pinned. Up to and including 0.5 nothing is thin, however small the
// mean width. At 0.65 the polygon is thin even with mean width 50 against w = 10. In between the
// mean width decides, and equality counts as thin: at 0.6, 10 passes and 10.001 fails.
TEST(PolygonNarrowSplitTest, ThinTestThresholds)
{
    struct Case {
        double ratio;
        double meanWidth;
        bool thin;
    };
    const double w = 10;
    // Stands for an unknown mean width. NaN compares false with everything, so at 0.6 the test
    // must be of the form meanWidth <= w; written as !(meanWidth > w) it would turn that row thin.
    const double noWidth = std::nan("");
    const Case cases[] = {
        {0.5, 1, false},   {0.5000001, 1, true}, {0.65, 50, true},      {0.65, noWidth, true},
        {0.6, 10, true},   {0.6, 10.001, false}, {0.6, noWidth, false}, {0.3, 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PolygonNarrowSplitProbe::isThin(c.ratio, c.meanWidth, w), c.thin)
            << c.ratio << " " << c.meanWidth;
}

// ---- The run on a branched polygon ------------------------------------------------

TEST(PolygonNarrowSplitTest, BarWithStemByModeAndSkeleton)
{
    // The ways the skeleton is handed over: as a topology with named arcs, or as plain geometry
    // without names. OutsideStroke adds a line off the polygon, and NoBranch is one bent line
    // without a node where three arcs meet.
    enum class Given { Topology, OutsideStroke, MultiLine, SingleLine, NoBranch };
    struct Case {
        const char* name;
        Given given;
        unsigned char mode;
        bool bothParts;
        // Whether name 1, the bar's line, is in the list of wide strokes after the run. Finding
        // the bar wide is not enough: the classification-only row yields both parts and still
        // reports no name.
        bool barReportedWide;
    };
    // The mode is a set of bits: 1 for strokes, 2 for the classification, 3 for both, and 7 adds
    // the bit 4 for thin dangles. The last two rows have no branch, so the polygon stays in one
    // part whatever the mode asks for.
    const Case cases[] = {
        {"strokes and classification", Given::Topology, 3, true, true},
        {"strokes alone", Given::Topology, 1, true, true},
        {"a stroke crossing no triangle", Given::OutsideStroke, 3, true, true},
        {"classification alone", Given::Topology, 2, true, false},
        {"with thin dangles", Given::Topology, 7, true, true},
        {"skeleton as multi-line", Given::MultiLine, 3, true, false},
        {"skeleton as one line string", Given::SingleLine, 3, false, false},
        {"skeleton without branch node", Given::NoBranch, 3, false, false},
    };
    for (const Case& c : cases) {
        SplitPtr split(PolygonNarrowSplit::create());
        split->setWidthEpsilon(20);
        split->setProcessMode(c.mode);
        Polygon* source = barWithStem();
        // Measured before the hand-over, so the later comparison doesn't depend on the source
        // pointer still being valid after the run.
        const double sourceArea = area(source);
        split->setSourcePolygon(source, true);
        switch (c.given) {
        case Given::Topology:
            split->setSkeletonLineTopology(skeleton(barWithStemSkeleton()));
            break;
        case Given::OutsideStroke: {
            std::vector<NamedLine> lines = barWithStemSkeleton();
            // The bar ends at x = 200, so this stroke meets no triangle. It must neither disturb
            // the split nor appear in the list of wide names.
            lines.push_back({{Point(300, 30), Point(320, 30)}, 5});
            split->setSkeletonLineTopology(skeleton(lines));
            break;
        }
        case Given::MultiLine:
            split->setSkeletonLine(multiLine({barWithStemSkeleton()[0].points, barWithStemSkeleton()[1].points}),
                                   true);
            break;
        case Given::SingleLine:
            split->setSkeletonLine(line({Point(10, 30), Point(100, 30), Point(100, 195)}), true);
            break;
        case Given::NoBranch:
            split->setSkeletonLineTopology(skeleton({{{Point(10, 30), Point(100, 30), Point(100, 195)}, 1}}));
            break;
        }
        ASSERT_TRUE(split->split()) << c.name;
        const Geometry* thin = split->getThinPart();
        const Geometry* wide = split->getWidePart();
        EXPECT_EQ(thin != nullptr && wide != nullptr, c.bothParts) << c.name;
        // Thin and wide together have to cover the source without gap or overlap, here 13120
        // within about 0.000013. When one part is null, this also proves that the other holds the
        // whole polygon.
        EXPECT_NEAR(area(thin) + area(wide), sourceArea, 1e-9 * sourceArea) << c.name;
        // The triangles at the foot of the stem may fall on either side, so the thin area is only
        // bounded: the stem has 1120, and the limits are 896 and 2240. The bar with 12000 could
        // not pass as thin.
        if (c.bothParts) {
            // The stem is thin, the bar wide.
            EXPECT_GT(area(thin), 0.8 * 8 * 140) << c.name;
            EXPECT_LT(area(thin), 2 * 8 * 140) << c.name;
        }
        const auto& names = split->getWideStrokeNameID();
        const bool barWide = std::find(names.begin(), names.end(), 1) != names.end();
        EXPECT_EQ(barWide, c.barReportedWide) << c.name;
        // Name 2 is the thin stem and 5 the stroke outside; neither may be reported in any row,
        // including those where 5 isn't given.
        for (int never : {2, 5})
            EXPECT_EQ(std::find(names.begin(), names.end(), never), names.end()) << c.name;
    }
}

TEST(PolygonNarrowSplitTest, PreWideStrokeTakesItsTrianglesWithoutReport)
{
    SplitPtr split(PolygonNarrowSplit::create());
    split->setWidthEpsilon(20);
    // The pre-wide bit has to be set along with the stroke bit for this run; the name itself is
    // added below, before split().
    split->setProcessMode(PolygonNarrowSplit::kStrokeMode | PolygonNarrowSplit::kPreWideMode);
    split->setSourcePolygon(barWithStem(), true);
    split->setSkeletonLineTopology(skeleton(barWithStemSkeleton()));
    split->addPreWideStrokeNameID(2);
    ASSERT_TRUE(split->split());
    // The stem's triangles went wide: almost nothing is thin.
    EXPECT_LT(area(split->getThinPart()), 0.5 * 8 * 140);
    const auto& names = split->getWideStrokeNameID();
    // The name was given by the caller and not found by the run, so it isn't repeated in the
    // result.
    EXPECT_EQ(std::find(names.begin(), names.end(), 2), names.end());
}

TEST(PolygonNarrowSplitTest, PartsStayUntilResetAndTopologyIsOwned)
{
    SplitPtr split(PolygonNarrowSplit::create());
    split->setWidthEpsilon(20);
    split->setSourcePolygon(barWithStem(), true);
    Topology* topology = skeleton(barWithStemSkeleton());
    split->setSkeletonLineTopology(topology);
    ASSERT_TRUE(split->split());
    const Geometry* thin = split->getThinPart();
    const Geometry* wide = split->getWidePart();
    ASSERT_NE(thin, nullptr);
    ASSERT_NE(wide, nullptr);
    // Asking again returns the same object, so the getters hand out the kept part and the caller
    // must not release it.
    EXPECT_EQ(split->getThinPart(), thin);
    EXPECT_EQ(split->getWidePart(), wide);
    // A second run without reset replaces (and releases) the first parts.
    ASSERT_TRUE(split->split());
    // The pointers taken from the first run are stale from here on. They aren't compared with the
    // new ones either, as a new part may be allocated at the same address.
    EXPECT_NE(split->getThinPart(), nullptr);
    split->reset();
    EXPECT_EQ(split->getThinPart(), nullptr);
    EXPECT_EQ(split->getWidePart(), nullptr);
    // reset() keeps the topology object but empties it of arcs, so a further run needs a skeleton
    // that has been filled again.
    EXPECT_EQ(split->getSkeletonLineTopology(), topology);
    EXPECT_TRUE(topology->getTopoArcs().empty());
    // Detached, the topology stays the caller's; given again and then
    // replaced, it is released by the object (the leak check sees both).
    split->setSkeletonLineTopology(nullptr);
    EXPECT_EQ(split->getSkeletonLineTopology(), nullptr);
    split->setSkeletonLineTopology(topology);
    split->setSkeletonLineTopology(skeleton(barWithStemSkeleton()));
    // The object destroys the last topology with itself.
}

// ---- Short dangles -------------------------------------------------------------------

TEST(PolygonNarrowSplitTest, ShortDanglesAreRemovedAndTheirNodeMerged)
{
    // A bar 100 x 20 with a stem 10 wide reaching up to y = 100.
    const std::vector<Point> outline = {Point(0, 0), Point(100, 0), Point(100, 20), Point(55, 20),
                                        Point(55, 100), Point(45, 100), Point(45, 20), Point(0, 20)};
    // The middle vertex (50, 10) is where three of the extra lines start. With it the line is cut
    // into two arcs; in the last row nothing meets it there and it remains one.
    const std::vector<Point> main = {Point(5, 10), Point(50, 10), Point(95, 10)};
    struct Case {
        const char* name;
        std::vector<NamedLine> extra;
        std::size_t arcsBefore;
        std::size_t arcsAfter;
    };
    // In the first row the dangle is about 9.9 long, just under the width 10. Taking it away
    // leaves two arcs at (50, 10), which are merged: 3 arcs become 2 and then 1. The long dangle
    // measures 85 and runs up the stem.
    const Case cases[] = {
        {"short dangle removed, its node merged", {{{Point(50, 10), Point(57, 3)}, -1}}, 3, 1},
        // Lying inside one triangle, it crosses no triangle outline.
        {"dangle within one triangle stays", {{{Point(50, 10), Point(50, 11)}, -1}}, 3, 3},
        {"long dangle stays", {{{Point(50, 10), Point(50, 95)}, -1}}, 3, 3},
        {"dangle crossing no inside triangle stays", {{{Point(300, 10), Point(310, 10)}, -1}}, 2, 2},
    };
    for (const Case& c : cases) {
        std::vector<NamedLine> lines = c.extra;
        lines.push_back({main, -1});
        SplitPtr split(PolygonNarrowSplit::create());
        split->setWidthEpsilon(10);
        split->setSourcePolygon(polygon(outline), true);
        Topology* topology = skeleton(lines);
        split->setSkeletonLineTopology(topology);
        // Fixes the starting count, so the count at the end shows what prepareSkeleton() removed
        // or merged and not how the lines were cut at the start.
        ASSERT_EQ(topology->getTopoArcs().size(), c.arcsBefore) << c.name;
        PolygonNarrowSplitProbe probe(*split);
        // The triangles have to exist first, because whether a dangle goes depends on the
        // triangles it crosses.
        ASSERT_TRUE(probe.triangulate()) << c.name;
        ASSERT_TRUE(probe.prepareSkeleton()) << c.name;
        EXPECT_EQ(topology->getTopoArcs().size(), c.arcsAfter) << c.name;
    }
}

// A bar with skeleton N1 = (40, 5) - N2 = (60, 5), long arcs to both ends
// and a 3 long stub up from each node; each stub continues the stroke of
// the long arc at its node, and the arc between the nodes leaves both.
TEST(PolygonNarrowSplitTest, StrokeModeKeepsStubsOfTwoMeetingStrokes)
{
    struct Case {
        const char* name;
        unsigned char mode;
        // Name of the stub at N2. With 3 it continues the long arc there, with 4 it belongs to no
        // other arc.
        int secondStub;
        std::size_t arcsLeft;
    };
    // Five arcs mean that nothing was removed, three that both stubs went while the arc between
    // the nodes and the two long arcs remain. In the last row the stub at N1 still continues
    // stroke 2 and goes all the same: the exception has to hold at both nodes.
    const Case cases[] = {
        {"stroke mode keeps both stubs", 3, 3, 5},
        {"without stroke mode both go", 2, 3, 3},
        {"second stub leaving its stroke: both go", 3, 4, 3},
    };
    for (const Case& c : cases) {
        SplitPtr split(PolygonNarrowSplit::create());
        split->setWidthEpsilon(10);
        split->setProcessMode(c.mode);
        split->setSourcePolygon(box(0, 0, 100, 10), true);
        Topology* topology = skeleton({{{Point(40, 5), Point(60, 5)}, 1},
                                       {{Point(40, 5), Point(0, 5)}, 2},
                                       {{Point(40, 5), Point(40, 8)}, 2},
                                       {{Point(60, 5), Point(100, 5)}, 3},
                                       {{Point(60, 5), Point(60, 8)}, c.secondStub}});
        split->setSkeletonLineTopology(topology);
        ASSERT_EQ(topology->getTopoArcs().size(), 5u) << c.name;
        PolygonNarrowSplitProbe probe(*split);
        ASSERT_TRUE(probe.triangulate()) << c.name;
        ASSERT_TRUE(probe.prepareSkeleton()) << c.name;
        EXPECT_EQ(topology->getTopoArcs().size(), c.arcsLeft) << c.name;
    }
}

// A strip 100 x 10 with one skeleton line along part of it: a thin group
// is a dangle tip when it holds the triangle at the line's free end and
// the line crosses more than half of its triangles.
TEST(PolygonNarrowSplitTest, ThinDangleNeedsMoreThanHalfCrossed)
{
    SplitPtr split(PolygonNarrowSplit::create());
    split->setWidthEpsilon(10);
    split->setSourcePolygon(box(0, 0, 100, 10), true);
    Topology* topology = skeleton({{{Point(2, 5), Point(40, 5)}, -1}});
    split->setSkeletonLineTopology(topology);
    PolygonNarrowSplitProbe probe(*split);
    ASSERT_TRUE(probe.triangulate());
    TriangleList crossed;
    TriTopoPolygon* end = probe.crossed(topology->getTopoArcs()[0], crossed);
    ASSERT_NE(end, nullptr);
    // With three or more crossed triangles, the row without the end triangle still has a group of
    // at least two.
    ASSERT_GE(crossed.size(), 3u);
    // Inside triangles the line doesn't touch, used to dilute the group in steps.
    TriangleList others;
    for (TriTopoPolygon* triangle : split->getDelaunayTopology()->getFlagedTriTopoPolygons(true))
        if (std::find(crossed.begin(), crossed.end(), triangle) == crossed.end())
            others.push_back(triangle);
    const std::size_t n = crossed.size();
    // The row with exactly half reads others[0] to others[n - 1], so fewer than n would run past
    // the end of the list.
    ASSERT_GE(others.size(), n);

    struct Case {
        const char* name;
        bool withEnd;
        std::size_t extra;
        bool dangle;
    };
    // For n = 3, adding n - 1 = 2 others gives 3 crossed of 5, more than half; adding 3 gives 3 of
    // 6, which is not enough. In the last row every triangle of the group is crossed, yet it is no
    // dangle because the end triangle is missing.
    const Case cases[] = {
        {"crossed triangles only", true, 0, true},
        {"crossed a bare majority", true, n - 1, true},
        {"crossed exactly half", true, n, false},
        {"without the end triangle", false, 0, false},
    };
    for (const Case& c : cases) {
        Groups groups(1, probe.makeGroup());
        for (TriTopoPolygon* triangle : crossed)
            if (c.withEnd || triangle != end)
                groups[0].insert(triangle);
        for (std::size_t i = 0; i < c.extra; ++i)
            groups[0].insert(others[i]);
        PolygonNarrowSplit::PositionList positions;
        // The call returns true in the negative rows too; the outcome lies in the positions, one
        // entry for each group taken as a dangle tip.
        EXPECT_TRUE(probe.thinDangles(groups, positions)) << c.name;
        EXPECT_EQ(positions.size(), c.dangle ? 1u : 0u) << c.name;
    }
}

// ---- Groups into parts, junction groups ---------------------------------------------

// Two inside triangles of a triangulation that share a corner but no edge.
bool cornerPair(Algorithm::DelaunayTopology* topology, TriTopoPolygon*& a, TriTopoPolygon*& b)
{
    // Compares every ordered pair and stops at the first match. On false, a and b keep the values
    // the caller gave them.
    const TriangleList inside = topology->getFlagedTriTopoPolygons(true);
    for (TriTopoPolygon* first : inside)
        for (TriTopoPolygon* second : inside) {
            if (first == second)
                continue;
            bool sharesEdge = false;
            for (unsigned long long i = 0; i < 3; ++i)
                sharesEdge = sharesEdge || second->containArc(first->getArc(i));
            // Corners are matched by node identity, not by coordinates, which works because both
            // triangles come from the same topology. A sum of exactly 1 is a single common corner.
            int sharedCorners = 0;
            for (unsigned long long i = 0; i < 3; ++i)
                for (unsigned long long k = 0; k < 3; ++k)
                    sharedCorners += first->getNode(i) == second->getNode(k) ? 1 : 0;
            if (!sharesEdge && sharedCorners == 1) {
                a = first;
                b = second;
                return true;
            }
        }
    return false;
}

TEST(PolygonNarrowSplitTest, GroupMeetingAtACornerKeepsBothPolygons)
{
    SplitPtr split(PolygonNarrowSplit::create());
    split->setWidthEpsilon(10);
    split->setSourcePolygon(box(0, 0, 40, 30), true);
    PolygonNarrowSplitProbe probe(*split);
    ASSERT_TRUE(probe.triangulate());
    TriTopoPolygon* a = nullptr;
    TriTopoPolygon* b = nullptr;
    ASSERT_TRUE(cornerPair(split->getDelaunayTopology(), a, b));
    Groups groups(1, probe.makeGroup());
    groups[0].insert(a);
    groups[0].insert(b);
    GeometryPtr part(probe.groupPolygons(groups));
    ASSERT_NE(part, nullptr);
    // Two triangles joined at a point can't form one simple ring, so a union that kept just one
    // polygon would fall short by the area of the other.
    EXPECT_NEAR(area(part.get()), a->getArea() + b->getArea(), 1e-9);
    EXPECT_EQ(probe.groupPolygons(Groups()), nullptr);
}

TEST(PolygonNarrowSplitTest, JunctionGroupsFollowTheirBranchGroups)
{
    SplitPtr split(PolygonNarrowSplit::create());
    split->setWidthEpsilon(10);
    split->setSourcePolygon(box(0, 0, 60, 60), true);
    PolygonNarrowSplitProbe probe(*split);
    ASSERT_TRUE(probe.triangulate());
    TriTopoPolygon* junction = nullptr;
    // The case table needs a triangle whose three neighbours all lie inside the polygon, so
    // triangles along the outline don't qualify. Which one is found doesn't matter.
    for (TriTopoPolygon* triangle : split->getDelaunayTopology()->getFlagedTriTopoPolygons(true))
        if (triangle->getFlagedNeighborPolygonSize(true) == 3) {
            junction = triangle;
            break;
        }
    ASSERT_NE(junction, nullptr);
    TriTopoPolygon* n0 = junction->getFlagedNeighborPolygon(0, true);
    TriTopoPolygon* n1 = junction->getFlagedNeighborPolygon(1, true);
    TriTopoPolygon* n2 = junction->getFlagedNeighborPolygon(2, true);

    struct Case {
        const char* name;
        PolygonNarrowSplit::WideFlags flags;
        // Positions into flags, naming the branch groups next to the junction. In the first row
        // the third flag is false but position 2 isn't listed, so it has no say.
        PolygonNarrowSplit::PositionList neighbours;
        std::vector<TriTopoPolygon*> alreadyWide;
        bool pairGroup;
        bool wide;
    };
    // Wide and thin branch groups together leave it to the junction triangle's own neighbours: two
    // already wide make it wide, one does not. That applies to a group of a single triangle; with
    // n2 added it stays thin even with three wide neighbours. Without a branch group it is thin
    // too.
    const Case cases[] = {
        {"two wide branch groups", {true, true, false}, {0, 1}, {}, false, true},
        {"wide and thin, two wide neighbours", {true, false}, {0, 1}, {n0, n1}, false, true},
        {"wide and thin, one wide neighbour", {true, false}, {0, 1}, {n0}, false, false},
        {"wide and thin, larger group", {true, false}, {0, 1}, {n0, n1, n2}, true, false},
        {"no branch group", {}, {}, {n0, n1, n2}, false, false},
    };
    for (const Case& c : cases) {
        Groups junctions(1, probe.makeGroup());
        junctions[0].insert(junction);
        if (c.pairGroup)
            junctions[0].insert(n2);
        TriangleList thin;
        TriangleList wide;
        for (TriTopoPolygon* triangle : c.alreadyWide)
            wide.push_back(triangle);
        // The outer list runs parallel to the junction groups, one neighbour list for each, here a
        // single one.
        probe.merge(junctions, thin, wide, {c.neighbours}, c.flags);
        const bool inWide = std::find(wide.begin(), wide.end(), junction) != wide.end();
        const bool inThin = std::find(thin.begin(), thin.end(), junction) != thin.end();
        // Both lists are checked, so a junction that lands in neither or in both fails; either
        // would lose its area or count it twice.
        EXPECT_EQ(inWide, c.wide) << c.name;
        EXPECT_EQ(inThin, !c.wide) << c.name;
    }
}

} // namespace
} // namespace CartoKernel
} // namespace Vel
