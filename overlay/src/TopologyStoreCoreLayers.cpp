// Writing a topology into its layers and reading it back: entity records,
// list encodings and the checks that keep a stored topology whole.

#include <OverlayOps/TopologyStoreCore.h>
#include <OverlayOps/TopologyStoreFormat.h>

#include "TopologyStoreLayers.h"

#include <Algorithm/topology/IslandPolygon.h>
#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/SimpleTopoNode.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>

#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>

#include <StoreCore/Connection.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/Field.h>
#include <StoreCore/LastError.h>
#include <StoreCore/Notes.h>
#include <StoreCore/Variant.h>
#include <StoreCore/WriteFailures.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <exception>
#include <functional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace Vel {
namespace OverlayOps {

using Algorithm::IslandPolygon;
using Algorithm::NetPolygon;
using Algorithm::SimpleTopoNode;
using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Algorithm::Topology;
using Geometries::Geometry;
using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::FeatureSchema;
using StoreCore::Variant;
using StoreLayers::IdSpan;
using StoreLayers::LayerReader;
using StoreLayers::LayerWriter;
using StoreLayers::PositionMap;
using StoreLayers::asPoint;
using StoreLayers::failureText;
using StoreLayers::idListTextLength;
using StoreLayers::writeLayer;

namespace {

// ---- Records ---------------------------------------------------------------------------------

struct NodeRecord {
    const TopoNode* node = nullptr;
    std::vector<int> arcs;
};

struct ArcRecord {
    const TopoArc* arc = nullptr;
    int startNode = -1, endNode = -1, leftPolygon = -1, rightPolygon = -1;
    int layerId = -1, featureId = -1, nameId = -1;
    std::uint64_t attribute = 0;
    // Filled by the reader; the writer takes the lists from the arc.
    std::vector<int> commonFIDs, linkFIDs, sharedNameIDs;
};

struct IslandRecord {
    const IslandPolygon* island = nullptr;
    int outerPolygon = -1;
    std::vector<int> arcs;
};

struct NetPolygonRecord {
    const NetPolygon* polygon = nullptr;
    std::vector<int> arcs, islands;
};

struct SimpleNodeRecord {
    const SimpleTopoNode* node = nullptr;
    int relateArc = -1, relatePolygon = -1, layerId = -1, id = -1;
    // Filled by the reader; the writer takes the list from the node.
    std::vector<int> commonFIDs;
};

struct TopologyRecords {
    std::vector<NodeRecord> nodes;
    std::vector<ArcRecord> arcs;
    std::vector<IslandRecord> islands;
    std::vector<NetPolygonRecord> netPolygons;
    std::vector<SimpleNodeRecord> simpleNodes;
};


template <class T>
int positionOf(const PositionMap<T>& positions, const T* entity, int absent)
{
    return positions.find(entity, absent);
}

bool hasArea(const Algorithm::TopoPolygon* polygon)
{
    const Geometries::Polygon* shape = polygon->getPolygon();
    return shape != nullptr && shape->getAera() != 0.0;
}

// Runs work(i) for every i below count, on this thread and up to three
// more, each taking the next block of positions as it finishes one; all on
// this thread where the work is small or no thread can be had. Each work(i)
// must touch only what belongs to position i.
template <class Work>
void forEachPosition(std::size_t count, const Work& work)
{
    constexpr std::size_t kBlock = 64;
    const unsigned cores = std::thread::hardware_concurrency();
    const std::size_t helpers = std::min<std::size_t>({3, cores > 1 ? cores - 1 : 0, count / (4 * kBlock)});
    std::atomic<std::size_t> next{0};
    auto run = [&]() {
        for (std::size_t from = next.fetch_add(kBlock); from < count; from = next.fetch_add(kBlock)) {
            const std::size_t to = std::min(count, from + kBlock);
            for (std::size_t i = from; i < to; ++i)
                work(i);
        }
    };
    std::vector<std::thread> threads;
    threads.reserve(helpers);
    for (std::size_t k = 0; k < helpers; ++k) {
        try {
            threads.emplace_back(run);
        } catch (const std::system_error&) {
            break;
        }
    }
    run();
    for (std::thread& thread : threads)
        thread.join();
}

// Builds the polygon of every face and island from its arcs at once, on
// several threads (each polygon reads only its own arcs' lines and keeps
// what it builds), and tells which have an area: faces first, then islands,
// in the topology's order.
std::vector<char> buildPolygons(Topology& topology)
{
    const Algorithm::AlgorithmVectorT<NetPolygon*>& faces = topology.getNetPolygons();
    const Algorithm::AlgorithmVectorT<IslandPolygon*>& islands = topology.getIslandPolygons();
    std::vector<char> withArea(faces.size() + islands.size(), 0);
    forEachPosition(withArea.size(), [&](std::size_t i) {
        const Algorithm::TopoPolygon* polygon =
            i < faces.size() ? static_cast<const Algorithm::TopoPolygon*>(faces[i]) : islands[i - faces.size()];
        withArea[i] = hasArea(polygon) ? 1 : 0;
    });
    return withArea;
}

// ---- Building the records of a topology ------------------------------------------------------

TopologyRecords buildRecords(Topology& topology, bool exportZeroPolygon)
{
    const std::vector<char> withArea = buildPolygons(topology);
    const Algorithm::AlgorithmVectorT<TopoNode*>& nodes = topology.getTopoNodes();
    const Algorithm::AlgorithmVectorT<TopoArc*>& arcs = topology.getTopoArcs();
    const Algorithm::AlgorithmVectorT<NetPolygon*>& faces = topology.getNetPolygons();
    const Algorithm::AlgorithmVectorT<IslandPolygon*>& islands = topology.getIslandPolygons();
    const std::size_t faceCount = faces.size();
    TopologyRecords records;
    PositionMap<TopoNode> nodePositions(topology.getTopoNodesSize());
    PositionMap<TopoArc> arcPositions(topology.getTopoArcsSize());
    PositionMap<NetPolygon> netPositions(topology.getNetPolygonsSize());
    PositionMap<IslandPolygon> islandPositions(topology.getIslandPolygonsSize());

    // Every position first: the records below are then made side by side,
    // each reading the topology and writing only its own record.
    for (std::size_t i = 0; i < nodes.size(); ++i)
        nodePositions.insert(nodes[i], static_cast<int>(i));
    for (std::size_t i = 0; i < arcs.size(); ++i)
        arcPositions.insert(arcs[i], static_cast<int>(i));
    std::vector<const NetPolygon*> netPolygons;
    netPolygons.reserve(faceCount);
    for (std::size_t i = 0; i < faceCount; ++i) {
        if (exportZeroPolygon || withArea[i] != 0) {
            netPositions.insert(faces[i], static_cast<int>(netPolygons.size()));
            netPolygons.push_back(faces[i]);
        }
    }
    std::vector<const IslandPolygon*> keptIslands;
    keptIslands.reserve(islands.size());
    for (std::size_t i = 0; i < islands.size(); ++i) {
        if (exportZeroPolygon || withArea[faceCount + i] != 0) {
            islandPositions.insert(islands[i], static_cast<int>(keptIslands.size()));
            keptIslands.push_back(islands[i]);
        }
    }
    records.nodes.resize(nodes.size());
    records.arcs.resize(arcs.size());
    records.islands.resize(keptIslands.size());
    records.netPolygons.resize(netPolygons.size());

    // A node's slot holds the position of the arc of its spoke for the
    // first spokes of that arc, as many as the arc has ends at the node (an
    // arc starting and ending at one node fills two), else -1: what filling
    // the first empty slot of each end's node, arc after arc, leaves.
    auto nodeRecord = [&](std::size_t i) {
        const TopoNode* node = nodes[i];
        NodeRecord& record = records.nodes[i];
        record.node = node;
        const Algorithm::AlgorithmVectorT<TopoArc*>& spokes = node->getArcSpokes();
        record.arcs.assign(spokes.size(), -1);
        for (std::size_t k = 0; k < spokes.size(); ++k) {
            const TopoArc* arc = spokes[k];
            if (arc == nullptr)
                continue;
            const long ends = (arc->getStartNode() == node ? 1 : 0) + (arc->getEndNode() == node ? 1 : 0);
            if (ends == 0 || std::count(spokes.begin(), spokes.begin() + static_cast<std::ptrdiff_t>(k), arc) >= ends)
                continue;
            record.arcs[k] = positionOf(arcPositions, arc, -1);
        }
    };
    auto arcRecord = [&](std::size_t i) {
        const TopoArc* arc = arcs[i];
        ArcRecord& record = records.arcs[i];
        record.arc = arc;
        record.startNode = positionOf(nodePositions, static_cast<const TopoNode*>(arc->getStartNode()), -1);
        record.endNode = positionOf(nodePositions, static_cast<const TopoNode*>(arc->getEndNode()), -1);
        record.leftPolygon = positionOf(netPositions, static_cast<const NetPolygon*>(arc->getLeftPolygon()), -2);
        record.rightPolygon = positionOf(netPositions, static_cast<const NetPolygon*>(arc->getRightPolygon()), -2);
        record.layerId = arc->getLayerID();
        record.featureId = arc->getID();
        record.nameId = arc->getNameID();
        record.attribute = arc->getAttribute();
    };
    auto arcList = [&](const Algorithm::TopoPolygon* polygon, std::vector<int>& list) {
        list.reserve(polygon->getArcsSize());
        for (TopoArc* arc : polygon->getTopoArcs()) {
            const int position = positionOf(arcPositions, static_cast<const TopoArc*>(arc), -1);
            if (position >= 0)
                list.push_back(position);
        }
    };
    auto islandRecord = [&](std::size_t i) {
        IslandRecord& record = records.islands[i];
        record.island = keptIslands[i];
        arcList(keptIslands[i], record.arcs);
    };
    auto faceRecord = [&](std::size_t i) {
        NetPolygonRecord& record = records.netPolygons[i];
        record.polygon = netPolygons[i];
        arcList(netPolygons[i], record.arcs);
        for (IslandPolygon* island : netPolygons[i]->getIslandPolygons()) {
            const int islandPosition = positionOf(islandPositions, static_cast<const IslandPolygon*>(island), -1);
            if (islandPosition >= 0)
                record.islands.push_back(islandPosition);
        }
    };
    const std::size_t arcsFrom = nodes.size();
    const std::size_t islandsFrom = arcsFrom + arcs.size();
    const std::size_t facesFrom = islandsFrom + keptIslands.size();
    forEachPosition(facesFrom + netPolygons.size(), [&](std::size_t i) {
        if (i < arcsFrom)
            nodeRecord(i);
        else if (i < islandsFrom)
            arcRecord(i - arcsFrom);
        else if (i < facesFrom)
            islandRecord(i - islandsFrom);
        else
            faceRecord(i - facesFrom);
    });
    // An island listed by several faces has the last of them as its outer
    // face.
    for (std::size_t i = 0; i < records.netPolygons.size(); ++i) {
        for (int islandPosition : records.netPolygons[i].islands)
            records.islands[static_cast<std::size_t>(islandPosition)].outerPolygon = static_cast<int>(i);
    }

    records.simpleNodes.reserve(topology.getSimpleTopoNodesSize());
    for (SimpleTopoNode* node : topology.getSimpleTopoNodes()) {
        SimpleNodeRecord record;
        record.node = node;
        record.relateArc = positionOf(arcPositions, static_cast<const TopoArc*>(node->getRelateArc()), -2);
        record.relatePolygon =
            positionOf(netPositions, static_cast<const NetPolygon*>(node->getRelatePolygon()), -2);
        record.layerId = node->getLayerID();
        record.id = node->getID();
        records.simpleNodes.push_back(std::move(record));
    }
    return records;
}

// ---- Writing ---------------------------------------------------------------------------------


enum NodeField { N_TopoId, N_ArcList };
enum ArcField { A_TopoId, A_Start, A_End, A_Left, A_Right, A_Layer, A_Feature, A_Common, A_Link, A_Name, A_SharedName, A_Attribute };
enum PolygonField { P_TopoId, P_ArcList, P_IslandList };
enum IslandField { I_TopoId, I_ArcList, I_Outer };
enum SimpleField { S_TopoId, S_Arc, S_Polygon, S_Layer, S_Feature, S_Common };

LayerWriter nodeWriter(DataStore* store) { return LayerWriter(store, {"VL_TOPOID", "VL_ARCLIST"}); }
LayerWriter arcWriter(DataStore* store)
{
    return LayerWriter(store, {"VL_TOPOID", "VL_SNID", "VL_ENID", "VL_LPID", "VL_RPID", "VL_LAYERID", "VL_FEAID",
                               "VL_COMID", "VL_LNKID", "VL_NAMEID", "VL_SNAMEID", "VL_ATTRI"});
}
LayerWriter polygonWriter(DataStore* store) { return LayerWriter(store, {"VL_TOPOID", "VL_ARCLIST", "VL_ISLLIST"}); }
LayerWriter islandWriter(DataStore* store) { return LayerWriter(store, {"VL_TOPOID", "VL_ARCLIST", "VL_IOUTPID"}); }
LayerWriter simpleWriter(DataStore* store)
{
    return LayerWriter(store, {"VL_TOPOID", "VL_ARCID", "VL_PID", "VL_LAYERID", "VL_FEAID", "VL_COMID"});
}

// ---- Reading ---------------------------------------------------------------------------------


// What was read, owned until handed to the topology.
struct ReadEntities {
    std::vector<TopoNode*> nodes;
    std::vector<TopoArc*> arcs;
    std::vector<IslandPolygon*> islands;
    std::vector<NetPolygon*> netPolygons;
    std::vector<SimpleTopoNode*> simpleNodes;
    TopologyRecords records;

    ReadEntities() = default;
    ReadEntities(const ReadEntities&) = delete;
    ReadEntities& operator=(const ReadEntities&) = delete;
    ~ReadEntities()
    {
        for (TopoNode*& node : nodes)
            TopoNode::destroyTopoNode(node);
        for (TopoArc*& arc : arcs)
            TopoArc::destroyArc(arc);
        for (IslandPolygon*& island : islands)
            IslandPolygon::destroyIslandPolygon(island);
        for (NetPolygon*& polygon : netPolygons)
            NetPolygon::destroyNetPolygon(polygon);
        for (SimpleTopoNode*& node : simpleNodes)
            SimpleTopoNode::destroy(node);
    }
};

bool readNodes(DataStore* store, ReadEntities& read)
{
    LayerReader reader(store, {"VL_ARCLIST"});
    while (reader.next()) {
        const Geometries::Point* point = asPoint(reader.geometry());
        if (point == nullptr)
            return false;
        read.nodes.push_back(TopoNode::createTopoNode(*point, -1));
        NodeRecord record;
        if (!reader.list(0, record.arcs))
            return false;
        read.records.nodes.push_back(std::move(record));
    }
    return true;
}

bool readArcs(DataStore* store, ReadEntities& read)
{
    LayerReader reader(store, {"VL_SNID", "VL_ENID", "VL_LPID", "VL_RPID", "VL_LAYERID", "VL_FEAID", "VL_NAMEID",
                               "VL_COMID", "VL_LNKID", "VL_SNAMEID", "VL_ATTRI"});
    while (reader.next()) {
        const Geometry* geometry = reader.geometry();
        TopoArc* arc = nullptr;
        // A line of fewer than two points makes no arc; its position stays
        // taken so that the positions after it keep their meaning.
        // A closed arc may come back from a store as a ring.
        if (geometry != nullptr && (geometry->getGeometryType() == Geometries::GeometryType_LineString
                                    || geometry->getGeometryType() == Geometries::GeometryType_LinearRing))
            arc = TopoArc::createArc(
                const_cast<Geometries::LineString*>(static_cast<const Geometries::LineString*>(geometry)), false);
        read.arcs.push_back(arc);
        ArcRecord record;
        if (!reader.id(0, record.startNode) || !reader.id(1, record.endNode) || !reader.id(2, record.leftPolygon)
            || !reader.id(3, record.rightPolygon) || !reader.id(4, record.layerId) || !reader.id(5, record.featureId)
            || !reader.id(6, record.nameId))
            return false;
        if (!reader.list(7, record.commonFIDs) || !reader.list(8, record.linkFIDs)
            || !reader.list(9, record.sharedNameIDs) || !reader.attribute(10, record.attribute))
            return false;
        read.records.arcs.push_back(std::move(record));
    }
    return true;
}

bool readIslands(DataStore* store, ReadEntities& read)
{
    LayerReader reader(store, {"VL_ARCLIST", "VL_IOUTPID"});
    while (reader.next()) {
        IslandRecord record;
        if (!reader.list(0, record.arcs))
            return false;
        if (!reader.id(1, record.outerPolygon))
            return false;
        read.records.islands.push_back(std::move(record));
        read.islands.push_back(IslandPolygon::createIslandPolygon());
    }
    return true;
}

bool readNetPolygons(DataStore* store, ReadEntities& read)
{
    LayerReader reader(store, {"VL_ARCLIST", "VL_ISLLIST"});
    while (reader.next()) {
        NetPolygonRecord record;
        if (!reader.list(0, record.arcs) || !reader.list(1, record.islands))
            return false;
        read.records.netPolygons.push_back(std::move(record));
        read.netPolygons.push_back(NetPolygon::createNetPolygon());
    }
    return true;
}

bool readSimpleNodes(DataStore* store, ReadEntities& read)
{
    LayerReader reader(store, {"VL_ARCID", "VL_PID", "VL_LAYERID", "VL_FEAID", "VL_COMID"});
    while (reader.next()) {
        const Geometries::Point* point = asPoint(reader.geometry());
        if (point == nullptr)
            return false;
        read.simpleNodes.push_back(SimpleTopoNode::create(*point, 0, -1, -1));
        SimpleNodeRecord record;
        if (!reader.id(0, record.relateArc) || !reader.id(1, record.relatePolygon) || !reader.id(2, record.layerId)
            || !reader.id(3, record.id))
            return false;
        if (!reader.list(4, record.commonFIDs))
            return false;
        read.records.simpleNodes.push_back(std::move(record));
    }
    return true;
}

// A stored position resolved against what was read: -1 (and -2, a polygon
// the writer left out) name nothing; any other value must name an entity
// read, else the stored topology is not whole.
template <class T>
bool resolve(int position, const std::vector<T*>& entities, T*& out)
{
    out = nullptr;
    if (position == -1 || position == -2)
        return true;
    if (position < 0 || static_cast<std::size_t>(position) >= entities.size())
        return false;
    out = entities[static_cast<std::size_t>(position)];
    return true;
}

bool addArcs(Algorithm::TopoPolygon* polygon, const std::vector<int>& positions, const std::vector<TopoArc*>& arcs)
{
    for (int position : positions) {
        TopoArc* arc = nullptr;
        if (!resolve(position, arcs, arc))
            return false;
        if (arc != nullptr)
            polygon->addArc(arc);
    }
    return true;
}

bool linkEntities(ReadEntities& read)
{
    const TopologyRecords& records = read.records;
    for (std::size_t i = 0; i < read.islands.size(); ++i) {
        if (!addArcs(read.islands[i], records.islands[i].arcs, read.arcs))
            return false;
    }
    for (std::size_t i = 0; i < read.netPolygons.size(); ++i) {
        if (!addArcs(read.netPolygons[i], records.netPolygons[i].arcs, read.arcs))
            return false;
        for (int position : records.netPolygons[i].islands) {
            IslandPolygon* island = nullptr;
            if (!resolve(position, read.islands, island))
                return false;
            if (island != nullptr)
                read.netPolygons[i]->addIslandPolygon(island);
        }
    }
    for (std::size_t i = 0; i < read.islands.size(); ++i) {
        NetPolygon* outer = nullptr;
        if (!resolve(records.islands[i].outerPolygon, read.netPolygons, outer))
            return false;
        if (outer != nullptr)
            read.islands[i]->setOuterPolygon(outer);
    }
    for (std::size_t i = 0; i < read.nodes.size(); ++i) {
        for (int position : records.nodes[i].arcs) {
            TopoArc* arc = nullptr;
            if (!resolve(position, read.arcs, arc))
                return false;
            if (arc != nullptr)
                read.nodes[i]->addArcSpoke(arc);
        }
    }
    for (std::size_t i = 0; i < read.arcs.size(); ++i) {
        const ArcRecord& record = records.arcs[i];
        TopoNode* start = nullptr;
        TopoNode* end = nullptr;
        NetPolygon* left = nullptr;
        NetPolygon* right = nullptr;
        if (!resolve(record.startNode, read.nodes, start) || !resolve(record.endNode, read.nodes, end)
            || !resolve(record.leftPolygon, read.netPolygons, left)
            || !resolve(record.rightPolygon, read.netPolygons, right))
            return false;
        TopoArc* arc = read.arcs[i];
        if (arc == nullptr)
            continue;
        arc->setLayerID(record.layerId);
        arc->setID(record.featureId);
        arc->setNameID(record.nameId);
        arc->setAttribute(record.attribute);
        arc->setStartNode(start);
        arc->setEndNode(end);
        arc->setLeftPolygon(left);
        arc->setRightPolygon(right);
        for (int value : record.commonFIDs)
            arc->getCommonFIDs().push_back(value);
        for (int value : record.linkFIDs)
            arc->getLinkFIDs().push_back(value);
        for (int value : record.sharedNameIDs)
            arc->getSharedNameIDs().push_back(value);
    }
    for (std::size_t i = 0; i < read.simpleNodes.size(); ++i) {
        const SimpleNodeRecord& record = records.simpleNodes[i];
        TopoArc* arc = nullptr;
        NetPolygon* polygon = nullptr;
        if (!resolve(record.relateArc, read.arcs, arc) || !resolve(record.relatePolygon, read.netPolygons, polygon))
            return false;
        SimpleTopoNode* node = read.simpleNodes[i];
        node->setLayerID(record.layerId);
        node->setID(record.id);
        for (int value : record.commonFIDs)
            node->getCommonFIDs().push_back(value);
        node->setRelateArc(arc);
        node->setRelatePolygon(polygon);
    }
    return true;
}

template <class T, class Add>
void handOver(std::vector<T*>& entities, Add add)
{
    for (T*& entity : entities) {
        if (entity != nullptr)
            add(entity);
        entity = nullptr;
    }
    entities.clear();
}

} // namespace

namespace {

// The text columns of the records in a file store: each list field's plain
// column as wide as the longest text it holds (a list too long for the
// widest column holds its first piece there), the overflow columns that the
// longest of its lists needs, each as wide as the longest piece it holds,
// and the attribute column as wide as the longest attribute. Pieces are cut
// at the widest column width; cut again at these widths (each piece as long
// as its column holds), every list gives the same pieces.
TopologyStoreFormat::TextColumns textColumnsOf(const TopologyRecords& records)
{
    TopologyStoreFormat::TextColumns columns;
    for (std::vector<int>& widths : columns.lists)
        widths.assign(1, 1);
    const std::size_t width = TopologyStoreFormat::kFolderListWidth;
    std::vector<std::string> pieces;
    auto need = [&](TopologyStoreFormat::ListField field, IdSpan list) {
        std::vector<int>& widths = columns.lists[field];
        const std::size_t length = idListTextLength(list);
        if (length <= width) {
            widths[0] = std::max(widths[0], static_cast<int>(length));
            return;
        }
        // Numbers are at most 11 characters: every list can be cut.
        TopologyStoreFormat::splitIdListText(TopologyStoreFormat::formatIdList(list.data, list.size), width, pieces);
        if (widths.size() < pieces.size())
            widths.resize(pieces.size(), 1);
        for (std::size_t k = 0; k < pieces.size(); ++k)
            widths[k] = std::max(widths[k], static_cast<int>(pieces[k].size()));
    };
    int attributeDigits = 1;
    for (const NodeRecord& r : records.nodes)
        need(TopologyStoreFormat::List_NodeArcs, r.arcs);
    for (const ArcRecord& r : records.arcs) {
        need(TopologyStoreFormat::List_ArcCommon, r.arc->getCommonFIDs());
        need(TopologyStoreFormat::List_ArcLink, r.arc->getLinkFIDs());
        need(TopologyStoreFormat::List_ArcSharedName, r.arc->getSharedNameIDs());
        int digits = 1;
        for (std::uint64_t rest = r.attribute / 10; rest != 0; rest /= 10)
            ++digits;
        attributeDigits = std::max(attributeDigits, digits);
    }
    for (const NetPolygonRecord& r : records.netPolygons) {
        need(TopologyStoreFormat::List_NetPolygonArcs, r.arcs);
        need(TopologyStoreFormat::List_NetPolygonIslands, r.islands);
    }
    for (const IslandRecord& r : records.islands)
        need(TopologyStoreFormat::List_IslandArcs, r.arcs);
    for (const SimpleNodeRecord& r : records.simpleNodes)
        need(TopologyStoreFormat::List_SimpleNodeCommon, r.node->getCommonFIDs());
    columns.attribute = attributeDigits;
    return columns;
}

// The overflow columns that the lists of the records need in a folder store.
TopologyStoreFormat::OverflowColumns overflowColumnsOf(const TopologyRecords& records)
{
    const TopologyStoreFormat::TextColumns text = textColumnsOf(records);
    TopologyStoreFormat::OverflowColumns columns{};
    for (std::size_t field = 0; field < columns.size(); ++field)
        columns[field] = static_cast<int>(text.lists[field].size()) - 1;
    return columns;
}

} // namespace

TopologyStoreFormat::OverflowColumns TopologyStoreCore::overflowColumns(const Topology* topology,
                                                                        StoreCore::DatastoreType type,
                                                                        bool exportZeroPolygon)
{
    if (topology == nullptr || !TopologyStoreFormat::isFolderStore(type))
        return TopologyStoreFormat::OverflowColumns{};
    return overflowColumnsOf(buildRecords(const_cast<Topology&>(*topology), exportZeroPolygon));
}

namespace {

// Hands the reason of a failed write or read to the thread's last error as
// the call returns, where the batch runner reads it.
struct PublishFailure {
    PublishFailure() = default;
    PublishFailure(const PublishFailure&) = delete;
    PublishFailure& operator=(const PublishFailure&) = delete;
    ~PublishFailure()
    {
        if (!failureText().empty())
            StoreCore::LastError::set("topology layers", failureText());
    }
};

} // namespace

const char* TopologyStoreCore::lastError()
{
    return failureText().c_str();
}

void TopologyStoreCore::setFailure(const std::string& reason)
{
    failureText() = reason;
    // The batch runner reads the reason of a failed mission from the thread's
    // last error.
    StoreCore::LastError::set(reason);
}

namespace {

// One layer's write; runLayerWrites may run it on a second thread.
struct LayerWrite {
    DataStore* store;
    std::function<bool()> write;
};

// Whether the layers can be written at once: every store a file store on a
// connection of its own (each layer's files are its own).
bool independentFileStores(const std::vector<LayerWrite>& writes)
{
    if (std::thread::hardware_concurrency() < 2)
        return false;
    std::vector<StoreCore::Connection*> connections;
    for (const LayerWrite& write : writes) {
        StoreCore::Connection* connection = write.store->GetConnection();
        if (connection == nullptr || connection->IsDB()
            || std::find(connections.begin(), connections.end(), connection) != connections.end())
            return false;
        connections.push_back(connection);
    }
    return true;
}

// Runs the layer writes in order. Where the stores are independent files,
// the writes from the one at split on run on a second thread while this
// thread writes those before it; the reason, notes and write-failure counts
// that the second thread's writes leave there are then handed to this
// thread after those of the first ones, as one thread writing the layers in
// order would leave them, and an exception a write throws there is thrown
// here. The output is the same bytes either way: no layer's files depend on
// another's.
bool runLayerWrites(const std::vector<LayerWrite>& writes, std::size_t split)
{
    auto runRange = [&writes](std::size_t from, std::size_t to) {
        bool ok = true;
        for (std::size_t i = from; i < to; ++i)
            ok = writes[i].write() && ok;
        return ok;
    };
    if (split == 0 || split >= writes.size() || !independentFileStores(writes))
        return runRange(0, writes.size());
    return StoreLayers::runSideBySide(
        {[&]() { return runRange(0, split); }, [&]() { return runRange(split, writes.size()); }}, false);
}

// The polygons the island and face layers are written with, built before
// the layers may be written at once: a face with islands reads the islands'
// polygons, which the island layer builds too. With facesWithIslands, the
// faces with their islands as holes too, on several threads (each reads its
// own islands' polygons, built first). Each polygon is kept by its entity:
// building them again finds them made.
void buildLayerPolygons(const TopologyRecords& records, bool facesWithIslands)
{
    for (const IslandRecord& r : records.islands)
        r.island->getPolygon();
    for (const NetPolygonRecord& r : records.netPolygons) {
        for (IslandPolygon* island : r.polygon->getIslandPolygons())
            island->getPolygon();
    }
    if (facesWithIslands) {
        forEachPosition(records.netPolygons.size(), [&](std::size_t i) {
            const NetPolygon* polygon = records.netPolygons[i].polygon;
            if (polygon->getIslandPolygonSize() != 0)
                polygon->getPolygonWithIsland();
        });
    }
}

// Runs background on a second thread (here, first, when no thread is to be
// had) while foreground runs here, and gives foreground's answer once both
// have ended; an exception either throws is thrown here then, foreground's
// first.
template <class Background, class Foreground>
bool runAlongside(const Background& background, const Foreground& foreground)
{
    std::exception_ptr thrown;
    auto run = [&]() {
        try {
            background();
        } catch (...) {
            thrown = std::current_exception();
        }
    };
    std::thread helper;
    try {
        helper = std::thread(run);
    } catch (const std::system_error&) {
        run();
    }
    bool answer = false;
    try {
        answer = foreground();
    } catch (...) {
        if (helper.joinable())
            helper.join();
        throw;
    }
    if (helper.joinable())
        helper.join();
    if (thrown)
        std::rethrow_exception(thrown);
    return answer;
}

// Writes the records into the stores given (any may be null); polygonsBuilt
// when buildLayerPolygons has run for them (with exportNetPolygonWithIsland).
bool writeRecords(const TopologyRecords& records, DataStore* node, DataStore* arc, DataStore* netPolygon,
                  DataStore* islandPolygon, DataStore* simpleNode, bool exportNetPolygonWithIsland,
                  bool polygonsBuilt)
{
    LayerWriter nodes = nodeWriter(node);
    LayerWriter arcs = arcWriter(arc);
    LayerWriter islands = islandWriter(islandPolygon);
    LayerWriter polygons = polygonWriter(netPolygon);
    LayerWriter simples = simpleWriter(simpleNode);

    // Every list is checked against its columns before anything is written:
    // a list cut at a column's width would read back as other numbers.
    const PublishFailure publish;
    std::string& failure = failureText();
    failure.clear();
    auto listsFit = [&](DataStore* store, const LayerWriter& writer, const auto& layerRecords, const char* what,
                        std::size_t field, auto&& listOf) {
        if (store == nullptr || layerRecords.empty())
            return true;
        if (!writer.failure().empty()) {
            failure = std::string(what) + " layer: " + writer.failure();
            return false;
        }
        for (std::size_t i = 0; i < layerRecords.size(); ++i) {
            const IdSpan list = listOf(layerRecords[i]);
            if (!writer.fits(field, list)) {
                failure = std::string(what) + " " + std::to_string(i) + ": its list of " + std::to_string(list.size)
                    + " numbers does not fit " + writer.columnText(field);
                return false;
            }
        }
        return true;
    };
    bool ok = listsFit(node, nodes, records.nodes, "node", N_ArcList,
                       [](const NodeRecord& r) { return IdSpan(r.arcs); })
        && listsFit(arc, arcs, records.arcs, "arc", A_Common,
                    [](const ArcRecord& r) { return IdSpan(r.arc->getCommonFIDs()); })
        && listsFit(arc, arcs, records.arcs, "arc", A_Link,
                    [](const ArcRecord& r) { return IdSpan(r.arc->getLinkFIDs()); })
        && listsFit(arc, arcs, records.arcs, "arc", A_SharedName,
                    [](const ArcRecord& r) { return IdSpan(r.arc->getSharedNameIDs()); })
        && listsFit(islandPolygon, islands, records.islands, "island polygon", I_ArcList,
                    [](const IslandRecord& r) { return IdSpan(r.arcs); })
        && listsFit(netPolygon, polygons, records.netPolygons, "net polygon", P_ArcList,
                    [](const NetPolygonRecord& r) { return IdSpan(r.arcs); })
        && listsFit(netPolygon, polygons, records.netPolygons, "net polygon", P_IslandList,
                    [](const NetPolygonRecord& r) { return IdSpan(r.islands); })
        && listsFit(simpleNode, simples, records.simpleNodes, "simple node", S_Common,
                    [](const SimpleNodeRecord& r) { return IdSpan(r.node->getCommonFIDs()); });
    if (!ok)
        return false;
    // A cut attribute text would read back as another number.
    if (arc != nullptr && !records.arcs.empty() && arcs.textLength(A_Attribute) > 0) {
        const std::size_t room = static_cast<std::size_t>(arcs.textLength(A_Attribute));
        for (std::size_t i = 0; i < records.arcs.size(); ++i) {
            const std::string text = std::to_string(records.arcs[i].attribute);
            if (text.size() > room) {
                failure = "arc " + std::to_string(i) + ": its attribute " + text + " does not fit "
                    + arcs.columnText(A_Attribute);
                return false;
            }
        }
    }
    // A store given for a layer with records must take them.
    auto canWrite = [](DataStore* store, const LayerWriter& writer, bool anyRecord) {
        return store == nullptr || !anyRecord || writer.writable();
    };
    ok = canWrite(node, nodes, !records.nodes.empty()) && canWrite(arc, arcs, !records.arcs.empty())
        && canWrite(islandPolygon, islands, !records.islands.empty())
        && canWrite(netPolygon, polygons, !records.netPolygons.empty())
        && canWrite(simpleNode, simples, !records.simpleNodes.empty());
    if (!ok) {
        failure = "a layer store is not open for writing";
        return false;
    }

    // Asking each polygon again costs a walk over them all.
    if (!polygonsBuilt)
        buildLayerPolygons(records, netPolygon != nullptr && exportNetPolygonWithIsland);
    // Each layer's blocks are filled on a second thread a block ahead of its
    // inserts (see writeBlocksAhead): the fills below read only the records,
    // the entities and the polygons built above, and change nothing but
    // their own writer and the position they count.
    const bool ahead = true;
    std::vector<LayerWrite> writes;
    auto add = [&writes](DataStore* store, bool anyRecord, std::function<bool()> write) {
        if (store != nullptr && anyRecord)
            writes.push_back({store, std::move(write)});
    };
    add(node, !records.nodes.empty(), [&]() {
        int position = 0;
        return writeLayer(nodes, records.nodes, [&](const NodeRecord& r) {
            Feature* f = nodes.newFeature(r.node->getPoint());
            nodes.setId(f, N_TopoId, position++);
            nodes.setList(f, N_ArcList, r.arcs);
        }, ahead);
    });
    add(arc, !records.arcs.empty(), [&]() {
        int position = 0;
        return writeLayer(arcs, records.arcs, [&](const ArcRecord& r) {
            const Geometries::LineString* line = r.arc->getLineString();
            Feature* f = arcs.newFeature(static_cast<const Geometry*>(line));
            arcs.setId(f, A_TopoId, position++);
            arcs.setId(f, A_Start, r.startNode);
            arcs.setId(f, A_End, r.endNode);
            arcs.setId(f, A_Left, r.leftPolygon);
            arcs.setId(f, A_Right, r.rightPolygon);
            arcs.setId(f, A_Layer, r.layerId);
            arcs.setId(f, A_Feature, r.featureId);
            arcs.setList(f, A_Common, r.arc->getCommonFIDs());
            arcs.setList(f, A_Link, r.arc->getLinkFIDs());
            arcs.setId(f, A_Name, r.nameId);
            arcs.setList(f, A_SharedName, r.arc->getSharedNameIDs());
            arcs.setAttribute(f, A_Attribute, r.attribute);
        }, ahead);
    });
    add(islandPolygon, !records.islands.empty(), [&]() {
        int position = 0;
        return writeLayer(islands, records.islands, [&](const IslandRecord& r) {
            Feature* f = islands.newFeature(static_cast<const Geometry*>(r.island->getPolygon()));
            islands.setId(f, I_TopoId, position++);
            islands.setList(f, I_ArcList, r.arcs);
            islands.setId(f, I_Outer, r.outerPolygon);
        }, ahead);
    });
    const std::size_t faceWrite = writes.size();
    add(netPolygon, !records.netPolygons.empty(), [&]() {
        int position = 0;
        return writeLayer(polygons, records.netPolygons, [&](const NetPolygonRecord& r) {
            // Without islands the polygon with its islands is the polygon.
            const bool withIslands = exportNetPolygonWithIsland && r.polygon->getIslandPolygonSize() != 0;
            Feature* f = polygons.newFeature(static_cast<const Geometry*>(
                withIslands ? r.polygon->getPolygonWithIsland() : r.polygon->getPolygon()));
            polygons.setId(f, P_TopoId, position++);
            polygons.setList(f, P_ArcList, r.arcs);
            polygons.setList(f, P_IslandList, r.islands);
        }, ahead);
    });
    add(simpleNode, !records.simpleNodes.empty(), [&]() {
        int position = 0;
        return writeLayer(simples, records.simpleNodes, [&](const SimpleNodeRecord& r) {
            Feature* f = simples.newFeature(r.node->getPoint());
            simples.setId(f, S_TopoId, position++);
            simples.setId(f, S_Arc, r.relateArc);
            simples.setId(f, S_Polygon, r.relatePolygon);
            simples.setId(f, S_Layer, r.layerId);
            simples.setId(f, S_Feature, r.id);
            simples.setList(f, S_Common, r.node->getCommonFIDs());
        }, ahead);
    });
    // The face layer (with the simple nodes after it) takes about as long
    // to write as the other layers together.
    ok = runLayerWrites(writes, faceWrite) && ok;
    if (!ok) {
        // The store's own reason (which layer, which file, why) is the cause.
        failure = "a layer store refused features";
        if (StoreCore::LastError::has())
            failure += ": " + StoreCore::LastError::text();
    }
    return ok;
}

} // namespace

bool TopologyStoreCore::topologyExport(const Topology* topology, DataStore* node, DataStore* arc,
                                       DataStore* netPolygon, DataStore* islandPolygon, DataStore* simpleNode,
                                       bool exportNetPolygonWithIsland, bool exportZeroPolygon)
{
    if (topology == nullptr || (node == nullptr && arc == nullptr && netPolygon == nullptr && islandPolygon == nullptr))
        return false;
    // The entity lists are read only; the topology hands them out non-const.
    const TopologyRecords records = buildRecords(const_cast<Topology&>(*topology), exportZeroPolygon);
    return writeRecords(records, node, arc, netPolygon, islandPolygon, simpleNode, exportNetPolygonWithIsland,
                        false);
}

bool TopologyStoreCore::exportCreatingLayers(const Topology* topology, StoreCore::DatastoreType type,
                                             bool exportNetPolygonWithIsland, bool exportZeroPolygon,
                                             const CreateLayers& createLayers)
{
    if (topology == nullptr)
        return false;
    DataStore* stores[5] = {nullptr, nullptr, nullptr, nullptr, nullptr};
    TopologyRecords records;
    bool made = false;
    if (TopologyStoreFormat::isFolderStore(type)) {
        // One set of records serves both the column widths and the writing;
        // the layers are made while a second thread builds the polygons they
        // are written with (reading the topology only).
        records = buildRecords(const_cast<Topology&>(*topology), exportZeroPolygon);
        made = runAlongside([&]() { buildLayerPolygons(records, exportNetPolygonWithIsland); },
                            [&]() { return createLayers(textColumnsOf(records), stores); });
    } else {
        // A database's lists take no overflow columns: its layers are made
        // while a second thread builds the records and their polygons.
        made = runAlongside(
            [&]() {
                records = buildRecords(const_cast<Topology&>(*topology), exportZeroPolygon);
                buildLayerPolygons(records, exportNetPolygonWithIsland);
            },
            [&]() { return createLayers(TopologyStoreFormat::TextColumns{}, stores); });
    }
    if (!made)
        return false;
    return writeRecords(records, stores[0], stores[1], stores[2], stores[3], stores[4], exportNetPolygonWithIsland,
                        true);
}

bool TopologyStoreCore::topologyImport(Topology* topology, DataStore* node, DataStore* arc, DataStore* netPolygon,
                                       DataStore* islandPolygon, DataStore* simpleNode)
{
    if (topology == nullptr || (node == nullptr && arc == nullptr && netPolygon == nullptr && islandPolygon == nullptr))
        return false;
    const PublishFailure publish;
    std::string& failure = failureText();
    failure.clear();
    ReadEntities read;
    if ((node != nullptr && !readNodes(node, read)) || (arc != nullptr && !readArcs(arc, read))
        || (islandPolygon != nullptr && !readIslands(islandPolygon, read))
        || (netPolygon != nullptr && !readNetPolygons(netPolygon, read))
        || (simpleNode != nullptr && !readSimpleNodes(simpleNode, read))) {
        if (failure.empty())
            failure = "a feature of a layer has no geometry of its kind";
        return false;
    }
    if (!linkEntities(read)) {
        failure = "a stored position names no entity that was read";
        return false;
    }

    handOver(read.nodes, [&](TopoNode* e) { topology->addTopoNodeDirectly(e); });
    handOver(read.arcs, [&](TopoArc* e) { topology->addTopoArcDirectly(e); });
    handOver(read.netPolygons, [&](NetPolygon* e) { topology->addNetPolygonDirectly(e); });
    handOver(read.islands, [&](IslandPolygon* e) { topology->addIslandPolygonDirectly(e); });
    handOver(read.simpleNodes, [&](SimpleTopoNode* e) { topology->addSimpleTopoNodeDirectly(e); });

    if (topology->getNetPolygonsSize() != 0) {
        topology->setTopoBuilded(true);
        for (TopoArc* each : topology->getTopoArcs())
            each->setSearchFlag(Algorithm::SearchFlag_BothDone);
    }
    return true;
}

} // namespace OverlayOps
} // namespace Vel
