/*
 * Copies the features of the input layers to the output layers, leaving out a feature when its
 * parts all repeat parts kept before. process() first runs each layer through buildGeometryTree(),
 * where isGeoMatch() compares a single part with the kept parts whose representative points lie
 * near its own. Writing starts only after the last layer has been read. The kept points, feature
 * pairs, cloned parts and tree entries share one running index, so they have to grow and be
 * cleared together. Layers and selections must be set before process() is called.
 */
#include <OverlayOps/match/DataDuplicateRemove.h>

#include "MatchStoreSupport.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/geom/GeometryUtil.h>
#include <Algorithm/interiorpoint/GeometryInteriorPointExtractor.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/Envelope.h>
#include <Geometries/Geometry.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreFilter.h>
#include <StoreTools/DataStoreRead.h>

#include <algorithm>
#include <cmath>
#include <new>

namespace Vel {
namespace OverlayOps {

using Geometries::Envelope;
using Geometries::Geometry;
using Geometries::GeometryFactory;
using Geometries::GeoVectorT;
using Geometries::LineString;
using Geometries::Point;
using Geometries::Polygon;
using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::LastError;
using StoreCore::StoreCoreVectorT;
using namespace MatchStoreSupport;

namespace {

constexpr const char* kDuplicateSubject = "duplicate removal";

// Deleter of m_checkTopology, which hands the topology back through destroyTopology instead of a
// plain delete.
void duplicateDestroyTopology(Algorithm::Topology* topology) { Algorithm::Topology::destroyTopology(topology); }

// The enclosed area of a closed line of four or more vertices (half the
// absolute sum of the cross products, last vertex back to the first); 0
// otherwise.
double duplicateEnclosedArea(const LineString* line)
{
    const std::uint64_t count = line->getPointsCount();
    if (count < 4 || !line->isClosed())
        return 0.0;
    double sum = 0.0;
    for (std::uint64_t i = 0; i < count; ++i) {
        const Point& a = line->getPoint(i);
        // The modulo pairs the last vertex with the first. For the square (0,0), (2,0), (2,2),
        // (0,2), (0,0) the terms are 0, 4, 4, 0 and 0, so the sum is 8 and the area 4.
        const Point& b = line->getPoint((i + 1) % count);
        sum += a.getX() * b.getY() - b.getX() * a.getY();
    }
    return std::fabs(sum) / 2.0;
}

bool duplicateIsLine(int type)
{
    return type == Geometries::GeometryType_LineString || type == Geometries::GeometryType_LinearRing;
}

} // namespace

// The figures by which two lines or two polygons are compared. Without the precision check they
// alone decide whether a part is a duplicate. The grown envelope equals the plain one unless the
// buffer distance is positive, and an open line keeps an area of 0.
struct DataDuplicateRemove::Measures {
    Envelope envelope;
    Envelope grown;
    double length = 0.0;
    double area = 0.0;
};

// The buffer distance of 0 makes the comparison strict: envelopes must be equal, and lengths and
// areas may not differ at all. The topology stays null until coincide() first needs it.
DataDuplicateRemove::DataDuplicateRemove()
    : m_pointIndex(new Algorithm::RTree<std::uint64_t>())
    , m_bufferDistance(0.0)
    , m_precisionCheck(false)
    , m_outputNoFilter(false)
    , m_fidSort(1)
    , m_checkTopology(nullptr, duplicateDestroyTopology)
    , m_fuzzyTolerance(1e-9)
    , m_intersectionEpsilon(1e-11)
    , m_redundancyVertexTolerance(1e-9)
{
}

// Delegating to the default constructor gives the copy a tree of its own and no topology before
// the settings are assigned.
DataDuplicateRemove::DataDuplicateRemove(const DataDuplicateRemove& other) : DataDuplicateRemove()
{
    *this = other;
}

// Takes over layers, selections and settings, but no results: the parts kept so far belong to the
// former inputs and are destroyed. Both objects then point to the same data stores.
DataDuplicateRemove& DataDuplicateRemove::operator=(const DataDuplicateRemove& other)
{
    // Without this test a self-assignment would throw away the kept parts.
    if (this == &other)
        return *this;
    clearKept();
    m_inputs = other.m_inputs;
    m_outputs = other.m_outputs;
    m_filterSelections = other.m_filterSelections;
    m_bufferDistance = other.m_bufferDistance;
    m_precisionCheck = other.m_precisionCheck;
    m_outputNoFilter = other.m_outputNoFilter;
    m_fidSort = other.m_fidSort;
    m_fuzzyTolerance = other.m_fuzzyTolerance;
    m_intersectionEpsilon = other.m_intersectionEpsilon;
    m_redundancyVertexTolerance = other.m_redundancyVertexTolerance;
    return *this;
}

DataDuplicateRemove::~DataDuplicateRemove()
{
    // Only the list of stores is emptied here; the stores themselves are not destroyed. The cloned
    // parts are owned and go in clearKept().
    reset();
    clearKept();
}

DataDuplicateRemove* DataDuplicateRemove::create() { return new (std::nothrow) DataDuplicateRemove(); }

void DataDuplicateRemove::destroy(DataDuplicateRemove*& op)
{
    delete op;
    op = nullptr;
}

// The order of the calls gives each layer its index, which decides whose duplicate survives and
// which output it gets. A null store takes up no index.
void DataDuplicateRemove::addDataStore(DataStore* store)
{
    if (store != nullptr)
        m_inputs.push_back(store);
}

void DataDuplicateRemove::addOutputDataStore(DataStore* store)
{
    if (store != nullptr)
        m_outputs.push_back(store);
}

// Settings such as the buffer distance stay as they are, and so do the kept parts, which last
// until the next run or the destructor.
void DataDuplicateRemove::reset()
{
    m_inputs.clear();
    m_outputs.clear();
    m_filterSelections.clear();
}

void DataDuplicateRemove::clearKept()
{
    for (Geometry* part : m_keptParts)
        GeometryFactory::destoryGeometry(part);
    m_keptParts.clear();
    m_keptPoints.clear();
    m_keptFeatures.clear();
    // The indexes start again at 0 with the next run, so old tree entries would refer to parts
    // that no longer exist.
    m_pointIndex.reset(new Algorithm::RTree<std::uint64_t>());
}

bool DataDuplicateRemove::process()
{
    if (m_inputs.empty())
        return LastError::fail(kDuplicateSubject, "no input layer is set");
    if (m_outputs.empty())
        return LastError::fail(kDuplicateSubject, "no output layer is set");
    if (m_filterSelections.refused())
        return LastError::fail(kDuplicateSubject, m_filterSelections.refusal());
    // Each run starts with no kept parts.
    clearKept();
    for (size_t i = 0; i < m_inputs.size(); ++i) {
        DataStore* store = m_inputs[i];
        const FidList* selection = m_filterSelections.find(store);
        const FidList fids = selection != nullptr ? *selection : StoreTools::DataStoreFilter::attributeFilterQuery(store, "");
        // Layers are read in the order they were added and share one tree, so a part in layer 1
        // that repeats a part of layer 0 is the one left out.
        if (!buildGeometryTree(static_cast<int>(i), store, fids)) {
            LastError::addContext(kDuplicateSubject);
            return false;
        }
    }
    if (m_keptFeatures.empty())
        return LastError::fail(kDuplicateSubject, "no feature was kept: the input layers hold none");

    // There is one entry per kept part, so a feature with several kept parts is listed several
    // times. Sorting and removing repeats turns (0,7), (1,3), (0,7), (0,2) into (0,2), (0,7),
    // (1,3). This is done on a copy because m_keptFeatures has to stay in step with m_keptParts.
    std::vector<std::pair<int, int> > kept = m_keptFeatures;
    std::sort(kept.begin(), kept.end());
    kept.erase(std::unique(kept.begin(), kept.end()), kept.end());
    size_t at = 0;
    while (at < kept.size()) {
        const int layer = kept[at].first;
        FidList group;
        // Sorting has put each layer's features side by side, so one run of equal layer indexes
        // forms one group. The inner loop also moves the outer position on.
        for (; at < kept.size() && kept[at].first == layer; ++at)
            group.push_back(kept[at].second);
        DataStore* input = m_inputs[static_cast<size_t>(layer)];
        // A single output receives every layer. With several, input and output are paired by
        // position, and a layer that has no partner is passed over.
        DataStore* output = m_outputs.size() == 1 ? m_outputs[0]
            : static_cast<size_t>(layer) < m_outputs.size() ? m_outputs[static_cast<size_t>(layer)]
                                                            : nullptr;
        if (output == nullptr)
            continue;
        const std::string what = "the features of " + layerLabel("input layer", input) + " into "
            + layerLabel("output layer", output);
        const FidList* selection = m_filterSelections.find(input);
        // Features outside the selection are passed on without a duplicate test. With ids 1 to 5
        // and a selection of 2 and 4, the difference is 1, 3 and 5, and these are written before
        // the kept ones.
        if (m_outputNoFilter && selection != nullptr) {
            FidList all = StoreTools::DataStoreFilter::attributeFilterQuery(input, "");
            FidList filter = *selection;
            FidList outside;
            StoreTools::DataStoreFilter::aggregateOperate(all, filter, outside, StoreTools::AggregateType_Difference);
            if (!copyListed(input, outside, output, "the unfiltered " + what)) {
                LastError::addContext(kDuplicateSubject);
                return false;
            }
        }
        if (!copyListed(input, group, output, what)) {
            LastError::addContext(kDuplicateSubject);
            return false;
        }
    }
    return true;
}

// Keeps each part that matches no earlier one. Features without a geometry and parts without a
// delegate point are passed over, so they never reach the list of kept features.
bool DataDuplicateRemove::buildGeometryTree(int layerIndex, DataStore* store, const FidList& fids)
{
    AttributesOff attributesOff(store);
    StoreCoreVectorT<Feature*> features;
    StoreTools::DataStoreRead reader;
    reader.setDataStore(store);
    reader.setFilterSelection(fids);
    // The reading order matters, because of two equal parts the one read first is kept.
    reader.resetReading(m_fidSort != 0);
    const double squaredTolerance = m_fuzzyTolerance * m_fuzzyTolerance;
    StoreCoreVectorT<int> ids;
    while (reader.getNextBlock(ids, features)) {
        for (size_t f = 0; f < features.size(); ++f) {
            const Feature* feature = features[f];
            if (feature == nullptr || feature->GetGeometry() == nullptr)
                continue;
            GeoVectorT<const Geometry*> parts;
            Algorithm::GeometryUtil::getSingleGeometry(feature->GetGeometry(), parts);
            for (const Geometry* part : parts) {
                if (part == nullptr)
                    continue;
                GeoVectorT<Point> delegates;
                Algorithm::GeometryInteriorPointExtractor::extractGeometryDelegatePoint(part, delegates);
                if (delegates.empty())
                    continue;
                const Point point = delegates[0];
                // The test comes before the insertion, so a part is never compared with itself,
                // though it is compared with earlier parts of its own feature.
                if (isGeoMatch(part, point, squaredTolerance))
                    continue;
                const double at[2] = {point.getX(), point.getY()};
                // The number of kept parts before the insertion becomes the index of this one. The
                // tree entry and the three lists must therefore be extended together.
                m_pointIndex->insertRect(at, at, static_cast<std::uint64_t>(m_keptParts.size()));
                m_keptPoints.push_back(point);
                m_keptFeatures.emplace_back(layerIndex, ids[f]);
                // The clone makes the kept part independent of the feature it was read from;
                // clearKept() destroys it.
                m_keptParts.push_back(part->clone());
            }
        }
    }
    return true;
}

// Looks up kept parts by their representative points and compares only those in detail. With a
// buffer distance of 0.5 and a point at (10,10), the search window runs from 9.5 to 10.5 on both
// axes.
bool DataDuplicateRemove::isGeoMatch(const Geometry* part, const Point& point, double squaredTolerance)
{
    const double grow = m_bufferDistance > 0 ? m_bufferDistance : 0.0;
    const double low[2] = {point.getX() - grow, point.getY() - grow};
    const double high[2] = {point.getX() + grow, point.getY() + grow};
    std::vector<std::uint64_t> candidates;
    m_pointIndex->searchRect(low, high, candidates);
    if (candidates.empty())
        return false;
    std::sort(candidates.begin(), candidates.end());
    const int type = part->getGeometryType();
    for (std::uint64_t id : candidates) {
        const Geometry* candidate = m_keptParts[id];
        // Points are compared by the fuzzy tolerance; the buffer distance only widens the search
        // for candidates.
        if (type == Geometries::GeometryType_Point) {
            const Point* q = dynamic_cast<const Point*>(candidate);
            if (q != nullptr && Point::Equal2(*static_cast<const Point*>(part), *q, squaredTolerance))
                return true;
        } else if (duplicateIsLine(type)) {
            // The types must be the same, so a linear ring never matches a line string even when
            // their vertices agree.
            if (candidate->getGeometryType() != type)
                continue;
            const LineString* a = static_cast<const LineString*>(part);
            const LineString* b = static_cast<const LineString*>(candidate);
            if (a->isClosed() == b->isClosed() && isLineStringMatch(a, b))
                return true;
        } else if (type == Geometries::GeometryType_Polygon) {
            if (candidate->getGeometryType() != type)
                continue;
            const Polygon* a = static_cast<const Polygon*>(part);
            const Polygon* b = static_cast<const Polygon*>(candidate);
            // The ring count is a cheap test that spares the measuring of polygons that cannot
            // match.
            if (a->getInteriorRingsCount() == b->getInteriorRingsCount() && isPolygonMatch(a, b))
                return true;
        }
    }
    // Parts of other types also end here and are therefore always kept.
    return false;
}

DataDuplicateRemove::Measures DataDuplicateRemove::cacLineStringFeature(const LineString* line) const
{
    Measures m;
    m.envelope = line->getEnvelope();
    m.grown = m.envelope;
    if (m_bufferDistance > 0)
        m.grown.expandBy(m_bufferDistance);
    m.length = Algorithm::GeometryAlgorithm::cacGeometryLength(line);
    m.area = duplicateEnclosedArea(line);
    return m;
}

// The length adds up the outer ring and the holes: a 10 by 10 square with a 2 by 2 hole gives 40 +
// 8 = 48.
DataDuplicateRemove::Measures DataDuplicateRemove::cacPolygonFeature(const Polygon* polygon) const
{
    Measures m;
    m.envelope = polygon->getEnvelope();
    m.grown = m.envelope;
    if (m_bufferDistance > 0)
        m.grown.expandBy(m_bufferDistance);
    if (const Geometries::LinearRing* exterior = polygon->getExteriorRing())
        m.length += Algorithm::GeometryAlgorithm::cacGeometryLength(exterior);
    for (std::uint64_t i = 0; i < polygon->getInteriorRingsCount(); ++i)
        m.length += Algorithm::GeometryAlgorithm::cacGeometryLength(polygon->getInteriorRing(i));
    m.area = polygon->getAera();
    return m;
}

bool DataDuplicateRemove::measuresMatch(const Measures& part, const Measures& candidate) const
{
    const double d = m_bufferDistance;
    if (d > 0) {
        // Containment is required both ways; one way alone would let a small part inside a large
        // one pass.
        if (!part.grown.contain(candidate.envelope) || !candidate.grown.contain(part.envelope))
            return false;
    } else if (!Envelope::Equal(part.envelope, candidate.envelope)) {
        return false;
    }
    const double limit = d > 0 ? d : 0.0;
    // The area limit is the square of the distance. With 0.5, lengths of 40 and 40.4 pass, while
    // areas of 100 and 100.3 fail because 0.3 exceeds 0.25.
    return std::fabs(part.length - candidate.length) <= limit && std::fabs(part.area - candidate.area) <= limit * limit;
}

bool DataDuplicateRemove::isLineStringMatch(const LineString* part, const LineString* candidate)
{
    return measuresMatch(cacLineStringFeature(part), cacLineStringFeature(candidate))
        && (!m_precisionCheck || coincide(part, candidate));
}

// The measures come first, so the costlier topology is built only for pairs that already agree,
// and only with the precision check on.
bool DataDuplicateRemove::isPolygonMatch(const Polygon* part, const Polygon* candidate)
{
    return measuresMatch(cacPolygonFeature(part), cacPolygonFeature(candidate))
        && (!m_precisionCheck || coincide(part, candidate));
}

// Builds one topology from both geometries and requires every arc to have common ids. A single arc
// without them ends the test with false.
bool DataDuplicateRemove::coincide(const Geometry* part, const Geometry* candidate)
{
    if (!m_checkTopology) {
        m_checkTopology.reset(Algorithm::Topology::createTopology());
        m_checkTopology->setFuzzyTolerance(m_fuzzyTolerance);
        m_checkTopology->setIntersectionEpsilon(m_intersectionEpsilon);
        m_checkTopology->setRedundancyVertexTolerance(m_redundancyVertexTolerance);
    }
    Algorithm::Topology& topology = *m_checkTopology;
    // The topology object is reused between pairs, so arcs of the previous pair must go first.
    topology.clear(false);
    topology.addGeometry(part, 0, 0, 0, -1);
    topology.addGeometry(candidate, 1, 0, 0, -1);
    topology.dealNodeArcTopology(0x1F);
    bool anyArc = false;
    for (const Algorithm::TopoArc* arc : topology.getTopoArcs()) {
        if (arc == nullptr)
            continue;
        anyArc = true;
        if (arc->getCommonFIDs().empty())
            return false;
    }
    // A topology without arcs proves nothing, so it does not count as a match.
    return anyArc;
}

} // namespace OverlayOps
} // namespace Vel
