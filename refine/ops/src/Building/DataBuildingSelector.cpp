/*
 * Thins out building points along skeleton lines, polygon by polygon, and writes the chosen ones
 * to the outputs. For each polygon select collects its buildings and skeleton lines, ties each
 * building to its nearest line, orders the buildings along that line, splits the row where the
 * symbol angle changes and samples each group. Sources pair with outputs and polygons with
 * skeletons by position. The building geometries belong to the match object, whose pointers serve
 * as identity throughout, so it has to outlive the selection and the output.
 */
#include <RefineOps/Building/DataBuildingSelector.h>

#include <OverlayOps/DataOverlayStatics.h>
#include <OverlayOps/geometry/DataGeometryOutput.h>
#include <OverlayOps/match/DataGeometryMatch.h>
#include <OverlayOps/operator/OperatorFrame.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/geom/GeometryUtil.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <CartoKernel/line/LineStringDistance.h>
#include <Geometries/Geometry.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreFilter.h>
#include <StoreTools/DataStoreRead.h>
#include <StoreTools/DataStoreSetup.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <set>
#include <sstream>

namespace Vel {
namespace RefineOps {

using Geometries::Geometry;
using Geometries::LineString;
using Geometries::Point;
using StoreCore::DataStore;
using StoreCore::LastError;
using StoreCore::StoreCoreVectorT;

namespace {

const char* const kSelectorSubject = "building point selection";

// One building of a polygon: its point copy in the match, the nearest point
// on the polygon's lines, the position of that line and the symbol angle.
struct SelectorRecord {
    // The pointer leads into the match and is the key for finding FID, layer and angle text again.
    const Geometry* building;
    Point nearest;
    // An index into the current polygon's list of lines, so it means nothing once the next polygon
    // begins.
    std::size_t line;
    double angle;
};

// The three release types let unique_ptr free objects through their library's own destroy
// functions instead of delete.
struct SelectorFeatureRelease {
    void operator()(StoreCore::Feature* feature) const { StoreCore::Feature::DestroyFeature(feature); }
};
struct SelectorLineRelease {
    void operator()(LineString* line) const { Geometries::GeometryFactory::destoryGeometry(line); }
};
struct SelectorTopologyRelease {
    void operator()(Algorithm::Topology* topology) const { Algorithm::Topology::destroyTopology(topology); }
};

// The distance along the line from its start to the point on segment k.
double selectorPosition(const LineString* line, int k, const Point& p)
{
    // Adds the full segments before k and then the part from point k to p. On the line (0,0),
    // (10,0), (10,10) the point (10,4) on segment 1 lies at 10 + 4 = 14. The caller makes sure
    // that k is a valid segment.
    double along = 0;
    for (int i = 0; i < k; ++i)
        along += Point::Distance(line->getPoint(i), line->getPoint(i + 1), true);
    return along + Point::Distance(line->getPoint(k), p, true);
}

} // namespace

DataBuildingSelector* DataBuildingSelector::create()
{
    return new (std::nothrow) DataBuildingSelector();
}

void DataBuildingSelector::destroy(DataBuildingSelector*& selector)
{
    delete selector;
    selector = nullptr;
}

// Each source needs an output at the same position. A null store is dropped without leaving a gap,
// so the later ones move up.
void DataBuildingSelector::addSourceLayer(DataStore* store)
{
    if (store != nullptr)
        m_sources.push_back(store);
}

void DataBuildingSelector::addPolygonLayer(DataStore* store)
{
    if (store != nullptr)
        m_polygons.push_back(store);
}

// The skeleton layer at a position serves the polygon layer at the same position.
void DataBuildingSelector::addSkeletonLayer(DataStore* store)
{
    if (store != nullptr)
        m_skeletons.push_back(store);
}

void DataBuildingSelector::addOutputLayer(DataStore* store)
{
    if (store != nullptr)
        m_outputs.push_back(store);
}

// Adds to the FIDs already given for the store. An empty list is ignored and sets no limit, unlike
// a condition in the other overload that matches nothing.
void DataBuildingSelector::addFilterSelections(DataStore* store, const StoreCoreVectorT<int>& fids)
{
    if (store == nullptr || fids.empty())
        return;
    StoreCoreVectorT<int>& list = m_filters[store];
    list.insert(list.end(), fids.begin(), fids.end());
}

void DataBuildingSelector::addFilterSelections(DataStore* store, const char* where)
{
    if (store == nullptr)
        return;
    StoreCoreVectorT<int> fids = store->CriteriaQuery(where, nullptr, StoreCore::SpatialOperations_Intersects);
    // A text that matches nothing still limits the layer: to nothing.
    StoreCoreVectorT<int>& list = m_filters[store];
    list.insert(list.end(), fids.begin(), fids.end());
}

// Clears the layer lists only; the filters and the settings stay as they are.
void DataBuildingSelector::reset()
{
    m_sources.clear();
    m_polygons.clear();
    m_skeletons.clear();
    m_outputs.clear();
}

// Reads the number at the start of the text; missing or unreadable text gives 0. With in180 set,
// angles from 180 up are turned into 360 minus the angle: 200 becomes 160 and 350 becomes 10,
// while 90 stays.
double DataBuildingSelector::readAngle(const char* text, bool in180)
{
    double angle = 0;
    if (text != nullptr) {
        std::istringstream in(text);
        if (!(in >> angle))
            angle = 0;
    }
    if (in180 && angle >= 180)
        angle = 360 - angle;
    return angle;
}

// Chooses which of n buildings in a row are kept. A row of at most k gives just its middle one: n
// = 5 and k = 5 give index 2. A longer row gives the first, each k-th and the last: n = 10 and k =
// 3 give 0, 3, 6, 9. If n or k is 0, nothing is kept.
std::vector<std::size_t> DataBuildingSelector::sampleIndices(std::size_t n, std::size_t k)
{
    std::vector<std::size_t> kept;
    if (n == 0 || k == 0)
        return kept;
    if (n <= k) {
        kept.push_back(n / 2);
        return kept;
    }
    kept.push_back(0);
    const std::size_t m = (n - 1) / k;
    // The bound below n - 1 keeps the last index from being added twice, as 9 would be for n = 10
    // and k = 3.
    if (n - 1 > k)
        for (std::size_t i = 1; i <= m && i * k < n - 1; ++i)
            kept.push_back(i * k);
    kept.push_back(n - 1);
    return kept;
}

// Splits a row into groups given as start and count, by comparing each angle with the one before.
// The angles 10, 11, 12, 50, 51 with epsilon 5 give the clusters (0,3), (3,1) and (4,1), since the
// jump to 50 stands alone. With k = 2 they are then joined to (0,5); with k = 1 they stay.
std::vector<std::pair<std::size_t, std::size_t>> DataBuildingSelector::finalGroups(const std::vector<double>& angles,
                                                                                    double epsilon, std::size_t k)
{
    std::vector<std::pair<std::size_t, std::size_t>> groups;
    const std::size_t n = angles.size();
    if (n == 0)
        return groups;
    // Rows of fewer than four are not split. This also guarantees that similar[1] exists further
    // down.
    if (n < 4) {
        groups.emplace_back(0, n);
        return groups;
    }
    std::vector<bool> similar(n, false);
    for (std::size_t i = 1; i < n; ++i)
        similar[i] = epsilon > std::fabs(angles[i] - angles[i - 1]);
    // The first building has no predecessor, so it takes the mark of the second and both start in
    // the same cluster.
    similar[0] = similar[1];
    std::vector<std::pair<std::size_t, std::size_t>> clusters;
    std::size_t start = 0;
    // The extra round at i == n closes the last cluster; that test comes first so that similar is
    // not read past its end.
    for (std::size_t i = 1; i <= n; ++i)
        if (i == n || similar[i] != similar[start]) {
            clusters.emplace_back(start, i - start);
            start = i;
        }
    // If the clusters hold fewer than k buildings on average, sampling them singly would thin out
    // little, so the row is treated as one group. In the example above the average is 5 / 3, about
    // 1.67.
    if (static_cast<double>(k) > static_cast<double>(n) / static_cast<double>(clusters.size()))
        groups.emplace_back(0, n);
    else
        groups = clusters;
    return groups;
}

// Finds the skeleton features that belong to a polygon by the rule set in m_skeletonInPolygon.
// Values 3 and 4 act alike and use the area and length ratios. Any other value beyond 0 to 4 gives
// an empty list, which makes select pass over the polygon.
StoreCoreVectorT<int> DataBuildingSelector::spatialFilterQuery(DataStore* skeletons, const Geometry* polygon) const
{
    switch (m_skeletonInPolygon) {
    case 0:
        return StoreTools::DataStoreFilter::spatialFilterQuery(skeletons, polygon, StoreCore::SpatialOperations_Contains,
                                                               true);
    case 1:
        return StoreTools::DataStoreFilter::spatialFilterQuery(skeletons, polygon,
                                                               StoreCore::SpatialOperations_Intersects, true);
    case 2:
        return OverlayOps::DataOverlayStatics::spatialIntersectPointFilter(skeletons, polygon);
    case 3:
    case 4:
        return OverlayOps::DataOverlayStatics::spatialIntersectFilter(skeletons, polygon, m_areaRatio, m_lengthRatio,
                                                                      false);
    default:
        return StoreCoreVectorT<int>();
    }
}

// Does the whole selection and writes only at the very end, so a failure in the checks or in
// building the tree leaves the outputs untouched. An empty selection is a success.
bool DataBuildingSelector::select()
{
    LastError::clear();
    if (m_sources.empty() || m_outputs.empty() || m_polygons.empty() || m_skeletons.empty())
        return LastError::fail(kSelectorSubject, "source, output, polygon and skeleton layers are all needed");
    if (m_outputs.size() != m_sources.size())
        return LastError::fail(kSelectorSubject, "the output layers do not pair with the source layers");
    if (m_skeletons.size() != m_polygons.size())
        return LastError::fail(kSelectorSubject, "the skeleton layers do not pair with the polygon layers");
    // Rows are sampled every k-th building: no sample, no row.
    if (m_sampleCount == 0)
        return LastError::fail(kSelectorSubject, "the sample count is 0");

    // The tolerances are in the units of the data, so degrees need much smaller values than
    // projected coordinates. Only the first source is asked, and the other layers are taken to use
    // the same kind of coordinates.
    const bool geographic = StoreTools::DataStoreSetup::isDataStoreGeographic(m_sources[0]);
    const double tolerance = geographic ? 1e-7 : 0.001;
    const double intersectionEpsilon = geographic ? 1e-9 : 1e-5;
    // One topology serves all polygons and is emptied before each use.
    std::unique_ptr<Algorithm::Topology, SelectorTopologyRelease> topology(Algorithm::Topology::createTopology());
    if (topology == nullptr)
        return LastError::fail(kSelectorSubject, "no memory for the working topology");
    topology->setFuzzyTolerance(tolerance);
    topology->setRedundancyVertexTolerance(tolerance);
    topology->setIntersectionEpsilon(intersectionEpsilon);

    OverlayOps::DataGeometryMatch match;
    match.setUseDelegatePoint(true);
    match.setMultiGeoToSingle(true);
    match.setSourceLayers(m_sources);
    // Layers whose selection holds no FID take part with nothing.
    std::set<int> emptySelections;
    // Filters are kept by store, while the match reports layers by position, so the empty ones are
    // noted by position here and their buildings are dropped further down. Stores without a filter
    // take part in full.
    for (std::size_t i = 0; i < m_sources.size(); ++i) {
        const auto found = m_filters.find(m_sources[i]);
        if (found == m_filters.end())
            continue;
        if (found->second.empty())
            emptySelections.insert(static_cast<int>(i));
        else
            match.addFilterSelections(m_sources[i], found->second);
    }
    if (!m_angleField.empty())
        match.addNameField(m_angleField.c_str());
    if (!match.buildGeometryTree())
        return false;

    // The vector keeps the order in which buildings were chosen; the set beside it only answers
    // whether one is already in.
    std::vector<const Geometry*> selection;
    std::set<const Geometry*> selected;
    for (std::size_t j = 0; j < m_polygons.size(); ++j) {
        if (m_polygons[j] == nullptr || m_skeletons[j] == nullptr)
            continue;
        StoreCoreVectorT<StoreCore::Feature*> features;
        StoreTools::DataStoreRead reader;
        reader.setDataStore(m_polygons[j]);
        reader.resetReading(false);
        StoreCoreVectorT<int> fids;
        while (reader.getNextBlock(fids, features)) {
            for (StoreCore::Feature* feature : features) {
                const Geometry* polygon = feature != nullptr ? feature->GetGeometry() : nullptr;
                if (polygon == nullptr)
                    continue;
                Geometries::GeoVectorT<Geometry*> buildings;
                if (!match.searchGeometry(polygon, buildings))
                    continue;
                StoreCoreVectorT<int> skeletonIds = spatialFilterQuery(m_skeletons[j], polygon);
                if (skeletonIds.empty())
                    continue;
                // Owns the skeleton features while the raw pointers in lines lead into their
                // geometries; freeing them earlier would leave those pointers dangling.
                std::vector<std::unique_ptr<StoreCore::Feature, SelectorFeatureRelease>> skeletonFeatures;
                Geometries::GeoVectorT<LineString*> lines;
                for (int id : skeletonIds) {
                    StoreCore::Feature* skeleton = m_skeletons[j]->GetFeature(id);
                    if (skeleton == nullptr)
                        continue;
                    skeletonFeatures.emplace_back(skeleton);
                    if (skeleton->GetGeometry() != nullptr)
                        Algorithm::GeometryUtil::getLineString(skeleton->GetGeometry(), lines);
                }
                // Owns the copies of the split arcs for the rest of this polygon, so the lines do
                // not depend on the topology's own arcs.
                std::vector<std::unique_ptr<LineString, SelectorLineRelease>> splitLines;
                if (m_skeletonSplit && !lines.empty()) {
                    topology->clear(false);
                    for (LineString* line : lines)
                        topology->addGeometry(line, -1, -1, 0, -1);
                    // Self-intersections, crossings, redundant vertices, node
                    // fitting and duplicate arcs.
                    topology->dealNodeArcTopology(31);
                    // The original lines have been taken into the topology, and from here on its
                    // arcs stand in for them. A skeleton crossed by another thus counts as several
                    // rows.
                    lines.clear();
                    for (std::size_t a = 0; a < topology->getTopoArcs().size(); ++a) {
                        Algorithm::TopoArc* arc = topology->getTopoArcs()[a];
                        if (arc == nullptr || arc->getLineString() == nullptr)
                            continue;
                        splitLines.emplace_back(arc->getLineString()->clone());
                        if (splitLines.back() != nullptr)
                            lines.push_back(splitLines.back().get());
                    }
                }
                if (lines.empty())
                    continue;

                std::vector<SelectorRecord> records;
                // Builds one record for each building that has a point and a nearest line; the
                // others are left out without an error. A building that is no point itself is
                // looked up in the match, and the first hit is used if it is a point.
                for (Geometry* building : buildings) {
                    const Point* point = nullptr;
                    if (building->getGeometryType() == Geometries::GeometryType_Point) {
                        point = static_cast<const Point*>(building);
                    } else {
                        Geometries::GeoVectorT<Geometry*> own;
                        if (match.searchGeometry(building, own) && !own.empty()
                            && own[0]->getGeometryType() == Geometries::GeometryType_Point)
                            point = static_cast<const Point*>(own[0]);
                    }
                    if (point == nullptr)
                        continue;
                    int fid = -1;
                    int layer = -1;
                    // A building for which the match knows no layer passes this test and stays in.
                    if (match.searchGeoInfo(building, fid, layer) && emptySelections.count(layer) != 0)
                        continue;
                    SelectorRecord record{building, Point(), 0, 0};
                    LineString* nearestLine = nullptr;
                    if (!CartoKernel::LineStringDistance::cacNearestPoint(*point, lines, record.nearest, nearestLine,
                                                                          false)
                        || nearestLine == nullptr)
                        continue;
                    // The pointer is turned into its position in lines, so that sorting follows
                    // the order of the lines and not their memory addresses.
                    record.line = static_cast<std::size_t>(
                        std::find(lines.begin(), lines.end(), nearestLine) - lines.begin());
                    const char* content = nullptr;
                    record.angle = readAngle(match.searchNameContent(building, content) ? content : nullptr,
                                             m_angleIn180);
                    records.push_back(record);
                }
                // Groups by line, in line order; a group keeps record order.
                std::stable_sort(records.begin(), records.end(),
                                 [](const SelectorRecord& a, const SelectorRecord& b) { return a.line < b.line; });
                // Each round handles the records from begin up to end, which share a line; the
                // sort above has put them side by side. The step forward is made at the bottom of
                // the loop.
                for (std::size_t begin = 0; begin < records.size();) {
                    std::size_t end = begin;
                    while (end < records.size() && records[end].line == records[begin].line)
                        ++end;
                    const LineString* line = lines[records[begin].line];
                    std::vector<std::pair<double, std::size_t>> positions;
                    // One point that can't be placed on the line ends the search for the whole
                    // row. The positions found so far are then ignored, since they could not order
                    // a row with gaps.
                    bool onLine = true;
                    for (std::size_t r = begin; r < end && onLine; ++r) {
                        int segment = -1;
                        Point hit;
                        if (!Algorithm::GeometryAlgorithm::hitOutline(line, records[r].nearest, tolerance, &hit,
                                                                      &segment, nullptr, false, true, true,
                                                                      Algorithm::GeometryAlgorithm::GeoALG_ZERO)
                            || segment < 0 || static_cast<std::uint64_t>(segment) + 1 >= line->getPointsCount())
                            onLine = false;
                        else
                            positions.emplace_back(selectorPosition(line, segment, records[r].nearest), r);
                    }
                    std::vector<std::size_t> order;
                    if (onLine) {
                        // Only the distance is compared, and the stable sort leaves buildings at
                        // the same position in record order.
                        std::stable_sort(positions.begin(), positions.end(),
                                         [](const std::pair<double, std::size_t>& a,
                                            const std::pair<double, std::size_t>& b) { return a.first < b.first; });
                        for (const auto& position : positions)
                            order.push_back(position.second);
                    } else {
                        // Without usable positions the row keeps the order in which the match
                        // returned its buildings.
                        for (std::size_t r = begin; r < end; ++r)
                            order.push_back(r);
                    }
                    std::vector<double> angles;
                    for (std::size_t r : order)
                        angles.push_back(records[r].angle);
                    // Three numberings meet here: kept counts within the group, group.first moves
                    // it into the row, and order leads to the record. For the group (3,4) and kept
                    // = 2 the record is order[5].
                    for (const auto& group : finalGroups(angles, m_clusterAngleEpsilon, m_sampleCount))
                        for (std::size_t kept : sampleIndices(group.second, m_sampleCount)) {
                            const Geometry* building = records[order[group.first + kept]].building;
                            // A building reached from two polygons is written once.
                            if (selected.insert(building).second)
                                selection.push_back(building);
                        }
                    // Goes on to the first record of the next line; without this the loop would
                    // not end.
                    begin = end;
                }
            }
        }
    }

    OverlayOps::DataGeometryOutput output;
    output.setSourceLayers(m_sources);
    output.setResultLayers(m_outputs);
    // Each chosen building is traced back to its FID and layer, by which the output finds the
    // source feature and the paired result layer.
    for (const Geometry* building : selection) {
        int fid = -1;
        int layer = -1;
        match.searchGeoInfo(building, fid, layer);
        output.addGeometry(building, fid, layer);
    }
    if (selection.empty())
        return true;
    if (!output.outPutGeometry())
        return LastError::fail(kSelectorSubject, LastError::has() ? LastError::text()
                                                                  : std::string("the selected points cannot be written"));
    return true;
}

} // namespace RefineOps
} // namespace Vel
