#pragma once

// Saves a network graph as a node layer and an arc layer (see
// NetGraphLayout) beside the five layers of its topology, and rebuilds the
// topology and the graph from the seven layers.
//
// The seven stores always come in the order node, arc, topology node,
// topology arc, net polygon, island polygon, simple node. Every failure is
// reported by false with its reason in StoreCore::LastError; nothing is
// printed. A failed creation or opening releases what it had made.

#include <StoreCore/Enumerations.h>

namespace Vel {
namespace Algorithm {
class Topology;
}
namespace Network {
class NetGraph;
}
namespace StoreCore {
class DataStore;
}

namespace RoadGraphOps {

class NetGraphStoreCore {
public:
    typedef StoreCore::DataStore* Stores[7];

    // Creates the two graph layers (ids Int32, weights Double, id lists
    // text in files and BLOBs in databases) and the topology layers that
    // topologyLayers asks for (bits as the topology store takes them).
    static bool createNetGraphDataStore(const char* connection, const char* layerName,
                                        StoreCore::DatastoreType type, StoreCore::Encoding encoding, bool update,
                                        bool shared, const char* spatialRef,
                                        StoreCore::SpatialReferenceType spatialRefType, Stores& stores,
                                        unsigned char topologyLayers);
    // Opens the seven existing layers; the graph layers and the topology's
    // node and arc layers must be there.
    static bool importNetGraphDataStore(const char* connection, const char* layerName,
                                        StoreCore::DatastoreType type, StoreCore::Encoding encoding, bool update,
                                        bool shared, Stores& stores);
    // Writes the graph into the node and arc stores, then the topology into
    // the five others. False without a graph or either graph store, for a
    // store not opened for update, or when a store refuses the rows.
    static bool netGraphExport(const Network::NetGraph* graph, const Algorithm::Topology* topology,
                               const Stores& stores, bool exportNetPolygonWithIsland, bool exportZeroPolygon);
    // Reads the topology into the given one, then rebuilds the graph into
    // the given empty graph. False without a graph or either graph store, or
    // for rows that do not read (the reason names the layer and the row);
    // the graph is then left empty.
    static bool netGraphImport(Network::NetGraph* graph, Algorithm::Topology* topology, const Stores& stores);
    // Releases the stores and clears them; their connections too unless
    // shared.
    static void releaseStores(Stores& stores, bool shared);
};

} // namespace RoadGraphOps
} // namespace Vel
