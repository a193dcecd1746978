// Road strokes scored by centralities and length, the weakest deleted under
// overall or per-layer quotas.

#include <RoadGraphOps/Select/RoadNetworkSelect.h>

#include <Algorithm/topology/IslandPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyStandardize.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Polygon.h>
#include <GeosBridge/GeometryPreparedAlgo.h>
#include <Network/NetGraph.h>
#include <Network/NetNode.h>
#include <RefineKernel/TopologyFilter/TopologyArcFilter.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace Vel {
namespace RoadGraphOps {

using Algorithm::TopoArc;
using RefineKernel::TopologyArcFilter;

namespace {

// Scores each road stroke by its centralities and length, then deletes the weakest ones from the
// topology until a quota is met, or only records their weights as grades. classifyProcess computes
// the weights and stores them on the graph nodes, and selectProcess reads them back from there, so
// it has to run second on the same graph. One graph node stands for one stroke, whose arcs are
// looked up through a filter that groups the topology's arcs by name ID. Target regions, protected
// layers and the boundary change which strokes go first or stay.
struct SelectFilterRelease {
    void operator()(TopologyArcFilter* filter) const { TopologyArcFilter::destroy(filter); }
};
typedef std::unique_ptr<TopologyArcFilter, SelectFilterRelease> SelectFilterPtr;

// Identity by name ID has to be set before buildEntityArcInfo groups the arcs. The caller owns the
// returned filter.
SelectFilterPtr selectNameFilter(Algorithm::Topology* topology)
{
    SelectFilterPtr filter(TopologyArcFilter::create());
    filter->setIdentityWithNameID(true);
    filter->addTopoArc(topology->getTopoArcs());
    filter->buildEntityArcInfo();
    return filter;
}

// Starts from 0, so an empty range or one without positive values gives 0, which selectScaled
// handles. The count must not exceed the size of the list.
double selectLargest(const Network::NetworkVectorT<double>& values, std::size_t count)
{
    double largest = 0;
    for (std::size_t i = 0; i < count; ++i)
        largest = std::max(largest, values[i]);
    return largest;
}

// A largest value of 0 (no node lies between others, say) scales every
// value to 0 instead of dividing 0 by 0.
double selectScaled(double value, double factor, double largest)
{
    return largest > 0 ? value * factor / largest : 0.0;
}

} // namespace

RoadNetworkSelect::~RoadNetworkSelect() { reset(); }

RoadNetworkSelect* RoadNetworkSelect::create() { return new RoadNetworkSelect(); }

void RoadNetworkSelect::destroy(RoadNetworkSelect*& kernel)
{
    delete kernel;
    kernel = nullptr;
}

// The records are owned here and deleted, but the nodes they point at belong to the graph and are
// left alone.
void RoadNetworkSelect::reset()
{
    for (NetNodeInformation* info : m_nodeInfos)
        delete info;
    m_nodeInfos.clear();
    releaseRegions();
}

// Creates one record per node with a score of 0.1 closeness, 0.8 betweenness and 0.1 degree, each
// relative to the largest in the graph. Closeness at 0.8 of its largest, betweenness at half and
// degree at half give 0.08 + 0.4 + 0.05 = 0.53. All three measures are fetched and checked before
// the first record is made, so a failure adds none.
bool RoadNetworkSelect::cacBCValue(const Network::NetworkVectorT<Network::NetNode*>& nodes)
{
    if (nodes.empty() || m_netGraph == nullptr)
        return false;
    Network::NetworkVectorT<double> betweenness;
    Network::NetworkVectorT<double> closeness;
    Network::NetworkVectorT<double> degree;
    if (!m_netGraph->getCentralizationBetweenness(betweenness, false)
        || !m_netGraph->getCentralizationCloseness(closeness, Network::NetGraph::kNeiModeAll)
        || !m_netGraph->getCentralizationDegree(degree, Network::NetGraph::kNeiModeAll))
        return false;
    const std::size_t n = nodes.size();
    if (betweenness.size() < n || closeness.size() < n || degree.size() < n)
        return false;
    const double maxB = selectLargest(betweenness, n);
    const double maxC = selectLargest(closeness, n);
    const double maxD = selectLargest(degree, n);
    for (std::size_t i = 0; i < n; ++i) {
        NetNodeInformation* info = new NetNodeInformation();
        info->node = nodes[i];
        info->score = (selectScaled(closeness[i], 0.1, maxC) + selectScaled(betweenness[i], 0.8, maxB))
            + selectScaled(degree[i], 0.1, maxD);
        m_nodeInfos.push_back(info);
    }
    return true;
}

// Needs the records of cacBCValue. Builds its own filter for the current topology and sums the
// arcs of each stroke, in absolute length rather than relative to the longest.
void RoadNetworkSelect::cacLength(NodeInfoList& infos)
{
    if (infos.empty() || m_topology == nullptr)
        return;
    SelectFilterPtr filter = selectNameFilter(m_topology);
    for (NetNodeInformation* info : infos) {
        TopoArcVector arcs;
        strokeArcs(*filter, strokeID(info->node), arcs);
        info->length = arcsLength(arcs);
    }
    filter->reset();
}

// Sorts the records in place by falling score and puts them all in the first class, leaving the
// other two lists untouched. The stable sort keeps nodes of equal score in graph order.
void RoadNetworkSelect::classify(NodeInfoList& infos, NodeInfoList& first, NodeInfoList&, NodeInfoList&)
{
    std::stable_sort(infos.begin(), infos.end(),
                     [](const NetNodeInformation* a, const NetNodeInformation* b) { return a->score > b->score; });
    for (NetNodeInformation* info : infos) {
        info->classMark = 1;
        first.push_back(info);
    }
}

// The weight is also written to the graph node, which is how it reaches selectProcess. The records
// themselves are not read there.
void RoadNetworkSelect::cacWeight(NodeInfoList& first, NodeInfoList&, NodeInfoList&)
{
    for (NetNodeInformation* info : first) {
        info->weight = info->score * info->length;
        if (info->node != nullptr)
            info->node->setWeight(info->weight);
    }
}

void RoadNetworkSelect::classifyProcess()
{
    // Records of an earlier run point at the nodes of its graph, which a
    // rebuild of the graph has freed; the weights come out the same.
    for (NetNodeInformation* info : m_nodeInfos)
        delete info;
    m_nodeInfos.clear();
    if (m_netGraph == nullptr || !cacBCValue(m_netGraph->getNodes()))
        return;
    cacLength(m_nodeInfos);
    NodeInfoList first;
    NodeInfoList second;
    NodeInfoList third;
    classify(m_nodeInfos, first, second, third);
    cacWeight(first, second, third);
}

// One shared layer is enough, since an arc may belong to several. An empty set matches nothing.
bool RoadNetworkSelect::isArcInLayers(const TopoArc* arc, const std::set<int>& layers)
{
    if (layers.empty() || arc == nullptr)
        return false;
    std::set<int> own;
    getArcLayerIDs(arc, own);
    for (int layer : own)
        if (layers.count(layer) != 0)
            return true;
    return false;
}

// Scales the weight of a stroke by the rate of the target region that most of its arcs meet,
// relative to the base rate. With a base of 0.4, a target of 0.2 halves the weight, so the stroke
// is deleted sooner, while 0.6 raises it by half. Regions and rates are paired by position, so
// lists of different length are ignored.
void RoadNetworkSelect::applyTargets(std::vector<Stroke>& strokes) const
{
    if (m_targetGeos.empty() || m_targetGeos.size() != m_targetRates.size())
        return;
    std::vector<GeosBridge::PreparedGeometry*> regions;
    for (const Geometries::Geometry* geometry : m_targetGeos)
        regions.push_back(GeosBridge::GeometryPreparedAlgo::create(geometry));
    std::vector<Stroke*> order;
    for (Stroke& stroke : strokes)
        order.push_back(&stroke);
    std::stable_sort(order.begin(), order.end(), [](const Stroke* a, const Stroke* b) { return a->weight > b->weight; });
    for (Stroke* stroke : order) {
        if (stroke->arcs.empty())
            continue;
        std::size_t best = 0;
        std::size_t bestHits = 0;
        for (std::size_t i = 0; i < regions.size(); ++i) {
            std::size_t hits = 0;
            for (const TopoArc* arc : stroke->arcs)
                if (GeosBridge::GeometryPreparedAlgo::preparedintersects(regions[i], arc->getLineString()))
                    ++hits;
            // The first region of the largest count decides.
            if (hits > bestHits) {
                best = i;
                bestHits = hits;
            }
        }
        // Strokes that meet no region, and rates not strictly between 0 and 1, leave the weight as
        // it is.
        const double rate = m_targetRates[best];
        if (bestHits == 0 || !(rate > 0 && rate < 1))
            continue;
        double base = m_selectRate;
        if (m_isSelectEachLayer) {
            // With per-layer quotas the base is the rate of the layer of the first arc. A layer
            // without a rate of its own does not fall back on the overall one here, and its
            // strokes keep their weight.
            const auto own = m_layerRates.find(stroke->arcs[0]->getLayerID());
            if (own == m_layerRates.end())
                continue;
            base = own->second;
        }
        // A target without a base rate to set its own against has no effect.
        if (!(base > 0))
            continue;
        stroke->weight = rate / base * stroke->weight;
    }
    // The prepared regions were created in this call and are released here. The target geometries
    // stay.
    for (GeosBridge::PreparedGeometry*& region : regions)
        GeosBridge::GeometryPreparedAlgo::destroy(region);
}

// Builds the polygons of the topology for a while to find its outer islands, collects their arcs
// so that their strokes are kept, and sets the boundary region from their shells. The topology
// must not be null.
void RoadNetworkSelect::protectBoundary(Algorithm::TopoSerialSet<TopoArc>& boundaryArcs)
{
    m_topology->buildTopoPolygon();
    Algorithm::TopologyStandardize standardize;
    standardize.setTopology(m_topology);
    standardize.findBoundaryIslands();
    Geometries::GeoVectorT<Geometries::Polygon*> shells;
    for (Algorithm::IslandPolygon* island : standardize.getBoundaryIslands()) {
        if (island == nullptr)
            continue;
        for (TopoArc* arc : island->getTopoArcs())
            if (arc != nullptr)
                boundaryArcs.insert(arc);
        // Cloned, so that the loop further down can free the shells without touching the islands'
        // own polygons.
        if (const Geometries::Polygon* shell = island->getPolygonWithIsland())
            shells.push_back(shell->clone());
    }
    if (shells.size() == 1) {
        setBoundaryRegion(GeosBridge::GeometryPreparedAlgo::create(shells[0]));
    } else if (shells.size() > 1) {
        Geometries::MultiPolygon* all = Geometries::GeometryFactory::createMultiPolygon(shells, true);
        setBoundaryRegion(GeosBridge::GeometryPreparedAlgo::create(all));
        // The shells are freed one by one below, so the collection has to let go of them before it
        // is destroyed, or they would be freed twice.
        all->clear(false);
        Geometries::GeometryFactory::destoryGeometry(all);
    }
    for (Geometries::Polygon* shell : shells)
        Geometries::GeometryFactory::destoryGeometry(shell);
    m_topology->clearNodeArcPolygons(false, false, true);
    for (TopoArc* arc : m_topology->getTopoArcs())
        if (arc != nullptr) {
            // No arc may go on pointing at a polygon of this temporary build.
            arc->setLeftPolygon(nullptr);
            arc->setRightPolygon(nullptr);
        }
}

// Works out how many arcs may go, ranks the strokes from weakest to strongest and marks arcs until
// the quota is used up, then deletes them all at once. Deleting last keeps the arc pointers in the
// strokes valid during the marking.
void RoadNetworkSelect::selectProcess()
{
    // Grades name arcs of the topology of this run only.
    m_arcGrades.clear();
    if (m_selectLayerIDs.empty() || m_topology == nullptr)
        return;
    SelectFilterPtr filter = selectNameFilter(m_topology);

    // Despite its name this is the share to delete, and m_selectRate is the share that stays. At a
    // rate of 0.75 and 200 arcs, the count is 200 * 0.25 = 50.
    const double keep = 1.0 - m_selectRate;
    std::size_t count = 0;
    std::map<int, std::size_t> quotas;
    std::map<int, std::size_t> done;
    if (m_isSelectEachLayer) {
        for (int layer : m_selectLayerIDs) {
            TopoArcVector arcs;
            filter->searchTopoArcs(layer, arcs);
            const auto own = m_layerRates.find(layer);
            // A layer without its own rate uses the overall one. Quotas round down: 41 arcs at a
            // rate of 0.75 give 10.25, so 10 may go. A share outside 0 to 1 leaves the quota at 0
            // and the layer whole.
            const double f = own != m_layerRates.end() ? 1.0 - own->second : keep;
            std::size_t quota = 0;
            if (f >= 0 && f <= 1)
                quota = static_cast<std::size_t>(static_cast<double>(arcs.size()) * f);
            quotas[layer] = quota;
            done[layer] = 0;
            count += quota;
        }
    } else {
        std::size_t total = 0;
        for (int layer : m_selectLayerIDs) {
            TopoArcVector arcs;
            filter->searchTopoArcs(layer, arcs);
            total += arcs.size();
        }
        count = static_cast<std::size_t>(static_cast<double>(total) * keep);
    }
    // Grading deletes nothing, so it goes on even with a quota of 0.
    if (count == 0 && !m_isOnlyClassify)
        return;

    std::vector<Stroke> strokes;
    if (m_netGraph != nullptr)
        for (const Network::NetNode* node : m_netGraph->getNodes()) {
            Stroke stroke;
            // A NaN compares false with everything and would break the ordering that the sort
            // below depends on.
            stroke.weight = std::isnan(node->getWeight()) ? 0.0 : node->getWeight();
            stroke.id = strokeID(node);
            strokeArcs(*filter, stroke.id, stroke.arcs);
            stroke.length = arcsLength(stroke.arcs);
            strokes.push_back(stroke);
        }

    if (m_isOnlyClassify) {
        // Grades take the weights before any target is applied. An arc found in two strokes keeps
        // the grade of the first, as emplace does not overwrite.
        for (const Stroke& stroke : strokes)
            for (TopoArc* arc : stroke.arcs)
                m_arcGrades.emplace(arc, stroke.weight);
        return;
    }

    // Has to precede the sort, because it changes the weights that decide the order.
    applyTargets(strokes);
    // Weakest first. Equal weights fall to the shorter stroke and then the smaller ID, because
    // std::sort promises no order among equals.
    std::sort(strokes.begin(), strokes.end(), [](const Stroke& a, const Stroke& b) {
        if (a.weight != b.weight)
            return a.weight < b.weight;
        if (a.length != b.length)
            return a.length < b.length;
        return a.id < b.id;
    });

    Algorithm::TopoSerialSet<TopoArc> boundaryArcs;
    if (m_isBoundary)
        protectBoundary(boundaryArcs);
    // Layers present in the topology but not chosen for selection. One arc in such a layer, or on
    // the boundary, protects its whole stroke.
    std::set<int> unselected;
    for (std::size_t p = 0; p < filter->getLayerCount(); ++p)
        if (m_selectLayerIDs.count(filter->getLayerID(p)) == 0)
            unselected.insert(filter->getLayerID(p));

    Algorithm::TopoSerialSet<TopoArc> marked;
    std::size_t deleted = 0;
    for (const Stroke& stroke : strokes) {
        if (deleted >= count)
            break;
        if (stroke.arcs.empty())
            continue;
        bool protect = false;
        for (const TopoArc* arc : stroke.arcs)
            protect = protect || isArcInLayers(arc, unselected) || boundaryArcs.count(const_cast<TopoArc*>(arc)) != 0;
        if (protect)
            continue;
        if (!m_isSelectEachLayer) {
            // Arcs already marked through another stroke are left out, so that they do not use up
            // the count twice. With a count of 10 and 8 deleted, a stroke of 3 fresh arcs is
            // passed over and a later one of 2 still goes.
            Algorithm::TopoSerialSet<TopoArc> fresh;
            for (TopoArc* arc : stroke.arcs)
                if (marked.count(arc) == 0)
                    fresh.insert(arc);
            // Whole strokes only, and never past the count: a stroke longer
            // than what is left stays, a shorter one further on may go.
            if (deleted + fresh.size() > count)
                continue;
            marked.insert(fresh.begin(), fresh.end());
            deleted += fresh.size();
            continue;
        }
        // Per-layer quotas work arc by arc, so a stroke can lose only part of its arcs: if its
        // layer has room for 2 more and it has 3 there, the last one stays. Arcs whose layer has
        // no quota are passed over.
        for (TopoArc* arc : stroke.arcs) {
            const auto quota = quotas.find(arc->getLayerID());
            if (quota == quotas.end() || marked.count(arc) != 0 || done[quota->first] >= quota->second)
                continue;
            marked.insert(arc);
            ++done[quota->first];
            ++deleted;
        }
    }

    // The filter was filled with arcs of this topology, so it is emptied before some of them are
    // deleted. repairProcess then gets the same object to work with.
    filter->reset();
    TopoArcVector doomed;
    for (TopoArc* arc : marked)
        doomed.push_back(arc);
    if (m_isRepair)
        repairProcess(doomed, filter.get());
    else if (!doomed.empty())
        m_topology->updateDeleteArc(doomed, true);
    filter.reset();
    // The choice of layers is used up by a run that gets this far. Another call returns at once
    // until layers are chosen again.
    m_selectLayerIDs.clear();
}

// Yields entries only after a run in grading mode, as selectProcess clears the grades at its
// start. Both lists are appended to in step.
void RoadNetworkSelect::getArcGrades(TopoArcVector& arcs, Algorithm::AlgorithmVectorT<double>& grades) const
{
    for (const auto& entry : m_arcGrades) {
        arcs.push_back(entry.first);
        grades.push_back(entry.second);
    }
}

} // namespace RoadGraphOps
} // namespace Vel
