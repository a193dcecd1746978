// The small-shape processor's pass over small triangular faces by the
// number of names their arcs carry, and its searches and tests.

#include <RefineKernel/RoadShape/RoadSmallShapeProcessor.h>

#include "../RoadShapeDetail.h"
#include "../StrokeEndFamily.h"

#include <RefineKernel/TopologyFilter/TopologyArcFilter.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>

#include <cstddef>
#include <iterator>
#include <unordered_set>

namespace Vel {
namespace RefineKernel {

using Algorithm::AlgorithmVectorT;
using Algorithm::NetPolygon;
using Algorithm::TopoArc;
using Algorithm::TopoNode;

namespace {

// The three arcs of a triangular face, none null; false for another face.
bool triangleArcs(const NetPolygon* face, TopoArc* (&out)[3])
{
    if (face == nullptr)
        return false;
    const AlgorithmVectorT<TopoArc*>& arcs = face->getTopoArcs();
    if (arcs.size() != 3)
        return false;
    for (std::size_t i = 0; i < 3; ++i) {
        // The slots are filled while the entries are checked, so a false return can leave the
        // first one or two already written. Callers may read them only after true.
        if (arcs[i] == nullptr)
            return false;
        out[i] = arcs[i];
    }
    return true;
}

bool anyInRemoval(TopoArc* const (&arcs)[3], const RoadArcSet& removal)
{
    // One chosen arc is enough. Faces that share an arc with an earlier choice are left alone for
    // the rest of the pass, because their outline is about to change.
    for (TopoArc* arc : arcs)
        if (removal.count(arc) != 0)
            return true;
    return false;
}

// The faces of area up to the limit and at most greatest arcs (0: any),
// kept by how many names their arcs carry against how many arcs they have.
bool searchFacesByNameCount(Algorithm::Topology* topology, double areaLimit, std::uint64_t greatest,
                            bool fewerNames, AlgorithmVectorT<NetPolygon*>& polygons, std::vector<RoadNameSet>& names)
{
    // True means the search ran, even when no face matched, so callers must cope with empty lists.
    if (topology == nullptr || areaLimit == 0.0)
        return false;
    for (NetPolygon* face : topology->getNetPolygons()) {
        if (face == nullptr)
            continue;
        std::size_t count = 0;
        RoadNameSet found;
        for (const TopoArc* arc : face->getTopoArcs()) {
            if (arc == nullptr)
                continue;
            ++count;
            // Unnamed arcs carry the name -1, which counts as one name however many of them the
            // face has.
            found.insert(arc->getNameID());
        }
        // The bound is only an upper one: with 3, a face of two arcs under one name is still kept,
        // and triangleArcs turns it down later.
        if (greatest != 0 && count > greatest)
            continue;
        if (Algorithm::GeometryAlgorithm::cacGeometryArea(face->getPolygon()) > areaLimit)
            continue;
        // Arcs named 7, 7, 9 give two names against three arcs and match the search for fewer
        // names; 7, 8, 9 give three against three and match the other one. A face without live
        // arcs, 0 against 0, matches only the latter.
        if (fewerNames ? found.size() < count : found.size() == count) {
            // Both lists grow together, so names[i] always belongs to polygons[i]; process2 pairs
            // them by index.
            polygons.push_back(face);
            names.push_back(found);
        }
    }
    return true;
}

} // namespace

bool RoadSmallShapeProcessor::process2()
{
    if (m_topology == nullptr || m_smallNetPolygonArea == 0.0)
        return false;
    // The length cache is taken as the pass before left it; the index is
    // filled afresh.
    refillArcFilterByNameID();
    AlgorithmVectorT<NetPolygon*> candidates;
    std::vector<RoadNameSet> names;
    if (!searchNetPolygonOfNameLessArc(candidates, names, 3))
        return true;
    RoadArcSet removal;
    // Choices are only gathered here and the topology stays as it was, so the collected face
    // pointers hold through the loop. Candidates come in the topology's face order, and an earlier
    // face's choice shuts out its neighbours.
    for (std::size_t i = 0; i < candidates.size(); ++i)
        if (candidates[i] != nullptr)
            processNameLessArcCount3(candidates[i], names[i], removal);
    removeWithNameRepair(removal);
    return true;
}

bool RoadSmallShapeProcessor::searchNetPolygonOfNameLessArc(AlgorithmVectorT<NetPolygon*>& polygons,
                                                            std::vector<RoadNameSet>& names,
                                                            std::uint64_t greatest) const
{
    return searchFacesByNameCount(m_topology, m_smallNetPolygonArea, greatest, true, polygons, names);
}

bool RoadSmallShapeProcessor::searchNetPolygonOfNameEqualArc(AlgorithmVectorT<NetPolygon*>& polygons,
                                                             std::vector<RoadNameSet>& names,
                                                             std::uint64_t greatest) const
{
    return searchFacesByNameCount(m_topology, m_smallNetPolygonArea, greatest, false, polygons, names);
}

// Returns true exactly when it has added one arc to the removal set; a false return leaves the set
// unchanged.
bool RoadSmallShapeProcessor::processNameLessArcCount3(NetPolygon* polygon, const RoadNameSet& names,
                                                       RoadArcSet& removal) const
{
    TopoArc* arcs[3];
    // The order of the tests matters: anyInRemoval reads the array that triangleArcs has just
    // filled.
    if (names.empty() || names.size() >= 3 || !triangleArcs(polygon, arcs) || anyInRemoval(arcs, removal))
        return false;
    if (names.size() == 1) {
        // The shortest line; the first of equals.
        TopoArc* shortest = arcs[0];
        for (TopoArc* arc : arcs)
            if (RoadShapeDetail::lineLength(arc) < RoadShapeDetail::lineLength(shortest))
                shortest = arc;
        removal.insert(shortest);
        return true;
    }
    StrokeEndFamily::ArcsByName byName;
    strokeEndFamily().classifyTopoArcs(polygon->getTopoArcs(), byName);
    // The std::next below needs a second entry to land on.
    if (byName.size() != 2)
        return false;
    const std::vector<TopoArc*>& first = byName.begin()->second;
    const std::vector<TopoArc*>& second = std::next(byName.begin())->second;
    // Three arcs under two names split into one and two. With name 4 on arc a and name 9 on arcs b
    // and c, the second group has two arcs, so a is the single and b, c are the pair.
    const bool secondSingle = second.size() == 1;
    TopoArc* single = secondSingle ? second.front() : first.front();
    const std::vector<TopoArc*>& pair = secondSingle ? first : second;
    if (pair.size() == 2 && isExtendArcCount3(pair[0], pair[1])) {
        // The pair's road runs on through the triangle: the odd arc goes.
        removal.insert(single);
    } else if (pair.size() == 2) {
        // The pair's road stops at the triangle, so its longer arc goes: of 30 and 20, the 30.
        // With equal lengths pair[1] goes.
        const bool firstLonger = RoadShapeDetail::lineLength(pair[0]) > RoadShapeDetail::lineLength(pair[1]);
        removal.insert(firstLonger ? pair[0] : pair[1]);
    } else {
        return false;
    }
    return true;
}

// Reads the arc index, so refillArcFilterByNameID must have run on the present topology first.
bool RoadSmallShapeProcessor::isExtendArcCount3(TopoArc* a, TopoArc* b) const
{
    if (a == nullptr || b == nullptr)
        return false;
    TopoNode* shared = nullptr;
    // The first end of a that b also has is kept; when the arcs meet at both ends, that is a's
    // start node.
    for (TopoNode* end : {a->getStartNode(), a->getEndNode()})
        if (shared == nullptr && end != nullptr && (end == b->getStartNode() || end == b->getEndNode()))
            shared = end;
    if (shared == nullptr)
        return false;
    AlgorithmVectorT<TopoArc*> found;
    m_arcFilter->searchTopoArcs(a->getNameID(), a->getLayerID(), found);
    std::unordered_set<const TopoArc*> road(found.begin(), found.end());
    // The pair itself has to leave the set: each far node has one of the two arcs among its spokes
    // and would otherwise always count as reached. Null goes too, so that a null spoke cannot
    // match.
    road.erase(a);
    road.erase(b);
    road.erase(nullptr);
    if (road.empty())
        return false;
    const auto reached = [&road](const TopoNode* node) {
        if (node == nullptr)
            return false;
        for (const TopoArc* spoke : node->getArcSpokes())
            if (road.count(spoke) != 0)
                return true;
        return false;
    };
    // The road must go on at both far ends. If it continues at one only, the answer is false and
    // the caller removes the longer arc of the pair instead of the odd one.
    return reached(RoadShapeDetail::farNode(a, shared)) && reached(RoadShapeDetail::farNode(b, shared));
}

bool RoadSmallShapeProcessor::processNameEqualArcCount3(NetPolygon* polygon, const RoadNameSet& names,
                                                        const RoadArcSet& removal) const
{
    TopoArc* arcs[3];
    return names.size() == 3 && triangleArcs(polygon, arcs) && !anyInRemoval(arcs, removal);
}

bool RoadSmallShapeProcessor::removeStrokeNoDangle(const AlgorithmVectorT<TopoArc*>&, RoadArcSet&) const
{
    return true;
}

} // namespace RefineKernel
} // namespace Vel
