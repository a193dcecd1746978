/*
 * Steps shared by skeleton extraction: they prepare a triangulation's flags, walk it into lines,
 * and build, clean and collect line topologies. In prepareSpecialTriangles the triangles are
 * marked through type bits, sorted into lists by those bits, and some of the special first ones
 * are flagged again. That part works on lists sorted by triangle serial, and its membership tests
 * are right only while the lists stay sorted by the same TriangleOrder. The remaining functions
 * keep no state of their own and work on what the caller passes, handing out clones where a result
 * must outlive its source.
 */
#include "SkeletonShared.h"

#include <RefineKernel/PolygonAnalysis/RingShapeIdentify.h>

#include <Algorithm/geom/GeometryUtil.h>
#include <Algorithm/skeleton/DelaunayBinaryTree.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyParameters.h>
#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Algorithm/triangulate/TriTopoArc.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>
#include <CartoKernel/triangle/TriangleFilter.h>
#include <CartoKernel/triangle/TriangleGenerate.h>
#include <GeosBridge/GeometryPreparedAlgo.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/MultiLineString.h>
#include <Geometries/Polygon.h>

#include <algorithm>

namespace Vel {
namespace RefineKernel {
namespace SkeletonShared {

using Algorithm::TriTopoArc;
using Algorithm::TriTopoPolygon;
using Geometries::Geometry;
using Geometries::GeometryFactory;

namespace {

// The flat-sliver test of the extraction: the longest edge times 1.1 over
// the sum of the other two, the largest angle within 1e-4 rad of pi.
constexpr double kSliverAngleTolerance = 1e-4;
constexpr double kSliverFlatRatio = 1.1;
// Arguments of the long-edge step after the two angles: both angle tests,
// then the build arguments of the skeleton operators' triangulation.
constexpr unsigned char kLongEdgeAngleTests = 3;
// The one shape class the skeleton classes ask the ring identifier for.
constexpr unsigned char kRingShapeMode = 1;

// Orders by serial instead of address, so results do not change with where the triangles happen to
// be allocated. The order object is borrowed and must outlive the comparator.
struct TriangleIdentityLess {
    const CartoKernel::TriangleOrder* order;
    bool operator()(const TriTopoPolygon* a, const TriTopoPolygon* b) const
    {
        return order->serial(a) < order->serial(b);
    }
};

// Sorting puts repeats of a triangle side by side, which std::unique needs in order to remove
// them.
void sortTrianglesUnique(TriangleList& list, const CartoKernel::TriangleOrder& order)
{
    TriangleIdentityLess less{&order};
    std::sort(list.begin(), list.end(), less);
    list.erase(std::unique(list.begin(), list.end()), list.end());
}

// A binary search, so the list must have been sorted with this same order; an unsorted one gives
// wrong answers without failing.
bool inSortedTriangles(const TriangleList& sorted, const TriTopoPolygon* t, const CartoKernel::TriangleOrder& order)
{
    TriangleIdentityLess less{&order};
    auto it = std::lower_bound(sorted.begin(), sorted.end(), t, less);
    return it != sorted.end() && *it == t;
}

// The sorted list without the members of the sorted list removed.
void subtractTriangles(TriangleList& list, const TriangleList& removed, const CartoKernel::TriangleOrder& order)
{
    // Survivors are copied in their old sequence, so the list is still sorted afterwards and can
    // be searched again.
    TriangleList kept;
    kept.reserve(list.size());
    for (TriTopoPolygon* t : list) {
        if (!inSortedTriangles(removed, t, order))
            kept.push_back(t);
    }
    list.clear();
    for (TriTopoPolygon* t : kept)
        list.push_back(t);
}

TriangleList trianglePair(TriTopoPolygon* a, TriTopoPolygon* b)
{
    TriangleList pair;
    pair.push_back(a);
    pair.push_back(b);
    return pair;
}

// Null for no flagged neighbour as well as for several; index 0 names a definite triangle only
// when there is exactly one.
TriTopoPolygon* onlyFlaggedNeighbor(const TriTopoPolygon* t)
{
    if (t->getFlagedNeighborPolygonSize(true) != 1)
        return nullptr;
    return t->getFlagedNeighborPolygon(0, true);
}

// A special first triangle counts as part of the region by its type bit, even while its flag is
// off.
bool inSkeletonRegion(const TriTopoPolygon* t)
{
    return t && (t->getFlag() || (t->getType() & kTypeSpecialFirst) != 0);
}

// The special first triangles that a pair p0, p1 beside the neighbour
// triangle t hands to the restore list; false when t is skipped.
bool chooseFirstTrianglePair(const TriTopoPolygon* t, TriTopoPolygon* p0, TriTopoPolygon* p1, double tShapeLength,
                TriangleList& toRestore)
{
    TriTopoArc* e0 = findSharedTriArc(t, p0);
    TriTopoArc* e1 = findSharedTriArc(t, p1);
    // Each triangle must lie across its own edge of t, otherwise there are no two widths to
    // compare.
    if (!e0 || !e1 || e0 == e1)
        return false;
    const bool chosen0 = (p0->getType() & kTypeChosen) != 0;
    const bool chosen1 = (p1->getType() & kTypeChosen) != 0;
    // A triangle chosen by a caller overrides the comparison of widths, and both go back when both
    // were chosen.
    if (chosen0 || chosen1) {
        if (chosen0)
            toRestore.push_back(p0);
        if (chosen1)
            toRestore.push_back(p1);
        return true;
    }
    // The thinner side of the gap is closed: the widths are the boundary
    // edges where the gap's neighbours meet, else the gap's own edges.
    double g = e0->getArcLength();
    double h = e1->getArcLength();
    TriTopoPolygon* s0 = onlyFlaggedNeighbor(p0);
    TriTopoPolygon* s1 = onlyFlaggedNeighbor(p1);
    // When the two neighbours share an edge, each has one edge towards its gap triangle and one
    // towards the other neighbour, which leaves the third as the boundary edge. Both must be
    // found, so that a boundary edge is never compared with an inner one.
    if (s0 && s1 && findSharedTriArc(s0, s1)) {
        TriTopoArc* b0 = findBoundaryTriArc(s0, trianglePair(p0, s1));
        TriTopoArc* b1 = findBoundaryTriArc(s1, trianglePair(p1, s0));
        if (b0 && b1) {
            g = b0->getArcLength();
            h = b1->getArcLength();
        }
    }
    // Ties go to the second triangle in identity order.
    if (g > h) {
        toRestore.push_back(p0);
        if (tShapeLength > 0 && e1->getArcLength() > tShapeLength)
            toRestore.push_back(p1);
    } else {
        toRestore.push_back(p1);
        if (tShapeLength > 0 && e0->getArcLength() > tShapeLength)
            toRestore.push_back(p0);
    }
    return true;
}

} // namespace

// The result says whether t has neighbours at all, not whether one was found in a set. Both sets
// must be sorted. Matches are appended in identity order, which fixes which triangle of a pair
// comes first.
bool getNeighborsInSets(const TriangleList& first, const TriangleList& second, const TriTopoPolygon* t,
                        TriangleList& inFirst, TriangleList& inSecond, const CartoKernel::TriangleOrder& order)
{
    if (!t || t->getNeighborPolygonSize() == 0)
        return false;
    TriangleList neighbors;
    for (unsigned long long i = 0; i < t->getNeighborPolygonSize(); ++i) {
        if (TriTopoPolygon* n = t->getNeighborPolygon(i))
            neighbors.push_back(n);
    }
    if (neighbors.empty())
        return false;
    sortTrianglesUnique(neighbors, order);
    for (TriTopoPolygon* n : neighbors) {
        if (inSortedTriangles(first, n, order))
            inFirst.push_back(n);
        if (inSortedTriangles(second, n, order))
            inSecond.push_back(n);
    }
    return true;
}

TriTopoArc* findBoundaryTriArc(const TriTopoPolygon* triangle, const TriangleList& set)
{
    if (!triangle)
        return nullptr;
    TriTopoArc* candidate = nullptr;
    int candidates = 0;
    for (unsigned long long i = 0; i < 3; ++i) {
        TriTopoArc* arc = triangle->getArc(i);
        if (!arc)
            continue;
        bool inSet = false;
        for (const TriTopoPolygon* other : set)
            inSet = inSet || (other && other->containArc(arc));
        if (inSet)
            continue;
        // One side in the region makes a boundary edge, two sides an inner edge, none an edge
        // outside it.
        const int sides = (inSkeletonRegion(arc->getLeftPolygon()) ? 1 : 0) + (inSkeletonRegion(arc->getRightPolygon()) ? 1 : 0);
        if (sides == 1) {
            candidate = arc;
            ++candidates;
        }
    }
    // With two or three candidates the choice would be arbitrary, so the answer is null and the
    // caller falls back to other widths.
    return candidates == 1 ? candidate : nullptr;
}

// Decides for each neighbour triangle which first triangles beside it get their flag back.
// Restored ones leave first, and settled neighbours leave neighbors and lose their type bit. The
// kTypeSpecialFirst bit of a restored triangle stays set.
void restoreSpecialFirstTriangles(TriangleList& first, TriangleList& neighbors, TriangleList& restored,
                                  double tShapeLength, const CartoKernel::TriangleOrder& order)
{
    if (neighbors.empty() || first.empty())
        return;
    sortTrianglesUnique(first, order);
    sortTrianglesUnique(neighbors, order);
    sortTrianglesUnique(restored, order);
    TriangleList toRestore;
    TriangleList done;
    // The loop only collects. Flags and lists change after it, so each decision sees the same
    // state regardless of the order of visits.
    for (TriTopoPolygon* t : neighbors) {
        if (!t)
            continue;
        TriangleList around;
        TriangleList restoredAround;
        getNeighborsInSets(first, restored, t, around, restoredAround, order);
        if (around.size() == 1) {
            // A lone first triangle goes back when a caller chose it, or when
            // the triangulation itself flagged a first triangle beside t.
            if ((around[0]->getType() & kTypeChosen) != 0 || !restoredAround.empty())
                toRestore.push_back(around[0]);
        } else if (around.size() == 2) {
            // A skipped t does not reach done, so it keeps its type bit and its place in
            // neighbors.
            if (!chooseFirstTrianglePair(t, around[0], around[1], tShapeLength, toRestore))
                continue;
        } else {
            toRestore.insert(toRestore.end(), around.begin(), around.end());
        }
        // Also reached when nothing was restored for t, for instance with a lone first triangle
        // that meets neither condition.
        done.push_back(t);
    }
    // Leaves before done is applied: if no triangle goes back, the neighbours keep their marks
    // too.
    if (toRestore.empty())
        return;
    // One first triangle can be handed in by several neighbours; sorting removes the repeats and
    // makes the list searchable for subtractTriangles.
    sortTrianglesUnique(toRestore, order);
    sortTrianglesUnique(done, order);
    for (TriTopoPolygon* t : toRestore)
        t->setFlag(true);
    subtractTriangles(first, toRestore, order);
    for (TriTopoPolygon* t : done)
        t->setType(static_cast<unsigned char>(t->getType() & ~kTypeSpecialNeighbor));
    subtractTriangles(neighbors, done, order);
}

void markSpecialTriangles(Algorithm::DelaunayTopology& triangulation)
{
    triangulation.setTinyFlatTriangleFlag(true, false, 2, kSliverAngleTolerance, kSliverFlatRatio);
    triangulation.setNeighborSpecialFirstTriangle(true, true, kTypeSpecialFirst, kTypeSpecialNeighbor);
}

void sortSpecialTriangles(const Algorithm::DelaunayTopology& triangulation, bool collectRestored, TriangleList& first,
                          TriangleList& neighbors, TriangleList& restored)
{
    for (TriTopoPolygon* t : triangulation.getTriTopoPolygons()) {
        if (!t)
            continue;
        // Each triangle enters one list at most. A type with both the first and the neighbour bit
        // goes to first, and restored is filled only on request.
        const unsigned char type = t->getType();
        if (type & kTypeSpecialFirst)
            first.push_back(t);
        else if (type & kTypeSpecialNeighbor)
            neighbors.push_back(t);
        else if (collectRestored && (type & kTypeRestoredFirst))
            restored.push_back(t);
    }
}

// Marking has to come before sorting, which reads the type bits it sets. On return first holds the
// special first triangles that were not restored; the other two lists are dropped.
void prepareSpecialTriangles(Algorithm::DelaunayTopology& triangulation, bool collectRestored, double tShapeLength,
                             bool specialFirstWalk, TriangleList& first)
{
    markSpecialTriangles(triangulation);
    const unsigned char mode = triangulation.getTriangleSkeletonMode();
    // The bit is added by arithmetic, so the test is needed: adding it twice would carry into the
    // next bit.
    if (specialFirstWalk && !(mode & kSkeletonModeSpecialFirst))
        triangulation.setTriangleSkeletonMode(static_cast<unsigned char>(mode + kSkeletonModeSpecialFirst));
    TriangleList neighbors;
    TriangleList restored;
    sortSpecialTriangles(triangulation, collectRestored, first, neighbors, restored);
    CartoKernel::TriangleOrder order;
    // Serials are assigned over all triangles of the triangulation, since neighbours outside the
    // three lists are sorted as well.
    order.assign(triangulation.getTriTopoPolygons());
    restoreSpecialFirstTriangles(first, neighbors, restored, tShapeLength, order);
}

void extractTreeLines(Algorithm::DelaunayTopology& triangulation, GeometryList& lines)
{
    Algorithm::DelaunayBinaryTree tree;
    tree.setStartTriTopoPolygonMode(Algorithm::DelaunayBinaryTree::StartMode_Topmost);
    tree.setDelaunayTopology(&triangulation);
    tree.buildDelaunayBinaryTrees();
    for (const auto* root : tree.getTriBinaryTrees()) {
        if (!root)
            continue;
        if (Geometries::MultiLineString* walked = tree.extractSkeletonLinesByTree(root))
            lines.push_back(walked);
    }
}

// Applies only to a single source made of one polygon without holes; two parts or one interior
// ring give null. The lines belong to identify, which is reset on the next call, so the caller
// receives a clone.
Geometry* ringShapeSkeleton(CartoKernel::TriangleGenerate* generate, Algorithm::DelaunayTopology* triangulation,
                            RingShapeIdentify& identify)
{
    if (!generate)
        return nullptr;
    const GeometryList& sources = generate->getSourceGeometries();
    if (sources.size() != 1)
        return nullptr;
    Geometries::GeoVectorT<Geometry*> polygons;
    Algorithm::GeometryUtil::getPureGeometry(sources[0], Geometries::GeometryType_Polygon, polygons);
    if (polygons.size() != 1)
        return nullptr;
    auto* polygon = static_cast<Geometries::Polygon*>(polygons[0]);
    if (polygon->getInteriorRingsCount() != 0)
        return nullptr;
    identify.reset();
    identify.setLinearRing(polygon->getExteriorRing());
    identify.setDelaunayTopology(triangulation);
    if (identify.identify2(kRingShapeMode) == 0 || !identify.getSkeletonLines())
        return nullptr;
    return identify.getSkeletonLines()->clone();
}

void splitLongEdges(CartoKernel::TriangleGenerate* generate, double fuzzyTolerance)
{
    if (!generate)
        return;
    generate->processLongEdge(fuzzyTolerance, kLongEdgeLargestAngle, kLongEdgeSmallestAngle, kLongEdgeAngleTests,
                              false, true, false, 2, false, true);
}

// Each line gets its list index as FID and 0 as layer, so an arc can be traced back to lines[i]. A
// false linkArcStyle leaves the topology's present style alone.
void buildLineTopology(Algorithm::Topology& topology, const GeometryList& lines, double fuzzyTolerance,
                       double intersectionEpsilon, double redundancyVertexTolerance, bool linkArcStyle,
                       std::uint16_t steps)
{
    topology.setFuzzyTolerance(fuzzyTolerance);
    topology.setIntersectionEpsilon(intersectionEpsilon);
    topology.setRedundancyVertexTolerance(redundancyVertexTolerance);
    for (std::size_t i = 0; i < lines.size(); ++i)
        topology.addGeometry(lines[i], static_cast<int>(i), 0, 0, -1);
    if (linkArcStyle)
        topology.setLinkArcStyle(1);
    topology.dealNodeArcTopology(steps);
}

void cleanLineTopology(Algorithm::Topology& topology)
{
    topology.setLinkArcStyle(1);
    topology.normalize();
    topology.dealNodeArcTopology(Algorithm::kStepsArcCleanup);
}

Geometry* collectArcLines(Algorithm::Topology& topology)
{
    Geometries::GeoVectorT<Geometries::LineString*> clones;
    for (Algorithm::TopoArc* arc : topology.getTopoArcs()) {
        if (arc && arc->getLineString())
            clones.push_back(static_cast<Geometries::LineString*>(arc->getLineString()->clone()));
    }
    if (clones.empty())
        return nullptr;
    // The kind of result depends on the count: null for no lines, a plain line string for one, a
    // multi line string for more.
    if (clones.size() == 1)
        return clones[0];
    return GeometryFactory::createMultiLineString(clones, true);
}

// Takes ownership of fresh, which must be a different object, because the old result is destroyed
// first. A null fresh keeps the old result, so a failed step loses nothing.
void replaceResult(Geometry*& result, Geometry* fresh)
{
    if (!fresh)
        return;
    GeometryFactory::destoryGeometry(result);
    result = fresh;
}

// Either way the list ends up with an object of its own that destroyGeometries may free. Without
// takeOver the caller still owns the argument.
void addOwnedGeometry(GeometryList& list, Geometry* geometry, bool takeOver)
{
    if (!geometry)
        return;
    list.push_back(takeOver ? geometry : geometry->clone());
}

void destroyGeometries(GeometryList& list)
{
    for (Geometry* geometry : list)
        GeometryFactory::destoryGeometry(geometry);
    list.clear();
}

// Cuts long, thin triangles at the ends of the region. With edges 1, 5 and 5.2 and a ratioLimit of
// 4, 5.2 passes 4; with area 2, a neighbour of area 7 and an areaLimit of 3, 7 passes 6 and the
// flag goes. Flags change during the loop, so a triangle further down the list can become an end
// itself.
void unflagThinEndTriangles(const TriangleList& triangles, double ratioLimit, double areaLimit)
{
    for (TriTopoPolygon* t : triangles) {
        if (!t || !t->getFlag() || t->getFlagedNeighborPolygonSize(true) != 1)
            continue;
        double lengths[3] = {0.0, 0.0, 0.0};
        for (unsigned long long i = 0; i < 3; ++i) {
            if (const TriTopoArc* arc = t->getArc(i))
                lengths[i] = arc->getArcLength();
        }
        std::sort(lengths, lengths + 3);
        if (lengths[2] < ratioLimit * lengths[0])
            continue;
        const TriTopoPolygon* neighbor = t->getFlagedNeighborPolygon(0, true);
        if (neighbor && neighbor->getArea() >= areaLimit * t->getArea())
            t->setFlag(false);
    }
}

void markRestrictGeometryArcs(Algorithm::Topology* topology, const GeometryList& geometries)
{
    if (!topology)
        return;
    for (std::size_t i = 0; i < geometries.size(); ++i) {
        const Geometry* geometry = geometries[i];
        if (!geometry)
            continue;
        // The envelope search is only a coarse filter; the prepared test below decides. Geometries
        // with no arc nearby are spared the cost of preparing.
        Algorithm::AlgorithmVectorT<Algorithm::TopoArc*> arcs = topology->searchTopoArcs(geometry->getEnvelope());
        if (arcs.empty())
            continue;
        GeosBridge::PreparedGeometry* prepared = GeosBridge::GeometryPreparedAlgo::create(geometry);
        if (!prepared)
            continue;
        for (Algorithm::TopoArc* arc : arcs) {
            if (arc && arc->getLineString()
                && GeosBridge::GeometryPreparedAlgo::preparedintersects(prepared, arc->getLineString()))
                arc->setAttribute(static_cast<std::uint64_t>(i + 1));
        }
        GeosBridge::GeometryPreparedAlgo::destroy(prepared);
    }
}

} // namespace SkeletonShared
} // namespace RefineKernel
} // namespace Vel
