/*
 * Runs DataArcSemanticShift on a few short lines and squares and compares the result layers with
 * the source geometries. Layers and options are set first, then buildTopology reads the layers,
 * process runs the kernel on the topology if processing is on, and exportResultData writes the
 * result layers. Results pair with sources by the order of adding, so a source that took a wrong
 * id would send its features to the wrong result. The last test needs no layers and covers
 * creating, cloning and freeing the operator.
 */
#include "TopologyOperatorTestSupport.h"

#include <CartoOps/topology/DataArcSemanticShift.h>

#include <CartoKernel/arcedit/TopoArcSemanticShift.h>
#include <OverlayOps/DataSpatialCheck.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>

namespace CartoTopologyTests {
namespace {

using Vel::CartoKernel::DataArcSemanticShift;

class DataArcSemanticShiftTest : public TopoOpsTest {};

// Two source layers and a shift layer: the sources take ids 0 and 1, the
// shift layer 2, and the kernel splits after layer 1; a source feature far
// from the shift features comes out as its copy, and no topology arc
// belongs to it.
TEST_F(DataArcSemanticShiftTest, ShiftLayersFollowTheSourcesAndFarFeaturesAreCopies)
{
    // The shift line runs along x = 5 from y = -5 to 10, so it crosses the first road at (5 0) and
    // the first river at (5 5). The second feature of each layer lies far outside its reach, which
    // gives both layers one near and one far feature.
    const std::vector<std::string> roads = {"LINESTRING(0 0,10 0)", "LINESTRING(100 100,110 100)"};
    const std::vector<std::string> rivers = {"LINESTRING(0 5,10 5)", "LINESTRING(200 0,210 0)"};
    DataStore* roadLayer = layerOf("roads", Geometries::GeometryType_LineString, roads);
    DataStore* riverLayer = layerOf("rivers", Geometries::GeometryType_LineString, rivers);
    DataStore* shift = layerOf("shift", Geometries::GeometryType_LineString, {"LINESTRING(5 -5,5 10)"});
    DataStore* roadResult = resultLayer("roadResult", Geometries::GeometryType_LineString);
    DataStore* riverResult = resultLayer("riverResult", Geometries::GeometryType_LineString);
    ASSERT_NE(riverResult, nullptr);
    DataArcSemanticShift op;
    op.addSourceLayer(roadLayer);
    op.addSourceLayer(riverLayer);
    op.addShiftLayer(shift);
    op.addResultLayer(roadResult);
    op.addResultLayer(riverResult);
    op.setFuzzyTolerance(0.001);
    op.buildTopology();
    OverlayOps::DataSpatialCheck* check = op.getDataSpatialCheck();
    ASSERT_EQ(check->getOriginDataStoreCount(), 3u);
    EXPECT_EQ(check->getOriginDataStore(0), roadLayer);
    EXPECT_EQ(check->getOriginDataStore(1), riverLayer);
    EXPECT_EQ(check->getOriginDataStore(2), shift);
    ASSERT_NE(op.getResultTopology(), nullptr);
    // Takes the far road to be the one with the last id, so the order of the strings in roads
    // matters here.
    const int farRoad = featureIdsOf(roadLayer).back();
    for (Algorithm::TopoArc* arc : op.getResultTopology()->getTopoArcs()) {
        if (arc == nullptr)
            continue;
        // Layer and feature id are tested together because feature ids are counted per layer: a
        // river may well carry the same id as the far road.
        EXPECT_FALSE(arc->getLayerID() == 0 && arc->getID() == farRoad) << "the far road is not read";
        EXPECT_GE(arc->getLayerID(), 0);
        EXPECT_LE(arc->getLayerID(), 2);
    }
    op.process();
    // With two sources the last source id is 2 - 1 = 1; arcs of layers 0 and 1 are on the source
    // side, arcs of layer 2 on the shift side.
    EXPECT_EQ(op.getKernel()->getSplitLayerID(), 1);
    // The kernel works on the operator's own topology, not on a second one, so the export sees
    // what process changed.
    EXPECT_EQ(op.getKernel()->getTopology(), op.getResultTopology());
    ASSERT_TRUE(op.exportResultData()) << LastError::text();
    const std::vector<std::string> roadOut = wktsOf(roadResult);
    const std::vector<std::string> riverOut = wktsOf(riverResult);
    // Only the far features have a predictable text, so they are searched for instead of comparing
    // the whole layer. The expected text passes through normalised to get the same form as the
    // output of wktsOf.
    EXPECT_NE(std::find(roadOut.begin(), roadOut.end(), normalised({roads[1]})[0]), roadOut.end());
    EXPECT_NE(std::find(riverOut.begin(), riverOut.end(), normalised({rivers[1]})[0]), riverOut.end());
}

// Processing off: the whole sources are built, the shift layers neither
// used nor read, no kernel runs, and every feature comes back as it was.
TEST_F(DataArcSemanticShiftTest, WithoutProcessingTheSourcesAreWrittenBackGeometryForGeometry)
{
    // The first two lines cross at (5 0) and the squares share the edge x = 10, so the build has
    // something to split and to share; the export must still give each feature back whole.
    const std::vector<std::string> lines = {"LINESTRING(0 0,10 0)", "LINESTRING(5 -5,5 5)", "LINESTRING(20 0,30 0)"};
    const std::vector<std::string> squares = {"POLYGON((0 10,10 10,10 20,0 20,0 10))",
                                              "POLYGON((10 10,20 10,20 20,10 20,10 10))"};
    DataStore* lineLayer = layerOf("lines", Geometries::GeometryType_LineString, lines);
    DataStore* squareLayer = layerOf("squares", Geometries::GeometryType_Polygon, squares);
    DataStore* shift = layerOf("shift", Geometries::GeometryType_LineString, {"LINESTRING(0 0,30 30)"});
    DataStore* lineResult = resultLayer("lineResult", Geometries::GeometryType_LineString);
    DataStore* squareResult = resultLayer("squareResult", Geometries::GeometryType_Polygon);
    ASSERT_NE(squareResult, nullptr);
    DataArcSemanticShift op;
    op.addSourceLayer(lineLayer);
    op.addSourceLayer(squareLayer);
    op.addShiftLayer(shift);
    op.addResultLayer(lineResult);
    op.addResultLayer(squareResult);
    // Has to be set before buildTopology, since it already decides which layers the build reads.
    op.setIsProcess(false);
    op.setIsOnlyArcBuilder(false);
    op.buildTopology();
    EXPECT_EQ(op.getDataSpatialCheck()->getOriginDataStoreCount(), 2u) << "the shift layer is not read";
    op.process();
    EXPECT_EQ(op.getKernel()->getTopology(), nullptr) << "no kernel runs";
    ASSERT_TRUE(op.exportResultData()) << LastError::text();
#ifdef VEL_TEST_HAVE_GEOS
    TopoOpsGeos geos;
    struct Pair {
        DataStore* source;
        DataStore* result;
    };
    for (const Pair& pair : {Pair{lineLayer, lineResult}, Pair{squareLayer, squareResult}}) {
        const std::vector<GEOSGeometry*> in = geos.read(pair.source);
        const std::vector<GEOSGeometry*> out = geos.read(pair.result);
        // Equal counts make the one-way search below sufficient: no two sources are equal, so if
        // each finds a match, no written feature is left over.
        ASSERT_EQ(in.size(), out.size());
        for (GEOSGeometry* source : in) {
            const bool matched = std::any_of(out.begin(), out.end(), [&](GEOSGeometry* written) {
                // Compares the point sets, so another start vertex, direction or extra vertex on
                // an edge does not matter. The call returns 2 on an exception, hence the test for
                // exactly 1.
                return GEOSEquals_r(geos.handle, source, written) == 1;
            });
            EXPECT_TRUE(matched) << "a source feature came back changed";
        }
    }
#endif
}

// A null source layer is no layer: the next source keeps id 1 and its
// result layer.
TEST_F(DataArcSemanticShiftTest, ANullSourceLayerIsIgnored)
{
    DataStore* first = layerOf("first", Geometries::GeometryType_LineString, {"LINESTRING(0 0,10 0)"});
    DataStore* second = layerOf("second", Geometries::GeometryType_LineString, {"LINESTRING(0 5,10 5)"});
    DataStore* firstResult = resultLayer("firstResult", Geometries::GeometryType_LineString);
    DataStore* secondResult = resultLayer("secondResult", Geometries::GeometryType_LineString);
    ASSERT_NE(secondResult, nullptr);
    DataArcSemanticShift op;
    op.addSourceLayer(first);
    op.addSourceLayer(nullptr);
    // A list holding one null store must neither add a layer nor drop the first one added before
    // it.
    op.setSourceLayers(DataArcSemanticShift::StoreList(1, nullptr));
    op.addSourceLayer(second);
    op.addResultLayer(firstResult);
    op.addResultLayer(secondResult);
    op.setIsProcess(false);
    EXPECT_EQ(op.getSourceLayers().size(), 2u);
    // The sources are known to the spatial check as soon as they are added, before any build.
    EXPECT_EQ(op.getDataSpatialCheck()->getOriginDataStore(1), second);
    op.buildTopology();
    // With processing off, the export needs only the build; process is left out here.
    ASSERT_TRUE(op.exportResultData()) << LastError::text();
    EXPECT_EQ(wktsOf(firstResult), normalised({"LINESTRING(0 0,10 0)"}));
    EXPECT_EQ(wktsOf(secondResult), normalised({"LINESTRING(0 5,10 5)"}));
}

TEST(DataArcSemanticShiftShape, CloneIsADefaultObjectAndDisposeFreesIt)
{
    DataArcSemanticShift* op = DataArcSemanticShift::create();
    ASSERT_NE(op, nullptr);
    op->setIsProcess(false);
    op->setOutputTopoStyle(2);
    op->addShiftLayer(nullptr);
    DataArcSemanticShift* copy = op->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, op);
    EXPECT_TRUE(copy->getSourceLayers().empty());
    copy->dispose();
    DataArcSemanticShift::destroy(op);
    // destroy takes the pointer by reference and clears it, so the second call below receives null
    // and has to accept it.
    EXPECT_EQ(op, nullptr);
    DataArcSemanticShift::destroy(op);
}

} // namespace
} // namespace CartoTopologyTests
