#pragma once

// Layers copied without the features that repeat a feature already met.
// Every single part is matched against the parts kept so far (of the same
// layer, its own feature included, and of the layers before it) by its
// delegate point, envelope, length and area within the buffer distance,
// and optionally by a topology overlay (precision check); a feature is
// written, once, when at least one of its parts is new. The first of two
// duplicates in reading order (layer order, then the FID order asked for)
// is the one kept.
//
// Output i takes input i; a single output takes every input. Each run
// starts with no kept parts. Stores are the caller's.

#include <OverlayOps/operator/OperatorFrame.h>

#include <Algorithm/index/RTree.h>
#include <Geometries/Point.h>
#include <StoreCore/StoreCoreVectorT.h>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace Vel {
namespace Geometries {
class Geometry;
class LineString;
class Polygon;
} // namespace Geometries
namespace Algorithm {
class Topology;
}
namespace StoreCore {
class DataStore;
}

namespace OverlayOps {

class DataDuplicateRemove {
public:
    typedef StoreCore::StoreCoreVectorT<StoreCore::DataStore*> StoreList;
    typedef StoreCore::StoreCoreVectorT<int> FidList;

    DataDuplicateRemove();
    ~DataDuplicateRemove();
    // A copy takes the layers, filters and parameters, not the kept parts or
    // the check topology.
    DataDuplicateRemove(const DataDuplicateRemove& other);
    DataDuplicateRemove& operator=(const DataDuplicateRemove& other);

    // Null when no memory can be had.
    static DataDuplicateRemove* create();
    // Destroys the object and sets the pointer to null; null is left alone.
    static void destroy(DataDuplicateRemove*& op);

    // Null is ignored by both.
    void addDataStore(StoreCore::DataStore* store);
    void addOutputDataStore(StoreCore::DataStore* store);
    void addFilterSelections(StoreCore::DataStore* store, const FidList& fids) { m_filterSelections.add(store, fids); }
    void addFilterSelections(StoreCore::DataStore* store, const char* where) { m_filterSelections.add(store, where); }
    void setBufferDistance(double value) { m_bufferDistance = value; }
    void setPrecisionCheck(bool value) { m_precisionCheck = value; }
    // Also writes, first, the features a layer's filter leaves out.
    void setOutputNoFilter(bool value) { m_outputNoFilter = value; }
    // 0 reads a filter in its own order; any other value (the default, 1)
    // reads by ascending FID.
    void setFIDSort(char value) { m_fidSort = value; }
    void setFuzzyTolerance(double value) { m_fuzzyTolerance = value; }
    void setIntersectionEpsilon(double value) { m_intersectionEpsilon = value; }
    void setRedundancyVertexTolerance(double value) { m_redundancyVertexTolerance = value; }

    // False, with the reason in StoreCore::LastError, without inputs or
    // outputs, after a refused where text, when nothing was kept, or when a
    // read or write failed.
    bool process();

    // The kept parts as (input index, FID), in the order kept.
    const std::vector<std::pair<int, int> >& getKeptFeatures() const { return m_keptFeatures; }

    // Empties the inputs, outputs and filters.
    void reset();

private:
    struct Measures;

    bool buildGeometryTree(int layerIndex, StoreCore::DataStore* store, const FidList& fids);
    bool isGeoMatch(const Geometries::Geometry* part, const Geometries::Point& point, double squaredTolerance);
    bool isLineStringMatch(const Geometries::LineString* part, const Geometries::LineString* candidate);
    bool isPolygonMatch(const Geometries::Polygon* part, const Geometries::Polygon* candidate);
    bool measuresMatch(const Measures& part, const Measures& candidate) const;
    bool coincide(const Geometries::Geometry* part, const Geometries::Geometry* candidate);
    Measures cacLineStringFeature(const Geometries::LineString* line) const;
    Measures cacPolygonFeature(const Geometries::Polygon* polygon) const;
    void clearKept();

    StoreList m_inputs;
    StoreList m_outputs;
    SelectionMap m_filterSelections;
    std::vector<Geometries::Point> m_keptPoints;
    std::vector<std::pair<int, int> > m_keptFeatures;
    std::vector<Geometries::Geometry*> m_keptParts;
    std::unique_ptr<Algorithm::RTree<std::uint64_t> > m_pointIndex;
    double m_bufferDistance;
    bool m_precisionCheck;
    bool m_outputNoFilter;
    char m_fidSort;
    std::unique_ptr<Algorithm::Topology, void (*)(Algorithm::Topology*)> m_checkTopology;
    double m_fuzzyTolerance;
    double m_intersectionEpsilon;
    double m_redundancyVertexTolerance;
};

} // namespace OverlayOps
} // namespace Vel
