// The candidate test of the back-arc pass and the side-polygon filter.

#include <RefineKernel/RoadShape/RoadBackShapeFrame.h>

#include "../RoadShapeDetail.h"

#include <RefineKernel/TopologyFilter/TopologyArcFilter.h>

#include <CartoKernel/narrow/GeometryWidth.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Geometries/Polygon.h>

#include <cstddef>

namespace Vel {
namespace RefineKernel {

using Algorithm::AlgorithmVectorT;
using Algorithm::TopoArc;
using Algorithm::TopoNode;

namespace {

// Whether the measure relates to the threshold as the method says, and
// whether it relates the opposite way. The two differ only for a measure
// that is not a number, which holds under no method and fails only under
// "equal".
bool relationHolds(int method, double measure, double threshold)
{
    switch (method) {
    case 0: return measure < threshold;
    case 1: return measure == threshold;
    case 2: return measure > threshold;
    case 3: return measure <= threshold;
    case 4: return measure >= threshold;
    default: return false;
    }
}

bool relationFails(int method, double measure, double threshold)
{
    switch (method) {
    case 0: return measure >= threshold;
    case 1: return measure != threshold;
    case 2: return measure <= threshold;
    case 3: return measure > threshold;
    case 4: return measure < threshold;
    default: return false;
    }
}

// filterPolygon with the polygon's area read by areaOf, called at most once.
template <class AreaOf>
bool filterPolygonBy(const Geometries::Polygon* polygon, AreaOf areaOf, int method, bool isUnion, double area,
                     double narrowLength, double averageWidth, double length)
{
    if (polygon == nullptr)
        return false;
    // The criteria in the order of testing, each active when its threshold
    // is above 0; a measure is computed only for an active one.
    const double thresholds[] = {area, length, narrowLength, averageWidth};
    bool anyActive = false;
    for (int criterion = 0; criterion < 4; ++criterion) {
        if (!(thresholds[criterion] > 0.0))
            continue;
        anyActive = true;
        double measure = 0.0;
        double threshold = thresholds[criterion];
        switch (criterion) {
        case 0:
            measure = areaOf();
            break;
        case 1:
            measure = Algorithm::GeometryAlgorithm::cacGeometryLength(polygon);
            break;
        case 2: {
            // Narrow polygons are the elongated ones: compared as 1/r.
            const double ratio = cacPolygonLengthWidthRatio(polygon);
            measure = 1.0 / (ratio == 0.0 ? 1e-20 : ratio);
            threshold = 1.0 / narrowLength;
            break;
        }
        default: {
            CartoKernel::GeometryWidth width;
            width.setSourcePolygon(polygon);
            width.calcPolygonWidth();
            measure = width.getPolygonWidth();
            break;
        }
        }
        if (isUnion && relationHolds(method, measure, threshold))
            return true;
        if (!isUnion && relationFails(method, measure, threshold))
            return false;
    }
    return isUnion ? !anyActive : true;
}

} // namespace

bool RoadBackShapeFrame::filterPolygon(const Geometries::Polygon* polygon, int method, bool isUnion, double area,
                                       double narrowLength, double averageWidth, double length)
{
    return filterPolygonBy(
        polygon, [polygon]() { return polygon->getAera(); }, method, isUnion, area, narrowLength, averageWidth,
        length);
}

bool RoadBackShapeFrame::filterPolygonOfArea(const Geometries::Polygon* polygon, double polygonArea, int method,
                                             bool isUnion, double area, double narrowLength, double averageWidth,
                                             double length)
{
    return filterPolygonBy(
        polygon, [polygonArea]() { return polygonArea; }, method, isUnion, area, narrowLength, averageWidth,
        length);
}

bool RoadBackShapeFrame::filterBackArc(const TopoArc* constArc, int mode)
{
    if (constArc == nullptr)
        return false;
    // The sets hold the topology's handles; the arc is only read here.
    TopoArc* arc = const_cast<TopoArc*>(constArc);
    m_backArcs.insert(arc);
    m_processedArcs.insert(arc);
    if (arc->getNameID() == -1 || arc->getStartNode() == nullptr || arc->getEndNode() == nullptr ||
        (arc->getLeftPolygon() == nullptr && arc->getRightPolygon() == nullptr))
        return false;
    TopoNode* a = arc->getStartNode();
    TopoNode* b = arc->getEndNode();
    if (RoadShapeDetail::degree(a) == 2 || RoadShapeDetail::degree(b) == 2) {
        RoadArcSet chain;
        collectPseudoNodeChain(arc, a, b, chain);
        m_backArcs.insert(chain.begin(), chain.end());
        m_processedArcs.insert(chain.begin(), chain.end());
        if ((mode & 3) != 0) {
            std::vector<TopoNode*> ends;
            collectArcSetEndNodes(m_backArcs, ends);
            if (ends.size() == 2) {
                a = ends[0];
                b = ends[1];
            }
        }
    }
    if ((mode & 7) == 0)
        return false;
    if ((mode & 3) != 0 && RoadShapeDetail::degree(a) == 3 && RoadShapeDetail::degree(b) == 3)
        return isChainBackShape(a, b, mode);
    if ((mode & 4) != 0 && RoadShapeDetail::degree(a) > 1 && RoadShapeDetail::degree(b) > 1)
        return isNamedRoadBackShape(a, b);
    return false;
}

bool RoadBackShapeFrame::isChainBackShape(TopoNode* a, TopoNode* b, int mode)
{
    m_backNodes.insert(a);
    m_backNodes.insert(b);
    return isBackShapeByNameID(m_backArcs, a, b, mode, m_backArcLength, m_iArcLength);
}

bool RoadBackShapeFrame::isNamedRoadBackShape(TopoNode* a, TopoNode* b)
{
    // The candidate becomes every arc of its names; unnamed arcs form no
    // road, so name -1 brings none in.
    RoadNameSet names;
    for (const TopoArc* arc : m_backArcs)
        if (arc != nullptr && arc->getNameID() != -1)
            names.insert(arc->getNameID());
    AlgorithmVectorT<TopoArc*> found;
    const std::size_t layers = m_arcFilter->getLayerCount();
    for (int name : names)
        for (std::size_t i = 0; i < layers; ++i)
            m_arcFilter->searchTopoArcs(name, m_arcFilter->getLayerID(i), found);
    m_backArcs.clear();
    m_backNodes.clear();
    for (TopoArc* arc : found)
        if (arc != nullptr)
            m_backArcs.insert(arc);
    m_processedArcs.insert(m_backArcs.begin(), m_backArcs.end());
    if (m_backArcs.empty())
        return false;
    if (m_backArcs.size() == 1) {
        m_backNodes.insert(a);
        m_backNodes.insert(b);
        return isBackShapeByNameID(m_backArcs, a, b, 3, m_backArcLength, m_iArcLength);
    }
    std::vector<TopoNode*> ends;
    collectArcSetEndNodes(m_backArcs, ends);
    m_backNodes.insert(ends.begin(), ends.end());
    if (ends.size() == 2)
        return isBackShapeByNameID(m_backArcs, ends[0], ends[1], 3, m_fArcLength, m_fArcLength);
    if (ends.size() > 2)
        return m_fArcLength > cacArcSetLength(m_backArcs);
    return false;
}

} // namespace RefineKernel
} // namespace Vel
