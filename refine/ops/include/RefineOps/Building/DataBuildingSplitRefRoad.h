#pragma once

// Buildings cut along the roads that run through them. Every polygon part
// of every building of layer i is handed, with the road lines meeting it
// (each with the width its field gives, or the default width), to the
// building split kernel; its pieces, or the part itself when no road meets
// it or the split fails, are written into result layer i with the
// building's attributes. Features that are not polygons are not written.
//
// Life cycle: create, the layer adders, the settings, process, destroy.
// Failures answer false with the reason in StoreCore::LastError. The
// operator owns its kernel and is not copied.

#include <RefineOps/Frame/TopologyOperatorFrame.h>

#include <StoreCore/StoreCoreVectorT.h>

#include <string>

namespace Vel {
namespace StoreCore {
class DataStore;
class Feature;
} // namespace StoreCore
namespace Geometries {
class Polygon;
}
namespace RefineKernel {
class BuildingSplitRefRoad;
}
namespace RefineOps {

class DataBuildingSplitRefRoad {
public:
    DataBuildingSplitRefRoad();
    ~DataBuildingSplitRefRoad();
    DataBuildingSplitRefRoad(const DataBuildingSplitRefRoad&) = delete;
    DataBuildingSplitRefRoad& operator=(const DataBuildingSplitRefRoad&) = delete;

    static DataBuildingSplitRefRoad* create();
    static void destroy(DataBuildingSplitRefRoad*& op);

    // Empties the three layer lists and resets the kernel.
    void reset();

    void addBuildingDataStore(StoreCore::DataStore* store) { m_buildingLayers.push_back(store); }
    void addRoadDataStore(StoreCore::DataStore* store) { m_roadLayers.push_back(store); }
    void addResBuildingDataStore(StoreCore::DataStore* store) { m_resultLayers.push_back(store); }

    // The road field holding a road's width (8-bit text); null is ignored.
    void setLineWidthFieldName(const char* name);
    // The width of a road without a usable value of its own.
    void setLineWidth(double width);
    void setFuzzyTolerance(double value);
    void setIntersectionEpsilon(double value);
    void setRedundancyVertexTolerance(double value);
    void setCutLengthEpsilon(double value);
    void setCutLengthRatioEpsilon(double value);

    bool process();

private:
    bool processLayer(StoreCore::DataStore* buildings, StoreCore::DataStore* result);
    // The pieces of one polygon part, as copies of the template feature.
    void splitPart(const StoreCore::Feature& building, const Geometries::Polygon* part, StoreCore::DataStore* result,
                   StoreCore::StoreCoreVectorT<StoreCore::Feature*>& out);
    // Hands the kernel the roads of the layer meeting the part; false when
    // none does.
    bool addRoadsOf(StoreCore::DataStore* roads, const Geometries::Polygon* part);

    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_buildingLayers;
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_roadLayers;
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_resultLayers;
    KernelPtr<RefineKernel::BuildingSplitRefRoad> m_kernel;
    std::string m_lineWidthFieldName;
    double m_lineWidth = 0;
};

} // namespace RefineOps
} // namespace Vel
