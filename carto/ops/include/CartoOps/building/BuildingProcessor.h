#pragma once

// Building and polygon operators run straight over feature stores, without a
// topology: the buildings of a class merged into one right-angled outline,
// the polygons of classes merged across narrow gaps into one polygon, and
// outline simplification of building footprints for a target scale.
//
// The stores are borrowed. Failures return false and leave their reason in
// StoreCore::LastError. An empty FID list stands for every feature of the
// input and comes back holding all their FIDs.

#include <StoreCore/StoreCoreVectorT.h>

#include <vector>

namespace Vel {
namespace StoreCore {
class DataStore;
}

namespace CartoKernel {

// What one simplification run did with the features it read.
struct BuildingSimplifyCounts {
    // Features written, simplified or (see below) unchanged.
    long written = 0;
    // Features without a geometry, and those whose simplification failed
    // (every ring dropped, no length threshold): not written.
    long dropped = 0;
    // Features whose simplified outline crossed itself or was otherwise not
    // a valid polygon: written with their source outline instead.
    long keptSource = 0;
};

// What became of one class of a merge.
enum class ClassMergeOutcome {
    // No listed feature had a geometry: nothing to write.
    NoGeometry,
    Written,
    // Nothing polygonal came out, or the output refused the feature.
    Failed,
};

// The settings of the polygon merge across gaps (angles in radians).
struct PolygonClassMergeOptions {
    double densityScale = 0.0;
    // The widest gap bridged; 0 bridges every gap.
    double distanceFilterEpsilon = 0.0;
    double collinearAngleEpsilon = 0.0;
    double obtuseAngleEpsilon = 0.0;
    bool islandRemoved = false;
    bool rectlizeTriangle = false;
};

class BuildingProcessor {
public:
    // Merges the listed buildings (one class) into one right-angled outline
    // and writes it, with the attributes of the largest building (of equal
    // areas the later), as a new feature into output. Features without a
    // geometry are passed over; a class of one building is copied as it is.
    // Only the polygonal parts of the outline are written: a class whose
    // outline has none writes nothing and fails.
    static ClassMergeOutcome mergeBuildingClass(StoreCore::DataStore* input, const std::vector<int>& fids,
        double alphaScale, double shapeScale, StoreCore::DataStore* output);

    // Merges every polygon of every listed class across the narrow gaps
    // between them and writes the union of the merged polygons, with the
    // attributes of the largest polygon (of equal areas the later), as one
    // new feature into output. False, writing nothing, when no listed
    // feature has a geometry or nothing polygonal comes out.
    static bool mergePolygonClasses(StoreCore::DataStore* input, const std::vector<std::vector<int>>& classes,
        const PolygonClassMergeOptions& options, StoreCore::DataStore* output);

    // Squares and simplifies the listed building outlines and writes each
    // with all its attributes and its FID into result. The length threshold
    // is scale x lengthValue, or lengthValue itself for a scale of 0; a
    // length value that is not positive counts as 0.003. Rings below the
    // area threshold are dropped; the flags simplify holes, keep holes in
    // the output and straighten near-parallel edges. A simplified outline
    // that crosses itself is not written: the source outline goes in its
    // place. False, before anything is written, without both stores, for a
    // store without a connection, for a result that does not allow updates,
    // and when the input has no features; false too when the result refuses
    // a feature. counts, when given, receives what the run did.
    static bool processBuildingSimplify(StoreCore::DataStore* input, StoreCore::StoreCoreVectorT<int>& fids,
        StoreCore::DataStore* result, double scale, double lengthValue, double areaThreshold, bool holeSimplify,
        bool outputHole, bool regression, BuildingSimplifyCounts* counts = nullptr);
    // The same over every feature of the input.
    static bool processBuildingSimplify(StoreCore::DataStore* input, StoreCore::DataStore* result, double scale,
        double lengthValue, double areaThreshold, bool holeSimplify, bool outputHole, bool regression,
        BuildingSimplifyCounts* counts = nullptr);

    BuildingProcessor() = delete;
};

} // namespace CartoKernel
} // namespace Vel
