#pragma once

// Missions 74 and 79: the line network of target layers cleaned against
// optional reference layers in one topology. Short loops, isolated arcs and
// dangles are removed, main arcs removed by extension or by the area of
// their net polygons, dangling arcs extended to nearby arcs or to the
// nearest point of one, nodes fitted, and the target layers written back.
//
// Layer ids: the target stores first (0 to T-1), the reference stores after
// them. The static buildTopology and outputTargetResult are the line
// topology builder other operators share: layer id = position in the store
// list given, the returned topology is the caller's, outputTargetResult
// answers the arc builder's verdict.
//
// Stores are the caller's; the topology (built or handed in) is owned.
// Failures answer false with the reason in StoreCore::LastError; nothing is
// printed.

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <StoreCore/StoreCoreVectorT.h>

#include <cstdint>
#include <memory>

namespace Vel {
namespace Algorithm {
class Topology;
}
namespace StoreCore {
class DataStore;
}

namespace CartoKernel {

class LineSelectNormal {
public:
    typedef StoreCore::StoreCoreVectorT<StoreCore::DataStore*> StoreList;

    LineSelectNormal();
    ~LineSelectNormal();
    // One owner of the topology.
    LineSelectNormal(const LineSelectNormal&) = delete;
    LineSelectNormal& operator=(const LineSelectNormal&) = delete;

    static LineSelectNormal* create();
    // Null is fine; clears the pointer.
    static void destroy(LineSelectNormal*& op);

    // Null stores are passed over.
    void addReferenceDataStore(StoreCore::DataStore* store);
    void addReferenceDataStore(StoreList& stores);
    void addTargetDataStore(StoreCore::DataStore* store);
    void addTargetDataStore(StoreList& stores);

    void setFuzzyTolerance(double value) { m_fuzzyTolerance = value; }
    double getFuzzyTolerance() const { return m_fuzzyTolerance; }
    void setIntersectTolerance(double value) { m_intersectTolerance = value; }
    double getIntersectTolerance() const { return m_intersectTolerance; }
    void setRedundancyVertexTolerance(double value) { m_redundancyVertexTolerance = value; }
    double getRedundancyVertexTolerance() const { return m_redundancyVertexTolerance; }
    void setIslandPureArcTorlerence(double value) { m_islandPureArcTolerance = value; }
    double getIslandPureArcTorlerence() const { return m_islandPureArcTolerance; }
    void setIslandLinkArcTorlerence(double value) { m_islandLinkArcTolerance = value; }
    double getIslandLinkArcTorlerence() const { return m_islandLinkArcTolerance; }
    void setAloneArcTorlerence(double value) { m_aloneArcTolerance = value; }
    double getAloneArcTorlerence() const { return m_aloneArcTolerance; }
    void setBrokenArcTorlerence(double value) { m_brokenArcTolerance = value; }
    double getBrokenArcTorlerence() const { return m_brokenArcTolerance; }
    void setLinkArcStyle(unsigned char value) { m_linkArcStyle = value; }
    void setMemeoryLinkFIDs(bool value) { m_memoryLinkFIDs = value; }
    void setMainIDNormalize(bool value) { m_mainIDNormalize = value; }
    void setRestuctEntity(bool value) { m_restructEntity = value; }
    void setTopoProcessType(int value) { m_topoProcessType = value; }

    // The topology is owned from then on (the one held before is released).
    void setTopology(Algorithm::Topology* topology);
    Algorithm::Topology* getTopology() const { return m_topology.get(); }
    const Algorithm::AlgorithmVectorT<int>& getReferenceLayerIDs() const { return m_referenceLayerIds; }

    // Targets then references; without stores the topology becomes null.
    void buildTopology(bool buildPolygons);

    // Each removes the arcs of its kind no longer than its tolerance until
    // none goes and answers how many went; a tolerance of 0 or less removes
    // nothing. The pure-island and alone removals always merge pseudo nodes.
    int removeIslandPureArc(bool mergePseudoNodes);
    int removeIslandLinkArc(bool mergePseudoNodes);
    int removeAloneArc(bool mergePseudoNodes);
    int removeBrokenArc(bool mergePseudoNodes);

    // Dangles of reference layers are never extended.
    void extendArc(double distance);
    // Free ends moved onto the nearest point of a nearby arc closer than the
    // distance, unless the straight move crosses a segment.
    void extendArcOfNearestPoint(double distance);
    void fittingNode(double distance);

    // The targets rebuilt from their arcs into the result stores (target i
    // into result i).
    bool outputTargetResult(StoreList& results);

    // ---- The shared line topology builder ----------------------------------

    // A new topology of the stores (layer id = list position), cleaned by
    // the process type's steps; null for an empty list. The caller owns it.
    static Algorithm::Topology* buildTopology(const StoreList& stores, double fuzzyTolerance,
                                              double intersectionEpsilon, double redundancyVertexTolerance,
                                              bool buildPolygons, unsigned char linkArcStyle, bool memoryLinkFIDs,
                                              bool mainIDNormalize, int processType);
    // Closed and isolated arcs no longer than the length; 0 for null.
    static int removeArc_Island_Alone(Algorithm::Topology* topology, double length, bool mergePseudoNodes);
    static int removeTopoArc_Main_ByExtention(Algorithm::Topology* topology, double maxLength,
                                              double angleTolerance, bool mergePseudoNodes);
    static int removeTopoArc_Main_ByNetPolygonArea(Algorithm::Topology* topology, double maxArea,
                                                   double angleTolerance, bool onlyWithoutExtention,
                                                   bool mergePseudoNodes);
    static int removeTreeArc(Algorithm::Topology* topology, double maxDistance, double maxLength,
                             bool mergePseudoNodes);
    static void extendArc(Algorithm::Topology* topology, double distance);
    static void extendArc(Algorithm::Topology* topology, double distance,
                          Algorithm::AlgorithmVectorT<int>& excludedLayerIds);
    static void fittingNode(Algorithm::Topology* topology, double distance);
    // Source i rebuilt from the topology into result i; false, writing
    // nothing, without a topology or results or when the lists differ in
    // size, else the arc builder's verdict.
    static bool outputTargetResult(Algorithm::Topology* topology, StoreList& results, StoreList& sources);

private:
    struct TopologyRelease {
        void operator()(Algorithm::Topology* topology) const;
    };

    void ensureTopology();

    std::unique_ptr<Algorithm::Topology, TopologyRelease> m_topology;
    StoreList m_references;
    StoreList m_targets;
    double m_fuzzyTolerance = 0.0001;
    double m_intersectTolerance = 1e-9;
    double m_redundancyVertexTolerance = 0.0;
    double m_islandPureArcTolerance = 0.0;
    double m_islandLinkArcTolerance = 0.0;
    double m_aloneArcTolerance = 0.0;
    double m_brokenArcTolerance = 0.0;
    unsigned char m_linkArcStyle = 3;
    bool m_memoryLinkFIDs = false;
    bool m_mainIDNormalize = false;
    bool m_restructEntity = true;
    int m_topoProcessType = 63;
    Algorithm::AlgorithmVectorT<int> m_referenceLayerIds;
};

} // namespace CartoKernel
} // namespace Vel
