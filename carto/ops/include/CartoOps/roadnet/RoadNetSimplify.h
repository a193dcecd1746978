#pragma once

// Missions 0 and 3: a road network thinned for a smaller scale. The road
// layers (or only their features meeting the districts and their buffer)
// are read into one planar topology, the road network selector deletes
// isolated, dangling, island and back-bone arcs in place with one parameter
// record per district and a default record, and the surviving arcs are
// written back into result stores, optionally clipped at the districts.
// Arcs serving points of interest are kept; deleted arcs can be written
// into stores of their own.
//
// Layer id = position of the road store in the order added. District
// records made from a district layer before the build are kept and
// partitioned once the topology exists; the default record always reaches
// the selector.
//
// Calling order: create, the district settings, addRoadDataStore per road
// layer, POI stores, cacRoadNetSimplifyParas or addRoadNetSimplifyPara,
// removed-arc stores, simplify layer ids, tolerances and flags,
// buildRoadTopology, dealRoadNetSelection, exportResultRoadData,
// getRemovedDataStores, destroy.
//
// Stores are the caller's; the builder, the selector, the POI index and the
// district geometries are owned. Failures answer false with the reason in
// StoreCore::LastError; nothing is printed.

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Geometries/GeoVectorT.h>
#include <StoreCore/StoreCoreVectorT.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Vel {
namespace Algorithm {
class Topology;
}
namespace Geometries {
class Envelope;
class Geometry;
}
namespace StoreCore {
class DataStore;
}
namespace OverlayOps {
class DataSpatialCheck;
}

namespace CartoKernel {

class RoadNetSimplifier;
class RoadNetSimplifyPara;

class RoadNetSimplify {
public:
    typedef StoreCore::StoreCoreVectorT<StoreCore::DataStore*> StoreList;
    typedef StoreCore::StoreCoreVectorT<int> FidList;

    RoadNetSimplify();
    ~RoadNetSimplify();
    // One owner of the builder, the selector and the POI index.
    RoadNetSimplify(const RoadNetSimplify&) = delete;
    RoadNetSimplify& operator=(const RoadNetSimplify&) = delete;

    static RoadNetSimplify* create();
    // Null is fine; clears the pointer.
    static void destroy(RoadNetSimplify*& op);

    // Forgets the stores, layer ids, names, POI filters, districts, records
    // and the topology; tolerances and flags stay.
    void reset();

    // ---- Layers and ids -------------------------------------------------------

    void addRoadDataStore(StoreCore::DataStore* store);
    void addTesselationDataStore(StoreCore::DataStore* store);
    void addPOIDataStore(StoreCore::DataStore* store);
    void addPOIDataStoreFilter(StoreCore::DataStore* store, const FidList& fids);
    void addRemovedDataStore(StoreCore::DataStore* store);
    StoreList& getRemovedDataStores() { return m_removedStores; }
    void setSimplifyLayerIDs(const Algorithm::AlgorithmVectorT<int>& layerIds);
    const Algorithm::AlgorithmVectorT<int>& getSimplifyLayerIDs() const { return m_simplifyLayerIds; }
    void setRestrictLayerIDs(const Algorithm::AlgorithmVectorT<int>& layerIds);
    const Algorithm::AlgorithmVectorT<int>& getRestrictLayerIDs() const { return m_restrictLayerIds; }
    void addNameFields(const char* name);

    // ---- Districts --------------------------------------------------------------

    // Null is ignored; take false stores a clone.
    void addRoadNetFilter(Geometries::Geometry* geometry, bool take);
    void addRoadNetFilter(const Geometries::Envelope& envelope);
    // The geometries of the listed features (read for their geometry only).
    void addRoadNetFilter(StoreCore::DataStore* store, const FidList& fids);
    void setFilterDistrictBuffer(double value) { m_districtBuffer = value; }
    void setClipDistrict(bool value) { m_clipDistrict = value; }

    // ---- Settings -----------------------------------------------------------------

    void setFuzzyTolerance(double value) { m_fuzzyTolerance = value; }
    double getFuzzyTolerance() const { return m_fuzzyTolerance; }
    void setIntersectTolerance(double value) { m_intersectTolerance = value; }
    double getIntersectTolerance() const { return m_intersectTolerance; }
    void setRedundancyVertexTolerance(double value) { m_redundancyVertexTolerance = value; }
    double getRedundancyVertexTolerance() const { return m_redundancyVertexTolerance; }
    void setLinkArcStyle(unsigned char value) { m_linkArcStyle = value; }
    void setMemeoryLinkFIDs(bool value) { m_memoryLinkFIDs = value; }
    void setMainIDNormalize(bool value) { m_mainIDNormalize = value; }
    void setOutputAll(bool value) { m_outputAll = value; }
    bool getOutputAll() const { return m_outputAll; }
    void setRestructEntity(bool value) { m_restructEntity = value; }
    void setPOIBuffer(double value) { m_poiBuffer = value; }
    void setPOIRelateArcLength(double value) { m_poiRelateArcLength = value; }
    void setStrokeLength(double value) { m_strokeLength = value; }
    void setRecordRemovedArcs(bool value) { m_recordRemovedArcs = value; }
    void setRemovePsudoNode(bool value);
    void setImportTopoConnectionString(const char* text);
    void setExportTopoConnectionString(const char* text);

    // ---- The selector -------------------------------------------------------------

    // The topology goes to the selector (a clone of it unless useDirectly);
    // the operator owns the clone, the caller keeps a topology used directly.
    void setTopology(Algorithm::Topology* topology, bool useDirectly);
    Algorithm::Topology* getTopology() const;
    // take false: the selector keeps a copy.
    void addRoadNetSimplifyPara(RoadNetSimplifyPara* record, bool take);
    std::uint64_t getRoadNetSimplifyParaCount() const;
    RoadNetSimplifyPara* getRoadNetSimplifyPara(std::uint64_t index);
    const RoadNetSimplifyPara* getRoadNetSimplifyPara(std::uint64_t index) const;
    RoadNetSimplifier* getSimplifier() const { return m_simplifier.get(); }

    // ---- Steps ----------------------------------------------------------------------

    // Nothing while the selector holds a topology.
    void buildRoadTopology();
    // District records from the parameter text of the first listed field
    // ("dangle,isolation,back bone flags,dangle,isolation,back bone
    // tolerances"); the default record alone when no listed field exists.
    void cacRoadNetSimplifyParas(StoreCore::DataStore* districtStore,
                                 const StoreCore::StoreCoreVectorT<const char*>& fields,
                                 RoadNetSimplifyPara* defaultRecord, bool take);
    void cacRoadNetSimplifyParas(const char* districtPath, const StoreCore::StoreCoreVectorT<const char*>& fields,
                                 RoadNetSimplifyPara* defaultRecord, bool take);
    void dealRoadNetSelection();
    void dealIsolation();
    void dealDangle();
    void dealIsland();
    void dealBackBone();
    // The surviving arcs into the result stores (the list then holds the
    // builder's result layers); the deleted arcs into the removed-arc
    // stores when asked. False before a build.
    bool exportResultRoadData(StoreList& results);

private:
    struct CheckRelease {
        void operator()(OverlayOps::DataSpatialCheck* check) const;
    };
    struct SimplifierRelease {
        void operator()(RoadNetSimplifier* simplifier) const;
    };
    struct RecordRelease {
        void operator()(RoadNetSimplifyPara* record) const;
    };
    struct TopologyRelease {
        void operator()(Algorithm::Topology* topology) const;
    };
    struct PointIndexHolder;
    struct PointIndexRelease {
        void operator()(PointIndexHolder* index) const;
    };
    typedef std::unique_ptr<RoadNetSimplifyPara, RecordRelease> RecordPtr;

    std::uint64_t firstDangleStyle() const;
    void readPOIs();
    // Hands the pending district records and the default record to the
    // selector, partitioned by the districts when a topology exists.
    void partitionRecords();
    bool exportArcs(Algorithm::Topology* topology, StoreList& results, const Geometries::Geometry* clip);
    void releaseDistricts(Geometries::GeoVectorT<Geometries::Geometry*>& districts);

    std::unique_ptr<OverlayOps::DataSpatialCheck, CheckRelease> m_check;
    std::unique_ptr<RoadNetSimplifier, SimplifierRelease> m_simplifier;
    Algorithm::AlgorithmVectorT<int> m_simplifyLayerIds;
    Algorithm::AlgorithmVectorT<int> m_restrictLayerIds;
    double m_fuzzyTolerance = 0.0;
    double m_intersectTolerance = 1e-10;
    double m_redundancyVertexTolerance = 0.0;
    unsigned char m_linkArcStyle = 3;
    bool m_memoryLinkFIDs = false;
    bool m_mainIDNormalize = false;
    StoreList m_roadStores;
    StoreList m_tesselationStores;
    Geometries::GeoVectorT<Geometries::Geometry*> m_districts;
    std::vector<std::string> m_nameFields;
    double m_districtBuffer = 0.0;
    bool m_clipDistrict = true;
    bool m_outputAll = true;
    bool m_restructEntity = false;
    std::unique_ptr<PointIndexHolder, PointIndexRelease> m_poiIndex;
    std::uint64_t m_poiCount = 0;
    StoreList m_poiStores;
    std::map<StoreCore::DataStore*, FidList> m_poiFilters;
    double m_poiBuffer = 0.0;
    double m_poiRelateArcLength = 0.0;
    double m_strokeLength = 0.0;
    bool m_recordRemovedArcs = false;
    StoreList m_removedStores;
    // A copy made by setTopology without direct use.
    std::unique_ptr<Algorithm::Topology, TopologyRelease> m_ownTopology;
    // District records of a district layer, waiting for the topology.
    Geometries::GeoVectorT<Geometries::Geometry*> m_recordDistricts;
    std::vector<RecordPtr> m_districtRecords;
    RecordPtr m_defaultRecord;
};

} // namespace CartoKernel
} // namespace Vel
