/*
 * Removes selected polygon parts from a topology shared by several layers, and writes the layers
 * back from what remains. Origin stores, tolerances and selections are set first; then
 * buildTopology, process and exportResult run in that order on the one topology held by m_check.
 * process finds the face of each selected part, keeps the parts that either filter accepts, and
 * records the others as removals. Each removal either drops its arcs or passes its region to a
 * neighbour, changing the feature labels on arcs that later removals read. The arcs to delete are
 * collected and taken out together at the end.
 */
#include <CartoOps/polygonselect/DataPolygonNeighborStatistics.h>

#include <CartoOps/polygonselect/PolygonSelection.h>

#include "SelectionRules.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/topology/IslandPolygon.h>
#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyEntityBuild.h>
#include <Algorithm/topology/TopologyStandardize.h>
#include <GeosBridge/GeometryAlgo.h>
#include <Geometries/Envelope.h>
#include <Geometries/GeometryDestroyer.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>
#include <OverlayOps/DataSpatialCheck.h>
#include <OverlayOps/TopologyArcBuilder.h>
#include <RefineKernel/PolygonAnalysis/PolygonNeighborStatistics.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/LastError.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <memory>
#include <new>

namespace Vel {
namespace CartoKernel {

namespace {

// The result is paired with a layer index for the standardizing step in process; types outside the
// three families give -1.
int neighborGeometryKind(Geometries::GeometryType type)
{
    switch (type) {
    case Geometries::GeometryType_Point:
    case Geometries::GeometryType_MultiPoint: return 0;
    case Geometries::GeometryType_LineString:
    case Geometries::GeometryType_MultiLineString: return 1;
    case Geometries::GeometryType_Polygon:
    case Geometries::GeometryType_MultiPolygon: return 2;
    default: return -1;
    }
}

// The first net polygon near the part whose face with islands holds the
// point; null when none does.
Algorithm::NetPolygon* netPolygonAt(
    Algorithm::Topology& topology, const Geometries::Geometry& part, const Geometries::Point& point)
{
    // The envelope merely narrows the candidates; containing the point is what decides.
    for (Algorithm::NetPolygon* polygon : topology.searchNetPolygons(part.getEnvelope())) {
        const Geometries::Polygon* face = polygon != nullptr ? polygon->getPolygonWithIsland() : nullptr;
        if (face != nullptr && face->containPoint(point))
            return polygon;
    }
    return nullptr;
}

// A source feature: (layer, FID).
using NeighborRemovalKey = std::pair<int, int>;

bool neighborRemovalHolds(const Algorithm::TopoArc* arc, const NeighborRemovalKey& key)
{
    if (arc->getLayerID() == key.first && arc->getID() == key.second)
        return true;
    // The list is flat, layer then FID: 0, 7, 1, 3 stands for features (0, 7) and (1, 3). The i +
    // 1 bound keeps an unpaired last entry from being read as a pair.
    const Algorithm::AlgorithmVectorT<int>& common = arc->getCommonFIDs();
    for (std::size_t i = 0; i + 1 < common.size(); i += 2)
        if (common[i] == key.first && common[i + 1] == key.second)
            return true;
    return false;
}

// The features the arc stands for besides `skip`.
std::set<NeighborRemovalKey> neighborRemovalOthers(const Algorithm::TopoArc* arc, const NeighborRemovalKey& skip)
{
    std::set<NeighborRemovalKey> keys;
    const NeighborRemovalKey own(arc->getLayerID(), arc->getID());
    // A negative ID on the arc itself names no feature and is left out. The set also merges a
    // feature that appears both as the arc's own label and in its list.
    if (own != skip && own.second >= 0)
        keys.insert(own);
    const Algorithm::AlgorithmVectorT<int>& common = arc->getCommonFIDs();
    for (std::size_t i = 0; i + 1 < common.size(); i += 2) {
        const NeighborRemovalKey key(common[i], common[i + 1]);
        if (key != skip)
            keys.insert(key);
    }
    return keys;
}

void neighborRemovalIntersect(
    std::set<NeighborRemovalKey>& common, bool& started, const std::set<NeighborRemovalKey>& keys)
{
    // The flag separates "nothing seen yet" from "nothing in common", which are both an empty set.
    // {A, B} followed by {B, C} leaves {B}, and a later {A} leaves it empty for good.
    if (!started) {
        common = keys;
        started = true;
        return;
    }
    for (auto it = common.begin(); it != common.end();)
        it = keys.count(*it) != 0 ? std::next(it) : common.erase(it);
}

// A (layer, FID) pair list with `from` replaced by `to`, `to` kept once.
void neighborRemovalRelabelPairs(
    Algorithm::AlgorithmVectorT<int>& list, const NeighborRemovalKey& from, const NeighborRemovalKey& to, bool ownIsTo)
{
    if (list.size() == 0)
        return;
    Algorithm::AlgorithmVectorT<int> kept;
    // Starting at true drops every pair for the new feature when the arc's own label already names
    // it. Otherwise, replacing (0, 5) by (0, 7) in the list (0, 5), (0, 7) keeps the first result
    // and skips the second.
    bool haveTo = ownIsTo;
    for (std::size_t i = 0; i + 1 < list.size(); i += 2) {
        NeighborRemovalKey key(list[i], list[i + 1]);
        if (key == from)
            key = to;
        if (key == to) {
            if (haveTo)
                continue;
            haveTo = true;
        }
        kept.push_back(key.first);
        kept.push_back(key.second);
    }
    list = kept;
}

// The arc passes from one feature to another.
void neighborRemovalRelabel(Algorithm::TopoArc* arc, const NeighborRemovalKey& from, const NeighborRemovalKey& to)
{
    if (arc->getLayerID() == from.first && arc->getID() == from.second) {
        arc->setLayerID(to.first);
        arc->setID(to.second);
    }
    // Worked out after the label may have changed, so the common list does not repeat a feature
    // the arc has just been given. The link list is handled apart from the own label and keeps one
    // pair for it.
    const bool ownIsTo = arc->getLayerID() == to.first && arc->getID() == to.second;
    neighborRemovalRelabelPairs(arc->getCommonFIDs(), from, to, ownIsTo);
    neighborRemovalRelabelPairs(arc->getLinkFIDs(), from, to, false);
}

double neighborRemovalLength(const Algorithm::TopoArc* arc)
{
    const Geometries::LineString* line = arc->getLineString();
    // An arc without a line still makes its features neighbours but adds no length to them.
    return line != nullptr ? line->getLength() : 0.0;
}

} // namespace

DataPolygonNeighborStatistics::DataPolygonNeighborStatistics() : m_check(new OverlayOps::DataSpatialCheck()) {}

DataPolygonNeighborStatistics::~DataPolygonNeighborStatistics() = default;

DataPolygonNeighborStatistics* DataPolygonNeighborStatistics::create()
{
    return new (std::nothrow) DataPolygonNeighborStatistics();
}

void DataPolygonNeighborStatistics::destroy(DataPolygonNeighborStatistics*& statistics)
{
    delete statistics;
    statistics = nullptr;
}

void DataPolygonNeighborStatistics::addOriginDataStore(StoreCore::DataStore* store)
{
    // The position a store gets here is its layer number throughout, and the result store at the
    // same position receives its features.
    if (store != nullptr)
        m_check->addOriginDataStore(store);
}

void DataPolygonNeighborStatistics::setTesselationMode(bool value)
{
    m_check->setTesselationMode(value);
}

void DataPolygonNeighborStatistics::setFuzzyTolerance(double value)
{
    // Set the tolerances before buildTopology: once a topology exists, calling that again returns
    // at once and does not apply a new value.
    m_check->setFuzzyTolerance(value);
}

void DataPolygonNeighborStatistics::setIntersectionEpsilon(double value)
{
    m_check->setIntersectionEpsilon(value);
}

void DataPolygonNeighborStatistics::setRedundancyVertexTolerance(double value)
{
    m_check->setRedundancyVertexTolerance(value);
}

void DataPolygonNeighborStatistics::setPrecision(int precision)
{
    m_check->setPrecision(precision);
}

void DataPolygonNeighborStatistics::addFilterSelections(
    StoreCore::DataStore* store, const StoreCore::StoreCoreVectorT<int>& fids)
{
    TopologyEditFrame::addSelection(m_filterSelections, store, fids);
}

void DataPolygonNeighborStatistics::addFilterSelections(StoreCore::DataStore* store, const char* where)
{
    // The clause is resolved to FIDs at this call, not when process runs, and joins the same
    // selection map as the explicit lists.
    TopologyEditFrame::addSelection(m_filterSelections, store, TopologyEditFrame::selectWhere(store, where));
}

void DataPolygonNeighborStatistics::addResultDataStore(StoreCore::DataStore* store)
{
    // A null store leaves no gap, so the next one added takes its position and is paired with that
    // origin layer.
    if (store != nullptr)
        m_results.push_back(store);
}

void DataPolygonNeighborStatistics::buildTopology()
{
    // A repeated call keeps the present topology, including whatever process has already deleted
    // from it.
    if (m_check->getTopology() != nullptr)
        return;
    m_check->setMemeoryLinkFIDs(true);
    m_check->setLinkArcStyle(7);
    m_check->buildTopology(nullptr, false);
}

bool DataPolygonNeighborStatistics::filterNetPolygon(const Algorithm::NetPolygon* polygon, int mode, bool isUnion,
    int commonArcLimit, int connectArcLimit, int commonNodeLimit)
{
    // A true result keeps the polygon, since process skips it. A negative limit switches its test
    // off, and the decided checks avoid gathering further neighbours once the outcome is settled.
    SelectionCombination combination(isUnion);
    if (polygon == nullptr)
        return combination.result();
    RefineKernel::PolygonNeighborStatistics statistics;
    statistics.setTopoPolygon(polygon);
    if (commonArcLimit >= 0)
        combination.add(compareSelection(mode, static_cast<double>(statistics.getNeighborPolygonsWithCommonArc().size()),
            static_cast<double>(commonArcLimit)));
    if (!combination.decided() && connectArcLimit >= 0)
        combination.add(compareSelection(mode, static_cast<double>(statistics.getConnectTopoArcs(false).size()),
            static_cast<double>(connectArcLimit)));
    if (!combination.decided() && commonNodeLimit >= 0)
        combination.add(compareSelection(mode,
            static_cast<double>(statistics.getNeighborPolygonsWithCommonNode().size()),
            static_cast<double>(commonNodeLimit)));
    return combination.result();
}

void DataPolygonNeighborStatistics::removeTopoArc(int fid, int layer, Algorithm::TopoArc* arc, ArcSet& arcs)
{
    if (arc == nullptr)
        return;
    // An arc is queued for deletion only if its own label is this feature; dropping the feature's
    // pairs from the list is not enough by itself.
    const bool own = arc->getLayerID() == layer && arc->getID() == fid;
    Algorithm::AlgorithmVectorT<int>& common = arc->getCommonFIDs();
    if (common.size() != 0) {
        // The list holds (layer, FID) pairs: the feature's own pairs go, the
        // arc stays while other features share it.
        Algorithm::AlgorithmVectorT<int> kept;
        for (std::size_t i = 0; i + 1 < common.size(); i += 2) {
            if (common[i] != layer || common[i + 1] != fid) {
                kept.push_back(common[i]);
                kept.push_back(common[i + 1]);
            }
        }
        common = kept;
        // For feature (0, 5) on an arc listing (0, 5) and (0, 7), the list shrinks to (0, 7) and
        // the arc stays.
        if (common.size() != 0)
            return;
    }
    // The set stops an arc from being queued twice, while the vector keeps the order in which arcs
    // were queued.
    if (own && arcs.second.insert(arc).second)
        arcs.first.push_back(arc);
}

void DataPolygonNeighborStatistics::removeOrJoin(
    std::vector<Removal>& removals, const RemovalsByFeature& byFeature, std::size_t index, ArcSet& arcs)
{
    Removal& removal = removals[index];
    // Marked before anything else, so that the pending test and the search for a successor below
    // count this removal as dealt with.
    removal.done = true;
    const NeighborRemovalKey self(removal.layer, removal.fid);
    std::vector<Algorithm::TopoArc*> live;
    std::map<NeighborRemovalKey, double> shared;
    for (Algorithm::TopoArc* arc : removal.arcs) {
        // Earlier removals may have queued some of these arcs or given them to another feature;
        // those no longer count for this one.
        if (arc == nullptr || arcs.second.count(arc) != 0 || !neighborRemovalHolds(arc, self))
            continue;
        live.push_back(arc);
        // An arc shared with two neighbours adds its full length to both, as each borders the
        // region along all of it.
        for (const NeighborRemovalKey& key : neighborRemovalOthers(arc, self))
            shared[key] += neighborRemovalLength(arc);
    }

    // Whether the face would still belong to some feature once its own arcs
    // went: the faces it merges with across them, and every arc left round
    // it, must stand for one same feature (a side without a face is the
    // outside). With no arc of its own alone nothing merges, and the shared
    // arcs it is the owner of would keep naming it: it joins a neighbour.
    bool claimed = false;
    std::set<const Algorithm::TopoArc*> alone;
    // These arcs name no other feature and so would vanish with this one, opening the face to
    // whatever lies across them.
    for (Algorithm::TopoArc* arc : live)
        if (neighborRemovalOthers(arc, self).empty())
            alone.insert(arc);
    if (!shared.empty() && !alone.empty()) {
        std::set<NeighborRemovalKey> common;
        bool started = false;
        bool open = false;
        for (Algorithm::TopoArc* arc : live)
            if (alone.count(arc) == 0)
                neighborRemovalIntersect(common, started, neighborRemovalOthers(arc, self));
        for (const Algorithm::TopoArc* arc : alone) {
            for (const Algorithm::NetPolygon* side : {arc->getLeftPolygon(), arc->getRightPolygon()}) {
                if (side == nullptr) {
                    open = true;
                    break;
                }
                // The region's own faces, including those taken over from earlier removals, are
                // not neighbours to merge with.
                if (removal.faces.count(side) != 0)
                    continue;
                for (const Algorithm::TopoArc* across : side->getTopoArcs())
                    if (across != nullptr && alone.count(across) == 0 && arcs.second.count(across) == 0)
                        neighborRemovalIntersect(common, started, neighborRemovalOthers(across, self));
            }
            // The break above leaves just the loop over the two sides; this one ends the search
            // once the outside is reached.
            if (open)
                break;
        }
        // Remaining arcs naming {A} and {A, B} have A in common, so the merged face is still A's.
        // With {A} and {B} nothing is left in common, and the region must join a neighbour
        // instead.
        claimed = !open && started && !common.empty();
    }
    if (shared.empty() || claimed) {
        // removeTopoArc queues the arcs that are this feature's alone and takes its pairs off the
        // shared ones.
        for (Algorithm::TopoArc* arc : live)
            removeTopoArc(removal.fid, removal.layer, arc, arcs);
        return;
    }

    // The neighbour with the longest shared boundary, among those not
    // removed themselves when there are any; near-equal lengths go to the
    // lowest layer, then the lowest FID (the map's order).
    auto pending = [&](const NeighborRemovalKey& key) {
        // A neighbour with no removal, or with all of its removals done, is not pending. One
        // feature can have several entries, one per removed part.
        const auto found = byFeature.find(key);
        if (found == byFeature.end())
            return false;
        for (std::size_t other : found->second)
            if (!removals[other].done)
                return true;
        return false;
    };
    bool anyKept = false;
    for (const auto& entry : shared)
        anyKept = anyKept || !pending(entry.first);
    const NeighborRemovalKey* target = nullptr;
    double longest = 0.0;
    for (const auto& entry : shared) {
        if (anyKept && pending(entry.first))
            continue;
        // The margin scales with the length: at 100 another neighbour needs more than 100.0000001
        // to win, so rounding noise does not override the map's order.
        if (target == nullptr || entry.second > longest + 1e-9 * std::max(1.0, longest)) {
            target = &entry.first;
            longest = entry.second;
        }
    }
    // There is always a target here: shared is not empty at this point, and pending neighbours are
    // skipped only when another one is kept.
    const NeighborRemovalKey to = *target;

    std::vector<Algorithm::TopoArc*> between;
    std::vector<Algorithm::TopoArc*> passed;
    for (Algorithm::TopoArc* arc : live) {
        // Arcs shared with the target would end up inside the joined region, so they go. The
        // others become part of its boundary and take the target's name.
        if (neighborRemovalHolds(arc, to)) {
            between.push_back(arc);
            if (arcs.second.insert(arc).second)
                arcs.first.push_back(arc);
        } else {
            neighborRemovalRelabel(arc, self, to);
            passed.push_back(arc);
        }
    }
    // A neighbour still to be removed takes the region along: the removal
    // of its face across one of the vanishing arcs.
    const auto successors = byFeature.find(to);
    if (successors == byFeature.end())
        return;
    for (std::size_t other : successors->second) {
        Removal& next = removals[other];
        if (next.done)
            continue;
        bool adjacent = false;
        for (const Algorithm::TopoArc* arc : between)
            adjacent = adjacent || std::find(next.arcs.begin(), next.arcs.end(), arc) != next.arcs.end();
        if (!adjacent)
            continue;
        // The receiving removal is still to come in the outer loop. It accepts these arcs because
        // they already carry its feature's name, and it needs the faces to treat the joined region
        // as its own.
        next.arcs.insert(next.arcs.end(), passed.begin(), passed.end());
        next.faces.insert(removal.faces.begin(), removal.faces.end());
        break;
    }
}

void DataPolygonNeighborStatistics::process()
{
    Algorithm::Topology* topology = m_check->getTopology();
    // Without a topology or a selection this returns without reporting anything, so buildTopology
    // has to come first.
    if (topology == nullptr || m_filterSelections.empty())
        return;
    std::map<const StoreCore::DataStore*, int> layerOf;
    Algorithm::AlgorithmVectorT<unsigned long long> layerIds;
    Algorithm::AlgorithmVectorT<int> kinds;
    for (std::uint64_t i = 0; i < m_check->getOriginDataStoreCount(); ++i) {
        StoreCore::DataStore* store = m_check->getOriginDataStore(i);
        if (store == nullptr)
            continue;
        // A null store is skipped but still uses up its number, which keeps the layers in step
        // with the origin positions. A store added twice keeps its first number, since emplace
        // does not overwrite.
        layerOf.emplace(store, static_cast<int>(i));
        if (const StoreCore::FeatureSchema* schema = store->GetFeatureSchema()) {
            // The two lists run in parallel, so a layer without a schema is left out of both.
            layerIds.push_back(i);
            kinds.push_back(neighborGeometryKind(schema->GetGeomType()));
        }
    }
    Algorithm::TopologyStandardize standardize;
    standardize.setTopology(topology);
    standardize.setIncludeHierarchy(true);
    standardize.setCheckValidHierarchy(true);
    if (layerIds.size() != 0)
        standardize.setLayerIDGeometryType(layerIds, kinds);
    // The islands matter further on: the face lookup and the polygon filter take the face with its
    // islands, and island arcs are added to the removal.
    standardize.findBoundaryIslands();
    standardize.mapIslandPolygonAndNetPolygon();
    Algorithm::AlgorithmVectorT<Algorithm::NetPolygon*> valid;
    Algorithm::AlgorithmVectorT<Algorithm::NetPolygon*> second;
    standardize.getValidNetPolygons(valid, second);

    ArcSet arcs;
    std::vector<Removal> removals;
    for (const auto& selection : m_filterSelections) {
        const auto found = layerOf.find(selection.first);
        // A selection on a store that was not added as an origin has no layer here and is passed
        // over.
        if (found == layerOf.end())
            continue;
        const int layer = found->second;
        PolygonSelectionMap only;
        only[selection.first] = selection.second;
        visitSelectedFeatures(selection.first, only, [&](StoreCore::Feature& feature) {
            const Geometries::GeometryType type = feature.GetGeometry()->getGeometryType();
            if (type != Geometries::GeometryType_Polygon && type != Geometries::GeometryType_MultiPolygon)
                return true;
            Geometries::GeoVectorT<Geometries::Geometry*> parts;
            Algorithm::GeometryAlgorithm::geometryMulti2SingleAry(feature.GetGeometry(), parts);
            // Parts are judged one by one, so a multi-polygon can lose one part and keep the rest.
            for (Geometries::Geometry* part : parts) {
                // A point inside the part is needed to find its face; a centroid would not do, as
                // that of a C-shaped polygon can fall outside it.
                std::unique_ptr<Geometries::Geometry, Geometries::GeometryDestroyer> interior(
                    GeosBridge::GeometryAlgo::getInteriorPoint(part));
                const auto* point = dynamic_cast<const Geometries::Point*>(interior.get());
                if (point == nullptr)
                    continue;
                Algorithm::NetPolygon* polygon = netPolygonAt(*topology, *part, *point);
                // The face must also belong to this feature in this layer, because a point can lie
                // in a face that stands for something else.
                if (polygon == nullptr || polygon->getFlag() != 0
                    || !Algorithm::TopologyEntityBuild::findNetPolygonEntityInfo(polygon, feature.FID(), layer))
                    continue;
                // Either filter returning true keeps the part, so a removal is recorded only when
                // both return false.
                if (PolygonSelection::filterPolygon(polygon->getPolygonWithIsland(), m_modePolygonSelect,
                        m_isUnionModePolygonSelect, m_polygonArea, m_polygonNarrowLength, m_polygonAverageWidth,
                        m_polygonLength))
                    continue;
                if (filterNetPolygon(polygon, m_modeTopologySelect, m_isUnionModeTopologySelect,
                        m_neighborPolygonsWithCommonArcSize, m_connectTopoArcSize,
                        m_neighborPolygonsWithCommonNodeSize))
                    continue;
                Removal removal;
                removal.fid = feature.FID();
                removal.layer = layer;
                removal.faces.insert(polygon);
                // Copied, because a removal's arc list may grow when a neighbour's region joins
                // it. Island arcs are added below, as they bound the face from within.
                removal.arcs.assign(polygon->getTopoArcs().begin(), polygon->getTopoArcs().end());
                for (std::size_t i = 0; i < polygon->getIslandPolygonSize(); ++i)
                    if (const Algorithm::IslandPolygon* island = polygon->getIslandPolygon(i))
                        removal.arcs.insert(
                            removal.arcs.end(), island->getTopoArcs().begin(), island->getTopoArcs().end());
                removals.push_back(std::move(removal));
            }
            return true;
        });
    }
    // Every part is tested on the topology as built; the removals then run
    // in selection order, so that a part joining one removed later is
    // carried on with it.
    RemovalsByFeature byFeature;
    // Positions are stored so that removeOrJoin can reach a removal that has not run yet; the
    // vector no longer changes size from here on.
    for (std::size_t i = 0; i < removals.size(); ++i)
        byFeature[std::make_pair(removals[i].layer, removals[i].fid)].push_back(i);
    for (std::size_t i = 0; i < removals.size(); ++i)
        removeOrJoin(removals, byFeature, i, arcs);
    if (!arcs.first.empty()) {
        Algorithm::AlgorithmVectorT<Algorithm::TopoArc*> doomed;
        for (Algorithm::TopoArc* arc : arcs.first)
            doomed.push_back(arc);
        // Deleted in one call after the last decision, since removeOrJoin still reads the arcs and
        // the faces beside them.
        topology->updateDeleteArc(doomed, true);
    }
}

bool DataPolygonNeighborStatistics::exportResult()
{
    // Results pair with origins by position. Fewer results are allowed: with three origins and two
    // results, the third origin is not written.
    if (m_results.size() > m_check->getOriginDataStoreCount())
        return StoreCore::LastError::fail("polygon neighbourhood removal", "more result layers than origin layers");
    // Only the topology is required, so calling this without process writes the layers from the
    // topology as built.
    if (m_check->getTopology() == nullptr)
        return StoreCore::LastError::fail("polygon neighbourhood removal", "no topology has been built");
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> sources;
    for (std::size_t i = 0; i < m_results.size(); ++i)
        sources.push_back(m_check->getOriginDataStore(i));
    OverlayOps::TopologyArcBuilder builder;
    builder.setSourceLayers(sources);
    builder.setResultLayers(m_results);
    builder.setTopology(m_check->getTopology());
    builder.setRestuctEntity(true);
    return builder.restructGeometry();
}

} // namespace CartoKernel
} // namespace Vel
