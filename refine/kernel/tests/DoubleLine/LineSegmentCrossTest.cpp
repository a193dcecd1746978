// Crossing tests over the segment index, against an all-pairs test on
// random segment sets.

#include <RefineKernel/DoubleLine/LineSegmentCross.h>

#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace {

using Geometries::LineString;
using Geometries::Point;

// Deleter for the lines below: it hands a line back to the factory that made it, where the default
// deleter of unique_ptr would use plain delete.
struct SegCrossLineFree {
    void operator()(LineString* line) const { Geometries::GeometryFactory::destoryGeometry(line); }
};
typedef std::unique_ptr<LineString, SegCrossLineFree> SegCrossLinePtr;

// Twice the signed area of p, q, r; exact on small integer coordinates.
double segCrossOrient(const Point& p, const Point& q, const Point& r)
{
    // For p (0,0), q (10,0), r (5,5) this gives 10*5 - 0*5 = 50, so r lies left of pq; r (5,-5)
    // gives -50, and r (5,0) gives 0 because the three are collinear.
    return (q.getX() - p.getX()) * (r.getY() - p.getY()) - (q.getY() - p.getY()) * (r.getX() - p.getX());
}

// Tests only the bounding box of pq, borders included, so it answers "on the segment" just for an
// r already known to be collinear. With p (0,0) and q (10,10) the point (2,9) passes too, which is
// why callers check for a zero orientation first.
bool segCrossOnSegment(const Point& p, const Point& q, const Point& r)
{
    return std::min(p.getX(), q.getX()) <= r.getX() && r.getX() <= std::max(p.getX(), q.getX()) &&
           std::min(p.getY(), q.getY()) <= r.getY() && r.getY() <= std::max(p.getY(), q.getY());
}

// The reference: two segments that are not parallel cross when they meet
// anywhere but at an end point of both (a shared vertex).
bool segCrossReference(const Point& a, const Point& b, const Point& c, const Point& d)
{
    // Cross product of the two directions. It is zero for parallel segments, collinear overlaps
    // among them, and the exact comparison holds because the test feeds in small integers.
    const double dirCross = (b.getX() - a.getX()) * (d.getY() - c.getY()) - (b.getY() - a.getY()) * (d.getX() - c.getX());
    if (dirCross == 0.0)
        return false;
    // Two segments that are not parallel meet in one point at most, so once they share an end
    // there is no second meeting left to look for.
    if (a == c || a == d || b == c || b == d)
        return false;
    // o1 and o2 tell the sides of ab on which c and d lie, o3 and o4 the sides of cd on which a
    // and b lie.
    const double o1 = segCrossOrient(a, b, c);
    const double o2 = segCrossOrient(a, b, d);
    const double o3 = segCrossOrient(c, d, a);
    const double o4 = segCrossOrient(c, d, b);
    // A proper crossing needs strictly opposite signs in both pairs. For ab (0,0)-(10,0) and cd
    // (5,-5)-(5,5) the values are -50, 50 and 50, -50. One pair alone would also accept a segment
    // that cuts the other's extension.
    if (((o1 > 0 && o2 < 0) || (o1 < 0 && o2 > 0)) && ((o3 > 0 && o4 < 0) || (o3 < 0 && o4 > 0)))
        return true;
    // What remains is an end of one segment lying inside the other, such as c (5,0) on ab
    // (0,0)-(10,0): o1 is 0 and c is within the box of ab.
    return (o1 == 0 && segCrossOnSegment(a, b, c)) || (o2 == 0 && segCrossOnSegment(a, b, d)) ||
           (o3 == 0 && segCrossOnSegment(c, d, a)) || (o4 == 0 && segCrossOnSegment(c, d, b));
}

// Random polylines on a small grid, so that touches, shared vertices and
// ends lying on other segments happen often.
std::vector<SegCrossLinePtr> segCrossRandomLines(std::mt19937& random, int lines, int grid)
{
    std::uniform_int_distribution<int> coordinate(0, grid);
    std::uniform_int_distribution<int> vertices(2, 4);
    std::vector<SegCrossLinePtr> out;
    for (int i = 0; i < lines; ++i) {
        SegCrossLinePtr line(Geometries::GeometryFactory::createLineString());
        const int n = vertices(random);
        // Counts the points stored rather than the draws, so a rejected draw is repeated and the
        // line still gets its n points. Rejecting a repeat of the last point keeps out segments of
        // zero length; returning to an earlier vertex stays possible.
        while (static_cast<int>(line->getPointsCount()) < n) {
            const Point p(coordinate(random), coordinate(random));
            if (line->getPointsCount() > 0 && line->getPoint(line->getPointsCount() - 1) == p)
                continue;
            line->appendPoint(p);
        }
        out.push_back(std::move(line));
    }
    return out;
}

TEST(LineSegmentCrossTest, AgreesWithAllPairsOnRandomSets)
{
    // The fixed seed repeats the same sets from run to run. The standard leaves the mapping done
    // by uniform_int_distribution to the library, so another standard library may draw other sets.
    std::mt19937 random(184);
    int crossingSets = 0;
    for (int round = 0; round < 300; ++round) {
        // The sets cycle through one to four lines. In the rounds with one line, 0, 4, 8 and so
        // on, a crossing can only come from a line meeting itself.
        const std::vector<SegCrossLinePtr> lines = segCrossRandomLines(random, 1 + round % 4, 12);
        Geometries::GeoVectorT<LineString*> view;
        std::vector<std::pair<Point, Point> > segments;
        for (const SegCrossLinePtr& line : lines) {
            view.push_back(line.get());
            // Written as j + 1 < count because the count is unsigned, and count - 1 would wrap
            // round on an empty line.
            for (std::uint64_t j = 0; j + 1 < line->getPointsCount(); ++j)
                segments.emplace_back(line->getPoint(j), line->getPoint(j + 1));
        }
        bool expected = false;
        // The pairs include segments of the same line, so self-crossings count. Neighbours along a
        // line share a vertex and are ruled out by the reference itself.
        for (std::size_t i = 0; i < segments.size() && !expected; ++i)
            for (std::size_t j = i + 1; j < segments.size() && !expected; ++j)
                expected = segCrossReference(segments[i].first, segments[i].second, segments[j].first,
                                             segments[j].second);
        crossingSets += expected ? 1 : 0;
        EXPECT_EQ(hasLinesCross(view, 0.0, 0.0), expected) << "round " << round;

        // A query segment against the index of all the lines.
        LinesSegmentRTree tree;
        LineSegmentReferences references;
        buildLinesSegmentRTree(view, tree, references);
        ASSERT_EQ(references.size(), segments.size());
        std::uniform_int_distribution<int> coordinate(0, 12);
        const Point p(coordinate(random), coordinate(random));
        Point q(coordinate(random), coordinate(random));
        // A query of zero length is stretched one step to the right, which may leave the grid:
        // (12,4) is given the end (13,4).
        if (q == p)
            q = Point(p.getX() + 1, p.getY());
        bool queryCrosses = false;
        for (const auto& s : segments)
            queryCrosses = queryCrosses || segCrossReference(p, q, s.first, s.second);
        Point x;
        // The function answers true when nothing is crossed, hence the negated expectation. The
        // point x has to be passed, but its value is not compared here.
        EXPECT_EQ(isSegmentFreeOfCross(p, q, x, tree, references, 0.0, 0.0), !queryCrosses) << "round " << round;
    }
    // The sets are mixed enough to test both answers.
    EXPECT_GT(crossingSets, 50);
    EXPECT_LT(crossingSets, 290);
}

// Fixed shapes with known answers come first, then one zigzag line serves both the
// nearest-crossing calls and the calls through the index.
TEST(LineSegmentCrossTest, TouchesAndNearestCrossing)
{
    struct Case {
        const char* name;
        std::vector<std::vector<double> > lines; // x0 y0 x1 y1 ...
        bool crosses;
    };
    // In the self-crossing case the last segment, (10,5) to (5,-5), passes y = 0 at x = 7.5,
    // inside the first one. The folded line and the overlap are parallel to what they cover, so
    // they do not count.
    const std::vector<Case> cases = {
        {"shared end points only", {{0, 0, 10, 0}, {10, 0, 10, 10}, {10, 10, 0, 0}}, false},
        {"an end inside another segment", {{0, 0, 10, 0}, {5, 0, 5, 10}}, true},
        {"a line folding back on itself", {{0, 0, 10, 0, 5, 0}}, false},
        {"a line crossing itself", {{0, 0, 10, 0, 10, 5, 5, -5}}, true},
        {"collinear overlap", {{0, 0, 10, 0}, {5, 0, 15, 0}}, false},
        {"apart", {{0, 0, 10, 0}, {0, 1, 10, 1}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<SegCrossLinePtr> owned;
        Geometries::GeoVectorT<LineString*> view;
        for (const std::vector<double>& xy : c.lines) {
            owned.emplace_back(Geometries::GeometryFactory::createLineString());
            for (std::size_t i = 0; i + 1 < xy.size(); i += 2)
                owned.back()->appendPoint(Point(xy[i], xy[i + 1]));
            view.push_back(owned.back().get());
        }
        EXPECT_EQ(hasLinesCross(view, 0.0, 0.0), c.crosses);
    }

    // The crossing nearest to P wins, whatever the segment order.
    SegCrossLinePtr zigzag(Geometries::GeometryFactory::createLineString());
    // The arm at y = 10 comes before the arm at y = 2. Seen from P (5,0) they are 10 and 2 away,
    // so taking the first hit in segment order would return (5,10).
    for (const Point& p : {Point(0, 10), Point(10, 10), Point(10, 2), Point(0, 2)})
        zigzag->appendPoint(p);
    Point s0;
    Point s1;
    Point x;
    ASSERT_TRUE(cacLineCrossPoints(Point(5, 0), Point(5, 20), zigzag.get(), s0, s1, x, 0.0, 0.0));
    EXPECT_EQ(x, Point(5, 2));
    EXPECT_EQ(s0, Point(10, 2));
    EXPECT_EQ(s1, Point(0, 2));
    // The zigzag ends at x = 10, so a vertical line at x = 20 meets nothing.
    EXPECT_FALSE(cacLineCrossPoints(Point(20, 0), Point(20, 20), zigzag.get(), s0, s1, x, 0.0, 0.0));

    // Exactly one indexed segment meeting the new line: the arc it leaves
    // from; a second one in its way makes two.
    Geometries::GeoVectorT<LineString*> view;
    view.push_back(zigzag.get());
    LinesSegmentRTree tree;
    LineSegmentReferences references;
    buildLinesSegmentRTree(view, tree, references);
    // The new line starts on the vertical arm, (10,10) to (10,2), and runs away from it, so it
    // meets that one segment. The next call goes up through the arms at y = 2 and y = 10, which
    // makes two.
    EXPECT_TRUE(cacSingleCrossPoint(Point(10, 5), Point(15, 5), x, tree, references, 0.0, 0.0));
    EXPECT_FALSE(cacSingleCrossPoint(Point(5, 0), Point(5, 20), x, tree, references, 0.0, 0.0));
}

} // namespace
} // namespace RefineKernel
} // namespace Vel
