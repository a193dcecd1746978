#pragma once

#include <StoreCore/Enumerations.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Vel {
namespace OverlayOps {

// The persistent form of a topology: five feature layers named after one
// layer name, their connection strings derived from one topology connection
// string, and the text form of the integer lists they hold.
class TopologyStoreFormat {
public:
    // Bits of a layer set; node and arc layers are always present.
    enum LayerBits : unsigned char {
        Layer_Node = 0x1,
        Layer_Arc = 0x2,
        Layer_NetPolygon = 0x4,
        Layer_IslandPolygon = 0x8,
        Layer_SimpleNode = 0x10,
    };

    // Layer name suffixes: "_node_vel", "_arc_vel", "_netPolygon_vel",
    // "_islandPolygon_vel", "_simpleNode_vel".
    static const char* const NodeSuffix;
    static const char* const ArcSuffix;
    static const char* const NetPolygonSuffix;
    static const char* const IslandPolygonSuffix;
    static const char* const SimpleNodeSuffix;

    // "/" for the store types that keep each layer in a file of its own (2,
    // 3, 16, 17, 18, 19, 22, 25), "." for every other type (database stores:
    // all layers are tables of one database). Paths are written with "/"
    // here; "\" is accepted wherever a path is read.
    static const char* layerPathSeparator(StoreCore::DatastoreType type);
    static bool isFolderStore(StoreCore::DatastoreType type);

    // The connection string of one layer. A database store keeps the
    // topology's connection string. A folder store puts the layer, with the
    // extension of the topology's file, beside that file:
    // "/out/topo.shp" and "roads_node_vel" give "/out/roads_node_vel.shp".
    // Empty when the path has no folder part or its file name no extension.
    static std::string composeLayerConnection(const char* connection, const char* layerName, bool database);

    // The list as decimal integers joined by "," without spaces; empty for
    // an empty list.
    static std::string formatIdList(const int* values, std::size_t count);
    static std::string formatIdList(const std::vector<int>& values);
    // The BLOB form of a list text: a 4-byte little-endian count of
    // text length + 1, the text bytes and a NUL byte. Empty for an empty
    // text (stored as a BLOB without bytes).
    static std::vector<unsigned char> encodeIdListBlob(const std::string& text);

    // Appends the integers of the text to values: pieces between commas,
    // empty pieces skipped. False (values keep what was appended before the
    // piece) when a piece is not a whole decimal number within int range.
    static bool parseIdList(const char* text, std::vector<int>& values);
    // The text of a BLOB list (count skipped, text up to its NUL or the end
    // of the bytes); empty for a null BLOB. False when the bytes are too
    // short for the count.
    static bool decodeIdListBlob(const unsigned char* bytes, std::uint64_t length, std::string& text);

    TopologyStoreFormat() = delete;
};

} // namespace OverlayOps
} // namespace Vel
