// The back-shape processor: creation and the sweep driver.

#include <RefineKernel/RoadShape/RoadBackShapeProcessor.h>

#include <Algorithm/topology/Topology.h>

namespace Vel {
namespace RefineKernel {

RoadBackShapeProcessor* RoadBackShapeProcessor::create()
{
    return new RoadBackShapeProcessor();
}

void RoadBackShapeProcessor::destroy(RoadBackShapeProcessor*& processor)
{
    delete processor;
    processor = nullptr;
}

bool RoadBackShapeProcessor::process()
{
    if (m_lineTopology == nullptr)
        return false;
    if ((m_backMode & ~kBuiltModes) != 0)
        return false;
    // Once, before the sweeps; what it removed does not decide whether a
    // sweep follows.
    if ((m_backMode & kRestrictMode128) != 0)
        dealbqShape128();
    // Each sweep that changes something removes at least one arc, so the
    // sweeps end within the topology's arc count.
    const std::uint8_t steps[] = {kBackArcMode1, kBackArcMode2, kBackArcMode4};
    bool changed = true;
    while (changed) {
        changed = false;
        for (std::uint8_t step : steps)
            if ((m_backMode & step) != 0 && process(step))
                changed = true;
    }
    return true;
}

void RoadBackShapeProcessor::classifyShape()
{
    if (m_lineTopology == nullptr || m_lineTopology->getTopoArcsSize() == 0)
        return;
    refillArcFilterByNameID();
}

} // namespace RefineKernel
} // namespace Vel
