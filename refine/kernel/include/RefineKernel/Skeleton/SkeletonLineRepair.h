#pragma once

// Re-derives the missing pieces of one polygon's skeleton through the
// constrained triangulation between the skeleton lines and the outline.
// The repair passes draw new lines from the dangling inside ends through
// the triangles; the lines go into the arc-node topology, and a final
// clean-up removes dangling and doubled short branches, straightens line
// ends and simplifies the result. The result lines are the repaired arcs
// (name id above 0) inside the polygon, each with the (layer id, FID) of
// the arc it continues.
//
// processMode bits: 0x1 pass 1 (dangling inside ends), 0x2 pass 2, 0x4
// pass 4, 0x8 end adjustment in the clean-up (only together with 0x4),
// 0x20 no pass at all.
//
// Every line a pass makes is owned by the object from the moment it is
// made until reset; the work list and the result list refer to those lines.

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Algorithm/index/RTree.h>
#include <Geometries/GeoVectorT.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Vel {
namespace Geometries {
class LineString;
class Point;
class Polygon;
} // namespace Geometries
namespace Algorithm {
class DelaunayTopology;
class Topology;
class TopoArc;
class TopoNode;
class TriTopoNode;
class TriTopoPolygon;
template <class T>
struct BinTreeNodeT;
} // namespace Algorithm
namespace CartoKernel {
class NearestLineSearch;
class SkeletonLineRepairAngle;
} // namespace CartoKernel

namespace RefineKernel {

class SkeletonLineRepairTestAccess;
class SkeletonLineRepairPass4TestAccess;
class SkeletonLineRepairBranchTestAccess;
class SkeletonLineRepairPass42TestAccess;
class SkeletonLineRepairLinkingTestAccess;
class SkeletonLinesOptimize;
class SkeletonRepairFrame;
class TopoArcEndAdjust;

class SkeletonLineRepair {
public:
    typedef Algorithm::AlgorithmVectorT<Algorithm::TopoArc*> TopoArcList;
    typedef Geometries::GeoVectorT<Geometries::LineString*> LineList;
    typedef std::vector<std::pair<int, int>> IdPairList;
    typedef Algorithm::BinTreeNodeT<Algorithm::TriTopoPolygon*> TriangleTreeNode;

    // Passes 1 and 2 repeat while they make lines, at most this many runs;
    // pass 4 runs at most this often too.
    static constexpr std::size_t kPassRunCap = 12;

    SkeletonLineRepair();
    ~SkeletonLineRepair();
    // Owns its topology, triangulation and lines: never copied.
    SkeletonLineRepair(const SkeletonLineRepair&) = delete;
    SkeletonLineRepair& operator=(const SkeletonLineRepair&) = delete;

    static SkeletonLineRepair* create();
    // Deletes the object and nulls the pointer; null is left alone.
    static void destroy(SkeletonLineRepair*& repair);

    void setSourcePolygon(const Geometries::Polygon* polygon, int layerId, int fid);
    void addSkeletonLine(const Geometries::LineString* line, int layerId, int fid);
    void setFuzzyTolerance(double value);
    void setIntersectionEpsilon(double value);
    void setRedundancyVertexTolerance(double value);

    void setBranchLength(double value) { m_branchLength = value; }
    double getBranchLength() const { return m_branchLength; }
    void setProcessMode(unsigned char mode) { m_processMode = mode; }
    unsigned char getProcessMode() const { return m_processMode; }
    void setBranchIterator(bool value) { m_branchIterator = value; }
    bool getBranchIterator() const { return m_branchIterator; }
    void setSimplifyEpsilon(double value) { m_simplifyEpsilon = value; }
    double getSimplifyEpsilon() const { return m_simplifyEpsilon; }
    void setSimplifyType(unsigned char value) { m_simplifyType = value; }
    unsigned char getSimplifyType() const { return m_simplifyType; }
    std::uint64_t getIterationCount() const { return m_iterationCount; }

    // False without a polygon or a skeleton line, or with no inside or no
    // outline arc after building; the result is then empty.
    bool process();

    Algorithm::Topology* getTopology() const;
    Algorithm::DelaunayTopology* getDelaunayTopology() const;
    std::size_t getSrsLineCount() const;
    // Null or -1 out of range.
    const Geometries::LineString* getSrsLine(std::uint64_t index) const;
    int getSrsLineLayerID(std::uint64_t index) const;
    int getSrsLineFID(std::uint64_t index) const;
    std::size_t getResLineCount() const { return m_resLines.size(); }
    // Owned by the object until reset; null or -1 out of range.
    const Geometries::LineString* getResLine(std::uint64_t index) const;
    int getResLineLayerID(std::uint64_t index) const;
    int getResLineFID(std::uint64_t index) const;

    // What the last process noticed on the way (capped loops, missing path
    // lengths); emptied by process and reset.
    const std::vector<std::string>& getMessages() const { return m_messages; }

    // Frees the inputs, the pass lines and the result, empties the topology
    // and the triangulation; the parameters stay.
    void reset();

private:
    friend class SkeletonLineRepairTestAccess;
    friend class SkeletonLineRepairPass4TestAccess;
    friend class SkeletonLineRepairBranchTestAccess;
    friend class SkeletonLineRepairPass42TestAccess;
    friend class SkeletonLineRepairLinkingTestAccess;

    bool process_2();
    bool runPasses(bool markLineTriangles);
    // Runs again while the last run left lines, up to kPassRunCap runs in all
    // (the first made by the caller); false, with a message, when the cap
    // ended the loop.
    bool repeatWhileLines(const std::function<void()>& again, const char* passName);
    // Lines a loop left behind go into the topology before the clean-up.
    void insertLeftLines(bool markLineTriangles);
    // The update sequence: lines into the topology as arcs of name id 1,
    // lists emptied, arcs sorted again and the triangulation rebuilt.
    bool updateTriTopology(LineList& lines, IdPairList& lineIDs, TopoArcList& inArcs, TopoArcList& outArcs,
                           TopoArcList& outlineArcs, bool markLineTriangles, bool polygonOnly);
    void sortArcs(TopoArcList& inArcs, TopoArcList& outArcs, TopoArcList& outlineArcs) const;

    // Clean-up.
    void simplifyRepairLine();
    Geometries::LineString* isValidSimplifyLine(const Geometries::LineString* line, double tolerance) const;
    bool isContainShrinkLine(Geometries::LineString* line) const;
    std::uint64_t cacOtherLayerSpokeCount(const Algorithm::TopoNode* node, int layerId) const;

    // Pass 1.
    bool process1(const TopoArcList& inArcs, LineList& lines, IdPairList& lineIDs);
    bool process1(LineList& lines, IdPairList& lineIDs, TopoArcList& inArcs, TopoArcList& outArcs,
                  TopoArcList& outlineArcs);
    Geometries::LineString* processUnlinkInArc(const Algorithm::TopoArc* arc, const Geometries::Point& end,
                                               std::uint64_t inCount);
    Geometries::LineString* extractLineAccessToNode(TriangleTreeNode* root, const Geometries::Point& end,
                                                    std::uint64_t inCount, double attribute) const;
    void findPath(TriangleTreeNode* root, std::vector<TriangleTreeNode*>& path, std::uint64_t inCount,
                  double attribute, Geometries::Point& target) const;
    int checkIsNodeOnDiffLine(const Algorithm::TriTopoPolygon* triangle, std::uint64_t inCount, double attribute,
                              Geometries::Point& target) const;
    // Passes 2 and 4 use it too.
    void addExtractLines(Geometries::LineString* line, const Algorithm::TopoArc* arc, LineList& lines,
                         IdPairList& lineIDs);

    // Pass 2: input lines reaching the polygon from outside are joined to
    // the inside lines; true when the run made a line.
    bool process2(LineList& lines, IdPairList& lineIDs, TopoArcList& inArcs, TopoArcList& outArcs,
                  TopoArcList& outlineArcs, bool markLineTriangles);
    // The path line from the point through the triangles to the nearest
    // corner on an inside line, or null; the caller owns it.
    Geometries::LineString* processExteriorLine(Algorithm::DelaunayTopology* triangulation,
                                                const Geometries::Point* start, const Geometries::Point* direction,
                                                std::uint64_t insideCount);
    // The path's triangles lose their flag.
    Geometries::LineString* extractLineAccessToLine(TriangleTreeNode*& root, const Geometries::Point* start,
                                                    std::uint64_t insideCount);
    void findPath(TriangleTreeNode* root, std::vector<TriangleTreeNode*>& path, std::uint64_t insideCount,
                  Geometries::Point& end) const;

    // Pass 4's link from a branch end through the flagged triangles to a
    // corner on an inside line: [point, the shared-edge midpoints, the
    // corner], or null; the caller owns it. The path's triangles are not
    // entered again.
    typedef std::set<Algorithm::TriTopoPolygon*> TriangleSet;
    Geometries::LineString* breakPointLinkToInArc(const Geometries::Point& point, std::uint64_t insideCount,
                                                  const std::vector<Algorithm::TriTopoPolygon*>& path) const;
    // Every triangle is expanded once at most, so the search always ends;
    // end is left unset when no corner on an inside line is reached.
    void findPath(Algorithm::TriTopoPolygon* start, std::vector<Algorithm::TriTopoPolygon*>& chain,
                  std::uint64_t insideCount, Geometries::Point& end, TriangleSet& visited) const;
    static void cacPathNeighborPolygons(const Algorithm::TriTopoPolygon* triangle, const TriangleSet& visited,
                                        std::vector<Algorithm::TriTopoPolygon*>& neighbours);
    bool checkIsNodeOnInLine(const Algorithm::TriTopoPolygon* triangle, std::uint64_t insideCount,
                             Geometries::Point& point, bool requireFlag) const;

    // Pass 4: branch skeletons for the arms no inside line reaches; true
    // when the run made a line.
    typedef std::vector<std::pair<Algorithm::TriTopoPolygon*, Geometries::Point>> StartTriangleList;
    typedef Algorithm::RTree<Algorithm::TriTopoNode*> StartNodeIndex;
    typedef std::map<const Algorithm::TriTopoNode*, std::size_t> StartNodeMap;
    typedef std::set<std::size_t> StartPositionSet;
    bool process4(LineList& lines, IdPairList& lineIDs, TopoArcList& inArcs, TopoArcList& outArcs,
                  TopoArcList& outlineArcs);
    // Unflags the triangles touching an inside line, flags again the ones
    // beside a line end on the outline, and joins two inside arcs facing
    // each other across a group of two triangles.
    void preProcessBranchTriangle(LineList& lines, IdPairList& lineIDs, const TopoArcList& inArcs);
    // The flagged triangles beside an inside triangle that touches an inside
    // line (of the first insideCount arcs), higher centre first, then the
    // one further right.
    StartTriangleList collectStartTriangles(std::uint64_t insideCount) const;
    // One index entry per distinct corner position of the start triangles;
    // every corner maps to the first start position holding it.
    static void indexStartNodes(const StartTriangleList& startList, StartNodeIndex& nodeIndex,
                                StartNodeMap& nodeMap);
    // The branch for one start triangle, or null; the caller owns it.
    // nearest searches insideLines (one index per run); runLines, when
    // given, are the lines this run has made so far.
    Geometries::LineString* processBranchSkeleton(Algorithm::TriTopoPolygon* startTriangle, LineList& insideLines,
                                                  CartoKernel::NearestLineSearch& nearest,
                                                  const StartTriangleList& startList, StartNodeIndex& nodeIndex,
                                                  const StartNodeMap& nodeMap, StartPositionSet& doneSet,
                                                  std::size_t startIndex, LineList* runLines = nullptr);
    // ---- end of pass 4 ----

    // ---- Pass 4_2 (branches by the optimiser) ----
    // The arms no inside line reaches go to the owned optimiser at once; its
    // lines are joined to the inside lines, lone triangles between two
    // crossed ones are bridged and short dangles pruned. The lines go to the
    // result with the ids of the dominant inside arc; always false.
    bool process4_2(LineList& lines, IdPairList& lineIDs, TopoArcList& inArcs, TopoArcList& outArcs,
                    TopoArcList& outlineArcs);
    // The optimiser run with restrict points: result[index] is the single
    // spoke of the lone node found at points[index] (owned by the optimiser,
    // valid until its next reset). The lines of linesA and linesB are taken
    // over by the optimiser.
    void optimizeBranchSkeleton(std::map<std::uint64_t, Geometries::LineString*>& result,
                                Geometries::GeoVectorT<Geometries::Point>& points,
                                std::map<std::uint64_t, std::uint64_t>& pointIndex, LineList& linesA,
                                LineList& linesB);

    // Triangles by position (centre, then corners): the pass's sets and its
    // "first" picks do not depend on addresses.
    struct TriangleOrder {
        bool operator()(const Algorithm::TriTopoPolygon* a, const Algorithm::TriTopoPolygon* b) const;
    };
    // A flagged triangle beside a crossed one.
    struct BranchEndTriangle {
        std::size_t flaggedNeighbours = 0;
        Algorithm::TriTopoPolygon* crossed = nullptr;
        // The shared edge and its midpoint; absent when the two share none.
        bool hasEdge = false;
        double edgeStart[2] = {0.0, 0.0};
        double edgeEnd[2] = {0.0, 0.0};
        double mid[2] = {0.0, 0.0};
    };
    typedef std::map<Algorithm::TriTopoPolygon*, BranchEndTriangle, TriangleOrder> BranchEndMap;
    typedef std::map<Algorithm::TriTopoPolygon*, std::pair<Algorithm::TriTopoPolygon*, Algorithm::TriTopoPolygon*>,
                     TriangleOrder>
        IsolatedTriangleMap;
    // Midpoints of the end triangles' shared edges.
    typedef Algorithm::RTree<std::size_t> JunctionIndex;
    typedef std::set<const Algorithm::TopoArc*> PrunedArcSet;

    // The polygon alone triangulated, its inside triangles flagged (type
    // bit 0x40) except those whose outline meets one of the arcs; grouped.
    void buildPolygonTriangulation(const TopoArcList& arcs);
    // One-triangle groups leave the groups and lose their flag; those with
    // two crossed neighbours are listed.
    void collectIsolatedTriangles(IsolatedTriangleMap& isolated);
    // Also marks every end triangle with type bit 0x80.
    void collectBranchEndTriangles(BranchEndMap& ends) const;
    // Made on first use, else reset; configured for the branch runs.
    SkeletonLinesOptimize& prepareBranchOptimizer();
    // Copies (the caller owns them) of the optimiser's lines worth joining.
    void collectKeptLines(Algorithm::Topology& optimized, const JunctionIndex& junctions, LineList& kept) const;
    // The joins of the end triangles to the inside lines (owned by the caller).
    void collectBranchJoins(const BranchEndMap& ends, const LineList& kept, const TopoArcList& inArcs,
                            LineList& joins);
    void collectBridges(const IsolatedTriangleMap& isolated, const TopoArcList& inArcs, LineList& joins) const;
    // Kept line i has FID i, join line j FID kept.size() + j; split at their
    // crossings. The caller destroys it.
    Algorithm::Topology* buildJoinTopology(const LineList& kept, const LineList& joins) const;
    // A free end of the arc (its node has no other spoke) lying within the
    // optimiser's outline buffer of the source polygon's outline goes onto
    // the outline, in the arc's line copy.
    void snapFreeEndsToOutline(const Algorithm::TopoArc& arc, Geometries::LineString& line) const;
    // The dangles and joins of the joined topology that do not go on.
    static void cacPrunedArcs(Algorithm::Topology& joined, std::size_t keptCount, double branchLength,
                              PrunedArcSet& removal);
    // Where a join from g (coming from direction) meets the inside lines
    // through the triangle.
    bool findInArcJoinPoint(const Geometries::Point& g, const Geometries::Point& direction, const TopoArcList& inArcs,
                            const Algorithm::TriTopoPolygon* triangle, Geometries::Point& e) const;
    // The crossing of the line straight on from e through g (up to four
    // times |e g| past g) nearest to e.
    static bool cacExtendCrossPoint(const Geometries::Point& e, const Geometries::Point& g,
                                    const Geometries::LineString* line, Geometries::Point& crossing);
    // ---- end of pass 4_2 ----

    // ---- Linking inside arcs across small triangle groups ----
    // Links inside arcs that come close across small groups of triangles:
    // a short straight arc from one to the other, or a dangling arc cut
    // back and ended at the other arc's vertex. Changes the topology only
    // (the triangle groups then no longer match it until the next rebuild).
    // False without an inside arc. No pass runs it.
    bool linkPolylines();
    // Cuts the arc's only dangling end back to the vertex and ends it at
    // the point instead. False, with the arc unchanged, when the arc has not
    // exactly one dangling end or two points or fewer, the vertex is an end,
    // the cut would take more than what stays or the point lies farther from
    // the vertex than 1.5 times what stays.
    bool modifyDangleArcPoint(Algorithm::TopoArc* arc, std::uint64_t vertexIndex, const Geometries::Point& point);
    // ---- end of linking ----

    void freeOwnedLines();

    SkeletonRepairFrame* m_frame = nullptr;
    double m_branchLength = 0.0;
    unsigned char m_processMode = 7;
    bool m_branchIterator = true;
    double m_simplifyEpsilon = 0.0;
    unsigned char m_simplifyType = 3;
    std::uint64_t m_iterationCount = 0;
    // Nodes of the outside arcs' ends (pass 2 fills it, pass 4 searches it).
    Algorithm::RTree<Algorithm::TopoNode*> m_outArcNodeTree;
    SkeletonLinesOptimize* m_skeletonLinesOptimize = nullptr;
    CartoKernel::SkeletonLineRepairAngle* m_skeletonLineRepairAngle = nullptr;
    TopoArcEndAdjust* m_topoArcEndAdjust = nullptr;

    // Every line made in the current run: passes' lines, result copies and
    // simplified lines.
    LineList m_ownedLines;
    LineList m_lines;
    IdPairList m_lineIDs;
    TopoArcList m_inArcs;
    TopoArcList m_outArcs;
    TopoArcList m_outlineArcs;
    // Set once a pass line has gone into the topology.
    bool m_topologyGrew = false;
    LineList m_resLines;
    IdPairList m_resLineIDs;
    std::vector<std::string> m_messages;
};

} // namespace RefineKernel
} // namespace Vel
