// Lengthening one dangling arc of an isolated tree onto a restrict arc.

#include <HydroKernel/Isolate/IsolateRiver.h>
#include <HydroKernel/Isolate/RiverExtension.h>

#include "ExtensionIndexes.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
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
#include <vector>

namespace Vel {
namespace HydroKernel {

using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Geometries::Point;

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
            if (!(*p == at) && Point::Distance(*p, at, false) < 1e33)
                return *p;
        }
    }
    return std::nullopt;
}

struct IsolateRanked {
    TopoArc* arc;
    double squared;
};

} // namespace

bool IsolateRiver::buildExtensionIndexes(ExtensionIndexes& indexes)
{
    RefineKernel::TopologyArcFilter* filter = RefineKernel::TopologyArcFilter::create();
    for (TopoArc* arc : m_topology->getTopoArcs())
        if (arc != nullptr)
            filter->addTopoArc(arc);
    filter->buildEntityArcInfo();
    TopoArcSet restrict;
    for (int layer : m_restrictLayerIDs) {
        TopoArcVector arcs;
        filter->searchTopoArcs(layer, arcs);
        for (TopoArc* arc : arcs)
            if (arc != nullptr)
                restrict.insert(arc);
    }
    RefineKernel::TopologyArcFilter::destroy(filter);
    if (restrict.empty())
        return false;
    TopoArcVector restrictList;
    for (TopoArc* arc : restrict)
        restrictList.push_back(arc);
    RiverExtension::buildArcIndex(restrictList, indexes.arcIndex);
    RiverExtension::buildSegmentIndex(*m_topology, indexes.segmentIndex);
    return true;
}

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

bool IsolateRiver::extendArcWith(const TopoNodeVector& nodes, double distance, unsigned char extendStyle,
                                 const ExtensionIndexes& indexes)
{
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
        const double low[2] = {at.getX() - distance, at.getY() - distance};
        const double high[2] = {at.getX() + distance, at.getY() + distance};
        std::vector<std::uint64_t> hits;
        arcIndex.tree.searchRect(low, high, hits);
        // The index answers in the order of its packing: take the arcs in
        // list order, so that equally near candidates keep it.
        if (hits.empty() || node->getArcSpokeSize() != 1)
            continue;
        TopoArc* own = node->getSpoke(0);
        std::sort(hits.begin(), hits.end());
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
                if (RiverExtension::isSegmentCrossed(Geometries::LineSegment(at, hit->point), segmentIndex, tolerance,
                                                     epsilon))
                    continue;
                if ((extendStyle & 0x04) != 0) {
                    const double angle = Algorithm::GeometryAlgorithm::cacAngle(
                        at, hit->point, hit->segmentStart, hit->segmentEnd, Algorithm::GeometryAlgorithm::GeoALG_ZERO);
                    if (std::fabs(angle - M_PI / 2) > m_angleEpsilon)
                        continue;
                }
                changedArc = own;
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
            std::optional<Point> best;
            double bestSquared = 0;
            for (const IsolateRanked& candidate : ranked) {
                Point nearest;
                if (!CartoKernel::LineStringDistance::cacGeoNearestPoint(at, candidate.arc->getLineString(), nearest,
                                                                         false))
                    continue;
                const double squared = Point::Distance(nearest, at, false);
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
    if (changedArc == nullptr)
        return false;
    TopoArcVector arcs;
    arcs.push_back(changedArc);
    Geometries::GeoVectorT<Geometries::LineString*> lines;
    lines.push_back(changedLine);
    Algorithm::TopoUpdateInfo info = m_topology->updateModifyArc(arcs, lines, true, true, 0.2);
    m_topology->updateArcPostProcess(info);
    return true;
}

} // namespace HydroKernel
} // namespace Vel
