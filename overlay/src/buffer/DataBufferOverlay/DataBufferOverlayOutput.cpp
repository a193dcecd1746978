// The output of DataBufferOverlay: each merged area written as a copy of
// the source feature that the geometry match index names for it (with the
// ids of its sources in the info field), or with one template feature.

#include <OverlayOps/buffer/DataBufferOverlay.h>

#include "../BufferOverlayServices.h"

#include <OverlayOps/geometry/DataGeometryOutput.h>
#include <OverlayOps/match/DataGeometryMatch.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/geom/GeometryUtil.h>
#include <Geometries/GeometryDestroyer.h>
#include <Geometries/GeometryFactory.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/LastError.h>

#include <memory>
#include <string>

namespace Vel {
namespace OverlayOps {

using Geometries::Geometry;
using StoreCore::DataStore;
using StoreCore::Feature;

namespace {

typedef std::unique_ptr<Geometry, Geometries::GeometryDestroyer> OwnedGeometry;

// Used in two ways below: as a bit of m_expandShrinkMode and as the complete value of that mode.
constexpr unsigned char kShrink = 4;
constexpr double kDelegateRatio = 0.5;

// Frees the areas on each way out of the scope, exceptions included. It works on the caller's list
// by reference, so that list is empty afterwards and holds no dangling pointers.
struct AreaRelease {
    DataBufferOverlay::GeometryList& areas;
    ~AreaRelease()
    {
        for (Geometry* area : areas)
            Geometries::GeometryFactory::destoryGeometry(area);
        areas.clear();
    }
};

// Reads the type through the pointer, so the geometry must not be null.
bool isPolygonal(const Geometry* geometry)
{
    const Geometries::GeometryType type = geometry->getGeometryType();
    return type == Geometries::GeometryType_Polygon || type == Geometries::GeometryType_MultiPolygon;
}

} // namespace

// Takes over the areas: they are destroyed before it returns, whether writing worked or not. Both
// output ways therefore write clones. The lists and the hole limit matter just for the output as
// copies.
bool DataBufferOverlay::outputMergeBufferOverlay(GeometryList& areas, const std::vector<FidList>& lists,
                                                 double holeLimit)
{
    AreaRelease release{areas};
    if (areas.empty())
        return true;
    return m_outPutEntity ? outputAsCopies(areas, lists, holeLimit) : outputWithTemplate(areas);
}

// Takes the first feature of the first origin store as the model and inserts it once for each
// single part, with only the geometry changed. Everything goes to the first result store.
bool DataBufferOverlay::outputWithTemplate(GeometryList& areas)
{
    DataStore* result = m_resultDataStores.empty() ? nullptr : m_resultDataStores[0];
    DataStore* origin = m_originDataStores.empty() ? nullptr : m_originDataStores[0];
    if (result == nullptr || origin == nullptr) {
        fail("no result or origin store for the template output");
        return false;
    }
    // Reading is rewound before the fetch so that the first feature is the one taken, and again
    // after it so that the next reader does not start at the second.
    origin->ResetReading();
    std::unique_ptr<Feature, void (*)(Feature*)> model(origin->GetNextFeature(), Feature::DestroyFeature);
    origin->ResetReading();
    if (!model) {
        fail("the first origin store gives no template feature");
        return false;
    }
    // Switched off for the run of inserts and on again after the loop. A refused insert leaves the
    // loop with break, not return, so that the index setting is restored then too.
    result->SetUpdateSpatialIndex(false);
    bool ok = true;
    Geometries::GeoVectorT<Geometry*> parts;
    Algorithm::GeometryUtil::getSingleGeometry(areas, parts);
    for (Geometry* part : parts) {
        model->SetGeometry(part->clone(), true);
        model->SetFeatureSchema(result->GetFeatureSchema());
        // One model serves all the parts, so its id is set back before each insert; the part must
        // not go in under the id of the template.
        model->SetFID(-1);
        if (result->InsertFeature(model.get()) < 0) {
            fail("a merged area was refused by the result store: " + StoreCore::LastError::text());
            ok = false;
            break;
        }
    }
    result->SetUpdateSpatialIndex(true);
    result->ResetReading();
    return ok;
}

// Finds the sources of each single part in the match index, picks the source whose feature is
// copied, and collects everything in the output before one write at the end. The list at index i
// holds the group's ids in the origin store at index i.
bool DataBufferOverlay::outputAsCopies(GeometryList& areas, const std::vector<FidList>& lists, double holeLimit)
{
    DataGeometryOutput& output = *m_geometryOutput;
    DataGeometryMatch& match = *m_geometryMatch;
    output.setSourceLayers(m_originDataStores);
    output.setResultLayers(m_resultDataStores);
    output.addResultInfoField(m_resultInfoField.c_str());
    match.setUseDelegatePoint(false);
    // A store with nothing in the group takes no part in the match: read
    // whole, it would credit areas to features of other groups.
    StoreList indexed = m_originDataStores;
    // Unused stores become null instead of being erased, which keeps the others at their index.
    // With ids only in the third of three stores, that store stays at 2, as in the list given to
    // the output.
    for (std::size_t i = 0; i < indexed.size(); ++i) {
        if (i >= lists.size() || lists[i].empty())
            indexed[i] = nullptr;
        else
            match.addFilterSelections(indexed[i], lists[i]);
    }
    match.setSourceLayers(indexed);
    for (const std::string& name : m_mergeInfoFields)
        match.addNameField(name.c_str());
    // The output and the match are members that outlive this call, so both are reset on each
    // return from here on; otherwise the next group would start with the layers and filters of
    // this one.
    const auto clear = [&]() {
        output.reset();
        match.reset();
    };
    if (!match.buildGeometryTree()) {
        fail("indexing the sources of a group failed: " + StoreCore::LastError::text());
        clear();
        return false;
    }

    // Together with the bit test in the loop, this lets mode 5 into the single source case, since
    // it has the bit 4 and is not equal to 4. Mode 4 fails here, and mode 1 fails the bit test.
    const bool isolate = m_isolateDataMode && m_expandShrinkMode != kShrink;
    const bool oneResult = m_resultDataStores.size() == 1;
    // Feature 17 of layer 2 gives "17" with a single result store and "2,17" with several, where
    // the id alone would not tell the layers apart.
    const auto infoOf = [oneResult](int fid, int layer) {
        return oneResult ? std::to_string(fid) : std::to_string(layer) + "," + std::to_string(fid);
    };
    // Owns the new geometries until the function ends, so they are still alive when outPutGeometry
    // runs.
    std::vector<OwnedGeometry> written;
    Geometries::GeoVectorT<Geometry*> parts;
    Algorithm::GeometryUtil::getSingleGeometry(areas, parts);
    for (Geometry* part : parts) {
        Geometries::GeoVectorT<Geometry*> found;
        match.searchGeometry(part, found);
        int fid = 0;
        int layer = 0;
        std::string info;
        Geometry* geometry = nullptr;
        // If the index has no first geometry either, fid and layer stay 0 and the part is still
        // written.
        if (found.empty()) {
            // Credited to the first indexed geometry.
            if (Geometry* first = match.getGeometryInfo(0))
                match.searchGeoInfo(first, fid, layer);
            info = infoOf(fid, layer);
            geometry = part->clone();
        } else if (found.size() == 1 && isolate && (m_expandShrinkMode & kShrink) != 0) {
            Geometry* source = found[0];
            // A part whose one source is not a polygon is dropped here and gets no output feature.
            if (!isPolygonal(source))
                continue;
            // Only the sizes are compared. A part of 120 over a source of 100 is replaced by the
            // source polygon. A part of 80 leaves geometry null and goes on to the general case
            // below.
            if (Algorithm::GeometryAlgorithm::cacGeometryArea(part)
                >= Algorithm::GeometryAlgorithm::cacGeometryArea(source)) {
                // The area covers its one source polygon: the polygon itself.
                match.searchGeoInfo(source, fid, layer);
                info = infoOf(fid, layer);
                geometry = source->clone();
                BufferOverlayServices::removeSmallHoles(geometry, holeLimit);
            }
        }
        // Reached with several sources, or with one that the branch above did not settle. The
        // delegate alone supplies fid and layer, while the info text names each source found.
        if (geometry == nullptr) {
            Geometry* delegate = match.searchDelegateGeometry(found, kDelegateRatio);
            match.searchGeoInfo(delegate, fid, layer);
            for (Geometry* source : found) {
                int sourceFid = 0;
                int sourceLayer = 0;
                match.searchGeoInfo(source, sourceFid, sourceLayer);
                info += (info.empty() ? "" : ",") + infoOf(sourceFid, sourceLayer);
            }
            geometry = part->clone();
        }
        written.emplace_back(geometry);
        output.addGeometry(geometry, fid, layer);
        if (!m_resultInfoField.empty())
            output.setGeometryInfo(geometry, info.c_str());
    }
    bool ok = true;
    if (!written.empty()) {
        ok = output.outPutGeometry();
        if (!ok)
            fail("writing the merged areas failed: " + StoreCore::LastError::text());
        // The stores reported by the output become the result stores for the calls that follow.
        // This has to happen before clear, which resets the output.
        if (!m_resultInfoField.empty())
            m_resultDataStores = output.getResultLayers();
    }
    clear();
    return ok;
}

} // namespace OverlayOps
} // namespace Vel
