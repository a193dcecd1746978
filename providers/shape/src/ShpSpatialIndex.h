#pragma once

#include <Algorithm/index/RTree.h>

#include <shapefil.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace Vel {
namespace StoreCore {

// The spatial index of a shapefile layer: an R-tree of the records'
// envelopes under their FIDs, kept in the ".rsi" file beside the ".shp".
// Records without a shape are not indexed. The layer store queues the
// change of each insert, update and delete and applies it at once; the file
// is saved when the store asks for it. A change to a single feature is not
// saved at once: writing the whole file per feature would make a run of
// edits quadratic, so the change is owed to the file until SaveOwed (or any
// other save) writes it.
//
// File form: the R-tree (Algorithm::RTreeFile), then a layer stamp of 56
// bytes, little-endian: "RSIS", a version (int32, 1), the ".shp"'s size in
// bytes (uint64), its modification time in nanoseconds since the epoch
// (int64) and the extent its header gives (min x, min y, max x, max y as
// doubles). Readers of the tree alone stop before the stamp. A file without
// a stamp (written before stamps were), with a stamp that does not describe
// the ".shp" as it is, or whose rectangles do not contain their records'
// shapes on a spot check of a few records is rebuilt from the records, and
// note() says why.
class ShpSpatialIndex {
public:
    enum Mode { None = 0, Insert = 1, Delete = 2, Modify = 3 };

    // A rectangle as min.x, min.y, max.x, max.y; not present for a record
    // without a shape.
    struct Rect {
        bool present;
        double bounds[4];
    };

    ShpSpatialIndex();
    ShpSpatialIndex(const ShpSpatialIndex&) = delete;
    ShpSpatialIndex& operator=(const ShpSpatialIndex&) = delete;

    // The ".rsi" beside the layer's ".shp"; a null or empty path keeps the
    // path there is.
    void SetIndexPath(const char* shpPath);
    const std::string& indexPath() const { return m_indexPath; }

    // Binding to a layer: loads the index file when it holds exactly the
    // layer's live records that have a shape; otherwise (no file, a damaged
    // or foreign file, or one that does not match the records) the index is
    // built from the records and saved. Without useFile the file is not
    // read at all: the caller knows the records changed since it could have
    // been written (edits made before the index was bound, which may not be
    // on disk yet and so escape the stamp), and the index is built.
    void bind(SHPHandle shp, DBFHandle dbf, bool useFile = true);

    // Without force: true at once when the index agrees with a file or with
    // every applied change, else loads the file when it exists. Otherwise,
    // and with force, builds the index from the live records and saves it.
    bool Build(SHPHandle shp, DBFHandle dbf, bool force);

    void ClearPending();
    void queue(Mode mode, int fid, const Rect& oldRect, const Rect& newRect);
    // Applies the queued changes; with save the file is written when the
    // tree changed (or when nothing was queued). True when the tree changed,
    // or after a save of an empty queue.
    bool ApplyPending(bool save);
    // Applies the queued changes without writing the file; when the tree
    // changed, the file is owed a save. True when the tree changed.
    bool ApplyPendingDeferred();
    // Writes the file when applied changes are owed to it.
    void SaveOwed();
    bool SaveIsOwed() const { return m_saveOwed; }
    // Whether the tree holds changes the file does not (made while index
    // updates were off, or owed); cleared by every save and every load.
    bool FileBehind() const { return m_fileBehind; }

    // Why the index file was last refused and rebuilt when a layer was
    // bound ("<rsi path>: rebuilt: <reason>"); empty when it was used as it
    // stood, or when there was no file.
    const std::string& note() const { return m_note; }

    // Records whose rectangles are checked against their shapes when a file
    // is loaded: spread evenly over the indexed records, the first and the
    // last among them.
    static constexpr int kSpotChecks = 8;

    // True when a save of the file failed since the last call (the index
    // stays in memory); reason (when empty) becomes "index file <path>:
    // cannot be written: <cause>". A layer that is only read leaves a
    // folder it may not write without an index file; a layer that is
    // written takes the failure as its own.
    bool takeSaveFailure(std::string& reason);

    // Index files written by this process, for the tests to see how often a
    // run of edits writes the file.
    static unsigned long long filesSaved();

    // FIDs of the records whose envelopes meet the rectangle, unsorted.
    std::vector<int> Search(double minX, double minY, double maxX, double maxY);

    // The envelope of a shape record, not present for a null or empty one.
    static Rect recordRect(const SHPObject* record);

private:
    // What the stamp records of the ".shp" on disk.
    struct LayerStamp {
        uint64_t size = 0;
        int64_t modifiedNs = 0;
        double extent[4] = {0.0, 0.0, 0.0, 0.0};
    };

    void buildFromRecords(SHPHandle shp, DBFHandle dbf);
    // Loads the file when its tree is sound and its stamp describes the
    // ".shp"; otherwise false with the reason.
    bool loadFile(std::string& reason);
    bool agreesWithLayer(SHPHandle shp, DBFHandle dbf);
    // False with the reason when a checked record's shape lies outside the
    // rectangle the tree holds for it.
    bool spotCheck(SHPHandle shp, DBFHandle dbf, std::string& reason);
    bool stampOfLayer(LayerStamp& stamp) const;
    static bool writeFile(FILE* file, const void* context);
    bool save();

    struct Pending {
        int fid;
        Rect oldRect;
        Rect newRect;
    };

    Algorithm::RTree<int> m_tree;
    bool m_loaded;
    bool m_saveOwed;
    bool m_fileBehind = false;
    std::string m_saveFailure;
    std::string m_indexPath;
    std::string m_shpPath;
    std::string m_note;
    Mode m_pendingMode;
    std::vector<Pending> m_pending;
};

}  // namespace StoreCore
}  // namespace Vel
