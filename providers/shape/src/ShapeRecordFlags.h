#pragma once

#include <shapefil.h>

#include <vector>

namespace Vel {
namespace StoreCore {

// Which records of a shapefile are live, read for all records at once: the
// deletion marks of the ".dbf" are read in large blocks instead of loading
// each record through shapelib, which matters when a layer of millions of
// records is opened or walked.
class ShapeRecordFlags {
public:
    // One flag per FID (the ".shp"'s records, else the table's): 1 for a
    // live record, 0 for one that is deleted or has no table record.
    static std::vector<unsigned char> live(SHPHandle shp, DBFHandle dbf);

    ShapeRecordFlags() = delete;

private:
    static std::vector<unsigned char> deleted(DBFHandle dbf);
};

}  // namespace StoreCore
}  // namespace Vel
