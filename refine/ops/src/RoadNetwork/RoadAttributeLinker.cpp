/*
 * Prepares road features for the attribute-linking kernel and runs it on their topology. process()
 * imports a stored topology or else builds one from the road layers, gives it to the kernel, and
 * calls bulidSemanticInfo(), which turns two text fields of the features into numbers: a rank from
 * the list of codes and a group from the name. The kernel then runs, and exportResultData() writes
 * the outcome through m_frame, which also holds the topology reader that the setters configure.
 * Codes and field names must therefore be set before process().
 */
#include <RefineOps/RoadNetwork/RoadAttributeLinker.h>

#include <OverlayOps/DataSpatialCheck.h>

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <IO/StringConvert.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreRead.h>
#include <StoreTools/DataStoreStream.h>

#include <algorithm>
#include <map>
#include <new>
#include <tuple>

namespace Vel {
namespace RefineOps {

using OverlayOps::DataSpatialCheck;
using StoreCore::DataStore;
using StoreCore::LastError;

namespace {

// A feature's two texts as read, before they are ranked.
struct LinkerNameRecord {
    // Position of the store in the reader's origin list, not an id taken from the store itself.
    int layerId;
    int featureId;
    std::string gb;
    std::string name;
};

// The index of a field given in UTF-8 in the store's schema, converted to
// the data code page unless the schema holds UTF-8; -1 when the store has
// no such field (or the name has no form in its code page).
int linkerFieldIndex(DataStore* store, const std::string& utf8Name)
{
    StoreCore::FeatureSchema* schema = store->GetFeatureSchema();
    if (schema == nullptr || utf8Name.empty())
        return -1;
    if (schema->GetStringEncoding() == StoreCore::Encoding_UTF8)
        return schema->GetFieldIndex(utf8Name.c_str());
    // The converted name is a separate buffer that has to be given back through freeString(),
    // which is why the index is kept in a local before returning.
    char* local = IO::StringConvert::convertUTF8_To_Ascii(utf8Name.c_str());
    if (local == nullptr)
        return -1;
    const int index = schema->GetFieldIndex(local);
    IO::StringConvert::freeString(local);
    return index;
}

// The text form of a feature's value; empty without one.
std::string linkerValueText(const StoreCore::Feature& feature, int field)
{
    // The field is looked up first because at() is used for the value. The text is copied into a
    // std::string before the buffer is freed, and a null text becomes an empty one, so a missing
    // value and an empty value look the same to the caller.
    if (!feature.Attributemap().find(field))
        return std::string();
    char* text = StoreTools::DataStoreStream::getVariantString(feature.Attributemap().at(field));
    std::string value = text != nullptr ? text : "";
    StoreTools::DataStoreStream::freeString(text);
    return value;
}

} // namespace

RoadAttributeLinker::RoadAttributeLinker() : m_kernel(RefineKernel::RoadAttributeLink::create()) {}

RoadAttributeLinker::~RoadAttributeLinker() = default;

// Gives null when the allocation or the kernel's creation fails; the other methods rely on this
// and use m_kernel untested.
RoadAttributeLinker* RoadAttributeLinker::create()
{
    auto* op = new (std::nothrow) RoadAttributeLinker();
    if (op != nullptr && op->m_kernel == nullptr) {
        delete op;
        op = nullptr;
    }
    return op;
}

void RoadAttributeLinker::destroy(RoadAttributeLinker*& op)
{
    delete op;
    op = nullptr;
}

// Drops topology, kernel state and records, while the code list and the field names stay for the
// next run.
void RoadAttributeLinker::reset()
{
    m_frame.reset();
    m_kernel->reset();
    m_records.clear();
}

// The order of the calls is the ranking: the first code added gets rank 0. Null and empty codes
// are ignored and use up no position, so adding A, an empty text and B gives A rank 0 and B rank
// 1.
void RoadAttributeLinker::addSemanticsGBContent(const char* code)
{
    if (code != nullptr && *code != '\0')
        m_gbContents.emplace_back(code);
}

// Defines setters that pass their value to the frame's reader method of the same name. Without a
// reader the value is dropped and no error is recorded, and the operator keeps no copy of it.
#define VEL_LINKER_READER_SETTER(name, type)                                                                   \
    void RoadAttributeLinker::name(type value)                                                                 \
    {                                                                                                          \
        if (DataSpatialCheck* check = m_frame.getDataSpatialCheck())                                           \
            check->name(value);                                                                                \
    }
VEL_LINKER_READER_SETTER(addNameFields, const char*)
VEL_LINKER_READER_SETTER(setFuzzyTolerance, double)
VEL_LINKER_READER_SETTER(setIntersectionEpsilon, double)
VEL_LINKER_READER_SETTER(setRedundancyVertexTolerance, double)
VEL_LINKER_READER_SETTER(setMemeoryLinkFIDs, bool)
VEL_LINKER_READER_SETTER(setLinkArcStyle, unsigned char)
VEL_LINKER_READER_SETTER(setTopoProcessType, int)
VEL_LINKER_READER_SETTER(setImportTopoConnectionString, const char*)
VEL_LINKER_READER_SETTER(setExportTopoConnectionString, const char*)
#undef VEL_LINKER_READER_SETTER

bool RoadAttributeLinker::bulidSemanticInfo()
{
    // Works in two passes, because a name's group number depends on the names of all layers: first
    // the texts are read, then ranks and groups are assigned. Clearing the records first means a
    // failed call leaves none from an earlier run.
    m_records.clear();
    DataSpatialCheck* check = m_frame.getDataSpatialCheck();
    if (check == nullptr)
        return LastError::fail("road semantics", "the operator has no topology reader");
    if (check->getOriginDataStoreCount() == 0)
        return LastError::fail("road semantics", "no road layer was given");

    std::vector<LinkerNameRecord> read;
    StoreTools::DataStoreRead reader;
    for (std::uint64_t i = 0; i < check->getOriginDataStoreCount(); ++i) {
        DataStore* store = check->getOriginDataStore(i);
        if (store == nullptr)
            continue;
        const int gbField = linkerFieldIndex(store, m_gbField);
        const int nameField = linkerFieldIndex(store, m_nameField);
        // A layer lacking either field contributes no records, yet its position still counts: if
        // layer 0 is skipped, the features of the next one keep layer id 1.
        if (gbField < 0 || nameField < 0)
            continue;
        reader.reset();
        reader.setDataStore(store);
        reader.resetReading(false);
        StoreCore::StoreCoreVectorT<int> fids;
        StoreCore::StoreCoreVectorT<StoreCore::Feature*> features;
        while (reader.getNextBlock(fids, features)) {
            for (const StoreCore::Feature* feature : features)
                if (feature != nullptr)
                    read.push_back({static_cast<int>(i), feature->FID(), linkerValueText(*feature, gbField),
                                    linkerValueText(*feature, nameField)});
        }
    }
    // The records hold their own copies of the texts, so nothing below needs the reader's blocks.
    reader.reset();

    // A code listed twice keeps its first position.
    std::map<std::string, std::uint64_t> rankOfCode;
    // emplace() leaves an existing key alone while the index moves on, so ranks can have gaps: the
    // list A, B, A, C gives A 0, B 1 and C 3. Codes are compared byte for byte with the field's
    // text.
    for (std::size_t i = 0; i < m_gbContents.size(); ++i)
        rankOfCode.emplace(m_gbContents[i], i);
    // std::string orders by bytes, a shorter text first on a common prefix.
    std::map<std::string, std::uint64_t> groupOfName;
    for (const LinkerNameRecord& record : read)
        groupOfName.emplace(record.name, 0);
    std::uint64_t next = 0;
    // Numbers follow the map's sorted order, not the order of reading: the names "B", "" and "A"
    // become "" 0, "A" 1 and "B" 2. Features without a name share one group, across layers too.
    for (auto& group : groupOfName)
        group.second = next++;

    // Sorting by layer and then feature makes the order of the lists independent of the order in
    // which a store delivers its features: (1,3), (0,9), (0,2) becomes (0,2), (0,9), (1,3).
    std::sort(read.begin(), read.end(), [](const LinkerNameRecord& a, const LinkerNameRecord& b) {
        return std::tie(a.layerId, a.featureId) < std::tie(b.layerId, b.featureId);
    });
    // Four parallel lists: entry i of each describes the same feature, so they must be filled
    // together.
    Algorithm::AlgorithmVectorT<int> layerIds, featureIds;
    Algorithm::AlgorithmVectorT<unsigned long long> gbRanks, nameGroups;
    for (const LinkerNameRecord& record : read) {
        const auto rank = rankOfCode.find(record.gb);
        // A code that is not in the list gets kUnranked. The lookup of the name cannot miss, since
        // the names of these same records filled the map.
        SemanticRecord semantic{record.layerId, record.featureId,
                                rank != rankOfCode.end() ? rank->second : kUnranked, groupOfName.at(record.name)};
        m_records.push_back(semantic);
        layerIds.push_back(semantic.layerId);
        featureIds.push_back(semantic.featureId);
        gbRanks.push_back(semantic.gbRank);
        nameGroups.push_back(semantic.nameGroup);
    }
    m_kernel->setArcInfoMap(layerIds, featureIds, gbRanks, nameGroups);
    return true;
}

bool RoadAttributeLinker::process()
{
    LastError::clear();
    DataSpatialCheck* check = m_frame.getDataSpatialCheck();
    if (check == nullptr)
        return LastError::fail("road attributes", "the operator has no topology reader");
    // Both name id settings must be in place before the import or build below, which produces the
    // topology they apply to.
    check->setDistinguishLayerIDOfNameID(false);
    check->setVoidNameIDNegativeOne(true);
    // Layers are demanded only when the import yields nothing; an imported topology passes this
    // step without them. A build that reports failure is noted but not final: the test of the
    // topology below decides.
    if (!check->importTopology()) {
        if (check->getOriginDataStoreCount() == 0)
            return LastError::fail("road attributes", "no road layer was given");
        if (!check->buildTopology(nullptr, false))
            LastError::setIfNone("topology build", "some road features could not be read");
    }
    Algorithm::Topology* topology = check->getTopology();
    if (topology == nullptr)
        return LastError::fail("road attributes", LastError::has() ? LastError::text()
                                                                    : std::string("no topology has been built"));
    m_kernel->setTopology(topology);
    // The semantic lists are built after the topology is set and handed over before process2()
    // runs.
    bulidSemanticInfo();
    m_kernel->process2();
    return true;
}

bool RoadAttributeLinker::exportResultData(StoreCore::StoreCoreVectorT<DataStore*>& results)
{
    // The frame's export also takes a second list of layers; this operator has none to give and
    // passes it empty.
    StoreCore::StoreCoreVectorT<DataStore*> noErrors;
    return m_frame.exportResultData(results, noErrors, exportSettings());
}

bool RoadAttributeLinker::exportResultData(StoreCore::StoreCoreVectorT<const char*>& paths)
{
    return m_frame.exportResultData(paths, exportSettings(), false);
}

TopologyOperatorFrame::ExportSettings RoadAttributeLinker::exportSettings() const
{
    TopologyOperatorFrame::ExportSettings settings;
    settings.needsTopology = true;
    settings.restructEntity = m_restructEntity;
    return settings;
}

} // namespace RefineOps
} // namespace Vel
