// The store form of the store overlay: the source features overlaid with
// the features of an overlay store. The overlay store is read for its
// geometries only, with its attributes switched off for the whole call.

#include <OverlayOps/DataStoreExtract.h>

#include "OverlayWriting.h"

#include <CartoKernel/reshape/GeometryPlastic.h>
#include <CartoKernel/reshape/PolygonPlastic.h>
#include <CartoKernel/reshape/PolylinePlastic.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>
#include <GeosBridge/GeometryAlgo.h>
#include <StoreCore/LastError.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace Vel {
namespace OverlayOps {

using namespace OverlayWriting;
using Algorithm::OwnedGeometry;
using CartoKernel::GeometryPlastic;
using CartoKernel::PolygonPlastic;
using CartoKernel::PolylinePlastic;
using Geometries::Geometry;
using GeosBridge::GeometryAlgo;
using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::LastError;
using StoreCore::StoreCoreVectorT;

namespace {

constexpr double kBreakTolerance = 5.0;
constexpr double kExplodeTolerance = 5.0;

const char* const kSubject = "store overlay";

// A sorted id list for membership tests.
class IdSet {
public:
    void add(const StoreCoreVectorT<int>& ids) { m_ids.insert(m_ids.end(), ids.begin(), ids.end()); }
    void seal()
    {
        std::sort(m_ids.begin(), m_ids.end());
        m_ids.erase(std::unique(m_ids.begin(), m_ids.end()), m_ids.end());
    }
    bool has(int id) const { return std::binary_search(m_ids.begin(), m_ids.end(), id); }

private:
    std::vector<int> m_ids;
};

// The overlay's geometries by FID, each read once: erase and split meet
// the same overlay features from many source features, and a second read
// per query (the query itself, then the fetch) would double the store's
// work. The overlay is read for its geometries only.
class OverlayGeometries {
public:
    explicit OverlayGeometries(DataStore* overlay) : m_overlay(overlay) {}

    // The overlay features that intersect the geometry, as the spatial
    // query finds them: an envelope search of the store, then the exact
    // relation on the cached geometries. Pointers stay the cache's.
    void intersecting(const Geometry* geometry, GeometryList& out)
    {
        out.clear();
        StoreCoreVectorT<int> near
            = m_overlay->CriteriaQuery(nullptr, geometry, StoreCore::SpatialOperations_EnvelopeIntersects);
        std::sort(near.begin(), near.end());
        StoreCoreVectorT<int> missing;
        for (int id : near)
            if (m_geometries.find(id) == m_geometries.end())
                missing.push_back(id);
        forEachFeature(m_overlay, missing, [&](Feature& feature) {
            Geometry* g = feature.GetGeometry();
            m_geometries[feature.FID()].reset(g != nullptr ? g->clone() : nullptr);
        });
        for (int id : near) {
            const auto found = m_geometries.find(id);
            if (found == m_geometries.end() || found->second == nullptr)
                continue;
            if (GeometryAlgo::intersects(found->second.get(), geometry))
                out.push_back(found->second.get());
        }
    }

private:
    DataStore* m_overlay;
    std::map<int, OwnedGeometry<Geometry>> m_geometries;
};

void select(DataStore* source, DataStore* overlay, DataStore* result, DataStore* rest)
{
    IdSet met;
    overlay->ResetReading();
    forEachNextFeature(overlay, [&](Feature& feature) {
        if (feature.GetGeometry() != nullptr)
            met.add(spatialQuery(source, feature.GetGeometry(), StoreCore::SpatialOperations_Intersects));
    });
    overlay->ResetReading();
    met.seal();
    source->ResetReading();
    IndexPause resultPause(result);
    IndexPause restPause(rest);
    forEachNextFeature(source, [&](Feature& feature) {
        DataStore* target = met.has(feature.FID()) ? result : rest;
        if (target != nullptr)
            target->InsertFeature(&feature);
    });
}

void intersect(DataStore* source, DataStore* overlay, DataStore* result, DataStore* rest)
{
    IdSet met;
    {
        IndexPause resultPause(result);
        overlay->ResetReading();
        forEachNextFeature(overlay, [&](Feature& cover) {
            const Geometry* g = cover.GetGeometry();
            if (g == nullptr)
                return;
            const StoreCoreVectorT<int> ids = spatialQuery(source, g, StoreCore::SpatialOperations_Intersects);
            forEachFeature(source, ids, [&](Feature& feature) {
                // A piece that cannot be computed is not written.
                insertWithGeometry(result, feature, GeometryAlgo::intersection(g, feature.GetGeometry()));
            });
            met.add(ids);
        });
        overlay->ResetReading();
    }
    if (rest == nullptr)
        return;
    met.seal();
    source->ResetReading();
    IndexPause restPause(rest);
    forEachNextFeature(source, [&](Feature& feature) {
        if (!met.has(feature.FID()))
            rest->InsertFeature(&feature);
    });
}

void erase(DataStore* source, DataStore* overlay, DataStore* result, DataStore* rest)
{
    source->ResetReading();
    IndexPause resultPause(result);
    IndexPause restPause(rest);
    OverlayGeometries covers(overlay);
    GeometryList met;
    forEachNextFeature(source, [&](Feature& feature) {
        const Geometry* g = feature.GetGeometry();
        if (g == nullptr)
            return;
        covers.intersecting(g, met);
        if (met.empty()) {
            if (rest != nullptr)
                rest->InsertFeature(&feature);
            return;
        }
        Geometry* cover = nullptr;
        GeometryPlastic::unionGeometry(met, cover);
        OwnedGeometry<Geometry> owned(cover);
        // A difference that cannot be computed (or is empty) is not written.
        insertWithGeometry(result, feature, cover != nullptr ? GeometryAlgo::difference(g, cover) : nullptr);
    });
}

void selectCrossing(DataStore* source, DataStore* overlay, DataStore* result, DataStore* rest)
{
    source->ResetReading();
    IndexPause resultPause(result);
    IndexPause restPause(rest);
    forEachNextFeature(source, [&](Feature& feature) {
        if (feature.GetGeometry() == nullptr)
            return;
        const bool crossed = !spatialQuery(overlay, feature.GetGeometry(), StoreCore::SpatialOperations_Crosses).empty();
        DataStore* target = crossed ? result : rest;
        if (target != nullptr)
            target->InsertFeature(&feature);
    });
}

void explode(DataStore* source, DataStore* result, DataStore* rest)
{
    source->ResetReading();
    IndexPause resultPause(result);
    IndexPause restPause(rest);
    GeometryList parts;
    forEachNextFeature(source, [&](Feature& feature) {
        if (feature.GetGeometry() == nullptr)
            return;
        GeometryPlastic::plasticGeometry(feature.GetGeometry(), parts, CartoKernel::GPT_Smash, kExplodeTolerance);
        insertPieces(result, feature, parts);
    });
}

// Every point of the point and multipoint features of the overlay, once.
Geometries::GeoVectorT<Geometries::Point> overlayPoints(DataStore* overlay)
{
    Geometries::GeoVectorT<Geometries::Point> points;
    overlay->ResetReading();
    forEachNextFeature(overlay, [&](Feature& feature) { appendPointsOf(feature.GetGeometry(), points); });
    overlay->ResetReading();
    return points;
}

// Type 6. Lines by points: every line broken at all overlay points. The
// other rows cut each source feature by the overlay features it meets; a
// feature that meets none goes into the rest with FID -1. Polygons cut by
// lines give their faces (the line-break form would pass polygons over),
// and lines cut by polygons give the line's pieces, the polygons taking the
// polygon argument of the split.
void split(DataStore* source, DataStore* overlay, DataStore* result, DataStore* rest)
{
    const int sourceKind = kindOf(layerType(source));
    const int overlayKind = kindOf(layerType(overlay));
    const bool linesByPoints
        = sourceKind == Geometries::GeometryType_LineString && overlayKind == Geometries::GeometryType_Point;
    const bool cutByFeatures = (sourceKind == Geometries::GeometryType_LineString
                                || sourceKind == Geometries::GeometryType_Polygon)
        && (overlayKind == Geometries::GeometryType_LineString || overlayKind == Geometries::GeometryType_Polygon);
    if (!linesByPoints && !cutByFeatures)
        return;
    const Geometries::GeoVectorT<Geometries::Point> points
        = linesByPoints ? overlayPoints(overlay) : Geometries::GeoVectorT<Geometries::Point>();
    source->ResetReading();
    IndexPause resultPause(result);
    IndexPause restPause(rest);
    OverlayGeometries cutters(overlay);
    GeometryList cutting;
    GeometryList pieces;
    forEachNextFeature(source, [&](Feature& feature) {
        if (feature.GetGeometry() == nullptr)
            return;
        OwnedGeometry<Geometry> own(feature.GetGeometry()->clone());
        if (linesByPoints) {
            for (const Geometries::LineString* line : linesOf(own.get())) {
                int count = 0;
                if (PolylinePlastic::breakLineString(line, points, pieces, count, kBreakTolerance)) {
                    insertPieces(result, feature, pieces);
                } else {
                    releaseAll(pieces);
                    insertWithGeometry(result, feature, line->clone());
                }
            }
            return;
        }
        cutters.intersecting(own.get(), cutting);
        if (cutting.empty()) {
            if (rest != nullptr) {
                feature.SetFID(-1);
                rest->InsertFeature(&feature);
            }
            return;
        }
        GeometryList own1;
        own1.push_back(own.get());
        PolylinePlastic::IntList indexes;
        if (sourceKind == Geometries::GeometryType_LineString && overlayKind == Geometries::GeometryType_LineString)
            PolylinePlastic::breakLineString(own1, cutting, pieces, indexes);
        else if (sourceKind == Geometries::GeometryType_Polygon
                 && overlayKind == Geometries::GeometryType_LineString)
            PolygonPlastic::splitPolygon(own1, cutting, pieces, indexes, CartoKernel::PPLS_Faces);
        else if (sourceKind == Geometries::GeometryType_LineString)
            // Lines cut by polygons: the pieces of the source line.
            PolygonPlastic::splitPolygon(cutting, own1, pieces, indexes, CartoKernel::PPLS_LinePieces);
        else
            PolygonPlastic::splitPolygon(own1, cutting, pieces, indexes, CartoKernel::PST_First);
        insertPieces(result, feature, pieces);
    });
}

} // namespace

bool DataStoreExtract::overlayDataStore(DataStore* source, DataStore* overlay, OverlayType type, DataStore* result,
                                        DataStore* rest)
{
    if (source == nullptr)
        return LastError::fail(kSubject, "no source store given");
    if (result == nullptr)
        return LastError::fail(kSubject, "no result store given");
    if (type < OverlayType_Select || type > OverlayType_Explode)
        return LastError::fail(kSubject, "overlay type " + std::to_string(static_cast<int>(type))
                                             + " is not one of 1 to 9");
    if (overlay == nullptr || overlay->GetFeatureCount(true) == 0) {
        source->ResetReading();
        copyAllFeatures(source, rest);
        return true;
    }
    if (type == OverlayType_PolygonErase) {
        if (!isPolygonType(layerType(source)) || !isPolygonType(layerType(overlay)))
            return LastError::fail(kSubject, "polygon erase needs polygon layers as source and overlay");
        type = OverlayType_Erase;
    }
    if (type == OverlayType_Explode) {
        const int sourceType = layerType(source);
        if (sourceType == Geometries::GeometryType_Polygon || sourceType == Geometries::GeometryType_Point)
            return LastError::fail(kSubject, "explode needs a line, multipoint or multipolygon source layer");
    }
    AttributeSwitch geometriesOnly(overlay);
    switch (type) {
    case OverlayType_Select:
        select(source, overlay, result, rest);
        break;
    case OverlayType_Intersect:
    case OverlayType_Intersect2:
        intersect(source, overlay, result, rest);
        break;
    case OverlayType_Erase:
        erase(source, overlay, result, rest);
        break;
    case OverlayType_Split:
        split(source, overlay, result, rest);
        break;
    case OverlayType_SelectCrossing:
        selectCrossing(source, overlay, result, rest);
        break;
    case OverlayType_Explode:
        explode(source, result, rest);
        break;
    case OverlayType_Merge:
    case OverlayType_PolygonErase:
        break;
    }
    return true;
}

} // namespace OverlayOps
} // namespace Vel
