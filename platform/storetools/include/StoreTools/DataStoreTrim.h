#ifndef VEL_STORETOOLS_DATASTORETRIM_H
#define VEL_STORETOOLS_DATASTORETRIM_H

#include <Geometries/Envelope.h>
#include <StoreCore/StoreCoreVectorT.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace Vel {
namespace StoreCore {
class DataStore;
}

namespace StoreTools {

class StagedOutput;

// Trims source layers to a clip region into target layers.
//
// The region is the union of the clip layer's geometries, the clip
// envelope and the extent of each clip-window layer, intersected when more
// than one is given. Source i writes into target i (and into no-clip layer
// i, when given). With clipping on (the default) features are cut to the
// region and the no-clip layer receives the parts outside it; with clipping
// off the features that meet the region are copied whole and the others go
// to the no-clip layer. A layer's where selection (addFilterSelections)
// decides which of its features are read at all, the clip layer's too.
//
// Multi-clip writes one target per clip feature and multi-grid clip one
// per cell of a grid over the sources' extent (columns x rows, or four cells
// at the division point), each cell grown by the grid buffer and written to
// the grid layer; there every source writes into the one target of its
// region. The first region goes into the given target (the first non-null
// one); the trimmer makes the others after it, named "<target>_<n>" beside
// it, stages them and puts them in place only when the whole trim
// succeeded: a failed trim leaves none of them. Multi-clip with
// setMultiClipOutNoClip writes what lies outside every clip feature into
// the first no-clip layer.
//
// Written features get new ids unless setNewFeatureIDReset(false) keeps
// the source ids; setFIDIdentityFieldName writes each source id into that
// Int32 field (added to a target that lacks it, which may replace the
// target's handle: getTargertDataStore gives the handles to use after the
// run). setClipResultSingleGeo writes each part of a multi-part result as a
// feature of its own. The stores stay the caller's; the trimmer never
// releases a store it was given.
class DataStoreTrim {
public:
    static DataStoreTrim* create();
    static void destroy(DataStoreTrim*& trim);

    DataStoreTrim();
    ~DataStoreTrim();
    DataStoreTrim(const DataStoreTrim&) = delete;
    DataStoreTrim& operator=(const DataStoreTrim&) = delete;

    // Sources (null entries skipped; a layer counts once): set replaces the
    // list, add appends.
    void setSourceDataStore(const StoreCore::StoreCoreVectorT<StoreCore::DataStore*>& sources);
    void addSourceDataStore(StoreCore::DataStore* source);
    // The where text that selects the source's features; the last one given
    // for a store holds. An empty text selects every feature.
    void addFilterSelections(StoreCore::DataStore* source, const char* where);

    // Targets by position against the sources (names keep their historical
    // spelling).
    void setTargertDataStore(const StoreCore::StoreCoreVectorT<StoreCore::DataStore*>& targets);
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*>& getTargertDataStore() { return m_targets; }
    void setNoClipDataStore(const StoreCore::StoreCoreVectorT<StoreCore::DataStore*>& layers);

    void setClipDataStore(StoreCore::DataStore* clip) { m_clip = clip; }
    void setClipEnvelope(const Geometries::Envelope& envelope) { m_clipEnvelope = envelope; }
    void setClipEnvelopeFromDataStore(const StoreCore::StoreCoreVectorT<StoreCore::DataStore*>& windows);
    void setGridDataStore(StoreCore::DataStore* grid) { m_grid = grid; }

    void setOnceMaxCountTransfer(std::uint64_t count) { m_blockSize = count; }
    void setNewFeatureIDReset(bool reset) { m_resetFid = reset; }
    void setClip(bool clip) { m_cut = clip; }
    void setFIDIdentityFieldName(const char* name) { m_fidField = name != nullptr ? name : ""; }
    void setMultiClip(bool multi) { m_multiClip = multi; }
    void setMultiClipOutNoClip(bool outside) { m_multiClipOutside = outside; }
    // Kept for callers that set it: every target the trimmer makes lies
    // beside the given one.
    void setMultiClipInOneFolder(bool) {}
    void setMultiGridClip(bool multi) { m_multiGrid = multi; }
    // Rows 0 or less: as many rows as columns.
    void setGridSize(int columns, int rows)
    {
        m_columns = columns;
        m_rows = rows;
    }
    void setMultiGridClipBuffer(double buffer) { m_gridBuffer = buffer; }
    void setUseDivisionPoint(bool use) { m_useDivision = use; }
    void setFourGridDivisionPoint(double x, double y)
    {
        m_divisionX = x;
        m_divisionY = y;
    }
    void setClipResultSingleGeo(bool single) { m_singleGeo = single; }

    // Trims. False, with the reason in StoreCore::LastError and error(), when
    // there is no source or target, no clip region, or a feature, field or
    // made target could not be written; the targets the trimmer made are
    // then removed.
    bool beginTrim();

    const std::string& error() const { return m_error; }
    // Features written into targets, and into no-clip layers, by the last
    // trim.
    long long writtenCount() const { return m_written; }
    long long outsideCount() const { return m_outside; }

private:
    struct Run;

    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_sources;
    std::map<StoreCore::DataStore*, std::string> m_where;
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_targets;
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_noClip;
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_windows;
    StoreCore::DataStore* m_clip = nullptr;
    StoreCore::DataStore* m_grid = nullptr;
    Geometries::Envelope m_clipEnvelope;
    std::uint64_t m_blockSize = 10240;
    bool m_resetFid = true;
    bool m_cut = true;
    std::string m_fidField;
    bool m_multiClip = false;
    bool m_multiClipOutside = false;
    bool m_multiGrid = false;
    int m_columns = 0;
    int m_rows = 0;
    double m_gridBuffer = 0;
    bool m_useDivision = false;
    double m_divisionX = 0;
    double m_divisionY = 0;
    bool m_singleGeo = false;
    std::string m_error;
    long long m_written = 0;
    long long m_outside = 0;
};

} // namespace StoreTools
} // namespace Vel

#endif
