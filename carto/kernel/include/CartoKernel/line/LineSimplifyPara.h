#pragma once

// The parameters of the bend-test line simplification. Callers write the
// fields directly. method picks one bend test: 1 circle, 2 height, 4 base
// length, 8 height ratio, 16 area (exact values; a sum is no method). A
// value of exactly 0 in the chosen test's field switches the test off.

namespace Vel {
namespace CartoKernel {

class LineSimplifyPara {
public:
    LineSimplifyPara() = default;
    LineSimplifyPara(const LineSimplifyPara&) = default;
    LineSimplifyPara& operator=(const LineSimplifyPara&) = default;
    virtual ~LineSimplifyPara() = default;

    int method = 1;
    // Method 1: the square of the radius around the chord's midpoint
    // within which every interior vertex of a flat bend lies.
    double circleEpsilon = 0;
    // Method 2: the largest distance of an interior vertex from the chord line.
    double heightEpsilon = 0;
    // Method 4: the chord length.
    double baseLengthEpsilon = 0;
    // Method 8: the largest distance from the chord line over the chord length.
    double heightRatioEpsilon = 0;
    // Method 16: the area of the ring through the bend's vertices.
    double areaEpsilon = 0;
};

} // namespace CartoKernel
} // namespace Vel
