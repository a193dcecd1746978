#ifndef VEL_REFINEKERNEL_ROADMESHDENSITYSELECT_H
#define VEL_REFINEKERNEL_ROADMESHDENSITYSELECT_H

// Thins a road network held in a planar topology by the density of its
// meshes, in place. A mesh is a face; its density is the length of its
// arcs over its area, so small meshes are dense. Each pass measures every
// mesh and visits them from the densest down to meshDensity; for each it
// lists the roads on the mesh's boundary (named roads, or in chain mode the
// pseudo-node chains), drops those that must stay, ranks the rest and
// removes the first one, whole or in part, so that the mesh merges with its
// neighbour. A merged mesh that is still dense enough is visited later in
// the same pass. Passes repeat until one removes nothing. The roads a
// removal joins at new pseudo nodes take one name: every arc of the other
// names takes the longest road's.
//
// Calling order: create; setLineTopology; addRestrictLayerID for each
// restricting layer (the layer IDs its arcs carry); the setters; process;
// read the topology; reset before the object runs again (reset also
// forgets the restricting layers); destroy.
//
// The class never owns the topology or its entities; it owns its arc index
// and length cache, rebuilt at the start of every pass. Copies are not
// made: a copy would share the owned arc index.

#include <RefineKernel/RoadShape/RoadFaceQueue.h>
#include <RefineKernel/RoadShape/RoadShapeMeasures.h>

#include <cstdint>
#include <memory>
#include <set>

namespace Vel {
namespace Algorithm {
class Topology;
} // namespace Algorithm

namespace RefineKernel {

class TopologyArcFilter;
class StrokeEndFamily;

class RoadMeshDensitySelect {
public:
    // The record of a mesh: density (truncated toward zero to seven
    // decimals), minimum x and minimum y of its envelope.
    typedef RoadMeshOrderKey SortNetPolygonInfo;
    // The meshes of a pass in visiting order: the densest first, then the
    // greatest minimum x, then the greatest minimum y.
    typedef RoadMeshQueue MeshList;

    // The bits of endStrokeControlType.
    // The listed roads are pseudo-node chains, not named roads; the broken
    // set, restricting-layer and stroke-end tests are skipped and the chosen
    // arcs go unchanged.
    static constexpr std::uint64_t kChainMode = 0x01;
    // A road longer than strokeLength (when above 0) stays.
    static constexpr std::uint64_t kBoundRoadLength = 0x02;
    // A candidate straighter than endStrokeCurvity (when strictly between 0
    // and 1) stays; also read by the extent decision.
    static constexpr std::uint64_t kBoundCurvity = 0x04;
    // A road with a side branch inside stays.
    static constexpr std::uint64_t kBranchFreeOnly = 0x08;
    // Read by the extent decision only, like kBoundCurvity there.
    static constexpr std::uint64_t kCurvityInExtent = 0x10;
    // Extent decision: a road that goes on beyond the mesh stays whole.
    static constexpr std::uint64_t kKeepRoadRunningOn = 0x20;
    // A road that runs straight on through one of its ends stays.
    static constexpr std::uint64_t kNoStraightEnd = 0x40;
    // A candidate whose share on the mesh is below endStrokeLengthRatio
    // (when above 0) stays; the share order ranks, outside chain mode.
    static constexpr std::uint64_t kBoundMeshShare = 0x80;
    // endStrokeSortType: the touch order ranks the candidates.
    static constexpr unsigned char kSortByTouch = 0x01;
    // dealMeshStyle: the roads around a merged mesh stay for the rest of the
    // pass.
    static constexpr unsigned char kFreezeAroundMerged = 0x01;

    RoadMeshDensitySelect();
    ~RoadMeshDensitySelect();
    RoadMeshDensitySelect(const RoadMeshDensitySelect&) = delete;
    RoadMeshDensitySelect& operator=(const RoadMeshDensitySelect&) = delete;

    static RoadMeshDensitySelect* create();
    // Deletes the object and nulls the pointer; null is ignored.
    static void destroy(RoadMeshDensitySelect*& select);

    // ---- Parameters (stored unchanged, never checked) -----------------------

    void setLineTopology(Algorithm::Topology* topology) { m_lineTopology = topology; }
    Algorithm::Topology* getTopology() const { return m_lineTopology; }
    void setPreserveTopology(bool preserve) { m_preserveTopology = preserve; }
    void setIsProcessByStroke(bool byStroke) { m_isProcessByStroke = byStroke; }
    void setLinkArcLength(double length) { m_linkArcLength = length; }
    void setLinkArcLength2(double length) { m_linkArcLength2 = length; }
    void setStrokeLength(double length) { m_strokeLength = length; }
    void setEndStrokeCurvity(double curvity) { m_endStrokeCurvity = curvity; }
    void setEndStrokeLengthRatio(double ratio) { m_endStrokeLengthRatio = ratio; }
    void setEndStrokeControlType(std::uint64_t type) { m_endStrokeControlType = type; }
    void setEndStrokeSortType(unsigned char type) { m_endStrokeSortType = type; }
    void setAngleEpsilon(double epsilon) { m_angleEpsilon = epsilon; }
    void setMeshDensity(double density) { m_meshDensity = density; }
    void setDealMeshStyle(unsigned char style) { m_dealMeshStyle = style; }
    // Outside chain mode a road with an arc on the layer stays; kept once.
    void addRestrictLayerID(int layerId) { m_restrictLayerIDs.insert(layerId); }

    // Runs passes until one removes nothing; true in every case, also
    // without a topology.
    bool process();
    // Prepares a pass (the arc index filled by name and layer, the length
    // cache rebuilt) and files every face of the topology into meshes under
    // its record, among the entries meshes already holds (a face already
    // waiting keeps its entry). False without a topology, for a topology
    // without faces, or when meshes is still empty.
    bool getMesh(MeshList& meshes);
    // Thins the meshes from the densest down to meshDensity, each removal
    // kept current in the list; emptied by the call. With style bit
    // kFreezeAroundMerged the roads around each merged mesh go into
    // frozenArcs and stay for the rest of the call. True when any arc was
    // removed.
    bool dealMesh(MeshList& meshes, RoadArcSet& frozenArcs, unsigned char style);

    // Empties the arc index, the length cache and the restricting layers;
    // the topology and every parameter stay.
    void reset();

protected:
    StrokeEndFamily strokeEndFamily() const;

    // Fields, in the order of the class's data layout.
    Algorithm::Topology* m_lineTopology = nullptr;
    std::unique_ptr<TopologyArcFilter> m_arcFilter;
    bool m_preserveTopology = true;
    bool m_isProcessByStroke = false;
    double m_linkArcLength = 0.0;
    double m_linkArcLength2 = 0.0;
    double m_strokeLength = 0.0;
    double m_endStrokeCurvity = 0.5;
    double m_endStrokeLengthRatio = 0.0;
    std::uint64_t m_endStrokeControlType = kChainMode;
    unsigned char m_endStrokeSortType = 0;
    RoadArcLengths m_arcLengths;
    std::set<int> m_restrictLayerIDs;
    double m_angleEpsilon = 0.87;
    double m_meshDensity = 0.25;
    unsigned char m_dealMeshStyle = 0;

private:
    class MeshPass;
};

} // namespace RefineKernel
} // namespace Vel

#endif
