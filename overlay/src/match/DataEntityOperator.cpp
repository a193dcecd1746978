/*
 * Compares a first layer with any number of second layers and collects the ids of matching
 * features (operator 0) or unmatched ones (operators 1 and 2). process() indexes the first layer's
 * parts by representative point, looks up each second feature's points in that index and keeps the
 * id lists as members. outPutMatchResult() writes those lists afterwards, so it has to follow
 * process(). Without a second layer process() copies the first layer itself, and the rough mode
 * replaces the index with spatial queries on the second stores.
 */
#include <OverlayOps/match/DataEntityOperator.h>

#include "MatchStoreSupport.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/geom/GeometryUtil.h>
#include <Algorithm/index/RTree.h>
#include <Algorithm/interiorpoint/GeometryInteriorPointExtractor.h>
#include <GeosBridge/GeometryAlgo.h>
#include <Geometries/Envelope.h>
#include <Geometries/Geometry.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/Point.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreFilter.h>

#include <cmath>
#include <cstdlib>
#include <memory>

namespace Vel {
namespace OverlayOps {

using Geometries::Geometry;
using Geometries::GeometryFactory;
using Geometries::GeoVectorT;
using Geometries::Point;
using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::LastError;
using StoreCore::StoreCoreVectorT;
using StoreTools::DataStoreFilter;
using namespace MatchStoreSupport;

namespace {


// The first delegate point of every single part, or false when a part
// yields none (the feature then takes no part).
bool entityPartPoints(const Geometry* geometry, GeoVectorT<const Geometry*>& parts, std::vector<Point>& points)
{
    // The callers reuse both vectors from feature to feature, so what the last one left must go
    // first.
    parts.clear();
    points.clear();
    Algorithm::GeometryUtil::getSingleGeometry(geometry, parts);
    for (const Geometry* part : parts) {
        if (part == nullptr)
            return false;
        GeoVectorT<Point> delegates;
        Algorithm::GeometryInteriorPointExtractor::extractGeometryDelegatePoint(part, delegates);
        if (delegates.empty())
            return false;
        points.push_back(delegates[0]);
    }
    // A geometry without single parts counts as unusable too.
    return !parts.empty();
}

} // namespace

// The first layer's parts: their points in a tree under running indexes,
// and per index the feature id and a copy of the part.
struct DataEntityOperator::PartIndex {
    Algorithm::RTree<std::uint64_t> tree;
    // Holds one entry per part, so the id of a feature with three parts stands here three times.
    std::vector<int> fids;
    std::vector<Geometry*> parts;

    // The index owns its clones. It is handed on by reference, since a copy would destroy the same
    // parts a second time.
    ~PartIndex()
    {
        for (Geometry* part : parts)
            GeometryFactory::destoryGeometry(part);
    }
};

// Operator -1 lies outside the ranges process() accepts, so nothing is compared or copied until
// one is set. Match style 15 has the bits for length, area and envelope on and the one for buffer
// containment (0x10) off.
DataEntityOperator::DataEntityOperator()
    : m_firstStore(nullptr)
    , m_outputStore(nullptr)
    , m_entityOperator(-1)
    , m_bufferDistance(0.0)
    , m_roughPolygonOperator(false)
    , m_matchStyle(15)
    , m_firstCopied(false)
{
}

DataEntityOperator::~DataEntityOperator() { reset(); }

DataEntityOperator* DataEntityOperator::create() { return new (std::nothrow) DataEntityOperator(); }

void DataEntityOperator::destroy(DataEntityOperator*& op)
{
    delete op;
    op = nullptr;
}

// The order of the calls fixes the position of each layer's list in m_secondMatchResults. A null
// store takes no position.
void DataEntityOperator::addSecondDataStore(DataStore* store)
{
    if (store != nullptr)
        m_secondStores.push_back(store);
}

void DataEntityOperator::setFirstDataStoreFilter(const StoreCoreVectorT<int>& fids)
{
    m_firstFilter.appendAndFlag(fids);
}

// Needs the first layer to be set already, because the condition is put to that store. A failure
// is not returned here but remembered, and process() then reports it instead of running without
// the selection.
void DataEntityOperator::setFirstDataStoreFilter(const char* where)
{
    if (m_firstStore == nullptr) {
        m_filterRefusal = "the first layer's where selection \"" + std::string(where != nullptr ? where : "")
            + "\" was given before the first layer";
        return;
    }
    // The frame's where form asks the store in its code page and records a
    // refusal; its list becomes this role's selection.
    SelectionMap asked;
    asked.add(m_firstStore, where);
    if (asked.refused()) {
        m_filterRefusal = asked.refusal();
        return;
    }
    const StoreCoreVectorT<int>* found = asked.find(m_firstStore);
    m_firstFilter.appendAndFlag(found != nullptr ? *found : StoreCoreVectorT<int>());
}

// Forgets layers, selection, refusal and results, but keeps operator, distance and match style for
// the next run. The stores are not destroyed.
void DataEntityOperator::reset()
{
    m_firstStore = nullptr;
    m_outputStore = nullptr;
    m_secondStores.clear();
    m_firstFilter.clear();
    m_filterRefusal.clear();
    m_firstMatchResult.clear();
    m_secondMatchResults.clear();
    m_firstCopied = false;
}

bool DataEntityOperator::process()
{
    if (m_firstStore == nullptr)
        return LastError::fail("entity set operator", "no first layer is set");
    if (m_outputStore == nullptr)
        return LastError::fail("entity set operator", "no output layer is set");
    if (!m_filterRefusal.empty())
        return LastError::fail("entity set operator", m_filterRefusal);
    // A copy made by an earlier run must not keep outPutMatchResult() from writing the first layer
    // for this one.
    m_firstCopied = false;

    if (m_secondStores.empty()) {
        // The accepted operators differ between the two cases: 1 to 3 without second layers, 0 to
        // 2 with them. Another value is no error, and the run ends successfully without doing
        // anything.
        if (m_entityOperator < 1 || m_entityOperator > 3)
            return true;
        const StoreCoreVectorT<int>* selection = firstSelection();
        const bool copied = selection != nullptr
            ? copyListed(m_firstStore, *selection, m_outputStore, "the first layer's selected features into the output")
            : copyAll(m_firstStore, m_outputStore, "the first layer into the output");
        // Remembered so that outPutMatchResult() does not write the first layer again for operator
        // 2.
        m_firstCopied = copied;
        if (!copied)
            LastError::addContext("entity set operator");
        return copied;
    }
    if (m_entityOperator < 0 || m_entityOperator > 2)
        return true;
    if (!aggregateOperator()) {
        LastError::addContext("entity set operator");
        return false;
    }
    return true;
}

// Gathers the matches in local lists first, so a failed read leaves the results of the members
// untouched on this path.
bool DataEntityOperator::aggregateOperator()
{
    if (m_roughPolygonOperator)
        return roughAggregateOperator();

    PartIndex index;
    if (!buildGeometryTree(index))
        return false;
    StoreCoreVectorT<int> firstMatches;
    std::vector<StoreCoreVectorT<int> > secondMatches;
    if (!cacMatchGeos(index, firstMatches, secondMatches))
        return false;

    if (m_entityOperator == 0) {
        m_firstMatchResult = firstMatches;
        m_secondMatchResults = secondMatches;
        return true;
    }
    StoreCoreVectorT<int> indexed;
    for (int fid : index.fids)
        indexed.push_back(fid);
    // The difference is taken from the indexed ids, so a first-layer feature without a usable
    // point appears neither as matched nor as unmatched. With 1, 2 and 3 indexed and 2 matched,
    // the result is 1 and 3.
    DataStoreFilter::aggregateOperate(indexed, firstMatches, m_firstMatchResult, StoreTools::AggregateType_Difference);
    m_secondMatchResults.clear();
    for (size_t i = 0; i < m_secondStores.size(); ++i) {
        // Unlike the first layer, the ids here come from the store and not from the comparison, so
        // a feature that was passed over for lack of a point can still be listed as unmatched.
        StoreCoreVectorT<int> all = DataStoreFilter::attributeFilterQuery(m_secondStores[i], "");
        StoreCoreVectorT<int> unmatched;
        DataStoreFilter::aggregateOperate(all, secondMatches[i], unmatched, StoreTools::AggregateType_Difference);
        m_secondMatchResults.push_back(unmatched);
    }
    return true;
}

// Enters each part of the selected first-layer features under its representative point. A feature
// with even one part that yields no point is left out whole.
bool DataEntityOperator::buildGeometryTree(PartIndex& index)
{
    AttributesOff attributesOff(m_firstStore);
    GeoVectorT<const Geometry*> parts;
    std::vector<Point> points;
    const bool read = readBlocks(m_firstStore, firstSelection(), [&](int fid, Feature& feature) {
        if (!entityPartPoints(feature.GetGeometry(), parts, points))
            return true;
        for (size_t i = 0; i < parts.size(); ++i) {
            const double at[2] = {points[i].getX(), points[i].getY()};
            // The size before the insertion is the new part's index, so the tree entry, id and
            // clone have to be added together.
            index.tree.insertRect(at, at, static_cast<std::uint64_t>(index.parts.size()));
            index.fids.push_back(fid);
            index.parts.push_back(parts[i]->clone());
        }
        return true;
    });
    if (!read)
        LastError::addContext("indexing the first layer");
    return read;
}

// Reads each second layer in full and tries the points of a feature one after another. The points
// only find candidates; matchGeo() then compares the indexed part with the whole second geometry.
bool DataEntityOperator::cacMatchGeos(PartIndex& index, StoreCoreVectorT<int>& firstMatches,
    std::vector<StoreCoreVectorT<int> >& secondMatches)
{
    const double d = m_bufferDistance;
    GeoVectorT<const Geometry*> parts;
    std::vector<Point> points;
    std::vector<std::uint64_t> candidates;
    for (DataStore* second : m_secondStores) {
        StoreCoreVectorT<int> matches;
        AttributesOff attributesOff(second);
        const bool read = readBlocks(second, nullptr, [&](int fid, Feature& feature) {
            const Geometry* geometry = feature.GetGeometry();
            if (!entityPartPoints(geometry, parts, points))
                return true;
            for (const Point& point : points) {
                // With a distance of 0.5, a point at (3,4) finds first-layer points from (2.5,3.5)
                // to (3.5,4.5).
                const double low[2] = {point.getX() - d, point.getY() - d};
                const double high[2] = {point.getX() + d, point.getY() + d};
                candidates.clear();
                index.tree.searchRect(low, high, candidates);
                std::uint64_t matched = 0;
                if (matchGeo(index, candidates, geometry, matched)) {
                    firstMatches.push_back(index.fids[matched]);
                    matches.push_back(fid);
                    // The first match settles the feature, so it is listed once at most and paired
                    // with one first-layer id. That id can be listed again by another second
                    // feature.
                    break;
                }
            }
            return true;
        });
        if (!read) {
            LastError::addContext("matching " + layerLabel("the second layer", second));
            return false;
        }
        // A list is added even when it is empty, because later steps find a layer's matches by its
        // position.
        secondMatches.push_back(matches);
    }
    return true;
}

// Returns the first candidate that passes each test switched on in the match style. With none of
// the tested bits set, nearness of the points is enough.
bool DataEntityOperator::matchGeo(const PartIndex& index, const std::vector<std::uint64_t>& candidates,
    const Geometry* geometry, std::uint64_t& matched) const
{
    const double d = m_bufferDistance;
    const unsigned style = static_cast<unsigned>(m_matchStyle & 0xff);
    // The second geometry's buffer is the same for every candidate, so it is built once, when the
    // first one gets as far as needing it.
    OwnedGeometry secondBuffer;
    for (std::uint64_t candidate : candidates) {
        const Geometry* part = index.parts[candidate];
        if ((style & 0x02) != 0
            && std::fabs(Algorithm::GeometryAlgorithm::cacGeometryLength(part)
                   - Algorithm::GeometryAlgorithm::cacGeometryLength(geometry))
                > d)
            continue;
        // Areas may differ by the square of the distance: with 0.5, by 0.25 at most.
        if ((style & 0x04) != 0
            && std::fabs(Algorithm::GeometryAlgorithm::cacGeometryArea(part)
                   - Algorithm::GeometryAlgorithm::cacGeometryArea(geometry))
                > d * d)
            continue;
        if ((style & 0x08) != 0 && !Geometries::Envelope::Equal2(part->getEnvelope(), geometry->getEnvelope(), d))
            continue;
        // Each shape must lie within the buffer of the other, which rules out a small part that
        // merely sits inside a large one. A buffer that cannot be built counts as no match.
        if ((style & 0x10) != 0) {
            if (!secondBuffer)
                secondBuffer.reset(GeosBridge::GeometryAlgo::buffer(geometry, d));
            if (!secondBuffer || !GeosBridge::GeometryAlgo::contains(secondBuffer.get(), part))
                continue;
            OwnedGeometry partBuffer(GeosBridge::GeometryAlgo::buffer(part, d));
            if (!partBuffer || !GeosBridge::GeometryAlgo::contains(partBuffer.get(), geometry))
                continue;
        }
        matched = candidate;
        return true;
    }
    return false;
}

// Asks each second store for features by the first feature's geometry instead of comparing parts.
// Distance and match style play no role, and only the first layer's result is filled.
bool DataEntityOperator::roughAggregateOperator()
{
    if (m_firstStore == nullptr)
        return LastError::fail("entity set operator", "no first layer is set");
    const StoreCoreVectorT<int>* selection = firstSelection();
    // In this mode an empty selection is treated like none at all.
    if (selection != nullptr && selection->empty())
        selection = nullptr;
    const bool read = readBlocks(m_firstStore, selection, [&](int fid, Feature& feature) {
        for (DataStore* second : m_secondStores) {
            const StoreCoreVectorT<int> found = DataStoreFilter::spatialFilterQuery(
                second, feature.GetGeometry(), StoreCore::SpatialOperations_Within, true);
            if ((m_entityOperator == 1 && found.empty()) || (m_entityOperator == 0 && !found.empty()))
                m_firstMatchResult.push_back(fid);
        }
        return true;
    });
    if (!read)
        LastError::addContext("querying the second layers for the first layer");
    return read;
}

// Operators 0 and 1 write only the listed first-layer features. Operator 2 writes the first layer
// and then adds the unmatched features of each second layer, so matched ones are not written
// twice.
bool DataEntityOperator::outPutMatchResult()
{
    if (m_entityOperator < 0 || m_entityOperator > 2)
        return true;
    if (m_firstStore == nullptr || m_outputStore == nullptr)
        return LastError::fail("entity set operator", "no first or output layer to write the result with");
    bool written = true;
    if (m_entityOperator == 0 || m_entityOperator == 1) {
        written = copyListed(m_firstStore, m_firstMatchResult, m_outputStore, "the first layer's features into the output");
    } else {
        if (!m_firstCopied)
            written = copyAll(m_firstStore, m_outputStore, "the first layer into the output");
        // Stops at the first failed copy. The second bound matters after the rough mode, which
        // fills no lists for the second layers.
        for (size_t i = 0; written && i < m_secondStores.size() && i < m_secondMatchResults.size(); ++i) {
            written = copyListed(m_secondStores[i], m_secondMatchResults[i], m_outputStore,
                "the unmatched features of " + layerLabel("the second layer", m_secondStores[i]) + " into the output");
        }
    }
    if (!written)
        LastError::addContext("entity set operator");
    return written;
}

} // namespace OverlayOps
} // namespace Vel
