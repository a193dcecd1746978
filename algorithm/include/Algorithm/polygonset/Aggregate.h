#pragma once

// Aggregation of nearby geometries into common outlines by buffers: every
// geometry is grown by a distance, the buffers are united and the union is
// shrunk back by the same distance (a morphological closing), which closes
// gaps narrower than twice the distance. The steps also run one by one.
// Points become small polygons first.
//
// With the keep-attribute option every result carries the sorted list of
// the indexes of the sources whose area went into it, so callers can carry
// attributes over. A source counts for a result when its area lies in it,
// whether or not any of its vertices survive in the outline.
//
// The aggregate owns its sources and results; callers copy what they keep
// before reset or destruction.

#include <cstddef>
#include <vector>

#include <Geometries/GeoVectorT.h>

namespace Vel {
namespace Geometries {
class Geometry;
class Point;
class Polygon;
}  // namespace Geometries

namespace Algorithm {

class PolygonSetOperator;

class Aggregate
{
public:
    using GeometryVector = Geometries::GeoVectorT<Geometries::Geometry*>;
    using IndexLists = Geometries::GeoVectorT<Geometries::GeoVectorT<int>>;

    static Aggregate* create();
    static void destroy(Aggregate*& aggregate);

    Aggregate();
    ~Aggregate();
    Aggregate(const Aggregate&) = delete;
    Aggregate& operator=(const Aggregate&) = delete;

    void setDeltaDistance(double delta) { m_deltaDistance = delta; }
    double getDeltaDistance() const { return m_deltaDistance; }
    void setSrsUnion(bool srsUnion) { m_srsUnion = srsUnion; }
    bool getSrsUnion() const { return m_srsUnion; }
    void setNormalize(bool normalize) { m_normalize = normalize; }
    bool getNormalize() const { return m_normalize; }
    void setKeepAttribute(bool keep) { m_keepAttribute = keep; }
    bool getKeepAttribute() const { return m_keepAttribute; }
    void setJoinType(int joinType) { m_joinType = joinType; }
    int getJoinType() const { return m_joinType; }
    void setEndType(int endType) { m_endType = endType; }
    int getEndType() const { return m_endType; }
    void setPolyFillType(int fillType) { m_fillType = fillType; }
    int getPolyFillType() const { return m_fillType; }
    void setPointCircleBufferNum(std::size_t count) { m_pointCircleBufferNum = count; }

    // Adds one source (a copy unless takeOwnership). With a positive delta
    // distance a point becomes its point polygon and a multi-point a
    // multi-polygon of them. Null is ignored.
    void addGeometry(Geometries::Geometry* geometry, bool takeOwnership, int index);
    // One distance per source (used when there are as many as sources).
    void addDeltaDistance(double delta);

    // Offset by factor times the delta distance.
    void expand(double factor);
    void expandKeepAttribute(double factor);
    void expandBuffer();
    void shrinkBuffer();
    // Unite the results (or, before any step, the sources).
    void merge();
    void mergeKeepAttribute();
    // expandBuffer, merge, shrinkBuffer.
    void expandShrink();

    GeometryVector& getResult() { return m_results; }
    // Empties lists, copies the result index lists into it.
    GeometryVector& getResultKeepAttribute(IndexLists& lists);

    // Frees sources and results and forgets all index lists and distances;
    // the settings stay.
    void reset();

    // The rectangle (x - dx, y - dy) - (x + dx, y + dy), turned clockwise
    // about the point by angle radians. The caller owns it.
    static Geometries::Polygon* cacPointEnvelopePolygon(const Geometries::Point& point, double dx, double dy,
        double angle);

private:
    bool usePerGeometryDistances() const;
    void configure(PolygonSetOperator& op) const;
    void freeResults();
    void dropSourcesWhenNoResult();
    void expandWith(double factor, bool keepAttribute);
    void expandUniform(double distance);
    void expandUniformKeepAttribute(double distance);
    void expandEach(double factor, bool keep);

    double m_deltaDistance;
    bool m_srsUnion;
    bool m_normalize;
    bool m_keepAttribute;
    int m_joinType;
    int m_endType;
    int m_fillType;
    GeometryVector m_sources;
    GeometryVector m_results;
    std::vector<double> m_deltaDistances;
    IndexLists m_sourceIndexLists;
    IndexLists m_resultIndexLists;
    std::size_t m_pointCircleBufferNum;
};

}  // namespace Algorithm
}  // namespace Vel
