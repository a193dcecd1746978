#pragma once

// Key values repeated across layers: every distinct value of the layers'
// key fields with the layers that hold it, handed out one by one, and on
// request rewritten in each layer with the flag text of the layer's kind of
// geometry (point, line, polygon), numbered when several layers of one kind
// hold it.
//
// Layers stay the caller's; names, values and flags are UTF-8 (brought into
// each layer's code page where they meet it). Texts handed out are made
// with malloc and released with freeString. Nothing is printed.

#include <StoreCore/StoreCoreVectorT.h>

#include <string>
#include <vector>

namespace Vel {
namespace StoreCore {
class DataStore;
}

namespace OverlayOps {

class DataAttributeCheckInter {
public:
    // Recorded by callers; nothing reads it.
    enum CheckMode { CheckMode_None = 0, CheckMode_Values = 1, CheckMode_Layers = 2 };

    typedef StoreCore::StoreCoreVectorT<int> IndexList;
    typedef StoreCore::StoreCoreVectorT<const char*> NameList;
    typedef StoreCore::StoreCoreVectorT<char*> FlagList;

    DataAttributeCheckInter() = default;

    // Null when no memory can be had.
    static DataAttributeCheckInter* create();
    // Destroys the object and sets the pointer to null; null is left alone.
    static void destroy(DataAttributeCheckInter*& check);

    // A null store is ignored; the names are copied.
    void AddDataStore(StoreCore::DataStore* store, const char* keyField);
    void AddDataStore(StoreCore::DataStore* store, NameList& keyFields);
    StoreCore::DataStore* getDataStoreByIndex(int index) const;
    // Empties the layers and values; the settings stay.
    void reset();

    // Collects every distinct key value with the layers holding it.
    void SartCheck();
    // The next value (a new text) and its layers; false when none is left.
    bool CheckNext(char*& value, IndexList& layers);
    bool CheckNext(char*& value, NameList& layers);
    // The same, rewriting the value in each of its layers (only when more
    // than one holds it, unless alsoSingle) with the layer's flag; flags
    // receives a new text per rewritten layer. A layer whose write is
    // refused, or whose flagged value would not fit its field, keeps its
    // value and gets no flag; the reason stays in LastError (cleared first).
    bool CheckAndDoNext(char*& value, IndexList& layers, FlagList& flags, bool alsoSingle);
    bool CheckAndDoNext(char*& value, NameList& layers, FlagList& flags, bool alsoSingle);
    // Releases a text handed out and nulls the pointer; null is left alone.
    static void freeString(char*& text);

    void setIgnoreNullValue(bool value) { m_ignoreNullValue = value; }
    bool getIgnoreNullValue() const { return m_ignoreNullValue; }
    void setAddFlagPre(bool value) { m_addFlagPre = value; }
    bool getAddFlagPre() const { return m_addFlagPre; }
    void setAccumulatePre(bool value) { m_accumulatePre = value; }
    bool getAccumulatePre() const { return m_accumulatePre; }
    void setSameAddNum(bool value) { m_sameAddNum = value; }
    bool getSameAddNum() const { return m_sameAddNum; }
    // Null sets the empty text.
    void setPointLayerFlag(const char* flag) { m_pointLayerFlag = flag != nullptr ? flag : ""; }
    const char* getPointLayerFlag() const { return m_pointLayerFlag.c_str(); }
    void setLineLayerFlag(const char* flag) { m_lineLayerFlag = flag != nullptr ? flag : ""; }
    const char* getLineLayerFlag() const { return m_lineLayerFlag.c_str(); }
    void setPolygonLayerFlag(const char* flag) { m_polygonLayerFlag = flag != nullptr ? flag : ""; }
    const char* getPolygonLayerFlag() const { return m_polygonLayerFlag.c_str(); }
    void setCheckMode(CheckMode mode) { m_checkMode = mode; }
    CheckMode getCheckMode() const { return m_checkMode; }

private:
    struct LayerRecord {
        StoreCore::DataStore* store;
        std::vector<std::string> keyFields;
    };
    struct ValueRecord {
        std::string value;
        std::vector<int> layers;
    };

    // The flag of layer record for the value, written into its matched
    // features; false (nothing kept) when the layer has no such feature or
    // refused the write. counters: per kind, layers flagged so far.
    bool flagLayer(const LayerRecord& layer, const std::string& value, int counters[3], std::string& flag);

    std::vector<LayerRecord> m_checkDataStores;
    CheckMode m_checkMode = CheckMode_Layers;
    bool m_ignoreNullValue = true;
    bool m_addFlagPre = false;
    bool m_accumulatePre = false;
    bool m_sameAddNum = true;
    std::vector<ValueRecord> m_checkValues;
    std::string m_pointLayerFlag = "001";
    std::string m_lineLayerFlag = "002";
    std::string m_polygonLayerFlag = "003";
};

} // namespace OverlayOps
} // namespace Vel
