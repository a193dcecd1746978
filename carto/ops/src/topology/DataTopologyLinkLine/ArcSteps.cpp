// The arc steps of the line linking: arcs joined through pseudo nodes under
// a matching rule and edited into the topology, and strokes cut into
// straight runs; both written through the arc builder.

#include <CartoOps/topology/DataTopologyLinkLine/DataTopologyLinkLine.h>
#include <CartoOps/topology/DataTopologyLinkLine/LinkChains.h>

#include <OverlayOps/DataSpatialCheck.h>
#include <OverlayOps/TopologyArcBuilder.h>
#include <RefineKernel/RoadNetwork/RoadStrokeBuilding.h>
#include <RefineKernel/TopologyFilter/TopologyArcFilter.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoUpdateInfo.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <StoreCore/LastError.h>

#include <set>
#include <utility>

namespace Vel {
namespace CartoKernel {

using Algorithm::TopoArc;
using Algorithm::Topology;
using StoreCore::LastError;

namespace {

// Arc link mode bits of the matching rule.
constexpr unsigned char kArcStepsSameLayer = 0x1;
constexpr unsigned char kArcStepsSameFeature = 0x2;
constexpr unsigned char kArcStepsSameName = 0x4;

// Strokes continue across junctions, most important first.
constexpr unsigned char kArcStepsStrokeStrategy = 3;

// Looks up the first set's values in the second and stops at the first hit. An empty set on either
// side meets nothing, so the rule bit being tested then refuses the arc.
template <class T>
bool arcStepsMeet(const std::set<T>& a, const std::set<T>& b)
{
    for (const T& value : a)
        if (b.count(value) != 0)
            return true;
    return false;
}

// The common and linked lists are flat runs of pairs, layer first and feature id second. The bound
// k + 1 < size keeps a trailing odd entry from being read as half a pair. An arc of layer 0 with
// the common list {1, 7, 2, 9} gives the layers {0, 1, 2}.
std::set<int> arcStepsLayers(const TopoArc* arc)
{
    std::set<int> layers{arc->getLayerID()};
    for (const Algorithm::AlgorithmVectorT<int>* pairs : {&arc->getCommonFIDs(), &arc->getLinkFIDs()})
        for (std::size_t k = 0; k + 1 < pairs->size(); k += 2)
            layers.insert((*pairs)[k]);
    return layers;
}

// Layer and id are kept together because an id means something only within its layer: feature 7 of
// layer 0 and feature 7 of layer 1 must not count as the same feature.
std::set<std::pair<int, int>> arcStepsFeatures(const TopoArc* arc)
{
    std::set<std::pair<int, int>> features{{arc->getLayerID(), arc->getID()}};
    for (const Algorithm::AlgorithmVectorT<int>* pairs : {&arc->getCommonFIDs(), &arc->getLinkFIDs()})
        for (std::size_t k = 0; k + 1 < pairs->size(); k += 2)
            features.emplace((*pairs)[k], (*pairs)[k + 1]);
    return features;
}

// The shared list is read in steps of two as well, but here the second value of a pair is the one
// compared. The arc's own name id is in the set even when nothing is shared.
std::set<int> arcStepsNames(const TopoArc* arc)
{
    std::set<int> names{arc->getNameID()};
    const Algorithm::AlgorithmVectorT<int>& shared = arc->getSharedNameIDs();
    for (std::size_t k = 0; k + 1 < shared.size(); k += 2)
        names.insert(shared[k + 1]);
    return names;
}

// Every bit set must hold; no bit accepts every continuation.
bool arcStepsMatch(unsigned char mode, const TopoArc* current, const TopoArc* candidate)
{
    // The rule compares two neighbours, not a whole run. Arcs with the layers {0}, {0, 1} and {1}
    // can form one run under the layer bit although the first and last have no layer in common.
    // With mode 5 the pair must share a layer and a name, and the feature test is skipped.
    if ((mode & kArcStepsSameLayer) != 0 && !arcStepsMeet(arcStepsLayers(current), arcStepsLayers(candidate)))
        return false;
    if ((mode & kArcStepsSameFeature) != 0
        && !arcStepsMeet(arcStepsFeatures(current), arcStepsFeatures(candidate)))
        return false;
    if ((mode & kArcStepsSameName) != 0 && !arcStepsMeet(arcStepsNames(current), arcStepsNames(candidate)))
        return false;
    return true;
}

// Cloning the arc's line gives the result the same kind of geometry object before its points are
// replaced. The model must have a line; cutStrokeIntoChains ensures that by dropping arcs without
// one. The caller owns the result.
Geometries::LineString* arcStepsLine(const TopoArc* model, const std::vector<Geometries::Point>& points)
{
    Geometries::LineString* line = model->getLineString()->clone();
    line->getPoints().clear();
    for (const Geometries::Point& point : points)
        line->appendPoint(point);
    return line;
}

} // namespace

// Serves both arc steps. The pseudo node step passes its edited topology and no lists; the stroke
// step passes no topology but two lists that run in parallel, where arc i is the model for line i.
// The lists are used just when both are given.
bool DataTopologyLinkLine::writeLinkedArcs(Topology* topology, const std::vector<TopoArc*>* arcs,
                                           std::vector<Geometries::LineString*>* lines)
{
    OverlayOps::TopologyArcBuilder builder;
    builder.setSourceLayers(m_check->getOriginDataStores());
    builder.setResultLayers(m_outputs);
    if (topology != nullptr)
        builder.setTopology(topology);
    builder.setRestuctEntity(m_restructEntity);
    if (arcs != nullptr && lines != nullptr) {
        Algorithm::AlgorithmVectorT<TopoArc*> processed;
        Geometries::GeoVectorT<Geometries::Geometry*> geometries;
        for (TopoArc* arc : *arcs)
            processed.push_back(arc);
        // The lines must be copied to the builder's vector before the caller's list is emptied.
        // The emptied list is how the caller learns that it no longer has to free them.
        for (Geometries::LineString* line : *lines)
            geometries.push_back(line);
        // The builder answers for the lines from here on.
        lines->clear();
        builder.setProcessedArcs(processed, geometries, true);
    }
    const bool written = builder.restructGeometry();
    // The layers are taken back whether or not the writing succeeded, so m_outputs follows the
    // builder's list in both cases.
    m_outputs = builder.getResultLayers();
    // An error text that is already set is passed on as the reason; the general sentence is used
    // when there is none.
    if (!written)
        return LastError::fail("line linking", LastError::has() ? LastError::text()
                                                                : std::string("the output layers were not written"));
    return true;
}

// Edits the topology and then writes it whole. Runs are gathered first and exchanged for their
// joined arcs after the loop, because the walks follow node spokes that an edit in between would
// change under them.
bool DataTopologyLinkLine::linkLine_Arc_Pseudo()
{
    buildTopology();
    Topology* topology = getTopology();
    if (topology == nullptr)
        return LastError::fail("arc line linking", "no topology has been built");
    // Taken before any edit, so ties between equally long arcs are settled by the order of the
    // unedited list.
    const LinkArcPositions positions = linkArcPositions(*topology);
    const unsigned char mode = m_linkArcMode;
    const LinkAcceptance rule = [mode](const TopoArc* current, const TopoArc* candidate) {
        return arcStepsMatch(mode, current, candidate);
    };
    Algorithm::AlgorithmVectorT<TopoArc*> added;
    Algorithm::AlgorithmVectorT<TopoArc*> removed;
    std::set<const TopoArc*> processed;
    const Algorithm::AlgorithmVectorT<TopoArc*> arcs = topology->getTopoArcs();
    for (TopoArc* arc : arcs) {
        if (arc == nullptr || processed.count(arc) != 0)
            continue;
        // Empty when neither end of the arc is a pseudo node; such an arc stays in the topology
        // untouched. When an end is a pseudo node but the rule refuses the neighbour, the chain
        // holds the arc alone and it is still replaced by its clone.
        const LinkChain chain = combineLinkWalks(arc, rule);
        if (!chain.empty()) {
            Geometries::LineString* merged = mergeLinkChain(chain);
            TopoArc* representative = representativeLinkArc(chain, positions);
            if (merged != nullptr && representative != nullptr) {
                if (!(merged->getStart() == representative->getStartPoint()))
                    merged->reverse();
                // The joined arc starts as a clone of the representative and has just its line
                // exchanged, so what the clone carries over from that one piece stands for the
                // whole run.
                TopoArc* joined = representative->clone();
                joined->setLineString(merged, true);
                added.push_back(joined);
                // The processed set also guards the removal list: a piece enters it once, even if
                // a later chain meets it again.
                for (TopoArc* piece : chain)
                    if (processed.insert(piece).second)
                        removed.push_back(piece);
            } else {
                // Without a representative the merged line has no arc to take it and is freed
                // here.
                Geometries::GeometryFactory::destoryGeometry(merged);
            }
        }
        // Needed for arcs with an empty chain, which the loop over the pieces does not mark.
        processed.insert(arc);
    }
    if (!removed.empty()) {
        // The pieces leave before the joined arcs enter, since both cover the same ground and
        // would otherwise lie on top of each other. Each update is followed by its own
        // post-processing before the next one starts.
        Algorithm::TopoUpdateInfo removal = topology->updateRemoveArc(removed, false);
        topology->updateArcPostProcess(removal);
        Algorithm::TopoUpdateInfo insertion = topology->updateInsertArc(added, false, 0.2);
        topology->updateArcPostProcess(insertion);
    }
    return writeLinkedArcs(topology, nullptr, nullptr);
}

// Leaves the topology's arcs in place: they are grouped into entities by name, strokes are built
// within an entity, and the strokes are cut into lines that go to the builder beside their seed
// arcs.
bool DataTopologyLinkLine::linkLine_Arc()
{
    buildTopology();
    Topology* topology = getTopology();
    if (topology == nullptr)
        return LastError::fail("stroke line linking", "no topology has been built");
    const LinkArcPositions positions = linkArcPositions(*topology);
    RefineKernel::RoadStrokeBuilding strokes;
    strokes.setStrategyMode(kArcStepsStrokeStrategy);
    // New name ids start behind the arc count and move on by the size of each entity, which leaves
    // room for one id per arc. With 100 arcs and a first entity of 3, the first entity starts at
    // 100 and the second at 103.
    int startNameId = static_cast<int>(topology->getTopoArcsSize());
    strokes.setResetStartNameID(startNameId);

    RefineKernel::TopologyArcFilter filter;
    for (TopoArc* arc : topology->getTopoArcs())
        if (arc != nullptr)
            filter.addTopoArc(arc);
    filter.setIdentityWithNameID(true);
    filter.setIdentityWithNameIDRefLayerID(!m_distinguishLayerIdOfNameId);
    filter.buildEntityArcInfo();
    std::vector<RefineKernel::TopologyArcFilter::TopoArcVector> entities(filter.getEntityCount());
    for (std::uint64_t i = 0; i < filter.getEntityCount(); ++i) {
        int id = -1;
        int layerId = -1;
        filter.getEntityInfo(i, id, layerId, entities[i]);
    }

    std::vector<TopoArc*> seeds;
    std::vector<Geometries::LineString*> lines;
    for (const RefineKernel::TopologyArcFilter::TopoArcVector& entity : entities) {
        strokes.addTopoArc(entity);
        strokes.process();
        // The strokes must be read before the reset below, which readies the builder for the next
        // entity so that arcs of two entities do not end up in one stroke.
        for (const RefineKernel::RoadArcList& stroke : strokes.getStrokeResult()) {
            if (stroke.empty())
                continue;
            const LinkChain arcs(stroke.begin(), stroke.end());
            for (const LinkStrokeChain& chain : cutStrokeIntoChains(arcs, positions)) {
                // Seeds and lines grow together; a push to one without the other would pair lines
                // with the wrong arcs in writeLinkedArcs.
                seeds.push_back(chain.seed);
                lines.push_back(arcStepsLine(chain.seed, chain.line));
            }
        }
        strokes.reset();
        startNameId += static_cast<int>(entity.size());
        // Set again after the reset and before the next entity's arcs are processed.
        strokes.setResetStartNameID(startNameId);
    }
    const bool written = writeLinkedArcs(nullptr, &seeds, &lines);
    // writeLinkedArcs empties the list once the builder has the lines, so this loop frees what was
    // not handed over and destroys nothing twice.
    for (Geometries::LineString* line : lines)
        Geometries::GeometryFactory::destoryGeometry(line);
    return written;
}

} // namespace CartoKernel
} // namespace Vel
