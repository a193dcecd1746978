// The building kernels on real footprints: every Liechtenstein building and
// the Czech cadastre buildings through the outline simplifier at 5 m, and
// every group of Liechtenstein buildings within 2 m of one another through
// the merge. The counts of invalid and self-crossing outlines are printed.

#ifdef VEL_TEST_HAVE_SHAPELIB

#include <CartoKernel/building/BuildingMerge.h>
#include <CartoKernel/building/BuildingSimplifier.h>

#include <Algorithm/geom/GeometryUtil.h>
#include <GeosBridge/GeometryAlgo.h>
#include <Geometries/GeometryCollection.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Point.h>
#include <Geometries/Envelope.h>
#include <Geometries/Polygon.h>

#include "support/ShapeLayerReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <cstdio>
#include <filesystem>
#include <map>
#include <numeric>
#include <string>
#include <vector>

namespace {

using namespace Vel;
using CartoKernel::BuildingMerge;
using CartoKernel::BuildingSimplifier;
using Geometries::Geometry;
using KernelTest::OwnedGeometry;
using KernelTest::ShapeLayerReader;

#if defined(__SANITIZE_ADDRESS__)
// Builds with AddressSanitizer read only every eighth shape. Minimum counts that depend on the
// size of the data have to be divided by this stride as well.
constexpr int kSampleStride = 8;
#else
constexpr int kSampleStride = 1;
#endif

constexpr double kLength = 5.0;
constexpr double kGroupDistance = 2.0;

// A missing layer gives an empty list, which the tests turn into a skip and not a failure. Shapes
// without a polygon are left out and the stride jumps over others, so an index into the result is
// not a shape number in the layer.
std::vector<OwnedGeometry> readPolygons(const std::string& path)
{
    std::vector<OwnedGeometry> out;
    if (!std::filesystem::exists(path + ".shp"))
        return out;
    ShapeLayerReader layer(path);
    for (int i = 0; i < layer.count(); i += kSampleStride) {
        OwnedGeometry g = layer.polygon(i);
        if (g)
            out.push_back(std::move(g));
    }
    return out;
}

TEST(BuildingRealDataTest, OutlinesSimplifiedAtFiveMetres)
{
    const char* layers[] = {"liechtenstein/buildings", "cadastre-cz/budovy"};
    for (const char* name : layers) {
        const std::vector<OwnedGeometry> buildings = readPolygons(std::string(VEL_SHARED_DATA_DIR) + "/" + name);
        // The skip leaves the whole test, so a missing first layer also means that the second one
        // is not run.
        if (buildings.empty())
            GTEST_SKIP() << "no " << name;
        BuildingSimplifier simplifier;
        // The length is set once per layer while the simplifier is reset for each building, so the
        // loop relies on the threshold surviving a reset.
        simplifier.setLengthThreshold(kLength);
        std::size_t made = 0, invalid = 0, flagged = 0, invalidUnflagged = 0, changed = 0;
        for (const OwnedGeometry& building : buildings) {
            simplifier.reset();
            simplifier.setSourceGeometry(building.get());
            // Buildings without a result are passed over and do not enter any of the counts below.
            if (!simplifier.simplify())
                continue;
            ++made;
            // This compares vertex by vertex within 1e-9, so an outline of the same shape that
            // starts at another vertex also counts as changed.
            changed += GeosBridge::GeometryAlgo::equalsexact(simplifier.getResultGeometry(), building.get(), 1e-9)
                           ? 0
                           : 1;
            const bool crossing = simplifier.isResultGeoSelfIntersect();
            const bool valid = GeosBridge::GeometryAlgo::isValid(simplifier.getResultGeometry()) == 1;
            flagged += crossing ? 1 : 0;
            invalid += valid ? 0 : 1;
            // Counts the outlines GEOS rejects although the simplifier's own crossing test
            // reported nothing, which shows how far the two checks differ.
            invalidUnflagged += !valid && !crossing ? 1 : 0;
        }
        std::printf("[ building ] %s: %zu outlines, %zu simplified, %zu GEOS-invalid, %zu flagged crossing, "
                    "%zu invalid and not flagged, %zu changed\n",
                    name, buildings.size(), made, invalid, flagged, invalidUnflagged, changed);
        // The invalid and crossing counts are only printed. The test fails when no more than half
        // of the buildings give an outline or when none of them changes.
        EXPECT_GT(made, buildings.size() / 2);
        EXPECT_GT(changed, 0u);
    }
}

// Finds the representative of a group in a union-find forest, where a root is its own parent. Each
// step points the node at its grandparent, which shortens later searches: with the chain 0, 1, 2,
// 3 a search from 0 links 0 to 2, moves to 2 and ends at the root 3.
std::size_t findRoot(std::vector<std::size_t>& parent, std::size_t i)
{
    while (parent[i] != i)
        i = parent[i] = parent[parent[i]];
    return i;
}

TEST(BuildingRealDataTest, MergedGroupsWithinTwoMetresAreValid)
{
    const std::vector<OwnedGeometry> buildings =
        readPolygons(std::string(VEL_SHARED_DATA_DIR) + "/liechtenstein/buildings");
    if (buildings.empty())
        GTEST_SKIP() << "no Liechtenstein buildings";
    const std::size_t n = buildings.size();
    std::vector<Geometries::Envelope> boxes;
    for (const OwnedGeometry& b : buildings) {
        Geometries::Envelope e = b->getEnvelope();
        // Each box grows by half the distance, so two boxes meet whenever their buildings are
        // within 2 m: a gap of 1.8 m is closed by 1 m from either side. No pair that belongs
        // together is lost by testing boxes first.
        e.expandBy(kGroupDistance / 2.0);
        boxes.push_back(e);
    }
    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), 0);
    // The order by left edge lets the sweep below stop early. The indices are sorted and the boxes
    // left in place, so they still match the buildings.
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return boxes[a].getMin().getX() < boxes[b].getMin().getX(); });
    std::vector<std::size_t> parent(n);
    std::iota(parent.begin(), parent.end(), 0);
    for (std::size_t a = 0; a < n; ++a) {
        const std::size_t i = order[a];
        // Later boxes start at least as far right, so the first one beyond the right edge of box i
        // ends the search. Starting at a + 1 visits each pair once.
        for (std::size_t b = a + 1; b < n && boxes[order[b]].getMin().getX() <= boxes[i].getMax().getX(); ++b) {
            const std::size_t j = order[b];
            if (!boxes[i].intersect(boxes[j]))
                continue;
            // The boxes can meet while the buildings are further apart, so the real distance
            // decides. Groups are chains: if A is 1.5 m from B and B is 1.5 m from C, all three
            // are joined, however far A is from C.
            if (GeosBridge::GeometryAlgo::distance(buildings[i].get(), buildings[j].get()) <= kGroupDistance)
                parent[findRoot(parent, i)] = findRoot(parent, j);
        }
    }
    // The roots are final only after the last union, so the groups are collected in a separate
    // pass. Grouping during the sweep could split one group over several keys.
    std::map<std::size_t, std::vector<std::size_t> > groups;
    for (std::size_t i = 0; i < n; ++i)
        groups[findRoot(parent, i)].push_back(i);

    // Every outline is also the set the general overlay of the hull and
    // the cuts gives (the merge traces it from the triangles where it can).
    std::size_t merged = 0, invalid = 0;
    // Both merges serve all groups, so each must be reset before the next one or the buildings of
    // earlier groups would stay in. The outline switch is set once and has to outlast those
    // resets.
    BuildingMerge merge, overlay;
    overlay.setDirectOutline(false);
    for (const auto& group : groups) {
        if (group.second.size() < 2)
            continue;
        merge.reset();
        overlay.reset();
        for (std::size_t i : group.second) {
            merge.addGeometry(buildings[i].get());
            overlay.addGeometry(buildings[i].get());
        }
        // With scales 1 and 10 a triangle passes the ratio test when its long side is at most ten
        // times its short one.
        merge.cacOutlineGeometry(1.0, 10.0);
        overlay.cacOutlineGeometry(1.0, 10.0);
        const Geometry* result = merge.getMergedPolygon();
        ASSERT_NE(nullptr, result);
        ASSERT_NE(nullptr, overlay.getMergedPolygon());
        ++merged;
        // An invalid outline is reported without stopping, so one run names every failing group by
        // its size and the list index of its first building.
        if (GeosBridge::GeometryAlgo::isValid(result) != 1) {
            ++invalid;
            ADD_FAILURE() << "group of " << group.second.size() << " starting at building " << group.second[0];
        }
        const double a = GeosBridge::GeometryAlgo::getArea(result);
        const double b = GeosBridge::GeometryAlgo::getArea(overlay.getMergedPolygon());
        EXPECT_TRUE(GeosBridge::GeometryAlgo::equals(result, overlay.getMergedPolygon())) << group.second[0];
        EXPECT_NEAR(b, a, 1e-9 * b) << group.second[0];
    }
    std::printf("[ building ] %zu groups merged, %zu invalid\n", merged, invalid);
    EXPECT_GT(merged, 0u);
}

// The rings of a polygonal result that hold (next to) no area: fewer than
// three distinct vertices, or below the area a check in square metres can
// tell from zero.
std::size_t emptyRings(const Geometry* geometry)
{
    std::size_t count = 0;
    // The null test comes first because the other two read the ring. The area limit catches
    // needles with enough vertices: one 40 m long and 1e-8 m wide holds only 4e-7.
    auto visitRing = [&count](const Geometries::LinearRing* ring) {
        if (ring == nullptr || Algorithm::GeometryUtil::countRingVertices(ring) < 3 || ring->getAera() < 1e-6)
            ++count;
    };
    // No geometry counts as no empty rings, so a caller has to check for a missing result
    // separately.
    if (geometry == nullptr)
        return 0;
    if (geometry->getGeometryType() == Geometries::GeometryType_Polygon) {
        const auto* polygon = static_cast<const Geometries::Polygon*>(geometry);
        visitRing(polygon->getExteriorRing());
        for (std::uint64_t i = 0; i < polygon->getInteriorRingsCount(); ++i)
            visitRing(polygon->getInteriorRing(i));
    } else if (geometry->getGeometryType() == Geometries::GeometryType_MultiPolygon
        || geometry->getGeometryType() == Geometries::GeometryType_GeometryCollection) {
        // A multipolygon is read through the collection interface, and the recursion also reaches
        // polygons in nested collections.
        const auto* collection = static_cast<const Geometries::GeometryCollection*>(geometry);
        for (std::uint64_t i = 0; i < collection->getCount(); ++i)
            count += emptyRings(collection->getGeometry(i));
    }
    return count;
}

// Mission 55's blocks: the buildings of each 100 m grid cell of their
// centroids merged with the mission's default scales (0, 0). Cuts ending a
// rounding error short of the hull left zero-width needles (some 40 m long)
// and empty holes in a few outlines.
TEST(BuildingRealDataTest, BlockOutlinesAreValidWithoutEmptyRings)
{
    const std::vector<OwnedGeometry> buildings =
        readPolygons(std::string(VEL_SHARED_DATA_DIR) + "/liechtenstein/buildings");
    if (buildings.empty())
        GTEST_SKIP() << "no Liechtenstein buildings";
    std::map<std::pair<long, long>, std::vector<std::size_t> > blocks;
    for (std::size_t i = 0; i < buildings.size(); ++i) {
        // The centroid is a new geometry owned by the caller. The deleter hands it back to the
        // library's factory, also when an assertion leaves the test early.
        std::unique_ptr<Geometry, void (*)(Geometry*)> centre(GeosBridge::GeometryAlgo::getCentroid(buildings[i].get()),
            [](Geometry* g) { Geometries::GeometryFactory::destoryGeometry(g); });
        ASSERT_NE(centre, nullptr);
        const auto* point = static_cast<const Geometries::Point*>(centre.get());
        // Rounding down keeps the cells equal in size across zero: -50 / 100 falls in cell -1,
        // where a plain cast would give 0 and join it with the cell on the other side.
        blocks[{static_cast<long>(std::floor(point->getX() / 100)), static_cast<long>(std::floor(point->getY() / 100))}]
            .push_back(i);
    }
    std::size_t merged = 0;
    BuildingMerge merge;
    for (const auto& block : blocks) {
        if (block.second.size() < 2)
            continue;
        merge.reset();
        for (std::size_t i : block.second)
            merge.addGeometry(buildings[i].get());
        // With both scales 0 the ratio test compares 0 with 0 and passes for any triangle, so it
        // holds back none of the cuts.
        merge.cacOutlineGeometry(0.0, 0.0);
        const Geometry* result = merge.getMergedPolygon();
        ASSERT_NE(nullptr, result);
        ++merged;
        // Adds the grid cell to the message of any check that fails in this pass.
        SCOPED_TRACE(testing::Message() << "block " << block.first.first << "_" << block.first.second);
        EXPECT_EQ(GeosBridge::GeometryAlgo::isValid(result), 1);
        EXPECT_EQ(emptyRings(result), 0u);
    }
    // The minimum shrinks with the sampling: more than 400 blocks for the full layer, more than 50
    // when every eighth shape is read.
    EXPECT_GT(merged, 400u / kSampleStride);
}

} // namespace

#endif
