/*
 * Repairs skeleton lines against the polygons they meet, one polygon part at a time, and writes
 * the resulting arcs as copies of their source features. For each part, processPolygon() gathers
 * the lines, runs the kernel, and has chooseArcs() pick the arcs and writeArcs() store them. Lines
 * taken up by some polygon are noted per line layer, and the rest are copied over at the end. The
 * kernel is reset after each part, and line and result layers correspond by index.
 */
#include <RefineOps/Skeleton/DataSkeletonLineClipRepair.h>

#include <RefineOps/Frame/DataOperatorFrame.h>

#include <Algorithm/geom/GeometryUtil.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyUtil.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/Polygon.h>
#include <OverlayOps/DataOverlayStatics.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreFilter.h>

#include <new>

namespace Vel {
namespace RefineOps {

using Algorithm::TopoArc;
using Geometries::Geometry;
using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::LastError;
using StoreCore::StoreCoreVectorT;

namespace {

// The ratio of the overlap test for the outside arcs the kernel left.
constexpr double kClipRepairArcRatio = 0.01;

} // namespace

DataSkeletonLineClipRepair* DataSkeletonLineClipRepair::create()
{
    return new (std::nothrow) DataSkeletonLineClipRepair();
}

void DataSkeletonLineClipRepair::destroy(DataSkeletonLineClipRepair*& op)
{
    delete op;
    op = nullptr;
}

DataSkeletonLineClipRepair::~DataSkeletonLineClipRepair()
{
    reset();
}

void DataSkeletonLineClipRepair::addLineLayer(DataStore* store)
{
    if (store != nullptr)
        m_lines.push_back(store);
}

void DataSkeletonLineClipRepair::addPolygonLayer(DataStore* store)
{
    if (store != nullptr)
        m_polygons.push_back(store);
}

void DataSkeletonLineClipRepair::reset()
{
    m_lines.clear();
    m_polygons.clear();
    m_results.clear();
    if (m_kernel != nullptr)
        m_kernel->reset();
}

bool DataSkeletonLineClipRepair::process()
{
    LastError::clear();
    if (m_lines.empty())
        return LastError::fail("skeleton clip repair", "no line layer was given");
    if (m_polygons.empty())
        return LastError::fail("skeleton clip repair", "no polygon layer was given");
    // Result layer k receives the lines of line layer k, so the counts must be equal. writeArcs()
    // also depends on it: it subtracts the number of results to undo an offset made with the
    // number of lines. Single entries may still be null, and those layers are then skipped.
    if (m_results.size() != m_lines.size())
        return LastError::fail("skeleton clip repair", std::to_string(m_lines.size()) + " line layers but "
                                                           + std::to_string(m_results.size()) + " result layers");
    if (m_kernel == nullptr)
        m_kernel.reset(RefineKernel::SkeletonLineClipRepair::create());
    if (m_kernel == nullptr)
        return LastError::fail("skeleton clip repair", "no kernel");
    m_kernel->setFuzzyTolerance(m_fuzzyTolerance);
    m_kernel->setIntersectionEpsilon(m_intersectionEpsilon);
    m_kernel->setRedundancyVertexTolerance(m_redundancyVertexTolerance);
    m_kernel->setBufferDistance(m_bufferDistance);

    DataOperatorFrame writes;
    for (DataStore* result : m_results)
        writes.beginWrite(result);
    // One list of feature ids per line layer, filled by processPolygon() and shared by all
    // polygons, so the final copy knows which lines were already dealt with.
    std::vector<StoreCoreVectorT<int>> handled(m_lines.size());
    bool ok = true;
    const int lineCount = static_cast<int>(m_lines.size());
    for (std::size_t i = 0; ok && i < m_polygons.size(); ++i) {
        DataStore* layer = m_polygons[i];
        // Lines take the keys from the number of line layers on; a polygon
        // layer at or past that number would share its key with a line
        // layer, and the kernel would take the line for the outline.
        const int polygonId = static_cast<int>(i) < lineCount ? static_cast<int>(i) : static_cast<int>(i) + lineCount;
        // Rewinds first because the store may have been read before; the matching call after the
        // loop leaves it at its start again.
        layer->ResetReading();
        while (ok) {
            // The pointer destroys the feature at the end of each pass, also on continue. A null
            // feature marks the end of the layer, while one with null geometry is only skipped.
            FeaturePtr feature(layer->GetNextFeature(), Feature::DestroyFeature);
            if (feature == nullptr)
                break;
            if (feature->GetGeometry() == nullptr)
                continue;
            // A feature can hold several polygons; each is repaired on its own but keeps the
            // feature's id. After a failed part the remaining ones are passed over.
            Geometries::GeoVectorT<const Geometry*> parts;
            Algorithm::GeometryUtil::getPureGeometry(feature->GetGeometry(), Geometries::GeometryType_Polygon, parts);
            for (const Geometry* part : parts)
                if (ok)
                    ok = processPolygon(*feature, part, polygonId, handled);
        }
        layer->ResetReading();
        if (!ok)
            LastError::addContext("polygon layer " + std::to_string(i));
    }
    // Runs only after all polygons succeeded, because only then are the handled lists complete.
    for (std::size_t k = 0; ok && k < m_lines.size(); ++k)
        if (m_results[k] != nullptr)
            ok = copyUnhandledFeatures(m_lines[k], handled[k], m_results[k]);
    return ok;
}

// Handles one polygon part from query to write. The kept map owns the line features until the arcs
// are written, since writeArcs() needs them as templates for the output. A part that meets no line
// counts as success and never reaches the kernel.
bool DataSkeletonLineClipRepair::processPolygon(const Feature& polygon, const Geometry* part, int layerId,
                                                std::vector<StoreCoreVectorT<int>>& handled)
{
    KeptLines kept;
    const int lineCount = static_cast<int>(m_lines.size());
    for (int k = 0; k < lineCount; ++k) {
        DataStore* layer = m_lines[static_cast<std::size_t>(k)];
        // A length ratio of exactly 0 selects lines by plain intersection; other values go through
        // the length filter with that ratio.
        StoreCoreVectorT<int> fids =
            m_lengthRatio == 0
                ? StoreTools::DataStoreFilter::spatialFilterQuery(layer, part, StoreCore::SpatialOperations_Intersects,
                                                                  false)
                : OverlayOps::DataOverlayStatics::spatialIntersectLengthFilter(layer, part, m_lengthRatio, false);
        if (fids.empty())
            continue;
        // Ids are appended for each part, so a line meeting two polygons appears twice in its
        // list.
        handled[static_cast<std::size_t>(k)].insert(handled[static_cast<std::size_t>(k)].end(), fids.begin(),
                                                    fids.end());
        StoreCoreVectorT<Feature*> found;
        layer->GetFeature(fids, found);
        for (Feature* line : found)
            if (line != nullptr)
                kept.emplace(std::make_pair(k + lineCount, line->FID()), FeaturePtr(line, Feature::DestroyFeature));
    }
    if (kept.empty())
        return true;
    m_kernel->setSourcePolygon(static_cast<const Geometries::Polygon*>(part), layerId, polygon.FID());
    for (const auto& entry : kept) {
        if (entry.second->GetGeometry() == nullptr)
            continue;
        Geometries::GeoVectorT<const Geometry*> lines;
        Algorithm::GeometryUtil::getPureGeometry(entry.second->GetGeometry(), Geometries::GeometryType_LineString,
                                                 lines);
        // Each part of a multi-part line goes in under the same key, so its arcs lead back to one
        // feature.
        for (const Geometry* line : lines)
            m_kernel->addSkeletonLine(static_cast<const Geometries::LineString*>(line), entry.first.first,
                                      entry.first.second);
    }
    m_kernel->process();
    Algorithm::AlgorithmVectorT<TopoArc*> chosen;
    chooseArcs(chosen);
    const bool ok = writeArcs(chosen, kept);
    // Must come after writeArcs(): the chosen arcs are pointers into the kernel's topology.
    m_kernel->reset();
    return ok;
}

// Picks the arcs to write. With no remaining outside arcs, or none that overlaps a polygon layer
// enough, all arcs are chosen; otherwise the overlapping ones are combined with the full set.
// Without a topology, chosen stays empty and nothing is written for this part.
void DataSkeletonLineClipRepair::chooseArcs(Algorithm::AlgorithmVectorT<TopoArc*>& chosen)
{
    Algorithm::Topology* topology = m_kernel->getTopology();
    if (topology == nullptr)
        return;
    Algorithm::AlgorithmVectorT<TopoArc*> all;
    for (TopoArc* arc : topology->getTopoArcs())
        if (arc != nullptr)
            all.push_back(arc);
    Algorithm::AlgorithmVectorT<TopoArc*>& remaining = m_kernel->getRemainOutArcs();
    if (remaining.empty()) {
        chosen = all;
        return;
    }
    // A ratio of 0 would give the length filter no threshold, so 0.01 stands in unless a positive
    // ratio was set.
    const double ratio = m_lengthRatio > 0 ? m_lengthRatio : kClipRepairArcRatio;
    Algorithm::AlgorithmVectorT<TopoArc*> alongPolygons;
    for (TopoArc* arc : remaining) {
        if (arc == nullptr || arc->getLineString() == nullptr)
            continue;
        for (DataStore* layer : m_polygons)
            if (!OverlayOps::DataOverlayStatics::spatialIntersectLengthFilter(layer, arc->getLineString(), ratio, false)
                     .empty()) {
                alongPolygons.push_back(arc);
                // One polygon layer is enough, and stopping here keeps an arc from being listed
                // twice.
                break;
            }
    }
    if (alongPolygons.empty()) {
        chosen = all;
        return;
    }
    Algorithm::TopologyUtil::aggregateOperate(all, alongPolygons, chosen, 2);
}

// Groups the output features by layer key, then inserts each group into its result layer. Arcs
// whose key is not in kept, such as those carrying the polygon's own key, are left out.
bool DataSkeletonLineClipRepair::writeArcs(const Algorithm::AlgorithmVectorT<TopoArc*>& arcs, const KeptLines& kept)
{
    std::map<int, StoreCoreVectorT<Feature*>> groups;
    const int resultCount = static_cast<int>(m_results.size());
    for (const TopoArc* arc : arcs) {
        const auto found = kept.find(std::make_pair(arc->getLayerID(), arc->getID()));
        if (found == kept.end() || arc->getLineString() == nullptr)
            continue;
        // Undoes the key shift: with 2 result layers, an arc with key 3 goes to result 1. The
        // lookup above guarantees a line key, so the index cannot be negative.
        DataStore* result = m_results[static_cast<std::size_t>(arc->getLayerID() - resultCount)];
        if (result == nullptr)
            continue;
        Feature* copy = outputCopyOf(*found->second, result);
        // The geometry is cloned because the arc belongs to the kernel, which is reset soon after.
        // Attributes come from the source feature, so a line split into three arcs gives three
        // features.
        copy->SetGeometry(arc->getLineString()->clone(), true);
        groups[arc->getLayerID()].push_back(copy);
    }
    bool ok = true;
    for (auto& group : groups) {
        DataStore* result = m_results[static_cast<std::size_t>(group.first - resultCount)];
        // The insert stands before the && so that it runs for each group even after an earlier one
        // failed; the other way round, later copies would be neither inserted nor released.
        ok = insertAndRelease(result, group.second) && ok;
    }
    return ok;
}

} // namespace RefineOps
} // namespace Vel
