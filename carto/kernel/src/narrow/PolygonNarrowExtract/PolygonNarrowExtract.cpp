/*
 * Splits a polygon into the parts narrower than a width limit w and the rest, by sorting the
 * triangles of its densified triangulation into thin and wide. Tiny and long rectangular polygons
 * are decided whole; otherwise triangles with short edges are gathered into edge-connected groups,
 * adjustment passes move groups between the two lists, and the triangles of each list are united
 * into the result. The passes find where thin meets wide by a mark on the triangles, so stale
 * marks would mislead them. Groups are sets ordered by m_order, which must be filled from the
 * topology first.
 */
#include <CartoKernel/narrow/PolygonNarrowExtract.h>

#include <CartoKernel/triangle/TriangleGenerate.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/geom/MinBox.h>
#include <Algorithm/skeleton/PolygonSkeletonExtractor.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Algorithm/triangulate/TriTopoArc.h>
#include <Algorithm/triangulate/TriTopoNode.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>
#include <GeosBridge/GeometryAlgo.h>
#include <Geometries/Box.h>
#include <Geometries/GeometryDestroyer.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Polygon.h>

#include "InsideTriangles.h"
#include "RectangularShape.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace Vel {
namespace CartoKernel {

using Algorithm::DelaunayTopology;
using Algorithm::GeometryAlgorithm;
using Algorithm::PolygonSkeletonExtractor;
using Algorithm::Topology;
using Algorithm::TriTopoArc;
using Algorithm::TriTopoNode;
using Algorithm::TriTopoPolygon;
using InsideTriangles::isInside;
using Geometries::Geometry;
using Geometries::GeometryFactory;
using Geometries::LineString;
using Geometries::LinearRing;
using Geometries::MultiPolygon;
using Geometries::Point;
using Geometries::Polygon;

namespace {

// Almost entirely thin: small triangles hold more than this share.
constexpr double kThinWholeShare = 0.9;
// Densification to w / 2 through the generator's negative scale.
constexpr double kDensityScale = -1.0;
constexpr double kDensityShare = 0.5;
// Arguments of the build for the inside of one polygon.
constexpr unsigned char kFlatTypeBits = 2;
constexpr unsigned char kSkeletonMode = 8;
constexpr std::uint16_t kSkeletonTopologySteps = 255;
// Ratios of the adjustment table.
constexpr std::uint64_t kLittleCount = 5;
constexpr double kWidthRatio = 2.0;
constexpr double kNeckRatio = 1.5;

struct TopologyRelease {
    void operator()(DelaunayTopology* topology) const { DelaunayTopology::destroy(topology); }
};
typedef std::unique_ptr<Geometry, Geometries::GeometryDestroyer> GeometryHolder;

Point midpoint(const TriTopoArc* arc)
{
    return GeometryAlgorithm::cacPointOnLine(arc->getStartNode()->getPoint(), arc->getEndNode()->getPoint(), 0.5);
}

// Length of a skeleton line simplified with tolerance w / 2.
double simplifiedLength(const LineString* line, double width)
{
    // Callers compare the length with a limit, so a missing or empty line counts as 0 and passes
    // for short.
    if (line == nullptr || line->getPointsCount() == 0)
        return 0;
    GeometryAlgorithm::IndexVector kept;
    // The simplified line is held in kept as indices into the original. Dropping bends within w /
    // 2 keeps zigzags of the skeleton from inflating the length; a single kept index gives 0.
    GeometryAlgorithm::simplifyLines(width / 2, line, kept, GeometryAlgorithm::GeoALG_ZERO, true);
    double length = 0;
    for (std::size_t i = 1; i < kept.size(); ++i)
        length += GeometryAlgorithm::cacPtDist(line->getPoint(kept[i - 1]), line->getPoint(kept[i]), true);
    return length;
}

// Keeps the set's serial order, so topology copies and unions do not receive the triangles in an
// order that depends on their addresses.
TriangleList toList(const PolygonNarrowExtract::TriangleGroup& group)
{
    TriangleList list;
    list.reserve(group.size());
    for (TriTopoPolygon* triangle : group)
        list.push_back(triangle);
    return list;
}

} // namespace

void PolygonNarrowExtract::GeometryDeleter::operator()(const Geometry* geometry) const
{
    GeometryFactory::destoryGeometry(geometry);
}

void PolygonNarrowExtract::GeneratorDeleter::operator()(TriangleGenerate* generate) const
{
    if (generate != nullptr)
        generate->reset();
    TriangleGenerate::destroy(generate);
}

void PolygonNarrowExtract::TopologyDeleter::operator()(Topology* topology) const
{
    if (topology != nullptr)
        topology->clear(false);
    Topology::destroyTopology(topology);
}

PolygonNarrowExtract::PolygonNarrowExtract() : m_order(new TriangleOrder())
{
}

PolygonNarrowExtract::~PolygonNarrowExtract() = default;

PolygonNarrowExtract* PolygonNarrowExtract::create()
{
    return new PolygonNarrowExtract();
}

// Nulls the caller's pointer, so a second call on the same variable deletes null and does nothing.
void PolygonNarrowExtract::destroy(PolygonNarrowExtract*& extract)
{
    delete extract;
    extract = nullptr;
}

// With noCopy the object takes over the caller's polygon and frees it later; otherwise it keeps a
// clone and the caller keeps the original. Null just drops the current source.
void PolygonNarrowExtract::setSourcePolygon(Polygon* polygon, bool noCopy)
{
    m_sourcePolygon.reset();
    if (polygon != nullptr)
        m_sourcePolygon.reset(noCopy ? polygon : static_cast<Polygon*>(polygon->clone()));
}

void PolygonNarrowExtract::setSkeletonLine(Geometry* line, bool noCopy)
{
    m_skeletonLine.reset();
    if (line != nullptr)
        m_skeletonLine.reset(noCopy ? line : line->clone());
}

DelaunayTopology* PolygonNarrowExtract::getDelaunayTopology() const
{
    return m_triangleGenerate ? m_triangleGenerate->getDelaunayTopology() : nullptr;
}

// With keep the four geometries are let go without being freed, a cloned source included, so the
// caller must already hold the pointers to all of them or they leak.
void PolygonNarrowExtract::clearGeometry(bool keep)
{
    if (keep) {
        m_sourcePolygon.release();
        m_skeletonLine.release();
        m_widePart.release();
        m_thinPart.release();
        return;
    }
    m_sourcePolygon.reset();
    m_skeletonLine.reset();
    m_widePart.reset();
    m_thinPart.reset();
}

void PolygonNarrowExtract::reset(bool keep)
{
    clearGeometry(keep);
    if (m_triangleGenerate)
        m_triangleGenerate->reset();
    if (m_skeletonTopology)
        m_skeletonTopology->clear(false);
    // The order refers to triangles of the topology just reset, so it is emptied with it. Settings
    // such as the width limit keep their values for the next polygon.
    m_order->assign(TriangleList());
    m_thinAreaRatio = 0;
}

// The set's comparator points at m_order: a group must not outlive this object, nor may m_order be
// refilled while the group is in use.
PolygonNarrowExtract::TriangleGroup PolygonNarrowExtract::makeGroup() const
{
    return TriangleGroup(TriangleSerialLess{m_order.get()});
}

// Takes ownership of both geometries; null means that side has no part. Callers pass clones of the
// source, which stays owned by m_sourcePolygon.
void PolygonNarrowExtract::setResults(Geometry* wide, Geometry* thin)
{
    // Results of an earlier run that the caller did not detach are
    // released rather than lost.
    m_widePart.reset(wide);
    m_thinPart.reset(thin);
}

bool PolygonNarrowExtract::buildSkeletonLineTopology()
{
    if (!m_skeletonLine)
        return false;
    if (!m_skeletonTopology)
        m_skeletonTopology.reset(Topology::createTopology());
    m_skeletonTopology->setFuzzyTolerance(m_fuzzyTolerance);
    m_skeletonTopology->setIntersectionEpsilon(m_intersectionEpsilon);
    m_skeletonTopology->setRedundancyVertexTolerance(m_redundancyVertexTolerance);
    m_skeletonTopology->addGeometry(m_skeletonLine.get(), -1, -1, 0, -1);
    m_skeletonTopology->dealNodeArcTopology(kSkeletonTopologySteps);
    return true;
}

// ---- The run ------------------------------------------------------------------

bool PolygonNarrowExtract::split()
{
    // On false the results of an earlier run stay in place.
    if (!m_sourcePolygon)
        return false;
    const double w = m_widthEpsilon;
    const double area = GeometryAlgorithm::cacGeometryArea(m_sourcePolygon.get());
    // A polygon with less area than a square of side w is thin as a whole: with w = 10, an area of
    // 99 ends here and 100 goes on.
    if (area < w * w) {
        setResults(nullptr, m_sourcePolygon->clone());
        return true;
    }
    if (decideBeforeTriangulation())
        return true;
    return splitWithTriangle();
}

// A nearly rectangular polygon that is long against its perimeter is
// decided whole by the short side of its minimum box.
bool PolygonNarrowExtract::decideBeforeTriangulation()
{
    double shortSide = 0;
    if (!RectangularShape::longRectangleShortSide(m_sourcePolygon.get(), shortSide))
        return false;
    // A short side equal to the limit counts as thin: for w = 10, a side of 10 gives a thin part
    // and 10.1 a wide one.
    if (shortSide > m_widthEpsilon)
        setResults(m_sourcePolygon->clone(), nullptr);
    else
        setResults(nullptr, m_sourcePolygon->clone());
    return true;
}

bool PolygonNarrowExtract::buildTriangleTopology()
{
    if (!m_triangleGenerate)
        m_triangleGenerate.reset(new TriangleGenerate());
    // The generator is reused between runs. Resetting it ends the previous triangulation, so no
    // group or triangle pointer from an earlier run may be used after this.
    m_triangleGenerate->reset();
    m_triangleGenerate->setDensityScale(kDensityScale);
    m_triangleGenerate->setDensityThreshold(m_widthEpsilon * kDensityShare);
    m_triangleGenerate->setFlagInGeosSeedMethod(true);
    m_triangleGenerate->addSourceGeometry(m_sourcePolygon.get(), TriangleGenerate::kNoAttribute);
    m_triangleGenerate->buildDelaunayTopo(false, true, false, kFlatTypeBits, true, true);
    DelaunayTopology* topology = m_triangleGenerate->getDelaunayTopology();
    // The order is taken from all triangles, not only the inside ones, and has to be in place
    // before the first group is filled, since the groups sort by it.
    if (topology != nullptr)
        m_order->assign(topology->getTriTopoPolygons());
    return topology != nullptr;
}

bool PolygonNarrowExtract::splitWithTriangle()
{
    if (!m_sourcePolygon || !buildTriangleTopology())
        return false;
    const TriangleList all = getDelaunayTopology()->getFlagedTriTopoPolygons(true);
    // Also keeps the area share below from being a division by an empty total.
    if (all.empty())
        return false;

    TriangleList small;
    m_thinAreaRatio = cacSmallTriangles(all, small);
    // With 95 of 100 area units in small triangles the share is 0.95 and the whole polygon is
    // thin; with 85 the split goes on.
    if (m_thinAreaRatio > kThinWholeShare) {
        setResults(nullptr, m_sourcePolygon->clone());
        return true;
    }

    TriangleGroupList thin;
    groupSmallTriangles(small, thin);
    TriangleList wide;
    cacWideTriangles(all, small, wide);
    TriangleGroupList widePart;
    groupSmallTriangles(wide, widePart);

    if (!thin.empty() && !widePart.empty())
        runAdjustments(all, small, wide, thin, widePart);
    adjustShortWidePolygons(thin, widePart);

    std::vector<Polygon*> thinPolygons;
    cacNarrowPolygons(thin, thinPolygons);
    // An empty list can mean that there was no thin group or that no union gave a polygon; either
    // way the whole source, with its own outline, becomes the wide part.
    if (thinPolygons.empty()) {
        setResults(m_sourcePolygon->clone(), nullptr);
        return true;
    }
    Geometry* thinPart = nullptr;
    if (thinPolygons.size() == 1) {
        thinPart = thinPolygons.front();
    } else {
        Geometries::GeoVectorT<Polygon*> members;
        for (Polygon* polygon : thinPolygons)
            members.push_back(polygon);
        thinPart = GeometryFactory::createMultiPolygon(members, true);
    }
    // This call clears the wide part, so cacWidePolygons has to come after it. That method stores
    // nothing when no wide group is left, and the null set here then stands.
    setResults(nullptr, thinPart);
    cacWidePolygons(widePart);
    return true;
}

// The adjustment sequence: flag steps refresh the thin marks, regroup steps
// rebuild both group lists from their triangles.
void PolygonNarrowExtract::runAdjustments(const TriangleList& all, TriangleList& small, TriangleList& wide,
                                          TriangleGroupList& thin, TriangleGroupList& widePart)
{
    // The passes find borders by these marks but change only the lists, so the marks are renewed
    // before a pass that has to see earlier moves.
    auto flag = [&]() { flagSmallWideTriangles(thin, widePart); };
    // Passes that append whole groups leave touching groups as separate entries; rebuilding fuses
    // those joined by an edge, which changes the sizes, widths and boundaries the next round sees.
    auto regroup = [&]() { updateGroup(small, wide, thin, widePart); };
    // Each looped pass empties part of its giving list, so the loops end.
    if (m_thinToWidthAreaRatio > m_thinAreaRatio) {
        // Reached only when the thin share is below the configured ratio: with 0.3 set and a share
        // of 0.2, short necks go to the wide side before the other passes run.
        flag();
        while (adjustPartShortNeckTriangles(widePart, thin)) {
            regroup();
            flag();
        }
    }
    flag();
    adjustOneTriangleGroup(thin, widePart);
    // There is no marking in between: a triangle the first call moved still looks wide, but it has
    // left widePart, so the index built here does not contain it.
    adjustOneTriangleGroup(widePart, thin);
    flag();
    adjustLittleCountGroup(widePart, thin, kLittleCount);
    flag();
    adjustLittleCountGroup(thin, widePart, kLittleCount);
    flag();
    // Each move can leave larger groups with other neighbours, so the test is repeated on the
    // regrouped lists until a round moves nothing.
    while (adjustSmallWideTriangles(thin, widePart, kWidthRatio)) {
        regroup();
        flag();
    }
    flag();
    adjustConnerTriangles(thin, widePart, true, kWidthRatio);
    flag();
    while (adjustPartSmallNeckTriangles(widePart, thin, kNeckRatio)) {
        regroup();
        flag();
    }
    flag();
    adjustConnerTriangles(widePart, thin, false, kWidthRatio);
    flag();
    adjustThinShape(all, thin, widePart);
    regroup();
    flag();
    if (adjustSmallEndThinGroup(widePart, thin))
        regroup();
    flag();
    // This pass inserts thin dead ends directly into their hosts, so no regrouping has to follow.
    adjustConnerTriangles(widePart, thin, false, kWidthRatio);
}

double PolygonNarrowExtract::cacSmallTriangles(const TriangleList& all, TriangleList& small) const
{
    const double limit = kSmallEdgeFactor * m_widthEpsilon;
    double smallArea = 0;
    double allArea = 0;
    // A triangle is small when none of its edges is longer than the limit. The result is the small
    // triangles' share of the area, 0.25 for 30 out of 120; the list must not be empty.
    InsideTriangles::collectSmallTriangles(all, limit, small, smallArea, allArea);
    return smallArea / allArea;
}

// ---- Group operations ---------------------------------------------------------

bool PolygonNarrowExtract::groupSmallTriangles(const TriangleList& triangles, TriangleGroupList& groups) const
{
    if (triangles.empty())
        return false;
    std::unordered_map<const TriTopoPolygon*, std::size_t> position;
    position.reserve(triangles.size());
    std::vector<TriTopoPolygon*> members;
    members.reserve(triangles.size());
    // Null entries and repeats are skipped, so each index in members stands for one distinct
    // triangle, and position and sets use the same index.
    for (TriTopoPolygon* triangle : triangles)
        if (triangle != nullptr && position.emplace(triangle, members.size()).second)
            members.push_back(triangle);
    UnionFind sets(members.size());
    InsideTriangles::uniteNeighbours(members, position, sets);
    // One group per set, in the order of its lowest triangle.
    std::vector<std::size_t> groupOfRoot(members.size(), members.size());
    std::vector<std::pair<std::uint64_t, std::vector<TriTopoPolygon*> > > made;
    for (std::size_t i = 0; i < members.size(); ++i) {
        const std::size_t root = sets.find(i);
        if (groupOfRoot[root] == members.size()) {
            groupOfRoot[root] = made.size();
            made.emplace_back(m_order->serial(members[i]), std::vector<TriTopoPolygon*>());
        }
        auto& entry = made[groupOfRoot[root]];
        // Keyed by its lowest serial, a set with serials 7 and 3 gets key 3 and comes before one
        // that holds only 5. The group order then does not depend on the order of the input or on
        // which member became the root.
        entry.first = std::min(entry.first, m_order->serial(members[i]));
        entry.second.push_back(members[i]);
    }
    std::stable_sort(made.begin(), made.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    groups.reserve(groups.size() + made.size());
    for (auto& entry : made) {
        groups.push_back(makeGroup());
        groups.back().insert(entry.second.begin(), entry.second.end());
    }
    return true;
}

void PolygonNarrowExtract::cacWideTriangles(const TriangleList& all, const TriangleList& small, TriangleList& wide)
{
    // Equal sizes mean that all triangles are small, which holds because small is a subset of all
    // without repeats.
    if (small.size() == all.size())
        return;
    if (small.empty()) {
        wide = all;
        return;
    }
    std::unordered_map<const TriTopoPolygon*, bool> isSmall;
    isSmall.reserve(small.size());
    for (const TriTopoPolygon* triangle : small)
        isSmall.emplace(triangle, true);
    for (TriTopoPolygon* triangle : all)
        if (isSmall.find(triangle) == isSmall.end())
            wide.push_back(triangle);
}

void PolygonNarrowExtract::flagSmallWideTriangles(const TriangleGroupList& thin, const TriangleGroupList& wide)
{
    for (const TriangleGroup& group : thin)
        for (TriTopoPolygon* triangle : group)
            TriTopoPolygon::setBitFlag(triangle, kThinBit);
    for (const TriangleGroup& group : wide)
        for (TriTopoPolygon* triangle : group)
            TriTopoPolygon::clearBitFlag(triangle, kThinBit);
}

void PolygonNarrowExtract::updateGroup(TriangleList& small, TriangleList& wide, TriangleGroupList& thin,
                                       TriangleGroupList& widePart) const
{
    auto rebuild = [this](TriangleList& list, TriangleGroupList& groups) {
        list.clear();
        for (const TriangleGroup& group : groups)
            for (TriTopoPolygon* triangle : group)
                list.push_back(triangle);
        // The triangles are copied out first. Grouping appends to the list, so the old groups have
        // to be gone before it runs.
        groups.clear();
        groupSmallTriangles(list, groups);
    };
    rebuild(small, thin);
    rebuild(wide, widePart);
}

// Edges on the outline, or next to a triangle outside the polygon, do not count; only an edge
// between an inside thin and an inside wide triangle does.
bool PolygonNarrowExtract::isCrossArc(const TriTopoArc* arc)
{
    if (arc == nullptr)
        return false;
    const TriTopoPolygon* left = arc->getLeftPolygon();
    const TriTopoPolygon* right = arc->getRightPolygon();
    return isInside(left) && isInside(right)
        && TriTopoPolygon::isBitFlag(left, kThinBit) != TriTopoPolygon::isBitFlag(right, kThinBit);
}

// Reads the marks, not the lists, so the marks must match the group's side for the result to be
// its border with the other side. Triangles are added to boundary, so callers pass an empty set.
void PolygonNarrowExtract::cacOneGroupBoudary(const TriangleGroup& group, TriangleGroup& boundary)
{
    for (TriTopoPolygon* triangle : group)
        for (unsigned long long i = 0; i < 3; ++i)
            if (isCrossArc(triangle->getArc(i))) {
                boundary.insert(triangle);
                break;
            }
}

void PolygonNarrowExtract::collectCrossNeighbours(const TriTopoPolygon* triangle, TriangleList& neighbours)
{
    for (unsigned long long i = 0; i < 3; ++i) {
        TriTopoArc* arc = triangle->getArc(i);
        if (isCrossArc(arc))
            neighbours.push_back(arc->getLeftPolygon() == triangle ? arc->getRightPolygon() : arc->getLeftPolygon());
    }
}

void PolygonNarrowExtract::collectCrossArcs(const TriTopoPolygon* triangle, ArcList& arcs)
{
    for (unsigned long long i = 0; i < 3; ++i) {
        TriTopoArc* arc = triangle->getArc(i);
        if (isCrossArc(arc))
            arcs.push_back(arc);
    }
}

TriTopoArc* PolygonNarrowExtract::findSharedArc(const TriTopoPolygon* a, const TriTopoPolygon* b)
{
    if (a == nullptr || b == nullptr)
        return nullptr;
    for (unsigned long long i = 0; i < 3; ++i) {
        TriTopoArc* arc = a->getArc(i);
        if (arc != nullptr && b->containArc(arc))
            return arc;
    }
    return nullptr;
}

namespace {

double heightOver(const TriTopoPolygon* triangle, const TriTopoArc* arc)
{
    const TriTopoNode* opposite = triangle->getNodeNotOnArc(arc);
    if (opposite == nullptr)
        return 0;
    return GeometryAlgorithm::cacPtDistToLine(arc->getStartNode()->getPoint(), arc->getEndNode()->getPoint(),
                                              opposite->getPoint(), true, true, GeometryAlgorithm::GeoALG_ZERO);
}

} // namespace

double PolygonNarrowExtract::cacTriangleWidth(const TriTopoPolygon* triangle, unsigned long long insideNeighbours)
{
    if (triangle == nullptr || triangle->getArcsSize() < 3)
        return 0;
    if (insideNeighbours == 1) {
        const TriTopoArc* arcs[3] = {triangle->getArc(0), triangle->getArc(1), triangle->getArc(2)};
        // An end triangle is measured over its middle edge: lengths 3, 4 and 5 sort to 5, 4, 3,
        // and the height over 4 is 3.
        std::stable_sort(arcs, arcs + 3,
                         [](const TriTopoArc* a, const TriTopoArc* b) { return a->getArcLength() > b->getArcLength(); });
        return heightOver(triangle, arcs[1]);
    }
    if (insideNeighbours == 2) {
        const TriTopoPolygon* first = triangle->getFlagedNeighborPolygon(0, true);
        const TriTopoPolygon* second = triangle->getFlagedNeighborPolygon(1, true);
        for (unsigned long long i = 0; i < 3; ++i) {
            const TriTopoArc* arc = triangle->getArc(i);
            // The edge shared with neither inside neighbour lies on the polygon's outline; the
            // height over it is the breadth of the passage at this triangle.
            if (!(first != nullptr && first->containArc(arc)) && !(second != nullptr && second->containArc(arc)))
                return heightOver(triangle, arc);
        }
        return 0;
    }
    // A branching triangle takes its greatest height, the one over its shortest edge: 4 for edges
    // 3, 4 and 5.
    if (insideNeighbours == 3) {
        double widest = 0;
        for (unsigned long long i = 0; i < 3; ++i)
            widest = std::max(widest, heightOver(triangle, triangle->getArc(i)));
        return widest;
    }
    return 0;
}

// Weighted by area, so slivers hardly count: widths 2 and 5 with areas 1 and 3 give (2 + 15) / 4 =
// 4.25. Triangles without an inside neighbour are left out of both sums.
double PolygonNarrowExtract::cacGroupMeanWidth(const TriangleGroup& group)
{
    double weighted = 0;
    double area = 0;
    for (const TriTopoPolygon* triangle : group) {
        const unsigned long long neighbours = triangle->getFlagedNeighborPolygonSize(true);
        if (neighbours == 0)
            continue;
        weighted += cacTriangleWidth(triangle, neighbours) * triangle->getArea();
        area += triangle->getArea();
    }
    // 0 / 0 for a group without such triangles: every comparison fails.
    return weighted / area;
}

// An end triangle has one inside neighbour; its tip is the corner off the edge they share.
// adjustSmallEndThinGroup measures a stub's reach to these tips.
void PolygonNarrowExtract::collectGroupEndNodes(const TriangleGroup& group, NodeList& nodes)
{
    for (const TriTopoPolygon* triangle : group) {
        if (triangle->getFlagedNeighborPolygonSize(true) != 1)
            continue;
        const TriTopoArc* shared = findSharedArc(triangle, triangle->getFlagedNeighborPolygon(0, true));
        TriTopoNode* end = shared != nullptr ? triangle->getNodeNotOnArc(shared) : nullptr;
        if (end != nullptr)
            nodes.push_back(end);
    }
}

double PolygonNarrowExtract::cacMainSkeletonLineLength(const TriangleGroup& group) const
{
    if (group.empty())
        return 0;
    std::unique_ptr<DelaunayTopology, TopologyRelease> copy(DelaunayTopology::create());
    // The copy holds just the group's triangles, which confines the skeleton to the group and
    // leaves the mode of the shared topology untouched.
    DelaunayTopology::copyDelaunay(*copy, toList(group));
    copy->setTriangleSkeletonMode(kSkeletonMode);
    GeometryHolder line(PolygonSkeletonExtractor::extractMainSkeletonLine(copy.get(), false));
    return simplifiedLength(static_cast<const LineString*>(line.get()), m_widthEpsilon);
}

// The number of boundary triangles picks the line: none gives 0, one or two lead the skeleton by
// the middle of their first crossing edge, three or more use the group's main skeleton. It needs
// current marks.
double PolygonNarrowExtract::cacSkeletonLineLength(const TriangleGroup& group) const
{
    if (group.empty())
        return 0;
    TriangleGroup boundary = makeGroup();
    cacOneGroupBoudary(group, boundary);
    if (boundary.empty())
        return 0;
    if (boundary.size() >= 3)
        return cacMainSkeletonLineLength(group);
    ArcList arcs;
    auto it = boundary.begin();
    collectCrossArcs(*it, arcs);
    const TriTopoArc* first = arcs.empty() ? nullptr : arcs.front();
    const TriTopoArc* second = nullptr;
    if (boundary.size() == 2) {
        ArcList more;
        collectCrossArcs(*std::next(it), more);
        second = more.empty() ? nullptr : more.front();
    }
    if (first == nullptr && second == nullptr)
        return cacMainSkeletonLineLength(group);
    return skeletonLength(group, first, second);
}

// At least one of the two arcs must be given, since the midpoint reads its nodes. With both, the
// line is led by two midpoints; with one, by that midpoint alone.
double PolygonNarrowExtract::skeletonLength(const TriangleGroup& group, const TriTopoArc* first,
                                            const TriTopoArc* second) const
{
    std::unique_ptr<DelaunayTopology, TopologyRelease> copy(DelaunayTopology::create());
    DelaunayTopology::copyDelaunay(*copy, toList(group));
    copy->setTriangleSkeletonMode(kSkeletonMode);
    GeometryHolder line;
    if (first != nullptr && second != nullptr)
        line.reset(PolygonSkeletonExtractor::extractMainSkeletonDirectionLine(copy.get(), midpoint(first),
                                                                              midpoint(second), false));
    else
        line.reset(PolygonSkeletonExtractor::extractMainSkeletonDirectionLine(
            copy.get(), midpoint(first != nullptr ? first : second), false));
    return simplifiedLength(static_cast<const LineString*>(line.get()), m_widthEpsilon);
}

// ---- Results -------------------------------------------------------------------

void PolygonNarrowExtract::cacNarrowPolygons(const TriangleGroupList& thin, std::vector<Polygon*>& polygons) const
{
    // Each group is united separately, and a union that fails adds nothing. The polygons reach the
    // caller as raw pointers that it has to own.
    for (const TriangleGroup& group : thin) {
        GeometryHolder united(InsideTriangles::uniteTriangles(toList(group)));
        InsideTriangles::takeUnitedPolygons(united, polygons);
    }
}

void PolygonNarrowExtract::cacWidePolygons(const TriangleGroupList& wide)
{
    // All wide groups go into one union, unlike the thin ones, so the wide part can be a
    // multipolygon. The result is stored as it comes, null included if the union fails.
    TriangleGroup all = makeGroup();
    for (const TriangleGroup& group : wide)
        all.insert(group.begin(), group.end());
    if (all.empty())
        return;
    m_widePart.reset(InsideTriangles::uniteTriangles(toList(all)));
}

} // namespace CartoKernel
} // namespace Vel
