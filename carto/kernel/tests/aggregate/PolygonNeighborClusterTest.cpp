// Neighbour clustering: the four neighbour modes, main members and united
// cluster geometries.

#include <CartoKernel/aggregate/PolygonNeighborCluster.h>

#include "../repair/RepairTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace Vel;
using CartoKernel::PolygonNeighborCluster;
using RepairTest::GeometryPtr;
using RepairTest::wkt;

// Compares the groups that PolygonNeighborCluster forms from small hand-made polygons with
// expected index lists. A helper feeds the geometries into a new cluster object, asks for the
// indices, which starts the clustering if none has run, and copies them into plain vectors.
// Comparison is by exact order: members ascend within a group, and groups follow their smallest
// index. The last test works on the object directly, because it checks state kept between calls,
// such as results that pile up until reset.
typedef std::vector<std::vector<std::uint64_t>> Groups;

Groups clusters(const std::vector<GeometryPtr>& geometries, PolygonNeighborCluster::NeighborMode mode)
{
    // A fresh object for each call keeps groups of an earlier mode out of the result, since
    // clustering again without reset adds to the lists.
    PolygonNeighborCluster cluster;
    cluster.setNeighborMode(mode);
    // The caller's vector keeps ownership; the cluster gets bare pointers, and a null entry is
    // passed on as null so that it still takes up an index.
    for (const GeometryPtr& geometry : geometries)
        cluster.addGeometry(geometry.get());
    PolygonNeighborCluster::IndexLists lists;
    cluster.getClusterIndices(lists);
    Groups groups;
    for (const auto& list : lists)
        groups.emplace_back(list.begin(), list.end());
    return groups;
}

std::vector<GeometryPtr> load(std::initializer_list<const char*> texts)
{
    std::vector<GeometryPtr> geometries;
    for (const char* text : texts)
        geometries.push_back(wkt(text));
    return geometries;
}

TEST(PolygonNeighborClusterTest, ModesSeparateEdgePointAndOverlapContacts)
{
    // 0 and 1 share an edge, 1 and 2 touch at the corner (2, 1) only; 3 and
    // 4 overlap.
    const std::vector<GeometryPtr> touching = load({"POLYGON ((0 0, 1 0, 1 1, 0 1, 0 0))",
                                                    "POLYGON ((1 0, 2 0, 2 1, 1 1, 1 0))",
                                                    "POLYGON ((2 1, 3 1, 3 2, 2 2, 2 1))"});
    // The overlap is the unit square from (1 1) to (2 2). The boundaries cross at just two points,
    // (1 2) and (2 1), yet point touch must not join the squares, because their interiors meet.
    const std::vector<GeometryPtr> overlapping =
        load({"POLYGON ((0 0, 2 0, 2 2, 0 2, 0 0))", "POLYGON ((1 1, 3 1, 3 3, 1 3, 1 1))"});
    // 1 lies in the hole of 0 without touching it, 2 inside 0's ring of
    // area: no boundaries meet in either case.
    const std::vector<GeometryPtr> nested = load({"POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0), (2 2, 8 2, 8 8, 2 8, 2 2))",
                                                  "POLYGON ((4 4, 6 4, 6 6, 4 6, 4 4))",
                                                  "POLYGON ((0.5 0.5, 1.5 0.5, 1.5 1.5, 0.5 1.5, 0.5 0.5))"});
    // Both squares sit in the notch of the L, inside its envelope: 1 keeps
    // clear of it, 2 shares the notch's inner edge x = 2.
    const std::vector<GeometryPtr> notched = load({"POLYGON ((0 0, 6 0, 6 2, 2 2, 2 6, 0 6, 0 0))",
                                                   "POLYGON ((3 3, 5 3, 5 5, 3 5, 3 3))",
                                                   "POLYGON ((2 2.5, 2.5 2.5, 2.5 3, 2 3, 2 2.5))"});
    struct Case {
        PolygonNeighborCluster::NeighborMode mode;
        Groups touching;
        Groups overlapping;
        Groups nested;
        Groups notched;
    };
    // Each row gives one mode and its groups for the four layouts. The value 7 is none of the
    // modes named above and must join nothing, even where polygons overlap.
    const Case cases[] = {
        {PolygonNeighborCluster::kEdgeOrOverlap, {{0, 1}, {2}}, {{0, 1}}, {{0, 2}, {1}}, {{0, 2}, {1}}},
        {PolygonNeighborCluster::kIntersects, {{0, 1, 2}}, {{0, 1}}, {{0, 2}, {1}}, {{0, 2}, {1}}},
        {PolygonNeighborCluster::kPointTouch, {{0}, {1, 2}}, {{0}, {1}}, {{0}, {1}, {2}}, {{0}, {1}, {2}}},
        {PolygonNeighborCluster::kEdgeTouch, {{0, 1}, {2}}, {{0}, {1}}, {{0}, {1}, {2}}, {{0, 2}, {1}}},
        {static_cast<PolygonNeighborCluster::NeighborMode>(7), {{0}, {1}, {2}}, {{0}, {1}}, {{0}, {1}, {2}},
         {{0}, {1}, {2}}},
    };
    // The layouts are shared by all modes, so a difference between rows comes from the mode alone.
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        EXPECT_EQ(clusters(touching, c.mode), c.touching);
        EXPECT_EQ(clusters(overlapping, c.mode), c.overlapping);
        EXPECT_EQ(clusters(nested, c.mode), c.nested);
        EXPECT_EQ(clusters(notched, c.mode), c.notched);
    }
}

TEST(PolygonNeighborClusterTest, ChainsReachFarMembersAndClustersListBySmallestIndex)
{
    // 3 links 0 and 1 only through a chain 0-3-1; 2 stands alone; a null
    // member is a cluster of its own. The same shapes laid out along y
    // (swapped coordinates) cluster alike.
    struct Case {
        const char* name;
        std::vector<const char*> shapes;
    };
    // In the second layout the x ranges all lie between 0 and 1, so sorting or filtering by x
    // cannot tell the shapes apart; y has to be looked at as well.
    const Case cases[] = {
        {"along x",
         {"POLYGON ((0 0, 1 0, 1 1, 0 1, 0 0))", "POLYGON ((2 0, 3 0, 3 1, 2 1, 2 0))",
          "POLYGON ((10 0, 11 0, 11 1, 10 1, 10 0))", "POLYGON ((0.5 0.5, 2.5 0.5, 2.5 0.8, 0.5 0.8, 0.5 0.5))"}},
        {"along y",
         {"POLYGON ((0 0, 0 1, 1 1, 1 0, 0 0))", "POLYGON ((0 2, 0 3, 1 3, 1 2, 0 2))",
          "POLYGON ((0 10, 0 11, 1 11, 1 10, 0 10))", "POLYGON ((0.5 0.5, 0.5 2.5, 0.8 2.5, 0.8 0.5, 0.5 0.5))"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<GeometryPtr> geometries;
        for (const char* shape : c.shapes)
            geometries.push_back(wkt(shape));
        // The null entry gets index 4, after the four shapes.
        geometries.push_back(GeometryPtr());
        // The bar overlaps its two neighbours without sharing an edge with them, so just the two
        // modes that count overlap are run. The gap between 0 and 1 is 1 wide, and they meet only
        // through 3. Index 1 still comes before 3 in the expected group, although it is reached
        // later.
        for (PolygonNeighborCluster::NeighborMode mode :
             {PolygonNeighborCluster::kEdgeOrOverlap, PolygonNeighborCluster::kIntersects})
            EXPECT_EQ(clusters(geometries, mode), (Groups{{0, 1, 3}, {2}, {4}}));
    }
}

TEST(PolygonNeighborClusterTest, MainIdsAndClusterGeometries)
{
    const std::vector<GeometryPtr> geometries =
        load({"POLYGON ((0 0, 1 0, 1 1, 0 1, 0 0))", "POLYGON ((1 0, 4 0, 4 3, 1 3, 1 0))",
              "POLYGON ((9 9, 10 9, 10 10, 9 10, 9 9))"});
    PolygonNeighborCluster cluster;
    for (const GeometryPtr& geometry : geometries)
        cluster.addGeometry(geometry.get());

    PolygonNeighborCluster::GeometryList united;
    // This must come before the other getters: asking for geometries does not start the
    // clustering, whereas asking for main ids does.
    cluster.getClusterGeometries(united);
    EXPECT_TRUE(united.empty()) << "no clustering has run yet";

    PolygonNeighborCluster::IndexList mains;
    cluster.getClusterMainIDs(mains);
    // Polygons 0 and 1 share part of the edge x = 1. Their main member is 1, the 3 x 3 square, and
    // not 0, the unit square with the smaller index. Polygon 2 stands for itself.
    EXPECT_EQ(std::vector<std::uint64_t>(mains.begin(), mains.end()), (std::vector<std::uint64_t>{1, 2}));

    cluster.getClusterGeometries(united);
    ASSERT_EQ(united.size(), 2u);
    // The united area is 1 + 9 = 10, as the two squares share an edge but no area.
    EXPECT_NEAR(RepairTest::area(united[0]), 10.0, 1e-9);
    EXPECT_TRUE(RepairTest::sameShape(united[1], geometries[2].get()));
    // The united geometries belong to the caller, including that of the one-member cluster, and
    // are freed here.
    for (Geometries::Geometry* geometry : united)
        Geometries::GeometryFactory::destoryGeometry(geometry);

    // Clustering again without reset lists every cluster twice; reset
    // starts afresh.
    cluster.clusterPolygons();
    PolygonNeighborCluster::IndexLists lists;
    cluster.getClusterIndices(lists);
    // The two clusters found before are still stored and the second run adds two more.
    // getClusterIndices does not cluster again while results are present.
    EXPECT_EQ(lists.size(), 4u);
    // reset drops the clusters but keeps the added geometries, so the next query clusters them
    // anew and finds two groups. The list passed in still holds four entries, which the call
    // replaces.
    cluster.reset();
    cluster.getClusterIndices(lists);
    EXPECT_EQ(lists.size(), 2u);
}

} // namespace
