/*
 * Connects selected features with the faces of a built topology. The layer ids and the overlays of
 * the build settings come from the same selection list in the same order, so the id at a position
 * belongs to the overlay at that position. Once the topology exists, visitSelectedFaces splits
 * each selected feature into single polygons, finds the face under each through faceOfPart, and
 * passes on the pairs that the face's own records confirm.
 */
#include "SelectedFaces.h"

#include "../support/FeatureBlocks.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyEntityBuild.h>
#include <GeosBridge/GeometryAlgo.h>
#include <Geometries/GeometryDestroyer.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>
#include <OverlayOps/DataSpatialCheck.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>

#include <memory>

namespace Vel {
namespace CartoKernel {

std::vector<int> selectionLayerIds(const OverlayOps::DataSpatialCheck& check,
                                   const TopologyEditFrame::Selections& selections)
{
    std::vector<int> ids;
    // Starting from 0 gives an unmatched first selection the id 1. With origin stores A and B, the
    // selections B, X, Y get 1, 2, 3: B by its position, X and Y by counting on.
    int previous = 0;
    for (const auto& selection : selections) {
        int id = -1;
        for (std::size_t i = 0; i < check.getOriginDataStoreCount(); ++i) {
            if (check.getOriginDataStore(i) == selection.first) {
                id = static_cast<int>(i);
                break;
            }
        }
        if (id < 0)
            id = previous + 1;
        ids.push_back(id);
        previous = id;
    }
    return ids;
}

TopologyEditFrame::BuildSettings selectionBuildSettings(const TopologyEditFrame::Selections& selections,
                                                        const char* dumpName)
{
    TopologyEditFrame::BuildSettings settings;
    for (const auto& selection : selections) {
        TopologyEditFrame::OverlayLayer overlay;
        overlay.store = selection.first;
        overlay.whole = false;
        overlay.fids = selection.second;
        settings.overlays.push_back(overlay);
    }
    settings.outlineOverlay = false;
    settings.splitCheckOffAfterBuild = true;
    settings.sourceDumpName = dumpName;
    return settings;
}

Algorithm::NetPolygon* faceOfPart(Algorithm::Topology& topology, const Geometries::Geometry& part)
{
    // The interior point is owned here and released on every return.
    std::unique_ptr<Geometries::Geometry, Geometries::GeometryDestroyer> inner(
        GeosBridge::GeometryAlgo::getInteriorPoint(&part));
    const auto* point = dynamic_cast<const Geometries::Point*>(inner.get());
    if (point == nullptr)
        return nullptr;
    // The envelope search only narrows the candidates; containPoint decides.
    for (Algorithm::NetPolygon* face : topology.searchNetPolygons(point->getEnvelope())) {
        // Islands count in the test, so a face does not claim a point that lies in one of its
        // holes.
        const Geometries::Polygon* polygon = face != nullptr ? face->getPolygonWithIsland() : nullptr;
        if (polygon != nullptr && polygon->containPoint(*point))
            return face;
    }
    return nullptr;
}

bool visitSelectedFaces(Algorithm::Topology& topology, StoreCore::DataStore* store,
                        const TopologyEditFrame::FidList& fids, int layerId,
                        const std::function<bool(const SelectedFace&)>& visit)
{
    return visitFeatureBlocks(store, fids, [&](StoreCore::Feature& feature) {
        Geometries::Geometry* geometry = feature.GetGeometry();
        // Returning true skips this feature and lets the reading go on; false is kept for a
        // visitor that wants to stop.
        if (geometry == nullptr)
            return true;
        const Geometries::GeometryType type = geometry->getGeometryType();
        if (type != Geometries::GeometryType_Polygon && type != Geometries::GeometryType_MultiPolygon)
            return true;
        Geometries::GeoVectorT<const Geometries::Geometry*> parts;
        Algorithm::GeometryAlgorithm::geometryMulti2SingleAryConst(geometry, parts);
        for (const Geometries::Geometry* part : parts) {
            if (part == nullptr)
                continue;
            Algorithm::NetPolygon* face = faceOfPart(topology, *part);
            // Position alone is not enough, because the face under the point may carry other
            // features. It must also list this FID under this layer id.
            if (face == nullptr || !Algorithm::TopologyEntityBuild::findNetPolygonEntityInfo(face, feature.FID(), layerId))
                continue;
            // This record lives for one call of visit, so a visitor that needs it later must copy
            // it.
            SelectedFace selected;
            selected.layerId = layerId;
            selected.feature = &feature;
            selected.part = part;
            selected.face = face;
            if (!visit(selected))
                return false;
        }
        return true;
    });
}

} // namespace CartoKernel
} // namespace Vel
