// Split aggregation over the topology of the Czech cadastral parcels: the
// arable parcels are split in one deferred pass and repaired; the faces
// still cover the parcels exactly and stay valid.

#ifdef VEL_TEST_HAVE_SHAPELIB

#include "split/LayerTopology.h"

#include <CartoKernel/split/PolygonSplitAggregate.h>

#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoUpdateInfo.h>
#include <Algorithm/topology/TopologyEntityBuild.h>
#include <Geometries/Polygon.h>
#include <GeosBridge/GeometryAlgo.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <vector>

namespace {

using namespace Vel;
using Algorithm::NetPolygon;
using Algorithm::TopoArc;
using Algorithm::Topology;
using CartoKernel::PolygonSplitAggregate;

#if defined(__SANITIZE_ADDRESS__)
// Under the sanitizers every eighth arable parcel keeps the run to seconds.
constexpr std::size_t kSampleStride = 8;
#else
// A stride of 1 visits every arable parcel. With 8 the loop below takes indices 0, 8, 16 and so
// on, so the more than ten parcels the test demands still give at least two tries.
constexpr std::size_t kSampleStride = 1;
#endif
constexpr std::uint64_t kStamp = 7;
constexpr int kArable = 2;

// Takes the absolute value face by face, so a face with a negative area adds to the sum instead of
// cancelling another.
double facesArea(Topology& topology)
{
    double area = 0;
    for (NetPolygon* polygon : topology.getNetPolygons())
        area += std::fabs(polygon->getPolygonWithIsland()->getAera());
    return area;
}

// Any result of isValid other than 1 counts as invalid, not just 0.
std::size_t invalidFaces(Topology& topology)
{
    std::size_t count = 0;
    for (NetPolygon* polygon : topology.getNetPolygons())
        if (GeosBridge::GeometryAlgo::isValid(polygon->getPolygonWithIsland()) != 1)
            ++count;
    return count;
}

// Counts arcs that have a negative ID and name no feature in either of their two lists.
std::size_t arcsWithoutEntity(Topology& topology)
{
    std::size_t count = 0;
    for (TopoArc* arc : topology.getTopoArcs())
        if (arc->getID() < 0 && arc->getCommonFIDs().empty() && arc->getLinkFIDs().empty())
            ++count;
    return count;
}

// The caller's part after a repair: the collected arcs out, the made ones in.
void applyRepair(Topology& topology, PolygonSplitAggregate& split)
{
    // Removal is finished, post-processing included, before the insertion starts. The lists are
    // cleared last because the same split object runs the next repair, which must not hand these
    // arcs over again.
    Algorithm::TopoUpdateInfo removed = topology.updateRemoveArc(split.getRemoveArcs(), false);
    topology.updateArcPostProcess(removed);
    Algorithm::TopoUpdateInfo inserted = topology.updateInsertArc(split.getInsertArcs(), true, 0.2);
    topology.updateArcPostProcess(inserted);
    split.clearArcs();
}

TEST(PolygonSplitAggregateRealDataTest, ArableParcelsSplitInOnePassKeepTheirCover)
{
    const std::string path = std::string(VEL_SHARED_DATA_DIR) + "/cadastre-cz/parcely";
    if (!std::filesystem::exists(path + ".shp"))
        GTEST_SKIP() << "no parcels at " << path;
    KernelTest::ShapeLayerReader reader(path);
    ASSERT_TRUE(reader.isOpen());
    SplitTest::OwnedTopology topology = SplitTest::layerTopology(path);
    ASSERT_NE(topology, nullptr);
    const double area = facesArea(*topology);
    // The later tolerances are 1e-9 times this area, so a zero here would make them meaningless.
    ASSERT_GT(area, 0);

    std::vector<NetPolygon*> arable;
    for (NetPolygon* polygon : topology->getNetPolygons()) {
        int feature = -1;
        int layer = -1;
        // The lookup must succeed first, since feature is then used as the record index in the
        // reader.
        if (Algorithm::TopologyEntityBuild::searchNetPolygonEntityInfo(polygon, feature, layer) &&
            static_cast<int>(reader.number(feature, "DruhPozemk")) == kArable)
            arable.push_back(polygon);
    }
    ASSERT_GT(arable.size(), 10u);

    PolygonSplitAggregate split;
    split.setTopology(topology.get());
    split.setInsertArcAttribute(kStamp);
    split.setDistinguishTrueSplitArc(true);
    split.addSplitLayerID(0);
    std::size_t collected = 0;
    for (std::size_t i = 0; i < arable.size(); i += kSampleStride) {
        // One object serves all parcels, and its arc lists are read only after the loop, so the
        // test relies on reset() keeping what earlier parcels collected.
        split.reset();
        split.setSourcePolygon(arable[i]);
        int feature = -1;
        int layer = -1;
        // The result can go unchecked: only polygons for which this lookup succeeded were put in
        // the list. The next call takes the layer first, the reverse of the order here.
        Algorithm::TopologyEntityBuild::searchNetPolygonEntityInfo(arable[i], feature, layer);
        split.setSplitEntityInfo(layer, feature);
        if (split.preSplitAggregate(false))
            ++collected;
    }
    EXPECT_GT(collected, 0u);
    EXPECT_GT(split.getInsertArcs().size(), 0u);
    // This is where the topology changes, so the arable pointers are not followed after it; only
    // their count is used.
    ASSERT_TRUE(split.postSplitAggregate());
    EXPECT_NEAR(facesArea(*topology), area, 1e-9 * area);
    EXPECT_EQ(invalidFaces(*topology), 0u);

    const std::size_t before = arcsWithoutEntity(*topology);
    // The first repair is applied before the second is computed, so the short edges are sought in
    // the already updated topology.
    if (split.repairBoundarySplitLine())
        applyRepair(*topology, split);
    if (split.repairShortEdgeSplitLine(1.0))
        applyRepair(*topology, split);
    const std::size_t after = arcsWithoutEntity(*topology);
    EXPECT_NEAR(facesArea(*topology), area, 1e-9 * area);
    EXPECT_EQ(invalidFaces(*topology), 0u);
    PolygonSplitAggregate::ArcList trueArcs;
    split.cacTrueSplitArcs(trueArcs);
    // The two counts are reported without being compared; the test passes or fails on area and
    // validity.
    RecordProperty("arcsWithoutEntityBefore", static_cast<int>(before));
    RecordProperty("arcsWithoutEntityAfter", static_cast<int>(after));
    std::printf("arable parcels %zu, arcs without entity pairs before the repairs %zu, after %zu, "
                "true split arcs %zu\n",
                arable.size(), before, after, trueArcs.size());
}

} // namespace

#endif
