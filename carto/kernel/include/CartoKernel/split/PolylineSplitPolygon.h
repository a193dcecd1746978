#pragma once

// Cuts source polygons with split lines (polylines or polygon outlines) and
// keeps the pieces that lie inside exactly one source. Sources and split
// lines go into a private planar topology that cuts them at their crossings;
// its faces are sorted by a polygon filter, which judges each face at its
// interior point, and the faces inside exactly one source are returned as
// polygons with their holes. Faces in the overlap of two sources, outside
// every source, or of area 0 are dropped.
//
// Every geometry in the three lists belongs to the object, also those handed
// over with keep true; a caller that must keep such a geometry empties the
// list itself (clear does not destroy) before reset.
//
// Per set of inputs: tolerances, addSourceGeometry / addSplitGeometry,
// split, getResultGeos, reset. buildTopology reuses a topology that already
// has faces, so new inputs count only after a reset.

#include <Geometries/GeoVectorT.h>

#include <memory>

namespace Vel {
namespace Geometries {
class Geometry;
} // namespace Geometries
namespace Algorithm {
class Topology;
} // namespace Algorithm

namespace CartoKernel {

class TopoPolygonFilter;

class PolylineSplitPolygon {
public:
    typedef Geometries::GeoVectorT<Geometries::Geometry*> GeometryList;

    PolylineSplitPolygon();
    ~PolylineSplitPolygon();
    PolylineSplitPolygon(const PolylineSplitPolygon&) = delete;
    PolylineSplitPolygon& operator=(const PolylineSplitPolygon&) = delete;

    static PolylineSplitPolygon* create();
    static void destroy(PolylineSplitPolygon*& split);

    // Null is ignored. With keep false a copy is taken, else the geometry
    // itself; either way the object owns what it stores. The ids go to the
    // filter as the source's entity information.
    void addSourceGeometry(Geometries::Geometry* geometry, bool keep, int featureId, int layerId);
    void addSplitGeometry(Geometries::Geometry* geometry, bool keep);

    // The tolerances of the private topology (defaults 0, 1e-10, 0).
    void setFuzzyTolerance(double value);
    void setIntersectionEpsilon(double value);
    void setRedundancyVertexTolerance(double value);

    // Builds the topology of sources and split lines unless it already has
    // faces; true when it has at least one face.
    bool buildTopology();
    // Builds the topology when needed and appends a copy of every face that
    // lies inside exactly one source to the result list.
    void split();

    GeometryList& getSrsGeos() { return m_sources; }
    GeometryList& getSplitGeos() { return m_splitLines; }
    GeometryList& getResultGeos() { return m_results; }

    // Destroys the inputs and results, empties the topology (its tolerances
    // stay) and the filter.
    void reset();

    // The pieces of the polygon that the cutting geometry makes and that lie
    // inside the polygon: null without a polygon or without a piece, the
    // piece itself when there is one, else a multi-polygon of them. Without
    // a cutting geometry a copy of the polygon. The caller owns the result.
    static Geometries::Geometry* geometrySplitPolygon(const Geometries::Geometry* polygon,
                                                      const Geometries::Geometry* cutter, double fuzzyTolerance,
                                                      double intersectionEpsilon,
                                                      double redundancyVertexTolerance);

private:
    struct TopologyRelease {
        void operator()(Algorithm::Topology* topology) const;
    };
    struct FilterRelease {
        void operator()(TopoPolygonFilter* filter) const;
    };

    static void destroyAll(GeometryList& list);

    GeometryList m_sources;
    GeometryList m_splitLines;
    GeometryList m_results;
    std::unique_ptr<Algorithm::Topology, TopologyRelease> m_topology;
    std::unique_ptr<TopoPolygonFilter, FilterRelease> m_filter;
};

} // namespace CartoKernel
} // namespace Vel
