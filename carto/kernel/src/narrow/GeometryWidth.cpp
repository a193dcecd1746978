/*
 * Measures how wide a polygon is, or, once a reference width is set, answers 1.0 or 0.0 for
 * whether it is narrow against that width. setSourcePolygon prepares a simplified and densified
 * working copy, and the getters compute from it on first demand. Triangles and box-like shapes are
 * settled by estimateWithoutTriangulation. Other shapes are triangulated: the mean width comes
 * from a binary tree of the triangles, the maximum from the flagged triangles directly. Both
 * results are cached in members where 0 stands for not computed.
 */
#include <CartoKernel/narrow/GeometryWidth.h>
#include <Geometries/GeometryDestroyer.h>
#include <CartoKernel/line/LineStringSimplifier.h>
#include <CartoKernel/triangle/TriangleGenerate.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/geom/MinBox.h>
#include <Algorithm/skeleton/DelaunayBinaryTree.h>
#include <Algorithm/triangulate/Delaunay.h>
#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Algorithm/triangulate/TriTopoArc.h>
#include <Algorithm/triangulate/TriTopoNode.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>
#include <Geometries/Box.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>

#include "WidthStatistic.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Vel {
namespace CartoKernel {

using Algorithm::DelaunayBinaryTree;
using Algorithm::DelaunayTopology;
using Algorithm::GeometryAlgorithm;
using Algorithm::TriTopoArc;
using Algorithm::TriTopoNode;
using Algorithm::TriTopoPolygon;
using Geometries::Geometry;
using Geometries::GeometryFactory;
using Geometries::LinearRing;
using Geometries::Point;
using Geometries::Polygon;

namespace {

typedef DelaunayBinaryTree::TriBinaryNode Node;
typedef DelaunayBinaryTree::TriBinaryTree Tree;

// Tolerances of the collinear-vertex removal while preparing.
constexpr double kPrepareFuzzyTolerance = 1e-9;
constexpr double kPrepareIntersectionEpsilon = 1e-10;
// Densification of the working polygon: half the mean segment length.
constexpr double kDensityStepShare = 0.5;
constexpr double kDensityMinFactor = 1.2;
constexpr double kDensityMaxFactor = 2.0;
constexpr char kDensityUnchangedStep = 127;
// Box estimates: rectangle-like above this area share, averaged below the next.
constexpr double kBoxLikeRatio = 0.85;
constexpr double kBoxExactRatio = 0.9;
// Flat triangles of the own triangulation.
constexpr unsigned char kFlatTypeBits = 2;
constexpr double kFlatAngleTolerance = 0.0001;
constexpr double kFlatRatio = 1.1;

using GeometryRelease = Geometries::GeometryDestroyer;
typedef std::unique_ptr<Geometry, GeometryRelease> GeometryHolder;

// Lets a unique_ptr hand the topology back through its own destroy function, the counterpart of
// the create call in triangulate.
struct TopologyRelease {
    void operator()(DelaunayTopology* topology) const { DelaunayTopology::destroy(topology); }
};

// Gives null for a null geometry and for other types, multipolygons included, so callers test one
// pointer instead of the type.
const Polygon* asPolygon(const Geometry* geometry)
{
    return geometry != nullptr && geometry->getGeometryType() == Geometries::GeometryType_Polygon
        ? static_cast<const Polygon*>(geometry)
        : nullptr;
}

// A ring repeats its first point at the end, so a triangle counts 4 here. A polygon without an
// exterior ring counts 0.
std::uint64_t exteriorPointCount(const Polygon* polygon)
{
    const LinearRing* ring = polygon->getExteriorRing();
    return ring != nullptr ? ring->getPointsCount() : 0;
}

double distance(const Point& a, const Point& b)
{
    return std::hypot(a.getX() - b.getX(), a.getY() - b.getY());
}

Point midpoint(const TriTopoArc* arc)
{
    const Point& a = arc->getStartNode()->getPoint();
    const Point& b = arc->getEndNode()->getPoint();
    return Point((a.getX() + b.getX()) / 2, (a.getY() + b.getY()) / 2);
}

// Distance from a corner to the line through the triangle's side opposite it.
double heightFromCorner(const TriTopoPolygon* triangle, const TriTopoNode* corner)
{
    const TriTopoArc* side = triangle->getArcNotOnNode(corner);
    if (side == nullptr)
        return 0;
    return GeometryAlgorithm::cacPtDistToLine(side->getStartNode()->getPoint(), side->getEndNode()->getPoint(),
                                              corner->getPoint(), true, true, GeometryAlgorithm::GeoALG_ZERO);
}

// The height is measured from the corner that does not lie on the side. It is 0 when the triangle
// has no such corner.
double heightOverSide(const TriTopoPolygon* triangle, const TriTopoArc* side)
{
    const TriTopoNode* corner = triangle->getNodeNotOnArc(side);
    return corner != nullptr ? heightFromCorner(triangle, corner) : 0;
}

// Either triangle may be null, which lets callers pass the value of a tree node unchecked. Null
// comes back when the two do not touch along a side.
TriTopoArc* sharedSide(const TriTopoPolygon* a, const TriTopoPolygon* b)
{
    if (a == nullptr || b == nullptr)
        return nullptr;
    for (unsigned long long i = 0; i < a->getArcsSize(); ++i) {
        TriTopoArc* arc = a->getArc(i);
        if (arc != nullptr && b->containArc(arc))
            return arc;
    }
    return nullptr;
}

// The first corner of a that also belongs to b.
const TriTopoNode* sharedCorner(const TriTopoPolygon* a, const TriTopoPolygon* b)
{
    for (unsigned long long i = 0; i < a->getNodesSize(); ++i) {
        const TriTopoNode* node = a->getNode(i);
        if (node != nullptr && b->containNode(node))
            return node;
    }
    return nullptr;
}

// Counts tree neighbours: 0 for a lone triangle, 1 for an end of the strip, 2 for a triangle
// passed through and 3 for a branching.
int linkCount(const Node* node)
{
    return (node->parent != nullptr ? 1 : 0) + (node->left != nullptr ? 1 : 0) + (node->right != nullptr ? 1 : 0);
}

// Starts from side 0, so the triangle must have its sides set.
double shortestSide(const TriTopoPolygon* triangle)
{
    double shortest = triangle->getArc(0)->getArcLength();
    for (unsigned long long i = 1; i < triangle->getArcsSize(); ++i)
        shortest = std::min(shortest, triangle->getArc(i)->getArcLength());
    return shortest;
}

// The sample of an end triangle with one flagged neighbour.
bool endTriangleSample(const TriTopoPolygon* triangle, double& sample)
{
    // The shared side is the one with flagged triangles on both sides of it. Since both were
    // checked for null, the neighbour taken from it below is not null either.
    TriTopoArc* shared = nullptr;
    for (unsigned long long i = 0; i < triangle->getArcsSize() && shared == nullptr; ++i) {
        TriTopoArc* arc = triangle->getArc(i);
        if (arc != nullptr && arc->getLeftPolygon() != nullptr && arc->getRightPolygon() != nullptr
            && arc->getLeftPolygon()->getFlag() && arc->getRightPolygon()->getFlag())
            shared = arc;
    }
    if (shared == nullptr)
        return false;
    const TriTopoPolygon* neighbour
        = shared->getLeftPolygon() == triangle ? shared->getRightPolygon() : shared->getLeftPolygon();
    const TriTopoNode* opposite = triangle->getNodeNotOnArc(shared);
    std::vector<const TriTopoArc*> others;
    for (unsigned long long i = 0; i < triangle->getArcsSize(); ++i) {
        if (triangle->getArc(i) != shared)
            others.push_back(triangle->getArc(i));
    }
    if (opposite == nullptr || others.size() != 2)
        return false;
    // Three ways through the triangle are compared: to the corner opposite the shared side, or to
    // the midpoint of either remaining side. The one with the largest angle against the shared
    // side's midpoint and the neighbour's centre wins.
    const Point m = midpoint(shared);
    const Point c = neighbour->getCenter2();
    const Point candidates[3] = {opposite->getPoint(), midpoint(others[0]), midpoint(others[1])};
    int chosen = 0;
    // Starting below 0 lets the first angle of 0 or more win. The strict comparison leaves ties to
    // the earlier candidate, so the corner goes before the midpoints.
    double largest = -1;
    for (int i = 0; i < 3; ++i) {
        const double angle = GeometryAlgorithm::cacAngle(m, c, candidates[i], GeometryAlgorithm::GeoALG_ZERO);
        if (angle > largest) {
            largest = angle;
            chosen = i;
        }
    }
    // The strip runs out into the corner, tapering from the full shared side to nothing, so half
    // the side is its mean width: a shared side of 6 gives 3.
    if (chosen == 0) {
        sample = shared->getArcLength() / 2;
        return true;
    }
    // The midpoint of one side chosen: the height over the other side.
    const TriTopoArc* other = chosen == 1 ? others[1] : others[0];
    // The height is capped by the shortest side, so a long end triangle can't report more width
    // than its own narrowest side.
    sample = std::min(heightOverSide(triangle, other), shortestSide(triangle));
    return true;
}

// The sample of a root end triangle whose three neighbours are flagged.
bool rootEndSample(const TriTopoPolygon* triangle, const TriTopoPolygon* child, double& sample)
{
    // A child node without a triangle ends here too, as sharedSide answers null for it.
    const TriTopoArc* r = sharedSide(triangle, child);
    if (r == nullptr)
        return false;
    const Point c = triangle->getCenter();
    const Point m0 = midpoint(r);
    // The sides opposite the two ends of the shared side are the triangle's other two sides.
    const TriTopoArc* r1 = triangle->getArcNotOnNode(r->getStartNode());
    const TriTopoArc* r2 = triangle->getArcNotOnNode(r->getEndNode());
    if (r1 == nullptr || r2 == nullptr)
        return false;
    const double a1 = GeometryAlgorithm::cacAngle(m0, c, c, midpoint(r1), GeometryAlgorithm::GeoALG_ZERO);
    const double a2 = GeometryAlgorithm::cacAngle(m0, c, c, midpoint(r2), GeometryAlgorithm::GeoALG_ZERO);
    // The side at the larger angle from the shared one is taken, the second on a tie, and the
    // height over it is the sample.
    sample = heightOverSide(triangle, a1 > a2 ? r1 : r2);
    return true;
}

// Walks the tree from its root and gathers local widths, with the rule for each triangle chosen by
// its number of links. The tree must have a root. A node with three links gives no sample and the
// walk does not go past it; calcPolygonWidth calls trimAllBranchNodes before coming here.
std::vector<double> collectSamples(const Tree* tree)
{
    std::vector<double> samples;
    std::vector<const Node*> stack{tree->root};
    while (!stack.empty()) {
        const Node* node = stack.back();
        stack.pop_back();
        const TriTopoPolygon* triangle = node->value;
        if (triangle == nullptr)
            continue;
        const int links = linkCount(node);
        double sample = 0;
        if (links == 1) {
            // The two counts can differ: links come from the tree, while k counts neighbours
            // flagged in the triangulation. One link with k of 3 is a triangle that has more
            // flagged neighbours than the tree connects it to.
            const unsigned long long k = triangle->getFlagedNeighborPolygonSize(true);
            if (k == 1) {
                if (endTriangleSample(triangle, sample))
                    samples.push_back(sample);
                // Only a root has to push its child here. For other nodes the single link is the
                // parent the walk came from.
                if (node->parent == nullptr && node->left != nullptr)
                    stack.push_back(node->left);
            } else if (k == 3) {
                if (node->parent != nullptr) {
                    // The side crossed to come from the parent is the opening of the strip at this
                    // triangle, so its length serves as the width.
                    const TriTopoArc* side = sharedSide(triangle, node->parent->value);
                    if (side != nullptr)
                        samples.push_back(side->getArcLength());
                } else if (node->left != nullptr) {
                    if (rootEndSample(triangle, node->left->value, sample))
                        samples.push_back(sample);
                    stack.push_back(node->left);
                }
            }
        } else if (links == 2) {
            // The strip enters through one neighbour and leaves through the other. A root has no
            // parent, so its two children take these roles.
            const bool root = node->parent == nullptr;
            const TriTopoPolygon* from = root ? (node->left != nullptr ? node->left->value : nullptr)
                                              : node->parent->value;
            const TriTopoPolygon* to = root ? (node->right != nullptr ? node->right->value : nullptr)
                                            : (node->left != nullptr ? node->left->value : nullptr);
            if (from != nullptr && to != nullptr) {
                // The neighbours lie across two sides of this triangle, and those sides meet in
                // one corner. The strip turns around that corner, so its width here is the height
                // from the corner to the third side.
                const TriTopoNode* corner = sharedCorner(from, to);
                if (corner != nullptr && triangle->containNode(corner))
                    samples.push_back(heightFromCorner(triangle, corner));
            }
            if (node->left != nullptr)
                stack.push_back(node->left);
            if (root && node->right != nullptr)
                stack.push_back(node->right);
        }
    }
    return samples;
}

// Every triangle of the tree, depth first, the left child before the right.
std::vector<const TriTopoPolygon*> collectTriangles(const Tree* tree)
{
    std::vector<const TriTopoPolygon*> triangles;
    std::vector<const Node*> stack;
    if (tree != nullptr && tree->root != nullptr)
        stack.push_back(tree->root);
    while (!stack.empty()) {
        const Node* node = stack.back();
        stack.pop_back();
        if (node->value != nullptr)
            triangles.push_back(node->value);
        // The right child is pushed first because the stack returns the last one pushed, which
        // puts the left child first in the result.
        if (node->right != nullptr)
            stack.push_back(node->right);
        if (node->left != nullptr)
            stack.push_back(node->left);
    }
    return triangles;
}

// Area over a side is half the height on that side. With sides 3, 4 and 5 and the first side 3,
// the area 6 gives 2. A missing or zero-length first side gives 0 instead of a division by zero.
double singleTriangleWidth(const TriTopoPolygon* triangle)
{
    const TriTopoArc* first = triangle->getArc(0);
    return first != nullptr && first->getArcLength() > 0 ? triangle->getArea() / first->getArcLength() : 0;
}

// Averages the local widths with the triangle areas as weights, so slivers hardly count: width 2
// on area 3 and width 4 on area 1 give (6 + 4) / 4 = 2.5. A lone root is handled apart, since the
// loop skips triangles without a flagged neighbour.
double areaWeightedWidth(const Tree* tree)
{
    if (tree == nullptr || tree->root == nullptr)
        return 0;
    const Node* root = tree->root;
    if (root->left == nullptr && root->right == nullptr)
        return root->value != nullptr ? singleTriangleWidth(root->value) : 0;
    double sum = 0;
    double total = 0;
    for (const TriTopoPolygon* triangle : collectTriangles(tree)) {
        if (!triangle->getFlag() || triangle->getFlagedNeighborPolygonSize(true) < 1)
            continue;
        sum += WidthStatistic::localWidth(triangle) * triangle->getArea();
        total += triangle->getArea();
    }
    // Nothing flagged with a flagged neighbour: no width.
    return total > 0 ? sum / total : 0;
}

// The share of the area covered by triangles with no side longer than narrowSide; a side equal to
// it still counts as narrow. With narrowSide 5, a 3-4-5 triangle (area 6) is narrow and a 5-12-13
// one (area 30) is not, which gives 6 / 36, about 0.17. An empty tree or a total area of 0 counts
// as wholly narrow.
double narrowAreaRatio(const Tree* tree, double narrowSide)
{
    const std::vector<const TriTopoPolygon*> triangles = collectTriangles(tree);
    if (triangles.empty())
        return 1.0;
    double narrow = 0;
    double total = 0;
    for (const TriTopoPolygon* triangle : triangles) {
        bool isNarrow = true;
        for (unsigned long long i = 0; i < triangle->getArcsSize(); ++i) {
            if (triangle->getArc(i)->getArcLength() > narrowSide)
                isNarrow = false;
        }
        if (isNarrow)
            narrow += triangle->getArea();
        total += triangle->getArea();
    }
    return total > 0 ? narrow / total : 1.0;
}

// Holes count in the length as well. The polygon must have an exterior ring;
// estimateWithoutTriangulation checks that before it calls.
double halfPerimeter(const Polygon* polygon)
{
    double length = polygon->getExteriorRing()->getLength();
    for (std::uint64_t i = 0; i < polygon->getInteriorRingsCount(); ++i)
        length += polygon->getInteriorRing(i)->getLength();
    return length * 0.5;
}

// The triangulation of the working polygon with its inside triangles
// flagged: through a triangle generator densified by the reference width
// when there is a positive one, else a triangulation of its own.
DelaunayTopology* triangulate(const Geometry* working, double refWidth, double densityScale,
                              TriangleGenerate& generate, std::unique_ptr<DelaunayTopology, TopologyRelease>& own)
{
    // The returned pointer is owned by generate in this branch and by own in the other, so the
    // caller must keep both alive as long as it uses the topology or its triangles.
    if (refWidth > 0) {
        generate.setDensityScale(-1);
        generate.setDensityThreshold(densityScale * refWidth);
        generate.addSourceGeometry(working, TriangleGenerate::kNoAttribute);
        generate.buildDelaunayTopo(false, true, false, kFlatTypeBits, true, true);
        return generate.getDelaunayTopology();
    }
    // The order matters: the topology is built from the added geometry, and the flags can only be
    // set on triangles that exist.
    own.reset(DelaunayTopology::create());
    own->addGeometry(working, -1, true, false);
    own->buildDelaunayTopology(Algorithm::Delaunay::DelaunayType_SplitSegmentsHull, false);
    own->setTriangleFlagInGeometry(working, true, false);
    own->setTinyFlatTriangleFlag(true, false, kFlatTypeBits, kFlatAngleTolerance, kFlatRatio);
    return own.get();
}

} // namespace

void GeometryWidth::GeometryDeleter::operator()(Geometry* geometry) const
{
    GeometryFactory::destoryGeometry(geometry);
}

GeometryWidth::GeometryWidth() = default;
GeometryWidth::~GeometryWidth() = default;

GeometryWidth* GeometryWidth::create()
{
    return new GeometryWidth();
}

// Accepts null, and clears the caller's pointer so that it does not dangle.
void GeometryWidth::destroy(GeometryWidth*& width)
{
    delete width;
    width = nullptr;
}

// Drops the polygon and both cached results; with these at 0 the next getter call computes again.
// The settings stay as they are.
void GeometryWidth::reset()
{
    m_workingPolygon.reset();
    m_polygonWidth = 0;
    m_maxWidth = 0;
}

void GeometryWidth::setValidScale(int /*scale*/)
{
    // At 0 the trimmed mean would divide by zero, below 0 read outside the
    // samples and above 1 sum an empty range.
    m_validScale = 1.0;
}

// Replaces the working polygon with a prepared copy and leaves the source unchanged. A null source
// is ignored and keeps the previous polygon. A negative tolerance turns its cleaning step off;
// with both negative the source is just cloned.
void GeometryWidth::setSourcePolygon(const Polygon* polygon)
{
    if (polygon == nullptr)
        return;
    GeometryHolder working;
    if (m_collinearAngleEpsilon >= 0) {
        // Collinear vertices go in two passes that differ in one switch, the second working on the
        // result of the first. If the first gives nothing, the working polygon ends up empty and
        // no width is computed.
        GeometryHolder first(LineStringSimplifier::simplifyThreePointAngle(
            polygon, m_collinearAngleEpsilon, false, true, false, false, kPrepareFuzzyTolerance,
            kPrepareIntersectionEpsilon));
        if (first)
            working.reset(LineStringSimplifier::simplifyThreePointAngle(first.get(), m_collinearAngleEpsilon, true,
                                                                        true, false, false, kPrepareFuzzyTolerance,
                                                                        kPrepareIntersectionEpsilon));
        // The cleaned geometry is made from the old one before the holder frees the old one, so
        // passing its pointer into the call is sound.
        if (working && m_redundancyVertexEpsilon >= 0)
            working.reset(
                GeometryAlgorithm::removeRedundancyVertex(working.get(), m_redundancyVertexEpsilon, true, true, false));
    } else if (m_redundancyVertexEpsilon >= 0) {
        working.reset(GeometryAlgorithm::removeRedundancyVertex(polygon, m_redundancyVertexEpsilon, true, true, false));
    } else {
        working.reset(polygon->clone());
    }
    const Polygon* single = asPolygon(working.get());
    // A triangle is left undensified: extra vertices would raise its 4 points, and
    // estimateWithoutTriangulation knows a triangle by that count.
    const bool triangle = single != nullptr && single->getInteriorRingsCount() == 0 && exteriorPointCount(single) == 4;
    if (working && !triangle) {
        // The step follows the polygon's own segments: a mean length of 8 gives a step of 4. If
        // densifying returns nothing, the polygon is kept without the extra vertices.
        const double mean = GeometryAlgorithm::cacMinLengthInGeometry(working.get(), 2);
        GeometryHolder dense(GeometryAlgorithm::densityGeometry(working.get(), kDensityStepShare * mean,
                                                                kDensityMinFactor, kDensityMaxFactor,
                                                                kDensityUnchangedStep));
        if (dense)
            working = std::move(dense);
    }
    // Ownership passes by release and reset because the local holder and the member use different
    // deleters.
    m_workingPolygon.reset(working.release());
}

// True means result is final; false means the polygon has to be triangulated, whatever result
// holds by then. Without a reference width, result must come in as 0, because it is written only
// when the box fits and the closing test reads it either way.
bool GeometryWidth::estimateWithoutTriangulation(double& result) const
{
    const Polygon* polygon = asPolygon(m_workingPolygon.get());
    if (polygon == nullptr || polygon->getExteriorRing() == nullptr)
        return false;
    const LinearRing* exterior = polygon->getExteriorRing();
    if (exterior->getPointsCount() == 4) {
        const Point& a = exterior->getPoint(0);
        const Point& b = exterior->getPoint(1);
        const Point& c = exterior->getPoint(2);
        if (m_refWidth == 0) {
            result = WidthStatistic::triangleWidth(a, b, c);
        } else {
            // The ring is closed, so the point at index 3 repeats the first and c to d is the
            // third side. One side within the reference width is enough to call the triangle
            // narrow.
            const Point& d = exterior->getPoint(3);
            result = distance(a, b) <= m_refWidth || distance(b, c) <= m_refWidth || distance(c, d) <= m_refWidth
                ? 1.0
                : 0.0;
        }
        return true;
    }
    const Geometries::Box box = Algorithm::MinBox(polygon);
    GeometryHolder boxPolygon(box.toPolygon());
    const Polygon* boxShape = asPolygon(boxPolygon.get());
    if (boxShape == nullptr || boxShape->getExteriorRing() == nullptr)
        return false;
    const LinearRing* boxRing = boxShape->getExteriorRing();
    // A closed rectangle has 5 points. With fewer the box has collapsed and its sides are not
    // used.
    const bool boxValid = boxRing->getPointsCount() > 4;
    double shortSide = 0;
    double longSide = 0;
    if (boxValid) {
        const double a = GeometryAlgorithm::cacPtDist(boxRing->getPoint(0), boxRing->getPoint(1), false);
        const double b = GeometryAlgorithm::cacPtDist(boxRing->getPoint(1), boxRing->getPoint(2), false);
        // The distances come without their root, so it is taken here, after the larger and the
        // smaller have been told apart.
        longSide = std::sqrt(std::max(a, b));
        shortSide = std::sqrt(std::min(a, b));
    }
    const double boxArea = boxShape->getAera();
    const double ratio = boxArea > 0 ? polygon->getAera() / boxArea : 0;
    if (m_refWidth == 0) {
        if (boxValid && ratio > kBoxLikeRatio) {
            const double h = halfPerimeter(polygon);
            // Only elongated shapes pass. A 10 by 2 rectangle has h = 12 and 20 > 12, so its width
            // is 2. A square of side 4 has h = 8, 8 > 8 fails, and it is triangulated. Holes
            // lengthen h and make passing harder.
            if (2 * longSide > h) {
                // Between the two ratios the box is a little too wide for the shape, so its short
                // side is averaged with the width the perimeter implies. A 10 by 2 box with ratio
                // 0.88 and h = 11.6 gives (2 + 1.6) / 2 = 1.8.
                result = shortSide;
                if (ratio < kBoxExactRatio)
                    result = (shortSide + (h - longSide)) / 2;
            }
        }
        return result > 0;
    }
    if (boxValid) {
        // If the whole box is no wider than the reference, the polygon inside it can't be either,
        // so the answer is final. A wider box settles nothing alone: a thin bent shape also has a
        // wide box, and unless it nearly fills the box it goes on to triangulation.
        result = m_refWidth >= shortSide ? 1.0 : 0.0;
        if (result > 0)
            return true;
    }
    // A box-like polygon wider than the reference is not narrow.
    return ratio > kBoxExactRatio;
}

// Each path past the estimate writes the width anew, so a value left by a failed estimate does not
// survive.
void GeometryWidth::calcPolygonWidth()
{
    if (!m_workingPolygon)
        return;
    if (estimateWithoutTriangulation(m_polygonWidth))
        return;
    TriangleGenerate generate;
    // Declared before the binary tree, so it is destroyed after it: the tree refers to triangles
    // that the generator or this holder owns.
    std::unique_ptr<DelaunayTopology, TopologyRelease> own;
    DelaunayTopology* topology = triangulate(m_workingPolygon.get(), m_refWidth, m_densityScale, generate, own);
    DelaunayBinaryTree binaryTree(topology);
    binaryTree.buildDelaunayBinaryTree();
    Tree* tree = binaryTree.getTriBinaryTree();
    // Branches stay only when statistics over all triangles are asked for together with a
    // reference width. The sampling for a mean width needs a strip without branchings.
    if (tree != nullptr && (!m_allTriangleStatistics || m_refWidth == 0))
        binaryTree.trimAllBranchNodes();
    // Fetched again so that the code below works on the tree as it stands after trimming.
    tree = binaryTree.getTriBinaryTree();
    if (m_refWidth != 0) {
        m_polygonWidth = narrowAreaRatio(tree, m_refWidth * m_refWidthScale) > m_validEpsilon ? 1.0 : 0.0;
        return;
    }
    if (m_style & kStyleAreaWeighted) {
        m_polygonWidth = areaWeightedWidth(tree);
        return;
    }
    if (tree == nullptr || tree->root == nullptr) {
        m_polygonWidth = 0;
        return;
    }
    const Node* root = tree->root;
    // A lone triangle has no links and collectSamples would take nothing from it, so it gets its
    // width from area and side.
    if (root->parent == nullptr && root->left == nullptr && root->right == nullptr) {
        m_polygonWidth = root->value != nullptr ? singleTriangleWidth(root->value) : 0;
        return;
    }
    m_polygonWidth
        = WidthStatistic::combineSamples(collectSamples(tree), m_style, m_validScale, m_eraseSizeEpsilon);
}

// Takes the largest local width among flagged triangles with two or three flagged neighbours. End
// triangles and isolated ones are left out, and without a qualifying triangle the result is 0. No
// tree is built here, so side branches count too.
void GeometryWidth::cacMaxWidth()
{
    if (!m_workingPolygon)
        return;
    if (estimateWithoutTriangulation(m_maxWidth))
        return;
    TriangleGenerate generate;
    std::unique_ptr<DelaunayTopology, TopologyRelease> own;
    DelaunayTopology* topology = triangulate(m_workingPolygon.get(), m_refWidth, m_densityScale, generate, own);
    double largest = 0;
    for (const TriTopoPolygon* triangle : topology->getFlagedTriTopoPolygons(true)) {
        const unsigned long long k = triangle->getFlagedNeighborPolygonSize(true);
        if (k == 2 || k == 3)
            largest = std::max(largest, WidthStatistic::localWidth(triangle));
    }
    m_maxWidth = largest;
}

// A result of 0 looks the same as not computed, so it is worked out again at each call. With a
// reference width the value is the 1.0 or 0.0 answer, not a length.
double GeometryWidth::getPolygonWidth()
{
    if (m_polygonWidth == 0)
        calcPolygonWidth();
    return m_polygonWidth;
}

double GeometryWidth::getMaxWidth()
{
    if (m_maxWidth == 0)
        cacMaxWidth();
    return m_maxWidth;
}

} // namespace CartoKernel
} // namespace Vel
