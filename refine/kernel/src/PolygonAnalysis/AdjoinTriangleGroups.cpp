// Triangle groups shared by the adjoining-area recognisers.

#include "AdjoinTriangleGroups.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Algorithm/triangulate/TriTopoArc.h>
#include <Algorithm/triangulate/TriTopoNode.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>
#include <CartoKernel/triangle/TriangleGenerate.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>
#include <GeosBridge/GeometryAlgo.h>
#include <Mathematics/MathT.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numeric>

namespace Vel {
namespace RefineKernel {
namespace AdjoinTriangleGroups {

using Algorithm::GeometryAlgorithm;
using Algorithm::TriTopoArc;
using Algorithm::TriTopoNode;
using Algorithm::TriTopoPolygon;
using Geometries::Point;

const double kTrueBridgeMaxAngle = Mathematics::MathT<double>::PI_HALF * 10.0 / 9.0;
const double kPromotionMaxAngle = Mathematics::MathT<double>::PI_HALF * 12.0 / 9.0;
const double kWideningMaxAngle = Mathematics::MathT<double>::PI_HALF * 14.5 / 9.0;

namespace {

// A gap counts while its mean height stays within this many buffer widths;
// a touching group with an edge longer than the second share is a wide
// opening, not part of the gap.
constexpr double kHeightShare = 1.5;
constexpr double kLongEdgeShare = 2.0;
// The share of the true-edge set a rest group must touch to be promoted.
constexpr std::size_t kTouchingEdges = 2;
constexpr char kThreeSources = 3;
// The densification step as a share of W when none is set.
constexpr double kDefaultDensityShare = 0.25;
// The type bits the build gives the flat slivers it unflags.
constexpr unsigned char kFlatTypeBits = 2;
// Type bit of a triangle edge on a source boundary.
constexpr unsigned char kBoundaryEdge = 0x1;

std::size_t findRoot(std::vector<std::size_t>& parents, std::size_t i)
{
    while (parents[i] != i) {
        parents[i] = parents[parents[i]];
        i = parents[i];
    }
    return i;
}

bool allThreeSource(const TriangleGroup& group)
{
    for (const TriTopoPolygon* triangle : group)
        if (triangle->getNodeAttributeSize() != kThreeSources)
            return false;
    return !group.empty();
}

} // namespace

double cacTriangleMinAngle(const TriTopoPolygon* triangle)
{
    if (triangle == nullptr || triangle->getNodesSize() < 3)
        return -1;
    const Point* corners[3] = {&triangle->getNode(0)->getPoint(), &triangle->getNode(1)->getPoint(),
                               &triangle->getNode(2)->getPoint()};
    // The edge opposite corner i joins the other two; the smallest angle
    // faces the shortest of them.
    std::size_t apex = 0;
    double shortest = -1;
    for (std::size_t i = 0; i < 3; ++i) {
        const double length = Point::Distance(*corners[(i + 1) % 3], *corners[(i + 2) % 3], false);
        if (shortest < 0 || length < shortest) {
            shortest = length;
            apex = i;
        }
    }
    const Point& a = *corners[apex];
    const Point& b = *corners[(apex + 1) % 3];
    const Point& c = *corners[(apex + 2) % 3];
    const double ux = b.getX() - a.getX();
    const double uy = b.getY() - a.getY();
    const double vx = c.getX() - a.getX();
    const double vy = c.getY() - a.getY();
    // atan2 of cross and dot keeps the small angles of slivers exact, where
    // acos of the cosine loses them.
    return std::atan2(std::fabs(ux * vy - uy * vx), ux * vx + uy * vy);
}

bool findBaseEdge(TriTopoPolygon* triangle, BaseEdge& base)
{
    base = BaseEdge();
    if (triangle == nullptr)
        return false;
    for (unsigned long long i = 0; i < triangle->getArcsSize(); ++i) {
        TriTopoArc* edge = triangle->getArc(i);
        if (edge == nullptr || edge->getStartNode() == nullptr || edge->getEndNode() == nullptr)
            continue;
        if (edge->getStartNode()->getAttribute() != edge->getEndNode()->getAttribute())
            continue;
        TriTopoNode* apex = triangle->getNodeNotOnArc(edge);
        if (apex == nullptr)
            return false;
        base.edge = edge;
        base.apex = apex;
        return true;
    }
    return false;
}

double cacHeight(const BaseEdge& base)
{
    return GeometryAlgorithm::cacPtDistToLine(base.edge->getStartNode()->getPoint(),
                                              base.edge->getEndNode()->getPoint(), base.apex->getPoint(), true,
                                              true, GeometryAlgorithm::GeoALG_ZERO);
}

double cacSquaredHeight(const BaseEdge& base)
{
    return GeometryAlgorithm::cacPtDistToLine(base.edge->getStartNode()->getPoint(),
                                              base.edge->getEndNode()->getPoint(), base.apex->getPoint(), true,
                                              false, GeometryAlgorithm::GeoALG_ZERO);
}

double cacMidLineLength(const BaseEdge& base)
{
    const Point& apex = base.apex->getPoint();
    const Point first = GeometryAlgorithm::cacPointOnLine(apex, base.edge->getStartNode()->getPoint(), 0.5);
    const Point second = GeometryAlgorithm::cacPointOnLine(apex, base.edge->getEndNode()->getPoint(), 0.5);
    return Point::Distance(first, second, true);
}

std::vector<TriangleGroup> groupAdjacentTriangles(const TriangleSet& triangles)
{
    const std::vector<TriTopoPolygon*> members(triangles.begin(), triangles.end());
    std::vector<std::size_t> parents(members.size());
    std::iota(parents.begin(), parents.end(), std::size_t(0));
    for (std::size_t i = 0; i < members.size(); ++i) {
        const TriTopoPolygon* triangle = members[i];
        for (unsigned long long k = 0; k < triangle->getFlagedNeighborPolygonSize(true); ++k) {
            TriTopoPolygon* neighbour = triangle->getFlagedNeighborPolygon(k, true);
            if (neighbour == nullptr)
                continue;
            const auto found = std::lower_bound(members.begin(), members.end(), neighbour, triangles.key_comp());
            if (found == members.end() || *found != neighbour)
                continue;
            const std::size_t j = static_cast<std::size_t>(found - members.begin());
            const std::size_t a = findRoot(parents, i);
            const std::size_t b = findRoot(parents, j);
            // The smaller position stays the root, so that a group is
            // named by its first triangle in set order.
            if (a < b)
                parents[b] = a;
            else if (b < a)
                parents[a] = b;
        }
    }
    std::vector<TriangleGroup> groups;
    std::vector<std::size_t> groupOfRoot(members.size(), members.size());
    for (std::size_t i = 0; i < members.size(); ++i) {
        const std::size_t root = findRoot(parents, i);
        if (groupOfRoot[root] == members.size()) {
            groupOfRoot[root] = groups.size();
            groups.emplace_back();
        }
        groups[groupOfRoot[root]].push_back(members[i]);
    }
    return groups;
}

double cacGroupWidth(const TriangleGroup& group, const BaseMap& bases, std::vector<double>& heights,
                     double& lengthSum, bool addLength, double maxAngle)
{
    heights.clear();
    for (TriTopoPolygon* triangle : group) {
        const auto found = bases.find(triangle);
        if (found == bases.end())
            continue;
        if (maxAngle > 0 && triangle->getMaxAngle() > maxAngle)
            continue;
        heights.push_back(cacHeight(found->second));
        if (addLength)
            lengthSum += cacMidLineLength(found->second);
    }
    if (heights.empty())
        return 0;
    return std::accumulate(heights.begin(), heights.end(), 0.0) / static_cast<double>(heights.size());
}

bool hasLongArc(const TriangleGroup& group, double limit, bool skipThreeSource)
{
    for (const TriTopoPolygon* triangle : group) {
        if (skipThreeSource && triangle->getNodeAttributeSize() == kThreeSources)
            continue;
        for (unsigned long long i = 0; i < triangle->getArcsSize(); ++i) {
            const TriTopoArc* edge = triangle->getArc(i);
            if (edge != nullptr && edge->getArcLength() > limit)
                return true;
        }
    }
    return false;
}

void promoteTouchingGroups(const TriangleSet& bridges, const EdgeSet& trueEdges, double maxBufferWidth,
                           bool threeSource, TriangleSet& trueBridges, BaseMap& bases)
{
    TriangleSet rest(bridges.key_comp());
    for (TriTopoPolygon* triangle : bridges)
        if (trueBridges.count(triangle) == 0)
            rest.insert(triangle);

    std::vector<TriangleGroup> touching;
    for (TriangleGroup& group : groupAdjacentTriangles(rest)) {
        EdgeSet edges;
        for (const TriTopoPolygon* triangle : group)
            for (unsigned long long i = 0; i < triangle->getArcsSize(); ++i)
                if (triangle->getArc(i) != nullptr)
                    edges.insert(triangle->getArc(i));
        std::size_t shared = 0;
        for (const TriTopoArc* edge : edges)
            shared += trueEdges.count(edge);
        if (shared < kTouchingEdges)
            continue;
        for (TriTopoPolygon* triangle : group) {
            BaseEdge base;
            if (findBaseEdge(triangle, base))
                bases[triangle] = base;
        }
        touching.push_back(std::move(group));
    }

    std::vector<double> heights;
    for (const TriangleGroup& group : touching) {
        double unusedLength = 0;
        double width = cacGroupWidth(group, bases, heights, unusedLength, false, kPromotionMaxAngle);
        bool skipLongEdges = false;
        if (threeSource) {
            // A group of three-source triangles only stands between three
            // sources that all face each other: no height, width 0.
            if (heights.empty() && allThreeSource(group)) {
                heights.assign(group.size(), 0.0);
                width = 0;
            }
            skipLongEdges = !heights.empty() && width == 0;
        }
        if (!(width <= kHeightShare * maxBufferWidth))
            continue;
        if (!skipLongEdges && hasLongArc(group, kLongEdgeShare * maxBufferWidth, threeSource))
            continue;
        trueBridges.insert(group.begin(), group.end());
    }
}

void regroupTrueBridges(double maxBufferWidth, const BaseMap& bases, TriangleSet& trueBridges, double& width,
                        double& length)
{
    const std::vector<TriangleGroup> groups = groupAdjacentTriangles(trueBridges);
    trueBridges.clear();
    width = 0;
    std::size_t count = 0;
    double total = 0;
    std::vector<double> heights;
    for (const TriangleGroup& group : groups) {
        double groupLength = 0;
        const double groupWidth = cacGroupWidth(group, bases, heights, groupLength, true, 0);
        if (!(groupWidth <= kHeightShare * maxBufferWidth))
            continue;
        length += groupLength;
        trueBridges.insert(group.begin(), group.end());
        count += heights.size();
        total += static_cast<double>(heights.size()) * groupWidth;
    }
    if (count > 0)
        width = total / static_cast<double>(count);
}

void prepareGenerator(CartoKernel::TriangleGenerate& generator, double densityThreshold, double maxBufferWidth)
{
    generator.reset();
    const double density = densityThreshold > 0 ? densityThreshold : maxBufferWidth * kDefaultDensityShare;
    // A negative scale makes the threshold itself the densification step.
    generator.setDensityScale(-1);
    generator.setDensityThreshold(density);
    generator.setFlagInGeosSeedMethod(true);
}

bool buildGenerator(CartoKernel::TriangleGenerate& generator, CartoKernel::TriangleOrder& order)
{
    generator.buildDelaunayTopo(true, false, false, kFlatTypeBits, true, true);
    const Algorithm::DelaunayTopology* topology = generator.getDelaunayTopology();
    if (topology == nullptr)
        return false;
    order.assign(topology->getTriTopoPolygons());
    return true;
}

bool isTrueBridge(const TriTopoPolygon* triangle, const BaseEdge& base, double maxBufferWidth)
{
    const double limit = kHeightShare * maxBufferWidth;
    return !(triangle->getMaxAngle() > kTrueBridgeMaxAngle) && (base.edge->getType() & kBoundaryEdge) != 0 &&
           !(cacSquaredHeight(base) > limit * limit);
}

void addTrueBridge(TriTopoPolygon* triangle, const BaseEdge& base, TriangleSet& trueBridges, EdgeSet& trueEdges,
                   BaseMap& bases)
{
    bases[triangle] = base;
    trueBridges.insert(triangle);
    for (unsigned long long i = 0; i < triangle->getArcsSize(); ++i)
        if (triangle->getArc(i) != nullptr)
            trueEdges.insert(triangle->getArc(i));
}

double sumArea(const TriangleSet& triangles, bool skipThreeSource)
{
    double area = 0;
    for (const TriTopoPolygon* triangle : triangles)
        if (!skipThreeSource || triangle->getNodeAttributeSize() != kThreeSources)
            area += triangle->getArea();
    return area;
}

Geometries::Geometry* unionOfTriangles(const TriangleSet& triangles)
{
    if (triangles.empty())
        return nullptr;
    Geometries::MultiPolygon* pieces = Geometries::GeometryFactory::createMultiPolygon();
    for (const TriTopoPolygon* triangle : triangles) {
        Geometries::Polygon* polygon = triangle->toPolygon();
        if (polygon != nullptr)
            pieces->addPolygon(polygon, true);
    }
    Geometries::Geometry* merged = GeosBridge::GeometryAlgo::unaryUnion(pieces);
    Geometries::GeometryFactory::destoryGeometry(pieces);
    return merged;
}

} // namespace AdjoinTriangleGroups
} // namespace RefineKernel
} // namespace Vel
