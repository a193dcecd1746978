// The small-land split merge and the semantic merge on the parcels of the
// Czech cadastre, judged by their areas, overlaps and groups.

#include "LandUseLiveLandsCheck.h"
#include "LandUseProcessorProbe.h"
#include "LandUseTestSupport.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Geometries/Envelope.h>
#include <Geometries/MultiPolygon.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#if VEL_TEST_HAVE_SHAPELIB
#include "support/ShapeLayerReader.h"
#endif
#if VEL_TEST_HAVE_SHAPELIB && VEL_TEST_HAVE_GEOS
#include "../ArcSnap/ArcSnapGeos.h"
#endif

namespace {

using namespace Vel;
using RefineKernel::LandUseProcessor;
using RefineKernel::LandUseProcessorProbe;

#if VEL_TEST_HAVE_SHAPELIB && VEL_TEST_HAVE_GEOS

// The inputs stay owned here so that their count and summed area can be held against the result
// after the merge.
struct SplitRealRun {
    std::vector<KernelTest::OwnedGeometry> inputs;
    double inputArea = 0;
};

// Returns void because the ASSERT macros leave the function with a bare return.
void splitRealRead(LandUseProcessor& processor, SplitRealRun& run)
{
    KernelTest::ShapeLayerReader parcels(KernelTest::sharedDataFolder("cadastre-cz"), "parcely");
    ASSERT_TRUE(parcels.isOpen());
    ASSERT_TRUE(processor.setTreeFilePath(LandUseTest::levelTreeFixture("cadastre-cz-parcely.xml").c_str(), false));
    for (int i = 0; i < parcels.count(); ++i) {
        // The position in inputs, the fid given to addLandInfo and the land number are all i;
        // splitRealChecks relies on this when it uses one index for all three.
        run.inputs.push_back(parcels.polygon(i));
        ASSERT_NE(run.inputs.back(), nullptr) << i;
        // Rounding to an integer first gives the plain code: 10 becomes "10", while std::to_string
        // on a floating-point 10 would give "10.000000".
        const std::string code = std::to_string(std::lround(parcels.number(i, "DruhPozemk")));
        run.inputArea += Algorithm::GeometryAlgorithm::cacGeometryArea(run.inputs.back().get());
        processor.addLandInfo(run.inputs.back().get(), 1, i, code.c_str(), false);
    }
}

// Areas kept (the local topologies snap: 1e-6 relative), no two live lands
// overlapping, and every parcel in exactly one group unless it was
// dissolved (a split land, or a land merged into one before it was split).
void splitRealChecks(LandUseProcessor& processor, LandUseProcessorProbe& probe, const SplitRealRun& run)
{
    LandUseTest::expectLiveLandsTileInput(probe, run.inputArea, 1e-6, 0);

    // Land numbers read back from the diagnostics: "splitID:1" has an 8-character prefix, so
    // substr(8) leaves "1". A set counts a land once even if its line is repeated.
    std::set<std::uint64_t> split;
    for (const std::string& line : processor.getDiagnostics())
        if (line.compare(0, 8, "splitID:") == 0)
            split.insert(std::stoull(line.substr(8)));
    Algorithm::AlgorithmVectorT<int> layers, fids;
    Algorithm::AlgorithmVectorT<Algorithm::AlgorithmVectorT<int>> memberLayers, memberFids;
    processor.getMergedNeighborResult(layers, fids, memberLayers, memberFids);
    // Counts how often each fid is listed over all groups. Every parcel was added with layer 1, so
    // the fid alone identifies it.
    std::map<int, int> seen;
    for (const auto& group : memberFids)
        for (int fid : group)
            ++seen[fid];
    std::size_t dissolved = 0;
    for (std::uint64_t land = 0; land < run.inputs.size(); ++land) {
        const int fid = static_cast<int>(land);
        // A parcel found in a group must be there once; a count of 2 would mean two groups claim
        // it. One found in none falls through to the dissolved case.
        if (seen.count(fid) != 0) {
            EXPECT_EQ(seen[fid], 1) << fid;
            continue;
        }
        ++dissolved;
        bool explained = split.count(land) != 0;
        // A missing land that was not split itself passes only if one of its neighbours was, as it
        // may have merged into that one before the split.
        for (std::uint64_t neighbour : probe.neighbours().at(land))
            explained = explained || split.count(neighbour) != 0;
        EXPECT_TRUE(explained) << fid;
    }
    // Limits the neighbour rule above: 3 split lands allow at most 6 missing ones, and with no
    // split land none may be missing.
    EXPECT_LE(dissolved, 2 * split.size());
}

TEST(LandUseSmallLandSplitRealDataTest, SplitModeKeepsAreasAndGroups)
{
    auto processor = LandUseTest::makeLandUse();
    LandUseProcessorProbe probe(*processor);
    SplitRealRun run;
    splitRealRead(*processor, run);
    processor->setMergeAreaEpsilon(500);
    processor->merge(LandUseProcessor::kMergeSmallLandSplit);
    // Fewer live lands than parcels shows that the merge did something; the checks after it would
    // also hold if nothing had merged.
    EXPECT_LT(probe.mergedIds().size(), run.inputs.size());
    splitRealChecks(*processor, probe, run);
}

TEST(LandUseSmallLandSplitRealDataTest, SemanticModeKeepsAreasAndGroups)
{
    // Proximities between the first-level classes: agricultural land,
    // forest, water, built-up and other area.
    struct Proximity {
        const char* from;
        const char* to;
        double value;
    };
    // Each entry holds for one direction: 1 and 10 are listed both ways, 11 to 10 and 14 to 1 one
    // way only.
    const Proximity proximities[] = {{"1", "10", 0.6},  {"10", "1", 0.6}, {"11", "10", 0.4},
                                     {"13", "14", 0.8}, {"14", "13", 0.8}, {"14", "1", 0.3}};
    auto processor = LandUseTest::makeLandUse();
    LandUseProcessorProbe probe(*processor);
    SplitRealRun run;
    splitRealRead(*processor, run);
    for (const Proximity& p : proximities)
        processor->addSemanticProximity(p.from, p.to, p.value);
    processor->setMergeAreaEpsilon(500);
    processor->merge(LandUseProcessor::kMergeSmallLand);
    // Lands still under the threshold are counted for the report, not asserted, since a land
    // without a suitable neighbour may stay small.
    std::size_t small = 0;
    for (const auto& live : probe.mergedIds())
        if (probe.areas().at(live.first) < 500)
            ++small;
    EXPECT_LT(probe.mergedIds().size(), run.inputs.size());
    // The closing note must match as a whole line, which shows that the small-land pass ran to its
    // end.
    const std::vector<std::string>& notes = processor->getDiagnostics();
    EXPECT_NE(std::find(notes.begin(), notes.end(), "mergeSmallLandToNeighbor Over!"), notes.end());
    splitRealChecks(*processor, probe, run);
    RecordProperty("smallLandsLeft", static_cast<int>(small));
}

#endif

} // namespace
