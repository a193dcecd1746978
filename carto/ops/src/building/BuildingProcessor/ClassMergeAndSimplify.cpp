/*
 * Merges or simplifies building footprints of one layer and writes the outcome as new features
 * into another. The merge by class reads a class block by block, builds a common outline, unites
 * it with the footprints and writes one feature carrying the attributes of the largest member;
 * mergePolygonClasses instead puts the classes into a single merge and writes a single feature.
 * Simplification runs building by building through one shared simplifier. The overloads taking
 * paths open the layers, call the store overloads and close through LayerPaths::finish. Failures
 * return false or an outcome value and leave their reason in LastError, while classes without a
 * polygonal outline in a merge run only lead to a note.
 */
#include <CartoOps/building/BuildingProcessor.h>

#include "../../polygonmerge/PolygonMergeSupport.h"
#include "../../polygonmerge/PolygonProcessor/ProcessorInternal.h"
#include "../../support/FeatureBlocks.h"
#include "../../support/LayerPaths.h"
#include "BuildingProcessorInternal.h"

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
#include <StoreCore/Notes.h>
#include <StoreTools/DataStoreStream.h>

#include <algorithm>

#include <memory>
#include <string>

namespace Vel {
namespace CartoKernel {

namespace {

// The map length taken when the given one is not positive (3 m at 1:1000).
constexpr double kDefaultLengthValue = 0.003;
// The merge by class writes no member list.
constexpr int kNoClassListField = -2;
constexpr const char* kClassOperation = "building merge by class";
// The widest member list asked for; the store may keep less.
constexpr int kClassListWidth = 1024;

// Features obtained from GetFeature belong to the caller here and are given back through
// DestroyFeature, not through plain delete.
struct FeatureDeleter {
    void operator()(StoreCore::Feature* feature) const { StoreCore::Feature::DestroyFeature(feature); }
};
using FeaturePtr = std::unique_ptr<StoreCore::Feature, FeatureDeleter>;

using GeometryPtr = std::unique_ptr<Geometries::Geometry, Geometries::GeometryDestroyer>;

// A layer without a name yields an empty string, because building a std::string from a null
// pointer would be undefined and the result goes straight into error texts.
std::string layerName(StoreCore::DataStore* store)
{
    const char* name = store->GetLayerName();
    return name != nullptr ? name : "";
}

// Converts to the vector type that visitFeatureBlocks takes, keeping the order of the ids. That
// order matters, since ties between equal areas are settled by which feature is seen first or
// last.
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
    // -1 means that no feature has been seen; mergePolygonClasses relies on this to detect a list
    // without geometries.
    int fid = -1;
    double area = 0.0;
    // The first strictly larger area from 0, so that a class of flat
    // footprints takes its first member.
    int earliestFid = -1;
    double earliestArea = 0.0;

    // Updates both candidates, so the choice between them can wait until pick. With FIDs 1, 2, 3
    // of areas 5, 9, 9, fid moves 1, 2, 3 while earliestFid stops at 2. With areas 0, 0, 0, fid
    // ends at 3 and earliestFid stays 1. The feature must have a geometry, so callers filter null
    // ones out before.
    void see(const StoreCore::Feature& feature)
    {
        const double measured = Algorithm::GeometryAlgorithm::cacGeometryArea(feature.GetGeometry());
        if (fid < 0 || measured >= area) {
            fid = feature.FID();
            area = measured;
        }
        if (earliestFid < 0 || measured > earliestArea) {
            earliestFid = feature.FID();
            // The maximum keeps the bar at 0 or above even if the first measured area were
            // negative.
            earliestArea = std::max(measured, earliestArea);
        }
    }

    // Only the exact value -2 selects the later member. Another negative index, as left by a list
    // field that could not be provided, still selects the earlier one, although no list is then
    // written.
    int pick(int listField) const { return listField == kNoClassListField ? fid : earliestFid; }
};

// Writes a new feature with the attributes of the source feature and the
// geometry (taken over) into the output; whether the output took it.
bool writeWithAttributesOf(StoreCore::DataStore* input, int sourceId, Geometries::Geometry* geometry,
    StoreCore::DataStore* output, int listField = kNoClassListField, const std::vector<int>& members = {})
{
    // Ownership is taken before anything can fail, so the geometry is also released when the
    // source feature cannot be read.
    GeometryPtr owned(geometry);
    FeaturePtr source(input->GetFeature(sourceId));
    if (source == nullptr)
        return StoreCore::LastError::fail("layer " + layerName(input), "feature " + std::to_string(sourceId)
            + " cannot be read");
    // The new feature follows the schema of the output, not of the input, and its attributes are
    // filled from the source before the merged geometry is put in. From the release on, the
    // feature owns the geometry.
    StoreCore::Feature feature(-1, "", output->GetFeatureSchema());
    feature.FillWithFeature(source.get(), false, false);
    feature.SetGeometry(owned.release(), true);
    // Both -2 and an index of -1 skip the member list.
    if (listField >= 0) {
        const std::string text = buildingMemberList(kClassOperation, output, listField, members, sourceId);
        feature.ChangeAttribute(listField,
            StoreTools::DataStoreStream::getVariantValue(StoreCore::DataType_String, text.c_str()));
    }
    // A negative return of InsertFeature means refusal. The general message is set only where no
    // error is recorded yet, so that a more precise reason from the store survives.
    if (output->InsertFeature(&feature) >= 0)
        return true;
    StoreCore::LastError::setIfNone("result layer " + layerName(output), "refused the merged feature");
    return false;
}

// What became of one class, with a refusal told apart from an outline
// without polygons.
enum class ClassWrite { NoGeometry, NoPolygon, Written, Refused };

// Refused therefore also covers a source feature that could not be read again, not just an insert
// turned down by the output.
ClassWrite toClassWrite(bool written) { return written ? ClassWrite::Written : ClassWrite::Refused; }

// Merges one class into one outline written with the attributes of its
// largest member: of equal areas the later, or with a list field (index not
// negative, or -2 for none) the earlier, whose FIDs then fill that field.
ClassWrite mergeOneClass(StoreCore::DataStore* input, const std::vector<int>& fids, double alphaScale,
    double shapeScale, StoreCore::DataStore* output, int listField)
{
    // The merge and the tracker are fed by the same visit, so the attributes come from a feature
    // whose geometry took part in the outline.
    BuildingMerge merge;
    LargestFeature largest;
    // Copies of the footprints, released when the list goes.
    struct OwnedList {
        // The list holds raw pointers, as PolygonMerge expects them; the destructor frees the
        // clones on whichever return is taken. A pointer handed to another owner has to leave the
        // list first.
        PolygonMerge::GeometryList items;
        ~OwnedList()
        {
            for (Geometries::Geometry* item : items)
                Geometries::GeometryFactory::destoryGeometry(item);
        }
    } footprints;
    // Returning true from the callback goes on with the next feature. Features without a geometry
    // are passed over and do not count as members for the single-building case below.
    visitFeatureBlocks(input, idList(fids), [&](StoreCore::Feature& feature) {
        const Geometries::Geometry* geometry = feature.GetGeometry();
        if (geometry == nullptr)
            return true;
        merge.addGeometry(geometry);
        largest.see(feature);
        // The clone is needed because the geometry belongs to the visited feature, while the union
        // below runs after the visit has ended.
        footprints.items.push_back(geometry->clone());
        return true;
    });
    if (footprints.items.empty())
        return ClassWrite::NoGeometry;
    // A class of one building is copied as it is.
    if (footprints.items.size() == 1) {
        // The pointer is taken out and the list cleared before the call, because
        // writeWithAttributesOf becomes the owner; left in the list, the geometry would be
        // destroyed twice. The full id list is still passed on, so ids without a geometry are
        // among the members given for the list field.
        Geometries::Geometry* only = footprints.items[0];
        footprints.items.clear();
        return toClassWrite(writeWithAttributesOf(input, largest.pick(listField), only, output, listField, fids));
    }
    // The outline has to be calculated after the last addGeometry and before getMergedPolygon is
    // asked for it.
    merge.cacOutlineGeometry(alphaScale, shapeScale);
    // Only the polygonal parts of the outline go into the polygon layer:
    // without a hull, or with only lines and points left, nothing is
    // written.
    PolygonMerge::GeometryList outline;
    // The one-element list only borrows the merged polygon to fit the signature of
    // extractPurePolygon; what that call returns is owned by the smart pointer.
    outline.push_back(merge.getMergedPolygon());
    GeometryPtr polygons(PolygonMerge::extractPurePolygon(outline));
    if (polygons == nullptr) {
        // The class is named by the first id of its list, whether or not that feature has a
        // geometry.
        StoreCore::LastError::setIfNone("layer " + layerName(input),
            "the outline of the class of feature " + std::to_string(fids.front()) + " holds no polygon");
        return ClassWrite::NoPolygon;
    }
    // The squared notches cut out of the hull may bite into a building:
    // the outline is united with the footprints, so that it covers every
    // building of the class.
    PolygonMerge::GeometryList parts(footprints.items);
    // The list copy duplicates pointers, not geometries: the footprints still belong to OwnedList
    // and the outline to its smart pointer. Using get here instead of release keeps the outline
    // available for the fallback below.
    parts.push_back(polygons.get());
    // The union is a separate geometry owned by this function until it is passed to the writer. It
    // is reduced to its polygonal parts because the target is a polygon layer.
    Geometries::Geometry* covering = PolygonMerge::mergePolygons(parts);
    if (covering != nullptr)
        PolygonMerge::getPurePolygon(covering);
    // Footprints whose corners lie a rounding error off the outline's
    // leave empty holes and needles in the union.
    Algorithm::GeometryUtil::removeEmptyRings(covering);
    // If the union leaves nothing, the outline alone is written. Releasing it passes the ownership
    // on to the writer, just as with the union.
    if (covering == nullptr)
        covering = polygons.release();
    return toClassWrite(writeWithAttributesOf(input, largest.pick(listField), covering, output, listField, fids));
}

} // namespace

// Merges a single class without a member list, so of equal areas the later member gives the
// attributes. A class without geometries is reported apart, whereas an outline without polygons
// and a refused write both come back as Failed, with LastError telling them apart.
ClassMergeOutcome BuildingProcessor::mergeBuildingClass(StoreCore::DataStore* input, const std::vector<int>& fids,
    double alphaScale, double shapeScale, StoreCore::DataStore* output)
{
    if (input == nullptr || output == nullptr) {
        StoreCore::LastError::fail("building merge", "no input or result layer");
        return ClassMergeOutcome::Failed;
    }
    const ClassWrite done = mergeOneClass(input, fids, alphaScale, shapeScale, output, kNoClassListField);
    if (done == ClassWrite::NoGeometry)
        return ClassMergeOutcome::NoGeometry;
    return done == ClassWrite::Written ? ClassMergeOutcome::Written : ClassMergeOutcome::Failed;
}

// The division into classes does not shape the result: two classes of three features act like one
// list of six, and one output feature is written. An id listed in two classes is added twice. The
// attributes come from the largest feature over the whole input, of equal areas the later.
bool BuildingProcessor::mergePolygonClasses(StoreCore::DataStore* input, const std::vector<std::vector<int>>& classes,
    const PolygonClassMergeOptions& options, StoreCore::DataStore* output)
{
    const std::string subject = "polygon merge";
    if (input == nullptr || output == nullptr)
        return StoreCore::LastError::fail(subject, "no input or result layer");
    PolygonMerge merge;
    // The options are set before any source geometry is added.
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
    // No geometry was visited, so there is neither something to merge nor a feature to take
    // attributes from.
    if (largest.fid < 0)
        return StoreCore::LastError::fail(subject, "no listed feature of layer " + layerName(input)
            + " has a geometry");
    // The order is fixed: the bridges are calculated from the added sources, then the polygons are
    // merged, and only then can the merged list be read.
    merge.cacBridgeGeometry();
    merge.mergePolygons();
    // Degenerate merges are kept as null entries: only the polygons go into
    // the union.
    PolygonMerge::GeometryList polygons;
    // The entries are only borrowed here and not destroyed; the union built from them is the
    // geometry that gets handed to the writer.
    for (Geometries::Geometry* merged : merge.getMergedPolygon()) {
        if (merged != nullptr)
            polygons.push_back(merged);
    }
    // Several separate merged pieces become one geometry, since only one feature is written.
    Geometries::Geometry* united = polygons.empty() ? nullptr : PolygonMerge::mergePolygons(polygons);
    if (united != nullptr)
        PolygonMerge::getPurePolygon(united);
    // Catches both an empty list of pieces and a union of which no polygon is left.
    if (united == nullptr)
        return StoreCore::LastError::fail(subject, "the merge of layer " + layerName(input) + " holds no polygon");
    BulkInsert writing(output);
    return writeWithAttributesOf(input, largest.fid, united, output);
}

// An empty fids stands for the whole input layer. Each building is read, simplified and inserted
// before the next, and buildings that cannot be simplified are dropped without failing the run;
// only a failed check or a refused insert, or a failed visit, gives false.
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

    // Zero and negative lengths both count as not given.
    if (lengthValue <= 0.0)
        lengthValue = kDefaultLengthValue;
    BuildingSimplifier simplifier;
    // With a scale, the length is a map length to be converted: 0.003 at a scale of 1000 stands
    // for 3 m. With a scale of 0 the length is itself the threshold and is passed on unconverted.
    if (scale != 0.0)
        simplifier.setScaleAndSOV(scale, lengthValue);
    else
        simplifier.setLengthThreshold(lengthValue);
    simplifier.setAreaThreshold(areaThreshold);
    simplifier.setHoleSimplify(holeSimplify);
    simplifier.setOutputHole(outputHole);
    simplifier.setRegression(regression);

    BuildingSimplifyCounts local;
    // The callback can count unconditionally, since a local object stands in when the caller wants
    // no counts. The counts are cleared only after the checks above, so a call failing there
    // leaves the caller's object as it was.
    BuildingSimplifyCounts& tally = counts != nullptr ? *counts : local;
    tally = BuildingSimplifyCounts();
    BulkInsert writer(result);
    // keptSource is a part of written, not a third group beside dropped. Of 10 features, one
    // without a geometry and two with an invalid simplified outline, a complete run gives dropped
    // 1, keptSource 2 and written 9.
    return visitFeatureBlocks(input, fids, [&](StoreCore::Feature& feature) {
        const Geometries::Geometry* source = feature.GetGeometry();
        if (source == nullptr) {
            ++tally.dropped;
            return true;
        }
        simplifier.setSourceGeometry(source);
        // The result is asked for only after simplify has succeeded; a success without a geometry
        // counts as a failure too.
        const bool simplified = simplifier.simplify() && simplifier.getResultGeometry() != nullptr;
        if (!simplified) {
            // The simplifier is reused for the next building, so its state is cleared on this path
            // as well.
            simplifier.reset();
            ++tally.dropped;
            return true;
        }
        // An outline that crosses itself (or is invalid for another reason)
        // would be a broken polygon in the result: the building keeps its
        // source outline.
        const Geometries::Geometry* outline = simplifier.getResultGeometry();
        // Anything but 1 from isValid, so also an answer that is neither yes nor no, keeps the
        // source outline. The feature then still carries the geometry it was read with, so nothing
        // needs to be set.
        if (simplifier.isResultGeoSelfIntersect() || GeosBridge::GeometryAlgo::isValid(outline) != 1)
            ++tally.keptSource;
        else
            feature.SetGeometry(outline->clone(), true);
        // The reset has to come after the clone, because outline points to a geometry held by the
        // simplifier.
        simplifier.reset();
        // Returning false ends the visit at the first refused feature, and visitFeatureBlocks
        // passes the failure on.
        if (!writer.insert(feature))
            return false;
        ++tally.written;
        return true;
    });
}

// The empty list makes the overload above take the whole layer.
bool BuildingProcessor::processBuildingSimplify(StoreCore::DataStore* input, StoreCore::DataStore* result,
    double scale, double lengthValue, double areaThreshold, bool holeSimplify, bool outputHole, bool regression,
    BuildingSimplifyCounts* counts)
{
    StoreCore::StoreCoreVectorT<int> every;
    return processBuildingSimplify(input, every, result, scale, lengthValue, areaThreshold, holeSimplify, outputHole,
        regression, counts);
}

// The result layer is created from the input, so it is attempted only once the input is open. No
// counts are handed back in this form.
bool BuildingProcessor::processBuildingSimplify(const char* inputPath, StoreCore::StoreCoreVectorT<int>& fids,
    const char* resultPath, double scale, double lengthValue, double areaThreshold, bool holeSimplify,
    bool outputHole, bool regression)
{
    if (!layerPathGiven(inputPath) || !layerPathGiven(resultPath))
        return StoreCore::LastError::fail("building simplification", "an input path and a result path are needed");
    LayerPaths layers;
    StoreCore::DataStore* input = layers.openInput(inputPath, false);
    StoreCore::DataStore* result = input != nullptr ? layers.createOutput(input, resultPath) : nullptr;
    if (result == nullptr)
        return layers.finish(false);
    const bool done = processBuildingSimplify(input, fids, result, scale, lengthValue, areaThreshold, holeSimplify,
        outputHole, regression);
    // finish stands first so that it runs even when the work failed; with the operands swapped, a
    // failure would skip it. Success needs both.
    return layers.finish(done) && done;
}

bool BuildingProcessor::processBuildingSimplify(const char* inputPath, const char* resultPath, double scale,
    double lengthValue, double areaThreshold, bool holeSimplify, bool outputHole, bool regression)
{
    StoreCore::StoreCoreVectorT<int> every;
    return processBuildingSimplify(inputPath, every, resultPath, scale, lengthValue, areaThreshold, holeSimplify,
        outputHole, regression);
}

namespace {

// Carries the merge by class for both store overloads. A null idListField means no member list,
// while a non-null one, even an empty string, asks for a text field in the result. Classes are
// written one after the other, and the run fails only on its checks or on a refused write.
bool classMergeRun(StoreCore::DataStore* input, StoreCore::DataStore* result, const char* classField,
    const char* idListField, double outlineThreshold1, double outlineThreshold2)
{
    const std::string subject = kClassOperation;
    if (input == nullptr || classField == nullptr || input->GetConnection() == nullptr
        || input->GetFeatureSchema() == nullptr)
        return StoreCore::LastError::fail(subject, "no input with a connection and a schema, or no class field");
    if (!polygonMergeUpdatable(result) || result->GetFeatureSchema() == nullptr)
        return StoreCore::LastError::fail(subject, "no result layer with a schema that allows updates");
    if (polygonMergeFieldIndex(input, classField) < 0)
        return StoreCore::LastError::fail(subject, "layer " + layerName(input) + " has no field " + classField);
    int listField = kNoClassListField;
    if (idListField != nullptr) {
        bool created = false;
        // A negative index does not end the run: the merge goes on without a list, as the writer
        // tests for an index of at least 0.
        listField = polygonMergeEnsureTextField(result, idListField, kClassListWidth, created);
    }
    std::vector<int> empty;
    long unmerged = 0;
    int firstUnmerged = -1;
    bool written = true;
    {
        // The inner block ends the bulk insert before the note is added and the function returns.
        BulkInsert bulk(result);
        for (const ProcessorClass& group : processorClasses(input, classField)) {
            if (group.ids.empty())
                continue;
            const std::vector<int> fids(group.ids.begin(), group.ids.end());
            const ClassWrite done = mergeOneClass(input, fids, outlineThreshold1, outlineThreshold2, result,
                listField);
            // A refusal stops the run, since the result layer or the reading of the input is at
            // fault rather than the shape of one class.
            if (done == ClassWrite::Refused) {
                written = false;
                break;
            }
            if (done == ClassWrite::NoPolygon) {
                // The old value of the counter is tested, so only the first such class leaves its
                // FID. With three of them the note says 3 and names the first. Classes without
                // geometries are skipped and do not enter this count.
                if (unmerged++ == 0)
                    firstUnmerged = fids.front();
            }
        }
    }
    if (unmerged > 0)
        StoreCore::Notes::add(subject + " of layer " + layerName(input) + ": " + std::to_string(unmerged)
            + " classes gave no polygonal outline and were not written, the first with FID "
            + std::to_string(firstUnmerged));
    return written;
}

} // namespace

// Without a list field, the later of equally large members gives the attributes.
bool BuildingProcessor::processBuildingMerge(StoreCore::DataStore* input, StoreCore::DataStore* result,
    const char* classField, double /*unused*/, double outlineThreshold1, double outlineThreshold2)
{
    return classMergeRun(input, result, classField, nullptr, outlineThreshold1, outlineThreshold2);
}

bool BuildingProcessor::processBuildingMerge(StoreCore::DataStore* input, StoreCore::DataStore* result,
    const char* classField, const char* idListField, double /*unused*/, double outlineThreshold1,
    double outlineThreshold2)
{
    // Null becomes an empty string, so this overload does not fall back to the mode without a
    // list. That shows in ties: for FIDs 4 and 7 of equal area, the overload above takes the
    // attributes of 7, the list mode those of 4.
    return classMergeRun(input, result, classField, idListField != nullptr ? idListField : "", outlineThreshold1,
        outlineThreshold2);
}

// The class field is checked for null before a layer is opened, so a call with missing arguments
// creates no result layer.
bool BuildingProcessor::processBuildingMerge(const char* inputPath, const char* resultPath, const char* classField,
    double unused, double outlineThreshold1, double outlineThreshold2)
{
    if (!layerPathGiven(inputPath) || !layerPathGiven(resultPath) || classField == nullptr)
        return StoreCore::LastError::fail(kClassOperation, "an input path, a result path and a class field are needed");
    LayerPaths layers;
    StoreCore::DataStore* input = layers.openInput(inputPath, false);
    StoreCore::DataStore* result = input != nullptr ? layers.createOutput(input, resultPath) : nullptr;
    if (result == nullptr)
        return layers.finish(false);
    const bool done = processBuildingMerge(input, result, classField, unused, outlineThreshold1, outlineThreshold2);
    return layers.finish(done) && done;
}

bool BuildingProcessor::processBuildingMerge(const char* inputPath, const char* resultPath, const char* classField,
    const char* idListField, double unused, double outlineThreshold1, double outlineThreshold2)
{
    if (!layerPathGiven(inputPath) || !layerPathGiven(resultPath) || classField == nullptr)
        return StoreCore::LastError::fail(kClassOperation, "an input path, a result path and a class field are needed");
    LayerPaths layers;
    StoreCore::DataStore* input = nullptr;
    // One call supplies both layers: the result is returned and the input comes back through the
    // last argument. The list field is given to it as well, unlike in the overload without a list,
    // which uses createOutput directly.
    StoreCore::DataStore* result = buildingStageResult(layers, inputPath, resultPath, idListField, input);
    if (result == nullptr)
        return layers.finish(false);
    const bool done = processBuildingMerge(input, result, classField, idListField, unused, outlineThreshold1,
        outlineThreshold2);
    return layers.finish(done) && done;
}

} // namespace CartoKernel
} // namespace Vel
