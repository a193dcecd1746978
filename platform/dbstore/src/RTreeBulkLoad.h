#ifndef VEL_DBSTORE_RTREEBULKLOAD_H
#define VEL_DBSTORE_RTREEBULKLOAD_H

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Vel {
namespace DbStore {

// Fills an index table of SQLite's rtree module from a complete set of
// boxes at once, packing them bottom up (sort-tile-recursive) and writing
// the module's node, rowid and parent tables directly. Inserting row by row
// costs a descent with a growth test against every cell of every node on
// the way, node rewrites and splits; packing costs a sort. The entries end
// as row-by-row inserts would leave them: same ids, same single-precision
// boxes rounded outward the way the module rounds them; only the shape of
// the tree differs, which no query can see.
class RTreeBulkLoad {
public:
    struct Entry {
        int64_t id;
        float box[4]; // MINX, MAXX, MINY, MAXY, as the module stores them
    };

    // The box the module stores for double-precision bounds: the nearest
    // floats outward. False when the bounds cannot be stored (NaN, min above
    // max).
    static bool roundOutward(double minX, double maxX, double minY, double maxY, Entry& entry);

    // True when index is a two-dimensional rtree table of this database
    // whose node size can be read.
    static bool isRTree(sqlite3* db, const std::string& index);
    // The number of entries of an rtree table; -1 on failure.
    static int64_t entryCount(sqlite3* db, const std::string& index);
    // The entries of an rtree table as stored.
    static bool readEntries(sqlite3* db, const std::string& index, std::vector<Entry>& entries, std::string& error);

    // Replaces the whole content of the rtree table with entries (ids
    // unique). The caller runs it inside a transaction or savepoint.
    static bool load(sqlite3* db, const std::string& index, std::vector<Entry>& entries, std::string& error);

    // Gives the rtree table from (two-dimensional, as the layers' indexes
    // are) the name to: its node, rowid and parent rows are held, from is
    // dropped, and a new rtree table of that name takes the rows as they
    // were. The result is what renaming the table gives, without the
    // rename's rewrite and check of the whole schema (once for each of the
    // module's four tables). An index of many entries, whose move would cost
    // more than that, is renamed. The caller runs it inside a transaction
    // or savepoint.
    static bool move(sqlite3* db, const std::string& from, const std::string& to, std::string& error);
};

} // namespace DbStore
} // namespace Vel

#endif
