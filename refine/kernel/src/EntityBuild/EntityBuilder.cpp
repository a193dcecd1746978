/*
 * Rebuilds area geometries for the entities of the result layer from the arcs of a topology. For
 * each entity id, process() gathers the entity's arcs and the arcs around their end nodes, builds
 * a small topology from them, picks the faces that lie beside the entity's arcs and unites them
 * into one geometry. Geometries and entity ids go into two parallel lists read by index. A
 * topology has to be set before process() runs, and the source and result layer ids decide which
 * arcs count as surroundings and which as the entity's own.
 */
#include <RefineKernel/EntityBuild/EntityBuilder.h>

#include <Algorithm/polygonset/PolygonSetOperator.h>
#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/TopoSerial.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyStandardize.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>

#include <set>
#include <string>

namespace Vel {
namespace RefineKernel {

using Algorithm::NetPolygon;
using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Algorithm::Topology;
using Algorithm::TopoSerialSet;
using Geometries::Geometry;
using Geometries::Polygon;

namespace {

// Lets unique_ptr release a topology through destroyTopology instead of delete, on early returns
// as well.
struct TopologyDestroyer {
    void operator()(Topology* topology) const { Topology::destroyTopology(topology); }
};
typedef std::unique_ptr<Topology, TopologyDestroyer> OwnedTopology;

typedef TopoSerialSet<TopoArc> ArcSet;
typedef TopoSerialSet<NetPolygon> NetPolygonSet;
// Source feature ids, ascending.
typedef std::set<int> FeatureSet;

// Whether the arc belongs to feature (layer id, id): as its own feature or
// through a pair of its common-feature list.
bool belongsToFeature(const TopoArc* arc, int layerId, int id)
{
    if (arc->getLayerID() == layerId && arc->getID() == id)
        return true;
    const Algorithm::AlgorithmVectorT<int>& common = arc->getCommonFIDs();
    // The list is flat, layer id then feature id, hence the step of two; i + 1 keeps an unpaired
    // last element from being read as a layer. In {0, 7, 1, 3}, layer 1 with id 3 matches at i =
    // 2.
    for (std::size_t i = 0; i + 1 < common.size(); i += 2)
        if (common[i] == layerId && common[i + 1] == id)
            return true;
    return false;
}

// The ring length by which two faces beside an inner arc are told apart; a
// face without a polygon never wins.
double exteriorLength(const NetPolygon* face)
{
    const Polygon* polygon = face->getPolygon();
    const Geometries::LinearRing* ring = polygon == nullptr ? nullptr : polygon->getExteriorRing();
    return ring == nullptr ? 0.0 : ring->getLength();
}

// A ring of one arc ends twice at its node, which may list it once: it is
// closed, not dangling.
bool isDanglingSingleArc(const EntityBuilder::TopoArcVector& arcs)
{
    if (arcs.size() != 1 || arcs[0]->getStartNode() == arcs[0]->getEndNode())
        return false;
    // A node with a single spoke is met by this arc alone, so no ring can pass through it and the
    // entity has no face to find.
    for (const TopoNode* node : {arcs[0]->getStartNode(), arcs[0]->getEndNode()})
        if (node != nullptr && node->getArcSpokeSize() == 1)
            return true;
    return false;
}

} // namespace

EntityBuilder* EntityBuilder::create()
{
    return new EntityBuilder();
}

void EntityBuilder::destroy(EntityBuilder*& builder)
{
    delete builder;
    builder = nullptr;
}

EntityBuilder::EntityBuilder() : m_srsLayerID(0), m_resLayerID(1), m_filter(new TopologyFilter())
{
}

// Copies only the layer ids. The copy gets a filter of its own with no topology taken over from
// other, and it starts without results or diagnostics.
EntityBuilder::EntityBuilder(const EntityBuilder& other)
    : m_srsLayerID(other.m_srsLayerID), m_resLayerID(other.m_resLayerID), m_filter(new TopologyFilter())
{
}

// Takes over the layer ids only; the filter, its topology and the results already held here stay.
EntityBuilder& EntityBuilder::operator=(const EntityBuilder& other)
{
    m_srsLayerID = other.m_srsLayerID;
    m_resLayerID = other.m_resLayerID;
    return *this;
}

EntityBuilder::~EntityBuilder()
{
    reset();
}

void EntityBuilder::setTopology(Topology* topology)
{
    m_filter->setTopology(topology);
}

Topology* EntityBuilder::getTopology() const
{
    return m_filter->getTopology();
}

// The builder keeps ownership: the pointer is good until reset() or destruction. An index past the
// end gives null. The same index in getResultFeatureID() names the entity, since process() appends
// to both lists together.
Geometry* EntityBuilder::getResultEntity(std::size_t index) const
{
    return index < m_resultEntities.size() ? m_resultEntities[index].get() : nullptr;
}

int EntityBuilder::getResultFeatureID(std::size_t index) const
{
    return index < m_resultFeatureIDs.size() ? m_resultFeatureIDs[index] : 0;
}

// Drops results and diagnostics but keeps the layer ids and the filter with its topology.
// process() does not call it, so without a reset between two runs the second appends to the
// results of the first.
void EntityBuilder::reset()
{
    m_resultEntities.clear();
    m_resultFeatureIDs.clear();
    m_diagnostics.clear();
}

void EntityBuilder::process()
{
    // The filter builds its index only while it is empty: an index kept from
    // an earlier run would name the arcs of a topology since rebound, changed
    // or destroyed.
    Topology* topology = m_filter->getTopology();
    m_filter->reset();
    m_filter->setTopology(topology);
    m_filter->buildEntityArcInfo();

    const IntVector entityIds = m_filter->getLayerArcIDs(m_resLayerID);
    for (int entityId : entityIds) {
        PolygonVector polygons;
        buildEntityPolygons(entityId, polygons);
        // Counted before the merge, which empties the list when there are several faces. It
        // separates an entity without faces, passed over silently, from a refused union, which
        // leaves a diagnostic.
        const std::size_t faces = polygons.size();
        OwnedResult result(mergeEntityPolygons(polygons));
        if (!result) {
            if (faces > 1)
                m_diagnostics.push_back("entity " + std::to_string(entityId) + ": the union of its " +
                                        std::to_string(faces) +
                                        " faces was refused by the polygon set operator; no result");
            continue;
        }
        m_resultEntities.push_back(std::move(result));
        m_resultFeatureIDs.push_back(entityId);
    }
}

// Takes over the polygons. A single one is handed back as the result itself; several are destroyed
// as they are added, so their pointers are dead afterwards and the list is cleared. Null means no
// faces or a failed union.
Geometry* EntityBuilder::mergeEntityPolygons(PolygonVector& polygons)
{
    if (polygons.empty())
        return nullptr;
    if (polygons.size() == 1)
        return polygons[0];
    Algorithm::PolygonSetOperator unite;
    for (Polygon* polygon : polygons) {
        unite.addGeometry(polygon, Algorithm::PolygonSetOperator::Subject, 0);
        Geometries::GeometryFactory::destoryGeometry(polygon);
    }
    polygons.clear();
    return unite.execute(Algorithm::PolygonSetOperator::Union);
}

void EntityBuilder::buildEntityPolygons(int entityId, PolygonVector& polygons) const
{
    TopoArcVector entityArcs;
    m_filter->searchTopoArcs(entityId, m_resLayerID, entityArcs);
    if (entityArcs.empty() || isDanglingSingleArc(entityArcs))
        return;

    // Keeps the entity's own arcs apart from the growing working set, so that gather can tell them
    // from foreign spokes at a shared node.
    const ArcSet own(entityArcs.begin(), entityArcs.end());
    ArcSet working(own);
    ArcSet others;
    FeatureSet startSide;
    FeatureSet endSide;
    const auto gather = [&](const TopoNode* node, FeatureSet& side) {
        if (node == nullptr)
            return;
        for (TopoArc* spoke : node->getArcSpokes()) {
            if (spoke == nullptr || own.count(spoke) != 0)
                continue;
            // A spoke of a source feature is noted by feature id, so that all arcs of that feature
            // can be fetched later; a face may need more of its boundary than the one arc touching
            // here. Other spokes go in singly.
            const int feature = getFeatureIDInLayer(spoke, m_srsLayerID);
            if (feature == -1)
                others.insert(spoke);
            else
                side.insert(feature);
        }
    };
    for (const TopoArc* arc : entityArcs) {
        gather(arc->getStartNode(), startSide);
        gather(arc->getEndNode(), endSide);
    }

    const auto addFeatureArcs = [&](const FeatureSet& features) {
        for (int feature : features) {
            TopoArcVector arcs;
            m_filter->searchTopoArcs(feature, m_srsLayerID, arcs);
            working.insert(arcs.begin(), arcs.end());
        }
    };
    addFeatureArcs(startSide);
    addFeatureArcs(endSide);
    working.insert(others.begin(), others.end());

    const auto run = [&]() {
        TopoArcVector arcs;
        for (TopoArc* arc : working)
            arcs.push_back(arc);
        findNetPolygonInTopo(arcs, entityId, polygons);
    };
    const std::size_t before = polygons.size();
    run();
    // The second chance needs an empty first run, one entity arc and exactly one source feature at
    // each end. As the first run added nothing, the second cannot repeat a face.
    if (polygons.size() != before || entityArcs.size() != 1 || startSide.size() != 1 || endSide.size() != 1)
        return;

    // Second chance for a single arc between two source features: the
    // features that both of them meet may close the face.
    const auto metBy = [&](int feature, const FeatureSet& exclude) {
        TopoArcVector arcs;
        m_filter->searchTopoArcs(feature, m_srsLayerID, arcs);
        FeatureSet met;
        for (const TopoArc* arc : arcs)
            for (const TopoNode* node : {arc->getStartNode(), arc->getEndNode()}) {
                if (node == nullptr)
                    continue;
                for (const TopoArc* spoke : node->getArcSpokes()) {
                    const int other = spoke == nullptr ? -1 : getFeatureIDInLayer(spoke, m_srsLayerID);
                    if (other != -1 && exclude.count(other) == 0)
                        met.insert(other);
                }
            }
        return met;
    };
    // Example: the arc runs from feature 5 to feature 8. If 5 meets {6, 8} and 8 meets {5, 6}, the
    // common set is {6}, and the arcs of 6 join the working set. Each call leaves out its own
    // feature, so neither 5 nor 8 can end up in common.
    const FeatureSet g = metBy(*startSide.begin(), startSide);
    const FeatureSet h = metBy(*endSide.begin(), endSide);
    FeatureSet common;
    for (int feature : g)
        if (h.count(feature) != 0)
            common.insert(feature);
    if (common.empty())
        return;
    addFeatureArcs(common);
    run();
}

// Appends a clone of each face picked for the entity; the caller owns the clones. They are needed
// because the small topology is destroyed on return.
void EntityBuilder::findNetPolygonInTopo(const TopoArcVector& arcs, int entityId, PolygonVector& polygons) const
{
    const OwnedTopology small(Algorithm::TopologyStandardize::clone(arcs, true));
    if (!small)
        return;

    // A set, because several arcs of the entity can border the same face, which must be taken
    // once.
    NetPolygonSet taken;
    for (const TopoArc* arc : small->getTopoArcs()) {
        if (arc == nullptr || !belongsToFeature(arc, m_resLayerID, entityId))
            continue;
        NetPolygon* left = arc->getLeftPolygon();
        NetPolygon* right = arc->getRightPolygon();
        // With a face on one side only, there is nothing to choose, so this holds for shared arcs
        // too.
        if ((left == nullptr) != (right == nullptr)) {
            taken.insert(left != nullptr ? left : right);
            continue;
        }
        // An arc that other features share bounds their faces as well as
        // this entity's: it cannot tell which side is the entity's.
        if (!arc->getCommonFIDs().empty() || left == nullptr || left == right)
            continue;
        // Between two faces the one with the shorter exterior ring is taken: lengths 40 and 60
        // give the face of 40. Equal lengths give the right one.
        taken.insert(exteriorLength(left) < exteriorLength(right) ? left : right);
    }
    // With its islands as holes: the ring alone would cover an entity's
    // holes and the enclaves in them.
    for (const NetPolygon* face : taken) {
        const Polygon* polygon = face->getPolygonWithIsland();
        if (polygon != nullptr)
            polygons.push_back(polygon->clone());
    }
}

// Lists the layers of the common-feature pairs in their order, repeats included; the arc's own
// layer is not added. {0, 7, 1, 3} gives 0 and 1.
EntityBuilder::IntVector EntityBuilder::getCommonLayerIDs(const TopoArc* arc)
{
    IntVector layerIds;
    if (arc == nullptr)
        return layerIds;
    const Algorithm::AlgorithmVectorT<int>& common = arc->getCommonFIDs();
    for (std::size_t i = 0; i + 1 < common.size(); i += 2)
        layerIds.push_back(common[i]);
    return layerIds;
}

// The arc's own feature goes before the pairs, and among the pairs the first match wins. The
// callers here read -1 as no feature in that layer, so it cannot serve as a feature id.
int EntityBuilder::getFeatureIDInLayer(const TopoArc* arc, int layerId)
{
    if (arc == nullptr)
        return -1;
    if (arc->getLayerID() == layerId)
        return arc->getID();
    const Algorithm::AlgorithmVectorT<int>& common = arc->getCommonFIDs();
    for (std::size_t i = 0; i + 1 < common.size(); i += 2)
        if (common[i] == layerId)
            return common[i + 1];
    return -1;
}

} // namespace RefineKernel
} // namespace Vel
