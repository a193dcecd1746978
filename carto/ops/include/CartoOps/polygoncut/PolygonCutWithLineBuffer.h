#pragma once

// Polygons cut by the buffers of the lines that pass through them, or lines
// trimmed where they run into polygons and end there.
//
// Mode 1 (cutWithCrossLineBuffer): every polygon of the building store
// loses the buffers of the nearby road lines (only of the pieces that cross
// it from boundary to boundary, unless told otherwise); pieces of at most
// 1/rate of the largest piece are dropped and the rest are written with the
// polygon's attributes to the destination store. Mode 2
// (cutWithLineNodeInsidePolygon): each line of road store i loses the part
// inside the polygons that hold one of its ends and goes to destination
// store i.
//
// Every feature of mode 1 is inserted with FID -1, an untouched polygon too,
// so that the destination assigns all ids. The stores are borrowed. The
// first insert a destination refuses stops the run: false, with the reason
// in StoreCore::LastError.

#include <StoreCore/StoreCoreVectorT.h>

#include <vector>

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

enum class PolyLineCrossPolygonType : int {
    CutWithCrossLineBuffer = 1,
    CutWithLineNodeInsidePolygon = 2,
};

class PolygonCutWithLineBuffer {
public:
    PolygonCutWithLineBuffer() = default;
    PolygonCutWithLineBuffer(const PolygonCutWithLineBuffer&) = default;
    PolygonCutWithLineBuffer& operator=(const PolygonCutWithLineBuffer&) = default;
    ~PolygonCutWithLineBuffer() = default;

    static PolygonCutWithLineBuffer* create();
    static void destroy(PolygonCutWithLineBuffer*& cut);

    // Empties the road stores, their widths and the destination list.
    void reset();
    void addRoadDataStore(StoreCore::DataStore* store);
    void addRoadDataStore(StoreCore::DataStore* store, double width);
    void setBuildingDataStore(StoreCore::DataStore* store) { m_building = store; }
    // The output of mode 1; also the only destination of mode 2.
    void setDstDataStore(StoreCore::DataStore* store);
    // The outputs of mode 2, one per road store; mode 1's output stays.
    void setDstDataStore(const StoreCore::StoreCoreVectorT<StoreCore::DataStore*>& stores);
    void setPolyLineCrossPolygonType(PolyLineCrossPolygonType type) { m_crossType = type; }
    void setBufferWidth(double value) { m_bufferWidth = value; }
    void setAreaReduceRate(double value) { m_areaReduceRate = value; }
    void setFuzzyTolerance(double value) { m_fuzzyTolerance = value; }
    void setIntersectionEpsilon(double value) { m_intersectionEpsilon = value; }
    void setRedundancyVertexTolerance(double value) { m_redundancyVertexTolerance = value; }
    void setOnlyCutWithCrossLine(bool value) { m_onlyCutWithCrossLine = value; }
    void setBufferPolygonForSearch(bool value) { m_bufferPolygonForSearch = value; }
    void setLineTerminalPointBothCross(bool value) { m_lineTerminalPointBothCross = value; }

    // Runs the mode of the cross type; false for any other type.
    bool beginCut();
    bool cutWithCrossLineBuffer();
    bool cutWithLineNodeInsidePolygon();

private:
    struct LineGroup;
    struct RunSettings;

    bool perStoreWidths() const;
    bool cutPolygon(StoreCore::Feature& feature, GeometryUtilBufferNormalize& buffer, const RunSettings& run);
    bool trimLine(StoreCore::Feature& feature, StoreCore::DataStore* destination);

    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_roads;
    std::vector<double> m_roadWidths;
    StoreCore::DataStore* m_building = nullptr;
    StoreCore::DataStore* m_destination = nullptr;
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_destinations;
    PolyLineCrossPolygonType m_crossType = PolyLineCrossPolygonType::CutWithCrossLineBuffer;
    double m_bufferWidth = 1e-8;
    double m_areaReduceRate = 5.0;
    double m_fuzzyTolerance = 0.0;
    double m_intersectionEpsilon = 0.0;
    double m_redundancyVertexTolerance = 0.0;
    bool m_onlyCutWithCrossLine = true;
    bool m_bufferPolygonForSearch = false;
    bool m_lineTerminalPointBothCross = true;
};

} // namespace CartoKernel
} // namespace Vel
