#pragma once

#include <string>

namespace Vel {
namespace StoreCore {

// The counts a shapefile set's headers claim, checked against what its files
// hold before anything is allocated or read for them. A header that claims
// more records than its file can hold (a cut-off or fuzzed file) would
// otherwise make the readers allocate for the claimed count and walk it
// record by record. A failed check leaves the reason, naming the file, as
// the thread's last error.
class ShapeFileBounds {
public:
    // Before shapelib opens the set at shpPath:
    // - the ".dbf": header length + records x record length must fit in the
    //   file. A final record cut short is refused too: shapelib cannot read
    //   it either (its read of the record fails), so the layer is refused at
    //   once rather than at its last feature. The end-of-file mark (0x1A) is
    //   optional, as in the files of many writers;
    // - the ".shx": the file length its header gives must fit in the file;
    //   the record count shapelib takes from it is then bounded by the size;
    //   every entry points to a record that starts after the ".shp" header
    //   and ends inside the ".shp" (no negative offset or length); where
    //   entries leave the order records are written in, the ".shp" record
    //   headers there must give the entries' lengths;
    // - both: the ".dbf" holds as many records as the ".shx" gives shapes.
    // A missing file is no failure here (opening reports it).
    static bool checkHeaders(const std::string& shpPath);

    ShapeFileBounds() = delete;
};

}  // namespace StoreCore
}  // namespace Vel
