#pragma once

// The polygons of the origin layers split into a wide and a thin part by
// the narrow-split kernel, each polygon given the skeleton lines of the
// line layers that lie in it as a topology. With the stroke mode (process
// mode 0x10) a stroke pass comes first: lines grouped into strokes by their
// name fields, each stroke, longest first (equal lengths by key text),
// assigned to the polygon it shares most length with unless another stroke
// took it; those polygons are split first, carrying which strokes were
// found wide from polygon to polygon. The polygon pass then splits every
// polygon the stroke pass did not.
//
// Origin layer i writes into position i of the wide and thin lists (the
// stroke pass clamps to the last processed position); the parts go in by
// field name, one feature a single polygon. Input layers are never changed.
// Failures answer false with the reason in StoreCore::LastError.

#include <RefineOps/Frame/TopologyOperatorFrame.h>
#include <RefineOps/PolygonSplit/PolygonSplitLayers.h>

#include <StoreCore/StoreCoreVectorT.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Vel {
namespace Geometries {
class Polygon;
}
namespace CartoKernel {
class PolygonNarrowSplit;
}
namespace OverlayOps {
class DataSpatialCheck;
}
namespace StoreCore {
class DataStore;
class Feature;
} // namespace StoreCore

namespace RefineOps {

class PolygonNarrowExtractor {
public:
    static PolygonNarrowExtractor* create();
    static void destroy(PolygonNarrowExtractor*& op);

    PolygonNarrowExtractor();
    ~PolygonNarrowExtractor();
    PolygonNarrowExtractor(const PolygonNarrowExtractor&) = delete;
    PolygonNarrowExtractor& operator=(const PolygonNarrowExtractor&) = delete;

    // Empties the layer lists, selections, name fields and the processed
    // and wide-stroke sets, resets the kernel and empties the topology
    // builder; parameters stay.
    void reset();

    void addOriginDataStore(StoreCore::DataStore* store) { m_layers.addOrigin(store); }
    void addLineDataStore(StoreCore::DataStore* store);
    void addWideDataStore(StoreCore::DataStore* store) { m_layers.addWide(store); }
    void addThinDataStore(StoreCore::DataStore* store) { m_layers.addThin(store); }
    void addOriginDataStoreFilter(StoreCore::DataStore* store, const StoreCore::StoreCoreVectorT<int>& fids)
    {
        m_layers.addOriginFilter(store, fids);
    }
    void addOriginDataStoreFilter(StoreCore::DataStore* store, const char* where)
    {
        m_layers.addOriginFilter(store, where);
    }
    // Names go to the topology builder unconverted.
    void addNameFields(const char* name);
    void addSubNameField(const char* name);

    void setFuzzyTolerance(double value);
    void setIntersectionEpsilon(double value);
    void setRedundancyVertexTolerance(double value);
    void setWidthEpsilon(double value);
    void setFilterWidthLength(double value);
    void setFilterWidthArea(double value);
    void setThinToWidthAreaRatio(double value);
    void setThinToWidthLength(double value);
    void setEndThinToWidthLength(double value);
    void setProcessMode(unsigned char mode);

    // The stroke pass, then the polygon pass. A refused write fails the
    // run in either pass.
    bool process();

    // What the stroke pass left: the polygons it split and the strokes
    // found wide.
    const std::set<std::pair<std::uint64_t, int>>& getProcessedPolygons() const { return m_processed; }
    const std::set<int>& getWideStrokes() const { return m_wideStrokes; }

private:
    // One stroke: its key text and its FIDs in each line layer.
    struct Stroke {
        std::string key;
        std::vector<std::pair<std::size_t, StoreCore::StoreCoreVectorT<int>>> members;
        double length = 0;
    };

    bool processWithStroke(bool& failed);
    bool processWithPolygon();
    void buildTopology(const Geometries::Polygon* polygon);
    // Splits one polygon and writes its parts; the kernel's report stays
    // until its reset, which follows the callback.
    bool splitAndWrite(const StoreCore::Feature& feature, const Geometries::Polygon* polygon,
                       StoreCore::DataStore* wide, StoreCore::DataStore* thin, bool preWide, int strokeNameId);
    std::map<std::string, Stroke> classifyStrokes() const;

    PolygonSplitLayers m_layers;
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_lines;
    KernelPtr<CartoKernel::PolygonNarrowSplit> m_kernel;
    KernelPtr<OverlayOps::DataSpatialCheck> m_check;
    std::vector<std::string> m_nameFields;
    std::vector<std::string> m_subNameFields;
    std::set<std::pair<std::uint64_t, int>> m_processed;
    std::set<int> m_wideStrokes;
    double m_widthEpsilon = 0;
};

} // namespace RefineOps
} // namespace Vel
