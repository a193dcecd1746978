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

#include <Geometries/GeoVectorT.h>
#include <Geometries/Point.h>
#include <StoreCore/StoreCoreVectorT.h>

#include <cstdint>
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
    // Writes the topology under fileName in the debug folder; the answer is
    // not looked at by the operators. False without a folder or topology.
    bool writeDebugTopology(const std::string& fileName) const;

private:
    struct CheckDeleter {
        void operator()(OverlayOps::DataSpatialCheck* check) const;
    };
    std::unique_ptr<OverlayOps::DataSpatialCheck, CheckDeleter> m_check;
    std::string m_debugFolder;
};

} // namespace RefineOps
} // namespace Vel
