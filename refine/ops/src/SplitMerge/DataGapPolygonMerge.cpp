/*
 * Merges gap polygons into their neighbours by removing shared arcs from a topology. process()
 * builds the net from the polygon layers followed by the gap layers, lets mergeGapPolygon() pick
 * and remove arcs, and has the part builder write the result to the output layers. The layer order
 * carries meaning: ids below the number of polygon layers are polygons, the rest are gaps. An arc
 * names one feature by its own layer and id and further ones as flat pairs in its common list, and
 * the merge rests on reading both.
 */
#include <RefineOps/SplitMerge/DataGapPolygonMerge.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/LineString.h>
#include <OverlayOps/DataSpatialCheck.h>
#include <OverlayOps/topology/TopologyPartBuilder.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/LastError.h>

#include <cstring>
#include <string>
#include <map>
#include <new>
#include <set>
#include <utility>
#include <vector>

namespace Vel {
namespace RefineOps {

using Algorithm::GeometryAlgorithm;
using Algorithm::NetPolygon;
using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Algorithm::Topology;
using StoreCore::DataStore;
using StoreCore::LastError;
using StoreCore::StoreCoreVectorT;

namespace {

// The part builder's settings for the uncertain faces of a merge.
constexpr unsigned char kGapUncertaintyLayerRule = 32;
constexpr double kGapUncertaintyAreaRatio = 0.5;
// The build settings the merge needs whatever the setters passed.
constexpr std::uint64_t kGapProcessType = 511;
constexpr unsigned char kGapLinkArcStyle = 7;

using GapIdentity = std::pair<int, int>;

// A's own pair and then its whole common list, appended to B's.
void gapAppendArc(const TopoArc* a, TopoArc* b)
{
    // A copy, so appending does not disturb the loop even if a and b are the same arc. If a is
    // (3,8) with common list 0,5, b's list grows by 3,8,0,5.
    const Algorithm::AlgorithmVectorT<int> common = a->getCommonFIDs();
    b->getCommonFIDs().push_back(a->getLayerID());
    b->getCommonFIDs().push_back(a->getID());
    for (int value : common)
        b->getCommonFIDs().push_back(value);
}

// The common list holds pairs, so fewer than two entries means that the arc is shared with no
// other feature. An empty arc list passes; mergeGapPolygon() tests the arc count first.
bool gapAllCommon(const Algorithm::AlgorithmVectorT<TopoArc*>& arcs)
{
    for (const TopoArc* arc : arcs)
        if (arc == nullptr || arc->getCommonFIDs().size() < 2)
            return false;
    return true;
}

// The vertex of the arc next to the node.
const Geometries::Point& gapNextVertex(TopoArc* arc, const TopoNode* node)
{
    // Needs at least two points. On a two-point line both cases give the far end: index 1 from the
    // start node, index 0 from the end node.
    Geometries::LineString* line = arc->getLineString();
    return arc->getStartNode() == node ? line->getPoint(1) : line->getPoint(line->getPointsCount() - 2);
}

} // namespace

DataGapPolygonMerge* DataGapPolygonMerge::create()
{
    auto* op = new (std::nothrow) DataGapPolygonMerge();
    // The other methods rely on the check and the builder being there, so an object lacking either
    // is deleted and the caller gets null.
    if (op != nullptr && (op->m_frame.getDataSpatialCheck() == nullptr || op->m_partBuilder == nullptr)) {
        delete op;
        op = nullptr;
    }
    return op;
}

void DataGapPolygonMerge::destroy(DataGapPolygonMerge*& op)
{
    delete op;
    op = nullptr;
}

DataGapPolygonMerge::DataGapPolygonMerge() : m_partBuilder(OverlayOps::TopologyPartBuilder::create()) {}

DataGapPolygonMerge::~DataGapPolygonMerge() { reset(); }

void DataGapPolygonMerge::addPolygonLayer(DataStore* store)
{
    if (store != nullptr)
        m_polygons.push_back(store);
}

void DataGapPolygonMerge::addNeedMergePolygonLayer(DataStore* store)
{
    if (store != nullptr)
        m_gaps.push_back(store);
}

void DataGapPolygonMerge::addOutputLayer(DataStore* store)
{
    if (store != nullptr)
        m_outputs.push_back(store);
}

void DataGapPolygonMerge::addNoMergePolygonLayer(DataStore* store)
{
    if (store != nullptr)
        m_noMerges.push_back(store);
}

void DataGapPolygonMerge::addSplitSelections(DataStore* store, const StoreCoreVectorT<int>& fids)
{
    m_selections.add(store, fids);
}

void DataGapPolygonMerge::addSplitSelections(DataStore* store, const char* where)
{
    if (store != nullptr)
        m_selections.add(store, where);
}

// The tolerances are kept in the check; buildTopology() passes them on to the part builder, so
// both work with the same values.
void DataGapPolygonMerge::setFuzzyTolerance(double value) { m_frame.getDataSpatialCheck()->setFuzzyTolerance(value); }
void DataGapPolygonMerge::setIntersectionEpsilon(double value)
{
    m_frame.getDataSpatialCheck()->setIntersectionEpsilon(value);
}
void DataGapPolygonMerge::setRedundancyVertexTolerance(double value)
{
    m_frame.getDataSpatialCheck()->setRedundancyVertexTolerance(value);
}
// When buildTopology() builds from the layers, it replaces this value, the arc style and the
// process type with fixed ones.
void DataGapPolygonMerge::setMemeoryLinkFIDs(bool value) { m_frame.getDataSpatialCheck()->setMemeoryLinkFIDs(value); }
void DataGapPolygonMerge::setLinkArcStyle(unsigned char value) { m_frame.getDataSpatialCheck()->setLinkArcStyle(value); }
void DataGapPolygonMerge::setTopoProcessType(int value)
{
    m_frame.getDataSpatialCheck()->setTopoProcessType(static_cast<std::uint64_t>(static_cast<std::int64_t>(value)));
}
void DataGapPolygonMerge::addNameFields(const char* name) { m_frame.getDataSpatialCheck()->addNameFields(name); }
void DataGapPolygonMerge::setTesselationMode(bool value) { m_frame.getDataSpatialCheck()->setTesselationMode(value); }
void DataGapPolygonMerge::setImportTopoConnectionString(const char* text)
{
    m_frame.getDataSpatialCheck()->setImportTopoConnectionString(text);
}
void DataGapPolygonMerge::setExportTopoConnectionString(const char* text)
{
    m_frame.getDataSpatialCheck()->setExportTopoConnectionString(text);
}

// Also run by the destructor, even for an object that create() gives up for want of a part
// builder, hence the null test.
void DataGapPolygonMerge::reset()
{
    m_polygons.clear();
    m_gaps.clear();
    m_outputs.clear();
    m_noMerges.clear();
    m_selections.clear();
    m_frame.emptyReader();
    if (m_partBuilder != nullptr)
        m_partBuilder->reset();
}

// Holds because buildTopology() adds the polygon layers first. With 2 polygon layers, ids 0 and 1
// are polygons and ids from 2 on are gaps.
bool DataGapPolygonMerge::isGapLayer(int layerId) const
{
    return layerId >= static_cast<int>(m_polygons.size());
}

bool DataGapPolygonMerge::buildTopology()
{
    // Emptying the reader also forgets the connection strings, which were
    // handed to it before the run.
    OverlayOps::DataSpatialCheck* check = m_frame.getDataSpatialCheck();
    const std::string importFrom = check->getImportTopoConnectionString();
    const std::string exportTo = check->getExportTopoConnectionString();
    m_frame.emptyReader();
    check->setImportTopoConnectionString(importFrom.c_str());
    check->setExportTopoConnectionString(exportTo.c_str());
    for (DataStore* store : m_polygons)
        m_frame.addSourceLayer(store);
    for (DataStore* store : m_gaps)
        m_frame.addSourceLayer(store);
    check->setDistinguishLayerIDOfNameID(false);
    check->setVoidNameIDNegativeOne(true);
    if (check->importTopology())
        return true;
    m_partBuilder->setFuzzyTolerance(check->getTopologyParameters().fuzzyTolerance);
    m_partBuilder->setIntersectionEpsilon(check->getTopologyParameters().intersectionEpsilon);
    m_partBuilder->setRedundancyVertexTolerance(check->getTopologyParameters().redundancyVertexTolerance);
    const StoreCoreVectorT<DataStore*> origins = m_frame.getOriginDataStores();
    m_partBuilder->setSourceLayers(origins);
    m_partBuilder->setResultLayers(m_outputs);
    bool overlays = false;
    for (DataStore* store : origins)
        if (const StoreCoreVectorT<int>* fids = m_selections.find(store)) {
            if (!fids->empty()) {
                m_partBuilder->addOverlayDataStore(store, *fids);
                overlays = true;
            } else {
                // A selection that matched nothing reads nothing of the
                // layer, never the whole layer.
                check->addOriginDataStoreFilter(store, *fids);
            }
        }
    // The lists are matched to the layers by position, which works because the builder was given
    // this same origins vector as its source layers.
    if (overlays) {
        m_partBuilder->queryOverlays();
        OverlayOps::TopologyPartBuilder::IdLists& lists = m_partBuilder->getOverlays();
        for (std::size_t i = 0; i < lists.size() && i < origins.size(); ++i)
            check->addOriginDataStoreFilter(origins[i], lists[i]);
    }
    check->setTopoProcessType(kGapProcessType);
    check->setMemeoryLinkFIDs(true);
    check->setLinkArcStyle(kGapLinkArcStyle);
    // A failed build leaves a message, if none is set yet, but does not stop the run: the merge
    // goes on with what the topology holds.
    if (!check->buildTopology(nullptr, false))
        LastError::setIfNone("gap polygon merge", "some polygons could not be read");
    check->setSplitArcCheckDuplicate(false);
    if (Topology* topology = m_frame.getTopology())
        topology->setSplitArcCheckDuplicate(false);
    return true;
}

// Looks for arcs to remove in two passes, first in faces of two arcs, then in larger ones. The
// passes themselves change only the common lists, and only by appending, so the first pair that
// the tests read stays the same throughout.
bool DataGapPolygonMerge::mergeGapPolygon()
{
    Topology* topology = m_frame.getTopology();
    if (topology == nullptr || topology->getNetPolygonsSize() == 0)
        return false;
    const int n = static_cast<int>(m_polygons.size());
    // Gives the arc's own pair, unless that is a gap with a common pair to take its place. With n
    // = 2, an arc (2,7) with common list 0,5 gives (0,5), and so does an arc (0,5) with common
    // list 2,7.
    auto gapSide = [&](const TopoArc* arc) {
        if (arc->getLayerID() >= n && arc->getCommonFIDs().size() >= 2)
            return GapIdentity(arc->getCommonFIDs()[0], arc->getCommonFIDs()[1]);
        return GapIdentity(arc->getLayerID(), arc->getID());
    };
    // The counterpart, for the layer only: both arcs of the example above give 2, so a gap is seen
    // whether it is the arc's own feature or its first common one.
    auto polygonSideLayer = [&](const TopoArc* arc) {
        if (arc->getLayerID() < n && arc->getCommonFIDs().size() >= 2)
            return arc->getCommonFIDs()[0];
        return arc->getLayerID();
    };
    std::vector<TopoArc*> removal;
    // An arc can be chosen through more than one face; its serial keeps it from entering the
    // removal list twice.
    std::set<std::uint64_t> collected;
    auto collect = [&](TopoArc* arc) {
        if (collected.insert(arc->getSerial()).second)
            removal.push_back(arc);
    };

    const std::vector<NetPolygon*> faces(topology->getNetPolygons().begin(), topology->getNetPolygons().end());
    for (NetPolygon* face : faces) {
        if (face == nullptr || face->getTopoArcs().size() != 2 || !gapAllCommon(face->getTopoArcs()))
            continue;
        const TopoNode* chosen = nullptr;
        for (TopoNode* node : face->getTopoNodes()) {
            bool clean = true;
            // A spoke whose first common pair has the spoke's own layer separates two features of
            // one layer, which rules the node out. The first node without such a spoke is taken;
            // if there is none, the face is left alone.
            for (const TopoArc* spoke : node->getArcSpokes())
                if (spoke->getCommonFIDs().size() >= 2 && spoke->getCommonFIDs()[0] == spoke->getLayerID())
                    clean = false;
            if (clean) {
                chosen = node;
                break;
            }
        }
        if (chosen == nullptr)
            continue;
        std::map<GapIdentity, std::vector<TopoArc*>> groups;
        for (TopoArc* spoke : chosen->getArcSpokes())
            groups[gapSide(spoke)].push_back(spoke);
        const std::vector<TopoArc*>* sharpest = nullptr;
        double sharpestAngle = 0;
        // Two spokes with the same identity are the two sides of one feature at this node, and the
        // angle between them measures its corner. Other group sizes give no single corner and are
        // skipped. Of equal angles, the lowest identity wins, by map order.
        for (const auto& group : groups) {
            if (group.second.size() != 2)
                continue;
            const double angle = GeometryAlgorithm::cacAngle(chosen->getPoint(), gapNextVertex(group.second[0], chosen),
                                                             gapNextVertex(group.second[1], chosen),
                                                             GeometryAlgorithm::GeoALG_ZERO);
            if (sharpest == nullptr || angle < sharpestAngle) {
                sharpest = &group.second;
                sharpestAngle = angle;
            }
        }
        if (sharpest == nullptr)
            continue;
        TopoArc* removed = nullptr;
        for (TopoArc* spoke : *sharpest)
            if (isGapLayer(polygonSideLayer(spoke))) {
                removed = spoke;
                break;
            }
        if (removed == nullptr)
            continue;
        collect(removed);
        // The arcs that stay take over the removed arc's identities, so the features it stood for
        // remain known on the face's border.
        for (TopoArc* arc : face->getTopoArcs())
            if (arc != removed)
                gapAppendArc(removed, arc);
    }

    for (NetPolygon* face : faces) {
        if (face == nullptr || face->getTopoArcs().size() <= 2 || !gapAllCommon(face->getTopoArcs()))
            continue;
        // A larger face qualifies only if each of its arcs has a gap as its own feature or as its
        // first common one.
        bool allGap = true;
        for (const TopoArc* arc : face->getTopoArcs())
            allGap = allGap && isGapLayer(polygonSideLayer(arc));
        if (!allGap)
            continue;
        TopoArc* longest = nullptr;
        double longestLength = 0, total = 0;
        for (TopoArc* arc : face->getTopoArcs()) {
            const double length = arc->getLineString()->getLength();
            total += length;
            // Equally long arcs: the earlier created.
            if (longest == nullptr || length > longestLength
                || (length == longestLength && arc->getSerial() < longest->getSerial())) {
                longest = arc;
                longestLength = length;
            }
        }
        const double others = total - longestLength;
        // Arcs of length 6, 1 and 1 give 6 / 2 = 3, so the face is taken only if
        // m_maxLineLengthRatio is below 3. Testing others first avoids a division by zero.
        if (others <= 0 || longestLength / others <= m_maxLineLengthRatio)
            continue;
        const GapIdentity owner = gapSide(longest);
        for (TopoArc* arc : face->getTopoArcs()) {
            if (GapIdentity(arc->getLayerID(), arc->getID()) == owner)
                collect(arc);
            else
                gapAppendArc(longest, arc);
        }
    }

    // Removal waits until both passes are done, because it changes the net whose faces they walk.
    // The post-processing needs the info that the removal returns.
    if (!removal.empty()) {
        Algorithm::AlgorithmVectorT<TopoArc*> arcs;
        for (TopoArc* arc : removal)
            arcs.push_back(arc);
        Algorithm::TopoUpdateInfo info = topology->updateRemoveArc(arcs, true);
        topology->updateArcPostProcess(info);
    }
    return true;
}

bool DataGapPolygonMerge::exportResultData()
{
    if (m_polygons.empty() || m_gaps.empty() || m_outputs.empty())
        return LastError::fail("gap polygon merge", "no polygon, gap or output layer was given");
    OverlayOps::DataSpatialCheck* check = m_frame.getDataSpatialCheck();
    const char* exportTo = check->getExportTopoConnectionString();
    // Exported after the merge, so the stored topology already lacks the removed arcs.
    if (exportTo != nullptr && std::strlen(exportTo) != 0)
        check->exportTopology(true, false);
    // Fewer outputs than layers read are accepted; 3 outputs for 2 layers fail here.
    if (check->getOriginDataStoreCount() < m_outputs.size())
        return LastError::fail("gap polygon merge", "more output layers than layers read");
    Topology* topology = m_frame.getTopology();
    m_partBuilder->setTopology(topology);
    m_partBuilder->setUnCertaintyLayerIDRule(kGapUncertaintyLayerRule);
    m_partBuilder->setUnCertaintyAreaRatio(kGapUncertaintyAreaRatio);
    if (topology != nullptr) {
        // Every face present is handed over as uncertain, not just those of the gaps. Null entries
        // are left out.
        Algorithm::AlgorithmVectorT<NetPolygon*> faces;
        for (NetPolygon* face : topology->getNetPolygons())
            if (face != nullptr)
                faces.push_back(face);
        m_partBuilder->setUnCertaintyNetPolygons(faces);
    }
    // The builder is filtered by the selection itself, not by the overlay lists that
    // buildTopology() gave to the check.
    for (DataStore* store : m_frame.getOriginDataStores())
        if (const StoreCoreVectorT<int>* fids = m_selections.find(store))
            m_partBuilder->addSourceLayerFilter(store, *fids);
    m_partBuilder->setOutputFilterUnCertainty(true);
    m_partBuilder->setOnlyArcBuilder(false);
    m_partBuilder->setRestructEntity(true);
    if (!m_partBuilder->ouputResult()) {
        LastError::addContext("gap polygon merge");
        return false;
    }
    return true;
}

// The export alone decides the result once the selections are accepted. mergeGapPolygon() returns
// false when the net has no faces, and that does not end the run.
bool DataGapPolygonMerge::process()
{
    LastError::clear();
    if (m_selections.refused())
        return LastError::fail("gap polygon merge", m_selections.refusal());
    buildTopology();
    mergeGapPolygon();
    return exportResultData();
}

} // namespace RefineOps
} // namespace Vel
