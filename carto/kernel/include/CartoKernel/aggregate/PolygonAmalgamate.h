#pragma once

// Shares out an empty space that a ring of polygons encloses (a courtyard
// between buildings) among the polygons around it: the space is
// triangulated, cut along its skeleton lines into pieces, and every piece
// is united with the polygon on whose boundary it lies. One result for
// each source, in source order.
//
// The space is the first face of the planar topology of the sources that
// is not bounded by one source alone and whose interior lies in no source
// (a face where sources overlap is no space between them). Without such a
// face nothing is computed and the results stay as they were.
//
// Sources are copied; results stay owned by the object until reset or the
// next run that finds a space.

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Geometries/GeoVectorT.h>
#include <Geometries/GeometryDestroyer.h>

#include <memory>
#include <vector>

namespace Vel {
namespace Geometries {
class Geometry;
} // namespace Geometries
namespace Algorithm {
class DelaunayTopology;
} // namespace Algorithm

namespace CartoKernel {

class PolygonAmalgamate {
public:
    typedef Geometries::GeoVectorT<Geometries::Geometry*> GeometryList;

    PolygonAmalgamate();
    ~PolygonAmalgamate();
    PolygonAmalgamate(const PolygonAmalgamate&) = delete;
    PolygonAmalgamate& operator=(const PolygonAmalgamate&) = delete;

    // Stores a copy; null is ignored.
    void addGeometry(const Geometries::Geometry* geometry);

    // Runs the amalgamation; labels and weights receive the per-line width
    // statistics of the skeleton of the space.
    void dealAmalgamate(Algorithm::AlgorithmVectorT<double>& labels, Algorithm::AlgorithmVectorT<double>& weights);
    void dealAmalgamate();

    // The results (the object keeps them); an entry is null where a union
    // failed.
    GeometryList getAmalgamateResult() const;

    // Releases sources and results.
    void reset();

private:
    friend class PolygonAmalgamateProbe;

    struct TriangulationDeleter {
        void operator()(Algorithm::DelaunayTopology* topology) const;
    };
    typedef std::unique_ptr<Geometries::Geometry, Geometries::GeometryDestroyer> OwnedGeometry;
    typedef std::unique_ptr<Algorithm::DelaunayTopology, TriangulationDeleter> OwnedTriangulation;

    std::vector<OwnedGeometry> m_sources;
    std::vector<OwnedGeometry> m_results;
    // The triangulation of the space and the copy of its triangles that
    // the skeleton is drawn over, kept from the last run.
    OwnedTriangulation m_gapTriangulation;
    OwnedTriangulation m_skeletonTriangulation;
};

} // namespace CartoKernel
} // namespace Vel
