#include <CartoOps/symbol/GeneralConfigSymbol.h>

#include "../support/FeatureBlocks.h"
#include "../support/FieldNames.h"

#include <Geometries/Geometry.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <OrnamentKernel/FeatureLineSymbol/LineLocationSymbol.h>
#include <OrnamentKernel/FeatureLineSymbol/LineSymbolGeneration.h>
#include <OrnamentKernel/FeatureLineSymbol/ScarpGeneration.h>
#include <OrnamentKernel/FeatureLineSymbol/ScarpSymbolGeneration.h>
#include <OrnamentKernel/library/FeatureLineSymbolManager.h>
#include <OrnamentKernel/stream/PolylineGraphicsKitStream.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreTools/DataStoreFilter.h>
#include <StoreTools/DataStoreStream.h>

#include <map>
#include <set>
#include <utility>

namespace Vel {
namespace CartoKernel {

using Geometries::Geometry;
using Geometries::GeometryFactory;
using Geometries::LineString;
using OrnamentKernel::FeatureLineSymbol;
using StoreCore::DataStore;
using StoreCore::Feature;

namespace {

struct ConfigFeatureRelease {
    void operator()(Feature* feature) const { Feature::DestroyFeature(feature); }
};
typedef std::unique_ptr<Feature, ConfigFeatureRelease> ConfigFeature;

struct ConfigSymbolRelease {
    void operator()(FeatureLineSymbol* symbol) const { FeatureLineSymbol::destroy(symbol); }
};

struct ConfigLineRelease {
    void operator()(LineString* line) const
    {
        Geometry* geometry = line;
        GeometryFactory::destoryGeometry(geometry);
    }
};
typedef std::unique_ptr<LineString, ConfigLineRelease> ConfigLine;

// The scarp symbols whose groups run on a centre line and one side (mode
// 1) or on both sides (mode 2), with the special type each group takes.
struct ConfigScarpName {
    const char* name;
    int specialType;
    int lineMode;
};
const ConfigScarpName kConfigScarpNames[] = {
    {"父类坡面投影在图上大于0.5mm不能通车的拦水坝的符号化类型（双线）", 0, 2},
    {"父类坡面投影在图上大于0.5mm能通车的拦水坝的符号化类型（双线）", 1, 2},
    {"父类已加固斜坡的符号化类型（单线）", 2, 1},
    {"父类未加固斜坡的符号化类型（单线）", 3, 1},
    {"父类有沟埑的沟渠（双线）", 4, 2},
};

// The groups of a classification: per distinct value its FIDs, ascending.
std::vector<std::pair<std::string, std::vector<int>>> configClasses(DataStore* source, const std::string& field)
{
    std::vector<std::pair<std::string, std::vector<int>>> classes;
    if (source == nullptr || field.empty())
        return classes;
    StoreCore::StoreCoreVectorT<int> counts;
    StoreCore::StoreCoreVectorT<char*> fidTexts;
    StoreCore::StoreCoreVectorT<char*> values =
        StoreTools::DataStoreFilter::classifyField(source, field.c_str(), counts, fidTexts, -1);
    for (std::size_t c = 0; c < values.size(); ++c) {
        const StoreCore::StoreCoreVectorT<int> ids =
            StoreTools::DataStoreFilter::classIds(c < fidTexts.size() ? fidTexts[c] : nullptr);
        classes.emplace_back(values[c] != nullptr ? values[c] : "", std::vector<int>(ids.begin(), ids.end()));
    }
    for (char* text : values)
        StoreTools::DataStoreStream::freeString(text);
    for (char* text : fidTexts)
        StoreTools::DataStoreStream::freeString(text);
    return classes;
}

// The feature's value of the field as text; false when it has none.
bool configValueOf(const Feature& feature, int field, std::string& text)
{
    const StoreCore::AttributeMap& values = feature.Attributemap();
    if (field < 0 || !values.find(field))
        return false;
    char* value = StoreTools::DataStoreStream::getVariantString(values.at(field));
    text = value != nullptr ? value : "";
    StoreTools::DataStoreStream::freeString(value);
    return value != nullptr;
}

const LineString* configLineOf(const Feature* feature)
{
    if (feature == nullptr || feature->GetGeometry() == nullptr
        || feature->GetGeometry()->getGeometryType() != Geometries::GeometryType_LineString)
        return nullptr;
    return static_cast<const LineString*>(feature->GetGeometry());
}

ConfigLine configCloneLine(const LineString* line)
{
    return ConfigLine(line != nullptr ? static_cast<LineString*>(line->clone()) : nullptr);
}

} // namespace

void GeneralConfigSymbol::LibraryRelease::operator()(OrnamentKernel::FeatureLineSymbolManager* library) const
{
    OrnamentKernel::FeatureLineSymbolManager::destroy(library);
}

void GeneralConfigSymbol::destroy(GeneralConfigSymbol*& op)
{
    if (op != nullptr)
        op->reset();
    delete op;
    op = nullptr;
}

void GeneralConfigSymbol::initSymbolLib()
{
    m_library.reset(OrnamentKernel::PolylineGraphicsKitStream::loadPolylineSymbolStreamFromXMLFile(
        m_libraryPath.c_str()));
}

void GeneralConfigSymbol::addSymbolConfigPara(SymbolConfigPara* record)
{
    if (record != nullptr)
        m_records.emplace_back(record);
}

void GeneralConfigSymbol::addDoubleSymbolConfigPara(DoubleSymbolConfigPara* record)
{
    if (record != nullptr)
        m_doubleRecords.emplace_back(record);
}

void GeneralConfigSymbol::reset()
{
    m_records.clear();
    m_doubleRecords.clear();
    m_library.reset();
}

const FeatureLineSymbol* GeneralConfigSymbol::findSymbol(const SymbolConfigPara& record) const
{
    std::uint64_t position = 0;
    if (m_library == nullptr || !m_library->find(record.getSymbolName(), position))
        return nullptr;
    return m_library->getChild(position);
}

void GeneralConfigSymbol::noteScarpSpecial(const SymbolConfigPara& record)
{
    // Names are UTF-8 on both sides here, so the comparison needs no code
    // page.
    for (const ConfigScarpName& entry : kConfigScarpNames)
        if (std::string(entry.name) == record.getSymbolName()) {
            m_scarpSpecialType = entry.specialType;
            m_lineMode = entry.lineMode;
            return;
        }
}

void GeneralConfigSymbol::makeSymbolGeometry(const FeatureLineSymbol& symbol, double scale, const LineString* a,
                                             const LineString* b, int fid, std::vector<Made>& lines,
                                             std::vector<Made>& polygons) const
{
    std::unique_ptr<FeatureLineSymbol, ConfigSymbolRelease> clone(symbol.clone());
    if (clone == nullptr)
        return;
    Geometries::GeoVectorT<Geometry*>* results = nullptr;
    // The up and down lines stay ours; a centre line given to a scarp group
    // becomes the group's once it runs.
    ConfigLine up;
    ConfigLine down;
    switch (static_cast<int>(symbol.getFeatureLineSymbolType())) {
    case OrnamentKernel::FeatureLineSymbolType_LineSimple: {
        auto* line = static_cast<OrnamentKernel::LineLocationSymbol*>(clone.get());
        line->setCentreLine(b);
        line->setMapScale(scale);
        line->cacLocationPoint();
        line->symbolizeLines();
        results = &line->getScarpSymbolize();
        break;
    }
    case OrnamentKernel::FeatureLineSymbolType_LineGroup: {
        auto* group = static_cast<OrnamentKernel::LineSymbolGeneration*>(clone.get());
        group->setUpLineString(a);
        group->setDownLineString(b);
        group->setMapScale(scale);
        group->cacLineString();
        group->cacLocationPoint();
        group->symbolizeLines();
        results = &group->getScarpSymbolize();
        break;
    }
    case OrnamentKernel::FeatureLineSymbolType_ScarpSimple: {
        auto* scarp = static_cast<OrnamentKernel::ScarpGeneration*>(clone.get());
        if (scarp->getFlag() == 1) {
            up = configCloneLine(b);
            scarp->setUpLineString(up.get());
            scarp->setDownLineString(nullptr);
        } else if (scarp->getFlag() == 2) {
            up = configCloneLine(a);
            down = configCloneLine(b);
            scarp->setUpLineString(up.get());
            scarp->setDownLineString(down.get());
        } else {
            return;
        }
        scarp->setMapScale(scale);
        scarp->symbolizeScarpLines();
        results = &scarp->getScarpSymbolize();
        break;
    }
    case OrnamentKernel::FeatureLineSymbolType_ScarpGroup: {
        // Both line modes need the first line (centre or up line): a single
        // line makes no scarp group.
        if (a == nullptr)
            return;
        auto* group = static_cast<OrnamentKernel::ScarpSymbolGeneration*>(clone.get());
        group->setScarpSymbolType(m_scarpSpecialType);
        group->setMapScale(scale);
        if (m_lineMode == 1) {
            // The run takes the centre line into its own work list.
            group->setCentreLine(static_cast<LineString*>(a->clone()));
            up = configCloneLine(b);
            group->setUpLineString(up.get());
            group->setDownLineString(nullptr);
        } else if (m_lineMode == 2) {
            group->setCentreLine(nullptr);
            up = configCloneLine(a);
            down = configCloneLine(b);
            group->setUpLineString(up.get());
            group->setDownLineString(down.get());
        }
        group->symbolizeScarpLines();
        results = &group->getScarpSymbolize();
        break;
    }
    default:
        return;
    }
    for (Geometry* geometry : *results) {
        if (geometry == nullptr)
            continue;
        const int type = geometry->getGeometryType();
        if (type == Geometries::GeometryType_LineString)
            lines.push_back(Made{geometry->clone(), fid});
        else if (type == Geometries::GeometryType_Polygon)
            polygons.push_back(Made{geometry->clone(), fid});
    }
}

void GeneralConfigSymbol::symbolizePairs(const DoubleSymbolConfigPara& record, std::vector<Made>& lines,
                                         std::vector<Made>& polygons)
{
    const std::string upValue = record.getUpFieldValue();
    const std::string downValue = record.getFieldValue();
    if (m_source == nullptr || upValue.empty() || downValue.empty() || m_entityField.empty()
        || m_upDownField.empty())
        return;
    const int field = m_source->GetFeatureSchema() != nullptr
        ? m_source->GetFeatureSchema()->GetFieldIndex(
              fieldNameInSchema(m_source->GetFeatureSchema(), m_upDownField.c_str()).c_str())
        : -1;
    if (field < 0)
        return;
    std::vector<std::pair<int, int>> pairs;
    for (const auto& group : configClasses(m_source, m_entityField)) {
        const std::vector<int>& fids = group.second;
        if (fids.size() < 2)
            continue;
        // The values of the group, read once; an unreadable feature has none.
        std::vector<std::string> values(fids.size());
        std::vector<bool> known(fids.size(), false);
        for (std::size_t i = 0; i < fids.size(); ++i) {
            ConfigFeature feature(m_source->GetFeature(fids[i]));
            known[i] = feature != nullptr && configValueOf(*feature, field, values[i]);
        }
        std::vector<bool> used(fids.size(), false);
        for (std::size_t i = 0; i < fids.size(); ++i) {
            if (used[i] || !known[i])
                continue;
            const bool isUp = values[i] == upValue;
            if (!isUp && values[i] != downValue)
                continue;
            const std::string& partner = isUp ? downValue : upValue;
            for (std::size_t j = 0; j < fids.size(); ++j) {
                if (j == i || used[j] || !known[j] || values[j] != partner)
                    continue;
                pairs.emplace_back(isUp ? fids[i] : fids[j], isUp ? fids[j] : fids[i]);
                used[i] = used[j] = true;
                break;
            }
        }
    }
    const FeatureLineSymbol* symbol = findSymbol(record);
    if (pairs.empty() || symbol == nullptr)
        return;
    for (const auto& pair : pairs) {
        ConfigFeature up(m_source->GetFeature(pair.first));
        ConfigFeature down(m_source->GetFeature(pair.second));
        const LineString* a = configLineOf(up.get());
        const LineString* b = configLineOf(down.get());
        if (a != nullptr && b != nullptr)
            makeSymbolGeometry(*symbol, record.getSymbolScale(), a, b, pair.first, lines, polygons);
    }
}

void GeneralConfigSymbol::symbolizeSingles(const SymbolConfigPara& record, std::vector<Made>& lines,
                                           std::vector<Made>& polygons)
{
    if (m_source == nullptr)
        return;
    std::vector<int> fids;
    for (auto& group : configClasses(m_source, m_upDownField))
        if (group.first == record.getFieldValue()) {
            fids = std::move(group.second);
            break;
        }
    const FeatureLineSymbol* symbol = fids.empty() ? nullptr : findSymbol(record);
    if (symbol == nullptr)
        return;
    for (int fid : fids) {
        ConfigFeature feature(m_source->GetFeature(fid));
        if (const LineString* line = configLineOf(feature.get()))
            makeSymbolGeometry(*symbol, record.getSymbolScale(), nullptr, line, fid, lines, polygons);
    }
}

void GeneralConfigSymbol::write(DataStore* result, const std::vector<Made>& made) const
{
    if (result == nullptr || result->GetFeatureSchema() == nullptr || m_source == nullptr)
        return;
    BulkInsert sink(result);
    std::map<int, ConfigFeature> sources;
    for (const Made& entry : made) {
        auto found = sources.find(entry.fid);
        if (found == sources.end())
            found = sources.emplace(entry.fid, ConfigFeature(m_source->GetFeature(entry.fid))).first;
        if (found->second == nullptr)
            continue;
        ConfigFeature copy(found->second->CloneWithoutGeometry());
        copy->SetFeatureSchema(result->GetFeatureSchema());
        copy->SetFID(-1);
        copy->SetGeometry(entry.geometry->clone(), true);
        if (!sink.insert(*copy))
            return;
    }
}

void GeneralConfigSymbol::symbolize()
{
    if (m_library == nullptr)
        return;
    std::vector<Made> lines;
    std::vector<Made> polygons;
    m_lineMode = 0;
    for (const auto& record : m_doubleRecords) {
        noteScarpSpecial(*record);
        symbolizePairs(*record, lines, polygons);
    }
    for (const auto& record : m_records) {
        noteScarpSpecial(*record);
        symbolizeSingles(*record, lines, polygons);
    }
    write(m_lineResult, lines);
    write(m_polygonResult, polygons);
    for (Made& entry : lines)
        GeometryFactory::destoryGeometry(entry.geometry);
    for (Made& entry : polygons)
        GeometryFactory::destoryGeometry(entry.geometry);
}

} // namespace CartoKernel
} // namespace Vel
