#ifndef VEL_REFINEKERNEL_TESTS_EDITTESTSUPPORT_H
#define VEL_REFINEKERNEL_TESTS_EDITTESTSUPPORT_H

// Completing an edit in the tests: the record is passed to the topology's
// post-processing, then the verifiers judge the result and, where asked,
// the record is checked against what the topology held before the edit.

#include "../TopologyVerify/VerifyTestSupport.h"

#include <RefineKernel/TopologyVerify/TopologyCheck.h>

#include <Algorithm/topology/TopoUpdateInfo.h>

#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <map>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace TestSupport {

// Post-processes the record, then checks that the topology is consistent
// and refers to nothing the record removed (the record's pointers are
// compared only, never followed).
inline testing::AssertionResult completeEdit(Algorithm::Topology& topology, Algorithm::TopoUpdateInfo& info)
{
    Algorithm::TopoUpdateInfo listed(info);
    topology.updateArcPostProcess(info);
    TopologyCheck check;
    check.setTopology(&topology);
    check.setOutPutInfoFlag(true);
    if (!check.getTopoCheckResult())
        return testing::AssertionFailure() << "inconsistent topology: " << check.getDiagnostics();
    if (!check.getInfoCheckResult(listed))
        return testing::AssertionFailure() << "the topology still refers to a removed entity";
    return testing::AssertionSuccess();
}

// The arcs and faces a topology holds, by creation serial (sorted): taken
// before an edit, so that nothing is read of an entity the edit may delete.
typedef std::vector<std::uint64_t> Serials;
struct HeldEntities {
    Serials arcs;
    Serials faces;
};

template <class List>
Serials serialsOf(const List& list)
{
    Serials serials;
    serials.reserve(list.size());
    for (const auto* entity : list)
        if (entity != nullptr)
            serials.push_back(entity->getSerial());
    std::sort(serials.begin(), serials.end());
    serials.erase(std::unique(serials.begin(), serials.end()), serials.end());
    return serials;
}

inline HeldEntities heldEntities(Algorithm::Topology& topology)
{
    return HeldEntities{serialsOf(topology.getTopoArcs()), serialsOf(topology.getNetPolygons())};
}

// Whether the listed changes turn what was held into what is held: the new
// entities and those held before that are not listed as removed are exactly
// those held now, and none is listed both ways.
inline testing::AssertionResult listedChangesAccount(const char* what, const Serials& before, const Serials& added,
                                                     const Serials& removed, const Serials& now)
{
    Serials both;
    std::set_intersection(added.begin(), added.end(), removed.begin(), removed.end(), std::back_inserter(both));
    Serials kept;
    std::set_difference(before.begin(), before.end(), removed.begin(), removed.end(), std::back_inserter(kept));
    Serials expected;
    std::set_union(kept.begin(), kept.end(), added.begin(), added.end(), std::back_inserter(expected));
    Serials unlisted;
    std::set_difference(now.begin(), now.end(), expected.begin(), expected.end(), std::back_inserter(unlisted));
    Serials lost;
    std::set_difference(expected.begin(), expected.end(), now.begin(), now.end(), std::back_inserter(lost));
    if (both.empty() && unlisted.empty() && lost.empty())
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << what << ": " << both.size() << " listed as new and removed, "
                                       << unlisted.size() << " held but neither held before nor listed as new, "
                                       << lost.size() << " expected but not held";
}

// completeEdit, and then whether the record accounts for every arc and face
// the edit took out or made (see listedChangesAccount). The record is read
// before its post-processing, while what it removed is still allocated.
inline testing::AssertionResult completeAccountedEdit(Algorithm::Topology& topology, Algorithm::TopoUpdateInfo& info,
                                                      const HeldEntities& before)
{
    const Serials addedArcs = serialsOf(*info.addedArcs);
    const Serials removedArcs = serialsOf(*info.removedArcs);
    const Serials addedFaces = serialsOf(*info.addedNetPolygons);
    const Serials removedFaces = serialsOf(*info.removedNetPolygons);
    testing::AssertionResult complete = completeEdit(topology, info);
    if (!complete)
        return complete;
    const HeldEntities now = heldEntities(topology);
    testing::AssertionResult arcs = listedChangesAccount("arcs", before.arcs, addedArcs, removedArcs, now.arcs);
    if (!arcs)
        return arcs;
    return listedChangesAccount("faces", before.faces, addedFaces, removedFaces, now.faces);
}

// The arcs of the topology lying entirely within the envelope.
inline std::size_t arcsWithin(Algorithm::Topology& topology, const Geometries::Envelope& envelope)
{
    std::size_t count = 0;
    for (Algorithm::TopoArc* arc : topology.searchTopoArcs(envelope)) {
        const Geometries::Envelope e = arc->getEnvelope();
        if (e.getMinX() >= envelope.getMinX() && e.getMaxX() <= envelope.getMaxX() &&
            e.getMinY() >= envelope.getMinY() && e.getMaxY() <= envelope.getMaxY())
            ++count;
    }
    return count;
}

// Whether two consecutive vertices of the arc's line are equal.
inline bool hasDoubledVertex(const Algorithm::TopoArc* arc)
{
    const Geometries::LineString* line = arc->getLineString();
    for (std::uint64_t i = 0; i + 1 < line->getPointsCount(); ++i)
        if (line->getPoint(i) == line->getPoint(i + 1))
            return true;
    return false;
}

// The topology as shapes, independent of entity identity and list order:
// for every arc its vertices, its feature and the arcs' vertices of the face
// on either side, sorted; and the numbers of nodes, faces and islands.
struct TopologyShape {
    typedef std::vector<double> Line;
    typedef std::vector<Line> Outline;
    struct Arc {
        Line line;
        int id, layerId, nameId;
        std::uint64_t attribute;
        std::vector<int> commonFIDs;
        Outline left, right;
        bool operator<(const Arc& o) const { return line < o.line; }
        bool operator==(const Arc& o) const
        {
            return line == o.line && id == o.id && layerId == o.layerId && nameId == o.nameId &&
                attribute == o.attribute && commonFIDs == o.commonFIDs && left == o.left && right == o.right;
        }
    };
    std::vector<Arc> arcs;
    std::size_t nodes = 0, faces = 0, islands = 0;
    bool operator==(const TopologyShape& o) const
    {
        return arcs == o.arcs && nodes == o.nodes && faces == o.faces && islands == o.islands;
    }
};

inline TopologyShape::Line lineOf(const Algorithm::TopoArc* arc)
{
    TopologyShape::Line line;
    for (std::size_t i = 0; i < arc->getPointsCount(); ++i) {
        line.push_back(arc->getPoint(i).getX());
        line.push_back(arc->getPoint(i).getY());
    }
    return line;
}

inline TopologyShape shapeOf(Algorithm::Topology& topology)
{
    std::map<const Algorithm::NetPolygon*, TopologyShape::Outline> outlines;
    auto outline = [&outlines](const Algorithm::NetPolygon* face) {
        if (face == nullptr)
            return TopologyShape::Outline();
        auto found = outlines.find(face);
        if (found == outlines.end()) {
            TopologyShape::Outline arcs;
            for (const Algorithm::TopoArc* arc : face->getTopoArcs())
                arcs.push_back(lineOf(arc));
            std::sort(arcs.begin(), arcs.end());
            found = outlines.emplace(face, std::move(arcs)).first;
        }
        return found->second;
    };
    TopologyShape shape;
    for (const Algorithm::TopoArc* arc : topology.getTopoArcs())
        shape.arcs.push_back(TopologyShape::Arc{lineOf(arc), arc->getID(), arc->getLayerID(), arc->getNameID(),
                                                arc->getAttribute(), toVector(arc->getCommonFIDs()),
                                                outline(arc->getLeftPolygon()), outline(arc->getRightPolygon())});
    std::sort(shape.arcs.begin(), shape.arcs.end());
    shape.nodes = topology.getTopoNodesSize();
    shape.faces = topology.getNetPolygonsSize();
    shape.islands = topology.getIslandPolygonsSize();
    return shape;
}

// The lines of the arcs, sorted.
inline std::vector<TopologyShape::Line> linesOf(const Algorithm::AlgorithmVectorT<Algorithm::TopoArc*>& arcs)
{
    std::vector<TopologyShape::Line> lines;
    for (const Algorithm::TopoArc* arc : arcs)
        lines.push_back(lineOf(arc));
    std::sort(lines.begin(), lines.end());
    return lines;
}

// The lines of those arcs that are among the given ones (the arcs a
// topology held before an edit), sorted: the arcs an edit took out of the
// topology, leaving out arcs it made and took out again.
inline std::vector<TopologyShape::Line> linesAmong(const Algorithm::AlgorithmVectorT<Algorithm::TopoArc*>& arcs,
                                                   const Algorithm::AlgorithmVectorT<Algorithm::TopoArc*>& among)
{
    std::vector<const Algorithm::TopoArc*> held(among.begin(), among.end());
    std::sort(held.begin(), held.end());
    std::vector<TopologyShape::Line> lines;
    for (const Algorithm::TopoArc* arc : arcs)
        if (std::binary_search(held.begin(), held.end(), arc))
            lines.push_back(lineOf(arc));
    std::sort(lines.begin(), lines.end());
    return lines;
}

} // namespace TestSupport
} // namespace RefineKernel
} // namespace Vel

#endif
