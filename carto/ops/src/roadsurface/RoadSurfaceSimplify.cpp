/*
 * Selects road surface and road crossing features that a centre line runs along, and copies them
 * to output layers. Layers are opened by path into three lists, and each output call pairs its
 * sources and outputs by position. The forms that take paths or derive them all pass through
 * outputToPaths, which creates the layers and then calls output, where the selection happens
 * feature by feature. At least one centre-line layer has to be added before an output call, or the
 * call fails.
 */
#include <CartoOps/roadsurface/RoadSurfaceSimplify.h>

#include "../support/FeatureBlocks.h"
#include "../support/LayerPaths.h"

#include <CartoOps/building/BuildingSelectAndMerge.h>
#include <OverlayOps/DataStoreExtract.h>

#include <Geometries/Geometry.h>
#include <StoreCore/Connection.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/LastError.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>

namespace Vel {
namespace CartoKernel {

using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::LastError;

namespace {

const char* const kSurfaceSuffix = "_roadSurfaceSimplify.shp";

// A store without a connection or connection string gives an empty string, which the callers read
// as "no path".
std::string surfaceConnectionOf(const DataStore* store)
{
    if (store == nullptr || store->GetConnection() == nullptr || store->GetConnection()->GetConnectionString() == nullptr)
        return std::string();
    return store->GetConnection()->GetConnectionString();
}

// The same file however the path spells it (folders, "." and "..").
std::string surfaceComparablePath(const std::string& path)
{
    // The error_code overload reports a problem instead of throwing. Only the existing part of the
    // path has to resolve, so an output that has not been created yet can still be compared with
    // an input. On an error the path is compared as it was spelled.
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::weakly_canonical(std::filesystem::path(path), error);
    return error ? path : absolute.string();
}

} // namespace

// Replaces a shapefile ending with the suffix: "a/roads.SHP" gives
// "a/roads_roadSurfaceSimplify.shp". A path with another ending gives an empty string, which
// outputToDerivedPaths turns into a failure.
std::string roadSurfaceOutputPath(const std::string& sourcePath)
{
    // Without this check the unsigned size() - 4 would wrap round for a short path.
    if (sourcePath.size() < 4)
        return std::string();
    std::string ending = sourcePath.substr(sourcePath.size() - 4);
    // The lambda takes unsigned char because std::tolower is undefined for negative char values.
    std::transform(ending.begin(), ending.end(), ending.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (ending != ".shp")
        return std::string();
    return sourcePath.substr(0, sourcePath.size() - 4) + kSurfaceSuffix;
}

RoadSurfaceSimplify::RoadSurfaceSimplify() : m_opened(new LayerPaths()) {}

RoadSurfaceSimplify::~RoadSurfaceSimplify()
{
    // Inputs only: nothing staged, so nothing is moved anywhere.
    m_opened->finish(false);
}

RoadSurfaceSimplify* RoadSurfaceSimplify::create()
{
    return new RoadSurfaceSimplify();
}

void RoadSurfaceSimplify::destroy(RoadSurfaceSimplify*& op)
{
    delete op;
    op = nullptr;
}

// Null means that no path was given or that the layer did not open. The add methods then store
// nothing, so a list holds opened layers only, without gaps, and later layers move up a position.
// The unnamed bool of those methods has no effect.
DataStore* RoadSurfaceSimplify::openByPath(const char* path)
{
    return layerPathGiven(path) ? m_opened->openInput(path, false) : nullptr;
}

void RoadSurfaceSimplify::addRoadCenterLineData(const char* path, bool)
{
    if (DataStore* store = openByPath(path))
        m_centreLines.push_back(store);
}

void RoadSurfaceSimplify::addRoadSurfaceData(const char* path, bool)
{
    if (DataStore* store = openByPath(path))
        m_surfaces.push_back(store);
}

void RoadSurfaceSimplify::addRoadCrossingData(const char* path, bool)
{
    if (DataStore* store = openByPath(path))
        m_crossings.push_back(store);
}

bool RoadSurfaceSimplify::outputRoadSurfaceData(StoreList& outputs, bool insertDirectly)
{
    return output(outputs, false, insertDirectly);
}

bool RoadSurfaceSimplify::outputRoadCrossingData(StoreList& outputs, bool insertDirectly)
{
    return output(outputs, true, insertDirectly);
}

bool RoadSurfaceSimplify::outputRoadSurfaceData(const PathList& paths, bool insertDirectly, bool)
{
    return outputToPaths(paths, false, insertDirectly);
}

bool RoadSurfaceSimplify::outputRoadCrossingData(const PathList& paths, bool insertDirectly, bool)
{
    return outputToPaths(paths, true, insertDirectly);
}

bool RoadSurfaceSimplify::outputRoadSurfaceData()
{
    return outputToDerivedPaths(false);
}

bool RoadSurfaceSimplify::outputRoadCrossingData()
{
    return outputToDerivedPaths(true);
}

// Tests in two steps: the query picks the lines of a layer that intersect the polygon, then
// sharesEdgeOrOverlaps decides on each one, since intersecting alone does not qualify. The first
// layer with a match ends the search.
bool RoadSurfaceSimplify::hasValidCenterLines(const Geometries::Geometry* polygon) const
{
    for (DataStore* store : m_centreLines) {
        if (store == nullptr)
            continue;
        StoreCore::StoreCoreVectorT<int> ids = OverlayOps::DataStoreExtract::spatialFilterQuery(
            store, polygon, StoreCore::SpatialOperations_Intersects, false);
        if (ids.empty())
            continue;
        StoreCore::StoreCoreVectorT<Feature*> lines;
        store->GetFeature(ids, lines);
        bool carried = false;
        // The loop runs on after a match because each fetched line still has to be destroyed;
        // carried only skips further tests.
        for (Feature* line : lines) {
            if (!carried && line != nullptr && line->GetGeometry() != nullptr)
                carried = sharesEdgeOrOverlaps(polygon, line->GetGeometry());
            Feature::DestroyFeature(line);
        }
        if (carried)
            return true;
    }
    return false;
}

// Does the selection for all output forms. A pair with a null source or target is skipped without
// failing, while the first refused insert ends the call, with earlier inserts already made.
bool RoadSurfaceSimplify::output(StoreList& outputs, bool crossing, bool insertDirectly)
{
    const char* const what = crossing ? "road crossing selection" : "road surface selection";
    const StoreList& sources = crossing ? m_crossings : m_surfaces;
    // With no centre-line layer no feature could qualify, and the outputs would stay empty while
    // the call reported success.
    if (std::none_of(m_centreLines.begin(), m_centreLines.end(), [](DataStore* s) { return s != nullptr; }))
        return LastError::fail(what, "no centre-line layer");
    if (sources.size() != outputs.size())
        return LastError::fail(what, std::to_string(sources.size()) + " source layers but "
                                         + std::to_string(outputs.size()) + " outputs");
    for (std::size_t i = 0; i < sources.size(); ++i) {
        DataStore* source = sources[i];
        DataStore* target = outputs[i];
        if (source == nullptr || target == nullptr)
            continue;
        BulkInsert writing(target);
        bool refused = false;
        source->ResetReading();
        while (Feature* feature = source->GetNextFeature()) {
            if (!refused && feature->GetGeometry() != nullptr && hasValidCenterLines(feature->GetGeometry())) {
                if (insertDirectly) {
                    refused = !writing.insert(*feature);
                } else {
                    // The copy is built on the target's schema, and its FID is set to -1 after the
                    // fill, so that an id taken over from the source does not remain.
                    Feature copy(-1, "", target->GetFeatureSchema());
                    copy.FillWithFeature(feature, true, true);
                    copy.SetFID(-1);
                    refused = !writing.insert(copy);
                }
            }
            // Destroying comes before the refusal check, so the feature is released on the way out
            // as well.
            Feature::DestroyFeature(feature);
            if (refused)
                break;
        }
        source->ResetReading();
        if (refused) {
            LastError::addContext(what);
            return false;
        }
    }
    return true;
}

// Checks the paths, creates one output per source and runs the selection. Unlike output, it treats
// an empty source list as a failure.
bool RoadSurfaceSimplify::outputToPaths(const PathList& paths, bool crossing, bool insertDirectly)
{
    const char* const what = crossing ? "road crossing selection" : "road surface selection";
    const StoreList& sources = crossing ? m_crossings : m_surfaces;
    if (sources.empty() || paths.size() != sources.size())
        return LastError::fail(what, std::to_string(sources.size()) + " source layers but "
                                         + std::to_string(paths.size()) + " output paths");
    // Paths of all three lists are collected, not just those of the sources, and compared before
    // the first createOutput, so a clash is reported before any output is created.
    std::set<std::string> inputs;
    for (const StoreList* list : {&m_centreLines, &m_surfaces, &m_crossings})
        for (DataStore* store : *list) {
            const std::string connection = surfaceConnectionOf(store);
            if (!connection.empty())
                inputs.insert(surfaceComparablePath(connection));
        }
    for (const std::string& path : paths)
        if (inputs.count(surfaceComparablePath(path)) != 0)
            return LastError::fail(path, std::string(what) + ": an output may not replace an input layer");
    LayerPaths made;
    StoreList outputs;
    for (std::size_t i = 0; i < sources.size(); ++i) {
        // Stopping at the first null source leaves outputs shorter than sources. With sources A,
        // null, B only one output is made, and the message below names position 1.
        if (sources[i] == nullptr)
            break;
        DataStore* output = made.createOutput(sources[i], paths[i].c_str());
        if (output == nullptr) {
            LastError::addContext(what);
            made.finish(false);
            return false;
        }
        outputs.push_back(output);
    }
    if (outputs.size() != sources.size()) {
        made.finish(false);
        return LastError::fail(what, "a source layer at position " + std::to_string(outputs.size()) + " is missing");
    }
    const bool selected = output(outputs, crossing, insertDirectly);
    // finish stands first so that it runs after a failed selection too; the other way round, &&
    // would skip it.
    return made.finish(selected) && selected;
}

// One source without a shapefile path fails the whole call before any output is created.
bool RoadSurfaceSimplify::outputToDerivedPaths(bool crossing)
{
    PathList paths;
    for (DataStore* store : crossing ? m_crossings : m_surfaces) {
        const std::string derived = roadSurfaceOutputPath(surfaceConnectionOf(store));
        if (derived.empty())
            return LastError::fail(crossing ? "road crossing selection" : "road surface selection",
                                   "a source layer has no shapefile path to derive an output from");
        paths.push_back(derived);
    }
    return outputToPaths(paths, crossing, true);
}

} // namespace CartoKernel
} // namespace Vel
