// The two calling sequences of the triangle filter on real data: the bridge
// sequence with its repairs and groups between the Liechtenstein buildings,
// and the neck sequence inside each Liechtenstein land-use polygon.

#ifdef VEL_TEST_HAVE_SHAPELIB

#include <CartoKernel/triangle/TriangleBoundaryArcs.h>
#include <CartoKernel/triangle/TriangleFilter.h>
#include <CartoKernel/triangle/TriangleGenerate.h>

#include <Algorithm/index/RTree.h>
#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>
#include <Geometries/Envelope.h>
#include <Geometries/Polygon.h>
#include <GeosBridge/GeometryAlgo.h>

#include "../../repair/RepairTestSupport.h"
#include "support/ShapeLayerReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace Vel;
using Algorithm::TriTopoPolygon;
using CartoKernel::TriangleFilter;
using CartoKernel::TriangleGenerate;
using CartoKernel::TriangleGroups;
using CartoKernel::TriangleList;
using GeometryPtr = KernelTest::OwnedGeometry;
using KernelTest::ShapeLayerReader;

#if defined(__SANITIZE_ADDRESS__)
// Under the sanitizers every eighth feature keeps the run to seconds.
constexpr int kSampleStride = 8;
#else
// The stride also divides the lower bounds the tests put on their counts, by integer division: at
// 8, the bounds 16, 100 and 150 become 2, 12 and 18. A new bound on a sampled count has to be
// divided in the same way.
constexpr int kSampleStride = 1;
#endif

// Gives the layer's path without an extension. The tests add ".shp" themselves to see whether the
// data is there, and skip if not, while the reader takes the bare path.
std::string layerPath(const char* relative)
{
    return std::string(VEL_SHARED_DATA_DIR) + "/" + relative;
}

// No triangle is listed twice, and every one listed at the start is in the
// results or erased.
::testing::AssertionResult accounted(TriangleFilter& filter, const std::vector<TriTopoPolygon*>& initial)
{
    // Each triangle collects 1 for every listing in the results and 2 for being in the erased set.
    // One that is retained and erased at once reaches 3, which fails below.
    std::map<const TriTopoPolygon*, int> seen;
    for (const TriTopoPolygon* t : filter.getResultTriangles())
        seen[t] += 1;
    for (const TriTopoPolygon* t : filter.getErasedSet())
        seen[t] += 2;
    // Looking up a triangle that is in neither list inserts it with state 0, so a lost triangle
    // fails here too.
    for (const TriTopoPolygon* t : initial) {
        if (seen[t] != 1 && seen[t] != 2)
            return ::testing::AssertionFailure() << "a triangle has state " << seen[t];
    }
    return ::testing::AssertionSuccess();
}

// The buildings of the layer at the path that overlap no other, those
// nearest to the middle of the layer; read once for the tests.
const std::vector<GeometryPtr>& bridgeSample(const std::string& path)
{
    // The cache is not keyed by the path: once it is filled, every later call returns the same
    // buildings, so all callers must ask for the same layer. An empty result is not kept and is
    // read again.
    static std::vector<GeometryPtr> buildings;
    if (!buildings.empty())
        return buildings;
    ShapeLayerReader layer(path);
    // An ASSERT would not compile here, since it returns without a value and this function returns
    // a reference.
    EXPECT_TRUE(layer.isOpen());
    std::vector<GeometryPtr> all;
    for (int i = 0; i < layer.count(); ++i) {
        GeometryPtr building = layer.polygon(i);
        if (building && RepairTest::isValid(building.get()))
            all.push_back(std::move(building));
    }
    // Buildings that overlap another leave no gap between them to bridge
    // (the triangulator adds nodes where their outlines cross): left out.
    Algorithm::RTree<std::uint64_t, double, 2, double, 8, 4> allIndex;
    // The tree stores positions in the list, so the list must not be reordered or thinned until
    // the overlap search is done.
    for (std::size_t i = 0; i < all.size(); ++i) {
        const Geometries::Envelope e = all[i]->getEnvelope();
        const double lo[2] = {e.getMinX(), e.getMinY()};
        const double hi[2] = {e.getMaxX(), e.getMaxY()};
        allIndex.insertRect(lo, hi, i);
    }
    // Overlaps are only marked here. Dropping a building at once would shift the positions in the
    // tree, and would hide it from the other building of the pair, which has to go as well.
    std::vector<bool> overlaps(all.size(), false);
    for (std::size_t i = 0; i < all.size(); ++i) {
        const Geometries::Envelope e = all[i]->getEnvelope();
        const double lo[2] = {e.getMinX(), e.getMinY()};
        const double hi[2] = {e.getMaxX(), e.getMaxY()};
        for (std::uint64_t j : allIndex.searchRect(lo, hi)) {
            // The pattern asks only that the two interiors meet. Buildings that share just a wall
            // or a corner therefore stay, and the building itself, which the search also finds,
            // has to be passed over.
            if (j != i && GeosBridge::GeometryAlgo::relatePattern(all[i].get(), all[j].get(), "T********") == 1)
                overlaps[i] = true;
        }
    }
    // Moving the survivors out leaves null entries behind, so neither the full list nor its tree
    // is of use after this loop.
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (!overlaps[i])
            buildings.push_back(std::move(all[i]));
    }
    // A sample keeps the buildings nearest to the middle of the layer (by
    // their envelopes' centres), so that neighbours stay neighbours.
    const auto centre = [](const GeometryPtr& g) {
        const Geometries::Envelope e = g->getEnvelope();
        return std::make_pair((e.getMinX() + e.getMaxX()) / 2, (e.getMinY() + e.getMaxY()) / 2);
    };
    std::vector<double> xs;
    std::vector<double> ys;
    for (const GeometryPtr& building : buildings) {
        xs.push_back(centre(building).first);
        ys.push_back(centre(building).second);
    }
    // This puts the median at the half position without sorting the rest; for an even count it is
    // the upper of the middle two. With centres at 1, 2, 3 and 9 it is 3, and the far building at
    // 9 does not pull it outwards as it would a mean.
    std::nth_element(xs.begin(), xs.begin() + xs.size() / 2, xs.end());
    std::nth_element(ys.begin(), ys.begin() + ys.size() / 2, ys.end());
    // The two medians are taken separately, so the middle need not be the centre of any one
    // building.
    const double mx = xs[xs.size() / 2];
    const double my = ys[ys.size() / 2];
    // Buildings at equal distance keep their order in the layer, so the sample and the order it is
    // triangulated in repeat from run to run.
    std::stable_sort(buildings.begin(), buildings.end(), [&](const GeometryPtr& a, const GeometryPtr& b) {
        const auto ca = centre(a);
        const auto cb = centre(b);
        return std::hypot(ca.first - mx, ca.second - my) < std::hypot(cb.first - mx, cb.second - my);
    });
    // Cutting the tail drops the farthest buildings: at stride 8, 1000 buildings leave the 125
    // nearest. At stride 1 all stay, but still sorted by distance.
    buildings.resize(buildings.size() / kSampleStride);
    return buildings;
}

// The sample's triangulation as the bridge sequence takes it.
void triangulateBridgeSample(const std::vector<GeometryPtr>& buildings, TriangleGenerate& generate)
{
    for (const GeometryPtr& building : buildings)
        generate.addSourceGeometry(building.get(), TriangleGenerate::kNoAttribute);
    generate.buildDelaunayTopo(true, false, true, 2, true, false);
}

// Runs the steps one by one and takes stock after each stage, so that a lost triangle points to
// the stage that lost it. The resulting groups are then held against the building outlines.
TEST(TriangleFilterRealDataTest, BridgeSequenceBetweenBuildings)
{
    const std::string path = layerPath("liechtenstein/buildings");
    if (!std::filesystem::exists(path + ".shp"))
        GTEST_SKIP() << "no " << path << ".shp";
    const std::vector<GeometryPtr>& buildings = bridgeSample(path);
    ASSERT_FALSE(buildings.empty());
    TriangleGenerate generate;
    triangulateBridgeSample(buildings, generate);

    TriangleFilter filter;
    filter.setDelaunayTopology(generate.getDelaunayTopology());
    filter.setSourceGeometries(generate.getSourceGeometries());
    filter.setTriangleHeightEpsilon(5);
    filter.initialFilterTriangle();
    // A copy is needed because the steps below change the results list itself.
    const std::vector<TriTopoPolygon*> initial(filter.getResultTriangles().begin(),
                                               filter.getResultTriangles().end());
    filter.filterClassTriangle(2);
    filter.filterAngleTriangle();
    filter.repairObtuseTriangle();
    EXPECT_TRUE(accounted(filter, initial));
    filter.filterHeightTriangle();
    filter.repairThreeAttriTriangle(2);
    filter.repairSpecialTwoAttriTriangle(2);
    EXPECT_TRUE(accounted(filter, initial));
    filter.filterCommonNodeGroupTriangles();
    filter.filterIsolateTwoAttriTriangles();
    EXPECT_TRUE(accounted(filter, initial));
    filter.flagDelaunayTopology(true);
    const TriangleGroups& groups = filter.getResultTriangleGroups();
    // Without a minimum number of groups the check against the buildings could pass with nothing
    // to look at.
    ASSERT_GT(groups.size(), 16u / static_cast<std::size_t>(kSampleStride));

    // No bridge triangle reaches into a building.
    Algorithm::RTree<std::uint64_t, double, 2, double, 8, 4> index;
    // The tree built while sampling cannot serve here: it held positions from before the
    // overlapping buildings were dropped and the rest sorted.
    for (std::size_t i = 0; i < buildings.size(); ++i) {
        const Geometries::Envelope e = buildings[i]->getEnvelope();
        const double lo[2] = {e.getMinX(), e.getMinY()};
        const double hi[2] = {e.getMaxX(), e.getMaxY()};
        index.insertRect(lo, hi, i);
    }
    // Counts pairs of a triangle and a building, so one triangle reaching into two buildings
    // counts twice. Triangles that merely touch an outline, as bridges do, are not counted.
    std::size_t inside = 0;
    std::size_t grouped = 0;
    for (const TriangleList& group : groups) {
        for (const TriTopoPolygon* t : group) {
            ++grouped;
            GeometryPtr area(t->toPolygon());
            const Geometries::Envelope e = t->getEnvelope();
            const double lo[2] = {e.getMinX(), e.getMinY()};
            const double hi[2] = {e.getMaxX(), e.getMaxY()};
            for (std::uint64_t i : index.searchRect(lo, hi)) {
                if (GeosBridge::GeometryAlgo::relatePattern(area.get(), buildings[i].get(), "T********") == 1)
                    ++inside;
            }
        }
    }
    // A retained triangle missing from the groups would make the left side smaller, one put into
    // two groups would make it larger.
    EXPECT_EQ(grouped, filter.getResultTriangles().size());
    EXPECT_EQ(inside, 0u);

    // The one-attribute strips come from the one-attribute triangles.
    filter.setAverageLengthEpsilon(10);
    filter.setSingleTriangleHeightEpsilon(5);
    // This step needs the average length set just above: without one it leaves both of its lists
    // empty, and the loops below would check nothing.
    filter.repairOneAttriTriangle();
    const std::set<TriTopoPolygon*> oneAttri(filter.getOneAttriTriangles().begin(),
                                             filter.getOneAttriTriangles().end());
    for (TriTopoPolygon* t : filter.getFilteredOneAttriTriangles())
        EXPECT_EQ(oneAttri.count(t), 1u);
    for (TriTopoPolygon* t : filter.getConnerTriangles())
        EXPECT_EQ(oneAttri.count(t), 1u);
}

// The class, angle and obtuse steps in one give what the three give in
// turn on the gaps between the buildings, where many obtuse triangles are
// erased and some restored: the same results in the same order, the same
// erased, obtuse, special two- and three-attribute triangles, the flags
// left alone, and the same groups at the end of the sequence.
TEST(TriangleFilterRealDataTest, FusedClassAngleAndObtuseStepsMatchTheSteps)
{
    const std::string path = layerPath("liechtenstein/buildings");
    if (!std::filesystem::exists(path + ".shp"))
        GTEST_SKIP() << "no " << path << ".shp";
    const std::vector<GeometryPtr>& buildings = bridgeSample(path);
    ASSERT_FALSE(buildings.empty());
    TriangleGenerate generate;
    triangulateBridgeSample(buildings, generate);
    const auto& triangles = generate.getDelaunayTopology()->getTriTopoPolygons();
    // Both runs work on this one triangulation. That lets their triangles be compared by pointer,
    // but a flag changed by the first run would also reach the second, so the flags are noted
    // before either.
    std::vector<bool> flags;
    for (const TriTopoPolygon* t : triangles)
        flags.push_back(t->getFlag());

    // The lists are copies taken right after the obtuse step, as the filter goes on changing its
    // own. They are vectors so that the comparisons cover the order as well as the members.
    struct Run {
        TriangleFilter filter;
        std::vector<TriTopoPolygon*> results;
        std::vector<TriTopoPolygon*> erased;
        std::vector<TriTopoPolygon*> obtuse;
        std::vector<TriTopoPolygon*> special;
        std::vector<TriTopoPolygon*> three;
    };
    // Expects a fresh Run, since the filter carries its state from step to step. Apart from the
    // branch, both ways get the same settings and the same class argument.
    const auto run = [&](Run& r, bool fused) {
        r.filter.setDelaunayTopology(generate.getDelaunayTopology());
        r.filter.setSourceGeometries(generate.getSourceGeometries());
        r.filter.setTriangleHeightEpsilon(5);
        r.filter.initialFilterTriangle();
        if (fused) {
            r.filter.filterClassAngleAndRepairObtuse(2);
        } else {
            r.filter.filterClassTriangle(2);
            r.filter.filterAngleTriangle();
            r.filter.repairObtuseTriangle();
        }
        r.results.assign(r.filter.getResultTriangles().begin(), r.filter.getResultTriangles().end());
        r.erased.assign(r.filter.getErasedSet().begin(), r.filter.getErasedSet().end());
        r.obtuse.assign(r.filter.getObtuseTriangles().begin(), r.filter.getObtuseTriangles().end());
        r.special.assign(r.filter.getSpecialTwoAttriTriangles().begin(), r.filter.getSpecialTwoAttriTriangles().end());
        // Held in a local so that begin and end come from the same list, even if the getter hands
        // out a new one at each call.
        const TriangleList three = r.filter.getThreeAttriTriangles();
        r.three.assign(three.begin(), three.end());
        // From here both runs take the same later steps, so a difference hidden in the filter's
        // state after the fused step can still show in the final results. Unlike the bridge test,
        // this one does not call flagDelaunayTopology, as the flags are compared at the end.
        r.filter.filterHeightTriangle();
        r.filter.repairThreeAttriTriangle(2);
        r.filter.repairSpecialTwoAttriTriangle(2);
        r.filter.filterCommonNodeGroupTriangles();
        r.filter.filterIsolateTwoAttriTriangles();
    };
    Run steps;
    Run fused;
    run(steps, false);
    run(fused, true);
    // Makes sure enough obtuse triangles remain listed for the comparisons to mean something.
    ASSERT_GT(steps.obtuse.size(), 100u / static_cast<std::size_t>(kSampleStride));
    EXPECT_EQ(fused.results, steps.results);
    EXPECT_EQ(fused.erased, steps.erased);
    EXPECT_EQ(fused.obtuse, steps.obtuse);
    EXPECT_EQ(fused.special, steps.special);
    EXPECT_EQ(fused.three, steps.three);
    // These are the results at the end of the sequence, read from the filters; the results
    // compared above were copied before the height step.
    EXPECT_EQ(std::vector<TriTopoPolygon*>(fused.filter.getResultTriangles().begin(),
                                           fused.filter.getResultTriangles().end()),
              std::vector<TriTopoPolygon*>(steps.filter.getResultTriangles().begin(),
                                           steps.filter.getResultTriangles().end()));
    std::vector<bool> after;
    for (const TriTopoPolygon* t : triangles)
        after.push_back(t->getFlag());
    // One comparison after both runs covers the two of them.
    EXPECT_EQ(after, flags);
}

// Each polygon gets its own triangulation and filter, so nothing carries over from one to the next
// and a failure belongs to the polygon named in its message.
TEST(TriangleFilterRealDataTest, NeckSequenceInsideLandUse)
{
    const std::string path = layerPath("liechtenstein/landuse");
    if (!std::filesystem::exists(path + ".shp"))
        GTEST_SKIP() << "no " << path << ".shp";
    ShapeLayerReader layer(path);
    ASSERT_TRUE(layer.isOpen());
    std::size_t polygons = 0;
    std::size_t necks = 0;
    std::size_t broken = 0;
    // Every n-th polygon will do here, where the bridge sample needs neighbours, because each
    // polygon is triangulated on its own.
    for (int i = 0; i < layer.count(); i += kSampleStride) {
        GeometryPtr polygon = layer.polygon(i);
        if (!polygon)
            continue;
        ++polygons;
        // Outline vertices every 10 m give triangles across the narrow parts.
        TriangleGenerate generate;
        generate.setDensityScale(-1);
        generate.setDensityThreshold(10);
        generate.addSourceGeometry(polygon.get(), TriangleGenerate::kNoAttribute);
        generate.buildDelaunayTopo(false, true, false, 2, false, false);
        TriangleFilter filter;
        filter.setDelaunayTopology(generate.getDelaunayTopology());
        filter.setSourceGeometries(generate.getSourceGeometries());
        filter.setAverageLengthEpsilon(20);
        filter.setSingleTriangleHeightEpsilon(20);
        filter.initialFilterTriangle();
        const std::vector<TriTopoPolygon*> initial(filter.getResultTriangles().begin(),
                                                   filter.getResultTriangles().end());
        filter.filterAverageLengthTriangle();
        filter.filterSingleTriangleHeight();
        // Restoring interior triangles has to come before the neck step, which judges whole groups
        // along their chains. Triangles put back afterwards would join groups that were never
        // measured with them.
        filter.repairThirdTriangle();
        filter.filterNeckTriangleGroups();
        EXPECT_TRUE(accounted(filter, initial)) << "polygon " << i;
        TriangleGroups groups;
        // The groups are formed anew from what the neck step left, since it may keep only part of
        // a group, such as the middle six of ten triangles.
        TriangleFilter::classifyTriangles(filter.getResultTriangles(), groups);
        for (const TriangleList& group : groups) {
            ++necks;
            TriangleList chain;
            CartoKernel::orderTrianglesAlongGroup(group, chain);
            std::map<const TriTopoPolygon*, int> count;
            for (const TriTopoPolygon* t : chain)
                count[t] += 1;
            // Length alone is not enough: for a group A B C, the chain A B B also has three
            // entries but lacks C. The count per triangle catches that, and the length catches a
            // chain with extra entries such as A B C A.
            bool whole = chain.size() == group.size();
            for (const TriTopoPolygon* t : group)
                whole = whole && count[t] == 1;
            if (!whole)
                ++broken;
        }
    }
    EXPECT_GT(polygons, 150u / kSampleStride);
    // With no necks at all, the check for broken chains would pass without having tested one.
    EXPECT_GT(necks, 0u);
    EXPECT_EQ(broken, 0u);
    // Puts the number of necks into the test report, where a shift can be seen although any number
    // above zero passes.
    RecordProperty("necks", static_cast<int>(necks));
}

} // namespace

#endif
