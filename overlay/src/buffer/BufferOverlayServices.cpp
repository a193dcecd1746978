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

#include <algorithm>
#include <cstdint>
#include <utility>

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
        if (neighbour == buffer)
            continue;
        // One search finds both whether the pair is linked and where its
        // entry goes.
        const std::pair<BufferKey, BufferKey> key(buffer, neighbour);
        const auto slot = links.lower_bound(key);
        if (slot != links.end() && slot->first == key)
            continue;
        const auto other = sources.find(neighbour);
        if (other == sources.end() || other->second == nullptr)
            continue;
        Point p;
        Point q;
        if (!nearestPoints(s, other->second, lineDistance, ringDistance, p, q) || Point::Equal2(p, q, tolerance))
            continue;
        // Room for the two vertices the extension adds, so the line is
        // allocated once.
        Geometries::GeoVectorT<Point> ends;
        ends.reserve(4);
        ends.push_back(p);
        ends.push_back(q);
        LineString* link = Geometries::GeometryFactory::createLineString(std::move(ends));
        CartoKernel::SkeletonLineRepairAngle::extendLineStringNode(link, extension, kLinkExtension);
        links.emplace_hint(slot, key, link);
        links.emplace(std::make_pair(neighbour, buffer), link);
    }
    return true;
}

void BufferOverlayServices::groupConnectedGeometries(const AdjacencyMap& adjacency, Groups& groups)
{
    if (adjacency.empty())
        return;
    // Every buffer named in the adjacency, by a dense index.
    std::vector<BufferKey> named;
    for (const auto& entry : adjacency)
        named.insert(named.end(), entry.second.begin(), entry.second.end());
    std::sort(named.begin(), named.end());
    named.erase(std::unique(named.begin(), named.end()), named.end());
    const auto indexOf = [&named](BufferKey key) {
        return static_cast<std::size_t>(std::lower_bound(named.begin(), named.end(), key) - named.begin());
    };

    // The members of each entry joined by a union-find.
    std::vector<std::size_t> parent(named.size());
    for (std::size_t i = 0; i < parent.size(); ++i)
        parent[i] = i;
    const auto root = [&parent](std::size_t i) {
        while (parent[i] != i) {
            parent[i] = parent[parent[i]];
            i = parent[i];
        }
        return i;
    };
    std::vector<std::size_t> firstOf; // the index of each entry's first member
    firstOf.reserve(adjacency.size());
    for (const auto& entry : adjacency) {
        const std::set<BufferKey>& members = entry.second;
        if (members.empty()) {
            firstOf.push_back(named.size());
            continue;
        }
        auto it = members.begin();
        const std::size_t first = indexOf(*it);
        firstOf.push_back(first);
        std::size_t a = root(first);
        for (++it; it != members.end(); ++it) {
            const std::size_t b = root(indexOf(*it));
            if (a != b) {
                parent[std::max(a, b)] = std::min(a, b);
                a = std::min(a, b);
            }
        }
    }

    // Groups are numbered as entries in key order first meet them: a set
    // joined later keeps the number of the earliest group it merges with,
    // which is the one its first entry opened. An entry without members
    // opens a group of its own that stays empty.
    const std::size_t none = static_cast<std::size_t>(-1);
    std::vector<std::size_t> slotOfRoot(named.size(), none);
    const std::size_t start = groups.size();
    std::size_t count = 0;
    for (std::size_t first : firstOf) {
        if (first == named.size()) {
            ++count;
            continue;
        }
        std::size_t& slot = slotOfRoot[root(first)];
        if (slot == none)
            slot = count++;
    }
    groups.resize(start + count);
    // Keys ascend, so each set is filled at its end.
    for (std::size_t i = 0; i < named.size(); ++i) {
        std::set<BufferKey>& group = groups[start + slotOfRoot[root(i)]];
        group.emplace_hint(group.end(), named[i]);
    }
}

void BufferOverlayServices::releaseLinks(LinkMap& links)
{
    // A line stored under both orders of its pair (or under any number of
    // entries) is released once.
    std::vector<LineString*> lines;
    lines.reserve(links.size());
    for (const auto& entry : links)
        if (entry.second != nullptr)
            lines.push_back(entry.second);
    std::sort(lines.begin(), lines.end());
    lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
    for (LineString* line : lines)
        Geometries::GeometryFactory::destoryGeometry(line);
    links.clear();
}

} // namespace OverlayOps
} // namespace Vel
