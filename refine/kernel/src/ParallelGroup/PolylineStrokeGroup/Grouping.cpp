// Parallel strokes: the groups of strokes that run beside each other, the
// two-parallel shape and the order of bundles across their direction.

#include <RefineKernel/ParallelGroup/PolylineStrokeGroup.h>

#include "StrokeGeometry.h"

#include <CartoKernel/line/PartLineParallel.h>
#include <CartoKernel/repair/GeometryUtilBufferNormalize.h>
#include <GeosBridge/GeometryPreparedAlgo.h>

#include <CartoKernel/line/LineStringDistance.h>
#include <CartoKernel/skeleton/SkeletonLineRepairAngle.h>
#include <CartoKernel/split/PolylineSplitPolygon.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/geom/MinBox.h>
#include <Algorithm/index/RTree.h>
#include <Algorithm/interiorpoint/GeometryInteriorPointExtractor.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/Box.h>
#include <Geometries/Envelope.h>
#include <Geometries/Geometry.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineSegment.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Polygon.h>
#include <Mathematics/MathT.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

namespace Vel {
namespace RefineKernel {

using Algorithm::TopoArc;

namespace {

// Shares at or above this mean two short lines face each other, or that a
// line runs alongside a line of the layer being built.
const double kStrokeFacingShare = 0.1;
// A short stroke facing the long one by this share both ways needs no
// per-arc split.
const double kStrokeHalfShare = 0.5;

// The tree stores bare line pointers under their bounding boxes and owns none of them, so the
// lines must outlive it.
typedef Algorithm::RTree<Geometries::LineString*, double, 2, double, 8, 4> StrokeLineTree;

// Lets a unique_ptr hand a geometry back to the factory on every way out of a scope, including the
// early returns further down.
struct StrokeGeometryRelease {
    void operator()(Geometries::Geometry* g) const { Geometries::GeometryFactory::destoryGeometry(g); }
};

// Frees the line in each entry and empties the list, so the caller can fill the same vector again
// for the next group. Anything that still holds one of these line pointers is invalid afterwards.
template <class Lines>
void releaseStrokeLines(Lines& lines)
{
    for (auto& entry : lines) {
        Geometries::Geometry* line = entry.first;
        Geometries::GeometryFactory::destoryGeometry(line);
    }
    lines.clear();
}

// Longest first; equal lengths by group position, so runs repeat.
template <class Lines>
void sortStrokeLinesByLength(Lines& lines)
{
    // An entry is (line, (length, position in the group)). With (12.0, 2), (12.0, 0) and (30.0, 1)
    // the order becomes 30.0 at position 1, then 12.0 at position 0, then 12.0 at position 2.
    typedef typename Lines::value_type Entry;
    std::stable_sort(lines.begin(), lines.end(), [](const Entry& a, const Entry& b) {
                         if (a.second.first != b.second.first)
                             return a.second.first > b.second.first;
                         return a.second.second < b.second.second;
                     });
}

} // namespace

// Turns the arc-to-arc relations in m_parallelArcInfos into groups of stroke indices. Arcs are
// mapped to their strokes, related strokes are merged into components, and each component is
// ordered by length and then split where strokes cross. The result is false only when there are no
// strokes; true does not mean that a group was found.
bool PolylineStrokeGroup::cacParallelStrokeGroup()
{
    if (m_parallelStrokes.empty())
        return false;
    const std::uint64_t strokeCount = m_parallelStrokes.size();
    // emplace keeps the first entry, so an arc that occurs in two strokes counts for the one with
    // the lower index.
    ArcStrokeMap owner;
    for (std::uint64_t i = 0; i < strokeCount; ++i)
        for (TopoArc* arc : m_parallelStrokes[i])
            if (arc != nullptr)
                owner.emplace(arc, i);

    IndexRelations related;
    for (std::uint64_t i = 0; i < strokeCount; ++i) {
        if (m_parallelStrokes[i].empty())
            continue;
        // The entry is created before any partner is looked up, so a stroke without partners still
        // takes part, as a set that holds just itself.
        IndexSet& set = related[i];
        for (TopoArc* arc : m_parallelStrokes[i]) {
            const auto partners = m_parallelArcInfos.find(arc);
            if (partners == m_parallelArcInfos.end())
                continue;
            for (TopoArc* partner : partners->second) {
                // A partner arc that belongs to no stroke has no owner and adds no relation.
                const auto found = owner.find(partner);
                if (found != owner.end())
                    set.insert(found->second);
            }
        }
        // With its own index in the set, a relation stored from one side is enough. If stroke 2
        // names stroke 5 but 5 does not name 2, the sets are {2, 5} and {5}, which still share an
        // index.
        set.insert(i);
    }
    IndexSetGroups components;
    mergeIndexSetGroups(related, components);

    std::vector<std::vector<std::uint64_t> > ordered;
    // Longest first matters beyond this step: the split below takes the front stroke as the
    // leading one, so the longest stroke decides who stays with it.
    for (const IndexSet& component : components) {
        std::vector<std::pair<std::uint64_t, double> > members;
        for (std::uint64_t k : component)
            members.emplace_back(k, cacArcsLength(m_parallelStrokes[k]));
        // Equal lengths keep the ascending stroke index.
        std::stable_sort(members.begin(), members.end(),
                         [](const std::pair<std::uint64_t, double>& a, const std::pair<std::uint64_t, double>& b) {
                             return a.second > b.second;
                         });
        std::vector<std::uint64_t> group;
        for (const auto& member : members)
            group.push_back(member.first);
        ordered.push_back(group);
    }

    std::vector<std::vector<std::uint64_t> > parts;
    // Splits a component so that no follower crosses its leading stroke. For [A, B, C, D] where A
    // crosses C and D, the first pass gives the part [A, B] and leaves [C, D], where C leads next.
    // Followers are compared with the leading stroke, not with each other.
    for (const std::vector<std::uint64_t>& group : ordered) {
        std::vector<std::uint64_t> remaining = group;
        while (remaining.size() >= 2) {
            // The leading stroke goes into the part without a test, so each pass takes at least
            // one stroke out of the remaining ones and the loop ends.
            std::vector<std::uint64_t> part{remaining.front()};
            std::vector<std::uint64_t> crossing;
            const Stroke& leading = m_parallelStrokes[remaining.front()];
            for (std::size_t j = 1; j < remaining.size(); ++j) {
                if (StrokeGeometry::isStrokeCrossing(leading, m_parallelStrokes[remaining[j]]))
                    crossing.push_back(remaining[j]);
                else
                    part.push_back(remaining[j]);
            }
            // A leading stroke that crosses all the others forms a part of one and is dropped,
            // since a group needs two strokes. A single stroke left over at the end is dropped in
            // the same way by the loop condition.
            if (part.size() >= 2)
                parts.push_back(part);
            // The crossing strokes were collected in order, so the next front is again the longest
            // of those left.
            remaining.swap(crossing);
        }
    }
    // The parts are appended, so groups that were there before this call keep their indices.
    m_parallelStrokeGroups.insert(m_parallelStrokeGroups.end(), parts.begin(), parts.end());
    return true;
}

// Builds a line for each stroke of a group of three or more and hands the lines to the
// two-parallel test and then to the ordering across the bundle. The topology must be set, because
// its tolerances are read without a check.
bool PolylineStrokeGroup::recognizeTwoParallelStroke()
{
    CartoKernel::GeometryUtilBufferNormalize normalize;
    normalize.setFuzzyTolerance(m_topology->getFuzzyTolerance());
    normalize.setIntersectionEpsilon(m_topology->getIntersectionEpsilon());
    normalize.setRedundancyVertexTolerance(m_topology->getRedundancyVertexTolerance());

    StrokeLines strokeLines;
    for (std::uint64_t i = 0; i < m_parallelStrokeGroups.size(); ++i) {
        // In a group of two the other stroke is the sole follower, so there is no second one that
        // it could face.
        if (m_parallelStrokeGroups[i].size() < 3)
            continue;
        for (std::uint64_t j = 0; j < m_parallelStrokeGroups[i].size(); ++j) {
            Geometries::LineString* line = Geometries::GeometryFactory::createLineString();
            if (StrokeGeometry::buildStrokeLineString(line, m_parallelStrokes[m_parallelStrokeGroups[i][j]])) {
                // The number stored with the length is the position j inside the group, not the
                // stroke index. Code that reorders the group has to update it or stop using it.
                strokeLines.emplace_back(line, std::make_pair(line->getLength(), j));
            } else {
                // A stroke whose line cannot be built gets no entry, so strokeLines can be shorter
                // than the group and its indices must not be used as group positions.
                Geometries::Geometry* failed = line;
                Geometries::GeometryFactory::destoryGeometry(failed);
            }
        }
        sortStrokeLinesByLength(strokeLines);
        // The length rules need a long line and a second one.
        if (strokeLines.size() >= 2) {
            const double longest = strokeLines[0].second.first;
            double rest = 0.0;
            for (std::size_t k = 1; k < strokeLines.size(); ++k)
                rest += strokeLines[k].second.first;
            // The longest line must outweigh the rest: lengths 100, 60 and 50 pass as 150 > 110,
            // while 100, 90 and 80 fail as 150 < 170. If the test then fails with the longest
            // line, a second line of nearly the same length gets one try as the long one. With
            // 100, 95 and 40 that happens, as 95 > 90.
            if (1.5 * longest > rest && !recognizeTwoParallelStroke(i, strokeLines, normalize) &&
                strokeLines[1].second.first > 0.9 * longest) {
                std::swap(strokeLines[0], strokeLines[1]);
                recognizeTwoParallelStroke(i, strokeLines, normalize);
            }
        }
        // Runs whatever the outcome above. After a swap the list is no longer strictly longest
        // first, so the callee must not count on that.
        recognizeMoreParallelStroke(i, strokeLines);
        // The vector is declared outside the loop, so without this the next group would start with
        // the lines of this one.
        releaseStrokeLines(strokeLines);
    }
    return true;
}

// Accepts the group when no two of the lines after strokeLines[0] face each other, which leaves
// them all as companions of the long line. On rejection nothing has been changed, so the caller
// can retry with another line in front. On success the long stroke moves to the front of the group
// and the partial hits of the others are recorded.
bool PolylineStrokeGroup::recognizeTwoParallelStroke(std::uint64_t groupIndex, StrokeLines& strokeLines,
                                                     CartoKernel::GeometryUtilBufferNormalize& normalize)
{
    const std::size_t n = strokeLines.size();
    if (n < 2)
        return false;
    const double tolerance = m_topology->getFuzzyTolerance();
    StrokeLineTree tree;
    std::map<Geometries::LineString*, std::size_t> positionOf;
    // The long line stays out of the tree, because running beside it is expected and must not
    // count against a companion.
    for (std::size_t k = 1; k < n; ++k) {
        const Geometries::Envelope box = strokeLines[k].first->getEnvelope();
        const double low[2] = {box.getMinX(), box.getMinY()};
        const double high[2] = {box.getMaxX(), box.getMaxY()};
        tree.insertRect(low, high, strokeLines[k].first);
        positionOf.emplace(strokeLines[k].first, k);
    }

    std::vector<Geometries::LineString*> found;
    for (std::size_t k = 1; k < n; ++k) {
        // The buffer reaches m_interValDis from line k, so a line that meets it lies within that
        // distance. If no buffer can be built, line k is passed over and raises no objection.
        std::unique_ptr<Geometries::Geometry, StrokeGeometryRelease> buffer(
            normalize.getBuffer(strokeLines[k].first, m_interValDis));
        if (!buffer)
            continue;
        const Geometries::Envelope box = buffer->getEnvelope();
        const double low[2] = {box.getMinX(), box.getMinY()};
        const double high[2] = {box.getMaxX(), box.getMaxY()};
        found.clear();
        tree.searchRect(low, high, found);
        // Line k is in the tree too and turns up in its own search, so fewer than two hits mean
        // that it has no neighbour.
        if (found.size() < 2)
            continue;
        std::vector<std::size_t> near;
        for (Geometries::LineString* line : found)
            near.push_back(positionOf[line]);
        // The order of tree hits depends on how the tree is built. Sorted positions make the tests
        // run in the same order each time.
        std::sort(near.begin(), near.end());
        GeosBridge::PreparedGeometry* prepared = GeosBridge::GeometryPreparedAlgo::create(buffer.get());
        if (prepared == nullptr)
            continue;
        bool facing = false;
        for (std::size_t m : near) {
            // Each pair is tested once, from its lower position, and the exact test against the
            // buffer removes hits that share just the box.
            if (m <= k || !GeosBridge::GeometryPreparedAlgo::preparedintersects(prepared, strokeLines[m].first))
                continue;
            double shareK = 0.0;
            double shareM = 0.0;
            CartoKernel::PartLineParallel::cacLineStringHitRatio(strokeLines[k].first, strokeLines[m].first, shareK,
                                                                 shareM, tolerance);
            // One share is enough, because a short line beside a much longer one covers little of
            // it. Shares of 0.6 and 0.05 count as facing.
            if (shareK >= kStrokeFacingShare || shareM >= kStrokeFacingShare) {
                facing = true;
                break;
            }
        }
        // The prepared form is built on the buffer, so it is released before the buffer goes at
        // the end of this pass and before the return below.
        GeosBridge::GeometryPreparedAlgo::destroy(prepared);
        if (facing)
            return false;
    }

    // The checks are over, and from here on the members are changed.
    m_twoParallelGroupSet.insert(groupIndex);
    std::vector<std::uint64_t>& group = m_parallelStrokeGroups[groupIndex];
    const std::uint64_t p = strokeLines[0].second.second;
    // Moves the long stroke to the front and keeps the stored positions in step. With p = 2 the
    // group [7, 4, 9, 5] becomes [9, 7, 4, 5]: positions 0 and 1 turn into 1 and 2, and position 3
    // stays. The long line's own entry is not below p and is set to 0 afterwards.
    if (p != 0) {
        const std::uint64_t longStroke = group[p];
        group.erase(group.begin() + static_cast<std::ptrdiff_t>(p));
        group.insert(group.begin(), longStroke);
        for (StrokeLineEntry& entry : strokeLines)
            if (entry.second.second < p)
                ++entry.second.second;
        strokeLines[0].second.second = 0;
    }

    // The positions were corrected above, so they lead to the right strokes. A stroke gets a
    // record only when some of its arcs miss the long line; without a record, later steps treat it
    // as a whole.
    for (std::size_t m = 1; m < n; ++m) {
        const std::uint64_t stroke = group[strokeLines[m].second.second];
        std::vector<TopoArc*> hit;
        std::vector<TopoArc*> miss;
        if (cacHitStrokeArcs(strokeLines[0].first, strokeLines[m].first, kStrokeHalfShare, stroke, hit, miss, 1))
            m_strokeHitInfos.emplace(stroke, StrokeHitInfo(hit, miss));
    }
    return true;
}

// Splits the arcs of a stroke into those that run beside the long line and those that do not. The
// return value says whether any arc misses, so both lists should be empty on entry. False also
// covers the case where no split was made and the lists were left as they were.
bool PolylineStrokeGroup::cacHitStrokeArcs(Geometries::LineString* longLine, Geometries::LineString* strokeLine,
                                           double shareLimit, std::uint64_t strokeIndex,
                                           std::vector<TopoArc*>& hitArcs, std::vector<TopoArc*>& missArcs,
                                           unsigned char /*flag*/)
{
    const double tolerance = m_topology->getFuzzyTolerance();
    double longShare = 0.0;
    double strokeShare = 0.0;
    CartoKernel::PartLineParallel::cacLineStringHitRatio(longLine, strokeLine, longShare, strokeShare, tolerance);
    // Both shares have to reach the limit to skip the split. With a limit of 0.5, shares of 0.9
    // and 0.8 skip it, while 0.2 and 0.9 lead to the test arc by arc.
    if (longShare < shareLimit || strokeShare < shareLimit)
        StrokeGeometry::classifyHitArcs(longLine, m_parallelStrokes[strokeIndex], hitArcs, missArcs, m_parallelHitRatio,
                                     tolerance);
    return !missArcs.empty();
}

// ---- Bundles across their direction ------------------------------------------------

bool PolylineStrokeGroup::recognizeMoreParallelStroke(std::uint64_t groupIndex, StrokeLines& strokeLines)
{
    // Mode 0 switches the ordering off. Otherwise the lines are turned about the middle of a
    // reference line until that line is parallel to an axis, which lets one coordinate tell their
    // order across the bundle.
    if (m_multiParallelMode == 0 || strokeLines.empty())
        return false;
    const double pi = Mathematics::MathT<double>::PI;
    std::vector<Geometries::Point> middles;
    // The size of the list stands for "none found yet", as no valid index can equal it.
    std::size_t reference = strokeLines.size();
    for (std::size_t c = 0; c < strokeLines.size(); ++c) {
        const Geometries::LineString* line = strokeLines[c].first;
        Geometries::GeoVectorT<Geometries::Point> points;
        // Exactly one point is added per line, with the midpoint of the two ends as the fallback,
        // so middles and strokeLines share their indices.
        Algorithm::GeometryInteriorPointExtractor::extractMiddlePoint(line, points);
        if (!points.empty())
            middles.push_back(points[0]);
        else
            middles.push_back(Geometries::Point((line->getStart().getX() + line->getEnd().getX()) * 0.5,
                                                (line->getStart().getY() + line->getEnd().getY()) * 0.5));
        // The first open line becomes the reference. A closed line starts where it ends and so
        // gives no direction.
        if (reference == strokeLines.size() && !line->isClosed())
            reference = c;
    }
    if (reference == strokeLines.size())
        return false;

    const Geometries::LineString* referenceLine = strokeLines[reference].first;
    Geometries::Point from = referenceLine->getStart();
    Geometries::Point to = referenceLine->getEnd();
    const double width = std::fabs(to.getX() - from.getX());
    const double height = std::fabs(to.getY() - from.getY());
    const bool steep = height > width;
    // Makes the direction independent of how the line was drawn: a wide line is read from right to
    // left, any other from bottom to top.
    if (width > height ? from.getX() < to.getX() : from.getY() > to.getY())
        std::swap(from, to);
    const double direction = Algorithm::GeometryAlgorithm::cacOrientationAngle(from, to, 0.0);
    // Leftward is pi and upward is pi / 2. A wide line with ends (0, 0) and (10, 2) is read from
    // (10, 2) to (0, 0), a direction of about pi + 0.197, so the bundle is turned by about -0.197
    // and the line comes out level.
    const double rotation = (steep ? pi / 2 : pi) - direction;
    const double cosR = std::cos(rotation);
    const double sinR = std::sin(rotation);
    const Geometries::Point& centre = middles[reference];

    CrossOrder crossOrder;
    for (std::size_t c = 0; c < strokeLines.size(); ++c) {
        const double dx = middles[c].getX() - centre.getX();
        const double dy = middles[c].getY() - centre.getY();
        // The turn is about the reference's own middle, which therefore stays in place. The number
        // stored with the point is an index into strokeLines.
        crossOrder.emplace_back(c, Geometries::Point(centre.getX() + dx * cosR - dy * sinR,
                                                     centre.getY() + dx * sinR + dy * cosR));
    }
    // Equal points keep the strokeLines order.
    std::stable_sort(crossOrder.begin(), crossOrder.end(),
                     [steep](const CrossOrder::value_type& a, const CrossOrder::value_type& b) {
                         // The coordinate across the bundle decides first: x for a steep
                         // reference, y otherwise. The one along the bundle separates lines at the
                         // same place across.
                         const double a1 = steep ? a.second.getX() : a.second.getY();
                         const double b1 = steep ? b.second.getX() : b.second.getY();
                         if (a1 != b1)
                             return a1 < b1;
                         const double a2 = steep ? a.second.getY() : a.second.getX();
                         const double b2 = steep ? b.second.getY() : b.second.getX();
                         return a2 < b2;
                     });

    // Bit 1 takes precedence, so mode 3 sorts into layers and does not reach the plain reordering
    // directly.
    if ((m_multiParallelMode & 1) != 0) {
        // The chord uses the line's own start and end, not the possibly swapped from and to,
        // because the callee moves each end of the line to the point found for the same end of the
        // chord.
        const Geometries::LineSegment chord(referenceLine->getStart(), referenceLine->getEnd());
        sortMoreParallelArcWithMaxLine(groupIndex, strokeLines, crossOrder, strokeLines[reference].first, chord,
                                       reference);
    } else if ((m_multiParallelMode & 2) != 0) {
        reorderGroupAcross(groupIndex, strokeLines, crossOrder);
    }
    return true;
}

// Cuts a box around the bundle along the reference line and sorts the lines on each side into
// layers, counted outwards from the reference. When the cut does not yield two pieces, the group
// is put into cross order instead. True is returned even where the box or the cut points cannot be
// found and the group stays as it was.
bool PolylineStrokeGroup::sortMoreParallelArcWithMaxLine(std::uint64_t groupIndex, StrokeLines& strokeLines,
                                                         const CrossOrder& crossOrder,
                                                         Geometries::LineString* referenceLine,
                                                         const Geometries::LineSegment& referenceChord,
                                                         std::uint64_t referenceIndex)
{
    if (m_parallelStrokeGroups.empty())
        return false;
    Geometries::GeoVectorT<Geometries::Point> points;
    for (const StrokeLineEntry& entry : strokeLines)
        for (const Geometries::Point& p : entry.first->getPoints())
            points.push_back(p);
    const Geometries::Box box = Algorithm::MinBox(points);
    std::unique_ptr<Geometries::Geometry, StrokeGeometryRelease> boxPolygon(box.toPolygon());
    if (!boxPolygon)
        return true;
    const Geometries::Polygon* polygon = static_cast<const Geometries::Polygon*>(boxPolygon.get());
    const Geometries::LinearRing* ring = polygon->getExteriorRing();
    if (ring == nullptr)
        return true;
    // The ends of the reference line can lie inside the box, and a line that stops short of the
    // edge would not divide it. So the nearest point on the edge is found for each end.
    Geometries::Point nearStart;
    Geometries::Point nearEnd;
    if (!CartoKernel::LineStringDistance::cacNearestPoint(referenceChord.getStart(), ring, nearStart, false) ||
        !CartoKernel::LineStringDistance::cacNearestPoint(referenceChord.getEnd(), ring, nearEnd, false))
        return true;

    // The line runs from box edge to box edge only while the box is cut.
    const Geometries::Point savedStart = referenceLine->getStart();
    // The ends are saved as copies because the line itself is edited in place. No return may come
    // between here and the restoring below, or the caller would go on with a distorted line.
    const Geometries::Point savedEnd = referenceLine->getEnd();
    referenceLine->getStart() = nearStart;
    referenceLine->getEnd() = nearEnd;
    const double fuzzy = m_topology != nullptr ? m_topology->getFuzzyTolerance() : 0.001;
    const double intersection = m_topology != nullptr ? m_topology->getIntersectionEpsilon() : 0.00001;
    const double redundancy = m_topology != nullptr ? m_topology->getRedundancyVertexTolerance() : 0.001;
    std::unique_ptr<Geometries::Geometry, StrokeGeometryRelease> pieces(CartoKernel::PolylineSplitPolygon::
                                                                            geometrySplitPolygon(
                                                                                polygon, referenceLine, fuzzy,
                                                                                intersection, redundancy));
    referenceLine->getStart() = savedStart;
    referenceLine->getEnd() = savedEnd;

    // A cut without a result is treated like an undivided box and leads to the reordering. A
    // result of any other geometry type leaves the group untouched.
    const Geometries::GeometryType type = pieces ? pieces->getGeometryType() : Geometries::GeometryType_Polygon;
    if (type == Geometries::GeometryType_MultiPolygon) {
        const Geometries::MultiPolygon* multi = static_cast<const Geometries::MultiPolygon*>(pieces.get());
        if (multi->getCount() >= 2) {
            // A bent reference line can cut off more than two pieces, so the two largest are taken
            // as the sides. Areas of 40, 55 and 3 give 55 as side A and 40 as side B.
            std::vector<std::pair<const Geometries::Polygon*, double> > byArea;
            for (std::uint64_t k = 0; k < multi->getCount(); ++k)
                byArea.emplace_back(multi->getPolygon(k), multi->getPolygon(k)->getAera());
            // Equal areas keep the split's order.
            std::stable_sort(byArea.begin(), byArea.end(),
                             [](const std::pair<const Geometries::Polygon*, double>& a,
                                const std::pair<const Geometries::Polygon*, double>& b) { return a.second > b.second; });
            std::vector<std::uint64_t> sideA;
            std::vector<std::uint64_t> sideB;
            cacSplitPolygonInArcs(referenceIndex, strokeLines, crossOrder, byArea[0].first, sideA);
            cacSplitPolygonInArcs(referenceIndex, strokeLines, crossOrder, byArea[1].first, sideB);
            LineLayers layersA;
            LineLayers layersB;
            // The sides are listed nearest first, which the layering relies on. Ordering inside
            // the layers has to wait until the layers are complete.
            sortMoreParallelArc(referenceIndex, strokeLines, sideA, layersA);
            sortMoreParallelArc(referenceIndex, strokeLines, sideB, layersB);
            orderLayersAlongReference(strokeLines[referenceIndex].first, strokeLines, layersA);
            orderLayersAlongReference(strokeLines[referenceIndex].first, strokeLines, layersB);
            // The reference index and the numbers in the layers are places in strokeLines, not
            // stroke indices. emplace leaves an entry that the group already has.
            m_moreParallelArcInfos.emplace(groupIndex,
                                           MoreParallelArcInfo(referenceIndex, std::make_pair(layersA, layersB)));
            return true;
        }
    }
    if (type == Geometries::GeometryType_Polygon || type == Geometries::GeometryType_MultiPolygon)
        reorderGroupAcross(groupIndex, strokeLines, crossOrder);
    return true;
}

// Appends the lines that meet one piece of the box, nearest to the reference first. The reference
// itself is left out, and a line that crosses it can be listed for both pieces.
void PolylineStrokeGroup::cacSplitPolygonInArcs(std::uint64_t referenceIndex, StrokeLines& strokeLines,
                                                const CrossOrder& crossOrder, const Geometries::Polygon* piece,
                                                std::vector<std::uint64_t>& inPiece)
{
    if (piece == nullptr)
        return;
    GeosBridge::PreparedGeometry* prepared = GeosBridge::GeometryPreparedAlgo::create(piece);
    if (prepared == nullptr)
        return;
    std::size_t referencePlace = 0;
    std::size_t firstPlace = crossOrder.size();
    const std::size_t before = inPiece.size();
    for (std::size_t g = 0; g < crossOrder.size(); ++g) {
        const std::uint64_t m = crossOrder[g].first;
        if (m == referenceIndex) {
            referencePlace = g;
            continue;
        }
        // Shortened, a line that only touches the cut at its ends does not
        // count on that side.
        Geometries::LineString* line = strokeLines[m].first;
        // Copies are needed because the shrinking moves the ends in place. Just these two vertices
        // are put back afterwards, so the shrinking must not move any others.
        const Geometries::Point savedStart = line->getStart();
        const Geometries::Point savedEnd = line->getEnd();
        CartoKernel::SkeletonLineRepairAngle::shrinkLineStringNode(
            line, CartoKernel::SkeletonLineRepairAngle::kStart | CartoKernel::SkeletonLineRepairAngle::kEnd, 0.001);
        const bool meets = GeosBridge::GeometryPreparedAlgo::preparedintersects(prepared, line);
        line->getStart() = savedStart;
        line->getEnd() = savedEnd;
        if (meets) {
            inPiece.push_back(m);
            if (firstPlace == crossOrder.size())
                firstPlace = g;
        }
    }
    // Lines before the reference were met from the far side in. With cross order [4, 2, 0, 1, 3]
    // and reference 0, one piece collects 4, 2 and is reversed to 2, 4, while the other collects
    // 1, 3 and stays. Entries that were in the list before this call are not turned.
    if (inPiece.size() - before >= 2 && firstPlace < referencePlace)
        std::reverse(inPiece.begin() + static_cast<std::ptrdiff_t>(before), inPiece.end());
    GeosBridge::GeometryPreparedAlgo::destroy(prepared);
}

void PolylineStrokeGroup::orderLayersAlongReference(const Geometries::LineString* reference,
                                                    const StrokeLines& strokeLines, LineLayers& layers)
{
    if (reference == nullptr || reference->getPointsCount() < 2)
        return;
    const Geometries::Point& start = reference->getStart();
    const double dx = reference->getEnd().getX() - start.getX();
    const double dy = reference->getEnd().getY() - start.getY();
    // Projects the midpoint of the line's ends onto the reference direction. The value is not
    // divided by the reference's length, since it is used just for comparison: for a reference
    // from (0, 0) to (10, 0), midpoints at x = 7 and x = 2 give 70 and 20.
    const auto along = [&](std::uint64_t m) {
        const Geometries::LineString* line = strokeLines[m].first;
        const double x = (line->getStart().getX() + line->getEnd().getX()) / 2 - start.getX();
        const double y = (line->getStart().getY() + line->getEnd().getY()) / 2 - start.getY();
        return x * dx + y * dy;
    };
    // The cross order lists the side before the reference from the far
    // side in; reversed for nearest-first it would run that side's rows
    // backwards. Every row runs the way the reference line does.
    for (std::vector<std::uint64_t>& layer : layers)
        std::stable_sort(layer.begin(), layer.end(),
                         [&](std::uint64_t a, std::uint64_t b) { return along(a) < along(b); });
}

// Builds the layers from the nearest line outwards. Lines that follow one another share a layer,
// and a line that runs beside a member of the current layer starts the next. With [2, 5, 4], where
// 5 continues 2 and 4 lies beside 2, the layers are [2, 5] and [4].
void PolylineStrokeGroup::sortMoreParallelArc(std::uint64_t /*referenceIndex*/, const StrokeLines& strokeLines,
                                              const std::vector<std::uint64_t>& ordered, LineLayers& layers)
{
    if (strokeLines.empty() || ordered.empty())
        return;
    if (ordered.size() == 1) {
        layers.push_back(ordered);
        return;
    }
    const double tolerance = m_topology != nullptr ? m_topology->getFuzzyTolerance() : 0.0;
    std::vector<std::uint64_t> layer;
    for (std::uint64_t m : ordered) {
        bool alongside = false;
        // Just the current layer is compared. Closed layers are not reopened, so the order of the
        // input decides the result.
        for (std::uint64_t q : layer) {
            double shareM = 0.0;
            double shareQ = 0.0;
            double hitM = 0.0;
            double hitQ = 0.0;
            double lengthM = 0.0;
            double lengthQ = 0.0;
            Geometries::GeoVectorT<Geometries::Point> pointsM;
            Geometries::GeoVectorT<Geometries::Point> pointsQ;
            CartoKernel::PartLineParallel::cacLineStringHitRatio(strokeLines[m].first, strokeLines[q].first, hitM,
                                                                 hitQ, shareM, shareQ, tolerance, lengthM, lengthQ,
                                                                 pointsM, pointsQ);
            if (shareM >= kStrokeFacingShare || shareQ >= kStrokeFacingShare) {
                alongside = true;
                break;
            }
        }
        // A line can be alongside only if the layer has a member, so no empty layer is stored
        // here.
        if (alongside) {
            layers.push_back(layer);
            layer.clear();
        }
        layer.push_back(m);
    }
    // The last layer holds at least the last line, as an empty input has already returned.
    layers.push_back(layer);
}

// Goes from cross order to strokeLines to group position to stroke. With group [9, 7, 4], stored
// positions [0, 2, 1] and cross order 1, 0, 2, the group becomes [4, 9, 7]. The positions in
// strokeLines are not updated, so they must not be used with the group after this.
void PolylineStrokeGroup::reorderGroupAcross(std::uint64_t groupIndex, const StrokeLines& strokeLines,
                                             const CrossOrder& crossOrder)
{
    std::vector<std::uint64_t>& group = m_parallelStrokeGroups[groupIndex];
    std::vector<std::uint64_t> reordered;
    for (const auto& entry : crossOrder)
        reordered.push_back(group[strokeLines[entry.first].second.second]);
    group.swap(reordered);
}

} // namespace RefineKernel
} // namespace Vel
