// Terrain segments joined into terrain lines.

#include <IsolineKernel/terrain/TerrainLineConnect.h>
#include <IsolineKernel/terrain/TerrainNetwork.h>

#include <utility>

namespace Vel {
namespace IsolineKernel {

namespace {

// An empty or one-point list counts as degenerate too, so an arc that passes has at least two
// points. The calls of front() and back() and the step to begin() + 1 in connect rely on that.
bool degenerate(const std::vector<Geometries::Point>& points)
{
    for (std::size_t i = 1; i < points.size(); ++i) {
        if (points[i] != points[0])
            return false;
    }
    return true;
}

// Compares from opposite ends: A, B, C equals C, B, A. The sizes are compared first, which keeps
// the index into b in range.
bool reversedEqual(const std::vector<Geometries::Point>& a, const std::vector<Geometries::Point>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[b.size() - 1 - i])
            return false;
    }
    return true;
}

} // namespace

// The comma closes each id, so 1 and 23 give "1,23," while 12 and 3 give "12,3,", and different
// lists give different texts.
std::string TerrainLineConnect::idText(const std::vector<int>& ids)
{
    std::string text;
    for (int id : ids) {
        text += std::to_string(id);
        text += ',';
    }
    return text;
}

std::vector<TerrainLineConnect::Line> TerrainLineConnect::connect(const std::vector<Segment>& segments)
{
    // The arcs point into segments, which must outlive this call's work. Index k names the same
    // arc in arcs, ends, network and taken.
    std::vector<const Segment*> arcs;
    for (const Segment& segment : segments) {
        if (!degenerate(segment.points))
            arcs.push_back(&segment);
    }
    std::vector<std::pair<Geometries::Point, Geometries::Point>> ends;
    ends.reserve(arcs.size());
    for (const Segment* arc : arcs)
        ends.emplace_back(arc->points.front(), arc->points.back());
    const TerrainNetwork network(ends);

    std::vector<char> taken(arcs.size(), 0);
    // An arc that repeats a taken arc in reverse between the same two nodes.
    auto repeatsTaken = [&](std::size_t k) {
        // A reverse copy of k has to start where k ends, so the spokes of that one node are enough
        // to look through.
        for (std::size_t other : network.spokes(network.endNode(k))) {
            if (other != k && taken[other] && network.startNode(other) == network.endNode(k)
                && network.endNode(other) == network.startNode(k) && reversedEqual(arcs[other]->points, arcs[k]->points))
                return true;
        }
        return false;
    };

    std::vector<Line> lines;
    auto chain = [&](std::size_t first) {
        Line line;
        line.points = arcs[first]->points;
        line.contourIds.push_back(arcs[first]->startContour);
        line.contourIds.push_back(arcs[first]->endContour);
        line.segmentIds.push_back(arcs[first]->id);
        taken[first] = 1;
        std::size_t current = first;
        for (;;) {
            const int e = network.endNode(current);
            if (network.degree(e) != 2)
                break;
            const auto& spokes = network.spokes(e);
            // A closed arc stands twice among the spokes of its node, so next may be current
            // itself. Arcs are joined head to tail and are not turned round: next must start at e
            // and lead away from it.
            const std::size_t next = spokes[0] == current ? spokes[1] : spokes[0];
            if (next == current || network.startNode(next) != e || network.endNode(next) == e)
                break;
            // On a ring of arcs this ends the walk, since the last arc leads back to the first,
            // which is taken.
            if (taken[next] || repeatsTaken(next))
                break;
            const auto& points = arcs[next]->points;
            // The first point of next equals the last point of the line and is skipped. A line of
            // three segments gets four contour ids.
            line.points.insert(line.points.end(), points.begin() + 1, points.end());
            line.contourIds.push_back(arcs[next]->endContour);
            line.segmentIds.push_back(arcs[next]->id);
            taken[next] = 1;
            current = next;
        }
        lines.push_back(std::move(line));
    };

    // Starts at free ends and junctions come first, so a chain is entered at its beginning and not
    // in its middle.
    for (std::size_t k = 0; k < arcs.size(); ++k) {
        const std::size_t d = network.degree(network.startNode(k));
        if (d == 2 || taken[k])
            continue;
        chain(k);
    }
    // What is left starts at a node of two ends, for instance a ring. A to B, B to C, C to A gives
    // one line A, B, C, A.
    for (std::size_t k = 0; k < arcs.size(); ++k) {
        if (taken[k] || repeatsTaken(k))
            continue;
        chain(k);
    }
    return lines;
}

} // namespace IsolineKernel
} // namespace Vel
