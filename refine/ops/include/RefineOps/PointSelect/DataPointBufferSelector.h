#pragma once

// One source point picked for every restricting point: among the source
// points (representative points, one a part) in the square of half side
// the buffer width around it, the nearest, or the best by priority under
// the prior mode. The picked features are written into the output paired
// with their source, each once however many restricting points pick it, a
// multi-part feature as the member its point meets.
//
// Prior mode bits: 1 the largest value wins (else the smallest); 2 and 4
// rank by the difference to the restricting point's value, when its layer
// has the field (4 the largest difference). A layer without the field
// ranks by squared distance alone; ties keep the order of reading. A
// priority text that is empty or no number counts -1, as a missing field.
//
// Layers are shared, never owned. select answers false, with the reason in
// StoreCore::LastError, without restrict, source or output layers or when a
// feature cannot be written.

#include <StoreCore/StoreCoreVectorT.h>

#include <cstddef>
#include <string>

namespace Vel {
namespace StoreCore {
class DataStore;
}

namespace RefineOps {

struct BufferSelectKeys {
    double key1;
    double key2;
};

// The ranking keys of a candidate at squared distance d from the
// restricting point.
BufferSelectKeys bufferSelectKeys(std::size_t priorMode, bool layerHasValues, double value, bool restrictHasValue,
                                  double restrictValue, double d);
// Whether key 1 ranks descending, once any candidate came from a layer
// with values.
bool bufferSelectDescending(std::size_t priorMode, bool anyWithValues);

class DataPointBufferSelector {
public:
    using StoreList = StoreCore::StoreCoreVectorT<StoreCore::DataStore*>;

    static DataPointBufferSelector* create();
    static void destroy(DataPointBufferSelector*& object);

    DataPointBufferSelector() = default;
    DataPointBufferSelector(const DataPointBufferSelector&) = delete;
    DataPointBufferSelector& operator=(const DataPointBufferSelector&) = delete;

    // Null layers are ignored.
    void addSourceLayer(StoreCore::DataStore* store);
    void addRestrictLayer(StoreCore::DataStore* store);
    void addOutputLayer(StoreCore::DataStore* store);
    void setBufferWidth(double width) { m_bufferWidth = width; }
    // Null stores "".
    void setPriorName(const char* name);
    void setRestrictPriorName(const char* name);
    void setPriorMode(std::size_t mode) { m_priorMode = mode; }

    bool select();
    // Empties the three layer lists; the settings stay.
    void reset();

private:
    StoreList m_sourceLayers;
    StoreList m_restrictLayers;
    StoreList m_outputLayers;
    double m_bufferWidth = 0.0;
    std::string m_priorName;
    std::string m_restrictPriorName;
    std::size_t m_priorMode = 0;
};

} // namespace RefineOps
} // namespace Vel
