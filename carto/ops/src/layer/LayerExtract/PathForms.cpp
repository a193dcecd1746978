/*
 * Runs the LayerExtract operations on layers named by path instead of on open stores. The methods
 * check their arguments, open the inputs through a local LayerPaths, create outputs from the input
 * layer where the operation has any, and call the store form of the same name. The steps are
 * chained: a null pointer from one skips those after it, and the operation runs only when the last
 * pointer is set. Once a LayerPaths exists, the method returns through its finish, which receives
 * the outcome, so a new early return has to go through it too.
 */
#include <CartoOps/layer/LayerExtract.h>

#include "../../common/TextHelpers.h"
#include "../../support/LayerPaths.h"

#include <StoreCore/DataStore.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/LastError.h>

#include <memory>
#include <string>

namespace Vel {
namespace CartoKernel {

namespace {

// Lets unique_ptr give a cloned schema back through StoreCore's own destroy function instead of
// delete.
struct ExtractPathSchemaDeleter {
    void operator()(StoreCore::FeatureSchema* schema) const { StoreCore::FeatureSchema::DestroyFeatureSchema(schema); }
};

} // namespace

// The list is passed by reference to the store form, which can change it, so the caller may find
// it altered after the call.
bool LayerExtract::randSelect(const char* inputPath, FidList& fids, const char* outputPath, double ratio)
{
    if (!layerPathGiven(inputPath) || !layerPathGiven(outputPath))
        return StoreCore::LastError::fail("random selection", "an input and an output path are needed");
    LayerPaths layers;
    StoreCore::DataStore* input = layers.openInput(inputPath, false);
    // The output is modelled on the input, so it can be created only once the input is open. If
    // either is missing, output stays null, the && below skips the selection and finish receives
    // false.
    StoreCore::DataStore* output = input != nullptr ? layers.createOutput(input, outputPath) : nullptr;
    return layers.finish(output != nullptr && randSelect(input, fids, output, ratio));
}

// The source is an open store of the caller's, so LayerPaths is asked for the output alone.
bool LayerExtract::moveSpatialData(StoreCore::DataStore* source, const FidList& fids, const char* outputPath)
{
    if (source == nullptr || !layerPathGiven(outputPath))
        return StoreCore::LastError::fail("feature copy", "an input layer and an output path are needed");
    LayerPaths layers;
    StoreCore::DataStore* output = layers.createOutput(source, outputPath);
    return layers.finish(output != nullptr && moveSpatialData(source, fids, output));
}

// Without a FID list the call below resolves to the store form that takes just a source and an
// output.
bool LayerExtract::moveSpatialData(StoreCore::DataStore* source, const char* outputPath)
{
    if (source == nullptr || !layerPathGiven(outputPath))
        return StoreCore::LastError::fail("feature copy", "an input layer and an output path are needed");
    LayerPaths layers;
    StoreCore::DataStore* output = layers.createOutput(source, outputPath);
    return layers.finish(output != nullptr && moveSpatialData(source, output));
}

// Unlike moveSpatialData above, this form also opens its source from a path.
bool LayerExtract::moveData(const char* inputPath, const FidList& fids, const char* outputPath)
{
    if (!layerPathGiven(inputPath) || !layerPathGiven(outputPath))
        return StoreCore::LastError::fail("feature copy", "an input and an output path are needed");
    LayerPaths layers;
    StoreCore::DataStore* input = layers.openInput(inputPath, false);
    StoreCore::DataStore* output = input != nullptr ? layers.createOutput(input, outputPath) : nullptr;
    return layers.finish(output != nullptr && moveData(input, fids, output));
}

bool LayerExtract::moveData(const char* inputPath, const char* outputPath)
{
    if (!layerPathGiven(inputPath) || !layerPathGiven(outputPath))
        return StoreCore::LastError::fail("feature copy", "an input and an output path are needed");
    LayerPaths layers;
    StoreCore::DataStore* input = layers.openInput(inputPath, false);
    StoreCore::DataStore* output = input != nullptr ? layers.createOutput(input, outputPath) : nullptr;
    return layers.finish(output != nullptr && moveData(input, output));
}

bool LayerExtract::overlayDataStore(const char* inputPath, const Geometries::Geometry* geometry,
    OverlayOps::OverlayType type, const char* resultPath, const char* restPath)
{
    if (!layerPathGiven(inputPath) || !layerPathGiven(resultPath) || !layerPathGiven(restPath))
        return StoreCore::LastError::fail("overlay", "an input, a result and a rest path are needed");
    LayerPaths layers;
    StoreCore::DataStore* input = layers.openInput(inputPath, false);
    StoreCore::DataStore* result = input != nullptr ? layers.createOutput(input, resultPath) : nullptr;
    // The rest layer is tried only after the result layer exists, and a non-null rest therefore
    // proves that all three layers are there. If it cannot be created, the overlay does not run,
    // although the result layer has already been created.
    StoreCore::DataStore* rest = result != nullptr ? layers.createOutput(input, restPath) : nullptr;
    return layers.finish(rest != nullptr && overlayDataStore(input, geometry, type, result, rest));
}

bool LayerExtract::overlayDataStore(const char* inputPath, const char* overlayPath, OverlayOps::OverlayType type,
    const char* resultPath, const char* restPath)
{
    if (!layerPathGiven(inputPath) || !layerPathGiven(overlayPath) || !layerPathGiven(resultPath)
        || !layerPathGiven(restPath))
        return StoreCore::LastError::fail("overlay", "two input, a result and a rest path are needed");
    LayerPaths layers;
    StoreCore::DataStore* input = layers.openInput(inputPath, false);
    StoreCore::DataStore* overlay = input != nullptr ? layers.openInput(overlayPath, false) : nullptr;
    // Both outputs are modelled on the input layer; the overlay layer serves only as an operand.
    StoreCore::DataStore* result = overlay != nullptr ? layers.createOutput(input, resultPath) : nullptr;
    StoreCore::DataStore* rest = result != nullptr ? layers.createOutput(input, restPath) : nullptr;
    return layers.finish(rest != nullptr && overlayDataStore(input, overlay, type, result, rest));
}

bool LayerExtract::intersectDataStore(const char* inputPath, const char* clipPath, const char* outputPath,
    int geometryType)
{
    if (!layerPathGiven(inputPath) || !layerPathGiven(clipPath) || !layerPathGiven(outputPath))
        return StoreCore::LastError::fail("intersection", "two input paths and an output path are needed");
    // The output layer is made of the requested kind, so a kind it cannot
    // hold is refused before anything opens.
    if (geometryType != 1 && geometryType != 2 && geometryType != 4)
        return StoreCore::LastError::fail(outputPath,
            "the result geometry type " + std::to_string(geometryType) + " is none of 1, 2 and 4");
    LayerPaths layers;
    StoreCore::DataStore* input = layers.openInput(inputPath, false);
    StoreCore::DataStore* clip = input != nullptr ? layers.openInput(clipPath, false) : nullptr;
    // A non-null clip implies a non-null input, because the clip layer is opened only after the
    // input. That makes the schema call on input valid here, and the order of the two tests
    // matters.
    if (clip == nullptr || input->GetFeatureSchema() == nullptr)
        return layers.finish(false);
    // The geometry type is set on a clone, so the input layer keeps its own schema unchanged.
    std::unique_ptr<StoreCore::FeatureSchema, ExtractPathSchemaDeleter> schema(input->GetFeatureSchema()->Clone());
    schema->SetGeomType(static_cast<Geometries::GeometryType>(geometryType));
    StoreCore::DataStore* output = layers.createOutput(input, outputPath, schema.get());
    // The clone is gone before the intersection starts, so createOutput must not hand out a store
    // that still relies on this pointer.
    schema.reset();
    return layers.finish(output != nullptr && intersectDataStore(input, clip, output, geometryType));
}

bool LayerExtract::layeredLayer(const char* inputPath, const char* fieldName, bool keepLayerName,
    bool dropWithoutGeometry)
{
    // Receives the values for a caller that did not ask for them and is dropped on return.
    TextList values;
    return layeredLayer(inputPath, fieldName, values, keepLayerName, dropWithoutGeometry);
}

bool LayerExtract::layeredLayer(const char* inputPath, const char* fieldName, TextList& values, bool keepLayerName,
    bool dropWithoutGeometry)
{
    // The field name goes through the same test as a path, so a name that fails it is refused
    // before the layer opens.
    if (!layerPathGiven(inputPath) || !layerPathGiven(fieldName))
        return StoreCore::LastError::fail("layers by field value", "an input path and a field name are needed");
    LayerPaths layers;
    StoreCore::DataStore* input = layers.openInput(inputPath, false);
    // There is no output path here: the store form is given the input and the options, and
    // creating the layers is left to it.
    return layers.finish(input != nullptr && layeredLayer(input, fieldName, values, keepLayerName, dropWithoutGeometry));
}

bool LayerExtract::layeredLayer(const char* inputPath, TextList& fieldNames, bool keepLayerName,
    bool dropWithoutGeometry)
{
    // Only the emptiness of the list is tested; the names themselves go on to the store form as
    // they are.
    if (!layerPathGiven(inputPath) || fieldNames.empty())
        return StoreCore::LastError::fail("layers by field value", "an input path and field names are needed");
    LayerPaths layers;
    StoreCore::DataStore* input = layers.openInput(inputPath, false);
    return layers.finish(input != nullptr && layeredLayer(input, fieldNames, keepLayerName, dropWithoutGeometry));
}

bool LayerExtract::extractFromLengthAreaName(const char* inputPath, const char* outputPath, const char* rangePath,
    StoreCore::SpatialOperations op, const char* rangeField, const CodeList& enabled, const TextList& fieldNames,
    const TextList& values, const CodeList& comparisons)
{
    // The range path is required here, while the store form accepts a null range and then queries
    // the input once without a geometry. A caller who wants no range has to use the store form.
    if (!layerPathGiven(inputPath) || !layerPathGiven(outputPath) || !layerPathGiven(rangePath))
        return StoreCore::LastError::fail("length, area and name extraction",
            "an input, an output and a range path are needed");
    LayerPaths layers;
    StoreCore::DataStore* input = layers.openInput(inputPath, false);
    StoreCore::DataStore* range = input != nullptr ? layers.openInput(rangePath, false) : nullptr;
    // Created last, so a range layer that does not open leaves no new output behind.
    StoreCore::DataStore* output = range != nullptr ? layers.createOutput(input, outputPath) : nullptr;
    return layers.finish(output != nullptr
        && extractFromLengthAreaName(input, output, range, op, rangeField, enabled, fieldNames, values, comparisons));
}

bool LayerExtract::mergeDistrict(const char* inputPath, const char* fieldName, const char* outputPath)
{
    if (!layerPathGiven(inputPath) || !layerPathGiven(outputPath))
        return StoreCore::LastError::fail("district merge", "an input and an output path are needed");
    LayerPaths layers;
    StoreCore::DataStore* input = layers.openInput(inputPath, false);
    StoreCore::DataStore* output = input != nullptr ? layers.createOutput(input, outputPath) : nullptr;
    return layers.finish(output != nullptr && mergeDistrict(input, fieldName, output));
}

bool LayerExtract::districtClip(const char* inputPath, const char* districtPath, const char* outputFolder,
    bool twoOutputs)
{
    if (!layerPathGiven(inputPath) || !layerPathGiven(districtPath) || !layerPathGiven(outputFolder))
        return StoreCore::LastError::fail("district clip", "an input, a district path and an output folder are needed");
    LayerPaths layers;
    StoreCore::DataStore* input = layers.openInput(inputPath, false);
    StoreCore::DataStore* districts = input != nullptr ? layers.openInput(districtPath, false) : nullptr;
    if (districts == nullptr)
        return layers.finish(false);
    // Filters left on the district layer would lower the count below, and with it the number of
    // outputs.
    districts->SetAttributeFilter(nullptr);
    districts->SetSpatialFilter(nullptr, StoreCore::SpatialOperations_Intersects, true);
    const std::size_t districtCount = districts->GetSelection().size();
    // Three districts give four outputs, numbered 0 to 3, while twoOutputs gives two whatever the
    // district count.
    const std::size_t outputCount = twoOutputs ? 2 : districtCount + 1;
    std::string folder = outputFolder;
    // Trailing separators go because one is added when the path is built: "out//" becomes "out". A
    // folder of "/" becomes empty, and the added separator makes it the root again.
    while (!folder.empty() && (folder.back() == '/' || folder.back() == '\\'))
        folder.pop_back();
    const std::string layerName = layerNameOfPath(inputPath);
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> outputs;
    for (std::size_t i = 0; i < outputCount; ++i) {
        // With the folder "out" and the layer name "roads" the first path is out/roads_clip0.shp.
        const std::string path = folder + "/" + layerName + "_clip" + formatUInt64(i) + ".shp";
        StoreCore::DataStore* output = layers.createOutput(input, path.c_str());
        // District i writes into output i: one that cannot be made refuses the
        // whole clip rather than shift the later districts.
        if (output == nullptr)
            return layers.finish(false);
        outputs.push_back(output);
    }
    // The same flag that fixed the number of outputs is passed on as the store form's merged
    // argument, so the two have to stay in step.
    return layers.finish(districtClip(input, districts, outputs, twoOutputs));
}

} // namespace CartoKernel
} // namespace Vel
