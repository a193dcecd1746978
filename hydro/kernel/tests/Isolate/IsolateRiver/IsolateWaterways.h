#pragma once

// The Liechtenstein waterways read for the isolated-river tests as two
// source layers: the Rhine, its riverbanks and the canals (the restrict
// layer) and the streams, drains and ditches. Unnamed lines get name ID -1.

#if defined(VEL_TEST_HAVE_SHAPELIB)
#include "support/ShapeLayerReader.h"

#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyParameters.h>

#include <map>
#include <memory>
#include <string>

namespace Vel {
namespace HydroKernel {
namespace IsolateTest {

constexpr int kWaterwayStreams = 0;
constexpr int kWaterwayRestrict = 1;

struct TopologyRelease {
    void operator()(Algorithm::Topology* t) const { Algorithm::Topology::destroyTopology(t); }
};
typedef std::unique_ptr<Algorithm::Topology, TopologyRelease> TopologyPtr;

// Null when the data is missing.
inline TopologyPtr readWaterways()
{
    KernelTest::ShapeLayerReader layer(KernelTest::sharedDataFolder("liechtenstein"), "waterways");
    if (!layer.isOpen())
        return nullptr;
    TopologyPtr topology(Algorithm::Topology::createTopology());
    std::map<std::string, int> names;
    for (int i = 0; i < layer.count(); ++i) {
        const std::string kind = layer.text(i, "waterway");
        int layerId = -1;
        if (kind == "river" || kind == "riverbank" || kind == "canal")
            layerId = kWaterwayRestrict;
        else if (kind == "stream" || kind == "drain" || kind == "ditch")
            layerId = kWaterwayStreams;
        if (layerId < 0)
            continue;
        const std::string name = layer.text(i, "name");
        int nameId = -1;
        if (!name.empty())
            nameId = names.emplace(name, static_cast<int>(names.size())).first->second;
        for (const KernelTest::OwnedGeometry& line : layer.linesOf(i))
            topology->addGeometry(line.get(), i, layerId, 0, nameId);
    }
    topology->dealNodeArcTopology(Algorithm::kStepsArcCleanup);
    return topology;
}

} // namespace IsolateTest
} // namespace HydroKernel
} // namespace Vel
#endif
