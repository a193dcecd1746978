/*
 * Connects layers on disk or in memory to a point simplifying kernel. Points go in tagged with a
 * layer id and their FID, parameter records come from the caller or from the attributes of
 * district polygons, the deal methods run the kernel, and the export methods sort its results back
 * by layer. The layer id is the position in the list of input layers, so the export lists must
 * follow the same order. The topology has to be set before records are computed from districts,
 * because the partition takes it from the kernel.
 */
#include <CartoOps/settlement/PointGroupNetSimplify.h>

#include "../common/SchemaText.h"
#include "../common/TextHelpers.h"
#include "../support/FeatureBlocks.h"
#include "../support/LayerPaths.h"

#include <CartoKernel/arcedit/PartitionTopology.h>
#include <CartoKernel/network/PointGroupNetSimplifier.h>
#include <CartoKernel/network/PointGroupSimplifyPara.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/PointID.h>
#include <OverlayOps/geometry/DataGeometryProcess.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/LastError.h>
#include <StoreCore/Notes.h>
#include <StoreTools/DataStoreRead.h>
#include <StoreTools/DataStoreStream.h>

#include <algorithm>
#include <map>
#include <set>

namespace Vel {
namespace CartoKernel {

using Geometries::PointID;
using StoreCore::DataStore;
using StoreCore::Feature;

namespace {

const char* const kNetPointsOperation = "network point simplification";

// One group of a district value: its tokens set the record when their
// count is right.
bool netPointsSetGroup(PointGroupSimplifyPara& record, std::size_t position, const std::vector<std::string>& tokens)
{
    // Number of tokens per group. Each group starts with an on/off flag and a buffer and ends with
    // a selection code; positions 2 and 3 have a height or length in between. At position 2,
    // "1,5,12.5,2" switches bend on with buffer 5, height 12.5 and selection 2.
    static const std::size_t counts[5] = {3, 3, 4, 4, 3};
    // A wrong count leaves the record as it was. A group whose flag is 0 still returns true, so a
    // district can switch a step off explicitly.
    if (position >= 5 || tokens.size() != counts[position])
        return false;
    const bool on = stringToInt(tokens[0]) != 0;
    switch (position) {
    case 0:
        record.setIntersection(on);
        record.setIntersectionBuffer(stringToDouble(tokens[1]));
        record.setIntersectionSelect(stringToInt(tokens[2]));
        break;
    case 1:
        record.setDangle(on);
        record.setDangleBuffer(stringToDouble(tokens[1]));
        record.setDangleSelect(stringToInt(tokens[2]));
        break;
    case 2:
        record.setBend(on);
        record.setBendBuffer(stringToDouble(tokens[1]));
        record.setBendHeight(stringToDouble(tokens[2]));
        record.setBendSelect(stringToInt(tokens[3]));
        break;
    case 3:
        record.setFlat(on);
        record.setFlatBuffer(stringToDouble(tokens[1]));
        record.setFlatLength(stringToDouble(tokens[2]));
        record.setFlatSelect(stringToInt(tokens[3]));
        break;
    // Only position 4 gets here, since larger ones were rejected above.
    default:
        record.setPsudoNode(on);
        record.setPsudoNodeBuffer(stringToDouble(tokens[1]));
        record.setPsudoNodeSelect(stringToInt(tokens[2]));
        break;
    }
    return true;
}

// Gives an empty string when the feature has no value at the index, and netPointsSetGroup then
// rejects it. The text is copied before freeString releases it.
std::string netPointsText(const Feature& feature, int index)
{
    if (!feature.Attributemap().find(index))
        return std::string();
    char* text = StoreTools::DataStoreStream::getVariantString(feature.Attributemap().at(index));
    const std::string value = text != nullptr ? text : "";
    StoreTools::DataStoreStream::freeString(text);
    return value;
}

} // namespace

PointGroupNetSimplify::PointGroupNetSimplify() : m_kernel(new PointGroupNetSimplifier()) {}

PointGroupNetSimplify::~PointGroupNetSimplify()
{
    // m_points owns the clones and the points taken over by addPointGroup, so they stay valid
    // until this object goes.
    for (PointID* point : m_points)
        Geometries::GeometryFactory::destoryGeometry(point);
    m_points.clear();
    m_kernel.reset();
}

PointGroupNetSimplify* PointGroupNetSimplify::create()
{
    return new PointGroupNetSimplify();
}

void PointGroupNetSimplify::destroy(PointGroupNetSimplify*& op)
{
    delete op;
    op = nullptr;
}

void PointGroupNetSimplify::setTopology(Algorithm::Topology* topology)
{
    m_kernel->setTopology(topology);
}

Algorithm::Topology* PointGroupNetSimplify::getTopology() const
{
    return m_kernel->getTopology();
}

void PointGroupNetSimplify::setSameLayerID(bool value)
{
    m_kernel->setSameLayerID(value);
}

bool PointGroupNetSimplify::getSameLayerID() const
{
    return m_kernel->getSameLayerID();
}

void PointGroupNetSimplify::addPointGroupSimplifyPara(PointGroupSimplifyPara* record, bool take)
{
    m_kernel->addPointGroupSimplifyPara(record, take);
}

std::size_t PointGroupNetSimplify::getPointGroupSimplifyParaCount() const
{
    return static_cast<std::size_t>(m_kernel->getPointGroupSimplifyParaCount());
}

PointGroupSimplifyPara* PointGroupNetSimplify::getPointGroupSimplifyPara(std::size_t index)
{
    return m_kernel->getPointGroupSimplifyPara(index);
}

const PointGroupSimplifyPara* PointGroupNetSimplify::getPointGroupSimplifyPara(std::size_t index) const
{
    // The pointer's constness does not reach the kernel itself, so the cast is needed to pick the
    // const overload.
    return static_cast<const PointGroupNetSimplifier&>(*m_kernel).getPointGroupSimplifyPara(index);
}

// With take the caller's points themselves are kept and freed by this object, though they also
// remain in the caller's list, so the caller must not free them. Without take clones are kept.
// Null entries are skipped.
void PointGroupNetSimplify::addPointGroup(PointList& points, bool take)
{
    PointList owned;
    for (PointID* point : points) {
        if (point == nullptr)
            continue;
        PointID* kept = take ? point : point->clone();
        m_points.push_back(kept);
        owned.push_back(kept);
    }
    m_kernel->addPointGroup(owned);
}

bool PointGroupNetSimplify::addPointGroupFromDataStore(DataStore* layer, char layerId)
{
    if (layer == nullptr)
        return StoreCore::LastError::fail(kNetPointsOperation, "no point layer");
    PointList points;
    const bool read = OverlayOps::DataGeometryProcess::extractPointIDs(layer, layerId, points);
    // Points are added even after a failed read, so those already extracted have an owner.
    addPointGroup(points, true);
    return read;
}

bool PointGroupNetSimplify::addPointGroupFromDataStore(StoreList& layers)
{
    bool read = true;
    // The list position becomes the layer id, and a null layer still uses up its number. The call
    // stands before "&& read" so that the remaining layers are read after one has failed. Ids are
    // stored in a char, so they are distinct for up to 256 layers.
    for (std::size_t i = 0; i < layers.size(); ++i)
        if (layers[i] != nullptr)
            read = addPointGroupFromDataStore(layers[i], static_cast<char>(i)) && read;
    return read;
}

// Paths that do not open are left out and the later layers move up: if the second of three fails,
// the third gets id 1. The path form of exportResultPointGroup closes gaps in the same way.
bool PointGroupNetSimplify::addPointGroupFromDataStore(const TextList& paths)
{
    LayerPaths layers;
    StoreList opened;
    for (const std::string& path : paths) {
        DataStore* layer = layers.openInput(path.c_str(), false);
        if (layer != nullptr)
            opened.push_back(layer);
    }
    // Drops the error left by a path that did not open, since that does not count as a failure
    // here.
    StoreCore::LastError::clear();
    const bool read = addPointGroupFromDataStore(opened);
    return layers.finish(read);
}

// Builds a parameter record per district from up to five attribute fields, lets the partition
// assign features to the records, and passes those in use to the kernel. Without a usable district
// layer or field, the default record alone is added.
bool PointGroupNetSimplify::cacPointGroupSimplifyParas(Algorithm::AlgorithmVectorT<int>& restrictLayerIds,
                                                       DataStore* districts, const TextList& fieldNames,
                                                       PointGroupSimplifyPara* defaultRecord, bool take)
{
    StoreCore::FeatureSchema* schema = districts != nullptr ? districts->GetFeatureSchema() : nullptr;
    std::vector<int> indexes;
    // The position of a name decides which group it fills, so a missing field keeps its place as a
    // negative index instead of being dropped.
    for (std::size_t i = 0; schema != nullptr && i < fieldNames.size() && i < 5; ++i)
        indexes.push_back(schema->GetFieldIndex(toSchemaText(fieldNames[i], schema->GetStringEncoding()).c_str()));
    // all_of is true for an empty list, so a null layer, a missing schema and an empty name list
    // take this branch too. Past it, districts is known not to be null.
    if (std::all_of(indexes.begin(), indexes.end(), [](int index) { return index < 0; })) {
        addPointGroupSimplifyPara(defaultRecord, take);
        return true;
    }

    districts->ResetReading();
    // Filters are cleared so that all districts are read; they are not put back afterwards.
    districts->SetAttributeFilter(nullptr);
    districts->SetSpatialFilter(nullptr, StoreCore::SpatialOperations_Intersects, true);
    Geometries::GeoVectorT<Geometries::Geometry*> geometries;
    Algorithm::AlgorithmVectorT<void*> records;
    for (;;) {
        std::unique_ptr<Feature, void (*)(Feature*)> district(districts->GetNextFeature(), &Feature::DestroyFeature);
        if (district == nullptr)
            break;
        if (district->GetGeometry() == nullptr)
            continue;
        PointGroupSimplifyPara* record = PointGroupSimplifyPara::create();
        bool set = false;
        for (std::size_t position = 0; position < indexes.size(); ++position)
            if (indexes[position] >= 0)
                set = netPointsSetGroup(*record, position,
                                        splitString(netPointsText(*district, indexes[position]), ",")) ||
                      set;
        // A district with no valid group is left out of both lists, which keeps geometries and
        // records matched by index.
        if (!set) {
            PointGroupSimplifyPara::destroy(record);
            continue;
        }
        // Cloned because the district is destroyed at the end of the pass; the clones are freed at
        // the end of the method.
        geometries.push_back(district->GetGeometry()->clone());
        records.push_back(record);
    }
    districts->ResetReading();

    PartitionTopology partition;
    partition.setTopology(getTopology());
    partition.setRestrictLayerIDs(restrictLayerIds);
    partition.setDistrictGeometries(geometries);
    partition.setPartitionParameters(records);
    partition.setDefaultParameter(defaultRecord);
    partition.dealPartitionParameters();

    const Algorithm::AlgorithmVectorT<int>& layerIds = partition.getRestrictLayerIDs();
    const std::size_t n = layerIds.size();
    Algorithm::AlgorithmVectorT<void*>& kept = partition.getPartitionParameters();
    // A flat table with one row per record and one column per restricted layer. With three layers,
    // record 2 and layer 1 are at 2 * 3 + 1 = 7.
    FidLists& fids = partition.getPartitionFIDs();
    // Remembers which district records were passed on, to skip repeats and to find the unused ones
    // afterwards.
    std::set<void*> added;
    bool defaultAdded = false;
    for (std::size_t j = 0; j < kept.size(); ++j) {
        auto* record = static_cast<PointGroupSimplifyPara*>(kept[j]);
        if (record == nullptr)
            continue;
        // A record the partition hands out twice is added once, with the
        // clusters of both.
        for (std::size_t k = 0; k < n; ++k)
            if (j * n + k < fids.size())
                record->addRestrictCluster(layerIds[k], fids[j * n + k]);
        // The default record follows the caller's take flag, while district records were created
        // here and are always handed over.
        if (record == defaultRecord) {
            if (!defaultAdded)
                addPointGroupSimplifyPara(record, take);
            defaultAdded = true;
        } else if (added.insert(record).second) {
            addPointGroupSimplifyPara(record, true);
        }
    }
    // Records of districts that meet no feature were dropped by the
    // partition, and a default handed over but never used.
    for (void* record : records)
        if (added.count(record) == 0) {
            auto* unused = static_cast<PointGroupSimplifyPara*>(record);
            PointGroupSimplifyPara::destroy(unused);
        }
    // With take set, a default that never reached the kernel would otherwise have no owner.
    if (take && !defaultAdded)
        PointGroupSimplifyPara::destroy(defaultRecord);
    for (Geometries::Geometry* geometry : geometries)
        Geometries::GeometryFactory::destoryGeometry(geometry);
    return true;
}

bool PointGroupNetSimplify::cacPointGroupSimplifyParas(Algorithm::AlgorithmVectorT<int>& restrictLayerIds,
                                                       const char* districtPath, const TextList& fieldNames,
                                                       PointGroupSimplifyPara* defaultRecord, bool take)
{
    LayerPaths layers;
    DataStore* districts = layers.openInput(districtPath, false);
    if (districts == nullptr) {
        // The take promise also holds when the district layer does not open, so the caller need
        // not free the default record in either case.
        if (take)
            PointGroupSimplifyPara::destroy(defaultRecord);
        return layers.finish(false);
    }
    return layers.finish(cacPointGroupSimplifyParas(restrictLayerIds, districts, fieldNames, defaultRecord, take));
}

void PointGroupNetSimplify::dealPointGroups()
{
    m_kernel->dealPointGroups();
}

void PointGroupNetSimplify::dealIntersection()
{
    m_kernel->dealIntersection();
}

void PointGroupNetSimplify::dealDangle()
{
    m_kernel->dealDangle();
}

void PointGroupNetSimplify::dealBend()
{
    m_kernel->dealBend();
}

void PointGroupNetSimplify::dealFlat()
{
    m_kernel->dealFlat();
}

void PointGroupNetSimplify::dealPsudoNode()
{
    m_kernel->dealPsudoNode();
}

// Hands out the kernel's own list by reference. The export methods reorder that list in place
// through sortResults.
PointGroupNetSimplify::PointList& PointGroupNetSimplify::getResultPointGroup()
{
    return m_kernel->getResultPointGroup();
}

const PointGroupNetSimplify::PointList& PointGroupNetSimplify::getResultPointGroup() const
{
    return static_cast<const PointGroupNetSimplifier&>(*m_kernel).getResultPointGroup();
}

void PointGroupNetSimplify::sortResults()
{
    // Equal layer ids keep the kernel's order, so runs repeat.
    PointList& results = m_kernel->getResultPointGroup();
    // Only groups the points by layer. The exports compare layer ids themselves and do not depend
    // on where a layer's block lies.
    std::stable_sort(results.begin(), results.end(),
                     [](const PointID* a, const PointID* b) { return a->getLayerID() < b->getLayerID(); });
}

// Appends one FID list per layer to out, without clearing it first. Results (layer 0, id 5), (2,
// 9), (0, 3) with count 3 append {5, 3}, {} and {9}, so a layer without results still keeps its
// place.
void PointGroupNetSimplify::exportResultPointGroup(std::size_t count, FidLists& out)
{
    sortResults();
    const PointList& results = m_kernel->getResultPointGroup();
    for (std::size_t i = 0; i < count; ++i) {
        Algorithm::AlgorithmVectorT<int> fids;
        for (const PointID* point : results)
            if (static_cast<std::size_t>(static_cast<unsigned char>(point->getLayerID())) == i)
                fids.push_back(point->getID());
        out.push_back(fids);
    }
}

void PointGroupNetSimplify::exportResultPointGroup(StoreList& layers, FidLists& out)
{
    // Only the number of layers is used; the layers themselves are not read.
    exportResultPointGroup(layers.size(), out);
}

// Copies each chosen feature from its input to the output at the same position and moves it to its
// result point. A missing pair or a refused insert ends the call, and earlier pairs may have been
// written by then.
bool PointGroupNetSimplify::exportResultPointGroup(StoreList& inputs, StoreList& outputs)
{
    if (inputs.size() < outputs.size())
        return StoreCore::LastError::fail(kNetPointsOperation, std::to_string(inputs.size()) + " input layers for " +
                                                                   std::to_string(outputs.size()) + " outputs");
    sortResults();
    const PointList& results = m_kernel->getResultPointGroup();
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        if (inputs[i] == nullptr || outputs[i] == nullptr)
            return StoreCore::LastError::fail(kNetPointsOperation, "layer pair " + std::to_string(i) + " is missing");
        // Holds one result per FID: emplace keeps the first in sorted order and ignores later
        // ones. It also yields the FIDs ascending for the reader.
        std::map<int, const PointID*> chosen;
        for (const PointID* point : results)
            if (static_cast<std::size_t>(static_cast<unsigned char>(point->getLayerID())) == i)
                chosen.emplace(point->getID(), point);
        // With nothing chosen, the output stays as it is and no reader is started with an empty
        // selection.
        if (chosen.empty())
            continue;
        StoreCore::StoreCoreVectorT<int> fids;
        for (const auto& entry : chosen)
            fids.push_back(entry.first);
        StoreCore::FeatureSchema* schema = outputs[i]->GetFeatureSchema();
        BulkInsert sink(outputs[i]);
        StoreCore::StoreCoreVectorT<int> blockFids;
        StoreCore::StoreCoreVectorT<Feature*> block;
        StoreTools::DataStoreRead reader;
        reader.setDataStore(inputs[i]);
        reader.setFilterSelection(fids);
        reader.resetReading(false);
        while (reader.getNextBlock(blockFids, block)) {
            for (Feature* feature : block) {
                if (feature == nullptr)
                    continue;
                const auto found = chosen.find(feature->FID());
                if (found == chosen.end())
                    continue;
                feature->SetFeatureSchema(schema);
                // The attributes stay those of the input feature; only the geometry comes from the
                // result.
                feature->SetGeometry(Geometries::GeometryFactory::createPoint(found->second->getPoint()), true);
                if (!sink.insert(*feature))
                    return false;
            }
        }
    }
    // Surplus inputs are noted without failing: five inputs and three outputs report two layers
    // not written.
    if (inputs.size() > outputs.size())
        StoreCore::Notes::add(std::string(kNetPointsOperation) + ": " +
                              std::to_string(inputs.size() - outputs.size()) +
                              " input layers beyond the outputs were not written");
    return true;
}

// Opens the inputs, creates an output from the input at the same position, and runs the store
// version. To match the layer ids, the input paths must be the ones the points were read from, in
// the same order.
bool PointGroupNetSimplify::exportResultPointGroup(const TextList& inputPaths, const TextList& outputPaths)
{
    if (inputPaths.size() < outputPaths.size())
        return StoreCore::LastError::fail(kNetPointsOperation, "fewer input paths than output paths");
    LayerPaths layers;
    StoreList inputs;
    for (const std::string& path : inputPaths) {
        DataStore* layer = layers.openInput(path.c_str(), false);
        if (layer != nullptr)
            inputs.push_back(layer);
    }
    // Each output takes the opened input of its position as template.
    if (inputs.size() < outputPaths.size()) {
        StoreCore::LastError::addContext(kNetPointsOperation, "fewer inputs opened than outputs");
        return layers.finish(false);
    }
    // An input that failed to open is tolerated while enough others remain, so its error is
    // dropped.
    StoreCore::LastError::clear();
    StoreList outputs;
    for (std::size_t j = 0; j < outputPaths.size(); ++j) {
        DataStore* output = layers.createOutput(inputs[j], outputPaths[j].c_str());
        if (output == nullptr)
            return layers.finish(false);
        outputs.push_back(output);
    }
    return layers.finish(exportResultPointGroup(inputs, outputs));
}

} // namespace CartoKernel
} // namespace Vel
