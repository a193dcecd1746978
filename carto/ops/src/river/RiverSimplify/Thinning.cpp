/*
 * Thins river layers by building one topology over all inputs, deleting arcs from it and
 * rebuilding the surviving arcs into the paired outputs. Entries 0, 1 and 2 of every threshold and
 * switch list belong to dangles, single arcs and islands, in that order. With regions, the arcs
 * are first sorted into candidates per region plus a remainder, and each group is thinned by its
 * own lists. The layer's position in the input list serves as its id throughout, so inputs,
 * outputs and layer ids must keep the same order. The path overloads only open and create layers
 * around the layer overloads.
 */
#include <CartoOps/river/RiverSimplify.h>

#include "../../common/TextHelpers.h"
#include "../../support/FieldNames.h"
#include "../../support/LayerPaths.h"
#include "../../support/StoreHelpers.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <CartoKernel/arcedit/TopoArcDelete.h>
#include <Geometries/Envelope.h>
#include <Geometries/Geometry.h>
#include <Geometries/GeometryFactory.h>
#include <GeosBridge/GeometryAlgo.h>
#include <OverlayOps/DataStoreSetup.h>
#include <OverlayOps/TopologyArcBuilder.h>
#include <OverlayOps/topology/DataStoreTopo.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/LastError.h>

#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace Vel {
namespace CartoKernel {

using Algorithm::AlgorithmVectorT;
using Algorithm::TopoArc;
using Algorithm::Topology;
using StoreCore::DataStore;
using StoreCore::LastError;

namespace {

constexpr const char* kRiverThinning = "river thinning";
constexpr std::size_t kThinningEntries = 3; // dangle, single arc, island
// Three switches and three thresholds, twice kThinningEntries.
constexpr std::size_t kRegionTextPieces = 6;
// Intersection epsilons of the region forms, in degrees and in metres.
constexpr double kThinningGeographicEpsilon = 1e-10;
constexpr double kThinningPlanarEpsilon = 1e-6;
// The dangle rule's angle tolerance and junction style in regions.
constexpr double kThinningDangleAngle = 0.6;
constexpr std::uint64_t kThinningDangleStyle = 1;

// One list of feature ids for each entry of the layer list passed with it, matched by position.
typedef AlgorithmVectorT<AlgorithmVectorT<int> > FeatureLists;

// Pseudo nodes join only arcs of one layer, name and feature, so that
// every arc is rebuilt into the feature it came from.
constexpr unsigned char kThinningLinkArcStyle = 7;

// Every cleaning step of the arc build but the faces.
bool buildThinningTopology(Topology& topology, const StoreCore::StoreCoreVectorT<DataStore*>& inputs,
    double tolerance, double epsilon)
{
    // Must be set before the build below, whose joining of pseudo nodes it governs.
    topology.setLinkArcStyle(kThinningLinkArcStyle);
    StoreCore::StoreCoreVectorT<double> tolerances;
    // The list needs its full length before the two entries are set by index; every other
    // tolerance stays 0.
    for (std::size_t i = 0; i < OverlayOps::DataStoreTopo::kToleranceCount; ++i)
        tolerances.push_back(0.0);
    tolerances[OverlayOps::DataStoreTopo::kFuzzyTolerance] = tolerance;
    tolerances[OverlayOps::DataStoreTopo::kIntersectionEpsilon] = epsilon;
    StoreCore::StoreCoreVectorT<char> steps;
    for (std::size_t i = 0; i < OverlayOps::DataStoreTopo::kStepCount; ++i)
        steps.push_back(i == OverlayOps::DataStoreTopo::kStepTopoPolygon ? 0 : 1);
    // A message set by the build itself is kept, and the general one is used only when there is
    // none.
    if (!OverlayOps::DataStoreTopo::buildTopologyData(&topology, inputs, tolerances, steps, true)) {
        LastError::setIfNone(kRiverThinning, "the topology of the river layers cannot be built");
        return false;
    }
    return true;
}

// Writes the topology as it now stands, so all deletions must be finished. Inputs and outputs are
// matched by position.
bool rebuildThinned(Topology& topology, const StoreCore::StoreCoreVectorT<DataStore*>& inputs,
    const StoreCore::StoreCoreVectorT<DataStore*>& outputs, const AlgorithmVectorT<int>& layerIds)
{
    OverlayOps::TopologyArcBuilder builder;
    builder.setSourceLayers(inputs);
    builder.setResultLayers(outputs);
    // With an empty list the builder keeps its own setting for the exported layers.
    if (!layerIds.empty())
        builder.setExportLayerIDs(layerIds);
    builder.setTopology(&topology);
    // Each surviving arc goes back into the feature it came from, joined
    // with the other arcs of that feature.
    builder.setRestuctEntity(true);
    // Cleared first, so that an error found after a failed rebuild comes from the rebuild and not
    // from an earlier step.
    LastError::clear();
    if (!builder.restructGeometry())
        return LastError::fail(kRiverThinning,
            LastError::has() ? LastError::text() : std::string("the thinned layers were not written"));
    return true;
}

// The ids of the features whose arcs meet one region, one list per layer;
// with no region given, those whose arcs lie in none.
struct ThinningRegionArcs {
    // Indexed by layer position. The set lists a feature once even when it was split into several
    // arcs.
    std::vector<std::set<int> > idsByLayer;
    // True when at least one layer has a candidate; groups without any are dropped before
    // thinning.
    bool any() const
    {
        for (const std::set<int>& ids : idsByLayer)
            if (!ids.empty())
                return true;
        return false;
    }
};

// Appends one entry per region, in order, and one last entry for the arcs outside all regions: two
// regions give three entries.
void collectRegionArcs(Topology& topology, const RiverSimplify::Regions& regions, std::size_t layerCount,
    std::vector<ThinningRegionArcs>& out)
{
    // Holds arc serials, while the candidate lists hold feature ids. If feature 5 was split into
    // arcs 11 and 12 and only 11 meets a region, 5 is listed for that region and, because of arc
    // 12, in the remainder too.
    std::set<std::uint64_t> inSomeRegion;
    for (std::size_t r = 0; r < regions.size(); ++r) {
        ThinningRegionArcs arcs;
        arcs.idsByLayer.resize(layerCount);
        const Geometries::Geometry* region = regions[r];
        // A null region still gets its empty entry, otherwise the later regions would be paired
        // with the wrong thresholds.
        if (region != nullptr) {
            // The envelope search only narrows the choice; the intersection test below decides,
            // since an arc can cross the envelope and miss the region.
            for (TopoArc* arc : topology.searchTopoArcs(region->getEnvelope())) {
                // The layer id is used as an index below, so ids outside the list must be left out
                // first.
                if (arc == nullptr || arc->getLayerID() < 0 || static_cast<std::size_t>(arc->getLayerID()) >= layerCount)
                    continue;
                if (!GeosBridge::GeometryAlgo::intersects(region, arc->getLineString()))
                    continue;
                // An arc that meets two regions becomes a candidate in both.
                arcs.idsByLayer[arc->getLayerID()].insert(arc->getID());
                inSomeRegion.insert(arc->getSerial());
            }
        }
        out.push_back(arcs);
    }
    ThinningRegionArcs rest;
    rest.idsByLayer.resize(layerCount);
    for (TopoArc* arc : topology.getTopoArcs())
        if (arc != nullptr && arc->getLayerID() >= 0 && static_cast<std::size_t>(arc->getLayerID()) < layerCount
            && inSomeRegion.count(arc->getSerial()) == 0)
            rest.idsByLayer[arc->getLayerID()].insert(arc->getID());
    out.push_back(rest);
}

// The deletions of one region over its candidates. Only the layers that
// have candidates there are named: the arc rules read an empty feature
// list as every feature of its layer.
void thinRegion(Topology& topology, const ThinningRegionArcs& arcs, const RiverSimplify::Thresholds& thresholds,
    const RiverSimplify::Switches& switches)
{
    // Both lists grow together, so entry i of one belongs to entry i of the other. With features
    // {4, 9} in layer 0, none in layer 1 and {2} in layer 2, layers is {0, 2} and candidates is
    // {{4, 9}, {2}}.
    AlgorithmVectorT<int> layers;
    FeatureLists candidates;
    for (std::size_t layer = 0; layer < arcs.idsByLayer.size(); ++layer) {
        if (arcs.idsByLayer[layer].empty())
            continue;
        layers.push_back(static_cast<int>(layer));
        AlgorithmVectorT<int> ids;
        for (int id : arcs.idsByLayer[layer])
            ids.push_back(id);
        candidates.push_back(ids);
    }
    AlgorithmVectorT<TopoArc*> removed; // stays empty: no record is asked for
    // Any switch other than 0 is on here, while thinEverywhere asks for exactly 1. The three
    // deletions run one after another on the same topology, so each sees what the earlier ones
    // left.
    if (switches[0] != 0)
        TopoArcDelete::dangleArcDelete(removed, &topology, thresholds[0], layers, candidates, nullptr, true, 0.0,
            kThinningDangleAngle, kThinningDangleStyle, 0.0, false);
    if (switches[1] != 0)
        TopoArcDelete::singleArcDelete(removed, &topology, thresholds[1], layers, candidates, nullptr, true, 0.0,
            false);
    // The threshold comes after the candidates in this call, not before the layers as in the two
    // above.
    if (switches[2] != 0)
        TopoArcDelete::islandArcDelete(removed, &topology, layers, candidates, thresholds[2], 0.0, true, nullptr,
            true, 0.0, false);
}

// The deletions over the whole topology, each switch on when it is 1.
template <class SwitchList>
void thinEverywhere(Topology& topology, double dangle, double single, double island, const SwitchList& switches,
    AlgorithmVectorT<int>& layers)
{
    // The switches may be a list of char or of unsigned char, which is why this is a template. No
    // candidate lists are passed, so no feature is singled out.
    if (switches[0] == 1)
        TopoArcDelete::dangleArcDelete(&topology, dangle, layers);
    if (switches[1] == 1)
        TopoArcDelete::singleArcDelete(&topology, single, layers);
    if (switches[2] == 1)
        TopoArcDelete::islandArcDelete(&topology, layers, island, 0.0, true);
}

// Guards the fixed indices 0 to 2 used later. Longer lists pass, and their further entries are not
// read.
bool thinningListsFit(std::size_t thresholds, std::size_t switches)
{
    if (thresholds < kThinningEntries || switches < kThinningEntries)
        return LastError::fail(kRiverThinning, "three thresholds and three switches are needed");
    return true;
}

// A region text: three switches (stream-read integers kept as one byte),
// then three thresholds.
bool readRegionText(const std::string& text, RiverSimplify::Thresholds& thresholds, RiverSimplify::Switches& switches)
{
    // "1,0,1,50,20,100" turns dangles and islands on and single arcs off, with thresholds 50, 20
    // and 100.
    const std::vector<std::string> pieces = splitString(text, ",");
    // Checked before anything is appended, so a text with the wrong number of pieces leaves both
    // lists as they were.
    if (pieces.size() != kRegionTextPieces)
        return false;
    for (std::size_t i = 0; i < kThinningEntries; ++i) {
        std::istringstream in(pieces[i]);
        // A piece that is not a number leaves 0, which switches the rule off. Keeping one byte
        // means that 256 is also stored as 0.
        int value = 0;
        in >> value;
        switches.push_back(static_cast<unsigned char>(value));
    }
    for (std::size_t i = kThinningEntries; i < kRegionTextPieces; ++i)
        thresholds.push_back(stringToDouble(pieces[i]));
    return true;
}

// Frees the geometries in the list but not the list, so it can guard a list that is itself a local
// variable.
struct ThinningGeometryRelease {
    void operator()(RiverSimplify::Regions* regions) const
    {
        for (Geometries::Geometry* geometry : *regions)
            Geometries::GeometryFactory::destoryGeometry(geometry);
    }
};

} // namespace

// Thins one layer into another with an intersection epsilon of 0, whatever the units of the layer.
bool RiverSimplify::simpleRiverSimplify(DataStore* input, DataStore* output, double tolerance,
    const StoreCore::StoreCoreVectorT<double>& thresholds, const StoreCore::StoreCoreVectorT<char>& switches)
{
    if (input == nullptr || output == nullptr)
        return LastError::fail(kRiverThinning, "no input or no output layer");
    if (!thinningListsFit(thresholds.size(), switches.size()))
        return false;
    StoreCore::StoreCoreVectorT<DataStore*> inputs;
    inputs.push_back(input);
    StoreCore::StoreCoreVectorT<DataStore*> outputs;
    outputs.push_back(output);
    Topology topology;
    if (!buildThinningTopology(topology, inputs, tolerance, 0.0))
        return false;
    // Stays empty: with a single input there is no layer to choose, and the rebuild below gets an
    // empty list as well.
    AlgorithmVectorT<int> everyLayer;
    thinEverywhere(topology, thresholds[0], thresholds[1], thresholds[2], switches, everyLayer);
    return rebuildThinned(topology, inputs, outputs, AlgorithmVectorT<int>());
}

bool RiverSimplify::simpleRiverSimplify(const char* inputPath, const char* outputPath, double tolerance,
    const StoreCore::StoreCoreVectorT<double>& thresholds, const StoreCore::StoreCoreVectorT<char>& switches)
{
    if (!layerPathGiven(inputPath) || !layerPathGiven(outputPath))
        return LastError::fail(kRiverThinning, "an input or output path is missing");
    // Checked before the layers are opened, so that unfit lists do not lead to an output being
    // created.
    if (!thinningListsFit(thresholds.size(), switches.size()))
        return false;
    LayerPaths layers;
    DataStore* input = layers.openInput(inputPath, false);
    DataStore* output = input != nullptr ? layers.createOutput(input, outputPath) : nullptr;
    if (output == nullptr)
        return layers.finish(false);
    return layers.finish(simpleRiverSimplify(input, output, tolerance, thresholds, switches));
}

// The region lists are used as working storage: after a run with regions they hold the entries of
// the groups actually thinned, including the general ones, and no longer match the regions given.
bool RiverSimplify::simpleRiverSimplify(const StoreList& inputs, const StoreList& outputs,
    const Thresholds& thresholds, const Switches& switches, const Regions& regions,
    RegionThresholds& regionThresholds, RegionSwitches& regionSwitches, double tolerance)
{
    if (inputs.empty() || inputs.size() != outputs.size())
        return LastError::fail(kRiverThinning, "the input and output lists must pair one to one");
    for (DataStore* store : inputs)
        if (store == nullptr)
            return LastError::fail(kRiverThinning, "an input layer is missing");
    if (!thinningListsFit(thresholds.size(), switches.size()))
        return false;
    if (regionThresholds.size() != regions.size() || regionSwitches.size() != regions.size())
        return LastError::fail(kRiverThinning, "every region needs its own thresholds and switches");
    // Every region is checked before the topology is built, so a short list is reported before any
    // arc is touched.
    for (std::size_t r = 0; r < regions.size(); ++r)
        if (!thinningListsFit(regionThresholds[r].size(), regionSwitches[r].size()))
            return LastError::fail(kRiverThinning, "region " + std::to_string(r) + " has fewer than three entries");

    // The first input decides between degrees and metres for all layers, so the inputs should
    // share one kind of coordinates.
    const double epsilon = OverlayOps::DataStoreSetup::isDataStoreGeographic(inputs[0]) ? kThinningGeographicEpsilon
                                                                                         : kThinningPlanarEpsilon;
    Topology topology;
    if (!buildThinningTopology(topology, inputs, tolerance, epsilon))
        return false;
    // The ids 0, 1, 2 and so on are the positions in the input list, the same numbers
    // collectRegionArcs uses as indices.
    AlgorithmVectorT<int> layerIds;
    for (std::size_t i = 0; i < inputs.size(); ++i)
        layerIds.push_back(static_cast<int>(i));

    if (regions.empty()) {
        thinEverywhere(topology, thresholds[0], thresholds[1], thresholds[2], switches, layerIds);
        return rebuildThinned(topology, inputs, outputs, layerIds);
    }

    // The candidates of every region are fixed before the first region
    // runs; an arc deleted in one region is simply gone from a later one.
    std::vector<ThinningRegionArcs> regionArcs;
    collectRegionArcs(topology, regions, inputs.size(), regionArcs);
    // The general lists go last, to stand beside the remainder that collectRegionArcs put at the
    // end. With two regions they are entry 2, so arcs outside both follow the general rules.
    regionThresholds.push_back(thresholds);
    regionSwitches.push_back(switches);
    RegionThresholds keptThresholds;
    RegionSwitches keptSwitches;
    std::vector<ThinningRegionArcs> keptArcs;
    for (std::size_t r = 0; r < regionArcs.size(); ++r) {
        // A group without candidates would reach the deletions with empty layer and feature lists,
        // and an empty feature list does not mean "nothing" there.
        if (!regionArcs[r].any())
            continue;
        // The three lists are shortened together to keep their positions equal: if region 1 of two
        // has no arcs, region 0 and the remainder are kept as entries 0 and 1.
        keptThresholds.push_back(regionThresholds[r]);
        keptSwitches.push_back(regionSwitches[r]);
        keptArcs.push_back(regionArcs[r]);
    }
    regionThresholds = keptThresholds;
    regionSwitches = keptSwitches;
    // Regions run in their given order and the remainder last. The order matters, since deletions
    // for one group change the topology the next one works on.
    for (std::size_t r = 0; r < keptArcs.size(); ++r)
        thinRegion(topology, keptArcs[r], regionThresholds[r], regionSwitches[r]);
    return rebuildThinned(topology, inputs, outputs, layerIds);
}

bool RiverSimplify::simpleRiverSimplify(const StoreList& inputs, const StoreList& outputs,
    const Thresholds& thresholds, const Switches& switches, DataStore* regionStore, const char* regionField,
    double tolerance)
{
    Regions regions;
    // Declared after the list it points to, so it is destroyed first and can still walk the
    // geometries. It frees them on every return.
    std::unique_ptr<Regions, ThinningGeometryRelease> regionRelease(&regions);
    RegionThresholds regionThresholds;
    RegionSwitches regionSwitches;
    // Without a region layer, a field name or a matching field the key is -1 and the region list
    // stays empty, which leads to thinning everywhere by the general lists.
    const int fieldKey =
        regionStore != nullptr && layerPathGiven(regionField) ? findFieldByName(regionStore, regionField) : -1;
    if (fieldKey >= 0) {
        regionStore->ResetReading();
        // Filters left by the caller would hide regions, so both are cleared before reading; they
        // are not put back afterwards.
        regionStore->SetAttributeFilter(nullptr);
        regionStore->SetSpatialFilter(nullptr, StoreCore::SpatialOperations_Intersects, false);
        while (StoreCore::Feature* feature = regionStore->GetNextFeature()) {
            const StoreCore::AttributeMap& values = feature->Attributemap();
            Thresholds regionThreshold;
            Switches regionSwitch;
            // A feature without geometry, value or readable text is skipped as a whole. The three
            // lists grow only together, which keeps them equal in length, as the called overload
            // demands.
            if (feature->GetGeometry() != nullptr && values.find(fieldKey)
                && readRegionText(variantToText(values.at(fieldKey)), regionThreshold, regionSwitch)) {
                regionThresholds.push_back(regionThreshold);
                regionSwitches.push_back(regionSwitch);
                // Cloned because the feature is destroyed at the end of this pass, while the
                // regions are needed until the thinning is done.
                regions.push_back(feature->GetGeometry()->clone());
            }
            StoreCore::Feature::DestroyFeature(feature);
        }
        regionStore->ResetReading();
    }
    return simpleRiverSimplify(inputs, outputs, thresholds, switches, regions, regionThresholds, regionSwitches,
        tolerance);
}

bool RiverSimplify::simpleRiverSimplify(const PathList& inputPaths, const PathList& outputPaths,
    const Thresholds& thresholds, const Switches& switches, const char* regionPath, const char* regionField,
    double tolerance)
{
    // Tested before anything is opened, because the loop below uses one index for both lists.
    if (inputPaths.empty() || inputPaths.size() != outputPaths.size())
        return LastError::fail(kRiverThinning, "the input and output paths must pair one to one");
    LayerPaths layers;
    StoreList inputs;
    StoreList outputs;
    for (std::size_t i = 0; i < inputPaths.size(); ++i) {
        DataStore* input = layers.openInput(inputPaths[i].c_str(), false);
        DataStore* output = input != nullptr ? layers.createOutput(input, outputPaths[i].c_str()) : nullptr;
        // One pair that cannot be opened or created ends the whole run; the remaining pairs are
        // not tried.
        if (output == nullptr)
            return layers.finish(false);
        inputs.push_back(input);
        outputs.push_back(output);
    }
    DataStore* regionStore = nullptr;
    if (layerPathGiven(regionPath) && layerPathGiven(regionField)) {
        // A region layer that does not open means no regions.
        regionStore = layers.openInput(regionPath, false);
        // The failed opening is not an error of this run, so its message is removed and thinning
        // goes on with the general lists.
        if (regionStore == nullptr)
            LastError::clear();
    }
    return layers.finish(
        simpleRiverSimplify(inputs, outputs, thresholds, switches, regionStore, regionField, tolerance));
}

} // namespace CartoKernel
} // namespace Vel
