// The road job of the pipe linker: road ends that stop inside a building
// and face each other are joined with straight arcs, on one topology of
// every road any building touches, so that each road is written once.

#include <RefineOps/Building/DataPipeLinkBuilding/DataPipeLinkBuilding.h>

#include <RefineOps/Frame/DataOperatorFrame.h>

#include <OverlayOps/DataOverlayStatics.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/TopoUpdateInfo.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyUtil.h>
#include <CartoKernel/skeleton/SkeletonLineRepairAngle.h>
#include <Geometries/Envelope.h>
#include <Geometries/Geometry.h>
#include <Geometries/GeometryDestroyer.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>
#include <GeosBridge/GeometryAlgo.h>
#include <GeosBridge/GeometryPreparedAlgo.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreRead.h>
#include <StoreTools/DataStoreSetup.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <set>

namespace Vel {
namespace RefineOps {

using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Algorithm::Topology;
using Geometries::Geometry;
using Geometries::LineString;
using Geometries::Point;
using StoreCore::DataStore;
using StoreCore::LastError;
using StoreCore::StoreCoreVectorT;

namespace {

const char* const kRoadJobSubject = "road linking";
const double kRoadJobPi = 3.14159265358979323846;
// A pass that adds as many arcs as the one before, ten times over, is
// taken as making no progress.
const int kRoadJobRepeatLimit = 10;

// Lets a unique_ptr give a prepared geometry back through the bridge's own destroy on every way
// out of linkRoad.
struct RoadJobPreparedRelease {
    void operator()(GeosBridge::PreparedGeometry* prepared) const { GeosBridge::GeometryPreparedAlgo::destroy(prepared); }
};
// The same for features, which go back through DestroyFeature and not through a plain delete.
struct RoadJobFeatureRelease {
    void operator()(StoreCore::Feature* feature) const { StoreCore::Feature::DestroyFeature(feature); }
};

// The one arc of a dangling node; null otherwise or for a closed arc.
TopoArc* roadJobDangleArc(const TopoNode* node)
{
    if (node == nullptr || node->getArcSpokeSize() != 1)
        return nullptr;
    // A spoke count of one still lets a null spoke through, so the arc is checked before its nodes
    // are read.
    TopoArc* arc = node->getSpoke(0);
    if (arc == nullptr || arc->getStartNode() == arc->getEndNode())
        return nullptr;
    return arc;
}

// The node must be one of the two ends of the arc: for a node that is neither, the start node
// comes back. The arc must not be null.
TopoNode* roadJobFarEnd(const TopoArc* arc, const TopoNode* node)
{
    return arc->getStartNode() == node ? arc->getEndNode() : arc->getStartNode();
}

bool roadJobContains(const GeosBridge::PreparedGeometry* building, const Point& point)
{
    return GeosBridge::GeometryPreparedAlgo::preparedcontains(building, &point);
}

// True when the road at from runs on towards to without a bend. The angle between the road's last
// stretch and the link must lie within linkAngleEpsilon radians of pi, on either side. With an
// epsilon of 0.1, angles from about 3.04 to 3.24 pass. It looks at the end at from only, so
// linkRoad calls it a second time with the nodes swapped.
bool roadJobStraightOn(const TopoNode* from, const TopoNode* to, double linkLength, double linkAngleEpsilon)
{
    const Point direction = DataPipeLinkBuilding::directionPoint(from, linkLength);
    const double angle = Algorithm::GeometryAlgorithm::cacAngle(from->getPoint(), direction, to->getPoint(),
                                                                Algorithm::GeometryAlgorithm::GeoALG_ZERO);
    return std::fabs(angle - kRoadJobPi) <= linkAngleEpsilon;
}

// The straight line of two points from p to q. The caller owns it, and linkRoad releases it into
// the new arc.
std::unique_ptr<LineString, Geometries::GeometryDestroyer> roadJobSegment(const Point& p, const Point& q)
{
    std::unique_ptr<LineString, Geometries::GeometryDestroyer> segment(
        Geometries::GeometryFactory::createLineString());
    segment->getPoints().push_back(p);
    segment->getPoints().push_back(q);
    return segment;
}

// Null arcs and arcs without a line count as not met.
bool roadJobMeetsAny(const LineString* segment, const std::vector<TopoArc*>& arcs)
{
    for (const TopoArc* arc : arcs)
        if (arc != nullptr && arc->getLineString() != nullptr
            && GeosBridge::GeometryAlgo::intersects(segment, arc->getLineString()))
            return true;
    return false;
}

// The link from p to q crosses another arc, or, shortened a little at both
// ends, one of the arcs at p or q.
bool roadJobBlocked(Topology& topology, TopoNode* p, TopoNode* q)
{
    std::unique_ptr<LineString, Geometries::GeometryDestroyer> segment = roadJobSegment(p->getPoint(), q->getPoint());
    // The box spanned by the two points limits the search to arcs near the link. The min and max
    // are needed because p may lie on either side of q.
    Geometries::Envelope box(std::min(p->getPoint().getX(), q->getPoint().getX()),
                             std::min(p->getPoint().getY(), q->getPoint().getY()),
                             std::max(p->getPoint().getX(), q->getPoint().getX()),
                             std::max(p->getPoint().getY(), q->getPoint().getY()));
    // The arcs at p and q touch the link at its ends by nature, so they are kept apart from the
    // others. Tested together with them at full length, they would block every link.
    std::vector<TopoArc*> atEnds;
    for (const TopoNode* node : {p, q})
        for (std::size_t s = 0; s < node->getArcSpokeSize(); ++s)
            atEnds.push_back(node->getSpoke(s));
    std::vector<TopoArc*> others;
    for (TopoArc* arc : topology.searchTopoArcs(box))
        if (std::find(atEnds.begin(), atEnds.end(), arc) == atEnds.end())
            others.push_back(arc);
    // This test must come before the shrinking, which changes the segment in place: the other arcs
    // are tested against the full link, so that one touching its very end still blocks it.
    if (roadJobMeetsAny(segment.get(), others))
        return true;
    // With both ends drawn in, the shared end points no longer count as a meeting, and only an arc
    // at p or q that runs back across the link is found.
    CartoKernel::SkeletonLineRepairAngle::shrinkLineStringNode(
        segment.get(), CartoKernel::SkeletonLineRepairAngle::kStart | CartoKernel::SkeletonLineRepairAngle::kEnd, 0.01);
    return roadJobMeetsAny(segment.get(), atEnds);
}

// Refuses a link that would close a small loop: both roads start at the same node g, and g lies
// nearer to p than linkLength. Proposals with a shared far end are dropped earlier, so this
// matters for groups of more than two nodes, where the pair is picked by distance and need not
// have been proposed. Both nodes must dangle, as the arcs are used unchecked.
bool roadJobAllowed(const TopoNode* p, const TopoNode* q, double linkLength)
{
    const TopoNode* g = roadJobFarEnd(roadJobDangleArc(p), p);
    const TopoNode* h = roadJobFarEnd(roadJobDangleArc(q), q);
    return !(g == h && Point::Distance(g->getPoint(), p->getPoint(), false) < linkLength * linkLength);
}

// The best partner found for one dangling node. While to is null there is no partner yet and
// squaredDistance means nothing. A proposal is one-sided: the partner may itself prefer a third
// node.
struct RoadJobProposal {
    TopoNode* from;
    TopoNode* to;
    double squaredDistance;
};

// The root of a node in the link groups (by serial).
std::uint64_t roadJobRoot(std::map<std::uint64_t, std::uint64_t>& parent, std::uint64_t serial)
{
    // Each step also hangs the node on its grandparent, which shortens later walks. With 3 under 2
    // and 2 under 1, asking for 3 puts 3 under 1 and returns 1. The serial must be in the map
    // already, as a missing one would be added with parent 0.
    while (parent[serial] != serial) {
        parent[serial] = parent[parent[serial]];
        serial = parent[serial];
    }
    return serial;
}

} // namespace

// The point that tells from which direction a road reaches its dangling end, normally the vertex
// next to the end. A node that is null gives a default point, and one without a usable dangling
// line gives its own point.
Point DataPipeLinkBuilding::directionPoint(const TopoNode* node, double linkLength)
{
    const TopoArc* arc = roadJobDangleArc(node);
    const LineString* line = arc != nullptr ? arc->getLineString() : nullptr;
    if (line == nullptr || line->getPointsCount() < 2)
        return node != nullptr ? node->getPoint() : Point();
    const std::uint64_t n = line->getPointsCount();
    // The road may have been drawn towards the dangling end or away from it, so the vertices are
    // counted from whichever end the node is.
    const bool atEnd = arc->getEndNode() == node;
    // Vertices counted from the dangling end: 0 the end, 1 and 2 before it.
    auto vertex = [&](std::uint64_t k) -> const Point& { return line->getPoint(atEnd ? n - 1 - k : k); };
    // Distance with false as its last argument gives the squared distance, so all limits here are
    // squared too, and the factor 4 means twice the length.
    const double last = Point::Distance(vertex(1), vertex(0), false);
    // A short last stretch, often a small hook, says little about the direction, so it is passed
    // over when the stretch before it is more than twice as long. With linkLength 10 and a last
    // stretch of 3, a stretch of 7 before it gives vertex 2 (49 > 36), while one of 5 gives vertex
    // 1 (25 < 36). The test on n keeps vertex(2) inside the line.
    if (n > 2 && last < linkLength * linkLength && Point::Distance(vertex(2), vertex(1), false) > 4 * last)
        return vertex(2);
    return vertex(1);
}

// Works in rounds on the shared topology: each round lets every dangling node inside the building
// propose a partner, picks at most one link per group of connected proposals and inserts the links
// as arcs. Inserting changes which nodes dangle, so the next round starts from a fresh look at the
// nodes.
void DataPipeLinkBuilding::linkRoad(Topology& topology, const Geometry* building, double linkLength,
                                    double linkAngleEpsilon)
{
    if (building == nullptr || linkLength <= 0)
        return;
    // Prepared once, because the same building is tested against many nodes in every round.
    std::unique_ptr<GeosBridge::PreparedGeometry, RoadJobPreparedRelease> prepared(
        GeosBridge::GeometryPreparedAlgo::create(building));
    if (prepared == nullptr)
        return;
    const double fuzzy = topology.getFuzzyTolerance();
    const double squaredLength = linkLength * linkLength;
    int repeats = 0;
    std::size_t previousCount = 0;
    bool first = true;
    for (;;) {
        // 1. Proposals, node by node; ties to the node met first.
        std::vector<RoadJobProposal> proposals;
        for (std::size_t i = 0; i < topology.getTopoNodesSize(); ++i) {
            TopoNode* b = topology.getTopoNode(i);
            TopoArc* bArc = roadJobDangleArc(b);
            if (bArc == nullptr || !roadJobContains(prepared.get(), b->getPoint()))
                continue;
            const Point& bp = b->getPoint();
            // The search box reaches linkLength to each side, so its corners lie farther off than
            // that. The squared distance below removes those nodes.
            Algorithm::AlgorithmVectorT<TopoNode*> found = topology.searchTopoNodes(
                Geometries::Envelope(bp.getX() - linkLength, bp.getY() - linkLength, bp.getX() + linkLength,
                                     bp.getY() + linkLength));
            // The search finds b itself, so a single hit means there is no neighbour.
            if (found.size() <= 1)
                continue;
            // The order by serial makes the choice repeatable: only a strictly smaller distance
            // replaces the best, so of two partners equally far away the one with the lower serial
            // stays.
            std::sort(found.begin(), found.end(),
                      [](const TopoNode* x, const TopoNode* y) { return x->getSerial() < y->getSerial(); });
            RoadJobProposal best{b, nullptr, 0};
            for (TopoNode* c : found) {
                TopoArc* cArc = c != b ? roadJobDangleArc(c) : nullptr;
                // When cArc equals bArc, the two nodes are the ends of one free-standing road,
                // which must not be joined to itself.
                if (cArc == nullptr || cArc == bArc || !roadJobContains(prepared.get(), c->getPoint()))
                    continue;
                const double d = Point::Distance(bp, c->getPoint(), false);
                // Roads that leave the same far node would form a loop when joined, and roads with
                // different name IDs are different roads.
                if (d > squaredLength || roadJobFarEnd(bArc, b) == roadJobFarEnd(cArc, c)
                    || bArc->getNameID() != cArc->getNameID())
                    continue;
                // Both roads must point at each other: a road that merely passes its end near the
                // side of another fails one of the two calls.
                if (!roadJobStraightOn(b, c, linkLength, linkAngleEpsilon)
                    || !roadJobStraightOn(c, b, linkLength, linkAngleEpsilon))
                    continue;
                if (best.to == nullptr || d < best.squaredDistance)
                    best = {b, c, d};
            }
            if (best.to != nullptr)
                proposals.push_back(best);
        }
        if (proposals.empty())
            break;

        // 3. Link groups: nodes joined through proposals.
        std::map<std::uint64_t, std::uint64_t> parent;
        std::map<std::uint64_t, TopoNode*> nodes;
        for (const RoadJobProposal& p : proposals)
            for (TopoNode* node : {p.from, p.to}) {
                parent.emplace(node->getSerial(), node->getSerial());
                nodes.emplace(node->getSerial(), node);
            }
        // Hangs the root of one end under the root of the other. Proposals 1 to 2 and 2 to 3 thus
        // end up in one group of three, though 1 and 3 never proposed each other.
        for (const RoadJobProposal& p : proposals)
            parent[roadJobRoot(parent, p.from->getSerial())] = roadJobRoot(parent, p.to->getSerial());
        std::map<std::uint64_t, std::vector<TopoNode*>> groups;
        // The nodes are walked by rising serial, so the members of a group, and with them the
        // choice of p and q, do not depend on the order of the proposals.
        for (const auto& node : nodes)
            groups[roadJobRoot(parent, node.first)].push_back(node.second);

        // 4. One link per group.
        std::vector<std::pair<TopoNode*, TopoNode*>> links;
        for (const auto& group : groups) {
            const std::vector<TopoNode*>& members = group.second;
            if (members.size() < 2)
                continue;
            TopoNode* p = nullptr;
            TopoNode* q = nullptr;
            // A group of two holds exactly one proposed pair, so no choice is needed.
            if (members.size() == 2) {
                p = members[0];
                q = members[1];
            } else {
                // Both ends of a proposal are in the same group, so looking for its from node is
                // enough to collect the group's proposals.
                std::vector<const RoadJobProposal*> own;
                for (const RoadJobProposal& proposal : proposals)
                    if (std::find(members.begin(), members.end(), proposal.from) != members.end())
                        own.push_back(&proposal);
                std::stable_sort(own.begin(), own.end(), [](const RoadJobProposal* x, const RoadJobProposal* y) {
                    return x->squaredDistance < y->squaredDistance;
                });
                TopoNode* s = own.front()->from;
                const double m = own.front()->squaredDistance;
                // The shortest proposal sets the start s and the squared distance m, and the
                // partner is looked up again among the members at that distance from s. With 1 to
                // 2 at 9 and 3 to 2 at 16, s is 1 and m is 9, so 2 is taken and 3 waits for a
                // later round.
                std::vector<TopoNode*> near;
                for (TopoNode* u : members)
                    if (u != s && std::fabs(Point::Distance(s->getPoint(), u->getPoint(), false) - m) < fuzzy * fuzzy)
                        near.push_back(u);
                // Two or more members equally near to s leave no clear partner, so the group gets
                // no link in this round.
                if (near.size() != 1)
                    continue;
                p = s;
                q = near.front();
            }
            // The cheap test on the far nodes runs first, before the search and the intersections.
            if (roadJobAllowed(p, q, linkLength) && !roadJobBlocked(topology, p, q))
                links.emplace_back(p, q);
        }

        // 5. The new arcs, each a copy of the longer of the two dangling arcs.
        Algorithm::AlgorithmVectorT<TopoArc*> made;
        for (const auto& link : links) {
            // Neither arc can be null here: both nodes dangled when they were proposed, and the
            // topology has not changed since. Each node is in one group, so it takes part in one
            // link at most per round.
            const TopoArc* a = roadJobDangleArc(link.first);
            const TopoArc* b = roadJobDangleArc(link.second);
            // The clone carries over the attributes of the longer road. At equal length the arc of
            // the first node is used.
            const TopoArc* longer = b->getLineString()->getLength() > a->getLineString()->getLength() ? b : a;
            TopoArc* arc = longer->clone();
            if (arc == nullptr)
                continue;
            Algorithm::TopologyUtil::setTopoNull(arc);
            // The cloned line is replaced by the straight link, and release hands the segment over
            // to the arc.
            arc->setLineString(roadJobSegment(link.first->getPoint(), link.second->getPoint()).release(), true);
            made.push_back(arc);
        }
        // 6. Stop when nothing is made, or the count stands still too long.
        if (made.empty())
            break;
        // The repeats add up over all rounds and are not set back when a round differs. If every
        // round makes one arc, round 2 is the first repeat and round 11 the tenth, so the arcs of
        // round 11 are dropped and ten links stay.
        if (!first && made.size() == previousCount && ++repeats >= kRoadJobRepeatLimit) {
            // These arcs have not been inserted, so the topology does not know them and they must
            // be destroyed here.
            for (TopoArc*& arc : made)
                TopoArc::destroyArc(arc);
            break;
        }
        first = false;
        previousCount = made.size();
        // 7. Insert and go round again.
        Algorithm::TopoUpdateInfo info = topology.updateInsertArc(made, false, 0.2);
        topology.updateArcPostProcess(info);
    }
    // Runs once per building after its last round, even when no link was made, but not after the
    // early returns above.
    topology.dealPsudoNode();
}

bool DataPipeLinkBuilding::buildTopology(
    const std::vector<std::pair<DataStore*, StoreCoreVectorT<int>>>& filters)
{
    // Without filters nothing is built, and a topology from an earlier call stays as it is.
    if (filters.empty())
        return true;
    if (m_topology == nullptr)
        m_topology.reset(OverlayOps::DataSpatialCheck::create());
    if (m_topology == nullptr)
        return LastError::fail(kRoadJobSubject, "no memory for the road topology");
    // The object is kept between calls, so the stores and arcs of the last run are cleared before
    // new ones are added.
    m_topology->clearDataStores();
    m_topology->clearTopology(false);
    m_topology->setFuzzyTolerance(m_fuzzyTolerance);
    m_topology->setIntersectionEpsilon(m_intersectionEpsilon);
    m_topology->setRedundancyVertexTolerance(m_redundancyVertexTolerance);
    m_topology->setDistinguishLayerIDOfNameID(false);
    m_topology->setVoidNameIDNegativeOne(true);
    // All road layers are added, not only the filtered ones, and in their own order: processRoad
    // uses the layer ID of an arc as an index into the road and result layers.
    for (DataStore* store : m_layers.lineLayers())
        m_topology->addOriginDataStore(store);
    for (const auto& filter : filters)
        m_topology->addOriginDataStoreFilter(filter.first, filter.second);
    // linkRoad joins only arcs with equal name IDs, so these fields have a say in which roads may
    // be linked.
    for (const std::string& name : m_nameFields)
        m_topology->addNameFields(name.c_str());
    if (!m_topology->buildTopology(nullptr, false))
        return LastError::fail(kRoadJobSubject, LastError::has() ? LastError::text()
                                                                 : std::string("the roads cannot be read"));
    return true;
}

// Collects the roads that buildings touch, links them on one topology, writes its arcs to the
// result layers and then copies the remaining roads. Road layer j always belongs to result layer
// j, hence the check on equal sizes.
bool DataPipeLinkBuilding::processRoad()
{
    const LinkBuildingLayers::StoreList& roads = m_layers.lineLayers();
    StoreCoreVectorT<DataStore*>& results = m_layers.resultLayers();
    if (roads.empty())
        return LastError::fail(kRoadJobSubject, "no road layer was given");
    if (m_layers.buildingLayers().empty())
        return LastError::fail(kRoadJobSubject, "no building layer was given");
    if (results.size() != roads.size())
        return LastError::fail(kRoadJobSubject, "the result layers do not pair with the road layers");

    // The roads every building touches, and the buildings that touch any.
    std::vector<std::set<int>> touched(roads.size());
    std::vector<std::unique_ptr<Geometry, Geometries::GeometryDestroyer>> buildings;
    for (DataStore* layer : m_layers.buildingLayers()) {
        StoreCoreVectorT<StoreCore::Feature*> features;
        StoreTools::DataStoreRead reader;
        reader.setDataStore(layer);
        reader.resetReading(false);
        StoreCoreVectorT<int> ids;
        while (reader.getNextBlock(ids, features))
            for (StoreCore::Feature* feature : features) {
                const Geometry* building = feature != nullptr ? feature->GetGeometry() : nullptr;
                if (building == nullptr)
                    continue;
                bool any = false;
                for (std::size_t j = 0; j < roads.size(); ++j) {
                    if (roads[j] == nullptr)
                        continue;
                    for (int fid : OverlayOps::DataOverlayStatics::spatialIntersectLengthFilter(roads[j], building,
                                                                                                  m_lengthRatio, false)) {
                        touched[j].insert(fid);
                        any = true;
                    }
                }
                // The building is cloned because its geometry belongs to the feature, while the
                // linking needs it after the reading is over.
                if (any)
                    buildings.emplace_back(building->clone());
            }
    }

    // One topology of every touched road; each building's links in turn.
    std::vector<std::pair<DataStore*, StoreCoreVectorT<int>>> filters;
    // The original features by road layer index and feature ID, kept as patterns for the written
    // copies and released when the function returns.
    std::map<std::pair<int, int>, std::unique_ptr<StoreCore::Feature, RoadJobFeatureRelease>> features;
    for (std::size_t j = 0; j < roads.size(); ++j) {
        if (roads[j] == nullptr || touched[j].empty())
            continue;
        StoreCoreVectorT<int> fids;
        for (int fid : touched[j])
            fids.push_back(fid);
        for (int fid : fids)
            if (StoreCore::Feature* feature = roads[j]->GetFeature(fid))
                features[std::make_pair(static_cast<int>(j), fid)].reset(feature);
        filters.emplace_back(roads[j], fids);
    }
    DataOperatorFrame writing;
    if (!filters.empty()) {
        if (!buildTopology(filters))
            return false;
        Topology* topology = m_topology->getTopology();
        if (topology != nullptr) {
            // The buildings share the topology, so a link made in one building is already an arc
            // when the next one is handled.
            for (const auto& building : buildings)
                linkRoad(*topology, building.get(), m_linkLengthEpsilon, m_linkAngleEpsilon);
            // Every arc of a road written as a copy of its feature.
            std::map<int, StoreCoreVectorT<StoreCore::Feature*>> byLayer;
            for (std::size_t a = 0; a < topology->getTopoArcs().size(); ++a) {
                const TopoArc* arc = topology->getTopoArcs()[a];
                if (arc == nullptr || arc->getLineString() == nullptr)
                    continue;
                // The arc finds its road through layer ID and feature ID. A road that was split
                // into three arcs is written as three features with the same pattern.
                const auto found = features.find(std::make_pair(arc->getLayerID(), arc->getID()));
                if (found == features.end() || arc->getLayerID() < 0
                    || static_cast<std::size_t>(arc->getLayerID()) >= results.size())
                    continue;
                StoreCore::Feature* copy = outputCopyOf(*found->second, results[arc->getLayerID()]);
                if (copy == nullptr)
                    continue;
                // The topology keeps its own line, so the feature is given a clone.
                copy->SetGeometry(arc->getLineString()->clone(), true);
                byLayer[arc->getLayerID()].push_back(copy);
            }
            for (auto& layer : byLayer) {
                writing.beginWrite(results[layer.first]);
                if (!insertAndRelease(results[layer.first], layer.second)) {
                    // The layers not yet written still hold their copies, which nobody else would
                    // release. The loop also passes the layers already handled, so
                    // insertAndRelease must leave no pointer to a released feature in its list.
                    for (auto& rest : byLayer)
                        for (StoreCore::Feature*& feature : rest.second)
                            StoreCore::Feature::DestroyFeature(feature);
                    return false;
                }
            }
        }
    }

    // Roads no building touched, copied as they are.
    for (std::size_t i = 0; i < roads.size(); ++i) {
        if (roads[i] == nullptr || results[i] == nullptr)
            continue;
        StoreCoreVectorT<int> rest;
        // Touched roads were written from the topology, and copying them here too would double
        // them. With IDs 1 to 5 and 2 and 4 touched, 1, 3 and 5 are copied.
        for (int fid : roads[i]->CriteriaQuery(nullptr, nullptr, StoreCore::SpatialOperations_Intersects))
            if (touched[i].count(fid) == 0)
                rest.push_back(fid);
        if (!rest.empty() && !StoreTools::DataStoreSetup::convertDataStore(roads[i], rest, results[i], 2048))
            return LastError::fail(kRoadJobSubject, LastError::has() ? LastError::text()
                                                                     : std::string("the other roads cannot be copied"));
    }
    return true;
}

} // namespace RefineOps
} // namespace Vel
