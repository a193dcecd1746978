#pragma once

// Grid and collinear patterns of building polygons: the buildings go to the
// pattern kernel in groups whose buffers overlap, or district by district
// with a last pass over the buildings no district held, and every pattern
// member is written into the first output layer as a copy of its source
// feature, with its class (1 collinear, 2 grid) in the classify field and
// its pattern number in the identify field. Grid and collinear patterns are
// numbered apart, each from 0, on across districts and the last pass.
//
// Life cycle: create, the layer adders, the settings, process, destroy.
// The operator owns no store; adding a result field may replace the output
// layer's store object, which getDstDataStores then names.
//
// Failures answer false with the reason in StoreCore::LastError.

#include <RefineOps/Frame/TopologyOperatorFrame.h>

#include <RefineKernel/PolygonAnalysis/BuildingPatternRecognize.h>

#include <OverlayOps/geometry/DataGeometryRtree.h>
#include <StoreCore/Enumerations.h>
#include <StoreCore/StoreCoreVectorT.h>

#include <cstddef>
#include <map>
#include <set>
#include <string>

namespace Vel {
namespace Geometries {
class Geometry;
}
namespace RefineOps {

class DataBuildingPatternRecognize {
public:
    typedef StoreCore::StoreCoreVectorT<StoreCore::DataStore*> StoreList;

    DataBuildingPatternRecognize();
    // The kernel and the index are the operator's own.
    DataBuildingPatternRecognize(const DataBuildingPatternRecognize&) = delete;
    DataBuildingPatternRecognize& operator=(const DataBuildingPatternRecognize&) = delete;

    static DataBuildingPatternRecognize* create();
    static void destroy(DataBuildingPatternRecognize*& recognize);

    // ---- Layers (a null store is ignored) ----------------------------------
    void addSourceLayer(StoreCore::DataStore* store);
    void addOutputLayer(StoreCore::DataStore* store);
    void addDistrictLayer(StoreCore::DataStore* store);
    StoreList& getDstDataStores() { return m_outputs; }

    // ---- Settings, handed to the kernel --------------------------------------
    void setAreaRatio(double value) { m_kernel->setAreaRatio(value); }
    void setFacingRatio(double value) { m_kernel->setFacingRatio(value); }
    void setVisualDistance(double value) { m_kernel->setVisualDistance(value); }
    void setLOrientDiff(double value) { m_kernel->setLOrientDiff(value); }
    void setGOrientDiff(double value) { m_kernel->setGOrientDiff(value); }
    void setDensityThreshold(double value) { m_kernel->setDensityThreshold(value); }
    void setCollinearAngleEpsilon(double value) { m_kernel->setCollinearAngleEpsilon(value); }
    void setRedundancyVertexEpsilon(double value) { m_kernel->setRedundancyVertexEpsilon(value); }
    // Also the buffer distance of the grouping.
    void setMaxBufferWidth(double value);
    void setProcessMode(unsigned char mode) { m_kernel->setProcessMode(mode); }
    // UTF-8 names; "" (or null) writes no such value.
    void setClassifyField(const char* name) { m_classifyField = name != nullptr ? name : ""; }
    void setIdentifyField(const char* name) { m_identifyField = name != nullptr ? name : ""; }

    // Empties the three layer lists and resets the kernel and the index.
    void reset();

    // Recognises and writes. False without source or output layers, when
    // a result field cannot be made or a member cannot be written.
    bool process();

private:
    struct ResultField {
        int index = -1;
        StoreCore::DataType type = StoreCore::DataType_String;
    };

    bool preProcess();
    bool prepareField(const std::string& name, int width, ResultField& field);
    bool processNoDistrict(const StoreList& sources, const std::vector<StoreCore::StoreCoreVectorT<int>>& fids,
                           bool all, std::size_t& gridNumber, std::size_t& collinearNumber);
    // One set of building parts through the kernel and its members written.
    bool recognise(const CartoKernel::GeometryRTree::GeometryList& parts, std::size_t& gridNumber,
                   std::size_t& collinearNumber, bool recordHandled);
    bool writeMember(std::uint64_t member, int patternClass, std::size_t number);

    StoreList m_sources;
    StoreList m_outputs;
    StoreList m_districts;
    KernelPtr<RefineKernel::BuildingPatternRecognize> m_kernel;
    KernelPtr<OverlayOps::DataGeometryRtree> m_index;
    double m_maxBufferWidth = 0;
    std::string m_classifyField;
    std::string m_identifyField;
    ResultField m_classify;
    ResultField m_identify;
    // Per source layer, the FIDs a district handed to the kernel.
    std::map<int, std::set<int>> m_handled;
};

} // namespace RefineOps
} // namespace Vel
