// Entity building: which faces of the small topology an entity takes, the
// union of several, the second chance through a shared third feature, and
// the result list's life cycle.

#include <RefineKernel/EntityBuild/EntityBuilder.h>

#include "EntityBuildTestSupport.h"

#include <RefineKernel/TopologyVerify/TopologyCheck.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/Envelope.h>
#include <Geometries/Geometry.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace {

using Algorithm::TopoArc;
using Algorithm::Topology;
using EntityBuildTest::FeatureLine;

// These equal the builder's default source and entity layers, which is why several tests below
// never set them.
const int kBuilderSrs = 0;
const int kBuilderRes = 1;

// A result reduced to plain values. In the expected lists type is 4 for a polygon and 7 for a
// multipolygon, and minX tells apart two candidate faces of the same area.
struct BuilderResult {
    int id;
    double area;
    int type;
    double minX;
};

// One row of the table: the lines to build from and the results in the order the builder must list
// them.
struct BuilderCase {
    const char* name;
    std::vector<FeatureLine> lines;
    std::vector<BuilderResult> expected;
};

// Copies values and keeps no geometry pointer, so the summary does not depend on the builder's
// list staying as it is.
std::vector<BuilderResult> builderResultsOf(const EntityBuilder& builder)
{
    std::vector<BuilderResult> results;
    for (std::size_t i = 0; i < builder.getResultEntityCount(); ++i) {
        const Geometries::Geometry* g = builder.getResultEntity(i);
        results.push_back({builder.getResultFeatureID(i), Algorithm::GeometryAlgorithm::cacGeometryArea(g),
                           g->getGeometryType(), g->getEnvelope().getMinX()});
    }
    return results;
}

// Builds the lines and checks the topology first, so that a fault in the input shows up apart from
// one in the builder.
std::unique_ptr<Topology> builderTopology(const std::vector<FeatureLine>& lines)
{
    std::unique_ptr<Topology> topology = EntityBuildTest::buildTopology(lines);
    TopologyCheck check;
    check.setTopology(topology.get());
    check.setOutPutInfoFlag(true);
    // EXPECT, because ASSERT would need a function returning void; the topology is returned even
    // after a failed check.
    EXPECT_TRUE(check.getTopoCheckResult()) << check.getDiagnostics();
    return topology;
}

// The set operator refuses coordinates its integer grid cannot hold: the
// entity of two faces out there gets no result, but a reason naming it; the
// one-face entity beside it needs no union and comes out.
TEST(EntityBuilderTest, RefusedUnionLeavesAReason)
{
    // Doubles near 1e15 are 0.125 apart, so far + 5 and far + 10 are still exact and the square
    // does not collapse. It is the size of the coordinates that the union cannot take.
    const double far = 1e15;
    // The line at far + 5 cuts the square of entity 5 into two faces of 10 by 5, which makes a
    // union necessary. Entity 6 has a single face.
    const std::vector<FeatureLine> lines = {
        {kBuilderRes, 5, {{far, far}, {far + 10, far}, {far + 10, far + 10}, {far, far + 10}, {far, far}}},
        {kBuilderRes, 5, {{far, far + 5}, {far + 10, far + 5}}},
        {kBuilderRes, 6, {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}}};
    std::unique_ptr<Topology> topology = EntityBuildTest::buildTopology(lines);
    EntityBuilder builder;
    builder.setTopology(topology.get());
    builder.setSrsLayerID(kBuilderSrs);
    builder.setResLayerID(kBuilderRes);
    builder.process();
    ASSERT_EQ(builder.getResultEntityCount(), 1u);
    EXPECT_EQ(builder.getResultFeatureID(0), 6);
    // ASSERT, since the lines below read element 0.
    ASSERT_EQ(builder.getDiagnostics().size(), 1u);
    EXPECT_NE(builder.getDiagnostics()[0].find("entity 5"), std::string::npos) << builder.getDiagnostics()[0];
    EXPECT_NE(builder.getDiagnostics()[0].find("refused"), std::string::npos) << builder.getDiagnostics()[0];
    // The reasons go together with the results, so a later run does not report old ones.
    builder.reset();
    EXPECT_TRUE(builder.getDiagnostics().empty());
}

// Each row is built, checked and run through a new builder with default layers. Results are
// compared by position, so their order counts too: the row with neighbours adds entity 7 before
// entity 3 but expects 3 first.
TEST(EntityBuilderTest, TakesTheFacesTheEntityBounds)
{
    // In the shorter-ring row the arc at x = 10 splits a 30 by 10 box into faces with rings of 40
    // and 60, and the first wins with area 100. At x = 15 both faces measure 150: drawn upwards,
    // the arc has x 15 to 30 on its right and minX is 15; drawn downwards it is 0. The enclave
    // leaves 400 - 25 = 375. In the second-chance row the side features 1 and 2 do not touch each
    // other, but both meet feature 3, which closes the square.
    const std::vector<BuilderCase> cases = {
        {"closed by its own arcs",
         {{kBuilderRes, 5, {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}}},
         {{5, 100, 4, 0}}},
        {"closed by the source line meeting both ends",
         {{kBuilderRes, 5, {{0, 0}, {0, 10}}}, {kBuilderSrs, 1, {{0, 10}, {10, 10}, {10, 0}, {0, 0}}},
          {kBuilderSrs, 2, {{20, 0}, {30, 0}, {30, 10}, {20, 10}, {20, 0}}}},
         {{5, 100, 4, 0}}},
        {"closed by two source lines, one at each end",
         {{kBuilderRes, 5, {{0, 0}, {0, 10}}}, {kBuilderSrs, 1, {{0, 10}, {10, 10}, {10, 5}}},
          {kBuilderSrs, 2, {{10, 5}, {10, 0}, {0, 0}}}},
         {{5, 100, 4, 0}}},
        {"a dangling single arc gives nothing inside a closed source ring",
         {{kBuilderRes, 5, {{0, 5}, {5, 5}}}, {kBuilderSrs, 1, {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}}},
         {}},
        {"a dangling single arc gives nothing across a source corner",
         {{kBuilderRes, 5, {{0, 0}, {-5, -5}}}, {kBuilderSrs, 1, {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}}},
         {}},
        {"two faces of one entity are united into one polygon",
         {{kBuilderRes, 5, {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}}, {kBuilderRes, 5, {{0, 5}, {10, 5}}}},
         {{5, 100, 4, 0}}},
        {"two apart faces of one entity give one multipolygon",
         {{kBuilderRes, 5, {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}},
          {kBuilderRes, 5, {{20, 0}, {30, 0}, {30, 10}, {20, 10}, {20, 0}}}},
         {{5, 200, 7, 0}}},
        {"second chance through the feature both side features meet",
         {{kBuilderRes, 5, {{0, 0}, {0, 10}}}, {kBuilderSrs, 1, {{0, 0}, {10, 0}}},
          {kBuilderSrs, 2, {{0, 10}, {10, 10}}}, {kBuilderSrs, 3, {{10, 0}, {10, 10}}}},
         {{5, 100, 4, 0}}},
        {"no second chance when the side features meet nothing in common",
         {{kBuilderRes, 5, {{0, 0}, {0, 10}}}, {kBuilderSrs, 1, {{0, 0}, {10, 0}, {10, 3}}},
          {kBuilderSrs, 2, {{0, 10}, {10, 10}, {10, 7}}}, {kBuilderSrs, 3, {{10, 3}, {20, 3}}},
          {kBuilderSrs, 4, {{10, 7}, {20, 7}}}},
         {}},
        {"an arc shared with a source feature does not pick the smaller face",
         {{kBuilderRes, 5, {{0, 0}, {20, 0}, {20, 10}, {0, 10}, {0, 0}}},
          {kBuilderSrs, 1, {{0, 0}, {-10, 0}, {-10, 10}, {0, 10}, {0, 0}}}},
         {{5, 200, 4, 0}}},
        {"of two faces beside an inner arc the shorter ring is taken",
         {{kBuilderRes, 5, {{10, 0}, {10, 10}}}, {kBuilderSrs, 1, {{0, 0}, {30, 0}, {30, 10}, {0, 10}, {0, 0}}}},
         {{5, 100, 4, 0}}},
        {"of two equal faces the right side is taken",
         {{kBuilderRes, 5, {{15, 0}, {15, 10}}}, {kBuilderSrs, 1, {{0, 0}, {30, 0}, {30, 10}, {0, 10}, {0, 0}}}},
         {{5, 150, 4, 15}}},
        {"of two equal faces the right side is taken, arc reversed",
         {{kBuilderRes, 5, {{15, 10}, {15, 0}}}, {kBuilderSrs, 1, {{0, 0}, {30, 0}, {30, 10}, {0, 10}, {0, 0}}}},
         {{5, 150, 4, 0}}},
        {"an entity around an enclave keeps its hole",
         {{kBuilderRes, 5, {{0, 0}, {20, 0}, {20, 20}, {0, 20}, {0, 0}}},
          {kBuilderRes, 5, {{5, 5}, {10, 5}, {10, 10}, {5, 10}, {5, 5}}},
          {kBuilderRes, 6, {{5, 5}, {10, 5}, {10, 10}, {5, 10}, {5, 5}}}},
         {{5, 375, 4, 0}, {6, 25, 4, 5}}},
        {"neighbours sharing a boundary, each with its id; the source layer gives none",
         {{kBuilderRes, 7, {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}},
          {kBuilderRes, 3, {{10, 0}, {15, 0}, {15, 10}, {10, 10}, {10, 0}}},
          {kBuilderSrs, 9, {{30, 0}, {40, 0}, {40, 10}, {30, 10}, {30, 0}}}},
         {{3, 50, 4, 10}, {7, 100, 4, 0}}},
    };
    for (const BuilderCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<Topology> topology = builderTopology(c.lines);
        // Taken before the run so that the count afterwards shows whether the builder added or
        // removed arcs.
        const std::size_t arcsBefore = topology->getTopoArcsSize();
        EntityBuilder builder;
        builder.setTopology(topology.get());
        builder.process();
        const std::vector<BuilderResult> results = builderResultsOf(builder);
        // The loop indexes both lists by the same i, so unequal sizes must end the test here.
        ASSERT_EQ(results.size(), c.expected.size());
        for (std::size_t i = 0; i < results.size(); ++i) {
            EXPECT_EQ(results[i].id, c.expected[i].id) << i;
            EXPECT_NEAR(results[i].area, c.expected[i].area, 1e-6) << i;
            EXPECT_EQ(results[i].type, c.expected[i].type) << i;
            // Decides the rows with two equal faces, where area and type are the same for either
            // choice.
            EXPECT_NEAR(results[i].minX, c.expected[i].minX, 1e-9) << i;
        }
        // Read only.
        EXPECT_EQ(topology->getTopoArcsSize(), arcsBefore);
    }
}

// Two squares of the result layer and one of the source layer.
std::vector<FeatureLine> builderTwoSquares()
{
    // The squares lie apart, so each is one face of its own: areas 100 and 25 for entities 1 and
    // 2, and 100 for source feature 3. The number of results thus shows which layer was read, two
    // for the one and one for the other.
    return {{kBuilderRes, 1, {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}},
            {kBuilderRes, 2, {{20, 0}, {25, 0}, {25, 5}, {20, 5}, {20, 0}}},
            {kBuilderSrs, 3, {{40, 0}, {50, 0}, {50, 10}, {40, 10}, {40, 0}}}};
}

// Follows one result list through its life: empty without a topology, filled, appended to by a
// second run, read past its end, cleared, and filled again.
TEST(EntityBuilderTest, ResultsAppendUntilReset)
{
    std::unique_ptr<Topology> topology = builderTopology(builderTwoSquares());
    EntityBuilder builder;
    // Running without a topology is allowed and yields nothing.
    builder.process();
    EXPECT_EQ(builder.getResultEntityCount(), 0u) << "no topology bound";

    builder.setTopology(topology.get());
    builder.process();
    ASSERT_EQ(builder.getResultEntityCount(), 2u);
    // Kept to show after the next run that the first geometry is still the same object, not an
    // equal one built anew.
    const Geometries::Geometry* first = builder.getResultEntity(0);
    builder.process();
    ASSERT_EQ(builder.getResultEntityCount(), 4u);
    EXPECT_EQ(builder.getResultEntity(0), first) << "earlier results stay";
    // The second run appends the same two entities again, so 2 and 3 repeat the ids of 0 and 1.
    EXPECT_EQ(builder.getResultFeatureID(2), builder.getResultFeatureID(0));
    EXPECT_EQ(builder.getResultFeatureID(3), builder.getResultFeatureID(1));
    EXPECT_NEAR(Algorithm::GeometryAlgorithm::cacGeometryArea(builder.getResultEntity(3)), 25, 1e-9);

    // The list holds 4 results, so index 4 is the first one past the end. The id returned there is
    // 0, which can also be a real feature id, so a caller has to go by the count or by the null
    // geometry.
    EXPECT_EQ(builder.getResultEntity(4), nullptr);
    EXPECT_EQ(builder.getResultFeatureID(4), 0);
    // The largest index matters because adding 1 to it wraps round to 0, which would defeat a
    // range check written that way.
    EXPECT_EQ(builder.getResultEntity(static_cast<std::size_t>(-1)), nullptr);
    EXPECT_EQ(builder.getResultFeatureID(static_cast<std::size_t>(-1)), 0);

    builder.reset();
    EXPECT_EQ(builder.getResultEntityCount(), 0u);
    EXPECT_EQ(builder.getResultEntity(0), nullptr);
    EXPECT_EQ(builder.getResultFeatureID(0), 0);
    EXPECT_EQ(builder.getTopology(), topology.get()) << "the binding stays";
    // No new setTopology call is needed after reset(). Two results, not six, show that the old
    // ones are gone.
    builder.process();
    EXPECT_EQ(builder.getResultEntityCount(), 2u);
}

// Swaps the two layers and then follows the layer ids through reset, copying, assignment and the
// factory functions.
TEST(EntityBuilderTest, LayerIdsChooseTheLayersAndSurviveReset)
{
    std::unique_ptr<Topology> topology = builderTopology(builderTwoSquares());
    EntityBuilder builder;
    builder.setTopology(topology.get());
    // The source layer becomes the entity layer.
    builder.setSrsLayerID(kBuilderRes);
    // With the layers swapped, square 3 is the sole entity; the default layers would give two
    // results.
    builder.setResLayerID(kBuilderSrs);
    builder.process();
    ASSERT_EQ(builder.getResultEntityCount(), 1u);
    EXPECT_EQ(builder.getResultFeatureID(0), 3);
    builder.reset();
    EXPECT_EQ(builder.getSrsLayerID(), kBuilderRes);
    EXPECT_EQ(builder.getResLayerID(), kBuilderSrs);

    // A copy takes the layer ids, neither the binding nor the results.
    builder.process();
    // The original is bound and holds one result at this point, so the empty copy shows that
    // neither was taken over.
    EntityBuilder copy(builder);
    EXPECT_EQ(copy.getResLayerID(), kBuilderSrs);
    EXPECT_EQ(copy.getTopology(), nullptr);
    EXPECT_EQ(copy.getResultEntityCount(), 0u);
    EntityBuilder assigned;
    // Bound before the assignment. That process() below still finds arcs shows that assigning
    // leaves the target's own topology in place, and the single result shows both that the swapped
    // layers arrived and that the source's result did not.
    assigned.setTopology(topology.get());
    assigned = builder;
    EXPECT_EQ(assigned.getSrsLayerID(), kBuilderRes);
    assigned.process();
    EXPECT_EQ(assigned.getResultEntityCount(), 1u);

    EntityBuilder* made = EntityBuilder::create();
    EXPECT_EQ(made->getSrsLayerID(), 0);
    EXPECT_EQ(made->getResLayerID(), 1);
    // Takes the pointer by reference and sets it to null, as the next check shows.
    EntityBuilder::destroy(made);
    EXPECT_EQ(made, nullptr);
}

// The filter would keep the index of the first topology: a rebound builder
// must read the arcs of the new one (the first is gone by then).
TEST(EntityBuilderTest, ReboundTopologyIsIndexedAfresh)
{
    // Declared outside the block so that it outlives the first topology, which is destroyed at the
    // closing brace.
    EntityBuilder builder;
    {
        std::unique_ptr<Topology> first = builderTopology(builderTwoSquares());
        builder.setTopology(first.get());
        builder.process();
        ASSERT_EQ(builder.getResultEntityCount(), 2u);
    }
    // The new topology may be given the address the old one had, so an equal pointer does not mean
    // that the indexed arcs are still there.
    std::unique_ptr<Topology> second =
        builderTopology({{kBuilderRes, 8, {{0, 0}, {30, 0}, {30, 30}, {0, 30}, {0, 0}}}});
    // Until the next line the builder still holds the pointer to the destroyed topology, because
    // reset() keeps the binding; no run may come in between.
    builder.reset();
    builder.setTopology(second.get());
    builder.process();
    ASSERT_EQ(builder.getResultEntityCount(), 1u);
    EXPECT_EQ(builder.getResultFeatureID(0), 8);
    // The new square is 30 by 30, hence 900; arcs of the first topology would give areas of 100
    // and 25.
    EXPECT_NEAR(Algorithm::GeometryAlgorithm::cacGeometryArea(builder.getResultEntity(0)), 900, 1e-9);
}

// Works on a single arc made by hand, without a topology, so the common-feature list can hold
// exactly the values under test.
TEST(EntityBuilderTest, CommonLayerIdsAndFeatureIdInLayer)
{
    // common is the flat list stored on the arc, read as pairs of layer id and feature id.
    struct LayerCase {
        const char* name;
        int id;
        int layerId;
        std::vector<int> common;
        std::vector<int> commonLayers;
        // Feature ids in layers 0, 1 and 2.
        int inLayer[3];
    };
    // In the second row the list means (0,9), (2,6), (0,11). The layers come out as 0, 2, 0 with
    // the repeat kept and the arc's own layer left out, while the lookup in layer 0 stops at the
    // first pair and gives 9, not 11. In the last row the final 1 has no partner and is dropped,
    // so layer 1 gives -1.
    const LayerCase cases[] = {
        {"own layer only", 4, 1, {}, {}, {-1, 4, -1}},
        {"own layer first, then the common pairs", 4, 1, {0, 9, 2, 6, 0, 11}, {0, 2, 0}, {9, 4, 6}},
        {"own id wins over a common pair of its layer", 4, 1, {1, 7}, {1}, {-1, 4, -1}},
        {"odd trailing value ignored", 4, 2, {0, 3, 1}, {0}, {3, -1, 4}},
    };
    for (const LayerCase& c : cases) {
        SCOPED_TRACE(c.name);
        Geometries::GeoVectorT<Geometries::Point> points;
        points.push_back(Geometries::Point(0, 0));
        points.push_back(Geometries::Point(1, 0));
        TopoArc* arc = TopoArc::createArc(Geometries::GeometryFactory::createLineString(points), true);
        arc->setID(c.id);
        arc->setLayerID(c.layerId);
        for (int value : c.common)
            arc->getCommonFIDs().push_back(value);
        const EntityBuilder::IntVector layers = EntityBuilder::getCommonLayerIDs(arc);
        // Copied into a std::vector so that both sides of the comparison have the same type.
        EXPECT_EQ(std::vector<int>(layers.begin(), layers.end()), c.commonLayers);
        for (int layer = 0; layer < 3; ++layer)
            EXPECT_EQ(EntityBuilder::getFeatureIDInLayer(arc, layer), c.inLayer[layer]) << layer;
        // The arc belongs to no topology, so the test has to destroy it itself.
        TopoArc::destroyArc(arc);
    }
    // A null arc is accepted and has no layers; the lookup gives -1, the same answer as for a
    // layer the arc does not belong to.
    EXPECT_TRUE(EntityBuilder::getCommonLayerIDs(nullptr).empty());
    EXPECT_EQ(EntityBuilder::getFeatureIDInLayer(nullptr, 0), -1);
}

} // namespace
} // namespace RefineKernel
} // namespace Vel
