#pragma once

// Necks, the narrow connecting parts of building polygons, cut away: each
// building of the origin layer goes into the result layer without its necks,
// and its necks, with the building's attributes, into the neck layer. Either
// output may be left out.
//
// The stores are borrowed. A building the kernel gives no result for is
// written unchanged and named in a StoreCore::Notes line; a refused insert
// leaves its reason in StoreCore::LastError.

namespace Vel {
namespace StoreCore {
class DataStore;
}

namespace CartoKernel {

class BuildingNeckProcessor {
public:
    BuildingNeckProcessor() = default;
    ~BuildingNeckProcessor() = default;

    static BuildingNeckProcessor* create();
    static void destroy(BuildingNeckProcessor*& processor);

    void setOriginDataStore(StoreCore::DataStore* store) { m_origin = store; }
    StoreCore::DataStore* getOriginDataStore() const { return m_origin; }
    void setResultDataStore(StoreCore::DataStore* store) { m_result = store; }
    void setNeckDataStore(StoreCore::DataStore* store) { m_neck = store; }

    void setDensityThreshold(double value) { m_densityThreshold = value; }
    void setDensityScal(double value) { m_densityScale = value; }
    void setAverageLengthThreshold(double value) { m_averageLengthThreshold = value; }
    void setSingleHeightThreshold(double value) { m_singleHeightThreshold = value; }
    // Radians.
    void setAngleThreshold(double value) { m_angleThreshold = value; }
    void setTinyAreaScale(double value) { m_tinyAreaScale = value; }
    void setGroupTinyAreaScale(double value) { m_groupTinyAreaScale = value; }

    // Reads the origin layer from where its reading stands; nothing without
    // the origin layer and at least one output.
    void exportResultData();

private:
    StoreCore::DataStore* m_origin = nullptr;
    StoreCore::DataStore* m_result = nullptr;
    StoreCore::DataStore* m_neck = nullptr;
    double m_densityThreshold = 0.0;
    double m_densityScale = 0.0;
    double m_averageLengthThreshold = 0.0;
    double m_singleHeightThreshold = 0.0;
    double m_angleThreshold = 0.0;
    double m_tinyAreaScale = 0.00001;
    double m_groupTinyAreaScale = 0.001;
};

} // namespace CartoKernel
} // namespace Vel
