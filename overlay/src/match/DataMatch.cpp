/*
 * Compares the features of two layers by geometry and records the outcome as a flat list of
 * integers. process() checks the setup, and match() then lists features or runs search(), which
 * indexes the second layer in an R-tree and looks up the first layer's features in it.
 * m_matchResult holds pairs of first and second feature ids in mode 1, unmatched first-layer ids
 * in mode 2, and pairs of layer tag (0 or 1) and feature id in modes 3 and 4. outPutMatchResult()
 * decodes the list by the mode, which must therefore stay the same in between.
 */
#include <OverlayOps/match/DataMatch.h>

#include "MatchStoreSupport.h"

#include <Algorithm/index/RTree.h>
#include <Algorithm/interiorpoint/GeometryInteriorPointExtractor.h>
#include <GeosBridge/GeometryAlgo.h>
#include <Geometries/Envelope.h>
#include <Geometries/Geometry.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/Point.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreFilter.h>

#include <memory>
#include <new>
#include <set>

namespace Vel {
namespace OverlayOps {

using Geometries::Envelope;
using Geometries::Geometry;
using Geometries::GeometryFactory;
using Geometries::Point;
using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::LastError;
using StoreCore::StoreCoreVectorT;
using StoreTools::DataStoreFilter;
using namespace MatchStoreSupport;

namespace {

constexpr const char* kMatchSubject = "feature matching";


// The mean of the geometry's delegate points; false when it has none.
bool matchRepresentativePoint(const Geometry* geometry, Point& point)
{
    OwnedGeometry mean(Algorithm::GeometryInteriorPointExtractor::extractGeometryDelegatePoint(geometry, true));
    // The cast gives null both for a missing result and for one that is not a point, so one test
    // covers both.
    const Point* asPoint = dynamic_cast<const Point*>(mean.get());
    if (asPoint == nullptr)
        return false;
    point = *asPoint;
    return true;
}

void matchSearchEnvelope(const Algorithm::RTree<std::uint64_t>& tree, const Envelope& envelope,
    std::vector<std::uint64_t>& found)
{
    const double low[2] = {envelope.getMinX(), envelope.getMinY()};
    const double high[2] = {envelope.getMaxX(), envelope.getMaxY()};
    // Emptied here because search() reuses one vector for all features.
    found.clear();
    tree.searchRect(low, high, found);
}

int matchGeometryType(DataStore* store)
{
    const StoreCore::FeatureSchema* schema = store->GetFeatureSchema();
    // -1 stands for a layer without a schema, so two such layers compare as the same type.
    return schema != nullptr ? static_cast<int>(schema->GetGeomType()) : -1;
}

} // namespace

// The second layer under running indexes: the search rectangles in a tree,
// and per index a copy of the geometry, its representative point or its
// buffer, and (for pairs) its feature id.
struct DataMatch::SecondIndex {
    // The number stored with a rectangle is the running index into the vectors below. points is
    // filled only without buffers, buffers only with them, and fids only for pairs; a filled
    // vector has one entry per rectangle.
    Algorithm::RTree<std::uint64_t> tree;
    std::vector<Geometry*> geometries;
    std::vector<Point> points;
    std::vector<Geometry*> buffers;
    std::vector<int> fids;

    // Owns the cloned geometries and the buffers, so they are freed on each way out of search().
    ~SecondIndex()
    {
        for (Geometry* geometry : geometries)
            GeometryFactory::destoryGeometry(geometry);
        for (Geometry* buffer : buffers)
            GeometryFactory::destoryGeometry(buffer);
    }
};

DataMatch::DataMatch()
    : m_firstStore(nullptr)
    , m_secondStore(nullptr)
    , m_matchMode(0)
    , m_bufferDistance(0.0)
{
}

DataMatch::~DataMatch() { reset(); }

DataMatch* DataMatch::create() { return new (std::nothrow) DataMatch(); }

void DataMatch::destroy(DataMatch*& match)
{
    delete match;
    match = nullptr;
}

// Forgets the stores without freeing them. Match mode and buffer distance keep their values.
void DataMatch::reset()
{
    m_firstStore = nullptr;
    m_secondStore = nullptr;
    m_outputStores.clear();
    m_matchResult.clear();
    m_firstFilter.clear();
    m_secondFilter.clear();
}

void DataMatch::message(const char* text, int fid) const
{
    // Without a callback the text is dropped. A call with "no result" and 12 sends "no result
    // 12.".
    if (m_messages)
        m_messages(std::string(text) + " " + std::to_string(fid) + ".");
}

// Appends tag and feature id as a pair for each id the query returns, leaving out those in except.
// The set also absorbs ids that except lists more than once.
void DataMatch::tagAll(DataStore* store, int tag, const std::vector<int>* except)
{
    std::set<int> skip;
    if (except != nullptr)
        skip.insert(except->begin(), except->end());
    for (int fid : DataStoreFilter::attributeFilterQuery(store, "")) {
        if (skip.count(fid) != 0)
            continue;
        m_matchResult.push_back(tag);
        m_matchResult.push_back(fid);
    }
}

bool DataMatch::process()
{
    if (m_firstStore == nullptr || m_secondStore == nullptr)
        return LastError::fail(kMatchSubject, "the first and the second layer must both be set");
    if (matchGeometryType(m_firstStore) != matchGeometryType(m_secondStore))
        return LastError::fail(kMatchSubject,
            layerLabel("the first layer", m_firstStore) + " and " + layerLabel("the second layer", m_secondStore)
                + " are of different geometry types");
    if (m_matchMode == 0)
        return LastError::fail(kMatchSubject, "no match mode is set (0)");

    // With one layer empty there is nothing to search, as no feature can have a partner. Mode 2
    // then takes the ids of the first layer, modes 3 and 4 tag the layer that has features, and
    // mode 1 adds no pairs.
    const bool firstHas = m_firstStore->GetFeatureCount(true) > 0;
    const bool secondHas = m_secondStore->GetFeatureCount(true) > 0;
    if (firstHas && secondHas)
        return match();
    if (firstHas) {
        if (m_matchMode == 2)
            m_matchResult = DataStoreFilter::attributeFilterQuery(m_firstStore, "");
        else if (m_matchMode == 3 || m_matchMode == 4)
        {
            m_matchResult.clear();
            tagAll(m_firstStore, 0, nullptr);
        }
    } else if (secondHas && (m_matchMode == 3 || m_matchMode == 4)) {
        m_matchResult.clear();
        tagAll(m_secondStore, 1, nullptr);
    }
    return true;
}

bool DataMatch::match()
{
    if (m_matchMode == 3) {
        tagAll(m_firstStore, 0, nullptr);
        tagAll(m_secondStore, 1, nullptr);
        return true;
    }
    // Mode 4 wants the features of both layers that have no partner, so it runs mode 1 first and
    // then inverts the pairs. process() and search() read the mode from the member, hence the
    // switch; it is put back before the outcome is tested, so that a failed run leaves it at 4
    // too.
    if (m_matchMode == 4) {
        m_matchMode = 1;
        const bool matched = process();
        m_matchMode = 4;
        if (!matched)
            return false;
        std::vector<int> firsts;
        std::vector<int> seconds;
        for (size_t i = 0; i + 1 < m_matchResult.size(); i += 2) {
            firsts.push_back(m_matchResult[i]);
            seconds.push_back(m_matchResult[i + 1]);
        }
        // A result of 5, 9, 7, 9 means the pairs (5, 9) and (7, 9): the first layer is then tagged
        // without 5 and 7, the second without 9.
        m_matchResult.clear();
        tagAll(m_firstStore, 0, &firsts);
        tagAll(m_secondStore, 1, &seconds);
        return true;
    }
    if (m_matchMode != 1 && m_matchMode != 2)
        return true;
    // A distance of zero or less means comparing representative points instead of buffers.
    return m_bufferDistance > 0 ? searchWithBuffer() : searchWithNoBuffer();
}

// Fills the index from the second layer. A feature is skipped before anything of it is stored,
// because a partly stored one would shift the vectors against each other and against the numbers
// in the tree.
bool DataMatch::buildGeometryTree(SecondIndex& index, bool withBuffer, bool withIds)
{
    AttributesOff attributesOff(m_secondStore);
    const bool read = readBlocks(m_secondStore, m_secondFilter.selection(), [&](int fid, Feature& feature) {
        const Geometry* geometry = feature.GetGeometry();
        if (!withBuffer && withIds)
            message("feature id is", fid);
        Envelope envelope;
        Point point;
        Geometry* buffer = nullptr;
        if (withBuffer) {
            buffer = GeosBridge::GeometryAlgo::buffer(geometry, m_bufferDistance);
            if (buffer == nullptr)
                return true;
            // Indexing the buffer's rectangle lets search() query with the plain envelope of a
            // first-layer geometry: a geometry inside the buffer also has its envelope inside this
            // one.
            envelope = buffer->getEnvelope();
        } else {
            if (!matchRepresentativePoint(geometry, point))
                return true;
            envelope = geometry->getEnvelope();
        }
        const double low[2] = {envelope.getMinX(), envelope.getMinY()};
        const double high[2] = {envelope.getMaxX(), envelope.getMaxY()};
        // The size before the push is the index the new entry is about to get, 0 for the first one
        // stored.
        index.tree.insertRect(low, high, static_cast<std::uint64_t>(index.geometries.size()));
        index.geometries.push_back(geometry->clone());
        // The index takes over the buffer and frees it in its destructor.
        if (withBuffer)
            index.buffers.push_back(buffer);
        else
            index.points.push_back(point);
        if (withIds)
            index.fids.push_back(fid);
        return true;
    });
    if (!read)
        LastError::addContext("indexing " + layerLabel("the second layer", m_secondStore));
    return read;
}

bool DataMatch::searchWithBuffer() { return search(true); }

bool DataMatch::searchWithNoBuffer() { return search(false); }

// Takes the first candidate that passes and tries no further ones. A partner is not used up by a
// match, so several first-layer features can be paired with the same second-layer feature.
bool DataMatch::search(bool withBuffer)
{
    const bool pairs = m_matchMode == 1;
    SecondIndex index;
    if (!buildGeometryTree(index, withBuffer, pairs))
        return false;
    std::vector<std::uint64_t> candidates;
    const bool read = readBlocks(m_firstStore, m_firstFilter.selection(), [&](int fid, Feature& feature) {
        const Geometry* geometry = feature.GetGeometry();
        // The rectangles only narrow the choice; the tests on buffers or points below decide.
        matchSearchEnvelope(index.tree, geometry->getEnvelope(), candidates);
        long matched = -1;
        if (!candidates.empty()) {
            Point point;
            OwnedGeometry buffer;
            const bool hasPoint = !withBuffer && matchRepresentativePoint(geometry, point);
            for (std::uint64_t candidate : candidates) {
                bool hit = false;
                if (withBuffer) {
                    // Made for the first candidate and kept for the rest, so a feature without
                    // candidates costs no buffer.
                    if (!buffer)
                        buffer.reset(GeosBridge::GeometryAlgo::buffer(geometry, m_bufferDistance));
                    // Containment has to hold both ways. With distance 5, a line of length 10
                    // lying on one of length 100 is inside the longer one's buffer, but the longer
                    // one sticks out of the shorter one's, so they do not match.
                    hit = buffer && GeosBridge::GeometryAlgo::contains(buffer.get(), index.geometries[candidate])
                        && GeosBridge::GeometryAlgo::contains(index.buffers[candidate], geometry);
                } else {
                    // Both coordinates must be exactly equal; there is no tolerance.
                    hit = hasPoint && point.getX() == index.points[candidate].getX()
                        && point.getY() == index.points[candidate].getY();
                }
                if (hit) {
                    matched = static_cast<long>(candidate);
                    break;
                }
            }
        }
        if (pairs) {
            if (matched >= 0) {
                m_matchResult.push_back(fid);
                m_matchResult.push_back(index.fids[static_cast<size_t>(matched)]);
            } else if (!withBuffer && !candidates.empty()) {
                message("no result", fid);
            }
        } else if (matched < 0) {
            // Mode 2 collects the features without a partner. A matched one adds nothing and,
            // without buffers, is reported as having no result.
            m_matchResult.push_back(fid);
        } else if (!withBuffer) {
            message("no result", fid);
        }
        return true;
    });
    if (!read)
        LastError::addContext("matching " + layerLabel("the first layer", m_firstStore));
    return read;
}

// An empty result succeeds without touching the outputs. The first output takes features of the
// first layer; a second output is optional and takes those of the second layer, which must then be
// set.
bool DataMatch::outPutMatchResult()
{
    if (m_outputStores.empty())
        return LastError::fail(kMatchSubject, "no output layer is set");
    if (m_matchResult.empty())
        return true;
    if (m_firstStore == nullptr)
        return LastError::fail(kMatchSubject, "no first layer to write the result from");
    DataStore* out0 = m_outputStores[0];
    DataStore* out1 = m_outputStores.size() > 1 ? m_outputStores[1] : nullptr;
    if (matchGeometryType(out0) != matchGeometryType(m_firstStore))
        return LastError::fail(kMatchSubject,
            layerLabel("the output layer", out0) + " is not of the first layer's geometry type");
    if (out1 != nullptr && (m_secondStore == nullptr || matchGeometryType(out1) != matchGeometryType(m_secondStore)))
        return LastError::fail(kMatchSubject,
            layerLabel("the output layer", out1) + " is not of the second layer's geometry type");

    const std::string firstWhat = layerLabel("the features of the first layer", m_firstStore);
    const std::string secondWhat = layerLabel("the features of the second layer", m_secondStore);
    bool written = true;
    std::vector<int> firsts;
    std::vector<int> seconds;
    switch (m_matchMode) {
    case 1:
    case 4:
        // In mode 1 a pair gives one id to each list. In mode 4 its first number picks the list:
        // (0, 5) puts 5 into firsts, (1, 9) puts 9 into seconds.
        for (size_t i = 0; i + 1 < m_matchResult.size(); i += 2) {
            if (m_matchMode == 1) {
                firsts.push_back(m_matchResult[i]);
                seconds.push_back(m_matchResult[i + 1]);
            } else {
                (m_matchResult[i] == 0 ? firsts : seconds).push_back(m_matchResult[i + 1]);
            }
        }
        written = copyListed(m_firstStore, firsts, out0, firstWhat);
        if (written && out1 != nullptr)
            written = copyListed(m_secondStore, seconds, out1, secondWhat);
        break;
    case 2:
        firsts.assign(m_matchResult.begin(), m_matchResult.end());
        written = copyListed(m_firstStore, firsts, out0, firstWhat);
        break;
    case 3:
        // Mode 3 passes no ids on: m_matchResult only had to be non-empty to get here.
        written = copyAll(m_firstStore, out0, layerLabel("the first layer", m_firstStore));
        if (written && out1 != nullptr)
            written = copyAll(m_secondStore, out1, layerLabel("the second layer", m_secondStore));
        break;
    default:
        break;
    }
    if (!written)
        LastError::addContext(kMatchSubject);
    return written;
}

} // namespace OverlayOps
} // namespace Vel
