#pragma once

// The store-to-store frame the layer-reading operations of DataDelaunayTopo
// share: layer checks, the selection, block reading and the writes, each
// checked and undone as a whole when one fails.

#include <Geometries/Geometry.h>
#include <StoreCore/StoreCoreVectorT.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Vel {
namespace StoreCore {
class DataStore;
class Feature;
} // namespace StoreCore

namespace OverlayOps {
namespace DelaunayStoreFrame {

struct GeometryDeleter {
    void operator()(Geometries::Geometry* geometry) const;
};
typedef std::unique_ptr<Geometries::Geometry, GeometryDeleter> GeometryPtr;
struct FeatureDeleter {
    void operator()(StoreCore::Feature* feature) const;
};
typedef std::unique_ptr<StoreCore::Feature, FeatureDeleter> FeaturePtr;

// "<what> <layer name>".
std::string storeLabel(const char* what, const StoreCore::DataStore* store);

// The layer's geometry type; GeometryType_Unknow without a schema.
Geometries::GeometryType layerType(const StoreCore::DataStore* store);

// The FIDs to read: the list itself when it is not empty, else every feature
// of the layer. False (reason set) when that leaves nothing.
bool makeSelection(const char* operation, StoreCore::DataStore* input, const StoreCore::StoreCoreVectorT<int>& fids,
                   StoreCore::StoreCoreVectorT<int>& selection);

// Reads the selection in blocks and hands every feature that is not null, in
// block and list order, to visit; the features stay the reader's. Stops
// with false when visit answers false.
bool readSelection(StoreCore::DataStore* input, const StoreCore::StoreCoreVectorT<int>& selection,
                   const std::function<bool(StoreCore::Feature*)>& visit);

// Inserts features into one output and remembers the FIDs it was given, so
// that a call that fails later can take back everything it wrote.
class ResultWriter {
public:
    ResultWriter(const char* operation, StoreCore::DataStore* output) : m_operation(operation), m_output(output) {}
    ResultWriter(const ResultWriter&) = delete;
    ResultWriter& operator=(const ResultWriter&) = delete;

    // Gives the feature the output schema and the geometry (handed over
    // with take, else copied; the caller then keeps its own), FID -1, and
    // inserts it. False, with the reason set, when the output refuses it.
    bool write(StoreCore::Feature* feature, Geometries::Geometry* geometry, bool take);
    // Deletes what this writer inserted; the reason of the failure stays.
    void abandon();
    std::size_t written() const { return m_fids.size(); }
    const char* operation() const { return m_operation; }

private:
    const char* m_operation;
    StoreCore::DataStore* m_output;
    std::vector<int> m_fids;
};

// Index upkeep of the output off for the life of the object, on again with
// ResetReading at its end; a reason held when it ends is kept.
class IndexUpkeepOff {
public:
    explicit IndexUpkeepOff(StoreCore::DataStore* output);
    ~IndexUpkeepOff();
    IndexUpkeepOff(const IndexUpkeepOff&) = delete;
    IndexUpkeepOff& operator=(const IndexUpkeepOff&) = delete;

private:
    StoreCore::DataStore* m_output;
};

// Makes the results of one source feature and writes them through writer
// (with the feature as the carrier). False stops the walk: the step has set
// the reason.
typedef std::function<bool(StoreCore::Feature* feature, ResultWriter& writer)> FeatureStep;

// The layer types an operation takes and what its step is handed.
struct LayerRule {
    // GeometryType_Unknow: any.
    Geometries::GeometryType input;
    // GeometryType_Unknow: the input layer's.
    Geometries::GeometryType output;
    // Features without a geometry reach the step too.
    bool withoutGeometry;
};

// The frame: null layers, layer types, the selection, index upkeep off,
// every feature with a geometry (with rule.withoutGeometry every feature)
// handed to step, upkeep on. A failure takes back what the call wrote.
bool run(const char* operation, StoreCore::DataStore* input, const StoreCore::StoreCoreVectorT<int>& fids,
         StoreCore::DataStore* output, const LayerRule& rule, const FeatureStep& step);
// The polygon-to-line frame of the skeleton operations.
bool run(const char* operation, StoreCore::DataStore* input, const StoreCore::StoreCoreVectorT<int>& fids,
         StoreCore::DataStore* output, const FeatureStep& step);

} // namespace DelaunayStoreFrame
} // namespace OverlayOps
} // namespace Vel
