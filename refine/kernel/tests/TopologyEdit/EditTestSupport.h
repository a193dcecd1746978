#ifndef VEL_REFINEKERNEL_TESTS_EDITTESTSUPPORT_H
#define VEL_REFINEKERNEL_TESTS_EDITTESTSUPPORT_H

// Completing an edit in the tests: the record is passed to the topology's
// post-processing, then the verifiers judge the result.

#include "../TopologyVerify/VerifyTestSupport.h"

#include <RefineKernel/TopologyVerify/TopologyCheck.h>

#include <Algorithm/topology/TopoUpdateInfo.h>

#include <gtest/gtest.h>

namespace Vel {
namespace RefineKernel {
namespace TestSupport {

// Post-processes the record, then checks that the topology is consistent
// and refers to nothing the record removed (the record's pointers are
// compared only, never followed).
inline testing::AssertionResult completeEdit(Algorithm::Topology& topology, Algorithm::TopoUpdateInfo& info)
{
    Algorithm::TopoUpdateInfo listed(info);
    topology.updateArcPostProcess(info);
    TopologyCheck check;
    check.setTopology(&topology);
    check.setOutPutInfoFlag(true);
    if (!check.getTopoCheckResult())
        return testing::AssertionFailure() << "inconsistent topology: " << check.getDiagnostics();
    if (!check.getInfoCheckResult(listed))
        return testing::AssertionFailure() << "the topology still refers to a removed entity";
    return testing::AssertionSuccess();
}

// The arcs of the topology lying entirely within the envelope.
inline std::size_t arcsWithin(Algorithm::Topology& topology, const Geometries::Envelope& envelope)
{
    std::size_t count = 0;
    for (Algorithm::TopoArc* arc : topology.searchTopoArcs(envelope)) {
        const Geometries::Envelope e = arc->getEnvelope();
        if (e.getMinX() >= envelope.getMinX() && e.getMaxX() <= envelope.getMaxX() &&
            e.getMinY() >= envelope.getMinY() && e.getMaxY() <= envelope.getMaxY())
            ++count;
    }
    return count;
}

// Whether two consecutive vertices of the arc's line are equal.
inline bool hasDoubledVertex(const Algorithm::TopoArc* arc)
{
    const Geometries::LineString* line = arc->getLineString();
    for (std::uint64_t i = 0; i + 1 < line->getPointsCount(); ++i)
        if (line->getPoint(i) == line->getPoint(i + 1))
            return true;
    return false;
}

} // namespace TestSupport
} // namespace RefineKernel
} // namespace Vel

#endif
