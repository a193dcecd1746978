#pragma once

// River levels and widths taken from widths the features already carry.
// Each source feature may hold a from width, a to width and a level in
// three fields; features whose level is a main river level are reported to
// the unique-value kernel by (layer position, FID). One topology of the
// source layers; the arcs of features with widths and the others go to the
// kernel, which assigns the levels or the widths. With bit 0 of the
// kernel's mode style clear the result is the features rebuilt from their
// arcs with each arc's level in the unique value field; set, one copy of
// the source feature per arc with its from and to width.
//
// A text that reads as no number counts as not given: a feature without
// both widths gives no width information. Every run works on a kernel of
// its own, given the settings made so far, so nothing of an earlier
// topology is reached. Copying is refused (the builder and kernel are
// owned).

#include <HydroOps/Frame/RiverOperatorFrame.h>

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Vel {
namespace HydroKernel {
class RiverLevelUniqueValue;
}

namespace HydroOps {

class DataRiverLevelUniqueValue {
public:
    // Widths written for an arc the kernel gave none.
    static constexpr double kNoWidth = 0.10001;

    typedef std::pair<int, int> LayerFid;
    typedef std::map<LayerFid, std::pair<double, double> > WidthTable;
    typedef std::map<Algorithm::TopoArc*, std::pair<double, double>, Algorithm::TopoSerialLess> ArcWidthMap;

    DataRiverLevelUniqueValue();
    virtual ~DataRiverLevelUniqueValue();
    DataRiverLevelUniqueValue(const DataRiverLevelUniqueValue&) = delete;
    DataRiverLevelUniqueValue& operator=(const DataRiverLevelUniqueValue&) = delete;

    static DataRiverLevelUniqueValue* create();
    static void destroy(DataRiverLevelUniqueValue*& object);
    // A new operator in its default state: no layer, no setting copied.
    virtual DataRiverLevelUniqueValue* clone() const;
    virtual void dispose();

    // Empties the layer lists, the width table, the main river levels and
    // the unique values and levels, and resets the builder; the fields and
    // the other settings stay.
    void reset();

    void addSourceLayer(StoreCore::DataStore* store);
    void setSourceLayers(const StoreList& stores);
    void addResultLayer(StoreCore::DataStore* store) { m_results.push_back(store); }
    void setResultLayers(const StoreList& stores);

    void setMemeoryLinkFIDs(bool value) { m_memoryLinkFIDs = value; }
    void setLinkArcStyle(unsigned char value) { m_linkArcStyle = value; }
    // UTF-8; null means empty.
    void setRivelLevelField(const char* name) { m_levelField = name != nullptr ? name : ""; }
    void setFromField(const char* name) { m_fromField = name != nullptr ? name : ""; }
    void setToField(const char* name) { m_toField = name != nullptr ? name : ""; }
    void setUniqueValueField(const char* name) { m_uniqueValueField = name != nullptr ? name : ""; }
    void addMainRiverLevel(std::uint64_t level) { m_mainRiverLevels.insert(level); }

    void setFuzzyTolerance(double value) { m_builder.setFuzzyTolerance(value); }
    void setIntersectionEpsilon(double value) { m_builder.setIntersectionEpsilon(value); }
    void setRedundancyVertexTolerance(double value) { m_builder.setRedundancyVertexTolerance(value); }
    void addNameFields(const char* name) { m_builder.addNameField(name); }

    // Kernel settings.
    void addUniqueValue(double value);
    void addUniqueLevel(std::uint64_t level);
    void setIsNonLinearofMainRiverGradient(bool value);
    void setIsLinkExport(bool value);
    void setModeStyle(std::uint64_t value);
    void setMinWidth(double value);

    // The whole run. False, with the reason, without width information, a
    // topology, or when the writing failed.
    bool process();
    // False without a source layer.
    bool readWidthInfo();
    void buildTopology();
    // The rebuilt features with each arc's level as the flag text.
    bool exportResultData();
    // One copy per arc with the widths of the map.
    bool exportResultData2(ArcWidthMap& widths);

    OverlayOps::DataSpatialCheck* getDataSpatialCheck() const { return m_builder.get(); }
    Algorithm::Topology* getResultTopology() const;
    StoreList& getResultDataStores() { return m_results; }
    const WidthTable& getWidthInfo() const { return m_widthInfo; }
    const std::set<std::uint64_t>& getMainRiverLevels() const { return m_mainRiverLevels; }
    HydroKernel::RiverLevelUniqueValue* getKernel() const { return m_kernel.get(); }

private:
    void applyKernelSetting(std::function<void(HydroKernel::RiverLevelUniqueValue&)> setting, bool added);

    StoreList m_sources;
    StoreList m_results;
    RiverTopologyBuilder m_builder;
    OwnedPtr<HydroKernel::RiverLevelUniqueValue> m_kernel;
    // The kernel's switches, kept over reset, and its unique values and
    // levels, dropped by it.
    std::vector<std::function<void(HydroKernel::RiverLevelUniqueValue&)> > m_kernelSettings;
    std::vector<std::function<void(HydroKernel::RiverLevelUniqueValue&)> > m_kernelAdds;
    bool m_memoryLinkFIDs = true;
    unsigned char m_linkArcStyle = 3;
    std::string m_levelField;
    std::string m_fromField;
    std::string m_toField;
    std::string m_uniqueValueField;
    WidthTable m_widthInfo;
    std::set<std::uint64_t> m_mainRiverLevels;
};

} // namespace HydroOps
} // namespace Vel
