/*
 * Connects source points to the nearest line of a topology built from the reference layers,
 * inserts the connecting lines as new arcs and writes the resulting arcs out as features.
 * process() runs the whole path: build or import the topology, read points and optional polygons,
 * index the arcs, find an end for the points, insert, export. Polygons and a buffer width only
 * influence which line a point may reach. The extensions form a layer of their own, numbered one
 * past the last reference layer, and the export relies on that number. Data stores are held as
 * plain pointers and not destroyed here, while polygons are cloned and owned.
 */
#include <CartoOps/topology/DataPointExtendToLine.h>

#include "../common/SchemaText.h"

#include <CartoKernel/line/LineStringDistance.h>
#include <GeosBridge/GeometryPreparedAlgo.h>
#include <OverlayOps/DataSpatialCheck.h>
#include <RefineKernel/TopologyFilter/TopologyFilter.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/geom/GeometryUtil.h>
#include <Algorithm/geom/MinBox.h>
#include <Algorithm/index/RTree.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoUpdateInfo.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/Box.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineSegment.h>
#include <Geometries/LineString.h>
#include <Geometries/Polygon.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/Field.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreRead.h>
#include <StoreTools/DataStoreSchemaModify.h>
#include <StoreTools/DataStoreStream.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <new>
#include <set>
#include <unordered_map>

namespace Vel {
namespace CartoKernel {

using Algorithm::TopoArc;
using Algorithm::Topology;
using Geometries::Envelope;
using Geometries::Geometry;
using Geometries::LineString;
using Geometries::Point;
using GeosBridge::GeometryPreparedAlgo;
using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::LastError;

namespace {

// Self-intersections, arc intersections, redundant vertices, node fitting,
// duplicate arcs and pseudo nodes.
constexpr std::uint64_t kExtendTopoProcessType = 63;
// Segment intersection reported with its position on both segments.
constexpr unsigned char kExtendSegmentMode = 4;
constexpr double kExtendRebuildRatio = 0.2;
// Width of the text field that exportResultData adds when a result layer lacks the flag field; a
// field that is already there keeps its own definition.
constexpr int kExtendFlagWidth = 64;

// Lets a unique_ptr give a feature back through Feature::DestroyFeature, so that leaving the
// export loop early does not leak one.
struct ExtendFeatureDeleter {
    void operator()(Feature* feature) const { Feature::DestroyFeature(feature); }
};
typedef std::unique_ptr<Feature, ExtendFeatureDeleter> ExtendFeaturePtr;

// Owns one prepared geometry for the length of a scope, so that many intersection tests can run
// against the same shape. Copying is disabled because two copies would destroy the same handle.
struct ExtendPrepared {
    GeosBridge::PreparedGeometry* prepared = nullptr;
    explicit ExtendPrepared(const Geometry* geometry) : prepared(GeometryPreparedAlgo::create(geometry)) {}
    ~ExtendPrepared() { GeometryPreparedAlgo::destroy(prepared); }
    ExtendPrepared(const ExtendPrepared&) = delete;
    ExtendPrepared& operator=(const ExtendPrepared&) = delete;
    bool intersects(const Geometry* geometry) const
    {
        // A failed preparation or a missing geometry counts as no intersection, so the candidate
        // is simply passed over.
        return prepared != nullptr && geometry != nullptr && GeometryPreparedAlgo::preparedintersects(prepared, geometry);
    }
};

struct ExtendGeometryDeleter {
    void operator()(Geometry* geometry) const { Geometries::GeometryFactory::destoryGeometry(geometry); }
};
typedef std::unique_ptr<Geometry, ExtendGeometryDeleter> ExtendGeometryPtr;

// Puts the source point first, so the arc made from the line starts at the point and ends on the
// line it reached. The caller owns the result until it calls release().
ExtendGeometryPtr extendSegment(const Point& from, const Point& to)
{
    LineString* line = Geometries::GeometryFactory::createLineString();
    line->appendPoint(from);
    line->appendPoint(to);
    return ExtendGeometryPtr(line);
}

double extendDistance(const Point& a, const Point& b)
{
    return std::hypot(b.getX() - a.getX(), b.getY() - a.getY());
}

} // namespace

// Lookup data that process() fills before the first search and drops after the insertion.
// positions numbers the arcs in the topology's list order, polygons holds each polygon's bounding
// box under its index in m_polygons, and extent covers the arcs that have a line.
struct DataPointExtendToLine::SearchIndex {
    std::unordered_map<const TopoArc*, std::size_t> positions;
    Algorithm::RTree<std::size_t> polygons;
    Envelope extent;
};

// Shared by the outPutArc calls of one export. filter and written last over all layers, while
// result and the flag entries are set again for each layer that is written.
struct DataPointExtendToLine::ExportState {
    const RefineKernel::TopologyFilter* filter = nullptr;
    DataStore* result = nullptr;
    // Arcs already written, whatever the layer. An arc shared by several features goes out once,
    // with the attributes of the first feature that reaches it.
    std::set<const TopoArc*> written;
    // Negative while the result layer has no flag field, which makes outPutArc leave the attribute
    // alone.
    int flagKey = -1;
    StoreCore::DataType flagType = StoreCore::DataType_String;
};

void DataPointExtendToLine::CheckDeleter::operator()(OverlayOps::DataSpatialCheck* check) const
{
    OverlayOps::DataSpatialCheck::destroy(check);
}

void DataPointExtendToLine::GeometryDeleter::operator()(Geometry* geometry) const
{
    Geometries::GeometryFactory::destoryGeometry(geometry);
}

DataPointExtendToLine::DataPointExtendToLine() : m_check(OverlayOps::DataSpatialCheck::create()) {}

DataPointExtendToLine::~DataPointExtendToLine()
{
    reset();
}

DataPointExtendToLine* DataPointExtendToLine::create()
{
    // A failed allocation of the object comes back as null instead of an exception, so callers
    // have to test the result.
    return new (std::nothrow) DataPointExtendToLine();
}

// Takes the pointer by reference and clears it, so a second call with the same variable deletes
// null and does nothing.
void DataPointExtendToLine::destroy(DataPointExtendToLine*& op)
{
    delete op;
    op = nullptr;
}

void DataPointExtendToLine::addSrcPointDataStore(DataStore* store)
{
    if (store != nullptr)
        m_points.push_back(store);
}

void DataPointExtendToLine::addResLineDataStore(DataStore* store)
{
    // With several result layers the order counts, as the export pairs them with layers by
    // position. A null is dropped, so the stores added after it move up one place.
    if (store != nullptr)
        m_results.push_back(store);
}

void DataPointExtendToLine::addRestrictDataStore(DataStore* store)
{
    // The order of these calls gives each store its layer number, which the export uses again to
    // pair sources with results.
    if (store != nullptr)
        m_references.push_back(store);
}

void DataPointExtendToLine::addSrcPolygonDataStore(DataStore* store)
{
    if (store != nullptr)
        m_polygonLayers.push_back(store);
}

void DataPointExtendToLine::setFuzzyTolerance(double value)
{
    m_check->setFuzzyTolerance(value);
}

void DataPointExtendToLine::setIntersectionEpsilon(double value)
{
    m_check->setIntersectionEpsilon(value);
}

void DataPointExtendToLine::setRedundancyVertexTolerance(double value)
{
    m_check->setRedundancyVertexTolerance(value);
}

void DataPointExtendToLine::setImportTopoConnectionString(const char* text)
{
    m_check->setImportTopoConnectionString(text != nullptr ? text : "");
}

void DataPointExtendToLine::setExportTopoConnectionString(const char* text)
{
    m_check->setExportTopoConnectionString(text != nullptr ? text : "");
}

void DataPointExtendToLine::addNameFields(const char* name)
{
    // Null is turned into empty text first. The check receives the name either way, but only a
    // non-empty one is remembered in m_nameFields.
    const std::string text = name != nullptr ? name : "";
    m_check->addNameFields(text.c_str());
    if (!text.empty())
        m_nameFields.push_back(text);
}

// Works once: with a topology in place it returns at the top, so reference layers added later are
// not registered with the check.
void DataPointExtendToLine::buildTopology()
{
    if (m_topology != nullptr)
        return;
    OverlayOps::DataSpatialCheck& check = *m_check;
    for (DataStore* store : m_references)
        check.addOriginDataStore(store);
    check.setTopoProcessType(kExtendTopoProcessType);
    check.setMemeoryLinkFIDs(true);
    check.setLinkArcStyle(7);
    check.setDistinguishLayerIDOfNameID(false);
    check.setVoidNameIDNegativeOne(true);
    // An import that succeeds is enough, and building runs only when it returns false. If both
    // fail the error gets its context here, and m_topology still takes what the check holds, which
    // process() tests for null.
    if (!check.importTopology() && !check.buildTopology(nullptr, false))
        LastError::addContext("point extension topology build");
    m_topology = check.getTopology();
}

namespace {

// Every single part of the layers' features, block by block.
void extendEachPart(const DataPointExtendToLine::StoreList& layers, const std::function<void(const Geometry&)>& take)
{
    for (DataStore* store : layers) {
        StoreCore::StoreCoreVectorT<Feature*> features;
        StoreTools::DataStoreRead reader;
        reader.setDataStore(store);
        reader.resetReading(true);
        StoreCore::StoreCoreVectorT<int> fids;
        while (reader.getNextBlock(fids, features))
            for (Feature* feature : features) {
                // Geometries are handed on part by part, so a multipoint gives one call for each
                // of its points. Parts are only borrowed for the call: a callback that keeps one
                // has to copy it, as both importers do.
                Geometries::GeoVectorT<const Geometry*> parts;
                Algorithm::GeometryUtil::getSingleGeometry(feature != nullptr ? feature->GetGeometry() : nullptr, parts);
                for (const Geometry* part : parts)
                    if (part != nullptr)
                        take(*part);
            }
    }
}

} // namespace

// True only when this call read at least one point, which process() insists on. Parts of other
// types are passed over without an error.
bool DataPointExtendToLine::importPoints()
{
    bool read = false;
    extendEachPart(m_points, [this, &read](const Geometry& part) {
        if (const auto* point = dynamic_cast<const Point*>(&part)) {
            m_sourcePoints.push_back(*point);
            read = true;
        }
    });
    return read;
}

// Clones the polygons, since the parts do not outlive the read. process() ignores the answer
// because polygons are optional, and the order in m_polygons later decides which of several
// matching polygons is used.
bool DataPointExtendToLine::importPolygons()
{
    bool read = false;
    extendEachPart(m_polygonLayers, [this, &read](const Geometry& part) {
        if (part.getGeometryType() == Geometries::GeometryType_Polygon) {
            m_polygons.emplace_back(part.clone());
            read = true;
        }
    });
    return read;
}

// Judges by the box that MinBox returns, not by the polygon's outline. The first box side the
// segment meets, long sides before short ones, names the bit that must be set in mode. A missing
// polygon, an invalid box or a segment that meets no side passes.
bool DataPointExtendToLine::passesSideRule(const Point& from, const Point& to, const Geometry* polygon,
                                           unsigned char mode, double tolerance, double epsilon)
{
    if (polygon == nullptr)
        return true;
    const Geometries::Box box = Algorithm::MinBox(polygon);
    if (!box.isValid())
        return true;
    Point v[4];
    box.computeVertices(v);
    // If v[0]-v[1] is 10 long and v[1]-v[2] is 4, the pairs 0-1 and 2-3 are the long sides; with 4
    // and 10 it is 1-2 and 3-0.
    const bool firstPairLong = extendDistance(v[0], v[1]) > extendDistance(v[1], v[2]);
    const Geometries::LineSegment segment(from, to);
    // Long sides first; a square box takes the second pair as long.
    const int longSides[2][2] = {{0, 1}, {2, 3}};
    const int otherSides[2][2] = {{1, 2}, {3, 0}};
    const int(*longPair)[2] = firstPairLong ? longSides : otherSides;
    const int(*shortPair)[2] = firstPairLong ? otherSides : longSides;
    // A segment that meets both a long and a short side, for example at a corner, is settled here
    // by kLongSides alone, and the short sides are not tried.
    for (int i = 0; i < 2; ++i) {
        const Geometries::LineSegment side(v[longPair[i][0]], v[longPair[i][1]]);
        if (Algorithm::GeometryAlgorithm::isLineSementIntersect(segment, side, tolerance, epsilon, kExtendSegmentMode))
            return (mode & kLongSides) != 0;
    }
    for (int i = 0; i < 2; ++i) {
        const Geometries::LineSegment side(v[shortPair[i][0]], v[shortPair[i][1]]);
        if (Algorithm::GeometryAlgorithm::isLineSementIntersect(segment, side, tolerance, epsilon, kExtendSegmentMode))
            return (mode & kShortSides) != 0;
    }
    return true;
}

// Lets the distance search pick the closest line, then maps that line back to its arc. On false,
// nearest and on must not be used, as they may be unset or left from an earlier search.
bool DataPointExtendToLine::nearestOn(const Point& point, const std::vector<TopoArc*>& arcs, Point& nearest,
                                      const TopoArc*& on)
{
    Geometries::GeoVectorT<LineString*> lines;
    for (TopoArc* arc : arcs)
        if (arc != nullptr && arc->getLineString() != nullptr)
            lines.push_back(arc->getLineString());
    LineString* line = nullptr;
    if (lines.empty() || !LineStringDistance::cacNearestPoint(point, lines, nearest, line, false))
        return false;
    on = nullptr;
    // Lines are compared by address, so this finds the arc holding the very line object that the
    // search returned.
    for (TopoArc* arc : arcs)
        if (arc != nullptr && arc->getLineString() == line) {
            on = arc;
            break;
        }
    return on != nullptr;
}

// Searches square windows around the point instead of all arcs, and widens them until the nearest
// line is certain. excluded is skipped, which lets extendPoint ask for the runner-up. It needs
// m_index, so it can run only between the creation and the reset of the index in process().
bool DataPointExtendToLine::nearestInTopology(const Point& point, const TopoArc* excluded, Point& nearest,
                                              const TopoArc*& on) const
{
    const SearchIndex& index = *m_index;
    const Envelope& extent = index.extent;
    // Beyond this half-width the window holds every arc.
    const double reach = std::max({std::fabs(point.getX() - extent.getMinX()), std::fabs(point.getX() - extent.getMaxX()),
                                   std::fabs(point.getY() - extent.getMinY()), std::fabs(point.getY() - extent.getMaxY())});
    const double arcs = static_cast<double>(std::max<std::size_t>(1, m_topology->getTopoArcsSize()));
    // The start is the longer extent side over the root of the arc count: an extent from (0, 0) to
    // (100, 50) with 400 arcs gives 100 / 20 = 5. For a point at (10, 10) reach is 90, so windows
    // that stay empty go 5, 10, 20, 40, 80, 90. The 1e-9 keeps the start above zero, because
    // doubling zero would never widen the window.
    double half = std::max({extent.getWidth(), extent.getHeight(), 1e-9}) / std::sqrt(arcs);
    // Each pass widens the window (doubling, or to the distance found),
    // and a window past the reach is the last.
    for (;;) {
        const Envelope window(point.getX() - half, point.getY() - half, point.getX() + half, point.getY() + half);
        std::vector<TopoArc*> found;
        m_topology->searchTopoArcs(window, found);
        // In the topology's list order, each position looked up once.
        std::vector<std::pair<std::size_t, TopoArc*>> keyed;
        keyed.reserve(found.size());
        // at() throws for an arc that is not indexed, so the index has to match the topology being
        // searched. Sorting by position keeps the result independent of the order in which the
        // window search returned the arcs.
        for (TopoArc* arc : found)
            if (arc != excluded)
                keyed.emplace_back(index.positions.at(arc), arc);
        std::sort(keyed.begin(), keyed.end());
        found.clear();
        for (const auto& entry : keyed)
            found.push_back(entry.second);
        if (!found.empty() && nearestOn(point, found, nearest, on)) {
            const double distance = extendDistance(point, nearest);
            // No nearer line can lie outside a window that holds the circle
            // of that distance.
            if (distance <= half || half >= reach)
                return true;
            half = distance;
            continue;
        }
        if (half >= reach)
            return false;
        // The cap at reach makes the last window cover the whole extent, so a search that stays
        // empty ends there with false.
        half = std::min(half * 2.0, reach);
    }
}

// Chooses the end for one source point; false leaves the point without an extension. With a
// positive buffer width only lines that meet the square around the point count, otherwise the
// whole topology is searched. When polygons are in use one must be found, and if the side rule
// rejects the nearest line, the second nearest is taken without applying the rule again.
bool DataPointExtendToLine::extendPoint(const Point& point, const std::vector<TopoArc*>& listed, Point& end) const
{
    const double tolerance = m_topology->getFuzzyTolerance();
    const double epsilon = m_topology->getIntersectionEpsilon();
    const bool usePolygons = !m_polygons.empty() && m_processMode != 0;
    const SearchIndex& index = *m_index;
    const TopoArc* on = nullptr;
    if (m_bufferWidth > 0.0) {
        // The square reaches m_bufferWidth along each axis, so its corners lie farther out: with a
        // width of 10, a line touching just a corner is still accepted at a distance of about
        // 14.14.
        const Envelope square(point.getX() - m_bufferWidth, point.getY() - m_bufferWidth,
                              point.getX() + m_bufferWidth, point.getY() + m_bufferWidth);
        ExtendGeometryPtr squareGeometry(square.toPolygon());
        ExtendPrepared preparedSquare(squareGeometry.get());
        std::vector<TopoArc*> lines;
        for (TopoArc* arc : listed)
            if (square.intersect(arc->getEnvelope()) && preparedSquare.intersects(arc->getLineString()))
                lines.push_back(arc);
        if (lines.empty() || !nearestOn(point, lines, end, on))
            return false;
        if (!usePolygons)
            return true;
        const double corner[2] = {point.getX(), point.getY()};
        // The search rectangle is shrunk to the point, so the candidates are polygons whose
        // bounding box holds it. The test below asks whether the square meets the polygon, which
        // can be true with the point outside the outline. Sorting makes the lowest index win,
        // whatever order the tree returns.
        std::vector<std::size_t> candidates = const_cast<SearchIndex&>(index).polygons.searchRect(corner, corner);
        std::sort(candidates.begin(), candidates.end());
        const Geometry* polygon = nullptr;
        for (std::size_t candidate : candidates)
            if (preparedSquare.intersects(m_polygons[candidate].get())) {
                polygon = m_polygons[candidate].get();
                break;
            }
        if (polygon == nullptr)
            return false;
        if (passesSideRule(point, end, polygon, m_processMode, tolerance, epsilon))
            return true;
        // Taking out the rejected arc makes the next call return the runner-up. If the square held
        // no other line, the point gets no extension.
        lines.erase(std::remove(lines.begin(), lines.end(), on), lines.end());
        return !lines.empty() && nearestOn(point, lines, end, on);
    }
    if (!nearestInTopology(point, nullptr, end, on))
        return false;
    if (!usePolygons)
        return true;
    ExtendGeometryPtr extension = extendSegment(point, end);
    const Envelope envelope = extension->getEnvelope();
    const double low[2] = {envelope.getMinX(), envelope.getMinY()};
    const double high[2] = {envelope.getMaxX(), envelope.getMaxY()};
    // Without a buffer the candidates come from the bounding box of the extension itself, and the
    // first polygon by index that the extension meets is the one the side rule looks at.
    std::vector<std::size_t> candidates = const_cast<SearchIndex&>(index).polygons.searchRect(low, high);
    std::sort(candidates.begin(), candidates.end());
    ExtendPrepared preparedExtension(extension.get());
    const Geometry* polygon = nullptr;
    for (std::size_t candidate : candidates)
        if (preparedExtension.intersects(m_polygons[candidate].get())) {
            polygon = m_polygons[candidate].get();
            break;
        }
    if (polygon == nullptr)
        return false;
    if (passesSideRule(point, end, polygon, m_processMode, tolerance, epsilon))
        return true;
    // The rejected arc is passed by value as excluded, so the search can write the new arc into on
    // without changing what it skips.
    return nearestInTopology(point, on, end, on);
}

// Fails without a topology or without points. A point that finds no line is skipped silently, and
// if none finds one, the export still runs on the unchanged topology.
bool DataPointExtendToLine::process()
{
    buildTopology();
    if (m_topology == nullptr)
        return LastError::fail("point extension", "no topology has been built");
    if (!importPoints())
        return LastError::fail("point extension", "no point was read");
    importPolygons();
    m_index = std::make_unique<SearchIndex>();
    std::vector<TopoArc*> listed;
    for (TopoArc* arc : m_topology->getTopoArcs())
        if (arc != nullptr && arc->getLineString() != nullptr) {
            // The size is read before the insertion, so the first arc gets 0. listed receives the
            // arcs in the same order, which keeps both search paths in the topology's order.
            m_index->positions.emplace(arc, m_index->positions.size());
            m_index->extent.expandToInclude(arc->getEnvelope());
            listed.push_back(arc);
        }
    for (std::size_t i = 0; i < m_polygons.size(); ++i) {
        const Envelope envelope = m_polygons[i]->getEnvelope();
        const double low[2] = {envelope.getMinX(), envelope.getMinY()};
        const double high[2] = {envelope.getMaxX(), envelope.getMaxY()};
        m_index->polygons.insertRect(low, high, i);
    }
    Algorithm::AlgorithmVectorT<TopoArc*> extensions;
    if (!listed.empty()) {
        // The points all search the topology as it was before any insertion. New arcs are
        // collected and inserted together after the loop, so a point can't attach to another
        // point's extension and the index stays in step with the arcs.
        for (const Point& point : m_sourcePoints) {
            Point end;
            if (!extendPoint(point, listed, end))
                continue;
            ExtendGeometryPtr line = extendSegment(point, end);
            // The arc takes over the line, so release() comes only after success; if no arc is
            // made, the unique_ptr still frees the line.
            TopoArc* arc = TopoArc::createArc(static_cast<LineString*>(line.get()), true);
            if (arc == nullptr)
                continue;
            (void)line.release();
            // With two reference layers, 0 and 1, the extensions get layer 2. The ID counts arcs
            // made, so a skipped point leaves no gap, and the export finds an extension again by
            // this pair of numbers.
            arc->setLayerID(static_cast<int>(m_references.size()));
            arc->setID(static_cast<int>(extensions.size()));
            extensions.push_back(arc);
        }
    }
    m_extensionCount = extensions.size();
    if (!extensions.empty()) {
        Algorithm::TopoUpdateInfo info = m_topology->updateInsertArc(extensions, false, kExtendRebuildRatio);
        m_topology->updateArcPostProcess(info);
    }
    // The index describes the arcs before the insertion, so it must not serve any search after it.
    m_index.reset();
    return exportResultData();
}

// Writes one copy of the feature for each of its arcs that has a line and has not been written
// yet, so a line split at crossings becomes several features. The copies are owned by out until
// the caller's flush destroys them.
void DataPointExtendToLine::outPutArc(const Feature& feature, int layerId, int extensionLayerId, ExportState& state,
                                      StoreCore::StoreCoreVectorT<Feature*>& out)
{
    RefineKernel::TopologyFilter::TopoArcVector arcs;
    state.filter->searchTopoArcs(feature.FID(), layerId, arcs);
    for (const TopoArc* arc : arcs) {
        if (arc == nullptr || arc->getLineString() == nullptr || !state.written.insert(arc).second)
            continue;
        Feature* copy = feature.Clone();
        copy->SetFeatureSchema(state.result->GetFeatureSchema());
        // Several copies can stem from one feature, so none of them may keep its FID.
        copy->SetFID(-1);
        copy->SetGeometry(arc->getLineString()->clone(), true);
        // Only extensions carry the flag. The text is converted to the field's own type, which
        // matters when the result layer already had a flag field that is not text.
        if (layerId == extensionLayerId && state.flagKey >= 0)
            copy->ChangeAttribute(state.flagKey,
                                  StoreTools::DataStoreStream::getVariantValue(state.flagType, m_flagValue.c_str()));
        out.push_back(copy);
    }
}

// Walks the reference layers and then the extension layer as the last round. A layer without a
// result store is skipped, and a failure is remembered in written while the remaining layers are
// still processed.
bool DataPointExtendToLine::exportResultData()
{
    if (m_topology == nullptr)
        return LastError::fail("point extension export", "no topology has been built");
    RefineKernel::TopologyFilter filter;
    filter.setTopology(m_topology);
    filter.setIdentityWithNameID(false);
    filter.buildEntityArcInfo();
    const int extensionLayer = static_cast<int>(m_references.size());
    ExportState state;
    state.filter = &filter;
    bool written = true;
    for (int layer = 0; layer <= extensionLayer; ++layer) {
        DataStore* result = nullptr;
        // A single result layer receives everything. With several, the layer number picks the
        // store: two references with three results put the extensions in the third, while two
        // references with two results write no extensions.
        if (m_results.size() == 1)
            result = m_results[0];
        else if (static_cast<std::size_t>(layer) < m_results.size())
            result = m_results[static_cast<std::size_t>(layer)];
        if (result == nullptr || m_references.empty())
            continue;
        // The extension layer has no source of its own, so the index is capped: with two
        // references, layer 2 falls back to m_references[1].
        DataStore* source = m_references[std::min<std::size_t>(static_cast<std::size_t>(layer), m_references.size() - 1)];
        state.result = result;
        state.flagKey = -1;
        state.flagType = StoreCore::DataType_String;
        if (!m_flagField.empty()) {
            // The name is converted to the encoding of this layer's schema, so that the lookup and
            // a newly created field use the same bytes.
            const std::string name = toSchemaText(m_flagField, result->GetFeatureSchema()->GetStringEncoding());
            state.flagKey = result->GetFeatureSchema()->GetFieldIndex(name.c_str());
            if (state.flagKey < 0) {
                StoreCore::Field* field =
                    StoreCore::Field::CreateField(name.c_str(), name.c_str(), StoreCore::DataType_String, kExtendFlagWidth, 0, "");
                DataStore* before = result;
                StoreTools::DataStoreSchemaModify::dataInsertField(result, field);
                StoreCore::Field::DestroyField(field);
                // A shapefile is opened again after its table is rewritten:
                // the new handle is the result layer from here on.
                if (result != before)
                    std::replace(m_results.begin(), m_results.end(), before, result);
                state.result = result;
                // The index is known only after the insertion, so it is looked up again. flagType
                // can stay at string, the type the new field was created with.
                state.flagKey = result->GetFeatureSchema()->GetFieldIndex(name.c_str());
            } else if (const StoreCore::Field* field =
                           result->GetFeatureSchema()->GetField(static_cast<std::uint64_t>(state.flagKey))) {
                state.flagType = field->Datatype();
            }
        }
        const RefineKernel::TopologyFilter::IntVector entities = filter.getLayerArcIDs(layer);
        StoreCore::StoreCoreVectorT<Feature*> out;
        // Inserts what has gathered and then destroys the copies whether or not the store accepted
        // them, so out is empty for the next block.
        const auto flush = [&]() {
            if (!out.empty() && !result->InsertFeature(out))
                written = LastError::fail("point extension result layer " + std::to_string(layer),
                                          "refused the written lines");
            for (Feature* feature : out)
                Feature::DestroyFeature(feature);
            out.clear();
        };
        if (layer < extensionLayer) {
            StoreCore::StoreCoreVectorT<int> ids;
            for (int id : entities)
                ids.push_back(id);
            StoreCore::StoreCoreVectorT<Feature*> features;
            StoreTools::DataStoreRead reader;
            reader.setDataStore(source);
            reader.setFilterSelection(ids);
            reader.resetReading(true);
            StoreCore::StoreCoreVectorT<int> fids;
            while (reader.getNextBlock(fids, features)) {
                for (Feature* feature : features)
                    if (feature != nullptr)
                        outPutArc(*feature, layer, extensionLayer, state, out);
                flush();
            }
        } else if (!entities.empty()) {
            source->ResetReading();
            // An extension has no source feature, so the first feature of the last reference layer
            // lends its attributes. Reading is reset before and after to leave the store at its
            // start.
            ExtendFeaturePtr first(source->GetNextFeature());
            source->ResetReading();
            if (first == nullptr) {
                written = LastError::fail("point extension", "the last reference layer has no feature to copy the "
                                                             "extensions' attributes from");
                continue;
            }
            ExtendFeaturePtr model(first->Clone());
            // The set drops repeated IDs. Giving the model an extension's ID makes outPutArc look
            // up the arcs of that extension.
            for (int id : std::set<int>(entities.begin(), entities.end())) {
                model->SetFID(id);
                outPutArc(*model, layer, extensionLayer, state, out);
            }
            flush();
        }
        result->ResetReading();
    }
    return written;
}

// Forgets the inputs and everything derived from them. The topology pointer came from the check,
// so it is cleared and not deleted. Buffer width, process mode and the flag field and value are
// left as they were.
void DataPointExtendToLine::reset()
{
    m_points.clear();
    m_results.clear();
    m_references.clear();
    m_polygonLayers.clear();
    if (m_check != nullptr)
        m_check->reset(false);
    m_topology = nullptr;
    m_nameFields.clear();
    m_sourcePoints.clear();
    m_polygons.clear();
    m_index.reset();
}

} // namespace CartoKernel
} // namespace Vel
