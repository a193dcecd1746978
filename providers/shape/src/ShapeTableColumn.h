#ifndef VEL_SHAPESTORE_SRC_SHAPETABLECOLUMN_H
#define VEL_SHAPESTORE_SRC_SHAPETABLECOLUMN_H

// Changing the columns of the ".dbf" table of a shapefile: the dBASE column
// of a field, and the rewrite of the table beside the original that takes
// its place only when complete.

#include <string>

namespace Vel {
namespace StoreCore {

class Field;


struct ShapeTableColumn {
    char type = 'C';
    int width = 0;
    int decimals = 0;

    // The dBASE column of a field; false for kinds a table cannot hold.
    static bool of(const Field& field, ShapeTableColumn& column);
    // The ".dbf" beside a ".shp", in the letter case the set uses; "" when
    // there is none.
    static std::string tablePath(const std::string& shapePath);
    // Adds the column named name to a copy of the table, which then takes the
    // table's place; the table is untouched when any step fails. False with
    // the reason in reason.
    static bool addTo(const std::string& table, const char* name, const ShapeTableColumn& column,
                      std::string& reason);
    // Removes the column at index (0 the first) from a copy of the table,
    // which then takes its place, as addTo does.
    static bool removeFrom(const std::string& table, int index, std::string& reason);
    // Gives the column at index the name and the column form in a copy of
    // the table, its values carried over, which then takes its place.
    static bool alterIn(const std::string& table, int index, const char* name, const ShapeTableColumn& column,
                        std::string& reason);
};

} // namespace StoreCore
} // namespace Vel

#endif
