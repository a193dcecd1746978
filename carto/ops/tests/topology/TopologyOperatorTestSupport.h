#pragma once

// Fixtures of the topology operator tests: the overlay's topology operator
// fixtures (a private provider folder, layers from WKT, saved topologies,
// GEOS checks) plus the files a debug dump leaves and the ids of a layer.

#include "../../../../overlay/tests/topoops/TopoOpsTestSupport.h"

#ifdef VEL_TEST_HAVE_TOPOLOGY_CHECK
#include <RefineKernel/TopologyVerify/TopologyCheck.h>
#endif

#include <filesystem>
#include <string>
#include <vector>

namespace CartoTopologyTests {

using namespace TopoOpsTests;

// The names of the files in the folder that begin with the prefix, sorted.
inline std::vector<std::string> filesStartingWith(const std::string& folder, const std::string& prefix)
{
    std::vector<std::string> names;
    if (!std::filesystem::exists(folder))
        return names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.compare(0, prefix.size(), prefix) == 0)
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A topology with arcs that passes the refinement kernel's consistency
// check (when the tests link it).
inline void expectTopologyConsistent(Algorithm::Topology* topology, const char* what)
{
    ASSERT_NE(topology, nullptr) << what;
    EXPECT_GT(topology->getTopoArcsSize(), 0u) << what;
#ifdef VEL_TEST_HAVE_TOPOLOGY_CHECK
    RefineKernel::TopologyCheck check;
    check.setTopology(topology);
    check.setOutPutInfoFlag(true);
    EXPECT_TRUE(check.getTopoCheckResult()) << what << ": " << check.getDiagnostics();
#endif
}

// Every feature id of the store, ascending.
inline std::vector<int> featureIdsOf(DataStore* store)
{
    StoreCoreVectorT<int> ids = store->CriteriaQuery(nullptr, nullptr, SpatialOperations_Intersects);
    std::vector<int> sorted(ids.begin(), ids.end());
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

} // namespace CartoTopologyTests
