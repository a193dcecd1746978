#ifndef VEL_REFINEKERNEL_ROADATTRIBUTELINK_H
#define VEL_REFINEKERNEL_ROADATTRIBUTELINK_H

// Road attributes made consistent along a road of a road topology.
//
// The arcs of one road name (one name id, whatever their layer) can come
// from features of different classifications. Every source feature
// (layer id, feature id) has two ranks, given through setArcInfoMap: the
// grade rank (the position of its classification among the configured
// ones) and the name rank. An arc is looked up by its own layer id and id.
//
// process2 (absorption): within each name the arcs are grouped by their
// rank pair. A group that lies on no restricted layer and whose total
// length is at most lengthEpsilon (inclusive) takes the identity and
// attributes of a neighbouring arc of the same name, chosen by rank: a
// neighbour of the group's own grade rank first (the longest group among
// them), else the nearest rank, the larger on a tie; among three or more
// candidates without the own rank, the largest rank below and the largest
// above the own one are weighed. Shortest groups go first (equal totals by
// the creation order of their first arc), and a group that took the arcs of
// a shorter one carries them along when it is absorbed in turn. process2
// changes arc properties only: no geometry, no arc count.
//
// process (gap linking): the arcs of each name are split into strokes
// (connected runs of the name); from each loose end a walk goes straight on
// (within angleEpsilon of straight at every node) through arcs of other
// names, and when it reaches the loose end of another stroke of the name
// the arcs it walked over take the properties of the stroke arc where it
// started. Then every arc that is not such a linked gap arc is removed
// from the topology: that is the mode's purpose, it leaves the links alone.
// The link results hold, for each link, a detached copy of its source arc
// (owned by this object, gone at reset and destroy) and the arcs that carry
// the gap in the topology (the survivors where the removal joined gap arcs
// at nodes left with two spokes).
//
// Ties are broken by the arcs' and nodes' creation serials, so runs repeat.
// The object owns its arc filter and its copies; it is not copied.

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Algorithm/topology/TopoSerial.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace Vel {
namespace Algorithm {
class TopoArc;
class TopoNode;
class Topology;
} // namespace Algorithm

namespace RefineKernel {

class TopologyArcFilter;

class RoadAttributeLink {
public:
    typedef Algorithm::AlgorithmVectorT<Algorithm::TopoArc*> TopoArcVector;
    typedef Algorithm::AlgorithmVectorT<TopoArcVector> TopoArcVectorList;
    typedef Algorithm::TopoSerialSet<Algorithm::TopoArc> ArcSet;
    typedef Algorithm::TopoSerialSet<Algorithm::TopoNode> NodeSet;

    // (layer id, feature id).
    typedef std::pair<int, int> FeatureKey;
    struct ArcRanks {
        std::uint64_t gradeRank = 0;
        std::uint64_t nameRank = 0;
    };
    typedef std::map<FeatureKey, ArcRanks> ArcInfoMap;

    RoadAttributeLink();
    ~RoadAttributeLink();
    RoadAttributeLink(const RoadAttributeLink&) = delete;
    RoadAttributeLink& operator=(const RoadAttributeLink&) = delete;

    static RoadAttributeLink* create();
    // Releases the results and the filter, deletes the object and clears
    // the pointer; null is fine.
    static void destroy(RoadAttributeLink*& object);

    void setTopology(Algorithm::Topology* topology) { m_topology = topology; }
    Algorithm::Topology* getTopology() const { return m_topology; }
    // Arcs of these layers (own layer or a common or linked feature's) take
    // no part.
    void addRestrictLayerID(int layerId) { m_restrictLayerIDs.insert(layerId); }
    const std::set<int>& getRestrictLayerIDs() const { return m_restrictLayerIDs; }
    // Largest deviation from straight (radians) of a gap walk; default pi/4.
    void setAngleEpsilon(double value) { m_angleEpsilon = value; }
    double getAngleEpsilon() const { return m_angleEpsilon; }
    // Largest total length (inclusive) of an absorbed group; default 0.
    void setLengthEpsilon(double value) { m_lengthEpsilon = value; }
    double getLengthEpsilon() const { return m_lengthEpsilon; }

    // The ranks of each source feature, by position: nothing unless the four
    // lists are non-empty and of one size. A feature already present keeps
    // its first ranks.
    void setArcInfoMap(const Algorithm::AlgorithmVectorT<int>& layerIds, const Algorithm::AlgorithmVectorT<int>& featureIds,
                       const Algorithm::AlgorithmVectorT<unsigned long long>& gradeRanks,
                       const Algorithm::AlgorithmVectorT<unsigned long long>& nameRanks);
    const ArcInfoMap& getArcInfoMap() const { return m_arcInfoMap; }

    // Absorption of short rank groups (see the top); nothing without a
    // topology.
    void process2();
    // Gap linking of the strokes of each name (see the top); nothing without
    // a topology. The results add to those of earlier runs until reset.
    void process();

    // Appends the link results: a copy of each link's source arc and, at the
    // same position, the arcs that carry its gap.
    void getLinkResult(TopoArcVector& arcs, TopoArcVectorList& strokes) const;

    // Empties the link results (destroying the copies) and the arc filter;
    // the topology, the restricted layers, the tolerances and the ranks stay.
    void reset();

    // Absorption within the arcs of one name: true when some group could
    // be absorbed (the loop ran), false for fewer than two arcs or rank
    // groups, or no short group.
    bool searchLinkArc(const TopoArcVector& arcs, const std::set<int>& restricted, double maxLength,
                       const ArcInfoMap& info);

private:
    struct FilterRelease {
        void operator()(TopologyArcFilter* filter) const;
    };

    // Whether the arc lies on a restricted layer: its own layer or the layer
    // of any of its common or linked features.
    bool isRestricted(const Algorithm::TopoArc* arc, const std::set<int>& restricted) const;
    bool isRestricted(const Algorithm::TopoArc* arc) const { return isRestricted(arc, m_restrictLayerIDs); }
    bool touchesRestricted(const Algorithm::TopoNode* node) const;

    // Collects the stroke of the group that holds start: the arcs of the
    // group connected to it through arcs of its name id.
    void cacMainRiver(Algorithm::TopoArc* start, TopoArcVector& out, ArcSet& used, const ArcSet& group);
    // Walks from node straight on past start; reached gets the stroke end
    // the walk ends at, when it ends at one.
    void cacLinkStroke(Algorithm::TopoArc* start, Algorithm::TopoNode* node, TopoArcVector& out, ArcSet& used,
                       NodeSet& pending, const NodeSet& inner, double angle,
                       std::vector<Algorithm::TopoNode*>& reached);
    // Where a gap arc of the results was: its creation serial and its first
    // segment, which a pseudo-node join keeps vertex for vertex in the arc
    // that takes it in.
    struct GapProbe {
        std::uint64_t serial;
        double x0, y0, x1, y1;
    };
    static GapProbe probeOf(const Algorithm::TopoArc* arc);
    // After the removal of process: every gap arc of the results (of this
    // run and earlier ones) still in the topology is kept, one that a join
    // absorbed is replaced by the arc that took it in, and one that is gone
    // is dropped. The probes are read instead of the arcs, which may be
    // freed.
    void followGapArcs();
    void clearLinkResults();

    Algorithm::Topology* m_topology = nullptr;
    std::set<int> m_restrictLayerIDs;
    double m_angleEpsilon;
    double m_lengthEpsilon = 0;
    // Detached copies of the source arcs, owned; parallel to the strokes.
    TopoArcVector m_linkResultArcs;
    TopoArcVectorList m_linkResultStrokes;
    std::vector<std::vector<GapProbe> > m_strokeProbes;
    ArcInfoMap m_arcInfoMap;
    std::unique_ptr<TopologyArcFilter, FilterRelease> m_arcFilter;
};

} // namespace RefineKernel
} // namespace Vel

#endif
