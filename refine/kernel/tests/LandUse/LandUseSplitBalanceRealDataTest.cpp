// The split balancing on the parcels of the Czech cadastre, the parcels of
// code 14 ("other area") being the split lands: alone and after the
// small-land split merge.

#include "LandUseLiveLandsCheck.h"
#include "LandUseProcessorProbe.h"
#include "LandUseTestSupport.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Geometries/Envelope.h>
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

// Keeps the parcels read from the shapefile, together with what the checks need later. The
// geometries are owned here because addLandInfo is handed raw pointers. The position of a parcel
// in inputs is also its value in split, and balanceRealRun looks it up as the land id in mergedIds
// and geometries.
struct BalanceRealRun {
    std::vector<KernelTest::OwnedGeometry> inputs;
    double inputArea = 0;
    std::set<std::uint64_t> split;
};

// Returns void because the gtest ASSERT macros leave a function with a plain return. Such a
// failure ends only the reading; balanceRealRun goes on with the parcels added so far.
void balanceRealRead(LandUseProcessor& processor, BalanceRealRun& run)
{
    KernelTest::ShapeLayerReader parcels(KernelTest::sharedDataFolder("cadastre-cz"), "parcely");
    ASSERT_TRUE(parcels.isOpen());
    ASSERT_TRUE(processor.setTreeFilePath(LandUseTest::levelTreeFixture("cadastre-cz-parcely.xml").c_str(), false));
    for (int i = 0; i < parcels.count(); ++i) {
        run.inputs.push_back(parcels.polygon(i));
        ASSERT_NE(run.inputs.back(), nullptr) << i;
        // The attribute arrives as a number; rounding to an integer first gives "14", where
        // std::to_string of the double would give "14.000000" and match no class code.
        const std::string code = std::to_string(std::lround(parcels.number(i, "DruhPozemk")));
        run.inputArea += Algorithm::GeometryAlgorithm::cacGeometryArea(run.inputs.back().get());
        if (code == "14")
            run.split.insert(static_cast<std::uint64_t>(i));
        processor.addLandInfo(run.inputs.back().get(), 1, i, code.c_str(), code == "14");
    }
}

// Runs the balancing after the passes of the mode: areas kept (1e-6
// relative), no overlaps, and every live split land either cut or left as
// the passes left it. Returns the last ratio table.
std::vector<std::string> balanceRealRun(std::uint64_t passes, std::size_t& cut, std::size_t& splitLive)
{
    auto processor = LandUseTest::makeLandUse();
    LandUseProcessorProbe probe(*processor);
    BalanceRealRun run;
    balanceRealRead(*processor, run);
    processor->setMergeAreaEpsilon(500);
    // With hardly any split lands the checks below would pass without testing much.
    EXPECT_GT(run.split.size(), 10u);
    processor->merge(passes);
    std::map<std::uint64_t, double> before;
    // Split lands the passes have already merged away are left out, so their absence later is not
    // counted as a cut.
    for (std::uint64_t land : run.split)
        if (probe.mergedIds().count(land) != 0)
            before[land] = Algorithm::GeometryAlgorithm::cacGeometryArea(probe.geometries().at(land));
    splitLive = before.size();
    EXPECT_TRUE(probe.mergeSplitWholeBalance());

    cut = 0;
    for (const auto& land : before) {
        // It was live before the balancing, so its absence from mergedIds now means that the
        // balancing cut it.
        if (probe.mergedIds().count(land.first) == 0) {
            ++cut;
            continue;
        }
        // An uncut split land must neither lose area nor gain any from a cut neighbour.
        EXPECT_DOUBLE_EQ(Algorithm::GeometryAlgorithm::cacGeometryArea(probe.geometries().at(land.first)),
                         land.second)
            << land.first;
    }
    LandUseTest::expectLiveLandsTileInput(probe, run.inputArea, 1e-6, 1e-6);
    std::vector<std::string> table = probe.ratioTable();
    table.push_back("calls:" + std::to_string(probe.splitAdjustCalls()));
    return table;
}

TEST(LandUseSplitBalanceRealDataTest, BalancingAlone)
{
    std::size_t cut = 0, live = 0;
    const std::vector<std::string> table = balanceRealRun(0, cut, live);
    EXPECT_GT(cut, 0u);
    for (const std::string& line : table)
        RecordProperty("ratio", line);
}

TEST(LandUseSplitBalanceRealDataTest, BalancingAfterTheSplitMerge)
{
    std::size_t cut = 0, live = 0;
    // The passes run first, so only the split lands they leave live can be cut here.
    const std::vector<std::string> table = balanceRealRun(LandUseProcessor::kMergeSmallLandSplit, cut, live);
    EXPECT_GT(cut, 0u);
    for (const std::string& line : table)
        RecordProperty("ratio", line);
}

#endif

} // namespace
