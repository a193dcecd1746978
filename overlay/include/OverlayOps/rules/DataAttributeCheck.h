#pragma once

// The values of one field checked in every input layer: a numeric field
// against a minimum and a maximum, any other field against a list of
// allowed value texts. The features inside (or, when set, outside) the
// allowed values are copied into the input layer's result layer. Beside
// that: the features whose field holds no value, and comparisons of two
// schemas (StoreTools DataStoreSchemaModify).
//
// Layers stay the caller's. The field name and the range text are copied.
// Texts are UTF-8; they are brought into each layer's code page before they
// are compared with its names and values. Nothing is printed.

#include <StoreCore/StoreCoreVectorT.h>

#include <string>

namespace Vel {
namespace StoreCore {
class DataStore;
class FeatureSchema;
} // namespace StoreCore

namespace OverlayOps {

class DataAttributeCheck {
public:
    typedef StoreCore::StoreCoreVectorT<int> FidList;
    typedef StoreCore::StoreCoreVectorT<StoreCore::DataStore*> StoreList;
    typedef StoreCore::StoreCoreVectorT<const char*> TextList;

    // Members hold borrowed stores and copied texts: copies are member-wise.
    DataAttributeCheck() = default;

    // Null when no memory can be had.
    static DataAttributeCheck* create();
    // Destroys the object and sets the pointer to null; null is left alone.
    static void destroy(DataAttributeCheck*& check);

    // Null is ignored.
    void addOriginDataStore(StoreCore::DataStore* store);
    StoreList& getOriginDataStores() { return m_originDataStores; }
    // The i-th belongs to the i-th input layer; input layers past the end
    // share the last. Null is ignored.
    void addResultDataStore(StoreCore::DataStore* store);
    StoreList& exportResultData() { return m_resultDataStores; }
    // Null counts as the empty text.
    void setFieldName(const char* name);
    void setIsAttributeRange(bool inside) { m_isAttributeRange = inside; }
    // "minimum,maximum" for a numeric field, "a,b,..." otherwise; null counts
    // as the empty text.
    void setAttributeRange(const char* range);
    void setStandardFeatureSchema(StoreCore::FeatureSchema* schema) { m_standardFeatureSchema = schema; }
    StoreCore::FeatureSchema* getStandardFeatureSchema() const { return m_standardFeatureSchema; }
    // The input layer check worked on last (the queries read from it).
    StoreCore::DataStore* getCurrentDataStore() const { return m_currentDataStore; }

    // Copies the matching features of every input layer that has the field
    // into its result layer, filled by field name. A numeric field needs two
    // numbers in the range text; with fewer (or none set) nothing of that
    // layer is copied. True when every copy went in; false, with the reason
    // in LastError, at the first refused insert (nothing more is written).
    // True without result layers (nothing to do).
    bool check();

    // FIDs of the current layer's features whose value text is (not) in the
    // list, class by class. The in-list form gives nothing before a field
    // name was set.
    FidList attributeInRange(const char* fieldName, TextList& values);
    FidList attributeOutRange(const char* fieldName, TextList& values);
    // FIDs, in reading order, of the features whose value lies in
    // [minimum, maximum] (or outside it); a value text that reads as no
    // number falls in neither.
    FidList attributeInRange(const char* fieldName, double minimum, double maximum);
    FidList attributeOutRange(const char* fieldName, double minimum, double maximum);
    // FIDs of the current layer's features whose field holds no value.
    FidList attributeIsNull(const char* fieldName);

    static bool identityFeatureSchema(StoreCore::FeatureSchema* a, StoreCore::FeatureSchema* b);
    static bool identityEnCoding(StoreCore::FeatureSchema* a, StoreCore::FeatureSchema* b);
    static bool moreField(StoreCore::FeatureSchema* a, StoreCore::FeatureSchema* b, TextList& names);
    static bool lessField(StoreCore::FeatureSchema* a, StoreCore::FeatureSchema* b, TextList& names);
    static bool compareFieldType(StoreCore::FeatureSchema* a, StoreCore::FeatureSchema* b, TextList& names);
    static bool compareFieldTypeAndSize(StoreCore::FeatureSchema* a, StoreCore::FeatureSchema* b, TextList& names);
    static bool compareFieldTypeAndSizePrecision(StoreCore::FeatureSchema* a, StoreCore::FeatureSchema* b,
                                                 TextList& names);

private:
    FidList listForm(const char* fieldName, TextList& values, bool inside);
    FidList numberForm(const char* fieldName, double minimum, double maximum, bool inside);
    bool copyInto(StoreCore::DataStore* result, const FidList& fids);

    StoreList m_originDataStores;
    StoreList m_resultDataStores;
    bool m_isAttributeRange = true;
    std::string m_fieldName;
    bool m_fieldNameSet = false;
    std::string m_attributeRange;
    bool m_attributeRangeSet = false;
    StoreCore::FeatureSchema* m_standardFeatureSchema = nullptr;
    StoreCore::DataStore* m_currentDataStore = nullptr;
};

} // namespace OverlayOps
} // namespace Vel
