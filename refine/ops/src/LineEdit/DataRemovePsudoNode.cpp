/*
 * Merges arcs at pseudo nodes of a line topology, or numbers the topology's entities, and exports
 * the outcome. A layer's position in m_sources serves as its layer id throughout, linking arcs,
 * restricting layers and result layers. The expected order is layers and options, buildTopology(),
 * process(), exportResultData(). process() takes one of three paths: entity numbering, a merge led
 * by a query, or a plain merge at the pseudo nodes. Arc pointers are kept between calls in
 * m_arcFilter and m_entityNumbers, so both are cleared before the topology is replaced.
 */
#include <RefineOps/LineEdit/DataRemovePsudoNode.h>

#include "../RoadNetwork/RoadArcExport.h"

#include <OverlayOps/DataSpatialCheck.h>
#include <OverlayOps/TopologyArcBuilder.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/LineString.h>
#include <IO/StringConvert.h>
#include <RefineKernel/TopologyFilter/TopologyFilter.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/Field.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreRead.h>
#include <StoreTools/DataStoreSchemaModify.h>
#include <StoreTools/DataStoreStream.h>

#include <algorithm>
#include <new>
#include <unordered_set>

namespace Vel {
namespace RefineOps {

using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Algorithm::Topology;
using OverlayOps::DataSpatialCheck;
using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::LastError;
using StoreCore::StoreCoreVectorT;

namespace {

// Sets the topology's link-arc style for the life of the scope: the
// pseudo-node test and the merge read it.
class PsudoNodeLinkStyle {
public:
    // The topology must not be null and must outlive this object. The old style is read in the
    // initialiser list, before the body overwrites it.
    PsudoNodeLinkStyle(Topology* topology, unsigned char style)
        : m_topology(topology), m_saved(topology->getLinkArcStyle())
    {
        m_topology->setLinkArcStyle(style);
    }
    // Puts the saved style back on every way out of the scope, so a merge does not change how
    // later code reads the topology.
    ~PsudoNodeLinkStyle() { m_topology->setLinkArcStyle(m_saved); }
    // Not copyable, since a second object would restore the style while the first is still in use.
    PsudoNodeLinkStyle(const PsudoNodeLinkStyle&) = delete;
    PsudoNodeLinkStyle& operator=(const PsudoNodeLinkStyle&) = delete;

private:
    Topology* m_topology;
    unsigned char m_saved;
};

// Merges at exactly the listed nodes; the arcs absorbed are deleted.
void psudoNodeMergeAt(Topology* topology, const Algorithm::AlgorithmVectorT<TopoNode*>& nodes)
{
    // An empty list means that no node may be merged. The overload of dealPsudoNode() without
    // arguments handles the whole topology, so the two cases must not be mixed up.
    if (nodes.empty())
        return;
    // The call needs these three lists for its answers, but they are dropped on return. As
    // absorbed arcs are deleted, pointers in removed must not be followed.
    Algorithm::AlgorithmVectorT<TopoArc*> removed;
    Algorithm::AlgorithmVectorT<TopoArc*> kept;
    Algorithm::AlgorithmVectorT<TopoArc*> invalid;
    topology->dealPsudoNode(nodes, removed, kept, invalid, true);
}

} // namespace

DataRemovePsudoNode::DataRemovePsudoNode() : m_arcFilter(RefineKernel::TopologyArcFilter::create()) {}

// reset() uses the filter without a test, and create() may delete an object whose filter was never
// made, hence the guard.
DataRemovePsudoNode::~DataRemovePsudoNode()
{
    if (m_arcFilter != nullptr)
        reset();
}

// Returns a complete operator or null: one that lacks its filter or its topology reader is deleted
// at once, so callers test a single pointer.
DataRemovePsudoNode* DataRemovePsudoNode::create()
{
    auto* op = new (std::nothrow) DataRemovePsudoNode();
    if (op != nullptr && (op->m_arcFilter == nullptr || op->m_frame.getDataSpatialCheck() == nullptr)) {
        delete op;
        op = nullptr;
    }
    return op;
}

void DataRemovePsudoNode::destroy(DataRemovePsudoNode*& op)
{
    delete op;
    op = nullptr;
}

// Requires a filter, which create() ensures. The entity numbers are keyed by arc pointers, so they
// cannot outlive the topology that the reader held.
void DataRemovePsudoNode::reset()
{
    m_frame.emptyReader();
    m_sources.clear();
    m_restricting.clear();
    m_restrictedLayerIds.clear();
    m_arcFilter->reset();
    m_entityNumbers.clear();
}

void DataRemovePsudoNode::addLineSourceLayer(DataStore* store)
{
    if (store == nullptr)
        return;
    // The reader and m_sources receive the stores in the same order; the index into m_sources is
    // later used as the layer id found on the arcs.
    m_frame.addSourceLayer(store);
    m_sources.push_back(store);
}

void DataRemovePsudoNode::addOutputLayer(DataStore* store)
{
    if (store != nullptr)
        m_results.push_back(store);
}

// Marks a layer whose nodes must not be merged away. A store listed twice is kept once, and it has
// effect only if it is also a source layer.
void DataRemovePsudoNode::addRestrictSourceLayer(DataStore* store)
{
    if (store != nullptr && std::find(m_restricting.begin(), m_restricting.end(), store) == m_restricting.end())
        m_restricting.push_back(store);
}

// Defines a setter that forwards to the topology reader's method of the same name. The operator
// keeps no copy, so the value has to be set before buildTopology(), and it is dropped if there is
// no reader.
#define VEL_PSUDONODE_READER_SETTER(name, type)                                                                \
    void DataRemovePsudoNode::name(type value)                                                                 \
    {                                                                                                          \
        if (DataSpatialCheck* check = m_frame.getDataSpatialCheck())                                           \
            check->name(value);                                                                                \
    }
VEL_PSUDONODE_READER_SETTER(setFuzzyTolerance, double)
VEL_PSUDONODE_READER_SETTER(setIntersectionEpsilon, double)
VEL_PSUDONODE_READER_SETTER(setRedundancyVertexTolerance, double)
VEL_PSUDONODE_READER_SETTER(setMemeoryLinkFIDs, bool)
VEL_PSUDONODE_READER_SETTER(setLinkArcStyle, unsigned char)
VEL_PSUDONODE_READER_SETTER(setTopoProcessType, std::uint64_t)
VEL_PSUDONODE_READER_SETTER(addNameFields, const char*)
VEL_PSUDONODE_READER_SETTER(setImportTopoConnectionString, const char*)
VEL_PSUDONODE_READER_SETTER(setExportTopoConnectionString, const char*)
#undef VEL_PSUDONODE_READER_SETTER

void DataRemovePsudoNode::noteRestrictedLayerIds()
{
    // Turns the restricting stores into layer ids by their position among the sources: with
    // sources a, b, c and c restricting, the set becomes {2}. The ids are taken during
    // buildTopology(), so a restriction added afterwards waits for the next build.
    m_restrictedLayerIds.clear();
    for (std::size_t i = 0; i < m_sources.size(); ++i)
        if (std::find(m_restricting.begin(), m_restricting.end(), m_sources[i]) != m_restricting.end())
            m_restrictedLayerIds.insert(static_cast<int>(i));
}

// Tries to import a topology and builds one from the source layers only if that does not succeed.
// Success is judged by whether a topology exists at the end.
bool DataRemovePsudoNode::buildTopology()
{
    LastError::clear();
    DataSpatialCheck* check = m_frame.getDataSpatialCheck();
    if (check == nullptr)
        return LastError::fail("pseudo nodes", "the operator has no topology reader");
    check->setDistinguishLayerIDOfNameID(m_distinguishLayerIdOfNameId);
    check->setVoidNameIDNegativeOne(true);
    // The numbers and the filter refer to arcs of the former topology, so they go before it is
    // replaced.
    m_entityNumbers.clear();
    m_arcFilter->reset();
    // An imported topology keeps the layer ids of the origin stores, so the
    // restricting layers protect their nodes in it as in a built one.
    if (!check->importTopology()) {
        // Source layers are required only for a build; an import can do without them.
        if (m_sources.empty())
            return LastError::fail("pseudo nodes", "no line layer was given and no topology could be imported");
        // A failed build is not final: a message is left if there is none yet, and the run goes on
        // with what could be read. The method can therefore return true with LastError set.
        if (!check->buildTopology(nullptr, false))
            LastError::setIfNone("topology build", "some line features could not be read");
    }
    noteRestrictedLayerIds();
    return m_frame.getTopology() != nullptr;
}

bool DataRemovePsudoNode::isPseudoNodeUnderLinkMode(const TopoNode* node) const
{
    // The topology's own test reads its link-arc style, which the callers
    // set to the link mode.
    return m_frame.getTopology()->isPsudoNode(node);
}

// Tells whether an arc at the node comes from a restricting layer, by its own layer id or by the
// features linked to it. One such arc is enough to protect the node.
bool DataRemovePsudoNode::touchesRestrictingLayer(const TopoNode* node) const
{
    if (m_restrictedLayerIds.empty() || node == nullptr)
        return false;
    for (const TopoArc* arc : node->getArcSpokes()) {
        if (arc == nullptr)
            continue;
        if (m_restrictedLayerIds.count(arc->getLayerID()) != 0)
            return true;
        // Both lists are flat sequences of pairs with the layer id first, so only even positions
        // are tested: in {3, 40, 1, 7} these are 3 and 1. The bound i + 1 leaves out a last
        // element without a partner.
        for (const Algorithm::AlgorithmVectorT<int>* list : {&arc->getCommonFIDs(), &arc->getLinkFIDs()})
            for (std::size_t i = 0; i + 1 < list->size(); i += 2)
                if (m_restrictedLayerIds.count((*list)[i]) != 0)
                    return true;
    }
    return false;
}

// Entity export comes first and merges nothing; it only records numbers. Otherwise a filter text
// selects the query-led merge, and without one the plain merge runs.
bool DataRemovePsudoNode::process()
{
    LastError::clear();
    if (m_frame.getTopology() == nullptr)
        return LastError::fail("pseudo nodes", "no topology has been built");
    if (m_exportEntity) {
        recordEntityInfo();
        return true;
    }
    if (!m_filterSql.empty())
        return unifyEntityInfo();
    return processPsudoNode();
}

// Merges at the pseudo nodes of the whole topology, leaving out those that touch a restricting
// layer.
bool DataRemovePsudoNode::processPsudoNode()
{
    Topology* topology = m_frame.getTopology();
    // Must stand before the node tests and live until the merge is done, since both depend on the
    // link style.
    PsudoNodeLinkStyle style(topology, m_linkMode);
    // With nothing to protect, the topology can find and merge the nodes itself, so no list is
    // needed.
    if (m_restrictedLayerIds.empty()) {
        topology->dealPsudoNode();
        return true;
    }
    // The nodes are collected first and merged afterwards, so the node list is not altered while
    // it is being walked.
    Algorithm::AlgorithmVectorT<TopoNode*> listed;
    for (TopoNode* node : topology->getTopoNodes())
        if (node != nullptr && isPseudoNodeUnderLinkMode(node) && !touchesRestrictingLayer(node))
            listed.push_back(node);
    psudoNodeMergeAt(topology, listed);
    return true;
}

// Loads the filter with the present arcs and builds its index of entities. Searches are valid only
// after buildEntityArcInfo() and only until a merge deletes arcs, so each user fills it anew and
// resets it when done.
void DataRemovePsudoNode::fillArcFilter()
{
    m_arcFilter->reset();
    m_arcFilter->setIdentityWithNameID(false);
    for (TopoArc* arc : m_frame.getTopology()->getTopoArcs())
        m_arcFilter->addTopoArc(arc);
    m_arcFilter->buildEntityArcInfo();
}

// Merges only at the end nodes of arcs whose features match the filter text. Where a matching arc
// meets one that does not match, the matching arc first takes over the other's layer id and
// feature id.
bool DataRemovePsudoNode::unifyEntityInfo()
{
    Topology* topology = m_frame.getTopology();
    fillArcFilter();
    // The vector keeps the order in which arcs were found and the set answers membership; an arc
    // reached through several features enters once.
    std::vector<TopoArc*> selected;
    std::unordered_set<const TopoArc*> isSelected;
    for (std::size_t i = 0; i < m_sources.size(); ++i) {
        // The where text reaches only the layer's own query, which reads
        // and never writes.
        const StoreCoreVectorT<int> ids =
            m_sources[i]->CriteriaQuery(m_filterSql.c_str(), nullptr, StoreCore::SpatialOperations_Intersects);
        for (int id : ids) {
            RefineKernel::TopologyArcFilter::TopoArcVector arcs;
            m_arcFilter->searchTopoArcs(id, static_cast<int>(i), arcs);
            for (TopoArc* arc : arcs)
                if (arc != nullptr && isSelected.insert(arc).second)
                    selected.push_back(arc);
        }
    }
    // The filter holds arcs the merge may delete.
    m_arcFilter->reset();
    // When the query selects no arc, the operator falls back to the plain merge over the whole
    // topology.
    if (selected.empty())
        return processPsudoNode();

    // Neighbouring arcs share end nodes, so seen keeps each node to a single visit and a single
    // place in the merge list.
    std::vector<TopoNode*> ends;
    std::unordered_set<const TopoNode*> seen;
    for (TopoArc* arc : selected)
        for (TopoNode* node : {arc->getStartNode(), arc->getEndNode()})
            if (node != nullptr && seen.insert(node).second)
                ends.push_back(node);

    PsudoNodeLinkStyle style(topology, m_linkMode);
    Algorithm::AlgorithmVectorT<TopoNode*> listed;
    for (TopoNode* node : ends) {
        if (!isPseudoNodeUnderLinkMode(node) || touchesRestrictingLayer(node))
            continue;
        // Listed before the identity is looked at: the merge takes place here even if a test below
        // skips the transfer.
        listed.push_back(node);
        TopoArc* first = node->getSpoke(0);
        TopoArc* second = node->getSpoke(1);
        const bool firstSelected = isSelected.count(first) != 0;
        // Both selected or both not selected means that neither side takes over the other. This
        // also covers a closed arc whose two spokes are the same arc.
        if (firstSelected == (isSelected.count(second) != 0))
            continue;
        // The selected arc takes and the other gives: a selected arc with id 12 next to an
        // unselected one with id 7 becomes 7, so the two agree before they are merged.
        TopoArc* taker = firstSelected ? first : second;
        const TopoArc* giver = firstSelected ? second : first;
        // With bit 0x2 in the link mode, the identity passes only between arcs of equal name id.
        // Mode 3 has the bit and makes this test; mode 5 does not and skips it.
        if ((m_linkMode & 0x2) != 0 && taker->getNameID() != giver->getNameID())
            continue;
        taker->setLayerID(giver->getLayerID());
        taker->setID(giver->getID());
    }
    // Runs while the link style is still in force and after the ids have been changed, as the
    // absorbed arcs are gone afterwards.
    psudoNodeMergeAt(topology, listed);
    return true;
}

// Gives the arcs of each entity a common number, counted from 0 in the filter's order, for
// exportResultData2() to write. The keys are arc pointers, valid as long as the topology keeps
// those arcs.
void DataRemovePsudoNode::recordEntityInfo()
{
    m_entityNumbers.clear();
    fillArcFilter();
    int number = 0;
    for (std::uint64_t position = 0; position < m_arcFilter->getEntityCount(); ++position) {
        int id = 0;
        int layerId = 0;
        RefineKernel::TopologyArcFilter::TopoArcVector arcs;
        m_arcFilter->getEntityInfo(position, id, layerId, arcs);
        bool any = false;
        for (const TopoArc* arc : arcs)
            if (arc != nullptr) {
                // emplace keeps an existing entry, so an arc shared by two entities holds the
                // number of the first one.
                m_entityNumbers.emplace(arc, number);
                any = true;
            }
        // An entity without a usable arc takes no number, so the count has no gap for it: if the
        // second of three entities is empty, the third gets 1.
        if (any)
            ++number;
    }
    m_arcFilter->reset();
}

// Writes the topology store first and then the result layers, either as numbered entities or
// through the arc builder. It exports the topology as it stands and does not call process()
// itself.
bool DataRemovePsudoNode::exportResultData()
{
    LastError::clear();
    if (m_sources.empty())
        return LastError::fail("result layers", "no line layer was given");
    if (m_results.empty())
        return LastError::fail("result layers", "no result layer was given");
    Topology* topology = m_frame.getTopology();
    if (topology == nullptr)
        return LastError::fail("result layers", "no topology has been built");
    if (!writeTopologyStore(m_frame.getDataSpatialCheck()))
        return false;
    if (m_exportEntity)
        return exportResultData2();
    // Checked before the builder starts, so layers that do not fit together are refused before
    // arcs are written to them.
    if (!checkArcResultLayers(m_sources, m_results))
        return false;
    OverlayOps::TopologyArcBuilder builder;
    builder.setSourceLayers(m_sources);
    builder.setResultLayers(m_results);
    builder.setTopology(topology);
    builder.setIdentityWithNameID(false);
    builder.setRestuctEntity(m_restructEntity);
    builder.setLinkIDInArcIdentityInfo(false);
    return runArcBuilder(builder);
}

// Finds or adds the field for the entity number in one result layer, which must not be null. An
// index of -1 with a true return means that no number is to be written, because no field name is
// set or the layer has no schema. added tells the caller that the field is new.
bool DataRemovePsudoNode::prepareEntityField(std::size_t output, int& index, bool& added)
{
    index = -1;
    added = false;
    DataStore* store = m_results[output];
    if (m_entityField.empty() || store->GetFeatureSchema() == nullptr)
        return true;
    std::string name = m_entityField;
    // The schema is searched by a name in the layer's own encoding, so the UTF-8 name is converted
    // first for other encodings. The converted text is copied into name before it is freed.
    if (store->GetFeatureSchema()->GetStringEncoding() != StoreCore::Encoding_UTF8) {
        char* local = IO::StringConvert::convertUTF8_To_Ascii(m_entityField.c_str());
        name = local != nullptr ? local : "";
        IO::StringConvert::freeString(local);
        // An empty result means that the name cannot be expressed in that code page; looking up an
        // empty name would make no sense, so the export stops here.
        if (name.empty())
            return LastError::fail("entity field " + m_entityField, "has no form in the data code page");
    }
    index = store->GetFeatureSchema()->GetFieldIndex(name.c_str());
    if (index >= 0)
        return true;
    // A String field 64 wide, its UTF-8 name brought into the layer's code
    // page as above.
    const bool inserted = StoreTools::DataStoreSchemaModify::dataInsertField(store, m_entityField.c_str(), 64);
    // The insertion may answer another store for the layer; it is the one
    // the caller releases.
    if (store != nullptr)
        m_results[output] = store;
    if (!inserted)
        return LastError::fail("entity field " + m_entityField,
                               LastError::has() ? LastError::text() : std::string("cannot be added"));
    // Searched again through m_results, because the insertion may have exchanged the store and its
    // schema.
    index = m_results[output]->GetFeatureSchema()->GetFieldIndex(name.c_str());
    added = true;
    return index >= 0 || LastError::fail("entity field " + m_entityField, "cannot be found after its insertion");
}

// Writes one feature for each arc, with the attributes of the feature it came from and the arc's
// own line. A source feature cut into 3 arcs gives 3 output features.
bool DataRemovePsudoNode::exportResultData2()
{
    Topology* topology = m_frame.getTopology();
    if (topology == nullptr || m_results.empty())
        return LastError::fail("entity export", "no topology or no result layer");
    RefineKernel::TopologyFilter filter;
    filter.setTopology(topology);
    filter.setIdentityWithNameID(false);
    filter.buildEntityArcInfo();
    std::size_t layers = filter.getLayerCount();
    // With two or more result layers, no more layer positions are walked than there are result
    // layers; a single result layer takes the arcs of all positions.
    if (m_results.size() >= 2)
        layers = std::min(layers, m_results.size());
    // Shared by all layers, so an arc that belongs to features of two layers is written only with
    // the first one reached.
    std::unordered_set<const TopoArc*> written;
    for (std::size_t position = 0; position < layers; ++position) {
        const int layerId = filter.getLayerID(position);
        if (layerId < 0 || static_cast<std::size_t>(layerId) >= m_sources.size() || m_sources[layerId] == nullptr)
            continue;
        // A single result layer is always output 0. Otherwise the layer id picks the output, held
        // to the last index: id 2 with two result layers gives output 1.
        const std::size_t output =
            m_results.size() < 2 ? 0 : std::min(static_cast<std::size_t>(layerId), m_results.size() - 1);
        if (m_results[output] == nullptr)
            continue;
        int fieldIndex = -1;
        bool fieldAdded = false;
        if (!prepareEntityField(output, fieldIndex, fieldAdded))
            return false;
        // Read only after prepareEntityField(), which may have put another store in this slot.
        DataStore* result = m_results[output];
        // The number is converted to the type of the existing field; String is the starting value
        // and matches the field that prepareEntityField() adds.
        StoreCore::DataType fieldType = StoreCore::DataType_String;
        if (fieldIndex >= 0)
            if (const StoreCore::Field* field = result->GetFeatureSchema()->GetField(static_cast<std::uint64_t>(fieldIndex)))
                fieldType = field->Datatype();

        // Each feature once, in the order of the layer's entity list.
        StoreCoreVectorT<int> ids;
        std::unordered_set<int> listed;
        for (int id : filter.getLayerArcIDs(layerId))
            if (listed.insert(id).second)
                ids.push_back(id);
        // The block lists outlive the reader, which owns the features in
        // them.
        StoreCoreVectorT<int> fids;
        StoreCoreVectorT<Feature*> features;
        StoreTools::DataStoreRead reader;
        reader.setDataStore(m_sources[layerId]);
        reader.setFilterSelection(ids);
        reader.resetReading(false);
        bool ok = true;
        // Works block by block, so only one block of copies is in memory. A refused insertion
        // clears ok and ends the loop, and blocks inserted before it stay in the result layer.
        while (ok && reader.getNextBlock(fids, features)) {
            StoreCoreVectorT<Feature*> copies;
            for (std::size_t k = 0; k < features.size() && k < fids.size(); ++k) {
                const Feature* feature = features[k];
                if (feature == nullptr)
                    continue;
                RefineKernel::TopologyArcFilter::TopoArcVector arcs;
                filter.searchTopoArcs(fids[k], layerId, arcs);
                for (const TopoArc* arc : arcs) {
                    // The insertion into written stands last, so an arc without a line is not
                    // marked as written.
                    if (arc == nullptr || arc->getLineString() == nullptr || !written.insert(arc).second)
                        continue;
                    Feature* copy = new Feature(-1, "", result->GetFeatureSchema());
                    copy->FillWithFeature(feature, false, false);
                    copy->SetGeometry(arc->getLineString()->clone(), true);
                    if (fieldIndex >= 0) {
                        const auto number = m_entityNumbers.find(arc);
                        // An arc that recordEntityInfo() did not number gets 0.
                        StoreCore::Variant value = StoreTools::DataStoreStream::getVariantValue(
                            fieldType, number != m_entityNumbers.end() ? number->second : 0);
                        // A field that was there before may already hold a value copied from the
                        // source feature, which is changed in place; with a new field the value is
                        // simply added.
                        if (!fieldAdded && copy->Attributemap().find(fieldIndex))
                            copy->ChangeAttribute(fieldIndex, value);
                        else
                            copy->AddAttribute(fieldIndex, value);
                    }
                    copies.push_back(copy);
                }
            }
            if (!copies.empty() && !result->InsertFeature(copies)) {
                ok = false;
                LastError::setIfNone("entity export", "result layer " + std::to_string(output) + " refused a feature");
            }
            // The copies still belong to this loop after the insertion, so they are deleted
            // whether it succeeded or not.
            for (Feature*& copy : copies)
                delete copy;
        }
        result->ResetReading();
        if (!ok)
            return false;
    }
    return true;
}

} // namespace RefineOps
} // namespace Vel
