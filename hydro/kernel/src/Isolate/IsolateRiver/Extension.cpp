// Lengthening one dangling arc of an isolated tree onto a restrict arc.

#include <HydroKernel/Isolate/IsolateRiver.h>
#include <HydroKernel/Isolate/RiverExtension.h>

#include "ExtensionIndexes.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/TopoUpdateInfo.h>
#include <Algorithm/topology/Topology.h>
#include <CartoKernel/line/LineStringDistance.h>
#include <Geometries/GeometryCollection.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineSegment.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>
#include <GeosBridge/GeometryAlgo.h>
#include <RefineKernel/TopologyFilter/TopologyArcFilter.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <set>
#include <unordered_set>
#include <vector>

namespace Vel {
namespace HydroKernel {

using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Geometries::Point;

// Collects the tree's nodes with a single spoke, start nodes before end nodes and the longer arc
// first within each group. Starts of length 5 and 9 and an end of length 20 come out as 9, 5, 20.
// extendArcWith stops at the first node it can extend, so the order given to it sets the
// preference. An arc with such a node must have a line, as its length is read.
IsolateRiver::TopoNodeVector IsolateRiver::getDangleNodes(const TopoArcSet& tree) const
{
    struct Dangle {
        TopoNode* node;
        int flag;
        double length;
    };
    std::vector<Dangle> dangles;
    std::set<TopoNode*, Algorithm::TopoSerialLess> seen;
    for (TopoArc* arc : tree) {
        for (TopoNode* node : {arc->getStartNode(), arc->getEndNode()}) {
            if (node == nullptr || node->getArcSpokeSize() != 1 || !seen.insert(node).second)
                continue;
            dangles.push_back({node, node == arc->getEndNode() ? 0 : 1, arc->getLineString()->getLength()});
        }
    }
    std::stable_sort(dangles.begin(), dangles.end(), [](const Dangle& a, const Dangle& b) {
        if (a.flag != b.flag)
            return a.flag > b.flag;
        return a.length > b.length;
    });
    TopoNodeVector nodes;
    for (const Dangle& dangle : dangles)
        nodes.push_back(dangle.node);
    return nodes;
}

namespace {

// Hands a geometry back to the factory, so that a unique_ptr frees it on each way out of a
// function.
struct IsolateGeometryRelease {
    void operator()(const Geometries::Geometry* g) const { Geometries::GeometryFactory::destoryGeometry(g); }
};
typedef std::unique_ptr<Geometries::Geometry, IsolateGeometryRelease> IsolateOwnedGeometry;

// The candidate's point nearest to the node point, as the GEOS nearest
// points give it; none when there is no usable one.
std::optional<Point> isolateNearestOf(const Point& at, const Geometries::LineString* line)
{
    IsolateOwnedGeometry origin(Geometries::GeometryFactory::createPoint(at));
    IsolateOwnedGeometry answer(GeosBridge::GeometryAlgo::nearestPoints(origin.get(), line));
    if (!answer)
        return std::nullopt;
    if (answer->getGeometryType() == Geometries::GeometryType_Point)
        return *static_cast<const Point*>(answer.get());
    if (answer->getGeometryType() == Geometries::GeometryType_MultiPoint) {
        const Geometries::GeometryCollection* points = static_cast<const Geometries::GeometryCollection*>(answer.get());
        for (std::uint64_t k = 0; k < points->getCount(); ++k) {
            const Point* p = static_cast<const Point*>(points->getGeometry(k));
            // The point equal to the node is the origin's own and is passed over. If the line runs
            // through the node, both points can equal it and none is returned. A NaN distance
            // fails the comparison and is dropped as well.
            if (!(*p == at) && Point::Distance(*p, at, false) < 1e33)
                return *p;
        }
    }
    return std::nullopt;
}

// squared is 0.0 where no nearest point was found, which puts such an arc at the front of the
// ranking.
struct IsolateRanked {
    TopoArc* arc;
    double squared;
};

} // namespace

namespace {

// The arcs among the given ones on the restrict layers, as the arc filter's
// layer search finds them, in serial order.
IsolateRiver::TopoArcVector isolateRestrictArcsAmong(const IsolateRiver::TopoArcVector& arcs,
                                                     const std::set<int>& restrictLayers)
{
    RefineKernel::TopologyArcFilter* filter = RefineKernel::TopologyArcFilter::create();
    for (TopoArc* arc : arcs)
        if (arc != nullptr)
            filter->addTopoArc(arc);
    filter->buildEntityArcInfo();
    // An arc found on several layers goes into the set once.
    IsolateRiver::TopoArcSet restrict;
    for (int layer : restrictLayers) {
        IsolateRiver::TopoArcVector found;
        filter->searchTopoArcs(layer, found);
        for (TopoArc* arc : found)
            if (arc != nullptr)
                restrict.insert(arc);
    }
    RefineKernel::TopologyArcFilter::destroy(filter);
    IsolateRiver::TopoArcVector list;
    for (TopoArc* arc : restrict)
        list.push_back(arc);
    return list;
}

} // namespace

// Fills the lookups that extendArcWith reads and followExtensionEdit keeps up to date. The arc
// index holds restrict arcs only, as they are the targets, while the segment index is built from
// the whole topology, since other arcs can stand in the way too. Without a restrict arc it returns
// false and leaves indexes untouched.
bool IsolateRiver::buildExtensionIndexes(ExtensionIndexes& indexes)
{
    TopoArcVector all;
    for (TopoArc* arc : m_topology->getTopoArcs())
        if (arc != nullptr)
            all.push_back(arc);
    const TopoArcVector restrictList = isolateRestrictArcsAmong(all, m_restrictLayerIDs);
    if (restrictList.empty())
        return false;
    RiverExtension::buildArcIndex(restrictList, indexes.arcIndex);
    // The way back from an arc to its index entry, needed to retire that entry after an edit.
    for (std::uint64_t i = 0; i < indexes.arcIndex.arcs.size(); ++i)
        indexes.arcEntries[indexes.arcIndex.arcs[i]] = i;
    RiverExtension::buildSegmentIndex(*m_topology, indexes.segmentIndex);
    // The segment index holds the arcs' segments in topology order.
    std::uint64_t first = 0;
    for (TopoArc* arc : all) {
        indexes.arcsBySerial[arc->getSerial()] = arc;
        const Geometries::LineString* line = arc->getLineString();
        if (line == nullptr)
            continue;
        // The test keeps the unsigned subtraction from wrapping on a line without points. Lines of
        // 4 and 3 points get the ranges 0 to 3 and 3 to 5, the upper bound excluded. The count has
        // to keep step with buildSegmentIndex, or an edit would retire the segments of another
        // arc.
        const std::uint64_t count = line->getPointsCount() > 1 ? line->getPointsCount() - 1 : 0;
        indexes.segmentEntries[arc] = std::make_pair(first, first + count);
        first += count;
    }
    return true;
}

// Brings the indexes in line with an edit without a rebuild: removed arcs are retired first, then
// added and changed ones are entered anew. It reads the serial of the removed arcs, so it has to
// run while they still exist.
void IsolateRiver::followExtensionEdit(const Algorithm::TopoUpdateInfo& info, ExtensionIndexes& indexes) const
{
    std::unordered_set<const TopoArc*> gone;
    // The map entry is erased along with the index entry, so a second call for the same arc finds
    // nothing to do.
    const auto retire = [&indexes](const TopoArc* arc) {
        const auto entry = indexes.arcEntries.find(arc);
        if (entry != indexes.arcEntries.end()) {
            RiverExtension::retireEntry(indexes.arcIndex, entry->second);
            indexes.arcEntries.erase(entry);
        }
        const auto segments = indexes.segmentEntries.find(arc);
        if (segments != indexes.segmentEntries.end()) {
            RiverExtension::retireEntries(indexes.segmentIndex, segments->second.first, segments->second.second);
            indexes.segmentEntries.erase(segments);
        }
    };
    if (info.removedArcs != nullptr)
        for (TopoArc* arc : *info.removedArcs)
            if (arc != nullptr && gone.insert(arc).second) {
                retire(arc);
                const auto held = indexes.arcsBySerial.find(arc->getSerial());
                // The serial is dropped only while it still leads to this arc, so that another arc
                // entered under the same number keeps its place.
                if (held != indexes.arcsBySerial.end() && held->second == arc)
                    indexes.arcsBySerial.erase(held);
            }
    // An arc listed as removed is not entered again even if another list names it, and one that is
    // both added and changed is entered once.
    TopoArcVector fresh;
    std::unordered_set<const TopoArc*> seen;
    for (const Algorithm::AlgorithmVectorT<TopoArc*>* list : {info.addedArcs, info.changedArcs})
        if (list != nullptr)
            for (TopoArc* arc : *list)
                if (arc != nullptr && gone.count(arc) == 0 && seen.insert(arc).second)
                    fresh.push_back(arc);
    for (TopoArc* arc : fresh) {
        // A changed arc still has entries for its former line, which must go before the new ones
        // come in; a newly added arc normally has none.
        retire(arc);
        indexes.arcsBySerial[arc->getSerial()] = arc;
        indexes.segmentEntries[arc] = RiverExtension::insertSegments(arc->getLineString(), indexes.segmentIndex);
    }
    // The fresh arcs are filtered by layer again because the arc index takes restrict arcs only.
    // If insertArc gives no entry, arcEntries gets none either.
    for (TopoArc* arc : isolateRestrictArcsAmong(fresh, m_restrictLayerIDs))
        if (std::optional<std::uint64_t> entry = RiverExtension::insertArc(arc, indexes.arcIndex))
            indexes.arcEntries[arc] = *entry;
}

// Builds indexes for a single call, whereas extendArcWith lets a caller keep them from one edit to
// the next. The guard stands here as well because the build already reads m_topology.
bool IsolateRiver::extendArc(const TopoNodeVector& nodes, const TopoArcSet& /*tree*/, double distance,
                             unsigned char extendStyle)
{
    if (!(distance > 0) || nodes.empty() || m_topology == nullptr)
        return false;
    ExtensionIndexes indexes;
    if (!buildExtensionIndexes(indexes))
        return false;
    return extendArcWith(nodes, distance, extendStyle, indexes);
}

// Tries the nodes in turn and changes at most one arc; true means that the topology was edited and
// the indexes follow it. Bits 0x01 and 0x04 of extendStyle send a probe from the node, with 0x04
// accepting near right angles only, and 0x02 joins the nearest point. Style 0x06 thus tries the
// probe and then the nearest point at one node before it turns to the next.
bool IsolateRiver::extendArcWith(const TopoNodeVector& nodes, double distance, unsigned char extendStyle,
                                 ExtensionIndexes& indexes)
{
    // Written as a negation so that a NaN distance is refused too.
    if (!(distance > 0) || nodes.empty() || m_topology == nullptr)
        return false;
    const RiverExtension::ArcIndex& arcIndex = indexes.arcIndex;
    const RiverExtension::SegmentIndex& segmentIndex = indexes.segmentIndex;
    const double tolerance = m_topology->getFuzzyTolerance();
    const double epsilon = m_topology->getIntersectionEpsilon();
    TopoArc* changedArc = nullptr;
    Geometries::LineString* changedLine = nullptr;
    for (TopoNode* node : nodes) {
        if (node == nullptr)
            continue;
        const Point at = node->getPoint();
        // The window is a square, so a hit is not yet known to be in reach: with distance 10 its
        // corners lie about 14.1 away.
        const double low[2] = {at.getX() - distance, at.getY() - distance};
        const double high[2] = {at.getX() + distance, at.getY() + distance};
        std::vector<std::uint64_t> hits;
        arcIndex.tree.searchRect(low, high, hits);
        // The index answers in the order of its packing: take the arcs in
        // serial order, so that equally near candidates keep it.
        if (hits.empty() || node->getArcSpokeSize() != 1)
            continue;
        TopoArc* own = node->getSpoke(0);
        // Retired entries can still turn up in the search and have to go before the sort, which
        // reads serials through the arc pointers.
        hits.erase(std::remove_if(hits.begin(), hits.end(),
                                  [&arcIndex](std::uint64_t hit) { return !RiverExtension::isLive(arcIndex, hit); }),
                   hits.end());
        std::sort(hits.begin(), hits.end(), [&arcIndex](std::uint64_t a, std::uint64_t b) {
            return arcIndex.arcs[a]->getSerial() < arcIndex.arcs[b]->getSerial();
        });
        std::vector<IsolateRanked> ranked;
        for (std::uint64_t hit : hits) {
            TopoArc* candidate = arcIndex.arcs[hit];
            if (candidate == own)
                continue;
            std::optional<Point> nearest = isolateNearestOf(at, candidate->getLineString());
            ranked.push_back({candidate, nearest ? Point::Distance(*nearest, at, false) : 0.0});
        }
        if (ranked.empty())
            continue;
        std::stable_sort(ranked.begin(), ranked.end(),
                         [](const IsolateRanked& a, const IsolateRanked& b) { return a.squared < b.squared; });
        const bool atStart = own->getStartNode() == node;

        if ((extendStyle & 0x05) != 0) {
            for (const IsolateRanked& candidate : ranked) {
                std::optional<Point> probeEnd =
                    RiverExtension::cacExtendPoint(node, own, distance, m_extendScaleEpsilon);
                if (!probeEnd)
                    continue;
                std::optional<RiverExtension::ProbeHit> hit = RiverExtension::cacProbeIntersection(
                    at, *probeEnd, candidate.arc->getLineString(), tolerance, epsilon);
                if (!hit)
                    continue;
                // The gap between node and hit must not be crossed by another line; if it is, the
                // next candidate gets its turn.
                if (RiverExtension::isSegmentCrossed(Geometries::LineSegment(at, hit->point), segmentIndex, tolerance,
                                                     epsilon))
                    continue;
                if ((extendStyle & 0x04) != 0) {
                    const double angle = Algorithm::GeometryAlgorithm::cacAngle(
                        at, hit->point, hit->segmentStart, hit->segmentEnd, Algorithm::GeometryAlgorithm::GeoALG_ZERO);
                    // With m_angleEpsilon at 0.1, an angle of 1.50 passes, being 0.07 from a right
                    // angle, and 1.40 fails at 0.17.
                    if (std::fabs(angle - M_PI / 2) > m_angleEpsilon)
                        continue;
                }
                changedArc = own;
                // The edit is made on a copy, and the arc's own line stays as it is until
                // updateModifyArc. The probe moves the end point itself, while the nearest-point
                // style below adds a vertex and keeps the old end.
                changedLine = own->getLineString()->clone();
                if (atStart)
                    changedLine->getStart() = hit->point;
                else
                    changedLine->getEnd() = hit->point;
                break;
            }
            if (changedArc != nullptr)
                break;
        }
        if ((extendStyle & 0x02) != 0) {
            // The ranking came from a different nearest-point call, so the smallest distance is
            // sought afresh here. On a tie the arc ranked earlier wins.
            std::optional<Point> best;
            double bestSquared = 0;
            for (const IsolateRanked& candidate : ranked) {
                Point nearest;
                if (!CartoKernel::LineStringDistance::cacGeoNearestPoint(at, candidate.arc->getLineString(), nearest,
                                                                         false))
                    continue;
                const double squared = Point::Distance(nearest, at, false);
                // Both sides are squared: with distance 10, a point 12 away gives 144 against 100
                // and is dropped.
                if (squared > distance * distance)
                    continue;
                if (!best || squared < bestSquared) {
                    best = nearest;
                    bestSquared = squared;
                }
            }
            if (best) {
                changedArc = own;
                changedLine = own->getLineString()->clone();
                if (atStart)
                    changedLine->insert(std::uint64_t(0), *best);
                else
                    changedLine->appendPoint(*best);
                break;
            }
        }
    }
    // Both places that set changedArc leave the node loop at once, so no more than one line is
    // cloned in a call.
    if (changedArc == nullptr)
        return false;
    TopoArcVector arcs;
    arcs.push_back(changedArc);
    Geometries::GeoVectorT<Geometries::LineString*> lines;
    lines.push_back(changedLine);
    Algorithm::TopoUpdateInfo info = m_topology->updateModifyArc(arcs, lines, true, true, 0.2);
    // Comes before updateArcPostProcess because it still reads the arcs listed in info.
    followExtensionEdit(info, indexes);
    m_topology->updateArcPostProcess(info);
    return true;
}

} // namespace HydroKernel
} // namespace Vel
