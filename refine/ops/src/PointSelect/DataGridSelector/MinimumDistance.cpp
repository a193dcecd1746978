/*
 * Thins features by minimum distance: source layers are taken in order, features are split into
 * single parts, and a part is written to its layer's output when its interior point keeps clear of
 * the points kept before it. One point index serves the whole run, so earlier layers, and earlier
 * parts within a layer, take the room first. Parts of constraint layers are written whatever lies
 * near them, and they enter the index, where they hold back what comes later. The run stops at the
 * first part that cannot be written.
 */
#include <RefineOps/PointSelect/DataGridSelector/DataGridSelector.h>

#include "../PointRepresentatives.h"

#include <Algorithm/geom/GeometryUtil.h>
#include <Algorithm/index/RTree.h>
#include <Algorithm/interiorpoint/GeometryInteriorPointExtractor.h>
#include <Geometries/Geometry.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/Point.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreRead.h>

namespace Vel {
namespace RefineOps {

using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::LastError;

namespace {

// A copy of the feature with the output's schema, FID -1 and the part.
bool minDistanceWritePart(const Feature& feature, const Geometries::Geometry* part, DataStore* output)
{
    Feature copy(feature);
    copy.SetFeatureSchema(output->GetFeatureSchema());
    copy.SetFID(-1);
    copy.SetGeometry(part->clone(), true);
    // A negative result is a failed insert. An error that is already set goes ahead of the message
    // about the feature, so the underlying cause is not lost.
    if (output->InsertFeature(&copy) >= 0)
        return true;
    return LastError::fail(PointRepresentatives::layerLabel(output),
                           (LastError::has() ? LastError::text() + "; " : std::string()) + "a part of feature "
                               + std::to_string(feature.FID()) + " cannot be written");
}

} // namespace

bool DataGridSelector::bufferSelect()
{
    // Kept and constraint parts as point boxes: the spacing is one-sided,
    // d between two kept points.
    Algorithm::RTree<std::size_t> index;
    std::size_t next = 0;
    const double d = m_minDistance;
    for (std::size_t i = 0; i < m_sourceLayers.size(); ++i) {
        DataStore* source = m_sourceLayers[i];
        if (source == nullptr)
            continue;
        m_sourceLayer = source;
        m_candidateIds = PointRepresentatives::allFeatureIds(source);
        if (!m_candidateIds.empty())
            processRemoveEqualAtrribute(source, m_candidateIds);
        DataStore* output = i < m_outputLayers.size() ? m_outputLayers[i] : nullptr;
        // Outputs pair with sources by position. A layer without one is passed over here, so its
        // points never enter the index and hold nothing back in later layers.
        if (output == nullptr)
            continue;
        m_outputLayer = output;
        const bool constraint = m_constraintLayers.count(source) != 0;
        // Index upkeep is off while the parts are inserted. It is turned on again before the
        // result is tested, so a failed write does not leave it off.
        output->SetUpdateSpatialIndex(false);
        // The block lists outlive the reader, which releases the block it
        // holds when a failed write ends the reading early.
        StoreCore::StoreCoreVectorT<int> fids;
        StoreCore::StoreCoreVectorT<Feature*> features;
        StoreTools::DataStoreRead reader;
        reader.reset();
        reader.setDataStore(source);
        reader.setFilterSelection(m_candidateIds);
        reader.resetReading(false);
        bool ok = true;
        Geometries::GeoVectorT<const Geometries::Geometry*> parts;
        while (ok && reader.getNextBlock(fids, features)) {
            for (const Feature* feature : features) {
                if (!ok)
                    break;
                if (feature == nullptr || feature->GetGeometry() == nullptr)
                    continue;
                parts.clear();
                Algorithm::GeometryUtil::getSingleGeometry(
                    static_cast<const Geometries::Geometry*>(feature->GetGeometry()), parts);
                for (const Geometries::Geometry* part : parts) {
                    if (part == nullptr)
                        continue;
                    Geometries::Geometry* delegate =
                        Algorithm::GeometryInteriorPointExtractor::extractGeometryDelegatePoint(part, true);
                    if (delegate == nullptr)
                        continue;
                    if (delegate->getGeometryType() == Geometries::GeometryType_Point) {
                        const auto* p = static_cast<const Geometries::Point*>(delegate);
                        const double at[2] = {p->getX(), p->getY()};
                        const double low[2] = {at[0] - d, at[1] - d};
                        const double high[2] = {at[0] + d, at[1] + d};
                        std::size_t found = 0;
                        // The test is a square around the point, not a circle. With d = 10 and a
                        // kept point at (0, 0), a part at (9, 9) is dropped although it is about
                        // 12.7 away, while one at (11, 0) is kept.
                        if (constraint || !index.findFirst(low, high, [](std::size_t) { return true; }, found)) {
                            index.insertRect(at, at, next++);
                            ok = minDistanceWritePart(*feature, part, output);
                        }
                    }
                    // The delegate is released here on both outcomes, which is why the loop breaks
                    // on a failed write after this call and not before it.
                    Geometries::GeometryFactory::destoryGeometry(delegate);
                    if (!ok)
                        break;
                }
            }
        }
        output->SetUpdateSpatialIndex(true);
        output->ResetReading();
        if (!ok)
            return false;
    }
    return true;
}

} // namespace RefineOps
} // namespace Vel
