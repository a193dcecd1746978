// The land-use merge passes on the parcels of the Czech cadastre: the
// same-class merge judged against the GEOS union of each land type, and the
// small-land merge judged by its areas, overlaps and groups.

#include "LandUseLiveLandsCheck.h"
#include "LandUseProcessorProbe.h"
#include "LandUseTestSupport.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Geometries/MultiPolygon.h>

#include <gtest/gtest.h>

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

// Position i ties everything together: inputs[i] is the polygon of parcel i, codes[i] its land
// type, and i is also the feature id given to the processor. Both vectors must therefore grow in
// step. inputs owns the polygons, so they stay available for the comparisons made after the merge.
struct MergePassRealRun {
    std::vector<KernelTest::OwnedGeometry> inputs;
    std::vector<std::string> codes;
    double inputArea = 0;
};

// Reads the parcels into the processor; their codes are the land types.
void mergePassRealRead(LandUseProcessor& processor, MergePassRealRun& run)
{
    // The ASSERT macros return from the function they stand in, which is why this helper has to
    // return void.
    KernelTest::ShapeLayerReader parcels(KernelTest::sharedDataFolder("cadastre-cz"), "parcely");
    ASSERT_TRUE(parcels.isOpen());
    ASSERT_TRUE(processor.setTreeFilePath(LandUseTest::levelTreeFixture("cadastre-cz-parcely.xml").c_str(), false));
    for (int i = 0; i < parcels.count(); ++i) {
        run.inputs.push_back(parcels.polygon(i));
        ASSERT_NE(run.inputs.back(), nullptr) << i;
        // The land type is read as a number, so it is rounded to an integer before it becomes
        // text: 13.0 gives "13", where std::to_string on the double itself would give "13.000000".
        run.codes.push_back(std::to_string(std::lround(parcels.number(i, "DruhPozemk"))));
        run.inputArea += Algorithm::GeometryAlgorithm::cacGeometryArea(run.inputs.back().get());
        processor.addLandInfo(run.inputs.back().get(), 1, i, run.codes.back().c_str(), false);
    }
}

// The checks every merge must pass: areas kept, no overlaps, every parcel
// in exactly one group.
void mergePassRealCommonChecks(LandUseProcessor& processor, LandUseProcessorProbe& probe, const MergePassRealRun& run)
{
    LandUseTest::expectLiveLandsTileInput(probe, run.inputArea, 1e-9, 0);

    Algorithm::AlgorithmVectorT<int> layers, fids;
    Algorithm::AlgorithmVectorT<Algorithm::AlgorithmVectorT<int>> memberLayers, memberFids;
    processor.getMergedNeighborResult(layers, fids, memberLayers, memberFids);
    std::map<int, int> seen;
    // Every parcel was added under layer 1, so the feature id alone identifies it. The size check
    // catches a lost parcel and the count catches a repeated one; neither is enough alone. Groups
    // {0, 1} and {1, 2} over three parcels still give three keys, but parcel 1 is counted twice.
    for (const auto& group : memberFids)
        for (int fid : group)
            ++seen[fid];
    ASSERT_EQ(seen.size(), run.inputs.size());
    for (const auto& fid : seen)
        EXPECT_EQ(fid.second, 1) << fid.first;
}

TEST(LandUseMergePassesRealDataTest, SameClassMatchesTheUnionOfEachLandType)
{
    auto processor = LandUseTest::makeLandUse();
    LandUseProcessorProbe probe(*processor);
    MergePassRealRun run;
    mergePassRealRead(*processor, run);
    processor->merge(LandUseProcessor::kMergeSameClass);

    // For each land type, the number of live lands and the sum of their areas. A new entry starts
    // at zero for both.
    std::map<std::string, std::pair<std::size_t, double>> ours;
    for (const auto& live : probe.mergedIds()) {
        auto& entry = ours[probe.codes().at(live.first)];
        ++entry.first;
        entry.second += probe.areas().at(live.first);
    }
    RefineKernel::ArcSnapTest::GeosContext geos;
    GEOSContextHandle_t h = geos.handle();
    std::map<std::string, std::vector<GEOSGeometry*>> byCode;
    for (std::size_t i = 0; i < run.inputs.size(); ++i)
        byCode[run.codes[i]].push_back(
            geos.polygon(static_cast<const Geometries::Polygon*>(run.inputs[i].get())));
    ASSERT_GT(byCode.size(), 1u);
    for (auto& code : byCode) {
        // The collection takes ownership of the polygons, so destroying it below frees them too;
        // the vector only lends its pointer array.
        GEOSGeometry* all = GEOSGeom_createCollection_r(h, GEOS_MULTIPOLYGON, code.second.data(),
                                                        static_cast<unsigned>(code.second.size()));
        GEOSGeometry* united = GEOSUnaryUnion_r(h, all);
        ASSERT_NE(united, nullptr) << code.first;
        double area = 0;
        GEOSArea_r(h, united, &area);
        // A union that comes out as one plain polygon counts as 1, so single and multiple results
        // need no separate handling.
        const std::size_t polygons = static_cast<std::size_t>(GEOSGetNumGeometries_r(h, united));
        // Indexing adds a zero entry for a land type without live lands, so that case fails the
        // comparison instead of throwing.
        EXPECT_EQ(ours[code.first].first, polygons) << code.first;
        // The tolerance is relative: a land type covering 1,000,000 square units may differ by
        // 0.001.
        EXPECT_NEAR(ours[code.first].second, area, 1e-9 * area) << code.first;
        GEOSGeom_destroy_r(h, united);
        GEOSGeom_destroy_r(h, all);
    }
    EXPECT_LT(probe.mergedIds().size(), run.inputs.size());
    mergePassRealCommonChecks(*processor, probe, run);
}

TEST(LandUseMergePassesRealDataTest, SmallLandsMergedIntoNeighbours)
{
    auto processor = LandUseTest::makeLandUse();
    LandUseProcessorProbe probe(*processor);
    MergePassRealRun run;
    mergePassRealRead(*processor, run);
    processor->setMergeAreaEpsilon(500);
    // Small means strictly below 500 both here and in the count after the merge, the same value as
    // the threshold set above, so the two counts can be compared.
    std::size_t smallBefore = 0;
    for (const auto& input : run.inputs)
        if (Algorithm::GeometryAlgorithm::cacGeometryArea(input.get()) < 500)
            ++smallBefore;
    processor->merge(LandUseProcessor::kMergeSmallLand);
    std::size_t smallAfter = 0;
    for (const auto& live : probe.mergedIds())
        if (probe.areas().at(live.first) < 500)
            ++smallAfter;
    // This tells data without small parcels apart from a merge that changed nothing. The count
    // only has to fall; small lands may remain.
    EXPECT_GT(smallBefore, 0u);
    EXPECT_LT(smallAfter, smallBefore);
    mergePassRealCommonChecks(*processor, probe, run);
}

#endif

} // namespace
