/*
 * Serves the river operators in three ways: a builder that holds tolerances until its check object
 * exists, the choice of the arc that carries a river on through a node, and the writing of
 * topology arcs back into result layers. The export goes layer by layer: it finds or makes the
 * wanted fields, reads the source features that own arcs in blocks, and inserts copies of them
 * with arc geometry. An arc's layer id is the index into the source list and, with several
 * results, into the result list too. One set of written arcs runs through all layers of an export,
 * so an arc goes out with the first feature that claims it.
 */
#include <HydroOps/Frame/RiverOperatorFrame.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/TopologyEntityBuild.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <IO/StringConvert.h>
#include <OverlayOps/DataSpatialCheck.h>
#include <RefineKernel/TopologyFilter/TopologyFilter.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/Field.h>
#include <StoreCore/LastError.h>
#include <StoreCore/Variant.h>
#include <StoreTools/DataStoreRead.h>
#include <StoreTools/DataStoreSchemaModify.h>
#include <StoreTools/DataStoreStream.h>

#include <algorithm>
#include <locale>
#include <sstream>

namespace Vel {
namespace HydroOps {

using StoreCore::DataStore;
using StoreCore::DataType;
using StoreCore::Feature;
using StoreCore::LastError;
using StoreCore::StoreCoreVectorT;

// Carries over only these settings; the three tolerances reach the check through
// RiverTopologyBuilder instead. RiverTopologyWrapper::build calls this just before building, so
// settings given before the first source layer still count.
void StoredTopologySettings::applyTo(OverlayOps::DataSpatialCheck& check) const
{
    check.setMemeoryLinkFIDs(memoryLinkFIDs);
    check.setLinkArcStyle(linkArcStyle);
    // Going through unsigned keeps a negative int from being sign-extended: with a 32-bit int, -1
    // becomes 4294967295 and the upper 32 bits stay clear. Values such as 63 or 511 pass
    // unchanged.
    check.setTopoProcessType(static_cast<std::uint64_t>(static_cast<unsigned>(topoProcessType)));
    for (const std::string& name : nameFields)
        check.addNameFields(name.c_str());
}

// With Made::withFirstSource the check stays null until addSource, and until then build() answers
// false and topology() null.
RiverTopologyBuilder::RiverTopologyBuilder(Made made) : m_made(made)
{
    if (m_made == Made::atConstruction)
        make();
}

RiverTopologyBuilder::~RiverTopologyBuilder() = default;

// Tolerances set before the check existed are replayed here; one never set leaves the check's own
// default in place. If create() gives null, the builder goes on without a check and its methods do
// nothing.
void RiverTopologyBuilder::make()
{
    m_check.reset(OverlayOps::DataSpatialCheck::create());
    if (m_check == nullptr)
        return;
    if (m_fuzzyTolerance)
        m_check->setFuzzyTolerance(*m_fuzzyTolerance);
    if (m_intersectionEpsilon)
        m_check->setIntersectionEpsilon(*m_intersectionEpsilon);
    if (m_redundancyVertexTolerance)
        m_check->setRedundancyVertexTolerance(*m_redundancyVertexTolerance);
}

void RiverTopologyBuilder::addSource(DataStore* store)
{
    // Only the withFirstSource mode makes a check here. A store given while there is no check is
    // not remembered by the builder.
    if (m_check == nullptr && m_made == Made::withFirstSource)
        make();
    if (m_check != nullptr)
        m_check->addOriginDataStore(store);
}

void RiverTopologyBuilder::setFuzzyTolerance(double value)
{
    // Kept as well as passed on, because make() may run later and needs the value. The two setters
    // below work the same way.
    m_fuzzyTolerance = value;
    if (m_check != nullptr)
        m_check->setFuzzyTolerance(value);
}

void RiverTopologyBuilder::setIntersectionEpsilon(double value)
{
    m_intersectionEpsilon = value;
    if (m_check != nullptr)
        m_check->setIntersectionEpsilon(value);
}

void RiverTopologyBuilder::setRedundancyVertexTolerance(double value)
{
    m_redundancyVertexTolerance = value;
    if (m_check != nullptr)
        m_check->setRedundancyVertexTolerance(value);
}

// Unlike the tolerances, the process type, link arc style, link FIDs flag and name fields are not
// kept: without a check the call has no effect. Callers that set them early hold them in
// StoredTopologySettings until the build.
void RiverTopologyBuilder::setTopoProcessType(int value)
{
    if (m_check != nullptr)
        m_check->setTopoProcessType(static_cast<std::uint64_t>(static_cast<unsigned>(value)));
}

void RiverTopologyBuilder::setLinkArcStyle(unsigned char value)
{
    if (m_check != nullptr)
        m_check->setLinkArcStyle(value);
}

void RiverTopologyBuilder::setMemeoryLinkFIDs(bool value)
{
    if (m_check != nullptr)
        m_check->setMemeoryLinkFIDs(value);
}

void RiverTopologyBuilder::addNameField(const char* name)
{
    if (m_check != nullptr && name != nullptr && *name != '\0')
        m_check->addNameFields(name);
}

bool RiverTopologyBuilder::build()
{
    if (m_check == nullptr)
        return false;
    return m_check->buildTopology(nullptr, false);
}

Algorithm::Topology* RiverTopologyBuilder::topology() const
{
    return m_check != nullptr ? m_check->getTopology() : nullptr;
}

void RiverTopologyBuilder::reset()
{
    if (m_check != nullptr)
        m_check->reset(false);
}

// A flat list of pairs, layer index then void name id, in source order: two layers with void ids 7
// and 9 give 0, 7, 1, 9. The kernels receive it in this form, so the pairing must stay. Empty
// without a check.
Algorithm::AlgorithmVectorT<int> RiverTopologyBuilder::voidNameIDs() const
{
    Algorithm::AlgorithmVectorT<int> ids;
    if (m_check == nullptr)
        return ids;
    for (std::uint64_t i = 0; i < m_check->getOriginDataStoreCount(); ++i) {
        ids.push_back(static_cast<int>(i));
        ids.push_back(m_check->getVoidNameID(static_cast<int>(i)));
    }
    return ids;
}

// The field name in the encoding of the store's schema, ready for GetFieldIndex. Empty when the
// name is empty, when the store or its schema is missing, or when the conversion yields nothing.
std::string fieldNameIn(DataStore* store, const std::string& utf8Name)
{
    if (utf8Name.empty() || store == nullptr || store->GetFeatureSchema() == nullptr)
        return std::string();
    if (store->GetFeatureSchema()->GetStringEncoding() == StoreCore::Encoding_UTF8)
        return utf8Name;
    char* converted = IO::StringConvert::convertUTF8_To_Ascii(utf8Name.c_str());
    // Copied into the string before the converter's buffer is released on the next line.
    std::string name = converted != nullptr ? converted : "";
    IO::StringConvert::freeString(converted);
    return name;
}

// Goes through the value's text, so a text field holding a number is read like a numeric one.
// Reading stops at the first character that does not fit: "12.5 m" gives 12.5. Without a leading
// number the answer is false and number keeps its old value.
bool numberFromValue(const StoreCore::Variant& value, double& number)
{
    char* text = StoreTools::DataStoreStream::getVariantString(value);
    // The stream holds its own copy of the text, so the buffer can be freed before reading.
    std::istringstream in(text != nullptr ? text : "");
    StoreTools::DataStoreStream::freeString(text);
    // The classic locale fixes the decimal point as '.', whatever global locale the program runs
    // under.
    in.imbue(std::locale::classic());
    double read = 0.0;
    if (!(in >> read))
        return false;
    number = read;
    return true;
}

// An arc that starts and ends at the node gives the node itself. A node that is not on the arc is
// not detected; the arc's end node comes back.
Algorithm::TopoNode* riverFarNode(const Algorithm::TopoArc* arc, const Algorithm::TopoNode* node)
{
    return arc->getEndNode() == node ? arc->getStartNode() : arc->getEndNode();
}

namespace {

// The arc's vertex next to the node.
const Geometries::Point& riverVertexNextTo(const Algorithm::TopoArc* arc, const Algorithm::TopoNode* node)
{
    const Geometries::LineString* line = arc->getLineString();
    const std::size_t count = line->getPointsCount();
    // On a line of 5 points this is index 3 at the end node and index 1 at the start node. A
    // closed arc matches the end test first, so its last segment is the one used.
    if (arc->getEndNode() == node)
        return line->getPoint(count > 1 ? count - 2 : 0);
    return line->getPoint(count > 1 ? 1 : 0);
}

// The first of the arcs with the largest score, and whether the runner-up
// comes within the tie epsilon.
Algorithm::TopoArc* riverBestScore(const std::vector<Algorithm::TopoArc*>& arcs, const std::vector<double>& scores,
                                   bool& tied)
{
    // The arcs must not be empty, and scores must run parallel to them. The strict comparison
    // keeps the earliest of equal scores.
    std::size_t best = 0;
    for (std::size_t i = 1; i < arcs.size(); ++i)
        if (scores[i] > scores[best])
            best = i;
    // -1 stands for no runner-up, so a single candidate is never tied. With scores 2.5, 3.0, 3.0
    // the best is index 1, the runner-up is 3.0 and the difference 0 makes a tie.
    double second = -1.0;
    for (std::size_t i = 0; i < arcs.size(); ++i)
        if (i != best && scores[i] > second)
            second = scores[i];
    tied = second >= 0.0 && scores[best] - second < kRiverAngleTieEpsilon;
    return arcs[best];
}

} // namespace

// Answers arc itself when the river ends at the node, so a caller can stop its walk by comparing
// the result with what it passed in. Identity decides first, then the angle at the node, then the
// directions to the far nodes.
Algorithm::TopoArc* riverContinuation(Algorithm::TopoNode* node, Algorithm::TopoArc* arc)
{
    using Algorithm::TopoArc;
    // With just two spokes there is no choice to make, so layer, name and angle are not looked at.
    // On a closed arc both spokes can be the arc, which then comes back as its own end.
    if (node->getArcSpokeSize() == 2) {
        TopoArc* other = node->getSpoke(0) == arc ? node->getSpoke(1) : node->getSpoke(0);
        return other != nullptr ? other : arc;
    }
    std::vector<TopoArc*> others;
    for (std::size_t i = 0; i < node->getArcSpokeSize(); ++i) {
        TopoArc* spoke = node->getSpoke(i);
        if (spoke != nullptr && spoke != arc)
            others.push_back(spoke);
    }
    if (others.empty())
        return arc;
    // Ranked from closest kin to farthest: same layer and id, same layer and name id, same layer
    // only, other layer. Only the first group that is not empty competes, so a straighter arc of a
    // lower rank loses to a bent one of the same feature.
    std::vector<TopoArc*> groups[4];
    for (TopoArc* other : others) {
        if (other->getLayerID() == arc->getLayerID()) {
            if (other->getID() == arc->getID())
                groups[0].push_back(other);
            else if (other->getNameID() == arc->getNameID())
                groups[1].push_back(other);
            else
                groups[2].push_back(other);
        } else {
            groups[3].push_back(other);
        }
    }
    const std::vector<TopoArc*>* group = &groups[3];
    for (const std::vector<TopoArc*>& candidate : groups)
        if (!candidate.empty()) {
            group = &candidate;
            break;
        }
    if (group->size() == 1)
        return group->front();

    const Geometries::Point& at = node->getPoint();
    const double zero = Algorithm::GeometryAlgorithm::GeoALG_ZERO;
    // The score is the angle at the node between the vertex next to it on arc and the one on the
    // candidate; the largest wins, meaning the straightest way on.
    std::vector<double> scores;
    for (TopoArc* candidate : *group)
        scores.push_back(Algorithm::GeometryAlgorithm::cacAngle(at, riverVertexNextTo(arc, node),
                                                                riverVertexNextTo(candidate, node), zero));
    bool tied = false;
    TopoArc* best = riverBestScore(*group, scores, tied);
    if (!tied)
        return best;
    // The vertices next to the node cannot separate the best two, so the whole group, not only the
    // tied pair, is scored again by far nodes. The tie flag of this second round is not read: the
    // first maximum is final.
    const Geometries::Point& far = riverFarNode(arc, node)->getPoint();
    scores.clear();
    for (TopoArc* candidate : *group)
        scores.push_back(
            Algorithm::GeometryAlgorithm::cacAngle(at, far, riverFarNode(candidate, node)->getPoint(), zero));
    return riverBestScore(*group, scores, tied);
}

// Replaces every slot that holds the old handle, since one store may stand at several positions of
// the list and the old handle is no longer the one to use.
void replaceStore(StoreList& list, DataStore* before, DataStore* after)
{
    if (before != after)
        std::replace(list.begin(), list.end(), before, after);
}

namespace {

struct RiverFrameFilterRelease {
    void operator()(RefineKernel::TopologyArcFilter* filter) const { RefineKernel::TopologyArcFilter::destroy(filter); }
};

// Never null, so the result can be joined to a std::string in the error texts.
const char* riverFrameLayerName(DataStore* store)
{
    const char* name = store != nullptr ? store->GetLayerName() : nullptr;
    return name != nullptr ? name : "";
}

// One field of the export in one result layer: its index, its type and
// whether the copies already hold a value there.
struct RiverFrameField {
    // Stays -1 for a field with an empty name; riverFrameCopy passes over it, which keeps the
    // positions in fields and values matched.
    int index = -1;
    DataType type = StoreCore::DataType_String;
    bool existed = false;
};

// Finds or makes the fields of the job in the result layer; the store
// handle may be replaced by the field insert. False with the reason.
bool riverFramePrepareFields(const ArcWiseExport& job, DataStore*& result, std::vector<RiverFrameField>& fields,
                             DataType& valueType)
{
    fields.assign(job.fields.size(), RiverFrameField());
    DataType previous = StoreCore::DataType_String;
    valueType = StoreCore::DataType_String;
    for (std::size_t i = 0; i < job.fields.size(); ++i) {
        // With chainFieldTypes a new field takes the type of the field before it, otherwise text.
        // An entry of fieldMakes at the same position overrides both type and width.
        DataType makeAs = job.chainFieldTypes ? previous : StoreCore::DataType_String;
        int makeWidth = 64;
        if (i < job.fieldMakes.size()) {
            makeAs = job.fieldMakes[i].first;
            makeWidth = job.fieldMakes[i].second;
        }
        // Reset before the empty-name test, so a field that follows a nameless one chains from
        // text and not from the last named field.
        previous = StoreCore::DataType_String;
        if (job.fields[i].empty())
            continue;
        const std::string name = fieldNameIn(result, job.fields[i]);
        if (name.empty())
            return LastError::fail(job.subject + " layer " + riverFrameLayerName(result),
                                   "the field name \"" + job.fields[i] + "\" cannot be written in its code page");
        int index = result->GetFeatureSchema()->GetFieldIndex(name.c_str());
        RiverFrameField& field = fields[i];
        if (index >= 0) {
            field.existed = true;
        } else {
            DataStore* before = result;
            // Copied before the insert, which may replace the handle or leave it null; the error
            // context below still needs the name.
            const std::string layerName = riverFrameLayerName(result);
            StoreCore::Field* made = StoreCore::Field::CreateField(name.c_str(), name.c_str(), makeAs, makeWidth, 0, nullptr);
            const bool added = StoreTools::DataStoreSchemaModify::dataInsertField(result, made);
            StoreCore::Field::DestroyField(made);
            // result is itself a slot of the list and already holds the new handle; this brings
            // any other slots with the old one into line.
            replaceStore(*job.results, before, result);
            if (!added || result == nullptr) {
                LastError::setIfNone("field " + job.fields[i], "the layer refused it");
                LastError::addContext(job.subject + " layer", layerName);
                return false;
            }
            index = result->GetFeatureSchema()->GetFieldIndex(name.c_str());
            if (index < 0)
                return LastError::fail(job.subject + " layer " + riverFrameLayerName(result),
                                       "the field \"" + job.fields[i] + "\" is missing after it was added");
        }
        field.index = index;
        field.type = result->GetFeatureSchema()->GetField(static_cast<std::uint64_t>(index))->Datatype();
        previous = field.type;
        // Ends as the type of the last named field, which riverFrameCopy uses for all values when
        // chainFieldTypes is set.
        valueType = field.type;
    }
    return true;
}

// Keeps the index upkeep of a written layer paused for one layer's export
// and rewinds its reading afterwards.
class RiverFrameWriting {
public:
    // The store must not be null and must outlive this object. Create it only after the fields are
    // prepared, because the insert of a field may change the handle.
    explicit RiverFrameWriting(DataStore* store) : m_store(store) { m_store->SetUpdateSpatialIndex(false); }
    ~RiverFrameWriting()
    {
        m_store->SetUpdateSpatialIndex(true);
        m_store->ResetReading();
    }
    RiverFrameWriting(const RiverFrameWriting&) = delete;
    RiverFrameWriting& operator=(const RiverFrameWriting&) = delete;

private:
    DataStore* m_store;
};

// Destroys the features still in the list on every path.
struct RiverFrameBlock {
    StoreCoreVectorT<Feature*> features;
    ~RiverFrameBlock() { clear(); }
    void clear()
    {
        for (Feature* feature : features)
            Feature::DestroyFeature(feature);
        features.clear();
    }
};

// The copy keeps the source's attributes, but takes the result layer's schema and gives up the
// source FID. The caller destroys it, here by way of RiverFrameBlock.
Feature* riverFrameCopy(const Feature& source, DataStore* result, Geometries::Geometry* geometry,
                        const ArcWiseExport& job, const std::vector<RiverFrameField>& fields, DataType valueType,
                        const std::vector<double>& values)
{
    Feature* copy = source.CloneWithoutGeometry();
    copy->SetFeatureSchema(result->GetFeatureSchema());
    copy->SetFID(-1);
    copy->SetGeometry(geometry, true);
    for (std::size_t i = 0; i < fields.size() && i < values.size(); ++i) {
        if (fields[i].index < 0)
            continue;
        const DataType type = job.chainFieldTypes ? valueType : fields[i].type;
        const StoreCore::Variant value = StoreTools::DataStoreStream::getVariantValue(type, values[i]);
        // A field that was already in the layer has its value overwritten; one just added has no
        // value in the cloned feature yet, so it is appended.
        if (fields[i].existed)
            copy->ChangeAttribute(fields[i].index, value);
        else
            copy->AddAttribute(fields[i].index, value);
    }
    return copy;
}

// Writes the features of layer L that own arcs into result.
bool riverFrameExportLayer(const ArcWiseExport& job, RefineKernel::TopologyArcFilter& filter, int layer,
                           DataStore* source, DataStore*& result, ArcSet& written)
{
    const Algorithm::AlgorithmVectorT<int> ids = filter.getLayerArcIDs(layer);
    std::vector<RiverFrameField> fields;
    DataType valueType = StoreCore::DataType_String;
    if (!riverFramePrepareFields(job, result, fields, valueType))
        return false;
    // The arc ids of a layer are the FIDs of its source features, so the selection keeps the
    // reader to features that own arcs.
    StoreCoreVectorT<int> selection;
    for (int id : ids)
        selection.push_back(id);

    RiverFrameWriting writing(result);
    RiverFrameBlock block;
    // The reader's block lists outlive it: it releases what they hold when
    // it goes, on every path.
    StoreCoreVectorT<int> fids;
    StoreCoreVectorT<Feature*> features;
    StoreTools::DataStoreRead reader;
    reader.reset();
    reader.setDataStore(source);
    reader.setFilterSelection(selection);
    reader.resetReading(false);
    std::vector<double> values;
    while (reader.getNextBlock(fids, features)) {
        for (const Feature* feature : features) {
            if (feature == nullptr)
                continue;
            TopoArcVector found;
            filter.searchTopoArcs(feature->FID(), layer, found);
            TopoArcVector kept;
            // The insert both tests and claims the arc. A feature whose arcs were all claimed
            // earlier ends with an empty list and is not written.
            for (Algorithm::TopoArc* arc : found)
                if (arc != nullptr && written.insert(arc).second)
                    kept.push_back(arc);
            if (kept.empty())
                continue;
            Geometries::Geometry* joined = nullptr;
            if (job.linkArcs) {
                TopoArcVector heads;
                Algorithm::TopologyEntityBuild::linkTopoArcs(kept, joined, heads, true);
            }
            // A successful join gives one feature for all kept arcs. Without linkArcs, or when no
            // joined geometry comes back, the loop below writes one feature per arc.
            if (joined != nullptr) {
                // Refilled for each feature, so a value the callback leaves alone is written as 0
                // and not as that of the feature before.
                values.assign(fields.size(), 0.0);
                if (job.values)
                    job.values(kept, values);
                block.features.push_back(riverFrameCopy(*feature, result, joined, job, fields, valueType, values));
                continue;
            }
            for (Algorithm::TopoArc* arc : kept) {
                TopoArcVector one;
                one.push_back(arc);
                values.assign(fields.size(), 0.0);
                if (job.values)
                    job.values(one, values);
                Geometries::Geometry* line = arc->getLineString() != nullptr ? arc->getLineString()->clone() : nullptr;
                block.features.push_back(riverFrameCopy(*feature, result, line, job, fields, valueType, values));
            }
        }
        // Inserted once per block read, so memory stays bounded by the block. On failure, blocks
        // inserted earlier remain in the layer, and the copies of this one are destroyed by
        // RiverFrameBlock.
        if (!block.features.empty() && !result->InsertFeature(block.features)) {
            LastError::setIfNone(job.subject + " layer " + riverFrameLayerName(result), "the layer refused features");
            return false;
        }
        block.clear();
    }
    // getNextBlock also ends the loop when a page cannot be read; this check tells that case from
    // the normal end.
    if (reader.pageFailed())
        return false;
    return true;
}

} // namespace

// A given arc list takes precedence over the topology. The first layer that fails to write ends
// the export, while a missing result position is only collected and reported at the end. Without
// any arcs nothing is written and the answer is true.
bool exportArcWise(const ArcWiseExport& job)
{
    if (job.topology == nullptr && job.arcs == nullptr)
        return LastError::fail(job.subject, "no topology was built to export");
    if (job.results == nullptr || job.results->empty())
        return LastError::fail(job.subject, "no result layer was given");
    std::unique_ptr<RefineKernel::TopologyArcFilter, RiverFrameFilterRelease> filter;
    if (job.arcs != nullptr) {
        filter.reset(RefineKernel::TopologyArcFilter::create());
        filter->addTopoArc(*job.arcs);
    } else {
        RefineKernel::TopologyFilter* whole = RefineKernel::TopologyFilter::create();
        whole->setTopology(job.topology);
        filter.reset(whole);
    }
    // Arcs are grouped by feature id, as the lookup by FID in riverFrameExportLayer needs.
    filter->setIdentityWithNameID(false);
    filter->buildEntityArcInfo();

    StoreList& results = *job.results;
    const bool several = results.size() > 1;
    ArcSet written;
    bool complete = true;
    std::string missing;
    for (std::size_t k = 0; k < filter->getLayerCount(); ++k) {
        const int layer = filter->getLayerID(k);
        if (layer < 0)
            continue;
        if (filter->getLayerArcIDs(layer).empty())
            continue;
        const std::size_t at = static_cast<std::size_t>(layer);
        DataStore* source = job.sources != nullptr && at < job.sources->size() ? (*job.sources)[at] : nullptr;
        // A null source is skipped without counting as missing. Lists such as that of
        // lastSourceAtItsPosition rely on it to keep the earlier layers unwritten.
        if (source == nullptr)
            continue;
        if (several && at >= results.size() && !job.overflowToLast) {
            // The other layers are still written; the export answers false.
            complete = false;
            missing += (missing.empty() ? "" : ", ") + std::to_string(layer);
            continue;
        }
        // A single result takes every layer. With 3 results, layer 3 goes to index 2 if
        // overflowToLast is set and was reported above if not. The reference matters: a handle
        // replaced while fields are made must land in the caller's list.
        DataStore*& result = results[several ? std::min(at, results.size() - 1) : 0];
        if (result == nullptr) {
            complete = false;
            missing += (missing.empty() ? "" : ", ") + std::to_string(layer);
            continue;
        }
        // The callback writes these layers in place of the arc export; without a callback they are
        // left out and the export can still succeed.
        if (job.ownLayers.count(layer) != 0) {
            if (job.writeOwnLayer && !job.writeOwnLayer(layer, source, result))
                return false;
            continue;
        }
        if (!riverFrameExportLayer(job, *filter, layer, source, result, written))
            return false;
    }
    if (!complete)
        return LastError::fail(job.subject, "no result layer at the position of source layer " + missing);
    return true;
}

} // namespace HydroOps
} // namespace Vel
