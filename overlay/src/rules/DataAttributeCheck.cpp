/*
 * Copies the features whose field value lies inside, or outside, a given range from the input
 * layers to the result layers, and offers schema comparisons on the side. The check method reads
 * the range text in two ways: for a numeric field as a minimum and a maximum, for other fields as
 * a list of allowed values. It makes each input layer current in m_currentDataStore before calling
 * the queries and copyInto, which work on that layer without being told which one it is.
 */
#include <OverlayOps/rules/DataAttributeCheck.h>

#include <OverlayOps/TextHelpers.h>
#include <OverlayOps/fusion/FusionValues.h>

#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/Field.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreFilter.h>
#include <StoreTools/DataStoreSchemaModify.h>

#include <cmath>
#include <memory>
#include <new>
#include <set>
#include <sstream>

namespace Vel {
namespace OverlayOps {

using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::FeatureSchema;
using StoreCore::LastError;
using StoreTools::DataStoreFilter;
using StoreTools::DataStoreSchemaModify;

namespace {

// Relies on the numeric types standing next to each other in the enumeration, from Decimal to
// Single.
bool isNumericType(StoreCore::DataType type)
{
    return type >= StoreCore::DataType_Decimal && type <= StoreCore::DataType_Single;
}

// The text read as a double by a text stream; false when it is none.
bool attributeNumberOf(const std::string& text, double& number)
{
    // Only the start of the text has to be a number: "12 km" gives 12, while "km" fails. A failed
    // read may still set number to 0, so callers must go by the answer.
    std::istringstream stream(text);
    stream >> number;
    return !stream.fail();
}

// The field's key in the layer, its UTF-8 name put into the layer's code
// page; -1 when the layer lacks it.
int attributeFieldKey(const FeatureSchema& schema, const char* name)
{
    const std::string local = stringFromUTF8(name, schema.GetStringEncoding());
    // An empty text means that the name is empty or has no form in the layer's code page; both
    // count as a missing field.
    return local.empty() ? -1 : schema.GetFieldIndex(local.c_str());
}

} // namespace

DataAttributeCheck* DataAttributeCheck::create() { return new (std::nothrow) DataAttributeCheck(); }

void DataAttributeCheck::destroy(DataAttributeCheck*& check)
{
    delete check;
    check = nullptr;
}

void DataAttributeCheck::addOriginDataStore(DataStore* store)
{
    if (store != nullptr)
        m_originDataStores.push_back(store);
}

void DataAttributeCheck::addResultDataStore(DataStore* store)
{
    if (store != nullptr)
        m_resultDataStores.push_back(store);
}

// A null name is stored as an empty one and still marks the name as set, which the list form of
// attributeInRange asks for.
void DataAttributeCheck::setFieldName(const char* name)
{
    m_fieldName = name != nullptr ? name : "";
    m_fieldNameSet = true;
}

void DataAttributeCheck::setAttributeRange(const char* range)
{
    m_attributeRange = range != nullptr ? range : "";
    m_attributeRangeSet = true;
}

// Without a result layer there is nowhere to copy to, and the call succeeds without reading
// anything. Otherwise it stops at the first layer that cannot be written, and copies made up to
// then stay in the result layers.
bool DataAttributeCheck::check()
{
    if (m_resultDataStores.empty())
        return true;
    const std::vector<std::string> tokens = splitString(m_attributeRange, ",");
    for (size_t i = 0; i < m_originDataStores.size(); ++i) {
        DataStore* layer = m_originDataStores[i];
        if (layer == nullptr)
            continue;
        // Has to be set before the queries below. It keeps its value after check returns, so later
        // query calls work on the last layer handled.
        m_currentDataStore = layer;
        // Inputs beyond the number of result layers share the last one: with three inputs and one
        // result, all three go to result 0.
        DataStore* result = m_resultDataStores[std::min(i, m_resultDataStores.size() - 1)];
        const FeatureSchema* schema = layer->GetFeatureSchema();
        const int key = schema != nullptr ? attributeFieldKey(*schema, m_fieldName.c_str()) : -1;
        // A layer without a schema or without the field is passed over; it does not make the check
        // fail.
        if (key < 0)
            continue;
        FidList matching;
        if (isNumericType(schema->GetField(static_cast<uint64_t>(key))->Datatype())) {
            // An unset range or one without two numbers copies nothing.
            double minimum = 0;
            double maximum = 0;
            // "10,20" gives the bounds 10 and 20. "10" alone or "low,high" does not give two
            // numbers, so matching stays empty and nothing is copied, whether inside or outside
            // was asked for.
            if (m_attributeRangeSet && tokens.size() >= 2 && attributeNumberOf(tokens[0], minimum)
                && attributeNumberOf(tokens[1], maximum))
                matching = m_isAttributeRange ? attributeInRange(m_fieldName.c_str(), minimum, maximum)
                                              : attributeOutRange(m_fieldName.c_str(), minimum, maximum);
        } else {
            TextList values;
            // The values point into the strings of tokens, which lives until check returns and so
            // outlasts the queries.
            for (const std::string& token : tokens)
                values.push_back(token.c_str());
            matching = m_isAttributeRange ? attributeInRange(m_fieldName.c_str(), values)
                                          : attributeOutRange(m_fieldName.c_str(), values);
        }
        if (!copyInto(result, matching))
            return false;
    }
    return true;
}

// The result layer may have another layout than the input layer (several
// inputs share one): each copy is filled by field name.
bool DataAttributeCheck::copyInto(DataStore* result, const FidList& fids)
{
    // Index updates are off while copies go in and on again at the end, also after a refused copy,
    // because the loop does not return early.
    result->SetUpdateSpatialIndex(false);
    bool written = true;
    if (!fids.empty()) {
        FidList wanted(fids);
        StoreCore::StoreCoreVectorT<Feature*> features;
        m_currentDataStore->GetFeature(wanted, features);
        for (Feature* source : features) {
            if (source == nullptr)
                continue;
            // After a refused copy the loop still runs to the end, since the features left in the
            // list have to be destroyed; it only stops inserting.
            if (written) {
                Feature copy(-1, "", result->GetFeatureSchema());
                copy.FillWithFeature(source, false, false);
                // The copy gets a clone because the source, along with its geometry, is destroyed
                // at the end of this pass.
                if (source->GetGeometry() != nullptr)
                    copy.SetGeometry(source->GetGeometry()->clone(), true);
                if (result->InsertFeature(&copy) < 0) {
                    written = false;
                    const std::string what = "copying feature " + std::to_string(source->FID()) + " of "
                        + (m_currentDataStore->GetLayerName() != nullptr ? m_currentDataStore->GetLayerName() : "");
                    // A reason already reported is kept and extended with the feature and layer;
                    // only when there is none does a general one take its place.
                    if (LastError::has())
                        LastError::addContext(what);
                    else
                        LastError::set(what, "the result layer refused it");
                }
            }
            Feature::DestroyFeature(source);
        }
    }
    result->SetUpdateSpatialIndex(true);
    result->ResetReading();
    return written;
}

DataAttributeCheck::FidList DataAttributeCheck::attributeInRange(const char* fieldName, TextList& values)
{
    if (!m_fieldNameSet)
        return FidList();
    return listForm(fieldName, values, true);
}

DataAttributeCheck::FidList DataAttributeCheck::attributeOutRange(const char* fieldName, TextList& values)
{
    return listForm(fieldName, values, false);
}

// Lets the layer group its features by field value, so a value is compared once per class, not
// once per feature. With "A" and "B" allowed and the classes "A" and "C" present, the inside form
// gives the fids of "A" and the outside form those of "C".
DataAttributeCheck::FidList DataAttributeCheck::listForm(const char* fieldName, TextList& values, bool inside)
{
    FidList found;
    if (m_currentDataStore == nullptr || fieldName == nullptr || m_currentDataStore->GetFeatureSchema() == nullptr)
        return found;
    // The classes come in the layer's code page: so must the values.
    const StoreCore::Encoding encoding = m_currentDataStore->GetFeatureSchema()->GetStringEncoding();
    std::set<std::string> allowed;
    for (const char* value : values) {
        if (value != nullptr)
            allowed.insert(stringFromUTF8(value, encoding));
    }
    StoreCore::StoreCoreVectorT<int> counts;
    StoreCore::StoreCoreVectorT<char*> fidTexts;
    StoreCore::StoreCoreVectorT<char*> classes
        = DataStoreFilter::classifyField(m_currentDataStore, fieldName, counts, fidTexts, -1);
    for (size_t i = 0; i < classes.size() && i < fidTexts.size(); ++i) {
        // Skips the class when its membership differs from what was asked for, so one test serves
        // both forms. A null class text is compared as an empty value.
        if ((allowed.count(classes[i] != nullptr ? classes[i] : "") > 0) != inside)
            continue;
        for (const std::string& token : splitString(fidTexts[i] != nullptr ? fidTexts[i] : "", ",")) {
            std::istringstream stream(token);
            int fid = 0;
            if (stream >> fid)
                found.push_back(fid);
        }
    }
    // The texts were handed over by classifyField and have to be released with its matching
    // function, after the fids have been read from them.
    for (char* text : classes)
        DataStoreFilter::freeString(text);
    for (char* text : fidTexts)
        DataStoreFilter::freeString(text);
    return found;
}

DataAttributeCheck::FidList DataAttributeCheck::attributeInRange(const char* fieldName, double minimum, double maximum)
{
    return numberForm(fieldName, minimum, maximum, true);
}

DataAttributeCheck::FidList DataAttributeCheck::attributeOutRange(const char* fieldName, double minimum,
                                                                  double maximum)
{
    return numberForm(fieldName, minimum, maximum, false);
}

// Scans the whole current layer. Both bounds belong to the range: for 10 to 20 the values 10 and
// 20 are inside, 9 and 20.5 outside. With the bounds swapped, 20 to 10, no value is inside and any
// number is outside.
DataAttributeCheck::FidList DataAttributeCheck::numberForm(const char* fieldName, double minimum, double maximum,
                                                           bool inside)
{
    FidList found;
    if (m_currentDataStore == nullptr || fieldName == nullptr)
        return found;
    FeatureSchema* schema = m_currentDataStore->GetFeatureSchema();
    const int key = schema != nullptr ? attributeFieldKey(*schema, fieldName) : -1;
    if (key < 0)
        return found;
    // Only the attribute is needed, so geometries are left out of the scan. This is a setting of
    // the layer's own schema and must be turned back before copyInto reads the same layer with its
    // geometries.
    schema->SetGeometryIgnored(true);
    // Both filters are cleared so that no feature escapes the test. They are not put back, so a
    // caller with filters on this layer has to set them again.
    m_currentDataStore->SetAttributeFilter(nullptr);
    m_currentDataStore->SetSpatialFilter(nullptr, StoreCore::SpatialOperations_Intersects, true);
    m_currentDataStore->ResetReading();
    while (Feature* feature = m_currentDataStore->GetNextFeature()) {
        double value = std::nan("");
        // Puts NaN back after a failed read, because value may then hold 0: a text such as "n/a"
        // would otherwise count as inside a range from -1 to 1. A feature without an entry for the
        // field keeps the NaN from the start.
        if (feature->Attributemap().find(key) && !attributeNumberOf(variantToString(feature->Attributemap().at(key)), value))
            value = std::nan("");
        // NaN compares false both ways: a feature without number falls in
        // neither form.
        if (inside ? (minimum <= value && value <= maximum) : (value < minimum || value > maximum))
            found.push_back(feature->FID());
        Feature::DestroyFeature(feature);
    }
    m_currentDataStore->ResetReading();
    schema->SetGeometryIgnored(false);
    return found;
}

// Asks the current layer, so it gives an empty list while none is set.
DataAttributeCheck::FidList DataAttributeCheck::attributeIsNull(const char* fieldName)
{
    if (m_currentDataStore == nullptr || fieldName == nullptr)
        return FidList();
    return DataStoreFilter::attributeFilterQuery(m_currentDataStore, fieldName, 0, 2);
}

// This and the comparisons below only pass their arguments on. They use neither the layers nor the
// range of the object, so they can be called at any time, before or after check.
bool DataAttributeCheck::identityFeatureSchema(FeatureSchema* a, FeatureSchema* b)
{
    return DataStoreSchemaModify::identityFeatureSchema(a, b);
}

bool DataAttributeCheck::identityEnCoding(FeatureSchema* a, FeatureSchema* b)
{
    return DataStoreSchemaModify::identityEnCoding(a, b);
}

bool DataAttributeCheck::moreField(FeatureSchema* a, FeatureSchema* b, TextList& names)
{
    return DataStoreSchemaModify::moreField(a, b, names);
}

bool DataAttributeCheck::lessField(FeatureSchema* a, FeatureSchema* b, TextList& names)
{
    return DataStoreSchemaModify::lessField(a, b, names);
}

bool DataAttributeCheck::compareFieldType(FeatureSchema* a, FeatureSchema* b, TextList& names)
{
    return DataStoreSchemaModify::compareFieldType(a, b, names);
}

bool DataAttributeCheck::compareFieldTypeAndSize(FeatureSchema* a, FeatureSchema* b, TextList& names)
{
    return DataStoreSchemaModify::compareFieldTypeAndSize(a, b, names);
}

bool DataAttributeCheck::compareFieldTypeAndSizePrecision(FeatureSchema* a, FeatureSchema* b, TextList& names)
{
    return DataStoreSchemaModify::compareFieldTypeAndSizePrecision(a, b, names);
}

} // namespace OverlayOps
} // namespace Vel
