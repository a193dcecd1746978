// Entity building and completion on real layers: the Czech cadastral
// parcels written as boundary lines and rebuilt into polygons, and the
// Liechtenstein service roads and tracks that fill gaps between the
// residential roads.

#include <RefineKernel/EntityBuild/EntityBuilder.h>
#include <RefineKernel/EntityBuild/EntityCompletor.h>

#include "EntityBuildTestSupport.h"

#include <RefineKernel/TopologyVerify/TopologyCheck.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/Envelope.h>
#include <Geometries/Geometry.h>
#include <Geometries/GeometryDestroyer.h>
#include <GeosBridge/GeometryAlgo.h>

#include <gtest/gtest.h>

#if defined(VEL_TEST_HAVE_SHAPELIB)
#include "support/ShapeLayerReader.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace {

using Algorithm::TopoArc;
using Algorithm::Topology;
using GeosBridge::GeometryAlgo;
// Owns a geometry of whatever concrete type and frees it through the library's destroyer.
typedef std::unique_ptr<Geometries::Geometry, Geometries::GeometryDestroyer> EntityRealOwned;

// The parcels' boundaries in layer 1 of a topology, one entity per parcel
// (its record number), added in the given record order.
std::unique_ptr<Topology> entityRealParcelTopology(const std::vector<EntityRealOwned>& parcels,
                                                   const std::vector<int>& order)
{
    std::unique_ptr<Topology> topology = EntityBuildTest::emptyTopology();
    // The record number serves as index into parcels and as entity id, which later lets a result
    // be compared with parcels[id]. The order must list only records that have a geometry.
    for (int record : order)
        EntityBuildTest::addFeature(*topology, parcels[record].get(), 1, record);
    // Nodes and arcs are built in one go after the last boundary is in, so that neighbouring
    // parcels are joined along their common course.
    topology->dealNodeArcTopology(EntityBuildTest::kOperatorSteps);
    return topology;
}

// The results by entity id.
std::map<int, EntityRealOwned> entityRealBuild(Topology& topology)
{
    // No layer ids are set: the builder's defaults take entities from layer 1, the layer the
    // parcels were added to.
    EntityBuilder builder;
    builder.setTopology(&topology);
    builder.process();
    std::map<int, EntityRealOwned> results;
    for (std::size_t i = 0; i < builder.getResultEntityCount(); ++i) {
        const int id = builder.getResultFeatureID(i);
        // Must come before the indexing below, which creates the entry. EXPECT is used because
        // ASSERT cannot appear in a function that returns a value; after a duplicate the later
        // result replaces the earlier.
        EXPECT_EQ(results.count(id), 0u) << "entity " << id << " built twice";
        // Cloned so that the map can outlive the local builder, whose result list ends with this
        // function.
        results[id].reset(builder.getResultEntity(i)->clone());
    }
    return results;
}

// Takes the parcels apart into boundary lines, checks the topology, rebuilds the polygons and
// compares them with the originals by area, with each other for overlap, and with a second build
// from the reverse order.
TEST(EntityBuildRealDataTest, ParcelsRebuiltFromTheirBoundaries)
{
    const std::string path = KernelTest::sharedDataFolder("cadastre-cz/parcely");
    if (!std::filesystem::exists(path + ".shp"))
        GTEST_SKIP() << "no shared data";
    KernelTest::ShapeLayerReader layer(path);
    ASSERT_TRUE(layer.isOpen());
    std::vector<EntityRealOwned> parcels;
    std::vector<int> order;
    for (int i = 0; i < layer.count(); ++i) {
        // A record without a polygon still gets its null entry. Skipping it would shift the later
        // ones, and the index would no longer be the record number.
        parcels.emplace_back(layer.polygon(i).release());
        if (parcels.back())
            order.push_back(i);
    }
    ASSERT_GT(order.size(), 600u);

    std::unique_ptr<Topology> topology = entityRealParcelTopology(parcels, order);
    TopologyCheck check;
    check.setTopology(topology.get());
    check.setOutPutInfoFlag(true);
    // Checked before building, so that a broken topology is reported as such and not as a wrong
    // polygon.
    ASSERT_TRUE(check.getTopoCheckResult()) << check.getDiagnostics();
    const std::map<int, EntityRealOwned> results = entityRealBuild(*topology);

    // Every parcel is closed by its own boundary.
    EXPECT_EQ(results.size(), order.size());
    for (const auto& entry : results) {
        SCOPED_TRACE(entry.first);
        const Geometries::Geometry* result = entry.second.get();
        EXPECT_EQ(GeometryAlgo::isValid(result), 1);
        const double expected = GeometryAlgo::getArea(parcels[entry.first].get());
        // The allowance grows with the parcel: an area of 500 may differ by 0.0005.
        EXPECT_NEAR(GeometryAlgo::getArea(result), expected, 1e-6 * expected);
    }

    // No two results overlap.
    for (auto a = results.begin(); a != results.end(); ++a) {
        const Geometries::Envelope boxA = a->second->getEnvelope();
        // Starting after a visits each pair once and never compares a result with itself.
        for (auto b = std::next(a); b != results.end(); ++b) {
            const Geometries::Envelope boxB = b->second->getEnvelope();
            // Strict comparisons let boxes that merely touch through to the intersection, where a
            // shared border adds no area.
            if (boxA.getMaxX() < boxB.getMinX() || boxB.getMaxX() < boxA.getMinX() ||
                boxA.getMaxY() < boxB.getMinY() || boxB.getMaxY() < boxA.getMinY())
                continue;
            const EntityRealOwned common(GeometryAlgo::intersection(a->second.get(), b->second.get()));
            const double smaller =
                std::min(GeometryAlgo::getArea(a->second.get()), GeometryAlgo::getArea(b->second.get()));
            // A missing intersection counts as area 0. Measuring against the smaller polygon keeps
            // a tiny parcel covered by a large one from vanishing in the tolerance.
            EXPECT_LE(common ? GeometryAlgo::getArea(common.get()) : 0.0, 1e-6 * smaller)
                << a->first << " and " << b->first;
        }
    }

    // The same polygons from the boundaries added in reverse order.
    std::vector<int> reversed(order.rbegin(), order.rend());
    std::unique_ptr<Topology> again = entityRealParcelTopology(parcels, reversed);
    const std::map<int, EntityRealOwned> rebuilt = entityRealBuild(*again);
    // With equal sizes, finding each id of the first map in the second proves that both hold the
    // same ids, so no search the other way is needed.
    ASSERT_EQ(rebuilt.size(), results.size());
    for (const auto& entry : results) {
        const auto found = rebuilt.find(entry.first);
        ASSERT_NE(found, rebuilt.end()) << entry.first;
        EXPECT_EQ(GeometryAlgo::equals(entry.second.get(), found->second.get()), true) << entry.first;
    }
}

// Puts residential roads in one layer and service roads and tracks in another, then checks that
// the arcs picked by the completor are distinct and touch a residential road at both ends.
TEST(EntityBuildRealDataTest, ServiceRoadsCompletingResidentialRoads)
{
    const std::string folder = KernelTest::sharedDataFolder("liechtenstein");
    if (!std::filesystem::exists(folder + "/roads.shp"))
        GTEST_SKIP() << "no shared data";
    KernelTest::ShapeLayerReader roads(folder, "roads");
    ASSERT_TRUE(roads.isOpen());
    const int residential = 1;
    const int aided = 2;
    std::unique_ptr<Topology> topology = EntityBuildTest::emptyTopology();
    int aidedRoads = 0;
    for (int i = 0; i < roads.count(); ++i) {
        const std::string highway = roads.text(i, "highway");
        // Other kinds of road get -1 and stay out of the topology, so they neither fill gaps nor
        // make nodes.
        const int layerId = highway == "residential" ? residential
                            : highway == "service" || highway == "track" ? aided
                                                                          : -1;
        if (layerId == -1)
            continue;
        aidedRoads += layerId == aided ? 1 : 0;
        // A record may hold several lines, and they share layer and id. The name id built from the
        // two, 200042 for road 42 of layer 2, stays unique while record numbers are below 100000.
        for (const KernelTest::OwnedGeometry& line : roads.linesOf(i))
            EntityBuildTest::addFeature(*topology, line.get(), layerId, i);
    }
    ASSERT_GT(aidedRoads, 100);
    topology->dealNodeArcTopology(EntityBuildTest::kOperatorSteps);

    EntityCompletor completor;
    completor.setTopology(topology.get());
    completor.addSrsLayerID(residential);
    completor.addAidedLayerID(aided);
    completor.process();
    const EntityCompletor::TopoArcVector& arcs = completor.getAidedArcs();
    // Guards the loop below, which would pass on an empty list.
    EXPECT_GT(arcs.size(), 10u);
    std::set<const TopoArc*> seen;
    for (const TopoArc* arc : arcs) {
        // insert() returns false in second when the pointer is already in the set, so a repeated
        // arc fails here.
        EXPECT_TRUE(seen.insert(arc).second) << "listed twice: arc of road " << arc->getID();
        // The helper also looks at the common features of the spokes, so a residential road
        // sharing its course with another feature is found. A null node counts as not meeting the
        // layer.
        EXPECT_TRUE(EntityBuildTest::nodeMeetsLayer(arc->getStartNode(), residential)) << arc->getID();
        EXPECT_TRUE(EntityBuildTest::nodeMeetsLayer(arc->getEndNode(), residential)) << arc->getID();
    }
}

} // namespace
} // namespace RefineKernel
} // namespace Vel

#endif
