// Collinear arc removal: set-up, the driver, buffers and the tests both
// phases share.

#include <RefineKernel/RoadAdjust/ColliearArcRemove.h>

#include "CollinearArcDetail.h"
#include "../RoadAdjustDetail.h"

#include <RefineKernel/TopologyFilter/TopologyArcFilter.h>

#include <CartoKernel/line/LineStringDistance.h>
#include <CartoKernel/repair/GeometryUtilBufferNormalize.h>

#include <Algorithm/polygonset/PolygonSetOperator.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoUpdateInfo.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/Envelope.h>
#include <Geometries/LineString.h>
#include <Geometries/MultiLineString.h>
#include <Geometries/Point.h>
#include <Geometries/Vector.h>
#include <Mathematics/MathT.h>

namespace Vel {
namespace RefineKernel {

using Algorithm::TopoArc;
using Geometries::Geometry;

namespace {

const int kCollinearBufferSegments = 16;
const int kCollinearBufferFlatEnds = 2;
const int kCollinearBufferRoundJoins = 1;
// A relative and absolute margin for the rounding of buffer vertices.
const double kReachRounding = 1e-9;

} // namespace

ColliearArcRemove::ColliearArcRemove()
    : m_arcFilter(new TopologyArcFilter()),
      m_bufferBuilder(new CartoKernel::GeometryUtilBufferNormalize()),
      m_setOperator(new Algorithm::PolygonSetOperator())
{
    m_bufferBuilder->setQuadrantSegments(kCollinearBufferSegments);
    m_bufferBuilder->setEndCapStyle(kCollinearBufferFlatEnds);
    m_bufferBuilder->setJoinStyle(kCollinearBufferRoundJoins);
}

ColliearArcRemove::~ColliearArcRemove()
{
    reset();
}

ColliearArcRemove* ColliearArcRemove::create()
{
    return new ColliearArcRemove();
}

void ColliearArcRemove::destroy(ColliearArcRemove*& object)
{
    delete object;
    object = nullptr;
}

void ColliearArcRemove::reset()
{
    m_topology = nullptr;
    m_arcFilter->reset();
}

bool ColliearArcRemove::process()
{
    if (m_topology == nullptr || !(m_bufferDistance > 0.0))
        return false;
    m_bufferBuilder->setFuzzyTolerance(m_topology->getFuzzyTolerance());
    m_bufferBuilder->setIntersectionEpsilon(m_topology->getIntersectionEpsilon());
    m_bufferBuilder->setRedundancyVertexTolerance(m_topology->getRedundancyVertexTolerance());

    // A filter still holding an earlier topology's arcs would hand out
    // freed arcs: it starts afresh.
    m_arcFilter->reset();
    m_arcFilter->setIdentityWithNameID(false);
    m_arcFilter->setIdentityWithNameIDRefLayerID(false);
    m_arcFilter->addTopoArc(m_topology->getTopoArcs());
    m_arcFilter->buildEntityArcInfo();

    // Every pass that goes on deletes an arc, so the passes end.
    while (deleteWithinFeatures()) {
    }
    deleteBetweenFeatures();
    return true;
}

// ---- Buffers and shared tests ------------------------------------------------------------

double ColliearArcRemove::workingDistance(double length) const
{
    return length / m_bufferDistance < 2.0 ? length * 0.5 : m_bufferDistance;
}

Geometries::Envelope ColliearArcRemove::bufferReach(const TopoArc* arc) const
{
    Geometries::Envelope reach = arc->getEnvelope();
    const double distance = workingDistance(arc->getLineString() == nullptr ? 0.0 : arc->getLineString()->getLength());
    // The buffer's vertices lie on its offset lines up to rounding, and its
    // repair moves them by no more than the fuzzy tolerance.
    reach.expandBy(distance * (1.0 + kReachRounding) + kReachRounding + m_topology->getFuzzyTolerance());
    return reach;
}

Geometry* ColliearArcRemove::calcLineBuffer(const Geometries::LineString* line, double* distance)
{
    if (line == nullptr)
        return nullptr;
    const double d = workingDistance(line->getLength());
    if (distance != nullptr)
        *distance = d;
    return m_bufferBuilder->getBuffer(line, d);
}

double ColliearArcRemove::cacInsideRatio(const Geometry* polygon, const Geometries::LineString* line)
{
    const double length = line == nullptr ? 0.0 : line->getLength();
    if (polygon == nullptr || !(length > 0.0))
        return 0.0;
    return RoadAdjustDetail::clipLine(*m_setOperator, polygon, line).total / length;
}

bool ColliearArcRemove::isShortArc(const TopoArc* arc, const Geometry* line, double distance) const
{
    const Geometries::LineString* own = arc == nullptr ? nullptr : arc->getLineString();
    if (own == nullptr || line == nullptr || own->getPointsCount() < 2 || own->getLength() > 2.0 * distance)
        return false;
    Geometries::Point p;
    Geometries::Point q;
    if (!CartoKernel::LineStringDistance::cacGeoNearestPoint(own->getStart(), line, p, false) ||
        !CartoKernel::LineStringDistance::cacGeoNearestPoint(own->getEnd(), line, q, false))
        return false;
    // The arc maps onto one point of the line: it runs across, not along.
    if (Geometries::Point::Equal(p, q, m_topology->getFuzzyTolerance()))
        return true;
    double angle = Geometries::Vector::Angle(own->getStart() - own->getEnd(), p - q);
    if (angle > Mathematics::MathT<double>::PI_HALF)
        angle = Mathematics::MathT<double>::PI - angle;
    return angle > m_angleEpsilon;
}

std::size_t ColliearArcRemove::deleteArcs(ArcList& arcs, std::unordered_set<const TopoArc*>* deleted, bool* madeArcs)
{
    if (arcs.empty())
        return 0;
    m_arcFilter->updateRemoveArc(arcs);
    // The incremental deletion, with the record read before its
    // post-processing nulls it.
    const Algorithm::Topology::ListEditScope scope(m_topology);
    Algorithm::TopoUpdateInfo info = m_topology->updateRemoveArc(arcs, false);
    if (madeArcs != nullptr)
        *madeArcs = info.addedArcs != nullptr && !info.addedArcs->empty();
    std::size_t count = 0;
    if (info.removedArcs != nullptr)
        for (const TopoArc* arc : *info.removedArcs) {
            if (arc == nullptr)
                continue;
            ++count;
            // Only the addresses are kept: the arcs are freed below.
            if (deleted != nullptr)
                deleted->insert(arc);
        }
    m_topology->updateArcPostProcess(info);
    return count;
}

} // namespace RefineKernel
} // namespace Vel
