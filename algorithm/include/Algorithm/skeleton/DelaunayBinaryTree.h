#pragma once

// Binary trees over the flagged triangles of a DelaunayTopology: the root is
// normally an end triangle (one flagged neighbour), tree edges are shared
// triangle sides and a triangle with three flagged neighbours becomes a
// junction. Where flagged triangles enclose a hole both branches run round
// the cycle and end in closure leaves (node flags 1 or 2), so triangles of
// a cycle occur twice. The manager builds trees, trims them, measures them
// and reads skeleton (centre) lines off them.
//
// The manager owns its trees, never the triangles or the topology. Every
// walk uses an explicit stack: trees are as deep as a strip of triangles
// is long.

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Algorithm/skeleton/BinTreeNodeT.h>
#include <Algorithm/skeleton/BinaryTreeT.h>
#include <Geometries/Point.h>

#include <set>

namespace Vel {
namespace Geometries {
class LineString;
class MultiLineString;
} // namespace Geometries

namespace Algorithm {

class DelaunayTopology;
class TriTopoPolygon;

class DelaunayBinaryTree {
public:
    typedef BinaryTreeT<TriTopoPolygon*> TriBinaryTree;
    typedef BinTreeNodeT<TriTopoPolygon*> TriBinaryNode;
    typedef AlgorithmVectorT<TriTopoPolygon*> TriTopoPolygonList;
    typedef AlgorithmVectorT<TriBinaryTree*> TriBinaryTreeList;
    typedef AlgorithmVectorT<TriBinaryNode*> TriBinaryNodeList;
    typedef std::set<TriTopoPolygon*> TriTopoPolygonSet;

    // Start-triangle order (bits): 0 list order, 1 topmost first, 2
    // rightmost first (by the maximum corner of the envelope).
    enum StartMode : unsigned char {
        StartMode_ListOrder = 0,
        StartMode_Topmost = 1,
        StartMode_Rightmost = 2
    };

    // ---- Object -----------------------------------------------------------

    DelaunayBinaryTree();
    explicit DelaunayBinaryTree(DelaunayTopology* topology);
    ~DelaunayBinaryTree();

    // The manager owns its trees: it is never copied.
    DelaunayBinaryTree(const DelaunayBinaryTree&) = delete;
    DelaunayBinaryTree& operator=(const DelaunayBinaryTree&) = delete;

    static DelaunayBinaryTree* create();
    static void destroy(DelaunayBinaryTree*& tree);

    void setDelaunayTopology(DelaunayTopology* topology) { m_delaunayTopology = topology; }
    DelaunayTopology* getDelaunayTopology() const { return m_delaunayTopology; }
    void setStartTriTopoPolygonMode(unsigned char mode) { m_startTriTopoPolygonMode = mode; }
    unsigned char getStartTriTopoPolygonMode() const { return m_startTriTopoPolygonMode; }
    // The tree of the last buildDelaunayBinaryTree; null after
    // buildDelaunayBinaryTrees.
    TriBinaryTree* getTriBinaryTree() const { return m_triBinaryTree; }
    TriBinaryTreeList& getTriBinaryTrees() { return m_triBinaryTrees; }
    const TriBinaryTreeList& getTriBinaryTrees() const { return m_triBinaryTrees; }

    // Deletes every tree and forgets the cached totals; topology and start
    // mode stay.
    void clear();
    // Deletes the tree when not null and nulls the pointer.
    static void destroyTriBinaryTree(TriBinaryTree*& tree);

    // ---- Building ---------------------------------------------------------

    // One tree over the topology, from start or, when start is null, from
    // an end triangle (or the start found by unflagging small triangles).
    // A flagged start with three flagged neighbours builds nothing.
    void buildDelaunayBinaryTree(TriTopoPolygon* start = nullptr);
    // The tree that build makes over a topology listing these triangles
    // with this start mode, new and owned by the caller; null when it
    // makes none. For triangles that belong to no topology.
    static TriBinaryTree* buildTriBinaryTree(const TriTopoPolygonList& triangles, TriTopoPolygon* start,
                                             unsigned char mode);
    // One tree per connected group of flagged triangles.
    void buildDelaunayBinaryTrees();
    // A new tree owned by the caller, its start chosen in the list when
    // start is null; growth follows flagged neighbours through the whole
    // triangulation. Null when nothing can be built.
    static TriBinaryTree* cacTriBinaryTree(const TriTopoPolygonList& triangles, TriTopoPolygon* start,
                                           unsigned char mode);
    // Appends the connected groups of the list (each triangle once) without
    // building trees; true when groups is not empty afterwards.
    static bool groupTriTopoPolygons(const TriTopoPolygonList& triangles,
                                     AlgorithmVectorT<TriTopoPolygonList>& groups);

    // ---- Start triangles --------------------------------------------------

    // The first flagged triangle, in list order, with exactly count flagged
    // neighbours (1: an end triangle, 0: an isolated one); null when none.
    static TriTopoPolygon* getStartTriTopoPolygon(const TriTopoPolygonList& triangles, unsigned long long count);
    static TriTopoPolygon* getStartTriTopoPolygon(const DelaunayTopology* topology, unsigned long long count);
    // Appends every such triangle to out; true when out is not empty.
    static bool getStartTriTopoPolygon(const TriTopoPolygonList& triangles, TriTopoPolygonList& out,
                                       unsigned long long count);
    // The same, the qualifying triangles sorted by sortTriTopoPolygonByEnvelope
    // first. A one-triangle list yields its triangle untested.
    static TriTopoPolygon* getSortStartTriTopoPolygon(const TriTopoPolygonList& triangles, unsigned long long count,
                                                      unsigned char mode);
    static TriTopoPolygon* getSortStartTriTopoPolygon(const DelaunayTopology* topology, unsigned long long count,
                                                      unsigned char mode);
    // The first of the set after sorting (ties keep the set's order).
    static TriTopoPolygon* getSortStartTriTopoPolygon(const TriTopoPolygonSet& triangles, unsigned char mode);
    // A start where no end triangle exists: the smallest triangles are
    // unflagged one by one until an end triangle appears; every flag is
    // restored before returning. Null when none appears.
    static TriTopoPolygon* getStartTriTopoPolygonExtra(const TriTopoPolygonList& triangles);
    static TriTopoPolygon* getStartTriTopoPolygonExtra(const DelaunayTopology* topology);
    static TriTopoPolygon* getSortStartTriTopoPolygonExtra(const TriTopoPolygonList& triangles, unsigned char mode);
    static TriTopoPolygon* getSortStartTriTopoPolygonExtra(const DelaunayTopology* topology, unsigned char mode);
    // Mode bit 1: descending maximum y, then x; otherwise bit 2: descending
    // maximum x, then y; otherwise unchanged. Equal keys keep their order.
    static void sortTriTopoPolygonByEnvelope(TriTopoPolygonList& triangles, unsigned char mode);

    // ---- Queries and measures ---------------------------------------------

    // Empties out, then lists the triangle of every node (pre-order, right
    // subtree first); repeated triangles are listed once per node.
    static void getTrianglesOfBinaryTree(const TriBinaryTree* tree, TriTopoPolygonList& out);
    // Append to out. A null tree means the current tree.
    void getBranchNodes(TriBinaryNodeList& out, const TriBinaryTree* tree = nullptr) const;
    void getLeaveNodes(TriBinaryNodeList& out, const TriBinaryTree* tree = nullptr) const;
    // The number of tree neighbours: 0 null, root 2 with both children
    // else 1; other nodes 3 with a right child, 2 with only left, 1 leaf.
    static int getNodeClass(const TriBinaryNode* node);
    // The areas of the parts of the tree seen from the node, the node's own
    // triangle in none: [up, left, right] for a branch node, [up, left]
    // with one child, [up] for a leaf (up: everything outside the node's
    // subtree); for a root [whole tree, left] with two children, [left]
    // with one, none alone; none for null.
    static AlgorithmVectorT<double> getNodeBranchArea(const TriBinaryNode* node);
    // Over all trees, each total with its own cache, kept until this
    // manager changes its trees (clear, a build or a trim); a caller that
    // edits the trees itself calls clear or rebuilds.
    double getTotalArea();
    double getTotalLength();
    // One tree, never cached; 0 for a null or empty tree.
    static double getTotalArea(const TriBinaryTree* tree);
    static double getTotalLength(const TriBinaryTree* tree);
    // The midpoint of the side of a that b shares, found by vertex identity;
    // out is unchanged when either triangle is null.
    static void getCommonArcMidPoint(const TriTopoPolygon* a, const TriTopoPolygon* b, Geometries::Point& out);

    // ---- Trimming ---------------------------------------------------------

    // Reduces the tree (null: the current tree) to a main chain: at every
    // junction the part of smallest triangle area is cut (ties: left,
    // right, up); cycles that close at a junction are opened there.
    void trimAllBranchNodes(TriBinaryTree* tree = nullptr);
    // trimAllBranchNodes on every tree, in list order.
    void trimBinaryTrees();
    // Repeatedly cuts the first part, in walk order, whose area is strictly
    // below the threshold (with keepOuter, never a part touching the outer
    // border of the triangulation).
    void trimBranchNodes(TriBinaryTree*& tree, double threshold, bool keepOuter);
    // Deletes the tree and nulls the pointer when the threshold exceeds its
    // total area; otherwise repeatedly cuts the largest part whose area is
    // at most the threshold.
    void trimBranchNodes2(TriBinaryTree*& tree, double threshold, bool keepOuter);
    // Over all trees, last to first: a tree smaller than the threshold is
    // deleted, the others trimmed with trimBranchNodes2.
    void trimBranchNodes(double threshold, bool keepOuter);
    // Keeps only the tree path between a and b (null b: the root); their
    // lowest common node becomes the root. Triangle flags are as before.
    void trimNodesWithDirection(TriBinaryNode* a, TriBinaryTree* tree, TriBinaryNode* b);
    // Sets the flag of the triangle of every node of the subtree, not
    // entering the child skip.
    static void flagNodeAndChildren(TriBinaryNode* node, bool flag, const TriBinaryNode* skip);

    // ---- Skeleton lines ---------------------------------------------------

    // Skeleton lines of the tree (null: the current tree) with the
    // topology's skeleton mode; new, owned by the caller; null when the walk
    // draws no line. The weighted form moves points between vertices of
    // different labels by the labels' weights.
    Geometries::MultiLineString* extractSkeletonLinesByTree(const TriBinaryTree* tree = nullptr) const;
    Geometries::MultiLineString* extractSkeletonLinesByTree(const AlgorithmVectorT<double>& labels,
                                                            const AlgorithmVectorT<double>& weights,
                                                            const TriBinaryTree* tree = nullptr) const;
    static Geometries::MultiLineString* extractSkeletonLines(const TriBinaryTree* tree, unsigned char mode);
    static Geometries::MultiLineString* extractSkeletonLines(const AlgorithmVectorT<double>& labels,
                                                             const AlgorithmVectorT<double>& weights,
                                                             const TriBinaryTree* tree, unsigned char mode);
    // The first node holding the triangle (right subtree searched first).
    TriBinaryNode* getTriBinaryNodeByTriPolygon(const TriTopoPolygon* triangle,
                                                const TriBinaryTree* tree = nullptr) const;
    // The first triangle of the path containing the point, else the one
    // whose side lines come nearest; null for an empty path.
    static TriTopoPolygon* cacStartTriTopoPolygon(const TriTopoPolygonList& path, const Geometries::Point& point);
    // p1, the midpoints of the sides shared along the path, p2. The path is
    // reversed in place when p1 lies at its far end. Null for an empty path.
    static Geometries::LineString* extractLineString(TriTopoPolygonList& path, const Geometries::Point& p1,
                                                     const Geometries::Point& p2);
    // p, the shared-side midpoints, then the end point in the last triangle
    // chosen by the skeleton mode. Null for an empty path.
    static Geometries::LineString* extractLineString(TriTopoPolygonList& path, const Geometries::Point& p,
                                                     unsigned char mode);
    // Orders the triangles into a walk from start through flagged
    // neighbours inside the set; start comes first, unreachable triangles
    // are dropped.
    static void sortSearchedPath(TriTopoPolygonList& path, TriTopoPolygon* start);

private:
    const TriBinaryTree* currentTree(const TriBinaryTree* tree) const { return tree ? tree : m_triBinaryTree; }
    TriBinaryTree* currentTree(TriBinaryTree* tree) const { return tree ? tree : m_triBinaryTree; }
    void forgetTotals();
    void setSingleTree(TriBinaryTree* tree);
    // The first node with a parent and a right child on the left spine from
    // the root's left child, then on the one from its right child; the
    // search starts at from on the spine onRightSpine names.
    static TriBinaryNode* findFirstBranchNode(const TriBinaryTree* tree, TriBinaryNode* from, bool& onRightSpine);
    void removeTree(unsigned long long index);

    TriBinaryTreeList m_triBinaryTrees;
    TriBinaryTree* m_triBinaryTree;
    DelaunayTopology* m_delaunayTopology;
    double m_cachedTotalArea;
    double m_cachedTotalLength;
    unsigned char m_startTriTopoPolygonMode;
};

} // namespace Algorithm
} // namespace Vel
