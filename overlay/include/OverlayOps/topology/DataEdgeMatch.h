#pragma once

#include <Geometries/GeoVectorT.h>
#include <StoreCore/StoreCoreVectorT.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Vel {
namespace Geometries {
class Geometry;
class Point;
} // namespace Geometries
namespace Algorithm {
class Topology;
}
namespace StoreCore {
class DataStore;
}

namespace OverlayOps {

// Joins features that map-sheet edges cut in two. The features of the origin
// layers that meet the zone around the edge lines go into one planar
// topology: line pieces that meet at an edge (within the point tolerance,
// with equal identity values) are linked, and the arcs that separate the
// pieces of a polygon along an edge are deleted so that the pieces merge.
// exportMatchResult writes the untouched features unchanged and the joined
// ones rebuilt from the topology.
//
// The stores are the caller's; the edge lines and the topology are the
// operator's, so it is not copied.
class DataEdgeMatch {
public:
    DataEdgeMatch();
    ~DataEdgeMatch();
    DataEdgeMatch(const DataEdgeMatch&) = delete;
    DataEdgeMatch& operator=(const DataEdgeMatch&) = delete;

    static DataEdgeMatch* create();
    // Deletes the operator and sets the pointer to null; null is left alone.
    static void destroy(DataEdgeMatch*& match);

    // A null store is ignored.
    void addOriginDataStore(StoreCore::DataStore* store);
    StoreCore::DataStore* getOriginDataStore(std::uint64_t index) const;
    std::uint64_t getOriginDataStoreCount() const { return m_originStores.size(); }

    // The layer whose lines (or polygon outlines) are the edges; read by
    // dealMatchEdge only while no edge line has been added.
    void setMatchEdgeDataStore(StoreCore::DataStore* store) { m_matchEdgeStore = store; }
    StoreCore::DataStore* getMatchEdgeDataStore() const { return m_matchEdgeStore; }

    // Lines, rings and multi-lines are added themselves (take) or as copies;
    // polygons and multipolygons give their outlines, and with take the
    // polygon is released. Other kinds (and null) add nothing; with take they
    // are released.
    void addMatchEdgeGeometry(Geometries::Geometry* geometry, bool take);
    // A two-point line from the first point to the second.
    void addMatchEdgeSegment(const Geometries::Point& from, const Geometries::Point& to);
    void clearMatchEdgeGeometry();
    std::uint64_t getMatchEdgeGeometryCount() const { return m_edgeLines.size(); }

    // Width of the zone around the edge lines; 0 stands for 1e-10.
    void setMatchEdgeBuffer(double value) { m_matchEdgeBuffer = value; }
    double getMatchEdgeBuffer() const { return m_matchEdgeBuffer; }
    // The snapping (fuzzy) tolerance of the topology.
    void setPointTolerance(double value) { m_pointTolerance = value; }
    double getPointTolerance() const { return m_pointTolerance; }
    // UTF-8; null and the empty name are ignored.
    void addIdentityField(const char* name);
    const std::vector<std::string>& getIdentityFields() const { return m_identityFields; }

    // Builds the joined topology; without origin layers nothing happens.
    void dealMatchEdge();
    // Mode 1 copies the untouched features into the result layer and writes
    // the joined ones; mode 2 (one origin layer only) writes the joined ones
    // and deletes the matched features from the result layer. False for a
    // null result layer, mode 0, no topology yet, mode 2 with another number
    // of origin layers, or a store that refused a write (the reason in
    // StoreCore::LastError). The pointer may be replaced by the layer the
    // builder wrote into.
    bool exportMatchResult(StoreCore::DataStore*& result, char mode);

    // The (layer index, FID) of every feature put into the topology by the
    // latest dealMatchEdge, in reading order.
    const std::vector<std::pair<int, int> >& getMatchedFeatures() const { return m_matchedFeatures; }
    bool isPolygonMode() const { return m_polygonMode; }

private:
    struct GeometryDeleter {
        void operator()(Geometries::Geometry* geometry) const;
    };
    struct TopologyDeleter {
        void operator()(Algorithm::Topology* topology) const;
    };
    typedef std::unique_ptr<Geometries::Geometry, GeometryDeleter> GeometryHolder;

    void readEdgeLinesFromStore();
    void addEdgeLine(Geometries::Geometry* line);
    // The dissolved buffers of the edge lines; null when there are none.
    GeometryHolder buildEdgeZone() const;
    void addLayerToTopology(std::size_t layerIndex, const Geometries::Geometry* zone,
                            std::map<std::string, int>& nameContents);
    void mergePolygonsAcrossEdges(const Geometries::Geometry* zone);
    void unifyLineIdentities();
    bool copyUntouchedFeatures(StoreCore::DataStore* result);
    bool writeJoinedFeatures(StoreCore::DataStore*& result);
    bool writeJoinedLines(StoreCore::DataStore*& result);
    bool writeJoinedPolygonsByIdentity(StoreCore::DataStore*& result);
    bool writeJoinedPolygonsByCover(StoreCore::DataStore*& result);
    StoreCore::StoreCoreVectorT<int> matchedFidsOf(int layerIndex) const;

    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_originStores;
    StoreCore::DataStore* m_matchEdgeStore;
    std::vector<GeometryHolder> m_edgeLines;
    std::unique_ptr<Algorithm::Topology, TopologyDeleter> m_topology;
    double m_matchEdgeBuffer;
    double m_pointTolerance;
    std::vector<std::string> m_identityFields;
    std::vector<std::pair<int, int> > m_matchedFeatures;
    bool m_polygonMode;
};

} // namespace OverlayOps
} // namespace Vel
