// The same-layer step of the line linking: the arcs of one name within one
// layer joined through pseudo nodes, each run written as the feature of its
// first piece with the smallest and largest values of two fields over the
// run.

#include <CartoOps/topology/DataTopologyLinkLine/DataTopologyLinkLine.h>
#include <CartoOps/topology/DataTopologyLinkLine/LinkChains.h>

#include "../../common/SchemaText.h"

#include <OverlayOps/DataSpatialCheck.h>
#include <RefineKernel/TopologyFilter/TopologyFilter.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/Field.h>
#include <StoreCore/LastError.h>
#include <StoreCore/Variant.h>
#include <StoreTools/DataStoreStream.h>

#include <cerrno>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <string>

namespace Vel {
namespace CartoKernel {

using Algorithm::TopoArc;
using Algorithm::Topology;
using RefineKernel::TopologyFilter;
using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::FeatureSchema;
using StoreCore::LastError;
using StoreTools::DataStoreStream;

namespace {

struct SameLayerFeatureDeleter {
    void operator()(Feature* feature) const { Feature::DestroyFeature(feature); }
};
typedef std::unique_ptr<Feature, SameLayerFeatureDeleter> SameLayerFeaturePtr;
// Keyed by feature id. The map owns the features and frees them when it goes out of scope.
typedef std::map<int, SameLayerFeaturePtr> SameLayerFeatures;
struct SameLayerLineDeleter {
    void operator()(Geometries::LineString* line) const { Geometries::GeometryFactory::destoryGeometry(line); }
};

// The arc's feature in the layer: its own, else the first common feature
// of the layer, else the first linked one.
bool sameLayerFeatureIdIn(const TopoArc* arc, int layerId, int& fid)
{
    if (arc->getLayerID() == layerId) {
        fid = arc->getID();
        return true;
    }
    // The lists hold layer and feature id in turn: for layer 5, the list {3, 41, 5, 9} gives the
    // feature 9. Without a match the id is left as the caller set it.
    for (const Algorithm::AlgorithmVectorT<int>* pairs : {&arc->getCommonFIDs(), &arc->getLinkFIDs()})
        for (std::size_t k = 0; k + 1 < pairs->size(); k += 2)
            if ((*pairs)[k] == layerId) {
                fid = (*pairs)[k + 1];
                return true;
            }
    return false;
}

// A value field of the source schema: its key there and its type, and the
// key of the same name in the output schema (-1 when absent).
struct SameLayerValueField {
    int sourceKey = -1;
    int outputKey = -1;
    StoreCore::DataType type = StoreCore::DataType_Invalid;
};

// Source and output may store their texts in different encodings, so the name is converted for
// each schema before the lookup. Any field that cannot be resolved keeps a key of -1, which makes
// sameLayerAggregate leave the output alone.
SameLayerValueField sameLayerValueField(const std::string& utf8, const FeatureSchema* source,
                                        const FeatureSchema* output)
{
    SameLayerValueField field;
    if (utf8.empty() || source == nullptr || output == nullptr)
        return field;
    const std::string name = toSchemaText(utf8, source->GetStringEncoding());
    field.sourceKey = source->GetFieldIndex(name.c_str());
    if (field.sourceKey < 0)
        return field;
    if (const StoreCore::Field* definition = source->GetField(static_cast<std::uint64_t>(field.sourceKey)))
        field.type = definition->Datatype();
    field.outputKey = output->GetFieldIndex(toSchemaText(utf8, output->GetStringEncoding()).c_str());
    return field;
}

// The number a field value holds: a text that reads whole as a decimal
// number; empty texts and other texts count as no value.
bool sameLayerNumber(const Feature* feature, int key, double& value)
{
    const StoreCore::AttributeMap& attributes = feature->Attributemap();
    if (!attributes.find(key))
        return false;
    char* text = DataStoreStream::getVariantString(attributes.at(key));
    bool read = false;
    if (text != nullptr && text[0] != '\0') {
        char* end = nullptr;
        // strtod reports a range error through errno but does not clear an older value, which
        // would otherwise make a good number look bad.
        errno = 0;
        value = std::strtod(text, &end);
        while (end != nullptr && (*end == ' ' || *end == '\t'))
            ++end;
        // The whole text has to be used up, trailing blanks aside: "12.5 " reads as 12.5, "12 m"
        // is refused, and "1e999" fails by overflow. The value may have been overwritten even when
        // the read fails, so callers must go by the result.
        read = end != text && end != nullptr && *end == '\0' && errno == 0;
    }
    // The text belongs to this function and is freed on the good and the bad path alike, after the
    // last look at what end points to.
    DataStoreStream::freeString(text);
    return read;
}

// The smallest (or largest) value of the field over the run's features
// into the output feature; nothing when none has a value.
void sameLayerAggregate(const SameLayerValueField& field, bool smallest, const std::vector<int>& fids,
                        const SameLayerFeatures& features, Feature& output)
{
    if (field.sourceKey < 0 || field.outputKey < 0)
        return;
    // Tells "no value yet" from a real 0, which best could not do alone. The values 30, none and
    // 50 give 30 as the smallest and 50 as the largest. A feature listed twice changes neither.
    bool found = false;
    double best = 0.0;
    for (int fid : fids) {
        const auto entry = features.find(fid);
        double value = 0.0;
        if (entry == features.end() || !sameLayerNumber(entry->second.get(), field.sourceKey, value))
            continue;
        if (!found || (smallest ? value < best : value > best))
            best = value;
        found = true;
    }
    // When no feature of the run has a number, the output keeps what it was filled with from the
    // run's carrier.
    if (found)
        output.ChangeAttribute(field.outputKey, DataStoreStream::getVariantValue(field.type, best));
}

bool sameLayerInsert(DataStore* store, const Feature* source, Geometries::LineString* line, int layerId,
                     Feature* prepared = nullptr)
{
    // Takes over the line at once, so it is freed if anything fails before it is released to the
    // feature.
    std::unique_ptr<Geometries::LineString, SameLayerLineDeleter> owned(line);
    Feature feature(-1, "", store->GetFeatureSchema());
    // A prepared feature already carries its attributes, and the source then just gives the id for
    // the error text.
    if (prepared != nullptr)
        feature = *prepared;
    else
        feature.FillWithFeature(source, false, false);
    // Set after the filling, so that no id brought along by it reaches the output store.
    feature.SetFID(-1);
    feature.SetGeometry(owned.release(), true);
    if (store->InsertFeature(&feature) >= 0)
        return true;
    return LastError::fail("line linking output layer " + std::to_string(layerId),
                           "refused the feature of source feature " + std::to_string(source->FID()));
}

} // namespace

// Links layer by layer and carries on after a layer that failed, so the other outputs are still
// written; the result is false if any layer failed.
bool DataTopologyLinkLine::linkLine_SameLayer_Pseudo()
{
    buildTopology();
    Topology* topology = getTopology();
    if (m_nameFields.empty())
        return LastError::fail("same-layer line linking", "no name field is set");
    if (topology == nullptr)
        return LastError::fail("same-layer line linking", "no topology has been built");
    TopologyFilter filter;
    filter.setTopology(topology);
    filter.setIdentityWithNameID(true);
    filter.setLinkIDInArcIdentityInfo(true);
    filter.buildEntityArcInfo();
    bool written = true;
    for (std::size_t position = 0; position < filter.getLayerCount(); ++position) {
        const int layerId = filter.getLayerID(position);
        // The sign is tested first because the casts after it would turn a negative id into a huge
        // one. A layer without a source or an output at its index is passed over and does not
        // count as a failure: with three sources and two outputs, layer 2 is skipped.
        if (layerId < 0 || static_cast<std::uint64_t>(layerId) >= m_check->getOriginDataStoreCount()
            || static_cast<std::size_t>(layerId) >= m_outputs.size()
            || m_check->getOriginDataStore(static_cast<std::uint64_t>(layerId)) == nullptr)
            continue;
        if (!linkSameLayer(filter, layerId))
            written = false;
    }
    return written;
}

// Writes runs first and leftovers after, sharing one set of processed arcs. That set is what keeps
// an arc written in a run from being written alone as well.
bool DataTopologyLinkLine::linkSameLayer(const TopologyFilter& filter, int layerId)
{
    // Each layer takes its own entities, however few outputs there are.
    const TopologyFilter::IntVector entities = filter.getLayerArcIDs(layerId);
    if (entities.empty())
        return true;
    DataStore* source = m_check->getOriginDataStore(static_cast<std::uint64_t>(layerId));
    DataStore* output = m_outputs[static_cast<std::size_t>(layerId)];
    const SameLayerValueField minField =
        sameLayerValueField(m_minField, source->GetFeatureSchema(), output->GetFeatureSchema());
    const SameLayerValueField maxField =
        sameLayerValueField(m_maxField, source->GetFeatureSchema(), output->GetFeatureSchema());

    StoreCore::StoreCoreVectorT<int> ids = source->CriteriaQuery(nullptr, nullptr, StoreCore::SpatialOperations_Intersects);
    StoreCore::StoreCoreVectorT<Feature*> read;
    source->GetFeature(ids, read);
    SameLayerFeatures features;
    // The map takes over the features just read, so the returns and skips below need no clean-up.
    // A lookup that finds nothing means that the feature could not be read.
    for (Feature* feature : read)
        if (feature != nullptr)
            features[feature->FID()].reset(feature);
    // Switched off for the many inserts and on again at the end. There is no return in between,
    // and a new one would have to switch it back on.
    output->SetUpdateSpatialIndex(false);

    bool written = true;
    std::set<const TopoArc*> processed;
    std::set<int> entitiesDone;
    for (int entity : entities) {
        // An id is listed once per batch that gave its entity arcs.
        if (!entitiesDone.insert(entity).second)
            continue;
        TopologyFilter::TopoArcVector arcs;
        filter.searchTopoArcs(entity, layerId, arcs);
        // A single arc has nothing to be joined with and is left to the last loop.
        if (arcs.size() < 2)
            continue;
        const std::set<const TopoArc*> candidates(arcs.begin(), arcs.end());
        // Keeps a walk within the entity: a pseudo node where another name begins ends the run
        // there.
        const LinkAcceptance inEntity = [&candidates](const TopoArc*, const TopoArc* arc) { return candidates.count(arc) != 0; };
        for (TopoArc* arc : arcs) {
            if (arc == nullptr || processed.count(arc) != 0)
                continue;
            const LinkChain chain = combineLinkWalks(arc, inEntity);
            // Both ends of the arc are junctions or open ends. It is not marked as processed and
            // is written alone below.
            if (chain.empty())
                continue;
            // Collected in chain order, so the first id is that of the outermost piece, not of the
            // arc the walk began from. For the chain s1, arc, e1 the result takes its attributes
            // from the feature of s1. Pieces without a feature in this layer add to the line but
            // not to the values.
            std::vector<int> fids;
            for (const TopoArc* piece : chain) {
                int fid = -1;
                if (sameLayerFeatureIdIn(piece, layerId, fid))
                    fids.push_back(fid);
            }
            if (fids.empty())
                continue;
            const auto carrier = features.find(fids.front());
            if (carrier == features.end())
                continue;
            Feature result(-1, "", output->GetFeatureSchema());
            result.FillWithFeature(carrier->second.get(), false, false);
            // Must follow the filling, which would overwrite the aggregated values with the
            // carrier's own.
            sameLayerAggregate(minField, true, fids, features, result);
            sameLayerAggregate(maxField, false, fids, features, result);
            if (!sameLayerInsert(output, carrier->second.get(), mergeLinkChain(chain), layerId, &result))
                written = false;
            // Marked even when the insert was refused, so the pieces of a failed run are not
            // written singly afterwards.
            processed.insert(chain.begin(), chain.end());
        }
    }

    // The arcs no run took are written alone, each once.
    TopologyFilter::TopoArcVector layerArcs;
    filter.searchTopoArcs(layerId, layerArcs);
    for (const TopoArc* arc : layerArcs) {
        // The insert tests and marks in one go: it fails for arcs of a written run and for an arc
        // listed twice.
        if (arc == nullptr || !processed.insert(arc).second || arc->getLineString() == nullptr)
            continue;
        int fid = -1;
        if (!sameLayerFeatureIdIn(arc, layerId, fid))
            continue;
        const auto feature = features.find(fid);
        // The insert takes over the line it is given, so it gets a clone and the arc keeps its
        // own. An arc whose feature was not found is passed over without changing the result.
        if (feature != features.end()
            && !sameLayerInsert(output, feature->second.get(), arc->getLineString()->clone(), layerId))
            written = false;
    }
    output->SetUpdateSpatialIndex(true);
    output->ResetReading();
    return written;
}

} // namespace CartoKernel
} // namespace Vel
