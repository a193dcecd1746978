#ifndef VEL_STORECORE_DATABASEPATH_H
#define VEL_STORECORE_DATABASEPATH_H

#include <string>

namespace Vel {
namespace StoreCore {

// Whether a store path names a database file rather than a file layer or a
// folder. A database path is a file name ending in ".sqlite" or ".gpkg" (any
// letter case), optionally followed by ";<layer>". Only the file part
// counts: "data.sqlite.d/roads.shp" is a shapefile and "db.sqlite.bak" is
// no database.
class DatabasePath {
public:
    // ".sqlite" or ".gpkg".
    static bool isDatabase(const std::string& path);
    // The databases the SQLite provider opens: ".sqlite" and ".gpkg" alike
    // (it writes every database as a GeoPackage).
    static bool isSqlite(const std::string& path);

    DatabasePath() = delete;
};

} // namespace StoreCore
} // namespace Vel

#endif
