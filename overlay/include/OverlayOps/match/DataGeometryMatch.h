#pragma once

// An in-memory index over the features of several layers: every feature
// geometry is copied (split into single geometries by default), each copy
// gets search keys (its delegate points, or its single parts) in an R-tree,
// and each copy records its feature id, its layer's position and, where
// name fields are given, its name content: the texts of its name-field
// values joined by ",". Distinct contents are numbered with name ids in the
// order they are first met (layer order, then reading order).
//
// The index owns its copies and, in delegate-point mode, its keys; the
// geometries searches hand out stay the index's until clearGeometry, reset
// or destruction. Look-ups by geometry pointer find only the index's own
// copies. Every walk and every result follows the copies' reading order.

#include <OverlayOps/operator/OperatorFrame.h>

#include <Geometries/GeoVectorT.h>
#include <StoreCore/StoreCoreVectorT.h>

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace Vel {
namespace Geometries {
class Geometry;
}
namespace StoreCore {
class DataStore;
}
namespace CartoKernel {
class GeometryRTree;
}

namespace OverlayOps {

class DataGeometryMatch {
public:
    DataGeometryMatch();
    ~DataGeometryMatch();
    // One object owns the spatial index, the copies and the keys.
    DataGeometryMatch(const DataGeometryMatch&) = delete;
    DataGeometryMatch& operator=(const DataGeometryMatch&) = delete;

    // Null when no memory can be had.
    static DataGeometryMatch* create();
    // Destroys the object and sets the pointer to null; null is left alone.
    static void destroy(DataGeometryMatch*& match);

    // ---- Configuration (before buildGeometryTree) ---------------------------

    // Appends the store; null is ignored.
    void addSourceLayer(StoreCore::DataStore* store);
    // Appends every store of the list in order; nothing is removed.
    void setSourceLayers(const StoreCore::StoreCoreVectorT<StoreCore::DataStore*>& stores);
    // Keyed append of the only FIDs to read from the store (SelectionMap).
    void addFilterSelections(StoreCore::DataStore* store, const StoreCore::StoreCoreVectorT<int>& fids);
    // Appends the name (UTF-8); null counts as "", an empty name is ignored.
    void addNameField(const char* name);
    void setUseDelegatePoint(bool value) { m_useDelegatePoint = value; }
    void setMultiGeoToSingle(bool value) { m_multiGeoToSingle = value; }
    bool getUseDelegatePoint() const { return m_useDelegatePoint; }
    bool getMultiGeoToSingle() const { return m_multiGeoToSingle; }

    // ---- Building and clearing -------------------------------------------------

    // Reads every source layer (a null entry counts as a layer) and indexes
    // its features; clears nothing first. Only the name columns are read
    // while a layer is indexed; the schema's ignore flags are restored
    // afterwards. False, with the reason in LastError, when a layer's
    // reading broke off (what was read before stays indexed).
    bool buildGeometryTree();
    // Releases the copies and keys and empties every table that refers to
    // them (spatial index included), so that searches afterwards find
    // nothing; the name contents and their ids stay.
    void clearGeometry();
    // Back to the empty state; the two flags keep their values.
    void reset();

    // ---- Searches --------------------------------------------------------------

    // The copies whose keys the query meets (delegate points: the query
    // contains the point, a point on its boundary does not count; parts: the
    // part intersects the query), each once, in reading order; found is
    // cleared first. False when there are none.
    bool searchGeometry(const Geometries::Geometry* query, Geometries::GeoVectorT<Geometries::Geometry*>& found);
    // FID and layer index of a copy; false, outputs untouched, otherwise.
    bool searchGeoInfo(const Geometries::Geometry* geometry, int& fid, int& layerIndex) const;
    // nameId becomes -1, then the copy's name id; true when it has one.
    bool searchGeoNameInfo(const Geometries::Geometry* geometry, int& nameId) const;
    // The name content of a copy; false, output untouched, without one.
    bool searchNameContent(const Geometries::Geometry* geometry, const char*& content) const;
    // The content of a name id; false when the id is not in use.
    bool searchNameContent(const int& nameId, const char*& content) const;
    // The name id of a content (exact bytes; null counts as ""); false,
    // output untouched, when no content matches.
    bool searchNameIDFromContent(const char* content, int& nameId) const;
    // Appends the copies of the id's content in reading order; false when
    // the id is not in use.
    bool searchGeoFromNameInfo(int nameId, Geometries::GeoVectorT<Geometries::Geometry*>& found) const;
    // Appends the keys of a copy; false for null or a geometry not indexed.
    bool searchGeometryPoint(const Geometries::Geometry* geometry,
                             Geometries::GeoVectorT<Geometries::Geometry*>& keys) const;
    // The candidate that represents the list: with name contents in the
    // index, the first member of the name group of the smallest area total
    // (the lower name id on equal totals; candidates without name form group
    // -1) when that total is at least ratio times the sum of all; otherwise
    // the candidate of the largest area, the first on equal areas. Null for
    // an empty list.
    Geometries::Geometry* searchDelegateGeometry(const Geometries::GeoVectorT<Geometries::Geometry*>& candidates,
                                                 double ratio) const;

    // Number of distinct name contents.
    std::uint64_t getNameIDInfoSize() const { return m_contentsById.size(); }
    // Name id of the i-th content in byte order of the contents; -1 past the end.
    int getNameIDInfo(std::uint64_t i) const;
    std::uint64_t getGeometrySize() const { return m_copies.size(); }
    // The i-th copy in reading order; null past the end.
    Geometries::Geometry* getGeometryInfo(std::uint64_t i) const;

private:
    struct Copy {
        Geometries::Geometry* geometry;
        int fid;
        int layerIndex;
        int nameId; // -1 without name content
        Geometries::GeoVectorT<Geometries::Geometry*> keys;
    };

    // Position of an indexed copy; -1 for any other geometry.
    long positionOf(const Geometries::Geometry* geometry) const;
    bool indexLayer(StoreCore::DataStore* store, int layerIndex);
    void addCopy(Geometries::Geometry* geometry, int fid, int layerIndex, int nameId);
    void makeKeys(Copy& copy) const;
    void releaseCopies();

    CartoKernel::GeometryRTree* m_index;
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_sourceLayers;
    SelectionMap m_filters;
    std::vector<Copy> m_copies;                       // reading order
    // Pointer look-ups only; nothing walks these two.
    std::unordered_map<const Geometries::Geometry*, size_t> m_copyPositions;
    std::unordered_map<const Geometries::Geometry*, size_t> m_keyOwners; // key -> copy position
    std::vector<std::string> m_nameFields;
    std::map<std::string, int> m_nameIds;             // byte order of the contents
    std::vector<const std::string*> m_contentsById;   // into m_nameIds' keys
    std::vector<int> m_idsInContentOrder;             // the ids of m_nameIds, walked once per build
    std::map<int, std::vector<size_t> > m_copiesByName; // reading order
    size_t m_namedCopies = 0;
    bool m_useDelegatePoint = true;
    bool m_multiGeoToSingle = true;
};

} // namespace OverlayOps
} // namespace Vel
