#pragma once

// What the topology operators of RefineOps share: the topology reader they
// own, the standard and lazy build, the standard export into open stores,
// the path form that creates its stores from file paths, and the export of
// the doubtful positions a kernel found.
//
// An operator holds one frame (and its kernel through KernelPtr); the frame
// owns its DataSpatialCheck, which owns the topology. Stores handed in stay
// the caller's; stores the path forms create are released before the call
// that created them returns.
//
// Layer ids are the positions of the origin stores in the order added.
// Result i and error i pair with origin store i. reset empties the
// topology but keeps the topology object, so only an explicit build reads
// the layers again.
//
// Failures answer false with the reason in StoreCore::LastError; nothing is
// printed.

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Geometries/GeoVectorT.h>
#include <Geometries/Geometry.h>
#include <Geometries/Point.h>
#include <StoreCore/StoreCoreVectorT.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace Vel {
namespace Algorithm {
class Topology;
}
namespace StoreCore {
class DataStore;
}
namespace OverlayOps {
class DataSpatialCheck;
}

namespace RefineOps {

// The file name of a path without folder and extension ("out/roads.shp" and
// "out\\roads.shp" give "roads"); both separators split folders. Empty for
// a path that ends in a separator or a colon.
std::string getPathFileTitle(const std::string& path);

// Releases an object made by a static create through its static destroy.
template <class T>
struct DestroyDeleter {
    void operator()(T* object) const { T::destroy(object); }
};
template <class T>
using KernelPtr = std::unique_ptr<T, DestroyDeleter<T>>;

class TopologyOperatorFrame {
public:
    // The settings a build hands to the reader, in this order.
    struct BuildSettings {
        bool passMemoryLinkFIDs = true;
        bool memoryLinkFIDs = true;
        unsigned char linkArcStyle = 3;
        std::uint64_t processType = 63;
        // Try the import connection string first.
        bool importFirst = false;
    };
    // What the standard export hands to the builder.
    struct ExportSettings {
        // Write the topology to the export connection string first.
        bool writeTopologyStore = false;
        // Write nothing (and answer false) without a topology.
        bool needsTopology = false;
        bool restructEntity = true;
        bool passRestructStyle = false;
        unsigned char restructStyle = 3;
        // Only these topology layers are written; null or empty writes
        // every layer.
        const Algorithm::AlgorithmVectorT<int>* exportLayerIds = nullptr;
    };

    TopologyOperatorFrame();
    ~TopologyOperatorFrame();
    // One owner of the reader and its topology.
    TopologyOperatorFrame(const TopologyOperatorFrame&) = delete;
    TopologyOperatorFrame& operator=(const TopologyOperatorFrame&) = delete;

    OverlayOps::DataSpatialCheck* getDataSpatialCheck() const { return m_check.get(); }
    // Null before the first build or import.
    Algorithm::Topology* getTopology() const;

    // A null store is ignored.
    void addSourceLayer(StoreCore::DataStore* store);
    std::size_t getOriginDataStoreCount() const;

    // The standard build. Answers whether the layers were read from the
    // origin stores (false after an import, and without origin stores).
    bool standardBuild(const BuildSettings& settings);

    // The build tolerances the road operators hold and hand to the reader
    // at every build.
    struct RoadTolerances {
        double fuzzy = 0;
        double intersection = 0;
        double redundancyVertex = 0;
    };
    // Where the topology of a road build came from.
    enum class RoadBuildSource { imported, layers, none };
    // The road operators' build: the tolerances to the reader, name ids not
    // told apart by layer and a feature without a name key given name id
    // -1; then the topology named by the import connection string, or else
    // a build from the origin stores (a store read only in part leaves its
    // reason). none without a reader, or without an import and origin
    // stores.
    RoadBuildSource roadBuild(const RoadTolerances& tolerances);

    // clearDataStores, then clearTopology(true): no origin stores, an empty
    // topology object, the reader's settings at their defaults.
    void reset();
    // clearDataStores, then clearTopology(false): the same with the
    // reader's settings kept.
    void emptyReader();

    // The standard export into open stores. False when nothing could be
    // written (no topology where one is needed, no result layer, more result
    // layers than origin stores) or when a store refused a feature.
    bool exportResultData(StoreCore::StoreCoreVectorT<StoreCore::DataStore*>& results,
                          StoreCore::StoreCoreVectorT<StoreCore::DataStore*>& errors,
                          const ExportSettings& settings);
    // The path form: one shapefile per result and error path, named after
    // the path's file title, with the schema and reference of origin store
    // i. The shapefiles are written under temporary names and moved into
    // place only when every one of them is complete; a failure anywhere
    // leaves every path as it was. Fewer error than result paths, or more
    // result paths than origin stores, create nothing and answer false.
    // secondCreation picks createConnectionAndDataStore2.
    bool exportResultData(StoreCore::StoreCoreVectorT<const char*>& resultPaths,
                          StoreCore::StoreCoreVectorT<const char*>& errorPaths, const ExportSettings& settings,
                          bool secondCreation);
    // The same for an operator that writes no error layers: one shapefile
    // per result path, and none for errors.
    bool exportResultData(StoreCore::StoreCoreVectorT<const char*>& resultPaths, const ExportSettings& settings,
                          bool secondCreation);

    // An export into open stores: the result and the error layers.
    using StoreExport = std::function<bool(StoreCore::StoreCoreVectorT<StoreCore::DataStore*>& results,
                                           StoreCore::StoreCoreVectorT<StoreCore::DataStore*>& errors)>;
    // The path form over any store export: result path i (and error path i,
    // when errorPaths is given) becomes a shapefile with the schema and
    // reference of templates[i], the layer that result pairs with. Staged
    // and moved into place as above; more result paths than templates, or
    // fewer error than result paths, create nothing and answer false.
    // resultGeometryType, when not GeometryType_Unknow, replaces the
    // templates' geometry type in the result shapefiles (an operator that
    // writes areas from lines); the error shapefiles keep the templates'.
    bool exportToPaths(StoreCore::StoreCoreVectorT<const char*>& resultPaths,
                       const StoreCore::StoreCoreVectorT<const char*>* errorPaths,
                       const StoreCore::StoreCoreVectorT<StoreCore::DataStore*>& templates, bool secondCreation,
                       const StoreExport& run,
                       Geometries::GeometryType resultGeometryType = Geometries::GeometryType_Unknow);
    // The origin stores in index order.
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> getOriginDataStores() const;

    // Writes the points as features without attributes (ids given by the
    // store). False for a null store or when an insert failed.
    static bool exportDoubtablePos(StoreCore::DataStore* store,
                                   const Geometries::GeoVectorT<Geometries::Point>& points);
    // The same into a new point shapefile at path with the fields of origin
    // store 0, written under a temporary name and moved into place when
    // complete. False, creating nothing, without an origin store.
    // secondCreation as for the path form above.
    bool exportDoubtablePos(const char* path, const Geometries::GeoVectorT<Geometries::Point>& points,
                            bool secondCreation);

    // The folder that receives the intermediate topology writes of the
    // operators (under their fixed file names); empty (the default) writes
    // none.
    void setDebugFolder(const std::string& folder) { m_debugFolder = folder; }
    const std::string& getDebugFolder() const { return m_debugFolder; }
    // Writes the topology under fileName (a shapefile name, or a database
    // name, ";" and a layer name) in the debug folder; the answer is not
    // looked at by the operators. False without a topology, and without a
    // folder unless workingFolderWhenNone (the file then goes to the
    // working folder).
    bool writeDebugTopology(const std::string& fileName, bool workingFolderWhenNone = false) const;

private:
    struct CheckDeleter {
        void operator()(OverlayOps::DataSpatialCheck* check) const;
    };
    std::unique_ptr<OverlayOps::DataSpatialCheck, CheckDeleter> m_check;
    std::string m_debugFolder;
};

} // namespace RefineOps
} // namespace Vel
