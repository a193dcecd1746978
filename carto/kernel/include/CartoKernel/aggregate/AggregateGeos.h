#pragma once

// Buffer aggregation: a morphological closing of a set of geometries. The
// inputs are buffered outwards, what then overlaps is united, and the union
// is buffered back inwards, so that features closer than twice the buffer
// distance fuse into one polygon. Each step can run by itself. Two engines
// do the work: the polygon set operator over the polygon clipper, or GEOS
// (buffers through GeometryUtilBufferNormalize, which repairs
// self-intersecting results, and a direct unary union).
//
// Every step reads the working state (the result list when it is not
// empty, else the source list) and writes the result list. The object owns
// every source and result geometry; callers copy what they keep.

#include <Geometries/GeoVectorT.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace Vel {
namespace Geometries {
class Geometry;
} // namespace Geometries

namespace CartoKernel {

class GeometryUtilBufferNormalize;

class AggregateGeos {
public:
    typedef Geometries::GeoVectorT<Geometries::Geometry*> GeometryList;

    // Engine bits of the aggregate mode: both expand and merge through GEOS,
    // or only merge through GEOS. Without either both use the clipper.
    static constexpr unsigned char kModeGeos = 2;
    static constexpr unsigned char kModeGeosMerge = 4;
    static constexpr std::uint64_t kMinCircleVertices = 4;

    AggregateGeos();
    ~AggregateGeos();
    AggregateGeos(const AggregateGeos&) = delete;
    AggregateGeos& operator=(const AggregateGeos&) = delete;

    static AggregateGeos* create();
    static void destroy(AggregateGeos*& aggregate);

    // Null is ignored. With a delta distance above 0 a point becomes a
    // polygon (the square of side 2d for 4 circle vertices, else a regular
    // n-gon starting at angle 0, counter-clockwise) and a multipoint one
    // multipolygon of those; the point itself is not stored and, when handed
    // over, is released. Otherwise the geometry is stored (own) or cloned.
    void addGeometry(Geometries::Geometry* geometry, bool own);
    // One distance per source geometry; used instead of the delta distance
    // only when their count equals both the number of sources and the
    // number of geometries already in the result list.
    void addDeltaDistance(double distance);
    void setDeltaDistance(double distance) { m_deltaDistance = distance; }
    double getDeltaDistance() const { return m_deltaDistance; }

    // PolygonSetOperator enumerations, passed through unchanged.
    void setJoinType(int joinType) { m_joinType = joinType; }
    int getJoinType() const { return m_joinType; }
    void setEndType(int endType) { m_endType = endType; }
    int getEndType() const { return m_endType; }
    void setPolyFillType(int fillType) { m_polyFillType = fillType; }
    int getPolyFillType() const { return m_polyFillType; }
    void setNormalize(bool normalize) { m_normalize = normalize; }
    bool getNormalize() const { return m_normalize; }
    // Off: with normalisation on, only what it can change is normalised:
    // the sources other than one strictly simple ring (those it would only
    // give back starting elsewhere), not the offsets and unions an earlier
    // clipper step left in the result list (clipper output, consistently
    // oriented, so the next union covers the same area). Each spares a
    // clipper run a polygon. On by default.
    void setNormalizeAll(bool all) { m_normalizeAll = all; }
    void setSrsUnion(bool srsUnion) { m_srsUnion = srsUnion; }
    bool getSrsUnion() const { return m_srsUnion; }
    void setAggregateMode(unsigned char mode) { m_aggregateMode = mode; }
    unsigned char getAggregateMode() const { return m_aggregateMode; }
    void setPointCircleBufferNum(std::uint64_t count) { m_pointCircleBufferNum = count; }

    // Handed to the buffer normaliser.
    void setQuadrantSegments(int value);
    void setEndCapStyle(int value);
    void setJoinStyle(int value);
    void setMitreLimit(double value);
    void setProcessPolygonSelftwine(bool value);
    void setFuzzyTolerance(double value);
    void setIntersectionEpsilon(double value);
    void setRedundancyVertexTolerance(double value);
    void setHoleRate(double value);
    // Geographic (1e-8, 1e-11, 1e-8) or projected (1e-6, 1e-9, 1e-6)
    // tolerances of the buffer repair.
    void setGeographic(bool geographic);

    void expand(double factor);
    void expandBuffer() { expand(1.0); }
    void shrinkBuffer() { expand(-1.0); }
    void merge();
    void expandShrink();
    void expand_geos(double factor);
    void merge_geos();

    GeometryList& getResult() { return m_results; }
    const GeometryList& getSources() const { return m_sources; }
    // Releases sources and results and drops the per-geometry distances;
    // the settings stay.
    void reset();

private:
    struct NormalizeDeleter {
        void operator()(GeometryUtilBufferNormalize* normalize) const;
    };

    // The buffer normaliser serves the GEOS engine only: it is made when
    // that engine first buffers, and the settings given before then are
    // replayed on it in their order.
    void configure(std::function<void(GeometryUtilBufferNormalize&)> setting);
    GeometryUtilBufferNormalize& normalizer();

    GeometryList& workingState() { return m_results.empty() ? m_sources : m_results; }
    bool usePerGeometryDistances() const;
    // Whether the clipper engine normalises the polygons of working.
    bool normalizeWorking(const GeometryList& working) const;
    // Steps shared by both engines: true when the offset itself must run.
    bool prepareExpand();
    void finishExpand();
    void takeUnion(Geometries::Geometry* united);

    double m_deltaDistance = 0;
    bool m_srsUnion = false;
    bool m_normalize = false;
    bool m_normalizeAll = true;
    int m_joinType = 1;
    int m_endType = 0;
    int m_polyFillType = 1;
    GeometryList m_sources;
    GeometryList m_results;
    Geometries::GeoVectorT<double> m_distances;
    std::uint64_t m_pointCircleBufferNum = kMinCircleVertices;
    unsigned char m_aggregateMode = 1;
    std::unique_ptr<GeometryUtilBufferNormalize, NormalizeDeleter> m_normalizer;
    std::vector<std::function<void(GeometryUtilBufferNormalize&)>> m_pendingSettings;
};

} // namespace CartoKernel
} // namespace Vel
