#pragma once

#include <StoreCore/AttributeMap.h>

#include <Geometries/GeometryDestroyer.h>

#include <memory>
#include <string>

namespace Vel {
namespace StoreCore {

class FeatureSchema;
class Field;

// One record of a layer: a feature id, values by field key of its schema, a
// geometry (owned or borrowed), a type name and two change flags. The schema
// is never owned; whoever made it keeps it alive while features point at it.
class Feature {
public:
    Feature(int fid = -1, const char* typeName = nullptr, FeatureSchema* schema = nullptr);
    // Owns a clone of the source's geometry (and is then dirty).
    Feature(const Feature& other);
    Feature& operator=(const Feature& other);
    ~Feature();

    static Feature* CreateFeature(int fid = -1, const char* typeName = nullptr);
    static void DestroyFeature(Feature* feature);
    Feature* Clone() const;

    int FID() const { return m_fid; }
    void SetFID(int fid) { m_fid = fid; }
    const char* TypeName() const { return m_typeName.c_str(); }
    void SetTypeName(const char* typeName);
    FeatureSchema* GetFeatureSchema() const { return m_schema; }
    void SetFeatureSchema(FeatureSchema* schema) { m_schema = schema; }

    const AttributeMap& Attributemap() const { return m_attributes; }
    void SetAttributeMap(const AttributeMap& attributes);
    void ClearAttributeMap() { m_attributes.clear(); }
    // Keeps an existing value.
    void AddAttribute(int key, const Variant& value);
    // Replaces or creates the value and marks the attributes changed.
    void ChangeAttribute(int key, const Variant& value);
    void ChangeAttribute(int key, Variant&& value);
    void DeleteAttribute(int key);

    Geometries::Geometry* GetGeometry() const { return m_geometry; }
    // Takes the geometry (takeOver) or keeps a clone; the feature owns it.
    void SetGeometry(Geometries::Geometry* geometry, bool takeOver);
    // Points at a geometry the feature does not own; a geometry the feature
    // owned before is released unless it is the one given.
    void SetGeometryRef(Geometries::Geometry* geometry);
    // Hands the geometry the feature owns over to the caller, who frees it
    // with GeometryFactory::destoryGeometry; the feature is left without a
    // geometry. Null, and nothing changes, when the feature owns none (no
    // geometry, or a borrowed one).
    Geometries::Geometry* ReleaseGeometry();
    // A copy as Clone makes it, without the geometry: for a caller that
    // gives the copy a geometry of its own, so that none is cloned for
    // nothing. Dirty when the source has a geometry, as a clone would be.
    Feature* CloneWithoutGeometry() const;

    bool IsAttributeChanged() const { return m_attributeChanged; }
    bool IsDirty() const { return m_dirty; }
    void Clean();

    // Gives every field of the schema without a value its empty value ("" for
    // texts), except ignored fields and the feature-id field.
    void FillDefault();
    // Copies the values of source into this feature, matching fields by name
    // (ignoring case); the feature-id and geometry columns are never copied.
    // Texts are converted when the two schemas' encodings differ. Nothing
    // happens when either feature has no schema.
    void FillWithFeature(const Feature* source, bool copyFID, bool copyGeometry);

private:
    // Owns geometry from now on and points at it.
    void takeGeometry(Geometries::Geometry* geometry);
    // One step of FillWithFeature: the value of source for field, under key.
    void copyValueFrom(const Feature& source, const Field& field, int key);

    int m_fid;
    AttributeMap m_attributes;
    // Set when the feature owns its geometry; m_geometry points at the
    // geometry, owned or borrowed.
    std::unique_ptr<Geometries::Geometry, Geometries::GeometryDestroyer> m_ownedGeometry;
    Geometries::Geometry* m_geometry;
    bool m_attributeChanged;
    bool m_dirty;
    std::string m_typeName;
    FeatureSchema* m_schema;
};

} // namespace StoreCore
} // namespace Vel
