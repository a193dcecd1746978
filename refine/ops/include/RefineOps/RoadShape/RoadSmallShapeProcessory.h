#pragma once

// Small road shapes over layers: road layers and restrict road layers read
// into one topology, RoadSmallShapeProcessor run on it in place, the roads
// that remain written back. In the normal mode the kernel removes small
// faces at road ends and winding back shapes; in the classify mode it
// writes each road's class (1 meets two or more restrict roads, 2 one, 4
// none) into its arcs' attribute and removes short roads of class 4, and
// the export writes the class as text into every flag field.
//
// A restrict layer is a line layer whose store was also given to
// addRistrictLayer (a store given there alone has no effect); the kernel is
// told the positions of those line layers. Restrict roads are never
// written: output k receives the k-th line layer that is no restrict layer.
//
// Life cycle: create, addLineSourceLayer for every road and restrict layer
// (the position is the layer id), addRistrictLayer for the restrict ones,
// addOutputLayer for every road layer, the setters, process, then
// getResultLayers for the stores written into (a store may be replaced
// when a flag field is added), destroy. Every process builds the topology
// again with the tolerances held at that moment.
//
// Failures answer false with the reason in StoreCore::LastError; nothing is
// printed.

#include <RefineOps/Frame/TopologyOperatorFrame.h>
#include <RefineOps/RoadShape/RoadShapeLayers.h>

#include <RefineKernel/RoadShape/RoadSmallShapeProcessor.h>

#include <StoreCore/StoreCoreVectorT.h>

#include <set>
#include <string>
#include <vector>

namespace Vel {
namespace RefineOps {

class RoadSmallShapeProcessory {
public:
    RoadSmallShapeProcessory();
    ~RoadSmallShapeProcessory();
    // One owner of the reader, its topology and the kernel.
    RoadSmallShapeProcessory(const RoadSmallShapeProcessory&) = delete;
    RoadSmallShapeProcessory& operator=(const RoadSmallShapeProcessory&) = delete;

    static RoadSmallShapeProcessory* create();
    static void destroy(RoadSmallShapeProcessory*& op);

    // Empties the reader (no origin stores, an empty topology object), the
    // line and output lists, the restrict stores and the flag fields, and
    // resets the kernel. The held settings stay.
    void reset();

    // ---- Layers --------------------------------------------------------------
    // A null store is ignored.
    void addLineSourceLayer(StoreCore::DataStore* store) { m_layers.addLineLayer(store, false); }
    void addRistrictLayer(StoreCore::DataStore* store) { m_restrictStores.insert(store); }
    void addOutputLayer(StoreCore::DataStore* store) { m_layers.addOutputLayer(store); }
    // The output layers; after an export the stores the builder wrote into.
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*>& getResultLayers() { return m_layers.getOutputLayers(); }

    // ---- The reader's settings (forwarded at once) ---------------------------
    void addNameFields(const char* name);
    void setImportTopoConnectionString(const char* text);
    void setExportTopoConnectionString(const char* text);
    void setMemeoryLinkFIDs(bool value);
    void setLinkArcStyle(unsigned char style);
    void setTopoProcessType(int value);

    // ---- Held by the operator ------------------------------------------------
    void setFuzzyTolerance(double value) { m_layers.setFuzzyTolerance(value); }
    void setIntersectionEpsilon(double value) { m_layers.setIntersectionEpsilon(value); }
    void setRedundancyVertexTolerance(double value) { m_layers.setRedundancyVertexTolerance(value); }
    // Whether the written roads are rebuilt into whole features (the normal
    // mode only: the classify mode writes arc by arc).
    void setRestuctEntity(bool value) { m_restructEntity = value; }
    void setClassifyStroke(bool value) { m_classifyStroke = value; }
    // A null or empty name is ignored.
    void addFlagField(const char* name);

    // ---- The kernel's settings -----------------------------------------------
    void setSmallNetPolygonArea(double value) { m_kernel->setSmallNetPolygonArea(value); }
    void setSmallArcLength(double value) { m_kernel->setSmallArcLength(value); }
    void setLinkArcLength(double value) { m_kernel->setLinkArcLength(value); }
    void setLinkArcLength2(double value) { m_kernel->setLinkArcLength2(value); }
    void setShortStrokeLength(double value) { m_kernel->setShortStrokeLength(value); }
    void setNoRelateRistrictStrokeLength(double value) { m_kernel->setNoRelateRistrictStrokeLength(value); }
    void setBackShapeArea(double value) { m_kernel->setBackShapeArea(value); }
    void setBackShapeLength(double value) { m_kernel->setBackShapeLength(value); }
    void setBackShapeBendRatio(double value) { m_kernel->setBackShapeBendRatio(value); }
    void setLinkModeStyle(unsigned char style) { m_kernel->setLinkModeStyle(style); }

    // ---- Running -------------------------------------------------------------

    // The held tolerances to the reader, then the topology named by the
    // import connection string or else a build from the line layers. True
    // when a topology exists afterwards.
    bool buildTopology() { return m_layers.build(); }
    // Null before the first build or import.
    Algorithm::Topology* getLineTopology() const { return m_layers.getTopology(); }
    OverlayOps::DataSpatialCheck* getDataSpatialCheck() const { return m_layers.getDataSpatialCheck(); }
    RefineKernel::RoadSmallShapeProcessor* getKernel() const { return m_kernel.get(); }

    // The build, the kernel given the topology and the layer ids of the
    // restrict layers, the kernel's small-shape removal (or classification
    // in the classify mode), then exportResultData. False, with the reason,
    // when no topology results, when the kernel refuses, or when the export
    // does.
    bool process();
    // The topology to the export connection string first, when one is set;
    // then the remaining roads, the k-th road layer into output k, with the
    // class text in the flag fields in the classify mode. False without a
    // line layer, without an output layer, when every line layer is a
    // restrict layer, or when a write fails.
    bool exportResultData();

private:
    RoadShapeLayers m_layers;
    KernelPtr<RefineKernel::RoadSmallShapeProcessor> m_kernel;
    std::set<StoreCore::DataStore*> m_restrictStores;
    bool m_restructEntity = false;
    bool m_classifyStroke = false;
    std::vector<std::string> m_flagFields;
};

} // namespace RefineOps
} // namespace Vel
