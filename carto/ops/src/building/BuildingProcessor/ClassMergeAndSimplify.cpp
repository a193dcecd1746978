#include <CartoOps/building/BuildingProcessor.h>

#include "../../support/FeatureBlocks.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/geom/GeometryUtil.h>
#include <CartoKernel/aggregate/PolygonMerge.h>
#include <CartoKernel/building/BuildingMerge.h>
#include <CartoKernel/building/BuildingSimplifier.h>
#include <Geometries/Geometry.h>
#include <Geometries/GeometryDestroyer.h>
#include <Geometries/GeometryFactory.h>
#include <GeosBridge/GeometryAlgo.h>
#include <StoreCore/Connection.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/LastError.h>

#include <memory>
#include <string>

namespace Vel {
namespace CartoKernel {

namespace {

// The map length taken when the given one is not positive (3 m at 1:1000).
constexpr double kDefaultLengthValue = 0.003;

struct FeatureDeleter {
    void operator()(StoreCore::Feature* feature) const { StoreCore::Feature::DestroyFeature(feature); }
};
using FeaturePtr = std::unique_ptr<StoreCore::Feature, FeatureDeleter>;

using GeometryPtr = std::unique_ptr<Geometries::Geometry, Geometries::GeometryDestroyer>;

std::string layerName(StoreCore::DataStore* store)
{
    const char* name = store->GetLayerName();
    return name != nullptr ? name : "";
}

StoreCore::StoreCoreVectorT<int> idList(const std::vector<int>& ids)
{
    StoreCore::StoreCoreVectorT<int> list;
    for (int id : ids)
        list.push_back(id);
    return list;
}

// The largest geometry-bearing feature seen so far; of equal areas the
// later one.
struct LargestFeature {
    int fid = -1;
    double area = 0.0;

    void see(const StoreCore::Feature& feature)
    {
        const double measured = Algorithm::GeometryAlgorithm::cacGeometryArea(feature.GetGeometry());
        if (fid < 0 || measured >= area) {
            fid = feature.FID();
            area = measured;
        }
    }
};

// Writes a new feature with the attributes of the source feature and the
// geometry (taken over) into the output; whether the output took it.
bool writeWithAttributesOf(StoreCore::DataStore* input, int sourceId, Geometries::Geometry* geometry,
    StoreCore::DataStore* output)
{
    GeometryPtr owned(geometry);
    FeaturePtr source(input->GetFeature(sourceId));
    if (source == nullptr)
        return StoreCore::LastError::fail("layer " + layerName(input), "feature " + std::to_string(sourceId)
            + " cannot be read");
    StoreCore::Feature feature(-1, "", output->GetFeatureSchema());
    feature.FillWithFeature(source.get(), false, false);
    feature.SetGeometry(owned.release(), true);
    if (output->InsertFeature(&feature) >= 0)
        return true;
    StoreCore::LastError::setIfNone("result layer " + layerName(output), "refused the merged feature");
    return false;
}

} // namespace

ClassMergeOutcome BuildingProcessor::mergeBuildingClass(StoreCore::DataStore* input, const std::vector<int>& fids,
    double alphaScale, double shapeScale, StoreCore::DataStore* output)
{
    if (input == nullptr || output == nullptr) {
        StoreCore::LastError::fail("building merge", "no input or result layer");
        return ClassMergeOutcome::Failed;
    }
    BuildingMerge merge;
    LargestFeature largest;
    // Copies of the footprints, released when the list goes.
    struct OwnedList {
        PolygonMerge::GeometryList items;
        ~OwnedList()
        {
            for (Geometries::Geometry* item : items)
                Geometries::GeometryFactory::destoryGeometry(item);
        }
    } footprints;
    visitFeatureBlocks(input, idList(fids), [&](StoreCore::Feature& feature) {
        const Geometries::Geometry* geometry = feature.GetGeometry();
        if (geometry == nullptr)
            return true;
        merge.addGeometry(geometry);
        largest.see(feature);
        footprints.items.push_back(geometry->clone());
        return true;
    });
    if (footprints.items.empty())
        return ClassMergeOutcome::NoGeometry;
    // A class of one building is copied as it is.
    if (footprints.items.size() == 1) {
        Geometries::Geometry* only = footprints.items[0];
        footprints.items.clear();
        return writeWithAttributesOf(input, largest.fid, only, output) ? ClassMergeOutcome::Written
                                                                       : ClassMergeOutcome::Failed;
    }
    merge.cacOutlineGeometry(alphaScale, shapeScale);
    // Only the polygonal parts of the outline go into the polygon layer:
    // without a hull, or with only lines and points left, nothing is
    // written.
    PolygonMerge::GeometryList outline;
    outline.push_back(merge.getMergedPolygon());
    GeometryPtr polygons(PolygonMerge::extractPurePolygon(outline));
    if (polygons == nullptr) {
        StoreCore::LastError::setIfNone("layer " + layerName(input),
            "the outline of the class of feature " + std::to_string(fids.front()) + " holds no polygon");
        return ClassMergeOutcome::Failed;
    }
    // The squared notches cut out of the hull may bite into a building:
    // the outline is united with the footprints, so that it covers every
    // building of the class.
    PolygonMerge::GeometryList parts(footprints.items);
    parts.push_back(polygons.get());
    Geometries::Geometry* covering = PolygonMerge::mergePolygons(parts);
    if (covering != nullptr)
        PolygonMerge::getPurePolygon(covering);
    // Footprints whose corners lie a rounding error off the outline's
    // leave empty holes and needles in the union.
    Algorithm::GeometryUtil::removeEmptyRings(covering);
    if (covering == nullptr)
        covering = polygons.release();
    return writeWithAttributesOf(input, largest.fid, covering, output) ? ClassMergeOutcome::Written
                                                                       : ClassMergeOutcome::Failed;
}

bool BuildingProcessor::mergePolygonClasses(StoreCore::DataStore* input, const std::vector<std::vector<int>>& classes,
    const PolygonClassMergeOptions& options, StoreCore::DataStore* output)
{
    const std::string subject = "polygon merge";
    if (input == nullptr || output == nullptr)
        return StoreCore::LastError::fail(subject, "no input or result layer");
    PolygonMerge merge;
    merge.setDensityScale(options.densityScale);
    merge.setDistanceFilterEpsilon(options.distanceFilterEpsilon);
    merge.setCollinearAngleEpsilon(options.collinearAngleEpsilon);
    merge.setObtuseAngleEpsilon(options.obtuseAngleEpsilon);
    merge.setIslandRemovedFlag(options.islandRemoved);
    merge.setRectlizeTriangleFlag(options.rectlizeTriangle);
    // Every feature of every class goes into the one merge.
    LargestFeature largest;
    for (const std::vector<int>& ids : classes) {
        visitFeatureBlocks(input, idList(ids), [&](StoreCore::Feature& feature) {
            if (feature.GetGeometry() == nullptr)
                return true;
            merge.addSourceGeometry(feature.GetGeometry());
            largest.see(feature);
            return true;
        });
    }
    if (largest.fid < 0)
        return StoreCore::LastError::fail(subject, "no listed feature of layer " + layerName(input)
            + " has a geometry");
    merge.cacBridgeGeometry();
    merge.mergePolygons();
    // Degenerate merges are kept as null entries: only the polygons go into
    // the union.
    PolygonMerge::GeometryList polygons;
    for (Geometries::Geometry* merged : merge.getMergedPolygon()) {
        if (merged != nullptr)
            polygons.push_back(merged);
    }
    Geometries::Geometry* united = polygons.empty() ? nullptr : PolygonMerge::mergePolygons(polygons);
    if (united != nullptr)
        PolygonMerge::getPurePolygon(united);
    if (united == nullptr)
        return StoreCore::LastError::fail(subject, "the merge of layer " + layerName(input) + " holds no polygon");
    BulkInsert writing(output);
    return writeWithAttributesOf(input, largest.fid, united, output);
}

bool BuildingProcessor::processBuildingSimplify(StoreCore::DataStore* input, StoreCore::StoreCoreVectorT<int>& fids,
    StoreCore::DataStore* result, double scale, double lengthValue, double areaThreshold, bool holeSimplify,
    bool outputHole, bool regression, BuildingSimplifyCounts* counts)
{
    const std::string subject = "building simplification";
    if (input == nullptr || result == nullptr)
        return StoreCore::LastError::fail(subject, "no input or result layer");
    if (input->GetConnection() == nullptr || result->GetConnection() == nullptr)
        return StoreCore::LastError::fail(subject, "a layer has no connection");
    if (!result->GetConnection()->GetAccessUpdate())
        return StoreCore::LastError::fail(subject, "the result layer does not allow updates");
    if (!listAllFeaturesIfEmpty(input, fids))
        return StoreCore::LastError::fail(subject, "the input layer has no features");

    if (lengthValue <= 0.0)
        lengthValue = kDefaultLengthValue;
    BuildingSimplifier simplifier;
    if (scale != 0.0)
        simplifier.setScaleAndSOV(scale, lengthValue);
    else
        simplifier.setLengthThreshold(lengthValue);
    simplifier.setAreaThreshold(areaThreshold);
    simplifier.setHoleSimplify(holeSimplify);
    simplifier.setOutputHole(outputHole);
    simplifier.setRegression(regression);

    BuildingSimplifyCounts local;
    BuildingSimplifyCounts& tally = counts != nullptr ? *counts : local;
    tally = BuildingSimplifyCounts();
    BulkInsert writer(result);
    return visitFeatureBlocks(input, fids, [&](StoreCore::Feature& feature) {
        const Geometries::Geometry* source = feature.GetGeometry();
        if (source == nullptr) {
            ++tally.dropped;
            return true;
        }
        simplifier.setSourceGeometry(source);
        const bool simplified = simplifier.simplify() && simplifier.getResultGeometry() != nullptr;
        if (!simplified) {
            simplifier.reset();
            ++tally.dropped;
            return true;
        }
        // An outline that crosses itself (or is invalid for another reason)
        // would be a broken polygon in the result: the building keeps its
        // source outline.
        const Geometries::Geometry* outline = simplifier.getResultGeometry();
        if (simplifier.isResultGeoSelfIntersect() || GeosBridge::GeometryAlgo::isValid(outline) != 1)
            ++tally.keptSource;
        else
            feature.SetGeometry(outline->clone(), true);
        simplifier.reset();
        if (!writer.insert(feature))
            return false;
        ++tally.written;
        return true;
    });
}

bool BuildingProcessor::processBuildingSimplify(StoreCore::DataStore* input, StoreCore::DataStore* result,
    double scale, double lengthValue, double areaThreshold, bool holeSimplify, bool outputHole, bool regression,
    BuildingSimplifyCounts* counts)
{
    StoreCore::StoreCoreVectorT<int> every;
    return processBuildingSimplify(input, every, result, scale, lengthValue, areaThreshold, holeSimplify, outputHole,
        regression, counts);
}

} // namespace CartoKernel
} // namespace Vel
