// The adjoining zone among many sources.

#include <RefineKernel/PolygonAnalysis/MultiPolygonAdjoinRecognize.h>

#include "AdjoinTestSupport.h"

#include <Algorithm/triangulate/TriTopoPolygon.h>
#include <Geometries/Point.h>
#include <GeosBridge/GeometryAlgo.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace {

using AdjoinTest::box;
using Algorithm::TriTopoPolygon;

// Measures the gap zone among several polygons at once and checks that the figures agree with the
// triangles they come from. multiAdjoinOf builds a recognizer from yardBuildings, the first test
// runs it and compares its totals with sums taken by the two triangle helpers, and the second
// expects a refusal that leaves no results. Settings and sources go in before process(), and the
// lists, areas and geometry are read after it. The smart pointer here returns the object through
// the class's own destroy().
struct MultiAdjoinRelease {
    void operator()(MultiPolygonAdjoinRecognize* object) const { MultiPolygonAdjoinRecognize::destroy(object); }
};
typedef std::unique_ptr<MultiPolygonAdjoinRecognize, MultiAdjoinRelease> MultiAdjoinPtr;

// The true passed with each source hands the polygon over, so callers must not free what they put
// in the vector. The density defaults to 0.
MultiAdjoinPtr multiAdjoinOf(const std::vector<Geometries::Polygon*>& sources, double w, std::uint64_t mode = 0,
                 double density = 0)
{
    MultiAdjoinPtr multi(MultiPolygonAdjoinRecognize::create());
    multi->setMaxBufferWidth(w);
    multi->setDensityThreshold(density);
    multi->setProcessMode(mode);
    for (Geometries::Polygon* source : sources)
        multi->addSrsPolygon(source, true);
    return multi;
}

// The node attribute size is read as the number of sources a triangle touches: 3 where gaps meet,
// 2 inside a plain gap. The pointers found are borrowed from the list and nobody here frees them.
std::vector<const TriTopoPolygon*> threeSourceTriangles(const MultiPolygonAdjoinRecognize::TriangleList& triangles)
{
    std::vector<const TriTopoPolygon*> found;
    for (const TriTopoPolygon* triangle : triangles)
        if (triangle->getNodeAttributeSize() == 3)
            found.push_back(triangle);
    return found;
}

double twoSourceTriangleArea(const MultiPolygonAdjoinRecognize::TriangleList& triangles)
{
    double area = 0;
    for (const TriTopoPolygon* triangle : triangles)
        if (triangle->getNodeAttributeSize() == 2)
            area += triangle->getArea();
    return area;
}

// Two buildings side by side under a third, 2 apart everywhere: the
// corner where the three gaps meet is a three-source triangle.
std::vector<Geometries::Polygon*> yardBuildings()
{
    // The upright gap is x 10 to 12 for y 0 to 10, the level one y 10 to 12 for x 0 to 22. They
    // meet at x 10 to 12 just under the third box.
    return {box(0, 0, 10, 10), box(12, 0, 22, 10), box(0, 12, 22, 22)};
}

TEST(MultiPolygonAdjoinRecognize, YardOfThreeBuildings)
{
    MultiAdjoinPtr multi = multiAdjoinOf(yardBuildings(), 2, MultiPolygonAdjoinRecognize::kBuildBridgeGeometry);
    ASSERT_TRUE(multi->process());
    MultiPolygonAdjoinRecognize::TriangleList bridges;
    MultiPolygonAdjoinRecognize::TriangleList chosen;
    multi->getBridgeTriangles(bridges);
    multi->getTrueBridgeTriangles(chosen);
    const std::vector<const TriTopoPolygon*> corner = threeSourceTriangles(bridges);
    // Without a corner triangle the loops below would run over nothing and pass.
    ASSERT_FALSE(corner.empty());
    // The corner triangles are bridges and part of the bridge geometry but
    // measure nothing: the bridge area is that of the two-source ones, the
    // width the gap.
    EXPECT_NEAR(multi->getBridgeArea(), twoSourceTriangleArea(bridges), 1e-9);
    EXPECT_NEAR(multi->getWidth(), 2, 0.1);
    // The upright gap gives 10 and the level one 22, so 32 in all. The 10 percent of play, 3.2,
    // leaves room for the corner, which has no clear length of its own.
    EXPECT_NEAR(multi->getLength(), 10 + 22, 0.1 * 32);
    EXPECT_GE(multi->getBridgeArea(), multi->getTrueBridgeArea() - 1e-9);
    const Geometries::Geometry* bridge = multi->getBridgeGeo();
    ASSERT_NE(bridge, nullptr);
    for (const TriTopoPolygon* triangle : corner) {
        // The centre lies strictly inside its triangle, so the hit cannot come from a mere touch
        // along the edge of a neighbouring two-source triangle.
        AdjoinTest::OwnedGeometry centre(Geometries::GeometryFactory::createPoint(triangle->getCenter()));
        EXPECT_TRUE(GeosBridge::GeometryAlgo::intersects(bridge, centre.get()));
    }
    double cornerArea = 0;
    for (const TriTopoPolygon* triangle : corner)
        cornerArea += triangle->getArea();
    // The geometry covers the corner while the measured area leaves it out, so the two differ by
    // exactly the corner triangles.
    EXPECT_NEAR(AdjoinTest::areaOf(bridge), multi->getBridgeArea() + cornerArea, 1e-6);
    // A corner triangle that joined the true bridges adds nothing to their area.
    EXPECT_NEAR(multi->getTrueBridgeArea(), twoSourceTriangleArea(chosen), 1e-9);
    // Gives the comparison above its force: the chosen list does hold a corner triangle, whose
    // area the true total must leave out.
    EXPECT_FALSE(threeSourceTriangles(chosen).empty());
}

TEST(MultiPolygonAdjoinRecognize, PreconditionsGiveFalse)
{
    // Each case spoils one condition only: the first two keep a valid width of 2, the last keeps
    // all three buildings.
    struct Case {
        const char* name;
        std::size_t sources;
        double w;
    };
    const Case cases[] = {
        {"one source", 1, 2},
        {"no source", 0, 2},
        {"zero width", 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Geometries::Polygon*> all = yardBuildings();
        // Buildings beyond the case's count never reach the recognizer, so they are destroyed
        // here. With one source, the boxes at 1 and 2 go and resize then drops their dangling
        // pointers.
        for (std::size_t i = c.sources; i < all.size(); ++i)
            Geometries::GeometryFactory::destoryGeometry(all[i]);
        all.resize(c.sources);
        // The bridge geometry is asked for even here, so the null expected below comes from the
        // refusal and not from a mode left off.
        MultiAdjoinPtr multi = multiAdjoinOf(all, c.w, MultiPolygonAdjoinRecognize::kBuildBridgeGeometry);
        EXPECT_FALSE(multi->process());
        EXPECT_EQ(multi->getBridgeArea(), 0);
        EXPECT_EQ(multi->getBridgeGeo(), nullptr);
    }
}

} // namespace
} // namespace RefineKernel
} // namespace Vel
