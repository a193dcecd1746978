#pragma once

// Static helpers to walk and compare topology entities: the order of the
// arcs around a node and the face-walking rule built on it, flag bits,
// validity and duplicate tests, set operations on arc lists, comparisons of
// the feature-id lists of arcs, shared arcs and nodes of faces, envelopes
// and a point-in-ring test. Nothing here takes ownership of its arguments.
//
// Sets and sorted lists of entities are ordered by creation serial number,
// never by address, so results repeat from run to run.

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Geometries/Envelope.h>
#include <Geometries/GeoVectorT.h>
#include <Geometries/LineSegment.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Point.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Vel {
namespace Algorithm {

class TopoNode;
class TopoArc;
class TopoPolygon;
class NetPolygon;
class SimpleTopoNode;

class TopologyUtil {
public:
    // ---- Spoke order and walking ------------------------------------------

    // Sorts the spokes counter-clockwise by leaving direction, angles in
    // (0, 2pi]: an arc leaving along +x comes last.
    static void sortArcSpokesByAngle(TopoNode* node);
    // sortArcSpokesByAngle when its order depends only on the spokes' directions,
    // not on the order they are listed in; false, the list left as it is,
    // when two spokes tie (the same direction, or a direction that is not a
    // number), since the list's order then decides between them. Made for
    // lists that mostly stand in order already (a node's spokes after a
    // batch of splits): a list in its order is checked, not sorted.
    static bool sortArcSpokesByAngleIfDetermined(TopoNode* node);
    // sortArcSpokesByAngle of a node of exactly two spokes, listed as the
    // arc that ends at the node (and starts elsewhere), whose line is
    // `ending`, then the arc that starts at it (and ends elsewhere), whose
    // line is `starting`: the joint a split makes between two of its
    // pieces. The directions are read from the lines' ends at hand, without
    // the spokes' own checks.
    static void sortJointSpokes(TopoNode* node, const Geometries::LineString* ending,
                                const Geometries::LineString* starting);
    // The same for each of n distinct nodes in turn (a null one is
    // skipped), appending those left as they are to tied, in turn. The
    // sorts of a run of nodes read their spokes together: made for nodes
    // spread over the topology (those a batch of splits changed).
    static void sortArcSpokesByAngleIfDetermined(TopoNode* const* nodes, std::size_t n, std::vector<TopoNode*>& tied);
    // The same order computed from getArcNodeAngle.
    static void sortArcSpokesByAngle2(TopoNode* node);
    // The same order; a closed arc is placed by whichever of its two
    // directions comes first.
    static void sortArcSpokesByAngle_virtual(TopoNode* node);
    static void sortNodeArcSpokesByAngle(TopoArc* arc);
    static void sortNodesArcSpokesByAngle(AlgorithmVectorT<TopoNode*>& nodes);
    static void sortNodesArcSpokesByAngle(std::vector<TopoNode*>& nodes);

    static TopoArc* getNextSpoke(const TopoNode* node, const TopoArc* arc);
    static TopoArc* getPreviousSpoke(const TopoNode* node, const TopoArc* arc);
    // The face-walking rule: the first spoke after the arc whose search flag
    // is neither 3 nor 4, the arc itself last.
    static TopoArc* getNextSearchArc(const TopoNode* node, const TopoArc* arc);
    // Leaving direction of the arc at the node, in (0, 2pi].
    static double getArcNodeAngle(const TopoArc* arc, const TopoNode* node);
    // The segment from the arc's end at the node to the nearest vertex that
    // differs from it; the segment is left alone when there is none.
    static void getNodeRelateArcShortLine(const TopoNode* node, const TopoArc* arc,
                                          Geometries::LineSegment& segment);
    // A point on the arc away from its nodes.
    static bool getDelegatePoint(const TopoArc* arc, Geometries::Point& point, bool fromStart);
    // Whether a face walk that started at the node along the arc went clockwise.
    static bool isClockwiseSearch(const std::vector<TopoArc*>& arcs, const TopoArc* startArc,
                                  const TopoNode* startNode);
    static bool isClockwiseSearch(const AlgorithmVectorT<TopoArc*>& arcs, const TopoArc* startArc,
                                  const TopoNode* startNode);

    // ---- Flags and links --------------------------------------------------

    static bool isTopoArcFlag(const TopoArc* arc, int bit);
    static void setTopoArcFlag(TopoArc* arc, int bit);
    static void clearTopoArcFlag(TopoArc* arc, int bit);
    static bool isTopoPolygonFlag(const TopoPolygon* polygon, int bit);
    static void setTopoPolygonFlag(TopoPolygon* polygon, int bit);
    static void clearTopoPolygonFlag(TopoPolygon* polygon, int bit);

    static void setTopoNull(TopoArc* arc);
    static void setTopoPolygonNull(TopoArc* arc);
    static void setLeftRightPolygon(TopoArc* arc, NetPolygon* polygon);
    static void setStartEndNode(TopoArc* arc, TopoNode* node);
    // Takes the other arc's attribute when it is not 0 and smaller.
    static void normalizeArcAttribute(TopoArc* arc, const TopoArc* other);

    static TopoArc* createArc(Geometries::LineString* line, bool takeOver, const TopoArc* templateArc);
    static AlgorithmVectorT<TopoArc*> createArc(const Geometries::GeoVectorT<Geometries::LineString*>& lines,
                                                bool takeOver, const TopoArc* templateArc);

    static Geometries::Envelope* getArcPreparedEnvelope(TopoArc* arc);
    // Cut the coordinates to the decimal grid of the precision.
    static void transformTopoArcPrecision(TopoArc* arc, int precision);
    static void transformSimpleTopoNodePrecision(SimpleTopoNode* node, int precision);

    // (b << 32) + a, both sign-extended first.
    static long long getPairValue(int a, int b);
    static int getLong64High32(const long long& value);
    static int getLong64Low32(const long long& value);

    // ---- Validity and duplicates ------------------------------------------
    // Tolerances are compared with squared distances as they are given.

    static bool isSimpleInvalid(const TopoArc* arc);
    static bool isSmallInvalid(const TopoArc* arc, double tolerance, double secondTolerance);
    static bool isThreePointInvalid(const TopoArc* arc, double tolerance);
    static bool isDuplicateArc(const TopoArc* arc, const TopoArc* other, double tolerance);
    static AlgorithmVectorT<TopoArc*> getDuplicateArcs(const TopoArc* arc, double tolerance);
    static bool isInValid(const TopoPolygon* polygon, bool& singleOpenArc);

    // ---- Lists of arcs ----------------------------------------------------

    // Maximum y descending, then maximum x descending; ties keep their order.
    static void sortTopoArcsByEnvelope(AlgorithmVectorT<TopoArc*>& arcs);
    static void sortTopoArcsByEnvelope(std::vector<TopoArc*>& arcs);
    // The same order; tops receives the maximum y of each arc in it (the
    // sort key, which the face build reads again).
    static void sortTopoArcsByEnvelope(AlgorithmVectorT<TopoArc*>& arcs, std::vector<double>& tops);
    // The distinct nodes of the arcs in creation order.
    static AlgorithmVectorT<TopoNode*> getNodesFromArcs(const AlgorithmVectorT<TopoArc*>& arcs);
    static AlgorithmVectorT<TopoNode*> getNodesFromArcs(const std::vector<TopoArc*>& arcs);
    // Sorts a and b by creation order, then writes 0 union, 1 intersection,
    // 2 difference a - b, 3 symmetric difference; 4 empties the result and
    // answers whether b is a subset of a.
    static bool aggregateOperate(AlgorithmVectorT<TopoArc*>& a, AlgorithmVectorT<TopoArc*>& b,
                                 AlgorithmVectorT<TopoArc*>& result, int operation);
    static bool aggregateOperate(std::vector<TopoArc*>& a, std::vector<TopoArc*>& b,
                                 std::vector<TopoArc*>& result, int operation);
    static bool aggregateOperate(AlgorithmVectorT<TopoArc*>& a, AlgorithmVectorT<TopoArc*>& b, int operation);
    static bool aggregateOperate(std::vector<TopoArc*>& a, std::vector<TopoArc*>& b, int operation);
    // a becomes its distinct arcs that are not in b, in creation order.
    static void removeDuplicate(AlgorithmVectorT<TopoArc*>& a, const AlgorithmVectorT<TopoArc*>& b);
    static void removeDuplicate(std::vector<TopoArc*>& a, const std::vector<TopoArc*>& b);
    static Geometries::Envelope getArcsEnvelope(const AlgorithmVectorT<TopoArc*>& arcs);
    static Geometries::Envelope getArcsEnvelope(const std::vector<TopoArc*>& arcs);

    // ---- Faces ------------------------------------------------------------

    static bool hasCommonArc(const TopoPolygon* polygon, const TopoPolygon* other);
    static bool hasCommonArc(const TopoPolygon* polygon, const AlgorithmVectorT<TopoArc*>& arcs);
    static bool hasCommonArc(const TopoPolygon* polygon, const std::vector<TopoArc*>& arcs);
    static bool hasCommonNode(const TopoPolygon* polygon, const TopoPolygon* other);
    static bool arcsIdentity(const TopoPolygon* polygon, const AlgorithmVectorT<TopoArc*>& arcs);
    static bool arcsIdentity(const TopoPolygon* polygon, const std::vector<TopoArc*>& arcs);
    static bool searchedArcsContainPolygon(const AlgorithmVectorT<TopoArc*>& arcs, const TopoPolygon* polygon);
    static bool searchedArcsContainPolygon(const std::vector<TopoArc*>& arcs, const TopoPolygon* polygon);

    // ---- Common feature ids -----------------------------------------------

    static bool isLyrIDEqualInCommon(const TopoArc* a, const TopoArc* b);
    static bool isFeaIDEqualInCommon(const TopoArc* a, const TopoArc* b);
    static bool isLyrIDNoEqualInCommon(const TopoArc* a, const TopoArc* b);
    static bool isFeaIDNoEqualInCommon(const TopoArc* a, const TopoArc* b);

    // ---- Point in ring ----------------------------------------------------

    // Crossing-number test; false for rings of fewer than 3 vertices.
    static bool containPointBase(const Geometries::LinearRing* ring, const Geometries::Point& point);
    static bool containPointNoCommon(const Geometries::LinearRing* ring, const Geometries::Point& point);
};

} // namespace Algorithm
} // namespace Vel
