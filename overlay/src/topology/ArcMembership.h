// Tests of the source memberships of a topology arc, for the operators that
// keep or drop arcs by the features and layers they belong to. The
// memberships of an arc are its own pair (layer id, feature id) and every
// pair of its common-FID and link-FID lists, each a flat list of
// (layer id, feature id) pairs; an odd last element belongs to no pair.
#pragma once

#include <Algorithm/geom/AlgorithmVectorT.h>

namespace Vel {
namespace Algorithm {
class TopoArc;
}
namespace OverlayOps {

// Whether (layerId, featureId) is one of the arc's memberships; both ids
// must match within one pair. The arc must not be null.
bool arcBelongsToFeature(const Algorithm::TopoArc* arc, int layerId, int featureId);

// Whether a layer id among the arc's memberships is greater than layerId.
// The arc must not be null.
bool arcHasLaterLayer(const Algorithm::TopoArc* arc, int layerId);

// Appends to output, after what it holds, the arcs of input (in order,
// null entries skipped) whose memberships all lie at or below layerId.
// output must be another list than input; it owns nothing.
void selectArcsUpToLayer(int layerId, const Algorithm::AlgorithmVectorT<Algorithm::TopoArc*>& input,
                         Algorithm::AlgorithmVectorT<Algorithm::TopoArc*>& output);

} // namespace OverlayOps
} // namespace Vel
