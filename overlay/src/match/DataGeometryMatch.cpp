/*
 * Copies the geometries of the source layers into memory and answers spatial and name lookups over
 * them. buildGeometryTree() reads the layers, splits each copy into keys (its single parts or
 * interior points) and loads the keys into an R-tree. The lookup tables refer to copies by their
 * position in one list, so a key found in the tree leads to its copy, and the copy to its feature
 * id, layer and name id. Layers, filters and name fields have to be set before building.
 * Geometries handed out belong to this object and end with clearGeometry() or reset().
 */
#include <OverlayOps/match/DataGeometryMatch.h>

#include <OverlayOps/fusion/FusionValues.h>
#include <OverlayOps/topology/TopologyNetPolygonBuilder.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/geom/GeometryUtil.h>
#include <Algorithm/interiorpoint/GeometryInteriorPointExtractor.h>
#include <CartoKernel/index/GeometryRTree.h>
#include <Geometries/Geometry.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/Point.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/Field.h>

#include <algorithm>
#include <iterator>
#include <new>

namespace Vel {
namespace OverlayOps {

using Geometries::GeoVectorT;
using Geometries::Geometry;
using Geometries::GeometryFactory;
using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::FeatureSchema;

namespace {

bool isPolygonal(const Geometry* geometry)
{
    const int type = geometry->getGeometryType();
    return type == Geometries::GeometryType_Polygon || type == Geometries::GeometryType_MultiPolygon;
}

} // namespace

DataGeometryMatch::DataGeometryMatch() : m_index(CartoKernel::GeometryRTree::create()) {}

DataGeometryMatch::~DataGeometryMatch()
{
    // The tree has to outlive reset(), which still clears it and frees the geometries its items
    // point at.
    reset();
    CartoKernel::GeometryRTree::destroy(m_index);
}

DataGeometryMatch* DataGeometryMatch::create()
{
    return new (std::nothrow) DataGeometryMatch();
}

void DataGeometryMatch::destroy(DataGeometryMatch*& match)
{
    delete match;
    match = nullptr;
}

void DataGeometryMatch::addSourceLayer(DataStore* store)
{
    // Null stores are dropped here and use up no layer index.
    if (store != nullptr)
        m_sourceLayers.push_back(store);
}

void DataGeometryMatch::setSourceLayers(const StoreCore::StoreCoreVectorT<DataStore*>& stores)
{
    // Null entries are kept, unlike in addSourceLayer(), so that layer indexes still follow the
    // caller's list; building skips them.
    for (size_t i = 0; i < stores.size(); ++i)
        m_sourceLayers.push_back(stores[i]);
}

void DataGeometryMatch::addFilterSelections(DataStore* store, const StoreCore::StoreCoreVectorT<int>& fids)
{
    m_filters.add(store, fids);
}

void DataGeometryMatch::addNameField(const char* name)
{
    if (name != nullptr && *name != '\0')
        m_nameFields.emplace_back(name);
}

// ---- Building -------------------------------------------------------------------

void DataGeometryMatch::makeKeys(Copy& copy) const
{
    // Without delegate points the keys are the single parts of the copy, borrowed from it and not
    // freed separately.
    if (!m_useDelegatePoint) {
        GeoVectorT<Geometry*> parts;
        Algorithm::GeometryUtil::getSingleGeometry(copy.geometry, parts);
        for (size_t i = 0; i < parts.size(); ++i)
            if (parts[i] != nullptr)
                copy.keys.push_back(parts[i]);
        return;
    }
    // Delegate points are new geometries, which releaseCopies() has to free along with the copy.
    GeoVectorT<Geometries::Point> points;
    if (isPolygonal(copy.geometry))
        collectPolygonInteriorPoints(copy.geometry, points);
    else
        Algorithm::GeometryInteriorPointExtractor::extractMiddlePoint(copy.geometry, points);
    for (size_t i = 0; i < points.size(); ++i)
        copy.keys.push_back(GeometryFactory::createPoint(points[i].getX(), points[i].getY()));
}

// Takes ownership of geometry. The tables get the position in m_copies, not a pointer to the
// entry, because entries may move as the list grows. One copy can own several keys, each mapped
// back to the same position.
void DataGeometryMatch::addCopy(Geometry* geometry, int fid, int layerIndex, int nameId)
{
    m_copies.push_back(Copy{geometry, fid, layerIndex, nameId, {}});
    const size_t position = m_copies.size() - 1;
    Copy& copy = m_copies.back();
    m_copyPositions[geometry] = position;
    makeKeys(copy);
    for (size_t i = 0; i < copy.keys.size(); ++i)
        m_keyOwners[copy.keys[i]] = position;
    // Unnamed copies (id -1) stay out of the name table and of the count that makes
    // searchDelegateGeometry() group by name.
    if (nameId >= 0) {
        m_copiesByName[nameId].push_back(position);
        ++m_namedCopies;
    }
}

// Adds the copies of one layer. A feature's name values are joined into one text, and equal texts
// share an id across layers, because m_nameIds is not split by layer.
bool DataGeometryMatch::indexLayer(DataStore* store, int layerIndex)
{
    FeatureSchema* schema = store->GetFeatureSchema();
    std::vector<int> nameColumns;
    FeatureSchema* kept = nullptr;
    if (schema != nullptr && !m_nameFields.empty()) {
        // The ignore flags limit reading to the name columns. They belong to the caller's store,
        // so a clone of the schema remembers them and they are put back after the read, even if it
        // returned false.
        kept = schema->Clone();
        schema->SetAttributeIgnored(true);
        for (const std::string& name : m_nameFields) {
            // Field names are held as UTF-8 and must be in the layer's encoding for the lookup. A
            // name the layer lacks is skipped and leaves no gap in the joined text.
            const std::string local = stringFromUTF8(name.c_str(), schema->GetStringEncoding());
            const int column = schema->GetFieldIndex(local.c_str());
            if (column < 0)
                continue;
            nameColumns.push_back(column);
            if (StoreCore::Field* field = schema->GetField(static_cast<uint64_t>(column)))
                field->SetIgnored(false);
        }
    }

    const bool read = readBlocks(store, m_filters.find(store), [&](int fid, Feature& feature) {
        int nameId = -1;
        if (!nameColumns.empty()) {
            std::string content;
            const auto& attributes = feature.Attributemap();
            for (size_t i = 0; i < nameColumns.size(); ++i) {
                // A column without an entry in the attributes still gets its comma: values A and B
                // give "A,B", A and a missing second value give "A,".
                if (i > 0)
                    content += ',';
                if (attributes.find(nameColumns[i]))
                    content += variantToString(attributes.at(nameColumns[i]));
            }
            auto found = m_nameIds.find(content);
            if (found == m_nameIds.end()) {
                // A new text gets the next free number, so ids run 0, 1, 2 by first appearance and
                // index m_contentsById directly. That table points at the keys inside m_nameIds,
                // so entries there must not be erased while it is in use.
                found = m_nameIds.emplace(content, static_cast<int>(m_contentsById.size())).first;
                m_contentsById.push_back(&found->first);
            }
            nameId = found->second;
        }
        Geometry* geometry = feature.GetGeometry();
        // When splitting, each part becomes a copy of its own with the same feature id and name
        // id: a multipolygon of three polygons adds three copies.
        if (m_multiGeoToSingle) {
            GeoVectorT<Geometry*> parts;
            Algorithm::GeometryUtil::getSingleGeometry(geometry, parts);
            for (size_t i = 0; i < parts.size(); ++i)
                if (parts[i] != nullptr)
                    addCopy(parts[i]->clone(), fid, layerIndex, nameId);
        } else {
            addCopy(geometry->clone(), fid, layerIndex, nameId);
        }
        return true;
    });

    if (kept != nullptr) {
        schema->RestoreFieldIgnoreFlagWithClone(kept);
        FeatureSchema::DestroyFeatureSchema(kept);
    }
    return read;
}

// Reads the layers until one fails. Copies read up to then are still loaded into the index, but
// the result is false.
bool DataGeometryMatch::buildGeometryTree()
{
    if (m_sourceLayers.empty())
        return true;
    bool ok = true;
    for (size_t layer = 0; layer < m_sourceLayers.size() && ok; ++layer)
        if (m_sourceLayers[layer] != nullptr)
            ok = indexLayer(m_sourceLayers[layer], static_cast<int>(layer));
    // Every key so far, in reading order, so that the index's item order is
    // the copies' reading order.
    GeoVectorT<Geometry*> keys;
    for (const Copy& copy : m_copies)
        for (size_t i = 0; i < copy.keys.size(); ++i)
            keys.push_back(copy.keys[i]);
    m_index->bulkLoad(keys);
    // These ids follow the iteration order of m_nameIds, while their values follow first
    // appearance, so the list need not be ascending.
    m_idsInContentOrder.clear();
    for (const auto& entry : m_nameIds)
        m_idsInContentOrder.push_back(entry.second);
    return ok;
}

void DataGeometryMatch::releaseCopies()
{
    for (Copy& copy : m_copies) {
        // Only delegate points are freed one by one; parts go with their geometry and would
        // otherwise be freed twice. m_useDelegatePoint must therefore still have the value it had
        // when the keys were made.
        if (m_useDelegatePoint)
            for (size_t i = 0; i < copy.keys.size(); ++i)
                GeometryFactory::destoryGeometry(copy.keys[i]);
        GeometryFactory::destoryGeometry(copy.geometry);
    }
    m_copies.clear();
}

void DataGeometryMatch::clearGeometry()
{
    // The spatial index and every table that names a copy or a key go with
    // the copies: nothing may point at a released geometry.
    m_index->clear();
    // The name ids are left alone, so a text already known keeps its id in the next build; only
    // reset() drops them.
    releaseCopies();
    m_copyPositions.clear();
    m_keyOwners.clear();
    m_copiesByName.clear();
    m_namedCopies = 0;
}

void DataGeometryMatch::reset()
{
    m_index->clear();
    m_sourceLayers.clear();
    m_filters.clear();
    clearGeometry();
    m_nameFields.clear();
    m_nameIds.clear();
    m_contentsById.clear();
    m_idsInContentOrder.clear();
}

// ---- Searches --------------------------------------------------------------------

long DataGeometryMatch::positionOf(const Geometry* geometry) const
{
    if (geometry == nullptr)
        return -1;
    // The lookup goes by address, not by shape: an equal geometry stored elsewhere gives -1.
    const auto found = m_copyPositions.find(geometry);
    return found == m_copyPositions.end() ? -1 : static_cast<long>(found->second);
}

// The tree yields keys, and m_keyOwners leads from each to its copy. Sorting the positions and
// dropping repeats returns a copy hit through several keys once, in reading order: owners 4, 1, 4
// give copies 1 and 4.
bool DataGeometryMatch::searchGeometry(const Geometry* query, GeoVectorT<Geometry*>& found)
{
    found.clear();
    if (query == nullptr || m_copies.empty())
        return false;
    GeoVectorT<Geometry*> keys;
    const auto relation = m_useDelegatePoint ? StoreCore::SpatialOperations_Contains
                                             : StoreCore::SpatialOperations_Intersects;
    if (!m_index->search(query, relation, keys, true) || keys.empty())
        return false;
    std::vector<size_t> positions;
    positions.reserve(keys.size());
    for (size_t i = 0; i < keys.size(); ++i) {
        const auto owner = m_keyOwners.find(keys[i]);
        if (owner != m_keyOwners.end())
            positions.push_back(owner->second);
    }
    std::sort(positions.begin(), positions.end());
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    for (size_t position : positions)
        found.push_back(m_copies[position].geometry);
    return !found.empty();
}

bool DataGeometryMatch::searchGeoInfo(const Geometry* geometry, int& fid, int& layerIndex) const
{
    const long position = positionOf(geometry);
    if (position < 0)
        return false;
    fid = m_copies[static_cast<size_t>(position)].fid;
    layerIndex = m_copies[static_cast<size_t>(position)].layerIndex;
    return true;
}

bool DataGeometryMatch::searchGeoNameInfo(const Geometry* geometry, int& nameId) const
{
    // Set before the lookup, so that unknown geometries and unnamed copies both leave -1.
    nameId = -1;
    const long position = positionOf(geometry);
    if (position < 0)
        return false;
    nameId = m_copies[static_cast<size_t>(position)].nameId;
    return nameId >= 0;
}

bool DataGeometryMatch::searchNameContent(const Geometry* geometry, const char*& content) const
{
    int nameId = -1;
    return searchGeoNameInfo(geometry, nameId) && searchNameContent(nameId, content);
}

bool DataGeometryMatch::searchNameContent(const int& nameId, const char*& content) const
{
    if (nameId < 0 || static_cast<size_t>(nameId) >= m_contentsById.size())
        return false;
    // The pointer leads into the text held by m_nameIds and is valid until reset().
    content = m_contentsById[static_cast<size_t>(nameId)]->c_str();
    return true;
}

bool DataGeometryMatch::searchNameIDFromContent(const char* content, int& nameId) const
{
    const auto found = m_nameIds.find(std::string(content != nullptr ? content : ""));
    if (found == m_nameIds.end())
        return false;
    nameId = found->second;
    return true;
}

// Appends to found without emptying it. A known id gives true even when no copy carries it, as
// after clearGeometry().
bool DataGeometryMatch::searchGeoFromNameInfo(int nameId, GeoVectorT<Geometry*>& found) const
{
    if (nameId < 0 || static_cast<size_t>(nameId) >= m_contentsById.size())
        return false;
    const auto copies = m_copiesByName.find(nameId);
    if (copies != m_copiesByName.end())
        for (size_t position : copies->second)
            found.push_back(m_copies[position].geometry);
    return true;
}

bool DataGeometryMatch::searchGeometryPoint(const Geometry* geometry, GeoVectorT<Geometry*>& keys) const
{
    const long position = positionOf(geometry);
    if (position < 0)
        return false;
    const Copy& copy = m_copies[static_cast<size_t>(position)];
    // The keys themselves are handed out, so the caller must not free them.
    for (size_t i = 0; i < copy.keys.size(); ++i)
        keys.push_back(copy.keys[i]);
    return true;
}

// Picks one candidate to stand for the set. If named copies exist, areas are summed per name id,
// and when even the smallest group reaches ratio times the whole area, its first candidate is
// taken; otherwise the largest single candidate is. With areas 40 and 60 under two names, ratio
// 0.3 picks the 40, since 40 >= 30, while ratio 0.5 picks the 60, since 40 < 50.
Geometry* DataGeometryMatch::searchDelegateGeometry(const GeoVectorT<Geometry*>& candidates, double ratio) const
{
    if (candidates.empty())
        return nullptr;
    std::vector<double> areas(candidates.size(), 0.0);
    // Null candidates count as area 0 but keep their slot, so areas and candidates share indexes.
    for (size_t i = 0; i < candidates.size(); ++i)
        areas[i] = candidates[i] != nullptr ? Algorithm::GeometryAlgorithm::cacGeometryArea(candidates[i]) : 0.0;

    if (m_namedCopies > 0) {
        struct Group {
            double total = 0.0;
            size_t first = 0;
            bool seen = false;
        };
        std::map<int, Group> groups; // by name id, -1 first
        double grand = 0.0;
        for (size_t i = 0; i < candidates.size(); ++i) {
            int nameId = -1;
            // The return value is not needed: on failure nameId is -1, which puts unnamed and
            // unknown candidates into one group.
            searchGeoNameInfo(candidates[i], nameId);
            Group& group = groups[nameId];
            if (!group.seen) {
                group.seen = true;
                group.first = i;
            }
            group.total += areas[i];
            grand += areas[i];
        }
        // The group of the smallest total; on equal totals the lower name id.
        const Group* smallest = nullptr;
        for (const auto& entry : groups)
            if (smallest == nullptr || entry.second.total < smallest->total)
                smallest = &entry.second;
        if (smallest->total >= ratio * grand)
            return candidates[smallest->first];
    }

    size_t largest = 0;
    // The strict comparison keeps the earlier candidate on equal areas.
    for (size_t i = 1; i < candidates.size(); ++i)
        if (areas[i] > areas[largest])
            largest = i;
    return candidates[largest];
}

int DataGeometryMatch::getNameIDInfo(std::uint64_t i) const
{
    return i < m_idsInContentOrder.size() ? m_idsInContentOrder[i] : -1;
}

Geometry* DataGeometryMatch::getGeometryInfo(std::uint64_t i) const
{
    return i < m_copies.size() ? m_copies[i].geometry : nullptr;
}

} // namespace OverlayOps
} // namespace Vel
