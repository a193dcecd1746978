/*
 * Scales geometry coordinates to integer grid cells and appends the resulting paths, each with a
 * matching Z list, to a group. Lines and rings go through one shared conversion, and polygons are
 * assembled ring by ring from it. Results are built in local lists and handed over only once every
 * coordinate has fitted, which is how a failed call leaves the group as it was.
 */
#include "polygonset/PolygonPathConverter.h"

#include "geom/GridCut.h"

#include <algorithm>

#include <Geometries/Envelope.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>

namespace Vel {
namespace Algorithm {

using ClipperLib::cInt;
using ClipperLib::IntPoint;
using ClipperLib::Path;
using Geometries::Envelope;
using Geometries::LineString;
using Geometries::Polygon;

namespace {

// The cell of a value at a usable scale, within Clipper's range.
inline bool cellInRange(double value, double scale, cInt& cell)
{
    std::int64_t cut = 0;
    // The bound applies to both signs, and cell is written only when the value fits.
    if (!GridCut::cellAtScale(value, scale, cut) || cut > ClipperLib::hiRange || cut < -ClipperLib::hiRange)
        return false;
    cell = cut;
    return true;
}

} // namespace

bool PolygonPathConverter::toCell(double value, double scale, cInt& cell)
{
    // Checks the scale on every call, which suits single values; convert checks it once per line
    // instead.
    return GridCut::usableScale(scale) && cellInRange(value, scale, cell);
}

// On failure path and zs are left partly filled, so callers pass locals and discard them. An empty
// line succeeds with empty lists, whatever the scale.
bool PolygonPathConverter::convert(const LineString& line, const ZSource& z, Path& path,
    std::vector<int64_t>& zs) const
{
    const std::size_t count = line.getPointsCount();
    path.resize(count);
    zs.resize(count);
    // The scale is checked once for the line, each coordinate cut inline.
    if (count != 0 && !GridCut::usableScale(m_scale))
        return false;
    for (std::size_t k = 0; k < count; ++k) {
        const Geometries::Point& p = line.getPoint(k);
        if (!cellInRange(p.getX(), m_scale, path[k].X) || !cellInRange(p.getY(), m_scale, path[k].Y))
            return false;
        zs[k] = z.at(k);
    }
    return true;
}

bool PolygonPathConverter::appendLine(const LineString& line, const ZSource& z, PolygonPathGroup& group) const
{
    Path path;
    std::vector<int64_t> zs;
    if (!convert(line, z, path, zs))
        return false;
    group.append(std::move(path), std::move(zs));
    return true;
}

bool PolygonPathConverter::appendRing(const LineString& ring, bool hole, const ZSource& z,
    PolygonPathGroup& group) const
{
    Path path;
    std::vector<int64_t> zs;
    if (!convert(ring, z, path, zs))
        return false;
    const double area = ClipperLib::Area(path);
    // The area is that of the cut path, since cutting can flatten a thin ring. At zero area an
    // exterior stays as it is and a hole is reversed.
    if (hole ? area >= 0.0 : area < 0.0) {
        std::reverse(path.begin(), path.end());
        // Reversed along with the path, or each Z would end up on another vertex.
        std::reverse(zs.begin(), zs.end());
    }
    group.append(std::move(path), std::move(zs));
    return true;
}

bool PolygonPathConverter::appendPolygon(const Polygon& polygon, const ZSource& z, PolygonPathGroup& group) const
{
    const Geometries::LinearRing* exterior = polygon.getExteriorRing();
    if (!exterior)
        return true;
    // Collects the rings apart from the group, so a hole that fails after the exterior has been
    // converted leaves nothing behind.
    PolygonPathGroup converted;
    const std::size_t rings = 1 + polygon.getInteriorRingsCount();
    converted.paths.reserve(rings);
    converted.zs.reserve(rings);
    if (!appendRing(*exterior, false, z, converted))
        return false;
    for (std::uint64_t i = 0; i < polygon.getInteriorRingsCount(); ++i) {
        const Geometries::LinearRing* hole = polygon.getInteriorRing(i);
        if (hole && !appendRing(*hole, true, z, converted))
            return false;
    }
    if (group.paths.empty() && group.zs.empty()) {
        // Into an empty group the converted lists go as they are.
        group.paths.swap(converted.paths);
        // Only the two lists are exchanged; the group keeps its own closed flag.
        group.zs.swap(converted.zs);
        return true;
    }
    for (std::size_t i = 0; i < converted.paths.size(); ++i)
        group.append(std::move(converted.paths[i]), std::move(converted.zs[i]));
    return true;
}

bool PolygonPathConverter::appendEnvelope(const Envelope& envelope, int64_t z, PolygonPathGroup& group) const
{
    cInt minX, minY, maxX, maxY;
    // All four bounds are converted before anything is appended.
    if (!toCell(envelope.getMinX(), m_scale, minX) || !toCell(envelope.getMinY(), m_scale, minY)
        || !toCell(envelope.getMaxX(), m_scale, maxX) || !toCell(envelope.getMaxY(), m_scale, maxY))
        return false;
    Path path { IntPoint(minX, minY), IntPoint(maxX, minY), IntPoint(maxX, maxY), IntPoint(minX, maxY),
        IntPoint(minX, minY) };
    // Five entries, one for each vertex including the repeated first one that closes the ring.
    group.append(std::move(path), std::vector<int64_t>(5, z));
    return true;
}

}  // namespace Algorithm
}  // namespace Vel
