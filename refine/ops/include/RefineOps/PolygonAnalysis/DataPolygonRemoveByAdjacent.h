#pragma once

// The boundary of each polygon split into the stretches that its
// neighbours (the features of the reference layers that meet the polygon,
// buffered by the buffer epsilon) lie against and the rest, by the
// remove-by-adjacent kernel: the remove lines go to the removed-line
// layer, the remain lines (when asked for) to the remaining-line layer,
// each line a feature with its polygon's values. A polygon found only
// through the reverse reference layers has the two outputs exchanged. A
// polygon part that gives no lines goes whole to the error layer.
//
// Sources pair with the line layers by clamping; the error layer is the
// first when at most one removed-line layer is given, else the clamped
// one of the source. process answers false without sources, line layers
// or reference layers, and when a write is refused (the reason in
// StoreCore::LastError, the run stopped).

#include <RefineOps/Frame/TopologyOperatorFrame.h>

#include <Geometries/GeoVectorT.h>
#include <StoreCore/StoreCoreVectorT.h>

namespace Vel {
namespace CartoKernel {
class GeometryUtilBufferNormalize;
}
namespace Geometries {
class Geometry;
class Polygon;
} // namespace Geometries
namespace RefineKernel {
class PolygonRemoveByAdjacent;
}
namespace StoreCore {
class DataStore;
}

namespace RefineOps {

class DataPolygonRemoveByAdjacent {
public:
    static DataPolygonRemoveByAdjacent* create();
    static void destroy(DataPolygonRemoveByAdjacent*& op);

    DataPolygonRemoveByAdjacent();
    ~DataPolygonRemoveByAdjacent();
    DataPolygonRemoveByAdjacent(const DataPolygonRemoveByAdjacent&) = delete;
    DataPolygonRemoveByAdjacent& operator=(const DataPolygonRemoveByAdjacent&) = delete;

    // Null entries keep their place and write nothing there.
    void addSourceLayer(StoreCore::DataStore* store) { m_sources.push_back(store); }
    void addRefLayer(StoreCore::DataStore* store) { m_refs.push_back(store); }
    void addRefLayer2(StoreCore::DataStore* store) { m_reverseRefs.push_back(store); }
    void addRemoveDstLayer(StoreCore::DataStore* store) { m_removes.push_back(store); }
    void addRemainDstLayer(StoreCore::DataStore* store) { m_remains.push_back(store); }
    void addDstErrLayer(StoreCore::DataStore* store) { m_errors.push_back(store); }

    // In ground units; 0 searches with the polygon itself.
    void setBufferEpsilon(double value) { m_bufferEpsilon = value; }
    // True unless set otherwise, as the kernel starts.
    void setIsExportRemainLine(bool value) { m_exportRemainLine = value; }

    // Empties the six layer lists; the numbers and the flag stay.
    void reset();
    bool process();

private:
    typedef Geometries::GeoVectorT<Geometries::Geometry*> GeometryList;
    bool cacAdjacentGeometry(const Geometries::Geometry* area,
                             const StoreCore::StoreCoreVectorT<StoreCore::DataStore*>& layers, GeometryList& out);
    bool clipAdjacentGeometry(const Geometries::Polygon* polygon, const Geometries::Geometry* area,
                              GeometryList& adjacent, double shrink, double pointBuffer, GeometryList& removeLines,
                              GeometryList& remainLines);

    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_sources;
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_removes;
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_remains;
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_refs;
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_reverseRefs;
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_errors;
    double m_bufferEpsilon = 0.0;
    bool m_exportRemainLine = true;
    KernelPtr<RefineKernel::PolygonRemoveByAdjacent> m_kernel;
    KernelPtr<CartoKernel::GeometryUtilBufferNormalize> m_buffer;
};

} // namespace RefineOps
} // namespace Vel
