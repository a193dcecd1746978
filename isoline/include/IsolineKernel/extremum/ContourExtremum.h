#pragma once

// The faces of a planar topology built from a contour layer that stand for
// local extremes: the inside of an innermost closed contour (a peak or a
// pit: the face on the inner side of an island ring inside an outer face,
// holding no island of its own), the faces beside an island ring that has
// no outer face and that have no islands and no arcs but the ring's (simple
// faces: the inside of a lone closed contour), and the faces closed by
// exactly two arcs (a contour and a frame edge).
//
// The lists hold pointers into the topology, valid while it lives; the
// topology is not owned.

#include <Algorithm/geom/AlgorithmVectorT.h>

namespace Vel {
namespace Algorithm {
class NetPolygon;
class TopoArc;
class Topology;
} // namespace Algorithm

namespace IsolineKernel {

class ContourExtremum {
public:
    using PolygonList = Algorithm::AlgorithmVectorT<Algorithm::NetPolygon*>;
    using ArcList = Algorithm::AlgorithmVectorT<Algorithm::TopoArc*>;

    ContourExtremum() = default;
    // Copies take the topology pointer and the three lists.
    ContourExtremum(const ContourExtremum& other) = default;
    ContourExtremum& operator=(const ContourExtremum& other) = default;
    virtual ~ContourExtremum() = default;

    // A new empty object on the heap.
    static ContourExtremum* create();
    // Another new empty object: nothing is copied.
    virtual ContourExtremum* clone() const;
    // Deletes this object (made by create or clone); only for live objects.
    virtual void dispose();
    // Deletes the object and nulls the pointer; null is ignored.
    static void dispose(ContourExtremum*& object);

    void setTopology(Algorithm::Topology* topology) { m_topology = topology; }
    Algorithm::Topology* getTopology() const { return m_topology; }

    // Appends the extremum, simple and boundary faces of the topology to the
    // lists (a second call appends them again). Nothing without a topology.
    // An island whose first arc has no face on a tested side adds nothing
    // for that side.
    void getExtremumContour();

    const PolygonList& getExtremumPolygons() const { return m_extremumPolygons; }
    const PolygonList& getSimplePolygons() const { return m_simplePolygons; }
    const PolygonList& getBoundaryPolygons() const { return m_boundaryPolygons; }

    // New lists of the arcs of each face of a list, face by face in list
    // order and each face's arcs in its arc order; owned by the caller.
    ArcList* getExtrStrokeResult() const;
    ArcList* getSimplStrokeResult() const;
    ArcList* getboundaryStrokeResult() const;

private:
    static ArcList* strokes(const PolygonList& polygons);

    Algorithm::Topology* m_topology = nullptr;
    PolygonList m_extremumPolygons;
    PolygonList m_simplePolygons;
    PolygonList m_boundaryPolygons;
};

} // namespace IsolineKernel
} // namespace Vel
