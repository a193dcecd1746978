#include <RefineOps/PointSelect/ScatteredPointsSelector.h>

#include "PointRepresentatives.h"

#include "../Frame/DataOperatorWrite.h"

#include <Geometries/Point.h>
#include <RefineKernel/PointAnalysis/ScatteredPoint.h>
#include <RefineKernel/PointAnalysis/ScatteredPointsSelect.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/LastError.h>

#include <algorithm>
#include <set>
#include <utility>

namespace Vel {
namespace RefineOps {

using StoreCore::DataStore;
using StoreCore::Feature;

namespace {

constexpr std::size_t kScatteredLastStyle = 8;

struct ScatteredSelected {
    std::uint16_t layer;
    std::int32_t point;
    double x;
    double y;
};

} // namespace

ScatteredPointsSelector* ScatteredPointsSelector::create()
{
    return new ScatteredPointsSelector();
}

void ScatteredPointsSelector::destroy(ScatteredPointsSelector*& object)
{
    delete object;
    object = nullptr;
}

ScatteredPointsSelector::ScatteredPointsSelector() : m_kernel(new RefineKernel::ScatteredPointsSelect()) {}

ScatteredPointsSelector::~ScatteredPointsSelector() = default;

void ScatteredPointsSelector::setSelectRate(double rate)
{
    m_kernel->setSelectRate(rate);
}

void ScatteredPointsSelector::setSelectStyle(std::size_t style)
{
    if (style <= kScatteredLastStyle)
        m_kernel->setSelectStyle(static_cast<RefineKernel::ScatteredPointsSelectStyle>(style));
}

void ScatteredPointsSelector::reset()
{
    m_sourceLayers.clear();
    m_outputLayers.clear();
    m_priors.clear();
    m_pointFids.clear();
    m_kernel->reset();
}

void ScatteredPointsSelector::buildScatteredPoints()
{
    if (m_sourceLayers.empty() || m_outputLayers.empty())
        return;
    std::set<std::pair<double, double>> seen;
    m_pointFids.assign(m_sourceLayers.size(), std::vector<int>());
    for (std::size_t k = 0; k < m_sourceLayers.size(); ++k) {
        DataStore* store = m_sourceLayers[k];
        if (store == nullptr)
            continue;
        const double weight = k < m_priors.size() ? static_cast<double>(m_priors[k].second) : 0.0;
        std::vector<int>& fids = m_pointFids[k];
        PointRepresentatives::readLayerPoints(store, -1, [&](const Feature& feature, double x, double y) {
            if (feature.GetGeometry()->getGeometryType() != Geometries::GeometryType_Point)
                return;
            if (!seen.emplace(x, y).second)
                return;
            m_kernel->addPoint(Geometries::Point(x, y), weight, static_cast<int>(fids.size()),
                               static_cast<unsigned short>(k));
            fids.push_back(feature.FID());
        });
    }
}

void ScatteredPointsSelector::process()
{
    m_kernel->process();
}

bool ScatteredPointsSelector::exportResultData()
{
    std::vector<ScatteredSelected> selected;
    for (std::uint64_t i = 0; i < m_kernel->getSelectCount(); ++i)
        if (const RefineKernel::ScatteredPoint* point = m_kernel->getSelectPoint(i))
            selected.push_back({point->layer, point->id, point->x, point->y});
    std::stable_sort(selected.begin(), selected.end(), [](const ScatteredSelected& a, const ScatteredSelected& b) {
        return a.layer != b.layer ? a.layer < b.layer : a.point < b.point;
    });
    DataOperatorFrame writes;
    for (const ScatteredSelected& record : selected) {
        if (record.layer >= m_sourceLayers.size() || record.layer >= m_outputLayers.size()
            || record.layer >= m_pointFids.size())
            continue;
        DataStore* source = m_sourceLayers[record.layer];
        DataStore* output = m_outputLayers[record.layer];
        const std::vector<int>& fids = m_pointFids[record.layer];
        if (source == nullptr || output == nullptr || record.point < 0
            || static_cast<std::size_t>(record.point) >= fids.size())
            continue;
        writes.beginWrite(output);
        std::unique_ptr<Feature, void (*)(Feature*)> feature(source->GetFeature(fids[record.point]),
                                                              Feature::DestroyFeature);
        if (feature == nullptr)
            continue;
        const Geometries::Point at(record.x, record.y);
        if (!writeFeatureCopy(output, *feature, &at, "scattered point selection")) {
            StoreCore::LastError::addContext("scattered point selection, layer", std::to_string(record.layer));
            return false;
        }
    }
    return true;
}

} // namespace RefineOps
} // namespace Vel
