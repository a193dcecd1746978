#ifndef VEL_STORECORE_FEATURECLASSDEF_H
#define VEL_STORECORE_FEATURECLASSDEF_H

#include <StoreCore/Enumerations.h>

#include <string>

namespace Vel {
namespace StoreCore {

// One entry of a data source's catalogue: a layer or table with its comment,
// datum text, a provider-defined kind number and what it holds.
class FeatureClassDef {
public:
    static FeatureClassDef* Create();
    static void Destroy(FeatureClassDef* def);
    FeatureClassDef* Clone() const;
    FeatureClassDef& operator=(const FeatureClassDef& other) = default;

    // Never null.
    const char* GetName() const { return m_name.c_str(); }
    const char* GetComment() const { return m_comment.c_str(); }
    const char* GetDatum() const { return m_datum.c_str(); }
    // Null stores "".
    void SetName(const char* name);
    void SetComment(const char* comment);
    void SetDatum(const char* datum);
    int GetType() const { return m_type; }
    void SetType(int type) { m_type = type; }
    DataStoreSchemaType GetDataStoreSchemaType() const { return m_schemaType; }
    void SetDataStoreSchemaType(DataStoreSchemaType type) { m_schemaType = type; }

protected:
    FeatureClassDef();
    FeatureClassDef(const FeatureClassDef& other) = default;
    virtual ~FeatureClassDef();

private:
    std::string m_name;
    std::string m_comment;
    std::string m_datum;
    int m_type;
    DataStoreSchemaType m_schemaType;
};

} // namespace StoreCore
} // namespace Vel

#endif
