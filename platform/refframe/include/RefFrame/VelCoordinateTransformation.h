#pragma once

namespace Vel {
namespace RefFrame {

class VelSpatialReference;
class VelCoordinateTransformation;

// A new transformation from source to target coordinates, or null when
// either reference is null or empty or PROJ knows no way between them.
// Released with VelCoordinateTransformation::DestroyCT.
VelCoordinateTransformation* VelCreateCoordinateTransformation(const VelSpatialReference* source,
                                                               const VelSpatialReference* target);

// Moves coordinates from one reference to another with PROJ's operation
// between them (the best one for each point's area where several apply),
// x and y in GIS order as VelSpatialReference describes.
class VelCoordinateTransformation {
public:
    static void DestroyCT(VelCoordinateTransformation* transformation);

    VelCoordinateTransformation(const VelCoordinateTransformation&) = delete;
    VelCoordinateTransformation& operator=(const VelCoordinateTransformation&) = delete;

    // Transforms count points in place (z may be null). All or nothing: when
    // any point cannot be transformed, every coordinate keeps its value and
    // the result is false.
    bool Transform(int count, double* x, double* y, double* z = nullptr);

private:
    friend VelCoordinateTransformation* VelCreateCoordinateTransformation(const VelSpatialReference*,
                                                                          const VelSpatialReference*);
    explicit VelCoordinateTransformation(void* operation) : operation_(operation) {}
    ~VelCoordinateTransformation();

    void* operation_; // PJ*, normalised to GIS axis order
};

} // namespace RefFrame
} // namespace Vel
