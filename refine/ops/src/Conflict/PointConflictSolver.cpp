/*
 * Decides which point symbols stay visible when they compete for space, and writes shown and
 * hidden points to output layers. The caller adds the layers with their sizes, priorities and
 * radii, then calls buildPointLabel, dealProcess and exportResultData in this order. Labels pass
 * through the kernel, while points on an already used coordinate bypass it in m_taken and are
 * added again at export as hidden. Layers and settings are matched by their position in the lists,
 * and the stores remain the caller's.
 */
#include <RefineOps/Conflict/PointConflictSolver.h>

#include <RefineKernel/PointAnalysis/PointConflictSolve.h>
#include <RefineKernel/PointAnalysis/PointLable.h>

#include <Algorithm/geom/GeometryUtil.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/Point.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/LastError.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <utility>

namespace Vel {
namespace RefineOps {

using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::FeatureSchema;
using StoreCore::LastError;

namespace {

std::string pointSolverLayerName(const char* role, std::size_t index)
{
    return std::string(role) + " " + std::to_string(index);
}

} // namespace

PointConflictSolver::PointConflictSolver() : m_kernel(RefineKernel::PointConflictSolve::create()) {}

PointConflictSolver::~PointConflictSolver()
{
    reset();
    RefineKernel::PointConflictSolve::destroy(m_kernel);
}

PointConflictSolver* PointConflictSolver::create()
{
    return new PointConflictSolver();
}

void PointConflictSolver::destroy(PointConflictSolver*& solver)
{
    delete solver;
    solver = nullptr;
}

void PointConflictSolver::addSourceLayer(DataStore* store)
{
    m_sourceLayers.push_back(store);
}

void PointConflictSolver::addVisibleOutputLayer(DataStore* store)
{
    m_visibleLayers.push_back(store);
}

void PointConflictSolver::addInvisibleOutputLayer(DataStore* store)
{
    m_invisibleLayers.push_back(store);
}

// buildPointLabel reads the entry by position and does not look at the store, so sizes must be set
// in the order in which the source layers were added. The same holds for setPrior and
// setRemoveRadius.
void PointConflictSolver::setSymbolSize(DataStore* store, double width, double height)
{
    m_symbolSizes.push_back(SymbolSize{store, width, height});
}

void PointConflictSolver::setPrior(DataStore* store, double prior)
{
    m_priors.emplace_back(store, prior);
}

void PointConflictSolver::setRemoveRadius(DataStore* store, double radius)
{
    m_removeRadii.emplace_back(store, radius);
}

void PointConflictSolver::reset()
{
    m_sourceLayers.clear();
    m_visibleLayers.clear();
    m_invisibleLayers.clear();
    m_symbolSizes.clear();
    m_priors.clear();
    m_removeRadii.clear();
    m_taken.clear();
    if (m_kernel != nullptr)
        m_kernel->reset();
}

// Turns every distinct coordinate of the source layers into a label for the kernel. Old labels and
// duplicates are dropped first, so it can be called again with the same layers.
bool PointConflictSolver::buildPointLabel()
{
    LastError::clear();
    m_taken.clear();
    m_kernel->reset();
    const std::size_t layers = m_sourceLayers.size();
    // Having nothing to do is no error: the export then finds no labels and succeeds as well.
    if (layers == 0 || m_visibleLayers.empty())
        return true;
    // Too few entries would be read past their end below. Surplus entries are allowed and ignored.
    if (m_symbolSizes.size() < layers || m_priors.size() < layers || m_removeRadii.size() < layers)
        return LastError::fail("point symbols", std::to_string(layers) + " source layers but "
                                                    + std::to_string(m_symbolSizes.size()) + " symbol sizes, "
                                                    + std::to_string(m_priors.size()) + " priorities and "
                                                    + std::to_string(m_removeRadii.size()) + " remove radii");
    if (m_visibleLayers.size() < layers)
        return LastError::fail("point symbols", std::to_string(layers) + " source layers but "
                                                    + std::to_string(m_visibleLayers.size())
                                                    + " visible output layers");
    // Invisible layers are optional, but if there are some, each source layer needs its own.
    if (!m_invisibleLayers.empty() && m_invisibleLayers.size() != layers)
        return LastError::fail("point symbols", std::to_string(layers) + " source layers but "
                                                    + std::to_string(m_invisibleLayers.size())
                                                    + " invisible output layers");
    // A label stores its layer in 16 bits, so indexes 0 to 65535 fit, which makes 65536 layers the
    // limit.
    if (layers > 0xFFFFu + 1u)
        return LastError::fail("point symbols", "more source layers than labels can tell apart");

    // Exact coordinates: a point matches a taken one only when x and y are
    // both equal.
    std::set<std::pair<double, double>> taken;
    // Holds the coordinates of the current feature only, while taken runs on over all features and
    // layers.
    std::set<std::pair<double, double>> own;
    Geometries::GeoVectorT<const Geometries::Point*> points;
    for (std::size_t n = 0; n < layers; ++n) {
        DataStore* store = m_sourceLayers[n];
        if (store == nullptr)
            continue;
        const auto layer = static_cast<std::uint16_t>(n);
        FeatureSchema* schema = store->GetFeatureSchema();
        FeatureSchema* saved = nullptr;
        // Only geometry and feature ID are needed here, so the attributes are skipped while
        // reading. The clone remembers the flags as they were.
        if (schema != nullptr) {
            saved = schema->Clone();
            schema->SetAttributeIgnored(true);
        }
        store->ResetReading();
        while (Feature* feature = store->GetNextFeature()) {
            points.clear();
            if (feature->GetGeometry() != nullptr)
                Algorithm::GeometryUtil::getPoint(static_cast<const Geometries::Geometry*>(feature->GetGeometry()),
                                                  points, false);
            own.clear();
            for (const Geometries::Point* p : points) {
                if (p == nullptr)
                    continue;
                const std::pair<double, double> at(p->getX(), p->getY());
                // A feature meeting its own coordinate again (a ring's
                // closing vertex) is written there once already.
                if (!own.insert(at).second)
                    continue;
                // The first feature to use a coordinate gets the label, so earlier layers win. If
                // feature 7 of layer 0 lies at (10, 20), feature 3 of layer 1 at the same place
                // goes to m_taken as hidden and never reaches the kernel.
                if (!taken.insert(at).second) {
                    m_taken.push_back(OutputPoint{layer, feature->FID(), at.first, at.second, false});
                    continue;
                }
                m_kernel->addPointLable(RefineKernel::PointLable::create(
                    p->getX(), p->getY(), m_priors[n].second, feature->FID(), layer, m_symbolSizes[n].width,
                    m_symbolSizes[n].height, true, m_removeRadii[n].second));
            }
            // The points belong to the feature's geometry, so the feature may go only after the
            // loop has copied their coordinates.
            Feature::DestroyFeature(feature);
        }
        store->ResetReading();
        // The flags must be put back before the export, which reads the features again from this
        // store to copy them with their attributes.
        if (saved != nullptr) {
            schema->RestoreFieldIgnoreFlagWithClone(saved);
            FeatureSchema::DestroyFeatureSchema(saved);
        }
    }
    return true;
}

void PointConflictSolver::dealProcess()
{
    m_kernel->process();
}

bool PointConflictSolver::exportResultData()
{
    LastError::clear();
    const std::uint64_t count = m_kernel->getPointLableCount();
    // Without labels m_taken is empty too, since a point can be a duplicate only after another one
    // got a label.
    if (count == 0)
        return true;
    std::vector<OutputPoint> outputs;
    outputs.reserve(static_cast<std::size_t>(count) + m_taken.size());
    for (std::uint64_t i = 0; i < count; ++i) {
        const RefineKernel::PointLable* lable = m_kernel->getPointLable(i);
        if (lable != nullptr)
            outputs.push_back(OutputPoint{lable->layer, lable->id, lable->x, lable->y, lable->visible});
    }
    // Behind the labels, so that a hidden duplicate follows the labels of
    // its feature.
    outputs.insert(outputs.end(), m_taken.begin(), m_taken.end());
    // Sorting by layer and feature ID puts each layer, and each feature in it, in one unbroken
    // run, on which the loop below and writeLayer rely. Being stable, it keeps the labels of a
    // feature in their order.
    std::stable_sort(outputs.begin(), outputs.end(), [](const OutputPoint& a, const OutputPoint& b) {
        return a.layer != b.layer ? a.layer < b.layer : a.id < b.id;
    });
    // Cuts the list into runs of one layer. Layers 0, 0, 2 give the ranges 0 to 2 and 2 to 3, the
    // end not included. A failure stops the export, and layers written before it stay written.
    for (std::size_t begin = 0; begin < outputs.size();) {
        std::size_t end = begin;
        while (end < outputs.size() && outputs[end].layer == outputs[begin].layer)
            ++end;
        if (!writeLayer(outputs[begin].layer, outputs, begin, end))
            return false;
        begin = end;
    }
    return true;
}

// Writes points begin to end, all of one layer, as copies of their source features. Each point
// becomes a feature of its own, so a feature with three points is written three times.
bool PointConflictSolver::writeLayer(std::size_t layer, const std::vector<OutputPoint>& points, std::size_t begin,
                                     std::size_t end)
{
    DataStore* source = layer < m_sourceLayers.size() ? m_sourceLayers[layer] : nullptr;
    DataStore* visible = layer < m_visibleLayers.size() ? m_visibleLayers[layer] : nullptr;
    DataStore* invisible = m_invisibleLayers.empty() ? nullptr
                           : layer < m_invisibleLayers.size() ? m_invisibleLayers[layer]
                                                               : nullptr;
    if (source == nullptr)
        return LastError::fail(pointSolverLayerName("source layer", layer), "is missing");
    if (visible == nullptr)
        return LastError::fail(pointSolverLayerName("visible output layer", layer), "is missing");
    if (!m_invisibleLayers.empty() && invisible == nullptr)
        return LastError::fail(pointSolverLayerName("invisible output layer", layer), "is missing");

    StoreCore::StoreCoreVectorT<int> ids;
    // Equal IDs stand next to each other after the sorting, so comparing with the last one is
    // enough: 5, 5, 8 becomes 5, 8.
    for (std::size_t i = begin; i < end; ++i)
        if (ids.empty() || ids.back() != points[i].id)
            ids.push_back(points[i].id);
    StoreCore::StoreCoreVectorT<Feature*> fetched;
    source->GetFeature(ids, fetched);
    // Keyed by the ID at reading time, because writing sets the FID of the feature to -1 and a
    // later point of the same feature must still find it.
    std::map<int, Feature*> byId;
    for (Feature* feature : fetched)
        if (feature != nullptr)
            byId.emplace(feature->FID(), feature);

    // The spatial index is left alone during the inserts and switched on again at the end.
    visible->SetUpdateSpatialIndex(false);
    if (invisible != nullptr)
        invisible->SetUpdateSpatialIndex(false);
    bool ok = true;
    // A failure is only noted in ok, which ends the loops, so that the features are still released
    // and the index updates restored below.
    auto write = [&](const OutputPoint& point, DataStore* target) {
        const auto found = byId.find(point.id);
        if (found == byId.end()) {
            ok = LastError::fail(pointSolverLayerName("source layer", layer),
                                 "feature " + std::to_string(point.id) + " cannot be read back");
            return;
        }
        Feature* feature = found->second;
        // The one fetched feature is reused for all its points: schema, geometry and FID are set
        // anew before each insert, and the attributes stay.
        feature->SetFeatureSchema(target->GetFeatureSchema());
        feature->SetGeometry(Geometries::GeometryFactory::createPoint(point.x, point.y), true);
        feature->SetFID(-1);
        if (target->InsertFeature(feature) < 0)
            ok = LastError::fail(pointSolverLayerName(target == invisible ? "invisible output layer"
                                                                          : "visible output layer",
                                                      layer),
                                 LastError::has() ? LastError::text()
                                                  : "feature " + std::to_string(point.id) + " cannot be written");
    };
    if (invisible != nullptr) {
        for (std::size_t i = begin; i < end && ok; ++i)
            write(points[i], points[i].visible ? visible : invisible);
    } else {
        // With a single output layer the hidden points go there as well, but behind all the
        // visible ones.
        for (std::size_t i = begin; i < end && ok; ++i)
            if (points[i].visible)
                write(points[i], visible);
        for (std::size_t i = begin; i < end && ok; ++i)
            if (!points[i].visible)
                write(points[i], visible);
    }
    for (Feature* feature : fetched)
        Feature::DestroyFeature(feature);
    visible->SetUpdateSpatialIndex(true);
    visible->ResetReading();
    if (invisible != nullptr) {
        invisible->SetUpdateSpatialIndex(true);
        invisible->ResetReading();
    }
    return ok;
}

} // namespace RefineOps
} // namespace Vel
