/*
 * Keeps the origin, wide and thin layers of a split job and pairs them by position, so origin i
 * writes to wide i and thin i. A caller first asks processCount how many positions can run, then
 * fetches the layers of each position, walks the origin's polygons with forEachPolygon and hands
 * the resulting parts to writeParts. A refusal by processCount is -1, with the reason in
 * LastError.
 */
#include <RefineOps/PolygonSplit/PolygonSplitLayers.h>

#include <RefineOps/Frame/DataOperatorFrame.h>

#include <Algorithm/geom/GeometryUtil.h>
#include <Geometries/Geometry.h>
#include <Geometries/Polygon.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/LastError.h>

#include <string>

namespace Vel {
namespace RefineOps {

using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::LastError;
using StoreCore::StoreCoreVectorT;

// A null layer is not stored, so the origins added after it move up one position and pair with an
// earlier wide or thin layer.
void PolygonSplitLayers::addOrigin(DataStore* store)
{
    if (store != nullptr)
        m_origins.push_back(store);
}

void PolygonSplitLayers::addOriginFilter(DataStore* store, const StoreCoreVectorT<int>& fids)
{
    m_selections.add(store, fids);
}

void PolygonSplitLayers::addOriginFilter(DataStore* store, const char* where)
{
    if (store != nullptr)
        m_selections.add(store, where);
}

void PolygonSplitLayers::clear()
{
    m_origins.clear();
    m_wides.clear();
    m_thins.clear();
    m_selections.clear();
}

int PolygonSplitLayers::processCount(const char* subject) const
{
    if (m_origins.empty()) {
        LastError::set(subject, "no origin layer was given");
        return -1;
    }
    if (m_wides.empty() && m_thins.empty()) {
        LastError::set(subject, "no wide or thin layer was given");
        return -1;
    }
    // One of the two lists may be empty, which drops that kind of part, but two filled lists must
    // have the same length because they share positions.
    if (!m_wides.empty() && !m_thins.empty() && m_wides.size() != m_thins.size()) {
        LastError::set(subject, std::to_string(m_wides.size()) + " wide layers but "
                                            + std::to_string(m_thins.size()) + " thin layers");
        return -1;
    }
    if (m_selections.refused()) {
        LastError::set(subject, m_selections.refusal());
        return -1;
    }
    // The shortest filled list sets the count: 3 origins with 2 wide layers and no thin ones give
    // 2, and the third origin is not read.
    std::size_t n = m_origins.size();
    for (const StoreCoreVectorT<DataStore*>* list : {&m_wides, &m_thins})
        if (!list->empty() && list->size() < n)
            n = list->size();
    return static_cast<int>(n);
}

DataStore* PolygonSplitLayers::wideAt(std::size_t position) const
{
    return position < m_wides.size() ? m_wides[position] : nullptr;
}

DataStore* PolygonSplitLayers::thinAt(std::size_t position) const
{
    return position < m_thins.size() ? m_thins[position] : nullptr;
}

bool PolygonSplitLayers::forEachPolygon(DataStore* store, const StoreCoreVectorT<int>* fids, std::size_t position,
                                        const PolygonVisit& visit, const std::function<bool(int fid)>& skip,
                                        const std::function<void(int fid)>& done)
{
    const bool ok = OverlayOps::readBlocks(store, fids, [&](int fid, Feature& feature) {
        // Returning true goes on to the next feature; done is not called for a skipped one.
        if (skip && skip(fid))
            return true;
        Geometries::GeoVectorT<const Geometries::Geometry*> singles;
        Algorithm::GeometryUtil::getSingleGeometry(feature.GetGeometry(), singles);
        // A feature with several polygons is visited once for each under the same FID, and parts
        // of other types are passed over. The first visit that returns false ends the read, before
        // done is called for that feature.
        for (const Geometries::Geometry* single : singles)
            if (single != nullptr && single->getGeometryType() == Geometries::GeometryType_Polygon
                && !visit(fid, feature, *static_cast<const Geometries::Polygon*>(single)))
                return false;
        if (done)
            done(fid);
        return true;
    });
    if (!ok)
        LastError::addContext("origin layer " + std::to_string(position));
    return ok;
}

bool PolygonSplitLayers::writeParts(const Feature& source, const Geometries::Geometry* part, DataStore* layer)
{
    if (part == nullptr || layer == nullptr)
        return true;
    Geometries::GeoVectorT<const Geometries::Geometry*> pieces;
    Algorithm::GeometryUtil::getSingleGeometry(part, pieces);
    StoreCoreVectorT<Feature*> features;
    // Each single piece becomes a feature of its own, so a part made of three polygons adds three
    // features. The pieces still belong to the part, hence the clone.
    for (const Geometries::Geometry* piece : pieces) {
        if (piece == nullptr)
            continue;
        Feature* feature = outputCopyOf(source, layer);
        feature->SetGeometry(piece->clone(), true);
        features.push_back(feature);
    }
    return insertAndRelease(layer, features);
}

} // namespace RefineOps
} // namespace Vel
