// Collinear arc removal, second phase: one feature running over another.
//
// The scan walks the topology's arcs in list order and, after each
// deletion, starts again from the first arc with an empty skip list. What
// decides whether an arc b pairs with the scanned arc a is fixed for the
// run, apart from b being deleted and the skip list: b's feature, whether
// b meets a's buffer, how much of b lies inside it and whether b is a short
// arc across a's line. So each arc's candidates are tested once, in
// creation order, and those that pass are kept as its partners; a restart
// then finds the first arc with a partner left that the skip list allows,
// where the full rescan would find it, without building a buffer again. An
// arc with neither a partner nor an untested candidate left never pairs
// again and is passed over.

#include <RefineKernel/RoadAdjust/ColliearArcRemove.h>

#include "CollinearArcDetail.h"

#include "../../RoadShape/RoadShapeDetail.h"

#include <RefineKernel/TopologyFilter/TopologyArcFilter.h>

#include <CartoKernel/repair/GeometryUtilBufferNormalize.h>

#include <GeosBridge/GeometryPreparedAlgo.h>

#include <Algorithm/geom/OwnedGeometry.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoSerial.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/Envelope.h>
#include <Geometries/LineString.h>
#include <Geometries/MultiLineString.h>

#include <algorithm>
#include <set>
#include <unordered_set>

namespace Vel {
namespace RefineKernel {

using Algorithm::TopoArc;
using Geometries::Geometry;
using namespace CollinearArcDetail;

namespace {

// An arc that lies in the kept feature's buffer for this share duplicates it.
const double kBetweenFeatureShare = 0.8;
// The dangle guard's reach, in data units.
const double kDangleTolerance = 5.0;

double featureLength(const ColliearArcRemove::ArcList& arcs)
{
    double sum = 0.0;
    for (const TopoArc* arc : arcs)
        sum += RoadShapeDetail::lineLength(arc);
    return sum;
}

} // namespace

// One entry per slot of the topology's arc list as the phase found it.
struct ColliearArcRemove::BetweenFeatureScan {
    struct Entry {
        TopoArc* arc = nullptr;
        // Candidates not tested yet, from next on, in creation order.
        std::vector<TopoArc*> candidates;
        std::size_t next = 0;
        // Candidates that passed, in creation order, before the untested.
        std::vector<TopoArc*> partners;

        bool exhausted() const { return partners.empty() && next >= candidates.size(); }
    };

    std::vector<Entry> entries;
    // Entries below it have been examined.
    std::size_t examined = 0;
    // The examined entries that may still pair.
    std::set<std::size_t> live;
    // Deleted arcs, by address only (they are freed).
    std::unordered_set<const TopoArc*> gone;

    explicit BetweenFeatureScan(const ArcList& arcs)
    {
        entries.resize(arcs.size());
        for (std::size_t i = 0; i < arcs.size(); ++i)
            entries[i].arc = arcs[i];
    }
};

ColliearArcRemove::InsideMemo::Serials ColliearArcRemove::InsideMemo::serialsOf(const ArcList& arcs)
{
    Serials serials;
    serials.reserve(arcs.size());
    for (const TopoArc* arc : arcs)
        serials.push_back(arc == nullptr ? 0 : arc->getSerial());
    return serials;
}

void ColliearArcRemove::deleteBetweenFeatures()
{
    m_insideMemo.reset(new InsideMemo());
    std::unique_ptr<BetweenFeatureScan> scan(new BetweenFeatureScan(m_topology->getTopoArcs()));
    SkipList skip;
    std::uint64_t position = 0;
    for (;;) {
        TopoArc* first = nullptr;
        TopoArc* second = nullptr;
        calcPossibleArcPair(*scan, position, first, second, skip);
        if (first == nullptr || second == nullptr)
            break;
        const Feature firstFeature = featureOf(first);
        const Feature secondFeature = featureOf(second);
        ArcList firstArcs;
        ArcList secondArcs;
        m_arcFilter->searchTopoArcs(firstFeature.second, firstFeature.first, firstArcs);
        m_arcFilter->searchTopoArcs(secondFeature.second, secondFeature.first, secondArcs);
        const double firstLength = featureLength(firstArcs);
        const double secondLength = featureLength(secondArcs);
        bool keepFirst = firstLength >= secondLength;
        if (firstFeature.first != secondFeature.first)
            keepFirst = firstFeature.first < secondFeature.first;

        ArcList doomed;
        const bool found = keepFirst ? selectDeleteArc(firstArcs, secondArcs, doomed, firstLength)
                                     : selectDeleteArc(secondArcs, firstArcs, doomed, secondLength);
        bool madeArcs = false;
        if (found && deleteArcs(doomed, &scan->gone, &madeArcs) != 0) {
            skip.clear();
            position = 0;
            // Only deletions keep the scan's records true; an edit that made
            // arcs starts a new scan, from the first arc as after any deletion.
            if (madeArcs)
                scan.reset(new BetweenFeatureScan(m_topology->getTopoArcs()));
            continue;
        }
        skip.insert(keepFirst ? std::make_pair(firstFeature, secondFeature)
                              : std::make_pair(secondFeature, firstFeature));
        ++position;
    }
    m_insideMemo.reset();
}

bool ColliearArcRemove::calcPossibleArcPair(BetweenFeatureScan& scan, std::uint64_t& position, TopoArc*& first,
                                            TopoArc*& second, const SkipList& skip)
{
    std::size_t i = static_cast<std::size_t>(position);
    while (i < scan.entries.size()) {
        if (i < scan.examined) {
            const auto next = scan.live.lower_bound(i);
            if (next == scan.live.end()) {
                i = scan.examined;
                continue;
            }
            i = *next;
        } else {
            examineScanEntry(scan, i);
            scan.examined = i + 1;
        }
        TopoArc* partner = nextPartner(scan, i, skip);
        if (scan.entries[i].exhausted())
            scan.live.erase(i);
        else
            scan.live.insert(i);
        if (partner != nullptr) {
            position = i;
            first = scan.entries[i].arc;
            second = partner;
            return true;
        }
        ++i;
    }
    position = i;
    return true;
}

void ColliearArcRemove::examineScanEntry(BetweenFeatureScan& scan, std::size_t index)
{
    BetweenFeatureScan::Entry& entry = scan.entries[index];
    TopoArc* a = entry.arc;
    // A deleted arc is freed: only its address may be read.
    if (a == nullptr || scan.gone.count(a) != 0 || a->getLineString() == nullptr)
        return;
    // The topology's arcs near a's buffer: arcs of a's own feature never
    // pair with it, and the others are tested against the buffer as the
    // scan needs them.
    const Geometries::Envelope reach = bufferReach(a);
    const Feature feature = featureOf(a);
    for (TopoArc* b : m_topology->searchTopoArcs(reach))
        if (b != nullptr && b->getLineString() != nullptr && !isEntityArc(b, feature))
            entry.candidates.push_back(b);
    std::sort(entry.candidates.begin(), entry.candidates.end(), Algorithm::TopoSerialLess());
}

TopoArc* ColliearArcRemove::nextPartner(BetweenFeatureScan& scan, std::size_t index, const SkipList& skip)
{
    BetweenFeatureScan::Entry& entry = scan.entries[index];
    TopoArc* a = entry.arc;
    if (a == nullptr || scan.gone.count(a) != 0) {
        entry.partners.clear();
        entry.candidates.clear();
        entry.next = 0;
        return nullptr;
    }
    const auto goneArc = [&scan](const TopoArc* arc) { return scan.gone.count(arc) != 0; };
    entry.partners.erase(std::remove_if(entry.partners.begin(), entry.partners.end(), goneArc), entry.partners.end());
    for (TopoArc* b : entry.partners)
        if (!isSkipPair(a, b, skip))
            return b;
    if (entry.next >= entry.candidates.size())
        return nullptr;

    double distance = 0.0;
    const Algorithm::OwnedGeometry<Geometry> buffer(calcLineBuffer(a->getLineString(), &distance));
    GeosBridge::PreparedGeometry* prepared =
        buffer ? GeosBridge::GeometryPreparedAlgo::create(buffer.get()) : nullptr;
    const Geometries::Envelope area = buffer ? buffer->getEnvelope() : Geometries::Envelope();
    TopoArc* found = nullptr;
    while (found == nullptr && entry.next < entry.candidates.size()) {
        TopoArc* b = entry.candidates[entry.next++];
        if (goneArc(b) || prepared == nullptr || !area.intersect(b->getEnvelope()) ||
            !runsInsideBuffer(a, b, buffer.get(), prepared, distance))
            continue;
        entry.partners.push_back(b);
        if (!isSkipPair(a, b, skip))
            found = b;
    }
    GeosBridge::GeometryPreparedAlgo::destroy(prepared);
    if (entry.next >= entry.candidates.size()) {
        entry.candidates.clear();
        entry.candidates.shrink_to_fit();
        entry.next = 0;
    }
    return found;
}

bool ColliearArcRemove::runsInsideBuffer(const TopoArc* a, const TopoArc* b, const Geometry* buffer,
                                         const GeosBridge::PreparedGeometry* prepared, double distance)
{
    return GeosBridge::GeometryPreparedAlgo::preparedintersects(prepared, b->getLineString()) &&
           cacInsideRatio(buffer, b->getLineString()) >= kBetweenFeatureShare &&
           !isShortArc(b, a->getLineString(), distance);
}

bool ColliearArcRemove::selectDeleteArc(const ArcList& keptArcs, const ArcList& otherArcs, ArcList& out,
                                        double keptLength)
{
    const Algorithm::OwnedGeometry<Geometries::MultiLineString> kept(createArcsMultiLine(keptArcs));
    const double distance = workingDistance(keptLength);
    ArcList found;
    const auto key = std::make_pair(InsideMemo::serialsOf(keptArcs), InsideMemo::serialsOf(otherArcs));
    const auto memo = m_insideMemo ? m_insideMemo->found.find(key) : InsideMemo::Found::iterator();
    if (m_insideMemo && memo != m_insideMemo->found.end()) {
        found = memo->second;
    } else {
        const Algorithm::OwnedGeometry<Geometry> buffer(m_bufferBuilder->getBuffer(kept.get(), distance));
        if (!buffer)
            return false;
        const Geometries::Envelope area = buffer->getEnvelope();
        const Algorithm::TopoSerialSet<TopoArc> keptSet(keptArcs.begin(), keptArcs.end());
        for (TopoArc* x : otherArcs) {
            if (x == nullptr || x->getLineString() == nullptr || keptSet.count(x) != 0 ||
                !area.intersect(x->getEnvelope()))
                continue;
            if (cacInsideRatio(buffer.get(), x->getLineString()) >= kBetweenFeatureShare &&
                !isShortArc(x, kept.get(), distance))
                found.push_back(x);
        }
        if (m_insideMemo)
            m_insideMemo->found.emplace(key, found);
    }
    if (found.empty())
        return false;
    removeMakeDangleArc(kept.get(), found, kDangleTolerance);
    for (TopoArc* x : found)
        out.push_back(x);
    return !found.empty();
}

void ColliearArcRemove::removeMakeDangleArc(const Geometries::MultiLineString* kept, ArcList& arcs,
                                            double tolerance) const
{
    const ArcSet all(arcs.begin(), arcs.end());
    ArcList stay;
    for (TopoArc* arc : arcs)
        if (isRemovableArc(arc, all, kept, tolerance))
            stay.push_back(arc);
    arcs = stay;
}

} // namespace RefineKernel
} // namespace Vel
