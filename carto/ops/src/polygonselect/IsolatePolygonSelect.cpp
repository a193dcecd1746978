#include <CartoOps/polygonselect/IsolatePolygonSelect.h>

#include "SelectionRules.h"

#include <CartoKernel/repair/GeometryUtilBufferNormalize.h>
#include <Geometries/Geometry.h>
#include <Geometries/GeometryDestroyer.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreFilter.h>
#include <StoreTools/DataStoreSetup.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <set>
#include <utility>

namespace Vel {
namespace CartoKernel {

namespace {

constexpr const char* kIsolateOperation = "isolated polygon selection";
const PolygonSelectionMap kIsolateReadEverything;

bool isolateContains(const StoreCore::StoreCoreVectorT<StoreCore::DataStore*>& stores, StoreCore::DataStore* store)
{
    return std::find(stores.begin(), stores.end(), store) != stores.end();
}

} // namespace

IsolatePolygonSelect* IsolatePolygonSelect::create()
{
    return new (std::nothrow) IsolatePolygonSelect();
}

void IsolatePolygonSelect::destroy(IsolatePolygonSelect*& select)
{
    delete select;
    select = nullptr;
}

void IsolatePolygonSelect::addSrsDataStore(StoreCore::DataStore* store)
{
    if (store != nullptr)
        m_sources.push_back(store);
}

void IsolatePolygonSelect::addRestrictDataStore(StoreCore::DataStore* store)
{
    if (store != nullptr)
        m_restrictions.push_back(store);
}

void IsolatePolygonSelect::addOutputDataStore(StoreCore::DataStore* store)
{
    if (store != nullptr)
        m_outputs.push_back(store);
}

void IsolatePolygonSelect::reset()
{
    m_sources.clear();
    m_restrictions.clear();
    m_outputs.clear();
}

void IsolatePolygonSelect::setUpBuffer(GeometryUtilBufferNormalize& buffer) const
{
    buffer.setGeographic(StoreTools::DataStoreSetup::isDataStoreGeographic(m_sources[0]));
    buffer.setQuadrantSegments(16);
    buffer.setEndCapStyle(3);
    buffer.setJoinStyle(1);
    if (m_fuzzyTolerance > 0.0)
        buffer.setFuzzyTolerance(m_fuzzyTolerance);
    if (m_intersectionEpsilon > 0.0)
        buffer.setIntersectionEpsilon(m_intersectionEpsilon);
    if (m_redundancyVertexTolerance > 0.0)
        buffer.setRedundancyVertexTolerance(m_redundancyVertexTolerance);
}

StoreCore::DataStore* IsolatePolygonSelect::outputFor(std::size_t position) const
{
    return m_outputs[std::min<std::size_t>(position, m_outputs.size() - 1)];
}

bool IsolatePolygonSelect::writeTo(StoreCore::DataStore* output, const StoreCore::Feature& feature)
{
    std::unique_ptr<StoreCore::Feature, void (*)(StoreCore::Feature*)> copy(
        feature.Clone(), &StoreCore::Feature::DestroyFeature);
    copy->SetFeatureSchema(output->GetFeatureSchema());
    copy->SetFID(-1);
    if (output->InsertFeature(copy.get()) >= 0)
        return true;
    return StoreCore::LastError::fail(
        std::string(kIsolateOperation) + " output layer " + selectionLayerName(output), "refused a feature");
}

bool IsolatePolygonSelect::process()
{
    if (!m_restrictions.empty())
        return processRestrict();
    if (m_sources.empty() || m_outputs.empty())
        return StoreCore::LastError::fail(kIsolateOperation, "needs source and output layers");
    GeometryUtilBufferNormalize buffer;
    setUpBuffer(buffer);
    for (std::size_t i = 0; i < m_sources.size(); ++i) {
        StoreCore::DataStore* output = outputFor(i);
        output->SetUpdateSpatialIndex(false);
        const bool ok = visitSelectedFeatures(m_sources[i], kIsolateReadEverything, [&](StoreCore::Feature& feature) {
            std::unique_ptr<Geometries::Geometry, Geometries::GeometryDestroyer> made(
                m_bufferWidth > 0.0 ? buffer.getBuffer(feature.GetGeometry(), m_bufferWidth) : nullptr);
            const Geometries::Geometry* search = made != nullptr ? made.get() : feature.GetGeometry();
            std::set<std::pair<std::size_t, int>> near;
            for (std::size_t k = 0; k < m_sources.size() && near.size() < 2; ++k) {
                for (int fid : StoreTools::DataStoreFilter::spatialFilterQuery(
                         m_sources[k], search, StoreCore::SpatialOperations_Intersects, false))
                    near.insert({k, fid});
            }
            return near.size() >= 2 || writeTo(output, feature);
        });
        output->SetUpdateSpatialIndex(true);
        output->ResetReading();
        if (!ok)
            return false;
    }
    return true;
}

bool IsolatePolygonSelect::touchesRestriction(const Geometries::Geometry* search, const StoreCore::Feature& feature,
    int heightIndex, const std::vector<int>& restrictionHeightIndexes)
{
    const bool compareHeights = !m_heightField.empty();
    const double height = compareHeights ? fieldNumber(feature, heightIndex) : 0.0;
    std::set<std::pair<std::size_t, int>> seen;
    for (std::size_t r = 0; r < m_restrictions.size(); ++r) {
        const StoreCore::StoreCoreVectorT<int> hits = StoreTools::DataStoreFilter::spatialFilterQuery(
            m_restrictions[r], search, StoreCore::SpatialOperations_Intersects, false);
        if (hits.size() == 0)
            continue;
        if (!compareHeights)
            return true;
        for (int fid : hits) {
            if (!seen.insert({r, fid}).second)
                continue;
            // The hit's height is the restriction feature's own.
            double other = 0.0;
            if (StoreCore::Feature* hit = m_restrictions[r]->GetFeature(fid)) {
                other = fieldNumber(*hit, restrictionHeightIndexes[r]);
                StoreCore::Feature::DestroyFeature(hit);
            }
            if (selectionPasses(m_compareMode, std::fabs(other - height), m_compareNum))
                return true;
        }
    }
    return false;
}

bool IsolatePolygonSelect::processRestrict()
{
    if (m_sources.empty() || m_outputs.empty())
        return StoreCore::LastError::fail(kIsolateOperation, "needs source and output layers");
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> working;
    for (StoreCore::DataStore* source : m_sources)
        if (!isolateContains(m_restrictions, source))
            working.push_back(source);
    std::vector<int> restrictionHeights;
    for (StoreCore::DataStore* restriction : m_restrictions)
        restrictionHeights.push_back(m_heightField.empty() ? -1 : fieldIndexOf(restriction, m_heightField));
    GeometryUtilBufferNormalize buffer;
    setUpBuffer(buffer);
    for (std::size_t j = 0; j < working.size(); ++j) {
        StoreCore::DataStore* output = outputFor(j);
        const int heightIndex = m_heightField.empty() ? -1 : fieldIndexOf(working[j], m_heightField);
        output->SetUpdateSpatialIndex(false);
        const bool ok = visitSelectedFeatures(working[j], kIsolateReadEverything, [&](StoreCore::Feature& feature) {
            std::unique_ptr<Geometries::Geometry, Geometries::GeometryDestroyer> made(
                m_bufferWidth > 0.0 ? buffer.getBuffer(feature.GetGeometry(), m_bufferWidth) : nullptr);
            const Geometries::Geometry* search = made != nullptr ? made.get() : feature.GetGeometry();
            return !touchesRestriction(search, feature, heightIndex, restrictionHeights) || writeTo(output, feature);
        });
        output->SetUpdateSpatialIndex(true);
        output->ResetReading();
        if (!ok)
            return false;
    }
    return true;
}

} // namespace CartoKernel
} // namespace Vel
