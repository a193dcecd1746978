#pragma once

#include <StoreCore/Enumerations.h>

namespace Vel {
namespace Algorithm {
class DelaunayTopology;
}
namespace StoreCore {
class DataStore;
}

namespace OverlayOps {

// Saves a triangulation as three layers beside the topology layers and reads
// them back: "<name>_triNode_vel" (points), "<name>_triArc_vel" (edges) and
// "<name>_triNetPolygon_vel" (triangles). Naming, store kinds, connection
// strings, FID and geometry fields follow TopologyStoreCore; every list is a
// text column of width 1024 in every store kind ("3,0,12"), the triangle
// flag the text "true" or "false". Entities refer to each other by their
// 0-based positions in the triangulation's node, edge and triangle lists.
//
// Failures are reported by a false result with the reason in lastError;
// nothing is printed.
class DataStoreDelaTopo {
public:
    static const char* const NodeSuffix;     // "_triNode_vel"
    static const char* const ArcSuffix;      // "_triArc_vel"
    static const char* const TriangleSuffix; // "_triNetPolygon_vel"

    // Creates the three layers. False unless all three were made (those made
    // are then released and the outputs null).
    static bool createTriTopologyDataStore(const char* connection, const char* layerName,
                                           StoreCore::DatastoreType type, StoreCore::Encoding encoding, bool update,
                                           bool shared, const char* spatialRef,
                                           StoreCore::SpatialReferenceType spatialRefType, StoreCore::DataStore*& node,
                                           StoreCore::DataStore*& arc, StoreCore::DataStore*& triangle);
    // Opens the three layers. False unless all three opened (nothing is left
    // open then).
    static bool importTriTopologyDataStore(const char* connection, const char* layerName,
                                           StoreCore::DatastoreType type, StoreCore::Encoding encoding, bool update,
                                           bool shared, StoreCore::DataStore*& node, StoreCore::DataStore*& arc,
                                           StoreCore::DataStore*& triangle);
    // Writes the triangulation into the stores given (any may be null). A
    // store whose connection has no update access is not written. False
    // when all three are null, before anything is written when a list does
    // not fit its text column (a file store holds 254 characters), and when
    // a store refuses features.
    static bool triTopologyExport(const Algorithm::DelaunayTopology* topology, StoreCore::DataStore* node,
                                  StoreCore::DataStore* arc, StoreCore::DataStore* triangle);
    // Appends the stored triangulation to the topology. False, with the
    // topology unchanged, when all three stores are null, a value does not
    // read or a stored position names no entity read (-1 stands for a
    // missing side of an edge only). A missing list text is an empty list.
    static bool triTopologyImport(Algorithm::DelaunayTopology* topology, StoreCore::DataStore* node,
                                  StoreCore::DataStore* arc, StoreCore::DataStore* triangle);

    // Why the last failed operation of this thread failed.
    static const char* lastError();

    DataStoreDelaTopo() = delete;
};

} // namespace OverlayOps
} // namespace Vel
