#ifndef VEL_DBSTORE_SPATIALINDEX_H
#define VEL_DBSTORE_SPATIALINDEX_H

#include "PreparedSql.h"

#include <Geometries/Envelope.h>

#include <set>
#include <string>
#include <vector>

namespace Vel {
namespace DbStore {

// The spatial index table of a layer ("IX_<layer>": FEA_UID, MINX, MAXX,
// MINY, MAXY). Writes record each feature's envelope at once, or, while
// updating is off, remember the feature ids they touched until the index
// is brought up to date (before any spatial query, or when updating is
// switched back on).
class SpatialIndex {
public:
    SpatialIndex();
    SpatialIndex(const SpatialIndex&) = delete;
    SpatialIndex& operator=(const SpatialIndex&) = delete;

    // Binds to a layer; exists tells whether its index table is there.
    void bind(sqlite3* db, const std::string& table, const std::string& fidColumn, const std::string& geometryColumn,
        bool exists);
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
    bool erase(int fid, std::string& error);
    bool clear(std::string& error);
    bool applyPending(std::string& error);

    // The feature ids whose index boxes meet the window, ascending. The
    // boxes are rounded outward (single precision), so callers check the
    // exact envelope.
    bool candidates(const Geometries::Envelope& window, std::vector<int>& ids, std::string& error);
    // A new index table filled from every geometry of the layer.
    bool rebuild(std::string& error);

    // The envelope in a geometry blob cell; invalid for NULL or no geometry.
    static Geometries::Envelope blobEnvelope(sqlite3_stmt* stmt, int column);

private:
    bool write(int fid, const Geometries::Envelope& envelope, bool replace, std::string& error);
    bool remove(int fid, std::string& error);

    sqlite3* m_db;
    std::string m_table;
    std::string m_fidColumn;
    std::string m_geometryColumn;
    bool m_exists;
    bool m_updating;
    std::set<int> m_pending;
    PreparedSql m_insert;
    PreparedSql m_delete;
    PreparedSql m_query;
    PreparedSql m_blob;
};

} // namespace DbStore
} // namespace Vel

#endif
