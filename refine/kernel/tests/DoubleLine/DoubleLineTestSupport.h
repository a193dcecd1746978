#ifndef VEL_REFINEKERNEL_TESTS_DOUBLELINETESTSUPPORT_H
#define VEL_REFINEKERNEL_TESTS_DOUBLELINETESTSUPPORT_H

// Double-line fixtures: the road-shape fixture's small networks, a probe
// that opens the recognition's records, and readings of its groups.

#include <RefineKernel/DoubleLine/DoubleLineRecognize.h>

#include "../RoadShape/RoadShapeTestSupport.h"

#include <Algorithm/topology/TopoArc.h>

#include <algorithm>
#include <set>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace DoubleLineTest {

using RoadShapeTest::RoadFixture;
using RoadShapeTest::XY;

struct RecognizeProbe : DoubleLineRecognize {
    using DoubleLineRecognize::connectDoubleLine;
    using DoubleLineRecognize::connectProcess;
    using DoubleLineRecognize::lineDistance;
    using DoubleLineRecognize::LinkLines;
    using DoubleLineRecognize::m_examinedNameIDs;
    using DoubleLineRecognize::m_filterLayerIDs;
    using DoubleLineRecognize::m_restrictLayerIDs;
    using DoubleLineRecognize::m_searchedArcs;
    using DoubleLineRecognize::SideArcs;
};

inline DoubleLineRecognize::ArcList arcList(const std::vector<Algorithm::TopoArc*>& arcs)
{
    DoubleLineRecognize::ArcList out;
    for (Algorithm::TopoArc* arc : arcs)
        out.push_back(arc);
    return out;
}

// The recognition's usual settings in these tests.
inline void pairSettings(DoubleLineRecognize& r, double distance = 2.0, double angle = 0.1)
{
    r.setDistanceEpsilon(distance);
    r.setAngleEpsilon(angle);
}

// The index of the group holding the arc; the group count when none does.
inline std::size_t groupOf(const DoubleLineRecognize& r, const Algorithm::TopoArc* arc)
{
    const DoubleLineRecognize::GroupList& groups = r.getResTopoArcGroup();
    for (std::size_t g = 0; g < groups.size(); ++g)
        for (const DoubleLineRecognize::Chain& chain : groups[g])
            if (std::find(chain.begin(), chain.end(), arc) != chain.end())
                return g;
    return groups.size();
}

// The group's chains as sets, for comparisons that ignore chain order.
inline std::set<std::set<const Algorithm::TopoArc*> > chainSets(const DoubleLineRecognize::ChainList& chains)
{
    std::set<std::set<const Algorithm::TopoArc*> > out;
    for (const DoubleLineRecognize::Chain& chain : chains)
        out.insert(std::set<const Algorithm::TopoArc*>(chain.begin(), chain.end()));
    return out;
}

} // namespace DoubleLineTest
} // namespace RefineKernel
} // namespace Vel

#endif
