#pragma once

// River networks for the map generator, as static operations that keep no
// state.
//
// Structured half: unordered river lines are handed to the river-system
// kernel, ordered from outlet points and written, one feature per reach,
// into a structured river layer (schema "structuredLayerFeaturedSchema":
// "vl_rname" river number, "vl_bname" parent river number, "vl_sFlag"
// branch kind, "vl_rid" the source ids joined by ","); such a layer is read
// back into the kernel and thinned by river length.
//
// Topological half (simpleRiverSimplify): line layers are built into one
// arc-node topology, short dangling arcs, short single arcs and islands are
// deleted by the arc deletion rules, with thresholds and switches per
// region, and the surviving arcs are rebuilt into the paired outputs.
//
// Path forms open shapefiles named by their stems ("\" and "/" both
// separate folders) and write every output under a staged name, put in
// place only when the run succeeded. Stores passed in stay the caller's.
// Failures answer false with the reason in StoreCore::LastError.

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Geometries/GeoVectorT.h>
#include <StoreCore/Enumerations.h>
#include <StoreCore/StoreCoreVectorT.h>

#include <string>

namespace Vel {
namespace Geometries {
class Geometry;
}
namespace StoreCore {
class DataStore;
}

namespace CartoKernel {

class RiverSystemSimplifier;

class RiverSimplify {
public:
    typedef StoreCore::StoreCoreVectorT<StoreCore::DataStore*> StoreList;
    typedef StoreCore::StoreCoreVectorT<std::string> PathList;
    typedef Algorithm::AlgorithmVectorT<double> Thresholds;
    typedef Algorithm::AlgorithmVectorT<unsigned char> Switches;
    typedef Algorithm::AlgorithmVectorT<Thresholds> RegionThresholds;
    typedef Algorithm::AlgorithmVectorT<Switches> RegionSwitches;
    typedef Geometries::GeoVectorT<Geometries::Geometry*> Regions;

    RiverSimplify() = delete;

    // ---- Structured river layer --------------------------------------------

    // The widest text a shapefile holds: the id lists of long reaches.
    static constexpr int kRiverIdsWidth = 254;

    // Creates an empty structured layer named layerName beside path (file
    // kinds: the path's folder, the name and the path's extension; other
    // kinds: the path itself). False, out null, when none was made.
    static bool createStructuredRiverDataStore(const char* path, const char* layerName, StoreCore::DatastoreType type,
        StoreCore::Encoding encoding, bool update, bool shared, const char* spatialRef,
        StoreCore::SpatialReferenceType spatialRefType, StoreCore::DataStore*& out);

    // Every structured reach of the simplifier written into a structured
    // layer. An id list wider than the layer's "vl_rid" refuses the whole
    // write before anything is inserted.
    static bool structuredRiverExport(const RiverSystemSimplifier* simplifier, StoreCore::DataStore* structured);
    static bool structuredRiverExport(const RiverSystemSimplifier* simplifier, const char* structuredPath);
    // The river lines (named by nameField) ordered from the points of the
    // outlet layer, each outlet reach searched within outletDistance, and
    // the system written into the structured layer.
    static bool structuredRiverExport(StoreCore::DataStore* rivers, const char* nameField,
        StoreCore::DataStore* outlets, StoreCore::DataStore* structured, double outletDistance);
    static bool structuredRiverExport(const char* riverPath, const char* nameField, const char* outletPath,
        const char* structuredPath, double outletDistance);

    // A structured layer read into the caller's empty simplifier.
    static bool structuredRiverImport(StoreCore::DataStore* structured, RiverSystemSimplifier*& simplifier);
    static bool structuredRiverImport(const char* structuredPath, RiverSystemSimplifier*& simplifier);

    // The rivers not longer than minLength removed with their tributaries,
    // the remaining reaches written into the structured output.
    static bool structuredRiverSimplify(RiverSystemSimplifier* simplifier, StoreCore::DataStore* structured,
        double minLength);
    static bool structuredRiverSimplify(RiverSystemSimplifier* simplifier, const char* structuredPath,
        double minLength);
    static bool structuredRiverSimplify(StoreCore::DataStore* input, StoreCore::DataStore* output, double minLength);
    static bool structuredRiverSimplify(const char* inputPath, const char* outputPath, double minLength);

    // ---- Topological thinning -----------------------------------------------

    // One layer, no regions: thresholds (dangle length, single-arc length,
    // island threshold) and switches in that order, a switch on when it is 1.
    static bool simpleRiverSimplify(StoreCore::DataStore* input, StoreCore::DataStore* output, double tolerance,
        const StoreCore::StoreCoreVectorT<double>& thresholds, const StoreCore::StoreCoreVectorT<char>& switches);
    static bool simpleRiverSimplify(const char* inputPath, const char* outputPath, double tolerance,
        const StoreCore::StoreCoreVectorT<double>& thresholds, const StoreCore::StoreCoreVectorT<char>& switches);
    // The core: inputs paired with outputs by index, each region with its
    // own thresholds and switches; arcs in no region use the defaults (a
    // switch on when it is not 0). The region parameter lists get the
    // defaults appended and lose the entries of regions no arc meets.
    static bool simpleRiverSimplify(const StoreList& inputs, const StoreList& outputs, const Thresholds& thresholds,
        const Switches& switches, const Regions& regions, RegionThresholds& regionThresholds,
        RegionSwitches& regionSwitches, double tolerance);
    // Regions read from the polygons of the region layer, whose field
    // (UTF-8 name) holds "dangle,single,island,dangleLength,singleLength,
    // islandThreshold"; no store or field: no regions.
    static bool simpleRiverSimplify(const StoreList& inputs, const StoreList& outputs, const Thresholds& thresholds,
        const Switches& switches, StoreCore::DataStore* regionStore, const char* regionField, double tolerance);
    static bool simpleRiverSimplify(const PathList& inputPaths, const PathList& outputPaths,
        const Thresholds& thresholds, const Switches& switches, const char* regionPath, const char* regionField,
        double tolerance);
};

} // namespace CartoKernel
} // namespace Vel
