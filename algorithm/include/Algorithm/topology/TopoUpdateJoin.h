#pragma once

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

#include <vector>

namespace Vel {
namespace Algorithm {

class Topology;
class TopoArc;
class NetPolygon;
class IslandPolygon;

class TopoUpdateJoin {
public:
    // Remembers the first record's new entities; call before the second update.
    TopoUpdateJoin(Topology* topology, const TopoUpdateInfo& first);
    TopoUpdateJoin(const TopoUpdateJoin&) = delete;
    TopoUpdateJoin& operator=(const TopoUpdateJoin&) = delete;

    // The joined record, each list in creation order.
    TopoUpdateInfo join(const TopoUpdateInfo& second) const;

private:
    template <class T>
    struct Remembered {
        T* entity;
        Geometries::Envelope envelope;
    };

    Topology* m_topology;
    TopoUpdateInfo m_first;
    std::vector<Remembered<TopoArc> > m_addedArcs;
    std::vector<Remembered<TopoArc> > m_changedArcs;
    std::vector<Remembered<NetPolygon> > m_addedPolygons;
    std::vector<Remembered<IslandPolygon> > m_addedIslands;
};

} // namespace Algorithm
} // namespace Vel
