#pragma once

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <StoreCore/StoreCoreVectorT.h>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace Vel {
namespace Geometries {
class Polygon;
}
namespace Algorithm {
class IslandPolygon;
class NetPolygon;
class Topology;
} // namespace Algorithm
namespace StoreCore {
class DataStore;
}

namespace OverlayOps {

class DataGeometryOutput;
class DataSpatialCheck;

// Checks polygon layers through their common topology: every face is sorted
// by how many source polygons cover its interior point into valid (one),
// intersect (several, overlapping features), contain (several, bounded by
// one feature), gap (none, bounded by no single feature) and hole (none,
// bounded by one feature). The islands that form the outer boundary of the
// whole topology can be found too. Each kind is written with the attributes
// of its source features.
//
// The filter owns its topology check (and with it the built topology); the
// origin stores and a user topology stay the caller's. It is not copied.
class DataTopologyFilter {
public:
    typedef StoreCore::StoreCoreVectorT<StoreCore::DataStore*> StoreList;
    typedef StoreCore::StoreCoreVectorT<const char*> PathList;
    typedef Algorithm::AlgorithmVectorT<Algorithm::NetPolygon*> PolygonList;
    typedef Algorithm::AlgorithmVectorT<Algorithm::IslandPolygon*> IslandList;
    // (layer id, feature id).
    typedef std::pair<int, int> Identity;

    // Kind codes of exportResultData.
    static constexpr int kValid = 1;
    static constexpr int kIntersect = 2;
    static constexpr int kContain = 3;
    static constexpr int kGap = 4;
    static constexpr int kHole = 5;

    DataTopologyFilter();
    ~DataTopologyFilter();
    DataTopologyFilter(const DataTopologyFilter&) = delete;
    DataTopologyFilter& operator=(const DataTopologyFilter&) = delete;

    static DataTopologyFilter* create();
    static void destroy(DataTopologyFilter*& filter);

    // Empties the kind lists, the identities, the boundary islands and the
    // intersect map, the check's stores and topology, forgets the user
    // topology and empties the geometry output.
    void reset();

    // Null is ignored.
    void addOriginDataStore(StoreCore::DataStore* store);
    StoreCore::DataStore* getOriginDataStore(std::uint64_t index) const;
    std::uint64_t getOriginDataStoreCount() const;
    void setFuzzyTolerance(double value);
    void setIntersectionEpsilon(double value);
    void setRedundancyVertexTolerance(double value);
    void setTesselationMode(bool value);
    void setPrecision(int value);
    // Intersect faces are then written once per covering source feature.
    void setIntersectMultiLayer(bool value) { m_intersectMultiLayer = value; }
    // Null counts as "".
    void setImportTopoConnectionString(const char* text);
    void setExportTopoConnectionString(const char* text);
    // Used instead of the check's topology; the caller keeps it.
    void setTopology(Algorithm::Topology* topology) { m_userTopology = topology; }
    DataSpatialCheck* getDataSpatialCheck() const { return m_check.get(); }

    // Imports the topology from the import connection string, or builds it
    // from the origin stores; nothing when a user topology is set or the
    // check holds one already.
    void buildTopology();
    // Sorts the faces of the topology into the five kinds (appending).
    void cacValidPolygons();
    void cacBoundaryIslands();

    PolygonList& getValidPolygons() { return m_validPolygons; }
    PolygonList& getIntersectPolygons() { return m_intersectPolygons; }
    PolygonList& getContainPolygons() { return m_containPolygons; }
    PolygonList& getGapPolygons() { return m_gapPolygons; }
    PolygonList& getHolePolygons() { return m_holePolygons; }
    IslandList& getBoundaryIslands() { return m_boundaryIslands; }
    // The source feature of each valid polygon, in the same order.
    const std::vector<Identity>& getValidIdentities() const { return m_validIdentities; }
    // The covering source features of each intersect face (with intersect
    // multi-layer on), by the face's position in the intersect list.
    const std::map<Algorithm::NetPolygon*, std::set<Identity> >& getIntersectSources() const
    {
        return m_intersectSources;
    }

    // Writing one kind. A store list gets the faces through the geometry
    // output (one result layer per origin store, or one for all); one store
    // gets them directly; paths become shapefiles after the origin store at
    // the same position (one path: after the first origin store). False for
    // an empty kind, a null store, no origin store, or a failed write; the
    // reason is in StoreCore::LastError.
    bool exportResultData(StoreList& stores, int kind);
    bool exportResultData(const PathList& paths, int kind);
    bool exportResultData(StoreCore::DataStore* store, int kind);
    bool exportResultData(const char* path, int kind);

    bool exportValidData(StoreList& stores) { return exportResultData(stores, kValid); }
    bool exportValidData(const PathList& paths) { return exportResultData(paths, kValid); }
    bool exportValidData(StoreCore::DataStore* store) { return exportResultData(store, kValid); }
    bool exportValidData(const char* path) { return exportResultData(path, kValid); }
    bool exportIntersectData(StoreList& stores) { return exportResultData(stores, kIntersect); }
    bool exportIntersectData(const PathList& paths) { return exportResultData(paths, kIntersect); }
    bool exportIntersectData(StoreCore::DataStore* store) { return exportResultData(store, kIntersect); }
    bool exportIntersectData(const char* path) { return exportResultData(path, kIntersect); }
    bool exportContainData(StoreList& stores) { return exportResultData(stores, kContain); }
    bool exportContainData(const PathList& paths) { return exportResultData(paths, kContain); }
    bool exportContainData(StoreCore::DataStore* store) { return exportResultData(store, kContain); }
    bool exportContainData(const char* path) { return exportResultData(path, kContain); }
    bool exportGapData(StoreList& stores) { return exportResultData(stores, kGap); }
    bool exportGapData(const PathList& paths) { return exportResultData(paths, kGap); }
    bool exportGapData(StoreCore::DataStore* store) { return exportResultData(store, kGap); }
    bool exportGapData(const char* path) { return exportResultData(path, kGap); }
    bool exportHoleData(StoreList& stores) { return exportResultData(stores, kHole); }
    bool exportHoleData(const PathList& paths) { return exportResultData(paths, kHole); }
    bool exportHoleData(StoreCore::DataStore* store) { return exportResultData(store, kHole); }
    bool exportHoleData(const char* path) { return exportResultData(path, kHole); }

    // The boundary islands, with their islands as holes when asked.
    bool exportBoundaryData(StoreCore::DataStore* store, bool withIslands);
    bool exportBoundaryData(const char* path, bool withIslands);

private:
    // The island's ring, or with withIslands its ring with the islands of
    // the faces that fill it as holes.
    const Geometries::Polygon* boundaryPolygon(size_t index, bool withIslands) const;
    Algorithm::Topology* topology() const;
    const PolygonList* kindList(int kind) const;

    std::unique_ptr<DataSpatialCheck> m_check;
    Algorithm::Topology* m_userTopology;
    PolygonList m_validPolygons;
    PolygonList m_intersectPolygons;
    PolygonList m_containPolygons;
    PolygonList m_gapPolygons;
    PolygonList m_holePolygons;
    IslandList m_boundaryIslands;
    // In step with the islands: each ring with the islands of the faces
    // filling it as holes.
    struct PolygonDeleter {
        void operator()(Geometries::Polygon* polygon) const;
    };
    std::vector<std::unique_ptr<Geometries::Polygon, PolygonDeleter> > m_boundaryPolygons;
    std::vector<Identity> m_validIdentities;
    struct OutputDeleter {
        void operator()(DataGeometryOutput* output) const;
    };
    std::unique_ptr<DataGeometryOutput, OutputDeleter> m_output;
    bool m_intersectMultiLayer;
    std::map<Algorithm::NetPolygon*, std::set<Identity> > m_intersectSources;
};

} // namespace OverlayOps
} // namespace Vel
