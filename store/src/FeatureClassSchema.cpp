#include <StoreCore/FeatureClassSchema.h>

#include <StoreCore/FeatureClassDef.h>

#include <utility>

namespace Vel {
namespace StoreCore {

FeatureClassSchema::FeatureClassSchema() = default;

FeatureClassSchema::~FeatureClassSchema() { destroyClasses(); }

FeatureClassSchema* FeatureClassSchema::Create() { return new FeatureClassSchema(); }

void FeatureClassSchema::Destroy(FeatureClassSchema* schema) { delete schema; }

FeatureClassSchema& FeatureClassSchema::operator=(const FeatureClassSchema& other) {
    if (this != &other) {
        destroyClasses();
        copyClassesOf(other);
    }
    return *this;
}

FeatureClassSchema::FeatureClassSchemaType FeatureClassSchema::GetType() const {
    return FeatureClassSchemaType_Schema;
}

void FeatureClassSchema::Clear() { destroyClasses(); }

FeatureClassSchema* FeatureClassSchema::Clone() const {
    FeatureClassSchema* clone = new FeatureClassSchema();
    clone->copyClassesOf(*this);
    return clone;
}

void FeatureClassSchema::copyClassesOf(const FeatureClassSchema& other) {
    m_classes.reserve(m_classes.size() + other.m_classes.size());
    for (const FeatureClassDef* def : other.m_classes)
        m_classes.push_back(def->Clone());
}

void FeatureClassSchema::destroyClasses() {
    for (FeatureClassDef* def : m_classes)
        FeatureClassDef::Destroy(def);
    m_classes.clear();
}

FeatureClassDef* FeatureClassSchema::GetClass(uint64_t index) const {
    return index < m_classes.size() ? m_classes[index] : nullptr;
}

void FeatureClassSchema::AddClass(FeatureClassDef* def) {
    if (def)
        m_classes.push_back(def);
}

void FeatureClassSchema::InsertClass(uint64_t index, FeatureClassDef* def) {
    if (def && index < m_classes.size())
        m_classes.insert(m_classes.begin() + static_cast<std::ptrdiff_t>(index), def);
}

void FeatureClassSchema::SwapClass(uint64_t i, uint64_t j) {
    if (i < m_classes.size() && j < m_classes.size())
        std::swap(m_classes[i], m_classes[j]);
}

bool FeatureClassSchema::RemoveClass(uint64_t index) {
    if (index >= m_classes.size())
        return false;
    FeatureClassDef::Destroy(m_classes[index]);
    m_classes.erase(m_classes.begin() + static_cast<std::ptrdiff_t>(index));
    return true;
}

} // namespace StoreCore
} // namespace Vel
