#include <CartoKernel/triangle/TriangleFilter.h>

#include <CartoKernel/neighbour/GeometryDistance.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Algorithm/triangulate/TriTopoArc.h>
#include <Algorithm/triangulate/TriTopoNode.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>
#include <Geometries/Envelope.h>
#include <Geometries/Geometry.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>
#include <GeosBridge/GeometryPreparedAlgo.h>

#include "../ErasePositions.h"
#include "ObstacleSegments.h"
#include "Prefetch.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <utility>

namespace Vel {
namespace CartoKernel {

using Algorithm::DelaunayTopology;
using Algorithm::GeometryAlgorithm;
using Algorithm::TriTopoArc;
using Algorithm::TriTopoNode;
using Algorithm::TriTopoPolygon;
using Geometries::Envelope;
using Geometries::Geometry;
using Geometries::GeometryFactory;
using Geometries::Point;
using Geometries::Polygon;

namespace {

constexpr double kDefaultObtuseAngleEpsilon = M_PI / 36;
constexpr double kDefaultBoundaryArcAngleEpsilon = M_PI / 18;
constexpr double kErasedAngleMin = 1e-5;
constexpr double kErasedStraightAngle = 3;
constexpr double kErasedStraightTolerance = 1e-4;
constexpr double kErasedPi = 3.1415;

bool flaggedTrue(const TriTopoPolygon* triangle)
{
    return triangle != nullptr && triangle->getFlag();
}

bool sidesDifferInFlag(const TriTopoArc* arc)
{
    return arc != nullptr && arc->getLeftPolygon() != nullptr && arc->getRightPolygon() != nullptr &&
           arc->getLeftPolygon()->getFlag() != arc->getRightPolygon()->getFlag();
}

// Whether the arc lacks a triangle on a side or its two triangles differ.
bool isBoundaryArc(const TriTopoArc* arc)
{
    return arc != nullptr &&
           (arc->getLeftPolygon() == nullptr || arc->getRightPolygon() == nullptr ||
            arc->getLeftPolygon()->getFlag() != arc->getRightPolygon()->getFlag());
}

std::uint64_t attributePosition(double value)
{
    if (!(value >= 0) || !(value < 1.8e19))
        return TriangleFilter::kNoPosition;
    return static_cast<std::uint64_t>(value);
}

// The results become the kept triangles (in key order) less the dropped ones.
void keepUndropped(const std::vector<TriTopoPolygon*>& kept, std::vector<const TriTopoPolygon*>& dropped,
                   TriangleList& results)
{
    std::sort(dropped.begin(), dropped.end(), std::less<const TriTopoPolygon*>());
    results.clear();
    for (TriTopoPolygon* t : kept) {
        if (!std::binary_search(dropped.begin(), dropped.end(), t, std::less<const TriTopoPolygon*>()))
            results.push_back(t);
    }
}

// Whether the triangle's largest angle (at the corner across its longest
// arc) reaches the limit whose cosine is given, from the arc lengths by the
// law of cosines: 1 yes, 0 no, -1 too close to call (or degenerate), where
// the angle measured at the corner decides. The band left to it is many
// times the rounding of either way.
int largestAngleReaches(const TriTopoPolygon* triangle, double cosLimit)
{
    if (triangle->getArcsSize() != 3 || triangle->getNodesSize() != 3)
        return -1;
    double c = triangle->getArc(0)->getArcLength();
    double a = triangle->getArc(1)->getArcLength();
    double b = triangle->getArc(2)->getArcLength();
    if (a > c)
        std::swap(a, c);
    if (b > c)
        std::swap(b, c);
    // The measured angle of a corner on a vanishing arc is a straight one.
    const double shortest = std::max(1e-9 * c, 1e3 * GeometryAlgorithm::GeoALG_ZERO);
    if (!(a > shortest) || !(b > shortest) || !std::isfinite(c))
        return -1;
    const double cosine = (a * a + b * b - c * c) / (2 * a * b);
    const double band = 1e-12 + 1e-13 * (a * a + b * b + c * c) / (a * b);
    if (cosine < cosLimit - band)
        return 1;
    if (cosine > cosLimit + band)
        return 0;
    return -1;
}

} // namespace

// ---- Triangle order --------------------------------------------------------

namespace {

std::uint64_t addressBits(const TriTopoPolygon* triangle)
{
    return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(triangle));
}

} // namespace

void TriangleOrder::assign(const TriangleList& triangles)
{
    m_count = triangles.size();
    m_lastTriangle = nullptr;
    m_lastSerial = std::numeric_limits<std::uint64_t>::max();
    m_lastRun = 0;
    m_hasNull = std::find(triangles.begin(), triangles.end(), nullptr) != triangles.end();
    const std::size_t count = std::min<std::size_t>(triangles.size(), std::numeric_limits<std::uint32_t>::max());
    m_byRuns = assignRuns(triangles, count);
    if (m_byRuns) {
        std::vector<Slot>().swap(m_slots);
        m_shift = 63;
    } else {
        m_runStarts.clear();
        m_runs.clear();
        assignTable(triangles, count);
    }
}

bool TriangleOrder::assignRuns(const TriangleList& triangles, std::size_t count)
{
    m_runStarts.clear();
    m_runs.clear();
    // The spacing: the commonest step between neighbours of the list
    // among the first ones, no smaller than a triangle.
    std::vector<std::uint64_t> steps;
    for (std::size_t i = 1; i < count && steps.size() < 255; ++i) {
        if (triangles[i - 1] == nullptr || triangles[i] == nullptr)
            continue;
        const std::uint64_t a = addressBits(triangles[i - 1]);
        const std::uint64_t b = addressBits(triangles[i]);
        if (b > a && b - a >= sizeof(TriTopoPolygon))
            steps.push_back(b - a);
    }
    if (steps.empty())
        return false;
    std::sort(steps.begin(), steps.end());
    std::uint64_t stride = steps.front();
    std::size_t best = 0;
    for (std::size_t i = 0, j = 0; i < steps.size(); i = j) {
        while (j < steps.size() && steps[j] == steps[i])
            ++j;
        if (j - i > best) {
            best = j - i;
            stride = steps[i];
        }
    }
    m_stride = stride;
    m_strideShift = 0;
    while (((stride >> m_strideShift) & 1) == 0)
        ++m_strideShift;
    const std::uint64_t odd = stride >> m_strideShift;
    // Newton's iteration doubles the bits of the inverse right each step,
    // from the three an odd number is its own inverse to.
    std::uint64_t inverse = odd;
    for (int k = 0; k < 5; ++k)
        inverse *= 2 - odd * inverse;
    m_strideInverse = inverse;
    m_strideQuotientLimit = ~static_cast<std::uint64_t>(0) / odd;
    // Runs in list order; more than one run in eight positions is not
    // worth it.
    const std::size_t limit = count / 8 + 1;
    // The last run is grown in locals and listed when the next one starts
    // (or the list ends). A triangle extends it when it lies at the run's
    // end, a whole number of strides after its start, and its position is
    // the next one: that number of strides after the run's first.
    bool open = false;
    std::uint64_t runStart = 0;
    std::uint64_t runEnd = 0;
    std::uint64_t runFirst = 0;
    std::uint64_t runNext = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const TriTopoPolygon* triangle = triangles[i];
        if (triangle == nullptr)
            continue;
        const std::uint64_t address = addressBits(triangle);
        if (open && runEnd == address && runNext == i) {
            runEnd += stride;
            ++runNext;
            continue;
        }
        if (m_runs.size() + (open ? 1 : 0) == limit)
            return false;
        if (open) {
            m_runStarts.push_back(runStart);
            m_runs.push_back(Run{runEnd, runFirst});
        }
        open = true;
        runStart = address;
        runEnd = address + stride;
        runFirst = i;
        runNext = i + 1;
    }
    if (open) {
        m_runStarts.push_back(runStart);
        m_runs.push_back(Run{runEnd, runFirst});
    }
    // By address; overlapping runs (a triangle listed twice, or spacing
    // that does not fit) leave the keys to the table.
    std::vector<std::size_t> byAddress(m_runs.size());
    for (std::size_t r = 0; r < byAddress.size(); ++r)
        byAddress[r] = r;
    std::sort(byAddress.begin(), byAddress.end(),
              [this](std::size_t x, std::size_t y) { return m_runStarts[x] < m_runStarts[y]; });
    std::vector<std::uint64_t> starts(m_runs.size());
    std::vector<Run> runs(m_runs.size());
    for (std::size_t r = 0; r < byAddress.size(); ++r) {
        starts[r] = m_runStarts[byAddress[r]];
        runs[r] = m_runs[byAddress[r]];
        if (r > 0 && runs[r - 1].end > starts[r])
            return false;
    }
    m_runStarts = std::move(starts);
    m_runs = std::move(runs);
    // The windows: about four a run over the span of the runs, each naming
    // the first run that ends after the window's start.
    m_windowFirst.clear();
    m_windowShift = 0;
    if (!m_runs.empty()) {
        const std::uint64_t span = m_runs.back().end - m_runStarts.front();
        const std::uint64_t wanted = 4 * static_cast<std::uint64_t>(m_runs.size());
        while ((span >> m_windowShift) >= wanted)
            ++m_windowShift;
        const std::size_t windows = static_cast<std::size_t>(span >> m_windowShift) + 1;
        m_windowFirst.resize(windows);
        std::size_t r = 0;
        for (std::size_t w = 0; w < windows; ++w) {
            const std::uint64_t start = m_runStarts.front() + (static_cast<std::uint64_t>(w) << m_windowShift);
            while (r < m_runs.size() && m_runs[r].end <= start)
                ++r;
            m_windowFirst[w] = static_cast<std::uint32_t>(r);
        }
    }
    return true;
}

void TriangleOrder::assignTable(const TriangleList& triangles, std::size_t count)
{
    // A power of two at least 1.5 times the count keeps the probes short
    // (addresses spread evenly over their window) and the table small.
    unsigned bits = 4;
    while ((static_cast<std::size_t>(1) << bits) * 2 < 3 * triangles.size())
        ++bits;
    m_shift = 64 - bits;
    m_slots.assign(static_cast<std::size_t>(1) << bits, Slot{0, 0, 0});
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t i = 0; i < count; ++i) {
        const TriTopoPolygon* triangle = triangles[i];
        if (triangle == nullptr)
            continue;
        const std::uint64_t address = addressBits(triangle);
        const std::uint32_t low = static_cast<std::uint32_t>(address);
        const std::uint32_t high = static_cast<std::uint32_t>(address >> 32);
        std::size_t slot = home(triangle);
        while ((m_slots[slot].low | m_slots[slot].high) != 0 &&
               (m_slots[slot].low != low || m_slots[slot].high != high))
            slot = (slot + 1) & mask;
        if ((m_slots[slot].low | m_slots[slot].high) == 0)
            m_slots[slot] = Slot{low, high, static_cast<std::uint32_t>(i)};
    }
}

std::size_t TriangleOrder::home(const TriTopoPolygon* triangle) const
{
    // Triangles come from pools of large blocks and the list mostly follows
    // their addresses: within a window of the table's size the address maps
    // straight to its slot, so a pass in list order sweeps the table instead
    // of jumping about; each window is offset by a Fibonacci hash of its
    // place, so that blocks do not pile onto the same slots. The low five
    // bits of an address are below the size of a triangle.
    const std::uint64_t address = addressBits(triangle) >> 5;
    const unsigned bits = 64 - m_shift;
    const std::uint64_t window = address >> bits;
    return static_cast<std::size_t>((address + window * 0x9E3779B97F4A7C15ull) & ((std::uint64_t(1) << bits) - 1));
}

std::uint64_t TriangleOrder::serial(const TriTopoPolygon* triangle) const
{
    if (triangle == m_lastTriangle)
        return m_lastSerial;
    std::uint64_t found = std::numeric_limits<std::uint64_t>::max();
    if (triangle != nullptr)
        found = m_byRuns ? serialInRuns(addressBits(triangle)) : serialInTable(triangle);
    m_lastTriangle = triangle;
    m_lastSerial = found;
    return found;
}

std::uint64_t TriangleOrder::serialInRuns(std::uint64_t address) const
{
    // Lookups mostly stay in the run of the last one.
    std::size_t r = m_lastRun;
    if (r >= m_runs.size() || address < m_runStarts[r] || address >= m_runs[r].end) {
        // Else from the first run that ends after the start of the
        // address's window, over the few that start before the address.
        if (m_runs.empty() || address < m_runStarts.front())
            return std::numeric_limits<std::uint64_t>::max();
        const std::uint64_t w = (address - m_runStarts.front()) >> m_windowShift;
        if (w >= m_windowFirst.size())
            return std::numeric_limits<std::uint64_t>::max();
        r = m_windowFirst[static_cast<std::size_t>(w)];
        while (r < m_runs.size() && m_runs[r].end <= address)
            ++r;
        if (r == m_runs.size() || address < m_runStarts[r])
            return std::numeric_limits<std::uint64_t>::max();
        m_lastRun = r;
    }
    std::uint64_t strides = 0;
    if (!strideQuotient(address - m_runStarts[r], strides))
        return std::numeric_limits<std::uint64_t>::max();
    return m_runs[r].first + strides;
}

std::uint64_t TriangleOrder::serialInTable(const TriTopoPolygon* triangle) const
{
    if (m_slots.empty())
        return std::numeric_limits<std::uint64_t>::max();
    const std::uint64_t address = addressBits(triangle);
    const std::uint32_t low = static_cast<std::uint32_t>(address);
    const std::uint32_t high = static_cast<std::uint32_t>(address >> 32);
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t slot = home(triangle); (m_slots[slot].low | m_slots[slot].high) != 0; slot = (slot + 1) & mask) {
        if (m_slots[slot].low == low && m_slots[slot].high == high)
            return m_slots[slot].serial;
    }
    return std::numeric_limits<std::uint64_t>::max();
}

bool TriangleSerialLess::operator()(const TriTopoPolygon* a, const TriTopoPolygon* b) const
{
    if (order != nullptr) {
        const std::uint64_t sa = order->serial(a);
        const std::uint64_t sb = order->serial(b);
        if (sa != sb)
            return sa < sb;
    }
    return std::less<const TriTopoPolygon*>()(a, b);
}

// ---- Grouping --------------------------------------------------------------

// The triangle on the other side of the arc from t; null when t lies on
// neither side (or nothing lies beyond).
static TriTopoPolygon* triangleAcross(TriTopoArc* arc, const TriTopoPolygon* t)
{
    if (arc->getLeftPolygon() == t)
        return arc->getRightPolygon();
    if (arc->getRightPolygon() == t)
        return arc->getLeftPolygon();
    return nullptr;
}

typedef std::vector<std::pair<TriTopoPolygon*, TriTopoArc*>> WalkStack;

// Depth-first from the triangle through the arc into the flagged triangles
// beyond; candidate(next) answers cheaply, without side effects, whether
// next may still be free, claim(next) whether it was (and takes it), and
// the walk goes on from each triangle claimed. The flag is read only for a
// candidate: the lookups by key read no memory of the triangle's. stack is
// scratch space.
template <class Candidate, class Claim, class Flagged>
void walkFlaggedThroughArc(TriTopoPolygon* triangle, TriTopoArc* arc, TriangleList& group, WalkStack& stack,
                           Candidate candidate, Claim claim, Flagged flagged)
{
    stack.clear();
    stack.emplace_back(triangle, arc);
    while (!stack.empty()) {
        auto [p, b] = stack.back();
        stack.pop_back();
        if (p == nullptr || b == nullptr)
            continue;
        TriTopoPolygon* next = triangleAcross(b, p);
        if (next == nullptr || !candidate(next) || !flagged(next) || !claim(next))
            continue;
        group.push_back(next);
        TriTopoArc* x = nullptr;
        TriTopoArc* y = nullptr;
        TriangleFilter::getOtherTwoArcs(next, b, x, y);
        // The walk reads these arcs and the triangles beyond them next, and
        // a group's judge the nodes: asked for together, their loads
        // overlap instead of following one another.
        TriangleFilterPrefetch::parts(next, TriangleFilterPrefetch::kArcs | TriangleFilterPrefetch::kNeighbours | TriangleFilterPrefetch::kNodes);
        if (x != nullptr)
            stack.emplace_back(next, x);
        if (y != nullptr)
            stack.emplace_back(next, y);
    }
}

// The same reading each triangle's own flag.
template <class Candidate, class Claim>
void walkFlaggedThroughArc(TriTopoPolygon* triangle, TriTopoArc* arc, TriangleList& group, WalkStack& stack,
                           Candidate candidate, Claim claim)
{
    walkFlaggedThroughArc(triangle, arc, group, stack, candidate, claim,
                          [](const TriTopoPolygon* next) { return next->getFlag(); });
}

void collectGroupThroughArc(TriTopoPolygon* triangle, TriTopoArc* arc, TriangleSet& candidates, TriangleList& group)
{
    WalkStack stack;
    walkFlaggedThroughArc(
        triangle, arc, group, stack, [](const TriTopoPolygon*) { return true; },
        [&](TriTopoPolygon* next) {
            auto found = candidates.find(next);
            if (found == candidates.end())
                return false;
            candidates.erase(found);
            return true;
        });
}

void collectGroupAroundTriangle(TriTopoPolygon* triangle, TriangleSet& candidates, TriangleList& group)
{
    if (triangle == nullptr)
        return;
    for (unsigned long long i = 0; i < 3; ++i)
        collectGroupThroughArc(triangle, triangle->getArc(i), candidates, group);
}

void indexGroupEnvelopes(const TriangleGroups& groups, GroupEnvelopeTree& tree)
{
    for (std::size_t i = 0; i < groups.size(); ++i) {
        Envelope envelope;
        bool any = false;
        for (const TriTopoPolygon* triangle : groups[i]) {
            if (triangle == nullptr)
                continue;
            envelope.expandToInclude(triangle->getEnvelope());
            any = true;
        }
        if (!any)
            continue;
        const double lo[2] = {envelope.getMinX(), envelope.getMinY()};
        const double hi[2] = {envelope.getMaxX(), envelope.getMaxY()};
        tree.insertRect(lo, hi, static_cast<std::uint64_t>(i));
    }
}

// ---- Life cycle and inputs -------------------------------------------------

TriangleFilter::TriangleFilter()
    : m_order(new TriangleOrder()), m_erasedTriangles(TriangleSerialLess{m_order.get()}),
      m_erasedWithoutKey(TriangleSerialLess{m_order.get()}),
      m_specialTwoAttriSet(TriangleSerialLess{m_order.get()}), m_obtuseAngleEpsilon(kDefaultObtuseAngleEpsilon),
      m_boundaryArcAngleEpsilon(kDefaultBoundaryArcAngleEpsilon),
      m_oneAttriTriangles(TriangleSerialLess{m_order.get()})
{
}

TriangleFilter::~TriangleFilter()
{
    reset();
}

TriangleFilter* TriangleFilter::create()
{
    return new TriangleFilter();
}

void TriangleFilter::destroy(TriangleFilter*& filter)
{
    delete filter;
    filter = nullptr;
}

void TriangleFilter::reset()
{
    m_sourceGeometries.clear();
    m_obstacleGeometries.clear();
    m_obstacleIndex.reset();
    m_triangleGroups.clear();
    m_triangleGroupsAttributes.clear();
    m_resultTriangles.clear();
    m_erasedTriangles.clear();
    m_erasedSetFresh = true;
    m_erasedMarks.assign(m_erasedMarks.size(), 0);
    m_erasedList.clear();
    m_erasedWithoutKey.clear();
    m_erasedCount = 0;
    m_threeAttriTriangles.clear();
    m_specialTwoAttriTriangles.clear();
    m_specialTwoAttriSet.clear();
    m_specialTwoAttriSetFresh = true;
    m_oneAttriTriangles.clear();
    m_oneAttriList.clear();
    m_oneAttriSetFresh = true;
    m_obtuseTriangles.clear();
    m_connerTriangles.clear();
    m_filteredOneAttriTriangles.clear();
}

namespace {

// Whether the list names the same triangles in the same places as the kept
// one: the addresses compared as bytes, a list at a time.
bool sameTriangles(const std::vector<TriTopoPolygon*>& kept, const TriangleList& list)
{
    return kept.size() == list.size() &&
           (list.empty() || std::memcmp(kept.data(), list.data(), list.size() * sizeof(TriTopoPolygon*)) == 0);
}

} // namespace

void TriangleFilter::refreshOrder()
{
    // Keys must not change under a filled set.
    if (m_delaunayTopology != nullptr && m_erasedCount == 0 && m_threeAttriTriangles.entries.empty() &&
        m_specialTwoAttriTriangles.entries.empty() && m_oneAttriList.empty()) {
        // The keys depend on the list alone: when the set-up asks again for
        // the same list (setDelaunayTopology, then initialFilterTriangle)
        // the order made the first time serves.
        const TriangleList& listed = m_delaunayTopology->getTriTopoPolygons();
        if (!sameTriangles(m_orderList, listed)) {
            m_order->assign(listed);
            m_orderList.assign(listed.begin(), listed.end());
        }
        m_erasedList.clear();
        m_erasedMarks.assign(m_order->size(), 0);
        // The filter steps erase nearly every triangle of a merge's gaps:
        // room for all at once, instead of a list grown by copies into
        // ever larger fresh blocks.
        m_erasedList.reserve(m_order->size());
    }
}

const TriangleOrder* TriangleFilter::orderOfList(const TriangleList& triangles) const
{
    if (!sameTriangles(m_orderList, triangles))
        return nullptr;
    return m_order.get();
}

void TriangleFilter::setDelaunayTopology(DelaunayTopology* topology)
{
    m_delaunayTopology = topology;
    refreshOrder();
}

void TriangleFilter::setSourceGeometries(Geometries::GeoVectorT<Geometry*>& sources)
{
    m_sourceGeometries = sources;
}

void TriangleFilter::addObstacleGeometry(const Geometry* obstacle)
{
    if (obstacle == nullptr)
        return;
    m_obstacleGeometries.push_back(obstacle);
}

TriangleSet TriangleFilter::makeSet() const
{
    return TriangleSet(TriangleSerialLess{m_order.get()});
}

namespace {

// The range's triangles once each in the order of the sets (key, then
// address), nulls left out.
template <class Range>
std::vector<TriTopoPolygon*> sortedByKey(const TriangleOrder& order, const Range& triangles)
{
    std::vector<std::pair<std::uint64_t, TriTopoPolygon*>> keyed;
    keyed.reserve(triangles.size());
    for (TriTopoPolygon* t : triangles) {
        if (t != nullptr)
            keyed.emplace_back(order.serial(t), t);
    }
    // The set's order: key, then address. Lists mostly come in that order
    // with a few triangles appended: the ordered front stays, the rest is
    // sorted and merged in.
    const auto less = [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first < b.first : std::less<const TriTopoPolygon*>()(a.second, b.second);
    };
    const auto tail = std::is_sorted_until(keyed.begin(), keyed.end(), less);
    std::sort(tail, keyed.end(), less);
    std::inplace_merge(keyed.begin(), tail, keyed.end(), less);
    std::vector<TriTopoPolygon*> sorted;
    sorted.reserve(keyed.size());
    for (const auto& entry : keyed) {
        if (sorted.empty() || sorted.back() != entry.second)
            sorted.push_back(entry.second);
    }
    return sorted;
}

} // namespace

void TriangleFilter::erase(TriTopoPolygon* triangle)
{
    const std::uint64_t key = m_order->serial(triangle);
    if (key < m_erasedMarks.size()) {
        if (m_erasedMarks[key] != 0)
            return;
        m_erasedMarks[key] = 1;
        m_erasedList.emplace_back(key, triangle);
    } else if (!m_erasedWithoutKey.insert(triangle).second) {
        return;
    }
    ++m_erasedCount;
    m_erasedSetFresh = false;
}

void TriangleFilter::unerase(TriTopoPolygon* triangle)
{
    const std::uint64_t key = m_order->serial(triangle);
    if (key < m_erasedMarks.size()) {
        if (m_erasedMarks[key] == 0)
            return;
        m_erasedMarks[key] = 0;
    } else if (m_erasedWithoutKey.erase(triangle) == 0) {
        return;
    }
    --m_erasedCount;
    m_erasedSetFresh = false;
}

bool TriangleFilter::isErased(const TriTopoPolygon* triangle) const
{
    const std::uint64_t key = m_order->serial(triangle);
    if (key < m_erasedMarks.size())
        return m_erasedMarks[key] != 0;
    return m_erasedWithoutKey.count(const_cast<TriTopoPolygon*>(triangle)) != 0;
}

std::vector<TriTopoPolygon*> TriangleFilter::erasedTriangles() const
{
    std::vector<TriTopoPolygon*> list;
    list.reserve(m_erasedCount);
    for (const auto& [key, t] : m_erasedList) {
        if (m_erasedMarks[key] != 0)
            list.push_back(t);
    }
    list.insert(list.end(), m_erasedWithoutKey.begin(), m_erasedWithoutKey.end());
    return list;
}

void TriangleFilter::collectErasedAround(TriTopoPolygon* triangle, TriangleList& group,
                                         const std::vector<char>* flagView)
{
    if (triangle == nullptr)
        return;
    WalkStack stack;
    for (unsigned long long i = 0; i < 3; ++i)
        walkFlaggedThroughArc(
            triangle, triangle->getArc(i), group, stack, [&](const TriTopoPolygon* next) { return isErased(next); },
            [&](TriTopoPolygon* next) {
                unerase(next);
                return true;
            },
            [&](const TriTopoPolygon* next) {
                if (flagView != nullptr) {
                    const std::uint64_t key = m_order->serial(next);
                    if (key < flagView->size() && (*flagView)[key] != 0)
                        return (*flagView)[key] == 1;
                }
                return next->getFlag();
            });
}

namespace {

// The triangles in key order, as a triangle list.
template <class Triangles>
TriangleList listByKey(const TriangleOrder& order, const Triangles& triangles)
{
    TriangleList list;
    const std::vector<TriTopoPolygon*> sorted = sortedByKey(order, triangles);
    list.reserve(sorted.size());
    for (TriTopoPolygon* t : sorted)
        list.push_back(t);
    return list;
}

} // namespace

TriangleList TriangleFilter::orderedByKey(const TriangleList& triangles) const
{
    return listByKey(*m_order, triangles);
}

TriangleList TriangleFilter::orderedByKey(const std::vector<TriTopoPolygon*>& triangles) const
{
    return listByKey(*m_order, triangles);
}

std::vector<TriTopoPolygon*> TriangleFilter::orderedOneAttriTriangles() const
{
    return sortedByKey(*m_order, m_oneAttriList);
}

const TriangleSet& TriangleFilter::getOneAttriTriangles() const
{
    if (!m_oneAttriSetFresh) {
        m_oneAttriTriangles.clear();
        for (TriTopoPolygon* t : orderedOneAttriTriangles())
            m_oneAttriTriangles.insert(m_oneAttriTriangles.end(), t);
        m_oneAttriSetFresh = true;
    }
    return m_oneAttriTriangles;
}

void TriangleFilter::addKeyed(KeyedTriangles& triangles, TriTopoPolygon* triangle) const
{
    const std::uint64_t key = m_order->serial(triangle);
    if (triangles.ordered && !triangles.entries.empty()) {
        const auto& last = triangles.entries.back();
        triangles.ordered =
            last.first < key || (last.first == key && std::less<const TriTopoPolygon*>()(last.second, triangle));
    }
    triangles.entries.emplace_back(key, triangle);
    if (&triangles == &m_specialTwoAttriTriangles)
        m_specialTwoAttriSetFresh = false;
}

const std::vector<std::pair<std::uint64_t, TriTopoPolygon*>>& TriangleFilter::inOrder(KeyedTriangles& triangles)
{
    if (!triangles.ordered) {
        auto& entries = triangles.entries;
        // The set's order: key, then address; a triangle added twice sits
        // beside itself.
        const auto less = [](const auto& a, const auto& b) {
            return a.first != b.first ? a.first < b.first : std::less<const TriTopoPolygon*>()(a.second, b.second);
        };
        const auto tail = std::is_sorted_until(entries.begin(), entries.end(), less);
        std::sort(tail, entries.end(), less);
        std::inplace_merge(entries.begin(), tail, entries.end(), less);
        entries.erase(std::unique(entries.begin(), entries.end(),
                                  [](const auto& a, const auto& b) { return a.second == b.second; }),
                      entries.end());
        triangles.ordered = true;
    }
    return triangles.entries;
}

const TriangleSet& TriangleFilter::getSpecialTwoAttriTriangles() const
{
    if (!m_specialTwoAttriSetFresh) {
        m_specialTwoAttriSet.clear();
        for (const auto& entry : inOrder(m_specialTwoAttriTriangles))
            m_specialTwoAttriSet.insert(m_specialTwoAttriSet.end(), entry.second);
        m_specialTwoAttriSetFresh = true;
    }
    return m_specialTwoAttriSet;
}

const TriangleSet& TriangleFilter::erasedSet() const
{
    if (m_erasedSetFresh)
        return m_erasedTriangles;
    // Keyed triangles in key order, then those without key (which the
    // comparison puts last), each appended at the end.
    m_erasedTriangles.clear();
    std::vector<std::pair<std::uint64_t, TriTopoPolygon*>> keyed;
    keyed.reserve(m_erasedList.size());
    for (const auto& entry : m_erasedList) {
        if (m_erasedMarks[entry.first] != 0)
            keyed.push_back(entry);
    }
    // A key names one triangle: sorted by key, a repeated entry sits
    // beside its first.
    std::sort(keyed.begin(), keyed.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t i = 0; i < keyed.size(); ++i) {
        if (i == 0 || keyed[i].first != keyed[i - 1].first)
            m_erasedTriangles.insert(m_erasedTriangles.end(), keyed[i].second);
    }
    for (TriTopoPolygon* t : m_erasedWithoutKey)
        m_erasedTriangles.insert(m_erasedTriangles.end(), t);
    m_erasedSetFresh = true;
    return m_erasedTriangles;
}

// ---- Steps -------------------------------------------------------------------

void TriangleFilter::initialFilterTriangle()
{
    if (m_delaunayTopology == nullptr)
        return;
    refreshOrder();
    const auto& listed = m_delaunayTopology->getTriTopoPolygons();
    const std::size_t n = listed.size();
    for (std::size_t i = 0; i < n; ++i) {
        TriangleFilterPrefetch::ahead(listed, i, n, TriangleFilterPrefetch::kNodes);
        TriTopoPolygon* triangle = listed[i];
        if (triangle == nullptr || !triangle->getFlag())
            continue;
        triangle->cacNodeAttributeSize();
        m_resultTriangles.push_back(triangle);
        if (triangle->getNodeAttributeSize() == 1) {
            m_oneAttriList.push_back(triangle);
            m_oneAttriSetFresh = false;
        }
    }
}

void TriangleFilter::filterBoudaryTriangle()
{
    if (m_delaunayTopology == nullptr)
        return;
    TriangleList kept;
    for (TriTopoPolygon* t : m_resultTriangles) {
        if (t == nullptr)
            continue;
        if (isBoundaryTriangle(t))
            kept.push_back(t);
        else
            erase(t);
    }
    m_resultTriangles = std::move(kept);
}

bool TriangleFilter::keepByClass(TriTopoPolygon* t, unsigned char classBits)
{
    const int n = t->getNodeAttributeSize();
    if ((classBits & 0x1) != 0 && n == 1)
        return true;
    if ((classBits & 0x2) != 0 && n == 2)
        return true;
    if ((classBits & 0x4) != 0) {
        if (n == 3) {
            addKeyed(m_threeAttriTriangles, t);
            return true;
        }
        erase(t);
        return false;
    }
    if (n == 3)
        addKeyed(m_threeAttriTriangles, t);
    erase(t);
    return false;
}

void TriangleFilter::filterClassTriangle(unsigned char classBits)
{
    if (m_delaunayTopology == nullptr)
        return;
    TriangleList kept;
    for (TriTopoPolygon* t : m_resultTriangles) {
        if (t != nullptr && keepByClass(t, classBits))
            kept.push_back(t);
    }
    m_resultTriangles = std::move(kept);
}

bool TriangleFilter::keepByAngle(TriTopoPolygon* t, double cosLimit, std::vector<ObtuseNote>* notes)
{
    // The obtuse test's angle, measured only where the arc lengths leave it
    // in doubt.
    const bool obtuse = GeometryDistance::isObtuseTriangle(t) && [&] {
        const int reaches = largestAngleReaches(t, cosLimit);
        return reaches < 0 ? GeometryDistance::isObtuseTriangle(t, m_obtuseAngleEpsilon) : reaches == 1;
    }();
    if (obtuse) {
        const TriTopoNode* node = GeometryDistance::getObtuseNode(t);
        const TriTopoArc* longest = node != nullptr ? t->getArcNotOnNode(node) : nullptr;
        if (longest != nullptr && getArcAttributeSize(longest) == 1 && sidesDifferInFlag(longest))
            return true;
        erase(t);
        m_obtuseTriangles.push_back(t);
        if (notes != nullptr) {
            // As repairObtuse reads them.
            ObtuseNote note;
            note.boundary = isBoundaryTriangle(t);
            note.sameAttriArc = getSameAttriArc(t) != nullptr;
            if (note.sameAttriArc) {
                TriTopoArc* a1 = nullptr;
                TriTopoArc* a2 = nullptr;
                getArcsNotSameAttri(t, a1, a2);
                note.first = getNeighborTriangle(t, a1);
                note.second = getNeighborTriangle(t, a2);
                note.firstFlag = note.first != nullptr && note.first->getFlag();
                note.secondFlag = note.second != nullptr && note.second->getFlag();
            }
            notes->push_back(note);
        }
        return false;
    }
    const TriTopoArc* base = getSameAttriArc(t);
    if (base == nullptr) {
        erase(t);
        return false;
    }
    if (sidesDifferInFlag(base))
        return true;
    erase(t);
    addKeyed(m_specialTwoAttriTriangles, t);
    return false;
}

void TriangleFilter::filterAngleTriangle()
{
    if (m_delaunayTopology == nullptr)
        return;
    TriangleList kept;
    const std::size_t n = m_resultTriangles.size();
    const double cosLimit = std::cos(M_PI / 2 + m_obtuseAngleEpsilon);
    for (std::size_t i = 0; i < n; ++i) {
        TriangleFilterPrefetch::ahead(m_resultTriangles, i, n,
                                      TriangleFilterPrefetch::kNodes | TriangleFilterPrefetch::kArcs |
                                          TriangleFilterPrefetch::kNeighbours);
        TriTopoPolygon* t = m_resultTriangles[i];
        if (t != nullptr && keepByAngle(t, cosLimit, nullptr))
            kept.push_back(t);
    }
    m_resultTriangles = std::move(kept);
}

void TriangleFilter::filterClassAngleAndRepairObtuse(unsigned char classBits)
{
    if (m_delaunayTopology == nullptr)
        return;
    // The notes must cover every obtuse triangle the repair goes over.
    const bool noting = m_obtuseTriangles.empty();
    std::vector<ObtuseNote> notes;
    TriangleList kept;
    const std::size_t n = m_resultTriangles.size();
    const double cosLimit = std::cos(M_PI / 2 + m_obtuseAngleEpsilon);
    // The class step erases only: what it keeps goes on to the angle test
    // in the same order, and neither test reads the erasures of the other
    // (an erasure leaves the flags alone).
    for (std::size_t i = 0; i < n; ++i) {
        TriangleFilterPrefetch::ahead(m_resultTriangles, i, n,
                                      TriangleFilterPrefetch::kNodes | TriangleFilterPrefetch::kArcs |
                                          TriangleFilterPrefetch::kNeighbours);
        TriTopoPolygon* t = m_resultTriangles[i];
        if (t != nullptr && keepByClass(t, classBits) && keepByAngle(t, cosLimit, noting ? &notes : nullptr))
            kept.push_back(t);
    }
    m_resultTriangles = std::move(kept);
    repairObtuse(noting ? &notes : nullptr);
}

namespace {

// The groups of triangles listed once each in key order, walked over
// membership marks by position: the walk of collectGroupThroughArc from
// each arc in turn, without a search of a set for every neighbour.
// start() gives the list a group is gathered into, finish(list, places) is
// called when it is whole, before the next group is walked, with the
// positions in the list of its triangles beside them. measure(position,
// triangle) is called once for every triangle before any group, in list
// order, with gatherParts (TriangleFilterPrefetch parts) asked for ahead.
// With unflagged marks by key the triangles of the list count as flagged
// unless marked, whatever their own flags say. False, before any group, when a triangle
// has no key (null among them).
template <class Start, class Measure, class Finish>
bool walkGroupsByKeys(const TriangleOrder& order, const std::vector<TriTopoPolygon*>& ordered,
                      const std::vector<char>* unflagged, unsigned gatherParts, Start start, Measure measure,
                      Finish finish)
{
    constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();
    const std::size_t n = ordered.size();
    if (n >= kNone)
        return false;
    // The list's position of each key's first triangle: a triangle listed
    // twice is one member, claimed with its first place.
    std::vector<std::uint32_t> position(order.size(), kNone);
    std::vector<char> free(n, 0);
    for (std::size_t j = 0; j < n; ++j) {
        const std::uint64_t key = order.serial(ordered[j]);
        if (key >= position.size())
            return false;
        if (position[key] == kNone) {
            position[key] = static_cast<std::uint32_t>(j);
            free[j] = 1;
        }
    }
    // What the walk reads of a member, gathered in one pass in list order
    // (where the loads of triangles a few places apart overlap) instead of
    // one dependent load after another as the walk jumps about: its arcs,
    // the member beyond each, and whether it counts as flagged. The walk
    // changes no flag.
    struct Member {
        TriTopoArc* arcs[3];
        std::uint32_t beyond[3];
        bool flagged;
    };
    std::vector<Member> members(n);
    for (std::size_t j = 0; j < n; ++j) {
        TriangleFilterPrefetch::ahead(ordered, j, n, TriangleFilterPrefetch::kArcs | gatherParts);
        if (free[j] == 0)
            continue;
        TriTopoPolygon* t = ordered[j];
        measure(j, static_cast<const TriTopoPolygon*>(t));
        Member& m = members[j];
        for (unsigned a = 0; a < 3; ++a) {
            TriTopoArc* arc = t->getArc(a);
            m.arcs[a] = arc;
            m.beyond[a] = kNone;
            if (arc == nullptr)
                continue;
            const TriTopoPolygon* next = triangleAcross(arc, t);
            if (next == nullptr)
                continue;
            const std::uint64_t key = order.serial(next);
            if (key < position.size())
                m.beyond[a] = position[key];
        }
        if (unflagged == nullptr) {
            m.flagged = t->getFlag();
        } else {
            const std::uint64_t key = order.serial(t);
            m.flagged = key >= unflagged->size() || (*unflagged)[key] == 0;
        }
    }
    // Depth first from each arc of a group's first member in turn, into the
    // free flagged members beyond; from a member claimed through an arc the
    // walk goes on through its other two arcs, the later one first.
    std::vector<std::pair<std::uint32_t, unsigned>> stack;
    std::vector<std::uint32_t> places;
    for (std::size_t j = 0; j < n; ++j) {
        if (free[j] == 0)
            continue;
        free[j] = 0;
        TriangleList& group = start();
        group.push_back(ordered[j]);
        places.assign(1, static_cast<std::uint32_t>(j));
        for (unsigned a = 0; a < 3; ++a) {
            stack.clear();
            stack.emplace_back(static_cast<std::uint32_t>(j), a);
            while (!stack.empty()) {
                const auto [p, slot] = stack.back();
                stack.pop_back();
                const TriTopoArc* arc = members[p].arcs[slot];
                const std::uint32_t q = members[p].beyond[slot];
                if (arc == nullptr || q == kNone || free[q] == 0 || !members[q].flagged)
                    continue;
                free[q] = 0;
                group.push_back(ordered[q]);
                places.push_back(q);
                const Member& m = members[q];
                unsigned x = 0;
                unsigned y = 1;
                if (m.arcs[0] == arc) {
                    x = 1;
                    y = 2;
                } else if (m.arcs[1] == arc) {
                    y = 2;
                }
                if (m.arcs[x] != nullptr)
                    stack.emplace_back(q, x);
                if (m.arcs[y] != nullptr)
                    stack.emplace_back(q, y);
            }
        }
        finish(group, places);
    }
    return true;
}

bool classifyByKeys(const TriangleOrder& order, const std::vector<TriTopoPolygon*>& ordered, TriangleGroups& groups,
                    const std::vector<char>* unflagged = nullptr);

} // namespace

void TriangleFilter::classifyOrdered(const std::vector<TriTopoPolygon*>& ordered, TriangleGroups& groups) const
{
    groups.clear();
    if (classifyByKeys(*m_order, ordered, groups))
        return;
    TriangleSet set = makeSet();
    for (TriTopoPolygon* t : ordered)
        set.insert(set.end(), t);
    classifyTriangles(set, groups);
}

void TriangleFilter::classifyResultsInListOrder(TriangleGroups& groups) const
{
    // Every result keyed, once, in ascending keys: the keys order the
    // triangles as the list's positions do, and the walk by keys gives the
    // groups classifyTriangles makes from the list.
    bool ascending = true;
    std::uint64_t last = 0;
    for (std::size_t i = 0; i < m_resultTriangles.size() && ascending; ++i) {
        const TriTopoPolygon* t = m_resultTriangles[i];
        const std::uint64_t key = t == nullptr ? std::numeric_limits<std::uint64_t>::max() : m_order->serial(t);
        ascending = key < m_order->size() && (i == 0 || key > last);
        last = key;
    }
    groups.clear();
    if (ascending && !m_resultTriangles.empty() &&
        classifyByKeys(*m_order, std::vector<TriTopoPolygon*>(m_resultTriangles.begin(), m_resultTriangles.end()),
                       groups))
        return;
    classifyTriangles(m_resultTriangles, groups);
}

void TriangleFilter::classifyResults(TriangleGroups& groups) const
{
    // A null in the results forms a group of its own: the set's way below.
    groups.clear();
    const bool anyNull = std::find(m_resultTriangles.begin(), m_resultTriangles.end(), nullptr) != m_resultTriangles.end();
    if (!anyNull && classifyByKeys(*m_order, sortedByKey(*m_order, m_resultTriangles), groups))
        return;
    groups.clear();
    TriangleSet set = makeSet();
    for (TriTopoPolygon* t : m_resultTriangles)
        set.insert(set.end(), t);
    classifyTriangles(set, groups);
}

void TriangleFilter::filterHeightTriangle()
{
    if (m_delaunayTopology == nullptr || !(m_triangleHeightEpsilon > 0))
        return;
    TriangleList kept;
    // Each group is judged by the mean height of its triangles.
    auto settle = [&](const TriangleList& group, double mean) {
        for (TriTopoPolygon* t : group) {
            if (t == nullptr)
                continue;
            if (mean > m_triangleHeightEpsilon)
                erase(t);
            else
                kept.push_back(t);
        }
    };
    // The groups of classifyResults in the same order. Walked by keys, each
    // group is judged as soon as it is whole; the erasures change no flag
    // the walk reads.
    const bool anyNull = std::find(m_resultTriangles.begin(), m_resultTriangles.end(), nullptr) != m_resultTriangles.end();
    TriangleList scratch;
    // The mean of calcMeanHeight from heights measured in one pass in key
    // order before the walk (none for an obtuse triangle, which the mean
    // leaves out), summed for each group in the group's order.
    struct Height {
        double value;
        bool counted;
    };
    std::vector<Height> heights;
    auto measure = [&heights](std::size_t place, const TriTopoPolygon* t) {
        const bool counted = (t->getType() & GeometryDistance::kObtuseTypeBit) == 0;
        heights[place] = Height{counted ? GeometryDistance::getTriangleHeight(t) : 0.0, counted};
    };
    auto judgeMeasured = [&](const TriangleList& group, const std::vector<std::uint32_t>& places) {
        double sum = 0;
        std::size_t counted = 0;
        for (std::uint32_t place : places) {
            if (!heights[place].counted)
                continue;
            sum += heights[place].value;
            ++counted;
        }
        settle(group, counted == 0 ? 0 : sum / static_cast<double>(counted));
    };
    bool walked = false;
    if (!anyNull) {
        const std::vector<TriTopoPolygon*> ordered = sortedByKey(*m_order, m_resultTriangles);
        heights.resize(ordered.size());
        walked = walkGroupsByKeys(
            *m_order, ordered, nullptr, TriangleFilterPrefetch::kNodes,
            [&scratch]() -> TriangleList& {
                scratch.clear();
                return scratch;
            },
            measure, judgeMeasured);
    }
    if (!walked) {
        TriangleGroups groups;
        classifyResults(groups);
        for (const TriangleList& group : groups) {
            double mean = 0;
            GeometryDistance::calcMeanHeight(group, mean);
            settle(group, mean);
        }
    }
    m_resultTriangles = std::move(kept);
}

void TriangleFilter::filterMinSecondTriangle()
{
    if (m_delaunayTopology == nullptr)
        return;
    TriangleList kept;
    for (TriTopoPolygon* t : m_resultTriangles) {
        if (t == nullptr)
            continue;
        TriTopoArc* first = nullptr;
        TriTopoArc* second = nullptr;
        if (getSameAttriArc(t) != nullptr)
            getArcsNotSameAttri(t, first, second);
        if (first == nullptr || second == nullptr) {
            // Not measurable: erased, so that it stays accounted for.
            erase(t);
            continue;
        }
        if (first->getArcLength() <= m_triangleHeightEpsilon || second->getArcLength() <= m_triangleHeightEpsilon)
            kept.push_back(t);
        else
            erase(t);
    }
    m_resultTriangles = std::move(kept);
}

void TriangleFilter::filterObstacleTriangle()
{
    if (m_delaunayTopology == nullptr || m_obstacleGeometries.empty())
        return;
    TriangleList kept;
    kept.reserve(m_resultTriangles.size());
    const std::size_t n = m_resultTriangles.size();
    for (std::size_t i = 0; i < n; ++i) {
        TriangleFilterPrefetch::ahead(m_resultTriangles, i, n, TriangleFilterPrefetch::kNodes);
        TriTopoPolygon* t = m_resultTriangles[i];
        if (t != nullptr && isIntersectWithObstacle(t))
            erase(t);
        else
            kept.push_back(t);
    }
    m_resultTriangles = std::move(kept);
}

// ---- Obstacles ---------------------------------------------------------------

struct TriangleFilter::ObstacleIndex {
    // The obstacles indexed, the first of m_obstacleGeometries.
    std::size_t count = 0;
    // Every obstacle's box, by its position.
    Algorithm::RTree<std::uint64_t, double, 2, double, 8, 4> boxes;
    // By obstacle: whether its segments are in the grid.
    std::vector<char> bySegments;
    bool anyOther = false;
    ObstacleSegments segments;
};

TriangleFilter::ObstacleIndex& TriangleFilter::obstacleIndex() const
{
    if (m_obstacleIndex != nullptr && m_obstacleIndex->count == m_obstacleGeometries.size())
        return *m_obstacleIndex;
    m_obstacleIndex.reset(new ObstacleIndex());
    ObstacleIndex& out = *m_obstacleIndex;
    out.count = m_obstacleGeometries.size();
    std::vector<Algorithm::RTreeRect> rects;
    std::vector<std::uint64_t> ids;
    rects.reserve(out.count);
    ids.reserve(out.count);
    out.bySegments.assign(out.count, 0);
    std::size_t vertices = 0;
    for (const Geometry* obstacle : m_obstacleGeometries) {
        if (obstacle->getGeometryType() == Geometries::GeometryType_LineString)
            vertices += static_cast<const Geometries::LineString*>(obstacle)->getPointsCount();
    }
    out.segments.reserve(vertices);
    for (std::size_t i = 0; i < out.count; ++i) {
        Algorithm::RTreeRect box;
        if (out.segments.add(m_obstacleGeometries[i], box)) {
            out.bySegments[i] = 1;
        } else {
            out.anyOther = true;
            const Envelope envelope = m_obstacleGeometries[i]->getEnvelope();
            box = Algorithm::RTreeRect{{envelope.getMinX(), envelope.getMinY()}, {envelope.getMaxX(), envelope.getMaxY()}};
        }
        // An empty obstacle (or one with a coordinate that is not finite)
        // has no box that a triangle could meet.
        if (box.m_min[0] <= box.m_max[0] && box.m_min[1] <= box.m_max[1] && std::isfinite(box.m_min[0]) &&
            std::isfinite(box.m_max[0]) && std::isfinite(box.m_min[1]) && std::isfinite(box.m_max[1])) {
            rects.push_back(box);
            ids.push_back(i);
        }
    }
    out.boxes.bulkLoad(rects, ids);
    out.segments.index();
    return out;
}

bool TriangleFilter::isIntersectWithObstacle(const TriTopoPolygon* triangle) const
{
    if (triangle == nullptr || m_obstacleGeometries.empty())
        return false;
    // The segments of the line obstacles decide where the orientation signs
    // are certain, which gives the prepared test's answer without building
    // it; the close calls, and obstacles of other kinds, take that test.
    // Without line obstacles every obstacle takes that test.
    const ObstacleIndex& index = obstacleIndex();
    if (index.segments.empty())
        return meetsObstacleExactly(triangle, index, nullptr);
    using NarrowSplitDetail::Meeting;
    const Meeting meeting = index.segments.meets(triangle);
    if (meeting == Meeting::kYes)
        return true;
    if (meeting == Meeting::kNo && !index.anyOther)
        return false;
    return meetsObstacleExactly(triangle, index, meeting == Meeting::kNo ? &index.bySegments : nullptr);
}

bool TriangleFilter::meetsObstacleExactly(const TriTopoPolygon* triangle, const ObstacleIndex& index,
                                          const std::vector<char>* bySegments) const
{
    const Envelope envelope = triangle->getEnvelope();
    const double lo[2] = {envelope.getMinX(), envelope.getMinY()};
    const double hi[2] = {envelope.getMaxX(), envelope.getMaxY()};
    std::vector<std::uint64_t> candidates;
    index.boxes.searchRect(lo, hi, candidates);
    if (candidates.empty())
        return false;
    // The whole triangle, not only its outline: an obstacle inside it
    // blocks the bridge as well as one crossing its edges.
    Polygon* area = triangle->toPolygon();
    if (area == nullptr)
        return false;
    GeosBridge::PreparedGeometry* prepared = GeosBridge::GeometryPreparedAlgo::create(area);
    bool hit = false;
    if (prepared != nullptr) {
        for (std::uint64_t obstacle : candidates) {
            if (bySegments != nullptr && (*bySegments)[obstacle] != 0)
                continue;
            if (GeosBridge::GeometryPreparedAlgo::preparedintersects(prepared, m_obstacleGeometries[obstacle])) {
                hit = true;
                break;
            }
        }
        GeosBridge::GeometryPreparedAlgo::destroy(prepared);
    }
    GeometryFactory::destoryGeometry(area);
    return hit;
}

void TriangleFilter::filterAverageLengthTriangle()
{
    if (m_delaunayTopology == nullptr)
        return;
    TriangleList kept;
    kept.reserve(m_resultTriangles.size());
    for (TriTopoPolygon* t : m_resultTriangles) {
        if (t == nullptr)
            continue;
        if (t->getAverageLength() < m_averageLengthEpsilon) {
            kept.push_back(t);
            continue;
        }
        erase(t);
        bool boundary = false;
        for (unsigned long long i = 0; i < 3; ++i) {
            if (isBoundaryArc(t->getArc(i)))
                boundary = true;
        }
        if (!boundary)
            addKeyed(m_threeAttriTriangles, t);
    }
    m_resultTriangles = std::move(kept);
}

void TriangleFilter::filterSingleTriangleHeight()
{
    if (m_delaunayTopology == nullptr)
        return;
    const double e = m_singleTriangleHeightEpsilon;
    TriangleList kept;
    kept.reserve(m_resultTriangles.size());
    for (TriTopoPolygon* t : m_resultTriangles) {
        if (t == nullptr)
            continue;
        TriTopoArc* b = nullptr;
        for (unsigned long long i = 0; i < 3 && b == nullptr; ++i) {
            if (isBoundaryArc(t->getArc(i)))
                b = t->getArc(i);
        }
        if (b == nullptr) {
            addKeyed(m_threeAttriTriangles, t);
            erase(t);
            continue;
        }
        TriTopoArc* x = nullptr;
        TriTopoArc* y = nullptr;
        getOtherTwoArcs(t, b, x, y);
        const TriTopoPolygon* u1 = x != nullptr ? getNeighborTriangle(t, x) : nullptr;
        const TriTopoPolygon* u2 = y != nullptr ? getNeighborTriangle(t, y) : nullptr;
        bool corner = false;
        if ((u1 == nullptr) != (u2 == nullptr)) {
            const TriTopoPolygon* u = u1 != nullptr ? u1 : u2;
            corner = u->getFlag() == t->getFlag();
        } else if (u1 != nullptr && u2 != nullptr) {
            corner = u1->getFlag() != t->getFlag() || u2->getFlag() != t->getFlag();
        }
        if (corner)
            m_connerTriangles.push_back(t);
        const TriTopoNode* apex = t->getNodeNotOnArc(b);
        const double h2 = apex == nullptr ? 0
                                          : GeometryAlgorithm::cacPtDistToLine(b->getStartNode()->getPoint(),
                                                                               b->getEndNode()->getPoint(),
                                                                               apex->getPoint(), true, false, 0);
        if (e * e > h2)
            kept.push_back(t);
        else
            erase(t);
    }
    m_resultTriangles = std::move(kept);
}

void TriangleFilter::filterCommonNodeGroupTriangles()
{
    if (m_delaunayTopology == nullptr)
        return;
    const std::vector<TriTopoPolygon*> kept = sortedByKey(*m_order, m_resultTriangles);
    std::vector<const TriTopoPolygon*> dropped;
    m_triangleGroups.clear();
    // The grouping reads the flags of the results only, which the step
    // would set to true, or false where erased as well: with every result
    // keyed the erased marks say as much without touching the triangles.
    const bool byMarks = !m_order->hasNull() && m_order->size() == m_delaunayTopology->getTriTopoPolygonSize() &&
                         m_order->size() == m_erasedMarks.size() && m_erasedWithoutKey.empty() && kept.size() == m_resultTriangles.size() &&
                         classifyByKeys(*m_order, kept, m_triangleGroups, &m_erasedMarks);
    if (!byMarks) {
        m_triangleGroups.clear();
        borrowFlags();
        setBorrowedFlags(true);
        classifyResults(m_triangleGroups);
    }
    m_triangleGroupsAttributes.clear();
    TriangleGroups surviving;
    std::vector<bool> removed(m_triangleGroups.size(), false);
    for (std::size_t i = m_triangleGroups.size(); i-- > 0;) {
        const TriangleList& group = m_triangleGroups[i];
        if (group.size() == 1 || hasCommonNode(group)) {
            removed[i] = true;
            for (TriTopoPolygon* t : group) {
                if (t == nullptr)
                    continue;
                erase(t);
                dropped.push_back(t);
            }
        }
    }
    for (std::size_t i = 0; i < m_triangleGroups.size(); ++i) {
        if (!removed[i])
            surviving.push_back(m_triangleGroups[i]);
    }
    m_triangleGroups = std::move(surviving);
    keepUndropped(kept, dropped, m_resultTriangles);
    if (!byMarks)
        returnFlags();
}

void TriangleFilter::filterIsolateTwoAttriTriangles()
{
    if (m_triangleGroups.empty())
        classifyResults(m_triangleGroups);
    getTriangleGroupsAttributes();
    GroupEnvelopeTree tree;
    indexGroupEnvelopes(m_triangleGroups, tree);
    std::vector<std::size_t> marked;
    const std::size_t count = std::min(m_triangleGroups.size(), m_triangleGroupsAttributes.size());
    for (std::size_t i = 0; i < count; ++i) {
        const std::set<std::uint64_t>& attributes = m_triangleGroupsAttributes[i];
        if (m_triangleGroups[i].size() >= kIsolatedGroupLimit || attributes.size() != 2)
            continue;
        // An attribute that names no source cannot be tested: the group stays.
        bool valid = true;
        for (std::uint64_t value : attributes) {
            if (value >= m_sourceGeometries.size() || m_sourceGeometries[value] == nullptr)
                valid = false;
        }
        if (!valid)
            continue;
        for (std::uint64_t value : attributes) {
            const Envelope envelope = m_sourceGeometries[value]->getEnvelope();
            const double lo[2] = {envelope.getMinX(), envelope.getMinY()};
            const double hi[2] = {envelope.getMaxX(), envelope.getMaxY()};
            if (tree.searchRect(lo, hi).size() == 1) {
                marked.push_back(i);
                break;
            }
        }
    }
    if (marked.empty())
        return;
    const std::vector<TriTopoPolygon*> kept = sortedByKey(*m_order, m_resultTriangles);
    std::vector<const TriTopoPolygon*> dropped;
    for (std::size_t k = marked.size(); k-- > 0;) {
        for (TriTopoPolygon* t : m_triangleGroups[marked[k]]) {
            if (t == nullptr)
                continue;
            dropped.push_back(t);
            erase(t);
        }
    }
    keepUndropped(kept, dropped, m_resultTriangles);
    // The other groups and their attributes close up in one pass each. The
    // marked positions ascend and lie below both sizes.
    erasePositions(m_triangleGroups, marked);
    erasePositions(m_triangleGroupsAttributes, marked);
}

void TriangleFilter::borrowFlags()
{
    m_flagLog.clear();
    // Keys name the triangulation's list only while it is the one assigned.
    m_flagsWhole = m_order->hasNull() || m_order->size() != m_delaunayTopology->getTriTopoPolygonSize();
    if (m_flagsWhole)
        m_delaunayTopology->memoryTriangleFlag();
}

void TriangleFilter::setBorrowedFlag(TriTopoPolygon* triangle, bool flag)
{
    if (triangle->getFlag() == flag)
        return;
    // The triangulation's memory holds the flags of its own triangles only.
    if (!m_flagsWhole && m_order->serial(triangle) < m_order->size())
        m_flagLog.emplace_back(triangle, !flag);
    triangle->setFlag(flag);
}

void TriangleFilter::setBorrowedFlags(bool flag)
{
    for (TriTopoPolygon* t : m_resultTriangles) {
        if (t != nullptr)
            setBorrowedFlag(t, flag);
    }
    // The erased triangles by key: the triangulation's list names them in
    // the order of their addresses, so the pass sweeps memory instead of
    // jumping about as the erasure list does. A position whose triangle
    // does not carry its key (a list changed since) leaves the erased
    // triangles to the erasure list.
    const auto& listed = m_delaunayTopology->getTriTopoPolygons();
    const std::size_t keys = std::min<std::size_t>(m_erasedMarks.size(), listed.size());
    bool swept = m_erasedMarks.size() == listed.size();
    for (std::size_t k = 0; k < keys && swept; ++k) {
        if (m_erasedMarks[k] == 0)
            continue;
        TriTopoPolygon* t = listed[k];
        if (t == nullptr || m_order->serial(t) != k)
            swept = false;
        else
            setBorrowedFlag(t, !flag);
    }
    if (!swept) {
        for (const auto& [key, t] : m_erasedList) {
            if (m_erasedMarks[key] != 0)
                setBorrowedFlag(t, !flag);
        }
    }
    for (TriTopoPolygon* t : m_erasedWithoutKey)
        setBorrowedFlag(t, !flag);
}

void TriangleFilter::returnFlags()
{
    if (m_flagsWhole) {
        m_delaunayTopology->restoreTriangleFlag();
    } else {
        for (std::size_t i = m_flagLog.size(); i-- > 0;)
            m_flagLog[i].first->setFlag(m_flagLog[i].second);
    }
    m_flagLog.clear();
}

void TriangleFilter::flagDelaunayTopology(bool flag)
{
    for (TriTopoPolygon* t : m_resultTriangles) {
        if (t != nullptr)
            t->setFlag(flag);
    }
    for (TriTopoPolygon* t : erasedTriangles())
        t->setFlag(!flag);
}

// ---- Results -----------------------------------------------------------------

TriangleList TriangleFilter::getErasedTriangles() const
{
    TriangleList list;
    for (TriTopoPolygon* t : erasedSet())
        list.push_back(t);
    return list;
}

TriangleList TriangleFilter::getThreeAttriTriangles() const
{
    TriangleList list;
    for (const auto& entry : inOrder(m_threeAttriTriangles))
        list.push_back(entry.second);
    return list;
}

TriangleGroups& TriangleFilter::getResultTriangleGroups()
{
    if (m_triangleGroups.empty())
        classifyResults(m_triangleGroups);
    return m_triangleGroups;
}

std::vector<std::set<std::uint64_t>>& TriangleFilter::getTriangleGroupsAttributes()
{
    if (m_triangleGroupsAttributes.empty())
        getTriangleGroupAttributes(getResultTriangleGroups(), m_triangleGroupsAttributes);
    return m_triangleGroupsAttributes;
}

// ---- Static queries ------------------------------------------------------------

TriTopoNode* TriangleFilter::getDiffAttriNode(const TriTopoPolygon* triangle)
{
    if (triangle == nullptr)
        return nullptr;
    TriTopoNode* n0 = triangle->getNode(0);
    TriTopoNode* n1 = triangle->getNode(1);
    TriTopoNode* n2 = triangle->getNode(2);
    if (n0 == nullptr || n1 == nullptr || n2 == nullptr)
        return nullptr;
    if (n0->getAttribute() == n1->getAttribute())
        return n2;
    if (n0->getAttribute() == n2->getAttribute())
        return n1;
    if (n2->getAttribute() == n1->getAttribute())
        return n0;
    return nullptr;
}

TriTopoArc* TriangleFilter::getSameAttriArc(const TriTopoPolygon* triangle)
{
    const TriTopoNode* lone = getDiffAttriNode(triangle);
    return lone == nullptr ? nullptr : triangle->getArcNotOnNode(lone);
}

void TriangleFilter::getArcsNotSameAttri(const TriTopoPolygon* triangle, TriTopoArc*& first, TriTopoArc*& second)
{
    const TriTopoArc* base = getSameAttriArc(triangle);
    if (base != nullptr)
        getArcsNotSameAttri(triangle, base, first, second);
}

void TriangleFilter::getArcsNotSameAttri(const TriTopoPolygon* triangle, const TriTopoArc* arc, TriTopoArc*& first,
                                         TriTopoArc*& second)
{
    if (triangle == nullptr || arc == nullptr)
        return;
    if (triangle->getArc(0) == arc) {
        first = triangle->getArc(1);
        second = triangle->getArc(2);
    } else if (triangle->getArc(1) == arc) {
        first = triangle->getArc(0);
        second = triangle->getArc(2);
    } else if (triangle->getArc(2) == arc) {
        first = triangle->getArc(1);
        second = triangle->getArc(0);
    }
}

void TriangleFilter::getOtherTwoArcs(const TriTopoPolygon* triangle, const TriTopoArc* arc, TriTopoArc*& first,
                                     TriTopoArc*& second)
{
    if (triangle == nullptr)
        return;
    if (triangle->getArc(0) == arc) {
        first = triangle->getArc(1);
        second = triangle->getArc(2);
    } else if (triangle->getArc(1) == arc) {
        first = triangle->getArc(0);
        second = triangle->getArc(2);
    } else {
        first = triangle->getArc(0);
        second = triangle->getArc(1);
    }
}

void TriangleFilter::getOtherArc(const TriTopoPolygon* triangle, const TriTopoArc* a, const TriTopoArc* b,
                                 TriTopoArc*& other)
{
    if (triangle == nullptr)
        return;
    for (unsigned long long i = 0; i < 3; ++i) {
        TriTopoArc* arc = triangle->getArc(i);
        if (arc != a && arc != b) {
            other = arc;
            return;
        }
    }
}

TriTopoPolygon* TriangleFilter::getNeighborTriangle(const TriTopoPolygon* triangle, TriTopoArc* arc)
{
    if (arc == nullptr)
        return nullptr;
    return arc->getLeftPolygon() == triangle ? arc->getRightPolygon() : arc->getLeftPolygon();
}

void TriangleFilter::getNeighborTriangles(const TriTopoPolygon* triangle, const TriTopoArc* a, const TriTopoArc* b,
                                          TriTopoPolygon*& first, TriTopoPolygon*& second)
{
    (void)triangle;
    if (a == nullptr || b == nullptr)
        return;
    const TriTopoPolygon* aSides[2] = {a->getLeftPolygon(), a->getRightPolygon()};
    const TriTopoPolygon* bSides[2] = {b->getLeftPolygon(), b->getRightPolygon()};
    for (int i = 0; i < 2; ++i) {
        for (int j = 0; j < 2; ++j) {
            if (aSides[i] != nullptr && aSides[i] == bSides[j]) {
                first = const_cast<TriTopoPolygon*>(aSides[1 - i]);
                second = const_cast<TriTopoPolygon*>(bSides[1 - j]);
                return;
            }
        }
    }
}

int TriangleFilter::getArcAttributeSize(const TriTopoArc* arc)
{
    if (arc == nullptr || arc->getStartNode() == nullptr || arc->getEndNode() == nullptr)
        return 0;
    return arc->getStartNode()->getAttribute() == arc->getEndNode()->getAttribute() ? 1 : 2;
}

bool TriangleFilter::isArcLRDiff(const TriTopoArc* arc)
{
    return isBoundaryArc(arc);
}

bool TriangleFilter::isBoundaryTriangle(const TriTopoPolygon* triangle)
{
    if (triangle == nullptr)
        return false;
    for (unsigned long long i = 0; i < 3; ++i) {
        if (sidesDifferInFlag(triangle->getArc(i)))
            return true;
    }
    return false;
}

bool TriangleFilter::isCovexBoundaryTriangle(const TriTopoPolygon* triangle, TriTopoArc*& arc)
{
    if (triangle == nullptr)
        return false;
    for (unsigned long long i = 0; i < 3; ++i) {
        TriTopoArc* a = triangle->getArc(i);
        if (a != nullptr && (a->getLeftPolygon() == nullptr || a->getRightPolygon() == nullptr)) {
            arc = a;
            return true;
        }
    }
    return false;
}

Algorithm::AlgorithmVectorT<TriTopoNode*> TriangleFilter::getCommonNode(const TriTopoPolygon* a,
                                                                       const TriTopoPolygon* b)
{
    Algorithm::AlgorithmVectorT<TriTopoNode*> nodes;
    if (a == nullptr || b == nullptr)
        return nodes;
    for (unsigned long long i = 0; i < a->getNodesSize(); ++i) {
        if (b->containNode(a->getNode(i)))
            nodes.push_back(a->getNode(i));
    }
    return nodes;
}

int TriangleFilter::getCommonNodeCount(const TriTopoPolygon* a, const TriTopoPolygon* b)
{
    return static_cast<int>(getCommonNode(a, b).size());
}

bool TriangleFilter::hasCommonNode(const TriangleList& triangles)
{
    if (triangles.size() < 2)
        return true;
    if (triangles.size() == 2) {
        const TriTopoArc* a = getSameAttriArc(triangles[0]);
        const TriTopoArc* b = getSameAttriArc(triangles[1]);
        if (a == nullptr || b == nullptr)
            return false;
        return a->getStartNode()->getAttribute() == b->getStartNode()->getAttribute();
    }
    const TriTopoNode* lone = getDiffAttriNode(triangles[0]);
    if (lone == nullptr)
        return false;
    for (const TriTopoPolygon* t : triangles) {
        if (getDiffAttriNode(t) != lone)
            return false;
    }
    return true;
}

TriTopoNode* TriangleFilter::hasCommonNodeOneAttri(const TriangleList& triangles)
{
    if (triangles.empty() || triangles[0] == nullptr)
        return nullptr;
    for (unsigned long long i = 0; i < triangles[0]->getNodesSize(); ++i) {
        TriTopoNode* node = triangles[0]->getNode(i);
        bool all = true;
        for (std::size_t k = 1; k < triangles.size() && all; ++k)
            all = triangles[k] != nullptr && triangles[k]->containNode(node);
        if (all)
            return node;
    }
    return nullptr;
}

void TriangleFilter::classifyTriangles(const TriangleList& triangles, TriangleGroups& groups)
{
    groups.clear();
    if (triangles.empty())
        return;
    TriangleOrder order;
    order.assign(triangles);
    // Keyed by list position: a list without nulls or repeats is already
    // the set in key order, and is walked without making the set.
    bool listed = true;
    for (std::size_t i = 0; i < triangles.size() && listed; ++i)
        listed = triangles[i] != nullptr && order.serial(triangles[i]) == i;
    if (listed && classifyByKeys(order, std::vector<TriTopoPolygon*>(triangles.begin(), triangles.end()), groups))
        return;
    groups.clear();
    TriangleSet set(TriangleSerialLess{&order});
    for (TriTopoPolygon* t : triangles)
        set.insert(set.end(), t);
    classifyTriangles(set, groups);
}

namespace {

// classifyTriangles over membership flags indexed by the triangles' keys:
// the walk of collectGroupThroughArc from each arc in turn, without a
// search of the set for every neighbour. False, with nothing changed, when
// the set has no key order or holds a triangle without key (null among
// them).
bool classifyByKeys(TriangleSet& triangles, TriangleGroups& groups)
{
    const TriangleOrder* order = triangles.key_comp().order;
    if (order == nullptr)
        return false;
    const std::vector<TriTopoPolygon*> ordered(triangles.begin(), triangles.end());
    if (!classifyByKeys(*order, ordered, groups))
        return false;
    triangles.clear();
    return true;
}

// The same over triangles listed once each in key order. With unflagged
// marks by key the triangles of the list count as flagged unless marked,
// whatever their own flags say.
bool classifyByKeys(const TriangleOrder& order, const std::vector<TriTopoPolygon*>& ordered, TriangleGroups& groups,
                    const std::vector<char>* unflagged)
{
    // Filled in place: a list pushed would be copied whole.
    return walkGroupsByKeys(
        order, ordered, unflagged, 0,
        [&groups]() -> TriangleList& {
            groups.push_back(TriangleList());
            return groups.back();
        },
        [](std::size_t, const TriTopoPolygon*) {},
        [](const TriangleList&, const std::vector<std::uint32_t>&) {});
}

} // namespace

void TriangleFilter::classifyTriangles(TriangleSet& triangles, TriangleGroups& groups)
{
    groups.clear();
    if (classifyByKeys(triangles, groups))
        return;
    while (!triangles.empty()) {
        TriTopoPolygon* t = *triangles.begin();
        triangles.erase(triangles.begin());
        TriangleList group;
        group.push_back(t);
        if (t != nullptr)
            collectGroupAroundTriangle(t, triangles, group);
        groups.push_back(group);
    }
}

void TriangleFilter::getTriangleGroupAttributes(const TriangleGroups& groups,
                                                std::vector<std::set<std::uint64_t>>& attributes)
{
    static const unsigned long long kNodeOrder[3] = {0, 2, 1};
    for (const TriangleList& group : groups) {
        std::set<std::uint64_t> values;
        for (const TriTopoPolygon* t : group) {
            if (t == nullptr)
                continue;
            for (unsigned long long i : kNodeOrder) {
                if (t->getNode(i) != nullptr)
                    values.insert(attributePosition(t->getNode(i)->getAttribute()));
            }
        }
        attributes.push_back(values);
    }
}

Polygon* TriangleFilter::calcErasedPolygon(const TriTopoPolygon* triangle)
{
    if (triangle == nullptr || triangle->getNodeAttributeSize() != 2)
        return nullptr;
    const TriTopoNode* lone = getDiffAttriNode(triangle);
    const TriTopoArc* base = getSameAttriArc(triangle);
    if (lone == nullptr || base == nullptr)
        return nullptr;
    TriTopoArc* a1 = nullptr;
    TriTopoArc* a2 = nullptr;
    getArcsNotSameAttri(triangle, base, a1, a2);
    if (a1 == nullptr || a2 == nullptr)
        return nullptr;
    TriTopoPolygon* u1 = nullptr;
    TriTopoPolygon* u2 = nullptr;
    getNeighborTriangles(triangle, a1, a2, u1, u2);
    const bool f1 = flaggedTrue(u1);
    const bool f2 = flaggedTrue(u2);
    if (f1 == f2)
        return nullptr;
    const TriTopoArc* open = f1 ? a2 : a1;
    const TriTopoNode* far =
        open->getStartNode() == lone ? open->getEndNode() : open->getStartNode();
    const Point& p = lone->getPoint();
    const Point& q = far->getPoint();
    Point foot;
    GeometryAlgorithm::cacPrjPoint2Line(base->getStartNode()->getPoint(), base->getEndNode()->getPoint(), p, foot, 0);
    const bool coincide = (p.getX() == q.getX() && p.getY() == q.getY()) ||
                          (p.getX() == foot.getX() && p.getY() == foot.getY());
    const double angle = coincide ? M_PI : GeometryAlgorithm::cacAngle(p, q, foot, 0);
    if (angle < kErasedAngleMin || (angle > kErasedStraightAngle && std::fabs(angle - kErasedPi) < kErasedStraightTolerance))
        return nullptr;
    Geometries::GeoVectorT<Point> ring;
    ring.push_back(p);
    ring.push_back(q);
    ring.push_back(foot);
    ring.push_back(p);
    return GeometryFactory::createPolygon(GeometryFactory::createLinearRing(ring), true);
}

} // namespace CartoKernel
} // namespace Vel
