#pragma once

// The one way the layer facades open, create and release shapefile layers
// given by path: inputs through the overlay's import (the data code page),
// outputs after a template under a staged name, moved into place only when
// the run succeeded; every layer released on every path.

#include <StoreCore/Enumerations.h>
#include <StoreCore/LastError.h>
#include <StoreTools/StagedOutput.h>

#include <functional>
#include <string>
#include <vector>

namespace Vel {
namespace StoreCore {
class DataStore;
class FeatureSchema;
} // namespace StoreCore

namespace CartoKernel {

// The layer name of a store path: its file stem, "\" and "/" both
// separating folders; empty for null.
std::string layerNameOfPath(const char* path);
// Whether the path is given (null counts as empty).
inline bool layerPathGiven(const char* path) { return path != nullptr && *path != '\0'; }

class LayerPaths {
public:
    LayerPaths() = default;
    // Releases what is still held; staged outputs not finished are removed.
    ~LayerPaths();
    LayerPaths(const LayerPaths&) = delete;
    LayerPaths& operator=(const LayerPaths&) = delete;

    // The shapefile layer at path, writable with update; null (reason in
    // LastError) for an empty path or one that does not open.
    StoreCore::DataStore* openInput(const char* path, bool update);
    // A new shapefile at path after the template (its schema, or the one
    // given), written under a staged name; null (reason in LastError) when
    // it cannot be made.
    StoreCore::DataStore* createOutput(StoreCore::DataStore* templateStore, const char* path,
        StoreCore::FeatureSchema* schema = nullptr);
    // A new output at path that make creates (with a schema of its own)
    // under the staged path it is handed; null (reason in LastError) when it
    // cannot be made.
    StoreCore::DataStore* createOutputWith(const char* path,
        const std::function<StoreCore::DataStore*(const std::string& stagedPath)>& make);
    // The same after the template's schema of the geometry type (0 keeps
    // the template's).
    StoreCore::DataStore* createOutputOfKind(StoreCore::DataStore* templateStore, const char* path,
        int geometryType);
    // A new shapefile at path of the schema alone (no spatial reference),
    // staged as above.
    StoreCore::DataStore* createOutputOfSchema(const char* path, StoreCore::FeatureSchema* schema);
    // The layer at path opened for updating when it opens (written in
    // place), otherwise a new one of the schema, staged as above.
    StoreCore::DataStore* openOrCreateOutput(const char* path, StoreCore::FeatureSchema* schema);
    // The store that a field insertion put in place of one held: released
    // at the end instead.
    void adopt(StoreCore::DataStore* held, StoreCore::DataStore* replacement);
    // Releases one layer early (an input only read for its properties);
    // false when its writes failed.
    bool release(StoreCore::DataStore*& store);

    // Releases every layer; with a successful run the outputs are moved into
    // place, otherwise removed. True when the run succeeded, every release
    // kept its writes and the outputs reached their places.
    bool finish(bool succeeded);

private:
    // The store create makes at the staged path with the staged layer
    // name, held for the release.
    StoreCore::DataStore* createStaged(const char* path,
        const std::function<StoreCore::DataStore*(const std::string&, const std::string&)>& create);

    std::vector<StoreCore::DataStore*> m_stores;
    StoreTools::StagedOutput m_staging;
    bool m_writesFailed = false;
};

// One layer by path opened (for updating when asked) and handed to run by
// reference; a store the run put in its place (a field added) is the one
// released. run's result once it is released.
template <class Run>
bool runOnOneLayer(const char* path, bool update, Run run)
{
    LayerPaths layers;
    StoreCore::DataStore* store = layers.openInput(path, update);
    if (store == nullptr)
        return layers.finish(false);
    StoreCore::DataStore* held = store;
    const bool done = run(store);
    if (store != held)
        layers.adopt(held, store);
    return layers.finish(done);
}

// Two layers by path opened in order (each for updating when asked) and
// handed to run by reference; a store the run put in place of one (a field
// added) is the one released. run's result once both are released.
template <class Run>
bool runOnTwoLayers(const char* firstPath, bool firstUpdate, const char* secondPath, bool secondUpdate,
    const char* operation, Run run)
{
    if (!layerPathGiven(firstPath) || !layerPathGiven(secondPath)) {
        StoreCore::LastError::set(operation, "two layer paths are needed");
        return false;
    }
    LayerPaths layers;
    StoreCore::DataStore* first = layers.openInput(firstPath, firstUpdate);
    StoreCore::DataStore* second = first != nullptr ? layers.openInput(secondPath, secondUpdate) : nullptr;
    if (second == nullptr)
        return layers.finish(false);
    StoreCore::DataStore* firstHeld = first;
    StoreCore::DataStore* secondHeld = second;
    const bool done = run(first, second);
    if (first != firstHeld)
        layers.adopt(firstHeld, first);
    if (second != secondHeld)
        layers.adopt(secondHeld, second);
    return layers.finish(done);
}

} // namespace CartoKernel
} // namespace Vel
