// The uncertain faces: each is given to a candidate feature by its recorded
// entities, a delegate point, or the share of the face the candidate covers.

#include <OverlayOps/topology/TopologyNetPolygonBuilder.h>

#include <OverlayOps/DataStoreSetup.h>

#include <Algorithm/geom/CoorTransform.h>
#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/interiorpoint/GeometryInteriorPointExtractor.h>
#include <Algorithm/polygonset/PolygonSetOperator.h>
#include <Algorithm/topology/TopoPolygon.h>

#include <Algorithm/index/RTree.h>

#include <GeosBridge/GeometryAlgo.h>
#include <GeosBridge/GeometryPreparedAlgo.h>

#include <Geometries/Envelope.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>

#include <RefineKernel/TopologyFilter/NetPolygonFilter.h>

#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreTools/DataStoreRead.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <unordered_set>

namespace Vel {
namespace OverlayOps {

using Algorithm::AlgorithmVectorT;
using Algorithm::PolygonSetOperator;
using Algorithm::TopoPolygon;
using Geometries::Envelope;
using Geometries::Geometry;
using Geometries::GeometryFactory;
using GeosBridge::GeometryPreparedAlgo;
using GeosBridge::PreparedGeometry;
using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::StoreCoreVectorT;

namespace {

// Lets a unique_ptr hand its geometry back to the factory instead of calling delete. The pointer
// skips the deleter when it is null, so an empty GeometryPtr needs no special case.
struct GeometryDeleter {
    void operator()(Geometry* geometry) const { GeometryFactory::destoryGeometry(geometry); }
};
using GeometryPtr = std::unique_ptr<Geometry, GeometryDeleter>;

struct PreparedDeleter {
    void operator()(PreparedGeometry* prepared) const { GeometryPreparedAlgo::destroy(prepared); }
};
using PreparedPtr = std::unique_ptr<PreparedGeometry, PreparedDeleter>;

struct OperatorDeleter {
    void operator()(PolygonSetOperator* op) const { PolygonSetOperator::destroy(op); }
};
using OperatorPtr = std::unique_ptr<PolygonSetOperator, OperatorDeleter>;

// Candidates by envelope, as positions in the candidate list.
typedef Algorithm::RTree<std::uint32_t> CandidateTree;

// A null geometry counts as zero area, so an intersection that yields no result can be treated
// like an overlap of size 0.
double areaOf(const Geometry* geometry)
{
    return geometry != nullptr ? Algorithm::GeometryAlgorithm::cacGeometryArea(geometry) : 0.0;
}

// (layer id, feature id).
typedef std::pair<int, int> Key;

// Packs the layer id into the high 32 bits and the feature id into the low 32: (1, 2) becomes
// 0x0000000100000002. Both ids pass through uint32 first, because a negative feature id widened
// directly would fill the high half with ones and wipe out the layer id.
struct KeyHash {
    std::size_t operator()(const Key& key) const
    {
        return std::hash<std::uint64_t>()((static_cast<std::uint64_t>(static_cast<std::uint32_t>(key.first)) << 32)
                                          | static_cast<std::uint32_t>(key.second));
    }
};

} // namespace

// One uncertain search: the candidates of the faces read once per layer,
// indexed, and the faces decided one by one.
class TopologyNetPolygonBuilder::UnCertaintySearch {
public:
    // Keeps a reference to the builder and reads its rules, layers and transform throughout, so
    // the builder must outlive the search.
    UnCertaintySearch(TopologyNetPolygonBuilder& builder, bool secondPass)
        : m_b(builder), m_secondPass(secondPass)
    {
    }

    bool run(const TopoPolygonVector& polygons, std::vector<LayerGroup>& groups);

private:
    // A candidate feature as read from its source layer: the geometry is
    // taken over from the feature read. Most candidates are only looked up
    // by envelope: the grid copy and the prepared form are made on first
    // use, and a polygon answers point tests on its own vertices without a
    // prepared form.
    struct Candidate {
        // Null until the feature has been read with a geometry. candidate() then reports the key
        // as absent, and the slot is left out of the index.
        GeometryPtr world;
        Envelope worldEnvelope;
        double worldArea = 0.0;
        // Mutable because the grid copy and prepared form are filled in through const references.
        // Nothing locks these writes, so one search must stay on one thread.
        mutable GeometryPtr pixel;
        mutable double pixelArea = 0.0;
        // The pixel grid is too coarse for it.
        mutable bool small = false;
        mutable bool pixelMade = false;
        // Declared after the world geometry it is made from, so it is destroyed before it.
        mutable PreparedPtr prepared;
        // Kept apart from the pointer so that a preparation that gave null is remembered and not
        // tried again for each point.
        mutable bool preparedMade = false;
    };
    // A candidate's share of one face.
    struct Share {
        Key key;
        double intersection = 0.0;
        // The area the intersection is divided by: the candidate's own or the face's, as
        // computeShare chooses. It is in the same unit as the intersection.
        double denominator = 0.0;
    };
    // The face being decided.
    struct Face {
        const Geometries::Polygon* shape = nullptr;
        PreparedPtr prepared;
        // True when areas are measured in world units, false for pixel units. It is settled once
        // per face before any share is computed, since shares in different units could not be
        // ranked against each other.
        bool worldMode = true;
        // The face's own area, in the unit that worldMode selects.
        double reference = 0.0;
    };

    bool permitted(const Key& key) const;
    void prepareFilterAndGrid(const TopoPolygonVector& polygons);
    // keys: sorted, each once.
    void readCandidates(const std::vector<Key>& keys);
    bool decideByEntities(TopoPolygon* polygon, Key& assigned);
    // True when the step decided the face (assigned is then set or left
    // at -1); stop is set when no later step may run.
    bool decideByDelegatePoint(const Geometries::Polygon* shape, Key& assigned, bool& stop);
    bool decideByShares(const Geometries::Polygon* shape, const Key* keys, std::size_t keyCount, Key& assigned);
    bool decideByLastResort(const Geometries::Polygon* shape, Key& assigned);
    bool computeShare(Face& face, const Key& key, Share& share);
    bool isOutputPolygon(const Share& share, const Face& face) const;
    const Candidate* candidate(const Key& key) const;
    // The candidate's copy on the pixel grid, with its area and size test.
    const Candidate& withPixel(const Candidate& entry) const;
    const PreparedGeometry* preparedOf(const Candidate& entry) const;
    // The candidate holds the point in its interior.
    bool containsPoint(const Candidate& entry, const Geometries::Point& point) const;
    // The positions of the indexed candidates whose envelopes hold the
    // point, in the index's order; the list is overwritten by the next call.
    const std::vector<std::uint32_t>& hitsAt(const Geometries::Point& point);

    TopologyNetPolygonBuilder& m_b;
    bool m_secondPass;
    // Keys of the features listed in the source layer filters. When empty, permitted() lets every
    // key through in both passes.
    std::unordered_set<Key, KeyHash> m_filterCandidates;
    // The candidates asked for, sorted and each once, and beside them what
    // was read for each (a world geometry only for those read): one slot
    // per key made at once, found by a binary search of the keys, instead
    // of a node per candidate in a hashed index.
    std::vector<Key> m_candidateKeys;
    // Runs parallel to m_candidateKeys, and the index stores positions into both. Neither may be
    // reordered or resized after the index is filled.
    std::vector<Candidate> m_candidates;
    // Filled in key order, so that its shape, and thus the order of its
    // hits, is the same on every run.
    std::unique_ptr<CandidateTree> m_tree;
    // Both operators hold the current face as Clip, loaded once per face, while computeShare swaps
    // the Subject for each candidate.
    OperatorPtr m_worldOperator;
    OperatorPtr m_pixelOperator;
    // World area of one grid pixel, which converts between pixel areas and world areas.
    // prepareFilterAndGrid must set it before withPixel runs, as the size test there multiplies by
    // it.
    double m_pixelArea = 0.0;
    // Lists refilled for every face: kept here so that deciding a face
    // allocates nothing once they have grown.
    AlgorithmVectorT<int> m_pairs;
    std::vector<Key> m_keys;
    std::vector<std::uint32_t> m_hits;
    std::vector<std::pair<Key, std::uint32_t> > m_pointHits;
    std::vector<std::pair<double, Key> > m_order;
    std::vector<Share> m_shares;
};

// Clears the groups before anything can fail, so a false return leaves no groups from an earlier
// call. With output limited to polygon layers and no such layer present, no feature could take a
// face and the search is not started.
bool TopologyNetPolygonBuilder::searchValidTopoPolygonUnCertainty(const TopoPolygonVector& polygons, bool secondPass,
                                                                  std::vector<LayerGroup>& groups)
{
    groups.clear();
    if (m_outputOnlyPolygonLayer && getPolygonLyrs().empty())
        return false;
    UnCertaintySearch search(*this, secondPass);
    return search.run(polygons, groups);
}

// Splits the features between the two passes. If the filter holds (0, 5), the first pass refuses
// (0, 5) and accepts (0, 6), and the second pass does the reverse.
bool TopologyNetPolygonBuilder::UnCertaintySearch::permitted(const Key& key) const
{
    if (m_filterCandidates.empty())
        return true;
    const bool held = m_filterCandidates.count(key) != 0;
    return m_secondPass ? held : !held;
}

// Returns null both for a key that was never asked for and for one whose feature was not read, so
// callers need a single check. The pointer stays valid until readCandidates rebuilds the slots.
const TopologyNetPolygonBuilder::UnCertaintySearch::Candidate*
TopologyNetPolygonBuilder::UnCertaintySearch::candidate(const Key& key) const
{
    const auto found = std::lower_bound(m_candidateKeys.begin(), m_candidateKeys.end(), key);
    if (found == m_candidateKeys.end() || *found != key)
        return nullptr;
    const Candidate& entry = m_candidates[static_cast<std::size_t>(found - m_candidateKeys.begin())];
    return entry.world != nullptr ? &entry : nullptr;
}

const TopologyNetPolygonBuilder::UnCertaintySearch::Candidate&
TopologyNetPolygonBuilder::UnCertaintySearch::withPixel(const Candidate& entry) const
{
    if (!entry.pixelMade) {
        entry.pixelMade = true;
        // The transform works in place, so it is given a clone; the world geometry is still needed
        // for point tests and world shares.
        entry.pixel.reset(entry.world->clone());
        m_b.m_coorTransform->transform(entry.pixel.get(), true);
        entry.pixelArea = areaOf(entry.pixel.get());
        const double worldEnvelopeArea = entry.worldEnvelope.getAera();
        const double pixelEnvelopeArea = entry.pixel->getEnvelope().getAera();
        // Compares the grid envelope, converted back to world units, with the true one. With a
        // pixel area of 4, an envelope of area 1 that snaps to one pixel gives 4 / 1 = 4 and is
        // small; one of area 16 that snaps to 6 pixels gives 24 / 16 = 1.5 and is not. An envelope
        // of zero area cannot be divided by and stays not small.
        entry.small = worldEnvelopeArea > 0.0 && pixelEnvelopeArea * m_pixelArea / worldEnvelopeArea > 2.0;
    }
    return entry;
}

const PreparedGeometry* TopologyNetPolygonBuilder::UnCertaintySearch::preparedOf(const Candidate& entry) const
{
    if (!entry.preparedMade) {
        entry.preparedMade = true;
        entry.prepared.reset(GeometryPreparedAlgo::create(entry.world.get()));
    }
    return entry.prepared.get();
}

// Tries the direct polygon test first. A negative answer means that test gave no verdict, and only
// then is the prepared form built and asked.
bool TopologyNetPolygonBuilder::UnCertaintySearch::containsPoint(const Candidate& entry,
                                                                 const Geometries::Point& point) const
{
    const int answer = GeometryPreparedAlgo::polygonContainsPoint(entry.world.get(), point);
    if (answer >= 0)
        return answer == 1;
    return GeometryPreparedAlgo::preparedcontains(preparedOf(entry), &point);
}

void TopologyNetPolygonBuilder::UnCertaintySearch::prepareFilterAndGrid(const TopoPolygonVector& polygons)
{
    // The filter is built once per builder, so a later search on the same builder reuses the
    // entity info from the first set of faces and the rule bits in force at that time.
    if (!m_b.m_netPolygonFilterBuilt) {
        m_b.m_netPolygonFilter->addTopoPolygon(polygons);
        m_b.m_netPolygonFilter->setBuildTopoPolygonEntityInfo((m_b.m_unCertaintyLayerIDRule & kRuleEntityInfo) != 0);
        m_b.m_netPolygonFilter->buildEntityInfo();
        m_b.m_netPolygonFilterBuilt = true;
    }
    // The grid is also laid out only once, over the union of the face envelopes. The extent and
    // settings have to be in place before cacTransform derives the scale from them.
    if (m_b.m_mapExtent == nullptr) {
        m_b.m_mapExtent.reset(new Envelope());
        for (const TopoPolygon* polygon : polygons)
            if (polygon != nullptr)
                m_b.m_mapExtent->expandToInclude(polygon->getEnvelope());
        const double resolution = static_cast<double>(m_b.m_coorTransformResolution);
        m_b.m_coorTransform->setMapExtent(m_b.m_mapExtent.get());
        m_b.m_coorTransform->setClientExtent(resolution, resolution);
        m_b.m_coorTransform->setClientIntResult(true);
        m_b.m_coorTransform->cacTransform();
    }
    // Done on each search, even when the grid already exists, because m_pixelArea belongs to this
    // object and starts at 0. Squaring the width takes pixels as square.
    const double width = m_b.m_coorTransform->getPixelWidth();
    m_pixelArea = width * width;
}

// Gathers each face's permitted keys, reads all those candidates together, then decides face by
// face: entities, delegate point if enabled, shares, and last the interior point if its rule is
// set. The filter keys must be collected before the first permitted() call, and readCandidates
// must come before any decision because it creates the index and the operators. Returns true when
// at least one face was assigned.
bool TopologyNetPolygonBuilder::UnCertaintySearch::run(const TopoPolygonVector& polygons,
                                                       std::vector<LayerGroup>& groups)
{
    if (polygons.empty())
        return false;
    // The layer id in a key is the layer's position in m_sourceLayers, so j serves directly as the
    // first half.
    for (std::size_t j = 0; j < m_b.m_sourceLayers.size(); ++j) {
        auto filter = m_b.m_sourceLayerFilters.find(m_b.m_sourceLayers[j]);
        if (filter == m_b.m_sourceLayerFilters.end())
            continue;
        for (int fid : filter->second)
            m_filterCandidates.emplace(static_cast<int>(j), fid);
    }
    prepareFilterAndGrid(polygons);

    // The candidates of each face, as its arcs tell them: the lists of all
    // faces back to back, face i's from recordedFirst[i] to
    // recordedFirst[i + 1].
    std::vector<Key> recorded;
    std::vector<std::size_t> recordedFirst;
    recordedFirst.reserve(polygons.size() + 1);
    AlgorithmVectorT<int>& pairs = m_pairs;
    for (const TopoPolygon* polygon : polygons) {
        // Pushed even for null faces and faces without entities, so that recordedFirst stays
        // aligned with polygons. Lists of 2, 0 and 3 keys give the offsets 0, 2, 2, 5.
        recordedFirst.push_back(recorded.size());
        if (polygon == nullptr || !m_b.m_netPolygonFilter->searchPossibleEntityInfo(polygon, pairs))
            continue;
        // The list is flat, feature id first and layer id second, while a key is the other way
        // round: {7, 2, 9, 0} gives (2, 7) and (0, 9). Testing k + 1 keeps an odd trailing value
        // from being read as a pair.
        for (std::size_t k = 0; k + 1 < pairs.size(); k += 2) {
            const Key key(pairs[k + 1], pairs[k]);
            if (permitted(key))
                recorded.push_back(key);
        }
    }
    // Closing offset, so the last face can also take its end from recordedFirst[i + 1].
    recordedFirst.push_back(recorded.size());
    if (recorded.empty())
        return false;
    // Sorted as a copy, because recorded must keep its per-face order for the offsets to hold.
    // Dropping duplicates gives one slot per key for the binary searches.
    std::vector<Key> all(recorded);
    std::sort(all.begin(), all.end());
    all.erase(std::unique(all.begin(), all.end()), all.end());
    readCandidates(all);

    std::vector<std::pair<Key, TopoPolygon*> > assigned;
    assigned.reserve(polygons.size());
    for (std::size_t i = 0; i < polygons.size(); ++i) {
        TopoPolygon* polygon = polygons[i];
        if (polygon == nullptr)
            continue;
        const Geometries::Polygon* shape = polygon->getPolygonWithIsland();
        // A face without a shape or with zero area gets no owner; no share of it could be
        // computed.
        if (shape == nullptr || shape->getAera() == 0.0)
            continue;
        // A layer id of -1 marks the face as unassigned.
        Key key(-1, -1);
        bool decided = decideByEntities(polygon, key);
        bool stop = false;
        if (!decided && m_b.m_unCertaintyUseDelegatePoint)
            decided = decideByDelegatePoint(shape, key, stop);
        // stop is raised when no delegate point could be found, and it bars both the shares and
        // the last resort for this face.
        if (!decided && !stop) {
            const std::size_t first = recordedFirst[i];
            const std::size_t count = recordedFirst[i + 1] - first;
            if (count != 0)
                decided = decideByShares(shape, recorded.data() + first, count, key);
            if (!decided && (m_b.m_unCertaintyLayerIDRule & kRuleLastResortPoint) != 0)
                decided = decideByLastResort(shape, key);
        }
        // Tests the key and not decided, since the delegate point step can settle a face as having
        // no owner.
        if (key.first >= 0)
            assigned.emplace_back(key, polygon);
    }
    m_b.groupByLayer(assigned, groups);
    return !assigned.empty();
}

void TopologyNetPolygonBuilder::UnCertaintySearch::readCandidates(const std::vector<Key>& keys)
{
    const std::set<int> polygonLayers = m_b.getPolygonLyrs();
    DataStore* lastRead = nullptr;
    m_tree.reset(new CandidateTree());
    m_candidateKeys = keys;
    m_candidates.clear();
    m_candidates.resize(keys.size());
    // The keys are sorted, so each layer forms one run and is read once. For (0, 3), (0, 8), (2,
    // 1), layer 0 is read for features 3 and 8, then layer 2 for feature 1.
    for (auto first = keys.begin(); first != keys.end();) {
        const int layerId = first->first;
        StoreCoreVectorT<int> fids;
        auto last = first;
        for (; last != keys.end() && last->first == layerId; ++last)
            fids.push_back(last->second);
        // Moved on before the checks below; their continue would otherwise return to the same run
        // forever.
        first = last;
        if (layerId < 0 || static_cast<std::size_t>(layerId) >= m_b.m_sourceLayers.size()
            || (m_b.m_outputOnlyPolygonLayer && polygonLayers.count(layerId) == 0))
            continue;
        DataStore* source = m_b.m_sourceLayers[static_cast<std::size_t>(layerId)];
        if (source == nullptr)
            continue;
        lastRead = source;
        StoreCoreVectorT<Feature*> features;
        StoreTools::DataStoreRead reader;
        reader.reset();
        reader.setDataStore(source);
        reader.setFilterSelection(fids);
        reader.resetReading(false);
        StoreCoreVectorT<int> blockFids;
        while (reader.getNextBlock(blockFids, features)) {
            for (Feature* feature : features) {
                if (feature == nullptr || feature->GetGeometry() == nullptr)
                    continue;
                const Key key(layerId, feature->FID());
                // Features are matched by key and not by reading order, and one that was not asked
                // for is ignored.
                const auto at = std::lower_bound(m_candidateKeys.begin(), m_candidateKeys.end(), key);
                if (at == m_candidateKeys.end() || *at != key)
                    continue;
                Candidate& entry = m_candidates[static_cast<std::size_t>(at - m_candidateKeys.begin())];
                // The reader drops the feature with its next block: its
                // geometry is taken rather than copied when it owns it.
                Geometry* geometry = feature->ReleaseGeometry();
                // A null release means the feature does not own its geometry, so a clone is taken
                // to give the slot something it may destroy.
                entry.world.reset(geometry != nullptr ? geometry : feature->GetGeometry()->clone());
                entry.worldEnvelope = entry.world->getEnvelope();
                entry.worldArea = areaOf(entry.world.get());
                entry.pixel.reset();
                entry.pixelMade = false;
                entry.prepared.reset();
                entry.preparedMade = false;
            }
        }
    }
    // Inserted in key order, so that the index (and its search order) is the
    // same on every run.
    for (std::size_t i = 0; i < m_candidates.size(); ++i) {
        // Unread slots stay out of the index. The point steps rely on this: they use the world
        // geometry of a hit without a null check.
        if (m_candidates[i].world == nullptr)
            continue;
        const Envelope& envelope = m_candidates[i].worldEnvelope;
        const double lo[2] = {envelope.getMinX(), envelope.getMinY()};
        const double hi[2] = {envelope.getMaxX(), envelope.getMaxY()};
        m_tree->insertRect(lo, hi, static_cast<std::uint32_t>(i));
    }

    // The last layer read sets the precision for all world intersections: 8 for geographic data,
    // whose coordinates are degrees and need finer steps, and 3 otherwise or when no layer was
    // read.
    const bool geographic = lastRead != nullptr && DataStoreSetup::isDataStoreGeographic(lastRead);
    m_worldOperator.reset(PolygonSetOperator::create());
    m_worldOperator->setPrecision(geographic ? 8 : 3);
    m_pixelOperator.reset(PolygonSetOperator::create());
    m_pixelOperator->setPrecision(0);
}

// Applies only to net polygons and only when the entity rule is set. Returning false leaves the
// face to the later steps.
bool TopologyNetPolygonBuilder::UnCertaintySearch::decideByEntities(TopoPolygon* polygon, Key& assigned)
{
    if (polygon->getTopoPolygonType() != TopoPolygon::TopoPolygonType_NetPolygon
        || (m_b.m_unCertaintyLayerIDRule & kRuleEntityInfo) == 0)
        return false;
    AlgorithmVectorT<int>& pairs = m_pairs;
    if (!m_b.m_netPolygonFilter->searchEntityInfo(polygon, pairs))
        return false;
    // Held-back features take no face in the first pass, and only they do in
    // the second.
    std::vector<Key>& keys = m_keys;
    keys.clear();
    for (std::size_t k = 0; k + 1 < pairs.size(); k += 2) {
        const Key key(pairs[k + 1], pairs[k]);
        if (permitted(key))
            keys.push_back(key);
    }
    // A single remaining key wins outright, with no geometry consulted.
    if (keys.size() == 1) {
        assigned = keys[0];
        return true;
    }
    if (keys.size() < 2)
        return false;
    const Candidate* a = candidate(keys[0]);
    const Candidate* b = candidate(keys[1]);
    if (a == nullptr || b == nullptr)
        return false;
    // Of the first two keys, the feature with the smaller envelope wins: areas of 40 and 100 give
    // the face to the first. Equal areas go to the second key. If either feature was not read, the
    // step gives no decision.
    assigned = a->worldEnvelope.getAera() < b->worldEnvelope.getAera() ? keys[0] : keys[1];
    return true;
}

const std::vector<std::uint32_t>& TopologyNetPolygonBuilder::UnCertaintySearch::hitsAt(const Geometries::Point& point)
{
    m_hits.clear();
    // The point is searched as a rectangle whose two corners coincide. A hit only means that the
    // envelope holds the point, so callers still need containsPoint.
    const double at[2] = {point.getX(), point.getY()};
    m_tree->searchRect(at, at, m_hits);
    return m_hits;
}

bool TopologyNetPolygonBuilder::UnCertaintySearch::decideByDelegatePoint(const Geometries::Polygon* shape,
                                                                         Key& assigned, bool& stop)
{
    GeometryPtr point;
    // The rule picks which routine supplies the interior point. Different points may fall in
    // different candidates, so this choice can change the owner.
    if ((m_b.m_unCertaintyLayerIDRule & kRuleTriangulationPoint) != 0)
        point.reset(Algorithm::GeometryInteriorPointExtractor::extractPolygonInteriorPoint(shape));
    else
        point.reset(GeosBridge::GeometryAlgo::getInteriorPoint(shape));
    if (point == nullptr || point->getGeometryType() != Geometries::GeometryType_Point) {
        stop = true;
        return false;
    }
    const Geometries::Point& at = *static_cast<const Geometries::Point*>(point.get());
    std::vector<std::pair<Key, std::uint32_t> >& hits = m_pointHits;
    hits.clear();
    // Searches all indexed candidates, not just those recorded for this face, so a feature missing
    // from the face's arcs can still win here.
    for (std::uint32_t index : hitsAt(at))
        hits.emplace_back(m_candidateKeys[index], index);
    const unsigned char rule = m_b.m_unCertaintyLayerIDRule;
    const bool ordered = (rule & (kRuleAscending | kRuleDescending)) != 0;
    // Orders the hits by layer id, then feature id; without an order rule they stay in index
    // order. Ascending prevails if both bits are set. Hits (1, 4) and (0, 9) are tried as (0, 9),
    // (1, 4) when ascending. If no ordered hit contains the point, the step still reports the face
    // as decided, with the key left at -1, so it ends without an owner.
    if (ordered) {
        const bool ascending = (rule & kRuleAscending) != 0;
        std::stable_sort(hits.begin(), hits.end(),
                         [ascending](const std::pair<Key, std::uint32_t>& a, const std::pair<Key, std::uint32_t>& b) {
                             return ascending ? a.first < b.first : b.first < a.first;
                         });
    }
    for (const auto& hit : hits) {
        if (containsPoint(m_candidates[hit.second], at)) {
            assigned = hit.first;
            return true;
        }
    }
    // With an order rule the point's candidates have had their say.
    return ordered && !hits.empty();
}

// Takes the first candidate in index order that contains the interior point, whatever share of the
// face it covers. The order rules and the area ratio play no part here.
bool TopologyNetPolygonBuilder::UnCertaintySearch::decideByLastResort(const Geometries::Polygon* shape, Key& assigned)
{
    GeometryPtr point(Algorithm::GeometryInteriorPointExtractor::extractPolygonInteriorPoint(shape));
    if (point == nullptr)
        return false;
    const Geometries::Point& at = *static_cast<const Geometries::Point*>(point.get());
    for (std::uint32_t index : hitsAt(at)) {
        if (containsPoint(m_candidates[index], at)) {
            assigned = m_candidateKeys[index];
            return true;
        }
    }
    return false;
}

// Needs the face already loaded as Clip in both operators, and its mode and reference area set.
// Returns false when the candidate was not read or does not intersect the face. A true result may
// still carry a zero intersection, as when they only touch, which decideByShares sorts out.
bool TopologyNetPolygonBuilder::UnCertaintySearch::computeShare(Face& face, const Key& key, Share& share)
{
    const Candidate* found = candidate(key);
    if (found == nullptr || !GeometryPreparedAlgo::preparedintersects(face.prepared.get(), found->world.get()))
        return false;
    auto worldShare = [this, found](double& intersection, double& candidateArea) {
        // Clears only the Subject side, so the face in Clip survives for the next candidate.
        m_worldOperator->clearPolygon(PolygonSetOperator::Subject);
        m_worldOperator->addGeometry(found->world.get(), PolygonSetOperator::Subject, 0);
        GeometryPtr common(m_worldOperator->execute(PolygonSetOperator::Intersection));
        intersection = areaOf(common.get());
        candidateArea = found->worldArea;
    };
    double intersection = 0.0;
    double candidateArea = 0.0;
    if (face.worldMode) {
        worldShare(intersection, candidateArea);
    } else {
        m_pixelOperator->clearPolygon(PolygonSetOperator::Subject);
        m_pixelOperator->addGeometry(withPixel(*found).pixel.get(), PolygonSetOperator::Subject, 0);
        GeometryPtr common(m_pixelOperator->execute(PolygonSetOperator::Intersection));
        intersection = areaOf(common.get());
        candidateArea = found->pixelArea;
        // A thin candidate or overlap can collapse to nothing when snapped to whole pixels, which
        // would wrongly read as no coverage.
        if (candidateArea == 0.0 || common == nullptr || intersection == 0.0) {
            // The grid lost the candidate or the overlap: world areas, in
            // pixel units so that they compare with the others.
            worldShare(intersection, candidateArea);
            // With a pixel area of 4, a world overlap of 2 becomes 0.5 and a candidate area of 3
            // becomes 0.75. The ratio is unchanged, but the overlap can now be ranked beside
            // shares measured in pixels.
            if (m_pixelArea > 0.0) {
                intersection /= m_pixelArea;
                candidateArea /= m_pixelArea;
            }
        }
    }
    double denominator = candidateArea;
    // Divides by the larger of candidate and face unless the rule asks for the candidate's own
    // area. An overlap of 30 with a candidate of 40 and a face of 100 gives 0.3, or 0.75 under
    // that rule. A candidate without area falls back to the face.
    if (denominator == 0.0 || ((m_b.m_unCertaintyLayerIDRule & kRuleOwnAreaOnly) == 0 && face.reference > denominator))
        denominator = face.reference;
    share.key = key;
    share.intersection = intersection;
    share.denominator = denominator;
    return true;
}

// A ratio of zero or less turns the test off. Otherwise the share must be strictly above it: with
// 0.5, an overlap of 50 out of 100 fails and 51 passes.
bool TopologyNetPolygonBuilder::UnCertaintySearch::isOutputPolygon(const Share& share, const Face& face) const
{
    const double ratio = m_b.m_unCertaintyAreaRatio;
    if (ratio <= 0.0)
        return true;
    const double denominator = share.denominator != 0.0 ? share.denominator : face.reference;
    return denominator != 0.0 && ratio < share.intersection / denominator;
}

// Measures how much of the face each recorded candidate covers and gives it to the one with the
// largest overlap, provided the ratio test passes. Returns false with assigned untouched if none
// qualifies.
bool TopologyNetPolygonBuilder::UnCertaintySearch::decideByShares(const Geometries::Polygon* shape, const Key* keys,
                                                                  std::size_t keyCount, Key& assigned)
{
    Face face;
    face.shape = shape;
    face.prepared.reset(GeometryPreparedAlgo::create(shape));
    if (face.prepared == nullptr)
        return false;
    // Only the Clip side is replaced; a face left there from the previous call would otherwise
    // take part in this one's intersections.
    m_worldOperator->clearPolygon(PolygonSetOperator::Clip);
    m_worldOperator->addGeometry(shape, PolygonSetOperator::Clip, 0);
    GeometryPtr pixelShape(shape->clone());
    m_b.m_coorTransform->transform(pixelShape.get(), true);
    m_pixelOperator->clearPolygon(PolygonSetOperator::Clip);
    m_pixelOperator->addGeometry(pixelShape.get(), PolygonSetOperator::Clip, 0);

    const double worldArea = areaOf(shape);
    const double pixelArea = areaOf(pixelShape.get());
    const Key* const keysEnd = keys + keyCount;
    bool anySmall = false;
    for (const Key* key = keys; key != keysEnd; ++key) {
        const Candidate* found = candidate(*key);
        // The test short-circuits after the first small candidate, so no further grid copies are
        // made for a face that will be measured in world units anyway.
        anySmall = anySmall || (found != nullptr && withPixel(*found).small);
    }
    // Faces the grid would distort (too small for its pixels, or beside a
    // small candidate) are measured in world coordinates.
    face.worldMode = pixelArea == 0.0 || (worldArea > 0.0 && pixelArea * m_pixelArea / worldArea > 2.0) || anySmall;
    face.reference = face.worldMode ? worldArea : pixelArea;

    std::vector<Share>& shares = m_shares;
    shares.clear();
    const double envelopeRatio = m_b.m_envelopeIntersectAreaRatio;
    if (envelopeRatio > 0.0) {
        // Largest envelope overlap first: the likely owner is measured first
        // and usually ends the search.
        std::vector<std::pair<double, Key> >& order = m_order;
        order.clear();
        const Envelope& faceEnvelope = shape->getEnvelope();
        for (const Key* key = keys; key != keysEnd; ++key) {
            const Candidate* found = candidate(*key);
            if (found == nullptr)
                continue;
            // Envelopes that do not meet give an invalid intersection, and the candidate is
            // dropped before the costly overlay.
            const Envelope common = faceEnvelope.intersection(found->worldEnvelope);
            if (common.isValid())
                order.emplace_back(common.getAera(), *key);
        }
        std::stable_sort(order.begin(), order.end(),
                         [](const std::pair<double, Key>& a, const std::pair<double, Key>& b) {
                             return a.first > b.first;
                         });
        for (const auto& entry : order) {
            Share share;
            if (!computeShare(face, entry.second, share))
                continue;
            shares.push_back(share);
            // A share above this ratio takes the face at once: the remaining candidates are not
            // measured, and isOutputPolygon is not asked.
            if (share.denominator > 0.0 && share.intersection / share.denominator > envelopeRatio) {
                assigned = share.key;
                return true;
            }
        }
    }
    // Measures every key when the envelope ordering is off or gave no share. Shares already
    // measured above are kept and not computed twice.
    if (shares.empty()) {
        for (const Key* key = keys; key != keysEnd; ++key) {
            Share share;
            if (computeShare(face, *key, share))
                shares.push_back(share);
        }
    }
    // Ranks by overlap area and not by ratio; the stable sort keeps equal overlaps in the order
    // they were measured.
    std::stable_sort(shares.begin(), shares.end(),
                     [](const Share& a, const Share& b) { return a.intersection > b.intersection; });
    // Written as a negated comparison so that a NaN overlap is refused along with zero.
    if (shares.empty() || !(shares[0].intersection > 0.0))
        return false;
    // Only candidates tied for the largest overlap are considered. With overlaps 30, 30 and 10,
    // the first two are tested and the third never is, even if its ratio would pass. The exact
    // comparison is why all shares of a face must be in one unit.
    for (const Share& share : shares) {
        if (share.intersection != shares[0].intersection)
            break;
        if (isOutputPolygon(share, face)) {
            assigned = share.key;
            return true;
        }
    }
    return false;
}

} // namespace OverlayOps
} // namespace Vel
