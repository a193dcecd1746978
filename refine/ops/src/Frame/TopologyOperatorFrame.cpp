/*
 * Runs a topology operator around one DataSpatialCheck reader: source layers are added, a topology
 * is imported or built from them, and the rebuilt features are exported. Exports go either into
 * layers the caller opened or to paths. The path forms create shapefiles under staged names, fill
 * them through the layer form, release them and only then move them into place, so a failure
 * before that step commits nothing. The reader may be missing, so the methods check it, and source
 * layers count by the order they were added.
 */
#include <RefineOps/Frame/TopologyOperatorFrame.h>

#include <OverlayOps/DataSpatialCheck.h>
#include <OverlayOps/DataStoreImport.h>
#include <OverlayOps/DataStoreSetup.h>
#include <OverlayOps/FileStem.h>
#include <OverlayOps/TopologyArcBuilder.h>
#include <OverlayOps/TopologyStoreCore.h>

#include <Geometries/GeometryFactory.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/LastError.h>
#include <StoreTools/StagedOutput.h>

#include <string>

namespace Vel {
namespace RefineOps {

using OverlayOps::DataSpatialCheck;
using OverlayOps::DataStoreImport;
using OverlayOps::DataStoreSetup;
using StoreCore::DataStore;
using StoreCore::LastError;
using StoreCore::StoreCoreVectorT;

// Also gives the new shapefiles their layer title, taken from the staged file name.
std::string getPathFileTitle(const std::string& path)
{
    return OverlayOps::getFileStem(path);
}

namespace {

// The stores one path-form export created, released on every way out: the
// results first, then the errors. A release that fails (the last writes of
// a shapefile happen there) makes the export a failure.
struct CreatedStores {
    StoreCoreVectorT<DataStore*> results;
    StoreCoreVectorT<DataStore*> errors;

    bool release()
    {
        bool ok = true;
        for (StoreCoreVectorT<DataStore*>* list : {&results, &errors}) {
            for (DataStore*& store : *list) {
                // The release stands before the test of ok, so the remaining stores are still
                // released after one has failed; only the first failure sets a reason.
                if (store != nullptr && !DataStoreImport::releaseDataStoreAndConnection(store, true) && ok) {
                    ok = false;
                    LastError::setIfNone("result layers", "a layer cannot be saved");
                }
            }
            // Emptied so that the destructor, which calls release() again, finds nothing to
            // release twice.
            list->clear();
        }
        return ok;
    }
    // Covers the early returns of the exports. The answer is lost here, so an export that wants to
    // report a failed save calls release() itself.
    ~CreatedStores() { release(); }
};

// A new shapefile for path under its staged name, after the schema and
// reference given; null with the reason in LastError.
DataStore* createStagedShapefile(StoreTools::StagedOutput& staging, const char* path,
                                 StoreCore::FeatureSchema* schema, DataStore* reference, bool secondCreation)
{
    if (path == nullptr || *path == '\0') {
        LastError::set("result layers", "an output path is empty");
        return nullptr;
    }
    // An empty staged name means staging refused the path. The store is created under the staged
    // name, while error texts use the final path the caller knows.
    const std::string staged = staging.stageShapefile(path);
    if (staged.empty()) {
        LastError::set(std::string("shapefile ") + path, staging.lastError().empty()
                                                              ? std::string("cannot be staged")
                                                              : staging.lastError());
        return nullptr;
    }
    const std::string title = getPathFileTitle(staged);
    // Both creation calls get the same arguments. The reference layer supplies the spatial
    // reference and frame type and must not be null.
    DataStore* store =
        secondCreation
            ? DataStoreSetup::createConnectionAndDataStore2(StoreCore::DatastoreType_SHP, staged.c_str(),
                                                            title.c_str(), schema, reference->GetSpatialRef(),
                                                            reference->GetRefFrameType(), true, false)
            : DataStoreSetup::createConnectionAndDataStore(StoreCore::DatastoreType_SHP, staged.c_str(),
                                                           title.c_str(), schema, reference->GetSpatialRef(),
                                                           reference->GetRefFrameType(), true, false);
    if (store == nullptr) {
        // Keeps a more exact reason from the creation and adds the path to it; without one, a
        // general reason is set.
        LastError::setIfNone(std::string("shapefile ") + path, "cannot be created");
        LastError::addContext(std::string("shapefile ") + path);
    }
    return store;
}

// Moves the staged group into place; false with the reason when it cannot.
bool commitStaged(StoreTools::StagedOutput& staging)
{
    if (staging.commit())
        return true;
    // The reason is taken from staging before the group is abandoned.
    LastError::set("result layers", staging.lastError().empty() ? std::string("cannot be moved into place")
                                                                 : staging.lastError());
    staging.abandon();
    return false;
}

} // namespace

// Lets the owning pointer release the reader through its own destroy function instead of delete.
void TopologyOperatorFrame::CheckDeleter::operator()(DataSpatialCheck* check) const
{
    DataSpatialCheck::destroy(check);
}

TopologyOperatorFrame::TopologyOperatorFrame() : m_check(DataSpatialCheck::create()) {}

// Members are destroyed after this body, so the layers and topology are cleared while the reader
// still exists.
TopologyOperatorFrame::~TopologyOperatorFrame()
{
    if (m_check != nullptr)
        reset();
}

Algorithm::Topology* TopologyOperatorFrame::getTopology() const
{
    return m_check != nullptr ? m_check->getTopology() : nullptr;
}

// The order of calls matters: in a path export, source i gives the fields and reference system of
// result path i. A null layer is ignored and takes no place in the count.
void TopologyOperatorFrame::addSourceLayer(DataStore* store)
{
    if (store == nullptr)
        return;
    // A second try, for when the constructor could not create the reader.
    if (m_check == nullptr)
        m_check.reset(DataSpatialCheck::create());
    if (m_check != nullptr)
        m_check->addOriginDataStore(store);
}

std::size_t TopologyOperatorFrame::getOriginDataStoreCount() const
{
    return m_check != nullptr ? static_cast<std::size_t>(m_check->getOriginDataStoreCount()) : 0;
}

// True means the topology was built from the layers in this call. An imported topology also
// returns false, as do a missing reader and an empty layer list, so false alone does not mean
// there is no topology; getTopology() tells.
bool TopologyOperatorFrame::standardBuild(const BuildSettings& settings)
{
    if (m_check == nullptr)
        return false;
    // Without the flag the reader keeps the value it already has. The settings are made before the
    // import or build that follows.
    if (settings.passMemoryLinkFIDs)
        m_check->setMemeoryLinkFIDs(settings.memoryLinkFIDs);
    m_check->setLinkArcStyle(settings.linkArcStyle);
    m_check->setTopoProcessType(settings.processType);
    if (settings.importFirst && m_check->importTopology())
        return false;
    if (m_check->getOriginDataStoreCount() == 0)
        return false;
    // The build answers nothing: a store that could not be read wholly
    // leaves its reason for the caller (what could be read is built).
    if (!m_check->buildTopology(nullptr, false))
        LastError::setIfNone("topology build", "some source features could not be read");
    return true;
}

// Tries the import first in all cases and turns to the source layers only when nothing was
// imported. The answer tells the caller which of the two gave the topology, or that neither did.
TopologyOperatorFrame::RoadBuildSource TopologyOperatorFrame::roadBuild(const RoadTolerances& tolerances)
{
    if (m_check == nullptr)
        return RoadBuildSource::none;
    m_check->setFuzzyTolerance(tolerances.fuzzy);
    m_check->setIntersectionEpsilon(tolerances.intersection);
    m_check->setRedundancyVertexTolerance(tolerances.redundancyVertex);
    // Fixed for road builds, unlike the three tolerances above, which come from the caller.
    m_check->setDistinguishLayerIDOfNameID(false);
    m_check->setVoidNameIDNegativeOne(true);
    if (m_check->importTopology())
        return RoadBuildSource::imported;
    if (m_check->getOriginDataStoreCount() == 0)
        return RoadBuildSource::none;
    // What could be read is built.
    if (!m_check->buildTopology(nullptr, false))
        LastError::setIfNone("topology build", "some road features could not be read");
    return RoadBuildSource::layers;
}

// Leaves the reader in place, so new layers can be added afterwards.
void TopologyOperatorFrame::reset()
{
    if (m_check == nullptr)
        return;
    m_check->clearDataStores();
    m_check->clearTopology(true);
}

// Differs from reset() only in the flag given to clearTopology().
void TopologyOperatorFrame::emptyReader()
{
    if (m_check == nullptr)
        return;
    m_check->clearDataStores();
    m_check->clearTopology(false);
}

// Writes the topology's features into layers the caller has opened and still owns. There may be
// fewer results than source layers but not more: 2 results for 3 sources pass, 4 for 3 fail. The
// number of error layers is not checked here.
bool TopologyOperatorFrame::exportResultData(StoreCoreVectorT<DataStore*>& results,
                                             StoreCoreVectorT<DataStore*>& errors, const ExportSettings& settings)
{
    LastError::clear();
    if (m_check == nullptr)
        return LastError::fail("result layers", "the operator has no topology reader");
    Algorithm::Topology* topology = m_check->getTopology();
    if (settings.needsTopology && topology == nullptr)
        return LastError::fail("result layers", "no topology has been built");
    // An empty connection string means no topology store is wanted. This step runs before the
    // result layers are checked, so the store may have been written even though the export then
    // fails. LastError was cleared above, so the reason is whatever exportTopology() leaves.
    if (settings.writeTopologyStore && *m_check->getExportTopoConnectionString() != '\0'
        && !m_check->exportTopology(true, false))
        return false;
    if (results.empty())
        return LastError::fail("result layers", "no result layer was given");
    if (results.size() > static_cast<std::size_t>(m_check->getOriginDataStoreCount()))
        return LastError::fail("result layers", std::to_string(results.size()) + " result layers for "
                                                    + std::to_string(m_check->getOriginDataStoreCount())
                                                    + " source layers");
    for (std::size_t i = 0; i < results.size(); ++i)
        if (results[i] == nullptr)
            return LastError::fail("result layers", "result layer " + std::to_string(i) + " is missing");
    // Catches the case where the caller did not ask for a topology up front; the rebuild cannot
    // run without one. needsTopology therefore only decides whether the failure comes before or
    // after the topology store is written.
    if (topology == nullptr)
        return LastError::fail("result layers", "no topology has been built");
    StoreCoreVectorT<DataStore*> sources = getOriginDataStores();
    OverlayOps::TopologyArcBuilder builder;
    builder.setSourceLayers(sources);
    builder.setResultLayers(results);
    builder.setResultErrorLayers(errors);
    builder.setTopology(topology);
    builder.setRestuctEntity(settings.restructEntity);
    // When the flag is off, the builder keeps its own style. In the same way, a missing or empty
    // id list below leaves its choice of layers alone.
    if (settings.passRestructStyle)
        builder.setRestuctStyle(settings.restructStyle);
    if (settings.exportLayerIds != nullptr && !settings.exportLayerIds->empty())
        builder.setExportLayerIDs(*settings.exportLayerIds);
    if (!builder.restructGeometry())
        return LastError::fail("result layers", LastError::has() ? LastError::text()
                                                                  : std::string("the features cannot be written"));
    return true;
}

// exportToPaths() creates and saves the shapefiles, and the layer form fills them in between. The
// callback is run before this call returns, so holding settings by reference is enough.
bool TopologyOperatorFrame::exportResultData(StoreCoreVectorT<const char*>& resultPaths,
                                             StoreCoreVectorT<const char*>& errorPaths,
                                             const ExportSettings& settings, bool secondCreation)
{
    return exportToPaths(resultPaths, &errorPaths, getOriginDataStores(), secondCreation,
                         [this, &settings](StoreCoreVectorT<DataStore*>& results, StoreCoreVectorT<DataStore*>& errors) {
                             return exportResultData(results, errors, settings);
                         });
}

// As above without error paths; the layer form then receives an empty error list.
bool TopologyOperatorFrame::exportResultData(StoreCoreVectorT<const char*>& resultPaths,
                                             const ExportSettings& settings, bool secondCreation)
{
    return exportToPaths(resultPaths, nullptr, getOriginDataStores(), secondCreation,
                         [this, &settings](StoreCoreVectorT<DataStore*>& results, StoreCoreVectorT<DataStore*>& errors) {
                             return exportResultData(results, errors, settings);
                         });
}

StoreCoreVectorT<DataStore*> TopologyOperatorFrame::getOriginDataStores() const
{
    StoreCoreVectorT<DataStore*> stores;
    // The count is 0 without a reader, so the loop body can use m_check unchecked.
    for (std::size_t i = 0; i < getOriginDataStoreCount(); ++i)
        stores.push_back(m_check->getOriginDataStore(i));
    return stores;
}

// Creates one shapefile per result path, and one per error path when those are given, lets run
// fill them, saves them and moves the group into place. Template i supplies the fields and
// reference system for path i, so there must be at least as many templates as paths. The same
// holds for error paths when a list is given; surplus entries in either list are not used.
bool TopologyOperatorFrame::exportToPaths(StoreCoreVectorT<const char*>& resultPaths,
                                          const StoreCoreVectorT<const char*>* errorPaths,
                                          const StoreCoreVectorT<DataStore*>& templates, bool secondCreation,
                                          const StoreExport& run, Geometries::GeometryType resultGeometryType)
{
    LastError::clear();
    const std::size_t count = resultPaths.size();
    if (count == 0)
        return LastError::fail("result layers", "no result path was given");
    if (errorPaths != nullptr && errorPaths->size() < count)
        return LastError::fail("result layers", std::to_string(count) + " result paths but "
                                                    + std::to_string(errorPaths->size()) + " error paths");
    if (count > templates.size())
        return LastError::fail("result layers", std::to_string(count) + " result paths for "
                                                    + std::to_string(templates.size()) + " source layers");
    // The order of these two matters: locals are destroyed in reverse, so on an early return the
    // stores are released before the staging object that holds their files goes away.
    StoreTools::StagedOutput staging;
    CreatedStores created;
    for (std::size_t i = 0; i < count; ++i) {
        DataStore* source = templates[i];
        if (source == nullptr)
            return LastError::fail("result layers", "source layer " + std::to_string(i) + " is missing");
        std::unique_ptr<StoreCore::FeatureSchema, void (*)(StoreCore::FeatureSchema*)> retyped(
            nullptr, StoreCore::FeatureSchema::DestroyFeatureSchema);
        // The type is changed on a clone, so the source layer's own schema stays as it is. An
        // unknown type means the results keep the source's geometry type.
        if (resultGeometryType != Geometries::GeometryType_Unknow && source->GetFeatureSchema() != nullptr) {
            retyped.reset(source->GetFeatureSchema()->Clone());
            retyped->SetGeomType(resultGeometryType);
        }
        DataStore* result = createStagedShapefile(
            staging, resultPaths[i], retyped != nullptr ? retyped.get() : source->GetFeatureSchema(), source,
            secondCreation);
        if (result == nullptr)
            return false;
        // Listed at once, so a failure on a later path still releases this store.
        created.results.push_back(result);
        if (errorPaths == nullptr)
            continue;
        // Error layers use the source's own schema, even when the results were given another
        // geometry type.
        DataStore* error =
            createStagedShapefile(staging, (*errorPaths)[i], source->GetFeatureSchema(), source, secondCreation);
        if (error == nullptr)
            return false;
        created.errors.push_back(error);
    }
    // The callback takes lists it may change, so it works on copies, and created still knows what
    // has to be released.
    StoreCoreVectorT<DataStore*> results = created.results;
    StoreCoreVectorT<DataStore*> errors = created.errors;
    bool ok = run(results, errors);
    // Releasing comes first in the expression, so it also happens after a failed run. It has to be
    // finished before the commit, because the files are not complete until then.
    ok = created.release() && ok;
    if (!ok)
        return false;
    return commitStaged(staging);
}

// Writes the points into a layer the caller owns and stops at the first one refused; points
// inserted before it remain in the layer.
bool TopologyOperatorFrame::exportDoubtablePos(DataStore* store,
                                               const Geometries::GeoVectorT<Geometries::Point>& points)
{
    if (store == nullptr)
        return LastError::fail("doubtful positions", "no layer was given");
    store->SetUpdateSpatialIndex(false);
    StoreCore::Feature feature(-1, "", store->GetFeatureSchema());
    bool ok = true;
    for (const Geometries::Point& point : points) {
        // One feature is reused for all points, so its id is set back to -1 before each insert.
        // The new point geometry is handed over to the feature.
        feature.SetFID(-1);
        feature.SetGeometry(Geometries::GeometryFactory::createPoint(point), true);
        if (store->InsertFeature(&feature) < 0) {
            ok = false;
            LastError::setIfNone("doubtful positions", "the layer refused a point");
            break;
        }
    }
    // Reached after a refusal too, since the loop breaks instead of returning; otherwise the layer
    // would be left with index updates off.
    store->SetUpdateSpatialIndex(true);
    store->ResetReading();
    return ok;
}

bool TopologyOperatorFrame::exportDoubtablePos(const char* path,
                                               const Geometries::GeoVectorT<Geometries::Point>& points,
                                               bool secondCreation)
{
    LastError::clear();
    // A count above zero implies there is a reader, which makes the call on m_check valid.
    DataStore* source = getOriginDataStoreCount() != 0 ? m_check->getOriginDataStore(0) : nullptr;
    if (source == nullptr)
        return LastError::fail("doubtful positions", "no source layer gives the fields");
    struct SchemaDeleter {
        void operator()(StoreCore::FeatureSchema* schema) const { StoreCore::FeatureSchema::DestroyFeatureSchema(schema); }
    };
    std::unique_ptr<StoreCore::FeatureSchema, SchemaDeleter> schema(source->GetFeatureSchema()->Clone());
    // The first source layer gives the fields; only the geometry type of the clone changes, as the
    // layer holds points.
    schema->SetGeomType(Geometries::GeometryType_Point);
    StoreTools::StagedOutput staging;
    CreatedStores created;
    DataStore* store = createStagedShapefile(staging, path, schema.get(), source, secondCreation);
    schema.reset();
    if (store == nullptr)
        return false;
    created.results.push_back(store);
    bool ok = exportDoubtablePos(store, points);
    // As in exportToPaths(), the file is released before the result is judged, and moved into
    // place only when both steps succeeded.
    ok = created.release() && ok;
    if (!ok)
        return false;
    return commitStaged(staging);
}

// Returns false without setting a reason when there is no topology, or when no folder is set and
// the working folder is not allowed. Folder "/tmp/dbg" and name "a" give "/tmp/dbg/a"; an empty
// folder gives just "a", a path relative to the working folder.
bool TopologyOperatorFrame::writeDebugTopology(const std::string& fileName, bool workingFolderWhenNone) const
{
    Algorithm::Topology* topology = getTopology();
    if ((m_debugFolder.empty() && !workingFolderWhenNone) || topology == nullptr)
        return false;
    std::string path = m_debugFolder;
    if (!path.empty() && path.back() != '/')
        path += '/';
    path += fileName;
    return OverlayOps::TopologyStoreCore::topologyExport(topology, path.c_str(), true, false, nullptr);
}

} // namespace RefineOps
} // namespace Vel
