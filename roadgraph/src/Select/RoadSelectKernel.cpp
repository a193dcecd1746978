// The settings both road selection kernels share, and the repair after a
// selection.

#include <RoadGraphOps/Select/RoadSelectKernel.h>

#include <RoadGraphOps/Select/RoadSelectMeasureText.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/TopoSerial.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <GeosBridge/GeometryPreparedAlgo.h>
#include <Network/NetNode.h>
#include <RefineKernel/TopologyFilter/TopologyArcFilter.h>
#include <StoreCore/LastError.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <tuple>

namespace Vel {
namespace RoadGraphOps {

using Algorithm::TopoArc;
using Algorithm::TopoNode;

namespace {

// Holds the settings of a road selection and repairs the topology once the selection has marked
// its arcs. The repair deletes the marked arcs from m_topology, drops short pieces that hang free
// at both ends and collects the dead ends that are left. A clone taken beforehand still shows
// which names met at those dead ends, so deleted arcs of those names can be copied back in. A
// second pass then measures the remaining dead ends too. The steps depend on this order, because
// every deletion changes the spoke counts by which the walks recognise free ends and junctions.
typedef Algorithm::TopoSerialSet<TopoArc> RepairArcSet;
typedef Algorithm::TopoSerialSet<TopoNode> RepairNodeSet;

// The repair clones the topology before it deletes anything; the clone's
// arcs are new objects, so a deleted arc is known again by what it carries.
typedef std::tuple<int, int, int, double, double, double, double, std::size_t> RepairArcKey;

// The coordinates are compared exactly, without a tolerance, and start and end are not
// interchangeable. This works for a clone, whose arcs run the same way through the same points.
RepairArcKey repairArcKey(const TopoArc* arc)
{
    const Geometries::Point& start = arc->getStartPoint();
    const Geometries::Point& end = arc->getEndPoint();
    return RepairArcKey(arc->getLayerID(), arc->getID(), arc->getNameID(), start.getX(), start.getY(), end.getX(),
                        end.getY(), arc->getPointsCount());
}

// A null arc or an arc without a line counts as 0, so a sum over a chain needs no checks of its
// own.
double repairLineLength(const TopoArc* arc)
{
    const Geometries::LineString* line = arc != nullptr ? arc->getLineString() : nullptr;
    return line != nullptr ? line->getLength() : 0.0;
}

// A free node is one where a single arc spoke ends. A null node does not count as free.
bool repairIsFree(const TopoNode* node) { return node != nullptr && node->getArcSpokeSize() == 1; }

void repairDelete(Algorithm::Topology* topology, const RepairArcSet& arcs)
{
    if (topology == nullptr || arcs.empty())
        return;
    Algorithm::AlgorithmVectorT<TopoArc*> doomed;
    for (TopoArc* arc : arcs)
        doomed.push_back(arc);
    topology->updateDeleteArc(doomed, false);
}

// The clone in repairProcess has to go back through destroyTopology and not through delete; this
// deleter does so on every way out of that method.
struct RepairTopologyRelease {
    void operator()(Algorithm::Topology* topology) const { Algorithm::Topology::destroyTopology(topology); }
};

} // namespace

RoadSelectKernel::~RoadSelectKernel() { releaseRegions(); }

// The object must come from new, and nobody may touch it after this call. RoadSelectorCore calls
// it once, from its destructor.
void RoadSelectKernel::dispose() { delete this; }

void RoadSelectKernel::setSeleteRate(double rate)
{
    // For NaN the comparison inside std::max is false, so 0.0 comes out. Otherwise 1.7 becomes 1
    // and -0.2 becomes 0, and the caller learns of the change through LastError, not through a
    // return value.
    const double kept = std::min(1.0, std::max(0.0, rate));
    if (kept != rate || rate != rate) {
        StoreCore::LastError::set("road network selection", "the select rate " + roadMeasureText(rate)
                                                                + " lies outside [0, 1] and is clamped into it");
    }
    m_selectRate = rate != rate ? 0.0 : kept;
}

// The kernel owns the geometry from here on, since releaseRegions destroys it. The rate of the
// area is added by a separate call, which must follow in the same order.
void RoadSelectKernel::addTargetGeo(Geometries::Geometry* geometry) { m_targetGeos.push_back(geometry); }

void RoadSelectKernel::releaseRegions()
{
    GeosBridge::GeometryPreparedAlgo::destroy(m_boundaryRegion);
    for (Geometries::Geometry* geometry : m_targetGeos)
        Geometries::GeometryFactory::destoryGeometry(geometry);
    // Areas and rates are parallel lists, so they are emptied together; otherwise later areas
    // would be matched with old rates.
    m_targetGeos.clear();
    m_targetRates.clear();
}

// Takes ownership of the region and destroys the one held before. A null region lifts the
// restriction to an area.
void RoadSelectKernel::setBoundaryRegion(GeosBridge::PreparedGeometry* region)
{
    GeosBridge::GeometryPreparedAlgo::destroy(m_boundaryRegion);
    m_boundaryRegion = region;
}

int RoadSelectKernel::strokeID(const Network::NetNode* node)
{
    // Keeps the low 32 bits and reads them as a signed number: an id stored as 2^64 - 3 gives -3.
    // A null node gives -1, the same value as a node whose id is -1.
    return node != nullptr ? static_cast<int>(static_cast<std::uint32_t>(node->getID() & 0xFFFFFFFFu)) : -1;
}

// What id means depends on the filter: after setIdentityWithNameID(true), as in the second half of
// repairProcess, it is a name id. Layers are searched one by one and share the output vector.
void RoadSelectKernel::strokeArcs(const RefineKernel::TopologyArcFilter& filter, int id, TopoArcVector& arcs)
{
    for (std::size_t p = 0; p < filter.getLayerCount(); ++p)
        filter.searchTopoArcs(id, filter.getLayerID(p), arcs);
}

double RoadSelectKernel::arcsLength(const TopoArcVector& arcs)
{
    double length = 0;
    for (const TopoArc* arc : arcs)
        length += repairLineLength(arc);
    return length;
}

// Walks from arc across node for as long as the node joins exactly two arcs, and appends the arcs
// in walking order. With A-B-C-D, where three arcs meet at D, starting at A-B towards B gives A-B,
// B-C, C-D. The caller relies on out.back() being the far end of the chain. For a non-null arc the
// result holds at least that arc.
void RoadSelectKernel::getPsudoNodeArcs(TopoArc* arc, TopoNode* node, TopoArcVector& out)
{
    if (arc == nullptr)
        return;
    const bool ring = arc->getStartNode() == arc->getEndNode();
    RepairArcSet arcs{arc};
    RepairNodeSet nodes{node};
    // Each round pops one entry and pushes at most one, so the walk never branches.
    std::vector<std::pair<TopoArc*, TopoNode*> > stack{{arc, node}};
    while (!stack.empty()) {
        TopoArc* a = stack.back().first;
        TopoNode* n = stack.back().second;
        stack.pop_back();
        out.push_back(a);
        if (ring || n == nullptr || n->getArcSpokeSize() != 2)
            continue;
        TopoArc* b = n->getSpoke(0) != a ? n->getSpoke(0) : n->getSpoke(1);
        if (b == nullptr || b == a)
            continue;
        TopoNode* m = b->getStartNode() != n ? b->getStartNode() : b->getEndNode();
        // Ends the walk on a loop. A closed arc b starts and ends at n, so m equals n, which is
        // already in the set, and b is not added.
        if (arcs.count(b) != 0 || nodes.count(m) != 0)
            continue;
        arcs.insert(b);
        nodes.insert(m);
        stack.emplace_back(b, m);
    }
}

// Tells whether the free end of an arc lies in the region. Without a region every arc passes; with
// one, an arc that has no free end fails. If both ends are free, the start point decides.
bool RoadSelectKernel::isContainBoundaryPreparedPolygon(const GeosBridge::PreparedGeometry* region, const TopoArc* arc)
{
    if (region == nullptr || arc == nullptr)
        return true;
    const bool startFree = repairIsFree(arc->getStartNode());
    if (!startFree && !repairIsFree(arc->getEndNode()))
        return false;
    const Geometries::Point& free = startFree ? arc->getStartPoint() : arc->getEndPoint();
    return GeosBridge::GeometryPreparedAlgo::preparedcontains(region, free.getEnvelope());
}

void RoadSelectKernel::getArcLayerIDs(const TopoArc* arc, std::set<int>& layers)
{
    if (arc == nullptr)
        return;
    layers.insert(arc->getLayerID());
    for (const Algorithm::AlgorithmVectorT<int>* pairs : {&arc->getCommonFIDs(), &arc->getLinkFIDs(),
                                                          &arc->getSharedNameIDs()})
        for (std::size_t i = 0; i + 1 < pairs->size(); i += 2)
            layers.insert((*pairs)[i]);
}

// Finds the length below which a piece may be deleted; false means the piece stays whatever its
// length.
bool RoadSelectKernel::pieceThreshold(const TopoArcVector& piece, double& threshold) const
{
    std::set<int> layers;
    for (const TopoArc* arc : piece)
        getArcLayerIDs(arc, layers);
    if (layers.empty())
        return false;
    std::vector<double> own;
    for (int layer : layers) {
        const auto found = m_layerSimLens.find(layer);
        if (found != m_layerSimLens.end())
            own.push_back(found->second);
    }
    // In a single layer the result may be zero or negative. The caller therefore tests threshold >
    // 0 itself.
    if (layers.size() == 1) {
        threshold = own.empty() ? m_simLen : own.front();
        return true;
    }
    if (own.empty())
        own.push_back(m_simLen);
    // A layer whose own length is negative keeps every piece it shares.
    if (*std::min_element(own.begin(), own.end()) < 0)
        return false;
    // The most demanding layer wins. With own lengths 50 and 80, a third layer without one and
    // m_simLen 30, the threshold is 80; m_simLen counts here only if no layer has its own.
    threshold = *std::max_element(own.begin(), own.end());
    return true;
}

// Sorts arcs with a free end into two groups. Chains that are free at both ends become pieces to
// measure, and chains that end at a junction are listed in deadEnds. With spur set, the listed
// dead ends are measured as pieces as well.
void RoadSelectKernel::removeOneSpokeNodeRelateArc(const TopoArcVector& arcs, const std::set<int>& names,
                                                   DeadEndList& deadEnds, bool spur)
{
    RepairArcSet visited;
    PieceList pieces;
    // An empty name set means no restriction, not that nothing matches.
    const bool restricted = m_isSimplifyInRepair && !names.empty();
    for (TopoArc* a : arcs) {
        if (a == nullptr || (restricted && names.count(a->getNameID()) == 0) || visited.count(a) != 0)
            continue;
        const bool s = repairIsFree(a->getStartNode());
        const bool e = repairIsFree(a->getEndNode());
        if (s && e) {
            visited.insert(a);
            TopoArcVector alone;
            alone.push_back(a);
            pieces.emplace_back(alone, repairLineLength(a));
            continue;
        }
        if (!s && !e)
            continue;
        TopoNode* free = s ? a->getStartNode() : a->getEndNode();
        TopoArcVector chain;
        getPsudoNodeArcs(a, s ? a->getEndNode() : a->getStartNode(), chain);
        const TopoArc* last = chain.back();
        // The size test is needed because a chain of one arc has a as its last arc, and the free
        // end of a would wrongly look like a free far end.
        if (chain.size() == 1 || (!repairIsFree(last->getStartNode()) && !repairIsFree(last->getEndNode()))) {
            deadEnds.push_back(DeadEnd{a, free});
            continue;
        }
        // Marks the whole chain, so that its other free end does not produce the same piece again.
        visited.insert(chain.begin(), chain.end());
        pieces.emplace_back(chain, arcsLength(chain));
    }
    if (spur) {
        for (const DeadEnd& end : deadEnds) {
            TopoNode* other = end.arc->getStartNode() != end.node ? end.arc->getStartNode() : end.arc->getEndNode();
            TopoArcVector chain;
            getPsudoNodeArcs(end.arc, other, chain);
            visited.insert(chain.begin(), chain.end());
            pieces.emplace_back(chain, arcsLength(chain));
        }
    }

    RepairArcSet doomed;
    // A negative general length removes every collected piece, without asking the region or the
    // lengths of the layers.
    if (m_simLen < 0) {
        doomed = visited;
    } else {
        for (const auto& piece : pieces) {
            const TopoArcVector& chain = piece.first;
            // One arc with its free end in the region is enough for the whole chain, as the inner
            // arcs have no free end to test.
            bool inside = false;
            for (const TopoArc* arc : chain)
                inside = inside || isContainBoundaryPreparedPolygon(m_boundaryRegion, arc);
            double threshold = 0;
            // Strictly shorter: a piece exactly as long as its threshold stays.
            if (inside && pieceThreshold(chain, threshold) && threshold > 0 && piece.second < threshold)
                doomed.insert(chain.begin(), chain.end());
        }
    }
    // A dead end listed for the caller must not outlive its arc.
    deadEnds.erase(std::remove_if(deadEnds.begin(), deadEnds.end(),
                                  [&doomed](const DeadEnd& end) { return doomed.count(end.arc) != 0; }),
                   deadEnds.end());
    repairDelete(m_topology, doomed);
}

// The arcs passed in must still belong to m_topology, as they are read and deleted here. If the
// topology, the filter or the clone is missing, nothing is deleted.
void RoadSelectKernel::repairProcess(TopoArcVector& arcs, RefineKernel::TopologyArcFilter* filter)
{
    if (m_topology == nullptr || filter == nullptr)
        return;
    std::unique_ptr<Algorithm::Topology, RepairTopologyRelease> copy(m_topology->clone());
    if (copy == nullptr)
        return;
    filter->setIdentityWithNameID(false);
    filter->addTopoArc(copy->getTopoArcs());
    filter->buildEntityArcInfo();

    std::set<RepairArcKey> deletedKeys;
    RepairArcSet marked;
    // Null and repeated arcs drop out here, and the keys are taken while the arcs still exist.
    for (TopoArc* arc : arcs)
        if (arc != nullptr && marked.insert(arc).second)
            deletedKeys.insert(repairArcKey(arc));
    repairDelete(m_topology, marked);

    DeadEndList deadEnds;
    const std::set<int> noNames;
    removeOneSpokeNodeRelateArc(TopoArcVector(m_topology->getTopoArcs()), noNames, deadEnds, false);

    std::set<int> names;
    for (const DeadEnd& end : deadEnds) {
        TopoArcVector found;
        filter->searchTopoArcs(end.arc->getID(), end.arc->getLayerID(), found);
        const TopoArc* counterpart = nullptr;
        // A single hit for id and layer is accepted as it is. Several arcs can share an id, and
        // then the one collinear with the dead end is taken; no match skips this dead end.
        if (found.size() == 1) {
            counterpart = found[0];
        } else {
            for (const TopoArc* candidate : found)
                if (Algorithm::GeometryAlgorithm::polylineCollinear(end.arc->getLineString(), candidate->getLineString(),
                                                                    1e-9, Algorithm::GeometryAlgorithm::GeoALG_ZERO)) {
                    counterpart = candidate;
                    break;
                }
        }
        if (counterpart == nullptr)
            continue;
        // The old node is found by coordinates. If the dead end does not equal the end point of
        // the counterpart, its start node is used.
        const TopoNode* met = end.node->getPoint() == counterpart->getEndPoint() ? counterpart->getEndNode()
                                                                                  : counterpart->getStartNode();
        for (std::size_t i = 0; met != nullptr && i < met->getArcSpokeSize(); ++i)
            if (met->getSpoke(i) != nullptr && met->getSpoke(i) != counterpart)
                names.insert(met->getSpoke(i)->getNameID());
    }

    filter->reset();
    filter->setIdentityWithNameID(true);
    filter->addTopoArc(copy->getTopoArcs());
    filter->buildEntityArcInfo();
    RepairArcSet candidates;
    for (int name : names) {
        TopoArcVector found;
        strokeArcs(*filter, name, found);
        // An arc that already had a free end before the deletion would come back as a dead end, so
        // it is no candidate.
        for (TopoArc* arc : found)
            if (!repairIsFree(arc->getStartNode()) && !repairIsFree(arc->getEndNode()))
                candidates.insert(arc);
    }
    TopoArcVector clones;
    for (const TopoArc* arc : candidates)
        // Arcs of a name that the selection kept are still in the topology:
        // only deleted ones come back, so that no road is doubled.
        if (m_selectLayerIDs.count(arc->getLayerID()) != 0 && deletedKeys.count(repairArcKey(arc)) != 0)
            clones.push_back(arc->clone());
    // The filter was filled from the clone, which is destroyed at the end of this method, so it is
    // emptied first. For the same reason copies of the arcs are inserted.
    filter->reset();
    if (!clones.empty()) {
        Algorithm::TopoUpdateInfo info = m_topology->updateInsertArc(clones, true, 0.2);
        m_topology->updateArcPostProcess(info);
    }

    DeadEndList spurs;
    // Now dead ends are judged by length too. If m_isSimplifyInRepair is set and names were found,
    // the search starts only from arcs of those names.
    removeOneSpokeNodeRelateArc(TopoArcVector(m_topology->getTopoArcs()), names, spurs, true);
}

} // namespace RoadGraphOps
} // namespace Vel
