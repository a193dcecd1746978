// PolylinePlastic: joining lines end to end through a private topology,
// concatenating lines, and joining two lines.

#include <CartoKernel/reshape/PolylinePlastic.h>

#include "../CuttingTopology.h"
#include "DirectJoin.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyParameters.h>
#include <GeosBridge/GeometryAlgo.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/MultiLineString.h>

#include <algorithm>

namespace Vel {
namespace CartoKernel {

using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Geometries::Geometry;
using Geometries::GeometryFactory;
using Geometries::LineString;
using Geometries::MultiLineString;
using Geometries::Point;

namespace {

// The arcs of the join carry layer 0 until a joined line takes them.
constexpr int kFree = 0;
constexpr int kJoined = 1;
// Pseudo nodes are joined only between arcs of the same features.
constexpr unsigned char kLinkSameFeatures = 8;

bool isFree(const TopoArc* arc)
{
    return arc != nullptr && arc->getLayerID() == kFree && arc->getLineString() != nullptr;
}

// Picks where the next joined line starts: the first node with a single free
// spoke, and once there is none, the first node with any free spoke. Arcs
// never become free again, so each phase moves a cursor forward over the
// node list instead of scanning it from the front for every line.
class StartCursor {
public:
    explicit StartCursor(Algorithm::Topology& topology) : m_nodes(topology.getTopoNodes()) {}

    bool next(TopoNode*& node, TopoArc*& arc)
    {
        for (; m_single < m_nodes.size(); ++m_single) {
            TopoNode* candidate = m_nodes[m_single];
            if (candidate != nullptr && candidate->getArcSpokeSize() == 1 && isFree(candidate->getSpoke(0))) {
                node = candidate;
                arc = candidate->getSpoke(0);
                return true;
            }
        }
        for (; m_any < m_nodes.size(); ++m_any) {
            TopoNode* candidate = m_nodes[m_any];
            if (candidate == nullptr)
                continue;
            for (TopoArc* spoke : candidate->getArcSpokes())
                if (isFree(spoke)) {
                    node = candidate;
                    arc = spoke;
                    return true;
                }
        }
        return false;
    }

private:
    Algorithm::AlgorithmVectorT<TopoNode*>& m_nodes;
    std::size_t m_single = 0;
    std::size_t m_any = 0;
};

void appendCommonIds(const TopoArc* arc, PolylinePlastic::IntList* ids)
{
    if (ids == nullptr)
        return;
    for (int value : arc->getCommonFIDs())
        ids->push_back(value);
}

// Adds one input line: a closed line passes straight to the result, an open
// one of two vertices or more is kept for the join.
void addLinkLine(const LineString* line, int index, MultiLineString* joined, PolylinePlastic::IndexList& firsts,
                 PolylinePlastic::SourceLists* sources, std::vector<DirectJoin::Member>& open)
{
    if (line == nullptr)
        return;
    if (line->getGeometryType() == Geometries::GeometryType_LinearRing || line->isClosed()) {
        joined->addLineString(line->clone(), true);
        firsts.push_back(static_cast<unsigned long long>(index));
        if (sources != nullptr) {
            Algorithm::AlgorithmVectorT<int> source;
            source.push_back(index);
            sources->push_back(source);
        }
        return;
    }
    if (line->getPointsCount() >= 2)
        open.push_back(DirectJoin::Member{line, index});
}

} // namespace

PolylinePlastic::IndexList PolylinePlastic::linkLineStringTopo(const GeometryList& lines, double tolerance,
                                                               MultiLineString*& joined, SourceLists* sources,
                                                               IntList* ids)
{
    return DirectJoin::linkLineStringTopo(lines, tolerance, joined, sources, ids, true, nullptr);
}

PolylinePlastic::IndexList DirectJoin::linkLineStringTopo(const PolylinePlastic::GeometryList& lines,
                                                          double tolerance, MultiLineString*& joined,
                                                          PolylinePlastic::SourceLists* sources,
                                                          PolylinePlastic::IntList* ids, bool allowDirect,
                                                          Route* route)
{
    PolylinePlastic::IndexList firsts;
    if (route != nullptr)
        *route = Route::Topology;
    if (lines.empty())
        return firsts;
    if (joined == nullptr)
        joined = GeometryFactory::createMultiLineString();

    std::vector<DirectJoin::Member> open;
    open.reserve(lines.size());
    // Each line's end vertices lie three dependent reads away (the line,
    // its vertex list, the vertices), mostly outside the cache: the lines
    // ahead are fetched in two stages so that the reads overlap.
    constexpr std::size_t kObjectsAhead = 8;
    constexpr std::size_t kEndsAhead = 4;
    const auto fetchEnds = [&lines](std::size_t i) {
        const Geometry* member = i < lines.size() ? lines[i] : nullptr;
        if (member == nullptr || member->getGeometryType() != Geometries::GeometryType_LineString)
            return;
        const auto& points = static_cast<const LineString*>(member)->getPoints();
        if (points.empty())
            return;
        __builtin_prefetch(points.data());
        __builtin_prefetch(points.data() + points.size() - 1);
    };
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i + kObjectsAhead < lines.size() && lines[i + kObjectsAhead] != nullptr)
            __builtin_prefetch(lines[i + kObjectsAhead]);
        fetchEnds(i + kEndsAhead);
        const Geometry* member = lines[i];
        if (member == nullptr)
            continue;
        const int index = static_cast<int>(i);
        const auto type = member->getGeometryType();
        if (type == Geometries::GeometryType_LineString || type == Geometries::GeometryType_LinearRing) {
            addLinkLine(static_cast<const LineString*>(member), index, joined, firsts, sources, open);
        } else if (type == Geometries::GeometryType_MultiLineString) {
            const auto* multi = static_cast<const MultiLineString*>(member);
            for (std::uint64_t m = 0; m < multi->getCount(); ++m)
                addLinkLine(multi->getLineString(m), index, joined, firsts, sources, open);
        }
    }
    // At zero tolerance the join needs no topology: the splits of its
    // intersection steps are found directly.
    if (allowDirect && tolerance == 0 && DirectJoin::join(open, joined, firsts, sources, ids) == Route::Direct) {
        if (route != nullptr)
            *route = Route::Direct;
        return firsts;
    }

    CuttingTopology cutting;
    Algorithm::Topology& topology = cutting.topology();
    topology.setFuzzyTolerance(tolerance);
    topology.setLinkArcStyle(kLinkSameFeatures);
    for (const DirectJoin::Member& member : open)
        cutting.addLine(member.line, member.index, kFree);
    topology.dealNodeArcTopology(Algorithm::kStepsPlanarArcs);

    StartCursor cursor(topology);
    TopoNode* start = nullptr;
    TopoArc* startArc = nullptr;
    while (cursor.next(start, startArc)) {
        firsts.push_back(static_cast<unsigned long long>(startArc->getID()));
        Algorithm::AlgorithmVectorT<int> source;
        source.push_back(startArc->getID());
        appendCommonIds(startArc, ids);
        startArc->setLayerID(kJoined);

        Geometries::GeoVectorT<Point> vertices = startArc->getLineString()->getPoints();
        const bool startReversed = startArc->getStartNode() != start;
        if (startReversed)
            std::reverse(vertices.begin(), vertices.end());
        double along = startReversed ? 0 : startArc->getLineString()->getLength();
        double against = startReversed ? startArc->getLineString()->getLength() : 0;
        int arcs = 1;

        TopoArc* last = startArc;
        TopoNode* node = startReversed ? startArc->getStartNode() : startArc->getEndNode();
        while (node != nullptr && node->getArcSpokeSize() != 1) {
            TopoArc* next = nullptr;
            for (TopoArc* spoke : node->getArcSpokes())
                if (spoke != last && isFree(spoke)) {
                    next = spoke;
                    break;
                }
            // A loop stays free: it would end the line where it began.
            if (next == nullptr || next == startArc || next->getStartNode() == next->getEndNode())
                break;
            next->setLayerID(kJoined);
            const bool forward = next->getStartNode() == node;
            const Geometries::GeoVectorT<Point>& points = next->getLineString()->getPoints();
            if (forward) {
                for (std::size_t k = 1; k < points.size(); ++k)
                    vertices.push_back(points[k]);
                along += next->getLineString()->getLength();
            } else {
                for (std::size_t k = points.size() - 1; k-- > 0;)
                    vertices.push_back(points[k]);
                against += next->getLineString()->getLength();
            }
            source.push_back(next->getID());
            appendCommonIds(next, ids);
            ++arcs;
            last = next;
            node = forward ? next->getEndNode() : next->getStartNode();
        }
        // One arc keeps its own direction; several follow the majority of
        // the length walked.
        if (arcs == 1 ? startReversed : !(along > against))
            std::reverse(vertices.begin(), vertices.end());
        joined->addLineString(GeometryFactory::createLineString(std::move(vertices)), true);
        if (sources != nullptr)
            sources->push_back(source);
    }
    return firsts;
}

PolylinePlastic::IndexList PolylinePlastic::linkLineStringTopo(const GeometryList& lines, double tolerance,
                                                               Geometry*& joined, SourceLists* sources, IntList* ids)
{
    MultiLineString* multi = GeometryFactory::createMultiLineString();
    IndexList firsts = linkLineStringTopo(lines, tolerance, multi, sources, ids);
    if (multi->getCount() == 0) {
        GeometryFactory::destoryGeometry(multi);
        joined = nullptr;
    } else if (multi->getCount() == 1) {
        joined = multi->getLineString(0)->clone();
        GeometryFactory::destoryGeometry(multi);
    } else {
        joined = multi;
    }
    return firsts;
}

LineString* PolylinePlastic::linkLineStringSequence(const GeometryList& lines)
{
    LineString* joined = nullptr;
    for (const Geometry* member : lines) {
        const LineString* line = dynamic_cast<const LineString*>(member);
        if (line == nullptr)
            continue;
        if (joined == nullptr)
            joined = GeometryFactory::createLineString(line->getPoints());
        else
            joined->appendPoints(line->getPoints());
    }
    return joined;
}

LineString* PolylinePlastic::linkLineString(const LineString* a, const LineString* b)
{
    if (a == nullptr && b == nullptr)
        return nullptr;
    if (a == nullptr || a->getPointsCount() == 0)
        return b == nullptr ? nullptr : GeometryFactory::createLineString(b->getPoints());
    if (b == nullptr || b->getPointsCount() == 0)
        return GeometryFactory::createLineString(a->getPoints());

    const double toFirst = GeosBridge::GeometryAlgo::distance(a, &b->getStart());
    const double toLast = GeosBridge::GeometryAlgo::distance(a, &b->getEnd());
    const bool firstNearer = toFirst < toLast;
    Geometries::GeoVectorT<Point> bPoints = b->getPoints();
    // b runs away from a: its nearer end first.
    if (!firstNearer)
        std::reverse(bPoints.begin(), bPoints.end());
    const double gap = firstNearer ? toFirst : toLast;

    // b's nearer end on a's start (and not on its end): b goes in front of
    // a, or the line would jump back across a.
    if (bPoints.front() == a->getStart() && !(bPoints.front() == a->getEnd())) {
        std::reverse(bPoints.begin(), bPoints.end());
        bPoints.pop_back();
        LineString* joined = GeometryFactory::createLineString(std::move(bPoints));
        joined->appendPoints(a->getPoints());
        return joined;
    }
    LineString* joined = GeometryFactory::createLineString(a->getPoints());
    for (std::size_t k = gap == 0 ? 1 : 0; k < bPoints.size(); ++k)
        joined->appendPoint(bPoints[k]);
    return joined;
}

} // namespace CartoKernel
} // namespace Vel
