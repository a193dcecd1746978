#pragma once

// The kernel's one door to skeleton lines. Three operations forward a
// geometry to the polygon skeleton extractor; four trace lines through a
// ready triangulation themselves, through the centroids of its triangles or
// through the midpoints of the edges between neighbouring triangles, over
// all triangles or over the flagged ones only.
//
// Tracing starts at leaf triangles (one neighbour; for the filtered forms a
// flagged triangle with one flagged neighbour) and runs along the
// neighbours; a triangle with three neighbours ends the line that reached
// it and starts one line into each neighbour not yet visited. The
// unfiltered forms trace only the group of the first leaf in list order;
// the filtered forms trace from every leaf not yet visited. A group without
// a leaf (a ring of triangles) gives no line.
//
// Every result is new and belongs to the caller (GeometryFactory::
// destoryGeometry). The tracing forms give null for a triangulation without
// nodes and otherwise a multi-line, which may be empty.

namespace Vel {
namespace Geometries {
class Geometry;
class MultiLineString;
} // namespace Geometries
namespace Algorithm {
class DelaunayTopology;
} // namespace Algorithm

namespace CartoKernel {

class SkeletonExtraction {
public:
    SkeletonExtraction() = delete;

    // The polygon skeleton extractor's answers for the geometry.
    static Geometries::MultiLineString* extractSkeletonLines(const Geometries::Geometry* geometry);
    static Geometries::MultiLineString* extractSkeletonLinesByVoronoi(const Geometries::Geometry* geometry);
    static Geometries::Geometry* extractMainSkeletonLine(const Geometries::Geometry* geometry);

    // Lines through triangle centroids, over all triangles.
    static Geometries::MultiLineString* extractSkeletonLinesByCenter(const Algorithm::DelaunayTopology& topology);
    // Lines through shared-edge midpoints, from the apex of the start leaf
    // to the apex of the end leaf, over all triangles.
    static Geometries::MultiLineString* extractSkeletonLinesByMidpoint(const Algorithm::DelaunayTopology& topology);
    // The same over the flagged triangles.
    static Geometries::MultiLineString* extractFilterSkeletonLinesByCenter(
        const Algorithm::DelaunayTopology& topology);
    static Geometries::MultiLineString* extractFilterSkeletonLinesByMidpoint(
        const Algorithm::DelaunayTopology& topology);
};

} // namespace CartoKernel
} // namespace Vel
