// The topological join of lines that are already noded, without building
// the planar topology.
//
// The topology's build of open lines at zero tolerance links each line as
// an arc (start node, then end node, each found by its exact coordinates or
// appended to the node list), then splits the arcs at their contacts from
// the last arc to the first: each arc's pieces go, in order along it, to the
// end of the spoke lists of their nodes (new nodes at the end of the node
// list), and the arc then leaves the spoke lists of its end nodes. When the
// lines meet only at shared vertices the contacts are exactly those shared
// interior vertices, and no other step of the build changes anything, so
// the same linking is made here directly and walked as the join walks the
// topology.

#include "DirectJoin.h"

#include "../CuttingTopology.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyParameters.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/MultiLineString.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace Vel {
namespace CartoKernel {
namespace DirectJoin {

using Geometries::GeometryFactory;
using Geometries::LineString;
using Geometries::MultiLineString;
using Geometries::Point;

namespace {

// ---- Points by exact coordinates ------------------------------------------------------------

// An open-addressing table of the distinct vertices: which member has the
// vertex first, whether another member has it too, and its node once made.
class VertexTable {
public:
    struct Entry {
        double x;
        double y;
        int member;
        int node;
        bool shared;
        bool used;
    };

    explicit VertexTable(std::size_t count)
    {
        std::size_t size = 16;
        while (size < 2 * count)
            size *= 2;
        m_entries.assign(size, Entry{0.0, 0.0, -1, -1, false, false});
        m_mask = size - 1;
    }

    // The entry of the point, made when new.
    Entry& at(double x, double y)
    {
        // -0.0 and 0.0 are one coordinate.
        x += 0.0;
        y += 0.0;
        std::size_t slot = hash(x, y) & m_mask;
        while (true) {
            Entry& entry = m_entries[slot];
            if (!entry.used) {
                entry.x = x;
                entry.y = y;
                entry.used = true;
                return entry;
            }
            if (entry.x == x && entry.y == y)
                return entry;
            slot = (slot + 1) & m_mask;
        }
    }

private:
    static std::size_t hash(double x, double y)
    {
        std::uint64_t a = 0;
        std::uint64_t b = 0;
        std::memcpy(&a, &x, sizeof a);
        std::memcpy(&b, &y, sizeof b);
        std::uint64_t h = a * 0x9E3779B97F4A7C15ULL ^ (b + 0x632BE59BD9B4E019ULL + (a << 6) + (a >> 2));
        h ^= h >> 29;
        h *= 0xBF58476D1CE4E5B9ULL;
        h ^= h >> 32;
        return static_cast<std::size_t>(h);
    }

    std::vector<Entry> m_entries;
    std::size_t m_mask = 0;
};

// ---- The contact check ----------------------------------------------------------------------

struct Segment {
    const Point* a;
    const Point* b;
    int member;
    int index;
    double minX, minY, maxX, maxY;
};

double squaredDistanceToSegment(const Point& p, const Point& a, const Point& b)
{
    const double dx = b.getX() - a.getX();
    const double dy = b.getY() - a.getY();
    const double length = dx * dx + dy * dy;
    double t = length > 0 ? ((p.getX() - a.getX()) * dx + (p.getY() - a.getY()) * dy) / length : 0.0;
    t = std::max(0.0, std::min(1.0, t));
    const double ex = a.getX() + t * dx - p.getX();
    const double ey = a.getY() + t * dy - p.getY();
    return ex * ex + ey * ey;
}

double orientation(const Point& a, const Point& b, const Point& c)
{
    return (b.getX() - a.getX()) * (c.getY() - a.getY()) - (b.getY() - a.getY()) * (c.getX() - a.getX());
}

// Whether the two segments meet other than at one shared end point that
// the intersection steps would take as it is: a crossing, a touch inside a
// segment, an overlap, a near miss, or any contact of two segments of one
// line that are not neighbours.
bool conflicting(const Segment& s, const Segment& t, double squaredReach)
{
    const bool neighbours = s.member == t.member && (s.index - t.index == 1 || t.index - s.index == 1);
    const Point* shared = nullptr;
    const Point* sOther = nullptr;
    const Point* tOther = nullptr;
    int sharedCount = 0;
    const Point* sEnds[2] = {s.a, s.b};
    const Point* tEnds[2] = {t.a, t.b};
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
            if (*sEnds[i] == *tEnds[j]) {
                ++sharedCount;
                shared = sEnds[i];
                sOther = sEnds[1 - i];
                tOther = tEnds[1 - j];
            }
    if (sharedCount > 1)
        return true;
    if (sharedCount == 1) {
        // One line passing twice through a point is split by the
        // self-intersection step.
        if (s.member == t.member && !neighbours)
            return true;
        (void)shared;
        // Folding back along the other segment is an overlap.
        return squaredDistanceToSegment(*sOther, *t.a, *t.b) <= squaredReach ||
            squaredDistanceToSegment(*tOther, *s.a, *s.b) <= squaredReach;
    }
    if (neighbours)
        return true;
    const double o1 = orientation(*s.a, *s.b, *t.a);
    const double o2 = orientation(*s.a, *s.b, *t.b);
    const double o3 = orientation(*t.a, *t.b, *s.a);
    const double o4 = orientation(*t.a, *t.b, *s.b);
    if (((o1 < 0 && o2 > 0) || (o1 > 0 && o2 < 0)) && ((o3 < 0 && o4 > 0) || (o3 > 0 && o4 < 0)))
        return true;
    return squaredDistanceToSegment(*t.a, *s.a, *s.b) <= squaredReach ||
        squaredDistanceToSegment(*t.b, *s.a, *s.b) <= squaredReach ||
        squaredDistanceToSegment(*s.a, *t.a, *t.b) <= squaredReach ||
        squaredDistanceToSegment(*s.b, *t.a, *t.b) <= squaredReach;
}

// Whether every pair of segments is free of conflicts: the segments go into
// a uniform grid and each pair sharing cells is tested once, in the cell
// holding the lower-left corner of the overlap of their boxes.
bool noded(const std::vector<Member>& members, double& reach)
{
    std::vector<Segment> segments;
    double maxAbs = 0.0;
    std::size_t total = 0;
    for (const Member& member : members)
        total += member.line->getPointsCount() - 1;
    segments.reserve(total);
    for (std::size_t m = 0; m < members.size(); ++m) {
        const auto& points = members[m].line->getPoints();
        for (std::size_t i = 0; i + 1 < points.size(); ++i) {
            const Point& a = points[i];
            const Point& b = points[i + 1];
            if (!std::isfinite(a.getX()) || !std::isfinite(a.getY()) || !std::isfinite(b.getX()) ||
                !std::isfinite(b.getY()))
                return false;
            maxAbs = std::max({maxAbs, std::fabs(a.getX()), std::fabs(a.getY())});
            segments.push_back(Segment{&a, &b, static_cast<int>(m), static_cast<int>(i), std::min(a.getX(), b.getX()),
                                       std::min(a.getY(), b.getY()), std::max(a.getX(), b.getX()),
                                       std::max(a.getY(), b.getY())});
        }
        const Point& last = points[points.size() - 1];
        maxAbs = std::max({maxAbs, std::fabs(last.getX()), std::fabs(last.getY())});
    }
    if (segments.empty())
        return true;
    // Far wider than the slack of the intersection steps: a pair this close
    // goes to the topology.
    reach = 1e-9 + maxAbs * 1e-12;
    const double squaredReach = reach * reach;

    double minX = segments[0].minX, minY = segments[0].minY, maxX = segments[0].maxX, maxY = segments[0].maxY;
    double extent = 0.0;
    for (Segment& s : segments) {
        const double dx = s.b->getX() - s.a->getX();
        const double dy = s.b->getY() - s.a->getY();
        if (dx * dx + dy * dy <= squaredReach)
            return false;
        s.minX -= reach;
        s.minY -= reach;
        s.maxX += reach;
        s.maxY += reach;
        minX = std::min(minX, s.minX);
        minY = std::min(minY, s.minY);
        maxX = std::max(maxX, s.maxX);
        maxY = std::max(maxY, s.maxY);
        extent += std::max(s.maxX - s.minX, s.maxY - s.minY);
    }
    const std::size_t n = segments.size();
    double cell = extent / static_cast<double>(n);
    // At most about two cells per segment.
    const double area = (maxX - minX) * (maxY - minY);
    cell = std::max(cell, std::sqrt(area / (2.0 * static_cast<double>(n))));
    if (!(cell > 0))
        cell = 1.0;
    const std::size_t columns = static_cast<std::size_t>((maxX - minX) / cell) + 1;
    const std::size_t rows = static_cast<std::size_t>((maxY - minY) / cell) + 1;
    auto column = [&](double x) {
        return std::min(columns - 1, static_cast<std::size_t>(std::max(0.0, (x - minX) / cell)));
    };
    auto row = [&](double y) { return std::min(rows - 1, static_cast<std::size_t>(std::max(0.0, (y - minY) / cell))); };

    std::vector<std::uint32_t> start(columns * rows + 1, 0);
    for (const Segment& s : segments)
        for (std::size_t r = row(s.minY); r <= row(s.maxY); ++r)
            for (std::size_t c = column(s.minX); c <= column(s.maxX); ++c)
                ++start[r * columns + c + 1];
    for (std::size_t k = 1; k < start.size(); ++k)
        start[k] += start[k - 1];
    std::vector<std::uint32_t> filled(start.begin(), start.end() - 1);
    std::vector<std::uint32_t> entries(start.back());
    for (std::size_t i = 0; i < n; ++i) {
        const Segment& s = segments[i];
        for (std::size_t r = row(s.minY); r <= row(s.maxY); ++r)
            for (std::size_t c = column(s.minX); c <= column(s.maxX); ++c)
                entries[filled[r * columns + c]++] = static_cast<std::uint32_t>(i);
    }

    for (std::size_t r = 0; r < rows; ++r) {
        for (std::size_t c = 0; c < columns; ++c) {
            const std::size_t cellIndex = r * columns + c;
            for (std::uint32_t i = start[cellIndex]; i < start[cellIndex + 1]; ++i) {
                const Segment& s = segments[entries[i]];
                for (std::uint32_t j = i + 1; j < start[cellIndex + 1]; ++j) {
                    const Segment& t = segments[entries[j]];
                    if (s.maxX < t.minX || t.maxX < s.minX || s.maxY < t.minY || t.maxY < s.minY)
                        continue;
                    if (column(std::max(s.minX, t.minX)) != c || row(std::max(s.minY, t.minY)) != r)
                        continue;
                    if (conflicting(s, t, squaredReach))
                        return false;
                }
            }
        }
    }
    return true;
}

// ---- Arcs, nodes and the walk ---------------------------------------------------------------

struct Arc {
    int member;
    // The member's vertices first..last.
    std::uint32_t first;
    std::uint32_t last;
    int start;
    int end;
    bool joined;
};

void removeFirst(std::vector<int>& spokes, int arc)
{
    auto found = std::find(spokes.begin(), spokes.end(), arc);
    if (found != spokes.end())
        spokes.erase(found);
}

} // namespace

bool join(const std::vector<Member>& members, MultiLineString* joined, PolylinePlastic::IndexList& firsts,
          PolylinePlastic::SourceLists* sources)
{
    double reach = 0.0;
    if (!noded(members, reach))
        return false;

    std::size_t vertexCount = 0;
    for (const Member& member : members)
        vertexCount += member.line->getPointsCount();
    VertexTable table(vertexCount);
    for (std::size_t m = 0; m < members.size(); ++m) {
        for (const Point& p : members[m].line->getPoints()) {
            VertexTable::Entry& entry = table.at(p.getX(), p.getY());
            if (entry.member < 0)
                entry.member = static_cast<int>(m);
            else if (entry.member != static_cast<int>(m))
                entry.shared = true;
        }
    }

    std::vector<Arc> arcs;
    arcs.reserve(members.size() * 2);
    std::vector<std::vector<int> > spokes;
    auto nodeAt = [&](const Point& p) {
        VertexTable::Entry& entry = table.at(p.getX(), p.getY());
        if (entry.node < 0) {
            entry.node = static_cast<int>(spokes.size());
            spokes.emplace_back();
        }
        return entry.node;
    };
    auto link = [&](Arc arc) {
        const int id = static_cast<int>(arcs.size());
        spokes[arc.start].push_back(id);
        if (arc.end != arc.start)
            spokes[arc.end].push_back(id);
        arcs.push_back(arc);
    };

    // Each line as an arc: its start node, then its end node.
    for (std::size_t m = 0; m < members.size(); ++m) {
        const auto& points = members[m].line->getPoints();
        const std::uint32_t last = static_cast<std::uint32_t>(points.size() - 1);
        const int start = nodeAt(points[0]);
        const int end = nodeAt(points[last]);
        link(Arc{static_cast<int>(m), 0, last, start, end, false});
    }
    // The lines split at their shared interior vertices, the last first.
    std::vector<char> alive(arcs.size(), 1);
    for (std::size_t m = members.size(); m-- > 0;) {
        const auto& points = members[m].line->getPoints();
        const std::uint32_t last = static_cast<std::uint32_t>(points.size() - 1);
        std::uint32_t from = 0;
        int fromNode = arcs[m].start;
        bool split = false;
        for (std::uint32_t i = 1; i <= last; ++i) {
            if (i < last && !table.at(points[i].getX(), points[i].getY()).shared)
                continue;
            if (i == last && !split)
                break;
            const int toNode = nodeAt(points[i]);
            link(Arc{static_cast<int>(m), from, i, fromNode, toNode, false});
            alive.push_back(1);
            split = true;
            from = i;
            fromNode = toNode;
        }
        if (split) {
            removeFirst(spokes[arcs[m].start], static_cast<int>(m));
            if (arcs[m].end != arcs[m].start)
                removeFirst(spokes[arcs[m].end], static_cast<int>(m));
            alive[m] = 0;
        }
    }

    // Two arcs alike vertex for vertex would be merged by the duplicate
    // step: left to the topology.
    std::vector<std::pair<std::uint64_t, int> > byEnds;
    byEnds.reserve(arcs.size());
    for (std::size_t a = 0; a < arcs.size(); ++a) {
        if (!alive[a])
            continue;
        if (arcs[a].start == arcs[a].end)
            return false;
        const std::uint64_t low = static_cast<std::uint64_t>(std::min(arcs[a].start, arcs[a].end));
        const std::uint64_t high = static_cast<std::uint64_t>(std::max(arcs[a].start, arcs[a].end));
        byEnds.emplace_back(low << 32 | high, static_cast<int>(a));
    }
    std::sort(byEnds.begin(), byEnds.end());
    for (std::size_t k = 1; k < byEnds.size(); ++k) {
        if (byEnds[k].first != byEnds[k - 1].first)
            continue;
        const Arc& a = arcs[byEnds[k - 1].second];
        const Arc& b = arcs[byEnds[k].second];
        // Two different arcs between the same nodes: without shared
        // interior vertices they can be equal only vertex for vertex.
        if (a.last - a.first == b.last - b.first)
            return false;
    }

    auto pointsOf = [&](const Arc& arc) { return members[arc.member].line->getPoints().data() + arc.first; };
    auto lengthOf = [&](const Arc& arc) {
        const Point* p = pointsOf(arc);
        double length = 0.0;
        for (std::uint32_t i = 1; i <= arc.last - arc.first; ++i)
            length += Point::Distance(p[i - 1], p[i], true);
        return length;
    };
    auto isFree = [&](int arc) { return alive[arc] && !arcs[arc].joined; };

    // The walk of the topological join: start nodes with one free spoke in
    // node order, then nodes with any free spoke; each line follows the
    // first free spoke at every node of more than one spoke.
    std::size_t single = 0;
    std::size_t any = 0;
    const std::size_t nodeCount = spokes.size();
    while (true) {
        int start = -1;
        int startArc = -1;
        for (; single < nodeCount && start < 0; ++single)
            if (spokes[single].size() == 1 && isFree(spokes[single][0])) {
                start = static_cast<int>(single);
                startArc = spokes[single][0];
            }
        if (start < 0) {
            for (; any < nodeCount && start < 0; ++any)
                for (int spoke : spokes[any])
                    if (isFree(spoke)) {
                        start = static_cast<int>(any);
                        startArc = spoke;
                        break;
                    }
            // The cursor stays on a node that may have more free spokes.
            if (start >= 0)
                --any;
        } else {
            --single;
        }
        if (start < 0)
            break;

        Arc& first = arcs[startArc];
        const int firstIndex = members[first.member].index;
        firsts.push_back(static_cast<unsigned long long>(firstIndex));
        Algorithm::AlgorithmVectorT<int> source;
        source.push_back(firstIndex);
        first.joined = true;

        Geometries::GeoVectorT<Point> vertices;
        vertices.reserve(first.last - first.first + 1);
        for (std::uint32_t k = 0; k <= first.last - first.first; ++k)
            vertices.push_back(pointsOf(first)[k]);
        const bool startReversed = first.start != start;
        if (startReversed)
            std::reverse(vertices.begin(), vertices.end());
        const double firstLength = lengthOf(first);
        double along = startReversed ? 0 : firstLength;
        double against = startReversed ? firstLength : 0;
        int count = 1;

        int last = startArc;
        int node = startReversed ? first.start : first.end;
        while (spokes[node].size() != 1) {
            int next = -1;
            for (int spoke : spokes[node])
                if (spoke != last && isFree(spoke)) {
                    next = spoke;
                    break;
                }
            if (next < 0 || next == startArc || arcs[next].start == arcs[next].end)
                break;
            Arc& arc = arcs[next];
            arc.joined = true;
            const bool forward = arc.start == node;
            const Point* p = pointsOf(arc);
            const std::uint32_t size = arc.last - arc.first + 1;
            if (forward) {
                for (std::uint32_t k = 1; k < size; ++k)
                    vertices.push_back(p[k]);
                along += lengthOf(arc);
            } else {
                for (std::uint32_t k = size - 1; k-- > 0;)
                    vertices.push_back(p[k]);
                against += lengthOf(arc);
            }
            source.push_back(members[arc.member].index);
            ++count;
            last = next;
            node = forward ? arc.end : arc.start;
        }
        if (count == 1 ? startReversed : !(along > against))
            std::reverse(vertices.begin(), vertices.end());
        joined->addLineString(GeometryFactory::createLineString(std::move(vertices)), true);
        if (sources != nullptr)
            sources->push_back(source);
    }
    return true;
}

} // namespace DirectJoin
} // namespace CartoKernel
} // namespace Vel
