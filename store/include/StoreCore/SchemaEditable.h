#ifndef VEL_STORECORE_SCHEMAEDITABLE_H
#define VEL_STORECORE_SCHEMAEDITABLE_H

namespace Vel {
namespace StoreCore {

class Field;

// A store whose provider can change the layer's columns itself: each
// provider knows its own files (a shapefile's table, a database's ALTER
// TABLE), so tools find this interface with one dynamic_cast on the store
// and never open a provider's files. It is a separate base, so the slot
// order of the store interfaces stays as it is.
class SchemaEditable {
public:
    virtual ~SchemaEditable();

    // Adds a column for the field (its name in the layer's code page) with
    // empty values in the features there are; the store stays bound to the
    // layer. False, with the reason in LastError, when a field of that name
    // exists, the kind of field has no column form or a file step fails;
    // the layer is then as it was.
    virtual bool AddField(const Field& field) = 0;

protected:
    SchemaEditable() = default;
    SchemaEditable(const SchemaEditable&) = default;
    SchemaEditable& operator=(const SchemaEditable&) = default;
};

} // namespace StoreCore
} // namespace Vel

#endif
