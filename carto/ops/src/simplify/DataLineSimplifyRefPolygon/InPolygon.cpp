#include <CartoOps/simplify/DataLineSimplifyRefPolygon.h>

#include "HandOver.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <CartoKernel/line/LineSimplifyRefPolygon.h>
#include <Geometries/Geometry.h>
#include <OverlayOps/DataOverlayStatics.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreTools/DataStoreRead.h>

#include <set>
#include <vector>

namespace Vel {
namespace CartoKernel {

namespace {

using Geometries::Geometry;
using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::StoreCoreVectorT;

// The share of a line's length that must lie in a polygon part, when no
// line of the layer has all its middle points inside.
constexpr double kInPolygonLengthShare = 0.5;

bool inPolygonIsPolygonLayer(DataStore* store)
{
    const StoreCore::FeatureSchema* schema = store->GetFeatureSchema();
    return schema != nullptr
        && (schema->GetGeomType() == Geometries::GeometryType_Polygon
            || schema->GetGeomType() == Geometries::GeometryType_MultiPolygon);
}

} // namespace

bool DataLineSimplifyRefPolygon::processLineInPolygon()
{
    if (!layersUsable("in-polygon mode"))
        return false;
    std::vector<std::set<int>> recorded(m_sourceLayers.size());
    bool written = true;
    {
        RefPolygonRun::ResultIndexPause pause(m_resultLayers);
        for (DataStore* polygonLayer : m_polygonLayers) {
            if (!written || !inPolygonIsPolygonLayer(polygonLayer))
                continue;
            StoreCoreVectorT<Feature*> block;
            StoreTools::DataStoreRead reader;
            reader.setDataStore(polygonLayer);
            reader.resetReading(true);
            StoreCoreVectorT<int> blockIds;
            while (written && reader.getNextBlock(blockIds, block)) {
                for (Feature* polygonFeature : block) {
                    if (polygonFeature == nullptr || polygonFeature->GetGeometry() == nullptr)
                        continue;
                    Geometries::GeoVectorT<Geometry*> parts;
                    Algorithm::GeometryAlgorithm::geometryMulti2SingleAry(polygonFeature->GetGeometry(), parts);
                    for (Geometry* part : parts) {
                        if (part == nullptr || !written)
                            continue;
                        RefPolygonRun::HandedFeatures handed;
                        std::vector<Feature*> fetched;
                        for (size_t k = 0; k < m_sourceLayers.size(); ++k) {
                            DataStore* source = m_sourceLayers[k];
                            StoreCoreVectorT<int> ids =
                                OverlayOps::DataOverlayStatics::spatialIntersectPointFilter(source, part);
                            if (ids.size() == 0)
                                ids = OverlayOps::DataOverlayStatics::spatialIntersectLengthFilter(source, part,
                                    kInPolygonLengthShare, false);
                            // A line in two overlapping parts goes with the
                            // first of them only, and is written once.
                            StoreCoreVectorT<int> fresh;
                            for (int id : ids) {
                                if (recorded[k].insert(id).second)
                                    fresh.push_back(id);
                            }
                            if (fresh.size() == 0)
                                continue;
                            StoreCoreVectorT<Feature*> features;
                            source->GetFeature(fresh, features);
                            const bool ownType = m_layerTypes.count(source) != 0;
                            const bool ownEpsilon = m_layerEpsilons.count(source) != 0;
                            for (Feature* feature : features) {
                                if (feature == nullptr)
                                    continue;
                                fetched.push_back(feature);
                                if (feature->GetGeometry() == nullptr)
                                    continue;
                                Geometry* line = feature->GetGeometry()->clone();
                                m_kernel->addOriginalLine(line, static_cast<int>(k), feature->FID());
                                if (ownType)
                                    m_kernel->addSimplifyType(line, typeOf(source));
                                if (ownEpsilon)
                                    m_kernel->addSimplifyEpsilon(line, epsilonOf(source));
                                handed[{static_cast<int>(k), feature->FID()}] = feature;
                            }
                        }
                        if (!handed.empty()) {
                            m_kernel->setSimplifyEpsilon(m_simplifyEpsilon);
                            m_kernel->setSimplifyType(m_simplifyType);
                            m_kernel->setOriginalInPolygon(part);
                            const bool simplified = m_kernel->process();
                            RefPolygonRun::Collected collected;
                            RefPolygonRun::takeResults(*m_kernel, handed, collected);
                            if (!simplified) {
                                for (const auto& entry : handed) {
                                    Feature* copy = entry.second->Clone();
                                    copy->SetFID(-1);
                                    collected[entry.first.first].push_back(copy);
                                }
                            }
                            written = RefPolygonRun::insertCollected(m_resultLayers, collected);
                        }
                        for (Feature* feature : fetched)
                            Feature::DestroyFeature(feature);
                        RefPolygonRun::resetKernel(*m_kernel, true);
                    }
                }
            }
        }
    }
    return written && RefPolygonRun::copyUntouched(m_sourceLayers, m_resultLayers, recorded);
}

} // namespace CartoKernel
} // namespace Vel
