// The boundary stretches and the neighbour statistics on the Liechtenstein
// land use: every land-use polygon split by its touching neighbours, and
// the neighbour relations of the faces of the layer's topology.

#include <RefineKernel/PolygonAnalysis/PolygonNeighborStatistics.h>
#include <RefineKernel/PolygonAnalysis/PolygonRemoveByAdjacent.h>

#include <gtest/gtest.h>

#if defined(VEL_TEST_HAVE_SHAPELIB)
#include "support/ShapeLayerReader.h"

#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyParameters.h>
#include <Geometries/MultiLineString.h>
#include <GeosBridge/GeometryAlgo.h>

#include <cstddef>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace {

using GeosBridge::GeometryAlgo;

// The width the neighbours are handed over buffered by, and the distance
// the remover grows the polygon by: 2 m.
const double kNeighborRealBuffer = 2.0;

// Moves the polygons out of the reader so that they outlive it. A layer that does not open gives
// an empty list, on which both tests skip.
std::vector<KernelTest::OwnedPolygon> neighborRealLanduse()
{
    std::vector<KernelTest::OwnedPolygon> polygons;
    KernelTest::ShapeLayerReader reader(KernelTest::sharedDataFolder("liechtenstein"), "landuse");
    if (!reader.isOpen())
        return polygons;
    for (auto& entry : reader.polygons())
        polygons.push_back(std::move(entry.second));
    return polygons;
}

TEST(PolygonNeighborRealData, RemoveAndRemainLinesLieOnTheBoundary)
{
    const std::vector<KernelTest::OwnedPolygon> lands = neighborRealLanduse();
    if (lands.empty())
        GTEST_SKIP() << "no Liechtenstein land use";
    // Guards against a layer that was read only in part, which would make the checks below pass on
    // too little data.
    EXPECT_GE(lands.size(), 180u);
    // Buffered when first handed over: most land-use polygons touch none.
    std::vector<KernelTest::OwnedGeometry> buffered(lands.size());

    PolygonRemoveByAdjacent remover;
    std::size_t processed = 0;
    std::size_t lines = 0;
    for (std::size_t i = 0; i < lands.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "land-use polygon " << i);
        const Geometries::Polygon* land = lands[i].get();
        // One remover serves all polygons. The settings follow the reset each time, so the test
        // does not depend on which of them a reset keeps.
        remover.reset();
        remover.setBufferDistance(kNeighborRealBuffer);
        remover.setIsExportRemainLine(true);
        remover.setPolygon(land);
        // A neighbour that holds the polygon has no vertex near it.
        std::size_t outside = 0;
        for (std::size_t j = 0; j < lands.size(); ++j) {
            if (j == i || !land->getEnvelope().intersect(lands[j]->getEnvelope()))
                continue;
            // Contact is judged on the original shapes: a polygon 1.5 m away is no neighbour,
            // although its buffered shape would reach this one.
            if (!GeometryAlgo::intersects(land, lands[j].get()))
                continue;
            // Index j names the same polygon in both lists. The buffer is made once, stays owned
            // here and is lent to the remover again for later polygons.
            if (!buffered[j])
                buffered[j].reset(GeometryAlgo::buffer(lands[j].get(), kNeighborRealBuffer));
            ASSERT_TRUE(buffered[j]);
            remover.addAdjGeometry(buffered[j].get(), false);
            // A neighbour holding the polygon is still handed over but not counted. With one such
            // neighbour and one that merely touches, the count is 1 and process must return false.
            if (!GeometryAlgo::within(land, lands[j].get()))
                ++outside;
        }
        const bool done = remover.process();
        EXPECT_EQ(done, outside >= 2);
        if (!done)
            continue;
        ++processed;
        KernelTest::OwnedGeometry boundary(GeometryAlgo::boundary(land));
        // Computed line ends rarely lie exactly on the boundary, so the lines are tested against a
        // very thin band around it.
        KernelTest::OwnedGeometry band(GeometryAlgo::buffer(boundary.get(), 1e-6));
        ASSERT_TRUE(band);
        PolygonRemoveByAdjacent::GeometryList groups;
        // Removed and remaining lines are gathered in one list, so the loop holds both kinds to
        // the boundary and adds up their common length.
        remover.getResultRemoveline(groups);
        remover.getResultRemainline(groups);
        double length = 0.0;
        for (std::size_t g = 0; g < groups.size(); ++g) {
            const auto* multi = static_cast<const Geometries::MultiLineString*>(groups[g]);
            for (std::uint64_t k = 0; k < multi->getCount(); ++k) {
                ++lines;
                EXPECT_TRUE(GeometryAlgo::covers(band.get(), multi->getLineString(k)));
                length += multi->getLineString(k)->getLength();
            }
        }
        // No stretch is taken twice.
        EXPECT_LE(length, GeometryAlgo::getLength(boundary.get()) + 1e-6);
    }
    // The layer is sparse: some twenty polygons touch two neighbours.
    EXPECT_GE(processed, 20u);
    // Checked over the whole layer, not per polygon: on average each processed one must give at
    // least two lines.
    EXPECT_GE(lines, 2 * processed);
}

TEST(PolygonNeighborRealData, NeighbourRelationsOfTheLanduseFaces)
{
    const std::vector<KernelTest::OwnedPolygon> lands = neighborRealLanduse();
    if (lands.empty())
        GTEST_SKIP() << "no Liechtenstein land use";
    // The polygon's index is passed along as its number, and the faces are built from all polygons
    // together.
    Algorithm::Topology topology;
    for (std::size_t i = 0; i < lands.size(); ++i)
        topology.addGeometry(lands[i].get(), static_cast<int>(i), 0, 0, -1);
    topology.dealNodeArcTopology(Algorithm::kStepsArcCleanup | Algorithm::kStepFaces);
    // Read after the build, because the faces exist only once the topology has been processed.
    const std::size_t faceCount = topology.getNetPolygonsSize();
    ASSERT_GT(faceCount, 100u);

    // The pairs are ordered, face first and neighbour second, so a relation seen from both sides
    // is stored twice.
    typedef std::pair<const Algorithm::TopoPolygon*, const Algorithm::TopoPolygon*> FacePair;
    std::set<FacePair> byArc;
    std::set<FacePair> byNode;
    PolygonNeighborStatistics statistics;
    for (std::size_t i = 0; i < faceCount; ++i) {
        const Algorithm::NetPolygon* face = topology.getNetPolygon(i);
        // The statistics object is reused, so the lists of the previous face have to be cleared
        // before the next is set.
        statistics.reset();
        statistics.setTopoPolygon(face);
        for (const Algorithm::TopoPolygon* other : statistics.getNeighborPolygonsWithCommonArc())
            byArc.insert(FacePair(face, other));
        for (const Algorithm::TopoPolygon* other : statistics.getNeighborPolygonsWithCommonNode())
            byNode.insert(FacePair(face, other));
    }
    ASSERT_FALSE(byArc.empty());
    for (const FacePair& pair : byArc)
        EXPECT_EQ(byArc.count(FacePair(pair.second, pair.first)), 1u);
    for (const FacePair& pair : byNode) {
        EXPECT_EQ(byNode.count(FacePair(pair.second, pair.first)), 1u);
        // A pair that shares an arc also shares its end nodes, yet it must be listed under arcs
        // only.
        EXPECT_EQ(byArc.count(pair), 0u);
    }

    // GEOS: the faces whose boundaries share a stretch.
    std::set<FacePair> sharing;
    for (std::size_t i = 0; i < faceCount; ++i) {
        const Algorithm::NetPolygon* a = topology.getNetPolygon(i);
        // Runs over the full range instead of starting after i, so that both orders of a pair
        // arise, as in the set it is compared with.
        for (std::size_t j = 0; j < faceCount; ++j) {
            const Algorithm::NetPolygon* b = topology.getNetPolygon(j);
            if (i == j || !a->getEnvelope().intersect(b->getEnvelope()))
                continue;
            // The fifth place of the pattern is boundary against boundary, and 1 asks for a shared
            // line there. Faces that touch only at a corner share a point, dimension 0, and do not
            // match.
            const char match = GeometryAlgo::relatePattern(a->getPolygonWithIsland(), b->getPolygonWithIsland(),
                                                           "****1****");
            // The value 2 is the GEOS error answer and must not pass for a plain no.
            ASSERT_NE(match, 2);
            if (match == 1)
                sharing.insert(FacePair(a, b));
        }
    }
    // Equality of the sets catches both a missed neighbour and one that GEOS does not confirm.
    EXPECT_EQ(byArc, sharing);
}

} // namespace
} // namespace RefineKernel
} // namespace Vel

#endif
