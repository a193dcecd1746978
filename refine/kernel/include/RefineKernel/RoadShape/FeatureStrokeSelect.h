#ifndef VEL_REFINEKERNEL_FEATURESTROKESELECT_H
#define VEL_REFINEKERNEL_FEATURESTROKESELECT_H

// Thins a line network (roads or other line features) held in a planar
// topology, in place, in three phases, each ended by one incremental
// removal (no joining at the pseudo nodes it leaves, no name repair):
// 1. within each source feature, the parts that carry another name than
//    the rest of the feature and whose ends all lie on that rest (side
//    parts that leave the feature and rejoin it); an arc the feature shares
//    with another feature is part of that rest, never a side part;
// 2. named strokes of one feature at most linkArcLength long;
// 3. named strokes of several features at most linkArcLength long.
// A stroke is the arcs of one name ID in one layer; an arc without a name
// is no stroke, and a stroke with a line branching off its interior stays.
//
// It shares the back-shape processor's frame (parameters, setters,
// getters, reset); of the parameters only linkArcLength is read, and the
// restricting layers are accepted but not consulted.
//
// Calling order: create, the setters, addRestrictLayerID for each
// restricting layer, setLineTopology, process; then read the topology,
// reset, destroy.

#include <RefineKernel/RoadShape/RoadBackShapeFrame.h>

#include <Algorithm/geom/AlgorithmVectorT.h>

#include <utility>

namespace Vel {
namespace RefineKernel {

class FeatureStrokeSelect : public RoadBackShapeFrame {
public:
    FeatureStrokeSelect() = default;
    ~FeatureStrokeSelect() = default;

    static FeatureStrokeSelect* create();
    // Deletes the selection and nulls the pointer; null is ignored.
    static void destroy(FeatureStrokeSelect*& select);

    // The three phases; false only without a topology (nothing is touched
    // then).
    bool process();
    // Adds to selection the side parts of one feature's arcs: grouped by
    // name ID (no name a group of its own), each group of at least two end
    // nodes that all lie on the feature's other arcs. A feature of one
    // group adds nothing. False for an empty list.
    bool cacPrimaryAndSecondary(const Algorithm::AlgorithmVectorT<Algorithm::TopoArc*>& arcs,
                                RoadArcSet& selection) const;
    // Whether the arcs come from more than one source feature (layer and
    // feature ID); false for an empty list.
    bool isMutiFeatureStroke(const Algorithm::AlgorithmVectorT<Algorithm::TopoArc*>& arcs) const;
    // Whether removing the arcs leaves no arc dangling from a three-way node
    // inside them.
    bool isPreserveTopology(const Algorithm::AlgorithmVectorT<Algorithm::TopoArc*>& arcs) const;
    // Takes the arcs out of the arc index and removes them from the topology
    // in one update; nothing for an empty set.
    void updateTopology(const RoadArcSet& arcs);

private:
    // A source feature: (layer ID, feature ID).
    typedef std::pair<int, int> FeatureKey;

    // cacPrimaryAndSecondary over the arcs of the feature: its arcs that
    // come from another feature (shared with it) are part of its rest and
    // never a side part. Without a feature every arc is its own.
    bool selectSideParts(const Algorithm::AlgorithmVectorT<Algorithm::TopoArc*>& arcs, const FeatureKey* feature,
                         RoadArcSet& selection) const;
    // Refills the arc index from the topology, one entity per source
    // feature (with the features that share its arcs).
    void refillArcFilterByFeature();
    // Phases 2 and 3: the short strokes of one feature (multiFeature false)
    // or of several.
    void selectShortStrokes(bool multiFeature, RoadArcSet& selection) const;
};

} // namespace RefineKernel
} // namespace Vel

#endif
