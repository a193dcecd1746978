/*
 * Creates, copies and frees points on the heap; whatever create() or clone() returns belongs to
 * the caller until destroy() deletes it and nulls the caller's own pointer, which makes repeating
 * the call on that variable harmless.
 */
#include <RefineKernel/PointAnalysis/ScatteredPoint.h>

namespace Vel {
namespace RefineKernel {

ScatteredPoint::ScatteredPoint(double x, double y, double prior, std::int32_t id, std::uint16_t layer)
    : x(x), y(y), prior(prior), id(id), layer(layer)
{
}

ScatteredPoint* ScatteredPoint::create(double x, double y, double prior, std::int32_t id, std::uint16_t layer)
{
    return new ScatteredPoint(x, y, prior, id, layer);
}

ScatteredPoint* ScatteredPoint::clone() const
{
    return new ScatteredPoint(*this);
}

void ScatteredPoint::destroy(ScatteredPoint*& point)
{
    delete point;
    point = nullptr;
}

} // namespace RefineKernel
} // namespace Vel
