#pragma once

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Algorithm/geom/OwnedGeometry.h>
#include <Algorithm/topology/TopoIndexRect.h>
#include <Geometries/Envelope.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

namespace Vel {
namespace Algorithm {

class TopoArc;
class TopoNode;
class Topology;

// A face made of topology arcs: the boundary arcs in the order in which
// they follow one another (each may run either way), a cached polygon built
// from them and the union of their envelopes.
class TopoPolygon {
public:
    enum TopoPolygonType {
        TopoPolygonType_NetPolygon = 0,
        TopoPolygonType_IslandPolygon = 1
    };

    TopoPolygon();
    virtual ~TopoPolygon();

    // Entities are copied only through clone.
    TopoPolygon(const TopoPolygon&) = delete;
    TopoPolygon& operator=(const TopoPolygon&) = delete;

    virtual TopoPolygonType getTopoPolygonType() const;

    static void destory(TopoPolygon*& polygon);

    AlgorithmVectorT<TopoArc*>& getTopoArcs() { return m_arcs; }
    const AlgorithmVectorT<TopoArc*>& getTopoArcs() const { return m_arcs; }
    std::size_t getArcsSize() const { return m_arcs.size(); }
    // Null when the index is out of range.
    TopoArc* getArc(std::size_t index) const;
    TopoArc* getActiveArc(std::size_t index) const;
    Geometries::Envelope& getEnvelope() { return m_envelope; }
    const Geometries::Envelope& getEnvelope() const { return m_envelope; }
    unsigned char getFlag() const { return m_flag; }
    void setFlag(unsigned char flag) { m_flag = flag; }

    // Appends, widens the envelope and drops the cached polygons.
    void addArc(TopoArc* arc);
    // Removes every occurrence; envelope and cached polygons stay.
    void removeArc(TopoArc* arc);
    // Empties the list and the envelope; cached polygons stay.
    void clearArcs();

    // The distinct start and end nodes of the arcs, in order of first meeting.
    AlgorithmVectorT<TopoNode*> getTopoNodes() const;
    bool containArc(const TopoArc* arc) const;
    bool containPoint(const Geometries::Point& point) const;
    bool containPolygon(const TopoPolygon* other) const;
    bool containArcs(const AlgorithmVectorT<TopoArc*>& arcs) const;
    bool containArcs(const std::vector<TopoArc*>& arcs) const;
    // Whether the two faces hold the same set of arcs.
    bool arcsIdentity(const TopoPolygon* other) const;

    // The ring assembled from the arcs, cached; owned by the face.
    Geometries::Polygon* getPolygon() const;
    // The ring with the islands' rings as holes (net polygons), cached.
    // When no island adds a hole (and for an island) it is getPolygon's
    // polygon itself.
    Geometries::Polygon* getPolygonWithIsland() const;
    // The area of getPolygon (0 without one). A face of one arc whose
    // polygon is not built yet reads it from the arc's line, which is its
    // ring vertex for vertex, and builds nothing.
    double getAera() const;
    // The same area without building the polygon: read from the polygon
    // when it is cached, else from the ring's vertices assembled in a
    // scratch list. The value is kept until the arcs change the way the
    // cached polygon is, so a face read again answers as getAera would; for
    // passes that read the areas of many faces and never their polygons.
    double getAeraUnbuilt() const;

    // The vertices getPolygon would give the ring of a face listing these
    // arcs in this order, into points (emptied first); false, with no
    // points, when that face has no polygon.
    static bool assembleRing(const AlgorithmVectorT<TopoArc*>& arcs,
                             Geometries::GeoVectorT<Geometries::Point>& points);
    static bool assembleRing(const std::vector<TopoArc*>& arcs, Geometries::GeoVectorT<Geometries::Point>& points);

    // Replaces the arc by the given arcs, which run in its direction.
    bool replaceArcByOhterArcs(TopoArc* arc, const AlgorithmVectorT<TopoArc*>& arcs, bool keepIfPresent);
    bool replaceArcByOhterArcs(TopoArc* arc, TopoArc* replacement);

    // The rectangle the topology's index holds the polygon under (indexed
    // false when the index does not hold it).
    const TopoIndexRect& getIndexRect() const { return m_indexRect; }

    // Creation serial number: the stable order of faces.
    std::uint64_t getSerial() const { return m_serial; }

protected:
    void clearPolygon();
    void clearPolygonWithIsland();

    AlgorithmVectorT<TopoArc*> m_arcs;
    mutable OwnedGeometry<Geometries::Polygon> m_polygon;
    mutable OwnedGeometry<Geometries::Polygon> m_polygonWithIsland;
    // Which making of m_polygon it holds, numbered across all faces: what
    // was prepared from one polygon is never taken for another's, though
    // the face, or the ring, sits at an address a deleted one had.
    mutable std::uint64_t m_polygonMaking = 0;
    // getAeraUnbuilt's value; NaN when not read since the arcs last changed.
    mutable double m_area = std::numeric_limits<double>::quiet_NaN();
    Geometries::Envelope m_envelope;
    unsigned char m_flag;

private:
    friend class Topology;
    template <class List>
    bool containArcList(const List& arcs) const;

    // The number of this face's insertion in the topology's list of those
    // not made yet, while it is held; the topology checks the entry before
    // trusting it. Sits in what would be padding.
    std::uint32_t m_heldInsertion = 0;
    std::uint64_t m_serial;
    TopoIndexRect m_indexRect;
    // Set by the topology on an island whose arc list is the walk of its
    // outline as traced (each arc in the order the walk meets it); any edit
    // of the list clears it.
    bool m_outlineWalk = false;
    // The number of the list of rings to rewrite after splits in place that
    // holds the face (see Topology::SplitRings); 0 for none. Sits in what
    // would be padding.
    std::uint32_t m_ringsNoted = 0;
    // Where the topology last put this entity in its list; the topology
    // checks the slot before trusting it.
    std::size_t m_listSlot = 0;
};

} // namespace Algorithm
} // namespace Vel
