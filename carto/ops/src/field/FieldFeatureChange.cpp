#include <CartoOps/field/FieldFeatureChange.h>

#include "FieldLayerCopy.h"

#include "../common/SchemaText.h"

#include <OverlayOps/DataSchemaModify.h>
#include <StoreCore/AttributeMap.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/Field.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreStream.h>

#include <algorithm>
#include <vector>

namespace Vel {
namespace CartoKernel {

namespace {

const char* const kFeatureChangeSubject = "field text edit";

// Byte offsets where the characters of the text begin, and its length as
// the last entry. UTF-8 characters run on over continuation bytes; in the
// local code page a byte from 0x81 leads a two-byte character.
std::vector<size_t> featureChangeCharStarts(const std::string& text, StoreCore::Encoding encoding)
{
    std::vector<size_t> starts;
    size_t at = 0;
    while (at < text.size()) {
        starts.push_back(at);
        const unsigned char lead = static_cast<unsigned char>(text[at]);
        size_t step = 1;
        if (encoding == StoreCore::Encoding_UTF8) {
            while (at + step < text.size() && (static_cast<unsigned char>(text[at + step]) & 0xC0) == 0x80)
                ++step;
        } else if (lead >= 0x81 && lead != 0xFF && at + 1 < text.size()) {
            step = 2;
        }
        at += step;
    }
    starts.push_back(text.size());
    return starts;
}

// The byte offset of character position (limited to the text's length).
size_t featureChangeOffset(const std::vector<size_t>& starts, int position)
{
    const size_t chars = starts.size() - 1;
    return starts[std::min(static_cast<size_t>(position), chars)];
}

} // namespace

FieldFeatureChange* FieldFeatureChange::create()
{
    return new FieldFeatureChange();
}

void FieldFeatureChange::destroy(FieldFeatureChange*& op)
{
    delete op;
    op = nullptr;
}

void FieldFeatureChange::addSrcDataStore(StoreCore::DataStore* store)
{
    if (store != nullptr)
        m_sources.push_back(store);
}

void FieldFeatureChange::addDstDataStore(StoreCore::DataStore* store)
{
    if (store != nullptr)
        m_destinations.push_back(store);
}

void FieldFeatureChange::setChangeField(const char* name)
{
    if (name != nullptr && *name != '\0')
        m_field = name;
}

void FieldFeatureChange::setChangeType(int type)
{
    if (type != 0)
        m_type = type;
}

void FieldFeatureChange::setPrecision(int precision)
{
    if (precision > 0)
        m_precision = precision;
}

void FieldFeatureChange::setInsertString(const char* text)
{
    if (text != nullptr && *text != '\0')
        m_insert = text;
}

void FieldFeatureChange::setFieldSize(int size)
{
    if (size > 0)
        m_fieldSize = size;
}

void FieldFeatureChange::setStringIndex(int index)
{
    if (index >= 0)
        m_index = index;
}

void FieldFeatureChange::setStringModifyLength(int length)
{
    if (length > 0)
        m_length = length;
}

bool FieldFeatureChange::process()
{
    if (m_field.empty())
        return StoreCore::LastError::fail(kFeatureChangeSubject, "no field to change");
    if (m_sources.empty() || m_sources.size() != m_destinations.size())
        return StoreCore::LastError::fail(kFeatureChangeSubject, "the source and destination layers do not pair up");
    return eachFieldLayerPair(m_sources, m_destinations,
        [&](StoreCore::DataStore* source, StoreCore::DataStore*& destination) {
            return changePair(source, destination);
        });
}

bool FieldFeatureChange::changePair(StoreCore::DataStore* source, StoreCore::DataStore*& destination)
{
    if (destination == nullptr || source->GetFeatureSchema() == nullptr || destination->GetFeatureSchema() == nullptr)
        return StoreCore::LastError::fail(kFeatureChangeSubject, "a source or destination layer has no schema");
    const StoreCore::FeatureSchema* sourceSchema = source->GetFeatureSchema();
    const std::string sourceName = toSchemaText(m_field, sourceSchema->GetStringEncoding());
    const std::string destinationName = toSchemaText(m_field, destination->GetFeatureSchema()->GetStringEncoding());
    const int sourceKey = sourceName.empty() ? -1 : sourceSchema->GetFieldIndex(sourceName.c_str());
    const int oldKey = destinationName.empty() ? -1
                                               : destination->GetFeatureSchema()->GetFieldIndex(destinationName.c_str());
    if (sourceKey < 0 || oldKey < 0)
        return StoreCore::LastError::fail(kFeatureChangeSubject,
            "the field " + m_field + " is missing from " + (sourceKey < 0 ? "the source " : "the destination ")
                + "layer");
    StoreCore::Field field(*destination->GetFeatureSchema()->GetField(static_cast<uint64_t>(oldKey)));
    field.SetType(StoreCore::DataType_String);
    field.SetLength(m_fieldSize);
    if (!OverlayOps::DataSchemaModify::dataUpdateField(destination, m_field.c_str(), &field))
        return false;
    StoreCore::FeatureSchema* destinationSchema = destination->GetFeatureSchema();
    const StoreCore::Encoding encoding = destinationSchema->GetStringEncoding();
    const int destinationKey = destinationSchema->GetFieldIndex(destinationName.c_str());
    if (destinationKey < 0)
        return StoreCore::LastError::fail(kFeatureChangeSubject, "the field " + m_field + " was lost by its update");
    const std::string insert = toSchemaText(m_insert, encoding);
    return copyFieldFeatures(source, destination, [&](const StoreCore::Feature& from) {
        FieldFeaturePtr copy;
        if (from.GetGeometry() == nullptr)
            return copy;
        std::string text;
        const StoreCore::AttributeMap& values = from.Attributemap();
        if (values.find(sourceKey)) {
            char* raw = StoreTools::DataStoreStream::getVariantString(values.at(sourceKey));
            text = raw != nullptr ? raw : "";
            StoreTools::DataStoreStream::freeString(raw);
        }
        if (!editText(text, encoding, insert))
            return copy;
        copy.reset(new StoreCore::Feature(-1, "", destinationSchema));
        copy->FillWithFeature(&from, false, true);
        copy->ChangeAttribute(destinationKey, StoreTools::DataStoreStream::getVariantValue(
                                                  StoreCore::DataType_String, text.c_str()));
        return copy;
    });
}

bool FieldFeatureChange::editText(std::string& text, StoreCore::Encoding encoding, const std::string& insert) const
{
    // A value without a point has no decimals to cut or drop: it stays.
    if ((m_type & ChangeFieldType_CutDecimals) != 0) {
        const size_t point = text.find('.');
        if (point != std::string::npos && text.size() > point + 1 + static_cast<size_t>(m_precision))
            text.erase(point + 1 + static_cast<size_t>(m_precision));
    }
    if ((m_type & ChangeFieldType_DropDecimals) != 0) {
        const size_t point = text.find('.');
        if (point != std::string::npos)
            text.erase(point);
    }
    if ((m_type & ChangeFieldType_Insert) != 0)
        text.insert(featureChangeOffset(featureChangeCharStarts(text, encoding), m_index), insert);
    for (const int erasing : {ChangeFieldType_Delete, ChangeFieldType_Replace}) {
        if ((m_type & erasing) == 0)
            continue;
        if (text.empty())
            return false;
        const std::vector<size_t> starts = featureChangeCharStarts(text, encoding);
        const size_t from = featureChangeOffset(starts, m_index);
        const size_t to = featureChangeOffset(starts, m_index + m_length);
        text.erase(from, to - from);
        if (erasing == ChangeFieldType_Replace)
            text.insert(from, insert);
    }
    return true;
}

} // namespace CartoKernel
} // namespace Vel
