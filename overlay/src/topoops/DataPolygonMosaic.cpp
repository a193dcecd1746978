/*
 * Lays mosaic polygons over origin polygons so that the patches replace what they cover.
 * buildTopology() makes one arc network from the touched features of both sides, process() removes
 * the arcs lying inside a patch and rebuilds the faces, and exportResultData() has the part
 * builder write them out; the calls have to come in that order. The methods rely on one numbering:
 * non-null origin stores take layer ids from 0 and the mosaic stores follow. In the
 * only-arc-builder mode patch arcs cut the origin polygons instead and are given the ids of the
 * features they cut.
 */
#include <OverlayOps/topoops/DataPolygonMosaic.h>

#include <OverlayOps/DataSpatialCheck.h>
#include <OverlayOps/topology/TopologyPartBuilder.h>

#include <Algorithm/interiorpoint/GeometryInteriorPointExtractor.h>
#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoSerial.h>
#include <Algorithm/topology/TopoUpdateInfo.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyEntityBuild.h>
#include <Geometries/Geometry.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>
#include <GeosBridge/GeometryPreparedAlgo.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreTools/DataStoreRead.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <map>
#include <set>
#include <utility>

namespace Vel {
namespace OverlayOps {

using Algorithm::AlgorithmVectorT;
using Algorithm::NetPolygon;
using Algorithm::TopoArc;
using Algorithm::Topology;
using Algorithm::TopologyEntityBuild;
using GeosBridge::GeometryPreparedAlgo;
using StoreCore::DataStore;

namespace {

// Whether the arc's own layer id or one of its common or linked pairs passes.
template <class Test>
bool anyLayerOf(const TopoArc* arc, Test test)
{
    if (test(arc->getLayerID()))
        return true;
    // Both lists are flat runs of layer id and feature id: {1,7,2,9} means feature 7 of layer 1
    // and feature 9 of layer 2. The step of 2 visits the layer ids, and an odd last entry is
    // ignored.
    for (const auto* list : {&arc->getCommonFIDs(), &arc->getLinkFIDs()})
        for (std::size_t i = 0; i + 1 < list->size(); i += 2)
            if (test((*list)[i]))
                return true;
    return false;
}

// Layer id and feature id have to match in the same pair, since feature ids repeat from layer to
// layer: {1,7,2,9} does not carry (1,9).
bool carriesPair(const TopoArc* arc, int layerId, int fid)
{
    if (arc->getLayerID() == layerId && arc->getID() == fid)
        return true;
    for (const auto* list : {&arc->getCommonFIDs(), &arc->getLinkFIDs()})
        for (std::size_t i = 0; i + 1 < list->size(); i += 2)
            if ((*list)[i] == layerId && (*list)[i + 1] == fid)
                return true;
    return false;
}

// Whether the polygon holds the point in its interior, asking the prepared
// form (made once per polygon, on first need) when the plain test cannot.
struct MosaicPatch {
    // Borrowed from the feature being read, so a patch must not outlive the block that holds the
    // feature.
    const Geometries::Geometry* geometry;
    GeosBridge::PreparedGeometry* prepared = nullptr;
    // Remembers a failed preparation, so that it is not tried again for each further arc of the
    // same polygon.
    bool preparedFailed = false;
    explicit MosaicPatch(const Geometries::Geometry* source) : geometry(source) {}
    ~MosaicPatch() { GeometryPreparedAlgo::destroy(prepared); }
    // A copy would share the prepared form and destroy it a second time.
    MosaicPatch(const MosaicPatch&) = delete;
    MosaicPatch& operator=(const MosaicPatch&) = delete;
    bool contains(const Geometries::Point& point)
    {
        // A negative answer means the plain test could not decide; 1 means inside, and other
        // values from 0 up mean not inside.
        const int plain = GeometryPreparedAlgo::polygonContainsPoint(geometry, point);
        if (plain >= 0)
            return plain == 1;
        if (prepared == nullptr && !preparedFailed) {
            prepared = GeometryPreparedAlgo::create(geometry);
            preparedFailed = prepared == nullptr;
        }
        // When no prepared form could be made the answer is false, so in doubt the arc is kept.
        return prepared != nullptr && GeometryPreparedAlgo::preparedcontains(prepared, &point);
    }
};

} // namespace

DataPolygonMosaic::DataPolygonMosaic()
    : m_partBuilder(new TopologyPartBuilder())
    , m_removedArcCount(0)
    , m_onlyArcBuilder(false)
    , m_outputFilterUnCertainty(false)
    , m_clearInsideArc(true)
    , m_sameFeatureSchema(true)
    , m_mosaicLayerThreshold(0)
{
}

DataPolygonMosaic::~DataPolygonMosaic()
{
    reset();
}

DataPolygonMosaic* DataPolygonMosaic::create()
{
    return new DataPolygonMosaic();
}

void DataPolygonMosaic::destroy(DataPolygonMosaic*& op)
{
    delete op;
    op = nullptr;
}

void DataPolygonMosaic::setFuzzyTolerance(double value)
{
    getDataSpatialCheck()->setFuzzyTolerance(value);
}

double DataPolygonMosaic::getFuzzyTolerance() const
{
    return getDataSpatialCheck()->getFuzzyTolerance();
}

void DataPolygonMosaic::setIntersectionEpsilon(double value)
{
    getDataSpatialCheck()->setIntersectionEpsilon(value);
}

double DataPolygonMosaic::getIntersectionEpsilon() const
{
    return getDataSpatialCheck()->getIntersectionEpsilon();
}

void DataPolygonMosaic::setRedundancyVertexTolerance(double value)
{
    getDataSpatialCheck()->setRedundancyVertexTolerance(value);
}

double DataPolygonMosaic::getRedundancyVertexTolerance() const
{
    return getDataSpatialCheck()->getRedundancyVertexTolerance();
}

void DataPolygonMosaic::setSplitArcCheckDuplicate(bool value)
{
    getDataSpatialCheck()->setSplitArcCheckDuplicate(value);
}

void DataPolygonMosaic::setPrecision(int value)
{
    getDataSpatialCheck()->setPrecision(value);
}

void DataPolygonMosaic::setTesselationMode(bool value)
{
    getDataSpatialCheck()->setTesselationMode(value);
}

// Nulls get no layer id, so they are not counted: for origins {A, null, B} the ids are 0 and 1,
// and the first mosaic store has id 2.
int DataPolygonMosaic::firstMosaicLayerId() const
{
    int count = 0;
    for (DataStore* store : m_frame.getOriginDataStores())
        if (store != nullptr)
            ++count;
    return count;
}

// Does nothing when a topology already stands or either side has no stores, so a second build
// needs reset() first. The overlay query runs before the build because it tells which features go
// into it.
void DataPolygonMosaic::buildTopology()
{
    if (m_frame.isBuilt() || m_frame.getOriginDataStores().empty() || m_mosaicStores.empty())
        return;
    // The part builder's source layers are the builder's stores: positions
    // among the non-null stores, the layer ids the arcs carry.
    StoreList combined;
    for (DataStore* store : m_frame.getOriginDataStores())
        if (store != nullptr)
            combined.push_back(store);
    for (DataStore* store : m_mosaicStores)
        if (store != nullptr)
            combined.push_back(store);
    if (combined.empty())
        return;

    TopologyPartBuilder& part = *m_partBuilder;
    part.setSourceLayers(combined);
    part.setResultLayers(m_resultStores);
    for (DataStore* store : m_mosaicStores)
        if (store != nullptr) {
            // The overlay copies are read from the store's current position.
            store->ResetReading();
            part.addOverlayDataStore(store);
            // The overlay reading moved the store's position; it is put back so that the next
            // reader starts at the first feature.
            store->ResetReading();
        }
    // The query gets the same tolerances as the topology, so both agree on what touches.
    part.setFuzzyTolerance(getFuzzyTolerance());
    part.setIntersectionEpsilon(getIntersectionEpsilon());
    part.setRedundancyVertexTolerance(getRedundancyVertexTolerance());
    part.queryOverlays();

    // One list per combined store: the touched features only (an empty list
    // keeps its store out of the topology).
    std::vector<TopologyOperatorFrame::FilterEntry> filters;
    const TopologyPartBuilder::IdLists& overlays = part.getOverlays();
    // List i belongs to combined store i, which holds because both follow the order given to
    // setSourceLayers().
    for (std::size_t i = 0; i < overlays.size() && i < combined.size(); ++i)
        filters.emplace_back(combined[i], overlays[i]);

    TopologyOperatorFrame::BuildSettings settings;
    settings.stepFlags = 63;
    settings.memoryLinkFIDs = true;
    settings.linkArcStyle = 7;
    settings.markImportedFaces = false;
    settings.extraStores = m_mosaicStores;
    // The same filters limit the reading in process(), so patches that touch nothing are not
    // looked at there either.
    settings.storeFilters = std::move(filters);
    settings.splitCheckOffAfterBuild = true;
    m_frame.buildTopology(settings);
}

// Sets the highest origin layer id, so that "greater than the threshold" means a mosaic layer.
// With two origin stores it is 1, and layers 2 and up are patches. Without a usable mosaic store
// the old value stays.
void DataPolygonMosaic::cacMosaicLayerID()
{
    // Positions in the builder's list; nulls are never handed to it.
    bool found = false;
    for (DataStore* store : m_mosaicStores)
        found = found || store != nullptr;
    if (found)
        m_mosaicLayerThreshold = firstMosaicLayerId() - 1;
}

// Tells which arcs a patch must not remove. In the only-arc-builder mode an arc of a layer above
// the threshold is spared; otherwise just the arcs of this very patch are, so a patch may clear
// arcs of another patch lying inside it.
bool DataPolygonMosaic::belongsToMosaic(const TopoArc* arc, int layerId, int fid) const
{
    if (m_onlyArcBuilder) {
        const int threshold = m_mosaicLayerThreshold;
        return anyLayerOf(arc, [threshold](int layer) { return layer > threshold; });
    }
    return carriesPair(arc, layerId, fid);
}

// Marks arcs first and removes them in one go at the end, so the topology stays unchanged while
// patches are tested, clipped and given entity ids.
void DataPolygonMosaic::process()
{
    m_removedArcCount = 0;
    Topology* topology = getDataSpatialCheck()->getTopology();
    if (topology == nullptr || !m_frame.isBuilt())
        return;
    const bool withEntities = m_clearInsideArc && m_onlyArcBuilder;
    if (withEntities)
        cacMosaicLayerID();

    // Kept in creation order: the faces rebuilt after the removal come out
    // the same on every run.
    Algorithm::TopoSerialSet<TopoArc> marked;
    // Counts along with the non-null mosaic stores; a null store is skipped without raising it, as
    // in the numbering of the build.
    int layerId = firstMosaicLayerId();
    StoreTools::DataStoreRead reader;
    std::vector<TopoArc*> candidates;
    for (DataStore* store : m_mosaicStores) {
        if (store == nullptr)
            continue;
        reader.reset();
        reader.setDataStore(store);
        // Reads the features that went into the topology and no others, so that fid and layerId
        // name arcs that can exist there.
        for (const TopologyOperatorFrame::FilterEntry& filter : m_frame.getFilterSelections())
            if (filter.first == store)
                reader.setFilterSelection(filter.second);
        reader.resetReading(false);
        StoreCore::StoreCoreVectorT<int> fids;
        StoreCore::StoreCoreVectorT<StoreCore::Feature*> features;
        while (reader.getNextBlock(fids, features)) {
            for (std::size_t f = 0; f < features.size(); ++f) {
                const Geometries::Geometry* geometry = features[f] != nullptr ? features[f]->GetGeometry() : nullptr;
                if (geometry == nullptr)
                    continue;
                const Geometries::GeometryType type = geometry->getGeometryType();
                if (type != Geometries::GeometryType_Polygon && type != Geometries::GeometryType_MultiPolygon)
                    continue;
                candidates.clear();
                // A quick choice by bounding box; an arc found here may still lie outside the
                // polygon.
                topology->searchTopoArcs(geometry->getEnvelope(), candidates);
                if (candidates.empty())
                    continue;
                MosaicPatch patch(geometry);
                const int fid = fids[f];
                for (TopoArc* arc : candidates) {
                    if (arc == nullptr || marked.count(arc) != 0)
                        continue;
                    // With inside clearing off, arcs that several features share are left alone.
                    if (!m_clearInsideArc && !arc->getCommonFIDs().empty())
                        continue;
                    if (belongsToMosaic(arc, layerId, fid))
                        continue;
                    // One point stands for the whole arc. That holds as long as arcs are split
                    // where they cross, since an arc then lies entirely on one side of the patch
                    // outline.
                    Geometries::GeoVectorT<Geometries::Point> middles;
                    Algorithm::GeometryInteriorPointExtractor::extractMiddlePoint(arc->getLineString(), middles);
                    if (!middles.empty() && patch.contains(middles[0]))
                        marked.insert(arc);
                }
            }
        }
        reader.reset();
        ++layerId;
    }

    // Patches are clipped to the origin layers: a patch arc outside every
    // origin feature would bound a face no origin feature had (it grew the
    // land use past the origin). In the only-arc-builder mode the patch arcs
    // cut the origin polygons and are left as they are.
    if (!m_onlyArcBuilder)
        clipMosaicToOrigin(*topology, marked);

    // Has to run before the removal: it works out feature ids from the origin arcs around each
    // patch arc, and the marked ones are about to go.
    if (withEntities)
        cacMosaicArcEntityInfo();

    if (!marked.empty()) {
        AlgorithmVectorT<TopoArc*> arcs;
        for (TopoArc* arc : marked)
            arcs.push_back(arc);
        m_removedArcCount = arcs.size();
        // The removal returns what it touched, the post-processing needs that info, and nodes and
        // arcs are put in order before the faces are built below.
        Algorithm::TopoUpdateInfo info = topology->updateRemoveArc(arcs, false);
        topology->updateArcPostProcess(info);
        topology->dealNodeArcTopology(63);
    }
    // Runs even when nothing was marked, because the export works on the faces.
    topology->buildTopoPolygon();
}

bool DataPolygonMosaic::isInsideOrigin(Topology& topology, const Geometries::Point& p, double farX,
                                       const TopoArc* skip) const
{
    const int originLayers = firstMosaicLayerId();
    const auto isOrigin = [originLayers](int layer) { return layer >= 0 && layer < originLayers; };
    // A ray to the east: inside an origin feature when it crosses that
    // feature's boundary arcs an odd number of times.
    std::vector<TopoArc*> crossed;
    // The search box is a flat line from the point to just past farX, the right edge of all arcs,
    // so no crossing to the east is missed.
    topology.searchTopoArcs(Geometries::Envelope(p.getX(), p.getY(), farX + 1.0, p.getY()), crossed);
    // Parity is kept per feature, not in total: a point inside two overlapping features crosses
    // two outlines, which would add up to an even number and read as outside.
    std::map<std::pair<int, int>, bool> odd;
    for (const TopoArc* other : crossed) {
        if (other == nullptr || other == skip || !anyLayerOf(other, isOrigin))
            continue;
        const Geometries::LineString* line = other->getLineString();
        std::size_t count = 0;
        for (std::uint64_t k = 0; line != nullptr && k + 1 < line->getPointsCount(); ++k) {
            const Geometries::Point& a = line->getPoint(k);
            const Geometries::Point& b = line->getPoint(k + 1);
            // A segment counts if exactly one end lies above the ray. With the ray at y = 5, a
            // chain y = 0, 5, 9 counts once, at its second segment, though a vertex lies on the
            // ray. Level segments never pass, so the division below cannot be by zero.
            if ((a.getY() > p.getY()) == (b.getY() > p.getY()))
                continue;
            // The x where the segment meets the ray: from (4,0) to (8,10) at y = 5 it is 4 + 5 * 4
            // / 10 = 6, a crossing for a point at x = 3 but not for one at x = 7.
            const double x = a.getX() + (p.getY() - a.getY()) * (b.getX() - a.getX()) / (b.getY() - a.getY());
            if (x > p.getX())
                ++count;
        }
        // An even number of crossings of one arc leaves the parity of its owners unchanged.
        if (count % 2 == 0)
            continue;
        // An arc names a feature once however many of its lists name it:
        // toggled once per list, a feature named twice would not count the
        // crossing, and a patch far outside the origin would read as inside.
        std::set<std::pair<int, int> > owners;
        if (isOrigin(other->getLayerID()))
            owners.insert(std::make_pair(other->getLayerID(), other->getID()));
        for (const auto* list : {&other->getCommonFIDs(), &other->getLinkFIDs()})
            for (std::size_t i = 0; i + 1 < list->size(); i += 2)
                if (isOrigin((*list)[i]))
                    owners.insert(std::make_pair((*list)[i], (*list)[i + 1]));
        // Holes work out by themselves: from within a hole the ray meets the hole's ring and then
        // the outer ring of the same feature, so the flag ends false.
        for (const auto& owner : owners)
            odd[owner] ^= true;
    }
    for (const auto& entry : odd)
        if (entry.second)
            return true;
    return false;
}

// Corrects the marks in both directions: patch arcs outside the origin are added, and origin
// outlines needed as the clipping edge are taken out. It runs before the removal, while the origin
// arcs that the inside test counts are still all there.
void DataPolygonMosaic::clipMosaicToOrigin(Topology& topology, Algorithm::TopoSerialSet<TopoArc>& marked) const
{
    const int originLayers = firstMosaicLayerId();
    const auto isOrigin = [originLayers](int layer) { return layer >= 0 && layer < originLayers; };
    double farX = -DBL_MAX;
    for (const TopoArc* arc : topology.getTopoArcs())
        if (arc != nullptr)
            farX = std::max(farX, arc->getEnvelope().getMaxX());
    std::vector<TopoArc*> keep;
    std::vector<TopoArc*> drop;
    for (TopoArc* arc : topology.getTopoArcs()) {
        if (arc == nullptr)
            continue;
        Geometries::GeoVectorT<Geometries::Point> middles;
        Algorithm::GeometryInteriorPointExtractor::extractMiddlePoint(arc->getLineString(), middles);
        if (middles.empty())
            continue;
        const Geometries::Point& p = middles[0];
        if (!anyLayerOf(arc, isOrigin)) {
            // A patch arc outside every origin feature.
            if (marked.count(arc) == 0 && !isInsideOrigin(topology, p, farX, nullptr))
                drop.push_back(arc);
            continue;
        }
        if (marked.count(arc) == 0)
            continue;
        // An origin arc inside a patch with origin on one side only is the
        // outline the patch is clipped at: it stays. The sides are probed a
        // hair off the arc's middle, across its segment there.
        const Geometries::LineString* line = arc->getLineString();
        // Looks for the segment whose midpoint is nearest to the arc's middle, and keeps its
        // direction. Squared distances are enough for comparing, and -1 stands for none found yet.
        double bestX = 0, bestY = 0, best = -1;
        for (std::uint64_t k = 0; k + 1 < line->getPointsCount(); ++k) {
            const double dx = line->getPoint(k + 1).getX() - line->getPoint(k).getX();
            const double dy = line->getPoint(k + 1).getY() - line->getPoint(k).getY();
            const double mx = (line->getPoint(k + 1).getX() + line->getPoint(k).getX()) / 2 - p.getX();
            const double my = (line->getPoint(k + 1).getY() + line->getPoint(k).getY()) / 2 - p.getY();
            const double away = mx * mx + my * my;
            if (best < 0 || away < best) {
                best = away;
                bestX = dx;
                bestY = dy;
            }
        }
        const double length = std::sqrt(bestX * bestX + bestY * bestY);
        // Written as a negation so that a NaN length is caught too; without a direction there are
        // no sides to probe and the arc stays marked.
        if (!(length > 0))
            continue;
        // The probes have to clear the tolerance yet stay close to the arc. With length 100 and
        // tolerance 0.001 the choice is between 0.00001 and about 0.01, so the latter; with
        // tolerance 0 and length 1000 the length term wins with 0.0001.
        const double offset = std::max(1e-7 * length, 10 * getFuzzyTolerance() + 1e-9);
        // The segment's direction turned a quarter to the left, scaled to the offset; for a
        // segment running east this probe lies to the north and the next one to the south.
        const Geometries::Point left(p.getX() - bestY / length * offset, p.getY() + bestX / length * offset);
        const Geometries::Point right(p.getX() + bestY / length * offset, p.getY() - bestX / length * offset);
        // Origin on both sides means an inner border between origin features, which the patch
        // replaces; one side outside is enough to keep the arc.
        if (!isInsideOrigin(topology, left, farX, nullptr) || !isInsideOrigin(topology, right, farX, nullptr))
            keep.push_back(arc);
    }
    // The two lists cannot overlap: keep holds arcs with an origin layer, drop holds arcs without
    // one.
    for (TopoArc* arc : keep)
        marked.erase(arc);
    for (TopoArc* arc : drop)
        marked.insert(arc);
}

// Gives patch arcs the ids of the origin features they run through, so that those can be put
// together again from the cut faces. An arc gets ids when its left and right faces have candidate
// features in common. They go into the arc's common list, where the export can find them.
void DataPolygonMosaic::cacMosaicArcEntityInfo()
{
    Topology* topology = getDataSpatialCheck()->getTopology();
    const int threshold = m_mosaicLayerThreshold;
    auto above = [threshold](int layer) { return layer > threshold; };
    std::vector<TopoArc*> mosaicArcs;
    for (TopoArc* arc : topology->getTopoArcs())
        if (arc != nullptr && anyLayerOf(arc, above))
            mosaicArcs.push_back(arc);
    if (mosaicArcs.empty())
        return;
    // These faces are temporary: the arcs marked for removal still bound them. They are cleared at
    // the end, and process() builds the final ones.
    topology->buildTopoPolygon();

    // Patch arcs of a face are left out, since they say nothing sure about which origin feature
    // the face belongs to.
    auto originOnly = [&above](const NetPolygon* polygon) {
        AlgorithmVectorT<TopoArc*> arcs;
        for (TopoArc* arc : polygon->getTopoArcs())
            if (arc != nullptr && !anyLayerOf(arc, above))
                arcs.push_back(arc);
        return arcs;
    };
    typedef std::pair<int, int> LayerFid;
    // Joins the two parallel lists into (layer, feature) pairs. The set sorts them, which
    // std::set_intersection below requires.
    auto pairsOf = [](const AlgorithmVectorT<int>& fids, const AlgorithmVectorT<int>& layers) {
        std::set<LayerFid> pairs;
        for (std::size_t i = 0; i < fids.size() && i < layers.size(); ++i)
            pairs.emplace(layers[i], fids[i]);
        return pairs;
    };

    for (TopoArc* arc : mosaicArcs) {
        // An arc with a face on one side only cannot run through a feature.
        if (arc->getLeftPolygon() == nullptr || arc->getRightPolygon() == nullptr)
            continue;
        const AlgorithmVectorT<TopoArc*> left = originOnly(arc->getLeftPolygon());
        const AlgorithmVectorT<TopoArc*> right = originOnly(arc->getRightPolygon());
        AlgorithmVectorT<int> fids, layers;
        TopologyEntityBuild::searchArcsPossibleEntityInfo(left, fids, layers);
        const std::set<LayerFid> leftCandidates = pairsOf(fids, layers);
        fids.clear();
        layers.clear();
        TopologyEntityBuild::searchArcsPossibleEntityInfo(right, fids, layers);
        const std::set<LayerFid> rightCandidates = pairsOf(fids, layers);
        if (leftCandidates.empty() || rightCandidates.empty())
            continue;
        std::vector<LayerFid> common;
        std::set_intersection(leftCandidates.begin(), leftCandidates.end(), rightCandidates.begin(),
                              rightCandidates.end(), std::back_inserter(common));
        if (common.empty())
            continue;

        // A shared candidate is kept if the left face's arcs confirm it; the right face is asked
        // just when the left confirms none. The calls take the feature id before the layer id, the
        // reverse of the pair.
        std::set<LayerFid> kept;
        for (const LayerFid& pair : common)
            if (TopologyEntityBuild::findArcsEntityInfo(left, pair.second, pair.first))
                kept.insert(pair);
        if (kept.empty())
            for (const LayerFid& pair : common)
                if (TopologyEntityBuild::findArcsEntityInfo(right, pair.second, pair.first))
                    kept.insert(pair);
        double pickThreshold = 0.8;
        bool twoPicks = false;
        if (kept.empty()) {
            // With nothing confirmed, guessing by share is allowed only if at least two candidates
            // are shared and both faces have fewer than 4 origin arcs; the limit then falls from
            // 0.8 to 0.5 and two picks are possible.
            if (common.size() < 2 || left.size() >= 4 || right.size() >= 4)
                continue;
            pickThreshold = 0.5;
            twoPicks = true;
        }
        // The face with more candidates does the ranking; on a tie it is the left one.
        const AlgorithmVectorT<TopoArc*>& ranked =
            rightCandidates.size() > leftCandidates.size() ? right : left;
        AlgorithmVectorT<int> rankFids, rankLayers;
        AlgorithmVectorT<double> shares;
        TopologyEntityBuild::searchArcsEntityInfos(ranked, rankFids, rankLayers, shares);
        // Shares of {0.6, 0.5} add both pairs under the lower limit and none under 0.8. Since kept
        // is a set, a pair confirmed before is not written twice.
        if (!rankFids.empty() && rankLayers.size() >= 1 && shares.size() >= 1 && shares[0] >= pickThreshold) {
            kept.emplace(rankLayers[0], rankFids[0]);
            if (twoPicks && rankFids.size() >= 2 && rankLayers.size() >= 2 && shares.size() >= 2
                && shares[1] >= 0.5)
                kept.emplace(rankLayers[1], rankFids[1]);
        }
        if (kept.empty())
            continue;
        // Ascending by feature id, then layer id; written layer id first.
        std::vector<LayerFid> ordered(kept.begin(), kept.end());
        // Gives a fixed order: (0,9) and (1,4) come out as (1,4), (0,9) and are appended as 1, 4,
        // 0, 9.
        std::sort(ordered.begin(), ordered.end(), [](const LayerFid& a, const LayerFid& b) {
            return a.second != b.second ? a.second < b.second : a.first < b.first;
        });
        for (const LayerFid& pair : ordered) {
            arc->getCommonFIDs().push_back(pair.first);
            arc->getCommonFIDs().push_back(pair.second);
        }
    }
    topology->clearNodeArcPolygons(false, false, false);
}

bool DataPolygonMosaic::exportResultData()
{
    DataSpatialCheck* check = getDataSpatialCheck();
    // More result stores than the check has stores is refused before the part builder is touched.
    if (check->getOriginDataStoreCount() < m_resultStores.size())
        return false;
    Topology* topology = check->getTopology();
    TopologyPartBuilder& part = *m_partBuilder;
    part.setTopology(topology);
    part.setUnCertaintyLayerIDRule(2);
    if (topology != nullptr)
        part.setUnCertaintyNetPolygons(topology->getNetPolygons());
    part.setOutputFilterUnCertainty(m_outputFilterUnCertainty);
    part.setOnlyArcBuilder(m_onlyArcBuilder);
    part.setSameFeatureSchema(m_sameFeatureSchema);
    // This geometry setting is made just for the only-arc-builder mode; otherwise the part builder
    // keeps the value it has.
    if (m_onlyArcBuilder)
        part.setRestuctSingleGeo(6);
    part.setRestructEntity(true);
    return part.ouputResult();
}

// Drops topology, stores and counters but keeps the mode flags, so the object can be filled and
// run again with the same settings.
void DataPolygonMosaic::reset()
{
    m_frame.reset();
    // The layers, then the overlay state (clear(true)).
    m_partBuilder->reset();
    m_mosaicStores.clear();
    m_resultStores.clear();
    m_mosaicLayerThreshold = 0;
    m_removedArcCount = 0;
}

} // namespace OverlayOps
} // namespace Vel
