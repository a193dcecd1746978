// The land-use merge operator's class-code operations: compression, the
// first-level and semantic codes, shared levels, thresholds and proximity.

#include <RefineOps/LandUse/DataLandUseProcessor/DataLandUseProcessor.h>
#include <RefineOps/LandUse/LandUseCodes.h>

#include <RefineKernel/LandUse/LevelTreeProcessor.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/Field.h>
#include <StoreCore/Variant.h>
#include <StoreTools/DataStoreStream.h>

#include <algorithm>

namespace Vel {
namespace RefineOps {

using StoreCore::Feature;

void DataLandUseProcessor::noteUnknownCode(const std::string& code) { note("UnKnown Code:" + code); }

// Rewrites code in place; a failed compression is only noted, and the caller gets no sign of it.
void DataLandUseProcessor::getCompressedAttribute(std::string& code, int level)
{
    if (!compressLandUseCode(*m_levelTree, code, level))
        noteUnknownCode(code);
}

// Lifts a copy, so the argument stays as it was. An empty code comes back empty without a note,
// and a code with a negative level in the tree is noted and returned unchanged, so callers can
// still compare it as a plain string.
std::string DataLandUseProcessor::firstLevelCode(const std::string& code)
{
    std::string lifted = code;
    if (code.empty())
        return lifted;
    if (m_levelTree->getLevel(code.c_str()) < 0) {
        noteUnknownCode(code);
        return lifted;
    }
    getCompressedAttribute(lifted, 1);
    return lifted;
}

// Falls back to the string type when the layer, its schema or the field is missing.
int DataLandUseProcessor::propertyValueType() const
{
    const StoreCore::FeatureSchema* schema = m_srsLayer != nullptr ? m_srsLayer->GetFeatureSchema() : nullptr;
    const StoreCore::Field* field = schema != nullptr ? schema->GetField(m_propertyFieldIndex) : nullptr;
    return field != nullptr ? static_cast<int>(field->Datatype()) : static_cast<int>(StoreCore::DataType_String);
}

std::string DataLandUseProcessor::propertyText(const Feature& feature) const
{
    std::string text;
    if (m_propertyFieldIndex < 0 || !feature.Attributemap().find(m_propertyFieldIndex))
        return text;
    char* value = StoreTools::DataStoreStream::getVariantString(feature.Attributemap().at(m_propertyFieldIndex));
    // The text is copied before the buffer is released, so the returned string does not depend on
    // it.
    if (value != nullptr)
        text = value;
    StoreTools::DataStoreStream::freeString(value);
    return text;
}

// Reads the code as text, compresses it and writes it back converted to valueType, so the
// attribute keeps the field's own type. When codeEntry is given it receives the same text, which
// keeps the code map in step with the feature.
void DataLandUseProcessor::compressFeatureCode(Feature& feature, int valueType, std::string* codeEntry)
{
    std::string text = propertyText(feature);
    getCompressedAttribute(text, m_compressLevel);
    feature.ChangeAttribute(m_propertyFieldIndex, StoreTools::DataStoreStream::getVariantValue(
                                                      static_cast<StoreCore::DataType>(valueType), text.c_str()));
    if (codeEntry != nullptr)
        *codeEntry = text;
}

void DataLandUseProcessor::changeFeatureAttribute()
{
    // Level 0 means no compression: features and code map both stay untouched.
    if (m_compressLevel == 0)
        return;
    const int type = propertyValueType();
    for (const auto& entry : m_featureByFID) {
        // A feature with no entry in the code map is still rewritten, but gains no entry here.
        const auto code = m_codeByFID.find(entry.first);
        compressFeatureCode(*entry.second, type, code != m_codeByFID.end() ? &code->second : nullptr);
    }
    for (Feature* feature : m_noProcessFeatures)
        compressFeatureCode(*feature, type, nullptr);
}

// Brings the configured code sets to the form that compressed codes have, so that lookups by
// string can match. The first two sets use the default compression level, the third is lifted to
// the first level.
void DataLandUseProcessor::initialUnMergeAttributes()
{
    for (CodeSet* codes : {&m_unMergeAttributes, &m_naturalAttributes}) {
        if (codes->empty())
            continue;
        // Set elements cannot be changed in place, so a new set is built and swapped in. Codes
        // that become equal through compression merge into one entry, so the set may shrink.
        CodeSet compressed;
        for (std::string code : *codes) {
            getCompressedAttribute(code);
            compressed.insert(std::move(code));
        }
        codes->swap(compressed);
    }
    if (m_firstLevelMergeAttributes.empty())
        return;
    CodeSet lifted;
    for (const std::string& code : m_firstLevelMergeAttributes)
        lifted.insert(firstLevelCode(code));
    m_firstLevelMergeAttributes.swap(lifted);
}

// Codes listed in m_proximityLevel2Codes keep their finer form; others are cut to level 1.
void DataLandUseProcessor::getSemanticAttribute(std::string& code)
{
    if (m_proximityLevel2Codes.count(code) == 0)
        getCompressedAttribute(code, 1);
}

// Returns positions in candidates, not codes, by comparing level paths from the root. For path
// 1-2-3 against 1-2-5, 1-4 and 2, the shared depths are 2, 1 and 0. A level below 1 then picks
// only the deepest match, position 0, ties included; level 1 picks positions 0 and 1, and level 3
// picks none.
std::vector<std::size_t> DataLandUseProcessor::getSameLevelIDsString(const std::string& code,
                                                                     const std::vector<std::string>& candidates,
                                                                     int level) const
{
    std::vector<std::size_t> positions;
    if (code.empty() || candidates.empty())
        return positions;
    const Algorithm::AlgorithmVectorT<int> path = m_levelTree->translateLevelInfoString(code.c_str());
    std::vector<std::size_t> shared(candidates.size(), 0);
    std::size_t most = 0;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const Algorithm::AlgorithmVectorT<int> other = m_levelTree->translateLevelInfoString(candidates[i].c_str());
        const std::size_t n = std::min(path.size(), other.size());
        std::size_t k = 0;
        while (k < n && path[k] == other[k])
            ++k;
        shared[i] = k;
        most = std::max(most, k);
    }
    // Without this exit a level below 1 would return every candidate, since all would tie at depth
    // 0.
    if (most == 0)
        return positions;
    if (level >= 1 && most < static_cast<std::size_t>(level))
        return positions;
    for (std::size_t i = 0; i < candidates.size(); ++i)
        if (level < 1 ? shared[i] == most : shared[i] >= static_cast<std::size_t>(level))
            positions.push_back(i);
    return positions;
}

// A threshold set for this exact code wins; otherwise the general merge threshold applies.
double DataLandUseProcessor::getStandardAreaEpsilon(const std::string& code) const
{
    const auto threshold = m_levelAreaEpsilons.find(code);
    return threshold != m_levelAreaEpsilons.end() ? threshold->second : m_mergeAreaEpsilon;
}

double DataLandUseProcessor::cacSemanticProximity(const std::string& firstLevelCode, const std::string& semanticCode,
                                                  int fid, double& area)
{
    // The parameter hides the method of the same name, hence this->. at() throws for a fid without
    // a code or an area, so both maps must hold it.
    const std::string code = this->firstLevelCode(m_codeByFID.at(fid));
    area = m_areaByFID.at(fid);
    if (code == firstLevelCode)
        return 1.0;
    // Equal first-level codes have already scored 1.0. The pair is looked up in this order only,
    // semantic code first, and an unlisted pair scores 0.0.
    const auto value = m_semanticProximities.find(std::make_pair(semanticCode, code));
    return value != m_semanticProximities.end() ? value->second : 0.0;
}

// The pointer refers to the map's own string, so it must not be used after that entry is erased;
// null means the fid has no code.
const std::string* DataLandUseProcessor::codeOf(int fid) const
{
    const auto code = m_codeByFID.find(fid);
    return code != m_codeByFID.end() ? &code->second : nullptr;
}

bool DataLandUseProcessor::isSmallLand(int fid) const
{
    const std::string* code = codeOf(fid);
    const auto area = m_areaByFID.find(fid);
    // A fid lacking a code or an area is not small, and neither is one whose area exactly equals
    // its threshold.
    return code != nullptr && area != m_areaByFID.end() && area->second < getStandardAreaEpsilon(*code);
}

} // namespace RefineOps
} // namespace Vel
