// Breaking source arcs where their width crosses a class limit.

#include <HydroKernel/Level/RiverLevelUniqueValue.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoUpdateInfo.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>

#include <algorithm>
#include <cstddef>
#include <vector>

namespace Vel {
namespace HydroKernel {

using Algorithm::GeometryAlgorithm;
using Algorithm::TopoArc;
using Geometries::GeometryFactory;
using Geometries::LineString;
using Geometries::Point;

Point RiverLevelUniqueValue::cacBreakPoint(const TopoArc* arc, double a, double b, double t) const
{
    double fraction = (t - a) / (b - a);
    if (m_isNonLinearofMainRiverGradient && !m_mainRiverInfo.empty() &&
        m_mainRiverInfo.count(std::make_pair(arc->getLayerID(), arc->getID())) != 0 && fraction * fraction > 0.0)
        fraction *= fraction;
    return GeometryAlgorithm::cacPointOnLineString(arc->getLineString(), fraction, 0.0);
}

void RiverLevelUniqueValue::forgetArc(TopoArc* arc)
{
    m_mapArcWidth.erase(arc);
    m_brokenArcs.erase(arc);
}

bool RiverLevelUniqueValue::breakArc()
{
    // Limits out of order would place the break points out of order along
    // the arc: refused like no limits, with nothing changed.
    if (m_uniqueValues.empty() || !uniqueValuesAscend())
        return false;
    if (m_topology == nullptr)
        return true;
    // A point computed on a slanted segment lies on it only up to rounding:
    // without a fuzzy tolerance the hit tests allow that much.
    const double tolerance = std::max(m_topology->getFuzzyTolerance(), GeometryAlgorithm::GeoALG_ZERO);
    TopoArcVector newArcs;
    DoubleVector newFrom;
    DoubleVector newTo;
    TopoArcVector removeArcs;
    const std::size_t count = std::min(m_srsArcs.size(), std::min(m_fromWidths.size(), m_toWidths.size()));
    for (std::size_t i = count; i-- > 0;) {
        TopoArc* arc = m_srsArcs[i];
        if (arc == nullptr)
            continue;
        const double a = m_fromWidths[i];
        const double b = m_toWidths[i];
        if (!(a < b))
            continue;
        if (!breakOneArc(arc, a, b, tolerance, newArcs, newFrom, newTo))
            continue;
        removeArcs.push_back(arc);
        m_srsArcs.erase(m_srsArcs.begin() + i);
        m_fromWidths.erase(m_fromWidths.begin() + i);
        m_toWidths.erase(m_toWidths.begin() + i);
    }
    if (removeArcs.empty() || newArcs.empty())
        return true;

    // The width map and the broken-arc set are ordered through their arcs:
    // the entries of the arcs about to be deleted go first.
    for (TopoArc* arc : removeArcs)
        forgetArc(arc);
    Algorithm::TopoUpdateInfo info = m_topology->updateRemoveArc(removeArcs, false);
    if (info.removedArcs != nullptr)
        for (TopoArc* arc : *info.removedArcs)
            if (arc != nullptr)
                forgetArc(arc);
    m_topology->updateArcPostProcess(info);

    for (TopoArc*& arc : newArcs)
        m_topology->addTopoArc(arc, true, -1, -1);
    for (std::size_t j = newArcs.size(); j-- > 0;) {
        if (newArcs[j] != nullptr)
            continue;
        newArcs.erase(newArcs.begin() + j);
        newFrom.erase(newFrom.begin() + j);
        newTo.erase(newTo.begin() + j);
    }
    for (std::size_t j = 0; j < newArcs.size(); ++j) {
        m_srsArcs.push_back(newArcs[j]);
        m_fromWidths.push_back(newFrom[j]);
        m_toWidths.push_back(newTo[j]);
        m_brokenArcs.insert(newArcs[j]);
    }
    return true;
}

bool RiverLevelUniqueValue::breakOneArc(TopoArc* arc, double a, double b, double tolerance,
                                        TopoArcVector& newArcs, DoubleVector& newFrom, DoubleVector& newTo)
{
    const LineString* line = arc->getLineString();
    if (line == nullptr || line->getPointsCount() < 2)
        return false;
    std::vector<double> limits;
    for (double t : m_uniqueValues)
        if (a < t && t < b)
            limits.push_back(t);
    if (limits.empty())
        return false;

    std::vector<Point> points;
    std::vector<int> segments;
    for (double t : limits) {
        const Point point = cacBreakPoint(arc, a, b, t);
        Point hit(0.0, 0.0);
        int segment = -1;
        if (!GeometryAlgorithm::hitOutline(line, point, tolerance, &hit, &segment, nullptr, false, false, true,
                                           GeometryAlgorithm::GeoALG_ZERO) ||
            segment < 0)
            return false;
        points.push_back(point);
        segments.push_back(segment);
    }

    LineString* scratch = GeometryFactory::createLineString();
    scratch->appendPoints(line->getPoints());
    // From the last break point to the first, so that the segment indices of
    // the earlier ones stay valid. A point on a vertex of the arc is not
    // inserted: the vertex serves.
    for (std::size_t k = points.size(); k-- > 0;) {
        if (GeometryAlgorithm::hitNode(line, points[k], tolerance, nullptr, nullptr, nullptr, false, false, true))
            continue;
        scratch->insert(static_cast<std::uint64_t>(segments[k] + 1), points[k]);
    }
    std::vector<std::size_t> vertices;
    for (const Point& point : points) {
        Point hit(0.0, 0.0);
        int vertex = -1;
        if (!GeometryAlgorithm::hitNode(scratch, point, tolerance, &hit, &vertex, nullptr, false, true, true) ||
            vertex < 0) {
            GeometryFactory::destoryGeometry(scratch);
            return false;
        }
        vertices.push_back(static_cast<std::size_t>(vertex));
    }
    std::vector<double> widths = limits;
    const std::size_t last = scratch->getPointsCount() - 1;
    if (vertices.front() == 0) {
        widths.front() = a;
    } else {
        vertices.insert(vertices.begin(), 0);
        widths.insert(widths.begin(), a);
    }
    if (vertices.back() == last) {
        widths.back() = b;
    } else {
        vertices.push_back(last);
        widths.push_back(b);
    }

    // Two break points on one vertex make a piece of no length: it is left
    // out, and the pieces on either side keep their own end widths.
    struct Piece {
        std::size_t first, second;
        double from, to;
    };
    std::vector<Piece> pieces;
    for (std::size_t j = 0; j + 1 < vertices.size(); ++j)
        if (vertices[j] < vertices[j + 1])
            pieces.push_back(Piece{vertices[j], vertices[j + 1], widths[j], widths[j + 1]});
    if (pieces.size() < 2) {
        GeometryFactory::destoryGeometry(scratch);
        return false;
    }
    for (const Piece& piece : pieces) {
        LineString* part = GeometryFactory::createLineString();
        for (std::size_t v = piece.first; v <= piece.second; ++v)
            part->appendPoint(scratch->getPoint(v));
        TopoArc* made = TopoArc::createArc(part, true);
        if (made == nullptr) {
            GeometryFactory::destoryGeometry(part);
            continue;
        }
        made->setProperty(arc, true, false);
        newArcs.push_back(made);
        newFrom.push_back(piece.from);
        newTo.push_back(piece.to);
    }
    GeometryFactory::destoryGeometry(scratch);
    return true;
}

} // namespace HydroKernel
} // namespace Vel
