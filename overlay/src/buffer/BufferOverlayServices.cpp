#include "BufferOverlayServices.h"

#include <CartoKernel/line/LineStringDistance.h>
#include <CartoKernel/neighbour/LinearRingDistance.h>
#include <CartoKernel/skeleton/SkeletonLineRepairAngle.h>
#include <Geometries/GeometryCollection.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>

#include <cstdint>

namespace Vel {
namespace OverlayOps {

using Geometries::Geometry;
using Geometries::GeometryType;
using Geometries::LineString;
using Geometries::Point;
using Geometries::Polygon;

namespace {

void removeHolesOf(Polygon* polygon, double threshold)
{
    for (std::uint64_t i = polygon->getInteriorRingsCount(); i > 0; --i)
        if (polygon->getInteriorRing(i - 1)->getAera() < threshold)
            polygon->removeInteriorRing(i - 1, true);
}

bool isLine(GeometryType type)
{
    return type == Geometries::GeometryType_LineString || type == Geometries::GeometryType_LinearRing;
}

// The line a source offers to the line distance: itself, or a polygon's
// exterior ring.
const LineString* lineOf(const Geometry* geometry)
{
    const GeometryType type = geometry->getGeometryType();
    if (isLine(type))
        return static_cast<const LineString*>(geometry);
    if (type == Geometries::GeometryType_Polygon)
        return static_cast<const Polygon*>(geometry)->getExteriorRing();
    return nullptr;
}

// The nearest points of the two sources by the rules of the kinds; false
// when the pair gets no link.
bool nearestPoints(const Geometry* s, const Geometry* t, CartoKernel::LineStringDistance& lineDistance,
                   CartoKernel::LinearRingDistance& ringDistance, Point& p, Point& q)
{
    using CartoKernel::LineStringDistance;
    const GeometryType c = s->getGeometryType();
    const GeometryType k = t->getGeometryType();
    if (c == Geometries::GeometryType_Point) {
        p = *static_cast<const Point*>(s);
        if (k == Geometries::GeometryType_Point) {
            q = *static_cast<const Point*>(t);
            return true;
        }
        const LineString* line = k == Geometries::GeometryType_Polygon || isLine(k) ? lineOf(t) : nullptr;
        return line != nullptr && LineStringDistance::cacNearestPoint(p, line, q, true);
    }
    if (c == Geometries::GeometryType_Polygon && k == Geometries::GeometryType_Polygon) {
        const auto* ringA = static_cast<const Polygon*>(s)->getExteriorRing();
        const auto* ringB = static_cast<const Polygon*>(t)->getExteriorRing();
        if (ringA == nullptr || ringB == nullptr)
            return false;
        ringDistance.reset();
        ringDistance.setLinearRingA(ringA);
        ringDistance.setLinearRingB(ringB);
        std::uint64_t indexA = 0;
        std::uint64_t indexB = 0;
        return ringDistance.process(p, q, indexA, indexB);
    }
    if (k == Geometries::GeometryType_Point) {
        if (!isLine(c))
            return false; // a polygon's side makes no link to a point
        q = *static_cast<const Point*>(t);
        return LineStringDistance::cacNearestPoint(q, static_cast<const LineString*>(s), p, true);
    }
    const LineString* a = lineOf(s);
    const LineString* b = lineOf(t);
    if (a == nullptr || b == nullptr)
        return false;
    // The line distance indexes the lines it is given; they stay the
    // caller's sources.
    lineDistance.addLine(const_cast<LineString*>(a));
    lineDistance.addLine(const_cast<LineString*>(b));
    return lineDistance.calcMinDis(a, b, &p, &q, -1) > 0;
}

} // namespace

void BufferOverlayServices::removeSmallHoles(Geometry* geometry, double threshold)
{
    if (geometry == nullptr)
        return;
    // Collections nest: walked with an explicit stack.
    std::vector<Geometry*> stack{geometry};
    while (!stack.empty()) {
        Geometry* current = stack.back();
        stack.pop_back();
        if (current == nullptr)
            continue;
        switch (current->getGeometryType()) {
        case Geometries::GeometryType_Polygon:
            removeHolesOf(static_cast<Polygon*>(current), threshold);
            break;
        case Geometries::GeometryType_MultiPolygon:
            for (Geometry* member : *static_cast<Geometries::GeometryCollection*>(current))
                if (member != nullptr)
                    removeHolesOf(static_cast<Polygon*>(member), threshold);
            break;
        case Geometries::GeometryType_GeometryCollection:
            for (Geometry* member : *static_cast<Geometries::GeometryCollection*>(current))
                stack.push_back(member);
            break;
        default:
            break;
        }
    }
}

void BufferOverlayServices::removeSmallRings(Geometries::GeoVectorT<Geometry*>& geometries, double threshold)
{
    if (threshold == 0)
        return;
    for (Geometry* geometry : geometries)
        if (geometry != nullptr)
            removeSmallHoles(geometry, threshold);
}

bool BufferOverlayServices::connectNeighbourSources(BufferKey buffer, const std::vector<BufferKey>& neighbours,
                                                    const SourceMap& sources,
                                                    CartoKernel::LineStringDistance& lineDistance,
                                                    CartoKernel::LinearRingDistance& ringDistance, LinkMap& links,
                                                    double extension, double tolerance)
{
    const auto own = sources.find(buffer);
    if (own == sources.end() || own->second == nullptr)
        return false;
    const Geometry* s = own->second;
    for (BufferKey neighbour : neighbours) {
        if (neighbour == buffer || links.count({buffer, neighbour}) > 0)
            continue;
        const auto other = sources.find(neighbour);
        if (other == sources.end() || other->second == nullptr)
            continue;
        Point p;
        Point q;
        if (!nearestPoints(s, other->second, lineDistance, ringDistance, p, q) || Point::Equal2(p, q, tolerance))
            continue;
        Geometries::GeoVectorT<Point> ends;
        ends.push_back(p);
        ends.push_back(q);
        LineString* link = Geometries::GeometryFactory::createLineString(ends);
        CartoKernel::SkeletonLineRepairAngle::extendLineStringNode(link, extension, kLinkExtension);
        links.emplace(std::make_pair(buffer, neighbour), link);
        links.emplace(std::make_pair(neighbour, buffer), link);
    }
    return true;
}

void BufferOverlayServices::groupConnectedGeometries(const AdjacencyMap& adjacency, Groups& groups)
{
    if (adjacency.empty())
        return;
    Groups working;
    std::map<BufferKey, std::size_t> groupOf;
    std::set<std::size_t> absorbed;
    for (const auto& entry : adjacency) {
        const std::set<BufferKey>& members = entry.second;
        std::set<std::size_t> held;
        for (BufferKey member : members) {
            const auto found = groupOf.find(member);
            if (found != groupOf.end())
                held.insert(found->second);
        }
        std::size_t target;
        if (held.empty()) {
            target = working.size();
            working.push_back(members);
        } else {
            target = *held.begin();
            working[target].insert(members.begin(), members.end());
            for (auto it = std::next(held.begin()); it != held.end(); ++it) {
                absorbed.insert(*it);
                for (BufferKey moved : working[*it])
                    groupOf[moved] = target;
                working[target].insert(working[*it].begin(), working[*it].end());
                working[*it].clear();
            }
        }
        for (BufferKey member : members)
            groupOf.emplace(member, target);
    }
    for (std::size_t i = 0; i < working.size(); ++i)
        if (absorbed.count(i) == 0)
            groups.push_back(working[i]);
}

void BufferOverlayServices::releaseLinks(LinkMap& links)
{
    // A line stored under both orders is released from its (a, b) entry
    // with a < b; a line stored under one order only, from that entry.
    for (auto& entry : links) {
        const BufferKey a = entry.first.first;
        const BufferKey b = entry.first.second;
        if (entry.second == nullptr)
            continue;
        if (a > b) {
            const auto reverse = links.find({b, a});
            if (reverse != links.end() && reverse->second == entry.second)
                continue;
        }
        Geometries::GeometryFactory::destoryGeometry(entry.second);
    }
    links.clear();
}

} // namespace OverlayOps
} // namespace Vel
