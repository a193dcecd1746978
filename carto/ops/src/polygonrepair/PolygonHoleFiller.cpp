/*
 * Works on the holes of polygon layers in one of two modes. Mode 1 writes each source layer to a
 * destination with those holes closed that are small enough and meet no feature of the check
 * layers. Mode 2 leaves the polygons alone and copies the check features associated with the
 * source holes. Layers are paired by position in the lists: destination i belongs to source i in
 * mode 1 and to check layer i in mode 2, so the order of the add calls decides where results go.
 */
#include <CartoOps/polygonrepair/PolygonHoleFiller.h>

#include "../polygonselect/SelectionRules.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Geometries/GeometryDestroyer.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Polygon.h>
#include <OverlayOps/DataStoreExtract.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreFilter.h>
#include <StoreTools/DataStoreRead.h>

#include <map>
#include <memory>
#include <new>
#include <set>
#include <vector>

namespace Vel {
namespace CartoKernel {

namespace {

constexpr const char* kHoleFillerOperation = "hole filling";
constexpr std::uint64_t kHoleFillerCopyBlock = 2048;

using HoleFillerGeometry = std::unique_ptr<Geometries::Geometry, Geometries::GeometryDestroyer>;

// The polygons of a source geometry: a multi-polygon's members, or the
// geometry itself when it is a polygon.
std::vector<const Geometries::Polygon*> holeFillerPolygonsOf(const Geometries::Geometry* geometry)
{
    // The pointers are borrowed from the geometry and are valid only as long as it is. A null
    // geometry fails both casts and gives an empty list.
    std::vector<const Geometries::Polygon*> polygons;
    if (const auto* multi = dynamic_cast<const Geometries::MultiPolygon*>(geometry)) {
        for (std::uint64_t i = 0; i < multi->getCount(); ++i)
            if (const Geometries::Polygon* member = multi->getPolygon(i))
                polygons.push_back(member);
    } else if (const auto* polygon = dynamic_cast<const Geometries::Polygon*>(geometry)) {
        polygons.push_back(polygon);
    }
    return polygons;
}

HoleFillerGeometry holeFillerPolygonOf(const Geometries::LinearRing& hole)
{
    // The ring is cloned, so the new polygon can be destroyed without touching the source polygon
    // the hole belongs to.
    return HoleFillerGeometry(Geometries::GeometryFactory::createPolygon(hole.clone(), true));
}

bool holeFillerCopyRefused(StoreCore::DataStore* source, StoreCore::DataStore* destination)
{
    // Hands back the result of recording the error, which the callers return as their own failure.
    return StoreCore::LastError::fail(std::string(kHoleFillerOperation) + " copy of layer " +
            selectionLayerName(source) + " into " + selectionLayerName(destination),
        "refused");
}

} // namespace

PolygonHoleFiller* PolygonHoleFiller::create()
{
    return new (std::nothrow) PolygonHoleFiller();
}

void PolygonHoleFiller::destroy(PolygonHoleFiller*& filler)
{
    delete filler;
    filler = nullptr;
}

void PolygonHoleFiller::addSrsDataStores(StoreCore::DataStore* store)
{
    // A null store takes no place in the list, so later stores move up: adding A, null and C puts
    // C at index 1, not 2. The pairing by index has to be read with that in mind.
    if (store != nullptr)
        m_sources.push_back(store);
}

void PolygonHoleFiller::addCheckDataStores(StoreCore::DataStore* store)
{
    if (store != nullptr)
        m_checks.push_back(store);
}

void PolygonHoleFiller::addDstDataStores(StoreCore::DataStore* store)
{
    if (store != nullptr)
        m_destinations.push_back(store);
}

void PolygonHoleFiller::reset()
{
    // Only the layer lists are emptied. The mode, the area limit and the association settings keep
    // their values for the next run.
    m_sources.clear();
    m_checks.clear();
    m_destinations.clear();
}

bool PolygonHoleFiller::process()
{
    switch (m_processMode) {
    case 1: return processMode1();
    case 2: return processMode2();
    default:
        return StoreCore::LastError::fail(kHoleFillerOperation,
            "process mode " + std::to_string(m_processMode) + " is neither 1 nor 2");
    }
}

StoreCore::StoreCoreVectorT<std::pair<int, int>> PolygonHoleFiller::searchCheckGeos(
    const Geometries::Polygon* polygon) const
{
    // Each entry pairs the index of a check layer with a feature id, since the id alone would not
    // tell which layer it came from. An empty result means that no check layer has a feature
    // meeting the polygon.
    StoreCore::StoreCoreVectorT<std::pair<int, int>> found;
    for (std::size_t c = 0; c < m_checks.size(); ++c)
        for (int fid : OverlayOps::DataStoreExtract::spatialFilterQuery(
                 m_checks[c], polygon, StoreCore::SpatialOperations_Intersects, false))
            found.push_back({static_cast<int>(c), fid});
    return found;
}

StoreCore::StoreCoreVectorT<int> PolygonHoleFiller::spatialFilterQuery(StoreCore::DataStore* store,
    const Geometries::Geometry* geometry) const
{
    // Applies the association type and ratios configured on this object, where the search of mode
    // 1 uses a plain intersection.
    return associatedFeatures(store, geometry, m_associationType, m_areaRatio, m_lengthRatio);
}

Geometries::Geometry* PolygonHoleFiller::filledGeometry(const Geometries::Geometry* geometry) const
{
    // Builds a new geometry that the caller has to take over, and leaves the source untouched. The
    // result is null when there is no polygon in the input, a plain polygon for one, and a
    // multi-polygon for more, so a multi-polygon with a single member comes back as a polygon.
    std::vector<std::unique_ptr<Geometries::Polygon, Geometries::GeometryDestroyer>> outputs;
    for (const Geometries::Polygon* polygon : holeFillerPolygonsOf(geometry)) {
        std::unique_ptr<Geometries::Polygon, Geometries::GeometryDestroyer> copy(polygon->clone());
        std::vector<std::uint64_t> filled;
        for (std::uint64_t h = 0; h < polygon->getInteriorRingsCount(); ++h) {
            const Geometries::LinearRing* hole = polygon->getInteriorRing(h);
            // A hole is a candidate up to and including the limit: with a limit of 10, a hole of
            // area 10 goes on to the check search and one of 12 stays open without a search.
            if (hole == nullptr || Algorithm::GeometryAlgorithm::cacGeometryArea(hole) > m_holeAreaEpsilon)
                continue;
            // The search shape is the hole as a polygon of its own. The surrounding polygon would
            // also find check features that lie outside the hole.
            HoleFillerGeometry alone = holeFillerPolygonOf(*hole);
            if (searchCheckGeos(static_cast<const Geometries::Polygon*>(alone.get())).size() == 0)
                filled.push_back(h);
        }
        // Highest index first, because removing a ring moves the later ones down. With 1 and 3 to
        // remove, taking out 1 first would turn ring 3 into ring 2, and the second removal would
        // miss it.
        for (auto h = filled.rbegin(); h != filled.rend(); ++h)
            copy->removeInteriorRing(*h, true);
        outputs.push_back(std::move(copy));
    }
    if (outputs.empty())
        return nullptr;
    if (outputs.size() == 1)
        return outputs.front().release();
    Geometries::MultiPolygon* multi = Geometries::GeometryFactory::createMultiPolygon();
    for (auto& output : outputs)
        multi->addPolygon(output.release(), true);
    return multi;
}

bool PolygonHoleFiller::processMode1()
{
    if (m_sources.empty() || m_checks.empty() || m_destinations.empty())
        return StoreCore::LastError::fail(kHoleFillerOperation, "needs source, check and destination layers");
    if (m_destinations.size() != m_sources.size())
        return StoreCore::LastError::fail(kHoleFillerOperation, "needs one destination layer per source layer");
    // Without a positive limit no hole is to be filled, so the layers are copied as they are.
    // Written as a negated comparison, the test also sends a NaN limit this way.
    if (!(m_holeAreaEpsilon > 0.0)) {
        for (std::size_t i = 0; i < m_sources.size(); ++i)
            if (!StoreTools::DataStoreFilter::moveData(m_sources[i], m_destinations[i], kHoleFillerCopyBlock))
                return holeFillerCopyRefused(m_sources[i], m_destinations[i]);
        return true;
    }
    for (std::size_t i = 0; i < m_sources.size(); ++i) {
        StoreCore::DataStore* source = m_sources[i];
        StoreCore::DataStore* destination = m_destinations[i];
        if (source == nullptr || destination == nullptr)
            continue;
        // The block lists outlive the reader, which releases a block it
        // still holds when a refused insert ends the loop early.
        StoreCore::StoreCoreVectorT<int> fids;
        StoreCore::StoreCoreVectorT<StoreCore::Feature*> features;
        StoreTools::DataStoreRead reader;
        reader.reset();
        reader.setDataStore(source);
        reader.resetReading(false);
        bool written = true;
        // Written block by block, so that a layer is never held whole.
        while (written && reader.getNextBlock(fids, features)) {
            StoreCore::StoreCoreVectorT<StoreCore::Feature*> outputs;
            for (StoreCore::Feature* feature : features) {
                // With a positive limit, features without a geometry or without a polygon in it
                // are left out of the destination.
                if (feature == nullptr || feature->GetGeometry() == nullptr)
                    continue;
                Geometries::Geometry* filled = filledGeometry(feature->GetGeometry());
                if (filled == nullptr)
                    continue;
                // The attributes come from the source feature, while the schema is replaced by
                // that of the destination that will receive it.
                StoreCore::Feature* output = feature->CloneWithoutGeometry();
                output->SetFeatureSchema(destination->GetFeatureSchema());
                output->SetGeometry(filled, true);
                outputs.push_back(output);
            }
            if (outputs.size() > 0 && !destination->InsertFeature(outputs))
                written = StoreCore::LastError::fail(
                    std::string(kHoleFillerOperation) + " destination layer " + selectionLayerName(destination),
                    "refused a block of features");
            // The output features were made in this pass and are destroyed here whether the insert
            // succeeded or not. The destination must therefore not need them after the insert
            // returns.
            for (StoreCore::Feature* output : outputs)
                StoreCore::Feature::DestroyFeature(output);
        }
        // Comes before the failure test, so the destination is rewound after a refused block as
        // well.
        destination->ResetReading();
        if (!written)
            return false;
    }
    return true;
}

bool PolygonHoleFiller::processMode2()
{
    if (m_sources.empty() || m_checks.empty() || m_destinations.empty())
        return StoreCore::LastError::fail(kHoleFillerOperation, "needs source, check and destination layers");
    if (m_destinations.size() != m_checks.size())
        return StoreCore::LastError::fail(kHoleFillerOperation, "needs one destination layer per check layer");
    // Feature ids by check layer index. The set makes a feature reached through several holes or
    // source layers count once: if one hole finds 4 and 7 and another 7 and 9, then 4, 7 and 9 are
    // copied.
    std::map<std::size_t, std::set<int>> selected;
    const PolygonSelectionMap everything;
    for (std::size_t i = 0; i < m_sources.size(); ++i) {
        if (m_sources[i] == nullptr || i >= m_destinations.size() || m_destinations[i] == nullptr)
            continue;
        visitSelectedFeatures(m_sources[i], everything, [&](StoreCore::Feature& feature) {
            std::vector<HoleFillerGeometry> holes;
            for (const Geometries::Polygon* polygon : holeFillerPolygonsOf(feature.GetGeometry()))
                for (std::uint64_t h = 0; h < polygon->getInteriorRingsCount(); ++h) {
                    const Geometries::LinearRing* hole = polygon->getInteriorRing(h);
                    // The limit works the other way round from mode 1: here it is the least area a
                    // hole needs. With a limit of 10, a hole of 8 is passed over and one of 12 is
                    // used. Without a positive limit every hole counts.
                    if (hole != nullptr && (!(m_holeAreaEpsilon > 0.0) || hole->getAera() >= m_holeAreaEpsilon))
                        holes.push_back(holeFillerPolygonOf(*hole));
                }
            // Each hole is queried against each check layer, so the number of searches per feature
            // is the product of the two counts.
            for (std::size_t j = 0; j < m_checks.size(); ++j)
                for (const HoleFillerGeometry& hole : holes)
                    for (int fid : spatialFilterQuery(m_checks[j], hole.get()))
                        selected[j].insert(fid);
            return true;
        });
    }
    // Copying waits until the sources have been visited, because a later one can still add ids. A
    // check layer in which nothing was found has no entry, and its destination is not written to.
    for (const auto& entry : selected) {
        StoreCore::DataStore* check = m_checks[entry.first];
        StoreCore::DataStore* destination = m_destinations[entry.first];
        if (check == nullptr || destination == nullptr || entry.second.empty())
            continue;
        StoreCore::StoreCoreVectorT<int> fids;
        for (int fid : entry.second)
            fids.push_back(fid);
        if (!StoreTools::DataStoreFilter::moveData(check, fids, destination, kHoleFillerCopyBlock))
            return holeFillerCopyRefused(check, destination);
    }
    return true;
}

} // namespace CartoKernel
} // namespace Vel
