/*
 * Runs the road-shape operators on small line layers and checks what comes out of the topology,
 * the kernel and the output stores. Layers are added first and process is called next. A layer's
 * position in the order of adding becomes its id in the topology, and that id tells the kernel
 * which layers are restrict layers and the export which road layer fills which output. The tests
 * follow this numbering through reset, imported topologies, changed tolerances and refused writes.
 * Kernel fields are read through the peek structs of the support header, and roads are recognised
 * in an output by their CODE.
 */
#include "RoadShapeTestSupport.h"

#include <RefineOps/RoadShape/RoadSmallShapeProcessory.h>
#include <RefineOps/RoadShape/StrokeSelectionOperator.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <OverlayOps/DataSpatialCheck.h>
#include <StoreCore/LastError.h>

#include <functional>
#include <type_traits>

namespace {

using namespace RoadShapeTestSupport;
using Vel::RefineOps::FeatureStrokeSelector;
using Vel::RefineOps::RoadBackShapeProcessory;
using Vel::RefineOps::RoadMeshDensitySelector;
using Vel::RefineOps::RoadSmallShapeProcessory;

// Holds an operator made by Op::create and gives it back through Op::destroy, so a test that stops
// at a failed ASSERT still releases it.
template <class Op>
std::unique_ptr<Op, void (*)(Op*)> strokeOpMake()
{
    // destroy sets the pointer it is given to null, so it needs a variable to write to; the
    // by-value parameter of the deleter is that variable.
    return {Op::create(), [](Op* op) { Op::destroy(op); }};
}

// The layer ids the arcs of a topology carry.
std::set<int> strokeOpLayerIds(Algorithm::Topology* topology)
{
    std::set<int> ids;
    // Null arcs are skipped, and the set holds an id once however many arcs carry it, so the
    // result tells which layers are present, not how many arcs they have.
    for (std::size_t i = 0; i < topology->getTopoArcsSize(); ++i)
        if (Algorithm::TopoArc* arc = topology->getTopoArc(i))
            ids.insert(arc->getLayerID());
    return ids;
}

class StrokeSelectionOperatorTest : public RoadShapeLayersTest {
public:
    StrokeSelectionOperatorTest() : RoadShapeLayersTest("refineops-strokesel") {}
};

// The static_asserts hold or fail when the test is compiled, so an operator that becomes copyable
// breaks the build instead of a run.
TEST_F(StrokeSelectionOperatorTest, OwnersAreNeverCopied)
{
    static_assert(!std::is_copy_constructible<FeatureStrokeSelector>::value, "operator copied");
    static_assert(!std::is_copy_assignable<RoadBackShapeProcessory>::value, "operator assigned");
    static_assert(!std::is_copy_constructible<RoadSmallShapeProcessory>::value, "operator copied");
    static_assert(!std::is_copy_assignable<RoadSmallShapeProcessory>::value, "operator assigned");
    // create and destroy are called bare here, without strokeOpMake, because the holder would hide
    // that destroy also nulls the caller's own pointer.
    RoadMeshDensitySelector* op = RoadMeshDensitySelector::create();
    ASSERT_NE(op, nullptr);
    RoadMeshDensitySelector::destroy(op);
    EXPECT_EQ(op, nullptr);
}

// The kernel is told the real positions of the restrict layers, whatever
// the order they were added in, and output k receives the k-th road layer
// only: no restrict road reaches an output. The kernel keeps every road of
// these fixtures (nothing short, no names), so each output holds its road
// layer whole.
TEST_F(StrokeSelectionOperatorTest, RestrictLayersSteerTheKernelAndAreNeverWritten)
{
    // One layer of a row: restrict picks the add call, and the index of the entry in the row is
    // the id the layer must get.
    struct Added {
        DataStore* store;
        bool restrict;
    };
    struct Row {
        const char* name;
        std::vector<Added> layers;
        std::set<int> kernelIds;
        // The layer id of each road layer, in order.
        std::vector<int> roadIds;
    };
    // In the third row the roads get id 0, the restrict layer 1 and the other roads 2, so the
    // kernel must hold {1}, and the second output must take layer 2, not layer 1.
    const std::vector<Row> rows = {
        {"two restrict layers first",
         {{m_restrict, true}, {m_otherRestrict, true}, {m_roads, false}},
         {0, 1},
         {2}},
        {"a restrict layer after a road layer", {{m_roads, false}, {m_restrict, true}}, {1}, {0}},
        {"road layers around a restrict layer",
         {{m_roads, false}, {m_restrict, true}, {m_otherRoads, false}},
         {1},
         {0, 2}},
        {"no restrict layer", {{m_roads, false}, {m_otherRoads, false}}, {}, {0, 1}},
    };
    // Index 0 holds the codes of m_roads (100 to 102), index 1 those of m_otherRoads (200); the
    // check at the end of the loop picks by the source store.
    const std::vector<std::set<int>> roadCodes = {shapeCodesFrom(kRoadCodes, kShapeRoads.size()),
                                                       shapeCodesFrom(kOtherRoadCodes, kShapeOtherRoads.size())};
    // Counts on across the rows, so that each output gets a file name of its own.
    int run = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto op = strokeOpMake<FeatureStrokeSelector>();
        std::vector<DataStore*> outputs;
        for (const Added& added : row.layers) {
            if (added.restrict) {
                op->addResLineSourceLayer(added.store);
            } else {
                // An output is made for a road layer only, in the same step as the layer, which
                // keeps outputs[k] beside the k-th road layer.
                outputs.push_back(output("out" + std::to_string(run++)));
                op->addLineSourceLayer(added.store);
                op->addOutputLayer(outputs.back());
            }
        }
        ASSERT_TRUE(op->process()) << LastError::text();
        EXPECT_EQ(shapeRestrictIds(*op->getKernel()), row.kernelIds);
        // Restrict layers are expected in the topology too: they are left out at the export, not
        // at the import.
        std::set<int> all;
        for (std::size_t i = 0; i < row.layers.size(); ++i)
            all.insert(static_cast<int>(i));
        EXPECT_EQ(strokeOpLayerIds(op->getLineTopology()), all);
        for (std::size_t k = 0; k < outputs.size(); ++k) {
            SCOPED_TRACE(k);
            // roadIds[k] leads back from output k to its source: for the third row and k = 1 it is
            // 2, and layers[2] is m_otherRoads, so the output must hold code 200 alone.
            DataStore* source = row.layers[static_cast<std::size_t>(row.roadIds[k])].store;
            EXPECT_EQ(shapeCodesOf(op->getOutputLayers()[k]), roadCodes[source == m_roads ? 0 : 1]);
        }
    }
}

// A restrict id given to the operator stays with the kernel from run to
// run. reset empties the layer lists with the origin stores and forgets the
// given ids: layers added after it are numbered from 0 again, in the kernel
// and in the export.
TEST_F(StrokeSelectionOperatorTest, LayersAddedAfterResetAreNumberedAfresh)
{
    auto op = strokeOpMake<RoadBackShapeProcessory>();
    op->addLineSourceLayer(m_otherRoads);
    op->addResLineSourceLayer(m_restrict);
    op->addOutputLayer(output("before"));
    // The two layers have the ids 0 and 1, so 9 belongs to neither and can only come from this
    // call; the 1 comes from the position of the restrict layer.
    op->addRestrictLayerID(9);
    // The second run shows that the given id is not used up by the first, and that the position is
    // worked out again to the same 1.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        ASSERT_TRUE(op->process()) << LastError::text();
        EXPECT_EQ(shapeRestrictIds(*op->getKernel()), (std::set<int>{1, 9}));
    }
    // The layers come back in the opposite order, restrict first. Its id must now be 0, so a 1 or
    // a 9 left over from before the reset would show in the set.
    op->reset();
    op->addResLineSourceLayer(m_otherRestrict);
    op->addLineSourceLayer(m_roads);
    DataStore* after = output("after");
    op->addOutputLayer(after);
    ASSERT_TRUE(op->process()) << LastError::text();
    EXPECT_EQ(shapeRestrictIds(*op->getKernel()), std::set<int>{0});
    EXPECT_EQ(strokeOpLayerIds(op->getLineTopology()), (std::set<int>{0, 1}));
    // The output named "before" has left the list with the reset; were it still there, it would be
    // output 0 and take the roads meant for "after".
    ASSERT_EQ(op->getOutputLayers().size(), 1u);
    EXPECT_EQ(shapeCodesOf(after), shapeCodesFrom(kRoadCodes, kShapeRoads.size()));
}

// A topology store written by one run and named by the import string of the
// next is read instead of the layers (a road added to the layer since is
// not in it), and the export still pairs road layer k with output k.
TEST_F(StrokeSelectionOperatorTest, AnImportedTopologyIsExportedByTheSamePairing)
{
    // The name serves as a stem: the arcs go to a file with _arc_vel added to it, which is checked
    // before the import is tried.
    const std::string stored = m_folder + "/stored.shp";
    {
        auto op = strokeOpMake<RoadMeshDensitySelector>();
        op->addResLineSourceLayer(m_restrict);
        op->addLineSourceLayer(m_roads);
        op->addOutputLayer(output("first"));
        op->setExportTopoConnectionString(stored.c_str());
        ASSERT_TRUE(op->process()) << LastError::text();
    }
    ASSERT_TRUE(std::filesystem::exists(m_folder + "/stored_arc_vel.shp"));
    {
        // CODE 150 lies outside the fixture's 100 to 102, so it would show in the output if the
        // second run read the layer instead of the stored topology.
        Feature feature(-1, "", m_roads->GetFeatureSchema());
        feature.AddAttribute(m_roads->GetFeatureSchema()->GetFieldIndex("CODE"), Variant(kRoadCodes + 50));
        feature.SetGeometry(wkt("LINESTRING (0 300, 50 300)").release(), true);
        ASSERT_GE(m_roads->InsertFeature(&feature), 0);
        m_roads->ResetReading();
    }
    auto op = strokeOpMake<RoadMeshDensitySelector>();
    // The layers are added in the same order as for the stored run, so the ids in the stored arcs
    // (0 restrict, 1 roads) still match the positions the export pairs by.
    op->addResLineSourceLayer(m_restrict);
    op->addLineSourceLayer(m_roads);
    DataStore* result = output("second");
    op->addOutputLayer(result);
    op->setImportTopoConnectionString(stored.c_str());
    ASSERT_TRUE(op->process()) << LastError::text();
    EXPECT_EQ(shapeCodesOf(result), shapeCodesFrom(kRoadCodes, kShapeRoads.size()));
}

// The tolerances are held and handed over by every process: one set after a
// run takes effect at the next run, never in between.
TEST_F(StrokeSelectionOperatorTest, ToleranceSetAfterAProcessServesTheNext)
{
    // The facing ends lie 0.5 apart: with tolerance 0 the two lines keep four nodes, and with 1.0
    // the two ends must fall together.
    DataStore* gap = lineLayer("gap", {"LINESTRING (0 0, 10 0)", "LINESTRING (10.5 0, 20 0)"}, kRoadCodes);
    auto op = strokeOpMake<FeatureStrokeSelector>();
    op->addLineSourceLayer(gap);
    ASSERT_TRUE(op->process()) << LastError::text();
    EXPECT_EQ(op->getLineTopology()->getTopoNodesSize(), 4u);
    EXPECT_EQ(op->getDataSpatialCheck()->getFuzzyTolerance(), 0.0);
    op->setFuzzyTolerance(1.0);
    // Both the check object and the topology must still show the last run; the new tolerance waits
    // in the operator until process is called.
    EXPECT_EQ(op->getDataSpatialCheck()->getFuzzyTolerance(), 0.0);
    EXPECT_EQ(op->getLineTopology()->getTopoNodesSize(), 4u);
    ASSERT_TRUE(op->process()) << LastError::text();
    EXPECT_EQ(op->getDataSpatialCheck()->getFuzzyTolerance(), 1.0);
    EXPECT_LT(op->getLineTopology()->getTopoNodesSize(), 4u) << "the ends half a unit apart stay apart";
}

// Without an output layer the kernel runs on the topology (a short named
// spur goes) and process answers true, writing nothing.
TEST_F(StrokeSelectionOperatorTest, WithoutAnOutputTheKernelStillRuns)
{
    DataStore* spur = lineLayer("spur", {"LINESTRING (0 0, 100 0)", "LINESTRING (50 0, 50 3)"}, kRoadCodes);
    // Taken after the spur layer is written, so the layer's own files are part of the snapshot and
    // any later difference comes from the operator.
    const auto before = folderBytes(m_data);
    auto op = strokeOpMake<FeatureStrokeSelector>();
    op->addLineSourceLayer(spur);
    // The two roads carry the codes 100 and 101, so as names these keep the spur apart from the
    // main road.
    op->addNameFields("CODE");
    // The spur is 3 long and falls under this limit of 5; the main road, 100 long, does not.
    op->setLinkArcLength(5);
    ASSERT_TRUE(op->process()) << LastError::text();
    // The kernel works on the operator's own topology, not on a copy, which is why the removed
    // spur can be looked for through getLineTopology below.
    EXPECT_EQ(op->getKernel()->getTopology(), op->getLineTopology());
    std::set<int> left;
    for (std::size_t i = 0; i < op->getLineTopology()->getTopoArcsSize(); ++i)
        left.insert(op->getLineTopology()->getTopoArc(i)->getID());
    EXPECT_EQ(left, std::set<int>{0});
    EXPECT_TRUE(op->exportResultData());
    EXPECT_EQ(folderBytes(m_data), before);
}

// Every kernel setter reaches its kernel's field of the same name, one row
// per operator: the values differ from each other and from the defaults.
TEST_F(StrokeSelectionOperatorTest, EveryKernelSetterReachesItsKernel)
{
    using Values = std::vector<double>;
    // run fills both lists itself, because the operators have different types and setters and
    // share no call that a plain table could hold.
    struct Row {
        const char* name;
        std::function<void(Values& set, Values& read)> run;
    };
    // Serves both operators whose kernel is a RoadBackShapeFrame. process is never called, so a
    // value counts only if its setter passes it to the kernel at once.
    const auto backFrame = [](auto& op, Values& set, Values& read) {
        op.setBackArcLength(1.5);
        op.setIArcLength(2.5);
        op.setFArcLength(3.5);
        op.setBackMode(0x41);
        op.setFilterMethod(3);
        const auto& k = *op.getKernel();
        // setFilterMethod and setPolygonMethod write the same field. The 3 has to be read here,
        // before the next call replaces it with 4.
        const double filtered = k.*BackFramePeek::method;
        op.setPolygonMethod(4);
        op.setPreserveTopology(false);
        op.setbqStyle(4);
        op.setNetPolygonStyle(2);
        op.setIsProcessByStroke(true);
        op.setAngleEpsilon(0.25);
        op.setLinkArcLength(4.5);
        op.setLinkArcLength2(5.5);
        op.setLinkArcLength3(6.5);
        op.setRingArcLength(7.5);
        op.setEndStrokeCurvity(0.3);
        op.setEndStrokeLengthRatio(0.4);
        op.setEndStrokeControlType(0x82);
        op.setPolygonNarrowLength(8.5);
        op.setPolygonAverageWidth(9.5);
        op.setPolygonArea(10.5);
        op.setPolygonLength(11.5);
        op.setIsUnionPolygon(false);
        op.setNarrowLengthReverse(false);
        // The order is that of the read list below, not of the calls above; flags stand as 0 and
        // 1. A new setter needs an entry at the same place in both lists.
        set = {1.5, 2.5, 3.5, 0x41, 3, 4, 0, 4, 2, 1, 0.25, 4.5, 5.5, 6.5, 7.5, 0.3, 0.4, 0x82, 8.5, 9.5, 10.5, 11.5, 0, 0};
        // The casts are required: a braced list of doubles refuses an int, bool or enum variable
        // as a narrowing conversion, while the constants in set are accepted.
        read = {k.*BackFramePeek::backArcLength,
                k.*BackFramePeek::iArcLength,
                k.*BackFramePeek::fArcLength,
                static_cast<double>(k.*BackFramePeek::backMode),
                filtered,
                static_cast<double>(k.*BackFramePeek::method),
                static_cast<double>(k.*BackFramePeek::preserve),
                static_cast<double>(k.*BackFramePeek::bqStyle),
                static_cast<double>(k.*BackFramePeek::netPolygonStyle),
                static_cast<double>(k.*BackFramePeek::byStroke),
                k.*BackFramePeek::angle,
                k.*BackFramePeek::link,
                k.*BackFramePeek::link2,
                k.*BackFramePeek::link3,
                k.*BackFramePeek::ring,
                k.*BackFramePeek::curvity,
                k.*BackFramePeek::lengthRatio,
                static_cast<double>(k.*BackFramePeek::controlType),
                k.*BackFramePeek::narrowLength,
                k.*BackFramePeek::averageWidth,
                k.*BackFramePeek::area,
                k.*BackFramePeek::length,
                static_cast<double>(k.*BackFramePeek::isUnion),
                static_cast<double>(k.*BackFramePeek::narrowReverse)};
    };
    // In the first two rows the operator lives in a temporary holder until the call to backFrame
    // ends, so nothing may keep a reference to it or its kernel afterwards.
    const std::vector<Row> rows = {
        {"FeatureStrokeSelector",
         [&](Values& set, Values& read) { backFrame(*strokeOpMake<FeatureStrokeSelector>(), set, read); }},
        {"RoadBackShapeProcessory",
         [&](Values& set, Values& read) { backFrame(*strokeOpMake<RoadBackShapeProcessory>(), set, read); }},
        {"RoadMeshDensitySelector",
         [](Values& set, Values& read) {
             auto op = strokeOpMake<RoadMeshDensitySelector>();
             op->setPreserveTopology(false);
             op->setIsProcessByStroke(true);
             op->setAngleEpsilon(0.25);
             op->setLinkArcLength(4.5);
             op->setLinkArcLength2(5.5);
             op->setStrokeLength(6.5);
             op->setEndStrokeCurvity(0.3);
             op->setEndStrokeLengthRatio(0.4);
             op->setEndStrokeControlType(0x82);
             op->setEndStrokeSortType(1);
             op->setMeshDensity(0.75);
             op->setDealMeshStyle(1);
             // No layer was added, so 7 is the only id the kernel can hold, and the first element
             // of the set is enough to check it.
             op->addRestrictLayerID(7);
             const auto& k = *op->getKernel();
             set = {0, 1, 0.25, 4.5, 5.5, 6.5, 0.3, 0.4, 0x82, 1, 0.75, 1, 7};
             read = {static_cast<double>(k.*MeshPeek::preserve),
                     static_cast<double>(k.*MeshPeek::byStroke),
                     k.*MeshPeek::angle,
                     k.*MeshPeek::link,
                     k.*MeshPeek::link2,
                     k.*MeshPeek::strokeLength,
                     k.*MeshPeek::curvity,
                     k.*MeshPeek::lengthRatio,
                     static_cast<double>(k.*MeshPeek::controlType),
                     static_cast<double>(k.*MeshPeek::sortType),
                     k.*MeshPeek::density,
                     static_cast<double>(k.*MeshPeek::dealStyle),
                     static_cast<double>(*(k.*MeshPeek::restrictIds).begin())};
         }},
        {"RoadSmallShapeProcessory",
         [](Values& set, Values& read) {
             // The length setters get neighbouring but different values, so two setters that were
             // swapped or wired to one field would not pass.
             auto op = strokeOpMake<RoadSmallShapeProcessory>();
             op->setSmallNetPolygonArea(1.5);
             op->setSmallArcLength(2.5);
             op->setLinkArcLength(3.5);
             op->setLinkArcLength2(4.5);
             op->setShortStrokeLength(5.5);
             op->setNoRelateRistrictStrokeLength(6.5);
             op->setBackShapeArea(7.5);
             op->setBackShapeLength(8.5);
             op->setBackShapeBendRatio(9.5);
             op->setLinkModeStyle(3);
             const auto& k = *op->getKernel();
             set = {1.5, 2.5, 3.5, 4.5, 5.5, 6.5, 7.5, 8.5, 9.5, 3};
             read = {k.*SmallShapePeek::smallArea,  k.*SmallShapePeek::smallArc,   k.*SmallShapePeek::link,
                     k.*SmallShapePeek::link2,      k.*SmallShapePeek::shortStroke, k.*SmallShapePeek::noRelate,
                     k.*SmallShapePeek::backArea,   k.*SmallShapePeek::backLength,  k.*SmallShapePeek::bendRatio,
                     static_cast<double>(k.*SmallShapePeek::linkModeStyle)};
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Values set;
        Values read;
        row.run(set, read);
        // The comparison is exact and covers the length, so an entry missing from one list fails
        // the row as well.
        EXPECT_EQ(read, set);
    }
}

// No topology: process answers false with the reason and the kernel does
// not run; an unwritable output makes process answer false with the
// reason, and the staged output it was to fill is abandoned, the old layer
// of that name left as it was.
TEST_F(StrokeSelectionOperatorTest, AFailedStepLeavesNoOutput)
{
    {
        auto op = strokeOpMake<RoadBackShapeProcessory>();
        op->addOutputLayer(output("never"));
        EXPECT_FALSE(op->process());
        EXPECT_NE(LastError::text().find("no line layer"), std::string::npos) << LastError::text();
        // A null topology shows that process stopped before it handed anything to the kernel,
        // although an output was there.
        EXPECT_EQ(op->getKernel()->getTopology(), nullptr);
    }
    const std::string finalPath = m_folder + "/kept.shp";
    ASSERT_NE(emptyLike(m_roads, finalPath), nullptr);
    // The stores are released before the bytes are read, so the old layer is finished on disk. Of
    // the four fixture layers only the two opened again below may be used from here on.
    releaseAll();
    const std::string oldBytes = shapeFileBytes(finalPath);
    m_roads = openShapefile(m_data + "/roads.shp");
    m_restrict = openShapefile(m_data + "/restrict.shp");
    struct Row {
        const char* name;
        std::function<bool(DataStore* output)> process;
    };
    // The lambdas capture this and read m_roads and m_restrict when called. Each operator is
    // destroyed on return, before the loop releases the staged store it was given.
    const std::vector<Row> rows = {
        {"RoadBackShapeProcessory",
         [this](DataStore* out) {
             auto op = strokeOpMake<RoadBackShapeProcessory>();
             op->addResLineSourceLayer(m_restrict);
             op->addLineSourceLayer(m_roads);
             op->addOutputLayer(out);
             return op->process();
         }},
        {"RoadSmallShapeProcessory",
         [this](DataStore* out) {
             auto op = strokeOpMake<RoadSmallShapeProcessory>();
             op->addLineSourceLayer(m_roads);
             op->addLineSourceLayer(m_restrict);
             op->addRistrictLayer(m_restrict);
             op->addOutputLayer(out);
             // Classify mode with a flag field has this operator add a field to the output besides
             // the features, so the refused store is met on that path.
             op->setClassifyStroke(true);
             op->addFlagField("CLASS");
             return op->process();
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        StoreTools::StagedOutput staging;
        const std::string stagedPath = staging.stageShapefile(finalPath);
        ASSERT_FALSE(stagedPath.empty());
        ASSERT_NE(emptyLike(m_roads, stagedPath), nullptr);
        // The empty layer must exist before it can be opened read-only, so it is created, closed
        // here and opened again. The entry is popped as well, or the fixture would release the
        // store twice.
        OverlayOps::DataStoreImport::releaseDataStoreAndConnection(m_stores.back(), true);
        m_stores.pop_back();
        // Opened without update access: every write is refused.
        DataStore* staged = openShapefile(stagedPath, false);
        ASSERT_NE(staged, nullptr);
        // Clears the text left by earlier steps; otherwise an old message could satisfy the check
        // that the failed process gave a reason.
        LastError::clear();
        EXPECT_FALSE(row.process(staged));
        EXPECT_NE(LastError::text(), "");
        // The staged store is the last one opened, hence back(). It is closed before abandon,
        // since some platforms do not delete a file that is still open.
        OverlayOps::DataStoreImport::releaseDataStoreAndConnection(m_stores.back(), true);
        m_stores.pop_back();
        staging.abandon();
        EXPECT_FALSE(std::filesystem::exists(stagedPath));
        // The staged files are gone and the final path was never written, so the old layer must
        // match byte for byte.
        EXPECT_EQ(shapeFileBytes(finalPath), oldBytes);
    }
}

} // namespace
