/*
 * Creates, copies and frees heap labels, and derives the box that the conflict tests compare from
 * a label's centre and size.
 */
#include <RefineKernel/PointAnalysis/PointLable.h>

namespace Vel {
namespace RefineKernel {

PointLable::PointLable(double x, double y, double prior, std::int32_t id, std::uint16_t layer, double width,
                       double height, bool visible, double removeRadius, std::uint64_t tag)
    : x(x), y(y), prior(prior), id(id), layer(layer), width(width), height(height), visible(visible),
      removeRadius(removeRadius), tag(tag)
{
}

PointLable* PointLable::create(double x, double y, double prior, std::int32_t id, std::uint16_t layer,
                               double width, double height, bool visible, double removeRadius, std::uint64_t tag)
{
    return new PointLable(x, y, prior, id, layer, width, height, visible, removeRadius, tag);
}

PointLable* PointLable::clone() const
{
    return new PointLable(*this);
}

// The caller's pointer is cleared, so a second call deletes null, which does nothing.
void PointLable::destroy(PointLable*& lable)
{
    delete lable;
    lable = nullptr;
}

// The position is the centre of the box: a label at (10, 5), 4 wide and 2 high, covers x 8 to 12
// and y 4 to 6.
Geometries::Envelope getLableEnvelope(const PointLable& lable)
{
    const double halfWidth = lable.width / 2.0;
    const double halfHeight = lable.height / 2.0;
    return Geometries::Envelope(lable.x - halfWidth, lable.y - halfHeight, lable.x + halfWidth,
                                lable.y + halfHeight);
}

} // namespace RefineKernel
} // namespace Vel
