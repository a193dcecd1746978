// DataPolylineMosaic: origin polygons cut by the mosaic layers' lines, each
// piece written with the identity of its reference polygon or its source.

#include <OverlayOps/cut/DataPolylineMosaic.h>

#include <OverlayOps/geometry/DataGeometryOutput.h>
#include <OverlayOps/match/DataGeometryMatch.h>

#include <CartoKernel/split/PolylineSplitPolygon.h>
#include <Geometries/Geometry.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreFilter.h>

#include <new>
#include <string>

namespace Vel {
namespace OverlayOps {

using Geometries::Geometry;
using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::LastError;

namespace {

constexpr const char* kSubject = "polyline mosaic";

bool isPolygonal(const Geometry* geometry)
{
    return geometry != nullptr
        && (geometry->getGeometryType() == Geometries::GeometryType_Polygon
            || geometry->getGeometryType() == Geometries::GeometryType_MultiPolygon);
}

// Resets the splitter on every way out of a feature, after emptying its
// source list: the source is the feature's own geometry, never its to free.
struct SplitterReset {
    CartoKernel::PolylineSplitPolygon& splitter;
    ~SplitterReset()
    {
        splitter.getSrsGeos().clear();
        splitter.reset();
    }
};

} // namespace

// Each member carries a deleter that forwards to the matching destroy(), because the objects come
// from create() and not from new. A null from one of the factories becomes std::bad_alloc; the
// deleters then release what was already built, and create() turns the exception into a null
// pointer.
DataPolylineMosaic::DataPolylineMosaic()
    : m_splitter(CartoKernel::PolylineSplitPolygon::create(),
                 [](CartoKernel::PolylineSplitPolygon* p) { CartoKernel::PolylineSplitPolygon::destroy(p); }),
      m_matcher(DataGeometryMatch::create(), [](DataGeometryMatch* p) { DataGeometryMatch::destroy(p); }),
      m_output(DataGeometryOutput::create(), [](DataGeometryOutput* p) { DataGeometryOutput::destroy(p); })
{
    if (!m_splitter || !m_matcher || !m_output)
        throw std::bad_alloc();
}

DataPolylineMosaic::~DataPolylineMosaic()
{
    reset();
}

DataPolylineMosaic* DataPolylineMosaic::create()
{
    try {
        return new DataPolylineMosaic();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void DataPolylineMosaic::destroy(DataPolylineMosaic*& mosaic)
{
    delete mosaic;
    mosaic = nullptr;
}

void DataPolylineMosaic::setFuzzyTolerance(double value)
{
    m_splitter->setFuzzyTolerance(value);
}

void DataPolylineMosaic::setIntersectionEpsilon(double value)
{
    m_splitter->setIntersectionEpsilon(value);
}

void DataPolylineMosaic::setRedundancyVertexTolerance(double value)
{
    m_splitter->setRedundancyVertexTolerance(value);
}

void DataPolylineMosaic::reset()
{
    m_originStores.clear();
    m_mosaicStores.clear();
    m_referenceStores.clear();
    m_resultStores.clear();
    m_filterSelections.clear();
    m_splitter->getSrsGeos().clear();
    m_splitter->reset();
    m_matcher->reset();
    m_output->reset();
}

// Runs the origin layers one after another through polylineMosaic() and stops at the first
// failure. Reference layers are optional: without them the matcher gets no layers and the pieces
// keep the identity of the feature they were cut from.
bool DataPolylineMosaic::process()
{
    if (m_originStores.empty() || m_mosaicStores.empty() || m_resultStores.empty()) {
        LastError::set(kSubject, "no origin, mosaic or result store");
        return false;
    }
    if (m_filterSelections.refused()) {
        LastError::set(kSubject, m_filterSelections.refusal());
        return false;
    }
    const bool references = !m_referenceStores.empty();
    m_matcher->reset();
    m_output->reset();
    if (references) {
        m_matcher->setUseDelegatePoint(true);
        m_matcher->setSourceLayers(m_referenceStores);
        if (!m_matcher->buildGeometryTree()) {
            LastError::addContext(kSubject, "reference layers");
            return false;
        }
    }
    // References come first and origins after them, so an origin's index in this list is
    // referenceCount + j, the layerId used below: with 2 references, origin 1 is entry 3. Null
    // origins are pushed as well, because leaving one out would shift the index of those behind
    // it.
    StoreList sources = m_referenceStores;
    for (DataStore* store : m_originStores)
        sources.push_back(store);
    m_output->setSourceLayers(sources);
    m_output->setResultLayers(m_resultStores);

    bool ok = true;
    const int referenceCount = static_cast<int>(m_referenceStores.size());
    for (std::size_t j = 0; j < m_originStores.size() && ok; ++j) {
        DataStore* store = m_originStores[j];
        if (store == nullptr)
            continue;
        // A single result store takes all origins. With several, origin j goes to store j and the
        // origins beyond the end share the last one: 4 origins with 2 stores go to 0, 1, 1, 1.
        DataStore* result = m_resultStores.size() < 2 ? m_resultStores[0]
            : j < m_resultStores.size()              ? m_resultStores[j]
                                                     : m_resultStores.back();
        if (result == nullptr)
            continue;
        ResultWriter writer(result);
        const int layerId = referenceCount + static_cast<int>(j);
        ok = readBlocks(
            store, m_filterSelections.find(store),
            [&](int, Feature& feature) { return polylineMosaic(layerId, feature, result, writer); },
            [&]() { return writer.flush(); });
        // Writes what the writer may still hold after the last block; the writer goes out of scope
        // at the end of this loop pass.
        if (ok)
            ok = writer.flush();
        if (!ok)
            LastError::addContext(kSubject, "origin layer " + std::to_string(j));
    }
    m_output->reset();
    m_matcher->reset();
    return ok;
}

// Cuts one origin feature and writes the outcome; false means that a write failed. A feature whose
// geometry is null or not polygonal returns true without being written, so it is absent from the
// result but does not stop the run.
bool DataPolylineMosaic::polylineMosaic(int layerId, const Feature& feature, DataStore* result, ResultWriter& writer)
{
    Geometry* geometry = feature.GetGeometry();
    if (result == nullptr || !isPolygonal(geometry))
        return true;
    CartoKernel::PolylineSplitPolygon& splitter = *m_splitter;
    SplitterReset resetOnExit{splitter};
    bool cutting = false;
    for (DataStore* mosaic : m_mosaicStores) {
        if (mosaic == nullptr)
            continue;
        StoreCore::StoreCoreVectorT<int> ids =
            StoreTools::DataStoreFilter::spatialFilterQuery(mosaic, geometry, StoreCore::SpatialOperations_Intersects, false);
        if (ids.empty())
            continue;
        StoreCore::StoreCoreVectorT<Feature*> found;
        mosaic->GetFeature(ids, found);
        for (Feature* line : found) {
            if (line != nullptr && line->GetGeometry() != nullptr) {
                splitter.addSplitGeometry(line->GetGeometry(), false);
                cutting = true;
            }
            Feature::DestroyFeature(line);
        }
    }
    // No mosaic geometry meets this polygon, so the feature is passed on whole and no topology is
    // built.
    if (!cutting) {
        writer.add(feature);
        return !writer.failed();
    }
    splitter.addSourceGeometry(geometry, true, -1, -1);
    splitter.buildTopology();
    splitter.split();
    splitter.getSrsGeos().clear();
    CartoKernel::PolylineSplitPolygon::GeometryList& pieces = splitter.getResultGeos();
    // One piece is the polygon itself; no piece would lose it: both are
    // written unchanged.
    if (pieces.size() < 2) {
        writer.add(feature);
        return !writer.failed();
    }
    if (m_referenceStores.empty()) {
        // The pieces belong to the splitter, which is reset when this method returns, while the
        // writer may hold its features until a later flush. It is therefore given clones.
        for (Geometry* piece : pieces)
            writer.add(feature, piece->clone());
        return !writer.failed();
    }
    // The pieces already collected for the writer go in before these.
    if (!writer.flush())
        return false;
    for (Geometry* piece : pieces) {
        // The source identity is the default and gives way only to a match whose identity is
        // known. With one reference layer, feature 7 of origin 0 starts as fid 7, layer 1; a match
        // recorded as feature 12 of layer 0 makes it fid 12, layer 0. Matches after the first are
        // ignored.
        int fid = feature.FID();
        int layer = layerId;
        Geometries::GeoVectorT<Geometry*> matches;
        if (m_matcher->searchGeometry(piece, matches) && !matches.empty()) {
            int matchedFid = 0;
            int matchedLayer = 0;
            // A match without a recorded identity keeps the source's.
            if (m_matcher->searchGeoInfo(matches[0], matchedFid, matchedLayer)) {
                fid = matchedFid;
                layer = matchedLayer;
            }
        }
        m_output->addGeometry(piece, fid, layer);
    }
    const bool written = m_output->outPutGeometry();
    // m_output was given the pieces themselves, not clones, so it must let go of them before
    // resetOnExit resets the splitter. The outcome is saved first, so the list is cleared after a
    // failed write too.
    m_output->clearGeometry();
    if (!written)
        LastError::addContext(kSubject, "writing the pieces of feature " + std::to_string(feature.FID()));
    return written;
}

} // namespace OverlayOps
} // namespace Vel
