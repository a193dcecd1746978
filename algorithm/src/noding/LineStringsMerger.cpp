#include <Algorithm/noding/LineStringsMerger.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>

#include <algorithm>
#include <cstddef>
#include <unordered_map>
#include <vector>

namespace Vel {
namespace Algorithm {

using Geometries::GeoVectorT;
using Geometries::LineString;
using Geometries::Point;

namespace {

// The path search enumerates arc-simple paths, which grow exponentially
// with the cycles of the arc graph; past this many steps the merge gives up
// (null) instead of running on.
const std::size_t kMaxPathSearchSteps = 1000000;

LineString* cloneLine(const TopoArc* arc)
{
    if (arc == nullptr || arc->getLineString() == nullptr)
        return nullptr;
    return arc->getLineString()->clone();
}

double arcLength(const TopoArc* arc)
{
    return arc != nullptr && arc->getLineString() != nullptr ? arc->getLineString()->getLength() : 0.0;
}

// The node by which an end arc joins the rest of the graph.
TopoNode* innerNode(const TopoArc* arc)
{
    TopoNode* start = arc->getStartNode();
    if (start != nullptr && start->getArcSpokeSize() == 1)
        return arc->getEndNode();
    return start;
}

TopoNode* otherNode(const TopoArc* arc, const TopoNode* node)
{
    return arc->getStartNode() == node ? arc->getEndNode() : arc->getStartNode();
}

// ---- Building the arc graph -----------------------------------------------------------

void buildArcGraph(Topology& topology, const GeoVectorT<LineString*>& lines, double tolerance)
{
    topology.setLinkArcStyle(1);
    if (tolerance > 0.0) {
        topology.setFuzzyTolerance(tolerance);
        topology.setRedundancyVertexTolerance(tolerance);
    }
    for (const LineString* line : lines) {
        if (line == nullptr)
            continue;
        TopoArc* arc = new TopoArc(line->clone(), true);
        arc->setAttribute(0);
        topology.addTopoArc(arc, true, -1, -1);
    }
    topology.dealArcsIntersection();
    topology.dealNodeFitting();
    topology.dealPsudoNode();
}

// ---- Results of one and two arcs --------------------------------------------------------

LineString* mergeTwoArcs(const TopoArc* a, const TopoArc* b)
{
    LineString* result = cloneLine(a);
    if (result == nullptr || b == nullptr || b->getLineString() == nullptr)
        return result;
    const GeoVectorT<Point>& bPoints = b->getLineString()->getPoints();
    const std::size_t n = bPoints.size();
    if (n == 0)
        return result;
    GeoVectorT<Point>& points = result->getPoints();
    const TopoNode* aStart = a->getStartNode();
    const TopoNode* aEnd = a->getEndNode();
    if (aStart == aEnd) {
        if (b->getStartNode() == aStart) {
            points.insert(points.end(), bPoints.begin() + 1, bPoints.end());
        } else if (b->getEndNode() == aStart) {
            for (std::size_t i = n - 1; i-- > 0;)
                points.push_back(bPoints[i]);
        }
    } else if (aStart == b->getStartNode()) {
        points.insert(points.begin(), bPoints.begin(), bPoints.begin() + static_cast<std::ptrdiff_t>(n - 1));
    } else if (aEnd == b->getStartNode()) {
        points.insert(points.end(), bPoints.begin() + 1, bPoints.end());
    }
    return result;
}

LineString* cloneLongestArc(const AlgorithmVectorT<TopoArc*>& arcs)
{
    const TopoArc* longest = nullptr;
    double greatest = 0.0;
    for (const TopoArc* arc : arcs) {
        const double length = arcLength(arc);
        if (longest == nullptr || length > greatest) {
            longest = arc;
            greatest = length;
        }
    }
    return cloneLine(longest);
}

// ---- Choosing the end arcs ----------------------------------------------------------------

// Fewer than two dangling nodes: false. Otherwise the arcs at the first two
// dangling nodes, or, with more, the two longest of the arcs at them (equal
// lengths keep node-list order).
bool chooseEndArcs(Topology& topology, TopoArc*& first, TopoArc*& second)
{
    std::vector<TopoArc*> ends;
    for (TopoNode* node : topology.getTopoNodes())
        if (node != nullptr && node->getArcSpokeSize() == 1 && node->getSpoke(0) != nullptr)
            ends.push_back(node->getSpoke(0));
    if (ends.size() < 2)
        return false;
    if (ends.size() > 2) {
        std::vector<std::pair<double, TopoArc*> > ranked;
        ranked.reserve(ends.size());
        for (TopoArc* arc : ends)
            ranked.emplace_back(arcLength(arc), arc);
        std::stable_sort(ranked.begin(), ranked.end(),
                         [](const std::pair<double, TopoArc*>& a, const std::pair<double, TopoArc*>& b) {
                             return a.first > b.first;
                         });
        ends[0] = ranked[0].second;
        ends[1] = ranked[1].second;
    }
    first = ends[0];
    second = ends[1];
    return true;
}

// ---- Path search ------------------------------------------------------------------------

// Depth-first walk over arc-simple paths from the inner node of `first` to
// the inner node of `last`. The frames replay a last-in first-out stack of
// partial paths: the spokes of a node are taken from the last to the first,
// and each branch is finished before the one pushed before it, so complete
// paths are met in the same order as with a plain stack of path copies.
// Arcs on the current path are marked, so the membership test is constant
// time. False when the step limit is hit.
class PathSearch {
public:
    PathSearch(const AlgorithmVectorT<TopoArc*>& arcs, TopoArc* first, TopoArc* last)
        : m_first(first), m_last(last), m_target(innerNode(last)), m_bestScore(0.0), m_found(false)
    {
        for (std::size_t i = 0; i < arcs.size(); ++i) {
            m_slot.emplace(arcs[i], i);
            m_length.push_back(arcLength(arcs[i]));
        }
        m_onPath.assign(arcs.size(), 0);
    }

    bool run()
    {
        std::size_t steps = 0;
        enter(innerNode(m_first), m_first, 0.0);
        while (!m_frames.empty()) {
            if (++steps > kMaxPathSearchSteps)
                return false;
            Frame& frame = m_frames.back();
            if (frame.cursor == 0) {
                leave();
                continue;
            }
            TopoArc* next = frame.children[--frame.cursor];
            const TopoNode* from = frame.node;
            const double prefix = frame.prefix;
            enter(otherNode(next, from), next, prefix);
        }
        return true;
    }

    bool found() const { return m_found; }
    const std::vector<TopoArc*>& best() const { return m_best; }

private:
    struct Frame {
        TopoNode* node;
        TopoArc* arc;
        double prefix; // the summed length of the path up to and including arc
        std::vector<TopoArc*> children;
        std::size_t cursor;
    };

    double lengthOf(const TopoArc* arc) const
    {
        const auto it = m_slot.find(arc);
        return it != m_slot.end() ? m_length[it->second] : arcLength(arc);
    }

    void mark(const TopoArc* arc, char value)
    {
        const auto it = m_slot.find(arc);
        if (it != m_slot.end())
            m_onPath[it->second] = value;
    }

    bool onPath(const TopoArc* arc) const
    {
        const auto it = m_slot.find(arc);
        return it != m_slot.end() && m_onPath[it->second] != 0;
    }

    void enter(TopoNode* node, TopoArc* arc, double prefix)
    {
        const double sum = prefix + lengthOf(arc);
        m_path.push_back(arc);
        mark(arc, 1);
        Frame frame{node, arc, sum, {}, 0};
        if (node == m_target) {
            record(sum);
        } else if (node != nullptr) {
            for (TopoArc* spoke : node->getArcSpokes())
                if (spoke != nullptr && spoke != arc && !onPath(spoke))
                    frame.children.push_back(spoke);
            frame.cursor = frame.children.size();
        }
        m_frames.push_back(std::move(frame));
    }

    void leave()
    {
        mark(m_frames.back().arc, 0);
        m_path.pop_back();
        m_frames.pop_back();
    }

    void record(double prefix)
    {
        const double score = prefix + lengthOf(m_last);
        if (!m_found || score > m_bestScore) {
            m_found = true;
            m_bestScore = score;
            m_best = m_path;
            m_best.push_back(m_last);
        }
    }

    TopoArc* m_first;
    TopoArc* m_last;
    TopoNode* m_target;
    std::unordered_map<const TopoArc*, std::size_t> m_slot;
    std::vector<double> m_length;
    std::vector<char> m_onPath;
    std::vector<TopoArc*> m_path;
    std::vector<Frame> m_frames;
    std::vector<TopoArc*> m_best;
    double m_bestScore;
    bool m_found;
};

// ---- Building the merged line ---------------------------------------------------------------

LineString* buildPathLine(const std::vector<TopoArc*>& path)
{
    LineString* result = cloneLine(path.front());
    if (result == nullptr)
        return nullptr;
    const TopoArc* first = path.front();
    const bool atBack = first->getStartNode() != nullptr && first->getStartNode()->getArcSpokeSize() == 1;
    const TopoNode* joint = atBack ? first->getEndNode() : first->getStartNode();
    GeoVectorT<Point>& back = result->getPoints();
    // Points put in front, last one first; reversed onto the line at the end
    // so that growing at the front stays linear.
    std::vector<Point> front;
    for (std::size_t k = 1; k < path.size(); ++k) {
        const TopoArc* arc = path[k];
        if (arc == nullptr || arc->getLineString() == nullptr || arc->getLineString()->getPointsCount() == 0)
            continue;
        const GeoVectorT<Point>& points = arc->getLineString()->getPoints();
        const std::size_t n = points.size();
        const bool forward = arc->getStartNode() == joint;
        if (atBack) {
            if (forward) {
                for (std::size_t i = 1; i < n; ++i)
                    back.push_back(points[i]);
            } else {
                for (std::size_t i = n - 1; i-- > 0;)
                    back.push_back(points[i]);
            }
        } else {
            // Block put in front: reversed from the last down to the second
            // (forward), or the first to the second-to-last (backward).
            if (forward) {
                for (std::size_t i = 1; i < n; ++i)
                    front.push_back(points[i]);
            } else {
                for (std::size_t i = n - 1; i-- > 0;)
                    front.push_back(points[i]);
            }
        }
        joint = forward ? arc->getEndNode() : arc->getStartNode();
    }
    if (!front.empty()) {
        GeoVectorT<Point> merged;
        merged.reserve(front.size() + back.size());
        for (std::size_t i = front.size(); i-- > 0;)
            merged.push_back(front[i]);
        for (const Point& p : back)
            merged.push_back(p);
        back = std::move(merged);
    }
    return result;
}

} // namespace

LineString* LineStringsMerger::mergeLineStrings(const GeoVectorT<LineString*>& lines, double tolerance)
{
    Topology topology;
    buildArcGraph(topology, lines, tolerance);
    const AlgorithmVectorT<TopoArc*>& arcs = topology.getTopoArcs();
    if (arcs.empty())
        return nullptr;
    if (arcs.size() == 1)
        return cloneLine(arcs[0]);
    if (arcs.size() == 2)
        return mergeTwoArcs(arcs[0], arcs[1]);

    TopoArc* first = nullptr;
    TopoArc* last = nullptr;
    if (!chooseEndArcs(topology, first, last))
        return cloneLongestArc(arcs);
    // An arc dangling at both ends stands alone: it is the whole path. Taking
    // it as both end arcs would run the line there and back.
    if (first == last)
        return cloneLine(first);

    PathSearch search(arcs, first, last);
    if (!search.run() || !search.found())
        return nullptr;
    return buildPathLine(search.best());
}

} // namespace Algorithm
} // namespace Vel
