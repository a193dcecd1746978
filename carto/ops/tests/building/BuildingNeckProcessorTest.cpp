/*
 * Runs BuildingNeckProcessor on a building whose squares are joined by thin corridors and checks
 * where the pieces go. The cut building belongs in the result layer and the corridors in the neck
 * layer, and either output can be left out by passing null. The thresholds and layers are set
 * before exportResultData, which does the reading, cutting and writing in one call. Further tests
 * cover a run without outputs and outputs that refuse inserts.
 */
#include "BuildingLayerSupport.h"

#include <CartoOps/building/BuildingNeckProcessor.h>

#include <StoreCore/LastError.h>

namespace CartoOpsTests {
namespace {

using CartoKernel::BuildingNeckProcessor;

using BuildingNeckProcessorTest = BuildingLayerTest;

// Three 20 x 20 squares in a row joined by two corridors 2 wide and 20 long.
Geometries::Polygon* twoNecks(double x)
{
    // The corridors lie between y = 9 and y = 11, so the outline is one polygon of 3 * 400 + 2 *
    // 40 = 1280. The offset x moves it sideways.
    return Geometries::GeometryFactory::createPolygon(
        ring({{x, 0}, {x + 20, 0}, {x + 20, 9}, {x + 40, 9}, {x + 40, 0}, {x + 60, 0}, {x + 60, 9}, {x + 80, 9},
            {x + 80, 0}, {x + 100, 0}, {x + 100, 20}, {x + 80, 20}, {x + 80, 11}, {x + 60, 11}, {x + 60, 20},
            {x + 40, 20}, {x + 40, 11}, {x + 20, 11}, {x + 20, 20}, {x, 20}, {x, 0}}),
        true);
}

// Shared by the tests of this file, so each of them cuts under the same thresholds. It has to run
// before the export.
void configureNecks(BuildingNeckProcessor& processor)
{
    processor.setDensityScal(-1);
    processor.setDensityThreshold(1);
    processor.setAverageLengthThreshold(3);
    processor.setSingleHeightThreshold(3);
}

TEST_F(BuildingNeckProcessorTest, CutsNecksIntoTheirOwnLayer)
{
    struct Case {
        const char* name;
        bool result;
        bool neck;
    };
    const std::vector<Case> cases{
        {"both outputs", true, true},
        {"only the neck layer still finds the necks", false, true},
        {"only the result layer", true, false},
    };
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string suffix = std::to_string(run++);
        // Building 2 has no geometry and must appear in neither output, which is why the codes
        // expected below jump from 1 to 3.
        StorePtr input = buildings("source" + suffix,
            {{1, 0, 0, twoNecks(0)}, {2, 0, 0, nullptr}, {3, 0, 0, rectangle(200, 0, 220, 20)}});
        StorePtr result = resultLike(input.get(), "result" + suffix);
        StorePtr necks = resultLike(input.get(), "necks" + suffix);
        BuildingNeckProcessor* processor = BuildingNeckProcessor::create();
        configureNecks(*processor);
        processor->setOriginDataStore(input.get());
        // Null switches an output off. Its layer is still created, so the test can check that it
        // stayed empty.
        processor->setResultDataStore(c.result ? result.get() : nullptr);
        processor->setNeckDataStore(c.neck ? necks.get() : nullptr);
        processor->exportResultData();
        BuildingNeckProcessor::destroy(processor);
        EXPECT_EQ(processor, nullptr);

        const std::vector<ReadFeature> cut = finish(result, "result" + suffix);
        const std::vector<ReadFeature> neckFeatures = finish(necks, "necks" + suffix);
        if (c.result) {
            // The necked building less its necks, then the square unchanged.
            ASSERT_EQ(codes(cut), (std::vector<double>{1, 3}));
            // Together the two bounds pin the area to 1200: both corridors are gone and the
            // squares have lost nothing.
            EXPECT_LT(cut[0].area, 3 * 400 + 1e-6);
            EXPECT_GE(cut[0].area, 3 * 400 - 1e-6);
            EXPECT_DOUBLE_EQ(cut[1].area, 400);
        } else {
            EXPECT_TRUE(cut.empty());
        }
        if (c.neck) {
            // Both necks, with the building's attributes.
            ASSERT_EQ(codes(neckFeatures), (std::vector<double>{1, 1}));
            // Needs both layers: the remainder and the two necks must add up to the 1280 of the
            // input, so nothing is lost or written twice.
            if (c.result) {
                EXPECT_NEAR(cut[0].area + neckFeatures[0].area + neckFeatures[1].area, 3 * 400 + 2 * 40, 1e-6);
            }
        } else {
            EXPECT_TRUE(neckFeatures.empty());
        }
    }
}

TEST_F(BuildingNeckProcessorTest, DoesNothingWithoutAnOutput)
{
    StorePtr input = buildings("source", {{1, 0, 0, twoNecks(0)}});
    BuildingNeckProcessor processor;
    configureNecks(processor);
    processor.setOriginDataStore(input.get());
    processor.exportResultData();
    // The reading did not begin: the building is still to be read.
    StoreCore::Feature* first = input->GetNextFeature();
    // Had the export read the layer, its cursor would be past the single building and this would
    // be null.
    EXPECT_NE(first, nullptr);
    StoreCore::Feature::DestroyFeature(first);
}

TEST_F(BuildingNeckProcessorTest, RefusedWritesAreReported)
{
    // Each pass sets just one output, the read-only one, so an error can be traced to that layer.
    for (const bool intoNecks : {false, true}) {
        SCOPED_TRACE(intoNecks ? "neck layer" : "result layer");
        const std::string suffix = intoNecks ? "n" : "r";
        StorePtr input = buildings("source" + suffix, {{1, 0, 0, twoNecks(0)}});
        StorePtr readOnly = readOnlyLike(input.get(), "readonly" + suffix);
        ASSERT_NE(readOnly, nullptr);
        BuildingNeckProcessor processor;
        configureNecks(processor);
        processor.setOriginDataStore(input.get());
        (intoNecks ? processor.setNeckDataStore(readOnly.get()) : processor.setResultDataStore(readOnly.get()));
        // Drops errors left by the preparation, so the flag checked below belongs to the export.
        StoreCore::LastError::clear();
        processor.exportResultData();
        EXPECT_TRUE(StoreCore::LastError::has());
    }
}

} // namespace
} // namespace CartoOpsTests
