// Repair of prolongations: the small faces that arcs made from
// prolongations close are opened again by deleting the longest group of
// such arcs round them.

#include <RefineKernel/DoubleLine/DoubleLineRecognize.h>
#include <RefineKernel/RoadShape/RoadShapeMeasures.h>

#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/TopoUpdateInfo.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/LineString.h>

#include <algorithm>

namespace Vel {
namespace RefineKernel {

using Algorithm::NetPolygon;
using Algorithm::TopoArc;

namespace {

// A face waiting for repair. The pointer does not own the face. The area is stored at listing
// time, so the order of the list cannot shift while the network changes under it.
struct RepairCandidate {
    NetPolygon* face;
    double area;
};

// Ascending by area, equal areas by face serial: the list is taken from its
// end, the largest face first.
bool repairCandidateBefore(const RepairCandidate& a, const RepairCandidate& b)
{
    if (a.area != b.area)
        return a.area < b.area;
    return a.face->getSerial() < b.face->getSerial();
}

// Counts arcs, not strokes: two arcs of one prolongation count as two. The caller uses it as a
// quick filter before the groups are formed.
std::uint64_t countOfAttribute(const NetPolygon* face, std::uint64_t attribute)
{
    std::uint64_t count = 0;
    for (const TopoArc* arc : face->getTopoArcs())
        if (arc != nullptr && arc->getAttribute() == attribute)
            ++count;
    return count;
}

struct ExtensionGroup {
    DoubleLineRecognize::ArcList arcs;
    double length = 0.0;
};

} // namespace

// Takes the largest listed face, groups its arcs of this attribute by stroke, deletes the longest
// group and feeds the faces this makes back into the list. Returns true when at least one group
// was deleted.
bool DoubleLineRecognize::repairExtendArc(double maxArea, std::uint64_t minCount, std::uint64_t attribute)
{
    if (m_topology == nullptr)
        return false;
    std::vector<RepairCandidate> candidates;
    for (NetPolygon* face : m_topology->getNetPolygons()) {
        if (face == nullptr)
            continue;
        const double area = face->getAera();
        if (area <= maxArea && countOfAttribute(face, attribute) >= minCount)
            candidates.push_back({face, area});
    }
    if (candidates.empty())
        return false;
    std::sort(candidates.begin(), candidates.end(), repairCandidateBefore);

    // One removal at a time: the lists are closed up once, at the end, not
    // after every removal.
    const Algorithm::Topology::ListEditScope listEdit(m_topology);
    bool deleted = false;
    while (!candidates.empty()) {
        NetPolygon* face = candidates.back().face;
        candidates.pop_back();
        // Removals since the listing may have changed the arcs round the face, and faces added
        // below are listed by area alone, so the count is taken here.
        if (face == nullptr || countOfAttribute(face, attribute) < minCount)
            continue;

        ArcSet reached;
        std::vector<ExtensionGroup> groups;
        for (TopoArc* e : face->getTopoArcs()) {
            if (e == nullptr || !reached.insert(e).second || e->getAttribute() != attribute)
                continue;
            RoadArcSet stroke;
            collectStrokeArcs(e, e->getStartNode(), e->getEndNode(), stroke);
            ExtensionGroup group;
            for (TopoArc* arc : stroke) {
                // Marks the whole stroke, so that another arc of the face on the same stroke does
                // not open a second group.
                reached.insert(arc);
                if (arc->getAttribute() != attribute)
                    continue;
                group.arcs.push_back(arc);
                if (arc->getLineString() != nullptr)
                    group.length += arc->getLineString()->getLength();
            }
            if (!group.arcs.empty())
                groups.push_back(std::move(group));
        }
        // Here minCount applies to groups. With minCount 2, a face with three such arcs on one
        // stroke passes the count above but is left alone here.
        if (groups.size() < minCount || groups.empty())
            continue;
        std::stable_sort(groups.begin(), groups.end(),
                         [](const ExtensionGroup& a, const ExtensionGroup& b) { return a.length > b.length; });

        ArcList doomed = groups.front().arcs;
        Algorithm::TopoUpdateInfo info = m_topology->updateRemoveArc(doomed, false);
        deleted = true;
        // The list holds bare pointers, so faces that the removal took away must leave it before
        // the next one is popped.
        if (info.removedNetPolygons != nullptr)
            for (NetPolygon* gone : *info.removedNetPolygons)
                candidates.erase(std::remove_if(candidates.begin(), candidates.end(),
                                                [gone](const RepairCandidate& c) { return c.face == gone; }),
                                 candidates.end());
        if (info.addedNetPolygons != nullptr && !info.addedNetPolygons->empty() &&
            info.addedNetPolygons->front() != nullptr)
            for (NetPolygon* made : *info.addedNetPolygons) {
                if (made == nullptr)
                    continue;
                // Two small faces may merge into one beyond the limit: with maxArea 100, faces of
                // 60 and 50 become one of 110, which is not listed again.
                const RepairCandidate entry{made, made->getAera()};
                if (entry.area > maxArea)
                    continue;
                // Inserting at the lower bound keeps the list ascending, so the back is still the
                // largest face.
                candidates.insert(std::lower_bound(candidates.begin(), candidates.end(), entry, repairCandidateBefore),
                                  entry);
            }
        m_topology->updateArcPostProcess(info);
    }
    return deleted;
}

} // namespace RefineKernel
} // namespace Vel
