#pragma once

// The triangle topology of one triangulation: nodes (node i is point i of
// the triangulation), arcs shared by neighbouring triangles with constrained
// edges marked type 1, and triangles with their neighbours, indexed by
// envelope. The topology owns its Delaunay and every entity it lists; copies
// are made with clone or copyDelaunay, never by value.
//
// Arc k of a built triangle runs from corner k to corner k + 1 of the
// triangulation, so its left polygon lies to the left of start -> end;
// every arc has a left polygon and a boundary arc no right polygon.

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Algorithm/triangulate/Delaunay.h>
#include <Algorithm/index/RTree.h>
#include <Geometries/Envelope.h>
#include <Geometries/GeoVectorT.h>
#include <Geometries/Point.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Vel {
namespace Geometries {
class Geometry;
class LinearRing;
class Polygon;
} // namespace Geometries

namespace Algorithm {

class TriangleCentreGrid;
class TriTopoSlotPool;
class TriTopoArc;
class TriTopoNode;
class TriTopoPolygon;

class DelaunayTopology {
public:
    typedef AlgorithmVectorT<TriTopoNode*> TriTopoNodeList;
    typedef AlgorithmVectorT<TriTopoArc*> TriTopoArcList;
    typedef AlgorithmVectorT<TriTopoPolygon*> TriTopoPolygonList;
    typedef RTree<TriTopoPolygon*, double, 2, double, 8, 4> TriTopoPolygonRTree;
    typedef RTree<TriTopoArc*, double, 2, double, 8, 4> TriTopoArcRTree;
    typedef RTree<unsigned long long, double, 2, double, 8, 4> NodeAttributeRTree;

    // ---- Construction and release -----------------------------------------

    DelaunayTopology();
    // Attributed points: point i with z = attribute i (the attribute list
    // must be at least as long as the point list).
    DelaunayTopology(const Geometries::GeoVectorT<Geometries::Point>& points, const AlgorithmVectorT<int>& attributes);
    DelaunayTopology(const Geometries::GeoVectorT<Geometries::Point>& points, const AlgorithmVectorT<int>& attributes,
                     const Delaunay::IndexLists& lines);
    ~DelaunayTopology();

    DelaunayTopology(const DelaunayTopology&) = delete;
    DelaunayTopology& operator=(const DelaunayTopology&) = delete;

    static DelaunayTopology* create();
    static void destroy(DelaunayTopology*& topology);

    // ---- Input and build --------------------------------------------------

    void addPoints(const Geometries::GeoVectorT<Geometries::Point>& points, const AlgorithmVectorT<int>& attributes);
    void addConstrainLine(const Delaunay::IndexLists& lines);
    void addGeometry(const Geometries::Geometry* geometry, double value, bool constrained, bool holes);
    // Room in the own triangulation for count more points of the value (see Delaunay::reservePoints).
    void reservePoints(unsigned long long count, double value);

    // Runs the own triangulation, then builds from it; every triangle's
    // flag becomes the given flag.
    void buildDelaunayTopology(Delaunay::DelaunayType type, bool flag, const char* switches = nullptr);
    // Builds from any triangulation, which stays with the caller. Entities
    // are appended after any the topology already lists.
    void buildDelaunayTopology(const Delaunay& delaunay, bool flag);
    // Why the own triangulation's last run made nothing though it had
    // points (Delaunay::getLastMessage); empty when it did not fail.
    const std::string& getLastBuildMessage() const;
    // Runs the own triangulation and builds from it as buildDelaunayTopology
    // followed by setTriangleFlagInGeometry(polygon, !flag, false) for every
    // polygon would, but without making the triangles those tests would
    // flag !flag, nor the arcs only they have, for an owner that reads those
    // triangles by their flag alone: every side of an arc and every
    // neighbour entry that would name one names a stand-in instead, one
    // triangle flagged !flag without arcs, nodes or neighbours, which the
    // topology owns and does not list. What is made is made as by the full
    // build, in the same order. When the run's lists are not in the form the
    // leaner build reads, the full build and the tests are made instead.
    // keepInput false, for an owner that builds no more from the input
    // added so far: the run's points and segment list go with the build, as
    // soon as nothing of the build reads them (before the entities are made;
    // the segments then only when the arcs take their segment type from the
    // marks of the run's lists, else after the build), so that their room,
    // touched already, takes some of what the build makes.
    // slivers, when given: the build ends as setTinyFlatTriangleFlag with
    // those settings and asBuilt would after it. Where it leaves triangles
    // out, into a topology that held none, each triangle is tested as it is
    // made, its arcs' lengths and corners at hand, instead of in a pass over
    // all of them after.
    struct SliverTest {
        bool select;
        bool setType;
        unsigned char typeBits;
        double angleTolerance;
        double flatRatio;
    };
    void buildDelaunayTopologyOutside(Delaunay::DelaunayType type, bool flag,
                                      const std::vector<const Geometries::Polygon*>& areas,
                                      bool keepInput = true, const SliverTest* slivers = nullptr);
    // Lets go of the segment list the last build of the own triangulation
    // read (a pair a mesh segment, as large as the arcs on segments), for
    // an owner that builds no more from the lines added so far.
    void releaseBuildSegments();

    // ---- Access -----------------------------------------------------------

    TriTopoNodeList& getTriTopoNodes() { return m_nodes; }
    const TriTopoNodeList& getTriTopoNodes() const { return m_nodes; }
    TriTopoArcList& getTriTopoArcs() { return m_arcs; }
    const TriTopoArcList& getTriTopoArcs() const { return m_arcs; }
    TriTopoPolygonList& getTriTopoPolygons() { return m_triangles; }
    const TriTopoPolygonList& getTriTopoPolygons() const { return m_triangles; }
    unsigned long long getTriTopoNodeSize() const { return m_nodes.size(); }
    unsigned long long getTriTopoArcSize() const { return m_arcs.size(); }
    unsigned long long getTriTopoPolygonSize() const { return m_triangles.size(); }
    // No bounds check.
    TriTopoNode* getTriTopoNode(unsigned long long index) const { return m_nodes[index]; }
    TriTopoArc* getTriTopoArc(unsigned long long index) const { return m_arcs[index]; }
    TriTopoPolygon* getTriTopoPolygon(unsigned long long index) const { return m_triangles[index]; }

    // The topology takes over what is added.
    void addTriTopoNodeDirectly(TriTopoNode* node);
    void addTriTopoArcDirectly(TriTopoArc* arc);
    void addTriTopoPolygonDirectly(TriTopoPolygon* polygon);

    // The node at exactly that point among the triangles around it, or null.
    TriTopoNode* getTriTopoNode(const Geometries::Point& point) const;
    // The triangles (arcs) whose envelopes meet the envelope, in index order.
    TriTopoPolygonList getTriTopoPolygons(const Geometries::Envelope& envelope) const;
    TriTopoArcList searchTriTopoArcs(const Geometries::Envelope& envelope) const;
    // The triangles whose flag equals the flag, in list order.
    TriTopoPolygonList getFlagedTriTopoPolygons(bool flag) const;

    // ---- Settings ---------------------------------------------------------

    void setTinyAreaScale(double scale) { m_tinyAreaScale = scale; }
    void setTriangleSkeletonMode(unsigned char mode) { m_triangleSkeletonMode = mode; }
    unsigned char getTriangleSkeletonMode() const { return m_triangleSkeletonMode; }
    // When not 0, only that many segments at the start of the segment list
    // mark arcs as constrained.
    void setConstrainLineCount(unsigned long long count) { m_constrainLineCount = count; }
    // Whether a build leaves the index entries of what it makes (a triangle's
    // corners, an arc's ends, and the node points they name) to the first
    // step that reads them (a search, a centroid flagging, the as-built
    // sliver pass, an entity added directly, a copy into this topology or
    // the next build), which makes them then from the lists as they stand:
    // what the searches find is the same while the lists are as built. For
    // an owner that does not search: the entries, as large as a good part
    // of the entities, are then never written, and the node points go with
    // the build. Off by default; a clear keeps it.
    void setDeferredIndexEntries(bool deferred) { m_deferEntries = deferred; }

    // ---- Node attributes --------------------------------------------------

    // Appends the values to the list of the first entry met in the box of
    // the point (grown by a positive tolerance), or starts a new entry.
    void addNodeAttributes(const Geometries::Point& point, const AlgorithmVectorT<double>& values, double tolerance);
    // Copies the first entry met in that box into values; false, values
    // untouched, when there is none.
    bool searchNodeAttributes(const Geometries::Point& point, AlgorithmVectorT<double>& values,
                              double tolerance) const;

    // ---- Copies -----------------------------------------------------------

    // A new topology holding copies of the triangles with their arcs and
    // nodes; it takes this topology's tiny area scale and skeleton mode.
    DelaunayTopology* clone(const TriTopoPolygonList& triangles) const;
    void clone(DelaunayTopology& target, const TriTopoPolygonList& triangles) const;
    // The copy of the triangles whose flag equals the flag.
    DelaunayTopology* clone(bool flag) const;
    static void copyDelaunay(DelaunayTopology& target, const TriTopoPolygonList& triangles);
    static DelaunayTopology* copyDelaunay(const TriTopoPolygonList& triangles);

    // ---- Other ------------------------------------------------------------

    // Empties the triangulation input, the lists, the indexes, the flag
    // memory and the node attributes; with deleteEntities the nodes, arcs
    // and triangles are deleted as well. Tiny area scale and skeleton mode
    // stay.
    void clear(bool deleteEntities);

    // Orders the arcs counter-clockwise around the node by the direction to
    // their other end, starting just above the positive x direction, which
    // comes last.
    static void sortArcSpokesByAngle(const TriTopoNode* node, TriTopoArcList& arcs);

    // ---- Triangle flags ---------------------------------------------------

    // The triangles whose centroid the ring (polygon) contains get the flag.
    void setTriangleFlagInGeometry(const Geometries::LinearRing* ring, bool flag);
    void setTriangleFlagInGeometry(const Geometries::Polygon* polygon, bool flag, bool exteriorOnly);
    // Rings, polygons and their collections.
    void setTriangleFlagInGeometry(const Geometries::Geometry* geometry, bool flag, bool exteriorOnly);
    // Flood fill from the triangle across arcs whose type has bit 0 clear.
    void setTriangleFlagInGeometry(TriTopoPolygon* seed, bool flag);

    // The triangles whose centroid lies in a hole of the polygon(s).
    void setTriangleFlagInHole(const Geometries::Polygon* polygon, bool flag);
    void setTriangleFlagInHole(const Geometries::Geometry* geometry, bool flag);

    // Among the triangles flagged select: mean edge length or area beyond
    // the limits (above with greater, below without) gives the new flag.
    void setTriangleFlagMore(double lengthLimit, bool select, bool newFlag, double areaLimit, bool greater);
    // Among the triangles flagged select, those whose three arcs carry one
    // id get the new flag (without strict, only when no neighbour is
    // flagged true).
    void setTriangleFlagBridge(bool strict, bool select, bool newFlag);
    // Deselects tiny triangles (area below the tiny area scale times the
    // mean); with an angle tolerance only nearly flat ones with one selected
    // neighbour. True when a triangle changed.
    bool setTinyTriangleFlag(bool select, bool setType, unsigned char typeBits, double angleTolerance);
    // Deselects nearly flat slivers. True when a triangle changed. asBuilt
    // tells that the triangles of the last build, their arcs and nodes are
    // as it made them (flags and types aside): their edge lengths are then
    // read off the points the build noted, which lie side by side, and not
    // from the arcs, which do not.
    bool setTinyFlatTriangleFlag(bool select, bool setType, unsigned char typeBits, double angleTolerance,
                                 double flatRatio, bool asBuilt = false);
    // Finds gap triangles touching the selection along two edges and
    // deselects the end triangles beyond them, putting some back with bit
    // 4 set. True when an end triangle was found.
    bool setNeighborSpecialFirstTriangle(bool flag, bool setType, unsigned char endBits, unsigned char gapBits);
    // Deselects triangles whose largest angle exceeds the limit.
    void setTriangleFlagInObtuse(double angleLimit, bool select);

    // Saving and restoring every flag; a restore does nothing when the
    // triangle list changed length or is empty.
    void memoryTriangleFlag();
    void restoreTriangleFlag();
    void memoryTriangleFlag(AlgorithmVectorT<char>& memory) const;
    void restoreTriangleFlag(const AlgorithmVectorT<char>& memory);

    // ---- Outline ----------------------------------------------------------

    // The outline of all triangles as a new Polygon or MultiPolygon owned
    // by the caller; null when there is no outline.
    Geometries::Geometry* getTrianglesContour(bool normalise) const;

private:
    Delaunay& triangulation();
    // Entities built or copied here come from the topology's pools: one
    // block for a whole build instead of an allocation each. They are
    // deleted like any other (see TriTopoNode::operator delete).
    TriTopoNode* newNode();
    TriTopoNode* newNode(const Geometries::Point& point);
    TriTopoArc* newArc();
    TriTopoPolygon* newTriangle();
    void reservePools(std::size_t nodes, std::size_t arcs, std::size_t triangles);
    // The pools after the listed entities were deleted (release) or handed
    // to the caller: a pool no entity is left in lets go of its blocks, one
    // with entities still alive lives on by itself until they are deleted.
    void releasePools(bool entitiesDeleted);
    // A node for the point: a spare one when there is, else a new one.
    TriTopoNode* takeNode(const Geometries::Point& point);
    // Deletes the spare nodes.
    void dropSpareNodes();
    void buildNodes(const Delaunay::DelaunayTriangulation& record);
    // omitted: for each triangle of the record, kMadeBit over its rank
    // among those made, or its rank among those left out (see
    // buildDelaunayTopologyOutside), whose count is omittedCount; null when
    // every triangle is made. pointsNoted: the record's points are the last
    // ones noted (see notePoints).
    static constexpr std::uint32_t kMadeBit = std::uint32_t(1) << 31;
    // slivers: tested on each triangle as it is made (see
    // buildDelaunayTopologyOutside); its select is the flag.
    // noteEntries false: the index entries wait (see
    // setDeferredIndexEntries).
    void buildTriangles(const Delaunay::DelaunayTriangulation& record, unsigned long long nodeBase, bool flag,
                        const std::uint32_t* omitted = nullptr, std::size_t omittedCount = 0,
                        bool pointsNoted = false, const SliverTest* slivers = nullptr, bool noteEntries = true);
    // The test of setTinyFlatAsBuilt on a triangle with three arcs, flagged
    // the test's select, whose edge lengths are given in any order (sorted
    // here), with its noted corners or, null, its nodes: deselects a sliver.
    static bool deselectSliver(TriTopoPolygon* triangle, double* lengths, const double* const* corners,
                               const SliverTest& test);
    // Appends the record's points to m_notedPoints; their first position.
    std::size_t notePoints(const Delaunay::DelaunayTriangulation& record);
    // The ranks for buildTriangles of the record's triangles whose centre
    // one of the polygons contains, as setTriangleFlagInGeometry(polygon,
    // flag, false) tests the centres of built triangles; empty when none is
    // or when the record is not in the form that build reads with triangles
    // left out (flat lists whose every edge is marked, every triangle with
    // three distinct corners among the points, every neighbour listing the
    // triangle back).
    // xy: the record's points as noted, nodeCount of them (the record's
    // own lists may have let them go).
    std::vector<std::uint32_t> trianglesInAreas(const Delaunay::DelaunayTriangulation& record, const double* xy,
                                                std::size_t nodeCount,
                                                const std::vector<const Geometries::Polygon*>& areas,
                                                std::size_t& count) const;
    TriTopoArc* findArc(TriTopoNode* a, TriTopoNode* b) const;
    void indexTriangle(TriTopoPolygon* triangle) const;
    void indexArc(TriTopoArc* arc) const;
    // Makes the entries the last build left to later (see
    // setDeferredIndexEntries), as indexTriangle and indexArc make them, in
    // list order; nothing when none wait.
    void enterWaitingEntries() const;
    // Lets go of the noted points when no entry names them.
    void dropUnnamedPoints() const;
    // Put the triangles (arcs) not yet in their index into it, in the order
    // they came; called before every search of that index.
    void flushTriangleIndex() const;
    void flushArcIndex() const;
    // A triangle with its centre (TriTopoPolygon::getCenter) as it was
    // when the triangle entered the index.
    struct CentredTriangle {
        TriTopoPolygon* triangle;
        double x;
        double y;
    };
    // Appends the candidates whose centre the polygon contains, tested as
    // setTriangleFlagInGeometry(polygon, flag, false) tests them.
    static void centresInPolygon(const Geometries::Polygon* polygon, const Geometries::Envelope& envelope,
                                 const std::vector<CentredTriangle>& candidates,
                                 std::vector<const CentredTriangle*>& inside);
    // The ring tests centresInPolygon prepares for a polygon; one kept over
    // a run of polygons prepares each in the room of the last.
    class RingTests;
    struct RingTestsDeleter {
        void operator()(RingTests* tests) const;
    };
    static std::unique_ptr<RingTests, RingTestsDeleter> newRingTests();
    static void centresInPolygon(const Geometries::Polygon* polygon, const Geometries::Envelope& envelope,
                                 const std::vector<CentredTriangle>& candidates,
                                 std::vector<const CentredTriangle*>& inside, RingTests& tests);
    // The triangles whose index boxes meet the box and whose centres lie in
    // it, in no fixed order, from a grid of the centres: for the
    // centroid tests, which treat every triangle found alike and can only
    // take one whose centre lies in the envelope of the ring tested. The
    // inserted index need not be built for them.
    void searchTrianglesByCenter(const Geometries::Envelope& envelope, std::vector<CentredTriangle>& found) const;
    Geometries::Envelope nodeAttributeBox(const Geometries::Point& point, double tolerance) const;
    void flagTrianglesWithCenterIn(const Geometries::LinearRing* ring, const Geometries::Envelope& envelope,
                                   bool flag);

    // setTinyFlatTriangleFlag on triangles as the builds made them.
    bool setTinyFlatAsBuilt(bool select, bool setType, unsigned char typeBits, double angleTolerance,
                            double flatRatio);

    std::unique_ptr<Delaunay> m_delaunay;
    // What the sides and neighbour lists name in place of the triangles a
    // build left out (see buildDelaunayTopologyOutside); made by the first
    // such build.
    std::unique_ptr<TriTopoPolygon> m_standIn;
    TriTopoSlotPool* m_nodePool = nullptr;
    TriTopoSlotPool* m_arcPool = nullptr;
    TriTopoSlotPool* m_trianglePool = nullptr;
    TriTopoNodeList m_nodes;
    // Nodes of the node pool kept by a clear that deletes the entities,
    // reset, with the room of their spoke lists: the next build takes them
    // instead of making nodes and their lists anew.
    std::vector<TriTopoNode*> m_spareNodes;
    TriTopoArcList m_arcs;
    TriTopoPolygonList m_triangles;
    mutable TriTopoPolygonRTree m_triangleIndex;
    mutable TriTopoArcRTree m_arcIndex;
    // Triangles and arcs enter an index only when it is first searched: a
    // topology that is only walked never pays for them, and one whose
    // triangles are searched never builds the arc index. Each entry keeps
    // the box it had when it was added: it names the points of its corners
    // (an arc's ends) as they were then by their positions in m_notedPoints
    // (x, y after x, y), where a build notes its node points once, instead
    // of holding a box of its own. Every triangle entry stays listed, those
    // before m_indexedTriangles being in the inserted index; the centre
    // index holds the centres of the first m_centredTriangles of them, as
    // positions in the list.
    struct TriangleEntry {
        TriTopoPolygon* item;
        std::uint32_t corners[3];
    };
    // A triangle entry's box and centre (TriTopoPolygon::getCenter), read
    // off its noted corners.
    struct TriangleBox {
        double min[2];
        double max[2];
        double centre[2];
        TriTopoPolygon* item;
    };
    TriangleBox boxOf(const TriangleEntry& entry) const;
    // The boxes of the entries, and their triangles alone, for the centre
    // index.
    struct TriangleBoxes {
        const DelaunayTopology* topology;
        std::size_t size() const { return topology->m_triangleEntries.size(); }
        TriangleBox operator[](std::size_t i) const;
        TriTopoPolygon* item(std::size_t i) const;
        // Asks for the corner points of entry i ahead of its box.
        void fetch(std::size_t i) const;
    };
    mutable std::vector<TriangleEntry> m_triangleEntries;
    // Where the last build's triangles and their entries start.
    std::size_t m_builtTriangles = 0;
    std::size_t m_builtEntries = 0;
    mutable std::size_t m_indexedTriangles = 0;
    mutable std::unique_ptr<TriangleCentreGrid> m_centreIndex;
    mutable std::size_t m_centredTriangles = 0;
    // The triangles one centroid test found, kept for the next test.
    std::vector<CentredTriangle> m_centreHits;
    // An arc added directly notes its ends in m_arcPoints instead, its
    // start position marked with kArcPoints: the arcs and the triangles
    // added directly fill lists of their own, so that both may be added
    // side by side.
    struct PendingArc {
        TriTopoArc* arc;
        std::uint32_t start;
        std::uint32_t end;
    };
    static constexpr std::uint32_t kArcPoints = 1u << 31;
    mutable std::vector<PendingArc> m_pendingArcs;
    // Kept while an entry names them: freed when the arcs waiting have
    // entered their index and no triangle is listed.
    mutable std::vector<double> m_notedPoints;
    mutable std::vector<double> m_arcPoints;
    // The positions in the lists of the triangles and arcs a build left
    // without entries (see setDeferredIndexEntries), first and end; the
    // same for none.
    bool m_deferEntries = false;
    mutable std::size_t m_waitingTriangles[2] = {0, 0};
    mutable std::size_t m_waitingArcs[2] = {0, 0};
    std::vector<bool> m_flagMemory;
    double m_tinyAreaScale;
    unsigned char m_triangleSkeletonMode;
    unsigned long long m_constrainLineCount;
    mutable NodeAttributeRTree m_nodeAttributeIndex;
    std::vector<AlgorithmVectorT<double> > m_nodeAttributes;
};

} // namespace Algorithm
} // namespace Vel
