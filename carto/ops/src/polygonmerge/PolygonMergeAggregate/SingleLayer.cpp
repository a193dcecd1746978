/*
 * Merges one source layer class by class into a single output, with each result taking the
 * attributes of its largest known member. The export checks the layers, has buildClasses split the
 * source, and passes every class to mergeClass. A result's members are found in one of two ways:
 * through interior points when a list field is asked for, otherwise through the owner numbers that
 * the aggregation carries along with the parts.
 */
#include "MergeAggregateInternal.h"

#include "../../support/FeatureBlocks.h"

#include <Algorithm/polygonset/Aggregate.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/LastError.h>
#include <StoreCore/Variant.h>
#include <StoreTools/DataStoreStream.h>

#include <algorithm>

namespace Vel {
namespace CartoKernel {

namespace {

constexpr const char* kMergeAggregateOperation = "merge aggregation";

} // namespace

bool PolygonMergeAggregate::exportResultPolygon(StoreCore::DataStore*& output, const char* listField)
{
    m_trace.clear();
    if (m_sourceLayer == nullptr || m_sourceLayer->GetConnection() == nullptr)
        return StoreCore::LastError::fail(kMergeAggregateOperation, "no source layer with a connection");
    // Checked before the classes are built, so nothing is queried for an output that could not
    // take the results.
    if (!polygonMergeUpdatable(output))
        return StoreCore::LastError::fail(kMergeAggregateOperation, "the output layer cannot be updated");
    Classes classes;
    if (!buildClasses(classes)) {
        const char* layer = m_sourceLayer->GetLayerName();
        return StoreCore::LastError::fail(std::string(kMergeAggregateOperation) + " of layer "
                                              + (layer != nullptr ? layer : ""),
                                          "no polygon to merge");
    }
    // A list field already in the output is filled too, as the several-layer
    // export does.
    int field = -1;
    // A null or empty name leaves the index at -1, which mergeClass takes as "do not list
    // members".
    if (listField != nullptr && *listField != '\0') {
        bool created = false;
        field = polygonMergeEnsureTextField(output, listField, 1024, created);
        if (field < 0)
            return false;
    }
    PolygonMergeDistricts districts;
    if (m_districtLayer != nullptr)
        districts.read(m_districtLayer, m_districtDistanceField, m_districtHoleField);
    bool written = true;
    {
        // The braces end the bulk insert before the function returns its outcome.
        BulkInsert insert(output);
        for (std::size_t k = 0; k < classes.ids.size(); ++k)
            written = mergeClass(classes.ids[k], classes.regions[k], districts, output, field) && written;
    }
    return written;
}

// Merges the features of one class and returns false if the output refuses any result. A class
// whose features have no geometry counts as success, since there is nothing to write.
bool PolygonMergeAggregate::mergeClass(const StoreCore::StoreCoreVectorT<int>& ids, const Geometries::Geometry* region,
                                       const PolygonMergeDistricts& districts, StoreCore::DataStore* output,
                                       int listField)
{
    StoreCore::StoreCoreVectorT<StoreCore::Feature*> read;
    StoreCore::StoreCoreVectorT<int> wanted = ids;
    m_sourceLayer->GetFeature(wanted, read);
    std::vector<MergeAggregateFeature> features;
    std::vector<double> areas;
    std::size_t largest = 0;
    for (StoreCore::Feature* feature : read) {
        // Ownership is taken before the checks, so a feature that is skipped is still destroyed.
        MergeAggregateFeature held(feature);
        if (feature == nullptr || feature->GetGeometry() == nullptr)
            continue;
        areas.push_back(polygonMergeArea(feature->GetGeometry()));
        // areas and features get an entry only for features with a geometry, so they share their
        // numbering. Areas 4, 9, 9 leave largest at 1, as an equal area does not replace it. The
        // areas are kept because the features' geometries are replaced further down.
        if (areas.back() > areas[largest])
            largest = areas.size() - 1;
        features.push_back(std::move(held));
    }
    if (features.empty())
        return true;
    double distance = m_distance;
    double holeArea = m_holeArea;
    if (!districts.empty())
        districts.lookup(region, distance, holeArea);

    const bool listing = listField >= 0;
    MergeAggregateParts parts;
    for (std::size_t i = 0; i < features.size(); ++i)
        parts.add(features[i]->GetGeometry(), static_cast<int>(i), listing);
    Algorithm::Aggregate aggregate;
    aggregate.reset();
    aggregate.setKeepAttribute(true);
    aggregate.setDeltaDistance(distance);
    aggregate.setEndType(0);
    aggregate.setJoinType(1);
    aggregate.setPolyFillType(1);
    aggregate.setNormalize(m_normalize);
    // Part p is added with owner number owners[p], which is an index into features. This is what
    // later comes back in members, so members[r][0] can be used directly on features and areas.
    const std::vector<int> owners = parts.owners();
    Geometries::GeoVectorT<Geometries::Geometry*> pieces = parts.takeParts();
    for (std::size_t p = 0; p < pieces.size(); ++p)
        aggregate.addGeometry(pieces[p], true, owners[p]);
    aggregate.expandShrink();
    Algorithm::Aggregate::IndexLists members;
    Algorithm::Aggregate::GeometryVector& results = aggregate.getResultKeepAttribute(members);

    bool written = true;
    for (std::size_t r = 0; r < results.size(); ++r) {
        if (results[r] == nullptr)
            continue;
        if (holeArea > 0)
            polygonMergeRemoveHoles(results[r], holeArea, false);
        // The largest feature of the class is the fallback when the aggregation reports no members
        // for a result.
        std::size_t chosen = largest;
        std::vector<int> listed;
        if (listing) {
            // Points that merely intersect the result count here. A result that meets none of them
            // has no member to take attributes from and is left out.
            const std::vector<int> found = parts.ownersIn(results[r], false, false);
            if (found.empty())
                continue;
            chosen = static_cast<std::size_t>(found[0]);
            for (int owner : found) {
                listed.push_back(features[static_cast<std::size_t>(owner)]->FID());
                if (areas[static_cast<std::size_t>(owner)] > areas[chosen])
                    chosen = static_cast<std::size_t>(owner);
            }
        } else {
            // The member lists may be shorter than the results, so the size is checked before the
            // access.
            const std::size_t count = r < members.size() ? members[r].size() : 0;
            if (count == 0) {
                m_trace.print("geoAttributes NULL:%d\n", static_cast<int>(r));
            } else {
                chosen = static_cast<std::size_t>(members[r][0]);
                for (std::size_t m = 1; m < count; ++m)
                    if (areas[static_cast<std::size_t>(members[r][m])] > areas[chosen])
                        chosen = static_cast<std::size_t>(members[r][m]);
            }
        }
        // The feature read from the source is reused for the output. The aggregation worked on
        // clones of the parts, so replacing this geometry does not touch its results.
        StoreCore::Feature& feature = *features[chosen];
        feature.SetFeatureSchema(output->GetFeatureSchema());
        feature.SetGeometry(results[r]->clone(), true);
        feature.SetFID(-1);
        if (listing)
            feature.ChangeAttribute(listField, StoreTools::DataStoreStream::getVariantValue(
                                                StoreCore::DataType_String,
                                                polygonMergeListText(output, listField, listed).c_str()));
        // A refused result is recorded and the loop goes on with the others.
        if (output->InsertFeature(&feature) < 0) {
            const char* layer = output->GetLayerName();
            StoreCore::LastError::setIfNone(std::string("merge aggregation result layer ") + (layer != nullptr ? layer : ""),
                                            "refused a merged polygon");
            written = false;
        }
    }
    return written;
}

} // namespace CartoKernel
} // namespace Vel
