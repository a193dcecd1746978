// Writing a topology into its layers and reading it back: entity records,
// list encodings and the checks that keep a stored topology whole.

#include <OverlayOps/TopologyStoreCore.h>
#include <OverlayOps/TopologyStoreFormat.h>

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
#include <StoreCore/Variant.h>
#include <StoreCore/WriteFailures.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>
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

namespace {

// Features handed to the store per insertion.
const std::size_t kInsertBlock = 1024;

// Why the last export or import of this thread failed.
std::string& failureText()
{
    thread_local std::string text;
    return text;
}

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

// A list of integers as stored, wherever it lives.
struct IdSpan {
    const int* data = nullptr;
    std::size_t size = 0;
    IdSpan(const std::vector<int>& list) : data(list.data()), size(list.size()) {}
    IdSpan(const Algorithm::AlgorithmVectorT<int>& list) : data(list.empty() ? nullptr : list.data()), size(list.size()) {}
};

// Entity -> position, by open addressing: one allocation for a whole
// layer, where a node-based map makes one per entity.
template <class T>
class PositionMap {
public:
    explicit PositionMap(std::size_t expected)
    {
        std::size_t capacity = 16;
        while (capacity < 2 * expected)
            capacity *= 2;
        m_slots.assign(capacity, Slot{nullptr, -1});
    }

    void insert(const T* entity, int position)
    {
        std::size_t i = slotOf(entity);
        while (m_slots[i].entity != nullptr && m_slots[i].entity != entity)
            i = (i + 1) & (m_slots.size() - 1);
        m_slots[i] = Slot{entity, position};
    }

    // -1 for null, absent for an entity that is not in the map.
    int find(const T* entity, int absent) const
    {
        if (entity == nullptr)
            return -1;
        for (std::size_t i = slotOf(entity);; i = (i + 1) & (m_slots.size() - 1)) {
            if (m_slots[i].entity == entity)
                return m_slots[i].position;
            if (m_slots[i].entity == nullptr)
                return absent;
        }
    }

private:
    struct Slot {
        const T* entity;
        int position;
    };
    std::size_t slotOf(const T* entity) const
    {
        const std::uint64_t bits = reinterpret_cast<std::uintptr_t>(entity) >> 4;
        return static_cast<std::size_t>((bits * 0x9E3779B97F4A7C15ull) >> 20) & (m_slots.size() - 1);
    }
    std::vector<Slot> m_slots;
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

// ---- Building the records of a topology ------------------------------------------------------

TopologyRecords buildRecords(Topology& topology, bool exportZeroPolygon)
{
    TopologyRecords records;
    PositionMap<TopoNode> nodePositions(topology.getTopoNodesSize());
    PositionMap<TopoArc> arcPositions(topology.getTopoArcsSize());
    PositionMap<NetPolygon> netPositions(topology.getNetPolygonsSize());
    PositionMap<IslandPolygon> islandPositions(topology.getIslandPolygonsSize());
    records.nodes.reserve(topology.getTopoNodesSize());
    records.arcs.reserve(topology.getTopoArcsSize());
    records.islands.reserve(topology.getIslandPolygonsSize());
    records.netPolygons.reserve(topology.getNetPolygonsSize());
    records.simpleNodes.reserve(topology.getSimpleTopoNodesSize());

    for (TopoNode* node : topology.getTopoNodes()) {
        nodePositions.insert(node, static_cast<int>(records.nodes.size()));
        NodeRecord record;
        record.node = node;
        record.arcs.assign(node->getArcSpokeSize(), -1);
        records.nodes.push_back(std::move(record));
    }
    int arcCount = 0;
    for (TopoArc* arc : topology.getTopoArcs())
        arcPositions.insert(arc, arcCount++);

    std::vector<const NetPolygon*> netPolygons;
    for (NetPolygon* polygon : topology.getNetPolygons()) {
        if (exportZeroPolygon || hasArea(polygon)) {
            netPositions.insert(polygon, static_cast<int>(netPolygons.size()));
            netPolygons.push_back(polygon);
        }
    }

    // Each arc fills a slot of its node that holds it and is still empty, so
    // that an arc starting and ending at one node fills both of its slots.
    auto fillSpokeSlot = [&](const TopoNode* node, const TopoArc* arc, int position) {
        const int nodePosition = positionOf(nodePositions, node, -1);
        if (nodePosition < 0)
            return;
        std::vector<int>& slots = records.nodes[static_cast<std::size_t>(nodePosition)].arcs;
        const Algorithm::AlgorithmVectorT<TopoArc*>& spokes = node->getArcSpokes();
        for (std::size_t i = 0; i < spokes.size() && i < slots.size(); ++i) {
            if (spokes[i] == arc && slots[i] == -1) {
                slots[i] = position;
                return;
            }
        }
    };
    for (TopoArc* arc : topology.getTopoArcs()) {
        const int position = static_cast<int>(records.arcs.size());
        ArcRecord record;
        record.arc = arc;
        record.startNode = positionOf(nodePositions, static_cast<const TopoNode*>(arc->getStartNode()), -1);
        record.endNode = positionOf(nodePositions, static_cast<const TopoNode*>(arc->getEndNode()), -1);
        record.leftPolygon = positionOf(netPositions, static_cast<const NetPolygon*>(arc->getLeftPolygon()), -2);
        record.rightPolygon = positionOf(netPositions, static_cast<const NetPolygon*>(arc->getRightPolygon()), -2);
        record.layerId = arc->getLayerID();
        record.featureId = arc->getID();
        record.nameId = arc->getNameID();
        record.attribute = arc->getAttribute();
        if (arc->getStartNode() != nullptr)
            fillSpokeSlot(arc->getStartNode(), arc, position);
        if (arc->getEndNode() != nullptr)
            fillSpokeSlot(arc->getEndNode(), arc, position);
        records.arcs.push_back(std::move(record));
    }

    auto arcList = [&](const Algorithm::TopoPolygon* polygon) {
        std::vector<int> list;
        list.reserve(polygon->getArcsSize());
        for (TopoArc* arc : polygon->getTopoArcs()) {
            const int position = positionOf(arcPositions, static_cast<const TopoArc*>(arc), -1);
            if (position >= 0)
                list.push_back(position);
        }
        return list;
    };
    for (IslandPolygon* island : topology.getIslandPolygons()) {
        if (!exportZeroPolygon && !hasArea(island))
            continue;
        islandPositions.insert(island, static_cast<int>(records.islands.size()));
        IslandRecord record;
        record.island = island;
        record.arcs = arcList(island);
        records.islands.push_back(std::move(record));
    }
    for (const NetPolygon* polygon : netPolygons) {
        const int position = static_cast<int>(records.netPolygons.size());
        NetPolygonRecord record;
        record.polygon = polygon;
        record.arcs = arcList(polygon);
        for (IslandPolygon* island : polygon->getIslandPolygons()) {
            const int islandPosition = positionOf(islandPositions, static_cast<const IslandPolygon*>(island), -1);
            if (islandPosition < 0)
                continue;
            record.islands.push_back(islandPosition);
            records.islands[static_cast<std::size_t>(islandPosition)].outerPolygon = position;
        }
        records.netPolygons.push_back(std::move(record));
    }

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

std::size_t idListTextLength(IdSpan values)
{
    std::size_t length = values.size == 0 ? 0 : values.size - 1;
    for (std::size_t i = 0; i < values.size; ++i) {
        const int value = values.data[i];
        unsigned int magnitude = value < 0 ? 0u - static_cast<unsigned int>(value) : static_cast<unsigned int>(value);
        length += value < 0 ? 1 : 0;
        do {
            ++length;
            magnitude /= 10;
        } while (magnitude != 0);
    }
    return length;
}

// The keys of the overflow columns of the list field named listField in the
// schema, in column order (1, 2, ...). False with a reason when a column is
// missing between two that are there.
bool findOverflowColumns(const FeatureSchema* schema, const char* listField, std::vector<int>& keys,
                         std::string& reason)
{
    keys.clear();
    if (schema == nullptr)
        return true;
    std::vector<std::pair<int, int> > found; // (column number, key)
    for (std::uint64_t key = 0; key <= schema->GetMaxKey(); ++key) {
        const StoreCore::Field* field = schema->GetField(key);
        const int index = field != nullptr ? TopologyStoreFormat::overflowFieldIndex(field->Name(), listField) : 0;
        if (index > 0)
            found.emplace_back(index, static_cast<int>(key));
    }
    std::sort(found.begin(), found.end());
    for (std::size_t i = 0; i < found.size(); ++i) {
        if (found[i].first != static_cast<int>(i) + 1) {
            const StoreCore::Field* later = schema->GetField(static_cast<std::uint64_t>(found[i].second));
            reason = "overflow column " + TopologyStoreFormat::overflowFieldName(listField, static_cast<int>(i) + 1)
                + " of " + listField + " is missing while " + later->Name() + " is there";
            keys.clear();
            return false;
        }
        keys.push_back(found[i].second);
    }
    return true;
}

// The fields of one layer's store, found by name in the store's own schema.
class LayerWriter {
public:
    LayerWriter(DataStore* store, std::initializer_list<const char*> fieldNames)
        : m_store(store)
    {
        m_pool.reserve(kInsertBlock);
        m_schema = store != nullptr ? store->GetFeatureSchema() : nullptr;
        StoreCore::Connection* connection = store != nullptr ? store->GetConnection() : nullptr;
        m_database = connection != nullptr && connection->IsDB();
        for (const char* name : fieldNames) {
            const int key = m_schema != nullptr ? m_schema->GetFieldIndex(name) : -1;
            m_keys.push_back(key);
            const StoreCore::Field* field = key >= 0 ? m_schema->GetField(static_cast<std::uint64_t>(key)) : nullptr;
            m_types.push_back(field != nullptr ? field->Datatype() : StoreCore::DataType_Invalid);
            m_lengths.push_back(field != nullptr ? field->Length() : 0);
            // A list continues in overflow columns of the layer's own, all of
            // them text columns; pieces are cut to the narrowest column.
            Overflow overflow;
            if (m_types.back() == StoreCore::DataType_String && !m_database
                && findOverflowColumns(m_schema, name, overflow.keys, m_failure)) {
                overflow.width = m_lengths.back();
                for (int overflowKey : overflow.keys) {
                    const StoreCore::Field* column = m_schema->GetField(static_cast<std::uint64_t>(overflowKey));
                    if (column->Datatype() != StoreCore::DataType_String || column->Length() <= 0)
                        m_failure = std::string("overflow column ") + column->Name() + " is not a text column";
                    overflow.width = std::min(overflow.width, column->Length());
                }
            }
            m_overflow.push_back(std::move(overflow));
        }
    }

    // Why the layer's columns cannot take the lists; empty when they can.
    const std::string& failure() const { return m_failure; }

    bool writable() const
    {
        StoreCore::Connection* connection = m_store != nullptr ? m_store->GetConnection() : nullptr;
        return m_schema != nullptr && connection != nullptr && connection->GetAccessUpdate();
    }

    // Whether a list of the field fits its columns: a text column holds no
    // more characters than its width, and a cut list would read back as
    // other numbers. A list longer than its column continues in the layer's
    // overflow columns when it has enough of them.
    bool fits(std::size_t field, IdSpan values) const
    {
        if (m_types[field] != StoreCore::DataType_String || m_lengths[field] <= 0)
            return true;
        if (idListTextLength(values) <= static_cast<std::size_t>(m_lengths[field]))
            return true;
        const Overflow& overflow = m_overflow[field];
        if (overflow.keys.empty() || overflow.width <= 0)
            return false;
        const std::size_t needed = TopologyStoreFormat::idListColumnCount(
            TopologyStoreFormat::formatIdList(values.data, values.size), static_cast<std::size_t>(overflow.width));
        return needed != 0 && needed <= overflow.keys.size() + 1;
    }

    // The name of the field's column, for reasons given to the caller.
    std::string columnText(std::size_t field) const
    {
        const std::size_t overflow = m_overflow[field].keys.size();
        return std::string(m_schema->GetField(static_cast<std::uint64_t>(m_keys[field]))->Name()) + " ("
            + std::to_string(m_lengths[field]) + " characters"
            + (overflow != 0 ? " and " + std::to_string(overflow) + " overflow columns" : std::string()) + ")";
    }

    // The next feature of the block, with the store's schema and feature id
    // -1. Its geometry is borrowed: a line or polygon the topology keeps
    // alive while the layer is written, or a point of the writer's own.
    // Features and points are reused from block to block.
    Feature* newFeature(const Geometry* geometry)
    {
        if (m_used == m_pool.size()) {
            Feature* feature = Feature::CreateFeature(-1, "");
            feature->SetFeatureSchema(m_schema);
            m_pool.push_back(feature);
        }
        Feature* feature = m_pool[m_used++];
        feature->SetFID(-1);
        feature->SetGeometryRef(const_cast<Geometry*>(geometry));
        m_features.push_back(feature);
        return feature;
    }

    Feature* newFeature(const Geometries::Point& point)
    {
        if (m_points.size() < m_used + 1)
            m_points.push_back(Geometries::GeometryFactory::createPoint());
        Geometries::Point* own = m_points[m_used];
        own->setX(point.getX());
        own->setY(point.getY());
        return newFeature(static_cast<const Geometry*>(own));
    }

    void setId(Feature* feature, std::size_t field, int value)
    {
        if (m_keys[field] >= 0)
            feature->ChangeAttribute(m_keys[field], Variant(value));
    }

    void setList(Feature* feature, std::size_t field, IdSpan values)
    {
        if (m_keys[field] < 0)
            return;
        const std::string text = TopologyStoreFormat::formatIdList(values.data, values.size);
        if (m_database || m_types[field] == StoreCore::DataType_BLOB) {
            const std::vector<unsigned char> blob = TopologyStoreFormat::encodeIdListBlob(text);
            feature->ChangeAttribute(m_keys[field],
                                     blob.empty() ? Variant(static_cast<const unsigned char*>(nullptr), 0)
                                                  : Variant(blob.data(), blob.size()));
        } else if (m_overflow[field].keys.empty()) {
            feature->ChangeAttribute(m_keys[field], Variant(text.c_str()));
        } else {
            setPieces(feature, field, text);
        }
    }

    // All 64 bits: as decimal text in a text column (shapefile number
    // columns hold no 64-bit integer exactly), else as a 64-bit integer.
    void setAttribute(Feature* feature, std::size_t field, std::uint64_t value)
    {
        if (m_keys[field] < 0)
            return;
        if (m_types[field] == StoreCore::DataType_String)
            feature->ChangeAttribute(m_keys[field], Variant(std::to_string(value).c_str()));
        else
            feature->ChangeAttribute(m_keys[field], Variant(static_cast<long long>(value)));
    }

    // Inserts the collected features once a block is full (or always with
    // force); false when the store refused them.
    bool flush(bool force)
    {
        if (!force && m_features.size() < kInsertBlock)
            return true;
        bool ok = true;
        if (!m_features.empty())
            ok = m_store->InsertFeature(m_features);
        m_features.clear();
        m_used = 0;
        return ok;
    }

    // A list text over the plain column and the overflow columns, cut
    // between numbers; every overflow column is set, the features being
    // reused from record to record.
    void setPieces(Feature* feature, std::size_t field, const std::string& text)
    {
        const Overflow& overflow = m_overflow[field];
        m_pieces.clear();
        if (text.size() <= static_cast<std::size_t>(m_lengths[field]))
            m_pieces.push_back(text);
        else
            TopologyStoreFormat::splitIdListText(text, static_cast<std::size_t>(overflow.width), m_pieces);
        feature->ChangeAttribute(m_keys[field], Variant(m_pieces[0].c_str()));
        for (std::size_t k = 0; k < overflow.keys.size(); ++k)
            feature->ChangeAttribute(overflow.keys[k], Variant(k + 1 < m_pieces.size() ? m_pieces[k + 1].c_str() : ""));
    }

    ~LayerWriter()
    {
        for (Feature* feature : m_pool)
            Feature::DestroyFeature(feature);
        for (Geometries::Point* point : m_points)
            Geometries::GeometryFactory::destoryGeometry(point);
    }
    LayerWriter(const LayerWriter&) = delete;
    LayerWriter& operator=(const LayerWriter&) = delete;

    DataStore* store() const { return m_store; }

private:
    DataStore* m_store;
    FeatureSchema* m_schema = nullptr;
    bool m_database = false;
    std::vector<int> m_keys;
    std::vector<StoreCore::DataType> m_types;
    std::vector<int> m_lengths;
    // The overflow columns of each field (none for most) and the width their
    // pieces are cut to.
    struct Overflow {
        std::vector<int> keys;
        int width = 0;
    };
    std::vector<Overflow> m_overflow;
    std::vector<std::string> m_pieces;
    std::string m_failure;
    std::vector<Feature*> m_pool;
    std::vector<Geometries::Point*> m_points;
    std::size_t m_used = 0;
    // The features of the current block, in pool order.
    StoreCore::StoreCoreVectorT<Feature*> m_features;
};

// Writes the records of one layer; fill makes the feature of each record.
template <class Record, class Fill>
bool writeLayer(LayerWriter& writer, const std::vector<Record>& records, Fill fill)
{
    if (records.empty())
        return true;
    DataStore* store = writer.store();
    // Every layer is indexed once after the last block: the providers catch a
    // deferred index up in one go (SQLite packs its R-tree in one transaction).
    const bool updateIndex = store->GetUpdateSpatialIndex();
    store->SetUpdateSpatialIndex(false);
    // A save that fails where the store returns nothing (ResetReading,
    // switching index updates back on) shows in the count of write failures.
    const unsigned long long failures = StoreCore::WriteFailures::total();
    bool ok = true;
    for (const Record& record : records) {
        fill(record);
        ok = writer.flush(false) && ok;
    }
    ok = writer.flush(true) && ok;
    store->SetUpdateSpatialIndex(updateIndex);
    store->ResetReading();
    return ok && StoreCore::WriteFailures::total() == failures;
}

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

// Reads the features of one layer in stored order, finding each field by
// name in the features' schema.
class LayerReader {
public:
    LayerReader(DataStore* store, std::initializer_list<const char*> fieldNames)
        : m_store(store), m_names(fieldNames)
    {
        StoreCore::Connection* connection = store->GetConnection();
        m_database = connection != nullptr && connection->IsDB();
        store->SetAttributeFilter(nullptr);
        store->SetSpatialFilter(nullptr, StoreCore::SpatialOperations_Intersects, true);
        store->ResetReading();
    }
    ~LayerReader() { Feature::DestroyFeature(m_feature); }
    LayerReader(const LayerReader&) = delete;
    LayerReader& operator=(const LayerReader&) = delete;

    bool next()
    {
        Feature::DestroyFeature(m_feature);
        m_feature = m_store->GetNextFeature();
        if (m_feature == nullptr)
            return false;
        ++m_record;
        if (m_feature->GetFeatureSchema() != m_schema) {
            m_schema = m_feature->GetFeatureSchema();
            m_keys.clear();
            m_overflowKeys.assign(m_names.size(), std::vector<int>());
            m_failure.clear();
            for (std::size_t i = 0; i < m_names.size(); ++i) {
                m_keys.push_back(m_schema != nullptr ? m_schema->GetFieldIndex(m_names[i]) : -1);
                if (m_keys.back() >= 0)
                    findOverflowColumns(m_schema, m_names[i], m_overflowKeys[i], m_failure);
            }
        }
        return true;
    }

    // Why a list could not be read; empty when it could.
    const std::string& failure() const { return m_failure; }

    const Geometry* geometry() const { return m_feature->GetGeometry(); }

    const Variant* value(std::size_t field) const { return valueAt(m_keys[field]); }

    const Variant* valueAt(int key) const
    {
        if (key < 0)
            return nullptr;
        const StoreCore::AttributeMap& values = m_feature->Attributemap();
        return values.find(key) ? &values.at(key) : nullptr;
    }

    // The id of the field: -1 without the field; a number column's value;
    // a text column's text, which must be a whole decimal number (an empty
    // text too is refused: the writer never leaves one).
    bool id(std::size_t field, int& out) const
    {
        out = -1;
        const Variant* v = value(field);
        if (v == nullptr)
            return true;
        if (v->type() != StoreCore::DataType_String) {
            out = v->toInt32();
            return true;
        }
        const char* text = v->toString();
        if (TopologyStoreFormat::parseId(text != nullptr ? text : "", out))
            return true;
        return fail(std::string("field ") + m_names[field] + " holds \"" + shown(text)
            + "\", not a whole decimal number");
    }

    // The list of the field: its plain column's numbers followed by those of
    // its overflow columns in order. False when a number does not parse or
    // an overflow column is missing between two that are there.
    bool list(std::size_t field, std::vector<int>& values) const
    {
        values.clear();
        bool ok = m_failure.empty();
        if (!ok) {
            const char* layer = m_store->GetLayerName();
            failureText() = std::string(layer != nullptr ? layer : "layer") + ": " + m_failure;
            return false;
        }
        if (!appendList(value(field), values))
            return fail(std::string("field ") + m_names[field] + " holds \"" + listText(value(field))
                + "\", not a list of whole decimal numbers");
        for (std::size_t k = 0; k < m_overflowKeys[field].size(); ++k) {
            const int key = m_overflowKeys[field][k];
            if (!appendList(valueAt(key), values)) {
                const StoreCore::Field* column = m_schema->GetField(static_cast<std::uint64_t>(key));
                return fail(std::string("overflow field ") + column->Name() + " holds \"" + listText(valueAt(key))
                    + "\", not a list of whole decimal numbers");
            }
        }
        return true;
    }

    // Leaves "<layer>: record <n>, <what>" as the import's failure.
    bool fail(const std::string& what) const
    {
        const char* layer = m_store->GetLayerName();
        failureText() = std::string(layer != nullptr ? layer : "layer") + ": record " + std::to_string(m_record)
            + ", " + what;
        return false;
    }

    // A text as shown in a failure: cut to its first 40 bytes.
    static std::string shown(const char* text)
    {
        const std::string whole = text != nullptr ? text : "";
        return whole.size() > 40 ? whole.substr(0, 40) + "..." : whole;
    }

    std::string listText(const Variant* v) const
    {
        if (v == nullptr)
            return std::string();
        if (v->type() == StoreCore::DataType_BLOB || (m_database && v->type() != StoreCore::DataType_String)) {
            std::uint64_t length = 0;
            const unsigned char* bytes = v->toByteBuffer(length);
            std::string text;
            TopologyStoreFormat::decodeIdListBlob(bytes, bytes != nullptr ? length : 0, text);
            return shown(text.c_str());
        }
        return shown(v->toString());
    }

    bool appendList(const Variant* v, std::vector<int>& values) const
    {
        if (v == nullptr)
            return true;
        // The column's own form decides: BLOB lists from databases, texts
        // from files, whatever the store is.
        if (v->type() == StoreCore::DataType_BLOB || (m_database && v->type() != StoreCore::DataType_String)) {
            std::uint64_t length = 0;
            const unsigned char* bytes = v->toByteBuffer(length);
            std::string text;
            return TopologyStoreFormat::decodeIdListBlob(bytes, bytes != nullptr ? length : 0, text)
                && TopologyStoreFormat::parseIdList(text.c_str(), values);
        }
        return TopologyStoreFormat::parseIdList(v->toString(), values);
    }

    // A text column holds the decimal text of the 64 bits; a 64-bit integer
    // column the bits; a 32-bit column (layers of older writers) a signed
    // value widened with its sign.
    bool attribute(std::size_t field, std::uint64_t& out) const
    {
        out = 0;
        const Variant* v = value(field);
        if (v == nullptr)
            return true;
        switch (v->type()) {
        case StoreCore::DataType_String: {
            const char* text = v->toString();
            if (text == nullptr || *text == '\0')
                return true;
            // Digits after an optional '-' only: strtoll would take spaces
            // and a '+' too.
            const char* digits = *text == '-' ? text + 1 : text;
            bool whole = *digits != '\0';
            for (const char* p = digits; whole && *p != '\0'; ++p)
                whole = *p >= '0' && *p <= '9';
            char* end = nullptr;
            errno = 0;
            if (*text == '-') {
                const long long signedValue = std::strtoll(text, &end, 10);
                out = static_cast<std::uint64_t>(signedValue);
            } else {
                out = std::strtoull(text, &end, 10);
            }
            if (whole && end != text && *end == '\0' && errno != ERANGE)
                return true;
            return fail(std::string("field ") + m_names[field] + " holds \"" + shown(text)
                + "\", not a whole decimal number");
        }
        case StoreCore::DataType_Int64:
        case StoreCore::DataType_UInt64:
            out = v->toUInt64();
            return true;
        case StoreCore::DataType_Double:
            out = static_cast<std::uint64_t>(static_cast<long long>(v->toDouble()));
            return true;
        default:
            out = static_cast<std::uint64_t>(static_cast<long long>(v->toInt32()));
            return true;
        }
    }

private:
    DataStore* m_store;
    std::vector<const char*> m_names;
    bool m_database = false;
    Feature* m_feature = nullptr;
    FeatureSchema* m_schema = nullptr;
    std::vector<int> m_keys;
    std::vector<std::vector<int> > m_overflowKeys;
    mutable std::string m_failure;
    // The record read last, counted from 1 in stored order.
    long long m_record = 0;
};

const Geometries::Point* asPoint(const Geometry* geometry)
{
    return geometry != nullptr && geometry->getGeometryType() == Geometries::GeometryType_Point
        ? static_cast<const Geometries::Point*>(geometry)
        : nullptr;
}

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

// The overflow columns that the lists of the records need in a folder store.
TopologyStoreFormat::OverflowColumns overflowColumnsOf(const TopologyRecords& records)
{
    TopologyStoreFormat::OverflowColumns columns{};
    const std::size_t width = TopologyStoreFormat::kFolderListWidth;
    auto need = [&](TopologyStoreFormat::ListField field, IdSpan list) {
        if (idListTextLength(list) <= width)
            return;
        // Numbers are at most 11 characters: every list can be cut.
        const std::size_t count =
            TopologyStoreFormat::idListColumnCount(TopologyStoreFormat::formatIdList(list.data, list.size), width);
        columns[field] = std::max(columns[field], static_cast<int>(count) - 1);
    };
    for (const NodeRecord& r : records.nodes)
        need(TopologyStoreFormat::List_NodeArcs, r.arcs);
    for (const ArcRecord& r : records.arcs) {
        need(TopologyStoreFormat::List_ArcCommon, r.arc->getCommonFIDs());
        need(TopologyStoreFormat::List_ArcLink, r.arc->getLinkFIDs());
        need(TopologyStoreFormat::List_ArcSharedName, r.arc->getSharedNameIDs());
    }
    for (const NetPolygonRecord& r : records.netPolygons) {
        need(TopologyStoreFormat::List_NetPolygonArcs, r.arcs);
        need(TopologyStoreFormat::List_NetPolygonIslands, r.islands);
    }
    for (const IslandRecord& r : records.islands)
        need(TopologyStoreFormat::List_IslandArcs, r.arcs);
    for (const SimpleNodeRecord& r : records.simpleNodes)
        need(TopologyStoreFormat::List_SimpleNodeCommon, r.node->getCommonFIDs());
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

// Writes the records into the stores given (any may be null).
bool writeRecords(const TopologyRecords& records, DataStore* node, DataStore* arc, DataStore* netPolygon,
                  DataStore* islandPolygon, DataStore* simpleNode, bool exportNetPolygonWithIsland)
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

    if (node != nullptr) {
        int position = 0;
        ok = writeLayer(nodes, records.nodes, [&](const NodeRecord& r) {
                 Feature* f = nodes.newFeature(r.node->getPoint());
                 nodes.setId(f, N_TopoId, position++);
                 nodes.setList(f, N_ArcList, r.arcs);
             }) && ok;
    }
    if (arc != nullptr) {
        int position = 0;
        ok = writeLayer(arcs, records.arcs, [&](const ArcRecord& r) {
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
             }) && ok;
    }
    if (islandPolygon != nullptr) {
        int position = 0;
        ok = writeLayer(islands, records.islands, [&](const IslandRecord& r) {
                 Feature* f = islands.newFeature(static_cast<const Geometry*>(r.island->getPolygon()));
                 islands.setId(f, I_TopoId, position++);
                 islands.setList(f, I_ArcList, r.arcs);
                 islands.setId(f, I_Outer, r.outerPolygon);
             }) && ok;
    }
    if (netPolygon != nullptr) {
        int position = 0;
        ok = writeLayer(polygons, records.netPolygons, [&](const NetPolygonRecord& r) {
                 // Without islands the polygon with its islands is the polygon.
                 const bool withIslands = exportNetPolygonWithIsland && r.polygon->getIslandPolygonSize() != 0;
                 Feature* f = polygons.newFeature(static_cast<const Geometry*>(
                     withIslands ? r.polygon->getPolygonWithIsland() : r.polygon->getPolygon()));
                 polygons.setId(f, P_TopoId, position++);
                 polygons.setList(f, P_ArcList, r.arcs);
                 polygons.setList(f, P_IslandList, r.islands);
             }) && ok;
    }
    if (simpleNode != nullptr) {
        int position = 0;
        ok = writeLayer(simples, records.simpleNodes, [&](const SimpleNodeRecord& r) {
                 Feature* f = simples.newFeature(r.node->getPoint());
                 simples.setId(f, S_TopoId, position++);
                 simples.setId(f, S_Arc, r.relateArc);
                 simples.setId(f, S_Polygon, r.relatePolygon);
                 simples.setId(f, S_Layer, r.layerId);
                 simples.setId(f, S_Feature, r.id);
                 simples.setList(f, S_Common, r.node->getCommonFIDs());
             }) && ok;
    }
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
    return writeRecords(records, node, arc, netPolygon, islandPolygon, simpleNode, exportNetPolygonWithIsland);
}

bool TopologyStoreCore::exportCreatingLayers(const Topology* topology, StoreCore::DatastoreType type,
                                             bool exportNetPolygonWithIsland, bool exportZeroPolygon,
                                             const CreateLayers& createLayers)
{
    if (topology == nullptr)
        return false;
    // One set of records serves both the column counts and the writing.
    const TopologyRecords records = buildRecords(const_cast<Topology&>(*topology), exportZeroPolygon);
    DataStore* stores[5] = {nullptr, nullptr, nullptr, nullptr, nullptr};
    const TopologyStoreFormat::OverflowColumns columns =
        TopologyStoreFormat::isFolderStore(type) ? overflowColumnsOf(records) : TopologyStoreFormat::OverflowColumns{};
    if (!createLayers(columns, stores))
        return false;
    return writeRecords(records, stores[0], stores[1], stores[2], stores[3], stores[4], exportNetPolygonWithIsland);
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
