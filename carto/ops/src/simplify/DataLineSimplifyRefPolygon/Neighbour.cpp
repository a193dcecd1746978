#include <CartoOps/simplify/DataLineSimplifyRefPolygon.h>

#include "HandOver.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <CartoKernel/line/LineSimplifyRefPolygon.h>
#include <GeosBridge/GeometryAlgo.h>
#include <GeosBridge/GeometryPreparedAlgo.h>
#include <Geometries/GeometryCollection.h>
#include <Geometries/GeometryFactory.h>
#include <OverlayOps/DataStoreExtract.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Enumerations.h>
#include <StoreCore/Feature.h>
#include <StoreTools/DataStoreRead.h>

#include <map>
#include <set>
#include <utility>
#include <vector>

namespace Vel {
namespace CartoKernel {

namespace {

using Geometries::Geometry;
using Geometries::GeometryFactory;
using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::StoreCoreVectorT;

constexpr unsigned char kNeighbourInPolygonBits = 0x11;

bool neighbourIsPolygon(const Geometry* geometry)
{
    return geometry != nullptr
        && (geometry->getGeometryType() == Geometries::GeometryType_Polygon
            || geometry->getGeometryType() == Geometries::GeometryType_MultiPolygon);
}

// The fetched neighbours of one line part, released at the end of its turn.
struct NeighbourSet {
    std::map<std::pair<int, int>, Feature*> features;
    ~NeighbourSet()
    {
        for (auto& entry : features)
            Feature::DestroyFeature(entry.second);
    }
};

} // namespace

bool DataLineSimplifyRefPolygon::processLineLine()
{
    if (!layersUsable("neighbour mode"))
        return false;
    StoreCoreVectorT<DataStore*> searchLayers = m_sourceLayers;
    for (DataStore* polygonLayer : m_polygonLayers)
        searchLayers.push_back(polygonLayer);
    const double band = 2.0 * m_simplifyEpsilon;
    const unsigned char mode = m_kernel->getSimplifyMode();
    const bool containing = (mode & kNeighbourInPolygonBits) == kNeighbourInPolygonBits;
    std::vector<std::set<int>> recorded(m_sourceLayers.size());
    bool written = true;
    {
        RefPolygonRun::ResultIndexPause pause(m_resultLayers);
        for (size_t i = 0; i < m_sourceLayers.size() && written; ++i) {
            DataStore* source = m_sourceLayers[i];
            StoreCoreVectorT<Feature*> block;
            StoreTools::DataStoreRead reader;
            reader.setDataStore(source);
            reader.resetReading(true);
            StoreCoreVectorT<int> blockIds;
            while (written && reader.getNextBlock(blockIds, block)) {
                for (Feature* feature : block) {
                    if (feature == nullptr || feature->GetGeometry() == nullptr || !written)
                        continue;
                    const int fid = feature->FID();
                    Geometries::GeoVectorT<const Geometry*> parts;
                    Algorithm::GeometryAlgorithm::geometryMulti2SingleAryConst(feature->GetGeometry(), parts);
                    std::vector<const Geometry*> alone;
                    bool handedOver = false;
                    for (const Geometry* part : parts) {
                        if (part == nullptr || !written)
                            continue;
                        NeighbourSet neighbours;
                        for (size_t k = 0; k < searchLayers.size(); ++k) {
                            StoreCoreVectorT<int> ids = OverlayOps::DataStoreExtract::bufferDataStore(
                                searchLayers[k], part, band, StoreCore::SpatialOperations_Intersects, false);
                            StoreCoreVectorT<int> others;
                            for (int id : ids) {
                                if (k != i || id != fid)
                                    others.push_back(id);
                            }
                            if (others.size() == 0)
                                continue;
                            StoreCoreVectorT<Feature*> found;
                            searchLayers[k]->GetFeature(others, found);
                            for (Feature* neighbour : found) {
                                if (neighbour == nullptr)
                                    continue;
                                auto& slot = neighbours.features[{static_cast<int>(k), neighbour->FID()}];
                                Feature::DestroyFeature(slot);
                                slot = neighbour;
                            }
                        }
                        if (neighbours.features.empty()) {
                            alone.push_back(part);
                            continue;
                        }
                        handedOver = true;
                        recorded[i].insert(fid);
                        m_kernel->setSimplifyType(typeOf(source));
                        m_kernel->setSimplifyEpsilon(epsilonOf(source));
                        m_kernel->addOriginalLine(part->clone(), static_cast<int>(i), fid);

                        std::vector<const Geometry*> within;
                        std::vector<const Geometry*> references;
                        GeosBridge::PreparedGeometry* prepared =
                            containing ? GeosBridge::GeometryPreparedAlgo::create(part) : nullptr;
                        for (const auto& entry : neighbours.features) {
                            const Geometry* geometry = entry.second->GetGeometry();
                            if (geometry == nullptr)
                                continue;
                            if (prepared != nullptr && neighbourIsPolygon(geometry)
                                && GeosBridge::GeometryPreparedAlgo::preparedwithin(prepared, geometry))
                                within.push_back(geometry);
                            else
                                references.push_back(geometry);
                        }
                        GeosBridge::GeometryPreparedAlgo::destroy(prepared);
                        if (within.size() == 1) {
                            m_kernel->setOriginalInPolygon(within[0]->clone());
                        } else if (within.size() > 1) {
                            Geometries::GeometryCollection* copies = GeometryFactory::createGeometryCollection();
                            for (const Geometry* polygon : within)
                                copies->addGeometry(polygon->clone(), true);
                            m_kernel->setOriginalInPolygon(GeosBridge::GeometryAlgo::unaryUnion(copies));
                            GeometryFactory::destoryGeometry(copies);
                        }
                        if (!references.empty()) {
                            Geometries::GeometryCollection* copies = GeometryFactory::createGeometryCollection();
                            for (const Geometry* reference : references)
                                copies->addGeometry(reference->clone(), true);
                            m_kernel->setOriginalPolygon(copies);
                        }
                        const bool simplified = m_kernel->process();
                        RefPolygonRun::HandedFeatures handed;
                        handed[{static_cast<int>(i), fid}] = feature;
                        RefPolygonRun::Collected collected;
                        RefPolygonRun::takeResults(*m_kernel, handed, collected);
                        if (!simplified) {
                            // The part unchanged; a single-part feature as it was read.
                            collected[static_cast<int>(i)].push_back(parts.size() == 1
                                    ? RefPolygonRun::copyWithGeometry(*feature, feature->GetGeometry()->clone())
                                    : RefPolygonRun::copyWithGeometry(*feature, part->clone()));
                        }
                        written = RefPolygonRun::insertCollected(m_resultLayers, collected);
                        RefPolygonRun::resetKernel(*m_kernel, false);
                    }
                    // Once a part went to the kernel the feature is not copied
                    // whole: its parts without neighbours are written as they are.
                    if (handedOver && written) {
                        RefPolygonRun::Collected collected;
                        for (const Geometry* part : alone)
                            collected[static_cast<int>(i)].push_back(
                                RefPolygonRun::copyWithGeometry(*feature, part->clone()));
                        written = RefPolygonRun::insertCollected(m_resultLayers, collected);
                    }
                }
            }
        }
    }
    return written && RefPolygonRun::copyUntouched(m_sourceLayers, m_resultLayers, recorded);
}

} // namespace CartoKernel
} // namespace Vel
