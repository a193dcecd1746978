#pragma once

// Linear entities (power lines, canals, roads, contours) that were cut into
// pieces repaired and written whole: a topology of the source layers is
// repaired by the entity repairer the data mode names, and the features are
// rebuilt from the repaired arcs into the result layers (result i for
// source i). With name fields the repair runs entity by entity, an entity
// being the arcs of one name in one layer, each on a standardized topology
// of its own.
//
// Layers are the caller's. Failures answer false with the reason in
// StoreCore::LastError; nothing is printed.

#include <RefineOps/Frame/TopologyOperatorFrame.h>

#include <StoreCore/StoreCoreVectorT.h>

#include <map>
#include <string>
#include <vector>

namespace Vel {
namespace Algorithm {
class Topology;
}
namespace StoreCore {
class DataStore;
}

namespace RefineOps {

class DataEntityRepair {
public:
    // Which repairer runs; other values write the topology unrepaired.
    enum ProDataMode : int {
        ProDataPowerLine = 0,
        ProDataCanal = 1,
        ProDataRoad = 2,
        ProDataContour = 4,
    };
    using StoreList = StoreCore::StoreCoreVectorT<StoreCore::DataStore*>;
    using ElevationMap = std::map<int, double>;

    static DataEntityRepair* create();
    static void destroy(DataEntityRepair*& repair);

    DataEntityRepair() = default;
    ~DataEntityRepair() = default;
    DataEntityRepair(const DataEntityRepair&) = delete;
    DataEntityRepair& operator=(const DataEntityRepair&) = delete;

    // These append, a null store included.
    void addSourceLayer(StoreCore::DataStore* store) { m_sourceLayers.push_back(store); }
    void addResultLayer(StoreCore::DataStore* store) { m_resultLayers.push_back(store); }
    // These replace the lists.
    void setSourceLayers(const StoreList& layers) { m_sourceLayers = layers; }
    void setResultLayers(const StoreList& layers) { m_resultLayers = layers; }
    // These append the entries to the caller's list.
    void getSourceLayers(StoreList& out) const;
    void getResultLayers(StoreList& out) const;

    // Handed to the topology build.
    void setFuzzyTolerance(double value);
    void setIntersectionEpsilon(double value);
    void setRedundancyVertexTolerance(double value);

    void setProDataMode(ProDataMode mode) { m_proDataMode = mode; }
    ProDataMode getProDataMode() const { return static_cast<ProDataMode>(m_proDataMode); }
    void setProMode(int mode) { m_proMode = mode; }
    int getProMode() const { return m_proMode; }
    void setConnectDisEpsilon(double value) { m_connectDisEpsilon = value; }
    double getConnectDisEpsilon() const { return m_connectDisEpsilon; }
    void setCollinearAngleEpsilon(double value) { m_collinearAngleEpsilon = value; }
    void setCollinearLineDisEpsilon(double value) { m_collinearLineDisEpsilon = value; }
    void setShortArcLengthEpsilon(double value) { m_shortArcLengthEpsilon = value; }
    double getShortArcLengthEpsilon() const { return m_shortArcLengthEpsilon; }
    void setTurnAngleEpsilon(double value) { m_turnAngleEpsilon = value; }
    void setTurnLengthEpsilon(double value) { m_turnLengthEpsilon = value; }
    void setTurnLengthRatioEpsilon(double value) { m_turnLengthRatioEpsilon = value; }
    void setContourInterval(double value) { m_contourInterval = value; }
    // One map a contour layer, in layer order.
    void addElevationInfos(const ElevationMap& infos) { m_elevationInfos.push_back(infos); }
    void setElevationInfos(const std::vector<ElevationMap>& infos) { m_elevationInfos = infos; }
    // A null or empty name is ignored.
    void addNameField(const char* utf8Name);

    // False without source or result layers, without a topology, or when a
    // write fails (entity by entity: when any entity's write fails).
    bool process();

    // The topology of the latest run (the whole network, repaired when no
    // name fields are set); null before a run.
    Algorithm::Topology* getTopology() const { return m_frame.getTopology(); }

    // Empties the topology, both layer lists, the elevation infos and the
    // name fields; the settings stay.
    void reset();

private:
    void repairTopology(Algorithm::Topology* topology) const;
    bool writeTopology(Algorithm::Topology* topology);

    StoreList m_sourceLayers;
    StoreList m_resultLayers;
    TopologyOperatorFrame m_frame;
    int m_proDataMode = ProDataPowerLine;
    int m_proMode = 0;
    double m_connectDisEpsilon = 0;
    double m_collinearAngleEpsilon = 3.14159265358979323846 / 18.0;
    double m_collinearLineDisEpsilon = 0;
    double m_shortArcLengthEpsilon = 0;
    double m_turnAngleEpsilon = 3.14159265358979323846 / 2.0 * 0.667;
    double m_turnLengthEpsilon = 15.0;
    // Kept as the missions have always had it, a hair above 1/3.
    double m_turnLengthRatioEpsilon = 0.333333334;
    std::vector<ElevationMap> m_elevationInfos;
    double m_contourInterval = 100.0;
    std::vector<std::string> m_nameFields;
};

} // namespace RefineOps
} // namespace Vel
