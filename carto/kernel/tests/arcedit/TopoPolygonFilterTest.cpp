// The net-polygon filter: which list each face of a small topology goes to
// for a table of source layouts, the ids valid faces take, the only-valid
// mode, faces handed over without a topology, accumulation and reset.

#include <CartoKernel/arcedit/TopoPolygonFilter.h>

#include "arcedit/ArcEditTestSupport.h"

#include <Algorithm/topology/IslandPolygon.h>
#include <Algorithm/topology/NetPolygon.h>
#include <Geometries/GeometryDestroyer.h>
#include <Geometries/Polygon.h>
#include <GeosBridge/GeometryAlgo.h>

#include <gtest/gtest.h>

#include <algorithm>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace ArcEditTest;
using Vel::Algorithm::NetPolygon;
using Vel::CartoKernel::TopoPolygonFilter;
using Vel::Geometries::Geometry;

typedef std::unique_ptr<Geometry, Vel::Geometries::GeometryDestroyer> OwnedGeometry;

struct Shape {
    const char* wkt;
    int id;
    int layer;
    bool inTopology;
    // How many times the geometry is added as a source (0: not a source).
    int sourceTimes;
};

// A face is named by a point inside it; list is where it must go and, for a
// valid face, (layer, id) the ids it must carry.
struct Probe {
    XY at;
    std::string list;
    std::pair<int, int> ids;
};

struct FilterCase {
    const char* name;
    std::vector<Shape> shapes;
    std::vector<Probe> probes;
};

const std::pair<int, int> kNoIds(-1, -1);

// The shapes as geometries, and a topology of those in it, with faces.
struct Scene {
    explicit Scene(const std::vector<Shape>& shapes) : topology(Topology::createTopology())
    {
        for (const Shape& shape : shapes) {
            geometries.emplace_back(Vel::GeosBridge::GeometryAlgo::geometryFromWKT(shape.wkt));
            EXPECT_NE(geometries.back(), nullptr) << shape.wkt;
            if (shape.inTopology)
                topology->addGeometry(geometries.back().get(), shape.id, shape.layer, 0, -1);
        }
        topology->dealNodeArcTopology(kStepsWithFaces);
    }

    void addSources(const std::vector<Shape>& shapes, TopoPolygonFilter& filter) const
    {
        for (std::size_t i = 0; i < shapes.size(); ++i)
            for (int n = 0; n < shapes[i].sourceTimes; ++n)
                filter.addSourceGeometry(geometries[i].get(), shapes[i].id, shapes[i].layer);
    }

    // The face whose area holds the point.
    NetPolygon* faceAt(XY at) const
    {
        for (NetPolygon* face : topology->getNetPolygons())
            if (face != nullptr && face->getPolygonWithIsland()->containPoint(Point(at.x, at.y)))
                return face;
        return nullptr;
    }

    std::vector<OwnedGeometry> geometries;
    TopologyPtr topology;
};

// The lists that hold the face, by name, once per entry.
std::vector<std::string> listsOf(TopoPolygonFilter& filter, const NetPolygon* face)
{
    const std::pair<const char*, TopoPolygonFilter::NetPolygonList*> lists[] = {
        {"valid", &filter.getValidPolygons()}, {"intersect", &filter.getIntersectPolygons()},
        {"contain", &filter.getContainPolygons()}, {"gap", &filter.getGapPolygons()},
        {"hole", &filter.getHolePolygons()}};
    std::vector<std::string> names;
    for (const auto& list : lists)
        for (const NetPolygon* entry : *list.second)
            if (entry == face)
                names.push_back(list.first);
    return names;
}

std::size_t listedCount(TopoPolygonFilter& filter)
{
    return filter.getValidPolygons().size() + filter.getIntersectPolygons().size() +
           filter.getContainPolygons().size() + filter.getGapPolygons().size() + filter.getHolePolygons().size();
}

std::vector<NetPolygon*> faces(const TopoPolygonFilter::NetPolygonList& list)
{
    return std::vector<NetPolygon*>(list.begin(), list.end());
}

const char* const kSquareA = "POLYGON((0 0,2 0,2 2,0 2,0 0))";
const char* const kSquareB = "POLYGON((1 1,3 1,3 3,1 3,1 1))";

const FilterCase kCases[] = {
    {"overlap: the shared face is counted twice, its arcs name two features",
     {{kSquareA, 1, 0, true, 1}, {kSquareB, 2, 0, true, 1}},
     {{{0.5, 0.5}, "valid", {0, 1}}, {{2.5, 2.5}, "valid", {0, 2}}, {{1.5, 1.5}, "intersect", kNoIds}}},
    {"nested: the inner face's arcs all belong to the inner source",
     {{"POLYGON((0 0,4 0,4 4,0 4,0 0))", 1, 0, true, 1}, {"POLYGON((1 1,2 1,2 2,1 2,1 1))", 2, 0, true, 1}},
     {{{0.5, 0.5}, "valid", {0, 1}}, {{1.5, 1.5}, "contain", kNoIds}}},
    {"gap: an uncovered face bounded by four features",
     {{"POLYGON((0 0,3 0,3 1,0 1,0 0))", 1, 0, true, 1},
      {"POLYGON((0 2,3 2,3 3,0 3,0 2))", 2, 0, true, 1},
      {"POLYGON((0 1,1 1,1 2,0 2,0 1))", 3, 0, true, 1},
      {"POLYGON((2 1,3 1,3 2,2 2,2 1))", 4, 0, true, 1}},
     {{{1.5, 1.5}, "gap", kNoIds}, {{0.5, 0.5}, "valid", {0, 1}}, {{2.5, 1.5}, "valid", {0, 4}}}},
    {"hole: an uncovered face bounded by one feature's hole",
     {{"POLYGON((0 0,3 0,3 3,0 3,0 0),(1 1,2 1,2 2,1 2,1 1))", 1, 0, true, 1}},
     {{{1.5, 1.5}, "hole", kNoIds}, {{0.5, 0.5}, "valid", {0, 1}}}},
    {"multi-polygon: each part covers its face",
     {{"MULTIPOLYGON(((0 0,1 0,1 1,0 1,0 0)),((2 0,3 0,3 1,2 1,2 0)))", 5, 2, true, 1}},
     {{{0.5, 0.5}, "valid", {2, 5}}, {{2.5, 0.5}, "valid", {2, 5}}}},
    {"lines and points never cover a face",
     {{"POLYGON((0 0,1 0,1 1,0 1,0 0))", 1, 0, true, 1},
      {"POLYGON((2 0,3 0,3 1,2 1,2 0))", 2, 0, true, 0},
      {"LINESTRING(2 0,3 0,3 1,2 1,2 0)", 7, 0, false, 1},
      {"LINESTRING(0 0,1 1)", 8, 0, false, 1},
      {"POINT(2.5 0.5)", 9, 0, false, 1},
      {"MULTIPOINT(0.5 0.5,2.5 0.5)", 10, 0, false, 1}},
     {{{0.5, 0.5}, "valid", {0, 1}}, {{2.5, 0.5}, "hole", kNoIds}}},
    {"a source added twice is one source",
     {{kSquareA, 1, 0, true, 2}, {kSquareB, 2, 0, true, 1}},
     {{{0.5, 0.5}, "valid", {0, 1}}, {{1.5, 1.5}, "intersect", kNoIds}}},
};

TEST(TopoPolygonFilterTest, SortsFacesByTheSourcesCoveringThem)
{
    for (const FilterCase& c : kCases) {
        SCOPED_TRACE(c.name);
        const Scene scene(c.shapes);
        for (const bool onlyValid : {false, true}) {
            SCOPED_TRACE(onlyValid ? "only valid" : "all lists");
            TopoPolygonFilter filter;
            filter.setFilterOnlyValidPoly(onlyValid);
            filter.setTopology(scene.topology.get());
            scene.addSources(c.shapes, filter);
            filter.beginFilter();

            ASSERT_EQ(filter.getEntityInfos().size(), filter.getValidPolygons().size());
            for (const Probe& probe : c.probes) {
                NetPolygon* face = scene.faceAt(probe.at);
                ASSERT_NE(face, nullptr) << "no face at " << probe.at.x << " " << probe.at.y;
                const std::vector<std::string> lists = listsOf(filter, face);
                if (onlyValid && probe.list != "valid") {
                    EXPECT_TRUE(lists.empty());
                    continue;
                }
                ASSERT_EQ(lists, std::vector<std::string>{probe.list}) << "face at " << probe.at.x << " " << probe.at.y;
                int featureId = 0;
                int layerId = 0;
                EXPECT_TRUE(filter.getTopoPolygonEntityInfo(face, featureId, layerId));
                if (probe.list == "valid")
                    EXPECT_EQ(std::make_pair(layerId, featureId), probe.ids);
                else
                    EXPECT_EQ(std::make_pair(layerId, featureId), entity(face->getArc(0)));
            }
            // Every face of the topology has an area here and so lands in
            // exactly one list (only valid ones in the only-valid mode).
            std::size_t faces = 0;
            for (NetPolygon* face : scene.topology->getNetPolygons())
                faces += face != nullptr ? 1 : 0;
            if (onlyValid) {
                EXPECT_EQ(listedCount(filter), filter.getValidPolygons().size());
                EXPECT_LE(filter.getValidPolygons().size(), faces);
            } else {
                EXPECT_EQ(listedCount(filter), faces);
            }
        }
    }
}

// A face valid in a source that was added without ids takes the ids of its
// first boundary arc; a null polygon has none.
TEST(TopoPolygonFilterTest, EntityInfoFallsBackToTheFirstArc)
{
    const std::vector<Shape> shapes = {{kSquareA, 7, 3, true, 0}};
    const Scene scene(shapes);
    TopoPolygonFilter filter;
    filter.setTopology(scene.topology.get());
    filter.addSourceGeometry(scene.geometries[0].get());
    filter.addSourceGeometry(nullptr);
    filter.beginFilter();
    ASSERT_EQ(filter.getValidPolygons().size(), 1u);
    EXPECT_EQ(filter.getEntityInfos()[0], std::make_pair(3, 7));

    int featureId = 0;
    int layerId = 0;
    EXPECT_FALSE(filter.getTopoPolygonEntityInfo(nullptr, featureId, layerId));
    EXPECT_EQ(std::make_pair(featureId, layerId), kNoIds);
    // A face with no arcs keeps -1, -1.
    NetPolygon* empty = NetPolygon::createNetPolygon();
    EXPECT_FALSE(filter.getTopoPolygonEntityInfo(empty, featureId, layerId));
    EXPECT_EQ(std::make_pair(featureId, layerId), kNoIds);
    NetPolygon::destroyNetPolygon(empty);
}

// Without a topology the handed-over faces are filtered (nulls and faces of
// zero area fall into no list) and no boundary islands are read; with one,
// its faces are filtered and its outer shells listed.
TEST(TopoPolygonFilterTest, FiltersHandedOverFacesWithoutATopology)
{
    const FilterCase& overlap = kCases[0];
    const Scene scene(overlap.shapes);

    TopoArc* out = TopoArc::createArc(makeLine({{10, 10}, {11, 10}}), true);
    TopoArc* back = TopoArc::createArc(makeLine({{11, 10}, {10, 10}}), true);
    NetPolygon* flat = NetPolygon::createNetPolygon();
    flat->addArc(out);
    flat->addArc(back);
    // It would be a gap if it were judged: no source covers it.
    ASSERT_NE(flat->getPolygonWithIsland(), nullptr);
    EXPECT_EQ(flat->getPolygonWithIsland()->getAera(), 0.0);

    TopoPolygonFilter filter;
    scene.addSources(overlap.shapes, filter);
    filter.addNetPolygons(scene.topology->getNetPolygons());
    filter.addNetPolygon(nullptr);
    filter.addNetPolygon(flat);
    filter.beginFilter();
    EXPECT_EQ(filter.getValidPolygons().size(), 2u);
    EXPECT_EQ(filter.getIntersectPolygons().size(), 1u);
    EXPECT_EQ(listedCount(filter), 3u);
    EXPECT_TRUE(filter.getBoundaryIslands().empty());

    // The same faces through the topology, which also has one outer shell.
    TopoPolygonFilter withTopology;
    scene.addSources(overlap.shapes, withTopology);
    withTopology.setTopology(scene.topology.get());
    withTopology.beginFilter();
    EXPECT_EQ(faces(withTopology.getValidPolygons()), faces(filter.getValidPolygons()));
    EXPECT_EQ(faces(withTopology.getIntersectPolygons()), faces(filter.getIntersectPolygons()));
    ASSERT_EQ(withTopology.getBoundaryIslands().size(), 1u);
    EXPECT_NEAR(withTopology.getBoundaryIslands()[0]->getPolygon()->getAera(), 7.0, 1e-12);

    NetPolygon::destroyNetPolygon(flat);
    TopoArc::destroyArc(out);
    TopoArc::destroyArc(back);
}

// A second run appends to the lists; reset empties them and forgets the
// topology and the sources but keeps the only-valid flag.
TEST(TopoPolygonFilterTest, RunsAccumulateUntilReset)
{
    const FilterCase& overlap = kCases[0];
    const Scene scene(overlap.shapes);
    TopoPolygonFilter* filter = TopoPolygonFilter::create();
    filter->setTopology(scene.topology.get());
    // Source ids unlike the arcs' ids, to tell the two apart.
    for (std::size_t i = 0; i < overlap.shapes.size(); ++i)
        filter->addSourceGeometry(scene.geometries[i].get(), 100 + overlap.shapes[i].id, 9);
    NetPolygon* face = scene.faceAt({0.5, 0.5});
    int featureId = 0;
    int layerId = 0;
    filter->beginFilter();
    EXPECT_TRUE(filter->getTopoPolygonEntityInfo(face, featureId, layerId));
    EXPECT_EQ(std::make_pair(layerId, featureId), std::make_pair(9, 101));
    filter->beginFilter();
    EXPECT_EQ(filter->getValidPolygons().size(), 4u);
    EXPECT_EQ(filter->getEntityInfos().size(), 4u);
    EXPECT_EQ(filter->getIntersectPolygons().size(), 2u);
    EXPECT_EQ(filter->getBoundaryIslands().size(), 1u);
    EXPECT_TRUE(filter->getTopoPolygonEntityInfo(face, featureId, layerId));
    EXPECT_EQ(std::make_pair(layerId, featureId), std::make_pair(9, 101));

    filter->setFilterOnlyValidPoly(true);
    filter->reset();
    EXPECT_TRUE(filter->getFilterOnlyValidPoly());
    EXPECT_EQ(filter->getTopology(), nullptr);
    EXPECT_EQ(listedCount(*filter), 0u);
    EXPECT_TRUE(filter->getEntityInfos().empty());
    EXPECT_TRUE(filter->getBoundaryIslands().empty());
    // A face found valid before the reset is judged by its arcs again.
    EXPECT_TRUE(filter->getTopoPolygonEntityInfo(face, featureId, layerId));
    EXPECT_EQ(std::make_pair(layerId, featureId), entity(face->getArc(0)));

    // The sources went with the reset: every face is now uncovered, and the
    // only-valid mode lists none of them.
    filter->setTopology(scene.topology.get());
    filter->beginFilter();
    EXPECT_EQ(listedCount(*filter), 0u);
    filter->setFilterOnlyValidPoly(false);
    filter->beginFilter();
    EXPECT_EQ(filter->getGapPolygons().size() + filter->getHolePolygons().size(), 3u);
    TopoPolygonFilter::destroy(filter);
    EXPECT_EQ(filter, nullptr);
}

// Sources with and without ids in one filter: the first ids given for a
// pointer are its ids, and a source without any takes its face's first arc.
// A source added after a run is searched by the next run.
TEST(TopoPolygonFilterTest, SourcesOfBothKindsAndLateSourcesAreSearched)
{
    const FilterCase& overlap = kCases[0];
    const Scene scene(overlap.shapes);
    Geometry* squareA = scene.geometries[0].get();
    Geometry* squareB = scene.geometries[1].get();
    NetPolygon* inA = scene.faceAt({0.5, 0.5});
    NetPolygon* inB = scene.faceAt({2.5, 2.5});
    NetPolygon* shared = scene.faceAt({1.5, 1.5});
    int featureId = 0;
    int layerId = 0;

    TopoPolygonFilter mixed;
    mixed.setTopology(scene.topology.get());
    mixed.addSourceGeometry(squareA, 101, 9);
    mixed.addSourceGeometry(squareB);
    mixed.addSourceGeometry(squareA, 555, 5);
    mixed.beginFilter();
    EXPECT_EQ(listsOf(mixed, shared), std::vector<std::string>{"intersect"});
    EXPECT_TRUE(mixed.getTopoPolygonEntityInfo(inA, featureId, layerId));
    EXPECT_EQ(std::make_pair(layerId, featureId), std::make_pair(9, 101));
    EXPECT_TRUE(mixed.getTopoPolygonEntityInfo(inB, featureId, layerId));
    EXPECT_EQ(std::make_pair(layerId, featureId), entity(inB->getArc(0)));

    TopoPolygonFilter late;
    late.setTopology(scene.topology.get());
    late.addSourceGeometry(squareA, 101, 9);
    late.beginFilter();
    EXPECT_EQ(listsOf(late, shared), std::vector<std::string>{"valid"});
    const std::vector<std::string> uncovered = listsOf(late, inB);
    ASSERT_EQ(uncovered.size(), 1u);
    EXPECT_NE(uncovered[0], "valid");
    late.addSourceGeometry(squareB, 102, 9);
    late.beginFilter();
    EXPECT_EQ(listsOf(late, shared), (std::vector<std::string>{"valid", "intersect"}));
    EXPECT_EQ(listsOf(late, inB), (std::vector<std::string>{"valid", uncovered[0]}));
    const auto& valid = late.getValidPolygons();
    const auto at = std::find(valid.begin(), valid.end(), inB);
    ASSERT_NE(at, valid.end());
    EXPECT_EQ(late.getEntityInfos()[static_cast<std::size_t>(at - valid.begin())], std::make_pair(9, 102));
}

} // namespace
