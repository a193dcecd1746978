#pragma once

// Rebuilds one feature geometry, a line or a polygon, from a topology, from
// a set of arcs or from a set of lines. A set topology is read as it is and
// stays the caller's; arcs are cloned into a topology of their own, lines
// built into one (every cleaning step, with faces for a polygon); such a
// topology lives only during buildEntity. Input lines and arcs are not
// owned; the rebuilt entity is.

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Algorithm/topology/TopologyEntityBuild.h>
#include <Geometries/GeoVectorT.h>

#include <memory>

namespace Vel {
namespace Geometries {
class Geometry;
class LineString;
} // namespace Geometries

namespace Algorithm {
class TopoArc;
class Topology;
} // namespace Algorithm

namespace CartoKernel {

class TopoEntityBuilder {
public:
    typedef Geometries::GeoVectorT<Geometries::LineString*> LineStringList;
    typedef Algorithm::AlgorithmVectorT<Algorithm::TopoArc*> TopoArcList;

    TopoEntityBuilder();
    ~TopoEntityBuilder();
    // The builder owns its entity; no caller copies a builder.
    TopoEntityBuilder(const TopoEntityBuilder&) = delete;
    TopoEntityBuilder& operator=(const TopoEntityBuilder&) = delete;

    static TopoEntityBuilder* create();
    static void destroy(TopoEntityBuilder*& builder);

    // Appends a line (null ignored).
    void addLineString(Geometries::LineString* line);
    // Replaces the input lines by the non-null ones.
    void setLineStrings(const LineStringList& lines);
    // Appends an arc (null ignored).
    void addTopoArc(Algorithm::TopoArc* arc);
    // Replaces the input arcs by the non-null ones.
    void setTopoArcs(const TopoArcList& arcs);
    // The source topology; it takes precedence over lines and arcs.
    void setTopology(Algorithm::Topology* topology) { m_topology = topology; }
    Algorithm::Topology* getTopology() const { return m_topology; }
    // A polygon (true) or a line (false, the default).
    void setPolygonEntity(bool value) { m_polygonEntity = value; }
    bool getPolygonEntity() const { return m_polygonEntity; }

    // Releases the previous entity and builds a new one from the topology,
    // else the lines, else the arcs. True when an entity was built.
    bool buildEntity();
    // Owned by the builder; valid until the next buildEntity, reset or
    // destruction; null when none.
    Geometries::Geometry* getRestructEntity() const { return m_build ? m_build->getEntity() : nullptr; }

    // Clears the topology and both input lists and releases the entity; the
    // polygon flag stays.
    void reset();

private:
    struct TopologyRelease {
        void operator()(Algorithm::Topology* topology) const;
    };
    typedef std::unique_ptr<Algorithm::Topology, TopologyRelease> OwnedTopology;

    OwnedTopology ownTopology() const;

    Geometries::GeoVectorT<Geometries::Geometry*> m_lines;
    TopoArcList m_arcs;
    Algorithm::Topology* m_topology;
    bool m_polygonEntity;
    // The build that made the entity, kept instead of a copy of its entity
    // (a rebuilt layer can hold many thousands of polygons); null when
    // there is no entity.
    std::unique_ptr<Algorithm::TopologyEntityBuild> m_build;
};

} // namespace CartoKernel
} // namespace Vel
