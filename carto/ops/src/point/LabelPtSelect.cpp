/*
 * Chooses from a layer of candidate points a sparse set to be labelled. dealSelect takes one
 * candidate for each large enough polygon, then lays a grid over the candidates left over and
 * takes one for each cell outside the polygons, and lets thin drop those that stand too close
 * together. Both passes leave the choice within an area to dealPolySelect, which follows m_method.
 * The ids collect in m_result, from which exportSelectResult copies the features, so the order is
 * Initialize, dealSelect, export.
 */
#include <CartoOps/point/LabelPtSelect.h>

#include "../common/SchemaText.h"
#include "../common/TextHelpers.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/index/RTree.h>
#include <Algorithm/interiorpoint/GeometryInteriorPointExtractor.h>
#include <Geometries/GeometryCollection.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>
#include <GeosBridge/GeometryAlgo.h>
#include <OverlayOps/DataStoreExtract.h>
#include <OverlayOps/DataStoreImport.h>
#include <OverlayOps/DataStoreSetup.h>
#include <OverlayOps/edit/DataStoreEdit.h>
#include <SpatialCalc/GeoSpatialCaculation.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/Field.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreFilter.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <memory>
#include <new>
#include <vector>

namespace Vel {
namespace CartoKernel {

using Geometries::Geometry;
using Geometries::GeometryFactory;
using Geometries::Point;
using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::LastError;
using StoreCore::StoreCoreVectorT;

namespace {

constexpr const char* kLabelSelect = "label point selection";
// Features are fetched in blocks of this size, which bounds how many are held in memory at once.
constexpr std::size_t kLabelBlock = 512;
// A thinned point removes at most this many of its nearest neighbours.
constexpr std::size_t kLabelNeighbours = 8;
// Callers test for an id of 0 or more, so this and the other negative codes all mean that nothing
// was chosen.
constexpr int kLabelFailed = -99;

// The tree stores positions in a list kept beside it, not feature ids, so that list must keep its
// order as long as the tree is searched.
typedef Algorithm::RTree<std::size_t, double, 2, double, 8, 4> LabelTree;

// Geometries go back through the factory instead of a plain delete.
struct LabelGeometryRelease {
    void operator()(Geometry* geometry) const { GeometryFactory::destoryGeometry(geometry); }
};
typedef std::unique_ptr<Geometry, LabelGeometryRelease> LabelGeometry;

// The features of the ids, fetched in blocks; fn(feature) for each.
template <class Fn>
void labelEachFeature(DataStore* store, const StoreCoreVectorT<int>& ids, Fn fn)
{
    // 1100 ids are fetched as blocks of 512, 512 and 76.
    for (std::size_t start = 0; start < ids.size(); start += kLabelBlock) {
        StoreCoreVectorT<int> block;
        for (std::size_t i = start; i < ids.size() && i < start + kLabelBlock; ++i)
            block.push_back(ids[i]);
        StoreCoreVectorT<Feature*> features;
        store->GetFeature(block, features);
        for (Feature* feature : features)
            if (feature != nullptr) {
                // The feature is destroyed right after the call, so fn must copy what it wants to
                // keep.
                fn(feature);
                Feature::DestroyFeature(feature);
            }
    }
}

// The point of a point feature, the first member of a multi-point.
bool labelPointOf(const Geometry* geometry, Point& point)
{
    if (geometry == nullptr)
        return false;
    if (geometry->getGeometryType() == Geometries::GeometryType_Point) {
        point = *static_cast<const Point*>(geometry);
        return true;
    }
    if (geometry->getGeometryType() == Geometries::GeometryType_MultiPoint) {
        const auto* members = static_cast<const Geometries::GeometryCollection*>(geometry);
        // An empty multi-point or a null first member counts as having no point, and point is left
        // untouched.
        if (members->getCount() == 0 || members->getGeometry(0) == nullptr)
            return false;
        point = *static_cast<const Point*>(members->getGeometry(0));
        return true;
    }
    return false;
}

bool labelNumericType(StoreCore::DataType type)
{
    // The range test relies on the order of the enumerators: whatever is declared from Int16 to
    // Single counts as numeric, and Double is tested by itself.
    return type == StoreCore::DataType_Double || (type >= StoreCore::DataType_Int16 && type <= StoreCore::DataType_Single);
}

} // namespace

LabelPtSelect* LabelPtSelect::create()
{
    // Gives null when memory runs out instead of throwing, so the caller has to check the result.
    return new (std::nothrow) LabelPtSelect();
}

void LabelPtSelect::destroy(LabelPtSelect*& op)
{
    delete op;
    op = nullptr;
}

// A grid length of 0 or less is not an error: dealSelect then derives one from the data.
void LabelPtSelect::setExThres(double limitArea, double limitDistance, double minDistance, double gridLength)
{
    m_limitArea = limitArea;
    m_limitDistance = limitDistance;
    m_minDistance = minDistance;
    m_gridLength = gridLength;
}

void LabelPtSelect::Initialize(DataStore* polygons, DataStore* reduce, const char* elevField, double limitArea,
                               double limitDistance, double minDistance, double gridLength, LabelPtSelectMethod method)
{
    // The other overload leaves the elevation field as it is, so it is set separately here.
    setElevField(elevField);
    Initialize(polygons, reduce, limitArea, limitDistance, minDistance, gridLength, method);
}

void LabelPtSelect::Initialize(DataStore* polygons, DataStore* reduce, double limitArea, double limitDistance,
                               double minDistance, double gridLength, LabelPtSelectMethod method)
{
    m_polygons = polygons;
    m_reduce = reduce;
    m_method = method;
    setExThres(limitArea, limitDistance, minDistance, gridLength);
}

// The name is converted to the text encoding of the schema before the lookup, or a name with
// non-ASCII letters might not match. No name, layer or schema gives -1.
int LabelPtSelect::elevationIndex() const
{
    if (m_elevField.empty() || m_reduce == nullptr || m_reduce->GetFeatureSchema() == nullptr)
        return -1;
    const StoreCore::FeatureSchema* schema = m_reduce->GetFeatureSchema();
    return schema->GetFieldIndex(toSchemaText(m_elevField, schema->GetStringEncoding()).c_str());
}

// Missing layers or schemas end the run before any setting of the stores is changed.
void LabelPtSelect::dealSelect()
{
    if (m_polygons == nullptr || m_reduce == nullptr || m_polygons->GetFeatureSchema() == nullptr
        || m_reduce->GetFeatureSchema() == nullptr)
        return;
    StoreCore::FeatureSchema* polygonSchema = m_polygons->GetFeatureSchema();
    StoreCore::FeatureSchema* reduceSchema = m_reduce->GetFeatureSchema();
    // The selection works on geometry, so reading attributes is switched off for both layers and
    // switched on again at the end. A return added in between would leave the layers without
    // attributes.
    polygonSchema->SetAttributeIgnored(true);
    reduceSchema->SetAttributeIgnored(true);
    // The field methods sort by the elevation field: it stays read.
    const int elevation = elevationIndex();
    if (elevation >= 0 && reduceSchema->GetField(elevation) != nullptr)
        reduceSchema->GetField(elevation)->SetIgnored(false);
    // Filters left over from earlier use would hide polygons from the loop and from the grid test
    // further down.
    m_polygons->SetAttributeFilter(nullptr);
    m_polygons->SetSpatialFilter(nullptr, StoreCore::SpatialOperations_Intersects, true);

    // A set, so a candidate chosen for two areas counts once.
    std::set<int> selection;
    StoreCoreVectorT<int> covered;
    double totalArea = 0.0;
    m_polygons->ResetReading();
    while (Feature* feature = m_polygons->GetNextFeature()) {
        const Geometry* area = feature->GetGeometry();
        if (area == nullptr) {
            Feature::DestroyFeature(feature);
            continue;
        }
        const double size = Algorithm::GeometryAlgorithm::cacGeometryArea(area);
        // Small polygons are counted in the total before the limit drops them, because the mean
        // size below divides by the number of polygons in the layer.
        totalArea += size;
        if (size < m_limitArea) {
            Feature::DestroyFeature(feature);
            continue;
        }
        // The store tools relate the candidate to the query: a point inside
        // the polygon is within it.
        StoreCoreVectorT<int> inside =
            OverlayOps::DataStoreExtract::spatialFilterQuery(m_reduce, area, StoreCore::SpatialOperations_Within, true);
        // covered gathers the candidates inside the polygons that passed the area limit. Those in
        // smaller polygons are not added and stay open for the grid pass.
        StoreTools::DataStoreFilter::aggregateOperate(covered, inside, covered, StoreTools::AggregateType_Union);
        const int chosen = dealPolySelect(area, inside);
        if (chosen >= 0) {
            Feature* candidate = m_reduce->GetFeature(chosen);
            Point point;
            // A candidate that is not a point or has no members is refused. One without geometry
            // keeps the distance 0 and so passes only if the limit is 0 or less.
            bool usable = true;
            double distance = 0.0;
            if (candidate != nullptr && candidate->GetGeometry() != nullptr) {
                usable = labelPointOf(candidate->GetGeometry(), point);
                if (usable && area->getGeometryType() == Geometries::GeometryType_Polygon)
                    distance = SpatialCalc::GeoSpatialCaculation::PtDistToPolygon(
                        point, static_cast<const Geometries::Polygon*>(area), true);
                else if (usable && area->getGeometryType() == Geometries::GeometryType_MultiPolygon)
                    distance = SpatialCalc::GeoSpatialCaculation::PtDistToMultiPolygon(
                        point, static_cast<const Geometries::MultiPolygon*>(area), true);
            }
            Feature::DestroyFeature(candidate);
            // If the chosen candidate fails the distance limit, the polygon gets none: no second
            // choice is tried.
            if (usable && distance >= m_limitDistance)
                selection.insert(chosen);
        }
        Feature::DestroyFeature(feature);
    }
    m_polygons->ResetReading();

    // Starts from the candidate layer without criteria and takes away the covered ids; the
    // remainder goes to the grid pass.
    StoreCoreVectorT<int> open = m_reduce->CriteriaQuery(nullptr, nullptr, StoreCore::SpatialOperations_Intersects);
    StoreTools::DataStoreFilter::aggregateOperate(open, covered, open, StoreTools::AggregateType_Difference);
    double grid = m_gridLength;
    // Without a given length the cell side is the root of the mean polygon area, rounded down: 3
    // polygons with a total area of 1200 have a mean of 400 and give 20. A mean below 1 gives 0,
    // and the grid pass is left out.
    if (grid <= 0.0) {
        const int count = m_polygons->GetFeatureCount(true);
        if (count > 0)
            grid = std::floor(std::sqrt(totalArea / count));
        else {
            // With no polygons, the first candidate feature that has a geometry sets the side.
            // found is kept in a variable because the feature is destroyed before the loop is
            // left.
            grid = 0.0;
            m_reduce->ResetReading();
            while (Feature* feature = m_reduce->GetNextFeature()) {
                const bool found = feature->GetGeometry() != nullptr;
                if (found)
                    grid = std::sqrt(Algorithm::GeometryAlgorithm::cacGeometryArea(feature->GetGeometry()));
                Feature::DestroyFeature(feature);
                if (found)
                    break;
            }
            m_reduce->ResetReading();
        }
    }
    // Also guards the divisions by grid below.
    if (grid > 0.0 && !open.empty()) {
        LabelTree tree;
        std::vector<int> fids;
        // The limits start reversed, so the first vertex sets all four.
        double minX = DBL_MAX, minY = DBL_MAX, maxX = -DBL_MAX, maxY = -DBL_MAX;
        labelEachFeature(m_reduce, open, [&](Feature* feature) {
            const Geometry* geometry = feature->GetGeometry();
            if (geometry == nullptr)
                return;
            const Geometries::Envelope box = geometry->getEnvelope();
            const double low[2] = {box.getMinX(), box.getMinY()};
            const double high[2] = {box.getMaxX(), box.getMaxY()};
            // The value stored is the position that the id takes in fids on the next line.
            // Features without geometry return before both steps, which keeps tree and list in
            // step.
            tree.insertRect(low, high, fids.size());
            fids.push_back(feature->FID());
            Geometries::GeoVectorT<const Point*> vertices;
            Algorithm::GeometryAlgorithm::geometry2PointAryConst(geometry, vertices, false);
            for (const Point* vertex : vertices) {
                minX = std::min(minX, vertex->getX());
                minY = std::min(minY, vertex->getY());
                maxX = std::max(maxX, vertex->getX());
                maxY = std::max(maxY, vertex->getY());
            }
        });
        // The cast cuts off the fraction, so whole cells are counted: a width of 105 with a grid
        // of 20 gives 5 columns. The test for an empty list keeps the reversed start limits from
        // reaching the cast, where they would overflow.
        const long columns = fids.empty() ? 0 : static_cast<long>(std::fabs(maxX - minX) / grid);
        const long rows = fids.empty() ? 0 : static_cast<long>(std::fabs(maxY - minY) / grid);
        std::vector<std::size_t> hits;
        for (long i = 0; i < columns; ++i) {
            for (long j = 0; j < rows; ++j) {
                const double x0 = minX + i * grid;
                const double y0 = minY + j * grid;
                LabelGeometry centre(GeometryFactory::createPoint(minX + (i + 0.5) * grid, minY + (j + 0.5) * grid));
                // A cell belongs to the polygon pass if its centre meets a polygon, whatever that
                // polygon's size.
                if (!OverlayOps::DataStoreExtract::spatialFilterQuery(m_polygons, centre.get(),
                                                                      StoreCore::SpatialOperations_Intersects, true)
                         .empty())
                    continue;
                const double low[2] = {x0, y0};
                const double high[2] = {x0 + grid, y0 + grid};
                hits.clear();
                tree.searchRect(low, high, hits);
                if (hits.empty())
                    continue;
                // The tree may return hits in any order. Sorting them makes the outcome repeatable
                // where dealPolySelect falls back on the first candidate.
                std::sort(hits.begin(), hits.end());
                StoreCoreVectorT<int> candidates;
                for (std::size_t hit : hits)
                    candidates.push_back(fids[hit]);
                // A ring has to be closed, so the first corner is given again as the fifth.
                Geometries::GeoVectorT<Point> corners;
                corners.push_back(Point(x0, y0));
                corners.push_back(Point(x0 + grid, y0));
                corners.push_back(Point(x0 + grid, y0 + grid));
                corners.push_back(Point(x0, y0 + grid));
                corners.push_back(Point(x0, y0));
                LabelGeometry cell(GeometryFactory::createPolygon(GeometryFactory::createLinearRing(corners), true));
                // The cell stands in for a polygon here, but the area and distance limits are not
                // applied to it. A candidate on the edge between two cells may be chosen for both,
                // which the set absorbs.
                const int chosen = dealPolySelect(cell.get(), candidates);
                if (chosen >= 0)
                    selection.insert(chosen);
            }
        }
    }

    thin(selection);
    // Ids are appended, so a second run on the same object adds to the earlier result.
    for (int fid : selection)
        m_result.push_back(fid);
    polygonSchema->SetAttributeIgnored(false);
    reduceSchema->SetAttributeIgnored(false);
}

// Thins greedily in the order of feature ids: a point still standing marks its nearest neighbours
// within m_minDistance as removed. With ids rising along a line, points at 0, 8 and 16 and a
// distance of 10, the first removes the second, and the first and third remain.
void LabelPtSelect::thin(std::set<int>& selection) const
{
    StoreCoreVectorT<int> ids;
    for (int fid : selection)
        ids.push_back(fid);
    std::vector<std::pair<int, Point> > points;
    labelEachFeature(m_reduce, ids, [&](Feature* feature) {
        Geometries::GeoVectorT<const Point*> vertices;
        if (feature->GetGeometry() != nullptr)
            Algorithm::GeometryAlgorithm::geometry2PointAryConst(feature->GetGeometry(), vertices, false);
        // The first vertex stands for the feature. A feature without vertices never enters the
        // list, so it cannot be removed and stays selected.
        if (!vertices.empty())
            points.emplace_back(feature->FID(), *vertices[0]);
    });
    // Sorting by id makes the outcome independent of the order in which the store delivers
    // features.
    std::sort(points.begin(), points.end(),
              [](const std::pair<int, Point>& a, const std::pair<int, Point>& b) { return a.first < b.first; });
    LabelTree tree;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const double at[2] = {points[i].second.getX(), points[i].second.getY()};
        tree.insertRect(at, at, i);
    }
    std::vector<bool> removed(points.size(), false);
    std::vector<std::size_t> hits;
    std::vector<std::pair<double, std::size_t> > near;
    for (std::size_t i = 0; i < points.size(); ++i) {
        // A removed point has no say any more; otherwise a chain of close points could be wiped
        // out almost entirely.
        if (removed[i])
            continue;
        const Point& p = points[i].second;
        // The square search reaches further than the distance in its corners, up to about 1.41
        // times, so the true distance is tested for each hit below.
        const double low[2] = {p.getX() - m_minDistance, p.getY() - m_minDistance};
        const double high[2] = {p.getX() + m_minDistance, p.getY() + m_minDistance};
        hits.clear();
        tree.searchRect(low, high, hits);
        near.clear();
        for (std::size_t hit : hits) {
            if (hit == i)
                continue;
            const double d = Algorithm::GeometryAlgorithm::cacPtDist(p, points[hit].second, true);
            if (d <= m_minDistance)
                near.emplace_back(d, hit);
        }
        // Nearest first, and by position on equal distance. If there are more neighbours than the
        // limit, the farther ones keep their own turn and may then mark this point in return.
        std::sort(near.begin(), near.end());
        for (std::size_t k = 0; k < near.size() && k < kLabelNeighbours; ++k)
            removed[near[k].second] = true;
    }
    // The set is changed after the marking has ended, so the loop above works on a fixed list.
    for (std::size_t i = 0; i < points.size(); ++i)
        if (removed[i])
            selection.erase(points[i].first);
}

// Returns the id of one candidate or a negative code. The list is taken by value because the
// sorting methods reorder it. A lone candidate wins whatever the method, even if that method's
// field or reference point is missing.
int LabelPtSelect::dealPolySelect(const Geometry* area, StoreCoreVectorT<int> candidates)
{
    if (candidates.empty())
        return kLabelFailed;
    if (candidates.size() == 1)
        return candidates[0];
    switch (m_method) {
    case LabelPtSelectMethod_InteriorPoint: {
        LabelGeometry point(Algorithm::GeometryInteriorPointExtractor::extractGeometryInteriorPoint(area, 0.65, 0.85));
        if (!point)
            return -1;
        return byNearest(candidates, point.get());
    }
    case LabelPtSelectMethod_LeastSummedDistance:
        return bySummedDistance(candidates);
    case LabelPtSelectMethod_VertexMean: {
        Geometries::GeoVectorT<const Point*> vertices;
        Algorithm::GeometryAlgorithm::geometry2PointAryConst(area, vertices, false);
        if (vertices.empty())
            return kLabelFailed;
        double x = 0.0;
        double y = 0.0;
        // The plain mean of the vertices, not weighted by length or area: (0,0), (4,0) and (4,2)
        // give about (2.67, 0.67). Closely spaced vertices pull it towards themselves.
        for (const Point* vertex : vertices) {
            x += vertex->getX();
            y += vertex->getY();
        }
        LabelGeometry mean(GeometryFactory::createPoint(x / vertices.size(), y / vertices.size()));
        return byNearest(candidates, mean.get());
    }
    case LabelPtSelectMethod_Centroid: {
        // The centroid of a concave area can lie outside it. That does no harm here, as it serves
        // merely as the reference for the sorting.
        LabelGeometry centroid(GeosBridge::GeometryAlgo::getCentroid(area));
        if (!centroid)
            return kLabelFailed;
        return byNearest(candidates, centroid.get());
    }
    case LabelPtSelectMethod_HighestElevation:
        return byField(candidates, false, -4);
    // Sorts exactly as the method above; only the code for a missing elevation field differs.
    case LabelPtSelectMethod_HighestElevation2:
        return byField(candidates, false, -5);
    case LabelPtSelectMethod_LowestElevation:
        return byField(candidates, true, -6);
    // A method without a case of its own falls back on the first candidate.
    default:
        return candidates[0];
    }
}

// Reorders the caller's list by the reference geometry and takes its head; a failed sort gives the
// failure code.
int LabelPtSelect::byNearest(StoreCoreVectorT<int>& candidates, const Geometry* reference)
{
    if (!OverlayOps::DataStoreEdit::sortSelections(m_reduce, candidates, reference) || candidates.empty())
        return kLabelFailed;
    return candidates[0];
}

// Descending order brings the highest value to the front, ascending the lowest. The sort reads the
// elevation attribute, which is why dealSelect exempts that field when it switches attributes off.
int LabelPtSelect::byField(StoreCoreVectorT<int>& candidates, bool ascending, int missing)
{
    if (elevationIndex() < 0)
        return missing;
    if (!OverlayOps::DataStoreEdit::sortSelections(m_reduce, candidates, m_elevField.c_str(), ascending, true, true)
        || candidates.empty())
        return kLabelFailed;
    return candidates[0];
}

// Takes the candidate whose distances to the others in its block add up to the least. For points
// at 0, 1 and 5 on a line the sums are 6, 5 and 9, so the one at 1 wins. The work grows with the
// square of the block size.
int LabelPtSelect::bySummedDistance(const StoreCoreVectorT<int>& candidates)
{
    int best = kLabelFailed;
    double bestSum = DBL_MAX;
    for (std::size_t start = 0; start < candidates.size(); start += kLabelBlock) {
        StoreCoreVectorT<int> block;
        for (std::size_t i = start; i < candidates.size() && i < start + kLabelBlock; ++i)
            block.push_back(candidates[i]);
        StoreCoreVectorT<Feature*> features;
        m_reduce->GetFeature(block, features);
        for (std::size_t i = 0; i < features.size(); ++i) {
            if (features[i] == nullptr || features[i]->GetGeometry() == nullptr)
                continue;
            double sum = 0.0;
            for (std::size_t j = 0; j < features.size(); ++j)
                if (j != i && features[j] != nullptr && features[j]->GetGeometry() != nullptr)
                    sum += GeosBridge::GeometryAlgo::distance(features[i]->GetGeometry(), features[j]->GetGeometry());
            // On equal sums the candidate met first is kept.
            if (sum < bestSum) {
                bestSum = sum;
                best = features[i]->FID();
            }
        }
        // Destroyed after the double loop, because any feature of the block can still be needed as
        // a partner.
        for (Feature* feature : features)
            Feature::DestroyFeature(feature);
    }
    return best;
}

// Returns the id with the largest value, -1 if there are no ids, no layer or no values, and -5 if
// the field is missing or not numeric. It reads the attribute directly, so the field must not be
// ignored at that time.
int LabelPtSelect::findMaxInField(int fieldIndex, const StoreCoreVectorT<int>& fids)
{
    if (fids.empty() || m_reduce == nullptr || m_reduce->GetFeatureSchema() == nullptr)
        return -1;
    const StoreCore::Field* field = m_reduce->GetFeatureSchema()->GetField(fieldIndex);
    if (field == nullptr || !labelNumericType(field->Datatype()))
        return -5;
    int best = -1;
    double largest = -DBL_MAX;
    labelEachFeature(m_reduce, fids, [&](Feature* feature) {
        const StoreCore::AttributeMap& values = feature->Attributemap();
        if (!values.find(fieldIndex))
            return;
        const double value = values.at(fieldIndex).toDouble();
        // Testing best first lets the first value in whatever its size; equal values later on do
        // not replace it.
        if (best < 0 || value > largest) {
            largest = value;
            best = feature->FID();
        }
    });
    return best;
}

// The counterpart for the smallest value, with -6 for a missing or non-numeric field.
int LabelPtSelect::findMinInField(int fieldIndex, const StoreCoreVectorT<int>& fids)
{
    if (fids.empty() || m_reduce == nullptr || m_reduce->GetFeatureSchema() == nullptr)
        return -1;
    const StoreCore::Field* field = m_reduce->GetFeatureSchema()->GetField(fieldIndex);
    if (field == nullptr || !labelNumericType(field->Datatype()))
        return -6;
    int best = -1;
    double smallest = DBL_MAX;
    labelEachFeature(m_reduce, fids, [&](Feature* feature) {
        const StoreCore::AttributeMap& values = feature->Attributemap();
        if (!values.find(fieldIndex))
            return;
        const double value = values.at(fieldIndex).toDouble();
        if (best < 0 || value < smallest) {
            smallest = value;
            best = feature->FID();
        }
    });
    return best;
}

bool LabelPtSelect::exportSelectResult(DataStore* store)
{
    // An empty selection succeeds without writing; a null store fails here without setting a
    // message.
    if (store == nullptr || m_result.empty() || m_reduce == nullptr)
        return store != nullptr;
    // The spatial index is not kept up during the inserts but switched on again after the last
    // block.
    store->SetUpdateSpatialIndex(false);
    bool written = true;
    for (std::size_t start = 0; start < m_result.size(); start += kLabelBlock) {
        StoreCoreVectorT<int> block;
        for (std::size_t i = start; i < m_result.size() && i < start + kLabelBlock; ++i)
            block.push_back(m_result[i]);
        StoreCoreVectorT<Feature*> features;
        m_reduce->GetFeature(block, features);
        // A refused block does not stop the others. The failure is remembered and reported once
        // the index is on again.
        if (!features.empty() && !store->InsertFeature(features))
            written = false;
        for (Feature* feature : features)
            Feature::DestroyFeature(feature);
    }
    store->SetUpdateSpatialIndex(true);
    store->ResetReading();
    if (!written)
        return LastError::fail(kLabelSelect, "the output layer refused selected points");
    return true;
}

// Creates a Shapefile store modelled on the candidate layer, named after the file, and fills it
// through the other overload. With an empty selection the store is still created but stays without
// features.
bool LabelPtSelect::exportSelectResult(const char* path)
{
    if (path == nullptr || m_reduce == nullptr)
        return LastError::fail(kLabelSelect, "no output path or no candidate layer");
    const std::string layer = getFileBaseName(path);
    DataStore* store = OverlayOps::DataStoreSetup::createConnectionAndDataStore(
        m_reduce, path, layer.c_str(), StoreCore::DatastoreType_SHP, true, false, nullptr);
    if (store == nullptr)
        return LastError::fail(kLabelSelect, std::string("the output layer cannot be created at ") + path);
    const bool written = exportSelectResult(store);
    // The result is kept in a variable so that the store and its connection are released after a
    // failed write too.
    OverlayOps::DataStoreImport::releaseDataStoreAndConnection(store, true);
    return written;
}

} // namespace CartoKernel
} // namespace Vel
