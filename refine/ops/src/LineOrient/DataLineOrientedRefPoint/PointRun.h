#pragma once

// What one run of a point method holds while it walks a source layer.

#include <RefineOps/LineOrient/DataLineOrientedRefPoint.h>

#include <StoreCore/Enumerations.h>

namespace Vel {
namespace RefineOps {

struct DataLineOrientedRefPoint::PointRun {
    StoreCore::DataStore* reference = nullptr;
    int heightField = -1;
    // How far a nearest point may lie from its line and still be on it.
    double pointTolerance = 0.001;
    KernelPtr<CartoKernel::GeometryUtilBufferNormalize> buffer;
    KernelPtr<CartoKernel::TriangleGenerate> triangulator;
    // The result layer being written and its output height field.
    StoreCore::DataStore* result = nullptr;
    int outputField = -1;
    StoreCore::DataType outputType = StoreCore::DataType_String;
};

// The height a reference feature holds; NaN for none.
double lineOrientHeightOf(const StoreCore::Feature& feature, int field);
// The search area around a geometry: buffered by the distance when that is
// above 0, else a copy. The caller releases it.
Geometries::Geometry* lineOrientArea(CartoKernel::GeometryUtilBufferNormalize* buffer,
                                     const Geometries::Geometry* geometry, double distance);
// A copy of the feature for the run's result layer with the geometry
// (taken over).
StoreCore::Feature* lineOrientCopy(DataLineOrientedRefPoint::PointRun& run, const StoreCore::Feature& feature,
                                   Geometries::Geometry* geometry);
// Stores the value in the output field in that field's type.
void lineOrientSetValue(DataLineOrientedRefPoint::PointRun& run, StoreCore::Feature& copy, double value);
// Releases fetched features.
void lineOrientRelease(StoreCore::StoreCoreVectorT<StoreCore::Feature*>& features);

} // namespace RefineOps
} // namespace Vel
