/*
 * Fills an output layer with cells, either plain rectangles over the extent of the source layers
 * or outlines that give way to small polygons lying across them. process() chooses by the bits of
 * m_processMode: 4 generates rectangles and ends there, while 1 and 2 gather outlines and the
 * building pieces cut off near them, from a computed grid or from the clip layer. amend() turns
 * both lists into topology faces and removes arcs until the pieces have joined a cell. Both routes
 * end in outputResult(), which hands the polygons over to features. The grid store, and either a
 * clip store or both grid numbers, must be set before process() is called.
 */
#include <OverlayOps/cut/DataStoreTrimGrid.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/geom/GeometryUtil.h>
#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/PolygonCovertTopoArc.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoUpdateInfo.h>
#include <Algorithm/topology/Topology.h>
#include <CartoKernel/repair/GeometryUtilBufferNormalize.h>
#include <GeosBridge/GeometryAlgo.h>
#include <GeosBridge/GeometryPreparedAlgo.h>
#include <Geometries/Geometry.h>
#include <Geometries/GeometryCollection.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiLineString.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreFilter.h>
#include <StoreTools/DataStoreSetup.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <new>
#include <set>
#include <string>

namespace Vel {
namespace OverlayOps {

using Algorithm::NetPolygon;
using Algorithm::TopoArc;
using Geometries::Envelope;
using Geometries::Geometry;
using Geometries::GeometryFactory;
using Geometries::GeoVectorT;
using Geometries::LineString;
using Geometries::Point;
using Geometries::Polygon;
using GeosBridge::GeometryPreparedAlgo;
using GeosBridge::PreparedGeometry;
using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::LastError;
using StoreCore::StoreCoreVectorT;

namespace {

constexpr const char* kTrimGridSubject = "grid trimming";
// Kept as a double because the cell counts are multiplied as doubles before they are compared with
// it.
constexpr double kTrimGridMaxCells = 1e7;
constexpr std::uint64_t kTrimGridCopyBlock = 2048;

void trimGridDestroyTopology(Algorithm::Topology* topology) { Algorithm::Topology::destroyTopology(topology); }

void trimGridRelease(DataStoreTrimGrid::GeometryList& list)
{
    for (Geometry* geometry : list)
        GeometryFactory::destoryGeometry(geometry);
    list.clear();
}

// Holds a prepared geometry for the length of a scope. A null geometry leaves prepared null, so
// users test it before a query. Copying is disabled because two holders would destroy the same
// object.
struct TrimGridPrepared {
    PreparedGeometry* prepared = nullptr;
    explicit TrimGridPrepared(const Geometry* geometry)
        : prepared(geometry != nullptr ? GeometryPreparedAlgo::create(geometry) : nullptr)
    {
    }
    ~TrimGridPrepared() { GeometryPreparedAlgo::destroy(prepared); }
    TrimGridPrepared(const TrimGridPrepared&) = delete;
    TrimGridPrepared& operator=(const TrimGridPrepared&) = delete;
};

Polygon* trimGridCell(double x0, double y0, double x1, double y1)
{
    return Envelope(x0, y0, x1, y1).toPolygon();
}

// The polygon parts of a geometry, copied.
void trimGridPolygonParts(const Geometry* geometry, DataStoreTrimGrid::GeometryList& out)
{
    if (geometry == nullptr)
        return;
    GeoVectorT<const Geometry*> parts;
    Algorithm::GeometryUtil::getSingleGeometry(geometry, parts);
    for (const Geometry* part : parts)
        if (part != nullptr && part->getGeometryType() == Geometries::GeometryType_Polygon)
            out.push_back(part->clone());
}

// A polygon whose exterior ring is a copy of the closed line.
Polygon* trimGridPolygonOfLine(const Geometry* line)
{
    const LineString* ring = dynamic_cast<const LineString*>(line);
    // A closed ring repeats its first point at the end, so a triangle, the smallest ring, already
    // has 4 points.
    if (ring == nullptr || ring->getPointsCount() < 4)
        return nullptr;
    GeoVectorT<Point> points;
    for (std::uint64_t i = 0; i < ring->getPointsCount(); ++i)
        points.push_back(ring->getPoint(i));
    return GeometryFactory::createPolygon(GeometryFactory::createLinearRing(points), true);
}

// The layer ids an arc carries: its own and those of its common features;
// and the feature ids it carries on a layer.
std::set<int> trimGridLayers(const TopoArc* arc)
{
    std::set<int> layers{arc->getLayerID()};
    // The common ids are read as a flat list of pairs, layer first and feature id second: 0, 5, 1,
    // 2 means feature 5 on layer 0 and feature 2 on layer 1. The bound i + 1 keeps an unpaired
    // last entry from being read past the end.
    const auto& common = arc->getCommonFIDs();
    for (std::size_t i = 0; i + 1 < common.size(); i += 2)
        layers.insert(common[i]);
    return layers;
}

void trimGridIdsOnLayer(const TopoArc* arc, int layer, std::set<int>& ids)
{
    if (arc->getLayerID() == layer)
        ids.insert(arc->getID());
    const auto& common = arc->getCommonFIDs();
    for (std::size_t i = 0; i + 1 < common.size(); i += 2)
        if (common[i] == layer)
            ids.insert(common[i + 1]);
}

// Counts the different pieces whose outlines bound a face. Pieces are on layer 1 in
// buildTopology(), and the set makes a piece that contributes several arcs count once.
std::size_t trimGridPieceCount(const NetPolygon* polygon)
{
    std::set<int> ids;
    for (const TopoArc* arc : polygon->getTopoArcs())
        if (arc != nullptr)
            trimGridIdsOnLayer(arc, 1, ids);
    return ids.size();
}

// Removes the marked arcs in one batch, which merges the faces on their two sides, and empties the
// list for the next pass. The same arc can be marked from both of its faces, so duplicates are
// dropped first.
void trimGridRemove(Algorithm::Topology& topology, std::vector<TopoArc*>& marked)
{
    if (marked.empty())
        return;
    // Sorting by serial brings repeated entries of one arc together for std::unique, and gives a
    // removal order that does not depend on where the arcs lie in memory.
    std::sort(marked.begin(), marked.end(),
              [](const TopoArc* a, const TopoArc* b) { return a->getSerial() < b->getSerial(); });
    marked.erase(std::unique(marked.begin(), marked.end()), marked.end());
    Algorithm::AlgorithmVectorT<TopoArc*> arcs;
    for (TopoArc* arc : marked)
        arcs.push_back(arc);
    Algorithm::TopoUpdateInfo info = topology.updateRemoveArc(arcs, true);
    topology.updateArcPostProcess(info);
    marked.clear();
}

} // namespace

// A new object is set to grid trimming with the extent divided by grid numbers (both modes 1), but
// the numbers are 0 and the buffer is 0. Without a buffer no pieces are collected, so the outlines
// stay where they are.
DataStoreTrimGrid::DataStoreTrimGrid()
    : m_clipStore(nullptr)
    , m_gridStore(nullptr)
    , m_gridNumberX(0)
    , m_gridNumberY(0)
    , m_gridSizeX(0.0)
    , m_gridSizeY(0.0)
    , m_gridOriginX(0.0)
    , m_gridOriginY(0.0)
    , m_amendBuffer(0.0)
    , m_processMode(1)
    , m_gridMode(1)
    , m_topology(nullptr, trimGridDestroyTopology)
    , m_fuzzyTolerance(0.0)
    , m_intersectionEpsilon(1e-10)
    , m_redundancyVertexTolerance(0.0)
    , m_tesselationMode(true)
    , m_bufferZone(nullptr)
{
}

DataStoreTrimGrid::~DataStoreTrimGrid() { reset(); }

DataStoreTrimGrid* DataStoreTrimGrid::create() { return new (std::nothrow) DataStoreTrimGrid(); }

void DataStoreTrimGrid::destroy(DataStoreTrimGrid*& grid)
{
    delete grid;
    grid = nullptr;
}

void DataStoreTrimGrid::setSourceDataStore(const StoreList& stores)
{
    m_sourceStores.clear();
    for (DataStore* store : stores)
        addSourceDataStore(store);
}

// Nulls are dropped on entry, so the loops over the source stores use each pointer without a test.
// A store added twice is harmless to the result, as it only contributes the same extent again.
void DataStoreTrimGrid::addSourceDataStore(DataStore* store)
{
    if (store != nullptr)
        m_sourceStores.push_back(store);
}

// Unlike the source stores, a small store is accepted once only: a second entry would make
// beginTrim() cut the same buildings again and collect their pieces twice.
void DataStoreTrimGrid::addSmallDataStore(DataStore* store)
{
    if (store != nullptr && std::find(m_smallStores.begin(), m_smallStores.end(), store) == m_smallStores.end())
        m_smallStores.push_back(store);
}

// Forgets the inputs and the working geometry, but keeps the grid numbers, sizes, modes and
// tolerances, which stay in force for the next run.
void DataStoreTrimGrid::reset()
{
    m_sourceStores.clear();
    m_smallStores.clear();
    m_filterSelections.clear();
    m_clipStore = nullptr;
    m_gridStore = nullptr;
    if (m_topology)
        m_topology->clear(false);
    GeometryPreparedAlgo::destroy(m_bufferZone);
}

bool DataStoreTrimGrid::process()
{
    if (m_gridStore == nullptr)
        return LastError::fail(kTrimGridSubject, "no grid layer is set");
    if (m_clipStore == nullptr && (m_gridNumberX == 0 || m_gridNumberY == 0))
        return LastError::fail(kTrimGridSubject, "neither a clip layer nor both grid numbers are set");
    if (m_filterSelections.refused())
        return LastError::fail(kTrimGridSubject, m_filterSelections.refusal());
    // Generation excludes the other two steps: with this bit set, bits 1 and 2 are not looked at.
    if ((m_processMode & 0x4) != 0)
        return generateGridGeos();

    GeometryList lines;
    GeometryList pieces;
    bool laidOut = true;
    if ((m_processMode & 0x1) != 0)
        laidOut = cacGridInBufferGeos(lines, pieces);
    if (laidOut && (m_processMode & 0x2) != 0)
        laidOut = cacClipBoundaryInBufferGeos(lines, pieces);
    // Both lists own their geometries, and a failed step may already have added some, so they are
    // released here before leaving.
    if (!laidOut) {
        trimGridRelease(lines);
        trimGridRelease(pieces);
        return false;
    }
    GeometryList result;
    amend(lines, pieces, result);
    trimGridRelease(lines);
    trimGridRelease(pieces);
    return outputResult(result);
}

bool DataStoreTrimGrid::sourceExtent(Envelope& extent) const
{
    bool any = false;
    for (DataStore* store : m_sourceStores) {
        // A store that has not worked out its extent yet is asked to.
        Envelope e = store->GetExtent(false);
        if (!e.isValid())
            e = store->GetExtent(true);
        // An extent shrunk to one point is ambiguous: it may belong to a layer with a single point
        // or to an empty layer. The feature count decides, and an empty layer is left out so that
        // its placeholder position does not stretch the grid.
        const bool single = e.getMinX() == e.getMaxX() && e.getMinY() == e.getMaxY();
        if (!e.isValid() || (single && store->GetFeatureCount(true) == 0))
            continue;
        if (!any)
            extent = e;
        else
            extent.expandToInclude(e);
        any = true;
    }
    return any;
}

// Builds the rectangles from m_gridMode. Bit 1 divides the source extent by the grid numbers;
// otherwise the cell size is given, and the grid starts at the extent's lower left corner with bit
// 2 or at the set origin without it. The counts stay doubles, since a tiny cell size can give more
// cells than an int holds.
bool DataStoreTrimGrid::generateGridGeos()
{
    Envelope extent;
    if (!sourceExtent(extent))
        return LastError::fail(kTrimGridSubject, "the source layers have no valid extent");
    double x0 = m_gridOriginX;
    double y0 = m_gridOriginY;
    double w = m_gridSizeX;
    double h = m_gridSizeY;
    double nx = 0;
    double ny = 0;
    if ((m_gridMode & 0x1) != 0) {
        if (m_gridNumberX <= 0 || m_gridNumberY <= 0)
            return LastError::fail(kTrimGridSubject, "grid mode 1 needs two positive grid numbers");
        x0 = extent.getMinX();
        y0 = extent.getMinY();
        w = std::fabs((extent.getMaxX() - extent.getMinX()) / m_gridNumberX);
        h = std::fabs((extent.getMaxY() - extent.getMinY()) / m_gridNumberY);
        nx = m_gridNumberX;
        ny = m_gridNumberY;
    } else {
        // Written as !(w > 0) so that a NaN is refused as well; w <= 0 would let it through to the
        // divisions below.
        if (!(w > 0) || !(h > 0) || !std::isfinite(w) || !std::isfinite(h))
            return LastError::fail(kTrimGridSubject, "the grid size must be positive (width and height)");
        if ((m_gridMode & 0x2) != 0) {
            x0 = extent.getMinX();
            y0 = extent.getMinY();
        }
        // Rounded up, so the last row or column may reach past the extent: a width of 95 with
        // cells of 10 gives 10 columns.
        nx = std::ceil((extent.getMaxX() - x0) / w);
        ny = std::ceil((extent.getMaxY() - y0) / h);
        if ((m_gridMode & 0x2) == 0 && (m_gridMode & 0x8) != 0) {
            // Walks the grid lines up from the origin until one passes the extent's minimum, then
            // starts one cell below that line. With origin 0, height 10 and an extent from 25 to
            // 60, the line at 30 is the first above 25 (k = 4), so y0 becomes 20 and the row
            // count, first 6, is worked out again as 4.
            for (double k = 1; k <= ny; ++k)
                if (y0 + (k - 1) * h > extent.getMinY()) {
                    y0 = y0 + (k - 2) * h;
                    break;
                }
            for (double k = 1; k <= nx; ++k)
                if (x0 + (k - 1) * w > extent.getMinX()) {
                    x0 = x0 + (k - 2) * w;
                    break;
                }
            nx = std::ceil((extent.getMaxX() - x0) / w);
            ny = std::ceil((extent.getMaxY() - y0) / h);
        }
    }
    // Both counts are tested for being positive first, because two negative ones would have a
    // positive product. A count of zero or less passes this check and simply yields no cells.
    if (nx > 0 && ny > 0 && nx * ny > kTrimGridMaxCells)
        return LastError::fail(kTrimGridSubject,
            "the grid would hold " + std::to_string(static_cast<long long>(nx * ny))
                + " cells, more than 10000000: give a larger grid size or fewer grid numbers");
    GeometryList cells;
    // Rows run upwards and each row from left to right. The edges are computed from the index and
    // not by adding up w and h, so the right edge of one cell and the left edge of the next come
    // from the same expression and no rounding error builds up along a row.
    for (double j = 0; j < ny; ++j)
        for (double k = 0; k < nx; ++k)
            cells.push_back(trimGridCell(x0 + k * w, y0 + j * h, x0 + (k + 1) * w, y0 + (j + 1) * h));
    return outputResult(cells);
}

// Lays the grid over the source extent, puts each cell's outline into lines and lets beginTrim()
// add the building pieces that lie close to it. The caller owns both lists, also after a failure.
bool DataStoreTrimGrid::cacGridInBufferGeos(GeometryList& lines, GeometryList& pieces)
{
    Envelope extent;
    if (!sourceExtent(extent))
        return LastError::fail(kTrimGridSubject, "the source layers have no valid extent to lay the grid over");
    if (m_gridNumberX <= 0 || m_gridNumberY <= 0)
        return LastError::fail(kTrimGridSubject, "grid trimming needs two positive grid numbers");
    // The cast comes before the multiplication: 100000 by 100000 cells would overflow an int, but
    // is 1e10 as a double and is refused.
    if (static_cast<double>(m_gridNumberX) * m_gridNumberY > kTrimGridMaxCells)
        return LastError::fail(kTrimGridSubject, "the grid would hold more than 10000000 cells");
    extent.expandBy(m_amendBuffer);
    // The cell size comes from the extent after the amend buffer has widened it, so the cells
    // cover the margin too: 110 wide after widening with 10 columns gives cells 11 wide.
    const double w = std::fabs(extent.getWidth() / m_gridNumberX);
    const double h = std::fabs(extent.getHeight() / m_gridNumberY);
    const double x0 = extent.getMinX();
    const double y0 = extent.getMinY();
    std::unique_ptr<CartoKernel::GeometryUtilBufferNormalize, void (*)(CartoKernel::GeometryUtilBufferNormalize*)>
        normalizer(CartoKernel::GeometryUtilBufferNormalize::create(),
            [](CartoKernel::GeometryUtilBufferNormalize* p) { CartoKernel::GeometryUtilBufferNormalize::destroy(p); });
    normalizer->setFuzzyTolerance(m_fuzzyTolerance);
    normalizer->setIntersectionEpsilon(m_intersectionEpsilon);
    normalizer->setRedundancyVertexTolerance(m_redundancyVertexTolerance);
    GeometryList buffers;
    bool read = true;
    for (int j = 0; j < m_gridNumberY && read; ++j) {
        for (int k = 0; k < m_gridNumberX && read; ++k) {
            std::unique_ptr<Polygon, void (*)(Polygon*)> cell(
                trimGridCell(x0 + k * w, y0 + j * h, x0 + (k + 1) * w, y0 + (j + 1) * h),
                [](Polygon* p) { Geometry* g = p; GeometryFactory::destoryGeometry(g); });
            const Geometry* ring = cell->getExteriorRing();
            // The buffer is taken around the ring and not around the cell, so it is a band along
            // the outline that leaves the middle of a large cell free.
            Geometry* buffer = m_amendBuffer > 0 ? normalizer->getBuffer(ring, m_amendBuffer) : nullptr;
            if (buffer != nullptr) {
                buffers.push_back(buffer);
                read = beginTrim(cell.get(), buffer, pieces);
            }
            // The ring belongs to the cell, which is destroyed at the end of this pass, so lines
            // gets a copy.
            lines.push_back(ring->clone());
        }
    }
    // Called even when reading failed, because it takes over the buffers collected so far;
    // skipping it would leak them.
    setBufferZone(buffers);
    return read;
}

bool DataStoreTrimGrid::cacClipBoundaryInBufferGeos(GeometryList& lines, GeometryList& pieces)
{
    // Having no clip layer is no error: this step then adds nothing and leaves the lists as they
    // are.
    if (m_clipStore == nullptr)
        return true;
    std::unique_ptr<CartoKernel::GeometryUtilBufferNormalize, void (*)(CartoKernel::GeometryUtilBufferNormalize*)>
        normalizer(CartoKernel::GeometryUtilBufferNormalize::create(),
            [](CartoKernel::GeometryUtilBufferNormalize* p) { CartoKernel::GeometryUtilBufferNormalize::destroy(p); });
    normalizer->setFuzzyTolerance(m_fuzzyTolerance);
    normalizer->setIntersectionEpsilon(m_intersectionEpsilon);
    normalizer->setRedundancyVertexTolerance(m_redundancyVertexTolerance);
    GeometryList buffers;
    // Remembers a failed trim apart from the result of the read. Once it is false, beginTrim() is
    // not called again, though the outlines of the current feature are still added before the
    // callback returns false.
    bool trimmed = true;
    const bool read = readBlocks(m_clipStore, nullptr, [&](int, Feature& feature) {
        GeoVectorT<Geometry*> polygons;
        Algorithm::GeometryUtil::getPureGeometry(feature.GetGeometry(), Geometries::GeometryType_Polygon, polygons);
        for (const Geometry* part : polygons) {
            GeoVectorT<const LineString*> rings;
            Algorithm::GeometryUtil::getLineString(part, rings);
            if (rings.empty())
                continue;
            Geometry* buffer = nullptr;
            if (m_amendBuffer > 0) {
                if (rings.size() == 1) {
                    buffer = normalizer->getBuffer(rings[0], m_amendBuffer);
                } else {
                    // A polygon with holes gets one buffer around all of its rings, so a building
                    // beside a hole is treated like one beside the outer edge. The rings are
                    // cloned because the collection owns its members and is destroyed right after
                    // the buffer is made.
                    Geometries::MultiLineString* all = GeometryFactory::createMultiLineString();
                    for (const LineString* ring : rings)
                        all->addLineString(static_cast<LineString*>(ring->clone()), true);
                    buffer = normalizer->getBuffer(all, m_amendBuffer);
                    Geometry* g = all;
                    GeometryFactory::destoryGeometry(g);
                }
            }
            if (buffer != nullptr) {
                buffers.push_back(buffer);
                trimmed = trimmed && beginTrim(part, buffer, pieces);
            }
            for (const LineString* ring : rings)
                lines.push_back(ring->clone());
        }
        return trimmed;
    });
    setBufferZone(buffers);
    if (!read || !trimmed) {
        LastError::addContext("reading the clip layer");
        return false;
    }
    return true;
}

void DataStoreTrimGrid::setBufferZone(GeometryList& buffers)
{
    if (buffers.empty())
        return;
    Geometries::GeometryCollection* collection = GeometryFactory::createGeometryCollection();
    // The collection takes over the buffers, so the list is cleared without freeing them; they go
    // when the collection is destroyed. Merging them matters for the later containment test: a
    // face that spans two overlapping bands lies in their union but in neither band alone.
    for (Geometry* buffer : buffers)
        collection->addGeometry(buffer, true);
    buffers.clear();
    Geometry* zone = GeosBridge::GeometryAlgo::unaryUnion(collection);
    Geometry* all = collection;
    GeometryFactory::destoryGeometry(all);
    GeometryPreparedAlgo::destroy(m_bufferZone);
    m_bufferZone = zone != nullptr ? GeometryPreparedAlgo::create(zone) : nullptr;
    if (zone != nullptr)
        GeometryFactory::destoryGeometry(zone);
}

// Collects the parts of small polygons that an outline cuts off close to itself. A building 10
// wide, split 3 and 7 by the outline with a buffer of 5, gives a piece for the side of 3 and none
// for the side of 7, which sticks out of the band. With a buffer of 8 both sides become pieces,
// one from each neighbouring polygon.
bool DataStoreTrimGrid::beginTrim(const Geometry* polygon, const Geometry* buffer, GeometryList& pieces)
{
    if (polygon == nullptr || !(m_amendBuffer > 0))
        return true;
    TrimGridPrepared holder(polygon);
    TrimGridPrepared zone(buffer);
    for (DataStore* store : m_smallStores) {
        StoreCoreVectorT<int> ids = StoreTools::DataStoreFilter::spatialFilterQuery(
            store, polygon, StoreCore::SpatialOperations_Intersects, false);
        if (ids.empty())
            continue;
        // A missing selection means that the store is not filtered, while an empty one means that
        // nothing of it is selected and the store is skipped.
        if (const FidList* selection = m_filterSelections.find(store)) {
            if (selection->empty())
                continue;
            FidList allowed = *selection;
            StoreCoreVectorT<int> kept;
            // Keeps only the ids in both lists: hits 1, 2, 5 with a selection of 2, 5, 9 leave 2
            // and 5.
            StoreTools::DataStoreFilter::aggregateOperate(ids, allowed, kept, StoreTools::AggregateType_Intersection);
            ids = kept;
            if (ids.empty())
                continue;
        }
        const bool read = readBlocks(store, &ids, [&](int, Feature& feature) {
            GeoVectorT<const Geometry*> parts;
            Algorithm::GeometryUtil::getSingleGeometry(feature.GetGeometry(), parts);
            for (const Geometry* part : parts) {
                if (part == nullptr || part->getGeometryType() != Geometries::GeometryType_Polygon)
                    continue;
                // A building wholly inside the polygon is not cut by its outline, so there is
                // nothing to move.
                if (holder.prepared != nullptr && GeometryPreparedAlgo::preparedcontains(holder.prepared, part))
                    continue;
                std::unique_ptr<Geometry, void (*)(Geometry*)> cut(GeosBridge::GeometryAlgo::intersection(polygon, part),
                    [](Geometry* g) { GeometryFactory::destoryGeometry(g); });
                GeometryList cutParts;
                // The intersection can be null, or just a line or a point where a building merely
                // touches the polygon. Only its polygon parts are copied on, so those cases give
                // no piece.
                trimGridPolygonParts(cut.get(), cutParts);
                for (Geometry* piece : cutParts) {
                    // The copy goes either to pieces, which then owns it, or is destroyed here.
                    if (zone.prepared != nullptr && GeometryPreparedAlgo::preparedcontains(zone.prepared, piece))
                        pieces.push_back(piece);
                    else
                        GeometryFactory::destoryGeometry(piece);
                }
            }
            return true;
        });
        if (!read) {
            const char* name = store->GetLayerName();
            LastError::addContext("reading small layer", name != nullptr ? name : "");
            return false;
        }
    }
    return true;
}

// Builds the faces that amend() works on. Outlines go in on layer 0 and pieces on layer 1, and
// amend() tells arcs apart by these numbers, so both branches must use the same ones. Piece ids
// start at 0 and outline ids at lineCount: with 4 outlines they are 4 to 7.
void DataStoreTrimGrid::buildTopology(const GeometryList& lines, const GeometryList& pieces)
{
    if (!m_topology)
        m_topology.reset(Algorithm::Topology::createTopology());
    else
        m_topology->clear(false);
    Algorithm::Topology& topology = *m_topology;
    topology.setFuzzyTolerance(m_fuzzyTolerance);
    topology.setIntersectionEpsilon(m_intersectionEpsilon);
    topology.setRedundancyVertexTolerance(m_redundancyVertexTolerance);
    const int lineCount = static_cast<int>(lines.size());
    if (m_tesselationMode) {
        Algorithm::PolygonCovertTopoArc converter;
        converter.setFuzzyTolerance(m_fuzzyTolerance);
        for (int i = 0; i < lineCount; ++i)
            converter.addGeometry(lines[static_cast<size_t>(i)], lineCount + i, 0, 0, -1);
        for (size_t i = 0; i < pieces.size(); ++i)
            converter.addGeometry(pieces[i], static_cast<int>(i), 1, 0, -1);
        converter.split();
        Algorithm::AlgorithmVectorT<TopoArc*>& arcs = converter.getResult();
        for (std::size_t i = 0; i < arcs.size(); ++i) {
            TopoArc* arc = arcs[i];
            topology.addTopoArc(arc, false, -1, -1);
        }
        // The topology owns the arcs now.
        arcs.clear();
    } else {
        for (int i = 0; i < lineCount; ++i)
            topology.addGeometry(lines[static_cast<size_t>(i)], lineCount + i, 0, 0, -1);
        for (size_t i = 0; i < pieces.size(); ++i)
            topology.addGeometry(pieces[i], static_cast<int>(i), 1, 0, -1);
    }
    // The faces are built last, after the arcs have been joined at their nodes and duplicates and
    // pseudo nodes dealt with. amend() relies on the left and right face of the arcs, which need
    // this finished network.
    topology.dealNodeArcTopology(255);
    topology.dealDuplicateArcs();
    topology.dealPsudoNode();
    topology.buildTopoPolygon();
}

// Moves the cell borders off the pieces in three passes over the topology, then copies the
// remaining faces to result. Each pass first marks arcs and removes them after its loop, because a
// removal merges faces and would change the list being walked.
void DataStoreTrimGrid::amend(GeometryList& lines, GeometryList& pieces, GeometryList& result)
{
    // Without pieces no border has to move. In grid mode the outlines become polygons again as
    // they are; otherwise result stays empty, which makes outputResult() copy the clip layer.
    if (pieces.empty()) {
        if ((m_processMode & 0x1) != 0)
            for (Geometry* line : lines)
                if (Polygon* cell = trimGridPolygonOfLine(line))
                    result.push_back(cell);
        return;
    }
    // The pieces become the polygon parts of their union.
    Geometries::GeometryCollection* collection = GeometryFactory::createGeometryCollection();
    // The union joins the two halves of a building that neighbouring cells each contributed.
    // Afterwards one id stands for the whole piece, and the border between the halves runs through
    // its inside, which is what the first pass looks for.
    for (Geometry* piece : pieces)
        collection->addGeometry(piece, true);
    pieces.clear();
    std::unique_ptr<Geometry, void (*)(Geometry*)> united(GeosBridge::GeometryAlgo::unaryUnion(collection),
        [](Geometry* g) { GeometryFactory::destoryGeometry(g); });
    Geometry* all = collection;
    GeometryFactory::destoryGeometry(all);
    trimGridPolygonParts(united.get(), pieces);
    TrimGridPrepared union_(united.get());

    buildTopology(lines, pieces);
    Algorithm::Topology& topology = *m_topology;

    // Line arcs that run through one piece between two faces of one piece
    // each.
    std::vector<TopoArc*> marked;
    for (TopoArc* arc : topology.getTopoArcs()) {
        // Neighbouring cells each bring their own outline, so a border between them carries a
        // common entry. An arc without one has a single origin and is left alone here.
        if (arc == nullptr || arc->getCommonFIDs().empty())
            continue;
        // Exactly layer 0: an arc that also lies on a piece's outline has layer 1 in its set and
        // must stay, since it bounds the piece.
        if (trimGridLayers(arc) != std::set<int>{0})
            continue;
        NetPolygon* left = dynamic_cast<NetPolygon*>(arc->getLeftPolygon());
        NetPolygon* right = dynamic_cast<NetPolygon*>(arc->getRightPolygon());
        if (left == nullptr || right == nullptr || trimGridPieceCount(left) != 1 || trimGridPieceCount(right) != 1)
            continue;
        const LineString* line = arc->getLineString();
        if (line == nullptr || line->getPointsCount() < 2 || union_.prepared == nullptr)
            continue;
        const std::uint64_t n = line->getPointsCount();
        Point middle;
        Point p0;
        Point p1;
        // With two points the middle is computed between them. Otherwise the middle vertex and its
        // two neighbours are taken: 5 points give vertex 2 with 1 and 3, and even the smallest
        // case, 3 points, has both neighbours.
        if (n == 2) {
            p0 = line->getPoint(0);
            p1 = line->getPoint(1);
            middle = Point((p0.getX() + p1.getX()) / 2, (p0.getY() + p1.getY()) / 2);
        } else {
            const std::uint64_t m = n / 2;
            middle = line->getPoint(m);
            p0 = line->getPoint(m - 1);
            p1 = line->getPoint(m + 1);
        }
        Point first;
        Algorithm::GeometryAlgorithm::cacPPLDN(middle, p0, p1, first, m_fuzzyTolerance, 0.0);
        Point second;
        Algorithm::GeometryAlgorithm::cacSymmetryP2L(p0, p1, first, second, 0.0);
        // Both probe points must lie inside the united pieces; an arc with only one of them inside
        // is kept.
        if (GeometryPreparedAlgo::preparedcontains(union_.prepared, &first)
            && GeometryPreparedAlgo::preparedcontains(union_.prepared, &second))
            marked.push_back(arc);
    }
    // Removed before the next pass, so that the slivers are looked for among the merged faces.
    trimGridRemove(topology, marked);

    // Slivers inside the buffer zone join a neighbour across their longest
    // line arc.
    if (m_bufferZone != nullptr) {
        for (NetPolygon* face : topology.getNetPolygons()) {
            if (face == nullptr)
                continue;
            const Polygon* ring = face->getPolygonWithIsland();
            if (ring == nullptr || !GeometryPreparedAlgo::preparedcontains(m_bufferZone, ring))
                continue;
            TopoArc* longest = nullptr;
            // Starts below zero so that even an arc of length 0 can be chosen when the face has no
            // longer one.
            double longestLength = -1.0;
            for (TopoArc* arc : face->getTopoArcs()) {
                // Only arcs that carry an outline qualify, so the sliver opens across a cell
                // border and not across the edge of a piece alone. Of two such arcs, 4 and 9 long,
                // the one of 9 is marked.
                if (arc == nullptr || trimGridLayers(arc).count(0) == 0)
                    continue;
                const double length = Algorithm::GeometryAlgorithm::cacGeometryLength(arc->getLineString());
                if (length > longestLength) {
                    longest = arc;
                    longestLength = length;
                }
            }
            if (longest != nullptr)
                marked.push_back(longest);
        }
        trimGridRemove(topology, marked);
    }

    // A face bounded by piece outlines alone is a building the line arcs
    // ran through (they are gone now) or one beside a line: it joins the
    // cell it shares the longest outline with, the one holding most of it,
    // instead of becoming a cell of its own.
    for (NetPolygon* face : topology.getNetPolygons()) {
        if (face == nullptr)
            continue;
        bool outlineOnly = true;
        // A null arc makes this false, so a face that gets past the test has no null arcs and the
        // loops below use them directly. A face without arcs passes too, but finds no neighbour
        // and is skipped.
        for (TopoArc* arc : face->getTopoArcs())
            outlineOnly = outlineOnly && arc != nullptr && trimGridLayers(arc).count(0) == 0;
        if (!outlineOnly)
            continue;
        // Adds up the shared length per neighbour, since one border may consist of several arcs: 3
        // and 4 along cell A make 7 and beat a single arc of 5 along cell B. A vector keeps the
        // order of first meeting, where a map keyed by pointer would settle ties by address.
        std::vector<std::pair<NetPolygon*, double>> shared;
        for (TopoArc* arc : face->getTopoArcs()) {
            NetPolygon* left = dynamic_cast<NetPolygon*>(arc->getLeftPolygon());
            NetPolygon* right = dynamic_cast<NetPolygon*>(arc->getRightPolygon());
            NetPolygon* other = left == face ? right : left;
            if (other == nullptr || other == face)
                continue;
            const double length = Algorithm::GeometryAlgorithm::cacGeometryLength(arc->getLineString());
            auto entry = std::find_if(shared.begin(), shared.end(),
                                      [other](const std::pair<NetPolygon*, double>& e) { return e.first == other; });
            if (entry == shared.end())
                shared.emplace_back(other, length);
            else
                entry->second += length;
        }
        // Ties go to the neighbour met first along the face's arcs.
        const std::pair<NetPolygon*, double>* best = nullptr;
        for (const auto& entry : shared)
            if (best == nullptr || entry.second > best->second)
                best = &entry;
        if (best == nullptr)
            continue;
        // The whole border with the chosen neighbour goes, not just its longest arc; in the
        // example above both the 3 and the 4. A part left behind would remain as a stray line
        // inside the merged cell.
        for (TopoArc* arc : face->getTopoArcs())
            if (arc->getLeftPolygon() == best->first || arc->getRightPolygon() == best->first)
                marked.push_back(arc);
    }
    trimGridRemove(topology, marked);

    for (NetPolygon* face : topology.getNetPolygons()) {
        if (face == nullptr)
            continue;
        const Polygon* polygon = face->getPolygonWithIsland();
        // Copied because the face's polygon belongs to the topology, which is cleared on the next
        // build or by reset(). Faces with no area are not written.
        if (polygon != nullptr && polygon->getAera() != 0)
            result.push_back(polygon->clone());
    }
}

// Writes the polygons into the grid store and takes them over from the list, which is empty once
// features have been made of them.
bool DataStoreTrimGrid::outputResult(GeometryList& result)
{
    if (m_gridStore == nullptr)
        return LastError::fail(kTrimGridSubject, "no grid layer is set");
    // An empty result with a clip layer means that its polygons need no change, so the layer is
    // copied as a whole. Without a clip layer an empty result inserts nothing and counts as
    // success.
    if (result.empty() && m_clipStore != nullptr) {
        if (StoreTools::DataStoreSetup::convertDataStore(m_clipStore, m_gridStore, kTrimGridCopyBlock))
            return true;
        LastError::setIfNone(kTrimGridSubject, "the clip layer could not be copied into the grid layer");
        LastError::addContext(kTrimGridSubject);
        return false;
    }
    StoreCoreVectorT<Feature*> features;
    for (Geometry* polygon : result) {
        Feature* feature = new Feature(-1, "", m_gridStore->GetFeatureSchema());
        // The feature owns the polygon from here on, which is why result is cleared below without
        // releasing its entries.
        feature->SetGeometry(polygon, true);
        features.push_back(feature);
    }
    result.clear();
    // Index updates are switched off for the bulk insert and on again right after it, before the
    // outcome is looked at, so a failed insert does not leave the store without them.
    m_gridStore->SetUpdateSpatialIndex(false);
    const bool inserted = features.empty() || m_gridStore->InsertFeature(features);
    m_gridStore->SetUpdateSpatialIndex(true);
    m_gridStore->ResetReading();
    for (Feature* feature : features)
        Feature::DestroyFeature(feature);
    if (!inserted) {
        // Sets the general message only if the store left none of its own, so the more exact cause
        // is kept.
        LastError::setIfNone(kTrimGridSubject, "the grid cells could not be inserted");
        LastError::addContext(kTrimGridSubject);
    }
    return inserted;
}

} // namespace OverlayOps
} // namespace Vel
