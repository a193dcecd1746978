/*
 * Picks points in relation to a road network and copies them to a result layer. selectPoints runs
 * up to three passes in a fixed order: points inside the blocks the roads enclose, points along
 * arcs open on a side, and a random share of the rest. The passes share two lists: m_consumed
 * holds the points the first two have looked at, which the later passes leave alone, and
 * m_selected holds the choice. Road and point layers must be set before selectPoints, and
 * exportResult then writes what m_selected holds.
 */
#include <CartoOps/settlement/PointsAroundRoadSelection.h>

#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <CartoKernel/point/PointsSelection.h>
#include <CartoKernel/repair/GeometryUtilBufferNormalize.h>
#include <Geometries/GeoVectorT.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>
#include <OverlayOps/DataSpatialCheck.h>
#include <OverlayOps/DataStoreExtract.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreFilter.h>
#include <StoreTools/DataStoreSetup.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Vel {
namespace CartoKernel {

using Geometries::Point;
using StoreCore::DataStore;
using StoreCore::Feature;

namespace {

const char* const kRoadSelection = "points around roads";
// Runs repeat: the outside pass draws from a generator seeded with this.
const std::mt19937::result_type kRoadSelectionSeed = 61;
// Features fetched per list call.
const std::size_t kRoadSelectionBlock = 512;

// The features of the FIDs, in order, and their points (features without a
// point geometry give none).
struct RoadSelectionFetch {
    StoreCore::StoreCoreVectorT<Feature*> features;
    std::vector<int> fids;
    Geometries::GeoVectorT<Point> points;

    RoadSelectionFetch(DataStore* store, StoreCore::StoreCoreVectorT<int>& ids)
    {
        store->GetFeature(ids, features);
        for (Feature* feature : features) {
            const Geometries::Geometry* geometry = feature != nullptr ? feature->GetGeometry() : nullptr;
            if (geometry == nullptr || geometry->getGeometryType() != Geometries::GeometryType_Point)
                continue;
            // fids and points grow together and skip features without a point, so their indices
            // agree with each other but not with those of features.
            fids.push_back(feature->FID());
            points.push_back(*static_cast<const Point*>(geometry));
        }
    }
    ~RoadSelectionFetch()
    {
        for (Feature* feature : features)
            Feature::DestroyFeature(feature);
    }
    // A copy would hold the same features and destroy them twice.
    RoadSelectionFetch(const RoadSelectionFetch&) = delete;
    RoadSelectionFetch& operator=(const RoadSelectionFetch&) = delete;

    // The FID of the first point exactly equal to each chosen one.
    void appendChosen(const Geometries::GeoVectorT<Point>& chosen, StoreCore::StoreCoreVectorT<int>& out) const
    {
        // Chosen points come back as coordinates and are matched by exact equality, so they must
        // be unchanged copies. Of two features at one place the first is named, and twice if both
        // were chosen.
        for (const Point& point : chosen) {
            for (std::size_t i = 0; i < points.size(); ++i) {
                if (points[i] == point) {
                    out.push_back(fids[i]);
                    break;
                }
            }
        }
    }
};

} // namespace

void PointsAroundRoadSelection::CheckDeleter::operator()(OverlayOps::DataSpatialCheck* check) const
{
    OverlayOps::DataSpatialCheck::destroy(check);
}

// The generator is seeded once per object and moves on with each draw, so a new object repeats the
// choice for the same input. How uniform_int_distribution maps the numbers is left to the standard
// library, so the repeat holds within one library.
PointsAroundRoadSelection::PointsAroundRoadSelection()
    : m_check(OverlayOps::DataSpatialCheck::create()), m_random(kRoadSelectionSeed)
{
}

PointsAroundRoadSelection::~PointsAroundRoadSelection() = default;

PointsAroundRoadSelection* PointsAroundRoadSelection::create()
{
    return new PointsAroundRoadSelection();
}

void PointsAroundRoadSelection::destroy(PointsAroundRoadSelection*& op)
{
    delete op;
    op = nullptr;
}

void PointsAroundRoadSelection::reset()
{
    m_points = nullptr;
    m_result = nullptr;
}

// The first layer added also decides, in selectDangleArcPoints, whether buffers are computed as
// geographic.
void PointsAroundRoadSelection::addRoadLayer(DataStore* store)
{
    if (m_check == nullptr)
        m_check.reset(OverlayOps::DataSpatialCheck::create());
    m_check->addOriginDataStore(store);
}

void PointsAroundRoadSelection::setPointAndResultLayer(DataStore* points, DataStore* result)
{
    m_points = points;
    m_result = result;
}

bool PointsAroundRoadSelection::buildTopology()
{
    m_check->setFuzzyTolerance(m_fuzzyTolerance);
    m_check->setIntersectionEpsilon(m_intersectTolerance);
    m_check->setRedundancyVertexTolerance(m_redundancyVertexTolerance);
    const bool built = m_check->buildTopology(static_cast<const Geometries::Geometry*>(nullptr), false);
    if (!built || m_check->getTopology() == nullptr)
        return StoreCore::LastError::fail(kRoadSelection, "the road layers give no topology");
    return true;
}

// Builds on first demand and then reuses the result, so tolerances changed afterwards have no
// effect by this way. After a failed build the answer is null and LastError holds the reason.
Algorithm::Topology* PointsAroundRoadSelection::topology()
{
    if (m_check->getTopology() == nullptr)
        buildTopology();
    return m_check->getTopology();
}

PointsAroundRoadSelection::FidList PointsAroundRoadSelection::allPointFids() const
{
    return m_points->CriteriaQuery(nullptr, nullptr, StoreCore::SpatialOperations_Intersects);
}

// The topology is built only if one of the two passes over roads is switched on. True means that
// the passes ran, not that a point was chosen.
bool PointsAroundRoadSelection::selectPoints()
{
    if (m_points == nullptr)
        return StoreCore::LastError::fail(kRoadSelection, "no point layer set");
    if (m_processInPolygon || m_processDangleArc) {
        Algorithm::Topology* roads = topology();
        if (roads == nullptr)
            return false;
        if (m_processInPolygon)
            selectInPolygonPoints(*roads);
        if (m_processDangleArc && m_distanceEpsilon != 0.0)
            selectDangleArcPoints(*roads);
    }
    if (m_processOutPolygon)
        selectOutPolygonPoints();
    return true;
}

void PointsAroundRoadSelection::selectInPolygonPoints(Algorithm::Topology& topology)
{
    for (Algorithm::NetPolygon* block : topology.getNetPolygons()) {
        const Geometries::Polygon* polygon = block != nullptr ? block->getPolygon() : nullptr;
        if (polygon == nullptr)
            continue;
        // Intersects includes the boundary, so a point on the line between two blocks is offered
        // to both and may be chosen in each.
        FidList found = OverlayOps::DataStoreExtract::filterQuery(m_points, nullptr, polygon,
                                                                  StoreCore::SpatialOperations_Intersects);
        if (found.empty())
            continue;
        // Everything found is consumed, not only what is chosen: of 20 points in a block with 5
        // chosen, the other 15 must not return through a later pass.
        m_consumed.insert(m_consumed.end(), found.begin(), found.end());
        RoadSelectionFetch fetched(m_points, found);
        PointsSelection selection;
        selection.setTopoPolygon(block);
        selection.setSourcePoints(fetched.points);
        selection.setSelectionCountEpsilon(m_selectionCountEpsilon);
        selection.setDistanceEpsilon(m_distanceEpsilon);
        selection.setBorderSelectionCountEpsilon(m_borderSelectionCountEpsilon);
        selection.setBorderSelectionPercentage(m_borderSelectionPercentage);
        selection.setInsideSelectionCountEpsilon(m_insideSelectionCountEpsilon);
        selection.setInsideSelectionPercentage(m_insideSelectionPercentage);
        selection.selectPoints(0, true);
        Geometries::GeoVectorT<Point> chosen;
        selection.getSelectionResult(chosen);
        fetched.appendChosen(chosen, m_selected);
    }
}

void PointsAroundRoadSelection::selectDangleArcPoints(Algorithm::Topology& topology)
{
    FidList all = allPointFids();
    FidList candidates;
    StoreTools::DataStoreFilter::aggregateOperate(all, m_consumed, candidates, StoreTools::AggregateType_Difference);
    std::vector<std::pair<double, Algorithm::TopoArc*>> open;
    for (Algorithm::TopoArc* arc : topology.getTopoArcs()) {
        if (arc == nullptr || arc->getLineString() == nullptr)
            continue;
        // A missing polygon on one side is enough, so an arc with a block on its other side counts
        // as open too.
        if (arc->getLeftPolygon() == nullptr || arc->getRightPolygon() == nullptr)
            open.emplace_back(arc->getLineString()->getLength(), arc);
    }
    // Equal lengths keep the topology's arc order.
    std::stable_sort(open.begin(), open.end(),
                     [](const std::pair<double, Algorithm::TopoArc*>& a, const std::pair<double, Algorithm::TopoArc*>& b) {
                         return a.first < b.first;
                     });
    GeometryUtilBufferNormalize buffers;
    buffers.setGeographic(StoreTools::DataStoreSetup::isDataStoreGeographic(m_check->getOriginDataStore(0)));
    // Shorter arcs come first. A point near two arcs goes to the shorter one, since it is consumed
    // there before the longer one is handled.
    for (const auto& entry : open) {
        Algorithm::TopoArc* arc = entry.second;
        std::unique_ptr<Geometries::Geometry, void (*)(Geometries::Geometry*)> corridor(
            buffers.getBuffer(arc->getLineString(), m_distanceEpsilon),
            [](Geometries::Geometry* geometry) { Geometries::GeometryFactory::destoryGeometry(geometry); });
        if (corridor == nullptr)
            continue;
        FidList inside = OverlayOps::DataStoreExtract::filterQuery(m_points, nullptr, corridor.get(),
                                                                   StoreCore::SpatialOperations_Intersects);
        FidList fresh;
        // m_consumed grows with each arc, so it is subtracted anew, while candidates stays as it
        // was before the loop. With inside 4, 7, 9 and 7 consumed by an earlier arc, fresh is 4
        // and 9.
        StoreTools::DataStoreFilter::aggregateOperate(inside, m_consumed, fresh, StoreTools::AggregateType_Difference);
        FidList near;
        StoreTools::DataStoreFilter::aggregateOperate(fresh, candidates, near, StoreTools::AggregateType_Intersection);
        if (near.empty())
            continue;
        m_consumed.insert(m_consumed.end(), near.begin(), near.end());
        RoadSelectionFetch fetched(m_points, near);
        Geometries::GeoVectorT<Point> chosen;
        PointsSelection::selectPoints(arc, fetched.points, m_distanceEpsilon, m_borderSelectionPercentage, chosen, 0,
                                      false);
        fetched.appendChosen(chosen, m_selected);
    }
}

void PointsAroundRoadSelection::selectOutPolygonPoints()
{
    FidList all = allPointFids();
    FidList remaining;
    StoreTools::DataStoreFilter::aggregateOperate(all, m_consumed, remaining, StoreTools::AggregateType_Difference);
    const std::size_t n = remaining.size();
    // m_insideSelectionPercentage works as a fraction here: 40 points at 0.25 give k = 10, and 7
    // points give 1.75, cut to 1.
    const double share = static_cast<double>(n) * m_insideSelectionPercentage;
    const std::size_t k = share > 0.0 ? static_cast<std::size_t>(share) : 0;
    // Must come before the distribution: with n = 0 the upper bound n - 1 would wrap.
    if (n == 0 || k == 0)
        return;
    std::uniform_int_distribution<std::size_t> index(0, n - 1);
    std::set<int> drawn;
    // Draws may repeat and the set drops repeats, so the loop goes on until k different FIDs are
    // found or 2 * k draws are spent. For k = 10 that is at most 20 draws; the result may hold
    // fewer than 10, but the loop ends.
    for (std::size_t draw = 0; draw < 2 * k && drawn.size() < k; ++draw)
        drawn.insert(remaining[index(m_random)]);
    // The set gives the FIDs in ascending order. m_consumed is left alone because no pass follows.
    for (int fid : drawn)
        m_selected.push_back(fid);
}

bool PointsAroundRoadSelection::exportResult()
{
    if (m_points == nullptr || m_result == nullptr)
        return StoreCore::LastError::fail(kRoadSelection, "no point or result layer set");
    StoreCore::FeatureSchema* schema = m_points->GetFeatureSchema();
    bool written = true;
    // 1300 chosen FIDs are handled as 0 to 511, 512 to 1023 and 1024 to 1299, which limits the
    // features held at a time. A refused block ends the loop; blocks inserted before it are not
    // taken back here.
    for (std::size_t start = 0; start < m_selected.size() && written; start += kRoadSelectionBlock) {
        const std::size_t end = std::min(m_selected.size(), start + kRoadSelectionBlock);
        FidList ids;
        for (std::size_t i = start; i < end; ++i)
            ids.push_back(m_selected[i]);
        // ids is sorted and freed of repeats for the fetch only; the writing below walks
        // m_selected again and so keeps the order of choice.
        std::sort(ids.begin(), ids.end());
        ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
        StoreCore::StoreCoreVectorT<Feature*> fetched;
        m_points->GetFeature(ids, fetched);
        std::map<int, Feature*> byFid;
        for (Feature* feature : fetched)
            if (feature != nullptr)
                byFid.emplace(feature->FID(), feature);
        // A FID chosen twice is written twice.
        StoreCore::StoreCoreVectorT<Feature*> copies;
        for (std::size_t i = start; i < end; ++i) {
            const auto found = byFid.find(m_selected[i]);
            if (found == byFid.end())
                continue;
            Feature* copy = found->second->Clone();
            copy->SetFID(-1);
            copy->SetFeatureSchema(schema);
            copies.push_back(copy);
        }
        if (!copies.empty() && !m_result->InsertFeature(copies)) {
            const char* name = m_result->GetLayerName();
            StoreCore::LastError::setIfNone(std::string("result layer ") + (name != nullptr ? name : ""),
                                            "refused the selected points");
            written = false;
        }
        // A refusal only clears written instead of returning, so both lists are destroyed either
        // way. Clones and fetched features are separate objects and each needs its own release.
        for (Feature* feature : copies)
            Feature::DestroyFeature(feature);
        for (Feature* feature : fetched)
            Feature::DestroyFeature(feature);
    }
    m_result->ResetReading();
    return written;
}

} // namespace CartoKernel
} // namespace Vel
