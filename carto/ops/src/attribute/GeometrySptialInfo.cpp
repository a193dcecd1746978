/*
 * Counts, for the selected features of the statistic layers, how many source features are related
 * to them, and stores the count in a number field when one is named. process prepares one buffer
 * tool and hands it to countInto for one statistic layer after another. process2 changes no
 * counts: it compares the number field of the first source with that of a reference layer and
 * writes a text report into the debug folder. Both find related features through
 * spatialFilterQuery, so they share its association type and ratios.
 */
#include <CartoOps/attribute/GeometrySptialInfo.h>

#include "../common/PathFormRun.h"
#include "../polygonselect/SelectionRules.h"

#include <CartoKernel/repair/GeometryUtilBufferNormalize.h>
#include <Geometries/GeometryFactory.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/Field.h>
#include <StoreCore/LastError.h>
#include <StoreCore/Variant.h>
#include <StoreTools/DataStoreRead.h>
#include <StoreTools/DataStoreSetup.h>
#include <StoreTools/DataStoreStream.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <new>
#include <vector>

namespace Vel {
namespace CartoKernel {

namespace {

constexpr const char* kSpatialInfoOperation = "count of related features";
constexpr const char* kSpatialInfoReport = "spatialinfo.txt";
constexpr const char* kSpatialInfoReference = "reference.shp";
constexpr int kSpatialInfoQuadrantSegments = 16;
constexpr int kSpatialInfoSquareCap = 3;
constexpr int kSpatialInfoRoundJoin = 1;

struct SpatialInfoFileCloser {
    // unique_ptr calls its deleter only for a non-null pointer, so a failed fopen never leads to
    // fclose.
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// The features of the store with these FIDs; each is destroyed by the
// caller.
std::vector<StoreCore::Feature*> spatialInfoFeatures(StoreCore::DataStore* store, StoreCore::StoreCoreVectorT<int>& fids)
{
    StoreCore::StoreCoreVectorT<StoreCore::Feature*> features;
    // An empty FID list is answered with an empty result without asking the store.
    if (fids.size() > 0)
        store->GetFeature(fids, features);
    return std::vector<StoreCore::Feature*>(features.begin(), features.end());
}

} // namespace

GeometrySptialInfo* GeometrySptialInfo::create()
{
    return new (std::nothrow) GeometrySptialInfo();
}

void GeometrySptialInfo::destroy(GeometrySptialInfo*& info)
{
    delete info;
    info = nullptr;
}

void GeometrySptialInfo::addSrcDataStore(StoreCore::DataStore* store)
{
    // Null is dropped here because the loops over the layers use the entries without testing them.
    if (store != nullptr)
        m_sources.push_back(store);
}

void GeometrySptialInfo::addPolygonDataStore(StoreCore::DataStore* store)
{
    if (store != nullptr)
        m_statistics.push_back(store);
}

void GeometrySptialInfo::addSrsDataStoreSelection(StoreCore::DataStore* store, const StoreCore::StoreCoreVectorT<int>& fids)
{
    addPolygonSelection(m_selections, store, fids);
}

void GeometrySptialInfo::addSrsDataStoreSelection(StoreCore::DataStore* store, const char* where)
{
    addWhereSelection(m_selections, store, where, kSpatialInfoOperation);
}

void GeometrySptialInfo::reset()
{
    m_sources.clear();
    m_statistics.clear();
}

StoreCore::StoreCoreVectorT<int> GeometrySptialInfo::spatialFilterQuery(
    StoreCore::DataStore* store, const Geometries::Geometry* geometry)
{
    return associatedFeatures(store, geometry, m_associationType, m_areaRatio, m_lengthRatio);
}

bool GeometrySptialInfo::countInto(std::size_t position, GeometryUtilBufferNormalize& buffer)
{
    // A reference to the list entry, not a copy: ensureSelectionField can put another store in its
    // place, and the list must then hold the new one.
    StoreCore::DataStore*& store = m_statistics[position];
    int numberIndex = -1;
    if (!m_numberField.empty()) {
        StoreCore::DataType type = StoreCore::DataType_Double;
        int width = 16;
        createdFieldKind(m_fieldType, type, width);
        StoreCore::DataStore* const original = store;
        numberIndex = ensureSelectionField(store, m_numberField, type, width, kSpatialInfoOperation);
        if (numberIndex < 0)
            return false;
        // Selections are kept by store pointer. When the store was replaced, its entry has to
        // follow, or the visit below would look up the new store and miss the chosen features.
        moveSelection(m_selections, original, store);
    }
    // The type is taken from the field the layer now has, not from the kind asked for above, so
    // the count is converted to what the field really holds.
    const StoreCore::DataType numberType = numberIndex >= 0
        ? store->GetFeatureSchema()->GetField(numberIndex)->Datatype()
        : StoreCore::DataType_Invalid;

    // The visit changes attributes but no geometry, so the spatial index needs no upkeep while it
    // runs. The result is held in ok so that the index updates are switched on again after a
    // failed visit as well.
    store->SetUpdateSpatialIndex(false);
    const bool ok = visitSelectedFeatures(store, m_selections, [&](StoreCore::Feature& feature) {
        Geometries::Geometry* buffered = nullptr;
        const Geometries::Geometry* query = feature.GetGeometry();
        // With a width of zero or less the feature's own geometry is the query and buffered stays
        // null.
        if (m_bufferWidth > 0.0) {
            buffered = buffer.getBuffer(query, m_bufferWidth);
            // A buffer that fails leaves the feature's value as it is, as a
            // feature without geometry does.
            if (buffered == nullptr)
                return true;
            query = buffered;
        }
        // The counts of the source layers are added up: 3 related features in one layer and 2 in
        // another give 5. A layer added twice is counted twice.
        long long count = 0;
        for (StoreCore::DataStore* source : m_sources)
            count += static_cast<long long>(spatialFilterQuery(source, query).size());
        // The buffer is released before the exits below, so none of them has to do it. query may
        // point to the same geometry and must not be used from here on.
        Geometries::GeometryFactory::destoryGeometry(buffered);
        if (numberIndex < 0)
            return true;
        setSelectionAttribute(feature, numberIndex,
            StoreTools::DataStoreStream::getVariantValue(numberType, static_cast<double>(count)));
        if (store->UpdateFeature(&feature))
            return true;
        return StoreCore::LastError::fail(std::string(kSpatialInfoOperation) + " layer " + selectionLayerName(store),
            "refused to update feature " + std::to_string(feature.FID()));
    });
    store->SetUpdateSpatialIndex(true);
    store->ResetReading();
    return ok;
}

bool GeometrySptialInfo::process()
{
    if (m_sources.size() == 0 || m_statistics.size() == 0)
        return StoreCore::LastError::fail(kSpatialInfoOperation, "needs source and statistic layers");
    GeometryUtilBufferNormalize buffer;
    // One buffer tool serves the whole run, so the first statistic layer alone decides whether it
    // works in geographic mode.
    buffer.setGeographic(StoreTools::DataStoreSetup::isDataStoreGeographic(m_statistics[0]));
    buffer.setQuadrantSegments(kSpatialInfoQuadrantSegments);
    buffer.setEndCapStyle(kSpatialInfoSquareCap);
    buffer.setJoinStyle(kSpatialInfoRoundJoin);
    // Tolerances of zero or less are not passed on, which leaves the buffer tool at its own
    // values.
    if (m_fuzzyTolerance > 0.0)
        buffer.setFuzzyTolerance(m_fuzzyTolerance);
    if (m_intersectionEpsilon > 0.0)
        buffer.setIntersectionEpsilon(m_intersectionEpsilon);
    if (m_redundancyVertexTolerance > 0.0)
        buffer.setRedundancyVertexTolerance(m_redundancyVertexTolerance);
    // The first layer that fails ends the run; the layers before it have already been updated.
    for (std::size_t i = 0; i < m_statistics.size(); ++i)
        if (!countInto(i, buffer))
            return false;
    return true;
}

bool GeometrySptialInfo::process2()
{
    if (m_sources.size() == 0 || m_statistics.size() == 0)
        return StoreCore::LastError::fail(kSpatialInfoOperation, "the comparison needs source and statistic layers");
    // The reference layer is read from the debug folder and the report goes there, so the
    // comparison cannot start without one.
    if (m_debugFolder.empty())
        return StoreCore::LastError::fail(kSpatialInfoOperation, "the comparison writes only into a debug folder");
    PathFormRun run(kSpatialInfoOperation);
    StoreCore::DataStore* reference = run.open((m_debugFolder + "/" + kSpatialInfoReference).c_str());
    // Once run exists, each exit goes through finish, which receives the outcome.
    if (reference == nullptr)
        return run.finish(false);
    const std::string reportPath = m_debugFolder + "/" + kSpatialInfoReport;
    std::unique_ptr<std::FILE, SpatialInfoFileCloser> report(std::fopen(reportPath.c_str(), "w"));
    if (!report) {
        StoreCore::LastError::fail(reportPath, "the report cannot be written");
        return run.finish(false);
    }
    StoreCore::DataStore* source = m_sources[0];
    const int numberIndex = fieldIndexOf(source, m_numberField);
    // The reference layer is a file of its own: its field is found by name.
    const int referenceIndex = fieldIndexOf(reference, m_numberField);
    // The empty selection list means that selections made on this object play no part here, and
    // the buffer width is not applied either.
    const bool ok = visitSelectedFeatures(m_statistics[0], {}, [&](StoreCore::Feature& feature) {
        std::fprintf(report.get(), "feature id:%d\n", feature.FID());
        StoreCore::StoreCoreVectorT<int> related = spatialFilterQuery(source, feature.GetGeometry());
        struct Delta {
            double ours;
            double reference;
        };
        std::vector<Delta> deltas;
        for (StoreCore::Feature* counted : spatialInfoFeatures(source, related)) {
            const double ours = fieldNumber(*counted, numberIndex);
            StoreCore::StoreCoreVectorT<int> matches = spatialFilterQuery(reference, counted->GetGeometry());
            // Only the first related reference feature is compared. A source feature without one
            // adds no delta but still counts in related.
            if (matches.size() > 0) {
                StoreCore::Feature* match = reference->GetFeature(matches[0]);
                if (match != nullptr)
                    deltas.push_back({ours, fieldNumber(*match, referenceIndex)});
                StoreCore::Feature::DestroyFeature(match);
            }
            StoreCore::Feature::DestroyFeature(counted);
        }
        // Example: numbers 5, 3 and 4 against references 4, 5 and none give the differences 1 and
        // -2. The report then shows 2 matches, a mean square of 5 / 3 = 1.666667 over the three
        // related features, and a largest delta of -2, since the sign is kept.
        double squares = 0.0;
        double largest = 0.0;
        for (const Delta& delta : deltas) {
            const double difference = delta.ours - delta.reference;
            squares += difference * difference;
            if (std::fabs(difference) > std::fabs(largest))
                largest = difference;
        }
        std::fprintf(report.get(), "match number:%d\n", static_cast<int>(deltas.size()));
        std::fprintf(report.get(), "double delta value:%lf\n", related.size() > 0 ? squares / related.size() : 0.0);
        std::fprintf(report.get(), "max delta value:%lf\n", largest);
        for (std::size_t i = 0; i < deltas.size(); ++i)
            std::fprintf(report.get(), "index delta value:%d,%lf,%lf,%lf\n", static_cast<int>(i), deltas[i].ours,
                deltas[i].reference, deltas[i].ours - deltas[i].reference);
        std::fprintf(report.get(), "\n");
        return true;
    });
    // The pointer is released first so that the deleter does not close the file a second time. The
    // answer of fclose matters because buffered text may be written only then, for example onto a
    // full disk.
    const bool written = std::fclose(report.release()) == 0;
    if (!written)
        StoreCore::LastError::fail(reportPath, "the report could not be completed");
    return run.finish(ok && written);
}

} // namespace CartoKernel
} // namespace Vel
