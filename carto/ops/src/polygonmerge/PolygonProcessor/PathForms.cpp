#include "ProcessorInternal.h"

#include "../../common/PathFormRun.h"

#include <StoreCore/DataStore.h>

namespace Vel {
namespace CartoKernel {

namespace {

bool pathGiven(const char* path)
{
    return path != nullptr && *path != '\0';
}

// Opens the input for update, runs the store form on it and releases it.
template <class Run>
bool pathInPlace(const char* path, Run run)
{
    if (!pathGiven(path))
        return processorFail("path form", "the path is empty");
    PathFormRun files(kPolygonProcessorSubject);
    StoreCore::DataStore* store = files.open(path, true);
    if (store == nullptr)
        return files.finish(false);
    return files.finish(run(store));
}

// Opens the input read-only, stages the output from it as template, runs
// the store form and puts the output in place only when it succeeded.
template <class Run>
bool pathToOutput(const char* path, const char* outPath, Run run)
{
    if (!pathGiven(path) || !pathGiven(outPath))
        return processorFail("path form", "an input or output path is empty");
    PathFormRun files(kPolygonProcessorSubject);
    StoreCore::DataStore* source = files.open(path);
    StoreCore::DataStore* output = source != nullptr ? files.create(source, outPath) : nullptr;
    if (output == nullptr)
        return files.finish(false);
    return files.finish(run(source, output));
}

} // namespace

bool PolygonProcessor::processPolygonAggregate(const char* path, const char* resultField, double regionThreshold,
                                               double thresholdScale)
{
    return pathInPlace(path, [&](DataStore* store) {
        return processPolygonAggregate(store, resultField, regionThreshold, thresholdScale);
    });
}

bool PolygonProcessor::processPolygonAggregate(const char* path, IdList& ids, const char* resultField,
                                               double regionThreshold, double thresholdScale, const char* prefix)
{
    return pathInPlace(path, [&](DataStore* store) {
        return processPolygonAggregate(store, ids, resultField, regionThreshold, thresholdScale, prefix);
    });
}

bool PolygonProcessor::processPolygonAggregate(const char* path, const char* classField, const char* resultField,
                                               double regionThreshold, double thresholdScale)
{
    return pathInPlace(path, [&](DataStore* store) {
        return processPolygonAggregate(store, classField, resultField, regionThreshold, thresholdScale);
    });
}

bool PolygonProcessor::processPolygonAggregate(const char* path, IdList& ids, TextList& groups,
                                               double regionThreshold, double thresholdScale)
{
    return pathInPlace(path, [&](DataStore* store) {
        return processPolygonAggregate(store, ids, groups, regionThreshold, thresholdScale);
    });
}

bool PolygonProcessor::processPolygonMerge(const char* path, const char* classField, const char* outPath, double a,
                                           double b)
{
    return pathToOutput(path, outPath, [&](DataStore* source, DataStore* output) {
        return processPolygonMerge(source, classField, output, a, b);
    });
}

bool PolygonProcessor::processPolygonMerge(const char* path, const char* outPath)
{
    return pathToOutput(path, outPath,
                        [&](DataStore* source, DataStore* output) { return processPolygonMerge(source, output); });
}

bool PolygonProcessor::processPolygonAdjoin(const char* path, const char* classField, const char* outPath,
                                            double regionThreshold, double adjoinDistance)
{
    return pathToOutput(path, outPath, [&](DataStore* source, DataStore* output) {
        return processPolygonAdjoin(source, classField, output, regionThreshold, adjoinDistance);
    });
}

bool PolygonProcessor::processLinkLinesWithPolygon(const char* linePath, const char* polygonPath, const char* outPath,
                                                   bool oneByOne)
{
    if (!pathGiven(linePath) || !pathGiven(polygonPath) || !pathGiven(outPath))
        return processorFail("path form", "a line, polygon or output path is empty");
    PathFormRun files(kPolygonProcessorSubject);
    DataStore* lines = files.open(linePath);
    DataStore* polygons = lines != nullptr ? files.open(polygonPath) : nullptr;
    DataStore* output = polygons != nullptr ? files.create(lines, outPath) : nullptr;
    if (output == nullptr)
        return files.finish(false);
    return files.finish(processLinkLinesWithPolygon(lines, polygons, output, oneByOne));
}

bool PolygonProcessor::polygonEntityMerge(const char* path, const char* classField, const char* outPath,
                                          ValuePairs& valuePairs, const char* secondPath, const char* secondField)
{
    return pathToOutput(path, outPath, [&](DataStore* source, DataStore* output) {
        // The second input is optional: one that does not open is none.
        PathFormRun second(kPolygonProcessorSubject);
        DataStore* related = pathGiven(secondPath) ? second.open(secondPath) : nullptr;
        const bool merged = polygonEntityMerge(source, classField, output, valuePairs, related, secondField);
        second.finish(false);
        return merged;
    });
}

bool PolygonProcessor::cacPolygonLengthWidth(const char* path, const char* lengthField, const char* widthField)
{
    return pathInPlace(path, [&](DataStore* store) { return cacPolygonLengthWidth(store, lengthField, widthField); });
}

} // namespace CartoKernel
} // namespace Vel
