// The stroke driver: closed arcs, chains without junctions, the seeding
// passes over the ranked arcs, stroke numbering and stroke geometries.

#include <RefineKernel/RoadNetwork/RoadNetworkProcessor.h>

#include <RefineKernel/RoadNetwork/RoadLinkRoutines.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyEntityBuild.h>
#include <Algorithm/topology/TopologyStandardize.h>
#include <Geometries/Geometry.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>

#include <algorithm>
#include <utility>

namespace Vel {
namespace RefineKernel {

using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Algorithm::Topology;

namespace {

// Builds strokes, which are lists of arcs that belong together, and hands them out as arc lists or
// geometries. process numbers the arcs, lets cacIslandArc split off closed arcs, and then either
// takes the remaining chains directly or ranks the arcs and grows strokes from them in that order.
// The used marks are shared by these steps and keep an arc from seeding a second stroke. Names are
// written once the strokes are complete, and the linking steps follow. The result methods read the
// lists that process has filled.
RoadNetworkProcessor::Stroke oneArc(TopoArc* arc)
{
    RoadNetworkProcessor::Stroke stroke;
    stroke.push_back(arc);
    return stroke;
}

} // namespace

RoadNetworkProcessor::RoadNetworkProcessor() = default;

RoadNetworkProcessor::~RoadNetworkProcessor() { reset(); }

// The caller owns the processor and gives it back through destroy.
RoadNetworkProcessor* RoadNetworkProcessor::create() { return new RoadNetworkProcessor(); }

// Takes the pointer by reference and clears it, so a second call with the same variable does
// nothing.
void RoadNetworkProcessor::destroy(RoadNetworkProcessor*& processor)
{
    delete processor;
    processor = nullptr;
}

// process does not call this itself, so a second run on the same object needs it first, or the new
// strokes join the old ones. The per-layer link modes go too and have to be set again, while the
// topology and the tolerances stay.
void RoadNetworkProcessor::reset()
{
    m_usedArcs.clear();
    m_strokes.clear();
    m_mainRoadStrokes.clear();
    m_multiArcStrokes.clear();
    m_singleArcStrokes.clear();
    m_layerLinkModes.clear();
    m_mainRoadNodes.clear();
    m_mainRoadNodeSet.clear();
    m_strokeResultCounter = 0;
    m_maxAttributeID = 0;
    m_ranking.clear();
    m_arcOrder.clear();
}

// Maps an arc to its position in the topology. These positions break ties in the sorts, so that
// results do not hang on pointer values.
void RoadNetworkProcessor::buildArcOrder()
{
    m_arcOrder.clear();
    const Algorithm::AlgorithmVectorT<TopoArc*>& arcs = m_topology->getTopoArcs();
    m_arcOrder.reserve(arcs.size());
    for (std::size_t i = 0; i < arcs.size(); ++i)
        m_arcOrder.emplace(arcs[i], i);
}

// An unknown arc gets the position after the last one and so sorts behind the known arcs.
std::size_t RoadNetworkProcessor::orderOf(const TopoArc* arc) const
{
    const auto found = m_arcOrder.find(arc);
    return found == m_arcOrder.end() ? m_arcOrder.size() : found->second;
}

// A layer's own mode counts just for arcs without common FIDs; other arcs, and layers without an
// entry, use the general mode.
unsigned char RoadNetworkProcessor::linkModeOf(const TopoArc* arc) const
{
    if (arc->getCommonFIDs().empty()) {
        const auto found = m_layerLinkModes.find(arc->getLayerID());
        if (found != m_layerLinkModes.end())
            return found->second;
    }
    return m_linkMode;
}

// Fails only when no topology is set. A network without a junction returns early and skips ranking
// and both linking steps.
bool RoadNetworkProcessor::process(bool setNameIDs)
{
    m_error.clear();
    if (m_topology == nullptr) {
        m_error = "road network processor: no line topology is set";
        return false;
    }
    buildArcOrder();
    m_usedArcs.reserve(m_arcOrder.size());
    Stroke candidates;
    int chainEnds = 0;
    const bool junction = cacIslandArc(candidates, chainEnds);
    if (!junction) {
        // An open chain has two ends, so three or more ends mean several chains, each to be grown
        // on its own.
        if (chainEnds < 3) {
            // One chain: its arcs in the topology's order.
            if (!candidates.empty()) {
                for (TopoArc* arc : candidates)
                    markUsed(arc);
                m_strokes.push_back(candidates);
            }
        } else {
            for (TopoArc* arc : candidates) {
                if (isUsed(arc))
                    continue;
                Stroke stroke;
                growStroke(arc, stroke);
                m_strokes.push_back(std::move(stroke));
            }
        }
        if (setNameIDs)
            setNameIDTopology();
        m_arcOrder.clear();
        return true;
    }

    {
        // This object lives to the end of the block and so spans ranking, seeding, naming and
        // linking.
        SimplifiedArcLines simplified(m_simplifyEpsilon);
        for (TopoArc* arc : m_topology->getTopoArcs())
            simplified.add(arc);
        // sortArc appends, so records of an earlier run must go first.
        m_ranking.clear();
        sortArc(candidates, m_ranking);
        if (m_linkMode != 0) {
            seedStrokes(m_ranking, m_ranking.size(), false);
        } else {
            std::size_t leading = 0;
            // Counts the arcs ahead of the first one without a main-road node: yes, yes, no, yes
            // gives 2.
            while (leading < m_ranking.size() && !m_ranking[leading].noMainRoadNode)
                ++leading;
            seedStrokes(m_ranking, leading, false);
            // Copied before the second pass adds to m_strokes. The copy also holds the closed arcs
            // that cacIslandArc put there.
            m_mainRoadStrokes = m_strokes;
            // The second pass goes by weight. Arcs already in a stroke are still in the list, but
            // seedStrokes skips them.
            std::sort(m_ranking.begin(), m_ranking.end(), [](const ArcRank& a, const ArcRank& b) {
                if (a.weight != b.weight)
                    return a.weight > b.weight;
                return a.order < b.order;
            });
            seedStrokes(m_ranking, m_ranking.size(), true);
        }
        // Names come before linking, because the links are worked out from the name ids on the
        // arcs.
        if (setNameIDs)
            setNameIDTopology();
        // Both steps get the same set, so what the jog step records is there for the gap step. A
        // tolerance of zero or less turns its step off.
        Algorithm::TopoSerialSet<TopoNode> linkedNodes;
        if (m_linkStrokeEpsilon > 0.0)
            linkAcrossJogs(linkedNodes);
        if (m_linkStrokeDistanceEpsilon > 0.0)
            dealTNodeLink(m_linkStrokeDistanceEpsilon, linkedNodes);
    }
    m_arcOrder.clear();
    return true;
}

// Makes each closed arc a stroke of its own, counts chain ends and collects the remaining arcs.
// Returns true if some node has more than two spokes.
bool RoadNetworkProcessor::cacIslandArc(Stroke& candidates, int& chainEnds)
{
    // A topology of one arc goes through the same steps: its open arc has
    // two chain ends and becomes a one-arc stroke, its closed arc is an
    // island.
    bool junction = false;
    for (TopoNode* node : m_topology->getTopoNodes()) {
        if (node == nullptr)
            continue;
        const std::size_t spokes = node->getArcSpokeSize();
        if (spokes == 1) {
            TopoArc* arc = node->getSpoke(0);
            if (arc != nullptr && arc->getStartNode() == arc->getEndNode()) {
                markUsed(arc);
                m_strokes.push_back(oneArc(arc));
            } else {
                ++chainEnds;
            }
            continue;
        }
        for (TopoArc* arc : node->getArcSpokes()) {
            if (arc == nullptr || arc->getStartNode() != arc->getEndNode())
                continue;
            markUsed(arc);
            m_strokes.push_back(oneArc(arc));
            // With two spokes, the other arc stops at the loop, so its chain ends here. A stem
            // with a loop at its tip thus has two ends: the free one and this one.
            if (spokes == 2)
                ++chainEnds;
        }
        if (spokes > 2)
            junction = true;
    }
    // Collected after the node loop, when the closed arcs are marked and drop out.
    candidates.clear();
    for (TopoArc* arc : m_topology->getTopoArcs())
        if (arc != nullptr && !isUsed(arc))
            candidates.push_back(arc);
    return junction;
}

// Empties the given stroke, then extends it from the seed's start node and after that from its end
// node.
void RoadNetworkProcessor::growStroke(TopoArc* seed, Stroke& stroke)
{
    stroke.clear();
    stroke.push_back(seed);
    // The seed counts as used while its own stroke grows, so a walk that
    // comes back to the seed's node cannot list it a second time.
    markUsed(seed);
    cacMainRoadStroke(seed, seed->getStartNode(), stroke);
    cacMainRoadStroke(seed, seed->getEndNode(), stroke);
}

// Grows a stroke from each free arc among the first count records. Arcs taken since the ranking
// are skipped, so the records may be stale in that respect.
void RoadNetworkProcessor::seedStrokes(const std::vector<ArcRank>& ranked, std::size_t count, bool sortBySize)
{
    for (std::size_t i = 0; i < count && i < ranked.size(); ++i) {
        TopoArc* arc = ranked[i].arc;
        if (arc == nullptr || isUsed(arc))
            continue;
        Stroke stroke;
        growStroke(arc, stroke);
        if (sortBySize) {
            if (stroke.size() == 1)
                m_singleArcStrokes.push_back(stroke);
            else
                m_multiArcStrokes.push_back(stroke);
        }
        // Moved last, because the size lists above copy from it.
        m_strokes.push_back(std::move(stroke));
    }
}

// The name id is the stroke's position in m_strokes. An arc of layer 3 in strokes 5 and 9 ends
// with name id 9 and the list 3, 5, 3, 9; an arc in one stroke has two entries and loses them
// below. This count relies on the lists being empty beforehand.
void RoadNetworkProcessor::setNameIDTopology()
{
    for (std::size_t i = 0; i < m_strokes.size(); ++i) {
        const int index = static_cast<int>(i);
        for (TopoArc* arc : m_strokes[i]) {
            if (arc == nullptr)
                continue;
            arc->setNameID(index);
            arc->getSharedNameIDs().push_back(arc->getLayerID());
            arc->getSharedNameIDs().push_back(index);
        }
    }
    // Only arcs that lie in several strokes keep their pairs.
    for (TopoArc* arc : m_topology->getTopoArcs())
        if (arc != nullptr && arc->getSharedNameIDs().size() == 2)
            arc->getSharedNameIDs().clear();
}

// Appends to the caller's list. The strokes are copied, but they point to the same arcs as the
// topology.
void RoadNetworkProcessor::getStrokeResult(StrokeList& strokes) const
{
    strokes.insert(strokes.end(), m_strokes.begin(), m_strokes.end());
}

void RoadNetworkProcessor::getStrokeResult(Geometries::GeoVectorT<Geometries::Geometry*>& out)
{
    cacStrokeResult(m_strokes, out);
}

// This list is filled in link mode 0 on a network with a junction; otherwise nothing is added.
void RoadNetworkProcessor::getStrokeResult1(Geometries::GeoVectorT<Geometries::Geometry*>& out)
{
    cacStrokeResult(m_mainRoadStrokes, out);
}

// Holds strokes of the second, weight-ordered pass alone; main-road strokes are not among them.
void RoadNetworkProcessor::getStrokeResult2(Geometries::GeoVectorT<Geometries::Geometry*>& out)
{
    cacStrokeResult(m_multiArcStrokes, out);
}

void RoadNetworkProcessor::getStrokeResult3(Geometries::GeoVectorT<Geometries::Geometry*>& out)
{
    cacStrokeResult(m_singleArcStrokes, out);
}

// Appends clones, so the output does not depend on the topology's lines. Nothing here frees them.
void RoadNetworkProcessor::cacStrokeResult(const StrokeList& strokes,
                                           Geometries::GeoVectorT<Geometries::Geometry*>& out)
{
    for (const Stroke& stroke : strokes) {
        if (stroke.empty())
            continue;
        if (stroke.size() == 1) {
            // A lone arc needs no merging, and it does not use up a number of the counter.
            if (stroke[0] != nullptr && stroke[0]->getLineString() != nullptr)
                out.push_back(stroke[0]->getLineString()->clone());
            continue;
        }
        // The work is done on a copy, which keeps the numbers set below off the arcs of the
        // network.
        Topology* copy = Algorithm::TopologyStandardize::clone(stroke, false);
        if (copy == nullptr)
            continue;
        for (TopoArc* arc : copy->getTopoArcs())
            if (arc != nullptr)
                arc->setNameID(m_strokeResultCounter);
        Algorithm::TopologyEntityBuild builder;
        builder.reset();
        builder.setTopology(copy);
        builder.setPolyEntity(false);
        builder.buildEntity();
        // Cloned before the builder is reset and the copy destroyed, since the entity comes from
        // both.
        if (builder.getEntity() != nullptr)
            out.push_back(builder.getEntity()->clone());
        builder.reset();
        Topology::destroyTopology(copy);
        // The counter runs on over later calls until reset, so numbers do not repeat between
        // result lists.
        ++m_strokeResultCounter;
    }
}

} // namespace RefineKernel
} // namespace Vel
