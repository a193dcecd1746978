#pragma once

// River centre lines rebuilt inside river polygons. Every part of every
// polygon of a source polygon layer is triangulated; the river lines and
// the extracted skeleton lines whose interior points lie inside it are
// handed to the skeleton-lines kernel, which cuts, links and extends them.
// The result lines go into a result layer: one feature per polygon part
// with the polygon's attributes, or, where the river lines inside carry
// more than one name, one feature per result arc with the attributes of
// the river line it continues. Triangles and a buffer polygon of each part
// may be written too.
//
// Extract line layer k pairs with source polygon layer k and writes into
// result layer k (the only one when there is one, the last past the end).
// No topology builder of its own: stores are read by spatial query and by
// feature. Copying is refused (the kernel and triangulator are owned).

#include <HydroOps/Frame/RiverOperatorFrame.h>

#include <string>
#include <vector>

namespace Vel {
namespace Geometries {
class Polygon;
}
namespace StoreCore {
class Feature;
}
namespace HydroKernel {
class SkeletonLinesToPolygon;
}
namespace CartoKernel {
class TriangleGenerate;
}

namespace HydroOps {

class DataSkeletonLinesToPolygon {
public:
    DataSkeletonLinesToPolygon();
    ~DataSkeletonLinesToPolygon();
    DataSkeletonLinesToPolygon(const DataSkeletonLinesToPolygon&) = delete;
    DataSkeletonLinesToPolygon& operator=(const DataSkeletonLinesToPolygon&) = delete;

    static DataSkeletonLinesToPolygon* create();
    static void destroy(DataSkeletonLinesToPolygon*& object);

    // Empties the layer lists and name fields and resets the kernel and the
    // triangulator (their settings stay).
    void reset();

    // Each appends, null included.
    void addOrigialLineLayer(StoreCore::DataStore* store) { m_riverLineLayers.push_back(store); }
    void addExtractLineLayer(StoreCore::DataStore* store) { m_extractLineLayers.push_back(store); }
    void addSrsPolygonLayer(StoreCore::DataStore* store) { m_polygonLayers.push_back(store); }
    void addResultLayer(StoreCore::DataStore* store) { m_resultLayers.push_back(store); }
    void setDelaunayLayer(StoreCore::DataStore* store) { m_delaunayLayer = store; }
    void setBufferPolygonLayer(StoreCore::DataStore* store) { m_bufferPolygonLayer = store; }
    // UTF-8; a copy is appended, null or empty is ignored.
    void addNameFields(const char* name);

    void setDensityScale(double value);
    void setDensityThreshold(double value);
    void setCollinearAngleEpsilon(double value);
    void setRedundancyVertexEpsilon(double value);
    void setFuzzyTolerance(double value);
    void setIntersectionEpsilon(double value);
    void setRedundancyVertexTolerance(double value);
    void setTopoProcessType(int value);
    void setRiverTreeLengthEpsilon(double value);
    void setRiverTreeAverageLengthEpsilon(double value);
    void setDangleArcLength(double value);
    void setExtendDistanceEpsilon(double value);
    void setExtendStyle(unsigned char value);
    void setScaleEpsilon(double value);
    void setAngleEpsilon(double value);

    // False, with the reason, without extract line, result or polygon
    // layers, for a different number of polygon and extract line layers,
    // and when a layer refused a feature.
    bool process();

    HydroKernel::SkeletonLinesToPolygon* getSkeletonAlgorithm() const { return m_skeleton.get(); }
    CartoKernel::TriangleGenerate* getTriangulator() const { return m_triangulator.get(); }

private:
    bool processPolygonFeature(StoreCore::Feature& polygon, StoreCore::DataStore* extractLayer,
                               StoreCore::DataStore* result);
    bool processPart(const Geometries::Polygon& part, StoreCore::Feature& polygon,
                     StoreCore::DataStore* extractLayer, StoreCore::DataStore* result);
    // The name key of a feature of river line layer j.
    std::string nameKeyOf(std::size_t layer, const StoreCore::Feature& feature) const;

    StoreList m_riverLineLayers;
    StoreList m_extractLineLayers;
    StoreList m_polygonLayers;
    StoreList m_resultLayers;
    std::vector<std::string> m_nameFields;
    StoreCore::DataStore* m_delaunayLayer = nullptr;
    StoreCore::DataStore* m_bufferPolygonLayer = nullptr;
    OwnedPtr<HydroKernel::SkeletonLinesToPolygon> m_skeleton;
    OwnedPtr<CartoKernel::TriangleGenerate> m_triangulator;
    // The name-field positions of every river line layer, found per run.
    std::vector<std::vector<int> > m_namePositions;
};

} // namespace HydroOps
} // namespace Vel
