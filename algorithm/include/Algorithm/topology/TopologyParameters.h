#ifndef VEL_ALGORITHM_TOPOLOGYPARAMETERS_H
#define VEL_ALGORITHM_TOPOLOGYPARAMETERS_H

// The tolerances and switches that the building and cleaning steps of a
// Topology read, as one value: read once (from a mission, say), held by the
// caller and handed down whole to the topology and the polygon converter.
//
// The named step bits select the steps of Topology::dealNodeArcTopology;
// the switch bits of processType tune how the steps run.

#include <cstdint>

namespace Vel {
namespace Algorithm {

// ---- Steps of a build (Topology::dealNodeArcTopology) -----------------------

constexpr std::uint16_t kStepSelfIntersections = 0x1;
constexpr std::uint16_t kStepArcIntersections = 0x2;
constexpr std::uint16_t kStepRedundantVertices = 0x4;
constexpr std::uint16_t kStepNodeFitting = 0x8;
constexpr std::uint16_t kStepDuplicateArcs = 0x10;
constexpr std::uint16_t kStepPseudoNodes = 0x20;
constexpr std::uint16_t kStepLongDangles = 0x40;
constexpr std::uint16_t kStepShortDangles = 0x80;
constexpr std::uint16_t kStepFaces = 0x100;
constexpr std::uint16_t kStepSimpleNodes = 0x200;

// Intersections, vertices, node fitting and duplicates: the arcs meet only
// at nodes afterwards (pseudo nodes kept).
constexpr std::uint16_t kStepsPlanarArcs = kStepSelfIntersections | kStepArcIntersections | kStepRedundantVertices
    | kStepNodeFitting | kStepDuplicateArcs;
// The planar arcs with their pseudo nodes joined.
constexpr std::uint16_t kStepsArcCleanup = kStepsPlanarArcs | kStepPseudoNodes;
// The arc clean-up and both dangle steps.
constexpr std::uint16_t kStepsArcs = kStepsArcCleanup | kStepLongDangles | kStepShortDangles;
// Every step.
constexpr std::uint16_t kStepsAll = kStepsArcs | kStepFaces | kStepSimpleNodes;

// ---- Switches of processType ---------------------------------------------------

// The arc-arc step counts near misses within the fuzzy tolerance as hits.
constexpr std::uint64_t kSwitchArcsNearMiss = 0x1;
// The arc-arc step extends one segment of a pair instead of both.
constexpr std::uint64_t kSwitchArcsExtendOne = 0x2;
// The self-intersection step counts near misses as hits.
constexpr std::uint64_t kSwitchSelfNearMiss = 0x4;
// The self-intersection step extends one segment of a pair instead of both.
constexpr std::uint64_t kSwitchSelfExtendOne = 0x8;
// Node fitting joins nodes without testing their distance again.
constexpr std::uint64_t kSwitchFitWithoutDistanceTest = 0x10;
constexpr std::uint64_t kSwitchesAll = kSwitchArcsNearMiss | kSwitchArcsExtendOne | kSwitchSelfNearMiss
    | kSwitchSelfExtendOne | kSwitchFitWithoutDistanceTest;

struct TopologyParameters {
    // Vertices and nodes closer than this are one.
    double fuzzyTolerance = 0.0;
    // Slack added to distance tests of the exact steps.
    double intersectionEpsilon = 1e-10;
    // The near-miss distance of the self-intersection step; 0 uses the
    // fuzzy tolerance.
    double selfIntersectionTolerance = 0.0;
    double redundancyVertexTolerance = 0.0;
    double duplicateArcTolerance = 0.0;
    double shortDangleArcTolerance = 0.0;
    double longDangleArcTolerance = 0.0;
    // What must agree for two arcs to be joined at a pseudo node: 0x1 the
    // layer, 0x2 the name, 0x4 the feature, 0x10 the attribute; 0x8 joins
    // only arcs shared by the same features.
    unsigned char linkArcStyle = 3;
    bool memoryLinkFIDs = false;
    bool mainIDNormalize = false;
    bool writeLog = false;
    bool splitArcCheckDuplicate = false;
    // The kSwitch bits.
    std::uint64_t processType = kSwitchesAll;
    // Decimal digits coordinates are cut to; negative: no cut.
    int precision = -1;
};

} // namespace Algorithm
} // namespace Vel

#endif
