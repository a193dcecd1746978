#include "ShapeRecordFlags.h"

#include <algorithm>
#include <cstdio>
#include <memory>

namespace Vel {
namespace StoreCore {

namespace {

// Bytes of whole records read at a time.
constexpr size_t BLOCK = 1 << 16;

}  // namespace

std::vector<unsigned char> ShapeRecordFlags::deleted(DBFHandle dbf)
{
    const int records = DBFGetRecordCount(dbf);
    std::vector<unsigned char> flags(static_cast<size_t>(std::max(records, 0)), 0);
    const size_t length = static_cast<size_t>(std::max(dbf->nRecordLength, 1));
    const int perBlock = std::max(1, std::min(records, static_cast<int>(std::max<size_t>(1, BLOCK / length))));
    // Filled by each read before it is looked at: not cleared first (a
    // store is scanned several times while it is opened and read).
    const std::unique_ptr<unsigned char[]> block(new unsigned char[static_cast<size_t>(perBlock) * length]);
    int done = 0;
    while (done < records) {
        const int count = std::min(perBlock, records - done);
        const SAOffset offset =
            static_cast<SAOffset>(dbf->nHeaderLength) + static_cast<SAOffset>(done) * static_cast<SAOffset>(length);
        if (dbf->sHooks.FSeek(dbf->fp, offset, SEEK_SET) != 0 ||
            dbf->sHooks.FRead(block.get(), length, static_cast<SAOffset>(count), dbf->fp) !=
                static_cast<SAOffset>(count))
            break;
        for (int i = 0; i < count; ++i)
            flags[static_cast<size_t>(done + i)] = block[static_cast<size_t>(i) * length] == '*';
        done += count;
    }
    // What could not be read in blocks (a cut-off file), and the record
    // shapelib holds with changes not yet written, are asked one by one.
    for (int fid = done; fid < records; ++fid)
        flags[static_cast<size_t>(fid)] = DBFIsRecordDeleted(dbf, fid) != 0;
    if (dbf->bCurrentRecordModified && dbf->nCurrentRecord >= 0 && dbf->nCurrentRecord < records)
        flags[static_cast<size_t>(dbf->nCurrentRecord)] = DBFIsRecordDeleted(dbf, dbf->nCurrentRecord) != 0;
    return flags;
}

std::vector<unsigned char> ShapeRecordFlags::live(SHPHandle shp, DBFHandle dbf)
{
    const int limit = shp ? shp->nRecords : (dbf ? DBFGetRecordCount(dbf) : 0);
    std::vector<unsigned char> flags(static_cast<size_t>(std::max(limit, 0)), 1);
    if (!dbf)
        return flags;
    const std::vector<unsigned char> marks = deleted(dbf);
    for (size_t fid = 0; fid < flags.size(); ++fid)
        flags[fid] = fid < marks.size() && !marks[fid];
    return flags;
}

}  // namespace StoreCore
}  // namespace Vel
