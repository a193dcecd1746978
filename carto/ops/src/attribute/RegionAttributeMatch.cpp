#include <CartoOps/attribute/RegionAttributeMatch.h>

#include "../common/TextHelpers.h"
#include "../polygonselect/SelectionRules.h"
#include "../support/FeatureBlocks.h"

#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/Field.h>
#include <StoreCore/LastError.h>
#include <StoreCore/Variant.h>
#include <StoreTools/DataStoreRead.h>
#include <StoreTools/DataStoreSetup.h>
#include <StoreTools/DataStoreStream.h>

#include <algorithm>
#include <fstream>
#include <new>

namespace Vel {
namespace CartoKernel {

namespace {

constexpr const char* kRecodeOperation = "recoding by a code map";
// The copy without a code map goes through the store tools in blocks of
// this many features.
constexpr std::uint64_t kRecodeCopyBlock = 2048;
// The target field of the exact mode, when the result layer lacks it.
constexpr int kRecodeTargetWidth = 32;

} // namespace

RegionAttributeMatch* RegionAttributeMatch::create()
{
    return new (std::nothrow) RegionAttributeMatch();
}

void RegionAttributeMatch::destroy(RegionAttributeMatch*& match)
{
    delete match;
    match = nullptr;
}

void RegionAttributeMatch::addOriginDataStore(StoreCore::DataStore* store)
{
    if (store != nullptr)
        m_origins.push_back(store);
}

void RegionAttributeMatch::addResultDataStore(StoreCore::DataStore* store)
{
    if (store != nullptr)
        m_results.push_back(store);
}

void RegionAttributeMatch::readCodeMap()
{
    m_codeMap.clear();
    if (m_filePath.empty())
        return;
    std::ifstream in(m_filePath, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        // A map written on Windows ends its lines with CR LF: the CR is no
        // part of the value.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const std::vector<std::string> tokens = splitString(line, " ");
        if (tokens.size() >= 2)
            m_codeMap.emplace(tokens[0], tokens[1]);
    }
}

bool RegionAttributeMatch::replaceCode(
    std::uint8_t mode, const std::string& key, const std::string& value, std::string& text)
{
    if ((mode & ModeStyle_Prefix) != 0) {
        if (text.compare(0, key.size(), key) != 0)
            return false;
        text = value + text.substr(key.size());
        return true;
    }
    if ((mode & ModeStyle_Suffix) != 0) {
        if (key.size() > text.size() || text.compare(text.size() - key.size(), key.size(), key) != 0)
            return false;
        text = text.substr(0, text.size() - key.size()) + value;
        return true;
    }
    if ((mode & ModeStyle_Everywhere) != 0) {
        std::size_t at = text.find(key);
        if (key.empty() || at == std::string::npos)
            return false;
        while (at != std::string::npos) {
            text.replace(at, key.size(), value);
            at = text.find(key, at + value.size());
        }
        return true;
    }
    return true;
}

bool RegionAttributeMatch::recodeFeature(StoreCore::Feature& feature, StoreCore::Feature& written, int codeIndex,
    StoreCore::DataType codeType, int targetIndex, StoreCore::DataType targetType) const
{
    const std::string text = fieldText(feature, codeIndex);
    if (text.empty())
        return false;
    if (m_modeStyle == ModeStyle_Exact) {
        const auto pair = m_codeMap.find(text);
        if (pair == m_codeMap.end() || targetIndex < 0)
            return false;
        setSelectionAttribute(
            written, targetIndex, StoreTools::DataStoreStream::getVariantValue(targetType, pair->second.c_str()));
        return true;
    }
    for (const auto& pair : m_codeMap) {
        std::string recoded = text;
        if (replaceCode(m_modeStyle, pair.first, pair.second, recoded)) {
            setSelectionAttribute(
                feature, codeIndex, StoreTools::DataStoreStream::getVariantValue(codeType, recoded.c_str()));
            return true;
        }
    }
    return false;
}

bool RegionAttributeMatch::recodeStore(StoreCore::DataStore* origin, StoreCore::DataStore*& result)
{
    if (m_codeMap.empty()) {
        if (StoreTools::DataStoreSetup::convertDataStore(origin, result, kRecodeCopyBlock))
            return true;
        StoreCore::LastError::addContext(std::string(kRecodeOperation) + ": copy of layer " + selectionLayerName(origin));
        return false;
    }
    const int codeIndex = fieldIndexOf(origin, m_codeName);
    if (codeIndex < 0)
        return true;
    const StoreCore::DataType codeType = origin->GetFeatureSchema()->GetField(codeIndex)->Datatype();
    int targetIndex = -1;
    StoreCore::DataType targetType = StoreCore::DataType_Double;
    if (!m_fieldName.empty()) {
        targetIndex = ensureSelectionField(
            result, m_fieldName, StoreCore::DataType_Double, kRecodeTargetWidth, kRecodeOperation);
        if (targetIndex < 0)
            return false;
        targetType = result->GetFeatureSchema()->GetField(targetIndex)->Datatype();
    }
    BulkInsert writer(result);
    // The block lists outlive the reader, which releases its last block.
    StoreCore::StoreCoreVectorT<int> fids;
    StoreCore::StoreCoreVectorT<StoreCore::Feature*> features;
    StoreTools::DataStoreRead reader;
    reader.setDataStore(origin);
    reader.resetReading(false);
    while (reader.getNextBlock(fids, features)) {
        for (StoreCore::Feature* feature : features) {
            if (feature == nullptr)
                continue;
            // Values go over by field name: the result layer may hold its
            // fields in another order, the target field among them.
            StoreCore::Feature written(-1, "", result->GetFeatureSchema());
            if (m_modeStyle != ModeStyle_Exact)
                recodeFeature(*feature, written, codeIndex, codeType, targetIndex, targetType);
            written.FillWithFeature(feature, false, true);
            if (m_modeStyle == ModeStyle_Exact)
                recodeFeature(*feature, written, codeIndex, codeType, targetIndex, targetType);
            if (!writer.insert(written)) {
                StoreCore::LastError::addContext(kRecodeOperation);
                return false;
            }
        }
    }
    return true;
}

bool RegionAttributeMatch::process()
{
    if (m_origins.size() == 0 || m_results.size() == 0)
        return StoreCore::LastError::fail(kRecodeOperation, "needs origin and result layers");
    readCodeMap();
    for (std::size_t k = 0; k < m_origins.size(); ++k) {
        StoreCore::DataStore* origin = m_origins[k];
        if (origin->GetFeatureSchema() == nullptr)
            continue;
        const std::size_t r = m_results.size() < 2 ? 0 : std::min(k, m_results.size() - 1);
        StoreCore::DataStore*& result = m_results[r];
        if (result->GetFeatureSchema() == nullptr)
            continue;
        if (!recodeStore(origin, result))
            return false;
    }
    return true;
}

} // namespace CartoKernel
} // namespace Vel
