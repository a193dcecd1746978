// Line adjacency through a constrained triangulation of all lines.

#include <CartoKernel/line/LineStringNeighbour.h>

#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Vel;
using CartoKernel::LineStringNeighbour;
using Geometries::GeoVectorT;
using Geometries::LineString;
using Geometries::Point;

// Checks which lines count as neighbours once the space between them is filled with triangles. The
// tests add lines to a finder, build its triangulation, derive the adjacency from the triangles
// and then query one line at a time, in that order, since each step reads what the one before it
// left. Answers come back as the same pointers that were added, so the tests own the lines and
// keep them alive while the finder is queried. Index digits stand in for the pointers in the
// expected values.
struct LineRelease {
    void operator()(LineString* line) const { Geometries::GeometryFactory::destoryGeometry(line); }
};
typedef std::unique_ptr<LineString, LineRelease> LinePtr;

LinePtr makeLine(std::initializer_list<Point> points)
{
    GeoVectorT<Point> vertices;
    for (const Point& p : points)
        vertices.push_back(p);
    // The factory's line goes straight into the owning pointer, so it is handed back to the
    // factory even when an assertion ends the test early.
    return LinePtr(Geometries::GeometryFactory::createLineString(vertices));
}

// The neighbours of a line as the positions of the given lines, e.g. "02".
std::string neighboursOf(const LineStringNeighbour& finder, const LineString* line,
                         const std::vector<const LineString*>& lines)
{
    GeoVectorT<const LineString*> out;
    finder.getLineStringAdjacentInfo(line, out);
    std::string names;
    for (const LineString* found : out)
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (lines[i] == found)
                names += static_cast<char>('0' + i);
    return names;
}

// A derived finder with heap members of its own.
class OwningFinder : public LineStringNeighbour {
public:
    // The thousand doubles live on the heap and are released by the derived destructor, so a
    // release that ran just the base destructor would leave them behind.
    OwningFinder() : m_extra(1000, 1.0) {}
    void cacAdjacentInfo() override { LineStringNeighbour::cacAdjacentInfo(); }

private:
    std::vector<double> m_extra;
};

} // namespace

TEST(LineStringNeighbourTest, OnlyLinesWithNothingBetweenAreAdjacent)
{
    // Three parallel lines: the middle one separates the outer two.
    LinePtr a = makeLine({Point(0, 0), Point(10, 0)});
    LinePtr b = makeLine({Point(0, 1), Point(5, 1), Point(10, 1)});
    LinePtr c = makeLine({Point(0, 2), Point(10, 2)});
    const std::vector<const LineString*> lines = {a.get(), b.get(), c.get()};
    LineStringNeighbour* finder = LineStringNeighbour::create();
    for (const LineString* line : lines)
        finder->addLineString(line);
    // A null line is ignored, not stored: the source count below stays at three.
    finder->addLineString(nullptr);
    EXPECT_EQ(finder->getSourceGeometries().size(), 3u);
    finder->buildDelaunayTopo();
    finder->cacAdjacentInfo();
    // The outer lines see just the middle one, and the middle one sees both: "02" is a and c.
    const char* expected[] = {"1", "02", "1"};
    for (std::size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(neighboursOf(*finder, lines[i], lines), expected[i]) << i;

    // The output is appended to; null and unknown lines give nothing.
    LinePtr stranger = makeLine({Point(0, 5), Point(1, 5)});
    GeoVectorT<const LineString*> out;
    // Put in beforehand to show that a query does not clear its output: one entry here plus the
    // two neighbours of b make the three expected below.
    out.push_back(stranger.get());
    finder->getLineStringAdjacentInfo(b.get(), out);
    finder->getLineStringAdjacentInfo(nullptr, out);
    finder->getLineStringAdjacentInfo(stranger.get(), out);
    EXPECT_EQ(out.size(), 3u);

    // A copy keeps the answers but triangulates on its own.
    LineStringNeighbour copy(*finder);
    // The copy has a topology object of its own that holds no triangles yet, so its answer for b
    // must come from copied adjacency results.
    EXPECT_NE(copy.getDelaunayTopology(), finder->getDelaunayTopology());
    EXPECT_EQ(copy.getDelaunayTopology()->getTriTopoPolygonSize(), 0u);
    EXPECT_EQ(neighboursOf(copy, b.get(), lines), "02");

    // Unflagged triangles join nothing.
    finder->reset();
    // The reset finder is filled and triangulated again before it is asked anything.
    for (const LineString* line : lines)
        finder->addLineString(line);
    finder->buildDelaunayTopo();
    // The flags have to be cleared after the triangles exist and before the adjacency is computed,
    // because that step reads them.
    for (Algorithm::TriTopoPolygon* triangle : finder->getDelaunayTopology()->getTriTopoPolygons())
        triangle->setFlag(false);
    finder->cacAdjacentInfo();
    for (const LineString* line : lines)
        EXPECT_EQ(neighboursOf(*finder, line, lines), "");

    // A lone line has no neighbour.
    finder->reset();
    finder->addLineString(a.get());
    finder->buildDelaunayTopo();
    finder->cacAdjacentInfo();
    EXPECT_EQ(neighboursOf(*finder, a.get(), lines), "");
    LineStringNeighbour::destroy(finder);
    EXPECT_EQ(finder, nullptr);
}

TEST(LineStringNeighbourTest, RegisteredJunctionCountsForEveryLineThroughIt)
{
    // Line 1 leaves line 0 at (10 0) downwards; line 0 separates it from
    // line 2 above except at the junction.
    LinePtr through = makeLine({Point(0, 0), Point(10, 0), Point(20, 0)});
    LinePtr branch = makeLine({Point(10, 0), Point(10, -10)});
    LinePtr above = makeLine({Point(0, 1), Point(20, 1)});
    const std::vector<const LineString*> lines = {through.get(), branch.get(), above.get()};
    LineStringNeighbour finder;
    for (const LineString* line : lines)
        finder.addLineString(line);
    Point junction(10, 0);
    Point elsewhere(10, -10);
    std::vector<GeoVectorT<Point*> > pointLists(1);
    // The list belongs to the branch line and names both its ends. The free end (10 -10) touches
    // no other line, so only the second entry, the junction, can link the branch to the line
    // above.
    pointLists[0].push_back(&elsewhere);
    pointLists[0].push_back(&junction);
    GeoVectorT<const LineString*> pointLines;
    pointLines.push_back(branch.get());
    finder.setPointVecAndLine(pointLists, pointLines);
    // Either list empty: the stored lists stay.
    std::vector<GeoVectorT<Point*> > noLists;
    GeoVectorT<const LineString*> noLines;
    finder.setPointVecAndLine(noLists, pointLines);
    finder.setPointVecAndLine(pointLists, noLines);
    finder.buildDelaunayTopo();
    finder.cacAdjacentInfo();
    EXPECT_EQ(neighboursOf(finder, above.get(), lines), "01");
    EXPECT_EQ(neighboursOf(finder, branch.get(), lines), "02");
    EXPECT_EQ(neighboursOf(finder, through.get(), lines), "12");
}

TEST(LineStringNeighbourTest, DerivedObjectReleasedThroughBase)
{
    static_assert(std::has_virtual_destructor<LineStringNeighbour>::value,
                  "derived finders are deleted through the base");
    LinePtr a = makeLine({Point(0, 0), Point(10, 0)});
    // Held through a base pointer on purpose, so that destroy has to reach the derived destructor
    // by virtual dispatch.
    LineStringNeighbour* finder = new OwningFinder();
    finder->addLineString(a.get());
    finder->buildDelaunayTopo();
    finder->cacAdjacentInfo();
    // Leak checking sees the derived member released.
    LineStringNeighbour::destroy(finder);
    EXPECT_EQ(finder, nullptr);
}
