// District partition, road-net thinning and point selection on the
// Liechtenstein roads with the 11 municipalities as districts and the
// building centroids as points of interest.

#ifdef VEL_TEST_HAVE_SHAPELIB

#include <CartoKernel/arcedit/PartitionTopology.h>
#include <CartoKernel/network/PointGroupNetSimplifier.h>
#include <CartoKernel/network/PointGroupSimplifyPara.h>
#include <CartoKernel/network/RoadNetSimplifier.h>
#include <CartoKernel/network/RoadNetSimplifyPara.h>

#include "arcedit/ArcEditTestSupport.h"
#include "support/ShapeLayerReader.h"

#include <GeosBridge/GeometryAlgo.h>
#include <Geometries/PointID.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <numeric>
#include <set>
#include <tuple>
#include <vector>

namespace {

using namespace ArcEditTest;
using namespace Vel::KernelTest;
using Vel::Algorithm::AlgorithmVectorT;
using Vel::CartoKernel::PartitionTopology;
using Vel::CartoKernel::PointGroupNetSimplifier;
using Vel::CartoKernel::PointGroupSimplifyPara;
using Vel::CartoKernel::RoadNetSimplifier;
using Vel::CartoKernel::RoadNetSimplifyPara;
using Vel::Geometries::Geometry;
using Vel::Geometries::PointID;

#ifdef __SANITIZE_ADDRESS__
// Runs the partition, thinning and point selection classes on a topology built from real roads and
// checks properties of the results rather than exact output. The fixture loads roads and districts
// once per test and keeps them alive, while each test builds its own topology because thinning
// changes it. District partitioning yields one list of road IDs per record, and the thinning test
// feeds those lists to the simplifier as restrict clusters. The point test works on the whole
// network without districts. The stride thins roads and buildings under AddressSanitizer.
constexpr std::size_t kStride = 8;
#else
constexpr std::size_t kStride = 1;
#endif

class NetworkRealData : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Absent data skips the test, whereas a folder whose layers don't open makes it fail.
        if (!std::filesystem::is_directory(sharedDataFolder("liechtenstein")))
            GTEST_SKIP() << "no shared data at " << VEL_SHARED_DATA_DIR;
        ShapeLayerReader roads(sharedDataFolder("liechtenstein"), "roads");
        ShapeLayerReader admin(sharedDataFolder("liechtenstein"), "admin");
        ASSERT_TRUE(roads.isOpen() && admin.isOpen());
        m_roads = roads.lines();
        // Only features with level 8 are taken as districts. The field name is ten characters
        // long, the limit for a dBASE column in a shapefile.
        for (int i = 0; i < admin.count(); ++i)
            if (admin.number(i, "admin_leve") == 8)
                m_districts.push_back(admin.polygon(i));
        // The tests rely on this number: they make twelve records, with indices 0 to 10 for
        // districts and 11 as the default.
        ASSERT_EQ(m_districts.size(), 11u);
    }

    TopologyPtr buildRoads() const
    {
        TopologyPtr topology(Topology::createTopology());
        // The road's index is passed along with it, so repeated calls give the topology identical
        // input in identical order, which the repeat check in the thinning test needs.
        for (std::size_t i = 0; i < m_roads.size(); i += kStride)
            topology->addGeometry(m_roads[i].get(), static_cast<int>(i), 0, 0, -1);
        topology->dealNodeArcTopology(Vel::Algorithm::kStepsArcCleanup);
        return topology;
    }

    // Partitions the topology's roads; every record is paired with its lists.
    void partition(Topology& topology, std::vector<void*>& records, void* fallback,
                   std::vector<std::vector<int> >& lists) const
    {
        PartitionTopology partition;
        partition.setTopology(&topology);
        AlgorithmVectorT<int> layers;
        layers.push_back(0);
        partition.setRestrictLayerIDs(layers);
        Vel::Geometries::GeoVectorT<Geometry*> districts;
        // The partition gets raw pointers; the fixture keeps ownership and outlives it.
        for (const OwnedGeometry& d : m_districts)
            districts.push_back(d.get());
        partition.setDistrictGeometries(districts);
        AlgorithmVectorT<void*> parameters;
        for (void* record : records)
            parameters.push_back(record);
        partition.setPartitionParameters(parameters);
        partition.setDefaultParameter(fallback);
        partition.dealPartitionParameters();
        // The records vector is input and output. It is overwritten with the parameters the
        // partition ended up with, so that records[j] belongs to lists[j], and its size may differ
        // from the number passed in.
        records.assign(partition.getPartitionParameters().begin(), partition.getPartitionParameters().end());
        lists.clear();
        for (const AlgorithmVectorT<int>& list : partition.getPartitionFIDs())
            lists.push_back(flat(list));
    }

    std::vector<OwnedGeometry> m_roads;
    std::vector<OwnedGeometry> m_districts;
};

// Counts connected pieces with a union-find over the nodes, each arc joining the sets of its two
// ends. Arcs A-B, B-C and D-E leave two roots, so the result is 2.
std::size_t components(Topology& topology)
{
    std::map<const TopoNode*, const TopoNode*> parent;
    std::function<const TopoNode*(const TopoNode*)> root = [&](const TopoNode* n) {
        // Each step hangs the node on its grandparent, which shortens the path for later lookups:
        // in a chain a, b, c with root c, looking up a makes c its parent.
        while (parent[n] != n)
            n = parent[n] = parent[parent[n]];
        return n;
    };
    // Nodes without arcs are left out, or the ends of removed roads would count as components. All
    // others must be entered before the union loop, because operator[] would give an unknown node
    // a null parent.
    for (const TopoNode* node : topology.getTopoNodes())
        if (node != nullptr && node->getArcSpokeSize() > 0)
            parent[node] = node;
    for (const TopoArc* arc : liveArcs(topology))
        parent[root(arc->getStartNode())] = root(arc->getEndNode());
    std::set<const TopoNode*> roots;
    for (const auto& entry : parent)
        roots.insert(root(entry.first));
    return roots.size();
}

TEST_F(NetworkRealData, DistrictListsCoverEveryRoad)
{
    TopologyPtr topology = buildRoads();
    // Only the addresses of these integers matter; they serve as twelve distinguishable records
    // that the partition passes through without needing their content.
    std::vector<int> tags(12);
    std::vector<void*> records;
    for (int i = 0; i < 11; ++i)
        records.push_back(&tags[static_cast<std::size_t>(i)]);
    std::vector<std::vector<int> > lists;
    partition(*topology, records, &tags[11], lists);
    ASSERT_EQ(records.size(), lists.size());
    ASSERT_GE(lists.size(), 2u);

    // Counts how often each road is listed. A road that crosses a border belongs to both
    // districts, so 2 or more is legitimate.
    std::map<int, int> seen;
    for (const std::vector<int>& list : lists)
        for (int id : list)
            ++seen[id];
    std::set<int> arcIds;
    for (const TopoArc* arc : liveArcs(*topology))
        arcIds.insert(arc->getID());
    std::set<int> listed;
    std::size_t inTwo = 0;
    for (const auto& entry : seen) {
        listed.insert(entry.first);
        inTwo += entry.second >= 2;
    }
    // Equality of the sets checks both directions: no live arc is missing from the lists, and no
    // list names an arc that isn't there.
    EXPECT_EQ(listed, arcIds);
    EXPECT_GT(inTwo, 10u);
    // The rest partition, when kept, carries the default record and only
    // roads in no district.
    if (records.back() == &tags[11]) {
        // A count of 1 means that the rest list is the only one naming the road.
        for (int id : lists.back())
            EXPECT_EQ(seen[id], 1) << id;
    }
}

TEST_F(NetworkRealData, ThinningKeepsComponentsAndRepeats)
{
    // ID, point count and length identify a removed arc. The two runs are compared element by
    // element with exact doubles, so even the order of removal has to repeat.
    typedef std::tuple<int, std::size_t, double> Removal;
    auto run = [&](std::size_t& before, std::size_t& after) {
        TopologyPtr topology = buildRoads();
        before = components(*topology);
        std::vector<std::unique_ptr<RoadNetSimplifyPara> > owned;
        std::vector<void*> records;
        // The tolerances grow with the index: record 0 has 20 for dangles, 30 for isolation and 60
        // for the backbone, record 11 has 75, 85 and 170. Record 11 stays out of the list and is
        // passed as the default.
        for (int i = 0; i < 12; ++i) {
            owned.emplace_back(RoadNetSimplifyPara::create());
            RoadNetSimplifyPara* r = owned.back().get();
            // Municipalities differ in their thresholds.
            r->setDangle(true);
            r->setDangleTolerance(20.0 + 5.0 * i);
            r->setIsolation(true);
            r->setIsolationTolerance(30.0 + 5.0 * i);
            r->setIsland(true);
            r->setIslandLength(200.0);
            r->setIslandArea(2000.0);
            r->setBackBone(true);
            r->setBackBoneTolerance(60.0 + 10.0 * i);
            r->setBackBoneArea(5000.0);
            r->setBackBoneStyle(Vel::CartoKernel::TopoArcDelete::kNetStyleNameOnly);
            if (i < 11)
                records.push_back(r);
        }
        std::vector<std::vector<int> > lists;
        partition(*topology, records, owned.back().get(), lists);
        RoadNetSimplifier simplifier;
        simplifier.setTopology(topology.get());
        // Has to be switched on before the selection runs, since the removed arcs are read from
        // the simplifier afterwards.
        simplifier.setRecordRemovedArcs(true);
        for (std::size_t j = 0; j < records.size(); ++j) {
            RoadNetSimplifyPara* record = static_cast<RoadNetSimplifyPara*>(records[j]);
            record->clear();
            AlgorithmVectorT<int> fids;
            for (int id : lists[j])
                fids.push_back(id);
            record->addRestrictCluster(0, fids);
            // The unique pointers above keep ownership of the records, hence the false here.
            simplifier.addPointGroupSimplifyPara(record, false);
        }
        simplifier.dealRoadNetSelection();
        expectLinked(*topology);
        after = components(*topology);
        std::vector<Removal> removals;
        // Plain values are copied out because simplifier and topology end with this lambda.
        for (const TopoArc* arc : simplifier.getRemovedArcs())
            removals.emplace_back(arc->getID(), arc->getPointsCount(), arc->getLineString()->getLength());
        return removals;
    };
    std::size_t before = 0, after = 0, before2 = 0, after2 = 0;
    const std::vector<Removal> first = run(before, after);
    EXPECT_FALSE(first.empty());
    // Pieces may vanish whole, so the count may fall, but it must not rise as it would if thinning
    // mainly cut pieces apart.
    EXPECT_LE(after, before);
    EXPECT_EQ(run(before2, after2), first);
    EXPECT_EQ(after2, after);
}

TEST_F(NetworkRealData, BuildingCentroidsNearNetworkFeatures)
{
    ShapeLayerReader buildings(sharedDataFolder("liechtenstein"), "buildings");
    ASSERT_TRUE(buildings.isOpen());
    std::vector<std::unique_ptr<PointID> > points;
    Vel::Geometries::GeoVectorT<PointID*> group;
    for (int i = 0; i < buildings.count(); i += static_cast<int>(kStride)) {
        OwnedGeometry footprint = buildings.polygon(i);
        if (!footprint)
            continue;
        std::unique_ptr<Geometry, GeometryRelease> centre(Vel::GeosBridge::GeometryAlgo::getCentroid(footprint.get()));
        if (!centre)
            continue;
        const auto* p = static_cast<const Vel::Geometries::Point*>(centre.get());
        // The building index becomes the point ID, and the layer cycles through 0, 1 and 2, so
        // neighbouring records differ in layer.
        points.emplace_back(new PointID(p->getX(), p->getY(), i, static_cast<char>(i % 3)));
        group.push_back(points.back().get());
    }
    // The exact total holds only for the full set, not for a thinned sample.
    if (kStride == 1) {
        EXPECT_EQ(points.size(), 3723u);
    }
    TopologyPtr topology = buildRoads();
    const double buffer = 30.0;
    PointGroupNetSimplifier simplifier;
    simplifier.setTopology(topology.get());
    simplifier.addPointGroup(group);
    PointGroupSimplifyPara* record = PointGroupSimplifyPara::create();
    record->setIntersection(true);
    record->setIntersectionBuffer(buffer);
    record->setIntersectionSelect(2);
    record->setDangle(true);
    record->setDangleBuffer(buffer);
    record->setDangleSelect(1);
    record->setBend(true);
    record->setBendBuffer(buffer);
    record->setBendHeight(20.0);
    record->setBendSelect(3);
    record->setFlat(true);
    record->setFlatBuffer(buffer);
    record->setFlatLength(20.0);
    record->setFlatSelect(1);
    record->setPsudoNode(true);
    record->setPsudoNodeBuffer(buffer);
    record->setPsudoNodeSelect(-1);
    // Passed with true, as this test keeps no owner for the record and never destroys it.
    simplifier.addPointGroupSimplifyPara(record, true);
    simplifier.dealPointGroups();

    const auto& result = simplifier.getResultPointGroup();
    // Integer division lowers the bound with the sample: 100 at stride 1, 12 at stride 8.
    EXPECT_GT(result.size(), 100u / kStride);
    EXPECT_LT(result.size(), points.size());
    std::set<std::pair<double, double> > places;
    for (const PointID* p : result) {
        // The insert fails for a coordinate pair already present, so this checks that no location
        // is selected twice.
        EXPECT_TRUE(places.emplace(p->getX(), p->getY()).second);
        // Every selected point lies in the window of a node or of a vertex
        // of an arc.
        Vel::Geometries::Envelope window;
        window.expandToInclude(Vel::Geometries::Point(p->getX(), p->getY()));
        // The window is a square reaching 30 to each side, not a circle: a vertex offset by (29,
        // 29) counts as near although it is about 41 away.
        window.expandBy(buffer);
        bool near = false;
        for (const TopoArc* arc : topology->searchTopoArcs(window)) {
            // An arc found by the search may cross the window without a vertex inside it, so the
            // vertices are tested one by one until the first hit.
            for (std::size_t k = 0; k < arc->getPointsCount() && !near; ++k)
                near = window.contain(arc->getPoint(k));
            if (near)
                break;
        }
        EXPECT_TRUE(near) << p->getID();
    }
}

} // namespace

#endif
