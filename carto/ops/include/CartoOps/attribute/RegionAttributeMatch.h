#pragma once

// Copies the features of origin layers into result layers and recodes one
// attribute on the way by a code map: a text file of "key value" lines.
// In the exact mode (mode style 0) the whole text of the code field is
// looked up and the paired value written into the target field; in the
// replace modes the part of the code field's text that matches a key is
// replaced by its value: bit 1 a leading key, bit 4 a trailing key, bit 2
// every occurrence (the first of these bits set, in that order, decides).
// Without a code map (no file, or one that does not open) the layers are
// copied unchanged.
//
// Origin k writes into the first result layer when there are fewer than
// two, else into result k (the last one past the end). The stores are
// borrowed; a created target field may replace a result store, and
// getResultDataStores gives the stores to use afterwards. The first refused
// insert or field creation stops the run: false, with the reason in
// StoreCore::LastError.

#include <StoreCore/Enumerations.h>
#include <StoreCore/StoreCoreVectorT.h>

#include <cstdint>
#include <map>
#include <string>

namespace Vel {
namespace StoreCore {
class DataStore;
class Feature;
} // namespace StoreCore

namespace CartoKernel {

class RegionAttributeMatch {
public:
    enum ModeStyle : std::uint8_t {
        ModeStyle_Exact = 0,
        ModeStyle_Prefix = 0x1,
        ModeStyle_Everywhere = 0x2,
        ModeStyle_Suffix = 0x4
    };

    RegionAttributeMatch() = default;
    RegionAttributeMatch(const RegionAttributeMatch&) = default;
    RegionAttributeMatch& operator=(const RegionAttributeMatch&) = default;
    ~RegionAttributeMatch() = default;

    static RegionAttributeMatch* create();
    static void destroy(RegionAttributeMatch*& match);

    // Null stores are ignored.
    void addOriginDataStore(StoreCore::DataStore* store);
    void addResultDataStore(StoreCore::DataStore* store);
    const StoreCore::StoreCoreVectorT<StoreCore::DataStore*>& getResultDataStores() const { return m_results; }
    // UTF-8 names: the target field of the exact mode, the code field read.
    void setFieldName(const char* name) { m_fieldName = name != nullptr ? name : ""; }
    void setCodeName(const char* name) { m_codeName = name != nullptr ? name : ""; }
    void setFilePath(const char* path) { m_filePath = path != nullptr ? path : ""; }
    void setModeStyle(std::uint8_t mode) { m_modeStyle = mode; }
    void reset() {}

    bool process();

    // The text with the key replaced by the value under the mode; false when
    // the mode's condition does not hold (the text is then unchanged).
    static bool replaceCode(std::uint8_t mode, const std::string& key, const std::string& value, std::string& text);

private:
    void readCodeMap();
    bool recodeStore(StoreCore::DataStore* origin, StoreCore::DataStore*& result);
    // Recodes the origin feature's code field (replace modes) or sets the
    // target field of the written feature (exact mode); false when nothing
    // changed.
    bool recodeFeature(StoreCore::Feature& feature, StoreCore::Feature& written, int codeIndex,
        StoreCore::DataType codeType, int targetIndex, StoreCore::DataType targetType) const;

    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_origins;
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_results;
    std::string m_fieldName;
    std::string m_codeName;
    std::string m_filePath;
    // Keys in ascending byte order; a repeated key keeps its first value.
    std::map<std::string, std::string> m_codeMap;
    std::uint8_t m_modeStyle = ModeStyle_Exact;
};

} // namespace CartoKernel
} // namespace Vel
