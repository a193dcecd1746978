#pragma once

// Bend generalization and measures of a single line. A line is cut into
// bends, vertex ranges in which no inner vertex turns in the chosen sense,
// found as a binary tree: a range is split at its farthest vertex (from the
// line through the range's ends) that turns in the sense, until no such
// vertex is left; such a leaf range is a bend. A bend that is small by all of
// its base length, height, area and length ratio is removed with its inner
// vertices, and a run of adjacent small bends with the vertices they share.
//
// Every operation is static. A line passed in is not changed; a line
// returned is new and belongs to the caller (GeometryFactory::destoryGeometry).

#include <Algorithm/skeleton/BinaryTreeT.h>
#include <Geometries/LineString.h>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace Vel {
namespace IsolineKernel {

// Seven thresholds of bend removal; the unused slots keep the record's
// layout for callers that fill it by position.
struct GeneralizePara {
    double reserved1 = 0.0;
    // Distance between a removable bend's two end vertices.
    double maxBaseLength = 0.0;
    // Largest distance of an inner vertex from the bend's base line.
    double maxHeight = 0.0;
    double maxArea = 0.0;
    double reserved5 = 0.0;
    // Path length over base length.
    double maxLengthRatio = 0.0;
    double reserved7 = 0.0;
};

// One node of the bend tree: a range start..end split at split, or a bend
// (a leaf) whose split stays unset.
struct DouglasBendNodeInfo {
    static constexpr std::uint64_t kUnset = 4294967295ULL;
    bool isBend = false;
    std::uint64_t start = kUnset;
    std::uint64_t split = kUnset;
    std::uint64_t end = kUnset;
};

using DouglasBendTree = Algorithm::BinaryTreeT<DouglasBendNodeInfo>;

class LineStringGeneralize {
public:
    using Bend = std::pair<std::uint64_t, std::uint64_t>;

    LineStringGeneralize() = default;
    ~LineStringGeneralize() = default;
    LineStringGeneralize& operator=(const LineStringGeneralize&) = default;

    // One pass with the right-turn sense on the line, or on its reversed copy
    // when reverse; compression tolerance d3, scale value d2 (thresholds are
    // multiplied by d2 / 100, the area by its square). d1 is not read. Null
    // for a null line.
    static Geometries::LineString* generalizeCoastline(const Geometries::LineString* line, double d1, double d2,
                                                       const GeneralizePara& para, double d3, bool reverse);
    // A left-turn pass (tolerance d3, scale d2 / d1), then a right-turn pass
    // on its result (tolerance d2 / d1, scale d3). Null for a null line.
    static Geometries::LineString* generalizeCommonline(const Geometries::LineString* line, double d1, double d2,
                                                        const GeneralizePara& para, double d3);

    // ---- Measures (0 for a null line, fewer than two points or no length) ---
    // Sum of the turning angles at the inner vertices, radians.
    static double calLineStringAngle(const Geometries::LineString* line);
    static double calLineStringLength(const Geometries::LineString* line);
    // Turning angle per length; the double is not read.
    static double calLineStringCurveQuotiety(const Geometries::LineString* line, double unused);
    // Root mean square distance of the vertices from the line that repeated
    // pairwise averaging of the vertices ends with; the double is not read.
    static double calLineStringCurveDiff(const Geometries::LineString* line, double unused);
    // Turning angle times the smoothing deviation; the double is not read.
    static double calLineStringComplexity(const Geometries::LineString* line, double unused);

    // ---- Pieces of a pass ----------------------------------------------------
    // The bend tree of the line's vertices (sense false: left turns split,
    // true: right turns split), built with an explicit stack; empty for
    // fewer than two points.
    static std::unique_ptr<DouglasBendTree> buildBendTree(const Geometries::LineString* line, bool sense);
    // The bends of the tree in pre-order.
    static std::vector<Bend> getBends(const DouglasBendTree& tree);
    // The line without the vertices the selected bends remove (the pairs are
    // sorted first; see the class note).
    static Geometries::LineString* removeBends(const Geometries::LineString* line, std::vector<Bend> bends);
    // Whether the bend's base length, height, area and length ratio are each
    // at most the thresholds scaled by scale / 100 (area by its square).
    static bool isSmallBend(const Geometries::LineString* line, const Bend& bend, const GeneralizePara& para,
                            double scale);
    // Compress at tolerance, find the bends in the sense, remove the small
    // ones; null for a null line.
    static Geometries::LineString* removalPass(const Geometries::LineString* line, double tolerance, double scale,
                                               bool sense, const GeneralizePara& para);
};

} // namespace IsolineKernel
} // namespace Vel
