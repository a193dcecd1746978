// Dangle candidates chosen by a spatial relation to given geometries.

#include "TopoArcDeleteDetail.h"

#include <CartoKernel/index/PolygonIdentify.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>

#include <Geometries/Envelope.h>
#include <Geometries/Geometry.h>

#include <set>

namespace Vel {
namespace CartoKernel {
namespace ArcDeleteDetail {

void collectDangleArcsByGeometries(Topology* topology, std::vector<TopoArc*>& out,
                                   const RestrictionContext& context,
                                   const Geometries::GeoVectorT<Geometries::Geometry*>& geometries, int relation)
{
    if (geometries.empty()) {
        // Layers only, no feature lists: every dangle of the layers.
        RestrictionContext layersOnly;
        layersOnly.layers = context.layers;
        collectDangleArcs(topology->getTopoArcs(), out, layersOnly, TopoArcDelete::kStyleAngleProtection);
        return;
    }
    out.clear();
    // Ordered by creation serial so that the candidates (and the choice
    // among equal lengths) do not depend on where arcs live in memory.
    ArcSet found;
    for (const Geometries::Geometry* geometry : geometries) {
        if (geometry == nullptr)
            continue;
        for (TopoArc* arc : topology->searchTopoArcs(geometry->getEnvelope())) {
            if (arc == nullptr || found.count(arc) != 0)
                continue;
            if (matchRestrictLayer(arc, context.layers) == -1 || TopoArcDelete::getTopoArcType(arc) != 2)
                continue;
            if (PolygonIdentify::cacGeometryRelate(geometry, arc->getLineString(), relation))
                found.insert(arc);
        }
    }
    out.assign(found.begin(), found.end());
}

} // namespace ArcDeleteDetail
} // namespace CartoKernel
} // namespace Vel
