#pragma once

// Static analysis and editing of a topology built from road lines: arc
// classes by the spoke counts at their nodes, straight continuations across
// nodes and the strokes they chain into, and removal passes that thin the
// network in place. Angles are radians; a continuation is a shared end point
// where the two lines bend by at most the angle tolerance.

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Geometries/GeoVectorT.h>

namespace Vel {
namespace Geometries {
class Geometry;
class LineString;
class MultiPolygon;
class Polygon;
} // namespace Geometries
namespace Algorithm {
class TopoArc;
class TopoNode;
class Topology;
} // namespace Algorithm

namespace ArcCalc {

class TopoHelper {
public:
    typedef Algorithm::TopoArc TopoArc;
    typedef Algorithm::Topology Topology;
    typedef Algorithm::AlgorithmVectorT<TopoArc*> ArcVector;

    // Single bits, so that a mask can combine them.
    enum TopoArcType {
        IslandPure = 1, // closed arc alone on its node
        IslandLink = 2, // closed arc whose node has other spokes
        Alone = 4,      // both ends dangle
        Broken = 8,     // exactly one end dangles
        Main = 16       // no end dangles
    };

    // The ends of an arc at which something holds.
    enum ExtentionType { AtBoth = 0, AtNone = 1, AtStart = 2, AtEnd = 3 };

    TopoHelper() = default;
    TopoHelper& operator=(const TopoHelper&) { return *this; }

    // ---- Classes and continuations (read only) -------------------------------
    // Arguments are arcs of a built topology (nodes and spokes linked).

    static TopoArcType GetTopoArcType(const TopoArc* arc);
    // Ends at which some spoke continues the arc.
    static ExtentionType GetExtentionType(TopoArc* arc, double angleTolerance);
    // Every spoke continuing the arc at one end, in spoke order.
    static ArcVector GetExtendTopoArcs(TopoArc* arc, bool atStart, double angleTolerance);
    // The straightest continuation at one end (the earlier spoke on a tie),
    // or null.
    static TopoArc* GetBestExtendTopoArc(TopoArc* arc, bool atStart, double angleTolerance);
    // The stroke through the arc: from the far end of its start side,
    // through the arc, to the far end of its end side; each arc once.
    static ArcVector GetBestExtendTopoArcs(TopoArc* arc, double angleTolerance);
    // The stroke's lines joined into a new line owned by the caller; null
    // when no arc of the stroke has a line.
    static Geometries::LineString* GetBestExtendPolyline(TopoArc* arc, double angleTolerance);
    // Ends at which the arc carries the only continuation of its first
    // continuing neighbour.
    static ExtentionType EffectExtentionAfterDeleteTopoArc(TopoArc* arc, double angleTolerance);
    // The other dangling arcs at the node where a dangling arc hangs on.
    static ArcVector GetNeighborTopoTreeArcs(TopoArc* arc);

    // ---- Removal passes ------------------------------------------------------
    // Each repeats until a scan deletes nothing and returns the count of
    // deleted arcs; invalid limits or a null topology delete nothing. The
    // pseudo-node flag joins the two arcs a deletion leaves meeting end to
    // end.

    // Arcs of the classes in the mask (Main never) no longer than maxLength.
    static int RemoveTopoArc(Topology* topology, int mask, double maxLength, bool psudoNode);
    static int RemoveTopoArc_IslandPure(Topology* topology, double maxLength);
    static int RemoveTopoArc_IslandLink(Topology* topology, double maxLength, bool psudoNode);
    static int RemoveTopoArc_Alone(Topology* topology, double maxLength);
    static int RemoveTopoArc_Broken(Topology* topology, double maxLength, bool psudoNode);
    // Short Main arcs without a straight continuation at either end.
    static int RemoveTopoArc_Main_ByExtention(Topology* topology, double maxLength, double angleTolerance,
                                              bool psudoNode);
    // Merges each net polygon of area up to maxArea into its smallest
    // neighbour by deleting the arc between them.
    static int RemoveTopoArc_Main_ByNetPolygonArea(Topology* topology, double maxArea, double angleTolerance,
                                                   bool onlyWithoutExtention, bool psudoNode);
    // The shorter of two dangling arcs forking from one node close together.
    static int RemoveTreeArc(Topology* topology, double maxDistance, double maxLength, bool psudoNode);
    // The shorter of two strokes that run side by side (the scanned one on a
    // tie); arcs shared by both strokes (same ID and layer ID) stay. Only arcs
    // of the listed layers start a stroke or a candidate.
    static void RemoveParallelLine(Topology* topology, double angleTolerance, double minShare, double distance,
                                   const Algorithm::AlgorithmVectorT<int>& layerIDs);

    // ---- Node fitting and dangle extension -----------------------------------
    // Both collect new lines for the arcs they touch and hand them to the
    // topology in one update at the end; a null topology or one without
    // nodes is left alone.

    // Nodes within tolerance of each other become one node at their mean
    // point: the part of each arc within tolerance of its end is replaced by
    // a straight run to that point; an arc lying wholly within tolerance of
    // it between two cluster nodes disappears.
    static void TopoArcNodeFitting(Topology* topology, double tolerance);
    // Lengthens dangling arcs by one straight segment onto a dangling end
    // they face, a road their heading crosses, or the nearest road slightly
    // off their heading, all within tolerance. No extension crosses an arc or
    // an extension made before it in the call, and of two dangling ends
    // facing each other only one extends. Arcs of the excluded layers (by
    // their own layer or any common or linked feature) are never extended.
    static void LongArcExtend(Topology* topology, double tolerance,
                              const Algorithm::AlgorithmVectorT<int>& excludedLayers);

    // ---- Polygon split and the road face at a crossing -------------------------

    // The parts of the polygon cut by the splitter's lines (line strings,
    // members of multi lines and, recursively, of collections) in a private
    // topology: a Polygon for one part, a MultiPolygon for more, null when
    // nothing lies inside or no line was given. The result is the caller's.
    static Geometries::Geometry* SplitPolygonByTopo(const Geometries::Polygon* polygon,
                                                    const Geometries::Geometry* splitter, double fuzzyTolerance,
                                                    double intersectionEpsilon);
    static Geometries::Geometry* SplitPolygonByTopo(const Geometries::Polygon* polygon,
                                                    const Geometries::GeoVectorT<Geometries::Geometry*>& splitters,
                                                    double fuzzyTolerance, double intersectionEpsilon);
    // The same cut in the caller's topology, which keeps what was added:
    // always a MultiPolygon (possibly empty); null for a splitter that is not
    // a line string or multi line string.
    static Geometries::MultiPolygon* SplitPolygonByTopoTest(const Geometries::Polygon* polygon,
                                                            const Geometries::Geometry* splitter,
                                                            Topology*& topology);
    // The road surface between the two side-layer lines that the shorter
    // pair of arms of a four-way crossing reaches; null when the node has
    // not four spokes, the short arms differ by more than a factor 3 or are
    // together longer than maxCross, the far nodes do not each hold exactly
    // two side-layer arcs, or a side is longer than maxRatio times the arms.
    // The topology is not changed.
    static Geometries::Polygon* GenerHindRoadFace(Topology* topology, Algorithm::TopoNode* node, double maxCross,
                                                  double maxRatio, int sideLayer);
};

} // namespace ArcCalc
} // namespace Vel
