#pragma once

#include <StoreCore/FeatureClassSchema.h>

namespace Vel {
namespace StoreCore {

// A catalogue node with classes of its own and owned child catalogues
// (plain schemas or further groups), so that catalogues nest into a tree.
class FeatureClassSchemaGroup : public FeatureClassSchema {
public:
    static FeatureClassSchemaGroup* Create();
    // Releases this group's classes and children and takes copies of the
    // other's.
    FeatureClassSchemaGroup& operator=(const FeatureClassSchemaGroup& other);

    FeatureClassSchemaType GetType() const override;
    // Destroys every child; the group's own classes stay.
    void Clear() override;
    // Copies the whole tree.
    FeatureClassSchemaGroup* Clone() const override;

    uint64_t GetChildCount() const { return m_children.size(); }
    FeatureClassSchema* GetChild(uint64_t index) const;
    void AddChild(FeatureClassSchema* child);
    void InsertChild(uint64_t index, FeatureClassSchema* child);
    void SwapChild(uint64_t i, uint64_t j);
    bool RemoveChild(uint64_t index);

    FeatureClassSchemaGroup(const FeatureClassSchemaGroup&) = delete;

protected:
    FeatureClassSchemaGroup();
    ~FeatureClassSchemaGroup() override;

private:
    void copyChildrenOf(const FeatureClassSchemaGroup& other);

    struct SchemaDestroyer {
        void operator()(FeatureClassSchema* schema) const { FeatureClassSchema::Destroy(schema); }
    };
    std::vector<std::unique_ptr<FeatureClassSchema, SchemaDestroyer>> m_children;
};

} // namespace StoreCore
} // namespace Vel
