// PolygonSplit over the topology of the Czech cadastral parcels, every net
// polygon split at its junctions: the joined skeleton reaches every split
// node and ends only on split nodes, and every line names only the parcel
// split and parcels touching it.

#ifdef VEL_TEST_HAVE_SHAPELIB

#include "split/LayerTopology.h"

#include <CartoKernel/split/PolygonSplit.h>

#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/TopologyEntityBuild.h>
#include <Geometries/Polygon.h>
#include <GeosBridge/GeometryAlgo.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

namespace {

using namespace Vel;
using CartoKernel::PolygonSplit;

#if defined(__SANITIZE_ADDRESS__)
// Under the sanitizers every eighth polygon keeps the run to seconds.
constexpr std::size_t kSampleStride = 8;
#else
constexpr std::size_t kSampleStride = 1;
#endif

// Each polygon goes through the split alone. The skeleton topology is checked first, then the
// entity lists against shapes read separately from the same layer. ASSERT failures end the whole
// run, while EXPECT failures let the remaining polygons report too.
TEST(PolygonSplitEntityRealDataTest, ParcelSkeletonsEndOnSplitNodesAndNameTouchingParcels)
{
    const std::string path = std::string(VEL_SHARED_DATA_DIR) + "/cadastre-cz/parcely";
    if (!std::filesystem::exists(path + ".shp"))
        GTEST_SKIP() << "no parcels at " << path;
    SplitTest::OwnedTopology topology = SplitTest::layerTopology(path);
    ASSERT_NE(topology, nullptr);
    KernelTest::ShapeLayerReader reader(path);
    ASSERT_TRUE(reader.isOpen());
    // Parcel shapes by record, every part.
    std::multimap<int, KernelTest::OwnedPolygon> parcels;
    // A record with several parts yields several entries under one key, hence the multimap. The
    // shapes are moved out, so the reader's list is spent after this loop.
    for (auto& entry : reader.polygons())
        parcels.emplace(entry.first, std::move(entry.second));
    // One touching part is enough. Touching means shared boundary without shared interior, so an
    // overlapping parcel does not count, and an unknown record gives an empty range and false.
    auto touchesParcel = [&parcels](const Geometries::Polygon* shape, int record) {
        const auto range = parcels.equal_range(record);
        for (auto it = range.first; it != range.second; ++it)
            if (GeosBridge::GeometryAlgo::touches(shape, it->second.get()))
                return true;
        return false;
    };

    PolygonSplit split;
    std::size_t tested = 0;
    std::size_t withLines = 0;
    for (std::size_t i = 0; i < topology->getNetPolygonsSize(); i += kSampleStride) {
        const Algorithm::NetPolygon* polygon = topology->getNetPolygon(i);
        if (polygon == nullptr || polygon->getPolygonWithIsland() == nullptr)
            continue;
        int feature = -1;
        int layer = -1;
        if (!Algorithm::TopologyEntityBuild::searchNetPolygonEntityInfo(polygon, feature, layer))
            continue;
        split.reset();
        // Layer comes first here, whereas the search above fills feature first; both are ints, so
        // a swap would compile.
        split.setSplitEntityInfo(layer, feature);
        split.setSourcePolygon(polygon);
        split.calcSkeletonLines();
        ++tested;
        if (!split.getNeedSplit() || split.getTopology() == nullptr)
            continue;
        PolygonSplit::NodeList splitNodes;
        split.getSplitNodes(splitNodes);
        // Points are matched by exact coordinates, with no tolerance: a line ending a rounding
        // step away from its split node counts as not reaching it.
        std::set<std::pair<double, double> > nodePoints;
        for (const Algorithm::TopoNode* node : splitNodes)
            nodePoints.insert(std::make_pair(node->getPoint().getX(), node->getPoint().getY()));
        std::set<std::pair<double, double> > reached;
        for (const Algorithm::TopoNode* node : split.getTopology()->getTopoNodes()) {
            if (node == nullptr)
                continue;
            const std::pair<double, double> xy(node->getPoint().getX(), node->getPoint().getY());
            if (nodePoints.count(xy) != 0)
                reached.insert(xy);
            // A single spoke means one arc end meets here, so the skeleton stops at this node.
            if (node->getArcSpokeSize() == 1) {
                EXPECT_EQ(nodePoints.count(xy), 1u) << "polygon " << i << " loose end " << xy.first << " " << xy.second;
            }
        }
        // The joining reaches every split node.
        EXPECT_EQ(reached.size(), nodePoints.size()) << "polygon " << i;

        PolygonSplit::EntityLists ids;
        // Keep this call after the node checks: working out the entity sets can add the polygon's
        // boundary to the skeleton topology, which would change the spoke counts.
        const PolygonSplit::GeometryList& lines = split.getSkeletonLines(ids);
        ASSERT_EQ(ids.size(), lines.size()) << "polygon " << i;
        if (!lines.empty())
            ++withLines;
        const Geometries::Polygon* shape = polygon->getPolygonWithIsland();
        for (const auto& list : ids) {
            // Each list is flat layer and feature pairs: {0, 1, 0, 3} names features 1 and 3 of
            // layer 0.
            ASSERT_EQ(list.size() % 2, 0u);
            for (std::size_t k = 0; k + 1 < list.size(); k += 2) {
                // The polygon's own parcel is skipped because a shape does not touch itself: the
                // interiors meet.
                if (list[k] == layer && list[k + 1] == feature)
                    continue;
                EXPECT_EQ(list[k], 0) << "polygon " << i;
                EXPECT_TRUE(touchesParcel(shape, list[k + 1]))
                    << "polygon " << i << " names parcel " << list[k + 1] << " that does not touch it";
            }
        }
    }
    // These floors keep the test from passing on nothing when most polygons are skipped by the
    // continues above.
    EXPECT_GT(tested, 50u);
    EXPECT_GT(withLines, 10u);
}

} // namespace

#endif
