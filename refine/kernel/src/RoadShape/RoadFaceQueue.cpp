// The sort key of a mesh in the face queue of the mesh thinning.

#include <RefineKernel/RoadShape/RoadFaceQueue.h>

#include "RoadShapeDetail.h"

#include <Algorithm/topology/NetPolygon.h>
#include <Geometries/Envelope.h>

namespace Vel {
namespace RefineKernel {

// Sums the lengths of the face's arcs and turns them, with the face's area, into the density that
// ranks it, adding the envelope's minimum corner to the key. Lengths come from the cache when one
// is given, else from each arc's line.
RoadMeshOrderKey cacRoadMeshOrderKey(const Algorithm::NetPolygon* face, const RoadArcLengths* cache)
{
    RoadMeshOrderKey key;
    // A null face keeps this value, which dealMesh takes as the end of the list.
    key.density = -HUGE_VAL;
    if (face == nullptr)
        return key;
    double length = 0.0;
    for (const Algorithm::TopoArc* arc : face->getTopoArcs()) {
        if (arc == nullptr)
            continue;
        if (cache == nullptr) {
            length += RoadShapeDetail::lineLength(arc);
            continue;
        }
        // An arc the cache does not hold adds nothing.
        if (const double* found = cache->lengthOf(arc))
            length += *found;
    }
    key.density = roadMeshDensity(length, face->getAera());
    const Geometries::Envelope& envelope = face->getEnvelope();
    key.minX = envelope.getMinX();
    key.minY = envelope.getMinY();
    return key;
}

} // namespace RefineKernel
} // namespace Vel
