// Both passes on the Liechtenstein waterways: the Rhine and the canals are
// the source arcs, the streams and drains the result arcs. The source widths
// grow northwards, downstream along the Rhine (from 5 in the south to 50 in
// the north, taken at each arc's start and end node).

#include <HydroKernel/Level/RiverLevelUniqueValue.h>

#include "UniqueValueTestSupport.h"

#include <gtest/gtest.h>

#if defined(VEL_TEST_HAVE_SHAPELIB)
#include "support/ShapeLayerReader.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyParameters.h>
#include <RefineKernel/TopologyVerify/TopologyCheck.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace Vel {
namespace HydroKernel {
namespace {

using Algorithm::TopoArc;
using RiverLevelTest::TopologyPtr;

struct UniqueValueWaterways {
    TopologyPtr topology;
    RiverLevelUniqueValue::TopoArcVector sources;
    RiverLevelUniqueValue::TopoArcVector results;
    RiverLevelUniqueValue::DoubleVector from, to;
};

UniqueValueWaterways uniqueValueWaterwaysRead()
{
    UniqueValueWaterways out;
    KernelTest::ShapeLayerReader layer(KernelTest::sharedDataFolder("liechtenstein"), "waterways");
    if (!layer.isOpen())
        return out;
    out.topology.reset(Algorithm::Topology::createTopology());
    std::map<std::string, int> names{{"", -1}};
    std::set<int> sourceFeatures;
    for (int i = 0; i < layer.count(); ++i) {
        const std::string name = layer.text(i, "name");
        const std::string kind = layer.text(i, "waterway");
        if (kind == "riverbank")
            continue;
        if (kind == "river" || kind == "canal")
            sourceFeatures.insert(i);
        const int nameId = names.emplace(name, static_cast<int>(names.size())).first->second;
        for (const KernelTest::OwnedGeometry& line : layer.linesOf(i))
            out.topology->addGeometry(line.get(), i, 0, 0, nameId);
    }
    out.topology->dealNodeArcTopology(Algorithm::kStepsArcCleanup);
    double south = 1e300, north = -1e300;
    for (TopoArc* arc : out.topology->getTopoArcs())
        if (arc != nullptr)
            for (const auto& p : arc->getLineString()->getPoints()) {
                south = std::min(south, p.getY());
                north = std::max(north, p.getY());
            }
    for (TopoArc* arc : out.topology->getTopoArcs()) {
        if (arc == nullptr)
            continue;
        if (sourceFeatures.count(arc->getID()) == 0) {
            out.results.push_back(arc);
            continue;
        }
        out.sources.push_back(arc);
        auto widthAt = [&](const Algorithm::TopoNode* node) {
            return 5.0 + 45.0 * (node->getPoint().getY() - south) / (north - south);
        };
        out.from.push_back(widthAt(arc->getStartNode()));
        out.to.push_back(widthAt(arc->getEndNode()));
    }
    return out;
}

double uniqueValueTotalLength(const RiverLevelUniqueValue::TopoArcVector& arcs)
{
    double total = 0.0;
    for (const TopoArc* arc : arcs)
        total += arc->getLineString()->getLength();
    return total;
}

TEST(UniqueValueRealDataTest, RhineAndCanalsLevelledByWidthAndStreamsGivenWidths)
{
    UniqueValueWaterways waterways = uniqueValueWaterwaysRead();
    if (!waterways.topology)
        GTEST_SKIP() << "no Liechtenstein waterways";
    ASSERT_GT(waterways.sources.size(), 5u);
    ASSERT_GT(waterways.results.size(), 30u);
    const double sourceLength = uniqueValueTotalLength(waterways.sources);
    const std::vector<double> limits = {10, 20, 30, 40};

    RiverLevelUniqueValue level;
    for (double v : limits)
        level.addUniqueValue(v);
    for (std::uint64_t l : {1u, 2u, 3u, 4u, 5u})
        level.addUniqueLevel(l);
    level.setIsLinkExport(true);
    level.setTopology(waterways.topology.get());
    level.setSrsArcs(waterways.sources);
    level.setFromWidths(waterways.from);
    level.setToWidths(waterways.to);
    ASSERT_TRUE(level.process());

    const auto& arcs = level.getSrsArcs();
    ASSERT_GT(arcs.size(), waterways.sources.size()) << "some arcs grow across a limit";
    EXPECT_NEAR(uniqueValueTotalLength(arcs), sourceLength, 1e-9 * sourceLength);
    std::size_t unnamed = 0;
    for (std::size_t i = 0; i < arcs.size(); ++i) {
        const double a = level.getFromWidths()[i];
        const double b = level.getToWidths()[i];
        const double mean = (a + b) * 0.5;
        const std::uint64_t expected =
            1 + static_cast<std::uint64_t>(std::count_if(limits.begin(), limits.end(), [&](double v) { return v < mean; }));
        if (arcs[i]->getNameID() == -1) {
            EXPECT_EQ(arcs[i]->getAttribute(), 0u) << "an unnamed arc keeps its attribute";
            ++unnamed;
        } else {
            EXPECT_EQ(arcs[i]->getAttribute(), expected) << "arc " << i;
        }
        if (level.getBrokenArcs().count(arcs[i]) != 0) {
            for (double v : limits)
                EXPECT_FALSE(a < v && v < b) << "piece " << i << " crosses " << v;
        }
    }
    EXPECT_LT(unnamed, arcs.size() / 2);
    RefineKernel::TopologyCheck check;
    check.setTopology(waterways.topology.get());
    EXPECT_TRUE(check.getTopoCheckResult()) << check.getDiagnostics();

    // The width pass over the streams and drains, from the pieces' widths.
    RiverLevelUniqueValue widths;
    widths.setModeStyle(1);
    widths.setMinWidth(0.5);
    RiverLevelUniqueValue::TopoArcVector sources = level.getSrsArcs();
    RiverLevelUniqueValue::DoubleVector from = level.getFromWidths();
    RiverLevelUniqueValue::DoubleVector to = level.getToWidths();
    widths.setTopology(waterways.topology.get());
    widths.setSrsArcs(sources);
    widths.setResArcs(waterways.results);
    widths.setFromWidths(from);
    widths.setToWidths(to);
    ASSERT_TRUE(widths.process());
    RiverLevelUniqueValue::TopoArcVector mapped;
    RiverLevelUniqueValue::DoubleVector pairs;
    widths.getMapArcWidth(mapped, pairs);
    const std::set<const TopoArc*> sourceSet(sources.begin(), sources.end());
    std::size_t reached = 0;
    for (std::size_t i = 0; i < mapped.size(); ++i) {
        if (sourceSet.count(mapped[i]) != 0)
            continue;
        ++reached;
        EXPECT_LE(pairs[2 * i], pairs[2 * i + 1]) << "upstream width above the downstream one";
        EXPECT_GE(pairs[2 * i], 0.5);
    }
    EXPECT_GT(reached, waterways.results.size() / 2) << reached << " of " << waterways.results.size();
}

} // namespace
} // namespace HydroKernel
} // namespace Vel
#endif
