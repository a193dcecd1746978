/*
 * Appends features of one layer to another of the same geometry type, optionally leaving out those
 * whose geometry the target already holds. The id form does the work in two passes: it reads the
 * source and prepares the features in memory, then inserts them into the target. The where form
 * turns its text into ids and calls the id form. An empty id list means the whole source there, so
 * the where form has to deal with a selection without matches itself.
 */
#include <CartoOps/layer/LayerFusion.h>

#include "../../support/GeometryKind.h"

#include <Geometries/GeometryCollection.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreFilter.h>
#include <StoreTools/DataStoreSchemaModify.h>

#include <algorithm>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace Vel {
namespace CartoKernel {

namespace {

using MergeVertices = std::vector<std::pair<double, double>>;

// Features are given back through DestroyFeature and not through delete. With this deleter, each
// early continue in the loops below still releases the feature it skips.
struct MergeFeatureDeleter {
    void operator()(StoreCore::Feature* feature) const { StoreCore::Feature::DestroyFeature(feature); }
};
using MergeFeaturePtr = std::unique_ptr<StoreCore::Feature, MergeFeatureDeleter>;

int mergeKind(const Geometries::Geometry* geometry) { return geometryKindOf(geometry->getGeometryType()); }

// Takes only X and Y, so vertices that differ in height alone count as equal. A null line, such as
// a missing ring, adds nothing.
void mergeAddLine(const Geometries::LineString* line, MergeVertices& out)
{
    if (line == nullptr)
        return;
    for (std::uint64_t i = 0; i < line->getPointsCount(); ++i)
        out.emplace_back(line->getPoint(i).getX(), line->getPoint(i).getY());
}

// Flattens a geometry into one list of vertices, calling itself for the members of a collection,
// however deeply nested. A null geometry or a type outside these four fails every cast and adds
// nothing.
void mergeCollect(const Geometries::Geometry* geometry, MergeVertices& out)
{
    if (const auto* point = dynamic_cast<const Geometries::Point*>(geometry)) {
        out.emplace_back(point->getX(), point->getY());
    } else if (const auto* line = dynamic_cast<const Geometries::LineString*>(geometry)) {
        mergeAddLine(line, out);
    } else if (const auto* polygon = dynamic_cast<const Geometries::Polygon*>(geometry)) {
        mergeAddLine(polygon->getExteriorRing(), out);
        for (std::uint64_t i = 0; i < polygon->getInteriorRingsCount(); ++i)
            mergeAddLine(polygon->getInteriorRing(i), out);
    } else if (const auto* collection = dynamic_cast<const Geometries::GeometryCollection*>(geometry)) {
        for (std::uint64_t i = 0; i < collection->getCount(); ++i)
            mergeCollect(collection->getGeometry(i), out);
    }
}

// The distinct vertices of every part and ring, ordered.
MergeVertices mergeVertexSet(const Geometries::Geometry* geometry)
{
    MergeVertices vertices;
    mergeCollect(geometry, vertices);
    // std::unique drops only neighbouring equals, so the sort must come first. A closed ring (0,0)
    // (1,0) (1,1) (0,0) becomes three vertices, and the same ring started elsewhere or run the
    // other way gives the same list.
    std::sort(vertices.begin(), vertices.end());
    vertices.erase(std::unique(vertices.begin(), vertices.end()), vertices.end());
    return vertices;
}

// Whether a target feature holding the source geometry has exactly its
// vertices: a subset, a first part alone or an empty candidate is another
// feature, not a copy.
bool mergeIsDuplicate(StoreCore::DataStore* target, const Geometries::Geometry* geometry)
{
    const int kind = mergeKind(geometry);
    if (kind == 0)
        return false;
    // The vertices are compared exactly, without a tolerance. An empty list is turned away because
    // it would equal that of any other geometry without vertices.
    const MergeVertices own = mergeVertexSet(geometry);
    if (own.empty())
        return false;
    // The spatial query only narrows the search. For a source line (0,0) to (2,0), a candidate
    // running (0,0) to (5,0) may come back, but its vertices differ and it is passed over.
    const StoreCore::StoreCoreVectorT<int> candidates = StoreTools::DataStoreFilter::spatialFilterQuery(
        target, geometry, StoreCore::SpatialOperations_Contains, true);
    for (int fid : candidates) {
        MergeFeaturePtr candidate(target->GetFeature(fid));
        if (candidate == nullptr || candidate->GetGeometry() == nullptr)
            continue;
        // The kind is compared as well, since a line and a polygon can share the same set of
        // vertices.
        if (mergeKind(candidate->GetGeometry()) == kind && mergeVertexSet(candidate->GetGeometry()) == own)
            return true;
    }
    return false;
}

} // namespace

// False can also mean a partial merge: a refused insertion does not undo the others.
bool LayerFusion::dataMerge(StoreCore::DataStore*& target, StoreCore::DataStore*& source, const FidList& fids,
    bool duplicateTest)
{
    if (target == nullptr || source == nullptr || target->GetFeatureSchema() == nullptr
        || source->GetFeatureSchema() == nullptr)
        return StoreCore::LastError::fail("layer merge", "no target or no source layer");
    StoreCore::FeatureSchema* targetSchema = target->GetFeatureSchema();
    const StoreCore::FeatureSchema* sourceSchema = source->GetFeatureSchema();
    if (targetSchema->GetGeomType() != sourceSchema->GetGeomType())
        return StoreCore::LastError::fail(source->GetLayerName(),
            std::string("its geometry type differs from that of ") + target->GetLayerName());
    const bool sameSchema = targetSchema->GetFieldCount() == sourceSchema->GetFieldCount()
        && StoreTools::DataStoreSchemaModify::identityFeatureSchema(targetSchema, sourceSchema);
    // A set makes the test for each feature quick and ignores repeated ids. Empty stands for no
    // restriction: {} takes every source feature with a geometry, {3, 3, 7} takes only 3 and 7.
    const std::set<int> wanted(fids.begin(), fids.end());

    // Candidates are looked for among the target's features before the
    // merge, so that the appended features are never their own copies.
    std::vector<MergeFeaturePtr> appended;
    source->ResetReading();
    while (StoreCore::Feature* read = source->GetNextFeature()) {
        MergeFeaturePtr feature(read);
        if (feature->GetGeometry() == nullptr)
            continue;
        if (!wanted.empty() && wanted.count(feature->FID()) == 0)
            continue;
        // Compares with the target only, so two equal features within the source are both appended
        // when the target holds neither.
        if (duplicateTest && mergeIsDuplicate(target, feature->GetGeometry()))
            continue;
        // With equal schemas the feature that was read is reused: it is tied to the target's
        // schema, and its source id is replaced by -1, the id that new features get in the other
        // branch. Otherwise a new feature on the target's schema is filled from it.
        if (sameSchema) {
            feature->SetFeatureSchema(targetSchema);
            feature->SetFID(-1);
            appended.push_back(std::move(feature));
        } else {
            MergeFeaturePtr filled(StoreCore::Feature::CreateFeature(-1, ""));
            filled->SetFeatureSchema(targetSchema);
            filled->FillWithFeature(feature.get(), false, true);
            appended.push_back(std::move(filled));
        }
    }
    source->ResetReading();

    bool written = true;
    // Index updates are off during the insertions and on again afterwards. A return placed between
    // the two calls would leave them off, which is why a refusal is only noted and the loop goes
    // on.
    target->SetUpdateSpatialIndex(false);
    for (const MergeFeaturePtr& feature : appended)
        if (target->InsertFeature(feature.get()) < 0)
            written = false;
    target->SetUpdateSpatialIndex(true);
    target->ResetReading();
    if (!written)
        StoreCore::LastError::setIfNone(target->GetLayerName(), "a merged feature was refused");
    return written;
}

// A null or empty text that yields no ids falls through to the id form, where the empty list
// selects the whole source. The early return keeps a real selection without matches from doing the
// same.
bool LayerFusion::dataMerge(StoreCore::DataStore*& target, StoreCore::DataStore*& source, const char* where,
    bool duplicateTest)
{
    if (target == nullptr || source == nullptr)
        return StoreCore::LastError::fail("layer merge", "no target or no source layer");
    const FidList fids = source->CriteriaQuery(where, nullptr, StoreCore::SpatialOperations_Intersects);
    // A where text is a selection: one that matches nothing merges nothing.
    if (fids.empty() && where != nullptr && *where != '\0')
        return true;
    return dataMerge(target, source, fids, duplicateTest);
}

} // namespace CartoKernel
} // namespace Vel
