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
    // The caller may have edited the topology since the index was filled.
    // Within the sweeps every removal takes its arcs out of the index and
    // the name repair files the arcs it renames under their new roads,
    // which leaves the roads as a refill would file them: on a large
    // network the refills were a third of the sweeps' work.
    m_arcIndexCurrent = false;
    m_arcIndexRefillOwed = false;
    m_keepArcIndex = !m_refillArcIndexEveryPass;
    m_sweeping = true;
    m_facesByAreaCurrent = false;
    // Once, before the sweeps; what it removed does not decide whether a
    // sweep follows.
    if ((m_backMode & kRestrictMode128) != 0)
        dealbqShape128();
    // Every step of a sweep runs whatever the earlier ones did. A step that
    // reports a change removed at least one arc, so the sweeps end within
    // the topology's arc count.
    const std::uint8_t steps[] = {kRingMode, kBackArcMode1, kBackArcMode2, kBackArcMode4,
                                  kFaceMode8, kFaceMode16, kRoadEndMode32};
    bool changed = true;
    while (changed) {
        changed = false;
        for (std::uint8_t step : steps)
            if ((m_backMode & step) != 0 && runStep(step))
                changed = true;
    }
    m_keepArcIndex = false;
    m_sweeping = false;
    m_facesByAreaCurrent = false;
    m_facesByArea.clear();
    m_facesByArea.shrink_to_fit();
    return true;
}

bool RoadBackShapeProcessor::runStep(std::uint8_t step)
{
    bool removed = false;
    switch (step) {
    case kRingMode:
        removed = dealRing();
        break;
    case kFaceMode8:
    case kFaceMode16:
        removed = dealbqShape(step);
        break;
    case kRoadEndMode32:
        removed = dealbqShape32();
        break;
    default:
        removed = process(step);
        break;
    }
    // A step that reports no change left the topology as it found it.
    if (removed)
        m_facesByAreaCurrent = false;
    return removed;
}

void RoadBackShapeProcessor::classifyShape()
{
    if (m_lineTopology == nullptr || m_lineTopology->getTopoArcsSize() == 0)
        return;
    refillArcFilterByNameID();
}

} // namespace RefineKernel
} // namespace Vel
