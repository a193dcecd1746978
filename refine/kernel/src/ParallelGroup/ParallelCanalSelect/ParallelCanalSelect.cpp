// The parallel canal selection: construction, parameters, reset, the driver
// and the stroke-end family over the block.

#include <RefineKernel/ParallelGroup/ParallelCanalSelect.h>

#include "../../RoadShape/StrokeEndFamily.h"

#include <RefineKernel/ParallelGroup/PolylineDirGroup.h>
#include <RefineKernel/RoadNetwork/RoadNetworkProcessor.h>
#include <RefineKernel/TopologyFilter/TopologyArcFilter.h>

#include <CartoKernel/network/CriticMethodWeight.h>

#include <Algorithm/polygonset/PolygonSetOperator.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyUtil.h>
#include <Geometries/Envelope.h>
#include <Geometries/LineString.h>
#include <Mathematics/MathT.h>


namespace Vel {
namespace RefineKernel {

using Algorithm::TopoArc;
using Algorithm::TopoNode;

namespace {

// The steps that take the direction and the groups look at this many of
// the longest straight strokes.
const std::uint64_t kDirectionStrokes = 10;

void appendSetArcs(const ParallelArcSet& arcs, ParallelCanalSelect::ArcList& out)
{
    for (TopoArc* arc : arcs)
        out.push_back(arc);
}

} // namespace

void ParallelCanalSelect::OwnedRelease::operator()(Algorithm::PolygonSetOperator* op) const
{
    Algorithm::PolygonSetOperator::destroy(op);
}

void ParallelCanalSelect::OwnedRelease::operator()(CartoKernel::CriticMethodWeight* weight) const
{
    CartoKernel::CriticMethodWeight::destroy(weight);
}

ParallelCanalSelect::ParallelCanalSelect()
    : m_dirGroup(new PolylineDirGroup()),
      m_roadNetwork(new RoadNetworkProcessor()),
      m_arcFilter(new TopologyArcFilter()),
      m_polygonSetOperator(Algorithm::PolygonSetOperator::create()),
      m_criticWeight(CartoKernel::CriticMethodWeight::create()),
      m_bendRatio(0.9),
      m_angleDiffEpsilon(Mathematics::MathT<double>::PI * 30 / 180)
{
}

ParallelCanalSelect::~ParallelCanalSelect() = default;

ParallelCanalSelect* ParallelCanalSelect::create()
{
    return new ParallelCanalSelect();
}

void ParallelCanalSelect::destroy(ParallelCanalSelect*& object)
{
    delete object;
    object = nullptr;
}

void ParallelCanalSelect::setSrsTopoArcs(const ArcList& arcs)
{
    m_srsTopoArcs = arcs;
}

void ParallelCanalSelect::setBendRatio(double ratio)
{
    if (!(ratio < 0.0))
        m_bendRatio = ratio;
}

void ParallelCanalSelect::setAngleDiffEpsilon(double epsilon)
{
    if (!(epsilon < 0.0))
        m_angleDiffEpsilon = epsilon;
}

void ParallelCanalSelect::setAngleEpsilon(double value) { m_roadNetwork->setAngleEpsilon(value); }
void ParallelCanalSelect::setNodeNearByBuffer(double value) { m_roadNetwork->setNodeNearByBuffer(value); }
void ParallelCanalSelect::setSimplifyEpsilon(double value) { m_roadNetwork->setSimplifyEpsilon(value); }
void ParallelCanalSelect::setLinkStrokeEpsilon(double value) { m_roadNetwork->setLinkStrokeEpsilon(value); }
void ParallelCanalSelect::setLinkStrokeDistanceEpsilon(double value)
{
    m_roadNetwork->setLinkStrokeDistanceEpsilon(value);
}
void ParallelCanalSelect::setTLinkAngleEpsilon(double value) { m_roadNetwork->setTLinkAngleEpsilon(value); }
void ParallelCanalSelect::setResMaxAngleLink(bool value) { m_roadNetwork->setResMaxAngleLink(value); }
void ParallelCanalSelect::setCacAngleByRoadOrRiver(bool value) { m_roadNetwork->setCacAngleByRoadOrRiver(value); }
void ParallelCanalSelect::setIsLinkByAngleOrEntity(bool value) { m_roadNetwork->setIsLinkByAngleOrEntity(value); }
void ParallelCanalSelect::setLinkMode(unsigned char value) { m_roadNetwork->setLinkMode(value); }

void ParallelCanalSelect::reset()
{
    // The registered layers stay: the caller registers them once for all
    // its blocks, and emptying them here would let the second block treat
    // every boundary arc as a canal and thin nothing.
    m_blockPolygon = nullptr;
    m_topology = nullptr;
    m_srsTopoArcs.clear();
    clearWorkingData();
}

void ParallelCanalSelect::clearWorkingData()
{
    m_blockArcs.clear();
    m_boundaryArcs.clear();
    m_arcLengths.clear();
    m_strokes.clear();
    m_strokeStartEndSegments.clear();
    m_strokeAgentPoints.clear();
    m_strokeLengths.clear();
    m_firstGroup.clear();
    m_secondGroup.clear();
    m_thirdGroup.clear();
    m_takenStrokes.clear();
    m_resultTopoArcs.clear();
    m_referLines.clear();
    m_arcReferLineIndex.clear();
    m_strokeImportance.clear();
    m_nodeRTree.removeAll();
    m_firstGroupRTree.removeAll();
    m_firstGroupFrame = 0.0;
    m_dirGroup->reset();
    m_roadNetwork->reset();
    m_arcFilter->reset();
    m_nameIndexPending = false;
    if (m_polygonSetOperator)
        m_polygonSetOperator->clear();
    if (m_criticWeight)
        m_criticWeight->reset();
    m_averageOriAngle = 0.0;
    m_blockDiagonal = 0.0;
    m_medianStrokeLength = 0.0;
    m_angleRatio = 0.0;
    m_mainDirVertical = true;
    m_diagnostics.clear();
}

// ---- Driver ----------------------------------------------------------------------

bool ParallelCanalSelect::prepareStrokes()
{
    if (m_blockPolygon == nullptr || m_srsTopoArcs.empty())
        return false;

    const Algorithm::AlgorithmVectorT<TopoNode*> nodes = Algorithm::TopologyUtil::getNodesFromArcs(m_srsTopoArcs);
    fillNodeIndex(nodes);
    partitionArcsByLayerIDs(m_nameBoundaryLayerIDs, nodes, m_srsTopoArcs, m_blockArcs, m_boundaryArcs);
    if (m_blockArcs.empty())
        return false;

    // One stroke per name ID, the layer left out of the keys.
    ArcList blockList;
    appendSetArcs(m_blockArcs, blockList);
    m_arcFilter->addTopoArc(blockList);
    m_arcFilter->setIdentityWithNameID(true);
    m_arcFilter->setIdentityWithNameIDRefLayerID(true);
    m_arcFilter->buildEntityArcInfo();
    const std::uint64_t entities = m_arcFilter->getEntityCount();
    for (std::uint64_t i = 0; i < entities; ++i) {
        int id = 0;
        int layerId = 0;
        ArcList stroke;
        m_arcFilter->getEntityInfo(i, id, layerId, stroke);
        m_strokes.push_back(stroke);
    }

    // From here on the index measures whole named lines of the topology,
    // refilled at the first length of a name asked for.
    m_nameIndexPending = true;
    if (m_nameIndexUpFront)
        readyNameIndex();
    const ArcList& allArcs = m_topology != nullptr ? m_topology->getTopoArcs() : m_srsTopoArcs;

    for (const ArcList& stroke : m_strokes) {
        Geometries::LineSegment segment;
        cacStrokeStartEndPoint(stroke, segment);
        m_strokeStartEndSegments.push_back(segment);
    }
    m_arcLengths.clear();
    m_arcLengths.reserve(allArcs.size());
    for (const TopoArc* arc : allArcs) {
        if (arc == nullptr)
            continue;
        const Geometries::LineString* line = arc->getLineString();
        m_arcLengths[arc] = line == nullptr ? 0.0 : line->getLength();
    }
    for (const ArcList& stroke : m_strokes)
        m_strokeLengths.push_back(cacArcsLength(stroke));
    return true;
}

void ParallelCanalSelect::readyNameIndex() const
{
    if (!m_nameIndexPending)
        return;
    m_nameIndexPending = false;
    // The topology is only read while a block runs: its arcs now are those
    // the strokes were taken among.
    const ArcList& allArcs = m_topology != nullptr ? m_topology->getTopoArcs() : m_srsTopoArcs;
    m_arcFilter->reset();
    m_arcFilter->addTopoArc(allArcs);
    m_arcFilter->setIdentityWithNameID(true);
    m_arcFilter->setIdentityWithNameIDRefLayerID(true);
    m_arcFilter->buildEntityArcInfo();
}

void ParallelCanalSelect::fillNodeIndex(const NodeList& nodes)
{
    if (m_nodeIndexOneByOne) {
        for (TopoNode* node : nodes) {
            const double* corner = node->getPoint().getArray();
            m_nodeRTree.insertRect(corner, corner, node);
        }
        return;
    }
    // Only the gap search at stroke ends asks the index, and only whether
    // some node near an end carries the road on: the order a packed tree
    // hands its nodes out in changes no answer.
    if (!(m_roadNetwork->getLinkStrokeDistanceEpsilon() > 0.0))
        return;
    std::vector<Algorithm::RTreeRect> rects;
    std::vector<TopoNode*> ids;
    rects.reserve(nodes.size());
    ids.reserve(nodes.size());
    for (TopoNode* node : nodes) {
        const Geometries::Point& p = node->getPoint();
        rects.push_back(Algorithm::RTreeRect{{p.getX(), p.getY()}, {p.getX(), p.getY()}});
        ids.push_back(node);
    }
    m_nodeRTree.bulkLoad(rects, ids);
}

bool ParallelCanalSelect::process()
{
    // A second run on the same block starts afresh instead of adding to
    // the strokes of the first.
    clearWorkingData();
    if (!prepareStrokes())
        return false;
    preProcessStrokes(kDirectionStrokes);
    groupStrokes(kDirectionStrokes);
    if (m_firstGroup.empty()) {
        for (const StrokeIndexList* group : {&m_secondGroup, &m_thirdGroup})
            for (std::uint64_t index : *group)
                if (index < m_strokes.size())
                    m_resultTopoArcs.insert(m_resultTopoArcs.end(), m_strokes[index].begin(),
                                            m_strokes[index].end());
        if (m_resultTopoArcs.empty())
            appendSetArcs(m_blockArcs, m_resultTopoArcs);
        return true;
    }

    // Without a positive step the sweep's bands never grow and it would
    // never end.
    if (!(m_smallStep > 0.0))
        return false;
    // The vector is read by stroke index: only strokes the preprocessing
    // left without an entry need one.
    for (std::size_t i = m_strokeAgentPoints.size(); i < m_strokes.size(); ++i) {
        Geometries::Point agent;
        cacAgentPoint(m_strokes[i], agent);
        m_strokeAgentPoints.push_back(agent);
    }
    if (!selectStroke(m_firstGroup) || !dealSecondGroup())
        return false;
    addNoArtificialArcs(m_blockArcs);
    return true;
}

bool ParallelCanalSelect::recognize()
{
    const double ratio = cacParallelRatio(m_srsTopoArcs);
    // A ratio that is not a number compares false.
    return ratio > m_parallelRatio;
}

double ParallelCanalSelect::cacParallelRatio(const ArcList& arcs)
{
    PolylineDirGroup& group = *m_dirGroup;
    group.reset();
    group.setBendRatio(m_bendRatio);
    group.setAngleDiffEpsilon(m_angleDiffEpsilon);
    group.setHitRatio(m_parallelHitRatio);
    group.setInterValDis(m_parallelInterValDis);
    // The artificial layers are not passed on: every line counts here.
    for (int layerId : m_nameBoundaryLayerIDs)
        group.addNameBoudaryLayerID(layerId);
    group.setBlockPolygon(m_blockPolygon);
    group.setSrsTopoArcs(arcs);
    group.setTopology(m_topology);
    group.recognize();
    return group.cacParallelRatio();
}

// ---- The stroke-end family over the block ----------------------------------------------

StrokeEndFamily ParallelCanalSelect::strokeEndFamily() const
{
    StrokeEndOwner owner;
    owner.topology = m_topology;
    owner.arcFilter = m_arcFilter.get();
    owner.arcLengths = &m_arcLengths;
    owner.linkArcLength = m_roadNetwork->getLinkStrokeEpsilon();
    owner.linkArcLength2 = m_roadNetwork->getLinkStrokeDistanceEpsilon();
    owner.countedArcs = &m_blockArcs;
    owner.nodeIndex = &m_nodeRTree;
    return StrokeEndFamily(StrokeEndVariant::Canal, owner);
}

bool ParallelCanalSelect::nodeIsStrokeEnd(TopoNode* node, TopoArc* arc) const
{
    return strokeEndFamily().nodeIsStrokeEnd(node, arc);
}

bool ParallelCanalSelect::arcIsStrokeEnd(TopoArc* arc, TopoNode*& start, TopoNode*& end) const
{
    if (arc == nullptr)
        return false;
    const StrokeEndFamily family = strokeEndFamily();
    start = family.nodeIsStrokeEnd(arc->getStartNode(), arc) ? arc->getStartNode() : nullptr;
    end = family.nodeIsStrokeEnd(arc->getEndNode(), arc) ? arc->getEndNode() : nullptr;
    return start != nullptr || end != nullptr;
}

double ParallelCanalSelect::cacArcLength(const TopoArc* arc) const
{
    return strokeEndFamily().cacArcLength(arc);
}

double ParallelCanalSelect::cacArcsLength(const ArcList& arcs) const
{
    return strokeEndFamily().cacArcsLength(arcs);
}

double ParallelCanalSelect::cacArcsLength(const std::vector<TopoArc*>& arcs) const
{
    return strokeEndFamily().cacArcsLength(arcs);
}

double ParallelCanalSelect::cacArcsLength(const ParallelArcSet& arcs) const
{
    const StrokeEndFamily family = strokeEndFamily();
    double sum = 0.0;
    for (const TopoArc* arc : arcs)
        sum += family.cacArcLength(arc);
    return sum;
}

double ParallelCanalSelect::cacArcsLength(const StrokeIndexList& strokeIndices) const
{
    const StrokeEndFamily family = strokeEndFamily();
    double sum = 0.0;
    for (std::uint64_t index : strokeIndices)
        if (index < m_strokes.size())
            sum += family.cacArcsLength(m_strokes[index]);
    return sum;
}

double ParallelCanalSelect::cacNameIDLength(int nameId) const
{
    readyNameIndex();
    return strokeEndFamily().cacNameIDLength(nameId);
}

} // namespace RefineKernel
} // namespace Vel
