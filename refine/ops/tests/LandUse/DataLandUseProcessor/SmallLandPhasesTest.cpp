/*
 * Checks the phases that move lands below the area threshold into a neighbour: the largest
 * suitable one, the container of an island, the one that repeats all of a land's corners, or the
 * semantically closest. Each case lays out a small mosaic, sets thresholds, loads it and runs a
 * single phase through the probe. The outcome is read from the merged-ID map, where a surviving
 * FID lists the lands united in it and an absorbed land has no entry. FIDs follow the order of the
 * rows, and the expected results depend on the box areas, so a changed coordinate or a moved row
 * can change which land is small and who takes it.
 */
#include "DataLandUseTestSupport.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Geometries/GeometryFactory.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

using namespace DataLandUseTest;
using RefineOpsTestSupport::GeosSession;
using RefineOpsTestSupport::wkt;
using RefineOpsTestSupport::wktOf;

// Measures the geometry itself, so it can be held against the area the operator keeps in its own
// map.
double smallLandArea(const Geometries::Geometry* geometry)
{
    return Algorithm::GeometryAlgorithm::cacGeometryArea(geometry);
}

// Looks for a whole line that is equal to the text; where it stands and how often it occurs do not
// matter.
bool smallLandNoted(const DataLandUseProcessor& op, const std::string& text)
{
    const auto& lines = op.getDiagnostics();
    return std::find(lines.begin(), lines.end(), text) != lines.end();
}

class SmallLandPhasesTest : public LandUseFolderTest {};

// --- Small lands into neighbours -----------------------------------------

TEST_F(SmallLandPhasesTest, SmallLandsGoToTheirLargestSuitableNeighbour)
{
    // 1 is the small unit square between 0 (area 2, left) and 2 (area 3,
    // right); the threshold 1.5 makes only 1 small.
    auto row = [](const char* left, const char* small, const char* right, double leftWidth = 2) {
        // The left box ends at x = 0 whatever its width, so it keeps touching the small land.
        // Width 3 gives it area 3, the same as the right box, for the case of equal areas.
        return std::vector<std::pair<std::string, std::string>>{
            {box(-leftWidth, 0, 0, 1), left}, {box(0, 0, 1, 1), small}, {box(1, 0, 4, 1), right}};
    };
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> rows;
        std::function<void(DataLandUseProcessor&)> settings;
        // Surviving FID to its members, itself included: {2, {1, 2}} means that 1 went into 2.
        std::map<int, FidSet> merged;
    } cases[] = {
        {"all neighbours unmergeable: still the largest", row("AE", "F", "G"),
         [](DataLandUseProcessor& op) {
             // With both neighbours barred, the bar no longer decides and area does: 3 for land 2
             // against 2 for land 0.
             op.addUnMergeAttribute("AE");
             op.addUnMergeAttribute("G");
         },
         {{0, {0}}, {2, {1, 2}}}},
        {"natural land to its natural neighbour", row("G", "F", "AE"),
         [](DataLandUseProcessor& op) {
             // The small F and the left G are natural, so land 0 with area 2 wins over the larger
             // AE with area 3.
             op.addNaturalAttribute("F");
             op.addNaturalAttribute("G");
         },
         {{0, {0, 1}}, {2, {2}}}},
        {"without natural attributes the larger", row("G", "F", "AE"), [](DataLandUseProcessor&) {},
         {{0, {0}}, {2, {1, 2}}}},
        {"natural land among non-natural neighbours: the larger", row("ABC", "F", "AE"),
         [](DataLandUseProcessor& op) { op.addNaturalAttribute("F"); }, {{0, {0}}, {2, {1, 2}}}},
        {"own class beside: left to the class phases", row("ABD", "ABC", "F"), [](DataLandUseProcessor&) {},
         {{0, {0}}, {1, {1}}, {2, {2}}}},
        {"bit 0x1: outside the closest class even so", row("ABD", "ABC", "F"),
         [](DataLandUseProcessor& op) { op.setMergeStyle(DataLandUseProcessor::kStyleOutsideClosestClass); },
         {{0, {0}}, {2, {1, 2}}}},
        {"bit 0x1, every neighbour of the closest class: stays", row("ABD", "ABC", "ABD"),
         [](DataLandUseProcessor& op) { op.setMergeStyle(DataLandUseProcessor::kStyleOutsideClosestClass); },
         {{0, {0}}, {1, {1}}, {2, {2}}}},
        {"unknown code with bit 0x1: stays", row("AE", "X", "F"),
         [](DataLandUseProcessor& op) { op.setMergeStyle(DataLandUseProcessor::kStyleOutsideClosestClass); },
         {{0, {0}}, {1, {1}}, {2, {2}}}},
        {"unknown code without bit 0x1: the largest", row("AE", "X", "F"), [](DataLandUseProcessor&) {},
         {{0, {0}}, {2, {1, 2}}}},
        {"equal areas: the lower FID", row("AE", "F", "G", 3), [](DataLandUseProcessor&) {},
         {{0, {0, 1}}, {2, {2}}}},
    };
    for (const Case& c : cases)
        runOn(c.rows,
            [&](DataLandUseProcessor& op) {
                op.setMergeAreaEpsilon(1.5);
                // Runs after the common threshold, so a case could replace it; none of these does.
                c.settings(op);
            },
            [&](DataLandUseProcessorProbe& probe, DataLandUseProcessor&) {
                // No class phase runs here. That is why the ABC land beside an ABD one is expected
                // to stay on its own when bit 0x1 is not set.
                probe.mergeSmallLandToNeighbor();
                // The whole map is compared, so an unwanted merge of the two outer lands would
                // fail too.
                EXPECT_EQ(probe.mergedIDs(), c.merged) << c.name;
            });
}

// The areas are 1.5, 1 and 5 against a threshold of 3. The first union has 2.5, still below 3, so
// one pass is not enough; after the second, land 2 holds 1.5 + 1 + 5 = 7.5.
TEST_F(SmallLandPhasesTest, ASmallLandMergedIntoAnotherIsTestedAgain)
{
    // 1 (F) has a same-class neighbour and asks nothing; 0 (G) goes to 1,
    // and the union (represented by the larger 0, still small) then goes
    // to 2 in the next pass.
    runOn({{box(0, 0, 1.5, 1), "G"}, {box(1.5, 0, 2.5, 1), "F"}, {box(2.5, 0, 7.5, 1), "F"}},
        [](DataLandUseProcessor& op) { op.setMergeAreaEpsilon(3); },
        [](DataLandUseProcessorProbe& probe, DataLandUseProcessor&) {
            probe.mergeSmallLandToNeighbor();
            EXPECT_EQ(probe.mergedIDs(), (std::map<int, FidSet>{{2, {0, 1, 2}}}));
            // Measured on the geometry, which shows that the shapes were united and not just the
            // FID sets.
            EXPECT_DOUBLE_EQ(smallLandArea(probe.features().at(2)->GetGeometry()), 7.5);
        });
}

// --- Islands ---------------------------------------------------------------

TEST_F(SmallLandPhasesTest, IslandsJoinTheirContainerAsOneUnion)
{
    // 0 holds 1 (area 4) and 2 (area 1) in its holes.
    const std::vector<std::pair<std::string, std::string>> rows{
        {"POLYGON((0 0, 10 0, 10 10, 0 10, 0 0), (2 2, 2 4, 4 4, 4 2, 2 2), (6 6, 6 7, 7 7, 7 6, 6 6))", "AE"},
        {box(2, 2, 4, 4), "F"},
        {box(6, 6, 7, 7), "G"}};
    struct Case {
        double threshold;
        std::map<int, FidSet> merged;
        // The container without its holes has 100 - 4 - 1 = 95. Filling both gives 100; filling
        // only the hole of land 2 gives 95 + 1 = 96.
        double containerArea;
    } cases[] = {
        {5, {{0, {0, 1, 2}}}, 100},
        // An area equal to the threshold is not small: 1 stays, and is no
        // polygon with two neighbours either.
        {4, {{0, {0, 2}}, {1, {1}}}, 96},
    };
    for (const Case& c : cases)
        runOn(rows, [&](DataLandUseProcessor& op) { op.setMergeAreaEpsilon(c.threshold); },
            [&](DataLandUseProcessorProbe& probe, DataLandUseProcessor&) {
                // The returned set is not the list of survivors: at threshold 4 land 1 keeps its
                // entry in the map below, yet it is not returned.
                EXPECT_EQ(probe.mergeIslandLand({0, 1, 2}), (FidSet{0})) << c.threshold;
                EXPECT_EQ(probe.mergedIDs(), c.merged) << c.threshold;
                // The recorded area and the measured one must both follow the merge, since they
                // are kept separately.
                EXPECT_DOUBLE_EQ(probe.areas().at(0), c.containerArea);
                EXPECT_DOUBLE_EQ(smallLandArea(probe.features().at(0)->GetGeometry()), c.containerArea);
                // Only land 2 is checked because it is absorbed under both thresholds, while land
                // 1 stays a neighbour at threshold 4.
                EXPECT_EQ(probe.neighbours().at(0).count(2), 0u);
                // An empty request has to give an empty answer, not stand for all lands.
                EXPECT_TRUE(probe.mergeIslandLand({}).empty());
            });
}

// In the first mosaic the areas are 3, 5 and 1 against a threshold of 2, so only land 2 is small.
// Sharing an edge is not enough to take it: land 0 has two of its corners, land 1 has all four.
TEST_F(SmallLandPhasesTest, CommonNodeIslandsGoToTheNeighbourRepeatingAllTheirVertices)
{
    // 2 (the unit square at x 1..2) stands in a notch of 1, which repeats
    // its four corners; 0 below shares only its lower edge's two.
    runOn({{"POLYGON((0 -1, 3 -1, 3 0, 2 0, 1 0, 0 0, 0 -1))", "F"},
         {"POLYGON((0 0, 1 0, 1 1, 2 1, 2 0, 3 0, 3 2, 0 2, 0 0))", "AE"},
         {box(1, 0, 2, 1), "G"}},
        [](DataLandUseProcessor& op) { op.setMergeAreaEpsilon(2); },
        [](DataLandUseProcessorProbe& probe, DataLandUseProcessor&) {
            // Land 2 touches two lands, so this is not the case of an island inside a single
            // container.
            ASSERT_EQ(probe.neighbours().at(2), (FidSet{0, 1}));
            // The result holds the lands that found no taker, so it is empty here and {1} in the
            // second mosaic.
            EXPECT_TRUE(probe.mergeComNodeIslandLand({2}).empty());
            EXPECT_EQ(probe.mergedIDs().at(1), (FidSet{1, 2}));
            EXPECT_EQ(probe.mergedIDs().count(2), 0u);
            // The absorbed land has to vanish from the neighbours of the bystander as well as from
            // those of the land that took it.
            EXPECT_EQ(probe.neighbours().at(0).count(2), 0u);
            EXPECT_EQ(probe.neighbours().at(1).count(2), 0u);
            // The notched land has 3 x 2 - 1 = 5, plus 1 for the square that fills the notch.
            EXPECT_DOUBLE_EQ(probe.areas().at(1), 6);
        });
    // Between two neighbours that each repeat only two of its corners.
    runOn({{box(-1, 0, 0, 1), "F"}, {box(0, 0, 1, 1), "G"}, {box(1, 0, 2, 1), "AE"}},
        [](DataLandUseProcessor& op) { op.setMergeAreaEpsilon(2); },
        [](DataLandUseProcessorProbe& probe, DataLandUseProcessor&) {
            // All three squares have area 1 and are below 2, but only the land passed in is tried.
            EXPECT_EQ(probe.mergeComNodeIslandLand({1}), (FidSet{1}));
            EXPECT_EQ(probe.mergedIDs().size(), 3u);
        });
}

// --- Semantic neighbour merge ---------------------------------------------

TEST_F(SmallLandPhasesTest, SemanticMergeTakesTheClosestClassOneLandAtATime)
{
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> rows;
        std::function<void(DataLandUseProcessor&)> settings;
        std::map<int, FidSet> merged;
        // Diagnostics that must be among those noted; others may be there as well.
        std::vector<std::string> lines;
    } cases[] = {
        // 0 (small F) has only 1, smaller but not small: the roles swap.
        {"single smaller neighbour swaps",
         {{box(0, 0, 2, 1), "F"}, {box(2, 0, 3, 1), "G"}},
         [](DataLandUseProcessor& op) {
             // Separate thresholds per class are needed here: F with area 2 is below 3.5, while G
             // with area 1 is above 0.5. Under one common threshold the smaller land would be
             // small whenever the larger one is.
             ASSERT_TRUE(op.addLevelAreaEpsilons("F", 3.5));
             ASSERT_TRUE(op.addLevelAreaEpsilons("G", 0.5));
         },
         {{0, {0, 1}}},
         {"fidNeighbor.size() == 1 swap:0 1", "islandSize:1", "trueIteratorSize:1"}},
        // 1 (ABC) between two first-level A lands: proximity 1 for both.
        {"own first class, two codes: the larger only",
         {{box(-2, 0, 0, 1), "ABD"}, {box(0, 0, 1, 1), "ABC"}, {box(1, 0, 4, 1), "AE"}},
         [](DataLandUseProcessor& op) { op.setMergeAreaEpsilon(1.5); },
         {{0, {0}}, {2, {1, 2}}},
         {"trueIteratorSize:1"}},
        {"own first class, one code: both in one step",
         {{box(-2, 0, 0, 1), "AE"}, {box(0, 0, 1, 1), "ABC"}, {box(1, 0, 4, 1), "AE"}},
         [](DataLandUseProcessor& op) { op.setMergeAreaEpsilon(1.5); },
         {{2, {0, 1, 2}}},
         {"trueIteratorSize:1"}},
        // 1 (F) between A lands has no proximity: deferred, retried after
        // 3 goes to 4, and left.
        {"deferred, retried after a merge, left",
         {{box(-2, 0, 0, 1), "ABC"}, {box(0, 0, 1, 1), "F"}, {box(1, 0, 3, 1), "ABD"},
          {box(0, 5, 1.5, 6), "G"}, {box(1.5, 5, 4.5, 6), "AE"}},
         [](DataLandUseProcessor& op) {
             // Land 1 (area 1) is below 1.2 and land 3 (area 1.5) below 2, while the A lands with
             // areas 2, 2 and 3 lie far above 0.5. So just 1 and 3 look for a neighbour, and they
             // lie apart from each other.
             ASSERT_TRUE(op.addLevelAreaEpsilons("F", 1.2));
             ASSERT_TRUE(op.addLevelAreaEpsilons("G", 2));
             ASSERT_TRUE(op.addLevelAreaEpsilons("A", 0.5));
         },
         {{0, {0}}, {1, {1}}, {2, {2}}, {4, {3, 4}}},
         {"semanticNeighborSize:5", "islandSize:1", "trueIteratorSize:1", "iteratorSize:6"}},
        // Candidates (0.5, 10, G), (0.8, 20, AE), (0.8, 30, AE): the last
        // is the target, the middle joins, the first stops the walk.
        {"the candidates' walk stops at another code",
         {{box(-10, 0, 0, 1), "G"}, {box(0, 0, 1, 1), "F"}, {box(1, 0, 21, 1), "AE"},
          {box(0, 1, 1, 31), "AE"}},
         [](DataLandUseProcessor& op) {
             // Only land 1 with area 1 is small. Proximity ranks first, so G at 0.5 loses; between
             // the two AE lands at 0.8 area decides, 30 over 20. The union of 1, 2 and 3 has 1 +
             // 20 + 30 = 51.
             op.setMergeAreaEpsilon(2);
             op.addSemanticProximity("F", "G", 0.5);
             // Given for the first-level code A, and expected to count for the AE lands.
             op.addSemanticProximity("F", "A", 0.8);
         },
         {{0, {0}}, {3, {1, 2, 3}}},
         {"trueIteratorSize:1"}},
    };
    for (const Case& c : cases)
        runOn(c.rows, c.settings, [&](DataLandUseProcessorProbe& probe, DataLandUseProcessor& op) {
            probe.mergeSmallLandToSemanticNeighbor();
            EXPECT_EQ(probe.mergedIDs(), c.merged) << c.name;
            for (const std::string& line : c.lines)
                EXPECT_TRUE(smallLandNoted(op, line)) << c.name << ": " << line;
            // Recorded areas are the sums of the merged lands.
            for (const auto& entry : probe.mergedIDs())
                EXPECT_NEAR(probe.areas().at(entry.first), smallLandArea(probe.features().at(entry.first)->GetGeometry()),
                            1e-9)
                    << c.name << " " << entry.first;
        });
}

TEST_F(SmallLandPhasesTest, ASemanticMergeWhoseUnionFailsKeepsTheTarget)
{
    // Land 1 with area 1 is below 1.5 and shares its first-level class with land 0, so it would
    // normally be merged into it.
    runOn({{box(0, 0, 2, 1), "AE"}, {box(2, 0, 3, 1), "ABC"}},
        [](DataLandUseProcessor& op) { op.setMergeAreaEpsilon(1.5); },
        [](DataLandUseProcessorProbe& probe, DataLandUseProcessor&) {
            // Lines have no polygon part to unite.
            probe.features().at(0)->SetGeometry(wkt("LINESTRING(0 0, 2 0)").release(), true);
            // Swapped after the load, so the recorded areas and the neighbour graph still come
            // from the boxes; the phase picks its target as usual and fails only at the union.
            probe.features().at(1)->SetGeometry(wkt("LINESTRING(2 0, 3 0)").release(), true);
            probe.mergeSmallLandToSemanticNeighbor();
            EXPECT_EQ(probe.mergedIDs(), (std::map<int, FidSet>{{0, {0}}, {1, {1}}}));
            // Checked first because the next line reads this geometry; a failure here ends the
            // lambda.
            ASSERT_NE(probe.features().at(0)->GetGeometry(), nullptr);
            // rfind from position 0 can match only at the very start, so this tests that the text
            // begins with LINESTRING.
            EXPECT_EQ(wktOf(probe.features().at(0)->GetGeometry()).rfind("LINESTRING", 0), 0u);
        });
}

} // namespace
