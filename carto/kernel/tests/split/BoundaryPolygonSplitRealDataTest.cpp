// The boundary split on real data: every border municipality of
// Liechtenstein handed to its neighbours, one at a time, in a fresh topology
// of the eleven municipalities.

#ifdef VEL_TEST_HAVE_SHAPELIB

#include <CartoKernel/split/BoundaryPolygonSplit.h>

#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyParameters.h>
#include <GeosBridge/GeometryAlgo.h>
#include <Geometries/Polygon.h>

#include "support/ShapeLayerReader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Vel;
using Algorithm::NetPolygon;
using Algorithm::TopoArc;
using Algorithm::Topology;
using CartoKernel::BoundaryPolygonSplit;

// Lets unique_ptr free a topology through destroyTopology, the counterpart of createTopology, also
// when a failed ASSERT leaves the test early.
struct TopologyRelease {
    void operator()(Topology* topology) const { Topology::destroyTopology(topology); }
};
typedef std::unique_ptr<Topology, TopologyRelease> TopologyPtr;

constexpr int kMunicipalityLevel = 8;

#if defined(__SANITIZE_ADDRESS__)
// Under the sanitizers every fourth border face keeps the run to seconds.
constexpr std::size_t kStride = 4;
#else
constexpr std::size_t kStride = 1;
#endif

// Builds the same topology from the same input on each call, with the position in the list as
// feature id. The test relies on this when it uses a face index of one copy in another.
TopologyPtr municipalities(const std::vector<KernelTest::OwnedGeometry>& geometries)
{
    TopologyPtr topology(Topology::createTopology());
    for (std::size_t i = 0; i < geometries.size(); ++i)
        topology->addGeometry(geometries[i].get(), static_cast<int>(i), 0, 0, -1);
    topology->dealNodeArcTopology(Algorithm::kStepsAll);
    return topology;
}

// Sums the faces that have a polygon. As the faces tile the municipalities, the sum stays the same
// when a split only moves ground from one face to another.
double faceArea(Topology& topology)
{
    double area = 0;
    for (NetPolygon* face : topology.getNetPolygons())
        if (face != nullptr && face->getPolygonWithIsland() != nullptr)
            area += face->getPolygonWithIsland()->getAera();
    return area;
}

// A face is on the boundary as soon as one of its arcs lacks a polygon on its left or right side.
bool onBoundary(const NetPolygon* face)
{
    for (const TopoArc* arc : face->getTopoArcs())
        if (arc != nullptr && (arc->getLeftPolygon() == nullptr || arc->getRightPolygon() == nullptr))
            return true;
    return false;
}

TEST(BoundaryPolygonSplitRealData, BorderMunicipalitiesKeepTheUnionAndValidFaces)
{
    const std::string path = KernelTest::sharedDataFolder("liechtenstein") + "/admin";
    if (!std::filesystem::exists(path + ".shp"))
        GTEST_SKIP() << "no Liechtenstein admin layer";
    KernelTest::ShapeLayerReader layer(path);
    std::vector<KernelTest::OwnedGeometry> geometries;
    for (int i = 0; i < layer.count(); ++i)
        if (static_cast<int>(layer.number(i, "admin_leve")) == kMunicipalityLevel)
            geometries.push_back(layer.polygon(i));
    ASSERT_EQ(geometries.size(), 11u);

    // This copy is never split: it supplies the area, the face count and the choice of border
    // faces for all passes.
    TopologyPtr reference = municipalities(geometries);
    const double union0 = faceArea(*reference);
    const std::size_t faces = reference->getNetPolygonsSize();
    std::size_t border = 0, changed = 0;
    for (std::size_t f = 0; f < faces; ++f) {
        // border++ runs only for boundary faces, because || stops at an inner one. It therefore
        // counts all border faces, including those the stride passes over: with a stride of 4,
        // border faces 0, 4 and 8 are split.
        if (!onBoundary(reference->getNetPolygon(f)) || border++ % kStride != 0)
            continue;
        SCOPED_TRACE("face " + std::to_string(f));
        TopologyPtr topology = municipalities(geometries);
        ASSERT_EQ(topology->getNetPolygonsSize(), faces);
        BoundaryPolygonSplit splitter;
        splitter.setTopology(topology.get());
        // The source face must come from the copy being split, not from reference, whose faces
        // belong to another topology.
        splitter.setSourcePolygon(topology->getNetPolygon(f));
        splitter.splitBoundary();
        // Only a different number of faces counts as a change; a split that left the number equal
        // would not show here.
        if (topology->getNetPolygonsSize() != faces)
            ++changed;
        // The tolerance is relative: a union of 1e8 square units may differ by 0.1.
        EXPECT_NEAR(faceArea(*topology), union0, 1e-9 * union0);
        // Compared with 1 instead of tested as a truth value, so any other non-zero result fails
        // too.
        for (NetPolygon* face : topology->getNetPolygons())
            EXPECT_EQ(GeosBridge::GeometryAlgo::isValid(face->getPolygonWithIsland()), 1);
    }
    EXPECT_GT(border, 5u);
    EXPECT_GT(changed, 0u);
    std::printf("faces %zu, border faces %zu, split and handed on %zu\n", faces, border, changed);
}

} // namespace

#endif
