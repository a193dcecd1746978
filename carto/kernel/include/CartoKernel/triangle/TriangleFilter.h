#pragma once

// Filtering of the triangles of a constrained triangulation into the
// bridges between neighbouring objects, or the narrow parts inside one.
// Each step moves triangles from the result list into the erased set (or
// sets them aside for a later repair); the triangles' flags serve as
// working state and are restored where a step borrows them. Sets of
// triangles are ordered by the triangle's position in its triangulation,
// so groups and the set-based result lists repeat from run to run.

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Algorithm/index/RTree.h>
#include <Geometries/GeoVectorT.h>

#include <cstdint>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace Vel {
namespace Geometries {
class Geometry;
class Polygon;
} // namespace Geometries
namespace Algorithm {
class DelaunayTopology;
class TriTopoArc;
class TriTopoNode;
class TriTopoPolygon;
} // namespace Algorithm

namespace CartoKernel {

// Stable keys of triangles: their position in a list (the triangulation's
// own list, or the list being grouped; the first position of a triangle
// listed twice). Unknown triangles, null among them, come last. The sets
// ordered by these keys look one up at every comparison, and the filter
// steps look one up for most triangles they touch. Triangles mostly come
// from pools of large blocks in the order of their list: the list then
// falls into a few runs of evenly spaced addresses, and a key is the run's
// first position plus the distance into the run, computed from the address
// without reading any memory of the triangle's. A list that does not fall
// into few runs (or lists a triangle twice) has its keys in an
// open-addressing table instead. The last triangle looked up is
// remembered: an insertion compares its new triangle with one node after
// another.
class TriangleOrder {
public:
    void assign(const Algorithm::AlgorithmVectorT<Algorithm::TriTopoPolygon*>& triangles);
    std::uint64_t serial(const Algorithm::TriTopoPolygon* triangle) const;
    // The number of positions of the list assigned; keys lie below it.
    std::size_t size() const { return m_count; }
    // Whether the list assigned holds a null.
    bool hasNull() const { return m_hasNull; }

private:
    // Twelve bytes: the address in two halves (both zero when empty) and
    // the position, which fits in 32 bits for any list held in memory.
    struct Slot {
        std::uint32_t low;
        std::uint32_t high;
        std::uint32_t serial;
    };
    // Positions first, first + 1, ... at addresses start, start + stride,
    // ... below end.
    struct Run {
        std::uint64_t end;
        std::uint64_t first;
    };
    bool assignRuns(const Algorithm::AlgorithmVectorT<Algorithm::TriTopoPolygon*>& triangles, std::size_t count);
    void assignTable(const Algorithm::AlgorithmVectorT<Algorithm::TriTopoPolygon*>& triangles, std::size_t count);
    std::uint64_t serialInRuns(std::uint64_t address) const;
    std::uint64_t serialInTable(const Algorithm::TriTopoPolygon* triangle) const;
    std::size_t home(const Algorithm::TriTopoPolygon* triangle) const;

    std::vector<Slot> m_slots; // empty slots hold null
    std::vector<std::uint64_t> m_runStarts; // ascending, beside m_runs
    std::vector<Run> m_runs;
    // Windows of 2^m_windowShift bytes from the first run's start: window w
    // names the first run that ends after its start, from which a lookup
    // goes up over the runs ending at or before the address.
    std::vector<std::uint32_t> m_windowFirst;
    unsigned m_windowShift = 0;
    std::uint64_t m_stride = 0;
    // The stride as an odd factor times 2^m_strideShift, with the factor's
    // inverse modulo 2^64 and the largest quotient by it: an offset is a
    // multiple of the stride when its low bits are clear and its high part
    // times the inverse stays within the bound, the product being the
    // quotient. A lookup thus divides without a divide instruction.
    unsigned m_strideShift = 0;
    std::uint64_t m_strideInverse = 1;
    std::uint64_t m_strideQuotientLimit = ~static_cast<std::uint64_t>(0);
    // The offset over the stride when it is a multiple of it.
    bool strideQuotient(std::uint64_t offset, std::uint64_t& quotient) const
    {
        if ((offset & ((static_cast<std::uint64_t>(1) << m_strideShift) - 1)) != 0)
            return false;
        quotient = (offset >> m_strideShift) * m_strideInverse;
        return quotient <= m_strideQuotientLimit;
    }
    bool m_byRuns = false;
    bool m_hasNull = false;
    std::size_t m_count = 0;
    unsigned m_shift = 63;
    mutable const Algorithm::TriTopoPolygon* m_lastTriangle = nullptr;
    mutable std::uint64_t m_lastSerial = ~static_cast<std::uint64_t>(0);
    mutable std::size_t m_lastRun = 0;
};

struct TriangleSerialLess {
    const TriangleOrder* order = nullptr;
    bool operator()(const Algorithm::TriTopoPolygon* a, const Algorithm::TriTopoPolygon* b) const;
};

typedef std::set<Algorithm::TriTopoPolygon*, TriangleSerialLess> TriangleSet;
typedef Algorithm::AlgorithmVectorT<Algorithm::TriTopoPolygon*> TriangleList;
typedef Algorithm::AlgorithmVectorT<TriangleList> TriangleGroups;
typedef Algorithm::RTree<std::uint64_t, double, 2, double, 8, 4> GroupEnvelopeTree;

// Depth-first through flagged triangles of the set, taking each out of it.
void collectGroupThroughArc(Algorithm::TriTopoPolygon* triangle, Algorithm::TriTopoArc* arc, TriangleSet& candidates,
                            TriangleList& group);
void collectGroupAroundTriangle(Algorithm::TriTopoPolygon* triangle, TriangleSet& candidates, TriangleList& group);
void indexGroupEnvelopes(const TriangleGroups& groups, GroupEnvelopeTree& tree);

class TriangleFilter {
public:
    // A group attribute that names no source position (NaN, negative).
    static constexpr std::uint64_t kNoPosition = ~static_cast<std::uint64_t>(0);
    static constexpr std::size_t kIsolatedGroupLimit = 5;

    TriangleFilter();
    ~TriangleFilter();
    TriangleFilter(const TriangleFilter&) = delete;
    TriangleFilter& operator=(const TriangleFilter&) = delete;

    static TriangleFilter* create();
    static void destroy(TriangleFilter*& filter);
    void reset();

    void setDelaunayTopology(Algorithm::DelaunayTopology* topology);
    Algorithm::DelaunayTopology* getDelaunayTopology() const { return m_delaunayTopology; }
    void setSourceGeometries(Geometries::GeoVectorT<Geometries::Geometry*>& sources);
    void addObstacleGeometry(const Geometries::Geometry* obstacle);
    void setTriangleHeightEpsilon(double epsilon) { m_triangleHeightEpsilon = epsilon; }
    void setObtuseAngleEpsilon(double epsilon) { m_obtuseAngleEpsilon = epsilon; }
    void setAverageLengthEpsilon(double epsilon) { m_averageLengthEpsilon = epsilon; }
    double getAverageLengthEpsilon() const { return m_averageLengthEpsilon; }
    void setSingleTriangleHeightEpsilon(double epsilon) { m_singleTriangleHeightEpsilon = epsilon; }
    double getSingleTriangleHeightEpsilon() const { return m_singleTriangleHeightEpsilon; }
    void setBoundaryArcAngleEpsilon(double epsilon) { m_boundaryArcAngleEpsilon = epsilon; }
    double getBoundaryArcAngleEpsilon() const { return m_boundaryArcAngleEpsilon; }

    void initialFilterTriangle();
    void filterBoudaryTriangle();
    void filterClassTriangle(unsigned char classBits);
    void filterAngleTriangle();
    // filterClassTriangle(classBits), filterAngleTriangle() and
    // repairObtuseTriangle() in turn, with the same results: the class and
    // angle tests go over the results in one pass, which notes what the
    // repair reads of each obtuse triangle it erases (its neighbours, their
    // flags, whether it lies on the boundary of the flags) while the
    // triangle's arcs and nodes are at hand, so that the repair does not
    // fetch them again.
    void filterClassAngleAndRepairObtuse(unsigned char classBits);
    void filterHeightTriangle();
    void filterMinSecondTriangle();
    void filterObstacleTriangle();
    void filterAverageLengthTriangle();
    void filterSingleTriangleHeight();
    void filterCommonNodeGroupTriangles();
    void filterIsolateTwoAttriTriangles();
    // Keeps the groups that form a neck: a strip whose sides run parallel
    // and whose outline turns away at both ends.
    void filterNeckTriangleGroups();
    void flagDelaunayTopology(bool flag);

    // Repairs: give back triangles erased too eagerly. Each borrows the
    // triangle flags and restores them before it returns.
    void repairObtuseTriangle();
    void repairThreeAttriTriangle(unsigned char typeMask);
    void repairSpecialTwoAttriTriangle(unsigned char typeMask);
    void repairThirdTriangle();
    // Selects the thin strips among the one-attribute triangles into the
    // filtered one-attribute list, and the corner triangles; the results,
    // the erased set and the flags stay as they are.
    void repairOneAttriTriangle();
    // True when an obstacle meets the triangle: crosses or touches its
    // outline, or lies inside it.
    bool isIntersectWithObstacle(const Algorithm::TriTopoPolygon* triangle) const;

    TriangleList& getResultTriangles() { return m_resultTriangles; }
    TriangleList getErasedTriangles() const;
    TriangleList getThreeAttriTriangles() const;
    TriangleGroups& getResultTriangleGroups();
    std::vector<std::set<std::uint64_t>>& getTriangleGroupsAttributes();
    TriangleList& getConnerTriangles() { return m_connerTriangles; }
    TriangleList& getFilteredOneAttriTriangles() { return m_filteredOneAttriTriangles; }
    // The keys the filter holds, when they are those of the list as it is
    // now (the keys depend on the list alone); null otherwise. Valid until
    // the filter is given another topology or reset.
    const TriangleOrder* orderOfList(const TriangleList& triangles) const;
    const TriangleSet& getErasedSet() const { return erasedSet(); }
    const TriangleSet& getSpecialTwoAttriTriangles() const;
    const TriangleSet& getOneAttriTriangles() const;
    const TriangleList& getObtuseTriangles() const { return m_obtuseTriangles; }

    static Algorithm::TriTopoNode* getDiffAttriNode(const Algorithm::TriTopoPolygon* triangle);
    static Algorithm::TriTopoArc* getSameAttriArc(const Algorithm::TriTopoPolygon* triangle);
    static void getArcsNotSameAttri(const Algorithm::TriTopoPolygon* triangle, Algorithm::TriTopoArc*& first,
                                    Algorithm::TriTopoArc*& second);
    static void getArcsNotSameAttri(const Algorithm::TriTopoPolygon* triangle, const Algorithm::TriTopoArc* arc,
                                    Algorithm::TriTopoArc*& first, Algorithm::TriTopoArc*& second);
    static void getOtherTwoArcs(const Algorithm::TriTopoPolygon* triangle, const Algorithm::TriTopoArc* arc,
                                Algorithm::TriTopoArc*& first, Algorithm::TriTopoArc*& second);
    static void getOtherArc(const Algorithm::TriTopoPolygon* triangle, const Algorithm::TriTopoArc* a,
                            const Algorithm::TriTopoArc* b, Algorithm::TriTopoArc*& other);
    static Algorithm::TriTopoPolygon* getNeighborTriangle(const Algorithm::TriTopoPolygon* triangle,
                                                          Algorithm::TriTopoArc* arc);
    static void getNeighborTriangles(const Algorithm::TriTopoPolygon* triangle, const Algorithm::TriTopoArc* a,
                                     const Algorithm::TriTopoArc* b, Algorithm::TriTopoPolygon*& first,
                                     Algorithm::TriTopoPolygon*& second);
    static int getArcAttributeSize(const Algorithm::TriTopoArc* arc);
    static bool isArcLRDiff(const Algorithm::TriTopoArc* arc);
    static bool isBoundaryTriangle(const Algorithm::TriTopoPolygon* triangle);
    static bool isCovexBoundaryTriangle(const Algorithm::TriTopoPolygon* triangle, Algorithm::TriTopoArc*& arc);
    static Algorithm::AlgorithmVectorT<Algorithm::TriTopoNode*> getCommonNode(const Algorithm::TriTopoPolygon* a,
                                                                             const Algorithm::TriTopoPolygon* b);
    static int getCommonNodeCount(const Algorithm::TriTopoPolygon* a, const Algorithm::TriTopoPolygon* b);
    static bool hasCommonNode(const TriangleList& triangles);
    static Algorithm::TriTopoNode* hasCommonNodeOneAttri(const TriangleList& triangles);
    // Groups in the order of the list's positions.
    static void classifyTriangles(const TriangleList& triangles, TriangleGroups& groups);
    static void classifyTriangles(TriangleSet& triangles, TriangleGroups& groups);
    // classifyTriangles(getResultTriangles(), groups), walked by the keys of
    // the triangulation's order when the results follow it, as they do
    // unless a step puts triangles back out of order, instead of keying the
    // list anew.
    void classifyResultsInListOrder(TriangleGroups& groups) const;
    // As above (the set is consumed), also appending for each group the set
    // of its triangles that lie on its edge: those with an arc lacking a
    // side, or with a flagged neighbour outside the set.
    static void classifyTriangles(TriangleSet& triangles, TriangleGroups& groups,
                                  std::vector<TriangleSet>& boundarySets);
    static void getTriangleGroupAttributes(const TriangleGroups& groups,
                                           std::vector<std::set<std::uint64_t>>& attributes);
    static Geometries::Polygon* calcErasedPolygon(const Algorithm::TriTopoPolygon* triangle);

    // Whether the triangle is (nearly) enclosed by neighbours of the flag
    // whose type shares no bit with the mask. An arc counts when it lacks a
    // side or its neighbour qualifies. 0: three count, or two and none
    // lacks a side (index: the arc that does not count, if any); 1: at most
    // one counts (index: the counted arc, -1 for none); 2: two count and
    // one of them lacks a side. missing receives the last arc lacking a
    // side (-1 for none). A null triangle gives 1, outputs untouched.
    static char isPolygonNeedFlagTrue(const Algorithm::TriTopoPolygon* triangle, bool flag, int* index, int* missing,
                                      unsigned char typeMask);

    // Patterns of search2Or3AttriNeighborTriangles.
    static constexpr char kNeighbourNone = -1;     // no neighbour of the flag across the arc
    static constexpr char kNeighbourOpen = 0;      // the neighbour is not closed off
    static constexpr char kNeighbourOneAttri = 1;  // a one-attribute neighbour
    static constexpr char kNeighbourSingle = 2;    // one neighbour closed off on its two other sides
    static constexpr char kNeighbourPair = 3;      // a pair of neighbours closed off together

private:
    // Triangles with their keys in the order added (perhaps more than
    // once), put in the order of the sets (key, then address), each once,
    // when read.
    struct KeyedTriangles {
        std::vector<std::pair<std::uint64_t, Algorithm::TriTopoPolygon*>> entries;
        bool ordered = true;
        void clear()
        {
            entries.clear();
            ordered = true;
        }
    };
    void addKeyed(KeyedTriangles& triangles, Algorithm::TriTopoPolygon* triangle) const;
    static const std::vector<std::pair<std::uint64_t, Algorithm::TriTopoPolygon*>>& inOrder(KeyedTriangles& triangles);

    // What repairObtuseTriangle reads of an obtuse triangle, none of which
    // the steps between its erasure and the repair change: whether it lies
    // on the boundary of the flags, whether it has an arc between corners
    // of the same attribute, and the neighbours across its two other arcs
    // with their own flags.
    struct ObtuseNote {
        const Algorithm::TriTopoPolygon* first = nullptr;
        const Algorithm::TriTopoPolygon* second = nullptr;
        bool boundary = false;
        bool sameAttriArc = false;
        bool firstFlag = false;
        bool secondFlag = false;
    };
    // The class test of filterClassTriangle: true when the triangle stays
    // a result, else erased (and noted as a three-attribute one as asked).
    bool keepByClass(Algorithm::TriTopoPolygon* triangle, unsigned char classBits);
    // The angle test of filterAngleTriangle, noting each obtuse triangle
    // erased when notes are given.
    bool keepByAngle(Algorithm::TriTopoPolygon* triangle, double cosLimit, std::vector<ObtuseNote>* notes);
    // repairObtuseTriangle, reading the obtuse triangles from the notes
    // (one for each, in order) when given.
    void repairObtuse(const std::vector<ObtuseNote>* notes);
    void repairTwoOrThreeAttriTriangle(KeyedTriangles& candidates, unsigned char typeMask);
    void moveEraseTriangleToFilter(Algorithm::TriTopoPolygon* triangle);
    static char search2Or3AttriNeighborTriangles(const Algorithm::TriTopoPolygon* triangle, Algorithm::TriTopoArc* arc,
                                                 Algorithm::TriTopoPolygon*& first, Algorithm::TriTopoPolygon*& second,
                                                 bool flag);
    // flagView: the flags by key as the two-or-three-attribute repair would
    // borrow them (1 true, 2 false, 0 the triangle's own), or null to read
    // the triangles' own flags.
    void flagSpecial2Or3AttriNeighborTriangles(char pattern, Algorithm::TriTopoPolygon* first,
                                               Algorithm::TriTopoPolygon* second,
                                               const std::vector<char>* flagView = nullptr);
    void flagSpecial2AttriNeighborTriangles(const Algorithm::TriTopoPolygon* triangle, Algorithm::TriTopoArc* arc,
                                            bool flag);
    // One group of the neck step: its retained triangles go to kept, the
    // others into the erased set.
    void filterNeckGroup(const TriangleList& group, const TriangleSet& corners, TriangleList& kept);

    // The triangle flags a step borrows: each change is logged with the
    // flag it replaced and undone, last first, when the step ends, so that
    // only the triangles touched are visited again. With a null in the
    // triangulation's list (whose flag memory then restores nothing) the
    // triangulation's own flag memory serves, as it always did.
    void borrowFlags();
    void setBorrowedFlag(Algorithm::TriTopoPolygon* triangle, bool flag);
    // Results to flag, erased triangles to its opposite, as flagDelaunayTopology.
    void setBorrowedFlags(bool flag);
    void returnFlags();

    TriangleSet makeSet() const;
    void refreshOrder();
    void classifyResults(TriangleGroups& groups) const;
    // The erased triangles are held as a mark per key and a list in the
    // order of erasure (which may name a triangle again, or one since
    // restored); triangles without key sit in a set of their own. The
    // ordered set of the getters is built when asked for.
    void erase(Algorithm::TriTopoPolygon* triangle);
    void unerase(Algorithm::TriTopoPolygon* triangle);
    bool isErased(const Algorithm::TriTopoPolygon* triangle) const;
    // The erased triangles in no particular order, some perhaps twice.
    std::vector<Algorithm::TriTopoPolygon*> erasedTriangles() const;
    // Takes the erased triangles reached from the triangle across flagged
    // neighbours out of the erased ones, as collectGroupAroundTriangle.
    void collectErasedAround(Algorithm::TriTopoPolygon* triangle, TriangleList& group,
                             const std::vector<char>* flagView = nullptr);
    const TriangleSet& erasedSet() const;
    // The one-attribute triangles once each in the order of the sets.
    std::vector<Algorithm::TriTopoPolygon*> orderedOneAttriTriangles() const;
    // The list's triangles once each in the order of the sets, nulls left out.
    TriangleList orderedByKey(const TriangleList& triangles) const;
    TriangleList orderedByKey(const std::vector<Algorithm::TriTopoPolygon*>& triangles) const;
    // classifyTriangles over triangles listed once each in the order of the
    // sets, without building a set when each has a key.
    void classifyOrdered(const std::vector<Algorithm::TriTopoPolygon*>& ordered, TriangleGroups& groups) const;

    Algorithm::DelaunayTopology* m_delaunayTopology = nullptr;
    std::unique_ptr<TriangleOrder> m_order;
    // The list the order was made from: the same list again keeps it.
    std::vector<Algorithm::TriTopoPolygon*> m_orderList;
    std::vector<std::pair<Algorithm::TriTopoPolygon*, bool>> m_flagLog;
    bool m_flagsWhole = false;
    TriangleList m_resultTriangles;
    mutable TriangleSet m_erasedTriangles; // built by erasedSet()
    mutable bool m_erasedSetFresh = true;
    std::vector<char> m_erasedMarks;
    std::vector<std::pair<std::uint64_t, Algorithm::TriTopoPolygon*>> m_erasedList; // key, triangle
    TriangleSet m_erasedWithoutKey;
    std::size_t m_erasedCount = 0;
    mutable KeyedTriangles m_threeAttriTriangles;
    mutable KeyedTriangles m_specialTwoAttriTriangles;
    mutable TriangleSet m_specialTwoAttriSet; // built by getSpecialTwoAttriTriangles()
    mutable bool m_specialTwoAttriSetFresh = true;
    TriangleList m_obtuseTriangles;
    double m_triangleHeightEpsilon = 0;
    double m_obtuseAngleEpsilon;
    // The obstacles' boxes and the segments of the line obstacles, indexed
    // when first asked after an obstacle was added.
    struct ObstacleIndex;
    ObstacleIndex& obstacleIndex() const;
    // The prepared test of the triangle against the obstacles whose boxes
    // meet its box, leaving out those the segments decide (when given).
    bool meetsObstacleExactly(const Algorithm::TriTopoPolygon* triangle, const ObstacleIndex& index,
                              const std::vector<char>* bySegments) const;

    Geometries::GeoVectorT<const Geometries::Geometry*> m_obstacleGeometries;
    mutable std::unique_ptr<ObstacleIndex> m_obstacleIndex;
    Geometries::GeoVectorT<Geometries::Geometry*> m_sourceGeometries;
    TriangleGroups m_triangleGroups;
    std::vector<std::set<std::uint64_t>> m_triangleGroupsAttributes;
    double m_averageLengthEpsilon = 0;
    double m_singleTriangleHeightEpsilon = 0;
    double m_boundaryArcAngleEpsilon;
    TriangleList m_connerTriangles;
    // The one-attribute triangles as found; the ordered set of the getter
    // is built when asked for.
    std::vector<Algorithm::TriTopoPolygon*> m_oneAttriList;
    mutable TriangleSet m_oneAttriTriangles;
    mutable bool m_oneAttriSetFresh = true;
    TriangleList m_filteredOneAttriTriangles;
};

} // namespace CartoKernel
} // namespace Vel
