// Detection and rebuild of self-intersecting polygons; the ring-contact
// passes are in RingContacts.cpp.

#include <CartoKernel/repair/PolygonSelftwineProcessor.h>

#include <CartoKernel/aggregate/PolygonMerge.h>
#include <CartoKernel/repair/RingSelftwineProcessor.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/geom/GeometryUtil.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/Envelope.h>
#include <Geometries/GeometryCollection.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineSegment.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Polygon.h>
#include <GeosBridge/GeometryAlgo.h>
#include <GeosBridge/GeometryPreparedAlgo.h>

#include "../OwnedGeometry.h"

#include <algorithm>
#include <map>
#include <set>

namespace Vel {
namespace CartoKernel {

using Algorithm::GeometryAlgorithm;
using Geometries::Envelope;
using Geometries::Geometry;
using Geometries::GeometryCollection;
using Geometries::GeometryFactory;
using Geometries::LinearRing;
using Geometries::LineSegment;
using Geometries::LineString;
using Geometries::MultiPolygon;
using Geometries::Polygon;
using GeometryList = Geometries::GeoVectorT<Geometries::Geometry*>;
using GeosBridge::GeometryAlgo;
using GeosBridge::GeometryPreparedAlgo;
using GeosBridge::PreparedGeometry;

namespace {

// Segment-intersection mode of the segment-level tests.
constexpr unsigned char kSegmentMode = 4;
// The segment-level tests run only where a search finds at least this many
// segments (the segment itself, its two neighbours and one more).
constexpr std::size_t kSegmentSearchMinimum = 4;

// Deleter for OwnedPrepared, so that early returns and the end of a loop pass free a prepared
// geometry through the library that created it.
struct PreparedRelease {
    void operator()(PreparedGeometry* prepared) const { GeometryPreparedAlgo::destroy(prepared); }
};
typedef std::unique_ptr<PreparedGeometry, PreparedRelease> OwnedPrepared;

// Turns an envelope into the corner arrays the R-tree takes, widened by grow on every side: x from
// 2 to 5 with a grow of 0.5 becomes 1.5 to 5.5.
void searchBox(const Envelope& envelope, double grow, double low[2], double high[2])
{
    low[0] = envelope.getMinX() - grow;
    low[1] = envelope.getMinY() - grow;
    high[0] = envelope.getMaxX() + grow;
    high[1] = envelope.getMaxY() + grow;
}

// Box of the segment from point i to point i + 1. Both must exist, which is why the callers loop
// only while i + 1 is below the point count.
Envelope segmentEnvelope(const LineString* ring, std::uint64_t i)
{
    Envelope envelope;
    envelope.expandToInclude(ring->getPoint(i));
    envelope.expandToInclude(ring->getPoint(i + 1));
    return envelope;
}

// The union of the polygon parts of a list of pieces (a clone of a single
// piece), null for none: the union of PolygonMerge::mergePolygons, computed
// for each group of parts connected by shared points. Parts of different
// groups share no point, so their union is their collection: the many
// disjoint members of a large multipolygon (nested contour bands, say) cost
// prepared intersection tests instead of an overlay of everything.
Geometry* unitePieces(GeometryList& pieces)
{
    // The caller owns the result, so even a single piece is cloned and the list keeps its own.
    // That piece is returned in its own type, without the polygon filter below.
    if (pieces.size() <= 1)
        return pieces.empty() || pieces[0] == nullptr ? nullptr : pieces[0]->clone();
    // Nothing here releases parts, and the groups below hold the same pointers; whatever enters
    // the result is therefore a clone or a fresh merge.
    GeometryList parts;
    Algorithm::GeometryUtil::getPureGeometry(pieces, Geometries::GeometryType_Polygon, parts);
    if (parts.size() <= 1)
        return PolygonMerge::mergePolygons(pieces);

    // Groups of parts that share points (union-find; the candidates of a
    // part come from an R-tree of the envelopes).
    std::vector<Envelope> envelopes;
    // Part i links to parent[i], and a part that links to itself is the root of its group. A link
    // never points to a higher index, so following links comes to an end.
    std::vector<std::size_t> parent(parts.size());
    Algorithm::RTree<std::uint64_t, double, 2, double, 8, 4> tree;
    // The tree is filled completely before the first search; otherwise a part would miss the
    // candidates that come after it.
    for (std::size_t i = 0; i < parts.size(); ++i) {
        parent[i] = i;
        envelopes.push_back(parts[i]->getEnvelope());
        double low[2], high[2];
        searchBox(envelopes[i], 0, low, high);
        tree.insertRect(low, high, i);
    }
    // Climbs to the root and shortens the path by linking each visited part to its grandparent.
    // With links 3 to 2, 2 to 1 and 1 to 0, root(3) relinks 3 to 1, goes on from 1 and returns 0.
    auto root = [&parent](std::size_t i) {
        while (parent[i] != i)
            i = parent[i] = parent[parent[i]];
        return i;
    };
    for (std::size_t i = 0; i < parts.size(); ++i) {
        double low[2], high[2];
        searchBox(envelopes[i], 0, low, high);
        OwnedPrepared prepared;
        for (std::uint64_t j : tree.searchRect(low, high)) {
            // Both roots are looked up again for each candidate, because a union earlier in this
            // loop may have put part i under another root. Equal roots drop the part itself and
            // parts already joined to it, which spares the exact test.
            const std::size_t a = root(i);
            const std::size_t b = root(static_cast<std::size_t>(j));
            if (a == b)
                continue;
            // Prepared only when the first candidate from another group turns up, then reused for
            // the remaining ones. A part that stands alone is never prepared.
            if (!prepared)
                prepared.reset(GeometryPreparedAlgo::create(parts[i]));
            // A part that cannot be prepared goes with every candidate.
            if (!prepared || GeometryPreparedAlgo::preparedintersects(prepared.get(), parts[j]))
                parent[std::max(a, b)] = std::min(a, b);
        }
    }
    // The key is the root, which is the lowest part number of its group, so the groups are visited
    // in the order of their first parts.
    std::map<std::size_t, GeometryList> groups;
    for (std::size_t i = 0; i < parts.size(); ++i)
        groups[root(i)].push_back(parts[i]);
    if (groups.size() == 1)
        return PolygonMerge::mergePolygons(parts);

    OwnedGeometry<MultiPolygon> united(GeometryFactory::createMultiPolygon());
    // A group of one needs no overlay. The outcome of each group is broken down to polygons, so a
    // merge that yields several of them still adds plain members to the multipolygon.
    for (auto& group : groups) {
        OwnedGeometry<> merged(group.second.size() == 1 ? group.second[0]->clone()
                                                        : PolygonMerge::mergePolygons(group.second));
        GeometryList polygons;
        Algorithm::GeometryUtil::getPureGeometry(merged.get(), Geometries::GeometryType_Polygon, polygons);
        for (Geometry* polygon : polygons)
            united->addPolygon(static_cast<Polygon*>(polygon)->clone(), true);
    }
    // The type of the result follows the count: null for none, a plain polygon for one, a
    // multipolygon from two on. Callers must be ready for all three.
    if (united->getCount() == 0)
        return nullptr;
    if (united->getCount() == 1)
        return united->getPolygon(0)->clone();
    return united.release();
}

// The union of the polygon parts of a list of pieces.
Geometry* uniteAll(OwnedGeometryList& pieces)
{
    return unitePieces(pieces.list());
}

} // namespace

void PolygonSelftwineProcessor::GeometryRelease::operator()(const Geometry* geometry) const
{
    GeometryFactory::destoryGeometry(geometry);
}

// m_selftwine starts false, and normalize() returns at once while it is; the detection raises it.
PolygonSelftwineProcessor::PolygonSelftwineProcessor()
    : m_selftwine(false),
      m_ringProcessor(new RingSelftwineProcessor()),
      m_sourcePrepared(nullptr),
      m_checkCollinear(false),
      m_modeStyle(0)
{
    // The faces of a rebuilt ring are the polygon's own parts and holes,
    // however small beside the largest (contour bands touch themselves in
    // lobes of a few per cent): unless a caller asks for small ones to go,
    // every one is kept, so the repair changes no area beyond the overlaps
    // it resolves.
    m_ringProcessor->setHoleRate(kDefaultHoleRate);
}

// m_pieces owns its geometries through raw pointers, so any that are still there have to be
// released by hand.
PolygonSelftwineProcessor::~PolygonSelftwineProcessor()
{
    releaseAll(m_pieces);
}

PolygonSelftwineProcessor* PolygonSelftwineProcessor::create()
{
    return new PolygonSelftwineProcessor();
}

// Takes the pointer by reference and sets it to null, so a second call with the same variable
// deletes null, which does nothing.
void PolygonSelftwineProcessor::destroy(PolygonSelftwineProcessor*& processor)
{
    delete processor;
    processor = nullptr;
}

// Works on a clone, so the caller may change or free its geometry afterwards. Null and types other
// than polygon and multipolygon are ignored, and an earlier source then stays in place. The
// finding in m_selftwine is not touched, so isSelftwine() has to run on the new source before
// normalize().
void PolygonSelftwineProcessor::setSourcePolygon(const Geometry* geometry)
{
    if (geometry == nullptr)
        return;
    const Geometries::GeometryType type = geometry->getGeometryType();
    if (type != Geometries::GeometryType_Polygon && type != Geometries::GeometryType_MultiPolygon)
        return;
    m_source.reset(geometry->clone());
}

// The tolerances are kept in the ring processor alone, so the detection here and the rebuild of
// the rings work with the same values.
void PolygonSelftwineProcessor::setFuzzyTolerance(double value)
{
    m_ringProcessor->setFuzzyTolerance(value);
}

double PolygonSelftwineProcessor::getFuzzyTolerance() const
{
    return m_ringProcessor->getFuzzyTolerance();
}

void PolygonSelftwineProcessor::setIntersectionEpsilon(double value)
{
    m_ringProcessor->setIntersectionEpsilon(value);
}

double PolygonSelftwineProcessor::getIntersectionEpsilon() const
{
    return m_ringProcessor->getIntersectionEpsilon();
}

void PolygonSelftwineProcessor::setRedundancyVertexTolerance(double value)
{
    m_ringProcessor->setRedundancyVertexTolerance(value);
}

double PolygonSelftwineProcessor::getRedundancyVertexTolerance() const
{
    return m_ringProcessor->getRedundancyVertexTolerance();
}

void PolygonSelftwineProcessor::setHoleRate(double value)
{
    m_ringProcessor->setHoleRate(value);
}

double PolygonSelftwineProcessor::getHoleRate() const
{
    return m_ringProcessor->getHoleRate();
}

void PolygonSelftwineProcessor::setHoleAreaEpsilon(double value)
{
    m_ringProcessor->setHoleAreaEpsilon(value);
}

double PolygonSelftwineProcessor::getHoleAreaEpsilon() const
{
    return m_ringProcessor->getHoleAreaEpsilon();
}

// Returns to the state without source, finding, pieces or result. The mode flags, m_checkCollinear
// and m_sourcePrepared keep their values. The topology object is emptied instead of deleted, so
// that the next build can use it again.
void PolygonSelftwineProcessor::reset()
{
    m_selftwine = false;
    m_source.reset();
    m_result.reset();
    releaseAll(m_pieces);
    m_ringProcessor->reset();
    if (m_polygonTopology)
        m_polygonTopology->clear(false);
    clearSegments();
}

// The tree stores positions in m_segments, so the two are emptied together; one without the other
// would lead to wrong entries. The entries hold plain ring pointers and must not be used once the
// polygon is gone.
void PolygonSelftwineProcessor::clearSegments()
{
    if (!m_segments.empty()) {
        m_segmentTree.removeAll();
        m_segments.clear();
    }
}

// ---- Detection ------------------------------------------------------------------

bool PolygonSelftwineProcessor::isSelftwine()
{
    if (!m_source)
        return false;
    if (m_source->getGeometryType() == Geometries::GeometryType_Polygon)
        return isSelftwinePolygon(static_cast<const Polygon*>(m_source.get()));
    if (m_source->getGeometryType() == Geometries::GeometryType_MultiPolygon) {
        const auto* multi = static_cast<const MultiPolygon*>(m_source.get());
        // Each member is tested on its own, not against the other members. The first finding ends
        // the search with m_selftwine true, and normalize() then rebuilds all members, the
        // untested ones included.
        for (std::uint64_t i = 0; i < multi->getCount(); ++i)
            if (isSelftwinePolygon(multi->getPolygon(i)))
                return true;
    }
    return false;
}

// Tests each ring by itself first, then the exterior against the holes, then the holes against
// each other, and stops at the first finding. The answer is also stored in m_selftwine, which
// normalize() reads; a null polygon leaves that flag as it was.
bool PolygonSelftwineProcessor::isSelftwinePolygon(const Polygon* polygon)
{
    if (polygon == nullptr)
        return false;
    // The ring processor's test of a freshly set ring (a ring that is not
    // closed is not taken), asked without copying the ring into it.
    const double fuzzy = getFuzzyTolerance();
    const double epsilon = getIntersectionEpsilon();
    auto ringCrosses = [fuzzy, epsilon](const LineString* ring) {
        return ring != nullptr && ring->getPointsCount() != 0 && ring->isClosed()
            && GeometryAlgorithm::isLineStringSelfIntersect(ring, fuzzy, epsilon, kSegmentMode,
                                                            GeometryAlgorithm::GeoALG_ZERO);
    };
    if (polygon->getExteriorRing() == nullptr) {
        m_selftwine = false;
        return false;
    }
    if (ringCrosses(polygon->getExteriorRing())) {
        m_selftwine = true;
        return true;
    }
    if (polygon->getInteriorRingsCount() == 0) {
        m_selftwine = false;
        return false;
    }
    // The condition compares before it decrements, so the unsigned index cannot run below zero
    // inside the loop: three holes are visited as 2, 1, 0.
    for (std::uint64_t i = polygon->getInteriorRingsCount(); i-- > 0;) {
        const LinearRing* hole = polygon->getInteriorRing(i);
        if (hole != nullptr && ringCrosses(hole)) {
            m_selftwine = true;
            return true;
        }
    }
    m_selftwine = isExteriorInterInterior(polygon);
    if (m_selftwine)
        return true;
    m_selftwine = isInteriorInterInterior(polygon);
    return m_selftwine;
}

// Prepares the exterior as a ring, not as an area, because a hole properly inside an area would
// intersect it every time. Intersecting includes touching, so a hole that shares a single point
// with the exterior already counts.
bool PolygonSelftwineProcessor::isExteriorInterInterior(const Polygon* polygon)
{
    if (polygon == nullptr || polygon->getInteriorRingsCount() == 0 || polygon->getExteriorRing() == nullptr)
        return false;
    bool meets = false;
    {
        OwnedPrepared exterior(GeometryPreparedAlgo::create(polygon->getExteriorRing()));
        // If the ring cannot be prepared, meets stays false, and only the segment tests, when
        // switched on, can still find a contact.
        if (exterior) {
            for (std::uint64_t i = 0; i < polygon->getInteriorRingsCount() && !meets; ++i)
                meets = GeometryPreparedAlgo::preparedintersects(exterior.get(), polygon->getInteriorRing(i));
        }
    }
    // The segment tests take the fuzzy tolerance into account, which the prepared test above does
    // not. They are therefore asked only when that test found nothing and the mode wants them.
    if (meets || !(m_modeStyle & kModeSegmentTests))
        return meets;

    // Indexes this polygon afresh. When isInteriorInterInterior() runs next, it finds m_segments
    // filled and uses the same entries.
    initialSegments(polygon);
    const LinearRing* exterior = polygon->getExteriorRing();
    // The exterior's own segments are left out, since consecutive segments of a ring share an end
    // point and would count as a hit.
    auto otherRings = [this, exterior](std::size_t s) { return m_segments[s].second != exterior; };
    for (std::uint64_t i = 0; i + 1 < exterior->getPointsCount(); ++i)
        if (segmentsHit(exterior, i, otherRings, nullptr))
            return true;
    return meets;
}

// Looks for two holes that meet. An R-tree of the hole envelopes limits the prepared tests to
// holes whose boxes meet; with kModeSegmentTests the segments of neighbouring holes are then
// compared using the fuzzy tolerance. With fewer than two holes there is no pair to test.
bool PolygonSelftwineProcessor::isInteriorInterInterior(const Polygon* polygon)
{
    if (polygon == nullptr || polygon->getInteriorRingsCount() < 2 || polygon->getExteriorRing() == nullptr)
        return false;
    const std::uint64_t holeCount = polygon->getInteriorRingsCount();
    Algorithm::RTree<std::uint64_t, double, 2, double, 8, 4> holeTree;
    std::vector<Envelope> envelopes(holeCount);
    for (std::uint64_t i = 0; i < holeCount; ++i) {
        const LinearRing* hole = polygon->getInteriorRing(i);
        // An absent or empty hole stays out of the tree, and its envelope keeps the default state
        // that the loops below skip as not valid.
        if (hole == nullptr || hole->getPointsCount() == 0)
            continue;
        envelopes[i] = hole->getEnvelope();
        double low[2], high[2];
        searchBox(envelopes[i], 0, low, high);
        holeTree.insertRect(low, high, i);
    }
    for (std::uint64_t i = 0; i < holeCount; ++i) {
        const LinearRing* hole = polygon->getInteriorRing(i);
        if (hole == nullptr || !envelopes[i].isValid())
            continue;
        double low[2], high[2];
        searchBox(envelopes[i], 0, low, high);
        const std::vector<std::uint64_t> found = holeTree.searchRect(low, high);
        // A hole finds itself, so fewer than two hits mean that no other hole is near and nothing
        // needs preparing.
        if (found.size() < 2)
            continue;
        OwnedPrepared prepared(GeometryPreparedAlgo::create(hole));
        if (!prepared)
            continue;
        for (std::uint64_t other : found)
            if (other != i && GeometryPreparedAlgo::preparedintersects(prepared.get(), polygon->getInteriorRing(other)))
                return true;
    }
    if (!(m_modeStyle & kModeSegmentTests))
        return false;

    // Within isSelftwinePolygon() the exterior test has already indexed this polygon, so the
    // segments are built here only if there are none.
    if (m_segments.empty())
        initialSegments(polygon);
    const double fuzzy = getFuzzyTolerance();
    // A segment entry knows its ring only by address; this map leads from the address back to the
    // hole number.
    std::map<const LinearRing*, std::uint64_t> holeNumber;
    for (std::uint64_t i = 0; i < holeCount; ++i)
        holeNumber[polygon->getInteriorRing(i)] = i;
    std::vector<bool> tested(m_segments.size(), false);
    for (std::uint64_t i = 0; i < holeCount; ++i) {
        const LinearRing* hole = polygon->getInteriorRing(i);
        if (hole == nullptr || !envelopes[i].isValid())
            continue;
        double low[2], high[2];
        // Here the box grows by the tolerance, unlike in the first pass. Two holes 0.05 apart miss
        // each other at a grow of 0 but become neighbours with a tolerance of 0.1.
        searchBox(envelopes[i], fuzzy, low, high);
        std::set<std::uint64_t> neighbours;
        for (std::uint64_t other : holeTree.searchRect(low, high))
            if (other != i)
                neighbours.insert(other);
        if (neighbours.empty())
            continue;
        // Hole i is not in its own neighbour set, so its segments are never compared with each
        // other.
        auto wanted = [&](std::size_t s) {
            auto it = holeNumber.find(m_segments[s].second);
            return it != holeNumber.end() && m_segments[s].second != polygon->getExteriorRing()
                && neighbours.count(it->second) != 0;
        };
        for (std::uint64_t k = 0; k + 1 < hole->getPointsCount(); ++k)
            if (segmentsHit(hole, k, wanted, &tested))
                return true;
    }
    return false;
}

// Tests one segment of a ring against the indexed segments near it that wanted accepts. The index
// must have been filled from the same polygon, because the numbers found in the tree, which are
// also what wanted receives, are positions in m_segments.
bool PolygonSelftwineProcessor::segmentsHit(const LinearRing* ring, std::uint64_t index,
                                            const std::function<bool(std::size_t)>& wanted,
                                            std::vector<bool>* tested)
{
    const double fuzzy = getFuzzyTolerance();
    double low[2], high[2];
    searchBox(segmentEnvelope(ring, index), fuzzy, low, high);
    const std::vector<std::uint64_t> found = m_segmentTree.searchRect(low, high);
    if (found.size() < kSegmentSearchMinimum)
        return false;
    const LineSegment segment(ring->getPoint(index), ring->getPoint(index + 1));
    for (std::uint64_t s : found) {
        if (!wanted(s))
            continue;
        if (tested != nullptr) {
            if ((*tested)[s])
                continue;
            (*tested)[s] = true;
        }
        const LinearRing* other = m_segments[s].second;
        const std::uint64_t start = m_segments[s].first;
        // An entry holds only the ring and the number of the start point; the coordinates are read
        // from the ring now. The rings must therefore be alive and unedited since they were
        // indexed.
        const LineSegment candidate(other->getPoint(start), other->getPoint(start + 1));
        if (GeometryAlgorithm::isLineSementIntersect(segment, candidate, fuzzy, getIntersectionEpsilon(),
                                                     kSegmentMode))
            return true;
    }
    return false;
}

void PolygonSelftwineProcessor::initialSegments(const Polygon* polygon)
{
    if (polygon == nullptr || polygon->getInteriorRingsCount() == 0 || polygon->getExteriorRing() == nullptr)
        return;
    clearSegments();
    initialLinearRingSegments(polygon->getExteriorRing());
    for (std::uint64_t i = 0; i < polygon->getInteriorRingsCount(); ++i)
        initialLinearRingSegments(polygon->getInteriorRing(i));
}

void PolygonSelftwineProcessor::initialLinearRingSegments(const LinearRing* ring)
{
    if (ring == nullptr || ring->getPointsCount() < 2)
        return;
    for (std::uint64_t i = 0; i + 1 < ring->getPointsCount(); ++i) {
        double low[2], high[2];
        searchBox(segmentEnvelope(ring, i), 0, low, high);
        // The current size is the position the entry is about to take, so the insertion into the
        // tree has to come before the push_back.
        m_segmentTree.insertRect(low, high, static_cast<std::uint64_t>(m_segments.size()));
        m_segments.push_back(SegmentEntry(i, ring));
    }
}

// ---- Rebuild ----------------------------------------------------------------------

void PolygonSelftwineProcessor::normalize()
{
    // Collects the rebuilt pieces of every polygon in m_pieces, then takes a single piece as the
    // result or unites several. Nothing happens unless the detection has set m_selftwine.
    if (!m_selftwine || !m_source)
        return;
    // The old result goes first, so a run that yields no piece ends without a result instead of
    // with the previous one.
    m_result.reset();
    if (m_source->getGeometryType() == Geometries::GeometryType_Polygon) {
        dealRingSelftwinePolygon(static_cast<const Polygon*>(m_source.get()));
    } else if (m_source->getGeometryType() == Geometries::GeometryType_MultiPolygon) {
        const auto* multi = static_cast<const MultiPolygon*>(m_source.get());
        for (std::uint64_t i = 0; i < multi->getCount(); ++i)
            dealRingSelftwinePolygon(multi->getPolygon(i));
    }
    if (m_pieces.size() == 1) {
        m_result.reset(m_pieces[0]);
        // m_result has taken over the pointer, so the list is emptied without releasing it; a
        // release here would leave the result dangling.
        m_pieces.clear();
        return;
    }
    if (m_pieces.size() > 1) {
        Geometry* united = unitePieces(m_pieces);
        // A collection keeps only its polygonal members (null when none is
        // left).
        if (united != nullptr && united->getGeometryType() == Geometries::GeometryType_GeometryCollection)
            PolygonMerge::getPurePolygon(united);
        m_result.reset(united);
    }
    // The union is a geometry of its own, so the pieces it was made from are still owned here and
    // have to go.
    releaseAll(m_pieces);
}

// Sends one ring through the ring processor and appends the polygons to out, which owns them from
// then on. All rings share the one processor, hence the reset before each.
void PolygonSelftwineProcessor::dealRingSelftwine(const LineString* ring, GeometryList& out)
{
    m_ringProcessor->reset();
    m_ringProcessor->setSourceRing(ring);
    // A polygon can be flagged only because two of its rings meet, while each ring is simple. The
    // flag is then set by hand, so that the rebuild treats such a ring like the others.
    if (!m_ringProcessor->isSelftwine())
        m_ringProcessor->setIsRingSelftwine(true);
    m_ringProcessor->dealRingSelftwine();
    Geometries::GeoVectorT<Polygon*>& results = m_ringProcessor->getResultPolygons();
    for (Polygon* polygon : results)
        out.push_back(polygon);
    // The polygons now belong to out, so the processor's list is emptied without freeing them.
    results.clear();
}

// Turns the exterior and each hole into simple pieces, filters and adjusts them as the modes ask,
// and cuts the united holes from the united exteriors. What remains is appended to m_pieces; an
// exterior that yields no piece adds nothing.
void PolygonSelftwineProcessor::dealRingSelftwinePolygon(const Polygon* source)
{
    if (source == nullptr || source->getExteriorRing() == nullptr)
        return;
    // The crossing-vertex pass edits the rings, so it works on a copy.
    OwnedGeometry<Polygon> edited;
    const Polygon* polygon = source;
    if (m_modeStyle & kModeInsertCrossings) {
        edited.reset(source->clone());
        insertPointIntoPolygon(edited.get());
        polygon = edited.get();
    }

    OwnedGeometryList exteriors;
    OwnedGeometryList holes;
    dealRingSelftwine(polygon->getExteriorRing(), exteriors.list());
    if (exteriors.empty())
        return;
    // With m_sourcePrepared set, an exterior piece whose interior point lies outside it is
    // dropped; a piece without an interior point stays. The loop runs backwards so that erasing
    // one does not shift the pieces still to be tested.
    if (m_sourcePrepared != nullptr) {
        for (std::size_t i = exteriors.size(); i-- > 0;) {
            OwnedGeometry<> inside(GeometryAlgo::getInteriorPoint(exteriors[i]));
            if (inside && !GeometryPreparedAlgo::preparedcontains(m_sourcePrepared, inside.get()))
                exteriors.erase(i);
        }
    }
    for (std::uint64_t i = 0; i < polygon->getInteriorRingsCount(); ++i)
        dealRingSelftwine(polygon->getInteriorRing(i), holes.list());
    // The reverse of the test for exteriors: a hole piece whose interior point lies inside
    // m_sourcePrepared would cut away ground that belongs to it, so it is dropped.
    if (m_sourcePrepared != nullptr) {
        for (std::size_t i = holes.size(); i-- > 0;) {
            OwnedGeometry<> inside(GeometryAlgo::getInteriorPoint(holes[i]));
            if (inside && GeometryPreparedAlgo::preparedcontains(m_sourcePrepared, inside.get()))
                holes.erase(i);
        }
    }
    // Holes inside the exterior pieces become hole pieces of their own. This matters where another
    // exterior piece covers such a hole: the union would fill it, while the difference below cuts
    // it out again.
    if (m_modeStyle & kModeExteriorHolesToHoles) {
        for (std::size_t i = 0; i < exteriors.size(); ++i) {
            auto* piece = static_cast<Polygon*>(exteriors[i]);
            for (std::uint64_t h = 0; h < piece->getInteriorRingsCount(); ++h)
                holes.push_back(GeometryFactory::createPolygon(piece->getInteriorRing(h)->clone(), true));
            for (std::uint64_t h = piece->getInteriorRingsCount(); h-- > 0;)
                piece->removeInteriorRing(h, true);
        }
    }
    // Moves vertices of the pieces in place, so it has to come before the unions are formed.
    if ((m_modeStyle & kModeOnePointContacts) && exteriors.size() + holes.size() >= 2)
        dealOnePointPieces(exteriors.list(), holes.list());

    OwnedGeometry<> shell(uniteAll(exteriors));
    if (!shell)
        return;
    if (holes.empty()) {
        m_pieces.push_back(shell.release());
        return;
    }
    OwnedGeometry<> difference;
    {
        // Uniting the holes first lets a single difference cut them all, overlapping ones
        // included. If they yield no polygon, the shell is kept whole.
        OwnedGeometry<> united(uniteAll(holes));
        difference.reset(united ? GeometryAlgo::difference(shell.get(), united.get()) : shell->clone());
    }
    shell.reset();
    // Either switch turns on the opening of holes that run along the exterior. Without it the
    // difference is passed on as it is, and a failed difference adds nothing.
    const bool openCollinear = m_checkCollinear || (m_modeStyle & kModeOpenCollinearHoles);
    if (!openCollinear || !difference) {
        if (difference)
            m_pieces.push_back(difference.release());
        return;
    }

    // The parts belong to the difference, which must live until they have been handled.
    GeometryList parts;
    Algorithm::GeometryUtil::getPureGeometry(difference.get(), Geometries::GeometryType_Polygon, parts);
    if (parts.size() == 1) {
        const auto* part = static_cast<const Polygon*>(parts[0]);
        // A different hole count shows that the cut has joined holes together or to the outside. A
        // source with two holes, one of them now open to the outside, leaves one, and the part is
        // then rebuilt even if it has no holes of its own.
        const bool ringsChanged = part->getInteriorRingsCount() != polygon->getInteriorRingsCount();
        GeometryList opened;
        if (cacExteriorInteriorRingCollinear(part, opened, ringsChanged)) {
            for (Geometry* piece : opened)
                m_pieces.push_back(piece);
        } else {
            releaseAll(opened);
            m_pieces.push_back(difference.release());
        }
        return;
    }
    if (parts.size() > 1) {
        std::uint64_t holeSum = 0;
        for (const Geometry* part : parts)
            holeSum += static_cast<const Polygon*>(part)->getInteriorRingsCount();
        // The holes are summed over all parts, because the difference may share them out: three
        // source holes split into two and one still sum to three and count as unchanged.
        const bool ringsChanged = holeSum != polygon->getInteriorRingsCount();
        for (const Geometry* part : parts) {
            GeometryList opened;
            if (cacExteriorInteriorRingCollinear(static_cast<const Polygon*>(part), opened, ringsChanged)) {
                for (Geometry* piece : opened)
                    m_pieces.push_back(piece);
            } else {
                releaseAll(opened);
                // The difference still owns this part and frees it on return, so a part that was
                // not opened is cloned.
                m_pieces.push_back(part->clone());
            }
        }
    }
}

} // namespace CartoKernel
} // namespace Vel
