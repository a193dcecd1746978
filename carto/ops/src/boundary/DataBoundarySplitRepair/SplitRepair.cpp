/*
 * Reworks the topology around splitter entities that have only some of their arcs in the split
 * list. Each such entity is divided into one connected stretch of split arcs and the rest. A
 * stretch of one arc is dropped; a longer one is tied to the rest by connectors or, where a
 * connector would cross one of the entity's arcs, loses one arc to its neighbours. The loop over
 * entities only collects these decisions, and the stages after it apply them in order: removals,
 * connector insertion, then replacement of stretch arcs beside connectors. The arc attribute
 * carries an arc's role between these stages.
 */
#include <CartoOps/boundary/DataBoundarySplitRepair.h>

#include <CartoKernel/line/LineStringDistance.h>
#include <RefineKernel/TopologyFilter/TopologyArcFilter.h>

#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyEntityBuild.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineSegment.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>

#include <algorithm>
#include <memory>
#include <set>
#include <unordered_set>

namespace Vel {
namespace CartoKernel {

using Algorithm::NetPolygon;
using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Algorithm::Topology;

namespace BSA = BoundarySplitArcs;

namespace {

// Connectors are marked 1 and the stretch arcs 2 until the polygons next to
// the connectors take over the stretch's identities.
constexpr std::uint64_t kRepairConnectorAttribute = 1;
constexpr std::uint64_t kRepairStretchAttribute = 2;

// a* hands its identity to the other arcs of the polygon bordering both
// parts of the splitter, and leaves.
struct RepairMergeRecord {
    // Points at an arc of the topology and is left out of receivers, so an arc does not receive
    // from itself.
    TopoArc* removed;
    BSA::ArcList receivers;
};

// One polygon's arcs beside a connector, divided by attribute: others take over the identities of
// stretch, which is then removed.
struct RepairReplacement {
    BSA::ArcList stretch;
    BSA::ArcList others;
};

void repairDestroyGeometry(Geometries::Geometry* geometry)
{
    Geometries::GeometryFactory::destoryGeometry(geometry);
}

typedef std::unique_ptr<Geometries::Geometry, decltype(&repairDestroyGeometry)> RepairGeometry;

// A non-empty splitIds decides alone, by layer, and the feature id is ignored. With splitIds {3},
// feature 7 of layer 3 is a splitter even if that pair is not in selectedPairs. With both sets
// empty nothing is a splitter.
bool repairIsSplitter(int id, int layerId, const DataBoundarySplitRepair::Classification& sets)
{
    if (!sets.splitIds.empty())
        return sets.splitIds.count(layerId) != 0;
    return sets.selectedPairs.count(BSA::LayerFeature(layerId, id)) != 0;
}

bool repairSides(const TopoArc* arc, const NetPolygon* polygon)
{
    return arc != nullptr && polygon != nullptr
           && (arc->getLeftPolygon() == polygon || arc->getRightPolygon() == polygon);
}

// The one net polygon beside both arcs; null for none or two.
NetPolygon* repairCommonPolygon(const TopoArc* a, const TopoArc* b)
{
    // A polygon on both sides of a is pushed once, so it still counts as the single shared one.
    // The arc a must not be null; a null b shares nothing.
    std::vector<NetPolygon*> shared;
    for (NetPolygon* polygon : {a->getLeftPolygon(), a->getRightPolygon()})
        if (polygon != nullptr && repairSides(b, polygon)
            && std::find(shared.begin(), shared.end(), polygon) == shared.end())
            shared.push_back(polygon);
    return shared.size() == 1 ? shared.front() : nullptr;
}

// The stretch arc facing the largest neighbour beyond p (the longest of
// equal areas, the first of equal lengths) and the other arcs of p.
RepairMergeRecord repairMergeRecord(const BSA::ArcList& stretch, NetPolygon* p)
{
    struct Entry {
        TopoArc* arc;
        double area;
        double length;
    };
    // The first entry is taken without a check below, so stretch must not be empty; the caller
    // passes at least two arcs.
    std::vector<Entry> entries;
    for (TopoArc* arc : stretch) {
        NetPolygon* beyond = nullptr;
        if (arc->getLeftPolygon() == p)
            beyond = arc->getRightPolygon();
        else if (arc->getRightPolygon() == p)
            beyond = arc->getLeftPolygon();
        const Geometries::LineString* line = arc->getLineString();
        // An arc with no polygon beyond p, or one that does not touch p, competes with area 0.
        entries.push_back(Entry{arc, beyond != nullptr ? beyond->getAera() : 0.0,
                                line != nullptr ? line->getLength() : 0.0});
    }
    // Areas 50, 80, 80 with lengths 9, 3, 7 put the third arc first: 80 beats 50, then 7 beats 3.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (a.area != b.area)
            return a.area > b.area;
        return a.length > b.length;
    });
    RepairMergeRecord record;
    record.removed = entries.front().arc;
    for (TopoArc* arc : p->getTopoArcs())
        if (arc != nullptr && arc != record.removed
            && std::find(record.receivers.begin(), record.receivers.end(), arc) == record.receivers.end())
            record.receivers.push_back(arc);
    return record;
}

} // namespace

void DataBoundarySplitRepair::repairSplitters(Topology& topology, const ArcList& splitArcs,
                                              const Classification& sets)
{
    const BSA::ArcOrder order(topology);
    const std::set<const TopoArc*> split(splitArcs.begin(), splitArcs.end());
    const double fuzzy = topology.getFuzzyTolerance();
    const double epsilon = topology.getIntersectionEpsilon();

    RefineKernel::TopologyArcFilter filter;
    filter.addTopoArc(topology.getTopoArcs());
    filter.buildEntityArcInfo();

    BSA::ArcList connectors;
    BSA::ArcList stretchArcs;
    std::vector<RepairMergeRecord> mergeRecords;
    BSA::ArcList marked;

    for (std::uint64_t i = 0; i < filter.getEntityCount(); ++i) {
        int id = -1;
        int layerId = -1;
        Algorithm::AlgorithmVectorT<TopoArc*> entityArcs;
        filter.getEntityInfo(i, id, layerId, entityArcs);
        if (!repairIsSplitter(id, layerId, sets))
            continue;
        BSA::ArcList arcs(entityArcs.begin(), entityArcs.end());
        // Both a and b keep this order, so a.front(), b.front() and the ties in repairMergeRecord
        // depend on it.
        order.sort(arcs);
        BSA::ArcList a;
        for (TopoArc* arc : arcs)
            if (split.count(arc) != 0)
                a.push_back(arc);
        if (a.empty())
            continue;
        const std::vector<BSA::ArcList> groups = BSA::connectedGroups(a);
        // Only the longest group stays in a. Split arcs of the other groups fall into b, because b
        // is whatever a does not hold.
        if (groups.size() >= 2)
            a = groups[BSA::longestGroup(groups)];
        BSA::ArcList b;
        for (TopoArc* arc : arcs)
            if (std::find(a.begin(), a.end(), arc) == a.end())
                b.push_back(arc);
        // The whole entity is one split stretch, so there is no rest to connect it to.
        if (b.empty())
            continue;
        // A lone arc is removed without handing its identity on, and needs no connectors.
        if (a.size() == 1) {
            marked.push_back(a.front());
            continue;
        }
        Geometries::Geometry* linked = nullptr;
        Algorithm::AlgorithmVectorT<TopoArc*> heads;
        Algorithm::AlgorithmVectorT<TopoArc*> rest;
        for (TopoArc* arc : b)
            rest.push_back(arc);
        Algorithm::TopologyEntityBuild::linkTopoArcs(rest, linked, heads, true);
        // Owns the linked line of the rest, so each way out of this pass releases it through the
        // factory.
        RepairGeometry restLine(linked, &repairDestroyGeometry);
        if (!restLine)
            continue;
        // Recorded before the crossing test, so a stretch that ends in a merge record is still
        // marked and can be replaced beside another splitter's connector.
        stretchArcs.insert(stretchArcs.end(), a.begin(), a.end());
        BSA::SegmentIndex index;
        index.add(a);
        index.add(b);

        std::vector<std::pair<Geometries::Point, Geometries::Point>> candidates;
        bool crossed = false;
        for (const TopoNode* node : BSA::nodesOf(a)) {
            const Geometries::Point& p = node->getPoint();
            Geometries::Point q;
            if (!LineStringDistance::cacGeoNearestPoint(p, restLine.get(), q, false))
                continue;
            // The node already lies on the rest within the tolerance, which is passed squared; a
            // connector there would have next to no length.
            if (Geometries::Point::Equal2(p, q, fuzzy * fuzzy))
                continue;
            // One crossing rejects the connectors of the whole stretch, including candidates
            // gathered before it. No connector arc exists yet at this point, so nothing has to be
            // undone.
            if (index.crosses(Geometries::LineSegment(p, q), fuzzy, epsilon)) {
                crossed = true;
                break;
            }
            candidates.emplace_back(p, q);
        }
        if (crossed) {
            // Without a single shared polygon the stretch gets neither a merge nor connectors.
            if (NetPolygon* p = repairCommonPolygon(a.front(), b.front()))
                mergeRecords.push_back(repairMergeRecord(a, p));
            continue;
        }
        for (const auto& candidate : candidates) {
            Geometries::LineString* line = Geometries::GeometryFactory::createLineString();
            line->appendPoint(candidate.first.getX(), candidate.first.getY());
            line->appendPoint(candidate.second.getX(), candidate.second.getY());
            TopoArc* connector = TopoArc::createArc(line, true);
            // The line is destroyed here only when no arc came of it.
            if (connector == nullptr) {
                Geometries::GeometryFactory::destoryGeometry(line);
                continue;
            }
            connector->setAttribute(kRepairConnectorAttribute);
            connectors.push_back(connector);
        }
    }

    BSA::ArcList removals;
    std::set<const TopoArc*> removalSeen;
    // Queues an arc once, however many records, marks or polygons name it; null is ignored.
    auto remove = [&](TopoArc* arc) {
        if (arc != nullptr && removalSeen.insert(arc).second)
            removals.push_back(arc);
    };
    // Identities move while the arc that gives them still exists; the deletion itself waits for
    // removeArcs.
    for (const RepairMergeRecord& record : mergeRecords) {
        for (TopoArc* receiver : record.receivers)
            BSA::transferIdentity(*receiver, *record.removed);
        remove(record.removed);
    }
    for (TopoArc* arc : marked)
        remove(arc);
    // A stretch arc the removal deletes must not be touched again: the
    // survivors are found by creation serial among the arcs left.
    std::unordered_set<std::uint64_t> stretchSerials;
    // Serials are read before removeArcs, while every pointer in stretchArcs still refers to a
    // live arc.
    for (const TopoArc* arc : stretchArcs)
        stretchSerials.insert(arc->getSerial());
    BSA::removeArcs(topology, removals, order);
    // The removed arcs are gone: their addresses may come back as new arcs.
    removalSeen.clear();
    for (TopoArc* arc : topology.getTopoArcs())
        if (arc != nullptr && stretchSerials.count(arc->getSerial()) != 0)
            arc->setAttribute(kRepairStretchAttribute);
    // Connectors go in after the merged and marked arcs are out, and already carry their
    // attribute, which is how they are found again below.
    BSA::insertArcs(topology, connectors);
    // The next stage reads the left and right polygons of the connectors, so polygons are built if
    // there are none now.
    if (topology.getNetPolygonsSize() == 0)
        topology.buildTopoPolygon();

    std::vector<NetPolygon*> beside;
    for (TopoArc* arc : topology.getTopoArcs()) {
        // A connector lacking a polygon on either side is passed over, and no stretch is replaced
        // on its account.
        if (arc == nullptr || arc->getAttribute() != kRepairConnectorAttribute || arc->getLeftPolygon() == nullptr
            || arc->getRightPolygon() == nullptr)
            continue;
        for (NetPolygon* polygon : {arc->getLeftPolygon(), arc->getRightPolygon()})
            if (std::find(beside.begin(), beside.end(), polygon) == beside.end())
                beside.push_back(polygon);
    }
    // All replacements are gathered before the first identity moves, so each list is read from the
    // same state of the topology.
    std::vector<RepairReplacement> replacements;
    for (NetPolygon* polygon : beside) {
        RepairReplacement replacement;
        for (TopoArc* arc : polygon->getTopoArcs()) {
            if (arc == nullptr)
                continue;
            BSA::ArcList& list =
                arc->getAttribute() == kRepairStretchAttribute ? replacement.stretch : replacement.others;
            if (std::find(list.begin(), list.end(), arc) == list.end())
                list.push_back(arc);
        }
        // Without a stretch there is nothing to replace; without other arcs nobody could take over
        // the identities, so the stretch stays.
        if (!replacement.stretch.empty() && !replacement.others.empty())
            replacements.push_back(std::move(replacement));
    }
    for (const RepairReplacement& replacement : replacements) {
        BSA::transferIdentity(replacement.others, replacement.stretch);
        // A stretch arc between two of these polygons hands its identity to both sides but is
        // queued once.
        for (TopoArc* arc : replacement.stretch)
            remove(arc);
    }
    // Arcs have been removed and inserted since the first order was made, so the second removal
    // gets an order of the present topology.
    const BSA::ArcOrder after(topology);
    BSA::removeArcs(topology, removals, after);
}

} // namespace CartoKernel
} // namespace Vel
