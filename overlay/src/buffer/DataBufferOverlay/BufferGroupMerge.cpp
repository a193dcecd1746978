/*
 * Turns single-part geometries into symbol areas and merges lists of such areas by offsetting and
 * uniting. The factor from symbolScale feeds storeSizes, whose half sizes drive appendPartAreas;
 * the resulting lists can then go through expandTogether or mergeBufferGeos. No state is held
 * here, but the aggregate passed to mergeBufferGeos carries its own settings and working list.
 * Ownership of areas moves along with the lists: both merge steps leave their input list empty.
 */
#include "BufferGroupMerge.h"

#include <Algorithm/polygonset/PolygonSetOperator.h>
#include <CartoKernel/aggregate/AggregateGeos.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>

#include <cmath>
#include <cstdlib>

namespace Vel {
namespace OverlayOps {

using Geometries::Geometry;
using Geometries::GeometryFactory;

namespace {

constexpr int kJoinSquare = 0;
constexpr int kJoinMitre = 1;
constexpr int kEndClosedPolygon = 0;
constexpr int kEndOpenButt = 2;

void appendOffset(const Geometry* geometry, double delta, int joinType, int endType,
                  BufferGroupMerge::GeometryList& out)
{
    Geometry* offset = Algorithm::PolygonSetOperator::offsetGeometry(geometry, delta, joinType, endType, true);
    // A null offset is dropped silently, so the output can hold fewer areas than went in.
    if (offset)
        out.push_back(offset);
}

} // namespace

double BufferGroupMerge::symbolScale(double groupDistance, double bufferDis)
{
    // Equal distances and a zero divisor both mean unscaled. A group distance of 30 against a
    // buffer distance of 20 gives 1.5.
    if (groupDistance == bufferDis || bufferDis == 0.0)
        return 1.0;
    return groupDistance / bufferDis;
}

BufferGroupMerge::SymbolSizes BufferGroupMerge::storeSizes(Geometries::GeometryType type,
                                                          const SizeSettings& settings, const LayerEntries& layer,
                                                          double distance, bool perFeature, double scale,
                                                          double& expansion)
{
    const bool pointLayer = type == Geometries::GeometryType_Point || type == Geometries::GeometryType_MultiPoint;
    const bool lineLayer =
        type == Geometries::GeometryType_LineString || type == Geometries::GeometryType_MultiLineString;
    double width = settings.pointWidth;
    double height = settings.pointHeight;
    // One missing side replaces both: a width of 4 with a height of 0 at distance 10 becomes 10 by
    // 10, not 4 by 10.
    if (width == 0.0 || height == 0.0)
        width = height = distance;
    // A layer's own entry is taken as it stands, even when it is 0; the fallback to the distance
    // has already been applied and is not repeated.
    if (pointLayer && layer.hasPointSize) {
        width = layer.pointWidth;
        height = layer.pointHeight;
    }
    double line = settings.lineWidth != 0.0 ? settings.lineWidth : distance;
    if (lineLayer && layer.hasLineWidth)
        line = layer.lineWidth;
    expansion = perFeature ? distance : 0.0;
    // The store's own distance counts even when perFeature is off.
    if (layer.hasBufferDis)
        expansion = layer.bufferDis;
    // Widths are halved because they are later used as offsets to either side of a centre or line;
    // expansion is already a one-sided distance. With distance 10, no line width set, perFeature
    // on and scale 1.5, lineHalfWidth is 7.5 and expansion 15.
    SymbolSizes sizes{width / 2.0, height / 2.0, line / 2.0, settings.polygonLineWidth / 2.0};
    if (scale != 1.0) {
        sizes.halfWidth *= scale;
        sizes.halfHeight *= scale;
        sizes.lineHalfWidth *= scale;
        sizes.polygonHalfWidth *= scale;
        expansion *= scale;
    }
    return sizes;
}

double BufferGroupMerge::rotationRadians(const char* text, bool& hasAngle)
{
    hasAngle = false;
    if (!text || !*text)
        return 0.0;
    char* end = nullptr;
    const double degrees = std::strtod(text, &end);
    // Text without a leading number is refused, as are "inf" and "nan", which strtod accepts.
    // Trailing text is ignored, so "45 deg" reads as 45. A valid "0" also returns 0, and only
    // hasAngle tells it from a failure.
    if (end == text || !std::isfinite(degrees))
        return 0.0;
    hasAngle = true;
    return degrees * M_PI / 180.0;
}

// The part stays the caller's; whatever is appended is a new geometry. Multi-part kinds fall to
// the default and add nothing, so they must be split beforehand.
void BufferGroupMerge::appendPartAreas(const Geometry* part, const SymbolSizes& sizes, bool rotate, double angle,
                                       bool antiClockwise, GeometryList& areas)
{
    if (!part)
        return;
    switch (part->getGeometryType()) {
    case Geometries::GeometryType_Point: {
        const auto* point = static_cast<const Geometries::Point*>(part);
        const double cx = point->getX();
        const double cy = point->getY();
        const double a = rotate ? (antiClockwise ? angle : -angle) : 0.0;
        const double c = std::cos(a);
        const double s = std::sin(a);
        // The fifth corner repeats the first to close the ring.
        const double corners[5][2] = {{-sizes.halfWidth, -sizes.halfHeight},
                                      {sizes.halfWidth, -sizes.halfHeight},
                                      {sizes.halfWidth, sizes.halfHeight},
                                      {-sizes.halfWidth, sizes.halfHeight},
                                      {-sizes.halfWidth, -sizes.halfHeight}};
        Geometries::LinearRing* ring = GeometryFactory::createLinearRing();
        // Each corner is turned about the origin and then moved to the point. With half sizes 2
        // and 1 and a quarter turn anticlockwise, corner (2, -1) lands at (cx + 1, cy + 2).
        for (const auto& corner : corners)
            ring->appendPoint(cx + corner[0] * c - corner[1] * s, cy + corner[0] * s + corner[1] * c);
        areas.push_back(GeometryFactory::createPolygon(ring, true));
        break;
    }
    case Geometries::GeometryType_LineString:
        appendOffset(part, sizes.lineHalfWidth, kJoinSquare, kEndOpenButt, areas);
        break;
    case Geometries::GeometryType_Polygon:
        if (sizes.polygonHalfWidth != 0.0)
            appendOffset(part, sizes.polygonHalfWidth, kJoinMitre, kEndClosedPolygon, areas);
        else
            areas.push_back(part->clone());
        break;
    default:
        break;
    }
}

void BufferGroupMerge::expandTogether(GeometryList& areas, double distance, GeometryList& out)
{
    if (distance == 0.0) {
        // The same pointers move to out, so they must not be released here.
        for (Geometry* area : areas)
            out.push_back(area);
        areas.clear();
        return;
    }
    for (Geometry* area : areas) {
        // Each area is offset on its own and nothing is united, so the results may overlap.
        appendOffset(area, distance, kJoinMitre, kEndClosedPolygon, out);
        GeometryFactory::destoryGeometry(area);
    }
    areas.clear();
}

void BufferGroupMerge::mergeBufferGeos(CartoKernel::AggregateGeos& aggregate, GeometryList& areas, GeometryList& out,
                                       double factor, double distance, unsigned char mode, double shrinkDis)
{
    if (areas.empty())
        return;
    const bool offsets = distance != 0.0;
    // Without the unite flag and with no distance, even the expand and shrink flags have nothing
    // to do.
    if (!(mode & 2) && !offsets) {
        // No step left to run: the areas themselves are the result.
        for (Geometry* area : areas)
            out.push_back(area);
        areas.clear();
        return;
    }
    // The aggregate is reused between calls, so whatever an earlier run left is dropped before the
    // new areas go in.
    aggregate.reset();
    for (Geometry* area : areas)
        aggregate.addGeometry(area, true);
    areas.clear();
    if (factor == 0.0 && mode == 7 && offsets) {
        aggregate.expandShrink();
    } else {
        // The argument of expand is a multiple of the aggregate's configured distance; distance
        // itself serves here only as a test and a divisor, so the caller must keep the two in
        // agreement.
        if ((mode & 1) && offsets)
            aggregate.expand(1.0);
        if (mode & 2)
            aggregate.merge();
        if ((mode & 4) && offsets) {
            const double ratio = shrinkDis / distance;
            // The minus sign turns expansion into shrinking. A shrinkDis of 5 at distance 10 gives
            // -0.5, while a shrinkDis of 0 gives -1, undoing the full expansion distance.
            aggregate.expand(ratio > 0.0 ? -ratio : -1.0);
        }
    }
    GeometryList& result = aggregate.getResult();
    for (Geometry* merged : result)
        out.push_back(merged);
    // The merged areas now belong to out, so the aggregate must not keep pointers to them.
    result.clear();
}

} // namespace OverlayOps
} // namespace Vel
