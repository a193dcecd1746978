#pragma once

#include <StoreCore/Enumerations.h>

#include <array>
#include <cstddef>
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

    // A whole decimal number within int range: an optional '-' and one or
    // more digits, nothing else (no sign '+', no spaces, no point). The
    // empty text is no number.
    static bool parseId(const char* text, int& value);
    static bool parseId(const char* begin, const char* end, int& value);
    // Appends the integers of the text to values: whole decimal numbers
    // (as parseId) joined by single commas; the empty text is the empty
    // list. False (values keep what was appended before the piece) for
    // anything else: an empty piece ("0,,1", ",", "1,"), a sign '+', a
    // space, a number outside int range.
    static bool parseIdList(const char* text, std::vector<int>& values);
    // The text of a BLOB list (count skipped, text up to its NUL or the end
    // of the bytes); empty for a null BLOB. False when the bytes are too
    // short for the count.
    static bool decodeIdListBlob(const unsigned char* bytes, std::uint64_t length, std::string& text);

    // ---- Overflow columns ---------------------------------------------------
    //
    // A text column of a file store holds a limited number of characters
    // (255 in a shapefile's dBASE table). A list whose text is longer than
    // its column continues in overflow text columns of the same layer:
    //
    // - Naming: the k-th overflow column (k = 1, 2, ...) of a list field is
    //   the field's name cut to 10 - 1 - digits(k) characters, then "_" and
    //   k in decimal, so that it fits the 10 characters of a dBASE name:
    //   VL_ARCLIST gives VL_ARCLI_1 ... VL_ARCLI_9, VL_ARCL_10 ... VL_ARCL_99,
    //   VL_ARC_100 ...; VL_COMID gives VL_COMID_1, VL_COMI_10; VL_ISLLIST,
    //   VL_LNKID and VL_SNAMEID likewise.
    // - Content: the list text is cut only at commas; each column holds whole
    //   numbers joined by "," (no leading or trailing comma). The list is the
    //   numbers of the plain column followed by those of overflow columns 1,
    //   2, ... in order. A record that needs fewer columns than its layer has
    //   leaves the rest empty.
    // - Layout: a layer gets overflow columns only when one of its records
    //   needs them, as many as its longest list of that field needs; they are
    //   text columns placed after the layer's other attribute columns,
    //   grouped by list field in field order. A layer whose lists all fit has
    //   exactly the plain columns. A one-call export sizes every text column
    //   to the longest text it holds (see TextColumns); layers of other
    //   writers may have columns of any width, 255 most often.
    // - Cutting: each piece takes as many whole numbers as its column holds,
    //   the plain column's first, so that a list needs as few columns as
    //   they allow. With columns of one width this is the cut of earlier
    //   writers; a reader only joins the pieces, whatever their widths.
    // - Limits: a dBASE table holds at most kMaxTableColumns columns and
    //   kMaxTableRecordLength bytes per record (the deletion flag included);
    //   a list that would need more is refused before anything is written.
    // Database stores keep lists as BLOBs of any length: no overflow columns.

    // The list fields of all layers, in layer and field order.
    enum ListField {
        List_NodeArcs,
        List_ArcCommon,
        List_ArcLink,
        List_ArcSharedName,
        List_NetPolygonArcs,
        List_NetPolygonIslands,
        List_IslandArcs,
        List_SimpleNodeCommon,
        List_Count
    };
    // Overflow columns per list field (0: none).
    using OverflowColumns = std::array<int, List_Count>;
    // The widths of the text columns of a file store's layers. For each list
    // field the widths of its plain column and of its overflow columns in
    // order; empty: the plain column alone, of the store's widest list
    // width. attribute is the width of the arcs' attribute text (0: wide
    // enough for any 64-bit value). A text column is at least 1 wide: a
    // column that only ever holds empty lists takes one character.
    struct TextColumns {
        std::array<std::vector<int>, List_Count> lists;
        int attribute = 0;
    };

    // The width of a list column in a file store: the widest dBASE text
    // column.
    static constexpr int kFolderListWidth = 255;
    static constexpr int kMaxTableColumns = 2046;
    static constexpr int kMaxTableRecordLength = 65535;

    // "VL_ARCLIST", "VL_COMID", ... for a list field.
    static const char* listFieldName(ListField field);
    // The name of the index-th (from 1) overflow column of the list field
    // named listField.
    static std::string overflowFieldName(const char* listField, int index);
    // k when name is the k-th overflow column of listField (letter case
    // ignored), else 0.
    static int overflowFieldIndex(const char* name, const char* listField);
    // Cuts a list text at commas into pieces of at most width characters,
    // each of whole numbers. False (pieces unspecified) when one number alone
    // is longer than width.
    static bool splitIdListText(const std::string& text, std::size_t width, std::vector<std::string>& pieces);
    // The number of columns of width characters the list text needs (1 for
    // an empty text); 0 when one number alone is longer than width.
    static std::size_t idListColumnCount(const std::string& text, std::size_t width);
    // Cuts a list text at commas into one piece per column of the widths,
    // in order, each as long as its column holds; columns the text does not
    // reach get empty pieces. False (pieces unspecified) when the text does
    // not fit the columns.
    static bool splitIdListText(const std::string& text, const std::vector<int>& widths,
                                std::vector<std::string>& pieces);

    TopologyStoreFormat() = delete;
};

} // namespace OverlayOps
} // namespace Vel
