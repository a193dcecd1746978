/*
 * Checks the second mode of SkeletonLineRefPointInRecPolygon, which draws a centre line with at
 * most one bend through a polygon and copies a polygon that gets no line to a result polygon
 * layer. The fixture builds the layers, runs the op, releases the stores and reads the files back;
 * it returns the lines and leaves the copied polygons in m_unlined. How far a line leaves its
 * polygon is measured separately, by taking the polygon away from the line and adding up what
 * remains.
 */
#include "RefPointLayerSupport.h"

#include <Algorithm/geom/GeometryUtil.h>
#include <Geometries/GeometryDestroyer.h>
#include <GeosBridge/GeometryAlgo.h>
#include <StoreCore/LastError.h>

#include <memory>

namespace CartoOpsTests {
namespace {

using Vel::CartoKernel::SkeletonLineRefPointInRecPolygon;

typedef std::vector<std::pair<double, double>> SecondModeCorners;

const SecondModeCorners kSecondModeRectangle = {{0, 0}, {0, 20}, {100, 20}, {100, 0}};
// Two arms, 20 wide, meet at the origin. A straight line between the arm ends (10, 100) and (100,
// 10) would pass through (55, 55), which is outside, so a bend is needed.
const SecondModeCorners kSecondModeL = {{0, 0}, {0, 100}, {20, 100}, {20, 20}, {100, 20}, {100, 0}};
// Its long axis runs from the middle of the left side to the right end of
// the upper arm.
const SecondModeCorners kSecondModeC
    = {{0, 0}, {0, 100}, {100, 100}, {100, 80}, {20, 80}, {20, 20}, {100, 20}, {100, 0}};
// Two bends: no line with one bend stays inside.
const SecondModeCorners kSecondModeS = {{0, 0}, {100, 0}, {100, 60}, {20, 60}, {20, 80}, {100, 80}, {100, 100},
    {0, 100}, {0, 40}, {80, 40}, {80, 20}, {0, 20}};

// The length of the line outside the polygon once its ends are drawn in
// by 1 % of their end segments.
double secondModeOutside(const std::vector<std::pair<double, double>>& points, const SecondModeCorners& corners)
{
    std::vector<std::pair<double, double>> moved = points;
    // At least two points are needed, since the first and the last are each moved towards a
    // neighbour. The callers check the number of vertices first.
    const std::size_t n = moved.size();
    // The ends lie on the outline, where rounding alone could leave a tiny piece outside. A line
    // from (0, 10) to (100, 10) now starts at (1, 10).
    moved[0] = {points[0].first + 0.01 * (points[1].first - points[0].first),
        points[0].second + 0.01 * (points[1].second - points[0].second)};
    // In a line of two points the neighbour is the start already moved, so the end in the same
    // example goes from 100 to 99.01. In a bent line the neighbour is the bend, which stays where
    // it is.
    moved[n - 1] = {moved[n - 1].first + 0.01 * (moved[n - 2].first - moved[n - 1].first),
        moved[n - 1].second + 0.01 * (moved[n - 2].second - moved[n - 1].second)};
    Geometries::LineString* line = Geometries::GeometryFactory::createLineString();
    for (const auto& point : moved)
        line->appendPoint(point.first, point.second);
    std::unique_ptr<Geometries::Geometry, Geometries::GeometryDestroyer> shape(refPointPolygon(corners));
    // Takes over the line only after it is filled; difference below gets the plain pointers, and
    // both shapes are released on return.
    std::unique_ptr<Geometries::Geometry, Geometries::GeometryDestroyer> owned(line);
    std::unique_ptr<Geometries::Geometry, Geometries::GeometryDestroyer> outside(
        GeosBridge::GeometryAlgo::difference(line, shape.get()));
    Geometries::GeoVectorT<const Geometries::Geometry*> parts;
    // Without a result there are no parts, and the length returned is 0.
    if (outside != nullptr)
        Algorithm::GeometryUtil::getSingleGeometry(outside.get(), parts);
    double length = 0.0;
    // The remainder may come in several pieces; those that are not line strings add nothing to the
    // length.
    for (const Geometries::Geometry* part : parts)
        if (const auto* piece = dynamic_cast<const Geometries::LineString*>(part))
            length += piece->getLength();
    return length;
}

// A call of centreLines replaces m_unlined, so a test has to look at it before the next call.
class RefPointSecondModeTest : public RefPointLayerTest {
protected:
    // The centre lines of the polygons of each layer (one line and one
    // result polygon layer a polygon layer unless onePolygonLayer).
    std::vector<std::vector<ReadLine>> centreLines(const std::vector<std::vector<Geometries::Geometry*>>& layers,
        double ratio = 0.0, bool onePolygonLayer = false)
    {
        // These vectors own the stores while the layer lists below hold plain pointers to them, so
        // they must outlive the run of the op.
        std::vector<StorePtr> polygons;
        std::vector<StorePtr> lines;
        std::vector<StorePtr> unlined;
        SkeletonLineRefPointInRecPolygon::LayerList polygonList;
        SkeletonLineRefPointInRecPolygon::LayerList lineList;
        SkeletonLineRefPointInRecPolygon::LayerList unlinedList;
        for (std::size_t i = 0; i < layers.size(); ++i) {
            const std::string n = std::to_string(i);
            polygons.push_back(refPointShapes("polygons" + n, layers[i]));
            lines.push_back(layer("lines" + n, Geometries::GeometryType_LineString));
            polygonList.push_back(polygons.back().get());
            lineList.push_back(lines.back().get());
            // With onePolygonLayer only the first round adds a result polygon layer: three polygon
            // layers then come with three line layers but a single layer for the polygons without
            // a line.
            if (!onePolygonLayer || i == 0) {
                unlined.push_back(layer("unlined" + n, Geometries::GeometryType_Polygon));
                unlinedList.push_back(unlined.back().get());
            }
        }
        SkeletonLineRefPointInRecPolygon op;
        op.setRecPolygonLayer(polygonList);
        op.setResLineLayer(lineList);
        op.setResPolygonLayer(unlinedList);
        // This makes process() take the second mode; the last test calls process2() directly
        // instead.
        op.setModeStyle(SkeletonLineRefPointInRecPolygon::kSecondMode);
        op.setReduceRatio(ratio);
        EXPECT_TRUE(op.process()) << Vel::StoreCore::LastError::text();
        std::vector<std::vector<ReadLine>> written;
        m_unlined.clear();
        for (std::size_t i = 0; i < lines.size(); ++i) {
            // Released one by one before reading, as the file is opened again by its path.
            lines[i].reset();
            written.push_back(readLines(path("lines" + std::to_string(i) + ".shp"), "code"));
        }
        for (std::size_t i = 0; i < unlined.size(); ++i) {
            unlined[i].reset();
            m_unlined.push_back(readFeatures(path("unlined" + std::to_string(i) + ".shp")));
        }
        return written;
    }
    // One entry for each result polygon layer of the last run, so a single entry when all polygon
    // layers share one.
    std::vector<std::vector<ReadFeature>> m_unlined;
};

TEST_F(RefPointSecondModeTest, StraightOrOnceBentLinesInsideOrNone)
{
    struct Case {
        const char* name;
        SecondModeCorners corners;
        double ratio;
        std::size_t vertices;  // 0: no line
        bool leaves;           // the line may leave the polygon a little
    };
    // The ratio is the share of the straight line's outside length that a bent line may still have
    // outside. In the C, a straight line from (0, 50) to (100, 90) leaves at (20, 58) and comes
    // back at (75, 80), about 59 outside, so a ratio of 0.2 would allow about 12.
    const Case cases[] = {
        {"rectangle: its long axis", kSecondModeRectangle, 0.0, 2, false},
        {"L: bent inside", kSecondModeL, 0.0, 3, false},
        {"C: bent inside", kSecondModeC, 0.0, 3, false},
        {"C, ratio 0.2: the first bend within a fifth", kSecondModeC, 0.2, 3, true},
        {"S: none", kSecondModeS, 0.0, 0, false},
    };
    for (const Case& c : cases) {
        const std::vector<std::vector<ReadLine>> written = centreLines({{refPointPolygon(c.corners)}}, c.ratio);
        ASSERT_EQ(written[0].size(), c.vertices == 0 ? 0u : 1u) << c.name;
        // The polygons without a line are copied, the others not.
        EXPECT_EQ(m_unlined[0].size(), c.vertices == 0 ? 1u : 0u) << c.name;
        if (c.vertices == 0)
            continue;
        const ReadLine& line = written[0][0];
        ASSERT_EQ(line.points.size(), c.vertices) << c.name;
        EXPECT_EQ(line.height, 1.0) << c.name;
        const double outside = secondModeOutside(line.points, c.corners);
        if (c.leaves) {
            // The straight line between the same two ends is the measure for the limit, with its
            // ends drawn in the same way.
            const double straight = secondModeOutside({line.points.front(), line.points.back()}, c.corners);
            // Something must be outside, otherwise the case would not show that the ratio lets an
            // earlier bend through.
            EXPECT_GT(outside, 0.0) << c.name;
            EXPECT_LE(outside, 0.2 * straight) << c.name;
        } else {
            EXPECT_NEAR(outside, 0.0, 1e-9) << c.name;
        }
        std::filesystem::remove_all(m_folder);
        std::filesystem::create_directory(m_folder);
    }
    const std::vector<std::vector<ReadLine>> axis = centreLines({{refPointPolygon(kSecondModeRectangle)}});
    ASSERT_EQ(axis[0].size(), 1u);
    const auto& a = axis[0][0].points.front();
    const auto& b = axis[0][0].points.back();
    // The long axis lies halfway up the 20 high rectangle, from (0, 10) to (100, 10). Minimum and
    // maximum are used because either end may come first.
    EXPECT_NEAR(std::min(a.first, b.first), 0.0, 1e-9);
    EXPECT_NEAR(std::max(a.first, b.first), 100.0, 1e-9);
    EXPECT_NEAR(a.second, 10.0, 1e-9);
    EXPECT_NEAR(b.second, 10.0, 1e-9);
}

TEST_F(RefPointSecondModeTest, PartsLinedOneByOneUnlinedPolygonsOfEveryLayerToTheOnePolygonLayer)
{
    Geometries::MultiPolygon* both = Geometries::GeometryFactory::createMultiPolygon();
    both->addGeometry(refPointPolygon(kSecondModeRectangle), true);
    Geometries::Polygon* l = refPointPolygon(kSecondModeL);
    // Moves the L to x from 200 to 300, clear of the rectangle, which ends at 100. The closing
    // point moves with the other corners, so the ring stays closed.
    for (Geometries::Point& corner : l->getExteriorRing()->getPoints())
        corner = Geometries::Point(corner.getX() + 200.0, corner.getY());
    both->addGeometry(l, true);
    const std::vector<std::vector<ReadLine>> written = centreLines(
        {{both, refPointPolygon(kSecondModeS)}, {refPointPolygon(kSecondModeS)}, {refPointPolygon(kSecondModeS)}},
        0.0, true);
    ASSERT_EQ(written.size(), 3u);
    ASSERT_EQ(written[0].size(), 2u);
    // Both lines carry code 1, the code of the multipolygon they come from, as its parts have no
    // code of their own.
    EXPECT_EQ(written[0][0].height, 1.0);
    EXPECT_EQ(written[0][1].height, 1.0);
    EXPECT_TRUE(written[1].empty());
    EXPECT_TRUE(written[2].empty());
    ASSERT_EQ(m_unlined.size(), 1u);
    ASSERT_EQ(m_unlined[0].size(), 3u);
    // The S shapes in layer order: the second of the first layer, then the
    // first of each other layer.
    EXPECT_EQ(codes(m_unlined[0]), (std::vector<double>{2, 1, 1}));
}

TEST_F(RefPointSecondModeTest, TooFewResultLineLayersDoNothingAndSayWhy)
{
    StorePtr first = refPointShapes("first", {refPointPolygon(kSecondModeRectangle)});
    StorePtr second = refPointShapes("second", {refPointPolygon(kSecondModeRectangle)});
    StorePtr lines = layer("lines", Geometries::GeometryType_LineString);
    SkeletonLineRefPointInRecPolygon op;
    // Two polygon layers but one line layer: the op must refuse before it writes anything.
    op.setRecPolygonLayer(refPointLayers({first.get(), second.get()}));
    op.setResLineLayer(refPointLayers({lines.get()}));
    op.setModeStyle(SkeletonLineRefPointInRecPolygon::kSecondMode);
    Vel::StoreCore::LastError::clear();
    EXPECT_FALSE(op.process2());
    EXPECT_TRUE(Vel::StoreCore::LastError::has());
    lines.reset();
    // Not even the first polygon layer, which does have a line layer, may have been worked on.
    EXPECT_TRUE(readLines(path("lines.shp"), "code").empty());
}

} // namespace
} // namespace CartoOpsTests
