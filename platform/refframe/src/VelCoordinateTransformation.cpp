#include <RefFrame/VelCoordinateTransformation.h>

#include <RefFrame/VelSpatialReference.h>

#include "ProjContext.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Vel {
namespace RefFrame {

VelCoordinateTransformation* VelCreateCoordinateTransformation(const VelSpatialReference* source,
                                                               const VelSpatialReference* target)
{
    if (source == nullptr || target == nullptr || source->IsEmpty() || target->IsEmpty())
        return nullptr;
    std::lock_guard<std::mutex> lock(projLock());
    PJ_CONTEXT* context = projContext();
    PJ* operation = proj_create_crs_to_crs_from_pj(context, static_cast<PJ*>(source->nativeHandle()),
                                                   static_cast<PJ*>(target->nativeHandle()), nullptr,
                                                   nullptr);
    if (operation == nullptr)
        return nullptr;
    // EPSG:4326 and many others define latitude first; data has x first.
    PJ* normalised = proj_normalize_for_visualization(context, operation);
    proj_destroy(operation);
    if (normalised == nullptr)
        return nullptr;
    return new VelCoordinateTransformation(normalised);
}

void VelCoordinateTransformation::DestroyCT(VelCoordinateTransformation* transformation)
{
    delete transformation;
}

VelCoordinateTransformation::~VelCoordinateTransformation()
{
    std::lock_guard<std::mutex> lock(projLock());
    proj_destroy(static_cast<PJ*>(operation_));
}

bool VelCoordinateTransformation::Transform(int count, double* x, double* y, double* z)
{
    if (count == 0)
        return true;
    if (count < 0 || x == nullptr || y == nullptr)
        return false;
    const size_t n = static_cast<size_t>(count);
    // Work on copies so that a failure leaves the caller's points as they were.
    std::vector<double> xs(x, x + n), ys(y, y + n), zs;
    if (z != nullptr)
        zs.assign(z, z + n);
    {
        std::lock_guard<std::mutex> lock(projLock());
        PJ* operation = static_cast<PJ*>(operation_);
        proj_errno_reset(operation);
        size_t done = proj_trans_generic(operation, PJ_FWD, xs.data(), sizeof(double), n, ys.data(),
                                         sizeof(double), n, z != nullptr ? zs.data() : nullptr,
                                         sizeof(double), z != nullptr ? n : 0, nullptr, 0, 0);
        if (done != n)
            return false;
    }
    // PROJ marks a point it could not transform with HUGE_VAL.
    for (size_t i = 0; i < n; ++i) {
        if (!std::isfinite(xs[i]) || !std::isfinite(ys[i]) || (z != nullptr && !std::isfinite(zs[i])))
            return false;
    }
    std::copy(xs.begin(), xs.end(), x);
    std::copy(ys.begin(), ys.end(), y);
    if (z != nullptr)
        std::copy(zs.begin(), zs.end(), z);
    return true;
}

} // namespace RefFrame
} // namespace Vel
