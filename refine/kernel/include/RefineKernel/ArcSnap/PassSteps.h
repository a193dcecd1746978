#pragma once

// What the processing loops of the doubtful-position family do between two
// passes: the clean-up that re-nodes the topology after vertices moved, and
// the bound that ends a loop whose passes stop making progress.

#include <cstddef>
#include <cstdint>
#include <string>

namespace Vel {
namespace Algorithm {
class Topology;
} // namespace Algorithm

namespace RefineKernel {
namespace ArcSnap {

// The tolerances and link-arc style a processor hands to the topology
// before each clean-up.
struct CleanUpSettings {
    double fuzzyTolerance = 0.0;
    double intersectionEpsilon = 0.0;
    double redundancyVertexTolerance = 0.0;
    unsigned char linkArcStyle = 7;
    // The re-noding enters every arc and node into the topology's indexes
    // one at a time, as before the build that follows packed them once: the
    // same topology, kept to compare the two.
    bool entersOneByOne = false;
};

void handSettingsToTopology(Algorithm::Topology& topology, const CleanUpSettings& settings);
// Hands the settings over, then rebuilds every node from the arcs' ends
// (normalize, which drops the faces) and runs the build steps named by
// `steps` (dealNodeArcTopology) in their order. The steps hold the arc
// intersection step: the re-noded arcs are its input.
void cleanUpTopology(Algorithm::Topology& topology, const CleanUpSettings& settings, std::uint16_t steps);
// The re-noding of a clean-up alone, for a caller that runs the build steps
// (with the arc intersection step) itself right after.
void renodeForCleanUp(Algorithm::Topology& topology, const CleanUpSettings& settings);

// The bound of a loop of detection passes: a loop ends when a detection
// finds nothing, when two passes in a row find no fewer positions than the
// pass before (a unit that snaps back and forth), or after maxPasses passes.
class PassBound {
public:
    explicit PassBound(int maxPasses) : m_maxPasses(maxPasses) {}

    void start()
    {
        m_passes = 0;
        m_withoutFewer = 0;
    }
    void countPass() { ++m_passes; }
    int passes() const { return m_passes; }
    int maxPasses() const { return m_maxPasses; }
    // After a pass that started from `before` positions and whose detection
    // found `found`: whether another pass may follow. False when a bound
    // stops the loop, with the reason in `error`, led by `what` (the name of
    // the loop's positions).
    bool mayFollow(std::size_t before, std::size_t found, const char* what, std::string& error);

private:
    int m_maxPasses;
    int m_passes = 0;
    int m_withoutFewer = 0;
};

} // namespace ArcSnap
} // namespace RefineKernel
} // namespace Vel
