// A polygon drawn round a double line cut into its two long sides.

#include <RefineKernel/DoubleLine/EntityDoublePolyline.h>

#include "EntityRing.h"

#include <CartoKernel/similarity/QuadrangleIdentify.h>
#include <CartoKernel/triangle/TriangleGenerate.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/skeleton/PolygonSkeletonExtractor.h>
#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <set>

namespace Vel {
namespace RefineKernel {

using Algorithm::GeometryAlgorithm;
using Algorithm::PolygonSkeletonExtractor;
using Geometries::GeometryFactory;
using Geometries::LineString;
using Geometries::LinearRing;
using Geometries::Point;

namespace {

const double kOutlinePi = 3.14159265358979323846;
// How far a skeleton end may lie from the outline and still cut it.
const double kOutlineHitTolerance = 1e-4;

struct OutlineShortRuns {
    // Every vertex inside a run (the end vertices of its short edges) to the
    // run's start vertex; the start to the vertex after the run; that vertex
    // back to the start.
    std::map<std::size_t, std::size_t> insideToStart;
    std::map<std::size_t, std::size_t> startToAfter;
    std::map<std::size_t, std::size_t> afterToStart;
};

// Groups neighbouring indices: 3, 4, 7 becomes 3, 4 and 7. The input must be ascending, because
// the difference is unsigned.
std::vector<std::vector<std::size_t>> splitConsecutiveRuns(const std::vector<std::size_t>& indices)
{
    std::vector<std::vector<std::size_t>> runs;
    for (std::size_t index : indices) {
        if (runs.empty() || index - runs.back().back() > 1)
            runs.emplace_back();
        runs.back().push_back(index);
    }
    return runs;
}

// Finds chains of edges shorter than the limit, so that cacCornerIndices can treat a chain as one
// rounded corner. With 8 ring points and short edges 2-3 and 3-4, vertices 3 and 4 are inside, the
// run starts at 2 and the vertex after it is 5.
OutlineShortRuns cacShortEdgeRuns(const LinearRing* ring, double squaredEpsilon)
{
    OutlineShortRuns runs;
    const std::size_t n = ring->getPointsCount();
    if (n <= 3)
        return runs;
    std::vector<std::size_t> shortEnds;
    // The closing edge is not tested.
    for (std::size_t k = 0; k + 2 < n; ++k)
        if (GeometryAlgorithm::cacPtDist(ring->getPoint(k), ring->getPoint(k + 1), false) < squaredEpsilon)
            shortEnds.push_back(k + 1);
    for (const std::vector<std::size_t>& run : splitConsecutiveRuns(shortEnds)) {
        const std::size_t start = run.front() - 1;
        // The vertex after a run that reaches the closing vertex is vertex 0.
        const std::size_t after = run.back() + 1 >= n - 1 ? 0 : run.back() + 1;
        for (std::size_t q : run)
            runs.insideToStart[q] = start;
        runs.startToAfter[start] = after;
        runs.afterToStart[after] = start;
    }
    return runs;
}

// Returns the vertices whose angle falls into one of the given ranges, in ascending order and
// without the closing vertex. process() and cacDoubleLine2 rely on that order. Without ranges
// there are no corners, and the later steps work from the skeleton alone.
std::vector<std::size_t> cacCornerIndices(const LinearRing* ring, const OutlineShortRuns& runs,
                                          const std::vector<std::pair<double, double>>& ranges)
{
    std::vector<std::size_t> corners;
    const std::size_t n = ring->getPointsCount();
    if (ranges.empty() || n < 4)
        return corners;
    for (std::size_t i = 0; i + 1 < n; ++i) {
        // Vertices inside a run do not count; the run is represented by its start vertex.
        if (runs.insideToStart.count(i))
            continue;
        std::size_t before = i == 0 ? n - 2 : i - 1;
        std::size_t after = i + 1;
        const auto starts = runs.startToAfter.find(i);
        // The angle at the start of a run looks past the short edges to the vertex after it; a
        // tiny edge would otherwise give a direction that says little about the outline.
        if (starts != runs.startToAfter.end())
            after = starts->second;
        const auto follows = runs.afterToStart.find(i);
        if (follows != runs.afterToStart.end()) {
            before = follows->second;
            after = i + 1;
        }
        const double angle = GeometryAlgorithm::cacAngle(ring->getPoint(i), ring->getPoint(before),
                                                         ring->getPoint(after), GeometryAlgorithm::GeoALG_ZERO);
        // Both bounds are inclusive, and the loop stops at the first match so that overlapping
        // ranges do not store a vertex twice.
        for (const auto& range : ranges)
            if (range.first <= angle && angle <= range.second) {
                corners.push_back(i);
                break;
            }
    }
    return corners;
}

// Neighbours are taken from the full input list, not from those already kept, so two corners close
// to each other are both removed rather than one of them surviving. The list is treated as a
// circle.
std::vector<std::size_t> removeCloseCorners(const LinearRing* ring, const std::vector<std::size_t>& corners,
                                            double squaredEpsilon)
{
    std::vector<std::size_t> kept;
    const std::size_t n = corners.size();
    for (std::size_t k = 0; k < n; ++k) {
        const Point& p = ring->getPoint(corners[k]);
        const Point& before = ring->getPoint(corners[k == 0 ? n - 1 : k - 1]);
        const Point& after = ring->getPoint(corners[k + 1 == n ? 0 : k + 1]);
        if (GeometryAlgorithm::cacPtDist(p, before, false) < squaredEpsilon ||
            GeometryAlgorithm::cacPtDist(p, after, false) < squaredEpsilon)
            continue;
        kept.push_back(corners[k]);
    }
    return kept;
}

using OutlineLineHolder = std::unique_ptr<LineString, void (*)(const Geometries::Geometry*)>;

// Skeleton lines are released through the geometry factory, so the early returns in process() do
// not leak them.
OutlineLineHolder outlineHold(LineString* line) { return OutlineLineHolder(line, GeometryFactory::destoryGeometry); }

// The vertex where a skeleton end cuts the outline; false when the end lies
// on no segment.
bool outlineCutVertex(const LinearRing* ring, const Point& end, std::size_t& vertex)
{
    const std::size_t n = ring->getPointsCount();
    Point hit;
    int segment = -1;
    if (!GeometryAlgorithm::hitOutline(ring, end, kOutlineHitTolerance, &hit, &segment, nullptr, false, false, false,
                                       GeometryAlgorithm::GeoALG_ZERO) ||
        segment < 0 || static_cast<std::size_t>(segment) + 1 >= n)
        return false;
    std::size_t i = static_cast<std::size_t>(segment);
    const Point& from = ring->getPoint(i);
    const Point& to = ring->getPoint(i + 1);
    // The nearer end of the segment that was hit becomes the cut vertex; at equal distance the
    // segment's start is kept.
    if (end == to || Point::Distance(end, to, false) < Point::Distance(end, from, false))
        ++i;
    // The closing vertex is reported as 0, the index under which the corner list knows that place.
    vertex = i >= n - 1 ? 0 : i;
    return true;
}

} // namespace

EntityDoublePolyline::EntityDoublePolyline()
    : m_quadrangleIdentify(CartoKernel::QuadrangleIdentify::create()),
      m_triangleGenerate(CartoKernel::TriangleGenerate::create())
{
}

EntityDoublePolyline::~EntityDoublePolyline()
{
    // reset() uses both helpers, so it has to run before they are destroyed.
    reset();
    CartoKernel::QuadrangleIdentify::destroy(m_quadrangleIdentify);
    CartoKernel::TriangleGenerate::destroy(m_triangleGenerate);
}

EntityDoublePolyline* EntityDoublePolyline::create() { return new EntityDoublePolyline(); }

void EntityDoublePolyline::destroy(EntityDoublePolyline*& object)
{
    delete object;
    object = nullptr;
}

// Destroys the results, so pointers handed out by getResultDoublePolyline are invalid afterwards.
// process() appends without clearing and may set the first-point flag to false, so call this
// between polygons; the angle ranges and other settings are kept.
void EntityDoublePolyline::reset()
{
    m_quadrangleIdentify->reset();
    m_triangleGenerate->reset();
    for (Geometries::Geometry* geometry : m_resultDoublePolylines)
        GeometryFactory::destoryGeometry(geometry);
    m_resultDoublePolylines.clear();
    m_isSkeletonByFirstPoint = true;
}

void EntityDoublePolyline::setDensityScale(double value) { m_triangleGenerate->setDensityScale(value); }
void EntityDoublePolyline::setDensityThreshold(double value) { m_triangleGenerate->setDensityThreshold(value); }
void EntityDoublePolyline::setCollinearAngleEpsilon(double value)
{
    m_triangleGenerate->setCollinearAngleEpsilon(value);
}
void EntityDoublePolyline::setRedundancyVertexEpsilon(double value)
{
    m_triangleGenerate->setRedundancyVertexEpsilon(value);
}
void EntityDoublePolyline::setTinyAreaScale(double value) { m_triangleGenerate->setTinyAreaScale(value); }
void EntityDoublePolyline::setConsiderDirectNeighbor(bool value)
{
    m_triangleGenerate->setConsiderDirectNeighbor(value);
}

void EntityDoublePolyline::addPairAngleEpsilon(double low, double high)
{
    // A reversed pair is ignored without notice; equal bounds are accepted and match exactly one
    // angle.
    if (high >= low)
        m_pairAngleEpsilons.emplace_back(low, high);
}

// Passes out the stored pointers themselves; the object still owns them and frees them in reset()
// and in its destructor.
void EntityDoublePolyline::getResultDoublePolyline(GeometryList& out) const
{
    for (Geometries::Geometry* geometry : m_resultDoublePolylines)
        out.push_back(geometry);
}

LineString* EntityDoublePolyline::getLineStringFormIndexs(const LinearRing* ring, int a, int b) const
{
    // Checked before the cast, since a negative index would turn into a huge unsigned one.
    if (a < 0 || b < 0)
        return nullptr;
    return EntityRing::getLineStringFormIndexs(ring, static_cast<std::size_t>(a), static_cast<std::size_t>(b));
}

void EntityDoublePolyline::cacDoubleLine1(const LinearRing* ring, std::size_t a, std::size_t b)
{
    EntityRing::cacDoubleLine1(ring, a, b, m_isResultByFirstPoint, m_resultDoublePolylines);
}

// Tries the cheapest reading first: a plain quadrangle, then an outline with exactly four corners,
// then the skeleton, whose two ends give the cut vertices. Returns false for a polygon with holes,
// a ring under four points, or a skeleton that is missing or misses the outline.
bool EntityDoublePolyline::process()
{
    if (!m_polygon || m_polygon->getInteriorRingsCount() > 0 || !m_polygon->getExteriorRing())
        return false;
    const LinearRing* ring = m_polygon->getExteriorRing();
    const std::size_t n = ring->getPointsCount();
    if (n < 4)
        return false;
    const double t2 = m_trustDistanceEpsilon * m_trustDistanceEpsilon;
    // The mode is a set of bits: 1 turns on the length rules and the sharp-tip handling, 2 the
    // ratio and four-corner rules. Where both apply to a quadrangle, the length rule wins.
    const bool lengthMode = (m_modeStyle & 1) != 0;
    const bool ratioMode = (m_modeStyle & 2) != 0;

    m_quadrangleIdentify->setOriginalRing(ring);
    if (m_quadrangleIdentify->process(1) > 0 && (lengthMode || ratioMode)) {
        const double e01 = GeometryAlgorithm::cacPtDist(ring->getPoint(0), ring->getPoint(1), false);
        const double e12 = GeometryAlgorithm::cacPtDist(ring->getPoint(1), ring->getPoint(2), false);
        // Length mode takes the longer of the first two edges as the side. The ratio is of
        // squares, so the other rule leaves the first edge only when the second is more than twice
        // as long: edges of 3 and 5 give 25/9, about 2.8, and the first edge stays.
        const bool alongFirstEdge = lengthMode ? e01 > e12 : !(e12 / e01 > 4.0);
        if (alongFirstEdge)
            EntityRing::makeDoublePolyline(ring, 0, 1, 2, 3, m_isResultByFirstPoint, m_resultDoublePolylines);
        else
            EntityRing::makeDoublePolyline(ring, 1, 2, 3, 0, m_isResultByFirstPoint, m_resultDoublePolylines);
        return true;
    }

    OutlineShortRuns runs;
    if (t2 > 0.0 && lengthMode)
        runs = cacShortEdgeRuns(ring, t2);
    std::vector<std::size_t> corners = cacCornerIndices(ring, runs, m_pairAngleEpsilons);
    // Pruning is tried only above four corners, in the hope of reaching the simple four-corner
    // case below.
    if (corners.size() > 4 && ratioMode && t2 > 0.0)
        corners = removeCloseCorners(ring, corners, t2);
    if (corners.size() == 4 && ratioMode) {
        const std::size_t c0 = corners[0], c1 = corners[1], c2 = corners[2], c3 = corners[3];
        // The longer of the first two corner distances becomes the side; equal distances take the
        // second pair.
        if (GeometryAlgorithm::cacPtDist(ring->getPoint(c0), ring->getPoint(c1), false) >
            GeometryAlgorithm::cacPtDist(ring->getPoint(c1), ring->getPoint(c2), false))
            EntityRing::makeDoublePolyline(ring, c0, c1, c2, c3, m_isResultByFirstPoint, m_resultDoublePolylines);
        else
            EntityRing::makeDoublePolyline(ring, c1, c2, c3, c0, m_isResultByFirstPoint, m_resultDoublePolylines);
        return true;
    }

    // The generator is shared between calls, so the previous polygon has to be cleared before this
    // one is added.
    m_triangleGenerate->reset();
    m_triangleGenerate->addSourceGeometry(m_polygon, -1.0);
    m_triangleGenerate->buildDelaunayTopo(false, true, false, 2, true, false);
    Algorithm::DelaunayTopology* topology = m_triangleGenerate->getDelaunayTopology();
    if (!topology)
        return false;
    // Two candidates are built: a skeleton line tied to the ring's start point and the main one.
    // The first is preferred below when it is nearly as good, because it keeps the cut at the
    // point where the outline was begun.
    OutlineLineHolder firstLine =
        outlineHold(PolygonSkeletonExtractor::extractMainSkeletonDirectionLine(topology, ring->getStart(), true));
    OutlineLineHolder mainLine = outlineHold(PolygonSkeletonExtractor::extractMainSkeletonLine(topology, false));
    if (mainLine)
        PolygonSkeletonExtractor::optimizeSkeletonLines(mainLine.get(), topology, 1, kOutlinePi / 6.0, 0.6);
    if (!firstLine || !mainLine || firstLine->getPointsCount() < 2 || mainLine->getPointsCount() < 2)
        return false;

    const double o = firstLine->getLength();
    const double m = mainLine->getLength();
    bool takeFirst = false;
    // The start-point line is considered only if vertex 0 is a corner and the line is no longer
    // than the main one but reaches the set share of its length.
    if (m > 0.0 && std::find(corners.begin(), corners.end(), std::size_t(0)) != corners.end() && o <= m &&
        o / m >= m_skeletonLineLengthRate) {
        const double toEnd = std::min(Point::Distance(firstLine->getStart(), mainLine->getStart(), true),
                                      Point::Distance(firstLine->getStart(), mainLine->getEnd(), true));
        // The more length is lost, the further the line may start from an end of the main line:
        // with lengths 90 and 100, it may start at most 10 away.
        takeFirst = toEnd / m <= 1.0 - o / m;
    }
    OutlineLineHolder& kept = takeFirst ? firstLine : mainLine;
    // Makes cacDoubleLine2 skip the cuts that assume one end lies at the ring's start; reset()
    // sets the flag back.
    if (!takeFirst)
        m_isSkeletonByFirstPoint = false;
    // Turned so that the line begins at the ring's first point and its start gives the first cut
    // vertex.
    if (m_isSkeletonByFirstPoint && kept->getEnd() == ring->getStart())
        kept->reverse();

    std::size_t a = 0;
    std::size_t b = 0;
    if (!outlineCutVertex(ring, kept->getStart(), a) || !outlineCutVertex(ring, kept->getEnd(), b))
        return false;
    // Both ends landed on one vertex, which would make the sides empty, so one of them moves to a
    // neighbouring vertex.
    if (a == b) {
        if (b < n - 1)
            ++b;
        else
            --a;
    }
    if (a > b)
        std::swap(a, b);

    // The start cut lands where the skeleton meets the outline, which on a
    // long cap can lie far beside the cap's corner: it goes to the nearer
    // corner along the ring, so that the side starts at the cap.
    if (!corners.empty() && std::find(corners.begin(), corners.end(), a) == corners.end()) {
        // The set sorts the corners together with the cut vertex, so its neighbours in the list
        // are the corners before and after it along the ring.
        std::set<std::size_t> merged(corners.begin(), corners.end());
        merged.insert(a);
        const std::vector<std::size_t> list(merged.begin(), merged.end());
        const std::size_t at = static_cast<std::size_t>(std::find(list.begin(), list.end(), a) - list.begin());
        const std::size_t previous = list[at == 0 ? list.size() - 1 : at - 1];
        const std::size_t next = list[at + 1 < list.size() ? at + 1 : 0];
        const double lp = EntityRing::cacStretchLength(ring, previous, a);
        const double ln = EntityRing::cacStretchLength(ring, a, next);
        const std::size_t snapped = lp < ln ? previous : next;
        // The move is skipped if it would land on the other cut vertex. No width limit applies
        // here, unlike for the end cut below.
        if (snapped != b)
            a = snapped;
    }
    // Moving across the closure can reverse the order, for example from 1 back to a corner at 9
    // when the other cut is at 5; the steps below need a < b.
    if (a > b)
        std::swap(a, b);

    // The end cut moves to a neighbouring corner too, but only when that corner is closer than the
    // maximum width; otherwise it stays where the skeleton met the outline.
    if (std::find(corners.begin(), corners.end(), b) == corners.end()) {
        std::set<std::size_t> merged(corners.begin(), corners.end());
        merged.insert(a);
        merged.insert(b);
        const std::vector<std::size_t> list(merged.begin(), merged.end());
        const std::size_t at = static_cast<std::size_t>(std::find(list.begin(), list.end(), b) - list.begin());
        // Needs no wrap: a is in the list and smaller than b, so b is not the first entry.
        const std::size_t previous = list[at - 1];
        const std::size_t next = list[at + 1 < list.size() ? at + 1 : 0];
        const double lp = EntityRing::cacStretchLength(ring, previous, b);
        const double ln = EntityRing::cacStretchLength(ring, b, next);
        // When a is one of the neighbours, only the other one can be chosen, since moving onto a
        // would leave a single cut vertex.
        if (previous == a) {
            if (next != a && ln < m_maxWidth)
                b = next;
        } else if (next == a) {
            if (lp < m_maxWidth)
                b = previous;
        } else if (lp < ln && lp < m_maxWidth) {
            b = previous;
        } else if (ln <= lp && ln < m_maxWidth) {
            b = next;
        }
    }
    if (a > b)
        std::swap(a, b);
    cacDoubleLine2(corners, ring, a, b);
    return true;
}

// Chooses how to turn the two cut vertices into sides, given a < b. The corners and both cuts go
// into one sorted list, the cuts are then tried from the most specific to the most general, and
// the first that succeeds adds the result. The last resort splits the ring at the two vertices.
void EntityDoublePolyline::cacDoubleLine2(const std::vector<std::size_t>& corners, const LinearRing* ring,
                                          std::size_t a, std::size_t b)
{
    const bool aIsCorner = std::find(corners.begin(), corners.end(), a) != corners.end();
    std::set<std::size_t> merged(corners.begin(), corners.end());
    merged.insert(a);
    merged.insert(b);
    // With no other corner there is nothing that could form a cap.
    if (merged.size() <= 2) {
        cacDoubleLine1(ring, a, b);
        return;
    }
    std::vector<std::size_t> v(merged.begin(), merged.end());
    std::size_t w = static_cast<std::size_t>(std::find(v.begin(), v.end(), a) - v.begin());
    std::size_t p = static_cast<std::size_t>(std::find(v.begin(), v.end(), b) - v.begin());
    const EntityRing::CutSettings settings{m_isResultByFirstPoint, m_maxWidth};
    GeometryList& out = m_resultDoublePolylines;

    if (m_modeStyle & 1) {
        const double sharp = kOutlinePi / 3.0;
        bool startCopy = false;
        bool endCopy = false;
        if (aIsCorner && EntityRing::cacVertexAngle(ring, a) < sharp && w + 1 < v.size() && v[w + 1] - v[w] != 1) {
            // A sharp start, under 60 degrees, is entered twice so that it stands as a cap of zero
            // length. w stays on the first copy and p moves along with its vertex: 0, 5, 9 with p
            // = 1 becomes 0, 0, 5, 9 with p = 2.
            v.insert(v.begin() + static_cast<std::ptrdiff_t>(w), a);
            ++p;
            startCopy = true;
        }
        // The end needs no corner test of its own. The copy goes in before it, so p ends up on the
        // second copy: 0, 5, 9 with p = 1 becomes 0, 5, 5, 9 with p = 2.
        if (EntityRing::cacVertexAngle(ring, b) < sharp && (p + 1 == v.size() || v[p + 1] - v[p] != 1)) {
            v.insert(v.begin() + static_cast<std::ptrdiff_t>(p), b);
            ++p;
            endCopy = true;
        }
        // Two sharp ends leave no caps at all: both sides run from tip to tip.
        if (startCopy && endCopy) {
            cacDoubleLine1(ring, a, b);
            return;
        }
        // If a tip cut fails, the doubled entry stays in the list, and the later cuts meet it as a
        // stretch of length 0.
        if (startCopy && EntityRing::cutAtSharpStart(ring, w, p, v, settings, out))
            return;
        if (endCopy && EntityRing::cutAtSharpEnd(ring, w, p, v, settings, out))
            return;
    }

    const std::size_t n = v.size();
    if (m_isSkeletonByFirstPoint) {
        if (aIsCorner) {
            if (EntityRing::cutWithLongFirstSide(ring, w, p, v, settings, out))
                return;
            if (EntityRing::cutWithAdjacentEnd(ring, w, p, v, settings, out))
                return;
        } else {
            // The start cut is not a corner, so it is replaced by the entry nearest to b along the
            // ring. The smaller index always comes first, so this length does not run across the
            // closure.
            std::size_t best = n;
            double bestLength = 0.0;
            for (std::size_t k = 0; k < n; ++k) {
                if (k == p || k == w)
                    continue;
                const double length =
                    EntityRing::cacStretchLength(ring, std::min(v[k], b), std::max(v[k], b));
                if (best == n || length < bestLength) {
                    best = k;
                    bestLength = length;
                }
            }
            if (best < n) {
                w = best;
                // The nearest entry may lie after b in the list; the steps below need w < p.
                if (w > p)
                    std::swap(w, p);
                // The two are neighbours, directly or across the closure, so the stretch between
                // them is one side. If they are not, the new pair goes on to cutByEndCaps.
                if (p - w == 1 || (w == 0 && p == n - 1)) {
                    if (n < 4) {
                        cacDoubleLine1(ring, v[w], v[p]);
                    } else if (p - w == 1) {
                        const std::size_t h = v[p + 1 < n ? p + 1 : 0];
                        const std::size_t i = v[w > 0 ? w - 1 : n - 1];
                        // A cap wider than the limit is not dropped: the second side then begins
                        // or ends at the cut vertex itself. The same test serves all four cap ends
                        // here.
                        const std::size_t mEnd = EntityRing::cacStretchLength(ring, v[p], h) > m_maxWidth ? v[p] : h;
                        const std::size_t oEnd = EntityRing::cacStretchLength(ring, i, v[w]) > m_maxWidth ? v[w] : i;
                        EntityRing::makeDoublePolyline(ring, v[w], v[p], mEnd, oEnd, m_isResultByFirstPoint, out);
                    } else {
                        // Across the closure the first side runs from v[p] to v[w], so the caps
                        // lie inwards, after w and before p.
                        const std::size_t h = v[p - 1];
                        const std::size_t i = v[w + 1];
                        const std::size_t mEnd = EntityRing::cacStretchLength(ring, v[w], i) > m_maxWidth ? v[w] : i;
                        const std::size_t oEnd = EntityRing::cacStretchLength(ring, h, v[p]) > m_maxWidth ? v[p] : h;
                        EntityRing::makeDoublePolyline(ring, v[p], v[w], mEnd, oEnd, m_isResultByFirstPoint, out);
                    }
                    return;
                }
            }
        }
    }
    // With fewer than four entries there are not enough corners for a cap at both ends, and the
    // ring is simply split at the two vertices.
    if (n >= 4 && EntityRing::cutByEndCaps(ring, w, p, v, settings, out))
        return;
    cacDoubleLine1(ring, v[w], v[p]);
}

} // namespace RefineKernel
} // namespace Vel
