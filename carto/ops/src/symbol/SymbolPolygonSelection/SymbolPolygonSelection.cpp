#include <CartoOps/symbol/SymbolPolygonSelection.h>

#include "../../support/FeatureBlocks.h"

#include <Algorithm/geom/GeometryUtil.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/Polygon.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/LastError.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace Vel {
namespace CartoKernel {

using Geometries::Geometry;
using Geometries::Polygon;
using StoreCore::DataStore;
using StoreCore::Feature;

namespace {

const char* const kSymbolPolygonOperation = "symbol polygon selection";
// Any fixed seed serves: what matters is that every run starts from it.
const std::mt19937::result_type kSymbolPolygonSeed = 20240601u;

struct SymbolPolygonFeatureRelease {
    void operator()(Feature* feature) const { Feature::DestroyFeature(feature); }
};
typedef std::unique_ptr<Feature, SymbolPolygonFeatureRelease> SymbolPolygonFeature;

} // namespace

SymbolPolygonSelection::SymbolPolygonSelection() : m_random(kSymbolPolygonSeed) {}

void SymbolPolygonSelection::destroy(SymbolPolygonSelection*& op)
{
    delete op;
    op = nullptr;
}

void SymbolPolygonSelection::addSrcDataStore(DataStore* store)
{
    if (store != nullptr)
        m_sources.push_back(store);
}

void SymbolPolygonSelection::addDstDataStore(DataStore* store)
{
    if (store != nullptr)
        m_polygonResults.push_back(store);
}

void SymbolPolygonSelection::addDstDataStorePoint(DataStore* store)
{
    if (store != nullptr)
        m_pointResults.push_back(store);
}

template <class Visit>
bool SymbolPolygonSelection::exportEach(const StoreCore::StoreCoreVectorT<DataStore*>& results, Visit visit)
{
    if (m_sources.empty() || results.empty())
        return StoreCore::LastError::fail(kSymbolPolygonOperation, "no source or result layer set");
    const double unit = 0.001 * m_scale;
    if (!(m_scale > 0.0) || !std::isfinite(m_scale))
        return StoreCore::LastError::fail(kSymbolPolygonOperation, "the scale must be positive");
    if (!checkSteps()) {
        const bool columns = !((m_separationWidth + m_symbolWidth) * unit > 0.0);
        return StoreCore::LastError::fail(kSymbolPolygonOperation,
                                          columns ? "the symbol width and separation width make a column step of 0"
                                                  : "the symbol height and separation height make a row step of 0");
    }
    m_random.seed(kSymbolPolygonSeed);
    const std::size_t count = results.size() == 1 ? m_sources.size() : std::min(m_sources.size(), results.size());
    for (std::size_t i = 0; i < count; ++i) {
        DataStore* source = m_sources[i];
        DataStore* result = results.size() == 1 ? results[0] : results[i];
        if (source == nullptr || source->GetFeatureSchema() == nullptr)
            continue;
        BulkInsert sink(result);
        source->ResetReading();
        while (Feature* read = source->GetNextFeature()) {
            SymbolPolygonFeature feature(read);
            if (feature->GetGeometry() == nullptr)
                continue;
            m_currentFid = feature->FID();
            Geometries::GeoVectorT<const Geometry*> parts;
            Algorithm::GeometryUtil::getPureGeometry(static_cast<const Geometry*>(feature->GetGeometry()),
                                                     Geometries::GeometryType_Polygon, parts);
            for (const Geometry* part : parts)
                if (!visit(*feature, static_cast<const Polygon&>(*part), *result, sink)) {
                    source->ResetReading();
                    return false;
                }
        }
        source->ResetReading();
    }
    return true;
}

bool SymbolPolygonSelection::exportResultPolygon()
{
    return exportEach(m_polygonResults, [this](const Feature&, const Polygon& polygon, DataStore& result,
                                               BulkInsert& sink) {
        if (!select(&polygon))
            return true;
        Feature written(-1, "", result.GetFeatureSchema());
        written.SetGeometry(polygon.clone(), true);
        return sink.insert(written);
    });
}

bool SymbolPolygonSelection::exportResultPoint()
{
    return exportEach(m_pointResults, [this](const Feature& feature, const Polygon& polygon, DataStore& result,
                                             BulkInsert& sink) {
        PointList points;
        if (!generatePoint(&polygon, points, m_separationWidth, m_separationHeight, 0.0, 0.0)
            || !isScatter(&polygon, points)) {
            points.clear();
            generateSpecialPoint(&polygon, points);
        }
        SymbolPolygonFeature copy(feature.CloneWithoutGeometry());
        copy->SetFeatureSchema(result.GetFeatureSchema());
        for (const Geometries::Point& point : points) {
            copy->SetFID(-1);
            copy->SetGeometry(Geometries::GeometryFactory::createPoint(point), true);
            if (!sink.insert(*copy))
                return false;
        }
        return true;
    });
}

} // namespace CartoKernel
} // namespace Vel
