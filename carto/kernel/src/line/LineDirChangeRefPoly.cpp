/*
 * Reverses a line where needed so that it runs the same way as the reference ring beside it. The
 * cheapest test comes first: if every vertex of the line lies on an indexed ring vertex, the first
 * two decide. Otherwise ring and line are built into a topology, and the direction is read from a
 * face they enclose, from an arc they share, or, for a line apart from the ring, from a face
 * closed by two connectors. Line and ring must be set before process, which changes the stored
 * line in place: the caller's own object unless cloning was on when it was set.
 */
#include <CartoKernel/line/LineDirChangeRefPoly.h>

#include "SegmentNearest.h"

#include <CartoKernel/index/GeometryPointRTree.h>
#include <CartoKernel/index/LineSegmentRTree.h>
#include <CartoKernel/line/LineSegmentsNearPoint.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoPolygon.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>

#include <algorithm>
#include <array>
#include <memory>

namespace Vel {
namespace CartoKernel {

using Algorithm::GeometryAlgorithm;
using Algorithm::TopoArc;
using Algorithm::TopoPolygon;
using Algorithm::Topology;
using Geometries::GeometryFactory;
using Geometries::LinearRing;
using Geometries::LineString;
using Geometries::Point;
using detail::squaredDistance;

namespace {

constexpr unsigned char kLinkArcStyle = 15;
constexpr std::uint16_t kBuildSteps = 0x1FF;
// Arcs are recognised by these layer numbers once the topology is built, so the four must stay
// distinct.
constexpr int kRingLayer = 0;
constexpr int kLineLayer = 1;
constexpr int kStartConnectorLayer = 2;
constexpr int kEndConnectorLayer = 3;

// Reads every second value, from the first on, as a layer number; the values between them are
// skipped.
bool namesLayer(const TopoArc* arc, int layer)
{
    const Algorithm::AlgorithmVectorT<int>& common = arc->getCommonFIDs();
    for (std::size_t i = 0; i < common.size(); i += 2)
        if (common[i] == layer)
            return true;
    return false;
}

// An arc that lies on geometry of one layer alone: it carries that layer and lists no others.
bool isPureLayer(const TopoArc* arc, int layer)
{
    return arc->getLayerID() == layer && arc->getCommonFIDs().empty();
}

// The arcs of the topology in list order: the line-only arcs and the arcs
// shared with the line.
void sortArcs(Topology& topology, std::vector<TopoArc*>& lineOnly, std::vector<TopoArc*>* shared)
{
    for (TopoArc* arc : topology.getTopoArcs()) {
        if (arc == nullptr || arc->getLineString() == nullptr)
            continue;
        // An arc on both ring and line is not pure, so it goes to the shared list if the caller
        // asked for one.
        if (isPureLayer(arc, kLineLayer))
            lineOnly.push_back(arc);
        else if (shared != nullptr && namesLayer(arc, kLineLayer))
            shared->push_back(arc);
    }
}

// Lets unique_ptr release the topology on each of the early returns. The arcs and faces taken from
// it must not be used after that.
struct TopologyDeleter {
    void operator()(Topology* topology) const { Topology::destroyTopology(topology); }
};

} // namespace

void LineDirChangeRefPoly::IndexDeleter::operator()(GeometryPointRTree* index) const
{
    GeometryPointRTree::destroy(index);
}

void LineDirChangeRefPoly::IndexDeleter::operator()(LineSegmentRTree* index) const
{
    LineSegmentRTree::destroy(index);
}

LineDirChangeRefPoly::LineDirChangeRefPoly()
    : m_line(nullptr), m_ring(nullptr), m_vertexIndex(GeometryPointRTree::create()), m_geometryClone(false),
      m_catchBuffer(0), m_fuzzyTolerance(1e-5), m_intersectionEpsilon(1e-8), m_redundancyVertexTolerance(1e-5),
      m_ownsLine(false)
{
}

LineDirChangeRefPoly::~LineDirChangeRefPoly()
{
    reset(true);
}

// Delegating to the default constructor first creates the vertex index that the assignment fills.
LineDirChangeRefPoly::LineDirChangeRefPoly(const LineDirChangeRefPoly& other) : LineDirChangeRefPoly()
{
    *this = other;
}

// Copies ownership along with the contents: owned geometries are cloned, borrowed ones stay shared
// with the other object. The segment index is not copied; locateOnRing builds it again when
// needed.
LineDirChangeRefPoly& LineDirChangeRefPoly::operator=(const LineDirChangeRefPoly& other)
{
    if (this == &other)
        return *this;
    reset(true);
    m_geometryClone = other.m_geometryClone;
    m_catchBuffer = other.m_catchBuffer;
    m_fuzzyTolerance = other.m_fuzzyTolerance;
    m_intersectionEpsilon = other.m_intersectionEpsilon;
    m_redundancyVertexTolerance = other.m_redundancyVertexTolerance;
    for (std::size_t i = 0; i < other.m_indexedRings.size(); ++i) {
        LinearRing* ring = other.m_indexedRings[i];
        // The flag recorded for this ring decides, not the current clone setting, which may have
        // changed since the ring was set.
        const bool owned = other.m_ownedRings[i];
        if (owned)
            ring = static_cast<LinearRing*>(ring->clone());
        m_indexedRings.push_back(ring);
        m_ownedRings.push_back(owned);
        m_vertexIndex->insertLineString(ring);
        // The current ring must point to this object's counterpart, which is a different object if
        // the ring was cloned.
        if (other.m_indexedRings[i] == other.m_ring)
            m_ring = ring;
    }
    if (other.m_line != nullptr) {
        m_ownsLine = other.m_ownsLine;
        m_line = m_ownsLine ? other.m_line->clone() : other.m_line;
    }
    return *this;
}

LineDirChangeRefPoly* LineDirChangeRefPoly::create()
{
    return new LineDirChangeRefPoly();
}

void LineDirChangeRefPoly::destroy(LineDirChangeRefPoly*& object)
{
    delete object;
    object = nullptr;
}

// Null is ignored and keeps the earlier line. Ownership is fixed here, so a later change of the
// clone setting does not affect how this line is released.
void LineDirChangeRefPoly::setLine(LineString* line)
{
    if (line == nullptr)
        return;
    releaseLine();
    m_ownsLine = m_geometryClone;
    m_line = m_geometryClone ? line->clone() : line;
}

// Makes the ring the current one. Earlier rings stay stored and in the vertex index until
// releaseRings.
void LineDirChangeRefPoly::setLinearRing(LinearRing* ring)
{
    if (ring == nullptr)
        return;
    LinearRing* stored = m_geometryClone ? static_cast<LinearRing*>(ring->clone()) : ring;
    m_indexedRings.push_back(stored);
    m_ownedRings.push_back(m_geometryClone);
    m_vertexIndex->insertLineString(stored);
    m_ring = stored;
    // The segment index was built for the previous ring and would give segment numbers that do not
    // fit the new one.
    m_ringSegments.reset();
}

void LineDirChangeRefPoly::releaseLine()
{
    if (m_ownsLine)
        GeometryFactory::destoryGeometry(m_line);
    m_line = nullptr;
    m_ownsLine = false;
}

void LineDirChangeRefPoly::releaseRings()
{
    // The indexes refer to the rings, so they are emptied before any ring is destroyed.
    m_vertexIndex->clear();
    m_ringSegments.reset();
    for (std::size_t i = 0; i < m_indexedRings.size(); ++i) {
        if (m_ownedRings[i]) {
            LinearRing* ring = m_indexedRings[i];
            GeometryFactory::destoryGeometry(ring);
        }
    }
    m_indexedRings.clear();
    m_ownedRings.clear();
    m_ring = nullptr;
}

// Without all, just the line goes, so further lines can be checked against the same ring and its
// indexes.
void LineDirChangeRefPoly::reset(bool all)
{
    releaseLine();
    if (all)
        releaseRings();
}

void LineDirChangeRefPoly::process()
{
    if (m_ring == nullptr || m_line == nullptr)
        return;
    std::vector<std::uint64_t> ringIndices;
    if (checkAllPointMatch(ringIndices))
        processAllPointMatch(ringIndices);
    else
        processOutLineHit();
}

// True if each vertex of the line finds a ring vertex; the first miss ends the search. Ring
// positions are kept for the first two vertices alone, as they are enough to tell the direction.
// An empty line also gives true, with an empty list, which processAllPointMatch then ignores.
bool LineDirChangeRefPoly::checkAllPointMatch(std::vector<std::uint64_t>& ringIndices)
{
    ringIndices.clear();
    GeometryPointRTree::ItemList items;
    for (std::uint64_t i = 0; i < m_line->getPointsCount(); ++i) {
        if (!m_vertexIndex->search(m_line->getPoint(i), items) || items.empty())
            return false;
        if (i < 2) {
            LineString* ring = nullptr;
            std::uint64_t vertex = 0;
            if (!m_vertexIndex->getSearchInfo(items[0], ring, vertex))
                return false;
            ringIndices.push_back(vertex);
        }
    }
    return true;
}

void LineDirChangeRefPoly::processAllPointMatch(const std::vector<std::uint64_t>& ringIndices)
{
    if (ringIndices.size() < 2)
        return;
    const std::uint64_t a = ringIndices[0];
    const std::uint64_t b = ringIndices[1];
    const std::uint64_t n = m_ring->getPointsCount();
    if (a == b)
        return;
    // The modulus n - 1 leaves out the closing vertex, which repeats the first. In a closed square
    // n is 5: from 3 to 0 is forward, as (3 + 1) % 4 = 0, while from 0 to 3 is not, and the line
    // is reversed. The test n > 1 keeps the modulus from being zero.
    const bool forward = b == a + 1 || (n > 1 && b == (a + 1) % (n - 1));
    if (!forward)
        m_line->reverse();
}

void LineDirChangeRefPoly::prepareTopology(Topology& topology) const
{
    topology.setFuzzyTolerance(m_fuzzyTolerance);
    topology.setIntersectionEpsilon(m_intersectionEpsilon);
    topology.setRedundancyVertexTolerance(m_redundancyVertexTolerance);
    topology.setLinkArcStyle(kLinkArcStyle);
}

// Tries the cases from the most to the least direct: the line wholly on the ring, a face beside
// it, an arc shared with the ring, and last a line apart from it.
void LineDirChangeRefPoly::processOutLineHit()
{
    std::unique_ptr<Topology, TopologyDeleter> topology(Topology::createTopology());
    prepareTopology(*topology);
    topology->addGeometry(m_ring, 0, kRingLayer, 0, -1);
    topology->addGeometry(m_line, 1, kLineLayer, 0, -1);
    topology->dealNodeArcTopology(kBuildSteps);

    std::vector<TopoArc*> lineOnly;
    std::vector<TopoArc*> shared;
    sortArcs(*topology, lineOnly, &shared);
    if (lineOnly.empty()) {
        if (isLineAgainstRing(m_line))
            m_line->reverse();
        return;
    }
    TopoPolygon* face = nullptr;
    TopoArc* target = nullptr;
    if (findTargetArc(lineOnly, face, target)) {
        processSimpleTargetArc(face, target);
        return;
    }
    if (!shared.empty()) {
        const LineString* along = shared.front()->getLineString();
        // The shared arc may run either way, so it is compared with both. If it runs against the
        // ring but with the line, the line is against the ring and is reversed; if it runs against
        // both, line and ring agree.
        if (isLineAgainstRing(along) != isArcAgainstLine(along, m_line))
            m_line->reverse();
        return;
    }
    processSeparateLine();
}

// Takes the first arc that borders a face; arcs with no face on either side are passed over.
// Between two faces the smaller is chosen, the right one on a tie, and a face without a shape
// counts as area 0.
bool LineDirChangeRefPoly::findTargetArc(const std::vector<TopoArc*>& arcs, TopoPolygon*& face,
                                         TopoArc*& target) const
{
    for (TopoArc* arc : arcs) {
        Algorithm::NetPolygon* left = arc->getLeftPolygon();
        Algorithm::NetPolygon* right = arc->getRightPolygon();
        if (left == nullptr && right == nullptr)
            continue;
        target = arc;
        if (left != nullptr && right != nullptr) {
            const Geometries::Polygon* leftShape = left->getPolygonWithIsland();
            const Geometries::Polygon* rightShape = right->getPolygonWithIsland();
            const double leftArea = leftShape != nullptr ? leftShape->getAera() : 0;
            const double rightArea = rightShape != nullptr ? rightShape->getAera() : 0;
            face = leftArea < rightArea ? static_cast<TopoPolygon*>(left) : static_cast<TopoPolygon*>(right);
        } else {
            face = left != nullptr ? static_cast<TopoPolygon*>(left) : static_cast<TopoPolygon*>(right);
        }
        return true;
    }
    return false;
}

// Compares how the ring's arc and the line's arc run around their common face. If both go round it
// the same way, they run in opposite directions side by side, and the line is reversed.
void LineDirChangeRefPoly::processSimpleTargetArc(TopoPolygon* face, TopoArc* target)
{
    if (face == nullptr || target == nullptr || face->getTopoArcs().size() < 2)
        return;
    const Algorithm::AlgorithmVectorT<TopoArc*>& arcs = face->getTopoArcs();
    TopoArc* ringArc = nullptr;
    std::vector<TopoArc*> onRing;
    for (TopoArc* arc : arcs) {
        if (arc == nullptr)
            continue;
        // An arc of the ring alone is the best reference and ends the search. Arcs the ring shares
        // with other geometry are collected as a fallback.
        if (isPureLayer(arc, kRingLayer)) {
            ringArc = arc;
            break;
        }
        const bool collect = (arc->getLayerID() != kRingLayer && namesLayer(arc, kRingLayer)) ||
                             (arc->getLayerID() == kRingLayer && !arc->getCommonFIDs().empty());
        if (collect && std::find(onRing.begin(), onRing.end(), arc) == onRing.end())
            onRing.push_back(arc);
    }
    bool keep = false;
    if (ringArc == nullptr) {
        if (onRing.empty())
            return;
        ringArc = onRing.front();
        // A shared arc need not have the ring's direction. If it runs against the ring, keep
        // blocks the reversals below.
        keep = isLineAgainstRing(ringArc->getLineString());
    }

    if (arcs.size() == 2) {
        // The arcs join head to tail, so they circle the face: with the ring arc from A to B and
        // the line from B to A, reversing makes both run from A to B.
        if (ringArc->getEndNode() == target->getStartNode() || ringArc->getStartNode() == target->getEndNode()) {
            if (!keep)
                m_line->reverse();
        }
        return;
    }
    const std::size_t count = arcs.size();
    std::size_t start = count;
    for (std::size_t i = 0; i < count; ++i)
        if (arcs[i] == ringArc) {
            start = i;
            break;
        }
    if (start == count)
        return;
    // How two neighbouring arcs meet, previous end first: 1 start to start, 2 end to start, 3
    // start to end, 4 end to end.
    int code = 0;
    int first = 0;
    int atTarget = 0;
    bool reached = false;
    // Walks round the face from the ring arc until the target comes up, wrapping at the end of the
    // list.
    for (std::size_t step = 1; step <= count; ++step) {
        const TopoArc* previous = arcs[(start + step - 1) % count];
        const TopoArc* next = arcs[(start + step) % count];
        if (previous == nullptr || next == nullptr)
            continue;
        if (previous->getStartNode() == next->getStartNode())
            code = 1;
        else if (previous->getEndNode() == next->getStartNode())
            code = 2;
        else if (previous->getStartNode() == next->getEndNode())
            code = 3;
        else if (previous->getEndNode() == next->getEndNode())
            code = 4;
        if (step == 1)
            first = code;
        if (next == target) {
            atTarget = code;
            reached = true;
            break;
        }
    }
    if (!reached)
        return;
    // The first code tells which end of the ring arc the walk leaves by (1 and 3 its start), the
    // last which end of the target it enters by (3 and 4 its end). For a ring arc A to B, then B
    // to C and a target C to A, both codes are 2: same way round, so the target is reversed to A
    // to C.
    const bool sameWay = ((first == 1 || first == 3) && (atTarget == 3 || atTarget == 4)) ||
                         ((first == 2 || first == 4) && (atTarget == 1 || atTarget == 2));
    if (sameWay && !keep)
        m_line->reverse();
}

// Handles a line that encloses nothing with the ring. Its two ends are tied to the ring by
// connectors, which close a face that processSimpleTargetArc can judge.
void LineDirChangeRefPoly::processSeparateLine()
{
    Located located;
    Point ps;
    Point pe;
    const Point start = m_line->getStart();
    const Point end = m_line->getEnd();
    if (!locateOnRing(start, located, ps) || !locateOnRing(end, located, pe))
        return;
    Point crossing;
    auto crosses = [&]() {
        const int code = GeometryAlgorithm::cacIntersectPoint(ps, start, pe, end, crossing,
                                                              GeometryAlgorithm::GeoALG_ZERO);
        return code == 1 || code == 2;
    };
    // Crossing connectors would not bound one plain face between line and ring, so their feet are
    // swapped. If they still cross, the line is left as it is.
    if (crosses()) {
        std::swap(ps, pe);
        if (crosses())
            return;
    }
    std::unique_ptr<Topology, TopologyDeleter> topology(Topology::createTopology());
    prepareTopology(*topology);
    topology->addGeometry(m_ring, 0, kRingLayer, 0, -1);
    topology->addGeometry(m_line, 0, kLineLayer, 0, -1);
    auto addConnector = [&](const Point& from, const Point& to, int layer) {
        // An end that already lies on the ring within the tolerance needs no connector.
        if (Point::Equal(from, to, m_fuzzyTolerance))
            return;
        Geometries::GeoVectorT<Point> points;
        points.push_back(from);
        points.push_back(to);
        LineString* connector = GeometryFactory::createLineString(points);
        topology->addGeometry(connector, 0, layer, 0, -1);
        GeometryFactory::destoryGeometry(connector);
    };
    addConnector(ps, start, kStartConnectorLayer);
    addConnector(pe, end, kEndConnectorLayer);
    topology->dealNodeArcTopology(kBuildSteps);

    std::vector<TopoArc*> lineOnly;
    // Connector arcs have layers of their own and are left out, so the target is an arc of the
    // line itself.
    sortArcs(*topology, lineOnly, nullptr);
    TopoPolygon* face = nullptr;
    TopoArc* target = nullptr;
    if (findTargetArc(lineOnly, face, target))
        processSimpleTargetArc(face, target);
}

bool LineDirChangeRefPoly::locateOnRing(const Point& point, Located& located, Point& foot)
{
    if (m_ring == nullptr)
        return false;
    // Built on first use and kept for later queries, until another ring is set or the rings are
    // released.
    if (!m_ringSegments) {
        m_ringSegments.reset(LineSegmentRTree::create());
        m_ringSegments->insertLineString(m_ring);
    }
    return findLineSegmentsNearPoint(*m_ringSegments, point, m_ring, located.segment, located.squared, foot,
                                     located.onSegment, m_catchBuffer);
}

// Locates three points of the line on the ring and checks whether their order is backward. False
// also covers a line too short to judge and a point that cannot be located.
bool LineDirChangeRefPoly::isLineAgainstRing(const LineString* line)
{
    if (line == nullptr || line->getPointsCount() < 2)
        return false;
    const Point& start = line->getStart();
    const Point& end = line->getEnd();
    // A two-point line has no inner vertex, so its midpoint serves; three points are needed to
    // tell a direction on a closed ring.
    const Point middle = line->getPointsCount() >= 3
                             ? line->getPoint(1)
                             : Point((start.getX() + end.getX()) / 2, (start.getY() + end.getY()) / 2);
    const std::array<Point, 3> queries = {start, middle, end};
    std::array<Located, 3> located;
    std::array<Point, 3> feet;
    for (int k = 0; k < 3; ++k)
        if (!locateOnRing(queries[k], located[k], feet[k]))
            return false;
    const std::uint64_t s = located[0].segment;
    const std::uint64_t m = located[1].segment;
    const std::uint64_t e = located[2].segment;
    // The three falling orders, counted round the ring so that passing its first vertex does no
    // harm. Segments 1, 0, 9 for start, middle and end give e > s > m, which is backward; 9, 0, 1
    // match none and are forward.
    if (s != m && m != e && s != e)
        return (s > m && m > e) || (m > e && e > s) || (e > s && s > m);
    // 0 start, 1 middle, 2 end, ordered along the ring.
    std::array<int, 3> order = {0, 1, 2};
    std::array<double, 3> offset;
    // Points on one segment are ordered by distance from its first vertex. Squared distances give
    // the same order without a root.
    for (int k = 0; k < 3; ++k)
        offset[k] = squaredDistance(feet[k], m_ring->getPoint(located[k].segment));
    // A stable sort leaves coinciding points as start, middle, end, so full ties count as running
    // with the ring.
    std::stable_sort(order.begin(), order.end(), [&](int x, int y) {
        if (located[x].segment != located[y].segment)
            return located[x].segment < located[y].segment;
        return offset[x] < offset[y];
    });
    // The three backward orders round the ring. With all points on one segment at offsets 9, 4 and
    // 1, the order is end, middle, start: {2, 1, 0}, so true.
    return order == std::array<int, 3>{0, 2, 1} || order == std::array<int, 3>{1, 0, 2} ||
           order == std::array<int, 3>{2, 1, 0};
}

// Tells whether the arc runs against the line by locating both its ends on the line's segments.
// False also if either end cannot be located.
bool LineDirChangeRefPoly::isArcAgainstLine(const LineString* arc, const LineString* line)
{
    if (arc == nullptr || line == nullptr || arc->getPointsCount() == 0)
        return false;
    std::uint64_t s1 = 0;
    std::uint64_t s2 = 0;
    double d1 = 0;
    double d2 = 0;
    Point f1;
    Point f2;
    bool on = false;
    // One segment index of the line serves both ends.
    std::unique_ptr<LineSegmentRTree, IndexDeleter> index(LineSegmentRTree::create());
    index->insertLineString(const_cast<LineString*>(line));
    if (!findLineSegmentsNearPoint(*index, arc->getStart(), line, s1, d1, f1, on, m_catchBuffer) ||
        !findLineSegmentsNearPoint(*index, arc->getEnd(), line, s2, d2, f2, on, m_catchBuffer))
        return false;
    // Within one segment the distance from its first vertex decides: on a segment from (0,0) to
    // (10,0), an arc from (8,0) to (3,0) gives 64 > 9, so it runs against the line.
    if (s1 == s2) {
        const Point& first = line->getPoint(s1);
        return squaredDistance(f1, first) > squaredDistance(f2, first);
    }
    return s2 < s1;
}

} // namespace CartoKernel
} // namespace Vel
