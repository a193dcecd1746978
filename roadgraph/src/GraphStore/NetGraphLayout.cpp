// The node and arc rows of a persisted network graph.

#include <RoadGraphOps/GraphStore/NetGraphLayout.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Network/NetArc.h>
#include <Network/NetGraph.h>
#include <Network/NetNode.h>
#include <RefineKernel/TopologyFilter/TopologyArcFilter.h>

#include <cerrno>
#include <cstdlib>
#include <limits>
#include <unordered_map>
#include <unordered_set>

namespace Vel {
namespace RoadGraphOps {

using Network::NetArc;
using Network::NetGraph;
using Network::NetNode;

// Turns a network graph into flat node and arc rows and back, and packs the id lists of those rows
// into text or length-prefixed blobs. Serials and addresses held by a graph are swapped for
// positions in the topology on writing, and positions for the topology's present serials and
// addresses on reading. So rebuildGraph needs a topology that lists the same elements in the same
// order as the one given to graphRows. A graph tied to no topology keeps its own node ids, and
// each row's kind records which of these cases holds.
const char* const NetGraphLayout::kNodeSuffix = "_net_node_vel";
const char* const NetGraphLayout::kArcSuffix = "_net_arc_vel";

namespace {

// Positions in the topology's lists, holes skipped, found by the identity a
// graph gives its elements: the creation serial in a primal graph, the
// address in a dual graph. Kept apart, since a name id can equal a serial.
struct GraphLayoutPositions {
    // All four maps yield a position counted over the non-null entries only: a list of A, null, B
    // gives A position 0 and B position 1.
    std::unordered_map<std::uint64_t, std::int32_t> nodeSerials;
    std::unordered_map<std::uint64_t, std::int32_t> arcSerials;
    std::unordered_map<std::uint64_t, std::int32_t> nodeAddresses;
    std::unordered_map<std::uint64_t, std::int32_t> arcAddresses;
    // The reverse direction, from position to element. Its size is also the bound rebuildGraph
    // checks stored positions against.
    std::vector<const Algorithm::TopoNode*> nodeAt;
    std::vector<const Algorithm::TopoArc*> arcAt;

    // A null topology leaves everything empty, so no id is found and no stored position is in
    // range.
    explicit GraphLayoutPositions(const Algorithm::Topology* topology)
    {
        if (topology == nullptr)
            return;
        // The cast only gives access to the lists; nothing in the topology is changed here.
        auto& topo = const_cast<Algorithm::Topology&>(*topology);
        for (const Algorithm::TopoNode* node : topo.getTopoNodes())
            if (node != nullptr) {
                // Taken before the push_back below, so the number in the maps and the index in the
                // vector are the same.
                const std::int32_t at = static_cast<std::int32_t>(nodeAt.size());
                nodeSerials.emplace(node->getSerial(), at);
                nodeAddresses.emplace(reinterpret_cast<std::uint64_t>(node), at);
                nodeAt.push_back(node);
            }
        for (const Algorithm::TopoArc* arc : topo.getTopoArcs())
            if (arc != nullptr) {
                const std::int32_t at = static_cast<std::int32_t>(arcAt.size());
                arcSerials.emplace(arc->getSerial(), at);
                arcAddresses.emplace(reinterpret_cast<std::uint64_t>(arc), at);
                arcAt.push_back(arc);
            }
    }
};

// Gives -1 for an unknown id, which cannot be mistaken for a position because those start at 0.
std::int32_t graphLayoutFind(const std::unordered_map<std::uint64_t, std::int32_t>& lookup, std::uint64_t id)
{
    const auto found = lookup.find(id);
    return found == lookup.end() ? -1 : found->second;
}

// The id is read as a signed number, so 64 set bits count as -1 and fit, while 2147483648 is one
// too large and is refused. On refusal out keeps its value.
bool graphLayoutFits(std::uint64_t id, std::int32_t& out)
{
    const std::int64_t value = static_cast<std::int64_t>(id);
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
        return false;
    out = static_cast<std::int32_t>(value);
    return true;
}

} // namespace

// File kinds get a separate file per layer in layerLocation. Any type not listed here counts as a
// store whose connection serves for the new layer as well.
bool NetGraphLayout::isFileKind(StoreCore::DatastoreType type)
{
    switch (type) {
    case StoreCore::DatastoreType_SHP_FDO:
    case StoreCore::DatastoreType_KML_FDO:
    case StoreCore::DatastoreType_OGR_FDO:
    case StoreCore::DatastoreType_GDAL_FDO:
    case StoreCore::DatastoreType_SHP_OGR:
    case StoreCore::DatastoreType_MapInfo_OGR:
    case StoreCore::DatastoreType_File_GDAL:
    case StoreCore::DatastoreType_SHP:
        return true;
    default:
        return false;
    }
}

// For a file, the new layer goes into the same directory with the same extension:
// "/data/roads.shp" with layer "roads" and the node suffix becomes "/data/roads_net_node_vel.shp".
// The result is empty when the path has no separator or its last part has no extension.
std::string NetGraphLayout::layerLocation(const std::string& connection, const std::string& layerName,
                                          const char* suffix, StoreCore::DatastoreType type)
{
    if (!isFileKind(type))
        return connection;
    const std::size_t slash = connection.find_last_of("/\\");
    if (slash == std::string::npos)
        return std::string();
    // The last dot may belong to a directory, as in "/a.b/roads"; it then stands before the last
    // slash and is not taken for an extension.
    const std::size_t dot = connection.find_last_of('.');
    if (dot == std::string::npos || dot < slash)
        return std::string();
    return connection.substr(0, slash) + "/" + layerName + suffix + connection.substr(dot);
}

std::string NetGraphLayout::joinIds(const std::vector<std::int32_t>& ids)
{
    std::string text;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (i != 0)
            text += ',';
        text += std::to_string(ids[i]);
    }
    return text;
}

// Layout: a 32-bit count, lowest byte first, then the joinIds text and a zero byte. The count
// covers text and zero byte but not itself. The ids 4 and 7 give the text "4,7", count 4 and 8
// bytes in all. An empty list gives an empty blob, without count or zero byte.
std::vector<unsigned char> NetGraphLayout::idBlob(const std::vector<std::int32_t>& ids)
{
    std::vector<unsigned char> blob;
    if (ids.empty())
        return blob;
    const std::string text = joinIds(ids);
    const std::uint32_t count = static_cast<std::uint32_t>(text.size() + 1);
    // Shifting byte by byte keeps the stored order independent of the machine's own; readIdBlob
    // puts the count together the same way.
    for (int shift = 0; shift < 32; shift += 8)
        blob.push_back(static_cast<unsigned char>((count >> shift) & 0xFF));
    blob.insert(blob.end(), text.begin(), text.end());
    blob.push_back(0);
    return blob;
}

// Reverses joinIds. Empty pieces are skipped, so "" gives no ids and "4,,7" gives 4 and 7. On a
// bad piece the list is emptied again, so a caller never gets part of one.
bool NetGraphLayout::readIdText(const std::string& text, std::vector<std::int32_t>& ids, std::string& why)
{
    ids.clear();
    std::size_t begin = 0;
    // When the last piece is reached, end is the text size and begin becomes one more, which ends
    // the loop. The equality lets an empty text or a trailing comma through as one empty piece.
    while (begin <= text.size()) {
        std::size_t end = text.find(',', begin);
        if (end == std::string::npos)
            end = text.size();
        const std::string piece = text.substr(begin, end - begin);
        begin = end + 1;
        if (piece.empty())
            continue;
        // strtol alone would take " 4", "4x" or "+4" in part.
        bool digits = true;
        // A minus sign counts only in first place and with something after it, so "-1" passes
        // while "-" and "4-1" do not.
        for (std::size_t i = 0; i < piece.size(); ++i)
            if (!(piece[i] >= '0' && piece[i] <= '9') && !(i == 0 && piece[i] == '-' && piece.size() > 1))
                digits = false;
        // strtoll reports a number beyond 64 bits only through errno and does not reset it on
        // success, so an old value would condemn a good id.
        errno = 0;
        const long long value = digits ? std::strtoll(piece.c_str(), nullptr, 10) : 0;
        if (!digits || errno != 0 || value < std::numeric_limits<std::int32_t>::min() ||
            value > std::numeric_limits<std::int32_t>::max()) {
            why = "\"" + piece + "\" is not an id";
            ids.clear();
            return false;
        }
        ids.push_back(static_cast<std::int32_t>(value));
    }
    return true;
}

bool NetGraphLayout::readIdBlob(const std::vector<unsigned char>& blob, std::vector<std::int32_t>& ids,
                                std::string& why)
{
    ids.clear();
    if (blob.empty())
        return true;
    // Four count bytes and the zero byte are the least a non-empty blob can hold; exactly five
    // bytes with count 1 read as an empty list.
    if (blob.size() < 5) {
        why = "an id list of " + std::to_string(blob.size()) + " bytes is shorter than its count and zero byte";
        return false;
    }
    std::uint32_t count = 0;
    for (int i = 0; i < 4; ++i)
        count |= static_cast<std::uint32_t>(blob[static_cast<std::size_t>(i)]) << (8 * i);
    // The stated count must match the bytes present exactly, so a cut or padded blob is refused
    // before its text is parsed.
    if (count != blob.size() - 4 || blob.back() != 0) {
        why = "an id list states " + std::to_string(count) + " bytes where " + std::to_string(blob.size() - 4) +
              " follow" + (blob.back() != 0 ? ", without its closing zero byte" : "");
        return false;
    }
    return readIdText(std::string(blob.begin() + 4, blob.end() - 1), ids, why);
}

// Works in two passes: ids for all nodes and arcs first, then the rows, since a row may name
// neighbours that come later in the graph. A failure can only occur in the first pass, so both row
// lists are then still empty.
bool NetGraphLayout::graphRows(const NetGraph& graph, const Algorithm::Topology* topology,
                               std::vector<NetGraphNodeRow>& nodes, std::vector<NetGraphArcRow>& arcs,
                               std::string& why)
{
    nodes.clear();
    arcs.clear();
    const GraphLayoutPositions positions(topology);
    // The first node and the first arc decide. A graph without arcs is
    // primal only when every node is a topology node: a small name id can
    // equal a serial.
    std::int32_t kind = 2;
    // An empty graph, or one given without a topology, stays at kind 2, where nodes are written
    // under their own ids.
    if (graph.getNodeCount() != 0) {
        const std::uint64_t node = graph.getNode(0)->getID();
        const bool anyArc = graph.getArcCount() != 0;
        const std::uint64_t arc = anyArc ? graph.getArcs()[0]->getID() : 0;
        bool primal = positions.nodeSerials.count(node) != 0 && (!anyArc || positions.arcSerials.count(arc) != 0);
        // With node ids 3 and 900 and serials up to 50, the first node alone would pass as primal;
        // 900 is no serial, so the graph does not become kind 0.
        if (primal && !anyArc)
            for (const NetNode* other : graph.getNodes())
                primal = primal && positions.nodeSerials.count(other->getID()) != 0;
        // Kind 0 means nodes are topology nodes and arcs topology arcs. Kind 1 is crosswise: a
        // graph node is a topology arc and a graph arc a topology node, both known by address.
        // Anything else is kind 2.
        if (primal)
            kind = 0;
        else if (positions.arcAddresses.count(node) != 0 && (!anyArc || positions.nodeAddresses.count(arc) != 0))
            kind = 1;
    }
    const std::int32_t nodeKind = kind;
    const std::int32_t arcKind = kind;
    // Has to follow the crosswise meaning of kind 1. Under kind 2 neither lookup is consulted.
    const auto& nodeLookup = kind == 0 ? positions.nodeSerials : positions.arcAddresses;
    const auto& arcLookup = kind == 0 ? positions.arcSerials : positions.nodeAddresses;

    // Written ids of every node and arc, by their place in the graph.
    std::unordered_map<const NetNode*, std::int32_t> nodeId;
    std::unordered_map<const NetArc*, std::int32_t> arcId;
    for (std::size_t i = 0; i < graph.getNodeCount(); ++i) {
        const NetNode* node = graph.getNode(i);
        std::int32_t id = -1;
        if (nodeKind != 2)
            id = graphLayoutFind(nodeLookup, node->getID());
        else if (!graphLayoutFits(node->getID(), id)) {
            why = "node " + std::to_string(i) + " has an id beyond 32 bits";
            return false;
        }
        nodeId[node] = id;
    }
    for (std::size_t i = 0; i < graph.getArcCount(); ++i) {
        const NetArc* arc = graph.getArcs()[i];
        std::int32_t id = -1;
        if (arcKind != 2)
            id = graphLayoutFind(arcLookup, arc->getID());
        else if (i > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
            why = "the graph has more arcs than 32-bit ids number";
            return false;
        } else {
            // Under kind 2 an arc is written under its place in the graph's list, so its own id is
            // not stored and the rebuilt arc has that place as its id.
            id = static_cast<std::int32_t>(i);
        }
        arcId[arc] = id;
    }

    nodes.reserve(graph.getNodeCount());
    for (const NetNode* node : graph.getNodes()) {
        NetGraphNodeRow row;
        row.id = nodeId[node];
        row.weight = node->getWeight();
        row.degree = static_cast<std::int32_t>(node->getDegree());
        row.inDegree = static_cast<std::int32_t>(node->getInDegree());
        row.outDegree = static_cast<std::int32_t>(node->getOutDegree());
        // The count test leaves out neighbours that are not in the graph, and keeps the subscript
        // from adding them to the map with id 0.
        for (const NetNode* other : node->getAdjacentNodes())
            if (nodeId.count(other) != 0)
                row.adjacentNodes.push_back(nodeId[other]);
        // Pairs each arc list of the node with the row list it fills, so that one loop serves all
        // three.
        const std::pair<const Network::NetworkVectorT<NetArc*>*, std::vector<std::int32_t>*> lists[] = {
            {&node->getAdjacentArcs(), &row.adjacentArcs},
            {&node->getInArcs(), &row.inArcs},
            {&node->getOutArcs(), &row.outArcs}};
        for (const auto& list : lists)
            for (const NetArc* arc : *list.first) {
                const auto found = arcId.find(arc);
                if (found != arcId.end())
                    list.second->push_back(found->second);
            }
        row.kind = nodeKind;
        nodes.push_back(std::move(row));
    }
    arcs.reserve(graph.getArcCount());
    for (const NetArc* arc : graph.getArcs()) {
        NetGraphArcRow row;
        row.id = arcId[arc];
        row.weight = arc->getWeight();
        row.startNode = nodeId[arc->getStartNode()];
        row.endNode = nodeId[arc->getEndNode()];
        row.kind = arcKind;
        arcs.push_back(row);
    }
    return true;
}

// Only ids, weights and arc ends go into the graph. The adjacency lists are checked against the
// rows but not handed over, and the stored degrees are not read. On failure the graph is as it was
// and why names the layer and row.
bool NetGraphLayout::rebuildGraph(const std::vector<NetGraphNodeRow>& nodes, const std::vector<NetGraphArcRow>& arcs,
                                  const Algorithm::Topology* topology, NetGraph& graph, std::string& why)
{
    const std::string nodeLayer = std::string("the node layer (") + kNodeSuffix + ")";
    const std::string arcLayer = std::string("the arc layer (") + kArcSuffix + ")";
    if (graph.getNodeCount() != 0 || graph.getArcCount() != 0) {
        why = "the graph to rebuild into is not empty";
        return false;
    }
    if (nodes.empty() && !arcs.empty()) {
        why = arcLayer + " has rows but " + nodeLayer + " none";
        return false;
    }
    const GraphLayoutPositions positions(topology);
    // The kind of the first node row decides for every row, as it was
    // written for the whole graph.
    const std::int32_t kind = nodes.empty() ? 2 : nodes[0].kind;
    // Without a topology both limits are 0, so every row of kind 0 or 1 is refused. Other kinds
    // are not held to the limits.
    const std::size_t nodeLimit = kind == 0 ? positions.nodeAt.size() : positions.arcAt.size();
    const std::size_t arcLimit = kind == 0 ? positions.arcAt.size() : positions.nodeAt.size();

    // Everything is checked before the graph is touched.
    std::unordered_map<std::int32_t, std::size_t> rowOf;
    std::unordered_set<std::int32_t> arcIds;
    for (std::size_t i = 0; i < arcs.size(); ++i)
        arcIds.insert(arcs[i].id);
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const NetGraphNodeRow& row = nodes[i];
        const std::string where = nodeLayer + ", row " + std::to_string(i);
        // Node ids must be unique because arcs find their end nodes through this map.
        if (!rowOf.emplace(row.id, i).second) {
            why = where + ": node id " + std::to_string(row.id) + " is on an earlier row too";
            return false;
        }
        if ((kind == 0 || kind == 1) && (row.id < 0 || static_cast<std::size_t>(row.id) >= nodeLimit)) {
            why = where + ": node id " + std::to_string(row.id) + " is no position in the topology";
            return false;
        }
    }
    // Needs a loop of its own: an adjacent node may stand on a later row, so all ids must be in
    // rowOf first.
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const NetGraphNodeRow& row = nodes[i];
        const std::string where = nodeLayer + ", row " + std::to_string(i);
        for (std::int32_t id : row.adjacentNodes)
            if (rowOf.count(id) == 0) {
                why = where + ": adjacent node " + std::to_string(id) + " is on no row";
                return false;
            }
        for (const std::vector<std::int32_t>* list : {&row.adjacentArcs, &row.inArcs, &row.outArcs})
            for (std::int32_t id : *list)
                if (arcIds.count(id) == 0) {
                    why = where + ": arc " + std::to_string(id) + " is on no row of " + arcLayer;
                    return false;
                }
    }
    for (std::size_t i = 0; i < arcs.size(); ++i) {
        const NetGraphArcRow& row = arcs[i];
        const std::string where = arcLayer + ", row " + std::to_string(i);
        for (std::int32_t end : {row.startNode, row.endNode})
            if (rowOf.count(end) == 0) {
                why = where + ": end node " + std::to_string(end) + " is on no row of " + nodeLayer;
                return false;
            }
        if ((kind == 0 || kind == 1) && (row.id < 0 || static_cast<std::size_t>(row.id) >= arcLimit)) {
            why = where + ": arc id " + std::to_string(row.id) + " is no position in the topology";
            return false;
        }
    }

    // Undoes the lookup of graphRows: a position becomes the serial or address the element has
    // now. Addresses do not outlast a run, which is why positions are stored in their place.
    const auto nodeIdentity = [&](std::int32_t id) -> std::uint64_t {
        const std::size_t at = static_cast<std::size_t>(id);
        if (kind == 0)
            return positions.nodeAt[at]->getSerial();
        if (kind == 1)
            return reinterpret_cast<std::uint64_t>(positions.arcAt[at]);
        // Widening through the signed type restores a negative id exactly as graphLayoutFits read
        // it: -5 gets its upper 32 bits set again.
        return static_cast<std::uint64_t>(static_cast<std::int64_t>(id));
    };
    const auto arcIdentity = [&](std::int32_t id) -> std::uint64_t {
        const std::size_t at = static_cast<std::size_t>(id);
        if (kind == 0)
            return positions.arcAt[at]->getSerial();
        if (kind == 1)
            return reinterpret_cast<std::uint64_t>(positions.nodeAt[at]);
        return static_cast<std::uint64_t>(static_cast<std::int64_t>(id));
    };
    // Filled in row order, so the row index held in rowOf also finds the node made from that row.
    std::vector<NetNode*> made;
    made.reserve(nodes.size());
    for (const NetGraphNodeRow& row : nodes) {
        NetNode* node = NetNode::create();
        node->setID(nodeIdentity(row.id));
        node->setWeight(row.weight);
        graph.addNode(node);
        made.push_back(node);
    }
    for (const NetGraphArcRow& row : arcs) {
        NetArc* arc = NetArc::create();
        arc->setID(arcIdentity(row.id));
        arc->setWeight(row.weight);
        // The subscripts cannot add an entry, since both ends of every arc were found in rowOf
        // during the checks.
        arc->setStartNode(made[rowOf[row.startNode]]);
        arc->setEndNode(made[rowOf[row.endNode]]);
        graph.addArc(arc);
    }
    return true;
}

// Gives each graph node one reference arc for every topology arc found under its name id. It
// relies on node ids being name ids, as in a graph over names. A reference arc carries only the
// serial of its topology arc; no end nodes or weight are set.
void NetGraphLayout::addNameArcs(NetGraph& graph, const Algorithm::Topology& topology)
{
    RefineKernel::TopologyArcFilter filter;
    filter.setIdentityWithNameID(true);
    filter.setIdentityWithNameIDRefLayerID(true);
    filter.addTopoArc(const_cast<Algorithm::Topology&>(topology).getTopoArcs());
    // Comes after all arcs are in the filter and before the first search.
    filter.buildEntityArcInfo();
    RefineKernel::TopologyArcFilter::TopoArcVector found;
    for (NetNode* node : graph.getNodes()) {
        // The list is shared by all nodes, so it is emptied to keep one node's arcs from being
        // added to the next.
        found.clear();
        // Only the low 32 bits of the node id are used as the name id, the same part
        // RoadSelectKernel takes as stroke id.
        filter.searchTopoArcs(static_cast<int>(static_cast<std::int64_t>(node->getID())), 0, found);
        for (const Algorithm::TopoArc* arc : found) {
            NetArc* reference = NetArc::create();
            reference->setID(arc->getSerial());
            graph.addReferenceArc(node, reference);
        }
    }
}

} // namespace RoadGraphOps
} // namespace Vel
