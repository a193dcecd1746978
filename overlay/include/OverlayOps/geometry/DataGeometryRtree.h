#pragma once

// One spatial index over the geometries of several source layers, with, for
// every indexed geometry, the feature and layer it came from. The layer
// index is the position in the source list, counted from 0 and counting
// null entries (which are passed over).
//
// The object owns the tree and what it indexes: copies of the geometries,
// or, in feature-record mode, copies of the features (whose geometries, or
// their parts, are indexed). It is not copied. The source layers stay the
// caller's.
//
// Results are the same from run to run: the whole set is packed into the
// tree at once, handed over along a Hilbert curve over the envelope centres
// (the tree's item order), ties in reading order (layer by layer, each
// layer's features as the block reader delivers them, parts in member
// order).

#include <CartoKernel/index/GeometryRTree.h>
#include <Geometries/GeometryDestroyer.h>
#include <StoreCore/StoreCoreVectorT.h>

#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace Vel {
namespace StoreCore {
class DataStore;
class Feature;
} // namespace StoreCore

namespace OverlayOps {

class DataGeometryRtree {
public:
    typedef StoreCore::StoreCoreVectorT<StoreCore::DataStore*> StoreList;

    static DataGeometryRtree* create();
    static void destroy(DataGeometryRtree*& rtree);

    DataGeometryRtree(const DataGeometryRtree&) = delete;
    DataGeometryRtree& operator=(const DataGeometryRtree&) = delete;

    // Appended in order, without emptying the list first.
    void setSourceLayers(const StoreList& layers);
    void addSourceLayer(StoreCore::DataStore* layer);
    // Only these feature ids of the layer are read. A selection recorded
    // for a layer before stays unchanged.
    void addOriginDataStoreFilter(StoreCore::DataStore* layer, const StoreCore::StoreCoreVectorT<int>& fids);
    // The selection is the ids the layer's attribute query finds; nothing
    // for a null layer.
    void addOriginDataStoreFilter(StoreCore::DataStore* layer, const char* where);

    // Multi-part geometries are indexed part by part.
    void setMultiGeoToSingle(bool value) { m_multiGeoToSingle = value; }
    // The tree records (feature id, layer index) with each geometry (on by
    // default).
    void setMemeoryEntityInfo(bool value) { m_memoryEntityInfo = value; }
    // Copies of the features are kept for search.
    void setRecordFeature(bool value) { m_recordFeature = value; }

    // Reads the layers and fills the tree from a cleared state; without
    // source layers nothing changes.
    void buildGeometryRtree();
    // Owned by this object; null before the first build.
    CartoKernel::GeometryRTree* getGeometryRtree() const { return m_tree.get(); }
    // The kept copy of a feature (feature-record mode), valid until the next
    // build, reset or destroy; null when there is none.
    StoreCore::Feature* search(int fid, int layerIndex) const;
    // Where an indexed geometry came from; false for a pointer not indexed.
    bool findGeometry(const Geometries::Geometry* geometry, int& fid, int& layerIndex) const;
    // Number of geometries indexed by the last build.
    size_t getGeometryCount() const { return m_entries.size(); }

    // Empties the source list and the selections and clears what the last
    // build made; the flags and the tree object stay.
    void reset();

protected:
    DataGeometryRtree();
    virtual ~DataGeometryRtree();

private:
    struct TreeDeleter {
        void operator()(CartoKernel::GeometryRTree* tree) const;
    };
    struct FeatureDeleter {
        void operator()(StoreCore::Feature* feature) const;
    };
    typedef std::unique_ptr<StoreCore::Feature, FeatureDeleter> FeaturePtr;
    // An indexed geometry with its feature id and layer index, in the form
    // the tree loads, so that the list itself is handed to the load.
    typedef CartoKernel::GeometryRTree::LoadItem Entry;

    void clear();
    typedef CartoKernel::GeometryRTree::LoadBox Box;
    // Each entry made is appended to m_entries and its envelope to boxes.
    void readLayer(StoreCore::DataStore* layer, int layerIndex, std::vector<Box>& boxes);
    void keepFeature(FeaturePtr feature, int layerIndex, std::vector<Box>& boxes);
    void index(Geometries::Geometry* geometry, int fid, int layerIndex, std::vector<Box>& boxes);

    std::unique_ptr<CartoKernel::GeometryRTree, TreeDeleter> m_tree;
    StoreList m_sourceLayers;
    std::map<StoreCore::DataStore*, StoreCore::StoreCoreVectorT<int>> m_filterSelections;
    // The indexed geometries with their origin, each one (or the geometry
    // it is a part of) in m_geometries or owned by a feature of
    // m_featureMap; in pointer order after a build (for findGeometry).
    std::vector<Entry> m_entries;
    // Feature-record mode: the kept feature copies by (fid, layer index).
    std::map<std::pair<int, int>, FeaturePtr> m_featureMap;
    // Otherwise: the geometries taken from the features read (without
    // attributes).
    std::vector<std::unique_ptr<Geometries::Geometry, Geometries::GeometryDestroyer>> m_geometries;
    bool m_memoryEntityInfo;
    bool m_multiGeoToSingle;
    bool m_recordFeature;
};

} // namespace OverlayOps
} // namespace Vel
