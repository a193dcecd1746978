#pragma once

// Double polylines (the two border lines of a road or canal drawn in
// outline) turned into entity polygons: a topology of the source lines, in
// which the double-polyline kernel closes each pair with linking arcs, is
// repaired and its polygons built; every polygon that a linking arc helps
// to close is written with the attributes of the source line that bounds
// it with the most arcs (the lower layer, then the lower FID, on a tie).
// Polygons closed by source lines alone are not entities.
//
// Layer ids are the positions of the source layers in the order added.
// The path form writes shapefiles under temporary names and moves them into
// place only when every one is complete. Failures answer false with the
// reason in StoreCore::LastError; nothing is printed.

#include <RefineOps/Frame/TopologyOperatorFrame.h>

#include <StoreCore/StoreCoreVectorT.h>

namespace Vel {
namespace Algorithm {
class Topology;
}
namespace StoreCore {
class DataStore;
}
namespace OverlayOps {
class DataSpatialCheck;
}
namespace RefineKernel {
class DoublePolylineEntity;
}

namespace RefineOps {

class DataDoublePolylineEntity {
public:
    static DataDoublePolylineEntity* create();
    static void destroy(DataDoublePolylineEntity*& operation);

    DataDoublePolylineEntity();
    ~DataDoublePolylineEntity();
    DataDoublePolylineEntity(const DataDoublePolylineEntity&) = delete;
    DataDoublePolylineEntity& operator=(const DataDoublePolylineEntity&) = delete;

    // A null store is ignored.
    void addSourceLayer(StoreCore::DataStore* store);

    // The kernel's settings.
    void setDistanceEpsilon(double value);
    void setFuzzyTolerance(double value);
    void setIntersectionEpsilon(double value);
    void setRedundancyVertexTolerance(double value);
    void setLinkArcStyle(unsigned char value);
    void setAngleEpsilon(double value);
    void setIsCutMode(bool value);
    // The topology build's settings.
    void setFuzzyTolerance_Source(double value);
    void setIntersectionEpsilon_Source(double value);
    void setRedundancyVertexTolerance_Source(double value);
    void setPrecision(int precision);
    void setTesselationMode(bool value);

    void setMemeoryLinkFIDs(bool value) { m_memoryLinkFIDs = value; }
    // Stored for the mission; the export always restructures.
    void setRestructEntity(bool value) { m_restructEntity = value; }

    OverlayOps::DataSpatialCheck* getDataSpatialCheck() const { return m_frame.getDataSpatialCheck(); }
    // The kernel's topology, or null.
    Algorithm::Topology* getTopology() const;

    // The topology of every source layer (self-intersections, arc
    // intersections, redundant vertices, node fitting, duplicate arcs,
    // pseudo nodes). False without source layers.
    bool buildTopology();
    // The kernel closes the pairs with linking arcs. False without a
    // topology.
    bool process();

    // The entities into the first result layer; the error layers are
    // accepted and not written. False without sources, results or topology,
    // or when the layer refuses a feature.
    bool exportResultData(StoreCore::StoreCoreVectorT<StoreCore::DataStore*>& results,
                          StoreCore::StoreCoreVectorT<StoreCore::DataStore*>& errors);
    // The path form: result path i and error path i become shapefiles named
    // by their file titles, with the fields and reference of source layer i
    // (the result ones holding polygons, since line shapefiles refuse the
    // entities); all of them or none are put in place.
    bool exportResultData(StoreCore::StoreCoreVectorT<const char*>& resultPaths,
                          StoreCore::StoreCoreVectorT<const char*>& errorPaths);

    // Clears the source layers and the topology, and resets the kernel.
    void reset();

private:
    TopologyOperatorFrame m_frame;
    KernelPtr<RefineKernel::DoublePolylineEntity> m_kernel;
    bool m_memoryLinkFIDs = true;
    bool m_restructEntity = true;
};

} // namespace RefineOps
} // namespace Vel
