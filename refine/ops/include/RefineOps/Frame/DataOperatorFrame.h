#pragma once

// What the data-level operators of RefineOps share beside the topology
// frame: how source layers pair with result layers, how a field named in
// UTF-8 is found in a layer of another code page, how a missing output
// field is made, the buffer maker set up the standard way, the copy of
// untouched features, and the number text written into text fields.
//
// An operator holds one frame for the layers it writes: every layer handed
// to beginWrite has its index upkeep paused until endWrites (or the
// frame's end), when it is switched on again and its reading rewound.
//
// Input layers are never changed: field creation is only for layers the
// operator writes. Failures answer false (or -1) with the reason in
// StoreCore::LastError; nothing is printed.

#include <RefineOps/Frame/TopologyOperatorFrame.h>

#include <StoreCore/Enumerations.h>
#include <StoreCore/StoreCoreVectorT.h>

#include <cstddef>
#include <string>
#include <vector>

namespace Vel {
namespace StoreCore {
class DataStore;
class Feature;
} // namespace StoreCore
namespace Geometries {
class Geometry;
}
namespace CartoKernel {
class GeometryUtilBufferNormalize;
}

namespace RefineOps {

enum class LayerPairing {
    // One result takes every source; otherwise source i writes into result
    // i and sources beyond the results are not processed.
    limited,
    // Source i writes into result min(i, results - 1).
    clamped,
};

// The result position source i writes into; -1 when it is not processed
// (limited pairing beyond the results, or no results at all). A null entry
// keeps its place: callers skip it where they meet it.
int pairedResultIndex(LayerPairing rule, std::size_t source, std::size_t sourceCount, std::size_t resultCount);

// The entry of the list at the paired position of source i; null when none
// pairs or the entry is null (nothing is written there).
StoreCore::DataStore* pairedLayer(LayerPairing rule, std::size_t source, std::size_t sourceCount,
                                  const StoreCore::StoreCoreVectorT<StoreCore::DataStore*>& layers);

// One result entry per source under the rule, for writers that take
// result i for source i: the paired layer, or null where none pairs.
StoreCore::StoreCoreVectorT<StoreCore::DataStore*> pairedLayerList(
    LayerPairing rule, std::size_t sourceCount, const StoreCore::StoreCoreVectorT<StoreCore::DataStore*>& layers);

// The index of the field named in UTF-8 in the store's schema, the name
// brought into the store's code page unless the schema is UTF-8; -1 for a
// null store, an empty name, a name the code page cannot hold or a field
// the schema lacks.
int findFieldIndex(StoreCore::DataStore* store, const char* utf8Name);

// The field's index in an output layer, made when missing: String 64,
// Double 16 or Int32 10 (other types 64) wide, or width wide when that is
// above 0. Adding a field may replace
// the store object: store then holds the new one, and so does every entry
// of roleList that held the old one. -1 with the reason in LastError when
// the field can neither be found nor made.
int ensureOutputField(StoreCore::DataStore*& store, const char* utf8Name, StoreCore::DataType type,
                      StoreCore::StoreCoreVectorT<StoreCore::DataStore*>* roleList = nullptr, int width = 0);

// The buffer maker every buffering operator uses: 16 quadrant segments,
// square caps, round joins, geographic when the store named is.
KernelPtr<CartoKernel::GeometryUtilBufferNormalize> makeStandardBuffer(StoreCore::DataStore* geographyOf);

// The features of store that the association type relates to the search
// geometry: 0 those containing it, 1 those meeting it, 2 those whose middle
// point lies in it, 3 and 4 those inside it or whose share inside is above
// the ratios; any other type finds none.
StoreCore::StoreCoreVectorT<int> associatedFeatures(StoreCore::DataStore* store, const Geometries::Geometry* search,
                                                    int associationType, double areaRatio, double lengthRatio);

// Copies every feature of source into result unchanged (values by field
// name). False with the reason for a missing store or a refused write.
bool copyWholeLayer(StoreCore::DataStore* source, StoreCore::DataStore* result);
// Copies the features of source whose FIDs are not in handled, each once.
bool copyUnhandledFeatures(StoreCore::DataStore* source, const StoreCore::StoreCoreVectorT<int>& handled,
                           StoreCore::DataStore* result);

// The shortest text that reads back to the same double.
std::string numberText(double value);

// The number a feature holds in the field: a text read as a decimal number
// (the whole text but for trailing blanks, or with leadingOnly the number
// its text starts with, leading blanks skipped), other values converted.
// False for no value, a text that is no number or a value that is not
// finite.
bool fieldNumber(const StoreCore::Feature& feature, int field, double& value, bool leadingOnly = false);

// A copy of source for the result layer: its schema, values by field name,
// FID -1, no geometry. The caller releases it.
StoreCore::Feature* outputCopyOf(const StoreCore::Feature& source, StoreCore::DataStore* result);

// Inserts the features with one list insertion and releases them, on
// every path; the list is empty afterwards. False with the reason when the
// layer refused them.
bool insertAndRelease(StoreCore::DataStore* result, StoreCore::StoreCoreVectorT<StoreCore::Feature*>& features);

class DataOperatorFrame {
public:
    DataOperatorFrame() = default;
    ~DataOperatorFrame() { endWrites(); }
    DataOperatorFrame(const DataOperatorFrame&) = delete;
    DataOperatorFrame& operator=(const DataOperatorFrame&) = delete;

    // Pauses the layer's index upkeep before its first write of the run; a
    // null store or one already begun changes nothing.
    void beginWrite(StoreCore::DataStore* store);
    // Index upkeep on again and reading rewound on every begun layer.
    void endWrites();
    // A layer object that adding a field replaced: the frame's entry now
    // names the new one.
    void replaced(StoreCore::DataStore* before, StoreCore::DataStore* after);

private:
    std::vector<StoreCore::DataStore*> m_writing;
};

} // namespace RefineOps
} // namespace Vel
