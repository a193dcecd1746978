#include "DelaunayTopoTestSupport.h"

#include "../../../src/delaunay/DataDelaunayTopo/InteriorPointMethods.h"

#include <Geometries/Point.h>

#include <cmath>

namespace DelaunayTopoTests {

namespace {

using Vel::OverlayOps::InteriorPointMethods::BranchArea;

typedef bool (*InteriorOperation)(DataStore*, const StoreCoreVectorT<int>&, DataStore*);
struct InteriorMethod {
    const char* name;
    InteriorOperation run;
};
const std::vector<InteriorMethod> kInteriorMethods = {
    {"extractor", &DataDelaunayTopo::extractPolyInteriorPoint},
    {"branch nodes", &DataDelaunayTopo::extractPolyInteriorPoint2},
    {"inner nodes", &DataDelaunayTopo::extractPolyInteriorPoint3}};

// A rectangle with an extra vertex on its base: its vertex mean (5, 1.6)
// is not its centre (5, 2). The hole around that mean makes it a polygon no
// shortcut applies to, and puts the mean outside it.
const char* const kInteriorRectangle = "POLYGON ((0 0, 5 0, 10 0, 10 4, 0 4, 0 0))";
const char* const kInteriorHoledRectangle =
    "POLYGON ((0 0, 5 0, 10 0, 10 4, 0 4, 0 0), (4 1, 6 1, 6 2.5, 4 2.5, 4 1))";
// A triangle: one triangle in its triangulation.
const char* const kInteriorTriangle = "POLYGON ((0 0, 9 0, 0 6, 0 0))";
// A bent strip of five corners: three triangles in a chain, no fork.
const char* const kInteriorStrip = "POLYGON ((0 0, 20 1, 40 0, 37 3, 3 4, 0 0))";
// An equilateral triangle (side 10) with a low ear on two sides: the middle
// triangle of the chain holds 55% of the area.
const char* const kInteriorEared =
    "POLYGON ((0 0, 5 -3.5, 10 0, 5 8.660254037844386, -0.531088913245535 6.080127018922193, 0 0))";
// A Y: an equilateral triangle (side 10) with a 30 long arm on its base and
// 5 long arms on its other sides; its triangle is the tree's one fork.
const char* const kInteriorFork =
    "POLYGON ((0 0, 0 -30, 10 -30, 10 0, 14.330127018922193 2.5, 9.330127018922193 11.160254037844386, "
    "0.669872981077807 11.160254037844386, -4.330127018922193 2.5, 0 0))";
// An L, which no shortcut takes, and a far rectangle, in one multipolygon.
const char* const kInteriorPair = "MULTIPOLYGON (((0 0, 30 0, 30 8, 8 8, 8 30, 0 30, 0 0)), "
                                  "((100 0, 105 0, 110 0, 110 4, 100 4, 100 0)))";

Geometries::Point interiorPointOf(const std::string& text)
{
    GeometryPtr geometry = wkt(text);
    EXPECT_NE(geometry, nullptr) << text;
    if (geometry == nullptr || geometry->getGeometryType() != Geometries::GeometryType_Point)
        return Geometries::Point(NAN, NAN);
    return *static_cast<const Geometries::Point*>(geometry.get());
}

bool interiorContains(const char* polygonText, const Geometries::Point& point)
{
    GeometryPtr polygon = wkt(polygonText);
    GeometryPtr at(Geometries::GeometryFactory::createPoint(point));
    return GeosBridge::GeometryAlgo::contains(polygon.get(), at.get());
}

} // namespace

class DataDelaunayTopoInteriorTest : public DelaunayTopoLayerTest {
protected:
    DataStore* pointOutput(const std::string& name) { return layer(name.c_str(), Geometries::GeometryType_Point, {}); }

    // The points a method writes for a one-polygon layer.
    std::vector<Geometries::Point> pointsFor(const InteriorMethod& method, const char* polygonText,
                                             const std::string& label)
    {
        DataStore* in = layer(("in" + label).c_str(), Geometries::GeometryType_Polygon, {{1, "p", polygonText}});
        DataStore* out = pointOutput("out" + label);
        std::vector<Geometries::Point> points;
        EXPECT_TRUE(method.run(in, {}, out)) << method.name << ": " << StoreCore::LastError::text();
        for (const Written& w : readBack(out)) {
            EXPECT_EQ(w.code, 1);
            points.push_back(interiorPointOf(w.wkt));
        }
        return points;
    }
};

TEST_F(DataDelaunayTopoInteriorTest, ARegularOutlineGetsItsVertexMeanAndWithAHoleAPointInside)
{
    for (size_t m = 0; m < kInteriorMethods.size(); ++m) {
        SCOPED_TRACE(kInteriorMethods[m].name);
        const std::vector<Geometries::Point> plain =
            pointsFor(kInteriorMethods[m], kInteriorRectangle, "Plain" + std::to_string(m));
        ASSERT_EQ(plain.size(), 1u);
        EXPECT_NEAR(plain[0].getX(), 5, 1e-12);
        EXPECT_NEAR(plain[0].getY(), 1.6, 1e-12);
        const std::vector<Geometries::Point> holed =
            pointsFor(kInteriorMethods[m], kInteriorHoledRectangle, "Holed" + std::to_string(m));
        ASSERT_EQ(holed.size(), 1u);
        EXPECT_TRUE(interiorContains(kInteriorHoledRectangle, holed[0])) << holed[0].getX() << " " << holed[0].getY();
    }
}

TEST_F(DataDelaunayTopoInteriorTest, AMultipolygonGivesOnePointPerMemberWithTheFeaturesValues)
{
    GeometryPtr pair = wkt(kInteriorPair);
    for (size_t m = 0; m < kInteriorMethods.size(); ++m) {
        SCOPED_TRACE(kInteriorMethods[m].name);
        const std::string suffix = std::to_string(m);
        DataStore* in = layer(("pairIn" + suffix).c_str(), Geometries::GeometryType_Polygon,
                              {{4, "pair", kInteriorPair}, {5, "empty", ""}});
        DataStore* out = pointOutput("pairOut" + suffix);
        ASSERT_TRUE(kInteriorMethods[m].run(in, {}, out)) << StoreCore::LastError::text();
        const std::vector<Written> written = readBack(out);
        ASSERT_EQ(written.size(), 2u);
        std::set<int> fids;
        for (size_t i = 0; i < written.size(); ++i) {
            EXPECT_EQ(written[i].code, 4);
            EXPECT_EQ(written[i].name, "pair");
            fids.insert(written[i].fid);
            // Member by member, in order: the L first.
            const auto* member = static_cast<const Geometries::MultiPolygon*>(pair.get())->getPolygon(i);
            GeometryPtr point = wkt(written[i].wkt);
            EXPECT_TRUE(GeosBridge::GeometryAlgo::contains(member, point.get())) << written[i].wkt;
        }
        EXPECT_EQ(fids.size(), 2u);
    }
}

TEST_F(DataDelaunayTopoInteriorTest, TriangulatedPolygonsFollowTheirTreeRules)
{
    const double third = 1.0 / 3.0;
    const double eared[3][2] = {{0, 0}, {10, 0}, {5, 8.660254037844386}};
    struct Case {
        const char* label;
        const char* polygon;
        size_t method;
        double x, y;
    };
    const std::vector<Case> cases = {
        // One triangle: its vertex mean, in either tree method.
        {"triangle2", kInteriorTriangle, 1, 3, 2},
        {"triangle3", kInteriorTriangle, 2, 3, 2},
        // The middle triangle of the ears covers more than half the
        // polygon: its centre, though it shares an edge with either ear.
        // One fork: the midpoint of its edge towards the long arm.
        {"fork2", kInteriorFork, 1, 5, 0},
        {"eared3", kInteriorEared, 2, (eared[0][0] + eared[1][0] + eared[2][0]) * third,
         (eared[0][1] + eared[1][1] + eared[2][1]) * third},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::vector<Geometries::Point> points = pointsFor(kInteriorMethods[c.method], c.polygon, c.label);
        ASSERT_EQ(points.size(), 1u);
        const Geometries::Point& p = points[0];
        EXPECT_TRUE(interiorContains(c.polygon, p)) << p.getX() << " " << p.getY();
        EXPECT_NEAR(p.getX(), c.x, 1e-9);
        EXPECT_NEAR(p.getY(), c.y, 1e-9);
    }
}

TEST_F(DataDelaunayTopoInteriorTest, AStripWithoutForksGetsTheMidpointOfADiagonal)
{
    // Whichever two diagonals the triangulation picks, both tree methods
    // end on an inner edge of the chain: the midpoint of a diagonal.
    const std::vector<std::pair<double, double> > corners = {{0, 0}, {20, 1}, {40, 0}, {37, 3}, {3, 4}};
    for (size_t m : {1, 2}) {
        SCOPED_TRACE(kInteriorMethods[m].name);
        const std::vector<Geometries::Point> points =
            pointsFor(kInteriorMethods[m], kInteriorStrip, "diagonal" + std::to_string(m));
        ASSERT_EQ(points.size(), 1u);
        const Geometries::Point& p = points[0];
        bool onDiagonal = false;
        for (size_t i = 0; i < corners.size(); ++i) {
            for (size_t j = i + 2; j < corners.size(); ++j) {
                if (i == 0 && j == corners.size() - 1)
                    continue;
                const double mx = (corners[i].first + corners[j].first) / 2;
                const double my = (corners[i].second + corners[j].second) / 2;
                onDiagonal = onDiagonal || (std::fabs(p.getX() - mx) < 1e-9 && std::fabs(p.getY() - my) < 1e-9);
            }
        }
        EXPECT_TRUE(onDiagonal) << p.getX() << " " << p.getY();
    }
}

TEST_F(DataDelaunayTopoInteriorTest, BalanceRatiosAndTheHeaviestBranch)
{
    struct Case {
        std::vector<BranchArea> areas;
        double ratio;
        int heaviest;
    };
    const std::vector<Case> cases = {
        {{{1, 5}, {2, 2}}, 2.5, 1},
        {{{1, 1}, {2, 3}, {3, 4}}, 4.0 / 3.0, 3},
        {{{1, 4}, {2, 2}, {3, 3}}, (4.0 / 3.0 + 3.0 / 2.0) / 2, 1},
        // Equal largest areas: the higher branch.
        {{{1, 4}, {2, 4}}, 1, 2},
        {{{1, 4}, {2, 1}, {3, 4}}, 1, 3},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        std::vector<BranchArea> areas = cases[i].areas;
        EXPECT_NEAR(Vel::OverlayOps::InteriorPointMethods::balanceRatio(areas), cases[i].ratio, 1e-12) << i;
        EXPECT_EQ(areas.back().branch, cases[i].heaviest) << i;
        for (size_t k = 1; k < areas.size(); ++k)
            EXPECT_LE(areas[k - 1].area, areas[k].area) << i;
    }
}

TEST_F(DataDelaunayTopoInteriorTest, WrongLayersAnswerFalseAndAFailedWriteLeavesNoPoint)
{
    DataStore* polygons = layer("frameIn", Geometries::GeometryType_Polygon,
                                {{1, "a", kInteriorPair}, {2, "b", kInteriorStrip}, {3, "c", kInteriorEared}});
    DataStore* points = pointOutput("framePoints");
    DataStore* refusing = pointOutput("frameRefusing");
    ASSERT_TRUE(refuseInsertsAfter("frameRefusing", 2));
    DataStore* lines = lineOutput("frameLines");
    DataStore* empty = layer("frameEmpty", Geometries::GeometryType_Polygon, {});
    struct Case {
        DataStore* input;
        DataStore* output;
    };
    const std::vector<Case> cases = {{polygons, lines}, {points, points}, {nullptr, points}, {polygons, nullptr},
                                     {empty, points}};
    for (const InteriorMethod& method : kInteriorMethods) {
        for (size_t c = 0; c < cases.size(); ++c) {
            StoreCore::LastError::clear();
            EXPECT_FALSE(method.run(cases[c].input, {}, cases[c].output)) << method.name << " " << c;
            EXPECT_TRUE(StoreCore::LastError::has()) << method.name << " " << c;
        }
    }
    EXPECT_TRUE(readBack(points).empty());
    EXPECT_TRUE(readBack(lines).empty());

    for (const InteriorMethod& method : kInteriorMethods) {
        StoreCore::LastError::clear();
        EXPECT_FALSE(method.run(polygons, {}, refusing)) << method.name;
        EXPECT_TRUE(StoreCore::LastError::has()) << method.name;
        EXPECT_TRUE(readBack(refusing).empty()) << method.name;
        EXPECT_TRUE(refusing->GetUpdateSpatialIndex());
    }
}

} // namespace DelaunayTopoTests
