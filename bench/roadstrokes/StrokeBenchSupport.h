#pragma once

// What the stroke benchmarks share: topologies made once per key (a grid
// of the key's size, or the Liechtenstein roads as line linking builds
// them for a negative key), names set back between runs, medians.

#include "support/LinkedRoads.h"

#include <RefineKernel/RoadNetwork/RoadNetworkProcessor.h>

#include "../common/StreetGrid.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>

#include <algorithm>
#include <cstddef>
#include <map>
#include <vector>

namespace StrokeBench {

// The grid is made by grid(key) the first time the key is asked for; null
// when the roads are not available.
template <class Grid>
Vel::Algorithm::Topology* cached(int key, Grid grid)
{
    static std::map<int, BenchGrid::TopologyPtr> topologies;
    BenchGrid::TopologyPtr& slot = topologies[key];
    if (!slot) {
        if (key < 0) {
            slot.reset(Vel::Algorithm::Topology::createTopology());
            if (!Vel::KernelTest::addLinkedRoads(*slot))
                slot.reset();
        } else {
            slot = grid(key);
        }
    }
    return slot.get();
}

// A run's names are the next run's input (link mode 1 prefers a same-name
// arc): every run starts from none.
inline void clearNames(Vel::Algorithm::Topology* topology)
{
    for (Vel::Algorithm::TopoArc* arc : topology->getTopoArcs()) {
        arc->setNameID(-1);
        arc->getSharedNameIDs().clear();
    }
}

// The processor as line linking runs it: link mode 1, angle 0.3, near-by
// buffer 10, maximum-angle linking.
inline void setUpAsLineLinking(Vel::RefineKernel::RoadNetworkProcessor& processor, Vel::Algorithm::Topology* topology)
{
    processor.setLineTopology(topology);
    processor.setLinkMode(1);
    processor.setAngleEpsilon(0.3);
    processor.setNodeNearByBuffer(10.0);
    processor.setResMaxAngleLink(true);
}

inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n == 0 ? 0.0 : n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

} // namespace StrokeBench
