/*
 * Builds a topology from three adjoining parcel layers, smooths its arcs and checks which bends
 * survive and whether the written parcels still fit together. Sources and settings go in first,
 * then buildTopology, smooth and, where output is wanted, exportResult. Because neighbours share
 * one arc, a setting made for one layer can also decide the shape of the parcel next to it. The
 * remaining tests cover ignored settings, calls made without a topology and an output layer that
 * refuses features.
 */
#include "../RefineOpsTestSupport.h"

#include <RefineOps/LineEdit/DataTopologySmooth.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/LineString.h>
#include <StoreCore/LastError.h>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace RefineOpsTestSupport;
using Vel::RefineOps::DataTopologySmooth;
using Vel::RefineOps::KernelPtr;

// Three land parcels, each its own layer: A in the middle-left, B east of
// it across the bent boundary through (12 5), C north of it across the
// bent boundary through (5 12).
const std::vector<std::string> kTopoSmoothA = {"POLYGON ((0 0, 10 0, 12 5, 10 10, 5 12, 0 10, 0 0))"};
// B runs through the bend at (12 5) in the opposite direction to A. Both must list the same
// vertices for the boundary to become one shared arc.
const std::vector<std::string> kTopoSmoothB = {"POLYGON ((10 0, 20 0, 20 10, 10 10, 12 5, 10 0))"};
// C shares the bend at (5 12) with A but meets B only in the point (10 10), so there is no B-C
// boundary to test.
const std::vector<std::string> kTopoSmoothC = {"POLYGON ((0 10, 5 12, 10 10, 10 20, 0 20, 0 10))"};

// A corner of each boundary that one corner-cutting pass cuts off, by the
// name the cases use.
const std::map<std::string, std::pair<double, double>> kTopoSmoothBends = {
    {"A-B", {12, 5}}, {"A-C", {5, 12}}, {"A", {0, 0}}, {"B", {20, 10}}, {"C", {0, 20}}};

class DataTopologySmoothTest : public RefineOpsFolderTest {
public:
    DataTopologySmoothTest() : RefineOpsFolderTest("refineops-toposmooth") {}

    // NAME is the last letter of the layer name plus the polygon's index, so "case5b" gives "b0"
    // and the where texts work under any prefix. The name must not be empty.
    DataStore* parcels(const std::string& name, const std::vector<std::string>& polygons)
    {
        std::vector<TextRow> rows;
        for (std::size_t i = 0; i < polygons.size(); ++i)
            rows.push_back({polygons[i], {name.substr(name.size() - 1) + std::to_string(i)}});
        return textLayer(name, Geometries::GeometryType_Polygon, {"NAME"}, rows);
    }

    struct Layers {
        DataStore* a;
        DataStore* b;
        DataStore* c;
    };
    Layers layers(const std::string& prefix = "")
    {
        return {parcels(prefix + "a", kTopoSmoothA), parcels(prefix + "b", kTopoSmoothB),
                parcels(prefix + "c", kTopoSmoothC)};
    }

    // The boundaries whose bend vertex is still a vertex of some arc.
    static std::set<std::string> keptBends(Algorithm::Topology* topology)
    {
        // Each probe is an inner vertex of its arc. The nodes (10 0), (10 10) and (0 10), where
        // arcs end, would be no use as probes because smoothing leaves arc ends in place.
        std::set<std::string> kept;
        for (const auto& bend : kTopoSmoothBends)
            for (Algorithm::TopoArc* arc : topology->getTopoArcs()) {
                if (arc == nullptr || arc->getLineString() == nullptr)
                    continue;
                // Exact comparison is enough here: an arc left alone still has its input
                // coordinates, while a smoothed one has lost the bend.
                for (const Geometries::Point& p : arc->getLineString()->getPoints())
                    if (p.getX() == bend.second.first && p.getY() == bend.second.second)
                        kept.insert(bend.first);
            }
        return kept;
    }
};

// Which boundaries keep their bend under each list: the rest are smoothed
// (one corner-cutting pass takes every inner vertex out).
TEST_F(DataTopologySmoothTest, BoundariesKeptOrSmoothedAfterTheLists)
{
    struct Case {
        const char* name;
        std::function<void(DataTopologySmooth&, const Layers&)> setup;
        std::set<std::string> kept;
    };
    const std::vector<Case> cases = {
        {"rate 0 and no layer rates",
         [](DataTopologySmooth&, const Layers&) {},
         {"A-B", "A-C", "A", "B", "C"}},
        {"shared arcs of A not simplified",
         [](DataTopologySmooth& op, const Layers& l) {
             // The rate applies to all layers, and the list then exempts A's shared arcs. The
             // outer arcs of all three parcels are still smoothed, A's included.
             op.setEpsilon(1);
             op.addShareArcNoSimplifyDataStore(l.a);
         },
         {"A-B", "A-C"}},
        {"shared arcs simplified between A and B only",
         [](DataTopologySmooth& op, const Layers& l) {
             // Both sides of an arc have to be listed. A-B qualifies, while A-C stays because C is
             // not in the list; outer arcs are smoothed regardless.
             op.setEpsilon(1);
             op.addShareArcSimplifyDataStore(l.a);
             op.addShareArcSimplifyDataStore(l.b);
         },
         {"A-C"}},
        {"feature A selected by id",
         [](DataTopologySmooth& op, const Layers& l) {
             // Id 0 is the single feature of layer A. Selecting it protects its outer arc as well
             // as the shared ones, unlike the shared-arc list above.
             op.setEpsilon(1);
             StoreCoreVectorT<int> first;
             first.push_back(0);
             op.addNoSimplifyDataStoreSelection(l.a, first);
         },
         {"A-B", "A-C", "A"}},
        {"feature B selected by a where text",
         [](DataTopologySmooth& op, const Layers& l) {
             op.setEpsilon(1);
             op.addNoSimplifyDataStoreSelection(l.b, "NAME = 'b0'");
         },
         {"A-B", "B"}},
        {"a where text selecting nothing",
         [](DataTopologySmooth& op, const Layers& l) {
             // A selection that matches no feature protects nothing, so every bend goes.
             op.setEpsilon(1);
             op.addNoSimplifyDataStoreSelection(l.b, "NAME = 'none'");
         },
         {}},
        {"only layer C has a rate",
         [](DataTopologySmooth& op, const Layers& l) { op.addSimplifyEpsilonOfDataStore(l.c, 1); },
         {"A-B", "A", "B"}},
        {"the first rate of a layer counts",
         [](DataTopologySmooth& op, const Layers& l) {
             // The 0 given first stands and the later 1 has no effect, so C keeps its arcs. In the
             // case before, a single rate of 1 smooths both C and A-C, although A has no rate of
             // its own.
             op.addSimplifyEpsilonOfDataStore(l.c, 0);
             op.addSimplifyEpsilonOfDataStore(l.c, 1);
         },
         {"A-B", "A-C", "A", "B", "C"}},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        // Each case gets its own files and its own operator, so no setting carries over to the
        // next one.
        const Layers l = layers("case" + std::to_string(i));
        KernelPtr<DataTopologySmooth> op(DataTopologySmooth::create());
        ASSERT_NE(op, nullptr);
        for (DataStore* store : {l.a, l.b, l.c})
            op->addSourceDataStore(store);
        // The setup runs once the sources are registered and before the topology is built.
        c.setup(*op, l);
        ASSERT_TRUE(op->buildTopology()) << LastError::text();
        ASSERT_TRUE(op->smooth()) << LastError::text();
        EXPECT_EQ(keptBends(op->getTopology()), c.kept);
    }
}

// Written back, the smoothed parcels still tile: their areas add up to the
// area of their union, and each is valid.
TEST_F(DataTopologySmoothTest, SmoothedParcelsStayEdgeToEdge)
{
    const Layers l = layers();
    KernelPtr<DataTopologySmooth> op(DataTopologySmooth::create());
    std::vector<DataStore*> outputs;
    for (DataStore* store : {l.a, l.b, l.c}) {
        op->addSourceDataStore(store);
        // Outputs are added in the same order as the sources, one for each.
        outputs.push_back(emptyLike(store, m_folder + "/out_" + store->GetLayerName() + ".shp"));
        op->addOutputDataStore(outputs.back());
    }
    op->setEpsilon(2);
    op->setSmoothType(Vel::RefineKernel::ErasedCapeTension);
    ASSERT_TRUE(op->buildTopology());
    ASSERT_TRUE(op->smooth());
    ASSERT_TRUE(op->exportResult()) << LastError::text();
    // The operator is gone before anything is measured, so the checks see what reached the layers
    // and not the topology in memory.
    op.reset();

    GeosSession geos;
    // Before smoothing the areas are 120 for A and 90 each for B and C, because both bends bulge
    // out of A by 10.
    double sum = 0;
    std::vector<GEOSGeometry*> parts;
    for (DataStore* out : outputs) {
        ASSERT_EQ(out->GetFeatureCount(true), 1);
        EXPECT_EQ(firstInvalidGeometry(out), "");
        for (const auto& entry : contentOf(out).geometries) {
            GEOSGeometry* g = geos.read(entry.second);
            ASSERT_NE(g, nullptr);
            double area = 0;
            GEOSArea_r(geos.context, g, &area);
            sum += area;
            parts.push_back(g);
        }
    }
    // The collection takes ownership of the parts, so they are not destroyed one by one;
    // destroying the collection frees them.
    GEOSGeometry* collection =
        GEOSGeom_createCollection_r(geos.context, GEOS_GEOMETRYCOLLECTION, parts.data(), static_cast<unsigned>(parts.size()));
    GEOSGeometry* united = GEOSUnaryUnion_r(geos.context, collection);
    double unionArea = 0;
    GEOSArea_r(geos.context, united, &unionArea);
    // Where parcels overlap, the sum counts the common area twice and exceeds the union. The
    // tolerance scales with the area.
    EXPECT_NEAR(sum, unionArea, 1e-9 * unionArea);
    // The outline was smoothed: the corner at (0 0) is cut off.
    GEOSGeometry* corner = geos.read("POINT (0.01 0.01)");
    // GEOS answers 0 for no, 1 for yes and 2 for an error, so comparing with 0 also fails when the
    // test itself breaks down.
    EXPECT_EQ(GEOSIntersects_r(geos.context, united, corner), 0);
    GEOSGeom_destroy_r(geos.context, corner);
    GEOSGeom_destroy_r(geos.context, united);
    GEOSGeom_destroy_r(geos.context, collection);
}

TEST_F(DataTopologySmoothTest, SettingsOutsideTheirRangeAreIgnored)
{
    KernelPtr<DataTopologySmooth> op(DataTopologySmooth::create());
    // A valid value is set first, so that an ignored one can be told from a reset to some default.
    op->setTension(0.8);
    op->setTension(1.5);
    EXPECT_EQ(op->getTension(), 0.8);
    op->setTension(-0.1);
    EXPECT_EQ(op->getTension(), 0.8);
    // Nothing to smooth or write without a topology.
    EXPECT_FALSE(op->smooth());
    EXPECT_FALSE(op->exportResult());
    EXPECT_NE(LastError::text().find("topology"), std::string::npos);
}

// A result layer that refuses every feature: the export fails with the
// store's reason and the staged output is abandoned untouched.
TEST_F(DataTopologySmoothTest, RefusedOutputFailsTheExport)
{
    DataStore* a = parcels("a", kTopoSmoothA);
    RefusedRun run;
    // Fills run with the refusing store used as output below; abandonRefusedRun finishes the
    // staged run afterwards.
    stageRefusedRun(a, "a", "smoothed", run);
    {
        KernelPtr<DataTopologySmooth> op(DataTopologySmooth::create());
        op->addSourceDataStore(a);
        op->addOutputDataStore(run.refusing);
        op->setEpsilon(1);
        ASSERT_TRUE(op->buildTopology());
        ASSERT_TRUE(op->smooth());
        EXPECT_FALSE(op->exportResult());
        EXPECT_TRUE(LastError::has());
        // The message must point to the result layers, so a failure elsewhere in the export does
        // not pass.
        EXPECT_NE(LastError::text().find("result layers"), std::string::npos) << LastError::text();
    }
    // The operator has already been destroyed at the end of the block above when the staged run is
    // given up.
    abandonRefusedRun(run);
}

} // namespace
