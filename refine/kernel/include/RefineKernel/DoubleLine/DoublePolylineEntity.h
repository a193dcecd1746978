#ifndef VEL_REFINEKERNEL_DOUBLEPOLYLINEENTITY_H
#define VEL_REFINEKERNEL_DOUBLEPOLYLINEENTITY_H

// Closes the open ends of double lines so that they bound areas.
//
// The two banks of a double line end as dangling arcs. Where two dangling
// ends lie within distanceEpsilon of each other (a square round the end)
// and their arcs end in directions less than angleEpsilon apart, as the
// banks of one double line do, a closing arc joins them, the longest arcs'
// ends first. In cut mode an end that found no partner is joined to the
// nearest point, within distanceEpsilon, of an arc that runs along its end
// direction (either way). The closing arcs (layer and id -1) are inserted
// through the topology's incremental update, so its faces then include the
// closed areas.
//
// angleEpsilon is 0 until it is set: nothing closes. Each process starts
// from empty working sets, so a second run on the same object sees only the
// ends still open; reset empties them too. The topology is not owned.

#include <Algorithm/index/RTree.h>

#include <cstdint>
#include <unordered_set>
#include <utility>
#include <vector>

#include <Algorithm/topology/TopoSerial.h>

namespace Vel {
namespace Geometries {
class Point;
} // namespace Geometries
namespace Algorithm {
class Topology;
class TopoArc;
class TopoNode;
} // namespace Algorithm

namespace RefineKernel {

class DoublePolylineEntity {
public:
    DoublePolylineEntity() = default;
    ~DoublePolylineEntity() = default;
    DoublePolylineEntity(const DoublePolylineEntity&) = delete;
    DoublePolylineEntity& operator=(const DoublePolylineEntity&) = delete;

    static DoublePolylineEntity* create();
    // Deletes the object and clears the pointer; null is fine.
    static void destroy(DoublePolylineEntity*& object);

    // Empties the working sets, lists and trees; parameters and topology
    // stay.
    void reset();

    void setTopology(Algorithm::Topology* topology) { m_topology = topology; }
    Algorithm::Topology* getTopology() const { return m_topology; }
    // Reach round a dangling end, data units.
    void setDistanceEpsilon(double value) { m_distanceEpsilon = value; }
    // Largest angle, radians, between the end directions of partner ends,
    // or between an end direction and its cut arc (either way).
    void setAngleEpsilon(double value) { m_angleEpsilon = value; }
    void isCutMode(bool value) { m_cutMode = value; }
    // Stored only.
    void setFuzzyTolerance(double value) { m_fuzzyTolerance = value; }
    void setIntersectionEpsilon(double value) { m_intersectionEpsilon = value; }
    void setRedundancyVertexTolerance(double value) { m_redundancyVertexTolerance = value; }
    // The link-arc style the driver builds the topology with; not read here.
    void setLinkArcStyle(unsigned char style) { m_linkArcStyle = style; }
    unsigned char getLinkArcStyle() const { return m_linkArcStyle; }

    // reset, then the four steps below in order. Nothing without a
    // topology.
    void process();

    // Indexes the dangling nodes.
    void buildSingleNodeTree();
    // Indexes the arcs of a layer (closing arcs, layer -1, are left out).
    void buildArcTree();
    // Lists the arcs with a dangling end, longest first.
    void searchSingleArc();
    // Closes pairs of partner ends.
    void entitySingleArc();
    // In cut mode, joins the ends left open to the arcs along them.
    void entityCutArc();

private:
    // The arc of a dangling node not closed yet, with the search box round
    // the node; null otherwise.
    const Algorithm::TopoArc* openEnd(const Algorithm::TopoNode* node, double low[2], double high[2]) const;
    bool cacEntityNode(Algorithm::TopoNode* node, Algorithm::TopoNode*& partner);
    bool cacEntityPoint(Algorithm::TopoNode* node, Geometries::Point& point);
    void creatNewArc(const Geometries::Point& from, const Geometries::Point& to, Algorithm::TopoArc*& arc) const;
    bool cacNearestPoint(const Geometries::Point& point, const Algorithm::TopoArc* arc, Geometries::Point& nearest) const;
    void insertArcs(std::vector<Algorithm::TopoArc*>& arcs);

    double m_distanceEpsilon = 0.0;
    double m_angleEpsilon = 0.0;
    bool m_cutMode = false;
    double m_fuzzyTolerance = 0.0;
    double m_intersectionEpsilon = 0.0;
    double m_redundancyVertexTolerance = 0.0;
    Algorithm::Topology* m_topology = nullptr;
    unsigned char m_linkArcStyle = 7;

    // Compared by identity only: a closed end's node may be merged away by
    // the update that closes it, and is never looked at again.
    std::unordered_set<const Algorithm::TopoNode*> m_linkedNodes;
    std::vector<std::pair<Algorithm::TopoArc*, double> > m_singleArcs;
    std::vector<Algorithm::TopoNode*> m_singleNodes;
    Algorithm::TopoSerialSet<Algorithm::TopoNode> m_singleNodeSet;
    Algorithm::RTree<std::uint64_t> m_singleNodeTree;
    Algorithm::RTree<Algorithm::TopoArc*> m_arcTree;
};

} // namespace RefineKernel
} // namespace Vel

#endif
