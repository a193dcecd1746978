#ifndef VEL_SHAPESTORE_SHPDATASTORE_H
#define VEL_SHAPESTORE_SHPDATASTORE_H

#include <StoreCore/DataStore.h>
#include <StoreCore/SchemaEditable.h>

#include <Geometries/Envelope.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Vel {
namespace StoreCore {

class ShapeAttributeCache;
class ShapeTextCodec;
class ShpSpatialIndex;

// The feature layer of the shapefile provider over one shapefile opened by a
// ShpConnection. A feature id (FID) is the record number, from 0; deleted
// records keep their number and new records get the next one.
//
// Layer schema: key 0 the FID field ("FEA_UID"), keys 1 to n the ".dbf"
// columns in table order, key n + 1 the geometry field ("GEOMETRY"). Its
// encoding is the code page the layer's ".cpg" names (see ShapeTextCodec),
// else the connection's encoding.
//
// Rectangle queries go through the layer's R-tree index, kept in the ".rsi"
// file beside the ".shp". The index is bound (its file loaded, or the tree
// built from the records and saved) by the first request that needs it, not
// when the layer is bound: a pass over every record or an edit of values
// alone never reads nor writes it. An edit of shapes binds it first when
// the layer has an index file, so that the file is kept current; a layer
// without one is edited without it, and the index built later is built from
// the records as the edits left them. With index updates on, every edit
// reaches the bound tree at once and the file is written once for many
// edits: at ResetReading, at the end of a list edit, when updates are
// switched off and when the store is released. Attribute conditions are
// SQLite conditions over the column names, answered by a copy of the
// attributes in an in-memory database (ShapeAttributeCache); when that copy
// cannot be made, by a scan of the table (comparisons, LIKE, IN, BETWEEN, IS NULL, AND, OR, NOT).
class ShpDataStore : public DataStore, public SchemaEditable {
public:
    ShpDataStore();
    ~ShpDataStore() override;
    // A store owns its schema, extent, filter and index: never copied.
    ShpDataStore(const ShpDataStore&) = delete;
    ShpDataStore& operator=(const ShpDataStore&) = delete;

    // First view.
    Connection* GetConnection() const override;
    bool SetConnectionRef(Connection* connection) override;
    DataStoreClassType GetDataStoreClassType() const override;
    // Starts a new pass; on a layer open for writing it also writes the
    // pending changes (file headers, index file).
    void ResetReading() override;
    void Dispose() override;

    const char* GetSpatialRef() const override;
    void SetSpatialRef(const char* spatialRef) override;
    SpatialReferenceType GetRefFrameType() const override;
    void SetRefFrameType(SpatialReferenceType type) override;
    Geometries::Envelope GetExtent(bool refresh) override;
    void SetExtent(const Geometries::Envelope& extent) override;
    // The filter is the envelope of the geometry; op is not used.
    void SetSpatialFilter(Geometries::Geometry* geometry, SpatialOperations op, bool release) override;
    void SetSpatialFilterRect(double minX, double minY, double maxX, double maxY, SpatialOperations op) override;
    bool SetConnectionLyrRef(Connection* connection, const char* layerName) override;
    const char* GetLayerName() const override;
    void SetLayerName(const char* layerName) override;

    // With build true: rebuilds the index from the records and saves it.
    bool CreateSpatialIndex(bool build) override;
    bool GetUpdateSpatialIndex() const override;
    void SetUpdateSpatialIndex(bool update) override;
    // Why the layer's ".rsi" index file was refused and rebuilt when the
    // index was bound or built ("<rsi path>: rebuilt: <reason>": an index of
    // an older form, of another state of the ".shp", or with rectangles that
    // do not contain their records); empty when the file was used as it
    // stood or there was none. The index is bound first when no request has
    // needed it yet, since only binding tells.
    std::string GetIndexNote() const;

    // Second view.
    FeatureSchema* GetFeatureSchema() const override;
    // Live (not deleted) records; filters do not count.
    int GetFeatureCount(bool flag) const override;
    // The table's record count (else the shape file's) minus one; 0 for an
    // empty layer.
    int GetMaxFeatureID() const override;
    // Takes effect at the next pass (after ResetReading).
    void SetAttributeFilter(const char* where) override;
    StoreCoreVectorT<int> CriteriaQuery(
        const char* where, const Geometries::Geometry* geometry, SpatialOperations op) override;
    StoreCoreVectorT<int> GetSelection() override;
    Feature* GetNextFeature() override;
    void GetFeature(StoreCoreVectorT<int>& ids, StoreCoreVectorT<Feature*>& out) override;
    Feature* GetFeature(int id) override;
    bool UpdateFeature(StoreCoreVectorT<Feature*>& features) override;
    bool UpdateFeature(Feature* feature) override;
    bool InsertFeature(StoreCoreVectorT<Feature*>& features) override;
    int InsertFeature(Feature* feature) override;
    bool DeleteFeature(StoreCoreVectorT<int>& ids) override;
    bool DeleteFeature(int id) override;
    bool DeleteSelection() override;
    // Live records by FID, from the table's deletion marks read in blocks.
    bool GetFeatureIdPage(int afterId, int count, StoreCoreVectorT<int>& ids) override;

    // Creates a new, empty shapefile set at path (the ".shp", UTF-8) from
    // the schema: ".shp"/".shx" of the schema's geometry type, ".dbf" with
    // one column per attribute field, ".prj" with exactly spatialRef and a
    // ".cpg" naming the code page of the schema's encoding. The set is
    // written under a temporary name and takes the place of an older set
    // (whose stale sidecars are removed) only when every file was written.
    static bool CreateLayer(
        const char* path, FeatureSchema* schema, const char* spatialRef, SpatialReferenceType spatialRefType);

    // Empties the in-memory copy of the attributes; the next condition fills
    // it again. Called when attributes change and by the map layers.
    void ClearArributeInMemory();

    // Adds a column to the ".dbf": pending writes reach the files, the table
    // is rewritten beside the original and takes its place only when
    // complete, and the layer is bound again.
    bool AddField(const Field& field) override;
    // Remove or redefine a column the same way.
    bool DeleteField(const char* name) override;
    bool AlterField(const char* name, const Field& field) override;

protected:
    // Makes the attribute copy (empty) when there is none; false when it
    // cannot be made.
    bool CreateSQLiteDBConnection();
    // Fills the attribute copy when it is empty; false when it cannot be.
    bool InitSQLiteDBConnection();
    // The feature of a live record, or null.
    Feature* FetchShape(int fid);
    // Sets the shape type in the ".shp" and ".shx" headers of an empty layer;
    // 1 when done, 0 otherwise.
    int ResetGeomType(int shapeType);
    // Writes the headers of a modified layer and flushes the files; false
    // when a write of the layer's files (or of its index file) failed since
    // the last look, with the reason in LastError.
    bool SyncToDisk();

private:
    // How reasons name the layer's table.
    std::string tableSubject() const;
    // The table column (0 the first) of the field named name; -1 for none.
    int tableColumnOf(const char* name) const;
    // Closes the files, lets change rewrite the ".dbf" and binds the layer
    // again, whatever change gave; false with the reason (naming step).
    bool rewriteTable(const std::string& step,
        const std::function<bool(const std::string& table, std::string& reason)>& change);

    // Whether a write of the layer's files or index failed since the last
    // look; the first failure's reason in reason (when empty).
    bool takeWriteFailure(std::string& reason);
    // Records such a failure in WriteFailures, for paths that return
    // nothing (closing, ResetReading); true when there was one.
    bool recordWriteFailure(const char* step);
    void* shpHandle() const;
    void* dbfHandle() const;
    bool canWrite() const;
    bool isLiveRecord(int fid) const;
    int recordCount() const;

    // Binding steps.
    bool buildSchema();
    void countLiveRecords();
    void readSpatialRef(const std::string& shpPath);
    void bindSpatialIndex(const std::string& shpPath);
    // The layer's index, bound first when it was not yet; null for a table
    // without shapes.
    ShpSpatialIndex* searchIndex();
    // The index when it is bound, else null: edits of a layer whose index
    // was never bound leave it to be built from the records when needed.
    ShpSpatialIndex* boundIndex() const;
    // Before an edit of shapes: binds the index when the layer has an index
    // file (which the edit then keeps current), else notes that the records
    // changed behind the unbound index.
    void prepareIndexForEdit();

    // Selections: FIDs in ascending order.
    StoreCoreVectorT<int> select(const std::string& where, const Geometries::Envelope* rect);
    // Appends the FIDs of the live records.
    void appendLiveIds(StoreCoreVectorT<int>& ids) const;
    std::vector<int> indexedIds(const Geometries::Envelope& rect);

    // Writing steps.
    void typeLayerFrom(const Geometries::Geometry* geometry);
    bool recordEnvelope(int fid, Geometries::Envelope& envelope) const;
    void expandExtent(const Geometries::Geometry* geometry);
    void expandExtent(const Geometries::Envelope& envelope);
    void applyIndexChange();
    // Whether the attribute copy holds rows (it is then kept up to date).
    bool attributeCacheFilled() const;
    // Brings the copy's row of a rewritten record up to date; true when it
    // is, or when there is no filled copy to keep.
    bool refreshCachedRow(int fid);

    Connection* m_connection;
    struct SchemaDeleter {
        void operator()(FeatureSchema* schema) const;
    };
    std::unique_ptr<FeatureSchema, SchemaDeleter> m_schema;
    std::string m_spatialRef;
    SpatialReferenceType m_refType;
    std::unique_ptr<Geometries::Envelope> m_extent;
    int32_t m_readCursor;
    int32_t m_featureCount;
    // The table records GetFeatureIdPage reads, kept from page to page.
    std::vector<unsigned char> m_pageBlock;
    bool m_modified;
    // Shape records were written since the headers were: only then are the
    // ".shp" header and the ".shx" written again.
    bool m_shapesModified = false;
    bool m_attributesModified;
    bool m_selectionStale;
    bool m_updateIndex;
    // A write of the layer's files failed: the files no longer hold what the
    // layer counts, and batch writes stop.
    bool m_writeFailed = false;
    std::string m_layerName;
    std::string m_attributeFilter;
    std::unique_ptr<Geometries::Envelope> m_spatialFilter;
    std::unique_ptr<ShpSpatialIndex> m_spatialIndex;
    // Whether m_spatialIndex holds the layer's index (loaded or built) yet.
    bool m_indexBound = false;
    // Shapes were edited while the index was unbound: when it is bound, it
    // is built from the records rather than trusted from its file.
    bool m_indexEditsMissed = false;
    std::unique_ptr<ShapeTextCodec> m_codec;
    // Records refused while reading (a damaged shape, a coordinate that is
    // no finite number), each noted once.
    std::set<int> m_refusedRecords;
    std::unique_ptr<ShapeAttributeCache> m_attributeCache;
    // The pass of GetNextFeature: the selection it reads, or, without
    // filters, every record below m_passEnd in order (m_walkAll, no list).
    StoreCoreVectorT<int> m_selection;
    bool m_walkAll = false;
    int32_t m_passEnd = 0;
};

}  // namespace StoreCore
}  // namespace Vel

#endif
