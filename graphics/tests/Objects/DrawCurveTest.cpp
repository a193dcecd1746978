/*
 * Checks how cubic Bezier chains and spline curves are edited, hit, cloned and rendered. Helpers
 * turn a list of locations into a probe object, and curveVertices reads the vertices back through
 * getPoint, so a test can compare whole chains before and after an edit. Insertion depends on
 * state kept in the object: hitOutline must first find a curve point and report its segment, and
 * insertPoint then splits that segment once. Vertices 0, 3, 6 and so on are anchors; the two
 * between neighbouring anchors are control points, the arms of the anchor beside them.
 */
#include "ObjectTestSupport.h"

#include <GraphicsKit/Objects/DrawBezier.h>
#include <GraphicsKit/Objects/DrawCurve.h>

#include <Geometries/GeometryFactory.h>
#include <Geometries/Polygon.h>

#include <gtest/gtest.h>

#include <vector>

using namespace ObjectCheck;
using Vel::Geometries::GeometryFactory;
using Vel::Geometries::LineString;

namespace {

// The using-declaration gives draw public access on the probe, so a test can call it directly.
struct BezierProbe : DrawBezier {
    using DrawBezier::draw;
};
struct BezierClosedProbe : DrawBezierClosed {};
struct CurveProbe : DrawCurve {
    CurveProbe(const Point& a, const Point& b) : DrawCurve(a, b) {}
};

LineString* curveChain(const std::vector<Location>& points)
{
    LineString* line = GeometryFactory::createLineString();
    for (const Location& p : points)
        line->appendPoint(p.x, p.y);
    return line;
}

// The type test is an ordinary if, so both branches must compile for either probe. An open chain
// becomes a line string, a closed one a polygon ring that takes the points as given; no closing
// vertex is added here.
template <class T>
ObjectPtr<T> curveBezier(const std::vector<Location>& points)
{
    ObjectPtr<T> object(new T());
    if (std::is_same<T, BezierClosedProbe>::value) {
        Vel::Geometries::GeoVectorT<Point> ring;
        for (const Location& p : points)
            ring.push_back(Point(p.x, p.y));
        object->setGeometry(GeometryFactory::createPolygon(GeometryFactory::createLinearRing(ring), true), true);
    } else {
        object->setGeometry(curveChain(points), true);
    }
    return object;
}

// getPoint answers x = -999999.0 past the last vertex, and that exact value is the loop's one way
// out. A chain under test must therefore not contain a vertex with that x.
std::vector<Location> curveVertices(const DrawObject& object)
{
    std::vector<Location> out;
    for (int i = 0;; ++i) {
        const Location p = object.getPoint(i, 0, 0, false);
        if (p.x == -999999.0)
            return out;
        out.push_back(p);
    }
}

// ASSERT_EQ returns from this helper, not from the calling test. It still keeps the loop from
// indexing past the end of got when the sizes differ.
void curveExpectNear(const std::vector<Location>& want, const std::vector<Location>& got)
{
    ASSERT_EQ(want.size(), got.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_NEAR(want[i].x, got[i].x, 1e-9) << i;
        EXPECT_NEAR(want[i].y, got[i].y, 1e-9) << i;
    }
}

// One segment, whose point at t = 0.5 is (5, 7.5): x = (0 + 3*0 + 3*10 + 10) / 8 and y = (0 + 3*10
// + 3*10 + 0) / 8.
const std::vector<Location> kCurveArch = {{0, 0}, {0, 10}, {10, 10}, {10, 0}};
const std::vector<Location> kCurveSeven = {{0, 0}, {0, 10}, {10, 10}, {10, 0}, {10, -10}, {20, -10}, {20, 0}};

class DrawCurveTest : public ObjectFixture {
protected:
    // gtest calls the most derived SetUp, so the base fixture is prepared only because it is
    // called here.
    void SetUp() override
    {
        ObjectFixture::SetUp();
        poolOff();
    }
};

// The expected chains follow from mapping an index to its anchor by (index + 1) / 3 * 3: vertices
// 2, 3 and 4 all give 3, so each of them drops vertices 2 to 4. At an end, the anchor goes with
// the two controls next to it, so what remains again starts and ends on an anchor. The single
// segment of kCurveArch is refused, as nothing drawable would remain.
TEST_F(DrawCurveTest, RemovePointTakesTheOwningAnchorAndItsArms)
{
    struct Case {
        std::vector<Location> chain;
        int index;
        // 0 when the point was removed, -1 when the call was refused and the chain must stay as it
        // was.
        int answer;
        std::vector<Location> after;
    };
    const std::vector<Location> six(kCurveSeven.begin(), kCurveSeven.end() - 1);
    const std::vector<Case> cases = {
        {kCurveArch, 0, -1, kCurveArch},
        {kCurveSeven, 2, 0, {{0, 0}, {0, 10}, {20, -10}, {20, 0}}},
        {kCurveSeven, 3, 0, {{0, 0}, {0, 10}, {20, -10}, {20, 0}}},
        {kCurveSeven, 4, 0, {{0, 0}, {0, 10}, {20, -10}, {20, 0}}},
        {kCurveSeven, 1, 0, {{10, 0}, {10, -10}, {20, -10}, {20, 0}}},
        {kCurveSeven, 6, 0, {{0, 0}, {0, 10}, {10, 10}, {10, 0}}},
        {kCurveSeven, 7, -1, kCurveSeven},
        // Not 3m + 1 long: vertex 5's anchor would be the missing vertex 6.
        {six, 5, -1, six},
    };
    for (const Case& k : cases) {
        auto b = curveBezier<BezierProbe>(k.chain);
        EXPECT_EQ(k.answer, b->removePoint(k.index, 0, 0)) << k.index;
        EXPECT_EQ(k.after, curveVertices(*b)) << k.index;
    }
}

TEST_F(DrawCurveTest, OutlineHitSplitsTheSegmentAndInsertKeepsTheShape)
{
    auto b = curveBezier<BezierProbe>(kCurveArch);
    // No hit has set the split points yet.
    EXPECT_EQ(-1, b->insertPoint(0, 0, 0, 0, 0, true));
    EXPECT_EQ(kCurveArch, curveVertices(*b));

    DrawObject* hit = nullptr;
    Location at;
    int point = 0, ring = 0, part = 0;
    // The target is the arch's exact point at t = 0.5, so even a tolerance of 1e-6 finds it.
    ASSERT_EQ(0, b->hitOutline(hit, Location(5, 7.5), at, point, ring, part, 1e-6, false, false));
    EXPECT_EQ(b.get(), hit);
    EXPECT_EQ(0, point);
    EXPECT_NEAR(5.0, at.x, 1e-9);
    EXPECT_NEAR(7.5, at.y, 1e-9);
    // A split of another segment than the hit one is refused.
    EXPECT_EQ(-1, b->insertPoint(0, 0, 3, 0, 0, true));
    ASSERT_EQ(0, b->insertPoint(0, 0, point, ring, part, true));
    // Halving the control polygon's sides gives (0, 5), (5, 10), (10, 5); halving again gives
    // (2.5, 7.5), (7.5, 7.5); the last halving gives the new anchor (5, 7.5). The old controls are
    // replaced, so four vertices become seven.
    curveExpectNear({{0, 0}, {0, 5}, {2.5, 7.5}, {5, 7.5}, {7.5, 7.5}, {10, 5}, {10, 0}}, curveVertices(*b));
    // The split points are spent by the insert.
    EXPECT_EQ(-1, b->insertPoint(0, 0, point, ring, part, true));

    // The second segment of a seven-vertex chain, mirrored below the axis.
    auto seven = curveBezier<BezierProbe>(kCurveSeven);
    ASSERT_EQ(0, seven->hitOutline(hit, Location(15, -7.5), at, point, ring, part, 1e-6, false, false));
    // A segment is named by the index of its first vertex, so the second one answers 3, not 1.
    EXPECT_EQ(3, point);
    ASSERT_EQ(0, seven->insertPoint(0, 0, point, ring, part, false));
    curveExpectNear({{0, 0}, {0, 10}, {10, 10}, {10, 0}, {10, -5}, {12.5, -7.5}, {15, -7.5}, {17.5, -7.5},
                     {20, -5}, {20, 0}},
                    curveVertices(*seven));
}

TEST_F(DrawCurveTest, OnlySampledCurvePointsAreOutlineHits)
{
    auto b = curveBezier<BezierProbe>(kCurveArch);
    DrawObject* hit = nullptr;
    Location at;
    int point = 0, ring = 0, part = 0;
    // Inside the control box, 1.5 above the curve's top.
    EXPECT_EQ(-1, b->hitOutline(hit, Location(5, 9), at, point, ring, part, 1.0, false, false));
    EXPECT_EQ(-1, point);
    // A failed hit leaves no split to insert.
    EXPECT_EQ(-1, b->insertPoint(0, 0, 0, 0, 0, true));
    // Here the distance to the top at (5, 7.5) is 0.5, within the tolerance of 1.0.
    EXPECT_EQ(0, b->hitOutline(hit, Location(5, 8), at, point, ring, part, 1.0, false, false));
}

TEST_F(DrawCurveTest, AnchorsDragTheirArmsAndControlsMoveAlone)
{
    struct Case {
        int index;
        std::vector<int> moved;
    };
    // movePoint takes an absolute target, while the expected chain applies the resulting offset
    // (1, 2) to the listed vertices. An end anchor has one arm, an inner anchor two.
    for (const Case& k : std::vector<Case>{{3, {2, 3, 4}}, {4, {4}}, {0, {0, 1}}, {6, {5, 6}}}) {
        auto b = curveBezier<BezierProbe>(kCurveSeven);
        const Location from = kCurveSeven[k.index];
        ASSERT_EQ(0, b->movePoint(from.x + 1, from.y + 2, k.index, 0, 0)) << k.index;
        std::vector<Location> want = kCurveSeven;
        for (int i : k.moved)
            want[i] = Location(want[i].x + 1, want[i].y + 2);
        EXPECT_EQ(want, curveVertices(*b)) << k.index;
    }

    // First and last vertex coincide, so vertices 1 and 5 are the two arms of one joint. Moving
    // vertex 0 by (1, 2) must also take vertex 5 from (0, -10) to (1, -8).
    const std::vector<Location> loop = {{0, 0}, {0, 10}, {10, 10}, {10, 0}, {10, -10}, {0, -10}, {0, 0}};
    auto closed = curveBezier<BezierClosedProbe>(loop);
    EXPECT_EQ(DrawObjectType_BezierClosed, closed->getType());
    ASSERT_EQ(0, closed->movePoint(1, 2, 0, 0, 0));
    EXPECT_EQ((std::vector<Location>{{1, 2}, {1, 12}, {10, 10}, {10, 0}, {10, -10}, {1, -8}, {1, 2}}),
              curveVertices(*closed));
    // The ring's last vertex is the same joint.
    ASSERT_EQ(0, closed->movePoint(0, 0, 6, 0, 0));
    EXPECT_EQ(loop, curveVertices(*closed));
}

TEST_F(DrawCurveTest, ClosedChainHitsItsStraightClosingSide)
{
    // Stops at its last anchor: the path closes from (10, 0) to (0, 0).
    auto closed = curveBezier<BezierClosedProbe>(kCurveArch);
    DrawObject* hit = nullptr;
    Location at;
    int point = 0, ring = 0, part = 0;
    // The curve meets y = 0 just at its two ends, so (5, 0) can match nothing but the closing
    // side.
    ASSERT_EQ(0, closed->hitOutline(hit, Location(5, 0), at, point, ring, part, 0.01, false, false));
    EXPECT_EQ(3, point);
    ASSERT_EQ(0, closed->insertPoint(0, 0, point, ring, part, true));
    const std::vector<Location> got = curveVertices(*closed);
    ASSERT_EQ(7u, got.size());
    // The straight side becomes a segment with its controls on its ends: vertex 4 repeats the
    // anchor (10, 0), vertex 5 the new anchor 6.
    EXPECT_EQ(Location(10, 0), got[4]);
    EXPECT_NEAR(5.0, got[6].x, 0.01);
    EXPECT_EQ(got[5], got[6]);
}

TEST_F(DrawCurveTest, CloneStartsWithoutAHitAndKindsAnswerTheirCodes)
{
    auto b = curveBezier<BezierProbe>(kCurveSeven);
    DrawObject* hit = nullptr;
    int ring = 0, part = 0;
    // The return value is the index of the vertex hit, and the object also records it for
    // getHitPointIndex.
    ASSERT_EQ(3, b->hitTest(hit, ring, part, Location(10, 0), 0.5, false, true));
    EXPECT_EQ(3, b->getHitPointIndex());
    EXPECT_EQ(0, b->getHitGeometryIndex());
    ObjectPtr<DrawObject> copy(b->clone());
    auto* bezier = dynamic_cast<DrawBezier*>(copy.get());
    ASSERT_NE(nullptr, bezier);
    EXPECT_EQ(-1, bezier->getHitPointIndex());
    EXPECT_EQ(-1, bezier->getHitRingIndex());
    EXPECT_EQ(kCurveSeven, curveVertices(*copy));

    auto closed = curveBezier<BezierClosedProbe>(kCurveSeven);
    ObjectPtr<DrawObject> closedCopy(closed->clone());
    EXPECT_EQ(DrawObjectType_BezierClosed, closedCopy->getType());
    CurveProbe curve(Point(0, 0), Point(10, 0));
    ObjectPtr<DrawObject> curveCopy(curve.clone());
    EXPECT_EQ(DrawObjectType_Curve, curveCopy->getType());
    // Three vertices are too few for one segment.
    auto shortChain = curveBezier<BezierProbe>({{0, 0}, {1, 1}, {2, 0}});
    EXPECT_FALSE(shortChain->isValid());
    EXPECT_TRUE(b->isValid());
}

TEST_F(DrawCurveTest, RenderedBezierPassesThroughItsMidpointNotItsControls)
{
    // Declared before the object that is given its address, so it is destroyed after that object.
    FlipView view;
    auto b = curveBezier<BezierProbe>({{10, 10}, {10, 90}, {90, 90}, {90, 10}});
    b->setTransformClientImpl(&view);
    b->setGraphicsProperties(pixelStyle(PaintCheck::kBlue, 2.0), true);
    ContextPtr c = PaintCheck::sharpContext(100, 100);
    b->draw(c.get());
    RenderCheck::keepRender(c.get());
    // t = 0.5 lies at (50, 70): pixel row 30.
    EXPECT_GT(RenderCheck::inkCount(c.get(), 48, 28, 52, 32), 0);
    // The controls (10, 90) and (90, 90) fall on pixels (10, 10) and (90, 10). Neither they nor
    // the middle of the line between them may carry ink.
    EXPECT_EQ(0, RenderCheck::inkCount(c.get(), 5, 5, 15, 15));
    EXPECT_EQ(0, RenderCheck::inkCount(c.get(), 85, 5, 95, 15));
    EXPECT_EQ(0, RenderCheck::inkCount(c.get(), 40, 5, 60, 20));
}

TEST_F(DrawCurveTest, TwoVertexCurveDrawsStraightAndKeepsItsVertexBox)
{
    FlipView view;
    CurveProbe curve(Point(10, 50), Point(90, 50));
    curve.setTransformClientImpl(&view);
    curve.setGraphicsProperties(pixelStyle(PaintCheck::kBlue, 2.0), true);
    ContextPtr c = PaintCheck::sharpContext(100, 100);
    curve.draw(c.get());
    RenderCheck::keepRender(c.get());
    const RenderCheck::InkBox box = RenderCheck::inkBox(c.get());
    // The line is 80 units long and 2 wide; the bounds leave a little room for how its edges and
    // ends are rasterised.
    EXPECT_LE(box.height(), 3);
    EXPECT_GE(box.width(), 78);

    // Through three vertices the spline bulges, the extent stays the box.
    CurveProbe bent(Point(10, 10), Point(50, 80));
    static_cast<LineString*>(bent.getGeometry())->appendPoint(90, 10);
    const Extent e = bent.getExtent();
    EXPECT_EQ(80.0, e.getMaxY());
    EXPECT_EQ(10.0, e.getMinY());
}

} // namespace
