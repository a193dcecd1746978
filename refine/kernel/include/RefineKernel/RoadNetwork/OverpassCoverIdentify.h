#ifndef VEL_REFINEKERNEL_OVERPASSCOVERIDENTIFY_H
#define VEL_REFINEKERNEL_OVERPASSCOVERIDENTIFY_H

// Overpass covers at road junctions: at every junction of a road-line
// topology inside a region polygon (the and-polygon), two shared boundary
// arcs of a polygon topology (common arcs: arcs with common-feature pairs)
// that lie on either side of the junction, about parallel and of about
// equal length, and close round it into a ring. Each accepted pair is a
// crossing record; the rings that do not cross themselves are the result.
//
// One cycle per region: setAndPolygon, process, getPolygon (or the other
// getters), reset. Neither topology is changed, and neither is owned.
//
// The trees of all nodes of the line topology and of all arcs of the
// polygon topology, which every run searches with the region's envelope,
// are built on the first run and kept until a topology setter is called
// (the node tree also until the distance tolerance changes): a caller that
// edits a topology between runs sets it again. The entity index of the
// polygon topology is kept the same way.
//
// Records, used arcs and settled junctions add up from run to run until
// reset. Blocked junctions survive reset: a junction blocked in one run
// stays blocked in every later run of the same object.
//
// Hits of the R-tree searches come in the trees' search order, which is
// the same for the same insertion order; records carry a creation number
// where an order by identity is asked for.

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Algorithm/geom/OwnedGeometry.h>
#include <Algorithm/index/RTree.h>
#include <Geometries/GeoVectorT.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <unordered_set>
#include <utility>
#include <vector>

namespace Vel {
namespace Geometries {
class Envelope;
class Geometry;
class LinearRing;
class Point;
class Polygon;
} // namespace Geometries
namespace Algorithm {
class TopoArc;
class TopoNode;
class Topology;
} // namespace Algorithm

namespace RefineKernel {

class TopologyFilter;

class OverpassCoverIdentify {
public:
    typedef Algorithm::TopoArc TopoArc;
    typedef Algorithm::TopoNode TopoNode;
    typedef Algorithm::AlgorithmVectorT<TopoArc*> TopoArcVector;
    typedef Algorithm::AlgorithmVectorT<TopoNode*> TopoNodeVector;
    typedef Algorithm::RTree<TopoArc*> TopoArcRTree;
    typedef Algorithm::RTree<TopoNode*> TopoNodeRTree;

    // One accepted pair of common arcs round a junction. The ring is the
    // record's.
    struct CrossInformation {
        CrossInformation(TopoNode* node, TopoArc* arc1, TopoArc* arc2, bool turnOver, Geometries::LinearRing* ring,
                         bool singlePoint, bool rightPair, std::uint64_t serial);
        ~CrossInformation();
        CrossInformation(const CrossInformation&) = delete;
        CrossInformation& operator=(const CrossInformation&) = delete;

        TopoNode* node;
        TopoArc* arc1;
        TopoArc* arc2;
        // arc2 runs against arc1.
        bool turnOver;
        Geometries::LinearRing* ring;
        // The junction is the only node inside the ring; false where the
        // test was not made.
        bool singlePoint;
        // The pair passed the entity test; false where it was not made.
        bool rightPair;
        // Creation number within the object: the order of identity.
        std::uint64_t serial;
    };
    typedef Algorithm::RTree<CrossInformation*> CrossInformationRTree;

    OverpassCoverIdentify();
    ~OverpassCoverIdentify();
    // The owned filter, records and kept trees would be shared.
    OverpassCoverIdentify(const OverpassCoverIdentify&) = delete;
    OverpassCoverIdentify& operator=(const OverpassCoverIdentify&) = delete;

    static OverpassCoverIdentify* create();
    // reset, then delete; the pointer is cleared. Null is fine.
    static void destroy(OverpassCoverIdentify*& identify);

    void setLineTopology(Algorithm::Topology* topology);
    // Also binds the entity index to the topology (rebuilt on the next run).
    void setPolygonTopology(Algorithm::Topology* topology);
    void setAndPolygon(Geometries::Polygon* polygon) { m_andPolygon = polygon; }
    // Half-width of every search box round a node.
    void setDistanceEpsilon(double value) { m_distanceEpsilon = value; }
    // Exclusive upper bound of a pair's length ratio (longer over shorter).
    void setLenghtEpsilon(double value) { m_lengthEpsilon = value; }
    // Tolerance of every direction test, radians.
    void setAngleEpsilon(double value) { m_angleEpsilon = value; }

    Algorithm::Topology* getLineTopology() const { return m_lineTopology; }
    Algorithm::Topology* getPolygonTopology() const { return m_polygonTopology; }

    // One run over the and-polygon: the cross, T-cross and S-cross passes.
    // Does nothing without both topologies and an and-polygon.
    void process();

    // For every record, in list order, whose ring does not cross itself, a
    // new polygon of a copy of its ring (the caller's), appended.
    void getPolygon(Geometries::GeoVectorT<Geometries::Polygon*>& polygons) const;
    // The rings of the records in list order, leaving out a record whose
    // arc an earlier listed record holds; they stay the records'.
    void getLinearRing(Geometries::GeoVectorT<Geometries::LinearRing*>& rings) const;
    // The rebuilt polygon-topology entities the and-polygon met, in key
    // order (layer id, feature id); they stay the object's.
    void getMapGeometry(Geometries::GeoVectorT<Geometries::Geometry*>& geometries) const;

    // Releases the records and their rings and empties the used arcs, the
    // settled, complex and entity-error junctions and the entity polygons.
    // Blocked junctions, topologies, region, tolerances, the entity index
    // and the kept trees stay.
    void reset();

    // ---- The passes (process runs the first three) ---------------------------

    // Four-spoke junctions: a pair among the common arcs of the search box,
    // or a widened search at a straight X alone in its box.
    void processCrossRoadTopoNode(const TopoNodeVector& nodes, TopoArcRTree& arcTree, TopoArcRTree& commonArcTree,
                                  TopoNodeRTree& crossNodeTree);
    // Three-spoke junctions next to an unsettled junction of four or more
    // spokes: a common arc of the box paired with one crossed by the road
    // straight on, or found at its end.
    void processTcrossRoadTopoNode(const TopoNodeVector& nodes, TopoArcRTree& commonArcTree,
                                   CrossInformationRTree& crossInformationTree);
    // The complex junctions: their common arcs paired with those of their
    // unsettled neighbours.
    void processScrossRoadTopoNode(TopoArcRTree& commonArcTree, TopoNodeRTree& crossNodeTree);
    // The junctions of entity-error records tried again within the entity
    // of their nearest arc (not run by process).
    void processEntityTopoNode(TopoArcRTree& commonArcTree, TopoNodeRTree& crossNodeTree);
    // Drops the entity-tested records whose second arc lies outside the
    // entities of the first, listing their junctions (not run by process).
    void searchEntityErrorTopoNode();
    // Keeps, in order, only the records whose two arcs no earlier kept
    // record holds (not run by process).
    void deleteErrorCrossInformation();

protected:
    // The steps and pair tests are reachable from a subclass (the tests
    // drive them one by one).

    struct LinearRingRelease {
        void operator()(Geometries::LinearRing* ring) const;
    };
    typedef std::unique_ptr<Geometries::LinearRing, LinearRingRelease> OwnedRing;
    typedef std::pair<int, int> LayerIdPair;
    // (arc, (side, distance)), ordered by side, then distance.
    typedef std::pair<TopoArc*, std::pair<std::uint64_t, double> > SortEntry;
    typedef std::vector<SortEntry> SortEntryList;

    // ---- Driver and indexes ---------------------------------------------------

    void classifyCrossRoadTopoNode(TopoNodeVector& crossNodes, TopoNodeVector& tCrossNodes,
                                   TopoNodeRTree& crossNodeTree);
    // The common arcs of the polygon topology near the and-polygon: those
    // with both ends strictly inside its exterior ring, and all whose
    // envelopes meet its envelope.
    void buildCommonArcTree(TopoArcRTree& tree);
    void buildArcTree(TopoArcRTree& tree);
    void buildCrossInformationRtree(CrossInformationRTree& tree,
                                    const std::vector<std::unique_ptr<CrossInformation> >& records);
    void getAndPolygonGeometry(const Geometries::Polygon* polygon);

    // ---- Searches ----------------------------------------------------------------

    // The point's envelope grown by distanceEpsilon.
    Geometries::Envelope searchBox(const TopoNode* node) const;
    void searchCommonArc(const TopoNode* node, TopoArcRTree& tree, TopoArcVector& out) const;
    bool expandSearchCommonArc(const TopoNode* node, TopoArcRTree& tree, TopoArcVector& out,
                               TopoNodeRTree& nodeTree) const;
    void searchTCommonArc(const TopoArc* arc, TopoArcRTree& tree, TopoArcVector& out) const;
    void secondSearchArc(const TopoNode* node, TopoArcRTree& tree, TopoArcVector& out) const;
    static bool intersectTopoArc(const TopoArc* a, const TopoArc* b);

    // ---- Node and arc geometry -------------------------------------------------

    static bool isNeedExpandSearch(const TopoNode* node, double angle);
    static bool isTurnOver(const TopoArc* a, const TopoArc* b);
    static void buildLinearRing(const TopoArc* a, const TopoArc* b, bool turnOver, Geometries::LinearRing* ring);
    static bool isContainTopoNode(const TopoNode* node, const TopoArc* a, const TopoArc* b, bool turnOver,
                                  Geometries::LinearRing* ring);

    // ---- Candidate ordering ------------------------------------------------------

    bool specialNoSortCommonArc(const TopoNode* node, TopoArcRTree& arcTree) const;
    static bool specialSortCommonArc(const TopoNode* node, const TopoArcVector& arcs, SortEntryList& out,
                                     double limit);
    static void sortCommonArc(const TopoNode* node, const TopoArcVector& arcs, SortEntryList& out);
    // Stable: by side, then distance.
    static void sortEntries(SortEntryList& entries);
    // From the node to the midpoint of the arc's chord.
    static double chordMidpointDistance(const TopoNode* node, const TopoArc* arc);

    // ---- Ring checks ---------------------------------------------------------------

    bool isContainPointOnlyIn(TopoNode* node, const Geometries::LinearRing* ring, TopoNodeRTree& nodeTree);
    bool isSinglePointInLinearRing(const TopoNode* node, const Geometries::LinearRing* ring,
                                   TopoNodeRTree& nodeTree) const;
    bool isRightPair(const TopoNode* node, const TopoArc* a, const TopoArc* b,
                     const Geometries::LinearRing* ring) const;

    // ---- Pair tests ------------------------------------------------------------------

    // On acceptance the record takes the ring over and ring is left empty
    // (a pointer taken before stays valid while the record lives);
    // otherwise the caller keeps it.
    bool isSearchCommonArc(TopoNode* node, TopoArc* a, TopoArc* b, bool turnOver, bool contain, OwnedRing& ring,
                           TopoNodeRTree& nodeTree, bool special);
    bool isTSearchCommonArc(TopoNode* node, TopoArc* a, TopoArc* b, CrossInformationRTree& crossInformationTree);

    // ---- Pass steps -----------------------------------------------------------------------

    // The T-cross walk from junction t along the spoke, straight on through
    // at most three more arcs: the arcs walked, and into extra the common
    // arcs of the box where the road turns off.
    void walkStraightOn(TopoNode* t, TopoArc* spoke, TopoArcRTree& commonArcTree, TopoArcVector& walked,
                        TopoArcVector& extra) const;
    // The S-cross candidates of junction c: the common arcs round its
    // neighbours that no pass settled or blocked, and the arcs whose chords
    // pass through the far nodes of a four-spoke neighbour.
    void neighbourCommonArcs(const TopoNode* c, TopoArcRTree& commonArcTree, TopoArcVector& second) const;

    // ---- Helpers -------------------------------------------------------------------------

    // Two directions agree within the tolerance, either way round the circle.
    static bool directionsAgree(double d1, double d2, double tolerance);
    static OwnedRing newRing();
    void appendRecord(TopoNode* node, TopoArc* a, TopoArc* b, bool turnOver, OwnedRing ring, bool singlePoint,
                      bool rightPair);
    // Builds the kept node and arc trees that are missing or stale.
    void prepareKeptTrees();
    // The common arcs of the kept arc tree whose envelopes meet the
    // and-polygon's envelope, in search order.
    void commonArcsNearRegion(TopoArcVector& arcs) const;

    // ---- Fields ------------------------------------------------------------------------

    Algorithm::Topology* m_lineTopology;
    Algorithm::Topology* m_polygonTopology;
    Geometries::Polygon* m_andPolygon;
    double m_distanceEpsilon;
    double m_lengthEpsilon;
    double m_angleEpsilon;
    std::vector<std::unique_ptr<CrossInformation> > m_crossInformations;
    // Membership only: never walked, so no order is needed.
    std::unordered_set<const TopoArc*> m_pairedArcs;
    std::unordered_set<const TopoNode*> m_identifiedNodes;
    std::unordered_set<const TopoNode*> m_blockedNodes;
    TopoNodeVector m_complexNodes;
    TopoNodeVector m_entityErrorNodes;
    std::unique_ptr<TopologyFilter> m_topologyFilter;
    std::map<LayerIdPair, Algorithm::OwnedGeometry<Geometries::Geometry> > m_entityPolygons;

    // Kept across runs: every node of the line topology by its point grown
    // by the distance tolerance it was built with, and every arc of the
    // polygon topology by its envelope, each in list order.
    std::unique_ptr<TopoNodeRTree> m_lineNodeTree;
    double m_lineNodeTreeEpsilon;
    std::unique_ptr<TopoArcRTree> m_polygonArcTree;
    std::uint64_t m_recordSerial;
};

} // namespace RefineKernel
} // namespace Vel

#endif
