#pragma once

// The rows of the node layer ("_net_node_vel") and the arc layer
// ("_net_arc_vel") that persist a network graph beside the layers of its
// topology, apart from the stores that hold them: where the layers live, how
// id lists are stored, how a graph becomes rows and rows a graph again.
//
// Kinds: 0 for a primal graph (nodes are topology nodes, arcs topology
// arcs), 1 for a dual graph (nodes are topology arcs, arcs topology nodes),
// 2 for any other graph (over name ids, or assembled by hand). The written
// ids of kinds 0 and 1 are positions in the topology's node and arc lists
// (holes skipped); those of kind 2 are the nodes' own ids and the arcs'
// positions in the graph.

#include <StoreCore/Enumerations.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Vel {
namespace Algorithm {
class Topology;
}
namespace Network {
class NetGraph;
}

namespace RoadGraphOps {

struct NetGraphNodeRow {
    std::int32_t id = -1;
    double weight = 0.0;
    std::int32_t degree = 0;
    std::int32_t inDegree = 0;
    std::int32_t outDegree = 0;
    std::vector<std::int32_t> adjacentNodes;
    std::vector<std::int32_t> adjacentArcs;
    std::vector<std::int32_t> inArcs;
    std::vector<std::int32_t> outArcs;
    std::int32_t kind = 2;
};

struct NetGraphArcRow {
    std::int32_t id = -1;
    std::int32_t startNode = -1;
    std::int32_t endNode = -1;
    double weight = 0.0;
    std::int32_t kind = 2;
};

class NetGraphLayout {
public:
    static const char* const kNodeSuffix;
    static const char* const kArcSuffix;

    // Shapefiles and the other file formats keep one layer a file; every
    // other type, unknown ones included, names a database.
    static bool isFileKind(StoreCore::DatastoreType type);

    // The location of the layer named layerName + suffix. In a database the
    // connection string itself; in a file kind the file of that name in the
    // folder of the connection string, with its extension, the folder split
    // at the last separator of either kind and written with "/". Empty when
    // the connection string has no folder or its file name no extension.
    static std::string layerLocation(const std::string& connection, const std::string& layerName,
                                     const char* suffix, StoreCore::DatastoreType type);

    // "3,7,12"; the empty list is the empty text.
    static std::string joinIds(const std::vector<std::int32_t>& ids);
    // The BLOB of a database kind: a little-endian 32-bit count of the text
    // and its zero byte, the text, a zero byte. The empty list is no bytes.
    static std::vector<unsigned char> idBlob(const std::vector<std::int32_t>& ids);
    // Empty pieces are skipped ("4,,5" is 4 and 5). False, with the reason
    // in why, for a piece that is not a 32-bit decimal number.
    static bool readIdText(const std::string& text, std::vector<std::int32_t>& ids, std::string& why);
    // False, with the reason, when the stated count does not match the
    // bytes that follow it or the text does not end in its zero byte.
    static bool readIdBlob(const std::vector<unsigned char>& blob, std::vector<std::int32_t>& ids, std::string& why);

    // One row per node and per arc, in the graph's orders. An arc end that
    // is not a node of the topology writes -1. The lists name only arcs of
    // the graph: reference arcs have no row. False, with the reason, for a
    // node or arc with no position to write (an element of a primal or dual
    // graph outside the topology) or an id beyond 32 bits.
    static bool graphRows(const Network::NetGraph& graph, const Algorithm::Topology* topology,
                          std::vector<NetGraphNodeRow>& nodes, std::vector<NetGraphArcRow>& arcs, std::string& why);

    // Rebuilds the rows into an empty graph: every node row gives a node,
    // in row order (those without arcs too), every arc row an arc between
    // the nodes its ends name. Ids of kinds 0 and 1 become those of the
    // topology elements at the stored positions again; those of kind 2 stay
    // as stored. False, with the reason naming the layer and the row, and
    // the graph left empty, for a non-empty graph, an end or list entry that
    // names no row, a stored position outside the topology, or arcs without
    // node rows.
    static bool rebuildGraph(const std::vector<NetGraphNodeRow>& nodes, const std::vector<NetGraphArcRow>& arcs,
                             const Algorithm::Topology* topology, Network::NetGraph& graph, std::string& why);

    // For a rebuilt graph of kind 2, whose node ids are name ids: gives each
    // node, after its graph arcs, one reference arc (NetGraph::
    // addReferenceArc) per topology arc carrying its name id, own or shared,
    // in the order the topology arc filter finds them; the reference arc's
    // id is the topology arc's creation serial. Name ids of different layers
    // are one, as in the graph over name ids.
    static void addNameArcs(Network::NetGraph& graph, const Algorithm::Topology& topology);
};

} // namespace RoadGraphOps
} // namespace Vel
