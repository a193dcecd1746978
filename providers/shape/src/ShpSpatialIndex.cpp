#include "ShpSpatialIndex.h"

#include "ProviderText.h"
#include "ShapeFileSet.h"
#include "ShapeRecordFlags.h"

#include <atomic>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <new>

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
        return size > 44;
    }
}

bool differs(const ShpSpatialIndex::Rect& a, const ShpSpatialIndex::Rect& b)
{
    if (a.present != b.present)
        return true;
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

}  // namespace

ShpSpatialIndex::ShpSpatialIndex() : m_loaded(false), m_saveOwed(false), m_pendingMode(None) {}

unsigned long long ShpSpatialIndex::filesSaved()
{
    return g_filesSaved.load(std::memory_order_relaxed);
}

void ShpSpatialIndex::SetIndexPath(const char* shpPath)
{
    if (shpPath && *shpPath)
        m_indexPath = changePathExtension(shpPath, ".rsi");
}

void ShpSpatialIndex::bind(SHPHandle shp, DBFHandle dbf)
{
    m_loaded = false;
    m_saveOwed = false;
    m_fileBehind = false;
    m_tree.removeAll();
    ClearPending();
    if (ShapeFileSet::fileExists(m_indexPath) && m_tree.load(m_indexPath.c_str()) && agreesWithLayer(shp, dbf)) {
        m_loaded = true;
        return;
    }
    // No file, a file that is damaged or written for another kind of tree,
    // or an index of other records (an older file, records written by
    // another program): the records decide.
    buildFromRecords(shp, dbf);
    save();
}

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
            m_loaded = m_tree.load(m_indexPath.c_str());
            return m_loaded;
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
    for (int fid = 0; fid < shp->nRecords; ++fid) {
        if (!live[static_cast<size_t>(fid)])
            continue;
        SHPObject* record = SHPReadObject(shp, fid);
        const Rect rect = recordRect(record);
        SHPDestroyObject(record);
        if (rect.present)
            m_tree.insertRect(rect.bounds, rect.bounds + 2, fid);
    }
}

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
        expected[static_cast<size_t>(id)] = 2;
    }
    return true;
}

bool ShpSpatialIndex::save()
{
    // A folder that cannot be written leaves the index in memory only; the
    // save is not tried again until the next change asks for one.
    m_saveOwed = false;
    m_fileBehind = false;
    if (m_indexPath.empty())
        return false;
    errno = 0;
    if (!m_tree.save(m_indexPath.c_str())) {
        if (m_saveFailure.empty()) {
            const std::string cause = errno != 0 ? std::strerror(errno) : "fewer bytes were written than given";
            m_saveFailure = "index file " + m_indexPath + ": cannot be written: " + cause;
        }
        return false;
    }
    g_filesSaved.fetch_add(1, std::memory_order_relaxed);
    return true;
}

bool ShpSpatialIndex::takeSaveFailure(std::string& reason)
{
    if (m_saveFailure.empty())
        return false;
    if (reason.empty())
        reason = m_saveFailure;
    m_saveFailure.clear();
    return true;
}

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

void ShpSpatialIndex::queue(Mode mode, int fid, const Rect& oldRect, const Rect& newRect)
{
    m_pendingMode = mode;
    m_pending.push_back(Pending{fid, oldRect, newRect});
}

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
        m_loaded = false;
        ClearPending();
        return false;
    }
    m_loaded = true;
    ClearPending();
    if (changed)
        m_fileBehind = true;
    if (changed && save)
        this->save();
    return changed;
}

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
