// Partition of road features by district polygons.

#include <CartoKernel/arcedit/PartitionTopology.h>

#include "arcedit/ArcEditTestSupport.h"

#include <Geometries/GeometryFactory.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using namespace ArcEditTest;
using Vel::Algorithm::AlgorithmVectorT;
using Vel::CartoKernel::PartitionTopology;
using Vel::Geometries::Geometry;
using Vel::Geometries::GeometryFactory;

struct GeometryRelease {
    void operator()(Geometry* g) const { GeometryFactory::destoryGeometry(g); }
};
typedef std::unique_ptr<Geometry, GeometryRelease> GeometryPtr;

// The corners run counter-clockwise from the lower left, and the first one is repeated because a
// linear ring has to be closed.
GeometryPtr box(double x0, double y0, double x1, double y1)
{
    Vel::Geometries::GeoVectorT<Point> points;
    for (const Point& p : {Point(x0, y0), Point(x1, y0), Point(x1, y1), Point(x0, y1), Point(x0, y0)})
        points.push_back(p);
    return GeometryPtr(GeometryFactory::createPolygon(GeometryFactory::createLinearRing(points), true));
}

// Roads of layer 0: 1 in the left district, 2 in the right one, 3 across
// their common boundary, 4 outside both; a line of layer 1 in the left one.
std::vector<LineSpec> roads(const std::vector<int>& ids)
{
    const std::vector<LineSpec> all = {{{{2, 5}, {8, 5}}, 1, 0},
                                       {{{12, 5}, {18, 5}}, 2, 0},
                                       {{{8, 2}, {12, 2}}, 3, 0},
                                       {{{30, 5}, {40, 5}}, 4, 0}};
    // The layer 1 line is part of every topology, yet its id 7 appears only in the case that
    // restricts to both layers. This shows that features of other layers are left out of the
    // lists.
    std::vector<LineSpec> out = {{{{2, 8}, {8, 8}}, 7, 1}};
    // Road ids start at 1 and equal their place in the table plus one, so a new road has to be
    // appended in id order.
    for (int id : ids)
        out.push_back(all[static_cast<std::size_t>(id - 1)]);
    return out;
}

TEST(PartitionTopology, DistrictsRestAndDroppedPartitions)
{
    const GeometryPtr left = box(0, 0, 10, 10);
    const GeometryPtr right = box(10, 0, 20, 10);
    const GeometryPtr far = box(100, 100, 110, 110);
    // Only the addresses of the records and of the fallback matter. They are passed as void* and
    // compared as pointers, and their values are not read.
    int records[4];
    int fallback;
    // Districts: 0 left, 1 right, 2 far, -1 null; parameter i is records[i].
    struct Case {
        const char* name;
        std::vector<int> roads;
        std::vector<int> districts;
        std::vector<int> layers;
        int parameters;
        std::vector<void*> keptParameters;
        // There is one list for each kept partition and layer, partition by partition. With layers
        // 0 and 1 the lists {1}, {7}, {4}, {} are the left district on layer 0 and on layer 1,
        // then the rest on layer 0 and on layer 1. The right district has neither and is dropped
        // with its record.
        std::vector<std::vector<int> > lists;
    };
    // The default parameter closes the kept list when features lie outside every district, and
    // also when there is no restrict layer or no district. In those last two cases no lists are
    // made at all.
    const std::vector<Case> cases = {
        {"every road in one district", {1, 2}, {0, 1}, {0}, 2, {&records[0], &records[1]}, {{1}, {2}}},
        {"road across the boundary", {1, 2, 3}, {0, 1}, {0}, 2, {&records[0], &records[1]}, {{1, 3}, {2, 3}}},
        {"district without roads", {1, 2}, {2, 0, 1}, {0}, 3, {&records[1], &records[2]}, {{1}, {2}}},
        {"roads outside every district", {1, 2, 4}, {0, 1}, {0}, 2, {&records[0], &records[1], &fallback},
         {{1}, {2}, {4}}},
        {"two layers", {1, 4}, {0, 1}, {0, 1}, 2, {&records[0], &fallback}, {{1}, {7}, {4}, {}}},
        {"no restrict layer", {1, 2}, {0, 1}, {}, 2, {&records[0], &records[1], &fallback}, {}},
        {"no district and no parameter", {1, 2}, {}, {0}, 0, {&fallback}, {}},
        // A null district keeps its place: it is dropped with its own
        // record and the right district keeps the right record.
        {"null district", {1, 2}, {0, -1, 1}, {0}, 3, {&records[0], &records[2]}, {{1}, {2}}},
    };
    const Geometry* districts[] = {left.get(), right.get(), far.get()};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The topology is declared before the partition, which gets only a raw pointer to it, and
        // so is destroyed after it.
        TopologyPtr t = buildTopology(roads(c.roads), Vel::Algorithm::kStepsArcCleanup);
        PartitionTopology partition;
        partition.setTopology(t.get());
        AlgorithmVectorT<int> layers;
        for (int layer : c.layers)
            layers.push_back(layer);
        partition.setRestrictLayerIDs(layers);
        Vel::Geometries::GeoVectorT<Geometry*> geometries;
        // The null is passed on instead of being skipped, because districts and parameters are
        // matched by position. Leaving it out would give the right district records[1] in place of
        // records[2].
        for (int d : c.districts)
            geometries.push_back(d < 0 ? nullptr : const_cast<Geometry*>(districts[d]));
        partition.setDistrictGeometries(geometries);
        AlgorithmVectorT<void*> parameters;
        for (int i = 0; i < c.parameters; ++i)
            parameters.push_back(&records[i]);
        partition.setPartitionParameters(parameters);
        partition.setDefaultParameter(&fallback);
        // The topology, layers, districts and parameters all have to be set by now, since this one
        // call works out both results read below.
        partition.dealPartitionParameters();

        // The getter returns the list that was set as input, now cut down to the kept partitions
        // and extended by the default where there is a rest.
        const AlgorithmVectorT<void*>& kept = partition.getPartitionParameters();
        EXPECT_EQ(std::vector<void*>(kept.begin(), kept.end()), c.keptParameters);
        std::vector<std::vector<int> > lists;
        for (const AlgorithmVectorT<int>& list : partition.getPartitionFIDs())
            lists.push_back(flat(list));
        EXPECT_EQ(lists, c.lists);
    }
}

// Without a topology even the default parameter is not added, unlike the case above with a
// topology but no district, where it is the one entry kept.
TEST(PartitionTopology, NothingWithoutTopology)
{
    PartitionTopology partition;
    int fallback;
    partition.setDefaultParameter(&fallback);
    partition.dealPartitionParameters();
    EXPECT_TRUE(partition.getPartitionParameters().empty());
    EXPECT_TRUE(partition.getPartitionFIDs().empty());
}

} // namespace
