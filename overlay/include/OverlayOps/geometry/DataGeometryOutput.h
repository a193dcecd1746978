#pragma once

// The common last step of the data-level operators: new geometries, each
// tied to one feature of one source layer, are written as new features of a
// result layer. A new feature carries a copy of its source feature's
// attributes, the new geometry, feature id -1 and, when asked, text values
// ("infos") in info fields that are added to the result layer when missing.
//
// The collector owns no store and no geometry: a geometry handed to
// addGeometry must stay valid until outPutGeometry has run or the tables
// were cleared. Copies share the geometry pointers.
//
// Result layers: one for every source layer, or one for all of them.
//
// Failures: outPutGeometry writes what it can and returns false when
// nothing could be written (no source layer, result layer or geometry) or
// when a write or the creation of an info field failed; the reason is in
// StoreCore::LastError.

#include <StoreCore/StoreCoreVectorT.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace Vel {
namespace Geometries {
class Geometry;
}
namespace StoreCore {
class DataStore;
}

namespace OverlayOps {

class DataGeometryOutput {
public:
    typedef StoreCore::StoreCoreVectorT<StoreCore::DataStore*> StoreList;
    // (source layer index, source feature id).
    typedef std::pair<int32_t, int32_t> GeometryKey;
    typedef std::vector<const Geometries::Geometry*> GeometryList;

    DataGeometryOutput();

    static DataGeometryOutput* create();
    static void destroy(DataGeometryOutput*& output);

    // Appended in order; the position in the source list is the layer index
    // given to addGeometry. Null entries keep their place.
    void setSourceLayers(const StoreList& layers);
    void addSourceLayer(StoreCore::DataStore* layer);
    void setResultLayers(const StoreList& layers);
    void addResultLayer(StoreCore::DataStore* layer);
    // A result layer can be replaced by another store object while an info
    // field is added to it; this list names the one to use afterwards.
    StoreList& getResultLayers() { return m_resultLayers; }

    // The name is UTF-8; a null or empty name is ignored.
    void addResultInfoField(const char* name);

    // Null is ignored. In unique mode a key keeps one geometry (the longest
    // line or the largest area; the first on a tie); other kinds are all kept.
    void addGeometry(const Geometries::Geometry* geometry, int32_t sourceFeatureId, int32_t sourceLayerIndex);
    // The first info list recorded for a pointer stays; null texts count as
    // empty and a null geometry is ignored.
    void setGeometryInfo(const Geometries::Geometry* geometry, const char* info);
    void addGeometryInfo(const Geometries::Geometry* geometry, const std::vector<std::string>& infos);
    void addGeometryInfo(const Geometries::Geometry* geometry, const std::vector<const char*>& infos);
    void setUniqueGeometryInfo(bool unique) { m_uniqueGeometryInfo = unique; }

    // Forgets the geometries and their infos (never frees a geometry).
    void clearGeometry();
    // Forgets the layers, the info field names and the geometries; the
    // unique flag stays.
    void reset();

    // Writes every collected geometry; the tables stay, so a second call
    // writes everything again.
    bool outPutGeometry();

    // What has been collected, for callers that inspect it.
    const std::map<GeometryKey, GeometryList>& geometries() const { return m_geometries; }
    const std::vector<std::string>& infoFieldNames() const { return m_infoFieldNames; }

private:
    struct InfoField;
    struct GroupWriter;

    bool resolveInfoFields(std::vector<std::vector<InfoField>>& fields);
    bool writeGroup(int32_t layerIndex, const StoreCore::StoreCoreVectorT<int>& ids,
                    const std::vector<InfoField>& fields, StoreCore::DataStore* result);
    void replaceStore(StoreCore::DataStore* before, StoreCore::DataStore* after);

    StoreList m_sourceLayers;
    StoreList m_resultLayers;
    std::map<GeometryKey, GeometryList> m_geometries;
    std::map<const Geometries::Geometry*, std::vector<std::string>> m_geometryInfos;
    std::vector<std::string> m_infoFieldNames;
    bool m_uniqueGeometryInfo;
};

} // namespace OverlayOps
} // namespace Vel
