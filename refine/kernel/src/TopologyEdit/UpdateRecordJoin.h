#ifndef VEL_REFINEKERNEL_UPDATERECORDJOIN_H
#define VEL_REFINEKERNEL_UPDATERECORDJOIN_H

// Joins the records of two updates run one after the other on the same
// topology, the first not yet post-processed, into one record that a single
// Topology::updateArcPostProcess completes.
//
// Removed: what either update removed (still allocated until the
// post-processing). New: what either made, less what the second removed,
// and less what the second deleted outright without listing it. The
// entities the first record names as new are therefore remembered with
// their envelopes before the second update runs, and are kept only when the
// topology's index still finds them there afterwards; a deleted entity is
// never followed.

#include <Algorithm/topology/TopoUpdateInfo.h>
#include <Geometries/Envelope.h>

#include <unordered_map>
#include <vector>

namespace Vel {
namespace Algorithm {
class Topology;
class TopoArc;
class NetPolygon;
class IslandPolygon;
} // namespace Algorithm

namespace RefineKernel {

class UpdateRecordJoin {
public:
    // Remembers the first record's new entities; call before the second update.
    UpdateRecordJoin(Algorithm::Topology* topology, const Algorithm::TopoUpdateInfo& first);
    UpdateRecordJoin(const UpdateRecordJoin&) = delete;
    UpdateRecordJoin& operator=(const UpdateRecordJoin&) = delete;

    Algorithm::TopoUpdateInfo join(const Algorithm::TopoUpdateInfo& second) const;

private:
    template <class T>
    struct Remembered {
        T* entity;
        Geometries::Envelope envelope;
    };

    Algorithm::Topology* m_topology;
    Algorithm::TopoUpdateInfo m_first;
    std::vector<Remembered<Algorithm::TopoArc> > m_addedArcs;
    std::vector<Remembered<Algorithm::TopoArc> > m_changedArcs;
    std::vector<Remembered<Algorithm::NetPolygon> > m_addedPolygons;
    std::vector<Remembered<Algorithm::IslandPolygon> > m_addedIslands;
};

} // namespace RefineKernel
} // namespace Vel

#endif
