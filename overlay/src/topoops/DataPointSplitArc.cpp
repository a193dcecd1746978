/*
 * Cuts line arcs where given points fall on or near them and writes the pieces to result layers.
 * process() runs the whole path: buildTopology() makes the arcs, pointBreakArc() gathers the
 * points into a tree, works out the pieces of each arc and swaps cut arcs for their pieces, and
 * exportResultData() writes the topology out. Without point stores the origin layers are copied
 * instead. The steps share the topology held by m_frame, and tolerances are read from its spatial
 * check, so settings have to be made before process().
 */
#include <OverlayOps/topoops/DataPointSplitArc.h>

#include <OverlayOps/DataSpatialCheck.h>
#include <OverlayOps/DataStoreExtract.h>
#include <OverlayOps/DataStoreSetup.h>
#include <OverlayOps/TopologyArcBuilder.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/geom/GeometryUtil.h>
#include <Algorithm/index/RTree.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyUtil.h>
#include <CartoKernel/line/LineStringDistance.h>
#include <CartoKernel/repair/GeometryUtilBufferNormalize.h>
#include <CartoKernel/skeleton/SkeletonLineRepairAngle.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <GeosBridge/GeometryPreparedAlgo.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreRead.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

namespace Vel {
namespace OverlayOps {

using Algorithm::GeometryAlgorithm;
using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Algorithm::Topology;
using Geometries::LineString;
using Geometries::Point;
using StoreCore::DataStore;
using StoreCore::LastError;

namespace {

// Planar distance in x and y. std::hypot avoids the overflow that squaring large differences could
// cause.
double pointSplitDistance(const Point& a, const Point& b)
{
    return std::hypot(a.getX() - b.getX(), a.getY() - b.getY());
}

// Lets unique_ptr give geometries back through the factory that makes them, so the early returns
// below need no release of their own.
struct PointSplitGeometryRelease {
    void operator()(const Geometries::Geometry* geometry) const
    {
        Geometries::GeometryFactory::destoryGeometry(geometry);
    }
};

} // namespace

// The gathered points, in gathering order, and the tree over them (ids are
// list positions).
struct DataPointSplitArc::PointIndex {
    std::vector<Point> points;
    Algorithm::RTree<int, double, 2> tree;
    // Borrowed: pointBreakArc() points it at a buffer maker on its own stack. While it is null,
    // arcs are searched without a buffer.
    CartoKernel::GeometryUtilBufferNormalize* buffer = nullptr;
};

DataPointSplitArc::DataPointSplitArc()
    : m_processMode(1)
    , m_bufferDistance(0)
    , m_breakDistance(0)
{
}

DataPointSplitArc::~DataPointSplitArc()
{
    reset();
}

DataPointSplitArc* DataPointSplitArc::create()
{
    return new DataPointSplitArc();
}

void DataPointSplitArc::destroy(DataPointSplitArc*& op)
{
    delete op;
    op = nullptr;
}

void DataPointSplitArc::setFuzzyTolerance(double value) { getDataSpatialCheck()->setFuzzyTolerance(value); }
double DataPointSplitArc::getFuzzyTolerance() const { return getDataSpatialCheck()->getFuzzyTolerance(); }
void DataPointSplitArc::setIntersectionEpsilon(double value) { getDataSpatialCheck()->setIntersectionEpsilon(value); }
double DataPointSplitArc::getIntersectionEpsilon() const { return getDataSpatialCheck()->getIntersectionEpsilon(); }
void DataPointSplitArc::setRedundancyVertexTolerance(double value)
{
    getDataSpatialCheck()->setRedundancyVertexTolerance(value);
}
double DataPointSplitArc::getRedundancyVertexTolerance() const
{
    return getDataSpatialCheck()->getRedundancyVertexTolerance();
}
void DataPointSplitArc::setPrecision(int value) { getDataSpatialCheck()->setPrecision(value); }
void DataPointSplitArc::setTesselationMode(bool value) { getDataSpatialCheck()->setTesselationMode(value); }
void DataPointSplitArc::setMemeoryLinkFIDs(bool value) { getDataSpatialCheck()->setMemeoryLinkFIDs(value); }
void DataPointSplitArc::setLinkArcStyle(unsigned char style) { getDataSpatialCheck()->setLinkArcStyle(style); }
void DataPointSplitArc::addNameField(const char* name) { getDataSpatialCheck()->addNameFields(name); }

// Nulls are dropped but repeats are kept. A store added twice has its points gathered twice; the
// second copy of a point finds the vertex its first copy inserted and makes no further cut.
void DataPointSplitArc::addPointDataStore(DataStore* store)
{
    if (store != nullptr)
        m_pointStores.push_back(store);
}

void DataPointSplitArc::addRestrictDataStore(DataStore* store)
{
    if (store != nullptr)
        m_restrictStores.push_back(store);
}

void DataPointSplitArc::addResultDataStore(DataStore* store)
{
    if (store != nullptr)
        m_resultStores.push_back(store);
}

void DataPointSplitArc::addPointFilter(DataStore* store, const FidList& fids)
{
    if (store == nullptr || fids.empty())
        return;
    // Calls for the same store add up: {1,2} and then {5} leave {1,2,5}. A store without an entry
    // is read whole.
    FidList& entry = m_pointFilters[store];
    entry.insert(entry.end(), fids.begin(), fids.end());
}

void DataPointSplitArc::addPointFilter(DataStore* store, const char* where)
{
    if (store == nullptr)
        return;
    // The provider runs the text as one bound, read-only query.
    addPointFilter(store, store->CriteriaQuery(where != nullptr ? where : "", nullptr,
                                               StoreCore::SpatialOperations_Intersects));
}

void DataPointSplitArc::buildTopology()
{
    TopologyOperatorFrame::BuildSettings settings;
    // Bit 0x2 asks for no build steps, so the arcs come in without the splitting and joining that
    // the flags would request.
    settings.stepFlags = (m_processMode & 0x2) ? 0 : 63;
    settings.distinguishLayerIdOfNameId = false;
    m_frame.buildTopology(settings);
}

// The result of pointBreakArc() is not looked at because the export covers its failures: with no
// point stores it copies the origins, and with no topology writeArcs() fails with a reason.
bool DataPointSplitArc::process()
{
    buildTopology();
    pointBreakArc();
    return exportResultData();
}

// Reads the point stores in the order they were added, which sets the ids and so decides which of
// two close points cuts first.
void DataPointSplitArc::gatherPoints(PointIndex& index) const
{
    for (DataStore* store : m_pointStores) {
        if (store == nullptr || store->GetFeatureSchema() == nullptr)
            continue;
        const int type = store->GetFeatureSchema()->GetGeomType();
        // Stores of other kinds are skipped by schema before reading; the features are tested
        // again below, since a single geometry may differ from what the schema says.
        if (type != Geometries::GeometryType_Point && type != Geometries::GeometryType_MultiPoint)
            continue;
        StoreCore::StoreCoreVectorT<StoreCore::Feature*> features;
        StoreTools::DataStoreRead reader;
        reader.setDataStore(store);
        // The filter is set before resetReading() starts the read. find() is used because
        // operator[] would add an empty entry and cannot be called in a const method.
        const auto filter = m_pointFilters.find(store);
        if (filter != m_pointFilters.end())
            reader.setFilterSelection(filter->second);
        reader.resetReading(false);
        StoreCore::StoreCoreVectorT<int> fids;
        while (reader.getNextBlock(fids, features)) {
            for (StoreCore::Feature* feature : features) {
                Geometries::Geometry* geometry = feature != nullptr ? feature->GetGeometry() : nullptr;
                if (geometry == nullptr)
                    continue;
                const auto kind = geometry->getGeometryType();
                if (kind != Geometries::GeometryType_Point && kind != Geometries::GeometryType_MultiPoint)
                    continue;
                Geometries::GeoVectorT<Geometries::Geometry*> singles;
                // Breaks a multipoint into its points, so each of them can cut by itself.
                Algorithm::GeometryUtil::getSingleGeometry(geometry, singles);
                for (Geometries::Geometry* single : singles) {
                    const Point* point = dynamic_cast<const Point*>(single);
                    if (point == nullptr)
                        continue;
                    // The id has to be taken before the push, so that it equals the position the
                    // point gets. pointBreakLineString() uses the ids from the tree as positions
                    // in this list.
                    const int id = static_cast<int>(index.points.size());
                    index.points.push_back(Point(point->getX(), point->getY()));
                    // A point goes into the tree as a rectangle whose low and high corners are the
                    // same.
                    const double box[2] = {point->getX(), point->getY()};
                    index.tree.insertRect(box, box, id);
                }
            }
        }
    }
}

// Works in two passes: first the pieces of all arcs, then the exchange. The dangling-end test
// reads node links, which have to be those of the uncut topology for the last arc as much as for
// the first.
bool DataPointSplitArc::pointBreakArc()
{
    if (m_pointStores.empty())
        return false;
    PointIndex index;
    gatherPoints(index);
    Topology* topology = getDataSpatialCheck()->getTopology();
    if (topology == nullptr || !m_frame.isBuilt())
        return false;
    const double tolerance = getDataSpatialCheck()->getFuzzyTolerance();
    CartoKernel::GeometryUtilBufferNormalize buffer;
    buffer.setFuzzyTolerance(getDataSpatialCheck()->getFuzzyTolerance());
    buffer.setIntersectionEpsilon(getDataSpatialCheck()->getIntersectionEpsilon());
    buffer.setRedundancyVertexTolerance(getDataSpatialCheck()->getRedundancyVertexTolerance());
    // The buffer maker is set up once and reused for each arc; it is declared in this method, so
    // the pointer stays valid for the whole walk.
    index.buffer = &buffer;

    std::vector<std::pair<TopoArc*, std::vector<LineString*> > > cuts;
    // A copy: the topology's list is not changed while it is walked, but
    // the copy keeps the walk independent of it.
    const std::vector<TopoArc*> arcs(topology->getTopoArcs().begin(), topology->getTopoArcs().end());
    for (TopoArc* arc : arcs)
        if (arc != nullptr)
            cuts.emplace_back(arc, pointBreakLineString(arc, index, tolerance));
    replaceArcsByPieces(topology, cuts);
    return true;
}

// Returns the pieces of one arc, which the caller then owns, or an empty list when the arc stays
// whole. Candidates from the tree are narrowed by the search area, the foot on the line, the
// restrict stores and the end rule. Each foot that passes becomes a new vertex of the arc's own
// line, and cutAtVertices() cuts at those vertices at the end.
std::vector<LineString*> DataPointSplitArc::pointBreakLineString(TopoArc* arc, const PointIndex& index,
                                                                 double tolerance) const
{
    std::vector<LineString*> pieces;
    LineString* line = arc != nullptr ? arc->getLineString() : nullptr;
    if (line == nullptr || line->getPointsCount() < 2)
        return pieces;
    std::unique_ptr<Geometries::Geometry, PointSplitGeometryRelease> bufferArea;
    const Geometries::Geometry* area = line;
    if (m_bufferDistance > 0 && index.buffer != nullptr) {
        // A buffer only as wide as the tolerance loses its sides to the
        // buffer maker's repair and then misses points on the line itself.
        const double width = std::max(m_bufferDistance, kMinBufferTolerances * tolerance);
        bufferArea.reset(index.buffer->getBuffer(line, width));
        if (bufferArea == nullptr)
            return pieces;
        area = bufferArea.get();
    }
    // The tree compares boxes alone, so this search may give too many points but none is missed;
    // the containment test below decides.
    const Geometries::Envelope envelope = area->getEnvelope();
    const double low[2] = {envelope.getMinX(), envelope.getMinY()};
    const double high[2] = {envelope.getMaxX(), envelope.getMaxY()};
    std::vector<int> candidates;
    index.tree.searchRect(low, high, candidates);
    if (candidates.empty())
        return pieces;
    // Gathering order, whatever order the tree gives: of two points within
    // the tolerance of each other the first gathered cuts.
    std::sort(candidates.begin(), candidates.end());

    const bool endRule = (m_processMode & 0x8) && m_breakDistance > 0;
    bool danglingStart = false;
    bool danglingEnd = false;
    double length = 0;
    if (endRule) {
        // Measured once before the loop. Feet lie on the line, so inserting them leaves the length
        // as it was, apart from rounding.
        length = line->getLength();
        danglingEnds(arc, danglingStart, danglingEnd);
    }

    // Made once per arc because many points are tested against the same area. From here on the
    // loop leaves by continue and not by return, so the single destroy after it is reached, while
    // bufferArea is still alive.
    GeosBridge::PreparedGeometry* prepared = GeosBridge::GeometryPreparedAlgo::create(area);
    if (prepared == nullptr)
        return pieces;
    std::vector<Point> breaks;
    for (int id : candidates) {
        const Point& point = index.points[static_cast<std::size_t>(id)];
        if (!GeosBridge::GeometryPreparedAlgo::preparedcontains(prepared, &point))
            continue;
        // With bit 0x4 the search starts from the nearest place on the line, so a point in a wide
        // buffer cuts even when it is farther off than the tolerance. Without the bit the point
        // itself has to lie within the tolerance.
        Point probe = point;
        if ((m_processMode & 0x4)
            && !CartoKernel::LineStringDistance::cacNearestPoint(point, line, probe, false))
            continue;
        Point foot;
        int segment = -1;
        // A hit is used only if both ends of its segment exist, since both are read next: a line
        // of 4 points has segments 0 to 2, and 3 is refused.
        if (!GeometryAlgorithm::hitOutline(line, probe, tolerance, &foot, &segment, nullptr, false, false, false,
                                           GeometryAlgorithm::GeoALG_ZERO)
            || segment < 0 || static_cast<std::uint64_t>(segment) + 1 >= line->getPointsCount())
            continue;
        const std::size_t s = static_cast<std::size_t>(segment);
        // A foot within the tolerance of either end of its segment makes no cut, which prevents
        // pieces shorter than the tolerance. As earlier breaks are already vertices, this also
        // drops the later of two close points: with tolerance 0.1, a break at x = 4 stops one at x
        // = 4.05.
        if (pointSplitDistance(foot, line->getPoint(s)) <= tolerance
            || pointSplitDistance(foot, line->getPoint(s + 1)) <= tolerance)
            continue;
        // A point within the tolerance of its foot has no way that a restrict feature could block,
        // so the store queries are saved.
        if (!m_restrictStores.empty() && pointSplitDistance(point, foot) > tolerance
            && isVetoed(m_restrictStores, point, foot))
            continue;
        if (endRule
            && nearDanglingEnd(distanceAlong(line, segment, foot), length, danglingStart, danglingEnd,
                               m_bufferDistance))
            continue;
        breaks.push_back(foot);
        // Inserted at once, so that later hits count segments on the line as it is now. On
        // (0,0)-(10,0) a foot at x = 4 becomes vertex 1; a foot at x = 7 then falls on segment 1
        // and becomes vertex 2.
        line->insert(static_cast<std::uint64_t>(s + 1), foot);
    }
    GeosBridge::GeometryPreparedAlgo::destroy(prepared);
    if (breaks.empty())
        return pieces;

    // Vertex numbers are looked up after the loop, not noted in it, because each insertion shifts
    // those behind it: a break at x = 7 stored as vertex 1 becomes vertex 2 once x = 4 goes in
    // before it.
    std::vector<std::size_t> indices;
    // The nearest vertex within 1.414 times the tolerance (hitNode widens
    // it); a break was inserted exactly, so a zero tolerance still finds it.
    const double nodeTolerance = std::max(tolerance, GeometryAlgorithm::GeoALG_ZERO);
    for (const Point& cut : breaks) {
        int vertex = -1;
        Point hit;
        if (GeometryAlgorithm::hitNode(line, cut, nodeTolerance, &hit, &vertex, nullptr, false, false, false)
            && vertex >= 0)
            indices.push_back(static_cast<std::size_t>(vertex));
    }
    return cutAtVertices(line, indices);
}

// Exchanges cut arcs for copies that carry the pieces, and takes over the pieces in cuts. All
// copies are made before the update, because the update deletes the arcs they are cloned from.
void DataPointSplitArc::replaceArcsByPieces(Topology* topology,
                                            std::vector<std::pair<TopoArc*, std::vector<LineString*> > >& cuts)
{
    Algorithm::AlgorithmVectorT<TopoArc*> removed;
    std::vector<TopoArc*> added;
    for (auto& cut : cuts) {
        // Fewer than two pieces means no real cut: the arc stays in place and a lone piece is
        // released here.
        if (cut.second.size() < 2) {
            for (LineString* piece : cut.second)
                Geometries::GeometryFactory::destoryGeometry(piece);
            cut.second.clear();
            continue;
        }
        removed.push_back(cut.first);
        for (LineString* piece : cut.second) {
            // The clone carries the arc's layer and feature ids over to each piece, so the writer
            // can still tell which feature a piece came from.
            TopoArc* copy = cut.first->clone();
            copy->setLineString(piece, true);
            // The clone keeps the node and face links of the arc that the
            // update below removes and deletes: the piece is linked anew.
            Algorithm::TopologyUtil::setTopoNull(copy);
            added.push_back(copy);
        }
        // The pieces now belong to the copies; clearing the list keeps them from being released a
        // second time.
        cut.second.clear();
    }
    if (removed.empty())
        return;
    // The old arcs leave before the pieces come in, so a piece never lies on top of the arc it was
    // cut from. The post-processing needs the info this removal returns.
    Algorithm::TopoUpdateInfo info = topology->updateRemoveArc(removed, false);
    topology->updateArcPostProcess(info);
    for (TopoArc* copy : added)
        topology->addTopoArc(copy, true, -1, -1);
}

// A point may not cut across a restrict feature: the straight way from the point to its foot is
// tested against each store, and one hit is enough.
bool DataPointSplitArc::isVetoed(const StoreList& restrictStores, const Point& point, const Point& foot)
{
    if (restrictStores.empty())
        return false;
    std::unique_ptr<LineString, PointSplitGeometryRelease> way(Geometries::GeometryFactory::createLineString());
    way->appendPoint(point);
    way->appendPoint(foot);
    // Pulls both ends in, so that a restrict feature merely touching the point or the foot does
    // not count as lying between them.
    CartoKernel::SkeletonLineRepairAngle::shrinkLineStringNode(
        way.get(), CartoKernel::SkeletonLineRepairAngle::kStart | CartoKernel::SkeletonLineRepairAngle::kEnd, 0.01);
    for (DataStore* store : restrictStores) {
        if (store == nullptr)
            continue;
        if (!DataStoreExtract::spatialFilterQuery(store, way.get(), StoreCore::SpatialOperations_Intersects, false)
                 .empty())
            return true;
    }
    return false;
}

// An end dangles when its node has a single spoke, the arc itself. A missing node does not count
// as dangling.
void DataPointSplitArc::danglingEnds(const TopoArc* arc, bool& start, bool& end)
{
    start = false;
    end = false;
    if (arc == nullptr)
        return;
    const TopoNode* first = arc->getStartNode();
    const TopoNode* last = arc->getEndNode();
    // A closed arc starts and ends at the same node and so has no free end; two missing nodes also
    // end here.
    if (first == last)
        return;
    start = first != nullptr && first->getArcSpokeSize() == 1;
    end = last != nullptr && last->getArcSpokeSize() == 1;
}

// Adds the full segments before the hit and then the part up to the foot. For (0,0), (3,0), (3,4)
// with segment 1 and foot (3,1) that is 3 + 1 = 4. A segment number out of range gives 0.
double DataPointSplitArc::distanceAlong(const LineString* line, int segment, const Point& foot)
{
    double d = 0;
    if (line == nullptr || segment < 0 || static_cast<std::uint64_t>(segment) >= line->getPointsCount())
        return d;
    for (int i = 0; i < segment; ++i)
        d += pointSplitDistance(line->getPoint(static_cast<std::uint64_t>(i)),
                                line->getPoint(static_cast<std::uint64_t>(i + 1)));
    return d + pointSplitDistance(line->getPoint(static_cast<std::uint64_t>(segment)), foot);
}

// Tests each end only if it dangles, and the limit itself counts as near. With length 100,
// distance 5 and d = 97, a dangling end gives 3 <= 5 and true; if just the start dangles, 97 <= 5
// fails.
bool DataPointSplitArc::nearDanglingEnd(double d, double length, bool danglingStart, bool danglingEnd,
                                        double distance)
{
    return (danglingStart && d <= distance) || (danglingEnd && length - d <= distance);
}

// Takes the indices by value because it sorts and trims them. For a line of 6 points and {3,0,3},
// sorting and removing repeats leaves {0,3}, the end rule leaves {3}, and adding both ends gives
// {0,3,5}: pieces 0 to 3 and 3 to 5. The result is thus either empty or at least two pieces.
std::vector<LineString*> DataPointSplitArc::cutAtVertices(const LineString* line, std::vector<std::size_t> indices)
{
    std::vector<LineString*> pieces;
    if (line == nullptr || line->getPointsCount() < 2)
        return pieces;
    const std::size_t last = static_cast<std::size_t>(line->getPointsCount() - 1);
    std::sort(indices.begin(), indices.end());
    // std::unique only joins neighbours, hence the sort before it. A repeated index would
    // otherwise make a piece of one point.
    indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
    // Only inner vertices cut.
    indices.erase(std::remove_if(indices.begin(), indices.end(),
                                 [last](std::size_t i) { return i == 0 || i >= last; }),
                  indices.end());
    if (indices.empty())
        return pieces;
    indices.insert(indices.begin(), 0);
    indices.push_back(last);
    for (std::size_t k = 0; k + 1 < indices.size(); ++k) {
        Geometries::GeoVectorT<Point> points;
        // The upper index is included, so neighbouring pieces share the cut vertex and stay
        // connected.
        for (std::size_t i = indices[k]; i <= indices[k + 1]; ++i)
            points.push_back(line->getPoint(static_cast<std::uint64_t>(i)));
        pieces.push_back(Geometries::GeometryFactory::createLineString(points));
    }
    return pieces;
}

// Copies origin i into result i, as far as both lists reach. A failed pair does not stop the
// others; it turns the return value false. With no pairs at all the result is true.
bool DataPointSplitArc::copyOrigins(const StoreList& origins, const StoreList& results, const char* subject)
{
    // A reason held now belongs to an earlier step.
    LastError::clear();
    bool copied = true;
    const std::size_t count = std::min(origins.size(), results.size());
    for (std::size_t i = 0; i < count; ++i) {
        if (origins[i] == nullptr || results[i] == nullptr
            || !DataStoreSetup::convertDataStore(origins[i], results[i])) {
            // setIfNone() keeps a more exact reason that the conversion may have left. Layers are
            // counted from 1 in the text.
            LastError::setIfNone(subject, "the copy of line layer " + std::to_string(i + 1)
                                              + " into its result layer failed");
            copied = false;
        }
    }
    return copied;
}

// Checks that results, line layers and a topology are there, each with its own reason on failure,
// and then lets TopologyArcBuilder write the arcs back as features.
bool DataPointSplitArc::writeArcs(TopologyOperatorFrame& frame, StoreList& results, bool restructEntity,
                                  std::optional<unsigned char> restructStyle, const char* subject)
{
    if (results.empty())
        return LastError::fail(subject, "no result store is set");
    // Nulls are left out so that positions in this list match the layer ids on the arcs.
    StoreList sources;
    for (DataStore* store : frame.getOriginDataStores())
        if (store != nullptr)
            sources.push_back(store);
    if (sources.empty())
        return LastError::fail(subject, "no line layer is set");
    Topology* topology = frame.getDataSpatialCheck()->getTopology();
    if (topology == nullptr || !frame.isBuilt())
        return LastError::fail(subject, "no topology was built");
    LastError::clear();
    TopologyArcBuilder builder;
    builder.setSourceLayers(sources);
    builder.setResultLayers(results);
    // With fewer results than sources, each result i is tied to source i explicitly: 3 sources and
    // 2 results give the pairs 0-0 and 1-1.
    if (results.size() < sources.size())
        for (std::size_t i = 0; i < results.size(); ++i)
            builder.addTopoInOutLayerID(static_cast<int>(i), static_cast<int>(i));
    builder.setTopology(topology);
    builder.setRestuctEntity(restructEntity);
    // Without a style the builder keeps its own default.
    if (restructStyle)
        builder.setRestuctStyle(*restructStyle);
    const bool written = builder.restructGeometry();
    // Taken over even when the write failed, so the caller's list is then whatever the builder
    // holds.
    results = builder.getResultLayers();
    if (!written)
        LastError::setIfNone(subject, "the result layers refused the pieces");
    return written;
}

bool DataPointSplitArc::exportResultData()
{
    if (m_pointStores.empty())
        return copyOrigins(m_frame.getOriginDataStores(), m_resultStores, "point split arcs");
    // Bit 0x1, set by default, turns off the rebuilding of whole entities, so the pieces stay
    // apart.
    return writeArcs(m_frame, m_resultStores, (m_processMode & 0x1) == 0, std::nullopt, "point split arcs");
}

// Drops the topology and all store lists and filters, while the process mode and the two distances
// keep their values for the next run.
void DataPointSplitArc::reset()
{
    m_frame.reset();
    m_pointStores.clear();
    m_restrictStores.clear();
    m_resultStores.clear();
    m_pointFilters.clear();
}

} // namespace OverlayOps
} // namespace Vel
