#include "PolygonMergeSupport.h"

#include "../common/SchemaText.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/interiorpoint/GeometryInteriorPointExtractor.h>
#include <CartoKernel/index/GeometryRTree.h>
#include <Geometries/GeometryCollection.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>
#include <StoreCore/Connection.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/Field.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreSchemaModify.h>
#include <StoreTools/DataStoreStream.h>

#include "../common/TextHelpers.h"

#include <cstdlib>

namespace Vel {
namespace CartoKernel {

bool polygonMergeUpdatable(const StoreCore::DataStore* store)
{
    return store != nullptr && store->GetConnection() != nullptr && store->GetConnection()->GetAccessUpdate();
}

int polygonMergeFieldIndex(const StoreCore::DataStore* store, const std::string& utf8Name)
{
    if (store == nullptr || store->GetFeatureSchema() == nullptr || utf8Name.empty())
        return -1;
    const StoreCore::FeatureSchema* schema = store->GetFeatureSchema();
    const std::string name = toSchemaText(utf8Name, schema->GetStringEncoding());
    return name.empty() ? -1 : schema->GetFieldIndex(name.c_str());
}

int polygonMergeEnsureTextField(StoreCore::DataStore*& store, const std::string& utf8Name, int width, bool& created)
{
    created = false;
    if (store == nullptr || store->GetFeatureSchema() == nullptr || utf8Name.empty())
        return -1;
    int index = polygonMergeFieldIndex(store, utf8Name);
    if (index >= 0)
        return index;
    const std::string name = toSchemaText(utf8Name, store->GetFeatureSchema()->GetStringEncoding());
    if (name.empty()) {
        StoreCore::LastError::set("field " + utf8Name, "the layer's code page cannot hold the name");
        return -1;
    }
    StoreCore::Field* field = StoreCore::Field::CreateField(name.c_str(), name.c_str(), StoreCore::DataType_String,
                                                            width, 0);
    const bool inserted = StoreTools::DataStoreSchemaModify::dataInsertField(store, field);
    StoreCore::Field::DestroyField(field);
    index = inserted ? polygonMergeFieldIndex(store, utf8Name) : -1;
    created = index >= 0;
    if (index < 0)
        StoreCore::LastError::setIfNone("field " + utf8Name, "could not be added to the result layer");
    return index;
}

std::string polygonMergeListText(const StoreCore::DataStore* store, int field, const std::vector<int>& ids)
{
    std::string text;
    for (std::size_t i = 0; i < ids.size(); ++i)
        text += (i == 0 ? "" : ",") + std::to_string(ids[i]);
    const StoreCore::Field* definition =
        store != nullptr && store->GetFeatureSchema() != nullptr && field >= 0
            ? store->GetFeatureSchema()->GetField(static_cast<std::uint64_t>(field))
            : nullptr;
    const std::size_t width = definition != nullptr && definition->Length() > 0
                                  ? static_cast<std::size_t>(definition->Length())
                                  : text.size();
    if (text.size() <= width)
        return text;
    std::size_t cut = text.rfind(',', width);
    if (cut == std::string::npos || text[width] == ',')
        cut = text[width] == ',' ? width : 0;
    const std::string kept = text.substr(0, cut);
    const char* layer = store->GetLayerName();
    StoreCore::LastError::set(std::string("list field of layer ") + (layer != nullptr ? layer : ""),
                              "a member list of " + std::to_string(ids.size()) + " ids does not fit "
                                  + std::to_string(width) + " characters and was cut after its last whole entry");
    return kept;
}

namespace {

void polygonMergeRemovePolygonHoles(Geometries::Polygon* polygon, double area, bool inclusive)
{
    for (std::uint64_t i = polygon->getInteriorRingsCount(); i-- > 0;) {
        const double hole = polygon->getInteriorRing(i)->getAera();
        if (hole < area || (inclusive && hole == area))
            polygon->removeInteriorRing(i, true);
    }
}

} // namespace

void polygonMergeRemoveHoles(Geometries::Geometry* geometry, double area, bool inclusive)
{
    if (geometry == nullptr)
        return;
    if (auto* polygon = dynamic_cast<Geometries::Polygon*>(geometry)) {
        polygonMergeRemovePolygonHoles(polygon, area, inclusive);
        return;
    }
    if (auto* collection = dynamic_cast<Geometries::GeometryCollection*>(geometry))
        for (std::uint64_t i = 0; i < collection->getCount(); ++i)
            polygonMergeRemoveHoles(collection->getGeometry(i), area, inclusive);
}

double polygonMergeArea(const Geometries::Geometry* geometry)
{
    return geometry != nullptr ? Algorithm::GeometryAlgorithm::cacGeometryArea(geometry) : 0.0;
}

void PolygonMergeIndexDeleter::operator()(GeometryRTree* index) const
{
    GeometryRTree::destroy(index);
}

PolygonMergeIndex polygonMergeNewIndex()
{
    return PolygonMergeIndex(GeometryRTree::create());
}

PolygonMergeDistricts::PolygonMergeDistricts()
    : m_index(GeometryRTree::create(), [](GeometryRTree* index) { GeometryRTree::destroy(index); })
{
}

PolygonMergeDistricts::~PolygonMergeDistricts() = default;

void PolygonMergeDistricts::read(StoreCore::DataStore* districts, const std::string& distanceField,
                                 const std::string& holeField)
{
    const int distanceIndex = polygonMergeFieldIndex(districts, distanceField);
    const int holeIndex = polygonMergeFieldIndex(districts, holeField);
    if (distanceIndex < 0 && holeIndex < 0)
        return;
    // A value counts only when it is a number above 0 from end to end.
    auto positive = [](const StoreCore::Feature& feature, int index, double& value) {
        if (index < 0 || !feature.Attributemap().find(index))
            return false;
        char* text = StoreTools::DataStoreStream::getVariantString(feature.Attributemap().at(index));
        const bool read = text != nullptr && readWholeDouble(text, value) && value > 0;
        std::free(text);
        return read;
    };
    districts->ResetReading();
    int serial = 0;
    while (StoreCore::Feature* feature = districts->GetNextFeature()) {
        double distance = 0;
        double hole = 0;
        const bool hasDistance = positive(*feature, distanceIndex, distance);
        const bool hasHole = positive(*feature, holeIndex, hole);
        if (feature->GetGeometry() != nullptr && (hasDistance || hasHole)) {
            m_clones.emplace_back(feature->GetGeometry()->clone(), &Geometries::GeometryFactory::destoryGeometry);
            Geometries::Geometry* clone = m_clones.back().get();
            if (hasDistance) {
                m_distances[clone] = distance;
                m_index->insert(clone, serial++, 0);
            }
            if (hasHole)
                m_holeAreas[clone] = hole;
        }
        StoreCore::Feature::DestroyFeature(feature);
    }
    districts->ResetReading();
}

void PolygonMergeDistricts::lookup(const Geometries::Geometry* region, double& distance, double& holeArea) const
{
    if (region == nullptr || m_distances.empty())
        return;
    std::unique_ptr<Geometries::Geometry, void (*)(const Geometries::Geometry*)> point(
        Algorithm::GeometryInteriorPointExtractor::extractGeometryInteriorPoint(region, 0.65, 0.85),
        &Geometries::GeometryFactory::destoryGeometry);
    if (point == nullptr)
        return;
    GeometryRTree::GeometryList found;
    m_index->search(point.get(), StoreCore::SpatialOperations_Within, found, true);
    if (found.empty())
        return;
    const auto d = m_distances.find(found[0]);
    if (d != m_distances.end())
        distance = d->second;
    const auto h = m_holeAreas.find(found[0]);
    if (h != m_holeAreas.end())
        holeArea = h->second;
}

std::vector<int> polygonMergeParseIds(const char* text)
{
    std::vector<int> ids;
    for (const std::string& piece : splitString(text != nullptr ? text : "", ","))
        ids.push_back(stringToInt(piece));
    return ids;
}

StoreCore::StoreCoreVectorT<int> polygonMergeWithout(const StoreCore::StoreCoreVectorT<int>& ids,
                                                     const std::set<int>& used)
{
    StoreCore::StoreCoreVectorT<int> rest;
    for (int id : ids)
        if (used.count(id) == 0)
            rest.push_back(id);
    return rest;
}

StoreCore::StoreCoreVectorT<int> polygonMergeAllIds(StoreCore::DataStore* store)
{
    return store->CriteriaQuery(nullptr, nullptr, StoreCore::SpatialOperations_Intersects);
}

} // namespace CartoKernel
} // namespace Vel
