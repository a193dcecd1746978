/*
 * Thins point layers by a removal ratio and returns the FIDs of the points that stay or copies
 * their features to a result layer. Points are gathered with their features' FIDs, the simplifier
 * returns surviving coordinates, and these are traced back to FIDs before a feature is copied.
 * With a region layer this runs region by region, the ratio read from a field and high ratios left
 * to LayerExtract::randSelect; one set of written FIDs runs through all regions, so a feature in
 * two overlapping regions is copied once. The overloads taking paths open the layers and call
 * those taking stores.
 */
#include <CartoOps/settlement/PointGroupSimplify.h>

#include "../common/SchemaText.h"
#include "../support/FeatureBlocks.h"
#include "../support/LayerPaths.h"

#include <Algorithm/triangulate/PointGroupContour.h>
#include <CartoKernel/point/PointGroupSimplifier.h>
#include <CartoOps/layer/LayerExtract.h>
#include <Geometries/GeoVectorT.h>
#include <Geometries/MultiPoint.h>
#include <Geometries/Point.h>
#include <OverlayOps/DataStoreExtract.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreStream.h>

#include <algorithm>
#include <memory>
#include <set>
#include <sstream>
#include <utility>
#include <vector>

namespace Vel {
namespace CartoKernel {

using StoreCore::DataStore;
using StoreCore::Feature;
typedef StoreCore::StoreCoreVectorT<int> PointGroupFids;

namespace {

const char* const kPointGroupOperation = "point-group simplification";
// The region form hands the outline no length limit: the largest float.
const double kPointGroupRegionLength = 3.4028234663852886e38;

// The listed features' points, multipoint members one by one, each with
// the FID of its feature; the FIDs of the kept ones, each position of the
// list taken once, so candidates at one place are told apart.
PointGroupFids pointGroupKept(DataStore* points, const PointGroupFids& fids, double removeRatio, double maxLength)
{
    // coordinates and owners run in parallel: owners[i] is the FID of the feature that gave
    // coordinates[i]. Both must grow together, or survivors are booked to the wrong feature.
    Geometries::GeoVectorT<Geometries::Point> coordinates;
    std::vector<int> owners;
    visitFeatureBlocks(points, fids, [&](Feature& feature) {
        const Geometries::Geometry* geometry = feature.GetGeometry();
        if (geometry == nullptr)
            return true;
        if (geometry->getGeometryType() == Geometries::GeometryType_Point) {
            coordinates.push_back(*static_cast<const Geometries::Point*>(geometry));
            owners.push_back(feature.FID());
        } else if (geometry->getGeometryType() == Geometries::GeometryType_MultiPoint) {
            const auto* multi = static_cast<const Geometries::MultiPoint*>(geometry);
            // A multipoint of three members enters its FID three times. If two of them survive,
            // the FID stands twice in the returned list; pointGroupWrite drops the repeat.
            for (std::uint64_t i = 0; i < multi->getCount(); ++i) {
                coordinates.push_back(multi->getPoint(i));
                owners.push_back(feature.FID());
            }
        }
        return true;
    });
    PointGroupFids kept;
    if (coordinates.size() == 0)
        return kept;
    const Geometries::GeoVectorT<Geometries::Point> survivors =
        PointGroupSimplifier::simplify(coordinates, removeRatio, maxLength);
    Algorithm::PointGroupContour::IndexList matches;
    Algorithm::PointGroupContour::extractPartPoints(coordinates, survivors, matches);
    // The matcher may name one position for several survivors at one
    // place: the survivors there take the positions of the place in turn.
    std::vector<std::size_t> order(coordinates.size());
    // With points A(0,0), B(5,5) and a second A(0,0) at positions 0, 1 and 2, the sort below turns
    // order 0, 1, 2 into 0, 2, 1: points at one place become neighbours.
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    auto samePlace = [&coordinates](std::size_t a, std::size_t b) {
        return coordinates[a].getX() == coordinates[b].getX() && coordinates[a].getY() == coordinates[b].getY();
    };
    std::sort(order.begin(), order.end(), [&coordinates](std::size_t a, std::size_t b) {
        if (coordinates[a].getX() != coordinates[b].getX())
            return coordinates[a].getX() < coordinates[b].getX();
        if (coordinates[a].getY() != coordinates[b].getY())
            return coordinates[a].getY() < coordinates[b].getY();
        return a < b;
    });
    // Per position its rank in that order, and per first rank of a place
    // how many of the place's ranks went to survivors.
    std::vector<std::pair<std::size_t, std::size_t> > ranks(order.size());
    // The pair's halves are indexed differently: first belongs to a position in coordinates,
    // second to a rank in order. In the example above position 2 has rank 1, so ranks[2].first is
    // 1, while the count for place A is kept in ranks[0].second.
    for (std::size_t r = 0; r < order.size(); ++r)
        ranks[order[r]].first = r;
    for (unsigned long long match : matches) {
        const std::size_t position = static_cast<std::size_t>(match);
        if (position >= coordinates.size())
            continue;
        std::size_t first = ranks[position].first;
        // Steps back to the first rank of the place, since the count is kept there and all matches
        // at that place must find the same one.
        while (first > 0 && samePlace(order[first - 1], position))
            --first;
        // If the matches are 0 and 0 in the example, the first takes rank 0 and the second rank 1,
        // giving owners[0] and then owners[2]. A third match there would reach rank 2, which is B,
        // and is dropped by the test below.
        const std::size_t next = first + ranks[first].second;
        if (next < order.size() && samePlace(order[next], position)) {
            kept.push_back(owners[order[next]]);
            ++ranks[first].second;
        }
    }
    return kept;
}

// The listed features copied into result, those in written passed over and
// added to it.
bool pointGroupWrite(DataStore* points, const PointGroupFids& fids, DataStore* result, std::set<int>& written)
{
    // The set is changed before the copying, and it also removes repeats within fids, so a
    // multipoint feature with two surviving members is fetched once.
    PointGroupFids fresh;
    for (int fid : fids)
        if (written.insert(fid).second)
            fresh.push_back(fid);
    BulkInsert sink(result);
    return visitFeatureBlocks(points, fresh, [&](Feature& feature) { return sink.insert(feature); });
}

bool pointGroupStoreToStore(DataStore* points, PointGroupFids& fids, DataStore* result, double removeRatio,
                            double maxLength, std::set<int>& written)
{
    if (points == nullptr || result == nullptr)
        return StoreCore::LastError::fail(kPointGroupOperation, "no point or result layer");
    // A ratio of exactly 1.0 leaves nothing to copy and counts as success. The test comes before
    // the candidates are listed, so a layer without any is no failure in this case.
    if (removeRatio == 1.0)
        return true;
    if (!listAllFeaturesIfEmpty(points, fids))
        return StoreCore::LastError::fail(kPointGroupOperation, "the point layer has no candidate");
    return pointGroupWrite(points, pointGroupKept(points, fids, removeRatio, maxLength), result, written);
}

// The percentage a region's field text begins with; fallback for an empty
// text or one that begins with no number.
double pointGroupPercent(const Feature& region, int index, double fallback)
{
    if (!region.Attributemap().find(index))
        return fallback;
    char* text = StoreTools::DataStoreStream::getVariantString(region.Attributemap().at(index));
    double percent = fallback;
    if (text != nullptr && *text != '\0') {
        std::istringstream stream(text);
        // A failed read may have overwritten percent, by the standard with 0 when there is no
        // number, so the fallback is put back. "35 %" reads as 35 and the rest is ignored; "abc"
        // gives the fallback.
        if (!(stream >> percent))
            percent = fallback;
    }
    StoreTools::DataStoreStream::freeString(text);
    return percent;
}

} // namespace

// Copies nothing. A null layer or one without candidates gives an empty list, and a FID can occur
// more than once when several members of a multipoint survive.
PointGroupFids PointGroupSimplify::simplify(DataStore* points, PointGroupFids& fids, double removeRatio,
                                            double maxLength)
{
    if (points == nullptr || !listAllFeaturesIfEmpty(points, fids))
        return PointGroupFids();
    return pointGroupKept(points, fids, removeRatio, maxLength);
}

bool PointGroupSimplify::simplify(DataStore* points, PointGroupFids& fids, DataStore* result, double removeRatio,
                                  double maxLength)
{
    std::set<int> written;
    return pointGroupStoreToStore(points, fids, result, removeRatio, maxLength, written);
}

bool PointGroupSimplify::simplify(DataStore* points, PointGroupFids& fids, const char* resultPath,
                                  double removeRatio, double maxLength)
{
    if (points == nullptr || !layerPathGiven(resultPath))
        return StoreCore::LastError::fail(kPointGroupOperation, "no point layer or result path");
    // From here on every return passes its outcome through layers.finish; the test above comes
    // before a layer is created and returns directly.
    LayerPaths layers;
    DataStore* result = layers.createOutput(points, resultPath);
    if (result == nullptr)
        return layers.finish(false);
    return layers.finish(simplify(points, fids, result, removeRatio, maxLength));
}

bool PointGroupSimplify::simplify(const char* pointPath, PointGroupFids& fids, const char* resultPath,
                                  double removeRatio, double maxLength)
{
    if (!layerPathGiven(pointPath) || !layerPathGiven(resultPath))
        return StoreCore::LastError::fail(kPointGroupOperation, "a point path and a result path are needed");
    LayerPaths layers;
    DataStore* points = layers.openInput(pointPath, false);
    DataStore* result = points != nullptr ? layers.createOutput(points, resultPath) : nullptr;
    if (result == nullptr)
        return layers.finish(false);
    return layers.finish(simplify(points, fids, result, removeRatio, maxLength));
}

// Each region thins the points that the query with op finds for it, by its own percentage. Regions
// without geometry, without points or with an empty choice leave the answer as it is, so it stays
// false if no region had points to handle. The first failed write ends the run with false.
bool PointGroupSimplify::simplify(DataStore* points, DataStore* regions, const char* fieldName, DataStore* result,
                                  StoreCore::SpatialOperations op, double defaultPercent)
{
    if (points == nullptr || regions == nullptr || fieldName == nullptr || result == nullptr)
        return StoreCore::LastError::fail(kPointGroupOperation, "a point, region or result layer or the field is missing");
    StoreCore::FeatureSchema* schema = regions->GetFeatureSchema();
    if (schema == nullptr)
        return StoreCore::LastError::fail(kPointGroupOperation, "the region layer has no schema");
    const int index = schema->GetFieldIndex(toSchemaText(fieldName, schema->GetStringEncoding()).c_str());
    if (index < 0)
        return StoreCore::LastError::fail(kPointGroupOperation,
                                          std::string("the region layer has no field ") + fieldName);
    // Filters or a read position set earlier would hide regions from the loop. They are cleared
    // here and not put back afterwards.
    regions->ResetReading();
    regions->SetAttributeFilter(nullptr);
    regions->SetSpatialFilter(nullptr, StoreCore::SpatialOperations_Intersects, true);
    bool answer = false;
    std::set<int> written;
    for (;;) {
        std::unique_ptr<Feature, void (*)(Feature*)> region(regions->GetNextFeature(), &Feature::DestroyFeature);
        if (region == nullptr)
            break;
        if (region->GetGeometry() == nullptr)
            continue;
        double percent = pointGroupPercent(*region, index, defaultPercent);
        // The default goes through the same limits as the field: -5 becomes 0 and 140 becomes 100,
        // so ratio lies between 0 and 1.
        percent = percent < 0.0 ? 0.0 : (percent > 100.0 ? 100.0 : percent);
        const double ratio = percent / 100.0;
        PointGroupFids inside = OverlayOps::DataStoreExtract::spatialFilterQuery(points, region->GetGeometry(), op, false);
        // An empty list must not go further: pointGroupStoreToStore hands such a list to
        // listAllFeaturesIfEmpty, which could widen the candidates from this region to the whole
        // layer.
        if (inside.size() == 0)
            continue;
        // A field value of 40 gives 0.4 and goes to the simplifier; 95 gives 0.95 and goes to
        // randSelect. Both branches share the written set.
        if (ratio < 0.9) {
            if (!pointGroupStoreToStore(points, inside, result, ratio, kPointGroupRegionLength, written)) {
                StoreCore::LastError::addContext("region", std::to_string(region->FID()));
                regions->ResetReading();
                return false;
            }
            answer = true;
        } else {
            const PointGroupFids chosen = LayerExtract::randSelect(points, inside, ratio);
            if (chosen.size() == 0)
                continue;
            if (!pointGroupWrite(points, chosen, result, written)) {
                StoreCore::LastError::addContext("region", std::to_string(region->FID()));
                regions->ResetReading();
                return false;
            }
            answer = true;
        }
    }
    regions->ResetReading();
    return answer;
}

bool PointGroupSimplify::simplify(const char* pointPath, const char* regionPath, const char* fieldName,
                                  const char* resultPath, StoreCore::SpatialOperations op, double defaultPercent)
{
    if (!layerPathGiven(pointPath) || !layerPathGiven(regionPath) || !layerPathGiven(resultPath))
        return StoreCore::LastError::fail(kPointGroupOperation, "a point, a region and a result path are needed");
    LayerPaths layers;
    DataStore* points = layers.openInput(pointPath, false);
    // Each step depends on the one before, so result is null if any of the three failed. The
    // output is created from the point layer, not from the regions.
    DataStore* regions = points != nullptr ? layers.openInput(regionPath, false) : nullptr;
    DataStore* result = regions != nullptr ? layers.createOutput(points, resultPath) : nullptr;
    if (result == nullptr)
        return layers.finish(false);
    return layers.finish(simplify(points, regions, fieldName, result, op, defaultPercent));
}

} // namespace CartoKernel
} // namespace Vel
