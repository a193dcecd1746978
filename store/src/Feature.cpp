#include <StoreCore/Feature.h>

#include <StoreCore/FeatureSchema.h>
#include <StoreCore/Field.h>

#include "CodePageConverter.h"

#include <Geometries/Geometry.h>

#include <cstring>
#include <utility>

namespace Vel {
namespace StoreCore {

using Geometries::Geometry;

namespace {

const char* orEmpty(const char* text) { return text ? text : ""; }

Geometry* cloneOf(const Geometry* geometry) { return geometry ? geometry->clone() : nullptr; }

// A String value of source encoding carried into a schema of target encoding.
// The text is converted whole: a GBK character of two bytes becomes three
// UTF-8 bytes, a one-byte character of another code page up to three, so no
// fixed ratio of the source length would be safe.
Variant convertedText(const Variant& value, Encoding target) {
    const char* text = value.toString();
    if (!text || !*text)
        return Variant(static_cast<const char*>(nullptr));
    std::string converted = target == Encoding_UTF8 ? CodePageConverter::localToUtf8(text)
                                                    : CodePageConverter::utf8ToLocal(text);
    return Variant(converted.c_str());
}

} // namespace

Feature::Feature(int fid, const char* typeName, FeatureSchema* schema)
    : m_fid(fid),
      m_geometry(nullptr),
      m_attributeChanged(false),
      m_dirty(false),
      m_typeName(orEmpty(typeName)),
      m_schema(schema) {}

Feature::Feature(const Feature& other)
    : m_fid(other.m_fid),
      m_attributes(other.m_attributes),
      m_ownedGeometry(cloneOf(other.m_geometry)),
      m_geometry(m_ownedGeometry.get()),
      m_attributeChanged(other.m_attributeChanged),
      m_dirty(other.m_geometry ? true : other.m_dirty),
      m_typeName(other.m_typeName),
      m_schema(other.m_schema) {}

Feature& Feature::operator=(const Feature& other) {
    if (this == &other)
        return *this;
    m_fid = other.m_fid;
    m_attributes = other.m_attributes;
    m_typeName = other.m_typeName;
    m_schema = other.m_schema;
    m_attributeChanged = other.m_attributeChanged;
    m_dirty = other.m_dirty;
    m_ownedGeometry.reset(cloneOf(other.m_geometry));
    m_geometry = m_ownedGeometry.get();
    return *this;
}

Feature::~Feature() = default;

Feature* Feature::CreateFeature(int fid, const char* typeName) { return new Feature(fid, typeName); }

void Feature::DestroyFeature(Feature* feature) { delete feature; }

Feature* Feature::Clone() const { return new Feature(*this); }

Feature* Feature::CloneWithoutGeometry() const {
    Feature* copy = new Feature(m_fid, m_typeName.c_str(), m_schema);
    copy->m_attributes = m_attributes;
    copy->m_attributeChanged = m_attributeChanged;
    copy->m_dirty = m_geometry ? true : m_dirty;
    return copy;
}

void Feature::takeGeometry(Geometry* geometry) {
    // A geometry the feature owns already is kept, not deleted.
    if (geometry != m_ownedGeometry.get())
        m_ownedGeometry.reset(geometry);
    m_geometry = geometry;
}

void Feature::SetTypeName(const char* typeName) { m_typeName = orEmpty(typeName); }

void Feature::SetAttributeMap(const AttributeMap& attributes) { m_attributes = attributes; }

void Feature::AddAttribute(int key, const Variant& value) { m_attributes.insert(key, value); }

void Feature::ChangeAttribute(int key, const Variant& value) {
    m_attributes.change(key, value);
    m_attributeChanged = true;
}

void Feature::ChangeAttribute(int key, Variant&& value) {
    m_attributes.change(key, std::move(value));
    m_attributeChanged = true;
}

void Feature::DeleteAttribute(int key) { m_attributes.erase(key); }

void Feature::SetGeometry(Geometry* geometry, bool takeOver) {
    // The clone is made before the old geometry goes, so that a feature given
    // its own geometry without take-over keeps a valid copy.
    takeGeometry(takeOver ? geometry : cloneOf(geometry));
    m_dirty = true;
}

Geometry* Feature::ReleaseGeometry() {
    if (m_ownedGeometry == nullptr)
        return nullptr;
    m_geometry = nullptr;
    m_dirty = true;
    return m_ownedGeometry.release();
}

void Feature::SetGeometryRef(Geometry* geometry) {
    // An owned geometry that is being replaced would otherwise be lost; the
    // same geometry passed back stays alive (its caller now answers for it).
    if (m_ownedGeometry.get() == geometry)
        m_ownedGeometry.release();
    else
        m_ownedGeometry.reset();
    m_geometry = geometry;
    m_dirty = true;
}

void Feature::Clean() {
    m_attributeChanged = false;
    m_dirty = false;
}

void Feature::FillDefault() {
    if (!m_schema)
        return;
    for (const auto& entry : m_schema->m_fields) {
        const Field* field = entry.second.get();
        if (field->IsIgnored() || std::strcmp(field->Name(), m_schema->GetFIDColumn()) == 0)
            continue;
        DataType type = field->Datatype();
        Variant empty = (type == DataType_String || type == DataType_WString) ? Variant("")
                                                                               : Variant(type);
        m_attributes.insert(static_cast<int>(entry.first), empty);
    }
}

void Feature::FillWithFeature(const Feature* source, bool copyFID, bool copyGeometry) {
    if (!source || !source->m_schema || !m_schema)
        return;
    if (!source->m_attributes.empty()) {
        for (const auto& entry : m_schema->m_fields)
            if (!entry.second->IsIgnored())
                copyValueFrom(*source, *entry.second, static_cast<int>(entry.first));
    }
    if (copyFID)
        m_fid = source->m_fid;
    if (copyGeometry) {
        takeGeometry(cloneOf(source->m_geometry));
        m_dirty = true;
    }
}

void Feature::copyValueFrom(const Feature& source, const Field& field, int key) {
    const FeatureSchema& from = *source.m_schema;
    const FeatureSchema& to = *m_schema;
    int sourceKey = from.GetFieldIndex(field.Name());
    if (sourceKey < 0)
        return;
    if (std::strcmp(field.Name(), to.GetFIDColumn()) == 0 ||
        std::strcmp(field.Name(), to.GetGeometryColumn()) == 0)
        return;
    if (!source.m_attributes.find(sourceKey))
        return;
    const Variant& value = source.m_attributes.at(sourceKey);
    if (from.GetStringEncoding() == to.GetStringEncoding() || value.type() != DataType_String)
        m_attributes.change(key, value);
    else
        m_attributes.change(key, convertedText(value, to.GetStringEncoding()));
    m_attributeChanged = true;
}

} // namespace StoreCore
} // namespace Vel
