#ifndef VEL_DBSTORE_SPATIALINDEX_H
#define VEL_DBSTORE_SPATIALINDEX_H

#include "PreparedSql.h"

#include <Geometries/Envelope.h>

#include <cstdlib>
#include <new>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

namespace Vel {
namespace DbStore {

// The spatial index table of a layer: the GeoPackage R-tree
// "rtree_<layer>_<column>" (id, minx, maxx, miny, maxy) kept current by its
// triggers, or in a database of the earlier layout "IX_<layer>" (FEA_UID,
// MINX, MAXX, MINY, MAXY). Writes record each feature's envelope at once
// (the triggers do so for an R-tree of a GeoPackage), or, while
// updating is off or a batch is open, remember what they touched until the
// index is brought up to date (before any spatial query, at the end of the
// batch, or when updating is switched back on). New features keep their
// envelope, so that bringing them in needs no read of the table; a large
// enough set of them is packed into the rtree at once rather than inserted
// row by row. While the index is held back the triggers are dropped, so that
// the rows go in without a descent of the tree each; they are made again
// when the index is brought up to date.
class SpatialIndex {
public:
    SpatialIndex();
    SpatialIndex(const SpatialIndex&) = delete;
    SpatialIndex& operator=(const SpatialIndex&) = delete;

    // Where a layer's index lives.
    struct Names {
        std::string index;
        std::string id;
        // A GeoPackage R-tree with its triggers.
        bool triggers = false;
    };
    static Names geoPackageNames(const std::string& table, const std::string& geometryColumn);
    static Names earlierNames(const std::string& table);

    // Binds to a layer; exists tells whether its index table is there.
    void bind(sqlite3* db, const std::string& table, const std::string& fidColumn, const std::string& geometryColumn,
        const Names& names, bool exists);
    // Drops the prepared statements.
    void release();
    // The same layer on a new handle of the same database; what is pending
    // stays pending.
    void reopen(sqlite3* db);

    bool exists() const { return m_exists; }
    bool updating() const { return m_updating; }
    bool setUpdating(bool updating, std::string& error);

    // The feature's envelope after a write (invalid for no geometry); fresh
    // for a feature that has no entry yet.
    bool record(int fid, const Geometries::Envelope& envelope, bool fresh, std::string& error);
    // Called before a row of the layer is written or deleted: while the
    // index is held back the triggers are dropped first.
    bool beforeWrite(std::string& error);
    // Brings the index up to date and makes the triggers again, whether or
    // not the index is held back (the store is done with the layer).
    bool finish(std::string& error);
    bool erase(int fid, std::string& error);
    bool clear(std::string& error);
    // Brings the index up to date inside one savepoint: all of it or, on
    // failure, none of it (and the work stays pending).
    bool applyPending(std::string& error);
    bool hasPending() const { return !m_pending.empty() || !m_fresh.empty() || m_triggersDropped; }
    // While a batch is open, writes are remembered as when updating is off;
    // closing it brings them in at once when updating is on.
    void beginBatch() { m_batching = true; }
    bool endBatch(std::string& error);
    // Closes the batch on a handle that is gone; its work stays pending.
    void cancelBatch() { m_batching = false; }

    // The feature ids whose index boxes meet the window, ascending. The
    // boxes are rounded outward (single precision), so callers check the
    // exact envelope.
    bool candidates(const Geometries::Envelope& window, std::vector<int>& ids, std::string& error);
    // A new index table filled from every geometry of the layer.
    bool rebuild(std::string& error);

    // The envelope in a geometry blob cell; invalid for NULL or no geometry.
    static Geometries::Envelope blobEnvelope(sqlite3_stmt* stmt, int column);

private:
    // A feature written since the index was last brought up to date that
    // had no entry before.
    // Plain bounds rather than an envelope object: a layer collects one
    // per feature, and a plain record moves as bytes when the list grows.
    struct Fresh {
        int fid;
        double minX, minY, maxX, maxY;
        Fresh(int id, const Geometries::Envelope& e)
            : fid(id), minX(e.getMinX()), minY(e.getMinY()), maxX(e.getMaxX()), maxY(e.getMaxY())
        {
        }
        Geometries::Envelope envelope() const { return Geometries::Envelope(minX, minY, maxX, maxY); }
    };

    // The fresh entries of a layer written in bulk, one per feature: a
    // buffer that grows by realloc, so that a large one (moved by the
    // system's page remapping rather than copied) does not copy and touch
    // again everything before at every doubling, as a vector does.
    class FreshList {
    public:
        FreshList() = default;
        ~FreshList() { std::free(m_items); }
        FreshList(const FreshList&) = delete;
        FreshList& operator=(const FreshList&) = delete;

        void emplace_back(int fid, const Geometries::Envelope& envelope)
        {
            if (m_size == m_capacity)
                grow();
            new (m_items + m_size) Fresh(fid, envelope);
            ++m_size;
        }
        bool empty() const { return m_size == 0; }
        size_t size() const { return m_size; }
        void clear() { m_size = 0; }
        Fresh* begin() { return m_items; }
        Fresh* end() { return m_items + m_size; }
        const Fresh* begin() const { return m_items; }
        const Fresh* end() const { return m_items + m_size; }

    private:
        void grow()
        {
            const size_t capacity = m_capacity == 0 ? 256 : 2 * m_capacity;
            void* items = std::realloc(m_items, capacity * sizeof(Fresh));
            if (items == nullptr)
                throw std::bad_alloc();
            m_items = static_cast<Fresh*>(items);
            m_capacity = capacity;
        }

        Fresh* m_items = nullptr;
        size_t m_size = 0;
        size_t m_capacity = 0;
    };
    static_assert(std::is_trivially_copyable<Fresh>::value && std::is_trivially_destructible<Fresh>::value,
        "fresh entries move as bytes");

    bool deferring() const { return !m_updating || m_batching; }
    bool write(int fid, const Geometries::Envelope& envelope, bool replace, std::string& error);
    bool remove(int fid, std::string& error);
    bool applyFresh(std::string& error);
    bool applyChanged(std::string& error);
    bool packFresh(bool& packed, std::string& error);
    bool isRTree();
    bool restoreTriggers(std::string& error);
    bool createTable(std::string& error);

    sqlite3* m_db;
    std::string m_table;
    std::string m_fidColumn;
    std::string m_geometryColumn;
    Names m_names;
    bool m_triggersDropped;
    bool m_exists;
    bool m_updating;
    bool m_batching;
    // 0 not known yet, 1 an rtree table, 2 a plain table.
    int m_kind;
    // Features whose entry is re-read from the table.
    std::set<int> m_pending;
    FreshList m_fresh;
    PreparedSql m_insert;
    PreparedSql m_delete;
    PreparedSql m_query;
    PreparedSql m_blob;
};

} // namespace DbStore
} // namespace Vel

#endif
