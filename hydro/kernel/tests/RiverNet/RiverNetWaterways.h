#pragma once

// The Liechtenstein waterways read for the river network tests as one
// layer, every line its own feature, names numbered in order of first use
// (the empty name 0).

#if defined(VEL_TEST_HAVE_SHAPELIB)
#include "RiverNetTestSupport.h"
#include "support/ShapeLayerReader.h"

#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyParameters.h>

#include <map>
#include <string>

namespace Vel {
namespace HydroKernel {
namespace RiverNetTest {

// Null when the data is missing.
inline TopologyPtr readNamedWaterways()
{
    KernelTest::ShapeLayerReader layer(KernelTest::sharedDataFolder("liechtenstein"), "waterways");
    if (!layer.isOpen())
        return TopologyPtr();
    TopologyPtr topology(Algorithm::Topology::createTopology());
    std::map<std::string, int> names{{"", 0}};
    for (int i = 0; i < layer.count(); ++i) {
        const int nameId = names.emplace(layer.text(i, "name"), static_cast<int>(names.size())).first->second;
        for (const KernelTest::OwnedGeometry& line : layer.linesOf(i))
            topology->addGeometry(line.get(), i, 0, 0, nameId);
    }
    topology->dealNodeArcTopology(Algorithm::kStepsArcCleanup);
    return topology;
}

} // namespace RiverNetTest
} // namespace HydroKernel
} // namespace Vel
#endif
