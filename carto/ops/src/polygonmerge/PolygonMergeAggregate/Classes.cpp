/*
 * Splits the source layer into the classes that are merged separately, and keeps the polygon parts
 * and interior points by which a merged result is traced back to its members. With a tool layer,
 * the tool polygons make the classes; otherwise the class field, the faces from the obstacle
 * layers, or both together do. The exports read ids and regions by the same position, so
 * buildClasses leaves the two lists equally long. The layers are borrowed pointers, while m_check
 * takes the obstacle stores and holds their topology. With MergeAggregateParts, parts are added
 * first, then taken for the aggregation, and ownersIn searches the points that stay behind.
 */
#include "MergeAggregateInternal.h"

#include <Algorithm/interiorpoint/GeometryInteriorPointExtractor.h>
#include <Algorithm/geom/GeometryUtil.h>
#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/Topology.h>
#include <CartoKernel/index/GeometryRTree.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>
#include <OverlayOps/DataSpatialCheck.h>
#include <SpatialCalc/GeoSpatialCaculation.h>
#include <StoreCore/DataStore.h>
#include <StoreTools/DataStoreFilter.h>

#include <new>
#include <set>

namespace Vel {
namespace CartoKernel {

namespace {

using IdList = StoreCore::StoreCoreVectorT<int>;


} // namespace

// The check comes from DataSpatialCheck::create() in the constructor, so it has to go back through
// the matching destroy() and not through a plain delete.
void PolygonMergeAggregate::CheckDeleter::operator()(OverlayOps::DataSpatialCheck* check) const
{
    OverlayOps::DataSpatialCheck::destroy(check);
}

PolygonMergeAggregate::PolygonMergeAggregate() : m_check(OverlayOps::DataSpatialCheck::create()) {}

PolygonMergeAggregate::~PolygonMergeAggregate() = default;

// The nothrow form gives null when the allocation fails, so callers have to test the pointer
// before using it.
PolygonMergeAggregate* PolygonMergeAggregate::create()
{
    return new (std::nothrow) PolygonMergeAggregate();
}

// Takes the pointer by reference so that the caller's own variable becomes null; a null pointer
// passes through, as delete ignores it.
void PolygonMergeAggregate::destroy(PolygonMergeAggregate*& merge)
{
    delete merge;
    merge = nullptr;
}

// Lets go of the borrowed layers without freeing them. The obstacle stores live in m_check, so
// m_hasObstacles has to be cleared together with it, or the exports would ask an emptied check for
// faces.
void PolygonMergeAggregate::reset()
{
    m_sourceLayer = nullptr;
    m_toolLayer = nullptr;
    m_districtLayer = nullptr;
    m_check->reset(false);
    m_hasObstacles = false;
}

// A null field name is stored as an empty string, which buildFieldAndFaceClasses reads as "do not
// classify by field".
void PolygonMergeAggregate::setSourceLayer(StoreCore::DataStore* store, const char* classField)
{
    m_sourceLayer = store;
    m_sourceClassField = classField != nullptr ? classField : "";
}

// Both lists grow together, so position i names a layer and its class field. A null store is
// accepted too: the several-layer export skips it when reading, yet it keeps its position, which
// pairs it with an output.
void PolygonMergeAggregate::addSourceLayer(StoreCore::DataStore* store, const char* classField)
{
    m_sourceLayers.push_back(store);
    m_classFields.emplace_back(classField != nullptr ? classField : "");
}

// A null store is ignored before the flag is set, so the flag alone never sends an export looking
// for faces.
void PolygonMergeAggregate::addObstacleLayer(StoreCore::DataStore* store)
{
    if (store == nullptr)
        return;
    m_check->addOriginDataStore(store);
    m_hasObstacles = true;
}

// This and the next four setters pass their values straight to m_check and keep no copy here. They
// concern the topology of the obstacle layers, and an export reuses a topology that already
// exists, so set them before the first export.
void PolygonMergeAggregate::setFuzzyTolerance(double value) { m_check->setFuzzyTolerance(value); }
void PolygonMergeAggregate::setTesselationMode(bool value) { m_check->setTesselationMode(value); }
void PolygonMergeAggregate::setPrecision(int value) { m_check->setPrecision(value); }
void PolygonMergeAggregate::setIntersectTolerance(double value) { m_check->setIntersectionEpsilon(value); }
void PolygonMergeAggregate::setRedundancyVertexTolerance(double value) { m_check->setRedundancyVertexTolerance(value); }

bool PolygonMergeAggregate::buildClasses(Classes& classes)
{
    if (m_toolLayer != nullptr)
        buildToolClasses(classes);
    else
        buildFieldAndFaceClasses(classes);
    // Only the tool classes and the pure face classes come with regions. For field classes,
    // crossed classes and the single class of everything the list is still empty and is filled
    // with nulls here, for example three ids and no regions become three null regions.
    if (classes.regions.size() != classes.ids.size())
        classes.regions.assign(classes.ids.size(), nullptr);
    return !classes.ids.empty();
}

// Makes one class for each tool polygon that meets source polygons not yet taken, in reading
// order. If the first tool polygon meets 1 and 2 and the second meets 2 and 3, the classes are {1,
// 2} and {3}; a source polygon 4 that no tool polygon meets goes into a last class without a
// region.
void PolygonMergeAggregate::buildToolClasses(Classes& classes)
{
    std::set<int> used;
    m_toolLayer->ResetReading();
    while (StoreCore::Feature* tool = m_toolLayer->GetNextFeature()) {
        MergeAggregateFeature held(tool);
        if (tool->GetGeometry() == nullptr)
            continue;
        // A polygon met by several tool polygons stays with the first.
        IdList met = polygonMergeWithout(
            StoreTools::DataStoreFilter::spatialFilterQuery(m_sourceLayer, tool->GetGeometry(),
                                                           StoreCore::SpatialOperations_Intersects, false),
            used);
        if (met.size() == 0)
            continue;
        used.insert(met.begin(), met.end());
        classes.ids.push_back(met);
        // The tool feature is destroyed at the end of this pass, so its geometry is cloned. The
        // raw pointer in regions stays valid when owned grows, because only the unique_ptr moves
        // and not the geometry behind it.
        classes.owned.emplace_back(tool->GetGeometry()->clone());
        classes.regions.push_back(classes.owned.back().get());
    }
    m_toolLayer->ResetReading();
    IdList rest = polygonMergeWithout(polygonMergeAllIds(m_sourceLayer), used);
    if (rest.size() > 0) {
        classes.ids.push_back(rest);
        classes.regions.push_back(nullptr);
    }
}

// Builds field classes and face classes independently, then crosses them when both exist or uses
// the one that does. Without either, the whole source layer is one class.
void PolygonMergeAggregate::buildFieldAndFaceClasses(Classes& classes)
{
    std::vector<IdList> fieldClasses;
    if (!m_sourceClassField.empty()) {
        StoreCore::StoreCoreVectorT<int> counts;
        StoreCore::StoreCoreVectorT<char*> fidTexts;
        // Each entry of fidTexts is a text listing the FIDs of one class. Those texts and the
        // values are both released here with freeString, even when a text yields no ids.
        StoreCore::StoreCoreVectorT<char*> values = StoreTools::DataStoreFilter::classifyField(
            m_sourceLayer, m_sourceClassField.c_str(), counts, fidTexts, -1);
        for (char* text : fidTexts) {
            IdList ids;
            for (int id : polygonMergeParseIds(text))
                ids.push_back(id);
            if (ids.size() > 0)
                fieldClasses.push_back(ids);
            StoreTools::DataStoreFilter::freeString(text);
        }
        for (char* text : values)
            StoreTools::DataStoreFilter::freeString(text);
    }
    std::vector<IdList> faceClasses;
    std::vector<const Geometries::Geometry*> faceRegions;
    if (m_hasObstacles) {
        // The topology is built once and reused by later exports until the check gives it up.
        if (m_check->getTopology() == nullptr)
            m_check->buildTopology(static_cast<const Geometries::Geometry*>(nullptr), false);
        Algorithm::Topology* topology = m_check->getTopology();
        std::set<int> kept;
        for (std::size_t f = 0; topology != nullptr && f < topology->getNetPolygonsSize(); ++f) {
            Algorithm::NetPolygon* face = topology->getNetPolygon(f);
            Geometries::Polygon* polygon = face != nullptr ? face->getPolygon() : nullptr;
            if (polygon == nullptr || polygon->getAera() == 0)
                continue;
            IdList near = m_sourceLayer->CriteriaQuery(nullptr, polygon, StoreCore::SpatialOperations_Intersects);
            StoreCore::StoreCoreVectorT<StoreCore::Feature*> features;
            m_sourceLayer->GetFeature(near, features);
            IdList inside;
            for (StoreCore::Feature* feature : features) {
                MergeAggregateFeature held(feature);
                const auto* source = feature != nullptr ? dynamic_cast<const Geometries::Polygon*>(feature->GetGeometry())
                                                        : nullptr;
                if (source == nullptr || source->getExteriorRing() == nullptr || kept.count(feature->FID()) > 0)
                    continue;
                // The centroid of the outer ring's points decides the face, so a polygon lying
                // across two faces goes to one of them at most. Features that are not plain
                // polygons, or whose centroid falls in no face, end up in the rest class below.
                const Geometries::Point centre =
                    SpatialCalc::GeoSpatialCaculation::PointsCentroid(source->getExteriorRing()->getPoints());
                if (polygon->containPoint(centre))
                    inside.push_back(feature->FID());
            }
            if (inside.size() == 0)
                continue;
            // Marked only after the whole face is done; a polygon whose centroid two faces both
            // accept therefore stays with the first.
            kept.insert(inside.begin(), inside.end());
            faceClasses.push_back(inside);
            faceRegions.push_back(polygon);
        }
        IdList rest = polygonMergeWithout(polygonMergeAllIds(m_sourceLayer), kept);
        if (rest.size() > 0) {
            faceClasses.push_back(rest);
            faceRegions.push_back(nullptr);
        }
    }
    if (!fieldClasses.empty() && !faceClasses.empty()) {
        // Two face classes and three field classes give up to six classes; empty intersections are
        // dropped. No region is recorded for these.
        for (IdList& face : faceClasses) {
            for (IdList& field : fieldClasses) {
                IdList both;
                StoreTools::DataStoreFilter::aggregateOperate(face, field, both, StoreTools::AggregateType_Intersection);
                if (both.size() > 0)
                    classes.ids.push_back(both);
            }
        }
    } else if (!fieldClasses.empty()) {
        classes.ids = fieldClasses;
    } else if (!faceClasses.empty()) {
        classes.ids = faceClasses;
        classes.regions = faceRegions;
    } else {
        IdList all = polygonMergeAllIds(m_sourceLayer);
        if (all.size() > 0)
            classes.ids.push_back(all);
    }
}

MergeAggregateParts::MergeAggregateParts() : m_index(polygonMergeNewIndex()) {}

// Splits a geometry into single polygons and ignores other types. m_parts and m_owners grow in
// step, so a member with two polygons adds its owner twice. Points are computed only on request,
// as only ownersIn needs them.
void MergeAggregateParts::add(const Geometries::Geometry* geometry, int owner, bool withPoints)
{
    Geometries::GeoVectorT<const Geometries::Geometry*> singles;
    Algorithm::GeometryUtil::getSingleGeometry(geometry, singles);
    for (const Geometries::Geometry* single : singles) {
        if (single == nullptr || single->getGeometryType() != Geometries::GeometryType_Polygon)
            continue;
        m_parts.push_back(single->clone());
        m_owners.push_back(owner);
        // Every part's point, so that a result made only of a member's other
        // parts still finds its member.
        if (!withPoints)
            continue;
        Geometries::Geometry* point =
            Algorithm::GeometryInteriorPointExtractor::extractGeometryInteriorPoint(single, 0.65, 0.85);
        if (point == nullptr)
            continue;
        // m_points owns the point, while the map and the index refer to it by address, so it has
        // to live as long as they do.
        m_points.emplace_back(point);
        m_pointOwners[point] = owner;
        m_index->insert(point);
    }
}

// Hands over the raw clones, which this class does not free. The owners stay, so owners()[p] still
// belongs to the taken part p; calling add() afterwards would put the two lists out of step.
Geometries::GeoVectorT<Geometries::Geometry*> MergeAggregateParts::takeParts()
{
    Geometries::GeoVectorT<Geometries::Geometry*> parts = m_parts;
    m_parts.clear();
    return parts;
}

// The break setting stays on the index between searches and is therefore set anew for each call.
// Several points can lead to the same owner, so hits with owners 3, 3, 1 return {3, 1}.
std::vector<int> MergeAggregateParts::ownersIn(const Geometries::Geometry* result, bool contains, bool firstOnly)
{
    m_index->setOneResultBreak(firstOnly);
    GeometryRTree::GeometryList found;
    m_index->search(result,
                    contains ? StoreCore::SpatialOperations_Contains : StoreCore::SpatialOperations_Intersects, found,
                    true);
    std::vector<int> owners;
    std::set<int> seen;
    for (Geometries::Geometry* point : found) {
        const auto entry = m_pointOwners.find(point);
        if (entry != m_pointOwners.end() && seen.insert(entry->second).second)
            owners.push_back(entry->second);
    }
    return owners;
}

} // namespace CartoKernel
} // namespace Vel
