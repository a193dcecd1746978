#pragma once

// The canal repair: canals and ditches drawn as two banks whose ends stop
// short of the next piece. Each group of dangling ends (searchNeighborNode)
// is linked by how its ends share arcs: ends on arcs of their own bank to
// bank, the two ends of one open arc closed into a ring when they face each
// other, a U-shaped canal end (both bank ends of one arc, pointing the same
// way) with the open end of the next piece pairwise (processMode7). There
// are no pro-mode passes, no extension of lone ends and no short-arc
// removal. A link through the crossing of two parallel lines is not made.

#include <RefineKernel/EntityRepair/PowerLineGeoRepair.h>

namespace Vel {
namespace RefineKernel {

class CanalGeoRepair : public PowerLineGeoRepair {
public:
    static CanalGeoRepair* create();
    static void destroy(CanalGeoRepair*& repair);

    CanalGeoRepair();
    CanalGeoRepair(const CanalGeoRepair& other);
    CanalGeoRepair& operator=(const CanalGeoRepair& other);
    ~CanalGeoRepair() override;

    // Does nothing.
    void reset() override;
    // processDoubleLineConnnect.
    void process() override;

    // Links the groups of dangling ends and commits the links as clones.
    void processDoubleLineConnnect();

protected:
    // Links a group in which every end has its own arc.
    void processDoubleNoCommonArc(const DanglePairVector& pairs, TopoNodeSet& visited);
};

} // namespace RefineKernel
} // namespace Vel
