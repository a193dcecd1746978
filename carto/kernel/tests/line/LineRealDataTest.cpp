// The line distances and the line adjacency on the Liechtenstein roads:
// distances agree with GEOS on pairs of neighbouring roads, and adjacency
// is symmetric.

#ifdef VEL_TEST_HAVE_SHAPELIB_GEOS

#include <CartoKernel/line/LineStringDistance.h>
#include <CartoKernel/line/LineStringNeighbour.h>

#include <Geometries/LineString.h>

#include "support/ShapeLayerReader.h"

#include <geos_c.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace Vel;
using CartoKernel::LineStringDistance;
using CartoKernel::LineStringNeighbour;
using Geometries::LineString;
using KernelTest::OwnedGeometry;
using KernelTest::ShapeLayerReader;

#if defined(__SANITIZE_ADDRESS__)
// Under the sanitizers an eighth of the pairs and of the roads keeps the
// run to seconds.
constexpr std::size_t kStride = 8;
#else
constexpr std::size_t kStride = 1;
#endif
// 10000 pairs in a plain run, 1250 with a stride of 8.
constexpr std::size_t kPairs = 10000 / kStride;
// Added to both boxes of a pair, not just to one. It only selects the pairs to measure and puts no
// limit on the distances themselves.
constexpr double kNeighbourReach = 50;

// The path has no extension: the existence checks append .shp, while the reader is given the bare
// name.
std::string roadsPath()
{
    return KernelTest::sharedDataFolder("liechtenstein") + "/roads";
}

// The pointers returned are borrowed from the roads, so that vector must outlive them. The stride
// counts roads before the filter, and lines with fewer than two points are left out because they
// have no segment to measure.
std::vector<LineString*> usableLines(const std::vector<OwnedGeometry>& roads, std::size_t stride)
{
    std::vector<LineString*> lines;
    for (std::size_t i = 0; i < roads.size(); i += stride) {
        auto* line = static_cast<LineString*>(roads[i].get());
        if (line->getPointsCount() >= 2)
            lines.push_back(line);
    }
    return lines;
}

// The new GEOS geometry takes over the coordinate sequence, so only the geometry has to be
// destroyed, and that is left to the caller.
GEOSGeometry* toGeos(GEOSContextHandle_t context, const LineString* line)
{
    GEOSCoordSequence* sequence = GEOSCoordSeq_create_r(context, static_cast<unsigned>(line->getPointsCount()), 2);
    for (std::uint64_t i = 0; i < line->getPointsCount(); ++i)
        GEOSCoordSeq_setXY_r(context, sequence, static_cast<unsigned>(i), line->getPoint(i).getX(),
                             line->getPoint(i).getY());
    return GEOSGeom_createLineString_r(context, sequence);
}

} // namespace

TEST(LineRealData, RoadPairDistancesAgreeWithGeos)
{
    if (!std::filesystem::exists(roadsPath() + ".shp"))
        GTEST_SKIP() << "no Liechtenstein roads";
    ShapeLayerReader layer(roadsPath());
    const std::vector<OwnedGeometry> roads = layer.lines();
    // All roads are taken even under the sanitizers; there the number of pairs is what shrinks.
    const std::vector<LineString*> lines = usableLines(roads, 1);
    ASSERT_GT(lines.size(), 2000u);

    // Pairs of roads whose boxes come within the reach of each other.
    std::vector<Geometries::Envelope> boxes;
    for (const LineString* line : lines) {
        Geometries::Envelope box = line->getEnvelope();
        box.expandBy(kNeighbourReach);
        boxes.push_back(box);
    }
    // Starting j after i rules out a road paired with itself and the same pair twice. Both loops
    // stop at the limit, so the pairs come from the first roads in layer order and their count is
    // exactly kPairs when enough exist.
    std::vector<std::pair<std::size_t, std::size_t> > pairs;
    for (std::size_t i = 0; i < lines.size() && pairs.size() < kPairs; ++i)
        for (std::size_t j = i + 1; j < lines.size() && pairs.size() < kPairs; ++j)
            if (boxes[i].intersect(boxes[j]))
                pairs.emplace_back(i, j);
    ASSERT_EQ(pairs.size(), kPairs);

    LineStringDistance measure;
    for (LineString* line : lines)
        measure.addLine(line);
    GEOSContextHandle_t context = GEOS_init_r();
    std::vector<GEOSGeometry*> geos;
    for (const LineString* line : lines)
        geos.push_back(toGeos(context, line));
    std::size_t crossing = 0;
    for (const auto& pair : pairs) {
        const LineString* a = lines[pair.first];
        const LineString* b = lines[pair.second];
        double hausdorff = 0;
        double distance = 0;
        // GEOS returns 1 on success and 0 on an error. Without the check a failed call would leave
        // 0 in the variable and be compared as a real distance.
        ASSERT_EQ(GEOSHausdorffDistance_r(context, geos[pair.first], geos[pair.second], &hausdorff), 1);
        ASSERT_EQ(GEOSDistance_r(context, geos[pair.first], geos[pair.second], &distance), 1);
        // GEOS measures this Hausdorff distance from the vertices of each line to the nearest
        // point of the other, not from every point along the segments, and the value compared here
        // has to follow the same definition.
        EXPECT_NEAR(measure.calcMaxMinDis(a, b, nullptr, nullptr, -1), hausdorff, 1e-9)
            << pair.first << " " << pair.second;
        const double smallest = measure.calcMinDis(a, b, nullptr, nullptr, -1);
        // The segments (0, 0)-(2, 2) and (0, 2)-(2, 0) cross at (1, 1), so GEOS gives 0, while the
        // nearest any end comes to the other segment is about 1.414. Segments that do not meet
        // have their smallest distance at an end of one of them, so all other pairs must agree.
        if (distance == 0 && smallest > 0) {
            // Crossing segments: the vertex-based minimum stays above 0.
            ++crossing;
            continue;
        }
        EXPECT_NEAR(smallest, distance, 1e-9) << pair.first << " " << pair.second;
    }
    for (GEOSGeometry* g : geos)
        GEOSGeom_destroy_r(context, g);
    GEOS_finish_r(context);
    // Crossing pairs skip the comparison of the minimum, so they must stay below half, or 5000 of
    // 10000, for the test to mean something.
    EXPECT_LT(crossing, pairs.size() / 2);
}

TEST(LineRealData, RoadAdjacencyIsSymmetric)
{
    if (!std::filesystem::exists(roadsPath() + ".shp"))
        GTEST_SKIP() << "no Liechtenstein roads";
    ShapeLayerReader layer(roadsPath());
    const std::vector<OwnedGeometry> roads = layer.lines();
    const std::vector<LineString*> lines = usableLines(roads, kStride);
    LineStringNeighbour finder;
    for (const LineString* line : lines)
        finder.addLineString(line);
    // All lines have to be added before the triangulation is built, and the adjacency is derived
    // from it before any line is queried.
    finder.buildDelaunayTopo();
    finder.cacAdjacentInfo();
    std::map<const LineString*, std::set<const LineString*> > adjacent;
    std::size_t withNeighbours = 0;
    for (const LineString* line : lines) {
        Geometries::GeoVectorT<const LineString*> out;
        finder.getLineStringAdjacentInfo(line, out);
        adjacent[line].insert(out.begin(), out.end());
        withNeighbours += out.empty() ? 0 : 1;
        EXPECT_EQ(std::count(out.begin(), out.end(), line), 0);
    }
    // Symmetry would hold trivially if no line had neighbours, so more than nine tenths must have
    // some. Multiplying first matters: 9 / 10 alone is 0 in integers.
    EXPECT_GT(withNeighbours, lines.size() * 9 / 10);
    // Each line queried above has an entry here, even an empty one. A neighbour that was never
    // added would get an empty set from the lookup and fail the count; inserting into a map does
    // not disturb the running iteration.
    for (const auto& entry : adjacent)
        for (const LineString* other : entry.second)
            EXPECT_EQ(adjacent[other].count(entry.first), 1u);
}

#endif
