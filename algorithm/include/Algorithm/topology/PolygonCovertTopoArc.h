#pragma once

// Turns polygon features into topology arcs in which every stretch of
// boundary that two features share becomes exactly one arc. Each ring is
// cut where it starts or stops running along another feature's ring; a
// shared stretch is made once, by the ring added first, carries that
// feature's properties and lists the other feature in its common FIDs (and
// its name in the shared name IDs). Vertices match by position, exactly or
// within the fuzzy tolerance. The arcs come out without nodes or faces: the
// caller adds them to a Topology, which links them.
//
// The arcs in the result belong to the converter until the caller takes
// their pointers and clears the result list.

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Algorithm/geom/OwnedGeometry.h>
#include <Algorithm/index/RTree.h>
#include <Algorithm/topology/TopologyParameters.h>
#include <Geometries/Geometry.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace Vel {
namespace Algorithm {

class TopoArc;

class PolygonCovertTopoArc {
public:
    typedef RTree<unsigned long long, double, 2, double, 8, 4> IndexRTree;

    PolygonCovertTopoArc();
    ~PolygonCovertTopoArc();
    // The converter owns its stored geometries, arcs and indexes: a
    // member-wise copy would free them twice, so it is not copied.
    PolygonCovertTopoArc(const PolygonCovertTopoArc&) = delete;
    PolygonCovertTopoArc& operator=(const PolygonCovertTopoArc&) = delete;

    static PolygonCovertTopoArc* create();
    static void destroy(PolygonCovertTopoArc*& converter);

    // The converter reads the precision and the fuzzy tolerance of the
    // value; the accessors below read and write those fields.
    void setParameters(const TopologyParameters& parameters);
    const TopologyParameters& getParameters() const { return m_parameters; }
    // Decimal digits that coordinates are cut to; negative switches the cut off.
    void setPrecision(int digits);
    int getPrecision() const { return m_parameters.precision; }
    void setFuzzyTolerance(double tolerance) { m_parameters.fuzzyTolerance = tolerance; }
    double getFuzzyTolerance() const { return m_parameters.fuzzyTolerance; }
    // Snaps the vertices of each polygon onto those of earlier ones.
    void setRemoveRedundancyVertex(bool value) { m_removeRedundancyVertex = value; }
    bool getRemoveRedundancyVertex() const { return m_removeRedundancyVertex; }
    // The caller keeps every added geometry alive and unchanged until the
    // converter is reset: a polygon that the cleaning would give back as it
    // is (closed rings without repeated vertices, no cut of the precision,
    // no snapping) is then read in place instead of copied.
    void setBorrowInputs(bool value) { m_borrowInputs = value; }
    bool getBorrowInputs() const { return m_borrowInputs; }

    // Adds the polygons (or closed lines) of one feature; null adds nothing.
    void addGeometry(const Geometries::Geometry* geometry, int id, int layerId, std::uint64_t attribute, int nameId);
    // Makes the arcs and appends them to the result (not emptied first).
    void split();
    AlgorithmVectorT<TopoArc*>& getResult() { return m_result; }

    // Destroys everything collected and every arc still in the result; the
    // settings stay.
    void reset();

private:
    struct Feature {
        int id;
        int layerId;
        std::uint64_t attribute;
        int nameId;
    };
    struct PartRecord {
        std::uint64_t featureIndex;
        std::uint64_t partIndex;
        std::uint64_t storedBefore;
    };
    // (vertex on the ring that computed the run, vertex on the other ring),
    // consecutive on both rings.
    typedef std::vector<std::pair<std::uint64_t, std::uint64_t> > Run;
    typedef std::vector<Run> RunList;
    // At one vertex of a ring: the neighbour ring and its vertex index.
    typedef std::vector<std::pair<std::uint64_t, std::uint64_t> > MatchList;

    Geometries::Geometry* cleanPart(const Geometries::Geometry* part) const;
    void snapPolygonVertices(Geometries::Polygon* polygon);
    void addRing(const Geometries::LineString* ring, std::uint64_t owner);
    // Whether the cleaning of cleanPart would give the polygon back with
    // the same rings, vertex for vertex.
    bool cleanedAsItIs(const Geometries::Polygon* polygon) const;
    // The simple rings of a ring that passes more than once through one
    // position, as lists of vertex indices; false when the ring is simple.
    static bool splitSelfTouchingRing(const Geometries::LineString* ring,
                                      std::vector<std::vector<std::uint64_t> >& loops);

    const Feature& featureOfRing(std::uint64_t ring) const;
    std::uint64_t distinctCount(std::uint64_t ring) const;
    // The boxes of one ring's vertices grown by the fuzzy tolerance.
    class VertexBoxes;
    bool hasVertexInBoxes(std::uint64_t ring, VertexBoxes& boxes) const;
    bool allVerticesInBoxes(std::uint64_t ring, VertexBoxes& boxes) const;
    std::uint64_t nearestVertex(std::uint64_t ring, const Geometries::Point& point, VertexBoxes& boxes,
                                bool& found) const;
    RunList computeRuns(std::uint64_t ring, std::uint64_t neighbour, VertexBoxes& boxes) const;
    // Working state of one split: the ring index, the runs that lower
    // rings recorded for higher ones, and the pairs of identical rings.
    // Kept between splits (emptied at the start of each), so that a
    // converter reused for many small inputs does not grow its working
    // lists anew every time.
    struct SplitState;
    void convertRing(std::uint64_t ring, SplitState& state);
    void makeArc(Geometries::LineString* line, const Feature& owner, const std::vector<const Feature*>& common);
    void makeWholeRingArc(std::uint64_t ring, const std::vector<const Feature*>& common);
    Geometries::LineString* pieceLine(std::uint64_t ring, std::uint64_t from, std::uint64_t count) const;

    // The cleaned parts (null for a borrowed part, read in place) and the
    // rings split off self-touching rings; m_rings points into both, or
    // into a borrowed part.
    std::vector<OwnedGeometry<Geometries::Geometry> > m_geometries;
    std::vector<const Geometries::LineString*> m_rings;
    std::vector<OwnedGeometry<Geometries::Geometry> > m_extraGeometries;
    std::vector<Feature> m_features;
    std::vector<PartRecord> m_partRecords;
    std::vector<std::uint64_t> m_ringOwners;
    std::vector<Geometries::Point> m_snapPoints;
    // The parts of the geometry being added.
    Geometries::GeoVectorT<const Geometries::Geometry*> m_parts;
    AlgorithmVectorT<TopoArc*> m_result;
    TopologyParameters m_parameters;
    double m_precisionScale;
    bool m_removeRedundancyVertex;
    bool m_borrowInputs = false;
    IndexRTree m_snapIndex;
    std::unique_ptr<SplitState> m_splitState;
};

} // namespace Algorithm
} // namespace Vel
