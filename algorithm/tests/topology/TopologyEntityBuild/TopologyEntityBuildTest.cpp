/*
 * Checks the way from a topology back to geometries, where faces become polygons and arcs are
 * chained into lines, and the way in from plain geometries. A builder is given a topology or a
 * list of arcs, then its options, then buildEntity, and keeps the entity it made; the static
 * functions hand their result to the caller, who must own it. Expected shapes are mostly compared
 * vertex by vertex, so direction and starting point count as well as form. The last test holds
 * topologies made by buildTopology against ones put together step by step.
 */
#include <Algorithm/topology/TopologyEntityBuild.h>

#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Geometries/Envelope.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/MultiLineString.h>
#include <Geometries/MultiPolygon.h>

#include "topology/TopologyShapesTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace Vel::Algorithm;
using namespace Vel::Algorithm::TestSupport;
using Vel::Geometries::Geometry;
using Vel::Geometries::GeometryType_LineString;
using Vel::Geometries::GeometryType_MultiLineString;
using Vel::Geometries::GeometryType_MultiPolygon;
using Vel::Geometries::GeometryType_Polygon;
using Vel::Geometries::LineString;
using Vel::Geometries::MultiLineString;
using Vel::Geometries::MultiPolygon;
using Vel::Geometries::Polygon;

namespace {

// Copies the vertices in order, so the result can be compared with a literal and kept after the
// line is gone. A reversed line, or a ring that starts at another vertex, compares as different.
Coords coordsOf(const LineString* l)
{
    Coords out;
    for (std::uint64_t i = 0; i < l->getPointsCount(); ++i)
        out.push_back({l->getPoint(i).getX(), l->getPoint(i).getY()});
    return out;
}

// Makes one arc of each ring and builds faces straight away, with no step that splits arcs at
// crossings. The rings passed in are therefore nested or apart, never crossing.
std::unique_ptr<Topology> ringTopology(const std::vector<Coords>& rings)
{
    std::unique_ptr<Topology> topology(new Topology());
    for (const Coords& r : rings) {
        TopoArc* arc = new TopoArc(ringOf(r), true);
        topology->addTopoArc(arc, false, -1, -1);
    }
    topology->buildTopoPolygon();
    return topology;
}

// The polygon entity of the whole topology.
struct PolygonBuild {
    // The topology must have its faces before it comes here, as the entity is built in the
    // constructor. The entity stays with the builder, so pointers to it last no longer than this
    // object.
    explicit PolygonBuild(Topology* topology)
    {
        builder.setTopology(topology);
        builder.setPolyEntity(true);
        builder.buildEntity();
    }
    TopologyEntityBuild builder;
};

AlgorithmVectorT<TopoArc*> arcList(std::initializer_list<TopoArc*> arcs)
{
    AlgorithmVectorT<TopoArc*> out;
    for (TopoArc* a : arcs)
        out.push_back(a);
    return out;
}

} // namespace

TEST(TopologyEntityBuildTest, PolygonsFromValidFaces)
{
    {
        SCOPED_TRACE("one face");
        // A single face comes back as a plain Polygon and not as a MultiPolygon with one member.
        std::unique_ptr<Topology> topology = ringTopology({square(0, 0, 10)});
        PolygonBuild b(topology.get());
        ASSERT_NE(b.builder.getEntity(), nullptr);
        ASSERT_EQ(b.builder.getEntity()->getGeometryType(), GeometryType_Polygon);
        EXPECT_EQ(static_cast<const Polygon*>(b.builder.getEntity())->getAera(), 100);
    }
    {
        SCOPED_TRACE("two faces");
        std::unique_ptr<Topology> topology = ringTopology({square(0, 0, 10), square(20, 0, 2)});
        PolygonBuild b(topology.get());
        ASSERT_NE(b.builder.getEntity(), nullptr);
        ASSERT_EQ(b.builder.getEntity()->getGeometryType(), GeometryType_MultiPolygon);
        const MultiPolygon* multi = static_cast<const MultiPolygon*>(b.builder.getEntity());
        ASSERT_EQ(multi->getCount(), 2u);
        // Adding the areas, 100 + 4, keeps the check free of the order in which the polygons are
        // stored.
        EXPECT_EQ(multi->getPolygon(0)->getAera() + multi->getPolygon(1)->getAera(), 104);
    }
    {
        SCOPED_TRACE("a hole of no area is dropped");
        std::unique_ptr<Topology> topology = ringTopology({square(0, 0, 10), {{2, 2}, {4, 2}, {6, 2}, {2, 2}}});
        // Two islands here show that the flat ring did reach the topology, so its absence from the
        // polygon below is the work of the entity build.
        ASSERT_EQ(topology->getIslandPolygonsSize(), 2u);
        PolygonBuild b(topology.get());
        ASSERT_NE(b.builder.getEntity(), nullptr);
        ASSERT_EQ(b.builder.getEntity()->getGeometryType(), GeometryType_Polygon);
        const Polygon* p = static_cast<const Polygon*>(b.builder.getEntity());
        EXPECT_EQ(p->getInteriorRingsCount(), 0u);
        EXPECT_EQ(p->getAera(), 100);
    }
    {
        SCOPED_TRACE("no face");
        Topology topology;
        // An open line bounds no face, so the build has nothing to make a polygon of and leaves
        // the entity null.
        addLine(topology, {{0, 0}, {1, 1}});
        topology.buildTopoPolygon();
        PolygonBuild b(&topology);
        EXPECT_EQ(b.builder.getEntity(), nullptr);
    }
}

// Every ring of the entity's polygons, vertex by vertex.
std::vector<Coords> ringsOf(const Geometry* entity)
{
    std::vector<Coords> rings;
    // Puts the shell before its holes, so two lists agree just when polygons, holes and vertices
    // come in the same order.
    auto polygon = [&rings](const Polygon* p) {
        rings.push_back(coordsOf(p->getExteriorRing()));
        for (std::uint64_t h = 0; h < p->getInteriorRingsCount(); ++h)
            rings.push_back(coordsOf(p->getInteriorRing(h)));
    };
    // A null entity, or one of another type, gives an empty list, which callers have to tell apart
    // from a match.
    if (entity != nullptr && entity->getGeometryType() == GeometryType_Polygon)
        polygon(static_cast<const Polygon*>(entity));
    if (entity != nullptr && entity->getGeometryType() == GeometryType_MultiPolygon)
        for (std::uint64_t i = 0; i < static_cast<const MultiPolygon*>(entity)->getCount(); ++i)
            polygon(static_cast<const MultiPolygon*>(entity)->getPolygon(i));
    return rings;
}

TEST(TopologyEntityBuildTest, TakingTheFacePolygonsGivesTheSameEntity)
{
    // Faces with and without islands, islands of no area, faces whose
    // polygons were read before the build: the entity made of the faces'
    // own polygons equals the one made of copies, and outlives the topology.
    const std::vector<std::vector<Coords> > layouts = {
        {square(0, 0, 10)},
        {square(0, 0, 10), square(20, 0, 2)},
        {square(0, 0, 10), square(2, 2, 3)},
        {square(0, 0, 10), square(2, 2, 3), square(6, 6, 2), square(30, 0, 4)},
        {square(0, 0, 10), {{2, 2}, {4, 2}, {6, 2}, {2, 2}}},
    };
    for (std::size_t k = 0; k < layouts.size(); ++k) {
        // Reading a face's polygon with its islands beforehand must make no difference to what the
        // builder takes from that face.
        for (const bool readFirst : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "layout " << k << (readFirst ? ", polygons read first" : ""));
            std::unique_ptr<Topology> copied = ringTopology(layouts[k]);
            PolygonBuild reference(copied.get());
            const std::vector<Coords> expected = ringsOf(reference.builder.getEntity());
            // Without this check two builds that both came out empty would count as equal.
            ASSERT_FALSE(expected.empty());

            // The taking build gets a topology of its own, made from the same layout, so the
            // reference build has not touched its faces.
            std::unique_ptr<Topology> taken = ringTopology(layouts[k]);
            if (readFirst)
                for (NetPolygon* face : taken->getNetPolygons())
                    face->getPolygonWithIsland();
            TopologyEntityBuild builder;
            builder.setTopology(taken.get());
            builder.setPolyEntity(true);
            builder.setTakeFacePolygons(true);
            builder.buildEntity();
            // The builder lets go of the topology before it is destroyed, and keeps its entity
            // while doing so. The comparison after the reset then reads polygons that must no
            // longer depend on the faces.
            builder.setTopology(nullptr);
            taken.reset();
            EXPECT_EQ(ringsOf(builder.getEntity()), expected);
        }
    }
}

TEST(TopologyEntityBuildTest, HierarchyEntitiesOneGeometryPerLevel)
{
    // The inner square is a hole of the outer one and also a face itself. Level 0 has area 100 -
    // 36 = 64 and level 1 has 36.
    std::unique_ptr<Topology> topology = ringTopology({square(0, 0, 10), square(2, 2, 6)});
    TopologyEntityBuild builder;
    builder.setTopology(topology.get());
    builder.setPolyEntity(true);
    builder.setIncludeHierarchy(true);
    builder.setOutHierarchy(true);
    builder.buildEntity();
    // With one geometry per level there is no overall entity, so callers must read the levels by
    // index.
    EXPECT_EQ(builder.getEntity(), nullptr);
    ASSERT_EQ(builder.getHierarchyEntityCount(), 2u);
    const Polygon* outer = static_cast<const Polygon*>(builder.getHierarchyEntity(0));
    ASSERT_NE(outer, nullptr);
    EXPECT_EQ(outer->getInteriorRingsCount(), 1u);
    EXPECT_EQ(outer->getAera(), 64);
    EXPECT_EQ(static_cast<const Polygon*>(builder.getHierarchyEntity(1))->getAera(), 36);
    // An index past the last level gives null.
    EXPECT_EQ(builder.getHierarchyEntity(2), nullptr);

    // Without out hierarchy the levels go into one entity.
    builder.setOutHierarchy(false);
    // Building again drops the level geometries of the first build, so outer must not be read from
    // here on.
    builder.buildEntity();
    ASSERT_NE(builder.getEntity(), nullptr);
    EXPECT_EQ(builder.getEntity()->getGeometryType(), GeometryType_MultiPolygon);
    EXPECT_EQ(builder.getHierarchyEntityCount(), 0u);
}

TEST(TopologyEntityBuildTest, BuildingAgainReleasesTheFirstEntity)
{
    std::unique_ptr<Topology> topology = ringTopology({square(0, 0, 10)});
    TopologyEntityBuild builder;
    builder.setTopology(topology.get());
    builder.setPolyEntity(true);
    builder.buildEntity();
    builder.buildEntity();
    ASSERT_NE(builder.getEntity(), nullptr);
    EXPECT_EQ(builder.getEntity()->getGeometryType(), GeometryType_Polygon);
    // The second build of the same topology must not see the first one's
    // shells twice.
    EXPECT_EQ(static_cast<const Polygon*>(builder.getEntity())->getAera(), 100);

    // A copy takes over the topology pointer and the options but not the entity, so it has to be
    // built before it has a result.
    TopologyEntityBuild copy(builder);
    EXPECT_EQ(copy.getEntity(), nullptr);
    EXPECT_EQ(copy.getTopology(), topology.get());
    EXPECT_TRUE(copy.getPolyEntity());
    // Reset clears the entity and the topology but leaves the poly entity option as it was, so a
    // reused builder must set that option itself if it needs another value.
    builder.reset();
    EXPECT_EQ(builder.getEntity(), nullptr);
    EXPECT_EQ(builder.getTopology(), nullptr);
    EXPECT_TRUE(builder.getPolyEntity());
}

TEST(TopologyEntityBuildTest, PolygonOfOneFeatureFromItsArcs)
{
    GeometryPtr a = own(polygon(square(0, 0, 1)));
    // Feature 2 is a 2 x 1 rectangle that shares the edge x = 1 with feature 1.
    GeometryPtr b = own(polygon({{1, 0}, {3, 0}, {3, 1}, {1, 1}, {1, 0}}));
    std::unique_ptr<Topology> topology = topologyOfPolygons({{a.get(), 1, 0, -1}, {b.get(), 2, 0, -1}});
    AlgorithmVectorT<TopoArc*> arcsOfB;
    // The shared edge carries the keys of both features, so it is picked along with the rest of
    // the rectangle's outline. That makes two arcs, which together close the ring.
    for (TopoArc* arc : topology->getTopoArcs())
        if (TopologyEntityBuild::findArcsEntityInfo(arcList({arc}), 2, 0))
            arcsOfB.push_back(arc);
    ASSERT_EQ(arcsOfB.size(), 2u);
    TopologyEntityBuild builder;
    builder.setOriginTopoArcs(arcsOfB);
    builder.setPolyEntity(true);
    builder.buildEntity();
    ASSERT_NE(builder.getEntity(), nullptr);
    ASSERT_EQ(builder.getEntity()->getGeometryType(), GeometryType_Polygon);
    EXPECT_EQ(static_cast<const Polygon*>(builder.getEntity())->getAera(), 2);
    // Starting from arcs leaves the builder's topology null even after a build.
    EXPECT_EQ(builder.getTopology(), nullptr);

    // Without poly entity the same arcs are chained into one closed line.
    builder.reset();
    builder.setOriginTopoArcs(arcsOfB);
    builder.setPolyEntity(false);
    builder.buildEntity();
    ASSERT_NE(builder.getEntity(), nullptr);
    ASSERT_EQ(builder.getEntity()->getGeometryType(), GeometryType_LineString);
    EXPECT_TRUE(static_cast<const LineString*>(builder.getEntity())->isClosed());
}

TEST(TopologyEntityBuildTest, ChainingArcs)
{
    struct Case {
        const char* name;
        std::vector<Coords> arcs;
        std::vector<Coords> lines;
        // Indexes into arcs, one for each line: the arc its walk began with. In a line that was
        // turned round this arc ends up last, as in the path walked mostly backwards, where head 0
        // covers the final stretch to (0, 0).
        std::vector<int> heads;
    };
    // A line is turned when the walk went against its arcs for at least as much length as along
    // them. In the first path that is 1 against 1 + 3, so it stays; in the second 1 + 3 against 1,
    // so it is turned. In the Y, arc 0 is walked backwards for 1 and arc 1 forwards for about
    // 1.41: length decides, not the number of arcs.
    const std::vector<Case> cases = {
        {"a single arc keeps its direction", {{{3, 0}, {0, 0}}}, {{{3, 0}, {0, 0}}}, {0}},
        {"a path walked mostly forwards",
         {{{0, 0}, {1, 0}}, {{2, 0}, {1, 0}}, {{2, 0}, {5, 0}}},
         {{{0, 0}, {1, 0}, {2, 0}, {5, 0}}},
         {0}},
        {"a path walked mostly backwards is reversed",
         {{{0, 0}, {1, 0}}, {{2, 0}, {1, 0}}, {{5, 0}, {2, 0}}},
         {{{5, 0}, {2, 0}, {1, 0}, {0, 0}}},
         {0}},
        {"equal lengths either way end reversed",
         {{{0, 0}, {1, 0}}, {{2, 0}, {1, 0}}},
         {{{2, 0}, {1, 0}, {0, 0}}},
         {0}},
        {"a Y junction gives two lines",
         {{{0, 0}, {1, 0}}, {{0, 0}, {-1, 1}}, {{0, 0}, {-1, -1}}},
         {{{1, 0}, {0, 0}, {-1, 1}}, {{0, 0}, {-1, -1}}},
         {0, 2}},
        {"a ring of two arcs through nodes of degree two",
         {{{0, 0}, {1, 0}, {1, 1}}, {{1, 1}, {0, 1}, {0, 0}}},
         {{{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}}},
         {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Topology topology;
        AlgorithmVectorT<TopoArc*> arcs;
        for (const Coords& xy : c.arcs) {
            TopoArc* arc = new TopoArc(ringOf(xy), true);
            topology.addTopoArc(arc, false, -1, -1);
            // The list keeps the order of the case, which is what the head indexes refer to.
            arcs.push_back(arc);
        }
        Geometry* out = nullptr;
        AlgorithmVectorT<TopoArc*> heads;
        TopologyEntityBuild::linkTopoArcs(arcs, out, heads, false);
        // Ownership is taken before the first assertion, so a failing one does not leak the
        // geometry.
        GeometryPtr owned = own(out);
        ASSERT_NE(out, nullptr);
        std::vector<Coords> lines;
        // One chain comes back as a LineString and several as a MultiLineString; both are brought
        // to a list of lines here.
        if (out->getGeometryType() == GeometryType_MultiLineString) {
            const MultiLineString* multi = static_cast<const MultiLineString*>(out);
            for (std::uint64_t i = 0; i < multi->getCount(); ++i)
                lines.push_back(coordsOf(multi->getLineString(i)));
        } else {
            lines.push_back(coordsOf(static_cast<const LineString*>(out)));
        }
        EXPECT_EQ(lines, c.lines);
        // The sizes must agree before the loop, which uses its index on both lists.
        ASSERT_EQ(heads.size(), c.heads.size());
        for (std::size_t i = 0; i < heads.size(); ++i)
            EXPECT_EQ(heads[i], arcs[c.heads[i]]);
    }
}

TEST(TopologyEntityBuildTest, RestrictedChainingWalksOnlyTheGivenArcs)
{
    // A path b-c whose ends also carry arcs a and d, which are not given.
    Topology topology;
    TopoArc* a = addLine(topology, {{-1, 0}, {0, 0}});
    TopoArc* b = addLine(topology, {{0, 0}, {1, 0}});
    TopoArc* c = addLine(topology, {{1, 0}, {2, 0}});
    TopoArc* d = addLine(topology, {{2, 0}, {3, 0}});
    Geometry* out = nullptr;
    AlgorithmVectorT<TopoArc*> heads;
    // In the topology the nodes at (0, 0) and (2, 0) have two spokes each. With the restriction
    // the walk stays on b and c, so the line ends at those nodes.
    TopologyEntityBuild::linkTopoArcs(arcList({b, c}), out, heads, true);
    GeometryPtr restricted = own(out);
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(out->getGeometryType(), GeometryType_LineString);
    EXPECT_EQ(coordsOf(static_cast<const LineString*>(out)), (Coords{{0, 0}, {1, 0}, {2, 0}}));
    // Unrestricted, every arc met at a node may be walked: with no node of
    // one spoke among the given arcs' nodes, the first chain starts with a
    // at the first node and the second runs on from b over c and d.
    heads.clear();
    // The first geometry already belongs to restricted, so out can be overwritten without losing
    // it.
    TopologyEntityBuild::linkTopoArcs(arcList({b, c}), out, heads, false);
    GeometryPtr free = own(out);
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(out->getGeometryType(), GeometryType_MultiLineString);
    const MultiLineString* lines = static_cast<const MultiLineString*>(out);
    ASSERT_EQ(lines->getCount(), 2u);
    // The walk leaves (0, 0) along a, against its direction for its whole length, so the line is
    // turned and runs as a does.
    EXPECT_EQ(coordsOf(lines->getLineString(0)), (Coords{{-1, 0}, {0, 0}}));
    EXPECT_EQ(coordsOf(lines->getLineString(1)), (Coords{{0, 0}, {1, 0}, {2, 0}, {3, 0}}));
    EXPECT_EQ(heads.size(), 2u);
    EXPECT_EQ(heads[0], a);
    EXPECT_EQ(heads[1], b);

    // An empty list has no nodes: the outputs are left as they were.
    Geometry* untouched = nullptr;
    heads.clear();
    TopologyEntityBuild::linkTopoArcs(AlgorithmVectorT<TopoArc*>(), untouched, heads, true);
    EXPECT_EQ(untouched, nullptr);
    EXPECT_TRUE(heads.empty());
    EXPECT_NE(d, nullptr);
}

TEST(TopologyEntityBuildTest, LinesFromAWholeTopology)
{
    Topology topology;
    addLine(topology, {{0, 0}, {1, 0}});
    addLine(topology, {{1, 0}, {1, 1}});
    TopologyEntityBuild builder;
    builder.setTopology(&topology);
    // The poly entity option is left at its default, which chains the arcs into lines. No faces
    // are needed for this.
    builder.buildEntity();
    ASSERT_NE(builder.getEntity(), nullptr);
    EXPECT_EQ(coordsOf(static_cast<const LineString*>(builder.getEntity())), (Coords{{0, 0}, {1, 0}, {1, 1}}));
}

TEST(TopologyEntityBuildTest, TopologiesAndChainsOfPlainGeometries)
{
    GeometryPtr a = own(line({{0, 0}, {2, 2}}));
    GeometryPtr b = own(line({{0, 2}, {2, 0}}));
    Vel::Geometries::GeoVectorT<const Geometry*> crossing;
    crossing.push_back(a.get());
    crossing.push_back(b.get());
    std::unique_ptr<Topology> built(TopologyEntityBuild::buildTopology(crossing, 0.0, 0.0, kStepsAll, 3));
    ASSERT_NE(built, nullptr);
    // An intersection epsilon of 0 is replaced by 1e-10, while a positive one is kept, as the next
    // topology shows.
    EXPECT_EQ(built->getIntersectionEpsilon(), 1e-10);
    // The diagonals cross at (1, 1), and splitting both there turns two lines into four arcs.
    EXPECT_EQ(built->getTopoArcsSize(), 4u);
    std::unique_ptr<Topology> tuned(TopologyEntityBuild::buildTopology(crossing, 0.5, 1e-6, 0, 8));
    EXPECT_EQ(tuned->getIntersectionEpsilon(), 1e-6);
    EXPECT_EQ(tuned->getFuzzyTolerance(), 0.5);
    EXPECT_EQ(tuned->getLinkArcStyle(), 8);
    // With no steps asked for, the lines are not split, so arc 1 is still the second input line
    // and its id is its position in the input.
    EXPECT_EQ(tuned->getTopoArc(1)->getID(), 1);
    // Empty input gives null and not an empty topology, so a caller has to test the result before
    // using it.
    EXPECT_EQ(TopologyEntityBuild::buildTopology(Vel::Geometries::GeoVectorT<const Geometry*>(), 0, 0, 0x3FF, 3),
              nullptr);

    // Lines meeting end to end come back as one.
    GeometryPtr first = own(line({{0, 0}, {1, 0}}));
    GeometryPtr second = own(line({{2, 0}, {1, 0}}));
    Vel::Geometries::GeoVectorT<Geometry*> lines;
    lines.push_back(first.get());
    lines.push_back(second.get());
    Geometry* out = nullptr;
    TopologyEntityBuild::linkTopoArcs(lines, 0.0, out);
    GeometryPtr linked = own(out);
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(out->getGeometryType(), GeometryType_LineString);
    // The second line runs towards the first and is joined at (1, 0). The shared vertex is kept
    // once, so 2 + 2 points become 3.
    EXPECT_EQ(static_cast<const LineString*>(out)->getPointsCount(), 3u);
    // This overload sets out to null on empty input, whereas the one taking arcs leaves it alone.
    // The earlier geometry is still held by linked.
    TopologyEntityBuild::linkTopoArcs(Vel::Geometries::GeoVectorT<Geometry*>(), 0.0, out);
    EXPECT_EQ(out, nullptr);
}

namespace {

// Everything a later step can read of a built topology: arcs and nodes in
// list order with their links, face areas, and the order in which the arc
// and node indexes answer a search over everything.
std::vector<double> topologyRecord(Topology& topology)
{
    // One flat list of numbers lets two topologies be compared with a single equality, exactly and
    // with order included.
    std::vector<double> record;
    std::vector<const TopoNode*> nodes(topology.getTopoNodes().begin(), topology.getTopoNodes().end());
    // Nodes are recorded by their place in the list, since pointers differ between two topologies.
    // A node missing from the list would get the list's size, which no listed node has.
    auto nodeIndex = [&nodes](const TopoNode* node) {
        return static_cast<double>(std::find(nodes.begin(), nodes.end(), node) - nodes.begin());
    };
    for (const TopoNode* node : nodes) {
        record.push_back(node->getPoint().getX());
        record.push_back(node->getPoint().getY());
        record.push_back(static_cast<double>(node->getArcSpokeSize()));
    }
    std::vector<const TopoArc*> arcs(topology.getTopoArcs().begin(), topology.getTopoArcs().end());
    for (const TopoArc* arc : arcs) {
        // Marks where an arc begins, as arcs have differing numbers of vertices.
        record.push_back(-1.0);
        record.push_back(nodeIndex(arc->getStartNode()));
        record.push_back(nodeIndex(arc->getEndNode()));
        for (const Vel::Geometries::Point& p : arc->getLineString()->getPoints()) {
            record.push_back(p.getX());
            record.push_back(p.getY());
        }
    }
    for (NetPolygon* face : topology.getNetPolygons())
        record.push_back(face->getAera());
    // Wide enough for the coordinates used below, which stay between -3 and 13.
    const Vel::Geometries::Envelope all(-100, -100, 100, 100);
    // The hits are not sorted, so two indexes that hold the same arcs but answer in another order
    // give different records.
    for (const TopoArc* arc : topology.searchTopoArcs(all))
        record.push_back(static_cast<double>(std::find(arcs.begin(), arcs.end(), arc) - arcs.begin()));
    for (const TopoNode* node : topology.searchTopoNodes(all))
        record.push_back(nodeIndex(node));
    return record;
}

} // namespace

// The build's input skips the indexes and matches end vertices in a table;
// the topology must come out as from plain input and the same steps.
TEST(TopologyEntityBuildTest, BuiltTopologiesEqualThoseOfPlainInput)
{
    struct Case {
        const char* name;
        std::vector<Coords> lines;
        double fuzzy;
    };
    // In the figure eight the ring crosses itself at (2, 2), and both added lines pass through
    // that point too. In the last case the ends lie about 0.14 and 0.05 apart, within the
    // tolerance of 0.2.
    const std::vector<Case> cases = {
        {"rings sharing vertices",
         {{{0, 0}, {2, 0}, {2, 2}, {0, 2}, {0, 0}}, {{2, 0}, {4, 0}, {4, 2}, {2, 2}, {2, 0}},
          {{0, 2}, {2, 2}, {1, 4}, {0, 2}}},
         0.0},
        {"crossings and shared ends",
         {{{0, 0}, {10, 10}}, {{0, 10}, {10, 0}}, {{10, 10}, {10, 0}}, {{0, 0}, {0, 10}}, {{5, -3}, {5, 13}}},
         0.0},
        // A spike A, B, A loses its node during input; the next lines end there.
        {"spike, then lines at its node",
         {{{1, 1}, {3, 1}, {1, 1}}, {{1, 1}, {1, 5}}, {{1, 5}, {6, 5}, {1, 1}}, {{0, 3}, {7, 3}}},
         0.0},
        {"figure eight among lines",
         {{{0, 0}, {4, 4}, {4, 0}, {0, 4}, {0, 0}}, {{-1, 2}, {5, 2}}, {{2, -1}, {2, 5}}},
         0.0},
        {"one line", {{{0, 0}, {3, 1}, {5, 0}}}, 0.0},
        {"near ends with a tolerance", {{{0, 0}, {4, 0}}, {{4.1, 0.1}, {4, 4}}, {{4, 4}, {0.05, 0}}}, 0.2},
    };
    for (const Case& c : cases) {
        // Each case runs once with arcs and faces alone and once with all steps, so a difference
        // can be traced to the extra steps.
        for (const std::uint16_t flags : {std::uint16_t(kStepsArcs | kStepFaces), kStepsAll}) {
            SCOPED_TRACE(std::string(c.name) + (flags == kStepsAll ? ", all steps" : ", arcs and faces"));
            std::vector<GeometryPtr> owned;
            Vel::Geometries::GeoVectorT<const Geometry*> geometries;
            for (const Coords& xys : c.lines) {
                LineString* l = Vel::Geometries::GeometryFactory::createLineString();
                for (const XY& xy : xys)
                    l->appendPoint(xy.first, xy.second);
                // The owned list keeps the lines alive through both builds, as geometries holds
                // bare pointers.
                owned.push_back(own(l));
                geometries.push_back(l);
            }
            std::unique_ptr<Topology> built(TopologyEntityBuild::buildTopology(geometries, c.fuzzy, 0.0, flags, 8));
            ASSERT_NE(built, nullptr);
            std::unique_ptr<Topology> plain(Topology::createTopology());
            // The plain side repeats the same settings by hand: tolerance before input, the
            // position in the input as id, link style 8, and then the same step flags.
            plain->setFuzzyTolerance(c.fuzzy);
            for (std::uint64_t i = 0; i < geometries.size(); ++i)
                plain->addGeometry(geometries[i], static_cast<int>(i), -1, 0, -1);
            plain->setLinkArcStyle(8);
            plain->dealNodeArcTopology(flags);
            EXPECT_EQ(topologyRecord(*built), topologyRecord(*plain));
            // Two empty topologies would have equal records, so the result must also hold arcs.
            EXPECT_FALSE(built->getTopoArcs().empty());
        }
    }
}
