/*
 * Exercises LineSelectNormal in three stages: free line ends moved onto near arcs, small arcs
 * removed by kind, and edited lines written back. Target and reference layers are added first, and
 * the operations then work on a topology made from them, which the tests judge by arc ends,
 * returned counts or written WKT. References take part in the topology, but their ends stay put
 * and they are not written out. The static forms build and write a topology that the caller holds
 * and must destroy.
 */
#include "../OperatorTestSupport.h"

#include <CartoOps/roadnet/LineSelectNormal.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>

#include <memory>

namespace CartoOperatorTests {
namespace {

using Vel::CartoKernel::LineSelectNormal;

class LineSelectNormalTest : public TopoOpsTest {};

// Whether some arc of the topology has an end at the point.
bool lineSelectHasEndAt(Algorithm::Topology* topology, double x, double y)
{
    // Every arc counts, not just the dangle's. A case that expects no end at (50 0) therefore also
    // expects the main line not to be split there.
    for (Algorithm::TopoArc* arc : topology->getTopoArcs()) {
        if (arc == nullptr)
            continue;
        for (const Geometries::Point& end : {arc->getStartPoint(), arc->getEndPoint()})
            if (std::fabs(end.getX() - x) < 1e-9 && std::fabs(end.getY() - y) < 1e-9)
                return true;
    }
    return false;
}

// The nearest-point move and the extension of free ends: strictly nearer
// than the distance, never across a segment, never for a reference layer.
TEST_F(LineSelectNormalTest, FreeEndsMoveOntoTheNearestArcOnlyWhenNearerAndUncrossed)
{
    struct Case {
        const char* what;
        const char* dangle;
        bool dangleIsReference;
        bool nearestPoint; // else extendArc
        double distance;
        bool moved; // the dangle's end (50 y) reaches the main line at (50 0)
        double endY;
    };
    // In the hook case the end (50 4) is 4 from the main line, under the distance of 6. The
    // straight move to (50 0) would cross the hook's own segment from (47 2) to (53 2) at (50 2),
    // so the end stays. The first two rows bracket the limit: a gap of 10 is closed at distance
    // 10.5 but not at 10.
    const Case cases[] = {
        {"nearer than the distance", "LINESTRING(50 10,50 50)", false, true, 10.5, true, 10},
        {"exactly at the distance", "LINESTRING(50 10,50 50)", false, true, 10, false, 10},
        {"its move crosses its own hook", "LINESTRING(50 4,50 10,47 10,47 2,53 2,53 20)", false, true, 6, false, 4},
        {"a reference dangle, nearest point", "LINESTRING(50 10,50 50)", true, true, 20, false, 10},
        {"a reference dangle, extension", "LINESTRING(50 10,50 50)", true, false, 20, false, 10},
        {"a target dangle, extension", "LINESTRING(50 10,50 50)", false, false, 20, true, 10},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string tag = std::to_string(n++);
        DataStore* main = layerOf(("lsMain" + tag).c_str(), Geometries::GeometryType_LineString,
                                  {"LINESTRING(0 0,100 0)"});
        DataStore* dangle = layerOf(("lsDangle" + tag).c_str(), Geometries::GeometryType_LineString, {c.dangle});
        LineSelectNormal op;
        // The main line is a target in every case; only the dangle changes sides, so the reference
        // rows test the layer whose end would have to move.
        op.addTargetDataStore(main);
        if (c.dangleIsReference)
            op.addReferenceDataStore(dangle);
        else
            op.addTargetDataStore(dangle);
        op.buildTopology(false);
        ASSERT_NE(op.getTopology(), nullptr) << c.what;
        if (c.nearestPoint)
            op.extendArcOfNearestPoint(c.distance);
        else
            op.extendArc(c.distance);
        // Both places are checked, because an arc merely added between the old end and the main
        // line would put an end at (50 0) too. A real move also clears the old end.
        EXPECT_EQ(lineSelectHasEndAt(op.getTopology(), 50, 0), c.moved) << c.what;
        EXPECT_EQ(lineSelectHasEndAt(op.getTopology(), 50, c.endY), !c.moved) << c.what;
    }
}

// The removals: with the default tolerances nothing goes and each answers
// 0; with tolerances each removes its own kind only.
TEST_F(LineSelectNormalTest, RemovalsTakeTheirKindWithinTheirToleranceOnly)
{
    // The first four lines close into a square of side 100 that carries the dangle and the small
    // loop; the 3 long line and the 2 by 2 ring touch nothing. The loop measures 2 * sqrt(10) + 2,
    // about 8.3.
    const std::vector<std::string> network = {
        "LINESTRING(0 0,100 0)",      "LINESTRING(100 0,100 100)", "LINESTRING(100 100,0 100)",
        "LINESTRING(0 100,0 0)",      "LINESTRING(50 0,50 -5)",    // a dangle of 5
        "LINESTRING(300 0,303 0)",                                 // alone, 3 long
        "LINESTRING(500 0,502 0,502 2,500 2,500 0)",               // a pure island of 8
        "LINESTRING(100 50,103 49,103 51,100 50)",                 // a loop of 8.3 on the network
    };
    struct Case {
        const char* what;
        double pure, link, alone, broken;
        int removedPure, removedLink, removedAlone, removedBroken;
    };
    // The last row sets each tolerance a little under the length it is compared with: 7 against 8,
    // 7 against 8.3, 2 against 3 and 4 against 5.
    const Case cases[] = {
        {"the default tolerances", 0, 0, 0, 0, 0, 0, 0, 0},
        {"every kind within its tolerance", 10, 10, 10, 10, 1, 1, 1, 1},
        {"every tolerance below its kind", 7, 7, 2, 4, 0, 0, 0, 0},
    };
    int n = 0;
    for (const Case& c : cases) {
        DataStore* lines =
            layerOf(("lsRemove" + std::to_string(n++)).c_str(), Geometries::GeometryType_LineString, network);
        LineSelectNormal op;
        op.addTargetDataStore(lines);
        // Read before the setters run, so this sees the builder's own default and not the zero of
        // the first row.
        EXPECT_EQ(op.getIslandPureArcTorlerence(), 0.0);
        op.setIslandPureArcTorlerence(c.pure);
        op.setIslandLinkArcTorlerence(c.link);
        op.setAloneArcTorlerence(c.alone);
        op.setBrokenArcTorlerence(c.broken);
        // The removals are called without a buildTopology call before them. All four share one
        // builder, so each count also shows that the earlier removals took nothing of a later
        // kind.
        EXPECT_EQ(op.removeBrokenArc(true), c.removedBroken) << c.what;
        EXPECT_EQ(op.removeIslandLinkArc(true), c.removedLink) << c.what;
        EXPECT_EQ(op.removeAloneArc(true), c.removedAlone) << c.what;
        // Once the dangle and the loop are gone, the square is a closed ring with nothing
        // attached. Its length of 400 is far over the tolerance of 10, so the count stays 1.
        EXPECT_EQ(op.removeIslandPureArc(true), c.removedPure) << c.what;
    }
}

// Writing back: the member form writes the targets, never the references;
// the static form answers false and writes nothing for lists of other
// sizes, and answers the builder's verdict for a layer that refuses.
TEST_F(LineSelectNormalTest, WritingBackAnswersTheBuildersVerdict)
{
    DataStore* a = layerOf("lsOutA", Geometries::GeometryType_LineString, {"LINESTRING(0 0,100 0)"});
    DataStore* b = layerOf("lsOutB", Geometries::GeometryType_LineString, {"LINESTRING(50 -50,50 50)"});
    DataStore* c = layerOf("lsOutC", Geometries::GeometryType_LineString, {"LINESTRING(0 10,100 10)"});
    DataStore* resultA = resultLayer("lsOutResultA", Geometries::GeometryType_LineString);

    LineSelectNormal::StoreList none;
    LineSelectNormal empty;
    EXPECT_FALSE(empty.outputTargetResult(none)) << "no topology";
    // An empty list of layers gives null instead of an empty topology, so a caller has to test the
    // pointer.
    EXPECT_EQ(LineSelectNormal::buildTopology(none, 0.0001, 1e-9, 0, true, 3, false, false, 63), nullptr);

    LineSelectNormal op;
    op.addTargetDataStore(a);
    op.addReferenceDataStore(b);
    op.buildTopology(true);
    ASSERT_EQ(op.getReferenceLayerIDs().size(), 1u);
    // Layer numbers run on from the targets to the references: a is layer 0 and b is layer 1.
    EXPECT_EQ(op.getReferenceLayerIDs()[0], 1);
    LineSelectNormal::StoreList results;
    results.push_back(resultA);
    LastError::clear();
    ASSERT_TRUE(op.outputTargetResult(results)) << LastError::text();
    // The crossing with b leaves a vertex at (50 0), yet the road comes back as one line. One
    // result layer is enough, because the reference needs none.
    EXPECT_EQ(wktsOf(resultA), normalised({"LINESTRING(0 0,50 0,100 0)"}));
    EXPECT_EQ(wktsOf(b).size(), 1u);

    LineSelectNormal::StoreList sources;
    for (DataStore* store : {a, b, c})
        sources.push_back(store);
    DataStore* fresh = resultLayer("lsOutFresh", Geometries::GeometryType_LineString);
    DataStore* fresh2 = resultLayer("lsOutFresh2", Geometries::GeometryType_LineString);
    // The static build hands the topology over to the caller. The deleter passes it to
    // destroyTopology even when a failed ASSERT leaves the test early.
    std::unique_ptr<Algorithm::Topology, void (*)(Algorithm::Topology*)> shared(
        LineSelectNormal::buildTopology(sources, 0.0001, 1e-9, 0, false, 3, false, false, 63),
        [](Algorithm::Topology* t) { Algorithm::Topology::destroyTopology(t); });
    ASSERT_NE(shared, nullptr);
    LineSelectNormal::StoreList two;
    two.push_back(fresh);
    two.push_back(fresh2);
    LastError::clear();
    // Three sources against two results: both fresh layers must stay empty, not receive the first
    // two sources.
    EXPECT_FALSE(LineSelectNormal::outputTargetResult(shared.get(), two, sources));
    EXPECT_TRUE(LastError::has());
    EXPECT_TRUE(wktsOf(fresh).empty());
    EXPECT_TRUE(wktsOf(fresh2).empty());

    if (!m_haveShapefiles)
        return;
    RefusingResult refusing = refusingResult("lsRefusing");
    ASSERT_NE(refusing.store, nullptr);
    LineSelectNormal::StoreList oneSource;
    oneSource.push_back(a);
    LineSelectNormal::StoreList refusingList;
    refusingList.push_back(refusing.store);
    // One source and one result satisfy the size check, so the false answer below has to come from
    // the refused write.
    std::unique_ptr<Algorithm::Topology, void (*)(Algorithm::Topology*)> single(
        LineSelectNormal::buildTopology(oneSource, 0.0001, 1e-9, 0, false, 3, false, false, 63),
        [](Algorithm::Topology* t) { Algorithm::Topology::destroyTopology(t); });
    LastError::clear();
    EXPECT_FALSE(LineSelectNormal::outputTargetResult(single.get(), refusingList, oneSource));
    EXPECT_TRUE(LastError::has());
    expectAbandonedUntouched(refusing);
}

} // namespace
} // namespace CartoOperatorTests
