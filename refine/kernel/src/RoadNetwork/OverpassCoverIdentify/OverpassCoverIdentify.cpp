// The overpass cover object: settings, the run driver, the node and arc
// indexes of a run, the rebuilt entity polygons and the results.

#include <RefineKernel/RoadNetwork/OverpassCoverIdentify.h>

#include <RefineKernel/TopologyFilter/TopologyFilter.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyStandardize.h>
#include <CartoKernel/arcedit/TopoEntityBuilder.h>
#include <GeosBridge/GeometryPreparedAlgo.h>
#include <Geometries/Envelope.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>

#include <set>

namespace Vel {
namespace RefineKernel {

using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Algorithm::Topology;
using Geometries::Envelope;
using Geometries::GeometryFactory;
using Geometries::LinearRing;
using Geometries::Polygon;

namespace {

// The spatial operation code of Intersects (StoreCore::SpatialOperations).
const int kOverpassIntersects = 4;
// How far inside the and-polygon's ring both ends of a common arc must lie.
const double kOverpassInsideTolerance = 1e-7;

// Lets a unique_ptr hold a cloned topology, so that each way out of a loop step, continue
// included, gives it back through destroyTopology.
struct OverpassTopologyRelease {
    void operator()(Topology* topology) const { Topology::destroyTopology(topology); }
};

} // namespace

// The record becomes the owner of the ring and destroys it, so whoever creates one must give up
// its own hold on the ring first. The node and the arcs are only pointed to and belong to the
// topologies.
OverpassCoverIdentify::CrossInformation::CrossInformation(TopoNode* node_, TopoArc* arc1_, TopoArc* arc2_,
                                                          bool turnOver_, LinearRing* ring_, bool singlePoint_,
                                                          bool rightPair_, std::uint64_t serial_)
    : node(node_), arc1(arc1_), arc2(arc2_), turnOver(turnOver_), ring(ring_), singlePoint(singlePoint_),
      rightPair(rightPair_), serial(serial_)
{
}

OverpassCoverIdentify::CrossInformation::~CrossInformation() { GeometryFactory::destoryGeometry(ring); }

// Rings not yet handed to a record are freed through the same factory call that the record's
// destructor uses.
void OverpassCoverIdentify::LinearRingRelease::operator()(LinearRing* ring) const
{
    GeometryFactory::destoryGeometry(ring);
}

OverpassCoverIdentify::OverpassCoverIdentify()
    : m_lineTopology(nullptr), m_polygonTopology(nullptr), m_andPolygon(nullptr), m_distanceEpsilon(0.0),
      m_lengthEpsilon(0.0), m_angleEpsilon(0.0), m_topologyFilter(new TopologyFilter()),
      m_lineNodeTreeEpsilon(0.0), m_recordSerial(0)
{
}

OverpassCoverIdentify::~OverpassCoverIdentify() { reset(); }

OverpassCoverIdentify* OverpassCoverIdentify::create() { return new OverpassCoverIdentify(); }

// Clears the caller's pointer as well, so a second call with the same variable does nothing.
void OverpassCoverIdentify::destroy(OverpassCoverIdentify*& identify)
{
    if (identify == nullptr)
        return;
    identify->reset();
    delete identify;
    identify = nullptr;
}

// The kept node tree points into the old topology and must go with it. Setting the same topology
// again also forces a rebuild, which is needed after its nodes have changed. Results of earlier
// runs are left alone.
void OverpassCoverIdentify::setLineTopology(Topology* topology)
{
    m_lineTopology = topology;
    m_lineNodeTree.reset();
}

void OverpassCoverIdentify::setPolygonTopology(Topology* topology)
{
    m_polygonTopology = topology;
    m_polygonArcTree.reset();
    // The filter's entity index is built once per bound topology: empty it
    // so that the next run indexes this one.
    m_topologyFilter->reset();
    m_topologyFilter->setTopology(topology);
}

// Drops the results only: the settings, both topologies and the kept trees remain for the next
// run. Rings obtained from getLinearRing and geometries from getMapGeometry belong to the
// containers emptied here and must not be used afterwards.
void OverpassCoverIdentify::reset()
{
    m_crossInformations.clear();
    m_pairedArcs.clear();
    m_identifiedNodes.clear();
    m_complexNodes.clear();
    m_entityErrorNodes.clear();
    m_entityPolygons.clear();
}

// Adds to the results of earlier runs instead of replacing them, so several regions can be
// processed in turn; call reset between runs that should be independent. The settled nodes and the
// complex list carry over too.
void OverpassCoverIdentify::process()
{
    // Without both topologies and a region there is nothing to search.
    if (m_lineTopology == nullptr || m_polygonTopology == nullptr || m_andPolygon == nullptr ||
        m_andPolygon->getExteriorRing() == nullptr)
        return;
    // Comes first because the steps below search the two kept trees without checking that they
    // exist.
    prepareKeptTrees();

    // The entity index has to be ready before getAndPolygonGeometry looks up the arcs of each
    // entity.
    m_topologyFilter->buildEntityArcInfo();
    getAndPolygonGeometry(m_andPolygon);

    TopoNodeVector crossNodes;
    TopoNodeVector tCrossNodes;
    TopoNodeRTree crossNodeTree;
    classifyCrossRoadTopoNode(crossNodes, tCrossNodes, crossNodeTree);

    TopoArcRTree commonArcTree;
    buildCommonArcTree(commonArcTree);
    TopoArcRTree arcTree;
    buildArcTree(arcTree);

    // Runs before the other two passes, which depend on the settled nodes and the complex list it
    // leaves.
    processCrossRoadTopoNode(crossNodes, arcTree, commonArcTree, crossNodeTree);

    // Built only now so that it holds the covers the cross pass has just found, along with those
    // of earlier runs that were not reset.
    CrossInformationRTree crossInformationTree;
    buildCrossInformationRtree(crossInformationTree, m_crossInformations);
    processTcrossRoadTopoNode(tCrossNodes, commonArcTree, crossInformationTree);
    processScrossRoadTopoNode(commonArcTree, crossNodeTree);
}

void OverpassCoverIdentify::prepareKeptTrees()
{
    // The boxes stored for the nodes come from searchBox and depend on the distance tolerance, so
    // a changed tolerance makes the tree stale. The arc tree below uses plain envelopes and only
    // has to exist.
    if (!m_lineNodeTree || m_lineNodeTreeEpsilon != m_distanceEpsilon) {
        m_lineNodeTree.reset(new TopoNodeRTree());
        m_lineNodeTreeEpsilon = m_distanceEpsilon;
        for (TopoNode* node : m_lineTopology->getTopoNodes()) {
            const Envelope box = searchBox(node);
            m_lineNodeTree->insertRect(box.getMin().getArray(), box.getMax().getArray(), node);
        }
    }
    if (!m_polygonArcTree) {
        m_polygonArcTree.reset(new TopoArcRTree());
        for (TopoArc* arc : m_polygonTopology->getTopoArcs()) {
            const Envelope box = arc->getEnvelope();
            m_polygonArcTree->insertRect(box.getMin().getArray(), box.getMax().getArray(), arc);
        }
    }
}

void OverpassCoverIdentify::classifyCrossRoadTopoNode(TopoNodeVector& crossNodes, TopoNodeVector& tCrossNodes,
                                                      TopoNodeRTree& crossNodeTree)
{
    const Envelope region = m_andPolygon->getEnvelope();
    std::vector<TopoNode*> found;
    m_lineNodeTree->searchRect(region.getMin().getArray(), region.getMax().getArray(), found);
    for (TopoNode* node : found) {
        const std::size_t spokes = node->getArcSpokeSize();
        // The tree compares boxes only, so a node near the region can be found without lying in
        // it. The exact test follows the cheap spoke count.
        if (spokes < 3 || !m_andPolygon->containPoint(node->getPoint()))
            continue;
        if (spokes == 3) {
            // A closed spoke returns to its own node and leads to no other junction, so a
            // three-spoke node with one is left out altogether.
            bool loop = false;
            for (const TopoArc* spoke : node->getArcSpokes())
                loop = loop || spoke->getLineString()->isClosed();
            if (!loop)
                tCrossNodes.push_back(node);
            continue;
        }
        const double* xy = node->getPoint().getArray();
        // Junctions of four or more spokes are entered as bare points, unlike the widened boxes of
        // the kept tree. Three-spoke nodes never get here.
        crossNodeTree.insertRect(xy, xy, node);
        if (spokes == 4)
            crossNodes.push_back(node);
        else
            m_complexNodes.push_back(node);
    }
}

// Collects arcs that carry common ids and whose box meets the box of the region. This is a coarse
// choice, and an arc may still lie outside the polygon itself.
void OverpassCoverIdentify::commonArcsNearRegion(TopoArcVector& arcs) const
{
    const Envelope region = m_andPolygon->getEnvelope();
    std::vector<TopoArc*> found;
    m_polygonArcTree->searchRect(region.getMin().getArray(), region.getMax().getArray(), found);
    for (TopoArc* arc : found)
        if (!arc->getCommonFIDs().empty())
            arcs.push_back(arc);
}

void OverpassCoverIdentify::buildCommonArcTree(TopoArcRTree& tree)
{
    TopoArcVector arcs;
    commonArcsNearRegion(arcs);
    const LinearRing* ring = m_andPolygon->getExteriorRing();
    for (TopoArc* arc : arcs) {
        // Both ends must lie inside the outer ring by the tolerance. The vertices between them are
        // not tested, so an arc that bulges out of the region still counts.
        if (!ring->containPointOnlyIn(arc->getStartPoint(), kOverpassInsideTolerance) ||
            !ring->containPointOnlyIn(arc->getEndPoint(), kOverpassInsideTolerance))
            continue;
        const Envelope box = arc->getEnvelope();
        tree.insertRect(box.getMin().getArray(), box.getMax().getArray(), arc);
    }
}

// Takes the same arcs as buildCommonArcTree but without the test of their ends, so it also holds
// arcs that cross or touch the edge of the region.
void OverpassCoverIdentify::buildArcTree(TopoArcRTree& tree)
{
    TopoArcVector arcs;
    commonArcsNearRegion(arcs);
    for (TopoArc* arc : arcs) {
        const Envelope box = arc->getEnvelope();
        tree.insertRect(box.getMin().getArray(), box.getMax().getArray(), arc);
    }
}

void OverpassCoverIdentify::buildCrossInformationRtree(
    CrossInformationRTree& tree, const std::vector<std::unique_ptr<CrossInformation> >& records)
{
    // The tree stores plain pointers to the records. They stay valid when the vector grows, since
    // each record has its own allocation, but not once a record is removed.
    for (const std::unique_ptr<CrossInformation>& record : records) {
        const Envelope box = record->ring->getEnvelope();
        tree.insertRect(box.getMin().getArray(), box.getMax().getArray(), record.get());
    }
}

void OverpassCoverIdentify::getAndPolygonGeometry(const Polygon* polygon)
{
    // The arcs that meet the region. The filter's geometry search hands the
    // region to GEOS anew for every candidate arc; the region prepared once
    // answers the same question over the same candidates.
    TopoArcVector met;
    GeosBridge::PreparedGeometry* prepared = GeosBridge::GeometryPreparedAlgo::create(polygon);
    if (prepared != nullptr) {
        const Envelope region = polygon->getEnvelope();
        std::vector<TopoArc*> candidates;
        m_polygonArcTree->searchRect(region.getMin().getArray(), region.getMax().getArray(), candidates);
        for (TopoArc* arc : candidates)
            if (GeosBridge::GeometryPreparedAlgo::preparedintersects(prepared, arc->getLineString()))
                met.push_back(arc);
        // The arcs in met belong to the polygon topology, so the prepared region can go before
        // they are used.
        GeosBridge::GeometryPreparedAlgo::destroy(prepared);
    } else {
        m_topologyFilter->searchTopoArcsWithGeo(polygon, kOverpassIntersects, met, false);
    }
    // A set, because neighbouring arcs name the same entities again and again; it also gives the
    // builds a fixed order by layer and then id.
    std::set<LayerIdPair> keys;
    const auto addPairs = [&keys](const Algorithm::AlgorithmVectorT<int>& flat) {
        // Reads the flat list two at a time: 3, 17, 5, 42 gives (3, 17) and (5, 42). The bound i +
        // 1 ignores an unpaired last number and copes with an empty list.
        for (std::size_t i = 0; i + 1 < flat.size(); i += 2)
            keys.insert(LayerIdPair(flat[i], flat[i + 1]));
    };
    for (const TopoArc* arc : met) {
        keys.insert(LayerIdPair(arc->getLayerID(), arc->getID()));
        addPairs(arc->getCommonFIDs());
        addPairs(arc->getLinkFIDs());
    }
    CartoKernel::TopoEntityBuilder builder;
    for (const LayerIdPair& key : keys) {
        // A later run over a neighbouring region may meet the same entity:
        // its polygon is already there until reset.
        if (m_entityPolygons.count(key) != 0)
            continue;
        TopoArcVector arcs;
        // The key is (layer, id) while this search takes the id first, hence the swapped order.
        m_topologyFilter->searchTopoArcs(key.second, key.first, arcs);
        if (arcs.empty())
            continue;
        std::unique_ptr<Topology, OverpassTopologyRelease> copy(Algorithm::TopologyStandardize::clone(arcs, true));
        if (!copy)
            continue;
        builder.setTopology(copy.get());
        builder.setPolygonEntity(true);
        // The entry is made only after a successful build, so a failed entity leaves no empty
        // polygon in the map and is tried again in a later run. The result is cloned because the
        // builder is reset right after.
        if (builder.buildEntity() && builder.getRestructEntity() != nullptr)
            m_entityPolygons[key].reset(builder.getRestructEntity()->clone());
        // Has to come before the end of the loop step, where the cloned topology the builder was
        // given is destroyed.
        builder.reset();
    }
}

// Leaves out covers whose ring crosses itself. Unlike getLinearRing it does not check for arcs
// used twice, so the two results can differ in number and order.
void OverpassCoverIdentify::getPolygon(Geometries::GeoVectorT<Polygon*>& polygons) const
{
    for (const std::unique_ptr<CrossInformation>& record : m_crossInformations) {
        if (Algorithm::GeometryAlgorithm::isLineStringSelfIntersect(record->ring, 0.0, 1e-10, 4,
                                                                     Algorithm::GeometryAlgorithm::GeoALG_ZERO))
            continue;
        polygons.push_back(GeometryFactory::createPolygon(record->ring, false));
    }
}

void OverpassCoverIdentify::getLinearRing(Geometries::GeoVectorT<LinearRing*>& rings) const
{
    // Applies the first-come rule of deleteErrorCrossInformation without removing anything, so
    // after that call no further ring is skipped here. The rings handed out remain the property of
    // the records.
    std::unordered_set<const TopoArc*> used;
    for (const std::unique_ptr<CrossInformation>& record : m_crossInformations) {
        if (used.count(record->arc1) != 0 || used.count(record->arc2) != 0)
            continue;
        used.insert(record->arc1);
        used.insert(record->arc2);
        rings.push_back(record->ring);
    }
}

void OverpassCoverIdentify::getMapGeometry(Geometries::GeoVectorT<Geometries::Geometry*>& geometries) const
{
    // The polygons are lent, not copied, and come in order of layer and then id.
    for (const auto& entry : m_entityPolygons)
        geometries.push_back(entry.second.get());
}

} // namespace RefineKernel
} // namespace Vel
