// Length and width of triangle groups: the single triangle, strips with and
// without end correction, the junction cases, the sampled width and the
// skeletons kept per call.

#include <CartoKernel/triangle/TriangleGenerate.h>
#include <CartoKernel/triangle/TriangleSurvey.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Algorithm/triangulate/TriTopoArc.h>
#include <Algorithm/triangulate/TriTopoNode.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>
#include <Geometries/Point.h>

#include "../repair/RepairTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace Vel;
using Algorithm::TriTopoPolygon;
using CartoKernel::TriangleGenerate;
using CartoKernel::TriangleSurvey;
using Geometries::Point;
using RepairTest::GeometryPtr;
using RepairTest::wkt;

typedef TriangleSurvey::TriTopoPolygonList Group;

double dist(double x1, double y1, double x2, double y2)
{
    return std::hypot(x2 - x1, y2 - y1);
}

// The interior triangles of a polygon.
class Interior {
public:
    explicit Interior(const char* polygon)
    {
        GeometryPtr geometry = wkt(polygon);
        m_generate.addSourceGeometry(geometry.get(), -1);
        m_generate.buildDelaunayTopo(false, true, false, 2, false, false);
    }
    Group group() const { return m_generate.getDelaunayTopology()->getFlagedTriTopoPolygons(true); }
    // The triangle holding the point.
    TriTopoPolygon* at(double x, double y) const
    {
        for (TriTopoPolygon* triangle : m_generate.getDelaunayTopology()->getTriTopoPolygons()) {
            if (triangle->isInteriorPoint(Point(x, y)))
                return triangle;
        }
        return nullptr;
    }

private:
    TriangleGenerate m_generate;
};

struct Measure {
    double length = 0;
    double width = 0;
};

Measure measure(const Group& group, bool precise)
{
    TriangleSurvey survey;
    survey.setTriangleGroup(group);
    Measure m;
    survey.calcLengthAndWidth(&m.length, &m.width, precise);
    return m;
}

TEST(TriangleSurveyTest, OneTriangle)
{
    Interior interior("POLYGON ((0 0, 4 0, 1 3, 0 0))");
    const Group group = interior.group();
    ASSERT_EQ(group.size(), 1u);
    const TriTopoPolygon* triangle = group[0];
    const Algorithm::TriTopoArc* first = triangle->getArc(0);
    const double height = Algorithm::GeometryAlgorithm::cacPtDistToLine(
        first->getStartNode()->getPoint(), first->getEndNode()->getPoint(),
        triangle->getNodeNotOnArc(first)->getPoint(), true, true, 1e-12);
    for (bool precise : {false, true}) {
        TriangleSurvey survey;
        survey.setTriangleGroup(group);
        Measure m;
        survey.calcLengthAndWidth(&m.length, &m.width, precise);
        EXPECT_NEAR(m.width, height, 1e-12);
        ASSERT_EQ(survey.getMultiLines().size(), 1u);
        ASSERT_NE(survey.getMultiLines()[0], nullptr);
        EXPECT_GT(m.length, 0);
        EXPECT_NEAR(m.length, Algorithm::GeometryAlgorithm::cacGeometryLength(survey.getMultiLines()[0]), 1e-12);
    }
}

TEST(TriangleSurveyTest, StripEndsAreCorrectedOnlyOnArcsOfMoreThanThreeVertices)
{
    struct Case {
        std::string polygon;
        double plain;   // skeleton length
        double precise; // corrected length
    };
    const double diagonalHalf = std::sqrt(0.5);
    // A strip of 80 triangles: a group large enough that the ends are found
    // through the grid of envelopes instead of a scan.
    std::string longStrip = "POLYGON ((0 0";
    for (int x = 1; x <= 40; ++x)
        longStrip += ", " + std::to_string(x) + " 0";
    for (int x = 40; x >= 0; --x)
        longStrip += ", " + std::to_string(x) + " 1";
    longStrip += ", 0 0))";
    const Case cases[] = {
        // Twelve triangles: the skeleton runs apex to apex; corrected, it
        // runs between the midpoints of the two end edges.
        {"POLYGON ((0 0, 1 0, 2 0, 3 0, 4 0, 5 0, 6 0, 6 1, 5 1, 4 1, 3 1, 2 1, 1 1, 0 1, 0 0))",
         5 + 2 * diagonalHalf, 6},
        // Two triangles: an arc of three vertices is not corrected.
        {"POLYGON ((0 0, 1 0, 1 1, 0 1, 0 0))", 2 * diagonalHalf, 2 * diagonalHalf},
        // Three triangles, an arc of four vertices: at each end the
        // reference vertex is the entry midpoint itself, both angles are pi
        // and the second candidate is taken ((0.5 1.1) and (2.5 0.5)).
        {"POLYGON ((0 0, 2 0, 3 1, 1 1.2, 0 1, 0 0))",
         dist(0, 1, 0.5, 0.6) + 1 + dist(1.5, 0.6, 3, 1), 0.5 + 1 + dist(2.5, 0.5, 1.5, 0.6)},
        {longStrip, 39 + 2 * diagonalHalf, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.polygon);
        Interior interior(c.polygon.c_str());
        EXPECT_NEAR(measure(interior.group(), false).length, c.plain, 1e-12);
        EXPECT_NEAR(measure(interior.group(), true).length, c.precise, 1e-12);
    }
}

TEST(TriangleSurveyTest, LeafTriangleIsTheOneTheArcEnters)
{
    // The middle triangle's envelope covers the skeleton end (0 1). Listed
    // first, it is the first envelope hit there, but the arc enters the
    // leaf triangle: the correction must not depend on the group's order.
    Interior interior("POLYGON ((0 0, 2 0, 3 1, 1 1.2, 0 1, 0 0))");
    TriTopoPolygon* leftLeaf = interior.at(0.3, 0.9);
    TriTopoPolygon* middle = interior.at(1, 0.5);
    TriTopoPolygon* rightLeaf = interior.at(2, 0.7);
    ASSERT_TRUE(leftLeaf && middle && rightLeaf);
    ASSERT_NE(leftLeaf, middle);
    const double expected = 0.5 + 1 + dist(2.5, 0.5, 1.5, 0.6);
    const std::vector<std::vector<TriTopoPolygon*> > orders = {
        {middle, leftLeaf, rightLeaf}, {leftLeaf, middle, rightLeaf}, {rightLeaf, middle, leftLeaf}};
    for (const auto& order : orders) {
        Group group;
        for (TriTopoPolygon* triangle : order)
            group.push_back(triangle);
        EXPECT_NEAR(measure(group, true).length, expected, 1e-12);
    }
}

TEST(TriangleSurveyTest, JunctionCorrections)
{
    struct Case {
        const char* polygon;
        double expected;
    };
    // A centre triangle with three ears; the arcs from the junction
    // (2 0.7) run through an edge midpoint to an ear apex.
    const double toLeft = dist(0, 0, 1.35, 0.7) + 0.65;
    const double toRight = toLeft;
    const double toTop = 1 + 1.3;
    // A centre triangle with two ears and a three-triangle branch; the
    // junction is (3 0.8).
    const double shortB = dist(3, 0.8, 3.25, 0.35) + dist(3.25, 0.35, 4, 0);
    const double shortC = dist(3, 0.8, 4, 1.9) + dist(4, 1.9, 5, 2);
    const double longA = dist(0, 0, 1.35, 0.7) + dist(1.35, 0.7, 2, 1.35) + dist(2, 1.35, 2.75, 1.25) +
                         dist(2.75, 1.25, 3, 0.8);
    const Case cases[] = {
        // Three short leaf arcs: the shortest is subtracted once.
        {"POLYGON ((0 0, 2 -0.3, 4 0, 3.3 1.7, 2 3, 0.7 1.7, 0 0))", toRight + toTop},
        // Two short leaf arcs are replaced by the distance from the
        // junction to the middle of their leaf points (4.5 1); the long arc
        // is corrected at its leaf: from its entry midpoint (1.35 0.7) on
        // to the midpoint (1 -0.15) that continues it straightest.
        {"POLYGON ((0 0, 2 -0.3, 4 0, 4.5 1, 5 2, 3.5 2.8, 2 3, 0.7 1.7, 0 0))",
         longA - dist(0, 0, 1.35, 0.7) + dist(1, -0.15, 1.35, 0.7) + dist(3, 0.8, 4.5, 1)},
    };
    (void)shortB;
    (void)shortC;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.polygon);
        Interior interior(c.polygon);
        EXPECT_NEAR(measure(interior.group(), true).length, c.expected, 1e-12);
    }
    Interior twoShort(cases[1].polygon);
    EXPECT_NEAR(measure(twoShort.group(), false).length, longA + shortB + shortC, 1e-12);
}

TEST(TriangleSurveyTest, LargeGroupsFindTheLeafTrianglesAScanFinds)
{
    // Small groups, measured alone (their ends found by a scan of the
    // envelopes) and listed before two strips of 40 triangles apart from
    // them that the tree from their first end never reaches (found through
    // the grid of all envelopes, the small group in its middle cells): the
    // corrections read the same triangles. The ends lie on envelope sides
    // and corners and in several envelopes at once.
    const auto strip = [](int x0, int y0) {
        std::string wkt = "POLYGON ((" + std::to_string(x0) + " " + std::to_string(y0);
        for (int x = x0 + 1; x <= x0 + 20; ++x)
            wkt += ", " + std::to_string(x) + " " + std::to_string(y0);
        for (int x = x0 + 20; x >= x0; --x)
            wkt += ", " + std::to_string(x) + " " + std::to_string(y0 + 1);
        return wkt + ", " + std::to_string(x0) + " " + std::to_string(y0) + "))";
    };
    Interior below(strip(-10, -22).c_str());
    Interior above(strip(-10, 21).c_str());
    // A regular polygon of 48 corners: 46 long triangles meeting many grid
    // cells each, for which the grid is made coarser.
    std::string round = "POLYGON ((";
    for (int i = 0; i <= 48; ++i) {
        const double angle = 2 * M_PI * (i % 48) / 48;
        round += (i > 0 ? ", " : "") + std::to_string(20 * std::cos(angle)) + " " + std::to_string(20 * std::sin(angle));
    }
    round += "))";
    const std::string polygons[] = {
        round,
        "POLYGON ((0 0, 2 0, 3 1, 1 1.2, 0 1, 0 0))",
        "POLYGON ((0 0, 2 -0.3, 4 0, 3.3 1.7, 2 3, 0.7 1.7, 0 0))",
        "POLYGON ((0 0, 2 -0.3, 4 0, 4.5 1, 5 2, 3.5 2.8, 2 3, 0.7 1.7, 0 0))",
        "POLYGON ((0 0, 1 0, 2 0, 3 0, 4 0, 5 0, 6 0, 6 1, 5 1, 4 1, 3 1, 2 1, 1 1, 0 1, 0 0))",
    };
    for (const std::string& polygon : polygons) {
        SCOPED_TRACE(polygon);
        Interior interior(polygon.c_str());
        Group padded = interior.group();
        for (const Interior* padding : {&below, &above}) {
            for (TriTopoPolygon* triangle : padding->group())
                padded.push_back(triangle);
        }
        ASSERT_GT(padded.size(), 64u);
        const Measure alone = measure(interior.group(), true);
        const Measure grid = measure(padded, true);
        EXPECT_EQ(alone.length, grid.length);
    }
}

// Twelve triangles between two junctions: an ear, the junction L0 with a
// second ear, six channel triangles along a strip whose top rises by 0.1 a
// column, the junction U3 with two ears. Diagonals are forced by
// constraint lines.
class Bone {
public:
    Bone()
    {
        std::string points = "MULTIPOINT (";
        const double rows[] = {-1, 0, 0, 2.5};
        for (int row = 0; row < 4; ++row) {
            for (int x = -1; x <= 5; ++x) {
                const double y = row == 2 ? top(x) : rows[row];
                points += (row + x == -1 ? "" : ", ") + coordinate(x, y);
            }
        }
        points += ")";
        GeometryPtr grid = wkt(points);
        m_generate.addSourceGeometry(grid.get(), -1);
        // Diagonals from each upper left corner to the lower right one.
        for (int x = -1; x < 5; ++x) {
            const double lower[] = {-1, 0, top(x + 1)};
            const double upper[] = {0, top(x), 2.5};
            for (int row = 0; row < 3; ++row) {
                GeometryPtr diagonal =
                    wkt("LINESTRING (" + coordinate(x, upper[row]) + ", " + coordinate(x + 1, lower[row]) + ")");
                m_generate.addSourceGeometry(diagonal.get(), -1);
            }
        }
        m_generate.buildDelaunayTopo(true, false, false, 2, false, false);
    }
    static double top(int x) { return 1 + 0.1 * x; }
    static std::string coordinate(double x, double y) { return std::to_string(x) + " " + std::to_string(y); }

    TriTopoPolygon* at(double x, double y) const
    {
        for (TriTopoPolygon* triangle : m_generate.getDelaunayTopology()->getTriTopoPolygons()) {
            if (triangle->isInteriorPoint(Point(x, y)))
                return triangle;
        }
        return nullptr;
    }
    // The left ear first, so that the tree starts there.
    Group group() const
    {
        Group out;
        out.push_back(at(-0.2, 0.8)); // ear left of L0
        out.push_back(at(0.8, -0.2)); // ear below L0
        for (int x = 0; x < 4; ++x) {
            out.push_back(at(x + 0.2, 0.2)); // L
            out.push_back(at(x + 0.8, 0.9)); // U
        }
        out.push_back(at(4.2, 0.2));  // ear right of U3
        out.push_back(at(3.2, 1.5));  // ear above U3
        return out;
    }

private:
    TriangleGenerate m_generate;
};

TEST(TriangleSurveyTest, SampledWidthTakesThreeChannelHeights)
{
    Bone bone;
    const Group group = bone.group();
    ASSERT_EQ(group.size(), 12u);
    for (TriTopoPolygon* triangle : group)
        ASSERT_NE(triangle, nullptr);
    // Channel heights in tree order from the left: U0 over its top edge,
    // L1 over its bottom edge, U1, L2, U2, L3.
    const double slope = std::sqrt(1.01);
    const double heights[] = {1.1 / slope, 1.1, 1.2 / slope, 1.2, 1.3 / slope, 1.3};
    double all = 0;
    for (double h : heights)
        all += h;
    // Six channel triangles: positions 1, 3 and 5 are sampled.
    EXPECT_NEAR(measure(group, false).width, (1.1 + 1.2 + 1.3) / 3, 1e-12);
    EXPECT_NEAR(measure(group, true).width, all / 6, 1e-12);
}

TEST(TriangleSurveyTest, OutputsLeftAloneWithoutWhatTheyMeasure)
{
    // Two triangles: both leaves, no channel triangle.
    Interior square("POLYGON ((0 0, 1 0, 1 1, 0 1, 0 0))");
    for (bool precise : {false, true}) {
        TriangleSurvey survey;
        survey.setTriangleGroup(square.group());
        double width = 7;
        survey.calcLengthAndWidth(nullptr, &width, precise);
        EXPECT_EQ(width, 7);
        EXPECT_TRUE(survey.getMultiLines().empty());
    }
    TriangleSurvey empty;
    double length = 3, width = 4;
    empty.calcLengthAndWidth(&length, &width, true);
    EXPECT_EQ(length, 3);
    EXPECT_EQ(width, 4);
}

TEST(TriangleSurveyTest, EachLengthCallKeepsASkeletonUntilReset)
{
    Interior strip("POLYGON ((0 0, 1 0, 2 0, 3 0, 3 1, 2 1, 1 1, 0 1, 0 0))");
    TriangleSurvey survey;
    survey.setTriangleGroup(strip.group());
    double length = 0;
    survey.calcLengthAndWidth(&length, nullptr, true);
    survey.calcLengthAndWidth(&length, nullptr, false);
    ASSERT_EQ(survey.getMultiLines().size(), 2u);
    EXPECT_NE(survey.getMultiLines()[0], survey.getMultiLines()[1]);
    survey.reset();
    EXPECT_TRUE(survey.getMultiLines().empty());
    double width = 5;
    survey.calcLengthAndWidth(&length, &width, true); // the group went with reset
    EXPECT_EQ(width, 5);
}

} // namespace
