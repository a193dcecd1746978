#include <CartoOps/contour/VIPContourPoint.h>

#include <SeMesh/Triangulator.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <set>

namespace Vel {
namespace CartoKernel {

using Geometries::GeoVectorT;
using Geometries::Point;

namespace {

// The smallest cell of the point index: with an epsilon of 0 points are
// one only when equal, and a cell this small holds only neighbours.
constexpr double kVipMinimumCell = 1e-9;

} // namespace

VIPContourPoint* VIPContourPoint::create()
{
    return new (std::nothrow) VIPContourPoint();
}

void VIPContourPoint::destroy(VIPContourPoint*& vip)
{
    delete vip;
    vip = nullptr;
}

void VIPContourPoint::reset()
{
    m_points.clear();
    m_heights.clear();
    m_ids.clear();
    m_haveIds = false;
    m_cells.clear();
    m_cellSide = 0.0;
    m_resultPoints.clear();
    m_resultHeights.clear();
    m_resultIds.clear();
}

std::pair<long long, long long> VIPContourPoint::cellOf(double x, double y) const
{
    return {static_cast<long long>(std::floor(x / m_cellSide)), static_cast<long long>(std::floor(y / m_cellSide))};
}

bool VIPContourPoint::lookup(const Point& point, std::size_t& index) const
{
    if (m_cells.empty())
        return false;
    const double reach = 2.0 * std::max(m_epsilon, 0.0);
    const auto centre = cellOf(point.getX(), point.getY());
    bool found = false;
    // Without an epsilon only an equal point matches, and it lies in the
    // same cell.
    const long long span = reach > 0.0 ? 1 : 0;
    for (long long dx = -span; dx <= span; ++dx) {
        for (long long dy = -span; dy <= span; ++dy) {
            const auto cell = m_cells.find({centre.first + dx, centre.second + dy});
            if (cell == m_cells.end())
                continue;
            for (std::size_t candidate : cell->second) {
                const Point& other = m_points[candidate];
                if (std::fabs(other.getX() - point.getX()) <= reach && std::fabs(other.getY() - point.getY()) <= reach
                    && (!found || candidate < index)) {
                    index = candidate;
                    found = true;
                }
            }
        }
    }
    return found;
}

void VIPContourPoint::addPoints(const GeoVectorT<Point>& points, const GeoVectorT<double>& heights)
{
    std::vector<std::uint64_t> none;
    if (points.size() != heights.size())
        return;
    for (std::size_t i = 0; i < points.size(); ++i)
        none.push_back(0);
    addPoints(points, heights, none);
    m_haveIds = false;
}

void VIPContourPoint::addPoints(const GeoVectorT<Point>& points, const GeoVectorT<double>& heights,
    const std::vector<std::uint64_t>& ids)
{
    if (points.size() != heights.size() || points.size() != ids.size())
        return;
    if (m_cellSide == 0.0)
        m_cellSide = std::max(2.0 * m_epsilon, kVipMinimumCell);
    m_haveIds = true;
    for (std::size_t i = 0; i < points.size(); ++i) {
        std::size_t earlier = 0;
        if (lookup(points[i], earlier))
            continue;
        m_cells[cellOf(points[i].getX(), points[i].getY())].push_back(m_points.size());
        m_points.push_back(points[i]);
        m_heights.push_back(heights[i]);
        m_ids.push_back(ids[i]);
    }
}

bool VIPContourPoint::TriNormal(const Point& p1, const Point& p2, const Point& p3, double normal[3],
    double centroid[3], double& area) const
{
    std::size_t i1 = 0;
    std::size_t i2 = 0;
    std::size_t i3 = 0;
    if (!lookup(p1, i1) || !lookup(p2, i2) || !lookup(p3, i3))
        return false;
    const double h1 = m_heights[i1];
    const double h2 = m_heights[i2];
    const double h3 = m_heights[i3];
    const double u[3] = {p2.getX() - p1.getX(), p2.getY() - p1.getY(), h2 - h1};
    const double v[3] = {p3.getX() - p1.getX(), p3.getY() - p1.getY(), h3 - h1};
    const double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    if (!(length > 0.0))
        return false;
    area = length / 2.0;
    for (int k = 0; k < 3; ++k)
        normal[k] = n[k] / length;
    centroid[0] = (p1.getX() + p2.getX() + p3.getX()) / 3.0;
    centroid[1] = (p1.getY() + p2.getY() + p3.getY()) / 3.0;
    centroid[2] = (h1 + h2 + h3) / 3.0;
    return true;
}

bool VIPContourPoint::isVIP(const Point& point, const std::vector<Point>& corners) const
{
    std::size_t index = 0;
    if (!lookup(point, index))
        return false;
    double sumNormal[3] = {0, 0, 0};
    double sumCentroid[3] = {0, 0, 0};
    double sumArea = 0.0;
    for (std::size_t t = 0; t + 2 < corners.size(); t += 3) {
        double normal[3];
        double centroid[3];
        double area = 0.0;
        if (!TriNormal(corners[t], corners[t + 1], corners[t + 2], normal, centroid, area))
            continue;
        for (int k = 0; k < 3; ++k) {
            sumNormal[k] += area * normal[k];
            sumCentroid[k] += area * centroid[k];
        }
        sumArea += area;
    }
    if (!(sumArea > 0.0))
        return false;
    double n[3];
    double c[3];
    for (int k = 0; k < 3; ++k) {
        n[k] = sumNormal[k] / sumArea;
        c[k] = sumCentroid[k] / sumArea;
    }
    const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    if (!(length > 0.0))
        return false;
    const double p[3] = {point.getX(), point.getY(), m_heights[index]};
    double distance = 0.0;
    for (int k = 0; k < 3; ++k)
        distance += n[k] / length * (c[k] - p[k]);
    return std::fabs(distance) > m_deltaHeight;
}

bool VIPContourPoint::process()
{
    m_resultPoints.clear();
    m_resultHeights.clear();
    m_resultIds.clear();
    if (m_points.size() == 0 || m_heights.size() == 0)
        return false;
    const double tolerance = m_epsilon;
    SeMesh::VmDtManager manager;
    SeMesh::Triangulator triangulator(manager, tolerance);
    double minX = std::numeric_limits<double>::max();
    double minY = minX;
    double maxX = -minX;
    double maxY = -minX;
    for (const Point& point : m_points) {
        minX = std::min(minX, point.getX());
        minY = std::min(minY, point.getY());
        maxX = std::max(maxX, point.getX());
        maxY = std::max(maxY, point.getY());
    }
    // Points on one line give a rectangle without area: nothing to thin.
    if (!triangulator.startRectangle(minX, minY, maxX, maxY)) {
        for (std::size_t i = 0; i < m_points.size(); ++i) {
            m_resultPoints.push_back(m_points[i]);
            m_resultHeights.push_back(m_heights[i]);
            if (m_haveIds)
                m_resultIds.push_back(m_ids[i]);
        }
        return true;
    }
    for (const Point& point : m_points) {
        const SeMesh::Location at = triangulator.locate(point.getX(), point.getY());
        triangulator.insert(point.getX(), point.getY(), at);
    }
    std::set<std::size_t> removed;
    for (std::size_t i = 0; i < m_points.size(); ++i) {
        const SeMesh::Location at = triangulator.locate(m_points[i].getX(), m_points[i].getY());
        if (at.kind != SeMesh::Location::OnVertex)
            continue;
        std::vector<Point> corners;
        for (const auto& face : triangulator.facesAround(at.vertex))
            for (const SeMesh::VmVertex& corner : face) {
                double x = 0.0;
                double y = 0.0;
                manager.readCoordinates(corner, x, y);
                corners.emplace_back(x, y);
            }
        if (!isVIP(m_points[i], corners)) {
            removed.insert(i);
            triangulator.removeVertex(at.vertex);
        }
    }
    for (std::size_t i = 0; i < m_points.size(); ++i) {
        if (removed.count(i) != 0)
            continue;
        m_resultPoints.push_back(m_points[i]);
        m_resultHeights.push_back(m_heights[i]);
        if (m_haveIds)
            m_resultIds.push_back(m_ids[i]);
    }
    return true;
}

void VIPContourPoint::getFeaturePoints(GeoVectorT<Point>& points, GeoVectorT<double>& heights) const
{
    points = m_resultPoints;
    heights = m_resultHeights;
}

void VIPContourPoint::getFeaturePoints(GeoVectorT<Point>& points, GeoVectorT<double>& heights,
    std::vector<std::uint64_t>& ids) const
{
    getFeaturePoints(points, heights);
    ids = m_resultIds;
}

} // namespace CartoKernel
} // namespace Vel
