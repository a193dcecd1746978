#pragma once

// Skeleton (centre) lines of polygons and rings: every skeleton line of an
// area, its main skeleton line (one line along its greatest extent),
// main-direction lines through given points and cleaned skeleton networks.
//
// Three engines stand behind the operations:
// - a triangle topology whose flagged triangles are grown into triangle
//   binary trees and read off as skeleton lines (the caller's topology, or
//   one built here from a polygon or ring; the main line of a ring takes
//   the same steps straight on the lists of its triangulation wherever its
//   inside triangles form no cycle, with the same result);
// - search trees walked over the neighbour lists of a plain triangulation
//   (the polygon forms that take a holes switch);
// - shortcuts for a triangle and a near-rectangle, tried first by most
//   polygon forms.
//
// Every geometry returned is new and belongs to the caller, who releases it
// with GeometryFactory::destoryGeometry; every pointer result may be null.
// Inputs are only read, except the triangle flags of a caller's topology
// (restored when keepFlags is true) and the lines handed to the end form of
// optimizeSkeletonLines. The class keeps no state.

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Geometries/GeoVectorT.h>
#include <Geometries/Point.h>

namespace Vel {
namespace Geometries {
class Geometry;
class LineString;
class LinearRing;
class MultiLineString;
class Polygon;
} // namespace Geometries

namespace Algorithm {

class DelaunayTopology;

class PolygonSkeletonExtractor {
public:
    // ---- Special shapes ---------------------------------------------------

    // A triangle (four ring points, no hole) or a near-rectangle (corners
    // within 5 degrees of a right angle): its line wrapped in a new
    // collection, or the line itself; null for any other polygon.
    static Geometries::MultiLineString* extractSpecialPolygonSkeletionLine(const Geometries::Polygon* polygon);
    static Geometries::LineString* extractSpecialPolygonMainSkeletionLine(const Geometries::Polygon* polygon);

    // ---- A caller's triangle topology --------------------------------------
    //
    // The flagged triangles form the area. perGroup true grows one tree per
    // connected group of flagged triangles, false one tree from the default
    // start. keepFlags true saves the triangle flags before the tree work and
    // writes them back afterwards. The vector forms append to out.

    static void extractSkeletonLines(Geometries::GeoVectorT<Geometries::Geometry*>& out, DelaunayTopology* topology,
                                     bool keepFlags, bool perGroup);
    // Skeleton points placed by the weights of the vertex labels.
    static void extractSkeletonLines(Geometries::GeoVectorT<Geometries::Geometry*>& out, DelaunayTopology* topology,
                                     AlgorithmVectorT<double>& labels, AlgorithmVectorT<double>& weights,
                                     bool keepFlags, bool perGroup);
    // The lines of every tree trimmed to its main chain.
    static void extractMainSkeletonLines(Geometries::GeoVectorT<Geometries::Geometry*>& out,
                                         DelaunayTopology* topology, bool keepFlags, bool perGroup);

    // The same, collected into a new MultiLineString; null when none.
    static Geometries::MultiLineString* extractSkeletonLines(DelaunayTopology* topology, bool keepFlags,
                                                             bool perGroup);
    static Geometries::MultiLineString* extractSkeletonLines(DelaunayTopology* topology,
                                                             AlgorithmVectorT<double>& labels,
                                                             AlgorithmVectorT<double>& weights, bool keepFlags,
                                                             bool perGroup);
    static Geometries::MultiLineString* extractMainSkeletonLines(DelaunayTopology* topology, bool keepFlags,
                                                                 bool perGroup);

    // The main lines of one tree merged into one line.
    static Geometries::LineString* extractMainSkeletonLine(DelaunayTopology* topology, bool keepFlags);

    // ---- Polygons over a triangle topology built here ---------------------

    static Geometries::MultiLineString* extractSkeletonLines2(const Geometries::Polygon* polygon);
    static Geometries::MultiLineString* extractSkeletonLines2(const Geometries::Polygon* polygon,
                                                              AlgorithmVectorT<double>& labels,
                                                              AlgorithmVectorT<double>& weights);
    // A line string.
    static Geometries::Geometry* extractMainSkeletonLine2(const Geometries::Polygon* polygon);

    // ---- Dispatch over geometry types --------------------------------------
    //
    // Rings, polygons, multi-polygons and collections; null for other types.

    static Geometries::MultiLineString* extractSkeletonLines(const Geometries::Geometry* geometry);
    static Geometries::MultiLineString* extractSkeletonLines(const Geometries::Geometry* geometry,
                                                             AlgorithmVectorT<double>& labels,
                                                             AlgorithmVectorT<double>& weights);
    // A line string, or a MultiLineString for multi-polygons and collections.
    static Geometries::Geometry* extractMainSkeletonLine(const Geometries::Geometry* geometry);
    // For a polygon with holes: the closed skeleton loop around its one
    // island, or null; other geometries as extractMainSkeletonLine.
    static Geometries::Geometry* extractMainSkeletonHasIsland(const Geometries::Geometry* geometry);

    // ---- Polygons over a plain triangulation -------------------------------
    //
    // holes true leaves the holes out of the triangulation.

    // The main path of the triangle search tree, pruned by triangle area.
    static Geometries::LineString* extractMainSkeletonLine(const Geometries::Polygon* polygon, bool holes);
    // Lines through the shared-edge midpoints of the search tree.
    static Geometries::MultiLineString* extractSkeletonLinesOrigin(const Geometries::Polygon* polygon, bool holes);
    // Lines through the circumcentres of a conforming triangulation.
    static Geometries::MultiLineString* extractSkeletonLinesByVoronoi(const Geometries::Polygon* polygon,
                                                                      bool holes);
    static Geometries::MultiLineString* extractSkeletonLinesByVoronoi(const Geometries::Geometry* geometry);

    // ---- Main-direction lines over a caller's topology ---------------------

    // A line from a to b (or from b to a) through the flagged area.
    static Geometries::LineString* extractMainSkeletonDirectionLine(DelaunayTopology* topology,
                                                                    const Geometries::Point& a,
                                                                    const Geometries::Point& b, bool keepFlags);
    // A line from a to the far end of the longest arm of the area.
    static Geometries::LineString* extractMainSkeletonDirectionLine(DelaunayTopology* topology,
                                                                    const Geometries::Point& a, bool keepFlags);

    // ---- Skeleton line optimisation ----------------------------------------

    // Straightens the two ends of each line in place inside its end
    // triangle (mode bit 1: side-point rule, otherwise extension rule).
    static void optimizeSkeletonLines(Geometries::Geometry* lines, DelaunayTopology* topology, unsigned char mode,
                                      double angleTolerance, double sideRatio);
    // A cleaned copy of a skeleton network: close junctions merged, straight
    // junction arms aligned, dangles fitted, short spurs removed.
    static Geometries::MultiLineString* optimizeSkeletonLines(const Geometries::MultiLineString* lines,
                                                              double linkLength, DelaunayTopology* topology,
                                                              double endAngle, double spurLength);
};

} // namespace Algorithm
} // namespace Vel
