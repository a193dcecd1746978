// Selecting the points of one face: border points along its ring, inside
// points at random, through the group simplifier or by clusters.

#include <CartoKernel/point/PointsSelection.h>

#include "arcedit/ArcEditTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using ArcEditTest::buildTopology;
using ArcEditTest::LineSpec;
using ArcEditTest::TopologyPtr;
using Vel::CartoKernel::PointsSelection;
using Vel::Geometries::GeoVectorT;
using Vel::Geometries::Point;

// Plain coordinate pairs that compare exactly and in order, so equality of two lists also covers
// the sequence of the points.
typedef std::vector<std::pair<double, double> > Places;

Places placesOf(const GeoVectorT<Point>& points)
{
    Places places;
    for (const Point& p : points)
        places.emplace_back(p.getX(), p.getY());
    return places;
}

// A 100 x 100 square face made of four arcs, one a side.
class SquareFace : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each arc starts where the one before ends and the last returns to (0, 0), so the four
        // close counterclockwise into a single face.
        m_topology = buildTopology({{{{0, 0}, {100, 0}}, 1, 0},
                                    {{{100, 0}, {100, 100}}, 2, 0},
                                    {{{100, 100}, {0, 100}}, 3, 0},
                                    {{{0, 100}, {0, 0}}, 4, 0}},
                                   Vel::Algorithm::kStepsAll);
        ASSERT_EQ(m_topology->getNetPolygonsSize(), 1u);
        // Points into the topology, so m_topology has to stay alive as long as m_face is used.
        m_face = m_topology->getNetPolygons()[0];
        ASSERT_EQ(m_face->getArcsSize(), 4u);
    }

    // Border points on the bottom side, inside points on a grid.
    static GeoVectorT<Point> borderThenInside(int border, int inside)
    {
        // Border points lie 0.5 above the bottom side, within the distance of 1.0 that run() sets;
        // up to ten of them fit on the side. Inside points fill rows of nine from (20, 20),
        // shifted by up to 0.9 in y: i = 10 gives (27, 27.6). Border points come first, so callers
        // can tell the two kinds apart by index.
        GeoVectorT<Point> points;
        for (int i = 0; i < border; ++i)
            points.push_back(Point(5.0 + 10.0 * i, 0.5));
        for (int i = 0; i < inside; ++i)
            points.push_back(Point(20.0 + 7.0 * (i % 9), 20.0 + 7.0 * (i / 9) + 0.3 * (i % 4)));
        return points;
    }

    // Runs one selection from scratch on the face and returns its points in result order. The true
    // passed to selectPoints has the points sorted into border and inside first. The check is an
    // EXPECT because a fatal ASSERT cannot be used in a function that returns a value.
    GeoVectorT<Point> run(const GeoVectorT<Point>& points, int type, double borderShare, double insideShare,
                          int selectionCount = 0, bool keyPoints = false) const
    {
        PointsSelection selection;
        selection.setTopoPolygon(m_face);
        selection.setSourcePoints(points);
        selection.setSelectionCountEpsilon(selectionCount);
        selection.setDistanceEpsilon(1.0);
        selection.setBorderSelectionPercentage(borderShare);
        selection.setInsideSelectionPercentage(insideShare);
        selection.setSelectKeyPointFlag(keyPoints);
        EXPECT_TRUE(selection.selectPoints(type, true));
        GeoVectorT<Point> result;
        selection.getSelectionResult(result);
        return result;
    }

    TopologyPtr m_topology;
    const Vel::Algorithm::NetPolygon* m_face = nullptr;
};

TEST_F(SquareFace, FewerPointsThanTheCountEpsilonAreAllKept)
{
    // 23 points in all: a count epsilon of 24 keeps them for every type, even type 3, which
    // otherwise drops inside points. At 23 the selection thins them, so the comparison is strict,
    // and a negative count keeps everything too.
    const GeoVectorT<Point> points = borderThenInside(3, 20);
    for (int type : {0, 1, 2, 3})
        EXPECT_EQ(placesOf(run(points, type, 0.2, 0.2, 24)), placesOf(points)) << "type " << type;
    EXPECT_NE(placesOf(run(points, 0, 0.2, 0.2, 23)), placesOf(points));
    EXPECT_EQ(placesOf(run(points, 0, 0.2, 0.2, -1)), placesOf(points));
}

TEST_F(SquareFace, BorderPointsComeFirstThenTheInsidePointsOfTheType)
{
    const Places points = placesOf(borderThenInside(6, 45));
    const Places border(points.begin(), points.begin() + 6);
    struct Case {
        int type;
        double insideShare;
        std::size_t minInside;
        std::size_t maxInside;
    };
    // Half of 45 is 22.5, so type 0 may keep 22 at most. For types 1 and 2 the bounds ask only
    // that some points stay and some go.
    const std::vector<Case> cases = {
        {0, 1.0, 45, 45},
        {0, 0.5, 1, 22},
        {1, 0.5, 1, 44},
        {2, 0.5, 1, 44},
        {2, 1.0, 45, 45},
        // Types 3 and above keep no inside point.
        {3, 0.5, 0, 0},
        {9, 1.0, 0, 0},
        // Shares outside (0, 1] keep none.
        {0, 0.0, 0, 0},
        {1, 1.2, 0, 0},
    };
    for (const Case& c : cases) {
        // The border share stays at 1.0, so all six border points are kept and any difference
        // between cases comes from the inside points.
        const Places result = placesOf(run(borderThenInside(6, 45), c.type, 1.0, c.insideShare));
        ASSERT_GE(result.size(), border.size()) << "type " << c.type;
        EXPECT_TRUE(std::equal(border.begin(), border.end(), result.begin())) << "type " << c.type;
        // The ASSERT_GE above keeps this unsigned subtraction from wrapping and the comparison
        // with the border points within the result.
        const std::size_t inside = result.size() - border.size();
        EXPECT_GE(inside, c.minInside) << "type " << c.type << " share " << c.insideShare;
        EXPECT_LE(inside, c.maxInside) << "type " << c.type << " share " << c.insideShare;
        // The search starts after the six border points, so a border point repeated among the
        // inside ones fails.
        for (std::size_t i = border.size(); i < result.size(); ++i)
            EXPECT_NE(std::find(points.begin() + 6, points.end(), result[i]), points.end());
    }
}

// Key points sit at the corners; B lies near the bottom and the left arc at
// once and must be taken once only.
TEST_F(SquareFace, BorderPointNearTwoArcsIsTakenOnce)
{
    GeoVectorT<Point> points;
    for (const Point& p : {Point(0.1, 0.1), Point(99.9, 0.1), Point(99.9, 99.9), Point(0.1, 99.9)})
        points.push_back(p);
    // 0.8 from the bottom side and 0.9 from the left one, both within the distance of 1.0.
    const Point b(0.9, 0.8);
    points.push_back(b);
    for (const Point& p : {Point(50, 0.5), Point(99.5, 50), Point(50, 99.5), Point(0.5, 50)})
        points.push_back(p);
    // A border share below 1 makes the selection place the points along the ring, where a point
    // near two arcs could come up twice; at share 1 the index list is kept without that step.
    const GeoVectorT<Point> result = run(points, 0, 0.9, 1.0, 0, true);
    std::map<std::pair<double, double>, int> counts;
    for (const Point& p : result)
        ++counts[std::make_pair(p.getX(), p.getY())];
    // A missing b reads as 0 here, so this catches a dropped point as well as a doubled one.
    EXPECT_EQ(counts[std::make_pair(b.getX(), b.getY())], 1);
    for (const auto& entry : counts)
        EXPECT_EQ(entry.second, 1) << entry.first.first << " " << entry.first.second;
    // The four corner points lead, in key point order.
    ASSERT_GE(result.size(), 4u);
    const Places places = placesOf(result);
    // Compared as sets: the four leading points must be the four corners, whatever their order
    // among themselves, and a repeated corner would leave the set too small.
    const std::set<std::pair<double, double> > leading(places.begin(), places.begin() + 4);
    const std::set<std::pair<double, double> > corners = {{0.1, 0.1}, {99.9, 0.1}, {99.9, 99.9}, {0.1, 99.9}};
    EXPECT_EQ(leading, corners);
}

// Index lists set by hand carry no border records: below share 1 no border
// point can be placed along the ring.
TEST_F(SquareFace, BorderIndicesWithoutClassification)
{
    const GeoVectorT<Point> points = borderThenInside(4, 0);
    Vel::Algorithm::AlgorithmVectorT<unsigned long long> indices;
    for (unsigned long long i = 0; i < 4; ++i)
        indices.push_back(i);
    struct Case {
        double share;
        std::size_t expected;
    };
    // 0.99 sits just under the limit to show that only a full share keeps all four; nearly full
    // shares are not rounded up.
    for (const Case& c : std::vector<Case>{{0.5, 0}, {0.99, 0}, {1.0, 4}}) {
        PointsSelection selection;
        selection.setTopoPolygon(m_face);
        selection.setSourcePoints(points);
        selection.setDistanceEpsilon(1.0);
        selection.setBorderSelectionPercentage(c.share);
        selection.setBorderPointIndices(indices);
        // With false, selectPoints works from the indices set above instead of sorting the points
        // itself.
        EXPECT_TRUE(selection.selectPoints(0, false));
        GeoVectorT<Point> result;
        selection.getSelectionResult(result);
        EXPECT_EQ(result.size(), c.expected) << "share " << c.share;

        // A copy owns its own polygon and lists.
        PointsSelection copy(selection);
        // The border indices outlive reset(), and the assigned object below still gets them.
        copy.reset();
        EXPECT_EQ(copy.getBorderPointIndices().size(), 4u);
        PointsSelection assigned;
        assigned = copy;
        // Only the source points are given again; the face comes with the assignment. Classifying
        // adds to the border list without clearing it, so the four copied indices and the four
        // found anew make 8.
        assigned.setSourcePoints(points);
        EXPECT_TRUE(assigned.selectPoints(0, true));
        EXPECT_EQ(assigned.getBorderPointIndices().size(), 8u);
    }
}

} // namespace
