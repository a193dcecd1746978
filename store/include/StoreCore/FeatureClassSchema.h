#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace Vel {
namespace StoreCore {

class FeatureClassDef;

// The catalogue of a data source: an ordered list of class records that the
// schema owns. Indices and counts are 64-bit; an index must be below the
// count, otherwise the operation does nothing (and the caller keeps what it
// offered).
class FeatureClassSchema {
public:
    enum FeatureClassSchemaType {
        FeatureClassSchemaType_Schema = 0,
        FeatureClassSchemaType_Group = 1
    };

    static FeatureClassSchema* Create();
    // Deletes through the virtual destructor, so it serves groups too.
    static void Destroy(FeatureClassSchema* schema);
    // Releases this schema's classes and takes copies of the other's.
    FeatureClassSchema& operator=(const FeatureClassSchema& other);

    virtual FeatureClassSchemaType GetType() const;
    // Destroys every class.
    virtual void Clear();
    virtual FeatureClassSchema* Clone() const;

    uint64_t GetClassCount() const { return m_classes.size(); }
    FeatureClassDef* GetClass(uint64_t index) const;
    // Takes ownership; null is ignored.
    void AddClass(FeatureClassDef* def);
    // Inserts before an existing class (it cannot append); takes ownership
    // only when it inserts.
    void InsertClass(uint64_t index, FeatureClassDef* def);
    void SwapClass(uint64_t i, uint64_t j);
    // Destroys the class at index; false when there is none.
    bool RemoveClass(uint64_t index);

    FeatureClassSchema(const FeatureClassSchema&) = delete;

protected:
    FeatureClassSchema();
    virtual ~FeatureClassSchema();
    void copyClassesOf(const FeatureClassSchema& other);
    void destroyClasses();

private:
    // FeatureClassDef::Destroy.
    struct ClassDestroyer {
        void operator()(FeatureClassDef* def) const;
    };
    std::vector<std::unique_ptr<FeatureClassDef, ClassDestroyer>> m_classes;
};

} // namespace StoreCore
} // namespace Vel
