// Self-intersection of lines: fold-backs, crossings, spikes and overlapping
// segment buffers.

#include <Algorithm/geom/GeometryAlgorithm.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include <Algorithm/topology/IslandPolygon.h>
#include <Algorithm/locate/Intersection.h>
#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/index/RTree.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/TopoUpdateInfo.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/Envelope.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineSegment.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>
#include <Mathematics/MathT.h>

#include "index/SegmentBoxIndex.h"

namespace Vel {
namespace Algorithm {

using namespace Geometries;

namespace {

using IdTree = RTree<std::uint64_t>;

// A segment's place in the sweep order: the low side of its box along the
// sweep axis, then its index.
struct SweepEntry {
    double key;
    std::uint64_t index;
};

// A box the sweep still reaches, held by value so that the scan of the
// active boxes reads one contiguous list.
struct ActiveBox {
    double maxX;
    double minY;
    double maxY;
    std::uint64_t index;
};

// The scratch lists of the sweep, kept per thread: rings are tested one
// after the other in tight loops (every buffer result, say).
struct SweepScratch {
    std::vector<SegmentBoxIndex::Box> boxes;
    std::vector<SegmentBoxIndex::Box> swept;
    std::vector<SweepEntry> order;
    std::vector<SweepEntry> spare;
    std::vector<std::size_t> runs;
    std::vector<ActiveBox> active;
};

// Out of line, so that the thread's block is looked up once per call and
// not again at every use inside the sweep.
__attribute__((noinline)) SweepScratch& sweepScratch()
{
    thread_local SweepScratch scratch;
    return scratch;
}

bool sweepsBefore(const SweepEntry& a, const SweepEntry& b)
{
    return a.key < b.key || (a.key == b.key && a.index < b.index);
}

// Sorts the entries by key, then index. The segments of a ring come in long
// runs that rise or fall along the sweep axis (each quarter of a round
// join, each straight stretch), so the runs are found (a falling one is
// turned round) and merged pairwise through the spare list.
void sortSweep(std::vector<SweepEntry>& entries, std::vector<SweepEntry>& spare, std::vector<std::size_t>& runs)
{
    const std::size_t n = entries.size();
    runs.clear();
    for (std::size_t start = 0; start < n;) {
        std::size_t end = start + 1;
        if (end < n && entries[end].key < entries[start].key) {
            while (end < n && entries[end].key < entries[end - 1].key)
                ++end;
            std::reverse(entries.begin() + static_cast<std::ptrdiff_t>(start),
                entries.begin() + static_cast<std::ptrdiff_t>(end));
        } else {
            while (end < n && !sweepsBefore(entries[end], entries[end - 1]))
                ++end;
        }
        runs.push_back(start);
        start = end;
    }
    runs.push_back(n);
    spare.resize(n);
    // runs holds the first entry of every run, then n.
    while (runs.size() > 2) {
        const std::size_t count = runs.size() - 1;
        std::size_t kept = 0;
        for (std::size_t r = 0; r < count; r += 2) {
            const auto a = entries.begin() + static_cast<std::ptrdiff_t>(runs[r]);
            const auto b = entries.begin() + static_cast<std::ptrdiff_t>(runs[r + 1]);
            const auto c = r + 2 <= count ? entries.begin() + static_cast<std::ptrdiff_t>(runs[r + 2]) : b;
            std::merge(a, b, b, c, spare.begin() + static_cast<std::ptrdiff_t>(runs[r]), sweepsBefore);
            runs[kept++] = runs[r];
        }
        runs[kept++] = n;
        runs.resize(kept);
        entries.swap(spare);
    }
}

// A scratch list grown by a very long line is given back.
template <class T>
void trimScratch(std::vector<T>& list)
{
    if (list.capacity() > 65536)
        std::vector<T>().swap(list);
}

Envelope envelopeOf(const Point& a, const Point& b)
{
    Envelope e(a, a);
    e.expandToInclude(b);
    return e;
}

std::vector<std::uint64_t> search(IdTree& tree, const Envelope& e)
{
    const double lo[2] = { e.getMinX(), e.getMinY() };
    const double hi[2] = { e.getMaxX(), e.getMaxY() };
    return tree.searchRect(lo, hi);
}

// The end of segment h projected on the line of segment j lands on j.
bool footOnSegment(const LineString& line, std::uint64_t j, std::uint64_t h, double tol)
{
    Point foot(0.0, 0.0);
    GeometryAlgorithm::cacPrjPoint2Line(line.getPoint(j), line.getPoint(j + 1), line.getPoint(h + 1), foot, tol);
    return envelopeOf(line.getPoint(j), line.getPoint(j + 1)).contain(foot);
}

// Closed test of a point in a box (as Envelope::contain).
bool boxContains(const SegmentBoxIndex::Box& box, const Point& p)
{
    return box.minX <= p.getX() && p.getX() <= box.maxX && box.minY <= p.getY() && p.getY() <= box.maxY;
}

// The box of segment h grown by tol (as Envelope::expandBy computes it).
SegmentBoxIndex::Box grownSegmentBox(const LineString& line, std::uint64_t h, double tol)
{
    const Point& a = line.getPoint(h);
    const Point& b = line.getPoint(h + 1);
    return SegmentBoxIndex::Box{ std::min(a.getX(), b.getX()) - tol, std::min(a.getY(), b.getY()) - tol,
        std::max(a.getX(), b.getX()) + tol, std::max(a.getY(), b.getY()) + tol };
}

// The fold-back test of segment j against its neighbour h (the next
// segment, or for a closed line the last segment against the first);
// grown is j's box grown by tol.
bool foldsBack(const LineString& line, std::uint64_t j, std::uint64_t h, bool closingPair,
    const SegmentBoxIndex::Box& grown, double tol, double zeroTol)
{
    const Point& start = line.getPoint(j);
    const Point& end = line.getPoint(j + 1);
    const Point& far = line.getPoint(closingPair ? h : h + 1);
    if (boxContains(grown, far)
        && tol * tol > GeometryAlgorithm::cacPtDistToLine(start, end, far, true, false, zeroTol))
        return footOnSegment(line, j, h, tol);
    const Point& near = line.getPoint(closingPair ? 1 : j);
    if (boxContains(grownSegmentBox(line, h, tol), near)
        && tol * tol > GeometryAlgorithm::cacPtDistToLine(line.getPoint(h), line.getPoint(h + 1), near, true, false,
               GeometryAlgorithm::GeoALG_ZERO))
        return footOnSegment(line, j, h, tol);
    return false;
}

// Distance of c from the line through b and a (|c - b| when a = b), and
// the angle at b between b -> c and b -> a.
void corner(const Point& a, const Point& b, const Point& c, double zeroTol, double& distance, double& angle)
{
    const double ax = a.getX() - b.getX();
    const double ay = a.getY() - b.getY();
    const double cx = c.getX() - b.getX();
    const double cy = c.getY() - b.getY();
    const double legA = std::sqrt(ax * ax + ay * ay);
    const double legC = std::sqrt(cx * cx + cy * cy);
    if (a == b) {
        distance = legC;
    } else {
        distance = (ax * cy - ay * cx) / legA;
        if (distance < -zeroTol)
            distance = -distance;
    }
    if (legA < zeroTol || legC < zeroTol)
        angle = GeometryAlgorithm::GeoALG_PI;
    else
        angle = Mathematics::MathT<double>::ArcCos((ax * cx + ay * cy) / (legA * legC));
}

LinearRing* rectangleRing(const GeoVectorT<Point>& corners)
{
    GeoVectorT<Point> points(corners);
    points.push_back(Point(corners[0]));
    return GeometryFactory::createLinearRing(std::move(points));
}

// A planar topology of the one line: the line as its single arc, cleaned
// and built into faces with the given tolerances.
void buildLineTopology(Topology& topology, const LineString& line, double fuzzyTol, double epsilon)
{
    topology.setFuzzyTolerance(fuzzyTol);
    topology.setIntersectionEpsilon(epsilon);
    topology.setRedundancyVertexTolerance(fuzzyTol);
    TopoArc* arc = new TopoArc(line.clone(), true);
    arc->setAttribute(0);
    topology.addTopoArc(arc, true, -1, -1);
    // Every cleaning step, dangles included, then the faces.
    topology.dealNodeArcTopology(kStepsArcs | kStepFaces);
}

bool onlySpoke(const TopoNode* node, const TopoArc* arc)
{
    return node && node->getArcSpokes().size() == 1 && node->getArcSpokes()[0] == arc;
}

// An arc of a loop: it bounds a face and is closed on itself or is not a
// dangle hanging from the rest at one end.
bool isLoopArc(const TopoArc* arc)
{
    if (!arc->getLeftPolygon() && !arc->getRightPolygon())
        return false;
    const TopoNode* start = arc->getStartNode();
    const TopoNode* end = arc->getEndNode();
    if (start == end)
        return true;
    const bool startFree = onlySpoke(start, arc);
    const bool endFree = onlySpoke(end, arc);
    const bool oneSidedDangle = (startFree && end && end->getArcSpokes().size() > 1)
        || (endFree && start && start->getArcSpokes().size() > 1);
    return !oneSidedDangle;
}

// The free end of an arc that is not an end of the input line.
bool isStrayDangle(const TopoArc* arc, const Point& first, const Point& last)
{
    for (const TopoNode* node : { arc->getStartNode(), arc->getEndNode() }) {
        if (onlySpoke(node, arc)) {
            const Point& p = node->getPoint();
            return !(p == first) && !(p == last);
        }
    }
    return false;
}

LineString* cloneLine(const TopoArc* arc)
{
    return arc->getLineString() ? arc->getLineString()->clone() : nullptr;
}

// The exterior ring of the smallest face among those that have s as a
// vertex (the first of equal areas), cloned; null when none has.
template <class Faces>
LinearRing* smallestFaceThrough(const Faces& faces, const Point& s)
{
    const Polygon* best = nullptr;
    for (const TopoPolygon* face : faces) {
        const Polygon* polygon = face ? face->getPolygon() : nullptr;
        if (!polygon || !polygon->containNode(s))
            continue;
        if (!best || polygon->getAera() < best->getAera())
            best = polygon;
    }
    return best && best->getExteriorRing() ? best->getExteriorRing()->clone() : nullptr;
}

} // namespace

bool GeometryAlgorithm::isLineStringSelfIntersect(const LineString* line, double tol, double tol2, unsigned char mode,
    double zeroTol)
{
    if (!line || line->getPointsCount() < 2)
        return false;
    const std::uint64_t segments = line->getPointsCount() - 1;
    const bool closed = line->isClosed();
    const std::uint64_t last = segments - 1;

    // Segment j is tested against every later segment h whose box meets
    // j's box grown by tol (the closing pair, last against first, counts
    // as a neighbour pair). Every test is independent of the others, so
    // the answer does not depend on the order in which the pairs come.
    auto grownBox = [&](std::uint64_t j) {
        Envelope grown = envelopeOf(line->getPoint(j), line->getPoint(j + 1));
        grown.expandBy(tol);
        return grown;
    };
    auto pairMeets = [&](std::uint64_t j, std::uint64_t h, const Envelope& grown) {
        const Envelope box = envelopeOf(line->getPoint(h), line->getPoint(h + 1));
        if (!grown.intersect(box))
            return false;
        const bool closingPair = closed && j == 0 && h == last && h > j + 1;
        if (h == j + 1 || closingPair)
            return foldsBack(*line, j, h, closingPair,
                SegmentBoxIndex::Box{ grown.getMinX(), grown.getMinY(), grown.getMaxX(), grown.getMaxY() }, tol,
                zeroTol);
        const LineSegment sj(line->getPoint(j), line->getPoint(j + 1));
        const LineSegment sh(line->getPoint(h), line->getPoint(h + 1));
        const LineSegment::IntersectionLocation where
            = LineSegment::IntersectionWithInformation(sj, sh, tol, tol2, mode).first.first;
        return where != LineSegment::NoIntersection && where != LineSegment::CollinearNear;
    };

    // Boxes of the segments; a coordinate that is not a finite number
    // leaves no order to sweep in, and every pair is tested (a box with
    // such a coordinate meets every other, as in an R-tree search).
    SweepScratch& scratch = sweepScratch();
    std::vector<SegmentBoxIndex::Box>& boxes = scratch.boxes;
    std::vector<SegmentBoxIndex::Box>& swept = scratch.swept;
    std::vector<SweepEntry>& order = scratch.order;
    std::vector<SweepEntry>& spare = scratch.spare;
    std::vector<std::size_t>& runs = scratch.runs;
    std::vector<ActiveBox>& active = scratch.active;
    struct ScratchTrim {
        SweepScratch& lists;
        ~ScratchTrim()
        {
            trimScratch(lists.boxes);
            trimScratch(lists.swept);
            trimScratch(lists.order);
            trimScratch(lists.spare);
            trimScratch(lists.runs);
            trimScratch(lists.active);
        }
    } trim{ scratch };
    boxes.resize(segments);
    bool finite = true;
    double lowX = 0, lowY = 0, highX = 0, highY = 0;
    for (std::uint64_t k = 0; k < segments; ++k) {
        const Point& a = line->getPoint(k);
        const Point& b = line->getPoint(k + 1);
        SegmentBoxIndex::Box& box = boxes[k];
        box = SegmentBoxIndex::Box{ std::min(a.getX(), b.getX()), std::min(a.getY(), b.getY()),
            std::max(a.getX(), b.getX()), std::max(a.getY(), b.getY()) };
        finite = finite && std::isfinite(a.getX()) && std::isfinite(a.getY()) && std::isfinite(b.getX())
            && std::isfinite(b.getY());
        if (k == 0) {
            lowX = box.minX, lowY = box.minY, highX = box.maxX, highY = box.maxY;
        } else {
            lowX = std::min(lowX, box.minX), lowY = std::min(lowY, box.minY);
            highX = std::max(highX, box.maxX), highY = std::max(highY, box.maxY);
        }
    }
    if (!finite) {
        for (std::uint64_t j = 0; j < segments; ++j) {
            const Envelope grown = grownBox(j);
            for (std::uint64_t h = j + 1; h < segments; ++h)
                if (pairMeets(j, h, grown))
                    return true;
        }
        return false;
    }

    // The exact test of a candidate pair: j's box grown by tol meets h's
    // box (as Envelope::expandBy and Envelope::intersect compute it); the
    // envelope itself is made only for the neighbour pairs that need it.
    auto candidateMeets = [&](std::uint64_t j, std::uint64_t h) {
        const SegmentBoxIndex::Box& bj = boxes[j];
        const SegmentBoxIndex::Box& bh = boxes[h];
        const double gMinX = bj.minX - tol;
        const double gMinY = bj.minY - tol;
        const double gMaxX = bj.maxX + tol;
        const double gMaxY = bj.maxY + tol;
        if (bh.minX > gMaxX || gMinY > bh.maxY || gMinX > bh.maxX || bh.minY > gMaxY)
            return false;
        const bool closingPair = closed && j == 0 && h == last && h > j + 1;
        if (h == j + 1 || closingPair)
            return foldsBack(*line, j, h, closingPair, SegmentBoxIndex::Box{ gMinX, gMinY, gMaxX, gMaxY }, tol, zeroTol);
        const LineSegment sj(line->getPoint(j), line->getPoint(j + 1));
        const LineSegment sh(line->getPoint(h), line->getPoint(h + 1));
        const LineSegment::IntersectionLocation where
            = LineSegment::IntersectionWithInformation(sj, sh, tol, tol2, mode).first.first;
        return where != LineSegment::NoIntersection && where != LineSegment::CollinearNear;
    };

    // A sweep over the segment boxes along the longer side of the line's
    // box (fewer boxes stay active at once on a tall, narrow ring): a box
    // stays active while the sweep is within reach (tol, with room for
    // rounding) of its far side, and each new box is paired with the active
    // boxes that reach it across. Every pair the exact test accepts is
    // among the candidates whichever way the sweep runs, so the answer does
    // not depend on the direction.
    const bool alongY = highY - lowY > highX - lowX;
    // One room for rounding for the whole line, no smaller than the room
    // of any pair of its coordinates: the far sides of the swept boxes are
    // moved out by reach and that room once, here.
    const double reach = 2 * std::max(tol, 0.0);
    const double largest
        = std::max(std::max(std::fabs(lowX), std::fabs(highX)), std::max(std::fabs(lowY), std::fabs(highY)));
    const double room = reach + 1e-9 * (2 * largest + 1);
    swept.resize(segments);
    order.resize(segments);
    for (std::uint64_t k = 0; k < segments; ++k) {
        const SegmentBoxIndex::Box& b = boxes[k];
        swept[k] = alongY ? SegmentBoxIndex::Box{ b.minY, b.minX, b.maxY + room, b.maxX + room }
                          : SegmentBoxIndex::Box{ b.minX, b.minY, b.maxX + room, b.maxY + room };
        order[k] = SweepEntry{ swept[k].minX, k };
    }
    sortSweep(order, spare, runs);
    active.clear();
    for (const SweepEntry& entry : order) {
        const std::uint64_t k = entry.index;
        const SegmentBoxIndex::Box& box = swept[k];
        std::size_t kept = 0;
        for (const ActiveBox& other : active) {
            if (other.maxX < box.minX)
                continue;
            active[kept++] = other;
            if (other.minY > box.maxY || box.minY > other.maxY)
                continue;
            if (candidateMeets(std::min(other.index, k), std::max(other.index, k)))
                return true;
        }
        active.resize(kept);
        active.push_back(ActiveBox{ box.maxX, box.minY, box.maxY, k });
    }
    return false;
}

bool GeometryAlgorithm::isLineStringSelfIntersect2(const LineString* line, double width, double angleLimit,
    double zeroTol)
{
    if (!line || line->getPointsCount() < 3)
        return false;
    const std::uint64_t n = line->getPointsCount();

    // Spikes; the corner at vertex n - 2 is left to the buffer test.
    for (std::uint64_t i = 1; i + 2 < n; ++i) {
        double distance = 0.0;
        double angle = 0.0;
        corner(line->getPoint(i - 1), line->getPoint(i), line->getPoint(i + 1), zeroTol, distance, angle);
        if (distance < width && angle < angleLimit)
            return true;
    }

    // Buffer rectangles of the segments, indexed by their envelopes.
    const std::uint64_t segments = n - 1;
    std::vector<GeoVectorT<Point>> rectangles(segments);
    std::vector<Envelope> envelopes(segments);
    IdTree tree;
    for (std::uint64_t k = 0; k < segments; ++k) {
        getLineSegmentBufferPoints(line->getPoint(k), line->getPoint(k + 1), width, rectangles[k], zeroTol);
        for (const Point& p : rectangles[k])
            envelopes[k].expandToInclude(p);
        if (rectangles[k].size() != 4)
            continue;
        const double lo[2] = { envelopes[k].getMinX(), envelopes[k].getMinY() };
        const double hi[2] = { envelopes[k].getMaxX(), envelopes[k].getMaxY() };
        tree.insertRect(lo, hi, k);
    }
    // Segments whose rectangle meets only its own and its neighbours' are
    // set aside.
    std::vector<std::uint64_t> kept;
    for (std::uint64_t j = 0; j < segments; ++j) {
        if (rectangles[j].size() != 4)
            continue;
        for (std::uint64_t h : search(tree, envelopes[j])) {
            if (h + 1 != j && h != j && h != j + 1) {
                kept.push_back(j);
                break;
            }
        }
    }
    for (std::size_t a = 0; a < kept.size(); ++a) {
        LinearRing* ringA = rectangleRing(rectangles[kept[a]]);
        bool meet = false;
        for (std::size_t b = a + 1; b < kept.size() && !meet; ++b) {
            if (kept[b] == kept[a] + 1)
                continue;
            LinearRing* ringB = rectangleRing(rectangles[kept[b]]);
            meet = Intersection::isIntersect(ringA, ringB);
            GeometryFactory::destoryGeometry(ringB);
        }
        GeometryFactory::destoryGeometry(ringA);
        if (meet)
            return true;
    }
    return false;
}

LineString* GeometryAlgorithm::removeLineSelfIntersection(const LineString* line, double fuzzyTol, double epsilon)
{
    if (!line)
        return nullptr;
    Topology topology;
    buildLineTopology(topology, *line, fuzzyTol, epsilon);
    AlgorithmVectorT<TopoArc*>& arcs = topology.getTopoArcs();

    // Cut the loops out, one arc at a time. Every deletion takes an arc
    // away, so more rounds than arcs would mean the topology did not settle.
    bool settled = false;
    for (std::size_t round = arcs.size() + 1; round > 0 && !settled; --round) {
        TopoArc* loop = nullptr;
        for (TopoArc* arc : arcs) {
            if (arc && isLoopArc(arc)) {
                loop = arc;
                break;
            }
        }
        if (loop)
            topology.updateDeleteArc(loop, true);
        else
            settled = true;
    }
    if (!settled || arcs.empty())
        return nullptr;
    if (arcs.size() == 1)
        return cloneLine(arcs[0]);

    // Prune the dangles that do not end where the line ends.
    if (!line->isEmpty()) {
        const Point& first = line->getStart();
        const Point& last = line->getEnd();
        settled = false;
        for (std::size_t round = arcs.size() + 1; round > 0 && !settled; --round) {
            AlgorithmVectorT<TopoArc*> dangles;
            for (TopoArc* arc : arcs) {
                if (arc && isStrayDangle(arc, first, last))
                    dangles.push_back(arc);
            }
            if (dangles.empty())
                settled = true;
            else
                topology.updateDeleteArc(dangles, false);
        }
        if (!settled)
            return nullptr;
    }
    topology.dealPsudoNode();
    if (arcs.size() == 1)
        return cloneLine(arcs[0]);
    LineString* ends = GeometryFactory::createLineString();
    if (!line->isEmpty()) {
        ends->appendPoint(line->getStart());
        ends->appendPoint(line->getEnd());
    }
    return ends;
}

LinearRing* GeometryAlgorithm::removeLineSelfIntersection(const LinearRing* ring, double fuzzyTol, double epsilon)
{
    if (!ring)
        return nullptr;
    Topology topology;
    buildLineTopology(topology, *ring, fuzzyTol, epsilon);
    if (ring->isEmpty())
        return nullptr;
    const Point& s = ring->getStart();
    if (LinearRing* island = smallestFaceThrough(topology.getIslandPolygons(), s))
        return island;
    return smallestFaceThrough(topology.searchNetPolygons(Envelope(s, s)), s);
}

} // namespace Algorithm
} // namespace Vel
