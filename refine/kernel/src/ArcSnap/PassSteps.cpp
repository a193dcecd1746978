/*
 * Prepares a topology for one clean-up and decides whether a loop of passes may go on.
 * cleanUpTopology hands over the tolerances before renoding, so that nodes and later steps work
 * with the same settings, and only then runs the steps the caller picked. The bound judges a pass
 * by the positions found before and after it.
 */
#include <RefineKernel/ArcSnap/PassSteps.h>

#include <Algorithm/topology/Topology.h>

namespace Vel {
namespace RefineKernel {
namespace ArcSnap {

void handSettingsToTopology(Algorithm::Topology& topology, const CleanUpSettings& settings)
{
    topology.setFuzzyTolerance(settings.fuzzyTolerance);
    topology.setIntersectionEpsilon(settings.intersectionEpsilon);
    topology.setRedundancyVertexTolerance(settings.redundancyVertexTolerance);
    topology.setLinkArcStyle(settings.linkArcStyle);
}

void cleanUpTopology(Algorithm::Topology& topology, const CleanUpSettings& settings, std::uint16_t steps)
{
    handSettingsToTopology(topology, settings);
    renodeForCleanUp(topology, settings);
    topology.dealNodeArcTopology(steps);
}

void renodeForCleanUp(Algorithm::Topology& topology, const CleanUpSettings& settings)
{
    if (settings.entersOneByOne)
        topology.normalize();
    else
        topology.normalizeAsBuildInput();
}

bool PassBound::mayFollow(std::size_t before, std::size_t found, const char* what, std::string& error)
{
    if (found == 0)
        return true;
    // Only passes in a row count: 5, 5, 6 positions stop the loop at the second pass, while 5, 5,
    // 4 sets the counter back to zero.
    m_withoutFewer = found >= before ? m_withoutFewer + 1 : 0;
    if (m_withoutFewer >= 2) {
        error = std::string(what) + ": stopped after " + std::to_string(m_passes) +
            " passes, two passes in a row left no fewer positions (" + std::to_string(found) + " left)";
        return false;
    }
    if (m_passes >= m_maxPasses) {
        error = std::string(what) + ": stopped at the bound of " + std::to_string(m_maxPasses) + " passes with " +
            std::to_string(found) + " positions left";
        return false;
    }
    return true;
}

} // namespace ArcSnap
} // namespace RefineKernel
} // namespace Vel
