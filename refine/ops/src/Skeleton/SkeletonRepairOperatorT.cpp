/*
 * Repairs skeleton lines polygon by polygon; one template serves a plain and an extending kernel.
 * process() checks the layers, then hands each polygon part to processPart(), which collects the
 * source lines meeting it, runs the kernel and writes the returned lines to the result layer
 * paired with their source. The kernel is shared and gathers its input between resets, so one part
 * must be finished before the next begins. The handled lists carry the FIDs met on the way to the
 * end of process(), where the remaining lines are copied.
 */
#include <RefineOps/Skeleton/DataSkeletonLineExtendRepair.h>
#include <RefineOps/Skeleton/SkeletonLineRepairTool.h>

#include <RefineOps/Frame/DataOperatorFrame.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <CartoKernel/repair/GeometryUtilBufferNormalize.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/Polygon.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreFilter.h>

#include <map>
#include <memory>
#include <new>
#include <type_traits>

namespace Vel {
namespace RefineOps {

using Geometries::Geometry;
using Geometries::GeometryFactory;
using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::LastError;
using StoreCore::StoreCoreVectorT;

namespace {

using RepairGeometryPtr = std::unique_ptr<Geometry, void (*)(const Geometry*)>;
using RepairFeaturePtr = std::unique_ptr<Feature, void (*)(Feature*)>;

// Selects the settings at compile time. The branch of an if constexpr that is not taken is not
// instantiated, so a kernel needs only its own methods, such as getBufferLength() or
// getBranchLength().
template <class Kernel>
constexpr bool kRepairExtends = std::is_same<Kernel, RefineKernel::SkeletonLineExtendRepair>::value;

// The line and polygon parts of a geometry, each single.
Geometries::GeoVectorT<const Geometry*> repairSingleParts(const Geometry* geometry)
{
    Geometries::GeoVectorT<const Geometry*> parts;
    if (geometry != nullptr)
        Algorithm::GeometryAlgorithm::geometryMulti2SingleAryConst(geometry, parts);
    return parts;
}

// Leaves value untouched when the store has no entry, so process() can preload it with the default
// and ignore the return value. With a default of 10 and an entry of 4 for one layer, that layer
// gets 4 and the others keep 10.
template <class Value>
bool repairLookUp(const std::vector<std::pair<DataStore*, Value>>& entries, DataStore* store, Value& value)
{
    for (const auto& entry : entries)
        if (entry.first == store) {
            value = entry.second;
            return true;
        }
    return false;
}

// The first value given for a store wins: adding 5 and then 8 leaves 5. A null store is dropped.
template <class Value>
void repairInsertOnce(std::vector<std::pair<DataStore*, Value>>& entries, DataStore* store, Value value)
{
    Value existing{};
    if (store != nullptr && !repairLookUp(entries, store, existing))
        entries.emplace_back(store, value);
}

} // namespace

// The lines found for one polygon part, under (source layer, FID), and
// the restrict line parts (owned).
template <class Kernel>
struct SkeletonRepairOperatorT<Kernel>::Collected {
    // Owns the features until the results are written, because writeResults() makes its output
    // copies from them. FIDs may repeat between layers, hence the pair as key.
    std::map<std::pair<int, int>, RepairFeaturePtr> lines;
    std::vector<RepairGeometryPtr> restricts;
};

template <class Kernel>
SkeletonRepairOperatorT<Kernel>::SkeletonRepairOperatorT() : m_kernel(Kernel::create())
{
}

template <class Kernel>
SkeletonRepairOperatorT<Kernel>::~SkeletonRepairOperatorT() = default;

// The position in this list matters: source k writes to result k, and k is also the layer id given
// to the kernel.
template <class Kernel>
void SkeletonRepairOperatorT<Kernel>::addSrcLineDataStore(DataStore* store)
{
    if (store != nullptr)
        m_sources.push_back(store);
}

template <class Kernel>
void SkeletonRepairOperatorT<Kernel>::addPolygonDataStore(DataStore* store)
{
    if (store != nullptr)
        m_polygons.push_back(store);
}

template <class Kernel>
void SkeletonRepairOperatorT<Kernel>::addResLineDataStore(DataStore* store)
{
    if (store != nullptr)
        m_results.push_back(store);
}

template <class Kernel>
void SkeletonRepairOperatorT<Kernel>::addPolygonDataStoreBranchLength(DataStore* store, double value)
{
    repairInsertOnce(m_branchLengths, store, value);
}

template <class Kernel>
void SkeletonRepairOperatorT<Kernel>::addPolygonDataStoreBranchIterator(DataStore* store, bool value)
{
    repairInsertOnce(m_branchIterators, store, value);
}

template <class Kernel>
void SkeletonRepairOperatorT<Kernel>::reset()
{
    m_sources.clear();
    m_polygons.clear();
    m_results.clear();
    m_restricts.clear();
    m_branchLengths.clear();
    m_branchIterators.clear();
    m_kernel->reset();
}

template <class Kernel>
bool SkeletonRepairOperatorT<Kernel>::process()
{
    LastError::clear();
    if (m_sources.empty())
        return LastError::fail("skeleton repair", "no source line layer was given");
    if (m_polygons.empty())
        return LastError::fail("skeleton repair", "no polygon layer was given");
    if (m_results.size() != m_sources.size())
        return LastError::fail("skeleton repair", std::to_string(m_sources.size()) + " source line layers but "
                                                      + std::to_string(m_results.size()) + " result layers");
    if (m_kernel == nullptr)
        return LastError::fail("skeleton repair", "no kernel");

    // The values every layer without its own entry runs on.
    double startLength = 0;
    bool startIterator = false;
    if constexpr (kRepairExtends<Kernel>) {
        startLength = m_kernel->getBufferLength();
    } else {
        startLength = m_kernel->getBranchLength();
        startIterator = m_kernel->getBranchIterator();
    }

    // Geographic when the first source line layer is.
    KernelPtr<CartoKernel::GeometryUtilBufferNormalize> searchBuffer(nullptr);
    if constexpr (kRepairExtends<Kernel>)
        searchBuffer = makeStandardBuffer(m_sources[0]);
    // Borrowed from the local object above and null for the kernel that does not extend. It is
    // cleared before returning, because its target ends with this function.
    m_searchBuffer = searchBuffer.get();

    DataOperatorFrame writes;
    for (DataStore* result : m_results)
        writes.beginWrite(result);
    writes.beginWrite(m_noIntersect);
    writes.beginWrite(m_noInLine);

    // One FID list for each source layer. A line that meets several polygons is entered for each
    // of them, so a list can hold repeats.
    std::vector<StoreCoreVectorT<int>> handled(m_sources.size());
    bool ok = true;
    for (std::size_t i = 0; ok && i < m_polygons.size(); ++i) {
        DataStore* layer = m_polygons[i];
        double length = startLength;
        repairLookUp(m_branchLengths, layer, length);
        if constexpr (kRepairExtends<Kernel>) {
            m_kernel->setBufferLength(length);
        } else {
            bool iterator = startIterator;
            repairLookUp(m_branchIterators, layer, iterator);
            m_kernel->setBranchLength(length);
            m_kernel->setBranchIterator(iterator);
        }
        layer->ResetReading();
        while (ok) {
            RepairFeaturePtr feature(layer->GetNextFeature(), Feature::DestroyFeature);
            if (feature == nullptr)
                break;
            // Polygon layers are numbered after the source layers: with 2 sources, polygon layer 0
            // goes to the kernel as 2 and layer 1 as 3. After a failure the remaining parts are
            // passed over.
            for (const Geometry* part : repairSingleParts(feature->GetGeometry()))
                if (ok && part->getGeometryType() == Geometries::GeometryType_Polygon)
                    ok = processPart(*feature, part, static_cast<int>(i + m_sources.size()), handled);
        }
        layer->ResetReading();
        if (!ok)
            LastError::addContext("polygon layer " + std::to_string(i));
    }
    // Lines that met no polygon are kept as they are.
    for (std::size_t k = 0; ok && k < m_sources.size(); ++k)
        ok = copyUnhandledFeatures(m_sources[k], handled[k], m_results[k]);

    // The loop leaves the last layer's values in the kernel. Putting the defaults back, after a
    // failure too, lets the next process() start from the same ones.
    if constexpr (kRepairExtends<Kernel>) {
        m_kernel->setBufferLength(startLength);
    } else {
        m_kernel->setBranchLength(startLength);
        m_kernel->setBranchIterator(startIterator);
    }
    m_searchBuffer = nullptr;
    return ok;
}

// Loads the kernel with the source lines that meet the area. Restrict lines are only stored, since
// processPart() adds them after setting the source polygon.
template <class Kernel>
bool SkeletonRepairOperatorT<Kernel>::collectLines(const Geometry* area, Collected& collected,
                                                   std::vector<StoreCoreVectorT<int>>& handled)
{
    for (std::size_t k = 0; k < m_sources.size(); ++k) {
        StoreCoreVectorT<int> fids = StoreTools::DataStoreFilter::spatialFilterQuery(
            m_sources[k], area, StoreCore::SpatialOperations_Intersects, true);
        if (fids.empty())
            continue;
        StoreCoreVectorT<Feature*> found;
        m_sources[k]->GetFeature(fids, found);
        for (Feature* line : found) {
            RepairFeaturePtr owned(line, Feature::DestroyFeature);
            // A line without geometry is not entered in handled, so it is left to
            // copyUnhandledFeatures().
            if (line == nullptr || line->GetGeometry() == nullptr)
                continue;
            // The parts of a multi-line go in under one layer and FID, the pair by which
            // writeResults() traces a returned line back to its feature.
            for (const Geometry* part : repairSingleParts(line->GetGeometry()))
                if (part->getGeometryType() == Geometries::GeometryType_LineString)
                    m_kernel->addSkeletonLine(static_cast<const Geometries::LineString*>(part), static_cast<int>(k),
                                              line->FID());
            handled[k].push_back(line->FID());
            collected.lines.emplace(std::make_pair(static_cast<int>(k), line->FID()), std::move(owned));
        }
    }
    if constexpr (kRepairExtends<Kernel>) {
        if ((m_kernel->getProcessMode() & 2) != 0)
            for (DataStore* restrict : m_restricts) {
                StoreCoreVectorT<int> fids = StoreTools::DataStoreFilter::spatialFilterQuery(
                    restrict, area, StoreCore::SpatialOperations_Intersects, true);
                if (fids.empty())
                    continue;
                StoreCoreVectorT<Feature*> found;
                restrict->GetFeature(fids, found);
                // Each feature is released at the end of its pass, so the line parts are cloned to
                // last until the kernel has run.
                for (Feature* line : found) {
                    RepairFeaturePtr owned(line, Feature::DestroyFeature);
                    if (line != nullptr)
                        for (const Geometry* part : repairSingleParts(line->GetGeometry()))
                            if (part->getGeometryType() == Geometries::GeometryType_LineString)
                                collected.restricts.emplace_back(part->clone(), GeometryFactory::destoryGeometry);
                }
            }
    }
    return true;
}

// The output holds just the one part, so a multipolygon with two unrepaired parts is reported
// twice. With no layer set, reporting is skipped and counts as success.
template <class Kernel>
bool SkeletonRepairOperatorT<Kernel>::reportPolygon(DataStore* layer, const Feature& polygon, const Geometry* part)
{
    if (layer == nullptr)
        return true;
    StoreCoreVectorT<Feature*> one;
    one.push_back(outputCopyOf(polygon, layer));
    one.back()->SetGeometry(part->clone(), true);
    return insertAndRelease(layer, one);
}

// Returns false for errors only. A polygon that meets no line, or whose kernel run does not
// succeed, goes to a report layer and the run continues.
template <class Kernel>
bool SkeletonRepairOperatorT<Kernel>::processPart(const Feature& polygon, const Geometry* part, int layerId,
                                                  std::vector<StoreCoreVectorT<int>>& handled)
{
    RepairGeometryPtr searchBuffer(nullptr, GeometryFactory::destoryGeometry);
    const Geometry* area = part;
    if constexpr (kRepairExtends<Kernel>) {
        // With the bit of value 4 in the mode, the search area is widened, so that lines ending
        // short of the polygon can be found. The kernel still receives the part itself.
        if ((m_kernel->getProcessMode() & 4) != 0 && m_outExtendBuffer > 0) {
            if (m_searchBuffer != nullptr)
                searchBuffer.reset(m_searchBuffer->getBuffer(part, m_outExtendBuffer));
            if (searchBuffer == nullptr)
                return LastError::fail("skeleton repair", "the search buffer of a polygon cannot be made");
            area = searchBuffer.get();
        }
    }
    Collected collected;
    collectLines(area, collected, handled);
    // From here on area may point to a released geometry, so the steps below use part.
    searchBuffer.reset();
    if (collected.lines.empty()) {
        m_kernel->reset();
        return reportPolygon(m_noIntersect, polygon, part);
    }
    m_kernel->setSourcePolygon(static_cast<const Geometries::Polygon*>(part), layerId, polygon.FID());
    if constexpr (kRepairExtends<Kernel>) {
        // Numbered past the other layers: with 2 sources and 3 polygon layers, ids 0 to 4 are
        // taken and restrict lines get 7. Such an id is never a key in collected.lines, so
        // writeResults() would leave out a result carrying it.
        const int restrictLayer = static_cast<int>(m_polygons.size() + m_sources.size() + 2);
        for (const RepairGeometryPtr& line : collected.restricts)
            m_kernel->addRistrictLine(static_cast<const Geometries::LineString*>(line.get()), restrictLayer, 0);
    }
    // Results are written whatever the kernel returns, and before reset(). If it returned false,
    // the polygon is reported to m_noInLine as well.
    const bool repaired = m_kernel->process();
    bool ok = writeResults(collected);
    m_kernel->reset();
    if (ok && !repaired)
        ok = reportPolygon(m_noInLine, polygon, part);
    return ok;
}

// Groups the copies by source layer, so each result layer gets a single insert. Several results
// with the same layer and FID each become a feature of their own.
template <class Kernel>
bool SkeletonRepairOperatorT<Kernel>::writeResults(Collected& collected)
{
    std::map<int, StoreCoreVectorT<Feature*>> groups;
    for (std::size_t j = 0; j < m_kernel->getResLineCount(); ++j) {
        const auto found = collected.lines.find(
            std::make_pair(m_kernel->getResLineLayerID(j), m_kernel->getResLineFID(j)));
        const Geometries::LineString* line = m_kernel->getResLine(j);
        if (found == collected.lines.end() || line == nullptr)
            continue;
        const int layer = found->first.first;
        Feature* copy = outputCopyOf(*found->second, m_results[static_cast<std::size_t>(layer)]);
        copy->SetGeometry(line->clone(), true);
        groups[layer].push_back(copy);
    }
    bool ok = true;
    // The insert stands before ok in the condition, so a failed group does not keep later groups
    // from being inserted and released.
    for (auto& group : groups)
        ok = insertAndRelease(m_results[static_cast<std::size_t>(group.first)], group.second) && ok;
    return ok;
}

// The member definitions stand in this source file, so other code can link only against the two
// kernels instantiated here.
template class SkeletonRepairOperatorT<RefineKernel::SkeletonLineRepair>;
template class SkeletonRepairOperatorT<RefineKernel::SkeletonLineExtendRepair>;

SkeletonLineRepairTool* SkeletonLineRepairTool::create()
{
    return new (std::nothrow) SkeletonLineRepairTool();
}

// Clears the caller's pointer, so a second call deletes null, which does nothing.
void SkeletonLineRepairTool::destroy(SkeletonLineRepairTool*& op)
{
    delete op;
    op = nullptr;
}

DataSkeletonLineExtendRepair* DataSkeletonLineExtendRepair::create()
{
    return new (std::nothrow) DataSkeletonLineExtendRepair();
}

void DataSkeletonLineExtendRepair::destroy(DataSkeletonLineExtendRepair*& op)
{
    delete op;
    op = nullptr;
}

} // namespace RefineOps
} // namespace Vel
