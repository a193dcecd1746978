/*
 * Thins settlement polygons down to a target count: candidates are given a weight, and the
 * heaviest across the source layers together are copied to the result layers. Sources have to be
 * added before setScale, which derives the count from their features, and the criteria come from a
 * 3 by 3 matrix whose leading eigenvector supplies three factors. process then reads a source
 * twice, once to weigh and once to copy, and ranks the layers against each other under one shared
 * quota. Source i writes to result i, and failures end in a false return with the reason in
 * LastError.
 */
#include <CartoOps/settlement/SettlementSelect.h>

#include "../common/SchemaText.h"
#include "../support/FeatureBlocks.h"

#include <CartoKernel/repair/GeometryUtilBufferNormalize.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Polygon.h>
#include <OverlayOps/DataStoreExtract.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/LastError.h>
#include <StoreCore/Notes.h>

#include <Eigen/Dense>

#include <algorithm>
#include <cmath>
#include <memory>

namespace Vel {
namespace CartoKernel {

using StoreCore::DataStore;
using StoreCore::Feature;

namespace {

const char* const kSettlementSelectOperation = "settlement selection";

// Lets a unique_ptr give the buffer geometry back through the factory on each way out of the loop
// in getWeightValue.
struct SettlementSelectGeometryDeleter {
    void operator()(Geometries::Geometry* geometry) const { Geometries::GeometryFactory::destoryGeometry(geometry); }
};

// The area of a polygon, or the summed areas of a multipolygon's parts.
double settlementSelectArea(const Geometries::Geometry* geometry)
{
    // Whatever is not a polygon is cast to a multipolygon without a check, so callers must pass
    // one of these two types; getWeightValue filters for them first.
    if (geometry->getGeometryType() == Geometries::GeometryType_Polygon)
        return static_cast<const Geometries::Polygon*>(geometry)->getAera();
    const auto* parts = static_cast<const Geometries::MultiPolygon*>(geometry);
    double area = 0.0;
    for (std::uint64_t i = 0; i < parts->getCount(); ++i)
        if (parts->getPolygon(i) != nullptr)
            area += parts->getPolygon(i)->getAera();
    return area;
}

} // namespace

SettlementSelect* SettlementSelect::create()
{
    return new SettlementSelect();
}

void SettlementSelect::destroy(SettlementSelect*& op)
{
    delete op;
    op = nullptr;
}

void SettlementSelect::reset()
{
    *this = SettlementSelect();
}

void SettlementSelect::addSrcDataStore(DataStore* store)
{
    if (store != nullptr)
        m_sources.push_back(store);
}

void SettlementSelect::addResultLayer(DataStore* store)
{
    // A null is stored rather than dropped, so that later result layers keep their position;
    // insertFeaturnToDatastore refuses it when its source is reached.
    m_results.push_back(store);
}

void SettlementSelect::addLayer(DataStore* layer, double weight, int type)
{
    if (layer != nullptr)
        m_weighted.push_back(WeightedLayer{layer, type, weight});
}

void SettlementSelect::setEigen(const double* values, int count)
{
    // Any other count is ignored without an error and leaves the criteria as they were.
    if (count == 9)
        getMaxEigenVectors(values, count);
}

void SettlementSelect::getMaxEigenVectors(const double* values, int count)
{
    if (values == nullptr || count != 9)
        return;
    Eigen::Matrix3d matrix;
    // The nine values are read row by row, so values[5] lands in row 1, column 2.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            matrix(r, c) = values[3 * r + c];
    Eigen::EigenSolver<Eigen::Matrix3d> solver(matrix, true);
    // The pseudo forms stay real even when the matrix has a complex pair of eigenvalues; the
    // diagonal then holds their real parts, which is what the search for the largest compares.
    const Eigen::Matrix3d eigenvalues = solver.pseudoEigenvalueMatrix();
    const Eigen::Matrix3d eigenvectors = solver.pseudoEigenvectors();
    int largest = 0;
    for (int k = 1; k < 3; ++k)
        if (eigenvalues(k, k) > eigenvalues(largest, largest))
            largest = k;
    // The solver's sign is arbitrary; a vector summing below zero would rank
    // the lightest settlements first.
    double sum = 0.0;
    for (int r = 0; r < 3; ++r)
        sum += eigenvectors(r, largest);
    const double sign = sum < 0.0 ? -1.0 : 1.0;
    for (int r = 0; r < 3; ++r)
        m_criteria.push_back(sign * eigenvectors(r, largest));
}

void SettlementSelect::setScale(double currentScale, double targetScale)
{
    // Counts the sources added so far, so a source added after this call does not raise the quota.
    for (DataStore* source : m_sources)
        m_targetCount += source->GetFeatureCount(true);
    // The square root softens the change of scale, and the cast drops the fraction: 1000 features
    // with scales 10000 and 40000 give sqrt(0.25) * 1000 = 500.
    m_targetCount = static_cast<int>(std::sqrt(currentScale / targetScale) * m_targetCount);
}

bool SettlementSelect::getWeightValue(std::vector<std::pair<int, double> >& weights, DataStore* layer)
{
    if (layer == nullptr)
        return false;
    if (m_criteria.size() < 3)
        return StoreCore::LastError::fail(kSettlementSelectOperation, "fewer than three criteria weights are set");
    std::unique_ptr<GeometryUtilBufferNormalize> buffer(new GeometryUtilBufferNormalize());
    // -2 means the field has not been looked up yet and -1 that no district field is set; the
    // lookup is done at the first feature with a geometry, since it needs the schema.
    int districtIndex = -2;
    for (;;) {
        std::unique_ptr<Feature, void (*)(Feature*)> feature(layer->GetNextFeature(), &Feature::DestroyFeature);
        if (feature == nullptr)
            break;
        StoreCore::FeatureSchema* schema = layer->GetFeatureSchema();
        if (schema == nullptr)
            return true;
        const Geometries::Geometry* geometry = feature->GetGeometry();
        if (geometry == nullptr)
            continue;
        if (districtIndex == -2)
            districtIndex = m_districtField.empty()
                                ? -1
                                : schema->GetFieldIndex(
                                      toSchemaText(m_districtField, schema->GetStringEncoding()).c_str());
        // Stays zero when the field is unset or the feature has no such attribute, so the third
        // criterion then adds nothing.
        double district = 0.0;
        // Index 0 is the FID column.
        if (districtIndex > 0 && feature->Attributemap().find(districtIndex))
            district = feature->Attributemap().at(districtIndex).toDouble();
        const Geometries::GeometryType type = geometry->getGeometryType();
        if (type != Geometries::GeometryType_Polygon && type != Geometries::GeometryType_MultiPolygon)
            continue;
        std::unique_ptr<Geometries::Geometry, SettlementSelectGeometryDeleter> zone(
            buffer->getBuffer(geometry, m_bufferDistance));
        if (zone == nullptr) {
            // Rewinds on failure too, so that the next reader of the layer does not start in the
            // middle.
            layer->ResetReading();
            return StoreCore::LastError::fail(kSettlementSelectOperation,
                                              "the buffer of feature " + std::to_string(feature->FID()) + " failed");
        }
        // Sums the weighted hits around the settlement: three features from a layer of weight 2
        // and one from a layer of weight 0.5 give 6.5.
        double nearby = 0.0;
        for (const WeightedLayer& weighted : m_weighted) {
            const StoreCore::StoreCoreVectorT<int> found = OverlayOps::DataStoreExtract::filterQuery(
                weighted.layer, nullptr, zone.get(), StoreCore::SpatialOperations_Intersects);
            nearby += static_cast<double>(found.size()) * weighted.weight;
        }
        // With criteria 0.5, 0.3 and 0.2, a nearby sum of 4, an area of 10 and a district value of
        // 5 give 2 + 3 + 1 = 6. The terms are not normalised, so the units of the area affect the
        // ranking.
        const double weight =
            m_criteria[0] * nearby + m_criteria[1] * settlementSelectArea(geometry) + m_criteria[2] * district;
        weights.emplace_back(feature->FID(), weight);
    }
    // insertFeaturnToDatastore reads the same layer again and relies on starting from its first
    // feature.
    layer->ResetReading();
    return true;
}

bool SettlementSelect::insertFeaturnToDatastore(std::map<int, double>& kept, DataStore* source, DataStore*& result)
{
    if (source == nullptr || result == nullptr)
        return StoreCore::LastError::fail(kSettlementSelectOperation, "no source or result layer");
    int written = 0;
    bool inserted = true;
    {
        // The inner block ends the sink's life before the source is rewound and the count is
        // noted.
        BulkInsert sink(result);
        while (inserted) {
            std::unique_ptr<Feature, void (*)(Feature*)> feature(source->GetNextFeature(), &Feature::DestroyFeature);
            if (feature == nullptr)
                break;
            // Matching goes by FID, so the copies follow the source's reading order and not the
            // ranking.
            if (feature->GetGeometry() == nullptr || kept.find(feature->FID()) == kept.end())
                continue;
            inserted = sink.insert(*feature);
            if (inserted)
                ++written;
        }
    }
    source->ResetReading();
    StoreCore::Notes::add(std::string(kSettlementSelectOperation) + ": " + std::to_string(written) +
                          " settlements kept");
    return inserted;
}

bool SettlementSelect::process()
{
    if (m_criteria.size() < 3)
        return StoreCore::LastError::fail(kSettlementSelectOperation, "fewer than three criteria weights are set");
    if (m_results.size() < m_sources.size())
        return StoreCore::LastError::fail(kSettlementSelectOperation,
                                          std::to_string(m_sources.size()) + " source layers but " +
                                              std::to_string(m_results.size()) + " result layers");
    std::vector<std::vector<std::pair<int, double> > > candidates(m_sources.size());
    for (std::size_t i = 0; i < m_sources.size(); ++i) {
        if (!getWeightValue(candidates[i], m_sources[i]))
            return false;
        // Equal weights keep their source order, so runs repeat.
        std::stable_sort(candidates[i].begin(), candidates[i].end(),
                         [](const std::pair<int, double>& a, const std::pair<int, double>& b) {
                             return a.second > b.second;
                         });
    }
    // kept[i] is both the number taken from list i and the index of its next candidate, because
    // each list is sorted from heavy to light.
    std::vector<std::size_t> kept(m_sources.size(), 0);
    // Merges the sorted lists one pick at a time. With weights 9, 4 in the first, 7, 6 in the
    // second and a quota of 3, the picks are 9, 7 and 6, so kept becomes 1 and 2.
    for (int pick = 0; pick < m_targetCount; ++pick) {
        std::size_t best = candidates.size();
        for (std::size_t i = 0; i < candidates.size(); ++i) {
            if (kept[i] >= candidates[i].size())
                continue;
            // The strict comparison lets the earlier source win a tie.
            if (best == candidates.size() || candidates[i][kept[i]].second > candidates[best][kept[best]].second)
                best = i;
        }
        // All lists are used up before the quota is met, so everything weighed is kept.
        if (best == candidates.size())
            break;
        ++kept[best];
    }
    for (std::size_t i = 0; i < m_sources.size(); ++i) {
        std::map<int, double> chosen;
        for (std::size_t k = 0; k < kept[i]; ++k)
            chosen.emplace(candidates[i][k].first, candidates[i][k].second);
        // Runs even for an empty choice. A failure here leaves the results of earlier sources
        // written.
        if (!insertFeaturnToDatastore(chosen, m_sources[i], m_results[i])) {
            StoreCore::LastError::addContext("result layer", std::to_string(i));
            return false;
        }
    }
    return true;
}

} // namespace CartoKernel
} // namespace Vel
