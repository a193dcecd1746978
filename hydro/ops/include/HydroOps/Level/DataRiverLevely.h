#pragma once

// River networks graded store to store. One topology of the source layers;
// its mouths (target nodes) and loose ends (source nodes) are found from
// the digitising direction, mouths whose upstream trees overlap merged into
// the one of the smallest grade (a grade attribute of the sources), then of
// the most arcs of that grade, then of the longest flow. The mouths go as
// points into the estuary layer; the river level kernel grades every arc
// with a level and widths growing downstream, and every arc is written
// back as a copy of its source feature with the from width, to width and
// level fields. Arcs the kernel's selection removed go the same way into
// the remove layers.
//
// Every run grades on a kernel of its own, given every setting made so far,
// so nothing of an earlier topology is reached; the tables are emptied at
// every build. Copying is refused (the builder and kernel are owned).

#include <HydroOps/Frame/RiverOperatorFrame.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace Vel {
namespace Algorithm {
class TopoNode;
}
namespace HydroKernel {
class RiverLevel;
}

namespace HydroOps {

typedef Algorithm::AlgorithmVectorT<Algorithm::TopoNode*> TopoNodeVector;

class DataRiverLevely {
public:
    // The grade of a feature that gives none; the smaller grade wins.
    static constexpr double kNoGrade = 1e10;
    // Widths written for an arc the kernel did not grade.
    static constexpr double kNoWidth = 0.10001;

    DataRiverLevely();
    virtual ~DataRiverLevely();
    DataRiverLevely(const DataRiverLevely&) = delete;
    DataRiverLevely& operator=(const DataRiverLevely&) = delete;

    static DataRiverLevely* create();
    static void destroy(DataRiverLevely*& object);
    // A new operator in its default state: no layer, no setting copied.
    virtual DataRiverLevely* clone() const;
    virtual void dispose();

    // Empties the layer lists, the length-to-width table and the result
    // tables and resets the builder; fields, switches, the estuary layer and
    // the kernel settings stay.
    void reset();

    void addSourceLayer(StoreCore::DataStore* store);
    void setSourceLayers(const StoreList& stores);
    void addResultLayer(StoreCore::DataStore* store) { m_results.push_back(store); }
    void setResultLayers(const StoreList& stores);
    void addRemoveLayer(StoreCore::DataStore* store) { m_removes.push_back(store); }
    void setEstuaryLayer(StoreCore::DataStore* store) { m_estuary = store; }

    void setMemeoryLinkFIDs(bool value) { m_memoryLinkFIDs = value; }
    void setLinkArcStyle(unsigned char value) { m_linkArcStyle = value; }
    // UTF-8; null means empty, and an empty name writes no field.
    void setFromField(const char* name) { m_fromField = name != nullptr ? name : ""; }
    void setToField(const char* name) { m_toField = name != nullptr ? name : ""; }
    void setRivLevelField(const char* name) { m_levelField = name != nullptr ? name : ""; }
    void setGradeField(const char* name) { m_gradeField = name != nullptr ? name : ""; }
    void addRiverLengthToWidth(double length, double width) { m_lengthToWidth.emplace_back(length, width); }
    // True builds with dangle handling and polygons (511), false without
    // (63); the kernel gets it too.
    void setSearchInPolygonByAngle(bool value);

    void setFuzzyTolerance(double value) { m_builder.setFuzzyTolerance(value); }
    void setIntersectionEpsilon(double value) { m_builder.setIntersectionEpsilon(value); }
    void setRedundancyVertexTolerance(double value) { m_builder.setRedundancyVertexTolerance(value); }
    void setNameField(const char* name) { m_builder.addNameField(name); }

    // Kernel settings.
    void setRiverStandardLength(double value);
    void setFromWidth(double value);
    void setToWidth(double value);
    void setStandardLengthType(int value);
    void setProcessMode(bool value);
    void setIsNonLinearofMainRiverGradient(bool value);
    void setLengthRate(double value);
    void setSearchType(int value);
    void setOptimizeLengthRatio(double value);
    void setRecordRemoveArc(bool value);
    void setIsSelect(bool value);
    void setSelectRate(double value);
    void setLengthEpsilon(double value);
    void addControlLevel(int level);
    void setNonLinearMode(std::uint64_t value);
    void setSegmentValue1(double value);
    void setSegmentValue2(double value);

    void buildTopology();
    // Grades, mouths and sources, estuary points, the kernel run and the arc
    // tables; nothing without a topology. False, with the reason, when the
    // estuary points were refused.
    bool processLevely();
    // False, with the reason, without a topology or when the result layers'
    // writing failed; the remove layers are written when the kernel removed
    // arcs and remove layers are given, and a failure there fails too.
    bool exportResultData();
    // The given arcs as copies of their source features into the layers
    // (layer id L into layer L, past the last into the last); false for no
    // arcs or no layers.
    bool exportResultData(const TopoArcVector& arcs, StoreList& layers);

    // Mouths and loose ends of the topology by flow direction, appended.
    void cacTargetToNodes(Algorithm::Topology* topology, TopoNodeVector& targets, TopoNodeVector& sources);

    OverlayOps::DataSpatialCheck* getDataSpatialCheck() const { return m_builder.get(); }
    Algorithm::Topology* getResultTopology() const;
    StoreList& getResultDataStores() { return m_results; }
    StoreList& getRemoveDataStores() { return m_removes; }
    HydroKernel::RiverLevel* getKernel() const { return m_kernel.get(); }

    typedef std::pair<int, int> LayerFid;
    const std::map<LayerFid, double>& getGradeTable() const { return m_grades; }
    typedef std::map<Algorithm::TopoArc*, std::pair<double, double>, Algorithm::TopoSerialLess> ArcWidthTable;
    typedef std::map<Algorithm::TopoArc*, int, Algorithm::TopoSerialLess> ArcLevelTable;
    const ArcWidthTable& getArcWidths() const { return m_arcWidths; }
    const ArcLevelTable& getArcLevels() const { return m_arcLevels; }

private:
    void cacGradeInfo();
    // The mouths of one overlapping group that stays a mouth.
    Algorithm::TopoNode* keptMember(const std::vector<Algorithm::TopoNode*>& members);
    bool writeEstuaryPoints(const TopoNodeVector& targets);
    void applyKernelSetting(std::function<void(HydroKernel::RiverLevel&)> setting);

    StoreList m_sources;
    StoreList m_results;
    StoreList m_removes;
    StoreCore::DataStore* m_estuary = nullptr;
    RiverTopologyBuilder m_builder;
    OwnedPtr<HydroKernel::RiverLevel> m_kernel;
    // Every kernel setting made, in order, for the kernel of each run.
    std::vector<std::function<void(HydroKernel::RiverLevel&)> > m_kernelSettings;
    bool m_memoryLinkFIDs = true;
    unsigned char m_linkArcStyle = 3;
    bool m_searchInPolygonByAngle = true;
    std::string m_fromField;
    std::string m_toField;
    std::string m_levelField;
    std::string m_gradeField;
    std::vector<std::pair<double, double> > m_lengthToWidth;
    std::map<LayerFid, double> m_grades;
    ArcWidthTable m_arcWidths;
    ArcLevelTable m_arcLevels;
};

} // namespace HydroOps
} // namespace Vel
