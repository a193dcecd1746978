/*
 * Runs building simplification and two kinds of outline merging on small layers and checks what
 * was written. A test adds features, which get FIDs from 0 in that order, makes an output layer
 * like the input, calls a static BuildingProcessor method and reads the output back. In the tests
 * with several features the value of each is its FID plus one, so a value in the result tells
 * whose attributes were written.
 */
#include "../simplify/SimplifyTestSupport.h"

#include <CartoOps/building/BuildingProcessor.h>

#include <GeosBridge/GeometryAlgo.h>
#include <StoreCore/Feature.h>
#include <StoreCore/LastError.h>

namespace CartoOpsTests {
namespace {

using CartoKernel::BuildingProcessor;
using CartoKernel::BuildingSimplifyCounts;
using StoreCore::StoreCoreVectorT;

using BuildingProcessorTest = SimplifyFolderTest;

// A 40 x 20 building with a step of 2 on its top edge (7 ring points): a
// length threshold above 2 removes the step (5 ring points), one below
// keeps it.
Geometries::Polygon* steppedBuilding(double x)
{
    // The top edge lies at 20 on the right half and at 22 on the left. The ring repeats its first
    // point at the end, so 6 corners count as 7 points and a plain rectangle as 5.
    return Geometries::GeometryFactory::createPolygon(
        ring({{x, 0}, {x + 40, 0}, {x + 40, 20}, {x + 20, 20}, {x + 20, 22}, {x, 22}, {x, 0}}), true);
}

TEST_F(BuildingProcessorTest, LengthThresholdFromScaleAndLengthValue)
{
    struct Case {
        const char* name;
        double scale;
        double lengthValue;
        int points;
    };
    // The threshold is the scale times the length value; a length value of 0 becomes 0.003 and a
    // scale of 0 leaves the length value as it is. So 1000 x 0.003 = 3 removes the step of 2,
    // while 1000 x 0.001 = 1 keeps it.
    const std::vector<Case> cases{
        {"a length value of 0 at 1:1000 gives 3", 1000, 0, 5},
        {"1:1000 x 0.001 gives 1", 1000, 0.001, 7},
        {"scale 0 takes the length value: 3", 0, 3, 5},
        {"scale 0 takes the length value: 1", 0, 1, 7},
        {"scale 0 and no length value gives 0.003", 0, 0, 7},
    };
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string source = "source" + std::to_string(run);
        const std::string result = "result" + std::to_string(run++);
        StorePtr input = layer(source, Geometries::GeometryType_Polygon);
        addFeature(input.get(), {7}, steppedBuilding(0));
        StorePtr output = resultLike(input.get(), result);
        // An empty list stands for the whole layer. The call fills it, so afterwards it has one
        // entry for the single feature.
        StoreCoreVectorT<int> fids;
        ASSERT_TRUE(BuildingProcessor::processBuildingSimplify(input.get(), fids, output.get(), c.scale,
            c.lengthValue, 0, false, false, false));
        EXPECT_EQ(fids.size(), 1u);
        const std::vector<ReadFeature> features = finish(output, result);
        ASSERT_EQ(features.size(), 1u);
        EXPECT_EQ(features[0].value, 7);
        EXPECT_EQ(features[0].points, c.points);
    }
}

TEST_F(BuildingProcessorTest, WritesOnlyListedBuildingsItCouldSimplify)
{
    StorePtr input = layer("source", Geometries::GeometryType_Polygon);
    addFeature(input.get(), {1}, steppedBuilding(0));
    addFeature(input.get(), {2}, square(100, 0, 1));  // below the area threshold: every ring dropped
    addFeature(input.get(), {3}, nullptr);            // no geometry
    addFeature(input.get(), {4}, steppedBuilding(200));
    // A bow tie of unequal lobes: its simplified outline crosses itself, so
    // the source outline is written in its place.
    addFeature(input.get(), {5},
        Geometries::GeometryFactory::createPolygon(ring({{300, 0}, {340, 20}, {340, 0}, {300, 10}, {300, 0}}), true));

    {
        StorePtr output = resultLike(input.get(), "every");
        BuildingSimplifyCounts counts;
        // This overload takes no list and handles the whole layer. Scale 0 with length value 3
        // gives a threshold of 3, and the area threshold of 10 drops the square of area 1.
        ASSERT_TRUE(BuildingProcessor::processBuildingSimplify(input.get(), output.get(), 0, 3, 10, false, false,
            false, &counts));
        // Written and dropped add up to the 5 features. The bow tie is counted in written as well
        // as in keptSource, so keptSource is a part of written and not a third group.
        EXPECT_EQ(counts.written, 3);
        EXPECT_EQ(counts.dropped, 2);
        EXPECT_EQ(counts.keptSource, 1);
        const std::vector<ReadFeature> features = finish(output, "every");
        ASSERT_EQ(features.size(), 3u);
        EXPECT_EQ(features[0].value, 1);
        EXPECT_EQ(features[0].points, 5);
        EXPECT_EQ(features[1].value, 4);
        EXPECT_EQ(features[2].value, 5);
        EXPECT_EQ(features[2].points, 5);
        // The outline crosses itself near (313.33, 6.67). The lobes have areas of about 266.67 and
        // 66.67 with opposite signs, which gives 200.
        EXPECT_DOUBLE_EQ(features[2].area, 200.0);  // the bow tie as it came, its lobes cancelling in part
    }
    {
        // The list restricts the run to its features, in its order.
        StorePtr output = resultLike(input.get(), "listed");
        StoreCoreVectorT<int> fids;
        // FID 3 has the value 4 and FID 0 the value 1, so a run in layer order would write 1
        // first. The bow tie, FID 4, could be written but is not listed.
        fids.push_back(3);
        fids.push_back(0);
        ASSERT_TRUE(BuildingProcessor::processBuildingSimplify(input.get(), fids, output.get(), 0, 3, 10, false,
            false, false));
        const std::vector<ReadFeature> features = finish(output, "listed");
        ASSERT_EQ(features.size(), 2u);
        EXPECT_EQ(features[0].value, 4);
        EXPECT_EQ(features[1].value, 1);
    }
}

TEST_F(BuildingProcessorTest, RefusesBeforeWriting)
{
    StorePtr input = layer("source", Geometries::GeometryType_Polygon);
    StorePtr output = resultLike(input.get(), "result");
    StoreCoreVectorT<int> fids;
    // No features at all.
    StoreCore::LastError::clear();
    EXPECT_FALSE(BuildingProcessor::processBuildingSimplify(input.get(), fids, output.get(), 0, 3, 0, false, false,
        false));
    // The error was cleared just before the call, so a text found here comes from this refusal.
    EXPECT_FALSE(StoreCore::LastError::text().empty());
    EXPECT_FALSE(BuildingProcessor::processBuildingSimplify(nullptr, output.get(), 0, 3, 0, false, false, false));
    EXPECT_FALSE(BuildingProcessor::processBuildingSimplify(input.get(), nullptr, 0, 3, 0, false, false, false));
    EXPECT_TRUE(finish(output, "result").empty());
}

TEST_F(BuildingProcessorTest, ClassMergeWritesOnlyPolygons)
{
    StorePtr input = layer("source", Geometries::GeometryType_Polygon);
    // The squares are 2 apart and cover 100 and 144. The second is the larger one, and an outline
    // around both has at least 244.
    addFeature(input.get(), {1}, square(0, 0, 10));
    addFeature(input.get(), {2}, square(12, 0, 12));
    // Footprints flat along one line: their triangulation has no hull.
    addFeature(input.get(), {3},
        Geometries::GeometryFactory::createPolygon(ring({{100, 0}, {110, 0}, {105, 0}, {100, 0}}), true));
    addFeature(input.get(), {4},
        Geometries::GeometryFactory::createPolygon(ring({{120, 0}, {130, 0}, {125, 0}, {120, 0}}), true));
    addFeature(input.get(), {5}, nullptr);
    struct Case {
        const char* name;
        std::vector<int> fids;
        CartoKernel::ClassMergeOutcome outcome;
        std::vector<double> written;
    };
    // NoGeometry and Failed both leave the layer empty. The first means that no listed feature had
    // a geometry, the second that there were outlines but no polygon came of them. A lone building
    // is no failure: it is copied and counts as Written, even when a feature without geometry is
    // listed before it.
    const std::vector<Case> cases{
        {"two squares: one outline with the larger's attributes", {0, 1}, CartoKernel::ClassMergeOutcome::Written, {2}},
        {"a building and a feature without geometry: the building copied", {4, 0},
            CartoKernel::ClassMergeOutcome::Written, {1}},
        {"no geometry at all", {4}, CartoKernel::ClassMergeOutcome::NoGeometry, {}},
        {"flat footprints leave no polygon: nothing written", {2, 3}, CartoKernel::ClassMergeOutcome::Failed, {}},
    };
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = "merged" + std::to_string(run++);
        StorePtr output = resultLike(input.get(), name);
        EXPECT_EQ(BuildingProcessor::mergeBuildingClass(input.get(), c.fids, 0, 0, output.get()), c.outcome);
        const std::vector<ReadFeature> features = finish(output, name);
        std::vector<double> written;
        for (const ReadFeature& feature : features) {
            written.push_back(feature.value);
            EXPECT_GT(feature.area, 0.0);
        }
        EXPECT_EQ(written, c.written);
        if (c.fids == std::vector<int>{0, 1}) {
            ASSERT_EQ(features.size(), 1u);
            EXPECT_GE(features[0].area, 244.0);
        }
    }
}

TEST_F(BuildingProcessorTest, ClassOutlineCoversEveryBuilding)
{
    // Two buildings whose merged hull has a squared notch cut over the gap
    // that bites 57 m2 out of the first one.
    StorePtr input = layer("source", Geometries::GeometryType_Polygon);
    addFeature(input.get(), {1},
        Geometries::GeometryFactory::createPolygon(ring({{538181.2873909034533426, 5227831.8725390359759331},
            {538188.7298756985692307, 5227833.4764798097312450}, {538195.8835085737518966, 5227829.3773573637008667},
            {538206.3063738322816789, 5227831.5673573622480035}, {538211.8969249381916597, 5227806.8093398204073310},
            {538188.0487741311080754, 5227801.7209163922816515}, {538181.2873909034533426, 5227831.8725390359759331}}),
            true));
    addFeature(input.get(), {2},
        Geometries::GeometryFactory::createPolygon(ring({{538178.3110843059839681, 5227801.3246402116492391},
            {538186.8946610962739214, 5227803.3360295435413718}, {538188.0316443605115637, 5227798.5090149194002151},
            {538193.5372987198643386, 5227799.7892776159569621}, {538195.0093620744301006, 5227793.5085646733641624},
            {538192.3094769592862576, 5227792.8798874029889703}, {538192.9325309178093448, 5227790.2277935026213527},
            {538181.5507328697713092, 5227787.5648614838719368}, {538178.3110843059839681, 5227801.3246402116492391}}),
            true));
    StorePtr output = resultLike(input.get(), "merged");
    ASSERT_EQ(BuildingProcessor::mergeBuildingClass(input.get(), {0, 1}, 0, 0, output.get()),
        CartoKernel::ClassMergeOutcome::Written);
    // Read straight from the open layer, because the checks need the merged geometry itself and
    // not just its value, point count and area.
    output->ResetReading();
    StoreCore::Feature* merged = output->GetNextFeature();
    ASSERT_NE(merged, nullptr);
    ASSERT_NE(merged->GetGeometry(), nullptr);
    EXPECT_EQ(GeosBridge::GeometryAlgo::isValid(merged->GetGeometry()), 1);
    for (int fid : {0, 1}) {
        StoreCore::Feature* building = input->GetFeature(fid);
        ASSERT_NE(building, nullptr);
        // What remains of the building once the merged outline is taken away is the part left
        // uncovered.
        Geometries::Geometry* outside =
            GeosBridge::GeometryAlgo::difference(building->GetGeometry(), merged->GetGeometry());
        // A null difference counts as nothing uncovered. The limit of 1e-6 leaves room for
        // rounding at coordinates in the millions and is far below a bite of 57.
        EXPECT_LT(outside != nullptr ? GeosBridge::GeometryAlgo::getArea(outside) : 0.0, 1e-6) << fid;
        Geometries::GeometryFactory::destoryGeometry(outside);
        StoreCore::Feature::DestroyFeature(building);
    }
    StoreCore::Feature::DestroyFeature(merged);
}

TEST_F(BuildingProcessorTest, PolygonMergeTakesEveryListedPolygon)
{
    StorePtr input = layer("source", Geometries::GeometryType_Polygon);
    // The squares start 11 apart, which leaves gaps of 1. Five have side 10 and the last has side
    // 12, so FID 5 with the value 6 is the largest.
    for (int i = 0; i < 6; ++i)
        addFeature(input.get(), {static_cast<double>(i + 1)}, square(11.0 * i, 0, i == 5 ? 12 : 10));
    CartoKernel::PolygonClassMergeOptions options;
    options.distanceFilterEpsilon = 5;
    StorePtr output = resultLike(input.get(), "merged");
    // The two lists do not stay separate groups: their polygons end up in one feature.
    ASSERT_TRUE(BuildingProcessor::mergePolygonClasses(input.get(), {{0, 1, 2}, {3, 4, 5}}, options, output.get()));
    const std::vector<ReadFeature> features = finish(output, "merged");
    ASSERT_EQ(features.size(), 1u);
    EXPECT_EQ(features[0].value, 6);
    // Five squares of 100 and one of 144 make 644. Bridged gaps can only add to that, so the check
    // is a lower bound with a little room for rounding.
    EXPECT_GE(features[0].area, 5 * 100.0 + 144.0 - 1e-6);
    // Nothing with a geometry: nothing written.
    StorePtr empty = resultLike(input.get(), "empty");
    EXPECT_FALSE(BuildingProcessor::mergePolygonClasses(input.get(), {{}, {}}, options, empty.get()));
    EXPECT_TRUE(finish(empty, "empty").empty());
}

} // namespace
} // namespace CartoOpsTests
