#pragma once

// Isolated river strokes of river line layers, marked. One topology of all
// source layers; the isolated river kernel finds the arcs of isolated
// rivers (extending them where its settings ask); every source feature that
// owns arcs is written again into the result layers as arc-wise copies
// carrying the isolate field: 1 on what belongs to an isolated river, 0
// elsewhere. Restrict and polygon layers are chosen among the source layers
// and reach the kernel by layer id; a polygon layer is a restrict layer too.
//
// Run order: create, layers, setters, process (or buildTopology, then the
// kernel step and exportResultData through process), destroy. Stores stay
// the caller's. A copy would share the owned builder and kernel: copying is
// refused.

#include <HydroOps/Frame/RiverOperatorFrame.h>

#include <set>
#include <string>

namespace Vel {
namespace HydroKernel {
class IsolateRiver;
}

namespace HydroOps {

class DataIsolateRiver {
public:
    DataIsolateRiver();
    virtual ~DataIsolateRiver();
    DataIsolateRiver(const DataIsolateRiver&) = delete;
    DataIsolateRiver& operator=(const DataIsolateRiver&) = delete;

    static DataIsolateRiver* create();
    static void destroy(DataIsolateRiver*& object);
    // A new operator in its default state: no layer, no setting copied.
    virtual DataIsolateRiver* clone() const;
    virtual void dispose();

    // Empties the layer lists and sets and the isolated arcs, resets the
    // builder (its name fields go, its tolerances stay) and the kernel; the
    // isolate field and restruct entity stay.
    void reset();

    // Null stores are ignored; a store given twice to a set counts once.
    void addSourceLayer(StoreCore::DataStore* store);
    void addResultLayer(StoreCore::DataStore* store);
    void addRestrictLayer(StoreCore::DataStore* store);
    void addPolygonLayer(StoreCore::DataStore* store);

    void setFuzzyTolerance(double value);
    void setIntersectionEpsilon(double value);
    void setRedundancyVertexTolerance(double value);
    void setTopoProcessType(int value);
    void setLinkArcStyle(unsigned char value);
    void setMemeoryLinkFIDs(bool value);
    // Null or empty is ignored.
    void addNameFields(const char* name);

    void setLengthEpsilon(double value);
    void setModeStyle(unsigned char value);
    void setExtendLengthEpsilon(double value);
    void setDistanceEpsilon(double value);
    void setExtendStyle(unsigned char value);
    void setAngleEpsilon(double value);
    void setExtendScaleEpsilon(double value);
    void setMaxStrokeLength(double value);
    void setMaxStrokeRatio(double value);
    // UTF-8; null means empty, and an empty field writes no flag.
    void setIsolateField(const char* name) { m_isolateField = name != nullptr ? name : ""; }
    void setRestuctEntity(bool value) { m_restructEntity = value; }

    // Adds the source layers (again) to the builder, the restrict and
    // polygon layers by id to the kernel, and builds; the isolated arcs of
    // an earlier build are forgotten.
    void buildTopology();
    // Build, kernel, export; false without a topology or when the export
    // failed (the reason in StoreCore::LastError).
    bool process();
    bool exportResultData();

    OverlayOps::DataSpatialCheck* getDataSpatialCheck() const { return m_builder.get(); }
    Algorithm::Topology* getResultTopology() const;
    StoreList& getResultDataStores() { return m_results; }
    const ArcSet& getIsolatedArcs() const { return m_isolatedArcs; }
    HydroKernel::IsolateRiver* getKernel() const { return m_kernel.get(); }

private:
    StoreList m_sources;
    StoreList m_results;
    // Membership only: a store counts when it is also a source layer.
    std::set<StoreCore::DataStore*> m_restrictLayers;
    std::set<StoreCore::DataStore*> m_polygonLayers;
    RiverTopologyBuilder m_builder;
    OwnedPtr<HydroKernel::IsolateRiver> m_kernel;
    ArcSet m_isolatedArcs;
    std::string m_isolateField;
    bool m_restructEntity = true;
};

} // namespace HydroOps
} // namespace Vel
