// Triangulation layers: written and read with the topology store's layer
// reader and writer, lists always as text.

#include <OverlayOps/topology/DataStoreDelaTopo.h>

#include <OverlayOps/DataStoreImport.h>
#include <OverlayOps/DataStoreSetup.h>
#include <OverlayOps/TopologyStoreFormat.h>

#include "../TopologyStoreLayers.h"

#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Algorithm/triangulate/TriTopoArc.h>
#include <Algorithm/triangulate/TriTopoNode.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>

#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/Polygon.h>

#include <StoreCore/DataDriverManager.h>
#include <StoreCore/LastError.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace Vel {
namespace OverlayOps {

using Algorithm::DelaunayTopology;
using Algorithm::TriTopoArc;
using Algorithm::TriTopoNode;
using Algorithm::TriTopoPolygon;
using StoreCore::DataStore;
using StoreCore::DatastoreType;
using StoreCore::Encoding;
using StoreCore::Feature;
using StoreLayers::IdSpan;
using StoreLayers::LayerReader;
using StoreLayers::LayerWriter;

const char* const DataStoreDelaTopo::NodeSuffix = "_triNode_vel";
const char* const DataStoreDelaTopo::ArcSuffix = "_triArc_vel";
const char* const DataStoreDelaTopo::TriangleSuffix = "_triNetPolygon_vel";

namespace {

// A shapefile's text column holds at most this many characters.
const int kFileTextWidth = 254;
// Decimals of the attributes in a file store's number column.
const int kAttributeDecimals = 12;
// Edges from which the export makes its records and the import links its
// entities on several threads.
const std::size_t kLinkRangeSize = 1 << 16;

// How many entities ahead the link passes fetch what they will read.
const std::size_t kAhead = 4;

// Asks the processor to bring the memory in before it is read.
inline void fetch(const void* address)
{
    __builtin_prefetch(address);
}

// Whether passes over a triangulation of so many edges run side by side.
bool passesSideBySide(std::size_t edges)
{
    return edges >= kLinkRangeSize && std::thread::hardware_concurrency() > 1;
}

// Runs passes that share nothing but what they read: side by side, or one
// after the other.
void runPasses(const std::vector<std::function<bool()> >& passes, bool sideBySide)
{
    if (sideBySide) {
        StoreLayers::runSideBySide(passes, false);
        return;
    }
    for (const auto& pass : passes)
        pass();
}

// Adds pass(0, size) to the tasks, cut in two halves run side by side when
// sideBySide; pass must outlive the tasks.
template <class Pass>
void addHalves(std::size_t size, bool sideBySide, const Pass& pass, std::vector<std::function<bool()> >& tasks)
{
    const std::size_t half = sideBySide ? size / 2 : size;
    tasks.push_back([&pass, half]() { return pass(0, half); });
    if (half < size)
        tasks.push_back([&pass, half, size]() { return pass(half, size); });
}

enum NodeField { N_TopoId, N_Id, N_ArcList, N_Attribute };
enum ArcField { A_TopoId, A_Id, A_Start, A_End, A_Left, A_Right, A_Attribute, A_Type };
enum TriangleField { T_TopoId, T_ArcList, T_NodeList, T_Neighbours, T_Flag, T_Type };

const std::initializer_list<const char*> kNodeFields = {"VL_TOPOID", "VL_NEAID", "VL_ARCLIST", "VL_TOPOAT"};
const std::initializer_list<const char*> kArcFields = {"VL_TOPOID", "VL_FEAID", "VL_SNID", "VL_ENID",
                                                       "VL_LPID",   "VL_RPID",  "VL_TOPOAT", "VL_TOPOTY"};
const std::initializer_list<const char*> kTriangleFields = {"VL_TOPOID", "VL_ARCLIST", "VL_NODELST",
                                                            "VL_NPID",   "VL_TOPOFG",  "VL_TOPOTY"};

void setFailure(const std::string& reason)
{
    StoreLayers::failureText() = reason;
    if (!reason.empty())
        StoreCore::LastError::set("triangulation layers", reason);
}

StoreLayers::SchemaPtr nodeSchema(Encoding encoding, StoreLayers::ColumnKinds kinds)
{
    return StoreLayers::SchemaBuilder("nodeFeatureSchema", Geometries::GeometryType_Point, encoding, kinds)
        .id(1, "VL_TOPOID")
        .id(2, "VL_NEAID")
        .list(3, "VL_ARCLIST")
        .real(4, "VL_TOPOAT", kAttributeDecimals)
        .geometry(5);
}

StoreLayers::SchemaPtr arcSchema(Encoding encoding, StoreLayers::ColumnKinds kinds)
{
    return StoreLayers::SchemaBuilder("arcFeatureSchema", Geometries::GeometryType_LineString, encoding, kinds)
        .id(1, "VL_TOPOID")
        .id(2, "VL_FEAID")
        .id(3, "VL_SNID")
        .id(4, "VL_ENID")
        .id(5, "VL_LPID")
        .id(6, "VL_RPID")
        .real(7, "VL_TOPOAT", kAttributeDecimals)
        .id(8, "VL_TOPOTY")
        .geometry(9);
}

StoreLayers::SchemaPtr triangleSchema(Encoding encoding, StoreLayers::ColumnKinds kinds)
{
    return StoreLayers::SchemaBuilder("netPolygonFeatureSchema", Geometries::GeometryType_Polygon, encoding, kinds)
        .id(1, "VL_TOPOID")
        .list(2, "VL_ARCLIST")
        .list(3, "VL_NODELST")
        .list(4, "VL_NPID")
        .list(5, "VL_TOPOFG")
        .id(6, "VL_TOPOTY")
        .geometry(7);
}

void releaseAll(DataStore*& node, DataStore*& arc, DataStore*& triangle)
{
    DataStoreImport::releaseDataStoreAndConnection(node, true);
    DataStoreImport::releaseDataStoreAndConnection(arc, true);
    DataStoreImport::releaseDataStoreAndConnection(triangle, true);
}

// Positions of entities in their lists.
template <class T>
StoreLayers::PositionMap<T> positionsOf(const Algorithm::AlgorithmVectorT<T*>& list)
{
    StoreLayers::PositionMap<T> positions(list.size());
    for (std::size_t i = 0; i < list.size(); ++i)
        positions.insert(list[i], static_cast<int>(i));
    return positions;
}

// -1 for none and for an entity not in the list.
template <class T>
int positionOf(const StoreLayers::PositionMap<T>& positions, const T* entity)
{
    return positions.find(entity, -1);
}

// The position lists of a layer, one after another in one array: a record
// names its lists by range, where a vector per list would cost an allocation
// for every node and three for every triangle.
struct ListRange {
    std::size_t begin = 0, size = 0;
};
struct ListPool {
    std::vector<int> values;
    ListRange append(const std::vector<int>& list)
    {
        const ListRange range{values.size(), list.size()};
        values.insert(values.end(), list.begin(), list.end());
        return range;
    }
    IdSpan span(ListRange range) const { return IdSpan(values.data() + range.begin, range.size); }
};

struct NodeRecord {
    ListRange arcs;
};
struct ArcRecord {
    int start = -1, end = -1, left = -1, right = -1;
};
struct TriangleRecord {
    ListRange arcs, nodes, neighbours;
};

// The characters a list of the field may take in its column; 0 for no
// limit (nothing written, or a database column of no stated width).
int listWidth(DataStore* store, const LayerWriter& writer, std::size_t field)
{
    if (store == nullptr || !writer.writable())
        return 0;
    const int width = writer.length(field);
    if (!writer.database())
        return width > 0 ? std::min(width, kFileTextWidth) : kFileTextWidth;
    return std::max(width, 0);
}

// The longest text of a triangle's list: a triangle holds at most three
// edges, nodes and neighbours, each position at most 11 characters.
const int kTriangleListText = 3 * 11 + 2;

// Whether every list of the records fits its column: a file store's text
// column holds kFileTextWidth characters, and a cut list would read back as
// other positions.
template <class Record, class ListOf>
bool listsFit(DataStore* store, const LayerWriter& writer, const std::vector<Record>& records, std::size_t field,
              const char* what, ListOf listOf)
{
    const int width = listWidth(store, writer, field);
    if (width <= 0)
        return true;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const IdSpan list = listOf(records[i]);
        if (StoreLayers::idListTextLength(list) > static_cast<std::size_t>(width)) {
            const char* layer = store->GetLayerName();
            setFailure(std::string(layer != nullptr ? layer : "layer") + ": " + what + " " + std::to_string(i)
                       + " has a list of " + std::to_string(list.size) + " positions longer than its column ("
                       + std::to_string(width) + " characters)");
            return false;
        }
    }
    return true;
}

// What was read, owned until handed to the triangulation.
struct ReadEntities {
    std::vector<TriTopoNode*> nodes;
    std::vector<TriTopoArc*> arcs;
    std::vector<TriTopoPolygon*> triangles;
    std::vector<NodeRecord> nodeRecords;
    std::vector<ArcRecord> arcRecords;
    std::vector<TriangleRecord> triangleRecords;
    // The nodes' and the triangles' lists, each layer's its own: the layers
    // may be read side by side.
    ListPool nodeLists, triangleLists;
    // The list read last, before it joins its pool.
    std::vector<int> nodeScratch, triangleScratch;

    ReadEntities() = default;
    ReadEntities(const ReadEntities&) = delete;
    ReadEntities& operator=(const ReadEntities&) = delete;
    ~ReadEntities()
    {
        for (TriTopoNode*& node : nodes)
            TriTopoNode::destroy(node);
        for (TriTopoArc*& arc : arcs)
            TriTopoArc::destroy(arc);
        for (TriTopoPolygon*& triangle : triangles)
            TriTopoPolygon::destroy(triangle);
    }
};

// Marks the fields the reader does not use ignored on the store's schema
// (the stored geometry of edges and triangles, the stored positions) and
// restores the flags when done.
class IgnoredFields {
public:
    IgnoredFields(DataStore* store, std::initializer_list<const char*> names, bool geometry)
        : m_schema(store->GetFeatureSchema())
    {
        if (m_schema == nullptr)
            return;
        m_saved.reset(m_schema->Clone());
        for (const char* name : names) {
            const int key = m_schema->GetFieldIndex(name);
            StoreCore::Field* field = key >= 0 ? m_schema->GetField(static_cast<std::uint64_t>(key)) : nullptr;
            if (field != nullptr)
                field->SetIgnored(true);
        }
        if (geometry)
            m_schema->SetGeometryIgnored(true);
    }
    ~IgnoredFields()
    {
        if (m_schema != nullptr && m_saved)
            m_schema->RestoreFieldIgnoreFlagWithClone(m_saved.get());
    }
    IgnoredFields(const IgnoredFields&) = delete;
    IgnoredFields& operator=(const IgnoredFields&) = delete;

private:
    StoreCore::FeatureSchema* m_schema;
    StoreLayers::SchemaPtr m_saved;
};

double realOf(const LayerReader& reader, std::size_t field)
{
    const StoreCore::Variant* value = reader.value(field);
    return value != nullptr ? value->toDouble() : 0.0;
}

// A database table of fewer rows is read whole; a larger one in parts of
// about kPartRows rows, at least two and at most kMostParts.
const long long kPartedRows = 1 << 16;
const long long kPartRows = 1 << 15;
const long long kMostParts = 4;

// Reads a large database layer in parts of its feature ids side by side,
// each after the first through a connection of its own, with readRows (a
// readNodeRows, readArcRows or readTriangleRows) into parts that join
// appends to read in turn. True when the layer was read so, ok telling
// whether every row read (after a failure in the first part, with its
// reason; nothing is joined then). False with nothing joined when the layer
// cannot be read so, or when only a later part failed: the caller then
// reads the layer whole, for the reason to count the failing record from
// the first row of the layer.
template <class ReadRows, class Join>
bool readInParts(DataStore* store, ReadEntities& read, bool& ok, ReadRows readRows, Join join)
{
    long long least = 0, most = 0;
    if (std::thread::hardware_concurrency() < 2 || !StoreLayers::featureIdBounds(store, least, most)
        || most - least < kPartedRows)
        return false;
    const long long count = std::min(kMostParts, std::max(2ll, (most - least) / kPartRows + 1));
    using Range = StoreLayers::TableRows::IdRange;
    Range ranges[kMostParts];
    for (long long k = 0; k < count; ++k)
        ranges[k] = Range{k == 0 ? least - 1 : least + (most - least) / count * k,
                          k + 1 == count ? most : least + (most - least) / count * (k + 1)};
    std::unique_ptr<StoreLayers::SecondConnection> connections[kMostParts];
    for (long long k = 1; k < count; ++k) {
        connections[k].reset(new StoreLayers::SecondConnection(store));
        if (connections[k]->get() == nullptr)
            return false;
    }
    ReadEntities parts[kMostParts];
    bool opened[kMostParts] = {}, partOk[kMostParts] = {};
    // What a later part's read leaves on its thread (the reason of rows
    // broken off) stays there: the layer read again whole must find its own.
    StoreLayers::AsideTask later[kMostParts];
    for (long long k = 1; k < count; ++k)
        if (!later[k].tryStart([&, k]() {
                opened[k] = readRows(store, parts[k], partOk[k], &ranges[k], connections[k]->get());
            }))
            return false;
    opened[0] = readRows(store, parts[0], partOk[0], &ranges[0], nullptr);
    for (long long k = 1; k < count; ++k)
        later[k].join();
    if (opened[0] && !partOk[0]) {
        ok = false;
        return true;
    }
    for (long long k = 0; k < count; ++k)
        if (!opened[k] || !partOk[k])
            return false;
    for (long long k = 0; k < count; ++k)
        join(read, parts[k]);
    ok = true;
    return true;
}

// The point of a geometry blob in the one form the database library
// writes for a plain point: a GeoPackage header without envelope, then a 2D
// WKB point of either byte order. False for any other bytes (and for a NaN
// coordinate), which the feature reader then reads as it reads anything.
bool plainPoint(const unsigned char* bytes, std::uint64_t length, double& x, double& y)
{
    const std::uint64_t header = 8, point = 21;
    // Flags: bit 0 the header's byte order; no envelope, not empty, not
    // extended.
    if (bytes == nullptr || length != header + point || bytes[0] != 'G' || bytes[1] != 'P' || bytes[2] != 0
        || (bytes[3] & ~0x01) != 0)
        return false;
    const unsigned char* body = bytes + header;
    if (body[0] > 1)
        return false;
    const bool little = body[0] == 1;
    auto word = [little](const unsigned char* at, int size) {
        std::uint64_t value = 0;
        for (int i = 0; i < size; ++i)
            value |= static_cast<std::uint64_t>(at[little ? i : size - 1 - i]) << (8 * i);
        return value;
    };
    if (word(body + 1, 4) != 1)
        return false;
    const std::uint64_t xBits = word(body + 5, 8), yBits = word(body + 13, 8);
    std::memcpy(&x, &xBits, sizeof x);
    std::memcpy(&y, &yBits, sizeof y);
    return !std::isnan(x) && !std::isnan(y);
}

// Appends part's nodes, records and lists to read's, the lists' places
// moved past those read holds; part gives the nodes up.
void joinNodeParts(ReadEntities& read, ReadEntities& part)
{
    read.nodes.insert(read.nodes.end(), part.nodes.begin(), part.nodes.end());
    part.nodes.clear();
    const std::size_t offset = read.nodeLists.values.size();
    read.nodeLists.values.insert(read.nodeLists.values.end(), part.nodeLists.values.begin(),
                                 part.nodeLists.values.end());
    for (NodeRecord record : part.nodeRecords) {
        record.arcs.begin += offset;
        read.nodeRecords.push_back(record);
    }
}

// The nodes straight from a database table, as readArcRows reads the
// edges; also false, with what was read left in read, at the first point
// not stored in the plain form (see plainPoint).
bool readNodeRows(DataStore* store, ReadEntities& read, bool& ok, const StoreLayers::TableRows::IdRange* range = nullptr,
                  StoreCore::DBConnection* through = nullptr)
{
    enum { Id, Arcs, Attribute, Place };
    using Rows = StoreLayers::TableRows;
    const StoreCore::FeatureSchema* schema = store->GetFeatureSchema();
    const char* geometry = schema != nullptr ? schema->GetGeometryColumn() : nullptr;
    if (geometry == nullptr || *geometry == '\0')
        return false;
    Rows rows(store,
              {{"VL_NEAID", Rows::Integer}, {"VL_ARCLIST", Rows::Text}, {"VL_TOPOAT", Rows::Real},
               {geometry, Rows::Geometry}},
              range, through);
    if (!rows.open())
        return false;
    ok = false;
    std::vector<int>& pool = read.nodeLists.values;
    while (rows.next()) {
        std::uint64_t length = 0;
        const unsigned char* bytes = rows.bytes(Place, length);
        double x = 0.0, y = 0.0;
        if (!plainPoint(bytes, length, x, y))
            return false;
        TriTopoNode* node = TriTopoNode::create();
        read.nodes.push_back(node);
        node->setPoint(Geometries::Point(x, y));
        NodeRecord record;
        record.arcs.begin = pool.size();
        if (!rows.appendList(Arcs, pool))
            return true;
        record.arcs.size = pool.size() - record.arcs.begin;
        node->setID(rows.id(Id));
        node->setAttribute(rows.real(Attribute));
        read.nodeRecords.push_back(record);
    }
    ok = !rows.broken();
    return true;
}

bool readNodes(DataStore* store, ReadEntities& read)
{
    bool ok = false;
    if (readInParts(store, read, ok, readNodeRows, joinNodeParts))
        return ok;
    {
        // Read aside: a table that turns out not to be readable so leaves
        // nothing behind for the feature reader.
        ReadEntities whole;
        if (readNodeRows(store, whole, ok)) {
            joinNodeParts(read, whole);
            return ok;
        }
    }
    const IgnoredFields ignored(store, {"VL_TOPOID"}, false);
    LayerReader reader(store, kNodeFields);
    while (reader.next()) {
        const Geometries::Point* point = StoreLayers::asPoint(reader.geometry());
        if (point == nullptr)
            return reader.fail("no point geometry");
        TriTopoNode* node = TriTopoNode::create();
        read.nodes.push_back(node);
        node->setPoint(*point);
        int id = -1;
        NodeRecord record;
        if (!reader.id(N_Id, id) || !reader.list(N_ArcList, read.nodeScratch))
            return false;
        record.arcs = read.nodeLists.append(read.nodeScratch);
        node->setID(id);
        node->setAttribute(realOf(reader, N_Attribute));
        read.nodeRecords.push_back(record);
    }
    return true;
}

// The edges straight from a database table (see TableRows): false when the
// table cannot be read so (nothing is read then), else true with ok telling
// whether every row read.
// With a range, only the rows of the range, through the connection given.
bool readArcRows(DataStore* store, ReadEntities& read, bool& ok, const StoreLayers::TableRows::IdRange* range = nullptr,
                 StoreCore::DBConnection* through = nullptr)
{
    enum { Id, Start, End, Left, Right, Attribute, Type };
    using Rows = StoreLayers::TableRows;
    Rows rows(store,
              {{"VL_FEAID", Rows::Integer}, {"VL_SNID", Rows::Integer}, {"VL_ENID", Rows::Integer},
               {"VL_LPID", Rows::Integer}, {"VL_RPID", Rows::Integer}, {"VL_TOPOAT", Rows::Real},
               {"VL_TOPOTY", Rows::Integer}},
              range, through);
    if (!rows.open())
        return false;
    ok = true;
    while (rows.next()) {
        TriTopoArc* arc = TriTopoArc::create();
        read.arcs.push_back(arc);
        ArcRecord record;
        record.start = rows.id(Start);
        record.end = rows.id(End);
        record.left = rows.id(Left);
        record.right = rows.id(Right);
        arc->setID(rows.id(Id));
        arc->setAttribute(rows.real(Attribute));
        arc->setType(static_cast<unsigned char>(rows.id(Type)));
        read.arcRecords.push_back(record);
    }
    ok = !rows.broken();
    return true;
}

bool readArcs(DataStore* store, ReadEntities& read)
{
    bool ok = false;
    if (readInParts(store, read, ok,
                     [](DataStore* s, ReadEntities& into, bool& intoOk, const StoreLayers::TableRows::IdRange* range,
                        StoreCore::DBConnection* through) { return readArcRows(s, into, intoOk, range, through); },
                     [](ReadEntities& into, ReadEntities& part) {
                         into.arcs.insert(into.arcs.end(), part.arcs.begin(), part.arcs.end());
                         part.arcs.clear();
                         into.arcRecords.insert(into.arcRecords.end(), part.arcRecords.begin(), part.arcRecords.end());
                     }))
        return ok;
    if (readArcRows(store, read, ok))
        return ok;
    const IgnoredFields ignored(store, {"VL_TOPOID"}, true);
    LayerReader reader(store, kArcFields);
    while (reader.next()) {
        TriTopoArc* arc = TriTopoArc::create();
        read.arcs.push_back(arc);
        int id = -1, type = 0;
        ArcRecord record;
        if (!reader.id(A_Id, id) || !reader.id(A_Start, record.start) || !reader.id(A_End, record.end)
            || !reader.id(A_Left, record.left) || !reader.id(A_Right, record.right) || !reader.id(A_Type, type))
            return false;
        arc->setID(id);
        arc->setAttribute(realOf(reader, A_Attribute));
        arc->setType(static_cast<unsigned char>(type));
        read.arcRecords.push_back(record);
    }
    return true;
}

// The triangles straight from a database table, as readArcRows; the lists
// are parsed into the pool where they stay.
bool readTriangleRows(DataStore* store, ReadEntities& read, bool& ok,
                      const StoreLayers::TableRows::IdRange* range = nullptr, StoreCore::DBConnection* through = nullptr)
{
    enum { Arcs, Nodes, Neighbours, Flag, Type };
    using Rows = StoreLayers::TableRows;
    Rows rows(store,
              {{"VL_ARCLIST", Rows::Text}, {"VL_NODELST", Rows::Text}, {"VL_NPID", Rows::Text},
               {"VL_TOPOFG", Rows::Text}, {"VL_TOPOTY", Rows::Integer}},
              range, through);
    if (!rows.open())
        return false;
    ok = false;
    std::vector<int>& pool = read.triangleLists.values;
    while (rows.next()) {
        TriTopoPolygon* triangle = TriTopoPolygon::create();
        read.triangles.push_back(triangle);
        TriangleRecord record;
        const std::pair<int, ListRange*> lists[] = {
            {Arcs, &record.arcs}, {Nodes, &record.nodes}, {Neighbours, &record.neighbours}};
        for (const auto& list : lists) {
            list.second->begin = pool.size();
            if (!rows.appendList(static_cast<std::size_t>(list.first), pool))
                return true;
            list.second->size = pool.size() - list.second->begin;
        }
        const char* flag = rows.text(Flag);
        triangle->setFlag(flag != nullptr && std::strcmp(flag, "true") == 0);
        triangle->setType(static_cast<unsigned char>(rows.id(Type)));
        read.triangleRecords.push_back(record);
    }
    ok = !rows.broken();
    return true;
}

bool readTriangles(DataStore* store, ReadEntities& read)
{
    bool ok = false;
    if (readInParts(store, read, ok,
                     [](DataStore* s, ReadEntities& into, bool& intoOk, const StoreLayers::TableRows::IdRange* range,
                        StoreCore::DBConnection* through) { return readTriangleRows(s, into, intoOk, range, through); },
                     [](ReadEntities& into, ReadEntities& part) {
                         into.triangles.insert(into.triangles.end(), part.triangles.begin(), part.triangles.end());
                         part.triangles.clear();
                         // The part's lists follow those before in the pool.
                         const std::size_t offset = into.triangleLists.values.size();
                         into.triangleLists.values.insert(into.triangleLists.values.end(),
                                                          part.triangleLists.values.begin(),
                                                          part.triangleLists.values.end());
                         for (TriangleRecord record : part.triangleRecords) {
                             record.arcs.begin += offset;
                             record.nodes.begin += offset;
                             record.neighbours.begin += offset;
                             into.triangleRecords.push_back(record);
                         }
                     }))
        return ok;
    if (readTriangleRows(store, read, ok))
        return ok;
    const IgnoredFields ignored(store, {"VL_TOPOID"}, true);
    LayerReader reader(store, kTriangleFields);
    while (reader.next()) {
        TriTopoPolygon* triangle = TriTopoPolygon::create();
        read.triangles.push_back(triangle);
        int type = 0;
        TriangleRecord record;
        const std::pair<std::size_t, ListRange*> lists[] = {
            {T_ArcList, &record.arcs}, {T_NodeList, &record.nodes}, {T_Neighbours, &record.neighbours}};
        for (const auto& list : lists) {
            if (!reader.list(list.first, read.triangleScratch))
                return false;
            *list.second = read.triangleLists.append(read.triangleScratch);
        }
        if (!reader.id(T_Type, type))
            return false;
        const StoreCore::Variant* flag = reader.value(T_Flag);
        const char* text = flag != nullptr && flag->type() == StoreCore::DataType_String ? flag->toString() : nullptr;
        triangle->setFlag(text != nullptr && std::string(text) == "true");
        triangle->setType(static_cast<unsigned char>(type));
        read.triangleRecords.push_back(record);
    }
    return true;
}

// Whether the layers can be read side by side: each on a database
// connection of its own (a connection serves one thread at a time).
bool readableSideBySide(std::initializer_list<DataStore*> stores)
{
    if (std::thread::hardware_concurrency() < 2)
        return false;
    std::vector<StoreCore::Connection*> connections;
    for (DataStore* store : stores) {
        if (store == nullptr)
            continue;
        StoreCore::Connection* connection = store->GetConnection();
        if (connection == nullptr || !connection->IsDB()
            || std::find(connections.begin(), connections.end(), connection) != connections.end())
            return false;
        connections.push_back(connection);
    }
    return connections.size() > 1;
}

// Reads the layers given into their parts of read: nodes, then edges, then
// triangles, stopping at the first that fails with its reason in
// failureText(). Layers on connections of their own are read side by side
// (each layer fills only its own part), with the same outcome.
bool readLayers(DataStore* node, DataStore* arc, DataStore* triangle, ReadEntities& read)
{
    if (!readableSideBySide({node, arc, triangle}))
        return (node == nullptr || readNodes(node, read)) && (arc == nullptr || readArcs(arc, read))
            && (triangle == nullptr || readTriangles(triangle, read));
    // The reason a layer read on another thread leaves there.
    std::string arcFailure, triangleFailure;
    auto keepFailure = [](bool ok, std::string& failure) {
        if (!ok)
            failure = StoreLayers::failureText();
        return ok;
    };
    bool nodesRead = true, arcsRead = true;
    std::vector<std::function<bool()> > tasks;
    tasks.push_back([&]() { return nodesRead = node == nullptr || readNodes(node, read); });
    if (arc != nullptr)
        tasks.push_back([&]() { return arcsRead = keepFailure(readArcs(arc, read), arcFailure); });
    if (triangle != nullptr)
        tasks.push_back([&]() { return keepFailure(readTriangles(triangle, read), triangleFailure); });
    if (StoreLayers::runSideBySide(tasks, true))
        return true;
    // The reason of the first layer that failed.
    if (nodesRead)
        StoreLayers::failureText() = arcsRead ? triangleFailure : arcFailure;
    return false;
}

// A stored position resolved against what was read; -1 names nothing where
// allowed.
template <class T>
bool resolve(int position, const std::vector<T*>& entities, bool noneAllowed, T*& out)
{
    out = nullptr;
    if (position == -1 && noneAllowed)
        return true;
    if (position < 0 || static_cast<std::size_t>(position) >= entities.size())
        return false;
    out = entities[static_cast<std::size_t>(position)];
    return true;
}

template <class T>
bool allResolve(IdSpan positions, const std::vector<T*>& entities)
{
    T* unused = nullptr;
    for (std::size_t k = 0; k < positions.size; ++k)
        if (!resolve(positions.data[k], entities, false, unused))
            return false;
    return true;
}

// Checks every stored position first, then links and hands the entities to
// the triangulation: a failure leaves nothing half linked and nothing added.
bool linkEntities(ReadEntities& read, DelaunayTopology* topology, std::string& failure)
{
    for (std::size_t i = 0; i < read.nodeRecords.size(); ++i)
        if (!allResolve(read.nodeLists.span(read.nodeRecords[i].arcs), read.arcs)) {
            failure = "node " + std::to_string(i) + ": an edge position names no edge read";
            return false;
        }
    for (std::size_t i = 0; i < read.arcRecords.size(); ++i) {
        const ArcRecord& r = read.arcRecords[i];
        TriTopoNode* node = nullptr;
        TriTopoPolygon* triangle = nullptr;
        if (!resolve(r.start, read.nodes, false, node) || !resolve(r.end, read.nodes, false, node)
            || !resolve(r.left, read.triangles, true, triangle) || !resolve(r.right, read.triangles, true, triangle)) {
            failure = "edge " + std::to_string(i) + ": a position names no node or triangle read";
            return false;
        }
    }
    for (std::size_t i = 0; i < read.triangleRecords.size(); ++i) {
        const TriangleRecord& r = read.triangleRecords[i];
        if (r.arcs.size > 3 || r.neighbours.size > 3 || !allResolve(read.triangleLists.span(r.arcs), read.arcs)
            || !allResolve(read.triangleLists.span(r.nodes), read.nodes)
            || !allResolve(read.triangleLists.span(r.neighbours), read.triangles)) {
            failure = "triangle " + std::to_string(i) + ": a position names no entity read";
            return false;
        }
    }
    // Each pass below writes only its own entities and reads what earlier
    // passes have set, so that a pass may be cut into ranges run side by
    // side: the edges' ends and sides with the nodes' spokes, then the
    // triangles' edges and neighbours with the entities joining the
    // triangulation, then the triangles joining it. The result is the same
    // whatever runs where.
    // The passes follow the stored positions to entities spread over the
    // heap, one cache miss after another: each fetches what it will follow
    // a few entities ahead, in stages (the slot of the list, then the
    // entity it names, then what that entity points to).
    auto spokes = [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) {
            if (i + kAhead < to) {
                const IdSpan ahead = read.nodeLists.span(read.nodeRecords[i + kAhead].arcs);
                for (std::size_t k = 0; k < ahead.size; ++k)
                    fetch(&read.arcs[static_cast<std::size_t>(ahead.data[k])]);
                fetch(read.nodes[i + kAhead]);
            }
            const IdSpan list = read.nodeLists.span(read.nodeRecords[i].arcs);
            for (std::size_t k = 0; k < list.size; ++k)
                read.nodes[i]->addArcSpoke(read.arcs[static_cast<std::size_t>(list.data[k])]);
        }
        return true;
    };
    auto arcLinks = [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) {
            if (i + 2 * kAhead < to) {
                const ArcRecord& far = read.arcRecords[i + 2 * kAhead];
                fetch(&read.nodes[static_cast<std::size_t>(far.start)]);
                fetch(&read.nodes[static_cast<std::size_t>(far.end)]);
                if (far.left >= 0)
                    fetch(&read.triangles[static_cast<std::size_t>(far.left)]);
                if (far.right >= 0)
                    fetch(&read.triangles[static_cast<std::size_t>(far.right)]);
            }
            if (i + kAhead < to) {
                const ArcRecord& near = read.arcRecords[i + kAhead];
                fetch(&read.nodes[static_cast<std::size_t>(near.start)]->getPoint());
                fetch(&read.nodes[static_cast<std::size_t>(near.end)]->getPoint());
                fetch(read.arcs[i + kAhead]);
            }
            const ArcRecord& r = read.arcRecords[i];
            TriTopoArc* arc = read.arcs[i];
            TriTopoPolygon* triangle = nullptr;
            arc->setStartNode(read.nodes[static_cast<std::size_t>(r.start)]);
            arc->setEndNode(read.nodes[static_cast<std::size_t>(r.end)]);
            resolve(r.left, read.triangles, true, triangle);
            arc->setLeftPolygon(triangle);
            resolve(r.right, read.triangles, true, triangle);
            arc->setRightPolygon(triangle);
        }
        return true;
    };
    auto triangleLinks = [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) {
            if (i + 3 * kAhead < to) {
                const TriangleRecord& far = read.triangleRecords[i + 3 * kAhead];
                const IdSpan arcs = read.triangleLists.span(far.arcs);
                for (std::size_t k = 0; k < arcs.size; ++k)
                    fetch(&read.arcs[static_cast<std::size_t>(arcs.data[k])]);
                const IdSpan neighbours = read.triangleLists.span(far.neighbours);
                for (std::size_t k = 0; k < neighbours.size; ++k)
                    fetch(&read.triangles[static_cast<std::size_t>(neighbours.data[k])]);
            }
            if (i + 2 * kAhead < to) {
                const IdSpan arcs = read.triangleLists.span(read.triangleRecords[i + 2 * kAhead].arcs);
                for (std::size_t k = 0; k < arcs.size; ++k)
                    fetch(read.arcs[static_cast<std::size_t>(arcs.data[k])]);
            }
            if (i + kAhead < to) {
                const IdSpan arcs = read.triangleLists.span(read.triangleRecords[i + kAhead].arcs);
                for (std::size_t k = 0; k < arcs.size; ++k) {
                    const TriTopoArc* arc = read.arcs[static_cast<std::size_t>(arcs.data[k])];
                    fetch(&arc->getStartNode()->getPoint());
                    fetch(&arc->getEndNode()->getPoint());
                }
                fetch(read.triangles[i + kAhead]);
            }
            const TriangleRecord& r = read.triangleRecords[i];
            const IdSpan arcs = read.triangleLists.span(r.arcs);
            for (std::size_t k = 0; k < arcs.size; ++k)
                read.triangles[i]->addArc(read.arcs[static_cast<std::size_t>(arcs.data[k])]);
            const IdSpan neighbours = read.triangleLists.span(r.neighbours);
            for (std::size_t k = 0; k < neighbours.size; ++k)
                read.triangles[i]->addNeighborPolygon(read.triangles[static_cast<std::size_t>(neighbours.data[k])]);
        }
        return true;
    };
    // The nodes and edges join the triangulation while the triangles still
    // read them from read: read gives up the ones handed over once the pass
    // has ended.
    std::size_t handedNodes = 0, handedArcs = 0;
    auto joinNodes = [&]() {
        topology->getTriTopoNodes().reserve(topology->getTriTopoNodes().size() + read.nodes.size());
        for (; handedNodes < read.nodes.size(); ++handedNodes)
            topology->addTriTopoNodeDirectly(read.nodes[handedNodes]);
        return true;
    };
    auto joinArcs = [&]() {
        const std::size_t count = read.arcs.size();
        topology->getTriTopoArcs().reserve(topology->getTriTopoArcs().size() + count);
        for (; handedArcs < count; ++handedArcs) {
            // The index reads the ends' points.
            if (handedArcs + 2 * kAhead < count)
                fetch(read.arcs[handedArcs + 2 * kAhead]);
            if (handedArcs + kAhead < count) {
                const TriTopoArc* ahead = read.arcs[handedArcs + kAhead];
                fetch(&ahead->getStartNode()->getPoint());
                fetch(&ahead->getEndNode()->getPoint());
            }
            topology->addTriTopoArcDirectly(read.arcs[handedArcs]);
        }
        return true;
    };
    auto giveUpHanded = [&]() {
        std::fill_n(read.nodes.begin(), handedNodes, nullptr);
        std::fill_n(read.arcs.begin(), handedArcs, nullptr);
    };
    // Small triangulations are not worth the threads.
    const bool sideBySide = passesSideBySide(read.arcs.size());
    auto run = [sideBySide](const std::vector<std::function<bool()> >& tasks) { runPasses(tasks, sideBySide); };
    std::vector<std::function<bool()> > tasks;
    addHalves(read.arcRecords.size(), sideBySide, arcLinks, tasks);
    addHalves(read.nodeRecords.size(), sideBySide, spokes, tasks);
    run(tasks);
    // The triangles join the triangulation once all are linked, while the
    // nodes and the edges may still be joining it: the three fill separate
    // lists of the triangulation (the edges and the triangles each their
    // own index entries too).
    std::vector<std::function<bool()> > linkTriangles;
    addHalves(read.triangleRecords.size(), sideBySide, triangleLinks, linkTriangles);
    auto linkAndJoinTriangles = [&]() {
        run(linkTriangles);
        std::vector<TriTopoPolygon*>& triangles = read.triangles;
        const std::size_t count = triangles.size();
        topology->getTriTopoPolygons().reserve(topology->getTriTopoPolygons().size() + count);
        for (std::size_t i = 0; i < count; ++i) {
            // The index reads the corners' points.
            if (i + 2 * kAhead < count)
                fetch(triangles[i + 2 * kAhead]);
            if (i + kAhead < count) {
                const TriTopoPolygon* ahead = triangles[i + kAhead];
                for (unsigned long long k = 0; k < ahead->getNodesSize(); ++k)
                    fetch(&ahead->getNode(k)->getPoint());
            }
            topology->addTriTopoPolygonDirectly(triangles[i]);
            triangles[i] = nullptr;
        }
        return true;
    };
    try {
        run({linkAndJoinTriangles, joinArcs, joinNodes});
    } catch (...) {
        giveUpHanded();
        throw;
    }
    giveUpHanded();
    return true;
}

} // namespace

const char* DataStoreDelaTopo::lastError()
{
    return StoreLayers::failureText().c_str();
}

bool DataStoreDelaTopo::createTriTopologyDataStore(const char* connection, const char* layerName, DatastoreType type,
                                                   Encoding encoding, bool update, bool shared, const char* spatialRef,
                                                   StoreCore::SpatialReferenceType spatialRefType, DataStore*& node,
                                                   DataStore*& arc, DataStore*& triangle)
{
    setFailure(std::string());
    node = arc = triangle = nullptr;
    const bool folder = TopologyStoreFormat::isFolderStore(type);
    const StoreLayers::ColumnKinds kinds{folder ? 10 : 12, StoreCore::DataType_String, folder};
    struct Slot {
        const char* suffix;
        StoreLayers::SchemaPtr (*schema)(Encoding, StoreLayers::ColumnKinds);
        DataStore** out;
    };
    const Slot slots[] = {{NodeSuffix, nodeSchema, &node}, {ArcSuffix, arcSchema, &arc},
                          {TriangleSuffix, triangleSchema, &triangle}};
    const std::string base = layerName != nullptr ? layerName : "";
    for (const Slot& slot : slots) {
        const std::string name = base + slot.suffix;
        const std::string path = TopologyStoreFormat::composeLayerConnection(connection, name.c_str(), !folder);
        // The schema is the caller's of the set-up: released once the layer is made.
        const StoreLayers::SchemaPtr schema = slot.schema(encoding, kinds);
        *slot.out = DataStoreSetup::createConnectionAndDataStore(type, path.c_str(), name.c_str(), schema.get(),
                                                                 spatialRef, spatialRefType, update, shared);
        if (*slot.out == nullptr) {
            setFailure(name + ": the layer could not be created");
            releaseAll(node, arc, triangle);
            return false;
        }
    }
    return true;
}

bool DataStoreDelaTopo::importTriTopologyDataStore(const char* connection, const char* layerName, DatastoreType type,
                                                   Encoding encoding, bool update, bool shared, DataStore*& node,
                                                   DataStore*& arc, DataStore*& triangle)
{
    setFailure(std::string());
    node = arc = triangle = nullptr;
    char* provider = StoreCore::DataDriverManager::getProvider(type);
    const std::string providerName = provider != nullptr ? provider : "";
    StoreCore::DataDriverManager::freeString(provider);
    if (providerName.empty()) {
        setFailure("no provider for the store type " + std::to_string(static_cast<int>(type)));
        return false;
    }
    const bool folder = TopologyStoreFormat::isFolderStore(type);
    const std::string base = layerName != nullptr ? layerName : "";
    const std::pair<const char*, DataStore**> slots[] = {{NodeSuffix, &node}, {ArcSuffix, &arc},
                                                         {TriangleSuffix, &triangle}};
    for (const auto& slot : slots) {
        const std::string name = base + slot.first;
        const std::string path = TopologyStoreFormat::composeLayerConnection(connection, name.c_str(), !folder);
        StoreLayers::openLayer(providerName, path, name, encoding, update, shared, *slot.second);
        if (*slot.second == nullptr) {
            setFailure(name + ": the layer could not be opened");
            releaseAll(node, arc, triangle);
            return false;
        }
    }
    return true;
}

bool DataStoreDelaTopo::triTopologyExport(const DelaunayTopology* topology, DataStore* node, DataStore* arc,
                                          DataStore* triangle)
{
    setFailure(std::string());
    if (topology == nullptr || (node == nullptr && arc == nullptr && triangle == nullptr)) {
        setFailure("no triangulation or no store to write");
        return false;
    }
    const auto& nodes = topology->getTriTopoNodes();
    const auto& arcs = topology->getTriTopoArcs();
    const auto& triangles = topology->getTriTopoPolygons();
    LayerWriter nodeWriter(node, kNodeFields);
    LayerWriter arcWriter(arc, kArcFields);
    LayerWriter triangleWriter(triangle, kTriangleFields);
    // The positions and the records are made in passes that share nothing
    // but what they read, side by side for a large triangulation.
    const bool sideBySide = passesSideBySide(arcs.size());
    auto run = [sideBySide](const std::vector<std::function<bool()> >& tasks) { runPasses(tasks, sideBySide); };
    // Where every triangle's lists fit their columns whatever they hold,
    // the triangles' records (and the edge positions only they need) are
    // made on a thread of their own while the nodes and edges are written;
    // elsewhere every list is checked before anything is written.
    bool triangleListsFit = true;
    for (const std::size_t field : {T_ArcList, T_NodeList, T_Neighbours}) {
        const int width = listWidth(triangle, triangleWriter, field);
        triangleListsFit = triangleListsFit && (width <= 0 || width >= kTriangleListText);
    }
    const bool trianglesAside = sideBySide && triangleListsFit;
    StoreLayers::PositionMap<TriTopoNode> nodePositions(0);
    StoreLayers::PositionMap<TriTopoArc> arcPositions(0);
    StoreLayers::PositionMap<TriTopoPolygon> trianglePositions(0);
    auto arcPositionsOf = [&]() {
        arcPositions = positionsOf(arcs);
        return true;
    };
    std::vector<std::function<bool()> > positionPasses = {[&]() {
                                                               nodePositions = positionsOf(nodes);
                                                               return true;
                                                           },
                                                           [&]() {
                                                               trianglePositions = positionsOf(triangles);
                                                               return true;
                                                           }};
    if (!trianglesAside)
        positionPasses.push_back(arcPositionsOf);
    run(positionPasses);

    std::vector<NodeRecord> nodeRecords(nodes.size());
    std::vector<ArcRecord> arcRecords(arcs.size());
    std::vector<TriangleRecord> triangleRecords(triangles.size());
    ListPool nodeLists;
    // The edges' ends and sides, by ranges side by side.
    auto arcEnds = [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) {
            const TriTopoArc* each = arcs[i];
            ArcRecord& r = arcRecords[i];
            r.start = positionOf(nodePositions, each->getStartNode());
            r.end = positionOf(nodePositions, each->getEndNode());
            r.left = positionOf(trianglePositions, each->getLeftPolygon());
            r.right = positionOf(trianglePositions, each->getRightPolygon());
        }
        return true;
    };
    auto nodeListsOf = [&]() {
        // An edge is listed once at each of its ends: an edge that starts and
        // ends at one node only once there. The lists are counted first, so
        // that each node's list is one range of the pool, filled in edge order.
        for (const ArcRecord& r : arcRecords) {
            if (r.start >= 0)
                ++nodeRecords[static_cast<std::size_t>(r.start)].arcs.size;
            if (r.end >= 0 && r.end != r.start)
                ++nodeRecords[static_cast<std::size_t>(r.end)].arcs.size;
        }
        std::size_t listed = 0;
        for (NodeRecord& r : nodeRecords) {
            r.arcs.begin = listed;
            listed += r.arcs.size;
            r.arcs.size = 0;
        }
        nodeLists.values.resize(listed);
        auto listAt = [&](int nodePosition, int arcPosition) {
            ListRange& list = nodeRecords[static_cast<std::size_t>(nodePosition)].arcs;
            nodeLists.values[list.begin + list.size++] = arcPosition;
        };
        for (std::size_t i = 0; i < arcs.size(); ++i) {
            const ArcRecord& r = arcRecords[i];
            if (r.start >= 0)
                listAt(r.start, static_cast<int>(i));
            if (r.end >= 0 && r.end != r.start)
                listAt(r.end, static_cast<int>(i));
        }
        return true;
    };
    ListPool triangleLists;
    auto triangleRecordsOf = [&]() {
        // A triangle holds at most three of each.
        triangleLists.values.reserve(9 * triangles.size());
        auto listOf = [&](ListRange& range, unsigned long long count, auto positionAt) {
            range.begin = triangleLists.values.size();
            for (unsigned long long k = 0; k < count; ++k) {
                const int position = positionAt(k);
                if (position >= 0)
                    triangleLists.values.push_back(position);
            }
            range.size = triangleLists.values.size() - range.begin;
        };
        for (std::size_t i = 0; i < triangles.size(); ++i) {
            const TriTopoPolygon* each = triangles[i];
            TriangleRecord& r = triangleRecords[i];
            listOf(r.arcs, each->getArcsSize(), [&](unsigned long long k) {
                return positionOf(arcPositions, static_cast<const TriTopoArc*>(each->getArc(k)));
            });
            listOf(r.nodes, each->getNodesSize(), [&](unsigned long long k) {
                return positionOf(nodePositions, static_cast<const TriTopoNode*>(each->getNode(k)));
            });
            listOf(r.neighbours, each->getNeighborPolygonSize(), [&](unsigned long long k) {
                return positionOf(trianglePositions, static_cast<const TriTopoPolygon*>(each->getNeighborPolygon(k)));
            });
        }
        return true;
    };
    // The triangles' records made aside, joined before the triangles are
    // written or the export leaves; they read only the triangulation and
    // the positions, which nothing changes meanwhile.
    StoreLayers::AsideTask trianglesMade;
    if (trianglesAside)
        trianglesMade.start([&]() {
            arcPositionsOf();
            triangleRecordsOf();
        });
    {
        std::vector<std::function<bool()> > recordPasses;
        addHalves(arcs.size(), sideBySide, arcEnds, recordPasses);
        if (!trianglesAside)
            recordPasses.push_back(triangleRecordsOf);
        run(recordPasses);
    }
    nodeListsOf();

    // Every list is checked before anything is written.
    if (!listsFit(node, nodeWriter, nodeRecords, N_ArcList, "node",
                  [&](const NodeRecord& r) { return nodeLists.span(r.arcs); }))
        return false;
    if (!trianglesAside
        && (!listsFit(triangle, triangleWriter, triangleRecords, T_ArcList, "triangle",
                      [&](const TriangleRecord& r) { return triangleLists.span(r.arcs); })
            || !listsFit(triangle, triangleWriter, triangleRecords, T_NodeList, "triangle",
                         [&](const TriangleRecord& r) { return triangleLists.span(r.nodes); })
            || !listsFit(triangle, triangleWriter, triangleRecords, T_Neighbours, "triangle",
                         [&](const TriangleRecord& r) { return triangleLists.span(r.neighbours); })))
        return false;

    bool ok = true;
    if (node != nullptr && nodeWriter.writable()) {
        std::size_t i = 0;
        ok = StoreLayers::writeLayer(nodeWriter, nodeRecords, [&](const NodeRecord& r) {
                 const TriTopoNode* each = nodes[i];
                 Feature* f = nodeWriter.newFeature(each->getPoint());
                 nodeWriter.setId(f, N_TopoId, static_cast<int>(i));
                 nodeWriter.setId(f, N_Id, each->getID());
                 nodeWriter.setListText(f, N_ArcList, nodeLists.span(r.arcs));
                 nodeWriter.setReal(f, N_Attribute, each->getAttribute());
                 ++i;
             }, true) && ok;
    }
    if (arc != nullptr && arcWriter.writable()) {
        // The features borrow their lines until their block is inserted;
        // a line per writer slot, reused from block to block (the layers
        // are filled a block ahead of the inserts, the fills touching only
        // their writer, the records and the triangulation read).
        std::vector<std::unique_ptr<Geometries::LineString, void (*)(const Geometries::Geometry*)> > lines;
        std::size_t i = 0;
        ok = StoreLayers::writeLayer(arcWriter, arcRecords, [&](const ArcRecord& r) {
                 const std::size_t slot = arcWriter.slot();
                 while (lines.size() <= slot)
                     lines.emplace_back(Geometries::GeometryFactory::createLineString(),
                                        &Geometries::GeometryFactory::destoryGeometry);
                 Geometries::LineString* line = lines[slot].get();
                 line->getPoints().clear();
                 const TriTopoArc* each = arcs[i];
                 if (each->getStartNode() != nullptr && each->getEndNode() != nullptr) {
                     line->appendPoint(each->getStartNode()->getPoint());
                     line->appendPoint(each->getEndNode()->getPoint());
                 }
                 Feature* f = arcWriter.newFeature(static_cast<const Geometries::Geometry*>(line));
                 arcWriter.setId(f, A_TopoId, static_cast<int>(i));
                 arcWriter.setId(f, A_Id, each->getID());
                 arcWriter.setId(f, A_Start, r.start);
                 arcWriter.setId(f, A_End, r.end);
                 arcWriter.setId(f, A_Left, r.left);
                 arcWriter.setId(f, A_Right, r.right);
                 arcWriter.setReal(f, A_Attribute, each->getAttribute());
                 arcWriter.setId(f, A_Type, static_cast<int>(each->getType()));
                 ++i;
             }, true) && ok;
    }
    trianglesMade.join();
    if (triangle != nullptr && triangleWriter.writable()) {
        // As the edges' lines: one polygon per writer slot, its ring
        // refilled with the triangle's corners closed at the first (what
        // toPolygon gives, without a polygon and ring made per triangle).
        std::vector<std::unique_ptr<Geometries::Polygon, void (*)(const Geometries::Geometry*)> > polygons;
        std::size_t i = 0;
        ok = StoreLayers::writeLayer(triangleWriter, triangleRecords, [&](const TriangleRecord& r) {
                 const std::size_t slot = triangleWriter.slot();
                 while (polygons.size() <= slot)
                     polygons.emplace_back(
                         Geometries::GeometryFactory::createPolygon(Geometries::GeometryFactory::createLinearRing(), true),
                         &Geometries::GeometryFactory::destoryGeometry);
                 const TriTopoPolygon* each = triangles[i];
                 const Geometries::Geometry* geometry = nullptr;
                 if (each->getNodesSize() == 3) {
                     Geometries::GeoVectorT<Geometries::Point>& corners = polygons[slot]->getExteriorRing()->getPoints();
                     corners.clear();
                     for (unsigned k = 0; k < 4; ++k) {
                         const Geometries::Point& p = each->getNode(k % 3)->getPoint();
                         corners.push_back(Geometries::Point(p.getX(), p.getY()));
                     }
                     geometry = polygons[slot].get();
                 }
                 Feature* f = triangleWriter.newFeature(geometry);
                 triangleWriter.setId(f, T_TopoId, static_cast<int>(i));
                 triangleWriter.setListText(f, T_ArcList, triangleLists.span(r.arcs));
                 triangleWriter.setListText(f, T_NodeList, triangleLists.span(r.nodes));
                 triangleWriter.setListText(f, T_Neighbours, triangleLists.span(r.neighbours));
                 triangleWriter.setText(f, T_Flag, each->getFlag() ? "true" : "false");
                 triangleWriter.setId(f, T_Type, static_cast<int>(each->getType()));
                 ++i;
             }, true) && ok;
    }
    if (!ok)
        setFailure("a layer store refused features");
    return ok;
}

bool DataStoreDelaTopo::triTopologyImport(DelaunayTopology* topology, DataStore* node, DataStore* arc,
                                          DataStore* triangle)
{
    setFailure(std::string());
    if (topology == nullptr || (node == nullptr && arc == nullptr && triangle == nullptr)) {
        setFailure("no triangulation or no store to read");
        return false;
    }
    ReadEntities read;
    if (!readLayers(node, arc, triangle, read)) {
        setFailure(StoreLayers::failureText().empty() ? std::string("a feature does not read")
                                                      : StoreLayers::failureText());
        return false;
    }
    std::string failure;
    if (!linkEntities(read, topology, failure)) {
        setFailure(failure);
        return false;
    }
    return true;
}

} // namespace OverlayOps
} // namespace Vel
