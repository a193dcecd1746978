#include "../OperatorTestSupport.h"

#include <CartoOps/roadsurface/RoadCentreLineAbsorb.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Geometries/LineString.h>

#include <string>
#include <vector>

namespace CartoOperatorTests {
namespace {

using Vel::CartoKernel::RoadCentreLineAbsorb;

class RoadCentreLineAbsorbTest : public TopoOpsTest {
protected:
    // The lowest y of the written lines.
    static double lowestY(DataStore* store)
    {
        double lowest = 1e300;
        store->ResetReading();
        while (Feature* feature = store->GetNextFeature()) {
            if (const auto* line = dynamic_cast<const Geometries::LineString*>(feature->GetGeometry()))
                for (std::size_t i = 0; i < line->getPointsCount(); ++i)
                    lowest = std::min(lowest, line->getPoint(i).getY());
            Feature::DestroyFeature(feature);
        }
        store->ResetReading();
        return lowest;
    }
    static double totalLength(DataStore* store)
    {
        double total = 0.0;
        store->ResetReading();
        while (Feature* feature = store->GetNextFeature()) {
            total += operatorLineLength(feature->GetGeometry());
            Feature::DestroyFeature(feature);
        }
        store->ResetReading();
        return total;
    }

    // The layers of one run: centre lines, roads and an empty result.
    struct AbsorbStores {
        DataStore* centre;
        DataStore* road;
        DataStore* result;
    };
    AbsorbStores storesOf(const std::string& tag, const std::vector<std::string>& centreLines,
                          const std::vector<std::string>& roads)
    {
        return {layerOf(("caCentre" + tag).c_str(), Geometries::GeometryType_LineString, centreLines),
                layerOf(("caRoad" + tag).c_str(), Geometries::GeometryType_Polygon, roads),
                resultLayer(("caOut" + tag).c_str(), Geometries::GeometryType_LineString)};
    }
    // An operator over the layers, each added unless left out.
    static RoadCentreLineAbsorb* absorbOver(const AbsorbStores& stores, bool centre = true, bool road = true,
                                            bool result = true)
    {
        RoadCentreLineAbsorb* op = RoadCentreLineAbsorb::create();
        if (centre)
            op->addOriginDataStoreRoadCentreLine(stores.centre);
        if (road)
            op->addOriginDataStoreRoad(stores.road);
        if (result)
            op->addResultDataStoreLine(stores.result);
        return op;
    }

    // One run of the operator over one centre-line layer and one road layer;
    // the result layer, with the answer and the trace of the run.
    struct AbsorbRun {
        DataStore* centre;
        DataStore* result;
        bool answer;
        std::string trace;
    };
    AbsorbRun runAbsorb(const std::string& tag, const std::vector<std::string>& centreLines,
                        const std::vector<std::string>& roads, double width, bool nodeDriven)
    {
        const AbsorbStores stores = storesOf(tag, centreLines, roads);
        AbsorbRun run;
        run.centre = stores.centre;
        run.result = stores.result;
        RoadCentreLineAbsorb* op = absorbOver(stores);
        op->setMaxRoadWidth(width);
        run.answer = nodeDriven ? op->exportResultData1() : op->exportResultData();
        run.trace = op->getTraceText();
        RoadCentreLineAbsorb::destroy(op);
        EXPECT_EQ(op, nullptr);
        return run;
    }

    // The detour below the road taken onto it: the skeleton's ends are
    // dropped and the neighbours bent onto its new ends, so the nodes where
    // the detour left the road are gone and nothing runs below the road.
    void expectDetourAbsorbed(const AbsorbRun& run, const char* what)
    {
        const std::vector<std::string> written = wktsOf(run.result);
        ASSERT_EQ(written.size(), 1u) << what;
        EXPECT_EQ(written[0].find("20.0000000000000000 0.0000000000000000"), std::string::npos) << written[0];
        EXPECT_EQ(written[0].find("80.0000000000000000 0.0000000000000000"), std::string::npos) << written[0];
        EXPECT_GT(lowestY(run.result), -1e-6) << what << ": " << written[0];
        EXPECT_LT(totalLength(run.result), totalLength(run.centre)) << what;
    }
    // Unchanged lines only gain the vertices where they meet the outline.
    void expectUnchanged(const AbsorbRun& run, std::size_t count, const char* what)
    {
        ASSERT_EQ(wktsOf(run.result).size(), count) << what;
        EXPECT_NEAR(totalLength(run.result), totalLength(run.centre), 1e-9) << what;
        EXPECT_EQ(lowestY(run.result), lowestY(run.centre)) << what;
    }
};

// The road: a 100 x 10 strip. The detour runs 3 below its lower edge
// between (20, 0) and (80, 0), the rest of the centre line inside it.
const char* const kAbsorbRoad = "POLYGON((0 0,100 0,100 10,0 10,0 0))";
const char* const kAbsorbDetour = "LINESTRING(-20 5,10 5,20 0,25 -3,75 -3,80 0,90 5,120 5)";

TEST_F(RoadCentreLineAbsorbTest, CentreLinesOutsideTheirRoadAreAbsorbed)
{
    struct Case {
        const char* what;
        const char* road;
        std::vector<std::string> centreLines;
        double width;
        bool answer;
        bool absorbed;
        const char* trace; // a test's trace line the run must leave, or empty
        // Vertices the absorbed line must pass through: where the neighbours
        // were bent and what is left of the skeleton between them.
        std::vector<std::string> through;
    };
    const Case cases[] = {
        {"a centre line inside its road", kAbsorbRoad, {"LINESTRING(-20 5,120 5)"}, 12, true, false,
         "否在面外 is 1.", {}},
        {"a piece ending in a dangling node", kAbsorbRoad, {"LINESTRING(50 -20,50 0,50 30)"}, 12, true, false,
         "悬挂 is 1.", {}},
        {"maximum road width 0", kAbsorbRoad, {kAbsorbDetour}, 0, true, false, "", {}},
        {"no centre-line arc", kAbsorbRoad, {}, 12, false, false, "", {}},
        // The strip is one triangle: its skeleton has one inner point, onto
        // which both neighbours are bent, and the piece itself is gone.
        {"a detour beside the road", kAbsorbRoad, {kAbsorbDetour}, 12, true, true, "",
         {"10.0000000000000000 5.0000000000000000", "50.0000000000000000 2.5000000000000000"}},
        // The outline's vertices at x = 50 give the strip more triangles: the
        // skeleton's inner stretch becomes the new piece.
        {"a longer skeleton", "POLYGON((0 0,50 0,100 0,100 10,50 10,0 10,0 0))", {kAbsorbDetour}, 12, true, true,
         "",
         {"10.0000000000000000 5.0000000000000000, 35.0000000000000000 5.0000000000000000, "
          "50.0000000000000000 5.0000000000000000, 90.0000000000000000 5.0000000000000000"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        const AbsorbRun run = runAbsorb(std::to_string(n++), c.centreLines, {c.road}, c.width, false);
        EXPECT_EQ(run.answer, c.answer) << c.what << ": " << LastError::text();
        if (!c.answer) {
            EXPECT_TRUE(wktsOf(run.result).empty()) << c.what;
            continue;
        }
        if (c.absorbed) {
            expectDetourAbsorbed(run, c.what);
            const std::vector<std::string> written = wktsOf(run.result);
            for (const std::string& vertices : c.through)
                EXPECT_TRUE(!written.empty() && written[0].find(vertices) != std::string::npos)
                    << c.what << ": " << (written.empty() ? std::string() : written[0]);
        } else {
            expectUnchanged(run, c.centreLines.size(), c.what);
        }
        if (*c.trace != 0) {
            EXPECT_NE(run.trace.find(c.trace), std::string::npos) << c.what << ": " << run.trace;
        }
    }
}

// A second road touching the first along the detour's stretch of outline:
// the detour is filed under the greater (layer id, feature id), whatever
// the run, and takes the skeleton of that road's strip.
TEST_F(RoadCentreLineAbsorbTest, TwoRoadsSharingBothNodesFileUnderTheGreater)
{
    std::vector<std::string> outputs;
    std::vector<double> lowest;
    for (int run = 0; run < 2; ++run) {
        const std::string tag = std::to_string(run);
        DataStore* centre = layerOf(("cbCentre" + tag).c_str(), Geometries::GeometryType_LineString,
                                    std::vector<std::string>{kAbsorbDetour});
        DataStore* road = layerOf(("cbRoad" + tag).c_str(), Geometries::GeometryType_Polygon,
                                  std::vector<std::string>{kAbsorbRoad, "POLYGON((20 0,80 0,80 -1,20 -1,20 0))"});
        DataStore* result = resultLayer(("cbOut" + tag).c_str(), Geometries::GeometryType_LineString);
        RoadCentreLineAbsorb* op = RoadCentreLineAbsorb::create();
        op->addOriginDataStoreRoadCentreLine(centre);
        op->addOriginDataStoreRoad(road);
        op->addResultDataStoreLine(result);
        op->setMaxRoadWidth(12);
        EXPECT_TRUE(op->exportResultData()) << LastError::text();
        RoadCentreLineAbsorb::destroy(op);
        const std::vector<std::string> written = wktsOf(result);
        ASSERT_EQ(written.size(), 1u);
        outputs.push_back(written[0]);
        lowest.push_back(lowestY(result));
    }
    EXPECT_EQ(outputs[0], outputs[1]);
    EXPECT_LT(lowest[0], 0.0) << outputs[0];
    EXPECT_GT(lowest[0], -1.0) << outputs[0];
}

// The node-driven run over the same road. The square detour leaves and
// rejoins the road at right angles: its neighbouring pieces decide.
const char* const kAbsorbSquareDetourShort = "LINESTRING(20 5,20 0,20 -3,80 -3,80 0,80 5)";
const char* const kAbsorbSquareDetourLong = "LINESTRING(-20 5,20 5,20 0,20 -3,80 -3,80 0,80 5,120 5)";

TEST_F(RoadCentreLineAbsorbTest, NodeDrivenRunAbsorbsSpokesOutsideTheNodesRoads)
{
    struct Case {
        const char* what;
        std::vector<std::string> centreLines;
        double width;
        bool absorbed;
        const char* trace; // a trace line the run must leave, or empty
    };
    const Case cases[] = {
        {"a detour beside the road", {kAbsorbDetour}, 12, true, "0,1\n"},
        {"a centre line inside its road", {"LINESTRING(-20 5,120 5)"}, 12, false, "0,1\n"},
        {"right angles, neighbouring pieces shorter than the width", {kAbsorbSquareDetourShort}, 12, false, ""},
        {"right angles, neighbouring pieces longer than the width", {kAbsorbSquareDetourLong}, 12, true, ""},
        // No candidate is no failure for this run: the layer is copied.
        {"no centre-line arc", {}, 12, false, ""},
    };
    int n = 0;
    for (const Case& c : cases) {
        const AbsorbRun run = runAbsorb("nd" + std::to_string(n++), c.centreLines, {kAbsorbRoad}, c.width, true);
        EXPECT_TRUE(run.answer) << c.what << ": " << LastError::text();
        if (c.absorbed)
            expectDetourAbsorbed(run, c.what);
        else
            expectUnchanged(run, c.centreLines.size(), c.what);
        if (*c.trace != 0) {
            EXPECT_NE(run.trace.find(c.trace), std::string::npos) << c.what << ": " << run.trace;
        }
    }
}

// Both runs refuse to start without each kind of store, and write nothing.
TEST_F(RoadCentreLineAbsorbTest, RunsWithoutAStoreOfEachKindFail)
{
    struct Case {
        const char* what;
        bool centre;
        bool road;
        bool result;
        const char* reason;
    };
    const Case cases[] = {
        {"no result layer", true, true, false, "no result layer"},
        {"no road-polygon layer", true, false, true, "no road-polygon layer"},
        {"no centre-line layer", false, true, true, "no centre-line layer"},
    };
    int n = 0;
    for (const Case& c : cases) {
        for (const bool nodeDriven : {false, true}) {
            const AbsorbStores stores = storesOf("g" + std::to_string(n++), {kAbsorbDetour}, {kAbsorbRoad});
            RoadCentreLineAbsorb* op = absorbOver(stores, c.centre, c.road, c.result);
            op->setMaxRoadWidth(12);
            LastError::clear();
            EXPECT_FALSE(nodeDriven ? op->exportResultData1() : op->exportResultData()) << c.what;
            EXPECT_NE(LastError::text().find(c.reason), std::string::npos) << c.what << ": " << LastError::text();
            RoadCentreLineAbsorb::destroy(op);
            EXPECT_TRUE(wktsOf(stores.result).empty()) << c.what;
        }
    }
}

// A node built by hand beside the road of a finished run (layer 0 centre
// lines, layer 1 roads, both of feature 1).
class RoadCentreLineAbsorbNodeTest : public RoadCentreLineAbsorbTest {
protected:
    enum Spoke { Inside, Outside, Outside2, Outline };

    ~RoadCentreLineAbsorbNodeTest() override
    {
        for (Algorithm::TopoArc*& arc : m_arcs)
            Algorithm::TopoArc::destroyArc(arc);
        Algorithm::TopoNode::destroyTopoNode(m_node);
    }

    // The node at (20, 0) with the spokes in order.
    Algorithm::TopoNode* nodeWith(const std::vector<Spoke>& spokes)
    {
        for (Algorithm::TopoArc*& arc : m_arcs)
            Algorithm::TopoArc::destroyArc(arc);
        m_arcs.clear();
        Algorithm::TopoNode::destroyTopoNode(m_node);
        m_node = Algorithm::TopoNode::createTopoNode(Geometries::Point(20, 0), 0);
        for (Spoke spoke : spokes) {
            static const char* const lines[] = {"LINESTRING(20 0,10 5)", "LINESTRING(20 0,25 -3,75 -3)",
                                                "LINESTRING(20 0,20 -8)", "LINESTRING(20 0,80 0)"};
            GeometryPtr line = wkt(lines[spoke]);
            auto* arc = Algorithm::TopoArc::createArc(dynamic_cast<Geometries::LineString*>(line.get()), false);
            arc->setLayerID(spoke == Outline ? 1 : 0);
            arc->setID(1);
            arc->setStartNode(m_node);
            m_node->addArcSpoke(arc);
            m_arcs.push_back(arc);
        }
        return m_node;
    }

    Algorithm::TopoNode* m_node = nullptr;
    std::vector<Algorithm::TopoArc*> m_arcs;
};

TEST_F(RoadCentreLineAbsorbNodeTest, TheFirstCentreLineInsideARoadIsFound)
{
    struct Case {
        const char* what;
        bool afterRun;
        bool null;
        std::vector<Spoke> spokes;
        bool answer;
        int index;
    };
    const Case cases[] = {
        {"the inside spoke after an outside one", true, false, {Outside, Inside, Outline}, true, 1},
        {"the inside spoke first", true, false, {Inside, Outside, Outline}, true, 0},
        {"none inside: the last centre-line spoke", true, false, {Outside, Outline, Outside2}, true, 2},
        {"a null node", true, true, {}, false, -1},
        {"one spoke", true, false, {Inside}, false, -1},
        {"no road-polygon spoke", true, false, {Outside, Inside}, false, -1},
        {"no centre-line spoke", true, false, {Outline, Outline}, false, -1},
        {"no run yet: no layers known", false, false, {Outside, Inside, Outline}, false, -1},
    };
    int n = 0;
    for (const Case& c : cases) {
        RoadCentreLineAbsorb* op = absorbOver(storesOf("id" + std::to_string(n++), {kAbsorbDetour}, {kAbsorbRoad}));
        if (c.afterRun) {
            EXPECT_TRUE(op->exportResultData()) << c.what << ": " << LastError::text();
        }
        Algorithm::TopoNode* node = c.null ? nullptr : nodeWith(c.spokes);
        int index = -1;
        EXPECT_EQ(op->identifyLineOutOfPolygon(node, index), c.answer) << c.what;
        if (c.answer) {
            EXPECT_EQ(index, c.index) << c.what;
        }
        RoadCentreLineAbsorb::destroy(op);
    }
}

} // namespace
} // namespace CartoOperatorTests
