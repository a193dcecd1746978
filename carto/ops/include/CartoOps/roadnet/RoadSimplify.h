#pragma once

// The road networks the map generator thins by the meshes they enclose:
// road layers loaded into one planar topology (or a saved topology read
// back), a mesh algorithm of the road network simplifier deletes arcs in
// place, and every surviving arc is written as a copy of its feature into
// the output store of its layer.
//
// Layer id = position of the input in the list given (0 for one store); an
// arc's id is its feature's FID. The similarity, count and percent families
// have six forms each (one store, a store list, a store with an output path,
// a store list with output paths, two paths, two path lists); the district
// form has three. Restrict layers shape the meshes, keep all their arcs and
// are not written: a store form leaves their output stores as given, a path
// form never puts their outputs in place.
//
// Path forms write every output under a temporary name and put them in
// place together once the run succeeded: all outputs of a call appear or
// none does, and every store a call opens is released before it returns.
// Failures answer false with the reason in StoreCore::LastError; nothing is
// printed.

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Geometries/GeoVectorT.h>
#include <StoreCore/StoreCoreVectorT.h>

#include <vector>

namespace Vel {
namespace Geometries {
class Geometry;
}
namespace StoreCore {
class DataStore;
}

namespace CartoKernel {

class RoadSimplify {
public:
    typedef StoreCore::StoreCoreVectorT<StoreCore::DataStore*> StoreList;
    typedef std::vector<const char*> PathList;
    typedef Algorithm::AlgorithmVectorT<double> Tolerances;
    typedef Algorithm::AlgorithmVectorT<char> Switches;
    typedef Algorithm::AlgorithmVectorT<Tolerances> DistrictTolerances;
    typedef Algorithm::AlgorithmVectorT<Switches> DistrictSwitches;

    RoadSimplify() = delete;

    // ---- By topological similarity ------------------------------------------

    static bool roadNetworkSimplifyByTopoSimilar(StoreCore::DataStore* input, StoreCore::DataStore*& output,
                                                 int attributeField, const std::vector<int>& restrictLayerIds,
                                                 const char* topologyPath, double fuzzyTolerance, double areaLimit,
                                                 double lengthLimit, bool flag);
    static bool roadNetworkSimplifyByTopoSimilar(StoreList& inputs, StoreList& outputs,
                                                 const std::vector<int>& restrictLayerIds, const char* topologyPath,
                                                 double fuzzyTolerance, double areaLimit, double lengthLimit,
                                                 bool flag);
    static bool roadNetworkSimplifyByTopoSimilar(StoreCore::DataStore* input, const char* outputPath,
                                                 int attributeField, const std::vector<int>& restrictLayerIds,
                                                 const char* topologyPath, double fuzzyTolerance, double areaLimit,
                                                 double lengthLimit, bool flag);
    static bool roadNetworkSimplifyByTopoSimilar(StoreList& inputs, const PathList& outputPaths,
                                                 const std::vector<int>& restrictLayerIds, const char* topologyPath,
                                                 double fuzzyTolerance, double areaLimit, double lengthLimit,
                                                 bool flag);
    static bool roadNetworkSimplifyByTopoSimilar(const char* inputPath, const char* outputPath, int attributeField,
                                                 const std::vector<int>& restrictLayerIds, const char* topologyPath,
                                                 double fuzzyTolerance, double areaLimit, double lengthLimit,
                                                 bool flag);
    static bool roadNetworkSimplifyByTopoSimilar(const PathList& inputPaths, const PathList& outputPaths,
                                                 const std::vector<int>& restrictLayerIds, const char* topologyPath,
                                                 double fuzzyTolerance, double areaLimit, double lengthLimit,
                                                 bool flag);

    // ---- By count -------------------------------------------------------------

    static bool roadNetworkSimplifyByCount(StoreCore::DataStore* input, StoreCore::DataStore*& output,
                                           int attributeField, int count, const std::vector<int>& restrictLayerIds,
                                           const char* topologyPath, double fuzzyTolerance, double areaLimit,
                                           double lengthLimit, bool flag);
    static bool roadNetworkSimplifyByCount(StoreList& inputs, StoreList& outputs, int count,
                                           const std::vector<int>& restrictLayerIds, const char* topologyPath,
                                           double fuzzyTolerance, double areaLimit, double lengthLimit, bool flag);
    static bool roadNetworkSimplifyByCount(StoreCore::DataStore* input, const char* outputPath, int attributeField,
                                           int count, const std::vector<int>& restrictLayerIds,
                                           const char* topologyPath, double fuzzyTolerance, double areaLimit,
                                           double lengthLimit, bool flag);
    static bool roadNetworkSimplifyByCount(StoreList& inputs, const PathList& outputPaths, int count,
                                           const std::vector<int>& restrictLayerIds, const char* topologyPath,
                                           double fuzzyTolerance, double areaLimit, double lengthLimit, bool flag);
    static bool roadNetworkSimplifyByCount(const char* inputPath, const char* outputPath, int attributeField,
                                           int count, const std::vector<int>& restrictLayerIds,
                                           const char* topologyPath, double fuzzyTolerance, double areaLimit,
                                           double lengthLimit, bool flag);
    static bool roadNetworkSimplifyByCount(const PathList& inputPaths, const PathList& outputPaths, int count,
                                           const std::vector<int>& restrictLayerIds, const char* topologyPath,
                                           double fuzzyTolerance, double areaLimit, double lengthLimit, bool flag);

    // ---- By percent -----------------------------------------------------------

    static bool roadNetworkSimplifyByPercent(StoreCore::DataStore* input, StoreCore::DataStore*& output,
                                             int attributeField, double percent,
                                             const std::vector<int>& restrictLayerIds, const char* topologyPath,
                                             double fuzzyTolerance, double areaLimit, double lengthLimit, bool flag);
    static bool roadNetworkSimplifyByPercent(StoreList& inputs, StoreList& outputs, double percent,
                                             const std::vector<int>& restrictLayerIds, const char* topologyPath,
                                             double fuzzyTolerance, double areaLimit, double lengthLimit, bool flag);
    static bool roadNetworkSimplifyByPercent(StoreCore::DataStore* input, const char* outputPath, int attributeField,
                                             double percent, const std::vector<int>& restrictLayerIds,
                                             const char* topologyPath, double fuzzyTolerance, double areaLimit,
                                             double lengthLimit, bool flag);
    static bool roadNetworkSimplifyByPercent(StoreList& inputs, const PathList& outputPaths, double percent,
                                             const std::vector<int>& restrictLayerIds, const char* topologyPath,
                                             double fuzzyTolerance, double areaLimit, double lengthLimit, bool flag);
    static bool roadNetworkSimplifyByPercent(const char* inputPath, const char* outputPath, int attributeField,
                                             double percent, const std::vector<int>& restrictLayerIds,
                                             const char* topologyPath, double fuzzyTolerance, double areaLimit,
                                             double lengthLimit, bool flag);
    static bool roadNetworkSimplifyByPercent(const PathList& inputPaths, const PathList& outputPaths, double percent,
                                             const std::vector<int>& restrictLayerIds, const char* topologyPath,
                                             double fuzzyTolerance, double areaLimit, double lengthLimit, bool flag);

    // ---- District-aware -------------------------------------------------------

    // Layer flags: 1 thinned and partitioned by the districts, 0 not written,
    // other values written but not partitioned. The district lists are
    // edited in place: districts that receive no arc lose their entries and
    // the defaults are appended for the arcs of no district.
    static bool roadNetworkSimplifyNew(StoreList& inputs, StoreList& outputs,
                                       const Algorithm::AlgorithmVectorT<int>& layerFlags,
                                       const Tolerances& defaultTolerances, const Switches& defaultSwitches,
                                       const Geometries::GeoVectorT<Geometries::Geometry*>& districts,
                                       DistrictTolerances& districtTolerances, DistrictSwitches& districtSwitches,
                                       const char* topologyPath, double fuzzyTolerance, double areaLimit, bool flag);
    // The districts and their values from the field's texts ("dangle,single,
    // mesh switches,dangle,single,mesh tolerances", six parts exactly).
    static bool roadNetworkSimplifyNew(StoreList& inputs, StoreList& outputs, StoreCore::DataStore* districtStore,
                                       const char* districtField, const Algorithm::AlgorithmVectorT<int>& layerFlags,
                                       const Tolerances& defaultTolerances, const Switches& defaultSwitches,
                                       const char* topologyPath, double fuzzyTolerance, double areaLimit, bool flag);
    static bool roadNetworkSimplifyNew(const PathList& inputPaths, const PathList& outputPaths,
                                       const char* districtPath, const char* districtField,
                                       const Algorithm::AlgorithmVectorT<int>& layerFlags,
                                       const Tolerances& defaultTolerances, const Switches& defaultSwitches,
                                       const char* topologyPath, double fuzzyTolerance, double areaLimit, bool flag);

    // The districts of the store: a clone of each geometry whose field text
    // splits into six numbers, with its switches and tolerances; none when
    // the field is missing. The geometries are the caller's.
    static void readDistricts(StoreCore::DataStore* districtStore, const char* districtField,
                              Geometries::GeoVectorT<Geometries::Geometry*>& districts,
                              DistrictTolerances& districtTolerances, DistrictSwitches& districtSwitches);
};

} // namespace CartoKernel
} // namespace Vel
