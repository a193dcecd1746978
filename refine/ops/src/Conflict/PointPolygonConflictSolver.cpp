/*
 * Copies source point layers into result layers and, on the way, shifts points whose symbol box
 * touches a restricting polygon. process checks the layer lists, builds an index over cloned
 * polygons, then runs the source layers one after another through one shared kernel object. For a
 * point, a box search gives candidate polygons, one of them is chosen, the kernel moves the point,
 * and a second search can undo the move. The index stores positions in m_polygons, so the two are
 * filled and cleared together. The stores passed in are not freed here.
 */
#include <RefineOps/Conflict/PointPolygonConflictSolver.h>

#include <RefineOps/Conflict/PolylineConflictSolver/PolylineConflictSolver.h>

#include <RefineKernel/PointAnalysis/PointPolygonConflictSolve.h>

#include <Geometries/Envelope.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>
#include <GeosBridge/GeometryAlgo.h>
#include <GeosBridge/GeometryPreparedAlgo.h>
#include <IO/StringConvert.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/Field.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreSchemaModify.h>
#include <StoreTools/DataStoreStream.h>

#include <limits>

namespace Vel {
namespace RefineOps {

using Geometries::Envelope;
using Geometries::Point;
using Geometries::Polygon;
using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::LastError;

namespace {

// hx and hy are half sizes, so the box is twice as wide and high: a point at (10, 20) with hx 2
// and hy 1 gives (8, 19) to (12, 21).
Envelope pointPolygonSymbolBox(const Point& p, double hx, double hy)
{
    return Envelope(p.getX() - hx, p.getY() - hy, p.getX() + hx, p.getY() + hy);
}

// Appends the first point to an open ring, so A, B, C becomes A, B, C, A. Null, empty and already
// closed rings are left alone, which lets callers pass whatever the polygon returns.
void pointPolygonCloseRing(Geometries::LineString* ring)
{
    if (ring == nullptr || ring->getPointsCount() == 0 || ring->isClosed())
        return;
    // Copied out first, because appending may reallocate the list that holds the original.
    const Point first = ring->getPoints()[0];
    ring->getPoints().push_back(first);
}

std::string pointPolygonResultName(std::size_t index)
{
    return "result layer " + std::to_string(index);
}

} // namespace

PointPolygonConflictSolver::PointPolygonConflictSolver() : m_index(new PolygonIndex()) {}

PointPolygonConflictSolver::~PointPolygonConflictSolver()
{
    // reset leaves a fresh, empty index behind, so the index still has to be deleted after it.
    reset();
    delete m_index;
}

PointPolygonConflictSolver* PointPolygonConflictSolver::create()
{
    return new PointPolygonConflictSolver();
}

void PointPolygonConflictSolver::destroy(PointPolygonConflictSolver*& solver)
{
    delete solver;
    solver = nullptr;
}

void PointPolygonConflictSolver::addSourcePointLayer(DataStore* store)
{
    m_sourceLayers.push_back(store);
}

// Appends to the layers already set instead of replacing them, as the other list setters here do.
// Positions matter: with several result layers, source n is written to result n.
void PointPolygonConflictSolver::setSourcePointLayers(const StoreList& stores)
{
    for (DataStore* store : stores)
        m_sourceLayers.push_back(store);
}

void PointPolygonConflictSolver::addResultLayer(DataStore* store)
{
    m_resultLayers.push_back(store);
}

void PointPolygonConflictSolver::setResultLayers(const StoreList& stores)
{
    for (DataStore* store : stores)
        m_resultLayers.push_back(store);
}

void PointPolygonConflictSolver::addResultErrorLayer(DataStore* store)
{
    m_resultErrorLayers.push_back(store);
}

void PointPolygonConflictSolver::setResultErrorLayers(const StoreList& stores)
{
    for (DataStore* store : stores)
        m_resultErrorLayers.push_back(store);
}

void PointPolygonConflictSolver::addRestrictPolygonLayer(DataStore* store)
{
    m_restrictLayers.push_back(store);
}

void PointPolygonConflictSolver::setRestrictPolygonLayers(const StoreList& stores)
{
    for (DataStore* store : stores)
        m_restrictLayers.push_back(store);
}

// Sizes are keyed by the store pointer, so the same pointer must also be given as a source layer.
// emplace keeps an existing entry, so a second size for the same store has no effect until reset.
void PointPolygonConflictSolver::addPointSymbol(DataStore* store, double halfWidth, double halfHeight)
{
    m_pointSymbols.emplace(store, std::make_pair(halfWidth, halfHeight));
}

// Replaces the contents of stores. Called after process, it gives the pointers as they stand after
// a flag field was inserted.
void PointPolygonConflictSolver::getDstDataStore(StoreList& stores) const
{
    stores.clear();
    for (DataStore* store : m_resultLayers)
        stores.push_back(store);
}

// Index ids are positions in m_polygons, so neither may outlive the other. The polygons are clones
// owned by this object and are destroyed here.
void PointPolygonConflictSolver::clearPolygons()
{
    delete m_index;
    m_index = new PolygonIndex();
    for (Polygon*& polygon : m_polygons) {
        Geometries::Geometry* g = polygon;
        Geometries::GeometryFactory::destoryGeometry(g);
    }
    m_polygons.clear();
}

// Drops the symbol sizes and the polygons but keeps the layer lists, the flag field and the
// unified half sizes.
void PointPolygonConflictSolver::reset()
{
    m_pointSymbols.clear();
    clearPolygons();
}

// Starts from an empty index, so repeated runs do not pile up polygons. Members of a multipolygon
// are entered one by one and get their own ids; other geometry types are ignored.
void PointPolygonConflictSolver::buildPolygonTree()
{
    clearPolygons();
    auto add = [this](const Polygon* polygon) {
        if (polygon == nullptr)
            return;
        // The feature that owns the polygon is destroyed at the end of its loop pass, so a clone
        // is kept.
        Polygon* copy = polygon->clone();
        const Envelope box = copy->getEnvelope();
        const double low[2] = {box.getMinX(), box.getMinY()};
        const double high[2] = {box.getMaxX(), box.getMaxY()};
        // The id is the size before push_back, which is the position the clone is about to take.
        // Swapping the two statements would shift the ids by one.
        m_index->insertRect(low, high, static_cast<std::uint64_t>(m_polygons.size()));
        m_polygons.push_back(copy);
    };
    for (DataStore* store : m_restrictLayers) {
        if (store == nullptr)
            continue;
        store->ResetReading();
        while (Feature* feature = store->GetNextFeature()) {
            const Geometries::Geometry* g = feature->GetGeometry();
            if (g != nullptr && g->getGeometryType() == Geometries::GeometryType_Polygon) {
                add(static_cast<const Polygon*>(g));
            } else if (g != nullptr && g->getGeometryType() == Geometries::GeometryType_MultiPolygon) {
                const auto* members = static_cast<const Geometries::MultiPolygon*>(g);
                for (std::uint64_t i = 0; i < members->getCount(); ++i)
                    add(members->getPolygon(i));
            }
            Feature::DestroyFeature(feature);
        }
        store->ResetReading();
    }
}

// Finds the polygons that meet the box, in two stages: the index compares bounding boxes, then the
// exact test drops polygons whose bounding box overlaps but whose shape does not. out is
// overwritten and holds positions in m_polygons.
void PointPolygonConflictSolver::getValidIndex(const Envelope& box, std::vector<std::uint64_t>& out) const
{
    out.clear();
    const double low[2] = {box.getMinX(), box.getMinY()};
    const double high[2] = {box.getMaxX(), box.getMaxY()};
    m_index->searchRect(low, high, out);
    if (out.empty())
        return;
    Geometries::Geometry* boxPolygon = box.toPolygon();
    GeosBridge::PreparedGeometry* prepared = GeosBridge::GeometryPreparedAlgo::create(boxPolygon);
    // Runs backwards so that an erase does not move entries still to be tested. Without a prepared
    // geometry no candidate can be confirmed, and the list ends up empty.
    for (std::size_t k = out.size(); k-- > 0;)
        if (prepared == nullptr || !GeosBridge::GeometryPreparedAlgo::preparedintersects(prepared, m_polygons[out[k]]))
            out.erase(out.begin() + static_cast<std::ptrdiff_t>(k));
    GeosBridge::GeometryPreparedAlgo::destroy(prepared);
    Geometries::GeometryFactory::destoryGeometry(boxPolygon);
}

// A single result layer takes the points of the whole source list; with two or more, the positions
// match. Source 2 goes to result 0 in the first case and to result 2 in the second.
std::size_t PointPolygonConflictSolver::resultIndexOf(std::size_t source) const
{
    return m_resultLayers.size() < 2 ? 0 : source;
}

bool PointPolygonConflictSolver::process()
{
    // Cleared first because later failures report the stored error text if there is one, and an
    // old message would otherwise be taken for the cause.
    LastError::clear();
    // With nothing to move or nothing to avoid, the run succeeds without copying any feature to
    // the result layers.
    if (m_sourceLayers.empty() || m_restrictLayers.empty())
        return true;
    if (m_resultLayers.empty())
        return LastError::fail("result layers", "no result layer was given");
    // Three sources accept one result layer or at least three; two are refused, since source 2
    // would have no target.
    if (m_resultLayers.size() >= 2 && m_resultLayers.size() < m_sourceLayers.size())
        return LastError::fail("result layers", std::to_string(m_resultLayers.size()) + " result layers for "
                                                    + std::to_string(m_sourceLayers.size())
                                                    + " source layers: give one, or one a source layer");
    buildPolygonTree();
    return dealDoubtablePos();
}

// Stops at the first layer that fails. Features already written by then stay in their result
// layers.
bool PointPolygonConflictSolver::dealDoubtablePos()
{
    RefineKernel::PointPolygonConflictSolve* kernel = RefineKernel::PointPolygonConflictSolve::create();
    bool ok = true;
    for (std::size_t n = 0; n < m_sourceLayers.size() && ok; ++n)
        ok = dealSourceLayer(n, *kernel);
    RefineKernel::PointPolygonConflictSolve::destroy(kernel);
    return ok;
}

// Copies one source layer, moving points where needed. A null source or result layer is skipped
// and counts as success.
bool PointPolygonConflictSolver::dealSourceLayer(std::size_t n, RefineKernel::PointPolygonConflictSolve& kernel)
{
    DataStore* source = m_sourceLayers[n];
    const std::size_t resultIndex = resultIndexOf(n);
    if (source == nullptr || resultIndex >= m_resultLayers.size() || m_resultLayers[resultIndex] == nullptr)
        return true;
    DataStore* result = m_resultLayers[resultIndex];

    int flagIndex = -1;
    bool flagAdded = false;
    StoreCore::DataType flagType = StoreCore::DataType_String;
    if (!m_flagField.empty()) {
        // The schema names its fields in the data code page unless it holds
        // UTF-8.
        std::string name = m_flagField;
        if (result->GetFeatureSchema()->GetStringEncoding() != StoreCore::Encoding_UTF8) {
            char* local = IO::StringConvert::convertUTF8_To_Ascii(m_flagField.c_str());
            if (local == nullptr)
                return LastError::fail(pointPolygonResultName(resultIndex),
                                       "the flag field \"" + m_flagField + "\" has no form in the layer's code page");
            name = local;
            IO::StringConvert::freeString(local);
        }
        flagIndex = result->GetFeatureSchema()->GetFieldIndex(name.c_str());
        if (flagIndex < 0) {
            StoreCore::Field* made =
                StoreCore::Field::CreateField(name.c_str(), name.c_str(), StoreCore::DataType_String, 64, 0, nullptr);
            const bool inserted =
                made != nullptr && StoreTools::DataStoreSchemaModify::dataInsertField(result, made);
            StoreCore::Field::DestroyField(made);
            // The insertion may change which store result refers to, so the list is updated for
            // later source layers that share this entry and for getDstDataStore.
            if (result != nullptr)
                m_resultLayers[resultIndex] = result;
            if (!inserted || result == nullptr)
                return LastError::fail(pointPolygonResultName(resultIndex),
                                       LastError::has() ? LastError::text()
                                                        : "the flag field \"" + name + "\" cannot be added");
            flagIndex = result->GetFeatureSchema()->GetFieldIndex(name.c_str());
            if (flagIndex < 0)
                return LastError::fail(pointPolygonResultName(resultIndex),
                                       "the flag field \"" + name + "\" cannot be added");
            flagAdded = true;
        } else {
            // An existing flag field keeps its own type, and the value "1" is converted to that
            // type before it is stored.
            flagType = result->GetFeatureSchema()->GetField(static_cast<std::uint64_t>(flagIndex))->Datatype();
        }
    }

    double hx = m_unifiedHalfWidth;
    double hy = m_unifiedHalfHeight;
    const auto symbol = m_pointSymbols.find(source);
    if (symbol != m_pointSymbols.end()) {
        hx = symbol->second.first;
        hy = symbol->second.second;
    }

    // Index upkeep is switched off while features are inserted and switched on again after the
    // loop, which a failed insert also reaches through break.
    result->SetUpdateSpatialIndex(false);
    source->ResetReading();
    bool ok = true;
    std::vector<std::uint64_t> candidates;
    while (Feature* feature = source->GetNextFeature()) {
        Geometries::Geometry* geometry = feature->GetGeometry();
        // Features without geometry are not copied. Those with a geometry other than a point are
        // copied unmoved and unflagged.
        if (geometry == nullptr) {
            Feature::DestroyFeature(feature);
            continue;
        }
        bool marked = false;
        if (geometry->getGeometryType() == Geometries::GeometryType_Point) {
            auto* point = static_cast<Point*>(geometry);
            // The kernel works on the feature's own point, so the starting coordinates are saved
            // for the distance test and for undoing the move.
            const Point first(point->getX(), point->getY());
            getValidIndex(pointPolygonSymbolBox(first, hx, hy), candidates);
            Polygon* chosen = nullptr;
            bool inside = false;
            // A lone candidate is taken as it is, with inside left false, so its move is checked
            // again below. Several candidates need a choice: a polygon containing the point comes
            // first, then the nearest.
            if (candidates.size() == 1) {
                chosen = m_polygons[candidates[0]];
            } else if (candidates.size() > 1) {
                for (std::uint64_t id : candidates) {
                    Polygon* polygon = m_polygons[id];
                    // The containment and distance tests that follow get closed rings. This
                    // changes the clones, not the features of the restricting layers.
                    pointPolygonCloseRing(polygon->getExteriorRing());
                    for (std::uint64_t h = 0; h < polygon->getInteriorRingsCount(); ++h)
                        pointPolygonCloseRing(polygon->getInteriorRing(h));
                }
                for (std::uint64_t id : candidates)
                    if (GeosBridge::GeometryAlgo::contains(m_polygons[id], point)) {
                        chosen = m_polygons[id];
                        inside = true;
                        break;
                    }
                // Not inside any: the nearest wins, the earlier on a tie.
                double best = std::numeric_limits<double>::infinity();
                for (std::uint64_t id : candidates) {
                    if (inside)
                        break;
                    Point nearest;
                    if (!nearestPointOnGeometry(first, m_polygons[id], nearest))
                        continue;
                    const double dx = nearest.getX() - first.getX();
                    const double dy = nearest.getY() - first.getY();
                    // Squared distances order like plain ones, so no root is needed. With 4, 1 and
                    // 1 the second candidate wins, as an equal value does not replace it. If no
                    // distance can be found, nothing is chosen and the point stays.
                    if (dx * dx + dy * dy < best) {
                        best = dx * dx + dy * dy;
                        chosen = m_polygons[id];
                    }
                }
            }
            if (chosen != nullptr) {
                // The kernel is shared by all points, so it is reset before it gets this point's
                // values.
                kernel.reset();
                kernel.setPoint(point);
                kernel.setPolygon(chosen);
                kernel.setXEnvelope(hx);
                kernel.setYEnvelope(hy);
                if (kernel.process()) {
                    marked = true;
                    if (!inside) {
                        // The new place must be free of every restricting polygon, not just the
                        // chosen one. If any is still met, the old coordinates return and the
                        // feature is written unflagged. Reusing candidates is fine because chosen
                        // is already a pointer.
                        getValidIndex(pointPolygonSymbolBox(*point, hx, hy), candidates);
                        if (!candidates.empty()) {
                            point->setX(first.getX());
                            point->setY(first.getY());
                            marked = false;
                        }
                    }
                }
            }
        }
        if (marked && flagIndex >= 0) {
            const StoreCore::Variant one = StoreTools::DataStoreStream::getVariantValue(flagType, "1");
            // A field created in this call is appended to the feature as a new attribute; a field
            // the result layer already had is overwritten at its index.
            if (flagAdded)
                feature->AddAttribute(flagIndex, one);
            else
                feature->ChangeAttribute(flagIndex, one);
        }
        // Comes after the flag is set. The source id is replaced by -1, so it is not carried into
        // the result layer.
        feature->SetFeatureSchema(result->GetFeatureSchema());
        feature->SetFID(-1);
        if (result->InsertFeature(feature) < 0)
            ok = LastError::fail(pointPolygonResultName(resultIndex),
                                 LastError::has() ? LastError::text() : std::string("a feature cannot be written"));
        Feature::DestroyFeature(feature);
        if (!ok)
            break;
    }
    source->ResetReading();
    result->SetUpdateSpatialIndex(true);
    result->ResetReading();
    return ok;
}

} // namespace RefineOps
} // namespace Vel
