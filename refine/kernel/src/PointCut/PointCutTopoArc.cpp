#include <RefineKernel/PointCut/PointCutTopoArc.h>

#include <RefineKernel/ArcSetOperation/TopoArcSetOperation.h>

#include <Algorithm/index/RadixPasses.h>
#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/PooledLineString.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoLoadSink.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/TopoSerial.h>
#include <Algorithm/topology/TopoUpdateInfo.h>
#include <Algorithm/topology/Topology.h>
#include <GeosBridge/GeometryPreparedAlgo.h>
#include <Geometries/EnvelopeCorners.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/Polygon.h>

#include <Algorithm/index/HugePages.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <unordered_set>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Vel {
namespace RefineKernel {

using Algorithm::NetPolygon;
using Algorithm::PooledLineString;
using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Algorithm::TopoUpdateInfo;
using Geometries::Envelope;
using Geometries::EnvelopeCorners;
using Geometries::GeometryFactory;
using Geometries::LineString;
using Geometries::Point;

namespace {

// An arc whose line went to one of its pieces (Topology::takeLineAtNodes)
// makes a line of its end nodes' points again: TopoArc::getLineString does
// so when it is first asked.
void takeLineBack(const TopoArc* arc)
{
    arc->getLineString();
}

// Entering one entry into an index costs about this many times its share
// of a packed rebuild (counted on a road network: an arc entered four to
// five times, a node three to four times).
constexpr std::size_t kIndexEntryCost = 4;

// Queued cuts in a row before the next points are probed as a block, and
// the longest block.
constexpr std::size_t kProbeBlockMin = 256;
constexpr std::size_t kProbeBlockMax = 65536;
// Points of a block probed together, their loads of arcs and lines served
// side by side.
constexpr std::size_t kProbeRun = 32;
// Runs of a block whose loads are served side by side (a run of few points
// finds few arcs), and the most points they hold together.
constexpr std::size_t kProbeGroupRuns = 8;
constexpr std::size_t kProbeGroupPoints = 4 * kProbeRun;
// Points of a block per cell of the grid its runs keep to, at least, on
// average.
constexpr std::size_t kProbeCell = 1;
// Entries a run's search of the window round all its points may find
// before the points are searched one by one instead: each point's box is
// tested against every entry found.
constexpr std::size_t kRunEntries = 256;
// A point whose box holds a node: its probe searched no arc.
constexpr std::size_t kNoSearch = static_cast<std::size_t>(-1);
// Nodes per point of a block, at most, for the block to look over every
// node (whether each has spokes) before it is probed.
constexpr std::size_t kNodesCheckedPerPoint = 32;

// Passes over one point: each pass that cuts takes one arc through the
// square out (its pieces end inside the square), so a point needs about
// one pass per arc found at the first look; the rest is headroom.
constexpr std::size_t kPassesPerArc = 2;
constexpr std::size_t kExtraPasses = 4;

// Releases a prepared geometry at scope end.
struct PreparedHolder {
    GeosBridge::PreparedGeometry* prepared = nullptr;
    PreparedHolder() = default;
    PreparedHolder(const PreparedHolder&) = delete;
    PreparedHolder& operator=(const PreparedHolder&) = delete;
    ~PreparedHolder() { GeosBridge::GeometryPreparedAlgo::destroy(prepared); }
};

// Appends the point unless it repeats the piece's last vertex. Inline: a
// cut appends every vertex of its pieces through it.
__attribute__((always_inline)) inline void appendDistinct(Geometries::GeoVectorT<Point>& piece, const Point& p)
{
    if (piece.empty() || !(piece.back() == p))
        piece.push_back(p);
}

// Squared distance from the point px/py to the segment a..b.
inline double squaredSegmentDistance(double px, double py, double ax, double ay, double bx, double by)
{
    const double dx = bx - ax;
    const double dy = by - ay;
    const double length = dx * dx + dy * dy;
    double t = 0.0;
    if (length > 0.0)
        t = std::max(0.0, std::min(1.0, ((px - ax) * dx + (py - ay) * dy) / length));
    const double ex = ax + t * dx - px;
    const double ey = ay + t * dy - py;
    return ex * ex + ey * ey;
}

double squaredSegmentDistance(const Point& p, const Point& a, const Point& b)
{
    return squaredSegmentDistance(p.getX(), p.getY(), a.getX(), a.getY(), b.getX(), b.getY());
}

// Whether the envelope of the segment a..b meets the box (touching counts),
// as Envelope::intersect tells, without making the segment's envelope.
inline bool boxMeetsSegment(const EnvelopeCorners& box, double ax, double ay, double bx, double by)
{
    return !(std::min(ax, bx) > box.maxX || box.minY > std::max(ay, by) || box.minX > std::max(ax, bx) ||
             std::min(ay, by) > box.maxY);
}

// A position by its coordinates: no point object is made for it.
struct Coordinates {
    double x, y;
};

// The point of the segment a..b nearest to p, computed as GEOS's nearest
// points of a point and a segment are (the projection inside the segment,
// otherwise the nearer end), so that the cuts fall where they always fell.
Coordinates nearestOnSegment(double px, double py, double ax, double ay, double bx, double by)
{
    double factor;
    if (px == ax && py == ay) {
        factor = 0.0;
    } else if (px == bx && py == by) {
        factor = 1.0;
    } else {
        const double dx = bx - ax;
        const double dy = by - ay;
        factor = ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy);
    }
    if (factor > 0.0 && factor < 1.0)
        return Coordinates{ax + factor * (bx - ax), ay + factor * (by - ay)};
    const double toA = std::hypot(ax - px, ay - py);
    const double toB = std::hypot(bx - px, by - py);
    return toA < toB ? Coordinates{ax, ay} : Coordinates{bx, by};
}

Point nearestOnSegment(const Point& p, const Point& a, const Point& b)
{
    const Coordinates nearest = nearestOnSegment(p.getX(), p.getY(), a.getX(), a.getY(), b.getX(), b.getY());
    return Point(nearest.x, nearest.y);
}

// Orders the arcs (none null) by creation serial and drops repeats, as a
// sort with TopoSerialLess and std::unique do, with the serials noted when
// the arcs were recorded: at the end of a long run the arcs are cold.
template <class SerialArc>
void sortBySerial(std::vector<SerialArc>& arcs)
{
    auto less = [](const SerialArc& a, const SerialArc& b) {
        return a.serial != b.serial ? a.serial < b.serial : a.arc < b.arc;
    };
    // The pieces of a run of cuts in place are recorded as made, in
    // creation order already.
    constexpr std::size_t kRadixMin = 1024;
    if (arcs.size() >= kRadixMin && !std::is_sorted(arcs.begin(), arcs.end(), less)) {
        // Entries of one serial are one arc (serials are unique and a
        // recorded arc stays allocated), so the stable digit passes over
        // the serial give the order of the sort by serial and address. The
        // serials of a run lie close together (one counter numbers every
        // entity as it is made): the passes run over the serial less the
        // lowest one, and only over the digits that span has.
        std::uint64_t lowest = std::numeric_limits<std::uint64_t>::max();
        std::uint64_t highest = 0;
        for (const SerialArc& e : arcs) {
            lowest = std::min(lowest, e.serial);
            highest = std::max(highest, e.serial);
        }
        const std::uint64_t span = highest - lowest;
        const auto key = [lowest](const SerialArc& e) { return e.serial - lowest; };
        // The passes write every entry of the spare room before reading it:
        // it is left unfilled (a megabyte for a long run).
        const std::size_t n = arcs.size();
        const std::unique_ptr<SerialArc[]> spare(new SerialArc[n]);
        SerialArc* const from = arcs.data();
        SerialArc* const to = spare.get();
        const SerialArc* sorted = Algorithm::radixPassesUpTo(from, to, n, span, key);
        if (sorted != from)
            std::copy(sorted, sorted + n, from);
    } else if (!std::is_sorted(arcs.begin(), arcs.end(), less)) {
        std::sort(arcs.begin(), arcs.end(), less);
    }
    arcs.erase(std::unique(arcs.begin(), arcs.end(),
                           [](const SerialArc& a, const SerialArc& b) { return a.arc == b.arc; }),
               arcs.end());
}

// Loading ahead for the split of queued arcs. The arcs are split in the
// order first cut, which is the order of the points, all over the
// topology: each split waits on chains of loads from memory (the arc, its
// line and vertices, its nodes, their spokes, the spokes' lines and
// vertices, which the spoke sorts read), one load after the other. For a
// run of arcs the chains are walked first, one level at a time over the
// whole run, so that the loads of one level do not wait on each other and
// are served together; the splits then find them in the cache. (Prefetch
// hints alone are not enough: many are dropped on the way.) Only what the
// splits read anyway is read, and nothing changes; the values are thrown
// away, since the splits of the run may change them. Under a deferred
// index the end nodes' spokes are sorted when the batch ends, not by the
// splits: the chains then stop at the spoke lists, which the splits edit.
constexpr std::size_t kWarmRun = 16;
static_assert(2 * kWarmRun <= Algorithm::TopoLoadSink::kSpokeEndsNodesMost, "a run's end nodes are walked together");

// The bit of an arc in a mask of the arcs queued since the last load ahead:
// one of 64, by its address.
inline std::uint64_t queuedBit(const TopoArc* arc)
{
    const std::uint64_t bits = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(arc)) >> 4;
    return std::uint64_t(1) << ((bits * 0x9E3779B97F4A7C15ull) >> 58);
}

template <class Queued>
void warmQueued(const std::vector<Queued>& queued, std::size_t first, std::size_t last, bool sortsDeferred)
{
    Algorithm::TopoLoadSink sink;
    const std::size_t n = last - first;
    const LineString* lines[kWarmRun];
    const TopoNode* nodes[2 * kWarmRun];
    // The arcs: their lines and nodes.
    for (std::size_t k = 0; k < n; ++k) {
        const TopoArc* arc = queued[first + k].arc;
        lines[k] = arc->getLineString();
        nodes[2 * k] = arc->getStartNode();
        nodes[2 * k + 1] = arc->getEndNode();
        if (!queued[first + k].cuts.empty())
            sink.load(queued[first + k].cuts.data());
    }
    // Their vertices; then the nodes' spoke lists, and (unless the sorts
    // wait for the batch's end) the spokes, their lines and vertices.
    for (std::size_t k = 0; k < n; ++k)
        if (lines[k] != nullptr && lines[k]->getPointsCount() > 0)
            sink.load(&lines[k]->getPoint(0));
    if (sortsDeferred) {
        for (std::size_t k = 0; k < 2 * n; ++k)
            if (nodes[k] != nullptr && nodes[k]->getArcSpokeSize() != 0)
                sink.load(nodes[k]->getArcSpokes().data());
        return;
    }
    sink.loadSpokeEnds(nodes, 2 * n);
}

// Orders entries that come in position order by their key and position:
// digit passes give the order of a sort by key and position in linear
// time, through spare (resized to the list); short lists take the sort.
template <class Entry>
void sortByKeyInPlace(std::vector<Entry>& order, std::vector<Entry>& spare)
{
    constexpr std::size_t kRadixMin = 1024;
    if (order.size() < kRadixMin) {
        std::sort(order.begin(), order.end());
        return;
    }
    spare.resize(order.size());
    const Entry* sorted = Algorithm::radixPasses(order.data(), spare.data(), order.size(), {0u, 11u, 22u},
                                                 [](const Entry& e) { return e.key; });
    if (sorted != order.data())
        order.swap(spare);
}

// The envelope round the boxes of half side r about the n points from at
// (x and y side by side in each). Both axes are taken at once (a block
// takes the cover of every run of it and of every group of runs): each
// corner keeps its value unless a coordinate lies strictly beyond it, as
// std::min and std::max over the points do, so a coordinate that does not
// compare leaves it.
template <class At>
Envelope boxesCover(const At* at, std::size_t n, double r)
{
#if defined(__SSE2__)
    static_assert(offsetof(At, y) == offsetof(At, x) + sizeof(double), "a point's coordinates side by side");
    const __m128d reach = _mm_set1_pd(r);
    __m128d least = _mm_set1_pd(std::numeric_limits<double>::infinity());
    __m128d greatest = _mm_set1_pd(-std::numeric_limits<double>::infinity());
    for (std::size_t i = 0; i < n; ++i) {
        const __m128d xy = _mm_loadu_pd(&at[i].x);
        // _mm_min_pd(v, least) is v < least ? v : least, as std::min(least,
        // v) is; _mm_max_pd alike.
        least = _mm_min_pd(_mm_sub_pd(xy, reach), least);
        greatest = _mm_max_pd(_mm_add_pd(xy, reach), greatest);
    }
    double corners[4];
    _mm_storeu_pd(corners, least);
    _mm_storeu_pd(corners + 2, greatest);
    return Envelope(corners[0], corners[1], corners[2], corners[3]);
#else
    double minX = std::numeric_limits<double>::infinity();
    double minY = minX;
    double maxX = -minX;
    double maxY = -minX;
    for (std::size_t i = 0; i < n; ++i) {
        minX = std::min(minX, at[i].x - r);
        minY = std::min(minY, at[i].y - r);
        maxX = std::max(maxX, at[i].x + r);
        maxY = std::max(maxY, at[i].y + r);
    }
    return Envelope(minX, minY, maxX, maxY);
#endif
}

// Whether an end vertex of the line of count vertices (none when count
// is 0) lies in the box, touching counting. An arc's end vertices stand
// where its nodes stand (the nodes' points are written into them), and a
// node stands in the index under its point: the vertices tell what the
// node index would, without the nodes themselves being read.
inline bool lineEndsIn(const LineString* line, std::size_t count, const Algorithm::RTreeRect& box)
{
    auto inBox = [&box](const Point& p) {
        const double x = p.getX();
        const double y = p.getY();
        return Algorithm::RTreeMeasure::overlap(box, Algorithm::RTreeRect{{x, y}, {x, y}});
    };
    return count != 0 && (inBox(line->getPoint(0)) || inBox(line->getPoint(count - 1)));
}

} // namespace

PointCutTopoArc::PointCutTopoArc() = default;

PointCutTopoArc::~PointCutTopoArc() = default;

PointCutTopoArc* PointCutTopoArc::create()
{
    return new PointCutTopoArc();
}

void PointCutTopoArc::destroy(PointCutTopoArc*& cutter)
{
    delete cutter;
    cutter = nullptr;
}

void PointCutTopoArc::addPoint(Point* point, bool takeOver)
{
    if (point == nullptr)
        return;
    if (takeOver) {
        m_ownedPoints.emplace_back(point);
    } else {
        m_copiedPoints.push_back(*point);
        point = &m_copiedPoints.back();
    }
    m_points.push_back(point);
}

void PointCutTopoArc::addPoints(PointVector& points, bool takeOver)
{
    for (Point* point : points)
        addPoint(point, takeOver);
}

void PointCutTopoArc::addNode(TopoNode* node, bool /*takeOver*/)
{
    if (node == nullptr)
        return;
    m_copiedPoints.push_back(node->getPoint());
    m_points.push_back(&m_copiedPoints.back());
}

void PointCutTopoArc::addNodes(TopoNodeVector& nodes, bool takeOver)
{
    for (TopoNode* node : nodes) {
        if (node == nullptr)
            break;
        addNode(node, takeOver);
    }
}

void PointCutTopoArc::dealPtCut()
{
    // A record the caller fetched may have been post-processed since: its
    // removed arcs are gone, and must not be listed again.
    if (m_recordFetched)
        clearRecord();
    m_passLimitHits = 0;
    m_cutsInPlace = 0;
    m_cutCount = 0;
    m_removedAtNodes.clear();
    if (m_topology == nullptr)
        return;
    if (m_splitTolerance <= 0)
        m_splitTolerance = kDefaultSplitTolerance;
    // Cuts that change no face and meet nothing else are made in place;
    // otherwise (pieces to be joined again, coordinates to be rounded or
    // cleaned, point features to be moved) the cut arc is removed and its
    // pieces inserted.
    m_cutInPlace = m_allowCutInPlace && !m_deletePsudoNode && m_topology->getPrecision() < 0 &&
        m_topology->getRedundancyVertexTolerance() <= 0 && m_topology->getSimpleTopoNodesSize() == 0;
    {
        // A run of small updates: the topology keeps its lists open
        // meanwhile, and the rings that list cut arcs are rewritten once,
        // before a general update and when the run ends.
        const Algorithm::Topology::ListEditScope scope(m_topology);
        const Algorithm::Topology::SplitRingScope rings(m_cutInPlace ? m_topology : nullptr);
        // Most points make one cut of two pieces, each on an arc of its own.
        // The run's lists are fresh memory that the run fills: each large
        // one takes huge pages (see HugePages), as the scratch lists of the
        // probes and the record's lists do.
        m_splitPieces.reserve(m_splitPieces.size() + 2 * m_points.size());
        Algorithm::HugePages::adviseRoom(m_splitPieces);
        m_removed.reserve(m_removed.size() + m_points.size());
        Algorithm::HugePages::adviseRoom(m_removed);
        // Each point queues its cuts on one arc at most: the first run's
        // table of queued arcs takes its room at once instead of doubling
        // to it (a flush leaves the next run a small table again).
        const std::size_t queuedMost = std::min(m_points.size(), m_topology->getTopoArcsSize());
        m_queued.reserve(queuedMost);
        Algorithm::HugePages::adviseRoom(m_queued);
        m_queuedIndex.reserve(queuedMost);
        // The plain cuts of an arc are queued and the arc split once into
        // all its pieces; any other point first has the queued cuts made,
        // and so sees the pieces that cutting point after point gives.
        // Between two points that change the topology, what the topology
        // says about each point's box does not change: after a long enough
        // run of queued cuts the next points are probed as a block, in an
        // order that keeps the searches local, the block as long as the run
        // before it.
        std::size_t run = 0;
        m_probeFirst = m_probeLast = 0;
        m_nodesOnArcs = NodesOnArcs::kUnknown;
        for (std::size_t i = 0; i < m_points.size(); ++i) {
            if (m_cutInPlace) {
                if (i >= m_probeLast && run >= kProbeBlockMin)
                    probeBlock(i, std::min(m_points.size(), i + std::min(run, kProbeBlockMax)));
                if (i < m_probeLast && (i - m_probeFirst) % kWarmRun == 0)
                    loadQueuedAhead(i, std::min(m_probeLast, i + kWarmRun));
                const bool queued = i < m_probeLast
                    ? queueProbed(i, m_probes[i - m_probeFirst], m_probeSegments, true)
                                                    : queueCut(i);
                if (queued) {
                    ++run;
                    continue;
                }
            }
            // The topology changes here: the probes made are void.
            run = 0;
            m_probeFirst = m_probeLast = 0;
            flushQueuedCuts();
            cutAtPoint(i);
        }
        m_probeFirst = m_probeLast = 0;
        // The probes' room is let go before the last split makes its
        // pieces, which may then take it.
        std::vector<Probe>().swap(m_probes);
        std::vector<ProbeSegment>().swap(m_probeSegments);
        std::vector<ProbeOrder>().swap(m_probeOrder);
        std::vector<ProbeOrder>().swap(m_probeOrderSpare);
        flushQueuedCuts(true);
        // The lists the record is read into (keepLiveAddedArcs) take their
        // room before the scope rewrites the rings: the room the splits'
        // scratch let go is at hand now, whereas the rewriting frees a
        // small list per face, and the allocator, with those to sort
        // through first, would take a large room from memory never touched
        // before instead.
        m_addedArcs.reserve(m_splitPieces.size() + m_addedArcEnvelopes.size());
        Algorithm::HugePages::adviseRoom(m_addedArcs);
        m_removedArcs.reserve(m_removed.size());
        Algorithm::HugePages::adviseRoom(m_removedArcs);
    }
    completePendingSplits();
    keepLiveAddedArcs();
    // The record holds them now (their nodes stand until the next edit).
    m_removedAtNodes.clear();
}

void PointCutTopoArc::cutAtPoint(std::size_t index)
{
    // The general updates and a free node may leave nodes without spokes.
    m_nodesOnArcs = NodesOnArcs::kUnknown;
    const Point& p = *m_points[index];
    const double x = p.getX();
    const double y = p.getY();
    const double t = m_splitTolerance;
    const Envelope square(x - t, y - t, x + t, y + t);

    PreparedHolder prepared;
    bool cutMade = false;
    // Arcs that qualified but gave no cut, by creation serial (an arc's
    // address may be reused once a cut deleted it).
    std::unordered_set<std::uint64_t> uncut;
    std::size_t passLimit = 0;
    for (std::size_t pass = 0;; ++pass) {
        const Algorithm::AlgorithmVectorT<TopoArc*> arcs = m_topology->searchTopoArcs(square);
        if (pass == 0)
            passLimit = arcs.size() * kPassesPerArc + kExtraPasses;
        if (pass >= passLimit) {
            ++m_passLimitHits;
            return;
        }
        if (arcs.empty()) {
            if (m_processFuzzy && !cutMade && !isCloseToTopoNodes(square))
                addNodeToTopology(index);
            return;
        }
        if (prepared.prepared == nullptr) {
            const Algorithm::OwnedGeometry<Geometries::Polygon> polygon(square.toPolygon());
            prepared.prepared = GeosBridge::GeometryPreparedAlgo::create(polygon.get());
            if (prepared.prepared == nullptr)
                return;
        }
        TopoArc* chosen = nullptr;
        for (TopoArc* arc : arcs) {
            if (arc == nullptr || arc->getLineString() == nullptr || uncut.count(arc->getSerial()) != 0)
                continue;
            if (!isNotCloseToArcNode(arc, square))
                continue;
            if (!GeosBridge::GeometryPreparedAlgo::preparedintersects(prepared.prepared, arc->getLineString()))
                continue;
            chosen = arc;
            break;
        }
        if (chosen == nullptr) {
            // Nothing left to cut here. A point that cut nothing becomes a
            // node of its own, unless a node already stands within reach.
            if (!cutMade && !isCloseToTopoNodes(square))
                addNodeToTopology(index);
            return;
        }
        if (!cutEveryArc(x, y, chosen->getLineString(), square, chosen)) {
            uncut.insert(chosen->getSerial());
            continue;
        }
        cutMade = true;
        // A general insertion may have joined the pieces again at their
        // pseudo node (asked for, or when the cut arc was the topology's
        // only one): no node at the point means there is nothing more to
        // cut here.
        if (!isCloseToTopoNodes(square))
            return;
    }
}

std::vector<std::uint64_t> PointCutTopoArc::getArcSegmentSearchRes(const LineString* line,
                                                                   const Envelope& square) const
{
    // One pass over the segments: an index built for a single search would
    // cost more than the scan it saves.
    std::vector<std::uint64_t> found;
    const std::uint64_t count = line->getPointsCount();
    for (std::uint64_t i = 0; i + 1 < count; ++i) {
        const Point& a = line->getPoint(i);
        const Point& b = line->getPoint(i + 1);
        const Envelope box(std::min(a.getX(), b.getX()), std::min(a.getY(), b.getY()), std::max(a.getX(), b.getX()),
                           std::max(a.getY(), b.getY()));
        if (square.intersect(box))
            found.push_back(i);
    }
    return found;
}

bool PointCutTopoArc::cutEveryArc(double x, double y, LineString* line, const Envelope& square, TopoArc* arc)
{
    const std::vector<std::uint64_t> segments = getArcSegmentSearchRes(line, square);
    if (segments.empty())
        return false;
    const Point target(x, y);
    std::vector<CutPoint> cuts;
    for (std::uint64_t s : segments) {
        // The point itself when it lies on the segment.
        const Point nearest = nearestOnSegment(target, line->getPoint(s), line->getPoint(s + 1));
        // A segment whose envelope meets the square may still pass outside it.
        if (!square.contain(nearest))
            continue;
        bool repeated = false;
        for (const CutPoint& cut : cuts)
            repeated = repeated || cut.isAt(nearest);
        if (!repeated)
            cuts.push_back(CutPoint{nearest.getX(), nearest.getY(), s});
    }
    if (cuts.empty())
        return false;
    TopoArcVector pieces;
    makePieces(line, cuts.data(), cuts.size(), arc, pieces);
    if (pieces.size() < 2) {
        for (TopoArc*& piece : pieces)
            TopoArc::destroyArc(piece);
        return false;
    }
    m_cutCount += cuts.size();
    if (m_cutInPlace && !jointsMeetOthers(arc, pieces) && splitInPlace(arc, pieces)) {
        m_cutsInPlace += cuts.size();
        return true;
    }
    updateNewTopoArc(arc, pieces);
    return true;
}

bool PointCutTopoArc::splitInPlace(TopoArc* arc, const TopoArcVector& pieces)
{
    // The split's record would list the arc and the pieces at hand here:
    // none is kept.
    if (!m_topology->splitArcInPlace(arc, pieces))
        return false;
    if (!m_doUpdateInfo) {
        // Deleted once the rings no longer list it.
        m_pendingSplits.removedArcs->push_back(arc);
        return true;
    }
    // What record() would make of the split's record: the arc out, its
    // pieces in.
    if (!m_addedArcEnvelopes.empty())
        m_addedArcEnvelopes.erase(arc);
    m_removed.push_back(SerialArc{arc, arc->getSerial()});
    if (arc->getHeldLineString() == nullptr)
        m_removedAtNodes.push_back(arc);
    for (TopoArc* piece : pieces)
        m_splitPieces.push_back(SerialArc{piece, piece->getSerial()});
    return true;
}

bool PointCutTopoArc::queueCut(std::size_t index)
{
    Probe found;
    m_liveSegments.clear();
    const Point& p = *m_points[index];
    probe(p.getX(), p.getY(), found, m_liveSegments);
    return queueProbed(index, found, m_liveSegments);
}

void PointCutTopoArc::probeBlock(std::size_t first, std::size_t last)
{
    // The points in the order of a Z curve over their bounding box: points
    // probed one after the other lie near each other, and so do the index
    // entries and the lines their probes read.
    double minX = std::numeric_limits<double>::infinity();
    double minY = minX;
    double maxX = -minX;
    double maxY = -minX;
    for (std::size_t i = first; i < last; ++i) {
        const Point& p = *m_points[i];
        minX = std::min(minX, p.getX());
        minY = std::min(minY, p.getY());
        maxX = std::max(maxX, p.getX());
        maxY = std::max(maxY, p.getY());
    }
    const double scaleX = maxX > minX ? 65535.0 / (maxX - minX) : 0.0;
    const double scaleY = maxY > minY ? 65535.0 / (maxY - minY) : 0.0;
    auto cell = [](double value) {
        // Not-a-number and overflow land on the edges.
        return static_cast<std::uint32_t>(value >= 0.0 ? std::min(value, 65535.0) : 0.0);
    };
    auto spread = [](std::uint32_t v) {
        v = (v | (v << 8)) & 0x00FF00FFu;
        v = (v | (v << 4)) & 0x0F0F0F0Fu;
        v = (v | (v << 2)) & 0x33333333u;
        return (v | (v << 1)) & 0x55555555u;
    };
    // The scratch lists take room once for the longest block still to come
    // (blocks grow run by run up to kProbeBlockMax, within the points
    // left): a list grown block after block would take new memory, which
    // the system clears and maps again, at every block.
    const std::size_t longest = std::max(last - first, std::min(m_points.size() - first, kProbeBlockMax));
    std::vector<ProbeOrder>& order = m_probeOrder;
    order.clear();
    order.reserve(longest);
    for (std::size_t i = first; i < last; ++i) {
        const Point& p = *m_points[i];
        const std::uint32_t key =
            spread(cell((p.getX() - minX) * scaleX)) | (spread(cell((p.getY() - minY) * scaleY)) << 1);
        order.push_back(ProbeOrder{key, static_cast<std::uint32_t>(i - first), p.getX(), p.getY()});
    }
    Algorithm::HugePages::adviseRoom(order);
    m_probeOrderSpare.reserve(longest);
    Algorithm::HugePages::adviseRoom(m_probeOrderSpare);
    sortByKeyInPlace(order, m_probeOrderSpare);
    m_probes.reserve(longest);
    Algorithm::HugePages::adviseRoom(m_probes);
    m_probes.assign(last - first, Probe());
    m_probeSegments.clear();
    // Most points pass near one or two segments.
    m_probeSegments.reserve(2 * longest);
    Algorithm::HugePages::adviseRoom(m_probeSegments);
    // In runs of neighbours along the curve, each within one cell of a
    // grid over the box (the finest whose cells hold kProbeCell points or
    // more on average): a run's points lie close together, and its index
    // searches are made as one.
    unsigned level = 0;
    while (level < 16 && (std::size_t(1) << (2 * (level + 1))) * kProbeCell <= order.size())
        ++level;
    const unsigned cellShift = 2 * (16 - level);
    // Whether every node is an end of an arc, looked over once the block
    // is long against the nodes, and known until a change other than a
    // split in place (which leaves every node with spokes).
    if (m_nodesOnArcs == NodesOnArcs::kUnknown &&
        m_topology->getTopoNodesSize() <= kNodesCheckedPerPoint * (last - first)) {
        m_nodesOnArcs = NodesOnArcs::kYes;
        for (const TopoNode* node : m_topology->getTopoNodes())
            if (node != nullptr && node->getArcSpokeSize() == 0) {
                m_nodesOnArcs = NodesOnArcs::kNo;
                break;
            }
    }
    m_nodesByArcs = m_nodesOnArcs == NodesOnArcs::kYes;
    if (m_nodesByArcs) {
        // The node index is brought up to date as the first probe's search
        // of it would have brought it.
        const Point& p = *m_points[first];
        m_topology->hasTopoNodeIn(Envelope(p.getX(), p.getY(), p.getX(), p.getY()));
    }
    // A few runs in a row are probed together: each run is searched on its
    // own, and the loads of their hits are served side by side.
    std::vector<ProbeAt> group;
    group.reserve(kProbeGroupPoints + kProbeRun);
    std::size_t runEnds[kProbeGroupRuns];
    std::size_t runs = 0;
    std::size_t runStart = 0;
    for (std::size_t k = 0; k < order.size(); ++k) {
        if (group.size() > runStart &&
            (group.size() - runStart == kProbeRun || (order[k].key >> cellShift) != (order[k - 1].key >> cellShift))) {
            runEnds[runs++] = group.size();
            runStart = group.size();
            if (runs == kProbeGroupRuns || group.size() >= kProbeGroupPoints) {
                probeMany(group.data(), runEnds, runs, m_probeSegments);
                group.clear();
                runs = 0;
                runStart = 0;
            }
        }
        group.push_back(ProbeAt{order[k].x, order[k].y, &m_probes[order[k].at]});
    }
    if (group.size() > runStart)
        runEnds[runs++] = group.size();
    if (runs != 0)
        probeMany(group.data(), runEnds, runs, m_probeSegments);
    m_nodesByArcs = false;
    m_probeFirst = first;
    m_probeLast = last;
}

double PointCutTopoArc::queueReach() const
{
    // A node within the box, or an arc passing near, may stop the cut,
    // take it to the general insertion or be cut too: cutAtPoint judges.
    // Every point within the fitting reach of a cut (which lies in the
    // square) is within the box and well within the near distance.
    const double reach = std::max(m_topology->getFuzzyTolerance(), 0.0) + m_topology->getIntersectionEpsilon();
    return m_splitTolerance + reach;
}

void PointCutTopoArc::probe(double x, double y, Probe& found, std::vector<ProbeSegment>& segments)
{
    const ProbeAt at{x, y, &found};
    const std::size_t end = 1;
    probeMany(&at, &end, 1, segments);
}

void PointCutTopoArc::searchRun(const ProbeAt* at, std::size_t n, std::size_t base, double r,
                                const ArcSearchStart* start)
{
    // With every node an end of an arc, a node lies in a point's box only
    // where an arc found there ends in it (the arc's rectangle holds its
    // end points): probeMany looks at the ends of the arcs found instead
    // of the node index being searched here.
    // Points close together: one search of the indexes in a window round
    // them all, its entries filtered by each point's box, gives the nodes
    // and arcs (in the same order) that a search of each box gives.
    bool searched = false;
    if (n > 1) {
        const Envelope window = boxesCover(at, n, r);
        m_runNodes.clear();
        m_runArcs.clear();
        if (!m_nodesByArcs)
            m_topology->searchTopoNodeEntries(window, m_runNodes);
        if (start != nullptr)
            m_topology->searchTopoArcEntries(*start, window, m_runArcs);
        else
            m_topology->searchTopoArcEntries(window, m_runArcs);
        searched = takeRunEntries(at, n, base, r, m_runArcs.data(), m_runArcs.size());
    }
    if (!searched)
        searchPoints(at, n, base, r, start);
}

void PointCutTopoArc::searchRuns(const ProbeAt* at, const std::size_t* runEnds, std::size_t runs, double r,
                                 const ArcSearchStart& start)
{
    // Every run's window (a lone point's is its box) goes down the arc
    // index together with the others: the waits for the index's nodes of
    // the runs overlap.
    std::vector<Algorithm::RTreeRect>& windows = m_runSearch.windows;
    windows.clear();
    for (std::size_t run = 0, from = 0; run < runs; from = runEnds[run++]) {
        const std::size_t n = runEnds[run] - from;
        const Envelope window = n > 1 ? boxesCover(at + from, n, r)
                                      : Envelope(at[from].x - r, at[from].y - r, at[from].x + r, at[from].y + r);
        windows.push_back(
            Algorithm::RTreeRect{{window.getMinX(), window.getMinY()}, {window.getMaxX(), window.getMaxY()}});
    }
    m_runNodes.clear();
    m_runArcs.clear();
    std::size_t ends[kProbeGroupRuns];
    m_topology->searchTopoArcEntries(start, m_runSearch, m_runArcs, ends);
    for (std::size_t run = 0, from = 0; run < runs; from = runEnds[run++]) {
        const std::size_t n = runEnds[run] - from;
        const std::size_t first = run == 0 ? 0 : ends[run - 1];
        if (n == 1) {
            // The search of the point's own box: every entry is a hit.
            m_hitStarts[from] = m_searchHits.size();
            for (std::size_t k = first; k < ends[run]; ++k)
                m_searchHits.push_back(m_runArcs[k].second);
        } else if (!takeRunEntries(at + from, n, from, r, m_runArcs.data() + first, ends[run] - first)) {
            searchPoints(at + from, n, from, r, &start);
        }
    }
}

bool PointCutTopoArc::takeRunEntries(const ProbeAt* at, std::size_t n, std::size_t base, double r,
                                     const RunArcEntry* arcs, std::size_t count)
{
    if (m_runNodes.size() + count > kRunEntries)
        return false;
    std::size_t* const starts = m_hitStarts.data() + base;
    for (std::size_t i = 0; i < n; ++i) {
        const Algorithm::RTreeRect box = {{at[i].x - r, at[i].y - r}, {at[i].x + r, at[i].y + r}};
        starts[i] = m_searchHits.size();
        bool node = false;
        for (const auto& entry : m_runNodes)
            if (Algorithm::RTreeMeasure::overlap(box, entry.first)) {
                node = true;
                break;
            }
        if (node) {
            starts[i] = kNoSearch;
            continue;
        }
        for (std::size_t k = 0; k < count; ++k)
            if (Algorithm::RTreeMeasure::overlap(box, arcs[k].first))
                m_searchHits.push_back(arcs[k].second);
    }
    return true;
}

void PointCutTopoArc::searchPoints(const ProbeAt* at, std::size_t n, std::size_t base, double r,
                                   const ArcSearchStart* start)
{
    std::size_t* const starts = m_hitStarts.data() + base;
    for (std::size_t i = 0; i < n; ++i) {
        const Envelope box(at[i].x - r, at[i].y - r, at[i].x + r, at[i].y + r);
        // A node in the box: nothing is searched, the probe stays empty.
        starts[i] = m_searchHits.size();
        if (!m_nodesByArcs && m_topology->hasTopoNodeIn(box)) {
            starts[i] = kNoSearch;
        } else {
            if (start != nullptr)
                m_topology->searchTopoArcs(*start, box, m_searchHits);
            else
                m_topology->searchTopoArcs(box, m_searchHits);
        }
    }
}

void PointCutTopoArc::probeMany(const ProbeAt* at, const std::size_t* runEnds, std::size_t runs,
                                 std::vector<ProbeSegment>& segments)
{
    const double r = queueReach();
    const double nearLimit = 4.0 * r * r;
    const std::size_t n = runs == 0 ? 0 : runEnds[runs - 1];
    // First the index searches of all the points, then the lines of every
    // arc found, then their vertex lists, each pass over the lot: the arcs
    // and lines lie apart in memory, and loads that do not wait on each
    // other are served together instead of one after the other.
    // The probes are written in the order of the points, all over the
    // block: their lines are asked for now, ahead of the searches.
    for (std::size_t i = 0; i < n; ++i)
        __builtin_prefetch(at[i].found, 1);
    m_searchHits.clear();
    // The scratch lists only grow: each is written before it is read, up to
    // this group's length, and a resize to a group longer than the last
    // would clear the room afresh.
    if (m_hitStarts.size() < n + 1)
        m_hitStarts.resize(n + 1);
    // The runs of a group go down the top of the arc index once, for the
    // window round all their points: each run's search starts below the
    // few branches of that window. A single run searches from the root.
    ArcSearchStart start{};
    if (runs > 1)
        start = m_topology->searchStartOfTopoArcs(boxesCover(at, n, r));
    if (runs > 1 && runs <= kProbeGroupRuns && m_nodesByArcs)
        searchRuns(at, runEnds, runs, r, start);
    else
        for (std::size_t run = 0, from = 0; run < runs; from = runEnds[run++])
            searchRun(at + from, runEnds[run] - from, from, r, runs > 1 ? &start : nullptr);
    m_hitStarts[n] = m_searchHits.size();
    if (m_hitLines.size() < m_searchHits.size())
        m_hitLines.resize(m_searchHits.size());
    if (m_hitCounts.size() < m_searchHits.size())
        m_hitCounts.resize(m_searchHits.size());
    {
        // The arcs' end nodes are read with their lines: for many arcs the
        // two lie in different cache lines, and the arc a point keeps has
        // its nodes looked at below.
        Algorithm::TopoLoadSink sink;
        for (std::size_t k = 0; k < m_searchHits.size(); ++k) {
            const TopoArc* arc = m_searchHits[k];
            m_hitLines[k] = arc != nullptr ? arc->getLineString() : nullptr;
            if (arc != nullptr)
                sink.keep(reinterpret_cast<std::uintptr_t>(arc->getEndNode()));
        }
    }
    {
        // The vertex counts, and the first vertices, where each line's walk
        // below starts, and the last ones, which the look for a node at the
        // ends reads (the values are thrown away).
        Algorithm::TopoLoadSink sink;
        for (std::size_t k = 0; k < m_searchHits.size(); ++k) {
            const std::size_t count = m_hitLines[k] != nullptr ? m_hitLines[k]->getPointsCount() : 0;
            m_hitCounts[k] = count;
            if (count != 0) {
                sink.load(&m_hitLines[k]->getPoint(0));
                if (m_nodesByArcs)
                    sink.load(&m_hitLines[k]->getPoint(count - 1));
            }
        }
    }

    for (std::size_t i = 0; i < n; ++i) {
        if (m_hitStarts[i] == kNoSearch)
            continue;
        std::size_t next = i + 1;
        while (m_hitStarts[next] == kNoSearch)
            ++next;
        const double px = at[i].x;
        const double py = at[i].y;
        // The box and the vertices are read as coordinates: no envelope or
        // point is made.
        const EnvelopeCorners box{px - r, py - r, px + r, py + r};
        const Algorithm::RTreeRect nodeBox = {{px - r, py - r}, {px + r, py + r}};
        auto isNear = [&](const Point& a, const Point& b) {
            const double ax = a.getX();
            const double ay = a.getY();
            const double bx = b.getX();
            const double by = b.getY();
            return boxMeetsSegment(box, ax, ay, bx, by) && squaredSegmentDistance(px, py, ax, ay, bx, by) <= nearLimit;
        };
        TopoArc* arc = nullptr;
        const LineString* line = nullptr;
        // The first segment of the arc that passes near: none before it does.
        std::size_t firstNear = 0;
        // A node in the box, or a second arc passing near: the probe stays
        // empty, whatever the hits after.
        bool empty = false;
        for (std::size_t k = m_hitStarts[i]; k < m_hitStarts[next] && !empty; ++k) {
            const LineString* candidateLine = m_hitLines[k];
            if (candidateLine == nullptr)
                continue;
            const std::size_t count = m_hitCounts[k];
            if (m_nodesByArcs && lineEndsIn(candidateLine, count, nodeBox)) {
                empty = true;
                break;
            }
            std::size_t v = 0;
            while (v + 1 < count && !isNear(candidateLine->getPoint(v), candidateLine->getPoint(v + 1)))
                ++v;
            if (v + 1 >= count)
                continue;
            empty = arc != nullptr;
            arc = m_searchHits[k];
            line = candidateLine;
            firstNear = v;
        }
        // Closed arcs and arcs without both nodes take cutAtPoint.
        if (empty || arc == nullptr || arc->getStartNode() == nullptr || arc->getEndNode() == nullptr ||
            arc->getStartNode() == arc->getEndNode())
            continue;
        Probe& found = *at[i].found;
        found.arc = arc;
        found.first = segments.size();
        // The first segment passing near was found so above; those after
        // it are tested here.
        auto take = [&segments, line](std::size_t s) {
            const Point& a = line->getPoint(s);
            const Point& b = line->getPoint(s + 1);
            segments.push_back(ProbeSegment{s, a.getX(), a.getY(), b.getX(), b.getY()});
        };
        take(firstNear);
        const std::size_t count = line->getPointsCount();
        for (std::size_t s = firstNear + 1; s + 1 < count; ++s)
            if (isNear(line->getPoint(s), line->getPoint(s + 1)))
                take(s);
        found.count = segments.size() - found.first;
    }
}

bool PointCutTopoArc::queueProbed(std::size_t index, const Probe& found, const std::vector<ProbeSegment>& segments,
                                  bool loadedAhead)
{
    TopoArc* arc = found.arc;
    if (arc == nullptr)
        return false;
    const Point& p = *m_points[index];
    const double x = p.getX();
    const double y = p.getY();
    const double t = m_splitTolerance;
    const double r = queueReach();
    // Read as coordinates: no point or envelope is made.
    const EnvelopeCorners square{x - t, y - t, x + t, y + t};
    const EnvelopeCorners box{x - r, y - r, x + r, y + r};

    // The cuts queued on the arc so far stand for the nodes that cutting
    // point after point would have made: each segment is searched in the
    // parts they leave of it, as the pieces would be.
    CutList* queued = nullptr;
    const std::size_t ahead = loadedAhead ? m_aheadPlaces[index - m_aheadFirst] : kNotQueued;
    if (ahead != kNotQueued) {
        queued = &m_queued[ahead].cuts;
    } else if (!loadedAhead || (m_aheadQueued & queuedBit(arc)) != 0) {
        const std::size_t* queuedAt = m_queuedIndex.find(arc);
        queued = queuedAt == nullptr ? nullptr : &m_queued[*queuedAt].cuts;
    }
    m_candidates.clear();
    // A queued cut within the square: the pieces meeting there end in the
    // square and are not cut again, and the point adds no node.
    bool atQueuedNode = false;
    auto inSquare = [&square](double px, double py) { return square.contain(px, py); };
    auto inBox = [&box](double px, double py) { return box.contain(px, py); };
    // Only the segments passing near can be cut or stop the cut.
    for (std::size_t n = 0; n < found.count; ++n) {
        const ProbeSegment& near = segments[found.first + n];
        const std::size_t s = near.segment;
        std::size_t first = 0;
        std::size_t last = 0;
        const CutPoint* cuts = queued != nullptr ? queued->data() : nullptr;
        if (queued != nullptr) {
            auto bySegment = [](const CutPoint& cut, std::uint64_t segment) { return cut.segment < segment; };
            first = static_cast<std::size_t>(std::lower_bound(cuts, cuts + queued->size(), s, bySegment) - cuts);
            last = first;
            while (last < queued->size() && cuts[last].segment == s) {
                if (inSquare(cuts[last].x, cuts[last].y))
                    atQueuedNode = true;
                else if (inBox(cuts[last].x, cuts[last].y))
                    return false;
                ++last;
            }
        }
        // Each part of the segment between queued cuts is cut, or ends at
        // a queued cut in the square.
        bool covered = false;
        for (std::size_t k = first; k <= last; ++k) {
            const double fromX = k == first ? near.ax : cuts[k - 1].x;
            const double fromY = k == first ? near.ay : cuts[k - 1].y;
            const double toX = k == last ? near.bx : cuts[k].x;
            const double toY = k == last ? near.by : cuts[k].y;
            if ((k > first && inSquare(fromX, fromY)) || (k < last && inSquare(toX, toY))) {
                covered = true;
                continue;
            }
            if (!boxMeetsSegment(square, fromX, fromY, toX, toY))
                continue;
            const Coordinates nearest = nearestOnSegment(x, y, fromX, fromY, toX, toY);
            if (!inSquare(nearest.x, nearest.y))
                continue;
            covered = true;
            bool repeated = false;
            for (const auto& candidate : m_candidates)
                repeated = repeated || (candidate.first.x == nearest.x && candidate.first.y == nearest.y);
            if (!repeated)
                m_candidates.push_back(std::make_pair(CutPoint{nearest.x, nearest.y, s}, k));
        }
        // A part of the arc passes near without being cut here.
        if (!covered)
            return false;
    }
    if (atQueuedNode)
        return m_candidates.empty();
    // All the cuts of one point fall in one piece.
    const std::size_t at = m_candidates.front().second;
    for (const auto& candidate : m_candidates)
        if (candidate.second != at)
            return false;
    if (queued == nullptr) {
        m_queuedIndex.set(arc, m_queued.size());
        m_queued.emplace_back(arc);
        m_aheadQueued |= queuedBit(arc);
        queued = &m_queued.back().cuts;
    }
    for (std::size_t k = 0; k < m_candidates.size(); ++k)
        queued->insert(at + k, m_candidates[k].first);
    return true;
}

void PointCutTopoArc::CutList::insert(std::size_t at, const CutPoint& cut)
{
    if (m_count < kLocal && m_more == nullptr) {
        for (std::size_t i = m_count; i > at; --i)
            m_local[i] = m_local[i - 1];
        m_local[at] = cut;
        ++m_count;
        return;
    }
    insertMore(at, cut);
}

// Kept apart from insert: the list on the heap takes a call of its own,
// and the cuts that stay in the entry (nearly all) do not pay for setting
// it up. The heap's room is the least power of two, four or more, that
// holds the count: a list that is full has a power of two of cuts, and
// moves to twice the room.
__attribute__((noinline)) void PointCutTopoArc::CutList::insertMore(std::size_t at, const CutPoint& cut)
{
    constexpr std::size_t kFirstRoom = 2 * kLocal;
    const bool full = m_more == nullptr || (m_count >= kFirstRoom && (m_count & (m_count - 1)) == 0);
    if (full) {
        const std::size_t room = m_more == nullptr ? kFirstRoom : 2 * m_count;
        std::unique_ptr<CutPoint[]> grown(new CutPoint[room]);
        std::copy(data(), data() + m_count, grown.get());
        m_more = std::move(grown);
    }
    CutPoint* const cuts = m_more.get();
    std::copy_backward(cuts + at, cuts + m_count, cuts + m_count + 1);
    cuts[at] = cut;
    ++m_count;
}

void PointCutTopoArc::loadQueuedAhead(std::size_t first, std::size_t last)
{
    // The points come in list order, their arcs all over the topology and
    // their probes' segments all over the block (probed in curve order):
    // the segments, the table slots and the queued cuts their queueProbed
    // reads are loaded first, one level over the run at a time, so that
    // the loads are served together. The values are thrown away.
    static_assert(kWarmRun <= kAheadMost, "a run's places in the queue are noted");
    Algorithm::TopoLoadSink sink;
    const std::size_t* at[kWarmRun];
    const std::size_t n = last - first;
    for (std::size_t k = 0; k < n; ++k) {
        const Probe& found = m_probes[first + k - m_probeFirst];
        if (found.count != 0)
            sink.load(&m_probeSegments[found.first]);
    }
    for (std::size_t k = 0; k < n; ++k) {
        const TopoArc* arc = m_probes[first + k - m_probeFirst].arc;
        at[k] = arc != nullptr ? m_queuedIndex.find(arc) : nullptr;
        m_aheadPlaces[k] = at[k] != nullptr ? *at[k] : kNotQueued;
    }
    m_aheadFirst = first;
    m_aheadQueued = 0;
    const CutPoint* cuts[kWarmRun];
    for (std::size_t k = 0; k < n; ++k)
        cuts[k] = at[k] != nullptr && !m_queued[*at[k]].cuts.empty() ? m_queued[*at[k]].cuts.data() : nullptr;
    for (std::size_t k = 0; k < n; ++k)
        if (cuts[k] != nullptr)
            sink.load(cuts[k]);
}

void PointCutTopoArc::flushQueuedCuts(bool last)
{
    if (m_queued.empty())
        return;
    // Nothing is queued while the batch is split; the list keeps its room
    // for the next run.
    std::vector<QueuedArc>& queued = m_queued;
    m_queuedIndex.clear();
    // Splits the topology refuses take the general updates afterwards.
    std::vector<std::pair<TopoArc*, TopoArcVector> > refused;
    {
        // A batch large against the topology rebuilds the arc and node
        // indexes once instead of taking out every arc cut and entering
        // every piece and node.
        std::size_t cuts = 0;
        for (const QueuedArc& entry : queued)
            cuts += entry.cuts.size();
        const std::size_t entries = 2 * (queued.size() + cuts);
        const bool rebuild = entries * kIndexEntryCost >=
            m_topology->getTopoArcsSize() + m_topology->getTopoNodesSize() + entries;
        const Algorithm::Topology::SplitIndexScope index(rebuild ? m_topology : nullptr);
        m_topology->reserveSplitsInPlace(queued.size(), queued.size() + cuts);
        for (std::size_t q = 0; q < queued.size(); ++q) {
            if (q % kWarmRun == 0) {
                const std::size_t end = std::min(queued.size(), q + kWarmRun);
                warmQueued(queued, q, end, rebuild);
                // With the arcs at hand, their places in the topology's tables.
                const TopoArc* run[kWarmRun];
                for (std::size_t k = q; k < end; ++k)
                    run[k - q] = queued[k].arc;
                m_topology->loadSplitsAhead(run, end - q);
            }
            QueuedArc& entry = queued[q];
            TopoArc* arc = entry.arc;
            // One list serves every arc of the batch.
            TopoArcVector& pieces = m_flushPieces;
            // A two-point arc gives its line to its last piece (see
            // Topology::takeLineAtNodes); an arc that stays takes a line of
            // its nodes again.
            makePieces(arc->getLineString(), entry.cuts.data(), entry.cuts.size(), arc, pieces, arc);
            if (pieces.size() < 2) {
                for (TopoArc*& piece : pieces)
                    TopoArc::destroyArc(piece);
                takeLineBack(arc);
                continue;
            }
            m_cutCount += entry.cuts.size();
            if (pieces.size() == entry.cuts.size() + 1 && splitInPlace(arc, pieces)) {
                m_cutsInPlace += entry.cuts.size();
                continue;
            }
            takeLineBack(arc);
            refused.push_back(std::make_pair(arc, pieces));
        }
        // Nothing is queued after the last split of a run: the queue's room
        // is let go before the scope packs the indexes.
        if (last)
            std::vector<QueuedArc>().swap(queued);
    }
    queued.clear();
    for (auto& entry : refused)
        updateNewTopoArc(entry.first, entry.second);
}

bool PointCutTopoArc::jointsMeetOthers(const TopoArc* arc, const TopoArcVector& pieces) const
{
    // Within this reach an insertion would fit the new node to another one
    // or split another arc at it.
    const double reach = std::max(m_topology->getFuzzyTolerance(), 0.0) + m_topology->getIntersectionEpsilon();
    for (std::size_t i = 0; i + 1 < pieces.size(); ++i) {
        const Point& joint = pieces[i]->getEndPoint();
        const Envelope box(joint.getX() - reach, joint.getY() - reach, joint.getX() + reach, joint.getY() + reach);
        if (m_topology->hasTopoNodeIn(box))
            return true;
        for (TopoArc* other : m_topology->searchTopoArcs(box)) {
            if (other == arc || other == nullptr || other->getLineString() == nullptr)
                continue;
            const std::size_t count = other->getPointsCount();
            for (std::size_t k = 0; k + 1 < count; ++k) {
                const Point& a = other->getPoint(k);
                const Point& b = other->getPoint(k + 1);
                const Envelope segment(std::min(a.getX(), b.getX()), std::min(a.getY(), b.getY()),
                                       std::max(a.getX(), b.getX()), std::max(a.getY(), b.getY()));
                if (box.intersect(segment) && squaredSegmentDistance(joint, a, b) <= reach * reach)
                    return true;
            }
        }
    }
    return false;
}

void PointCutTopoArc::makePieces(const LineString* line, const CutPoint* cuts, std::size_t cutCount, const TopoArc* arc,
                                 TopoArcVector& pieces, TopoArc* lineOwner)
{
    const std::uint64_t count = line->getPointsCount();
    const bool sharesNames = !arc->getSharedNameIDs().empty();
    pieces.clear();
    if (pieces.capacity() < cutCount + 1)
        pieces.reserve(cutCount + 1);
    // Piece k runs from cut k - 1 (the line's start for the first piece)
    // over the vertices between to cut k (the line's end for the last).
    // Its line is filled where it stands: a sequence built apart and moved
    // in would cost a construction and a destruction more per piece.
    for (std::size_t k = 0; k <= cutCount; ++k) {
        const bool fromCut = k > 0;
        const bool toCut = k < cutCount;
        const std::uint64_t firstVertex = fromCut ? cuts[k - 1].segment + 1 : 0;
        const std::uint64_t endVertex = toCut ? cuts[k].segment + 1 : count;
        // The last piece of a two-point line, the cut point and the end,
        // may take the line over, its room just that of a new line's, once
        // every other piece has read it: only the cut point is written.
        LineString* pieceLine = lineOwner != nullptr && fromCut && !toCut && count == 2 &&
                !(cuts[k - 1].point() == line->getPoint(1))
            ? m_topology->takeLineAtNodes(lineOwner)
            : nullptr;
        if (pieceLine != nullptr) {
            Point& start = pieceLine->getPoint(0);
            start.setX(cuts[k - 1].x);
            start.setY(cuts[k - 1].y);
        } else {
            pieceLine = PooledLineString::create(m_linePool,
                                                 endVertex - firstVertex + (fromCut ? 1 : 0) + (toCut ? 1 : 0));
            Geometries::GeoVectorT<Point>& sequence = pieceLine->getPoints();
            if (fromCut)
                sequence.push_back(cuts[k - 1].point());
            for (std::uint64_t v = firstVertex; v < endVertex; ++v)
                appendDistinct(sequence, line->getPoint(v));
            if (toCut)
                appendDistinct(sequence, cuts[k].point());
            if (sequence.size() < 2) {
                GeometryFactory::destoryGeometry(pieceLine);
                continue;
            }
        }
        TopoArc* piece = m_topology->createArcInPool(pieceLine);
        if (piece == nullptr)
            continue;
        // The piece stands for the same source features as the arc it was
        // cut from.
        piece->setProperty(arc, true, true);
        if (sharesNames)
            piece->getSharedNameIDs() = arc->getSharedNameIDs();
        pieces.push_back(piece);
    }
}

void PointCutTopoArc::completePendingSplits()
{
    if (m_pendingSplits.removedArcs->empty())
        return;
    m_topology->updateArcPostProcess(m_pendingSplits);
    m_pendingSplits.removedArcs->clear();
}

void PointCutTopoArc::updateNewTopoArc(TopoArc* arc, TopoArcVector& pieces)
{
    m_generalUpdates = true;
    m_nodesOnArcs = NodesOnArcs::kUnknown;
    // The general updates may delete nodes: the removed arcs that answer
    // for their points from their nodes take lines of them first.
    for (TopoArc* removed : m_removedAtNodes)
        takeLineBack(removed);
    m_removedAtNodes.clear();
    // The general updates may delete pieces without listing them: each is
    // then looked for in the index under the envelope it has now.
    for (std::size_t i = m_splitEnvelopes.size(); i < m_splitPieces.size(); ++i)
        m_splitEnvelopes.push_back(m_splitPieces[i].arc->getEnvelope());
    m_piecesBeforeGeneral = m_splitPieces.size();
    // The general updates read the faces.
    m_topology->flushSplitRings();
    completePendingSplits();
    TopoUpdateInfo removal = m_topology->updateRemoveArc(arc, m_deletePsudoNode);
    if (m_doUpdateInfo)
        record(removal);
    else
        m_topology->updateArcPostProcess(removal);
    TopoUpdateInfo insertion = m_topology->updateInsertArc(pieces, m_deletePsudoNode, kRebuildRatio);
    if (m_doUpdateInfo)
        record(insertion);
    else
        m_topology->updateArcPostProcess(insertion);
}

void PointCutTopoArc::record(TopoUpdateInfo& info)
{
    // What this update made and kept, by the arc set operation over the
    // update's own short lists. New entities are held by address with the
    // envelope they had: one may be deleted by a later update without being
    // listed, so they are neither ordered nor read before the run ends.
    // Removed ones stay allocated until the caller's post-processing.
    TopoArcVector made;
    TopoArcSetOperation::operate(*info.addedArcs, *info.removedArcs, made, TopoArcSetOperation::kDifference);
    for (TopoArc* arc : made)
        if (arc != nullptr)
            m_addedArcEnvelopes[arc] = arc->getEnvelope();
    for (TopoArc* arc : *info.removedArcs)
        if (arc != nullptr) {
            m_addedArcEnvelopes.erase(arc);
            m_removed.push_back(SerialArc{arc, arc->getSerial()});
        }
    for (NetPolygon* polygon : *info.addedNetPolygons)
        if (polygon != nullptr)
            m_addedPolygonEnvelopes[polygon] = polygon->getEnvelope();
    for (NetPolygon* polygon : *info.removedNetPolygons)
        if (polygon != nullptr) {
            m_addedPolygonEnvelopes.erase(polygon);
            m_removedPolygons.insert(polygon);
        }
}

void PointCutTopoArc::keepLiveAddedArcs()
{
    // A new arc or face is still held when the index finds it under the
    // envelope it had; only those are read, to order them by creation.
    // Cuts in place delete nothing: without a general update every new arc
    // recorded is still held.
    // Pieces cut again are among the removed arcs (still allocated). A
    // removed arc made before every piece is none of them, nor sits in the
    // room of one deleted since: when every removed arc is older than the
    // oldest piece, no piece needs looking up.
    std::uint64_t newestRemoved = 0;
    for (const SerialArc& entry : m_removed)
        newestRemoved = std::max(newestRemoved, entry.serial);
    std::uint64_t oldestPiece = std::numeric_limits<std::uint64_t>::max();
    for (const SerialArc& entry : m_splitPieces)
        oldestPiece = std::min(oldestPiece, entry.serial);
    const bool piecesRemoved = !m_removed.empty() && newestRemoved >= oldestPiece;
    Algorithm::TopologyPointerSet<TopoArc> removed(piecesRemoved ? m_removed.size() : 0);
    if (piecesRemoved)
        for (const SerialArc& entry : m_removed)
            removed.insert(entry.arc);
    // Without a general update the new arcs are the pieces not cut again,
    // recorded as made: listed straight from the record while their
    // serials rise (as they do when nothing else made arcs meanwhile).
    bool listed = !m_generalUpdates && m_addedArcEnvelopes.empty();
    if (listed) {
        // Written in place (the list sized once, then cut to what was
        // kept): a push per piece costs more than the copy itself.
        m_addedArcs.clear();
        m_addedArcs.resize(m_splitPieces.size());
        TopoArc** const kept = m_addedArcs.data();
        std::size_t count = 0;
        std::uint64_t last = 0;
        for (const SerialArc& piece : m_splitPieces) {
            if (piecesRemoved && removed.contains(piece.arc))
                continue;
            if (count != 0 && !(last < piece.serial)) {
                listed = false;
                break;
            }
            last = piece.serial;
            kept[count++] = piece.arc;
        }
        m_addedArcs.resize(count);
    }
    std::vector<SerialArc> added;
    if (!listed)
        added.reserve(m_addedArcEnvelopes.size() + m_splitPieces.size());
    // One list takes the hits of every search.
    std::vector<TopoArc*> near;
    auto isHeld = [&](TopoArc* arc, const Envelope& envelope) {
        if (!m_generalUpdates)
            return true;
        near.clear();
        m_topology->searchTopoArcs(envelope, near);
        return std::find(near.begin(), near.end(), arc) != near.end();
    };
    for (const auto& entry : m_addedArcEnvelopes)
        if (isHeld(entry.first, entry.second))
            added.push_back(SerialArc{entry.first, entry.first->getSerial()});
    // Pieces made after the last general update: only cuts in place came
    // after them, and those list everything they take out.
    const bool anyAddedByGeneral = !m_addedArcEnvelopes.empty();
    for (std::size_t i = 0; i < m_splitPieces.size() && !listed; ++i) {
        const SerialArc& piece = m_splitPieces[i];
        if ((piecesRemoved && removed.contains(piece.arc)) ||
            (anyAddedByGeneral && m_addedArcEnvelopes.count(piece.arc) != 0))
            continue;
        if (i >= m_piecesBeforeGeneral)
            added.push_back(piece);
        else if (isHeld(piece.arc, m_splitEnvelopes[i]))
            // Its room may have gone to a later arc: the serial is read again.
            added.push_back(SerialArc{piece.arc, piece.arc->getSerial()});
    }
    sortBySerial(added);
    sortBySerial(m_removed);
    Algorithm::TopoSerialSet<NetPolygon> addedPolygons;
    for (const auto& entry : m_addedPolygonEnvelopes) {
        const Algorithm::AlgorithmVectorT<NetPolygon*> near = m_topology->searchNetPolygons(entry.second);
        if (std::find(near.begin(), near.end(), entry.first) != near.end())
            addedPolygons.insert(entry.first);
    }
    const auto arcOf = [](const SerialArc& entry) { return entry.arc; };
    if (!listed) {
        m_addedArcs.clear();
        m_addedArcs.resize(added.size());
        std::transform(added.cbegin(), added.cend(), m_addedArcs.data(), arcOf);
    }
    m_removedArcs.clear();
    m_removedArcs.resize(m_removed.size());
    std::transform(m_removed.cbegin(), m_removed.cend(), m_removedArcs.data(), arcOf);
    m_addedNetPolygons.clear();
    for (NetPolygon* polygon : addedPolygons)
        m_addedNetPolygons.push_back(polygon);
    m_removedNetPolygons.clear();
    for (NetPolygon* polygon : m_removedPolygons)
        m_removedNetPolygons.push_back(polygon);
}

void PointCutTopoArc::clearRecord()
{
    m_addedArcEnvelopes.clear();
    m_addedPolygonEnvelopes.clear();
    m_splitPieces.clear();
    m_splitEnvelopes.clear();
    m_removed.clear();
    m_removedAtNodes.clear();
    m_removedPolygons.clear();
    m_addedArcs.clear();
    m_removedArcs.clear();
    m_addedNetPolygons.clear();
    m_removedNetPolygons.clear();
    m_generalUpdates = false;
    m_piecesBeforeGeneral = 0;
    m_recordFetched = false;
}

void PointCutTopoArc::getTopoUpdateInfo(TopoUpdateInfo& info)
{
    m_recordFetched = true;
    info.addedArcs->insert(info.addedArcs->end(), m_addedArcs.cbegin(), m_addedArcs.cend());
    info.removedArcs->insert(info.removedArcs->end(), m_removedArcs.cbegin(), m_removedArcs.cend());
    info.addedNetPolygons->insert(info.addedNetPolygons->end(), m_addedNetPolygons.cbegin(),
                                  m_addedNetPolygons.cend());
    info.removedNetPolygons->insert(info.removedNetPolygons->end(), m_removedNetPolygons.cbegin(),
                                    m_removedNetPolygons.cend());
}

void PointCutTopoArc::addNodeToTopology(std::size_t index)
{
    m_topology->addTopoNodeDirectly(TopoNode::createTopoNode(*m_points[index], -1));
}

bool PointCutTopoArc::isCloseToTopoNodes(const Envelope& square) const
{
    return m_topology->hasTopoNodeIn(square);
}

bool PointCutTopoArc::isNotCloseToArcNode(const TopoArc* arc, const Envelope& square)
{
    const Point& start = arc->getStartNode() != nullptr ? arc->getStartNode()->getPoint() : arc->getStartPoint();
    const Point& end = arc->getEndNode() != nullptr ? arc->getEndNode()->getPoint() : arc->getEndPoint();
    return !square.contain(start) && !square.contain(end);
}

} // namespace RefineKernel
} // namespace Vel
