// Self bridges of PolygonMerge: connected groups of gap triangles whose
// nodes all lie on one source (narrow inlets) that pass a shape test are
// united into that source; with the rectlize flag small squaring pieces cut
// at the inlet's mouth are subtracted again, so that the filled inlet ends
// square to the coast.

#include <CartoKernel/aggregate/PolygonMerge.h>

#include <CartoKernel/triangle/TriangleBoundaryArcs.h>
#include <CartoKernel/triangle/TriangleFilter.h>
#include <CartoKernel/triangle/TriangleGenerate.h>
#include <CartoKernel/triangle/TriangleSurvey.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Algorithm/triangulate/TriTopoArc.h>
#include <Algorithm/triangulate/TriTopoNode.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>

#include "../../repair/OwnedGeometry.h"

#include <algorithm>
#include <unordered_set>

namespace Vel {
namespace CartoKernel {

using Algorithm::DelaunayTopology;
using Algorithm::GeometryAlgorithm;
using Algorithm::TriTopoArc;
using Algorithm::TriTopoNode;
using Algorithm::TriTopoPolygon;
using Geometries::Geometry;
using Geometries::GeometryFactory;
using Geometries::Point;

namespace {

// Angles here are in radians; a corner counts as square when kHalfPi minus its acute angle is
// below the epsilon.
constexpr double kHalfPi = 1.57079632679489661923;
// Side triangles of this type bit (nearly flat) do not make a boundary arc
// of an inlet's mouth.
constexpr unsigned char kFlatTypeBit = 2;

struct TopologyRelease {
    void operator()(DelaunayTopology* topology) const { DelaunayTopology::destroy(topology); }
};

// The first node speaks for the whole triangle, as the nodes of a one-source triangle carry the
// same attribute. A missing node counts as -1, and negative attributes become kNoPosition before
// the cast, since converting a negative double to an unsigned integer is undefined.
std::uint64_t sourceOf(const TriTopoPolygon* triangle)
{
    const TriTopoNode* node = triangle->getNode(0);
    const double attribute = node == nullptr ? -1 : node->getAttribute();
    return attribute >= 0 ? static_cast<std::uint64_t>(attribute) : TriangleFilter::kNoPosition;
}

// A group as a list in its order, with fast membership.
class WalkGroup {
public:
    // The list is held by reference, so removals change the caller's group itself, while the set
    // is a private copy that remove and clear have to keep in step.
    explicit WalkGroup(TriangleList& list) : m_list(list), m_members(list.begin(), list.end()) {}
    bool contains(const TriTopoPolygon* triangle) const { return m_members.count(triangle) != 0; }
    bool empty() const { return m_list.empty(); }
    void clear()
    {
        m_list.clear();
        m_members.clear();
    }
    void remove(TriTopoPolygon* triangle)
    {
        auto at = std::find(m_list.begin(), m_list.end(), triangle);
        if (at == m_list.end())
            return;
        m_list.erase(at);
        // The erase above takes out one occurrence; membership ends when no duplicate of the
        // triangle is left in the list.
        if (std::find(m_list.begin(), m_list.end(), triangle) == m_list.end())
            m_members.erase(triangle);
    }

private:
    TriangleList& m_list;
    std::unordered_set<const TriTopoPolygon*> m_members;
};

// The first arc through which the triangle opens onto a same-flag triangle
// outside the group, or onto nothing: the mouth of the group.
TriTopoArc* outerArc(const TriTopoPolygon* triangle, const WalkGroup& group)
{
    for (unsigned long long k = 0; k < 3; ++k) {
        TriTopoArc* arc = triangle->getArc(k);
        if (arc == nullptr)
            continue;
        const TriTopoPolygon* other = TriangleFilter::getNeighborTriangle(triangle, arc);
        if (other == nullptr)
            return arc;
        // A neighbour of the other flag is no mouth. Since walkFrom takes a triangle out of the
        // group before it steps on, the arc it has just crossed qualifies here for the next
        // triangle.
        if (other->getFlag() == triangle->getFlag() && !group.contains(other))
            return arc;
    }
    return nullptr;
}

bool carries(const TriTopoNode* node, double attribute)
{
    return node != nullptr && node->getAttribute() == attribute;
}

// The two outline arcs that meet at the node, chosen for the attribute of
// the source across the mouth; both null when there is no clear pair.
void boundaryArcPair(const TriTopoNode* node, double attribute, TriTopoArc*& first, TriTopoArc*& second)
{
    first = nullptr;
    second = nullptr;
    if (node == nullptr)
        return;
    TriangleArcList between;
    TriangleArcList open;
    for (TriTopoArc* spoke : node->getArcSpokes()) {
        if (spoke == nullptr)
            continue;
        const TriTopoPolygon* left = spoke->getLeftPolygon();
        const TriTopoPolygon* right = spoke->getRightPolygon();
        // A spoke with triangles on both sides lies on the outline when their flags differ. One
        // with a flagged triangle on a single side lies on the rim of the triangulation and is
        // kept apart as a reserve.
        if (left != nullptr && right != nullptr) {
            if (left->getFlag() != right->getFlag())
                between.push_back(spoke);
        } else if ((left != nullptr && left->getFlag()) || (right != nullptr && right->getFlag())) {
            open.push_back(spoke);
        }
    }
    auto keepIf = [&between](auto keep) {
        TriangleArcList kept;
        for (TriTopoArc* arc : between)
            if (keep(arc))
                kept.push_back(arc);
        between = kept;
    };
    // The filters run from mild to strict, each while three or more arcs are left: one end on the
    // source across the mouth, then both ends, then no flat triangle beside the arc. A filter can
    // also leave fewer than two.
    if (between.size() >= 3) {
        keepIf([attribute](const TriTopoArc* arc) {
            return carries(arc->getStartNode(), attribute) || carries(arc->getEndNode(), attribute);
        });
        if (between.size() >= 3)
            keepIf([attribute](const TriTopoArc* arc) {
                return carries(arc->getStartNode(), attribute) && carries(arc->getEndNode(), attribute);
            });
        if (between.size() >= 3)
            keepIf([](const TriTopoArc* arc) {
                const TriTopoPolygon* left = arc->getLeftPolygon();
                const TriTopoPolygon* right = arc->getRightPolygon();
                return !((left != nullptr && (left->getType() & kFlatTypeBit) != 0) ||
                         (right != nullptr && (right->getType() & kFlatTypeBit) != 0));
            });
    }
    // Rim spokes come in when the count is not two, and the total must then be exactly two. One
    // outline arc plus one rim arc makes a pair, as do two rim arcs alone; three outline arcs stay
    // without one.
    if (between.size() != 2)
        for (TriTopoArc* arc : open)
            between.push_back(arc);
    if (between.size() == 2) {
        first = between[0];
        second = between[1];
    }
}

// The squaring piece of a triangle at the group's mouth: the mouth arc and
// the foot of the perpendicular from the node off the first boundary arc
// onto that arc's line. Null without mouth or boundary arc.
Geometries::Polygon* squaringPiece(const TriTopoPolygon* triangle, const TriTopoArc* outer)
{
    TriTopoArc* boundary = nullptr;
    if (outer == nullptr || !getBoundaryTriArc(triangle, boundary))
        return nullptr;
    const TriTopoNode* apex = triangle->getNodeNotOnArc(boundary);
    if (apex == nullptr)
        return nullptr;
    Point foot;
    // With the boundary arc from (0,0) to (4,0), the apex at (1,3) and the mouth from (1,3) to
    // (4,0), the foot is (1,0) and the piece is the triangle (1,3), (4,0), (1,0) with its right
    // angle at the foot.
    GeometryAlgorithm::cacPrjPoint2Line(boundary->getStartNode()->getPoint(), boundary->getEndNode()->getPoint(),
                                        apex->getPoint(), foot, GeometryAlgorithm::GeoALG_ZERO);
    Geometries::GeoVectorT<Point> ring;
    ring.push_back(outer->getStartNode()->getPoint());
    ring.push_back(outer->getEndNode()->getPoint());
    ring.push_back(foot);
    // A linear ring has to be closed, so the first point is repeated. The finished polygon belongs
    // to the caller.
    ring.push_back(outer->getStartNode()->getPoint());
    return GeometryFactory::createPolygon(GeometryFactory::createLinearRing(std::move(ring)), true);
}

// The arc by which a walk steps on: the first arc, other than the mouth,
// with side triangles on both sides carrying equal flags.
TriTopoArc* stepArc(const TriTopoPolygon* triangle, const TriTopoArc* outer)
{
    for (unsigned long long k = 0; k < 3; ++k) {
        TriTopoArc* arc = triangle->getArc(k);
        if (arc == nullptr || arc == outer)
            continue;
        const TriTopoPolygon* left = arc->getLeftPolygon();
        const TriTopoPolygon* right = arc->getRightPolygon();
        if (left != nullptr && right != nullptr && left->getFlag() == right->getFlag())
            return arc;
    }
    return nullptr;
}

// Shared by the walks of one group: the group shrinks and the pieces grow from walk to walk, while
// the other members stay fixed. The order of the starts can therefore matter to the result.
struct WalkContext {
    WalkGroup& group;
    const TriangleSet& corners;
    PolygonMerge::GeometryList& pieces;
    const TriTopoArc* reference;
    double epsilon;
    bool rectlize;
};

bool inCorners(const TriangleSet& corners, TriTopoPolygon* triangle)
{
    return triangle != nullptr && corners.count(triangle) != 0;
}

// Walks from a boundary triangle of the group into the inlet while its
// outline runs straight or turns square, removing the triangles passed; may
// empty the group or append squaring pieces. A triangle is never entered
// twice.
void walkFrom(TriTopoPolygon* start, WalkContext& context)
{
    const double epsilon = context.epsilon;
    std::unordered_set<const TriTopoPolygon*> visited;
    TriTopoPolygon* triangle = start;
    // The insertion fails for a triangle already passed, which ends a walk round a ring of
    // triangles.
    while (triangle != nullptr && visited.insert(triangle).second) {
        const unsigned long long flagged = triangle->getFlagedNeighborPolygonSize(true);
        // With one flagged neighbour the strip ends here and with three it branches; either way
        // the walk stops and the triangle stays in the group.
        if (flagged == 1 || flagged == 3)
            return;
        if (flagged == 2) {
            for (unsigned long long k = 0; k < 2; ++k) {
                TriTopoPolygon* next = triangle->getFlagedNeighborPolygon(k, true);
                if (next == nullptr || !context.group.contains(next) || next->getFlagedNeighborPolygonSize(true) != 3)
                    continue;
                // The next triangle is a junction, and its other two neighbours decide. If both
                // are corner triangles the whole group is given up; a missing neighbour counts as
                // no corner. Otherwise the walk ends in front of the junction, with a piece cut
                // here if the flag is set.
                bool allCorners = true;
                for (unsigned long long n = 0; n < 3; ++n) {
                    TriTopoPolygon* around = next->getNeighborPolygon(n);
                    if (around != triangle && !inCorners(context.corners, around))
                        allCorners = false;
                }
                if (allCorners) {
                    // This empties the caller's list, so later starts are skipped and pieces cut
                    // by earlier walks are dropped too.
                    context.group.clear();
                } else if (context.rectlize) {
                    if (Geometries::Polygon* piece = squaringPiece(triangle, outerArc(triangle, context.group)))
                        context.pieces.push_back(piece);
                }
                return;
            }
        }
        TriTopoArc* outer = outerArc(triangle, context.group);
        if (outer == nullptr)
            return;
        TriTopoArc* a1 = nullptr;
        TriTopoArc* a2 = nullptr;
        TriTopoArc* b1 = nullptr;
        TriTopoArc* b2 = nullptr;
        // Each end of the mouth is judged by the attribute of the opposite end, which names the
        // source across the mouth, so the two calls swap the nodes.
        boundaryArcPair(outer->getStartNode(), outer->getEndNode()->getAttribute(), a1, a2);
        boundaryArcPair(outer->getEndNode(), outer->getStartNode()->getAttribute(), b1, b2);
        const double g = cacTriArcAcuteAngle(a1, a2);
        const double h = cacTriArcAcuteAngle(b1, b2);
        // Straight means an angle near 0, square one near half pi. With an epsilon of 0.2, an
        // angle of 0.1 is straight, 1.45 is square because 1.5708 - 1.45 = 0.1208, and 0.8 is
        // neither.
        const bool startStraight = g < epsilon;
        const bool endStraight = h < epsilon;
        const bool startSquare = kHalfPi - g < epsilon;
        const bool endSquare = kHalfPi - h < epsilon;
        bool stepOn = false;
        if (startSquare && endSquare) {
            return;
        } else if (startStraight && endStraight) {
            const double f = cacTriArcAcuteAngle(a1, context.reference);
            const double e = cacTriArcAcuteAngle(b1, context.reference);
            // With both ends straight, the walk goes on if one outline runs along the reference
            // arc and the other across it. With an epsilon of 0.1, f = 0.05 and e = 1.5 pass, as
            // 1.5708 - 1.5 = 0.0708.
            stepOn = (f < epsilon && kHalfPi - e < epsilon) || (kHalfPi - f < epsilon && e < epsilon);
        } else if ((startStraight && !endStraight && endSquare) || (endStraight && !startStraight && startSquare)) {
            const TriTopoArc* straight = startStraight ? a1 : b1;
            if (cacTriArcAcuteAngle(straight, context.reference) < epsilon) {
                if (context.rectlize) {
                    TriTopoArc* boundary = nullptr;
                    const TriTopoNode* apex =
                        getBoundaryTriArc(triangle, boundary) ? triangle->getNodeNotOnArc(boundary) : nullptr;
                    // No piece is cut when the apex already is an end of the straight arc. Without
                    // a boundary arc the apex is null, and squaringPiece then returns null by
                    // itself.
                    const bool apexOnStraight = straight != nullptr && apex != nullptr &&
                                                (apex == straight->getStartNode() || apex == straight->getEndNode());
                    if (!apexOnStraight)
                        if (Geometries::Polygon* piece = squaringPiece(triangle, outer))
                            context.pieces.push_back(piece);
                }
                return;
            }
            stepOn = startSquare;
        }
        // An end that is neither straight nor square also leads here, and the triangle is kept.
        if (!stepOn)
            return;
        // The triangle leaves before the step, which turns the arc crossed next into a possible
        // mouth for outerArc. It is gone even if no step arc follows.
        context.group.remove(triangle);
        TriTopoArc* arc = stepArc(triangle, outer);
        if (arc == nullptr)
            return;
        triangle = TriangleFilter::getNeighborTriangle(triangle, arc);
    }
}

} // namespace

// Works in stages: the filter's one-source triangles are split into connected groups, each group
// is tested by direction, trimmed by the walks and tested by size, and what is left is regrouped
// into bridges. Results are appended to pairs of members in which a geometry and its source share
// an index; the method does not clear these members itself.
void PolygonMerge::cacOneAttriBridgeGeometry()
{
    if (!m_topologyInitialised)
        initializeDelaunayTopology();
    DelaunayTopology* topology = m_generate->getDelaunayTopology();
    if (topology == nullptr || m_filter->getDelaunayTopology() == nullptr)
        return;
    m_filter->repairOneAttriTriangle();
    const double epsilon = m_filter->getBoundaryArcAngleEpsilon();

    // The keys of the triangulation's list: those the filter made for the
    // same list serve, else they are made here.
    TriangleOrder ownOrder;
    const TriangleOrder* order = m_filter->orderOfList(topology->getTriTopoPolygons());
    if (order == nullptr) {
        ownOrder.assign(topology->getTriTopoPolygons());
        order = &ownOrder;
    }
    // The comparator points to the order, so ownOrder must outlive the sets built with it.
    const TriangleSerialLess less{order};
    TriangleSet oneAttri(less);
    for (TriTopoPolygon* triangle : m_filter->getFilteredOneAttriTriangles())
        if (triangle != nullptr)
            oneAttri.insert(triangle);
    TriangleSet corners(less);
    for (TriTopoPolygon* triangle : m_filter->getConnerTriangles())
        if (triangle != nullptr)
            corners.insert(triangle);

    TriangleGroups groups;
    std::vector<TriangleSet> boundarySets;
    TriangleFilter::classifyTriangles(oneAttri, groups, boundarySets);

    GeometryList accepted;
    for (std::size_t d = 0; d < groups.size(); ++d) {
        TriangleList& list = groups[d];
        // A rejected group is emptied, not erased, so that groups and boundarySets keep matching
        // indices.
        if (list.size() == 1) {
            list.clear();
            continue;
        }
        DirectionLabels labels;
        classifyTrianglesByBoundaryDirection(list, corners, labels, epsilon, nullptr);
        std::size_t ones = 0;
        std::size_t twos = 0;
        for (int label : labels) {
            ones += label == kDirectionAlong ? 1 : 0;
            twos += label == kDirectionAcross ? 1 : 0;
        }
        // Dropped are groups in which no label is along or across, and pairs of triangles whose
        // two labels agree.
        if ((ones == 0 && twos == 0) || (list.size() == 2 && labels.size() == 2 && labels[0] == labels[1])) {
            list.clear();
            continue;
        }
        // The more frequent direction wins and a tie goes to across: three along against two
        // across gives along, two against two gives across.
        const int wanted = twos < ones ? kDirectionAlong : kDirectionAcross;
        TriTopoArc* reference = nullptr;
        // labels[i] belongs to list[i] until the walks remove triangles, so the reference is
        // picked before they start.
        for (std::size_t i = 0; i < list.size() && i < labels.size(); ++i) {
            if (labels[i] == wanted) {
                getBoundaryTriArc(list[i], reference);
                break;
            }
        }
        WalkGroup group(list);
        OwnedGeometryList pieces;
        Algorithm::AlgorithmVectorT<std::uint64_t> pieceSources;
        WalkContext context{group, corners, pieces.list(), reference, epsilon, m_rectlizeTriangleFlag};
        for (TriTopoPolygon* start : boundarySets[d]) {
            if (group.empty())
                break;
            const std::size_t before = pieces.size();
            walkFrom(start, context);
            if (!group.empty() && m_rectlizeTriangleFlag && pieces.size() > before)
                pieceSources.push_back(sourceOf(start));
        }
        // The size is measured on what the walks left, as they shorten this very list. A limit of
        // 0 switches its test off.
        if (!group.empty() && (m_gapLengthWidthRatioEpsilon > 0 || m_gapWidthEpsilon > 0)) {
            TriangleSurvey survey;
            survey.setTriangleGroup(list);
            double length = 0;
            double width = 0;
            if (m_gapLengthWidthRatioEpsilon > 0) {
                survey.calcLengthAndWidth(&length, &width, false);
                // With a ratio limit of 3, a length of 10 and a width of 4 give 2.5 and the group
                // is dropped. A width of 0 skips the division and passes the ratio test.
                if ((m_gapWidthEpsilon > 0 && width > m_gapWidthEpsilon) ||
                    (width > 0 && length / width < m_gapLengthWidthRatioEpsilon))
                    group.clear();
            } else {
                survey.calcLengthAndWidth(nullptr, &width, false);
                if (width > m_gapWidthEpsilon)
                    group.clear();
            }
        }
        if (group.empty())
            continue; // its pieces go with the list
        // A walk appends at most one piece and empties no group it cuts a
        // piece from, so the pieces and their sources stay aligned.
        for (std::size_t i = 0; i < pieces.size() && i < pieceSources.size(); ++i) {
            accepted.push_back(pieces.list()[i]);
            // Nulling the slot hands the piece over, so the clear below cannot release it.
            pieces.list()[i] = nullptr;
            m_oneAttriErasedSources.push_back(pieceSources[i]);
        }
        pieces.clear();
    }

    // Trimming can cut a group into separate parts, so the remaining triangles are classified
    // afresh; lists left with a single triangle are dropped.
    TriangleSet remaining(less);
    for (const TriangleList& list : groups)
        if (list.size() > 1)
            for (TriTopoPolygon* triangle : list)
                remaining.insert(triangle);
    TriangleGroups bridges;
    std::vector<TriangleSet> unused;
    TriangleFilter::classifyTriangles(remaining, bridges, unused);
    for (const TriangleList& bridge : bridges) {
        std::unique_ptr<DelaunayTopology, TopologyRelease> copy(topology->clone(bridge));
        // A null contour is stored too, which keeps bridges and sources aligned index by index.
        m_oneAttriBridgeGeometries.push_back(copy ? copy->getTrianglesContour(false) : nullptr);
        m_oneAttriBridgeSources.push_back(sourceOf(bridge[0]));
    }
    for (Geometry* piece : accepted)
        m_oneAttriErasedGeometries.push_back(piece);
}

} // namespace CartoKernel
} // namespace Vel
