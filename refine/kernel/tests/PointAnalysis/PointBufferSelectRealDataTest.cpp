// The Liechtenstein building centroids with 20 x 6 m labels at the first
// free of eight positions, the vertices of the primary roads reserved as
// restrict points.

#include <RefineKernel/PointAnalysis/PointBufferSelect.h>

#include "PointAnalysisTestSupport.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <set>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace PointBufferSelectRealDataTesting {
namespace {

#ifdef VEL_TEST_HAVE_SHAPELIB

using Geometries::Envelope;
using Geometries::Point;

// The vertices of the primary roads.
std::vector<Point> primaryRoadVertices()
{
    std::vector<Point> vertices;
    KernelTest::ShapeLayerReader roads(KernelTest::sharedDataFolder("liechtenstein"), "roads");
    // A missing layer gives an empty list, which the test turns into a skip.
    if (!roads.isOpen())
        return vertices;
    for (int i = 0; i < roads.count(); ++i) {
        if (roads.text(i, "highway") != "primary")
            continue;
        for (const KernelTest::OwnedGeometry& g : roads.linesOf(i)) {
            const auto* line = static_cast<const Geometries::LineString*>(g.get());
            // Vertices are taken as they come. Where two roads share an end point it is listed
            // twice, and both entries are later reserved.
            vertices.insert(vertices.end(), line->getPoints().begin(), line->getPoints().end());
        }
    }
    return vertices;
}

// The selected indices, modes and boxes run in parallel. The restrict boxes follow the ascending
// order of the restrict index set.
struct SelectionRun {
    std::vector<unsigned long long> selected;
    std::vector<unsigned char> modes;
    std::vector<Envelope> boxes;
    std::vector<Envelope> restrictBoxes;
    std::set<unsigned long long> restricts;
};

// Runs one selection with a selector of its own and copies out everything the test needs, so
// nothing in the result refers to the selector after it is destroyed.
SelectionRun selectLables(const std::vector<PointLable>& centroids, const std::vector<Point>& restricts)
{
    PointBufferSelect* select = PointBufferSelect::create();
    select->setMinDistance(20.0, 6.0);
    select->setProceeMode(PointBufferSelect::kEightPositionsMode);
    SelectionRun run;
    // Restrict points between the buildings, so that indices of both kinds
    // interleave.
    std::size_t next = 0;
    for (std::size_t i = 0; i < centroids.size(); ++i) {
        const unsigned long long index = select->addSrsPoint(Point(centroids[i].x, centroids[i].y));
        // The index returned by the add call ties the information to the point. It can differ from
        // i, because restrict points take indices in between.
        select->setPointInfo(index, static_cast<int>(centroids[i].prior), static_cast<int>(i % 3));
        select->setPointInfo2(index, 0, static_cast<int>(i));
        // One restrict point follows every fourth building, starting with the first: after i = 0,
        // 4, 8 and so on, until the list runs out.
        if (i % 4 == 0 && next < restricts.size())
            run.restricts.insert(select->addRestrictPoint(restricts[next++]));
    }
    // Adds the restrict points left over when the buildings ran out first, so none is missing from
    // the reservation.
    while (next < restricts.size())
        run.restricts.insert(select->addRestrictPoint(restricts[next++]));
    EXPECT_TRUE(select->process());
    for (const unsigned long long index : select->getResIndex()) {
        unsigned char mode = 0;
        // The box depends on the position chosen for the point, so the mode has to be fetched
        // before the envelope is computed.
        EXPECT_TRUE(select->getPointEnvelopeMode(index, mode));
        run.selected.push_back(index);
        run.modes.push_back(mode);
        run.boxes.push_back(select->cacEnvelope(index, mode));
        int first = -1;
        int second = -1;
        // Only the presence of the information is checked for each selected point; the values read
        // are not compared.
        EXPECT_TRUE(select->getPointInfo(index, first, second));
    }
    for (const unsigned long long index : run.restricts)
        run.restrictBoxes.push_back(select->cacEnvelope(index, 0));
    PointBufferSelect::destroy(select);
    return run;
}

// Closed boxes: touching counts, as in the selection.
bool realBoxesMeet(const Envelope& a, const Envelope& b)
{
    // Labels that merely share an edge count as meeting here, whereas boxesOverlap in the shared
    // test support allows such contact.
    return a.getMinX() <= b.getMaxX() && b.getMinX() <= a.getMaxX() && a.getMinY() <= b.getMaxY() &&
           b.getMinY() <= a.getMaxY();
}

TEST(PointBufferSelectRealDataTest, BuildingLabelsApartFromEachOtherAndTheRoads)
{
    const std::vector<PointLable> centroids = PointAnalysisTest::buildingLables(20.0, 6.0, 0.0);
    const std::vector<Point> restricts = primaryRoadVertices();
    // Both layers are needed: without roads the checks against reserved boxes would pass with
    // nothing to compare.
    if (centroids.empty() || restricts.empty())
        GTEST_SKIP() << "no Liechtenstein buildings or roads";

    const SelectionRun run = selectLables(centroids, restricts);
    ASSERT_FALSE(run.selected.empty());
    std::size_t offRight = 0;
    for (std::size_t i = 0; i < run.selected.size(); ++i) {
        // Restrict points only reserve space, so none of them may appear among the selected
        // indices.
        EXPECT_EQ(0u, run.restricts.count(run.selected[i])) << run.selected[i];
        offRight += run.modes[i] != 1 ? 1 : 0;
        // Starting at i + 1 compares each pair once and never a box with itself. The assertion is
        // fatal, so a broken selection stops at its first clash.
        for (std::size_t j = i + 1; j < run.selected.size(); ++j)
            ASSERT_FALSE(realBoxesMeet(run.boxes[i], run.boxes[j]))
                << "points " << run.selected[i] << " and " << run.selected[j];
        for (const Envelope& reserved : run.restrictBoxes)
            ASSERT_FALSE(realBoxesMeet(run.boxes[i], reserved)) << "point " << run.selected[i];
    }
    // The town is dense enough that many labels take another position than
    // the right, and many buildings find none.
    EXPECT_GT(offRight, 0u);
    EXPECT_LT(run.selected.size(), centroids.size());

    // The same input through a new selector must give the same indices in the same order, with the
    // same positions.
    const SelectionRun again = selectLables(centroids, restricts);
    EXPECT_EQ(run.selected, again.selected);
    EXPECT_EQ(run.modes, again.modes);
}

#else

// Keeps the test's name in builds without the shape reader, so it shows there as skipped instead
// of vanishing from the list.
TEST(PointBufferSelectRealDataTest, BuildingLabelsApartFromEachOtherAndTheRoads)
{
    GTEST_SKIP() << "built without shapelib";
}

#endif

} // namespace
} // namespace PointBufferSelectRealDataTesting
} // namespace RefineKernel
} // namespace Vel
