/*
 * Brings two lines, front and back, onto a common course, either by letting the back line follow
 * the front one (occlusion) or by giving both the centre line between them (adjustment). Each run
 * drops the former results and overlays the input lines in a planar topology. Lines that stay
 * whole and enclose nothing take a separate path; otherwise the enclosed faces decide which pieces
 * each line receives, and the pieces are joined into one line per side. Finally each result is
 * turned to run the way its input line runs. Results stay null when the input is missing or too
 * short.
 */
#include <CartoKernel/aggregate/SharedBoundaryCorrect.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/skeleton/PolygonSkeletonExtractor.h>
#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/TopoSerial.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Algorithm/triangulate/TriTopoArc.h>
#include <Algorithm/triangulate/TriTopoNode.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiLineString.h>
#include <Geometries/Polygon.h>
#include <GeosBridge/GeometryAlgo.h>

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

namespace Vel {
namespace CartoKernel {

using Algorithm::DelaunayTopology;
using Algorithm::NetPolygon;
using Algorithm::PolygonSkeletonExtractor;
using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Algorithm::Topology;
using Geometries::Geometry;
using Geometries::GeometryFactory;
using Geometries::LineString;
using Geometries::Point;

namespace {

// Ids under which the lines enter the comparison topology; addToOwnSet tells from them which line
// an arc came from.
constexpr int kFrontId = 0;
constexpr int kBackId = 1;
constexpr int kNoId = -1;
constexpr int kNoLayer = -1;
constexpr int kNoName = -1;
constexpr std::uint64_t kNoAttribute = 0;

// Node attributes of the triangulations.
constexpr double kFrontNodes = 0;
// The front and back values must differ: an edge or triangle joining the two lines is recognised
// by unequal node attributes.
constexpr double kBackNodes = 1;
constexpr double kFirstSide = 1;
constexpr double kSecondSide = 2;
constexpr double kLoopNodes = -1;

// Arguments of the skeleton clean-up of the centre line of separate lines.
constexpr double kLinkLength = 0;
constexpr double kEndAngle = 120;
constexpr double kSpurLength = 0;

struct TopologyRelease {
    void operator()(Topology* topology) const { Topology::destroyTopology(topology); }
};
typedef std::unique_ptr<Topology, TopologyRelease> TopologyPtr;

struct TriangulationRelease {
    void operator()(DelaunayTopology* topology) const { DelaunayTopology::destroy(topology); }
};
typedef std::unique_ptr<DelaunayTopology, TriangulationRelease> TriangulationPtr;

typedef std::unique_ptr<Geometry, Geometries::GeometryDestroyer> Owned;
typedef std::unique_ptr<LineString, Geometries::GeometryDestroyer> OwnedLine;
// A set, because a piece can be chosen for the same line by more than one rule and should enter
// rebuild once.
typedef Algorithm::TopoSerialSet<TopoArc> ArcSet;

// The two lines in one planar topology: its faces are the occlusions, an
// arc shared by both lines carries the other's id in its common ids.
TopologyPtr comparisonTopology(const LineString* front, const LineString* back)
{
    TopologyPtr topology(Topology::createTopology());
    topology->addGeometry(front, kFrontId, kNoLayer, kNoAttribute, kNoName);
    topology->addGeometry(back, kBackId, kNoLayer, kNoAttribute, kNoName);
    topology->dealArcSelfIntersection();
    topology->dealArcsIntersection();
    topology->dealRedundancyVertex();
    topology->dealNodeFitting();
    topology->dealDuplicateArcs();
    topology->dealLongDangleArcExtend();
    topology->dealShortDangleArc(true);
    // Faces can be formed properly after the lines have been split at their crossings, so this
    // step comes last.
    topology->buildTopoPolygon();
    return topology;
}

// The pieces and extra lines joined through their pseudo nodes: the one
// line they make, or, when they do not join into one, the longest.
LineString* rebuild(const ArcSet& pieces, const std::vector<OwnedLine>& extras)
{
    TopologyPtr topology(Topology::createTopology());
    // Pieces enter without an id: once they are chosen, their line of origin no longer matters.
    for (const TopoArc* piece : pieces)
        topology->addGeometry(piece->getLineString(), kNoId, kNoLayer, kNoAttribute, kNoName);
    // An extra is null when no cut or centre line could be made, and is then skipped.
    for (const OwnedLine& extra : extras)
        if (extra)
            topology->addGeometry(extra.get(), kNoId, kNoLayer, kNoAttribute, kNoName);
    topology->dealArcSelfIntersection();
    topology->dealArcsIntersection();
    topology->dealRedundancyVertex();
    topology->dealNodeFitting();
    topology->dealDuplicateArcs();
    topology->dealPsudoNode();
    topology->dealLongDangleArcExtend();
    topology->dealShortDangleArc(true);
    const TopoArc* longest = nullptr;
    for (const TopoArc* arc : topology->getTopoArcs()) {
        if (arc == nullptr || arc->getLineString() == nullptr)
            continue;
        // The comparison is strict, so the first of equally long arcs wins. Without a usable arc
        // the result is null.
        if (longest == nullptr || arc->getLineString()->getLength() > longest->getLineString()->getLength())
            longest = arc;
    }
    // The topology is destroyed on return, so the caller gets a copy of its own.
    return longest == nullptr ? nullptr : longest->getLineString()->clone();
}

bool isVertexOf(const LineString* line, const Point& point)
{
    // Points match by equality with a vertex; a point lying on a segment between two vertices is
    // not found.
    for (const Point& vertex : line->getPoints())
        if (vertex == point)
            return true;
    return false;
}

// Position of the first vertex equal to the point; npos when none is.
std::size_t vertexIndex(const LineString* line, const Point& point)
{
    // In a closed line the first and last vertex are equal, so its closing point is found at index
    // 0.
    for (std::size_t i = 0; i < line->getPointsCount(); ++i)
        if (line->getPoint(i) == point)
            return i;
    return std::numeric_limits<std::size_t>::max();
}

bool hasDanglingEnd(const TopoArc* arc)
{
    const TopoNode* start = arc->getStartNode();
    const TopoNode* end = arc->getEndNode();
    // A node with a single arc spoke is touched by this arc alone, so the line ends there freely.
    return (start != nullptr && start->getArcSpokeSize() == 1) || (end != nullptr && end->getArcSpokeSize() == 1);
}

// The set of the line the arc comes from.
void addToOwnSet(TopoArc* arc, ArcSet& front, ArcSet& back)
{
    // An arc with an id other than these two goes to neither set.
    if (arc->getID() == kFrontId)
        front.insert(arc);
    else if (arc->getID() == kBackId)
        back.insert(arc);
}

// Dangling arcs stay with their own line, shared arcs go to both.
void addDanglingAndShared(Topology& topology, ArcSet& front, ArcSet& back)
{
    for (TopoArc* arc : topology.getTopoArcs()) {
        if (arc == nullptr)
            continue;
        // Arcs that are neither dangling nor shared, such as the sides of a face, are passed over
        // here; run decides on them from the faces.
        if (hasDanglingEnd(arc))
            addToOwnSet(arc, front, back);
        if (!arc->getCommonFIDs().empty()) {
            front.insert(arc);
            back.insert(arc);
        }
    }
}

// The two sides of an occlusion are left alone when at least the
// tolerance apart (a tolerance of 0 corrects all).
bool keepsOwnSides(const NetPolygon& face, double tolerance)
{
    if (tolerance == 0)
        return false;
    return SharedBoundaryCorrect::linesDistance(face.getArc(0)->getLineString(), face.getArc(1)->getLineString()) >=
           tolerance;
}

// A cut of a loop at one of its vertices: forward its vertices from the
// first up to the point, backward from the last back to the point.
LineString* cutLoop(const LineString* loop, std::size_t index, bool forward)
{
    // Both cuts begin at the same vertex, the loop's closing point. For a loop A B C D A cut at C
    // (index 2), forward gives A B C and backward gives A D C.
    Geometries::GeoVectorT<Point> points;
    if (forward) {
        for (std::size_t i = 0; i < index; ++i)
            points.push_back(loop->getPoint(i));
    } else {
        for (std::size_t i = loop->getPointsCount() - 1; i > index; --i)
            points.push_back(loop->getPoint(i));
    }
    points.push_back(loop->getPoint(index));
    // A forward cut at index 0 holds just the point itself and makes no line; rebuild skips the
    // null.
    if (points.size() < 2)
        return nullptr;
    return GeometryFactory::createLineString(points);
}

// The line from a to b along the skeleton of the flagged triangles, over
// a copy that holds only them.
LineString* flaggedSkeleton(const DelaunayTopology& topology, const Point& a, const Point& b)
{
    TriangulationPtr flagged(topology.clone(true));
    if (!flagged)
        return nullptr;
    return PolygonSkeletonExtractor::extractMainSkeletonDirectionLine(flagged.get(), a, b, false);
}

// The centre line of an occlusion of two sides, from the first side's
// start to its end.
LineString* occlusionCentreLine(const NetPolygon& face)
{
    // Arcs 0 and 1 are read without a check, so the face must have two arcs, which run makes sure
    // of before the call.
    const LineString* first = face.getArc(0)->getLineString();
    const LineString* second = face.getArc(1)->getLineString();
    const Geometries::Polygon* area = face.getPolygon();
    if (area == nullptr)
        return nullptr;
    TriangulationPtr triangulation(DelaunayTopology::create());
    triangulation->addGeometry(first, kFirstSide, true, false);
    triangulation->addGeometry(second, kSecondSide, true, false);
    triangulation->buildDelaunayTopology(Algorithm::Delaunay::DelaunayType_ConstrainedHull, false);
    // The triangulation can also cover ground outside the face where its sides bend inward.
    // Flagging the triangles inside the face confines the skeleton to it.
    triangulation->setTriangleFlagInGeometry(area, true, false);
    return flaggedSkeleton(*triangulation, first->getStart(), first->getEnd());
}

// The skeleton of a closed loop from the point to the loop's first vertex.
LineString* loopSkeleton(const LineString* loop, const Point& from)
{
    Owned ring(GeometryFactory::createLinearRing(loop->getPoints()));
    TriangulationPtr triangulation(DelaunayTopology::create());
    triangulation->addGeometry(ring.get(), kLoopNodes, true, false);
    triangulation->buildDelaunayTopology(Algorithm::Delaunay::DelaunayType_ConstrainedHull, false);
    // A loop is a single line, so its nodes share one attribute, and the ring itself marks which
    // triangles lie inside.
    triangulation->setTriangleFlagInGeometry(static_cast<const Geometries::LinearRing*>(ring.get()), true);
    return flaggedSkeleton(*triangulation, from, loop->getStart());
}

// The triangulation of both lines, front nodes 0 and back nodes 1.
TriangulationPtr twoLineTriangulation(const LineString* front, const LineString* back)
{
    TriangulationPtr triangulation(DelaunayTopology::create());
    // The callers tell from these attributes which line a node lies on, so the two lines must not
    // be swapped in the call.
    triangulation->addGeometry(front, kFrontNodes, true, false);
    triangulation->addGeometry(back, kBackNodes, true, false);
    triangulation->buildDelaunayTopology(Algorithm::Delaunay::DelaunayType_ConstrainedHull, true);
    return triangulation;
}

// The summed segment lengths from the line's first vertex to the first
// vertex equal to the point; 0 when the point is no vertex.
double distanceAlong(const LineString* line, const Point& point)
{
    const std::size_t index = vertexIndex(line, point);
    if (index == std::numeric_limits<std::size_t>::max())
        return 0;
    double length = 0;
    // For the vertices (0,0), (3,4), (3,10), the point (3,10) gives 5 + 6 = 11.
    for (std::size_t i = 0; i < index; ++i)
        length += Algorithm::GeometryAlgorithm::cacPtDist(line->getPoint(i), line->getPoint(i + 1), true);
    return length;
}

// The clean-up of skeleton lines moves a line end into the middle of its
// end triangle only where that triangle has one neighbour; an end left on
// a node of either line moves to the middle of the outer edge there that
// joins the two lines, so that the centre line ends between them.
void centreLineEnd(LineString& line, const DelaunayTopology& spanning, std::size_t index, const LineString* front,
                   const LineString* back)
{
    // Taken as a copy, since the vertex itself is overwritten below.
    const Point end = line.getPoint(index);
    // An end that is no vertex of either line needs no move and stays where it is.
    if (!isVertexOf(front, end) && !isVertexOf(back, end))
        return;
    const Algorithm::TriTopoNode* node = spanning.getTriTopoNode(end);
    if (node == nullptr)
        return;
    for (const Algorithm::TriTopoArc* edge : node->getArcSpokes()) {
        // An edge with triangles on both sides is an inner one; the strip between the lines is
        // closed by edges on the rim.
        if (edge == nullptr || (edge->getLeftPolygon() != nullptr && edge->getRightPolygon() != nullptr))
            continue;
        const Algorithm::TriTopoNode* a = edge->getStartNode();
        const Algorithm::TriTopoNode* b = edge->getEndNode();
        // Equal attributes mean that both ends lie on the same line, so the edge does not lead
        // across.
        if (a == nullptr || b == nullptr || a->getAttribute() == b->getAttribute())
            continue;
        // Edge ends at (0,0) and (0,4) put the line end at (0,2). The first fitting edge decides.
        line.getPoint(index) = Point((a->getPoint().getX() + b->getPoint().getX()) / 2,
                                     (a->getPoint().getY() + b->getPoint().getY()) / 2);
        return;
    }
}

// The collected pointers are borrowed and hold as long as the geometry lives. Collections are
// opened recursively, so nested lines are found in their order.
void collectLines(const Geometry* geometry, std::vector<const LineString*>& lines)
{
    if (geometry == nullptr)
        return;
    switch (geometry->getGeometryType()) {
    case Geometries::GeometryType_LineString:
        lines.push_back(static_cast<const LineString*>(geometry));
        break;
    case Geometries::GeometryType_MultiLineString:
    case Geometries::GeometryType_GeometryCollection: {
        const auto* collection = static_cast<const Geometries::GeometryCollection*>(geometry);
        for (std::uint64_t i = 0; i < collection->getCount(); ++i)
            collectLines(collection->getGeometry(i), lines);
        break;
    }
    // An intersection can also yield single points where the shapes merely touch; these are passed
    // over.
    default:
        break;
    }
}

} // namespace

void SharedBoundaryCorrect::reset()
{
    m_frontResult.reset();
    m_backResult.reset();
}

double SharedBoundaryCorrect::linesDistance(const LineString* first, const LineString* second)
{
    // A missing line gives 0, the same value as lines that touch.
    if (first == nullptr || second == nullptr)
        return 0;
    const LineString* from = first;
    const LineString* to = second;
    // Distances are taken from the vertices of the line with fewer points, or of the first line on
    // a tie, to the whole of the other line.
    if (second->getPointsCount() < first->getPointsCount())
        std::swap(from, to);
    double smallest = std::numeric_limits<double>::max();
    for (const Point& vertex : from->getPoints())
        smallest = std::min(smallest, GeosBridge::GeometryAlgo::distance(&vertex, to));
    return smallest;
}

void SharedBoundaryCorrect::dealOcclusion()
{
    run(false);
}

void SharedBoundaryCorrect::dealAdjustment()
{
    run(true);
}

void SharedBoundaryCorrect::run(bool adjust)
{
    // Dropping the former results first means that unusable input leaves null results, not those
    // of an earlier call.
    reset();
    if (m_front == nullptr || m_back == nullptr || m_front->getPointsCount() < 2 || m_back->getPointsCount() < 2)
        return;
    TopologyPtr topology = comparisonTopology(m_front, m_back);
    // Two arcs and no face mean that both lines came through the overlay whole; a single crossing
    // in their middle would split them into four arcs.
    if (topology->getNetPolygonsSize() == 0 && topology->getTopoArcsSize() == 2) {
        if (adjust)
            separateAdjustment();
        else
            separateOcclusion();
        orientResults();
        return;
    }

    ArcSet front;
    ArcSet back;
    std::vector<OwnedLine> extras;
    for (NetPolygon* face : topology->getNetPolygons()) {
        if (face == nullptr || face->getArcsSize() != 2)
            continue;
        if (keepsOwnSides(*face, m_occlusionTolerance)) {
            addToOwnSet(face->getArc(0), front, back);
            addToOwnSet(face->getArc(1), front, back);
            continue;
        }
        if (adjust) {
            // The centre line goes into the extras, which both rebuilds receive, and neither side
            // enters a set here, so both lines take the same course past this face.
            extras.emplace_back(occlusionCentreLine(*face));
            continue;
        }
        // The front side goes into both sets and the back side into none, which makes the back
        // line follow the front one past this face.
        for (TopoArc* arc : face->getTopoArcs()) {
            if (arc != nullptr && arc->getID() == kFrontId) {
                front.insert(arc);
                back.insert(arc);
                break;
            }
        }
    }
    // A face with a single arc is a closed loop. It is cut at an end of the front line, the start
    // being tried before the end; a loop that has neither as a vertex is left out.
    for (NetPolygon* face : topology->getNetPolygons()) {
        if (face == nullptr || face->getArcsSize() != 1 || face->getArc(0)->getLineString() == nullptr)
            continue;
        const LineString* loop = face->getArc(0)->getLineString();
        if (loop->getPointsCount() < 3)
            continue;
        std::size_t index = vertexIndex(loop, m_front->getStart());
        const Point* from = &m_front->getStart();
        if (index == std::numeric_limits<std::size_t>::max()) {
            index = vertexIndex(loop, m_front->getEnd());
            from = &m_front->getEnd();
        }
        if (index == std::numeric_limits<std::size_t>::max())
            continue;
        if (adjust) {
            extras.emplace_back(loopSkeleton(loop, *from));
            continue;
        }
        // The loop's second vertex tells which line it sets out along. If that is the front line,
        // the forward cut follows it; if it is the back line, the front course lies the other way
        // round and the backward cut is used.
        const Point& second = loop->getPoint(1);
        if (isVertexOf(m_front, second))
            extras.emplace_back(cutLoop(loop, index, true));
        else if (isVertexOf(m_back, second))
            extras.emplace_back(cutLoop(loop, index, false));
    }
    addDanglingAndShared(*topology, front, back);
    // Both lines get the same extras; what tells the results apart is the sets.
    m_frontResult.reset(rebuild(front, extras));
    m_backResult.reset(rebuild(back, extras));
    orientResults();
}

void SharedBoundaryCorrect::separateOcclusion()
{
    if (m_disjointTolerance != 0 && linesDistance(m_front, m_back) > m_disjointTolerance) {
        m_frontResult.reset(m_front->clone());
        m_backResult.reset(m_back->clone());
        return;
    }
    m_frontResult.reset(m_front->clone());
    // The back line gets its own copy of the front line, because end points may be added to it
    // below and orientResults may reverse it alone.
    m_backResult.reset(m_front->clone());
    if (!m_endNodeKeepFlag)
        return;
    // The outer edges of the triangulation that join the two lines lead
    // from the front line's ends to the back line's.
    TriangulationPtr triangulation = twoLineTriangulation(m_front, m_back);
    // The edges are compared with the ends of the input line, not with those of the back result,
    // whose first and last vertices change as points are added.
    const Point frontStart = m_front->getStart();
    const Point frontEnd = m_front->getEnd();
    for (Algorithm::TriTopoArc* arc : triangulation->getTriTopoArcs()) {
        if (arc == nullptr || (arc->getLeftPolygon() != nullptr && arc->getRightPolygon() != nullptr))
            continue;
        const Algorithm::TriTopoNode* startNode = arc->getStartNode();
        const Algorithm::TriTopoNode* endNode = arc->getEndNode();
        if (startNode == nullptr || endNode == nullptr || startNode->getAttribute() == endNode->getAttribute())
            continue;
        const Point& s = startNode->getPoint();
        const Point& e = endNode->getPoint();
        // An edge can be stored in either direction, so both its ends are compared. Its node on
        // the back line goes before the first vertex at the front line's start and after the last
        // one at its end.
        if (s == frontStart)
            m_backResult->insert(std::uint64_t{0}, e);
        else if (e == frontStart)
            m_backResult->insert(std::uint64_t{0}, s);
        else if (s == frontEnd)
            m_backResult->appendPoint(e);
        else if (e == frontEnd)
            m_backResult->appendPoint(s);
    }
}

// Past the tolerance check, each early return leaves both results null, as run has reset them.
void SharedBoundaryCorrect::separateAdjustment()
{
    if (m_disjointTolerance != 0 && linesDistance(m_front, m_back) > m_disjointTolerance) {
        m_frontResult.reset(m_front->clone());
        m_backResult.reset(m_back->clone());
        return;
    }
    // The triangles that span both lines, and the stretch of the front
    // line that faces the back line along them.
    TriangulationPtr triangulation = twoLineTriangulation(m_front, m_back);
    for (Algorithm::TriTopoPolygon* triangle : triangulation->getTriTopoPolygons()) {
        if (triangle == nullptr || triangle->getNodesSize() < 3)
            continue;
        const double first = triangle->getNode(0)->getAttribute();
        // A triangle whose three nodes lie on one line does not reach across. Without its flag it
        // is left out of the copy made next, which thus holds the spanning triangles.
        if (triangle->getNode(1)->getAttribute() == first && triangle->getNode(2)->getAttribute() == first)
            triangle->setFlag(false);
    }
    TriangulationPtr spanning(triangulation->clone(true));
    if (!spanning)
        return;
    Owned facing;
    {
        // The contour is needed for this one intersection and is released at the end of the block.
        Owned contour(spanning->getTrianglesContour(false));
        if (!contour)
            return;
        facing.reset(GeosBridge::GeometryAlgo::intersection(contour.get(), m_front));
    }
    std::vector<const LineString*> stretches;
    collectLines(facing.get(), stretches);
    if (stretches.empty())
        return;
    TopologyPtr stretch(Topology::createTopology());
    for (const LineString* line : stretches)
        stretch->addGeometry(line, kNoId, kNoLayer, kNoAttribute, kNoName);
    stretch->dealArcSelfIntersection();
    stretch->dealArcsIntersection();
    stretch->dealRedundancyVertex();
    stretch->dealNodeFitting();
    stretch->dealDuplicateArcs();
    // Stretches that meet end to end are joined here, so that the remaining nodes mark where the
    // facing part begins and ends.
    stretch->dealPsudoNode();
    stretch->dealLongDangleArcExtend();
    stretch->dealShortDangleArc(true);
    // The pointers in stretches refer into this geometry and must not be used from here on.
    facing.reset();

    std::vector<std::pair<double, Point>> nodes;
    for (const TopoNode* node : stretch->getTopoNodes())
        if (node != nullptr)
            nodes.emplace_back(distanceAlong(m_front, node->getPoint()), node->getPoint());
    if (nodes.empty())
        return;
    // The first and last node along the front line bound the facing part: distances of 0, 7 and 19
    // pick the nodes at 0 and 19. The centre line is then drawn from the one to the other.
    std::stable_sort(nodes.begin(), nodes.end(),
                     [](const std::pair<double, Point>& a, const std::pair<double, Point>& b) {
                         return a.first < b.first;
                     });
    OwnedLine centre(PolygonSkeletonExtractor::extractMainSkeletonDirectionLine(
        spanning.get(), nodes.front().second, nodes.back().second, false));
    if (!centre)
        return;
    Owned lines(GeometryFactory::createMultiLineString());
    // The release hands the line over to the multi-line, so centre is null afterwards.
    static_cast<Geometries::MultiLineString*>(lines.get())->addLineString(centre.release(), true);
    Owned improved(PolygonSkeletonExtractor::optimizeSkeletonLines(
        static_cast<const Geometries::MultiLineString*>(lines.get()), kLinkLength, spanning.get(), kEndAngle,
        kSpurLength));
    std::vector<const LineString*> improvedLines;
    collectLines(improved.get(), improvedLines);
    if (improvedLines.empty() || improvedLines.front() == nullptr)
        return;
    // The collected lines belong to improved and go with it, hence the copy. Just the first of
    // them is used.
    OwnedLine result(improvedLines.front()->clone());
    centreLineEnd(*result, *spanning, 0, m_front, m_back);
    // centreLineEnd replaces a vertex and adds none, so the call before does not shift the last
    // index.
    centreLineEnd(*result, *spanning, result->getPointsCount() - 1, m_front, m_back);
    // Each result owns a line of its own, so that orientResults can reverse one without touching
    // the other.
    m_frontResult.reset(result->clone());
    m_backResult.reset(result.release());
}

void SharedBoundaryCorrect::orientResults()
{
    // A result runs the way its input line runs: its start lies nearer to
    // the line's start than its end does.
    auto orient = [](LineString* result, const LineString* line) {
        // A result can be null here when a step before found nothing to work with.
        if (result == nullptr || result->getPointsCount() < 2)
            return;
        const double fromStart = Algorithm::GeometryAlgorithm::cacPtDist(result->getStart(), line->getStart(), false);
        const double fromEnd = Algorithm::GeometryAlgorithm::cacPtDist(result->getEnd(), line->getStart(), false);
        // If the result's start lies 10 from the line's start and its end lies 1 from it, the
        // result is reversed. Equal distances, as in a closed result, leave it as it is.
        if (fromEnd < fromStart)
            result->reverse();
    };
    orient(m_frontResult.get(), m_front);
    orient(m_backResult.get(), m_back);
}

} // namespace CartoKernel
} // namespace Vel
