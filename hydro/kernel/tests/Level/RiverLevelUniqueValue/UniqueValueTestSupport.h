#pragma once

// A probe that opens the unique-value level object's members to its tests,
// and small helpers over the river topologies of the river level tests.

#include <HydroKernel/Level/RiverLevelUniqueValue.h>

#include "../RiverLevel/RiverLevelTestSupport.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>

#include <algorithm>
#include <vector>

namespace Vel {
namespace HydroKernel {
namespace UniqueValueTest {

class UniqueValueProbe : public RiverLevelUniqueValue {
public:
    UniqueValueProbe() = default;
    explicit UniqueValueProbe(const RiverLevelUniqueValue& other) : RiverLevelUniqueValue(other) {}

    using RiverLevelUniqueValue::m_arcFilter;
    using RiverLevelUniqueValue::m_brokenArcs;
    using RiverLevelUniqueValue::m_isLinkExport;
    using RiverLevelUniqueValue::m_isNonLinearofMainRiverGradient;
    using RiverLevelUniqueValue::m_mainRiverInfo;
    using RiverLevelUniqueValue::m_mapArcWidth;
    using RiverLevelUniqueValue::m_mapNodeWidth;
    using RiverLevelUniqueValue::m_minWidth;
    using RiverLevelUniqueValue::m_resArcSet;
    using RiverLevelUniqueValue::m_resArcs;
    using RiverLevelUniqueValue::m_uniqueLevels;
    using RiverLevelUniqueValue::m_uniqueValues;
    using RiverLevelUniqueValue::m_walkedArcs;
};

// Whether the arc is among the topology's live arcs.
inline bool uniqueValueArcLives(Algorithm::Topology& topology, const Algorithm::TopoArc* arc)
{
    const auto& arcs = topology.getTopoArcs();
    return std::find(arcs.begin(), arcs.end(), arc) != arcs.end();
}

inline RiverLevelUniqueValue::TopoArcVector uniqueValueArcsOf(const std::vector<Algorithm::TopoArc*>& arcs)
{
    RiverLevelUniqueValue::TopoArcVector out;
    for (Algorithm::TopoArc* arc : arcs)
        out.push_back(arc);
    return out;
}

inline RiverLevelUniqueValue::DoubleVector uniqueValueWidthsOf(const std::vector<double>& widths)
{
    RiverLevelUniqueValue::DoubleVector out;
    for (double w : widths)
        out.push_back(w);
    return out;
}

} // namespace UniqueValueTest
} // namespace HydroKernel
} // namespace Vel
