#pragma once

// Mission 90: the roads of an interchange thinned in one topology. Short
// loops, isolated arcs and dangles go first, then overpass chains shorter
// than their tolerance, overpass runs that cross a main road away from
// their own ends, every auxiliary road and main roads running beside other
// roads; long dangles are extended and nodes fitted, and each kind is
// written back into its own result layers.
//
// Layer ids: the overpass stores first (0 to O-1), then the main, auxiliary
// and other roads in that order. The topology is built with the shared line
// topology builder (LineSelectNormal) and owned, whether built or handed in.
// Failures answer false with the reason in StoreCore::LastError; nothing is
// printed.

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <StoreCore/StoreCoreVectorT.h>

#include <memory>

namespace Vel {
namespace Algorithm {
class Topology;
}
namespace StoreCore {
class DataStore;
}

namespace CartoKernel {

class OverpassRoadSelect {
public:
    typedef StoreCore::StoreCoreVectorT<StoreCore::DataStore*> StoreList;

    OverpassRoadSelect();
    ~OverpassRoadSelect();
    // One owner of the topology: a copy would release it a second time.
    OverpassRoadSelect(const OverpassRoadSelect&) = delete;
    OverpassRoadSelect& operator=(const OverpassRoadSelect&) = delete;

    static OverpassRoadSelect* create();
    // Null is fine; clears the pointer.
    static void destroy(OverpassRoadSelect*& op);

    // Null stores are passed over.
    void addOverpassRoad(StoreCore::DataStore* store);
    void addMainRoad(StoreCore::DataStore* store);
    void addAuxiliaryRoad(StoreCore::DataStore* store);
    void addOtherRoad(StoreCore::DataStore* store);

    // Each empties its list first; false for an empty vector, else the
    // non-null stores are taken and the answer is true.
    bool setOutputOverpassRoads(StoreList& stores);
    bool setOutputMainRoads(StoreList& stores);
    bool setOutputAuxiliaryRoads(StoreList& stores);
    bool setOutputOtherRoads(StoreList& stores);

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
    // Kept for the caller; no pass reads it.
    void setMainLineLength(double value) { m_mainLineLength = value; }
    double getMainLineLength() const { return m_mainLineLength; }
    void setOverpassLineTorlerence(double value) { m_overpassLineTolerance = value; }
    double getOverpassLineTorlerence() const { return m_overpassLineTolerance; }
    void setIntersectMainLineTolerence(double value) { m_intersectMainLineTolerance = value; }
    double getIntersectMainLineTolerence() const { return m_intersectMainLineTolerance; }
    void setTopoArcNodeFittingTolerence(double value) { m_nodeFittingTolerance = value; }
    double getTopoArcNodeFittingTolerence() const { return m_nodeFittingTolerance; }
    void setTopoArcLineExtendTolerence(double value) { m_lineExtendTolerance = value; }
    double getTopoArcLineExtendTolerence() const { return m_lineExtendTolerance; }
    void setParallelDisTolerence(double value) { m_parallelDistanceTolerance = value; }
    double getParallelDisTolerence() const { return m_parallelDistanceTolerance; }
    void setParallelPercentTolerence(double value) { m_parallelPercentTolerance = value; }
    double getParallelPercentTolerence() const { return m_parallelPercentTolerance; }
    // Radians: an arc continues another where they bend by at most this.
    void setAngleLimit(double value) { m_angleLimit = value; }
    double getAngleLimit() const { return m_angleLimit; }
    void setDeletePsudoNode(bool value) { m_deletePseudoNode = value; }
    bool getDeletePsudoNode() const { return m_deletePseudoNode; }
    // Owned from then on (the one held before is released).
    void setTopology(Algorithm::Topology* topology);
    Algorithm::Topology* getTopology() const { return m_topology.get(); }

    // Every pass in order, their answers ignored; always true.
    bool dealSelect();
    // Each kind rebuilt from its arcs into its result layers. False, writing
    // nothing, without a topology or when a kind has fewer result layers
    // than inputs; else the arc builder's verdict.
    bool output();

    // The passes, public so that each can be run alone. A pass builds the
    // topology (with polygons) when there is none.
    bool dealGeneralLine(bool mergePseudoNodes);
    bool dealOverpassExtendLine();
    bool dealIntersectLine();
    bool dealAuxiliaryLine();
    bool dealParallelLine();

private:
    struct TopologyRelease {
        void operator()(Algorithm::Topology* topology) const;
    };

    void buildTopology(bool buildPolygons);
    void ensureTopology();
    bool overpassPassesApply() const;
    bool isOverpassLayer(int layerId) const;
    bool isMainLayer(int layerId) const;
    bool isAuxiliaryLayer(int layerId) const;

    std::unique_ptr<Algorithm::Topology, TopologyRelease> m_topology;
    StoreList m_overpassRoads;
    StoreList m_mainRoads;
    StoreList m_auxiliaryRoads;
    StoreList m_otherRoads;
    StoreList m_outputOverpassRoads;
    StoreList m_outputMainRoads;
    StoreList m_outputAuxiliaryRoads;
    StoreList m_outputOtherRoads;
    double m_fuzzyTolerance = 0.0001;
    double m_intersectTolerance = 1e-9;
    double m_redundancyVertexTolerance = 0.0;
    double m_islandPureArcTolerance = 0.0;
    double m_islandLinkArcTolerance = 0.0;
    double m_aloneArcTolerance = 0.0;
    double m_brokenArcTolerance = 0.0;
    double m_mainLineLength = 0.0;
    double m_overpassLineTolerance = 0.0;
    double m_intersectMainLineTolerance = 0.0;
    double m_nodeFittingTolerance = 0.0;
    double m_lineExtendTolerance = 0.0;
    double m_parallelDistanceTolerance = 0.0;
    double m_parallelPercentTolerance = 0.0;
    double m_angleLimit = 0.0;
    bool m_deletePseudoNode = true;
};

} // namespace CartoKernel
} // namespace Vel
