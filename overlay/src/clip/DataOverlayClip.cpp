/*
 * Overlays clip layers on origin layers and writes the outcome to result layers. Clip polygons are
 * cloned into a spatial index that lives for one run; origin features that meet them are cut or
 * dropped, and the others pass through unchanged. process() is the entry point: it hands over to
 * processClip() when m_clip and m_oneByOne are both set, and otherwise cuts all origin layers
 * before it copies what is kept and appends clip features. Layers and selections must be
 * registered before the run. The class only borrows the layers, while geometries made during a run
 * are released here or handed to a ResultWriter.
 */
#include <OverlayOps/clip/DataOverlayClip.h>

#include <OverlayOps/DataStoreSetup.h>

#include "../extract/OverlayWriting.h"

#include <Algorithm/geom/GeometryUtil.h>
#include <CartoKernel/index/GeometryRTree.h>
#include <Geometries/Geometry.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Polygon.h>
#include <GeosBridge/GeometryAlgo.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/LastError.h>

#include <algorithm>
#include <new>
#include <string>
#include <unordered_set>
#include <vector>

namespace Vel {
namespace OverlayOps {

using Algorithm::GeometryUtil;
using CartoKernel::GeometryRTree;
using Geometries::GeoVectorT;
using Geometries::Geometry;
using Geometries::GeometryFactory;
using GeosBridge::GeometryAlgo;
using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::LastError;
using StoreCore::StoreCoreVectorT;

namespace {

constexpr const char* kOverlayClipSubject = "overlay clip";

// A store called roads gives "layer roads" in messages; a null store, or a null or empty name,
// gives "a layer", so callers can pass any pointer they hold.
std::string overlayClipLayer(const DataStore* store)
{
    const char* name = store != nullptr ? store->GetLayerName() : nullptr;
    return name != nullptr && *name != '\0' ? std::string("layer ") + name : std::string("a layer");
}

// The geometry less the clip area, reduced to the parts of the layer's
// kind; null when nothing of that kind is left.
Geometry* overlayClipRemainder(const Geometry* geometry, const Geometry* area, int layerKind)
{
    // The difference is only an intermediate, destroyed once the wanted parts have been taken from
    // it. What is returned belongs to the caller.
    Geometry* difference = GeometryAlgo::difference(geometry, area);
    if (difference == nullptr)
        return nullptr;
    // A layer kind of 0 yields no remainder at all. For other kinds, stray parts left by the cut
    // are filtered out, so a polygon layer does not receive lines or points.
    Geometry* remainder = layerKind == 0
        ? nullptr
        : GeometryUtil::getPureGeometry(difference, static_cast<Geometries::GeometryType>(layerKind));
    GeometryFactory::destoryGeometry(difference);
    // An empty geometry becomes null here, which leaves callers a single test for "nothing left"
    // before they write a feature.
    if (remainder != nullptr && remainder->getDimension() == Geometries::DimensionType_Empty) {
        GeometryFactory::destoryGeometry(remainder);
        remainder = nullptr;
    }
    return remainder;
}

bool overlayClipCopy(DataStore* source, StoreCoreVectorT<int>& fids, DataStore* target)
{
    // Having nothing to copy counts as success, and convertDataStore is then not called.
    if (fids.empty() || DataStoreSetup::convertDataStore(source, fids, target))
        return true;
    LastError::setIfNone(overlayClipLayer(target), "the features of " + overlayClipLayer(source)
        + " could not be copied");
    return false;
}

} // namespace

// Holds the clip polygons of one run. The index refers to the same pointers that are listed in
// owned, and only owned releases them, so whatever is inserted must be listed there too.
struct DataOverlayClip::ClipParts {
    // Can be null when creation fails; loadClipParts() tests for that before anything is inserted
    // or searched.
    GeometryRTree* index = GeometryRTree::create();
    std::vector<Geometry*> owned;

    ClipParts() = default;
    // Two copies would each destroy the same index and polygons, so copying is barred.
    ClipParts(const ClipParts&) = delete;
    ClipParts& operator=(const ClipParts&) = delete;
    ~ClipParts()
    {
        // The index goes first, while the polygons it refers to still exist.
        GeometryRTree::destroy(index);
        for (Geometry* part : owned)
            GeometryFactory::destoryGeometry(part);
    }
};

// m_oneByOne starts as false, so process() takes the batch route by default. Setting it has no
// effect while m_clip is false.
DataOverlayClip::DataOverlayClip() : m_clip(true), m_moveClipDataToResult(false), m_oneByOne(false) {}

DataOverlayClip::~DataOverlayClip() { reset(); }

DataOverlayClip* DataOverlayClip::create() { return new (std::nothrow) DataOverlayClip(); }

void DataOverlayClip::destroy(DataOverlayClip*& op)
{
    delete op;
    op = nullptr;
}

void DataOverlayClip::addOriginDataStore(DataStore* store)
{
    // Skipping null shifts positions: adding A, null and B puts B at index 1. This matters because
    // origins and results are paired by index.
    if (store != nullptr)
        m_originDataStores.push_back(store);
}

DataStore* DataOverlayClip::getOriginDataStore(std::uint64_t index) const
{
    // The bound is checked on the full 64-bit value, before the cast could shorten it where size_t
    // is narrower.
    return index < m_originDataStores.size() ? m_originDataStores[static_cast<size_t>(index)] : nullptr;
}

void DataOverlayClip::addClipDataStore(DataStore* store)
{
    if (store != nullptr)
        m_clipDataStores.push_back(store);
}

void DataOverlayClip::addResultDataStore(DataStore* store)
{
    if (store != nullptr)
        m_resultDataStores.push_back(store);
}

void DataOverlayClip::reset()
{
    // The layers themselves are not destroyed, and the option flags keep their values for the next
    // run.
    m_originDataStores.clear();
    m_clipDataStores.clear();
    m_resultDataStores.clear();
    m_clipSelections.clear();
    m_filterSelections.clear();
}

void DataOverlayClip::clearDataStores()
{
    // Clip and result layers stay, along with the clip selections, so new origin layers can be run
    // against them. The filter selections go too, because they are looked up by origin layer.
    m_originDataStores.clear();
    m_filterSelections.clear();
}

DataStore* DataOverlayClip::resultOf(size_t origin) const
{
    // One result layer collects every origin; otherwise origin i goes to result i. With origins A,
    // B and C, a single result receives all three, while three results give C the third. Null
    // means there is no partner, and callers skip that origin.
    if (m_resultDataStores.size() == 1)
        return m_resultDataStores[0];
    return origin < m_resultDataStores.size() ? m_resultDataStores[origin] : nullptr;
}

bool DataOverlayClip::checkRun() const
{
    if (m_originDataStores.empty() || m_resultDataStores.empty() || m_clipDataStores.empty())
        return LastError::fail(kOverlayClipSubject, "origin, clip and result layers are all needed");
    // Two results for three origins are refused because the third would have no partner. A single
    // result suits any number of origins, and surplus results are accepted.
    if (m_resultDataStores.size() > 1 && m_resultDataStores.size() < m_originDataStores.size())
        return LastError::fail(kOverlayClipSubject,
            std::to_string(m_resultDataStores.size()) + " result layers cannot pair with "
                + std::to_string(m_originDataStores.size()) + " origin layers");
    // A refused selection stops the run before any result layer is written, with the refusal's own
    // text as the message.
    if (m_filterSelections.refused())
        return LastError::fail(kOverlayClipSubject, m_filterSelections.refusal());
    if (m_clipSelections.refused())
        return LastError::fail(kOverlayClipSubject, m_clipSelections.refusal());
    return true;
}

// Gathers clip polygons, honouring the selection of each clip layer. On failure, the polygons
// gathered so far are left to the ClipParts destructor.
bool DataOverlayClip::loadClipParts(ClipParts& parts, bool polygonLayersOnly) const
{
    if (parts.index == nullptr)
        return LastError::fail(kOverlayClipSubject, "no memory for the clip index");
    for (DataStore* store : m_clipDataStores) {
        if (store == nullptr)
            continue;
        // process() wants polygon layers only. processClip() passes false, so polygons found in
        // the features of any clip layer count there.
        if (polygonLayersOnly && !OverlayWriting::isPolygonType(OverlayWriting::layerType(store)))
            continue;
        OverlayWriting::AttributeSwitch geometriesOnly(store);
        const bool read = readBlocks(store, m_clipSelections.find(store), [&](int, Feature& feature) {
            GeoVectorT<const Geometry*> polygons;
            GeometryUtil::getPureGeometry(feature.GetGeometry(), Geometries::GeometryType_Polygon, polygons);
            for (const Geometry* polygon : polygons) {
                // The extracted polygon belongs to the feature being read, so a clone that lasts
                // for the whole run is indexed instead. A feature with several polygons adds one
                // entry for each, which keeps later searches tight.
                Geometry* copy = polygon->clone();
                parts.owned.push_back(copy);
                parts.index->insert(copy);
            }
            return true;
        });
        if (!read) {
            LastError::addContext("clip", overlayClipLayer(store));
            return false;
        }
    }
    return true;
}

// Returns the combined clip area that meets the geometry. The caller must destroy it; null means
// there is nothing to subtract.
Geometry* DataOverlayClip::cacClipGeo(ClipParts& parts, const Geometry* geometry)
{
    if (geometry == nullptr)
        return nullptr;
    GeometryRTree::GeometryList meeting;
    if (!parts.index->search(geometry, StoreCore::SpatialOperations_Intersects, meeting, true) || meeting.empty())
        return nullptr;
    // Even a lone part is cloned, because callers destroy the result while the indexed part is
    // still needed for later features.
    if (meeting.size() == 1)
        return meeting[0]->clone();
    GeoVectorT<Geometries::Polygon*> copies;
    for (Geometry* part : meeting)
        copies.push_back(static_cast<Geometries::Polygon*>(part->clone()));
    // Clip polygons may overlap one another, so they are merged before being subtracted. The
    // multipolygon takes over the copies, and destroying it is their only release.
    Geometries::MultiPolygon* together = GeometryFactory::createMultiPolygon(copies, true);
    Geometry* united = GeometryAlgo::unaryUnion(together);
    GeometryFactory::destoryGeometry(together);
    return united;
}

bool DataOverlayClip::process()
{
    if (m_clip && m_oneByOne)
        return processClip();
    if (!checkRun())
        return false;
    ClipParts parts;
    if (!loadClipParts(parts, true))
        return false;

    // Without clip polygons nothing can be cut, so each origin layer is copied whole. Selections
    // are not consulted on this path, and no clip features are appended.
    if (parts.owned.empty()) {
        for (size_t i = 0; i < m_originDataStores.size(); ++i) {
            DataStore* origin = m_originDataStores[i];
            DataStore* result = resultOf(i);
            if (origin == nullptr || result == nullptr)
                continue;
            if (!DataStoreSetup::convertDataStore(origin, result)) {
                LastError::setIfNone(overlayClipLayer(result),
                    "the features of " + overlayClipLayer(origin) + " could not be copied");
                return false;
            }
        }
        return true;
    }

    // The cut features of every origin layer first, then what is kept of
    // each, then the clip features.
    std::vector<StoreCoreVectorT<int> > keepLists(m_originDataStores.size());
    for (size_t i = 0; i < m_originDataStores.size(); ++i) {
        DataStore* origin = m_originDataStores[i];
        DataStore* result = resultOf(i);
        if (origin == nullptr || result == nullptr)
            continue;
        const StoreCoreVectorT<int>* selection = m_filterSelections.find(origin);
        std::unordered_set<int> selected;
        if (selection != nullptr)
            selected.insert(selection->begin(), selection->end());
        const int layerKind = OverlayWriting::kindOf(OverlayWriting::layerType(origin));
        StoreCoreVectorT<int> cutSet;
        ResultWriter writer(result);
        GeometryRTree::GeometryList meeting;
        const bool read = readBlocks(origin, nullptr, [&](int fid, Feature& feature) {
            const Geometry* geometry = feature.GetGeometry();
            if (!parts.index->search(geometry, StoreCore::SpatialOperations_Intersects, meeting, true))
                return true;
            // The selection limits what is cut, not what is output: a feature outside it stays off
            // cutSet and is later copied whole.
            if (selection != nullptr && selected.count(fid) == 0)
                return true;
            // Being on cutSet keeps the original out of the later copy. With m_clip false nothing
            // else happens, so the feature vanishes; with m_clip true its remainder is written in
            // its place.
            cutSet.push_back(fid);
            if (!m_clip)
                return true;
            Geometry* area = cacClipGeo(parts, geometry);
            Geometry* remainder = area != nullptr ? overlayClipRemainder(geometry, area, layerKind) : nullptr;
            GeometryFactory::destoryGeometry(area);
            if (remainder != nullptr)
                writer.add(feature, remainder);
            return true;
        }, [&]() { return writer.flush(); });
        // The writer's outcome is not looked at after each add, so failed() has to be asked as
        // well as the result of the read.
        if (!read || writer.failed()) {
            LastError::addContext("origin", overlayClipLayer(origin));
            return false;
        }
        StoreCoreVectorT<int> all = OverlayWriting::allIds(origin);
        // With ids 1, 2, 3 and 4 in the layer and 2 and 4 on cutSet, ids 1 and 3 remain to be
        // copied.
        keepLists[i] = cutSet.empty() ? all : OverlayWriting::without(all, cutSet);
    }
    for (size_t i = 0; i < m_originDataStores.size(); ++i) {
        DataStore* origin = m_originDataStores[i];
        DataStore* result = resultOf(i);
        if (origin != nullptr && result != nullptr && !overlayClipCopy(origin, keepLists[i], result))
            return false;
    }

    // Clip features go only into a first result layer of their kind: a
    // polygon clip layer is never appended to a line or point layer.
    DataStore* first = m_resultDataStores[0];
    const int firstKind = OverlayWriting::kindOf(OverlayWriting::layerType(first));
    for (DataStore* clip : m_clipDataStores) {
        if (clip == nullptr || first == nullptr)
            continue;
        if (OverlayWriting::kindOf(OverlayWriting::layerType(clip)) != firstKind)
            continue;
        const StoreCoreVectorT<int>* selection = m_clipSelections.find(clip);
        // Without a selection the whole clip layer is appended, including features that met no
        // origin feature.
        StoreCoreVectorT<int> fids = selection != nullptr ? *selection : OverlayWriting::allIds(clip);
        if (!overlayClipCopy(clip, fids, first))
            return false;
    }
    return true;
}

// Cuts and writes one feature at a time. Unlike the batch route, it passes the filter selection to
// the read, so features outside it do not reach the result, and it appends no clip features.
bool DataOverlayClip::processClip()
{
    if (!checkRun())
        return false;
    ClipParts parts;
    if (!loadClipParts(parts, false))
        return false;
    for (size_t i = 0; i < m_originDataStores.size(); ++i) {
        DataStore* origin = m_originDataStores[i];
        DataStore* result = resultOf(i);
        if (origin == nullptr || result == nullptr)
            continue;
        const int layerKind = OverlayWriting::kindOf(OverlayWriting::layerType(origin));
        ResultWriter writer(result);
        const bool read = readBlocks(origin, m_filterSelections.find(origin), [&](int, Feature& feature) {
            const Geometry* geometry = feature.GetGeometry();
            Geometry* area = cacClipGeo(parts, geometry);
            // With no clip area to subtract, the feature goes out with its own geometry.
            if (area == nullptr) {
                writer.add(feature);
                return true;
            }
            Geometry* remainder = overlayClipRemainder(geometry, area, layerKind);
            GeometryFactory::destoryGeometry(area);
            // The writer takes over the remainder. A feature with nothing left is simply not
            // written.
            if (remainder != nullptr)
                writer.add(feature, remainder);
            return true;
        }, [&]() { return writer.flush(); });
        if (!read || writer.failed()) {
            LastError::addContext("origin", overlayClipLayer(origin));
            return false;
        }
    }
    return true;
}

} // namespace OverlayOps
} // namespace Vel
