// The topology mode of the arc splitter: the built topology's arcs split at
// sharp bends, then cut at the feet of the split points.

#include <OverlayOps/topoops/DataSplitArc.h>

#include <OverlayOps/DataSpatialCheck.h>
#include <OverlayOps/topoops/DataPointSplitArc.h>

#include "SplitArcShared.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/geom/GeometryUtil.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <CartoKernel/line/LineStringDistance.h>
#include <CartoKernel/skeleton/SkeletonLineRepairAngle.h>
#include <Geometries/Envelope.h>
#include <Geometries/LineString.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreTools/DataStoreRead.h>

#include <algorithm>
#include <map>
#include <utility>

namespace Vel {
namespace OverlayOps {

using Algorithm::GeometryAlgorithm;
using Algorithm::TopoArc;
using Algorithm::Topology;
using Geometries::LineString;
using Geometries::Point;
using StoreCore::DataStore;

// The split points of each arc, keyed by the arc's creation serial so that
// the cuts (and the order of removals and inserts) do not depend on where
// the arcs lie in memory.
struct DataSplitArc::ArcSplits {
    std::map<std::uint64_t, std::pair<TopoArc*, std::vector<SplitPoint> > > byArc;
};

// Builds through the frame, splits at sharp bends, then at the points. Every path returns true,
// also when there is no topology or no point cut an arc. On a frame that is already built nothing
// is cut a second time.
bool DataSplitArc::buildTopology()
{
    if (m_frame.isBuilt())
        return true;
    TopologyOperatorFrame::BuildSettings settings;
    settings.stepFlags = 63;
    // The frame takes this as an optional. A value of false still counts as set and is passed on
    // to the check; left unset, the check would keep its own setting.
    settings.distinguishLayerIdOfNameId = false;
    m_frame.buildTopology(settings);
    Topology* topology = getDataSpatialCheck()->getTopology();
    if (topology == nullptr)
        return true;
    // Bends come before points, so that the points are searched for on the arcs as the bend split
    // leaves them and their segment numbers belong to the lines that are later cut.
    if (m_processMode & kBendSplit) {
        CartoKernel::SkeletonLineRepairAngle::NodeList nodes;
        CartoKernel::SkeletonLineRepairAngle::splitArc(topology, m_breakLengthEpsilon, m_breakAngleEpsilon, nodes);
    }
    pointBreakLineString();
    return true;
}

// Works in two passes: all points are matched to arcs first, and only then are arcs replaced. No
// arc changes while points are read, so the arcs found and their segment numbers stay valid. False
// means a precondition was missing or no point reached an arc; the topology is then as it was.
bool DataSplitArc::pointBreakLineString()
{
    Topology* topology = getDataSpatialCheck()->getTopology();
    if (m_splitStores.empty() || topology == nullptr || !m_frame.isBuilt())
        return false;
    // Tested for all stores before any is read, because the loop below uses the schema without a
    // test. One store without a schema stops the whole pass, while a null store is just passed
    // over.
    for (DataStore* store : m_splitStores)
        if (store != nullptr && store->GetFeatureSchema() == nullptr)
            return false;

    ArcSplits splits;
    for (DataStore* store : m_splitStores) {
        if (store == nullptr)
            continue;
        const int type = store->GetFeatureSchema()->GetGeomType();
        if (type != Geometries::GeometryType_Point && type != Geometries::GeometryType_MultiPoint)
            continue;
        // The reader keeps the block list it fills: the lists outlive it.
        StoreCore::StoreCoreVectorT<int> fids;
        StoreCore::StoreCoreVectorT<StoreCore::Feature*> features;
        StoreTools::DataStoreRead reader;
        reader.setDataStore(store);
        reader.resetReading(true);
        while (reader.getNextBlock(fids, features)) {
            for (StoreCore::Feature* feature : features) {
                Geometries::Geometry* geometry = feature != nullptr ? feature->GetGeometry() : nullptr;
                if (geometry == nullptr)
                    continue;
                const auto kind = geometry->getGeometryType();
                if (kind != Geometries::GeometryType_Point && kind != Geometries::GeometryType_MultiPoint)
                    continue;
                Geometries::GeoVectorT<Geometries::Geometry*> singles;
                Algorithm::GeometryUtil::getSingleGeometry(geometry, singles);
                for (Geometries::Geometry* single : singles)
                    if (const Point* point = dynamic_cast<const Point*>(single))
                        splitLineString(Point(point->getX(), point->getY()), splits);
            }
        }
    }
    if (splits.byArc.empty())
        return false;

    std::vector<std::pair<TopoArc*, std::vector<LineString*> > > cuts;
    for (auto& entry : splits.byArc) {
        TopoArc* arc = entry.second.first;
        cuts.emplace_back(arc, cutArc(arc->getLineString(), entry.second.second));
    }
    DataPointSplitArc::replaceArcsByPieces(topology, cuts);
    return true;
}

// Finds the arcs near one point and records a foot on those that take it. Without restricting
// stores only the nearest arc gets the point; with them, each arc whose foot is not vetoed gets
// it.
void DataSplitArc::splitLineString(const Point& point, ArcSplits& splits) const
{
    Topology* topology = getDataSpatialCheck()->getTopology();
    const double tolerance = getDataSpatialCheck()->getFuzzyTolerance();
    const double hitTolerance = splitArcHitTolerance(tolerance);
    // A negative buffer counts as zero, which shrinks the box to the point instead of turning it
    // inside out. A point at (10, 5) with a buffer of 2 searches X 8 to 12 and Y 3 to 7.
    const double reach = std::max(m_bufferDistance, 0.0);
    Geometries::Envelope box(point.getX() - reach, point.getY() - reach, point.getX() + reach, point.getY() + reach);
    std::vector<TopoArc*> found;
    topology->searchTopoArcs(box, found);
    if (found.empty())
        return;

    struct Candidate {
        TopoArc* arc;
        SplitPoint split;
        double distance;
    };
    std::vector<Candidate> candidates;
    for (TopoArc* arc : found) {
        const LineString* line = arc != nullptr ? arc->getLineString() : nullptr;
        if (line == nullptr || line->getPointsCount() < 2)
            continue;
        Point nearest;
        if (!CartoKernel::LineStringDistance::cacNearestPoint(point, line, nearest, false))
            continue;
        Candidate candidate{arc, SplitPoint(), 0};
        // The nearest point comes without a segment number, so the outline is hit there to get
        // one. The segment needs a vertex after it: a line of 4 vertices accepts 0 to 2, while 3 +
        // 1 = 4 is refused.
        if (!GeometryAlgorithm::hitOutline(line, nearest, hitTolerance, &candidate.split.foot,
                                           &candidate.split.segment, nullptr, false, false, false,
                                           GeometryAlgorithm::GeoALG_ZERO)
            || candidate.split.segment < 0
            || static_cast<std::uint64_t>(candidate.split.segment) + 1 >= line->getPointsCount())
            continue;
        // A foot at an end of the arc would cut off a piece of almost no length. It is dropped
        // before the sort, so the next nearest arc can still take the point.
        if (splitArcDistance(candidate.split.foot, line->getPoint(0)) <= tolerance
            || splitArcDistance(candidate.split.foot, line->getPoint(line->getPointsCount() - 1)) <= tolerance)
            continue;
        candidate.distance = splitArcDistance(point, candidate.split.foot);
        candidates.push_back(candidate);
    }
    if (candidates.empty())
        return;
    // At equal distance the lower serial goes first, so the choice does not hang on the order in
    // which the search returned the arcs.
    std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        if (a.distance != b.distance)
            return a.distance < b.distance;
        return a.arc->getSerial() < b.arc->getSerial();
    });
    auto give = [&splits](const Candidate& candidate) {
        auto& entry = splits.byArc[candidate.arc->getSerial()];
        entry.first = candidate.arc;
        entry.second.push_back(candidate.split);
    };
    if (m_restrictStores.empty()) {
        give(candidates.front());
        return;
    }
    for (const Candidate& candidate : candidates) {
        // A point on the arc itself has no way to its foot that a
        // restricting feature could cross.
        if (candidate.distance > tolerance
            && DataPointSplitArc::isVetoed(m_restrictStores, point, candidate.split.foot))
            continue;
        give(candidate);
    }
}

// Chooses between two ways to cut. With no more than one point on a segment, the feet are cut on
// the original line by their recorded segments. Once two share a segment those numbers no longer
// suffice, and all feet are placed anew on a copy. The points come by value because they are
// sorted here.
std::vector<LineString*> DataSplitArc::cutArc(const LineString* line, std::vector<SplitPoint> points) const
{
    std::vector<LineString*> pieces;
    if (line == nullptr || line->getPointsCount() < 2 || points.empty())
        return pieces;
    const double length = line->getLength();
    std::stable_sort(points.begin(), points.end(),
                     [](const SplitPoint& a, const SplitPoint& b) { return a.segment < b.segment; });
    // After the sort equal segments are neighbours, so one look back is enough: 4, 1, 4 becomes 1,
    // 4, 4 and is shared, while 1, 4, 6 is not.
    bool shared = false;
    for (std::size_t i = 1; i < points.size(); ++i)
        shared = shared || points[i].segment == points[i - 1].segment;

    if (!shared) {
        std::vector<SplitPoint> kept;
        for (const SplitPoint& split : points)
            if (!endRuleDrops(line, split.segment, split.foot, length))
                kept.push_back(split);
        return kept.empty() ? pieces : cutAtFeet(line, kept);
    }

    // Several points on one segment: each is inserted into a copy of the
    // line, so the later ones of a segment are located on its new parts.
    std::vector<Point> feet;
    for (const SplitPoint& split : points)
        feet.push_back(split.foot);
    return cutOnCopy(line, feet, false);
}

// Inserts the points as vertices of a clone and cuts there, so the given line stays unchanged.
// Each point is located on the clone as the earlier inserts left it.
std::vector<LineString*> DataSplitArc::cutOnCopy(const LineString* line, const std::vector<Point>& points,
                                                 bool clearOfNextVertex) const
{
    const double tolerance = getDataSpatialCheck()->getFuzzyTolerance();
    const double hitTolerance = splitArcHitTolerance(tolerance);
    const double length = line->getLength();
    SplitArcOwned<LineString> copy(static_cast<LineString*>(line->clone()));
    std::vector<Point> kept;
    for (const Point& point : points) {
        Point foot;
        int segment = -1;
        if (!GeometryAlgorithm::hitOutline(copy.get(), point, hitTolerance, &foot, &segment, nullptr, false, false,
                                           false, GeometryAlgorithm::GeoALG_ZERO)
            || segment < 0 || static_cast<std::uint64_t>(segment) + 1 >= copy->getPointsCount())
            continue;
        const std::uint64_t s = static_cast<std::uint64_t>(segment);
        // A foot on the start vertex of its segment would only repeat that vertex. The segment's
        // other end is tested just when the caller asks for it.
        if (splitArcDistance(foot, copy->getPoint(s)) <= tolerance
            || (clearOfNextVertex && splitArcDistance(foot, copy->getPoint(s + 1)) <= tolerance))
            continue;
        if (endRuleDrops(copy.get(), segment, foot, length))
            continue;
        copy->insert(s + 1, foot);
        kept.push_back(foot);
    }
    // Indices are read after the last insert, because an insert moves the vertices behind it. On a
    // line from X 0 to 10, a cut at 7 goes in at index 1; a later cut at 3 also takes index 1 and
    // pushes the 7 to index 2.
    std::vector<std::size_t> indices;
    for (const Point& cut : kept) {
        int vertex = -1;
        Point hit;
        // hitNode widens the tolerance to 1.414 times; the point was
        // inserted exactly, so the least tolerance finds it.
        if (GeometryAlgorithm::hitNode(copy.get(), cut, hitTolerance, &hit, &vertex, nullptr, false, false, false)
            && vertex >= 0)
            indices.push_back(static_cast<std::size_t>(vertex));
    }
    return DataPointSplitArc::cutAtVertices(copy.get(), indices);
}

} // namespace OverlayOps
} // namespace Vel
