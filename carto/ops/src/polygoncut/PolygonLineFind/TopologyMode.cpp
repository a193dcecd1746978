#include <CartoOps/polygoncut/PolygonLineFind.h>

#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/LineString.h>
#include <Geometries/Polygon.h>
#include <OverlayOps/DataSpatialCheck.h>
#include <OverlayOps/TopologyArcBuilder.h>
#include <StoreCore/LastError.h>

#include <algorithm>
#include <set>
#include <utility>

namespace Vel {
namespace CartoKernel {

using Algorithm::NetPolygon;
using Algorithm::TopoArc;
using Algorithm::TopoNode;

namespace {

constexpr const char* kLinkTopologyOperation = "named line linking by topology";

TopoNode* lineFindFarNode(const TopoArc* arc, const TopoNode* node)
{
    return arc->getStartNode() == node ? arc->getEndNode() : arc->getStartNode();
}

double lineFindArcLength(const TopoArc* arc)
{
    return arc->getLineString() != nullptr ? arc->getLineString()->getLength() : 0.0;
}

} // namespace

void PolygonLineFind::CheckRelease::operator()(OverlayOps::DataSpatialCheck* check) const
{
    OverlayOps::DataSpatialCheck::destroy(check);
}

PolygonLineFind::PolygonLineFind() = default;

PolygonLineFind::~PolygonLineFind() = default;

PolygonLineFind::PolygonLineFind(const PolygonLineFind& other)
{
    *this = other;
}

PolygonLineFind& PolygonLineFind::operator=(const PolygonLineFind& other)
{
    if (this == &other)
        return *this;
    m_sources = other.m_sources;
    m_targets = other.m_targets;
    m_destination = other.m_destination;
    m_resultArcs = other.m_resultArcs;
    m_settings = other.m_settings;
    m_fuzzyTolerance = other.m_fuzzyTolerance;
    m_intersectionEpsilon = other.m_intersectionEpsilon;
    m_redundancyVertexTolerance = other.m_redundancyVertexTolerance;
    m_lengthEpsilon = other.m_lengthEpsilon;
    m_bufferWidth = other.m_bufferWidth;
    m_nameField = other.m_nameField;
    m_voidNameContent = other.m_voidNameContent;
    m_processMode = other.m_processMode;
    return *this;
}

void PolygonLineFind::buildTopology()
{
    if (m_sources.size() == 0 || m_targets.size() == 0)
        return;
    if (m_check == nullptr)
        m_check.reset(OverlayOps::DataSpatialCheck::create());
    // Every build starts afresh from the current stores.
    m_check->clearTopology(false);
    m_check->clearDataStores();
    m_resultArcs.clear();
    m_check->setFuzzyTolerance(m_fuzzyTolerance);
    m_check->setIntersectionEpsilon(m_intersectionEpsilon);
    m_check->setRedundancyVertexTolerance(m_redundancyVertexTolerance);
    m_check->setLinkArcStyle(m_settings.linkArcStyle);
    m_check->setMemeoryLinkFIDs(m_settings.memoryLinkFIDs);
    m_check->setTopoProcessType(m_settings.topoProcessType);
    for (StoreCore::DataStore* source : m_sources)
        m_check->addOriginDataStore(source);
    for (StoreCore::DataStore* target : m_targets)
        m_check->addOriginDataStore(target);
    m_check->buildTopology(static_cast<const Geometries::Geometry*>(nullptr), false);
}

TopoArc* PolygonLineFind::walkChain(TopoArc* arc, TopoNode* node, std::vector<TopoArc*>& chain) const
{
    const int sources = static_cast<int>(m_sources.size());
    auto isSource = [sources](const TopoArc* a) { return a->getLayerID() < sources; };
    std::vector<std::pair<TopoArc*, TopoNode*>> stack{{arc, node}};
    // A ring of target arcs through nodes of two arcs would lead the walk
    // round for ever: each arc is passed once.
    std::set<const TopoArc*> passed;
    while (!stack.empty()) {
        TopoArc* a = stack.back().first;
        TopoNode* n = stack.back().second;
        stack.pop_back();
        if (n == nullptr || !passed.insert(a).second)
            continue;
        const std::size_t spokes = n->getArcSpokeSize();
        if (spokes == 2) {
            TopoArc* f = n->getSpoke(0) == a ? n->getSpoke(1) : n->getSpoke(0);
            if (f == nullptr)
                continue;
            if (isSource(f))
                return f;
            stack.emplace_back(f, lineFindFarNode(f, n));
            chain.push_back(a);
        } else if (spokes >= 3) {
            for (std::size_t i = 0; i < spokes; ++i) {
                TopoArc* other = n->getSpoke(i);
                if (other != nullptr && other != a && isSource(other))
                    return other;
            }
            chain.push_back(a);
        } else {
            if (isSource(a))
                return a;
            chain.push_back(a);
        }
    }
    return nullptr;
}

bool PolygonLineFind::chainBoundsOnlyTargets(const std::vector<TopoArc*>& chain) const
{
    Algorithm::Topology* topology = m_check->getTopology();
    NetPolygon* largest = nullptr;
    double largestArea = -1.0;
    for (NetPolygon* face : topology->getNetPolygons()) {
        const Geometries::Polygon* polygon = face != nullptr ? face->getPolygon() : nullptr;
        const double area = polygon != nullptr ? polygon->getAera() : 0.0;
        if (face != nullptr && area > largestArea) {
            largest = face;
            largestArea = area;
        }
    }
    if (largest == nullptr)
        return true;
    const int sources = static_cast<int>(m_sources.size());
    for (NetPolygon* side : {chain.front()->getLeftPolygon(), chain.front()->getRightPolygon()}) {
        if (side == nullptr || side == largest)
            continue;
        bool any = false;
        for (TopoArc* arc : side->getTopoArcs()) {
            if (arc == nullptr || std::find(chain.begin(), chain.end(), arc) != chain.end())
                continue;
            if (arc->getLayerID() < sources)
                return false;
            any = true;
        }
        if (!any)
            return false;
    }
    return true;
}

bool PolygonLineFind::process()
{
    if (m_check == nullptr || m_check->getTopology() == nullptr)
        return StoreCore::LastError::fail(kLinkTopologyOperation, "no topology was built");
    Algorithm::Topology* topology = m_check->getTopology();
    const int sources = static_cast<int>(m_sources.size());
    std::set<const TopoArc*> visited;
    for (TopoArc* arc : topology->getTopoArcs()) {
        if (arc == nullptr)
            continue;
        if (arc->getLayerID() < sources) {
            m_resultArcs.push_back(arc);
            continue;
        }
        if (!arc->getCommonFIDs().empty() || visited.count(arc) != 0)
            continue;
        visited.insert(arc);
        TopoNode* start = arc->getStartNode();
        TopoNode* end = arc->getEndNode();
        if (start == nullptr || end == nullptr || start->getArcSpokeSize() < 2 || end->getArcSpokeSize() < 2)
            continue;
        std::vector<TopoArc*> chain;
        TopoArc* anchor = nullptr;
        if (start->getArcSpokeSize() == 2 || end->getArcSpokeSize() == 2) {
            if (walkChain(arc, start, chain) == nullptr)
                continue;
            anchor = walkChain(arc, end, chain);
        } else {
            auto firstSourceAt = [&](TopoNode* node) -> TopoArc* {
                for (std::size_t i = 0; i < node->getArcSpokeSize(); ++i) {
                    TopoArc* other = node->getSpoke(i);
                    if (other != nullptr && other != arc && other->getLayerID() < sources)
                        return other;
                }
                return nullptr;
            };
            if (firstSourceAt(start) != nullptr)
                anchor = firstSourceAt(end);
        }
        if (anchor == nullptr)
            continue;
        // Both walks pass the arc itself: each chain arc counts once.
        std::vector<TopoArc*> unique;
        for (TopoArc* member : chain)
            if (std::find(unique.begin(), unique.end(), member) == unique.end())
                unique.push_back(member);
        if (unique.empty())
            unique.push_back(arc);
        double length = 0.0;
        for (TopoArc* member : unique)
            length += lineFindArcLength(member);
        const bool shortEnough = !(m_lengthEpsilon > 0.0) || length < m_lengthEpsilon;
        if (shortEnough && chainBoundsOnlyTargets(unique)) {
            for (TopoArc* member : unique) {
                member->setLayerID(anchor->getLayerID());
                member->setID(anchor->getID());
                m_resultArcs.push_back(member);
            }
        }
        for (TopoArc* member : unique)
            visited.insert(member);
    }
    return true;
}

bool PolygonLineFind::exportResultDataStore()
{
    if (m_resultArcs.size() == 0 || m_check == nullptr || m_destination == nullptr)
        return StoreCore::LastError::fail(kLinkTopologyOperation, "no result arcs or no destination layer");
    OverlayOps::TopologyArcBuilder builder;
    builder.setTopology(m_check->getTopology());
    builder.setSourceLayers(m_sources);
    builder.addResultLayer(m_destination);
    builder.setProcessedArcs(m_resultArcs, Geometries::GeoVectorT<Geometries::Geometry*>(), false);
    builder.setRestuctEntity(false);
    builder.setRestuctStyle(1);
    return builder.restructGeometry();
}

} // namespace CartoKernel
} // namespace Vel
