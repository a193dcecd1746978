// Relating each entity feature to its need-entity candidates (by the relate
// rules or by the shape of the intersection) and matching them by the
// likeness of their texts.

#include <CartoOps/match/DataEntityMatchRelate.h>

#include "MatchSupport.h"
#include "../../support/GeometryKind.h"
#include "../../support/StoreHelpers.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/geom/GeometryUtil.h>
#include <Algorithm/interiorpoint/GeometryInteriorPointExtractor.h>
#include <Algorithm/polygonset/PolygonSetOperator.h>
#include <CartoKernel/repair/GeometryUtilBufferNormalize.h>
#include <Geometries/Geometry.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/Point.h>
#include <GeosBridge/GeometryAlgo.h>
#include <OverlayOps/DataOverlayStatics.h>
#include <OverlayOps/DataStoreSetup.h>
#include <OverlayOps/geometry/DataGeometryProcess.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreTools/DataStoreFilter.h>
#include <StoreTools/DataStoreRead.h>
#include <StoreTools/DataStoreStream.h>

#include <algorithm>
#include <array>
#include <memory>
#include <utility>

namespace Vel {
namespace CartoKernel {

using Geometries::Geometry;
using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::StoreCoreVectorT;

namespace {

// Geometries held by MatchGeometryPtr go back through the factory's own destroy function, not
// through plain delete.
struct MatchGeometryDeleter {
    void operator()(const Geometry* geometry) const { Geometries::GeometryFactory::destoryGeometry(geometry); }
};
using MatchGeometryPtr = std::unique_ptr<Geometry, MatchGeometryDeleter>;

// Null counts as not polygonal, so callers needn't test for it first.
bool matchIsPolygonal(const Geometry* geometry)
{
    return geometry != nullptr
        && (geometry->getGeometryType() == Geometries::GeometryType_Polygon
            || geometry->getGeometryType() == Geometries::GeometryType_MultiPolygon);
}

// 1 points, 2 lines, 4 polygons; 0 for a layer of any other type.
int matchKindOfLayer(Geometries::GeometryType type) { return geometryKindOf(type); }

// The schema indexes of the names, in order (-1 for a missing field).
StoreCoreVectorT<int> matchFieldIndexes(const StoreCore::FeatureSchema& schema, const std::vector<std::string>& names)
{
    // One entry is added for each name, found or not, so that position i still means the i-th name
    // and the two lists can be compared pair by pair.
    StoreCoreVectorT<int> indexes;
    for (std::string name : names) {
        convertFieldNameToStoreEncoding(name, schema.GetStringEncoding());
        indexes.push_back(name.empty() ? -1 : schema.GetFieldIndex(name.c_str()));
    }
    return indexes;
}

// The summed measure of the parts of the kind in the intersection.
double matchPureMeasure(Geometry* intersection, int kind, bool lengths)
{
    // The parts belong to this function once they are fetched: each is measured and then destroyed
    // in the same pass, so an added early exit from the loop would leak the rest.
    Geometries::GeoVectorT<Geometry*> parts;
    OverlayOps::DataGeometryProcess::getPureGeometry(intersection, kind, parts);
    double measure = 0.0;
    for (Geometry* part : parts) {
        measure += lengths ? Algorithm::GeometryAlgorithm::cacGeometryLength(part)
                           : Algorithm::GeometryAlgorithm::cacGeometryArea(part);
        Geometries::GeometryFactory::destoryGeometry(part);
    }
    return measure;
}

} // namespace

// Share of the distinct bytes of b that also occur in a, from 0 to 1; order and repetition don't
// count. The arguments aren't interchangeable: a = "AB12", b = "AAB3" gives 2 of 3 (A and B out of
// A, B, 3), about 0.67, while the swapped call gives 2 of 4, 0.5. Comparison is by byte, so a
// character stored in several bytes counts once for each distinct byte.
double cacTextMatchRatio(const std::string& a, const std::string& b)
{
    // Also keeps the division below from having a zero divisor: a non-empty b has at least one
    // distinct byte.
    if (a.empty() || b.empty())
        return 0.0;
    // Indexed by unsigned char, which stays within 0 to 255; a plain char may be negative for
    // bytes above 127 and would index outside the array.
    std::array<bool, 256> inA{};
    for (unsigned char byte : a)
        inA[byte] = true;
    std::array<bool, 256> inB{};
    int distinct = 0;
    int shared = 0;
    for (unsigned char byte : b) {
        if (inB[byte])
            continue;
        inB[byte] = true;
        ++distinct;
        if (inA[byte])
            ++shared;
    }
    return static_cast<double>(shared) / distinct;
}

// Keeps the best-scored id when the lowest bit of matchMode is set, otherwise returns the ids as
// they are. Ids 7, 9, 12 with scores 0.6, 0.9, 0.9 give 9. Lists of different length also come
// back whole, which covers mode 0, where dealMatch collects no scores.
StoreCoreVectorT<int> pruneMatchesByMode(const StoreCoreVectorT<int>& ids, const std::vector<double>& scores,
    unsigned char matchMode)
{
    if (ids.size() < 2 || (matchMode & 1) == 0 || scores.size() < 2 || scores.size() != ids.size())
        return ids;
    size_t best = 0;
    for (size_t i = 1; i < scores.size(); ++i) {
        // Strictly greater, so that among equal scores the earliest id stays.
        if (scores[i] > scores[best])
            best = i;
    }
    StoreCoreVectorT<int> kept;
    kept.push_back(ids[best]);
    return kept;
}

// Walks the selected entity features and finds each one's candidates in the need-entity layer,
// then lets dealMatch judge them by text. A negative m_intersectGeometryType finds candidates by
// pattern, operation or relate rule; zero or above finds them by the intersection itself or, for a
// point layer, by the nearest point. Entities without candidates leave no record, which later
// places them among the unmatched ones.
void DataEntityMatchRelate::dealEntityRelate()
{
    if (m_entityStore == nullptr || m_needEntityStore == nullptr || m_entity.filter.empty()
        || m_needEntity.filter.empty())
        return;
    const StoreCore::FeatureSchema* entitySchema = m_entityStore->GetFeatureSchema();
    const StoreCore::FeatureSchema* needSchema = m_needEntityStore->GetFeatureSchema();
    if (entitySchema == nullptr || needSchema == nullptr)
        return;
    // Zero means "take the kind from the need-entity layer"; a layer of another type yields zero
    // again and ends the run without records. A negative value passes through, as the branch that
    // uses it never reads kind.
    int kind = m_intersectGeometryType;
    if (kind == 0)
        kind = matchKindOfLayer(needSchema->GetGeomType());
    if (kind == 0)
        return;
    const bool pointLayer = needSchema->GetGeomType() == Geometries::GeometryType_Point;

    GeometryUtilBufferNormalize buffer;
    // Has to be set before the first getBuffer call, since it tells the buffer whether the entity
    // layer is in geographic coordinates.
    buffer.setGeographic(OverlayOps::DataStoreSetup::isDataStoreGeographic(m_entityStore));
    Algorithm::PolygonSetOperator polygonSet;

    StoreCoreVectorT<int> entityFields = matchFieldIndexes(*entitySchema, m_entityFieldNames);
    StoreCoreVectorT<int> needFields = matchFieldIndexes(*needSchema, m_needEntityFieldNames);
    // Drops a pair when either field is missing, keeping both lists parallel: {3, -1, 5} and {0,
    // 2, -1} become {3} and {0}. Going from the back keeps the positions still to be visited valid
    // after an erase.
    for (size_t i = entityFields.size(); i-- > 0;) {
        if (entityFields[i] < 0 || needFields[i] < 0) {
            entityFields.erase(entityFields.begin() + static_cast<std::ptrdiff_t>(i));
            needFields.erase(needFields.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    if (entityFields.empty())
        return;

    // The block lists outlive the reader that fills them.
    StoreCoreVectorT<int> blockIds;
    StoreCoreVectorT<Feature*> block;
    StoreTools::DataStoreRead reader;
    reader.setDataStore(m_entityStore);
    reader.setFilterSelection(m_entity.filter);
    reader.resetReading(false);
    while (reader.getNextBlock(blockIds, block)) {
        for (Feature* entity : block) {
            if (entity == nullptr || entity->GetGeometry() == nullptr)
                continue;
            // Owns the buffer that g may point into, so it has to live as long as g is used, to
            // the end of this entity's turn.
            MatchGeometryPtr buffered;
            const Geometry* g = entity->GetGeometry();
            // Zero means no buffer. When no geometry comes back from buffering, the entity is
            // skipped and not related by its original shape.
            if (m_filterEntityBuffer != 0.0) {
                buffered.reset(buffer.getBuffer(g, m_filterEntityBuffer));
                g = buffered.get();
                if (g == nullptr)
                    continue;
            }
            const bool entityPolygonal = matchIsPolygonal(g);
            // The clip side is loaded once for the entity and reused for each candidate; only the
            // subject side is replaced in the loop further down.
            if (entityPolygonal) {
                polygonSet.clearPolygon(Algorithm::PolygonSetOperator::Clip);
                polygonSet.addGeometry(g, Algorithm::PolygonSetOperator::Clip, 0);
            }

            StoreCoreVectorT<int> candidates;
            // A relate pattern takes precedence over everything else; without one, rule -1 uses
            // the set operation and other rules go to this class's spatialFilterQuery. The result
            // is cut down to the selected need-entity features either way.
            if (m_intersectGeometryType < 0) {
                StoreCoreVectorT<int> related;
                if (!m_relatePattern.empty())
                    related = StoreTools::DataStoreFilter::spatialFilterQuery(m_needEntityStore, g,
                        m_relatePattern.c_str(), false);
                else if (m_relateRule == -1)
                    related = StoreTools::DataStoreFilter::spatialFilterQuery(m_needEntityStore, g,
                        m_relateOperation, true);
                else
                    related = spatialFilterQuery(m_needEntityStore, g);
                StoreTools::DataStoreFilter::aggregateOperate(related, m_needEntity.filter, candidates,
                    StoreTools::AggregateType_Intersection);
            } else {
                // A coarse choice first: only selected features that touch g are fetched, which
                // spares the costly intersection below for the rest.
                StoreCoreVectorT<int> touching = StoreTools::DataStoreFilter::spatialFilterQuery(m_needEntityStore,
                    g, StoreCore::SpatialOperations_Intersects, false);
                StoreCoreVectorT<int> ids;
                StoreTools::DataStoreFilter::aggregateOperate(touching, m_needEntity.filter, ids,
                    StoreTools::AggregateType_Intersection);
                if (ids.empty())
                    continue;
                MatchFetchedFeatures fetched(m_needEntityStore, ids);
                // Points are matched by distance, so at most one candidate results here, and the
                // length and area ratios play no part.
                if (pointLayer) {
                    Geometries::GeoVectorT<Geometries::Point> delegates;
                    // Measured from the entity's own geometry, not from the buffer: the buffer
                    // only decides which points come into question.
                    Algorithm::GeometryInteriorPointExtractor::extractGeometryDelegatePoint(entity->GetGeometry(),
                        delegates);
                    if (delegates.empty())
                        continue;
                    std::vector<std::pair<double, int>> distances;
                    for (const Feature* need : fetched.features) {
                        if (need == nullptr || need->GetGeometry() == nullptr)
                            continue;
                        Geometries::GeoVectorT<const Geometries::Point*> vertices;
                        Algorithm::GeometryUtil::getPoint(need->GetGeometry(), vertices, false);
                        for (const Geometries::Point* vertex : vertices)
                            distances.emplace_back(Geometries::Point::Distance(delegates[0], *vertex, false),
                                need->FID());
                    }
                    // Pairs compare by distance first and then by id, so (2.0, 15) beats (2.0, 31)
                    // and both beat (2.5, 4). A feature with several points takes part with each
                    // of them, and so counts by its nearest.
                    if (!distances.empty())
                        candidates.push_back(std::min_element(distances.begin(), distances.end())->second);
                } else {
                    for (const Feature* need : fetched.features) {
                        if (need == nullptr || need->GetGeometry() == nullptr)
                            continue;
                        const Geometry* h = need->GetGeometry();
                        MatchGeometryPtr intersection;
                        // Two polygonal shapes go through the polygon set, where the entity is
                        // already loaded as clip; any other pairing uses the GEOS intersection.
                        // Clearing the subject first is needed, or the previous candidate would
                        // still be part of the result.
                        if (entityPolygonal && matchIsPolygonal(h)) {
                            polygonSet.clearPolygon(Algorithm::PolygonSetOperator::Subject);
                            polygonSet.addGeometry(h, Algorithm::PolygonSetOperator::Subject, 0);
                            intersection.reset(polygonSet.execute(Algorithm::PolygonSetOperator::Intersection));
                        } else {
                            intersection.reset(GeosBridge::GeometryAlgo::intersection(g, h));
                        }
                        // Rejects candidates whose intersection has no part of the wanted kind,
                        // such as two polygons that share only an edge when polygons are asked
                        // for.
                        if (intersection == nullptr
                            || !OverlayOps::DataGeometryProcess::hasPureGeometry(intersection.get(), kind))
                            continue;
                        bool accepted = true;
                        // The length ratio comes first, and the area ratio is looked at only when
                        // no length ratio is set. The share is measured against the candidate, not
                        // the entity: 90 of a 200 long line is 0.45 and passes a ratio of 0.4,
                        // while exactly 0.4 doesn't. A candidate of zero length or area is
                        // rejected, which also avoids dividing by zero.
                        if (m_intersectLengthRatio > 0.0) {
                            const double length = Algorithm::GeometryAlgorithm::cacGeometryLength(h);
                            accepted = length > 0.0
                                && matchPureMeasure(intersection.get(), kind, true) / length > m_intersectLengthRatio;
                        } else if (m_intersectAreaRatio > 0.0) {
                            const double area = Algorithm::GeometryAlgorithm::cacGeometryArea(h);
                            accepted = area > 0.0
                                && matchPureMeasure(intersection.get(), kind, false) / area > m_intersectAreaRatio;
                        }
                        if (accepted)
                            candidates.push_back(need->FID());
                    }
                }
            }
            if (candidates.empty())
                continue;
            StoreCoreVectorT<int> matched;
            StoreCoreVectorT<int> possible;
            dealMatch(entity->FID(), candidates, entityFields, needFields, matched, possible);
            // dealMatch fills at most one of the two lists, so an entity gets one record or, when
            // no text was alike enough, none.
            if (!possible.empty())
                m_possible.push_back(RelateRecord{entity->FID(), possible});
            else if (!matched.empty())
                m_matched.push_back(RelateRecord{entity->FID(), matched});
        }
    }
}

// Judges an entity's candidates by text and appends to matched or possible. The caller must have
// removed missing fields in pairs: a negative entity key skipped here would shift the later values
// against needEntityFields.
void DataEntityMatchRelate::dealMatch(int entityId, StoreCoreVectorT<int>& candidates,
    const StoreCoreVectorT<int>& entityFields, const StoreCoreVectorT<int>& needEntityFields,
    StoreCoreVectorT<int>& matched, StoreCoreVectorT<int>& possible)
{
    if (entityId == -1 || m_entityStore == nullptr || m_needEntityStore == nullptr)
        return;
    MatchFeaturePtr entity = matchFetchFeature(m_entityStore, entityId);
    if (entity == nullptr)
        return;
    MatchFetchedFeatures fetched(m_needEntityStore, candidates);
    if (fetched.features.empty())
        return;
    std::vector<std::string> entityValues;
    bool anyText = false;
    for (int key : entityFields) {
        if (key < 0)
            continue;
        entityValues.push_back(matchValueText(*entity, key));
        anyText = anyText || !entityValues.back().empty();
    }
    // Without any text on the entity side nothing can be compared, so all candidates become
    // possible matches, not failures.
    if (!anyText) {
        possible.insert(possible.end(), candidates.begin(), candidates.end());
        return;
    }
    StoreCoreVectorT<int> ids;
    std::vector<double> scores;
    for (const Feature* need : fetched.features) {
        if (need == nullptr)
            continue;
        double score = 0.0;
        // The best field pair decides, not the sum or the average. The entity's value is the
        // second argument, so the score is the share of its distinct bytes found in the
        // need-entity value.
        for (size_t k = 0; k < entityValues.size() && k < needEntityFields.size(); ++k)
            score = std::max(score, cacTextMatchRatio(matchValueText(*need, needEntityFields[k]), entityValues[k]));
        // The score has to exceed the ratio: with 0.6 set, a score of exactly 0.6 fails, and with
        // 0 set, at least one shared byte is needed.
        if (m_matchRatio < score) {
            ids.push_back(need->FID());
            if (m_matchMode != 0)
                scores.push_back(score);
        }
    }
    StoreCoreVectorT<int> kept = pruneMatchesByMode(ids, scores, m_matchMode);
    matched.insert(matched.end(), kept.begin(), kept.end());
}

StoreCoreVectorT<int> DataEntityMatchRelate::spatialFilterQuery(DataStore* store, const Geometry* geometry)
{
    // Serves the rules other than -1, which dealEntityRelate handles itself. Rules 3 and 4 act
    // alike and apply the area and length ratios; an unknown rule yields no candidates.
    switch (m_relateRule) {
    case 0:
        return StoreTools::DataStoreFilter::spatialFilterQuery(store, geometry, StoreCore::SpatialOperations_Contains,
            true);
    case 1:
        return StoreTools::DataStoreFilter::spatialFilterQuery(store, geometry,
            StoreCore::SpatialOperations_Intersects, true);
    case 2:
        return OverlayOps::DataOverlayStatics::spatialIntersectPointFilter(store, geometry);
    case 3:
    case 4:
        return OverlayOps::DataOverlayStatics::spatialIntersectFilter(store, geometry, m_intersectAreaRatio,
            m_intersectLengthRatio, false);
    default:
        return StoreCoreVectorT<int>();
    }
}

} // namespace CartoKernel
} // namespace Vel
