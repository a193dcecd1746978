#pragma once

// The line parts that have a reference feature beside them on a chosen
// side, copied store to store. Each single part of every line feature is
// searched around (the part buffered by the buffer distance, or the bare
// part for a distance of 0 or less) for reference features by the
// association type; each candidate part and the line part give their
// nearest points, and the point that lies on the line part names the
// segment against which the other point's side is taken (left or right of
// the direction of digitising). A part with a candidate on a side the
// process mode asks for is written, as a feature of its own with the
// source attributes, into result layer i (the last one when there are
// fewer).
//
// A reference feature that touches or crosses the line gives two nearest
// points on the line, and so decides nothing.
//
// Life cycle: create, the layer adders, the settings, process, destroy.
// The stores belong to the caller; copies share them.
//
// Failures answer false with the reason in StoreCore::LastError.

#include <StoreCore/StoreCoreVectorT.h>

#include <cstdint>

namespace Vel {
namespace Geometries {
class Geometry;
class LineString;
} // namespace Geometries
namespace StoreCore {
class DataStore;
class Feature;
} // namespace StoreCore
namespace CartoKernel {
class GeometryUtilBufferNormalize;
} // namespace CartoKernel
namespace RefineOps {

class DataDirPolylineSelect {
public:
    DataDirPolylineSelect() = default;
    ~DataDirPolylineSelect() = default;
    // The lists and every setting; the stores are the caller's, so copies
    // share them.
    DataDirPolylineSelect(const DataDirPolylineSelect&) = default;
    DataDirPolylineSelect& operator=(const DataDirPolylineSelect&) = default;

    static DataDirPolylineSelect* create();
    // Empties the lists, deletes the object and clears the pointer; null is
    // ignored.
    static void destroy(DataDirPolylineSelect*& op);

    // Empties the three layer lists; the settings stay.
    void reset();

    // ---- Layers (a null line or reference layer is ignored) ---------------
    void addLineLayer(StoreCore::DataStore* store);
    void addPolygonLayer(StoreCore::DataStore* store);
    void addResultLayer(StoreCore::DataStore* store);

    // ---- Settings -----------------------------------------------------------
    // 0 or less searches with the bare line part.
    void setBufferDistance(double value) { m_bufferDistance = value; }
    // Bit 0x1: a neighbour on the left selects; bit 0x2: on the right.
    void setProcessMode(unsigned char value) { m_processMode = value; }
    // 0 the references containing the search geometry, 1 those meeting it,
    // 2 the point filter, 3 and 4 the shared area or length above a ratio;
    // any other value finds nothing.
    void setAssociationType(int value) { m_associationType = value; }
    void setAreaRatio(double value) { m_areaRatio = value; }
    void setLengthRatio(double value) { m_lengthRatio = value; }
    // How far a nearest point may lie from the line part and still be on it.
    void setFuzzyTolerance(double value) { m_fuzzyTolerance = value; }
    // Kept for the callers; the selection reads neither.
    void setIntersectionEpsilon(double value) { m_intersectionEpsilon = value; }
    void setRedundancyVertexTolerance(double value) { m_redundancyVertexTolerance = value; }

    double getBufferDistance() const { return m_bufferDistance; }
    unsigned char getProcessMode() const { return m_processMode; }
    int getAssociationType() const { return m_associationType; }
    double getAreaRatio() const { return m_areaRatio; }
    double getLengthRatio() const { return m_lengthRatio; }
    double getFuzzyTolerance() const { return m_fuzzyTolerance; }
    double getIntersectionEpsilon() const { return m_intersectionEpsilon; }
    double getRedundancyVertexTolerance() const { return m_redundancyVertexTolerance; }
    std::size_t getLineLayerCount() const { return m_lineLayers.size(); }
    std::size_t getPolygonLayerCount() const { return m_referenceLayers.size(); }
    std::size_t getResultLayerCount() const { return m_resultLayers.size(); }

    // Runs every line layer in order. False, writing nothing, without a
    // result, line or reference layer; false when a result layer refused a
    // part (the later layers are not run). A layer whose geometry type is
    // not a line type is skipped.
    bool process();

    // The side of the reference part against the line part at their
    // nearest points: 1 left, 2 right, 0 when the pair decides nothing
    // (no two nearest points, neither on the line within the tolerance, or
    // both on it).
    static int sideOf(const Geometries::Geometry* referencePart, const Geometries::LineString* linePart,
                      double tolerance);

private:
    // One line layer into result layer index (or the last one). False only
    // when a write failed; a layer of another geometry type writes nothing.
    bool process(StoreCore::DataStore* lineLayer, std::uint64_t index);
    // Whether a reference feature lies beside the part on a chosen side.
    bool isSelected(const Geometries::LineString* part, CartoKernel::GeometryUtilBufferNormalize& buffer);
    // A new feature of the result layer's schema with the source's values,
    // the part's copy as geometry and FID -1.
    bool writePart(StoreCore::DataStore* result, const StoreCore::Feature& source,
                   const Geometries::LineString* part);
    // The reference ids the association type relates to the search geometry.
    StoreCore::StoreCoreVectorT<int> spatialFilterQuery(StoreCore::DataStore* store,
                                                        const Geometries::Geometry* search) const;

    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_lineLayers;
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_referenceLayers;
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_resultLayers;
    double m_bufferDistance = 0;
    unsigned char m_processMode = 0;
    int m_associationType = 1;
    double m_areaRatio = 0.5;
    double m_lengthRatio = 0.5;
    double m_fuzzyTolerance = 0.001;
    double m_intersectionEpsilon = 0.00001;
    double m_redundancyVertexTolerance = 0.001;
};

} // namespace RefineOps
} // namespace Vel
