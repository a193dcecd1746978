// Thinning the step lines of a stairs polygon evenly along the stairs.

#include <CartoKernel/point/StairsLineExtraction.h>

#include "support/OwnedGeometry.h"

#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using Vel::Algorithm::AlgorithmVectorT;
using Vel::CartoKernel::StairsLineExtraction;
using Vel::Geometries::Geometry;
using Vel::Geometries::GeometryFactory;
using Vel::Geometries::GeoVectorT;
using Vel::Geometries::Point;
using Vel::KernelTest::makePolygon;
using Vel::KernelTest::OwnedGeometry;
using Vel::KernelTest::OwnedPolygon;

OwnedGeometry segment(double x1, double y1, double x2, double y2)
{
    GeoVectorT<Point> points;
    points.push_back(Point(x1, y1));
    points.push_back(Point(x2, y2));
    return OwnedGeometry(GeometryFactory::createLineString(points));
}

// A 110 x 10 rectangle crossed by ten vertical steps at x = 10, 20, ... 100
// (line i at x = 100 - 10 i, so the list runs against the outline).
class StairsLines : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_polygon = makePolygon({{0, 0}, {110, 0}, {110, 10}, {0, 10}});
        for (int i = 0; i < 10; ++i)
            m_lines.push_back(segment(100 - 10 * i, -1, 100 - 10 * i, 11));
    }

    std::set<unsigned long long> select(double share, bool& ok, const OwnedGeometry* extra = nullptr,
                                        double bufferLength = -1.0) const
    {
        GeoVectorT<Geometry*> lines;
        for (const OwnedGeometry& line : m_lines)
            lines.push_back(line.get());
        if (extra != nullptr)
            lines.push_back(extra->get());
        StairsLineExtraction extraction;
        extraction.setSelectPercentage(share);
        if (bufferLength >= 0.0)
            extraction.setBufferLength(bufferLength);
        extraction.setStairsLines(lines);
        extraction.setStairsPolygon(m_polygon.get());
        ok = extraction.selectStairsLines();
        AlgorithmVectorT<unsigned long long> result;
        extraction.getSelectResult(result);
        std::set<unsigned long long> kept(result.begin(), result.end());
        EXPECT_EQ(kept.size(), result.size());
        return kept;
    }

    OwnedPolygon m_polygon;
    std::vector<OwnedGeometry> m_lines;
};

TEST_F(StairsLines, SharesAndPlacements)
{
    const std::set<unsigned long long> all = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    // Touches the top side from outside: the first collection fails.
    const OwnedGeometry touching = segment(55, 20, 55, 10);
    // Wholly outside, right of line 0 or left of line 9.
    const OwnedGeometry right = segment(130, -1, 130, 11);
    const OwnedGeometry left = segment(-20, -1, -20, 11);
    struct Case {
        std::string name;
        double share;
        const OwnedGeometry* extra;
        double bufferLength;
        bool ok;
        std::set<unsigned long long> expected;
    };
    const std::vector<Case> cases = {
        {"share 0", 0.0, nullptr, -1, true, {}},
        {"share 1", 1.0, nullptr, -1, true, all},
        {"share 1.5", 1.5, nullptr, -1, false, {}},
        {"negative share", -0.2, nullptr, -1, false, {}},
        // The ordered list runs from line 0 to line 9 along the outline;
        // positions 1, 3, 5, 7, 9 with 0.5 and 1, 4, 8 with 0.3.
        {"share 0.5", 0.5, nullptr, -1, true, {1, 3, 5, 7, 9}},
        {"share 0.3", 0.3, nullptr, -1, true, {1, 4, 8}},
        // Line 10 goes before line 0 (list 10, 0, 1, ... 9) or after line 9.
        {"outside right", 0.5, &right, -1, true, {0, 2, 4, 6, 8}},
        {"outside left", 0.5, &left, -1, true, {1, 3, 5, 7, 9}},
        {"touching, no shrinking", 0.5, &touching, 0.0, false, {}},
    };
    for (const Case& c : cases) {
        bool ok = false;
        const std::set<unsigned long long> kept = select(c.share, ok, c.extra, c.bufferLength);
        EXPECT_EQ(ok, c.ok) << c.name;
        EXPECT_EQ(kept, c.expected) << c.name;
    }
    // The second collection runs on the polygon shrunk by 0.1, which the
    // touching line misses; it lies as far from line 0 as from line 9 and
    // is dropped. Where the shrunk outline starts decides the direction of
    // the list, so every second line is kept, from one end or the other.
    bool ok = false;
    const std::set<unsigned long long> kept = select(0.5, ok, &touching);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(kept == std::set<unsigned long long>({1, 3, 5, 7, 9}) ||
                kept == std::set<unsigned long long>({0, 2, 4, 6, 8}));
}

// A T-shaped polygon with two steps in each arm: each arm's outer step
// ends a flight (three turns), and each flight is thinned on its own from
// its outer end inwards.
TEST(StairsLineFlights, EachArmIsThinnedOnItsOwn)
{
    const OwnedPolygon polygon =
        makePolygon({{0, 100}, {140, 100}, {140, 0}, {160, 0}, {160, 100}, {300, 100}, {300, 120}, {0, 120}});
    std::vector<OwnedGeometry> owned;
    owned.push_back(segment(20, 99, 20, 121));
    owned.push_back(segment(40, 99, 40, 121));
    owned.push_back(segment(260, 99, 260, 121));
    owned.push_back(segment(280, 99, 280, 121));
    owned.push_back(segment(139, 20, 161, 20));
    owned.push_back(segment(139, 40, 161, 40));
    GeoVectorT<Geometry*> lines;
    for (const OwnedGeometry& line : owned)
        lines.push_back(line.get());
    StairsLineExtraction extraction;
    extraction.setSelectPercentage(0.5);
    extraction.setStairsLines(lines);
    extraction.setStairsPolygon(polygon.get());
    ASSERT_TRUE(extraction.selectStairsLines());
    AlgorithmVectorT<unsigned long long> result;
    extraction.getSelectResult(result);
    EXPECT_EQ(std::set<unsigned long long>(result.begin(), result.end()), std::set<unsigned long long>({1, 2, 5}));
    EXPECT_EQ(result.size(), 3u);
}

TEST_F(StairsLines, MissingInputFails)
{
    StairsLineExtraction extraction;
    extraction.setSelectPercentage(0.5);
    EXPECT_FALSE(extraction.selectStairsLines());
    GeoVectorT<Geometry*> lines;
    lines.push_back(m_lines[0].get());
    extraction.setStairsLines(lines);
    EXPECT_FALSE(extraction.selectStairsLines());
    extraction.setStairsPolygon(m_polygon.get());
    extraction.reset();
    EXPECT_FALSE(extraction.selectStairsLines());
}

} // namespace
