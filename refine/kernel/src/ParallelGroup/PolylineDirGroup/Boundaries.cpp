// The direction groups of a block ordered across their direction, and the
// strokes that bound or break each row: faces, dangles, named lines.

#include <RefineKernel/ParallelGroup/PolylineDirGroup.h>

#include "StepArithmetic.h"

#include <GeosBridge/GeometryPreparedAlgo.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Geometries/Envelope.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>
#include <Mathematics/MathT.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <tuple>

namespace Vel {
namespace RefineKernel {

using Algorithm::GeometryAlgorithm;
using Algorithm::NetPolygon;
using Algorithm::TopoArc;
using Geometries::LineSegment;
using Geometries::Point;

namespace {

// A named line this many times as long as each neighbour's marks a stroke
// that runs on through the row, not one of its pieces.
const double kDirAnchorLengthRatio = 3.5;
// The name-share limit when boundaryArcLengthRatio gives none.
const double kDirDefaultShareLimit = 0.3;
// Crossings of the probe of a row's outer stroke.
const double kDirProbeTolerance = 1e-10;

// The sort key of one row: recognizeBoundaryArc builds a record for each group of two or more
// strokes, and the sorted records fix the order in which the rows are thinned.
struct GroupRecord {
    // Index into m_dirGroups and, equally, into m_groupBoundaryArcs.
    std::size_t group;
    // Counts the row's boundary positions, not its strokes.
    std::size_t size;
    double longestNamedLength;
};

// More boundaries first, then the longer named line; the group's place
// decides what the two leave open.
bool recordBefore(const GroupRecord& a, const GroupRecord& b)
{
    if (a.size != b.size)
        return a.size > b.size;
    if (a.longestNamedLength != b.longestNamedLength)
        return a.longestNamedLength > b.longestNamedLength;
    // Makes the order total, so equal records cannot come out of std::sort, which is not stable,
    // in an arbitrary order and change which names count as used first.
    return a.group < b.group;
}

// Deleter that lets a unique_ptr hand factory geometry back to the factory instead of calling
// delete on it.
struct GeometryRelease {
    void operator()(Geometries::Geometry* g) const { Geometries::GeometryFactory::destoryGeometry(g); }
};

} // namespace

// ---- Ordering ------------------------------------------------------------------------------

void PolylineDirGroup::sortDirGroup()
{
    for (StrokeList& group : m_dirGroups)
        sortDirGroup(group);
}

// Puts the strokes of a row in order from one side to the other, by turning their middles with the
// longest chord until it is upright or flat and comparing what is left across it. Positions in the
// row mean "next to" only after this, and the boundary code below relies on that.
void PolylineDirGroup::sortDirGroup(StrokeList& group) const
{
    if (group.size() < 2)
        return;
    std::size_t reference = 0;
    // Starts below zero so that a chord of length 0 can still become the reference; of equally
    // long chords the first one is taken.
    double longest = -1.0;
    for (std::size_t i = 0; i < group.size(); ++i) {
        const double length = m_delegateLineSegments[group[i]].getLength();
        if (length > longest) {
            longest = length;
            reference = i;
        }
    }
    const LineSegment& chord = m_delegateLineSegments[group[reference]];
    const Point centre = GeometryAlgorithm::cacPointOnLine(chord.getStart(), chord.getEnd(), 0.5);
    const double theta = m_strokeAngles[group[reference]];
    const double pi = Mathematics::MathT<double>::PI;
    const double width = std::fabs(chord.getEnd().getX() - chord.getStart().getX());
    const double height = std::fabs(chord.getEnd().getY() - chord.getStart().getY());
    const bool steep = height > width;
    // The turn that lays the reference upright (steep) or flat; a line
    // leaning left turns forward by pi - theta to lie flat.
    const double e = steep ? theta - pi / 2 : (pi - theta > pi / 2 ? theta : theta - pi);

    // A stroke's turned middle: across separates the strokes of the row, along only orders those
    // that lie on the same line.
    struct Placed {
        std::uint64_t stroke;
        double across;
        double along;
    };
    std::vector<Placed> placed;
    placed.reserve(group.size());
    for (std::uint64_t stroke : group) {
        const LineSegment& segment = m_delegateLineSegments[stroke];
        const Point middle = GeometryAlgorithm::cacPointOnLine(segment.getStart(), segment.getEnd(), 0.5);
        // The turn is about the reference's middle with scale 1, so distances across the row are
        // kept. For a flat reference at 170 degrees e is -10 degrees, and the middles turn by +10
        // to bring the chord to 180.
        double x = 0.0;
        double y = 0.0;
        GeometryAlgorithm::transformGeometry(middle.getX(), middle.getY(), centre.getX(), centre.getY(), -e, 1.0, 1.0,
                                             x, y);
        // Once the reference is upright the row runs in x; once it is flat the row runs in y, so
        // the two coordinates swap roles.
        placed.push_back(steep ? Placed{stroke, x, y} : Placed{stroke, y, x});
    }
    std::sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
        return std::tie(a.across, a.along, a.stroke) < std::tie(b.across, b.along, b.stroke);
    });
    for (std::size_t i = 0; i < placed.size(); ++i)
        group[i] = placed[i].stroke;
}

// ---- Boundaries ------------------------------------------------------------------------------

void PolylineDirGroup::recognizeBoundaryArc()
{
    // One list per group, also when the groups are looked at again.
    m_groupBoundaryArcs.clear();
    m_groupBoundaryArcs.reserve(m_dirGroups.size());
    for (const StrokeList& group : m_dirGroups) {
        // Added before the size check so that m_groupBoundaryArcs stays parallel to m_dirGroups; a
        // row of one stroke keeps an empty list.
        m_groupBoundaryArcs.emplace_back();
        PositionList& list = m_groupBoundaryArcs.back();
        if (group.size() < 2)
            continue;
        for (std::uint64_t p = 0; p < group.size(); ++p) {
            const TopoArc* arc = m_strokes[group[p]];
            const NetPolygon* left = arc->getLeftPolygon();
            const NetPolygon* right = arc->getRightPolygon();
            // A face on one side only means the stroke lies on the rim of the faces, which bounds
            // the row whatever the areas are.
            if ((left == nullptr) != (right == nullptr)) {
                list.push_back(p);
                continue;
            }
            // No face at all, or the same face on both sides: the stroke separates nothing and is
            // left to the dangle and name tests.
            if (left == nullptr || left == right)
                continue;
            const double a = left->getAera();
            const double b = right->getAera();
            // A face of area 0 gives an infinite ratio: a boundary.
            if (std::max(a, b) / std::min(a, b) > m_boundaryArcAreaRatio)
                list.push_back(p);
        }
        // The order matters: the dangle test acts only on a list that is still empty, so it has to
        // run before strokes are added for their named lines.
        cacWholeDangleArc(list, group);
        optimizeBoundaryArcWithStroke(list, group);
    }

    // The name pass needs the finished lists of all rows, because a name that bounds one row
    // becomes a candidate in the others too. That is why it cannot be folded into the loop above.
    const bool byNames = m_boundaryStrokeLength > 0.0;
    NameIdSet boundaryNameIds;
    NameShares nameShares;
    if (byNames) {
        for (std::size_t g = 0; g < m_dirGroups.size(); ++g)
            for (std::uint64_t p : m_groupBoundaryArcs[g])
                boundaryNameIds.insert(m_strokes[m_dirGroups[g][p]]->getNameID());
        // Sets, so that a stroke is counted once per name however often it is listed.
        std::map<int, IndexSet> nameStrokes;
        for (const StrokeList& group : m_dirGroups)
            if (group.size() >= 2)
                for (std::uint64_t stroke : group)
                    nameStrokes[m_strokes[stroke]->getNameID()].insert(stroke);
        for (const auto& entry : nameStrokes) {
            double length = 0.0;
            for (std::uint64_t stroke : entry.second)
                length += m_strokeLengths[stroke];
            // The part of a named line that lies in the rows: strokes of 50 and 70 on a line of
            // 1200 give 0.1. A named length of 0 gives infinity or NaN, and neither passes the
            // "share below limit" test in optimizeBoundaryArc.
            nameShares[entry.first] = length / cacNameIDLength(entry.first);
        }
    }

    std::vector<GroupRecord> records;
    for (std::size_t g = 0; g < m_dirGroups.size(); ++g) {
        const StrokeList& group = m_dirGroups[g];
        if (group.size() < 2)
            continue;
        PositionList& list = m_groupBoundaryArcs[g];
        if (byNames) {
            // Built by walking p upwards, which keeps the list ascending; the binary search here
            // depends on the earlier steps having done the same.
            PositionList extended;
            for (std::uint64_t p = 0; p < group.size(); ++p)
                if (std::binary_search(list.begin(), list.end(), p) ||
                    boundaryNameIds.count(m_strokes[group[p]]->getNameID()) != 0)
                    extended.push_back(p);
            list.swap(extended);
        }
        double longest = 0.0;
        NameIdSet names;
        for (std::uint64_t p : list)
            names.insert(m_strokes[group[p]]->getNameID());
        for (int name : names)
            longest = std::max(longest, cacNameIDLength(name));
        records.push_back(GroupRecord{g, list.size(), longest});
    }
    std::sort(records.begin(), records.end(), recordBefore);

    // Grows from row to row: names kept in the rows handled first become anchors in the later
    // ones, so the order of the records affects the result.
    NameIdSet usedNameIds;
    for (const GroupRecord& record : records) {
        const StrokeList& group = m_dirGroups[record.group];
        PositionList& list = m_groupBoundaryArcs[record.group];
        optimizeBoundaryArc(list, group, usedNameIds, nameShares);
        for (std::uint64_t p : list)
            usedNameIds.insert(m_strokes[group[p]]->getNameID());
    }
}

// Gives a row made up wholly of dangles its outer strokes as boundaries. It applies only if
// nothing else was found, the row has more than m_stepNumber strokes, and each stroke has the same
// face, or none, on both sides.
void PolylineDirGroup::cacWholeDangleArc(PositionList& list, const StrokeList& group) const
{
    if (!list.empty() || group.size() < 2 || group.size() <= m_stepNumber)
        return;
    for (std::uint64_t stroke : group) {
        const TopoArc* arc = m_strokes[stroke];
        if (arc->getLeftPolygon() != arc->getRightPolygon())
            return;
    }
    const std::size_t last = group.size() - 1;
    if (hasOutsideBoundaryArc(group[0], group[1]))
        list.push_back(0);
    if (hasOutsideBoundaryArc(group[last], group[last - 1]))
        list.push_back(last);
}

// Tells whether stroke a is the outermost on its side, with b its neighbour inside the row: true
// when a probe going outwards from a meets no other stroke. It searches m_strokeIndex, so
// groupByDirectionAndInterValDis must have filled that first.
bool PolylineDirGroup::hasOutsideBoundaryArc(std::uint64_t a, std::uint64_t b) const
{
    const LineSegment& own = m_delegateLineSegments[a];
    const LineSegment& next = m_delegateLineSegments[b];
    const Point middle = GeometryAlgorithm::cacPointOnLine(own.getStart(), own.getEnd(), 0.5);
    Point foot;
    GeometryAlgorithm::cacPrjPoint2Line(next.getStart(), next.getEnd(), middle, foot, GeometryAlgorithm::GeoALG_ZERO);
    // The factor counts from the foot on b, so the probe reaches m_stepNumber - 1 gaps beyond a.
    // With a gap of 10 and a step number of 3, far lies 30 from the foot and 20 past the middle of
    // a.
    const Point far = GeometryAlgorithm::cacPointOnLine(foot, middle, static_cast<double>(m_stepNumber));
    const LineSegment probe(middle, far);

    const Geometries::Envelope box = probe.getEnvelope();
    const double low[2] = {box.getMinX(), box.getMinY()};
    const double high[2] = {box.getMaxX(), box.getMaxY()};
    StrokeList found;
    m_strokeIndex.searchRect(low, high, found);
    StrokeList others;
    for (std::uint64_t c : found) {
        if (c == a || c == b)
            continue;
        // The chord test is cheap and settles most of the clear cases; strokes whose chord misses
        // the probe are kept for the test on their full line.
        if (LineSegment::Intersection(m_delegateLineSegments[c], probe, kDirProbeTolerance).first)
            return false;
        others.push_back(c);
    }
    if (others.empty())
        return true;
    // A bent stroke may cross the probe without its chord doing so.
    Geometries::GeoVectorT<Point> ends;
    ends.push_back(middle);
    ends.push_back(far);
    const std::unique_ptr<Geometries::LineString, GeometryRelease> line(
        Geometries::GeometryFactory::createLineString(ends));
    // The prepared geometry is built from line, which stays alive until after the destroy call
    // below.
    GeosBridge::PreparedGeometry* prepared = GeosBridge::GeometryPreparedAlgo::create(line.get());
    // Without a prepared probe the chord test alone decides, and it found no crossing.
    if (prepared == nullptr)
        return true;
    bool crossed = false;
    for (std::uint64_t c : others) {
        const Geometries::LineString* otherLine = m_strokes[c]->getLineString();
        if (otherLine != nullptr && GeosBridge::GeometryPreparedAlgo::preparedintersects(prepared, otherLine)) {
            crossed = true;
            // Leaves the loop rather than the method, so that the prepared geometry is released on
            // this path as well.
            break;
        }
    }
    GeosBridge::GeometryPreparedAlgo::destroy(prepared);
    return !crossed;
}

// Adds strokes that are short pieces of a much longer named line, since such a line runs on beyond
// the row. Does nothing unless m_boundaryStrokeLength is positive.
void PolylineDirGroup::optimizeBoundaryArcWithStroke(PositionList& list, const StrokeList& group) const
{
    if (!(m_boundaryStrokeLength > 0.0))
        return;
    PositionList extended;
    for (std::uint64_t p = 0; p < group.size(); ++p) {
        if (std::find(list.begin(), list.end(), p) != list.end()) {
            extended.push_back(p);
            continue;
        }
        const std::uint64_t stroke = group[p];
        const double length = m_strokeLengths[stroke];
        const double more = cacNameIDLength(m_strokes[stroke]->getNameID()) - length;
        // Either the absolute or the relative excess is enough. A stroke of 100 on a named line of
        // 450 has 350 more, a ratio of 3.5.
        if (more > m_boundaryStrokeLength || more / length > m_boundaryArcLengthRatio)
            extended.push_back(p);
    }
    list.swap(extended);
}

// Thins the candidates of one row in place. Without a positive m_boundaryStrokeLength it merges
// close boundaries pairwise; otherwise it splits the candidates into runs and keeps strokes at
// regular steps, counted from anchors where there are any.
void PolylineDirGroup::optimizeBoundaryArc(PositionList& list, const StrokeList& group,
                                           const NameIdSet& usedNameIds, const NameShares& nameShares) const
{
    auto namedLength = [&](std::uint64_t p) { return cacNameIDLength(m_strokes[group[p]]->getNameID()); };
    if (!(m_boundaryStrokeLength > 0.0)) {
        // Two boundaries side by side, or one apart, are one break of the
        // row: the stroke of the longer named line stays.
        bool removed = true;
        // Repeated until a pass removes nothing, because an erase can bring two survivors close
        // together. Positions 3, 4, 5 with named lengths 10, 20, 5 lose 3 in the first pass and 5
        // in the second.
        while (removed && list.size() >= 2) {
            removed = false;
            for (std::size_t k = 0; k + 1 < list.size(); ++k) {
                const std::uint64_t a = list[k];
                const std::uint64_t b = list[k + 1];
                // The positions are unsigned, so the smaller is taken from the larger to avoid
                // wrapping round.
                const std::uint64_t gap = b > a ? b - a : a - b;
                if (gap != 1 && gap != 2)
                    continue;
                if (gap == 2 && m_stepNumber <= 1)
                    continue;
                // On equal named lengths the earlier position stays.
                const std::size_t goes = namedLength(b) > namedLength(a) ? k : k + 1;
                list.erase(list.begin() + static_cast<std::ptrdiff_t>(goes));
                removed = true;
            }
        }
        return;
    }

    // The thinning below counts in 32-bit positions, so a row too long for them keeps its list
    // unchanged.
    if (!DirStep::fitsPositions(group.size()))
        return;
    std::set<std::uint64_t> candidates(list.begin(), list.end());
    if (!m_inPolygonArcs.empty())
        for (std::uint64_t p = 0; p < group.size(); ++p)
            if (m_inPolygonArcs.count(m_strokes[group[p]]) != 0)
                candidates.insert(p);
    const PositionList sorted(candidates.begin(), candidates.end());
    IndexSetGroups runs;
    groupConsecutiveIndices(sorted, runs, m_boundaryStepNumber);

    const std::int32_t step = DirStep::clampStep(m_boundaryStepNumber);
    // Step is the number of strokes left out between two kept ones: step 1 gives stride 2 and
    // keeps every second stroke.
    const std::int32_t stride = step + 1;
    std::set<std::uint64_t> keep;
    auto inPolygon = [&](std::uint64_t p) { return m_inPolygonArcs.count(m_strokes[group[p]]) != 0; };
    for (const IndexSet& run : runs) {
        // From here on t, u, first, last and the anchors are indices into v, not positions in the
        // row; v[t] is the row position.
        const PositionList v(run.begin(), run.end());
        if (v.size() == 1) {
            keep.insert(v[0]);
            continue;
        }
        const std::int32_t last = DirStep::toPosition(v.size() - 1);
        // Anchors with used names come first in ascending order and the others are appended after
        // them, so the list as a whole need not ascend.
        std::vector<std::int32_t> anchors;
        std::vector<bool> anchored(v.size(), false);
        for (std::int32_t t = 0; t <= last; ++t)
            if (usedNameIds.count(m_strokes[group[v[t]]]->getNameID()) != 0) {
                anchors.push_back(t);
                anchored[t] = true;
            }
        for (std::int32_t t = 0; t <= last; ++t) {
            if (anchored[t])
                continue;
            const double own = namedLength(v[t]);
            if (!(own > 0.0))
                continue;
            // A named line of 700 beside one of 200 just passes at 3.5. A neighbour without a
            // named length never counts as the shorter one.
            auto longerThan = [&](std::int32_t u) {
                const double other = namedLength(v[u]);
                return other > 0.0 && own / other >= kDirAnchorLengthRatio;
            };
            bool anchor = false;
            // The run has at least two members here, so the single neighbour of either end exists.
            if (t == 0)
                anchor = longerThan(1);
            else if (t == last)
                anchor = longerThan(last - 1);
            else
                anchor = (longerThan(t - 1) && longerThan(t + 1)) ||
                         (!m_inPolygonArcs.empty() && !inPolygon(v[t]) && inPolygon(v[t - 1]) &&
                          inPolygon(v[t + 1]));
            if (anchor)
                anchors.push_back(t);
        }
        if (step == 0)
            continue;
        auto keepAt = [&](std::int32_t u) { keep.insert(v[u]); };
        if (anchors.empty()) {
            keepAt(0);
            keepAt(last);
            // Stops short of last - 1 so that no kept stroke is directly beside the kept end. With
            // stride 2 and last 7 it keeps 0, 2, 4 and 7; 6 would touch 7.
            for (std::int32_t u = stride; u < last - 1; u += stride)
                keepAt(u);
            continue;
        }
        // The run's ends stay, as in a run without anchors: a row thinned
        // from an anchor must not lose its outer strokes.
        const std::int32_t first = anchors.front();
        if (first > 0) {
            keepAt(first);
            // The same rule towards the start: from 5 with stride 2 it keeps 3 and then 0, leaving
            // out 1.
            for (std::int32_t u = first - stride; u > 1; u -= stride)
                keepAt(u);
            keepAt(0);
        }
        for (std::size_t k = 0; k + 1 < anchors.size(); ++k) {
            const std::int32_t a = anchors[k];
            const std::int32_t b = anchors[k + 1];
            if (a == b)
                continue;
            keepAt(a);
            keepAt(b);
            // Fills between two anchors in whichever direction the pair runs, starting from a.
            // From 2 to 7 with stride 2 only 4 is added, as 6 would lie next to b.
            if (a < b)
                for (std::int32_t u = a + stride; u < b - 1; u += stride)
                    keepAt(u);
            else
                for (std::int32_t u = a - stride; u > b + 1; u -= stride)
                    keepAt(u);
        }
        const std::int32_t tail = anchors.back();
        if (tail < last) {
            keepAt(tail);
            for (std::int32_t u = tail + stride; u < last - 1; u += stride)
                keepAt(u);
            keepAt(last);
        }
    }

    // A name whose strokes in the rows are a small part of its line stays
    // a boundary wherever it is one.
    const double limit = m_boundaryArcLengthRatio > 0.0 ? 1.0 / m_boundaryArcLengthRatio : kDirDefaultShareLimit;
    // Looks at the dropped candidates only. With a ratio of 4 the limit is 0.25, so a name with a
    // share of 0.1 comes back although the thinning left it out.
    for (std::uint64_t p : sorted) {
        if (keep.count(p) != 0)
            continue;
        const auto share = nameShares.find(m_strokes[group[p]]->getNameID());
        if (share != nameShares.end() && share->second < limit)
            keep.insert(p);
    }
    // The set hands the positions back ascending and without duplicates.
    list.assign(keep.begin(), keep.end());
}

// Tests whether length makes up at least the given ratio of the named line behind the k-th
// boundary; a line without a named length never passes.
bool PolylineDirGroup::isTrueBoundaryArc(const StrokeList& group, const PositionList& list, std::size_t k,
                                         double length, double ratio) const
{
    const double named = cacNameIDLength(cacSrsTopoArc(group, list, k)->getNameID());
    return named > 0.0 && length / named >= ratio;
}

// Resolves in two steps: k picks an entry of list, that entry is a position in group, and the
// group holds the stroke number. k must be below list.size(), as nothing is checked here.
TopoArc* PolylineDirGroup::cacSrsTopoArc(const StrokeList& group, const PositionList& list, std::size_t k) const
{
    return m_strokes[group[list[k]]];
}

} // namespace RefineKernel
} // namespace Vel
