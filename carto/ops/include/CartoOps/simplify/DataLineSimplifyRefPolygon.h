#pragma once

// Mission 263: the lines of line layers simplified while respecting what
// lies around them. Three modes, chosen by the simplify mode byte (which the
// kernel reads too):
// - in-polygon (bit 0x01, 0x10 and 0x20 clear): per polygon part of the
//   polygon layers, the lines lying in it are simplified so that they stay
//   inside it;
// - neighbour (otherwise, 0x20 clear): each line part is simplified against
//   the features within twice the simplify epsilon; with 0x11 a polygon
//   containing the part becomes the polygon it must stay in;
// - topology-arc (0x20): the arcs of one topology of all layers are
//   simplified, those inside polygons first (with 0x01), then against the
//   arcs around them, and the lines rebuilt from the arcs, so that they stay
//   connected.
// Every source line layer has its result layer at the same position; lines
// that are not simplified are copied unchanged.
//
// Calling order: create, the add* setters (layers, then per-layer types and
// epsilons), the set* setters, process, destroy. The stores are the
// caller's. Failures answer false with the reason in StoreCore::LastError.

#include <StoreCore/StoreCoreVectorT.h>

#include <map>

namespace Vel {
namespace StoreCore {
class DataStore;
}
namespace OverlayOps {
class DataSpatialCheck;
}

namespace CartoKernel {

class LineSimplifyRefPolygon;

class DataLineSimplifyRefPolygon {
public:
    DataLineSimplifyRefPolygon();
    ~DataLineSimplifyRefPolygon();
    // The kernel and the spatial check are owned: the operator is not copied.
    DataLineSimplifyRefPolygon(const DataLineSimplifyRefPolygon&) = delete;
    DataLineSimplifyRefPolygon& operator=(const DataLineSimplifyRefPolygon&) = delete;

    static DataLineSimplifyRefPolygon* create();
    // Deletes the object and clears the pointer; null is left alone.
    static void destroy(DataLineSimplifyRefPolygon*& object);
    // Forgets the layers and the per-layer values and resets the kernel; the
    // settings and a topology built by the topology-arc mode stay.
    void reset();

    // Null stores are ignored.
    void addSrcLineDataStore(StoreCore::DataStore* store);
    void addPolygonDataStore(StoreCore::DataStore* store);
    void addResLineDataStore(StoreCore::DataStore* store);
    // The first value given for a store stays.
    void addLineDataStoreSimplifyEpsilon(StoreCore::DataStore* store, double epsilon);
    void addLineDataStoreSimplifyType(StoreCore::DataStore* store, unsigned char type);

    void setSimplifyEpsilon(double epsilon);
    void setSimplifyType(unsigned char type);
    void setFuzzyTolerance(double tolerance);
    void setIntersectionEpsilon(double epsilon);
    void setRedundancyVertexTolerance(double tolerance);
    // Held by the kernel only.
    void setSimplifyMode(unsigned char mode);
    unsigned char getSimplifyMode() const;

    // Runs the mode the simplify mode chooses. False without a source line
    // layer, without a polygon layer, when the result layers do not match
    // the source layers one to one, when a result layer refuses a feature,
    // and in the topology-arc mode when no topology with arcs was built or
    // the lines could not be rebuilt.
    bool process();

private:
    bool processLineInPolygon();
    bool processLineLine();
    bool processTopoArcs();
    bool buildTopology();
    bool exportResultData();

    bool layersUsable(const char* mode) const;
    unsigned char typeOf(StoreCore::DataStore* store) const;
    double epsilonOf(StoreCore::DataStore* store) const;

    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_sourceLayers;
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_polygonLayers;
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_resultLayers;
    std::map<StoreCore::DataStore*, double> m_layerEpsilons;
    std::map<StoreCore::DataStore*, unsigned char> m_layerTypes;
    LineSimplifyRefPolygon* m_kernel;
    unsigned char m_simplifyType = 3;
    double m_simplifyEpsilon = 0.0;
    double m_fuzzyTolerance = 1e-9;
    double m_intersectionEpsilon = 1e-11;
    double m_redundancyVertexTolerance = 0.0;
    OverlayOps::DataSpatialCheck* m_spatialCheck = nullptr;
};

} // namespace CartoKernel
} // namespace Vel
