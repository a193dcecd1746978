#pragma once

// Lines and polygon boundaries of several layers smoothed arc by arc on one
// shared topology: a boundary two features share is one arc, smoothed once,
// so the features stay edge to edge. Each arc is thinned of nearly
// collinear vertices first and then smoothed by the LineStringSmooth kernel
// with the operator's rate, or the rate of the first of its layers that has
// one. Shared arcs are smoothed or kept after the two layer lists; the arcs
// of features in a no-simplify selection are kept. The result is written
// through a TopologyPartBuilder.
//
// Life cycle: create, addSourceDataStore for every layer (its index is its
// layer id), addOutputDataStore for every result layer (result i pairs with
// source i), the lists and setters, buildTopology, smooth, exportResult,
// destroy. reset forgets the layers, lists and topology.
//
// An arc the kernel gives no line for keeps its course: removing it would
// cut that stretch out of every feature it bounds.
//
// Failures answer false with the reason in StoreCore::LastError.

#include <RefineOps/Frame/TopologyOperatorFrame.h>

#include <RefineKernel/LineShape/LineStringSmooth.h>

#include <StoreCore/StoreCoreVectorT.h>

#include <cstdint>
#include <map>
#include <vector>

namespace Vel {
namespace RefineOps {

class DataTopologySmooth {
public:
    DataTopologySmooth();
    ~DataTopologySmooth();
    DataTopologySmooth(const DataTopologySmooth&) = delete;
    DataTopologySmooth& operator=(const DataTopologySmooth&) = delete;

    static DataTopologySmooth* create();
    static void destroy(DataTopologySmooth*& op);

    // The reader forgets its layers and topology (its settings stay); the
    // result layers, both shared lists, the rates and the selections are
    // emptied.
    void reset();

    // A null store is ignored by each of these.
    void addSourceDataStore(StoreCore::DataStore* store);
    void addOutputDataStore(StoreCore::DataStore* store);
    void addShareArcNoSimplifyDataStore(StoreCore::DataStore* store);
    void addShareArcSimplifyDataStore(StoreCore::DataStore* store);
    // A store already given keeps its first rate.
    void addSimplifyEpsilonOfDataStore(StoreCore::DataStore* store, double rate);
    // The features whose arcs stay as they are; an empty list is ignored,
    // ids given again for a store are appended.
    void addNoSimplifyDataStoreSelection(StoreCore::DataStore* store, const StoreCore::StoreCoreVectorT<int>& ids);
    // The same for the features the store's own query selects with the
    // where text (read-only; a text selecting nothing keeps nothing).
    void addNoSimplifyDataStoreSelection(StoreCore::DataStore* store, const char* where);

    // The default rate; 0 or less leaves the arcs as they are.
    void setEpsilon(double rate) { m_rate = rate; }
    void setSmoothType(RefineKernel::LineStringSmoothStyle style) { m_smoothType = style; }
    // Radians.
    void setSimplifyFlattenAngleEpsilon(double angle) { m_flattenAngle = angle; }
    // A tension outside [0, 1] is ignored.
    void setTension(double tension);

    void setRestructEntity(bool value) { m_restructEntity = value; }
    void setIsOnlyArcBuilder(bool value) { m_onlyArcBuilder = value; }
    void setOutputFilterUnCertainty(bool value) { m_outputFilterUnCertainty = value; }
    void setUnCertaintyAreaRatio(double value) { m_unCertaintyAreaRatio = value; }
    void setUnCertaintyUseEnvelopeIntersectAreaRatio(double value) { m_envelopeIntersectAreaRatio = value; }
    void setUnCertaintyLayerIDRule(unsigned char value) { m_unCertaintyLayerIdRule = value; }
    void setUnCertaintyUseDelagatePoint(bool value) { m_unCertaintyUseDelegatePoint = value; }

    double getEpsilon() const { return m_rate; }
    double getTension() const { return m_tension; }
    double getSimplifyFlattenAngleEpsilon() const { return m_flattenAngle; }
    RefineKernel::LineStringSmoothStyle getSmoothType() const { return m_smoothType; }

    // ---- The reader's settings --------------------------------------------
    void setFuzzyTolerance(double value);
    void setIntersectionEpsilon(double value);
    void setRedundancyVertexTolerance(double value);
    void setTesselationMode(bool value);
    void setPrecision(int value);
    OverlayOps::DataSpatialCheck* getDataSpatialCheck() const { return m_frame.getDataSpatialCheck(); }
    // Null before the first build.
    Algorithm::Topology* getTopology() const { return m_frame.getTopology(); }

    // Reads the source layers into one topology (link FIDs kept, link-arc
    // style 7, process type 63); nothing when a topology is held already.
    // False without a source layer.
    bool buildTopology();
    // False, changing nothing, without a topology.
    bool smooth();
    // The topology's polygons (when a source layer holds polygons) and
    // lines into the result layers. False without a topology or a result
    // layer, or when a result layer refused a feature.
    bool exportResult();

private:
    bool hasTopology() const;
    // The index of the store among the source layers; -1 for another.
    int layerIdOf(const StoreCore::DataStore* store) const;

    TopologyOperatorFrame m_frame;
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_results;
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_sharedNoSimplify;
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_sharedSimplify;
    double m_flattenAngle;
    double m_rate = 0;
    RefineKernel::LineStringSmoothStyle m_smoothType = RefineKernel::ErasedCape;
    // In the order given: a store listed again keeps its first rate.
    std::vector<std::pair<StoreCore::DataStore*, double>> m_rates;
    std::vector<std::pair<StoreCore::DataStore*, StoreCore::StoreCoreVectorT<int>>> m_noSimplify;
    bool m_restructEntity = true;
    bool m_onlyArcBuilder = false;
    bool m_outputFilterUnCertainty = false;
    double m_unCertaintyAreaRatio = 0.01;
    double m_envelopeIntersectAreaRatio = 0.6;
    unsigned char m_unCertaintyLayerIdRule = 24;
    bool m_unCertaintyUseDelegatePoint = false;
    double m_tension = 0.5;
};

} // namespace RefineOps
} // namespace Vel
