/*
 * Keeps an R-tree of record rectangles in memory for window searches and mirrors it in an ".rsi"
 * file beside the ".shp". bind or Build takes the tree from that file if its layer stamp and
 * record ids fit the layer, and otherwise packs it anew from the records and saves it. Edits are
 * queued with their old and new rectangles and reach the tree through ApplyPending, which saves at
 * once, or ApplyPendingDeferred, which leaves the writing to SaveOwed. The paths must be set
 * before either can use the file.
 */
#include "ShpSpatialIndex.h"

#include "ProviderText.h"
#include "ShapeFileSet.h"

#include <StoreCore/Notes.h>
#include "ShapeRecordFlags.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <new>

#include <sys/stat.h>

namespace Vel {
namespace StoreCore {

namespace {

// Whether the ".shx" entry of a record shows at least one vertex, read from
// the record's stored length without reading the record: a null shape is 4
// bytes, a point 20 or more, and the other types have a 40 (multipoint) or
// 44 byte head before their parts and vertices.
bool recordHasVertices(SHPHandle shp, int fid)
{
    const unsigned int size = shp->panRecSize[fid];
    switch (shp->nShapeType) {
    case SHPT_POINT:
    case SHPT_POINTZ:
    case SHPT_POINTM:
        return size >= 20;
    case SHPT_MULTIPOINT:
    case SHPT_MULTIPOINTZ:
    case SHPT_MULTIPOINTM:
        return size > 40;
    default:
        // A line of one part and two points has 44 + 4 + 32 = 80 bytes and passes. A null shape of
        // 4 bytes fails here as in the other cases.
        return size > 44;
    }
}

bool differs(const ShpSpatialIndex::Rect& a, const ShpSpatialIndex::Rect& b)
{
    if (a.present != b.present)
        return true;
    // Two absent rectangles are equal whatever their bounds hold.
    if (!a.present)
        return false;
    for (int i = 0; i < 4; ++i) {
        // An unordered comparison (NaN) counts as different.
        if (!(a.bounds[i] == b.bounds[i]))
            return true;
    }
    return false;
}

std::atomic<unsigned long long> g_filesSaved{0};

// The layer stamp after the tree.
constexpr unsigned char kStampCode[4] = {'R', 'S', 'I', 'S'};
constexpr uint64_t kStampVersion = 1;
// Code 4, version 4, file size 8, modification time 8 and four extent doubles of 8 each: 56 bytes.
// writeFile and loadFile use the same offsets, so a change of layout must be made in both and
// needs a new version.
constexpr size_t kStampBytes = 56;
constexpr size_t kShapeHeaderBytes = 100;

// Stores the lowest byte first whatever the byte order of the machine: 0x0102 in two bytes becomes
// 02 01. getUnsigned reverses it; size may be at most 8.
void putUnsigned(unsigned char* out, uint64_t value, int size)
{
    for (int i = 0; i < size; ++i)
        out[i] = static_cast<unsigned char>(value >> (8 * i));
}

uint64_t getUnsigned(const unsigned char* in, int size)
{
    uint64_t value = 0;
    for (int i = 0; i < size; ++i)
        value |= static_cast<uint64_t>(in[i]) << (8 * i);
    return value;
}

// Goes through the bit pattern, so a value read back by getDouble is identical, NaN included, and
// sameBits can compare it.
void putDouble(unsigned char* out, double value)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    putUnsigned(out, bits, 8);
}

double getDouble(const unsigned char* in)
{
    const uint64_t bits = getUnsigned(in, 8);
    double value = 0.0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// The same value bit for bit (a NaN extent matches itself).
bool sameBits(double a, double b)
{
    // Unlike ==, this also tells 0.0 from -0.0, which at worst costs a rebuild.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace

ShpSpatialIndex::ShpSpatialIndex() : m_loaded(false), m_saveOwed(false), m_pendingMode(None) {}

unsigned long long ShpSpatialIndex::filesSaved()
{
    // Relaxed order is enough for a plain count that guards no other data.
    return g_filesSaved.load(std::memory_order_relaxed);
}

// A null or empty path leaves the earlier paths in force.
void ShpSpatialIndex::SetIndexPath(const char* shpPath)
{
    if (shpPath && *shpPath) {
        m_indexPath = changePathExtension(shpPath, ".rsi");
        m_shpPath = shpPath;
    }
}

// Starts afresh for a newly opened layer: queued changes, owed saves and the old tree are dropped
// first. The file is then tested from cheap to costly: its stamp, its set of ids, and last a few
// records that are actually read. m_loaded becomes true only if the file passes all three.
void ShpSpatialIndex::bind(SHPHandle shp, DBFHandle dbf, bool useFile)
{
    m_loaded = false;
    m_saveOwed = false;
    m_fileBehind = false;
    m_note.clear();
    m_tree.removeAll();
    ClearPending();
    if (useFile && ShapeFileSet::fileExists(m_indexPath)) {
        std::string reason;
        if (loadFile(reason)) {
            // agreesWithLayer refuses a null handle, so spotCheck, which uses shp directly, runs
            // only on an open layer.
            if (!agreesWithLayer(shp, dbf))
                reason = "it does not hold the layer's records";
            else if (spotCheck(shp, dbf, reason)) {
                m_loaded = true;
                return;
            }
        }
        m_note = m_indexPath + ": rebuilt: " + reason;
        StoreCore::Notes::add(m_note);
    }
    // No file, a file that is damaged or written for another kind of tree,
    // or an index of other records or of another state of the ".shp" (an
    // older file, records written by another program): the records decide.
    buildFromRecords(shp, dbf);
    save();
}

bool ShpSpatialIndex::stampOfLayer(LayerStamp& stamp) const
{
    struct stat info {};
    if (m_shpPath.empty() || ::stat(m_shpPath.c_str(), &info) != 0)
        return false;
    stamp.size = static_cast<uint64_t>(info.st_size);
    // The seconds are widened to 64 bits before the multiplication, as nanoseconds since the epoch
    // do not fit in 32.
    stamp.modifiedNs = static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000LL + info.st_mtim.tv_nsec;
    // The extent of the header on disk: bytes 36 to 67, little-endian.
    unsigned char header[kShapeHeaderBytes];
    std::FILE* file = std::fopen(m_shpPath.c_str(), "rb");
    if (!file)
        return false;
    const bool read = std::fread(header, 1, sizeof header, file) == sizeof header;
    std::fclose(file);
    if (!read)
        return false;
    for (int i = 0; i < 4; ++i)
        stamp.extent[i] = getDouble(header + 36 + 8 * i);
    return true;
}

// reason must be empty on entry, because an empty reason after the checks is what counts as
// success. On refusal the tree may already hold the file's content; callers then rebuild, which
// clears it.
bool ShpSpatialIndex::loadFile(std::string& reason)
{
    std::FILE* file = std::fopen(m_indexPath.c_str(), "rb");
    if (!file) {
        reason = "it cannot be read";
        return false;
    }
    unsigned char bytes[kStampBytes];
    // The tree comes first in the file, and loading it leaves the read position at the stamp. Each
    // later test runs only if those before it passed, so bytes is not examined unless it was
    // filled.
    bool loaded = m_tree.load(file);
    if (!loaded)
        reason = "it is damaged or not an index of this kind";
    else if (std::fread(bytes, 1, sizeof bytes, file) != sizeof bytes || std::memcmp(bytes, kStampCode, 4) != 0)
        reason = "it records no state of the .shp (an older index)";
    else if (getUnsigned(bytes + 4, 4) != kStampVersion)
        reason = "its layer stamp is of another version";
    else if (std::fgetc(file) != EOF)
        reason = "it has bytes after its layer stamp";
    std::fclose(file);
    if (!reason.empty())
        return false;
    LayerStamp now;
    if (!stampOfLayer(now)) {
        reason = "the .shp cannot be read";
        return false;
    }
    bool same = getUnsigned(bytes + 8, 8) == now.size
        && static_cast<int64_t>(getUnsigned(bytes + 16, 8)) == now.modifiedNs;
    for (int i = 0; same && i < 4; ++i)
        same = sameBits(getDouble(bytes + 24 + 8 * i), now.extent[i]);
    if (!same) {
        reason = "the .shp changed since the index was written (size, time or extent)";
        return false;
    }
    return true;
}

// Compares coordinates for a sample of records, which the id check cannot do. Only containment is
// tested, so an indexed rectangle that is too large passes.
bool ShpSpatialIndex::spotCheck(SHPHandle shp, DBFHandle dbf, std::string& reason)
{
    std::vector<int> indexed;
    const std::vector<unsigned char> live = ShapeRecordFlags::live(shp, dbf);
    for (int fid = 0; fid < shp->nRecords; ++fid) {
        if (live[static_cast<size_t>(fid)] && recordHasVertices(shp, fid))
            indexed.push_back(fid);
    }
    const size_t count = indexed.size();
    const size_t checks = std::min<size_t>(count, kSpotChecks);
    for (size_t k = 0; k < checks; ++k) {
        // Spreads the sample evenly from the first indexed record to the last: with 100 records
        // and 5 checks the positions are 0, 24, 49, 74 and 99. A single check takes position 0, as
        // the division would otherwise be by zero.
        const int fid = indexed[checks == 1 ? 0 : k * (count - 1) / (checks - 1)];
        SHPObject* record = SHPReadObject(shp, fid);
        const Rect rect = recordRect(record);
        SHPDestroyObject(record);
        // One NaN or infinite bound makes the sum non-finite, and such a record is skipped because
        // a corner search could not judge it.
        if (!rect.present || !std::isfinite(rect.bounds[0] + rect.bounds[1] + rect.bounds[2] + rect.bounds[3]))
            continue;
        // The tree's rectangle for fid contains the record's rectangle when
        // it meets both of its corners.
        for (int corner = 0; corner < 2; ++corner) {
            const double* point = rect.bounds + 2 * corner;
            const std::vector<int> ids = m_tree.searchRect(point, point);
            if (std::find(ids.begin(), ids.end(), fid) == ids.end()) {
                reason = "the shape of record " + std::to_string(fid) + " lies outside its indexed rectangle";
                return false;
            }
        }
    }
    return true;
}

// Without force, a tree already accepted is kept, and otherwise the file gets a chance; force goes
// straight to the records. The result is true even if the save fails, since the tree in memory is
// usable and takeSaveFailure hands on the cause.
bool ShpSpatialIndex::Build(SHPHandle shp, DBFHandle dbf, bool force)
{
    if (!shp)
        return false;
    if (!force) {
        if (m_loaded)
            return true;
        if (ShapeFileSet::fileExists(m_indexPath)) {
            m_saveOwed = false;
            m_fileBehind = false;
            std::string reason;
            m_loaded = loadFile(reason) && agreesWithLayer(shp, dbf);
            if (m_loaded)
                return true;
            // An empty reason means that loadFile was content and the comparison of ids refused
            // the file.
            m_note = m_indexPath + ": rebuilt: " + (reason.empty() ? "it does not hold the layer's records" : reason);
            StoreCore::Notes::add(m_note);
        }
    }
    buildFromRecords(shp, dbf);
    save();
    return true;
}

void ShpSpatialIndex::buildFromRecords(SHPHandle shp, DBFHandle dbf)
{
    m_tree.removeAll();
    if (!shp)
        return;
    const std::vector<unsigned char> live = ShapeRecordFlags::live(shp, dbf);
    // The whole layer is packed at once: far faster than one insert per
    // record on large layers, and searches meet fewer nodes. Callers sort
    // the ids a search returns, so the tree's shape does not show.
    std::vector<Algorithm::RTreeRect> rects;
    std::vector<int> ids;
    for (int fid = 0; fid < shp->nRecords; ++fid) {
        if (!live[static_cast<size_t>(fid)])
            continue;
        SHPObject* record = SHPReadObject(shp, fid);
        const Rect rect = recordRect(record);
        SHPDestroyObject(record);
        if (rect.present) {
            // rects and ids grow together, so equal positions belong to the same record. Bounds 0
            // and 1 are the low corner, 2 and 3 the high one.
            rects.push_back(Algorithm::RTreeRect{{rect.bounds[0], rect.bounds[1]}, {rect.bounds[2], rect.bounds[3]}});
            ids.push_back(fid);
        }
    }
    m_tree.bulkLoad(rects, ids);
}

// Compares only the set of ids, using the record sizes at hand instead of reading shapes.
bool ShpSpatialIndex::agreesWithLayer(SHPHandle shp, DBFHandle dbf)
{
    if (!shp)
        return false;
    // 1: a live record with a shape, which the index must hold once.
    std::vector<unsigned char> expected = ShapeRecordFlags::live(shp, dbf);
    size_t expectedCount = 0;
    for (int fid = 0; fid < shp->nRecords; ++fid) {
        unsigned char& flag = expected[static_cast<size_t>(fid)];
        flag = flag && recordHasVertices(shp, fid);
        expectedCount += flag;
    }
    const double low[2] = {-DBL_MAX, -DBL_MAX};
    const double high[2] = {DBL_MAX, DBL_MAX};
    const std::vector<int> ids = m_tree.searchRect(low, high);
    if (ids.size() != expectedCount)
        return false;
    for (int id : ids) {
        if (id < 0 || id >= shp->nRecords || expected[static_cast<size_t>(id)] != 1)
            return false;
        // Marking an id as seen exposes duplicates that the count alone would miss: with records 0
        // and 2 expected, the ids 2 and 2 have the right count, but the second 2 finds the mark
        // and fails.
        expected[static_cast<size_t>(id)] = 2;
    }
    return true;
}

// Callback for saveToPath; context is the index that save passed in. The stamp describes the
// ".shp" as it is on disk at this moment, so a later change to that file makes the next load
// refuse the index.
bool ShpSpatialIndex::writeFile(FILE* file, const void* context)
{
    const ShpSpatialIndex* self = static_cast<const ShpSpatialIndex*>(context);
    // Without a readable ".shp" the stamp is left zero: the next load
    // refuses it and builds again.
    LayerStamp stamp;
    self->stampOfLayer(stamp);
    unsigned char bytes[kStampBytes];
    std::memcpy(bytes, kStampCode, 4);
    putUnsigned(bytes + 4, kStampVersion, 4);
    putUnsigned(bytes + 8, stamp.size, 8);
    putUnsigned(bytes + 16, static_cast<uint64_t>(stamp.modifiedNs), 8);
    for (int i = 0; i < 4; ++i)
        putDouble(bytes + 24 + 8 * i, stamp.extent[i]);
    return self->m_tree.save(file) && std::fwrite(bytes, 1, sizeof bytes, file) == sizeof bytes;
}

bool ShpSpatialIndex::save()
{
    // A folder that cannot be written leaves the index in memory only; the
    // save is not tried again until the next change asks for one.
    m_saveOwed = false;
    m_fileBehind = false;
    if (m_indexPath.empty())
        return false;
    // Cleared so that a nonzero value afterwards comes from this attempt. Only the first failure
    // is kept until takeSaveFailure collects it.
    errno = 0;
    if (!Algorithm::RTreeFile::saveToPath(m_indexPath.c_str(), &ShpSpatialIndex::writeFile, this)) {
        if (m_saveFailure.empty()) {
            const std::string cause = errno != 0 ? std::strerror(errno) : "fewer bytes were written than given";
            m_saveFailure = "index file " + m_indexPath + ": cannot be written: " + cause;
        }
        return false;
    }
    g_filesSaved.fetch_add(1, std::memory_order_relaxed);
    return true;
}

// Hands over a failure once and then forgets it. A reason already present is not overwritten, but
// the stored failure is cleared all the same.
bool ShpSpatialIndex::takeSaveFailure(std::string& reason)
{
    if (m_saveFailure.empty())
        return false;
    if (reason.empty())
        reason = m_saveFailure;
    m_saveFailure.clear();
    return true;
}

// Lets several batches of changes share one write of the file, which SaveOwed makes later.
bool ShpSpatialIndex::ApplyPendingDeferred()
{
    const bool changed = ApplyPending(false);
    if (changed)
        m_saveOwed = true;
    return changed;
}

void ShpSpatialIndex::SaveOwed()
{
    if (m_saveOwed)
        save();
}

void ShpSpatialIndex::ClearPending()
{
    m_pendingMode = None;
    m_pending.clear();
}

// The mode belongs to the whole batch: the last one queued decides how every waiting entry is
// applied. Different modes therefore need an ApplyPending or ClearPending between them.
void ShpSpatialIndex::queue(Mode mode, int fid, const Rect& oldRect, const Rect& newRect)
{
    m_pendingMode = mode;
    m_pending.push_back(Pending{fid, oldRect, newRect});
}

// The parameter hides the member function of the same name, hence this->save(). With nothing
// queued, a call that may save writes the tree anyway and returns true, whether or not the write
// succeeded.
bool ShpSpatialIndex::ApplyPending(bool save)
{
    if (m_pendingMode == None) {
        if (!save)
            return false;
        this->save();
        return true;
    }
    bool changed = false;
    try {
        for (const Pending& change : m_pending) {
            // A modification is a removal followed by an insertion, and only if the rectangle
            // differs. An unchanged one costs nothing; a shape that was absent before is only
            // inserted, and one that is now absent is only removed.
            const bool remove = m_pendingMode == Delete || (m_pendingMode == Modify && differs(change.oldRect,
                                                                                                change.newRect));
            const bool insert = m_pendingMode == Insert || (m_pendingMode == Modify && remove);
            if (remove && change.oldRect.present) {
                m_tree.removeRect(change.oldRect.bounds, change.oldRect.bounds + 2, change.fid);
                changed = true;
            }
            if (insert && change.newRect.present) {
                m_tree.insertRect(change.newRect.bounds, change.newRect.bounds + 2, change.fid);
                changed = true;
            }
        }
    } catch (const std::bad_alloc&) {
        // The tree may hold part of the batch by now. Clearing m_loaded keeps an unforced Build
        // from accepting it as it is.
        m_loaded = false;
        ClearPending();
        return false;
    }
    m_loaded = true;
    ClearPending();
    // The tree is now ahead of the file; save resets this mark.
    if (changed)
        m_fileBehind = true;
    if (changed && save)
        this->save();
    return changed;
}

// Returns the ids whose indexed rectangles meet the window. The shapes themselves may still lie
// outside it.
std::vector<int> ShpSpatialIndex::Search(double minX, double minY, double maxX, double maxY)
{
    const double low[2] = {minX, minY};
    const double high[2] = {maxX, maxY};
    return m_tree.searchRect(low, high);
}

ShpSpatialIndex::Rect ShpSpatialIndex::recordRect(const SHPObject* record)
{
    Rect rect{false, {0.0, 0.0, 0.0, 0.0}};
    if (!record || record->nSHPType == SHPT_NULL || record->nVertices <= 0)
        return rect;
    double* b = rect.bounds;
    // Starting from the first vertex gives a single point a rectangle of zero size. fmin and fmax
    // prefer a number to NaN, so x values of NaN, 3 and 5 give 3 to 5; a bound stays NaN only if
    // all its values are.
    b[0] = b[2] = record->padfX[0];
    b[1] = b[3] = record->padfY[0];
    for (int i = 1; i < record->nVertices; ++i) {
        b[0] = std::fmin(b[0], record->padfX[i]);
        b[1] = std::fmin(b[1], record->padfY[i]);
        b[2] = std::fmax(b[2], record->padfX[i]);
        b[3] = std::fmax(b[3], record->padfY[i]);
    }
    rect.present = true;
    return rect;
}

}  // namespace StoreCore
}  // namespace Vel
