/*
 * Thins road layers in one pass: a topology is built from the input stores or loaded from a saved
 * one, a kernel removes arcs from it, and the survivors are written to the outputs. The public
 * forms differ in taking stores or paths and in their kernel, and they all end in rsRun. Input i,
 * output i and layer id i belong together throughout, so null entries keep their place. Path forms
 * open and stage their stores through an RsPathRun and must end it with finish, which receives the
 * verdict. The district-aware form also groups arcs by the districts they meet.
 */
#include <CartoOps/roadnet/RoadSimplify.h>

#include "../common/PathFormRun.h"
#include "../support/StoreHelpers.h"
#include "../common/SchemaText.h"
#include "../common/TextHelpers.h"

#include <CartoKernel/network/RoadNetworkSimplifier.h>
#include <OverlayOps/DataStoreImport.h>
#include <OverlayOps/DataStoreSetup.h>
#include <OverlayOps/FileStem.h>
#include <OverlayOps/TextHelpers.h>
#include <OverlayOps/TopologyStoreCore.h>
#include <RefineKernel/TopologyFilter/TopologyFilter.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/MultiLineString.h>
#include <GeosBridge/GeometryAlgo.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreRead.h>

#include <algorithm>
#include <set>
#include <string>

namespace Vel {
namespace CartoKernel {

using Algorithm::AlgorithmVectorT;
using Algorithm::TopoArc;
using Algorithm::Topology;
using Geometries::Geometry;
using Geometries::LineString;
using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::LastError;

namespace {

typedef RoadSimplify::StoreList RsStoreList;
typedef RoadSimplify::PathList RsPathList;

// Heads the messages of all forms here, those reported by the path run included.
constexpr const char* kRoadSimplifySubject = "road network simplification";
// Snapping while the features of the multi-store similarity form load; the
// caller's tolerance serves the cleaning afterwards.
constexpr double kRoadSimplifyLoadFuzzy = 0.01;
// Geographic coordinates need the finer value: 1e-10 of a degree is about 0.01 mm along a
// meridian.
constexpr double kRoadSimplifyGeographicEpsilon = 1e-10;
constexpr double kRoadSimplifyProjectedEpsilon = 1e-6;

// What every form passes on after its own arguments.
struct RsTail {
    // Null or empty means that the topology is built from the input stores.
    const char* topologyPath;
    // Serves the building of the topology only; a loaded topology is not given it, and no kernel
    // reads it.
    double fuzzyTolerance;
    double areaLimit;
    // The district-aware kernel does not use this, and its caller fills in 0.0.
    double lengthLimit;
    // Not interpreted here, just handed to the simplifier by each kernel.
    bool flag;
};

// The Int32 value under the field index; 0 outside the feature's values.
std::uint64_t rsAttributeOf(const Feature& feature, int field)
{
    // The cast goes through a signed 64-bit value, so negative numbers are sign-extended: -1
    // becomes 18446744073709551615, not 4294967295.
    const StoreCore::AttributeMap& values = feature.Attributemap();
    if (field < 0 || !values.find(field))
        return 0;
    return static_cast<std::uint64_t>(static_cast<std::int64_t>(values.at(field).toInt32()));
}

// The lines and rings of the geometry; other kinds give none.
void rsLinesOf(Geometry* geometry, std::vector<LineString*>& lines)
{
    // A null geometry fails both casts and gives no lines, so features without geometry need no
    // test of their own. The pointers still belong to the geometry and die with its feature.
    if (auto* line = dynamic_cast<LineString*>(geometry)) {
        lines.push_back(line);
        return;
    }
    if (auto* multi = dynamic_cast<Geometries::MultiLineString*>(geometry))
        for (std::size_t i = 0; i < multi->getCount(); ++i)
            lines.push_back(multi->getLineString(i));
}

// The topology of the inputs (layer id = position, or 0 for a single store
// whose attribute field is given), or the one saved at the path.
bool rsBuildTopology(Topology& topology, const RsStoreList& inputs, bool singleStore, int attributeField,
                     const RsTail& tail, bool loadFuzzy)
{
    // A loaded topology is taken as it is: the inputs are not read and no cleaning step runs.
    // Since writing looks arcs up by layer and feature id, the saved arcs have to carry the ids of
    // the inputs given with it.
    if (tail.topologyPath != nullptr && tail.topologyPath[0] != '\0') {
        // The path as given: the file system tells case apart.
        if (!OverlayOps::TopologyStoreCore::topologyImport(&topology, tail.topologyPath))
            return LastError::fail(kRoadSimplifySubject,
                                   std::string("the topology at \"") + tail.topologyPath + "\" cannot be read");
        return true;
    }
    // The first store alone decides which epsilon serves all inputs; an empty list or a null first
    // store counts as projected.
    DataStore* first = inputs.empty() ? nullptr : inputs[0];
    const bool geographic = first != nullptr && OverlayOps::DataStoreSetup::isDataStoreGeographic(first);
    topology.setFuzzyTolerance(loadFuzzy ? kRoadSimplifyLoadFuzzy : tail.fuzzyTolerance);
    topology.setIntersectionEpsilon(geographic ? kRoadSimplifyGeographicEpsilon : kRoadSimplifyProjectedEpsilon);
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        DataStore* store = inputs[i];
        // The skipped store keeps its position, so the layer ids of the stores behind it do not
        // shift.
        if (store == nullptr)
            continue;
        // From the first feature, wherever the store's reading stood.
        store->ResetReading();
        while (Feature* feature = store->GetNextFeature()) {
            std::vector<LineString*> lines;
            rsLinesOf(feature->GetGeometry(), lines);
            for (LineString* line : lines) {
                // Fewer than two points make no arc; this also sorts out null members of a multi
                // line.
                if (line == nullptr || line->getPointsCount() < 2)
                    continue;
                TopoArc* arc = TopoArc::createArc(line, false);
                if (arc == nullptr)
                    continue;
                // The feature id becomes the arc id, which is how rsWriteLayer finds the way back
                // to the attributes. The lines of one multi line therefore share an id.
                arc->setID(feature->FID());
                arc->setLayerID(singleStore ? 0 : static_cast<int>(i));
                // Only the single-store forms carry an attribute on the arcs; with several stores
                // the field index is -1 and no attribute is set.
                if (singleStore)
                    arc->setAttribute(rsAttributeOf(*feature, attributeField));
                topology.addTopoArc(arc, true, -1, -1);
            }
            // The feature goes once its arcs are added, so no arc may depend on the feature's line
            // beyond this point.
            Feature::DestroyFeature(feature);
        }
        store->ResetReading();
    }
    // The caller's tolerance has to be in place before the first cleaning step. It matters when
    // loading ran with the fixed 0.01; otherwise the same value is set again.
    topology.setFuzzyTolerance(tail.fuzzyTolerance);
    // The order counts. Arcs are first split where they cross themselves or each other, so that
    // the later steps on nodes, duplicates and dangles see real junctions. Polygons come last
    // because a change of arcs after that would leave them out of date.
    topology.dealArcSelfIntersection();
    topology.dealArcsIntersection();
    topology.dealRedundancyVertex();
    topology.dealNodeFitting();
    topology.dealDuplicateArcs();
    topology.dealPsudoNode();
    topology.dealLongDangleArcExtend();
    topology.dealShortDangleArc(true);
    topology.buildTopoPolygon();
    return true;
}

// One copy of its feature per surviving arc, inserted block by block into
// the output of its layer; the first refused insert stops the writing.
bool rsWriteLayer(RefineKernel::TopologyFilter& filter, int layerId, DataStore* input, DataStore* output)
{
    // Arcs cut from one feature repeat its id in this list. The set reduces them to one entry
    // each, so that a feature is selected once and not copied again for every repetition.
    const RefineKernel::TopologyArcFilter::IntVector listed = filter.getLayerArcIDs(layerId);
    std::set<int> unique(listed.begin(), listed.end());
    StoreCore::StoreCoreVectorT<int> ids;
    for (int id : unique)
        ids.push_back(id);
    // Nothing of this layer survived, which is a success: the output simply receives no features.
    // Returning here also avoids handing the reader an empty selection.
    if (ids.empty())
        return true;
    // The block lists outlive the reader that fills them.
    StoreCore::StoreCoreVectorT<int> fids;
    StoreCore::StoreCoreVectorT<Feature*> features;
    StoreTools::DataStoreRead reader;
    reader.reset();
    reader.setDataStore(input);
    reader.setFilterSelection(ids);
    reader.resetReading(false);
    while (reader.getNextBlock(fids, features)) {
        StoreCore::StoreCoreVectorT<Feature*> copies;
        for (Feature* feature : features) {
            if (feature == nullptr)
                continue;
            RefineKernel::TopologyFilter::TopoArcVector arcs;
            // One feature can own several surviving arcs. A road split into three pieces, of which
            // two remain, is written as two features with the same attributes.
            filter.searchTopoArcs(feature->FID(), layerId, arcs);
            for (TopoArc* arc : arcs) {
                if (arc == nullptr || arc->getLineString() == nullptr)
                    continue;
                Feature* copy = feature->CloneWithoutGeometry();
                // Pieces of one road must not all go in under the id of their source feature.
                copy->SetFID(-1);
                // The line comes from an arc of the topology, which is still in use after the
                // copies are destroyed.
                copy->SetGeometry(arc->getLineString(), false);
                copies.push_back(copy);
            }
        }
        // A block without survivors counts as inserted, so the output is not called with an empty
        // list.
        const bool inserted = copies.empty() || output->InsertFeature(copies);
        // The copies are destroyed before the result is looked at, so a refused insert does not
        // leak them. Blocks inserted earlier stay in the output.
        for (Feature* copy : copies)
            Feature::DestroyFeature(copy);
        if (!inserted)
            return LastError::fail(kRoadSimplifySubject, std::string("the output of layer ") + std::to_string(layerId)
                                                             + " refused the surviving roads");
    }
    return true;
}

// Input i into output i, restrict layers left out (their outputs stay as
// they were given).
bool rsWriteResult(Topology& topology, const RsStoreList& inputs, const RsStoreList& outputs,
                   const std::set<int>& restrictLayers)
{
    RefineKernel::TopologyFilter filter;
    // The filter needs its topology first and the entity information next; the layer queries below
    // rely on both.
    filter.setTopology(&topology);
    filter.buildEntityArcInfo();
    bool written = true;
    // Runs over the layers present in the topology, not over the inputs. An input whose arcs are
    // all gone may not turn up at all, and its output is then not touched.
    for (std::size_t position = 0; written && position < filter.getLayerCount(); ++position) {
        const int layerId = filter.getLayerID(position);
        if (layerId < 0 || restrictLayers.count(layerId) != 0)
            continue;
        const std::size_t index = static_cast<std::size_t>(layerId);
        // A loaded topology can hold more layers than there are inputs: with two inputs, layer id
        // 3 is passed over. Null entries in either list are skipped likewise, without failing the
        // run.
        if (index >= inputs.size() || index >= outputs.size() || inputs[index] == nullptr
            || outputs[index] == nullptr)
            continue;
        // Bulk mode one output at a time: outputs in one database would
        // otherwise wait on each other's open write.
        DataStore* output = outputs[index];
        output->SetUpdateSpatialIndex(false);
        // A failure ends the loop only after the two lines below have run, so the output is not
        // left in bulk mode.
        written = rsWriteLayer(filter, layerId, inputs[index], output);
        output->SetUpdateSpatialIndex(true);
        output->ResetReading();
    }
    return written;
}

// The run of one algorithm on the inputs: build, thin, write.
template <typename Kernel>
bool rsRun(const RsStoreList& inputs, const RsStoreList& outputs, bool singleStore, int attributeField,
           const std::vector<int>& restrictLayerIds, const RsTail& tail, bool loadFuzzy, Kernel kernel)
{
    // Lives for this run only. The kernel changes it in place, and what is left in it is what gets
    // written.
    Topology topology;
    if (!rsBuildTopology(topology, inputs, singleStore, attributeField, tail, loadFuzzy))
        return false;
    // Restricted layers are part of the topology the kernel works on, so their roads can still
    // shape the result although their outputs are not written.
    kernel(topology, restrictLayerIds, tail);
    const std::set<int> restrictLayers(restrictLayerIds.begin(), restrictLayerIds.end());
    return rsWriteResult(topology, inputs, outputs, restrictLayers);
}

// Wraps one pair of stores as lists of length one. Its arcs get layer id 0, so a restrict list
// containing 0 means that nothing is written. The output pointer is a reference in the signature
// but is not replaced.
template <typename Kernel>
bool rsSingle(DataStore* input, DataStore*& output, int attributeField, const std::vector<int>& restrictLayerIds,
              const RsTail& tail, Kernel kernel)
{
    if (input == nullptr || output == nullptr)
        return LastError::fail(kRoadSimplifySubject, "no input or no output store");
    RsStoreList inputs;
    inputs.push_back(input);
    RsStoreList outputs;
    outputs.push_back(output);
    // The false is loadFuzzy: a single store loads under the caller's tolerance from the start.
    return rsRun(inputs, outputs, true, attributeField, restrictLayerIds, tail, false, kernel);
}

// Entry point for several stores. Null entries pass the size test and are skipped later, when
// building and when writing, without an error.
template <typename Kernel>
bool rsList(const RsStoreList& inputs, const RsStoreList& outputs, const std::vector<int>& restrictLayerIds,
            const RsTail& tail, bool loadFuzzy, Kernel kernel)
{
    if (inputs.empty() || outputs.empty() || inputs.size() != outputs.size())
        return LastError::fail(kRoadSimplifySubject, "the input and output lists are empty or differ in size");
    return rsRun(inputs, outputs, false, -1, restrictLayerIds, tail, loadFuzzy, kernel);
}

// The stores a path form opens and the outputs it stages.
class RsPathRun : public PathFormRun {
public:
    // Binds the subject text, so each path form can create its run without arguments.
    RsPathRun() : PathFormRun(kRoadSimplifySubject) {}
};

// Layer id and list position are the same thing here, so the index is compared with the ids
// directly.
bool rsRestricted(const std::vector<int>& restrictLayerIds, std::size_t index)
{
    return std::find(restrictLayerIds.begin(), restrictLayerIds.end(), static_cast<int>(index))
        != restrictLayerIds.end();
}

// The input stays the caller's and must be open already; only the output is staged by the run.
// Once the run exists, each exit passes through finish.
template <typename Kernel>
bool rsStoreAndPath(DataStore* input, const char* outputPath, int attributeField,
                    const std::vector<int>& restrictLayerIds, const RsTail& tail, Kernel kernel)
{
    if (input == nullptr)
        return LastError::fail(kRoadSimplifySubject, "no input store");
    RsPathRun run;
    DataStore* output = run.create(input, outputPath, !rsRestricted(restrictLayerIds, 0));
    if (output == nullptr)
        return run.finish(false);
    // The thinning is evaluated as the argument, so all writing is over before finish acts on the
    // verdict. The other path forms are built the same way.
    return run.finish(rsSingle(input, output, attributeField, restrictLayerIds, tail, kernel));
}

template <typename Kernel>
bool rsListAndPaths(const RsStoreList& inputs, const RsPathList& outputPaths,
                    const std::vector<int>& restrictLayerIds, const RsTail& tail, bool loadFuzzy, Kernel kernel)
{
    // Tested before the run is created, so nothing has been staged yet and finish is not needed.
    if (inputs.empty() || inputs.size() != outputPaths.size())
        return LastError::fail(kRoadSimplifySubject, "the input list is empty or the path count differs");
    RsPathRun run;
    RsStoreList outputs;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        // Stricter than the store lists, where null entries are skipped: an output is created from
        // its input, so each one is needed. Outputs staged for earlier positions are ended by the
        // failing finish.
        if (inputs[i] == nullptr) {
            LastError::fail(kRoadSimplifySubject, "an input store is null");
            return run.finish(false);
        }
        DataStore* output = run.create(inputs[i], outputPaths[i], !rsRestricted(restrictLayerIds, i));
        if (output == nullptr)
            return run.finish(false);
        outputs.push_back(output);
    }
    return run.finish(rsList(inputs, outputs, restrictLayerIds, tail, loadFuzzy, kernel));
}

template <typename Kernel>
bool rsTwoPaths(const char* inputPath, const char* outputPath, int attributeField,
                const std::vector<int>& restrictLayerIds, const RsTail& tail, Kernel kernel)
{
    RsPathRun run;
    DataStore* input = run.open(inputPath);
    // A failed open and a failed create both leave output null, so one test covers the two.
    DataStore* output = input != nullptr ? run.create(input, outputPath, !rsRestricted(restrictLayerIds, 0)) : nullptr;
    if (output == nullptr)
        return run.finish(false);
    return run.finish(rsSingle(input, output, attributeField, restrictLayerIds, tail, kernel));
}

// Opens and stages pairwise; false at the first pair that fails.
bool rsOpenPairs(RsPathRun& run, const RsPathList& inputPaths, const RsPathList& outputPaths,
                 const std::vector<int>& restrictLayerIds, RsStoreList& inputs, RsStoreList& outputs)
{
    // Returns without ending the run: finish stays the caller's duty on failure as well as on
    // success.
    if (inputPaths.empty() || inputPaths.size() != outputPaths.size())
        return LastError::fail(kRoadSimplifySubject, "the path lists are empty or differ in size");
    for (std::size_t i = 0; i < inputPaths.size(); ++i) {
        DataStore* input = run.open(inputPaths[i]);
        DataStore* output =
            input != nullptr ? run.create(input, outputPaths[i], !rsRestricted(restrictLayerIds, i)) : nullptr;
        if (output == nullptr)
            return false;
        // Both lists grow together, so they have equal length at all times, and after a failure
        // they hold the pairs that were completed.
        inputs.push_back(input);
        outputs.push_back(output);
    }
    return true;
}

template <typename Kernel>
bool rsPathLists(const RsPathList& inputPaths, const RsPathList& outputPaths,
                 const std::vector<int>& restrictLayerIds, const RsTail& tail, bool loadFuzzy, Kernel kernel)
{
    // The run is in charge of the opened stores; the two lists merely point to them and must not
    // be used once finish was called.
    RsPathRun run;
    RsStoreList inputs;
    RsStoreList outputs;
    if (!rsOpenPairs(run, inputPaths, outputPaths, restrictLayerIds, inputs, outputs))
        return run.finish(false);
    return run.finish(rsList(inputs, outputs, restrictLayerIds, tail, loadFuzzy, kernel));
}

// A kernel is a callable that takes the topology, the restrict layer ids and the tail, and thins
// the topology in place. It returns nothing, so the verdict of a run depends on building and
// writing alone.
struct RsBySimilarity {
    void operator()(Topology& topology, const std::vector<int>& restrict, const RsTail& tail) const
    {
        RoadNetworkSimplifier::simplifyByTopoSimilar(topology, restrict, tail.areaLimit, tail.lengthLimit, tail.flag);
    }
};

struct RsByCount {
    // Carried by the kernel because it is specific to this method, while RsTail holds what the
    // forms have in common. It is passed on without a range check.
    int count;
    void operator()(Topology& topology, const std::vector<int>& restrict, const RsTail& tail) const
    {
        RoadNetworkSimplifier::simplifyByCount(topology, count, restrict, tail.areaLimit, tail.lengthLimit, tail.flag);
    }
};

struct RsByPercent {
    // Passed on as given, without a range check or conversion.
    double percent;
    void operator()(Topology& topology, const std::vector<int>& restrict, const RsTail& tail) const
    {
        RoadNetworkSimplifier::simplifyByPercent(topology, percent, restrict, tail.areaLimit, tail.lengthLimit,
                                                 tail.flag);
    }
};

// ---- District-aware ---------------------------------------------------------------------

struct RsDistrictRun {
    // One value per layer position. 0 keeps a layer from being written, 1 lets the districts
    // partition it, other values do neither. With {1, 0, 2} layer 0 is partitioned, layer 1 stays
    // unwritten and layer 2 is written but not partitioned.
    Algorithm::AlgorithmVectorT<int> layerFlags;
    // These defaults also serve as the values of the arcs that lie in no district.
    RoadSimplify::Tolerances defaultTolerances;
    RoadSimplify::Switches defaultSwitches;
    // Borrowed from the caller, like the two lists below; all three have to outlive the run.
    const Geometries::GeoVectorT<Geometry*>* districts;
    // Changed by the run: a default row is appended and rows of empty partitions are erased.
    // Afterwards the list need not line up with the districts any more. The pointer makes this
    // possible inside a const call.
    RoadSimplify::DistrictTolerances* districtTolerances;
    RoadSimplify::DistrictSwitches* districtSwitches;

    // The restrict ids stay unnamed because layerFlags already says which layers count; the ids
    // only steer the writing.
    void operator()(Topology& topology, const std::vector<int>&, const RsTail& tail) const
    {
        // Maps a dense index k to a layer id, so that the id sets need no rows for layers that are
        // not partitioned. Flags {0, 1, 1} give {1, 2}, where k = 0 stands for layer 1.
        std::vector<int> partitioned;
        for (std::size_t i = 0; i < layerFlags.size(); ++i)
            if (layerFlags[i] == 1)
                partitioned.push_back(static_cast<int>(i));
        const std::size_t layers = partitioned.size();
        // One id set per district and partitioned layer.
        std::vector<std::vector<std::set<int>>> sets(districts->size(), std::vector<std::set<int>>(layers));
        bool grouped = false;
        for (std::size_t d = 0; d < districts->size(); ++d) {
            // A null district keeps its row of sets empty, and the row is dropped further down
            // together with its values.
            const Geometry* district = (*districts)[d];
            if (district == nullptr)
                continue;
            // The envelope search quickly narrows the candidates; the exact test below then throws
            // out arcs that are merely near the district. The layer is compared first because that
            // is cheaper than intersecting.
            for (TopoArc* arc : topology.searchTopoArcs(district->getEnvelope())) {
                if (arc == nullptr || arc->getLineString() == nullptr)
                    continue;
                const auto k = std::find(partitioned.begin(), partitioned.end(), arc->getLayerID());
                if (k == partitioned.end() || !GeosBridge::GeometryAlgo::intersects(arc->getLineString(), district))
                    continue;
                // An arc that meets two districts enters the sets of both. The sets are kept per
                // layer because feature ids may repeat from one store to the next.
                sets[d][static_cast<std::size_t>(k - partitioned.begin())].insert(arc->getID());
                grouped = true;
            }
        }
        AlgorithmVectorT<AlgorithmVectorT<int>> partitions;
        RoadSimplify::DistrictTolerances& tolerances = *districtTolerances;
        RoadSimplify::DistrictSwitches& switches = *districtSwitches;
        // If no arc met a district, the partitions stay empty and the simplifier is given the
        // defaults alone.
        if (!tolerances.empty() && grouped) {
            // The arcs of no district, layer by layer.
            std::vector<std::set<int>> rest(layers);
            for (TopoArc* arc : topology.getTopoArcs()) {
                if (arc == nullptr)
                    continue;
                const auto k = std::find(partitioned.begin(), partitioned.end(), arc->getLayerID());
                if (k == partitioned.end())
                    continue;
                const std::size_t layer = static_cast<std::size_t>(k - partitioned.begin());
                // The test goes by id, not by arc: pieces sharing the id of a piece inside a
                // district count as inside too, so a road is not listed both there and in the
                // rest.
                bool inDistrict = false;
                for (const auto& district : sets)
                    inDistrict = inDistrict || district[layer].count(arc->getID()) != 0;
                if (!inDistrict)
                    rest[layer].insert(arc->getID());
            }
            // The rest becomes one more partition at the end, with the defaults as its values. The
            // caller checked that there is one tolerance row per district, so the new rows get the
            // same index.
            sets.push_back(rest);
            tolerances.push_back(defaultTolerances);
            switches.push_back(defaultSwitches);
            // Runs backwards so that an erase does not shift rows still to be visited. With rows
            // empty, filled, empty, it erases index 2, keeps 1 and erases 0, and the filled row
            // ends up at index 0 with its own tolerances.
            for (std::size_t j = sets.size(); j-- > 0;) {
                bool empty = true;
                for (const std::set<int>& ids : sets[j])
                    empty = empty && ids.empty();
                if (!empty || j >= tolerances.size())
                    continue;
                sets.erase(sets.begin() + static_cast<std::ptrdiff_t>(j));
                tolerances.erase(tolerances.begin() + static_cast<std::ptrdiff_t>(j));
                if (j < switches.size())
                    switches.erase(switches.begin() + static_cast<std::ptrdiff_t>(j));
            }
            // Flattened partition by partition, with a list for each layer even if it is empty.
            // With three layers, layer index 2 of partition 1 is found at 1 * 3 + 2 = 5; leaving
            // out empty lists would break that position.
            for (const auto& partition : sets)
                for (const std::set<int>& ids : partition) {
                    AlgorithmVectorT<int> list;
                    for (int id : ids)
                        list.push_back(id);
                    partitions.push_back(list);
                }
        }
        AlgorithmVectorT<double> regionValues;
        AlgorithmVectorT<char> regionSwitches;
        // The values are flattened in the same partition order. With rows of three, those of
        // partition 1 begin at index 3. Without partitions both lists stay empty as well.
        if (!partitions.empty()) {
            for (const RoadSimplify::Tolerances& values : tolerances)
                for (double value : values)
                    regionValues.push_back(value);
            for (const RoadSimplify::Switches& values : switches)
                for (char value : values)
                    regionSwitches.push_back(value);
        }
        RoadNetworkSimplifier::simplifyNew(topology, layerFlags, defaultTolerances, defaultSwitches, partitions,
                                           regionValues, regionSwitches, tail.areaLimit, tail.flag);
    }
};

// Turns the flags into the restrict list the other forms use. Layers beyond the end of the flags
// are not listed and so are written.
std::vector<int> rsUnwrittenLayers(const Algorithm::AlgorithmVectorT<int>& layerFlags)
{
    std::vector<int> layers;
    for (std::size_t i = 0; i < layerFlags.size(); ++i)
        if (layerFlags[i] == 0)
            layers.push_back(static_cast<int>(i));
    return layers;
}

// For lists filled by readDistricts, whose geometries are clones owned by the reader of the list.
// It must not be used on districts that belong to a caller.
void rsReleaseDistricts(Geometries::GeoVectorT<Geometry*>& districts)
{
    for (Geometry*& district : districts)
        Geometries::GeometryFactory::destoryGeometry(district);
    districts.clear();
}

} // namespace

// ---- By topological similarity ----------------------------------------------------------

bool RoadSimplify::roadNetworkSimplifyByTopoSimilar(DataStore* input, DataStore*& output, int attributeField,
                                                    const std::vector<int>& restrictLayerIds,
                                                    const char* topologyPath, double fuzzyTolerance,
                                                    double areaLimit, double lengthLimit, bool flag)
{
    // With one store the only layer id is 0, so other restrict ids do not hold back the output.
    return rsSingle(input, output, attributeField, restrictLayerIds,
                    RsTail{topologyPath, fuzzyTolerance, areaLimit, lengthLimit, flag}, RsBySimilarity());
}

bool RoadSimplify::roadNetworkSimplifyByTopoSimilar(StoreList& inputs, StoreList& outputs,
                                                    const std::vector<int>& restrictLayerIds,
                                                    const char* topologyPath, double fuzzyTolerance,
                                                    double areaLimit, double lengthLimit, bool flag)
{
    // The true selects the fixed loading tolerance. Only the forms by similarity with several
    // stores use it; the ones by count and percent load under the caller's tolerance.
    return rsList(inputs, outputs, restrictLayerIds, RsTail{topologyPath, fuzzyTolerance, areaLimit, lengthLimit, flag},
                  true, RsBySimilarity());
}

bool RoadSimplify::roadNetworkSimplifyByTopoSimilar(DataStore* input, const char* outputPath, int attributeField,
                                                    const std::vector<int>& restrictLayerIds,
                                                    const char* topologyPath, double fuzzyTolerance,
                                                    double areaLimit, double lengthLimit, bool flag)
{
    // Only the output is a path here, so the input store is left open for the caller.
    return rsStoreAndPath(input, outputPath, attributeField, restrictLayerIds,
                          RsTail{topologyPath, fuzzyTolerance, areaLimit, lengthLimit, flag}, RsBySimilarity());
}

bool RoadSimplify::roadNetworkSimplifyByTopoSimilar(StoreList& inputs, const PathList& outputPaths,
                                                    const std::vector<int>& restrictLayerIds,
                                                    const char* topologyPath, double fuzzyTolerance,
                                                    double areaLimit, double lengthLimit, bool flag)
{
    return rsListAndPaths(inputs, outputPaths, restrictLayerIds,
                          RsTail{topologyPath, fuzzyTolerance, areaLimit, lengthLimit, flag}, true, RsBySimilarity());
}

bool RoadSimplify::roadNetworkSimplifyByTopoSimilar(const char* inputPath, const char* outputPath,
                                                    int attributeField, const std::vector<int>& restrictLayerIds,
                                                    const char* topologyPath, double fuzzyTolerance,
                                                    double areaLimit, double lengthLimit, bool flag)
{
    // Both ends are paths, yet this is still a single-store run: attributeField applies and the
    // layer id is 0.
    return rsTwoPaths(inputPath, outputPath, attributeField, restrictLayerIds,
                      RsTail{topologyPath, fuzzyTolerance, areaLimit, lengthLimit, flag}, RsBySimilarity());
}

bool RoadSimplify::roadNetworkSimplifyByTopoSimilar(const PathList& inputPaths, const PathList& outputPaths,
                                                    const std::vector<int>& restrictLayerIds,
                                                    const char* topologyPath, double fuzzyTolerance,
                                                    double areaLimit, double lengthLimit, bool flag)
{
    // Both path lists must have the same length, and the order of the paths fixes the layer ids
    // that restrictLayerIds refers to.
    return rsPathLists(inputPaths, outputPaths, restrictLayerIds,
                       RsTail{topologyPath, fuzzyTolerance, areaLimit, lengthLimit, flag}, true, RsBySimilarity());
}

// ---- By count ---------------------------------------------------------------------------

bool RoadSimplify::roadNetworkSimplifyByCount(DataStore* input, DataStore*& output, int attributeField, int count,
                                              const std::vector<int>& restrictLayerIds, const char* topologyPath,
                                              double fuzzyTolerance, double areaLimit, double lengthLimit, bool flag)
{
    // The count travels inside the kernel, so the shared helpers need no parameter for it.
    return rsSingle(input, output, attributeField, restrictLayerIds,
                    RsTail{topologyPath, fuzzyTolerance, areaLimit, lengthLimit, flag}, RsByCount{count});
}

bool RoadSimplify::roadNetworkSimplifyByCount(StoreList& inputs, StoreList& outputs, int count,
                                              const std::vector<int>& restrictLayerIds, const char* topologyPath,
                                              double fuzzyTolerance, double areaLimit, double lengthLimit, bool flag)
{
    // The false keeps the caller's tolerance in force during loading too, unlike the similarity
    // form with the same lists.
    return rsList(inputs, outputs, restrictLayerIds, RsTail{topologyPath, fuzzyTolerance, areaLimit, lengthLimit, flag},
                  false, RsByCount{count});
}

bool RoadSimplify::roadNetworkSimplifyByCount(DataStore* input, const char* outputPath, int attributeField, int count,
                                              const std::vector<int>& restrictLayerIds, const char* topologyPath,
                                              double fuzzyTolerance, double areaLimit, double lengthLimit, bool flag)
{
    return rsStoreAndPath(input, outputPath, attributeField, restrictLayerIds,
                          RsTail{topologyPath, fuzzyTolerance, areaLimit, lengthLimit, flag}, RsByCount{count});
}

bool RoadSimplify::roadNetworkSimplifyByCount(StoreList& inputs, const PathList& outputPaths, int count,
                                              const std::vector<int>& restrictLayerIds, const char* topologyPath,
                                              double fuzzyTolerance, double areaLimit, double lengthLimit, bool flag)
{
    // There is no attribute field in the forms with several stores, since arcs carry an attribute
    // only when there is a single store.
    return rsListAndPaths(inputs, outputPaths, restrictLayerIds,
                          RsTail{topologyPath, fuzzyTolerance, areaLimit, lengthLimit, flag}, false, RsByCount{count});
}

bool RoadSimplify::roadNetworkSimplifyByCount(const char* inputPath, const char* outputPath, int attributeField,
                                              int count, const std::vector<int>& restrictLayerIds,
                                              const char* topologyPath, double fuzzyTolerance, double areaLimit,
                                              double lengthLimit, bool flag)
{
    return rsTwoPaths(inputPath, outputPath, attributeField, restrictLayerIds,
                      RsTail{topologyPath, fuzzyTolerance, areaLimit, lengthLimit, flag}, RsByCount{count});
}

bool RoadSimplify::roadNetworkSimplifyByCount(const PathList& inputPaths, const PathList& outputPaths, int count,
                                              const std::vector<int>& restrictLayerIds, const char* topologyPath,
                                              double fuzzyTolerance, double areaLimit, double lengthLimit, bool flag)
{
    // If one pair of paths fails to open or to be staged, no thinning takes place and the run is
    // finished as failed.
    return rsPathLists(inputPaths, outputPaths, restrictLayerIds,
                       RsTail{topologyPath, fuzzyTolerance, areaLimit, lengthLimit, flag}, false, RsByCount{count});
}

// ---- By percent -------------------------------------------------------------------------

bool RoadSimplify::roadNetworkSimplifyByPercent(DataStore* input, DataStore*& output, int attributeField,
                                                double percent, const std::vector<int>& restrictLayerIds,
                                                const char* topologyPath, double fuzzyTolerance, double areaLimit,
                                                double lengthLimit, bool flag)
{
    // Differs from the form by count in its kernel alone; building, restriction and writing follow
    // the same path.
    return rsSingle(input, output, attributeField, restrictLayerIds,
                    RsTail{topologyPath, fuzzyTolerance, areaLimit, lengthLimit, flag}, RsByPercent{percent});
}

bool RoadSimplify::roadNetworkSimplifyByPercent(StoreList& inputs, StoreList& outputs, double percent,
                                                const std::vector<int>& restrictLayerIds, const char* topologyPath,
                                                double fuzzyTolerance, double areaLimit, double lengthLimit, bool flag)
{
    return rsList(inputs, outputs, restrictLayerIds, RsTail{topologyPath, fuzzyTolerance, areaLimit, lengthLimit, flag},
                  false, RsByPercent{percent});
}

bool RoadSimplify::roadNetworkSimplifyByPercent(DataStore* input, const char* outputPath, int attributeField,
                                                double percent, const std::vector<int>& restrictLayerIds,
                                                const char* topologyPath, double fuzzyTolerance, double areaLimit,
                                                double lengthLimit, bool flag)
{
    return rsStoreAndPath(input, outputPath, attributeField, restrictLayerIds,
                          RsTail{topologyPath, fuzzyTolerance, areaLimit, lengthLimit, flag}, RsByPercent{percent});
}

bool RoadSimplify::roadNetworkSimplifyByPercent(StoreList& inputs, const PathList& outputPaths, double percent,
                                                const std::vector<int>& restrictLayerIds, const char* topologyPath,
                                                double fuzzyTolerance, double areaLimit, double lengthLimit, bool flag)
{
    // A null store in the list fails this form, whereas the form with two store lists passes over
    // it.
    return rsListAndPaths(inputs, outputPaths, restrictLayerIds,
                          RsTail{topologyPath, fuzzyTolerance, areaLimit, lengthLimit, flag}, false,
                          RsByPercent{percent});
}

bool RoadSimplify::roadNetworkSimplifyByPercent(const char* inputPath, const char* outputPath, int attributeField,
                                                double percent, const std::vector<int>& restrictLayerIds,
                                                const char* topologyPath, double fuzzyTolerance, double areaLimit,
                                                double lengthLimit, bool flag)
{
    return rsTwoPaths(inputPath, outputPath, attributeField, restrictLayerIds,
                      RsTail{topologyPath, fuzzyTolerance, areaLimit, lengthLimit, flag}, RsByPercent{percent});
}

bool RoadSimplify::roadNetworkSimplifyByPercent(const PathList& inputPaths, const PathList& outputPaths,
                                                double percent, const std::vector<int>& restrictLayerIds,
                                                const char* topologyPath, double fuzzyTolerance, double areaLimit,
                                                double lengthLimit, bool flag)
{
    // The percentage is handed over once for the whole topology of all listed layers, not store by
    // store.
    return rsPathLists(inputPaths, outputPaths, restrictLayerIds,
                       RsTail{topologyPath, fuzzyTolerance, areaLimit, lengthLimit, flag}, false,
                       RsByPercent{percent});
}

// ---- District-aware ---------------------------------------------------------------------

bool RoadSimplify::roadNetworkSimplifyNew(StoreList& inputs, StoreList& outputs,
                                          const Algorithm::AlgorithmVectorT<int>& layerFlags,
                                          const Tolerances& defaultTolerances, const Switches& defaultSwitches,
                                          const Geometries::GeoVectorT<Geometry*>& districts,
                                          DistrictTolerances& districtTolerances, DistrictSwitches& districtSwitches,
                                          const char* topologyPath, double fuzzyTolerance, double areaLimit, bool flag)
{
    // Repeated from rsList because this form calls rsRun directly: its restrict ids come from the
    // flags and its kernel needs the district lists.
    if (inputs.empty() || outputs.empty() || inputs.size() != outputs.size())
        return LastError::fail(kRoadSimplifySubject, "the input and output lists are empty or differ in size");
    // The kernel pairs rows with districts by index. Two empty lists pass, and the run then works
    // with the defaults only.
    if (districtTolerances.size() != districts.size())
        return LastError::fail(kRoadSimplifySubject, "the district values do not match the districts");
    // Flags and defaults are copied into the kernel, while the last three members point at the
    // caller's lists. The kernel is const, but the two value lists can still change through it.
    const RsDistrictRun kernel{layerFlags,   defaultTolerances,   defaultSwitches,
                               &districts,   &districtTolerances, &districtSwitches};
    return rsRun(inputs, outputs, false, -1, rsUnwrittenLayers(layerFlags),
                 RsTail{topologyPath, fuzzyTolerance, areaLimit, 0.0, flag}, false, kernel);
}

void RoadSimplify::readDistricts(DataStore* districtStore, const char* districtField,
                                 Geometries::GeoVectorT<Geometry*>& districts, DistrictTolerances& districtTolerances,
                                 DistrictSwitches& districtSwitches)
{
    // A missing store, field name or schema is not an error: the lists stay as they were, and a
    // caller starting with empty ones gets a run without districts. A field that the schema does
    // not have is treated alike.
    if (districtStore == nullptr || districtField == nullptr || districtStore->GetFeatureSchema() == nullptr)
        return;
    const StoreCore::FeatureSchema* schema = districtStore->GetFeatureSchema();
    const std::string field = toSchemaText(districtField, schema->GetStringEncoding());
    const int index = field.empty() ? -1 : schema->GetFieldIndex(field.c_str());
    if (index < 0)
        return;
    // Clears any filter so that all districts are seen, and does not put it back.
    districtStore->SetAttributeFilter(nullptr);
    districtStore->ResetReading();
    while (Feature* feature = districtStore->GetNextFeature()) {
        const StoreCore::AttributeMap& values = feature->Attributemap();
        if (feature->GetGeometry() != nullptr && values.find(index)) {
            const std::vector<std::string> parts = OverlayOps::splitString(variantToText(values.at(index)), ",");
            Switches switches;
            Tolerances tolerances;
            // Exactly six parts are required, and the loop stops at the first one that is not a
            // number.
            bool numbers = parts.size() == 6;
            for (std::size_t i = 0; numbers && i < 6; ++i) {
                // Switches come first, tolerances after them: "1,0,1,20,0,150" gives the switches
                // {1, 0, 1} and the tolerances {20, 0, 150}.
                if (i < 3) {
                    long value = 0;
                    numbers = readWholeLong(parts[i], value);
                    switches.push_back(static_cast<char>(value));
                } else {
                    double value = 0.0;
                    numbers = readWholeDouble(parts[i], value);
                    tolerances.push_back(value);
                }
            }
            // The three lists grow together or not at all, so a half-read text cannot put them out
            // of step. The geometry is cloned because its feature is destroyed just below.
            if (numbers) {
                districts.push_back(feature->GetGeometry()->clone());
                districtTolerances.push_back(tolerances);
                districtSwitches.push_back(switches);
            }
        }
        Feature::DestroyFeature(feature);
    }
    districtStore->ResetReading();
}

bool RoadSimplify::roadNetworkSimplifyNew(StoreList& inputs, StoreList& outputs, DataStore* districtStore,
                                          const char* districtField,
                                          const Algorithm::AlgorithmVectorT<int>& layerFlags,
                                          const Tolerances& defaultTolerances, const Switches& defaultSwitches,
                                          const char* topologyPath, double fuzzyTolerance, double areaLimit, bool flag)
{
    // The run may add and erase rows in these value lists; being local, those changes do not reach
    // the caller.
    Geometries::GeoVectorT<Geometry*> districts;
    DistrictTolerances tolerances;
    DistrictSwitches switches;
    readDistricts(districtStore, districtField, districts, tolerances, switches);
    const bool result = roadNetworkSimplifyNew(inputs, outputs, layerFlags, defaultTolerances, defaultSwitches,
                                               districts, tolerances, switches, topologyPath, fuzzyTolerance,
                                               areaLimit, flag);
    // The clones are freed whether the run succeeded or not, which is why the result is stored
    // first instead of being returned at once.
    rsReleaseDistricts(districts);
    return result;
}

bool RoadSimplify::roadNetworkSimplifyNew(const PathList& inputPaths, const PathList& outputPaths,
                                          const char* districtPath, const char* districtField,
                                          const Algorithm::AlgorithmVectorT<int>& layerFlags,
                                          const Tolerances& defaultTolerances, const Switches& defaultSwitches,
                                          const char* topologyPath, double fuzzyTolerance, double areaLimit, bool flag)
{
    RsPathRun run;
    StoreList inputs;
    StoreList outputs;
    // Unwritten layers are still opened as inputs, because their roads belong to the topology; the
    // flags only mark their outputs as restricted.
    if (!rsOpenPairs(run, inputPaths, outputPaths, rsUnwrittenLayers(layerFlags), inputs, outputs))
        return run.finish(false);
    DataStore* district = nullptr;
    // Districts are optional: without a path or a field name the store stays null and the run uses
    // the defaults. A path that was given but cannot be opened fails the whole run instead.
    if (districtPath != nullptr && districtPath[0] != '\0' && districtField != nullptr) {
        district = run.open(districtPath);
        if (district == nullptr)
            return run.finish(false);
    }
    // Passing a store selects the overload above, which reads the districts, runs and frees them
    // before finish is called.
    return run.finish(roadNetworkSimplifyNew(inputs, outputs, district, districtField, layerFlags, defaultTolerances,
                                             defaultSwitches, topologyPath, fuzzyTolerance, areaLimit, flag));
}

} // namespace CartoKernel
} // namespace Vel
