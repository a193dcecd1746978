#pragma once

// Polygons of mosaic layers set into origin polygon layers like patches.
//
// buildTopology builds a partial topology: the part builder finds the origin
// and mosaic features the mosaic polygons touch (queryOverlays), and only
// those are read into it. process removes, in one update, the arcs lying
// inside a mosaic polygon that do not belong to it (their middle point is
// inside) and rebuilds the faces. exportResultData has the part builder
// write one result layer per origin store: untouched features copied as they
// are, touched ones rebuilt from the topology.
//
// Layer ids are the builder's: positions among the non-null stores of the
// origin stores followed by the mosaic stores. The mosaic layer threshold is
// the highest id that is not a mosaic layer.
//
// In the only-arc-builder mode with clear-inside on, the mosaic arcs first
// take over the identity of the origin polygons they run through, so that
// they split those polygons into parts carrying their attributes.
//
// The filter selections given to this operator restrict the mosaic stores
// when process reads them. Stores are borrowed.

#include <OverlayOps/topoops/TopologyOperatorFrame.h>

#include <Algorithm/topology/TopoSerial.h>

#include <cstddef>
#include <memory>

namespace Vel {
namespace Geometries {
class Point;
}
namespace Algorithm {
class TopoArc;
class Topology;
}

namespace OverlayOps {

class TopologyPartBuilder;

class DataPolygonMosaic {
public:
    typedef TopologyOperatorFrame::FidList FidList;
    typedef TopologyOperatorFrame::StoreList StoreList;

    DataPolygonMosaic();
    virtual ~DataPolygonMosaic();
    DataPolygonMosaic(const DataPolygonMosaic&) = delete;
    DataPolygonMosaic& operator=(const DataPolygonMosaic&) = delete;

    static DataPolygonMosaic* create();
    static void destroy(DataPolygonMosaic*& op);

    // ---- Frame ----------------------------------------------------------------

    void addOriginDataStore(StoreCore::DataStore* store) { m_frame.addOriginDataStore(store); }
    void addFilterSelections(StoreCore::DataStore* store, const FidList& fids)
    {
        m_frame.addFilterSelections(store, fids);
    }
    void addFilterSelections(StoreCore::DataStore* store, const char* where)
    {
        m_frame.addFilterSelections(store, where);
    }
    void setTopoConnectionString(const char* text) { m_frame.setTopoConnectionString(text); }
    void setFuzzyTolerance(double value);
    double getFuzzyTolerance() const;
    void setIntersectionEpsilon(double value);
    double getIntersectionEpsilon() const;
    void setRedundancyVertexTolerance(double value);
    double getRedundancyVertexTolerance() const;
    void setSplitArcCheckDuplicate(bool value);
    void setPrecision(int value);
    void setTesselationMode(bool value);
    TopologyOperatorFrame& frame() { return m_frame; }
    DataSpatialCheck* getDataSpatialCheck() const { return m_frame.getDataSpatialCheck(); }
    TopologyPartBuilder* getPartBuilder() const { return m_partBuilder.get(); }

    // ---- Own stores and settings ------------------------------------------------

    // A null store stays in the list and is skipped later.
    void addMosaicDataStore(StoreCore::DataStore* store) { m_mosaicStores.push_back(store); }
    const StoreList& getMosaicDataStores() const { return m_mosaicStores; }
    // One per origin store, in the same order.
    void addResultDataStore(StoreCore::DataStore* store) { m_resultStores.push_back(store); }
    void setIsOnlyArcBuilder(bool value) { m_onlyArcBuilder = value; }
    void setIsClearInsideArc(bool value) { m_clearInsideArc = value; }
    void setSameFeatureSchema(bool value) { m_sameFeatureSchema = value; }
    int getMosaicLayerThreshold() const { return m_mosaicLayerThreshold; }

    // ---- Running ----------------------------------------------------------------

    // Nothing without an origin or a mosaic store, or when built since the
    // last reset. An import (topology connection string) keeps its faces
    // unmarked; a build reads only the touched features (step flags 63,
    // memory link FIDs, link-arc style 7) and then switches the split-arc
    // duplicate check off.
    void buildTopology();
    // Removes the inner arcs (in creation order, one update) and rebuilds
    // the faces. Nothing without a built topology.
    void process();
    // How many arcs the last process removed.
    std::size_t getRemovedArcCount() const { return m_removedArcCount; }
    // What the part builder's ouputResult answers; false at once when the
    // builder holds fewer stores than there are result stores.
    bool exportResultData();

    // Empties the frame, the part builder's layers and overlay state, the
    // mosaic and result stores; the threshold returns to 0; the switches
    // stay.
    void reset();

private:
    // The builder's layer id of the first non-null mosaic store (the number
    // of non-null origin stores).
    int firstMosaicLayerId() const;
    void cacMosaicLayerID();
    void cacMosaicArcEntityInfo();
    // Marks the patch arcs (no origin layer among their pairs) whose middle
    // lies outside every origin feature, and unmarks the origin arcs inside
    // a patch that have origin on one side only (the clip outline).
    void clipMosaicToOrigin(Algorithm::Topology& topology, Algorithm::TopoSerialSet<Algorithm::TopoArc>& marked) const;
    bool isInsideOrigin(Algorithm::Topology& topology, const Geometries::Point& point, double farX,
                        const Algorithm::TopoArc* skip) const;
    bool belongsToMosaic(const Algorithm::TopoArc* arc, int layerId, int fid) const;

    TopologyOperatorFrame m_frame;
    StoreList m_mosaicStores;
    StoreList m_resultStores;
    std::unique_ptr<TopologyPartBuilder> m_partBuilder;
    std::size_t m_removedArcCount;
    bool m_onlyArcBuilder;
    // Handed to the part builder; no setter (off).
    bool m_outputFilterUnCertainty;
    bool m_clearInsideArc;
    bool m_sameFeatureSchema;
    int m_mosaicLayerThreshold;
};

} // namespace OverlayOps
} // namespace Vel
