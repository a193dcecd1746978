#pragma once

// Copies into the output layer the polygons of the source layer that share
// more than the length rate of their boundary with the features of the
// reference layer. Each polygon is put into a small topology with the
// reference features within 1 unit of it; the share is the length of its
// own boundary arcs that also carry a reference feature, over the length of
// all its boundary arcs. Multipolygons are not examined.
//
// The stores are borrowed. A refused insert stops the run: false, with the
// reason in StoreCore::LastError.

namespace Vel {
namespace Geometries {
class Polygon;
}
namespace StoreCore {
class DataStore;
} // namespace StoreCore

namespace CartoKernel {

class GeometryUtilBufferNormalize;

class DataPolygonSpiltIdentify {
public:
    DataPolygonSpiltIdentify() = default;
    DataPolygonSpiltIdentify(const DataPolygonSpiltIdentify&) = default;
    DataPolygonSpiltIdentify& operator=(const DataPolygonSpiltIdentify&) = default;
    ~DataPolygonSpiltIdentify() = default;

    static DataPolygonSpiltIdentify* create();
    static void destroy(DataPolygonSpiltIdentify*& identify);

    void setSourceDataStore(StoreCore::DataStore* store) { m_source = store; }
    void setReferenceDataStore(StoreCore::DataStore* store) { m_reference = store; }
    void setOutputDataStore(StoreCore::DataStore* store) { m_output = store; }
    void setFuzzyTolerance(double value) { m_fuzzyTolerance = value; }
    void setIntersectionEpsilon(double value) { m_intersectionEpsilon = value; }
    void setRedundancyVertexTolerance(double value) { m_redundancyVertexTolerance = value; }
    // Share of the boundary length that must be common; above 1 it is held
    // at 1 by process.
    void setLengthRate(double value) { m_lengthRate = value; }
    double getLengthRate() const { return m_lengthRate; }
    void reset();

    bool process();

private:
    // The common share of the polygon's boundary; 0 without candidates.
    double commonShare(const Geometries::Polygon& polygon, GeometryUtilBufferNormalize& buffer) const;

    StoreCore::DataStore* m_source = nullptr;
    StoreCore::DataStore* m_reference = nullptr;
    StoreCore::DataStore* m_output = nullptr;
    double m_fuzzyTolerance = 0.0;
    double m_intersectionEpsilon = 0.0;
    double m_redundancyVertexTolerance = 0.0;
    double m_lengthRate = 0.5;
};

} // namespace CartoKernel
} // namespace Vel
