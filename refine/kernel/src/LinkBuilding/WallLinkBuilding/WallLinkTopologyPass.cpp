// The topology pass of wall linking: one planar topology of the registered
// walls, buildings and attachments, a node at every wall end that meets an
// attachment, and link lines copied from the attachment arcs walked from
// there.

#include <RefineKernel/LinkBuilding/WallLinkBuilding.h>

#include <RefineKernel/TopologyFilter/TopologyArcFilter.h>

#include <Algorithm/geom/GeometryUtil.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyParameters.h>
#include <CartoKernel/line/LineStringDistance.h>
#include <Geometries/Envelope.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/MultiLineString.h>

#include <memory>
#include <set>

namespace Vel {
namespace RefineKernel {

using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Algorithm::Topology;
using Geometries::Point;

namespace {

// Every step of the build except the simple nodes.
const std::uint16_t kWallTopologySteps = Algorithm::kStepsArcs | Algorithm::kStepFaces;
const double kWallTopologyDirectionRatio = 16.0;

// The topology comes from its own factory function, so it has to go back through the matching one
// and not through delete.
struct WallTopologyDestroy {
    void operator()(Topology* topology) const { Topology::destroyTopology(topology); }
};
struct WallLineDestroy {
    void operator()(Geometries::LineString* line) const { Geometries::GeometryFactory::destoryGeometry(line); }
};
typedef std::unique_ptr<Geometries::LineString, WallLineDestroy> WallLinePtr;

// node belongs to the topology and line to the list of wall lines in process2, so a record is of
// use only while both live. pair holds the feature id first and the layer id second.
struct WallEndRecord {
    TopoNode* node;
    const Geometries::LineString* line;
    bool atStart;
    WallLinkBuilding::FeaturePair pair;
};

// The wall's line: its only line part, or the first of several.
WallLinePtr wallTopologyLine(const Geometries::Geometry* wall)
{
    // The geometry handed back is owned here: it is either passed on to the result or destroyed
    // below. An empty result means the wall has no line.
    Geometries::Geometry* pure = Algorithm::GeometryUtil::getPureGeometry(wall, Geometries::GeometryType_LineString);
    if (pure == nullptr)
        return WallLinePtr();
    if (pure->getGeometryType() == Geometries::GeometryType_LineString)
        return WallLinePtr(static_cast<Geometries::LineString*>(pure));
    WallLinePtr first;
    Geometries::GeoVectorT<const Geometries::LineString*> parts;
    Algorithm::GeometryUtil::getLineString(static_cast<const Geometries::Geometry*>(pure), parts);
    // The part is cloned because the geometry it was taken from is destroyed before the return.
    if (!parts.empty() && parts[0] != nullptr)
        first.reset(static_cast<Geometries::LineString*>(parts[0]->clone()));
    Geometries::GeometryFactory::destoryGeometry(pure);
    return first;
}

// The square orders distances just as the distance itself does, so no root is needed to find the
// nearest.
double wallTopologySquared(const Point& a, const Point& b)
{
    const double dx = a.getX() - b.getX();
    const double dy = a.getY() - b.getY();
    return dx * dx + dy * dy;
}

} // namespace

// Finds the node a wall end may be linked from, or null. The node must meet an attachment, must
// not meet a building, and must not have been given to an earlier wall end.
TopoNode* WallLinkBuilding::calcExtendTopoNode(const Point& point, Topology& topology,
                                               const NodeSet& usedNodes) const
{
    // The box starts as the bare point and grows by the tolerance to each side, as the build may
    // have moved the node slightly off the wall's end. Only the first node found is looked at.
    Geometries::Envelope box(point.getX(), point.getY(), point.getX(), point.getY());
    box.expandBy(m_fuzzyTolerance, m_fuzzyTolerance);
    const Algorithm::AlgorithmVectorT<TopoNode*> found = topology.searchTopoNodes(box);
    if (found.empty() || found[0] == nullptr)
        return nullptr;
    TopoNode* node = found[0];
    // A node with a single spoke has nothing but the wall's own arc, so no attachment can start
    // there.
    if (usedNodes.count(node) != 0 || node->getArcSpokeSize() < 2)
        return nullptr;
    int attachments = 0;
    for (const TopoArc* spoke : node->getArcSpokes()) {
        if (spoke == nullptr)
            continue;
        // A wall end that already meets a building gets no link.
        if (m_input.isBuildingLayer(spoke->getLayerID()))
            return nullptr;
        const Algorithm::AlgorithmVectorT<int>& common = spoke->getCommonFIDs();
        if (!common.empty()) {
            // An arc a wall shares with another feature.
            if (m_input.isWallLayer(spoke->getLayerID()))
                return nullptr;
            for (std::size_t i = 0; i + 1 < common.size(); i += 2)
                if (m_input.isWallLayer(common[i]))
                    return nullptr;
        }
        if (m_input.isAttachmentLayer(spoke->getLayerID()))
            ++attachments;
    }
    return attachments > 0 ? node : nullptr;
}

// Thins out the link arcs attachment by attachment, giving up at most one arc for each. It has to
// run after both walks have filled linkArcs and before the lines are copied from it.
void WallLinkBuilding::processSpecialAttachArcs(Topology& topology, const FeaturePairList& attachments,
                                                LinkArcMap& linkArcs) const
{
    // The keys are copied first, so every attachment is judged by the links as the walks left
    // them, whatever has been erased for the attachments before it.
    std::set<const TopoArc*> entryKeys;
    for (const auto& entry : linkArcs)
        entryKeys.insert(entry.first);
    const TopologyArcFilter::TopoArcVector& all = topology.getTopoArcs();
    auto hasSpokeOf = [](const TopoNode* node, const std::set<int>& layers) {
        for (const TopoArc* spoke : node->getArcSpokes())
            if (spoke != nullptr && layers.count(spoke->getLayerID()) != 0)
                return true;
        return false;
    };
    for (const FeaturePair& attachment : attachments) {
        TopologyArcFilter::TopoArcVector arcs;
        TopologyArcFilter::filterTopoArcs(all, attachment.first, attachment.second, arcs, true);
        // The set drops repeated arcs, which the counts below rely on, and orders by serial
        // instead of by address, so the arc erased first does not depend on where the arcs lie in
        // memory.
        const std::set<TopoArc*, Algorithm::TopoSerialLess> own(arcs.begin(), arcs.end());
        std::vector<TopoArc*> rest;
        for (TopoArc* arc : own)
            if (entryKeys.count(arc) == 0)
                rest.push_back(arc);
        // Exactly one arc of the attachment is a link, as with 5 arcs of which 4 are left over:
        // there is nothing to thin out.
        if (rest.size() + 1 == own.size())
            continue;
        std::vector<TopoArc*> open;
        for (TopoArc* arc : rest)
            if (arc->getStartNode() != arc->getEndNode())
                open.push_back(arc);
        // No arc with two different end nodes is left over. If the links take all arcs of an
        // attachment, with lengths 3, 4, 3 and 9, the 9 is given up and the other three stay, so
        // the links do not run round the whole outline. If the longest is not a link, the erase
        // does nothing.
        if (open.empty()) {
            TopoArc* longest = nullptr;
            double longestLength = 0;
            for (TopoArc* arc : arcs) {
                const double length = arc->getLineString()->getLength();
                if (longest == nullptr || length > longestLength) {
                    longest = arc;
                    longestLength = length;
                }
            }
            if (longest != nullptr)
                linkArcs.erase(longest);
            continue;
        }
        // One open arc left over that belongs to this attachment alone is enough to leave its
        // links as they are.
        bool unshared = false;
        for (const TopoArc* arc : open)
            if (arc->getCommonFIDs().empty())
                unshared = true;
        if (unshared)
            continue;
        for (TopoArc* arc : own) {
            if (entryKeys.count(arc) == 0)
                continue;
            const TopoNode* from = arc->getStartNode();
            const TopoNode* to = arc->getEndNode();
            if (from == nullptr || to == nullptr)
                continue;
            // Only a link arc that touches no building at either end may go, since an arc at a
            // building is where the link arrives. The first such arc in serial order is erased and
            // the search stops.
            if (!hasSpokeOf(from, m_input.getBuildingLayerIDs()) && !hasSpokeOf(to, m_input.getBuildingLayerIDs())
                && hasSpokeOf(from, m_input.getAttachmentLayerIDs())
                && hasSpokeOf(to, m_input.getAttachmentLayerIDs())) {
                linkArcs.erase(arc);
                break;
            }
        }
    }
}

// Returns false when there is nothing to work on or a wall has no line. These returns all come
// before the first result is added, so a false leaves no partial links behind.
bool WallLinkBuilding::process2()
{
    if (m_input.getWallLayerIDs().empty() || m_input.getBuildingLayerIDs().empty()
        || m_input.getAttachmentLayerIDs().empty())
        return false;
    std::unique_ptr<Topology, WallTopologyDestroy> topology(Topology::createTopology());
    topology->setFuzzyTolerance(m_fuzzyTolerance);
    topology->setIntersectionEpsilon(m_intersectionEpsilon);
    topology->setRedundancyVertexTolerance(m_redundancyVertexTolerance);

    // The geometries with a neighbour list, in registration order.
    LinkGeometryList grouped;
    LinkGeometryList walls;
    FeaturePairList attachments;
    std::size_t buildings = 0;
    for (const LinkGeometryEntry& entry : m_input.getGeometries()) {
        // A geometry without a neighbour list takes no part: it is neither in the topology nor a
        // target for the straight links at the end.
        if (entry.geometry == nullptr || m_input.getNeighbours(entry.geometry) == nullptr)
            continue;
        grouped.push_back(entry);
        topology->addGeometry(entry.geometry, entry.featureId, entry.layerId, 0, -1);
        if (m_input.isWallLayer(entry.layerId))
            walls.push_back(entry);
        else if (m_input.isBuildingLayer(entry.layerId))
            ++buildings;
        else if (m_input.isAttachmentLayer(entry.layerId))
            attachments.emplace_back(entry.featureId, entry.layerId);
    }
    // A link needs all three kinds, so the costly build is skipped when one has no member.
    if (walls.empty() || buildings == 0 || attachments.empty())
        return false;
    topology->dealNodeArcTopology(kWallTopologySteps);

    std::vector<WallLinePtr> wallLines;
    NodeSet usedNodes;
    std::vector<WallEndRecord> records;
    for (const LinkGeometryEntry& wall : walls) {
        WallLinePtr line = wallTopologyLine(wall.geometry);
        if (line == nullptr || line->getPointsCount() == 0)
            return false;
        const std::size_t n = line->getPointsCount();
        // On a closed wall both ends fall on the same node, and the second is refused because the
        // first has been entered in usedNodes by then.
        for (int end = 0; end < 2; ++end) {
            TopoNode* node = calcExtendTopoNode(line->getPoint(end == 0 ? 0 : n - 1), *topology, usedNodes);
            if (node == nullptr)
                continue;
            usedNodes.insert(node);
            records.push_back(WallEndRecord{node, line.get(), end == 0, FeaturePair(wall.featureId, wall.layerId)});
        }
        // Moving the owner into the list does not move the line itself, so the pointer kept in the
        // record stays valid.
        wallLines.push_back(std::move(line));
    }

    // emplace keeps the first entry of a key: an arc walked from two wall ends is stored once,
    // under the wall that reached it first.
    LinkArcMap linkArcs;
    NodePathMap nodePaths;
    for (const WallEndRecord& record : records) {
        ArcList path;
        searchPath(record.node, record.line, record.atStart, kWallTopologyDirectionRatio, path);
        for (TopoArc* arc : path)
            linkArcs.emplace(arc, record.pair);
        // Only the first arc of the path is noted. All records finish this walk before the second
        // one starts, because searchPath2 is given the first arcs of every wall end and not just
        // its own.
        if (!path.empty())
            nodePaths[record.node].push_back(path.front());
    }
    NodeSet linkedNodes;
    for (const WallEndRecord& record : records) {
        ArcList path;
        const bool linked = searchPath2(record.node, record.pair, record.atStart, nodePaths, path);
        for (TopoArc* arc : path)
            linkArcs.emplace(arc, record.pair);
        if (linked)
            linkedNodes.insert(record.node);
    }
    processSpecialAttachArcs(*topology, attachments, linkArcs);
    // The lines are cloned because the arcs go with the topology when this method returns.
    for (const auto& entry : linkArcs)
        addResult(static_cast<Geometries::LineString*>(entry.first->getLineString()->clone()), entry.second);

    // What is left are wall ends that neither walk could link.
    for (const WallEndRecord& record : records) {
        if (linkedNodes.count(record.node) != 0 || nodePaths.count(record.node) != 0)
            continue;
        // This bit chooses the fallback. When it is clear, the shortest route through attachment
        // arcs is copied, and an empty path adds nothing. When it is set, a straight line is drawn
        // to the nearest building.
        if ((m_processMode & 0x8) == 0) {
            ArcList path;
            searchPath3(record.node, path);
            for (const TopoArc* arc : path)
                addResult(static_cast<Geometries::LineString*>(arc->getLineString()->clone()), record.pair);
            continue;
        }
        // The link starts at the node and not at the wall's own end point, which can differ by up
        // to the tolerance.
        const Point end = record.node->getPoint();
        bool found = false;
        bool touches = false;
        double best = 0;
        Point link;
        for (const LinkGeometryEntry& entry : grouped) {
            if (!m_input.isBuildingLayer(entry.layerId))
                continue;
            Point nearest;
            if (!CartoKernel::LineStringDistance::cacGeoNearestPoint(end, entry.geometry, nearest, false))
                continue;
            // A building within the tolerance already touches the end, so no link is drawn. This
            // needs its own flag, as found may have been set by a building farther off.
            if (Point::Equal(nearest, end, m_fuzzyTolerance)) {
                touches = true;
                break;
            }
            const double distance = wallTopologySquared(end, nearest);
            // On equal distances the building registered first stays.
            if (!found || distance < best) {
                found = true;
                best = distance;
                link = nearest;
            }
        }
        if (found && !touches) {
            LinkGeometryEntry wall;
            wall.featureId = record.pair.first;
            wall.layerId = record.pair.second;
            addLinkLine(end, link, wall);
        }
    }
    return true;
}

} // namespace RefineKernel
} // namespace Vel
