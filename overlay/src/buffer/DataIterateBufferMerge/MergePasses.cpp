// The merge passes of the iterative merge: the candidate order, the
// neighbour tests and orders, the union and the upkeep after a merge.

#include "IterateMergeJob.h"
#include "IterateMergeTools.h"

#include "../BufferPieces.h"

#include <Algorithm/geom/GeoConvexHull.h>
#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/geom/MinBox.h>
#include <Geometries/Box.h>
#include <Geometries/Geometry.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Polygon.h>
#include <Geometries/Vector.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace Vel {
namespace OverlayOps {

using Geometries::Geometry;
using Geometries::GeometryFactory;

namespace {

constexpr double kMergeConcaveShare = 0.6;
// 0.8 squared, as the product gives it in double precision.
const double kMergeSameEdgeWidthShare = 0.8 * 0.8;
// Sort key for a neighbour without a priority. The largest 64-bit priority is about 1.8e19, so
// 1e20 puts such a neighbour behind those that have one.
constexpr double kMergeNoPriority = 1e20;
constexpr std::uint16_t kMergeEdgeTopologySteps = 63;

struct MergeGeometryRelease {
    void operator()(Geometry* geometry) const { GeometryFactory::destoryGeometry(geometry); }
};
typedef std::unique_ptr<Geometry, MergeGeometryRelease> MergeOwnedGeometry;

bool mergeIsPolygon(const Geometry* geometry)
{
    return geometry != nullptr && geometry->getGeometryType() == Geometries::GeometryType_Polygon;
}

// The corners of the minimum-area box of the geometry; false without one.
bool mergeMinBoxCorners(const Geometry* geometry, Geometries::Point corners[3])
{
    const Geometries::Box box = Algorithm::MinBox(geometry);
    if (!box.isValid())
        return false;
    MergeOwnedGeometry polygon(box.toPolygon());
    const Geometries::Polygon* asPolygon = dynamic_cast<const Geometries::Polygon*>(polygon.get());
    if (asPolygon == nullptr || asPolygon->getExteriorRing() == nullptr
        || asPolygon->getExteriorRing()->getPointsCount() < 3)
        return false;
    // Three corners in a row give two adjacent sides, which is enough for the lengths and
    // directions of a rectangle.
    for (int k = 0; k < 3; ++k)
        corners[k] = asPolygon->getExteriorRing()->getPoint(k);
    return true;
}

Geometries::Vector mergeVectorBetween(const Geometries::Point& from, const Geometries::Point& to)
{
    return Geometries::Vector(to.getX() - from.getX(), to.getY() - from.getY());
}

double mergeDistanceOf(const Geometries::Point& a, const Geometries::Point& b)
{
    return std::hypot(b.getX() - a.getX(), b.getY() - a.getY());
}

} // namespace

// The serial settles ties, so two pieces of equal area are still distinct keys and a set keeps
// both. A piece's area must not change while it is in a set, or it could no longer be found there.
bool IterateMergeJob::CandidateOrder::operator()(const MergePiece* a, const MergePiece* b) const
{
    if (mode == 1 && a->area != b->area)
        return a->area < b->area;
    if (mode == 2 && a->area != b->area)
        return a->area > b->area;
    return a->serial < b->serial;
}

// Decides which side of a merge drives the search. Without need-merge layers every piece may. With
// them, similar passes and kOthersAbsorb take the pieces outside those layers, and
// kNeedMergeAbsorbed alone takes the need-merge pieces. With neither flag an ordinary pass has no
// candidates.
bool IterateMergeJob::isCandidate(const MergePiece* piece, bool similar) const
{
    const unsigned char mode = m_owner.m_processMode;
    if (m_needMergeLayers.empty())
        return true;
    if (similar)
        return !isNeedMerge(piece);
    if (mode & DataIterateBufferMerge::kOthersAbsorb)
        return !isNeedMerge(piece);
    if (mode & DataIterateBufferMerge::kNeedMergeAbsorbed)
        return isNeedMerge(piece);
    return false;
}

// Builds both sets from scratch, but only when passes begin or switch between ordinary and
// similar; in between, updateGeometryInfo keeps them up to date. Bit 1 of m_priorMode wins over
// bit 2, and with neither the serial alone gives the order.
void IterateMergeJob::startPasses(bool similar)
{
    CandidateOrder order;
    if (similar)
        order.mode = m_needMergeLayers.empty() ? 1 : 2;
    else
        order.mode = (m_owner.m_priorMode & 1) ? 1 : ((m_owner.m_priorMode & 2) ? 2 : 0);
    m_candidates = CandidateSet(order);
    m_pending = CandidateSet(order);
    for (auto& entry : m_pieces) {
        if (isCandidate(entry.second.get(), similar))
            m_candidates.insert(entry.second.get());
    }
    m_pending = m_candidates;
    m_similarPasses = similar;
    m_passesStarted = true;
}

// Takes the piece off the pending set only. It stays a candidate, so that updateGeometryInfo can
// make it pending again once a neighbour has merged.
void IterateMergeJob::markFailed(MergePiece* piece)
{
    m_pending.erase(piece);
}

// Has to run before the first union of a pass with a positive distance, since unitePair sets no
// tolerances or distance itself.
void IterateMergeJob::setUpAggregate(double distance)
{
    CartoKernel::AggregateGeos& aggregate = m_tools->aggregate();
    aggregate.setAggregateMode(1);
    aggregate.setProcessPolygonSelftwine(true);
    aggregate.setFuzzyTolerance(m_owner.m_fuzzyTolerance);
    aggregate.setIntersectionEpsilon(m_owner.m_intersectionEpsilon);
    aggregate.setRedundancyVertexTolerance(m_owner.m_redundancyVertexTolerance);
    aggregate.setEndType(Algorithm::PolygonSetOperator::ClosedPolygon);
    aggregate.setJoinType(Algorithm::PolygonSetOperator::Miter);
    aggregate.setPolyFillType(Algorithm::PolygonSetOperator::NonZero);
    aggregate.setNormalize(true);
    aggregate.setDeltaDistance(distance);
}

// Merges at most one pair per call. The sets persist between calls, so a later pass does not try
// failed candidates again unless their surroundings changed or m_fullPasses is set.
bool IterateMergeJob::bufferMergeOnce(double distance)
{
    if (m_pieces.empty())
        return false;
    if (m_owner.m_processMode & DataIterateBufferMerge::kSimilarPass)
        return bufferMergeOnceSimilar(distance);
    if (distance > 0.0)
        setUpAggregate(distance);
    if (!m_passesStarted || m_similarPasses)
        startPasses(false);
    if (m_candidates.empty())
        return false;

    const double areaEpsilon = m_owner.m_areaEpsilon;
    const unsigned char prior = m_owner.m_priorMode;
    const bool noNeedMerge = m_needMergeLayers.empty();
    const double first = layerThreshold((*m_candidates.begin())->layer, areaEpsilon);
    // A shortcut before the walk: when even the smallest candidate exceeds the limit taken from
    // the first one's layer, the pass ends. The smallest is at the front in ascending order and at
    // the back in descending order. With a limit of 50 and a smallest area of 80 nothing is tried.
    if (noNeedMerge && first > 0.0) {
        if ((prior & 1) && first < (*m_candidates.begin())->area)
            return false;
        if (!(prior & 1) && (prior & 2) && first < (*m_candidates.rbegin())->area)
            return false;
    }
    // True when the candidate absorbs its neighbour, false when it is absorbed. The tests below
    // choose the hull and the reference area by it, and updateGeometryInfo the identity of the
    // union.
    const bool keepCandidate =
        noNeedMerge || (m_owner.m_processMode & DataIterateBufferMerge::kNeedMergeAbsorbed) == 0;
    const bool stopAtLarge = noNeedMerge && (prior & 1);

    CandidateSet& walk = m_owner.m_fullPasses ? m_candidates : m_pending;
    for (auto it = walk.begin(); it != walk.end();) {
        // The iterator moves on before the candidate is tried, because markFailed erases it from
        // m_pending, which may be the set being walked. After a merge the iterator may be stale,
        // so the pass returns at once.
        MergePiece* candidate = *it++;
        if (areaEpsilon > 0.0) {
            const double limit = layerThreshold(candidate->layer, areaEpsilon);
            if (limit > 0.0 && candidate->area > limit) {
                // In ascending order no later candidate is smaller, so the walk ends instead of
                // skipping on.
                if (stopAtLarge)
                    return false;
                markFailed(candidate);
                continue;
            }
        }
        if (tryCandidate(candidate, distance, keepCandidate))
            return true;
        markFailed(candidate);
    }
    return false;
}

// The filters work on one shared list and fail the candidate when nothing is left in it. Sorting
// comes after them, because it only has to decide which remaining neighbour is united first.
bool IterateMergeJob::tryCandidate(MergePiece* candidate, double distance, bool keepCandidate)
{
    const DataIterateBufferMerge& op = m_owner;
    // The list contains the piece itself, so a size of one means no neighbours.
    if (candidate->neighbours.size() <= 1)
        return false;
    MeasuredList list;
    cacInitialNeighborGeo(candidate, list);
    // The candidate needs more than m_neighborCount neighbours: with 2 it takes at least three.
    // They are counted after the layer test but before the filters below.
    if (list.empty() || list.size() <= op.m_neighborCount)
        return false;
    if ((op.m_processMode & DataIterateBufferMerge::kOtherLayersOnly) && !m_needMergeLayers.empty()) {
        list.erase(std::remove_if(list.begin(), list.end(), [&](const Measured& m) { return isNeedMerge(m.first); }),
                   list.end());
        if (list.empty())
            return false;
    }
    if ((op.m_processMode & DataIterateBufferMerge::kSemanticMatch) && !cacMatchFieldContent(candidate, list))
        return false;
    if ((op.m_processMode & DataIterateBufferMerge::kConcaveTest) && !cacMergeGeoConcave(candidate, list, keepCandidate))
        return false;
    if ((op.m_processMode & DataIterateBufferMerge::kSameEdgeTest)
        && !cacMergeGeoSameEdge(candidate, list, keepCandidate))
        return false;
    if (!sortMergeGeometry(candidate, list))
        return false;
    return cacUnionGeometry(candidate, list, distance, keepCandidate) != nullptr;
}

// Collects the neighbours on the other side of the merge: need-merge pieces when the others
// absorb, the others when need-merge pieces are absorbed. The area stored with each is what
// sortMergeGeometry sorts by in modes 1 and 2.
void IterateMergeJob::cacInitialNeighborGeo(MergePiece* candidate, MeasuredList& out) const
{
    const unsigned char mode = m_owner.m_processMode;
    const bool layerTest = (mode & DataIterateBufferMerge::kNoLayerTest) == 0 && !m_needMergeLayers.empty();
    for (MergePiece* neighbour : candidate->neighbours) {
        if (neighbour == candidate)
            continue;
        if (layerTest) {
            if (mode & DataIterateBufferMerge::kOthersAbsorb) {
                if (!isNeedMerge(neighbour))
                    continue;
            } else if ((mode & DataIterateBufferMerge::kNeedMergeAbsorbed) && isNeedMerge(neighbour)) {
                continue;
            }
        }
        out.emplace_back(neighbour, neighbour->area);
    }
}

// Keeps the neighbours whose merge value suits the candidate's need-merge value. m_matchContents
// lists the values allowed and, when not empty, makes m_noMatchContents ignored; otherwise the
// latter lists the values refused. A candidate without a value or an entry fails altogether.
bool IterateMergeJob::cacMatchFieldContent(MergePiece* candidate, MeasuredList& list) const
{
    if (list.empty() || candidate == nullptr || !candidate->hasNeedMergeValue)
        return false;
    const std::string& value = candidate->needMergeValue;
    const bool match = !m_owner.m_matchContents.empty();
    const auto& contents = match ? m_owner.m_matchContents : m_owner.m_noMatchContents;
    if (contents.empty())
        return false;
    auto entry = contents.find(value);
    if (entry == contents.end())
        return false;
    MeasuredList kept;
    for (const Measured& m : list) {
        if (!m.first->hasMergeValue)
            continue;
        // If the no-match table has b under the candidate's value a, a neighbour with b is dropped
        // (listed true, match false) and one with c is kept.
        const bool listed = entry->second.count(m.first->mergeValue) != 0;
        if (listed == match)
            kept.push_back(m);
    }
    if (kept.empty())
        return false;
    list.swap(kept);
    return true;
}

// Measures how much of the absorbed piece the convex hull of the absorbing one covers. When the
// candidate absorbs, one hull serves all neighbours; otherwise each neighbour needs its own. The
// caller's list changes only on success.
bool IterateMergeJob::cacMergeGeoConcave(MergePiece* candidate, MeasuredList& list, bool keepCandidate)
{
    if (list.empty() || candidate == nullptr)
        return false;
    MergeOwnedGeometry hull;
    const Geometry* clip = candidate->geometry;
    if (keepCandidate) {
        hull.reset(Algorithm::GeoConvexHull::GeometryConvexHull(candidate->geometry));
        if (!hull)
            return false;
        clip = hull.get();
    }
    Algorithm::PolygonSetOperator& set = m_tools->polygonSet();
    set.clear();
    set.addGeometry(clip, Algorithm::PolygonSetOperator::Clip, 0);
    MeasuredList kept;
    for (const Measured& m : list) {
        MergeOwnedGeometry neighbourHull;
        const Geometry* subject = m.first->geometry;
        if (!keepCandidate) {
            neighbourHull.reset(Algorithm::GeoConvexHull::GeometryConvexHull(m.first->geometry));
            if (!neighbourHull)
                continue;
            subject = neighbourHull.get();
        }
        set.clearPolygon(Algorithm::PolygonSetOperator::Subject);
        set.addGeometry(subject, Algorithm::PolygonSetOperator::Subject, 0);
        MergeOwnedGeometry common(set.execute(Algorithm::PolygonSetOperator::Intersection));
        const double shared = common ? Algorithm::GeometryAlgorithm::cacGeometryArea(common.get()) : 0.0;
        const double reference = keepCandidate ? m.first->area : candidate->area;
        // A neighbour of area 50 absorbed by the candidate must share more than 30 with the
        // candidate's hull. A missing intersection counts as a shared area of 0.
        if (shared > kMergeConcaveShare * reference)
            kept.push_back(m);
    }
    set.clear();
    if (kept.empty())
        return false;
    list.swap(kept);
    return true;
}

// Compares the minimum boxes of the two pieces: the short side of the absorbing box must lie
// across the long axis of the absorbed one and be longer than 0.64 of that axis. The list is read,
// not filtered.
bool IterateMergeJob::cacMergeGeoSameEdge(MergePiece* candidate, MeasuredList& list, bool keepCandidate) const
{
    if (list.empty() || candidate == nullptr)
        return false;
    const Geometry* absorbed = keepCandidate ? list.front().first->geometry : candidate->geometry;
    const Geometry* absorbing = keepCandidate ? candidate->geometry : list.front().first->geometry;
    Geometries::Point p[3];
    Geometries::Point q[3];
    if (!mergeMinBoxCorners(absorbed, p) || !mergeMinBoxCorners(absorbing, q))
        return false;
    const double s1 = mergeDistanceOf(p[0], p[1]);
    const double s2 = mergeDistanceOf(p[1], p[2]);
    const double longSide = std::max(s1, s2);
    const Geometries::Vector axis = s1 > s2 ? mergeVectorBetween(p[0], p[1]) : mergeVectorBetween(p[1], p[2]);
    const Geometries::Vector a = mergeVectorBetween(q[0], q[1]);
    const Geometries::Vector c = mergeVectorBetween(q[1], q[2]);
    const double t1 = mergeDistanceOf(q[0], q[1]);
    const double t2 = mergeDistanceOf(q[1], q[2]);
    const double shortSide = std::min(t1, t2);
    const double alpha = Geometries::Vector::Angle(axis, a);
    const double gamma = Geometries::Vector::Angle(axis, c);
    const double halfPi = std::acos(0.0);
    // The side whose angle to the axis is nearer to a right angle is the one lying across. With an
    // absorbed box of 10 by 2 and an absorbing box of 7 by 30, the side of 7 has to lie across,
    // and it passes as 7 > 6.4; a side of 6 would fail.
    if (std::fabs(gamma - halfPi) > std::fabs(alpha - halfPi))
        return t1 == shortSide && shortSide > kMergeSameEdgeWidthShare * longSide;
    return t2 == shortSide && shortSide > kMergeSameEdgeWidthShare * longSide;
}

// Puts the neighbour to be tried first at the front. The lowest set bit decides: 1 smallest area,
// 2 largest area, 4 longest common edge, 8 lowest priority number. The sorts are stable, so ties,
// and the whole list when no bit is set, keep the neighbour order.
bool IterateMergeJob::sortMergeGeometry(MergePiece* candidate, MeasuredList& list)
{
    const unsigned char mode = m_owner.m_mergePriorMode;
    auto byNumber = [](const Measured& x, const Measured& y) { return x.second < y.second; };
    if (mode & 1) {
        std::stable_sort(list.begin(), list.end(), byNumber);
    } else if (mode & 2) {
        std::stable_sort(list.begin(), list.end(), [](const Measured& x, const Measured& y) { return x.second > y.second; });
    } else if (mode & 4) {
        if (!cacCommonEdgeLength(candidate, list))
            return false;
        std::stable_sort(list.begin(), list.end(), [](const Measured& x, const Measured& y) { return x.second > y.second; });
    } else if (mode & 8) {
        for (Measured& m : list)
            m.second = m.first->hasPriority ? static_cast<double>(m.first->priority) : kMergeNoPriority;
        std::stable_sort(list.begin(), list.end(), byNumber);
    }
    return true;
}

// Replaces the area in each entry by the length of the edges shared with the candidate. A list of
// one keeps its area, because there is nothing to order.
bool IterateMergeJob::cacCommonEdgeLength(MergePiece* candidate, MeasuredList& list)
{
    if (candidate == nullptr || list.empty())
        return false;
    if (list.size() == 1)
        return true;
    Algorithm::Topology& topology = m_tools->edgeTopology();
    topology.setFuzzyTolerance(m_owner.m_fuzzyTolerance);
    topology.setIntersectionEpsilon(m_owner.m_intersectionEpsilon);
    topology.setRedundancyVertexTolerance(m_owner.m_redundancyVertexTolerance);
    MeasuredList measured;
    for (const Measured& m : list) {
        if (m.first == nullptr)
            continue;
        // Each neighbour gets a topology with only the candidate and itself, so that arcs shared
        // with other neighbours do not add to its length.
        topology.clear(false);
        topology.addGeometry(candidate->geometry, 0, -1, 0, -1);
        topology.addGeometry(m.first->geometry, 1, -1, 0, -1);
        topology.dealNodeArcTopology(kMergeEdgeTopologySteps);
        double length = 0.0;
        for (Algorithm::TopoArc* arc : topology.getTopoArcs()) {
            if (arc != nullptr && !arc->getCommonFIDs().empty() && arc->getLineString() != nullptr)
                length += Algorithm::GeometryAlgorithm::cacGeometryLength(arc->getLineString());
        }
        measured.emplace_back(m.first, length);
    }
    topology.clear(false);
    list.swap(measured);
    return !list.empty();
}

// Returns a geometry that the caller owns, or null when the two do not become one. A positive
// distance goes through the aggregate tool with the settings of setUpAggregate; otherwise the
// shapes are united as they are.
Geometry* IterateMergeJob::unitePair(MergePiece* candidate, MergePiece* neighbour, double distance)
{
    if (distance > 0.0) {
        CartoKernel::AggregateGeos& aggregate = m_tools->aggregate();
        aggregate.reset();
        aggregate.addGeometry(candidate->geometry, false);
        aggregate.addGeometry(neighbour->geometry, false);
        aggregate.expandShrink();
        CartoKernel::AggregateGeos::GeometryList& results = aggregate.getResult();
        Geometry* united = nullptr;
        // Only a single shape that is not a multipolygon counts as a merge. Any other results are
        // released here, because they are not handed on.
        if (results.size() == 1 && results[0] != nullptr
            && results[0]->getGeometryType() != Geometries::GeometryType_MultiPolygon) {
            united = results[0];
        } else {
            for (Geometry* result : results)
                GeometryFactory::destoryGeometry(result);
        }
        // The list is emptied before the reset, so that it no longer points to the geometry being
        // returned.
        results.clear();
        aggregate.reset();
        return united;
    }
    return unitePieces({candidate->geometry, neighbour->geometry});
}

MergePiece* IterateMergeJob::cacUnionGeometry(MergePiece* candidate, MeasuredList& list, double distance,
                                              bool keepCandidate)
{
    // The first neighbour in sorted order that unites wins, and the rest wait for a later pass.
    for (const Measured& m : list) {
        Geometry* united = unitePair(candidate, m.first, distance);
        if (united != nullptr)
            return updateGeometryInfo(candidate, m.first, united, keepCandidate);
    }
    return nullptr;
}

// Replaces the two pieces by their union in every structure of the job. The old pieces are still
// read for lookups, identity and neighbours, so they are destroyed last. A caller's pointers to
// them are invalid afterwards.
MergePiece* IterateMergeJob::updateGeometryInfo(MergePiece* candidate, MergePiece* neighbour, Geometry* united,
                                                bool keepCandidate)
{
    // The identity the union takes: without need-merge layers the larger
    // piece's, so that a sliver never replaces the attributes of the
    // polygon absorbing it.
    MergePiece* giver = keepCandidate ? candidate : neighbour;
    if (m_needMergeLayers.empty())
        giver = neighbour->area > candidate->area ? neighbour : candidate;

    // These must go while the pieces are intact, as the sets find them by area and serial.
    m_candidates.erase(candidate);
    m_candidates.erase(neighbour);
    m_pending.erase(candidate);
    m_pending.erase(neighbour);

    MergePiece* piece = addPiece(united, giver->fid, giver->layer);
    piece->hasNeedMergeValue = giver->hasNeedMergeValue;
    piece->needMergeValue = giver->needMergeValue;
    piece->hasMergeValue = giver->hasMergeValue;
    piece->mergeValue = giver->mergeValue;
    piece->hasPriority = giver->hasPriority;
    piece->priority = giver->priority;
    piece->area = Algorithm::GeometryAlgorithm::cacGeometryArea(united);
    m_owner.m_merges.push_back({candidate->fid, candidate->layer, neighbour->fid, neighbour->layer, piece->area});

    std::vector<MergePiece*> around;
    for (MergePiece* listed : candidate->neighbours) {
        if (listed != candidate && listed != neighbour)
            around.push_back(listed);
    }
    for (MergePiece* listed : neighbour->neighbours) {
        if (listed != candidate && listed != neighbour)
            around.push_back(listed);
    }
    // Sorting by serial brings duplicates together for unique and makes the order independent of
    // memory addresses. If the candidate touches p and q and the neighbour touches q and r, the
    // result is p, q, r.
    std::sort(around.begin(), around.end(), [](const MergePiece* x, const MergePiece* y) { return x->serial < y->serial; });
    around.erase(std::unique(around.begin(), around.end()), around.end());
    piece->neighbours.push_back(piece);
    for (MergePiece* other : around) {
        std::vector<MergePiece*>& theirs = other->neighbours;
        theirs.erase(std::remove_if(theirs.begin(), theirs.end(),
                                    [&](const MergePiece* x) { return x == candidate || x == neighbour; }),
                     theirs.end());
        theirs.push_back(piece);
        piece->neighbours.push_back(other);
        // Its neighbourhood has changed, so a candidate that failed earlier gets another try.
        if (m_candidates.count(other) != 0)
            m_pending.insert(other);
    }
    // The piece goes in only now that its area is final, since the sets may order by it.
    if (isCandidate(piece, m_similarPasses)) {
        m_candidates.insert(piece);
        m_pending.insert(piece);
    }

    m_byGeometry.erase(candidate->geometry);
    m_byGeometry.erase(neighbour->geometry);
    // MergePiece holds a plain pointer, so erasing the piece would not release its geometry.
    GeometryFactory::destoryGeometry(candidate->geometry);
    GeometryFactory::destoryGeometry(neighbour->geometry);
    m_pieces.erase(candidate->serial);
    m_pieces.erase(neighbour->serial);
    return piece;
}

// Walks the candidates like bufferMergeOnce but has no stop by piece area: the limit applies to
// the bridge area in trySimilarCandidate instead. Candidates that are not plain polygons fail at
// once.
bool IterateMergeJob::bufferMergeOnceSimilar(double distance)
{
    m_tools->adjoin().setMaxBufferWidth(distance);
    if (distance > 0.0)
        setUpAggregate(distance);
    if (!m_passesStarted || !m_similarPasses)
        startPasses(true);
    if (m_candidates.empty())
        return false;
    CandidateSet& walk = m_owner.m_fullPasses ? m_candidates : m_pending;
    for (auto it = walk.begin(); it != walk.end();) {
        MergePiece* candidate = *it++;
        if (mergeIsPolygon(candidate->geometry) && trySimilarCandidate(candidate, distance))
            return true;
        markFailed(candidate);
    }
    return false;
}

bool IterateMergeJob::trySimilarCandidate(MergePiece* candidate, double distance)
{
    double limit = m_owner.m_areaEpsilon;
    if (limit > 0.0)
        limit = layerThreshold(candidate->layer, limit);
    if (candidate->neighbours.size() <= 1)
        return false;
    struct Record {
        MergePiece* neighbour;
        double importance;
    };
    std::vector<Record> records;
    CartoKernel::CriticMethodWeight::Scores bridges, widths, lengths;
    const bool othersAbsorb =
        (m_owner.m_processMode & DataIterateBufferMerge::kOthersAbsorb) && !m_needMergeLayers.empty();
    RefineKernel::PolygonAdjoinRecognize& adjoin = m_tools->adjoin();
    for (MergePiece* neighbour : candidate->neighbours) {
        if (neighbour == candidate)
            continue;
        if (othersAbsorb && !isNeedMerge(neighbour))
            continue;
        if (!mergeIsPolygon(neighbour->geometry))
            continue;
        adjoin.reset();
        adjoin.setSrsPolygons(static_cast<Geometries::Polygon*>(candidate->geometry),
                              static_cast<Geometries::Polygon*>(neighbour->geometry), false);
        adjoin.process();
        const double bridge = adjoin.getBridgeArea() - adjoin.getTrueBridgeArea();
        // With a bridge area of 12, a true bridge area of 4 and a limit of 5, the difference of 8
        // rules the neighbour out. A limit of zero or less lets every bridge through.
        if (limit > 0.0 && bridge > limit)
            continue;
        // The record and its three scores are appended together, so that index k means the same
        // neighbour in all four lists. A skipped neighbour must leave no entry in any of them.
        records.push_back({neighbour, 0.0});
        bridges.push_back(bridge);
        widths.push_back(adjoin.getWidth());
        lengths.push_back(adjoin.getLength());
    }
    adjoin.reset();
    if (records.empty())
        return false;
    CartoKernel::CriticMethodWeight& critic = m_tools->critic();
    critic.reset();
    critic.addSourceScores(bridges, false);
    critic.addSourceScores(widths, false);
    critic.addSourceScores(lengths, true);
    // If the weighting fails, every importance stays 0 and the stable sort keeps the neighbour
    // order.
    if (critic.process()) {
        for (size_t k = 0; k < records.size(); ++k)
            records[k].importance = critic.cacImportance(k, 7);
    }
    std::stable_sort(records.begin(), records.end(),
                     [](const Record& x, const Record& y) { return x.importance > y.importance; });
    for (const Record& record : records) {
        Geometry* united = unitePair(candidate, record.neighbour, distance);
        if (united != nullptr) {
            updateGeometryInfo(candidate, record.neighbour, united, true);
            return true;
        }
    }
    return false;
}

} // namespace OverlayOps
} // namespace Vel
