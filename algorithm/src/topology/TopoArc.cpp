#include <Algorithm/topology/TopoArc.h>

#include <Algorithm/topology/PooledLineString.h>
#include <Algorithm/topology/TopoEntityPool.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/TopoSerial.h>
#include <Geometries/GeometryFactory.h>

#include "topology/SmallStableSort.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace Vel {
namespace Algorithm {

using Geometries::Envelope;
using Geometries::GeometryFactory;
using Geometries::LineString;
using Geometries::Point;

namespace {

typedef std::pair<int, int> IdPair;

// The pairs of a flattened list, taken two by two from the front; a stray
// trailing integer is not a pair and is ignored.
std::vector<IdPair> readPairs(const AlgorithmVectorT<int>& list)
{
    std::vector<IdPair> pairs;
    pairs.reserve(list.size() / 2);
    for (std::size_t i = 0; i + 1 < list.size(); i += 2)
        pairs.push_back(IdPair(list[i], list[i + 1]));
    return pairs;
}

void writePairs(const std::vector<IdPair>& pairs, AlgorithmVectorT<int>& list)
{
    list.clear();
    list.reserve(pairs.size() * 2);
    for (const IdPair& p : pairs) {
        list.push_back(p.first);
        list.push_back(p.second);
    }
}

void appendPair(AlgorithmVectorT<int>& list, int first, int second)
{
    // Room for both at once (still growing geometrically): most lists are
    // empty here, and the second push would move the first.
    if (list.capacity() < list.size() + 2)
        list.reserve(std::max<std::size_t>(list.size() + 2, 2 * list.size()));
    list.push_back(first);
    list.push_back(second);
}

void appendAll(AlgorithmVectorT<int>& list, const AlgorithmVectorT<int>& source)
{
    // Most sources are empty (a split piece's lists of common features and
    // names as its twin takes them over): nothing to insert, nor to set up.
    if (source.empty())
        return;
    if (&list == &source) {
        AlgorithmVectorT<int> copy(source);
        list.insert(list.end(), copy.cbegin(), copy.cend());
        return;
    }
    list.insert(list.end(), source.cbegin(), source.cend());
}

std::vector<IdPair> distinctSorted(std::vector<IdPair> pairs)
{
    std::sort(pairs.begin(), pairs.end());
    pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
    return pairs;
}

// Normalising step shared by the link-FID and name-ID unions: the distinct
// pairs in ascending order without the arc's own pair.
void removeOwnPair(AlgorithmVectorT<int>& list, const IdPair& own, bool otherWasNull)
{
    std::vector<IdPair> pairs = readPairs(list);
    if (otherWasNull)
        pairs.push_back(own);
    pairs = distinctSorted(pairs);
    auto found = std::lower_bound(pairs.begin(), pairs.end(), own);
    if (found == pairs.end() || *found != own)
        return;
    pairs.erase(found);
    writePairs(pairs, list);
}

// Drops a prepared envelope that no longer fits the moved vertices.
void resetPreparedEnvelope(LineString* line)
{
    if (line == nullptr)
        return;
    const Envelope* prepared = static_cast<const LineString*>(line)->getPreparedEnvelope();
    if (prepared != nullptr)
        line->getPreparedEnvelope()->reset();
}

} // namespace

static_assert(sizeof(TopoArc) <= 136, "an arc fits a 144-byte slot of the entity pool");

TopoArc::TopoArc() : TopoArc(GeometryFactory::createLineString(), HeldLine()) {}

TopoArc::TopoArc(LineString* line, bool takeOver)
    : TopoArc(takeOver ? line : (line != nullptr ? line->clone() : nullptr), HeldLine())
{
    // An arc always holds a line.
    if (m_line == nullptr)
        m_line.reset(GeometryFactory::createLineString());
}

TopoArc::TopoArc(int id, int layerId, std::uint64_t attribute, int nameId) : TopoArc()
{
    m_id = id;
    m_layerId = layerId;
    m_attribute = attribute;
    m_nameId = nameId;
}

TopoArc::TopoArc(TopoArc& from, Relocation)
    : m_indexRect(from.m_indexRect), m_searchFlag(from.m_searchFlag), m_flag(from.m_flag),
      m_lineAtNodes(from.m_lineAtNodes), m_listSlot(from.m_listSlot), m_line(std::move(from.m_line)),
      m_startNode(from.m_startNode), m_endNode(from.m_endNode), m_leftPolygon(from.m_leftPolygon),
      m_rightPolygon(from.m_rightPolygon), m_serial(from.m_serial), m_attribute(from.m_attribute),
      m_commonFIDs(std::move(from.m_commonFIDs)), m_linkFIDs(std::move(from.m_linkFIDs)),
      m_sharedNameIDs(std::move(from.m_sharedNameIDs)), m_batch(from.m_batch),
      m_id(from.m_id), m_layerId(from.m_layerId), m_nameId(from.m_nameId)
{
}

TopoArc::~TopoArc() = default;

// Slots keep objects aligned to 8 bytes.
static_assert(alignof(TopoArc) <= 8, "a pool slot fits the alignment");

TopoArc* TopoArc::createArc()
{
    return new TopoArc();
}

TopoArc* TopoArc::createArc(LineString* line, bool takeOver)
{
    if (line == nullptr || line->getPointsCount() < 2)
        return nullptr;
    return new TopoArc(line, takeOver);
}

void TopoArc::destroyArc(TopoArc*& arc)
{
    delete arc;
    arc = nullptr;
}

TopoArc* TopoArc::clone() const
{
    TopoArc* copy = new TopoArc(getLineString(), false);
    copy->setStartNode(m_startNode);
    copy->setEndNode(m_endNode);
    copy->m_leftPolygon = m_leftPolygon;
    copy->m_rightPolygon = m_rightPolygon;
    copy->m_searchFlag = m_searchFlag;
    copy->m_id = m_id;
    copy->m_layerId = m_layerId;
    copy->m_nameId = m_nameId;
    copy->m_attribute = m_attribute;
    copy->m_flag = m_flag;
    appendAll(copy->m_commonFIDs, m_commonFIDs);
    appendAll(copy->m_linkFIDs, m_linkFIDs);
    appendAll(copy->m_sharedNameIDs, m_sharedNameIDs);
    return copy;
}

void TopoArc::makeLineFromNodes(std::size_t room, TopoEntityPool* pool) const
{
    // Made as the split made the piece's line: a fresh line of two plain
    // points, with room for two unless the caller is about to add more.
    // The pool serves rooms of two and three points only (a split arc's
    // line, and one about to take the far point of the arc it absorbs): a
    // pool keeps lists for a few sizes only, and the rare larger rooms
    // would take them before the many lines of those two.
    constexpr std::size_t kPooledRoomAtMost = 3;
    LineString* line = pool != nullptr && room <= kPooledRoomAtMost
                           ? PooledLineString::create(*pool, std::max<std::size_t>(room, 2))
                           : GeometryFactory::createLineString();
    GeoVectorT<Point>& points = line->getPoints();
    points.reserve(std::max<std::size_t>(room, 2));
    points.push_back(Point(m_startNode->getPoint().getX(), m_startNode->getPoint().getY()));
    points.push_back(Point(m_endNode->getPoint().getX(), m_endNode->getPoint().getY()));
    TopoArc* self = const_cast<TopoArc*>(this);
    self->m_lineAtNodes = false;
    self->m_line.reset(line);
}

const Point& TopoArc::pointAtNode(std::size_t index) const
{
    return (index == 0 ? m_startNode : m_endNode)->getPoint();
}

void TopoArc::setStartNode(TopoNode* node)
{
    // The line is made before its nodes change.
    if (m_lineAtNodes)
        makeLineFromNodes();
    m_startNode = node;
    if (node != nullptr && m_line != nullptr && m_line->getPointsCount() > 0) {
        Point& first = m_line->getPoint(0);
        if (first.getX() != node->getPoint().getX() || first.getY() != node->getPoint().getY()) {
            first.setX(node->getPoint().getX());
            first.setY(node->getPoint().getY());
            resetPreparedEnvelope(m_line.get());
        }
    }
}

void TopoArc::setEndNode(TopoNode* node)
{
    if (m_lineAtNodes)
        makeLineFromNodes();
    m_endNode = node;
    if (node != nullptr && m_line != nullptr && m_line->getPointsCount() > 0) {
        Point& last = m_line->getPoint(m_line->getPointsCount() - 1);
        if (last.getX() != node->getPoint().getX() || last.getY() != node->getPoint().getY()) {
            last.setX(node->getPoint().getX());
            last.setY(node->getPoint().getY());
            resetPreparedEnvelope(m_line.get());
        }
    }
}

void TopoArc::addPoint(const Point& point)
{
    getLineString()->appendPoint(point.getX(), point.getY());
}

const Point& TopoArc::getStartPoint() const
{
    if (m_lineAtNodes)
        return m_startNode->getPoint();
    return m_line->getPoint(0);
}

const Point& TopoArc::getEndPoint() const
{
    if (m_lineAtNodes)
        return m_endNode->getPoint();
    return m_line->getPoint(m_line->getPointsCount() - 1);
}

void TopoArc::setStartPoint(const Point& point)
{
    Point& first = getStartPoint();
    first.setX(point.getX());
    first.setY(point.getY());
}

void TopoArc::setEndPoint(const Point& point)
{
    Point& last = getEndPoint();
    last.setX(point.getX());
    last.setY(point.getY());
}

Envelope TopoArc::getEnvelope() const
{
    // Rebuilding an index asks every piece for its envelope: one whose line
    // is at its nodes answers from them and keeps its line unmade.
    if (m_lineAtNodes)
        return getCorners().envelope();
    const LineString* line = getLineString();
    return line != nullptr ? line->getEnvelope() : Envelope();
}

const Envelope* TopoArc::getPreparedEnvelope() const
{
    const LineString* line = getLineString();
    return line != nullptr ? line->getPreparedEnvelope() : nullptr;
}

Envelope* TopoArc::getPreparedEnvelope()
{
    LineString* line = getLineString();
    return line != nullptr ? line->getPreparedEnvelope() : nullptr;
}

void TopoArc::setLineString(LineString* line, bool takeOver)
{
    m_lineAtNodes = false;
    if (line == m_line.get() && takeOver)
        return;
    LineString* replacement = takeOver ? line : (line != nullptr ? line->clone() : nullptr);
    m_line.reset(replacement);
}

void TopoArc::appendIds(AlgorithmVectorT<int>& list, const AlgorithmVectorT<int>& source)
{
    appendAll(list, source);
}

void TopoArc::setPropertity(const TopoArc* source, bool withLinkFIDs, bool withNodes)
{
    if (source == nullptr) {
        // A piece whose points are its nodes' keeps them in a line first.
        if (m_lineAtNodes)
            makeLineFromNodes();
        m_startNode = nullptr;
        m_endNode = nullptr;
        m_leftPolygon = nullptr;
        m_rightPolygon = nullptr;
        m_searchFlag = SearchFlag_None;
        return;
    }
    m_leftPolygon = source->m_leftPolygon;
    m_rightPolygon = source->m_rightPolygon;
    if (withNodes) {
        setStartNode(source->m_startNode);
        setEndNode(source->m_endNode);
    }
    m_searchFlag = source->m_searchFlag;
    setProperty(source, true, withLinkFIDs);
}

void TopoArc::setTopoProperty(const TopoArc* source, bool withPolygons, bool withNodes, bool withSearchFlag)
{
    if (source == nullptr) {
        // A piece whose points are its nodes' keeps them in a line first.
        if (m_lineAtNodes)
            makeLineFromNodes();
        m_startNode = nullptr;
        m_endNode = nullptr;
        m_leftPolygon = nullptr;
        m_rightPolygon = nullptr;
        m_searchFlag = SearchFlag_None;
        return;
    }
    if (withPolygons) {
        m_leftPolygon = source->m_leftPolygon;
        m_rightPolygon = source->m_rightPolygon;
    }
    if (withNodes) {
        setStartNode(source->m_startNode);
        setEndNode(source->m_endNode);
    }
    if (withSearchFlag)
        m_searchFlag = source->m_searchFlag;
}

void TopoArc::unionCommonFIDs(const TopoArc* other, bool normalize)
{
    if (other != nullptr) {
        if (other->m_layerId != m_layerId || other->m_id != m_id)
            appendPair(m_commonFIDs, other->m_layerId, other->m_id);
        appendAll(m_commonFIDs, other->m_commonFIDs);
    }
    if (!normalize || m_commonFIDs.empty())
        return;

    const IdPair own(m_layerId, m_id);
    std::vector<IdPair> listed = readPairs(m_commonFIDs);
    if (listed.size() == 1) {
        if (listed[0] == own)
            m_commonFIDs.clear();
        return;
    }

    std::vector<IdPair> all;
    all.reserve(listed.size() + 1);
    all.push_back(own);
    all.insert(all.end(), listed.begin(), listed.end());
    std::sort(all.begin(), all.end());
    if (all.front() == all.back()) {
        m_commonFIDs.clear();
        return;
    }

    // Runs of equal pairs, most frequent first; ties by layer id, then id.
    std::vector<std::pair<IdPair, std::size_t> > groups;
    for (const IdPair& p : all) {
        if (!groups.empty() && groups.back().first == p)
            ++groups.back().second;
        else
            groups.push_back(std::make_pair(p, std::size_t(1)));
    }
    TopologySort::stableSort(groups.begin(), groups.end(),
                             [](const std::pair<IdPair, std::size_t>& a, const std::pair<IdPair, std::size_t>& b) {
                                 if (a.second != b.second)
                                     return a.second > b.second;
                                 return a.first < b.first;
                             });
    if (groups.front().second <= 1)
        return;

    // The arc belongs to the feature most of the merged pieces came from.
    m_layerId = groups.front().first.first;
    m_id = groups.front().first.second;
    std::vector<IdPair> others;
    others.reserve(groups.size() - 1);
    for (std::size_t i = 1; i < groups.size(); ++i)
        others.push_back(groups[i].first);
    writePairs(others, m_commonFIDs);
}

void TopoArc::unionLinkFIDs(const TopoArc* other, bool normalize)
{
    if (other != nullptr) {
        if (other->m_layerId != m_layerId || other->m_id != m_id)
            appendPair(m_linkFIDs, other->m_layerId, other->m_id);
        appendAll(m_linkFIDs, other->m_commonFIDs);
        appendAll(m_linkFIDs, other->m_linkFIDs);
        writePairs(distinctSorted(readPairs(m_linkFIDs)), m_linkFIDs);
    }
    if (normalize && !m_linkFIDs.empty())
        removeOwnPair(m_linkFIDs, IdPair(m_layerId, m_id), other == nullptr);
}

void TopoArc::unionNameIDs(const TopoArc* other, bool normalize)
{
    if (other != nullptr) {
        if (other->m_layerId != m_layerId || other->m_nameId != m_nameId)
            appendPair(m_sharedNameIDs, other->m_layerId, other->m_nameId);
        appendAll(m_sharedNameIDs, other->m_sharedNameIDs);
        // No pair or a single one is sorted and distinct already.
        if (!m_sharedNameIDs.empty() && m_sharedNameIDs.size() != 2)
            writePairs(distinctSorted(readPairs(m_sharedNameIDs)), m_sharedNameIDs);
    }
    if (normalize && !m_sharedNameIDs.empty())
        removeOwnPair(m_sharedNameIDs, IdPair(m_layerId, m_nameId), other == nullptr);
}

} // namespace Algorithm
} // namespace Vel
