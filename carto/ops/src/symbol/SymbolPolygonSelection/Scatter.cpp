// The rework of a first symbol pattern that is too sparse for its polygon
// or bunched into a small part of it: the grid moved by two thirds of a
// symbol, then a denser grid thinned around the points kept.

#include <CartoOps/symbol/SymbolPolygonSelection.h>

#include <Algorithm/index/RTree.h>
#include <Geometries/Envelope.h>
#include <Geometries/Polygon.h>

namespace Vel {
namespace CartoKernel {

using Geometries::Envelope;
using Geometries::Point;
using Geometries::Polygon;

namespace {

typedef Algorithm::RTree<std::size_t, double, 2, double, 8, 4> SymbolScatterTree;

} // namespace

bool SymbolPolygonSelection::clustered(const Polygon* polygon, const PointList& points) const
{
    if (points.empty())
        return false;
    const double unit = 0.001 * m_scale;
    const double w = m_symbolWidth * unit;
    const double h = m_symbolHeight * unit;
    Envelope extent;
    for (const Point& point : points)
        extent.expandToInclude(point);
    // A single point stands for a whole cell, gaps included.
    if (points.size() == 1)
        extent.expandBy((w + m_separationWidth * unit) / 2, (h + m_separationHeight * unit) / 2);
    else
        extent.expandBy(w / 2, h / 2);
    const double whole = polygon->getEnvelope().getAera();
    if (!(whole > 0.0))
        return false;
    const double ratio = extent.getAera() / whole;
    return ratio > 0.0 && ratio < 0.5;
}

bool SymbolPolygonSelection::isScatter(const Polygon* polygon, PointList& points)
{
    if (polygon == nullptr || points.empty())
        return false;
    if (m_scatterScale < 0.0)
        return true;
    const double unit = 0.001 * m_scale;
    const double w = m_symbolWidth * unit;
    const double h = m_symbolHeight * unit;
    const double cell = (m_separationWidth * unit + w) * (m_separationHeight * unit + h);
    const double most = m_scatterScale * cell;
    const double area = polygon->getAera();
    const auto sparse = [&](const PointList& list) { return area / static_cast<double>(list.size()) > most; };
    if (sparse(points)) {
        const Envelope envelope = polygon->getEnvelope();
        points.clear();
        generatePoint(polygon, points, m_separationWidth, m_separationHeight, envelope.getMinX() + w * 2 / 3,
                      envelope.getMinY() + h * 2 / 3);
        if (points.empty() || sparse(points)) {
            points.clear();
            return false;
        }
    }
    if (clustered(polygon, points)) {
        PointList denser = points;
        generateScatterPoint(polygon, denser, 6, m_scatterScale1);
        if (denser.empty() || clustered(polygon, denser) || sparse(denser)) {
            denser = points;
            generateScatterPoint(polygon, denser, 8, m_scatterScale2);
        }
        if (!denser.empty())
            points = denser;
    }
    return true;
}

bool SymbolPolygonSelection::generateScatterPoint(const Polygon* polygon, PointList& points, double divisor,
                                                  double factor)
{
    PointList kept = points;
    points.clear();
    PointList denser;
    if (polygon == nullptr || divisor == 0.0
        || !generatePoint(polygon, denser, m_separationWidth / divisor, m_separationHeight / divisor, 0.0, 0.0))
        return false;
    SymbolScatterTree tree;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        const double at[2] = {kept[i].getX(), kept[i].getY()};
        tree.insertRect(at, at, i);
    }
    const double halfWidth = m_separationWidth * 0.001 * factor * m_scale;
    const double halfHeight = m_separationHeight * 0.001 * factor * m_scale;
    std::vector<std::size_t> hits;
    for (const Point& candidate : denser) {
        const double low[2] = {candidate.getX() - halfWidth, candidate.getY() - halfHeight};
        const double high[2] = {candidate.getX() + halfWidth, candidate.getY() + halfHeight};
        hits.clear();
        tree.searchRect(low, high, hits);
        if (!hits.empty())
            continue;
        const double at[2] = {candidate.getX(), candidate.getY()};
        tree.insertRect(at, at, kept.size());
        kept.push_back(candidate);
    }
    points = kept;
    return !points.empty();
}

} // namespace CartoKernel
} // namespace Vel
