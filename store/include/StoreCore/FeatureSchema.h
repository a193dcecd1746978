#pragma once

#include <StoreCore/Enumerations.h>

#include <Geometries/Geometry.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace Vel {
namespace StoreCore {

class Field;
class ImageSchema;

// Describes one layer: its fields under numeric keys (the attribute keys of
// its features), the kind and geometry type of its features, the encoding of
// its texts, the names of the feature-id, geometry, style and label-style
// columns, and for rasters an image schema. Owns its fields and image schema.
class FeatureSchema {
public:
    // A null name counts as "".
    explicit FeatureSchema(const char* name = nullptr);
    // Same content as Clone, plus the remembered ignore flags.
    FeatureSchema(const FeatureSchema& other);
    FeatureSchema& operator=(const FeatureSchema& other);
    ~FeatureSchema();

    static FeatureSchema* CreateFeatureSchema(const char* name = nullptr);
    static void DestroyFeatureSchema(FeatureSchema* schema);
    // A new schema with copies of every field and of the image schema; the
    // remembered ignore flags are not copied.
    FeatureSchema* Clone() const;

    const char* GetName() const { return m_name.c_str(); }
    void SetName(const char* name);
    FeatureSchemaType GetFeatureSchemaType() const { return m_schemaType; }
    void SetFeatureSchemaType(FeatureSchemaType type) { m_schemaType = type; }
    Encoding GetStringEncoding() const { return m_encoding; }
    void SetStringEncoding(Encoding encoding) { m_encoding = encoding; }
    Geometries::GeometryType GetGeomType() const { return m_geomType; }
    void SetGeomType(Geometries::GeometryType type) { m_geomType = type; }
    bool GetHasElevation() const { return m_hasElevation; }
    void SetHasElevation(bool hasElevation) { m_hasElevation = hasElevation; }
    bool GetHasMeasure() const { return m_hasMeasure; }
    void SetHasMeasure(bool hasMeasure) { m_hasMeasure = hasMeasure; }
    const char* GetFIDColumn() const { return m_fidColumn.c_str(); }
    void SetFIDColumn(const char* name);
    const char* GetGeometryColumn() const { return m_geometryColumn.c_str(); }
    void SetGeometryColumn(const char* name);
    const char* GetStyleColumn() const { return m_styleColumn.c_str(); }
    void SetStyleColumn(const char* name);
    const char* GetLabelStyleColumn() const { return m_labelStyleColumn.c_str(); }
    void SetLabelStyleColumn(const char* name);

    uint64_t GetFieldCount() const { return m_fields.size(); }
    // The largest key in use; 0 for a schema without fields.
    uint64_t GetMaxKey() const;
    Field* GetField(uint64_t key) const;
    // The key of the first field (ascending keys) whose name equals name
    // without regard to ASCII case; a name starting with a double quote loses
    // all its double quotes first. -1 for none, or a null or empty name.
    int GetFieldIndex(const char* name) const;

    // Stores the field (takeOver) or a clone of it under a free key; a key in
    // use keeps its field and nothing is stored. A field handed over
    // (takeOver) that is not stored is released. Returns whether it stored.
    bool AddField(uint64_t key, Field* field, bool takeOver);
    void DeleteField(uint64_t key);
    // Replaces the field under an existing key; never adds a key (a field
    // handed over for a key without a field is released).
    void SetField(uint64_t key, Field* field, bool takeOver);
    // Deletes every field and the image schema.
    void Clear();

    ImageSchema* GetImageSchema() const { return m_imageSchema.get(); }
    void SetImageSchema(ImageSchema* schema, bool takeOver);

    // Marks every field but the four role columns.
    void SetAttributeIgnored(bool ignored);
    void SetGeometryIgnored(bool ignored);
    void SetStyleIgnored(bool ignored);
    void SetLabelStyleIgnored(bool ignored);
    void MemoryFieldIgnoreFlag();
    // Only when the schema still has as many fields as were remembered.
    void RestoreFieldIgnoreFlag();
    // Copies the flags of other's fields at the keys both schemas have,
    // except this schema's feature-id field.
    void RestoreFieldIgnoreFlagWithClone(const FeatureSchema* other);

private:
    // Features walk the fields in key order without probing every key.
    friend class Feature;

    // Field::DestroyField and ImageSchema::DestroyImageSchema.
    struct FieldDestroyer {
        void operator()(Field* field) const;
    };
    struct ImageSchemaDestroyer {
        void operator()(ImageSchema* schema) const;
    };
    using FieldOwner = std::unique_ptr<Field, FieldDestroyer>;

    void copyContentOf(const FeatureSchema& other);
    void setIgnoredByName(const std::string& column, bool ignored);

    std::map<uint64_t, FieldOwner> m_fields;
    std::map<uint64_t, bool> m_rememberedIgnoreFlags;
    FeatureSchemaType m_schemaType;
    Geometries::GeometryType m_geomType;
    bool m_hasElevation;
    bool m_hasMeasure;
    Encoding m_encoding;
    std::string m_name;
    std::string m_fidColumn;
    std::string m_geometryColumn;
    std::string m_styleColumn;
    std::string m_labelStyleColumn;
    std::unique_ptr<ImageSchema, ImageSchemaDestroyer> m_imageSchema;
};

} // namespace StoreCore
} // namespace Vel
