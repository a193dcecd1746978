#pragma once

#include <StoreCore/StoreCoreVectorT.h>

#include <string>

namespace Vel {
namespace StoreCore {
class DataStore;
}

namespace CartoKernel {

// Copies line layers into result layers (source i into result i) and turns
// every line part so that it runs downhill: a part whose start lies lower
// than its end is reversed. Heights come from a DEM file when one is set,
// else from a triangulation of the points of a height-point layer. An end
// without a height (off the grid, on a no-data cell, outside every
// triangle) leaves its part as it is.
//
// The layers are borrowed. Failures return false and leave their reason in
// StoreCore::LastError.
class CacHeightFromDemOrTim {
public:
    static CacHeightFromDemOrTim* create();
    static void destroy(CacHeightFromDemOrTim*& operation);

    CacHeightFromDemOrTim() = default;
    CacHeightFromDemOrTim(const CacHeightFromDemOrTim&) = delete;
    CacHeightFromDemOrTim& operator=(const CacHeightFromDemOrTim&) = delete;

    void setDemFile(const char* path) { m_demFile = path != nullptr ? path : ""; }
    void setTINDataStore(StoreCore::DataStore* points) { m_points = points; }
    // The height field of the height-point layer (UTF-8).
    void setHeightField(const char* field) { m_heightField = field != nullptr ? field : ""; }
    void addSourceDataStore(StoreCore::DataStore* source) { m_sources.push_back(source); }
    void addResultDataStore(StoreCore::DataStore* result) { m_results.push_back(result); }
    // Forgets the layers, the DEM file and the height field.
    void reset();

    // False for empty or unpaired layer lists, a DEM that does not open, a
    // missing height-point layer or height field, or a result layer that
    // refused a line.
    bool process();

private:
    std::string m_demFile;
    std::string m_heightField;
    StoreCore::DataStore* m_points = nullptr;
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_sources;
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_results;
};

} // namespace CartoKernel
} // namespace Vel
