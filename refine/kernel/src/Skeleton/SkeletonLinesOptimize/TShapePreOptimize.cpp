// The triangulation pre-optimisation of T-shape dangles: before the
// optimiser extracts its lines, a temporary skeleton is extracted and the
// triangles of its short side branches (a small bulge of the outline) are
// unflagged one dangle at a time, so that the real extraction never makes
// them. Only the triangle marks and flags outlive a run.

#include <RefineKernel/Skeleton/SkeletonLinesOptimize.h>

#include <RefineKernel/Skeleton/SkeletonArcMeasures.h>
#include <RefineKernel/Skeleton/SkeletonDangleRoutines.h>

#include "../SkeletonNodeSpokes.h"
#include "../SkeletonShared.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/index/RTree.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/TopoUpdateInfo.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyParameters.h>
#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Algorithm/triangulate/TriTopoArc.h>
#include <Algorithm/triangulate/TriTopoNode.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>
#include <CartoKernel/arcedit/TopoArcDelete.h>
#include <GeosBridge/GeometryPreparedAlgo.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace Vel {
namespace RefineKernel {

namespace {

using Algorithm::GeometryAlgorithm;
using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Algorithm::TriTopoArc;
using Algorithm::TriTopoPolygon;
using CartoKernel::TopoArcDelete;
using Geometries::Geometry;
using Geometries::GeometryFactory;
using Geometries::LineString;
using Geometries::Point;
using namespace SkeletonNodeSpokes;

typedef Algorithm::AlgorithmVectorT<TopoArc*> TShapeArcList;
// Only membership and size are read, so the order of the set is free.
typedef std::set<TriTopoPolygon*> TShapeTriangleSet;

constexpr unsigned char kTShapeDangleType = 2;
constexpr std::uint64_t kTShapeRestrictPointDangle = 4;
constexpr std::uint64_t kModeScanStop = 1;
constexpr std::uint64_t kModeWidth = 2;
constexpr std::uint64_t kModeLengthOrWidth = 4;
constexpr std::uint64_t kModeJunctionStub = 8;
// Two branch angles this close count as a tie between their stubs.
constexpr double kStubAngleTie = 0.17;
// The end vertices of a line move this share of their end segment inwards.
constexpr double kShrinkRate = 0.1;

struct TShapeGeometryRelease {
    void operator()(Geometry* geometry) const { GeometryFactory::destoryGeometry(geometry); }
};
typedef std::unique_ptr<Geometry, TShapeGeometryRelease> TShapeOwnedGeometry;

struct TShapePreparedRelease {
    void operator()(GeosBridge::PreparedGeometry* prepared) const
    {
        GeosBridge::GeometryPreparedAlgo::destroy(prepared);
    }
};
typedef std::unique_ptr<GeosBridge::PreparedGeometry, TShapePreparedRelease> TShapeOwnedPrepared;

// The triangle as a polygon of its three corners.
TShapeOwnedGeometry tShapeTrianglePolygon(const TriTopoPolygon* t)
{
    if (!t || t->getNodesSize() != 3)
        return nullptr;
    Geometries::GeoVectorT<Point> corners;
    for (unsigned long long k = 0; k < 3; ++k)
        corners.push_back(t->getNode(k)->getPoint());
    corners.push_back(corners.front());
    return TShapeOwnedGeometry(GeometryFactory::createPolygon(GeometryFactory::createLinearRing(corners), true));
}

bool isTShapeDangle(const TopoArc* arc)
{
    return TopoArcDelete::getTopoArcType(arc) == kTShapeDangleType;
}

// The dangles of the list in order, each taken as the spoke at its free end
// (the dangle itself).
SkeletonArcLengthList collectTShapeCandidates(const TShapeArcList& arcs)
{
    SkeletonArcLengthList out;
    for (TopoArc* arc : arcs) {
        if (isTShapeDangle(arc))
            out.emplace_back(arc, 0.0);
    }
    return out;
}

void collectRestrictDangles(const TShapeArcList& arcs, RestrictDangleGroups& groups)
{
    for (TopoArc* arc : arcs) {
        if (!arc || arc->getAttribute() == 0)
            continue;
        if (spokeCount(arc->getStartNode()) == 1 || spokeCount(arc->getEndNode()) == 1)
            groups[arc->getAttribute()].insert(arc);
    }
}

void countGroupedArcs(const RestrictDangleGroups& groups, RestrictGroupCounts& counts)
{
    counts.clear();
    for (const auto& group : groups) {
        for (TopoArc* arc : group.second)
            ++counts[arc];
    }
}

void removeArcsFromGroups(const TShapeArcList& arcs, RestrictDangleGroups& groups)
{
    for (auto& group : groups) {
        for (TopoArc* arc : arcs)
            group.second.erase(arc);
    }
}

void unifyArcsAttribute(const TShapeArcList& arcs)
{
    std::uint64_t smallest = 0;
    for (const TopoArc* arc : arcs) {
        if (arc && arc->getAttribute() != 0 && (smallest == 0 || arc->getAttribute() < smallest))
            smallest = arc->getAttribute();
    }
    if (smallest == 0)
        return;
    for (TopoArc* arc : arcs) {
        if (arc)
            arc->setAttribute(smallest);
    }
}

// The arcs leave the groups, share one attribute when there are two or
// more, and join the groups again.
void regroupArcs(const TShapeArcList& arcs, RestrictDangleGroups& groups)
{
    removeArcsFromGroups(arcs, groups);
    if (arcs.size() >= 2)
        unifyArcsAttribute(arcs);
    collectRestrictDangles(arcs, groups);
}

// A sum of non-negative terms that knows when its order does not matter:
// when every term is a multiple of one power of two and the total stays
// below 2^52 of them, every partial sum in any order is a double, so the
// sum is exact and equals the one added term by term in any order.
class TShapeOrderFreeSum {
public:
    void add(double term)
    {
        m_sum += term;
        note(term);
    }
    void add(const TShapeOrderFreeSum& other)
    {
        m_sum += other.m_sum;
        m_exact = m_exact && other.m_exact;
        m_grid = std::min(m_grid, other.m_grid);
    }
    // Takes out a term that was added; the grid of the rest is no coarser.
    void remove(double term) { m_sum -= term; }
    double sum() const { return m_sum; }
    bool exact() const { return m_exact && (m_sum == 0.0 || m_sum <= std::ldexp(1.0, 52 + m_grid)); }

private:
    void note(double term)
    {
        if (!(term >= 0.0) || !std::isfinite(term)) {
            m_exact = false;
            return;
        }
        if (term == 0.0)
            return;
        int exponent = 0;
        const double mantissa = std::frexp(term, &exponent);
        std::uint64_t bits = static_cast<std::uint64_t>(std::ldexp(mantissa, 53));
        int low = exponent - 53;
        while ((bits & 1u) == 0) {
            bits >>= 1;
            ++low;
        }
        m_grid = std::min(m_grid, low);
    }

    double m_sum = 0.0;
    // The lowest set bit of the terms, as a power of two (none: very high).
    int m_grid = 1 << 20;
    bool m_exact = true;
};

// A chain through pseudo nodes kept by the removal loop: its arcs from one
// end node to the other with their line lengths, and their length sum.
struct TShapeKeptChain {
    std::deque<std::pair<TopoArc*, double>> links;
    const TopoNode* from = nullptr;
    const TopoNode* to = nullptr;
    TShapeOrderFreeSum lengths;

    void pushBack(TopoArc* arc)
    {
        const double length = arcLineLength(arc);
        links.emplace_back(arc, length);
        lengths.add(length);
    }
    void pushFront(TopoArc* arc, double length)
    {
        links.emplace_front(arc, length);
        lengths.add(length);
    }
    void pushBack(TopoArc* arc, double length)
    {
        links.emplace_back(arc, length);
        lengths.add(length);
    }
};

// A walk's chain as its callers read it: the arcs a fresh walk listed, or a
// kept chain read in place from one end. The length sums add in walk order
// unless the order cannot change them, so each equals the fresh walk's.
class TShapeChainRead {
public:
    bool empty() const { return size() == 0; }
    std::size_t size() const { return m_kept ? m_kept->links.size() : m_arcs.size(); }
    TopoArc* front() const { return at(0); }
    TopoArc* back() const { return at(size() - 1); }
    TopoArc* at(std::size_t k) const
    {
        if (!m_kept)
            return m_arcs[k];
        return (m_forward ? m_kept->links[k] : m_kept->links[m_kept->links.size() - 1 - k]).first;
    }
    // The fresh walk's list, to append to.
    TShapeArcList& arcs() { return m_arcs; }
    void readKept(const TShapeKeptChain& chain, bool forward)
    {
        m_kept = &chain;
        m_forward = forward;
    }
    // The line lengths summed in walk order.
    double lineLengths() const
    {
        if (!m_kept) {
            double sum = 0.0;
            for (const TopoArc* arc : m_arcs)
                sum += arcLineLength(arc);
            return sum;
        }
        if (m_kept->lengths.exact())
            return m_kept->lengths.sum();
        double sum = 0.0;
        const std::size_t n = m_kept->links.size();
        for (std::size_t k = 0; k < n; ++k)
            sum += lengthAt(k);
        return sum;
    }
    // cacWalkedChainLength of the chain.
    double walkedLength(const TopoNode* chainEnd, bool minus, const Algorithm::DelaunayTopology* triangulation,
                        double tolerance) const
    {
        if (!m_kept)
            return cacWalkedChainLength(m_arcs, chainEnd, minus, triangulation, tolerance);
        return cacWalkedChainLength(lineLengths(), back(), chainEnd, minus, triangulation, tolerance);
    }
    // cacDangleArcsLength of the chain (minus and straight set). The arcs
    // inside a kept chain have two-spoke nodes at both ends, where the
    // dangle length is the line length.
    double dangleLengths(const Algorithm::DelaunayTopology* triangulation, double tolerance) const
    {
        if (!m_kept)
            return cacDangleArcsLength(m_arcs, true, triangulation, tolerance, true);
        const std::size_t n = m_kept->links.size();
        const double first = cacDangleArcLength(front(), true, triangulation, tolerance, true);
        const double last = cacDangleArcLength(back(), true, triangulation, tolerance, true);
        TShapeOrderFreeSum inside = m_kept->lengths;
        inside.remove(lengthAt(0));
        inside.remove(lengthAt(n - 1));
        inside.add(first);
        inside.add(last);
        if (m_kept->lengths.exact() && inside.exact())
            return inside.sum();
        double sum = first;
        for (std::size_t k = 1; k + 1 < n; ++k)
            sum += lengthAt(k);
        return sum + last;
    }

private:
    double lengthAt(std::size_t k) const
    {
        return (m_forward ? m_kept->links[k] : m_kept->links[m_kept->links.size() - 1 - k]).second;
    }

    TShapeArcList m_arcs;
    const TShapeKeptChain* m_kept = nullptr;
    bool m_forward = true;
};

// The chain from the spoke away from the node; the node where it ends.
// walk(arc, node, chain) is TopoArcDelete::cacFalseLinkNode or a form of it
// that keeps its chains.
template <class Walk>
TopoNode* tShapeChainAway(TopoArc* spoke, const TopoNode* node, TShapeChainRead& chain, Walk walk)
{
    const TopoNode* far = spokeFarNode(spoke, node);
    if (far == node) {
        chain.arcs().push_back(spoke);
        return const_cast<TopoNode*>(node);
    }
    return walk(spoke, far, chain);
}

// TopoArcDelete::cacLinkDangleArcs through walk.
template <class Walk>
void tShapeLinkDangleArcs(TopoNode* node, const TopoArc* arc, TShapeArcList& out, Walk walk)
{
    if (!node)
        return;
    for (TopoArc* spoke : node->getArcSpokes()) {
        if (!spoke || spoke == arc)
            continue;
        TShapeChainRead chain;
        walk(spoke, spokeFarNode(spoke, node), chain);
        if (!chain.empty() && isTShapeDangle(chain.back()))
            out.push_back(chain.back());
    }
}

TopoNode* tShapeWalkAfresh(const TopoArc* arc, const TopoNode* node, TShapeChainRead& chain)
{
    return TopoArcDelete::cacFalseLinkNode(arc, node, chain.arcs());
}

void markTShapeRestrictPoints(Algorithm::Topology& topology, const std::vector<Point*>& points)
{
    for (const Point* point : points) {
        if (!point)
            continue;
        Geometries::Envelope box = point->getEnvelope();
        box.expandBy(topology.getFuzzyTolerance());
        Algorithm::AlgorithmVectorT<TopoNode*> nodes = topology.searchTopoNodes(box);
        if (nodes.size() != 1 || !nodes[0] || nodes[0]->getArcSpokes().size() != 1)
            continue;
        if (TopoArc* spoke = nodes[0]->getArcSpokes()[0])
            spoke->setAttribute(kTShapeRestrictPointDangle);
    }
}

void collectArcTriangles(const LineString* line, const Algorithm::DelaunayTopology* triangulation,
                         TShapeTriangleSet& open, TShapeTriangleSet& junctions)
{
    TShapeOwnedPrepared prepared(GeosBridge::GeometryPreparedAlgo::create(line));
    if (!prepared)
        return;
    for (TriTopoPolygon* t : triangulation->getTriTopoPolygons(line->getEnvelope())) {
        if (!t || !t->getFlag())
            continue;
        TShapeOwnedGeometry outline = tShapeTrianglePolygon(t);
        if (!outline || !GeosBridge::GeometryPreparedAlgo::preparedintersects(prepared.get(), outline.get()))
            continue;
        if (t->getFlagedNeighborPolygonSize(true) == 3)
            junctions.insert(t);
        else
            open.insert(t);
    }
}

double tShapeHeight(const Point& a, const Point& b, const Point& p)
{
    return GeometryAlgorithm::cacPtDistToLine(a, b, p, true, true, GeometryAlgorithm::GeoALG_ZERO);
}

} // namespace

bool hasJunctionNode(Algorithm::Topology* topology)
{
    if (!topology || topology->getTopoNodesSize() <= 1)
        return false;
    for (const TopoNode* node : topology->getTopoNodes()) {
        if (spokeCount(node) == 3)
            return true;
    }
    return false;
}

LineString* shrinkLineEnds(const LineString* line)
{
    if (!line || line->getPointsCount() < 2)
        return nullptr;
    LineString* copy = line->clone();
    if (line->isClosed())
        return copy;
    const std::size_t n = line->getPointsCount();
    copy->getPoint(0) = GeometryAlgorithm::cacPointOnLine(line->getPoint(0), line->getPoint(1), kShrinkRate);
    copy->getPoint(n - 1) =
        GeometryAlgorithm::cacPointOnLine(line->getPoint(n - 1), line->getPoint(n - 2), kShrinkRate);
    return copy;
}

TriTopoPolygon* findFlagedTriangle(const Geometry* geometry, const Algorithm::DelaunayTopology* triangulation)
{
    if (!geometry || !triangulation)
        return nullptr;
    TShapeOwnedPrepared prepared(GeosBridge::GeometryPreparedAlgo::create(geometry));
    if (!prepared)
        return nullptr;
    for (TriTopoPolygon* t : triangulation->getTriTopoPolygons(geometry->getEnvelope())) {
        if (!t || !t->getFlag())
            continue;
        TShapeOwnedGeometry outline = tShapeTrianglePolygon(t);
        if (outline && GeosBridge::GeometryPreparedAlgo::preparedintersects(prepared.get(), outline.get()))
            return t;
    }
    return nullptr;
}

namespace {

// unflagDangleTriangles, appending the triangles it unflagged.
bool unflagDangleTrianglesTraced(const TShapeArcList& arcs, Algorithm::DelaunayTopology* triangulation,
                                 std::vector<TriTopoPolygon*>* unflagged)
{
    if (!triangulation || arcs.empty())
        return false;
    TShapeTriangleSet open;
    TShapeTriangleSet junctions;
    for (const TopoArc* arc : arcs) {
        TShapeOwnedGeometry shrunk(arc ? shrinkLineEnds(arc->getLineString()) : nullptr);
        if (shrunk)
            collectArcTriangles(static_cast<const LineString*>(shrunk.get()), triangulation, open, junctions);
    }
    if (junctions.size() != 1)
        return false;
    for (TriTopoPolygon* t : open) {
        t->setFlag(false);
        if (unflagged)
            unflagged->push_back(t);
    }
    return true;
}

// What a junction width read: the nodes whose spokes it followed and the
// boxes of the triangles it looked at (their flags and their neighbours').
struct TShapeWidthTrace {
    std::vector<const TopoNode*> nodes;
    Geometries::Envelope triangles;
    bool any = false;
    void addTriangle(const TriTopoPolygon* t)
    {
        if (!t)
            return;
        if (any)
            triangles.expandToInclude(t->getEnvelope());
        else
            triangles = t->getEnvelope();
        any = true;
    }
};

} // namespace

bool unflagDangleTriangles(const TShapeArcList& arcs, Algorithm::DelaunayTopology* triangulation)
{
    return unflagDangleTrianglesTraced(arcs, triangulation, nullptr);
}

namespace {

double junctionWidthTraced(const Algorithm::DelaunayTopology* triangulation, const TopoArc* dangle,
                           TShapeWidthTrace* trace)
{
    if (!dangle || !triangulation || !isTShapeDangle(dangle))
        return 0.0;
    const TopoNode* n = TopoArcDelete::getNoDangleNode(dangle);
    if (trace)
        trace->nodes.push_back(n);
    if (!n || n == TopoArcDelete::getDangleNode(dangle) || spokeCount(n) == 1)
        return 0.0;
    if (spokeCount(n) == 2) {
        TShapeArcList chain;
        TopoArcDelete::getFalseDangleArc(const_cast<TopoArc*>(dangle), const_cast<TopoNode*>(n), chain);
        if (trace) {
            for (const TopoArc* arc : chain) {
                if (arc) {
                    trace->nodes.push_back(arc->getStartNode());
                    trace->nodes.push_back(arc->getEndNode());
                }
            }
        }
        if (chain.size() > 1 && chain.back()) {
            const TopoArc* last = chain.back();
            if (spokeCount(last->getStartNode()) == 3)
                n = last->getStartNode();
            else if (spokeCount(last->getEndNode()) == 3)
                n = last->getEndNode();
        }
    }
    double width = 0.0;
    bool recorded = false;
    for (const TopoArc* spoke : n->getArcSpokes()) {
        if (!spoke || spoke->getPointsCount() <= 2)
            continue;
        const bool atStart = spoke->getStartNode() == n;
        const std::size_t count = spoke->getPointsCount();
        const Point& v1 = spoke->getPoint(atStart ? 1 : count - 2);
        const Point& v2 = spoke->getPoint(atStart ? 2 : count - 3);
        TShapeOwnedGeometry middle(GeometryFactory::createPoint(cacMidPoint(v1, v2)));
        const TriTopoPolygon* t = findFlagedTriangle(middle.get(), triangulation);
        if (trace)
            trace->addTriangle(t);
        if (!t || t->getFlagedNeighborPolygonSize(true) != 2)
            continue;
        for (unsigned long long k = 0; k < 3; ++k) {
            const TriTopoArc* edge = t->getArc(k);
            if (!edge)
                continue;
            const TriTopoPolygon* left = edge->getLeftPolygon();
            const TriTopoPolygon* right = edge->getRightPolygon();
            if (left && left->getFlag() && right && right->getFlag())
                continue;
            for (unsigned long long c = 0; c < 3; ++c) {
                const Algorithm::TriTopoNode* corner = t->getNode(c);
                if (corner && corner != edge->getStartNode() && corner != edge->getEndNode()) {
                    width = std::max(width, tShapeHeight(edge->getStartNode()->getPoint(),
                                                         edge->getEndNode()->getPoint(), corner->getPoint()));
                    recorded = true;
                    break;
                }
            }
            break;
        }
    }
    if (recorded)
        return width;
    TShapeOwnedGeometry at(GeometryFactory::createPoint(n->getPoint()));
    const TriTopoPolygon* t = findFlagedTriangle(at.get(), triangulation);
    if (trace)
        trace->addTriangle(t);
    if (!t || t->getNodesSize() != 3)
        return 0.0;
    for (unsigned long long c = 0; c < 3; ++c) {
        width = std::max(width, tShapeHeight(t->getNode((c + 1) % 3)->getPoint(), t->getNode((c + 2) % 3)->getPoint(),
                                             t->getNode(c)->getPoint()));
    }
    return width;
}

} // namespace

double cacDangleJunctionWidth(const Algorithm::DelaunayTopology* triangulation, const TopoArc* dangle)
{
    return junctionWidthTraced(triangulation, dangle, nullptr);
}

bool isJunctionStubDangle(TopoNode* junction, SkeletonArcLengthList& shortBranches, SkeletonArcLengthList& longBranches,
                          const std::map<TopoArc*, TopoArc*, Algorithm::TopoSerialLess>& tips,
                          SkeletonArcLength& choice, const TopoArc* candidate)
{
    choice = SkeletonArcLength(nullptr, 0.0);
    std::stable_sort(longBranches.begin(), longBranches.end(),
                     [](const SkeletonArcLength& a, const SkeletonArcLength& b) { return a.second > b.second; });
    TopoArc* reference = longBranches.empty() ? nullptr : longBranches[0].first;
    if (spokeCount(junction) == 1 || shortBranches.empty())
        return false;
    if (shortBranches.size() > 1) {
        if (reference) {
            choice = selectShortDangleArc(shortBranches, reference, junction);
        } else {
            std::stable_sort(shortBranches.begin() + 1, shortBranches.end(),
                             [](const SkeletonArcLength& a, const SkeletonArcLength& b) {
                                 return a.second < b.second;
                             });
            if (shortBranches.size() != 3) {
                choice = shortBranches[0];
            } else {
                std::vector<std::pair<std::size_t, double>> records;
                for (std::size_t d = 0; d < 3; ++d) {
                    const Point& a = tipAt(shortBranches[(d + 1) % 3].first, junction);
                    const Point& b = tipAt(shortBranches[d].first, junction);
                    records.emplace_back(d, angleAt(junction->getPoint(), a, b));
                }
                std::stable_sort(records.begin(), records.end(),
                                 [](const std::pair<std::size_t, double>& x, const std::pair<std::size_t, double>& y) {
                                     return x.second > y.second;
                                 });
                std::size_t stub = (records[0].first + 2) % 3;
                const std::size_t second = (records[1].first + 2) % 3;
                if (records[0].second - records[1].second < kStubAngleTie &&
                    arcLineLength(shortBranches[second].first) < arcLineLength(shortBranches[stub].first))
                    stub = second;
                choice = shortBranches[stub];
            }
        }
    } else {
        choice = shortBranches[0];
    }
    auto mapped = tips.find(choice.first);
    if (mapped != tips.end())
        choice.first = mapped->second;
    return choice.first && choice.first == candidate;
}

namespace {

// The kept entries each reading node names, as (arc, generation) pairs:
// an entry listed under a node is dropped when a removal touches the node
// if it is still the entry of that generation, so that a removal costs the
// entries its nodes name instead of a pass over every entry.
typedef std::unordered_map<const TopoNode*, std::vector<std::pair<const TopoArc*, std::uint64_t>>>
    TShapeReadersByNode;

typedef std::set<const TopoNode*> TShapeNodeSet;

// Junction widths kept between the rounds of one removal, each with what it
// read; an entry is dropped when a removal touches what it read.
struct TShapeWidthEntry {
    double width;
    TShapeWidthTrace trace;
    std::uint64_t generation;
};

class TShapeWidthCache {
public:
    const TShapeWidthEntry* find(const TopoArc* arc) const
    {
        auto known = m_entries.find(arc);
        return known == m_entries.end() ? nullptr : &known->second;
    }
    void add(const TopoArc* arc, double width, const TShapeWidthTrace& trace)
    {
        const std::uint64_t generation = ++m_generation;
        if (!m_entries.emplace(arc, TShapeWidthEntry{width, trace, generation}).second)
            return;
        for (const TopoNode* node : trace.nodes)
            m_readers[node].emplace_back(arc, generation);
        if (trace.any) {
            const Algorithm::RTreeRect box = rectOf(trace.triangles);
            m_boxes.insertRect(box.m_min, box.m_max, generation);
            m_boxed.emplace(generation, arc);
        }
    }
    // Drops the entries of the removed arcs, those that read a touched node
    // and those whose triangles meet a triangle the removal unflagged.
    // The arcs whose entries went are added to `dropped`.
    void dropTouched(const TShapeArcList& removed, const TShapeNodeSet& nodes,
                     const std::vector<TriTopoPolygon*>& unflagged, std::vector<const TopoArc*>& dropped)
    {
        m_dropped = &dropped;
        for (const TopoArc* arc : removed)
            erase(arc);
        for (const TopoNode* node : nodes) {
            auto readers = m_readers.find(node);
            if (readers == m_readers.end())
                continue;
            const std::vector<std::pair<const TopoArc*, std::uint64_t>> listed = std::move(readers->second);
            m_readers.erase(readers);
            for (const auto& reader : listed)
                eraseGeneration(reader.first, reader.second);
        }
        std::vector<std::uint64_t> hits;
        for (const TriTopoPolygon* t : unflagged) {
            const Algorithm::RTreeRect box = rectOf(t->getEnvelope());
            m_boxes.searchRect(box.m_min, box.m_max, hits);
        }
        for (std::uint64_t generation : hits) {
            auto boxed = m_boxed.find(generation);
            if (boxed != m_boxed.end())
                eraseGeneration(boxed->second, generation);
        }
        m_dropped = nullptr;
    }

private:
    static Algorithm::RTreeRect rectOf(const Geometries::Envelope& box)
    {
        return Algorithm::RTreeRect{{box.getMinX(), box.getMinY()}, {box.getMaxX(), box.getMaxY()}};
    }
    void eraseGeneration(const TopoArc* arc, std::uint64_t generation)
    {
        auto known = m_entries.find(arc);
        if (known != m_entries.end() && known->second.generation == generation)
            erase(arc);
    }
    void erase(const TopoArc* arc)
    {
        auto known = m_entries.find(arc);
        if (known == m_entries.end())
            return;
        if (known->second.trace.any) {
            const Algorithm::RTreeRect box = rectOf(known->second.trace.triangles);
            m_boxes.removeRect(box.m_min, box.m_max, known->second.generation);
            m_boxed.erase(known->second.generation);
        }
        if (m_dropped)
            m_dropped->push_back(arc);
        m_entries.erase(known);
    }

    std::unordered_map<const TopoArc*, TShapeWidthEntry> m_entries;
    TShapeReadersByNode m_readers;
    Algorithm::RTree<std::uint64_t> m_boxes;
    std::unordered_map<std::uint64_t, const TopoArc*> m_boxed;
    std::uint64_t m_generation = 0;
    std::vector<const TopoArc*>* m_dropped = nullptr;
};

// The end nodes of the arcs, read before a removal unlinks them.
TShapeNodeSet tShapeEndNodes(const TShapeArcList& arcs)
{
    TShapeNodeSet nodes;
    for (const TopoArc* arc : arcs) {
        if (arc) {
            nodes.insert(arc->getStartNode());
            nodes.insert(arc->getEndNode());
        }
    }
    nodes.erase(nullptr);
    return nodes;
}

// Measures kept per arc with the nodes whose spokes they read.
class TShapeNodeValues {
public:
    const double* find(const TopoArc* arc) const
    {
        auto known = m_entries.find(arc);
        return known == m_entries.end() ? nullptr : &known->second.value;
    }
    void add(const TopoArc* arc, double value, const std::vector<const TopoNode*>& nodes)
    {
        const std::uint64_t generation = ++m_generation;
        if (!m_entries.emplace(arc, Entry{value, generation}).second)
            return;
        for (const TopoNode* node : nodes)
            m_readers[node].emplace_back(arc, generation);
    }
    // The arcs whose values went are added to `dropped`.
    void dropTouched(const TShapeArcList& removed, const TShapeNodeSet& nodes,
                     std::unordered_set<const TopoArc*>& dropped)
    {
        for (const TopoArc* arc : removed) {
            if (m_entries.erase(arc) != 0)
                dropped.insert(arc);
        }
        for (const TopoNode* node : nodes) {
            auto readers = m_readers.find(node);
            if (readers == m_readers.end())
                continue;
            for (const auto& reader : readers->second) {
                auto known = m_entries.find(reader.first);
                if (known != m_entries.end() && known->second.generation == reader.second) {
                    m_entries.erase(known);
                    dropped.insert(reader.first);
                }
            }
            m_readers.erase(readers);
        }
    }

private:
    struct Entry {
        double value;
        std::uint64_t generation;
    };
    std::unordered_map<const TopoArc*, Entry> m_entries;
    TShapeReadersByNode m_readers;
    std::uint64_t m_generation = 0;
};

// The nodes of three spokes, counted once and kept by each removal from the
// spokes of its end nodes before and after it: the removal loop asks after
// every removal whether one is left.
class TShapeJunctionTally {
public:
    explicit TShapeJunctionTally(Algorithm::Topology& topology)
        : m_topology(topology)
    {
        for (const TopoNode* node : topology.getTopoNodes())
            m_junctions += spokeCount(node) == 3 ? 1 : 0;
    }
    // Before the removal of the arcs: the end nodes leave the count, and
    // each keeps the spokes the removal leaves it (none: the node goes).
    void beforeRemoval(const TShapeNodeSet& ends, const TShapeArcList& removal)
    {
        m_left.clear();
        const std::unordered_set<const TopoArc*> removed(removal.begin(), removal.end());
        for (const TopoNode* node : ends) {
            std::size_t kept = 0;
            for (const TopoArc* spoke : node->getArcSpokes())
                kept += removed.count(spoke) == 0 ? 1 : 0;
            m_junctions -= spokeCount(node) == 3 ? 1 : 0;
            if (kept != 0)
                m_left.push_back(node);
        }
    }
    // After it: the end nodes left count again.
    void afterRemoval()
    {
        for (const TopoNode* node : m_left)
            m_junctions += spokeCount(node) == 3 ? 1 : 0;
        m_left.clear();
    }
    // hasJunctionNode of the topology.
    bool any() const { return m_topology.getTopoNodesSize() > 1 && m_junctions > 0; }

private:
    Algorithm::Topology& m_topology;
    std::size_t m_junctions = 0;
    std::vector<const TopoNode*> m_left;
};

// The chains through pseudo nodes that the removal loop walks again and
// again, kept between removals as their arcs from one end to the other. A
// removal changes spokes only at the end nodes of the arcs it removes: the
// chains ending there are taken out before it, and after it a node left
// with two spokes joins the two chains meeting there into one, while a
// chain whose ends keep some other count of spokes goes back unchanged.
// Only chains of two arcs or more between two distinct nodes that are no
// pseudo nodes, without closed arcs, are kept: any other walk is done
// afresh, so each answer is the walk's own. A walk reads a kept chain in
// place, and a join adds the shorter chain's arcs to the longer one's ends,
// so that a removal costs the arcs it takes and the shorter sides of its
// joins rather than the length of every chain it touches.
class TShapeChainMemo {
public:
    // TopoArcDelete::cacFalseLinkNode(arc, node, out).
    TopoNode* walk(const TopoArc* arc, const TopoNode* node, TShapeChainRead& out)
    {
        if (!arc || !node || arc->getStartNode() == arc->getEndNode() ||
            (arc->getStartNode() != node && arc->getEndNode() != node))
            return TopoArcDelete::cacFalseLinkNode(arc, node, out.arcs());
        const TopoNode* from = spokeFarNode(arc, node);
        auto known = m_ends.find(EndKey(arc, from));
        if (known != m_ends.end()) {
            const TShapeKeptChain& chain = m_chains.at(known->second);
            const bool forward = chain.from == from;
            out.readKept(chain, forward);
            return const_cast<TopoNode*>(forward ? chain.to : chain.from);
        }
        TShapeArcList& arcs = out.arcs();
        const std::size_t before = arcs.size();
        TopoNode* end = TopoArcDelete::cacFalseLinkNode(arc, node, arcs);
        if (arcs.size() - before >= 2) {
            TShapeKeptChain chain;
            for (std::size_t k = before; k < arcs.size(); ++k)
                chain.pushBack(arcs[k]);
            chain.from = from;
            chain.to = end;
            if (isWalked(chain))
                keep(std::move(chain));
        }
        return end;
    }
    // Before the removal of the arcs whose end nodes are `ends`.
    void beforeRemoval(const TShapeNodeSet& ends, const TShapeArcList& removal)
    {
        m_taken.clear();
        m_left.clear();
        m_removalSize = removal.size();
        const std::unordered_set<const TopoArc*> removed(removal.begin(), removal.end());
        for (const TopoNode* node : ends) {
            auto held = m_atNode.find(node);
            if (held != m_atNode.end()) {
                for (std::uint64_t id : held->second) {
                    auto chain = m_chains.find(id);
                    if (chain == m_chains.end())
                        continue;
                    m_taken.push_back(std::move(chain->second));
                    forget(id, m_taken.back());
                }
                m_atNode.erase(node);
            }
            for (const TopoArc* spoke : node->getArcSpokes()) {
                if (removed.count(spoke) == 0) {
                    m_left.push_back(node);
                    break;
                }
            }
        }
    }
    // After it, with the arcs it removed. A removal takes whole chains, so
    // a chain whose end arcs stay keeps every arc and every pseudo node
    // inside it: only its ends and the nodes it is joined at are checked.
    void afterRemoval(const TShapeArcList& removedArcs)
    {
        if (removedArcs.size() != m_removalSize) {
            // A removal that took more than the arcs it was given: no
            // chain is trusted.
            m_chains.clear();
            m_ends.clear();
            m_atNode.clear();
            m_taken.clear();
            return;
        }
        const std::unordered_set<const TopoArc*> removed(removedArcs.begin(), removedArcs.end());
        std::vector<TShapeKeptChain> kept;
        for (TShapeKeptChain& chain : m_taken) {
            if (removed.count(chain.links.front().first) == 0 && removed.count(chain.links.back().first) == 0)
                kept.push_back(std::move(chain));
        }
        m_taken.clear();
        std::unordered_map<EndKey, std::size_t, EndKeyHash> keptEnds;
        for (std::size_t k = 0; k < kept.size(); ++k) {
            keptEnds.emplace(EndKey(kept[k].links.front().first, kept[k].from), k);
            keptEnds.emplace(EndKey(kept[k].links.back().first, kept[k].to), k);
        }
        std::vector<bool> used(kept.size(), false);
        // The kept chain, or a single arc held in `single`, that leaves the
        // node by the spoke.
        auto away = [&](TopoArc* spoke, const TopoNode* node, TShapeKeptChain& single) -> TShapeKeptChain* {
            auto known = keptEnds.find(EndKey(spoke, node));
            if (known != keptEnds.end() && !used[known->second]) {
                used[known->second] = true;
                return &kept[known->second];
            }
            if (spoke->getStartNode() == spoke->getEndNode() || spokeCount(spokeFarNode(spoke, node)) == 2)
                return nullptr;
            single = TShapeKeptChain();
            single.pushBack(spoke);
            single.from = node;
            single.to = spokeFarNode(spoke, node);
            return &single;
        };
        for (const TopoNode* node : m_left) {
            if (spokeCount(node) != 2)
                continue;
            TopoArc* first = node->getArcSpokes()[0];
            TopoArc* second = node->getArcSpokes()[1];
            if (!first || !second || first == second)
                continue;
            TShapeKeptChain singleA;
            TShapeKeptChain singleB;
            TShapeKeptChain* a = away(first, node, singleA);
            if (!a)
                continue;
            TShapeKeptChain* b = away(second, node, singleB);
            if (!b)
                continue;
            const TopoNode* farA = farEnd(*a, node);
            const TopoNode* farB = farEnd(*b, node);
            if (!farA || !farB || farA == farB || spokeCount(farA) == 2 || spokeCount(farB) == 2)
                continue;
            TShapeKeptChain* big = a->links.size() >= b->links.size() ? a : b;
            TShapeKeptChain* small = big == a ? b : a;
            joinAt(*big, *small, node);
            keep(std::move(*big));
        }
        for (std::size_t k = 0; k < kept.size(); ++k) {
            if (!used[k] && endsKept(kept[k]))
                keep(std::move(kept[k]));
        }
        m_left.clear();
    }

private:
    typedef std::pair<const TopoArc*, const TopoNode*> EndKey;
    struct EndKeyHash {
        std::size_t operator()(const EndKey& key) const
        {
            return std::hash<const void*>()(key.first) * 31u ^ std::hash<const void*>()(key.second);
        }
    };

    static const TopoNode* farEnd(const TShapeKeptChain& chain, const TopoNode* node)
    {
        return chain.from == node ? chain.to : chain.from;
    }
    // Adds the arcs of `small`, from the node out, to the end of `big` at
    // the node.
    static void joinAt(TShapeKeptChain& big, const TShapeKeptChain& small, const TopoNode* node)
    {
        const bool outward = small.from == node;
        const std::size_t n = small.links.size();
        const bool atBack = big.to == node;
        for (std::size_t k = 0; k < n; ++k) {
            const std::pair<TopoArc*, double>& link = small.links[outward ? k : n - 1 - k];
            if (atBack)
                big.pushBack(link.first, link.second);
            else
                big.pushFront(link.first, link.second);
        }
        (atBack ? big.to : big.from) = farEnd(small, node);
    }
    // Two distinct ends that are no pseudo nodes.
    static bool endsKept(const TShapeKeptChain& chain)
    {
        return chain.links.size() >= 2 && chain.from && chain.to && chain.from != chain.to &&
               spokeCount(chain.from) != 2 && spokeCount(chain.to) != 2;
    }
    // Those ends and the arcs joined node to node through pseudo nodes
    // only, as the walk would give them today.
    static bool isWalked(const TShapeKeptChain& chain)
    {
        if (!endsKept(chain))
            return false;
        const TopoNode* at = chain.from;
        for (std::size_t k = 0; k < chain.links.size(); ++k) {
            const TopoArc* arc = chain.links[k].first;
            if (!arc || arc->getStartNode() == arc->getEndNode() ||
                (arc->getStartNode() != at && arc->getEndNode() != at))
                return false;
            at = spokeFarNode(arc, at);
            if (k + 1 < chain.links.size() && spokeCount(at) != 2)
                return false;
        }
        return at == chain.to;
    }
    void keep(TShapeKeptChain chain)
    {
        const EndKey first(chain.links.front().first, chain.from);
        const EndKey last(chain.links.back().first, chain.to);
        if (m_ends.count(first) != 0 || m_ends.count(last) != 0)
            return;
        const std::uint64_t id = ++m_next;
        m_ends.emplace(first, id);
        m_ends.emplace(last, id);
        m_atNode[chain.from].push_back(id);
        m_atNode[chain.to].push_back(id);
        m_chains.emplace(id, std::move(chain));
    }
    void forget(std::uint64_t id, const TShapeKeptChain& chain)
    {
        m_ends.erase(EndKey(chain.links.front().first, chain.from));
        m_ends.erase(EndKey(chain.links.back().first, chain.to));
        m_chains.erase(id);
    }

    std::unordered_map<std::uint64_t, TShapeKeptChain> m_chains;
    std::unordered_map<EndKey, std::uint64_t, EndKeyHash> m_ends;
    // The chains by their end nodes; an id whose chain went is passed over.
    std::unordered_map<const TopoNode*, std::vector<std::uint64_t>> m_atNode;
    std::vector<TShapeKeptChain> m_taken;
    std::vector<const TopoNode*> m_left;
    std::size_t m_removalSize = 0;
    std::uint64_t m_next = 0;
};

// The verdict of one candidate: Skip and Fail go on to the next candidate
// (a Fail after the junction-stub test, whose choice the selection falls
// back on), Pass takes it and Stop ends the scan.
enum class TShapeVerdict { Unknown, Skip, Fail, Pass, Stop };

// What a verdict read: the nodes whose spokes it followed and the arcs
// whose length, width or protection it took.
struct TShapeVerdictReads {
    std::vector<const TopoNode*> nodes;
    std::vector<const TopoArc*> arcs;
    void addArcNodes(const TopoArc* arc)
    {
        if (arc) {
            nodes.push_back(arc->getStartNode());
            nodes.push_back(arc->getEndNode());
        }
    }
    // The end arcs' nodes of a chain walked through pseudo nodes: a removal
    // that takes an arc of the chain takes the whole chain it lies in, end
    // nodes included, so they stand for the nodes inside it.
    void addChainNodes(const TShapeChainRead& chain)
    {
        if (chain.empty())
            return;
        addArcNodes(chain.front());
        if (chain.size() > 1)
            addArcNodes(chain.back());
    }
};

// The candidates of the removal loop in the order a stable sort by
// (touches a pseudo node, effective length) after every removal would
// give, without sorting: each keeps a rank that orders it among equal
// keys. A candidate whose key changes moves ahead of the candidates of its
// new key when it comes from a smaller key and behind them when it comes
// from a larger one, as the stable sort, which keeps the order of the list
// before it, would place it; a new candidate, appended to that list, goes
// behind them all.
class TShapeCandidateQueue {
public:
    typedef std::pair<bool, double> SortKey;

    bool contains(const TopoArc* arc) const { return m_entries.count(arc) != 0; }
    // The length the selection reads (0 for none yet: the effective length
    // stands in for it in the key).
    double& second(const TopoArc* arc) { return m_entries.at(arc).second; }
    // A candidate taken in at the next reorder, behind those of its key.
    void add(TopoArc* arc, double second)
    {
        if (m_entries.emplace(arc, Entry{second, QueueKey{false, 0.0, 0}, false}).second)
            m_pending.push_back(arc);
    }
    void erase(const TopoArc* arc)
    {
        auto found = m_entries.find(arc);
        if (found == m_entries.end())
            return;
        if (found->second.queued)
            unlist(found->second);
        else
            m_pending.erase(std::find(m_pending.begin(), m_pending.end(), arc));
        m_entries.erase(found);
    }
    // Gives the listed candidates and the pending ones their keys; the
    // others keep theirs.
    template <class KeyOf>
    void reorder(const std::vector<TopoArc*>& review, KeyOf keyOf)
    {
        std::vector<std::pair<QueueKey, TopoArc*>> fromBelow;
        std::vector<std::pair<QueueKey, TopoArc*>> fromAbove;
        std::unordered_map<const TopoArc*, SortKey> newKeys;
        for (TopoArc* arc : review) {
            auto found = m_entries.find(arc);
            if (found == m_entries.end() || !found->second.queued)
                continue;
            const QueueKey& was = found->second.key;
            const SortKey now = keyOf(arc);
            const SortKey before(was.pseudo, was.effective);
            if (before < now)
                fromBelow.emplace_back(was, arc);
            else if (now < before)
                fromAbove.emplace_back(was, arc);
            else
                continue;
            newKeys.emplace(arc, now);
        }
        // Those from below take ranks below every rank given, the last of
        // them in the old order first; those from above ranks above.
        const QueueKeyLess less;
        std::sort(fromBelow.begin(), fromBelow.end(),
                  [&less](const std::pair<QueueKey, TopoArc*>& a, const std::pair<QueueKey, TopoArc*>& b) {
                      return less(b.first, a.first);
                  });
        std::sort(fromAbove.begin(), fromAbove.end(),
                  [&less](const std::pair<QueueKey, TopoArc*>& a, const std::pair<QueueKey, TopoArc*>& b) {
                      return less(a.first, b.first);
                  });
        for (const std::pair<QueueKey, TopoArc*>& moved : fromBelow)
            requeue(moved.second, newKeys.at(moved.second), --m_lowRank);
        for (const std::pair<QueueKey, TopoArc*>& moved : fromAbove)
            requeue(moved.second, newKeys.at(moved.second), ++m_highRank);
        for (TopoArc* arc : m_pending) {
            const SortKey now = keyOf(arc);
            Entry& entry = m_entries.at(arc);
            entry.key = QueueKey{now.first, now.second, ++m_highRank};
            entry.queued = true;
            list(entry, arc);
        }
        m_pending.clear();
    }
    // selectTShapeDangleBy over the queue, each verdict kept until a
    // removal touches a node or an arc it read: the candidates known to go
    // on are passed over without a visit. verdictOf(entry, choice, reads).
    template <class VerdictOf>
    SkeletonArcLength select(VerdictOf verdictOf)
    {
        auto open = m_open.begin();
        while (open != m_open.end()) {
            TopoArc* arc = open->second;
            Entry& entry = m_entries.at(arc);
            if (entry.verdict == TShapeVerdict::Unknown) {
                TShapeVerdictReads reads;
                SkeletonArcLength choice(nullptr, 0.0);
                entry.verdict = verdictOf(SkeletonArcLength(arc, entry.second), choice, reads);
                entry.choice = choice;
                entry.verdictGeneration = ++m_verdictGeneration;
                for (const TopoNode* node : reads.nodes)
                    m_nodeReaders[node].emplace_back(arc, entry.verdictGeneration);
                for (const TopoArc* read : reads.arcs)
                    m_arcReaders[read].emplace_back(arc, entry.verdictGeneration);
                if (entry.verdict == TShapeVerdict::Skip || entry.verdict == TShapeVerdict::Fail) {
                    if (entry.verdict == TShapeVerdict::Fail)
                        m_failed.emplace(entry.key, arc);
                    open = m_open.erase(open);
                    continue;
                }
            }
            if (entry.verdict == TShapeVerdict::Pass)
                return SkeletonArcLength(arc, entry.second);
            break;
        }
        // The pick of the last failed candidate before the scan ended.
        auto failed = open == m_open.end() ? m_failed.end() : m_failed.lower_bound(open->first);
        if (failed == m_failed.begin())
            return SkeletonArcLength(nullptr, 0.0);
        return m_entries.at((--failed)->second).choice;
    }
    // Drops the verdicts that read one of the nodes or arcs.
    void forgetVerdicts(const TShapeNodeSet& nodes, const std::vector<const TopoArc*>& arcs)
    {
        for (const TopoNode* node : nodes)
            forgetReaders(m_nodeReaders, node);
        for (const TopoArc* arc : arcs)
            forgetReaders(m_arcReaders, arc);
    }
    void forgetAllVerdicts()
    {
        m_nodeReaders.clear();
        m_arcReaders.clear();
        for (auto& entry : m_entries)
            forget(const_cast<TopoArc*>(entry.first), entry.second);
    }
    template <class Visit>
    void forEachArc(Visit visit) const
    {
        for (const auto& queued : m_order)
            visit(queued.second);
        for (TopoArc* arc : m_pending)
            visit(arc);
    }

private:
    struct QueueKey {
        bool pseudo;
        double effective;
        std::int64_t rank;
    };
    struct QueueKeyLess {
        bool operator()(const QueueKey& a, const QueueKey& b) const
        {
            const SortKey x(a.pseudo, a.effective);
            const SortKey y(b.pseudo, b.effective);
            if (x < y)
                return true;
            if (y < x)
                return false;
            return a.rank < b.rank;
        }
    };
    struct Entry {
        double second;
        QueueKey key;
        bool queued;
        TShapeVerdict verdict = TShapeVerdict::Unknown;
        SkeletonArcLength choice = SkeletonArcLength(nullptr, 0.0);
        std::uint64_t verdictGeneration = 0;
    };
    typedef std::map<QueueKey, TopoArc*, QueueKeyLess> QueueOrder;
    typedef std::unordered_map<const void*, std::vector<std::pair<TopoArc*, std::uint64_t>>> VerdictReaders;

    // Skip and Fail verdicts leave the open list, a Fail joins the failed
    // one.
    void list(const Entry& entry, TopoArc* arc)
    {
        m_order.emplace(entry.key, arc);
        if (entry.verdict == TShapeVerdict::Fail)
            m_failed.emplace(entry.key, arc);
        else if (entry.verdict != TShapeVerdict::Skip)
            m_open.emplace(entry.key, arc);
    }
    void unlist(const Entry& entry)
    {
        m_order.erase(entry.key);
        m_open.erase(entry.key);
        m_failed.erase(entry.key);
    }
    void requeue(TopoArc* arc, const SortKey& key, std::int64_t rank)
    {
        Entry& entry = m_entries.at(arc);
        unlist(entry);
        entry.key = QueueKey{key.first, key.second, rank};
        list(entry, arc);
    }
    void forget(TopoArc* arc, Entry& entry)
    {
        if (entry.verdict == TShapeVerdict::Unknown)
            return;
        if (entry.queued)
            unlist(entry);
        entry.verdict = TShapeVerdict::Unknown;
        entry.choice = SkeletonArcLength(nullptr, 0.0);
        entry.verdictGeneration = 0;
        if (entry.queued)
            list(entry, arc);
    }
    void forgetReaders(VerdictReaders& readers, const void* read)
    {
        auto listed = readers.find(read);
        if (listed == readers.end())
            return;
        const std::vector<std::pair<TopoArc*, std::uint64_t>> held = std::move(listed->second);
        readers.erase(listed);
        for (const auto& reader : held) {
            auto found = m_entries.find(reader.first);
            if (found != m_entries.end() && found->second.verdictGeneration == reader.second)
                forget(reader.first, found->second);
        }
    }

    QueueOrder m_order;
    // The queued candidates without a verdict or whose verdict ends the
    // scan, and those whose junction-stub test failed, in queue order.
    QueueOrder m_open;
    QueueOrder m_failed;
    VerdictReaders m_nodeReaders;
    VerdictReaders m_arcReaders;
    std::uint64_t m_verdictGeneration = 0;
    std::unordered_map<const TopoArc*, Entry> m_entries;
    std::vector<TopoArc*> m_pending;
    std::int64_t m_lowRank = 0;
    std::int64_t m_highRank = 0;
};

// The candidate's verdict under the mode; choice is the junction-stub
// test's pick. lengthOf(arc, length) gives the length of a candidate that
// is not protected, widthOf(arc) its junction width.
template <class LengthOf, class WidthOf, class Walk>
TShapeVerdict tShapeCandidateVerdict(const SkeletonArcLength& entry, const RestrictGroupCounts& counts,
                                     LengthOf lengthOf, WidthOf widthOf, double length, double scale,
                                     std::uint64_t mode, SkeletonArcLength& choice, TShapeVerdictReads& reads,
                                     Walk walk)
{
    const double z = length;
    const double y = scale;
    choice = SkeletonArcLength(nullptr, 0.0);
    TopoArc* c = entry.first;
    if (!c)
        return TShapeVerdict::Skip;
    reads.arcs.push_back(c);
    auto count = counts.find(c);
    if (count != counts.end() && count->second == 1)
        return TShapeVerdict::Skip;
    const double l = entry.second;
    bool passes;
    if (mode & kModeLengthOrWidth) {
        passes = l <= z || l <= widthOf(c) * y;
    } else {
        if ((mode & kModeScanStop) && z > 0 && l > z)
            return TShapeVerdict::Stop;
        passes = !(mode & kModeWidth) || l <= widthOf(c) * y;
    }
    if (!passes)
        return TShapeVerdict::Skip;
    if (!(mode & kModeJunctionStub))
        return TShapeVerdict::Pass;
    reads.addArcNodes(c);
    const TopoNode* attached = TopoArcDelete::getNoDangleNode(c);
    TShapeChainRead own;
    TopoNode* j = attached ? walk(c, attached, own) : nullptr;
    if (own.empty() || !j)
        return TShapeVerdict::Pass;
    reads.addChainNodes(own);
    reads.nodes.push_back(j);
    SkeletonArcLengthList shorts;
    SkeletonArcLengthList longs;
    std::map<TopoArc*, TopoArc*, Algorithm::TopoSerialLess> tips;
    for (TopoArc* spoke : j->getArcSpokes()) {
        if (!spoke)
            continue;
        TShapeChainRead chain;
        const TopoNode* end = tShapeChainAway(spoke, j, chain, walk);
        reads.addArcNodes(spoke);
        reads.addChainNodes(chain);
        const double s = chain.lineLengths();
        if (!end || chain.empty() || spokeCount(end) != 1) {
            longs.emplace_back(spoke, s);
            continue;
        }
        TopoArc* e = chain.back();
        tips[spoke] = e;
        if (e == c) {
            shorts.insert(shorts.begin(), SkeletonArcLength(spoke, l));
            continue;
        }
        reads.arcs.push_back(e);
        double a = 0.0;
        if (!lengthOf(e, a)) {
            longs.emplace_back(spoke, s);
            continue;
        }
        bool isLong = false;
        if (a > 2 * l) {
            if (mode & kModeLengthOrWidth)
                isLong = a > z && a > widthOf(e) * y;
            else
                isLong = ((mode & kModeScanStop) && z > 0 && a > z) || ((mode & kModeWidth) && a > widthOf(e) * y);
        }
        if (isLong)
            longs.emplace_back(spoke, s);
        else
            shorts.emplace_back(spoke, a);
    }
    return isJunctionStubDangle(j, shorts, longs, tips, choice, c) ? TShapeVerdict::Pass : TShapeVerdict::Fail;
}

// The first candidate, in the order forEachCandidate visits them, that the
// mode lets go, else the junction-stub test's pick at the last candidate
// it failed.
template <class ForEachCandidate, class Verdict>
SkeletonArcLength selectTShapeDangleBy(ForEachCandidate forEachCandidate, Verdict verdictOf)
{
    SkeletonArcLength last(nullptr, 0.0);
    SkeletonArcLength chosen(nullptr, 0.0);
    bool found = false;
    bool examined = false;
    // True to go on to the next candidate.
    forEachCandidate([&](const SkeletonArcLength& entry) {
        SkeletonArcLength choice(nullptr, 0.0);
        switch (verdictOf(entry, choice)) {
        case TShapeVerdict::Fail:
            last = choice;
            examined = true;
            return true;
        case TShapeVerdict::Pass:
            chosen = entry;
            found = true;
            return false;
        case TShapeVerdict::Stop:
            return false;
        default:
            return true;
        }
    });
    if (found)
        return chosen;
    return examined ? last : SkeletonArcLength(nullptr, 0.0);
}

} // namespace

SkeletonArcLength selectTShapeDangle(const SkeletonArcLengthList& candidates, const RestrictGroupCounts& counts,
                                     const Algorithm::DelaunayTopology* triangulation, const DangleLengthMap& lengths,
                                     double length, double scale, std::uint64_t mode)
{
    auto forEachCandidate = [&candidates](auto visit) {
        for (const SkeletonArcLength& entry : candidates) {
            if (!visit(entry))
                return;
        }
    };
    auto lengthOf = [&lengths](const TopoArc* arc, double& out) {
        auto known = lengths.find(const_cast<TopoArc*>(arc));
        if (known == lengths.end())
            return false;
        out = known->second;
        return true;
    };
    auto widthOf = [triangulation](const TopoArc* arc) { return cacDangleJunctionWidth(triangulation, arc); };
    auto verdictOf = [&](const SkeletonArcLength& entry, SkeletonArcLength& choice) {
        TShapeVerdictReads reads;
        return tShapeCandidateVerdict(entry, counts, lengthOf, widthOf, length, scale, mode, choice, reads,
                                      tShapeWalkAfresh);
    };
    return selectTShapeDangleBy(forEachCandidate, verdictOf);
}

bool removeTShapeDangles(Algorithm::DelaunayTopology* triangulation, Algorithm::Topology* topology, double length,
                         double scale, std::uint64_t mode)
{
    if (!topology || topology->getTopoArcsSize() == 0 || !hasJunctionNode(topology))
        return false;
    const SkeletonArcLengthList initial = collectTShapeCandidates(topology->getTopoArcs());
    if (initial.empty())
        return false;
    const double tolerance = topology->getFuzzyTolerance();
    auto touchesPseudo = [](const TopoArc* arc) {
        return spokeCount(arc->getStartNode()) == 2 || spokeCount(arc->getEndNode()) == 2;
    };
    TShapeChainMemo chains;
    auto walk = [&chains](const TopoArc* arc, const TopoNode* node, TShapeChainRead& chain) {
        return chains.walk(arc, node, chain);
    };
    // cacDangleChainLength through the kept chains.
    auto chainLength = [&](TopoArc* arc) {
        if (!arc || !arc->getLineString() || !touchesPseudo(arc))
            return cacDangleChainLength(arc, true, triangulation, tolerance);
        TShapeChainRead chain;
        const TopoNode* through = spokeCount(arc->getStartNode()) == 2 ? arc->getStartNode() : arc->getEndNode();
        const TopoNode* chainEnd = walk(arc, through, chain);
        return chain.walkedLength(chainEnd, true, triangulation, tolerance);
    };
    TShapeCandidateQueue candidates;
    // Measures that depend only on the arcs and on the spokes at the nodes
    // they name, kept until a removal touches one of those nodes.
    TShapeNodeValues effectiveLengths;
    TShapeNodeValues chainLengths;
    auto effective = [&](TopoArc* arc) {
        const double second = candidates.second(arc);
        if (second != 0.0)
            return second;
        if (const double* known = effectiveLengths.find(arc))
            return *known;
        const double value = cacDangleArcLength(arc, true, triangulation, tolerance, false);
        effectiveLengths.add(arc, value, {arc->getStartNode(), arc->getEndNode()});
        return value;
    };
    auto keyOf = [&](TopoArc* arc) { return TShapeCandidateQueue::SortKey(touchesPseudo(arc), effective(arc)); };
    for (const SkeletonArcLength& c : initial)
        candidates.add(c.first, chainLength(c.first));
    candidates.reorder({}, keyOf);

    RestrictDangleGroups groups;
    RestrictGroupCounts counts;
    collectRestrictDangles(topology->getTopoArcs(), groups);
    countGroupedArcs(groups, counts);
    // The length of a candidate that no group of one protects.
    auto unprotectedLength = [&](const TopoArc* arc, double& out) {
        if (!candidates.contains(arc))
            return false;
        auto count = counts.find(const_cast<TopoArc*>(arc));
        if (count != counts.end() && count->second == 1)
            return false;
        out = candidates.second(arc);
        return true;
    };

    Algorithm::Topology::ListEditScope edits(topology);
    TShapeWidthCache widths;
    auto widthOf = [&](const TopoArc* arc) {
        if (const TShapeWidthEntry* known = widths.find(arc))
            return known->width;
        TShapeWidthTrace trace;
        const double width = junctionWidthTraced(triangulation, arc, &trace);
        widths.add(arc, width, trace);
        return width;
    };
    TShapeJunctionTally junctions(*topology);
    // The first reorder after a removal measures every candidate touching a
    // pseudo node afresh; later ones only those a removal may have changed.
    bool everyCandidate = true;
    // Every round removes at least one arc.
    std::size_t rounds = topology->getTopoArcsSize() + 1;
    while (rounds-- > 0) {
        const SkeletonArcLength chosen = candidates.select(
            [&](const SkeletonArcLength& entry, SkeletonArcLength& choice, TShapeVerdictReads& reads) {
                return tShapeCandidateVerdict(entry, counts, unprotectedLength, widthOf, length, scale, mode, choice,
                                              reads, walk);
            });
        TopoArc* d = chosen.first;
        if (!d)
            break;
        TopoNode* n = const_cast<TopoNode*>(TopoArcDelete::getNoDangleNode(d));
        if (!n)
            break;
        TShapeArcList removal;
        TShapeArcList linked;
        if (spokeCount(n) == 2) {
            TopoArcDelete::getFalseDangleArc(d, n, removal);
            if (removal.size() > 1 && removal.back()) {
                TopoArc* last = removal.back();
                TopoNode* at = spokeCount(last->getStartNode()) == 2 ? last->getEndNode() : last->getStartNode();
                tShapeLinkDangleArcs(at, last, linked, walk);
            }
        } else {
            removal.push_back(d);
            tShapeLinkDangleArcs(n, d, linked, walk);
        }
        removeArcsFromGroups(removal, groups);
        const TShapeNodeSet touched = tShapeEndNodes(removal);
        junctions.beforeRemoval(touched, removal);
        chains.beforeRemoval(touched, removal);
        // The candidates whose key the removal may change: those at the
        // removal's end nodes (their pseudo-node test), those it merges or
        // re-measures, and those whose kept measures it drops.
        std::unordered_set<const TopoArc*> changed;
        for (const TopoNode* node : touched) {
            for (TopoArc* spoke : node->getArcSpokes()) {
                if (spoke && candidates.contains(spoke))
                    changed.insert(spoke);
            }
        }
        Algorithm::TopoUpdateInfo info = topology->updateRemoveArc(removal, false);
        const TShapeArcList& removedArcs = *info.removedArcs;
        chains.afterRemoval(removedArcs);
        auto isRemoved = [&](const TopoArc* arc) {
            return std::find(removedArcs.begin(), removedArcs.end(), arc) != removedArcs.end();
        };
        TShapeArcList merged;
        TShapeArcList aside;
        for (TopoArc* arc : *info.changedArcs) {
            if (!arc || isRemoved(arc))
                continue;
            merged.push_back(arc);
            if (candidates.contains(arc)) {
                candidates.second(arc) = chainLength(arc);
                changed.insert(arc);
            } else {
                aside.push_back(arc);
            }
        }
        regroupArcs(merged, groups);
        TShapeArcList linkedLeft;
        for (TopoArc* arc : linked) {
            if (!arc || isRemoved(arc))
                continue;
            linkedLeft.push_back(arc);
            if (candidates.contains(arc)) {
                candidates.second(arc) = chainLength(arc);
                changed.insert(arc);
            }
        }
        regroupArcs(linkedLeft, groups);
        countGroupedArcs(groups, counts);
        for (const SkeletonArcLength& c : collectTShapeCandidates(aside))
            candidates.add(c.first, chainLength(c.first));
        for (TopoArc* arc : removedArcs) {
            candidates.erase(arc);
            changed.erase(arc);
        }
        for (auto& group : groups) {
            for (TopoArc* arc : removedArcs)
                group.second.erase(arc);
        }
        for (TopoArc* arc : removedArcs)
            counts.erase(arc);
        std::vector<TriTopoPolygon*> unflagged;
        unflagDangleTrianglesTraced(removedArcs, triangulation, &unflagged);
        // The arcs whose length, width, protection or candidacy the
        // removal may change, for the verdicts that read them.
        std::vector<const TopoArc*> reread(removal.begin(), removal.end());
        reread.insert(reread.end(), removedArcs.begin(), removedArcs.end());
        reread.insert(reread.end(), merged.begin(), merged.end());
        reread.insert(reread.end(), linkedLeft.begin(), linkedLeft.end());
        widths.dropTouched(removedArcs, touched, unflagged, reread);
        std::unordered_set<const TopoArc*> dropped;
        effectiveLengths.dropTouched(removedArcs, touched, dropped);
        chainLengths.dropTouched(removedArcs, touched, dropped);
        topology->updateArcPostProcess(info);
        junctions.afterRemoval();
        if (!junctions.any())
            break;
        for (const TopoArc* arc : dropped) {
            if (candidates.contains(arc))
                changed.insert(arc);
        }
        std::vector<TopoArc*> review;
        const bool reviewedAll = everyCandidate;
        if (everyCandidate) {
            candidates.forEachArc([&review](TopoArc* arc) { review.push_back(arc); });
            everyCandidate = false;
        } else {
            for (const TopoArc* arc : changed)
                review.push_back(const_cast<TopoArc*>(arc));
        }
        for (TopoArc* arc : review) {
            if (!candidates.contains(arc) || !touchesPseudo(arc))
                continue;
            const TopoNode* through = spokeCount(arc->getStartNode()) == 2 ? arc->getStartNode() : arc->getEndNode();
            if (const double* known = chainLengths.find(arc)) {
                candidates.second(arc) = *known;
                continue;
            }
            TShapeChainRead chain;
            walk(arc, through, chain);
            const double value = chain.dangleLengths(triangulation, tolerance);
            TShapeVerdictReads read;
            read.addChainNodes(chain);
            chainLengths.add(arc, value, read.nodes);
            candidates.second(arc) = value;
        }
        candidates.reorder(review, keyOf);
        if (reviewedAll) {
            candidates.forgetAllVerdicts();
        } else {
            reread.insert(reread.end(), review.begin(), review.end());
            candidates.forgetVerdicts(touched, reread);
        }
    }
    return true;
}

bool optimizeDelaunayTShape(Algorithm::DelaunayTopology* triangulation, const TShapePreOptimizeSettings& settings,
                            const std::vector<Point*>& restrictPoints,
                            const Geometries::GeoVectorT<Geometry*>& restrictGeometries)
{
    if (!triangulation || settings.scale <= 0)
        return false;
    SkeletonShared::TriangleList first;
    SkeletonShared::prepareSpecialTriangles(*triangulation, (settings.modeStyle & 0x01) != 0,
                                            settings.minLineLengthEpsilon, false, first);
    SkeletonShared::GeometryList lines;
    SkeletonShared::extractTreeLines(*triangulation, lines);
    if (lines.empty())
        return false;
    Algorithm::Topology* topology = Algorithm::Topology::createTopology();
    SkeletonShared::buildLineTopology(*topology, lines, settings.fuzzyTolerance, settings.intersectionEpsilon,
                                      settings.redundancyVertexTolerance, false, Algorithm::kStepsArcs);
    markTShapeRestrictPoints(*topology, restrictPoints);
    if (!restrictGeometries.empty())
        SkeletonShared::markRestrictGeometryArcs(topology, restrictGeometries);
    bool result = false;
    const Algorithm::AlgorithmVectorT<TopoNode*>& nodes = topology->getTopoNodes();
    const bool simpleLine = nodes.size() == 2 && spokeCount(nodes[0]) == 1 && spokeCount(nodes[1]) == 1;
    if (!simpleLine)
        result = removeTShapeDangles(triangulation, topology, settings.length, settings.scale, settings.mode);
    Algorithm::Topology::destroyTopology(topology);
    SkeletonShared::destroyGeometries(lines);
    return result;
}

void SkeletonLinesOptimize::preOptimizeDelaunay()
{
    TShapePreOptimizeSettings settings;
    settings.length = m_delaunayTShapeLength;
    settings.scale = m_delaunayTShapeScale;
    settings.mode = m_delaunayTShapeMode;
    settings.fuzzyTolerance = m_fuzzyTolerance;
    settings.intersectionEpsilon = m_intersectionEpsilon;
    settings.redundancyVertexTolerance = m_redundancyVertexTolerance;
    settings.minLineLengthEpsilon = m_minLineLengthEpsilon;
    settings.modeStyle = m_modeStyle;
    optimizeDelaunayTShape(m_delaunayTopology, settings, m_restrictPoints, m_restrictGeometries);
}

} // namespace RefineKernel
} // namespace Vel
