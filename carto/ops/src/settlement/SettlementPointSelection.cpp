/*
 * Runs the point thinning kernel over feature layers, one district polygon at a time, and copies
 * the surviving features to the result layers. A run checks the layers, resolves the attribute
 * fields, clones a district's candidate features, hands them to the kernel as layer index and FID,
 * and uses the same pair to find the survivors again for writing. Points that no district met are
 * thinned in a last pass without a polygon. Source, field and result lists run in parallel by
 * layer index, and a set of written FIDs per layer spans the districts of a run.
 */
#include <CartoOps/settlement/SettlementPointSelection.h>

#include "../common/SchemaText.h"
#include "../common/TextHelpers.h"
#include "../support/FeatureBlocks.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <CartoOps/settlement/SettlementPointSelect.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>
#include <OverlayOps/DataStoreExtract.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreFilter.h>
#include <StoreTools/DataStoreRead.h>
#include <StoreTools/DataStoreStream.h>

#include <algorithm>
#include <iterator>
#include <map>

namespace Vel {
namespace CartoKernel {

using StoreCore::DataStore;
using StoreCore::Feature;

namespace {

const char* const kSettlementPointsOperation = "settlement point selection";

// Clones are released through Feature::DestroyFeature rather than delete, so the deleter is part
// of the type.
typedef std::unique_ptr<Feature, void (*)(Feature*)> SettlementPointFeature;

// The attribute at index read as a number; fallback when there is none or
// its text is no number.
double settlementPointNumber(const Feature& feature, int index, double fallback)
{
    if (index < 0 || !feature.Attributemap().find(index))
        return fallback;
    char* text = StoreTools::DataStoreStream::getVariantString(feature.Attributemap().at(index));
    double value = fallback;
    if (text == nullptr || !readWholeDouble(text, value))
        value = fallback;
    // The text is released on both paths, after the number has been read from it.
    StoreTools::DataStoreStream::freeString(text);
    return value;
}

} // namespace

// One entry per source layer, in source order. A layer without a schema or a field left unnamed
// gives -1, and reading then takes the fallback value.
struct SettlementPointSelection::FieldIndexes {
    std::vector<int> length;
    std::vector<int> width;
    std::vector<int> area;
};

// One district's candidates by (source layer, FID): the order they go to
// the kernel in.
struct SettlementPointSelection::DistrictPoints {
    std::map<std::pair<int, int>, SettlementPointFeature> features;

    // Fetches the listed features of layer 512 at a time.
    void fetch(DataStore* layer, int layerIndex, StoreCore::StoreCoreVectorT<int>& fids)
    {
        // Each feature is cloned because the map has to keep it beyond the visit, until the
        // selection has been written.
        visitFeatureBlocks(layer, fids, [&](Feature& feature) {
            features.emplace(std::make_pair(layerIndex, feature.FID()),
                             SettlementPointFeature(feature.Clone(), &Feature::DestroyFeature));
            return true;
        });
    }
};

SettlementPointSelection::SettlementPointSelection() : m_kernel(new SettlementPointSelect()) {}

SettlementPointSelection::~SettlementPointSelection() = default;

void SettlementPointSelection::dispose()
{
    delete this;
}

// Default sizes and the kernel's distances stay as set. Layers are let go of, not destroyed, and
// the written FIDs are started afresh by each selection instead.
void SettlementPointSelection::reset()
{
    m_outPolygonLayer = nullptr;
    m_sources.clear();
    m_results.clear();
    m_widthFields.clear();
    m_lengthFields.clear();
    m_areaFields.clear();
    m_kernel->reset();
}

// A null layer adds to none of the lists, which keeps them in step. A null field name becomes an
// empty one, so the fallback applies: the default length or width, or a priority of -1.
void SettlementPointSelection::addSrsSettlementPointLayer(DataStore* layer, const char* lengthField,
                                                          const char* widthField, const char* areaField,
                                                          bool constrained)
{
    if (layer == nullptr)
        return;
    m_sources.emplace_back(layer, constrained);
    m_lengthFields.push_back(lengthField != nullptr ? lengthField : "");
    m_widthFields.push_back(widthField != nullptr ? widthField : "");
    m_areaFields.push_back(areaField != nullptr ? areaField : "");
}

void SettlementPointSelection::setContourBufferDis(double value)
{
    if (value >= 0.0)
        m_kernel->setContourBufferDis(value);
}

void SettlementPointSelection::setMinPointDis(double value)
{
    if (value >= 0.0)
        m_kernel->setMinPointDis(value);
}

void SettlementPointSelection::setDefaultWidth(double value)
{
    if (value > 0.0)
        m_defaultWidth = value;
}

void SettlementPointSelection::setDefaultLength(double value)
{
    if (value > 0.0)
        m_defaultLength = value;
}

// Result layer i receives the points of source layer i, so the counts must agree before anything
// is read or written.
bool SettlementPointSelection::checkLayers() const
{
    const std::size_t count = m_sources.size();
    if (count == 0 || m_results.empty())
        return StoreCore::LastError::fail(kSettlementPointsOperation, "no source or result layer");
    if (m_results.size() != count || m_lengthFields.size() != count || m_widthFields.size() != count ||
        m_areaFields.size() != count)
        return StoreCore::LastError::fail(kSettlementPointsOperation,
                                          std::to_string(count) + " source layers but " +
                                              std::to_string(m_results.size()) + " result layers");
    for (DataStore* result : m_results)
        if (result == nullptr)
            return StoreCore::LastError::fail(kSettlementPointsOperation, "a result layer is missing");
    return true;
}

void SettlementPointSelection::fieldIndexes(FieldIndexes& indexes) const
{
    auto lookup = [](DataStore* layer, const std::string& name) {
        const StoreCore::FeatureSchema* schema = layer->GetFeatureSchema();
        if (schema == nullptr || name.empty())
            return -1;
        // Each schema may use its own text encoding, so the name is converted for the layer at
        // hand before the lookup.
        return schema->GetFieldIndex(toSchemaText(name, schema->GetStringEncoding()).c_str());
    };
    for (std::size_t i = 0; i < m_sources.size(); ++i) {
        indexes.length.push_back(lookup(m_sources[i].first, m_lengthFields[i]));
        indexes.width.push_back(lookup(m_sources[i].first, m_widthFields[i]));
        indexes.area.push_back(lookup(m_sources[i].first, m_areaFields[i]));
    }
}

// Runs one selection, from loading the kernel to writing. The kernel's group is the layer index,
// so layers are thinned in the order they were added, and unconstrained points of an earlier layer
// take their room before those of a later one.
bool SettlementPointSelection::selectPoints(DistrictPoints& points, const FieldIndexes& indexes)
{
    for (const auto& entry : points.features) {
        const Feature& feature = *entry.second;
        const Geometries::Geometry* geometry = feature.GetGeometry();
        if (geometry == nullptr || geometry->getGeometryType() != Geometries::GeometryType_Point)
            continue;
        const int layer = entry.first.first;
        const double width = settlementPointNumber(feature, indexes.width[layer], m_defaultWidth);
        const double length = settlementPointNumber(feature, indexes.length[layer], m_defaultLength);
        // A point without a usable area gets -1 and so ranks behind those of its layer with an
        // area of zero or more.
        const double priority = settlementPointNumber(feature, indexes.area[layer], -1.0);
        const auto& point = *static_cast<const Geometries::Point*>(geometry);
        if (m_sources[layer].second)
            m_kernel->addConstrainSettlementPoint(point, entry.first.second, layer, width, length, priority);
        else
            m_kernel->addSettlementPoint(point, entry.first.second, layer, width, length, priority);
    }
    const bool selected = m_kernel->select();
    std::map<int, std::vector<Feature*> > kept;
    for (std::size_t i = 0; selected && i < m_kernel->getSelectResultCount(); ++i) {
        int group = 0;
        int id = 0;
        m_kernel->getResultPointInfo(i, group, id);
        // The kernel's group and id are the map key again. The m_written lookup below needs one
        // set per source layer, which both callers create before their first call.
        const auto found = points.features.find(std::make_pair(group, id));
        // A point that two districts keep is written once.
        if (found != points.features.end() && m_written[group].insert(id).second)
            kept[group].push_back(found->second.get());
    }
    // The reset comes after the results are read and before the early return, so the next district
    // starts with an empty kernel. It also drops the polygon, hence a setOutPolygon before each
    // call.
    m_kernel->reset();
    if (!selected)
        return false;
    for (const auto& layer : kept) {
        BulkInsert sink(m_results[layer.first]);
        for (Feature* feature : layer.second)
            if (!sink.insert(*feature))
                return false;
    }
    return true;
}

bool SettlementPointSelection::selectWithNoOuterPolygon()
{
    if (!checkLayers())
        return false;
    FieldIndexes indexes;
    fieldIndexes(indexes);
    m_written.assign(m_sources.size(), std::set<int>());
    DistrictPoints points;
    for (std::size_t i = 0; i < m_sources.size(); ++i) {
        StoreCore::StoreCoreVectorT<int> fids =
            m_sources[i].first->CriteriaQuery(nullptr, nullptr, StoreCore::SpatialOperations_Intersects);
        points.fetch(m_sources[i].first, static_cast<int>(i), fids);
    }
    m_kernel->setOutPolygon(nullptr);
    return selectPoints(points, indexes);
}

bool SettlementPointSelection::select()
{
    if (m_outPolygonLayer == nullptr)
        return selectWithNoOuterPolygon();
    if (!checkLayers())
        return false;
    FieldIndexes indexes;
    fieldIndexes(indexes);
    m_written.assign(m_sources.size(), std::set<int>());
    // FIDs met by some district, whether kept or not. If the rejected ones were left out, the last
    // pass would give them a second chance.
    std::vector<std::set<int> > met(m_sources.size());

    bool going = true;
    StoreCore::StoreCoreVectorT<int> blockFids;
    StoreCore::StoreCoreVectorT<Feature*> block;
    StoreTools::DataStoreRead reader;
    reader.reset();
    reader.setDataStore(m_outPolygonLayer);
    reader.resetReading(false);
    while (going && reader.getNextBlock(blockFids, block)) {
        for (Feature* district : block) {
            if (!going || district == nullptr || district->GetGeometry() == nullptr)
                continue;
            const Geometries::GeometryType type = district->GetGeometry()->getGeometryType();
            if (type != Geometries::GeometryType_Polygon && type != Geometries::GeometryType_MultiPolygon)
                continue;
            Geometries::GeoVectorT<const Geometries::Geometry*> parts;
            // A multipolygon is split and each part is thinned on its own with an empty kernel, so
            // points kept in one part don't hold back those of another.
            Algorithm::GeometryAlgorithm::geometryMulti2SingleAryConst(district->GetGeometry(), parts);
            for (const Geometries::Geometry* part : parts) {
                if (!going || part == nullptr || part->getGeometryType() != Geometries::GeometryType_Polygon)
                    continue;
                // The kernel gets a plain pointer to the part, which has served its purpose when
                // selectPoints returns, before the reader moves to another block.
                m_kernel->setOutPolygon(static_cast<const Geometries::Polygon*>(part));
                DistrictPoints points;
                for (std::size_t k = 0; k < m_sources.size(); ++k) {
                    StoreCore::StoreCoreVectorT<int> fids = StoreTools::DataStoreFilter::spatialFilterQuery(
                        m_sources[k].first, part, StoreCore::SpatialOperations_Intersects, false);
                    if (fids.size() == 0)
                        continue;
                    met[k].insert(fids.begin(), fids.end());
                    points.fetch(m_sources[k].first, static_cast<int>(k), fids);
                }
                going = selectPoints(points, indexes);
                if (!going)
                    StoreCore::LastError::addContext("district", std::to_string(district->FID()));
            }
        }
    }
    if (!going)
        return false;

    // The points left over are thinned among themselves, with no regard to those kept in
    // districts, because the kernel was reset after each part.
    m_kernel->setOutPolygon(nullptr);
    DistrictPoints outside;
    for (std::size_t i = 0; i < m_sources.size(); ++i) {
        StoreCore::StoreCoreVectorT<int> all =
            m_sources[i].first->CriteriaQuery(nullptr, nullptr, StoreCore::SpatialOperations_Intersects);
        std::vector<int> sorted(all.begin(), all.end());
        // set_difference needs both ranges ascending: met is ordered by being a set, and the query
        // result is sorted here. With 9, 3, 5 found and 3 met, rest becomes 5, 9.
        std::sort(sorted.begin(), sorted.end());
        StoreCore::StoreCoreVectorT<int> rest;
        std::set_difference(sorted.begin(), sorted.end(), met[i].begin(), met[i].end(), std::back_inserter(rest));
        outside.fetch(m_sources[i].first, static_cast<int>(i), rest);
    }
    return selectPoints(outside, indexes);
}

} // namespace CartoKernel
} // namespace Vel
