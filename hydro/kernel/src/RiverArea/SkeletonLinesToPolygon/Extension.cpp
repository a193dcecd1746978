// Lengthening the cut ends of the extracted arcs through the river area
// onto the existing lines.

#include <HydroKernel/RiverArea/SkeletonLinesToPolygon.h>

#include <HydroKernel/Isolate/RiverExtension.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <CartoKernel/line/LineStringDistance.h>
#include <Geometries/Envelope.h>
#include <Geometries/LineSegment.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>
#include <RefineKernel/TopologyFilter/TopologyArcFilter.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace Vel {
namespace HydroKernel {

using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Geometries::Point;

// Collects the nodes where extendArc() may lengthen an extracted arc. With allDangles these are
// the free ends; otherwise they are the cut ends, where one extracted arc meets the outline of the
// river area. The list is replaced, not appended to.
void SkeletonLinesToPolygon::getTargetDangleNode(TopoNodeVector& nodes, bool allDangles)
{
    nodes.clear();
    // A cut end is recognised by its layers, so without both sets no node could match. The dangle
    // mode passes here, but its arcs must still be of an extract layer further down.
    if (!allDangles && (m_extractLayerIDs.empty() || m_bufferLayerIDs.empty()))
        return;
    struct Target {
        TopoNode* node;
        int layer;
        double length;
    };
    std::vector<Target> targets;
    for (TopoNode* node : m_topology->getTopoNodes()) {
        if (node == nullptr)
            continue;
        TopoArc* chosen = nullptr;
        if (allDangles) {
            if (node->getArcSpokeSize() != 1)
                continue;
            chosen = node->getSpoke(0);
        } else {
            // The outline runs through a cut end as two arcs and the extracted line adds the
            // third. Spokes of extract, buffer, buffer are accepted; extract, extract, buffer are
            // not.
            if (node->getArcSpokeSize() != 3)
                continue;
            int extractCount = 0;
            int bufferCount = 0;
            for (std::uint64_t k = 0; k < 3; ++k) {
                TopoArc* arc = node->getSpoke(k);
                if (m_extractLayerIDs.count(arc->getLayerID()) != 0) {
                    ++extractCount;
                    chosen = arc;
                } else if (m_bufferLayerIDs.count(arc->getLayerID()) != 0) {
                    ++bufferCount;
                }
            }
            if (extractCount != 1 || bufferCount != 2)
                continue;
        }
        // A closed arc has the same node at both ends, so extendArc(), which compares the node
        // with the arc's end node, could not tell which end to lengthen.
        if (chosen == nullptr || chosen->getStartNode() == chosen->getEndNode())
            continue;
        if (m_extractLayerIDs.count(chosen->getLayerID()) == 0 || m_existingLayerIDs.count(chosen->getLayerID()) != 0)
            continue;
        targets.push_back({node, chosen->getLayerID(), chosen->getLineString()->getLength()});
    }
    // Lower layers come first, and within a layer the longer arcs: lengths 5 and 9 on layer 2 give
    // 9, then 5. Equal records keep the topology's order, so the result is repeatable for the same
    // topology.
    std::stable_sort(targets.begin(), targets.end(), [](const Target& a, const Target& b) {
        if (a.layer != b.layer)
            return a.layer < b.layer;
        return a.length > b.length;
    });
    for (const Target& target : targets)
        nodes.push_back(target.node);
}

namespace {

// A candidate line with its point nearest to the node. The distance is kept squared, so it is
// compared with distance * distance and not with distance.
struct SkeletonRanked {
    TopoArc* arc;
    Point nearest;
    double squared;
};

} // namespace

// Lengthens the arc at each node by up to distance onto a candidate line. Style bits 0x01 and 0x04
// probe ahead from the arc's end, 0x04 also demanding a near right angle; bit 0x02 falls back to
// the nearest point. False means unusable input; true doesn't promise that a line changed.
bool SkeletonLinesToPolygon::extendArc(const TopoNodeVector& nodes, double distance, unsigned char extendStyle,
                                       bool keepSameFeature)
{
    // Written as a negation so that a NaN distance is refused along with zero and negative ones.
    if (!(distance > 0) || nodes.empty() || m_topology == nullptr)
        return false;
    TopoArcVector candidates;
    if (!m_existingLayerIDs.empty()) {
        // Ordered by serial and free of duplicates, so the candidates' positions, which later
        // settle ties between equally near lines, don't depend on pointer values.
        std::set<TopoArc*, Algorithm::TopoSerialLess> collected;
        for (int layer : m_existingLayerIDs) {
            TopoArcVector arcs;
            m_arcFilter->searchTopoArcs(layer, arcs);
            for (TopoArc* arc : arcs)
                if (arc != nullptr)
                    collected.insert(arc);
        }
        for (TopoArc* arc : collected)
            candidates.push_back(arc);
    } else {
        for (TopoArc* arc : m_topology->getTopoArcs())
            if (arc != nullptr)
                candidates.push_back(arc);
    }
    RiverExtension::ArcIndex arcIndex;
    RiverExtension::buildArcIndex(candidates, arcIndex);

    // The changed arcs in the order of their first change, with their new lines.
    TopoArcVector changedArcs;
    Geometries::GeoVectorT<Geometries::LineString*> changedLines;
    // Gives one working copy per arc. An arc lengthened at both ends gets the same copy the second
    // time, so the second change doesn't lose the first. The arcs themselves keep their old lines
    // until the update after the loop.
    auto lineOf = [&](TopoArc* arc) -> Geometries::LineString* {
        for (std::size_t k = 0; k < changedArcs.size(); ++k)
            if (changedArcs[k] == arc)
                return changedLines[k];
        changedArcs.push_back(arc);
        changedLines.push_back(arc->getLineString()->clone());
        return changedLines.back();
    };

    for (TopoNode* node : nodes) {
        if (node == nullptr)
            continue;
        const Point at = node->getPoint();
        const double low[2] = {at.getX() - distance, at.getY() - distance};
        const double high[2] = {at.getX() + distance, at.getY() + distance};
        std::vector<std::uint64_t> hits;
        // The square is only a coarse filter: with a distance of 10 its corners lie about 14.1
        // away from the node.
        arcIndex.tree.searchRect(low, high, hits);
        if (hits.empty())
            continue;
        std::sort(hits.begin(), hits.end());

        // The arc to lengthen is the only spoke of a free end, or else the spoke on an extract
        // layer. The layer and ID of the remaining spokes are noted, so that their features can be
        // passed over as targets.
        TopoArc* own = nullptr;
        std::set<std::pair<int, int> > sameFeature;
        std::set<TopoArc*> atNode;
        const std::uint64_t spokes = node->getArcSpokeSize();
        for (std::uint64_t k = 0; k < spokes; ++k) {
            TopoArc* arc = node->getSpoke(k);
            atNode.insert(arc);
            if (spokes == 1)
                own = arc;
            else if (m_extractLayerIDs.count(arc->getLayerID()) != 0)
                own = arc;
            else
                sameFeature.insert(std::make_pair(arc->getLayerID(), arc->getID()));
        }
        if (own == nullptr)
            continue;

        std::vector<SkeletonRanked> ranked;
        for (std::uint64_t hit : hits) {
            TopoArc* candidate = arcIndex.arcs[hit];
            // An arc that already ends at this node would be its own nearest hit at distance zero.
            if (atNode.count(candidate) != 0)
                continue;
            Point nearest;
            if (!CartoKernel::LineStringDistance::cacGeoNearestPoint(at, candidate->getLineString(), nearest, true))
                continue;
            ranked.push_back({candidate, nearest, Point::Distance(nearest, at, false)});
        }
        if (ranked.empty())
            continue;
        std::stable_sort(ranked.begin(), ranked.end(),
                         [](const SkeletonRanked& a, const SkeletonRanked& b) { return a.squared < b.squared; });

        // Segments of the candidates and of every arc near the node.
        RiverExtension::SegmentIndex segmentIndex;
        std::set<TopoArc*, Algorithm::TopoSerialLess> segmentArcs;
        for (const SkeletonRanked& record : ranked)
            segmentArcs.insert(record.arc);
        // Obstacles are gathered from a wider square than the candidates: for a distance of 10 it
        // reaches 50 to each side.
        const double reach = 5 * distance;
        std::vector<TopoArc*> near;
        m_topology->searchTopoArcs(
            Geometries::Envelope(at.getX() - reach, at.getY() - reach, at.getX() + reach, at.getY() + reach), near);
        for (TopoArc* arc : near)
            if (arc != nullptr)
                segmentArcs.insert(arc);
        {
            for (TopoArc* arc : segmentArcs) {
                const Geometries::LineString* line = arc->getLineString();
                for (std::uint64_t v = 0; v + 1 < line->getPointsCount(); ++v) {
                    const Point& a = line->getPoint(v);
                    const Point& b = line->getPoint(v + 1);
                    // The tree stores the segment's position in this list, so the segment must be
                    // pushed before its box is inserted.
                    segmentIndex.segments.push_back(std::make_pair(v, line));
                    const double sl[2] = {std::min(a.getX(), b.getX()), std::min(a.getY(), b.getY())};
                    const double sh[2] = {std::max(a.getX(), b.getX()), std::max(a.getY(), b.getY())};
                    segmentIndex.tree.insertRect(sl, sh, std::uint64_t(segmentIndex.segments.size() - 1));
                }
            }
        }

        const bool atEnd = own->getEndNode() == node;
        bool accepted = false;
        if ((extendStyle & 0x05) != 0) {
            // Candidates are tried from the nearest outwards, and the first that passes all tests
            // ends the search.
            for (const SkeletonRanked& candidate : ranked) {
                if (!keepSameFeature && !sameFeature.empty() &&
                    sameFeature.count(std::make_pair(candidate.arc->getLayerID(), candidate.arc->getID())) != 0)
                    continue;
                std::optional<Point> probeEnd = RiverExtension::cacExtendPoint(node, own, distance, m_scaleEpsilon);
                if (!probeEnd)
                    continue;
                if (candidate.arc->getLineString()->getPointsCount() < 2)
                    continue;
                std::optional<RiverExtension::ProbeHit> hit = RiverExtension::cacProbeIntersection(
                    at, *probeEnd, candidate.arc->getLineString(), m_fuzzyTolerance, m_intersectionEpsilon);
                if (!hit)
                    continue;
                // The link must not run across another line on its way to the hit.
                if (RiverExtension::isSegmentCrossed(Geometries::LineSegment(at, hit->point), segmentIndex,
                                                     m_fuzzyTolerance, m_intersectionEpsilon))
                    continue;
                if ((extendStyle & 0x04) != 0) {
                    const double angle = Algorithm::GeometryAlgorithm::cacAngle(
                        at, hit->point, hit->segmentStart, hit->segmentEnd, Algorithm::GeometryAlgorithm::GeoALG_ZERO);
                    // With a tolerance of 0.2, an angle of 1.4 passes (0.17 off a right angle) and
                    // 1.3 fails (0.27 off).
                    if (std::fabs(angle - M_PI / 2) > m_angleEpsilon)
                        continue;
                }
                Geometries::LineString* line = lineOf(own);
                if (atEnd)
                    line->getEnd() = hit->point;
                else
                    line->getStart() = hit->point;
                accepted = true;
                break;
            }
        }
        if (!accepted && (extendStyle & 0x02) != 0) {
            const SkeletonRanked& first = ranked.front();
            // Only the nearest candidate is considered. A point 9 off in both x and y has a
            // squared distance of 162 and is refused for a distance of 10, although it lies inside
            // the search square.
            if (first.squared <= distance * distance &&
                !RiverExtension::isSegmentCrossed(Geometries::LineSegment(at, first.nearest), segmentIndex,
                                                  m_fuzzyTolerance, m_intersectionEpsilon)) {
                Geometries::LineString* line = lineOf(own);
                if (atEnd)
                    line->appendPoint(first.nearest);
                else
                    line->insert(std::uint64_t(0), first.nearest);
            }
        }
    }
    if (!changedArcs.empty()) {
        // All changes go in together after the loop, so each node was measured against the
        // unchanged lines and the segment pointers stayed usable. The filter is then refilled from
        // the arcs the topology now holds.
        Algorithm::TopoUpdateInfo info = m_topology->updateModifyArc(changedArcs, changedLines, true, true, 0.2);
        m_topology->updateArcPostProcess(info);
        rebuildArcFilter();
    }
    return true;
}

} // namespace HydroKernel
} // namespace Vel
