#pragma once

// Road widths measured from the buildings that line them. The road centre
// lines are read into one topology (or one is imported); around every arc
// the building polygons within the max buffer width go to the road width
// kernel, and an arc with a width above 0 keeps it. With mode style bit 1,
// arcs of a named road that got no width take the mean of the widths met
// at their two ends, pass after pass. Every arc is written back into the
// result layer of its source layer with its width as text ("0" for none)
// in the flag fields.
//
// Life cycle: create, the layer adders, the settings, process (or
// buildTopology and exportResultData), destroy. Failures answer false with
// the reason in StoreCore::LastError. The operator owns its topology
// reader and kernel and is not copied.

#include <RefineOps/Frame/TopologyOperatorFrame.h>

#include <StoreCore/StoreCoreVectorT.h>

#include <map>
#include <string>
#include <vector>

namespace Vel {
namespace Algorithm {
class TopoArc;
class Topology;
} // namespace Algorithm
namespace StoreCore {
class DataStore;
}
namespace CartoKernel {
class GeometryUtilBufferNormalize;
}
namespace RefineKernel {
class RoadWidthRefBuilding;
}
namespace RefineOps {

class DataRoadWidthRefBuilding {
public:
    // The width found for an arc; arcs without one are absent.
    typedef std::map<const Algorithm::TopoArc*, double> ArcWidths;

    DataRoadWidthRefBuilding();
    ~DataRoadWidthRefBuilding();
    DataRoadWidthRefBuilding(const DataRoadWidthRefBuilding&) = delete;
    DataRoadWidthRefBuilding& operator=(const DataRoadWidthRefBuilding&) = delete;

    static DataRoadWidthRefBuilding* create();
    static void destroy(DataRoadWidthRefBuilding*& op);

    // Empties the reader's stores and topology, the kernel, the flag
    // fields, the building layers and the widths.
    void reset();

    // A null store is ignored.
    void addLineSourceLayer(StoreCore::DataStore* store);
    void addBuildingLayer(StoreCore::DataStore* store);
    void addOutputLayer(StoreCore::DataStore* store);
    // The output layers; after an export, the layers the arc builder wrote.
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*>& getResultLayers() { return m_outputs; }
    Algorithm::Topology* getLineTopology() const { return m_frame.getTopology(); }
    const ArcWidths& getArcWidths() const { return m_widths; }

    void setFuzzyTolerance(double value) { m_tolerances.fuzzy = value; }
    void setIntersectionEpsilon(double value) { m_tolerances.intersection = value; }
    void setRedundancyVertexTolerance(double value) { m_tolerances.redundancyVertex = value; }
    // Kept for the callers; the arcs are always written one feature each.
    void setRestuctEntity(bool value) { m_restructEntity = value; }
    // An empty name is ignored.
    void addFlagField(const char* name);
    void setDensityThreshold(double value) { m_densityThreshold = value; }
    void setMaxBufferWidth(double value) { m_maxBufferWidth = value; }
    void setModeStyle(unsigned char value) { m_modeStyle = value; }

    // Forwarded to the topology reader.
    void setImportTopoConnectionString(const char* text);
    void setExportTopoConnectionString(const char* text);
    void setMemeoryLinkFIDs(bool value);
    void setLinkArcStyle(unsigned char value);
    void setTopoProcessType(int value);
    void addNameFields(const char* name);

    // The import, or else the build from the source layers.
    void buildTopology();
    // False for a max buffer width not above 0 (before any build), without
    // a topology, or when the export fails.
    bool process();
    // The topology to the export connection (when set), then every arc
    // with its width text. False without source or output layers.
    bool exportResultData();

    // Hands the widths of a named road's arcs on to its arcs without one:
    // each takes the mean of the first widths met among the other arcs of
    // its road at its start and end node (or the one width met), pass after
    // pass until a pass assigns nothing. Entities are the named roads of one
    // layer; arcs are visited in the topology's list order.
    static void propagateWidths(Algorithm::Topology* topology, ArcWidths& widths);

private:
    // The width of one arc from the buildings in its buffer; 0 for none.
    double measureArc(Algorithm::TopoArc* arc, CartoKernel::GeometryUtilBufferNormalize& buffer);

    TopologyOperatorFrame m_frame;
    KernelPtr<RefineKernel::RoadWidthRefBuilding> m_kernel;
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_sources;
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_outputs;
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_buildings;
    TopologyOperatorFrame::RoadTolerances m_tolerances;
    bool m_restructEntity = false;
    std::vector<std::string> m_flagFields;
    double m_densityThreshold = 0;
    double m_maxBufferWidth = 0;
    ArcWidths m_widths;
    unsigned char m_modeStyle = 0;
};

} // namespace RefineOps
} // namespace Vel
