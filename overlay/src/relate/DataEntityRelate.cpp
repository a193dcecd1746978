/*
 * Relates the features of one layer, the entities, to those of a second, the need entities, and
 * writes the outcome back. Both layer filters fill their selections first; the relate step then
 * walks the selected entities, optionally buffers each one, finds matching need entities inside
 * the other selection and appends a record of the entity FID with its related FIDs. The write-back
 * methods and the result getter work from these shared records, so they come last. Write-back puts
 * ids into a flag field, copies attribute values or, when the process mode asks for it, replaces
 * entity geometries.
 */
#include <OverlayOps/relate/DataEntityRelate.h>

#include <OverlayOps/DataOverlayStatics.h>
#include <OverlayOps/TextHelpers.h>
#include <OverlayOps/edit/DataStoreEdit.h>
#include <OverlayOps/fusion/FusionValues.h>
#include <OverlayOps/operator/OperatorFrame.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/geom/GeometryUtil.h>
#include <Algorithm/interiorpoint/GeometryInteriorPointExtractor.h>
#include <CartoKernel/repair/GeometryUtilBufferNormalize.h>
#include <GeosBridge/GeometryAlgo.h>
#include <Geometries/Geometry.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/Point.h>
#include <StoreCore/Connection.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/Field.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataGeometryRule.h>
#include <StoreTools/DataStoreFilter.h>
#include <StoreTools/DataStoreSchemaModify.h>
#include <StoreTools/DataStoreSetup.h>
#include <StoreTools/DataStoreStream.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <new>
#include <unordered_set>

namespace Vel {
namespace OverlayOps {

using Geometries::Geometry;
using Geometries::GeometryFactory;
using Geometries::GeometryType;
using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::FeatureSchema;
using StoreCore::LastError;
using StoreCore::StoreCoreVectorT;
using StoreTools::DataStoreFilter;

namespace {

// Gate for the write-back methods: a null store or a store without a connection counts as not
// updatable, so callers can pass their layer pointer unchecked.
bool relateCanUpdate(DataStore* store)
{
    return store != nullptr && store->GetConnection() != nullptr && store->GetConnection()->GetAccessUpdate();
}

// Gives an empty string for a null store or a null name, so a failure text can be built even after
// the store pointer was lost during a field insertion.
std::string relateLayerName(DataStore* store)
{
    return store != nullptr && store->GetLayerName() != nullptr ? store->GetLayerName() : "";
}

// Features read by id; released with the holder.
struct RelateFeatures {
    StoreCoreVectorT<Feature*> list;
    ~RelateFeatures()
    {
        for (Feature* feature : list)
            Feature::DestroyFeature(feature);
    }
};

// Keeps the first failure's reason over a write-back loop.
struct RelateOutcome {
    bool ok = true;
    std::string reason;
    // Later failures leave the stored reason alone: if feature 4 and then feature 9 are refused,
    // the text for feature 4 is the one reported.
    void fail(const std::string& why)
    {
        if (ok)
            reason = why;
        ok = false;
    }
    // Publishes the reason to LastError only on failure, and returns the value the write-back
    // method hands to its caller.
    bool finish() const
    {
        if (!ok)
            LastError::set(reason);
        return ok;
    }
};

// Index upkeep paused for a write-back loop, on again and the reading reset
// at its end.
struct RelateIndexPause {
    DataStore* store;
    // The store must not be null. Create the pause only once field insertion is over and the final
    // store pointer is known, because the destructor works on this same pointer.
    explicit RelateIndexPause(DataStore* s) : store(s) { store->SetUpdateSpatialIndex(false); }
    ~RelateIndexPause()
    {
        store->SetUpdateSpatialIndex(true);
        store->ResetReading();
    }
};

// The ids of found that the selection holds, each once, in found's order:
// the intersection of the two lists, with the selection hashed once per run
// instead of once per entity.
DataEntityRelate::FidList relateWithin(const DataEntityRelate::FidList& found, const std::unordered_set<int>& selection)
{
    DataEntityRelate::FidList kept;
    std::unordered_set<int> seen;
    // The selection is tested first, so only kept ids enter seen. With found 7, 3, 7, 9 and a
    // selection of 3 and 7, the result is 7, 3.
    for (int id : found)
        if (selection.count(id) != 0 && seen.insert(id).second)
            kept.push_back(id);
    return kept;
}

// Sums the length or area of the parts that getPureGeometry delivers for targetType, so parts of
// other types in a mixed intersection do not count. The parts are owned here and destroyed as soon
// as they are measured; no parts gives 0.
double relateMeasure(const Geometry* geometry, int targetType, bool length)
{
    Geometries::GeoVectorT<Geometry*> parts;
    StoreTools::DataGeometryRule::getPureGeometry(geometry, static_cast<GeometryType>(targetType), parts);
    double sum = 0.0;
    for (Geometry* part : parts) {
        sum += length ? Algorithm::GeometryAlgorithm::cacGeometryLength(part)
                      : Algorithm::GeometryAlgorithm::cacGeometryArea(part);
        GeometryFactory::destoryGeometry(part);
    }
    return sum;
}

} // namespace

// With these defaults the relate step uses no buffer, takes the spatial filter path (negative
// geometry type) and queries with the Contains operation, since neither an association type nor a
// ratio is set.
DataEntityRelate::DataEntityRelate()
    : m_filterEntityBuffer(0.0)
    , m_relateOperation(StoreCore::SpatialOperations_Contains)
    , m_associationType(SpatialAssociationType_None)
    , m_intersectGeometryType(-1)
    , m_intersectLengthRatio(0.0)
    , m_intersectAreaRatio(0.0)
    , m_processMode(0)
{
}

DataEntityRelate::~DataEntityRelate() = default;

// Returns null when memory runs out instead of throwing, so the caller has to check. The object is
// released through destroy.
DataEntityRelate* DataEntityRelate::create() { return new (std::nothrow) DataEntityRelate(); }

// The caller's pointer is nulled through the reference, and deleting null does nothing, so a
// second call with the same variable has no effect.
void DataEntityRelate::destroy(DataEntityRelate*& op)
{
    delete op;
    op = nullptr;
}

// No copy of the geometry is made here, so it must stay alive until dealEntityFilter has run. A
// null geometry leaves the where text as the sole condition.
void DataEntityRelate::setSpatialFilter_Entity(const Geometry* geometry, StoreCore::SpatialOperations op)
{
    m_entity.geometry = geometry;
    m_entity.operation = op;
}

// A non-empty pattern takes precedence over the operation in dealFilter; a null one is stored as
// empty, which leaves the operation in charge.
void DataEntityRelate::setSpatialFilter_Entity(const Geometry* geometry, const char* pattern)
{
    m_entity.geometry = geometry;
    m_entity.pattern = pattern != nullptr ? pattern : "";
}

// Counterpart for the need-entity layer, with the same lifetime rule: the geometry has to live
// until dealNeedEntityFilter has run.
void DataEntityRelate::setSpatialFilter_NeedEntity(const Geometry* geometry, StoreCore::SpatialOperations op)
{
    m_needEntity.geometry = geometry;
    m_needEntity.operation = op;
}

void DataEntityRelate::setSpatialFilter_NeedEntity(const Geometry* geometry, const char* pattern)
{
    m_needEntity.geometry = geometry;
    m_needEntity.pattern = pattern != nullptr ? pattern : "";
}

// Fills the entity selection. The relate step returns without records while either selection is
// empty, so this and its need-entity counterpart belong before it.
void DataEntityRelate::dealEntityFilter() { dealFilter(m_entity, m_entitySelection); }

void DataEntityRelate::dealNeedEntityFilter() { dealFilter(m_needEntity, m_needEntitySelection); }

// Fills selection from the layer's where text and optional spatial condition. A selection that
// already holds ids is kept and the filter is not applied to it; a missing store or schema leaves
// the selection as it was.
void DataEntityRelate::dealFilter(LayerFilter& filter, FidList& selection)
{
    if (filter.store == nullptr || !selection.empty() || filter.store->GetFeatureSchema() == nullptr)
        return;
    // The where text is the caller's condition, handed to the store's own
    // condition path in its code page; a text the code page cannot hold
    // selects nothing (an empty condition would select every feature).
    std::string where;
    if (!conditionInEncoding(filter.where, filter.store->GetFeatureSchema()->GetStringEncoding(), where))
        return;
    FidList byWhere = DataStoreFilter::attributeFilterQuery(filter.store, where.c_str());
    if (filter.geometry == nullptr) {
        // No spatial filter: the where text alone decides.
        selection = byWhere;
        return;
    }
    FidList bySpace = !filter.pattern.empty()
        ? DataStoreFilter::spatialFilterQuery(filter.store, filter.geometry, filter.pattern.c_str(), false)
        : DataStoreFilter::spatialFilterQuery(filter.store, filter.geometry, filter.operation, true);
    // A feature has to pass both conditions: 2, 5, 8 by space and 1, 2, 5 by where text leave 2
    // and 5.
    DataStoreFilter::aggregateOperate(bySpace, byWhere, selection, StoreTools::AggregateType_Intersection);
}

// Turns the association type into a query on the given store. It is used when no relate pattern is
// set and the type is not None; a type without a case here relates nothing. Area and Length share
// one call, which receives both ratios.
DataEntityRelate::FidList DataEntityRelate::spatialFilterQuery(DataStore* store, const Geometry* geometry) const
{
    switch (m_associationType) {
    case SpatialAssociationType_Contains:
        return DataStoreFilter::spatialFilterQuery(store, geometry, StoreCore::SpatialOperations_Contains, true);
    case SpatialAssociationType_Intersects:
        return DataStoreFilter::spatialFilterQuery(store, geometry, StoreCore::SpatialOperations_Intersects, true);
    case SpatialAssociationType_Point:
        return DataOverlayStatics::spatialIntersectPointFilter(store, geometry);
    case SpatialAssociationType_Area:
    case SpatialAssociationType_Length:
        return DataOverlayStatics::spatialIntersectFilter(
            store, geometry, m_intersectAreaRatio, m_intersectLengthRatio, false);
    default:
        return FidList();
    }
}

void DataEntityRelate::dealEntityRelate() { dealEntityRelate_single(); }

// Builds one record per selected entity that has at least one related need entity. The geometry
// type picks the method: negative asks the spatial filter alone, zero derives the type from the
// need layer, and other values are used as given to examine the actual intersections.
void DataEntityRelate::dealEntityRelate_single()
{
    DataStore* entity = m_entity.store;
    DataStore* need = m_needEntity.store;
    if (entity == nullptr || need == nullptr || m_entitySelection.empty() || m_needEntitySelection.empty())
        return;
    const FeatureSchema* needSchema = need->GetFeatureSchema();
    int targetType = m_intersectGeometryType;
    // Derives the target type from the need layer's schema: layer type 6 gives 2, layer type 7
    // gives 4. A missing schema counts as 0, and a layer type outside the listed ones ends the run
    // with no records.
    if (targetType == 0) {
        const int layerType = needSchema != nullptr ? needSchema->GetGeomType() : 0;
        if (layerType == 1 || layerType == 5)
            targetType = 1;
        else if (layerType == 2 || layerType == 6)
            targetType = 2;
        else if (layerType == 4 || layerType == 7)
            targetType = 4;
        else
            return;
    }
    // One buffer tool serves all entities of the run, and the holder destroys it on whichever path
    // the method is left.
    std::unique_ptr<CartoKernel::GeometryUtilBufferNormalize, void (*)(CartoKernel::GeometryUtilBufferNormalize*)>
        buffer(CartoKernel::GeometryUtilBufferNormalize::create(),
            [](CartoKernel::GeometryUtilBufferNormalize* p) { CartoKernel::GeometryUtilBufferNormalize::destroy(p); });
    if (buffer == nullptr)
        return;
    // The setting comes from the entity layer because the geometries being buffered are the
    // entities' own.
    buffer->setGeographic(StoreTools::DataStoreSetup::isDataStoreGeographic(entity));
    const bool pointLayer = needSchema != nullptr && needSchema->GetGeomType() == Geometries::GeometryType_Point;
    // Hashed once here, since relateWithin needs it for every entity in the loop.
    const std::unordered_set<int> needSelected(m_needEntitySelection.begin(), m_needEntitySelection.end());

    // Each path of the callback returns true, including those that skip an entity, so one entity
    // without a match does not look different to readBlocks from one that was recorded.
    readBlocks(entity, &m_entitySelection, [&](int fid, Feature& feature) {
        const Geometry* own = feature.GetGeometry();
        // Owns the buffer geometry for this one entity. The unbuffered geometry still belongs to
        // the feature, so driving is a plain pointer to one or the other and is never destroyed
        // itself.
        std::unique_ptr<Geometry, void (*)(Geometry*)> buffered(
            nullptr, [](Geometry* g) { GeometryFactory::destoryGeometry(g); });
        const Geometry* driving = own;
        // Negative distances are buffered too, and a NaN is passed on to getBuffer rather than
        // taken as "no buffer". An entity for which no buffer comes back gets no record.
        if (m_filterEntityBuffer != 0.0 || std::isnan(m_filterEntityBuffer)) {
            buffered.reset(buffer->getBuffer(own, m_filterEntityBuffer));
            if (buffered == nullptr)
                return true;
            driving = buffered.get();
        }
        FidList related;
        // Filter path, with a fixed precedence: the relate pattern first, then the plain relate
        // operation when no association type is set, then the association type. The query covers
        // the whole need layer, so its result is cut down to the selection afterwards.
        if (targetType < 0) {
            FidList found;
            if (!m_relatePattern.empty())
                found = DataStoreFilter::spatialFilterQuery(need, driving, m_relatePattern.c_str(), false);
            else if (m_associationType == SpatialAssociationType_None)
                found = DataStoreFilter::spatialFilterQuery(need, driving, m_relateOperation, true);
            else
                found = spatialFilterQuery(need, driving);
            related = relateWithin(found, needSelected);
        } else {
            // The Intersects query is a preselection; the candidates are then examined one by one,
            // by distance for a point layer and by computed intersection otherwise.
            FidList found = DataStoreFilter::spatialFilterQuery(need, driving, StoreCore::SpatialOperations_Intersects, false);
            FidList candidates = relateWithin(found, needSelected);
            if (candidates.empty())
                return true;
            // Holds the candidate features until this entity is finished and destroys them on the
            // early return below as well.
            RelateFeatures read;
            need->GetFeature(candidates, read.list);
            // A point layer yields at most one related feature, the nearest candidate. Distance is
            // measured from a representative point of the unbuffered entity, so a buffer changes
            // which candidates are considered but not how they are ranked.
            if (pointLayer) {
                Geometries::GeoVectorT<Geometries::Point> delegates;
                Algorithm::GeometryInteriorPointExtractor::extractGeometryDelegatePoint(own, delegates);
                if (delegates.empty())
                    return true;
                const Geometries::Point& from = delegates[0];
                double best = std::numeric_limits<double>::infinity();
                int bestFid = 0;
                // Marks whether a point has been taken yet, because bestFid's starting 0 cannot be
                // told apart from a real FID of 0.
                bool any = false;
                for (Feature* candidate : read.list) {
                    if (candidate == nullptr || candidate->GetGeometry() == nullptr)
                        continue;
                    Geometries::GeoVectorT<const Geometries::Point*> points;
                    Algorithm::GeometryUtil::getPoint(
                        static_cast<const Geometry*>(candidate->GetGeometry()), points, false);
                    // A candidate may deliver several points, and its closest one counts. With FID
                    // 12 at 4.0, FID 9 at 2.5 and FID 7 at 2.5, the choice moves from 12 to 9 and
                    // then to 7.
                    for (const Geometries::Point* point : points) {
                        const double d = Geometries::Point::Distance(*point, from, false);
                        // Equal distances go to the lower FID.
                        if (!any || d < best || (d == best && candidate->FID() < bestFid)) {
                            best = d;
                            bestFid = candidate->FID();
                            any = true;
                        }
                    }
                }
                if (any)
                    related.push_back(bestFid);
            } else {
                for (Feature* candidate : read.list) {
                    if (candidate == nullptr || candidate->GetGeometry() == nullptr)
                        continue;
                    const Geometry* geometry = candidate->GetGeometry();
                    // The intersection is taken with the buffered geometry when there is one, so
                    // the buffered extent counts towards the ratios below.
                    std::unique_ptr<Geometry, void (*)(Geometry*)> shared(
                        GeosBridge::GeometryAlgo::intersection(driving, geometry),
                        [](Geometry* g) { GeometryFactory::destoryGeometry(g); });
                    // Passing the Intersects query is not enough: the intersection must contain a
                    // part of the target type, otherwise the candidate is dropped.
                    if (shared == nullptr
                        || !StoreTools::DataGeometryRule::hasPureGeometry(
                            shared.get(), static_cast<GeometryType>(targetType)))
                        continue;
                    bool take = true;
                    // The ratio is the shared measure divided by the candidate's own whole
                    // measure, not the entity's. A shared length of 10 out of 40 gives 0.25, which
                    // passes a limit of 0.2 but not one of 0.25. A positive length ratio takes
                    // precedence and the area ratio is then not looked at; with neither positive,
                    // the type check alone decides. A whole measure of 0 rejects the candidate
                    // before the division.
                    if (m_intersectLengthRatio > 0) {
                        const double whole = Algorithm::GeometryAlgorithm::cacGeometryLength(geometry);
                        take = whole > 0 && relateMeasure(shared.get(), targetType, true) / whole > m_intersectLengthRatio;
                    } else if (m_intersectAreaRatio > 0) {
                        const double whole = Algorithm::GeometryAlgorithm::cacGeometryArea(geometry);
                        take = whole > 0 && relateMeasure(shared.get(), targetType, false) / whole > m_intersectAreaRatio;
                    }
                    if (take)
                        related.push_back(candidate->FID());
                }
            }
        }
        // Entities without a match leave no record, so getEntityResult does not list them.
        if (!related.empty())
            m_results.push_back({fid, related});
        return true;
    });
}

// Appends to both lists in step, so on lists that start empty, ids[i] is the entity whose related
// FIDs are in related[i]. Contents already in the lists stay.
void DataEntityRelate::getEntityResult(FidList& ids, StoreCoreVectorT<FidList>& related) const
{
    for (const Record& record : m_results) {
        ids.push_back(record.fid);
        related.push_back(record.related);
    }
}

namespace {

// The flag field inserted (or found) in the store, the store member
// possibly replaced; -1 and the reason when it cannot be had.
int relateFlagField(DataStore*& store, const char* flagField, StoreCore::DataType& type, RelateOutcome& outcome)
{
    if (!StoreTools::DataStoreSchemaModify::dataInsertField(store, flagField, 32)) {
        // An existing field is fine; only its absence below is a failure.
        LastError::clear();
    }
    // The insertion takes the store by reference and may have changed it, so the pointer and its
    // schema are checked again before use.
    if (store == nullptr || store->GetFeatureSchema() == nullptr) {
        outcome.fail("layer " + relateLayerName(store) + ": no schema after the flag field was added");
        return -1;
    }
    const FeatureSchema* schema = store->GetFeatureSchema();
    // Field names arrive as UTF-8 while the schema keeps its own encoding, so the lookup needs the
    // converted name. An empty conversion is treated as a missing field.
    const std::string local = stringFromUTF8(flagField, schema->GetStringEncoding());
    const int index = local.empty() ? -1 : schema->GetFieldIndex(local.c_str());
    if (index < 0) {
        outcome.fail("layer " + relateLayerName(store) + ": the flag field " + flagField + " cannot be had");
        return -1;
    }
    const StoreCore::Field* field = schema->GetField(static_cast<uint64_t>(index));
    // The existing field may have another type than the one inserted would have, so the caller is
    // told the actual type and converts its text to that.
    type = field != nullptr ? field->Datatype() : StoreCore::DataType_String;
    return index;
}

// Prefix "A" and value "12" give "A_12"; without a prefix the value stands alone, with no leading
// underscore.
std::string relateFlagText(const std::string& prefix, const std::string& value)
{
    return prefix.empty() ? value : prefix + "_" + value;
}

} // namespace

// Writes each record's entity FID into the flag field of its related need entities. A record of
// entity 12 with related 3 and 4 and prefix "A" puts "A_12" on features 3 and 4. A need entity
// related to several entities keeps the flag of the last record, since each write replaces the one
// before.
bool DataEntityRelate::flagEntityResult(const char* flagField, const char* prefix)
{
    // Only the lowest bit is tested, so modes 1 and 3 both switch to geometry replacement, and the
    // field name and prefix are then not used.
    if ((m_processMode & 1) != 0)
        return replaceGeometry();
    // Having nothing to write, or no right to write, counts as success and leaves LastError
    // untouched.
    if (flagField == nullptr || m_results.empty() || !relateCanUpdate(m_needEntity.store))
        return true;
    RelateOutcome outcome;
    StoreCore::DataType type = StoreCore::DataType_String;
    const int index = relateFlagField(m_needEntity.store, flagField, type, outcome);
    if (index < 0)
        return outcome.finish();
    // Taken from the member only now, because relateFlagField may have replaced the store; a
    // pointer saved before that call could be stale.
    DataStore* store = m_needEntity.store;
    const std::string localPrefix
        = stringFromUTF8(prefix != nullptr ? prefix : "", store->GetFeatureSchema()->GetStringEncoding());
    RelateIndexPause pause(store);
    for (Record& record : m_results) {
        RelateFeatures read;
        store->GetFeature(record.related, read.list);
        const std::string text = relateFlagText(localPrefix, intToString(record.fid));
        for (Feature* feature : read.list) {
            if (feature == nullptr || feature->GetGeometry() == nullptr)
                continue;
            feature->ChangeAttribute(index, StoreTools::DataStoreStream::getVariantValue(type, text.c_str()));
            // A refused update is noted and the loop goes on, so the remaining features are still
            // flagged although the method returns false in the end.
            if (!store->UpdateFeature(feature))
                outcome.fail(LastError::has() ? LastError::text()
                                              : "layer " + relateLayerName(store) + ": feature "
                                                  + std::to_string(feature->FID()) + " refused the flag");
        }
    }
    return outcome.finish();
}

// The reverse direction of flagEntityResult: the entity itself receives the FIDs of its related
// need entities. Entity 12 with related 3 and 4 and prefix "A" gets "A_3,4". The same early exits
// apply, here with the entity layer as the one that must be updatable.
bool DataEntityRelate::flagEntityResult_Entity(const char* flagField, const char* prefix)
{
    if ((m_processMode & 1) != 0)
        return replaceGeometry();
    if (flagField == nullptr || m_results.empty() || !relateCanUpdate(m_entity.store))
        return true;
    RelateOutcome outcome;
    StoreCore::DataType type = StoreCore::DataType_String;
    const int index = relateFlagField(m_entity.store, flagField, type, outcome);
    if (index < 0)
        return outcome.finish();
    DataStore* store = m_entity.store;
    const std::string localPrefix
        = stringFromUTF8(prefix != nullptr ? prefix : "", store->GetFeatureSchema()->GetStringEncoding());
    RelateIndexPause pause(store);
    for (Record& record : m_results) {
        if (record.related.empty())
            continue;
        std::unique_ptr<Feature, void (*)(Feature*)> feature(store->GetFeature(record.fid), Feature::DestroyFeature);
        if (feature == nullptr || feature->GetGeometry() == nullptr)
            continue;
        // The separator is put before every id but the first, so the list has no trailing comma.
        std::string ids;
        for (size_t i = 0; i < record.related.size(); ++i)
            ids += (i == 0 ? "" : ",") + intToString(record.related[i]);
        const std::string text = relateFlagText(localPrefix, ids);
        feature->ChangeAttribute(index, StoreTools::DataStoreStream::getVariantValue(type, text.c_str()));
        if (!store->UpdateFeature(feature.get()))
            outcome.fail(LastError::has() ? LastError::text()
                                          : "layer " + relateLayerName(store) + ": feature "
                                              + std::to_string(record.fid) + " refused the flag");
    }
    return outcome.finish();
}

// Copies attribute values from each entity to its related need entities, creating the target
// fields first. The two name lists are parallel: entityFields[k] is the source for
// needEntityFields[k], and lists of different length write nothing and return true. When a need
// entity occurs in several records, the later record's values stay.
bool DataEntityRelate::needEntityUpdateEntity(
    StoreCoreVectorT<std::string>& needEntityFields, StoreCoreVectorT<std::string>& entityFields)
{
    if ((m_processMode & 1) != 0)
        return replaceGeometry();
    if (needEntityFields.empty() || needEntityFields.size() != entityFields.size() || m_results.empty()
        || m_entity.store == nullptr || !relateCanUpdate(m_needEntity.store)
        || m_entity.store->GetFeatureSchema() == nullptr || m_needEntity.store->GetFeatureSchema() == nullptr)
        return true;
    RelateOutcome outcome;
    const FeatureSchema* entitySchema = m_entity.store->GetFeatureSchema();
    const StoreCore::Encoding entityEncoding = entitySchema->GetStringEncoding();
    // The entity fields found, and their copies under the need-entity names
    // in the need-entity layer's code page.
    std::vector<int> entityIndexes;
    StoreCoreVectorT<StoreCore::Field*> copies;
    const StoreCore::Encoding needEncoding = m_needEntity.store->GetFeatureSchema()->GetStringEncoding();
    // An entity field that cannot be found is skipped without a failure, which makes entityIndexes
    // shorter than the name lists; the size comparison further down reacts to that.
    for (size_t k = 0; k < entityFields.size(); ++k) {
        const std::string local = stringFromUTF8(entityFields[k].c_str(), entityEncoding);
        const int index = local.empty() ? -1 : entitySchema->GetFieldIndex(local.c_str());
        if (index < 0)
            continue;
        const StoreCore::Field* field = entitySchema->GetField(static_cast<uint64_t>(index));
        if (field == nullptr)
            continue;
        entityIndexes.push_back(index);
        // The clone carries over the source field's definition, and only the name changes. The
        // clones belong to this method and are destroyed after the insertion, whether or not it
        // succeeded.
        StoreCore::Field* copy = field->Clone();
        copy->SetName(stringFromUTF8(needEntityFields[k].c_str(), needEncoding).c_str());
        copies.push_back(copy);
    }
    // A failed insertion settles the return value as false but does not stop the run, so fields
    // the layer already has can still receive values.
    if (!StoreTools::DataStoreSchemaModify::dataInsertField(m_needEntity.store, copies))
        outcome.fail(LastError::text());
    for (StoreCore::Field* copy : copies)
        StoreCore::Field::DestroyField(copy);
    // Read from the member again, since the insertion could replace the store.
    DataStore* need = m_needEntity.store;
    if (need == nullptr || need->GetFeatureSchema() == nullptr) {
        outcome.fail("layer " + relateLayerName(need) + ": no schema after the fields were added");
        return outcome.finish();
    }
    // The insertion may leave the layer's reading open; ended here, so that a
    // run that writes no value does not hold the store's file.
    need->ResetReading();
    // The schema is fetched after the insertion so that the indexes looked up here include the new
    // fields.
    const FeatureSchema* needSchema = need->GetFeatureSchema();
    std::vector<std::pair<int, StoreCore::DataType> > needFound;
    for (const std::string& name : needEntityFields) {
        const std::string local = stringFromUTF8(name.c_str(), needSchema->GetStringEncoding());
        const int index = local.empty() ? -1 : needSchema->GetFieldIndex(local.c_str());
        const StoreCore::Field* field = index >= 0 ? needSchema->GetField(static_cast<uint64_t>(index)) : nullptr;
        if (field != nullptr)
            needFound.push_back({index, field->Datatype()});
    }
    // Source and target are matched by position, so unequal counts would pair the wrong fields.
    // With two entity fields found but three need fields present, no value is written, and the
    // result is false only if an earlier step failed.
    if (needFound.size() != entityIndexes.size())
        return outcome.finish();
    RelateIndexPause pause(need);
    for (Record& record : m_results) {
        if (record.related.empty())
            continue;
        std::unique_ptr<Feature, void (*)(Feature*)> entity(
            m_entity.store->GetFeature(record.fid), Feature::DestroyFeature);
        if (entity == nullptr || entity->GetGeometry() == nullptr)
            continue;
        DataStoreEdit::sortSelections(need, record.related, entity->GetGeometry());
        for (int id : record.related) {
            std::unique_ptr<Feature, void (*)(Feature*)> target(need->GetFeature(id), Feature::DestroyFeature);
            if (target == nullptr || target->GetGeometry() == nullptr)
                continue;
            // Values travel as text and are converted to the target field's type, so the two
            // fields need not share a type. An entity without a value for the field passes on an
            // empty text.
            for (size_t k = 0; k < needFound.size(); ++k) {
                const auto& values = entity->Attributemap();
                const std::string text
                    = values.find(entityIndexes[k]) ? variantToString(values.at(entityIndexes[k])) : std::string();
                target->ChangeAttribute(
                    needFound[k].first, StoreTools::DataStoreStream::getVariantValue(needFound[k].second, text.c_str()));
            }
            if (!need->UpdateFeature(target.get()))
                outcome.fail(LastError::has() ? LastError::text()
                                              : "layer " + relateLayerName(need) + ": feature " + std::to_string(id)
                                                  + " refused the copied values");
        }
    }
    return outcome.finish();
}

// Gives each recorded entity the geometry of the first need entity in its sorted related list and
// leaves its attributes alone. The three write-back methods come here when the lowest process mode
// bit is set. Only the entity layer has to be updatable, as the need layer is merely read.
bool DataEntityRelate::replaceGeometry()
{
    if (m_entity.store == nullptr || m_needEntity.store == nullptr || !relateCanUpdate(m_entity.store))
        return true;
    RelateOutcome outcome;
    DataStore* store = m_entity.store;
    RelateIndexPause pause(store);
    for (Record& record : m_results) {
        if (record.related.empty())
            continue;
        std::unique_ptr<Feature, void (*)(Feature*)> entity(store->GetFeature(record.fid), Feature::DestroyFeature);
        if (entity == nullptr || entity->GetGeometry() == nullptr)
            continue;
        // The order matters here, because only element 0 is used afterwards. The list is sorted
        // within the record itself, so later readers of the records see the new order.
        DataStoreEdit::sortSelections(m_needEntity.store, record.related, entity->GetGeometry());
        // Checked again because the sort works on the list in place, and the access to element 0
        // below requires at least one entry.
        if (record.related.empty())
            continue;
        std::unique_ptr<Feature, void (*)(Feature*)> nearest(
            m_needEntity.store->GetFeature(record.related[0]), Feature::DestroyFeature);
        if (nearest == nullptr || nearest->GetGeometry() == nullptr)
            continue;
        entity->SetGeometry(nearest->GetGeometry(), false);
        nearest.reset();
        if (!store->UpdateFeature(entity.get()))
            outcome.fail(LastError::has() ? LastError::text()
                                          : "layer " + relateLayerName(store) + ": feature "
                                              + std::to_string(record.fid) + " refused the geometry");
    }
    return outcome.finish();
}

} // namespace OverlayOps
} // namespace Vel
