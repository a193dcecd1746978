/*
 * Adds skeleton lines for the arms of a polygon that the inside lines do not enter, and ties them
 * to those inside lines. The polygon's triangles are flagged, the ones an inside arc meets are
 * unflagged, and the border between the two kinds gives the places where an arm must be joined on.
 * process4_2 drives the run: find lone and border triangles, optimise the arm skeleton, build
 * joins and bridges, split everything in one topology, prune it and append the rest to the
 * results. The steps share the triangles' flag and type bits through m_frame, so their order
 * matters. Line ids carry meaning too: optimiser lines come first and joins after them, and the
 * pruning tells them apart by that.
 */
#include <RefineKernel/Skeleton/SkeletonLineRepair.h>

#include "../SkeletonRepairFrame.h"
#include "TreePathLines.h"

#include <RefineKernel/Skeleton/SkeletonLinesOptimize.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/skeleton/DelaunayBinaryTree.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Algorithm/triangulate/TriTopoArc.h>
#include <Algorithm/triangulate/TriTopoNode.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>
#include <CartoKernel/line/LineStringDistance.h>
#include <CartoKernel/triangle/TriangleGenerate.h>
#include <GeosBridge/GeometryAlgo.h>
#include <GeosBridge/GeometryPreparedAlgo.h>
#include <Geometries/Envelope.h>
#include <Geometries/GeometryCollection.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/MultiLineString.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>
#include <Mathematics/MathT.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <utility>

namespace Vel {
namespace RefineKernel {

namespace {

using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Algorithm::TriTopoPolygon;
using Geometries::Geometry;
using Geometries::LineString;
using Geometries::Point;
namespace Paths = SkeletonTreePaths;

// Type bits of the triangles: flagged when built, and chosen as an end
// triangle of this pass.
constexpr unsigned char kPass42InsideType = SkeletonRepairFrame::kTypeBuiltFlag;
constexpr unsigned char kPass42EndType = 0x80;
// Skeleton mode bits the optimiser's walk must not see.
constexpr unsigned char kPass42HiddenModeBits = 0x08 | 0x10;
// Below this angle (degrees) at the junction the nearest inside point lies
// back along the branch.
constexpr double kPass42BackAngleDegrees = 15.0;
// The straight-on probe reaches this many times the join's length from e.
constexpr double kPass42ExtendFactor = 5.0;
// A two-spoke junction's rule compares with this share of the dangle.
constexpr double kPass42DangleShare = 0.9;
// The branch optimiser's outline buffer (its default, which the pass keeps):
// an end it leaves this close to the outline was meant to lie on it.
constexpr double kPass42OutlineSnap = 0.2;

// Lets unique_ptr hand a geometry back to the factory rather than delete it. unique_ptr does not
// call the deleter for null, so an empty result needs no extra check.
struct GeometryRelease42 {
    void operator()(Geometry* g) const { Geometries::GeometryFactory::destoryGeometry(g); }
};
typedef std::unique_ptr<Geometry, GeometryRelease42> Pass42Geometry;

struct PreparedRelease42 {
    void operator()(GeosBridge::PreparedGeometry* p) const { GeosBridge::GeometryPreparedAlgo::destroy(p); }
};
typedef std::unique_ptr<GeosBridge::PreparedGeometry, PreparedRelease42> Pass42Prepared;

// What one run makes and frees at its end, early returns included.
struct Pass42Work {
    // Clones owned by this struct. Their positions become arc ids in the joined topology, so the
    // list must not be reordered or shortened between building that topology and the last look at
    // its arcs.
    SkeletonLineRepair::LineList kept;
    SkeletonLineRepair::LineList joins;
    Algorithm::Topology* joined = nullptr;
    Pass42Work() = default;
    // The destructor frees the lines and the topology, so a copy would free them a second time.
    Pass42Work(const Pass42Work&) = delete;
    Pass42Work& operator=(const Pass42Work&) = delete;
    ~Pass42Work()
    {
        for (LineString*& line : kept)
            Geometries::GeometryFactory::destoryGeometry(line);
        for (LineString*& line : joins)
            Geometries::GeometryFactory::destoryGeometry(line);
        Algorithm::Topology::destroyTopology(joined);
    }
};

// The type bit is set before flags are cleared, so it still marks a triangle as inside after its
// flag has gone.
bool pass42IsInside(const TriTopoPolygon* t) { return t && (t->getType() & kPass42InsideType) != 0; }

// Flag gone but inside bit still there means that the triangle was inside the polygon when built
// and was unflagged later. A triangle without the inside bit lies beyond the outline and must not
// be taken for a crossed one.
bool pass42IsCrossed(const TriTopoPolygon* t) { return t && !t->getFlag() && pass42IsInside(t); }

// The caller owns the new line. Here it goes straight into a Pass42Geometry, which frees it on
// early returns as well.
LineString* pass42Line(const Point& a, const Point& b)
{
    Geometries::GeoVectorT<Point> two;
    two.push_back(a);
    two.push_back(b);
    return Geometries::GeometryFactory::createLineString(std::move(two));
}

// The triangle's outline closed on its first corner; null without three.
LineString* pass42ClosedOutline(const TriTopoPolygon* t)
{
    if (!t || t->getNodesSize() < 3)
        return nullptr;
    Geometries::GeoVectorT<Point> ring;
    for (unsigned long long v = 0; v < 3; ++v)
        ring.push_back(t->getNode(v)->getPoint());
    ring.push_back(t->getNode(0)->getPoint());
    return Geometries::GeometryFactory::createLineString(std::move(ring));
}

// Flattens the result of an intersection by recursing through collections. Either output may be
// null when it is not wanted. The line pointers are borrowed from g and die with it, while points
// are copied; a line gives its vertices as points, so an overlap counts as well as a plain
// crossing.
void pass42Collect(const Geometry* g, std::vector<const LineString*>* lines, std::vector<Point>* points)
{
    if (!g)
        return;
    switch (g->getGeometryType()) {
    case Geometries::GeometryType_Point:
        if (points)
            points->push_back(*static_cast<const Point*>(g));
        break;
    case Geometries::GeometryType_LineString:
    case Geometries::GeometryType_LinearRing: {
        const LineString* line = static_cast<const LineString*>(g);
        if (lines)
            lines->push_back(line);
        if (points)
            for (std::size_t i = 0; i < line->getPointsCount(); ++i)
                points->push_back(line->getPoint(i));
        break;
    }
    case Geometries::GeometryType_MultiPoint:
    case Geometries::GeometryType_MultiLineString:
    case Geometries::GeometryType_MultiPolygon:
    case Geometries::GeometryType_GeometryCollection: {
        const Geometries::GeometryCollection* c = static_cast<const Geometries::GeometryCollection*>(g);
        for (std::uint64_t i = 0; i < c->getCount(); ++i)
            pass42Collect(c->getGeometry(i), lines, points);
        break;
    }
    // Polygons end up here and add nothing, even when they sit inside a multi-polygon that was
    // descended into.
    default:
        break;
    }
}

// The point of the first piece of the line inside the triangle, half way
// along it; false when the line has no piece there.
bool pass42MiddleOfPieceIn(const TriTopoPolygon* t, const LineString* line, Point& out)
{
    Pass42Geometry area(t ? t->toPolygon() : nullptr);
    if (!area || !line)
        return false;
    Pass42Geometry cut(GeosBridge::GeometryAlgo::intersection(area.get(), line));
    std::vector<const LineString*> pieces;
    pass42Collect(cut.get(), &pieces, nullptr);
    for (const LineString* piece : pieces) {
        // Half way along needs a stretch of line, so a piece with fewer than two points is passed
        // over and the next one is tried.
        if (piece->getPointsCount() < 2)
            continue;
        out = Algorithm::GeometryAlgorithm::cacPointOnLineString(piece, 0.5, 0.0);
        return true;
    }
    return false;
}

// Only line pieces count: a line that merely touches the triangle in a point has no piece there.
bool pass42HasPieceIn(const TriTopoPolygon* t, const LineString* line)
{
    Point unused;
    return pass42MiddleOfPieceIn(t, line, unused);
}

// The angle at g between g -> a and g -> b; none when either has no length.
bool pass42AngleAt(const Point& g, const Point& a, const Point& b, double& angle)
{
    const double ax = a.getX() - g.getX(), ay = a.getY() - g.getY();
    const double bx = b.getX() - g.getX(), by = b.getY() - g.getY();
    if ((ax == 0.0 && ay == 0.0) || (bx == 0.0 && by == 0.0))
        return false;
    // Cross product and dot product give the signed angle without normalising the vectors; fabs
    // folds it into 0 to pi, in radians. With a at (1,0) and b at (0,1) from g the products are 1
    // and 0, which gives pi/2.
    angle = std::fabs(std::atan2(ax * by - ay * bx, ax * bx + ay * by));
    return true;
}

// Fills the corners of a search square around p, so that index lookups tolerate small shifts. For
// p = (10, 20) and tolerance 0.5 that is (9.5, 19.5) to (10.5, 20.5).
void pass42Box(const Point& p, double tolerance, double lo[2], double hi[2])
{
    lo[0] = p.getX() - tolerance;
    lo[1] = p.getY() - tolerance;
    hi[0] = p.getX() + tolerance;
    hi[1] = p.getY() + tolerance;
}

// The entries of one line end in the line-end index: the line's position
// times two, plus one for its end.
typedef Algorithm::RTree<std::size_t> Pass42EndIndex;

// The arc is expected to touch the node. A closed arc gives the same node back.
const TopoNode* pass42FarNode(const TopoArc* arc, const TopoNode* node)
{
    return arc->getStartNode() == node ? arc->getEndNode() : arc->getStartNode();
}

// The far end has no other arc. Since the callers ask from nodes with two or three spokes, a
// closed arc never passes as a dangle.
bool pass42IsDangleFrom(const TopoArc* arc, const TopoNode* node)
{
    const TopoNode* far = pass42FarNode(arc, node);
    return far && far->getArcSpokeSize() == 1;
}

// A missing arc or line counts as length zero, so the pruning rules can compare without further
// checks.
double pass42Length(const TopoArc* arc)
{
    return arc && arc->getLineString() ? arc->getLineString()->getLength() : 0.0;
}

} // namespace

// Orders triangles by centre, then corner by corner, and not by address, so a container sorted
// this way is walked in the same order in each run on the same triangles. Null sorts before a real
// triangle, and a triangle never sorts before itself. Two triangles with equal centres and equal
// corners in the same sequence count as equivalent.
bool SkeletonLineRepair::TriangleOrder::operator()(const TriTopoPolygon* a, const TriTopoPolygon* b) const
{
    if (a == b || !a || !b)
        return !a && b;
    const Point ca = a->getCenter(), cb = b->getCenter();
    if (ca.getX() != cb.getX())
        return ca.getX() < cb.getX();
    if (ca.getY() != cb.getY())
        return ca.getY() < cb.getY();
    for (unsigned long long v = 0; v < 3; ++v) {
        const Algorithm::TriTopoNode* na = a->getNode(v);
        const Algorithm::TriTopoNode* nb = b->getNode(v);
        if (!na || !nb) {
            // A missing corner sorts before a present one; two missing corners are level and the
            // next corner decides.
            if (na != nb)
                return !na;
            continue;
        }
        if (na->getPoint().getX() != nb->getPoint().getX())
            return na->getPoint().getX() < nb->getPoint().getX();
        if (na->getPoint().getY() != nb->getPoint().getY())
            return na->getPoint().getY() < nb->getPoint().getY();
    }
    return false;
}

// Triangulates the source polygon and leaves the flag only on inside triangles that no given arc
// meets, then groups those. Without a generator or a source polygon it returns at once and leaves
// the frame as it was.
void SkeletonLineRepair::buildPolygonTriangulation(const TopoArcList& arcs)
{
    SkeletonRepairFrame& frame = *m_frame;
    if (!frame.triangleGenerate || !frame.sourcePolygon)
        return;
    CartoKernel::TriangleGenerate& generate = *frame.triangleGenerate;
    generate.setFlagInGeosSeedMethod(true);
    generate.setDensityScale(frame.densityScale);
    generate.setDensityThreshold(frame.densityThreshold);
    generate.addSourceGeometry(frame.sourcePolygon, CartoKernel::TriangleGenerate::kNoAttribute);
    generate.buildDelaunayTopo(false, true, false, 2, false, true);
    frame.delaunayTopology = generate.getDelaunayTopology();
    if (!frame.delaunayTopology)
        return;
    SkeletonRepairFrame::TriangleList& triangles = frame.delaunayTopology->getTriTopoPolygons();
    // This has to come before the flags are cleared below. Afterwards the flag alone could not
    // tell a crossed inside triangle from one outside the polygon.
    for (TriTopoPolygon* t : triangles)
        if (t && t->getFlag())
            t->setType(static_cast<unsigned char>(t->getType() + kPass42InsideType));

    // Triangles an inside arc passes through (or touches) lie on the skeleton.
    if (!arcs.empty()) {
        // The arcs' lines are put into one prepared multi-line, so each triangle needs a single
        // test however many arcs there are.
        LineList members;
        for (const TopoArc* arc : arcs)
            if (arc && arc->getLineString())
                members.push_back(arc->getLineString());
        Pass42Geometry multi(Geometries::GeometryFactory::createMultiLineString(members, false));
        Pass42Prepared prepared(multi ? GeosBridge::GeometryPreparedAlgo::create(multi.get()) : nullptr);
        if (prepared) {
            for (TriTopoPolygon* t : triangles) {
                if (!t || !t->getFlag())
                    continue;
                Pass42Geometry outline(pass42ClosedOutline(t));
                // The test uses the triangle's outline and not its area. Touching a corner is
                // enough to clear the flag, while an arc lying wholly within the triangle does not
                // meet the outline and leaves the flag set.
                if (outline && GeosBridge::GeometryPreparedAlgo::preparedintersects(prepared.get(), outline.get()))
                    t->setFlag(false);
            }
        }
    }

    // Emptied before grouping, so that no earlier groups remain when the grouping fails.
    frame.triangleGroups.clear();
    frame.triangleGroupIndex.clear();
    frame.binaryTree->setDelaunayTopology(frame.delaunayTopology);
    SkeletonRepairFrame::TriangleList flagged;
    for (TriTopoPolygon* t : triangles)
        if (t && t->getFlag())
            flagged.push_back(t);
    Algorithm::AlgorithmVectorT<SkeletonRepairFrame::TriangleList> groups;
    if (Algorithm::DelaunayBinaryTree::groupTriTopoPolygons(flagged, groups)) {
        frame.triangleGroups = std::move(groups);
        // The index maps a triangle to the position of its group: groups {A, B} and {C} give A and
        // B the value 0 and C the value 1.
        for (std::size_t g = 0; g < frame.triangleGroups.size(); ++g)
            for (TriTopoPolygon* t : frame.triangleGroups[g])
                frame.triangleGroupIndex[t] = g;
    }
}

// Takes groups of a single triangle out of the frame. One that lies between exactly two crossed
// triangles is noted with both, for collectBridges to span later. This has to run before
// collectBranchEndTriangles, which reads the flags cleared here and would otherwise take a lone
// triangle for the end of an arm.
void SkeletonLineRepair::collectIsolatedTriangles(IsolatedTriangleMap& isolated)
{
    SkeletonRepairFrame& frame = *m_frame;
    auto& groups = frame.triangleGroups;
    // Runs from the back so that an erase moves only groups already visited. Group sizes 3, 1, 0,
    // 1 are handled as positions 3, 2, 1, 0 and leave just the first. The test comes before the
    // decrement, so the unsigned counter stops cleanly at zero and an empty list is skipped.
    for (std::size_t g = groups.size(); g-- > 0;) {
        if (groups[g].empty()) {
            groups.erase(groups.begin() + static_cast<std::ptrdiff_t>(g));
            continue;
        }
        if (groups[g].size() != 1)
            continue;
        TriTopoPolygon* p = groups[g][0];
        if (p) {
            std::vector<TriTopoPolygon*> crossed;
            for (unsigned long long n = 0; n < p->getNeighborPolygonSize(); ++n)
                if (pass42IsCrossed(p->getNeighborPolygon(n)))
                    crossed.push_back(p->getNeighborPolygon(n));
            // With one or three crossed neighbours there is no single pair to connect, so the
            // triangle is dropped without a bridge.
            if (crossed.size() == 2)
                isolated[p] = std::make_pair(crossed[0], crossed[1]);
            p->setFlag(false);
        }
        groups.erase(groups.begin() + static_cast<std::ptrdiff_t>(g));
    }
    // The index names positions in the shortened list.
    frame.triangleGroupIndex.clear();
    for (std::size_t g = 0; g < groups.size(); ++g)
        for (TriTopoPolygon* t : groups[g])
            frame.triangleGroupIndex[t] = g;
}

// Finds the flagged triangles that border a crossed one, which is where an arm meets the inside
// lines. The count of flagged neighbours later selects the kind of join: two means that the arm
// runs past this triangle, one means that it ends here.
void SkeletonLineRepair::collectBranchEndTriangles(BranchEndMap& ends) const
{
    const Algorithm::DelaunayTopology* triangulation = m_frame->delaunayTopology;
    if (!triangulation)
        return;
    for (TriTopoPolygon* t : triangulation->getFlagedTriTopoPolygons(true)) {
        if (!t || t->getNeighborPolygonSize() == 0)
            continue;
        BranchEndTriangle end;
        for (unsigned long long n = 0; n < t->getNeighborPolygonSize(); ++n) {
            TriTopoPolygon* other = t->getNeighborPolygon(n);
            if (!other)
                continue;
            // A neighbour outside the polygon is neither flagged nor inside and leaves the entry
            // untouched. If several neighbours are crossed, the last one found is used.
            if (other->getFlag())
                ++end.flaggedNeighbours;
            else if (pass42IsInside(other))
                end.crossed = other;
        }
        if (!end.crossed)
            continue;
        // The bit is set with an OR, so marking a triangle again changes nothing.
        if (!(t->getType() & kPass42EndType))
            t->setType(static_cast<unsigned char>(t->getType() | kPass42EndType));
        // The middle of the shared edge is where the join passes from the arm into the crossed
        // triangle. Without a shared edge the entry stays in the map with hasEdge false: its
        // triangle still restricts the optimiser, but no join is made from it.
        if (const Algorithm::TriTopoArc* x = Paths::getTrianglesCommonArc(t, end.crossed)) {
            const Point& a = x->getStartNode()->getPoint();
            const Point& b = x->getEndNode()->getPoint();
            const Point g = SkeletonTreePaths::edgeMidPoint(x);
            end.hasEdge = true;
            end.edgeStart[0] = a.getX();
            end.edgeStart[1] = a.getY();
            end.edgeEnd[0] = b.getX();
            end.edgeEnd[1] = b.getY();
            end.mid[0] = g.getX();
            end.mid[1] = g.getY();
        }
        ends[t] = end;
    }
}

// Gives the one optimiser object, created on first use and reset on later ones. process4_2 and
// optimizeBranchSkeleton both go through here, so settings and input must be added after this call
// and results read before the next.
SkeletonLinesOptimize& SkeletonLineRepair::prepareBranchOptimizer()
{
    if (!m_skeletonLinesOptimize)
        m_skeletonLinesOptimize = SkeletonLinesOptimize::create();
    else
        m_skeletonLinesOptimize->reset();
    SkeletonLinesOptimize& optimize = *m_skeletonLinesOptimize;
    const Algorithm::Topology& topology = *m_frame->topology;
    // Both limits come from the branch length: a value of 10 sets a cross length of 2 and a T
    // shape length of 10.
    optimize.setCrossLength(m_branchLength / 5.0);
    optimize.setTShapeLength(m_branchLength);
    optimize.setDangleLengthMinus(true);
    // The tolerances are those of the frame's topology, so points that count as one there are
    // treated alike here and in the joined topology.
    optimize.setFuzzyTolerance(topology.getFuzzyTolerance());
    optimize.setIntersectionEpsilon(topology.getIntersectionEpsilon());
    optimize.setRedundancyVertexTolerance(topology.getRedundancyVertexTolerance());
    optimize.setDelaunayTopology(m_frame->delaunayTopology);
    optimize.setDelaunayTriangleInPolygon(true);
    return optimize;
}

// Clones the optimiser's lines into kept, leaving out loose scraps. A free-standing line survives
// if both ends sit at junctions, or if it reaches the branch length and has more than two points.
// With a branch length of 10, a loose line of length 14 goes if it has two points and stays if it
// has five; one of length 8 stays only between two junctions.
void SkeletonLineRepair::collectKeptLines(Algorithm::Topology& optimized, const JunctionIndex& junctions,
                                          LineList& kept) const
{
    const double tolerance = m_frame->topology->getFuzzyTolerance();
    auto atJunction = [&](const Point& p) {
        double lo[2], hi[2];
        pass42Box(p, tolerance, lo, hi);
        std::vector<std::size_t> found;
        junctions.searchRect(lo, hi, found);
        return !found.empty();
    };
    for (const TopoArc* arc : optimized.getTopoArcs()) {
        if (!arc || !arc->getLineString())
            continue;
        const LineString* line = arc->getLineString();
        const TopoNode* s = arc->getStartNode();
        const TopoNode* e = arc->getEndNode();
        // Comparing the two nodes keeps a closed line from counting as free-standing.
        const bool freeStanding = s && e && s != e && s->getArcSpokeSize() == 1 && e->getArcSpokeSize() == 1;
        if (freeStanding && line->getPointsCount() > 0) {
            const bool bothAtJunctions =
                atJunction(line->getPoint(0)) && atJunction(line->getPoint(line->getPointsCount() - 1));
            if (!bothAtJunctions && (line->getLength() < m_branchLength || line->getPointsCount() == 2))
                continue;
        }
        // Cloned because the optimiser is reused and its topology does not belong to this run.
        kept.push_back(line->clone());
    }
}

// Looks for the line on the far side of g, straight on from e. Returns false and leaves crossing
// untouched when nothing is met.
bool SkeletonLineRepair::cacExtendCrossPoint(const Point& e, const Point& g, const LineString* line, Point& crossing)
{
    if (!line)
        return false;
    // With e at (0, 0) and g at (2, 0) this is (10, 0), and the probe covers x from 2 to 10. It
    // starts at g, so the point e that is being replaced is not found again.
    const Point f(e.getX() + (g.getX() - e.getX()) * kPass42ExtendFactor,
                  e.getY() + (g.getY() - e.getY()) * kPass42ExtendFactor);
    Pass42Geometry probe(pass42Line(f, g));
    Pass42Geometry cut(GeosBridge::GeometryAlgo::intersection(probe.get(), line));
    std::vector<Point> points;
    pass42Collect(cut.get(), nullptr, &points);
    if (points.empty())
        return false;
    // A negative value means nothing found yet. Squared distances are enough for comparing, and on
    // a straight probe the hit nearest to e is also the first one beyond g.
    double best = -1.0;
    for (const Point& p : points) {
        const double dx = p.getX() - e.getX(), dy = p.getY() - e.getY();
        const double d = dx * dx + dy * dy;
        if (best < 0.0 || d < best) {
            best = d;
            crossing = p;
        }
    }
    return true;
}

// Finds where a join from g, on the triangle's edge, should land on an inside line. It takes the
// nearest point, replaces it if the join would turn back towards direction, and falls back to the
// middle of the line's piece in the triangle if the join would leave the polygon. e may have been
// written even when the result is false, so use it only on true.
bool SkeletonLineRepair::findInArcJoinPoint(const Point& g, const Point& direction, const TopoArcList& inArcs,
                                            const TriTopoPolygon* triangle, Point& e) const
{
    Pass42Geometry area(triangle ? triangle->toPolygon() : nullptr);
    Pass42Prepared prepared(area ? GeosBridge::GeometryPreparedAlgo::create(area.get()) : nullptr);
    if (!prepared)
        return false;
    const Geometries::Envelope box = triangle->getEnvelope();
    LineList through;
    // Only lines that meet this triangle may be candidates; a nearer line elsewhere could lie
    // across the outline in another part of the polygon.
    for (const TopoArc* arc : inArcs)
        if (arc && arc->getLineString() &&
            SkeletonRepairFrame::preparedMeetsLine(prepared.get(), box, arc->getLineString()))
            through.push_back(arc->getLineString());
    if (through.empty())
        return false;
    LineString* nearestLine = nullptr;
    if (!CartoKernel::LineStringDistance::cacNearestPoint(g, through, e, nearestLine, false) || !nearestLine)
        return false;
    // Nearly back along the branch: the join goes on to the next crossing
    // ahead. A join point on g itself has no direction to test.
    double angle = 0.0;
    const double backAngle = Mathematics::MathT<double>::PI * kPass42BackAngleDegrees / 180.0;
    // direction is the side the branch comes from, so a small angle means that the join would
    // double back along it. With g at (0, 0), direction at (10, 0) and e at (3, 0.5) the angle is
    // about 9.5 degrees, below the limit of 15, and the probe goes towards (-12, -2) instead.
    if (pass42AngleAt(g, direction, e, angle) && angle < backAngle) {
        Point ahead;
        if (!cacExtendCrossPoint(e, g, nearestLine, ahead))
            return false;
        e = ahead;
    }
    Pass42Geometry join(pass42Line(e, g));
    // Tested after the point may have moved, so it covers both choices. The fallback stays inside
    // because a triangle is convex: from g on its edge, a straight line to a point within it does
    // not leave it.
    if (!m_frame->polygonContains(join.get())) {
        Point middle;
        if (!pass42MiddleOfPieceIn(triangle, nearestLine, middle))
            return false;
        e = middle;
    }
    return true;
}

// Makes one join per border triangle where a matching kept line and a landing point are found.
// Entries that fail a step are skipped and the others go on. The new lines belong to the joins
// list.
void SkeletonLineRepair::collectBranchJoins(const BranchEndMap& ends, const LineList& kept, const TopoArcList& inArcs,
                                            LineList& joins)
{
    const double tolerance = m_frame->topology->getFuzzyTolerance();
    Pass42EndIndex lineEnds;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        const LineString* line = kept[i];
        if (!line || line->getPointsCount() == 0)
            continue;
        const Point& s = line->getPoint(0);
        const Point& t = line->getPoint(line->getPointsCount() - 1);
        const double sp[2] = {s.getX(), s.getY()};
        const double tp[2] = {t.getX(), t.getY()};
        lineEnds.insertRect(sp, sp, 2 * i);
        lineEnds.insertRect(tp, tp, 2 * i + 1);
    }

    for (const auto& entry : ends) {
        const TriTopoPolygon* t = entry.first;
        const BranchEndTriangle& end = entry.second;
        if (!end.hasEdge)
            continue;
        const Point g(end.mid[0], end.mid[1]);
        Point direction;
        Point p3;
        // The arm runs past this triangle, so the join has to start on the passing line itself, at
        // its point nearest to g. The first kept line that meets the triangle is used.
        if (end.flaggedNeighbours == 2) {
            const Geometries::Envelope box = t->getEnvelope();
            Pass42Geometry area(t->toPolygon());
            Pass42Prepared prepared(area ? GeosBridge::GeometryPreparedAlgo::create(area.get()) : nullptr);
            const LineString* through = nullptr;
            for (const LineString* line : kept)
                if (!through && line && prepared && SkeletonRepairFrame::preparedMeetsLine(prepared.get(), box, line))
                    through = line;
            if (!through || !CartoKernel::LineStringDistance::cacNearestPoint(g, through, p3, false))
                continue;
            Pass42Geometry test(pass42Line(p3, g));
            // If the straight way from the passing line to g leaves the polygon, the join is still
            // made when that line also runs through the crossed triangle; otherwise it is given
            // up. The accepted case is recorded as a message.
            if (!m_frame->polygonContains(test.get())) {
                if (!pass42HasPieceIn(end.crossed, through))
                    continue;
                char text[96];
                // snprintf cuts the text to the buffer, so very large coordinates shorten the
                // message rather than overrun it.
                std::snprintf(text, sizeof text, "this is a intersect case-%lf %lf", p3.getX(), p3.getY());
                m_messages.push_back(text);
            }
            direction = p3;
        } else if (end.flaggedNeighbours == 1) {
            // The arm ends here, so a kept line should have an end at g. Without one inside the
            // tolerance box there is nothing to extend.
            double lo[2], hi[2];
            pass42Box(g, tolerance, lo, hi);
            std::vector<std::size_t> found;
            lineEnds.searchRect(lo, hi, found);
            if (found.empty())
                continue;
            const LineString* line = kept[found.front() / 2];
            direction = (found.front() % 2) ? line->getPoint(0) : line->getPoint(line->getPointsCount() - 1);
        } else {
            continue;
        }
        Point e;
        if (!findInArcJoinPoint(g, direction, inArcs, end.crossed, e))
            continue;
        Geometries::GeoVectorT<Point> points;
        // A passing line needs the extra first point to be connected, giving p3, g, e. A line that
        // ends at g already has its end there, so g, e is enough.
        if (end.flaggedNeighbours == 2)
            points.push_back(p3);
        points.push_back(g);
        points.push_back(e);
        joins.push_back(Geometries::GeometryFactory::createLineString(std::move(points)));
    }
}

// Spans a lone triangle between two crossed ones with the line e0, m0, m1, e1, which enters and
// leaves by the middles of the shared edges. It does not depend on the optimiser's lines.
void SkeletonLineRepair::collectBridges(const IsolatedTriangleMap& isolated, const TopoArcList& inArcs,
                                        LineList& joins) const
{
    for (const auto& entry : isolated) {
        const TriTopoPolygon* p = entry.first;
        const TriTopoPolygon* a = entry.second.first;
        const TriTopoPolygon* b = entry.second.second;
        const Algorithm::TriTopoArc* edgeA = Paths::getTrianglesCommonArc(p, a);
        const Algorithm::TriTopoArc* edgeB = Paths::getTrianglesCommonArc(p, b);
        if (!edgeA || !edgeB)
            continue;
        const Point m0 = SkeletonTreePaths::edgeMidPoint(edgeA);
        const Point m1 = SkeletonTreePaths::edgeMidPoint(edgeB);
        Point e0, e1;
        // Each middle serves as the direction for the other, so both ends are pushed outwards,
        // away from the lone triangle. If either side finds no landing point the bridge is left
        // out, as half of one would end loose.
        if (!findInArcJoinPoint(m0, m1, inArcs, a, e0) || !findInArcJoinPoint(m1, m0, inArcs, b, e1))
            continue;
        Geometries::GeoVectorT<Point> points;
        points.push_back(e0);
        points.push_back(m0);
        points.push_back(m1);
        points.push_back(e1);
        joins.push_back(Geometries::GeometryFactory::createLineString(std::move(points)));
    }
}

// Puts kept lines and joins into one new topology and splits them where they cross. Ids follow the
// positions, joins after kept: three kept lines and two joins get 0 to 2 and 3 to 4. The caller
// must release the result with destroyTopology.
Algorithm::Topology* SkeletonLineRepair::buildJoinTopology(const LineList& kept, const LineList& joins) const
{
    Algorithm::Topology* joined = Algorithm::Topology::createTopology();
    const Algorithm::Topology& topology = *m_frame->topology;
    joined->setFuzzyTolerance(topology.getFuzzyTolerance());
    joined->setIntersectionEpsilon(topology.getIntersectionEpsilon());
    joined->setRedundancyVertexTolerance(topology.getRedundancyVertexTolerance());
    // A null entry is skipped but still uses up its id, so an id below kept.size() always means an
    // optimiser line.
    for (std::size_t i = 0; i < kept.size(); ++i)
        if (kept[i])
            joined->addGeometry(kept[i], static_cast<int>(i), -1, 0, -1);
    for (std::size_t j = 0; j < joins.size(); ++j)
        if (joins[j])
            joined->addGeometry(joins[j], static_cast<int>(kept.size() + j), -1, 0, -1);
    joined->dealArcSelfIntersection();
    joined->dealArcsIntersection();
    return joined;
}

// Only collects the arcs to drop and leaves the topology alone, so each node is judged by the full
// set of arcs and the order of the nodes does not matter. An id below keptCount marks a line of
// the optimiser.
void SkeletonLineRepair::cacPrunedArcs(Algorithm::Topology& joined, std::size_t keptCount, double branchLength,
                                       PrunedArcSet& removal)
{
    const long long firstJoin = static_cast<long long>(keptCount);
    auto fromOptimizer = [firstJoin](const TopoArc* arc) { return arc->getID() < firstJoin; };
    for (const TopoNode* node : joined.getTopoNodes()) {
        if (!node)
            continue;
        if (node->getArcSpokeSize() == 2) {
            const TopoArc* a = node->getSpoke(0);
            const TopoArc* b = node->getSpoke(1);
            if (!a || !b)
                continue;
            // The lower id comes first, so where an optimiser line meets a join, the optimiser
            // line is the one tested as the dangle.
            if (b->getID() < a->getID())
                std::swap(a, b);
            if (!pass42IsDangleFrom(a, node))
                continue;
            const double la = pass42Length(a), lb = pass42Length(b);
            // Both arcs go if the second is longer, or if the second and the branch length both
            // exceed 0.9 of the dangle. For a dangle of 10, a second arc of 12 removes both at
            // once; one of 9.2 does so only with a branch length above 9; one of 8 never does.
            if (lb > la || (branchLength > kPass42DangleShare * la && lb > kPass42DangleShare * la)) {
                removal.insert(a);
                removal.insert(b);
            }
        } else if (node->getArcSpokeSize() == 3) {
            const TopoArc* j = nullptr;
            const TopoArc* d1 = nullptr;
            const TopoArc* d2 = nullptr;
            for (std::size_t s = 0; s < 3; ++s) {
                const TopoArc* arc = node->getSpoke(s);
                if (!arc)
                    continue;
                if (!fromOptimizer(arc))
                    j = arc;
                else if (pass42IsDangleFrom(arc, node) && !d1)
                    d1 = arc;
                else if (pass42IsDangleFrom(arc, node) && !d2)
                    d2 = arc;
            }
            // The rule needs a join and at least one optimiser dangle at the node; other mixes
            // stay as they are.
            if (!d1 || !j)
                continue;
            const double l1 = pass42Length(d1), lj = pass42Length(j);
            if (!d2) {
                // The third spoke is not an optimiser dangle, so it can carry the join on and only
                // the short dangle is in question.
                if (lj > l1 || branchLength > l1)
                    removal.insert(d1);
                continue;
            }
            const double l2 = pass42Length(d2);
            // A join longer than both dangles would cost more line than it connects, so the whole
            // fork goes.
            if (lj > l1 && lj > l2) {
                removal.insert(d1);
                removal.insert(d2);
                removal.insert(j);
            } else if (l2 >= l1) {
                // Short dangles go, and the join shares the fate of the longer one. With l1 = 4,
                // l2 = 12, lj = 3 and a branch length of 10 only d1 goes, so d2 and the join run
                // on as one line; with a branch length of 15 all three go. A dangle exactly as
                // long as the limit stays.
                if (branchLength > l1)
                    removal.insert(d1);
                if (branchLength > l2) {
                    removal.insert(d2);
                    removal.insert(j);
                }
            } else {
                // The same rule with the roles swapped, as d1 is now the longer dangle.
                if (branchLength > l2)
                    removal.insert(d2);
                if (branchLength > l1) {
                    removal.insert(d1);
                    removal.insert(j);
                }
            }
        }
    }
}

// Runs the whole pass and appends what it finds to lines, lineIDs and the result members. Both
// return paths give false, so the outcome shows in those lists and not in the return value.
bool SkeletonLineRepair::process4_2(LineList& lines, IdPairList& lineIDs, TopoArcList& inArcs, TopoArcList& outArcs,
                                    TopoArcList& outlineArcs)
{
    // 1. The polygon alone triangulated, the crossed triangles cleared.
    updateTriTopology(lines, lineIDs, inArcs, outArcs, outlineArcs, false, true);
    Algorithm::DelaunayTopology* triangulation = m_frame->delaunayTopology;
    if (!triangulation)
        return false;

    // 2, 3. Lone triangles and the triangles where the arms meet the lines.
    IsolatedTriangleMap isolated;
    // Must stay ahead of the branch end search, since it unflags the lone triangles.
    collectIsolatedTriangles(isolated);
    BranchEndMap ends;
    collectBranchEndTriangles(ends);
    const TopoArc* labelArc = Paths::getDominantLayerArc(inArcs);

    // 5, 6. The optimiser's walk runs without the repair's mode bits.
    const unsigned char mode = triangulation->getTriangleSkeletonMode();
    // Only the two hidden bits are masked out: a mode of 0x1A becomes 0x02 for the optimiser's
    // run.
    triangulation->setTriangleSkeletonMode(static_cast<unsigned char>(mode & ~kPass42HiddenModeBits));
    JunctionIndex junctions;
    std::size_t position = 0;
    for (const auto& entry : ends) {
        // The position counts entries without an edge too, so a stored number remains the entry's
        // place in ends.
        if (entry.second.hasEdge)
            junctions.insertRect(entry.second.mid, entry.second.mid, position);
        ++position;
    }

    // 7. The optimiser cleans the skeleton of the arms.
    SkeletonLinesOptimize& optimize = prepareBranchOptimizer();
    for (const auto& entry : ends) {
        optimize.addRestrictGeometry(entry.first->toPolygon(), true);
        // Where the arm ends at the border, the shared edge is given to the optimiser as a piece
        // of outline as well. A passing arm gets only the restricting triangle.
        if (entry.second.flaggedNeighbours == 1 && entry.second.hasEdge) {
            Pass42Geometry edge(pass42Line(Point(entry.second.edgeStart[0], entry.second.edgeStart[1]),
                                           Point(entry.second.edgeEnd[0], entry.second.edgeEnd[1])));
            optimize.addOutlineGeometry(edge.get(), false);
        }
    }
    optimize.dealOptimizeSkeletonLines();

    // 8, 9.
    Pass42Work work;
    // Without a topology kept stays empty. No branch joins follow then, since each needs a kept
    // line, but bridges over lone triangles are still made.
    if (Algorithm::Topology* optimized = optimize.getTopology())
        collectKeptLines(*optimized, junctions, work.kept);
    // The hidden bits are put back onto the current mode and not the saved one, so other bits
    // changed in the meantime are preserved.
    triangulation->setTriangleSkeletonMode(
        static_cast<unsigned char>(triangulation->getTriangleSkeletonMode() | (mode & kPass42HiddenModeBits)));

    // 10 to 12. Joins to the inside lines, bridges over lone triangles.
    collectBranchJoins(ends, work.kept, inArcs, work.joins);
    collectBridges(isolated, inArcs, work.joins);

    // 13, 14. Split at the crossings, short dangles pruned.
    work.joined = buildJoinTopology(work.kept, work.joins);
    // Holds pointers to arcs of work.joined, so it is of use only while that topology lives.
    PrunedArcSet removal;
    cacPrunedArcs(*work.joined, work.kept.size(), m_branchLength, removal);

    // 15. The rest goes to the result with the dominant arc's ids.
    const std::size_t firstNew = lines.size();
    for (const TopoArc* arc : work.joined->getTopoArcs()) {
        if (!arc || !arc->getLineString() || removal.count(arc))
            continue;
        LineString* line = arc->getLineString()->clone();
        // Only optimiser lines are moved. The end of a join lies on an inside line that is not
        // part of this topology, so it looks free here and snapping could pull it off its target.
        // The move is made on the clone, which leaves the joined topology as it is.
        if (arc->getID() < static_cast<long long>(work.kept.size()))
            snapFreeEndsToOutline(*arc, *line);
        addExtractLines(line, labelArc, lines, lineIDs);
    }
    // Copies just what this run added: with 5 lines before and 2 new ones, positions 5 and 6. The
    // same line pointers then stand in both lists, and lines and lineIDs must stay in step.
    for (std::size_t i = firstNew; i < lines.size(); ++i) {
        m_resLines.push_back(lines[i]);
        m_resLineIDs.push_back(lineIDs[i]);
    }

    // 16. The new lines into the topology, the usual triangulation again.
    updateTriTopology(lines, lineIDs, inArcs, outArcs, outlineArcs, true, false);
    return false;
}

// Moves the ends of line that hang free in the topology onto the polygon's outline when they lie
// close enough. line must have the same point order as the arc, because the start node is paired
// with the first point and the end node with the last.
void SkeletonLineRepair::snapFreeEndsToOutline(const TopoArc& arc, LineString& line) const
{
    // The clean-up drops every line with a free end: an arm's line whose tip
    // the optimiser's cut-back left just inside the outline would go whole.
    const Geometries::Polygon* outline = m_frame->sourcePolygon;
    const std::size_t n = line.getPointsCount();
    if (!outline || n < 2)
        return;
    auto snap = [&](const TopoNode* node, std::size_t at) {
        if (!node || node->getArcSpokeSize() != 1)
            return;
        // A reference into the line, so setting its coordinates below changes the line in place.
        Point& end = line.getPoint(at);
        Point onOutline;
        if (!CartoKernel::LineStringDistance::cacNearestPoint(end, outline, onOutline, false))
            return;
        // An end exactly at the limit is still moved; one beyond it is taken to end inside the
        // polygon on purpose and is left alone.
        if (Algorithm::GeometryAlgorithm::cacPtDist(end, onOutline, true) > kPass42OutlineSnap)
            return;
        end.setX(onOutline.getX());
        end.setY(onOutline.getY());
    };
    snap(arc.getStartNode(), 0);
    // A closed line has one node for both ends, so it is not handled twice.
    if (arc.getEndNode() != arc.getStartNode())
        snap(arc.getEndNode(), n - 1);
}

// Optimises the given lines with the listed points held as restrictions, then finds for each point
// the line that ends there. The result is keyed by the position in points, not by the key in
// pointIndex. It receives the topology's own lines and no clones, so they should be used or cloned
// before the optimiser is prepared again.
void SkeletonLineRepair::optimizeBranchSkeleton(std::map<std::uint64_t, LineString*>& result,
                                                Geometries::GeoVectorT<Point>& points,
                                                std::map<std::uint64_t, std::uint64_t>& pointIndex, LineList& linesA,
                                                LineList& linesB)
{
    SkeletonLinesOptimize& optimize = prepareBranchOptimizer();
    // The optimiser is given addresses of elements, so points must not grow or shrink until it has
    // run. Positions past the end are skipped here and again below.
    for (const auto& entry : pointIndex)
        if (entry.second < points.size())
            optimize.addRestrictPoint(&points[entry.second]);
    for (LineList* list : {&linesA, &linesB})
        for (LineString* line : *list)
            if (line)
                optimize.addSourceSkeletonLine(line, true);
    optimize.dealOptimizeSkeletonLines();

    Algorithm::Topology* topology = optimize.getTopology();
    if (!topology)
        return;
    const double tolerance = topology->getFuzzyTolerance();
    for (const auto& entry : pointIndex) {
        if (entry.second >= points.size())
            continue;
        const Point& p = points[entry.second];
        const Geometries::Envelope box(p.getX() - tolerance, p.getY() - tolerance, p.getX() + tolerance,
                                       p.getY() + tolerance);
        const Algorithm::AlgorithmVectorT<TopoNode*> found = topology->searchTopoNodes(box);
        // Accepted only when exactly one node lies in the box and it has a single spoke, so that
        // the line is unambiguous. A point with no node, several nodes or a node where lines meet
        // gets no entry.
        if (found.size() == 1 && found[0] && found[0]->getArcSpokeSize() == 1)
            result[entry.second] = found[0]->getSpoke(0)->getLineString();
    }
}

} // namespace RefineKernel
} // namespace Vel
