#pragma once

// The frame of an arc sorting and linking step over the arcs of line
// layers, with polygon and reference layers beside them: it holds a
// topology (not owned), a link distance, mode bits, the three layer sets
// and an entity index of arcs (a TopologyArcFilter it owns). The sorting
// and linking itself, and the meaning of the mode bits, are open: process
// only reports whether a topology is set.

#include <cstdint>
#include <memory>
#include <set>

namespace Vel {
namespace Algorithm {
class Topology;
} // namespace Algorithm

namespace RefineKernel {

class TopologyArcFilter;

class TopoArcSortLink {
public:
    TopoArcSortLink();
    TopoArcSortLink(const TopoArcSortLink&) = delete;
    TopoArcSortLink& operator=(const TopoArcSortLink&) = delete;
    // Resets and frees the entity index.
    ~TopoArcSortLink();

    static TopoArcSortLink* create();
    // Deletes the object and nulls the caller's pointer.
    static void destroy(TopoArcSortLink*& object);

    void setDistanceEpsilon(double epsilon) { m_distanceEpsilon = epsilon; }
    double getDistanceEpsilon() const { return m_distanceEpsilon; }
    void setModeStyle(std::uint64_t style) { m_modeStyle = style; }
    std::uint64_t getModeStyle() const { return m_modeStyle; }
    void addLineLayerID(int layerID) { m_lineLayerIDs.insert(layerID); }
    void addPolygonLayerID(int layerID) { m_polygonLayerIDs.insert(layerID); }
    void addRefLayerID(int layerID) { m_refLayerIDs.insert(layerID); }
    const std::set<int>& getLineLayerIDs() const { return m_lineLayerIDs; }
    const std::set<int>& getPolygonLayerIDs() const { return m_polygonLayerIDs; }
    const std::set<int>& getRefLayerIDs() const { return m_refLayerIDs; }
    void setTopology(Algorithm::Topology* topology) { m_topology = topology; }
    Algorithm::Topology* getTopology() const { return m_topology; }
    // The entity index, still owned by this object.
    TopologyArcFilter* getArcFilter() const { return m_arcFilter.get(); }

    // Empties the entity index and the three layer sets; the distance, the
    // mode bits and the topology stay.
    void reset();
    // True when a topology is set; nothing else happens.
    bool process();

private:
    struct FilterRelease {
        void operator()(TopologyArcFilter* filter) const;
    };

    double m_distanceEpsilon = 0.0;
    std::uint64_t m_modeStyle = 1;
    std::set<int> m_lineLayerIDs;
    std::set<int> m_polygonLayerIDs;
    std::set<int> m_refLayerIDs;
    Algorithm::Topology* m_topology = nullptr;
    std::unique_ptr<TopologyArcFilter, FilterRelease> m_arcFilter;
};

} // namespace RefineKernel
} // namespace Vel
