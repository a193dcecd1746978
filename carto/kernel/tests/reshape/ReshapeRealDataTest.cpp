// The reshaping edits on real data: the Liechtenstein roads offset by 5 m
// to either side, joined end to end through the topology, and the land use
// split by the roads.

#ifdef VEL_TEST_HAVE_SHAPELIB_GEOS

#include <CartoKernel/reshape/PolygonPlastic.h>
#include <CartoKernel/reshape/PolylinePlastic.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <GeosBridge/GeometryAlgo.h>
#include <Geometries/MultiLineString.h>
#include <Geometries/MultiPolygon.h>

#include "reshape/JoinRoutes.h"
#include "reshape/ReshapeTestSupport.h"
#include "support/ShapeLayerReader.h"

#include <geos_c.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace Vel;
using CartoKernel::PolygonPlastic;
using CartoKernel::PolylinePlastic;
using Geometries::Geometry;
using Geometries::LineString;
using Geometries::Point;
using KernelTest::OwnedGeometry;
using KernelTest::ShapeLayerReader;

#if defined(__SANITIZE_ADDRESS__)
// Under the sanitizers every eighth road keeps the run to seconds.
constexpr std::size_t kStride = 8;
#else
// The loops over the roads step by this value, so anything compared with the number of roads must
// allow for it.
constexpr std::size_t kStride = 1;
#endif

constexpr double kOffset = 5.0;
// The bound for an offset vertex is 25 from its road at an offset of 5. It depends on the clamp of
// the parallel line: raising that limit above five offsets could make the distance check fail.
constexpr double kMitreReach = 5.0 * kOffset;

// The path has no extension. The tests add ".shp" themselves to see whether the layer exists,
// while the reader is given the bare path.
std::string layerPath(const char* name)
{
    return KernelTest::sharedDataFolder("liechtenstein") + "/" + name;
}

// The smallest distance to any segment, not to the endless lines through them. For the segment (0,
// 0) to (10, 0) and the point (12, 5), t is 1.2 and is cut back to 1, so the distance is measured
// from the end: about 5.39 and not 5. A line with fewer than two vertices gives infinity.
double distanceToLine(const Point& p, const LineString* line)
{
    double best = INFINITY;
    for (std::uint64_t i = 0; i + 1 < line->getPointsCount(); ++i) {
        const Point& a = line->getPoint(i);
        const Point& b = line->getPoint(i + 1);
        const double dx = b.getX() - a.getX(), dy = b.getY() - a.getY();
        const double len2 = dx * dx + dy * dy;
        // A zero-length segment would divide by zero, so t is set to 0 and the distance is the one
        // to its single point.
        double t = len2 > 0 ? ((p.getX() - a.getX()) * dx + (p.getY() - a.getY()) * dy) / len2 : 0;
        t = std::max(0.0, std::min(1.0, t));
        best = std::min(best, std::hypot(p.getX() - a.getX() - t * dx, p.getY() - a.getY() - t * dy));
    }
    return best;
}

bool geosSimple(GEOSContextHandle_t context, const LineString* line)
{
    GEOSCoordSequence* sequence = GEOSCoordSeq_create_r(context, static_cast<unsigned>(line->getPointsCount()), 2);
    for (std::uint64_t i = 0; i < line->getPointsCount(); ++i)
        GEOSCoordSeq_setXY_r(context, sequence, static_cast<unsigned>(i), line->getPoint(i).getX(),
                             line->getPoint(i).getY());
    // The geometry takes over the coordinate sequence, so destroying the geometry frees both, and
    // destroying the sequence as well would free it twice.
    GEOSGeometry* geometry = GEOSGeom_createLineString_r(context, sequence);
    // GEOS answers 1 for simple, 0 for not simple and 2 when the check itself fails. Comparing
    // with 1 counts a failure as not simple.
    const bool simple = GEOSisSimple_r(context, geometry) == 1;
    GEOSGeom_destroy_r(context, geometry);
    return simple;
}

// A layer that cannot be opened gives an empty list and no error, so a caller that needs roads has
// to check the size.
std::vector<OwnedGeometry> readRoads()
{
    ShapeLayerReader layer(layerPath("roads"));
    if (!layer.isOpen())
        return {};
    return layer.lines();
}

TEST(ReshapeRealData, RoadOffsetsStayWithinTheMitreReachOfTheirRoad)
{
    if (!std::filesystem::exists(layerPath("roads") + ".shp"))
        GTEST_SKIP() << "no Liechtenstein roads";
    const std::vector<OwnedGeometry> roads = readRoads();
    ASSERT_GT(roads.size(), 2000u);

    // The sharp vertices: the mitre there would reach far without the clamp.
    std::size_t sharp = 0;
    double smallest = 180;
    for (const OwnedGeometry& road : roads) {
        const auto* line = static_cast<const LineString*>(road.get());
        // Only inner vertices have a neighbour on both sides. Writing i + 1 < count also avoids
        // the wrap that count - 1 would give for an empty line in the unsigned type.
        for (std::uint64_t i = 1; i + 1 < line->getPointsCount(); ++i) {
            const double angle = Algorithm::GeometryAlgorithm::cacAngle(
                line->getPoint(i), line->getPoint(i - 1), line->getPoint(i + 1),
                Algorithm::GeometryAlgorithm::GeoALG_ZERO) * 180 / M_PI;
            if (angle < 20) {
                ++sharp;
                smallest = std::min(smallest, angle);
            }
        }
    }
    // The sharp corners are counted over all roads without the stride, so the same number holds in
    // both kinds of build.
    EXPECT_EQ(sharp, 17u);
    // At 0.51 degrees an unclamped mitre would lie 5 / sin(0.255 degrees), over 1100 units, from
    // its corner. That shows how much the clamp has to do to stay within 25.
    EXPECT_NEAR(smallest, 0.51, 0.01);

    // One context serves all the checks and must outlive them, so it is closed only after the
    // loop.
    GEOSContextHandle_t context = GEOS_init_r();
    std::size_t made = 0, notSimple = 0;
    double farthest = 0;
    std::string listed;
    for (std::size_t r = 0; r < roads.size(); r += kStride) {
        const auto* road = static_cast<const LineString*>(roads[r].get());
        for (double d : {kOffset, -kOffset}) {
            ReshapeTest::Owned<LineString> offset(PolylinePlastic::parallelLineString(road, d));
            if (offset == nullptr)
                continue;
            ++made;
            // The measure runs from the vertices of the offset to the nearest part of the road, so
            // it finds points that stray outwards. It does not demand that they are at least 5
            // away.
            for (const Point& p : offset->getPoints())
                farthest = std::max(farthest, distanceToLine(p, road));
            if (!geosSimple(context, offset.get())) {
                ++notSimple;
                listed += " " + std::to_string(r) + (d > 0 ? "+" : "-");
            }
        }
    }
    GEOS_finish_r(context);
    // Two offsets are tried for each visited road and some may be null, so this asks for slightly
    // more than half of them. Without it the distance check would pass on no offsets at all.
    EXPECT_GT(made, roads.size() / kStride);
    EXPECT_LE(farthest, kMitreReach + 1e-6);
    // Offsets that cross themselves are reported and not failed. An entry such as 12+ is the index
    // of the road and the side of its offset.
    std::printf("offsets made %zu, not simple %zu:%s\n", made, notSimple, listed.c_str());
}

TEST(ReshapeRealData, TopologicalJoinOfTheRoadsKeepsEveryPieceOnce)
{
    if (!std::filesystem::exists(layerPath("roads") + ".shp"))
        GTEST_SKIP() << "no Liechtenstein roads";
    const std::vector<OwnedGeometry> roads = readRoads();
    PolylinePlastic::GeometryList lines;
    Geometries::MultiLineString* all = Geometries::GeometryFactory::createMultiLineString();
    ReshapeTest::Owned<> ownedAll(all);
    for (std::size_t r = 0; r < roads.size(); r += kStride) {
        lines.push_back(roads[r].get());
        // The roads stay with their own list and are passed with false. That list is declared
        // first and so is destroyed after the collection that refers to them.
        all->addLineString(static_cast<LineString*>(roads[r].get()), false);
    }
    Geometries::MultiLineString* joined = nullptr;
    PolylinePlastic::SourceLists sources;
    PolylinePlastic::IndexList firsts = PolylinePlastic::linkLineStringTopo(lines, 0, joined, &sources);
    ReshapeTest::Owned<> ownedJoined(joined);
    ASSERT_NE(joined, nullptr);
    EXPECT_EQ(firsts.size(), joined->getCount());
    EXPECT_EQ(sources.size(), joined->getCount());
    EXPECT_LT(joined->getCount(), lines.size());

    // The noded, dissolved roads and the joined lines cover the same length,
    // and the joined lines overlap nowhere: every piece is in one line.
    ReshapeTest::Owned<> noded(GeosBridge::GeometryAlgo::unaryUnion(all));
    ReshapeTest::Owned<> joinedNoded(GeosBridge::GeometryAlgo::unaryUnion(joined));
    ASSERT_NE(noded, nullptr);
    ASSERT_NE(joinedNoded, nullptr);
    const double nodedLength = GeosBridge::GeometryAlgo::getLength(noded.get());
    const double joinedLength = Algorithm::GeometryAlgorithm::cacGeometryLength(joined);
    // Equal lengths show that no piece of road was lost. The tolerance is relative, as the
    // rounding error grows with the total length.
    EXPECT_NEAR(joinedLength, nodedLength, 1e-9 * nodedLength);
    // Union counts a stretch shared by two lines once, while the plain sum counts it twice: 100
    // shared units would make the two differ by 100. Agreement therefore means that no stretch is
    // repeated.
    EXPECT_NEAR(GeosBridge::GeometryAlgo::getLength(joinedNoded.get()), joinedLength, 1e-9 * joinedLength);
}

TEST(ReshapeRealData, TopologicalJoinOfTheRoadsIsTheSameWithOrWithoutTheTopology)
{
    if (!std::filesystem::exists(layerPath("roads") + ".shp"))
        GTEST_SKIP() << "no Liechtenstein roads";
    const std::vector<OwnedGeometry> roads = readRoads();
    PolylinePlastic::GeometryList lines;
    for (std::size_t r = 0; r < roads.size(); r += kStride)
        lines.push_back(roads[r].get());
    // One comparison covers two things: the helper checks that both joins agree, and the value
    // shows that the real roads never need the full topology.
    EXPECT_EQ(ReshapeTest::expectRoutesAgree(lines), CartoKernel::DirectJoin::Route::Direct);
}

TEST(ReshapeRealData, LandUseSplitByTheRoadsKeepsTheAreaOfItsUnion)
{
    if (!std::filesystem::exists(layerPath("landuse") + ".shp"))
        GTEST_SKIP() << "no Liechtenstein land use";
    ShapeLayerReader landuse(layerPath("landuse"));
    ASSERT_TRUE(landuse.isOpen());
    std::vector<std::pair<int, KernelTest::OwnedPolygon> > parts = landuse.polygons();
    const std::vector<OwnedGeometry> roads = readRoads();
    PolygonPlastic::GeometryList polygons, lines;
    Geometries::MultiPolygon* all = Geometries::GeometryFactory::createMultiPolygon();
    ReshapeTest::Owned<> ownedAll(all);
    for (auto& part : parts) {
        polygons.push_back(part.second.get());
        // Passed with false because the list of parts goes on owning the polygons.
        all->addPolygon(part.second.get(), false);
    }
    for (std::size_t r = 0; r < roads.size(); r += kStride)
        lines.push_back(roads[r].get());

    ReshapeTest::OwnedList faces;
    PolygonPlastic::IntList indexes;
    PolygonPlastic::splitPolygon(polygons, lines, faces.list, indexes, CartoKernel::PPLS_Faces);
    // One index belongs to each face, so the two lists must stay the same length to be read side
    // by side.
    ASSERT_EQ(indexes.size(), faces.size());
    double area = 0;
    for (std::size_t i = 0; i < faces.size(); ++i)
        area += faces.polygonAt(i)->getAera();
    ReshapeTest::Owned<> united(GeosBridge::GeometryAlgo::unaryUnion(all));
    ASSERT_NE(united, nullptr);
    const double expected = GeosBridge::GeometryAlgo::getArea(united.get());
    // Cutting by roads must neither lose nor double any area. Where land use polygons overlap, the
    // union counts the area once, so the faces have to cover it once as well.
    EXPECT_NEAR(area, expected, 1e-9 * expected);
    std::printf("land use faces %zu, area %.3f\n", faces.size(), area);
}

} // namespace

#endif
