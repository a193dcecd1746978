#include "ContourTestSupport.h"

#include <CartoOps/contour/DataVIPContourPoint.h>
#include <CartoOps/contour/VIPContourPoint.h>

#include <Geometries/Point.h>

#include <thread>

namespace CartoOpsTests {
namespace {

using Vel::CartoKernel::DataVIPContourPoint;
using Vel::CartoKernel::VIPContourPoint;
using VipPoints = std::vector<std::pair<double, double>>;

struct VipHeightPoint {
    double x;
    double y;
    double h;
};

// The decimation of the points; the kept points as (x, y).
VipPoints vipKept(const std::vector<VipHeightPoint>& input, double epsilon, double delta)
{
    VIPContourPoint vip;
    vip.setRedundancyVertexEpsilon(epsilon);
    vip.setExtremalDeltaHeight(delta);
    Geometries::GeoVectorT<Geometries::Point> points;
    Geometries::GeoVectorT<double> heights;
    for (const VipHeightPoint& p : input) {
        points.push_back(Geometries::Point(p.x, p.y));
        heights.push_back(p.h);
    }
    vip.addPoints(points, heights);
    EXPECT_TRUE(vip.process());
    Geometries::GeoVectorT<Geometries::Point> kept;
    Geometries::GeoVectorT<double> keptHeights;
    vip.getFeaturePoints(kept, keptHeights);
    VipPoints result;
    for (const Geometries::Point& p : kept)
        result.emplace_back(p.getX(), p.getY());
    return result;
}

// A pyramid on a diamond of side points at height 0 with its summit of 10
// at (50, 50), break points of 5 half way up, moved by (dx, dy).
std::vector<VipHeightPoint> vipHill(double dx, double dy)
{
    return {{dx + 50, dy + 0, 0}, {dx + 100, dy + 50, 0}, {dx + 50, dy + 100, 0}, {dx + 0, dy + 50, 0},
        {dx + 50, dy + 25, 4}, {dx + 75, dy + 50, 4}, {dx + 50, dy + 75, 4}, {dx + 25, dy + 50, 4},
        {dx + 50, dy + 50, 10}};
}

// The points of the hill above its foot.
VipPoints vipRaised(const std::vector<VipHeightPoint>& hill)
{
    VipPoints raised;
    for (const VipHeightPoint& p : hill)
        if (p.h > 0)
            raised.emplace_back(p.x, p.y);
    return raised;
}

TEST(VIPContourPointTest, KeepsThePointsOffTheirMeanPlane)
{
    std::vector<VipHeightPoint> flat;
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j)
            flat.push_back({10.0 * i, 10.0 * j, 7});
    struct Case {
        const char* name;
        std::vector<VipHeightPoint> input;
        double epsilon;
        double delta;
        VipPoints kept;
    };
    const Case cases[] = {
        // Once the last column alone is left the surface has no face, so
        // its points are never tested and stay.
        {"a flat surface loses every tested point at delta 0", flat, 0, 0,
            {{40, 0}, {40, 10}, {40, 20}, {40, 30}, {40, 40}}},
        // Every point is important at a negative delta: what stays is the
        // input less the redundant points.
        {"points within 2 epsilon in x and y of an earlier one are dropped",
            {{0, 0, 1}, {0.9, 0.9, 2}, {1.1, 0, 3}, {0, 5, 4}, {5, 5, 5}, {0.5, 4.2, 6}}, 0.5, -1,
            {{0, 0}, {1.1, 0}, {0, 5}, {5, 5}}},
        // The rectangle's corners carry no height: their triangles do not
        // enter the plane, and the summit and the break points stay.
        {"a hill keeps its summit and break points", vipHill(0, 0), 0, 1,
            {{50, 25}, {75, 50}, {50, 75}, {25, 50}, {50, 50}}},
        // Single precision would move these corners by centimetres, and no
        // corner would be found again.
        {"the same at UTM coordinates with epsilon 0", vipHill(760000.37, 4500000.61), 0, 1,
            vipRaised(vipHill(760000.37, 4500000.61))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VipPoints kept = vipKept(c.input, c.epsilon, c.delta);
        VipPoints expected = c.kept;
        std::sort(kept.begin(), kept.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(kept, expected);
    }
}

TEST(VIPContourPointTest, DecimationsOnTwoThreadsGiveWhatTheyGiveInTurn)
{
    std::vector<VipHeightPoint> a = vipHill(0, 0);
    std::vector<VipHeightPoint> b = vipHill(1000, 0);
    for (int i = 0; i < 200; ++i) {
        a.push_back({3.0 + (i * 37) % 97, 3.0 + (i * 53) % 89, double((i * 17) % 11)});
        b.push_back({1003.0 + (i * 41) % 93, 3.0 + (i * 29) % 91, double((i * 13) % 7)});
    }
    const VipPoints aAlone = vipKept(a, 0, 1);
    const VipPoints bAlone = vipKept(b, 0, 1);
    VipPoints aThread;
    VipPoints bThread;
    std::thread first([&] { aThread = vipKept(a, 0, 1); });
    std::thread second([&] { bThread = vipKept(b, 0, 1); });
    first.join();
    second.join();
    EXPECT_EQ(aThread, aAlone);
    EXPECT_EQ(bThread, bAlone);
    EXPECT_FALSE(VIPContourPoint().process());
}

class DataVIPContourPointTest : public ContourFolderTest {
};

TEST_F(DataVIPContourPointTest, TwoSourcesWriteIntoOneOutputEachOwnerOnce)
{
    SchemaPtr schema = doubleSchema({"height"}, Geometries::GeometryType_LineString);
    StorePtr first = createLayer("first", schema.get());
    StorePtr second = createLayer("second", schema.get());
    StorePtr output = createLayer("output", schema.get());
    ASSERT_NE(output, nullptr);
    // A hill of closed contours 0 (the diamond) and 4, and a summit line of
    // 10; the contour of 4 owns four important points.
    auto hill = [&](Vel::StoreCore::DataStore* store, double dx) {
        addFeature(store, {0}, line({{dx + 50, 0}, {dx + 100, 50}, {dx + 50, 100}, {dx + 0, 50}, {dx + 50, 0}}));
        addFeature(store, {4}, line({{dx + 50, 25}, {dx + 75, 50}, {dx + 50, 75}, {dx + 25, 50}, {dx + 50, 25}}));
        addFeature(store, {10}, line({{dx + 50, 50}, {dx + 50, 51}}));
        store->ResetReading();
    };
    hill(first.get(), 0);
    hill(second.get(), 1000);
    std::unique_ptr<DataVIPContourPoint, void (*)(DataVIPContourPoint*)> data(
        DataVIPContourPoint::create(), [](DataVIPContourPoint* d) { DataVIPContourPoint::destroy(d); });
    EXPECT_FALSE(data->process());
    data->addSourceDataStore(first.get());
    data->addSourceDataStore(second.get());
    data->addOutputDataStore(output.get());
    EXPECT_FALSE(data->process());
    data->setHeightField("height");
    data->setExtremalDeltaHeight(1);
    EXPECT_TRUE(data->process());
    output.reset();
    std::vector<double> heights;
    for (const ReadLine& read : readLines(path("output.shp")))
        heights.push_back(read.height);
    std::sort(heights.begin(), heights.end());
    EXPECT_EQ(heights, (std::vector<double>{4, 4, 10, 10}));
}

} // namespace
} // namespace CartoOpsTests
