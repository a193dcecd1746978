// The stroke-based split: every stroke (skeleton arcs of one name id) gives
// the branch groups it runs through one class by the share of wide area
// along it; wide strokes take their triangles to the wide side and report
// their name ids; small enclosed groups are smoothed away at the end.

#include <CartoKernel/split/PolygonNarrowSplit.h>

#include <CartoKernel/split/PolygonBranchSplit.h>
#include <CartoKernel/triangle/TriangleGenerate.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>
#include <GeosBridge/GeometryPreparedAlgo.h>
#include <Geometries/Envelope.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/MultiLineString.h>

#include "../../narrow/PolygonNarrowExtract/InsideTriangles.h"
#include "LineTriangleMeeting.h"
#include "../PolygonBranchSplit/BranchSplitDetail.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <unordered_map>
#include <unordered_set>

namespace Vel {
namespace CartoKernel {

using Algorithm::DelaunayTopology;
using Algorithm::TopoArc;
using Algorithm::TriTopoPolygon;
using BranchSplitDetail::cacTriangleOutline;
using GeosBridge::GeometryPreparedAlgo;
using Geometries::GeometryFactory;
using Geometries::LineString;
using Geometries::MultiLineString;
using InsideTriangles::isInside;
using NarrowSplitDetail::LineTriangleMeeting;
using NarrowSplitDetail::Meeting;

namespace {

// A wide stroke is taken when more than this share of its triangles is wide.
constexpr double kWideStrokeShare = 0.6;
// Groups up to this many triangles are smoothed into the side around them.
constexpr std::size_t kSmallGroupSize = 10;

typedef std::unique_ptr<Geometries::Geometry, Geometries::GeometryDestroyer> GeometryHolder;

struct Stroke {
    int nameId = 0;
    std::vector<const TopoArc*> arcs;
    TriangleList triangles;
    // Branch group position to the shared part's size, groups ascending.
    std::map<std::size_t, std::size_t> touched;
    bool wide = false;
};

// A set of triangles of the triangulation kept as marks over their
// serials: one lookup per question instead of a tree walk. Lists come out
// in serial order, as from an ordered set.
class SerialMarks {
public:
    explicit SerialMarks(const TriangleOrder& order) : m_order(order), m_marks(order.size(), 0) {}

    void insert(const TriTopoPolygon* triangle)
    {
        const std::uint64_t serial = m_order.serial(triangle);
        if (serial < m_marks.size() && m_marks[serial] == 0) {
            m_marks[serial] = 1;
            ++m_count;
        }
    }
    template <class Triangles>
    void insertAll(const Triangles& triangles)
    {
        for (const TriTopoPolygon* triangle : triangles)
            insert(triangle);
    }
    void erase(const TriTopoPolygon* triangle)
    {
        const std::uint64_t serial = m_order.serial(triangle);
        if (serial < m_marks.size() && m_marks[serial] != 0) {
            m_marks[serial] = 0;
            --m_count;
        }
    }
    bool contains(const TriTopoPolygon* triangle) const
    {
        const std::uint64_t serial = m_order.serial(triangle);
        return serial < m_marks.size() && m_marks[serial] != 0;
    }
    std::size_t size() const { return m_count; }
    // The triangles of the list (in serial order) that are members, and the
    // others, each in the list's order.
    void split(const TriangleList& all, TriangleList& inside, TriangleList& outside) const
    {
        inside.clear();
        outside.clear();
        for (TriTopoPolygon* triangle : all)
            (contains(triangle) ? inside : outside).push_back(triangle);
    }

private:
    const TriangleOrder& m_order;
    std::vector<unsigned char> m_marks;
    std::size_t m_count = 0;
};

// Inside neighbours of the group's triangles outside it, each once.
std::size_t countOutsideNeighboursIn(const TriangleSet& group, const SerialMarks& side)
{
    std::set<const TriTopoPolygon*> seen;
    std::size_t count = 0;
    for (const TriTopoPolygon* triangle : group)
        for (unsigned long long i = 0; i < triangle->getNeighborPolygonSize(); ++i) {
            TriTopoPolygon* neighbour = triangle->getNeighborPolygon(i);
            if (!isInside(neighbour) || group.find(neighbour) != group.end() || !seen.insert(neighbour).second)
                continue;
            if (side.contains(neighbour))
                ++count;
        }
    return count;
}

} // namespace

bool PolygonNarrowSplit::splitWithStroke(const TriangleGroup& junctions, TriangleList& thin, TriangleList& wide)
{
    if (m_skeletonTopology == nullptr || m_skeletonTopology->getTopoArcs().empty())
        return false;
    DelaunayTopology* topology = getDelaunayTopology();
    if (topology == nullptr)
        return false;
    const TriangleList all = topology->getFlagedTriTopoPolygons(true);
    if (all.empty())
        return false;

    thin.clear();
    wide.clear();
    TriangleGroupList branchGroups;
    TriangleGroupList junctionGroups;
    NeighbourLists neighbours;
    WideFlags wideFlags;
    if (!cacWideThinTriangle(junctions, all, thin, wide, branchGroups, junctionGroups, neighbours, wideFlags))
        return true;

    // Strokes in ascending name id, arcs in topology order.
    std::map<int, Stroke> byName;
    for (const TopoArc* arc : m_skeletonTopology->getTopoArcs()) {
        Stroke& stroke = byName[arc->getNameID()];
        stroke.nameId = arc->getNameID();
        stroke.arcs.push_back(arc);
    }
    std::vector<Stroke> strokes;
    strokes.reserve(byName.size());
    for (auto& entry : byName)
        strokes.push_back(std::move(entry.second));

    // Stroke triangles: the spatial search over each arc's envelope gives
    // the candidates, the prepared stroke decides.
    GeometryHolder scratch(GeometryFactory::createLineString());
    LineString& outline = *static_cast<LineString*>(scratch.get());
    // Which stroke tested a triangle last, by serial.
    std::vector<std::uint32_t> testedBy(m_order->size(), 0);
    std::uint32_t strokeStamp = 0;
    std::unordered_set<const TriTopoPolygon*> untested;
    std::vector<std::pair<std::uint64_t, TriTopoPolygon*> > found;
    for (Stroke& stroke : strokes) {
        std::unique_ptr<MultiLineString, BorrowedLinesDeleter> lines(GeometryFactory::createMultiLineString());
        for (const TopoArc* arc : stroke.arcs)
            lines->addLineString(arc->getLineString(), true);
        PreparedHolder prepared(GeometryPreparedAlgo::create(lines.get()));
        if (!prepared)
            continue;
        LineTriangleMeeting segments(stroke.arcs);
        ++strokeStamp;
        found.clear();
        for (const TopoArc* arc : stroke.arcs)
            for (TriTopoPolygon* triangle : topology->getTriTopoPolygons(arc->getEnvelope())) {
                if (!isInside(triangle))
                    continue;
                const std::uint64_t serial = m_order->serial(triangle);
                if (serial < testedBy.size()) {
                    if (testedBy[serial] == strokeStamp)
                        continue;
                    testedBy[serial] = strokeStamp;
                } else if (!untested.insert(triangle).second) {
                    continue;
                }
                bool meets = false;
                const Meeting meeting = segments.meets(triangle);
                if (meeting == Meeting::kUnsure) {
                    cacTriangleOutline(triangle, outline);
                    meets = GeometryPreparedAlgo::preparedintersects(prepared.get(), &outline);
                } else {
                    meets = meeting == Meeting::kYes;
                }
                if (meets)
                    found.emplace_back(serial, triangle);
            }
        untested.clear();
        // In serial order, as the ordered sets of the other steps.
        std::sort(found.begin(), found.end());
        found.erase(std::unique(found.begin(), found.end()), found.end());
        for (const auto& entry : found)
            stroke.triangles.push_back(entry.second);
    }

    // Touched groups and their shared parts.
    std::unordered_map<const TriTopoPolygon*, std::size_t> groupOf;
    for (std::size_t k = 0; k < branchGroups.size(); ++k)
        for (const TriTopoPolygon* triangle : branchGroups[k])
            groupOf.emplace(triangle, k);
    std::vector<std::vector<std::size_t> > touchingStrokes(branchGroups.size());
    for (std::size_t s = 0; s < strokes.size(); ++s) {
        for (const TriTopoPolygon* triangle : strokes[s].triangles) {
            auto found = groupOf.find(triangle);
            if (found != groupOf.end())
                ++strokes[s].touched[found->second];
        }
        for (const auto& entry : strokes[s].touched)
            touchingStrokes[entry.first].push_back(s);
    }

    // Stroke class by the share of wide area along the stroke.
    std::vector<double> groupArea(branchGroups.size(), 0);
    for (std::size_t k = 0; k < branchGroups.size(); ++k)
        groupArea[k] = PolygonBranchSplit::cacTrianglesArea(branchGroups[k]);
    for (Stroke& stroke : strokes) {
        std::map<std::size_t, double> sharedArea;
        for (const TriTopoPolygon* triangle : stroke.triangles) {
            auto found = groupOf.find(triangle);
            if (found != groupOf.end())
                sharedArea[found->second] += triangle->getArea();
        }
        double wideArea = 0;
        double totalArea = 0;
        for (const auto& entry : stroke.touched) {
            const std::size_t k = entry.first;
            const double a = 2 * entry.second > branchGroups[k].size() ? groupArea[k] : sharedArea[k];
            totalArea += a;
            if (wideFlags[k])
                wideArea += a;
        }
        stroke.wide = 2 * wideArea > totalArea;
    }

    // Contested groups go to one stroke: the larger shared part, then the
    // wide stroke, then the stroke with more triangles in all its groups.
    std::vector<std::size_t> sharedTotal(strokes.size(), 0);
    for (std::size_t s = 0; s < strokes.size(); ++s)
        for (const auto& entry : strokes[s].touched)
            sharedTotal[s] += entry.second;
    std::vector<std::pair<std::size_t, std::size_t> > losses;
    for (std::size_t k = 0; k < branchGroups.size(); ++k) {
        const std::vector<std::size_t>& touching = touchingStrokes[k];
        if (touching.size() < 2)
            continue;
        std::size_t best = touching.front();
        for (std::size_t s : touching) {
            const auto key = [&](std::size_t t) {
                return std::make_tuple(strokes[t].touched.at(k), strokes[t].wide ? 1 : 0, sharedTotal[t]);
            };
            if (key(s) > key(best))
                best = s;
        }
        for (std::size_t s : touching)
            if (s != best)
                losses.emplace_back(s, k);
    }
    for (const auto& loss : losses)
        strokes[loss.first].touched.erase(loss.second);

    // Lists by stroke, then the untouched groups by their own flag.
    thin.clear();
    wide.clear();
    std::vector<bool> placed(branchGroups.size(), false);
    for (const Stroke& stroke : strokes)
        for (const auto& entry : stroke.touched) {
            const std::size_t k = entry.first;
            wideFlags[k] = stroke.wide;
            placed[k] = true;
            for (TriTopoPolygon* triangle : branchGroups[k])
                (stroke.wide ? wide : thin).push_back(triangle);
        }
    for (std::size_t k = 0; k < branchGroups.size(); ++k)
        if (!placed[k])
            for (TriTopoPolygon* triangle : branchGroups[k])
                (wideFlags[k] ? wide : thin).push_back(triangle);
    cacMergeNodeInThreeTriTopoPolygons(junctionGroups, thin, wide, neighbours, wideFlags);

    // Wide strokes: thin strokes whose own triangles are wide first, then
    // wide strokes mostly on the wide side.
    SerialMarks wideSet(*m_order);
    wideSet.insertAll(wide);
    std::set<int> wideNames;
    for (const Stroke& stroke : strokes)
        if (!stroke.wide && !stroke.triangles.empty() && !passesThinTest(stroke.triangles)) {
            wideSet.insertAll(stroke.triangles);
            wideNames.insert(stroke.nameId);
        }
    for (const Stroke& stroke : strokes) {
        if (!stroke.wide || stroke.triangles.empty())
            continue;
        std::size_t inWide = 0;
        for (TriTopoPolygon* triangle : stroke.triangles)
            if (wideSet.contains(triangle))
                ++inWide;
        if (static_cast<double>(inWide) > kWideStrokeShare * static_cast<double>(stroke.triangles.size())) {
            wideSet.insertAll(stroke.triangles);
            wideNames.insert(stroke.nameId);
        }
    }
    if ((m_processMode & kPreWideMode) != 0 && !m_preWideNameIDs.empty())
        for (const Stroke& stroke : strokes)
            if (wideNames.count(stroke.nameId) == 0 && m_preWideNameIDs.count(stroke.nameId) != 0)
                wideSet.insertAll(stroke.triangles);
    m_wideStrokeNameIDs.clear();
    for (int name : wideNames)
        m_wideStrokeNameIDs.push_back(name);

    // The inside triangles come in serial order: each side keeps it.
    const auto splitBySet = [&](const SerialMarks& set, TriangleList& inside, TriangleList& outside) {
        set.split(all, inside, outside);
    };
    if (wideSet.size() != wide.size())
        splitBySet(wideSet, wide, thin);

    // Small thin groups between wide triangles join them.
    TriangleGroupList thinGroups;
    groupTriangles(thin, thinGroups);
    for (const TriangleGroup& group : thinGroups)
        if (group.size() <= kSmallGroupSize && countOutsideNeighboursIn(group, wideSet) > 1)
            wideSet.insertAll(group);

    // A junction triangle on the wide side needs two wide neighbours.
    for (TriTopoPolygon* triangle : m_crossTriangles) {
        if (!wideSet.contains(triangle))
            continue;
        std::size_t wideNeighbours = 0;
        for (unsigned long long i = 0; i < triangle->getNeighborPolygonSize(); ++i) {
            TriTopoPolygon* neighbour = triangle->getNeighborPolygon(i);
            if (isInside(neighbour) && wideSet.contains(neighbour))
                ++wideNeighbours;
        }
        if (wideNeighbours < 2)
            wideSet.erase(triangle);
    }
    splitBySet(wideSet, wide, thin);

    // Small wide groups between thin triangles join them.
    SerialMarks thinSet(*m_order);
    thinSet.insertAll(thin);
    TriangleGroupList wideGroups;
    groupTriangles(wide, wideGroups);
    for (const TriangleGroup& group : wideGroups)
        if (group.size() <= kSmallGroupSize && countOutsideNeighboursIn(group, thinSet) > 1)
            thinSet.insertAll(group);
    if (thinSet.size() != thin.size())
        splitBySet(thinSet, thin, wide);
    return true;
}

} // namespace CartoKernel
} // namespace Vel
