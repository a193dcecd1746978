#pragma once

// Triangulation-based extractions from one feature layer into another:
// triangles, vertices or edges of a triangulation written as features, the
// triangulation of whole layers, and the skeleton, border and axial lines of
// polygon layers. Static operations only; every one answers bool.
//
// The layer-reading operations share one frame: an empty FID list means
// every feature of the input layer, the selection is read in blocks, and
// each result is written through the feature it came from, so that it keeps
// that feature's attribute values (FID -1, the output assigns one). The
// output's spatial-index upkeep is off while writing and on again after,
// followed by ResetReading.
//
// A false answer carries its reason in StoreCore::LastError and leaves no
// feature of the call behind: what a call wrote before a write failed is
// deleted again. Nothing is printed. The caller owns every layer and every
// triangulation handed in.
//
// Triangulations come from the CGAL adapter, so the order of triangles and
// edges (and so of the features written) is the adapter's; their sets are
// the same from run to run.

#include <Geometries/Geometry.h>
#include <StoreCore/StoreCoreVectorT.h>

namespace Vel {
namespace Algorithm {
class DelaunayTopology;
}
namespace StoreCore {
class DataStore;
}

namespace OverlayOps {

class DataDelaunayTopo {
public:
    DataDelaunayTopo() = delete;

    // ---- Triangles --------------------------------------------------------

    // Writes the triangles (type 4) whose flag equals flag as polygons, the
    // vertices of those triangles (type 1) once each as points, or the edges
    // (type 2) whose constraint bit (bit 0 of the type) equals flag as
    // two-point lines; any other type writes nothing. The features carry
    // the output schema's default values. With indexHandling the output's
    // spatial-index upkeep is switched off around the writing and
    // ResetReading follows; without it neither is touched. False for a null
    // output or topology, an output whose connection is missing or not open
    // for update, or a refused write.
    static bool exportDelaunayTiangles(StoreCore::DataStore* output, const Algorithm::DelaunayTopology* topology,
                                       Geometries::GeometryType type, bool flag, bool indexHandling);

    // Triangulates the features of the input layers, each layer read with
    // GetNextFeature from its current position, and writes the triangles
    // whose flag ends true (type as for exportDelaunayTiangles).
    // settings: [0] density scale, [1] density threshold, [2] collinear
    // angle epsilon. switches: [0] initial triangle flag, [1] flag of the
    // triangles inside the inputs, [2] non-zero for one triangulation per
    // feature, zero for one over all features. False for an empty input
    // list, a null output, fewer than three settings or switches (nothing
    // is read then), or a failed export.
    static bool buildDelaunayTiangles(StoreCore::StoreCoreVectorT<StoreCore::DataStore*>& inputs,
                                      StoreCore::DataStore* output,
                                      const StoreCore::StoreCoreVectorT<double>& settings,
                                      const StoreCore::StoreCoreVectorT<char>& switches,
                                      Geometries::GeometryType type);

    // ---- Skeleton and border lines (polygon input, line output) ------------

    // The main skeleton line of each polygon; a multi-line result gives one
    // feature per member line.
    static bool extractMainSkeletonLine(StoreCore::DataStore* input, const StoreCore::StoreCoreVectorT<int>& fids,
                                        StoreCore::DataStore* output);
    // Every ring of each polygon (exterior first, then the holes; member by
    // member for a multipolygon) cut into lines at the two ends of its main
    // skeleton line.
    static bool extractPolyTwoBorderLines(StoreCore::DataStore* input, const StoreCore::StoreCoreVectorT<int>& fids,
                                          StoreCore::DataStore* output);
    // All skeleton lines of each polygon, one feature per line. A tolerance
    // of 0 or more first removes redundant vertices with it; a negative one
    // uses the polygon as it is.
    static bool extractPolySkeletonLines(StoreCore::DataStore* input, const StoreCore::StoreCoreVectorT<int>& fids,
                                         StoreCore::DataStore* output, double tolerance);

    // ---- Axial lines between polygons ---------------------------------------
    //
    // One triangulation of all selected polygons; the lines run through the
    // gaps between them. With a width above 0 the polygons are densified at
    // half the width and a gap triangle whose mean edge length exceeds half
    // the width is dropped; 0 or less bounds nothing. All lines of one run
    // carry the attribute values of the run's first feature. False, with
    // nothing written, when the run has no template feature or gives no
    // line.

    // The selected features (empty: all) of one layer; the template is the
    // first feature of the selection read.
    static bool extractAxialSkeletonLines(StoreCore::DataStore* input, const StoreCore::StoreCoreVectorT<int>& fids,
                                          StoreCore::DataStore* output, double width);
    // One run per distinct value of the field (a UTF-8 name, looked up in
    // the data code page as well); a field the layer lacks gives one run
    // over the whole layer. Every run is made; false, with the first
    // failure's reason, when one failed. A failed run leaves nothing, the
    // others stay written. A null field name, an input without connection
    // or schema, or an output not open for update answer false at once.
    static bool extractAxialSkeletonLines(StoreCore::DataStore* input, const char* fieldName,
                                          StoreCore::DataStore* output, double width);
    // Every feature of every layer, each read with GetNextFeature from its
    // current position, in one run; the template is the first feature of
    // the first layer.
    static bool extractAxialSkeletonLines(StoreCore::StoreCoreVectorT<StoreCore::DataStore*>& inputs,
                                          StoreCore::DataStore* output, double width);

    // ---- Interior points (polygon input, point output) ----------------------
    //
    // One point inside each polygon, one per member of a multipolygon (each
    // with the feature's values). A polygon without holes whose outline the
    // ring shape identifier finds circular, quadrangular or rectangular gets
    // the mean of its outline vertices in every method. Otherwise:
    // - extractPolyInteriorPoint: the general interior-point extractor;
    // - extractPolyInteriorPoint2: a shared edge of the largest branch
    //   triangles of the polygon's triangle tree, or of one branch triangle
    //   towards its heaviest branch;
    // - extractPolyInteriorPoint3: a shared edge (or the triangle centre) of
    //   the tree node whose branches are best balanced.
    // A polygon whose triangulation keeps no triangle gives no point.
    static bool extractPolyInteriorPoint(StoreCore::DataStore* input, const StoreCore::StoreCoreVectorT<int>& fids,
                                         StoreCore::DataStore* output);
    static bool extractPolyInteriorPoint2(StoreCore::DataStore* input, const StoreCore::StoreCoreVectorT<int>& fids,
                                          StoreCore::DataStore* output);
    static bool extractPolyInteriorPoint3(StoreCore::DataStore* input, const StoreCore::StoreCoreVectorT<int>& fids,
                                          StoreCore::DataStore* output);

    // ---- Line key points and densification ----------------------------------

    // One point per line string (line input, point output), one per member
    // of a multi line string: mode 0 the start, 1 the end, 2 the vertex at
    // index n / 2 of n, 3 the point at half the length; another mode writes
    // nothing and answers true.
    static bool extractPolylineKeyPoint(StoreCore::DataStore* input, const StoreCore::StoreCoreVectorT<int>& fids,
                                        StoreCore::DataStore* output, char mode);
    // A copy of the layer (output of the input's type) with vertices added
    // along every segment at the spacing; 0 or less uses each line's or
    // ring's mean segment length. Every input vertex stays, in order. Point
    // geometries and features without a geometry are written without one.
    static bool densityGeometry(StoreCore::DataStore* input, const StoreCore::StoreCoreVectorT<int>& fids,
                                StoreCore::DataStore* output, double spacing);
    // The same with each geometry's own spacing, a statistic of its segment
    // lengths: 0 the shortest above zero, 1 the longest, 2 the mean.
    static bool densityGeometry(StoreCore::DataStore* input, const StoreCore::StoreCoreVectorT<int>& fids,
                                StoreCore::DataStore* output, char statistic);
    // A copy of a polygon layer with every outline reworked where its
    // triangulation has long edges (snap tolerance, edge ratio, angle in
    // radians, angle-test mode as TriangleGenerate::processLongEdge takes
    // them). A layer of another type is copied as it is, the answer that
    // of the copy; input and output types must agree.
    static bool densityLongEdgeGeometry(StoreCore::DataStore* input, const StoreCore::StoreCoreVectorT<int>& fids,
                                        StoreCore::DataStore* output, double tolerance, double ratio, double angle,
                                        unsigned char mode);
};

} // namespace OverlayOps
} // namespace Vel
