#pragma once

// Polygons given the direction of the lines that belong to them. Each
// polygon part of every polygon layer looks for reference lines of the line
// layers (by the association type, around the part or its buffer); a line
// part that meets the polygon, is open and has nearest points on it gives
// the angle in degrees: with bit 0x1 the direction of the boundary segment
// where its ends meet the polygon, with 0x2 the direction from its start's
// polygon point to its end's. The last such line wins. A polygon part with
// a reference line is written, with all its values and the angle in the
// flag field, into result layer min(i, results - 1); one without is not.
//
// The flag field is looked up in the result layer it goes to and made
// there (String 64) only when missing; adding it may replace the layer's
// store object, which getResultDataStores then holds. An empty name writes
// no field.
//
// Life cycle: create, the layer adders, the settings, process, destroy.
// Failures answer false with the reason in StoreCore::LastError.

#include <StoreCore/StoreCoreVectorT.h>

#include <cstddef>
#include <string>

namespace Vel {
namespace Geometries {
class Geometry;
class Polygon;
} // namespace Geometries
namespace StoreCore {
class DataStore;
}
namespace RefineOps {

class DataPolygonDirRefPolyline {
public:
    DataPolygonDirRefPolyline() = default;
    ~DataPolygonDirRefPolyline() = default;
    DataPolygonDirRefPolyline(const DataPolygonDirRefPolyline&) = delete;
    DataPolygonDirRefPolyline& operator=(const DataPolygonDirRefPolyline&) = delete;

    static DataPolygonDirRefPolyline* create();
    static void destroy(DataPolygonDirRefPolyline*& op);

    // Empties the three layer lists; the settings stay.
    void reset();

    // A null line or polygon layer is ignored; a null result keeps its place.
    void addLineLayer(StoreCore::DataStore* store);
    void addPolygonLayer(StoreCore::DataStore* store);
    void addResultLayer(StoreCore::DataStore* store);

    void setBufferDistance(double value) { m_bufferDistance = value; }
    void setProcessMode(unsigned char value) { m_processMode = value; }
    // UTF-8; null is empty.
    void setFlagField(const char* name) { m_flagField = name != nullptr ? name : ""; }
    // 0 lines containing the search area, 1 meeting it, 2 by middle point,
    // 3 and 4 by the share inside; others find nothing.
    void setAssociationType(int value) { m_associationType = value; }
    void setAreaRatio(double value) { m_areaRatio = value; }
    void setLengthRatio(double value) { m_lengthRatio = value; }
    // Point equality and boundary hits.
    void setFuzzyTolerance(double value) { m_fuzzyTolerance = value; }
    // Kept for the callers; the operator reads neither.
    void setIntersectionEpsilon(double value) { m_intersectionEpsilon = value; }
    void setRedundancyVertexTolerance(double value) { m_redundancyVertexTolerance = value; }

    // The result list, with the store objects that adding a field put in.
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*>& getResultDataStores() { return m_resultLayers; }

    // False without a result, line or polygon layer, or when a write
    // failed; a polygon layer of another type is skipped.
    bool process();

private:
    // False when a write failed; a layer that is no polygon layer is
    // skipped and answers true.
    bool process(StoreCore::DataStore* polygonLayer, std::size_t index);
    StoreCore::StoreCoreVectorT<int> spatialFilterQuery(StoreCore::DataStore* lineLayer,
                                                        const Geometries::Geometry* search) const;
    // The angle (degrees) the reference lines give the polygon part; false
    // when no line is a reference line.
    bool angleOf(const Geometries::Polygon* polygon, const Geometries::Geometry* search, double& angle) const;

    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_lineLayers;
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_polygonLayers;
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_resultLayers;
    double m_bufferDistance = 0;
    unsigned char m_processMode = 0;
    std::string m_flagField;
    int m_associationType = 1;
    double m_areaRatio = 0.5;
    double m_lengthRatio = 0.5;
    double m_fuzzyTolerance = 0.001;
    double m_intersectionEpsilon = 1e-5;
    double m_redundancyVertexTolerance = 0.001;
};

} // namespace RefineOps
} // namespace Vel
