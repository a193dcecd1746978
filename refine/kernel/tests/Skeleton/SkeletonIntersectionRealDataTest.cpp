// The junction pass and the stray-piece clean-up on the skeletons of the
// Liechtenstein roads united and buffered by 6 m. Built only with shapelib
// and GEOS.
#if defined(VEL_TEST_HAVE_SHAPELIB) && defined(VEL_TEST_HAVE_GEOS)

#include <RefineKernel/Skeleton/SkeletonLinesOptimize.h>

#include "SkeletonRealDataSupport.h"

#include "../TopologyEdit/TopologyDigest.h"

#include <Algorithm/geom/GeometryUtil.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <GeosBridge/GeometryAlgo.h>
#include <Geometries/GeometryCollection.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/MultiLineString.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace {

using Geometries::Point;

const double kJunctionRoadBuffer = 6.0;
const double kJunctionCrossLength = 12.0;

struct JunctionRoadData {
    std::vector<SkeletonTest::OwnedGeometry> polygons;
    std::vector<Point> fourWays;  // the roads' own four-way junctions
    std::vector<bool> sanitizedRun;  // per polygon: the sanitizer build takes it too
};

// Windows of 300 m round the start points of every 60th road: in each, the
// roads meeting it are united and buffered by 6 m and the buffer is cut to
// the window (the whole network buffers into one part far too large for a
// test; the benchmark runs it).
JunctionRoadData loadJunctionRoads()
{
    JunctionRoadData data;
    const std::string folder = KernelTest::sharedDataFolder("liechtenstein");
    if (!std::filesystem::exists(folder + "/roads.shp"))
        return data;
    KernelTest::ShapeLayerReader roads(folder, "roads");
    const auto lines = roads.lines();
    const double half = 150.0;
    std::size_t seen = 0;
    std::size_t seenBySanitized = 0;
    for (std::size_t w = 0; w < lines.size(); w += 60) {
        const auto* first = static_cast<const Geometries::LineString*>(lines[w].get());
        const Point centre = first->getPoint(0);
        const Geometries::Envelope window(centre.getX() - half, centre.getY() - half, centre.getX() + half,
                                          centre.getY() + half);
        Geometries::Envelope reach = window;
        reach.expandBy(2 * kJunctionRoadBuffer);
        Geometries::GeoVectorT<Geometries::Geometry*> near;
        for (const auto& line : lines)
            if (line->getEnvelope().intersect(reach))
                near.push_back(line->clone());
        SkeletonTest::OwnedGeometry collection(Geometries::GeometryFactory::createGeometryCollection(near, true));
        SkeletonTest::OwnedGeometry united(GeosBridge::GeometryAlgo::unaryUnion(collection.get()));
        // The united roads are noded where they cross: their four-way
        // junctions are the points where four line ends meet.
        std::map<std::pair<double, double>, int> ends;
        for (const Geometries::LineString* line : SkeletonTest::linesOf(united.get())) {
            for (std::uint64_t k : {std::uint64_t(0), line->getPointsCount() - 1})
                ++ends[{line->getPoint(k).getX(), line->getPoint(k).getY()}];
        }
        for (const auto& end : ends)
            if (end.second == 4 && window.contain(end.first.first, end.first.second))
                data.fourWays.emplace_back(end.first.first, end.first.second);
        SkeletonTest::OwnedGeometry buffered(GeosBridge::GeometryAlgo::buffer(united.get(), kJunctionRoadBuffer));
        SkeletonTest::OwnedGeometry box(SkeletonTest::makePolygon({{window.getMinX(), window.getMinY()},
                                                                   {window.getMaxX(), window.getMinY()},
                                                                   {window.getMaxX(), window.getMaxY()},
                                                                   {window.getMinX(), window.getMaxY()}}));
        SkeletonTest::OwnedGeometry cut(GeosBridge::GeometryAlgo::intersection(buffered.get(), box.get()));
        Geometries::GeoVectorT<const Geometries::Geometry*> parts;
        Algorithm::GeometryUtil::getPureGeometry(cut.get(), Geometries::GeometryType_Polygon, parts);
        for (const Geometries::Geometry* part : parts) {
            const bool sanitized = SkeletonTest::takenBySanitizedRun(part, seenBySanitized);
            if (SkeletonTest::takeDataPolygon(part, seen)) {
                data.polygons.emplace_back(part->clone());
                data.sanitizedRun.push_back(sanitized);
            }
        }
    }
    return data;
}

std::size_t junctionFourWaysNear(Algorithm::Topology& topology, const std::vector<Point>& fourWays)
{
    std::size_t count = 0;
    for (const Algorithm::TopoNode* node : topology.getTopoNodes()) {
        if (node->getArcSpokeSize() != 4)
            continue;
        for (const Point& p : fourWays) {
            if (std::hypot(p.getX() - node->getPoint().getX(), p.getY() - node->getPoint().getY()) <=
                kJunctionRoadBuffer) {
                ++count;
                break;
            }
        }
    }
    return count;
}

SkeletonTest::OwnedGeometry junctionLinesOf(Algorithm::Topology& topology)
{
    Geometries::GeoVectorT<Geometries::LineString*> lines;
    for (const Algorithm::TopoArc* arc : topology.getTopoArcs())
        lines.push_back(static_cast<Geometries::LineString*>(arc->getLineString()->clone()));
    return SkeletonTest::OwnedGeometry(Geometries::GeometryFactory::createMultiLineString(lines, true));
}

// The lines of the polygon's skeleton after the junction pass, sorted.
SkeletonTest::LineCoordinates junctionRun(const Geometries::Geometry* polygon, const std::vector<Point>& fourWays,
                                          const ArcSnapTest::GeosContext* geos, std::size_t index,
                                          std::size_t& before, std::size_t& after)
{
    auto generate = SkeletonTest::triangulate(polygon);
    SkeletonLinesOptimize optimize;
    optimize.setIsOptimizeDelaunay(false);
    optimize.setCrossLength(kJunctionCrossLength);
    optimize.setTShapeLength(kJunctionCrossLength);
    optimize.setTriangleGenerate(generate.get());
    optimize.setDelaunayTopology(generate->getDelaunayTopology());
    optimize.extractSkeletonLines();
    optimize.buildSkeletonLinesTopology();
    Algorithm::Topology& topology = *optimize.getTopology();
    before += junctionFourWaysNear(topology, fourWays);
    optimize.dealIntersection();
    after += junctionFourWaysNear(topology, fourWays);
    SkeletonTest::OwnedGeometry lines = junctionLinesOf(topology);
    if (geos)
        SkeletonTest::expectCleanDataLines(*geos, polygon, lines.get(), index);
    SkeletonTest::LineCoordinates out = SkeletonTest::coordinatesOf(lines.get());
    std::sort(out.begin(), out.end());

    // The stray pieces: no isolated arc is left in a layer with connected
    // arcs.
    optimize.dealIsolate();
    std::map<int, std::pair<std::size_t, std::size_t>> layers;  // isolated, connected
    for (const Algorithm::TopoArc* arc : topology.getTopoArcs()) {
        const bool isolated =
            arc->getStartNode()->getArcSpokeSize() == 1 && arc->getEndNode()->getArcSpokeSize() == 1;
        auto& counts = layers[arc->getLayerID()];
        (isolated ? counts.first : counts.second)++;
    }
    for (const auto& layer : layers)
        EXPECT_FALSE(layer.second.first > 0 && layer.second.second > 0)
            << "polygon " << index << " layer " << layer.first;
    return out;
}

TEST(SkeletonIntersectionRealData, RoadJunctionsAreCleanAndRepeatable)
{
    const JunctionRoadData data = loadJunctionRoads();
    if (data.polygons.empty())
        GTEST_SKIP() << "the Liechtenstein data is absent";
    ArcSnapTest::GeosContext geos;
    std::size_t before = 0;
    std::size_t after = 0;
    std::vector<SkeletonTest::LineCoordinates> forward;
    for (std::size_t i = 0; i < data.polygons.size(); ++i)
        forward.push_back(junctionRun(data.polygons[i].get(), data.fourWays, &geos, i, before, after));
    EXPECT_GT(after, before) << "four-way junctions rebuilt near the roads' own";
    std::size_t ignored = 0;
    for (std::size_t i = data.polygons.size(); i-- > 0;) {
        EXPECT_EQ(junctionRun(data.polygons[i].get(), data.fourWays, nullptr, i, ignored, ignored), forward[i])
            << "polygon " << i << " in the reversed order";
    }
}

// The junction pass's topology (arcs in list order with their vertices,
// and the node count) on the polygon's skeleton.
std::string junctionDigest(const Geometries::Geometry* polygon, double smallCrossLength = 0.1,
                           bool rebuildsAfterRefit = false, bool nearNodesFullWalk = false,
                           bool rekeysEveryWoken = false)
{
    auto generate = SkeletonTest::triangulate(polygon);
    SkeletonLinesOptimize optimize;
    optimize.setIsOptimizeDelaunay(false);
    optimize.setSmallCrossLength(smallCrossLength);
    optimize.setIntersectionRebuildsAfterRefit(rebuildsAfterRefit);
    optimize.setIntersectionNearNodesFullWalk(nearNodesFullWalk);
    optimize.setIntersectionRekeysEveryWoken(rekeysEveryWoken);
    optimize.setCrossLength(kJunctionCrossLength);
    optimize.setTShapeLength(kJunctionCrossLength);
    optimize.setTriangleGenerate(generate.get());
    optimize.setDelaunayTopology(generate->getDelaunayTopology());
    optimize.extractSkeletonLines();
    optimize.buildSkeletonLinesTopology();
    optimize.dealIntersection();
    Algorithm::Topology& topology = *optimize.getTopology();
    return SkeletonTest::flagsAndArcsDigest(nullptr, &topology) + "/" + std::to_string(topology.getTopoNodesSize());
}

// A street grid of 6 x 6 blocks 40 m wide (or `blocks` a side), its
// crossings jittered by up to 3 m, one street in four left out, buffered by
// 6 m: junctions close enough that the cross arcs between them are short
// and some tiny.
SkeletonTest::OwnedGeometry junctionGridPolygon(unsigned seed = 263, int blocks = 6)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> jitter(-3.0, 3.0);
    std::uniform_int_distribution<int> quarter(0, 3);
    const int n = blocks + 1;
    std::vector<Point> crossings;
    // One draw per statement: the order in which a call's arguments are
    // evaluated differs between compilers (g++ takes the last first), and
    // the grid must be the same in every build. The y jitter is drawn
    // first, as the recorded grid had it.
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const double dy = jitter(random);
            const double dx = jitter(random);
            crossings.emplace_back(40.0 * i + dx, 40.0 * j + dy);
        }
    Geometries::GeoVectorT<Geometries::Geometry*> streets;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i + 1 < n; ++i)
            for (bool row : {true, false}) {
                if (quarter(random) == 0 && j != 0 && j != n - 1)
                    continue;
                const Point& a = row ? crossings[j * n + i] : crossings[i * n + j];
                const Point& b = row ? crossings[j * n + i + 1] : crossings[(i + 1) * n + j];
                streets.push_back(SkeletonTest::makeLine({{a.getX(), a.getY()}, {b.getX(), b.getY()}}));
            }
    SkeletonTest::OwnedGeometry collection(Geometries::GeometryFactory::createGeometryCollection(streets, true));
    SkeletonTest::OwnedGeometry united(GeosBridge::GeometryAlgo::unaryUnion(collection.get()));
    SkeletonTest::OwnedGeometry buffered(GeosBridge::GeometryAlgo::buffer(united.get(), kJunctionRoadBuffer));
    Geometries::GeoVectorT<const Geometries::Geometry*> parts;
    Algorithm::GeometryUtil::getPureGeometry(buffered.get(), Geometries::GeometryType_Polygon, parts);
    return SkeletonTest::OwnedGeometry(parts.empty() ? nullptr : parts.front()->clone());
}

// Recorded from the pass before its node fittings were spared where no two
// nodes lie within reach: the same arcs, vertices and order since, in the
// g++ and the clang sanitizer build alike. The sanitizer build takes fewer
// windows: the digest of those it takes is checked in every build, that of
// all windows where all are taken.
const char* const kJunctionGridDigest = "34ec490c281ee2e7/298";
const char* const kJunctionSanitizedRoadsDigest = "7cb5a27c2dc9474f";
#if !defined(VEL_SKELETON_DATA_SANITIZED)
const char* const kJunctionRoadsDigest = "5b4069e7fc363329";
#endif

TEST(SkeletonIntersectionRealData, JunctionPassGivesTheRecordedTopology)
{
    const SkeletonTest::OwnedGeometry grid = junctionGridPolygon();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(junctionDigest(grid.get()), kJunctionGridDigest);
    const JunctionRoadData data = loadJunctionRoads();
    if (data.polygons.empty())
        GTEST_SKIP() << "the Liechtenstein data is absent";
    std::string digests;
    std::string sanitizedDigests;
    std::size_t sanitizedCount = 0;
    for (std::size_t i = 0; i < data.polygons.size(); ++i) {
        const std::string digest = junctionDigest(data.polygons[i].get()) + ";";
        digests += digest;
        if (data.sanitizedRun[i]) {
            sanitizedDigests += digest;
            ++sanitizedCount;
        }
    }
    EXPECT_EQ(SkeletonTest::textDigest(sanitizedDigests), kJunctionSanitizedRoadsDigest)
        << sanitizedCount << " windows";
#if !defined(VEL_SKELETON_DATA_SANITIZED)
    EXPECT_EQ(SkeletonTest::textDigest(digests), kJunctionRoadsDigest) << data.polygons.size() << " windows";
#endif
}

// After a fitting that merges, re-keying only the arcs round its edits
// against rebuilding the work list from every arc: the same topology on
// jittered grids and road windows, with tiny arcs up to several lengths
// (the longer, the more fittings merge).
TEST(SkeletonIntersectionRealData, RekeyingAfterAMergingFittingIsTheRebuild)
{
#if defined(VEL_SKELETON_DATA_SANITIZED)
    // Each run takes seconds under the sanitizers: one grid at one length
    // and every eighth of their windows there.
    const std::vector<double> smallLengths = {0.8};
    const std::vector<unsigned> seeds = {263u};
    const std::vector<double> windowLengths = {3.0};
    const std::size_t windowEvery = 8;
#else
    const std::vector<double> smallLengths = {0.1, 0.8, 2.0, 4.0};
    const std::vector<unsigned> seeds = {263u, 11u, 4242u};
    const std::vector<double> windowLengths = {0.8, 3.0};
    const std::size_t windowEvery = 1;
#endif
    std::size_t differing = 0;
    for (unsigned seed : seeds) {
        const SkeletonTest::OwnedGeometry grid = junctionGridPolygon(seed);
        ASSERT_NE(grid, nullptr);
        std::string first;
        for (double small : smallLengths) {
            const std::string rekeyed = junctionDigest(grid.get(), small, false);
            EXPECT_EQ(rekeyed, junctionDigest(grid.get(), small, true)) << "grid " << seed << " at " << small;
            if (first.empty())
                first = rekeyed;
            else if (rekeyed != first)
                ++differing;
        }
    }
    if (smallLengths.size() > 1) {
        EXPECT_GT(differing, 0u) << "the longer tiny arcs change what the pass gives";
    }
    const JunctionRoadData data = loadJunctionRoads();
    if (data.polygons.empty())
        GTEST_SKIP() << "the Liechtenstein data is absent";
    std::size_t taken = 0;
    for (std::size_t i = 0; i < data.polygons.size(); ++i) {
        if (!data.sanitizedRun[i] || taken++ % windowEvery != 0)
            continue;
        for (double small : windowLengths)
            EXPECT_EQ(junctionDigest(data.polygons[i].get(), small, false),
                      junctionDigest(data.polygons[i].get(), small, true))
                << "window " << i << " at " << small;
    }
}

// Larger grids keep many candidates in the work list for thousands of
// collapses, each waking the spokes round the junction it made: the
// topology on grids of 12 and 20 blocks a side at several tiny-arc
// lengths, recorded from the pass while every woken candidate was taken
// out of the list and put back under its length measured again (release
// builds only).
struct JunctionRecordedLargeGrid {
    unsigned seed;
    int blocks;
    double smallCrossLength;
    const char* digest;
};
const JunctionRecordedLargeGrid kJunctionLargeGrids[] = {
    {263u, 12, 0.1, "74936068ab3e6f47/799"}, {263u, 12, 0.8, "9a7590d789929afb/288"},
    {263u, 12, 3.0, "c75553364decf9ba/236"}, {31u, 20, 0.1, "1440e4b4d3d16fcf/2184"},
    {31u, 20, 0.8, "07adbe5b1bf88d5b/853"},  {31u, 20, 3.0, "5b2af1b504633922/815"},
};

TEST(SkeletonIntersectionRealData, LargerGridsGiveTheRecordedTopology)
{
#if defined(VEL_SKELETON_DATA_SANITIZED)
    // Many seconds a grid under the sanitizers: the smaller grids of the
    // comparison with the old waking stand for these there.
    GTEST_SKIP() << "release builds only";
#endif
    for (const JunctionRecordedLargeGrid& row : kJunctionLargeGrids) {
        const SkeletonTest::OwnedGeometry grid = junctionGridPolygon(row.seed, row.blocks);
        ASSERT_NE(grid, nullptr);
        EXPECT_EQ(junctionDigest(grid.get(), row.smallCrossLength), row.digest)
            << "grid " << row.seed << " of " << row.blocks << " at " << row.smallCrossLength;
    }
}

// A woken candidate left in the work list where its length is unchanged,
// and each arc and node woken once for all the wakes of one edit, against
// every woken candidate taken out and put back each time it is woken: the
// same topology on random grids of several sizes, with tiny arcs up to
// several lengths and with the work list rebuilt after merging fittings,
// and on the road windows.
TEST(SkeletonIntersectionRealData, WakingOnlyWhatChangedIsRekeyingEveryWoken)
{
#if defined(VEL_SKELETON_DATA_SANITIZED)
    // A second a run under the sanitizers: one small grid at one length and
    // every sixteenth of their windows there.
    const unsigned grids = 1;
    const std::vector<int> sizes = {6};
    const std::vector<double> smallLengths = {0.8};
    const std::vector<double> windowLengths = {3.0};
    const std::size_t windowEvery = 16;
#else
    const unsigned grids = 8;
    const std::vector<int> sizes = {4, 6, 9};
    const std::vector<double> smallLengths = {0.1, 0.8, 3.0};
    const std::vector<double> windowLengths = {0.8, 3.0};
    const std::size_t windowEvery = 1;
#endif
    std::mt19937 random(6151);
    std::uniform_int_distribution<unsigned> seeds(1u, 1000000u);
    std::set<std::string> seen;
    for (unsigned g = 0; g < grids; ++g) {
        const unsigned seed = seeds(random);
        const int blocks = sizes[g % sizes.size()];
        const SkeletonTest::OwnedGeometry grid = junctionGridPolygon(seed, blocks);
        ASSERT_NE(grid, nullptr);
        for (double small : smallLengths)
            for (bool rebuilds : {false, true}) {
                const std::string woken = junctionDigest(grid.get(), small, rebuilds);
                EXPECT_EQ(woken, junctionDigest(grid.get(), small, rebuilds, false, true))
                    << "grid " << seed << " of " << blocks << " at " << small << (rebuilds ? ", rebuilt" : "");
                seen.insert(woken);
            }
    }
    if (smallLengths.size() > 1) {
        EXPECT_GT(seen.size(), grids) << "the tiny arcs' lengths change what the pass gives";
    }
    const JunctionRoadData data = loadJunctionRoads();
    if (data.polygons.empty())
        GTEST_SKIP() << "the Liechtenstein data is absent";
    std::size_t taken = 0;
    for (std::size_t i = 0; i < data.polygons.size(); ++i) {
        if (!data.sanitizedRun[i] || taken++ % windowEvery != 0)
            continue;
        for (double small : windowLengths)
            EXPECT_EQ(junctionDigest(data.polygons[i].get(), small),
                      junctionDigest(data.polygons[i].get(), small, false, false, true))
                << "window " << i << " at " << small;
    }
}

// Longer tiny arcs make the pass fit nodes over the near nodes again and
// again, most fittings merging some: the topology at several such lengths
// on jittered grids and road windows, recorded from the pass while it still
// read the whole node list for the near nodes and their spacing.
struct JunctionRecordedGrid {
    unsigned seed;
    double smallCrossLength;
    const char* digest;
};
const JunctionRecordedGrid kJunctionLongerTinyGrids[] = {
    {263u, 0.8, "6968fff80381dbe4/81"},   {263u, 2.0, "570271847f2a315b/117"},  {263u, 4.0, "9122f786121d7202/66"},
    {11u, 0.8, "b0fd1450a3099cc8/185"},   {11u, 2.0, "b0fd1450a3099cc8/185"},   {11u, 4.0, "b0fd1450a3099cc8/185"},
    {4242u, 0.8, "c838478b951f7c53/77"},  {4242u, 2.0, "fea0eaeebd618c32/115"}, {4242u, 4.0, "639113c69370a6f3/52"},
};
// Every eighth window the sanitizer build takes, at 3 m (checked in every
// build), and every window at 0.8 m and 3 m.
const char* const kJunctionLongerTinySanitizedRoadsDigest = "85a5652343e1941d";
#if !defined(VEL_SKELETON_DATA_SANITIZED)
const char* const kJunctionLongerTinyRoadsDigest = "4b50adb9f5d69b08";
#endif

TEST(SkeletonIntersectionRealData, LongerTinyArcsGiveTheRecordedTopology)
{
    for (const JunctionRecordedGrid& row : kJunctionLongerTinyGrids) {
#if defined(VEL_SKELETON_DATA_SANITIZED)
        // Seconds a run under the sanitizers: the first grid at one length.
        if (row.seed != 263u || row.smallCrossLength != 0.8)
            continue;
#endif
        const SkeletonTest::OwnedGeometry grid = junctionGridPolygon(row.seed);
        ASSERT_NE(grid, nullptr);
        EXPECT_EQ(junctionDigest(grid.get(), row.smallCrossLength), row.digest)
            << "grid " << row.seed << " at " << row.smallCrossLength;
    }
    const JunctionRoadData data = loadJunctionRoads();
    if (data.polygons.empty())
        GTEST_SKIP() << "the Liechtenstein data is absent";
    std::string sanitizedDigests;
    std::size_t taken = 0;
    for (std::size_t i = 0; i < data.polygons.size(); ++i)
        if (data.sanitizedRun[i] && taken++ % 8 == 0)
            sanitizedDigests += junctionDigest(data.polygons[i].get(), 3.0) + ";";
    EXPECT_EQ(SkeletonTest::textDigest(sanitizedDigests), kJunctionLongerTinySanitizedRoadsDigest);
#if !defined(VEL_SKELETON_DATA_SANITIZED)
    std::string digests;
    for (std::size_t i = 0; i < data.polygons.size(); ++i)
        for (double small : {0.8, 3.0})
            digests += junctionDigest(data.polygons[i].get(), small) + ";";
    EXPECT_EQ(SkeletonTest::textDigest(digests), kJunctionLongerTinyRoadsDigest) << data.polygons.size() << " windows";
#endif
}

// The near nodes kept in the node list's order by the pass and their spacing
// measured from them alone, against the near nodes read off the whole list
// and their spacing measured over it after every fitting that merged: the
// same topology on many jittered grids and the road windows, with tiny arcs
// up to several lengths.
TEST(SkeletonIntersectionRealData, NearNodesKeptInListOrderAreTheFullWalk)
{
#if defined(VEL_SKELETON_DATA_SANITIZED)
    // A second a run under the sanitizers: one grid at two lengths and
    // every sixteenth of their windows there.
    const unsigned grids = 1;
    const std::vector<double> smallLengths = {0.8, 4.0};
    const std::vector<double> windowLengths = {3.0};
    const std::size_t windowEvery = 16;
#else
    const unsigned grids = 10;
    const std::vector<double> smallLengths = {0.1, 0.8, 2.0, 4.0};
    const std::vector<double> windowLengths = {0.8, 3.0};
    const std::size_t windowEvery = 1;
#endif
    std::set<std::string> seen;
    for (unsigned seed = 1; seed <= grids; ++seed) {
        const SkeletonTest::OwnedGeometry grid = junctionGridPolygon(7919u * seed);
        ASSERT_NE(grid, nullptr);
        for (double small : smallLengths) {
            const std::string kept = junctionDigest(grid.get(), small);
            EXPECT_EQ(kept, junctionDigest(grid.get(), small, false, true)) << "grid " << seed << " at " << small;
            seen.insert(kept);
        }
    }
    EXPECT_GT(seen.size(), grids) << "the tiny arcs' lengths change what the pass gives";
    const JunctionRoadData data = loadJunctionRoads();
    if (data.polygons.empty())
        GTEST_SKIP() << "the Liechtenstein data is absent";
    std::size_t taken = 0;
    for (std::size_t i = 0; i < data.polygons.size(); ++i) {
        if (!data.sanitizedRun[i] || taken++ % windowEvery != 0)
            continue;
        for (double small : windowLengths)
            EXPECT_EQ(junctionDigest(data.polygons[i].get(), small),
                      junctionDigest(data.polygons[i].get(), small, false, true))
                << "window " << i << " at " << small;
    }
}

// A node fitting over only the nodes with another within its reach, in list
// order, against the fitting over every node, round after round at random
// tolerances on the same skeleton: the same merges, arcs and order. Returns
// the nodes the rounds merged away.
std::size_t junctionNearFittingsAgree(const Geometries::Geometry* polygon, std::mt19937& random,
                                      const std::string& where)
{
    auto generate = SkeletonTest::triangulate(polygon);
    SkeletonLinesOptimize optimize;
    optimize.setIsOptimizeDelaunay(false);
    optimize.setTriangleGenerate(generate.get());
    optimize.setDelaunayTopology(generate->getDelaunayTopology());
    optimize.extractSkeletonLines();
    optimize.buildSkeletonLinesTopology();
    Algorithm::Topology whole;
    Algorithm::Topology near;
    optimize.getTopology()->clone(&whole);
    optimize.getTopology()->clone(&near);
    std::uniform_real_distribution<double> tolerances(0.05, 4.0);
    const std::size_t nodesAtFirst = whole.getTopoNodesSize();
    for (int round = 0; round < 6; ++round) {
        const double tolerance = tolerances(random);
        const double reach = tolerance + near.getIntersectionEpsilon() + 1e-9;
        Algorithm::AlgorithmVectorT<Algorithm::TopoNode*> inReach;
        for (Algorithm::TopoNode* node : near.getTopoNodes())
            for (const Algorithm::TopoNode* other : near.findTopoNode(node->getPoint(), reach))
                if (other != node) {
                    inReach.push_back(node);
                    break;
                }
        whole.setFuzzyTolerance(tolerance);
        whole.dealNodeFitting();
        near.setFuzzyTolerance(tolerance);
        Algorithm::AlgorithmVectorT<Algorithm::TopoArc*> removed;
        near.dealNodeFitting(inReach, removed, tolerance, true);
        EXPECT_EQ(TestSupport::topologyDigest(near), TestSupport::topologyDigest(whole))
            << where << " round " << round << " at " << tolerance;
        EXPECT_EQ(near.getTopoNodesSize(), whole.getTopoNodesSize()) << where << " round " << round;
    }
    return nodesAtFirst - whole.getTopoNodesSize();
}

TEST(SkeletonIntersectionRealData, FittingOverNodesInReachIsTheWholeFitting)
{
    std::mt19937 random(2631);
    const SkeletonTest::OwnedGeometry grid = junctionGridPolygon();
    ASSERT_NE(grid, nullptr);
    std::size_t merged = junctionNearFittingsAgree(grid.get(), random, "grid");
    const JunctionRoadData data = loadJunctionRoads();
    if (data.polygons.empty())
        GTEST_SKIP() << "the Liechtenstein data is absent";
    for (std::size_t i = 0; i < data.polygons.size(); i += 7)
        merged += junctionNearFittingsAgree(data.polygons[i].get(), random, "window " + std::to_string(i));
    EXPECT_GT(merged, 0u) << "the rounds merged nodes";
}

} // namespace
} // namespace RefineKernel
} // namespace Vel

#endif
